#pragma once
// Drivers of the interface for tests: mouse events made by hand or routed
// through a window's peer (the way the window system delivers them, so that
// enter and exit, hover and the mouse-down state are JUCE's own), a steady
// clock the test moves by hand, timers fired through their callback, and a
// recorder in place of the web browser.
//
// JUCE reads the pointer's position from the window system (hover tests ask
// it), so the mouse of a window also moves the X pointer; it parks it in the
// screen's far corner when it goes. Test windows stay clear of that corner
// and of the screen's centre, where the pointer starts.
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::Test {

// A window on the desktop holding a component (not owned) as its content,
// sized to it, placed at the given screen position. It never takes the
// keyboard focus, neither when it shows nor when it is clicked: the test
// programs share one display, and a window that takes the focus there closes
// the menus of another program.
class TestWindow : public juce::DocumentWindow {
  public:
    TestWindow(const std::string& name, juce::Component& content, juce::Point<int> position = {20, 20})
        : juce::DocumentWindow(juce::String::fromUTF8(name.c_str()), juce::Colours::black,
                               juce::DocumentWindow::closeButton, false)
    {
        setUsingNativeTitleBar(false);
        setContentNonOwned(&content, true);
        setTopLeftPosition(position);
        setBroughtToFrontOnMouseClick(false);
        setWantsKeyboardFocus(false);
        addToDesktop();
        setVisible(true);
        toFront(false);
    }
    ~TestWindow() override { clearContentComponent(); }
    void closeButtonPressed() override {}
    int getDesktopWindowStyleFlags() const override
    {
        return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
    }
};

// An event of the main mouse source at a point of the component.
inline juce::MouseEvent MakeMouseEvent(juce::Component& component, juce::Point<int> position,
                                       juce::ModifierKeys modifiers = {}, int clicks = 1, bool dragged = false)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at = position.toFloat();
    return juce::MouseEvent(source, at, modifiers, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, at, now, clicks, dragged);
}

// The mouse of one window: every event goes through the window's peer.
// Presses are spaced in time so that two presses never make a double click
// unless asked for.
class PeerMouse {
  public:
    // window: a component on the desktop (it has a peer).
    explicit PeerMouse(juce::Component& window) : mWindow(window) {}
    ~PeerMouse()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        Park();
    }
    PeerMouse(const PeerMouse&) = delete;
    PeerMouse& operator=(const PeerMouse&) = delete;

    // The X pointer to the screen's bottom right corner.
    static void Park()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (display)
            juce::Desktop::setMousePosition(display->totalArea.getBottomRight() - juce::Point<int>(2, 2));
    }

    // Moves to a point of target (a component inside the window), with the
    // buttons held so far: a drag while a button is down.
    void MoveTo(juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys = {})
    {
        mPosition = mWindow.getLocalPoint(&target, local).toFloat();
        Send(keys);
    }
    // Moves out of the window.
    void Leave()
    {
        mPosition = {-50.0f, -50.0f};
        Send({});
    }
    void Press(juce::ModifierKeys keys = {}, int button = juce::ModifierKeys::leftButtonModifier)
    {
        mTime += mSpacedPresses ? 1000 : 10;
        mButtons = juce::ModifierKeys(button);
        Send(keys);
    }
    void Release(juce::ModifierKeys keys = {})
    {
        mTime += 10;
        mButtons = juce::ModifierKeys();
        Send(keys);
    }
    // A release at the last point that the window system hands over after
    // the pointer went on to `pointer` (screen coordinates), as a busy message
    // thread sees a quick click.
    void ReleaseSeenLate(juce::Point<int> pointer, juce::ModifierKeys keys = {})
    {
        mTime += 10;
        mButtons = juce::ModifierKeys();
        Send(keys, pointer);
    }
    void Click(juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys = {})
    {
        MoveTo(target, local, keys);
        Press(keys);
        Release(keys);
    }
    // The next presses come quickly enough to count as multiple clicks.
    void SetSpacedPresses(bool spaced) { mSpacedPresses = spaced; }

  private:
    void Send(juce::ModifierKeys keys, std::optional<juce::Point<int>> pointer = {})
    {
        juce::ComponentPeer* peer = mWindow.getPeer();
        if (!peer)
            return;
        mTime += 5;
        juce::Desktop::setMousePosition(pointer ? *pointer : mWindow.localPointToGlobal(mPosition).roundToInt());
        const int flags = (keys.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers) | mButtons.getRawFlags();
        // As the window system's event handler does: enter and exit events
        // take the keys from here.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, mPosition, juce::ModifierKeys(flags),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               mTime);
    }

    juce::Component& mWindow;
    juce::Point<float> mPosition;
    juce::ModifierKeys mButtons;
    int64_t mTime = juce::Time::currentTimeMillis();
    bool mSpacedPresses = true;
};

// The interface's steady clock, held at a time the test sets, while this lives.
class FakeSteadyClock {
  public:
    explicit FakeSteadyClock(int64_t start = 1000000) : mNow(start)
    {
        JuceNorvaneLib::DeclarativeUI::SetSteadyClock([this] { return mNow; });
    }
    ~FakeSteadyClock() { JuceNorvaneLib::DeclarativeUI::SetSteadyClock({}); }
    FakeSteadyClock(const FakeSteadyClock&) = delete;
    FakeSteadyClock& operator=(const FakeSteadyClock&) = delete;

    void Advance(int64_t milliseconds) { mNow += milliseconds; }
    int64_t Now() const { return mNow; }

  private:
    int64_t mNow;
};

// The function of a registered (or creatable) slot; an empty function when
// the name is unknown or of another signature.
template <typename Sig> std::function<Sig> SlotOf(JuceNorvaneLib::DeclarativeUI::Slots& slots, const std::string& name)
{
    JuceNorvaneLib::DeclarativeUI::TypedEntry entry;
    if (!slots.GetSlot(name, entry))
        return {};
    const auto* slot = boost::any_cast<std::function<Sig>>(&entry.mContent);
    return slot ? *slot : std::function<Sig>();
}

// One tick of a running timer, as JUCE's timer thread would give it; false
// (and no call) when the timer is stopped.
inline bool FireTimer(juce::Timer& timer)
{
    if (!timer.isTimerRunning())
        return false;
    timer.timerCallback();
    return true;
}

// Takes the place of the web browser while it lives: links are recorded,
// nothing is opened.
class ScopedUrlRecorder {
  public:
    ScopedUrlRecorder()
    {
        JuceNorvaneLib::DeclarativeUI::SetUrlOpener([this](const juce::URL& url) {
            mOpened.push_back(url.toString(true).toStdString());
            return true;
        });
    }
    ~ScopedUrlRecorder() { JuceNorvaneLib::DeclarativeUI::SetUrlOpener({}); }
    ScopedUrlRecorder(const ScopedUrlRecorder&) = delete;
    ScopedUrlRecorder& operator=(const ScopedUrlRecorder&) = delete;

    const std::vector<std::string>& Opened() const { return mOpened; }

  private:
    std::vector<std::string> mOpened;
};

} // namespace Norvane::Test

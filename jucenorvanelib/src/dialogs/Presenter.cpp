#include "dialogs/Presenter.h"

#include "DeclarativeUI/ViewComp.h"
#include "DeclarativeUI/WindowFocus.h"
#include "dialogs/WindowStacking.h"

#include <algorithm>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace {

IPresenter* gInstalled = nullptr;

// The default presenter goes with JUCE's other shutdown objects, before the
// desktop: a chooser still open when the last instance closes takes its
// window away while the window system is still there (a plug-in is often
// removed with its dialog open). The next request after a shutdown makes a
// new one.
class FallbackPresenter : public DefaultPresenter, public juce::DeletedAtShutdown {
  public:
    ~FallbackPresenter() override;
};

FallbackPresenter* gFallback = nullptr;

FallbackPresenter::~FallbackPresenter()
{
    if (gFallback == this)
        gFallback = nullptr;
}

// The interface's root view above the component, else its top-level component.
juce::Component& ChooserOwner(juce::Component& component)
{
    juce::Component* root = nullptr;
    for (juce::Component* c = &component; c; c = c->getParentComponent())
        if (dynamic_cast<DeclarativeUI::ViewComp*>(c))
            root = c;
    return root ? *root : *component.getTopLevelComponent();
}

juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

// A menu takes its item when its poll of the pointer's state finds the
// button up, which may come before its window has handled the release. Where
// the host hands the window system's events on later than it runs the
// interface's timers, the menu's window is gone by then and the release is
// dropped: the framework's pointer still holds the button down, and the next
// press, on whatever control, counts as part of that drag and does nothing
// (its release then lands on whatever lies under the pointer). Once a menu has
// answered, a pointer held down while no button is down lets go: on the
// window of the component that took the press when that one is still there,
// else outside every component, so that no control takes a release it never
// saw pressed.
void ReleaseStalePointer()
{
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return;
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources()) {
        if (!source.isMouse() || !source.isDragging())
            continue;
        juce::Component* pressed = source.getComponentUnderMouse();
        juce::ComponentPeer* peer = pressed ? pressed->getPeer() : nullptr;
        juce::Point<float> at(-10.0f, -10.0f);
        if (peer)
            at = peer->globalToLocal(source.getScreenPosition());
        else if (juce::ComponentPeer::getNumPeers() > 0)
            peer = juce::ComponentPeer::getPeer(0);
        if (!peer)
            continue;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                               juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }
}

// A press outside an open menu closes the menu, and the framework then lets
// the press through to whatever lies under it (a result row would load its
// preset). While a menu is open, each window of the interface has this
// transparent cover on top of its children: the closing press lands on it
// and goes no further. It goes once the menu has answered and no button is
// held (the release of a press it took included).
class DismissingPressCover : public juce::Component, private juce::Timer {
  public:
    explicit DismissingPressCover(juce::Component& window)
    {
        setName("Dismissing press cover");
        setWantsKeyboardFocus(false);
        setMouseClickGrabsKeyboardFocus(false);
        setInterceptsMouseClicks(true, false);
        setBounds(window.getLocalBounds());
        window.addAndMakeVisible(this);
        toFront(false);
        startTimer(kPollMs);
    }
    // Covers every window of the interface shown now; the covers made.
    static std::vector<juce::Component::SafePointer<DismissingPressCover>> CoverWindows()
    {
        std::vector<juce::Component::SafePointer<DismissingPressCover>> covers;
        juce::Desktop& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* window = desktop.getComponent(i))
                if (window->isShowing() && !window->isCurrentlyModal(false))
                    covers.emplace_back(new DismissingPressCover(*window));
        return covers;
    }
    void MenuAnswered()
    {
        mMenuOpen = false;
        GoWhenIdle();
    }
    void paint(juce::Graphics&) override {}
    void mouseDown(const juce::MouseEvent&) override { mPressed = true; }
    void mouseUp(const juce::MouseEvent&) override
    {
        mPressed = false;
        GoWhenIdle();
    }

  private:
    static constexpr int kPollMs = 30;
    void timerCallback() override { GoWhenIdle(); }
    void GoWhenIdle()
    {
        if (mGoing || mMenuOpen || mPressed || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            return;
        mGoing = true;
        stopTimer();
        setVisible(false);
        juce::MessageManager::callAsync([cover = juce::Component::SafePointer<DismissingPressCover>(this)] {
            delete cover.getComponent();
        });
    }
    bool mMenuOpen = true;
    bool mPressed = false;
    bool mGoing = false;
};

int ChooserFlags(FileChooserRequest::Mode mode)
{
    switch (mode) {
    case FileChooserRequest::Mode::kSave:
        return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
               juce::FileBrowserComponent::warnAboutOverwriting;
    case FileChooserRequest::Mode::kFolder:
        return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    case FileChooserRequest::Mode::kOpen:
    default:
        return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    }
}

} // namespace

// The framework's own file dialog in a window of its own, centred on the
// window it is for and transient for that window's top-level window.
class DefaultPresenter::ChooserWindow : private juce::FocusChangeListener, private juce::KeyListener {
  public:
    ChooserWindow(const FileChooserRequest& request, const juce::File& start, int flags)
        : mFilter((flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? Utf8(request.mFilter) : juce::String(),
                  (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          mBrowser(flags, start, &mFilter, nullptr),
          mBox(Utf8(request.mTitle), {}, mBrowser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
               mBrowser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~ChooserWindow() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        if (juce::TextEditor* field = NameField())
            field->removeKeyListener(this);
    }

    juce::FileChooserDialogBox& GetBox() { return mBox; }
    // The field of the file's name (the browser's only text field of its
    // own; its folder box is a combo box).
    juce::TextEditor* NameField()
    {
        for (juce::Component* child : mBrowser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                return field;
        return nullptr;
    }
    // The name field takes the keyboard, its text selected, so that what the
    // user types replaces it and Return answers the chooser.
    void FocusNameField()
    {
        if (juce::TextEditor* field = NameField(); field && field->isShowing()) {
            field->removeKeyListener(this);
            field->addKeyListener(this);
            DeclarativeUI::RequestKeyboardFocus(*field);
            field->selectAll();
        }
    }
    std::optional<std::string> Result(int modalResult) const
    {
        if (modalResult == 0 || mBrowser.getNumSelectedFiles() < 1)
            return std::nullopt;
        const juce::File chosen = mBrowser.getSelectedFile(0);
        if (chosen == juce::File())
            return std::nullopt;
        return chosen.getFullPathName().toStdString();
    }

  private:
    // A focus the name field asked for before the window system gave the
    // window the focus does not last: when the window takes the focus, the
    // framework gives it to the window itself. The window itself holding it,
    // or the window becoming the focused one, the name field takes it back.
    // The name field keeps the Escape key from the window's Cancel button,
    // which takes it as its shortcut: Escape there still cancels.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress(juce::KeyPress::escapeKey))
            return false;
        for (juce::Component* child : mBox.getChildren())
            for (juce::Component* control : child->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*>(control);
                    button && button->getButtonText() == TRANS("Cancel")) {
                    button->triggerClick();
                    return true;
                }
        return false;
    }
    void globalFocusChanged(juce::Component* focused) override
    {
        const juce::ComponentPeer* peer = mBox.getPeer();
        const bool windowFocused = peer && peer->isFocused();
        const bool gained = windowFocused && !mWindowFocused;
        mWindowFocused = windowFocused;
        const juce::TextEditor* field = NameField();
        if (windowFocused && (focused == &mBox || (gained && field && !field->hasKeyboardFocus(false))))
            FocusNameField();
    }

    juce::WildcardFileFilter mFilter;
    juce::FileBrowserComponent mBrowser;
    juce::FileChooserDialogBox mBox;
    bool mWindowFocused = false;
};

DefaultPresenter::DefaultPresenter(bool takesKeyboardFocus) : mTakesKeyboardFocus(takesKeyboardFocus) {}

DefaultPresenter::~DefaultPresenter()
{
    mLife.reset();
}

void DefaultPresenter::ShowMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Completion done)
{
    if (juce::Component* opener = options.getTargetComponent())
        DeclarativeUI::HoldFocusAMoment(*opener);
    juce::PopupMenu shown(menu);
    shown.showMenuAsync(options, [done = std::move(done), covers = DismissingPressCover::CoverWindows()](int result) {
        for (const auto& cover : covers)
            if (cover)
                cover->MenuAnswered();
        ReleaseStalePointer();
        if (done)
            done(result);
    });
}

void DefaultPresenter::EnterModal(juce::Component& component, Completion done)
{
    component.enterModalState(mTakesKeyboardFocus, juce::ModalCallbackFunction::create([done = std::move(done)](int r) {
                                  if (done)
                                      done(r);
                              }),
                              false);
}

void DefaultPresenter::EndModal(juce::Component& component, int result)
{
    component.exitModalState(result);
}

bool DefaultPresenter::IsModal(const juce::Component& component) const
{
    return component.isCurrentlyModal(false);
}

void DefaultPresenter::ShowMessageBox(const MessageBoxRequest& request, Completion done)
{
    std::vector<std::string> buttons = request.mButtons;
    if (buttons.empty())
        buttons.push_back("Ok");
    buttons.resize(std::min<size_t>(buttons.size(), 3));
    juce::MessageBoxOptions options = juce::MessageBoxOptions()
                                          .withTitle(Utf8(request.mTitle))
                                          .withMessage(Utf8(request.mMessage))
                                          .withIconType(request.mIcon)
                                          .withAssociatedComponent(request.mAssociatedComponent);
    for (const std::string& text : buttons)
        options = options.withButton(Utf8(text));
    const int count = static_cast<int>(buttons.size());
    // JUCE gives the last button 0 and the others their position from 1.
    juce::AlertWindow::showAsync(options, [done = std::move(done), count](int result) {
        if (done)
            done(result == 0 ? count - 1 : result - 1);
    });
}

void DefaultPresenter::ChooseFile(const FileChooserRequest& request, PathCompletion done)
{
    const juce::File start = request.mStart.empty() ? juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                                    : juce::File(Utf8(request.mStart));
    const int flags = ChooserFlags(request.mMode);
    const std::weak_ptr<char> life = mLife;
    if (request.mParent && request.mParent->isShowing()) {
        // A chooser for a window opens above it: the system's chooser (an
        // outside program) cannot be tied to a window inside a host's, and
        // a host that keeps its editor window on top would hide it.
        juce::Component& owner = ChooserOwner(*request.mParent);
        auto window = std::make_unique<ChooserWindow>(request, start, flags);
        juce::FileChooserDialogBox& box = window->GetBox();
        box.centreWithDefaultSize(&owner);
        const juce::Rectangle<int> over = ScreenBoundsOf(owner);
        if (const juce::Displays::Display* screen =
                juce::Desktop::getInstance().getDisplays().getDisplayForPoint(over.getCentre()))
            box.setBounds(juce::Rectangle<int>(box.getWidth(), box.getHeight())
                              .withCentre(over.getCentre())
                              .constrainedWithin(screen->userArea.reduced(12)));
        MakeTransientFor(box, owner);
        ChooserWindow* raw = window.get();
        mWindows.push_back(std::move(window));
        box.enterModalState(true, juce::ModalCallbackFunction::create([this, life, raw, done = std::move(done)](int r) {
                                if (life.expired())
                                    return;
                                std::optional<std::string> path = raw->Result(r);
                                // The window is still inside this call: it goes once the call has returned.
                                juce::MessageManager::callAsync([this, life, raw] {
                                    if (life.expired())
                                        return;
                                    mWindows.erase(
                                        std::remove_if(mWindows.begin(), mWindows.end(),
                                                       [raw](const auto& held) { return held.get() == raw; }),
                                        mWindows.end());
                                });
                                if (done)
                                    done(std::move(path));
                            }),
                            false);
        raw->FocusNameField();
        // Once the window is mapped, when the window system can give it the focus.
        juce::MessageManager::callAsync([this, life, raw] {
            if (life.expired())
                return;
            for (const auto& held : mWindows)
                if (held.get() == raw)
                    raw->FocusNameField();
        });
        return;
    }
    auto chooser = std::make_unique<juce::FileChooser>(Utf8(request.mTitle), start, Utf8(request.mFilter),
                                                       request.mNative, false, nullptr);
    juce::FileChooser* raw = chooser.get();
    mChoosers.push_back(std::move(chooser));
    raw->launchAsync(flags, [this, life, raw, done = std::move(done)](const juce::FileChooser& answered) {
        const juce::File result = answered.getResult();
        std::optional<std::string> path;
        if (result != juce::File())
            path = result.getFullPathName().toStdString();
        // The chooser is still inside this call: it goes once the call has returned.
        juce::MessageManager::callAsync([this, life, raw] {
            if (life.expired())
                return;
            mChoosers.erase(std::remove_if(mChoosers.begin(), mChoosers.end(),
                                           [raw](const auto& held) { return held.get() == raw; }),
                            mChoosers.end());
        });
        if (done)
            done(std::move(path));
    });
}

IPresenter& GetPresenter()
{
    if (gInstalled)
        return *gInstalled;
    if (!gFallback)
        gFallback = new FallbackPresenter();
    return *gFallback;
}

IPresenter* SetPresenter(IPresenter* presenter)
{
    IPresenter* previous = gInstalled;
    gInstalled = presenter;
    return previous;
}

} // namespace Norvane::JuceNorvaneLib

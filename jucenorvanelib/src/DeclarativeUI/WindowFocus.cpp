// The X11 headers stay in this file: their macros clash with the interface's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "DeclarativeUI/WindowFocus.h"

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// Follows the framework's focus: each component that takes it becomes the key
// target; the window losing the focus (no component focused) keeps the last.
class KeyTargetTracker : public juce::FocusChangeListener, public juce::DeletedAtShutdown, private juce::Timer {
  public:
    KeyTargetTracker() { juce::Desktop::getInstance().addFocusChangeListener(this); }
    ~KeyTargetTracker() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        if (sInstance == this)
            sInstance = nullptr;
    }

    static KeyTargetTracker& Get()
    {
        if (!sInstance)
            sInstance = new KeyTargetTracker();
        return *sInstance;
    }
    static KeyTargetTracker* Existing() { return sInstance; }

    void globalFocusChanged(juce::Component* focused) override
    {
        if (focused)
            mTarget = focused;
    }

    // How long after a click a loss of the focus to the host's window is
    // taken for the window manager's answer to that click.
    static constexpr juce::uint32 kHoldMs = 500;

    juce::Component::SafePointer<juce::Component> mTarget;
    // Focus taken back since the target last asked for it.
    int mReclaims = 0;
    // The component that took the focus by a click, or had a menu opened over
    // it, last, and when.
    juce::Component::SafePointer<juce::Component> mHeld;
    juce::uint32 mHeldSince = 0;

    // The component the last click's hold still covers, if any.
    juce::Component* StillHeld() const
    {
        juce::Component* held = mHeld.getComponent();
        return held && juce::Time::getMillisecondCounter() - mHeldSince <= kHoldMs ? held : nullptr;
    }

    // While a hold lasts, the focus is also looked at every few
    // milliseconds: the framework may miss the window's loss of the focus
    // (its own note of the focus can lag behind the window system's), and
    // then no component hears of it.
    void WatchHeld() { startTimer(kWatchMs); }

  private:
    static constexpr int kWatchMs = 10;
    void timerCallback() override
    {
        juce::Component* held = StillHeld();
        if (!held) {
            stopTimer();
            return;
        }
        if (held->isShowing() && !WindowHasKeyboardFocus(*held))
            ReclaimKeyboardFocus(*held);
    }

    static inline KeyTargetTracker* sInstance = nullptr;
};

} // namespace

bool WindowHasKeyboardFocus(const juce::Component& component)
{
    const juce::ComponentPeer* peer = component.getPeer();
    return peer && peer->isFocused();
}

void RequestKeyboardFocus(juce::Component& component)
{
    KeyTargetTracker& tracker = KeyTargetTracker::Get();
    component.grabKeyboardFocus();
    tracker.mTarget = &component;
    tracker.mReclaims = 0;
}

void HoldFocusAMoment(juce::Component& component)
{
    KeyTargetTracker& tracker = KeyTargetTracker::Get();
    tracker.mHeld = &component;
    tracker.mHeldSince = juce::Time::getMillisecondCounter();
    tracker.mReclaims = 0;
    tracker.WatchHeld();
    // The window manager's answer to the click came first and the click's
    // own request for the focus was dropped (a menu would close at its first
    // look at the focus).
    if (!juce::Process::isForegroundProcess() || !WindowHasKeyboardFocus(component))
        ReclaimKeyboardFocus(component);
}

bool KeepHeldFocus(const juce::Component& root)
{
    KeyTargetTracker* tracker = KeyTargetTracker::Existing();
    juce::Component* held = tracker ? tracker->StillHeld() : nullptr;
    if (!held || !root.isParentOf(held))
        return false;
    return ReclaimKeyboardFocus(*held);
}

bool ReclaimKeyboardFocus(juce::Component& component)
{
    constexpr int kMaxReclaims = 4;
    KeyTargetTracker& tracker = KeyTargetTracker::Get();
    juce::ComponentPeer* peer = component.getPeer();
    juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows ? windows->getDisplay() : nullptr;
    if (!peer || !display || !component.isShowing() || tracker.mReclaims >= kMaxReclaims)
        return false;
    const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        ::Window focused = 0;
        int revert = 0;
        x->xGetInputFocus(display, &focused, &revert);
        if (focused == None || focused == PointerRoot || focused == window)
            return false;
        // The top-level window (below the root) that holds a window.
        const auto topOf = [&](::Window of) {
            ::Window at = of;
            for (int depth = 0; depth < 32 && at != 0; ++depth) {
                ::Window root = 0;
                ::Window parent = 0;
                ::Window* children = nullptr;
                unsigned int count = 0;
                if (!x->xQueryTree(display, at, &root, &parent, &children, &count))
                    return static_cast<::Window>(0);
                if (children)
                    x->xFree(children);
                if (parent == root || parent == 0)
                    return at;
                at = parent;
            }
            return static_cast<::Window>(0);
        };
        const ::Window ours = topOf(window);
        const bool frame = ours != 0 && topOf(focused) == ours;
        if (!frame)
            return false;
        // Once the framework has taken the focus out, it counts the program
        // as left until the window system's answer to the request below comes
        // back, and an open menu that looks meanwhile closes. Then only, the
        // window's own request goes first, which counts it back at once; ours
        // carries no time, as the window manager's change may carry a later
        // one than the window's.
        if (!juce::Process::isForegroundProcess())
            peer->grabFocus();
        x->xSetInputFocus(display, window, RevertToParent, CurrentTime);
        x->xFlush(display);
    }
    ++tracker.mReclaims;
    return true;
}

juce::Component* GetKeyTarget(const juce::Component& root)
{
    KeyTargetTracker& tracker = KeyTargetTracker::Get();
    if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent())
        tracker.mTarget = focused;
    juce::Component* target = tracker.mTarget.getComponent();
    if (!target || !target->isShowing() || !(target == &root || root.isParentOf(target)))
        return nullptr;
    return target;
}

void ReleaseKeyTarget(const juce::Component& component)
{
    KeyTargetTracker* tracker = KeyTargetTracker::Existing();
    if (tracker && tracker->mTarget.getComponent() == &component)
        tracker->mTarget = nullptr;
}

bool DeliverKeyToTarget(juce::Component& root, const juce::KeyPress& key)
{
    juce::Component* target = GetKeyTarget(root);
    if (!target || !key.isValid())
        return false;
    juce::Component::SafePointer<juce::Component> safeRoot(&root);
    for (juce::Component::SafePointer<juce::Component> c(target); c != nullptr && safeRoot != nullptr;
         c = c->getParentComponent()) {
        if (c->isCurrentlyBlockedByAnotherModalComponent())
            return false;
        if (c->keyPressed(key))
            return true;
        if (c.getComponent() == &root)
            break;
    }
    return false;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI

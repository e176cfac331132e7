// The smart component's core: mouse handlers and their signals by enabled
// state, click order, visibility questions and the cascade, Open/Close
// signals, text signals, children and their bounds, the standard slots, and
// the lifetime of listeners (snapshot walks, leaving on destruction).
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Writes every notification it gets as one word into a shared journal.
class Journal : public ISmartComponentListener {
  public:
    // The log is held by reference, so several journals can write into one vector and the order
    // between listeners and components shows in it. The vector has to outlive every journal.
    Journal(std::vector<std::string>& log, std::string name = "journal")
        : ISmartComponentListener(std::move(name)), mLog(log)
    {
    }
    // EndLife runs here because the object is still a whole Journal at this point. Once the body
    // ends, the members are destroyed and virtual calls no longer reach these overrides.
    ~Journal() override { EndLife(); }

    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent&) override { Note("click", c); }
    void onSmartComponentDoubleClicked(SmartComponent* c, const juce::MouseEvent&) override { Note("double", c); }
    void onSmartComponentMouseEnter(SmartComponent* c, const juce::MouseEvent&) override { Note("enter", c); }
    void onSmartComponentMouseExit(SmartComponent* c, const juce::MouseEvent&) override { Note("exit", c); }
    void onSmartComponentMouseDown(SmartComponent* c, const juce::MouseEvent&) override { Note("down", c); }
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&) override { Note("up", c); }
    void onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent&) override { Note("drag", c); }
    void onSmartComponentMouseMove(SmartComponent* c, const juce::MouseEvent&) override { Note("move", c); }
    void onSmartComponentResized(SmartComponent* c) override { Note("resized", c); }
    void onSmartComponentMoved(SmartComponent* c) override { Note("moved", c); }
    // The question is journalled before it is answered, so a refused change still leaves its
    // "asked" word.
    bool onSmartComponentVisibilityChanging(SmartComponent* c, bool visible) override
    {
        Note(visible ? "asked-show" : "asked-hide", c);
        return mAllow;
    }
    void onSmartComponentVisibilityChanged(SmartComponent* c, bool showing) override
    {
        Note(showing ? "shown" : "hidden", c);
    }
    // The component is still usable during this call, so the hook may query it, for example for
    // its child count.
    void onSmartComponentDeleted(SmartComponent* c) override
    {
        Note("deleted", c);
        if (mOnDeleted)
            mOnDeleted(c);
    }

    // Builds "name:what@component", for example "j:click@knob". Without a component the "@" part
    // is left out.
    void Note(const std::string& what, SmartComponent* c)
    {
        mLog.push_back(GetName() + ":" + what + (c ? "@" + c->getName().toStdString() : ""));
        // Runs after the word is stored, so the entry stands whatever the hook does to other
        // listeners. The hook must not destroy its own journal, since the function being run is a
        // member of it.
        if (mDuring)
            mDuring();
    }

    std::vector<std::string>& mLog;
    // The answer to every visibility question; false refuses the change.
    bool mAllow = true;
    // Called inside each notification of any kind, which lets a test change the listener list in
    // the middle of a walk.
    std::function<void()> mDuring;
    // Called for a deletion only, after mDuring.
    std::function<void(SmartComponent*)> mOnDeleted;
};

// Each standard signal on its own tap, so the journal names the signal.
class NamedTaps {
  public:
    // Looks up each signal, makes a Slots object with one slot "s" of the matching signature and
    // connects the two. Failures are reported with ADD_FAILURE and EXPECT because gtest's ASSERT
    // macros return from the function, which a constructor does not allow.
    NamedTaps(SmartComponent& component, std::vector<std::string>& log, const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            auto tap = std::make_unique<Slots>();
            TypedEntry entry;
            if (!component.GetSignal(name, entry)) {
                ADD_FAILURE() << "no signal " << name;
                continue;
            }
            // The slot needs the signal's own signature. A void signal is journalled as its bare
            // name, the others with their value, as in "VisibilityChanged(1)" or
            // "MouseDown(knob)". The lambdas copy the name, since the vector of names may be a
            // temporary that dies after the constructor.
            switch (entry.mType) {
            case e_void_void:
                tap->RegisterSlot<void()>("s", [&log, name] { log.push_back(name); });
                break;
            case e_void_int:
                tap->RegisterSlot<void(int)>(
                    "s", [&log, name](int v) { log.push_back(name + "(" + std::to_string(v) + ")"); });
                break;
            case e_void_string:
                tap->RegisterSlot<void(const std::string&)>(
                    "s", [&log, name](const std::string& t) { log.push_back(name + "(" + t + ")"); });
                break;
            default:
                ADD_FAILURE() << "no tap for " << name;
                // This continues the loop over the names, so the tap is dropped without being
                // connected.
                continue;
            }
            EXPECT_TRUE(SignalConnector(&component, tap.get()).Connect(name, "s")) << name;
            mTaps.push_back(std::move(tap));
        }
    }

  private:
    // Each Slots object is held by pointer because the connection was made with its address, which
    // must not change when the vector grows. Declare the taps after the component and the log, so
    // that they go first.
    std::vector<std::unique_ptr<Slots>> mTaps;
};

// All five are tapped for every row below, so an exact match also proves that the signals not
// listed stayed silent.
const std::vector<std::string> kMouseSignals = {"MouseDown", "MouseDownVoid", "MouseUpVoid", "MouseDoubleClickVoid",
                                                "ComponentDraggedY"};

// Disabling a component does not silence its signals: they are the same in both states. The
// listeners are what differ. Press, release, move and drag reach them only when enabled, while
// enter, exit and double click reach them in both states.
TEST(SmartComponentTest, HandlersByEnabledState)
{
    struct Row {
        const char* mHandler;
        bool mEnabled;
        std::vector<std::string> mSignals;
        std::vector<std::string> mNotes;
    };
    // A release without an earlier press still counts as a click, and the click is told before the
    // release itself.
    const std::vector<Row> rows = {
        {"down", true, {"MouseDown(knob)", "MouseDownVoid"}, {"j:down@knob"}},
        {"down", false, {"MouseDown(knob)", "MouseDownVoid"}, {}},
        {"up", true, {"MouseUpVoid"}, {"j:click@knob", "j:up@knob"}},
        {"up", false, {"MouseUpVoid"}, {}},
        {"move", true, {}, {"j:move@knob"}},
        {"move", false, {}, {}},
        {"drag", true, {"ComponentDraggedY(7)"}, {"j:drag@knob"}},
        {"drag", false, {"ComponentDraggedY(7)"}, {}},
        {"enter", true, {}, {"j:enter@knob"}},
        {"enter", false, {}, {"j:enter@knob"}},
        {"exit", true, {}, {"j:exit@knob"}},
        {"exit", false, {}, {"j:exit@knob"}},
        {"double", true, {"MouseDoubleClickVoid"}, {"j:double@knob"}},
        {"double", false, {"MouseDoubleClickVoid"}, {"j:double@knob"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mHandler) + (row.mEnabled ? " enabled" : " disabled"));
        SmartComponent knob("knob");
        knob.setBounds(0, 0, 40, 40);
        // Gives the press a page to open, which the check on the browser below counts.
        knob.SetUrl("https://example.org/manual");
        knob.setEnabled(row.mEnabled);
        std::vector<std::string> signals;
        NamedTaps taps(knob, signals, kMouseSignals);
        std::vector<std::string> notes;
        Journal journal(notes, "j");
        knob.AddListener(&journal);
        ScopedUrlRecorder browser;
        LogCapture log;

        // The position shows up twice: y = 7 is the value expected from ComponentDraggedY, and
        // both numbers appear in the logged line.
        const juce::MouseEvent event = MakeMouseEvent(knob, {3, 7});
        const std::string handler = row.mHandler;
        if (handler == "down")
            knob.mouseDown(event);
        else if (handler == "up")
            knob.mouseUp(event);
        else if (handler == "move")
            knob.mouseMove(event);
        else if (handler == "drag")
            knob.mouseDrag(event);
        else if (handler == "enter")
            knob.mouseEnter(event);
        else if (handler == "exit")
            knob.mouseExit(event);
        else
            knob.mouseDoubleClick(event);

        EXPECT_EQ(signals, row.mSignals);
        EXPECT_EQ(notes, row.mNotes);
        // One page is opened by an enabled press; a disabled press and all other handlers open
        // none.
        EXPECT_EQ(browser.Opened().size(), handler == "down" && row.mEnabled ? 1u : 0u);
        // Every handler logs, enabled or not.
        EXPECT_TRUE(log.Contains("Component knob (x:3,y:7)(w:40,h:40) on component knob")) << log.All();
    }
}

// With either setting one press and release give exactly one click. The flag only moves it from
// the release to the press.
TEST(SmartComponentTest, ClickOnReleaseOrOnPress)
{
    for (const bool onPress : {false, true}) {
        SmartComponent button("button");
        button.setBounds(0, 0, 20, 20);
        button.mClickOnMouseDown = onPress;
        std::vector<std::string> notes;
        Journal journal(notes, "j");
        // Registered twice: told once.
        button.AddListener(&journal);
        button.AddListener(&journal);
        button.mouseDown(MakeMouseEvent(button, {5, 5}));
        // Released outside: still a click.
        button.mouseUp(MakeMouseEvent(button, {80, 90}));
        // In both modes the click comes just before the notification of the handler that caused
        // it, so "click" precedes "down" in one and "up" in the other.
        const std::vector<std::string> expected =
            onPress ? std::vector<std::string>{"j:click@button", "j:down@button", "j:up@button"}
                    : std::vector<std::string>{"j:down@button", "j:click@button", "j:up@button"};
        EXPECT_EQ(notes, expected);
    }
}

TEST(SmartComponentTest, RefusedVisibilityChangesNothingAndOpenStillSignals)
{
    SmartComponent panel("panel");
    panel.setBounds(0, 0, 50, 50);
    // Hidden before the listeners and taps exist, so that Open has a change to make and the
    // journals start empty.
    panel.Close({});
    std::vector<std::string> notes;
    // Held by pointer because the panel keeps the journals' addresses, and declared after the
    // panel so that they leave it before it is destroyed.
    std::vector<std::unique_ptr<Journal>> listeners;
    for (const char* name : {"a", "b", "c"}) {
        listeners.push_back(std::make_unique<Journal>(notes, name));
        panel.AddListener(listeners.back().get());
    }
    // One refusal out of three is enough to stop the change, and it does not cut the round of
    // questions short.
    listeners[1]->mAllow = false;
    std::vector<std::string> signals;
    NamedTaps taps(panel, signals, {"IsVisible", "VisibilityChanged", "SwitchToVisible", "IsNotVisible"});

    panel.Open({});
    EXPECT_FALSE(panel.isVisible());
    // The wish is recorded although the change was refused, so it can differ from isVisible.
    EXPECT_TRUE(panel.mWantedVisible);
    // All three asked (in address order), nobody told of a change.
    EXPECT_EQ(notes.size(), 3u);
    for (const std::string& note : notes)
        EXPECT_NE(note.find(":asked-show@panel"), std::string::npos) << note;
    // The signals tell of the call to Open and not of its outcome: they are sent with value 1
    // while the panel is still hidden. IsNotVisible is tapped as well and must stay silent.
    EXPECT_EQ(signals, (std::vector<std::string>{"IsVisible", "VisibilityChanged(1)", "SwitchToVisible"}));

    notes.clear();
    signals.clear();
    listeners[1]->mAllow = true;
    panel.Open({});
    EXPECT_TRUE(panel.isVisible());
    // The change is told with the showing state, which JUCE reports as false for a component
    // without a window, so the word is "hidden" although isVisible is true. The count picks these
    // words out from among the questions in the same journal.
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const std::string& n) { return n.find(":hidden@panel") != std::string::npos; }),
              3)
        << "not on a desktop: not showing";
}

// Only the component whose visibility is set gets the question. Its visible child is told of the
// change without being asked, and a child that was already hidden hears nothing.
TEST(SmartComponentTest, VisibilityCascadesToVisibleChildren)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 100, 100);
    auto* shown = new SmartComponent("shown");
    auto* hidden = new SmartComponent("hidden");
    for (SmartComponent* child : {shown, hidden}) {
        child->setBounds(0, 0, 10, 10);
        // The first call puts the child into JUCE's hierarchy, the second into the parent's own
        // list. The raw pointer is not deleted here, because the parent destroys the children in
        // that list.
        parent.addAndMakeVisible(child);
        parent.AddChildComponent(child);
    }
    // The qualified name calls JUCE's own version directly and bypasses any override.
    hidden->juce::Component::setVisible(false);
    std::vector<std::string> notes;
    // One journal serves all three components, so the notes also show the order from parent to
    // child.
    Journal journal(notes, "j");
    parent.AddListener(&journal);
    shown->AddListener(&journal);
    hidden->AddListener(&journal);

    parent.setVisible(false);
    EXPECT_EQ(notes, (std::vector<std::string>{"j:asked-hide@parent", "j:hidden@parent", "j:hidden@shown"}));
}

TEST(SmartComponentTest, OpenOrCloseVoidToggles)
{
    SmartComponent panel("panel");
    const auto toggle = SlotOf<void()>(panel, "OpenOrCloseVoid");
    ASSERT_TRUE(toggle);
    std::vector<std::string> signals;
    // Done before the taps are connected, so the journal holds only what the two toggles send.
    panel.setVisible(true);
    NamedTaps taps(panel, signals, {"VisibilityChanged", "SwitchToNotVisible", "SwitchToVisible"});
    toggle();
    EXPECT_FALSE(panel.isVisible());
    toggle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(signals, (std::vector<std::string>{"VisibilityChanged(0)", "SwitchToNotVisible", "VisibilityChanged(1)",
                                                 "SwitchToVisible"}));
}

// Three calls give two pairs of signals, since setting "Cutoff" a second time changes nothing. In
// each pair the signal with the text comes before the void one.
TEST(SmartComponentTest, TextSignalsOnlyOnChange)
{
    SmartComponent label("label");
    std::vector<std::string> signals;
    NamedTaps taps(label, signals, {"TextChanged", "TextChangedVoid"});
    label.SetText("Cutoff");
    label.SetText("Cutoff");
    label.SetText("Resonance");
    EXPECT_EQ(label.GetText(), "Resonance");
    EXPECT_EQ(signals, (std::vector<std::string>{"TextChanged(Cutoff)", "TextChangedVoid", "TextChanged(Resonance)",
                                                 "TextChangedVoid"}));
}

TEST(SmartComponentTest, SignalsAndSlotsExistOnlyByTheirNames)
{
    SmartComponent component("c");
    TypedEntry entry;
    EXPECT_FALSE(component.GetSignal("Clicked", entry));
    EXPECT_FALSE(component.GetSlot("Toggle", entry));
    struct Expected {
        const char* mName;
        SignalType mType;
    };
    for (const Expected& e : std::vector<Expected>{
             {"ComponentChanged", e_void_string}, {"HeightChanged", e_void_int}, {"TextChangedVoid", e_void_void}}) {
        // The same entry is reused for each lookup, so a failed one ends the test here instead of
        // comparing a type left from the name before.
        ASSERT_TRUE(component.GetSignal(e.mName, entry)) << e.mName;
        EXPECT_EQ(entry.mType, e.mType) << e.mName;
    }
    // OpenOrClose takes an int; the toggle without a value has its own name, OpenOrCloseVoid.
    for (const Expected& e : std::vector<Expected>{{"SetSkin", e_void_string},
                                                   {"OpenOrClose", e_void_int},
                                                   {"SimulateMouseDown", e_void_void},
                                                   {"SetDisabled", e_void_int}}) {
        ASSERT_TRUE(component.GetSlot(e.mName, entry)) << e.mName;
        EXPECT_EQ(entry.mType, e.mType) << e.mName;
    }
}

TEST(SmartComponentTest, StandardSlots)
{
    SmartComponent c("c");
    c.setBounds(3, 4, 50, 60);
    struct Step {
        const char* mSlot;
        int mValue;
        bool mEnabled;
    };
    // The steps run on one component, each starting from the state the last one left. SetEnabled
    // takes 2 as true, but SetDisabled does not treat every nonzero value alike: 1 disables, while
    // -3 leaves the component enabled.
    for (const Step& step : std::vector<Step>{{"SetDisabled", 1, false},
                                              {"SetDisabled", 0, true},
                                              {"SetEnabled", 0, false},
                                              {"SetEnabled", 2, true},
                                              {"SetDisabled", -3, true}}) {
        SlotOf<void(int)>(c, step.mSlot)(step.mValue);
        EXPECT_EQ(c.isEnabled(), step.mEnabled) << step.mSlot << " " << step.mValue;
    }
    SlotOf<void(int)>(c, "SetWidth")(70);
    SlotOf<void(int)>(c, "SetHeight")(20);
    // Each slot changes one dimension and keeps the position (3, 4) and the other dimension.
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(3, 4, 70, 20));
    // Eight hex digits with alpha first and no prefix.
    SlotOf<void(const std::string&)>(c, "SetBackgroundColor")("ff102030");
    EXPECT_EQ(c.mBgColour, juce::Colour(0xff102030));
    SlotOf<void(const std::string&)>(c, "SetText")("Drive");
    EXPECT_EQ(c.GetText(), "Drive");

    std::vector<std::string> notes;
    Journal journal(notes, "j");
    c.AddListener(&journal);
    // The component must be enabled here, as the last step left it, or the press would not reach
    // the journal. No click is noted because clicks come on release by default.
    SlotOf<void()>(c, "SimulateMouseDown")();
    EXPECT_EQ(notes, (std::vector<std::string>{"j:down@c"}));
}

TEST(SmartComponentTest, DestructionTellsEveryListenerFirst)
{
    std::vector<std::string> notes;
    // The journals are declared before the parent and so outlive it, which is the reverse of the
    // other tests.
    Journal first(notes, "first");
    Journal second(notes, "second");
    size_t childrenSeen = 0;
    auto parent = std::make_unique<SmartComponent>("parent");
    parent->setBounds(0, 0, 10, 10);
    auto* child = new SmartComponent("child");
    parent->addChildComponent(child);
    parent->AddChildComponent(child);
    // Adds 1 for the parent in each of the two journals and 0 for the child, which has no
    // children: 1 + 1 + 0 = 2. Had the child been destroyed before the listeners were told, the
    // sum would be 0.
    first.mOnDeleted = [&](SmartComponent* c) { childrenSeen += c->GetChildComponentCount(); };
    second.mOnDeleted = first.mOnDeleted;
    parent->AddListener(&first);
    parent->AddListener(&second);
    // Only one journal listens to the child, so the last note is certain. The order of the two
    // notes about the parent depends on the journals' addresses, so those are counted instead.
    child->AddListener(&first);
    parent.reset();
    // Both heard of the parent while it still held its child, then of the child.
    EXPECT_EQ(childrenSeen, 2u);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "first:deleted@parent"), 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "second:deleted@parent"), 1);
    EXPECT_EQ(notes.back(), "first:deleted@child");
}

TEST(SmartComponentTest, DestroyedListenerLeavesItsComponents)
{
    SmartComponent a("a");
    SmartComponent b("b");
    std::vector<std::string> notes;
    {
        Journal gone(notes, "gone");
        a.AddListener(&gone);
        b.AddListener(&gone);
        // Proves the registration, so that the silence after the block can only come from the
        // listener having left.
        EXPECT_TRUE(a.HasListener(&gone));
    }
    Journal stays(notes, "stays");
    a.AddListener(&stays);
    a.mouseEnter(MakeMouseEvent(a, {}));
    // Nobody listens to b any more, so nothing may be noted; a pointer left behind would be called
    // after its object was destroyed.
    b.mouseEnter(MakeMouseEvent(b, {}));
    EXPECT_EQ(notes, (std::vector<std::string>{"stays:enter@a"}));
}

TEST(SmartComponentTest, NotificationsWalkASnapshotOfTheListeners)
{
    SmartComponent c("c");
    std::vector<std::string> notes;
    auto one = std::make_unique<Journal>(notes, "one");
    auto two = std::make_unique<Journal>(notes, "two");
    // Listeners are told in address order, so the lower address decides which journal gets its
    // turn first, whichever was registered first.
    Journal* first = std::min(one.get(), two.get());
    // A reference to the owning pointer, so that resetting it inside the hook destroys that
    // journal.
    std::unique_ptr<Journal>& later = first == one.get() ? two : one;
    // The first listener (by address) destroys the other and adds a third.
    Journal added(notes, "added");
    first->mDuring = [&] {
        later.reset();
        c.AddListener(&added);
    };
    c.AddListener(one.get());
    c.AddListener(two.get());
    c.mouseExit(MakeMouseEvent(c, {}));
    // The destroyed journal is skipped although its turn was still to come, and the added one has
    // to wait for the next notification.
    EXPECT_EQ(notes, (std::vector<std::string>{first->GetName() + ":exit@c"}));
    // Without this the hook would run again on the next exit.
    first->mDuring = nullptr;
    notes.clear();
    c.mouseExit(MakeMouseEvent(c, {}));
    // The surviving journal and the added one.
    EXPECT_EQ(notes.size(), 2u);
}

TEST(SmartComponentTest, ChildrenFollowTheirParent)
{
    OpenGLViewContext scaleContext;
    scaleContext.mUIScale = 2.0f;
    SmartComponent parent("parent");
    parent.SetRenderContext(&scaleContext);
    parent.setBounds(0, 0, 100, 40);
    struct Child {
        const char* mName;
        bool mResizing;
        bool mScaled;
        juce::Rectangle<int> mAfter;
    };
    // The parent doubles from 100 x 40 to 200 x 80 and the UI scale is also 2. A resizing child
    // doubles with the parent, a scaled one with the UI scale, and a child with both flags doubles
    // only once: its width goes from 50 to 100, not to 200.
    const std::vector<Child> children = {
        {"proportional", true, false, {50, 20, 100, 40}},
        {"fixed", false, false, {25, 10, 50, 20}},
        {"scaled", true, true, {50, 20, 100, 40}},
        {"scaledOnly", false, true, {50, 20, 100, 40}},
    };
    for (const Child& spec : children) {
        auto* child = new SmartComponent(spec.mName);
        child->SetResizeMode(spec.mResizing, spec.mScaled);
        child->setBounds(25, 10, 50, 20);
        parent.addAndMakeVisible(child);
        parent.AddChildComponent(child);
    }
    std::vector<std::string> signals;
    // Connected after the first setBounds, so only the resize below is journalled, height before
    // width.
    NamedTaps taps(parent, signals, {"HeightChanged", "WidthChanged"});
    parent.setSize(200, 80);
    for (unsigned i = 0; i < children.size(); ++i)
        EXPECT_EQ(parent.GetChildComponentAt(i)->getBounds(), children[i].mAfter) << children[i].mName;
    // An index one past the last child gives null.
    EXPECT_EQ(parent.GetChildComponentAt(static_cast<unsigned>(children.size())), nullptr);
    EXPECT_EQ(signals, (std::vector<std::string>{"HeightChanged(80)", "WidthChanged(200)"}));
    // The context is a local of this test, so the parent lets go of it before the scope ends.
    parent.SetRenderContext(nullptr);
}

TEST(SmartComponentTest, ChildLookupReleaseAndClear)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 100, 100);
    auto add = [](SmartComponent& parent, const std::string& name) {
        auto* child = new SmartComponent(name);
        child->setBounds(0, 0, 10, 10);
        parent.addAndMakeVisible(child);
        parent.AddChildComponent(child);
        return child;
    };
    SmartComponent* panel = add(root, "panel");
    SmartComponent* deep = add(*panel, "deep");
    add(root, "last");
    // Called without a name, this gives the child added last to the root.
    EXPECT_EQ(root.GetChildByStoredName()->getName(), "last");
    // "deep" is a grandchild of the root, so only the recursive search finds it.
    EXPECT_EQ(root.GetChildComponent("deep", true, 0), deep);
    {
        LogCapture log;
        EXPECT_EQ(root.GetChildComponent("deep", false, 0), nullptr);
        EXPECT_TRUE(log.Contains("Child deep not found for component root - recursive search : 0")) << log.All();
    }

    // Releasing hands the ownership to the caller. The panel leaves the root's list but keeps its
    // own child.
    std::unique_ptr<SmartComponent> released(root.ReleaseChildComponent("panel"));
    ASSERT_EQ(released.get(), panel);
    EXPECT_EQ(root.GetChildComponentCount(), 1u);
    EXPECT_EQ(released->GetChildComponent("deep", false, 0), deep);

    // A child destroyed by someone else is not destroyed again.
    SmartComponent* last = root.GetChildComponentAt(0);
    delete last;
    EXPECT_EQ(root.GetChildComponentAt(0), nullptr);
    // The list held a component that was already deleted, so clearing it must not delete that
    // pointer a second time.
    root.ClearChildComponents();
    EXPECT_EQ(root.GetChildComponentCount(), 0u);
}

} // namespace

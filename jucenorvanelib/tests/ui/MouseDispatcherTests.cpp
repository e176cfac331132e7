// The mouse dispatcher built from skins: the targets each button reaches,
// events without a button, drags that bring each target to the front and the
// mask back on top, a target listed twice, the mask or a target destroyed
// first, and the element's checks.
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/UIBuilder.h"
#include "actions/MouseDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The mask is the last child of the group and covers all three targets, so it is in front and
// takes the mouse for them. The MASK constant stands for the mask's title, so a dispatcher can
// name the mask through it or directly.
std::string Skin(const std::string& dispatcher)
{
    return R"(<rootnode><constants><string name="MASK" value="Mask"/></constants>
        <components x="0" y="0" w="300" h="100">
        <smartcomponent title="Group" x="0" y="0" w="300" h="100">
          <smartcomponent title="A" x="0" y="0" w="100" h="100"/>
          <smartcomponent title="B" x="100" y="0" w="100" h="100"/>
          <smartcomponent title="C" x="200" y="0" w="100" h="100"/>
          <smartcomponent title="Mask" x="0" y="0" w="300" h="100"/>
        </smartcomponent>
        </components><actions>)" +
           dispatcher + "</actions></rootnode>";
}

// Records what the targets receive, and whether each was in front of its
// siblings when it received a drag.
class Recorder : public ISmartComponentListener {
  public:
    Recorder() : ISmartComponentListener("Recorder") {}
    ~Recorder() override { EndLife(); }
    // Clicks are left out of the log on purpose: what the dispatcher passes on for a click reaches
    // a target as a mouse down, and that is what the tests count.
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDown(SmartComponent* c, const juce::MouseEvent&) override { Log(c, "down"); }
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&) override { Log(c, "up"); }
    void onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent&) override
    {
        juce::Component* parent = c->getParentComponent();
        // JUCE keeps children in back-to-front order, so the front one has the highest index. The
        // check runs inside the callback because the next target is brought forward right after
        // and the order is then different.
        const bool front = parent->getIndexOfChildComponent(c) == parent->getNumChildComponents() - 1;
        Log(c, front ? "drag(front)" : "drag");
    }
    std::vector<std::string> mEvents;

  private:
    void Log(SmartComponent* c, const char* what) { mEvents.push_back(c->getName().toStdString() + ":" + what); }
};

// A is listed twice and so has two entries. The first is for the right button; the last is spelled
// with a capital R and falls to the left button, as the empty text of C does. By list order, the
// left button reaches B, C and A.
const std::string kDispatcher = R"(<mouse_dispatcher title="D" mask-name="MASK">
    <smartcomponent title="A" event_type="right_click"/>
    <smartcomponent title="B" event_type="left_click"/>
    <smartcomponent title="C" event_type=""/>
    <smartcomponent title="A" event_type="Right_click"/></mouse_dispatcher>)";

class MouseDispatcherTest : public ::testing::Test {
  protected:
    // Throws when there is no dispatcher, because a method that returns a reference has nothing to
    // return and the fatal gtest assertions need a void function. The recorder listens to the
    // three targets and not to the mask, so the log holds only what was forwarded.
    MouseDispatcher& Build(const std::string& dispatcher = kDispatcher)
    {
        EXPECT_TRUE(mBuilder.BuildUI(mFolder.Write("main_gui.xml", Skin(dispatcher)), "", false))
            << mBuilder.GetErrorText();
        auto* built = dynamic_cast<MouseDispatcher*>(mBuilder.FindAction("D"));
        if (!built)
            throw std::runtime_error("no dispatcher: " + mBuilder.GetErrorText());
        for (const char* name : {"A", "B", "C"})
            mBuilder.FindComponent(name)->AddListener(&mRecorder);
        return *built;
    }
    // Uses a builder of its own, so a refused skin leaves nothing behind in mBuilder and each case
    // starts fresh.
    std::string BuildError(const std::string& dispatcher)
    {
        SkinTestBuilder builder;
        EXPECT_FALSE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(dispatcher)), "", false));
        return builder.GetErrorText();
    }
    SmartComponent& Mask() { return *mBuilder.FindComponent("Mask"); }
    // The point (150, 50) lies over B alone. A and C are still expected to receive events, which
    // shows that the button picks the targets and the position does not. The event is made on the
    // mask, so this cannot be called once the mask is deleted.
    juce::MouseEvent Event(int buttons) { return MakeMouseEvent(Mask(), {150, 50}, juce::ModifierKeys(buttons)); }

    // Declared before the builder and so destroyed after it; the recorder is still there while the
    // builder goes.
    Recorder mRecorder;
    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
};

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;
constexpr int kMiddle = juce::ModifierKeys::middleButtonModifier;

TEST_F(MouseDispatcherTest, EachButtonReachesItsTargets)
{
    MouseDispatcher& d = Build();
    ASSERT_EQ(d.GetTargets().size(), 4u);
    EXPECT_EQ(d.GetTargets()[0].mButton, MouseDispatcher::kRightButton);
    EXPECT_EQ(d.GetTargets()[3].mButton, MouseDispatcher::kLeftButton) << "only the exact text picks the right button";

    // Goes in through the mask itself, which reports a click and then the release to its
    // listeners. The calls further down go straight to the dispatcher, so there a click yields
    // downs without any ups.
    Mask().mouseUp(Event(kRight));
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"A:down", "A:up"})) << "a release: a click, then the up";
    mRecorder.mEvents.clear();
    d.onSmartComponentClicked(&Mask(), Event(kLeft));
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"B:down", "C:down", "A:down"}));
    mRecorder.mEvents.clear();
    // With both buttons held, the right entries are served first and then the left ones. A has an
    // entry for each, so it is reached twice.
    d.onSmartComponentClicked(&Mask(), Event(kLeft | kRight));
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"A:down", "B:down", "C:down", "A:down"}))
        << "right before left";
    mRecorder.mEvents.clear();
    d.onSmartComponentClicked(&Mask(), Event(kMiddle));
    d.onSmartComponentMouseUp(&Mask(), Event(kMiddle));
    d.onSmartComponentMouseDrag(&Mask(), Event(kMiddle));
    EXPECT_TRUE(mRecorder.mEvents.empty()) << "a middle-button event is not forwarded";
}

TEST_F(MouseDispatcherTest, ADragBringsEachTargetForwardAndTheMaskBackOnTop)
{
    Build();
    Mask().mouseDrag(Event(kLeft));
    // Each target is in front at the moment it gets its drag, which can only hold if they are
    // raised one by one, each just before its own event.
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"B:drag(front)", "C:drag(front)", "A:drag(front)"}));
    juce::Component* group = Mask().getParentComponent();
    // After the last target the mask must be the front child again; otherwise the raised targets
    // would cover it and take the next press themselves.
    EXPECT_EQ(group->getChildComponent(group->getNumChildComponents() - 1), &Mask());
}

TEST_F(MouseDispatcherTest, TheMaskOrATargetMayGoFirst)
{
    MouseDispatcher& d = Build();
    // The dispatcher has to drop the entry when the component dies. The left entries that remain,
    // C and A, keep their order.
    delete mBuilder.FindComponent("B");
    d.onSmartComponentClicked(&Mask(), Event(kLeft));
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"C:down", "A:down"})) << "a gone target is skipped";
    // Losing the mask ends the forwarding altogether: the target list is emptied too, though A and
    // C still exist.
    delete &Mask();
    EXPECT_EQ(d.GetMask(), nullptr);
    EXPECT_TRUE(d.GetTargets().empty());

    // Destroyed before its mask, the dispatcher leaves it.
    SmartComponent mask("Mask");
    SmartComponent target("T");
    auto dispatcher = std::make_unique<MouseDispatcher>("D2", &mask);
    dispatcher->AddTarget(&target, MouseDispatcher::kLeftButton);
    EXPECT_TRUE(mask.HasListener(dispatcher.get()));
    // The address is kept only to ask the mask whether it is still registered; the object behind
    // it is gone by then.
    const MouseDispatcher* gone = dispatcher.get();
    dispatcher.reset();
    EXPECT_FALSE(mask.HasListener(gone));
}

TEST_F(MouseDispatcherTest, WithoutTargetsNothingIsForwarded)
{
    // A dispatcher with no children is accepted. The mask is named directly here, without the
    // constant.
    MouseDispatcher& d = Build(R"(<mouse_dispatcher title="D" mask-name="Mask"/>)");
    Mask().mouseUp(Event(kLeft));
    EXPECT_TRUE(d.GetTargets().empty());
    EXPECT_TRUE(mRecorder.mEvents.empty());
}

TEST_F(MouseDispatcherTest, TheElementIsChecked)
{
    // Each row breaks one rule: no mask name, a mask that does not exist, a child with another
    // tag, a target without title, a title that matches no component, and a target without
    // event_type. The rows about titles carry an event_type so that its absence cannot be what is
    // reported. An empty event_type passes, as kDispatcher shows; leaving it out does not.
    const struct {
        std::string mDispatcher;
        std::string mError;
    } cases[] = {
        {R"(<mouse_dispatcher title="D"/>)", "Attribute (mask-name) required not defined"},
        {R"(<mouse_dispatcher title="D" mask-name="Nothing"/>)",
         "Maskcomponent Nothing not found for MouseDispatcher D"},
        {R"(<mouse_dispatcher title="D" mask-name="Mask"><target title="A"/></mouse_dispatcher>)",
         "[MOUSE DISPATCHER] Unknown node target"},
        {R"(<mouse_dispatcher title="D" mask-name="Mask"><smartcomponent event_type="x"/></mouse_dispatcher>)",
         "Attribute (title) required not defined"},
        {R"(<mouse_dispatcher title="D" mask-name="Mask"><smartcomponent title="Z" event_type="x"/></mouse_dispatcher>)",
         "The MouseDispatcher target component Z has not been found."},
        {R"(<mouse_dispatcher title="D" mask-name="Mask"><smartcomponent title="A"/></mouse_dispatcher>)",
         "Attribute (event_type) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_NE(BuildError(c.mDispatcher).find(c.mError), std::string::npos) << c.mError;
}

} // namespace

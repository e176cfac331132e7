// Layouts on built skins: the stacking table (shares, carry, limits, hidden
// items), redistributing under a fixed width, the slots, the hosted screen,
// the tabbed group's wiring, components that go away, and the build errors of
// the layouts, animators and animations.
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/AnimatedLayout.h"
#include "DeclarativeUI/Layout.h"
#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Builds skins with a container Row and its items A, B and C, puts a layout titled L over them,
// and checks where the items end up. Row and LayoutElement write the matching halves of a skin,
// Skin joins them, and the fixture's Build writes the file and makes a fresh builder from it. C
// and Action then look up components and the layout by name, and Placed turns the positions into
// text that can be compared. Every Build replaces the builder, so pointers taken before it must be
// fetched again.
std::string Skin(const std::string& components, const std::string& actions)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="600" h="400">)" +
           components + R"(</components>
  <actions>)" +
           actions +
           R"(</actions>
</rootnode>)";
}

// A container "Row" of three items A, B, C.
std::string Row(bool horizontal, int containerMain, const std::vector<int>& lengths, int hidden = -1)
{
    // Three names set the limit: lengths may hold three entries at most. With fewer, the later
    // items don't exist, and Placed, which reads all three, can't be used.
    const char* names[] = {"A", "B", "C"};
    std::string items;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const std::string main = std::to_string(lengths[i]);
        // The main axis gets the given length and the cross axis 30, less than the container's 40.
        // The hidden index is compared with each position, so -1 hides nothing.
        items += std::string("<smartcomponent title=\"") + names[i] + "\" x=\"0\" y=\"0\" " +
                 (horizontal ? "w=\"" + main + "\" h=\"30\"" : "w=\"30\" h=\"" + main + "\"") +
                 (static_cast<int>(i) == hidden ? " hide=\"1\"" : "") + " bg-color=\"ff336699\"/>";
    }
    const std::string main = std::to_string(containerMain);
    return std::string("<smartcomponent title=\"Row\" x=\"0\" y=\"0\" ") +
           (horizontal ? "w=\"" + main + "\" h=\"40\"" : "w=\"40\" h=\"" + main + "\"") + ">" + items +
           "</smartcomponent>";
}

// itemA holds attributes for the first item only; extra goes on the layout element and needs its
// own leading space. The container's main size is always fixed here, so the items share it. Tests
// where the container follows its items write their own element.
std::string LayoutElement(bool horizontal, const std::string& itemA, size_t count = 3,
                          const std::string& element = "layout", const std::string& extra = "")
{
    const char* names[] = {"A", "B", "C"};
    std::string text = "<" + element + " title=\"L\" component=\"Row\"" +
                       (horizontal ? " horizontal=\"1\" fixed-width=\"1\"" : " fixed-height=\"1\"") + extra + ">";
    for (size_t i = 0; i < count; ++i)
        text += std::string("<smartcomponent title=\"") + names[i] + "\"" + (i == 0 ? " " + itemA : "") + "/>";
    return text + "</" + element + ">";
}

// Keeps one builder at a time, made by Build and not in SetUp, so a test can build several skins
// in turn. mBuilder is null until the first Build.
class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override { StartGuiFramework(); }
    void TearDown() override
    {
        // The builder and its components have to go while the GUI framework is still running, so
        // this comes before the stop.
        mBuilder.reset();
        StopGuiFramework();
    }
    bool Build(const std::string& components, const std::string& actions)
    {
        mBuilder = std::make_unique<SkinTestBuilder>();
        // Set before BuildUI, because a layout with ignore-if-hosted decides while it is being
        // built.
        mBuilder->GetContext().mIsHosted = mHosted;
        return mBuilder->BuildUI(mFolder.Write("layout_gui.xml", Skin(components, actions)), "", true);
    }
    std::string BuildError(const std::string& components, const std::string& actions)
    {
        // A skin that builds against expectation returns "built", which matches none of the
        // expected messages, so the case fails instead of passing on an empty text.
        if (Build(components, actions))
            return "built";
        return mBuilder->GetErrorText();
    }
    SmartComponent* C(const std::string& name) { return mBuilder->FindComponent(name); }
    // Null when there is no action titled L or when it is of another type than the one asked for.
    template <typename L = Layout> L* Action() { return dynamic_cast<L*>(mBuilder->FindAction("L")); }
    // "x+w" of each item along the main axis.
    std::string Placed(bool horizontal)
    {
        std::string text;
        for (const char* name : {"A", "B", "C"}) {
            // Not checked for null: all three items must be in the skin.
            const SmartComponent* c = C(name);
            const int pos = horizontal ? c->getX() : c->getY();
            const int main = horizontal ? c->getWidth() : c->getHeight();
            text += (text.empty() ? "" : " ") + std::to_string(pos) + "+" + std::to_string(main);
        }
        return text;
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    // Must be set before Build, which copies it into the new builder's context; changing it later
    // has no effect on a screen already built.
    bool mHosted = false;
};

TEST_F(LayoutTest, StacksItemsByShareWithCarryLimitsAndHiddenItems)
{
    // One skin and the expected text of Placed. mHidden is an item's index or -1 for none. mItemA
    // is given to the first item only, so its effect on B and C shows how the difference is passed
    // on.
    struct Case {
        const char* mName;
        bool mHorizontal;
        int mContainer;
        std::vector<int> mLengths;
        std::string mItemA;
        int mHidden;
        const char* mExpected;
        // The container's main size after building, when not 0.
        int mResizeTo = 0;
    };
    // Shares of 100, 100 and 200 in 300 are 75, 75 and 150. In the carry case 33.2 is rounded to
    // 33 and 0.2 is carried, so 33.4 becomes 33.6 and 34, and the last gets 33. A limit works
    // through the same carry: A at 90 is 15 over its share, so B gets 60 and C keeps 150. A fixed
    // A of 100 leaves 200, split 1 to 2 into 67 and 133.
    const Case cases[] = {
        {"shares", true, 300, {100, 100, 200}, "", -1, "0+75 75+75 150+150"},
        {"vertical shares", false, 300, {100, 100, 200}, "", -1, "0+75 75+75 150+150"},
        {"carry", true, 500, {166, 167, 167}, "", -1, "0+33 33+34 67+33", 100},
        {"minimum", true, 300, {100, 100, 200}, "min-length=\"90\"", -1, "0+90 90+60 150+150"},
        {"maximum", true, 300, {100, 100, 200}, "max-length=\"50\"", -1, "0+50 50+100 150+150"},
        {"maximum below minimum wins",
         true,
         300,
         {100, 100, 200},
         "min-length=\"90\" max-length=\"50\"",
         -1,
         "0+50 50+100 150+150"},
        {"hidden item takes its place without advancing", true, 300, {100, 100, 200}, "", 1, "0+100 100+100 100+200"},
        {"fixed item", true, 300, {100, 100, 200}, "fixed-length=\"1\"", -1, "0+100 100+67 167+133"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(
            Build(Row(c.mHorizontal, c.mContainer, c.mLengths, c.mHidden), LayoutElement(c.mHorizontal, c.mItemA)))
            << mBuilder->GetErrorText();
        SmartComponent* row = C("Row");
        // Only the carry case resizes. Its lengths add up to the 500 it is built with, so
        // fractions first appear when the row shrinks to 100.
        if (c.mResizeTo > 0)
            row->setSize(c.mResizeTo, row->getHeight());
        EXPECT_EQ(Placed(c.mHorizontal), c.mExpected);
        // With the main size fixed, stacking must not change the container, whatever the limits do
        // to its items.
        EXPECT_EQ(c.mHorizontal ? row->getWidth() : row->getHeight(), c.mResizeTo > 0 ? c.mResizeTo : c.mContainer);
    }
}

TEST_F(LayoutTest, AKeepRatioItemFollowsTheContainersHeight)
{
    ASSERT_TRUE(Build(Row(true, 300, {100, 100, 200}), LayoutElement(true, "keep-ratio=\"1\"")))
        << mBuilder->GetErrorText();
    // Its length is kept; the flexible items share what is left.
    EXPECT_EQ(Placed(true), "0+100 100+67 167+133");
    // Twice as high: twice as long.
    C("Row")->setSize(300, 80);
    // The height goes from 40 to 80, so A goes from 100 to 200. The remaining 100 is split 1 to 2
    // between B and C, 33 and 67.
    EXPECT_EQ(Placed(true), "0+200 200+33 233+67");
    // A also takes the container's new height across the axis, not the 30 it has in the skin.
    EXPECT_EQ(C("A")->getHeight(), 80);
}

TEST_F(LayoutTest, ResizingAnItemUnderAFixedWidthTakesTheDifferenceFromTheOthers)
{
    ASSERT_TRUE(Build(Row(true, 300, {100, 100, 100}), LayoutElement(true, ""))) << mBuilder->GetErrorText();
    C("A")->setSize(200, 30);
    // A takes 200 of 300. The 100 left is shared by B and C in proportion to their equal lengths,
    // 50 each.
    EXPECT_EQ(Placed(true), "0+200 200+50 250+50");
    // At most the total minus one.
    C("A")->setSize(1000, 30);
    // One pixel is left for the others, so their lengths don't all become 0 and can still serve as
    // proportions. C's right edge at 300 shows that the row is still filled exactly.
    EXPECT_EQ(C("A")->getWidth(), 299);
    EXPECT_EQ(C("C")->getRight(), 300);
    EXPECT_EQ(C("Row")->getWidth(), 300);

    // The others have no length to give: nothing is divided by zero.
    ASSERT_TRUE(Build(Row(true, 300, {200, 100}), LayoutElement(true, "", 2))) << mBuilder->GetErrorText();
    // With B at 0, A holds the whole 300. Growing A further would share the difference in
    // proportion to a sum of 0.
    C("B")->setSize(0, 30);
    EXPECT_EQ(C("A")->getWidth(), 300);
    C("A")->setSize(500, 30);
    // Compared with exactly 0, which a NaN from dividing 0 by 0 would fail.
    EXPECT_EQ(Action()->GetItems()[1].mLength, 0.0f);
    EXPECT_EQ(C("A")->getWidth(), 300);
    EXPECT_EQ(C("B")->getWidth(), 0);
}

TEST_F(LayoutTest, WithoutFixedWidthTheContainerFollowsItsItems)
{
    // Written by hand because LayoutElement always adds fixed-width to a horizontal layout. The
    // row is 500 wide in the skin, so 300 can only come from its three items.
    ASSERT_TRUE(Build(Row(true, 500, {100, 100, 100}), "<layout title=\"L\" component=\"Row\" horizontal=\"1\">"
                                                       "<smartcomponent title=\"A\"/><smartcomponent title=\"B\"/>"
                                                       "<smartcomponent title=\"C\"/></layout>"))
        << mBuilder->GetErrorText();
    EXPECT_EQ(C("Row")->getWidth(), 300) << "sized to its items when built";
    EXPECT_EQ(mBuilder->GetLayouts(), (std::vector<ISmartComponentListener*>{Action()})) << "in the layout list";
    C("B")->setSize(160, 50);
    // 100 + 160 + 100 = 360, and C starts at 100 + 160 = 260. Across the axis the row shrinks from
    // 40 to B's new height of 50 or grows to it: it ends at 50.
    EXPECT_EQ(C("Row")->getWidth(), 360);
    EXPECT_EQ(C("Row")->getHeight(), 50);
    EXPECT_EQ(C("C")->getX(), 260);
    // Hiding an item closes the gap.
    C("B")->setVisible(false);
    // A hidden item counts neither for the width nor for the position of those after it: 100 + 100
    // = 200, with C right behind A.
    EXPECT_EQ(C("Row")->getWidth(), 200);
    EXPECT_EQ(C("C")->getX(), 100);
    EXPECT_EQ(Action()->GetLayoutWidth(), 200);
}

TEST_F(LayoutTest, SlotsResizeOnTheirTriggerAndIgnoreIndicesOutsideTheItems)
{
    ASSERT_TRUE(Build(Row(true, 300, {100, 100, 100}), LayoutElement(true, ""))) << mBuilder->GetErrorText();
    Layout* layout = Action();
    ASSERT_NE(layout, nullptr);
    const std::string before = Placed(true);
    // The index passed to resize-end is that of the item that triggers it. The valid ones here are
    // 0 to 2, so 5 and -1 test both sides.
    const auto resizeEnd = SlotOf<void(int)>(*layout, "resize-end");
    ASSERT_TRUE(resizeEnd);
    resizeEnd(5);
    resizeEnd(-1);
    EXPECT_EQ(Placed(true), before);
    EXPECT_EQ(C("Row")->getHeight(), 40);
    // The trigger's height becomes the container's.
    C("B")->setBounds(C("B")->getX(), 0, 100, 60);
    // Index 1 is B, now 60 high. Its width was left at 100, so the shares along the main axis
    // don't change and only the height is tested.
    resizeEnd(1);
    EXPECT_EQ(C("Row")->getHeight(), 60);
    const auto resize = SlotOf<void()>(*layout, "resizelayout");
    ASSERT_TRUE(resize);
    // This slot has no trigger. Under the fixed width a new pass must leave the row at 300.
    resize();
    EXPECT_EQ(C("Row")->getWidth(), 300);
}

TEST_F(LayoutTest, IgnoredOnAHostedScreen)
{
    mHosted = true;
    ASSERT_TRUE(Build(Row(true, 300, {100, 100, 200}), LayoutElement(true, "", 3, "layout", " ignore-if-hosted=\"1\"")))
        << mBuilder->GetErrorText();
    // The layout object exists but was never attached: no container, no items. It is still found
    // by its title, so other elements may refer to it.
    EXPECT_EQ(Action()->GetContainer(), nullptr);
    EXPECT_TRUE(Action()->GetItems().empty());
    // The positions are those of the skin, all at x 0, so nothing was stacked.
    EXPECT_EQ(Placed(true), "0+100 0+100 0+200");
    // Resizing an item shows that the layout doesn't listen to it either.
    C("A")->setSize(50, 30);
    EXPECT_EQ(C("Row")->getWidth(), 300);

    // Not hosted, the same element lays out.
    mHosted = false;
    ASSERT_TRUE(
        Build(Row(true, 300, {100, 100, 200}), LayoutElement(true, "", 3, "layout", " ignore-if-hosted=\"1\"")));
    EXPECT_EQ(Placed(true), "0+75 75+75 150+150");
}

TEST_F(LayoutTest, FollowsTheTabbedGroupsPages)
{
    // Two pages of different heights, 50 and 120, and a layout without fixed-height, so the row's
    // height tells which page it followed. The buttons T1 and T2 belong to the group and are not
    // items of the layout.
    const std::string components = R"(<smartcomponent title="Row" x="0" y="0" w="40" h="300">
        <button title="T1" x="0" y="0" w="10" h="10"/><button title="T2" x="0" y="0" w="10" h="10"/>
        <smartcomponent title="A" x="0" y="0" w="40" h="50"/>
        <smartcomponent title="B" x="0" y="0" w="40" h="120"/></smartcomponent>)";
    // The group comes before the layout, which names it in tabbed-group; a name that isn't found
    // stops the build.
    const std::string actions = R"(<tabbed_group title="Tabs">
        <controller control="T1" component="A"/><controller control="T2" component="B"/><default idx="0"/>
      </tabbed_group>
      <layout title="L" component="Row" tabbed-group="Tabs">
        <smartcomponent title="A"/><smartcomponent title="B"/></layout>)";
    ASSERT_TRUE(Build(components, actions)) << mBuilder->GetErrorText();
    auto* group = dynamic_cast<Signals*>(mBuilder->FindAction("Tabs"));
    ASSERT_NE(group, nullptr);
    bool wired = false;
    // Looks for the connection by its signal and slot names, so a group that has further
    // connections still passes.
    for (const SignalConnection& connection : group->GetConnections())
        wired |= connection.mSignalName == "ChangeFinishedForComponent" && connection.mSlotName == "resize-end";
    EXPECT_TRUE(wired);
    // Hiding a page does not re-stack: the group decides.
    EXPECT_TRUE(Action()->onSmartComponentVisibilityChanging(C("A"), false));
    // The container takes the height of the page just shown.
    auto* slots = dynamic_cast<Slots*>(mBuilder->FindAction("Tabs"));
    // SetActive is called as a slot, the way a connection would, and index 1 is the second
    // controller, page B.
    SlotOf<void(int)>(*slots, "SetActive")(1);
    EXPECT_TRUE(C("B")->isVisible());
    EXPECT_EQ(C("Row")->getHeight(), 120);
    SlotOf<void(int)>(*slots, "SetActive")(0);
    EXPECT_EQ(C("Row")->getHeight(), 50);
}

TEST_F(LayoutTest, ComponentsThatGoAwayAreForgotten)
{
    ASSERT_TRUE(Build(Row(true, 300, {100, 100, 100}), LayoutElement(true, ""))) << mBuilder->GetErrorText();
    Layout* layout = Action();
    // An item goes: the layout stops for good.
    delete C("Row")->ReleaseChildComponent("B");
    // One missing item is enough to detach the whole layout: the container is dropped as well, and
    // A and C are no longer stacked.
    EXPECT_EQ(layout->GetContainer(), nullptr);
    EXPECT_TRUE(layout->GetItems().empty());
    // A is resized and the slot called on the detached layout; both must do nothing, so the row
    // keeps its 300.
    C("A")->setSize(10, 30);
    SlotOf<void()>(*layout, "resizelayout")();
    EXPECT_EQ(C("Row")->getWidth(), 300);

    // The container goes with its items; the builder's end touches none of them.
    ASSERT_TRUE(Build(Row(true, 300, {100, 100, 100}), LayoutElement(true, ""))) << mBuilder->GetErrorText();
    // Fetched again, since the second Build destroyed the first layout together with its builder.
    layout = Action();
    SmartComponent* row = mBuilder->GetRootView()->ReleaseChildComponent("Row");
    delete row;
    EXPECT_EQ(layout->GetContainer(), nullptr);
    // The slots stay callable after the container has gone and must return without using it. An
    // index of 0 was valid before, so only the check for the container can stop it.
    SlotOf<void()>(*layout, "resizelayout")();
    SlotOf<void(int)>(*layout, "resize-end")(0);
    // Reset inside the test, so that a layout reaching for its deleted components on destruction
    // fails here and not in TearDown.
    mBuilder.reset();
}

TEST_F(LayoutTest, SkinErrorsStopTheBuild)
{
    // Rows of both directions are needed because an attribute may be refused in one only:
    // fixed-width in a vertical layout, fixed-height and min-height in a horizontal one.
    const std::string row = Row(true, 300, {100, 100, 100});
    const std::string vertical = Row(false, 300, {100, 100, 100});
    // The components and actions of one skin and a fragment of the error it must give.
    struct Case {
        std::string mComponents;
        std::string mActions;
        std::string mMessage;
    };
    const std::string image = "<button title=\"Btn\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
    // The tabbed-group case expects the same wording as a missing container. The picture case
    // shows that the frame number is added to img-path and starts at 1, nope/f1.png. A is a plain
    // component, so type "on" is refused for it; Btn is a real button, so "blink" gets as far as
    // the check of the type's name.
    const Case cases[] = {
        {row, "<layout title=\"L\" component=\"Row\"><button title=\"A\"/></layout>", "[LAYOUT] Unknown node button"},
        {row, "<layout title=\"L\" component=\"Nope\"/>", "The layout component Nope has not been found."},
        {row, "<layout title=\"L\" component=\"Row\" tabbed-group=\"Nope\"/>",
         "The layout component Nope has not been found."},
        {row, "<layout title=\"L\" component=\"Row\"><smartcomponent title=\"Z\"/></layout>",
         "The layout child component Z has not been found."},
        {vertical, "<layout title=\"L\" component=\"Row\"><smartcomponent title=\"A\" fixed-width=\"1\"/></layout>",
         "Can't have items with fixed-width in a vertical layout."},
        {row,
         "<layout title=\"L\" component=\"Row\" horizontal=\"1\"><smartcomponent title=\"A\" fixed-height=\"1\"/>"
         "</layout>",
         "Can't have items with fixed-height in an horizontal layout."},
        {row,
         "<layout title=\"L\" component=\"Row\" horizontal=\"1\"><smartcomponent title=\"A\" min-height=\"4\"/>"
         "</layout>",
         "Can't have items with min-height in an horizontal layout."},
        {row,
         "<layout title=\"L\" component=\"Row\" horizontal=\"1\"><smartcomponent title=\"A\" keep-ratio=\"1\" "
         "min-length=\"3\"/></layout>",
         "Layout item  A: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
        {row, "<animated-layout title=\"L\" component=\"Row\" horizontal=\"1\"><group/></animated-layout>",
         "[LAYOUT] Unknown node group"},
        {row, "<component-animator title=\"L\" component=\"Row\"><group/></component-animator>",
         "[ComponentAnimator] Unknown node group"},
        {row, "<ms-component-animator title=\"L\" param=\"7\"><smartcomponent title=\"Z\"/></ms-component-animator>",
         "[MultipleStepComponentAnimator] Unknown component Z"},
        {row, "<ms-component-animator title=\"L\" component=\"Nope\" param=\"7\"/>",
         "The Animator root component Nope has not been found."},
        {row, "<animation title=\"L\" component=\"A\" time-ms=\"100\" nb-step=\"4\" type=\"on\"/>",
         "L should be a button to have access to type on or off"},
        {row + image, "<animation title=\"L\" component=\"Btn\" time-ms=\"100\" nb-step=\"4\" type=\"blink\"/>",
         "Type not known for animation L. Enabled are show or hide"},
        {row,
         "<animation title=\"L\" component=\"A\" time-ms=\"100\" nb-step=\"3\" type=\"show\" img-path=\"nope/f\"/>",
         "Can't find image nope/f1.png for animation. "},
        {row, "<animation title=\"L\" component=\"A\" nb-step=\"3\" type=\"show\"/>", "time-ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mActions);
        // BuildError replaces mBuilder, so the text printed on failure is that of the case just
        // built.
        EXPECT_NE(BuildError(c.mComponents, c.mActions).find(c.mMessage), std::string::npos)
            << mBuilder->GetErrorText();
    }
    // With max-length the min-width check is not made.
    EXPECT_TRUE(Build(vertical, "<layout title=\"L\" component=\"Row\"><smartcomponent title=\"A\" max-length=\"90\" "
                                "min-width=\"4\"/></layout>"))
        << mBuilder->GetErrorText();
}

} // namespace

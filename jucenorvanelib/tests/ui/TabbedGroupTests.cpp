// Tabbed groups on built skins: page switching by slot and by click with the
// order of their signals, the one-toggle form, the parameter-bound group's
// page from the parameter and its writes, the sliding group's ticks, blur and
// placement, and the build errors.
#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/BlurableComponent.h"
#include "widgets/Button.h"
#include "widgets/ResizableTabbedGroup.h"
#include "widgets/TabbedGroup.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// A page that records the blur it is given.
class BlurRecorder : public BlurableComponent {
  public:
    using BlurableComponent::BlurableComponent;
    // Passes the call on to the base class before noting it, so the page still blurs as usual
    // while the test gets the exact arguments.
    void SetBlur(int mode, float amount) override
    {
        BlurableComponent::SetBlur(mode, amount);
        mCalls.emplace_back(mode, amount);
    }
    // Calls in the order they came: the front is the first step of a slide, the back its last.
    std::vector<std::pair<int, float>> mCalls;
};

// Opaque fill colours, one per page, reused after the fourth. The snapshot test tells pages 0 and
// 3 apart by them.
const char* const kPageColours[] = {"ffb9770e", "ff2e86c1", "ff4a235a", "ff1abc9c"};

// Builds a skin with buttons B0, B1 and so on, and pages P0, P1 and so on inside Pages, then puts
// the given action text into its actions node. The pages share one rectangle, so which one shows
// depends on visibility alone.
std::string Skin(int pages, const std::string& action)
{
    std::string components;
    for (int i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i);
        // Buttons are 50 wide and start 60 apart, at 10, 70, 130 and 190 for four pages, so they
        // don't overlap.
        components += "<button title=\"B" + n + "\" x=\"" + std::to_string(10 + i * 60) +
                      "\" y=\"10\" w=\"50\" h=\"24\" bg-color=\"ff34495e\" bg-active-color=\"ff1abc9c\"/>";
        components += "<blurpage title=\"P" + n + "\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" bg-color=\"" +
                      kPageColours[i % 4] + "\"/>";
    }
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="320" h="260">
    <smartcomponent title="Off" x="0" y="0" w="300" h="200"/>
    <smartcomponent title="Base" x="0" y="0" w="100" h="100"/>
    <smartcomponent title="Pages" x="0" y="40" w="300" h="200">)" +
           components + R"(</smartcomponent>
  </components>
  <actions>)" +
           action + R"(</actions>
</rootnode>)";
}

// Pairs button i with page i. The order of the controllers gives the indexes used by the slots,
// signals and defaults in the tests.
std::string Controllers(int pages)
{
    std::string text;
    for (int i = 0; i < pages; ++i)
        text += "<controller control=\"B" + std::to_string(i) + "\" component=\"P" + std::to_string(i) + "\"/>";
    return text;
}

class TabbedGroupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        // Must be registered before Build, since the skin's blurpage elements are created through
        // it; Page relies on getting a BlurRecorder back.
        mBuilder->mProductComponents["blurpage"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
            return new BlurRecorder(title);
        };
        // Four items to match four pages. Tests that build fewer pages use a fixed default or
        // expect the mismatch to be reported.
        mBuilder->AddDiscrete(1, "Page", {"A", "B", "C", "D"});
        mBuilder->AddDiscrete(2, "Single", {"Off", "On"});
    }
    void TearDown() override
    {
        // The builder and the components it holds go before the GUI framework is stopped.
        mBuilder.reset();
        StopGuiFramework();
    }
    bool Build(int pages, const std::string& action)
    {
        // Writes the skin to a file in the test's folder and builds from there; on false the
        // reason is in GetErrorText.
        return mBuilder->BuildUI(mFolder.Write("tabs_gui.xml", Skin(pages, action)), "", true);
    }
    // Finds the group by its title and returns null if it is missing or not of type G. A found
    // group gets its signals connected here, so signals sent during the build are not in mSignals,
    // and a second call on the same group would record each signal twice.
    template <typename G = TabbedGroup> G* Group(const std::string& name = "Tabs")
    {
        auto* group = dynamic_cast<G*>(mBuilder->FindAction(name));
        if (group)
            Record(*group);
        return group;
    }
    // Logs the signals as text in one shared list, such as "SwitchVisible 2", so a single
    // comparison covers both the indexes and the order across different signals.
    void Record(TabbedGroup& group)
    {
        for (const char* name : {"SwitchVisible", "SwitchVisibleByClick", "ChangeFinishedForComponent"}) {
            TypedEntry entry;
            // The entry holds a pointer to the signal in a boost::any, so the type in the cast
            // must match exactly: void(int) for these three, void() for ChangeFinished.
            ASSERT_TRUE(group.GetSignal(name, entry));
            (*boost::any_cast<Signal<void(int)>*>(entry.mContent))
                .connect([this, name = std::string(name)](int i) { mSignals.push_back(name + " " + std::to_string(i)); });
        }
        TypedEntry entry;
        ASSERT_TRUE(group.GetSignal("ChangeFinished", entry));
        (*boost::any_cast<Signal<void()>*>(entry.mContent)).connect([this] { mSignals.push_back("ChangeFinished"); });
    }
    // Calls a slot without arguments; the page index is part of the slot's name, as in
    // SetActivePage_2. Returns false if the group has no such slot.
    static bool CallSlot(TabbedGroup& group, const std::string& name)
    {
        TypedEntry entry;
        if (!group.GetSlot(name, entry))
            return false;
        (*boost::any_cast<std::function<void()>>(&entry.mContent))();
        return true;
    }
    // What a click does: the toggle flips, then the group hears it.
    void Click(TabbedGroup& group, const std::string& button)
    {
        auto* b = dynamic_cast<Button*>(mBuilder->FindComponent(button));
        ASSERT_NE(b, nullptr);
        // The toggle must flip before the group is told, because the group is called after the
        // button has changed in a real click.
        b->SetToggleState(!b->GetToggleState());
        group.OnButtonClicked(b);
    }
    // Gives two characters per page: P or - for the page's visibility, then * or . for its
    // button's toggle. "-.P*-." means that page 1 of three shows and its button is on. Page i
    // starts at character 2*i, which the substr calls below use.
    std::string Visible(int pages)
    {
        std::string text;
        for (int i = 0; i < pages; ++i) {
            const std::string n = std::to_string(i);
            const bool page = mBuilder->FindComponent("P" + n)->isVisible();
            const bool on = dynamic_cast<Button*>(mBuilder->FindComponent("B" + n))->GetToggleState();
            text += std::string(page ? "P" : "-") + (on ? "*" : ".");
        }
        return text;
    }
    BlurRecorder* Page(int i) { return dynamic_cast<BlurRecorder*>(mBuilder->FindComponent("P" + std::to_string(i))); }

    SkinFolder mFolder;
    // Held by pointer so that a test can start over with a new builder. A new one has none of the
    // SetUp registrations, so the test must add blurpage and any parameter it needs again.
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    std::vector<std::string> mSignals;
};

TEST_F(TabbedGroupTest, SlotsAndClicksSwitchPagesWithTheirSignals)
{
    ASSERT_TRUE(Build(3, "<tabbed_group title=\"Tabs\">" + Controllers(3) + "<default idx=\"0\"/></tabbed_group>"))
        << mBuilder->GetErrorText();
    TabbedGroup* group = Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Visible(3), "P*-.-.");

    ASSERT_TRUE(CallSlot(*group, "SetActivePage_2"));
    EXPECT_EQ(Visible(3), "-.-.P*");
    // A switch through a slot sends no SwitchVisibleByClick.
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SwitchVisible 2", "ChangeFinishedForComponent 2"}));

    mSignals.clear();
    Click(*group, "B1");
    EXPECT_EQ(Visible(3), "-.P*-.");
    // A click sends one more signal, and sends it ahead of the two that a slot sends.
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SwitchVisibleByClick 1", "SwitchVisible 1",
                                                  "ChangeFinishedForComponent 1"}));

    // Clicking the active page's button off keeps it without an all-off page.
    Click(*group, "B1");
    // Click turned B1 off, so the group has to switch it on again as well as keep its page.
    EXPECT_EQ(Visible(3), "-.P*-.");

    ASSERT_TRUE(CallSlot(*group, "AllVisible"));
    // AllVisible changes the pages only; B1 stays the one button that is on.
    EXPECT_EQ(Visible(3), "P.P*P.");
    // Hiding a page takes its button away too.
    ASSERT_TRUE(CallSlot(*group, "HidePage_0"));
    EXPECT_FALSE(mBuilder->FindComponent("P0")->isVisible());
    EXPECT_FALSE(mBuilder->FindComponent("B0")->isVisible());
    // An index past the three pages is ignored.
    EXPECT_NO_THROW(group->HidePage(7));
}

TEST_F(TabbedGroupTest, AllOffIndexAndMouseEntrySelection)
{
    ASSERT_TRUE(Build(3, "<tabbed_group title=\"Tabs\" all-off-idx=\"0\">" + Controllers(3) +
                             "<default idx=\"2\"/></tabbed_group>"))
        << mBuilder->GetErrorText();
    TabbedGroup* group = Group();
    EXPECT_EQ(Visible(3), "-.-.P*");
    // B2 is on, so this click leaves no button on, and the group falls back to page 0, named by
    // all-off-idx.
    Click(*group, "B2");
    EXPECT_EQ(Visible(3), "P*-.-.");

    // Replacing the builder destroys the old group and its components, so the group and the
    // buttons are fetched again below.
    mBuilder = std::make_unique<SkinTestBuilder>();
    mBuilder->mProductComponents["blurpage"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
        return new BlurRecorder(title);
    };
    ASSERT_TRUE(Build(3, "<tabbed_group title=\"Tabs\" select-on-mouse-entry=\"1\">" + Controllers(3) +
                             "<default idx=\"0\"/></tabbed_group>"));
    group = Group();
    auto* b2 = dynamic_cast<Button*>(mBuilder->FindComponent("B2"));
    const juce::MouseEvent event = MakeMouseEvent(*b2, {5, 5});
    // The listener methods are called directly, so no real mouse is needed. In this mode entering
    // the button selects its page.
    group->onSmartComponentClicked(b2, event);
    EXPECT_EQ(Visible(3).substr(0, 2), "P*") << "a click does nothing";
    group->onSmartComponentMouseEnter(b2, event);
    EXPECT_EQ(Visible(3), "-.-.P*");
}

TEST_F(TabbedGroupTest, OneToggleFormSwitchesPageAndOffComponent)
{
    // With component_off a single controller switches between two components: P0 when the toggle
    // is on, Off when it is not.
    ASSERT_TRUE(Build(1, "<tabbed_group title=\"Tabs\"><controller control=\"B0\" component=\"P0\" "
                         "component_off=\"Off\"/><default component=\"Off\"/></tabbed_group>"))
        << mBuilder->GetErrorText();
    TabbedGroup* group = Group();
    SmartComponent* off = mBuilder->FindComponent("Off");
    EXPECT_EQ(Visible(1), "-.");
    EXPECT_TRUE(off->isVisible());
    Click(*group, "B0");
    EXPECT_EQ(Visible(1), "P*");
    EXPECT_FALSE(off->isVisible());
    // This form reports the change without an index.
    EXPECT_EQ(mSignals, std::vector<std::string>{"ChangeFinished"});
    // Index 0 stands for the off side and 1 for the page, so SetActivePage_0 hides P0 even though
    // it is the first page.
    ASSERT_TRUE(CallSlot(*group, "SetActivePage_0"));
    EXPECT_EQ(Visible(1), "-.");
    ASSERT_TRUE(CallSlot(*group, "SetActivePage_1"));
    EXPECT_EQ(Visible(1), "P*");
    // -1 also selects the off side here instead of being ignored.
    group->SetActive(-1, false);
    EXPECT_EQ(Visible(1), "-.");
}

TEST_F(TabbedGroupTest, BuildErrors)
{
    // An action and a part of the error text it must cause; the rest of the message is not
    // compared.
    struct Case {
        std::string mAction;
        std::string mError;
    };
    // In order: a default that names no page, a controller that is no button, a component the skin
    // lacks, and a second controller after one with component_off.
    const std::vector<Case> cases = {
        {"<tabbed_group title=\"Tabs\">" + Controllers(3) + "<default/></tabbed_group>",
         "Idx -1 not valid for tabbed button group Tabs"},
        {"<tabbed_group title=\"Tabs\"><controller control=\"P0\" component=\"P1\"/></tabbed_group>",
         "Controller (P0) on group Tabs should be a toggle button"},
        {"<tabbed_group title=\"Tabs\"><controller control=\"B0\" component=\"Nope\"/></tabbed_group>",
         "Widget (Nope) not found on node tabbed_group"},
        {"<tabbed_group title=\"Tabs\"><controller control=\"B0\" component=\"P0\" component_off=\"Off\"/>"
         "<controller control=\"B1\" component=\"P1\"/></tabbed_group>",
         "Cannot add another connection when using a tabbed group controlled by one toggle for component Tabs"},
    };
    for (const Case& c : cases) {
        mBuilder = std::make_unique<SkinTestBuilder>();
        mBuilder->mProductComponents["blurpage"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
            return new BlurRecorder(title);
        };
        EXPECT_FALSE(Build(3, c.mAction)) << c.mAction;
        EXPECT_NE(mBuilder->GetErrorText().find(c.mError), std::string::npos) << mBuilder->GetErrorText();
    }
    mBuilder = std::make_unique<SkinTestBuilder>();
    mBuilder->mProductComponents["blurpage"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
        return new BlurRecorder(title);
    };
    // The same empty default that failed above builds once set-active-on-show is 0, as no page
    // then has to be shown at the start.
    EXPECT_TRUE(Build(3, "<tabbed_group title=\"Tabs\" set-active-on-show=\"0\">" + Controllers(3) +
                             "<default/></tabbed_group>"))
        << mBuilder->GetErrorText();
}

TEST_F(TabbedGroupTest, BadIndexAfterBuildIsIgnoredAndEmptiedGroupStaysQuiet)
{
    ASSERT_TRUE(Build(3, "<tabbed_group title=\"Tabs\">" + Controllers(3) + "<default idx=\"1\"/></tabbed_group>"));
    TabbedGroup* group = Group();
    TypedEntry entry;
    ASSERT_TRUE(group->GetSlot("SetActive", entry));
    // SetActive takes its index as an argument, so its content is cast to a different function
    // type than in CallSlot. Index 5 of three pages changes nothing and sends nothing.
    EXPECT_NO_THROW((*boost::any_cast<std::function<void(int)>>(&entry.mContent))(5));
    EXPECT_EQ(Visible(3), "-.P*-.");
    EXPECT_TRUE(mSignals.empty());

    group->onSmartComponentDeleted(nullptr);
    EXPECT_NO_THROW(group->SetSingle(true));
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(TabbedGroupTest, ParameterBoundGroupFollowsAndWritesTheParameter)
{
    // Set before the build, so the first page shown has to come from the parameter: 0.5 of four
    // items is page 2.
    mBuilder->SetValue(0, 1, 0.5f);
    ASSERT_TRUE(Build(4, "<tabbed_group title=\"Tabs\">" + Controllers(4) + "<default param=\"Page\"/></tabbed_group>"))
        << mBuilder->GetErrorText();
    // A default with param instead of idx creates the parameter-bound type.
    auto* group = Group<TabbedGroupControlled>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Visible(4), "-.-.P*-.");
    // Values between the exact steps must land on an item too: 0.74 still gives page 2, while 0.99
    // and 1.0 both give the last page.
    for (const auto& [value, index] : std::vector<std::pair<float, int>>{{0.5f, 2}, {0.99f, 3}, {0.74f, 2}, {1.0f, 3}}) {
        mBuilder->SetValue(0, 1, value);
        EXPECT_EQ(group->GetCurrentIndex(), index) << value;
    }
    EXPECT_EQ(Visible(4), "-.-.-.P*");

    // Drops earlier edits so that front and back below belong to this click.
    mBuilder->mEdits.clear();
    Click(*group, "B2");
    // The index is written as a share of the last index: page 2 of four is 2/3.
    EXPECT_FLOAT_EQ(mBuilder->Find(1)->mValue, 2.0f / 3.0f);
    // The write has to lie between a begin and an end edit.
    EXPECT_EQ(mBuilder->mEdits.front().mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder->mEdits.back().mKind, FakeEdit::kEndEdit);
    EXPECT_EQ(Visible(4), "-.-.P*-.");

    // Slots show the parameter's page whatever index they carry.
    ASSERT_TRUE(CallSlot(*group, "SetActivePage_0"));
    EXPECT_EQ(Visible(4), "-.-.P*-.");
    // Unlike SetActivePage, this slot writes the parameter, 1/3 for index 1, and the page follows
    // from that.
    ASSERT_TRUE(CallSlot(*group, "ActivateParameterIdx_1"));
    EXPECT_FLOAT_EQ(mBuilder->Find(1)->mValue, 1.0f / 3.0f);
    EXPECT_EQ(Visible(4), "-.P*-.-.");
}

TEST_F(TabbedGroupTest, NoChangeAfterInitIgnoresAutomation)
{
    ASSERT_TRUE(Build(4, "<tabbed_group title=\"Tabs\" no-change-after-init=\"1\">" + Controllers(4) +
                             "<default param=\"Page\"/></tabbed_group>"))
        << mBuilder->GetErrorText();
    auto* group = Group<TabbedGroupControlled>();
    EXPECT_TRUE(group->GetNoChangeAfterInit());
    // Without the attribute 0.9 would move the group off page 0.
    mBuilder->SetValue(0, 1, 0.9f);
    EXPECT_EQ(Visible(4), "P*-.-.-.");
}

TEST_F(TabbedGroupTest, CheckParameterTexts)
{
    // The count check needs this option, set before the build: three buttons against four items
    // fails.
    mBuilder->SetOptions(UIBuilder::kStrictParamNames);
    EXPECT_FALSE(Build(3, "<tabbed_group title=\"Tabs\">" + Controllers(3) + "<default param=\"Page\"/></tabbed_group>"));
    EXPECT_NE(mBuilder->GetErrorText().find(
                  "There is not as many parameter id as buttons in the tabbed group 'Tabs'. comp: 3 param: 4"),
              std::string::npos)
        << mBuilder->GetErrorText();

    mBuilder = std::make_unique<SkinTestBuilder>();
    mBuilder->mProductComponents["blurpage"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
        return new BlurRecorder(title);
    };
    mBuilder->AddDiscrete(1, "Page", {"A", "B", "C", "D"});
    mBuilder->SetOptions(UIBuilder::kStrictParamNames);
    // A single controller counts as two elements, on and off, so it needs a parameter with two
    // items and not one.
    EXPECT_FALSE(Build(1, "<tabbed_group title=\"Tabs\"><controller control=\"B0\" component=\"P0\"/>"
                          "<default param=\"Page\"/></tabbed_group>"));
    EXPECT_NE(mBuilder->GetErrorText().find(
                  "Parameter used for tabbed group 'Tabs' with 2 elements should have 2 items instead of 4"),
              std::string::npos)
        << mBuilder->GetErrorText();
}

// Gives a four-page sliding group bound to Page; the attributes choose its timing, direction and
// order.
std::string Sliding(const std::string& attributes)
{
    return "<sliding_tabbed_group title=\"Tabs\" " + attributes + ">" + Controllers(4) +
           "<default param=\"Page\"/></sliding_tabbed_group>";
}

TEST_F(TabbedGroupTest, SlidingGroupDirectionAndTicks)
{
    mBuilder->SetValue(0, 1, 1.0f);
    ASSERT_TRUE(Build(4, Sliding("time-ms=\"500\" horizontal-sliding=\"1\"")));
    auto* group = Group<SlidingTabbedGroupControlled>();
    ASSERT_NE(group, nullptr);
    // 500 ms make 10 steps, so a step stands for 50 ms.
    EXPECT_EQ(group->GetSteps(), 10);
    EXPECT_FALSE(group->IsSliding()) << "the first placement is not animated";
    EXPECT_EQ(Visible(4).substr(6, 1), "P");

    // From page 3 to page 0 without circular order, the index falls and the slide runs backwards.
    mBuilder->SetValue(0, 1, 0.0f);
    EXPECT_TRUE(group->IsSliding());
    EXPECT_TRUE(group->IsBackwards());
    group->stopTimer(); // the test drives the ticks
    // Nine of the ten steps: the signals must wait for the last one.
    for (int tick = 1; tick <= 9; ++tick) {
        group->timerCallback();
        EXPECT_TRUE(mSignals.empty()) << tick;
    }
    EXPECT_GT(Page(3)->getX(), 0) << "backwards moves the content right";
    // The new page moves along exactly one page width, 300, to the left of the old one.
    EXPECT_EQ(Page(0)->getX(), Page(3)->getX() - 300);
    ASSERT_FALSE(Page(3)->mCalls.empty());
    EXPECT_EQ(Page(3)->mCalls.front().first, 1);
    // On the first of 10 steps the progress is 0.1, so the amount is 0.1 * 0.04 * 300 = 1.2.
    EXPECT_FLOAT_EQ(Page(3)->mCalls.front().second, 0.1f * 0.04f * 300.0f);
    group->timerCallback();
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SwitchVisible 0", "ChangeFinishedForComponent 0"}));
    // The last step ends the blur with mode 0 and amount 0, so the page is not left blurred.
    EXPECT_EQ(Page(3)->mCalls.back(), (std::pair<int, float>{0, 0.0f}));
    // One tick after the signals puts the new page at its resting place and hides the others.
    group->timerCallback();
    EXPECT_EQ(Page(0)->getPosition(), juce::Point<int>(0, 0));
    // Picks characters 0, 2, 4 and 6, the visibility of the four pages, and leaves the toggles
    // out.
    EXPECT_EQ(Visible(4).substr(0, 1) + Visible(4).substr(2, 1) + Visible(4).substr(4, 1) + Visible(4).substr(6, 1),
              "P---");
}

TEST_F(TabbedGroupTest, SlidingGroupCircularOrderAndRetarget)
{
    mBuilder->SetValue(0, 1, 1.0f);
    ASSERT_TRUE(Build(4, Sliding("circular-order=\"1\"")));
    auto* group = Group<SlidingTabbedGroupControlled>();
    // Without time-ms the slide has a single step.
    EXPECT_EQ(group->GetSteps(), 1);
    mBuilder->SetValue(0, 1, 0.0f);
    // Round the circle of four, 3 to 0 is one page forwards but three back.
    EXPECT_FALSE(group->IsBackwards()) << "3 to 0 goes forwards the short way round";
    group->stopTimer();
    // A timer running at 100 seconds keeps the slide open without a tick of its own, so the next
    // value arrives in the middle of it.
    group->startTimer(100000);
    mBuilder->SetValue(0, 1, 0.5f);
    // The new slide starts from the target of the unfinished one, 0, and not from page 3.
    EXPECT_EQ(group->GetSlideFrom(), 0);
    EXPECT_EQ(group->GetSlideTo(), 2);
    group->stopTimer();
    group->startTimer(100000);
    group->timerCallback();
    // The abandoned target 0 gets no signals; they come for page 2 alone.
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SwitchVisible 2", "ChangeFinishedForComponent 2"}));
    group->timerCallback();
    EXPECT_FALSE(group->IsSliding());
    EXPECT_EQ(Visible(4).substr(4, 1), "P");
    EXPECT_FALSE(Page(0)->isVisible());
}

TEST_F(TabbedGroupTest, ResizableGroupsFitTheBaseComponent)
{
    ASSERT_TRUE(Build(3, "<resizable_tabbed_group title=\"Tabs\" base-component=\"Base\" base-h=\"40\">" +
                             Controllers(3) + "<default idx=\"0\"/></resizable_tabbed_group>"))
        << mBuilder->GetErrorText();
    auto* group = Group<ResizableTabbedGroup>();
    ASSERT_NE(group, nullptr);
    SmartComponent* base = mBuilder->FindComponent("Base");
    Page(1)->setSize(300, 300);
    group->SetActive(1, false);
    // The base takes the page's height plus base-h, 300 + 40 = 340, and keeps its width of 100.
    EXPECT_EQ(base->getBounds(), juce::Rectangle<int>(0, 0, 100, 340));
    Page(1)->setSize(300, 250);
    // Resizing the visible page is followed at once: 250 + 40 = 290.
    EXPECT_EQ(base->getHeight(), 290) << "the visible page resized";
    Page(2)->setSize(300, 100);
    EXPECT_EQ(base->getHeight(), 290) << "a hidden page resized";
    Click(*group, "B2");
    // Page 2 had its size changed while hidden; it counts once the page is shown, 100 + 40 = 140.
    EXPECT_EQ(base->getHeight(), 140);

    mBuilder = std::make_unique<SkinTestBuilder>();
    mBuilder->mProductComponents["blurpage"] = [](XmlNode*, const std::string& title) -> SmartComponent* {
        return new BlurRecorder(title);
    };
    mBuilder->AddDiscrete(2, "Single", {"Off", "On"}, 1.0f);
    ASSERT_TRUE(Build(1, "<resizable_tabbed_group title=\"Tabs\" base-component=\"Base\" resize-flags=\"3\" "
                         "base-w=\"10\" base-h=\"5\"><controller control=\"B0\" component=\"P0\" "
                         "component_off=\"Off\"/><default param=\"Single\"/></resizable_tabbed_group>"))
        << mBuilder->GetErrorText();
    // The earlier pointer belonged to the replaced builder.
    base = mBuilder->FindComponent("Base");
    Page(0)->setSize(150, 120);
    mBuilder->SetValue(0, 2, 1.0f);
    // With these flags both sides follow the page: 150 + 10 by 120 + 5.
    EXPECT_EQ(base->getBounds(), juce::Rectangle<int>(0, 0, 160, 125));
    mBuilder->FindComponent("Off")->setSize(80, 60);
    mBuilder->SetValue(0, 2, 0.0f);
    // At 0 the off component shows and sets the size, 80 + 10 by 60 + 5, although it was resized
    // while hidden.
    EXPECT_EQ(base->getBounds(), juce::Rectangle<int>(0, 0, 90, 65));
}

TEST_F(TabbedGroupTest, SlidingGroupMidSlideSnapshot)
{
    mBuilder->SetValue(0, 1, 1.0f);
    ASSERT_TRUE(Build(4, Sliding("time-ms=\"500\" horizontal-sliding=\"1\"")));
    auto* group = Group<SlidingTabbedGroupControlled>();
    mBuilder->SetValue(0, 1, 0.0f);
    group->stopTimer();
    // Half of the ten steps, so the edge between the two pages lies near the middle of the 300
    // wide area.
    for (int tick = 0; tick < 5; ++tick)
        group->timerCallback();
    // The button switches when the slide begins, not when it ends.
    EXPECT_TRUE(dynamic_cast<Button*>(mBuilder->FindComponent("B0"))->GetToggleState()) << "the target's button";
    SmartComponent* pages = mBuilder->FindComponent("Pages");
    // Taken from the container, so the pixel positions below are relative to Pages.
    const juce::Image image = pages->createComponentSnapshot({0, 0, 300, 200}, true, 1.0f);
    WriteSnapshot(image, "sliding_tabbed_group_mid_slide");
    // Halfway: the new page (0) on the left, the old one (3) on the right.
    EXPECT_TRUE(Near(image.getPixelAt(100, 150), juce::Colour(0xffb9770e), 8));
    // The points lie 50 to each side of the middle, and at height 150 they are well below the
    // buttons, which end at 34.
    EXPECT_TRUE(Near(image.getPixelAt(200, 150), juce::Colour(0xff1abc9c), 8));
}

} // namespace

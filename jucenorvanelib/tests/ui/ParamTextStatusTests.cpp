// The parameter text display (index mode and its signal, value texts with
// their precision and unit, a discrete parameter without item texts), the
// status bar's life of its progress bar, and the web browser without its web
// view.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UITestKit.h"

#include "widgets/ParamTextDisplay.h"
#include "widgets/StatusBar.h"
#include "widgets/WebBrowser.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kOrigin = 2;

// The widget the creator makes from the element, sized as the builder sizes it.
template <typename Widget, typename Make>
std::unique_ptr<Widget> Build(TestUIBuilder& builder, std::unique_ptr<XmlFromString>& xml, const std::string& text,
                              Make make)
{
    // The document goes into the caller's pointer, so it outlives this call. The next Build with
    // the same pointer destroys it, so a widget from an earlier call should not depend on its
    // element after that.
    xml = std::make_unique<XmlFromString>(text);
    std::unique_ptr<Widget> widget(make(xml->Root(), "W", builder));
    // The attributes are applied to the finished widget first, and UpdateAfterChildrenLoading
    // comes last, so that it runs with the bounds already set.
    SmartComponent::GetSmartComponentAttribute(xml->Root(), widget.get(), builder.GetContext());
    widget->UpdateAfterChildrenLoading();
    return widget;
}

// The entry holds a pointer to the signal, so the reference leads to the component's own signal
// and is good only while the component lives. Sig has to match the stored type exactly, otherwise
// any_cast throws.
template <typename Sig> Signal<Sig>& SignalOf(SmartComponent& component, const std::string& name)
{
    TypedEntry entry;
    EXPECT_TRUE(component.GetSignal(name, entry)) << name;
    return *boost::any_cast<Signal<Sig>*>(entry.mContent);
}

// ---------------------------------------------------------------------------
// Parameter text

class ParamTextTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // 0.44 in a range of 0 to 1000 gives 440. Cutoff and Drive differ only in the unit, and
        // Wave at 0.5 stands on the middle item, "Saw".
        mBuilder.AddContinuous(1, "Cutoff", 0.44f, 0.0, "Hz").mMapping = Norvane::MappingTools::Mapping(0.0f, 1000.0f);
        mBuilder.AddContinuous(2, "Drive", 0.44f).mMapping = Norvane::MappingTools::Mapping(0.0f, 1000.0f);
        mBuilder.AddDiscrete(3, "Wave", {"Sine", "Saw", "Square"}, 0.5f);
    }
    // A single parameter is named in the attributes, several as multiple_params children. Each
    // call replaces mXml.
    std::unique_ptr<ParamTextDisplay> Make(const std::string& attributes, const std::string& children = {})
    {
        return Build<ParamTextDisplay>(mBuilder, mXml,
                                       "<paramtext x=\"0\" y=\"0\" w=\"120\" h=\"20\" " + attributes + ">" + children +
                                           "</paramtext>",
                                       &ParamTextDisplay::Create);
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(ParamTextTest, IndexModeShowsThePositionOfTheLastChange)
{
    // The index is the position in this list, not the parameter id: Wave has id 3 but position 2,
    // Cutoff has id 1 and position 0.
    auto display = Make(R"(display-idx="1")", R"(<multiple_params param="Cutoff"/><multiple_params param="Drive"/>
                                                <multiple_params param="Wave"/>)");
    std::vector<int> emitted;
    // The slot writes to emitted by reference. The connection is declared after the vector, so it
    // is cut before the vector is destroyed. It is also made after the display is built, so
    // nothing emitted earlier would be recorded.
    boost::signals2::scoped_connection connection =
        SignalOf<void(int)>(*display, "ParamChanged").connect([&](int index) { emitted.push_back(index); });
    EXPECT_EQ(display->GetText(), "0") << "the first parameter is shown from the start";

    mBuilder.SetValue(kOrigin, 3, 1.0f);
    EXPECT_EQ(display->GetText(), "2");
    EXPECT_EQ(emitted, std::vector<int>{2});
    mBuilder.SetValue(kOrigin, 3, 0.0f);
    EXPECT_EQ(display->GetText(), "2");
    EXPECT_EQ(emitted, std::vector<int>{2}) << "the same parameter again emits nothing";
    mBuilder.SetValue(kOrigin, 1, 0.1f);
    EXPECT_EQ(display->GetText(), "0");
    EXPECT_EQ(emitted, (std::vector<int>{2, 0}));
}

TEST_F(ParamTextTest, ValueTexts)
{
    struct Case {
        const char* mAttributes;
        const char* mText;
    };
    // Without a precision four decimals are shown. The precision may be an expression, so "1 + 1"
    // gives two decimals. A missing unit still leaves the space after the number, while an item
    // text stands alone.
    const Case cases[] = {
        {R"(param="Cutoff")", "440.0000 Hz"},
        {R"(param="Cutoff" precision="0")", "440 Hz"},
        {R"(param="Cutoff" precision="1 + 1")", "440.00 Hz"},
        {R"(param="Drive")", "440.0000 "},
        {R"(param="Wave")", "Saw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.mAttributes)->GetText(), c.mText) << c.mAttributes;
}

TEST_F(ParamTextTest, TheLastChangeAmongSeveralParametersIsShown)
{
    auto display = Make("", R"(<multiple_params param="Cutoff"/><multiple_params param="Wave"/>)");
    EXPECT_EQ(display->GetText(), "440.0000 Hz");
    // 0.9 falls on the last of three items. The display has to switch from a number with a unit to
    // an item text, and the last index is again the position in the list.
    mBuilder.SetValue(kOrigin, 3, 0.9f);
    EXPECT_EQ(display->GetText(), "Square");
    EXPECT_EQ(display->GetLastIndex(), 1);
}

// A discrete parameter whose item list is empty.
class WithoutItems : public FakeParameterController {
  public:
    using FakeParameterController::FakeParameterController;
    // Claims to be discrete and reports item 3, although there is no item to look up. The
    // formatter has to return an empty text instead of reaching into the empty list.
    bool IsDiscrete() override { return true; }
    int32_t GetItemIndex() override { return 3; }
};

TEST_F(ParamTextTest, ADiscreteParameterWithoutItemTextsShowsNothing)
{
    WithoutItems controller(mBuilder, 2, nullptr);
    EXPECT_EQ(ParamTextDisplay::FormatParameter(controller, 4), "");
}

// ---------------------------------------------------------------------------
// Status bar

class StatusBarTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddContinuous(1, "Progress", 0.5f);
        mBuilder.AddData(2, "Task", 16);
    }
    std::unique_ptr<StatusBar> Make(const std::string& param)
    {
        return Build<StatusBar>(mBuilder, mXml,
                                "<statusbar x=\"0\" y=\"0\" w=\"200\" h=\"16\" param=\"" + param + "\"/>",
                                &StatusBar::Create);
    }
    // Sends the fixed 16 bytes of the Task parameter. At most 15 come from the text, so the last
    // byte stays 0 and ends the string; a longer text is cut.
    void SetText(const std::string& text)
    {
        std::vector<uint8_t> bytes(16, 0);
        std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), 15));
        mBuilder.SetData(kOrigin, 2, bytes.data(), bytes.size());
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(StatusBarTest, ProgressPutsUpMovesAndRemovesTheBar)
{
    auto bar = Make("Progress");
    EXPECT_EQ(bar->GetProgressBar(), nullptr);
    // Only 0 starts a progress, so a value in between that arrives first has nothing to move.
    mBuilder.SetValue(kOrigin, 1, 0.3f);
    EXPECT_EQ(bar->GetProgressBar(), nullptr) << "a value between 0 and 1 creates no bar";

    mBuilder.SetValue(kOrigin, 1, 0.0f);
    juce::ProgressBar* shown = bar->GetProgressBar();
    ASSERT_NE(shown, nullptr);
    // In the 200 by 16 element the bar keeps one pixel free above, below and at the right.
    EXPECT_EQ(shown->getBounds(), juce::Rectangle<int>(0, 1, 199, 14));
    EXPECT_EQ(shown->getParentComponent(), bar.get());
    mBuilder.SetValue(kOrigin, 1, 0.6f);
    EXPECT_EQ(bar->GetProgressBar(), shown) << "values in between move the same bar";
    // GetProgress is compared as a double, so the expected value has to be the float 0.6f widened.
    // A literal 0.6 would differ by about 2e-8 and fail.
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.6f);

    // Reaching 1 only starts the timer; the bar stays up until the delay has run out.
    mBuilder.SetValue(kOrigin, 1, 1.0f);
    EXPECT_NE(bar->GetProgressBar(), nullptr);
    EXPECT_TRUE(bar->isTimerRunning());
    // A new start during the hide delay replaces the bar and cancels the hide.
    mBuilder.SetValue(kOrigin, 1, 0.0f);
    // Only presence is checked from here on, since shown still points to the earlier bar.
    EXPECT_NE(bar->GetProgressBar(), nullptr);
    EXPECT_FALSE(bar->isTimerRunning());
    // Waiting past the delay shows that the hide from the earlier run was really cancelled and
    // does not take the new bar away.
    RunDispatchLoopFor(StatusBar::kHideDelayMs + 200);
    EXPECT_NE(bar->GetProgressBar(), nullptr);

    mBuilder.SetValue(kOrigin, 1, 1.0f);
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return bar->GetProgressBar() == nullptr; }, 3000))
        << "the bar goes after the delay";
    // The bar must also be gone from the children, not just from the getter.
    EXPECT_EQ(bar->getNumChildComponents(), 0);
}

TEST_F(StatusBarTest, ATextKeepsTheBarAtTheEnd)
{
    auto bar = Make("Task");
    // The value 1 comes without a 0 before it, so there is no bar yet. It is the text that puts
    // one up.
    mBuilder.SetValue(kOrigin, 2, 1.0f);
    EXPECT_EQ(bar->GetProgressBar(), nullptr);
    SetText("Indexing");
    ASSERT_NE(bar->GetProgressBar(), nullptr);
    EXPECT_FALSE(bar->isTimerRunning()) << "1 with a text keeps the bar";
    EXPECT_EQ(bar->getNumChildComponents(), 1);
    SetText("Writing");
    // A count of one shows that the old bar left the children when the new one came.
    EXPECT_EQ(bar->getNumChildComponents(), 1) << "each text replaces the bar";
    // Runs longer than the hide delay, so a hide started by either text would show up here.
    RunDispatchLoopFor(StatusBar::kHideDelayMs + 200);
    EXPECT_NE(bar->GetProgressBar(), nullptr);
}

// ---------------------------------------------------------------------------
// Web browser without its web view

TEST(WebBrowserStub, KeepsTheAddressAndPaintsItsLook)
{
    // The parent is declared first, so the browser is destroyed before it. The parent does not own
    // its child.
    juce::Component ground;
    ground.setBounds(0, 0, 220, 80);
    WebBrowser browser("Browser");
    browser.setBounds(10, 10, 200, 60);
    // Has to follow setBounds, because it fits the drawables to the size the browser has at that
    // moment.
    browser.UpdateDrawablesBounds();
    browser.mTextColour = juce::Colour(0xff303030);
    browser.setVisible(false);
    // addChildComponent leaves the visibility as it is, so the browser stays hidden while the
    // address is set.
    ground.addChildComponent(browser);

    browser.SetUrl("https://example.org/manual");
    EXPECT_EQ(browser.GetAddress(), "https://example.org/manual") << "an address set while hidden is kept";
    // Nothing is checked inside the loop; showing and hiding repeatedly just has to work without a
    // web view.
    for (int i = 0; i < 3; ++i) {
        browser.setVisible(true);
        browser.setVisible(false);
    }
    browser.setVisible(true);
    // Loading while visible also has to replace the kept address, and the loading text stays
    // because no view takes over.
    browser.LoadUrl("https://example.org/news");
    EXPECT_EQ(browser.GetAddress(), "https://example.org/news");
    EXPECT_FALSE(browser.HasWebView());
    EXPECT_EQ(browser.GetText(), WebBrowser::kLoadingText);

    const juce::Image snapshot = browser.createComponentSnapshot(browser.getLocalBounds());
    WriteSnapshot(snapshot, "webbrowser_stub");
    // A pixel near the corner shows the background and not the text.
    EXPECT_EQ(snapshot.getPixelAt(2, 2), juce::Colours::white);
}

} // namespace

// The modulation manager over skins built end to end: source buttons bound to
// their own parameters and destinations played by a double ("moddest", a
// component with an amount binding at index 1 and a neutral amount from its
// element). Amount ids, the current-source parameter, the hover preview on
// the injected steady clock, source colours, one-source destinations, the
// slot, deletions and the element's checks; and the colours painted on the
// display.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "actions/ModulationManager.h"
#include "actions/ModulationManagerDest.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Builds a complete skin with three source buttons, four destinations and one manager, then feeds
// the manager parameter changes, mouse callbacks and timer callbacks. The results are read from
// logs in the destination double, from the background colours of the buttons and from the fake
// builder's values and edits. Amount parameters form one block with the source running fastest, so
// the amount of source s on destination d has id 100 + s + 3 * d. Hover effects need two steps in
// order: the fake clock moves past the deadline, then the timer fires.
constexpr uint32_t kAssigned = 0xffe88723u;
constexpr uint32_t kDefault = 0xff2c3e50u;
constexpr uint32_t kOwnBackground = 0xff3a3f44u;
constexpr int32_t kFirstAmount = 100;
constexpr int32_t kCurrentSource = 50;
constexpr int32_t kCurrentDest = 51;

// A destination: its own parameter at binding 0, the amount at binding 1;
// when shown it paints the amount as a bar.
class ModDestDouble : public SmartComponent, public IViewControlled, public ModulationManagerDest {
  public:
    // The ids arrive in the order of the element's parameter nodes, which is what puts the own
    // parameter at index 0 and the amount at index 1.
    ModDestDouble(const std::string& name, IParameterControllerGenerator* generator, const std::vector<uint32_t>& ids,
                  float neutral)
        : SmartComponent(name), IViewControlled(generator, ids, nullptr), mNeutral(neutral)
    {
    }
    // Called in the destructor of the most derived class, while its overrides are still in place;
    // from a base destructor virtual calls would no longer reach them.
    ~ModDestDouble() override { EndLife(); }

    // Tells the manager which binding to redirect when the source changes; binding 0 has to stay
    // as it is.
    int GetModAmountParamIdx() const override { return 1; }
    float GetNeutralModAmount() const override { return mNeutral; }
    void ShowModAmount(bool show) override
    {
        // The latest state serves painting, while the list keeps repeated calls visible, so a test
        // can tell one call from two.
        mShown = show;
        mShowCalls.push_back(show);
        repaint();
    }
    void UpdateViewFromModel(int32_t paramId) override
    {
        mUpdates.push_back(paramId);
        repaint();
    }
    // Logged apart from the view updates, so a test can demand exactly one rebind and exactly one
    // refresh for a change of source.
    void OnParamIdChanged(int32_t index, int32_t paramId) override { mChanged.emplace_back(index, paramId); }
    void PaintComponent(juce::Graphics& g) override
    {
        SmartComponent::PaintComponent(g);
        // Without a second binding there is no controller to read, so the bar is skipped even when
        // it is switched on.
        if (!mShown || GetBindings().size() < 2)
            return;
        const float amount = GetBindings()[1].mController->GetValue();
        g.setColour(juce::Colour(0xfff1c40f));
        // The bar fills the lower 40 percent and its width is proportional to the amount: at 80 by
        // 40 pixels and 0.9 it covers x from 0 to 72 and y from 24 to 40.
        g.fillRect(0.0f, static_cast<float>(getHeight()) * 0.6f, static_cast<float>(getWidth()) * amount,
                   static_cast<float>(getHeight()) * 0.4f);
    }

    // Read from the live binding rather than from a stored copy, so it shows the id after a
    // rebind.
    int32_t AmountId() const { return static_cast<int32_t>(GetParamIdFromIdx(1u)); }

    // The amount that counts as no modulation. The manager compares against it when colouring
    // sources and writes it when resetting them.
    float mNeutral;
    bool mShown = false;
    std::vector<bool> mShowCalls;
    std::vector<int32_t> mUpdates;
    std::vector<std::pair<int32_t, int32_t>> mChanged;
};

// A plain component that binds a parameter but is no destination.
class PlainView : public SmartComponent, public IViewControlled {
  public:
    // One parameter only and no destination interface: enough to serve as a source, but not as a
    // destination.
    PlainView(const std::string& name, IParameterControllerGenerator* generator, uint32_t id)
        : SmartComponent(name), IViewControlled(generator, std::vector<uint32_t>{id}, nullptr)
    {
    }
    ~PlainView() override { EndLife(); }
    void UpdateViewFromModel(int32_t) override {}
};

// Buttons S0 to S2 at x = 10, 80 and 150, 60 pixels wide. Their own on/off parameters are separate
// from the amounts, so switching a source on changes no modulation.
std::string Sources()
{
    std::string text;
    for (int s = 0; s < 3; ++s)
        text += R"(<buttoncontrolled title="S)" + std::to_string(s) + R"(" x=")" + std::to_string(10 + 70 * s) +
                R"(" y="10" w="60" h="30" param="SrcOn)" + std::to_string(s) + R"(" bg-color="ff3a3f44"/>)";
    return text;
}

// Destinations D0 to D3 at x = 10, 100, 190 and 280. All of them start with their second binding
// on Amount0, so an id of 100 means that no source has been applied yet. D3 has the neutral amount
// 0, the others 0.5.
std::string Dests()
{
    std::string text;
    for (int d = 0; d < 4; ++d)
        text += R"(<moddest title="D)" + std::to_string(d) + R"(" x=")" + std::to_string(10 + 90 * d) +
                R"(" y="60" w="80" h="40" bg-color="ff1c2329" neutral=")" + (d == 3 ? "0" : "0.5") +
                R"("><multiple_params param="Own)" + std::to_string(d) +
                R"("/><multiple_params param="Amount0"/></moddest>)";
    return text;
}

// Three sources on four destinations, hovering on, destination 2 for one source only.
const std::string kManager = R"(<modulationmanager title="Mod" src-color-assigned="ffe88723"
      src-color-default="ff2c3e50" hover-on-src="1">
      <multiple_params param="Amount0"/><multiple_params param="ModSrc"/>
      <src title="S0"/><src title="S1"/><src title="S2"/>
      <dest title="D0"/><dest title="D1"/><dest title="D2" only-one-src="1"/><dest title="D3"/>
    </modulationmanager>)";

// Wraps the given actions, styles and extra components around the fixed sources and destinations.
// The extra components come last, so they leave the order of the fixed ones unchanged.
std::string Skin(const std::string& actions, const std::string& styles = "", const std::string& extra = "")
{
    return R"(<rootnode><constants><string name="NUM" value=""/></constants><predefined-styles>)" + styles +
           R"(</predefined-styles><components x="0" y="0" w="380" h="120" bg-color="ff101418">)" + Sources() + Dests() +
           extra + "</components><actions>" + actions + "</actions></rootnode>";
}

// Owns one builder per test and supplies short ways to build the skin, reach its components and
// set parameters. A test that needs several builds calls Prepare again for a fresh builder.
class ModulationTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The framework has to be running before the builder exists, and TearDown undoes the two
        // in reverse order.
        StartGuiFramework();
        Prepare();
    }
    // The parameters and the double's element on a fresh builder.
    void Prepare()
    {
        // Assigning here destroys an earlier builder, so pointers and references obtained from it
        // are invalid afterwards.
        mBuilder = std::make_unique<SkinTestBuilder>();
        SkinTestBuilder& b = *mBuilder;
        // Twelve amounts for three sources times four destinations, ids 100 to 111, initially at
        // 0.5, the neutral amount of D0 to D2.
        for (int32_t i = 0; i < 12; ++i)
            b.AddContinuous(kFirstAmount + i, "Amount" + std::to_string(i), 0.5f, 0.5);
        // The button destination's amounts (sources 0..2 of destination 3) are on/off.
        for (int32_t s = 0; s < 3; ++s)
            b.Find(kFirstAmount + s + 9)->mValue = 0.0f;
        // One value more than there are sources, because value 0 stands for no source; the
        // destination parameter follows the same rule with five values for four destinations.
        b.AddDiscrete(kCurrentSource, "ModSrc", {"None", "LFO", "Env", "Velocity"});
        b.AddDiscrete(kCurrentDest, "ModDest", {"None", "A", "B", "C", "D"});
        b.AddDiscrete(52, "ThreeValues", {"a", "b", "c"});
        for (int32_t s = 0; s < 3; ++s)
            b.AddContinuous(200 + s, "SrcOn" + std::to_string(s));
        for (int32_t d = 0; d < 4; ++d)
            b.AddContinuous(300 + d, "Own" + std::to_string(d));
        // Teaches the builder the test-only element. The lambda captures the fixture instead of
        // the local reference and looks the builder up when the element is created.
        b.mProductComponents["moddest"] = [this](XmlNode* node, const std::string& title) -> SmartComponent* {
            const ParametersAttributes attributes(node, title, mBuilder->GetContext());
            const XmlAttribute* neutral = node->first_attribute("neutral");
            return new ModDestDouble(title, mBuilder.get(),
                                     std::vector<uint32_t>(attributes.mParamIds.begin(), attributes.mParamIds.end()),
                                     neutral ? std::stof(neutral->value()) : 0.5f);
        };
        // Bound to id 300, the own parameter of D0, because the tests only need it to have some
        // parameter.
        b.mProductComponents["plainview"] = [this](XmlNode*, const std::string& title) -> SmartComponent* {
            return new PlainView(title, mBuilder.get(), 300);
        };
    }
    void TearDown() override
    {
        // The builder and what it still owns must be gone before the framework stops.
        mBuilder.reset();
        StopGuiFramework();
    }

    // Builds the skin and returns its manager, which is looked up by the title Mod; custom actions
    // therefore have to use that title.
    ModulationManager& Build(const std::string& actions = kManager, const std::string& styles = "")
    {
        const bool built = mBuilder->BuildUI(mFolder.Write("mod_gui.xml", Skin(actions, styles)), "", false);
        EXPECT_TRUE(built) << mBuilder->GetErrorText();
        auto* manager = dynamic_cast<ModulationManager*>(mBuilder->FindAction("Mod"));
        // A failed expectation lets the function continue, and there is no reference to return
        // without a manager, so the exception ends the test and carries the builder's error text.
        if (!manager)
            throw std::runtime_error("no manager: " + mBuilder->GetErrorText());
        return *manager;
    }
    // The counterpart for skins that must be rejected: a successful build is itself a failure, and
    // the text is returned for comparison.
    std::string BuildError(const std::string& actions, const std::string& styles = "", const std::string& extra = "")
    {
        EXPECT_FALSE(mBuilder->BuildUI(mFolder.Write("mod_gui.xml", Skin(actions, styles, extra)), "", false));
        return mBuilder->GetErrorText();
    }
    ModDestDouble& Dest(int d)
    {
        // The destination must still exist, since the pointer is dereferenced untested: once D1
        // has been deleted, Dest(1) may not be called.
        return dynamic_cast<ModDestDouble&>(*mBuilder->FindComponent("D" + std::to_string(d)));
    }
    Button& Source(int s) { return dynamic_cast<Button&>(*mBuilder->FindComponent("S" + std::to_string(s))); }
    // The current-source parameter set from elsewhere (the host, a preset).
    void SelectSource(float value) { mBuilder->SetValue(2, kCurrentSource, value); }
    void SetAmount(int32_t source, int32_t dest, float value)
    {
        // Same layout as the manager's, written out independently with 3 as the number of sources:
        // source 1 on destination 1 is 100 + 1 + 3 = 104.
        mBuilder->SetValue(2, kFirstAmount + source + dest * 3, value);
    }
    juce::MouseEvent Event(SmartComponent& component) { return MakeMouseEvent(component, {5, 5}); }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
};

TEST_F(ModulationTest, AmountIdsRunOverSourcesFirst)
{
    ModulationManager& manager = Build();
    // 100 + 2 + 1 * 3 = 105: the destination index is multiplied by the number of sources, not by
    // the number of destinations.
    EXPECT_EQ(manager.GetModAmountParamId(2, 1), 105);
    EXPECT_EQ(manager.GetModAmountParamId(0, 3), 109);
    EXPECT_EQ(manager.GetModAmountParamId(0, 0), 100);
    EXPECT_EQ(manager.GetModAmountParamId(2, 3), 111);
    LogCapture log;
    EXPECT_EQ(manager.GetModAmountParamId(3, 0), -1);
    EXPECT_EQ(manager.GetModAmountParamId(0, 4), -1);
    // Both indices are out of range here, yet only the source is reported. That is why the counts
    // below are two for sources and one for destinations.
    EXPECT_EQ(manager.GetModAmountParamId(3, 4), -1);
    EXPECT_EQ(log.Count("ModulationManager: out of range src index."), 2u);
    EXPECT_EQ(log.Count("ModulationManager: out of range dest index."), 1u);
    EXPECT_EQ(manager.GetCurrentSourceParamId(), kCurrentSource);
    // The default manager element names just two parameters, so there is no current-destination
    // parameter.
    EXPECT_EQ(manager.GetCurrentDestParamId(), -1);
}

TEST_F(ModulationTest, TheCurrentSourceParameterRebindsEveryDestination)
{
    ModulationManager& manager = Build();
    // At 0 (no source) since construction: every display hidden.
    for (int d = 0; d < 4; ++d) {
        // Exactly one call, to hide, has been made; a second one during construction would fail
        // this comparison.
        EXPECT_EQ(Dest(d).mShowCalls, std::vector<bool>{false}) << d;
        EXPECT_EQ(Dest(d).AmountId(), kFirstAmount) << "untouched while no source is selected";
    }
    // The value range is split into four equal steps, and step 0 means no source: 0.74 * 4 = 2.96
    // falls in step 2, which is source 1, while 0.75 reaches step 3, source 2. The value 1.0
    // belongs to the last step as well.
    const struct {
        float mValue;
        int64_t mSource;
    } cases[] = {{1.0f, 2}, {0.25f, 0}, {0.5f, 1}, {0.74f, 1}, {0.75f, 2}, {0.0f, -1}, {0.2f, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mValue);
        // Cleared before every change, so the logs below hold only what this value caused. Going
        // from 0.5 to 0.74 keeps source 1 and is still expected to give one rebind.
        for (int d = 0; d < 4; ++d)
            Dest(d).mChanged.clear(), Dest(d).mUpdates.clear();
        SelectSource(c.mValue);
        EXPECT_EQ(manager.GetCurrentSource(), c.mSource);
        for (int d = 0; d < 4; ++d) {
            ModDestDouble& dest = Dest(d);
            EXPECT_EQ(dest.mShown, c.mSource >= 0) << d;
            // With no source selected only the hidden display is checked; the binding is not
            // compared.
            if (c.mSource < 0)
                continue;
            const int32_t id = kFirstAmount + static_cast<int32_t>(c.mSource) + d * 3;
            EXPECT_EQ(dest.AmountId(), id) << d;
            EXPECT_EQ(dest.mChanged, (std::vector<std::pair<int32_t, int32_t>>{{1, id}})) << d;
            EXPECT_EQ(dest.mUpdates, std::vector<int32_t>{id}) << d;
            EXPECT_EQ(dest.GetBindings()[0].mParamId, static_cast<uint32_t>(300 + d)) << "its own parameter stays";
        }
    }
    // The re-bound amount follows its parameter.
    SelectSource(0.5f);
    // Selecting the source has refreshed the view already, and that entry would hide whether the
    // next write arrives.
    Dest(1).mUpdates.clear();
    SetAmount(1, 1, 0.8f);
    EXPECT_EQ(Dest(1).mUpdates, std::vector<int32_t>{104});
    // Writes id 103, the amount of source 0, while the destination is bound to 104 for source 1.
    SetAmount(0, 1, 0.8f);
    EXPECT_EQ(Dest(1).mUpdates, std::vector<int32_t>{104}) << "the other sources' amounts are not shown";
}

TEST_F(ModulationTest, HoveringASourcePreviewsItOnlyAfterFiftyMilliseconds)
{
    // Time stands still unless a test advances it, so the deadlines can be hit to the millisecond.
    FakeSteadyClock clock;
    ModulationManager& manager = Build();
    // Selects source 0, so destination 1 shows id 103; previewing source 2 would turn that into
    // 105.
    SelectSource(0.25f);
    Button& source = Source(2);

    // In and out within 50 ms: nothing changes, even when the timer fires.
    manager.onSmartComponentMouseEnter(&source, Event(source));
    EXPECT_EQ(manager.GetHoveredSource(), 2);
    clock.Advance(20);
    manager.onSmartComponentMouseExit(&source, Event(source));
    clock.Advance(20);
    // No message loop runs here, so the timer is fired by hand. It is 40 ms after entering and 20
    // ms after leaving, too early for either.
    manager.timerCallback(ModulationManager::kSourceHoverTimer);
    EXPECT_TRUE(manager.isTimerRunning(ModulationManager::kSourceHoverTimer)) << "its deadline is still ahead";
    EXPECT_EQ(Dest(1).AmountId(), 103);
    // Brings the time to 70 ms, exactly 50 after leaving, which is enough for the timer to finish
    // and stop.
    clock.Advance(30);
    manager.timerCallback(ModulationManager::kSourceHoverTimer);
    EXPECT_FALSE(manager.isTimerRunning(ModulationManager::kSourceHoverTimer));
    EXPECT_EQ(Dest(1).AmountId(), 103) << "the selected source is shown again";

    // Resting 50 ms on it previews it; leaving brings the selected source back.
    manager.onSmartComponentMouseEnter(&source, Event(source));
    clock.Advance(40);
    manager.timerCallback(ModulationManager::kSourceHoverTimer);
    EXPECT_EQ(Dest(1).AmountId(), 103);
    // Completes 50 ms; the limit itself counts as reached.
    clock.Advance(10);
    manager.timerCallback(ModulationManager::kSourceHoverTimer);
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(Dest(d).AmountId(), 102 + 3 * d) << d;
    // The preview redirects the displays only. The selection stays at source 0, which is how the
    // manager knows what to show again after the mouse leaves.
    EXPECT_EQ(manager.GetCurrentSource(), 0) << "a preview selects nothing";
    manager.onSmartComponentMouseExit(&source, Event(source));
    clock.Advance(50);
    manager.timerCallback(ModulationManager::kSourceHoverTimer);
    EXPECT_EQ(Dest(1).AmountId(), 103);
    EXPECT_EQ(mBuilder->Find(kCurrentSource)->mValue, 0.25f) << "hovering writes nothing";
}

TEST_F(ModulationTest, HoveringADestinationColoursTheSourcesThatModulateIt)
{
    FakeSteadyClock clock;
    ModulationManager& manager = Build();
    // Destination 1 now has 0.5, 0.6 and 0.5 from its three sources; the 0.5 written for source 2
    // equals the neutral amount, so it must not count as assigned.
    SetAmount(1, 1, 0.6f);
    SetAmount(2, 1, 0.5f);
    SetAmount(0, 3, 1.0f);
    // Enters a destination and lets its deadline pass. Calling it for another destination without
    // leaving the first also covers moving straight from one to the next.
    const auto hover = [&](int d) {
        manager.onSmartComponentMouseEnter(&Dest(d), Event(Dest(d)));
        clock.Advance(50);
        manager.timerCallback(ModulationManager::kDestHoverTimer);
    };
    const auto colours = [&] {
        std::vector<uint32_t> argb;
        for (int s = 0; s < 3; ++s)
            argb.push_back(Source(s).mBgColour.getARGB());
        return argb;
    };
    EXPECT_EQ(colours(), (std::vector<uint32_t>(3, kOwnBackground))) << "the skin's own look until a hover";
    hover(1);
    EXPECT_EQ(manager.GetHoveredDestination(), 1);
    EXPECT_EQ(colours(), (std::vector<uint32_t>{kDefault, kAssigned, kDefault})) << "0.6 against neutral 0.5";
    // The button destination's neutral amount is 0.
    hover(3);
    // Only source 0 was raised for destination 3. The zeros of the other two equal its neutral
    // amount; measured against 0.5 they would wrongly look assigned.
    EXPECT_EQ(colours(), (std::vector<uint32_t>{kAssigned, kDefault, kDefault}));
    // Leaving: every source in the default colour.
    manager.onSmartComponentMouseExit(&Dest(3), Event(Dest(3)));
    clock.Advance(50);
    manager.timerCallback(ModulationManager::kDestHoverTimer);
    EXPECT_EQ(colours(), (std::vector<uint32_t>(3, kDefault)));
    // An "on" source keeps its on look; the off colour waits for the off state.
    Source(0).SetToggleState(true);
    hover(3);
    EXPECT_NE(Source(0).mBgColour.getARGB(), kAssigned);
    // Switching off has to bring out the colour chosen by the last hover without a new mouse
    // event.
    Source(0).SetToggleState(false);
    EXPECT_EQ(Source(0).mBgColour.getARGB(), kAssigned);
}

TEST_F(ModulationTest, AOneSourceDestinationResetsTheOtherSourcesForIt)
{
    ModulationManager& manager = Build();
    // Raises ids 106 to 108, the whole group of destination 2, and then 103 on destination 1 as a
    // control that must survive.
    for (int s = 0; s < 3; ++s)
        SetAmount(s, 2, 0.9f);
    SetAmount(0, 1, 0.9f);
    // No source selected: nothing.
    manager.onSmartComponentClicked(&Dest(2), Event(Dest(2)));
    EXPECT_FLOAT_EQ(mBuilder->Find(kFirstAmount + 6)->mValue, 0.9f);

    SelectSource(0.5f);
    // The log would otherwise still hold the set-up writes, and the count of two below would not
    // describe the click alone.
    mBuilder->mEdits.clear();
    manager.onSmartComponentClicked(&Dest(2), Event(Dest(2)));
    // The click keeps the amount of the selected source 1 and sets sources 0 and 2 to the
    // destination's neutral 0.5.
    EXPECT_FLOAT_EQ(mBuilder->Find(106)->mValue, 0.5f);
    EXPECT_FLOAT_EQ(mBuilder->Find(107)->mValue, 0.9f) << "the current source keeps its amount";
    EXPECT_FLOAT_EQ(mBuilder->Find(108)->mValue, 0.5f);
    // The writes reach the central setter (and the host) without notification.
    ASSERT_EQ(mBuilder->mEdits.size(), 2u);
    EXPECT_EQ(mBuilder->mEdits[0].mParamId, 106);
    EXPECT_EQ(mBuilder->mEdits[1].mParamId, 108);
    for (const FakeEdit& edit : mBuilder->mEdits) {
        // Plain value writes, with no begin or end of a gesture around them.
        EXPECT_EQ(edit.mKind, FakeEdit::kSetValue);
        EXPECT_FALSE(edit.mFlag);
    }
    // Destinations that take several sources are left alone.
    manager.onSmartComponentClicked(&Dest(1), Event(Dest(1)));
    // Source 1 is selected, so a reset of destination 1 would have put id 103 back to 0.5.
    EXPECT_FLOAT_EQ(mBuilder->Find(103)->mValue, 0.9f);
}

TEST_F(ModulationTest, UnselectModSrcSelectsNoSource)
{
    ModulationManager& manager = Build();
    SelectSource(0.75f);
    ASSERT_TRUE(Dest(0).mShown);
    // The slot is fetched by its name, the way a skin would connect it, and then called. It writes
    // 0 to the parameter, and the manager's state follows from that change.
    SlotOf<void()>(manager, "UnselectModSrc")();
    EXPECT_EQ(mBuilder->Find(kCurrentSource)->mValue, 0.0f);
    EXPECT_EQ(manager.GetCurrentSource(), -1);
    for (int d = 0; d < 4; ++d)
        EXPECT_FALSE(Dest(d).mShown) << d;
}

TEST_F(ModulationTest, NodesFromArraysAndTheStyleCountInReadingOrder)
{
    // Two titles on one node: one source index for both; the style gives the destinations.
    const std::string styles = R"(<predefined-style title="matrix" src-color-default="ff2c3e50" hover-on-src="1">
        <array><replace src="NUM" from="0" to="3"/><dest title="DNUM"/></array></predefined-style>)";
    ModulationManager& manager = Build(R"(<modulationmanager title="Mod" predefined-style="matrix">
        <multiple_params param="Amount0"/><multiple_params param="ModSrc"/><multiple_params param="ModDest"/>
        <src title="S0" title="S1"/><src title="S2"/><src/>
      </modulationmanager>)",
                                       styles);
    // This counts nodes, including the empty third one, while the list below counts components.
    // Both are 3 here by coincidence: two titles from the first node, one from the second and none
    // from the third.
    EXPECT_EQ(manager.mSourceCount, 3u);
    ASSERT_EQ(manager.mSources.size(), 3u);
    EXPECT_EQ(manager.mSources[0].mNodeIndex, 0u);
    // S0 and S1 share a node and therefore one set of amounts; S2 comes third in the list but has
    // source index 1.
    EXPECT_EQ(manager.mSources[1].mNodeIndex, 0u);
    EXPECT_EQ(manager.mSources[2].mNodeIndex, 1u);
    EXPECT_EQ(manager.mDestinationCount, 4u);
    ASSERT_EQ(manager.mDestinations.size(), 4u);
    // The array range includes both ends, so 0 to 3 yields D0 to D3 in that order.
    for (size_t d = 0; d < 4; ++d)
        EXPECT_EQ(manager.mDestinations[d].mNodeIndex, d);
    EXPECT_TRUE(manager.mHoverOnSources) << "read from the style";
    EXPECT_EQ(manager.mDefaultSourceColour, kDefault);
    EXPECT_EQ(manager.GetCurrentDestParamId(), kCurrentDest);
    SelectSource(0.3f);
    // 0.3 falls in step 1, source 0, so destination 3 reads 100 + 0 + 3 * 3.
    EXPECT_EQ(Dest(3).AmountId(), 100 + 9);
}

TEST_F(ModulationTest, ElementErrors)
{
    const std::string params = R"(<multiple_params param="Amount0"/><multiple_params param="ModSrc"/>)";
    // Three sources and one destination: the matching parameters need four and two values, which
    // is what the last two cases violate with a three-valued one.
    const std::string nodes = R"(<src title="S0"/><src title="S1"/><src title="S2"/><dest title="D0"/>)";
    const std::string styleWithDest = R"(<predefined-style title="st"><dest title="D1"/></predefined-style>)";
    const std::string styleWithSrc = R"(<predefined-style title="st"><src title="S1"/></predefined-style>)";
    // Each element is left open and closed in the loop below. The messages are compared literally,
    // including their spacing, so a change of wording in the manager has to be repeated here.
    const struct {
        std::string mElement;
        std::string mStyles;
        std::string mMessage;
    } cases[] = {
        {R"(<modulationmanager title="Mod" src-color-assigned="00ffffff">)" + params + nodes, "",
         "Cannot use transparentwhite colour for attribute src-color-assigned on component modulationmanageras it is "
         "the default value"},
        {R"(<modulationmanager title="Mod" predefined-style="st">)" + params + nodes,
         R"(<predefined-style title="st" src-color-default="0x00FFFFFF"/>)",
         "Cannot use transparentwhite colour for attribute src-color-default on component modulationmanageras it is "
         "the default value"},
        {R"(<modulationmanager title="Mod"><multiple_params param="Amount0"/>)" + nodes, "",
         "Mod: ModulationManager requires at least 2 parameters: first mod amount and current mod src"},
        {R"(<modulationmanager title="Mod">)" + params + R"(<src title="Nobody"/>)", "",
         "Mod: Couldn't find component Nobody"},
        {R"(<modulationmanager title="Mod">)" + params + R"(<src title="Plain"/><dest title="Label"/>)", "",
         "Mod: Component Label doesn't control a parameter."},
        {R"(<modulationmanager title="Mod">)" + params + R"(<dest title="Plain"/>)", "",
         "Mod: Component Plain doesn't have a parameter for modulation amount."},
        {R"(<modulationmanager title="Mod" predefined-style="st">)" + params + nodes, styleWithDest,
         "Mod: can't have dest nodes in the predefined-style if there are dests in the modulationmanager node. (the "
         "order would be ambiguous)"},
        {R"(<modulationmanager title="Mod" predefined-style="st">)" + params + nodes, styleWithSrc,
         "Mod: can't have src nodes in the predefined-style if there are srcs in the modulationmanager node. (the "
         "order would be ambiguous)"},
        {R"(<modulationmanager title="Mod"><multiple_params param="Amount0"/><multiple_params param="NoSuchParam"/>)" +
             nodes,
         "", "Mod: modulationmanager needs a multiple param for the current mod source."},
        {R"(<modulationmanager title="Mod"><multiple_params param="Amount0"/><multiple_params param="ThreeValues"/>)" +
             nodes,
         "",
         "Mod: modulationmanager has 3 sources, but the param for current mod source has 3 discrete values. It should "
         "have 4 values. (counting the value 0 for no src)"},
        {R"(<modulationmanager title="Mod">)" + params + R"(<multiple_params param="ThreeValues"/>)" + nodes, "",
         "Mod: modulationmanager has 1 destinations, but the param for current mod dest has 3 discrete values. It "
         "should have 2 values. (counting the value 0 for no dest)"},
    };
    // Two components for the lookup cases: Plain has a parameter but is no destination, Label has
    // no parameter at all. They are present in every case.
    const std::string extra = R"(<plainview title="Plain" x="0" y="0" w="10" h="10"/>
        <label title="Label" x="0" y="0" w="10" h="10" text="-"/>)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mMessage);
        // A fresh builder per case, so an error text cannot come from the case before.
        Prepare();
        const std::string error = BuildError(c.mElement + "</modulationmanager>", c.mStyles, extra);
        // Looks for the message inside the text, because the builder may put its own words around
        // it.
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << error;
    }
}

TEST_F(ModulationTest, DeletedComponentsLeaveTheirPlaceAndTheManagerGoesFirst)
{
    FakeSteadyClock clock;
    ModulationManager& manager = Build();
    // Id 111, the amount of the last source on the last destination: it would be missed if the
    // deletions shifted either index.
    SetAmount(2, 3, 1.0f);
    // Destination 1 and source 1 go: the later ones keep their indices.
    delete mBuilder->FindComponent("D1");
    delete mBuilder->FindComponent("S1");
    EXPECT_EQ(manager.mDestinations.size(), 4u);
    // The entry stays and only its component handle goes dead. Removing the entry would move D2
    // and D3 to other amount ids.
    EXPECT_FALSE(manager.mDestinations[1].mComponent.IsAlive());
    // Selects source 1, whose button has just been deleted; the parameter can still choose it, and
    // the remaining destinations bind to 107 and 110.
    SelectSource(0.5f);
    EXPECT_EQ(Dest(2).AmountId(), 101 + 6);
    EXPECT_EQ(Dest(3).AmountId(), 101 + 9);
    manager.onSmartComponentMouseEnter(&Dest(3), Event(Dest(3)));
    clock.Advance(50);
    manager.timerCallback(ModulationManager::kDestHoverTimer);
    EXPECT_EQ(Source(2).mBgColour.getARGB(), kAssigned) << "source 2 still reads its own amount";
    EXPECT_EQ(Source(0).mBgColour.getARGB(), kDefault);

    // A manager that goes before its components is never called again.
    XmlFromString element(R"(<modulationmanager title="Mod2" hover-on-src="1">
        <multiple_params param="Amount0"/><multiple_params param="ModSrc"/>
        <src title="S0"/><src/><src title="S2"/><dest title="D0" only-one-src="1"/>
      </modulationmanager>)");
    // Taken before the second manager exists, so the count after its destruction must return to
    // this number.
    const size_t listeners = mBuilder->ListenerCount(kCurrentSource);
    auto second =
        std::unique_ptr<ModulationManager>(ModulationManager::Create(element.Root(), "Mod2", mBuilder->GetContext()));
    // D0 is now watched by two managers, the skin's own and the second one, whose element uses an
    // empty node to keep S2 at index 2.
    ModDestDouble& dest = Dest(0);
    ASSERT_TRUE(dest.HasListener(second.get()));
    ASSERT_TRUE(Source(0).HasListener(second.get()));
    // Leaves a hover timer pending, so the manager is destroyed in the middle of an operation.
    second->onSmartComponentMouseEnter(&dest, Event(dest));
    ASSERT_TRUE(second->isTimerRunning(ModulationManager::kDestHoverTimer));
    // Kept only as an address to compare with the listeners; the object behind it is destroyed on
    // the next line.
    const ModulationManager* gone = second.get();
    second.reset();
    EXPECT_EQ(mBuilder->ListenerCount(kCurrentSource), listeners);
    EXPECT_FALSE(dest.HasListener(gone));
    EXPECT_FALSE(Source(0).HasListener(gone));
    dest.mShowCalls.clear();
    clock.Advance(100);
    // Real component events this time, which go to the registered listeners. With the clock past
    // the deadline and the loop running, a leftover listener or timer would be reached.
    dest.mouseEnter(Event(dest));
    dest.mouseUp(Event(dest));
    RunDispatchLoopFor(80);
    SelectSource(0.25f);
    // Two managers answering the change would have logged two calls.
    EXPECT_EQ(dest.mShowCalls, std::vector<bool>{true}) << "only the skin's own manager";
}

// Painted on the display: the pointer rests on a destination and the source
// buttons take their colours.
TEST_F(ModulationTest, SourceColoursArePainted)
{
    FakeSteadyClock clock;
    Build();
    // Source 0 lies above the neutral 0.5 and source 2 below it; a difference in either direction
    // counts as assigned. Source 1 stays at 0.5.
    SetAmount(0, 0, 0.9f);
    SetAmount(2, 0, 0.1f);
    // Selects source 0, so the first destination displays the 0.9 as its bar.
    SelectSource(0.25f);
    juce::Component host;
    // The same size as the skin's root component.
    host.setSize(380, 120);
    mBuilder->mView.AttachToHostComponent(&host);
    TestWindow window("modulation", host, {40, 40});
    RunDispatchLoopFor(50);
    {
        PeerMouse mouse(window);
        mouse.MoveTo(Dest(0), {40, 20});
        // More than 50 ms of real time pass here, which must have no effect, since the manager
        // measures with the fake clock.
        RunDispatchLoopFor(80);
        EXPECT_EQ(Source(0).mBgColour.getARGB(), kOwnBackground) << "the clock has not moved";
        clock.Advance(50);
        // The running timer notices the new time on its next tick, so the test waits for the
        // colour with a limit of one second instead of a fixed pause.
        RunDispatchLoopUntil([&] { return Source(0).mBgColour.getARGB() == kAssigned; }, 1000);
        RunDispatchLoopFor(50);
        const juce::Image snapshot = mBuilder->mView.CreateSnapshot();
        WriteSnapshot(snapshot, "modulation_manager");
        // An offset from the button's left edge and a row in the window: x = 40, 110 and 180 at y
        // = 25 fall inside the three buttons.
        const juce::Point<int> probe{30, 25};
        EXPECT_TRUE(Near(snapshot.getPixelAt(10 + probe.x, probe.y), juce::Colour(kAssigned), 8)) << "source 0";
        EXPECT_TRUE(Near(snapshot.getPixelAt(80 + probe.x, probe.y), juce::Colour(kDefault), 8)) << "source 1";
        EXPECT_TRUE(Near(snapshot.getPixelAt(150 + probe.x, probe.y), juce::Colour(kAssigned), 8)) << "source 2";
        // The bar is 0.9 * 80 = 72 pixels wide, so offset 70 is still inside it and 76 shows the
        // background. Row 95 lies within its band from 84 to 100.
        EXPECT_TRUE(Near(snapshot.getPixelAt(10 + 70, 60 + 35), juce::Colour(0xfff1c40f), 8))
            << "destination 0 shows source 0's amount";
        EXPECT_TRUE(Near(snapshot.getPixelAt(10 + 76, 60 + 35), juce::Colour(0xff1c2329), 8)) << "beyond 0.9";
    }
    // The view belongs to the builder and outlives the window and the host, which are destroyed
    // when this function returns; its OpenGL context is detached while both still exist.
    mBuilder->mView.DetachOpenGLContext();
}

} // namespace

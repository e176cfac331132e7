// The west-coast synthesizer's shipped screen in the instrument slot of a
// main interface: built by the controller's own slot path (strict parameter
// names) on the real product content and engine, its toolbar parts moved into
// the main interface's toolbars, every musician's parameter of the engine on a
// control, each page rendered for a look, and a control turned with the
// window's mouse changing the engine's parameter.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "WestCoastPair.h"
#include "WindowManagerAtoms.h"

#include "GUI/JucedUIBuilder.h"
#include "DovetailVUIBuilder.h"
#include "PolyvaultController.h"
#include "GUI/JucedBaseView.h"
#include "widgets/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace PairTest;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

namespace {

const std::string kLabel = "Ormond Dovetail Zorv";

// A main interface with the slots' placeholders and the hosts of their toolbar parts.
const char* const kMainSkin = R"xml(<rootnode>
  <constants><string name="BROWSER_RL_BG_COLOR" value="ff26323e"/></constants>
  <components x="0" y="0" w="2000" h="612" bg-color="ff10161c">
    <smartcomponent title="Slot 1 Toolbar_Specific" x="0" y="0" w="200" h="40" bg-color="ff26323e"/>
    <smartcomponent title="Slot 1 View" x="0" y="40" w="1000" h="532"/>
    <smartcomponent title="Slot 1 Toolbar_bottom_Specific" x="0" y="577" w="300" h="30" bg-color="ff26323e"/>
    <smartcomponent title="Slot 2 Toolbar_Specific" x="1000" y="0" w="200" h="40" bg-color="ff26323e"/>
    <smartcomponent title="Slot 2 View" x="1000" y="40" w="1000" h="532"/>
    <smartcomponent title="Slot 2 Toolbar_bottom_Specific" x="1000" y="577" w="300" h="30" bg-color="ff26323e"/>
  </components>
</rootnode>
)xml";

// The first slot's part of the main interface.
const juce::Rectangle<int> kSlotOneArea(0, 0, 1000, 612);

// The pages of the screen, in the order of its page buttons.
const char* const kPages[] = {"Oscillators", "Gates", "Control",    "Keyboard", "Patch",
                              "Envelopes",   "Field", "Gravity", "Sequencers", "Effects"};

// Parameters of the engine's table that the screen leaves to editors of their
// own or to the engine: the envelopes' running state and output, the
// sequencers' step data (step editors), values the engine writes itself, and
// switches another parameter drives.
bool LeftToOtherEditors(const std::string& name)
{
    static const std::regex pattern(
        "ModEnvelope_[1-5]_FunctionGenerator_(IsRunning|CntrlSrc|OutputValue)|"
        "(Voltage|Note)Sequencer_(IsRunning|CurrentStep|PositionInStep|MatrixState|CurrentStepData|"
        "PositionInStepData)|"
        "Keyboard_(MasterVoice|NoteTriggered|GateOff)|GravityGenerator_(ImpactGateTrigOut|TriggerStatus)|"
        "Pulser_OutTrigger|Sequencer_OutTrigger|ModulatorPartTwo_(Mode|VCAGate1)|Gate2InputSelector_(Vca|BalExt)");
    return std::regex_match(name, pattern);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The values of every attribute `attribute="..."` of the text.
std::set<std::string> AttributeValues(const std::string& text, const std::string& attribute)
{
    std::set<std::string> values;
    const std::regex pattern(" " + attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        values.insert((*it)[1].str());
    return values;
}

// Pages and tab bodies share their place by design; the toolbar parts' files are hidden.
bool SharesItsPlace(const std::string& name)
{
    static const std::regex envelope("Zorv Envelopes Envelope [1-5]");
    return name.find(" Page ") != std::string::npos || std::regex_match(name, envelope) || name == "toolbarfile" ||
           name == "bottomtoolbarfile";
}

// Every child inside its parent and clear of its siblings, all the way down.
void ExpectLaidOut(UI::SmartComponent& parent, int& checked)
{
    const unsigned count = parent.GetChildComponentCount();
    for (unsigned i = 0; i < count; ++i) {
        UI::SmartComponent* child = parent.GetChildComponentAt(i);
        if (!child)
            continue;
        const std::string name = child->getName().toStdString();
        EXPECT_TRUE(parent.getLocalBounds().contains(child->getBounds())) << name << " leaves " << parent.getName();
        for (unsigned j = i + 1; j < count; ++j) {
            UI::SmartComponent* other = parent.GetChildComponentAt(j);
            if (!other || (SharesItsPlace(name) && SharesItsPlace(other->getName().toStdString())) ||
                name == "toolbarfile" || name == "bottomtoolbarfile")
                continue;
            EXPECT_FALSE(child->getBounds().intersects(other->getBounds()))
                << name << " overlaps " << other->getName();
        }
        ++checked;
        ExpectLaidOut(*child, checked);
    }
}

// The product's controller: the west-coast screen gets its instrument's builder.
class ScreenController : public Norvane::Polyvault::PolyvaultController {
  public:
    using BaseController::BuildGui;
    void SetGuiXml(const std::string& path) { mGUIXML = path; }
};

class WestCoastScreen : public WestCoastPair {
  protected:
    WL::BaseController* MakeController() override { return new ScreenController(); }
    ScreenController& Controller() { return static_cast<ScreenController&>(*mController); }

    void SetUp() override
    {
        SetUpOnDisplay("Screen");
        if (IsSkipped() || HasFatalFailure())
            return;

        const std::string skin = std::string(PV_TEST_BINARY_DIR) + "/west_coast_main_gui.xml";
        std::ofstream(skin, std::ios::binary | std::ios::trunc) << kMainSkin;
        Controller().SetGuiXml(skin);
        ASSERT_TRUE(Controller().BuildGui(false)) << mController->GetUIBuilderError(0);
        // Choosing the slot builds its instrument's screen into the placeholder.
        mManager->SetSelectedSlot(1);
        mMain = mController->GetUIBuilder(0);
        mScreen = mController->GetUIBuilder(1);
        ASSERT_NE(mScreen, nullptr) << "no screen was built for slot 1";
        mView = mController->GetViewComponent();
        mWindow = std::make_unique<Norvane::Test::TestWindow>("West-coast screen", *mView, juce::Point<int>(40, 40));
        mMouse = std::make_unique<Norvane::Test::PeerMouse>(*mWindow);
        Norvane::Test::RunDispatchLoopFor(50);
    }
    void TearDown() override
    {
        mMouse.reset();
        mWindow.reset();
        WestCoastPair::TearDown();
    }

    template <typename Widget> Widget* Find(const std::string& name)
    {
        return dynamic_cast<Widget*>(mScreen->FindComponent(name));
    }
    void Drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to)
    {
        mMouse->MoveTo(target, from);
        mMouse->Press();
        for (int step = 1; step <= 6; ++step)
            mMouse->MoveTo(target, from + (to - from) * step / 6);
        mMouse->Release();
        Norvane::Test::RunDispatchLoopFor(20);
    }
    void ShowPage(const std::string& page)
    {
        auto* tab = Find<juce::Component>("Zorv Tab " + page);
        ASSERT_NE(tab, nullptr) << page;
        mMouse->Click(*tab, tab->getLocalBounds().getCentre());
        Norvane::Test::RunDispatchLoopFor(30);
    }

    WL::JucedUIBuilder* mMain = nullptr;
    WL::JucedUIBuilder* mScreen = nullptr;
    WL::JucedViewComp* mView = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    std::unique_ptr<Norvane::Test::TestWindow> mWindow;
    std::unique_ptr<Norvane::Test::PeerMouse> mMouse;
};

} // namespace

TEST_F(WestCoastScreen, BuildsInTheSlotViewWithItsToolbarsMovedAndEveryParameterOnAControl)
{
    EXPECT_EQ(mController->GetUIBuilderError(1), "");
    UI::SmartComponent* placeholder = mMain->FindComponent("Slot 1 View");
    ASSERT_NE(placeholder, nullptr);
    UI::SmartComponent* adapter = placeholder->GetChildComponent("Slot 1 View Comp", false, 0);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->getWidth(), 1000);
    EXPECT_EQ(adapter->getHeight(), 532);
    EXPECT_TRUE(mScreen->GetOptions() & UI::UIBuilder::kStrictParamNames);
    int checked = 0;
    ExpectLaidOut(*adapter, checked);
    EXPECT_GT(checked, 1500);

    // The instrument's toolbar parts now live in the main interface's toolbars.
    for (const auto& [host, part, control] :
         {std::tuple<const char*, const char*, const char*>{"Slot 1 Toolbar_Specific", "Toolbar_Specific",
                                                            "Zorv Toolbar Envelopes"},
          {"Slot 1 Toolbar_bottom_Specific", "Toolbar_bottom_Specific", "Zorv Bottom Volume"}}) {
        UI::SmartComponent* hostComponent = mMain->FindComponent(host);
        ASSERT_NE(hostComponent, nullptr) << host;
        UI::SmartComponent* moved = hostComponent->GetChildComponent(part, false, 0);
        ASSERT_NE(moved, nullptr) << part;
        EXPECT_TRUE(moved->isVisible()) << part;
        EXPECT_NE(moved->GetChildComponent(control, true, 0), nullptr) << control;
    }

    // Every name the screen binds is one of the engine's parameters, and every
    // setting of the engine's table is on a control unless an editor of its own takes it.
    const std::string screen = ReadFile(std::string(PV_TEST_BINARY_DIR) + "/" + kLabel + "_gui.xml");
    ASSERT_FALSE(screen.empty());
    const std::set<std::string> bound = AttributeValues(screen, "param");
    for (const std::string& name : bound) {
        int32_t local = -1;
        EXPECT_TRUE(mController->mParamDescriptors.FindParamId(1, name, local)) << name;
    }
    const std::string content = ReadFile(std::string(PV_TEST_BINARY_DIR) + "/" + kLabel + ".xml");
    const size_t begin = content.find("<vst>");
    const size_t end = content.find("</vst>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::set<std::string> settings = AttributeValues(content.substr(begin, end - begin), "name");
    ASSERT_GT(settings.size(), 800u);
    size_t leftOut = 0;
    for (const std::string& name : settings) {
        if (LeftToOtherEditors(name)) {
            ++leftOut;
            EXPECT_EQ(bound.count(name), 0u) << name << " is left out and yet bound";
            continue;
        }
        EXPECT_EQ(bound.count(name), 1u) << name << " has no control on the screen";
    }
    // Three state values per envelope; five step values of the sequencers; seven
    // values the engine writes; the four switches the modulator's and the gates' modes drive.
    EXPECT_EQ(leftOut, 5u * 3u + 5u + 7u + 4u);
}

TEST_F(WestCoastScreen, EachPageShowsItsModulesAndTheOthersAreHidden)
{
    for (const char* page : kPages) {
        ShowPage(page);
        for (const char* other : kPages) {
            UI::SmartComponent* body = mScreen->FindComponent(std::string("Zorv Page ") + other);
            ASSERT_NE(body, nullptr) << other;
            EXPECT_EQ(body->isVisible(), std::string(page) == other) << page << " shown, " << other;
        }
        juce::Image image = mView->createComponentSnapshot(kSlotOneArea);
        Norvane::Test::WriteSnapshot(image, std::string("west_coast_") + page);
        // Framed sections of the page's modules fill its upper part.
        const int framed = Norvane::Test::CountDiffering(image, {8, 90, 400, 100}, juce::Colour(0xff1b2733u), 4);
        EXPECT_GT(framed, 400 * 100 / 2) << page;
    }
    // The envelopes page shows one envelope at a time, behind its own buttons.
    ShowPage("Envelopes");
    auto* third = Find<juce::Component>("Zorv Envelopes Tab 3");
    ASSERT_NE(third, nullptr);
    mMouse->Click(*third, third->getLocalBounds().getCentre());
    Norvane::Test::RunDispatchLoopFor(30);
    for (int n = 1; n <= 5; ++n) {
        UI::SmartComponent* table = mScreen->FindComponent("Zorv Envelopes Envelope " + std::to_string(n));
        ASSERT_NE(table, nullptr) << n;
        EXPECT_EQ(table->isVisible(), n == 3) << n;
    }
}

TEST_F(WestCoastScreen, TurningAKnobAndASwitchOnScreenChangesTheEnginesParameters)
{
    ShowPage("Oscillators");
    const std::string timbre = "ComplexOscPartTwo_TimbreAmount";
    auto* knob = Find<juce::Component>("Zorv Oscillators Complex oscillator " + timbre);
    ASSERT_NE(knob, nullptr);
    const double before = ControllerValue(timbre);
    Drag(*knob, knob->getLocalBounds().getCentre(), knob->getLocalBounds().getCentre() + juce::Point<int>(0, -60));
    const double after = ControllerValue(timbre);
    EXPECT_GT(after, before + 0.1);
    Process();
    EXPECT_NEAR(ProcessorValue(timbre), after, 1e-6);
    auto* value = Find<UI::SmartComponent>("Zorv Oscillators Complex oscillator " + timbre + " Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetText(), std::to_string(static_cast<int>(after * 100.0)) + " %");
    Norvane::Test::WriteSnapshot(mView->createComponentSnapshot(kSlotOneArea), "west_coast_turned");

    // A position switch snaps to the engine's positions and names the one it holds.
    const std::string waveform = "ModulationOscillator_Waveform";
    auto* selector = Find<UI::SmartComponent>("Zorv Oscillators Modulation oscillator " + waveform);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetText(), "1");
    Drag(*selector, selector->getLocalBounds().getCentre(),
         selector->getLocalBounds().getCentre() + juce::Point<int>(0, -300));
    EXPECT_EQ(ControllerValue(waveform), 1.0);
    EXPECT_EQ(selector->GetText(), "Ramp");
    Drag(*selector, selector->getLocalBounds().getCentre(),
         selector->getLocalBounds().getCentre() + juce::Point<int>(0, 150));
    const double middle = ControllerValue(waveform);
    EXPECT_TRUE(middle == 0.5 || middle == 0.0) << middle;
    EXPECT_EQ(selector->GetText(), middle == 0.5 ? "2" : "1");
    Process();
    EXPECT_NEAR(ProcessorValue(waveform), middle, 1e-6);

    // A two-position switch writes its two ends.
    const std::string keys = "ModulationOscillator_Keyboard";
    auto* toggle = Find<juce::Component>("Zorv Oscillators Modulation oscillator " + keys);
    ASSERT_NE(toggle, nullptr);
    const double was = ControllerValue(keys);
    mMouse->Click(*toggle, toggle->getLocalBounds().getCentre());
    Norvane::Test::RunDispatchLoopFor(20);
    EXPECT_EQ(ControllerValue(keys), was > 0.5 ? 0.0 : 1.0);
    Process();
    EXPECT_NEAR(ProcessorValue(keys), was > 0.5 ? 0.0 : 1.0, 1e-6);
}

TEST_F(WestCoastScreen, TheSecondSlotGetsAScreenOfItsOwn)
{
    mManager->SetSelectedSlot(2);
    WL::JucedUIBuilder* second = mController->GetUIBuilder(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mController->GetUIBuilderError(2), "");
    ASSERT_EQ(mController->GetUIBuilder(1), mScreen) << "selecting slot 2 rebuilt slot 1";
    UI::SmartComponent* moved = mMain->FindComponent("Slot 2 Toolbar_Specific");
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->GetChildComponent("Zorv Toolbar Envelopes", true, 0), nullptr);

    // A page button of one screen turns the pages of that screen only.
    auto* gates = dynamic_cast<juce::Component*>(second->FindComponent("Zorv Tab Gates"));
    ASSERT_NE(gates, nullptr);
    ASSERT_NE(gates, Find<juce::Component>("Zorv Tab Gates"));
    mMouse->Click(*gates, gates->getLocalBounds().getCentre());
    Norvane::Test::RunDispatchLoopFor(30);
    EXPECT_TRUE(second->FindComponent("Zorv Page Gates")->isVisible());
    EXPECT_FALSE(second->FindComponent("Zorv Page Oscillators")->isVisible());
    EXPECT_TRUE(mScreen->FindComponent("Zorv Page Oscillators")->isVisible());
    EXPECT_FALSE(mScreen->FindComponent("Zorv Page Gates")->isVisible());

    // Its knobs are bound to the second slot's parameters.
    const std::string level = "Dovetail_LowPassGate2_LevelAmount";
    auto* knob = dynamic_cast<juce::Component*>(second->FindComponent("Zorv Gates Low-pass gate 2 " + level));
    ASSERT_NE(knob, nullptr);
    WL::BaseParameter* one = mController->FindParameter(Id(1, level.c_str()));
    WL::BaseParameter* two = mController->FindParameter(Id(2, level.c_str()));
    ASSERT_TRUE(one && two);
    const float before = one->GetValue().GetFloat();
    Drag(*knob, knob->getLocalBounds().getCentre(), knob->getLocalBounds().getCentre() + juce::Point<int>(0, -60));
    EXPECT_GT(two->GetValue().GetFloat(), 0.1f);
    EXPECT_EQ(one->GetValue().GetFloat(), before);
}

// A load through the browser's loader that puts other instruments on the
// slots deselects the slot; the slot whose view is on screen edits its slot
// again and shows the screen of the instrument now on it, a hidden slot view
// gets no screen.
TEST_F(WestCoastScreen, ALoadChangingTheInstrumentOfTheShownSlotShowsItsNewScreen)
{
    constexpr int32_t kHalvex = 26;
    UI::SmartComponent* first = mMain->FindComponent("Slot 1 View");
    UI::SmartComponent* second = mMain->FindComponent("Slot 2 View");
    ASSERT_TRUE(first && second);
    second->setVisible(false);
    ASSERT_EQ(mController->GetUIBuilder(2), nullptr);

    Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
    const auto load = [&](const std::string& name, int32_t one, int32_t two) {
        PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPack = "Bank";
        preset.mId.mInstrumentId = 1;
        PresetDataId child;
        child.mInstrumentId = one;
        preset.mChildrenIds.push_back(child);
        child.mInstrumentId = two;
        preset.mChildrenIds.push_back(child);
        const std::string path = PresetsRoot() + "/" + name + ".patch";
        ASSERT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
        ASSERT_EQ(loader.InitPresetToLoad(0, path, 0, 1, 0), Norvane::JuceNorvaneLib::PresetLoader::kAccepted);
        ASSERT_TRUE(loader.IsInstrumentsChange()) << name;
        EXPECT_EQ(mManager->GetSelectedSlot(), 0) << "the loader deselects the slot on an instruments change";
        loader.Step();
        for (int i = 0; i < 300 && loader.HasPendingPreset(); ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(10);
        }
        ASSERT_FALSE(loader.HasPendingPreset()) << name << " is not applied";
        ASSERT_EQ(mManager->GetSlotPresetIds().at(0).mInstrumentId, one);
    };

    // An instrument without a screen: the west-coast one is gone from the view.
    load("Other Instruments", kHalvex, kHalvex);
    EXPECT_EQ(first->GetChildComponent("Slot 1 View Comp", false, 0), nullptr);
    EXPECT_EQ(mManager->GetSelectedSlot(), 1);

    load("West Coast Again", kDovetail, kDovetail);
    EXPECT_EQ(mManager->GetSelectedSlot(), 1) << "the shown slot is edited again";
    WL::JucedUIBuilder* screen = mController->GetUIBuilder(1);
    ASSERT_NE(screen, nullptr) << "no screen in the shown slot view after the load";
    EXPECT_EQ(mController->GetUIBuilderError(1), "");
    EXPECT_NE(first->GetChildComponent("Slot 1 View Comp", false, 0), nullptr);
    EXPECT_NE(mMain->FindComponent("Slot 1 Toolbar_Specific")->GetChildComponent("Zorv Toolbar Envelopes", true, 0),
              nullptr);
    EXPECT_EQ(mController->GetUIBuilder(2), nullptr) << "a screen was built for the hidden slot view";
    EXPECT_EQ(second->GetChildComponent("Slot 2 View Comp", false, 0), nullptr);
}

// The field page holds the gravity screen, built by the instrument's own
// builder on the engine's gravity parameters: its look comes from the node
// (colours) and from the node's style (numbers), and a planet dragged from
// the toolbox into the field with the window's mouse writes a body command
// that the engine takes and reports back in its field state.
TEST_F(WestCoastScreen, TheFieldPageHoldsTheGravityScreenAndADroppedPlanetReachesTheEngine)
{
    ShowPage("Field");
    auto* field = Find<Norvane::DovetailV::GravityModulator>("Zorv Field Screen");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isShowing());
    EXPECT_EQ(field->mTrailColour, 0xff7fe0ffu);
    EXPECT_EQ(field->mPlanetColour, 0xff2ec27eu);
    EXPECT_EQ(field->mRepellerColour, 0xffe0556bu);
    EXPECT_EQ(field->mTrailLife, 1200.0f);
    EXPECT_EQ(field->mPlanetHaloPeriod, 600.0f);
    EXPECT_EQ(field->mRepellerHaloTime, 2400.0f);
    EXPECT_EQ(field->mPlanetHaloRelativeSize, 0.25f);

    field->stopTimer();
    field->Tick(300.0f);
    GraphicalMousable* spare = nullptr;
    for (const auto& body : field->GetBodies())
        if (body->mKind == GraphicalMousable::kPlanet && body->mState == 0)
            spare = body.get();
    ASSERT_NE(spare, nullptr) << "no planet in the toolbox";
    const float h = static_cast<float>(field->getHeight());
    const juce::Point<int> from = (spare->mPosition * h).toInt();
    const juce::Point<int> to(static_cast<int>(0.8f * h), static_cast<int>(0.5f * h));
    Drag(*field, from, to);

    WL::BaseParameter* command = mController->FindParameter(Id(1, "GravityGenerator_GUICommand"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->GetValue().IsData());
    EXPECT_EQ(command->GetValue().GetDataSize(), 28u);
    const void* bytes = nullptr;
    int32_t size = 0;
    command->GetValue().GetData(&bytes, &size);
    ASSERT_EQ(size, 28);
    const Norvane::DovetailV::BodyCommand sent = Norvane::DovetailV::BodyCommand::Decode(bytes);
    EXPECT_EQ(sent.mKind, 2.0f) << "a planet";
    EXPECT_GE(sent.mSlot, 8.0f);
    EXPECT_LE(sent.mSlot, 11.0f);
    EXPECT_NEAR(2.0f * sent.mX, 0.8f, 0.03f);
    EXPECT_NEAR(sent.mY, 0.5f, 0.03f);
    // The next block carries the command to the engine.
    Process();
    Norvane::Test::WriteSnapshot(mView->createComponentSnapshot(kSlotOneArea), "west_coast_field_dropped");
}

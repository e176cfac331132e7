// The screens of the eight instruments built on the shared skin kit (the
// modular, mono, semi-modular, poly and expander synthesizers, the tine and
// reed pianos and the clavichord) in the slot page of the shipped main
// window, built by the controller on each product's content and engine:
// every page drawn at 100 % and 150 % with every text inside its box and no
// two controls of a section on top of each other (a picture of each goes to the interface tests' snapshot folder),
// every name the screen binds one of the instrument's parameters, every
// parameter a factory preset sets on a control, and each factory preset's
// values on the controls once it is loaded.
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "WestCoastPair.h"

#include "DeclarativeUI/UIBuilder.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedUIBuilder.h"
#include "ImageProbes.h"
#include "PolyvaultController.h"
#include "widgets/MessageManager.h"
#include "widgets/ParamLabel.h"
#include "widgets/Tooltip.h"
#include "widgets/XYParameterPin.h"
#include "widgets/sliders/SliderViews.h"

#include "math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace PairTest;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace {

struct Synth {
    int32_t mProduct;
    const char* mLabel;     // the product label: content, skin and factory folder
    const char* mPrefix;    // the titles of the screen's components begin with it
    const char* mPresets;   // the folder of its patch descriptions
    std::vector<std::string> mPages;
    // Parameters the factory presets set that the screen leaves to the engine.
    std::set<std::string> mOffScreen;
    // A knob that keeps the processor's text on the hover line and the name
    // the line gives it; none for a screen without a hover line.
    const char* mHoverKnob = nullptr;
    const char* mHoverName = nullptr;
    // The controls (by the name the screen gives them) whose values are
    // counts or plain ratios, read without a unit.
    std::set<std::string> mUnitless = {};
};

const Synth kSynths[] = {
    {2, "Pelloran Zorv3", "Pelloran", "Pelloran",
     {"Osc 1-3", "Osc 4-6", "Osc 7-9", "Filters", "Bank", "Envelopes", "Outputs", "Mixer", "LFOs", "Followers",
      "Shapers", "Sequence", "Seq steps", "Pads", "Effects"},
     {},
     "Pelloran LFOs LFO 1 RATE_LFO1",
     "LFO 1 Rate",
     {"Key follower 1 Threshold", "Key follower 1 Pivot", "Key follower 1 Trig low", "Key follower 1 Trig high",
      "Key follower 2 Threshold", "Key follower 2 Pivot", "Key follower 2 Trig low", "Key follower 2 Trig high",
      "Key follower 3 Threshold", "Key follower 3 Pivot", "Key follower 3 Trig low", "Key follower 3 Trig high",
      "Key follower 4 Threshold", "Key follower 4 Pivot", "Key follower 4 Trig low", "Key follower 4 Trig high",
      "Steps Length", "Keyboard Releases"}},
    {3,
     "Tessaly Zorv3",
     "Tessaly",
     "Tessaly",
     {"Oscillators", "Filter", "Modulation", "Motion", "Play", "Effects"},
     {},
     "Tessaly Modulation LFO LFO_RATE",
     "LFO Rate"},
    {5,
     "Zephon Zorv3",
     "Zephon",
     "Zephon",
     {"Oscillators", "Filter", "Mixer", "Modulators", "Voltages", "Curves", "Sequencer", "Keyboard"},
     {},
     "Zephon Modulators Vibrato LFO SPEED_LFO",
     "Vibrato LFO Rate"},
    {6,
     "Orrery Zorv3",
     "Orrery",
     "Orrery",
     {"Oscillators", "Filters", "Vector", "Envelopes", "Modulation", "Matrix", "Voices", "Effects"},
     {},
     "Orrery Modulation LFO SPEED_LFO",
     "LFO Rate",
     {"Wave 1", "Wave 2", "Wave 3", "Wave 4"}},
    {17,
     "Corvell Zorv",
     "Corvell",
     "Corvell",
     {"Piano", "Effects", "Amp"},
     {},
     nullptr,
     nullptr,
     {"Velocity curve Out 1", "Velocity curve Out 2", "Velocity curve Out 3", "Velocity curve Out 4",
      "Velocity curve Out 5", "Velocity curve In 2", "Velocity curve In 3", "Velocity curve In 4"}},
    {9,
     "Brisant Zorv2",
     "Brisant",
     "Brisant",
     {"Piano", "Effects", "More effects", "Output"},
     {},
     nullptr,
     nullptr,
     {"Velocity curve Out 1", "Velocity curve Out 2", "Velocity curve Out 3", "Velocity curve Out 4",
      "Velocity curve Out 5", "Velocity curve In 2", "Velocity curve In 3", "Velocity curve In 4"}},
    {23,
     "Strumek Zorv",
     "Strumek",
     "Strumek",
     {"Clavichord", "Playing", "Effects", "Amp and filter"},
     {},
     nullptr,
     nullptr,
     {"Velocity curve Out 1", "Velocity curve Out 2", "Velocity curve Out 3", "Velocity curve Out 4",
      "Velocity curve Out 5", "Velocity curve In 2", "Velocity curve In 3", "Velocity curve In 4"}},
    // The west-coast synthesizer's screen has its own generator and no hover
    // knob. The engine sets both of its modulator's modes from either of their
    // two parameters; the screen's one mode field is the first part's.
    {27,
     "Ormond Dovetail Zorv",
     "Zorv",
     "Ormond Dovetail",
     {"Oscillators", "Gates", "Control", "Keyboard", "Patch", "Envelopes", "Field", "Gravity", "Sequencers", "Effects"},
     {"ModulatorPartTwo_Mode"},
     nullptr,
     nullptr,
     {}},
    // The keyboard follow's curves keep their points in a curve block the
    // content does not declare; their assignments and ranges have controls.
    {8, "Quillon Zorv2", "Quillon", "Quillon", {"Voice", "Modulation", "Programmer", "Assign", "Effects"},
     {"Quillon_Kbd_Follow_values_1", "Quillon_Kbd_Follow_values_2", "Quillon_Kbd_Follow_values_3",
      "Quillon_Kbd_Follow_values_4", "Quillon_Kbd_Follow_values_5", "Quillon_Kbd_Follow_values_6"},
     "Quillon Voice Filter Quillon_VCF_Mode",
     "Filter Mode"},
};

void PrintTo(const Synth& synth, std::ostream* out)
{
    *out << synth.mPrefix;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of the "values:" lines of every patch description of a product (and of what they are based on).
std::set<std::string> FactoryValueNames(const std::string& folder)
{
    std::set<std::string> names;
    const std::regex line("^([A-Za-z0-9_ ]+?) = ");
    for (const auto& entry : fs::directory_iterator(fs::path(PV_PATCH_DESCRIPTIONS) / folder)) {
        std::istringstream text(ReadFile(entry.path()));
        bool values = false;
        for (std::string row; std::getline(text, row);) {
            if (row.rfind("values:", 0) == 0) {
                values = true;
                continue;
            }
            std::smatch match;
            if (values && std::regex_search(row, match, line))
                names.insert(match[1]);
        }
    }
    return names;
}

// The value of every attribute `attribute="..."` of the text.
std::set<std::string> AttributeValues(const std::string& text, const std::string& attribute)
{
    std::set<std::string> values;
    const std::regex pattern(" " + attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        values.insert((*it)[1].str());
    return values;
}

// What the skin says each selector and value label shows: per component title, its
// parameter with the values from which each position's text applies, or its range, curve,
// precision and unit.
struct Readout {
    std::string mParam;
    std::vector<std::pair<float, std::string>> mPositions;
    Norvane::JuceNorvaneLib::ParamLabelAttributes mScale;
    bool mIsLabel = false;
};

// An attribute's text as the builder reads it.
std::string Unescaped(std::string text)
{
    for (const auto& [entity, character] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                            {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), character);
    return text;
}

std::map<std::string, Readout> Readouts(const std::string& skin)
{
    std::map<std::string, Readout> readouts;
    const std::regex element(
        "<(textslider|param-label) title=\"([^\"]+)\"(?: type=\"magnetic\")? param=\"([^\"]+)\"([^>]*)>");
    const std::regex position("text-for-value=\"([^;\"]+);([^\"]*)\"");
    const auto attribute = [](const std::string& text, const std::string& name) {
        std::smatch match;
        return std::regex_search(text, match, std::regex(" " + name + "=\"([^\"]*)\"")) ? std::optional(match[1].str())
                                                                                        : std::nullopt;
    };
    for (auto it = std::sregex_iterator(skin.begin(), skin.end(), element); it != std::sregex_iterator(); ++it) {
        Readout readout;
        readout.mParam = (*it)[3];
        const std::string rest = (*it)[4];
        readout.mIsLabel = (*it)[1] == "param-label";
        if (readout.mIsLabel) {
            const auto low = attribute(rest, "mapping-min"), high = attribute(rest, "mapping-max");
            if (!low || !high)
                continue;
            const auto curve = attribute(rest, "mapping"), precision = attribute(rest, "mapping-precision");
            readout.mScale.mUnit = Unescaped(attribute(rest, "unit").value_or(""));
            readout.mScale.mMapping = Norvane::MappingTools::Mapping(
                std::stof(*low), std::stof(*high), precision ? std::stoi(*precision) : -1, -1,
                Norvane::MappingTools::GetPotardMapping(Unescaped(curve.value_or("linear"))));
        } else {
            for (auto p = std::sregex_iterator(rest.begin(), rest.end(), position); p != std::sregex_iterator(); ++p)
                readout.mPositions.emplace_back(std::stof((*p)[1]), Unescaped((*p)[2]));
        }
        readouts[(*it)[2]] = readout;
    }
    return readouts;
}

// The product's controller: it picks each instrument's screen builder.
class ScreensController : public Norvane::Polyvault::PolyvaultController {
  public:
    using BaseController::BuildGui;
    using BaseController::BuildSlotGui;
    using BaseController::InitPresetBrowser;
    void SetGuiXml(const std::string& path) { mGUIXML = path; }
};

class SynthScreen : public ConnectedPair, public ::testing::WithParamInterface<Synth> {
  protected:
    WL::BaseController* MakeController() override { return new ScreensController(); }
    ScreensController& Controller() { return static_cast<ScreensController&>(*mController); }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        static Norvane::Test::ScopedWindowManagerAtoms atoms;
        ConnectedPair::SetUp();
        if (HasFatalFailure())
            return;
        LoadOnBothSlots();
        if (HasFatalFailure())
            return;
        Controller().SetGuiXml((fs::path(PV_DATA_RESOURCES) / "polyvault2_vst3_gui.xml").string());
        ASSERT_TRUE(Controller().InitPresetBrowser());
        ASSERT_TRUE(Controller().BuildGui(true)) << mController->GetUIBuilderError(0);
        mMain = mController->GetUIBuilder(0);
        ASSERT_NE(mMain, nullptr);
        mWindow = std::make_unique<Norvane::Test::TestWindow>("Synth screen", *mController->GetViewComponent(),
                                                              juce::Point<int>{20, 20});
        mMouse = std::make_unique<Norvane::Test::PeerMouse>(*mWindow);
        Norvane::Test::RunDispatchLoopFor(50);
        // The slot's page button shows the page and builds the instrument's screen there.
        UI::SmartComponent* button = mMain->FindComponent("Page Slot 1 Button");
        ASSERT_NE(button, nullptr);
        mMouse->Click(*button, button->getLocalBounds().getCentre());
        Norvane::Test::RunDispatchLoopFor(50);
        mScreen = mController->GetUIBuilder(1);
        ASSERT_NE(mScreen, nullptr) << "no screen was built for slot 1 (slot " << mManager->GetSelectedSlot()
                                    << " selected; building it: " << Controller().BuildSlotGui(1, GetParam().mLabel) << " " << mController->GetUIBuilderError(1)
                                    << ")";
        mSkin = ReadFile(fs::path(PV_DATA_RESOURCES) / (std::string(GetParam().mLabel) + "_gui.xml"));
        ASSERT_FALSE(mSkin.empty());
        // The processor runs on, as in a host: what it reports to the screen arrives.
        for (int i = 0; i < 100; ++i)
            Process();
        Norvane::Test::RunDispatchLoopFor(50);
    }
    void TearDown() override
    {
        mMouse.reset();
        mWindow.reset();
        ConnectedPair::TearDown();
    }

    // The host preset with the instrument on both slots, loaded as the browser loads it.
    void LoadOnBothSlots()
    {
        PresetData preset;
        preset.mId.mName = GetParam().mPrefix;
        preset.mId.mPack = "Bank";
        preset.mId.mInstrumentId = 1;
        PresetDataId child;
        child.mInstrumentId = GetParam().mProduct;
        preset.mChildrenIds = {child, child};
        mBlock.mMarkOutputs = false;
        LoadThroughTheBrowsersLoader(preset);
        for (int i = 0; i < 300 && mManager->IsPreloading(); ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(10);
        }
        ASSERT_FALSE(mManager->IsPreloading());
        ASSERT_EQ(mManager->GetSlotPresetIds().at(0).mInstrumentId, GetParam().mProduct);
    }
    void Process()
    {
        mBlock.ClearInput();
        for (const auto& [id, value] : mHandler.mEdits)
            mBlock.mChanges.Add(id).Add(0, value);
        mHandler.mEdits.clear();
        ASSERT_EQ(mProcessor->process(mBlock.Prepare(256)), Steinberg::kResultOk);
    }
    float Value(const std::string& name)
    {
        WL::BaseParameter* parameter = mController->FindParameter(Id(1, name.c_str()));
        return parameter && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : -100.0f;
    }
    // A factory preset of the bundle on slot 1, as the browser's loader applies it.
    void LoadFactoryPreset(const fs::path& path)
    {
        Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
        ASSERT_EQ(loader.InitPresetToLoad(1, path.string(), 0, 1, 0), Norvane::JuceNorvaneLib::PresetLoader::kAccepted);
        loader.Step();
        for (int i = 0; i < 300 && loader.HasPendingPreset(); ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(10);
        }
        ASSERT_FALSE(loader.HasPendingPreset()) << "not applied";
        Norvane::Test::RunDispatchLoopFor(30);
    }
    std::vector<fs::path> FactoryPresets()
    {
        const fs::path factory = fs::path(PV_BUNDLE_PATH) / "Contents/preset" / GetParam().mLabel / "Factory";
        std::vector<fs::path> presets;
        if (fs::is_directory(factory))
            for (const auto& entry : fs::recursive_directory_iterator(factory))
                if (entry.is_regular_file())
                    presets.push_back(entry.path());
        std::sort(presets.begin(), presets.end());
        return presets;
    }
    void ShowPage(const std::string& page)
    {
        UI::SmartComponent* tab = mScreen->FindComponent(std::string(GetParam().mPrefix) + " Tab " + page);
        ASSERT_NE(tab, nullptr) << page;
        mMouse->Click(*tab, tab->getLocalBounds().getCentre());
        Norvane::Test::RunDispatchLoopFor(30);
        UI::SmartComponent* body = mScreen->FindComponent(std::string(GetParam().mPrefix) + " Page " + page);
        ASSERT_NE(body, nullptr) << page;
        ASSERT_TRUE(body->isShowing()) << page;
    }
    UI::SmartComponent* SlotPage() { return mMain->FindComponent("Slot 1 Page"); }

    // Every shown text of the screen that runs out of its box, every shown
    // child outside its parent, and every pair of shown siblings that overlap
    // (pages and tab bodies share their place, one at a time).
    std::vector<std::string> LayoutFaults(UI::SmartComponent& root)
    {
        std::vector<std::string> faults;
        std::function<void(UI::SmartComponent&)> visit = [&](UI::SmartComponent& parent) {
            std::vector<UI::SmartComponent*> shown;
            for (unsigned i = 0; i < parent.GetChildComponentCount(); ++i) {
                UI::SmartComponent* child = parent.GetChildComponentAt(i);
                if (!child || !child->isVisible())
                    continue;
                shown.push_back(child);
                const std::string name = child->getName().toStdString();
                const std::string& text = child->GetText();
                const float width = child->GetFont().getStringWidthFloat(juce::String::fromUTF8(text.c_str()));
                if (!text.empty() && width > static_cast<float>(child->getWidth()) + 0.5f)
                    faults.push_back(name + ": \"" + text + "\" needs " + std::to_string(static_cast<int>(width)) +
                                     " of " + std::to_string(child->getWidth()) + " pixels");
                if (!parent.getLocalBounds().contains(child->getBounds()))
                    faults.push_back(name + " leaves " + parent.getName().toStdString());
                visit(*child);
            }
            // The points of a pad go where their values put them, over one another when they are equal.
            const auto point = [](UI::SmartComponent* c) {
                return dynamic_cast<Norvane::JuceNorvaneLib::XYParameterPin*>(c) != nullptr;
            };
            for (size_t a = 0; a < shown.size(); ++a)
                for (size_t b = a + 1; b < shown.size(); ++b)
                    if (!(point(shown[a]) && point(shown[b])) && shown[a]->getBounds().intersects(shown[b]->getBounds()))
                        faults.push_back(shown[a]->getName().toStdString() + " overlaps " +
                                         shown[b]->getName().toStdString());
        };
        visit(root);
        return faults;
    }
    // The screen's root in the slot view.
    UI::SmartComponent* ScreenRoot()
    {
        UI::SmartComponent* placeholder = mMain->FindComponent("Slot 1 View");
        return placeholder ? placeholder->GetChildComponent("Slot 1 View Comp", false, 0) : nullptr;
    }
    void Snapshot(const std::string& name)
    {
        UI::SmartComponent* page = SlotPage();
        ASSERT_NE(page, nullptr);
        fs::create_directories(PV_UI_SNAPSHOT_DIR);
        juce::Component* view = mController->GetViewComponent();
        Norvane::Test::WritePng(view->createComponentSnapshot(view->getLocalArea(page, page->getLocalBounds())),
                                (fs::path(PV_UI_SNAPSHOT_DIR) / (name + ".png")).string());
    }
    std::string FileStem() const
    {
        std::string stem = GetParam().mPrefix;
        for (char& c : stem)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return stem + "_screen";
    }

    BridgeTests::HostBlock mBlock;
    WL::JucedUIBuilder* mMain = nullptr;
    WL::JucedUIBuilder* mScreen = nullptr;
    std::string mSkin;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    std::unique_ptr<Norvane::Test::TestWindow> mWindow;
    std::unique_ptr<Norvane::Test::PeerMouse> mMouse;
};

// A knob or bar drawn from its centre.
bool Bipolar(UI::SmartComponent& widget)
{
    if (auto* knob = dynamic_cast<Norvane::JuceNorvaneLib::SoftKnob*>(&widget))
        return knob->mBipolar;
    if (auto* bar = dynamic_cast<Norvane::JuceNorvaneLib::SoftBar*>(&widget))
        return bar->mBipolar;
    return false;
}

std::string PageFile(std::string page)
{
    for (char& c : page)
        c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    return page;
}

} // namespace

TEST_P(SynthScreen, EveryPageFitsAtBothSizesAndEveryPresetSettingHasAControl)
{
    EXPECT_EQ(mController->GetUIBuilderError(1), "");
    EXPECT_TRUE(mScreen->GetOptions() & UI::UIBuilder::kStrictParamNames);
    UI::SmartComponent* root = ScreenRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getWidth(), 1000);
    EXPECT_EQ(root->getHeight(), 532);
    // The placeholder's text is gone: the screen is drawn over it.
    UI::SmartComponent* placeholder = mMain->FindComponent("Slot 1 View");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(placeholder->GetChildComponentCount(), 0u);

    const std::set<std::string> bound = AttributeValues(mSkin, "param");
    for (const std::string& name : bound) {
        int32_t local = -1;
        EXPECT_TRUE(mController->mParamDescriptors.FindParamId(1, name, local)) << name << " is no parameter";
    }
    for (const std::string& name : FactoryValueNames(GetParam().mPresets)) {
        if (!GetParam().mOffScreen.count(name)) {
            EXPECT_EQ(bound.count(name), 1u) << name << ", set by a factory preset, has no control";
        }
    }

    for (const char* size : {"100%", "150%"}) {
        SCOPED_TRACE(size);
        mController->ApplyGuiSize(size);
        Norvane::Test::RunDispatchLoopFor(100);
        ASSERT_EQ(mController->GetViewComponent()->GetResolutionName(), size);
        for (const std::string& page : GetParam().mPages) {
            SCOPED_TRACE(page);
            ShowPage(page);
            if (HasFatalFailure())
                return;
            for (const std::string& fault : LayoutFaults(*root))
                ADD_FAILURE() << fault;
            Snapshot(FileStem() + "_" + PageFile(page) + "_" + std::string(size).substr(0, std::string(size).size() - 1));
        }
    }
    mController->ApplyGuiSize("100%");
}

TEST_P(SynthScreen, EachFactoryPresetPutsItsValuesOnTheControls)
{
    const std::map<std::string, Readout> readouts = Readouts(mSkin);
    ASSERT_GT(readouts.size(), 20u);
    const std::vector<fs::path> presets = FactoryPresets();
    ASSERT_GE(presets.size(), 10u);

    std::map<std::string, std::string> before;
    int moved = 0;
    for (const fs::path& path : presets) {
        SCOPED_TRACE(path.filename().string());
        LoadFactoryPreset(path);
        if (HasFatalFailure())
            return;
        int checked = 0;
        for (const auto& [title, readout] : readouts) {
            UI::SmartComponent* widget = mScreen->FindComponent(title);
            ASSERT_NE(widget, nullptr) << title;
            const float value = Value(readout.mParam);
            std::string expected;
            if (readout.mIsLabel) {
                expected = Norvane::JuceNorvaneLib::ParamLabel::FormatValue(readout.mScale, value);
            } else {
                // Each position names the values from its own up to the next one's.
                for (const auto& [from, text] : readout.mPositions)
                    if (from <= value)
                        expected = text;
                if (expected.empty())
                    continue;
            }
            ++checked;
            EXPECT_EQ(widget->GetText(), expected) << title << " with " << readout.mParam << " at " << value;
            auto& was = before[title];
            if (!was.empty() && was != widget->GetText())
                ++moved;
            was = widget->GetText();
        }
        EXPECT_GT(checked, 20);
    }
    EXPECT_GT(moved, static_cast<int>(presets.size())) << "the presets hardly move the screen's controls";
}

// The hover line over a knob whose value another switch gives its meaning (a
// rate that may follow the tempo): the screen asks the instrument's processor
// for its text of the knob's value and shows it after the knob's name; the
// text follows the value.
TEST_P(SynthScreen, TheHoverLineShowsTheProcessorsTextOfAKnobThatKeepsIt)
{
    if (!GetParam().mHoverKnob)
        GTEST_SKIP() << "this screen has no hover line";
    auto* line = dynamic_cast<Norvane::JuceNorvaneLib::MessageManagerControlled*>(
        mScreen->FindComponent("Message Manager"));
    ASSERT_NE(line, nullptr);
    for (const std::string& page : GetParam().mPages)
        if (std::string(GetParam().mHoverKnob).rfind(std::string(GetParam().mPrefix) + " " + page + " ", 0) == 0)
            ShowPage(page);
    ASSERT_FALSE(HasFatalFailure());
    UI::SmartComponent* knob = mScreen->FindComponent(GetParam().mHoverKnob);
    ASSERT_NE(knob, nullptr);
    const std::string prefix = std::string(GetParam().mHoverName) + ": ";
    // The line once it shows a text of the knob other than `other` (answers
    // to the requests before a change may still be on their way).
    const auto answer = [&](const std::string& other) {
        std::string shown;
        for (int i = 0; i < 40; ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(25);
            shown = line->GetNotificationArea().GetText();
            if (shown.rfind(prefix, 0) == 0 && shown.size() > prefix.size() && shown != other)
                break;
        }
        return shown;
    };
    mMouse->MoveTo(*knob, knob->getLocalBounds().getCentre());
    const std::string first = answer({});
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << "shown: \"" << first << "\"";
    EXPECT_GT(first.size(), prefix.size()) << "the processor's text is empty";
    EXPECT_EQ(first.find(Norvane::JuceNorvaneLib::MessageManagerControlled::kWaitingText), std::string::npos);

    // Another value of the knob gives the processor's text of that value.
    mMouse->Leave();
    Norvane::Test::RunDispatchLoopFor(30);
    auto* view = dynamic_cast<UI::IViewControlled*>(knob);
    ASSERT_NE(view, nullptr);
    Norvane::JuceNorvaneLib::IParameterController& controller = view->GetParameterController(-1);
    controller.SetValue(controller.GetValue() < 0.5f ? 0.9f : 0.1f, true);
    mMouse->MoveTo(*knob, knob->getLocalBounds().getCentre());
    const std::string second = answer(first);
    EXPECT_EQ(second.rfind(prefix, 0), 0u) << "shown: \"" << second << "\"";
    EXPECT_NE(second, first);
}

// What the tooltip line says of every control of the screen, with two of the
// instrument's factory presets: it names the control as the screen does (the
// name of its section and its own, no name of the engine's), and reads its
// value as the screen shows it beside the control, with the value's unit; no
// value is negative unless its unit is signed (dB, semitones, cents) or the
// control is drawn bipolar. A knob that keeps the engine's text (a rate that
// may follow the tempo) gets it in the unit of the knob's value.
TEST_P(SynthScreen, EveryTooltipNamesItsControlAsTheScreenDoesAndReadsItsValueWithItsUnit)
{
    auto* line =
        dynamic_cast<Norvane::JuceNorvaneLib::MessageManagerControlled*>(mScreen->FindComponent("Message Manager"));
    Norvane::JuceNorvaneLib::ParamTooltipManager* tooltips = mScreen->GetContext().mParamTooltipManager;
    ASSERT_NE(tooltips, nullptr);
    UI::SmartComponent* root = ScreenRoot();
    ASSERT_NE(root, nullptr);

    std::vector<UI::SmartComponent*> all;
    std::function<void(juce::Component&)> collect = [&](juce::Component& parent) {
        for (juce::Component* child : parent.getChildren()) {
            if (auto* smart = dynamic_cast<UI::SmartComponent*>(child))
                all.push_back(smart);
            collect(*child);
        }
    };
    collect(*root);
    // The texts the screen writes that are no values: its names and titles.
    std::set<std::string> shown;
    for (UI::SmartComponent* c : all)
        if (!dynamic_cast<UI::IViewControlled*>(c) && !c->GetText().empty())
            shown.insert(c->GetText());
    // A title that explains itself ("Vector pad: drag the point...") names its panel.
    for (const std::string& text : std::set<std::string>(shown))
        if (text.find(": ") != std::string::npos)
            shown.insert(text.substr(0, text.find(": ")));
    const auto named = [&](const std::string& name) {
        if (shown.count(name))
            return true;
        for (size_t space = name.find(' '); space != std::string::npos; space = name.find(' ', space + 1))
            if (shown.count(name.substr(0, space)) && shown.count(name.substr(space + 1)))
                return true;
        return false;
    };
    // A number and what follows it; no number: an item's name, a switch's word.
    const std::regex number(R"(^([-+]?[0-9]+(?:\.[0-9]+)?)(?: (.+))?$)");
    const std::set<std::string> units = {"ms", "s", "Hz", "kHz", "dB", "st", "ct", "%", "oct", ":1", "V", "deg"};
    const std::set<std::string> signedUnits = {"dB", "st", "ct", "oct"};
    // The engine's answer for a knob that keeps it: the answers to the
    // requests for the control before may still come first.
    const auto engineText = [&](UI::IViewControlled& view) {
        line->WatchView(&view);
        for (int i = 0; i < 40 && line->GetEngineText() == line->kWaitingText; ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(25);
        }
        for (int i = 0; i < 4; ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(25);
        }
        const std::string text = line->GetEngineText();
        line->WatchView(nullptr);
        return text;
    };
    // The unit a text names first ("" for none), as one word for its
    // spellings: "Tempo*3" has none, "49 (1.00 Hz)" Hz, "2 semi-tones" st.
    const std::regex unitWord(
        R"((?:^|[ (0-9])(ms|mS|s|Hz|kHz|dB|st|semi-tones?|semitones?|semi tone|ct|cents|%|oct|octaves?)(?:$|[ ),]))");
    const auto unitOf = [&](const std::string& text) {
        std::smatch m;
        if (!std::regex_search(text, m, unitWord))
            return std::string();
        const std::string u = m[1].str();
        if (u == "s" || u == "ms" || u == "mS")
            return std::string("time");
        if (u.rfind("semi", 0) == 0)
            return std::string("st");
        if (u == "cents")
            return std::string("ct");
        return u.rfind("oct", 0) == 0 ? std::string("oct") : u;
    };

    const std::vector<fs::path> presets = FactoryPresets();
    ASSERT_GE(presets.size(), 2u);
    int checked = 0;
    int engine = 0;
    for (const fs::path& preset : {presets.front(), presets.back()}) {
        SCOPED_TRACE(preset.filename().string());
        LoadFactoryPreset(preset);
        if (HasFatalFailure())
            return;
        for (UI::SmartComponent* widget : all) {
            auto* view = dynamic_cast<UI::IViewControlled*>(widget);
            if (!view || !tooltips->IsRecorded(widget) || !view->ShowsParamTooltip() || view->GetBindings().empty())
                continue;
            const std::string title = widget->getName().toStdString();
            SCOPED_TRACE(title);
            const std::string tooltip = view->GetTooltipText();
            const size_t colon = tooltip.find(": ");
            ASSERT_NE(colon, std::string::npos) << tooltip;
            const std::string name = tooltip.substr(0, colon);
            std::string value = tooltip.substr(colon + 2);
            ++checked;
            // A point on a pad is named by its own tooltip.
            EXPECT_TRUE(named(name) || name == widget->mTooltip) << "\"" << name << "\" is no name the screen shows";
            EXPECT_EQ(name.find('_'), std::string::npos) << name;
            // A knob's value as its label beside it reads.
            UI::SmartComponent* label = mScreen->FindComponent(title + " Value");
            const bool ownText = !view->GetShownValueText().empty();
            if (label && ownText)
                EXPECT_EQ(value, label->GetText());
            if (line && ownText) {
                line->WatchView(view);
                EXPECT_EQ(line->GetNotificationArea().GetText(), tooltip) << "the hover line";
                line->WatchView(nullptr);
            }
            if (line && !ownText) {
                ASSERT_NE(label, nullptr) << "only a knob with its value beside it keeps the engine's text";
                value = engineText(*view);
                ++engine;
                if (!unitOf(value).empty())
                    EXPECT_EQ(unitOf(value), unitOf(label->GetText()))
                        << "the engine says " << value << ", the knob " << label->GetText();
                continue;
            }
            // The unit of a knob's value; a field's items are names, numbers or not.
            std::smatch match;
            if (!label || !std::regex_match(value, match, number))
                continue;
            const std::string unit = match[2].str();
            if (GetParam().mUnitless.count(name))
                EXPECT_EQ(unit, "") << name << ": " << value;
            else
                EXPECT_EQ(units.count(unit), 1u) << name << ": \"" << value << "\" has no unit";
            const bool bipolar = Bipolar(*widget);
            if (std::stod(match[1].str()) < 0 && !signedUnits.count(unit) && !bipolar)
                ADD_FAILURE() << name << ": " << value << " is negative";
        }
    }
    EXPECT_GT(checked, 40);
    if (line)
        EXPECT_LT(engine, checked / 10) << "most controls read as the screen shows them";
}

INSTANTIATE_TEST_SUITE_P(Synths, SynthScreen, ::testing::ValuesIn(kSynths),
                         [](const ::testing::TestParamInfo<Synth>& info) { return std::string(info.param.mPrefix); });

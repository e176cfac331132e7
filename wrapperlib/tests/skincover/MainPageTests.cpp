// The main window's mixer page, built by the controller from the shipped
// skins on a host preset with the west-coast engine on both slots: shown at
// every GUI size of the skin with every text inside its box and no two
// controls of a section on top of each other (a snapshot of each size goes to
// the interface tests' snapshot folder), the slot strips naming what each slot
// holds, and the keyboard split's switch moving the key ranges the slots play.
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "WestCoastPair.h"

#include "DeclarativeUI/UIBuilder.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedUIBuilder.h"
#include "PolyvaultController.h"
#include "ImageProbes.h"
#include "PresetBrowser/BrowserToolbarPreset.h"
#include "ScriptedPresenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

using namespace PairTest;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace {

// The product's controller: the west-coast screen gets its instrument's builder.
class MainPageController : public Norvane::Polyvault::PolyvaultController {
  public:
    using BaseController::BuildGui;
    using BaseController::InitPresetBrowser;
    using BaseController::UpgradeStoredGuiSize;
    void SetGuiXml(const std::string& path) { mGUIXML = path; }
};

// "None" and the thirteen effects of a send bus.
constexpr int kSendEffectTypes = 14;

// The skin's resolutions by name, in their order.
std::vector<std::string> Resolutions(const fs::path& skin)
{
    const juce::String text = juce::File(skin.string()).loadFileAsString();
    std::vector<std::string> names;
    const std::string block = text.fromFirstOccurrenceOf("<resolutions>", false, false)
                                  .upToFirstOccurrenceOf("</resolutions>", false, false)
                                  .toStdString();
    const std::regex name("<r name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(block.begin(), block.end(), name); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

class MainPage : public WestCoastPair {
  protected:
    WL::BaseController* MakeController() override { return new MainPageController(); }
    MainPageController& Controller() { return static_cast<MainPageController&>(*mController); }

    void SetUp() override
    {
        SetUpOnDisplay("Main Page");
        if (IsSkipped() || HasFatalFailure())
            return;
        mSkin = fs::path(PV_DATA_RESOURCES) / "polyvault2_vst3_gui.xml";
        Controller().SetGuiXml(mSkin.string());
        ASSERT_TRUE(Controller().InitPresetBrowser());
        ASSERT_TRUE(Controller().BuildGui(true)) << mController->GetUIBuilderError(0);
        ASSERT_EQ(mController->GetUIBuilderError(0), "");
        mMain = mController->GetUIBuilder(0);
        ASSERT_NE(mMain, nullptr);
        mWindow = std::make_unique<Norvane::Test::TestWindow>("Main window", *mController->GetViewComponent(),
                                                              juce::Point<int>{20, 20});
        mMouse = std::make_unique<Norvane::Test::PeerMouse>(*mWindow);
        Norvane::Test::RunDispatchLoopFor(50);
        UI::SmartComponent* button = Find("Page Main Button");
        ASSERT_NE(button, nullptr);
        mMouse->Click(*button, button->getLocalBounds().getCentre());
        Norvane::Test::RunDispatchLoopFor(50);
        mPage = Find("Main Page");
        ASSERT_TRUE(mPage && mPage->isShowing());
    }
    void TearDown() override
    {
        mMouse.reset();
        mWindow.reset();
        WestCoastPair::TearDown();
    }

    UI::SmartComponent* Find(const std::string& name) { return mMain ? mMain->FindComponent(name) : nullptr; }
    float Value(const char* name)
    {
        WL::BaseParameter* parameter = mController->FindParameter(Id(0, name));
        return parameter && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : -1.0f;
    }

    // Every shown text of the page that runs out of its box, and every pair of
    // shown controls of one section that overlap, as readable lines.
    std::vector<std::string> LayoutFaults()
    {
        std::vector<std::string> faults;
        std::function<void(UI::SmartComponent&)> visit = [&](UI::SmartComponent& parent) {
            std::vector<UI::SmartComponent*> shown;
            for (unsigned i = 0; i < parent.GetChildComponentCount(); ++i) {
                UI::SmartComponent* child = parent.GetChildComponentAt(i);
                if (!child || !child->isVisible())
                    continue;
                shown.push_back(child);
                const std::string& text = child->GetText();
                const float width = child->GetFont().getStringWidthFloat(juce::String::fromUTF8(text.c_str()));
                if (!text.empty() && width > static_cast<float>(child->getWidth()))
                    faults.push_back(child->getName().toStdString() + ": \"" + text + "\" needs " +
                                     std::to_string(static_cast<int>(width)) + " of " +
                                     std::to_string(child->getWidth()) + " pixels");
                if (child->GetFont().getHeight() > static_cast<float>(child->getHeight()) + 1.0f && !text.empty())
                    faults.push_back(child->getName().toStdString() + ": text taller than its box");
                visit(*child);
            }
            // A label without text draws nothing (a slot's name while the slot is empty).
            const auto blank = [](UI::SmartComponent* c) {
                return typeid(*c) == typeid(UI::SmartComponent) && c->GetText().empty() &&
                       c->GetChildComponentCount() == 0;
            };
            for (size_t a = 0; a < shown.size(); ++a)
                for (size_t b = a + 1; b < shown.size(); ++b)
                    if (!blank(shown[a]) && !blank(shown[b]) && shown[a]->getBounds().intersects(shown[b]->getBounds()))
                        faults.push_back(shown[a]->getName().toStdString() + " overlaps " +
                                         shown[b]->getName().toStdString());
        };
        visit(*mPage);
        return faults;
    }

    fs::path mSkin;
    WL::JucedUIBuilder* mMain = nullptr;
    UI::SmartComponent* mPage = nullptr;
    std::unique_ptr<Norvane::Test::TestWindow> mWindow;
    std::unique_ptr<Norvane::Test::PeerMouse> mMouse;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
};

} // namespace

TEST_F(MainPage, EveryGuiSizeShowsThePageLegiblyAndTheSlotsNameWhatTheyHold)
{
    // The pair's preset holds an instrument on each slot: a multi preset.
    mManager->GetPresetState().mPresetData.mId.mMode = 1;
    mManager->SetSlotPresetName("Round Bass", 1);
    mManager->SetSlotPresetName("Glide Lead", 2);
    Norvane::Test::RunDispatchLoopFor(50);
    for (int n = 1; n <= 2; ++n) {
        UI::SmartComponent* preset = Find("Main Slot " + std::to_string(n) + " Preset");
        UI::SmartComponent* instrument = Find("Main Slot " + std::to_string(n) + " Instrument");
        ASSERT_TRUE(preset && instrument);
        EXPECT_EQ(preset->GetText().rfind(n == 1 ? "Round Bass" : "Glide Lead", 0), 0u) << preset->GetText();
        EXPECT_EQ(instrument->GetText(), "Ormond Dovetail");
    }
    // The unnamed macros show their own names, the values their units.
    UI::SmartComponent* gain = Find("Main Slot 1 Volume Value");
    ASSERT_NE(gain, nullptr);
    EXPECT_NE(gain->GetText().find(" dB"), std::string::npos) << gain->GetText();
    UI::SmartComponent* low = Find("Main Slot 2 Low Note");
    ASSERT_NE(low, nullptr);
    EXPECT_TRUE(std::regex_match(low->GetText(), std::regex("[A-G]#?-?[0-9]"))) << low->GetText();

    // Every effect type's settings fit their send.
    const uint32_t types[] = {Id(0, "Send1_FXTYPE"), Id(0, "Send2_FXTYPE")};
    for (int type = 0; type < kSendEffectTypes; ++type) {
        SCOPED_TRACE("effect type " + std::to_string(type));
        for (const uint32_t id : types)
            mController->SetParam(WL::kOriginController, id, WL::ParamValue(type / (kSendEffectTypes - 1.0f)));
        Norvane::Test::RunDispatchLoopFor(10);
        for (const std::string& fault : LayoutFaults())
            ADD_FAILURE() << fault;
    }
    // The delays show their times in milliseconds (the delay's at the running
    // rate, 44.1 kHz until a processor says otherwise): a picture of both.
    mController->SetParam(WL::kOriginController, types[0], WL::ParamValue(4 / 13.0f));
    mController->SetParam(WL::kOriginController, types[1], WL::ParamValue(6 / 13.0f));
    mController->SetParam(WL::kOriginController, Id(0, "Send1_delay_time1"), WL::ParamValue(1.0f));
    Norvane::Test::RunDispatchLoopFor(100);
    for (const char* value : {"Main Send 1 Page Delay time1 Value", "Main Send 2 Page Analog Delay delay Value"}) {
        UI::SmartComponent* time = Find(value);
        ASSERT_NE(time, nullptr) << value;
        EXPECT_NE(time->GetText().find(" ms"), std::string::npos) << value << ": " << time->GetText();
    }
    EXPECT_EQ(Find("Main Send 1 Page Delay time1 Value")->GetText(), "1000 ms");
    fs::create_directories(PV_UI_SNAPSHOT_DIR);
    Norvane::Test::WritePng(
        mController->GetViewComponent()->createComponentSnapshot(mController->GetViewComponent()->getLocalBounds()),
        (fs::path(PV_UI_SNAPSHOT_DIR) / "main_page_delays.png").string());

    // The pictures show a reverb on send 1 and a degrader on send 2.
    mController->SetParam(WL::kOriginController, types[0], WL::ParamValue(5 / 13.0f));
    mController->SetParam(WL::kOriginController, types[1], WL::ParamValue(9 / 13.0f));

    const std::vector<std::string> sizes = Resolutions(mSkin);
    ASSERT_FALSE(sizes.empty());
    const fs::path folder = PV_UI_SNAPSHOT_DIR;
    fs::create_directories(folder);
    for (const std::string& size : sizes) {
        SCOPED_TRACE(size);
        mController->ApplyGuiSize(size);
        Norvane::Test::RunDispatchLoopFor(100);
        EXPECT_EQ(mController->GetViewComponent()->GetResolutionName(), size);
        for (const std::string& fault : LayoutFaults())
            ADD_FAILURE() << fault;
        const std::string name = "main_page_" + size.substr(0, size.find('%')) + ".png";
        Norvane::Test::WritePng(
            mController->GetViewComponent()->createComponentSnapshot(mController->GetViewComponent()->getLocalBounds()),
            (folder / name).string());
    }
}

TEST_F(MainPage, TheSplitSwitchAndPointMoveTheSlotsKeyRanges)
{
    UI::SmartComponent* mode = Find("Main Split Mode");
    ASSERT_NE(mode, nullptr);
    // Split on: slot 1 below the split point (C4, key 60 by default), slot 2 from it up.
    mMouse->Click(*mode, mode->getLocalBounds().getCentre());
    Norvane::Test::RunDispatchLoopFor(50);
    ASSERT_EQ(Value("Split Mode"), 1.0f);
    const float key = 1.0f / 127.0f;
    EXPECT_NEAR(Value("Slot1_LowNote"), 0.0f, 1e-6f);
    EXPECT_NEAR(Value("Slot1_HighNote"), 59 * key, 1e-6f);
    EXPECT_NEAR(Value("Slot2_LowNote"), 60 * key, 1e-6f);
    EXPECT_NEAR(Value("Slot2_HighNote"), 1.0f, 1e-6f);
    UI::SmartComponent* point = Find("Main Split Point");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetText(), "C4");

    // A preset's split point leaves the ranges it brings alone.
    mController->SetParam(WL::kOriginPreset, Id(0, "Split Point"), WL::ParamValue(48 * key));
    Norvane::Test::RunDispatchLoopFor(20);
    EXPECT_NEAR(Value("Slot2_LowNote"), 60 * key, 1e-6f);
    EXPECT_EQ(point->GetText(), "C3");

    // Dragging the split point's field down moves the boundary down with it.
    const juce::Point<int> centre = point->getLocalBounds().getCentre();
    mMouse->MoveTo(*point, centre);
    mMouse->Press();
    for (int step = 1; step <= 8; ++step)
        mMouse->MoveTo(*point, centre + juce::Point<int>(0, step * 4));
    mMouse->Release();
    Norvane::Test::RunDispatchLoopFor(50);
    const float split = Value("Split Point");
    ASSERT_LT(split, 48 * key) << point->GetText();
    const int splitKey = static_cast<int>(split * 128.0f);
    EXPECT_NEAR(Value("Slot2_LowNote"), splitKey * key, 1e-6f);
    EXPECT_NEAR(Value("Slot1_HighNote"), (splitKey - 1) * key, 1e-6f);

    // Layered again: both slots play every key.
    mMouse->Click(*mode, mode->getLocalBounds().getCentre());
    Norvane::Test::RunDispatchLoopFor(50);
    EXPECT_EQ(Value("Split Mode"), 0.0f);
    EXPECT_NEAR(Value("Slot1_HighNote"), 1.0f, 1e-6f);
    EXPECT_NEAR(Value("Slot2_LowNote"), 0.0f, 1e-6f);
}

// A window size saved when there were three sizes (70 %, 85 %, 100 % as 0,
// 0.5 and 1) opens at the same size with the longer list; values of the
// current list pass unchanged.
TEST_F(MainPage, AWindowSizeSavedWithTheThreeSizesKeepsItsMeaning)
{
    const uint32_t id = Id(0, "GUI Size");
    WL::BaseParameter* parameter = mController->FindParameter(id);
    ASSERT_NE(parameter, nullptr);
    const std::vector<std::string>& names = parameter->GetValueNames();
    ASSERT_GT(names.size(), 3u);
    const auto textOf = [&](float normalized) {
        return names[static_cast<size_t>(std::lround(normalized * static_cast<float>(names.size() - 1)))];
    };
    EXPECT_EQ(textOf(Controller().UpgradeStoredGuiSize(id, 0.5f)), "85%");
    EXPECT_EQ(textOf(Controller().UpgradeStoredGuiSize(id, 0.0f)), "70%");
    EXPECT_EQ(textOf(Controller().UpgradeStoredGuiSize(id, 1.0f)), "100%");
    EXPECT_EQ(Controller().UpgradeStoredGuiSize(id, 0.4f), 0.4f);
}

// In the standalone program the gear menu offers the audio settings: the
// view's "SetAudioSettingsEnabled" reaches the toolbar, and the menu's item
// goes back to the view's "OpenAudioSettings".
TEST_F(MainPage, TheGearMenuOffersTheAudioSettingsOnceTheStandaloneProgramRegisters)
{
    auto* toolbar = dynamic_cast<Norvane::JuceNorvaneLib::BrowserToolbarPreset*>(Find("Browser Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    const auto offered = [&] {
        // The iterator reads the menu it is given: the menu lives as long as it.
        const juce::PopupMenu menu = toolbar->GetSettingsMenu().BuildMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == "Audio Settings")
                return true;
        return false;
    };
    EXPECT_FALSE(offered()) << "a plug-in in a host offers no audio settings";
    WL::JucedViewComp* view = mController->GetViewComponent();
    ASSERT_NE(view, nullptr);
    view->FireSetAudioSettingsEnabled(1);
    EXPECT_TRUE(offered());

    UI::TypedEntry entry;
    ASSERT_TRUE(toolbar->GetSignal("OpenAudioSettings", entry));
    auto* signal = boost::any_cast<UI::Signal<void()>*>(entry.mContent);
    EXPECT_EQ(signal->num_slots(), 1u) << "the skin connects the item to the view";
    int opened = 0;
    signal->connect([&] { ++opened; });
    Norvane::Test::ScriptedPresenter presenter;
    presenter.QueueMenuAnswer(5);
    toolbar->ShowSettingsMenu();
    Norvane::Test::RunDispatchLoopFor(20);
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    EXPECT_EQ(opened, 1);
}

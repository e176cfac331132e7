// The shipped skins together build every element of the preset browser
// screens: the main window with its gui_xml/ files (built by the controller),
// the west-coast screen on slot 1 (built by the controller's slot path on the
// product's content and engine when slot 1's page button is clicked, then
// once more on a builder prepared the same way with the used-elements record
// on) and the builder's gallery of the test kit. Each build records the
// element names it met; an element of the browser screens that none of them
// builds fails with its name.
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "WestCoastPair.h"

#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/UIBuilder.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedUIBuilder.h"
#include "DovetailVUIBuilder.h"
#include "PolyvaultController.h"
#include "LookAndFeel/GuiFramework.h"
#include "PresetBrowser/BrowserToolbarPreset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace PairTest;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace {

const std::string kLabel = "Ormond Dovetail Zorv";

// The elements of the preset browser screens: the result list and its header,
// the filter lists and their variants, the editable button and filter item,
// the search bar and drop target, the browser combo box, the browser panel,
// the information viewer, the playlists pane, both browser toolbars and the
// save popup.
const char* const kBrowserScreenElements[] = {"presetbrowserresultlist",
                                              "presetbrowserresultlistheader",
                                              "smartfilledcomponent",
                                              "editablesmartfilledcomponent",
                                              "filtercharacteristicsholder",
                                              "smartfilledicon",
                                              "smartfilledbank",
                                              "editablebutton",
                                              "filteritem",
                                              "smartsearchbar",
                                              "droppresetcomponent",
                                              "browsercombobox",
                                              "presetbrowser",
                                              "preset-viewer",
                                              "playlistcomponent",
                                              "browser_toolbar_preset",
                                              "simple_browser_toolbar_preset",
                                              "preset-save-popup"};

// The product's controller: the west-coast screen gets its instrument's builder.
class CoverController : public Norvane::Polyvault::PolyvaultController {
  public:
    using BaseController::BuildGui;
    using BaseController::InitPresetBrowser;
    using BaseController::InitUIBuilder;
    void SetGuiXml(const std::string& path) { mGUIXML = path; }
};

class SkinCoverage : public WestCoastPair {
  protected:
    WL::BaseController* MakeController() override { return new CoverController(); }
    CoverController& Controller() { return static_cast<CoverController&>(*mController); }

    void SetUp() override
    {
        SetUpOnDisplay("Skin Cover");
        if (IsSkipped() || HasFatalFailure())
            return;
        // A copy of the shipped resources: the used-elements lists are written beside the skins.
        mResources = fs::path(Norvane::Resources::GetInstance().GetProgramDataFolder()) / "skin_cover" / "resources";
        std::error_code failed;
        fs::remove_all(mResources, failed);
        fs::create_directories(mResources);
        fs::copy(PV_DATA_RESOURCES, mResources, fs::copy_options::recursive, failed);
        ASSERT_FALSE(failed) << failed.message();
    }

    // The main window and slot 1's screen, built by the controller.
    std::set<std::string> BuildMainWindowWithTheScreen()
    {
        Controller().SetGuiXml((mResources / "polyvault2_vst3_gui.xml").string());
        EXPECT_TRUE(Controller().InitPresetBrowser());
        EXPECT_TRUE(Controller().BuildGui(true)) << mController->GetUIBuilderError(0);
        EXPECT_EQ(mController->GetUIBuilderError(0), "");
        // A click on slot 1's page button shows its page and makes slot 1 the
        // edited slot, which builds its instrument's screen.
        WL::JucedUIBuilder* main = mController->GetUIBuilder(0);
        UI::SmartComponent* button = main ? main->FindComponent("Page Slot 1 Button") : nullptr;
        EXPECT_NE(button, nullptr);
        if (button) {
            Norvane::Test::TestWindow window("Main window", *mController->GetViewComponent(), {40, 40});
            Norvane::Test::PeerMouse mouse(window);
            Norvane::Test::RunDispatchLoopFor(50);
            mouse.Click(*button, button->getLocalBounds().getCentre());
            Norvane::Test::RunDispatchLoopFor(50);
        }
        EXPECT_EQ(mManager->GetSelectedSlot(), 1);
        UI::SmartComponent* page = main ? main->FindComponent("Slot 1 Page") : nullptr;
        EXPECT_TRUE(page && page->isVisible());
        WL::JucedUIBuilder* screen = mController->GetUIBuilder(1);
        EXPECT_NE(screen, nullptr) << "no screen was built for slot 1";
        if (screen) {
            EXPECT_EQ(screen->GetErrorText(), "");
        }
        // The screen's toolbar part, with the slot's own toolbar, lives in the main window's slot header.
        UI::SmartComponent* header = main ? main->FindComponent("Slot 1 Toolbar_Specific") : nullptr;
        EXPECT_NE(header, nullptr);
        if (header) {
            EXPECT_NE(dynamic_cast<Norvane::JuceNorvaneLib::SimpleBrowserToolbarPreset*>(
                          header->GetChildComponent("Zorv Slot Toolbar", true, 0)),
                      nullptr)
                << "the slot's own toolbar";
            // It shows the name of the preset playing on the slot.
            mManager->SetSlotPresetName("Round Bass", 1);
            UI::SmartComponent* name = header->GetChildComponent("Zorv Slot Preset Name", true, 0);
            EXPECT_NE(name, nullptr);
            if (name) {
                EXPECT_EQ(name->GetText().rfind("Round Bass", 0), 0u) << name->GetText();
            }
        }
        return main ? main->GetContext().mUsedElements : std::set<std::string>{};
    }

    // The west-coast screen built again on a slot 1 builder prepared as the
    // controller prepares it, with the used-elements record on.
    std::set<std::string> RecordTheScreen()
    {
        WL::JucedViewComp adapter("Slot 1 View Comp");
        Norvane::DovetailV::DovetailVUIBuilder builder(mManager, mController->GetAssignmentModel(), &adapter, 1);
        Controller().InitUIBuilder(builder, 1);
        builder.GetContext().mIsHosted = true;
        builder.GetContext().mViewComponent = mController->GetViewComponent();
        builder.SetOptions(UI::UIBuilder::kStrictParamNames | UI::UIBuilder::kRecordUsedElements);
        EXPECT_TRUE(builder.BuildUI((mResources / (kLabel + "_gui.xml")).string(), kLabel, true))
            << builder.GetErrorText();
        return builder.GetContext().mUsedElements;
    }

    fs::path mResources;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
};

// The gallery of the test kit (its main interface), with the record on.
std::set<std::string> RecordTheGallery()
{
    Norvane::JuceNorvaneLib::StartGuiFramework();
    Norvane::Test::SkinFolder folder;
    const Norvane::Test::GallerySkin gallery = Norvane::Test::WriteGallerySkin(folder);
    Norvane::Test::SkinTestBuilder builder;
    Norvane::Test::AddGalleryParameters(builder);
    builder.SetOptions(UI::UIBuilder::kRecordUsedElements);
    EXPECT_TRUE(builder.BuildUI(gallery.mMain, "", true)) << builder.GetErrorText();
    return builder.GetContext().mUsedElements;
}

} // namespace

TEST_F(SkinCoverage, TheMainWindowTheWestCoastScreenAndTheGalleryBuildEveryBrowserScreenElement)
{
    const UI::ComponentElementTable table = UI::StandardComponentTable();
    for (const char* element : kBrowserScreenElements) {
        const UI::ComponentElementRow* row = table.Find(element);
        ASSERT_NE(row, nullptr) << element;
        EXPECT_TRUE(row->mCreate) << element << " has no creator";
    }

    const std::set<std::string> main = BuildMainWindowWithTheScreen();
    ASSERT_FALSE(HasFailure());
    const std::set<std::string> screen = RecordTheScreen();
    const std::set<std::string> gallery = RecordTheGallery();
    ASSERT_FALSE(HasFailure());

    for (const char* element : kBrowserScreenElements)
        EXPECT_TRUE(main.count(element) || screen.count(element) || gallery.count(element))
            << "no shipped skin and not the gallery builds \"" << element << "\"";
    // The browser and its toolbar are the main window's own.
    for (const char* element : {"presetbrowser", "preset-viewer", "browser_toolbar_preset", "preset-save-popup"})
        EXPECT_TRUE(main.count(element)) << element;
    EXPECT_TRUE(screen.count("simple_browser_toolbar_preset"));
}

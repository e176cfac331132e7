// The gallery skins use every row of the builder's standard tables: built with
// the used-elements record on, in the plug-in's own interface and on an
// instrument screen of the product with the legacy widgets, their lists
// together name every row that builds something. The main gallery is hosted
// in a window and kept as a snapshot.
#include "ImageProbes.h"
#include "KeyImageFolders.h"
#include "MessageLoop.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "PresetBrowser/PlaylistComponent.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "actions/ModulationManagerDest.h"
#include "widgets/Button.h"
#include "widgets/Tooltip.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <functional>
#include <set>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The rows that build something today (the others only carry a rule while
// their family waits).
std::set<std::string> BuildableRows()
{
    std::set<std::string> names;
    const ComponentElementTable components = StandardComponentTable();
    const ActionElementTable actions = StandardActionTable();
    const SharedComponentTable shared = StandardSharedComponentTable();
    for (const ComponentElementRow& row : components.Rows())
        if (row.mCreate || row.mVestrinCreate || row.mVestrinBlank || (row.mRules & kSlot0Only))
            names.insert(row.mName);
    for (const ActionElementRow& row : actions.Rows())
        if (row.mCreate || row.mConnect)
            names.insert(row.mName);
    for (const SharedComponentRow& row : shared.Rows())
        if (row.mBuild)
            names.insert(row.mName);
    // Built over the interface's preset manager: the skins of their own tests use them.
    for (const char* name : {"presetloader", "presetmultiloader"})
        names.erase(name);
    return names;
}

// The browser's lists and results, filled as the browser controller fills them.
void FillBrowserWidgets(SkinTestBuilder& main, const SkinFolder& folder)
{
    auto* types = dynamic_cast<SmartFilledComponent*>(main.FindComponent("GalleryTypesFilter"));
    auto* packs = dynamic_cast<SmartFilledComponent*>(main.FindComponent("GalleryPacksFilter"));
    auto* characteristics = dynamic_cast<SmartFilledComponent*>(main.FindComponent("GalleryCharacteristicsFilter"));
    auto* playlists = dynamic_cast<EditableSmartFilledComponent*>(main.FindComponent("GalleryPlaylistsFilter"));
    auto* icons = dynamic_cast<SmartFilledComponent*>(main.FindComponent("GalleryIconFilter"));
    auto* presets = dynamic_cast<PresetBrowserResultList*>(main.FindComponent("GalleryPresets"));
    auto* header = dynamic_cast<PresetBrowserResultListHeader*>(main.FindComponent("GalleryPresetHeader"));
    ASSERT_TRUE(types && packs && characteristics && playlists && icons && presets && header);
    types->SetItems({"Bass", "Keys", "Lead", "Pad", "Pluck"}, true, false);
    types->SetSelectedItems({"Lead"});
    types->SetMatchingItems({"Bass", "Lead", "Pad"});
    packs->SetItems({"Factory", "Night Drive", "Mine"}, true, false);
    characteristics->SetItems({"Bright", "Dark", "Warm", "Wide"}, true, false);
    characteristics->SetSelectedItems({"Warm"});
    playlists->SetItems({"Live", "Studio"}, true, false);
    playlists->AppendNewItemButton();
    icons->SetItems({folder.Path("gallery_lamp.png"), folder.Path("gallery_marker.png"), "missing.png"}, true, false);
    presets->mRows = {{"Glass Arp", "Pluck", false, false, true}, {"Night Choir", "Pad", true, true, false},
                      {"Sub Rumble", "Bass", false, false, false}, {"Velvet Keys", "Keys", false, true, true}};
    presets->RowsChanged();
    presets->SetSelection({2});
    header->SetResultCount(presets->mRows.size(), presets->mRows.size());
}

// The playlists pane over a small playlist database of its own.
std::unique_ptr<PresetBrowserController> FillPlaylistsPane(SkinTestBuilder& main, const SkinFolder& folder)
{
    auto* pane = dynamic_cast<PlaylistComponent*>(main.FindComponent("GalleryPlaylistsPane"));
    if (!pane) {
        ADD_FAILURE() << "no playlists pane";
        return nullptr;
    }
    folder.Write("playlists/presets/readme.txt", "presets of the gallery's playlists");
    SPresetBrowserControllerOptions options;
    options.mUpdateSteps = [](PresetBrowserController&) {};
    options.mIdleWatchMs = 600000;
    auto model = std::make_unique<PresetBrowserController>(folder.Path("playlists/db.db3"), nullptr,
                                                           std::vector<std::string>{}, options);
    for (int i = 0; i < 2000 && model->IsUpdateTaskRunning(); ++i)
        RunDispatchLoopFor(5);
    std::vector<std::string> paths;
    for (const char* name : {"Glass Arp", "Night Choir", "Sub Rumble", "Velvet Keys", "Warm Pad"}) {
        paths.push_back(folder.Path(std::string("playlists/presets/") + name));
        model->GetDatabase().ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, "
                                          "file_path, time_last_save) VALUES (?, 1, 1, 1, 1, ?, '0')",
                                          {std::string(name), paths.back()});
    }
    PlaylistStore store = model->GetPlaylistStore();
    store.AddOrRenamePlaylist("Live set", 0);
    store.AddOrRenamePlaylist("Studio sketches", 1);
    store.AddOrRenamePlaylist("Ideas", 4);
    for (int32_t position = 0; position < 5; ++position)
        store.SetPlaylistEntry(paths[size_t(position)], 0, position);
    store.SetPlaylistEntry(paths[1], 1, 0);
    store.SetPlaylistEntry(paths[3], 1, 1);
    pane->SetBrowserController(model.get());
    pane->RefillFromController();
    pane->SetSelectedPlaylist(1);
    return model;
}

TEST(GallerySkin, TheUsedElementsCoverTheTables)
{
    StartGuiFramework();
    {
        SkinFolder folder;
        const GallerySkin gallery = WriteGallerySkin(folder);
        std::set<std::string> used;

        SkinTestBuilder main;
        AddGalleryParameters(main);
        main.SetOptions(UIBuilder::kRecordUsedElements);
        ASSERT_TRUE(main.BuildUI(gallery.mMain, "", true)) << main.GetErrorText();
        const std::set<std::string> mainList = ReadUsedElements(folder.Path("usedcomponents_gallery_gui.csv"));
        used.insert(mainList.begin(), mainList.end());

        SkinTestBuilder instrument(2);
        AddInstrumentGalleryParameters(instrument, 2);
        instrument.SetOptions(UIBuilder::kRecordUsedElements);
        ASSERT_TRUE(instrument.BuildUI(gallery.mInstrument, "Vestrin", false)) << instrument.GetErrorText();
        const std::set<std::string> instrumentList =
            ReadUsedElements(folder.Path("instrument/gui/skin/usedcomponents_gallery_instrument_gui.csv"));
        used.insert(instrumentList.begin(), instrumentList.end());

        for (const std::string& row : BuildableRows())
            EXPECT_TRUE(used.count(row)) << "no gallery uses the row \"" << row << "\"";

        // The status bar's tooltip goes through the parameter tooltip manager.
        ParamTooltipManager* tooltips = main.GetContext().mParamTooltipManager;
        ASSERT_NE(tooltips, nullptr);
        EXPECT_TRUE(tooltips->IsRecorded(main.FindComponent("GalleryStatus")));
        // A task under way in the status bar.
        main.SetValue(2, 5302, 0.0f);
        main.SetValue(2, 5302, 0.4f);
        FillBrowserWidgets(main, folder);
        const std::unique_ptr<PresetBrowserController> playlists = FillPlaylistsPane(main, folder);
        juce::Component host;
        main.mView.AttachToHostComponent(&host);
        TestWindow window("gallery", host, {40, 40});
        // A chord held from elsewhere, the lamps lit and the meters fed.
        for (const int key : {12, 16, 19})
            main.SetValue(2, 100 + key, 0.8f);
        main.SetValue(2, 32, 1.0f);
        main.SetValue(2, 30, 0.3f);
        // One filter item chosen.
        dynamic_cast<Button&>(*main.FindComponent("GalleryFilterBright")).SetToggleState(true);
        // The second envelope dimmed behind the edited one.
        TypedEntry status;
        ASSERT_TRUE(main.FindComponent("GalleryAdsr2")->GetSlot("adsrenvelope_status", status));
        boost::any_cast<std::function<void(int, int)>>(status.mContent)(1, 1);
        // The modulated sliders as a selected modulation source shows them; hardware ghosts.
        for (const char* name : {"GalleryFeatModulation", "GalleryFeatDoubleMod", "GalleryFeatModBar"})
            dynamic_cast<ModulationManagerDest&>(*main.FindComponent(name)).ShowModAmount(true);
        main.Preview(7402, 0.75f);
        main.Preview(7409, 0.7f);
        main.Preview(7415, 0.8f);
        RunDispatchLoopFor(100);
        const juce::Image snapshot = main.mView.CreateSnapshot();
        WriteSnapshot(snapshot, "builder_gallery");
        WriteSnapshot(snapshot.getClippedImage({960, 1700, 480, 210}), "builder_gallery_playlists");
        EXPECT_TRUE(Near(snapshot.getPixelAt(1140, 1772), juce::Colour(0xff1f6f8b), 8)) << "the selected playlist";
        EXPECT_TRUE(Near(snapshot.getPixelAt(1140, 1743), juce::Colour(0xff1f2a36), 8)) << "another playlist";
        EXPECT_TRUE(Near(snapshot.getPixelAt(20, 130), juce::Colour(0xff2c3e50), 8)) << "the panel";
        EXPECT_TRUE(Near(snapshot.getPixelAt(20, 50), juce::Colour(0xff34495e), 8)) << "a styled tile";
        EXPECT_TRUE(Near(snapshot.getPixelAt(27, 853), juce::Colour(0xff1abc9c), 8)) << "the soft knob's arc";
        EXPECT_EQ(main.FindComponent("GalleryModeName")->GetText(), "Mode: bright") << "the converter's output";
        EXPECT_TRUE(Near(snapshot.getPixelAt(200, 1392), juce::Colour(0xff1f6f8b), 8)) << "the result list's selection";
        EXPECT_FALSE(Near(snapshot.getPixelAt(300, 1510), juce::Colour(0xff0f1318), 4)) << "the envelope's fill";
        EXPECT_TRUE(Near(snapshot.getPixelAt(780, 169), juce::Colour(0xff0f1318), 6)) << "inside the zone";
        EXPECT_FALSE(Near(snapshot.getPixelAt(680, 169), juce::Colour(0xff0f1318), 12)) << "the shade outside it";
        EXPECT_FALSE(Near(snapshot.getPixelAt(720, 150), juce::Colour(0xff0f1318), 4)) << "the velocity curve's fill";
        EXPECT_FALSE(Near(snapshot.getPixelAt(720, 411), juce::Colour(0xff0f1318), 4)) << "the note curve's fill";
        auto* types = dynamic_cast<SmartFilledComponent*>(main.FindComponent("GalleryTypesFilter"));
        const juce::Point<int> lead = types->getPosition() + types->GetItemBounds(2).getPosition();
        EXPECT_TRUE(Near(snapshot.getPixelAt(lead.x + 3, lead.y + 3), juce::Colour(0xff1f6f8b), 8))
            << "the selected type";
        // The chord on the eight-position keyboard (C4 pressed) and the vowel pad's dot at its parameters.
        EXPECT_TRUE(Near(snapshot.getPixelAt(124, 1587), juce::Colour(KeyImageColours::kWhiteDown), 12))
            << "the eight-position keyboard's pressed key";
        EXPECT_TRUE(Near(snapshot.getPixelAt(18 + 12 + 88, 1624 + 12 + 26), juce::Colour(0xff1abc9c), 60))
            << "the vowel pad's dot";
        // The step sequencer's shaded last step, the distortion's tile and the reverb's fill.
        EXPECT_TRUE(Near(snapshot.getPixelAt(498 + 182 + 12, 1098 + 78),
                         juce::Colour(0xff3fc1c9).overlaidWith(juce::Colour(0xb0101418)), 12))
            << "the sequencer's step beyond the length";
        EXPECT_TRUE(Near(snapshot.getPixelAt(719, 1103), juce::Colour(0xff26323d), 8)) << "the distortion's tile";
        EXPECT_TRUE(Near(snapshot.getPixelAt(837, 1158),
                         juce::Colour(0xff1c232b).overlaidWith(juce::Colour(0xff5dade2).withAlpha(0.2f)), 8))
            << "the reverb room's fill";
        EXPECT_TRUE(Near(snapshot.getPixelAt(498 + 10, 1186 + 10), juce::Colour(0xff2e86c1), 8))
            << "the viewer's panel in its viewport";
        EXPECT_TRUE(Near(snapshot.getPixelAt(815, 1264), juce::Colour(0xff16a085), 8))
            << "the delay in the pedal board's last slot";
        EXPECT_TRUE(Near(snapshot.getPixelAt(500, 796), juce::Colour(0xff1f6f8b), 8)) << "the chosen filter item";
        EXPECT_TRUE(Near(snapshot.getPixelAt(500, 766), juce::Colour(0xff1b232c), 8)) << "a filter item";
        // The edited ADSR: delay, attack to the peak, decay to the sustain, release.
        EXPECT_TRUE(Near(snapshot.getPixelAt(616, 2068), juce::Colour(0xff3fc1c9), 12)) << "the ADSR's decay line";
        EXPECT_TRUE(Near(snapshot.getPixelAt(616, 2034), juce::Colour(0xff0f1318), 4)) << "above the ADSR's curve";
        EXPECT_FALSE(Near(snapshot.getPixelAt(616, 2109), juce::Colour(0xff0f1318), 8)) << "the ADSR's fill";
        EXPECT_TRUE(Near(snapshot.getPixelAt(880, 2109), juce::Colour(0xff0f1318), 4)) << "past the release's end";
        // The local preset combo boxes: the envelope's stored name, the second block's name.
        EXPECT_EQ(main.FindComponent("GalleryLocalPresets")->GetText(), "Soft pluck");
        EXPECT_EQ(main.FindComponent("GalleryLocalPresetsByBlock")->GetText(), "Square");
        EXPECT_TRUE(Near(snapshot.getPixelAt(970 + 84 + 6, 310 + 32 + 6), juce::Colour(0xff0f1318), 8))
            << "the local preset combo box";
        // The modulation matrix with the Envelope chosen: Sync assigned, Ring on by itself.
        EXPECT_TRUE(Near(snapshot.getPixelAt(990, 146), juce::Colour(0xffe88723), 8)) << "an assigned destination";
        EXPECT_TRUE(Near(snapshot.getPixelAt(1102, 146), juce::Colour(0xff16a085), 8)) << "a destination that is on";
        EXPECT_TRUE(Near(snapshot.getPixelAt(1098, 78), juce::Colour(0xff1f6f8b), 8)) << "the chosen source";
        // The first voice's group is the edited one; the editor follows the second envelope when chosen.
        EXPECT_TRUE(Near(snapshot.getPixelAt(970 + 164, 570 + 118), juce::Colour(0xff1abc9c), 8))
            << "the edited voice's button";
        main.SetValue(2, 7200, 0.5f);
        EXPECT_EQ(main.FindComponent("GalleryBehAttack")->GetText(), "240 ms") << "the block selector's editor";
        // The slider features: a fader's cap, a modulation range and a ghost stretch.
        EXPECT_TRUE(Near(snapshot.getPixelAt(1005, 901), juce::Colour(0xffe8edf2), 12)) << "the fader's cap";
        EXPECT_TRUE(Near(snapshot.getPixelAt(1242, 1132), juce::Colour(0xffe88723), 8)) << "the modulation range";
        EXPECT_TRUE(
            Near(snapshot.getPixelAt(1242, 1192), juce::Colour(0xff2c3e50).overlaidWith(juce::Colour(0x80ffffff)), 8))
            << "the ghost stretch";
        main.mView.DetachOpenGLContext();
    }
    StopGuiFramework();
}

} // namespace

// The browser panel's refresh over a library of 10 000 presets: UpdateResults
// with refilter (the filter query, the narrowing of the panes, the display rows
// and the list's layout) against the browser controller's filter query alone
// with the same search and sort, in the same run.
#include "BenchSummary.h"
#include "SyntheticPresetRows.h"
#include "EditorBaseDoubles.h"
#include "MessageLoop.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "PresetBrowser/SmartSearchBar.h"
#include "PresetBrowser/StatusTable.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Sets the size of the library and is also the row count the refilter benchmark checks for at its
// end.
constexpr int kPresetCount = 10000;
const std::vector<std::string> kInstruments = {"Polyvault 3", "Mono Synth"};

class Catalog : public IProductCatalog {
  public:
    SInstrumentProduct FindInstrument(const std::string& name) const override
    {
        return name == "Polyvault 3" ? SInstrumentProduct{1, 3, 4} : SInstrumentProduct{2, 1, 1};
    }
    int32_t GetHostProductId() const override { return 1; }
};

// 10 000 presets of the synth in 20 packs and 20 types, two characteristics each.
std::filesystem::path LibraryFolder()
{
    // The process id does not change during a run, so the setup and the cleanup arrive at the same
    // folder.
    return std::filesystem::temp_directory_path() / ("pv_browser_bench_" + std::to_string(getpid()));
}

// Creates the database file and returns its path. The local database object is gone by the time
// the caller opens the file, and the transaction has been committed.
std::string WriteLibrary()
{
    const auto folder = LibraryFolder();
    // Clears what an earlier process with the same id may have left, so the schema is applied to a
    // new file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "db.db3").string();
    Catalog catalog;
    Database database(file);
    ApplySchema(database, kInstruments, &catalog, nullptr);
    Transaction transaction(database);
    Norvane::Bench::InsertSyntheticPresets(database, kPresetCount, 2, folder.string() + "/Mono Synth/Factory",
                                           "A comment");
    database.ExecuteBound("INSERT INTO Sound_Designers (name) VALUES ('Bench Designer')", {});
    database.ExecuteBound("UPDATE Preset_Id SET sound_designer = (SELECT key_id FROM Sound_Designers WHERE name = "
                          "'Bench Designer')",
                          {});
    WriteStatus(database, kStatusUpdateLock, "0");
    transaction.Commit();
    return file;
}

// Fills the playlist pane's place with calls that do nothing, so the refresh time contains no
// playlist work from this pane.
class BenchPlaylistPane : public DeclarativeUI::SmartComponent, public IPlaylistPaneView {
  public:
    BenchPlaylistPane() : SmartComponent("Playlists Filter") {}
    void ClearSelection() override {}
    int SetSelectedPlaylist(int32_t) override { return 0; }
    void SetSelectedEntry(int32_t) override {}
    void UpdatePlaylistCounts() override {}
};

// The panel with every child it needs, over a controller of the library.
struct BrowserScreen {
    // The order matters: the controller finishes its update, the presets get a variation, the
    // manager takes the controller, and then the panel is built and given its children.
    BrowserScreen()
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        // Ten minutes, so a watch at this interval does not come due in a shorter run.
        options.mIdleWatchMs = 600000;
        // The update step given here refreshes the variations; the preset rows already come from
        // WriteLibrary.
        options.mUpdateSteps = [](PresetBrowserController& controller) { controller.updateAllVariations(); };
        auto controller = std::make_unique<PresetBrowserController>(WriteLibrary(), &mManager, kInstruments, options);
        // Keeps dispatching messages in 5 ms turns until the update task ends. The statement below
        // reads the Variations table, so going on early could find no row there and set the key to
        // null.
        while (controller->IsUpdateTaskRunning())
            RunDispatchLoopFor(5);
        // Kept as a plain pointer because ownership moves to the manager below. It is valid until
        // the manager's controller is replaced.
        mController = controller.get();
        // The variation rows exist once the controller has written them.
        mController->GetDatabase().ExecuteBound("UPDATE Preset_Id SET instrument_variation_key_id = (SELECT key_id "
                                                "FROM Variations WHERE instrument_id = 2 ORDER BY key_id LIMIT 1)",
                                                {});
        mManager.SetPresetBrowserController(std::move(controller));

        mPanel = std::make_unique<PresetBrowser>("Smart_preset_browser", mManager, *mController, 0);
        mPanel->setBounds(0, 0, 740, 540);
        SmartFilledAttributes list;
        list.mItemHeight = 22.0;
        for (const char* name : {"Packs Filter", "Types Filter", "Variations Filter", "VariationsBottom Filter"})
            Add(new SmartFilledComponent(name, list, mController));
        Add(new FilterCharacteristicsHolder("Characteristics Filter", list, mController));
        Add(new BenchPlaylistPane());
        for (const char* name : {"Category All", "Category Synths", "Category Pianos", "Category Organs",
                                 "Category Multi", "clear_searchbar_button", "clear_filter_button"})
            Add(new Button(name, true));
        Add(new SmartSearchBar("searchbar", TextBoxAttributes(), SmartSearchBar::kDefaultRefreshDelayMs));
        Add(new TextBox("searchbarSD", TextBoxAttributes()));
        auto* header = new PresetBrowserResultListHeader("PRL Header", TestResultListAttributes());
        // The header covers y from 10 to 62 (10 + 52), and the list body below is placed at y 62
        // with the same left edge and width.
        header->setBounds(262, 10, 470, 52);
        for (const char* name : {"PRL Header Fav Button", "PRL Header Fold Button"}) {
            auto* button = new Button(name, true);
            // Each button is registered twice, as in Add: once as a JUCE child and once with the
            // SmartComponent parent.
            header->addAndMakeVisible(button);
            header->AddChildComponent(button);
        }
        // Called after both buttons are in place, since it is the header's step for children that
        // have been loaded.
        header->UpdateAfterChildrenLoading();
        Add(header);
        auto* results = new PresetBrowserResultList("PRL Body", TestResultListAttributes());
        results->setBounds(262, 62, 470, 22);
        results->UpdateAfterChildrenLoading();
        Add(results);
        // Runs last, once the whole set of children has been added to the panel.
        mPanel->UpdateAfterChildrenLoading();
    }
    // The panel goes first because it was built on references to the manager and the controller.
    // Setting a null controller then releases the one that holds the database, and the folder is
    // removed after that.
    ~BrowserScreen()
    {
        mPanel.reset();
        mManager.SetPresetBrowserController(nullptr);
        std::error_code error;
        std::filesystem::remove_all(LibraryFolder(), error);
    }
    void Add(DeclarativeUI::SmartComponent* child)
    {
        // A child that has no width yet gets a default of 240 x 22; the header and the result list
        // arrive with their own bounds and keep them.
        if (child->getWidth() == 0)
            child->setBounds(0, 0, 240, 22);
        mPanel->addAndMakeVisible(child);
        mPanel->AddChildComponent(child);
    }

    // Declared ahead of the manager because the controller's options point to it: members are
    // destroyed in reverse order, so the catalog outlives both the manager and the panel.
    Catalog mCatalog;
    IPresetManager mManager;
    PresetBrowserController* mController = nullptr;
    std::unique_ptr<PresetBrowser> mPanel;
};

// Shared by both benchmarks, so they measure the same panel, controller and library.
std::unique_ptr<BrowserScreen> gScreen;

BrowserScreen& Screen()
{
    // The first caller pays for the setup, before its timed loop starts.
    if (!gScreen)
        gScreen = std::make_unique<BrowserScreen>();
    return *gScreen;
}

void BM_UpdateResultsRefilter(benchmark::State& state)
{
    BrowserScreen& screen = Screen();
    for (auto _ : state) {
        screen.mPanel->UpdateResults(true, true);
        benchmark::DoNotOptimize(screen.mPanel->GetResultList()->mRows.size());
    }
    // Checked once, outside the timing. A panel with missing rows would give a short but
    // meaningless time. The message gives the panel's count and the controller's, which tells
    // whether the rows were lost in the query or after it.
    if (screen.mPanel->GetResultList()->mRows.size() != size_t(kPresetCount))
        state.SkipWithError(("the panel shows " + std::to_string(screen.mPanel->GetResultList()->mRows.size()) +
                             " rows of " + std::to_string(screen.mController->GetResultRows().size()))
                                .c_str());
}

// The reference: the controller's filter query with the panel's search and sort.
void BM_FilterQueryOnly(benchmark::State& state)
{
    BrowserScreen& screen = Screen();
    PresetBrowser& panel = *screen.mPanel;
    for (auto _ : state) {
        // The sort kinds are read from the panel, so this query follows the panel if its sorting
        // changes; the search text is empty.
        screen.mController->filterPresetList("", false, 2, panel.GetPrimarySortKind(), false,
                                             panel.GetSecondarySortKind(), false);
        benchmark::DoNotOptimize(screen.mController->GetResultRows().size());
    }
}

} // namespace

// Registered first, so in a full run this benchmark is the one that builds the screen.
BENCHMARK(BM_FilterQueryOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateResultsRefilter)->Unit(benchmark::kMillisecond);

// Prints the panel's refresh as a multiple of the query it runs, and its time.
int main(int argc, char** argv)
{
    // JUCE must be initialised before the first component is created and stay so until the last is
    // destroyed, so this object spans the whole of main.
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_UpdateResultsRefilter", "BM_FilterQueryOnly");
        report.PrintMilliseconds("BM_UpdateResultsRefilter");
    });
    // Destroys the components while JUCE is still initialised; left to static destruction, they
    // would go after gui.
    gScreen.reset();
    return result;
}

// The preset popup menu over the generated 10 000-preset library populated
// into a database: building the pack menu, the types menu and a preset-name
// list (the presets of one type) against the controller listing every preset
// once, in the same process. The menus are built as they are before they are
// shown; the edited slot has no instrument, so every instrument's presets are
// listed.
#include "BenchSummary.h"
#include "GeneratedPresetFolders.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetPopupMenu.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Norvane::JuceNorvaneLib;

constexpr int kPresets = 10000;

struct MenuLibrary {
    MenuLibrary()
    {
        auto controller = mFolders.MakeController();
        controller->RunCompleteUpdate();
        mController = controller.get();
        mManager.SetPresetBrowserController(std::move(controller));
        mController->filterPresetList("", false, 2, 1, false, 0, false);
        const std::vector<std::string> types = mController->GetTypes(kAllModes, "", kAllPacks, kAllInstruments);
        mType = types.empty() ? std::string() : types.front();
        std::printf("%zu presets listed, %zu types, %zu result rows\n",
                    mController->SelectPresets(kAllModes, kAllInstruments).size(), types.size(),
                    mController->GetResultRows().size());
    }
    ~MenuLibrary() { mManager.SetPresetBrowserController(nullptr); }

    benchfixture::GeneratedPresetFolders mFolders{"pv_presetmenus_bench", kPresets};
    IPresetManager mManager;
    PresetBrowserController* mController = nullptr;
    std::string mType;
};

std::unique_ptr<MenuLibrary>& LibraryHolder()
{
    static std::unique_ptr<MenuLibrary> library;
    return library;
}

MenuLibrary& Library()
{
    if (!LibraryHolder())
        LibraryHolder() = std::make_unique<MenuLibrary>();
    return *LibraryHolder();
}

void BuildMenu(benchmark::State& state, int kind)
{
    MenuLibrary& library = Library();
    PresetPopupMenu menu(library.mManager, 0, true);
    for (auto _ : state) {
        menu.ShowPopupMenu(kind, false);
        benchmark::DoNotOptimize(menu.GetEntries().size());
    }
    state.counters["entries"] = static_cast<double>(menu.GetEntries().size());
}

void BM_PackMenu(benchmark::State& state)
{
    BuildMenu(state, PresetPopupMenu::kPackMenu);
}

void BM_TypesMenu(benchmark::State& state)
{
    BuildMenu(state, PresetPopupMenu::kTypesMenu);
}

// The presets of one type, as one sub-menu of the types menu lists them.
void BM_PresetNames(benchmark::State& state)
{
    MenuLibrary& library = Library();
    for (auto _ : state) {
        juce::PopupMenu menu;
        for (const PresetDataId& id :
             library.mController->SelectPresets(kAllModes, "", kAllPacks, library.mType, kAllInstruments))
            menu.addItem(1, juce::String::fromUTF8(id.mName.c_str()));
        benchmark::DoNotOptimize(menu.getNumItems());
    }
}

// The reference: every preset listed once by the controller.
void BM_ListAllPresets(benchmark::State& state)
{
    MenuLibrary& library = Library();
    for (auto _ : state)
        benchmark::DoNotOptimize(library.mController->SelectPresets(kAllModes, kAllInstruments).size());
}

} // namespace

BENCHMARK(BM_ListAllPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypesMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackMenu)->Unit(benchmark::kMillisecond);

// Prints each menu's build as a multiple of the reference, and its time.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = benchsummary::Main(argc, argv, 3, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per build), %d presets:\n", kPresets);
        report.PrintRatio("BM_PackMenu", "BM_ListAllPresets");
        report.PrintRatio("BM_TypesMenu", "BM_ListAllPresets");
        report.PrintRatio("BM_PresetNames", "BM_ListAllPresets");
        report.PrintMilliseconds("BM_PackMenu");
        report.PrintMilliseconds("BM_TypesMenu");
        report.PrintMilliseconds("BM_PresetNames");
    });
    LibraryHolder().reset();
    return result;
}

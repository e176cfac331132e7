// The browser's result list and filter lists in the same process, over the
// generated 10 000-preset library populated into a database: replacing the
// result rows and laying the list out again against copying the same rows,
// painting one page of the list inside its zoomable view and a wheel step
// with its repaint against painting the same rows directly, and refilling
// the filter lists attached to the browser controller after a selection
// against running the same statements on the database alone. The rows are
// those that the browser's query without a selection lists.
#include "BenchSummary.h"
#include "EditorBaseDoubles.h"
#include "GeneratedPresetFolders.h"
#include "UIDrivers.h"

#include "PresetBrowser/Database.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "widgets/ZoomableComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kPresets = 10000;
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The controller's sort keys: by name, by type.
constexpr int32_t kByName = 1;
constexpr int32_t kByType = 2;

SmartFilledAttributes ListAttributes(const std::string& table, const std::string& column)
{
    SmartFilledAttributes a;
    a.mTable = table;
    a.mColumn = column;
    a.mDisplayName = table;
    a.mItemHeight = 20.0;
    a.mPadding = 2.0;
    return a;
}

// The populated library, its controller and the filter lists attached to it.
struct BrowserLibrary {
    BrowserLibrary()
    {
        mController = mFolders.MakeController();
        mController->RunCompleteUpdate();
        for (SmartFilledComponent* list : Lists()) {
            list->setBounds(0, 0, 300, 20);
            list->SetBrowserController(mController.get());
        }
        mController->AttachFilterView(EFilterPane::kTypes, &mTypes);
        mController->AttachFilterView(EFilterPane::kPacks, &mPacks);
        mController->AttachFilterView(EFilterPane::kCharacteristics, &mCharacteristics);
        mController->AttachFilterView(EFilterPane::kVariations, &mVariations);
        mController->AttachFilterView(EFilterPane::kVariationsBottom, &mVariationsBottom);
        mController->AttachFilterView(EFilterPane::kPlaylists, &mPlaylists);
        mController->Refilter(true);
        mRows[0] = Rows(kByName);
        mRows[1] = Rows(kByType);
        std::printf("Presets per instrument key:");
        mController->GetDatabase().Execute("SELECT instrument_key, COUNT(*) FROM Preset_Id GROUP BY instrument_key",
                                           [](void*, int n, char** v, char**) {
                                               if (n == 2)
                                                   std::printf(" %s: %s", v[0] ? v[0] : "-", v[1] ? v[1] : "-");
                                               return 0;
                                           });
        std::printf("\n%zu result rows, %zu types, %zu packs, %zu characteristics, %zu variations\n", mRows[0].size(),
                    mTypes.GetUsedCount(), mPacks.GetUsedCount(), mCharacteristics.GetUsedCount(),
                    mVariations.GetUsedCount());
    }
    ~BrowserLibrary()
    {
        for (size_t pane = 0; pane < size_t(EFilterPane::kCount); ++pane)
            mController->AttachFilterView(EFilterPane(pane), nullptr);
        mController.reset();
    }
    std::vector<SmartFilledComponent*> Lists()
    {
        return {&mTypes, &mPacks, &mCharacteristics, &mVariations, &mVariationsBottom, &mPlaylists};
    }
    void Filter(int32_t sortKey) { mController->filterPresetList("", false, 2, sortKey, false, kByName, false); }
    // The display rows of every preset, as the browser screen shows them.
    std::vector<SBrowserRow> Rows(int32_t sortKey)
    {
        Filter(sortKey);
        std::vector<SBrowserRow> rows;
        for (const SPresetResultRow& r : mController->GetResultRows())
            rows.push_back({r.mId.mName, r.mId.mType, r.mId.mMode == 1, r.mId.mIsFavorite, r.mFeatured});
        return rows;
    }

    benchfixture::GeneratedPresetFolders mFolders{"pv_browserlists_bench", kPresets};
    std::unique_ptr<PresetBrowserController> mController;
    SmartFilledComponent mTypes{"Types Filter", ListAttributes("Types", "pi.type"), nullptr};
    SmartFilledBank mPacks{"Packs Filter", ListAttributes("Packs", "pi.pack"), nullptr};
    FilterCharacteristicsHolder mCharacteristics{"Characteristics Filter", ListAttributes("Characteristics", "c0.name"),
                                                 nullptr};
    // The panes whose tables and columns the controller keeps.
    SmartFilledComponent mVariations{"Variations Filter", ListAttributes("", ""), nullptr};
    SmartFilledComponent mVariationsBottom{"Variations Bottom Filter", ListAttributes("", ""), nullptr};
    EditableSmartFilledComponent mPlaylists{"Playlists Filter", ListAttributes("", ""), nullptr};
    std::vector<SBrowserRow> mRows[2];
};

std::unique_ptr<BrowserLibrary>& LibraryHolder()
{
    static std::unique_ptr<BrowserLibrary> library;
    return library;
}

BrowserLibrary& Library()
{
    if (!LibraryHolder())
        LibraryHolder() = std::make_unique<BrowserLibrary>();
    return *LibraryHolder();
}

struct ResultView {
    ResultView()
    {
        ZoomableComponent::Options options;
        options.mAttached = "PRL";
        mZoom = std::make_unique<ZoomableComponent>("Zoom", options);
        mZoom->setBounds(0, 0, kWidth, kHeight);
        mList = new PresetBrowserResultList("PRL", TestResultListAttributes());
        mList->setBounds(0, 0, kWidth, 20);
        mZoom->addAndMakeVisible(mList);
        mZoom->AddChildComponent(mList);
        mList->UpdateAfterChildrenLoading();
        mZoom->UpdateAfterChildrenLoading();
        mList->InitAfterAllGUILoaded(mZoom.get());
        mList->mRows = Library().mRows[0];
        mList->RowsChanged();
        mZoom->GetViewport().setViewPosition(0, (static_cast<int>(mList->mRows.size()) / 2) * mList->GetRowHeight());
    }
    std::unique_ptr<ZoomableComponent> mZoom;
    PresetBrowserResultList* mList;
};

void BM_ReplaceRows(benchmark::State& state)
{
    ResultView view;
    const std::vector<SBrowserRow>* rows = Library().mRows;
    long round = 0;
    for (auto _ : state) {
        view.mList->mRows = rows[round++ % 2];
        view.mList->RowsChanged();
    }
}

// The reference: the same rows copied into a vector.
void BM_CopyRows(benchmark::State& state)
{
    const std::vector<SBrowserRow>* rows = Library().mRows;
    std::vector<SBrowserRow> target;
    long round = 0;
    for (auto _ : state) {
        target = rows[round++ % 2];
        benchmark::DoNotOptimize(target.data());
    }
}

void BM_PaintPage(benchmark::State& state)
{
    ResultView view;
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        view.mZoom->paintEntireComponent(g, true);
    }
}

// A wheel step of the viewport, and the page painted again.
void BM_WheelStep(benchmark::State& state)
{
    ResultView view;
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    long round = 0;
    for (auto _ : state) {
        wheel.deltaY = round++ % 2 == 0 ? -0.1f : 0.1f;
        view.mZoom->GetViewport().mouseWheelMove(MakeMouseEvent(view.mZoom->GetViewport(), {200, 150}), wheel);
        juce::Graphics g(image);
        view.mZoom->paintEntireComponent(g, true);
    }
}

// The reference: the background and a page of the same rows, two cells each, painted directly.
void BM_PaintPageDirectly(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    const ResultListAttributes look = TestResultListAttributes();
    const juce::Font font = juce::Font().withPointHeight(18.0f);
    const std::vector<SBrowserRow>& rows = Library().mRows[0];
    const int h = 26;
    const size_t first = rows.size() / 2;
    for (auto _ : state) {
        juce::Graphics g(image);
        g.setColour(look.mBgColour);
        g.fillAll();
        g.setFont(font);
        for (size_t row = 0; row < size_t(kHeight / h + 2) && first + row < rows.size(); ++row) {
            const int y = static_cast<int>(row) * h;
            g.setColour(look.mTextColourA);
            g.drawText(juce::String::fromUTF8(rows[first + row].mName.c_str()), 16, y, 190, h,
                       juce::Justification::centredLeft, false);
            g.setColour(look.mTextColourB);
            g.drawText(juce::String::fromUTF8(rows[first + row].mDetail.c_str()), 210, y, 140, h,
                       juce::Justification::centredLeft, false);
        }
    }
}

// The types selected in turn: one, then another, then none.
std::vector<std::vector<std::string>> Selections()
{
    BrowserLibrary& library = Library();
    std::vector<std::vector<std::string>> selections;
    for (size_t i = 0; i < 2 && i < library.mTypes.GetUsedCount(); ++i)
        selections.push_back({library.mTypes.GetItem(i * 3 % library.mTypes.GetUsedCount())->GetText()});
    selections.push_back({});
    return selections;
}

// A selection in the types list, then the controller's filter query, which
// narrows every attached list.
void BM_RefillFilterLists(benchmark::State& state)
{
    BrowserLibrary& library = Library();
    const std::vector<std::vector<std::string>> selections = Selections();
    long round = 0;
    for (auto _ : state) {
        library.mTypes.SetSelectedItems(selections[size_t(round++) % selections.size()]);
        library.Filter(kByName);
    }
    library.mTypes.ClearSelection();
    library.Filter(kByName);
}

int CountRow(void* context, int, char**, char**)
{
    ++*static_cast<size_t*>(context);
    return 0;
}

// The reference: the same statements (the filter query and the narrowing
// queries of every selection) run on the controller's database.
void BM_RunFilterStatements(benchmark::State& state)
{
    BrowserLibrary& library = Library();
    std::vector<std::vector<SqlFragment>> statements;
    for (const std::vector<std::string>& selection : Selections()) {
        library.mTypes.SetSelectedItems(selection);
        const SFilterConditions conditions = library.mController->BuildFilterConditions("", 2, false);
        SFilterArguments arguments;
        arguments.mFirstSortKey = kByName;
        arguments.mSecondSortKey = kByName;
        std::vector<SqlFragment> run = {library.mController->BuildFilterStatement(conditions, arguments)};
        for (const auto& [pane, query] : library.mController->BuildNarrowingQueries(conditions))
            run.push_back(query);
        statements.push_back(std::move(run));
    }
    library.mTypes.ClearSelection();
    Database& database = library.mController->GetDatabase();
    long round = 0;
    for (auto _ : state) {
        size_t rows = 0;
        for (const SqlFragment& statement : statements[size_t(round++) % statements.size()])
            database.ExecuteBound(statement.mText, statement.mValues, &CountRow, &rows);
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_CopyRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPageDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFilterStatements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefillFilterLists)->Unit(benchmark::kMicrosecond);

// Prints each widget's work as a multiple of its reference.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per call), %d presets:\n", kPresets);
        report.PrintRatio("BM_ReplaceRows", "BM_CopyRows");
        report.PrintRatio("BM_PaintPage", "BM_PaintPageDirectly");
        report.PrintRatio("BM_WheelStep", "BM_PaintPageDirectly");
        report.PrintRatio("BM_RefillFilterLists", "BM_RunFilterStatements");
    });
    LibraryHolder().reset();
    return result;
}

// The sampling workstation's screen:
//  - the shipped skin "Halvex Zorv_gui.xml" built whole by the workstation's
//    builder over the fake parameter layer and a preset manager with an
//    empty instrument database, against reading and parsing the same file
//    (the reference);
//  - one repaint of a 1920-pixel wide beat grid of 64 steps (three dashed
//    guides and 63 step lines of five strengths) against 63 one-pixel
//    rectangles filled in plain JUCE calls into the same image.
// Release build, one core, median of repetitions.
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "BeatGrid.h"
#include "PalmyreUIBuilder.h"

#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "MessageLoop.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Resources.h"

#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace {

using Norvane::Palmyre::BeatGrid;
using namespace Norvane::Test;

namespace fs = std::filesystem;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

const std::string kSkin = std::string(PV_DATA_RESOURCES) + "/Halvex Zorv_gui.xml";

// The workstation's builder with every parameter name of the skin known to
// the fake layer (data parameters by their names).
class SkinBuilder : public Norvane::PalmyreUIBuilder {
  public:
    // The parameters outlive the builder and the components it makes.
    SkinBuilder(Norvane::JuceNorvaneLib::IPresetManager* presets, UI::ViewComp* root, FakeParameterTable& table)
        : PalmyreUIBuilder(presets, nullptr, root, 1), mTable(table), mGenerator(table)
    {
    }
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent* owner,
                                                                            UI::IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        const int32_t known = mTable.FindId(name);
        if (known >= 0)
            return static_cast<uint32_t>(known);
        const int32_t id = 1000 + static_cast<int32_t>(mTable.mParameters.size());
        // The kinds the content file gives the parameters whose widgets check them.
        const auto items = [](int n) {
            std::vector<std::string> names;
            for (int i = 1; i <= n; ++i)
                names.push_back(std::to_string(i));
            return names;
        };
        if (name == "SampleUpdate")
            mTable.AddData(id, name, sizeof(void*));
        else if (name.find("AudioSamplePath") != std::string::npos)
            mTable.AddData(id, name, 260);
        else if (name == "Chain_State")
            mTable.AddData(id, name, 32);
        else if (name == "Chain_CurrentSequencerEdited" || name == "Chain_SequencerNextToEdit")
            mTable.AddDiscrete(id, name, items(8));
        else if (name == "BeatGrid_Resolution")
            mTable.AddDiscrete(id, name, items(5));
        else if (name == "BeatGrid_ShowSync")
            mTable.AddDiscrete(id, name, items(2), 1.0f);
        else if (name == "AddSynthLastActivePoint")
            mTable.AddDiscrete(id, name, items(128));
        else
            mTable.AddContinuous(id, name);
        return static_cast<uint32_t>(id);
    }

    FakeParameterTable& mTable;
    FakeControllerGenerator mGenerator;
};

// A preset manager whose browser controller holds an empty database.
struct Presets {
    Presets() : folder(fs::temp_directory_path() / ("pv_halvex_screen_bench_" + std::to_string(getpid())))
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Norvane::JuceNorvaneLib::SPresetBrowserControllerOptions options;
        options.mUpdateSteps = [](Norvane::JuceNorvaneLib::PresetBrowserController&) {};
        auto controller = std::make_unique<Norvane::JuceNorvaneLib::PresetBrowserController>(
            (folder / "db.db3").string(), &manager, std::vector<std::string>{}, options);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller->IsUpdateTaskRunning() && std::chrono::steady_clock::now() < end)
            Norvane::Test::RunDispatchLoopFor(5);
        manager.SetPresetBrowserController(std::move(controller));
    }
    ~Presets()
    {
        manager.SetPresetBrowserController(nullptr);
        fs::remove_all(folder);
    }
    fs::path folder;
    Norvane::JuceNorvaneLib::IPresetManager manager;
};

Presets& ThePresets()
{
    static Presets presets;
    return presets;
}

void BM_ParseSkin(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(kSkin, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string bytes = text.str();
        rapidxml::xml_document<char> document;
        document.parse<rapidxml::parse_default>(bytes.data());
        benchmark::DoNotOptimize(document.first_node());
    }
}

void BM_BuildShippedSkin(benchmark::State& state)
{
    Presets& presets = ThePresets();
    bool built = true;
    for (auto _ : state) {
        FakeParameterTable table;
        UI::ViewComp root("View Component");
        SkinBuilder builder(&presets.manager, &root, table);
        built = builder.BuildUI(kSkin, "Halvex Zorv", true) && built;
    }
    if (!built)
        state.SkipWithError("the shipped skin did not build");
}

constexpr int kWidth = 1920;
constexpr int kHeight = 200;
constexpr int32_t kSteps = 64;

void BM_PlainStepLines(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    const juce::Colour colour(0xffffffffu);
    for (auto _ : state) {
        for (int32_t i = 1; i < kSteps; ++i) {
            g.setColour(colour.withAlpha(0.25f));
            g.fillRect(static_cast<int>(static_cast<int64_t>(i) * kWidth / kSteps), 0, 1, kHeight);
        }
        benchmark::ClobberMemory();
    }
}

void BM_BeatGridRepaint(benchmark::State& state)
{
    FakeParameterTable table;
    FakeControllerGenerator generator(table);
    table.AddDiscrete(100, "Resolution", {"16", "12", "8", "6", "4"});
    table.AddContinuous(101, "Active", 0.0f);
    table.AddContinuous(102, "ShowSync", 1.0f);
    BeatGrid grid("Grid", &generator, {100, 101, 102}, {"Resolution", "Active", "ShowSync"}, kSteps,
                  juce::Colour(0xffffffffu));
    grid.setSize(kWidth, kHeight);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    for (auto _ : state) {
        grid.PaintComponent(g);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_ParseSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildShippedSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStepLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatGridRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The shipped fonts and the built keyboard pictures, at 100 %.
    Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_DATA_RESOURCES) + "/");
    Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_HALVEX_RESOURCES) + "/");
    Norvane::JuceNorvaneLib::NorvaneImageManager::GetInstance().SetSizeFolder("100%");
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_BuildShippedSkin", "BM_ParseSkin");
        report.PrintMilliseconds("BM_BuildShippedSkin");
        report.PrintRatio("BM_BeatGridRepaint", "BM_PlainStepLines");
        report.PrintMilliseconds("BM_BeatGridRepaint");
    });
}

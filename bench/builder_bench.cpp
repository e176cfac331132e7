// Building a generated skin with the UI builder: 2000 components (half of
// them from two included files), 300 text constants, 100 styles, a
// components array and 200 connections. The reference, in the same process,
// reads the same three files with RapidXml and makes a plain JUCE component
// for every titled element, placed from its numbers: what any skin reader
// must do at least. The summary gives the ratio, the time per build against
// the 1.5 s a screen may take, and the builder's own timing records of one
// build (the image-loading time among them).
#include "BenchSummary.h"
#include "LogCapture.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

#include "CLog.h"
#include "PathTools.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int kLabelsPerPanel = 49;
constexpr int kArrayRows = 20;
constexpr int kPanelsPerInclude = 10;
constexpr int kTextConstants = 300;
constexpr int kStyles = 100;
constexpr int kConnections = 200;

std::string Number(int value, int width)
{
    std::string text = std::to_string(value);
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

// The labels of one panel, each with a style and a text constant.
std::string Labels(const std::string& panel, int seed)
{
    std::string text;
    for (int i = 0; i < kLabelsPerPanel; ++i) {
        const int n = seed + i;
        text += "<label title=\"" + panel + "_C" + Number(i, 2) + "\" x=\"" + std::to_string(4 + (i % 7) * 23) +
                "\" y=\"" + std::to_string(4 + (i / 7) * 14) + "\" w=\"20\" h=\"12\" predefined-style=\"S" +
                Number(n % kStyles, 3) + "\" text=\"TXT_A" + Number(n % kTextConstants, 3) + "\"/>\n";
    }
    return text;
}

std::string Panels(const std::string& prefix, int count, int y)
{
    std::string text;
    for (int p = 0; p < count; ++p) {
        const std::string name = prefix + Number(p, 2);
        text += "<smartcomponent title=\"" + name + "\" x=\"" + std::to_string(p * 170) + "\" y=\"" +
                std::to_string(y) + "\" w=\"166\" h=\"104\" bg-color=\"ff1e252d\">\n" + Labels(name, p * 31) +
                "</smartcomponent>\n";
    }
    return text;
}

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The three files of the skin; the main file's path.
std::string WriteSkin(const fs::path& folder)
{
    fs::create_directories(folder);
    std::string main = "<rootnode>\n<constants>\n<string name=\"ROW\" value=\"0\"/>\n";
    for (int i = 0; i < kTextConstants; ++i)
        main += "<string name=\"TXT_A" + Number(i, 3) + "\" value=\"v" + std::to_string(i * 7) + "\"/>\n";
    main += "<double name=\"PANEL_H\" value=\"108\"/>\n</constants>\n<predefined-styles>\n";
    for (int i = 0; i < kStyles; ++i)
        main += "<predefined-style title=\"S" + Number(i, 3) + "\" text-color=\"ffd0d8e0\" fontsize=\"" +
                std::to_string(9 + i % 4) + "\" bg-color=\"ff2" + std::to_string(i % 10) + "3040\"/>\n";
    main += "</predefined-styles>\n<components x=\"0\" y=\"0\" w=\"1920\" h=\"2400\">\n";
    // The array repeats one panel per row; its labels are named after the row.
    main += "<array title=\"Rows\"><replace src=\"ROW\" from=\"1\" to=\"" + std::to_string(kArrayRows) +
            "\"/><components>\n<smartcomponent title=\"RowROW\" x=\"0\" y=\"(ROW-1)*PANEL_H\" w=\"166\" "
            "h=\"104\" bg-color=\"ff1e252d\">\n" +
            Labels("RowROW", 0) + "</smartcomponent>\n</components></array>\n";
    main += "<xmlfile_component title=\"First\" filename=\"first.xml\"/>\n";
    main += "<xmlfile_component title=\"Second\" filename=\"second.xml\"/>\n</components>\n<actions>\n";
    for (int i = 0; i < kConnections; ++i)
        main += "<connect title=\"Link" + Number(i, 3) + "\" src=\"Row" + std::to_string(1 + i % kArrayRows) + "_C" +
                Number(i / kArrayRows, 2) + "\" signal=\"MouseDownVoid\" dest=\"Row" +
                std::to_string(1 + (i + 1) % kArrayRows) + "_C" + Number(i / kArrayRows, 2) +
                "\" slot=\"OpenComponentVoid\"/>\n";
    main += "</actions>\n</rootnode>\n";
    Write(folder / "bench_gui.xml", main);
    Write(folder / "first.xml", "<rootnode><components x=\"200\" y=\"0\" w=\"1700\" h=\"110\">\n" +
                                    Panels("First", kPanelsPerInclude, 0) + "</components></rootnode>\n");
    Write(folder / "second.xml",
          "<rootnode><components>\n" + Panels("Second", kPanelsPerInclude, 1200) + "</components></rootnode>\n");
    return (folder / "bench_gui.xml").string();
}

// A builder without parameters.
class BenchBuilder : public UIBuilder {
  public:
    explicit BenchBuilder(ViewComp* view) : UIBuilder(nullptr, nullptr, view, 0) {}
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void RebindParameterController(IParameterController*, int32_t) override {}
};

std::string gSkin;

void BM_BuildSkin(benchmark::State& state)
{
    size_t components = 0;
    for (auto _ : state) {
        auto view = std::make_unique<ViewComp>("View Component");
        auto builder = std::make_unique<BenchBuilder>(view.get());
        if (!builder->BuildUI(gSkin, "", true)) {
            std::fprintf(stderr, "%s\n", builder->GetErrorText().c_str());
            state.SkipWithError("the skin did not build");
            break;
        }
        components = builder->GetComponentCount();
        state.PauseTiming();
        builder.reset();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["components"] = static_cast<double>(components);
}

// The reference: the same files read and a plain component made and placed
// for every titled element.
void AddPlain(const rapidxml::xml_node<>* node, juce::Component& parent,
              std::vector<std::unique_ptr<juce::Component>>& owned)
{
    for (const rapidxml::xml_node<>* child = node->first_node(); child; child = child->next_sibling()) {
        const rapidxml::xml_attribute<>* title = child->first_attribute("title");
        if (!title)
            continue;
        const auto number = [child](const char* name) {
            const rapidxml::xml_attribute<>* attribute = child->first_attribute(name);
            return attribute ? std::atoi(attribute->value()) : 0;
        };
        owned.push_back(std::make_unique<juce::Component>(juce::String(title->value())));
        juce::Component& component = *owned.back();
        component.setBounds(number("x"), number("y"), number("w"), number("h"));
        parent.addAndMakeVisible(component);
        AddPlain(child, component, owned);
    }
}

void BM_PlainTree(benchmark::State& state)
{
    const fs::path folder = fs::path(gSkin).parent_path();
    for (auto _ : state) {
        juce::Component root("root");
        std::vector<std::unique_ptr<juce::Component>> owned;
        for (const char* file : {"bench_gui.xml", "first.xml", "second.xml"}) {
            rapidxml::xml_document<> document;
            std::string text;
            ReadFileToString((folder / file).string(), document, text, false);
            const rapidxml::xml_node<>* components = document.first_node("rootnode")->first_node("components");
            // The array's block once per row, as the builder repeats it.
            const rapidxml::xml_node<>* array = components->first_node("array");
            for (int row = 0; array && row < kArrayRows; ++row)
                AddPlain(array->first_node("components"), root, owned);
            AddPlain(components, root, owned);
        }
        benchmark::DoNotOptimize(owned.size());
        state.PauseTiming();
        root.removeAllChildren();
        owned.clear();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PlainTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildSkin)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const fs::path folder = fs::temp_directory_path() / ("pv_builder_bench_" + std::to_string(::getpid()));
    gSkin = WriteSkin(folder);
    // Only the timing records are kept; the building's own notices would
    // measure the console.
    const fs::path conf = folder / "log.conf";
    Write(conf, "timing notice\ngui error\ndescription error\ninit error\n");
    CLog::GetInstance().LoadConfFile(conf.string(), "");

    const int result = benchsummary::Main(argc, argv, 3, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_BuildSkin", "BM_PlainTree");
        std::printf("BM_BuildSkin: %.1f ms per build of %.0f components (budget 1500 ms)\n",
                    report.Seconds("BM_BuildSkin") * 1e3, report.Counter("BM_BuildSkin", "components"));
    });

    // One more build with its timing records shown.
    {
        Norvane::Test::LogCapture records;
        ViewComp view("View Component");
        BenchBuilder builder(&view);
        builder.BuildUI(gSkin, "", true);
        std::printf("\nTiming records of one build:\n");
        for (const std::string& line : records.Lines())
            if (line.find(" : ") != std::string::npos || line.find("[Images]") != std::string::npos ||
                line.find("Parse file OK") != std::string::npos)
                std::printf("  %.*s\n", static_cast<int>(line.find_last_not_of('\n') + 1), line.c_str());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}

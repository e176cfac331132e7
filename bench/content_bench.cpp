// Reading the product's content file (about 2,700 parameters with the reserved
// ones) against a bare RapidXml parse of the same text, in the same process.
#include "NorvaneProcessor/ContentLoader.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kContentPath = std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml";

// Runs the read step directly: the once-per-process registry would skip every
// iteration after the first.
class RepeatedContentLoader : public Norvane::WrapperLib::ContentLoader {
  public:
    RepeatedContentLoader() : ContentLoader(0, {}) { mPath = kContentPath; }
    int32_t Read() { return ReadContent(""); }
};

std::string FileText()
{
    std::ifstream file(kContentPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void BM_RapidXmlParse(benchmark::State& state)
{
    const std::string text = FileText();
    for (auto _ : state) {
        std::string buffer = text;
        rapidxml::xml_document<char> document;
        document.parse<rapidxml::parse_default>(&buffer[0]);
        benchmark::DoNotOptimize(document.first_node());
    }
}

void BM_ContentLoaderRead(benchmark::State& state)
{
    RepeatedContentLoader loader;
    for (auto _ : state) {
        if (loader.Read() != 0) {
            state.SkipWithError("content file did not load");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_RapidXmlParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentLoaderRead)->Unit(benchmark::kMillisecond);

// Prints the loader's time as a multiple of the bare parse after both ran.
int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_ContentLoaderRead", "BM_RapidXmlParse");
    });
}

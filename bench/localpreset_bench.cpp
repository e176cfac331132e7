// Saving and loading a local preset of 256 parameters (240 values and 16 data
// parameters of 64 bytes) on the interface's fake parameter layer, against a
// reference made in the same process: the same text written and read back
// with plain streams and the same 256 writes made directly through the
// parameters' controllers. The data root is a fresh temporary folder.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "actions/LocalPresetManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::LocalPresetManager;

constexpr int32_t kCount = 256;
constexpr int32_t kDataCount = 16;
constexpr size_t kDataSize = 64;
constexpr int32_t kFirst = 1000;

struct Fixture {
    Fixture()
    {
        LocalPresetManager::Block block;
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < kCount; ++i) {
            const int32_t id = kFirst + i;
            if (i % (kCount / kDataCount) == 0) {
                FakeParameter& data = mTable.AddData(id, "D" + std::to_string(i), kDataSize);
                for (size_t b = 0; b < kDataSize; ++b)
                    data.mData[b] = static_cast<uint8_t>(b * 7 + static_cast<size_t>(i));
            } else {
                mTable.AddContinuous(id, "P" + std::to_string(i), static_cast<float>(i) / kCount);
            }
            ids.push_back(static_cast<uint32_t>(id));
            block.push_back({{}, id});
        }
        mManager = std::make_unique<LocalPresetManager>(
            "bench", &mGenerator, ids, std::vector<LocalPresetManager::Block>{block}, std::vector<int32_t>{-1});
        mManager->SetExtension("lpr");
        mManager->SetPresetFolder("bench_local_presets");
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<LocalPresetManager> mManager;
};

// The reference: the saved file's text written and read back with streams,
// then one direct write per parameter.
void BM_Reference(benchmark::State& state)
{
    Fixture fixture;
    fixture.mManager->SavePreset("reference", 0, false);
    const std::string path = fixture.mManager->GetUserFolder() + "/reference.lpr";
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::unique_ptr<FakeParameterController>> controllers;
    for (int32_t i = 0; i < kCount; ++i)
        controllers.push_back(std::make_unique<FakeParameterController>(fixture.mTable, kFirst + i, nullptr));
    const std::string copy = path + ".copy";
    float value = 0.25f;
    for (auto _ : state) {
        {
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::ifstream in(copy, std::ios::binary);
        std::string read((std::istreambuf_iterator<char>(in)), {});
        benchmark::DoNotOptimize(read.data());
        value = value > 0.5f ? 0.25f : 0.75f;
        for (auto& controller : controllers)
            if (!controller->IsData())
                controller->SetValue(value, false);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_SavePreset(benchmark::State& state)
{
    Fixture fixture;
    bool saved = true;
    for (auto _ : state)
        saved = fixture.mManager->SavePreset("bench", 0, false) && saved;
    state.counters["saved"] = saved ? 1.0 : 0.0;
}

void BM_LoadPreset(benchmark::State& state)
{
    Fixture fixture;
    fixture.mManager->SavePreset("bench", 0, false);
    bool loaded = true;
    for (auto _ : state)
        loaded = fixture.mManager->LoadPreset(0, 0) && loaded;
    state.counters["loaded"] = loaded ? 1.0 : 0.0;
}

} // namespace

BENCHMARK(BM_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePreset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPreset)->Unit(benchmark::kMicrosecond);

// Each operation's time as a multiple of the reference, and against its
// budget (20 ms for 256 parameters).
int main(int argc, char** argv)
{
    // Every file goes below a temporary data root, removed at the end.
    char pattern[] = "/tmp/pv_localpreset_bench_XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 1;
    setenv("POLYVAULT_PROGRAMDATA", root, 1);
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_SavePreset", "BM_LoadPreset"}) {
            report.PrintRatio(name, "BM_Reference");
            std::printf("%s: %.3f ms for %d parameters (budget 20 ms), %s\n", name, report.Seconds(name) * 1e3, kCount,
                        report.Counter(name, name[3] == 'S' ? "saved" : "loaded") == 1.0 ? "ok" : "FAILED");
        }
    });
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return result;
}

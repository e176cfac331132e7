// The eight-position keyboard in the same process, on a folder of key
// pictures drawn at start: 1000 hit tests of a key with the "gui_event"
// category off and on, against the alpha lookup a hit test needs; and a
// press and release of a key (four parts change position) against reading
// one key picture from disk, which the keyboard does only when it makes its
// keys. The hit test's notice is formatted only while its category is on, so
// the first ratio stays near 1.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "KeyImageFolders.h"
#include "widgets/EightPositionsKeyboard.h"

#include "CLog.h"
#include "Resources.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::EightPositionsKeyboard;
using Norvane::JuceNorvaneLib::EightPositionsKeyboardAttributes;
using Norvane::JuceNorvaneLib::EightPositionsKeyboardKey;

constexpr int32_t kFirstParam = 1;
constexpr int kHits = 1000;

std::filesystem::path Root()
{
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    return (root ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) / "eightkeys_bench";
}

void SetGuiEventThreshold(const char* level)
{
    const std::filesystem::path conf = Root() / "log.conf";
    std::ofstream(conf) << "gui_event " << level << "\n";
    CLog::GetInstance().LoadConfFile(conf.string(), "");
}

// Counts the lines instead of showing them.
struct CountingOutput : CLog::Output {
    void Write(const std::string& line) override { mLines += line.empty() ? 0 : 1; }
    long mLines = 0;
};

struct Keys {
    Keys()
    {
        std::filesystem::create_directories(Root());
        KeyImageLayout layout;
        layout.mKeyCount = 12;
        WriteKeyImageFolder((Root() / "keys").string(), layout);
        Norvane::Resources::GetInstance().SetResourcesFolder(Root().string());
        for (int k = 0; k < 12; ++k)
            mTable.AddContinuous(kFirstParam + k, "Key" + std::to_string(k), 0.0f);
        EightPositionsKeyboardAttributes attributes;
        attributes.mImagePath = "keys";
        attributes.mMidiFirst = 60;
        attributes.mKeyCount = 12;
        mKeyboard = std::make_unique<EightPositionsKeyboard>("bench", attributes, &mGenerator, kFirstParam);
        mKeyboard->setBounds(0, 0, 167, 120);
        mKeyboard->InitAsynchronouslyAtTheEnd();
        CLog::GetInstance().SetOutput(&mOutput);
    }
    ~Keys() { CLog::GetInstance().SetOutput(nullptr); }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<EightPositionsKeyboard> mKeyboard;
    CountingOutput mOutput;
};

// Made in main, inside JUCE's set-up, and gone before it ends.
std::unique_ptr<Keys> gKeys;

Keys& Shared()
{
    return *gKeys;
}

// The reference: the pixel a hit test reads.
void BM_AlphaLookup(benchmark::State& state)
{
    EightPositionsKeyboardKey& key = *Shared().mKeyboard->GetLowerKey(62);
    const juce::Image image = key.GetImage();
    for (auto _ : state)
        for (int i = 0; i < kHits; ++i)
            benchmark::DoNotOptimize(image.getPixelAt(i % 23, 80 + i % 40).getAlpha() >= 64);
}

void RunHits(benchmark::State& state, const char* level)
{
    Keys& keys = Shared();
    SetGuiEventThreshold(level);
    EightPositionsKeyboardKey& key = *keys.mKeyboard->GetLowerKey(62);
    keys.mOutput.mLines = 0;
    long rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < kHits; ++i)
            benchmark::DoNotOptimize(key.hitTest(i % 23, 80 + i % 40));
        ++rounds;
    }
    state.counters["records"] = static_cast<double>(keys.mOutput.mLines) / static_cast<double>(rounds);
    SetGuiEventThreshold("warning");
}

void BM_HitTestsCategoryOff(benchmark::State& state)
{
    RunHits(state, "warning");
}

void BM_HitTestsCategoryOn(benchmark::State& state)
{
    RunHits(state, "notice");
}

// A key picture read from its file, as the keyboard does once per position.
void BM_ReadOnePicture(benchmark::State& state)
{
    const juce::File file(juce::String((Root() / "keys" / "key_62" / "lower_pos_1_x_24.png").string()));
    for (auto _ : state)
        benchmark::DoNotOptimize(juce::ImageFileFormat::loadFrom(file));
}

// A press and release of C: C and both parts of D change their pictures.
void BM_PressAndRelease(benchmark::State& state)
{
    Keys& keys = Shared();
    SetGuiEventThreshold("warning");
    for (auto _ : state) {
        keys.mTable.SetValue(2, kFirstParam, 0.5f);
        keys.mTable.SetValue(2, kFirstParam, 0.0f);
    }
}

} // namespace

BENCHMARK(BM_AlphaLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestsCategoryOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestsCategoryOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOnePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressAndRelease)->Unit(benchmark::kMicrosecond);

// Prints the hit tests as multiples of the lookups alone, with the records
// written per 1000 hit tests, and a press and release as a multiple of one
// picture read.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    gKeys = std::make_unique<Keys>();
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_HitTestsCategoryOff", "BM_HitTestsCategoryOn"}) {
            report.PrintRatio(name, "BM_AlphaLookup");
            std::printf("%s: %.0f records per %d hit tests\n", name, report.Counter(name, "records"), kHits);
        }
        report.PrintRatio("BM_PressAndRelease", "BM_ReadOnePicture");
    });
    gKeys.reset();
    return result;
}

// The sampling workstation's instrument browser over 10 000 instruments of a
// synthetic database: a refresh (the query, the identities of its keys and
// the rows' texts) against the bare key query it starts from; and the save
// step of a preset referring to 16 samples, copied into a fresh bank, against
// copying the same files alone. Neither touches an engine.
#include "BenchSummary.h"
#include "SyntheticPresetRows.h"

#include "InstrumentsBrowser.h"
#include "InstrumentsResultList.h"
#include "PalmyreLoaders.h"

#include "MessageLoop.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Samples/AudioSample.h"
#include "SoundFileLibrary.h"
#include "actions/SamplesManager.h"

#include "FakeSamplesHost.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Norvane::JuceNorvaneLib;
using Norvane::Palmyre::SInstrumentResultListRow;

// Sets both the number of preset rows inserted and the number of duration rows, which must agree
// because each duration refers to a preset key.
constexpr int kInstruments = 10000;
constexpr int kSamples = 16;

// Owns a temporary folder with a filled preset database and the controller that reads it. The
// controller is given a pointer to manager, so manager is declared first and outlives it.
struct Library {
    // The process id in the folder name keeps two runs at the same time from sharing a database.
    Library() : folder(fs::temp_directory_path() / ("pv_instrumentbrowser_bench_" + std::to_string(getpid())))
    {
        // A folder left behind under the same process id would otherwise bring its old rows into
        // the counts.
        fs::remove_all(folder);
        fs::create_directories(folder / "presets");
        SPresetBrowserControllerOptions options;
        options.mUpdateSteps = [](PresetBrowserController&) {};
        controller = std::make_unique<PresetBrowserController>((folder / "presets" / "db.db3").string(), &manager,
                                                               std::vector<std::string>{}, options);
        // The update task is waited for by running the message loop in short turns, so that work
        // posted to this thread can proceed. The deadline bounds the wait at 30 seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller->IsUpdateTaskRunning() && std::chrono::steady_clock::now() < end)
            Norvane::Test::RunDispatchLoopFor(5);
        Database& db = controller->GetDatabase();
        // One transaction spans all the inserts; without it each of the 20,000 or so statements
        // would be committed by itself.
        db.Execute("BEGIN");
        Norvane::Bench::InsertSyntheticPresets(db, kInstruments, Norvane::Palmyre::kPalmyreProductId,
                                               (folder / "presets").string(), "");
        // Relies on the synthetic presets having the keys 1 to kInstruments. The durations are
        // spread by a wrapping product: key 1 gets 37, key 5406 gets 200022 % 200000 = 22, key
        // 10000 gets 170000.
        for (int i = 1; i <= kInstruments; ++i)
            db.ExecuteBound("INSERT INTO Preset_Metadata (preset_key, name, value) VALUES (?, 'SampleDuration', ?)",
                            {int64_t(i), std::to_string(i * 37 % 200000)});
        db.Execute("COMMIT");
    }
    ~Library()
    {
        // The controller goes first because its database file lies in the folder removed next.
        controller.reset();
        fs::remove_all(folder);
    }

    fs::path folder;
    IPresetManager manager;
    std::unique_ptr<PresetBrowserController> controller;
};

// Built on the first call and then shared. The benchmarks call it ahead of their loops, so filling
// the database is not timed.
Library& TheLibrary()
{
    static Library library;
    return library;
}

void BM_KeyQuery(benchmark::State& state)
{
    Library& library = TheLibrary();
    for (auto _ : state) {
        // The query text is built inside the loop, so its cost counts towards the reference, as
        // does growing a fresh key list.
        const SqlFragment query = Norvane::Palmyre::BuildInstrumentQuery("", "LOWER(pi.name)", true);
        std::vector<std::string> keys;
        library.controller->GetDatabase().ExecuteBound(query.mText, query.mValues, &Database::AppendAllValues, &keys);
        benchmark::DoNotOptimize(keys);
    }
}

void BM_Refresh(benchmark::State& state)
{
    Library& library = TheLibrary();
    std::vector<PresetDataId> ids;
    std::vector<SInstrumentResultListRow> rows;
    for (auto _ : state) {
        // Takes the same filter, sort expression and direction as BM_KeyQuery; the ratio of the
        // two means something only while they match.
        Norvane::Palmyre::QueryInstruments(*library.controller, "", "LOWER(pi.name)", true, ids, rows);
        benchmark::DoNotOptimize(rows);
    }
    // The count left by the last pass, which shows whether the refresh really covered the whole
    // library.
    state.counters["rows"] = static_cast<double>(rows.size());
}

// ---------------------------------------------------------------- the save step

struct Takes {
    Takes() : folder(fs::temp_directory_path() / ("pv_instrumentsave_bench_" + std::to_string(getpid())))
    {
        // Set before Acquire is called, and the last argument makes it replace a value already in
        // the environment.
        setenv("POLYVAULT_SNDFILE_LIBRARY", "libsndfile.so.1", 1);
        fs::remove_all(folder);
        fs::create_directories(folder / "takes");
        fs::create_directories(folder / "samples");
        auto library = Norvane::PalmyreEngine::SoundFileLibrary::Acquire();
        // One second of a constant level, mono at 44100 Hz. As 16-bit PCM that makes 88,200 bytes
        // of sample data per take.
        std::vector<float> frames(44100, 0.1f);
        for (int i = 0; i < kSamples; ++i) {
            const std::string path = (folder / "takes" / ("take" + std::to_string(i) + ".wav")).string();
            SF_INFO info{};
            info.samplerate = 44100;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            if (SNDFILE* file = library ? library->open(path.c_str(), SFM_WRITE, &info) : nullptr) {
                library->writeFloat(file, frames.data(), static_cast<sf_count_t>(frames.size()));
                library->close(file);
            }
            Norvane::WrapperLib::AudioSample sample;
            sample.SetPath(path);
            // The voice numbers start at 1, so the 16 takes fill Voice1_AudioSampleObject to
            // Voice16_AudioSampleObject.
            preset.mStringValues["Voice" + std::to_string(i + 1) + "_AudioSampleObject"] =
                Norvane::WrapperLib::SerializeAudioSample(sample);
            paths.push_back(path);
        }
        // The pack is left unset here, as BM_SaveStep gives each pass its own.
        preset.mId.mName = "Saved";
        preset.mId.mVariationIndex = 0;
    }
    ~Takes() { fs::remove_all(folder); }

    fs::path folder;
    PresetData preset;
    std::vector<std::string> paths;
};

Takes& TheTakes()
{
    static Takes takes;
    return takes;
}

// Every run writes into a bank of its own.
int NextBank()
{
    // Shared by both benchmarks and kept between calls. The library calls a benchmark function
    // several times, and a counter starting again at 0 would lead BM_CopyFiles to files that
    // exist, which fs::copy_file refuses to overwrite.
    static int bank = 0;
    return bank++;
}

void BM_CopyFiles(benchmark::State& state)
{
    Takes& takes = TheTakes();
    for (auto _ : state) {
        const fs::path destination = takes.folder / "copies" / std::to_string(NextBank());
        // Making the folder is timed too, since a save into a fresh bank also starts without one.
        fs::create_directories(destination);
        for (const std::string& path : takes.paths)
            fs::copy_file(path, destination / fs::path(path).filename());
    }
}

void BM_SaveStep(benchmark::State& state)
{
    Takes& takes = TheTakes();
    Norvane::Test::FakeSamplesHost host;
    Norvane::WrapperLib::SamplesManager samples(&host, {100}, {200}, {300}, (takes.folder / "samples").string());
    Norvane::SoundFileHandle soundFile;
    for (auto _ : state) {
        // Each pass works on its own copy, so the bank name and whatever the save step changes
        // never reach the shared preset. The copying is part of the measured time.
        PresetData preset = takes.preset;
        preset.mId.mPack = "Bank " + std::to_string(NextBank());
        const auto outcome = Norvane::Palmyre::StorePresetSamples(preset, samples, false, soundFile);
        benchmark::DoNotOptimize(outcome);
    }
}

} // namespace

BENCHMARK(BM_KeyQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must exist before the first benchmark runs, because building the library runs the message
    // loop.
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per call), %d instruments, %d samples:\n", kInstruments, kSamples);
        // The names must match the registered ones, as the report finds its medians by them.
        report.PrintRatio("BM_Refresh", "BM_KeyQuery");
        report.PrintMilliseconds("BM_Refresh");
        report.PrintRatio("BM_SaveStep", "BM_CopyFiles");
        report.PrintMilliseconds("BM_SaveStep");
    });
}

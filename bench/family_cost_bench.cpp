// What each instrument family costs the host's audio thread, through the built
// bundle in JUCE's own VST3 hosting, the way a DAW plays it: a fresh instance
// started on a factory preset (each family's Init, the presets with effect
// chains or send buses that used to run every block, and the two-slot
// presets), 48 kHz in blocks of 512, paced at real time while measured. Three
// figures per preset, as the processor time of the rendering thread in its
// render calls per second of audio ("core_fraction", 0.005 is half a percent
// of a core):
//
// - no_key: 3 s after the load, no key ever pressed;
// - after_release: one note (C4, velocity 100, held 1.5 s: 0.5 s, then the
//   second one_voice measures), measured from 2 s after its note-off on;
// - one_voice: the same note held, from 0.5 s after its start;
// - per_voice: four notes held (C3, G3, C4, E4), measured as one_voice, less
//   no_key, a quarter of it: what each sounding voice adds;
// - no_key_warm: no key, right after no_key, block after block with no wait
//   between them: the work itself with its caches warm, much less at the
//   mercy of the machine's other load and power states than the paced
//   figures (for comparing two builds);
// - no_key_cold: no key, right after no_key_warm, each block preceded by a
//   walk over 64 MB instead of a wait: the block meets its code and data out
//   of every cache, as a paced block mostly does, without the sleep and its
//   wake-up. Under `valgrind --tool=callgrind --cache-sim=yes` this second
//   is a profile part of its own (the ".2" file), whose misses tell which
//   of the plug-in's functions reach for memory at rest; the measured
//   second after the release is the ".4" file, and the blocks that
//   PV_FAMILY_COST_PROFILE_AFTER adds after it the ".5" file.
//
// Each preset's measurements are preceded by the reference workload (a fixed
// chain of filters over a second of stereo noise, "Reference/filters") timed
// on the same thread, and every figure is also given as its ratio to that
// reference ("x_reference"), so that runs on different machines compare.
//
// Each preset is followed by the host's floor ("host_floor"): the same
// hosting, blocks and pacing around the hosts' test plug-in, quiet and with
// as many parameters as the product shows the host, whose process call only
// clears its outputs. What JUCE's hosting does per block (the parameter flag
// scan, the event and parameter lists) is in it; no_key less the floor is the
// plug-in's own cost at rest.
#include "BenchSummary.h"
#include "HostedCost.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = pvbench::kHostedRate;
constexpr int kBlock = pvbench::kHostedBlock;
constexpr int kKey = 60;
constexpr float kVelocity = 100.0f / 127.0f;
constexpr double kMeasuredSeconds = 1.0;
constexpr double kHeldSeconds = 0.5;
constexpr double kAfterReleaseSeconds = 2.0;
constexpr double kNoKeyAfterSeconds = 3.0;
constexpr double kWarmSeconds = 4.0;

struct Case {
    const char* label;   // the benchmark's name
    const char* product; // the preset library's product
    const char* preset;  // the factory preset's name
};

const Case kCases[] = {
    {"strumek/init", "Strumek", "Init"},
    {"strumek/echo_clav", "Strumek", "Echo Clav"},
    {"strumek/phased_clav", "Strumek", "Phased Clav"},
    {"tessaly/init", "Tessaly", "Init"},
    {"tessaly/chorus_delay_lead", "Tessaly", "Chorus Delay Lead"},
    {"halvex/init", "Halvex", "Init"},
    {"brisant/init", "Brisant", "Init"},
    {"brisant/driven_amp", "Brisant", "Driven Amp"},
    {"brisant/rotary_fast", "Brisant", "Rotary Fast"},
    {"corvell/init", "Corvell", "Init"},
    {"corvell/ballad_delay", "Corvell", "Ballad Delay"},
    {"dovetail/init", "Ormond Dovetail", "Init"},
    {"orrery/init", "Orrery", "Init"},
    {"pelloran/init", "Pelloran", "Init"},
    {"quillon/init", "Quillon", "Init"},
    {"tyndal/init", "Tyndal", "Init"},
    {"zephon/init", "Zephon", "Init"},
    {"polyvault/tide_and_tines", "Polyvault", "Tide and Tines"},
    {"polyvault/bass_and_keys", "Polyvault", "Bass and Keys"},
    {"polyvault/bell_garden", "Polyvault", "Bell Garden"},
};

using pvbench::Pace;
using pvbench::PresetsFolder;
using pvbench::ReferenceSeconds;

// The preset's path below the presets folder, in the featured list's form;
// empty when the bundle does not ship it.
std::string ListedPath(const Case& c)
{
    for (const auto& entry : juce::RangedDirectoryIterator(PresetsFolder(), false, "*", juce::File::findDirectories)) {
        const juce::String label = entry.getFile().getFileName();
        if (label.startsWith(juce::String(c.product) + " ") &&
            entry.getFile().getChildFile("Factory").getChildFile("Factory").getChildFile(c.preset).existsAsFile())
            return "/" + label.toStdString() + "/Factory/Factory/" + c.preset;
    }
    return {};
}

int Frames(double seconds)
{
    return pvbench::HostedFrames(seconds);
}

// Every block rendered for the current preset, interleaved, when the run
// keeps them (PV_FAMILY_COST_DUMP=<folder>: one raw float file per preset, to
// compare renders of two builds).
std::vector<float>* gKept = nullptr;

double PlayBlocks(PvHost::PluginHost& host, int64_t& position, int frames, const std::vector<PvHost::Note>& notes, Pace pace)
{
    return pvbench::Play(host, position, frames, notes, pace, gKept);
}

double PacingSeconds()
{
    return pvbench::PacingSeconds(kMeasuredSeconds);
}

double gReference = 0.0;

Pace ProfilePace()
{
    return std::getenv("PV_FAMILY_COST_PROFILE_PACED") ? Pace::RealTime : Pace::None;
}

#ifdef PV_VST3_FIXTURE_BUNDLE
// The host's floor with `parameters` host parameters, measured as no_key is
// (and in warmSeconds as no_key_warm, for kWarmSeconds, in coldSeconds as
// no_key_cold); negative when the test plug-in does not load.
double HostFloorSeconds(int parameters, double& warmSeconds, double& coldSeconds)
{
    setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
    setenv("PV_VST3_FIXTURE_PARAMS", std::to_string(parameters).c_str(), 1);
    unsetenv("PV_VST3_FIXTURE_LOG");
    std::vector<float>* kept = std::exchange(gKept, nullptr);
    double seconds = -1.0;
    warmSeconds = 0.0;
    coldSeconds = 0.0;
    {
        PvHost::PluginHost host;
        juce::String error;
        if (host.Load(PV_VST3_FIXTURE_BUNDLE, kRate, kBlock, error)) {
            int64_t position = 0;
            PlayBlocks(host, position, Frames(kNoKeyAfterSeconds), {}, Pace::None);
            seconds = PlayBlocks(host, position, Frames(kMeasuredSeconds), {}, Pace::RealTime);
            warmSeconds = PlayBlocks(host, position, Frames(kWarmSeconds), {}, Pace::None);
            coldSeconds = PlayBlocks(host, position, Frames(kMeasuredSeconds), {}, Pace::Cold);
        }
    }
    gKept = kept;
    unsetenv("PV_VST3_FIXTURE_VARIANT");
    unsetenv("PV_VST3_FIXTURE_PARAMS");
    return seconds;
}
#endif

void Report(benchmark::State& state, const char* name, double cpuSeconds, double audioSeconds)
{
    const double fraction = cpuSeconds / audioSeconds;
    state.counters[std::string(name) + "_core_fraction"] = fraction;
    state.counters[std::string(name) + "_x_reference"] = gReference > 0.0 ? fraction / gReference : 0.0;
}

void BM_Reference(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state)
        seconds = ReferenceSeconds();
    gReference = seconds;
    state.counters["core_fraction"] = seconds;
}

void BM_Pacing(benchmark::State& state)
{
    double fraction = 0.0;
    for (auto _ : state)
        fraction = PacingSeconds();
    state.counters["core_fraction"] = fraction;
}

void BM_Family(benchmark::State& state, const Case& c)
{
    const std::string listed = ListedPath(c);
    if (listed.empty())
        return state.SkipWithError("the bundle ships no such factory preset");
    if (!pvbench::StartOnListed(listed))
        return state.SkipWithError("cannot write the featured list");
    const char* dump = std::getenv("PV_FAMILY_COST_DUMP");
    std::vector<float> kept;
    gKept = dump ? &kept : nullptr;
    int parameters = 0;
    for (auto _ : state) {
        PvHost::PluginHost host;
        juce::String error;
        if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, error))
            return state.SkipWithError(error.toRawUTF8());
        parameters = host.Instance()->getParameters().size();
        if (host.CurrentPresetName() != c.preset)
            return state.SkipWithError(("the plug-in started on " + host.CurrentPresetName()).c_str());
        // Whatever the preset asked of the plug-in's workers (sample loads) is done first.
        host.LeadIn(0.5, kBlock);
        for (int i = 0; i < 4; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        gReference = ReferenceSeconds();

        // No key since the load: the stages holding lines (delays, reverbs)
        // have had them silent for longer than they are.
        int64_t position = 0;
        PlayBlocks(host, position, Frames(kNoKeyAfterSeconds), {}, Pace::None);
        const double noKey = PlayBlocks(host, position, Frames(kMeasuredSeconds), {}, Pace::RealTime);
        const double noKeyWarm = PlayBlocks(host, position, Frames(kWarmSeconds), {}, Pace::None);
        CALLGRIND_DUMP_STATS_AT("before the cold blocks");
        const double noKeyCold = PlayBlocks(host, position, Frames(kMeasuredSeconds), {}, Pace::Cold);
        CALLGRIND_DUMP_STATS_AT("the cold blocks");
        // PV_FAMILY_COST_PROFILE=<seconds>: that much more silence, unpaced, for a profiler to see where it goes;
        // paced with PV_FAMILY_COST_PROFILE_PACED set (caches then go cold between blocks, as in a host).
        if (const char* profile = std::getenv("PV_FAMILY_COST_PROFILE"))
            PlayBlocks(host, position, Frames(std::atof(profile)), {}, ProfilePace());

        const int noteAt = static_cast<int>(position);
        const std::vector<PvHost::Note> note = {{noteAt, Frames(kHeldSeconds + kMeasuredSeconds), kKey, kVelocity}};
        PlayBlocks(host, position, Frames(kHeldSeconds), note, Pace::None);
        const double oneVoice = PlayBlocks(host, position, Frames(kMeasuredSeconds), note, Pace::RealTime);
        PlayBlocks(host, position, Frames(kAfterReleaseSeconds), note, Pace::None);
        CALLGRIND_DUMP_STATS_AT("before the blocks after the release");
        const double afterRelease = PlayBlocks(host, position, Frames(kMeasuredSeconds), note, Pace::RealTime);
        CALLGRIND_DUMP_STATS_AT("the blocks after the release");
        // PV_FAMILY_COST_PROFILE_AFTER=<seconds>: as much more after the note for a profiler, paced with
        // PV_FAMILY_COST_PROFILE_PACED set.
        if (const char* profile = std::getenv("PV_FAMILY_COST_PROFILE_AFTER")) {
            PlayBlocks(host, position, Frames(std::atof(profile)), note, ProfilePace());
            CALLGRIND_DUMP_STATS_AT("the profiled blocks after the release");
        }
        // Four notes held (C3, G3, C4, E4), measured from 0.5 s after they start.
        const int chordAt = static_cast<int>(position);
        std::vector<PvHost::Note> chord;
        for (const int key : {48, 55, 60, 64})
            chord.push_back({chordAt, Frames(kHeldSeconds + kMeasuredSeconds), key, kVelocity});
        PlayBlocks(host, position, Frames(kHeldSeconds), chord, Pace::None);
        const double fourVoices = PlayBlocks(host, position, Frames(kMeasuredSeconds), chord, Pace::RealTime);

        Report(state, "no_key", noKey, kMeasuredSeconds);
        Report(state, "no_key_warm", noKeyWarm, kWarmSeconds);
        Report(state, "no_key_cold", noKeyCold, kMeasuredSeconds);
        Report(state, "after_release", afterRelease, kMeasuredSeconds);
        Report(state, "one_voice", oneVoice, kMeasuredSeconds);
        Report(state, "four_voices", fourVoices, kMeasuredSeconds);
        Report(state, "per_voice", (fourVoices - noKey) / 4.0, kMeasuredSeconds);
        state.counters["reference_seconds"] = gReference;
    }
    gKept = nullptr;
    state.counters["host_parameters"] = parameters;
#ifdef PV_VST3_FIXTURE_BUNDLE
    double floorWarm = 0.0, floorCold = 0.0;
    if (const double floor = HostFloorSeconds(parameters, floorWarm, floorCold); floor >= 0.0) {
        Report(state, "host_floor", floor, kMeasuredSeconds);
        Report(state, "host_floor_warm", floorWarm, kWarmSeconds);
        Report(state, "host_floor_cold", floorCold, kMeasuredSeconds);
    }
#endif
    if (dump) {
        std::string name = c.label;
        std::replace(name.begin(), name.end(), '/', '_');
        if (std::FILE* file = std::fopen((std::string(dump) + "/" + name + ".f32").c_str(), "wb")) {
            std::fwrite(kept.data(), sizeof(float), kept.size(), file);
            std::fclose(file);
        }
    }
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Reference/filters", BM_Reference)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Reference/pacing", BM_Pacing)->Iterations(1)->Unit(benchmark::kMillisecond);
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark((std::string("Family/") + c.label).c_str(),
                                     [&c](benchmark::State& st) { BM_Family(st, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    // The instances write their preferences and database under a data root of their own.
    return pvbench::WithFactoryLibrary("family_cost_bench", PV_BUNDLE_PATH, [&] {
        return benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
            std::printf("reference workload: %.4f s of one core per run\n",
                        report.Counter("Reference/filters", "core_fraction"));
            std::printf("pacing alone (not counted below): %.4f of a core\n",
                        report.Counter("Reference/pacing", "core_fraction"));
            std::printf("%-28s %14s %14s %14s %14s %14s %8s %8s %8s %8s %8s   (fraction of a core; x "
                        "reference in brackets)\n",
                        "preset", "no key", "2 s after end", "one voice", "per voice", "host floor", "ours", "warm",
                        "floor", "cold", "floor");
            for (const Case& c : kCases) {
                const std::string name = std::string("Family/") + c.label;
                if (!report.Has(name))
                    continue;
                auto figure = [&](const char* what) {
                    return report.Counter(name, std::string(what) + "_core_fraction");
                };
                auto ratio = [&](const char* what) {
                    return report.Counter(name, std::string(what) + "_x_reference");
                };
                // The host's floor and no_key less it, when the test plug-in loaded.
                const bool floored = std::isfinite(figure("host_floor"));
                char floor[32] = "-";
                char ours[16] = "-";
                char warmFloor[16] = "-";
                char coldFloor[16] = "-";
                if (floored) {
                    std::snprintf(floor, sizeof(floor), "%6.4f (%5.3f)", figure("host_floor"), ratio("host_floor"));
                    std::snprintf(ours, sizeof(ours), "%7.4f", figure("no_key") - figure("host_floor"));
                    std::snprintf(warmFloor, sizeof(warmFloor), "%7.4f", figure("host_floor_warm"));
                    std::snprintf(coldFloor, sizeof(coldFloor), "%7.4f", figure("host_floor_cold"));
                }
                std::printf(
                    "%-28s %6.4f (%5.3f) %6.4f (%5.3f) %6.4f (%5.3f) %6.4f (%5.3f) %14s %8s %8.4f %8s %8.4f %8s\n",
                    c.label, figure("no_key"), ratio("no_key"), figure("after_release"), ratio("after_release"),
                    figure("one_voice"), ratio("one_voice"), figure("per_voice"), ratio("per_voice"), floor, ours,
                    figure("no_key_warm"), warmFloor, figure("no_key_cold"), coldFloor);
            }
        });
    });
}

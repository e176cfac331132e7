// What every factory preset costs the host's audio thread while nothing
// sounds, through the built bundle in JUCE's own VST3 hosting: a fresh
// instance started on each preset the bundle ships, 48 kHz in blocks of 512,
// the measured seconds paced at real time. Two figures per preset, as the
// processor time of the rendering thread in its render calls per second of
// audio (0.005 is half a percent of a core):
//
// - no_key: 3 s after the load, no key ever pressed;
// - after_silence: four notes (C3, G3, C4, E4, velocity 100, 0.2 s each, one
//   after the other), then the instance plays on unpaced until its output
//   has stayed under -120 dBFS for 2 s, and the next second is measured.
//
// Beside them: how long after the last note-off the output fell under
// -120 dBFS for good ("silent_after_s"; negative when it did not within a
// minute, and the figure is then taken a minute after the note-off), the
// loudest sample of each measured second, and the machine's load average
// when the preset was measured. Each preset's measurements are preceded by
// the reference workload ("Reference/filters" of the family cost bench)
// timed on the same thread, and every figure is also given as its ratio to
// it. --benchmark_filter=Factory/<product label> scans one library.
#include "BenchSummary.h"
#include "HostedCost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using pvbench::HostedFrames;
using pvbench::Pace;

constexpr double kMeasuredSeconds = 1.0;
constexpr double kNoKeyAfterSeconds = 3.0;
constexpr double kSilentForSeconds = 2.0;
constexpr double kLongestTailSeconds = 60.0;
constexpr float kSilence = 1.0e-6f; // -120 dBFS
constexpr double kBudget = 0.005;

struct Preset {
    std::string label; // the library's folder, "Strumek Zorv"
    std::string name;  // the factory preset
    std::string listed;
};

std::vector<Preset>& Presets()
{
    static std::vector<Preset> presets;
    return presets;
}

// Every factory preset of the installed library, by library and name.
void FindPresets()
{
    for (const auto& library :
         juce::RangedDirectoryIterator(pvbench::PresetsFolder(), false, "*", juce::File::findDirectories)) {
        const juce::File factory = library.getFile().getChildFile("Factory").getChildFile("Factory");
        juce::Array<juce::File> files = factory.findChildFiles(juce::File::findFiles, false);
        files.sort();
        for (const juce::File& file : files) {
            const std::string label = library.getFile().getFileName().toStdString();
            const std::string name = file.getFileName().toStdString();
            if (!name.empty() && name[0] != '.')
                Presets().push_back({label, name, "/" + label + "/Factory/Factory/" + name});
        }
    }
    std::sort(Presets().begin(), Presets().end(),
              [](const Preset& a, const Preset& b) { return a.listed < b.listed; });
}

std::vector<PvHost::Note> FourNotes(int64_t at)
{
    std::vector<PvHost::Note> notes = PvHost::MakePhrase(pvbench::kHostedRate);
    for (PvHost::Note& note : notes) {
        note.mStartFrame += static_cast<int>(at);
        note.mVelocity = 100.0f / 127.0f;
    }
    return notes;
}

void BM_Preset(benchmark::State& state, const Preset& preset)
{
    if (!pvbench::StartOnListed(preset.listed))
        return state.SkipWithError("cannot write the featured list");
    for (auto _ : state) {
        PvHost::PluginHost host;
        juce::String error;
        if (!host.Load(PV_BUNDLE_PATH, pvbench::kHostedRate, pvbench::kHostedBlock, error))
            return state.SkipWithError(error.toRawUTF8());
        if (host.CurrentPresetName() != preset.name)
            return state.SkipWithError(("the plug-in started on " + host.CurrentPresetName()).c_str());
        host.LeadIn(0.5, pvbench::kHostedBlock);
        for (int i = 0; i < 4; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        const double reference = pvbench::ReferenceSeconds();
        state.counters["load_average"] = pvbench::LoadAverage();

        int64_t position = 0;
        pvbench::Play(host, position, HostedFrames(kNoKeyAfterSeconds), {}, Pace::None);
        pvbench::Heard noKeyHeard;
        const double noKey = pvbench::Play(host, position, HostedFrames(kMeasuredSeconds), {}, Pace::RealTime,
                                           nullptr, &noKeyHeard, kSilence) /
                             kMeasuredSeconds;

        const std::vector<PvHost::Note> notes = FourNotes(position);
        const int64_t released = notes.back().mStartFrame + notes.back().mLengthFrames;
        pvbench::Heard tail;
        tail.lastLoudEnd = released;
        bool fell = false;
        while (position < released + HostedFrames(kLongestTailSeconds)) {
            pvbench::Play(host, position, pvbench::kHostedBlock, notes, Pace::None, nullptr, &tail, kSilence);
            if (position > released && position - tail.lastLoudEnd >= HostedFrames(kSilentForSeconds)) {
                fell = true;
                break;
            }
        }
        pvbench::Heard afterHeard;
        const double after = pvbench::Play(host, position, HostedFrames(kMeasuredSeconds), notes, Pace::RealTime,
                                           nullptr, &afterHeard, kSilence) /
                             kMeasuredSeconds;

        state.counters["no_key_core_fraction"] = noKey;
        state.counters["no_key_x_reference"] = reference > 0.0 ? noKey / reference : 0.0;
        state.counters["no_key_peak"] = noKeyHeard.peak;
        state.counters["after_silence_core_fraction"] = after;
        state.counters["after_silence_x_reference"] = reference > 0.0 ? after / reference : 0.0;
        state.counters["after_silence_peak"] = afterHeard.peak;
        state.counters["silent_after_s"] =
            fell ? double(std::max<int64_t>(0, tail.lastLoudEnd - released)) / pvbench::kHostedRate : -1.0;
        state.counters["reference_seconds"] = reference;
    }
}

std::string Decibels(double peak)
{
    char text[16];
    if (peak <= 0.0)
        std::snprintf(text, sizeof(text), "zero");
    else
        std::snprintf(text, sizeof(text), "%.0f dB", 20.0 * std::log10(peak));
    return text;
}

void Summary(const benchsummary::MedianReporter& report)
{
    std::printf("fraction of a core per second of audio (x reference in brackets); * over %.3f\n", kBudget);
    std::printf("%-44s %17s %8s %17s %8s %10s %6s\n", "preset", "no key", "peak", "2 s after silence", "peak",
                "silent at", "load");
    int over = 0, measured = 0;
    double worstNoKey = 0.0, worstAfter = 0.0;
    for (const Preset& preset : Presets()) {
        const std::string name = "Factory/" + preset.label + "/" + preset.name;
        if (!report.Has(name))
            continue;
        auto counter = [&](const char* what) { return report.Counter(name, what); };
        const double noKey = counter("no_key_core_fraction");
        const double after = counter("after_silence_core_fraction");
        const double silentAt = counter("silent_after_s");
        ++measured;
        over += (noKey > kBudget) + (after > kBudget);
        worstNoKey = std::max(worstNoKey, noKey);
        worstAfter = std::max(worstAfter, after);
        char silent[16];
        if (silentAt < 0.0)
            std::snprintf(silent, sizeof(silent), "never");
        else
            std::snprintf(silent, sizeof(silent), "%.1f s", silentAt);
        std::printf("%-44s %6.4f%s (%6.3f) %8s %6.4f%s (%6.3f) %8s %10s %6.1f\n",
                    (preset.label + " / " + preset.name).c_str(), noKey, noKey > kBudget ? "*" : " ",
                    counter("no_key_x_reference"), Decibels(counter("no_key_peak")).c_str(), after,
                    after > kBudget ? "*" : " ", counter("after_silence_x_reference"),
                    Decibels(counter("after_silence_peak")).c_str(), silent, counter("load_average"));
    }
    std::printf("%d presets; worst no key %.4f, worst 2 s after silence %.4f; %d figures over %.3f\n", measured,
                worstNoKey, worstAfter, over, kBudget);
}

} // namespace

int main(int argc, char** argv)
{
    // The instances write their preferences and database under a data root of their own.
    return pvbench::WithFactoryLibrary("factory_rest_bench", PV_BUNDLE_PATH, [&] {
        FindPresets();
        benchmark::RegisterBenchmark("Reference/filters",
                                     [](benchmark::State& st) {
                                         double seconds = 0.0;
                                         for (auto _ : st)
                                             seconds = pvbench::ReferenceSeconds();
                                         st.counters["core_fraction"] = seconds;
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        for (const Preset& preset : Presets())
            benchmark::RegisterBenchmark(("Factory/" + preset.label + "/" + preset.name).c_str(),
                                         [&preset](benchmark::State& st) { BM_Preset(st, preset); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        return benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
            // Timed before each preset too: their median when the filter left the reference's own run out.
            double reference = report.Counter("Reference/filters", "core_fraction");
            if (!std::isfinite(reference)) {
                std::vector<double> timed;
                for (const Preset& preset : Presets())
                    if (const std::string name = "Factory/" + preset.label + "/" + preset.name; report.Has(name))
                        timed.push_back(report.Counter(name, "reference_seconds"));
                reference = benchsummary::MedianReporter::Median(timed);
            }
            std::printf("reference workload: %.4f s of one core per run; load average at the end %.1f\n",
                        reference, pvbench::LoadAverage());
            Summary(report);
        });
    });
}

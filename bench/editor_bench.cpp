// The plug-in's editor in JUCE's own VST3 hosting (the test host's JUCE copy,
// never the plug-in's): the time from asking for the editor to its first
// completed paint (the skin's probe colours on the screen), the first open
// reported apart from the later ones, and the CPU an open editor takes while
// nothing changes, over 10 s, against the same host without an editor.
// Without a display it runs itself again under xvfb-run.
#include "BenchSummary.h"
#include "PluginHost.h"
#include "X11Probe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kLaterOpens = 10;
constexpr double kIdleSeconds = 10.0;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pump(double seconds)
{
    const double end = WallSeconds() + seconds;
    while (WallSeconds() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

// Milliseconds from the request to the first paint; negative when it never came.
double OpenUntilPainted(PvHost::PluginHost& host, const pvtest::XProbe& probe)
{
    const double start = WallSeconds();
    juce::AudioProcessorEditor* editor = host.OpenEditor(40, 40);
    if (!editor)
        return -1.0;
    while (WallSeconds() - start < 10.0) {
        const auto origin = editor->getScreenPosition();
        if (pvtest::ShowsSkinAt(probe, origin.x, origin.y))
            return (WallSeconds() - start) * 1e3;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return -1.0;
}

void BM_Editor(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    pvtest::XProbe probe;
    if (!probe.IsOpen())
        return state.SkipWithError("no X display");
    PvHost::PluginHost host;
    juce::String error;
    if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, error))
        return state.SkipWithError(error.toRawUTF8());
    Pump(0.2);
    for (auto _ : state) {
        const double first = OpenUntilPainted(host, probe);
        host.CloseEditor();
        Pump(0.05);
        std::vector<double> later;
        for (int i = 0; i < kLaterOpens; ++i) {
            later.push_back(OpenUntilPainted(host, probe));
            host.CloseEditor();
            Pump(0.05);
        }
        if (first < 0.0 || *std::min_element(later.begin(), later.end()) < 0.0)
            return state.SkipWithError("the editor did not paint");

        // Idle: the same host, first without an editor, then with one open.
        const double before = ProcessCpuSeconds();
        Pump(kIdleSeconds);
        const double without = ProcessCpuSeconds() - before;
        OpenUntilPainted(host, probe);
        Pump(0.5);
        const double opened = ProcessCpuSeconds();
        Pump(kIdleSeconds);
        const double with = ProcessCpuSeconds() - opened;
        host.CloseEditor();

        std::sort(later.begin(), later.end());
        state.counters["first_open_ms"] = first;
        state.counters["open_ms"] = later[later.size() / 2];
        state.counters["slowest_open_ms"] = later.back();
        state.counters["idle_cpu_percent"] = 100.0 * (with - without) / kIdleSeconds;
        state.counters["host_idle_cpu_percent"] = 100.0 * without / kIdleSeconds;
    }
}

BENCHMARK(BM_Editor)->Name("Editor/open_and_idle")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> child = benchsummary::RerunUnderVirtualDisplay(argc, argv, "PV_EDITOR_BENCH_CHILD"))
        return *child;
    // The instance writes its preferences and database under a data root of its own.
    char root[] = "/tmp/pv_editor_bench_XXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("POLYVAULT_PROGRAMDATA", root, 1);
    const int result = benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        const char* name = "Editor/open_and_idle";
        if (!report.Has(name))
            return;
        std::printf("%s: first open %.1f ms, later opens %.1f ms (slowest %.1f, under 300 expected), "
                    "idle editor %.2f %% of one core (under 2 expected; host alone %.2f %%)\n",
                    name, report.Counter(name, "first_open_ms"), report.Counter(name, "open_ms"),
                    report.Counter(name, "slowest_open_ms"), report.Counter(name, "idle_cpu_percent"),
                    report.Counter(name, "host_idle_cpu_percent"));
    });
    std::filesystem::remove_all(root);
    return result;
}

// Resident memory of plug-in instances in one process, the way a host holds
// them: the built bundle loaded through JUCE's VST3 hosting, prepared at
// 48 kHz, with the west-coast synthesizer, the clavichord, the reed piano, the
// tine piano, the modular, the poly synthesizer, the expander synth, the
// semi-modular synthesizer, the sampling workstation or the digital
// workstation on slot 1 and a few blocks played. The sampling workstation is
// also measured alone, with slot 2 emptied, and started on its factory
// "Tine Piano" with slot 2 empty. The digital workstation is
// measured three times: with its content defaults over slot 1, and started on
// a factory preset of its own with slot 2 empty, its largest (eleven partials
// of one frame each, whose wave tables are built once it is loaded) and its
// Init (one partial); the two preset runs differ by what the partials' tables
// take.
// It reports what the first instance adds to the process ("first_mb") and
// what each further instance of eight adds ("further_mb", the median step),
// and the same with no instrument chosen: the instances then play what a
// fresh data root starts on, the first factory preset, which fills slots 1
// and 2, so the steps of the other runs are against that. The reference is
// the process itself before the first instance (the host and its JUCE
// copy). Each count runs in a child process of its own, so that one does not
// inherit the other's libraries and freed memory.
#include "BenchSummary.h"
#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kInstances = 8;
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr const char* kMarker = "pv-resident-mb";
// The factory presets the instances start on, in the featured list's form
// (below the presets folder), by the negative numbers of their runs: the
// digital workstation's with the most partials and its Init, and the
// sampling workstation's electric piano.
constexpr const char* kWorkstationPresets[] = {"/Tyndal Zorv/Factory/Factory/Choir Pad",
                                               "/Tyndal Zorv/Factory/Factory/Init",
                                               "/Halvex Zorv/Factory/Factory/Tine Piano"};
constexpr int kWorkstation = 15;
constexpr int kSamplingWorkstation = 26;

// Resident set of the process, in megabytes.
double ResidentMegabytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0.0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0.0;
}

// With PV_MEMORY_SMAPS naming a folder, the child also copies its memory map
// there after each figure (smaps-0 before the first instance, smaps-N after
// the Nth), for telling what each instance's resident memory is made of.
void CopyMemoryMap(int instances)
{
    const char* folder = std::getenv("PV_MEMORY_SMAPS");
    if (!folder || !*folder)
        return;
    // Read in chunks: a file under /proc reports no size.
    std::FILE* in = std::fopen("/proc/self/smaps", "r");
    std::FILE* out = std::fopen((std::string(folder) + "/smaps-" + std::to_string(instances)).c_str(), "w");
    char chunk[65536];
    size_t n = 0;
    while (in && out && (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        std::fwrite(chunk, 1, n, out);
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
}

void Settle()
{
    for (int i = 0; i < 4; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

// Gives this process a data root of its own whose featured list names the
// preset every instance starts on, with the factory library that holds it
// copied there, as an install puts it.
bool StartOn(const std::string& listed)
{
    const juce::File root =
        juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {})).getChildFile("child");
    root.deleteRecursively();
    const juce::File presets = root.getChildFile("Norvane/Presets");
    const juce::String library =
        juce::String(listed).fromFirstOccurrenceOf("/", false, false).upToFirstOccurrenceOf("/", false, false);
    if (!presets.createDirectory() ||
        !juce::File(PV_BUNDLE_PATH)
             .getChildFile("Contents/preset")
             .getChildFile(library)
             .copyDirectoryTo(presets.getChildFile(library)) ||
        !presets.getChildFile("presets.featured.xml")
             .replaceWithText(juce::String("<rootnode version=\"1000000\"><item path=\"") + listed + "\"/></rootnode>"))
        return false;
    setenv("POLYVAULT_PROGRAMDATA", root.getFullPathName().toRawUTF8(), 1);
    return true;
}

// The child: loads the instances one by one and prints the resident memory
// before the first and after each. A negative instrument is the workstation
// started on one of its factory presets (slot 2 empty).
// With `alone` slot 2 is emptied after the instrument is chosen.
int MeasureInstances(int instrument, bool alone)
{
    const bool preset = instrument < 0 && -instrument <= static_cast<int>(std::size(kWorkstationPresets));
    const std::string listed = preset ? kWorkstationPresets[-instrument - 1] : "";
    if (instrument < 0 && (!preset || !StartOn(listed)))
        return 1;
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<PvHost::PluginHost>> hosts;
    // Each figure on a line of its own behind a marker: a library may print
    // on standard output too (the tine piano's logger reports a missing
    // configuration file there).
    std::printf("\n%s %.3f\n", kMarker, ResidentMegabytes());
    CopyMemoryMap(0);
    const std::vector<PvHost::Note> notes = {{0, kBlock * 8, 48, 0.8f}};
    // PV_MEMORY_INSTANCES sets another count for a child run by hand (under a
    // heap profiler, one instance shows what the first one loads).
    const char* count = std::getenv("PV_MEMORY_INSTANCES");
    const int instances = count && std::atoi(count) > 0 ? std::atoi(count) : kInstances;
    for (int i = 0; i < instances; ++i) {
        auto host = std::make_unique<PvHost::PluginHost>();
        juce::String error;
        if (!host->Load(PV_BUNDLE_PATH, kRate, kBlock, error) ||
            (instrument > 0 && !host->ChooseInstrument(instrument)) || (alone && !host->ChooseInstrument(0, 2)) ||
            (preset &&
             host->CurrentPresetName() != juce::String(listed).fromLastOccurrenceOf("/", false, false).toStdString()))
            return 1;
        Settle();
        host->Render(notes, kBlock * 16, kBlock);
        Settle();
        hosts.push_back(std::move(host));
        std::printf("\n%s %.3f\n", kMarker, ResidentMegabytes());
        CopyMemoryMap(static_cast<int>(hosts.size()));
    }
    std::fflush(stdout);
    hosts.clear();
    return 0;
}

void BM_Instances(benchmark::State& state, int instrument, bool alone = false)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return state.SkipWithError("no path of the benchmark program");
    for (auto _ : state) {
        const std::string command =
            std::string("'") + self + "' --instances-of " + std::to_string(instrument) + (alone ? " --alone" : "");
        std::FILE* child = popen(command.c_str(), "r");
        if (!child)
            return state.SkipWithError("the child process did not start");
        std::vector<double> resident;
        char line[4096];
        const size_t marker = std::strlen(kMarker);
        while (std::fgets(line, sizeof(line), child))
            if (std::strncmp(line, kMarker, marker) == 0 && line[marker] == ' ')
                resident.push_back(std::atof(line + marker + 1));
        if (pclose(child) != 0 || resident.size() != kInstances + 1)
            return state.SkipWithError("the child process failed");
        std::vector<double> steps;
        for (int i = 2; i <= kInstances; ++i)
            steps.push_back(resident[i] - resident[i - 1]);
        std::sort(steps.begin(), steps.end());
        state.counters["first_mb"] = resident[1] - resident[0];
        state.counters["further_mb"] = steps[steps.size() / 2];
        state.counters["largest_further_mb"] = steps.back();
        state.counters["eight_mb"] = resident[kInstances] - resident[0];
    }
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Memory/west_coast", [](benchmark::State& st) { BM_Instances(st, 27); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/clavichord", [](benchmark::State& st) { BM_Instances(st, 23); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/reed_piano", [](benchmark::State& st) { BM_Instances(st, 9); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/tine_piano", [](benchmark::State& st) { BM_Instances(st, 17); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/modular", [](benchmark::State& st) { BM_Instances(st, 2); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/poly_synth", [](benchmark::State& st) { BM_Instances(st, 6); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/expander", [](benchmark::State& st) { BM_Instances(st, 8); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/semi_modular", [](benchmark::State& st) { BM_Instances(st, 5); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/sampling_workstation",
                                 [](benchmark::State& st) { BM_Instances(st, kSamplingWorkstation); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/sampling_workstation_alone",
                                 [](benchmark::State& st) { BM_Instances(st, kSamplingWorkstation, true); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/sampling_workstation_preset",
                                 [](benchmark::State& st) { BM_Instances(st, -3); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/workstation", [](benchmark::State& st) { BM_Instances(st, kWorkstation); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/workstation_preset", [](benchmark::State& st) { BM_Instances(st, -1); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/workstation_init", [](benchmark::State& st) { BM_Instances(st, -2); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/no_instrument", [](benchmark::State& st) { BM_Instances(st, 0); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || (argc == 4 && std::string(argv[3]) == "--alone")) && std::string(argv[1]) == "--instances-of")
        return MeasureInstances(std::atoi(argv[2]), argc == 4);
    // The instances write their preferences and database under a data root of
    // their own.
    char root[] = "/tmp/pv_memory_bench_XXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("POLYVAULT_PROGRAMDATA", root, 1);
    const int result = benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        for (const char* name :
             {"Memory/west_coast", "Memory/clavichord", "Memory/reed_piano", "Memory/tine_piano", "Memory/modular",
              "Memory/poly_synth", "Memory/expander", "Memory/semi_modular", "Memory/sampling_workstation",
              "Memory/sampling_workstation_alone", "Memory/sampling_workstation_preset", "Memory/workstation",
              "Memory/workstation_preset", "Memory/workstation_init", "Memory/no_instrument"}) {
            if (!report.Has(name))
                continue;
            std::printf("%s: first instance %.1f MB, each further instance %.1f MB (largest %.1f), eight %.1f MB\n",
                        name, report.Counter(name, "first_mb"), report.Counter(name, "further_mb"),
                        report.Counter(name, "largest_further_mb"), report.Counter(name, "eight_mb"));
        }
    });
    std::filesystem::remove_all(root);
    return result;
}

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
// Each family is also measured alone, started on its Init, and the
// two-slot presets started on each of them.
// It reports what the first instance adds to the process ("first_mb") and
// what each further instance of eight adds ("further_mb", the median step),
// and the same with no instrument chosen: the instances then play what a
// fresh data root starts on, the first factory preset, which fills slots 1
// and 2, so the steps of the other runs are against that. The reference is
// the process itself before the first instance (the host and its JUCE
// copy). Each count runs in a child process of its own, so that one does not
// inherit the other's libraries and freed memory, and again in a child that
// first freed one large block ("*_after_free_mb"): glibc then raises its
// dynamic mmap threshold to that block's size and serves every later block
// below it from the heap, as in a host whose scan instance freed its rings;
// what an instance holds then no longer depends on the allocator leaving
// untouched pages out of the resident set.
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
// digital workstation's with the most partials and its Init, the sampling
// workstation's electric piano, then each family alone on its Init (slot 2
// empty) and the two-slot presets, which run as "Memory/preset/<library>/<name>".
constexpr const char* kStartPresets[] = {"/Tyndal Zorv/Factory/Factory/Choir Pad",
                                         "/Tyndal Zorv/Factory/Factory/Init",
                                         "/Halvex Zorv/Factory/Factory/Tine Piano",
                                         "/Brisant Zorv2/Factory/Factory/Init",
                                         "/Corvell Zorv/Factory/Factory/Init",
                                         "/Halvex Zorv/Factory/Factory/Init",
                                         "/Ormond Dovetail Zorv/Factory/Factory/Init",
                                         "/Orrery Zorv3/Factory/Factory/Init",
                                         "/Pelloran Zorv3/Factory/Factory/Init",
                                         "/Quillon Zorv2/Factory/Factory/Init",
                                         "/Strumek Zorv/Factory/Factory/Init",
                                         "/Tessaly Zorv3/Factory/Factory/Init",
                                         "/Tyndal Zorv/Factory/Factory/Init",
                                         "/Zephon Zorv3/Factory/Factory/Init",
                                         "/Polyvault 3/Factory/Factory/Tide and Tines",
                                         "/Polyvault 3/Factory/Factory/Bass and Keys",
                                         "/Polyvault 3/Factory/Factory/Bell Garden",
                                         "/Polyvault 3/Factory/Factory/Pluck Duo"};
constexpr int kFirstNamedPreset = 4;
// The block the "after free" children free first: the largest whose release
// still raises glibc's threshold (DEFAULT_MMAP_THRESHOLD_MAX, 32 MB on 64-bit
// systems), so that any block below it comes from the heap afterwards.
constexpr size_t kFreedBlockBytes = (32u << 20) - (1u << 20);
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

// "Memory/preset/Polyvault 3/Tide and Tines" for the run of the start preset `preset`.
std::string PresetRunName(int preset)
{
    const juce::String listed(kStartPresets[preset - 1]);
    return "Memory/preset/" + listed.fromFirstOccurrenceOf("/", false, false).upToFirstOccurrenceOf("/", false, false).toStdString() +
           "/" + listed.fromLastOccurrenceOf("/", false, false).toStdString();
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
int MeasureInstances(int instrument, bool alone, bool freedLargeBlock)
{
    if (freedLargeBlock) {
        void* block = std::malloc(kFreedBlockBytes);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    const bool preset = instrument < 0 && -instrument <= static_cast<int>(std::size(kStartPresets));
    const std::string listed = preset ? kStartPresets[-instrument - 1] : "";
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

// The resident figures a child printed (before the first instance and after
// each); empty when it failed.
std::vector<double> ChildFigures(const std::string& self, int instrument, bool alone, bool freedLargeBlock)
{
    const std::string command = "'" + self + "' --instances-of " + std::to_string(instrument) +
                                (alone ? " --alone" : "") + (freedLargeBlock ? " --freed-large-block" : "");
    std::FILE* child = popen(command.c_str(), "r");
    if (!child)
        return {};
    std::vector<double> resident;
    char line[4096];
    const size_t marker = std::strlen(kMarker);
    while (std::fgets(line, sizeof(line), child))
        if (std::strncmp(line, kMarker, marker) == 0 && line[marker] == ' ')
            resident.push_back(std::atof(line + marker + 1));
    if (pclose(child) != 0 || resident.size() != kInstances + 1)
        return {};
    return resident;
}

void Report(benchmark::State& state, const std::vector<double>& resident, const std::string& suffix)
{
    std::vector<double> steps;
    for (int i = 2; i <= kInstances; ++i)
        steps.push_back(resident[i] - resident[i - 1]);
    std::sort(steps.begin(), steps.end());
    state.counters["first" + suffix] = resident[1] - resident[0];
    state.counters["further" + suffix] = steps[steps.size() / 2];
    state.counters["largest_further" + suffix] = steps.back();
    state.counters["eight" + suffix] = resident[kInstances] - resident[0];
}

void BM_Instances(benchmark::State& state, int instrument, bool alone = false)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return state.SkipWithError("no path of the benchmark program");
    for (auto _ : state) {
        const std::vector<double> fresh = ChildFigures(self, instrument, alone, false);
        const std::vector<double> afterFree = ChildFigures(self, instrument, alone, true);
        if (fresh.empty() || afterFree.empty())
            return state.SkipWithError("the child process failed");
        Report(state, fresh, "_mb");
        Report(state, afterFree, "_after_free_mb");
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
    for (int preset = kFirstNamedPreset; preset <= static_cast<int>(std::size(kStartPresets)); ++preset)
        benchmark::RegisterBenchmark(PresetRunName(preset).c_str(),
                                     [preset](benchmark::State& st) { BM_Instances(st, -preset); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--instances-of") {
        bool alone = false, freed = false;
        for (int i = 3; i < argc; ++i) {
            alone = alone || std::string(argv[i]) == "--alone";
            freed = freed || std::string(argv[i]) == "--freed-large-block";
        }
        return MeasureInstances(std::atoi(argv[2]), alone, freed);
    }
    // The instances write their preferences and database under a data root of
    // their own.
    char root[] = "/tmp/pv_memory_bench_XXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("POLYVAULT_PROGRAMDATA", root, 1);
    const int result = benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        std::printf("%-44s %22s %22s\n", "", "fresh process", "after a large free");
        std::printf("%-44s %7s %7s %6s %7s %7s %6s   (MB)\n", "instances of", "first", "further", "most", "first",
                    "further", "most");
        for (const std::string& name : report.Names()) {
            auto mb = [&](const char* what) { return report.Counter(name, what); };
            std::printf("%-44s %7.1f %7.1f %6.1f %7.1f %7.1f %6.1f\n", name.c_str(), mb("first_mb"), mb("further_mb"),
                        mb("largest_further_mb"), mb("first_after_free_mb"), mb("further_after_free_mb"),
                        mb("largest_further_after_free_mb"));
        }
    });
    std::filesystem::remove_all(root);
    return result;
}

// What a resting keyboard instrument costs once the host skips it: the tine
// and reed pianos, the clavichord and the expander synth through their
// libraries in the bundle, each on factory presets loaded by their values
// (Init's, then the preset's), at 48 kHz in 32-frame blocks. Three seconds
// after the load, or two seconds after one note (C4, held 0.5 s) has died,
// one second of audio is timed run as blocks ("run") and as the host runs a
// resting engine ("skipped": its rest question, then SkipBlock whenever it
// rests, the block otherwise). Figures are processor time of the rendering
// thread per second of audio, and the ratio to a reference workload timed
// in the same run (one fixed biquad over a second of stereo noise); "rests"
// is the share of the timed blocks that were skipped.
#include "BundleProcessor.h"
#include "CorePercent.h"
#include "PatchPlayer.h"

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane::Processor;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kFrames = 32;
constexpr int kBlocksPerSecond = static_cast<int>(kRate / kFrames);

struct Family {
    const char* label;
    const char* folder;  // the library's folder in the bundle
    const char* library;
    const char* product; // the preset folder, and the prefix of the values' names ("" for none)
    bool prefixed;
};

const Family kFamilies[] = {
    {"brisant", "Brisant Zorv2", "brisantProcessor.dll", "Brisant", true},
    {"corvell", "Corvell Zorv", "corvellProcessor.dll", "Corvell", true},
    {"strumek", "Strumek Zorv", "strumekProcessor.dll", "Strumek", false},
    {"quillon", "Quillon Zorv2", "quillonProcessor.dll", "Quillon", true},
};

struct Case {
    int family;
    const char* preset;
};

const Case kCases[] = {{0, "Init"}, {0, "Driven Amp"},  {0, "Rotary Fast"}, {1, "Init"},
                       {1, "Ballad Delay"}, {2, "Init"}, {2, "Echo Clav"},  {2, "Phased Clav"},
                       {3, "Init"}};

IProcessorFactory* FactoryOf(const Family& f)
{
    static IProcessorFactory* factories[4] = {};
    const size_t i = static_cast<size_t>(&f - kFamilies);
    if (!factories[i])
        factories[i] = pvbench::BundleFactory(f.folder, f.library);
    return factories[i];
}

std::string DescriptionName(const Family& f, const char* name)
{
    if (!f.prefixed)
        return name;
    std::string out = std::string(f.product) + "_";
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

struct Instance {
    std::unique_ptr<IProcessor_V3> p;
    IProcessorRest* rest = nullptr;
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};

    Instance(IProcessorFactory& factory, const Family& f, const char* preset)
    {
        p.reset(static_cast<IProcessor_V3*>(factory.CreateProcessor()));
        p->Initialize(nullptr, false);
        float rate = kRate;
        p->Setup(&rate);
        rest = dynamic_cast<IProcessorRest*>(p.get());
        const std::filesystem::path folder = std::filesystem::path(PV_SOURCE_DIR) / "data/presets" / f.product;
        for (const char* file : {"Init", preset}) {
            const pvtest::PatchFile patch = pvtest::ReadPatchFile(folder / (std::string(file) + ".patch"));
            for (bool choices : {true, false})
                for (const auto& [name, value] : patch.values) {
                    if ((name.find("FX") != std::string::npos && name.find("slot") != std::string::npos) != choices)
                        continue;
                    for (uint32_t id = 0; id < p->GetParameterCount(); ++id) {
                        ParamInfo info;
                        if (p->GetParameterInfo(id, &info) && DescriptionName(f, info.mName) == name) {
                            p->SetParameter(id, std::stof(value));
                            break;
                        }
                    }
                }
        }
    }
    ProcessData_V3 Record()
    {
        ProcessData_V3 data{};
        data.mHeaderV3.mSampleRate = kRate;
        data.mHeaderV3.mTempo = 120.0f;
        data.mHeader = data.mHeaderV3;
        data.mOutputs = outputs;
        data.mNumOutputs = 2;
        data.mNumSamples = kFrames;
        return data;
    }
    void Run()
    {
        ProcessData_V3 data = Record();
        p->BeginBlock();
        p->EndParameterChanges();
        p->ProcessBlock(&data);
        benchmark::DoNotOptimize(left.data());
    }
    // As the host runs it: skipped while it rests. True when skipped.
    bool Host()
    {
        if (rest && rest->IsResting()) {
            ProcessData_V3 data = Record();
            data.mOutputs = nullptr;
            rest->SkipBlock(&data);
            return true;
        }
        Run();
        return false;
    }
    void Seconds(double s)
    {
        for (int b = 0; b < static_cast<int>(s * kBlocksPerSecond); ++b)
            Host();
    }
    void Key(bool on)
    {
        NorvaneMIDIPacket m{};
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = 60;
        m.mData2 = on ? 100 : 0;
        m.mSize = 3;
        p->ProcessMidiEvent(&m);
    }
};

double gReference = 0.0;

void BM_Reference(benchmark::State& state)
{
    static const pvbench::StereoNoise noise(7, 0.3f, static_cast<int>(kRate));
    float h[2][4] = {};
    int64_t ns = 0;
    for (auto _ : state) {
        const int64_t start = pvbench::ThreadCpuNanoseconds();
        pvbench::ReferenceBiquad<32>(noise.l.data(), noise.r.data(), kBlocksPerSecond, h);
        ns += pvbench::ThreadCpuNanoseconds() - start;
    }
    pvbench::ReportCorePercent(state, ns, true, gReference, "x_biquad");
}

void Measure(benchmark::State& state, const Case& c, bool afterNote, bool skipped)
{
    const Family& f = kFamilies[c.family];
    IProcessorFactory* factory = FactoryOf(f);
    if (!factory) {
        state.SkipWithError("the bundle's library is missing");
        return;
    }
    Instance in(*factory, f, c.preset);
    if (afterNote) {
        in.Seconds(0.5);
        in.Key(true);
        in.Seconds(0.5);
        in.Key(false);
        in.Seconds(2.0);
    } else {
        in.Seconds(3.0);
    }
    int64_t ns = 0, blocks = 0, rests = 0;
    for (auto _ : state) {
        const int64_t start = pvbench::ThreadCpuNanoseconds();
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            if (skipped)
                rests += in.Host() ? 1 : 0;
            else
                in.Run();
        }
        ns += pvbench::ThreadCpuNanoseconds() - start;
        blocks += kBlocksPerSecond;
    }
    double unused = 0.0;
    pvbench::ReportCorePercent(state, ns, false, unused, "x_biquad");
    state.counters["x_biquad"] = gReference > 0.0 ? double(ns) * 1e-9 / double(state.iterations()) / gReference : 0.0;
    state.counters["rests"] = blocks > 0 ? double(rests) / double(blocks) : 0.0;
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Reference/biquad", BM_Reference)->Unit(benchmark::kMillisecond);
    for (const Case& c : kCases)
        for (bool afterNote : {false, true})
            for (bool skipped : {false, true}) {
                const std::string name = std::string(kFamilies[c.family].label) + "/" + c.preset + "/" +
                                         (afterNote ? "after_note" : "no_key") + "/" + (skipped ? "skipped" : "run");
                benchmark::RegisterBenchmark(name.c_str(), [c, afterNote, skipped](benchmark::State& state) {
                    Measure(state, c, afterNote, skipped);
                })->Unit(benchmark::kMillisecond);
            }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();

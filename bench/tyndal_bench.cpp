// The engine library's table math and its parameter table build, each against a
// reference in the same run: exp2 and log2 against the C library, the table
// build against copying the finished table, an engine's construction and
// sample-rate change against clearing the same amount of memory.
#include "CTyndalWorker.h"
#include "CorePercent.h"
#include "TyndalEnvelope.h"
#include "TyndalMath.h"
#include "TyndalParamTable.h"
#include "TyndalWaveTables.h"
#ifdef TYNDAL_BENCH_ENGINE_FOLDER
#include "Resources.h"
#include "TyndalProcessor.h"
#endif

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Arguments spread over the range the synthesis uses.
std::vector<float> Arguments(float lo, float hi)
{
    std::vector<float> v(1024);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(v.size());
    return v;
}

void BM_TyndalExp2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(-20.0f, 20.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tyndal::Exp2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_TyndalExp2);

void BM_ReferenceExp2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(-20.0f, 20.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::exp2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_ReferenceExp2);

void BM_TyndalLog2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(1e-4f, 1e4f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tyndal::Log2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_TyndalLog2);

void BM_ReferenceLog2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(1e-4f, 1e4f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::log2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_ReferenceLog2);

struct TableStorage {
    std::vector<TyndalParamRow> rows = std::vector<TyndalParamRow>(Tyndal::kParamCount + 1);
    std::vector<signed char> decimals = std::vector<signed char>(Tyndal::kParamCount);
    std::vector<char> pool = std::vector<char>(Tyndal::kParamNamePoolSize);
};

void BM_TyndalBuildParamTable(benchmark::State& state)
{
    TableStorage s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Tyndal::BuildParamTable(s.rows.data(), s.decimals.data(), s.pool.data(), Tyndal::kParamNamePoolSize));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TyndalBuildParamTable)->Unit(benchmark::kMicrosecond);

// Reference: copying the finished rows and their names.
void BM_ReferenceCopyParamTable(benchmark::State& state)
{
    TableStorage s;
    const TyndalParamRow* table = Tyndal::ParamTable();
    for (auto _ : state) {
        std::memcpy(s.rows.data(), table, sizeof(TyndalParamRow) * (Tyndal::kParamCount + 1));
        char* out = s.pool.data();
        for (int i = 0; i < Tyndal::kParamCount; ++i) {
            const size_t n = std::strlen(table[i].name) + 1;
            std::memcpy(out, table[i].name, n);
            out += n;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceCopyParamTable)->Unit(benchmark::kMicrosecond);

// One engine stays alive so that the worker thread is not started and
// stopped by every construction.
struct KeepWorker {
    Tyndal::TyndalOverallBlock block;
    std::unique_ptr<Tyndal::CTyndalWorker> engine = std::make_unique<Tyndal::CTyndalWorker>(&block);
};

void BM_TyndalConstructEngine(benchmark::State& state)
{
    KeepWorker keep;
    for (auto _ : state) {
        Tyndal::TyndalOverallBlock block;
        auto engine = std::make_unique<Tyndal::CTyndalWorker>(&block);
        benchmark::DoNotOptimize(engine.get());
        engine->Detach();
    }
}
BENCHMARK(BM_TyndalConstructEngine)->Unit(benchmark::kMillisecond);

void BM_TyndalSetSampleRate(benchmark::State& state)
{
    KeepWorker keep;
    float rate = 44100.0f;
    for (auto _ : state) {
        keep.engine->SetSampleRate(rate);
        rate = rate == 44100.0f ? 48000.0f : 44100.0f;
    }
}
BENCHMARK(BM_TyndalSetSampleRate)->Unit(benchmark::kMicrosecond);

// Reference: allocating and clearing the memory of an engine and its pools.
void BM_ReferenceClearEngineMemory(benchmark::State& state)
{
    const size_t bytes = sizeof(Tyndal::CTyndalWorker) + 1000 * (sizeof(Tyndal::TyndalVoice) +
                                                                 sizeof(Tyndal::TyndalPartialVoice));
    for (auto _ : state) {
        std::unique_ptr<char[]> memory(new char[bytes]);
        std::memset(memory.get(), 0, bytes);
        benchmark::DoNotOptimize(memory.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceClearEngineMemory)->Unit(benchmark::kMillisecond);

// A note-on and its note-off of a timbre with twelve sounding partials (voice
// and twelve partial voices taken, started, released and freed again).
void BM_TyndalNoteOnOff(benchmark::State& state)
{
    KeepWorker keep;
    Tyndal::CTyndalWorker& e = *keep.engine;
    char name[32];
    for (int p = 1; p <= 12; ++p) {
        std::snprintf(name, sizeof(name), "PartialVolume %d", p);
        e.SetParameterValue(e.FindParameter(name), 1.0f);
    }
    const uint8_t on[3] = {0x90, 60, 100};
    const uint8_t off[3] = {0x80, 60, 0};
    for (auto _ : state) {
        e.MidiEvent(3, on);
        e.MidiEvent(3, off);
        e.FreeVoice(e.voiceGroup().all.head);
    }
}
BENCHMARK(BM_TyndalNoteOnOff);

// Reference: the same two messages copied into a plain event list.
void BM_ReferenceMidiCopy(benchmark::State& state)
{
    uint8_t list[2][3];
    const uint8_t on[3] = {0x90, 60, 100};
    for (auto _ : state) {
        std::memcpy(list[0], on, 3);
        std::memcpy(list[1], on, 3);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ReferenceMidiCopy);

// One 1 ms tick of a decaying envelope, against a plain ramp of the same samples.
void BM_TyndalEnvelopeTick(benchmark::State& state)
{
    Tyndal::TyndalEnvelopeSettings settings;
    settings.initialDecay = 30.0f;
    settings.sustain = 0.0f;
    Tyndal::TyndalEnvelope env;
    env.Configure(settings, 44100.0f, 44);
    env.Start();
    for (auto _ : state) {
        env.Run(44);
        if (env.Done())
            env.Start();
        benchmark::DoNotOptimize(env.value);
    }
}
BENCHMARK(BM_TyndalEnvelopeTick);

void BM_ReferenceRampTick(benchmark::State& state)
{
    float value = 1.0f;
    for (auto _ : state) {
        for (int i = 0; i < 44; ++i)
            value -= 1e-7f;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReferenceRampTick);

} // namespace

// The render: one second of audio at 44.1 kHz in blocks of 256, with 12
// partials per note, one oscillator and FM on, against a reference that runs
// a plain table sine per partial voice into the same buffers.
struct RenderRig {
    Tyndal::TyndalOverallBlock block;
    std::unique_ptr<Tyndal::CTyndalWorker> e = std::make_unique<Tyndal::CTyndalWorker>(&block);

    explicit RenderRig(int notes, bool modulated = false)
    {
        for (int p = 1; p <= 12; ++p) {
            Set(("PartialVolume " + std::to_string(p)).c_str(), 1.0f);
            Set(("PartialMod " + std::to_string(p)).c_str(), 0.3f);
            if (modulated) {
                // Vibrato at a 1 ms tick, tremolo, and repeat at 10 Hz.
                Plain(("PartialVibratoRate " + std::to_string(p)).c_str(), 12.0f);
                Plain(("PartialVibratoCDepth " + std::to_string(p)).c_str(), 0.5f);
                Plain(("PartialTremoloRate " + std::to_string(p)).c_str(), 4.0f);
                Plain(("PartialTremoloDepth " + std::to_string(p)).c_str(), 50.0f);
            }
        }
        if (modulated) {
            Set("TimbreRepeat", 1.0f);
            Plain("TimbreRepeatRate", 10.0f);
        }
        e->SetSampleRate(44100.0f);
        std::vector<float> l(256), r(256);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!e->TablesReady() && std::chrono::steady_clock::now() < end) {
            e->Render(l.data(), r.data(), 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int n = 0; n < notes; ++n) {
            const uint8_t m[3] = {0x90, static_cast<uint8_t>(24 + n % 100), 100};
            e->MidiEvent(3, m);
        }
    }
    void Set(const char* name, float v) { e->SetParameterValue(e->FindParameter(name), v); }
    void Plain(const char* name, float plain)
    {
        const int row = e->FindParameter(name);
        e->SetParameterValue(row, e->PlainToValue(row, plain));
    }
};

double gSineSeconds[128] = {};
double gRenderSeconds[128] = {};

void BM_ReferenceSinePartials(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0)) * 12;
    std::vector<float> l(256), r(256);
    std::vector<float> table(16385);
    for (int i = 0; i <= 16384; ++i)
        table[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * M_PI * i / 16384.0));
    std::vector<float> phases(static_cast<size_t>(voices), 0.0f);
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += 256) {
            std::memset(l.data(), 0, sizeof(float) * 256);
            std::memset(r.data(), 0, sizeof(float) * 256);
            for (int v = 0; v < voices; ++v) {
                float ph = phases[static_cast<size_t>(v)];
                const float inc = 16384.0f * (55.0f + static_cast<float>(v)) / 44100.0f;
                for (int n = 0; n < 256; ++n) {
                    ph += inc;
                    if (ph >= 16384.0f)
                        ph -= 16384.0f;
                    const float c = table[static_cast<size_t>(ph)];
                    l[static_cast<size_t>(n)] += c * 0.1f;
                    r[static_cast<size_t>(n)] += c * 0.1f;
                }
                phases[static_cast<size_t>(v)] = ph;
            }
            benchmark::DoNotOptimize(l.data());
        }
    }
    pvbench::ReportCorePercent(state, pvbench::ThreadCpuNanoseconds() - start, true, gSineSeconds[state.range(0)],
                               "x_sine");
}
BENCHMARK(BM_ReferenceSinePartials)->Arg(0)->Arg(1)->Arg(16)->Arg(83)->Unit(benchmark::kMillisecond);

void BM_TyndalRender(benchmark::State& state)
{
    RenderRig rig(static_cast<int>(state.range(0)));
    std::vector<float> l(256), r(256);
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += 256)
            rig.e->Render(l.data(), r.data(), 256);
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["partial_voices"] = static_cast<double>(1000 - rig.e->partialVoicePool().freeCount());
    const int64_t spent = pvbench::ThreadCpuNanoseconds() - start;
    gRenderSeconds[state.range(0)] = double(spent) * 1e-9 / double(state.iterations());
    pvbench::ReportCorePercent(state, spent, false, gSineSeconds[state.range(0)], "x_sine");
}
// No notes, one, 16, and every one of the 1000 partial voices (83 notes).
BENCHMARK(BM_TyndalRender)->Arg(0)->Arg(1)->Arg(16)->Arg(83)->Unit(benchmark::kMillisecond);

// The same with vibrato, tremolo and repeat on every partial, for no notes,
// one, 16 and every partial voice: core_percent stays within a tenth over the
// plain render's budgets (1, 2, 20 and 100 % of a core); x_plain is the ratio
// to the plain render of as many notes, most of it the vibrato's and the
// tremolo's millisecond ticks, each of which starts a new span.
void BM_TyndalRenderModulated(benchmark::State& state)
{
    RenderRig rig(static_cast<int>(state.range(0)), true);
    std::vector<float> l(256), r(256);
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += 256)
            rig.e->Render(l.data(), r.data(), 256);
        benchmark::DoNotOptimize(l.data());
    }
    pvbench::ReportCorePercent(state, pvbench::ThreadCpuNanoseconds() - start, false, gRenderSeconds[state.range(0)],
                               "x_plain");
}
BENCHMARK(BM_TyndalRenderModulated)->Arg(0)->Arg(1)->Arg(16)->Arg(83)->Unit(benchmark::kMillisecond);

// A worst-case timbre's tables at the default format (8 bits, oversampling 6):
// every frame of every partial enabled with its own 24 harmonics, against
// filling the same tables with the float sum of their harmonics.
void WorstCaseTimbre(Tyndal::TyndalTimbre& t)
{
    Tyndal::SetTimbreDefaults(t);
    for (int p = 0; p < Tyndal::kPartials; ++p)
        for (int f = 0; f < Tyndal::kFrames; ++f) {
            Tyndal::TyndalFrame& frame = t.partials[p].frames[f];
            frame.values[0] = 1.0f;
            // Distinct inputs for every frame and kind: nothing is shared.
            for (int h = 0; h < Tyndal::kHarmonics; ++h) {
                frame.carrierCoefficients[h] = 0.3f + 0.02f * static_cast<float>(p) + 0.01f * static_cast<float>(h);
                frame.modulatorCoefficients[h] = 0.4f + 0.02f * static_cast<float>(p) + 0.01f * static_cast<float>(h);
                frame.carrierPhases[h] = frame.modulatorPhases[h] = 0.02f * static_cast<float>(h);
            }
            frame.carrierPhases[0] = static_cast<float>(f) / 250.0f;
            frame.modulatorPhases[0] = static_cast<float>(f + 100) / 250.0f;
        }
    Tyndal::UpdateTimbreAll(t);
}

double gFloatTablesSeconds = 0.0;

void BM_ReferenceFloatTables(benchmark::State& state)
{
    auto t = std::make_unique<Tyndal::TyndalTimbre>();
    WorstCaseTimbre(*t);
    std::vector<float> samples(16385);
    float a[Tyndal::kHarmonics], ph[Tyndal::kHarmonics];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < Tyndal::kPartials; ++p)
            for (int f = 0; f < Tyndal::kFrames; ++f)
                for (Tyndal::TableKind kind : {Tyndal::TableKind::kCarrier, Tyndal::TableKind::kModulator}) {
                    Tyndal::FrameInputs(t->partials[p].frames[f], kind, a, ph);
                    Tyndal::SynthesiseTable(samples.data(), 14, 16, a, ph, 0.0f, 1.0f);
                    benchmark::DoNotOptimize(samples.data());
                }
        gFloatTablesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(gFloatTablesSeconds);
    }
}
BENCHMARK(BM_ReferenceFloatTables)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TyndalBuildWorstCaseTimbre(benchmark::State& state)
{
    auto t = std::make_unique<Tyndal::TyndalTimbre>();
    WorstCaseTimbre(*t);
    Tyndal::TyndalOverallBlock overall;
    Tyndal::SetOverallDefaults(overall);
    Tyndal::UpdateOverallAll(overall);
    for (auto _ : state) {
        Tyndal::TyndalPartialTables partials[Tyndal::kPartials];
        std::atomic<bool> flag{false}, pending{false};
        Tyndal::TyndalWaveTables tables;
        const Tyndal::TyndalTableHandover h{partials, &flag, &pending};
        const auto start = std::chrono::steady_clock::now();
        tables.Request();
        while (tables.BuildWaveTables(&overall, *t, h)) {
            for (Tyndal::TyndalPartialTables& pt : partials) {
                if (!pt.tablesPending)
                    continue;
                (pt.carrierPending ? pt.carrier : pt.modulator) = pt.pending;
                pt.pending = nullptr;
                pt.carrierPending = pt.modulatorPending = pt.tablesPending = 0;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["tables"] = tables.tableCount();
        state.counters["x_float"] = gFloatTablesSeconds > 0.0 ? seconds / gFloatTablesSeconds : 0.0;
        tables.ReleaseAllWaveSets(partials);
    }
}
BENCHMARK(BM_TyndalBuildWorstCaseTimbre)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Block times of one note while the worker rebuilds every table, against the
// same note with an idle worker: the p99 ratio shows how much the build
// disturbs the render.
double P99(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<size_t>(0.99 * static_cast<double>(v.size() - 1))];
}

void BM_TyndalRenderWhileBuilding(benchmark::State& state)
{
    RenderRig rig(1);
    std::vector<float> l(256), r(256);
    auto blocks = [&](int count, bool rebuild) {
        std::vector<double> times;
        float depth = 0.5f;
        for (int i = 0; i < count; ++i) {
            if (rebuild && i % 200 == 0) {
                depth = depth == 0.5f ? 1.0f : 0.5f; // 12 or 24 bits: every table again
                rig.Set("TimbreBitDepth", depth);
            }
            const int64_t start = pvbench::ThreadCpuNanoseconds();
            rig.e->Render(l.data(), r.data(), 256);
            times.push_back(static_cast<double>(pvbench::ThreadCpuNanoseconds() - start));
            // Blocks at about real-time pace, so that the worker runs beside them.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return P99(times);
    };
    for (auto _ : state) {
        const double idle = blocks(1000, false);
        const double building = blocks(1000, true);
        state.counters["p99_idle_us"] = idle * 1e-3;
        state.counters["p99_building_us"] = building * 1e-3;
        state.counters["x_idle"] = idle > 0.0 ? building / idle : 0.0;
    }
}
BENCHMARK(BM_TyndalRenderWhileBuilding)->Iterations(1)->Unit(benchmark::kMillisecond);

// A one-harmonic edit from the parameter layer until the render plays the new
// carrier set (after its cross-fade when a note sounds), rendering 256-frame
// blocks at real-time pace; the ratio is against the length of one block.
void BM_TyndalOneHarmonicEditInstalls(benchmark::State& state)
{
    RenderRig rig(static_cast<int>(state.range(0)));
    std::vector<float> l(256), r(256);
    const auto block = std::chrono::microseconds(5805);
    const int row = rig.e->FindParameter("PartialCCoeff_2 1");
    float amount = 0.5f;
    for (auto _ : state) {
        const Tyndal::WaveSet* before = rig.e->partialTables(0).carrier;
        amount = amount == 0.5f ? 0.25f : 0.5f;
        const auto start = std::chrono::steady_clock::now();
        rig.e->SetParameterValue(row, amount);
        auto next = start;
        while (rig.e->partialTables(0).carrier == before && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
            rig.e->Render(l.data(), r.data(), 256);
            next += block;
            std::this_thread::sleep_until(next);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["x_block"] = seconds / 0.005805;
    }
}
// With no note (the set is swapped at once) and with one (1000-sample cross-fade).
BENCHMARK(BM_TyndalOneHarmonicEditInstalls)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

#ifdef TYNDAL_BENCH_ENGINE_FOLDER
// The processor over the loaded engine library at 48 kHz in 256-frame records
// (32-frame blocks inside), 12 partials per note, one oscillator each and FM
// on: first the engine's own Render of the same notes (the reference), then
// the processor with every slot bypassed (x_engine: the processor's overhead
// is (x_engine - 1) times the engine's share of a core), then with 1, 2 and 3
// slots running the reverb. Arguments: notes (0, 1, 83), reverb slots.
struct ProcessorRig {
    std::unique_ptr<Norvane::Tyndal::Tyndal2Processor> p;
    std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);
    float* channels[2] = {};
    Norvane::Processor::ProcessData_V3 data{};

    ProcessorRig(int notes, int reverbs)
    {
        static const bool added = [] {
            Norvane::Resources::GetInstance().AddNewResourcesPath(TYNDAL_BENCH_ENGINE_FOLDER);
            return true;
        }();
        (void)added;
        p = std::make_unique<Norvane::Tyndal::Tyndal2Processor>();
        p->Initialize(nullptr, false);
        CTyndal* e = p->Engine();
        if (e == nullptr)
            return;
        for (int k = 1; k <= 12; ++k) {
            e->SetParameterValue(e->FindParameter(("PartialVolume " + std::to_string(k)).c_str()), 1.0f);
            e->SetParameterValue(e->FindParameter(("PartialMod " + std::to_string(k)).c_str()), 0.3f);
        }
        const uint32_t n = p->EngineParameterCount();
        for (int s = 0; s < 3; ++s) {
            const uint32_t base = n + static_cast<uint32_t>(s) * Norvane::Tyndal::kFxSlotParameters;
            p->SetParameter(base, s < reverbs ? 0.75f : 0.0f); // kind 5, the reverb
            p->SetParameter(base + 1, s < reverbs ? 1.0f : 0.0f);
        }
        float rate = 48000.0f;
        p->Setup(&rate);
        channels[0] = left.data();
        channels[1] = right.data();
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        data.mNumSamples = 256;
        data.mHeaderV3.mSampleRate = 48000.0f;
        data.mHeaderV3.mTempo = 120.0f;
        // Offline blocks build every table before the notes start.
        data.mHeaderV3.mOffline = 1;
        p->ProcessBlock(&data);
        data.mHeaderV3.mOffline = 0;
        for (int k = 0; k < notes; ++k) {
            const uint8_t m[3] = {0x90, static_cast<uint8_t>(24 + k % 100), 100};
            e->MidiEvent(3, m);
        }
    }
    ~ProcessorRig()
    {
        if (p)
            p->Terminate();
    }
};

double gEngineSeconds48[128] = {};

void BM_TyndalEngineAt48k(benchmark::State& state)
{
    ProcessorRig rig(static_cast<int>(state.range(0)), 0);
    CTyndal* e = rig.p->Engine();
    if (e == nullptr) {
        state.SkipWithError("no engine library");
        return;
    }
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += 32)
            e->Render(rig.left.data(), rig.right.data(), 32);
        benchmark::DoNotOptimize(rig.left.data());
    }
    pvbench::ReportCorePercent(state, pvbench::ThreadCpuNanoseconds() - start, true,
                               gEngineSeconds48[state.range(0)], "x_engine");
}
BENCHMARK(BM_TyndalEngineAt48k)->Arg(0)->Arg(1)->Arg(83)->Unit(benchmark::kMillisecond);

void BM_TyndalProcessor(benchmark::State& state)
{
    ProcessorRig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (rig.p->Engine() == nullptr) {
        state.SkipWithError("no engine library");
        return;
    }
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += 256)
            rig.p->ProcessBlock(&rig.data);
        benchmark::DoNotOptimize(rig.left.data());
    }
    pvbench::ReportCorePercent(state, pvbench::ThreadCpuNanoseconds() - start, false,
                               gEngineSeconds48[state.range(0)], "x_engine");
}
BENCHMARK(BM_TyndalProcessor)
    ->Args({0, 0})->Args({1, 0})->Args({83, 0})
    ->Args({0, 1})->Args({0, 2})->Args({0, 3})
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();

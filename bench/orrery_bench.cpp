// The poly voice's modules per 32-sample block at 44.1, 48 and 96 kHz: each
// module alone (ADSR, point envelope, vector mixer, voice amplifier,
// panorama), and the five together as one voice's set, for 1 and 32 voices,
// every module sounding (envelopes held or looping, four sources mixed).
//
// Reference in the same run: one plain gain over a 32-sample block
// ("Orrery/reference_block"). The summary gives each figure as the share of
// one core per second of audio (limits at 44.1 kHz for the set: 0.05 % with
// one voice, 1.7 % with 32) and its ratio to the reference.
#include "BenchSummary.h"

#include "voice/AdsrEnvelope.h"
#include "voice/Panoramic.h"
#include "voice/PointEnvelope.h"
#include "voice/VectorMixer.h"
#include "voice/VoiceAmp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Orrery;

// port points at the object's own buffer, so a Signal has to stay where it was constructed; a
// copy's port would still refer to the original's buffer.
struct Signal {
    BlockBuffer buffer{};
    PortSignal port;
    Signal(int32_t kind, float value)
    {
        port.buffer = &buffer;
        port.sourceKind = kind;
        // Alternates the sign from sample to sample: 0.1 gives 0.1, -0.1, 0.1 and so on.
        for (int k = 0; k < kBlock; ++k)
            buffer.s[k] = value * (k % 2 ? -1.0f : 1.0f);
    }
};

// One voice's modules, wired as the voice wires them: the mixer of four
// sources into the amplifier (ADSR and point envelope on its gain), into the
// panorama (moved by the mixer's X).
struct VoiceSet {
    CEnvelopeADSR adsr;
    CPointEnvelope points;
    CMixerVS mixer;
    CVoiceAmp amp;
    CPanoramic pan;
    float scratch[kBlock] = {};

    // Works in two stages: each module is initialised and set, then they are wired. The gate and
    // sources are passed by address and shared by all voices, so they must stay in place as long
    // as the voices render.
    void Init(BufferPool& pool, const PortSignal* gate, Signal (&sources)[4])
    {
        adsr.Init(&pool);
        adsr.RecomputeCoefficients();
        adsr.SetAttackTime(5.0f);
        adsr.SetDecayTime(200.0f);
        adsr.SetSustain(0.7f);
        adsr.SetReleaseTime(300.0f);
        points.Init(&pool);
        points.SetLevel(0, 0.2f);
        points.SetLevel(3, 0.6f);
        points.SetLoopMode(4);
        mixer.Init(&pool);
        mixer.SetEnvelopeOn(true);
        mixer.SetLoopMode(5);
        for (int kind = 1; kind <= 5; ++kind)
            mixer.SetTime(kind, 40.0f);
        mixer.SetPoint(1, 1.0f, 0.0f);
        mixer.SetPoint(2, 1.0f, 1.0f);
        mixer.SetPoint(3, 0.0f, 1.0f);
        amp.InitVoiceAmp(&pool);
        pan.Init(&pool);

        // One gate drives both envelopes and the mixer, so they start together.
        adsr.SetGateSource(gate);
        points.SetGateSource(gate);
        mixer.SetGateSource(gate);
        PortSignal* env = adsr.AcquireOutput();
        env->sourceKind = kSourceControl;
        PortSignal* vol = points.AcquireOutput();
        vol->sourceKind = kSourceControl;
        // The mixer numbers its sources from 1, the array from 0.
        for (int i = 0; i < 4; ++i)
            mixer.ConnectSource(i + 1, &sources[i].port);
        amp.ConnectInput(1, mixer.AcquireAudioOutput());
        // The second argument names the input and is repeated in SetGainAmount to address it: 1 is
        // the ADSR, 2 the point envelope. The pan input below uses 3 in the same way.
        amp.AddGainInput(env, 1);
        amp.SetGainAmount(1, 1.0f, 0);
        amp.AddGainInput(vol, 2);
        amp.SetGainAmount(2, 1.0f, 1);
        amp.SetCombinationMode(4);
        amp.SetState(CVoiceAmp::kRunning);
        pan.ConnectInput(amp.AcquireAmpOutput());
        // The returned ports are not needed here; both outputs are acquired so that the panorama
        // has its two sides in use.
        pan.AcquirePanOutput(0);
        pan.AcquirePanOutput(1);
        pan.AddPanInput(mixer.XOutput(), 3);
        pan.SetPanAmount(3, 0.3f);
    }
    // Follows the wiring: envelopes and mixer first, then the amplifier that reads them, then the
    // panorama. In another order a module would work on signals from the block before.
    void Render()
    {
        adsr.Process();
        points.Process();
        mixer.Process();
        amp.RenderVoiceAmp(scratch);
        pan.RenderPanorama();
    }
};

struct Bench {
    // Declared first and so destroyed last, after the voices that were initialised with it.
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    Signal gate{kSourceSignal, 1.0f};
    Signal sources[4] = {Signal(kSourceSignal, 0.1f), Signal(kSourceSignal, 0.2f), Signal(kSourceSignal, 0.3f),
                         Signal(kSourceSignal, 0.4f)};
    // Sized once in the constructor and not grown afterwards, because Init wires modules inside
    // each element to one another.
    std::vector<VoiceSet> voices;

    // The 100 warm-up blocks are 3200 samples, about 73 ms at 44.1 kHz and 33 ms at 96 kHz, well
    // past the 5 ms attack.
    Bench(float rate, int count) : voices(count)
    {
        gate.port.buffer->s[0] = 1.0f;
        // Signal's constructor filled the gate with alternating signs; a held note needs it at 1
        // throughout.
        for (float& s : gate.buffer.s)
            s = 1.0f;
        // Set before the voices are initialised, so that their set-up happens at the rate being
        // measured.
        SetEngineSampleRate(rate);
        for (VoiceSet& v : voices)
            v.Init(*pool, &gate.port, sources);
        // Past the note's start, into the sounding segments.
        for (int b = 0; b < 100; ++b)
            for (VoiceSet& v : voices)
                v.Render();
    }
};

float RateOf(const benchmark::State& state)
{
    return static_cast<float>(state.range(0));
}

// One iteration renders one block for all voices, so the 32-voice time is for the whole set, not
// per voice.
void VoiceSetBlock(benchmark::State& state)
{
    Bench bench(RateOf(state), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        for (VoiceSet& v : bench.voices)
            v.Render();
        benchmark::ClobberMemory();
    }
}

// The full voice is built and warmed up, but only one module runs in the loop; its inputs keep the
// contents of the last warm-up block. Numbers 0 to 3 pick as shown, and other values fall to the
// panorama.
template <int Module> void ModuleBlock(benchmark::State& state)
{
    Bench bench(RateOf(state), 1);
    VoiceSet& v = bench.voices[0];
    for (auto _ : state) {
        if constexpr (Module == 0)
            v.adsr.Process();
        else if constexpr (Module == 1)
            v.points.Process();
        else if constexpr (Module == 2)
            v.mixer.Process();
        else if constexpr (Module == 3)
            v.amp.RenderVoiceAmp(v.scratch);
        else
            v.pan.RenderPanorama();
        benchmark::ClobberMemory();
    }
}

void ReferenceBlock(benchmark::State& state)
{
    float in[kBlock], out[kBlock];
    for (int k = 0; k < kBlock; ++k)
        in[k] = 0.01f * k;
    float gain = 0.5f;
    for (auto _ : state) {
        // Makes the compiler treat the gain as unknown on each pass, so the products cannot be
        // computed once ahead of the loop.
        benchmark::DoNotOptimize(gain);
        for (int k = 0; k < kBlock; ++k)
            out[k] = in[k] * gain;
        benchmark::DoNotOptimize(out);
    }
}

// Used both to register and to summarise, which keeps the looked-up names in step with the
// registered ones.
const int kBenchRates[] = {44100, 48000, 96000};
// These must match the names registered below, since Summary builds its lookups from them.
const char* const kModules[] = {"adsr", "points", "mixer", "amp", "pan"};

void Register()
{
    benchmark::RegisterBenchmark("Orrery/reference_block", ReferenceBlock);
    for (const int rate : kBenchRates) {
        for (const int voices : {1, 32})
            benchmark::RegisterBenchmark("Orrery/voice_set", VoiceSetBlock)->Args({rate, voices});
        benchmark::RegisterBenchmark("Orrery/adsr", ModuleBlock<0>)->Arg(rate);
        benchmark::RegisterBenchmark("Orrery/points", ModuleBlock<1>)->Arg(rate);
        benchmark::RegisterBenchmark("Orrery/mixer", ModuleBlock<2>)->Arg(rate);
        benchmark::RegisterBenchmark("Orrery/amp", ModuleBlock<3>)->Arg(rate);
        benchmark::RegisterBenchmark("Orrery/pan", ModuleBlock<4>)->Arg(rate);
    }
}

void Summary(const benchsummary::MedianReporter& r)
{
    const std::string reference = "Orrery/reference_block";
    for (const int rate : kBenchRates) {
        // At 44.1 kHz this is 44100 / 32 = 1378.125, so a block time of 1 microsecond prints as
        // about 0.1378 percent of a core.
        const double blocksPerSecond = rate / static_cast<double>(kBlock);
        auto line = [&](const std::string& name, const char* limit) {
            const double seconds = r.Seconds(name);
            // A missing or unusable figure prints no line at all.
            if (!std::isfinite(seconds))
                return;
            std::printf("%s : %.4f %% of one core%s\n", name.c_str(), seconds * blocksPerSecond * 100.0, limit);
            r.PrintRatio(name, reference);
        };
        const std::string at = "/" + std::to_string(rate);
        // The limits apply to 44.1 kHz only. They are printed beside the figure, not compared with
        // it.
        const bool base = rate == 44100;
        line("Orrery/voice_set" + at + "/1", base ? " (limit 0.05 %)" : "");
        line("Orrery/voice_set" + at + "/32", base ? " (limit 1.7 %)" : "");
        for (const char* module : kModules)
            line(std::string("Orrery/") + module + at, "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Registration happens at run time here, so it has to come before the benchmarks are run.
    Register();
    return benchsummary::Main(argc, argv, 5, Summary);
}

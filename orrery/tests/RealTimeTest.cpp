/*
 * Builds a set of voice modules and effects over one buffer pool, then renders 2000 blocks while a
 * guard counts allocations, locks and exceptions. Sources feed consumers through signal pointers
 * that are connected once during setup, so the loop only renders and moves the gate. The guard is
 * created after the setup, which is free to allocate. The sound itself is not checked; the three
 * counts are the whole result.
 */
#include "VoiceTestKit.h"

#include "RealTimeGuard.h"
#include "voice/AdsrEnvelope.h"
#include "voice/AnalogOsc.h"
#include "voice/Effects.h"
#include "voice/Lfo.h"
#include "voice/VoiceFilter.h"
#include "voice/WaveOsc.h"
#include "voice/NoiseSource.h"
#include "voice/Panoramic.h"
#include "voice/PointEnvelope.h"
#include "voice/VectorMixer.h"
#include "voice/VoiceAmp.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

// A voice's worth of modules wired together, played through note on and off:
// block processing allocates, locks and throws nothing.
TEST(VoiceModulesRealTime, BlockProcessingAllocatesNothing)
{
    // Declared before the modules that receive its raw pointer, so it is destroyed after them.
    auto pool = std::make_unique<BufferPool>();
    CEnvelopeADSR adsr;
    CPointEnvelope points;
    CMixerVS mixer;
    CVoiceAmp amp;
    CPanoramic pan;
    adsr.Init(pool.get());
    adsr.RecomputeCoefficients();
    points.Init(pool.get());
    mixer.Init(pool.get());
    amp.InitVoiceAmp(pool.get());
    pan.Init(pool.get());

    // The modules are given the address of this signal, so the later gate.Set calls reach all
    // three of them without reconnecting.
    Source gate(kSourceSignal, 0.0f);
    Source osc[4] = {Source(kSourceSignal, 0.1f), Source(kSourceSignal, 0.2f), Source(kSourceSignal, 0.3f),
                     Source(kSourceSignal, 0.4f)};
    adsr.SetGateSource(&gate.signal);
    points.SetGateSource(&gate.signal);
    mixer.SetGateSource(&gate.signal);
    PortSignal* env = adsr.AcquireOutput();
    // The kind is changed before the envelope is connected to the amp gain and the ladder cutoff,
    // so both connections are made with a control source.
    env->sourceKind = kSourceControl;
    PortSignal* vol = points.AcquireOutput();
    for (int i = 0; i < 4; ++i)
        mixer.ConnectSource(i + 1, &osc[i].signal);
    mixer.SetEnvelopeOn(true);
    mixer.SetLoopMode(4);
    points.SetLoopMode(5);
    PortSignal* mix = mixer.AcquireAudioOutput();
    amp.ConnectInput(1, mix);
    amp.AddGainInput(env, 1);
    amp.SetGainAmount(1, 1.0f, 0);
    amp.AddGainInput(vol, 2);
    amp.SetGainAmount(2, 1.0f, 1);
    amp.SetCombinationMode(4);
    amp.SetState(CVoiceAmp::kRunning);
    pan.ConnectInput(amp.AcquireAmpOutput());
    pan.AcquirePanOutput(0);
    pan.AcquirePanOutput(1);
    pan.AddPanInput(mixer.XOutput(), 3);
    pan.SetPanAmount(3, 0.5f);
    CNoiseSource noise;
    noise.InitNoise(pool.get());
    noise.SetSeed(10000000u);
    const PortSignal* white = noise.AcquireNoiseOutput(CNoiseSource::kWhite);
    amp.ConnectInput(2, noise.AcquireNoiseOutput(CNoiseSource::kPink));
    CLfo lfo;
    lfo.InitLfo(pool.get());
    lfo.SetFreeRate(3.0f);
    lfo.AcquireLfoOutput(CLfo::kSine);
    lfo.AcquireLfoOutput(CLfo::kTriangle);
    // Index -1 selects the main gain list, which applies whatever index RenderNoise is given.
    noise.AddGainInput(lfo.AcquireLfoOutput(CLfo::kSum), 5, -1);
    noise.SetGainAmount(5, 0.5f, -1);
    CTableOsc spread;
    // The table oscillator is stepped once per block, so its rate is the block rate, not the
    // sample rate.
    spread.InitTableOsc(44100.0f / kBlock);
    auto chorus = std::make_unique<CStereoChorus>();
    chorus->InitChorus(44100.0f);
    chorus->SetChorus(0.4f, 2, 0.6f, 0.7f);
    auto echo = std::make_unique<CEchoDelay>();
    echo->InitEcho(44100.0f);
    echo->SetFeedback(0.4f);
    echo->SetDelay(120.0f);
    // The chorus and the echo are not fed by the voice; they work on these two arrays, which start
    // silent.
    float left[kBlock] = {}, right[kBlock] = {};
    CAnalogOsc analog;
    analog.InitAnalogOsc(2, 3, pool.get());
    analog.SetSwitches(true, true, true);
    analog.SetFrequency(110.0f);
    analog.AddWidthInput(lfo.AcquireLfoOutput(CLfo::kSine), 9);
    analog.SetWidthAmount(9, 0.2f);
    // Audio-rate FM and the triangle integrated from the pulse.
    analog.AddFrequencyInput(white, 8);
    analog.SetFrequencyAmount(8, 0.5f);
    analog.AcquireOscOutput(CAnalogOsc::kTriangle);
    analog.AcquireOscOutput(CAnalogOsc::kMixed);
    analog.AcquireOscOutput(CAnalogOsc::kSaw);
    analog.Arm();
    CVoiceFilter ladder, svf;
    ladder.InitFilter(44100.0f, pool.get());
    ladder.SetVariant(4);
    ladder.SetResonance(3.2);
    ladder.AddAudioInput(analog.AcquireOscOutput(CAnalogOsc::kMixed), 1);
    ladder.SetAudioGain(1, 0.8f);
    ladder.AddCutoffInput(env, 2);
    ladder.SetCutoffAmount(2, 24.0f);
    // And an oscillator on the cutoff, followed per sample.
    ladder.AddCutoffInput(analog.AcquireOscOutput(CAnalogOsc::kSaw), 3);
    ladder.SetCutoffAmount(3, 6.0f);
    ladder.AcquireFilterOutput();
    svf.InitFilter(44100.0f, pool.get());
    svf.SetVariant(5);
    svf.SetType(CVoiceFilter::kNotch);
    svf.AddAudioInput(noise.AcquireNoiseOutput(CNoiseSource::kWhite), 1);
    svf.AcquireFilterOutput();
    // Both filters are handed the same scratch arrays, which is fine here because nothing reads
    // them afterwards.
    float filterScratch[2][kBlock];
    CWaveOsc wave;
    wave.InitWaveOsc(2, pool.get());
    wave.SetBaseFrequency(80.0f);
    wave.SetWavePosition(0.6f);
    wave.AddPitchInput(lfo.AcquireLfoOutput(CLfo::kSine), 1);
    wave.SetPitchAmount(1, 0.3f);
    wave.AcquireWaveOutput();
    float scratch[kBlock];

    // Created last, so that the allocations made by the setup above fall outside its lifetime.
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < 2000; ++b) {
        // Ten idle blocks come first, then the note is held until block 1200 and its release gets
        // the remaining 800, so the guard covers each of these phases.
        if (b == 10)
            gate.Set(1.0f);
        if (b == 1200)
            gate.Set(0.0f);
        // Sources are rendered before the modules that read them: the LFO drives the noise gain,
        // the pulse width and the wave pitch, and the noise modulates the analog oscillator, which
        // feeds the ladder.
        lfo.RenderLfo(-1);
        spread.StepTableOsc();
        noise.RenderNoise(-1);
        analog.RenderAnalogOsc();
        wave.RenderWaveOsc();
        // Restarting happens inside the guarded loop because a note start has to meet the same
        // demands as steady rendering.
        if (b == 10) {
            wave.Restart();
            ladder.Restart();
            svf.Restart();
        }
        ladder.ProcessFilter(filterScratch[0], filterScratch[1]);
        svf.ProcessFilter(filterScratch[0], filterScratch[1]);
        // The envelope runs after the ladder, so the cutoff follows the values of the previous
        // block, while the amp below reads those of the current one.
        adsr.Process();
        points.Process();
        mixer.Process();
        amp.RenderVoiceAmp(scratch);
        pan.RenderPanorama();
        // A delay change in mid-run, from 120 to 300, puts the setter and the move to the new
        // delay under the guard too.
        if (b == 600)
            echo->SetDelay(300.0f);
        chorus->ProcessChorus(left, right);
        echo->ProcessEcho(left);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

/*
 * Wires an oscillator, filter, envelope and amplifier together by hand, without PatchPoints, and
 * checks the result as a whole. One test measures level and pitch of a single voice across the
 * keyboard at two sample rates; the other renders all voices and counts heap allocations. Chain's
 * constructor prepares the modules, Voice connects and starts one voice, and Block renders them in
 * signal order.
 */
#include "ZephonFixture.h"
#include "zephon/MultimodeFilter.h"
#include "RealTimeGuard.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Zephon;
using namespace Norvane::Zephon::Test;

namespace {

// Oscillator 1's sawtooth through the ladder filter and the amplifier, its
// gain from envelope 1, gated by a constant keyboard gate: the voice path of
// the engine.
struct Chain {
    Oscillator osc;
    MultimodeFilter filter;
    Envelope env;
    Vca vca;
    Source gate{1.0f};
    explicit Chain(float rate)
    {
        EXPECT_EQ(osc.Prepare(kVoices, 1), 0);
        EnvelopeSetup es;
        EXPECT_EQ(env.Init(es), 0);
        EXPECT_EQ(vca.Prepare(VcaSetup{}), 0);
        EXPECT_EQ(filter.Prepare(FilterSetup{}), 0);
        osc.SetSampleRate(rate);
        filter.SetSampleRate(rate);
        FilterParams fp;
        fp.audio[0] = 1.0f;
        filter.SetParams(fp, kFilterAudioAmounts);
        // Drift is turned off here and for the oscillator below, so the pitch test can hold the
        // result to 1 cent.
        fp.driftAmount = 0.0f;
        filter.SetParams(fp, kFilterDrift);
        // No PatchPoints takes the outputs here, so the flags that AcquireSource would raise are
        // set directly.
        filter.inUse = filter.wasInUse = 1;
        env.SetSampleRate(rate);
        vca.SetSampleRate(rate);
        es.attack = 5.0f;
        es.decay = 100.0f;
        es.sustain = 0.7f;
        es.release = 200.0f;
        env.SetParameter(es, kEnvSetParameter);
        env.inUse = 1;
        vca.l1 = 1.0f;
        vca.k1 = 1.0f;
        // One use on each side is enough: UpdateInUse asks for an input and a consumer, not for a
        // count per voice.
        vca.inputUses = vca.outputUses = 1;
        vca.UpdateInUse();
        OscillatorCommand d;
        d.driftAmount = 0.0f;
        osc.Command(d, kOscDrift);
    }
    // Connects the voice before starting its note. The chain keeps pointers into its own members,
    // among them the gate's port, so it must stay where it was built; the tests hold it in a
    // unique_ptr.
    void Voice(int32_t v, float f)
    {
        filter.voices[v].audio[0] = osc.AcquireOutput(kOscSaw, v);
        FilterParams fp;
        fp.voice = v;
        fp.type = kFilterLadder;
        fp.cutoff = 8000.0f;
        fp.resonance = 5.0f;
        filter.SetParams(fp, kFilterVoice);
        fp.gateState = Norvane::Tessaly::kGateSounding;
        filter.SetParams(fp, kFilterGate);
        vca.audio1[v] = &filter.outputs[v];
        vca.control1[v] = &env.outputs[v];
        env.gate[v] = &gate.port;
        vca.gateState[v] = Norvane::Tessaly::kGateSounding;
        Play(osc, v, f);
    }
    // The filter reads the oscillator, and the amplifier reads filter and envelope. Another order
    // would feed a module the block before.
    void Block()
    {
        osc.ProcessBlock();
        filter.ProcessBlock();
        env.ProcessBlock();
        vca.ProcessBlock();
    }
};

} // namespace

TEST(ZephonVoicePath, InTuneOverTheKeyboard)
{
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        // Steps of a fifth from key 21 to 105, thirteen notes per rate; key 21 gives 440 * 2^(-48
        // / 12) = 27.5 Hz.
        for (int32_t key = 21; key <= 108; key += 7) {
            SCOPED_TRACE(key);
            auto chain = std::make_unique<Chain>(rate);
            const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            chain->Voice(0, static_cast<float>(f));
            // Lets 1760 frames pass unmeasured, about 40 ms at 44.1 kHz, so the start of the note
            // stays out of the pitch measurement.
            for (int32_t b = 0; b < 40; ++b)
                chain->Block();
            std::vector<float> out;
            const int32_t blocks = static_cast<int32_t>(rate * 0.5 / 44);
            for (int32_t b = 0; b < blocks; ++b) {
                chain->Block();
                const float* d = chain->vca.outputs[0].data;
                out.insert(out.end(), d, d + 44);
            }
            float peak = 0.0f;
            for (float x : out)
                peak = std::fmax(peak, std::fabs(x));
            // The lower bound keeps a silent chain from reaching the pitch check with nothing to
            // measure.
            EXPECT_GT(peak, 0.2f);
            EXPECT_LT(peak, 1.0f); // headroom
            auto score = [&](double g) { return Norvane::Test::HannMagnitude(out.data(), out.size(), rate, g); };
            const double found = Norvane::Test::StrongestFrequency(score, f, 50.0, 1.002, 30);
            // The step jitter moves edges but keeps the mean period: low
            // notes are in tune as well.
            EXPECT_NEAR(1200.0 * std::log2(found / f), 0.0, 1.0);
        }
    }
}

TEST(ZephonVoicePath, RendersAllVoicesWithoutAllocating)
{
    auto chain = std::make_unique<Chain>(44100.0f);
    for (int32_t v = 0; v < kVoices; ++v) {
        chain->Voice(v, 100.0f + 37.0f * v);
        // Voice takes only the sawtooth; taking the other four outputs makes the oscillator render
        // its full set of waveforms.
        chain->osc.AcquireOutput(kOscSine, v);
        chain->osc.AcquireOutput(kOscTriangle, v);
        chain->osc.AcquireOutput(kOscSquare, v);
        chain->osc.AcquireOutput(kOscSync, v);
    }
    // The first block is rendered before counting begins, so the count covers steady running only.
    chain->Block();
    const long allocations = Norvane::Test::AllocationsOf([&] {
        // Halfway through, the even voices are stopped while the odd ones play on, so the count
        // covers the stop as well.
        for (int32_t b = 0; b < 200; ++b) {
            if (b == 100)
                for (int32_t v = 0; v < kVoices; v += 2)
                    Stop(chain->osc, v);
            chain->Block();
        }
    });
    EXPECT_EQ(allocations, 0);
}

// The three small modules beside the output section: the noise source, the
// auxiliary envelope follower and the second gate's input selector.
#include "TestSupport.h"

#include "modules/AuxEnvelopeDetector.h"
#include "modules/Gate2InputSelector.h"
#include "modules/Noise.h"

#include <cmath>
#include <numeric>
#include <vector>

using namespace dovetailtest;
using Norvane::dsp::BlockContext;

namespace {

// One-input (or up to three), one-output block over the given buffers.
struct MonoBlock {
    // Only pointers are kept, so the caller's buffers must outlive the object, and a test may
    // refill them between calls and process the same block again. `block` also points at this
    // object's own `inputs` and `outputs`, so a copy would still refer to the object it came from.
    // An empty list gives a null input pointer and a count of 0.
    MonoBlock(std::vector<const float*> ins, float* out, uint32_t frames) : inputs(std::move(ins))
    {
        outputs[0] = out;
        block.inputs = inputs.empty() ? nullptr : inputs.data();
        block.numInputs = static_cast<uint32_t>(inputs.size());
        block.outputs = outputs;
        block.numOutputs = 1;
        block.frames = frames;
        block.tempo = 120.0f;
    }
    std::vector<const float*> inputs;
    float* outputs[1] = {};
    BlockContext block;
};

} // namespace

TEST(Noise, XorAddWordsGiveUniformNoiseAndRestartOnReset)
{
    Noise noise;
    noise.Prepare(48000.0f, 256);
    std::vector<float> out(256);
    MonoBlock mono({}, out.data(), 256);

    // The test keeps its own pair of generator words, started from the same seeds, and steps them
    // beside the module, so every sample is checked exactly and not only by its statistics.
    uint32_t s0 = Noise::kSeed0, s1 = Noise::kSeed1;
    double sum = 0.0, squares = 0.0;
    float lo = 1.0f, hi = -1.0f;
    for (int b = 0; b < 200; ++b) {
        ASSERT_TRUE(noise.Process(mono.block));
        for (float v : out) {
            // The order counts: the second word adds the first after its XOR. The sum wraps at 32
            // bits, which keeps it a whole number from 0 to 4294967295. Dividing by 2^32 and
            // taking off 0.5 gives -0.5 for 0; the largest word rounds to exactly 0.5f, hence the
            // inclusive upper limit below.
            s0 ^= s1;
            s1 += s0;
            ASSERT_EQ(v, static_cast<float>(s1 / 4294967296.0 - 0.5));
            sum += v;
            squares += double(v) * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // With 51200 samples the mean of such noise strays by about 0.0013 (0.289 / sqrt(51200)), so
    // 0.01 is a wide margin.
    const double n = 200.0 * 256.0;
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(squares / n, 1.0 / 12.0, 0.005); // variance of a uniform -0.5..0.5
    EXPECT_GE(lo, -0.5f);
    EXPECT_LE(hi, 0.5f);

    noise.Reset();
    ASSERT_TRUE(noise.Process(mono.block));
    // This is the first step written out from the seeds. It matches only if Reset restored both
    // words after the 200 blocks before it.
    EXPECT_EQ(out[0], static_cast<float>((Noise::kSeed1 + (Noise::kSeed0 ^ Noise::kSeed1)) / 4294967296.0 - 0.5));
}

TEST(AuxEnvelopeDetector, FollowsTheLevelAndDecaysBackToRest)
{
    constexpr float fs = 48000.0f;
    constexpr uint32_t frames = 480;
    AuxEnvelopeDetector env;
    env.Prepare(fs, frames);
    std::vector<float> in(frames), out(frames);
    MonoBlock mono({in.data()}, out.data(), frames);
    // The counter runs on from one call of `run` to the next, so the sine does not restart at each
    // level. Wrapping it at 48000 leaves no step, since a second holds 440 whole cycles, and keeps
    // the float argument small and exact enough.
    uint64_t t = 0;
    // Runs the given seconds of a 440 Hz sine of the amplitude; the mean output of
    // the last block and its ripple.
    const auto run = [&](float amplitude, float seconds) {
        for (uint32_t b = 0; b < static_cast<uint32_t>(seconds * fs / frames); ++b) {
            for (float& x : in)
                x = amplitude * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(t++ % 48000) / fs);
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // lambda has one to return.
            EXPECT_TRUE(env.Process(mono.block));
        }
        // One block is 10 ms or 4.4 cycles of the sine, so the difference of its extremes shows
        // what is left of the signal in the envelope.
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        return std::pair{std::accumulate(out.begin(), out.end(), 0.0) / frames, double(*hi - *lo)};
    };

    EXPECT_NEAR(run(0.0f, 0.1f).first, 0.0, 0.01);
    const auto [loud, ripple] = run(1.0f, 1.0f);
    EXPECT_NEAR(loud, 8.68, 0.05);
    EXPECT_LT(ripple, 0.01);
    // The detector keeps its state between runs, so this second starts from the loud level and has
    // to fall to the quiet one. A fifth of the amplitude must read below a quarter of `loud`,
    // about 2.17.
    const double quiet = run(0.2f, 1.0f).first;
    EXPECT_GT(quiet, 0.5);
    EXPECT_LT(quiet, loud / 4);

    // Release: down to a little after 0.1 s and nearly to rest after a second.
    run(1.0f, 1.0f);
    // The two silent runs form one release: the first reads the block that ends at 0.1 s, where
    // the level must be below about 6.1, and the second goes on from there to 1 s.
    EXPECT_LT(run(0.0f, 0.1f).first, loud * 0.7);
    EXPECT_LT(run(0.0f, 0.9f).first, 0.05);

    // A large input is held to 13 V.
    run(50.0f, 0.5f);
    for (float v : out)
        EXPECT_LE(std::fabs(v), 13.0f);
}

TEST(Gate2InputSelector, SourceAndSwitchesPickChannelAndNetwork)
{
    constexpr uint32_t frames = 64;
    const std::vector<float> a(frames, 1.0f), b(frames, 2.0f), c(frames, -3.0f);
    // Each channel holds its own constant, one of them negative, so a wrong source shows in the
    // value or the sign of the output.
    const float* channel[3] = {a.data(), b.data(), c.data()};
    std::vector<float> out(frames);

    // Source, Vca, BalExt, then the gain at rest (a network's DC gain is its G)
    // and whether the first frame comes through a network.
    struct Case {
        int source, vca, balExt;
        float gain;
        bool network;
    };
    const Case cases[] = {
        {0, 0, 0, -0.9705882f, false}, {0, 1, 1, -1.8602941f, true}, {1, 0, 0, -0.55f, true},
        {1, 1, 0, -1.0541667f, true},  {2, 0, 1, -0.9705882f, false}, {2, 1, 1, -1.8602941f, true},
        {2, 0, 0, -0.66f, false},      {2, 1, 0, -1.265f, true},
    };
    for (const Case& k : cases) {
        // A new selector for each case, so that a network starts with no past input or output; the
        // check of the first frame relies on that.
        Gate2InputSelector sel;
        sel.Prepare(48000.0f, frames);
        sel.SetParameter(Gate2InputSelector::kSource, Step(k.source, 3));
        sel.SetParameter(Gate2InputSelector::kVca, Step(k.vca, 2));
        sel.SetParameter(Gate2InputSelector::kBalExt, Step(k.balExt, 2));
        MonoBlock mono({channel[0], channel[1], channel[2]}, out.data(), frames);
        ASSERT_TRUE(sel.Process(mono.block));
        const float x = channel[k.source][0];
        const std::string what = "source " + std::to_string(k.source) + " vca " + std::to_string(k.vca) +
                                 " balext " + std::to_string(k.balExt);
        if (k.network) {
            EXPECT_NE(sel.GetPole(), 0.0f) << what;
            EXPECT_EQ(sel.GetGain0(), sel.GetGain1()) << what;
            // With nothing stored, the first frame is the input times the first coefficient alone.
            // It must also lie away from the settled value, which tells a network from a plain
            // gain.
            EXPECT_NEAR(out[0], x * sel.GetGain0(), 1e-6f) << what;
            EXPECT_GT(std::fabs(out[0] - x * k.gain), 0.01f) << what;
        } else {
            EXPECT_EQ(out[0], x * k.gain) << what;
        }
        // Constant input lets a network settle within the 64 frames. Source 1 with both switches
        // at 0, for example, ends at 2 * -0.55 = -1.1.
        EXPECT_NEAR(out[frames - 1], x * k.gain, 1e-4f) << what;
    }
}

TEST(Gate2InputSelector, NetworksFollowTheRateAndOutputIsHeldTo13Volts)
{
    // At 44.1 and 96 kHz the same network keeps its DC gain but not its pole.
    float poles[2];
    int i = 0;
    for (float fs : {44100.0f, 96000.0f}) {
        Gate2InputSelector sel;
        // Here the switch is set before Prepare, and the coefficients are read without a Process
        // call in between.
        sel.SetParameter(Gate2InputSelector::kVca, Step(1, 2));
        sel.Prepare(fs, 32);
        const float pole = sel.GetPole();
        EXPECT_GT(pole, -1.0f);
        EXPECT_LT(pole, 1.0f);
        // The DC gain of a first-order section is the sum of its input gains over one plus the
        // pole term. Both gains are equal, which gives the factor 2.
        EXPECT_NEAR(2.0f * sel.GetGain0() / (1.0f + pole), -1.8602941f, 1e-5f);
        poles[i++] = pole;
    }
    EXPECT_GT(std::fabs(poles[0] - poles[1]), 0.1f);

    // No switch is set, so this runs the settings of a fresh selector. Only input 0 carries a
    // signal, and the output is inverted, so +100 must end at the lower limit.
    Gate2InputSelector sel;
    sel.Prepare(48000.0f, 32);
    const std::vector<float> loud(32, 100.0f), none(32, 0.0f);
    std::vector<float> out(32);
    MonoBlock mono({loud.data(), none.data(), none.data()}, out.data(), 32);
    ASSERT_TRUE(sel.Process(mono.block));
    for (float v : out)
        EXPECT_EQ(v, -13.0f);
}

TEST(SourceModules, ProcessWithoutAllocation)
{
    Noise noise;
    AuxEnvelopeDetector env;
    Gate2InputSelector sel;
    for (Norvane::dsp::UnitModule* m : {static_cast<Norvane::dsp::UnitModule*>(&noise),
                                        static_cast<Norvane::dsp::UnitModule*>(&env),
                                        static_cast<Norvane::dsp::UnitModule*>(&sel)})
        m->Prepare(44100.0f, 34);
    std::vector<float> in(34, 0.3f), out(34);
    MonoBlock one({in.data()}, out.data(), 34);
    MonoBlock three({in.data(), in.data(), in.data()}, out.data(), 34);
    MonoBlock none({}, out.data(), 34);
    // The guard comes after the modules and buffers are made, so that only the parameter changes
    // and the processing are counted.
    RealTimeGuard guard;
    for (int b = 0; b < 100; ++b) {
        // The source moves on at every block (0, 1, 2, 0 and so on), so switching while running is
        // covered as well.
        sel.SetParameter(Gate2InputSelector::kSource, Step(b % 3, 3));
        ASSERT_TRUE(noise.Process(none.block));
        ASSERT_TRUE(env.Process(one.block));
        ASSERT_TRUE(sel.Process(three.block));
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
}

/*
 * Drives one voice of the multimode filter directly, without the engine, and checks both the sound
 * and the internal state. A rig patches an audio and a modulation source into voice 0, sends
 * settings group by group, and renders blocks of 44 samples. The tests then read cutoff,
 * coefficients, ladder feedback and drift from the filter's public fields. They cover limits,
 * restarts and smoothing, ladder self-oscillation, and the drift of a voice that is left out of
 * rendering.
 */
#include "ZephonFixture.h"
#include "zephon/MultimodeFilter.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Zephon;
using Norvane::Zephon::Test::Source;

namespace {

// The filter keeps the addresses of this struct's own ports, so a rig has to stay where it was
// built; moving one would leave the patched inputs pointing at the old object.
struct FilterRig {
    std::unique_ptr<MultimodeFilter> filter = std::make_unique<MultimodeFilter>();
    Source input{0.0f, 0};
    Source fm{0.0f, 1};
    FilterParams params;
    explicit FilterRig(int32_t type, float cutoff, float resonance = 0.0f, float rate = 44100.0f)
    {
        EXPECT_EQ(filter->Prepare(FilterSetup{}), 0);
        filter->SetSampleRate(rate);
        // One params struct serves all groups: a field is set first, then SetParams is called with
        // the group that field belongs to, so a changed field needs its own call.
        params.audio[0] = 1.0f;
        filter->SetParams(params, kFilterAudioAmounts);
        params.fm[0] = 1.0f;
        filter->SetParams(params, kFilterFmAmounts);
        params.driftAmount = 0.0f;
        filter->SetParams(params, kFilterDrift);
        filter->voices[0].audio[0] = &input.port;
        filter->voices[0].fm[0] = &fm.port;
        params.gateState = Norvane::Tessaly::kGateSounding;
        filter->SetParams(params, kFilterGate);
        filter->inUse = filter->wasInUse = 1;
        Set(type, cutoff, resonance);
    }
    void Set(int32_t type, float cutoff, float resonance)
    {
        params.type = type;
        params.cutoff = cutoff;
        params.resonance = resonance;
        filter->SetParams(params, kFilterVoice);
    }
    // Returns the filter's own output buffer, which the next block writes again. Run copies each
    // block for that reason.
    const float* Block()
    {
        filter->ProcessBlock();
        return filter->outputs[0].data;
    }
    std::vector<float> Run(int32_t blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < blocks; ++b) {
            const float* d = Block();
            out.insert(out.end(), d, d + 44);
        }
        return out;
    }
    const FilterVoice& Voice() const { return filter->voices[0]; }
};

// The start index must not pass the end by wrapping: callers compute size minus a tail length, so
// the vector has to be at least that long.
double Peak(const std::vector<float>& x, size_t from)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::fmax(p, std::fabs(x[i]));
    return p;
}

double Frequency(const std::vector<float>& x, size_t from, double around, double rate)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data() + from, x.size() - from, rate, f); };
    return Norvane::Test::StrongestFrequency(score, around, 1200.0, 1.01, 40);
}

} // namespace

TEST(ZephonFilter, InputClampAndCutoffLimits)
{
    // Input beyond +-5 is clamped: a DC of 100 through the low-pass gives 5.
    for (float dc : {100.0f, -7.0f}) {
        FilterRig rig(kFilterLowPass, 1000.0f);
        rig.input.Fill(dc);
        // 40 blocks are 1760 samples, about 40 ms, which lets the 1000 Hz low-pass settle before
        // the last sample is compared.
        const std::vector<float> out = rig.Run(40);
        EXPECT_NEAR(out.back(), dc > 0 ? 5.0f : -5.0f, 1e-3f);
    }
    struct Case {
        const char* name;
        int32_t type;
        float cutoff, resonance, rate, expected;
    };
    // The upper limit is 0.45 times the sample rate: 0.45 x 44100 = 19845. The ladder lowers it
    // further by k/64, with k a fifth of the resonance, so resonance 20 gives k = 4 and 0.9375 x
    // 19845 = 18604.7 Hz.
    const Case cases[] = {
        {"biquad above 0.45 x rate", kFilterLowPass, 30000.0f, 0.0f, 44100.0f, 19845.0f},
        {"biquad at 96 kHz", kFilterHighPass, 60000.0f, 0.0f, 96000.0f, 43200.0f},
        {"below 30 Hz", kFilterBandPass, 5.0f, 0.0f, 44100.0f, 30.0f},
        {"ladder at k = 4", kFilterLadder, 30000.0f, 20.0f, 44100.0f, (1.0f - 4.0f / 64.0f) * 19845.0f},
        {"ladder at k = 2", kFilterLadder, 30000.0f, 10.0f, 44100.0f, (1.0f - 2.0f / 64.0f) * 19845.0f},
        {"ladder below 30 Hz", kFilterLadder, 1.0f, 0.0f, 44100.0f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterRig rig(c.type, c.cutoff, c.resonance, c.rate);
        rig.Run(3);
        EXPECT_NEAR(rig.Voice().fc, c.expected, c.expected * 1e-4f);
    }
}

TEST(ZephonFilter, TypeChangesRestartAndSmoothingTimes)
{
    // A change within the biquad family starts afresh: coefficients at once.
    FilterRig rig(kFilterLowPass, 800.0f, 0.5f);
    rig.input.Fill(1.0f);
    rig.Run(10);
    // Cutoff and resonance repeat the old values, so the type alone causes the restart.
    rig.Set(kFilterHighPass, 800.0f, 0.5f);
    const float* out = rig.Block();
    for (int32_t j = 0; j < 5; ++j)
        EXPECT_DOUBLE_EQ(rig.Voice().current[j], rig.Voice().target[j]);
    EXPECT_NEAR(out[0], 1.0f * rig.Voice().current[0], 1e-4f); // zeroed states: y = b0 x
    // Switching 6 -> 12 restarts the ladder with the resonance taken at once.
    rig.Set(kFilterLadder, 800.0f, 15.0f);
    rig.Block();
    EXPECT_EQ(rig.Voice().lastFamily, 1);
    EXPECT_NEAR(rig.Voice().k, 3.0f, 0.05f);

    // 44.1 is the number of samples in a millisecond. The coefficients reach their target with a
    // time constant of 0.3 ms (13.23 samples), the cutoff with 5 ms (220.5 samples).
    EXPECT_NEAR(rig.filter->coefficientSmoothing, 1.0f - std::exp(-1.0f / (44.1f * 0.3f)), 1e-7f);
    EXPECT_NEAR(rig.filter->cutoffSmoothing, 1.0f - std::exp(-1.0f / (44.1f * 5.0f)), 1e-7f);

    // Audio-rate modulation: the cutoff glides with the 5 ms smoothing.
    FilterRig audio(kFilterLowPass, 1000.0f);
    // Clearing the constant flag makes the port count as audio rate, which selects the glide; the
    // ladder test below leaves it set and lands on the new cutoff within one block.
    audio.fm.port.constant = 0;
    audio.Run(20);
    audio.fm.Fill(1.0f / 9.0f); // 512^(1/9) = 2
    audio.Block();
    // The target moves from 1000 to 2000 Hz, so dividing by 1000 gives the share of the way
    // covered: after 44 samples about 0.18, or near 1180 Hz.
    const float moved = (audio.Voice().fc - 1000.0f) / 1000.0f;
    EXPECT_NEAR(moved, 1.0f - std::exp(-44.0f / 220.5f), 0.01f);
}

TEST(ZephonLadder, KickJumpAndRunaway)
{
    // A silent voice at k = 4 gets the start kick and oscillates at the cutoff.
    FilterRig rig(kFilterLadder, 1000.0f, 20.0f);
    rig.Block();
    EXPECT_GT(rig.Voice().kick, 0.0f);
    const std::vector<float> before = rig.Run(200);
    // At k = 4 the poles sit on the unit circle: the level the kick gave holds.
    const double level = Peak(before, before.size() - 2000);
    EXPECT_GT(level, 0.01);
    EXPECT_LT(level, 10.0);
    // Compares samples 2000 to 3999 with the last 2000 of 8800, so a slow decay or growth shows up
    // as well as a wrong level.
    EXPECT_NEAR(Peak(std::vector<float>(before.begin() + 2000, before.begin() + 4000), 0) / level, 1.0, 0.1);
    const double f1 = Frequency(before, before.size() - 4096, 1000.0, 44100.0);
    EXPECT_NEAR(f1 / 1000.0, 1.0, 0.05);

    // A step to twice the cutoff crossfades and keeps oscillating there.
    rig.fm.Fill(1.0f / 9.0f);
    rig.Block();
    EXPECT_NEAR(rig.Voice().fc, 2000.0f, 2.0f);
    const std::vector<float> after = rig.Run(200);
    EXPECT_GT(Peak(after, 0), 0.5 * level);
    EXPECT_GT(Peak(after, after.size() - 2000), 0.3 * level);
    const double f2 = Frequency(after, after.size() - 4096, 2000.0, 44100.0);
    EXPECT_NEAR(f2 / 2000.0, 1.0, 0.05);

    // A runaway to a peak of 5 clears the states and the voice goes on.
    FilterRig run(kFilterLadder, 500.0f, 5.0f);
    // These blocks get the voice running first, so the values written below land in a sounding
    // voice. Resonance 5 means k = 1, far from self-oscillation, and with a silent input the
    // output must die away.
    run.Run(2);
    for (double& y : run.filter->voices[0].y)
        y = 40.0;
    const std::vector<float> out = run.Run(20);
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_LT(Peak(out, 44 * 10), 1e-3);
}

TEST(ZephonFilter, LeftOutDriftStepsWithoutWindows)
{
    // A left-out voice rendered by the block, and its twin's drift moved
    // without its window: the drift and a ladder's start kick stay bit for
    // bit alike, and the twin's window keeps what its last block left.
    struct Case {
        const char* name;
        int32_t type;
        float resonance;
    };
    for (const Case& c :
         {Case{"ladder with its start kick", kFilterLadder, 20.0f}, Case{"low-pass", kFilterLowPass, 1.0f}}) {
        SCOPED_TRACE(c.name);
        FilterRig rendered(c.type, 1000.0f, c.resonance), stepped(c.type, 1000.0f, c.resonance);
        // Both twins go through the same two blocks, the second already left out, so they start
        // the comparison from equal state.
        for (FilterRig* r : {&rendered, &stepped}) {
            r->input.Fill(0.3f);
            r->Block();
            r->filter->leaveOut[0] = 1;
            r->Block();
        }
        const float kickBefore = rendered.Voice().kick;
        const std::vector<float> window(stepped.filter->windows[0], stepped.filter->windows[0] + 44 + 11);
        for (int32_t b = 0; b < 20; ++b) {
            // Just the rendered twin gets a changing input, so equal drift and kick also show that
            // neither depends on the signal.
            rendered.input.Fill(0.1f * static_cast<float>(b % 5));
            rendered.filter->ProcessBlock();
            stepped.filter->AdvanceDriftWithoutWindows();
            ASSERT_EQ(rendered.filter->chaos, stepped.filter->chaos) << "block " << b;
            ASSERT_EQ(rendered.filter->drift, stepped.filter->drift) << "block " << b;
            ASSERT_EQ(rendered.Voice().kick, stepped.Voice().kick) << "block " << b;
        }
        if (c.type == kFilterLadder) {
            EXPECT_GT(kickBefore, 0.0f);
        }
        EXPECT_EQ(rendered.filter->leftOut[0], 1);
        EXPECT_TRUE(std::equal(window.begin(), window.end(), stepped.filter->windows[0]));
    }
}

// The cabinet convolver: latency and scale against a direct convolution,
// response selection and gains per rate class, the delay-only path, and a
// rate change inside the audio path that allocates and locks nothing.
#include "amphead/CImpulseDSP.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace Norvane::Brisant;

namespace {

constexpr int B = CImpulseDSP::kBlockSize;

// The presence boost after the convolution, as the convolver applies it.
std::vector<double> Presence(const std::vector<double>& v)
{
    const float c = static_cast<float>(1.0 - std::exp(-10000.0 / 44100.0));
    std::vector<double> out(v.size());
    float s = 0.0f;
    for (size_t i = 0; i < v.size(); ++i) {
        const float x = static_cast<float>(v[i]);
        s += (x - s) * c;
        out[i] = ((x - s) * 1.89f + x) * 1.45f;
    }
    return out;
}

// Runs the signal through the convolver block by block.
std::vector<float> RunBlocks(CImpulseDSP& dsp, std::vector<float> signal)
{
    std::vector<float> out(signal.size());
    for (size_t at = 0; at + B <= signal.size(); at += B)
        dsp.Process(signal.data() + at, out.data() + at);
    return out;
}

// What the convolver must play: the halved input convolved with the response,
// scaled by gain × N × wet, 32 frames late, then the presence boost.
std::vector<double> Expected(const CImpulseDSP& dsp, const std::vector<float>& signal)
{
    const float* h = dsp.GetImpulse(dsp.GetCurrentIndex());
    const int len = dsp.GetImpulseLength(dsp.GetCurrentIndex());
    const double scale = 0.5 * dsp.GetImpulseGain() * dsp.GetFftSize() * dsp.GetWetGain();
    std::vector<double> raw(signal.size(), 0.0);
    for (size_t n = B; n < signal.size(); ++n) {
        double acc = 0.0;
        for (int k = 0; k < len && k <= int(n - B); ++k)
            acc += double(h[k]) * signal[n - B - k];
        raw[n] = scale * acc;
    }
    return Presence(raw);
}

double Peak(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

void Configure(CImpulseDSP& dsp, float rate, int index)
{
    dsp.SetWetGain(1.6f);
    dsp.SetSampleRate(rate);
    dsp.LoadImpulses();
    dsp.SelectImpulse(index);
}

} // namespace

TEST(CImpulseDSP, UnitImpulseComesOut32FramesLaterScaledByHalfGainNWet)
{
    struct Case {
        float rate;
        int index;
    };
    for (const Case c :
         {Case{44100.0f, 0}, Case{44100.0f, 3}, Case{48000.0f, 14}, Case{96000.0f, 1}, Case{192000.0f, 12}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, response " << c.index);
        CImpulseDSP dsp;
        Configure(dsp, c.rate, c.index);
        std::vector<float> signal(B * 32, 0.0f);
        signal[0] = 1.0f;
        const std::vector<float> out = RunBlocks(dsp, signal);
        const std::vector<double> want = Expected(dsp, signal);
        for (int i = 0; i < B; ++i)
            EXPECT_LT(std::fabs(out[i]), 1e-15f) << i;
        const double tolerance = 1e-5 * Peak(want);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], want[i], tolerance) << "frame " << i;
        // The scale is the documented one: 0.5 × gain × N × 1.6 on the
        // response's first sample before the presence boost.
        const double first = 0.5 * dsp.GetImpulseGain() * dsp.GetFftSize() * 1.6 * dsp.GetImpulse(c.index)[0];
        EXPECT_NEAR(out[B], Presence({first})[0], 1e-6);
    }
}

// Overlap-add across many blocks, in both transform sizes.
TEST(CImpulseDSP, NoiseMatchesDirectConvolutionAcrossBlocks)
{
    for (const float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        CImpulseDSP dsp;
        Configure(dsp, rate, 9);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        std::vector<float> signal(B * 80);
        for (float& v : signal)
            v = d(rng);
        const std::vector<float> out = RunBlocks(dsp, signal);
        const std::vector<double> want = Expected(dsp, signal);
        const double tolerance = 1e-5 * Peak(want);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], want[i], tolerance) << "frame " << i;
    }
}

TEST(CImpulseDSP, SelectImpulseClampsAndSetsGainsPerRateClass)
{
    struct Case {
        float rate;
        int asked;
        int selected;
        int fftSize;
        bool doubleRate;
        float gain;
    };
    const Case cases[] = {
        {44100.0f, 16, 15, 512, false, 0.12f / 512},
        {44100.0f, 99, 15, 512, false, 0.12f / 512},
        {44100.0f, -3, 0, 512, false, 0.08f / 512},
        {44100.0f, 1, 1, 512, false, 0.1f / 512},
        {44100.0f, 5, 5, 512, false, 0.08f / 512},
        {44100.0f, 9, 9, 512, false, 0.08f / 512},
        {44100.0f, 13, 13, 512, false, 0.12f / 512},
        {75999.0f, 1, 1, 512, false, 0.1f / 512},
        // From 76 kHz on the double-rate set; the gain halves only above it.
        {76000.0f, 1, 1, 1024, true, 0.1f / 1024},
        {96000.0f, 1, 1, 1024, true, 0.1f / 1024 * 0.5f},
        // From 152 kHz on the quadruple-rate set, at a quarter of the gain.
        {176400.0f, 0, 0, 2048, false, 0.08f / 2048 * 0.25f},
        {192000.0f, 0, 0, 2048, false, 0.08f / 2048 * 0.25f},
        {11025.0f, 14, 14, 512, false, 0.12f / 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, asked " << c.asked);
        CImpulseDSP dsp;
        Configure(dsp, c.rate, c.asked);
        EXPECT_EQ(dsp.GetCurrentIndex(), c.selected);
        EXPECT_EQ(dsp.GetFftSize(), c.fftSize);
        EXPECT_EQ(dsp.UsesDoubleRateSet(), c.doubleRate);
        EXPECT_EQ(dsp.GetImpulseLength(c.selected), c.fftSize == 2048 ? 1482 : c.doubleRate ? 741 : 371);
        EXPECT_FLOAT_EQ(dsp.GetImpulseGain(), c.gain);
    }
}

TEST(CImpulseDSP, ProcessHalvesTheCallersInput)
{
    CImpulseDSP dsp;
    Configure(dsp, 44100.0f, 0);
    float in[B], out[B];
    for (int i = 0; i < B; ++i)
        in[i] = 0.1f * (i - 16);
    dsp.Process(in, out);
    for (int i = 0; i < B; ++i)
        EXPECT_FLOAT_EQ(in[i], 0.05f * (i - 16));
}

TEST(CImpulseDSP, DelayOnlyReturnsThePreviousBlock)
{
    CImpulseDSP dsp;
    float a[B], b[B], out[B];
    for (int i = 0; i < B; ++i) {
        a[i] = 0.25f * std::sin(0.3f * i);
        b[i] = -0.5f + 0.01f * i;
    }
    dsp.ProcessDelayOnly(a, out);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    dsp.ProcessDelayOnly(b, out);
    for (int i = 0; i < B; ++i)
        EXPECT_EQ(out[i], a[i] + 1e-29f);
    // In place, too.
    dsp.ProcessDelayOnly(a, a);
    for (int i = 0; i < B; ++i)
        EXPECT_EQ(a[i], b[i] + 1e-29f);
}

// The kernel changes the rate inside its block processing: reloading the
// responses across the 76 kHz line, selecting and processing must neither
// allocate nor lock, and the convolution stays right after each change.
TEST(CImpulseDSP, RateChangesOnTheAudioPathAllocateAndLockNothing)
{
    CImpulseDSP dsp;
    Configure(dsp, 44100.0f, 2);
    std::vector<float> block(B, 0.3f), out(B);
    dsp.Process(block.data(), out.data()); // first touch of every buffer
    Norvane::Test::RealTimeGuard guard;
    for (const float rate : {96000.0f, 44100.0f, 192000.0f, 48000.0f, 76000.0f}) {
        dsp.SetSampleRate(rate);
        dsp.LoadImpulses();
        dsp.SelectImpulse(dsp.GetCurrentIndex() + 1);
        for (int k = 0; k < 4; ++k) {
            std::fill(block.begin(), block.end(), 0.3f);
            dsp.Process(block.data(), out.data());
        }
        dsp.ProcessDelayOnly(block.data(), out.data());
    }
    dsp.Clear();
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);

    // After the size shrinks and grows again the overlap holds nothing stale:
    // a silent convolver cleared at 48 kHz plays exact silence at 96 kHz.
    CImpulseDSP quiet;
    Configure(quiet, 96000.0f, 0);
    std::vector<float> loud(B * 8, 0.9f);
    RunBlocks(quiet, loud);
    Configure(quiet, 48000.0f, 0);
    RunBlocks(quiet, std::vector<float>(B * 40, 0.0f)); // the 512-point tail rings out
    Configure(quiet, 96000.0f, 0);
    // The stale part of a 1024-point overlap would reach the output some 15
    // blocks on.
    const std::vector<float> after = RunBlocks(quiet, std::vector<float>(B * 40, 0.0f));
    for (float v : after)
        EXPECT_LT(std::fabs(v), 1e-12f);
}

// Processors of several slots may be made on different threads: instances
// made and destroyed on several threads at once all convolve alike.
TEST(CImpulseDSP, ConcurrentConstructionGivesIdenticalConvolvers)
{
    std::vector<float> signal(B * 24, 0.0f);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.37f * i) * (i < B * 4 ? 1.0f : 0.0f);
    auto render = [&signal](float rate) {
        CImpulseDSP dsp;
        Configure(dsp, rate, 6);
        return RunBlocks(dsp, signal);
    };
    const std::vector<float> base = render(44100.0f), doubled = render(96000.0f);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 6; ++k) {
                const bool high = (t + k) % 2 == 1;
                if (render(high ? 96000.0f : 44100.0f) != (high ? doubled : base))
                    ++mismatches;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

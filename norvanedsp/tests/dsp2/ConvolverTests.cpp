// The partitioned convolver against a double-precision direct convolution:
// alignment, block-size independence, the worker being late, reset and the
// real-time rules of its processing call.
#include "Dsp2Support.h"
#include "reverb/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using Norvane::dsp::PartitionedConvolver;
using namespace dsp2test;

namespace {

// A decaying noise response of n samples.
std::vector<float> DecayingResponse(size_t n, uint32_t seed)
{
    // The envelope falls by e^-5, to about 0.7 %, over the whole length, so the late partitions
    // still add enough to be checked. The fixed 0.9 at the start gives a strong first sample that
    // makes a shift easy to see; n may be 0.
    std::vector<float> h = SeededNoise(n, seed, 0.5f);
    const double tau = std::max<double>(n, 1) / 5.0;
    for (size_t i = 0; i < n; ++i)
        h[i] *= static_cast<float>(std::exp(-static_cast<double>(i) / tau));
    if (n)
        h[0] = 0.9f;
    return h;
}

// Gives 0 for an empty or all-zero list. RelativeError divides by this value, so its reference
// must not be silent.
float PeakOf(const std::vector<double>& v)
{
    double p = 0;
    for (double x : v)
        p = std::max(p, std::fabs(x));
    return static_cast<float>(p);
}

// Runs x through the convolver in the given block sizes, one channel or two.
std::vector<std::vector<float>> RunBlocks(PartitionedConvolver& conv, const std::vector<std::vector<float>>& x,
                                          const std::vector<int>& blocks)
{
    // The channel count comes from x and goes to the convolver with each call. It must be 1 or 2,
    // and the blocks must not add up to more than the signal length.
    const int channels = static_cast<int>(x.size());
    std::vector<std::vector<float>> y(channels, std::vector<float>(x[0].size()));
    size_t pos = 0;
    for (int b : blocks) {
        const float* in[2] = {x[0].data() + pos, channels > 1 ? x[1].data() + pos : nullptr};
        float* out[2] = {y[0].data() + pos, channels > 1 ? y[1].data() + pos : nullptr};
        conv.Process(in, out, channels, b);
        pos += b;
    }
    return y;
}

// Largest error against the reference at a spread of output positions, as a
// share of the reference's peak there.
double RelativeError(const std::vector<float>& x, const std::vector<float>& h, const std::vector<float>& y,
                     size_t points)
{
    std::vector<double> ref;
    std::vector<size_t> at;
    const size_t n = x.size();
    // With 1200 points, the first 300 lie at 0, 7, 14 up to 2093 and the other 900 are scattered
    // by the multiplier. x must not be empty, as its length is the modulus.
    for (size_t p = 0; p < points; ++p) {
        // Dense at the start (the partition edges) and spread over the rest.
        const size_t i = p < points / 4 ? p * 7 % std::min<size_t>(n, 20000) : (p * 2654435761u) % n;
        at.push_back(i);
        ref.push_back(ConvolveAt(x, h, i));
    }
    const double peak = PeakOf(ref);
    double worst = 0;
    for (size_t k = 0; k < at.size(); ++k)
        worst = std::max(worst, std::fabs(y[at[k]] - ref[k]) / peak);
    return worst;
}

} // namespace

TEST(PartitionedConvolver, ImpulseGivesTheResponseSampleAligned)
{
    // The lengths run from a single sample to many partitions, with 64 and 65 as neighbours and
    // with values on both sides of the 4096 above which a worker is expected.
    for (size_t length :
         {size_t(1), size_t(13), size_t(64), size_t(65), size_t(700), size_t(5000), size_t(40000), size_t(100000)}) {
        SCOPED_TRACE(length);
        const std::vector<float> h = DecayingResponse(length, 7);
        PartitionedConvolver conv;
        const float* r[1] = {h.data()};
        // The arguments are the response channels, the response length and the number of audio
        // channels to serve.
        ASSERT_TRUE(conv.SetResponse(r, 1, h.size(), 1));
        // Short responses are handled by the calling thread alone: 700 samples give no worker,
        // 5000 give one.
        EXPECT_EQ(conv.HasWorker(), length > 4096);

        // The 3000 extra samples check that nothing follows the end of the response.
        std::vector<float> x(length + 3000, 0.0f);
        x[0] = 1.0f;
        const auto y = RunBlocks(conv, {x}, RandomBlockSizes(x.size(), 700, 3));
        float worst = 0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(y[0][i] - (i < length ? h[i] : 0.0f)));
        EXPECT_LT(worst, 1e-5f);
    }
}

// One run against the reference; the test expects late blocks when holdWorker is set, so that
// needs a response long enough to have a worker.
struct NoiseCase {
    size_t length;
    int channels;
    // With 1, all audio channels go through the same response; with 2, each has its own.
    int responseChannels;
    // Upper limit for the random block sizes, not a fixed size.
    int maxBlock;
    bool holdWorker;
};

class ConvolverNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(ConvolverNoise, MatchesDirectConvolution)
{
    const NoiseCase c = GetParam();
    std::vector<std::vector<float>> h;
    // Each response has its own seed, so using the wrong one for a channel shows as an error.
    for (int i = 0; i < c.responseChannels; ++i)
        h.push_back(DecayingResponse(c.length, 11 + i));
    std::vector<std::vector<float>> x;
    for (int i = 0; i < c.channels; ++i)
        x.push_back(SeededNoise(c.length + 20000, 100 + i));

    PartitionedConvolver conv;
    const float* r[2] = {h[0].data(), c.responseChannels > 1 ? h[1].data() : nullptr};
    ASSERT_TRUE(conv.SetResponse(r, c.responseChannels, c.length, c.channels));
    // Follows SetResponse, which decides whether there is a worker. Held for the whole run, it
    // leaves the tail blocks to the calling thread, which must reach the same accuracy.
    conv.HoldWorkerForTesting(c.holdWorker);
    const auto y = RunBlocks(conv, x, RandomBlockSizes(x[0].size(), c.maxBlock, 42));

    for (int i = 0; i < c.channels; ++i) {
        EXPECT_LT(RelativeError(x[i], h[c.responseChannels > 1 ? i : 0], y[i], 1200), 1e-4) << "channel " << i;
    }
    // Without the hold the count is not checked, since whether the worker is ever late then
    // depends on the scheduling of the threads.
    if (c.holdWorker) {
        EXPECT_GT(conv.GetLateBlockCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvolverNoise,
                         ::testing::Values(NoiseCase{3000, 1, 1, 100, false}, NoiseCase{30000, 1, 1, 4096, false},
                                           NoiseCase{30000, 2, 1, 300, false}, NoiseCase{30000, 2, 2, 1500, false},
                                           NoiseCase{60000, 2, 1, 512, true}, NoiseCase{180000, 1, 1, 2048, false}));

TEST(PartitionedConvolver, WorkerReleasedMidStreamStaysExact)
{
    const std::vector<float> h = DecayingResponse(50000, 5);
    const std::vector<float> x = SeededNoise(120000, 9);
    PartitionedConvolver conv;
    const float* r[1] = {h.data()};
    ASSERT_TRUE(conv.SetResponse(r, 1, h.size(), 1));

    std::vector<float> y(x.size());
    size_t pos = 0;
    int n = 0;
    // Blocks of at most 256 samples make at least 469 of them, so the worker is held at block 150,
    // released at 300 and held again at 450.
    for (int b : RandomBlockSizes(x.size(), 256, 8)) {
        // Hold and release the worker every few hundred blocks, with short
        // pauses so that it is caught both in the middle of a block and idle.
        if (++n % 150 == 0)
            conv.HoldWorkerForTesting((n / 150) % 2 == 1);
        if (n % 97 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        const float* in[1] = {x.data() + pos};
        float* out[1] = {y.data() + pos};
        conv.Process(in, out, 1, b);
        pos += b;
    }
    // The error is taken over the whole run, so a tail block lost or added twice at a change
    // between the threads would show.
    EXPECT_LT(RelativeError(x, h, y, 1500), 1e-4);
}

// The worker stuck in the middle of a job for several blocks of its largest
// partition, before or after it has written that block's spectrum: the calling
// thread computes every tail block meanwhile, keeping what it may in the
// spectra it shares with the worker, and the output stays exact on both
// channels once the worker goes on.
TEST(PartitionedConvolver, WorkerStuckInAJobStaysExact)
{
    const std::vector<float> h = DecayingResponse(60000, 3);
    // Two different signals, so a tail block stored for the wrong channel cannot go unnoticed.
    const std::vector<float> a = SeededNoise(160000, 12), b = SeededNoise(160000, 13);
    for (PartitionedConvolver::Stall stall :
         {PartitionedConvolver::kStallBeforeSpectrum, PartitionedConvolver::kStallAfterSpectrum}) {
        SCOPED_TRACE(stall);
        PartitionedConvolver conv;
        const float* r[1] = {h.data()};
        ASSERT_TRUE(conv.SetResponse(r, 1, h.size(), 2));
        std::vector<float> ya(a.size()), yb(b.size());
        size_t pos = 0;
        int n = 0;
        for (int block : RandomBlockSizes(a.size(), 512, 21)) {
            // Stuck for about 40000 samples out of every 60000; the pauses let
            // the worker take a job before its result is due.
            const bool stuck = pos % 60000 >= 10000 && pos % 60000 < 50000;
            // The worker is stuck from 10000 to 50000, from 70000 to 110000 and from 130000 to the
            // end. The free stretches between let it catch up and use the shared spectra again.
            conv.StallWorkerForTesting(stuck ? stall : PartitionedConvolver::kStallNone);
            // n counts only the blocks of the stuck stretches, so every fourth of these is
            // followed by a pause.
            if (stuck && ++n % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const float* in[2] = {a.data() + pos, b.data() + pos};
            float* out[2] = {ya.data() + pos, yb.data() + pos};
            conv.Process(in, out, 2, block);
            pos += block;
        }
        // The signal ends inside the third stuck stretch, so the worker is let go here, before the
        // convolver is destroyed.
        conv.StallWorkerForTesting(PartitionedConvolver::kStallNone);
        EXPECT_LT(RelativeError(a, h, ya, 1500), 1e-4);
        EXPECT_LT(RelativeError(b, h, yb, 1500), 1e-4);
        // Shows that the stall took effect; without a late block the accuracy above would say
        // nothing about the calling thread's part.
        EXPECT_GT(conv.GetLateBlockCount(), 0u);
    }
}

TEST(PartitionedConvolver, ResetEndsTheTailAtOnce)
{
    const std::vector<float> h = DecayingResponse(40000, 2);
    PartitionedConvolver conv;
    const float* r[1] = {h.data()};
    ASSERT_TRUE(conv.SetResponse(r, 1, h.size(), 1));

    const std::vector<float> noise = SeededNoise(10000, 1);
    RunBlocks(conv, {noise}, RandomBlockSizes(noise.size(), 333, 1));
    // Only 10000 samples have gone in, so most of the 40000-sample tail is still to come at this
    // point.
    conv.Reset();

    std::vector<float> x(50000, 0.0f);
    // The impulse comes late so that the first 1000 outputs must be silent; a rest of the old tail
    // would show there by itself.
    x[1000] = 1.0f;
    const auto y = RunBlocks(conv, {x}, RandomBlockSizes(x.size(), 1000, 2));
    float worst = 0;
    // The test i >= 1000 comes first because the positions are unsigned: for a smaller i the
    // subtraction would wrap round to a huge index.
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, std::fabs(y[0][i] - (i >= 1000 && i - 1000 < h.size() ? h[i - 1000] : 0.0f)));
    EXPECT_LT(worst, 1e-5f);
}

TEST(PartitionedConvolver, ChannelCountChangeRestarts)
{
    const std::vector<float> h = DecayingResponse(20000, 4);
    PartitionedConvolver conv;
    const float* r[1] = {h.data()};
    ASSERT_TRUE(conv.SetResponse(r, 1, h.size(), 2));
    const std::vector<float> noise = SeededNoise(5000, 3);
    // Leaves a tail on both channels. There is no Reset before the mono run, so the change of the
    // channel count alone must clear it.
    RunBlocks(conv, {noise, noise}, {5000});

    std::vector<float> x(30000, 0.0f);
    x[0] = 1.0f;
    const auto y = RunBlocks(conv, {x}, RandomBlockSizes(x.size(), 512, 5));
    float worst = 0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, std::fabs(y[0][i] - (i < h.size() ? h[i] : 0.0f)));
    EXPECT_LT(worst, 1e-5f);
}

TEST(PartitionedConvolver, WithoutResponseCopiesAndRejectsBadArguments)
{
    // With no response set, the input must come out unchanged, bit for bit.
    PartitionedConvolver conv;
    std::vector<float> x = SeededNoise(300, 1), y(300);
    const float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    conv.Process(in, out, 1, 300);
    EXPECT_EQ(x, y);

    const std::vector<float> h(100, 0.1f);
    // The second pointer is null, so asking for two response channels must be refused, while the
    // same array is fine for one.
    const float* r[2] = {h.data(), nullptr};
    EXPECT_FALSE(conv.SetResponse(r, 2, h.size(), 2));
    EXPECT_FALSE(conv.SetResponse(r, 1, h.size(), 3));
    EXPECT_FALSE(conv.SetResponse(nullptr, 1, h.size(), 1));
    // The refused calls have left no partial response behind.
    EXPECT_EQ(conv.GetResponseLength(), 0u);
    // An empty response is accepted and not an error; it simply needs no worker.
    EXPECT_TRUE(conv.SetResponse(r, 1, 0, 1));
    EXPECT_FALSE(conv.HasWorker());
}

// Convolvers given one partitioned response give what each would give with
// its own copy, also while both run their workers.
TEST(PartitionedConvolver, SharedPartitionsGiveTheSameOutput)
{
    const std::vector<float> h = DecayingResponse(40000, 9);
    const float* r[1] = {h.data()};
    // Builds the partitions once, apart from any convolver. The result converts to false on bad
    // arguments, as the null pointer at the end shows.
    const auto shared = PartitionedConvolver::Partition(r, 1, h.size());
    ASSERT_TRUE(shared);
    PartitionedConvolver own, first, second;
    ASSERT_TRUE(own.SetResponse(r, 1, h.size(), 2));
    ASSERT_TRUE(first.SetResponse(shared, 2));
    ASSERT_TRUE(second.SetResponse(shared, 1));
    const std::vector<float> x = SeededNoise(60000, 4);
    // The parentheses make 240 blocks of 250 samples; braces would make a list of just two blocks.
    const std::vector<int> blocks(60000 / 250, 250);
    const auto a = RunBlocks(own, {x, x}, blocks);
    const auto b = RunBlocks(first, {x, x}, blocks);
    const auto c = RunBlocks(second, {x}, blocks);
    // Exact equality is asked for, not a tolerance, since all three should do the same arithmetic
    // on the same partitions. The mono convolver must also match the first channel of the stereo
    // ones.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[0], c[0]);
    EXPECT_FALSE(second.SetResponse(shared, 3));
    EXPECT_FALSE(PartitionedConvolver::Partition(nullptr, 1, h.size()));
}

TEST(PartitionedConvolver, ProcessAndResetNeverAllocate)
{
    const std::vector<float> h = DecayingResponse(100000, 6);
    PartitionedConvolver conv;
    const float* r[1] = {h.data()};
    ASSERT_TRUE(conv.SetResponse(r, 1, h.size(), 2));
    const std::vector<float> x = SeededNoise(4096, 2);
    std::vector<float> y0(4096), y1(4096);
    const float* in[2] = {x.data(), x.data()};
    float* out[2] = {y0.data(), y1.data()};

    // Starts once the response, the worker and the buffers exist. The count covers the calling
    // thread, so it measures Process and Reset and not what the worker does.
    AllocationGuard guard;
    for (int i = 0; i < 60; ++i) {
        // Gives 1 to 4096 samples, so a call never runs past the buffers.
        conv.Process(in, out, 2, 1 + (i * 613) % 4096);
        if (i == 30) {
            conv.HoldWorkerForTesting(true);
            // Reset comes while the worker is held, so it must neither wait for it nor take a
            // lock. The remaining calls then run without the worker's help.
            conv.Reset();
        }
        // One mono block between stereo ones makes the convolver restart twice, which must not
        // allocate either.
        if (i == 40)
            conv.Process(in, out, 1, 100);
    }
    EXPECT_EQ(guard.Count(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    conv.HoldWorkerForTesting(false);
}

TEST(PartitionedConvolver, ExhaustedMemoryLeavesNoResponse)
{
    if (!Norvane::Test::AllocationFailure::Supported())
        GTEST_SKIP() << "allocations cannot be made to fail in a sanitizer build";
    const std::vector<float> h = DecayingResponse(50000, 6);
    PartitionedConvolver conv;
    const float* r[1] = {h.data()};
    {
        // The inner scope limits the failure to this one call; the response and the convolver are
        // made before it and the buffers after it.
        Norvane::Test::AllocationFailure failing;
        EXPECT_FALSE(conv.SetResponse(r, 1, h.size(), 2));
    }
    EXPECT_EQ(conv.GetResponseLength(), 0u);
    EXPECT_FALSE(conv.HasWorker());
    std::vector<float> x = SeededNoise(1000, 1), y(1000);
    const float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    conv.Process(in, out, 1, 1000);
    EXPECT_EQ(x, y); // no response: the input passes
    // The failed attempt leaves the convolver usable: the same call succeeds once memory is
    // available.
    EXPECT_TRUE(conv.SetResponse(r, 1, h.size(), 2));
}

// The convolution reverb module: its response at each rate, alignment, the
// dry and wet mix, the impulse slots and the real-time rules.
#include "Dsp2Support.h"
#include "reverb/BuiltInResponse.h"
#include "reverb/ConvolutionReverb.h"
#include "reverb/ResponseResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using Norvane::dsp::BlockContext;
using Norvane::dsp::ConvolutionReverb;
namespace BIR = Norvane::dsp::BuiltInResponse;
using namespace dsp2test;

namespace {

// Runs channels of x through the module in the given block sizes.
std::vector<std::vector<float>> Render(ConvolutionReverb& m, const std::vector<std::vector<float>>& x,
                                       const std::vector<int>& blocks, bool* allOk = nullptr)
{
    // Handles one or two channels of equal length. The block sizes must not add up to more than
    // that length; output they do not reach stays zero.
    const uint32_t channels = static_cast<uint32_t>(x.size());
    std::vector<std::vector<float>> y(channels, std::vector<float>(x[0].size()));
    size_t pos = 0;
    bool ok = true;
    for (int b : blocks) {
        const float* in[2] = {x[0].data() + pos, channels > 1 ? x[1].data() + pos : nullptr};
        float* out[2] = {y[0].data() + pos, channels > 1 ? y[1].data() + pos : nullptr};
        BlockContext block;
        block.inputs = in;
        block.numInputs = channels;
        block.outputs = out;
        block.numOutputs = channels;
        block.frames = static_cast<uint32_t>(b);
        // Process stands on the left of the && so that it still runs after an earlier block has
        // failed; the other way round, the rest of the signal would be skipped.
        ok = m.Process(block) && ok;
        pos += b;
    }
    if (allOk)
        *allOk = ok;
    return y;
}

// The impulse defaults to 0, the slot with the built-in response, and is set on every call, so a
// test that wants slot 1 must name it.
void SetMix(ConvolutionReverb& m, float dry, float wet, float impulse = 0.0f)
{
    m.SetParameter(ConvolutionReverb::kDry, dry);
    m.SetParameter(ConvolutionReverb::kWet, wet);
    m.SetParameter(ConvolutionReverb::kImpulse, impulse);
}

} // namespace

TEST(ConvolutionReverb, ParametersAfterConstruction)
{
    ConvolutionReverb m;
    EXPECT_EQ(m.GetParameterFullName(0), "ConvolutionReverb_Dry");
    EXPECT_EQ(m.GetParameterFullName(1), "ConvolutionReverb_Wet");
    EXPECT_EQ(m.GetParameterFullName(2), "ConvolutionReverb_Impulse");
    EXPECT_EQ(m.GetParameterSlot(2).Curve(), Norvane::dsp::kCurveStepped);
    EXPECT_EQ(m.GetParameterSlot(2).Max(), 1.0f);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m.GetParameterSlot(i).value, 0.0f);
    // No slot is selected and no worker runs until the module has been prepared and used.
    EXPECT_EQ(m.GetSelectedSlot(), ConvolutionReverb::kNoSlot);
    EXPECT_FALSE(m.GetEngine().HasWorker());
}

TEST(ConvolutionReverb, ImpulseGivesTheBuiltInResponseAt44100)
{
    ConvolutionReverb m;
    m.Prepare(44100.0f, 512);
    ASSERT_EQ(m.GetSlot(0).size(), BIR::kLength);
    SetMix(m, 0.0f, 1.0f);
    // The 2000 samples after the response check that the output falls back to zero where the table
    // ends.
    std::vector<float> x(BIR::kLength + 2000, 0.0f);
    x[0] = 1.0f;
    const auto y = Render(m, {x}, RandomBlockSizes(x.size(), 2048, 7));
    const float* h = BIR::Samples();
    float worst = 0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, std::fabs(y[0][i] - (i < BIR::kLength ? h[i] : 0.0f)));
    EXPECT_LT(worst, 1e-5f);
    // Sample 13 of the response comes out at output 13, so this value pins the table and also
    // shows that the module adds no delay.
    EXPECT_FLOAT_EQ(y[0][13], -0.99997f);
}

class ConvolutionReverbRates : public ::testing::TestWithParam<double> {};

TEST_P(ConvolutionReverbRates, NoiseMatchesDirectConvolution)
{
    const double rate = GetParam();
    ConvolutionReverb m;
    m.Prepare(static_cast<float>(rate), 512);
    const std::vector<float>& h = m.GetSlot(0);
    ASSERT_EQ(h.size(), ConvolutionReverb::TargetLength(rate, BIR::kLength));

    // The slot is the table resampled and scaled by 44100 / rate.
    if (rate != 44100.0) {
        // Resampling to a higher rate gives more samples of about the same size, so their sum, and
        // with it the loudness, would grow by rate / 44100. The factor undoes this: 0.91875 at 48
        // kHz.
        std::vector<float> expected(h.size());
        ASSERT_TRUE(Norvane::dsp::CreateResponseResampler()->Resample(BIR::Samples(), BIR::kLength, 44100.0, rate,
                                                                      expected.data(), expected.size()));
        for (size_t i = 0; i < h.size(); i += 101)
            ASSERT_FLOAT_EQ(h[i], expected[i] * static_cast<float>(44100.0 / rate)) << i;
    }

    SetMix(m, 0.0f, 1.0f);
    // Each channel gets its own noise, so swapped or mixed channels show as errors. The input is
    // 5000 samples longer than the response, so its last sample is used too.
    const std::vector<float> xl = SeededNoise(h.size() + 5000, 21), xr = SeededNoise(h.size() + 5000, 22);
    const auto y = Render(m, {xl, xr}, RandomBlockSizes(xl.size(), 1500, 9));
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& x = c == 0 ? xl : xr;
        std::vector<double> ref;
        std::vector<size_t> at;
        for (size_t p = 0; p < 600; ++p) {
            // Direct convolution at every output would be far too slow with up to 384000 taps, so
            // 600 positions stand for the rest: 150 in steps of 37 up to 5513, the others
            // scattered over the whole signal by the multiplier.
            const size_t i = p < 150 ? p * 37 : (p * 2654435761u) % x.size();
            at.push_back(i);
            ref.push_back(ConvolveAt(x, h, i));
        }
        double peak = 0, worst = 0;
        for (double r : ref)
            peak = std::max(peak, std::fabs(r));
        for (size_t k = 0; k < at.size(); ++k)
            worst = std::max(worst, std::fabs(y[c][at[k]] - ref[k]));
        // The error is taken relative to the largest reference value, as the output level depends
        // on the response and the noise.
        EXPECT_LT(worst / peak, 1e-4) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ConvolutionReverbRates, ::testing::Values(44100.0, 48000.0, 96000.0));

TEST(ConvolutionReverb, TargetLengths)
{
    // The table lasts 4 s at 44.1 kHz, and the target length keeps that time: 48000 x 4 = 192000.
    EXPECT_EQ(ConvolutionReverb::TargetLength(44100.0, BIR::kLength), 176400u);
    EXPECT_EQ(ConvolutionReverb::TargetLength(48000.0, BIR::kLength), 192000u);
    EXPECT_EQ(ConvolutionReverb::TargetLength(96000.0, BIR::kLength), 384000u);
    // Length 0 stands for a rate that is too high for the table. Such a rate is no error; the
    // module then passes the signal, as the next test shows at 2 MHz.
    EXPECT_EQ(ConvolutionReverb::TargetLength(1536000.5, BIR::kLength), 0u);
}

TEST(ConvolutionReverb, DryOnlyAndEmptySlotPassTheSignal)
{
    const std::vector<float> x = SeededNoise(6000, 4);
    struct Case {
        // The last field is the expected factor on the input, for example 0.25 + 0.5 = 0.75 with
        // the empty slot, where the wet share is the input itself.
        float sampleRate, dry, wet, impulse, gain;
    };
    // Dry 1 Wet 0 gives the input; slot 1, or a rate too high for the table,
    // gives (Dry + Wet) times the input.
    for (const Case& c : {Case{48000, 1.0f, 0.0f, 0.0f, 1.0f}, Case{48000, 0.25f, 0.5f, 1.0f, 0.75f},
                          Case{2000000, 0.5f, 1.0f, 0.0f, 1.5f}}) {
        SCOPED_TRACE(c.sampleRate);
        ConvolutionReverb m;
        m.Prepare(c.sampleRate, 256);
        SetMix(m, c.dry, c.wet, c.impulse);
        const auto y = Render(m, {x, x}, RandomBlockSizes(x.size(), 700, 3));
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_FLOAT_EQ(y[0][i], x[i] * c.gain) << i;
            ASSERT_FLOAT_EQ(y[1][i], x[i] * c.gain) << i;
        }
    }
}

TEST(ConvolutionReverb, SwitchingTheImpulseCutsTheTail)
{
    ConvolutionReverb m;
    m.Prepare(48000.0f, 256);
    SetMix(m, 0.0f, 1.0f, 0.0f);
    // The response is 192000 samples long at this rate, so after 20000 samples of noise most of
    // its tail is still to come when the slot changes.
    Render(m, {SeededNoise(20000, 5)}, {256, 1000, 18744});
    EXPECT_EQ(m.GetSelectedSlot(), 0);

    m.SetParameter(ConvolutionReverb::kImpulse, 1.0f);
    const std::vector<float> x = SeededNoise(2000, 6);
    const auto through = Render(m, {x}, {500, 1500});
    // The parameter alone does not move the selection here; it is read after blocks have been
    // processed with the new value.
    EXPECT_EQ(m.GetSelectedSlot(), 1);
    EXPECT_EQ(through[0], x); // the input itself, without any tail

    m.SetParameter(ConvolutionReverb::kImpulse, 0.0f);
    const auto quiet = Render(m, {std::vector<float>(30000, 0.0f)}, RandomBlockSizes(30000, 900, 2));
    // The input is silent, so anything but exact zeros would be left over from the noise played
    // before slot 1 was selected, or from the signal passed through while it was.
    EXPECT_EQ(quiet[0], std::vector<float>(30000, 0.0f));
}

TEST(ConvolutionReverb, ResetClearsTheMixAndTheTail)
{
    ConvolutionReverb m;
    m.Prepare(44100.0f, 256);
    SetMix(m, 0.7f, 1.0f);
    Render(m, {SeededNoise(10000, 1)}, {10000});
    m.Reset();
    EXPECT_EQ(m.GetParameterSlot(ConvolutionReverb::kDry).value, 0.0f);
    EXPECT_EQ(m.GetParameterSlot(ConvolutionReverb::kWet).value, 0.0f);
    EXPECT_TRUE(m.IsChanged(ConvolutionReverb::kDry));
    // Reset has set Wet to 0, which would silence the output by itself. Wet must be opened again
    // for the zeros below to prove that the tail is gone.
    m.SetParameter(ConvolutionReverb::kWet, 1.0f);
    const auto y = Render(m, {std::vector<float>(20000, 0.0f)}, {20000});
    EXPECT_EQ(y[0], std::vector<float>(20000, 0.0f));
}

TEST(ConvolutionReverb, MonoStereoAndMismatchedBlocks)
{
    ConvolutionReverb m;
    m.Prepare(44100.0f, 256);
    SetMix(m, 0.0f, 1.0f);
    std::vector<float> x(3000, 0.0f);
    x[0] = 1.0f;
    const float* h = BIR::Samples();

    // Both channels of a stereo block go through the same response.
    const auto stereo = Render(m, {x, x}, {3000});
    for (size_t i = 0; i < 3000; i += 7) {
        ASSERT_NEAR(stereo[0][i], h[i], 1e-5);
        ASSERT_NEAR(stereo[1][i], h[i], 1e-5);
    }

    // Two inputs and one output: only the channel present on both sides.
    std::vector<float> out0(3000, 5.0f);
    const float* in[2] = {x.data(), x.data()};
    // There is just one output pointer, so the module must take the smaller of the two channel
    // counts and not look for a second output.
    float* out[1] = {out0.data()};
    BlockContext block;
    block.inputs = in;
    block.numInputs = 2;
    block.outputs = out;
    block.numOutputs = 1;
    block.frames = 3000;
    // The impulse of the stereo run is still ringing, as the response is much longer than 3000
    // samples. Reset ends it but also clears the mix, so SetMix has to follow.
    m.Reset();
    SetMix(m, 0.0f, 1.0f);
    EXPECT_TRUE(m.Process(block));
    for (size_t i = 0; i < 3000; i += 7)
        ASSERT_NEAR(out0[i], h[i], 1e-5);
}

// Reverbs prepared at one rate share the response and its partitions; a
// reverb built for one channel gives that channel what a stereo one gives it,
// and passes a second channel through dry.
TEST(ConvolutionReverb, SharesTheResponseAndServesItsChannels)
{
    ConvolutionReverb stereo;
    ConvolutionReverb mono(1);
    stereo.Prepare(48000.0f, 256);
    mono.Prepare(48000.0f, 256);
    // Equal addresses, not just equal contents, show that both modules hold the same response.
    EXPECT_EQ(stereo.GetSlot(0).data(), mono.GetSlot(0).data());
    EXPECT_EQ(mono.GetEngine().GetNumChannels(), 1);
    SetMix(stereo, 0.0f, 1.0f);
    SetMix(mono, 0.0f, 1.0f);
    std::vector<float> x(6000, 0.0f);
    // Two impulses of different size and sign make the responses overlap, and the uneven blocks
    // below add up to the 6000 samples.
    x[3] = 1.0f;
    x[2500] = -0.5f;
    const auto a = Render(stereo, {x}, {64, 1000, 37, 4899});
    const auto b = Render(mono, {x}, {64, 1000, 37, 4899});
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(a[0][i], b[0][i]) << i;
    // Only the second channel is compared, since the first still carries the tail of the run
    // before.
    const auto passed = Render(mono, {x, x}, {6000});
    for (size_t i = 0; i < x.size(); i += 7)
        ASSERT_EQ(passed[1][i], x[i]);

    // Once no reverb holds it, the response of the rate is built anew.
    ConvolutionReverb other;
    // No other reverb in this test uses 96 kHz, so nothing here keeps a response of this rate
    // alive beforehand.
    other.Prepare(96000.0f, 256);
    EXPECT_EQ(other.GetSlot(0).size(), ConvolutionReverb::TargetLength(96000.0, BIR::kLength));
}

TEST(ConvolutionReverb, InvalidRatesThrow)
{
    // NaN has its own place in the list because it compares false with everything, so a plain test
    // for rate <= 0 would let it through.
    for (float rate : {0.0f, -44100.0f, std::nanf("")}) {
        ConvolutionReverb m;
        try {
            m.Prepare(rate, 256);
            // Reached only when Prepare returns without throwing; it records the failure and lets
            // the loop go on to the next rate.
            ADD_FAILURE() << rate;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid sample rate");
        }
    }
    // A low rate is no error: the response is just short.
    ConvolutionReverb low;
    low.Prepare(50.0f, 16);
    // 4 s at 50 Hz are 200 samples.
    EXPECT_EQ(low.GetSlot(0).size(), 200u);
}

// Memory exhausted while preparing: an exception and no response. (With every
// allocation failing, even the message of the invalid-argument exception
// cannot be made, and the allocation failure itself arrives.)
TEST(ConvolutionReverb, ExhaustedMemoryWhilePreparingLeavesNoResponse)
{
    if (!Norvane::Test::AllocationFailure::Supported())
        GTEST_SKIP() << "allocations cannot be made to fail in a sanitizer build";
    // Built before allocations start to fail, so that only Prepare meets the shortage.
    ConvolutionReverb starved;
    bool thrown = false;
    try {
        // Lives inside the try block, so unwinding destroys it before a handler runs and the
        // checks below can allocate again.
        Norvane::Test::AllocationFailure failing;
        starved.Prepare(48000.0f, 256);
    } catch (const std::invalid_argument& e) {
        thrown = true;
        EXPECT_STREQ(e.what(), "invalid sample rate");
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(starved.GetSlot(0).empty());
    EXPECT_EQ(starved.GetEngine().GetResponseLength(), 0u);
}

TEST(ConvolutionReverb, ProcessingAndSwitchingNeverAllocate)
{
    ConvolutionReverb m;
    m.Prepare(48000.0f, 512);
    SetMix(m, 0.3f, 0.8f);
    const std::vector<float> x = SeededNoise(4096, 8);
    std::vector<float> y0(4096), y1(4096);
    const float* in[2] = {x.data(), x.data()};
    float* out[2] = {y0.data(), y1.data()};
    // Starts after the module and all buffers are set up, so only the processing calls, the
    // switches and Reset are measured.
    AllocationGuard guard;
    for (int i = 0; i < 80; ++i) {
        // Switches at 10, 30, 50 and 70, to slot 1, 0, 1 and 0 in turn, so both directions are
        // covered twice.
        if (i % 20 == 10)
            m.SetParameter(ConvolutionReverb::kImpulse, (i / 20) % 2 ? 0.0f : 1.0f);
        BlockContext block;
        block.inputs = in;
        block.outputs = out;
        // Every seventh block is mono, so the change of the channel count in mid-stream is
        // measured as well.
        block.numInputs = block.numOutputs = i % 7 == 3 ? 1 : 2;
        // Gives 1 to 4096 frames, never zero and never past the buffers; many blocks are larger
        // than the 512 given to Prepare.
        block.frames = 1 + (i * 997) % 4096;
        m.Process(block);
    }
    m.Reset();
    EXPECT_EQ(guard.Count(), 0);
    EXPECT_EQ(guard.Locks(), 0);
}

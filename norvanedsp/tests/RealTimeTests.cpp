/*
 * Holds each module in kEffectModuleIds to the rules of an audio thread by putting them all
 * through the same procedures. A module is created and prepared, its parameters are set, and noise
 * or a tone runs through it in blocks; the tests then look at allocations, finite and bounded
 * output, subnormal values and agreement between block sizes. Blocks owns memory sized before the
 * run, so an allocation counted around Process comes from the module, not from the test's buffers.
 * Modules carry signal state from one block to the next, so each comparison starts from a newly
 * created one.
 */
#include "TestSupport.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace Norvane::dsp;
using namespace dsptest;

namespace {

// Also sizes the buffers in Blocks, so a larger frame count would run past their ends.
constexpr uint32_t kMaxFrames = 4096;

bool IsSubnormal(float x)
{
    // Subnormals are the nonzero values below about 1.18e-38; an exact zero does not count.
    return std::fpclassify(x) == FP_SUBNORMAL;
}

// Preallocated stereo buffers for block-by-block runs without any allocation.
struct Blocks {
    std::vector<float> in[2], out[2];
    Blocks()
    {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(kMaxFrames, 0.0f);
            out[c].assign(kMaxFrames, 0.0f);
        }
    }
    // The pointer tables and the BlockContext live on the stack, so the call can sit inside an
    // AllocationGuard. Two pointers are filled in even for a mono module, whose channel count of 1
    // declares just the first.
    bool Process(UnitModule& m, uint32_t frames, float tempo = 120.0f)
    {
        const float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        BlockContext block;
        block.inputs = ins;
        block.outputs = outs;
        block.numInputs = block.numOutputs = m.GetNumInputs();
        block.frames = frames;
        block.tempo = tempo;
        return m.Process(block);
    }
};

} // namespace

// Every block size from 1 to 4096 frames, random parameter changes between
// blocks: no allocation in Process or SetParameter, finite bounded output.
TEST(RealTime, AnyBlockSizeWithoutAllocation)
{
    // The fixed seed repeats the same generator sequence on each run, so a failing block can be
    // reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> sizes(1, kMaxFrames);
    for (auto id : kEffectModuleIds) {
        SCOPED_TRACE(std::string(id));
        auto m = CreateEffectModule(id);
        // Prepared for 512 frames but run with up to 4096, so blocks longer than the prepared size
        // must work without allocating too.
        m->Prepare(48000.0f, 512);
        Blocks b;
        long allocations = 0;
        uint32_t processed = 0;
        float peak = 0.0f;
        bool finite = true;
        // The fixed sizes cover both ends of the range and the neighbours of 32; 40 random ones
        // bring the total to 50.
        std::vector<uint32_t> blockSizes = {1, 2, 31, 32, 33, 100, 480, 512, 4095, 4096};
        for (int i = 0; i < 40; ++i)
            blockSizes.push_back(sizes(random));
        for (uint32_t frames : blockSizes) {
            for (uint32_t k = 0; k < frames; ++k)
                b.in[0][k] = b.in[1][k] = 0.5f * (unit(random) * 2.0f - 1.0f);
            // Filling this vector allocates, so it happens before the guard exists; the guarded
            // scope just reads it.
            std::vector<std::pair<uint32_t, float>> changes;
            for (uint32_t p = 0; p < m->GetNumParameters(); ++p)
                changes.emplace_back(p, unit(random));
            bool ok;
            {
                Norvane::Platform::ScopedDenormalFlush flush;
                AllocationGuard guard;
                for (const auto& [index, position] : changes)
                    m->SetParameter(index, position);
                ok = b.Process(*m, frames, 60.0f + 120.0f * unit(random));
                // Must be read before the scope ends, because the guard and its count go away
                // there.
                allocations += guard.Count();
            }
            processed += ok ? 1 : 0;
            for (uint32_t c = 0; c < m->GetNumOutputs(); ++c)
                for (uint32_t k = 0; k < frames; ++k) {
                    // Tracked apart from the peak: std::max(peak, NaN) returns peak, so a NaN
                    // would leave no trace there.
                    finite = finite && std::isfinite(b.out[c][k]);
                    peak = std::max(peak, std::fabs(b.out[c][k]));
                }
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(processed, blockSizes.size());
        EXPECT_TRUE(finite);
        // The compressor's output gain reaches +48 dB, which its first block
        // plays at once: its bound is that gain on the input's 0.5.
        const float bound = std::string(id) == "compressor" ? 0.5f * 251.2f : 64.0f;
        // For the compressor this is 125.6; the others get 64, which is 128 times the largest
        // input, or about 42 dB.
        EXPECT_LT(peak, bound);
    }
}

// Silence after a loud block, without any FPU flush mode: no subnormal output.
TEST(RealTime, SilenceAfterALoudBlockGivesNoSubnormals)
{
    const float settings[] = {0.25f, 0.5f, 0.9f};
    for (auto id : kEffectModuleIds) {
        for (float setting : settings) {
            SCOPED_TRACE(std::string(id) + " " + std::to_string(setting));
            auto m = CreateEffectModule(id);
            m->Prepare(48000.0f, 512);
            for (uint32_t p = 0; p < m->GetNumParameters(); ++p)
                m->SetParameter(p, setting);
            // Modules name their wet or output control differently. Set would report a failure for
            // each name a module lacks, so the slots are searched by hand and a missing name is
            // passed over.
            for (const char* wet : {"dry/wet", "wet", "level"})
                for (uint32_t p = 0; p < m->GetNumParameters(); ++p)
                    if (m->GetParameterSlot(p).Name() == wet)
                        m->SetParameter(p, 1.0f);
            Blocks b;
            std::mt19937 random(7);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            for (int i = 0; i < 8; ++i) {
                for (uint32_t k = 0; k < 512; ++k) {
                    b.in[0][k] = noise(random);
                    b.in[1][k] = noise(random);
                }
                ASSERT_TRUE(b.Process(*m, 512));
            }
            std::fill(b.in[0].begin(), b.in[0].end(), 0.0f);
            std::fill(b.in[1].begin(), b.in[1].end(), 0.0f);
            long subnormals = 0;
            // 564 blocks of 512 frames are 288768 frames, about 6.02 s at 48 kHz, which gives slow
            // tails time to fall to very small values.
            for (int i = 0; i < 6 * 94; ++i) { // six seconds
                ASSERT_TRUE(b.Process(*m, 512));
                for (uint32_t c = 0; c < m->GetNumOutputs(); ++c)
                    for (uint32_t k = 0; k < 512; ++k)
                        subnormals += IsSubnormal(b.out[c][k]) ? 1 : 0;
            }
            EXPECT_EQ(subnormals, 0);
        }
    }
}

// Reset clears the signal state without allocating.
TEST(RealTime, ResetWithoutAllocation)
{
    for (auto id : kEffectModuleIds) {
        SCOPED_TRACE(std::string(id));
        auto m = CreateEffectModule(id);
        m->Prepare(44100.0f, 256);
        // Starts after Prepare, whose own allocations are not under test.
        AllocationGuard guard;
        m->Reset();
        EXPECT_EQ(guard.Count(), 0);
    }
}

// The response does not depend on how the owner cuts the signal into blocks.
TEST(RealTime, OutputDoesNotDependOnTheBlockSize)
{
    const size_t n = 24000;
    Stereo in = Sine(n, 220.0f, 48000.0f, 0.4f);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (size_t i = 0; i < n; ++i) {
        in.l[i] += noise(random);
        // Half the left channel plus fresh noise: the channels are related but not equal, so
        // stereo paths get different data.
        in.r[i] = 0.5f * in.l[i] + noise(random);
    }
    for (auto id : kEffectModuleIds) {
        SCOPED_TRACE(std::string(id));
        auto configure = [&](UnitModule& m) {
            for (uint32_t p = 0; p < m.GetNumParameters(); ++p)
                m.SetParameter(p, 0.6f);
            for (const char* wet : {"dry/wet", "wet"})
                for (uint32_t p = 0; p < m.GetNumParameters(); ++p)
                    if (m.GetParameterSlot(p).Name() == wet)
                        m.SetParameter(p, 1.0f);
        };
        auto reference = Make(std::string(id).c_str());
        configure(*reference);
        Stereo expected;
        ASSERT_TRUE(RunSignal(*reference, in, expected, 32));
        // 1, 7 and 100 are not multiples of the reference's 32, so their block edges fall
        // elsewhere; 4096 exceeds the 512 given to Prepare and ends with a short block of 3520
        // frames.
        for (uint32_t blockSize : {1u, 7u, 100u, 512u, 4096u}) {
            auto m = Make(std::string(id).c_str());
            configure(*m);
            Stereo out;
            ASSERT_TRUE(RunSignal(*m, in, out, blockSize));
            double worst = 0.0;
            for (size_t i = 0; i < n; ++i)
                worst = std::max(
                    {worst, double(std::fabs(out.l[i] - expected.l[i])), double(std::fabs(out.r[i] - expected.r[i]))});
            // The tolerance grows with the signal: a reference peak of 0.5 allows a difference of
            // 0.0015.
            EXPECT_LT(worst, 1e-3 * (1.0 + Peak(expected.l))) << "block size " << blockSize;
        }
    }
}

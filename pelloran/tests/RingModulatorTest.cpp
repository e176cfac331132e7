// The ring modulator, driven directly with input records.
#include "engine/EngineModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// An input record with memory of its own: history first, then one block, with the pointers set to
// the start of the block so that negative indices reach the history. The record points into this
// object's vectors, so a copy would still refer to the buffers of the first.
struct Source {
    std::vector<float> buffer = std::vector<float>(kHistoryAt44k + kBlock, 0.0f);
    std::vector<int32_t> words = std::vector<int32_t>(kHistoryAt44k + kBlock, 0);
    VoiceSignal signal;
    Source()
    {
        signal.samples = buffer.data() + kHistoryAt44k;
        signal.data = words.data() + kHistoryAt44k;
        signal.historyLength = kHistoryAt44k;
        signal.blockSize = kBlock;
    }
    // Writes the block only; the history keeps its zeros.
    void Fill(float v)
    {
        for (int32_t i = 0; i < kBlock; ++i)
            signal.samples[i] = v;
    }
};

// A module with one plugged voice. The tables of input pointers belong to this object and the
// module only points to them; a null entry is an unplugged input. Voice 0 gets audio, and the
// tests add the other inputs as they need them.
struct Ring {
    RingModulatorModule m;
    const VoiceSignal* audio[kVoices] = {};
    const VoiceSignal* multiplier[kVoices] = {};
    const VoiceSignal* fm[kVoices] = {};
    const VoiceSignal* depth[kVoices] = {};
    Source in;
    Ring()
    {
        RingModulatorConstruct(&m);
        EXPECT_EQ(RingModulatorAllocate(&m, ModuleAllocation{}), 0);
        m.audioInput = audio;
        m.multiplierInput = multiplier;
        m.fmInput = fm;
        m.depthInput = depth;
        audio[0] = &in.signal;
        // No patch routing runs here, so the active flag and the count that a cable would bring
        // are set by hand.
        m.active = 1;
        m.connectionCount = kVoices;
        m.voiceState[0] = 16;
    }
    ~Ring() { RingModulatorRelease(&m); }
    const float* Out() const { return m.signals[0].samples; }
};

TEST(RingModulatorModule, DepthAndModulation)
{
    {
        SCOPED_TRACE("depth 0: the input");
        Ring r;
        r.m.depth = 0.0f;
        // The module and the voice each hold a depth. Both are put at 0 so that the output can be
        // compared with the input exactly, from the first sample on.
        r.m.voiceDepth[0] = 0.0f;
        for (int32_t i = 0; i < kBlock; ++i)
            r.in.signal.samples[i] = std::sin(0.1f * static_cast<float>(i));
        RingModulatorRender(&r.m);
        for (int32_t i = 0; i < kBlock; ++i)
            EXPECT_EQ(r.Out()[i], r.in.signal.samples[i]);
    }
    {
        SCOPED_TRACE("a depth input of -1 with target 0.5");
        Ring r;
        Source d;
        d.Fill(-1.0f);
        r.depth[0] = &d.signal;
        r.m.depth = 0.5f;
        r.m.depthModulation = 1.0f;
        RingModulatorRender(&r.m);
        // Added up plainly, 0.5 and an input of -1 at full amount would give -0.5; the depth in
        // use stays small and positive instead.
        EXPECT_NEAR(r.m.modulatedDepth, 0.0051f, 1e-7f);
    }
    {
        SCOPED_TRACE("FM +1: 64 times the base, at most 5000 Hz");
        // One base on each side of the limit: 50 * 64 = 3200 stays as it is, 100 * 64 = 6400 is
        // held at 5000.
        for (float base : {50.0f, 100.0f}) {
            Ring r;
            Source f;
            f.Fill(1.0f);
            r.fm[0] = &f.signal;
            r.m.frequency = base;
            r.m.fmAmount = 1.0f;
            RingModulatorRender(&r.m);
            EXPECT_FLOAT_EQ(r.m.modulatedFrequency, std::fmin(base * 64.0f, 5000.0f));
        }
    }
    {
        SCOPED_TRACE("a multiplier input replaces the carrier");
        Ring r;
        Source mult;
        mult.Fill(0.5f);
        r.multiplier[0] = &mult.signal;
        r.in.Fill(0.8f);
        RingModulatorRender(&r.m);
        // 0.8 * 0.5 = 0.4, read at the last sample of the block.
        EXPECT_FLOAT_EQ(r.Out()[kBlock - 1], 0.4f);
    }
}

TEST(RingModulatorModule, OversamplingKeepsTheCarrierFrequency)
{
    // A constant input of 1 at depth 1 gives the carrier itself.
    for (int32_t oversample : {0, 1}) {
        SCOPED_TRACE(oversample);
        Ring r;
        r.m.frequency = 1000.0f;
        r.m.oversampling = oversample;
        r.in.Fill(1.0f);
        int32_t crossings = 0;
        float previous = 0.0f;
        float peak = 0.0f;
        // Blocks 0 and 1 are rendered but not counted, which leaves 1000. previous is still
        // updated in them, so the first counted sample is compared with its real neighbour.
        for (int32_t b = 0; b < 1002; ++b) { // about one second
            RingModulatorRender(&r.m);
            for (int32_t i = 0; i < kBlock; ++i) {
                const float y = r.Out()[i];
                if (b > 1 && (y >= 0.0f) != (previous >= 0.0f))
                    ++crossings;
                if (b > 1)
                    peak = std::fmax(peak, std::fabs(y));
                previous = y;
            }
        }
        // A sine crosses zero twice per cycle, hence 2000 per second at 1000 Hz. The same number
        // has to come out with and without oversampling; the margin of 2 covers the partial cycles
        // at both ends.
        EXPECT_NEAR(crossings, 2000.0 * 1000 * kBlock / 44100.0, 2.0); // 1000 counted blocks
        EXPECT_NEAR(peak, 1.0f, 0.02f);
    }
}

TEST(RingModulatorModule, AnUnpluggedVoiceIsClearedOnce)
{
    Ring r;
    r.in.Fill(1.0f);
    RingModulatorRender(&r.m);
    EXPECT_EQ(r.m.processed[0], 1);
    // The module has to notice the null by itself: processed is 1 from the first block, and the
    // second render clears the record and resets the flag.
    r.audio[0] = nullptr;
    RingModulatorRender(&r.m);
    EXPECT_EQ(r.m.processed[0], 0);
    // Starts in the history, because a reader that looks back would otherwise still find the old
    // sound there.
    for (int32_t i = -kHistoryAt44k; i < kBlock; ++i)
        EXPECT_EQ(r.Out()[i], 0.0f);
}

} // namespace

// The render pass: silent outputs without cables, the reference tone, the
// master volume, voice ends, free oscillators, glide, the one-block life of
// triggers, and no allocation.
#include "engine/EngineRender.h"
#include "engine/EngineCommand.h"
#include "engine/Keyboard.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

struct Rendered {
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    PelloranEngine& e = *owner;
    EngineMessage m;
    std::vector<float> left = std::vector<float>(kBlock, 7.0f), right = std::vector<float>(kBlock, 7.0f);

    explicit Rendered(bool allocate = true)
    {
        EngineConstruct(&e);
        if (allocate) {
            EXPECT_EQ(EngineAllocate(&e), 0);
        }
    }
    ~Rendered() { EngineRelease(&e); }
    void Block() { EngineRender(e, nullptr, nullptr, left.data(), right.data()); }
    void Pan(float gain)
    {
        m.panVca1 = gain;
        m.panVca2 = gain;
        EngineCommand(e, m, kCmdOutputPanLeft);
        EngineCommand(e, m, kCmdOutputPanRight);
    }
    void ReferenceTone()
    {
        m.kind = 1;
        EngineCommand(e, m, kCmdReferenceTone);
    }
};

bool ExactZeros(const std::vector<float>& block)
{
    for (float x : block)
        if (std::signbit(x) || x != 0.0f)
            return false;
    return true;
}

TEST(EngineRender, WithoutCablesBothOutputsAreExactZeros)
{
    Rendered r;
    r.ReferenceTone();
    r.Pan(1.0f);
    for (int i = 0; i < 3; ++i) {
        std::fill(r.left.begin(), r.left.end(), 7.0f);
        r.Block();
        EXPECT_TRUE(ExactZeros(r.left));
        EXPECT_TRUE(ExactZeros(r.right));
    }
}

TEST(EngineRender, UnallocatedEngineLeavesTheOutputs)
{
    Rendered r(false);
    r.Block();
    EXPECT_EQ(r.left[0], 7.0f);
    EXPECT_EQ(r.right[kBlock - 1], 7.0f);
}

TEST(EngineRender, ReferenceToneOnTheFirstPathAtA440)
{
    Rendered r;
    SetCable(r.e, 45.0f, kDestinationVca1); // VCA1's envelope in use, VCA2's not
    r.ReferenceTone();
    r.Pan(1.0f);
    float peak = 0.0f;
    int crossings = 0;
    float previous = 0.0f;
    const int blocks = 1002; // one second at 44.1 kHz
    for (int b = 0; b < blocks; ++b) {
        r.Block();
        for (int32_t i = 0; i < kBlock; ++i) {
            peak = std::max(peak, std::fabs(r.left[i]));
            if (previous <= 0.0f && r.left[i] > 0.0f)
                ++crossings;
            previous = r.left[i];
            EXPECT_EQ(r.left[i], r.right[i]);
        }
    }
    EXPECT_NEAR(peak, 0.25f, 0.001f);
    EXPECT_NEAR(crossings, 440, 1);
    EXPECT_TRUE(ExactZeros(std::vector<float>(r.e.vca2Out[0], r.e.vca2Out[0] + kBlock)));
}

TEST(EngineRender, MasterVolumeZeroAndItsSmoothing)
{
    Rendered r;
    SetCable(r.e, 45.0f, kDestinationVca1);
    r.ReferenceTone();
    r.Pan(1.0f);
    // The first block follows silence: it plays at the volume set.
    r.Block();
    EXPECT_EQ(r.e.volumeSmoothed, 1.0f);
    r.m.level = -200.0f; // 1e-10: not zero yet
    r.m.tune = 1.0f;
    EngineCommand(r.e, r.m, kCmdMaster);
    r.Block();
    EXPECT_LT(r.e.volumeSmoothed, 1.0f);
    EXPECT_GT(r.e.volumeSmoothed, 0.5f); // 10 ms smoothing, one block of 1 ms
    r.e.generalVolume = 0.0f;
    r.e.volumeSmoothed = 0.0f;
    r.Block();
    EXPECT_TRUE(ExactZeros(r.left));
    EXPECT_TRUE(ExactZeros(r.right));
}

TEST(EngineRender, VoicesEndFreeOscillatorsRunAndNotesGlide)
{
    Rendered r;
    PelloranEngine& e = r.e;
    SetCable(e, 45.0f, kDestinationVca1);
    e.voiceActivity[0] = kVoiceSounding;
    e.envelopes[0].state[0] = kEnvelopeEnded;
    e.envelopes[4].state[0] = 65;
    e.voiceActivity[1] = kVoiceSounding;
    e.envelopes[0].state[1] = kEnvelopeSustain;
    // A free oscillator runs voice 0 at 500 Hz x ratio x tune.
    e.oscillatorControl[3].keyboardOn = 0;
    // Voice 1 glides by 2 semitones a block from 60 to 67.
    e.glideOn = 1;
    e.glideStep = 2.0f;
    e.note[1] = 67;
    e.glidePitch[1] = 60.0f;
    const float expected[4] = {62.0f, 64.0f, 66.0f, 67.0f};
    for (float pitch : expected) {
        r.Block();
        EXPECT_EQ(e.glidePitch[1], pitch);
    }
    EXPECT_EQ(e.voiceActivity[0], kVoiceSilent);
    for (const EnvelopeModule& envelope : e.envelopes)
        EXPECT_EQ(envelope.state[0], kEnvelopeIdle);
    EXPECT_EQ(e.voiceActivity[1], kVoiceSounding);
    EXPECT_FLOAT_EQ(e.oscillators[3].baseFrequency[0], 500.0f * 0.4f);
    EXPECT_EQ(e.oscillators[3].voiceState[0], kVoiceSounding);

    // With glide off the glided pitch jumps to the note.
    e.glideOn = 0;
    e.note[1] = 40;
    r.Block();
    EXPECT_EQ(e.glidePitch[1], 40.0f);
}

TEST(EngineRender, TriggersLastOneBlock)
{
    Rendered r;
    PelloranEngine& e = r.e;
    SetCable(e, 77.0f, 0); // the key gate is read
    r.m.polyMode = 0;
    EngineCommand(e, r.m, kCmdPolyMode);
    r.m.kind = 3;
    r.m.note = 60;
    r.m.velocity = 100;
    EngineCommand(e, r.m, kCmdNote);
    r.m.note = 64; // no VCA in use: a new start, which retriggers the held gate
    EngineCommand(e, r.m, kCmdNote);
    const int32_t* words = e.signals[kKeyGate].voice[0].data;
    EXPECT_EQ(words[kWordRetrigger], 1);
    EXPECT_EQ(e.inputs[0][0]->data[kWordRetrigger], 1); // what the pass's readers see
    r.Block();
    EXPECT_EQ(words[kWordRetrigger], 0);
    EXPECT_EQ(words[kWordAnyRetrigger], 0);
    EXPECT_EQ(words[kWordGate], 1);
    // The release gate has no reader: its words are left alone.
    EXPECT_EQ(e.signals[kKeyRelease].voice[0].data[kWordReleased], 1);
}

TEST(EngineRender, StopAllSilencesEveryVoice)
{
    Rendered r;
    PelloranEngine& e = r.e;
    r.m.polyMode = 2;
    EngineCommand(e, r.m, kCmdPolyMode);
    r.m.kind = 3;
    r.m.note = 60;
    EngineCommand(e, r.m, kCmdNote);
    for (EnvelopeModule& envelope : e.envelopes)
        envelope.state[0] = 65;
    EngineStopAll(e);
    EXPECT_EQ(e.signals[kKeyGate].voice[0].data[kWordGate], 0);
    for (const EnvelopeModule& envelope : e.envelopes)
        EXPECT_EQ(envelope.state[0], kEnvelopeIdle);
}

// The first path's input gate opens once a loud sound has decayed to
// between -75 and -70 dB, and closes again when it falls silent.
TEST(EngineRender, LevelDetectorGatesTheDecay)
{
    Rendered r;
    PelloranEngine& e = r.e;
    SetCable(e, 45.0f, kDestinationVca1);
    SetCable(e, 134.0f, 0); // the VCA1 path's input gate is read
    r.ReferenceTone();
    for (int b = 0; b < 200; ++b)
        r.Block();
    EXPECT_EQ(e.pathLoud[0], 1);
    EXPECT_EQ(e.pathGate[0], 0);
    r.m.kind = 0;
    EngineCommand(e, r.m, kCmdReferenceTone);
    float openedAt = -1.0f;
    int closedAfter = -1;
    for (int b = 0; b < 5000 && closedAfter < 0; ++b) {
        const int32_t wasOpen = e.pathGate[0];
        r.Block();
        if (!wasOpen && e.pathGate[0] && openedAt < 0.0f) {
            openedAt = e.pathLevel[0];
            EXPECT_EQ(e.signals[kInputGate1].voice[0].data[kWordGate], 1);
        }
        if (wasOpen && !e.pathGate[0])
            closedAfter = b;
    }
    ASSERT_GT(openedAt, 0.0f);
    const double db = 20.0 * std::log10(openedAt);
    EXPECT_GT(db, -75.5);
    EXPECT_LT(db, -70.0);
    EXPECT_GT(closedAfter, 0);
    EXPECT_EQ(e.signals[kInputGate1].voice[0].data[kWordGate], 0);
}

TEST(EngineRender, RenderAllocatesNothing)
{
    Rendered r;
    PelloranEngine& e = r.e;
    SetCable(e, 45.0f, kDestinationVca1);
    SetCable(e, 83.0f, 1);
    SetCable(e, 136.0f, 2);
    r.ReferenceTone();
    std::vector<float> in(kBlock, 0.1f);
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < 50; ++b) {
        r.m.kind = b % 2 ? 4 : 3;
        r.m.note = 60;
        EngineCommand(e, r.m, kCmdNote);
        // Every command but the sample rate, and a cable moved back and forth.
        for (uint32_t code = 2; code <= 137; ++code)
            if (code != kCmdSampleRate && code != kCmdNote)
                EngineCommand(e, r.m, code);
        SetCable(e, b % 2 ? 12.0f : 3.0f, 8);
        EngineRender(e, in.data(), in.data(), r.left.data(), r.right.data());
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(e.inputSeenLeft, 1);
}

} // namespace

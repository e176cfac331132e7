/*
 * Runs a CMixerVS with four constant sources and checks its loop paths, the gains it derives from
 * a position, the shifting and modulation of that position, and its release. The fixture wires the
 * gate and the sources once; a test then sets points, times or a position and steps Process.
 * Results are read from the state, from the gains and envelope coordinates, or from the buffers of
 * the audio, X and Y outputs. Settings take part in a block only if they are made before its
 * Process call.
 */
#include "VoiceTestKit.h"

#include "voice/VectorMixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

// The source values 1, 10, 100 and 1000 give each source its own decimal place, so a gain applied
// to the wrong source changes the sum visibly. The pool comes first so that it outlives the mixer.
struct MixerFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CMixerVS mixer;
    Source gate{kSourceSignal, 0.0f};
    Source sources[4] = {Source(kSourceSignal, 1.0f), Source(kSourceSignal, 10.0f), Source(kSourceSignal, 100.0f),
                         Source(kSourceSignal, 1000.0f)};
    const float* out = nullptr;

    MixerFixture()
    {
        mixer.Init(pool.get());
        mixer.SetGateSource(&gate.signal);
        // Sources are numbered from 1 in the mixer, so array index i belongs to source i + 1.
        for (int i = 0; i < 4; ++i)
            mixer.ConnectSource(i + 1, &sources[i].signal);
        out = mixer.AcquireAudioOutput()->buffer->s;
    }
    std::vector<int32_t> States(int blocks)
    {
        // Consecutive equal states are merged, which hides a segment that loops back to itself.
        std::vector<int32_t> states;
        for (int b = 0; b < blocks; ++b) {
            mixer.Process();
            const int32_t s = mixer.GetState();
            if (states.empty() || states.back() != s)
                states.push_back(s);
        }
        return states;
    }
};

} // namespace

TEST(VectorMixer, LoopModesRunTheirPaths)
{
    struct Case {
        int32_t mode;
        int32_t repeat;
        std::vector<int32_t> states;
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2, 11}},
        // Back to point 0 twice, then hold at point 3.
        {1, 2, {0, 1, 2, 0, 1, 2, 0, 1, 2, 11}},
        {3, 1, {0, 1, 2, 2, 11}},
        {4, 1, {0, 1, 2, 5, 6, 7, 0, 1, 2, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        MixerFixture f;
        f.mixer.SetEnvelopeOn(true);
        for (int kind = 1; kind <= 5; ++kind)
            f.mixer.SetTime(kind, 3.0f);
        // The five points lie on a falling diagonal and are all different: point 1 is (0.2, 0.8)
        // and point 4 is (0.8, 0.2).
        for (int i = 0; i < 5; ++i)
            f.mixer.SetPoint(i, 0.2f * i, 1.0f - 0.2f * i);
        f.mixer.SetLoopMode(c.mode);
        f.mixer.SetLoopRepeat(c.repeat);
        f.gate.Set(1.0f);
        std::vector<int32_t> states = f.States(300);
        // Mode 3 returns to segment 2 itself: the seen path has no new state.
        if (c.mode == 3)
            EXPECT_EQ(f.mixer.LoopCount(), 1);
        else
            EXPECT_EQ(states, c.states) << "mode " << c.mode << " repeat " << c.repeat;
    }
}

TEST(VectorMixer, ModeFiveWithoutRepeatBouncesUntilRelease)
{
    MixerFixture f;
    f.mixer.SetEnvelopeOn(true);
    for (int kind = 1; kind <= 5; ++kind)
        f.mixer.SetTime(kind, 2.0f);
    f.mixer.SetLoopMode(5);
    f.gate.Set(1.0f);
    // No repeat count is set, and more than ten loops within 400 blocks show that the bouncing
    // goes on.
    f.States(400);
    EXPECT_GT(f.mixer.LoopCount(), 10);
    // Where the bounce stands after 400 blocks depends on the segment and block lengths, so either
    // direction of both segments is accepted.
    const int32_t s = f.mixer.GetState();
    EXPECT_TRUE(s == CMixerVS::kSeg12 || s == CMixerVS::kSeg23 || s == CMixerVS::kBack32 || s == CMixerVS::kBack21);
    f.gate.Set(0.0f);
    // A single block with the gate low has to be enough to leave the loop, whichever segment it
    // was in.
    f.mixer.Process();
    EXPECT_EQ(f.mixer.GetState(), CMixerVS::kReleaseT4);
}

TEST(VectorMixer, GainsFollowThePosition)
{
    struct Case {
        float x, y;
        float gains[4];
    };
    // Corners select one source: (0, 0) gives source 1, (1, 0) source 2 and (0, 1) source 4. In
    // the centre each gets a quarter, so the mix is 0.25 x 1111 = 277.75.
    const Case cases[] = {{1.0f, 0.0f, {0, 1, 0, 0}},
                          {0.5f, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}},
                          {0.0f, 0.0f, {1, 0, 0, 0}},
                          {0.0f, 1.0f, {0, 0, 0, 1}}};
    for (const Case& c : cases) {
        MixerFixture f;
        f.mixer.SetPosition(c.x, c.y);
        f.mixer.Process();
        // The published position follows at once; the mix smooths over 5 ms.
        EXPECT_FLOAT_EQ(f.mixer.XOutput()->buffer->s[0], c.x);
        EXPECT_FLOAT_EQ(f.mixer.YOutput()->buffer->s[0], c.y);
        // Lets the smoothing settle before the gains and the mix are compared with their final
        // values.
        for (int b = 0; b < 400; ++b)
            f.mixer.Process();
        float expected = 0.0f;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.mixer.Gain(i + 1), c.gains[i], 1e-6f) << c.x << "," << c.y << " source " << i + 1;
            expected += c.gains[i] * f.sources[i].buffer.s[0];
        }
        // The tolerance is wider than for the gains because the mix reaches 1000, where float
        // steps are coarser.
        EXPECT_NEAR(f.out[0], expected, 1e-3f);
    }
}

TEST(VectorMixer, MovingThePositionShiftsTheLivePoints)
{
    MixerFixture f;
    f.mixer.SetEnvelopeOn(true);
    const float xs[5] = {0.0f, 0.5f, 0.8f, 1.0f, 0.2f};
    for (int i = 0; i < 5; ++i)
        f.mixer.SetPoint(i, xs[i], 0.5f);
    // Long segments keep the envelope in its first segment while the position is moved.
    for (int kind = 1; kind <= 5; ++kind)
        f.mixer.SetTime(kind, 50.0f);
    f.gate.Set(1.0f);
    // Starts the envelope before the move, so the shift is applied to points already in use.
    f.mixer.Process();
    f.mixer.SetPosition(0.3f, 0.0f);
    f.mixer.Process();
    // Each x moves by 0.3 and is limited to 1: 0.5 becomes 0.8, while 0.8 and 1.0 both end at 1.0.
    // The y shift is 0, so y stays at 0.5.
    const float expected[5] = {0.3f, 0.8f, 1.0f, 1.0f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(f.mixer.LivePointX(i), expected[i], 1e-6f) << i;
        EXPECT_NEAR(f.mixer.LivePointY(i), 0.5f, 1e-6f) << i;
    }
}

TEST(VectorMixer, AxisModulationMovesBothCoordinates)
{
    MixerFixture f;
    Source mod(kSourceControl, 0.25f);
    f.mixer.SetPosition(0.5f, 0.5f);
    ASSERT_EQ(f.mixer.AddInput(1, &mod.signal, 8), 0);
    // Axis 1 moves x and y the same way: 0.5 + 0.25 x 1 = 0.75 for both.
    f.mixer.SetInputAmount(1, 8, 1.0f);
    f.mixer.Process();
    EXPECT_NEAR(f.mixer.XOutput()->buffer->s[0], 0.75f, 1e-5f);
    EXPECT_NEAR(f.mixer.YOutput()->buffer->s[0], 0.75f, 1e-5f);
    f.mixer.RemoveInput(1, 8);
    ASSERT_EQ(f.mixer.AddInput(2, &mod.signal, 9), 0);
    // Axis 2 moves them in opposite directions. The shift is 0.25 x 4 = 1, so x would be 1.5 and y
    // -0.5, and the limits turn these into 1 and 0.
    f.mixer.SetInputAmount(2, 9, 4.0f);
    f.mixer.Process();
    EXPECT_FLOAT_EQ(f.mixer.XOutput()->buffer->s[0], 1.0f);
    EXPECT_FLOAT_EQ(f.mixer.YOutput()->buffer->s[0], 0.0f);
}

TEST(VectorMixer, HoldDelaysTheReleaseWhichEndsAtPointFour)
{
    MixerFixture f;
    f.mixer.SetEnvelopeOn(true);
    for (int kind = 1; kind <= 5; ++kind)
        f.mixer.SetTime(kind, 2.0f);
    // Points 3 and 4 differ in both coordinates, so the release has a visible path from (1, 1) to
    // (0.25, 0.75).
    f.mixer.SetPoint(3, 1.0f, 1.0f);
    f.mixer.SetPoint(4, 0.25f, 0.75f);
    f.mixer.SetHold(true);
    f.gate.Set(1.0f);
    f.States(50);
    ASSERT_EQ(f.mixer.GetState(), CMixerVS::kHold3);
    f.gate.Set(0.0f);
    f.States(10);
    EXPECT_EQ(f.mixer.GetState(), CMixerVS::kHold3);
    f.mixer.SetHold(false);
    // Lifting the hold with the gate already low changes the state within the setter; no block is
    // processed in between.
    EXPECT_EQ(f.mixer.GetState(), CMixerVS::kReleaseT4);
    f.mixer.Process(); // t = 0: at the release start
    EXPECT_FLOAT_EQ(f.mixer.EnvelopeX(), 1.0f);
    f.mixer.Process();
    // The next blocks move from the release start toward point 4.
    EXPECT_LT(f.mixer.EnvelopeX(), 1.0f);
    EXPECT_GT(f.mixer.EnvelopeX(), 0.25f);
    // Twenty blocks outlast the 2 ms release, after which the envelope has to rest on point 4
    // itself, not merely near it.
    f.States(20);
    EXPECT_FLOAT_EQ(f.mixer.EnvelopeX(), 0.25f);
    EXPECT_FLOAT_EQ(f.mixer.EnvelopeY(), 0.75f);
}

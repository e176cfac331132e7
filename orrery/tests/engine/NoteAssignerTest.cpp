/*
 * Checks which voice a key gets and what the gate and pitch outputs then show, by pushing notes
 * into the engine's ring and rendering a block to have them handled. The output buffers hold just
 * the latest block, so a check on a gate has to follow the block it is about. Each table entry
 * runs on a new engine, so no held key, mode or rotor position carries over to the next. The last
 * test reads the smoothed wheel and pressure outputs instead.
 */
#include "EngineTestKit.h"

#include <functional>
#include <string>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

// The engine driven through its note ring, one block per step; the
// assigner's per-voice state is read after each block.
struct Keys {
    std::unique_ptr<CPolyEngine> engine = MakeEngine();
    // These references point into the engine, so the engine must stay the first member: members
    // are initialised in the order they are declared.
    CNoteAssigner& a = engine->Core().mAssigner;
    CNoteZone& zone = a.mZone[0];

    void Block()
    {
        float l[kBlock], r[kBlock];
        engine->RenderBlock(l, r);
    }
    // Renders a block straight away, so two events meant for the same block have to go through
    // PushNote directly.
    void On(int key)
    {
        engine->Core().PushNote(key, 100);
        Block();
    }
    // A release is the negated key number with velocity 0.
    void Off(int key)
    {
        engine->Core().PushNote(-key, 0);
        Block();
    }
    // Poly or mono set-up through the engine's assign-mode operations.
    void Mode(int32_t assignMode, int32_t voices, int32_t unison = 0)
    {
        engine->mAssignMode = assignMode;
        engine->SetVoiceCount(voices);
        engine->ApplyAssignMode(unison);
        Block();
    }
    int Key(int voice) const { return a.mVoiceKey[voice]; }
    const float* Gate(int voice) const { return a.mGateOut[voice].signal.buffer->s; }
    // Looks at the first and last sample only, so a gate that dips at sample 1 still counts as
    // high; Dipped tells the two apart.
    bool GateHigh(int voice) const { return Gate(voice)[0] == 1.0f && Gate(voice)[kBlock - 1] == 1.0f; }
    // The retrigger shape: a gate that was already high drops for sample 1 alone, which marks a
    // new note on a voice that never went silent.
    bool Dipped(int voice) const { return Gate(voice)[0] == 1.0f && Gate(voice)[1] == 0.0f && Gate(voice)[2] == 1.0f; }
    float KeyPitch(int voice) const { return a.mKeyPitchOut[voice].signal.buffer->s[0]; }
};

struct Case {
    const char* name;
    std::function<void(Keys&)> run;
};

// A quarter per octave around key 60: 60 gives 0, 72 gives 0.25 and 64 about 0.083.
float PitchValue(float pitch)
{
    return (pitch - 60.0f) * 0.25f / 12.0f;
}

} // namespace

TEST(NoteAssigner, AllocationStealingPriorityAndGlide)
{
    const Case cases[] = {
        {"rotate: the fifth key steals the voice of the first, its release gives it back",
         [](Keys& k) {
             k.Mode(0, 4);
             for (int key : {60, 62, 64, 65})
                 k.On(key);
             // The rotor starts after position 0: 60 went to voice 1.
             EXPECT_EQ(k.Key(1), 60);
             EXPECT_EQ(k.Key(2), 62);
             EXPECT_EQ(k.Key(0), 65);
             // Four keys have used voices 1, 2, 3 and 0, so the rotation is back at voice 1, where
             // 60 is still held.
             k.On(67);
             EXPECT_EQ(k.Key(1), 67);
             EXPECT_TRUE(k.Dipped(1));
             k.Block();
             // Key 60 is still down, so voice 1 returns to it with the gate left high and no new
             // attack.
             k.Off(67);
             EXPECT_EQ(k.Key(1), 60);
             EXPECT_TRUE(k.GateHigh(1));
             EXPECT_FALSE(k.Dipped(1));
             EXPECT_EQ(k.a.mGateState[1], CNoteAssigner::kGateSteady);
         }},
        {"rotate: a voice released in this block is not yet free",
         [](Keys& k) {
             k.Mode(0, 2);
             k.On(60); // voice 1
             k.On(62); // voice 0
             // Both events go in before one block is rendered; Off and On would put a block
             // between them and let the gate fall first.
             k.engine->Core().PushNote(-60, 0);
             k.engine->Core().PushNote(64, 100);
             k.Block();
             // Voice 1's gate still read high when 64 came: 64 stole voice 1
             // by rotation, not by freedom.
             EXPECT_EQ(k.zone.mSounding, 1);
             EXPECT_EQ(k.Key(1), 64);
         }},
        {"first free: with every voice busy the last voice is stolen",
         [](Keys& k) {
             // Keys fill voices 0 to 3 in the order pressed. Stealing does not rotate here: 67 and
             // then 69 both take voice 3, and voice 2 keeps 64.
             k.Mode(1, 4);
             for (int key : {60, 62, 64, 65})
                 k.On(key);
             for (int v = 0; v < 4; ++v)
                 EXPECT_EQ(k.Key(v), 60 + (v == 0 ? 0 : v == 1 ? 2 : v == 2 ? 4 : 5));
             k.On(67);
             EXPECT_EQ(k.Key(3), 67);
             k.On(69);
             EXPECT_EQ(k.Key(3), 69);
             EXPECT_EQ(k.Key(2), 64);
         }},
        {"mono low: a higher key waits, the release of the low key moves without a gate",
         [](Keys& k) {
             k.Mode(3, 4);
             // Four voices were asked for, but the mono mode leaves the zone with one, so voice 0
             // is the one to watch.
             EXPECT_EQ(k.zone.mCount, 1);
             k.On(60);
             k.Block();
             k.On(64);
             EXPECT_EQ(k.Key(0), 60);
             k.On(55);
             EXPECT_EQ(k.Key(0), 55);
             EXPECT_TRUE(k.Dipped(0));
             k.Block();
             // The voice goes to the lowest key still held: 60 while 60 and 64 are down, then 64.
             k.Off(55);
             EXPECT_EQ(k.Key(0), 60);
             EXPECT_FALSE(k.Dipped(0));
             k.Off(60);
             EXPECT_EQ(k.Key(0), 64);
             EXPECT_TRUE(k.GateHigh(0));
         }},
        {"mono high: a lower key waits",
         [](Keys& k) {
             k.Mode(4, 4);
             k.On(60);
             k.On(55);
             EXPECT_EQ(k.Key(0), 60);
             k.On(67);
             EXPECT_EQ(k.Key(0), 67);
             // Of the held keys 60 and 55 the higher one gets the voice back, although 55 was
             // pressed later.
             k.Off(67);
             EXPECT_EQ(k.Key(0), 60);
         }},
        {"mono last with legato: the second key changes pitch without a gate",
         [](Keys& k) {
             k.Mode(5, 4);
             k.zone.mLegato = 1;
             k.On(60);
             k.Block();
             k.On(62);
             EXPECT_EQ(k.Key(0), 62);
             EXPECT_TRUE(k.GateHigh(0));
             EXPECT_FALSE(k.Dipped(0));
             k.Off(62);
             EXPECT_EQ(k.Key(0), 60);
             // No held key is left to return to, so the gate is low from the first sample of the
             // block.
             k.Off(60);
             EXPECT_EQ(k.Gate(0)[0], 0.0f);
         }},
        {"mono last without legato: the gate dips for one sample",
         [](Keys& k) {
             k.Mode(5, 4);
             k.On(60);
             k.Block();
             k.On(62);
             EXPECT_EQ(k.Key(0), 62);
             EXPECT_TRUE(k.Dipped(0));
             k.Block();
             EXPECT_TRUE(k.GateHigh(0));
         }},
        {"a first mono note always takes the voices, keys 127 and 21 included",
         [](Keys& k) {
             // The end keys would lose a priority comparison with a leftover key: 127 where the
             // lowest wins, 21 where the highest wins. All six rounds share one engine, so each
             // key is released before the next round.
             for (int32_t mode : {3, 4, 5}) {
                 for (int key : {127, 21}) {
                     k.Mode(mode, 1);
                     k.On(key);
                     EXPECT_EQ(k.Key(0), key) << "mode " << mode;
                     k.Off(key);
                 }
             }
         }},
        {"glide mode 2: the first note sounds at its pitch, the next one glides",
         [](Keys& k) {
             k.Mode(5, 4);
             k.zone.mGlideMode = 2;
             k.zone.mGlideRate = 0.5f;
             k.On(60);
             EXPECT_EQ(k.KeyPitch(0), PitchValue(60.0f));
             k.On(64);
             EXPECT_FLOAT_EQ(k.KeyPitch(0), PitchValue(60.5f));
             // The glide moves 0.5 semitone per block, so 60 to 64 takes eight blocks; On has
             // already rendered the first.
             for (int b = 0; b < 7; ++b)
                 k.Block();
             EXPECT_FLOAT_EQ(k.KeyPitch(0), PitchValue(64.0f));
         }},
        {"glide after initialisation rises from pitch 0",
         [](Keys& k) {
             k.Mode(0, 4);
             k.zone.mGlideMode = 1;
             k.zone.mGlideRate = 10.0f;
             // One block at 10 semitones per block takes the pitch from 0 to 10, and the voice's
             // key follows the gliding pitch rather than the key pressed.
             k.On(60);
             EXPECT_FLOAT_EQ(k.KeyPitch(1), PitchValue(10.0f));
             EXPECT_EQ(k.Key(1), 10);
         }},
        {"unison of 8 voices: one key on all eight",
         [](Keys& k) {
             k.Mode(0, 8, 1);
             EXPECT_EQ(k.zone.mMode, CNoteZone::kLowNote);
             EXPECT_EQ(k.zone.mCount, 8);
             k.On(57);
             k.Block();
             for (int v = 0; v < 8; ++v) {
                 EXPECT_EQ(k.Key(v), 57);
                 EXPECT_TRUE(k.GateHigh(v));
             }
             // Voice 8 is the first one outside the zone of eight.
             EXPECT_EQ(k.Gate(8)[0], 0.0f);
         }},
        {"SetVoiceCount after ApplyAssignMode keeps mode 3",
         [](Keys& k) {
             k.Mode(0, 1); // a single voice in a poly mode plays in unison
             EXPECT_EQ(k.zone.mMode, CNoteZone::kLowNote);
             // Raising the count does not bring the rotating mode back, so one key still sounds on
             // all six voices.
             k.engine->SetVoiceCount(6);
             k.Block();
             EXPECT_EQ(k.zone.mMode, CNoteZone::kLowNote);
             EXPECT_EQ(k.zone.mCount, 6);
             k.On(62);
             for (int v = 0; v < 6; ++v)
                 EXPECT_EQ(k.Key(v), 62);
         }},
        {"last-note priority holds past 128 note-ons",
         [](Keys& k) {
             k.Mode(5, 1);
             k.engine->Core().PushNote(50, 100);
             k.engine->Core().PushNote(52, 100);
             k.Block();
             // 50 and 52 stay held through 200 further note-ons. Their order must survive: after
             // 62 and 60 are released, 52 has to win over the older 50.
             for (int i = 0; i < 200; ++i) {
                 k.engine->Core().PushNote(70, 100);
                 k.engine->Core().PushNote(-70, 0);
                 k.Block();
             }
             k.On(60);
             k.On(62);
             k.Off(62);
             EXPECT_EQ(k.Key(0), 60);
             k.Off(60);
             EXPECT_EQ(k.Key(0), 52);
         }},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the checks sit inside the lambdas.
        SCOPED_TRACE(c.name);
        Keys keys;
        c.run(keys);
    }
}

TEST(NoteAssigner, WheelsAndPressureAreSmoothedPerSample)
{
    Keys k;
    CSynthCore& core = k.engine->Core();
    PortSignal* wheel = AcquireOutput(core.mVoice[0], kOutModWheel);
    PortSignal* pressure = AcquireOutput(core.mVoice[3], kOutPressure);
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->ranged, 1);
    k.a.mModWheelTarget = 1.0f;
    k.engine->Params().SetVoicePressure(-1, 0.5f);
    // Read before the next block, because rendering clears the target of a voice whose pressure
    // output nobody acquired, as voice 4 shows below.
    for (int v = 0; v < kVoices; ++v)
        EXPECT_EQ(k.a.mPressureTarget[v], 0.5f);
    k.Block();
    const float* w = wheel->buffer->s;
    // Starting from 0 with a target of 1, the first smoothing step equals the coefficient itself.
    EXPECT_FLOAT_EQ(w[0], CNoteAssigner::kModWheelCoef);
    EXPECT_GT(w[31], w[30]);
    EXPECT_GT(pressure->buffer->s[31], 0.0f);
    // Voices whose pressure output has no consumer keep 0.
    EXPECT_EQ(k.a.mPressureTarget[4], 0.0f);
    // The comparisons after this are exact, so the smoothers must land on their targets and not
    // merely come close.
    for (int b = 0; b < 2000; ++b)
        k.Block();
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(pressure->buffer->s[0], 0.5f);
    // The pitch wheel, fed by the patch to every voice, takes the fast
    // coefficient on a jump above 0.5.
    k.a.mPitchWheelTarget = 1.0f;
    // The wheel jumps from 0 to 1, more than 0.5, so its first sample equals the fast coefficient.
    k.Block();
    EXPECT_FLOAT_EQ(k.a.mPitchWheelOut.signal.buffer->s[0], CNoteAssigner::kPitchWheelFast);
}

#include "EngineTestKit.h"

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {
void Blocks(CPolyEngine& engine, int n)
{
    float l[kBlock], r[kBlock];
    for (int i = 0; i < n; ++i)
        engine.RenderBlock(l, r);
}
} // namespace

// In the vector architecture the amplifier follows point envelope 1 while
// ADSR envelope 0 has no consumer: the voice sounds on point envelope 1,
// and stops its sound modules in the block in which that one finishes.
TEST(PolyVoice, PointEnvelopeOneKeepsTheVoiceSoundingWhileAdsrZeroIsIdle)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    p.SetSynthMode(1, -1);
    p.SetPointEnvTime(1, 5, 5.0f);
    p.SetPointEnvTime(1, 4, 5.0f);
    engine->SetMasterGain(1.0f);
    CPolyVoice& voice = engine->Core().mVoice[0];
    engine->Core().PushNote(60, 100);
    Blocks(*engine, 40);
    const int32_t adsr = voice.mAdsr[0].GetState();
    EXPECT_TRUE(adsr == CEnvelopeADSR::kIdle || adsr == CEnvelopeADSR::kCleared) << adsr;
    EXPECT_NE(voice.mPointEnv[1].GetState(), CPointEnvelope::kFinished);
    EXPECT_EQ(voice.mActive, 1);
    EXPECT_EQ(voice.mWaveOsc[0].RunState(), CPolyVoice::kRunning);
    const Stereo sound = Render(*engine, 4);
    float peak = 0.0f;
    for (float s : sound.left)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.01f);

    engine->Core().PushNote(-60, 0);
    int blocks = 0;
    while (voice.mPointEnv[1].GetState() != CPointEnvelope::kFinished && blocks < 2000) {
        Blocks(*engine, 1);
        ++blocks;
    }
    ASSERT_LT(blocks, 2000);
    EXPECT_EQ(voice.mActive, 0);
    EXPECT_EQ(voice.mWaveOsc[0].RunState(), CPolyVoice::kStopped);
    EXPECT_EQ(voice.mAmp[1].State(), CPolyVoice::kStopped);
    EXPECT_EQ(voice.mFilter[1].RunState(), CPolyVoice::kStopped);
    // A new note restarts them in the block in which they render.
    engine->Core().PushNote(62, 100);
    Blocks(*engine, 3);
    EXPECT_EQ(voice.mActive, 1);
    EXPECT_EQ(voice.mWaveOsc[0].RunState(), CPolyVoice::kRunning);
    EXPECT_EQ(voice.mFilter[1].RunState(), CPolyVoice::kRunning);
}

TEST(PolyVoice, DetuneAndOctaveModesSetTheOscillatorFrequencies)
{
    auto engine = MakeEngine();
    CSynthCore& core = engine->Core();
    // Before any detune, voices differ by their spread.
    EXPECT_FLOAT_EQ(core.mVoice[5].mDetune, 1.0f + kVoiceSpread[5] * 0.0001f);
    engine->Params().SetDetune(0.0f);
    for (const CPolyVoice& v : core.mVoice) {
        EXPECT_EQ(v.mDetune, 1.0f);
        for (float d : v.mAnalogDetune)
            EXPECT_EQ(d, 1.0f);
        for (float d : v.mWaveDetune)
            EXPECT_EQ(d, 1.0f);
    }
    engine->Params().SetDetune(1.0f);
    CPolyVoice& v = core.mVoice[2];
    EXPECT_FLOAT_EQ(v.mDetune, 1.0f + kVoiceSpread[2] * 0.00025f);
    EXPECT_FLOAT_EQ(v.mAnalogDetune[1], 1.0f + 0.01f * kVoiceSpread[(9 * 2 + 1) % 32]);

    struct Row {
        int32_t octave;
        float multiple;
    };
    const Row rows[] = {{1, 0.25f}, {2, 0.5f}, {3, 1.0f}, {4, 2.0f}, {5, 4.0f}, {9, 1.0f}};
    engine->Params().SetDetune(0.0f);
    CPolyVoice& w = core.mVoice[0];
    for (const Row& r : rows) {
        w.mAnalogTuning[1] = {r.octave, 1.0f, 1.0f};
        w.UpdateOscFrequency(1, 0);
        EXPECT_FLOAT_EQ(w.mAnalogOsc[1].TargetFrequency(), 261.62f * r.multiple) << r.octave;
        EXPECT_EQ(w.mAnalogOsc[1].LowFrequencySwitch(0), 0);
    }
    // Octave mode 0 is the low-frequency range.
    w.mAnalogTuning[1] = {0, 2.0f, 1.5f};
    w.UpdateOscFrequency(1, 0);
    EXPECT_FLOAT_EQ(w.mAnalogOsc[1].TargetFrequency(), 2.0f * 7.718f * 1.5f - 1.8616f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.mAnalogOsc[1].LowFrequencySwitch(i), 2);
    // Wave oscillators at the default coarse tune play an octave below the
    // analogue section.
    engine->Params().SetOscCoarse(0, 1, 0.5f);
    EXPECT_FLOAT_EQ(w.mWaveOsc[0].BaseFrequency(), 261.62f * 0.5f);
}

TEST(PolyVoice, HardStopCutsHeldEnvelopesAndResetRestarts)
{
    auto engine = MakeEngine();
    PlaySawPatch(*engine);
    CPolyVoice& voice = engine->Core().mVoice[0];
    engine->Core().PushNote(60, 100);
    Blocks(*engine, 20);
    ASSERT_TRUE(voice.mAdsr[0].KeyDown());
    voice.HardStopVoice();
    EXPECT_EQ(voice.mAdsr[0].GetState(), CEnvelopeADSR::kIdle);
    EXPECT_FALSE(voice.mAdsr[0].KeyDown());
    // With the keyboard hold on, the point envelopes stop too.
    engine->Params().SetKeyboardHold(true);
    engine->Core().PushNote(64, 100);
    Blocks(*engine, 20);
    voice.HardStopVoice();
    EXPECT_EQ(voice.mPointEnv[1].GetState(), CPointEnvelope::kFinished);
    EXPECT_FALSE(voice.mPointEnv[1].ReleasePending());
    engine->ResetPolyEngine();
    Blocks(*engine, 2);
    EXPECT_EQ(voice.mActive, 0);
}

// Notes: polyphony modes, re-strikes, mono hand-over and hand-back, and the pools.
#include "CTyndalWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tyndal;

namespace {

struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());

    explicit Engine(int audiblePartials = 1, float polyphony = 0.25f)
    {
        for (int p = 1; p <= audiblePartials; ++p)
            Set(("PartialVolume " + std::to_string(p)).c_str(), 1.0f);
        Set("TimbrePolyphony", polyphony);
    }
    void Set(const char* name, float v)
    {
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, v);
    }
    void Send(uint8_t status, uint8_t a, uint8_t b)
    {
        const uint8_t m[3] = {status, a, b};
        e->MidiEvent(3, m);
    }
    void On(int key, int velocity = 100) { Send(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)); }
    void Off(int key) { Send(0x80, static_cast<uint8_t>(key), 64); }
    int Held() const { return e->voiceGroup().held.count; }
    const TyndalVoice* Current() const { return e->voiceGroup().current; }
};

TEST(Voices, VelocityZeroIsANoteOff)
{
    Engine e;
    e.On(60);
    ASSERT_EQ(e.e->activeVoiceCount(), 1);
    EXPECT_EQ(e.Held(), 1);
    const TyndalVoice* v = e.Current();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->partials.count, 1);
    EXPECT_FLOAT_EQ(v->velocity, 100.0f / 127.0f);
    e.Send(0x93, 60, 0);
    EXPECT_EQ(e.Held(), 0);
    EXPECT_EQ(v->keyState, TyndalVoice::kReleased);
    EXPECT_EQ(v->releaseVelocity, 0.0f);
    EXPECT_GE(v->partials.head->volumeEnvelope.stage, TyndalEnvelope::kFinalDecay);
}

TEST(Voices, PolyphonicModes)
{
    {
        Engine e(1, 0.25f); // mode 0: a new voice beside the releasing one
        e.On(60);
        e.Off(60);
        e.On(60);
        EXPECT_EQ(e.e->activeVoiceCount(), 2);
        e.On(60); // a held voice of the key is released first
        EXPECT_EQ(e.e->activeVoiceCount(), 3);
        EXPECT_EQ(e.Held(), 1);
    }
    {
        Engine e(1, 0.5f); // mode 1: the sounding voice is re-struck
        e.On(60);
        e.Off(60);
        e.On(60, 50);
        EXPECT_EQ(e.e->activeVoiceCount(), 1);
        EXPECT_EQ(e.Held(), 1);
        EXPECT_FLOAT_EQ(e.Current()->velocity, 50.0f / 127.0f);
        EXPECT_EQ(e.Current()->keyState, TyndalVoice::kHeld);
    }
}

TEST(Voices, MonoHandOverAndHandBack)
{
    Engine e(2, 0.75f); // mode 2
    e.On(60);
    const TyndalVoice* first = e.Current();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->partials.count, 2);
    const TyndalPartialVoice* pv = first->partials.head;
    EXPECT_EQ(pv->starts, 1);

    e.On(64);
    EXPECT_EQ(e.Current()->note, 64);
    EXPECT_EQ(e.Current()->partials.count, 2);
    EXPECT_EQ(first->partials.count, 0);
    EXPECT_EQ(pv->starts, 2); // retriggered by the new key
    EXPECT_EQ(e.Held(), 2);

    e.Off(64); // back to 60 without a restart
    EXPECT_EQ(e.Current(), first);
    EXPECT_EQ(first->partials.count, 2);
    EXPECT_EQ(pv->starts, 2);
    EXPECT_EQ(e.e->activeVoiceCount(), 1);
    EXPECT_EQ(e.Held(), 1);

    e.Off(60); // the only held voice: an ordinary release, and the search ends
    EXPECT_EQ(e.Held(), 0);
    EXPECT_EQ(first->keyState, TyndalVoice::kReleased);
    EXPECT_EQ(e.Current(), nullptr);
}

TEST(Voices, PoolsRunOutWithoutStealing)
{
    Engine e(12, 0.25f);
    for (int n = 0; n < 83; ++n)
        e.On(n);
    EXPECT_EQ(e.e->partialVoicePool().freeCount(), 4);
    e.On(83);
    EXPECT_EQ(e.Current()->partials.count, 4); // the 84th note gets the last four
    e.On(84);
    EXPECT_EQ(e.Current()->partials.count, 0);
    EXPECT_EQ(e.e->activeVoiceCount(), 85);

    // Forced release of everything, then Detach frees every record.
    e.Set("TyndalAllNotesOff", 1.0f);
    EXPECT_EQ(e.Held(), 0);
    e.e->Detach();
    EXPECT_EQ(e.e->activeVoiceCount(), 0);
}

TEST(Voices, SilentSettingsAndPressure)
{
    Engine e;
    e.Set("OverallVolume", 0.0f);
    e.On(60);
    EXPECT_EQ(e.e->activeVoiceCount(), 0);
    e.Set("OverallVolume", 0.88f);
    e.On(60);
    ASSERT_EQ(e.e->activeVoiceCount(), 1);
    e.Send(0xA0, 60, 127);
    EXPECT_EQ(e.Current()->polyPressure, 127.0f * 0.007874016f);
    EXPECT_NE(e.Current()->changeWord.load() & kVoicePressureChanged, 0u);
    e.Send(0xA0, 61, 127); // no held voice on the key: ignored
    e.On(200 & 0x7F);      // keys are masked to 0..127
}

} // namespace

namespace {

TEST(Voices, SustainRouteDefersNoteOffs)
{
    Engine e;
    // Modulator 6: controller 64 (source code 29) to Sustain (destination 31), offset style.
    e.Set("Modulator_6_Source", 2.0f / 9.0f);      // position 2: code 29
    e.Set("Modulator_6_Destination", 1.0f);        // position 31: code 31
    e.Set("Modulator_6_Style", 0.5f);              // offset
    e.Set("Modulator_6_Partial_1", 1.0f);          // amount 1
    e.Send(0xB0, 64, 127);
    ASSERT_TRUE(e.e->sustainOn());
    e.On(60);
    e.On(62);
    e.Off(60);
    e.Off(62);
    e.Off(62); // deferred once
    EXPECT_EQ(e.Held(), 2);
    EXPECT_EQ(e.e->deferredNoteOffs(), 2);
    e.On(62); // a new note-on of a deferred key takes its note-off away
    EXPECT_EQ(e.e->deferredNoteOffs(), 1);
    e.Send(0xB0, 64, 0);
    EXPECT_FALSE(e.e->sustainOn());
    EXPECT_EQ(e.e->deferredNoteOffs(), 0);
    EXPECT_EQ(e.Held(), 1); // 62 is still down
    e.Off(62);
    EXPECT_EQ(e.Held(), 0);
}

} // namespace

// Voice allocation, note priority, legato, the note ring and the
// arpeggiator, read through the engine's voice state and its key reports.
#include "EngineFixture.h"

#include <algorithm>

namespace {

using namespace TessalyTest;

// Applies the waiting note events without rendering, so the gate records
// still show this block's triggers.
void Events(Engine& a)
{
    a.e->DrainNoteRing();
}

TEST(TessalyVoices, NotePriorityAndLegato)
{
    struct Case {
        const char* name;
        int32_t mode, legato;
        std::vector<int32_t> press;
        int32_t release;
        int32_t soundingBefore, soundingAfter;
        bool retriggerOnPress; // the last press restarts the envelopes
    };
    const Case cases[] = {
        {"lowest, 64 above 60", 4, 0, {60, 64}, 60, 60, 64, false},
        {"highest, 55 below 60", 5, 0, {60, 55}, 60, 60, 55, false},
        {"last, falls to the lowest held", 6, 0, {60, 64, 67}, 67, 67, 60, true},
        {"last, legato 1", 6, 1, {60, 64}, 64, 64, 60, false},
        {"last, legato 2", 6, 2, {60, 64}, 64, 64, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine a;
        a.Mode(c.mode, 2, c.legato);
        for (size_t i = 0; i < c.press.size(); ++i) {
            a.On(c.press[i]);
            Events(a);
            if (i + 1 == c.press.size() && i > 0) {
                EXPECT_EQ(a.e->gates[0].retrigger, c.retriggerOnPress ? 1 : 0);
            }
            a.Block();
        }
        for (int32_t v = 0; v < 2; ++v)
            EXPECT_EQ(a.e->assigned[v], c.soundingBefore);
        a.Off(c.release);
        Events(a);
        for (int32_t v = 0; v < 2; ++v) {
            EXPECT_EQ(a.e->assigned[v], c.soundingAfter);
            EXPECT_EQ(a.e->gates[v].gate, 1);
            EXPECT_EQ(a.e->gates[v].retrigger, 0); // a fallback never retriggers
        }
        EXPECT_EQ(a.e->noteFrequency[0], a.e->noteTable[c.soundingAfter]);
        a.Block();
        EXPECT_EQ(a.e->gateState[0], kGateSounding);
    }
}

TEST(TessalyVoices, PhraseStartWithLegatoModes)
{
    // Glide on: legato 1 starts a phrase at its own pitch, legato 2 glides
    // there from the last glided pitch.
    for (int32_t legato : {1, 2}) {
        Engine a;
        a.Mode(6, 1, legato);
        a.Send(52, [](EngineCommand& c) {
            c.glideTime = 200.0f;
            c.value = 1;
        });
        a.On(48);
        a.Capture(400);
        a.Off(48);
        a.Capture(300);
        a.On(72);
        a.Block();
        if (legato == 1)
            EXPECT_EQ(a.e->currentNote[0], 72.0f);
        else
            EXPECT_LT(a.e->currentNote[0], 50.0f);
    }
}

TEST(TessalyVoices, PolyModesRoundRobinAndHeldKeys)
{
    Engine a;
    a.Mode(1, 4);
    for (int32_t n : {60, 62, 64, 65}) {
        a.On(n);
        Events(a);
    }
    EXPECT_EQ(a.e->assigned[1], 60);
    EXPECT_EQ(a.e->assigned[2], 62);
    EXPECT_EQ(a.e->assigned[3], 64);
    EXPECT_EQ(a.e->assigned[0], 65);
    a.Block();
    // All busy: the voice after the last used is taken over and restarts.
    a.On(67);
    Events(a);
    EXPECT_EQ(a.e->assigned[1], 67);
    EXPECT_EQ(a.e->gates[1].retrigger, 1);
    EXPECT_EQ(a.e->gates[1].legato, 1);
    a.Block();

    // Lowest free: a key that is already held restarts its voice and adds
    // nothing to the held keys.
    Engine b;
    b.Mode(3, 4);
    b.On(60);
    b.On(64);
    b.Block();
    const int32_t held = b.e->heldCount;
    b.On(64);
    Events(b);
    EXPECT_EQ(b.e->heldCount, held);
    EXPECT_EQ(b.e->gates[1].retrigger, 1);
    EXPECT_EQ(b.e->gates[0].retrigger, 0);
    b.Off(60);
    Events(b);
    EXPECT_EQ(b.e->assigned[0], -60);
    EXPECT_EQ(b.e->gates[0].release, 1);

    // Same note first takes the voice that played the note before.
    Engine c;
    c.Mode(2, 4);
    for (int32_t n : {60, 62, 64})
        c.On(n);
    c.Block();
    c.Off(62);
    c.Block();
    c.Off(60);
    c.Block();
    c.On(62);
    Events(c);
    EXPECT_EQ(c.e->assigned[1], 62);
}

TEST(TessalyVoices, KeyReportsForStartsAndReleases)
{
    Engine a;
    a.On(60);
    a.On(67);
    a.Block();
    a.Off(60);
    a.Block();
    EXPECT_EQ(a.keys.events, (std::vector<int>{60, 67, -60}));
}

TEST(TessalyVoices, AFullNoteRingIsPlayedBeforeItWraps)
{
    // 32 keys down, then a host's burst of 128 note-offs in one block: the
    // ring holds 63, so it is played as it fills and no event is lost.
    Engine a;
    a.Mode(3, 32);
    for (int32_t n = 40; n < 72; ++n)
        a.On(n);
    a.Block();
    for (int32_t v = 0; v < 32; ++v)
        EXPECT_EQ(a.e->assigned[v], 40 + v);
    for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t n = 40; n < 72; ++n)
            a.Off(n);
    a.Block();
    for (int32_t v = 0; v < 32; ++v)
        EXPECT_EQ(a.e->assigned[v], -(40 + v)) << v;
    EXPECT_EQ(a.e->heldCount, 0);
    EXPECT_EQ(a.e->soundingCount, 0);
    EXPECT_EQ(a.e->keysDown, 0);
    EXPECT_EQ(std::count_if(a.keys.events.begin(), a.keys.events.end(), [](int e) { return e < 0; }), 128);
}

struct Arp {
    Engine a;
    explicit Arp(int32_t hold, int32_t octaves = 2, int32_t order = 0)
    {
        a.Mode(6, 1);
        a.Send(96, [&](EngineCommand& c) {
            c.arpeggioOn = 1;
            c.arpeggioHold = hold;
            c.syncOn = 0;
            c.timeMs = 10.0f;
            c.arpeggioOctaves = octaves;
            c.arpeggioRepeats = 1;
            c.arpeggioMode = order;
        });
    }
    // The keys started over n steps of the arpeggio.
    std::vector<int> Play(int32_t steps)
    {
        a.keys.events.clear();
        for (int32_t b = 0; b < steps * 10 + 12; ++b)
            a.Block();
        return a.keys.downs();
    }
};

TEST(TessalyArpeggiator, OrdersOverThreeKeysAndTwoOctaves)
{
    struct Case {
        int32_t order;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, {60, 64, 67, 72, 76, 79, 60, 64}},
        {1, {79, 76, 72, 67, 64, 60, 79, 76}},
        {2, {60, 64, 67, 64, 72, 76, 79, 76}},
        {4, {64, 60, 67, 76, 72, 79, 64, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Arp arp(1, 2, c.order);
        for (int32_t n : c.order == 4 ? std::vector<int32_t>{64, 60, 67} : std::vector<int32_t>{60, 64, 67})
            arp.a.On(n);
        std::vector<int> played = arp.Play(8);
        played.resize(8);
        EXPECT_EQ(played, c.expected);
    }
    // Random order stays on the held keys and their octaves.
    Arp random(1, 2, 3);
    for (int32_t n : {60, 64, 67})
        random.a.On(n);
    for (int n : random.Play(30))
        EXPECT_TRUE(n == 60 || n == 64 || n == 67 || n == 72 || n == 76 || n == 79) << n;
}

TEST(TessalyArpeggiator, HoldModes)
{
    // Hold 0: a released key drops out at the next step.
    Arp drop(0, 1);
    for (int32_t n : {60, 64, 67})
        drop.a.On(n);
    drop.Play(3);
    drop.a.Off(64);
    const std::vector<int> after = drop.Play(6);
    EXPECT_EQ(std::count(after.begin(), after.end(), 64), 0);
    EXPECT_GE(std::count(after.begin(), after.end(), 60), 2);
    EXPECT_GE(std::count(after.begin(), after.end(), 67), 2);

    // Hold 1: released keys keep playing until all notes off.
    Arp latch(1, 1);
    for (int32_t n : {60, 64, 67})
        latch.a.On(n);
    latch.Play(2);
    for (int32_t n : {60, 64, 67})
        latch.a.Off(n);
    const std::vector<int> held = latch.Play(6);
    EXPECT_GE(std::count(held.begin(), held.end(), 64), 2);
    latch.a.Off(-1);
    EXPECT_TRUE(latch.Play(5).empty());
    EXPECT_EQ(latch.a.e->arpLength, 0);
}

TEST(TessalyArpeggiator, OctavesAboveTheKeyboardAreNotPlayed)
{
    Arp arp(1, 3);
    arp.a.On(100);
    arp.a.On(110);
    const std::vector<int> played = arp.Play(12);
    for (int n : played)
        EXPECT_LE(n, 127);
    EXPECT_EQ(std::count(played.begin(), played.end(), 124), 2);
    EXPECT_EQ(std::count(played.begin(), played.end(), 134 - 128), 0);
    // All notes off reports key-ups only for keys on the keyboard.
    arp.a.keys.events.clear();
    arp.a.Off(-1);
    arp.a.Block();
    for (int e : arp.a.keys.events)
        EXPECT_LT(e, 0);
    EXPECT_EQ(arp.a.keys.events.size(), 5u); // 100, 112, 124, 110, 122
}

// The first key after the engine is set to its rate plays the arpeggio's
// first step at once, at every rate: the phrase counter follows the rate's
// block length.
TEST(TessalyArpeggiator, FirstStepAtTheFirstKeyAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Engine a(rate);
        a.Mode(6, 1);
        a.Send(96, [&](EngineCommand& c) {
            c.arpeggioOn = 1;
            c.arpeggioHold = 0;
            c.syncOn = 0;
            c.timeMs = 300.0f;
            c.arpeggioOctaves = 1;
            c.arpeggioRepeats = 1;
            c.arpeggioMode = 0;
        });
        a.On(60);
        a.Block();
        EXPECT_EQ(a.keys.downs(), std::vector<int>{60});
    }
}

} // namespace

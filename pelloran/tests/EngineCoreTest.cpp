// The modular engine's core: the shared tables, allocation and release
// (with allocation failures injected at every buffer), the voice spread,
// key tracking and the keyboard followers' pitch index.
#include "engine/EngineMemory.h"
#include "engine/PelloranEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// Constructs an engine but leaves EngineAllocate to the test, so that a test can make it fail. The
// destructor releases the buffers before it destructs the engine.
struct EngineHolder {
    std::unique_ptr<PelloranEngine> engine = std::make_unique<PelloranEngine>();
    EngineHolder() { EngineConstruct(engine.get()); }
    ~EngineHolder()
    {
        EngineRelease(engine.get());
        EngineDestruct(engine.get());
    }
};

// Every buffer pointer the engine and its modules hold.
std::vector<const void*> OwnedPointers(const PelloranEngine& e)
{
    // A buffer missing from this list goes unnoticed by the failure test below, so a module added
    // to the engine has to be added here too.
    std::vector<const void*> p;
    auto add = [&](const ModuleBase& m) {
        p.push_back(m.output);
        p.push_back(m.words);
        p.push_back(m.signals);
    };
    for (const auto& m : e.oscillators)
        add(m);
    for (const auto& m : e.filters)
        add(m);
    for (const auto& m : e.envelopes)
        add(m);
    for (const auto& m : e.vcas)
        add(m);
    // These modules have different types, so they are cast to their common base to share one list.
    for (const ModuleBase* m :
         {static_cast<const ModuleBase*>(&e.mixer), static_cast<const ModuleBase*>(&e.triggerDelay),
          static_cast<const ModuleBase*>(&e.noise), static_cast<const ModuleBase*>(&e.formant),
          static_cast<const ModuleBase*>(&e.ringModulator), static_cast<const ModuleBase*>(&e.frequencyShifter),
          static_cast<const ModuleBase*>(&e.sequencer)})
        add(*m);
    for (const auto& m : e.lfos)
        add(m);
    for (const auto& m : e.followerModules)
        add(m);
    for (const auto& m : e.sampleHolds)
        add(m);
    for (const auto& m : e.filterBanks)
        add(m);
    for (const auto& m : e.delays)
        add(m);
    for (const auto& m : e.choruses)
        add(m);
    for (const auto& m : e.phasers)
        add(m);
    for (int32_t i = 0; i < 2; ++i) {
        p.push_back(e.pathMix[i]);
        p.push_back(e.vca2Out[i]);
        for (const float* out : e.vcaVoiceOut[i])
            p.push_back(out);
    }
    for (const EngineSignal& signal : e.signals) {
        p.push_back(signal.samples);
        p.push_back(signal.words);
        p.push_back(signal.voice[0].samples);
    }
    // Engines share the storage behind these tables, yet a released engine must still drop its own
    // pointers to it.
    for (const LookupTable* t : {&e.sineTable, &e.exp512Table, &e.exp8Table, &e.exp10Table, &e.exp16Table,
                                 &e.exp64Table, &e.semitoneTable, &e.tanTable})
        p.push_back(t->values);
    return p;
}

TEST(EngineCore, AllocationBuildsTablesAndDefaults)
{
    EngineHolder h;
    PelloranEngine& e = *h.engine;
    ASSERT_EQ(EngineAllocate(&e), 0);
    EXPECT_EQ(e.allocated, 1);
    EXPECT_EQ(e.blockSize, 44);
    EXPECT_EQ(e.historyLength, 9);
    // 44 samples of block plus 9 of history make the 53 that each voice occupies in a module's
    // output.
    EXPECT_EQ(e.bufferLength, 53);
    EXPECT_EQ(e.voiceCount, 16);
    EXPECT_EQ(e.chosenVoiceCount, 3);
    EXPECT_FLOAT_EQ(e.samplesPerMs, 44.1f);

    // Entry 508 is the centre and each entry is a semitone: values[i] is 2^((i - 508) / 12), so 12
    // entries up doubles and 12 down halves. The last index is 1016.
    ASSERT_EQ(e.semitoneTable.count, 1017);
    EXPECT_EQ(e.semitoneTable.values[508], 1.0f);
    EXPECT_EQ(e.semitoneTable.values[520], 2.0f);
    EXPECT_EQ(e.semitoneTable.values[496], 0.5f);
    ASSERT_EQ(e.sineTable.count, 8192);
    // One entry is stored past the count, a copy of the first, so interpolating after entry 8191
    // needs no wrap.
    EXPECT_EQ(e.sineTable.values[8192], e.sineTable.values[0]);
    EXPECT_NEAR(e.sineTable.values[2048], 1.0f, 1e-7f);
    struct Exp {
        const LookupTable* table;
        double base;
    };
    for (const Exp& x : {Exp{&e.exp512Table, 512.0}, Exp{&e.exp8Table, 8.0}, Exp{&e.exp10Table, 10.0},
                         Exp{&e.exp16Table, 16.0}, Exp{&e.exp64Table, 64.0}}) {
        ASSERT_EQ(x.table->count, 8192);
        EXPECT_FLOAT_EQ(x.table->values[4096], 1.0f) << x.base; // x = 0 at the middle entry
        // Entry 0 stands for x = -3, so the base 8 table starts at 1/512.
        EXPECT_FLOAT_EQ(x.table->values[0], static_cast<float>(std::pow(x.base, -3.0))) << x.base;
    }
    EXPECT_NEAR(e.tanTable.values[4096], 1.0f, 1e-6f); // tan(pi/4)

    // Voice spread: the same logistic sequence for every engine.
    EXPECT_FLOAT_EQ(e.voiceDetune[0], static_cast<float>(1.0 + 0.0001 * 0.35999996));
    const double x0 = 0.35999996;
    // With x0 near 0.36 the offset is (0.036 + 0.01) * 0.36 = 0.0166: voice 0 gets 0.5166 on one
    // side and 0.4834 on the other, and the two still add up to 1.
    EXPECT_FLOAT_EQ(e.voiceGain[0][0], static_cast<float>(0.5 + (0.1 * x0 + 0.01) * x0));
    EXPECT_FLOAT_EQ(e.voiceGain[1][0], static_cast<float>(0.5 - (0.1 * x0 + 0.01) * x0));

    // Entry i holds (i + 1) / 127, so a velocity v is found at index v - 1.
    EXPECT_FLOAT_EQ(e.velocityTable[0], 1.0f / 127.0f);
    EXPECT_FLOAT_EQ(e.velocityTable[126], 1.0f);
    EXPECT_FLOAT_EQ(e.intervalRatios[0], 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(e.intervalRatios[12], 1.0f);
    EXPECT_FLOAT_EQ(e.intervalRatios[24], 64.0f);
    EXPECT_FLOAT_EQ(e.bendRanges[11], 2.0f);
    EXPECT_EQ(e.filterTracking[0].cutoffTarget, 10000.0f);
    EXPECT_EQ(e.filterTracking[1].cutoffTarget, 1000.0f);
    EXPECT_EQ(e.filterBend[3], 0.0f);
    for (int32_t v = 0; v < kVoices; ++v) {
        EXPECT_EQ(e.voiceActivity[v], kVoiceSilent);
        // The voices lie one after another in one buffer, and the pointer skips the history in
        // front of each: voice 2 starts at 2 * 53 + 9 = 115.
        EXPECT_EQ(e.vcaVoiceOut[0][v], e.vcas[0].output + v * 53 + 9);
    }
    EXPECT_EQ(e.vcas[0].outputUsers, 32);
    for (int32_t s : e.sourceOfDestination)
        EXPECT_EQ(s, -1);
    for (int32_t d : e.destinationOfSource)
        EXPECT_EQ(d, -1);

    // Every engine reads the same tables.
    EngineHolder other;
    ASSERT_EQ(EngineAllocate(other.engine.get()), 0);
    EXPECT_EQ(other.engine->sineTable.values, e.sineTable.values);
}

// A failure at any buffer leaves the engine unallocated, and its release
// leaves no pointer behind.
TEST(EngineCore, AllocationFailureAtEveryBufferIsReleasedCleanly)
{
    int32_t total = 0;
    {
        // A first run with no failure injected finds out how many buffers an allocation takes.
        EngineHolder h;
        FailAllocationsFrom(-1);
        ASSERT_EQ(EngineAllocate(h.engine.get()), 0);
        total = AllocationsTaken();
    }
    // Without this a count of 0 would let the loop below pass without testing anything.
    ASSERT_GT(total, 30);
    for (int32_t n = 0; n < total; ++n) {
        SCOPED_TRACE(testing::Message() << "failing from buffer " << n);
        EngineHolder h;
        FailAllocationsFrom(n);
        EXPECT_EQ(EngineAllocate(h.engine.get()), 1);
        // Switched off before the checks that can end the test early, so the injected failure does
        // not carry over into later tests.
        FailAllocationsFrom(-1);
        EXPECT_EQ(h.engine->allocated, 0);
        // Released here by hand so that the pointers can be looked at; the holder's destructor
        // releases once more, which must do no harm.
        EngineRelease(h.engine.get());
        for (const void* p : OwnedPointers(*h.engine))
            ASSERT_EQ(p, nullptr);
        // Released twice: nothing left to free.
        EngineRelease(h.engine.get());
    }
    FailAllocationsFrom(-1);
}

TEST(EngineCore, TablesAreBuiltOnceForAllThreads)
{
    std::vector<const float*> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is already full size, so no lock is
    // needed. i is captured by value, as the loop goes on changing it. The joins must come before
    // the results are read.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = GetSharedTables().sine.values; });
    for (auto& t : threads)
        t.join();
    for (const float* p : seen)
        EXPECT_EQ(p, GetSharedTables().sine.values);
}

TEST(EngineCore, KeyTrackAndFollowerPitchIndex)
{
    EngineHolder h;
    PelloranEngine& e = *h.engine;
    ASSERT_EQ(EngineAllocate(&e), 0);
    KeyboardFollower& f = e.followers[0];
    f.thresholdNote = 60;
    f.pivotNote = 60;
    f.slope = 1.0f;

    struct Case {
        float pitch;
        float slope;
        float index;
        float output;
    };
    // With threshold and pivot both at 60, the index is 508 + slope * (pitch - 60) and the output
    // that same distance over 60. Pitch 72 gives 520 and 12 / 60 = 0.2; pitch 127 at slope 12
    // gives 1312, held to 1016, and an output held to 1.
    const Case cases[] = {
        {48.0f, 1.0f, 508.0f, 0.0f},                                  // below the threshold the threshold note counts
        {72.0f, 1.0f, 520.0f, 0.2f},    {127.0f, 0.0f, 508.0f, 0.0f}, // slope 0: centre whatever is played
        {127.0f, 12.0f, 1016.0f, 1.0f},                               // far above the table: its last entry
        {60.0f, -2.0f, 508.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " slope " << c.slope);
        f.slope = c.slope;
        UpdateKeyboardFollower(&e, c.pitch, 3, 1);
        EXPECT_FLOAT_EQ(e.followerPitch[0][3], c.index);
        EXPECT_FLOAT_EQ(e.followerValue[0][3], c.output);
    }
    f.thresholdNote = 0;
    f.slope = -40.0f;
    UpdateKeyboardFollower(&e, 100.0f, 3, 1);
    EXPECT_EQ(e.followerPitch[0][3], 0.0f); // far below the table: its first entry
    EXPECT_EQ(e.followerValue[0][3], -1.0f);

    // A pivot of 0 gives the output's limit instead of a division by zero.
    f.pivotNote = 0;
    f.slope = 1.0f;
    UpdateKeyboardFollower(&e, 72.0f, 3, 1);
    EXPECT_EQ(e.followerValue[0][3], 1.0f);
    EXPECT_FLOAT_EQ(e.followerPitch[0][3], 580.0f);

    e.followerPitch[0][3] = 520.0f;
    // Followers are numbered from 1 here, so 1 means followers[0]. Index 520 is an octave above
    // the centre and doubles 100 to 200.
    EXPECT_FLOAT_EQ(KeyTrack(&e, 100.0f, 1, 3), 200.0f);
    e.followerPitch[0][3] = 508.5f;
    // Halfway between two entries the result is their linear mean, about 102.97 for an input of
    // 100.
    const float between = 100.0f * 0.5f * (1.0f + e.semitoneTable.values[509]);
    EXPECT_FLOAT_EQ(KeyTrack(&e, 100.0f, 1, 3), between);
    // A stepped follower drops the fraction: 508.5 is read as entry 508, with a ratio of 1.
    e.followers[0].stepped = 1;
    EXPECT_FLOAT_EQ(KeyTrack(&e, 100.0f, 1, 3), 100.0f);
    e.followerPitch[0][3] = 5000.0f; // never read past the table
    EXPECT_FLOAT_EQ(KeyTrack(&e, 1.0f, 1, 3), e.semitoneTable.values[1016]);
    // A follower number with no follower behind it means no tracking: the input comes back
    // unchanged. A voice number past the end, as in the last check, is treated the same way.
    for (int32_t follower : {0, 5, -1})
        EXPECT_EQ(KeyTrack(&e, 123.0f, follower, 3), 123.0f) << follower;
    EXPECT_EQ(KeyTrack(&e, 123.0f, 1, 32), 123.0f);
}

} // namespace

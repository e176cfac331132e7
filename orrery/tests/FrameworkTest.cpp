/*
 * Exercises the plumbing that voice modules rest on: block buffers lent from a fixed pool to
 * output ports, input lists that sum scaled sources, semitone-to-ratio lookups and sample-rate
 * values. A port takes a buffer on its first acquire and gives it back on the release that brings
 * its reference count to zero, so the pool's free count shows whether ownership balances. Input
 * lists refer to a source's signal by pointer and find entries by identifier. The engine rate is
 * shared by the whole process, so the test that changes it does so inside a scope that restores
 * it.
 */
#include "VoiceTestKit.h"

#include "voice/AdsrEnvelope.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

TEST(VoiceFramework, TwoConsumersShareOneBufferUntilTheSecondRelease)
{
    auto pool = std::make_unique<BufferPool>();
    OutputPort port;
    PortSignal* first = AcquireOutput(*pool, port);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool->FreeCount(), kPoolBuffers - 1);
    EXPECT_TRUE(port.active);
    EXPECT_TRUE(port.needsClear);
    BlockBuffer* buffer = port.signal.buffer;

    PortSignal* second = AcquireOutput(*pool, port);
    EXPECT_EQ(second, first);
    EXPECT_EQ(port.signal.buffer, buffer);
    EXPECT_EQ(port.refCount, 2);
    EXPECT_EQ(pool->FreeCount(), kPoolBuffers - 1);

    // The count falls from 2 to 1, so the port must keep its buffer; giving it back here would let
    // another port write into samples the remaining consumer still reads.
    ReleaseOutput(*pool, port);
    EXPECT_EQ(port.signal.buffer, buffer);
    EXPECT_TRUE(port.active);
    EXPECT_EQ(pool->FreeCount(), kPoolBuffers - 1);

    ReleaseOutput(*pool, port);
    EXPECT_FALSE(port.active);
    EXPECT_EQ(port.refCount, 0);
    EXPECT_EQ(pool->FreeCount(), kPoolBuffers);
    // The buffer went back to the head of the free list.
    EXPECT_EQ(pool->Take(), buffer);

    // A release with no consumer left changes nothing.
    ReleaseOutput(*pool, port);
    EXPECT_EQ(port.refCount, 0);
}

TEST(VoiceFramework, AnEmptyPoolMakesNoRouteAndNothingReadsANullBuffer)
{
    auto pool = std::make_unique<BufferPool>();
    std::vector<OutputPort> ports(kPoolBuffers);
    for (OutputPort& port : ports)
        ASSERT_NE(AcquireOutput(*pool, port), nullptr);
    EXPECT_EQ(pool->FreeCount(), 0);

    // A failed acquire leaves the count at 0, so the port holds nothing that a later release could
    // give back.
    OutputPort starved;
    EXPECT_EQ(AcquireOutput(*pool, starved), nullptr);
    EXPECT_EQ(starved.refCount, 0);
    EXPECT_FALSE(starved.active);

    // Add returns 1 for a null source as it does for a full list; only the unchanged count tells
    // that nothing was stored.
    InputList<10> list;
    EXPECT_EQ(list.Add(nullptr, 3), 1);
    EXPECT_EQ(list.count, 0);

    // A module whose output finds no buffer stays silent and safe.
    CEnvelopeADSR env;
    env.Init(pool.get());
    EXPECT_EQ(env.AcquireOutput(), nullptr);
    Source gate(kSourceSignal, 1.0f);
    env.SetGateSource(&gate.signal);
    for (int b = 0; b < 4; ++b)
        env.Process();
    EXPECT_FALSE(env.Output().active);

    // A source whose buffer went away reads as 0.
    PortSignal gone;
    // Samples returns null here, so its callers must check the pointer, while FirstSample can be
    // used directly.
    EXPECT_EQ(FirstSample(&gone), 0.0f);
    EXPECT_EQ(Samples(&gone), nullptr);
}

TEST(VoiceFramework, TheFullRuleSumsCapacityMinusOneEntries)
{
    Source one(kSourceControl, 1.0f);
    Source extra(kSourceControl, 100.0f);
    InputList<12> list;
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(list.Add(&one.signal, i), 0) << i;
        list.SetAmount(i, 1.0f);
    }
    EXPECT_EQ(list.Add(&one.signal, 11), 1);
    list.SetAmount(11, 1.0f);
    EXPECT_EQ(list.count, 11);
    EXPECT_FLOAT_EQ(list.Sum(), 11.0f);

    // A further add overwrites the last slot, which is never summed.
    EXPECT_EQ(list.Add(&extra.signal, 20), 1);
    // If the last slot were summed with this amount, the total would be 11 + 100 = 111 instead of
    // 11.
    list.SetAmount(20, 1.0f);
    EXPECT_EQ(list.count, 11);
    EXPECT_EQ(list.id[11], 20);
    EXPECT_EQ(list.id[10], 10);
    EXPECT_FLOAT_EQ(list.Sum(), 11.0f);
}

TEST(VoiceFramework, RemovingAnIdentifierRemovesEveryEntryOfIt)
{
    Source a(kSourceControl, 1.0f), b(kSourceControl, 2.0f), c(kSourceControl, 3.0f);
    InputList<10> list;
    list.Add(&a.signal, 5);
    list.Add(&b.signal, 7);
    list.Add(&a.signal, 5);
    list.Add(&c.signal, 9);
    list.SetAmountAll(5, 1.0f);
    list.SetAmount(7, 1.0f);
    // With the third argument true, half the given amount is stored: 1.0 becomes 0.5, and c adds 3
    // * 0.5 = 1.5 to the sum.
    list.SetAmount(9, 1.0f, true);

    // Identifier 5 sits in slots 0 and 2. The survivors close up in their old order, 7 into slot 0
    // and 9 into slot 1, each with its source and amount, and the vacated slots are reset.
    list.Remove(5);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.id[0], 7);
    EXPECT_EQ(list.id[1], 9);
    EXPECT_EQ(list.source[1], &c.signal);
    EXPECT_FLOAT_EQ(list.amount[1], 0.5f);
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(list.id[i], -1);
        EXPECT_EQ(list.amount[i], 0.0f);
    }
    EXPECT_FLOAT_EQ(list.Sum(), 2.0f + 1.5f);

    list.Remove(42);
    EXPECT_EQ(list.count, 2);
}

TEST(VoiceFramework, PitchRatioLookups)
{
    struct Case {
        const char* form;
        float semitones;
        float ratio;
        float tolerance;
    };
    // Inputs beyond a table's range take its end value: -130 gives about 2^-10 in both forms, the
    // rate form stops at 120 (1024) and the cutoff form at 192. Between whole semitones the rate
    // form interpolates linearly, so -0.5 gives 0.971937, not the exact power 0.971532.
    const Case cases[] = {
        {"cutoff", -130.0f, 0.000977f, 1e-6f},
        {"cutoff", 0.0f, 1.0f, 1e-6f},
        {"cutoff", 200.0f, 65534.875f, 0.01f},
        {"cutoff", 12.0f, 2.0f, 1e-5f},
        {"cutoff", 192.0f, 65534.875f, 0.01f},
        {"rate", 130.0f, 1024.0f, 1e-3f},
        {"rate", 120.0f, 1024.0f, 1e-3f},
        {"rate", -130.0f, 0.000977f, 1e-6f},
        {"rate", 0.0f, 1.0f, 1e-6f},
        {"rate", 24.0f, 4.0f, 1e-5f},
        // Between entries -1 and 0: floor goes toward minus infinity.
        {"rate", -0.5f, 0.5f * (0.943874f + 1.0f), 1e-6f},
        {"rate", 0.5f, 0.5f * (1.0f + 1.059463f), 1e-6f},
    };
    for (const Case& c : cases) {
        const float got = std::string(c.form) == "cutoff" ? PitchRatioCutoff(c.semitones) : PitchRatioRate(c.semitones);
        EXPECT_NEAR(got, c.ratio, c.tolerance) << c.form << " " << c.semitones;
    }
}

namespace {
struct CountingListener : CGlobalValueListener {
    int calls = 0;
    // Starts at -1 so that a received 0 differs from no call at all.
    int32_t last = -1;
    void OnGlobalValue(int32_t value) override
    {
        ++calls;
        last = value;
    }
};
} // namespace

TEST(VoiceFramework, RateValuesAndGlobalRate)
{
    EXPECT_FLOAT_EQ(kGlobalVR.SampleRate(), 44100.0f);
    EXPECT_FLOAT_EQ(kGlobalVR.SamplePeriod(), 1.0f / 44100.0f);

    // A local instance keeps the listener, which lives on this stack frame, out of the shared
    // kGlobalVR.
    CGlobalVR vr;
    CountingListener listener;
    ASSERT_TRUE(vr.AddListener(&listener));
    vr.SetSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(vr.SamplePeriod(), 1.0f / 48000.0f);
    vr.SetSamplePeriod(1.0f / 96000.0f);
    // The period is rounded to float before it is inverted, hence a tolerance instead of equality.
    EXPECT_NEAR(vr.SampleRate(), 96000.0f, 0.05f);
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(listener.last, 0);

    {
        RateScope rate(96000.0f);
        const RateValues v = EngineRate();
        EXPECT_FLOAT_EQ(v.sampleRate, 96000.0f);
        EXPECT_FLOAT_EQ(v.samplesPerMs, 96.0f);
        EXPECT_FLOAT_EQ(v.samplePeriod, 1.0f / 96000.0f);
        // A rate of 0 is refused, the last one stays.
        SetEngineSampleRate(0.0f);
        EXPECT_FLOAT_EQ(EngineRate().sampleRate, 96000.0f);
    }
    // The end of the scope has brought back 44100 Hz, which is 44.1 samples per millisecond.
    EXPECT_FLOAT_EQ(EngineRate().samplesPerMs, 44.1f);
}

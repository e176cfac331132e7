/*
 * Checks the routing layer of a voice, from single links up to whole architectures, by changing
 * routes and reading back the state they leave. Outputs borrow buffers from a shared pool, links
 * become entries with an identifier and an amount in a module's input list, and the parameter
 * interface makes or removes those links as architectures, mixer, noise, matrix and modulation
 * settings change. An entry's identifier is the output number plus an offset, so one output can
 * appear in a list more than once. Each test builds its own engine, and several compare the pool's
 * free count before and after, since a lost release shows up there.
 */
#include "EngineTestKit.h"

#include "RealTimeGuard.h"

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

// Counts every match instead of stopping at the first, so an identifier entered twice gives 2 and
// fails an expectation of 1.
int CountId(const InputList<12>& list, int32_t id)
{
    int n = 0;
    for (int i = 0; i < list.count; ++i)
        n += list.id[i] == id;
    return n;
}

// Gives the amount of the first entry with this identifier, or -1 when there is none. An entry
// that exists at amount 0 can therefore be told from a missing one, as long as no test expects an
// amount of -1.
template <int N> float AmountOf(const InputList<N>& list, int32_t id)
{
    for (int i = 0; i < list.count; ++i)
        if (list.id[i] == id)
            return list.amount[i];
    return -1.0f;
}

// Looks only at the identifier, so an entry whose amount is 0 still counts as present.
template <int N> bool Has(const InputList<N>& list, int32_t id)
{
    for (int i = 0; i < list.count; ++i)
        if (list.id[i] == id)
            return true;
    return false;
}

} // namespace

TEST(PatchRouting, AReferenceCountedOutputKeepsItsBufferUntilTheLastRelease)
{
    auto engine = MakeEngine();
    CPolyVoice& voice = engine->Core().mVoice[3];
    BufferPool& pool = engine->Core().mPool;
    // The baseline is taken before the first acquire, so the later checks read as "one buffer out"
    // or "all back".
    const int free = pool.FreeCount();
    PortSignal* first = AcquireOutput(voice, 5);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->buffer, nullptr);
    BlockBuffer* buffer = first->buffer;
    // The second acquire returns the same port and raises only its count: two users cost one
    // buffer, hence free - 1 below.
    EXPECT_EQ(AcquireOutput(voice, 5), first);
    EXPECT_EQ(pool.FreeCount(), free - 1);
    // The first of two releases leaves one user, so the buffer pointer must not change. Only the
    // second release clears it and restores the free count.
    ReleaseOutput(voice, 5);
    EXPECT_EQ(first->buffer, buffer);
    EXPECT_EQ(pool.FreeCount(), free - 1);
    ReleaseOutput(voice, 5);
    EXPECT_EQ(first->buffer, nullptr);
    EXPECT_EQ(pool.FreeCount(), free);

    // Ids that name no output yield nothing and take nothing; the note
    // assigner's key pitch stays acquired after a release.
    for (int32_t hole : {61, 68, 69, 76, 77, 79, 90, 101, 103, 108, 110, 112, 500, -1})
        EXPECT_EQ(AcquireOutput(voice, hole), nullptr) << hole;
    EXPECT_EQ(pool.FreeCount(), free);
    PortSignal* key = AcquireOutput(voice, kOutKeyPitch);
    ASSERT_NE(key, nullptr);
    ReleaseOutput(voice, kOutKeyPitch);
    // One acquire followed by two releases would bring an ordinary output's count to zero or
    // below, yet this one must still hold its buffer.
    ReleaseOutput(voice, kOutKeyPitch);
    EXPECT_NE(key->buffer, nullptr);
    EXPECT_EQ(key->sourceKind, kSourceControl);
}

// One output is linked twice to the same cutoff input under identifiers 12 and 2364. Setting an
// amount or disconnecting must find its entry by identifier and not by source pointer, because
// both entries share the pointer.
TEST(PatchRouting, TwoIdentifiersFromOneSourceMakeIndependentEntries)
{
    auto engine = MakeEngine();
    CPolyVoice& voice = engine->Core().mVoice[0];
    PortSignal* source = AcquireOutput(voice, 12);
    ASSERT_NE(source, nullptr);
    ConnectInput(voice, 38, source, 12);
    ConnectInput(voice, 38, source, 2364);
    const InputList<12>& cutoff = voice.mFilter[0].CutoffList();
    ASSERT_EQ(CountId(cutoff, 12), 1);
    ASSERT_EQ(CountId(cutoff, 2364), 1);
    // The output number and the offset are added to find the entry: 12 + 2352 = 2364. Entry 12
    // keeps the 0 it was connected with.
    SetInputAmount(voice, 12, 2352, 45.0f, 0, 0, 38);
    EXPECT_EQ(AmountOf(cutoff, 12), 0.0f);
    EXPECT_EQ(AmountOf(cutoff, 2364), 45.0f);
    DisconnectInput(voice, 38, 12);
    EXPECT_EQ(CountId(cutoff, 12), 0);
    EXPECT_EQ(AmountOf(cutoff, 2364), 45.0f);
}

// The same setter treats its amount differently depending on the input code in its last argument:
// some inputs store it as given, some store half, and some also keep a mode or source kind.
TEST(PatchRouting, AmountSettersFollowTheirInputs)
{
    auto engine = MakeEngine();
    CPolyVoice& voice = engine->Core().mVoice[1];
    // The wave oscillator's second list and the pulse-width list halve.
    ASSERT_EQ(ConnectOutputToInput(voice, 70, 0, 30), 0);
    // Input 30 stores half of what it is given, 0.8 becoming 0.4; input 1 below does the same with
    // 0.6 and 0.3.
    SetInputAmount(voice, 70, 0, 0.8f, 0, 0, 30);
    EXPECT_FLOAT_EQ(AmountOf(voice.mWaveOsc[0].SecondList(), 70), 0.4f);
    ASSERT_EQ(ConnectOutputToInput(voice, 63, 0, 1), 0);
    SetInputAmount(voice, 63, 0, 0.6f, 0, 0, 1);
    EXPECT_FLOAT_EQ(AmountOf(voice.mAnalogOsc[0].WidthList(), 63), 0.3f);
    // The frequency list keeps the source kind with the amount.
    ASSERT_EQ(ConnectOutputToInput(voice, 12, 2352, 0), 0);
    // For input 0 the sixth argument ends up in the entry's mode field. For the amplifier's gain
    // list, input 92 below, it is the fifth argument that does.
    SetInputAmount(voice, 12, 2352, 8.0f, 0, kSourceSignal, 0);
    const InputList<12>& fm = voice.mAnalogOsc[0].FrequencyList();
    EXPECT_EQ(AmountOf(fm, 2364), 8.0f);
    for (int i = 0; i < fm.count; ++i) {
        if (fm.id[i] == 2364) {
            EXPECT_EQ(fm.mode[i], kSourceSignal);
        }
    }
    // Amplifier inputs take gains, its gain list amounts and modes.
    ASSERT_EQ(ConnectOutputToInput(voice, 59, 0, 91), 0);
    // Input code 91 lands on the amplifier's input 2, and the gain is stored unscaled.
    SetInputAmount(voice, 59, 0, 0.25f, 0, 0, 91);
    EXPECT_EQ(voice.mAmp[0].InputGain(2), 0.25f);
    ASSERT_EQ(ConnectOutputToInput(voice, 64, 0, 92), 0);
    SetInputAmount(voice, 64, 0, 0.5f, 1, 0, 92);
    const InputList<12>& gain = voice.mAmp[0].GainList();
    for (int i = 0; i < gain.count; ++i)
        if (gain.id[i] == 64) {
            EXPECT_EQ(gain.amount[i], 0.5f);
            EXPECT_EQ(gain.mode[i], 1);
        }
    // Disconnecting the panorama's input keeps the pointer but silences it.
    ASSERT_EQ(ConnectOutputToInput(voice, 72, 0, 97), 0);
    DisconnectInput(voice, 97, 72);
    EXPECT_FALSE(voice.mPan.InputPresent());
    EXPECT_NE(voice.mPan.Input(), nullptr);
}

// Voice -1 addresses the engine's own list and 0 to 31 a voice's list, so the same code and
// identifier can be connected in both and removed from each separately.
TEST(PatchRouting, EngineInputsKeepAnEngineListAndOnePerVoice)
{
    auto engine = MakeEngine();
    CSynthCore& core = engine->Core();
    CPolyVoice& voice = core.mVoice[4];
    PortSignal* velocity = AcquireOutput(voice, kOutVelocity);
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(ConnectEngineInput(core, 4, 123, velocity, 104 + 112), 0);
    EXPECT_EQ(ConnectEngineInput(core, -1, 123, velocity, 104 + 112), 0);
    EXPECT_EQ(ConnectEngineInput(core, 4, 119, velocity, 104 + 112), 0);
    SetEngineInputAmount(core, 4, 119, 104, 0.7f);
    SetEngineInputAmount(core, 4, 123, 104, 0.5f);
    DisconnectEngineInput(core, -1, 123, 104 + 112);
    DisconnectEngineInput(core, 4, 119, 104 + 112);
    // Codes other than 119-123 and voices outside -1..31 do nothing.
    EXPECT_EQ(ConnectEngineInput(core, 4, 118, velocity, 1), 0);
    // Voice 32 is one past the last and is reported with 1, whereas an unknown code on a valid
    // voice is ignored and reported as 0.
    EXPECT_EQ(ConnectEngineInput(core, 32, 119, velocity, 1), 1);
}

// ---------------------------------------------------------------- architectures

TEST(VoiceArchitectures, SwitchingToTheSameArchitectureChangesNothing)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    p.SetSynthMode(1, -1);
    // Taken after the first switch, so that the comparison covers only the repeated call. A repeat
    // that acquired its sources again would lower the count.
    const int free = engine->Core().mPool.FreeCount();
    const int32_t slot = p.mMixerSourceSlot[0][5];
    p.SetSynthMode(1, -1);
    EXPECT_EQ(engine->Core().mPool.FreeCount(), free);
    EXPECT_EQ(p.mMixerSourceSlot[0][5], slot);
    EXPECT_EQ(slot, 55);
}

// Mixer choices made in architecture 1 are stored without touching its links, then take effect on
// the switch to architecture 2.
TEST(VoiceArchitectures, MixerSourcesChosenInOneApplyInTwo)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    p.SetSynthMode(1, -1);
    p.SetMixerLevelA(0.6f, -1);
    // Selectors 0 and 1 later resolve to outputs 4 and 10, and 6 means no source, giving slot -1.
    // The last two arguments switch the mixer's paths into filter 0 and filter 1.
    p.SetMixerSources(0, 1, 6, 6, 1, 0);
    // Architecture 1 keeps its own sources: the four wave oscillators.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(p.mMixerSourceSlot[s][7], 55 + s);
    EXPECT_EQ(p.mMixerToFilter0[7], -1);
    p.SetSynthMode(2, -1);
    CPolyVoice& voice = engine->Core().mVoice[7];
    EXPECT_EQ(p.mMixerSourceSlot[0][7], 4);
    EXPECT_EQ(p.mMixerSourceSlot[1][7], 10);
    EXPECT_EQ(p.mMixerSourceSlot[2][7], -1);
    EXPECT_EQ(p.mMixerSourceSlot[3][7], -1);
    // The mixer counts its sources from 1 and the slot table from 0: slot 0 is source 1, and the
    // empty slot 2 is source 3.
    EXPECT_EQ(voice.mMixer.Source(1), &voice.mAnalogOsc[0].Output(CAnalogOsc::kMixed).signal);
    EXPECT_FALSE(voice.mMixer.SourceConnected(3));
    // Level A was set while architecture 1 was active, so this gain shows that the stored level is
    // applied during the switch.
    EXPECT_EQ(voice.mMixer.SourceGain(1), 0.6f);
    EXPECT_EQ(p.mMixerToFilter0[7], 111);
    EXPECT_EQ(p.mMixerToFilter1[7], -1);
}

// Level A has two roles: in architecture 0 it is the amount of entry 4 in filter 0's audio list,
// while in architecture 1 it is only remembered. Going 0, 1, 0 shows that the link is removed and
// comes back with the newest level, 0.2 and not 0.7.
TEST(VoiceArchitectures, MixerLevelASetsTheFilterPathOnlyInArchitectureZero)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    CPolyVoice& voice = engine->Core().mVoice[2];
    p.SetSynthMode(0, -1);
    p.SetMixerLevelA(0.7f, -1);
    EXPECT_EQ(AmountOf(voice.mFilter[0].AudioList(), 4), 0.7f);

    p.SetSynthMode(1, -1);
    EXPECT_FALSE(Has(voice.mFilter[0].AudioList(), 4));
    // The gain is read before the level changes, so the test does not depend on which value
    // architecture 1 gives this source.
    const float gain = voice.mMixer.SourceGain(1);
    p.SetMixerLevelA(0.2f, -1);
    EXPECT_FALSE(Has(voice.mFilter[0].AudioList(), 4));
    EXPECT_EQ(voice.mMixer.SourceGain(1), gain);
    EXPECT_EQ(p.mLevelA[2], 0.2f);
    // Back in architecture 0 the remembered level is the link's amount.
    p.SetSynthMode(0, -1);
    EXPECT_EQ(AmountOf(voice.mFilter[0].AudioList(), 4), 0.2f);
}

// Filter 0's link to the amplifier is derived state: it must appear with the filter's first input
// and go with its last one. Otherwise the amplifier would read a filter that nothing feeds, or
// miss one that is fed.
TEST(VoiceArchitectures, FilterZeroFeedsTheAmplifierExactlyWhileItHasAnInput)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    CPolyVoice& voice = engine->Core().mVoice[0];
    const PortSignal* filter0 = &voice.mFilter[0].Output().signal;
    p.SetSynthMode(2, -1);
    EXPECT_EQ(p.mHybrid[0][0], 0);
    EXPECT_EQ(voice.mAmp[0].Input(1), nullptr);

    struct Step {
        const char* what;
        void (*apply)(CParamInterface&);
        bool linked;
    };
    // The steps share one engine and their order matters: each pair adds one reason for the link
    // and takes it away again, so every "off" step starts with no other reason left. The mixer
    // counts as an input even when all four of its sources are 6, meaning none.
    const Step steps[] = {
        {"mixer into filter 0", [](CParamInterface& q) { q.SetMixerSources(6, 6, 6, 6, 1, 0); }, true},
        {"mixer off", [](CParamInterface& q) { q.SetMixerSources(6, 6, 6, 6, 0, 0); }, false},
        {"noise into filter 0", [](CParamInterface& q) { q.SetNoiseRouting(true, false, -1, true); }, true},
        {"noise off", [](CParamInterface& q) { q.SetNoiseRouting(false, false, -1, true); }, false},
        {"filter series", [](CParamInterface& q) { q.SetFilterSeries(true); }, true},
        {"series off", [](CParamInterface& q) { q.SetFilterSeries(false); }, false},
    };
    for (const Step& s : steps) {
        s.apply(p);
        EXPECT_EQ(p.mHybrid[0][0], s.linked ? 1 : 0) << s.what;
        EXPECT_EQ(voice.mAmp[0].Input(1), s.linked ? filter0 : nullptr) << s.what;
    }
}

// In architecture 0 the noise always enters filter 0 as entry 98 at its level, whatever routing is
// asked for. The request for filter 1 is kept and carried out on the switch to architecture 2.
TEST(VoiceArchitectures, NoiseChosenInArchitectureZeroWaitsForArchitectureTwo)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    CPolyVoice& voice = engine->Core().mVoice[9];
    p.SetSynthMode(0, -1);
    p.SetMixerLevelNoise(0.3f, -1);
    p.SetNoiseRouting(false, true, -1, true);
    EXPECT_EQ(p.mNoiseToFilter1[9], -1);
    EXPECT_EQ(AmountOf(voice.mFilter[0].AudioList(), 98), 0.3f);
    p.SetSynthMode(2, -1);
    EXPECT_EQ(p.mNoiseToFilter0[9], -1);
    EXPECT_EQ(p.mNoiseToFilter1[9], 98);
    // The first index picks the filter and the second the voice: filter 1 of voice 9 now has an
    // input.
    EXPECT_EQ(p.mHybrid[1][9], 1);
}

TEST(VoiceArchitectures, MatrixLinesLinkTheirSourceWithScaledAmounts)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    CSynthCore& core = engine->Core();
    CPolyVoice& voice = core.mVoice[6];
    // Matrix links use the output number plus 112 as their identifier, which keeps them apart from
    // a direct link of the same output: 96 + 112 = 208.
    const int32_t id = 96 + 112;
    p.SetSynthMode(1, -1);
    const int free = core.mPool.FreeCount();
    p.SetMatrixLine(0, 1, 0.5f);
    ASSERT_TRUE(Has(voice.mWaveOsc[0].PitchList(), id));
    // Each destination scales the line's amount by its own range; here 0.5 becomes 3.5, a factor
    // of 7.
    EXPECT_FLOAT_EQ(AmountOf(voice.mWaveOsc[0].PitchList(), id), 3.5f);
    EXPECT_EQ(p.mMatrixSlot[6][0][0], 96);

    // Every destination bit: architecture 1 takes bits 0-14 only.
    p.SetMatrixLine(0, 0xFFFFFF, 1.0f);
    for (int j = 0; j < kMatrixDestinations; ++j)
        EXPECT_EQ(p.mMatrixSlot[6][0][j], j < 15 ? 96 : -1) << j;
    EXPECT_FALSE(Has(voice.mFilter[0].CutoffList(), id)); // bit 22
    // Lines 8-10 are inactive in architecture 1.
    p.SetMatrixLine(9, 1, 1.0f);
    EXPECT_EQ(p.mMatrixSlot[6][9][0], -1);
    // An empty mask must undo all 15 links of the line, and the free count below proves that each
    // acquire was matched by a release.
    p.SetMatrixLine(0, 0, 1.0f);
    for (int j = 0; j < kMatrixDestinations; ++j)
        EXPECT_EQ(p.mMatrixSlot[6][0][j], -1) << j;
    EXPECT_FALSE(Has(voice.mWaveOsc[0].PitchList(), id));
    EXPECT_EQ(core.mPool.FreeCount(), free);

    // Architecture 2 rebuilds the stored lines over all 24 destinations.
    p.SetMatrixLine(10, (1 << 22) | (1 << 15), 0.25f);
    EXPECT_EQ(p.mMatrixSlot[6][10][22], -1);
    p.SetSynthMode(2, -1);
    EXPECT_EQ(p.mMatrixSlot[6][10][22], 62);
    EXPECT_EQ(p.mMatrixSlot[6][9][0], 63);
    EXPECT_FLOAT_EQ(AmountOf(voice.mFilter[0].CutoffList(), 62 + 112), 12.0f);
    EXPECT_FLOAT_EQ(AmountOf(voice.mAnalogOsc[0].FrequencyList(), 62 + 112), 3.0f);
}

TEST(VoiceArchitectures, PolyModAndWheelModMakeTheirLinksWithTheirDepths)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    CPolyVoice& voice = engine->Core().mVoice[0];
    p.SetPolyMod(true, false, true, 0.5f, 1.0f);
    const InputList<12>& fm = voice.mAnalogOsc[0].FrequencyList();
    // The envelope's entries are 63 + 2352 = 2415 and the oscillator's 12 + 2352 = 2364. One depth
    // is scaled separately per target: the envelope's 0.5 gives 18 in the frequency list and 50 at
    // the cutoff.
    EXPECT_FLOAT_EQ(AmountOf(fm, 63 + 2352), 18.0f);
    EXPECT_FLOAT_EQ(AmountOf(fm, 12 + 2352), 8.0f);
    EXPECT_FLOAT_EQ(AmountOf(voice.mFilter[0].CutoffList(), 2415), 50.0f);
    EXPECT_FLOAT_EQ(AmountOf(voice.mFilter[0].CutoffList(), 2364), 45.0f);
    // The envelope amount at 0 removes the envelope's links only.
    p.SetPolyMod(true, false, true, 0.0f, 1.0f);
    EXPECT_FALSE(Has(fm, 2415));
    EXPECT_TRUE(Has(fm, 2364));

    p.SetWheelMod(true, false, false, false, true, 0.25f, 1.0f);
    // The mix of 0.25 is shared between two sources: output 95 gets 1 - 0.25 and output 99 gets
    // 0.25, each times the depth and the target's range, so 6.75 and 3 here and 81 at the cutoff.
    EXPECT_FLOAT_EQ(AmountOf(fm, 95), 0.75f * 9.0f);
    EXPECT_FLOAT_EQ(AmountOf(fm, 99), 0.25f * 12.0f);
    EXPECT_FLOAT_EQ(AmountOf(voice.mFilter[0].CutoffList(), 95), 0.75f * 108.0f);
    p.SetWheelModDepth(-1, 0.5f, 0.5f);
    // Mix and depth multiply: 0.5 * 0.5 = 0.25, so the amount falls from 6.75 to 2.25 without the
    // link being made again.
    EXPECT_FLOAT_EQ(AmountOf(fm, 95), 0.25f * 9.0f);
    p.SetWheelMod(false, false, false, false, false, 0.5f, 0.5f);
    EXPECT_FALSE(Has(fm, 95));
    EXPECT_FALSE(Has(fm, 99));
}

// Every route the parameters can make, on all 32 voices, playing: the pool
// keeps free buffers and nothing allocates after InitEngine. Undoing the
// routes gives every buffer back but those of the assigner's per-voice
// outputs, which stay acquired once taken: a second round ends where the
// first did.
TEST(PolyEngineResources, EveryRouteOnEveryVoiceFitsThePoolWithoutAllocating)
{
    auto engine = MakeEngine();
    CParamInterface& p = engine->Params();
    CSynthCore& core = engine->Core();
    // Created after the engine, so the allocations of construction are not counted while every
    // parameter change and block below is.
    Norvane::Test::RealTimeGuard guard;
    p.SetSynthMode(0, -1);
    engine->SetVoiceCount(32);
    p.SetOscWaves(0, true, true, true);
    p.SetOscWaves(1, true, true, false);
    p.SetMixerLevelA(0.5f, -1);
    p.SetMixerLevelB(0.5f, -1);
    p.SetMixerLevelNoise(0.2f, -1);
    p.SetEnvSustain(0, 1.0f);
    engine->SetMasterGain(0.5f);
    engine->SetChorusOn(true);
    engine->SetEchoOn(true);
    int freeAfter[2] = {};
    // A second identical round separates buffers that are rightly kept from leaked ones: kept ones
    // are taken once, whereas a leak would lower the free count again.
    for (int round = 0; round < 2; ++round) {
        p.SetSynthMode(2, -1);
        p.SetMixerSources(0, 1, 4, 5, 1, 1);
        p.SetNoiseRouting(true, true, -1, true);
        p.SetFilterSeries(true);
        p.SetPolyMod(true, true, true, 1.0f, 1.0f);
        p.SetWheelMod(true, true, true, true, true, 0.5f, 1.0f);
        for (int line = 0; line < kMatrixLines; ++line)
            p.SetMatrixLine(line, 0xFFFFFF, 0.5f);
        p.SetOscSync(true);
        p.SetOsc2KeyTrack(true);
        p.SetFilterKeyTrack(0.5f);
        // 32 different keys, 40 to 71, to occupy all 32 voices at once; the check on active voices
        // after 300 blocks depends on it.
        for (int k = 0; k < 32; ++k)
            core.PushNote(40 + k, 90);
        float left[kBlock], right[kBlock];
        for (int b = 0; b < 300; ++b)
            engine->RenderBlock(left, right);
        int sounding = 0;
        for (const CPolyVoice& v : core.mVoice)
            sounding += v.mActive;
        EXPECT_EQ(sounding, 32);
        EXPECT_GT(core.mPool.FreeCount(), 200) << round;
        // The buffers hold only the last block, which is enough because a NaN fed back inside a
        // filter or delay tends to persist.
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
        engine->AllNotesOff();
        for (int line = 0; line < kMatrixLines; ++line)
            p.SetMatrixLine(line, 0, 0.5f);
        p.SetPolyMod(false, false, false, 0.0f, 0.0f);
        p.SetWheelMod(false, false, false, false, false, 0.5f, 1.0f);
        p.SetOscSync(false);
        p.SetOsc2KeyTrack(false);
        p.SetFilterKeyTrack(0.0f);
        // Both rounds are counted in architecture 0 with the optional routes off, so the two free
        // counts compare like with like.
        p.SetSynthMode(0, -1);
        freeAfter[round] = core.mPool.FreeCount();
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(freeAfter[1], freeAfter[0]);
}

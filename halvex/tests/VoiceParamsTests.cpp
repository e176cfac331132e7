// Per-voice parameters: slot kinds and names, refusal, routing bits, the
// preview lock, and the dispatch from a voice to its poly voices and units.
#include "Envelope.h"
#include "Portamento.h"
#include "SSM2045Filter.h"
#include "SamplePlayer.h"
#include "VoiceParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

using namespace Norvane::PalmyreEngine;

namespace {

// Keeps just the latest notification plus a running count. The start values 9999 and -1 lie
// outside the 960 slots and the 0 to 1 positions, so a test can tell "never told" from any real
// call.
class Recorder : public Norvane::dsp::IModuleObserver {
  public:
    void OnParameterChanged(uint32_t index, float position) override
    {
        lastIndex = index;
        lastPosition = position;
        ++calls;
    }
    uint32_t lastIndex = 9999;
    float lastPosition = -1.0f;
    int calls = 0;
};

} // namespace

TEST(VoiceParams, SlotsNamesAndStartValues)
{
    auto vp = std::make_unique<VoiceParams>();
    EXPECT_EQ(vp->GetNumParameters(), 960u);
    EXPECT_EQ(vp->GetParameterFullName(71), "Palmyre_Voice_DeadSpot");
    EXPECT_EQ(vp->GetParameterFullName(72), "Function1_Poly");
    EXPECT_EQ(vp->GetParameterFullName(77), "Function6_Poly");
    EXPECT_EQ(vp->GetParameterFullName(130), "Palmyre_Voice_Dst3_Src5_MapAmount");
    EXPECT_EQ(vp->GetParameterFullName(950), "Palmyre_Voice_Dst25_MapFeedback");
    EXPECT_EQ(vp->GetParameterFullName(960), "");
    // 960 is one past the last slot. Reads beyond the end give an empty name or -1, so callers can
    // probe an index without a separate check.
    EXPECT_EQ(vp->GetParameter(960), -1.0f);
    EXPECT_EQ(vp->GetParameterValue(960), -1.0f);

    EXPECT_EQ(vp->GetSlot(53).GetMapping().mCurve->GetName(), "BipolarVariableCenterInvPow(0.5,0.921053)");
    EXPECT_EQ(vp->GetSlot(42).GetMapping().mCurve->GetName(), "Exp(5.21589)");
    EXPECT_EQ(vp->GetSlot(46).GetMapping().mCurve->GetName(), "Exp(5.0292)");
    EXPECT_EQ(vp->GetParameterValue(1), 2100.0f) << "curves start at their minimum";
    EXPECT_EQ(vp->GetParameterValue(130), 0.0f) << "amounts start at 0";
    // An amount of 0 sits at the middle of its range, so its position is 0.5 and not 0. The
    // routing test relies on this: writing 0.5 is what turns a route off.
    EXPECT_FLOAT_EQ(vp->GetParameter(130), 0.5f);
    EXPECT_EQ(vp->GetParameterValue(894), 0.0f);
    ASSERT_TRUE(vp->SetParameter(894, 1.0f));
    EXPECT_EQ(vp->GetParameterValue(894), 127.0f) << "128 steps";

    // Points 1, 17, ..., 113 of every harmonic start at time 1.
    EXPECT_EQ(vp->GetPoints(0)[2], 1.0f);
    // Each point takes two floats, time at 2 * p and level at 2 * p + 1. Point 113 therefore has
    // its time at index 226 and its level at 227, and only the time starts at 1.
    EXPECT_EQ(vp->GetPoints(31)[2 * 113], 1.0f);
    EXPECT_EQ(vp->GetPoints(31)[2 * 113 + 1], 0.0f);
    EXPECT_EQ(vp->GetPoints(5)[2 * 2], 0.0f);
    // No storage for the samples: they read as 16384 zeros each.
    EXPECT_FALSE(vp->HoldsSampleBuffers());
    // as_const picks the read-only getter, which presents zeros while no storage exists. The
    // non-const getter hands out the container itself, which has to be assigned before it can be
    // indexed, as the ClearSample test does.
    EXPECT_EQ(std::as_const(*vp).GetLeftSample().size(), 16384u);
    EXPECT_EQ(std::as_const(*vp).GetComputedSample().size(), 16384u);
    EXPECT_TRUE(vp->GetHarmonicCycles().empty());
}

TEST(VoiceParams, RefusesBadPositionsAndKeepsRoutingBits)
{
    auto vp = std::make_unique<VoiceParams>();
    Recorder r;
    r.Attach(vp->GetObservers());
    // NaN is in the list because every ordered comparison with it is false: a check written as
    // "below 0 or above 1" would let it through.
    for (float bad : {1.5f, -0.1f, std::nanf("")}) {
        EXPECT_FALSE(vp->SetParameter(6, bad));
        EXPECT_FALSE(vp->SetParameter(960, 0.5f));
    }
    EXPECT_EQ(r.calls, 0) << "neither stored nor told";
    EXPECT_EQ(vp->GetParameterValue(6), -30.0f);

    // "Dst3_Src5_MapAmount" controls bit 2 of source 4.
    ASSERT_TRUE(vp->SetParameter(130, 0.75f));
    // Sources and destinations are numbered from 1 in the names and from 0 in the masks, so Src5
    // is mask 4 and Dst3 is bit 2.
    EXPECT_EQ(vp->GetRouting(4), uint64_t{1} << 2);
    ASSERT_TRUE(vp->SetParameter(130, 0.5f));
    EXPECT_EQ(vp->GetRouting(4), 0u) << "plain 0 clears it";
    // "OnOffDst9_Src24_MapOverride" is index 893 and bit 33 of source 23.
    ASSERT_TRUE(vp->SetParameter(893, 1.0f));
    // Overrides share the 64-bit mask with the amounts but sit 25 bits higher: Dst9 is zero-based
    // 8, and 25 + 8 = 33. The expected value needs a 64-bit one, as shifting a 32-bit one by 33 is
    // undefined.
    EXPECT_EQ(vp->GetRouting(23), uint64_t{1} << 33);
    EXPECT_EQ(r.lastIndex, 893u);
    // The three accepted writes are 0.75, 0.5 and 1.0. The write that clears a route is told like
    // any other, and the six refused ones add nothing.
    EXPECT_EQ(r.calls, 3);

    // A plain value is turned back into a position: slot 1 starts at 2100 and its top, 44100,
    // comes out as 1.
    EXPECT_TRUE(vp->SetParameterValue(1, 44100.0f));
    EXPECT_FLOAT_EQ(vp->GetParameter(1), 1.0f);
}

TEST(VoiceParams, PreviewLockAndPolyphony)
{
    auto vp = std::make_unique<VoiceParams>();
    const struct {
        float position;
        uint32_t polyphony;
    } cases[] = {{0.0f, 2}, {0.3f, 8}, {0.6f, 16}, {1.0f, 32}};
    for (const auto& c : cases) {
        ASSERT_TRUE(vp->SetParameter(31, c.position));
        EXPECT_EQ(vp->GetPolyphony(), c.polyphony) << c.position;
    }
    // The loop has left slot 31 at position 1 with 32 voices, so the 0 read below can only come
    // from the lock.
    vp->SetPreviewLock(true);
    Recorder r;
    r.Attach(vp->GetObservers());
    // Under the lock the write still returns true although 0 is stored in place of the requested
    // 1. A caller has to read the slot back to learn the real position.
    ASSERT_TRUE(vp->SetParameter(31, 1.0f));
    EXPECT_EQ(vp->GetParameter(31), 0.0f);
    EXPECT_EQ(r.lastPosition, 0.0f) << "observers hear the stored 0";
    EXPECT_EQ(vp->GetPolyphony(), 2u);
}

TEST(VoiceParams, DispatchFromVoiceToPolyVoiceToUnits)
{
    auto vp = std::make_unique<VoiceParams>();
    auto poly = std::make_unique<PolyVoiceParams>();
    Envelope envelope;
    Portamento portamento;
    Vibrato vibrato;
    SSM2045Filter filter;
    SamplePlayer player;
    poly->Attach(vp->GetObservers());
    // The units listen to the poly voice and not to the voice. A write on the voice gets to them
    // only when the poly voice passes it on, which makes two hops.
    for (Norvane::dsp::IModuleObserver* unit :
         std::initializer_list<Norvane::dsp::IModuleObserver*>{&envelope, &player, &vibrato, &portamento, &filter})
        unit->Attach(poly->GetObservers());

    // "LoopSpeed" reaches poly slot 12 and the player's "LoopSpeed"; "Level" reaches no poly voice.
    ASSERT_TRUE(vp->SetParameter(36, 3.0f / 7.0f));
    EXPECT_FLOAT_EQ(poly->GetParameter(12), 3.0f / 7.0f);
    EXPECT_EQ(player.GetValue(SamplePlayer::kLoopSpeed), 3.0f);
    ASSERT_TRUE(vp->SetParameter(53, 0.5f));
    EXPECT_EQ(poly->GetParameter(30), 0.0f);
    ASSERT_TRUE(vp->SetParameter(12, 0.75f)); // "Tuning"
    EXPECT_FLOAT_EQ(player.GetValue(SamplePlayer::kTuning), 0.5f);

    // Poly-voice slots reach their units.
    ASSERT_TRUE(poly->SetParameter(43, 1.0f));
    EXPECT_EQ(envelope.GetValue(Envelope::kTrigMode), 1.0f);
    ASSERT_TRUE(poly->SetParameter(28, 0.4f));
    EXPECT_FLOAT_EQ(portamento.GetValue(Portamento::kSpeed), 0.4f);
    ASSERT_TRUE(poly->SetParameter(19, 1.0f));
    EXPECT_FLOAT_EQ(envelope.GetValue(Envelope::kAttack), 16383.0f);
    ASSERT_TRUE(poly->SetParameter(22, 1.0f));
    EXPECT_FLOAT_EQ(vibrato.GetValue(Vibrato::kDepth), 1.0f);
    ASSERT_TRUE(poly->SetParameter(18, 1.0f));
    EXPECT_FLOAT_EQ(filter.GetValue(SSM2045Filter::kCutoff), 1.0f);
    // 0.5 is a valid position, so here the index is refused. The next line is the opposite case, a
    // valid index with a position above 1.
    EXPECT_FALSE(poly->SetParameter(49, 0.5f));
    EXPECT_FALSE(poly->SetParameter(3, 2.0f));

    // A player in cycle mode ignores the sample layout; "Fs" follows its mode.
    player.SetMode(SamplePlayer::kModeCycle);
    ASSERT_TRUE(poly->SetParameter(8, 1.0f));
    EXPECT_EQ(player.GetValue(SamplePlayer::kStartTrim), 0.0f);
    // In this mode the write to slot 0 leaves the rate at 2100, and only slot 1 moves it to 44100.
    player.SetMode(SamplePlayer::kModeComputed);
    ASSERT_TRUE(poly->SetParameter(0, 1.0f));
    EXPECT_EQ(player.GetValue(SamplePlayer::kFs), 2100.0f);
    ASSERT_TRUE(poly->SetParameter(1, 1.0f));
    EXPECT_EQ(player.GetValue(SamplePlayer::kFs), 44100.0f);

    // Freeing the poly voice unlinks its units.
    poly.reset();
    EXPECT_FALSE(envelope.IsAttached());
    // The poly voice was an observer itself. This write succeeds only if it also left the voice's
    // list when freed; otherwise the call would go to a destroyed object.
    EXPECT_TRUE(vp->SetParameter(36, 0.0f));
}

TEST(VoiceParams, SamplePlayerSetUpByEditMode)
{
    auto vp = std::make_unique<VoiceParams>();
    SamplePlayer left, right;
    ASSERT_TRUE(vp->SetParameter(1, 0.5f));  // "Fs"
    ASSERT_TRUE(vp->SetParameter(2, 1.0f));  // "TimeSynthesisFs"
    ASSERT_TRUE(vp->SetParameter(11, 0.5f)); // "BitDepth" step 8
    ASSERT_TRUE(vp->SetParameter(25, 60.0f / 127.0f));
    for (float mode : {0.0f, 1.0f}) { // "EditMode" 0 and 2
        ASSERT_TRUE(vp->SetParameter(21, mode));
        vp->ApplyToSamplePlayer(left, 64, false);
        vp->ApplyToSamplePlayer(right, 64, true);
        EXPECT_EQ(left.GetMode(), SamplePlayer::kModeSample);
        // Equal pointers show that the player reads the voice's own span and takes no copy, so the
        // voice must outlive the player's use of it.
        EXPECT_EQ(left.GetSpanData(), std::as_const(*vp).GetLeftSample().data());
        EXPECT_EQ(right.GetSpanData(), std::as_const(*vp).GetRightSample().data());
        // Halfway between 2100 and 44100: 2100 + 0.5 * 42000 = 23100.
        EXPECT_FLOAT_EQ(left.GetValue(SamplePlayer::kFs), 23100.0f);
        EXPECT_EQ(left.GetValue(SamplePlayer::kBitDepth), 8.0f);
        EXPECT_EQ(left.GetValue(SamplePlayer::kRootNote), 60.0f);
        EXPECT_EQ(left.GetValue(SamplePlayer::kPlay), 1.0f);
        EXPECT_FLOAT_EQ(left.GetValue(SamplePlayer::kMidiNote), 64.0f);
    }
    ASSERT_TRUE(vp->SetParameter(21, 0.5f)); // time synthesis
    vp->ApplyToSamplePlayer(left, 64, false);
    EXPECT_EQ(left.GetMode(), SamplePlayer::kModeComputed);
    EXPECT_EQ(left.GetSpanData(), std::as_const(*vp).GetComputedSample().data());
    // The rate now comes from slot 2, set to its top above, and no longer from slot 1 with its
    // 23100. The "BitDepth" slot, still at step 8, is passed over as well.
    EXPECT_EQ(left.GetValue(SamplePlayer::kFs), 44100.0f);
    EXPECT_EQ(left.GetValue(SamplePlayer::kBitDepth), 15.0f) << "full bit depth";

    const float cycle[128] = {};
    vp->SetupHarmonicCyclePlayer(left, cycle, 128, 69);
    EXPECT_EQ(left.GetMode(), SamplePlayer::kModeCycle);
    // 14080 / 128 samples is 110 cycles per second, which is MIDI note 45, the root note expected
    // below. The rate and the root have to change together or the cycle plays out of tune.
    EXPECT_EQ(left.GetValue(SamplePlayer::kFs), 14080.0f);
    EXPECT_EQ(left.GetValue(SamplePlayer::kRootNote), 45.0f);
    EXPECT_EQ(left.GetValue(SamplePlayer::kLoopSpeed), 3.0f);
    EXPECT_EQ(left.GetSpanLength(), 128u);
}

TEST(VoiceParams, ClearSampleResetsTheAdditiveSynthesis)
{
    auto vp = std::make_unique<VoiceParams>();
    // The samples start without storage, so both must be given their full size before single
    // elements can be written.
    vp->GetLeftSample().assign(VoiceParams::kSampleFloats, 0.0f);
    vp->GetComputedSample().assign(VoiceParams::kSampleFloats, 0.0f);
    vp->GetLeftSample()[5] = 0.5f;
    vp->GetComputedSample()[7] = 0.25f;
    vp->GetPoints(3)[10] = 0.75f;
    vp->GetHarmonicCycles().assign(4096, 0.1f);
    Recorder r;
    r.Attach(vp->GetObservers());
    vp->ClearSample();
    EXPECT_EQ(vp->GetLeftSample()[5], 0.0f);
    EXPECT_EQ(vp->GetComputedSample()[7], 0.0f);
    // Index 10 is the time of point 5, which goes back to 0, while index 2 is the time of point 1,
    // which goes back to 1. Clearing thus restores the start layout and does not simply zero the
    // array.
    EXPECT_EQ(vp->GetPoints(3)[10], 0.0f);
    EXPECT_EQ(vp->GetPoints(3)[2], 1.0f);
    EXPECT_TRUE(vp->GetHarmonicCycles().empty());
    EXPECT_EQ(vp->GetParameterValue(894 + 3), 1.0f) << "two-point envelopes";
    EXPECT_EQ(vp->GetParameterValue(2), 33488.0f);
    // Slots 2 and 897 have changed, yet no observer was called. Code that mirrors these slots must
    // refresh itself after a clear.
    EXPECT_EQ(r.calls, 0) << "direct writes tell nobody";
    EXPECT_EQ(vp->SegmentCount(), 128u);
}

TEST(VoiceParams, PortamentoRate)
{
    // The rate is the inverse of a time, and the shortest time of 0.001 gives 1000. Speed 1 is
    // therefore the fast end.
    EXPECT_FLOAT_EQ(PortamentoRate(false, false, 1.0f), 1000.0f);
    EXPECT_FLOAT_EQ(PortamentoRate(true, true, 0.0f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(PortamentoRate(true, false, 0.0f), 12.0f / 35.0f);
    EXPECT_FLOAT_EQ(PortamentoRate(false, true, 0.0f), 1.0f / 12.0f);
    const float p = 0.5f;
    // The time grows exponentially from 0.001 at p = 0 to 1 at p = 1. Since speed 1 gives the
    // shortest time, p runs against the speed, as 1 - speed; at 0.5 the two coincide. Here t is
    // about 0.019 and the rate about 52.7.
    const float t = 0.001f + (1.0f - 0.001f) * (std::exp(8.0f * p) - 1.0f) / (std::exp(8.0f) - 1.0f);
    EXPECT_FLOAT_EQ(PortamentoRate(false, false, 0.5f), 1.0f / t);
}

// Engine set-up and control: output gating and the preset bracket, the edit
// cursor, segment counts, point edits, paths and pending work, mixer routing
// and the output lists.
#include "Palmyre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace Norvane::PalmyreEngine;
using Norvane::Processor::ParameterPacket;

namespace {

// Drives a freshly built engine through its public calls and checks what it stores and what it
// reports. Parameters go in as values from 0 to 1 through SetParameter, and paths and float blocks
// through SetParameterData. The effects are then read from three places: the stored values, the
// queued parameter and data packets, and the pending-work bits of a voice. SetUp prepares the
// engine but loads no preset, so a test that expects packets has to call LoadPreset first. The
// output lists keep growing until they are cleared, so tests call Drain before they count what one
// step queued.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        engine = std::make_unique<Palmyre>();
        engine->Prepare(44100.0f, kEngineBlock);
    }
    void LoadPreset()
    {
        // The two calls form the bracket: 1 opens a preset load and 0 closes it, and the close is
        // what makes the engine ready to report. A failed assertion here leaves this helper but
        // not the test that called it.
        ASSERT_TRUE(engine->SetParameter(Id::kPresetLoading, 1.0f));
        ASSERT_TRUE(engine->SetParameter(Id::kPresetLoading, 0.0f));
    }
    // A sample path whose load the test marks done: the voice can play.
    void GiveSample(uint32_t k)
    {
        const char path[] = "Samples/test/sine.wav";
        // sizeof counts the terminating zero, so the size handed over covers the whole C string.
        uint32_t size = sizeof(path);
        ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + k, path, &size));
        engine->CompleteSampleLoad(k);
    }
    void Drain()
    {
        // Both lists are emptied together, since one parameter change can queue a value and a data
        // packet.
        engine->ClearOutputParameters();
        engine->ClearOutputData();
    }
    bool HasParam(uint32_t id, float* value = nullptr) const
    {
        // Returns the first match, so with two packets of one id the later value stays hidden.
        // When the id is absent, value is left untouched, which is why callers start it at -1, a
        // number no expected value has.
        const ParameterPacket* p = engine->GetOutputParameters();
        for (uint64_t i = 0; i < engine->GetOutputParameterCount(); ++i) {
            if (p[i].mId == id) {
                if (value)
                    *value = p[i].mValue;
                return true;
            }
        }
        return false;
    }
    uint64_t DataCount(uint32_t id) const
    {
        // Counts duplicates on purpose: several checks are about a packet being queued exactly
        // once.
        uint64_t n = 0;
        for (uint64_t i = 0; i < engine->GetOutputDataCount(); ++i)
            n += engine->GetOutputData()[i].mId == id ? 1 : 0;
        return n;
    }
    std::string Tooltip(uint32_t id)
    {
        char text[Palmyre::kTooltipSize];
        // Filling with a non-zero letter makes the terminator provable. For an id without a
        // tooltip the result is an empty string only if WriteTooltipText itself wrote a zero at
        // the front; memory that happened to be zero cannot pass for it.
        std::memset(text, 'z', sizeof(text));
        engine->WriteTooltipText(id, text);
        return text;
    }

    std::unique_ptr<Palmyre> engine;
};

} // namespace

TEST_F(EngineTest, NothingIsReportedBeforeTheFirstPresetLoadEnds)
{
    // These requests arrive before any preset bracket. They may change state and leave work
    // pending, but both output lists have to stay empty because the engine is not ready.
    engine->SetParameter(Id::kGUILoaded, 1.0f);
    engine->SetParameter(Id::kCurrentEditVoice, 0.5f);
    engine->SetParameter(Id::kCurrentSynthesisEditIdx, 0.5f);
    engine->SetParameter(Id::kResetSlot + 2, 1.0f);
    engine->SetParameter(Id::kAddSynthNbSegments, 0.0f);
    // This takes voice 1 out of sample mode, which is why nine of the ten voices get a cleared
    // sample view further down and not ten.
    engine->SetParameter(VoiceParamId(1, VoiceSlot::kEditMode), 0.5f);
    EXPECT_EQ(engine->GetOutputParameterCount(), 0u);
    EXPECT_EQ(engine->GetOutputDataCount(), 0u);
    // A direct push is refused as well. Once a first preset load has ended the same call succeeds,
    // even inside a later bracket.
    EXPECT_FALSE(engine->PushOutputData(Id::kSampleUpdate, 8, this));
    EXPECT_FALSE(engine->IsReady());

    // Inside the first bracket still nothing; the lists are emptied at its start.
    ASSERT_TRUE(engine->SetParameter(Id::kPresetLoading, 1.0f));
    EXPECT_TRUE(engine->IsPresetLoading());
    engine->SetParameter(Id::kGUILoaded, 1.0f);
    EXPECT_EQ(engine->GetOutputParameterCount(), 0u);
    ASSERT_TRUE(engine->SetParameter(Id::kChainMode, 0.0f)); // the preset's chain mode

    // Its end makes the engine ready: the chain's mode (0 is not kept) and the
    // sample views go out.
    ASSERT_TRUE(engine->SetParameter(Id::kPresetLoading, 0.0f));
    EXPECT_TRUE(engine->IsReady());
    EXPECT_FALSE(engine->IsPresetLoading());
    float mode = -1.0f;
    // The preset sent 0 for the chain mode, yet the engine reports 1/3, so the reported value has
    // to be read from the packet and not assumed to equal the one that was set.
    ASSERT_TRUE(HasParam(Id::kChainMode, &mode));
    EXPECT_FLOAT_EQ(mode, 1.0f / 3.0f);
    EXPECT_EQ(DataCount(Id::kSampleUpdate), 9u) << "each voice in sample mode (not voice 1) is cleared";
    // A cleared view is one segment of silence: 128 samples, and 128 / 128 gives a length of 1.0
    // segments.
    const SampleView& view = engine->GetSampleView(4);
    EXPECT_EQ(view.count, 128);
    EXPECT_FLOAT_EQ(view.lengthInSegments, 1.0f);
    EXPECT_EQ(view.ready.load(), 1);
    EXPECT_EQ(view.self, &view);
    EXPECT_EQ(engine->GetOutputData()[0].mSize, 8u);
    // The packet carries the address of the view inside the engine, not a copy of it. Whoever
    // reads the packet reads the live view, so the view must stay at its address while the packet
    // is queued.
    EXPECT_EQ(engine->GetOutputData()[0].mData, reinterpret_cast<const uint8_t*>(&engine->GetSampleView(0)));
    EXPECT_TRUE(engine->IsWorkPending()) << "the reset and segment requests of before wait for the worker";

    // Then the acknowledgement, the cursor and the profile.
    Drain();
    // Sent again because the same message earlier, before and during the first load, was not
    // answered. Now that the engine is ready it brings the whole editor state.
    ASSERT_TRUE(engine->SetParameter(Id::kGUILoaded, 1.0f));
    float ack = -1.0f;
    ASSERT_TRUE(HasParam(Id::kGUILoaded, &ack));
    EXPECT_EQ(ack, 0.0f);
    EXPECT_TRUE(HasParam(Id::kAddSynthLastActivePoint));
    float segments = -1.0f;
    ASSERT_TRUE(HasParam(Id::kMaxAddSynthSegments, &segments));
    // Segment counts are reported as count / 10500, so 128 segments, the count a voice starts
    // with, reads as about 0.01219.
    EXPECT_FLOAT_EQ(segments, 128.0f / 10500.0f);
    EXPECT_TRUE(HasParam(Id::kAddSynthNbSegments + engine->GetCurrentEditVoice()));
    EXPECT_TRUE(HasParam(VoiceParamId(engine->GetCurrentEditVoice(), VoiceSlot::kTimeSynthesisFs)));
    EXPECT_EQ(DataCount(Id::kAddSynthPointsBuffer), 1u);
    for (uint32_t h = 0; h < kNumHarmonics; ++h)
        EXPECT_TRUE(HasParam(Id::kProfile + h)) << h;
    // A value above 1 is refused with false.
    EXPECT_FALSE(engine->SetParameter(Id::kGUILoaded, 1.5f));
}

TEST_F(EngineTest, DuringALoadOnlyDataPacketsPass)
{
    LoadPreset();
    Drain();
    ASSERT_TRUE(engine->SetParameter(Id::kPresetLoading, 1.0f));
    EXPECT_FALSE(engine->PushOutputParameter(100, 0.5f));
    // Compare the same push before the first load, which failed. Here the engine has been ready
    // once, so data packets get through although parameters do not.
    EXPECT_TRUE(engine->PushOutputData(Id::kSampleUpdate, 8, this));
    float block[4] = {};
    // PutOutputData, the call that replaces a packet with the same id, is held back during a load,
    // unlike PushOutputData above.
    EXPECT_FALSE(engine->PutOutputData(5, 4, block));
    engine->SetParameter(Id::kResetSlot + 1, 1.0f);
    EXPECT_EQ(DataCount(Id::kAudioSamplePath + 1), 0u) << "no path packet while a preset loads";
}

TEST_F(EngineTest, OutputListsHaveTheirCapacity)
{
    LoadPreset();
    Drain();
    for (uint32_t i = 0; i < 300; ++i)
        EXPECT_TRUE(engine->PushOutputParameter(1000 + i, 0.5f));
    EXPECT_FALSE(engine->PushOutputParameter(2000, 0.5f)) << "the 301st is dropped";
    EXPECT_EQ(engine->GetOutputParameterCount(), 300u);

    float a[256] = {}, b[256] = {};
    // PutOutputData counts floats while PushOutputData counts bytes: the 128 floats put below show
    // up as 512 bytes, the 8 pushed stay 8. The list keeps the pointer and copies nothing, so the
    // arrays have to outlive their packets.
    EXPECT_TRUE(engine->PutOutputData(40, 256, a));
    EXPECT_TRUE(engine->PushOutputData(19509, 8, this));
    EXPECT_TRUE(engine->PutOutputData(40, 128, b));
    ASSERT_EQ(engine->GetOutputDataCount(), 2u) << "replaced in place";
    EXPECT_EQ(engine->GetOutputData()[0].mData, reinterpret_cast<const uint8_t*>(b));
    EXPECT_EQ(engine->GetOutputData()[0].mSize, 512u);
    // Two packets are in the list already, so 38 more fill it to its 40 places. These pushes share
    // one id and are still appended, as pushing does not replace.
    for (uint32_t i = 2; i < 40; ++i)
        EXPECT_TRUE(engine->PushOutputData(19509, 8, this));
    EXPECT_FALSE(engine->PushOutputData(19509, 8, this));
    // Id 41 is new, so there is no packet to replace and no place left to add one.
    EXPECT_FALSE(engine->PutOutputData(41, 4, a));
}

TEST_F(EngineTest, EditCursorAndSegmentCounts)
{
    LoadPreset();
    Drain();
    // The expected voice is the value times ten, cut to a whole number: 0.35 * 10 = 3.5 gives
    // voice 3. The value 1.0 would give 10 and is held at the last voice, 9.
    const struct {
        float value;
        uint32_t voice;
    } voices[] = {{1.0f, 9}, {0.05f, 0}, {0.35f, 3}, {0.99f, 9}};
    for (const auto& c : voices) {
        ASSERT_TRUE(engine->SetParameter(Id::kCurrentEditVoice, c.value));
        EXPECT_EQ(engine->GetCurrentEditVoice(), c.voice) << c.value;
    }
    ASSERT_TRUE(engine->SetParameter(Id::kCurrentSynthesisEditIdx, 0.5f));
    EXPECT_EQ(engine->GetCurrentHarmonic(), 16u);

    Drain();
    // Zero would mean no segments at all, so the count is raised to 1 and reported as 1 / 10500.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthNbSegments + 4, 0.0f));
    float queued = -1.0f;
    ASSERT_TRUE(HasParam(Id::kAddSynthNbSegments + 4, &queued));
    EXPECT_FLOAT_EQ(queued, 1.0f / 10500.0f);
    EXPECT_EQ(engine->GetVoiceChannel(4).pendingSegments, 1);
    EXPECT_TRUE(engine->GetPendingWork(4) & Work::kClearSegments);

    // This id carries no voice number. It goes to the voice under the cursor, which is 9 after the
    // last entry of the table, and it asks for scaling where the per-voice count above asked for
    // clearing.
    ASSERT_TRUE(engine->SetParameter(Id::kMaxAddSynthSegments, 1.0f));
    EXPECT_EQ(engine->GetVoiceChannel(9).pendingSegments, 10500);
    EXPECT_TRUE(engine->GetPendingWork(9) & Work::kScaleSegments);

    // The current count (128 segments) asks for no work.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthNbSegments + 5, 128.5f / 10501.0f));
    EXPECT_EQ(engine->GetPendingWork(5), 0u);
    EXPECT_FLOAT_EQ(engine->GetParameter(Id::kAddSynthNbSegments + 5), 128.0f / 10500.0f);
}

TEST_F(EngineTest, PointInsertionAndRemoval)
{
    LoadPreset();
    ASSERT_TRUE(engine->SetParameter(Id::kCurrentSynthesisEditIdx, 1.0f / 31.0f)); // harmonic 1
    VoiceParams& vp = engine->GetVoiceParams(0);
    // The pairs lie as x, y, x, y, so pair i starts at float 2 * i. Writing i and -i into them
    // lets a moved pair be recognised by its number.
    float* pairs = vp.GetPoints(1);
    const uint32_t last = VoiceSlot::kLastActivePoint + 1;
    for (uint32_t i = 0; i < 128; ++i) {
        pairs[2 * i] = static_cast<float>(i);
        pairs[2 * i + 1] = -static_cast<float>(i);
    }
    // Written as a plain step and not as a value from 0 to 1. The step is the index of the last
    // active pair, so 3 means that four pairs are active.
    ASSERT_TRUE(vp.SetParameterValue(last, 3.0f));

    // A value below the first step gives no pair: nothing moves, and nothing is
    // written ahead of the buffer (the last pair of harmonic 0).
    float* before = vp.GetPoints(0) + 254;
    before[0] = 7.0f;
    before[1] = 8.0f;
    // 0.005 * 129 = 0.645 is cut to p = 0. The number p counts from 1, so p = 0 would address pair
    // -1, which lies in the neighbouring harmonic's buffer.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthAddedPoint, 0.005f));
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthRemovedPoint, 0.005f));
    EXPECT_EQ(before[0], 7.0f);
    EXPECT_EQ(before[1], 8.0f);
    EXPECT_EQ(vp.GetStep(last), 3);
    EXPECT_EQ(pairs[0], 0.0f);
    EXPECT_EQ(engine->GetPendingWork(0), 0u);

    // Insertion at p = 2 duplicates pair 1 at 2 and loses the last pair.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthAddedPoint, 2.5f / 129.0f));
    EXPECT_EQ(vp.GetStep(last), 4);
    EXPECT_EQ(pairs[2 * 1], 1.0f);
    EXPECT_EQ(pairs[2 * 2], 1.0f);
    EXPECT_EQ(pairs[2 * 3], 2.0f);
    EXPECT_EQ(pairs[2 * 127], 126.0f);
    EXPECT_TRUE(engine->GetPendingWork(0) & Work::kTimeSynthesis);

    // Removal at p = 2 takes pair 1 out; the last pair stays.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthRemovedPoint, 2.5f / 129.0f));
    EXPECT_EQ(vp.GetStep(last), 3);
    EXPECT_EQ(pairs[2 * 1], 1.0f);
    EXPECT_EQ(pairs[2 * 2], 2.0f);
    EXPECT_EQ(pairs[2 * 126], 126.0f);
    EXPECT_EQ(pairs[2 * 127], 126.0f);

    // With 128 points already active an insertion does nothing.
    ASSERT_TRUE(vp.SetParameterValue(last, 127.0f));
    // The value 0.5 gives p = 64. An insertion would have copied pair 63 to index 64, so a 64
    // still found there shows that nothing moved.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthAddedPoint, 0.5f));
    EXPECT_EQ(vp.GetStep(last), 127);
    EXPECT_EQ(pairs[2 * 64], 64.0f);

    // Coordinates address the cursor's buffer; in time synthesis they are queued.
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kEditMode), 0.5f));
    Drain();
    // Point ids carry only the pair number; voice 0 and harmonic 1 come from the cursor. The
    // packet that goes out has id 1 for this buffer.
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthPointY + 5, 0.25f));
    EXPECT_EQ(pairs[2 * 5 + 1], 0.25f);
    EXPECT_EQ(DataCount(1), 1u);
    ASSERT_TRUE(engine->SetParameter(Id::kAddSynthPointX + 6, 0.75f));
    EXPECT_EQ(DataCount(1), 1u) << "the same block is queued once";
}

TEST_F(EngineTest, ResetSlotResetsTheNumberedVoice)
{
    LoadPreset();
    const char path[] = "a.wav";
    uint32_t size = sizeof(path);
    ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + 2, path, &size));
    // Leaves a mark in a pair so that the reset of the points can be seen; the reset puts it back
    // to 0.
    engine->GetVoiceParams(2).GetPoints(0)[2 * 40] = 0.5f;
    Drain();
    ASSERT_TRUE(engine->SetParameter(Id::kResetSlot + 2, 1.0f)); // "Reset3_Slot"
    EXPECT_EQ(engine->GetVoiceChannel(2).audioSamplePath[0], '\0');
    EXPECT_EQ(engine->GetVoiceParams(2).GetPoints(0)[2 * 40], 0.0f);
    EXPECT_EQ(engine->GetVoiceChannel(2).pendingSegments, 128);
    EXPECT_TRUE(engine->GetPendingWork(2) & Work::kClearSegments);
    EXPECT_EQ(DataCount(Id::kAudioSamplePath + 2), 1u);
    EXPECT_TRUE(HasParam(VoiceParamId(2, VoiceSlot::kTimeSynthesisFs)));
    EXPECT_EQ(DataCount(Id::kSampleUpdate), 1u);
    // The slot name counts from 1 and the id from 0, so the neighbouring voice must stay
    // untouched.
    EXPECT_EQ(engine->GetPendingWork(3), 0u);
}

TEST_F(EngineTest, PathsSetPendingWork)
{
    LoadPreset();
    VoiceChannel& voice = engine->GetVoiceChannel(1);
    // A reference to the engine's own bits. Setting it to 0 below stands for the worker having
    // finished, which lets the next request be seen alone.
    uint32_t& pendingWork = engine->GetPendingWork(1);
    const char path[] = "Samples/bass.wav";
    uint32_t size = sizeof(path);
    ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + 1, path, &size));
    EXPECT_EQ(pendingWork, Work::kLoadSample);
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(1, VoiceSlot::kGain), 0.7f));
    EXPECT_EQ(pendingWork, Work::kLoadSample) << "the load takes the new settings";
    pendingWork = 0;
    // The path is set and no load is waiting now, so a changed bit depth has to ask for a reload.
    // The same kind of change while a load was pending added nothing.
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(1, VoiceSlot::kBitDepth), 0.7f));
    EXPECT_EQ(pendingWork, Work::kReloadSample);
    pendingWork = 0;
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(1, VoiceSlot::kAutoset), 0.0f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(1, VoiceSlot::kBitDepth), 0.7f));
    EXPECT_EQ(pendingWork, 0u) << "unchanged values ask for nothing";
    ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + 1, path, &size));
    EXPECT_EQ(pendingWork, 0u) << "the same path again";

    // An empty path clears the voice to 128 silent samples.
    engine->GetVoiceParams(1).GetLeftSample().assign(VoiceParams::kSampleFloats, 0.0f);
    engine->GetVoiceParams(1).GetRightSample().assign(VoiceParams::kSampleFloats, 0.0f);
    engine->GetVoiceParams(1).GetLeftSample()[3] = 0.5f;
    Drain();
    const char empty[] = "";
    // Size 1 is just the terminating zero, which counts as an empty path.
    size = 1;
    ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + 1, empty, &size));
    const VoiceParams& cleared = engine->GetVoiceParams(1);
    EXPECT_EQ(cleared.GetLeftSample().size(), 128u);
    EXPECT_EQ(cleared.GetLeftSample()[3], 0.0f);
    EXPECT_EQ(engine->GetSampleView(1).count, 128);
    EXPECT_EQ(DataCount(Id::kSampleUpdate), 1u);

    const char table[] = "Tables/organ.vc";
    size = sizeof(table);
    ASSERT_TRUE(engine->SetParameterData(Id::kWavetableVoicePath + 1, table, &size));
    EXPECT_TRUE(pendingWork & Work::kWavetable);
    EXPECT_STREQ(voice.wavetableVoicePath, table);
    // Filled by hand so that there is something to clear.
    engine->GetVoiceParams(1).GetHarmonicCycles().assign(16, 1.0f);
    // A size of 0 also means an empty path, even though the pointer still leads to a real name:
    // the size decides, not the text.
    size = 0;
    ASSERT_TRUE(engine->SetParameterData(Id::kWavetableVoicePath + 1, table, &size));
    EXPECT_EQ(voice.wavetableVoicePath[0], '\0');
    EXPECT_TRUE(engine->GetVoiceParams(1).GetHarmonicCycles().empty());

    // The analysis and compute requests.
    pendingWork = 0;
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(1, VoiceSlot::kAnalyse), 1.0f));
    // The compute request has no voice number and follows the cursor, so the cursor is moved to
    // voice 1 first: 0.15 * 10 = 1.5, cut to 1. The analysis request names its voice in the id.
    ASSERT_TRUE(engine->SetParameter(Id::kCurrentEditVoice, 0.15f));
    ASSERT_TRUE(engine->SetParameter(Id::kCompute, 1.0f));
    // Requests add up as bits; the second one must not overwrite the first.
    EXPECT_EQ(pendingWork, Work::kAnalyse | Work::kCompute);
}

TEST_F(EngineTest, MixerParametersReachTheirMixers)
{
    LoadPreset();
    // "AuxLevel" of channel 4 goes to the aux-send mixer only.
    ASSERT_TRUE(engine->SetParameter(12612 + 3, 0.5f));
    EXPECT_FLOAT_EQ(engine->GetAuxSendMixer().GetParameter(AuxSendMixer::SlotIndex(1, 3)), 0.5f);
    // The main mixer keeps the value it had before; 0.5 must not show up here.
    EXPECT_NEAR(engine->GetMainMixer().GetParameter(MainMixer::SlotIndex(1, 3)), 0.921053f, 1e-5f);
    // "MainLevel" of channel 2 goes to both; channel 11 to the main mixer only.
    ASSERT_TRUE(engine->SetParameter(12601 + 1, 0.8f));
    EXPECT_FLOAT_EQ(engine->GetMainMixer().GetParameter(1), 0.8f);
    EXPECT_FLOAT_EQ(engine->GetAuxSendMixer().GetParameter(1), 0.8f);
    ASSERT_TRUE(engine->SetParameter(12601 + 10, 0.8f));
    EXPECT_FLOAT_EQ(engine->GetMainMixer().GetParameter(10), 0.8f);

    // "AuxLevel" of channel 11 (the aux return) changes nothing.
    std::vector<float> aux, main;
    for (uint32_t i = 0; i < AuxSendMixer::kNumParams; ++i)
        aux.push_back(engine->GetAuxSendMixer().GetParameter(i));
    for (uint32_t i = 0; i < MainMixer::kNumParams; ++i)
        main.push_back(engine->GetMainMixer().GetParameter(i));
    // The id is accepted and the call returns true, but the value goes nowhere: reading it back
    // below still gives the old one.
    ASSERT_TRUE(engine->SetParameter(12612 + 10, 0.1f));
    for (uint32_t i = 0; i < AuxSendMixer::kNumParams; ++i)
        EXPECT_EQ(engine->GetAuxSendMixer().GetParameter(i), aux[i]) << i;
    for (uint32_t i = 0; i < MainMixer::kNumParams; ++i)
        EXPECT_EQ(engine->GetMainMixer().GetParameter(i), main[i]) << i;
    EXPECT_NEAR(engine->GetParameter(12612 + 10), 0.921053f, 1e-5f);

    // A voice's own "AuxLevel" reaches its send while no poly voice is followed.
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(6, VoiceSlot::kAuxLevel), 0.3f));
    EXPECT_FLOAT_EQ(engine->GetParameter(12612 + 6), 0.3f);
    // "Level" becomes "TargetLevel" of the voice's poly voices in use, also
    // of those built only once the voice can play.
    for (const uint32_t k : {6u, 5u}) {
        if (k == 6)
            GiveSample(k);
        ASSERT_TRUE(engine->SetParameter(VoiceParamId(k, VoiceSlot::kPoly), 1.0f / 3.0f));
        ASSERT_TRUE(engine->SetParameter(VoiceParamId(k, VoiceSlot::kLevel), 0.6f));
        engine->PreparePolyVoices();
        if (k == 5) {
            EXPECT_FALSE(engine->HasPolyVoice(k * 32)) << "no poly voice before the voice can play";
            GiveSample(k);
        }
        // A voice owns 32 consecutive poly voice numbers, so k * 32 + 7 is the eighth one: 199 for
        // voice 6 and 167 for voice 5.
        EXPECT_FLOAT_EQ(engine->GetPolyVoice(k * 32 + 7).params.GetParameter(PolySlot::kTargetLevel), 0.6f) << k;
        EXPECT_FALSE(engine->HasPolyVoice(k * 32 + 8)) << "eight poly voices for eight notes";
        // More of them later: the ones "Level" did not reach keep their own.
        ASSERT_TRUE(engine->SetParameter(VoiceParamId(k, VoiceSlot::kPoly), 1.0f));
        engine->PreparePolyVoices();
        EXPECT_FLOAT_EQ(engine->GetPolyVoice(k * 32 + 7).params.GetParameter(PolySlot::kTargetLevel), 0.6f) << k;
        EXPECT_EQ(engine->GetPolyVoice(k * 32 + 8).params.GetParameter(PolySlot::kTargetLevel), 0.0f) << k;
    }
}

TEST_F(EngineTest, VoiceReportsAndProfiles)
{
    LoadPreset();
    Drain();
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(3, VoiceSlot::kSpeed), 0.2f));
    // Speed is stored inverted, 1 - 0.2 = 0.8, and turned back on reading and publishing. Code
    // that reads the voice's own parameters sees the stored form.
    EXPECT_FLOAT_EQ(engine->GetVoiceParams(3).GetParameter(VoiceSlot::kSpeed), 0.8f);
    EXPECT_FLOAT_EQ(engine->GetParameter(VoiceParamId(3, VoiceSlot::kSpeed)), 0.2f);
    EXPECT_TRUE(engine->PublishVoiceParameters(3));
    EXPECT_EQ(engine->GetOutputParameterCount(), 80u);
    float speed = -1.0f;
    ASSERT_TRUE(HasParam(VoiceParamId(3, VoiceSlot::kSpeed), &speed));
    EXPECT_FLOAT_EQ(speed, 0.2f);
    EXPECT_TRUE(HasParam(12612 + 3));
    EXPECT_TRUE(HasParam(12601 + 3));

    // "EvoSpread" 0: the centre harmonic at 1, harmonic 0 holds the boost.
    Drain();
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kEvoCenter), 0.5f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kEvoFundBoost), 0.25f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kEvoSpread), 0.0f));
    // A reference to the live profile, so the checks after the next parameter changes see the new
    // numbers without fetching it again.
    const auto& profile = engine->GetProfiles().VoiceProfile(0);
    // A centre of 0.5 lands on harmonic 15 here, whereas the edit cursor's 0.5 selects harmonic
    // 16; the two scales differ.
    for (uint32_t h = 0; h < kNumHarmonics; ++h)
        EXPECT_EQ(profile[h], h == 15 ? 1.0f : (h == 0 ? 0.25f : 0.0f)) << h;
    float value = -1.0f;
    ASSERT_TRUE(HasParam(Id::kProfile + 15, &value));
    EXPECT_EQ(value, 1.0f);
    // A bell: symmetric for bias 0.5, falling away from the centre.
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kEvoSpread), 0.2f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kEvoBias), 0.5f));
    EXPECT_GT(profile[14], profile[12]);
    EXPECT_LT(profile[16], 1.0f);
    EXPECT_GT(profile[16], 0.0f);
}

TEST_F(EngineTest, TooltipTexts)
{
    VoiceParams& vp = engine->GetVoiceParams(0);
    // 1000 samples hold seven whole segments, 7 * 128 = 896. Half of that gives a start at segment
    // 3 and a length of 4 segments, and a length set to nothing still prints as 1 segment.
    vp.GetLeftSample().resize(1000); // b = 896
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kStartSeg), 0.5f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kSampleLength), 0.5f));
    // The value 10.5 / 128 lies in the middle of the band for a trim of 10 samples. Segment and
    // trim share one tooltip, so both ids print the same text.
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kStartTrim), 10.5f / 128.0f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(0, VoiceSlot::kLoopStart), 0.5f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(2, VoiceSlot::kDamping2), 1.0f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(10, VoiceSlot::kVibratoSpeed), 1.0f));
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(4, VoiceSlot::kSpeed), 0.0f)); // stored 1
    const struct {
        uint32_t id;
        const char* text;
    } cases[] = {
        {VoiceParamId(0, VoiceSlot::kStartSeg), "Track 1 Start Seg: 3 Segments, Trim: 10 Samples@"},
        {VoiceParamId(0, VoiceSlot::kStartTrim), "Track 1 Start Seg: 3 Segments, Trim: 10 Samples@"},
        {VoiceParamId(0, VoiceSlot::kSampleLength), "Track 1 Sample Length: 4 Segments, Trim: 0 Samples@"},
        {VoiceParamId(0, VoiceSlot::kLoopStart), "Track 1 Loop Start: 3 Segments, Trim: 0 Samples@"},
        {VoiceParamId(0, VoiceSlot::kLoopLength), "Track 1 Loop Length: 1 Segments, Trim: 0 Samples@"},
        {VoiceParamId(1, VoiceSlot::kAttackTime), "Track 2 Attack: 0 ms@"},
        {VoiceParamId(2, VoiceSlot::kDamping2), "Track 3 Damping 2: 65535 ms@"},
        {VoiceParamId(2, VoiceSlot::kDamping1), "Track 3 Damping 1: 0 ms@"},
        {VoiceParamId(10, VoiceSlot::kVibratoSpeed), "Track 11 Vibrato Speed: 13.333 Hz@"},
        {VoiceParamId(3, VoiceSlot::kVibratoDelay), "Track 4 Vibrato Delay: 0.000 s@"},
        {VoiceParamId(3, VoiceSlot::kVibratoAttack), "Track 4 Vibrato Attack: 0.000 s@"},
        {VoiceParamId(4, VoiceSlot::kSpeed), "Track 5 Portamento Time: 0.001 s@"},
        {VoiceParamId(4, VoiceSlot::kLevel), ""},
        {Id::kMixer, ""},
        {100, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tooltip(c.id), c.text) << c.id;

    // A sample shorter than a segment prints no negative position.
    engine->GetVoiceParams(5).GetLeftSample().resize(100);
    // 100 samples make no whole segment of 128, so even the highest start value prints 0.
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(5, VoiceSlot::kStartSeg), 1.0f));
    EXPECT_EQ(Tooltip(VoiceParamId(5, VoiceSlot::kStartSeg)), "Track 6 Start Seg: 0 Segments, Trim: 0 Samples@");
}

TEST_F(EngineTest, GeneratorFeedbackFollowsTheCurrentPolyVoice)
{
    // A generator id is built from the voice, the generator and the slot: voice 2, generator 1
    // with 96 slots for each generator, and slot 87.
    const uint32_t outputId = Id::kGenerators + Id::kGeneratorsPerVoice * 2 + 96 * 1 + 87;
    const uint32_t pointId = Id::kGenerators + Id::kGeneratorsPerVoice * 2 + 96 * 1 + 8;
    GiveSample(2);
    ASSERT_TRUE(engine->SetParameter(VoiceParamId(2, VoiceSlot::kPoly), 1.0f));
    engine->PreparePolyVoices();
    engine->GetVoiceChannel(2).generators[1].SetParameter(87, 0.25f);
    EXPECT_FLOAT_EQ(engine->GetParameter(outputId), 0.25f);
    // Poly voice 70 is 2 * 32 + 6, the seventh of voice 2. From here on slot 87 is read from that
    // poly voice, while slot 8 still comes from the voice's own generator.
    engine->GetVoiceChannel(2).currentPolyVoice = 70;
    engine->GetPolyVoice(70).generators[1].SetParameter(87, 0.75f);
    engine->GetPolyVoice(70).generators[1].SetParameter(8, 0.9f);
    EXPECT_FLOAT_EQ(engine->GetParameter(outputId), 0.75f);
    EXPECT_FLOAT_EQ(engine->GetParameter(pointId), 0.0f) << "other slots come from the voice's generator";
    engine->GetVoiceChannel(2).currentPolyVoice = -1;

    // Curves that the engine imposes on every generator.
    EXPECT_FLOAT_EQ(engine->GetVoiceChannel(0).generators[0].GetParameterSlot(3).ValueAt(1.0f), 20.0f);
    // Poly voice 321 is 10 * 32 + 1, the second one of the eleventh voice.
    EXPECT_EQ(engine->GetPolyVoice(321).generators[5].GetParameterSlot(4).ValueAt(1.0f), 16.0f);
}

TEST_F(EngineTest, ZeroRateIsReplaced)
{
    // A rate of 0 would end up as the divisor of the mixer step. With 44100 in its place the step
    // is 160 / 44100, about 0.00363; at 96000 it becomes about 0.00167.
    engine->Prepare(0.0f, kEngineBlock);
    EXPECT_EQ(engine->GetSampleRate(), 44100.0f);
    EXPECT_FLOAT_EQ(engine->GetMainMixer().GetStep(), 160.0f / 44100.0f);
    engine->Prepare(96000.0f, kEngineBlock);
    EXPECT_EQ(engine->GetSampleRate(), 96000.0f);
    EXPECT_FLOAT_EQ(engine->GetAuxSendMixer().GetStep(), 160.0f / 96000.0f);
}

TEST_F(EngineTest, PatternDataAndSwing)
{
    std::vector<float> swing(10, 0.6f);
    uint32_t size = 40;
    // Each sequencer has 19 ids, so 19 * 3 + 14 is entry 14 of sequencer 3. The size is in bytes:
    // ten floats make 40.
    ASSERT_TRUE(engine->SetParameterData(Id::kPatterns + 19 * 3 + 14, swing.data(), &size));
    EXPECT_FLOAT_EQ(engine->GetChain().GetSequencer(3).GetSwing()[9], 0.3f) << "halved";
    std::vector<float> lengths(10, 16.0f);
    ASSERT_TRUE(engine->SetParameterData(Id::kPatterns + 13, lengths.data(), &size));
    EXPECT_EQ(engine->GetChain().GetSequencer(0).GetTrackLengths()[0], 16.0f);
    std::vector<float> weights = {1, 1, 0, 0, 0, 0, 0, 0};
    // Eight floats, hence 32 bytes; the size has to be set anew, as it still holds the 40 of the
    // blocks before.
    size = 32;
    ASSERT_TRUE(engine->SetParameterData(Id::kChainState, weights.data(), &size));
    EXPECT_EQ(engine->GetChain().GetPatternWeights()[1], 1.0f);
}

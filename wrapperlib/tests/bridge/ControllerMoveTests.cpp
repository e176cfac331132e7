// The player's controllers as a host sends them, changes of the product's
// controller parameters ("VST3_PitchBend" ...): what each instrument slot's
// record receives in the same block, among its MIDI events.
#include "BridgeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace BridgeTests;

namespace {

struct Midi {
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    int32_t mOffset;
    bool operator==(const Midi&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Midi& m)
{
    return out << std::hex << "{0x" << int(m.mStatus) << std::dec << ", " << int(m.mData1) << ", " << int(m.mData2)
               << " @" << m.mOffset << "}";
}

// Entries of the MIDI controller table.
constexpr uint32_t kBend = 0, kPressure = 1, kSustain = 2, kWheel = 6, kAllNotesOff = 8, kAllSoundsOff = 9;

class ControllerMoveTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(mRig.Ok()); }
    // Slot 1's engine takes pitch bend, the wheel and all sounds off as its
    // parameters (the last as a trigger); slot 2's has no parameter for any
    // controller.
    void LinkSlotOne(bool pedalOfItsOwn = false)
    {
        WL::IParametersModifier& m = mRig.Parameters();
        m.mMidiControllerIds[1][kBend] = static_cast<int32_t>(VstId(1, kSlotGain));
        m.mMidiControllerIds[1][kWheel] = static_cast<int32_t>(VstId(1, kSlotGain));
        m.mMidiControllerIds[1][kAllSoundsOff] = static_cast<int32_t>(VstId(1, kSlotGain));
        m.mMidiControllerRanges[1][kAllSoundsOff] = {1.0f, 1.0f};
        if (pedalOfItsOwn)
            m.mMidiControllerIds[1][kSustain] = static_cast<int32_t>(VstId(1, kSlotGain));
        m.mPedalOfItsOwn[1] = pedalOfItsOwn;
    }
    uint32_t Controller(const std::string& name, const char* prefix = "")
    {
        return static_cast<uint32_t>(mRig.Id(0, prefix + name));
    }
    void Move(const std::string& name, int32_t offset, double value, const char* prefix = "")
    {
        mRig.Host().mChanges.Add(Controller(name, prefix), offset, value);
    }
    void Play(const Vst::Event& event) { mRig.Host().mEvents.Add(event); }
    // One block through every slot's set-up, the last slot first.
    void Block(int32_t frames = 64)
    {
        for (uint32_t slot = 3; slot-- > 0;) {
            mRecords[slot] = NP::ProcessData_V3();
            mRig.Data().SetUpNorvaneProcessData(mRig.Host().Prepare(frames), mRecords[slot], slot, mRig.Manager());
            mMidi[slot].clear();
            for (uint32_t i = 0; i < mRecords[slot].mMidiCount; ++i) {
                const NP::NorvaneMIDIPacket& p = mRecords[slot].mMidiPackets[i];
                mMidi[slot].push_back({p.mStatus, p.mData1, p.mData2, p.mSampleOffset});
            }
            mParams[slot].assign(mRecords[slot].mParamPackets,
                                 mRecords[slot].mParamPackets + mRecords[slot].mParamCount);
        }
        mRig.Host().ClearInput();
    }

    LogCapture mLog;
    BridgeRig mRig;
    std::array<NP::ProcessData_V3, 3> mRecords;
    std::array<std::vector<Midi>, 3> mMidi;
    std::array<std::vector<NP::ParameterPacket>, 3> mParams;
};

} // namespace

TEST_F(ControllerMoveTest, EachSlotTakesAControllerAsItsParameterOrItsMidiMessageAtTheOffset)
{
    LinkSlotOne();
    struct Case {
        const char* mName;
        const char* mPrefix;
        double mValue;
        std::optional<float> mSlotOneGain; // the engine parameter slot 1 receives
        std::vector<Midi> mSlotTwo;
    };
    const Case cases[] = {
        {"VST3_PitchBend", "", 1.0, 1.0f, {{0xE0, 0x7F, 0x7F, 17}}},
        {"VST3_PitchBend", "", 8192.0 / 16383.0, 8192.0f / 16383.0f, {{0xE0, 0x00, 0x40, 17}}},
        {"VST3_CtrlModWheel", "", 64.0 / 127.0, 64.0f / 127.0f, {{0xB0, 1, 64, 17}}},
        {"VST3_AfterTouch", "", 1.0, std::nullopt, {{0xD0, 127, 0, 17}}},
        {"VST3_CtrlBreath", "", 0.5, std::nullopt, {{0xB0, 2, 64, 17}}},
        // A trigger of the engine whatever the host's value (all sounds off comes as 0).
        {"VST3_CtrlAllSoundsOff", "", 0.0, 1.0f, {{0xB0, 120, 0, 17}}},
        // The slot variants reach their slot alone.
        {"VST3_PitchBend", WL::kOnlySlot1Prefix, 1.0, 1.0f, {}},
        {"VST3_CtrlModWheel", WL::kOnlySlot2Prefix, 1.0, std::nullopt, {{0xB0, 1, 127, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mPrefix) + c.mName);
        Move(c.mName, 17, c.mValue, c.mPrefix);
        Block();
        if (c.mSlotOneGain) {
            ASSERT_EQ(mParams[1].size(), 1u);
            EXPECT_EQ(mParams[1][0].mId, TP::kGainId);
            EXPECT_EQ(mParams[1][0].mSampleOffset, 17);
            EXPECT_FLOAT_EQ(mParams[1][0].mValue, *c.mSlotOneGain);
        } else {
            EXPECT_TRUE(mParams[1].empty());
        }
        EXPECT_EQ(mMidi[2], c.mSlotTwo);
        EXPECT_TRUE(mParams[2].empty());
        EXPECT_TRUE(mMidi[0].empty()) << "the mixer's engine takes no controller";
    }
}

TEST_F(ControllerMoveTest, TheSlotHoldsTheNotesOfAnEngineWithoutAPedal)
{
    LinkSlotOne(true);
    Play(EventList::NoteOn(60, 1.0f, 0));
    Block();
    // Pedal down at 10, the key up at 20: slot 2's note waits, slot 1's engine holds its own.
    Move("VST3_CtrlSustainOnOff", 10, 1.0);
    Play(EventList::NoteOff(60, 0.0f, 20));
    Block();
    EXPECT_EQ(mMidi[1], (std::vector<Midi>{{0x80, 60, 0, 20}}));
    EXPECT_EQ(mMidi[2], (std::vector<Midi>{{0xB0, 64, 127, 10}}));
    // The key struck again under the pedal ends the held note first.
    Play(EventList::NoteOn(60, 0.5f, 5));
    Play(EventList::NoteOff(60, 0.0f, 6));
    Block();
    EXPECT_EQ(mMidi[2], (std::vector<Midi>{{0x80, 60, 0, 5}, {0x90, 60, 63, 5}}));
    // The pedal rises: the note it held ends there.
    Play(EventList::NoteOn(62, 1.0f, 2));
    Move("VST3_CtrlSustainOnOff", 30, 0.0);
    Play(EventList::NoteOn(64, 1.0f, 40));
    Block();
    EXPECT_EQ(mMidi[2],
              (std::vector<Midi>{{0x90, 62, 127, 2}, {0x80, 60, 0, 30}, {0xB0, 64, 0, 30}, {0x90, 64, 127, 40}}));
}

TEST_F(ControllerMoveTest, AllNotesOffReleasesEveryNoteAmongTheBlocksEventsOnItsChannel)
{
    mRig.SetTranspose(2, 12);
    Play(EventList::NoteOn(60, 1.0f, 0, 3));
    Play(EventList::NoteOn(67, 1.0f, 1));
    Block();
    Play(EventList::NoteOn(48, 1.0f, 10));
    Move("VST3_CtrlAllNotesOff", 20, 0.0);
    Play(EventList::NoteOn(50, 1.0f, 30));
    Block();
    // The notes sounding at 20 end there, as they were sent: transposed, on
    // their channel; the one struck after goes on.
    EXPECT_EQ(mMidi[2], (std::vector<Midi>{{0x90, 60, 127, 10},
                                           {0x80, 60, 0, 20},
                                           {0x83, 72, 0, 20},
                                           {0x80, 79, 0, 20},
                                           {0xB0, 123, 0, 20},
                                           {0x90, 62, 127, 30}}));
    EXPECT_EQ(mRig.Data().GetSoundingNote(2, 50), 62);
    EXPECT_EQ(mRig.Data().GetSoundingNote(2, 60), WL::ProcessDataManager::kNoSoundingNote);
    // A channel-mode message ends the notes as well.
    Move("VST3_CtrlPolyModeOn", 8, 0.0);
    Block();
    EXPECT_EQ(mMidi[2], (std::vector<Midi>{{0x80, 62, 0, 8}, {0xB0, 127, 0, 8}}));
}

// A block whose note-ons fill the slot's list: all notes off still ends every
// sounding note, each release taking the place of a note-on.
TEST_F(ControllerMoveTest, AllNotesOffEndsEveryNoteWhenTheListIsFull)
{
    for (const int16_t key : {60, 62, 64})
        Play(EventList::NoteOn(key, 1.0f, 0));
    Block();
    for (uint32_t i = 0; i < WL::ProcessDataManager::kMidiListSize; ++i)
        Play(EventList::NoteOn(70, 1.0f, static_cast<int32_t>(i % 30)));
    Move("VST3_CtrlAllNotesOff", 40, 0.0);
    Block();
    ASSERT_EQ(mMidi[2].size(), WL::ProcessDataManager::kMidiListSize);
    for (const uint8_t key : {60, 62, 64, 70})
        EXPECT_NE(std::find(mMidi[2].begin(), mMidi[2].end(), Midi{0x80, key, 0, 40}), mMidi[2].end())
            << "no release of " << int(key);
    EXPECT_EQ(mRig.Data().GetSoundingNote(2, 60), WL::ProcessDataManager::kNoSoundingNote);
}

TEST_F(ControllerMoveTest, AllSoundsOffSilencesTheSlotFromItsOffsetUntilTheNextNote)
{
    constexpr int32_t kFrames = 512;
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    // Slot 2's engine output as it stands after the engine ran: a steady sound.
    const auto engineOutput = [&](uint32_t slot) {
        NP::ProcessData_V3& record = mRecords[slot];
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.5f);
        record.mOutputs = outputs;
        record.mNumOutputs = 2;
        record.mHeader.mSampleRate = 48000.0f;
        mRig.Data().TearDownNorvaneProcessData(record, slot, mRig.Manager());
    };
    Play(EventList::NoteOn(60, 1.0f));
    Block(kFrames);
    Move("VST3_CtrlAllSoundsOff", 100, 0.0);
    Block(kFrames);
    EXPECT_EQ(mMidi[2].front(), (Midi{0x80, 60, 0, 100}));
    engineOutput(2);
    EXPECT_FLOAT_EQ(left[99], 0.5f);
    EXPECT_LT(left[100], 0.5f);
    // 2 ms at 48 kHz to silence.
    EXPECT_GT(left[100 + 90], 0.0f);
    EXPECT_EQ(left[100 + 96], 0.0f);
    EXPECT_EQ(right[kFrames - 1], 0.0f);
    // Whatever the engine's voices still play stays silent, up to the next note-on.
    Block(kFrames);
    engineOutput(2);
    EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0.0f);
    Play(EventList::NoteOn(62, 1.0f, 200));
    Block(kFrames);
    engineOutput(2);
    EXPECT_EQ(left[199], 0.0f);
    EXPECT_GT(left[200], 0.0f);
    EXPECT_FLOAT_EQ(left[300], 0.5f);
}

// Host event translation: what each slot's process record receives from the
// host's parameter changes and events, read straight from the record.
#include "BridgeTestSupport.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <cmath>
#include <optional>

using namespace BridgeTests;
using Queue = WL::ProcessDataManager::Queue;

namespace {

struct Midi {
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    bool operator==(const Midi&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Midi& m)
{
    return out << std::hex << "{0x" << int(m.mStatus) << ", " << std::dec << int(m.mData1) << ", " << int(m.mData2)
               << "}";
}

class HostEventTest : public ::testing::Test {
  protected:
    // The slot's record after set-up with the host block as it stands.
    NP::ProcessData_V3& SetUpSlot(uint32_t slot, int32_t frames = 64)
    {
        mRecord = NP::ProcessData_V3();
        mRig.Data().SetUpNorvaneProcessData(mRig.Host().Prepare(frames), mRecord, slot, mRig.Manager());
        return mRecord;
    }
    std::vector<Midi> MidiOf(const NP::ProcessData_V3& record) const
    {
        std::vector<Midi> packets;
        for (uint32_t i = 0; i < record.mMidiCount; ++i)
            packets.push_back(
                {record.mMidiPackets[i].mStatus, record.mMidiPackets[i].mData1, record.mMidiPackets[i].mData2});
        return packets;
    }
    std::vector<NP::ParameterPacket> ParamsOf(const NP::ProcessData_V3& record) const
    {
        return {record.mParamPackets, record.mParamPackets + record.mParamCount};
    }
    // Events of the block, given to every slot in turn (last slot first, as the mixer does).
    std::array<std::vector<Midi>, 3> AllSlots()
    {
        std::array<std::vector<Midi>, 3> lists;
        for (uint32_t slot = 3; slot-- > 0;)
            lists[slot] = MidiOf(SetUpSlot(slot));
        mRig.Host().ClearInput();
        return lists;
    }
    void Play(const Vst::Event& event) { mRig.Host().mEvents.Add(event); }
    void SetProductChannel(float value)
    {
        mRig.Parameters().SetInternalFloat(WL::ProcessDataManager::kProductMidiChannelId, value);
    }
    uint32_t Id(uint32_t slot, const char* name) { return static_cast<uint32_t>(mRig.Id(slot, name)); }

    LogCapture mLog;
    BridgeRig mRig;
    NP::ProcessData_V3 mRecord;
};

} // namespace

TEST_F(HostEventTest, NoteEventsBecomeClampedPacketsOnTheProductChannel)
{
    ASSERT_TRUE(mRig.Ok());
    struct Case {
        const char* mName;
        Vst::Event mEvent;
        float mProductChannel; // "MIDI Channel": 0 = all, n/16 = channel n
        std::optional<Midi> mPacket;
    };
    const Case cases[] = {
        {"note on, all channels", EventList::NoteOn(60, 1.0f), 0.0f, Midi{0x90, 60, 127}},
        {"velocity 0.5 truncates to 63", EventList::NoteOn(60, 0.5f), 0.0f, Midi{0x90, 60, 63}},
        {"velocity above 1 is clamped", EventList::NoteOn(61, 1.7f), 0.0f, Midi{0x90, 61, 127}},
        {"negative velocity is clamped", EventList::NoteOff(62, -0.3f), 0.0f, Midi{0x80, 62, 0}},
        {"pressure is clamped", EventList::PolyPressure(63, 3.0f), 0.0f, Midi{0xA0, 63, 127}},
        {"channel 2 event, product on channel 2", EventList::NoteOn(60, 1.0f, 0, 1), 2.0f / 16, Midi{0x91, 60, 127}},
        {"channel 1 event, product on channel 2", EventList::NoteOn(60, 1.0f), 2.0f / 16, std::nullopt},
        {"channel out of range", EventList::NoteOn(60, 1.0f, 0, 16), 0.0f, std::nullopt},
        {"pitch out of range", EventList::NoteOn(130, 1.0f), 0.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        SetProductChannel(c.mProductChannel);
        Play(c.mEvent);
        const std::vector<Midi> slot0 = MidiOf(SetUpSlot(0));
        mRig.Host().ClearInput();
        if (c.mPacket) {
            ASSERT_EQ(slot0.size(), 1u);
            EXPECT_EQ(slot0[0], *c.mPacket);
            EXPECT_EQ(mRecord.mMidiPackets[0].mSize, 3u);
        } else {
            EXPECT_TRUE(slot0.empty());
        }
    }
}

TEST_F(HostEventTest, DataEventsAreNotForwarded)
{
    const uint8_t cc[] = {0xB0, 1, 64};
    const uint8_t bend[] = {0xE0, 0, 64};
    const uint8_t pressure[] = {0xD0, 100};
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0xF7};
    // A data event of a kind the SDK does not define, holding a note status:
    // nothing the engines could make sense of.
    const uint8_t unknown[] = {0x90, 60, 100};
    struct Case {
        const uint8_t* mBytes;
        uint32_t mSize;
        const char* mLog;
        uint32_t mType = Vst::DataEvent::kMidiSysEx;
    };
    const Case cases[] = {
        {cc, 3, "Receive CC event : ignored"},
        {bend, 3, "Receive Pitchbend event : ignored"},
        {pressure, 2, "Receive Channel Aftertouch event : ignored"},
        {sysex, 4, "Receive Sysex Data : ignored"},
        {unknown, 3, "send data event not implemented", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLog);
        mLog.Clear();
        Play(EventList::Data(c.mBytes, c.mSize, 0, c.mType));
        for (const std::vector<Midi>& list : AllSlots())
            EXPECT_TRUE(list.empty());
        mRig.Data().FlushAudioLog();
        EXPECT_TRUE(mLog.Has("midi", "notice", c.mLog));
    }
}

TEST_F(HostEventTest, ProgramChangeGoesToTheControllerThroughItsNamedParameter)
{
    const uint8_t program[] = {0xC0, 5};
    Play(EventList::Data(program, 2));
    for (const std::vector<Midi>& list : AllSlots())
        EXPECT_TRUE(list.empty());
    EXPECT_EQ(mRig.Parameters().mVst[0][kProgramChange], -1.0f);
    EXPECT_EQ(mRig.Parameters().mInvalidWrites, 0u);

    mRig.Data().timerCallback();
    const auto sent = mRig.Peer().Find(kProgramChange);
    ASSERT_EQ(sent.size(), 1u) << "once per block, not once per slot";
    EXPECT_FLOAT_EQ(sent[0].Float(), 5.0f / 127.0f);

    // A VST3 host sends the program-change controller instead of MIDI bytes.
    Vst::Event controller{};
    controller.type = Vst::Event::kLegacyMIDICCOutEvent;
    controller.midiCCOut.controlNumber = Steinberg::Vst::kCtrlProgramChange;
    controller.midiCCOut.value = 9;
    Play(controller);
    for (const std::vector<Midi>& list : AllSlots())
        EXPECT_TRUE(list.empty());
    mRig.Data().timerCallback();
    const auto again = mRig.Peer().Find(kProgramChange);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_FLOAT_EQ(again[1].Float(), 9.0f / 127.0f);

    // A product without the program-change parameter: nothing is written anywhere.
    mRig.Parameters().mReservedVstIds[0][WL::kRV_ProgramChange] = -1;
    const uint64_t calls = mRig.Parameters().mSetVstCalls;
    Play(EventList::Data(program, 2));
    AllSlots();
    EXPECT_EQ(mRig.Parameters().mSetVstCalls, calls);
    EXPECT_EQ(mRig.Parameters().mInvalidWrites, 0u);
    EXPECT_EQ(mRig.Data().GetQueuedCount(0, Queue::kParamOutput), 0u);
}

TEST_F(HostEventTest, TransposedNoteIsReleasedWhereItStarted)
{
    mRig.SetTranspose(1, 12);
    Play(EventList::NoteOn(60, 1.0f));
    auto lists = AllSlots();
    EXPECT_EQ(lists[1], (std::vector<Midi>{{0x90, 72, 127}}));
    EXPECT_EQ(lists[2], (std::vector<Midi>{{0x90, 60, 127}}));
    EXPECT_EQ(mRig.Data().GetSoundingNote(1, 60), 72);

    // The transposition changes while the key is held: pressure and the
    // note-off still reach note 72, and only the note-off ends it.
    mRig.SetTranspose(1, 0);
    Play(EventList::PolyPressure(60, 0.5f));
    EXPECT_EQ(AllSlots()[1], (std::vector<Midi>{{0xA0, 72, 63}}));
    EXPECT_EQ(mRig.Data().GetSoundingNote(1, 60), 72);
    Play(EventList::NoteOff(60, 0.0f));
    EXPECT_EQ(AllSlots()[1], (std::vector<Midi>{{0x80, 72, 0}}));
    EXPECT_EQ(mRig.Data().GetSoundingNote(1, 60), WL::ProcessDataManager::kNoSoundingNote);

    // A note-on with velocity 0 travels as a note-off; transposition beyond 127 is dropped.
    Play(EventList::NoteOn(64, 0.0f));
    EXPECT_EQ(AllSlots()[1], (std::vector<Midi>{{0x80, 64, 0}}));
    mRig.SetTranspose(1, 12);
    Play(EventList::NoteOn(120, 1.0f));
    EXPECT_TRUE(AllSlots()[1].empty());
    mRig.SetKeyboardSetting("Slot1_TransposeOctave", BridgeRig::kOctaveItems / 2 - 1);
    Play(EventList::NoteOn(50, 1.0f));
    EXPECT_EQ(AllSlots()[1], (std::vector<Midi>{{0x90, 50, 127}})) << "+12 semitones, -1 octave";
}

TEST_F(HostEventTest, KeyRangesAndChannelsSplitTheKeyboard)
{
    mRig.SetKeyboardSetting("Slot1_LowNote", 48);
    mRig.SetKeyboardSetting("Slot1_HighNote", 59);
    mRig.SetKeyboardSetting("Slot2_LowNote", 60);
    Play(EventList::NoteOn(60, 1.0f));
    Play(EventList::NoteOn(59, 1.0f));
    auto lists = AllSlots();
    EXPECT_EQ(lists[0].size(), 2u) << "slot 0 takes every note";
    EXPECT_EQ(lists[1], (std::vector<Midi>{{0x90, 59, 127}}));
    EXPECT_EQ(lists[2], (std::vector<Midi>{{0x90, 60, 127}}));

    // Slot 2 listens to channel 3 only; host notes keep their channel.
    mRig.SetKeyboardSetting("Slot2_MidiChannel", 3);
    Play(EventList::NoteOn(70, 1.0f, 0, 0));
    Play(EventList::NoteOn(71, 1.0f, 0, 2));
    EXPECT_EQ(AllSlots()[2], (std::vector<Midi>{{0x92, 71, 127}}));

    // Keys played on screen take the slot's channel.
    const float velocity = 1.0f;
    ASSERT_TRUE(mRig.Data().PushParamDataFromProcessorNotify(mRig.KeyboardNote(2, 72), &velocity, sizeof(velocity),
                                                             mRig.Manager()));
    EXPECT_EQ(AllSlots()[2], (std::vector<Midi>{{0x92, 72, 127}}));
}

// A block of more events than a slot's list takes (1024): the list keeps
// every release, each note-off taking the place of a note-on (of its own
// note when the list holds one), with one record for the block.
TEST_F(HostEventTest, TooManyEventsKeepEveryRelease)
{
    for (int i = 0; i < 1000; ++i)
        Play(EventList::NoteOn(static_cast<int16_t>(i % 128), 1.0f, i % 64, static_cast<int16_t>(i / 128)));
    for (int i = 0; i < 1000; ++i)
        Play(EventList::NoteOff(static_cast<int16_t>(i % 128), 0.0f, 64, static_cast<int16_t>(i / 128)));
    const std::vector<Midi> list = MidiOf(SetUpSlot(0));
    ASSERT_EQ(list.size(), 1024u);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Midi& m) { return (m.mStatus & 0xF0) == 0x80; }),
              1000);
    mRig.Data().FlushAudioLog();
    EXPECT_EQ(mLog.Count("too many midi messages in input, overflow, some message are ignored"), 1u);
}

TEST_F(HostEventTest, ParameterChangesReachTheSlotOfTheirEngine)
{
    const uint32_t slot2Gain = VstId(2, kSlotGain);
    mRig.Host().mChanges.Add(slot2Gain, 10, 0.3);
    mRig.Host().mChanges.Add(VstId(0, kMixMode), 5, 0.5);
    mRig.Host().mChanges.Add(VstId(1, 999), 0, 0.5); // no such parameter

    const WL::ParamDescriptor& gain = mRig.Proxy().GetDescriptorFromId(slot2Gain);
    std::array<std::vector<NP::ParameterPacket>, 3> params;
    for (uint32_t slot = 3; slot-- > 0;)
        params[slot] = ParamsOf(SetUpSlot(slot));
    ASSERT_EQ(params[2].size(), 1u);
    EXPECT_EQ(params[2][0].mId, static_cast<uint32_t>(gain.mEngineParamId));
    EXPECT_EQ(params[2][0].mId, TP::kGainId);
    EXPECT_EQ(params[2][0].mSampleOffset, 10);
    EXPECT_FLOAT_EQ(params[2][0].mValue, 0.3f);
    EXPECT_TRUE(params[1].empty());
    // The discrete item 1 of 3 is the engine's processor value 2 of 6: 0.4.
    ASSERT_EQ(params[0].size(), 1u);
    EXPECT_EQ(params[0][0].mId, TP::kModeId);
    EXPECT_FLOAT_EQ(params[0][0].mValue, 0.4f);
    EXPECT_FLOAT_EQ(mRig.Parameters().mVst[2][kSlotGain], 0.3f) << "stored on the way";

    mRig.Data().FlushAudioLog();
    EXPECT_EQ(mLog.Count("error paramid unknown"), 3u) << "once per slot call";
}

TEST_F(HostEventTest, MidiControllerHelpersFollowTheirAssignment)
{
    // Channel 1, controller 7 drives slot 1's "Gain" within 0.2 .. 0.6.
    const uint32_t helper = kFirstMidiHelper + 1 * 130 + 7;
    WL::MidiAssignmentEntry& assignment = mRig.Parameters().mMidi.mFallback[1 * 130 + 7];
    assignment = {true, static_cast<int32_t>(VstId(1, kSlotGain)), 0, 25, 76, 0};
    const float minimum = 25.0f / 127.0f, maximum = 76.0f / 127.0f;

    auto gainPacket = [&](double value) -> float {
        mRig.Host().mChanges.Add(helper, 0, value);
        const std::vector<NP::ParameterPacket> params = ParamsOf(SetUpSlot(1));
        mRig.Host().ClearInput();
        return params.size() == 1 ? params[0].mValue : -100.0f;
    };
    EXPECT_FLOAT_EQ(gainPacket(0.5), (maximum - minimum) * 0.5f + minimum);

    // The selected configuration wins over the fallback.
    mRig.Parameters().mMidi.mSelected[1 * 130 + 7] = {true, static_cast<int32_t>(VstId(1, kSlotGain)), 0, 0, 127, 0};
    EXPECT_FLOAT_EQ(gainPacket(0.25), 0.25f);
    mRig.Parameters().mMidi.mSelected[1 * 130 + 7] = {};

    // Relative: 64/127 keeps the value, 65/127 raises it by one step of the range.
    assignment.mRelative = 1;
    mRig.Parameters().mVst[1][kSlotGain] = 0.4f;
    EXPECT_FLOAT_EQ(gainPacket(64.0 / 127.0), 0.4f);
    EXPECT_NEAR(gainPacket(65.0 / 127.0), 0.4f + (maximum - minimum) / 127.0f, 1e-6);

    // Takeover modes go through the assignment service.
    assignment.mRelative = 0;
    assignment.mTakeOverMode = 3;
    EXPECT_FLOAT_EQ(gainPacket(1.0), 1.0f - maximum);
    assignment.mTakeOverMode = 1;
    EXPECT_FLOAT_EQ(gainPacket(1.0), maximum * 0.5f);

    // An unassigned controller reaches nobody.
    assignment = {};
    EXPECT_EQ(gainPacket(1.0), -100.0f);
}

TEST_F(HostEventTest, MirroredAndMappedParametersFollowTheirSource)
{
    const uint32_t slot1Gain = VstId(1, kSlotGain), slot2Gain = VstId(2, kSlotGain);
    const uint32_t mixGain = VstId(0, kMixGain), macro = VstId(0, kMacro);
    mRig.Parameters().mMirrors[VstId(0, kSharedGain)] = {slot1Gain, slot2Gain};
    mRig.Parameters().mMapping.mTargets[macro] = {{mixGain, 0.5f}, {slot1Gain, 1.0f}};
    auto block = [&] {
        std::array<std::vector<NP::ParameterPacket>, 3> params;
        for (uint32_t slot = 3; slot-- > 0;)
            params[slot] = ParamsOf(SetUpSlot(slot));
        mRig.Host().ClearInput();
        return params;
    };

    mRig.Host().mChanges.Add(VstId(0, kSharedGain), 3, 0.7);
    mRig.Host().mChanges.Add(macro, 8, 0.6);
    std::array<std::vector<NP::ParameterPacket>, 3> params = block();
    // Each slot's call took the macro's target of its own slot, at the macro's
    // offset, in the block of the macro; the mirrors wait for the instrument
    // slots' next block.
    ASSERT_EQ(params[0].size(), 1u);
    EXPECT_EQ(params[0][0].mId, TP::kGainId);
    EXPECT_FLOAT_EQ(params[0][0].mValue, 0.3f);
    EXPECT_EQ(params[0][0].mSampleOffset, 8);
    ASSERT_EQ(params[1].size(), 1u);
    EXPECT_EQ(params[1][0].mId, TP::kGainId);
    EXPECT_FLOAT_EQ(params[1][0].mValue, 0.6f);
    EXPECT_EQ(params[1][0].mSampleOffset, 8);
    EXPECT_TRUE(params[2].empty());
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kMirrorInput), 1u);
    EXPECT_EQ(mRig.Data().GetQueuedCount(2, Queue::kMirrorInput), 1u);

    const std::vector<NP::ParameterPacket> slot1 = ParamsOf(SetUpSlot(1));
    ASSERT_EQ(slot1.size(), 1u);
    EXPECT_EQ(slot1[0].mId, TP::kGainId);
    EXPECT_FLOAT_EQ(slot1[0].mValue, 0.7f);
    EXPECT_EQ(slot1[0].mSampleOffset, 3);
    SetUpSlot(2);

    // Moved once: a target already at its value gets nothing, neither from the
    // macro nor from the host (a controller's report of the same value).
    mRig.Parameters().mVst[1][kSlotGain] = 0.6f;
    mRig.Host().mChanges.Add(macro, 0, 0.6);
    mRig.Host().mChanges.Add(mixGain, 16, 0.3);
    params = block();
    EXPECT_TRUE(params[0].empty());
    EXPECT_TRUE(params[1].empty());
    mRig.Host().mChanges.Add(mixGain, 16, 0.4);
    params = block();
    ASSERT_EQ(params[0].size(), 1u);
    EXPECT_FLOAT_EQ(params[0][0].mValue, 0.4f);

    // A controller assigned to the macro with relative steps is worked out
    // once, by slot 0's call: the other slots' targets follow a block later.
    const uint32_t helper = kFirstMidiHelper + 1 * 130 + 7;
    mRig.Parameters().mMidi.mFallback[1 * 130 + 7] = {true, static_cast<int32_t>(macro), 1, 0, 127, 0};
    mRig.Parameters().mVst[0][kMacro] = 0.5f;
    mRig.Host().mChanges.Add(helper, 4, 65.0 / 127.0);
    params = block();
    EXPECT_TRUE(params[1].empty());
    ASSERT_EQ(params[0].size(), 1u);
    EXPECT_NEAR(params[0][0].mValue, (0.5f + 1.0f / 127.0f) * 0.5f, 1e-6f);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kMirrorInput), 1u);
    const std::vector<NP::ParameterPacket> next = ParamsOf(SetUpSlot(1));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(next[0].mValue, 0.5f + 1.0f / 127.0f, 1e-6f);

    // While a slot button is held, nothing is mirrored.
    mRig.Parameters().mMapping.mHeld[2] = true;
    mRig.Host().mChanges.Add(VstId(0, kSharedGain), 0, 0.1);
    SetUpSlot(0);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kMirrorInput), 0u);
}

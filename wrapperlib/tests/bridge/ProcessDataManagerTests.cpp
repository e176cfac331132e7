// The process-data manager's rings, set-up, drain timer and the controller's
// values on their way to the engines.
#include "BridgeTestSupport.h"
#include "MessageLoop.h"

#include <EngineTestSupport.h>

#include <juce_events/juce_events.h>

#include <chrono>

using namespace BridgeTests;
using Kind = TP::EventKind;
using Queue = WL::ProcessDataManager::Queue;

namespace {

class ProcessDataManagerTest : public ::testing::Test {
  protected:
    ProcessDataManagerTest() : mRig(Options()) {}
    BridgeRig::Options Options()
    {
        BridgeRig::Options options;
        options.mControl = &mRecorder.Control();
        return options;
    }
    bool Push(uint32_t id, float value)
    {
        return mRig.Data().PushParamDataFromProcessorNotify(id, &value, sizeof(value), mRig.Manager());
    }
    std::vector<TP::Event> EventsOf(const char* library, Kind kind) const
    {
        std::vector<TP::Event> found;
        for (const TP::Event& e : mRecorder.Events(kind))
            if (std::string(e.mLibrary) == library)
                found.push_back(e);
        return found;
    }

    LogCapture mLog;
    EngineTests::EngineRecorder mRecorder;
    BridgeRig mRig;
};

} // namespace

TEST_F(ProcessDataManagerTest, RingCapacitiesAndOverflow)
{
    WL::ProcessDataManager& data = mRig.Data();

    // Parameter output: 256, the 257th refused with its message, room again after a drain.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_TRUE(data.AddParameterPacketOnOutputQueue({0x80000005, 0, 0.5f}, 0)) << i;
    EXPECT_FALSE(data.AddParameterPacketOnOutputQueue({0x80000005, 0, 0.5f}, 0));
    data.FlushAudioLog();
    EXPECT_TRUE(mLog.Has("parameters", "error", "No more space available in the parameter output queue"));
    data.timerCallback();
    EXPECT_EQ(data.GetQueuedCount(0, Queue::kParamOutput), 0u);
    EXPECT_EQ(mRig.Peer().Find(0x80000005).size(), 256u);
    EXPECT_TRUE(data.AddParameterPacketOnOutputQueue({0x80000005, 0, 0.5f}, 0));

    // Keys played on screen: 1024 per slot; slot 0's reach all four slots.
    const float down = 1.0f;
    for (uint32_t i = 0; i < 1100; ++i)
        ASSERT_TRUE(data.PushParamDataFromProcessorNotify(mRig.KeyboardNote(0, i % 128), &down, 4, mRig.Manager()));
    for (uint32_t slot = 0; slot < WL::ProcessDataManager::kSlotCount; ++slot)
        EXPECT_EQ(data.GetQueuedCount(slot, Queue::kMidiInput), 1024u) << slot;

    // Engine parameters from the controller: 16384 in the ring, the rest in
    // the slot's backlog behind it.
    const uint32_t gain = VstId(1, kSlotGain);
    size_t accepted = 0;
    while (accepted < 20000 && Push(gain, 0.5f))
        ++accepted;
    EXPECT_EQ(accepted, 20000u);
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kParamInput), WL::ProcessDataManager::kParamInputCapacity);
    EXPECT_EQ(data.GetBacklogCount(1), 20000u - WL::ProcessDataManager::kParamInputCapacity);

    data.ClearSlotQueues(1);
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kParamInput), 0u);
    EXPECT_EQ(data.GetBacklogCount(1), 0u);
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kMidiInput), 0u);
    EXPECT_EQ(data.GetQueuedCount(2, Queue::kMidiInput), 1024u);
}

TEST_F(ProcessDataManagerTest, ControllerValuesReachTheEngineAtItsNextBlock)
{
    // What the engines echo of their initial values is out of the way first.
    ASSERT_TRUE(mRig.RunBlock(64));
    mRig.Data().timerCallback();
    mRig.Peer().mReceived.clear();
    mRecorder.Clear();
    const uint32_t mode = VstId(1, kSlotMode);
    const uint32_t blob = static_cast<uint32_t>(mRig.Id(1, "Blob"));
    const uint32_t l1Gain = VstId(2, kSlotGain);
    ASSERT_TRUE(Push(mode, 0.5f));
    ASSERT_TRUE(Push(l1Gain, 0.8f));
    const uint8_t bytes[TP::kBlobSize] = {42, 1, 2};
    ASSERT_TRUE(mRig.Data().PushParamDataFromProcessorNotify(blob, bytes, sizeof(bytes), mRig.Manager()));
    EXPECT_TRUE(mRecorder.Events(Kind::SetParameter).empty()) << "nothing is set from the message thread";
    EXPECT_TRUE(mRecorder.Events(Kind::SetParameterData).empty());

    ASSERT_TRUE(mRig.RunBlock(64));
    // Level 3: inside the engine's first block; data before it.
    const auto set = EventsOf("TestProcL3B44", Kind::SetParameter);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].mId, TP::kModeId);
    EXPECT_FLOAT_EQ(set[0].mValue, 3.0f / 5.0f);
    EXPECT_GE(set[0].mBlockIndex, 0);
    const auto setData = EventsOf("TestProcL3B44", Kind::SetParameterData);
    ASSERT_EQ(setData.size(), 1u);
    EXPECT_EQ(setData[0].mValue, 42.0f);
    EXPECT_EQ(setData[0].mNumSamples, TP::kBlobSize);
    // Level 1: within its Process call.
    const auto process = EventsOf("TestProcL1", Kind::Process);
    ASSERT_EQ(process.size(), 1u);
    EXPECT_EQ(process[0].mId, 1u);
    EXPECT_FLOAT_EQ(EventsOf("TestProcL1", Kind::SetParameter).at(0).mValue, 0.8f);

    // The engines echo what they were given; what differs from the stored
    // values goes back to the controller with the next drain.
    mRig.Data().timerCallback();
    ASSERT_EQ(mRig.Peer().Find(mode).size(), 1u);
    EXPECT_FLOAT_EQ(mRig.Peer().Find(mode)[0].Float(), 3.0f / 5.0f);
    ASSERT_EQ(mRig.Peer().Find(blob).size(), 1u);
    EXPECT_EQ(mRig.Peer().Find(blob)[0].mBytes, std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
}

TEST_F(ProcessDataManagerTest, WhileBlocksAreHeldValuesGoStraightToTheEngineInOrder)
{
    ASSERT_TRUE(mRig.RunBlock(64));
    mRecorder.Clear();
    const uint32_t mode = VstId(1, kSlotMode);
    const uint32_t blob = static_cast<uint32_t>(mRig.Id(1, "Blob"));
    // Queued before the hold: handed over first, in order.
    ASSERT_TRUE(Push(mode, 0.0f));
    const uint8_t first[TP::kBlobSize] = {7};
    ASSERT_TRUE(mRig.Data().PushParamDataFromProcessorNotify(blob, first, sizeof(first), mRig.Manager()));
    mRig.Data().SetDirectDelivery(true, mRig.Manager());
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kParamInput), 0u);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kMessageInput), 0u);

    // More values than a ring holds, as a large state brings: none is lost.
    const size_t count = WL::ProcessDataManager::kParamInputCapacity + 2000;
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(Push(mode, (i % 6) / 5.0f)) << i;
    const uint8_t last[TP::kBlobSize] = {42};
    ASSERT_TRUE(mRig.Data().PushParamDataFromProcessorNotify(blob, last, sizeof(last), mRig.Manager()));
    mRig.Data().SetDirectDelivery(false, mRig.Manager());

    const auto set = EventsOf("TestProcL3B44", Kind::SetParameter);
    ASSERT_EQ(set.size(), count + 1);
    EXPECT_FLOAT_EQ(set.front().mValue, 0.0f);
    EXPECT_FLOAT_EQ(set.back().mValue, ((count - 1) % 6) / 5.0f);
    const auto setData = EventsOf("TestProcL3B44", Kind::SetParameterData);
    ASSERT_EQ(setData.size(), 2u);
    EXPECT_EQ(setData[0].mValue, 7.0f);
    EXPECT_EQ(setData[1].mValue, 42.0f);

    // Afterwards values wait for the next block again.
    mRecorder.Clear();
    ASSERT_TRUE(Push(mode, 1.0f));
    EXPECT_TRUE(EventsOf("TestProcL3B44", Kind::SetParameter).empty());
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kParamInput), 1u);
}

// A preset sets more values on a slot at once than its ring holds (the
// sampling workstation has about 19 000): the rest waits behind the ring,
// and the engine gets every value, in order, over the next blocks.
TEST_F(ProcessDataManagerTest, ValuesBeyondAFullRingWaitTheirTurnAndNoneIsLost)
{
    ASSERT_TRUE(mRig.RunBlock(64));
    mRecorder.Clear();
    const uint32_t mode = VstId(1, kSlotMode);
    const size_t count = WL::ProcessDataManager::kParamInputCapacity + 2000;
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(Push(mode, (i % 6) / 5.0f)) << i;
    EXPECT_EQ(mRig.Data().GetBacklogCount(1), 2000u);

    // The block takes the ring's values; one set meanwhile queues behind the
    // backlog although the ring has room again.
    ASSERT_TRUE(mRig.RunBlock(64));
    EXPECT_EQ(EventsOf("TestProcL3B44", Kind::SetParameter).size(), WL::ProcessDataManager::kParamInputCapacity);
    ASSERT_TRUE(Push(mode, 1.0f));
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kParamInput), 0u);
    mRig.Data().timerCallback();
    EXPECT_EQ(mRig.Data().GetBacklogCount(1), 0u);
    ASSERT_TRUE(mRig.RunBlock(64));

    const auto set = EventsOf("TestProcL3B44", Kind::SetParameter);
    ASSERT_EQ(set.size(), count + 1);
    for (size_t i = 0; i < count; ++i)
        ASSERT_FLOAT_EQ(set[i].mValue, (i % 6) / 5.0f) << i;
    EXPECT_FLOAT_EQ(set.back().mValue, 1.0f);
    EXPECT_FALSE(mLog.Has("message", "error", "Push failed"));
}

// A block reads a slot's input rings only when something was pushed since it
// last found them empty; values a block had no room for still come at a
// later block with nothing pushed meanwhile.
TEST_F(ProcessDataManagerTest, ValuesABlockHadNoRoomForComeLaterWithoutAnotherPush)
{
    ASSERT_TRUE(mRig.RunBlock(64));
    mRecorder.Clear();
    WL::ProcessDataManager& data = mRig.Data();
    const uint32_t blob = static_cast<uint32_t>(mRig.Id(1, "Blob"));
    const auto push = [&](size_t count, uint8_t mark) {
        const uint8_t bytes[TP::kBlobSize] = {mark};
        for (size_t i = 0; i < count; ++i)
            if (!data.PushParamDataFromProcessorNotify(blob, bytes, sizeof(bytes), mRig.Manager()))
                return false;
        return true;
    };
    const auto received = [&] { return EventsOf("TestProcL3B44", Kind::SetParameterData).size(); };
    const size_t full = WL::ProcessDataManager::kMessageInputCapacity;

    // Two ringfuls: the first fills the release ring, the second's consumed
    // values wait beside it and take all the room of the data list.
    ASSERT_TRUE(push(full, 1));
    ASSERT_TRUE(mRig.RunBlock(64));
    ASSERT_TRUE(push(full, 2));
    ASSERT_TRUE(mRig.RunBlock(64));
    EXPECT_EQ(received(), 2 * full);
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kRelease), 2 * full);

    // Three more find no room: they stay in the ring through the blocks that
    // free it, and come with no push after theirs.
    ASSERT_TRUE(push(3, 3));
    ASSERT_TRUE(mRig.RunBlock(64));
    EXPECT_EQ(received(), 2 * full);
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kMessageInput), 3u);
    data.timerCallback();
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(mRig.RunBlock(64));
    const auto set = EventsOf("TestProcL3B44", Kind::SetParameterData);
    ASSERT_EQ(set.size(), 2 * full + 3);
    EXPECT_EQ(set.back().mValue, 3.0f);
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kMessageInput), 0u);

    // A value pushed after the rings were found empty is read again.
    mRecorder.Clear();
    ASSERT_TRUE(mRig.RunBlock(64));
    ASSERT_TRUE(Push(VstId(1, kSlotMode), 0.0f));
    ASSERT_TRUE(mRig.RunBlock(64));
    EXPECT_EQ(EventsOf("TestProcL3B44", Kind::SetParameter).size(), 1u);
}

TEST_F(ProcessDataManagerTest, ControllerValuesAreCheckedBeforeTheyAreQueued)
{
    struct Case {
        const char* mName;
        uint32_t mId;
        uint64_t mSize;
        const char* mLog;
    };
    const uint32_t blob = static_cast<uint32_t>(mRig.Id(1, "Blob"));
    const Case cases[] = {
        {"float of 2 bytes", VstId(1, kSlotGain), 2, "message and data size are not coherent for param Gain"},
        {"float of 8 bytes", VstId(1, kSlotGain), 8, "message and data size are not coherent for param Gain"},
        {"data beyond its declared size", blob, TP::kBlobSize + 1,
         "message and data size are not coherent for param Blob"},
        {"unknown id", VstId(1, 500), 4, "message could not be delivered because descriptor does not exist"},
        {"slot beyond the table", VstId(5, 0), 4, "out of range param id "},
    };
    const uint8_t bytes[64] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_FALSE(mRig.Data().PushParamDataFromProcessorNotify(c.mId, bytes, c.mSize, mRig.Manager()));
        EXPECT_TRUE(mLog.Has(c.mLog)) << c.mLog;
    }
    for (uint32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(mRig.Data().GetQueuedCount(slot, Queue::kParamInput), 0u);
        EXPECT_EQ(mRig.Data().GetQueuedCount(slot, Queue::kMessageInput), 0u);
    }

    // Not meant for the processor: refused with a warning.
    WL::ParamDescriptor& gain = *WL::InstrumentParamDescArray::GetInstance()
                                     .GetTable(BridgeRig::kInstrumentTables[0])
                                     ->FindMutableDescriptor(0);
    gain.SetFlag(WL::kFlagTransmittedToProcessor, false);
    EXPECT_FALSE(Push(VstId(1, kSlotGain), 0.5f));
    EXPECT_TRUE(
        mLog.Has("internal", "warning", "this message should not be transmitted to the processor for param Gain"));
    gain.SetFlag(WL::kFlagTransmittedToProcessor, true);

    // A product parameter without engine meaning is accepted and goes nowhere.
    EXPECT_TRUE(Push(VstId(0, kSharedGain), 0.5f));
    EXPECT_TRUE(mLog.Has("internal", "info", "this message is not handled yet for param SharedGain"));
}

TEST_F(ProcessDataManagerTest, SetUpAndStateHandshake)
{
    WL::ProcessDataManager& data = mRig.Data();
    EXPECT_TRUE(data.SetUp(&mRig.Parameters())) << "already set up";
    EXPECT_TRUE(
        mLog.Has("internal", "error", "second call to this function processDataManager::SetUp should not happen"));

    const uint32_t sync = static_cast<uint32_t>(mRig.Id(0, "StateSynchronisation"));
    mRig.Parameters().mStateStep = WL::IProcessDataManagerOwner::kStateStepProcessorLoaded;
    data.timerCallback();
    data.timerCallback();
    ASSERT_EQ(mRig.Peer().Find(sync).size(), 2u) << "every tick while the state is applied";
    EXPECT_FLOAT_EQ(mRig.Peer().Find(sync)[0].Float(), 0.4f);
    EXPECT_EQ(mLog.Count("[SYNCHRO] P->C : Processor state loaded"), 2u);

    // While the controller loads its state, nothing else is drained.
    mRig.Parameters().mStateStep = 5;
    mRig.Parameters().mStateLoading = true;
    data.AddParameterPacketOnOutputQueue({0x80000005, 0, 0.5f}, 0);
    data.timerCallback();
    EXPECT_EQ(data.GetQueuedCount(0, Queue::kParamOutput), 1u);
    mRig.Parameters().mStateLoading = false;
    data.timerCallback();
    EXPECT_EQ(data.GetQueuedCount(0, Queue::kParamOutput), 0u);

    // Instruments' read-back parameters are asked for on every tick.
    WL::InstrumentParamDescArray::GetInstance().GetTable(BridgeRig::kInstrumentTables[1])->mReadBackParameters = {1, 0};
    mRig.Parameters().mReadBacks.clear();
    data.timerCallback();
    EXPECT_EQ(mRig.Parameters().mReadBacks, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}, {2, 1}}));
    WL::InstrumentParamDescArray::GetInstance().GetTable(BridgeRig::kInstrumentTables[1])->mReadBackParameters.clear();

    // Without an owner nothing is set up: values popped are dropped.
    EXPECT_TRUE(data.SetUp(nullptr));
    EXPECT_FALSE(data.IsSetUp());
}

TEST_F(ProcessDataManagerTest, TimerDrainsToTheController)
{
    // The manager's timer runs on the JUCE message thread, which is this one.
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(messages->isThisTheMessageThread());
    ASSERT_TRUE(mRig.Data().isTimerRunning());

    const float velocity = 1.0f;
    ASSERT_TRUE(mRig.Data().PushParamDataFromProcessorNotify(mRig.KeyboardNote(1, 60), &velocity, 4, mRig.Manager()));
    ASSERT_TRUE(mRig.RunBlock());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mRig.Peer().Find(mRig.KeyboardNote(1, 60)).empty() && std::chrono::steady_clock::now() < deadline)
        Norvane::Test::RunDispatchLoopFor(10);
    ASSERT_EQ(mRig.Peer().Find(mRig.KeyboardNote(1, 60)).size(), 1u);
    EXPECT_EQ(mRig.Peer().Find(mRig.KeyboardNote(1, 60))[0].Float(), 1.0f);
    EXPECT_EQ(mRig.Peer().Find(mRig.KeyboardNote(0, 60)).size(), 1u);
}

TEST_F(ProcessDataManagerTest, TimerRestsWhileNothingWaitsAndABlockWithOutputWakesIt)
{
    WL::ProcessDataManager& data = mRig.Data();
    const auto runUntil = [](const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            Norvane::Test::RunDispatchLoopFor(10);
        return done();
    };
    // Nothing queued: a tick slows the timer to its idle rate.
    ASSERT_TRUE(runUntil([&] { return data.IsTimerIdle(); }));
    EXPECT_FALSE(data.HasPendingWork());
    EXPECT_EQ(data.getTimerInterval(), WL::ProcessDataManager::kIdlePeriodMs);

    // A block that leaves a note for the controller has it tick at the full
    // rate again, posted from outside the message thread, and the note arrives.
    const float velocity = 1.0f;
    ASSERT_TRUE(data.PushParamDataFromProcessorNotify(mRig.KeyboardNote(1, 64), &velocity, 4, mRig.Manager()));
    ASSERT_TRUE(mRig.RunBlock());
    EXPECT_FALSE(data.IsTimerIdle());
    ASSERT_TRUE(runUntil([&] { return data.getTimerInterval() == WL::ProcessDataManager::kTimerPeriodMs; }));
    ASSERT_TRUE(runUntil([&] { return !mRig.Peer().Find(mRig.KeyboardNote(1, 64)).empty(); }));
    EXPECT_EQ(mRig.Peer().Find(mRig.KeyboardNote(1, 64))[0].Float(), 1.0f);
    // Once delivered, it rests again.
    ASSERT_TRUE(runUntil([&] { return data.IsTimerIdle(); }));

    // Work the owner reports (a state handshake) keeps it at the full rate.
    mRig.Parameters().mStateStep = WL::IProcessDataManagerOwner::kStateStepProcessorLoaded;
    EXPECT_TRUE(data.HasPendingWork());
    data.timerCallback();
    EXPECT_FALSE(data.IsTimerIdle());
    EXPECT_EQ(data.getTimerInterval(), WL::ProcessDataManager::kTimerPeriodMs);
    mRig.Parameters().mStateStep = 5;
    data.timerCallback();
    EXPECT_TRUE(data.IsTimerIdle());
}

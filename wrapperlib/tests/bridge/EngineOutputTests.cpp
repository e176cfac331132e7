// Engine output collection: changed output parameters, data copies, the
// payloads the engines consumed, feedback streams and the sounding keys, on
// their way through the rings to the controller.
#include "BridgeTestSupport.h"

#include <numeric>

using namespace BridgeTests;
using Queue = WL::ProcessDataManager::Queue;

namespace {

// The fixture stands in for the engine of a slot. A test fills an EngineBlock and passes it to
// TearDown, which collects it into the slot's rings. timerCallback then drains those rings to the
// rig's peer, where the test reads what arrived. Until that call the values can only be seen as
// queued counts, so the order of block, timer and check matters throughout.
class EngineOutputTest : public ::testing::Test {
  protected:
    // A record as the engine of the slot leaves it after a block.
    struct EngineBlock {
        // Parameters and data carry the engine's own ids (TP::kGainId), while the peer is searched
        // by the host's ids (VstId, Id).
        std::vector<NP::ParameterPacket> mParams;
        std::vector<NP::ParamDataPacket> mData;
        std::vector<NP::NorvaneMIDIPacket> mMidiOut;
        std::vector<NP::NorvaneMIDIPacket> mMidiIn;
        // One inner vector per channel, each with at least mFrames samples, since the record gets
        // only the bare pointers and the shared frame count.
        std::vector<std::vector<float>> mFeedback;
        uint32_t mFrames = 512;
    };

    // The record borrows the block's vectors, so they must stay alive and unresized during the
    // call. The counts that the manager resets are the record's, not the vectors' sizes, which is
    // why a test can pass the same block again to repeat a report.
    void TearDown(uint32_t slot, EngineBlock& block)
    {
        NP::ProcessData_V3 record;
        record.mNumSamples = block.mFrames;
        record.mOutParamPackets = block.mParams.data();
        record.mOutParamCount = static_cast<int32_t>(block.mParams.size());
        record.mOutDataPackets = block.mData.data();
        record.mOutDataCount = static_cast<int32_t>(block.mData.size());
        record.mOutMidiPackets = block.mMidiOut.data();
        record.mOutMidiCount = static_cast<int32_t>(block.mMidiOut.size());
        record.mMidiPackets = block.mMidiIn.data();
        record.mMidiCount = static_cast<uint32_t>(block.mMidiIn.size());
        std::vector<float*> feedback;
        for (auto& channel : block.mFeedback)
            feedback.push_back(channel.data());
        // data() of an empty vector need not be null, so a block without feedback gets an explicit
        // null.
        record.mFeedbacks = feedback.empty() ? nullptr : feedback.data();
        record.mFeedbackCount = static_cast<uint32_t>(feedback.size());
        EXPECT_TRUE(mRig.Data().TearDownNorvaneProcessData(record, slot, mRig.Manager()));
        EXPECT_EQ(record.mOutParamCount, 0);
        EXPECT_EQ(record.mOutDataCount, 0);
        EXPECT_EQ(record.mDataPackets, nullptr);
    }

    static NP::NorvaneMIDIPacket Note(uint8_t status, uint8_t note, uint8_t velocity)
    {
        NP::NorvaneMIDIPacket packet;
        packet.mStatus = status;
        packet.mData1 = note;
        packet.mData2 = velocity;
        packet.mSize = 3;
        return packet;
    }

    // Declared before the rig, so it is constructed first and destroyed last, and is in place for
    // the rig's whole life.
    LogCapture mLog;
    BridgeRig mRig;
};

} // namespace

TEST_F(EngineOutputTest, OnlyChangedOutputValuesTravel)
{
    const uint32_t gain = VstId(1, kSlotGain);
    EngineBlock block;
    block.mParams = {{TP::kGainId, 7, 0.25f}};
    TearDown(1, block);
    TearDown(1, block);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kParamOutput), 1u) << "the same value twice is queued once";
    // The value is stored during the tear-down itself, before the timer has sent anything. The
    // next report is compared with it.
    EXPECT_EQ(mRig.Parameters().mVst[1][kSlotGain], 0.25f);
    EXPECT_EQ(mRig.Parameters().mLastOrigin, WL::ProcessDataManager::kOriginAudioPath);
    block.mParams = {{TP::kGainId, 0, 0.5f}};
    TearDown(1, block);

    // A discrete engine value comes back as the host's normalised value.
    block.mParams = {{TP::kModeId, 0, 0.4f}};
    TearDown(1, block);
    block.mParams = {{9999, 0, 1.0f}};
    TearDown(1, block);

    mRig.Data().timerCallback();
    const auto gains = mRig.Peer().Find(gain);
    // Three reports of 0.25, 0.25 and 0.5 give two arrivals: the repeat is dropped, but both
    // distinct values are kept in order instead of only the latest.
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_EQ(gains[0].Float(), 0.25f);
    EXPECT_EQ(gains[1].Float(), 0.5f);
    const auto modes = mRig.Peer().Find(VstId(1, kSlotMode));
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_FLOAT_EQ(modes[0].Float(), 2.0f / 5.0f);
    EXPECT_TRUE(
        mLog.Has("parameters", "error", "Audio Engine parameter not found on processor (ProcessorParamId =9999)"));
}

TEST_F(EngineOutputTest, FullParameterRingSuspendsReportsUntilTheNextDrain)
{
    EngineBlock block;
    // Each value differs from the one before (0.001, 0.002 up to 0.300), so none is dropped as
    // unchanged. The ring takes 256 of the 300 and the overflow begins there.
    for (int i = 0; i < 300; ++i)
        block.mParams.push_back({TP::kGainId, i, static_cast<float>(i + 1) / 1000.0f});
    TearDown(1, block);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kParamOutput), WL::ProcessDataManager::kParamOutputCapacity);
    EXPECT_TRUE(mRig.Data().IsOutputOverflow(1));
    mRig.Data().FlushAudioLog();
    EXPECT_TRUE(mLog.Has("parameters", "error", "No more space available in the parameter output queue"));

    // While suspended the engine's reports are not even stored.
    block.mParams = {{TP::kGainId, 0, 0.9f}};
    TearDown(1, block);
    EXPECT_NE(mRig.Parameters().mVst[1][kSlotGain], 0.9f);

    mRig.Data().timerCallback();
    EXPECT_FALSE(mRig.Data().IsOutputOverflow(1));
    EXPECT_EQ(mRig.Peer().Find(VstId(1, kSlotGain)).size(), 256u);
    // The same 0.9 goes through now because it was not stored during the suspension. Had it been,
    // this report would count as unchanged and the controller would never learn the value.
    TearDown(1, block);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kParamOutput), 1u);
}

TEST_F(EngineOutputTest, DataIsCopiedIntoPreallocatedRoomCappedAtTheDeclaredSize)
{
    const uint32_t blobId = static_cast<uint32_t>(mRig.Id(1, "Blob"));
    // The engine claims 40 bytes for a parameter declared with 16.
    std::vector<uint8_t> engineBytes(40);
    std::iota(engineBytes.begin(), engineBytes.end(), 1);
    EngineBlock block;
    // All 300 packets share one source buffer. The block's limit is 256 lookups, and the unknown
    // id put at index 1 uses up one of them, which leaves 255 queued. The 44 packets beyond the
    // limit produce a single log line.
    block.mData.assign(300, {TP::kBlobId, 0, engineBytes.size(), engineBytes.data()});
    block.mData[1].mId = 9999;
    TearDown(1, block);
    engineBytes.assign(engineBytes.size(), 0); // the copies are the manager's own

    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kMessageOutput), 255u) << "256 looked up, one unknown";
    mRig.Data().FlushAudioLog();
    EXPECT_EQ(mLog.Count("overflow too many output messages"), 1u);

    mRig.Data().timerCallback();
    const auto sent = mRig.Peer().Find(blobId);
    // Unlike parameter values, identical data is not filtered: each of the 255 equal payloads
    // arrives.
    ASSERT_EQ(sent.size(), 255u);
    std::vector<uint8_t> expected(TP::kBlobSize);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(sent[0].mBytes, expected);
    EXPECT_EQ(sent[254].mBytes, expected);
    EXPECT_EQ(mRig.Data().GetQueuedCount(1, Queue::kMessageOutput), 0u);

    // The room is given back as the timer sends: the same again fits.
    engineBytes.assign(engineBytes.size(), 7);
    // The peer's list keeps growing, so the total is the first 255 plus 200 rounds of 255. Room
    // that was not given back would run out along the way and log an error.
    for (int round = 0; round < 200; ++round) {
        TearDown(1, block);
        mRig.Data().timerCallback();
    }
    EXPECT_EQ(mRig.Peer().Find(blobId).size(), 255u * 201u);
    EXPECT_FALSE(mLog.Has("no room for the output data"));
}

TEST_F(EngineOutputTest, ConsumedPayloadsWaitForRoomInsteadOfLeaking)
{
    const uint32_t blobId = static_cast<uint32_t>(mRig.Id(2, "Blob"));
    const uint8_t bytes[TP::kBlobSize] = {9};
    // Stops at the first refusal, so true means that every one of the values was accepted.
    auto push = [&](size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!mRig.Data().PushParamDataFromProcessorNotify(blobId, bytes, sizeof(bytes), mRig.Manager()))
                return false;
        return true;
    };
    ASSERT_TRUE(push(WL::ProcessDataManager::kMessageInputCapacity));
    EXPECT_FALSE(push(1)) << "the input ring holds 4096";
    EXPECT_TRUE(mLog.Has("message", "error", " Push failed in mMessageInputQueue for param Blob"));

    // Block 1 hands 4096 consumed values to the release ring, which is then full;
    // block 2's values wait beside it.
    ASSERT_TRUE(mRig.RunBlock());
    EXPECT_EQ(mRig.Data().GetQueuedCount(2, Queue::kRelease), 4096u);
    // These fit because the block has just emptied the input ring.
    ASSERT_TRUE(push(10));
    ASSERT_TRUE(mRig.RunBlock());
    // The count covers both the ring and the values waiting beside it: 4096 + 10.
    EXPECT_EQ(mRig.Data().GetQueuedCount(2, Queue::kRelease), 4106u);

    // The drain frees what the ring holds; the next block hands the rest over.
    mRig.Data().timerCallback();
    EXPECT_EQ(mRig.Data().GetQueuedCount(2, Queue::kRelease), 10u);
    ASSERT_TRUE(mRig.RunBlock());
    mRig.Data().timerCallback();
    EXPECT_EQ(mRig.Data().GetQueuedCount(2, Queue::kRelease), 0u);
}

// The end of a block wakes the resting timer for what it left in any ring
// for the controller, and a block that leaves nothing lets it rest.
TEST_F(EngineOutputTest, ABlockThatLeavesOutputWakesTheRestingTimer)
{
    WL::ProcessDataManager& data = mRig.Data();
    // The first call sends or frees what is queued, and the second runs with the rings already
    // drained.
    const auto rest = [&] {
        data.timerCallback();
        data.timerCallback();
        return data.IsTimerIdle();
    };
    ASSERT_TRUE(rest());
    EngineBlock nothing;
    TearDown(1, nothing);
    EXPECT_TRUE(data.IsTimerIdle());

    // Output data (its push alone does not wake the timer).
    std::vector<uint8_t> bytes(TP::kBlobSize, 3);
    EngineBlock withData;
    withData.mData = {{TP::kBlobId, 0, bytes.size(), bytes.data()}};
    TearDown(1, withData);
    EXPECT_FALSE(data.IsTimerIdle());
    ASSERT_TRUE(rest());
    EXPECT_EQ(data.GetQueuedCount(1, Queue::kMessageOutput), 0u);
    // An empty block after the drain must not wake the timer again because of what an earlier
    // block left.
    TearDown(1, nothing);
    EXPECT_TRUE(data.IsTimerIdle());

    // A changed output parameter.
    EngineBlock withParam;
    withParam.mParams = {{TP::kGainId, 0, 0.75f}};
    TearDown(1, withParam);
    EXPECT_FALSE(data.IsTimerIdle());
    ASSERT_TRUE(rest());
    TearDown(1, nothing);
    EXPECT_TRUE(data.IsTimerIdle());

    // Consumed payloads held back behind a full release ring wake it on the
    // block that hands them over.
    const uint32_t blobId = static_cast<uint32_t>(mRig.Id(2, "Blob"));
    const uint8_t payload[TP::kBlobSize] = {5};
    for (uint32_t i = 0; i < WL::ProcessDataManager::kMessageInputCapacity; ++i)
        ASSERT_TRUE(data.PushParamDataFromProcessorNotify(blobId, payload, sizeof(payload), mRig.Manager()));
    ASSERT_TRUE(mRig.RunBlock());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(data.PushParamDataFromProcessorNotify(blobId, payload, sizeof(payload), mRig.Manager()));
    ASSERT_TRUE(mRig.RunBlock());
    EXPECT_EQ(data.GetQueuedCount(2, Queue::kRelease), 4099u) << "three wait beside the full ring";
    // The timer comes to rest although three payloads still wait, because it frees only what is in
    // the ring. Moving them there takes another block, and that block has to wake it.
    ASSERT_TRUE(rest());
    EXPECT_EQ(data.GetQueuedCount(2, Queue::kRelease), 3u);
    ASSERT_TRUE(mRig.RunBlock());
    EXPECT_FALSE(data.IsTimerIdle());
    ASSERT_TRUE(rest());
    EXPECT_EQ(data.GetQueuedCount(2, Queue::kRelease), 0u);
    ASSERT_TRUE(mRig.RunBlock());
    EXPECT_TRUE(data.IsTimerIdle());
}

TEST_F(EngineOutputTest, SoundingKeysAreReportedOnTheSlotAndOnSlotZero)
{
    EngineBlock block;
    block.mMidiOut = {Note(0x90, 64, 127), Note(0x90, 70, 64)};
    // The release of key 70 is in the input list and its note-on in the output list, so the result
    // of 0 depends on the input being taken after the output.
    block.mMidiIn = {Note(0x80, 70, 0), Note(0x90, 30, 0)};
    TearDown(1, block);
    mRig.Data().timerCallback();
    const auto& peer = mRig.Peer();
    ASSERT_EQ(peer.Find(mRig.KeyboardNote(1, 64)).size(), 1u);
    EXPECT_EQ(peer.Find(mRig.KeyboardNote(1, 64))[0].Float(), 1.0f);
    ASSERT_EQ(peer.Find(mRig.KeyboardNote(0, 64)).size(), 1u);
    EXPECT_EQ(peer.Find(mRig.KeyboardNote(0, 64))[0].Float(), 1.0f);
    // A note-on and its note-off in one block: the later one decides.
    ASSERT_EQ(peer.Find(mRig.KeyboardNote(1, 70)).size(), 1u);
    EXPECT_EQ(peer.Find(mRig.KeyboardNote(1, 70))[0].Float(), 0.0f);
    EXPECT_EQ(peer.Find(mRig.KeyboardNote(1, 30))[0].Float(), 0.0f) << "velocity 0 is a release";
    // Three keys, each reported once on slot 1 and once on slot 0.
    EXPECT_EQ(peer.mReceived.size(), 6u);
}

TEST_F(EngineOutputTest, FeedbackChannelsFillTheirStreams)
{
    WL::ProcessDataManager& data = mRig.Data();
    data.SetFeedbackStreamCount(1, 3, 44100.0f);
    EngineBlock block;
    // Four channels for three streams: the block's feedback is refused as a whole, so even stream
    // 0 stays empty.
    block.mFeedback.assign(4, std::vector<float>(512, 1.0f));
    TearDown(1, block);
    data.FlushAudioLog();
    EXPECT_TRUE(mLog.Has("param", "error", "Too many feedback streams in the engine"));
    EXPECT_EQ(data.GetFeedbackStream(1, 0)->ReadAvailable(), 0u);

    block.mFeedback.resize(3);
    // Six blocks bring 3072 samples, so the seventh finds room for only 456 of its 512. That part
    // is taken and the rest dropped.
    for (int i = 0; i < 7; ++i)
        TearDown(1, block);
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_EQ(data.GetFeedbackStream(1, s)->ReadAvailable(), 3528u) << "80 ms at 44100 Hz, then full";
    float out[600];
    EXPECT_EQ(data.GetFeedbackStream(1, 2)->Pop(out, 600), 600u);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(FeedbackStream, RingHoldsEightyMillisecondsOfTheRate)
{
    WL::FeedbackStream stream;
    stream.SetSampleRate(0.0f);
    EXPECT_FALSE(stream.HasRing());
    stream.SetSampleRate(44100.0f);
    EXPECT_EQ(stream.GetCapacity(), 3528u);
    const float sample = 1.0f;
    // One sample serves as a marker that shows whether a later rate change kept the ring or
    // replaced it.
    stream.Push(&sample, 1);
    stream.SetSampleRate(44100.0f);
    EXPECT_EQ(stream.ReadAvailable(), 1u) << "the same rate keeps the ring";
    // A different rate builds a new ring of 0.08 * 48000 = 3840 samples, and the marker is gone.
    stream.SetSampleRate(48000.0f);
    EXPECT_EQ(stream.GetCapacity(), 3840u);
    EXPECT_EQ(stream.ReadAvailable(), 0u);

    // The move hands over the ring with its capacity but not the rate, which reads 0 in the new
    // stream.
    WL::FeedbackStream moved(std::move(stream));
    EXPECT_EQ(moved.GetSampleRate(), 0.0f);
    EXPECT_EQ(moved.GetCapacity(), 3840u);
}

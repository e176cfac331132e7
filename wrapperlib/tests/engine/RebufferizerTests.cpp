// The rebufferizer, driven through a slot handler around the test engines.
#include "SlotFixture.h"

#include <xmmintrin.h>

using namespace EngineTests;
using Norvane::WrapperLib::Rebufferizer;
using Kind = TP::EventKind;

namespace {

// Adds nothing to SlotFixture; it gives these tests their own suite name, while mHandler,
// mRecorder and mLog come from the fixture.
class RebufferizerTest : public SlotFixture {};

// Expected ramp value at host sample n for an engine block delay of b.
float Delayed(uint64_t n, uint32_t b)
{
    // The comparison comes first because n - b is unsigned and would wrap for n below b. The ramp
    // starts at 1, so its first sample can be told from silence: with b = 32, n = 31 gives 0, n =
    // 32 gives 1 and n = 40 gives 9.
    return n < b ? 0.0f : static_cast<float>(n - b + 1);
}

} // namespace

TEST_F(RebufferizerTest, WorkedExampleOfTwentySampleHostBlocks)
{
    ASSERT_TRUE(Open("TestProcL3B32"));

    // 20 samples do not fill a 32-sample engine block, so the engine must not run yet and the host
    // hears silence.
    HostBlock first(20);
    ASSERT_TRUE(mHandler->Process(&first.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
    for (float v : first.mOutputStore[0])
        EXPECT_EQ(v, 0.0f);

    // The gathered total reaches 40: the first 12 samples complete the engine block and the other
    // 8 start the next one. Output switches at the same point, from the rest of the silent block
    // to the new result.
    HostBlock second(20);
    second.mMidi.push_back(HostBlock::NoteOn(60, 5));
    ASSERT_TRUE(mHandler->Process(&second.Record()));
    ASSERT_EQ(mRecorder.Count(Kind::ProcessBlock), 1u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(second.mOutputStore[0][i], 0.0f) << i; // store samples 20..31 of the silent first block
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(second.mOutputStore[0][12 + i], float(i + 1)) << i; // samples 0..7 of the new result
        EXPECT_EQ(second.mOutputStore[1][12 + i], -float(i + 1)) << i;
    }
    // The note's offset 5 lies within the first 12 samples, so it joins the block that already
    // holds 20: 20 + 5 = 25.
    const auto midi = mRecorder.Events(Kind::ProcessMidiEvent);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].mId, 60u);
    EXPECT_EQ(midi[0].mOffset, 25);
    EXPECT_EQ(mRecorder.Events(Kind::ProcessBlock)[0].mNumSamples, 32u);
}

// One pairing of engine and host block sizes. mEngineBlock has to agree with the block size of the
// named library, since the test expects it as latency and as the length of the engine's blocks.
struct DelayCase {
    const char* mLibrary;
    uint32_t mEngineBlock;
    uint32_t mHostBlock;
};

class RebufferizerDelay : public SlotFixture, public ::testing::WithParamInterface<DelayCase> {};

// Every output and feedback channel is the engine's stream delayed by exactly
// one engine block, whatever the host block, and the handler reports that
// delay as its latency.
TEST_P(RebufferizerDelay, OutputTrailsByExactlyOneEngineBlock)
{
    const DelayCase c = GetParam();
    ASSERT_TRUE(Open(c.mLibrary));
    EXPECT_EQ(mHandler->GetLatencySamples(), c.mEngineBlock);

    // Long enough for three engine blocks and two host blocks, plus a few samples. For 32 and 20
    // this is max(103, 45) = 103, which the loop rounds up to six host blocks, or 120 samples.
    const uint64_t total = std::max<uint64_t>(3 * c.mEngineBlock + 7, 2 * c.mHostBlock + 5);
    uint64_t n = 0;
    while (n < total) {
        HostBlock block(c.mHostBlock);
        ASSERT_TRUE(mHandler->Process(&block.Record()));
        // n keeps counting across host blocks, so a sample lost or repeated at a boundary shifts
        // the later values and fails the comparison.
        for (uint32_t i = 0; i < c.mHostBlock; ++i, ++n) {
            ASSERT_EQ(block.mOutputStore[0][i], Delayed(n, c.mEngineBlock)) << "sample " << n;
            ASSERT_EQ(block.mOutputStore[1][i], -Delayed(n, c.mEngineBlock)) << "sample " << n;
            ASSERT_EQ(block.mFeedbackStore[0][i], Delayed(n, c.mEngineBlock)) << "sample " << n;
        }
    }
    for (const TP::Event& e : mRecorder.Events(Kind::ProcessBlock))
        EXPECT_EQ(e.mNumSamples, c.mEngineBlock);
    // Integer division leaves out the unfinished block: 120 samples at 32 make 3 runs, with 24
    // samples still waiting.
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), n / c.mEngineBlock);
}

// The pairs cover equal sizes, host blocks smaller and larger than the engine's, a host block of a
// single sample, and sizes that do not divide evenly, such as 100 into 32 or 4096 into 44.
INSTANTIATE_TEST_SUITE_P(HostBlocks, RebufferizerDelay,
                         ::testing::Values(DelayCase{"TestProcL3B32", 32, 32}, DelayCase{"TestProcL3B32", 32, 20},
                                           DelayCase{"TestProcL3B32", 32, 1}, DelayCase{"TestProcL3B32", 32, 512},
                                           DelayCase{"TestProcL3B32", 32, 100}, DelayCase{"TestProcL3B44", 44, 512},
                                           DelayCase{"TestProcL3B44", 44, 44}, DelayCase{"TestProcL3B44", 44, 4096},
                                           DelayCase{"TestProcL2B32", 32, 441}));

TEST_F(RebufferizerTest, FullHostBlockOfFortyFourSampleBlocksCarriesTheRest)
{
    ASSERT_TRUE(Open("TestProcL3B44"));
    HostBlock block(4096);
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 93u);
    // 93 x 44 = 4092: four samples wait for the next host block.
    HostBlock next(40);
    // The 4 waiting samples and these 40 make exactly 44, so one more run finishes on the last
    // sample of the host block.
    ASSERT_TRUE(mHandler->Process(&next.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 94u);
    // The ramp must continue without a gap: at i = 0 the expected value is 4096 - 44 + 1 = 4053.
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(next.mOutputStore[0][i], Delayed(4096 + i, 44)) << i;
}

// Packets are re-timed into engine blocks by one rule: in-block offsets move
// with their chunk, offsets beyond the host block land on its last sample,
// negative offsets are never delivered.
TEST_F(RebufferizerTest, PacketsAreRetimedIntoEngineBlocks)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    HostBlock lead(10);
    // Starting 10 samples into an engine block makes host offsets and engine offsets differ, so a
    // packet passed on without re-timing would show up.
    ASSERT_TRUE(mHandler->Process(&lead.Record())); // fill position 10

    HostBlock block(50);                                // chunks: [0,22) completes block 0, [22,50) fills 28 of block 1
    block.mParams.push_back({TP::kGainId, 3, 0.25f});   // block 0, offset 13
    block.mParams.push_back({TP::kTwinAId, 60, 0.75f}); // beyond: last sample of the final chunk
    block.mParams.push_back({TP::kTwinBId, -1, 0.5f});  // never
    block.mMidi.push_back(HostBlock::NoteOn(61, 30));   // block 1, offset 8
    // Queued after a packet with a later offset, yet it has to arrive first because its chunk
    // belongs to the earlier engine block.
    block.mMidi.push_back(HostBlock::NoteOn(62, 0));    // block 0, offset 10
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    ASSERT_EQ(mRecorder.Count(Kind::ProcessBlock), 1u);

    // 28 gathered samples plus these 4 fill block 1. Until then, its packets have to be kept
    // across the return from Process.
    HostBlock tail(4); // completes block 1
    ASSERT_TRUE(mHandler->Process(&tail.Record()));
    ASSERT_EQ(mRecorder.Count(Kind::ProcessBlock), 2u);

    // Three parameters went in and two come out; the one at offset -1 is missing. Offset 60 is
    // clamped to host sample 49, which lies in the second chunk and so in block 1.
    const auto params = mRecorder.Events(Kind::SetParameter);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].mId, TP::kGainId);
    EXPECT_EQ(params[0].mBlockIndex, 0);
    EXPECT_EQ(params[1].mId, TP::kTwinAId);
    EXPECT_EQ(params[1].mBlockIndex, 1);
    // Engine offsets are observable through MIDI; parameter order per block
    // through the call sequence.
    const auto midi = mRecorder.Events(Kind::ProcessMidiEvent);
    ASSERT_EQ(midi.size(), 2u);
    EXPECT_EQ(midi[0].mId, 62u);
    EXPECT_EQ(midi[0].mOffset, 10);
    EXPECT_EQ(midi[1].mId, 61u);
    EXPECT_EQ(midi[1].mOffset, 8);

    // Calling order of one engine block.
    std::vector<Kind> order;
    // Parameters must be closed with EndParameterChanges before MIDI is delivered, and both come
    // before the audio of the same block. The other event kinds are filtered out so that the
    // sequence can be compared as a whole.
    for (const TP::Event& e : mRecorder.Events())
        if (e.mKind == Kind::BeginBlock || e.mKind == Kind::SetParameter || e.mKind == Kind::EndParameterChanges ||
            e.mKind == Kind::ProcessMidiEvent || e.mKind == Kind::ProcessBlock)
            order.push_back(e.mKind);
    const std::vector<Kind> expected = {
        Kind::BeginBlock, Kind::SetParameter, Kind::EndParameterChanges, Kind::ProcessMidiEvent, Kind::ProcessBlock,
        Kind::BeginBlock, Kind::SetParameter, Kind::EndParameterChanges, Kind::ProcessMidiEvent, Kind::ProcessBlock};
    EXPECT_EQ(order, expected);
}

// The clamp depends on the host block, not on the engine block. Offset 30 would fit into 32 engine
// samples, but the host block has only 20, so the note lands on sample 19 even though the engine
// block is completed by a later call.
TEST_F(RebufferizerTest, BeyondBlockOffsetLandsOnTheLastSampleOfTheFinalChunk)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    HostBlock block(20);
    block.mMidi.push_back(HostBlock::NoteOn(70, 30)); // N + 10
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    HostBlock rest(12);
    ASSERT_TRUE(mHandler->Process(&rest.Record()));
    const auto midi = mRecorder.Events(Kind::ProcessMidiEvent);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].mOffset, 19);
}

TEST_F(RebufferizerTest, DataPacketsReachTheEngineOnceBeforeItsBlocks)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    const uint8_t bytes[4] = {7, 8, 9, 10};
    // 64 samples give two engine runs in one host call, so a data packet sent again for the second
    // block would appear between them.
    HostBlock block(64);
    block.mData.push_back({TP::kBlobId, 0, 4, bytes});
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    const auto events = mRecorder.Events();
    std::vector<Kind> kinds;
    for (const TP::Event& e : events)
        if (e.mKind == Kind::SetParameterData || e.mKind == Kind::ProcessBlock)
            kinds.push_back(e.mKind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::SetParameterData, Kind::ProcessBlock, Kind::ProcessBlock}));
    const auto data = mRecorder.Events(Kind::SetParameterData);
    // For a data event the recorder keeps the byte count in mNumSamples and the first byte in
    // mValue, here 4 and 7.
    EXPECT_EQ(data[0].mNumSamples, 4u);
    EXPECT_EQ(data[0].mValue, 7.0f);
    // The engine's echo of the change comes back in the host record.
    ASSERT_EQ(block.mRecord.mOutDataCount, 1);
    EXPECT_EQ(block.mRecord.mOutDataPackets[0].mId, TP::kBlobId);
}

TEST_F(RebufferizerTest, EngineOutputListsAreHandedToTheHostOncePerBlock)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    HostBlock block(64);
    block.mParams.push_back({TP::kGainId, 0, 0.1f});
    // Offset 40 falls into the second engine block while offset 0 falls into the first, so the
    // host's list has to join the output of two engine runs. Keeping only the last run's output
    // would give a count of 1.
    block.mParams.push_back({TP::kGainId, 40, 0.2f});
    block.mMidi.push_back(HostBlock::NoteOn(64, 33));
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    ASSERT_EQ(block.mRecord.mOutParamCount, 2);
    EXPECT_EQ(block.mRecord.mOutParamPackets[1].mValue, 0.2f);
    ASSERT_EQ(block.mRecord.mOutMidiCount, 1);
    EXPECT_EQ(block.mRecord.mOutMidiPackets[0].mData1, 64);

    // A host block without packets must come back with an empty parameter list; output already
    // handed over may not appear again.
    HostBlock quiet(64);
    ASSERT_TRUE(mHandler->Process(&quiet.Record()));
    EXPECT_EQ(quiet.mRecord.mOutParamCount, 0);
}

// More packets than one engine block's list holds: the surplus is dropped and
// logged, nothing is written past the list.
TEST_F(RebufferizerTest, OverfullPacketListsDropAndLog)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    HostBlock block(32);
    const uint32_t extra = 100;
    // Host and engine blocks are both 32 samples and the packets share one offset, so they compete
    // for the same engine block's list. The surplus differs, 100 parameters and 1 MIDI packet, to
    // show that the two kinds are counted separately.
    block.mParams.assign(Rebufferizer::kPacketCapacity + extra, {TP::kGainId, 5, 0.3f});
    block.mMidi.assign(Rebufferizer::kPacketCapacity + 1, HostBlock::NoteOn(40, 6));
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::SetParameter), Rebufferizer::kPacketCapacity);
    EXPECT_EQ(mRecorder.Count(Kind::ProcessMidiEvent), Rebufferizer::kPacketCapacity);
    EXPECT_TRUE(mLog.Has("process", "error", "dropped 100 parameter and 1 MIDI packets"));

    // The lists have to be emptied after the engine block: one more parameter gets through here,
    // which a list still full would refuse.
    HostBlock next(32);
    next.mParams.push_back({TP::kGainId, 0, 0.4f});
    ASSERT_TRUE(mHandler->Process(&next.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::SetParameter), Rebufferizer::kPacketCapacity + 1);
}

TEST_F(RebufferizerTest, LevelThreeEnginesSeeTheMusicalPositionOfEachBlock)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    HostBlock lead(10);
    ASSERT_TRUE(mHandler->Process(&lead.Record()));

    // With 10 samples gathered, engine blocks end at host samples 22, 54 and 86, and 14 samples
    // stay behind. The two headers get different tempos to show which one is used.
    HostBlock block(100);
    block.mRecord.mHeader.mTempo = 90.0f;
    block.mRecord.mHeaderV3.mTempo = 150.0f;
    block.mRecord.mHeaderV3.mSampleRate = 48000.0f;
    block.mRecord.mMusicalPosition = 8.0f;
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    const auto blocks = mRecorder.Events(Kind::ProcessBlock);
    ASSERT_EQ(blocks.size(), 3u); // engine blocks start at host samples 22, 54 (and the one before)
    // The expected step per sample uses the rate and tempo of mHeaderV3: 0.016666668 / 48000 * 150
    // is about 0.000052, so 22 samples move the position from 8 to about 8.00115.
    const float qps = (0.016666668f / 48000.0f) * 150.0f;
    EXPECT_FLOAT_EQ(blocks[1].mPosition, 8.0f + 22.0f * qps);
    EXPECT_FLOAT_EQ(blocks[2].mPosition, 8.0f + 54.0f * qps);
    EXPECT_EQ(blocks[1].mTempoV3, 150.0f);
    // The ordinary header also receives 150, not the 90 that the host wrote into it.
    EXPECT_EQ(blocks[1].mTempo, 150.0f);
}

// The counterpart for a level two engine: the tempo comes from mHeader, while the level three
// header stays at its default of 120 and the position at 0, whatever the host put there.
TEST_F(RebufferizerTest, LevelTwoEnginesKeepTheDefaultLevelThreeHeader)
{
    ASSERT_TRUE(Open("TestProcL2B32"));
    HostBlock block(32);
    block.mRecord.mHeader.mTempo = 90.0f;
    block.mRecord.mHeaderV3.mTempo = 150.0f;
    block.mRecord.mMusicalPosition = 8.0f;
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    const auto blocks = mRecorder.Events(Kind::ProcessBlock);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].mTempo, 90.0f);
    EXPECT_EQ(blocks[0].mTempoV3, 120.0f);
    EXPECT_EQ(blocks[0].mPosition, 0.0f);
}

TEST_F(RebufferizerTest, NewBlockSizeDropsThePartialBlock)
{
    mRecorder.Control().mBlockSize = 32;
    ASSERT_TRUE(Open("TestProcL3B44"));
    // 20 samples stay below the block size of 32, so both the audio and the note at offset 19 are
    // still waiting when the size changes.
    HostBlock partial(20);
    partial.mMidi.push_back(HostBlock::NoteOn(50, 19));
    ASSERT_TRUE(mHandler->Process(&partial.Record()));

    mRecorder.Control().mBlockSize = 16;
    float rate = 48000.0f;
    // The new size takes effect through SetupProcessing; the log entry and the latency are checked
    // right after it, before more audio is processed.
    ASSERT_TRUE(mHandler->SetupProcessing(&rate));
    EXPECT_TRUE(mLog.Has("process", "notice", "Changed rebufferized buffer size to 16 samples"));
    EXPECT_EQ(mHandler->GetLatencySamples(), 16u);

    // Exactly one new block. If the 20 old samples had been kept, the note would have reached the
    // engine with them.
    HostBlock block(16);
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    const auto blocks = mRecorder.Events(Kind::ProcessBlock);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].mNumSamples, 16u);
    // The note gathered for the dropped block went with it.
    EXPECT_EQ(mRecorder.Count(Kind::ProcessMidiEvent), 0u);
}

// Inputs and outputs are checked against an upper limit, while the feedback count has to match
// exactly. A refused block makes Process return false and leaves a log entry.
TEST_F(RebufferizerTest, BlocksWithMoreChannelsThanPreparedAreRefused)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    // The arguments after the sample count are outputs, inputs and feedback channels; the messages
    // below name the count that is wrong in each case.
    HostBlock inputs(32, 2, 2);
    EXPECT_FALSE(mHandler->Process(&inputs.Record()));
    EXPECT_TRUE(mLog.Has("process", "error", "Data input (2) bigger than rebufferizer init (0)"));

    HostBlock outputs(32, 3);
    EXPECT_FALSE(mHandler->Process(&outputs.Record()));
    EXPECT_TRUE(mLog.Has("Data output (3) bigger than rebufferizer init (2)"));

    HostBlock feedback(32, 2, 0, 0);
    EXPECT_FALSE(mHandler->Process(&feedback.Record()));
    EXPECT_TRUE(mLog.Has("Data feedback (0) not equal to rebufferizer init (1)"));

    HostBlock missing(32);
    // The channel count is still right here, but one entry of the pointer array is null; the case
    // after it takes away the array itself and gets a different message.
    missing.mOutputs[1] = nullptr;
    EXPECT_FALSE(mHandler->Process(&missing.Record()));
    EXPECT_TRUE(mLog.Has("external", "error", "Output channel 1 empty (2 should have been allocated)"));

    missing.mRecord.mOutputs = nullptr;
    EXPECT_FALSE(mHandler->Process(&missing.Record()));
    EXPECT_TRUE(mLog.Has("external", "error", "Ctor failed or no output channel"));
    // These blocks are 32 samples long, enough to trigger a run, so a count of 0 shows that they
    // were turned away before reaching the engine.
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
}

TEST_F(RebufferizerTest, InputsAreGatheredIntoEngineBlocks)
{
    // Set before Open, so that the rebufferizer is prepared for two inputs; otherwise the blocks
    // below would be refused.
    mRecorder.Control().mInputs = 2;
    ASSERT_TRUE(Open("TestProcL3B32"));
    HostBlock block(48, 2, 2);
    for (uint32_t i = 0; i < 48; ++i)
        block.mInputStore[0][i] = 1000.0f + float(i);
    ASSERT_TRUE(mHandler->Process(&block.Record()));
    HostBlock next(16, 2, 2);
    for (uint32_t i = 0; i < 16; ++i)
        next.mInputStore[0][i] = 2000.0f + float(i);
    ASSERT_TRUE(mHandler->Process(&next.Record()));
    const auto blocks = mRecorder.Events(Kind::ProcessBlock);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].mValue, 1000.0f);
    // The second engine block begins with host sample 32, left over from the first host block,
    // hence 1000 + 32. The 2000 values follow later in that block.
    EXPECT_EQ(blocks[1].mValue, 1032.0f);
    // Host sample 48 plays engine sample 16: ramp 17 plus input 1016.
    EXPECT_EQ(next.mOutputStore[0][0], 1016.0f + 17.0f);
}

// Engine blocks run with denormals flushed; the caller's floating-point mode
// is what it was before, whichever it was.
TEST_F(RebufferizerTest, DenormalModeIsFlushedAroundEngineBlocksAndRestored)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    const unsigned int saved = _mm_getcsr();
    // The mask covers the flush-to-zero bit 0x8000 and the denormals-are-zero bit 0x0040 of the
    // SSE control register. One pass starts with both cleared and one with both set, so switching
    // them off afterwards without regard to the caller would fail the second pass.
    for (const unsigned int mode : {saved & ~0x8040u, saved | 0x8040u}) {
        _mm_setcsr(mode);
        HostBlock block(32);
        ASSERT_TRUE(mHandler->Process(&block.Record()));
        // The whole register is compared, which includes the rounding mode and the sticky
        // exception flags.
        EXPECT_EQ(_mm_getcsr(), mode);
    }
    // The register belongs to the thread, so the starting value is put back for the tests that
    // follow.
    _mm_setcsr(saved);
    // Both passes must report 1, including the one where the caller had flushing switched off.
    for (const TP::Event& e : mRecorder.Events(Kind::ProcessBlock))
        EXPECT_EQ(e.mId, 1u);
}

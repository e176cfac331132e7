// Engines that say they rest, driven through a slot handler: the rebufferizer
// skips exactly the engine blocks that bring nothing while the engine is
// quiet, and what the host hears is what an engine run every block plays.
// The reference is the same sounding test engine at level 2, which does not
// offer the resting interface.
#include "EngineTestSupport.h"

#include "NorvaneProcessor/PlugInHandler.h"

#include <algorithm>
#include <memory>

using namespace EngineTests;
using Kind = TP::EventKind;
using Norvane::WrapperLib::PlugInHandler;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kEngineBlock = 32;

struct Slot {
    std::unique_ptr<LoadedFactory> mFactory;
    std::unique_ptr<PlugInHandler> mHandler;

    explicit Slot(const std::string& library)
    {
        mFactory = std::make_unique<LoadedFactory>(library);
        if (!mFactory->Get())
            return;
        mHandler = std::make_unique<PlugInHandler>(mFactory->Get()->mName, mFactory->Get());
        float rate = kRate;
        if (!mHandler->Initialize(false) || !mHandler->SetupProcessing(&rate))
            mHandler.reset();
    }
};

// Something the host brings at a frame.
struct Cue {
    enum What { NoteOn, NoteOff, Gain, Blob, Input, BlockSize };
    int64_t mFrame;
    What mWhat;
    uint32_t mValue = 0; // note, gain in hundredths, or the new engine block
};

struct Script {
    const char* mName;
    uint32_t mHostBlock;
    int64_t mFrames;
    std::vector<Cue> mCues;
    bool mOffline = false;
    // The skipped engine blocks follow from the cues alone (no block size change).
    bool mPredictable = true;
};

struct Played {
    std::vector<float> mOut0, mOut1, mFeedback;
    bool mSilenceWasZeros = true; // every block that said it wrote silence did
    int mSilentBlocks = 0;
};

Played Play(PlugInHandler& handler, TP::Control& control, const Script& script)
{
    Played played;
    size_t next = 0;
    for (int64_t start = 0; start < script.mFrames; start += script.mHostBlock) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(script.mHostBlock, script.mFrames - start));
        HostBlock block(n, 2, 2, 1);
        static const uint8_t kBlob[4] = {9, 8, 7, 6};
        for (; next < script.mCues.size() && script.mCues[next].mFrame < start + n; ++next) {
            const Cue& cue = script.mCues[next];
            const auto offset = static_cast<int32_t>(cue.mFrame - start);
            switch (cue.mWhat) {
            case Cue::NoteOn:
            case Cue::NoteOff: {
                NP::NorvaneMIDIPacket packet = HostBlock::NoteOn(static_cast<uint8_t>(cue.mValue), offset);
                if (cue.mWhat == Cue::NoteOff)
                    packet.mStatus = 0x80;
                block.mMidi.push_back(packet);
                break;
            }
            case Cue::Gain:
                block.mParams.push_back({TP::kGainId, offset, static_cast<float>(cue.mValue) / 100.0f});
                break;
            case Cue::Blob:
                block.mData.push_back({TP::kBlobId, 0, sizeof(kBlob), kBlob});
                break;
            case Cue::Input:
                block.mInputStore[1][static_cast<size_t>(offset)] = 0.25f;
                break;
            case Cue::BlockSize: {
                control.mBlockSize = cue.mValue;
                float rate = kRate;
                EXPECT_TRUE(handler.SetupProcessing(&rate));
                break;
            }
            }
        }
        NP::ProcessData_V3& record = block.Record();
        record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = kRate;
        record.mHeader.mTempo = record.mHeaderV3.mTempo = 120.0f;
        record.mHeader.mOffline = record.mHeaderV3.mOffline = script.mOffline ? 1 : 0;
        EXPECT_TRUE(handler.Process(&record));
        if (handler.WroteSilence()) {
            ++played.mSilentBlocks;
            for (const auto* store : {&block.mOutputStore, &block.mFeedbackStore})
                for (const auto& channel : *store)
                    for (float v : channel)
                        played.mSilenceWasZeros = played.mSilenceWasZeros && v == 0.0f;
        }
        played.mOut0.insert(played.mOut0.end(), block.mOutputStore[0].begin(), block.mOutputStore[0].end());
        played.mOut1.insert(played.mOut1.end(), block.mOutputStore[1].begin(), block.mOutputStore[1].end());
        played.mFeedback.insert(played.mFeedback.end(), block.mFeedbackStore[0].begin(),
                                block.mFeedbackStore[0].end());
    }
    control.mBlockSize = 0;
    return played;
}

// The engine blocks a host should skip: quiet at the block's start (no note
// held, the release over) and nothing in the block. A data packet reaches the
// engine with its host block's start, so it counts as an event there.
std::vector<bool> ExpectedSkips(const Script& script)
{
    std::vector<Cue> cues = script.mCues;
    for (Cue& cue : cues)
        if (cue.mWhat == Cue::Blob)
            cue.mFrame = cue.mFrame / script.mHostBlock * script.mHostBlock;
    std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.mFrame < b.mFrame; });
    const int64_t blocks = script.mFrames / kEngineBlock;
    std::vector<bool> skips(static_cast<size_t>(blocks), false);
    int held = 0;
    int64_t releaseEnd = 0;
    size_t next = 0;
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t begin = b * kEngineBlock, end = begin + kEngineBlock;
        const bool quiet = held == 0 && releaseEnd <= begin;
        bool event = false;
        for (; next < cues.size() && cues[next].mFrame < end; ++next) {
            const Cue& cue = cues[next];
            if (cue.mWhat == Cue::NoteOn)
                ++held;
            if (cue.mWhat == Cue::NoteOff && held > 0 && --held == 0)
                releaseEnd = cue.mFrame + TP::kReleaseSamples;
            event = true;
        }
        skips[static_cast<size_t>(b)] = quiet && !event;
    }
    return skips;
}

class RestingEngine : public ::testing::Test {
  protected:
    RestingEngine() { mRecorder.Control().mSounding = true, mRecorder.Control().mInputs = 2; }

    // Blocks run and skipped by the library's engine, in order: true =
    // skipped; a skipped run counts as its blocks of kEngineBlock frames.
    std::vector<bool> Blocks(const char* library) const
    {
        std::vector<bool> blocks;
        for (const TP::Event& e : mRecorder.Events()) {
            if (std::string(e.mLibrary) != library)
                continue;
            if (e.mKind == Kind::ProcessBlock)
                blocks.push_back(false);
            else if (e.mKind == Kind::SkipBlock)
                blocks.insert(blocks.end(), std::max<size_t>(1, e.mNumSamples / kEngineBlock), true);
        }
        return blocks;
    }

    LogCapture mLog;
    EngineRecorder mRecorder;
};

} // namespace

TEST_F(RestingEngine, SkippedExactlyWhileQuietAndHeardAsAnEngineRunEveryBlock)
{
    using C = Cue;
    const Script kScripts[] = {
        {"no key at all", 512, 48000, {}},
        {"a note, its release, silence, a note after rest",
         512,
         96000,
         {{4000, C::NoteOn, 60}, {9000, C::NoteOff, 60}, {60000, C::NoteOn, 62}, {61000, C::NoteOff, 62}}},
        {"a chord released note by note in odd host blocks",
         100,
         30000,
         {{1000, C::NoteOn, 60},
          {1000, C::NoteOn, 64},
          {1013, C::NoteOn, 67},
          {5000, C::NoteOff, 60},
          {6000, C::NoteOff, 67},
          {7001, C::NoteOff, 64}}},
        {"a parameter, a data packet and an input while resting",
         64,
         30000,
         {{3000, C::Gain, 25}, {9001, C::Blob}, {15007, C::Input}, {20000, C::NoteOn, 60}, {20500, C::NoteOff, 60}}},
        {"host blocks shorter than the engine block, offline",
         20,
         12000,
         {{2001, C::NoteOn, 70}, {2300, C::NoteOff, 70}, {5000, C::Gain, 80}, {8000, C::NoteOn, 70}},
         true},
        {"the engine block changes between notes",
         256,
         40000,
         {{1000, C::NoteOn, 60},
          {2000, C::NoteOff, 60},
          {10000, C::BlockSize, 44},
          {20000, C::NoteOn, 61},
          {21000, C::NoteOff, 61},
          {30000, C::BlockSize, 32},
          {35000, C::NoteOn, 62}},
         false,
         false},
    };
    // Engines that skip one block per call, and engines that take runs of
    // whole blocks (up to a run the host blocks reach, or one shorter).
    for (const uint32_t runFrames : {0u, NP::kMaxBlockFrames, 100u}) {
        for (const Script& script : kScripts) {
            SCOPED_TRACE(script.mName);
            SCOPED_TRACE("longest skipped run " + std::to_string(runFrames));
            mRecorder.Clear();
            mRecorder.Control().mSkipRunFrames = runFrames;
            Slot resting("TestProcL3B32"), reference("TestProcL2B32");
            ASSERT_TRUE(resting.mHandler && reference.mHandler);
            const Played heard = Play(*resting.mHandler, mRecorder.Control(), script);
            const Played expected = Play(*reference.mHandler, mRecorder.Control(), script);

            EXPECT_EQ(heard.mOut0, expected.mOut0);
            EXPECT_EQ(heard.mOut1, expected.mOut1);
            EXPECT_EQ(heard.mFeedback, expected.mFeedback);
            EXPECT_TRUE(heard.mSilenceWasZeros);
            EXPECT_GT(heard.mSilentBlocks, 0) << "the host blocks of a rest are known to be silent";
            EXPECT_EQ(reference.mHandler->GetSkippedBlocks(), 0u) << "an engine without the interface always runs";
            EXPECT_EQ(reference.mHandler->WroteSilence(), false);

            const std::vector<bool> blocks = Blocks("TestProcL3B32");
            EXPECT_GT(resting.mHandler->GetSkippedBlocks(), 0u);
            // A host block that holds two whole engine blocks of a rest skips them in one call.
            const uint64_t calls = mRecorder.Count(Kind::SkipBlock);
            if (runFrames >= 2 * kEngineBlock && script.mHostBlock >= 2 * kEngineBlock) {
                EXPECT_LT(calls, resting.mHandler->GetSkippedBlocks());
            } else {
                EXPECT_EQ(calls, resting.mHandler->GetSkippedBlocks());
            }
            if (script.mPredictable) {
                EXPECT_EQ(blocks, ExpectedSkips(script));
            }
        }
    }
}

// A skipped block stands for a whole engine block: the engine sees the
// record's header and sample count, and its sample clock moves on by it.
TEST_F(RestingEngine, SkippedBlocksCarryTheRecordTheyWouldHaveHad)
{
    Slot resting("TestProcL3B32");
    ASSERT_TRUE(resting.mHandler);
    const Script script{"silence", 100, 3200, {}};
    Play(*resting.mHandler, mRecorder.Control(), script);
    const auto skips = mRecorder.Events(Kind::SkipBlock);
    ASSERT_EQ(skips.size(), 100u);
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
    EXPECT_EQ(mRecorder.Count(Kind::BeginBlock), 0u);
    for (size_t i = 0; i < skips.size(); ++i) {
        EXPECT_EQ(skips[i].mNumSamples, kEngineBlock);
        EXPECT_EQ(skips[i].mTempoV3, 120.0f);
        EXPECT_EQ(skips[i].mBlockIndex, static_cast<int32_t>(i));
    }
}

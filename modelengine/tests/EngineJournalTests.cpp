// The call journal that the processors' tests read.
#include "EngineData.h"
#include "EngineFixture.h"
#include "EngineJournal.h"
#include "RealTimeGuard.h"

#include <map>
#include <thread>

using namespace Norvane;
using namespace Norvane::Test;

namespace {

struct Journal {
    VleJournalEnable mEnable = nullptr;
    VleJournalRead mRead = nullptr;
    VleJournalClear mClear = nullptr;
    VleJournalRenderCount mRenderCount = nullptr;

    explicit Journal(const char* path)
    {
        std::string error;
        void* library = Platform::OpenLibrary(path, &error);
        mEnable = reinterpret_cast<VleJournalEnable>(Platform::FindSymbol(library, "vle_journal_enable", &error));
        mRead = reinterpret_cast<VleJournalRead>(Platform::FindSymbol(library, "vle_journal_read", &error));
        mClear = reinterpret_cast<VleJournalClear>(Platform::FindSymbol(library, "vle_journal_clear", &error));
        mRenderCount =
            reinterpret_cast<VleJournalRenderCount>(Platform::FindSymbol(library, "vle_journal_render_count", &error));
    }
    std::vector<VleJournalRecord> Records() const
    {
        std::vector<VleJournalRecord> records(ModelEngine::Journal::kCapacity);
        records.resize(size_t(mRead(records.data(), int32_t(records.size()))));
        return records;
    }
};

// The processors' order for one instance: register, two packs, create, the
// default preset, three reads, the format, a note, ten blocks, the note off,
// destroy, release.
void PlayScript(const EngineLibrary& engine, const std::vector<uint8_t>& pack, const std::vector<uint8_t>& preset,
                long* allocations)
{
    Register(engine, "Corvell V", kTineCase.mNumbers);
    VleMessageBlock block;
    block.mPointer0 = const_cast<uint8_t*>(pack.data());
    block.mInt30 = int32_t(pack.size());
    engine.Send(kVleLoadResource, nullptr, &block);
    engine.Send(kVleLoadResource, nullptr, &block);
    void* handle = Create(engine);
    std::vector<float> left(32), right(32);
    RealTimeGuard guard;
    LoadBlob(engine, handle, preset, 0);
    float value = 0.0f;
    for (int32_t index : {9, 10, 43})
        Get(engine, handle, index, value);
    Format(engine, handle, 48000);
    Note(engine, handle, true, 69, 0.5f);
    for (int i = 0; i < 10; ++i)
        Render(engine, handle, left.data(), right.data(), 32);
    Note(engine, handle, false, 69, 0.0f);
    *allocations = guard.Allocations();
    Destroy(engine, handle);
    engine.Send(kVleReleaseAll, nullptr, nullptr);
}

} // namespace

TEST(EngineJournal, RecordsTheScriptInOrderWithItsFields)
{
    const Journal journal(PV_VW64_PATH);
    ASSERT_NE(journal.mEnable, nullptr);
    const ModelEngine::DataFile packFile = ModelEngine::TineDataFiles()[0];
    const ModelEngine::DataFile presetFile = ModelEngine::TineDataFiles()[2 + 4];
    const std::vector<uint8_t> pack = ModelEngine::Encode(packFile), preset = ModelEngine::Encode(presetFile);

    journal.mEnable(1, 1);
    long allocations = -1;
    PlayScript(Vw64(), pack, preset, &allocations);
    EXPECT_EQ(allocations, 0);
    const std::vector<VleJournalRecord> records = journal.Records();
    const int32_t codes[] = {42, 44, 44, 45, 54, 49, 49, 49, 47, 57, 59, 59,
                             59, 59, 59, 59, 59, 59, 59, 59, 58, 46, 43};
    ASSERT_EQ(records.size(), std::size(codes));
    const int32_t instance = records[3].mInstance;
    EXPECT_GE(instance, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].mSequence, i);
        EXPECT_EQ(records[i].mCode, codes[i]);
        EXPECT_EQ(records[i].mInstance, codes[i] == 42 || codes[i] == 43 || codes[i] == 44 ? -1 : instance);
        EXPECT_EQ(records[i].mResult, 0);
    }
    EXPECT_STREQ(records[0].mName, "Corvell V");
    EXPECT_EQ(records[0].mInts[0], 4);
    EXPECT_EQ(records[0].mInts[1], 46);
    EXPECT_EQ(records[0].mInts[2], 60);
    EXPECT_EQ(records[1].mBlobSize, 133318);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[1].mBlobHead), 4), "VlRs");
    EXPECT_EQ(records[4].mBlobSize, 10662);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[4].mBlobHead), 4), "TnPs");
    EXPECT_EQ(records[4].mInts[1], 0);
    EXPECT_EQ(records[5].mInts[0], 9);
    EXPECT_EQ(records[7].mInts[0], 43);
    EXPECT_EQ(records[8].mInts[0], 48000);
    EXPECT_EQ(records[8].mInts[1], 2);
    EXPECT_EQ(records[8].mInts[4], 32);
    EXPECT_EQ(records[9].mInts[0], 69);
    EXPECT_EQ(records[9].mValue, 0.5f);
    EXPECT_EQ(records[10].mInts[0], 32);
    EXPECT_EQ(records[10].mInts[1], 1);
    EXPECT_EQ(records[20].mInts[0], 69);
    EXPECT_EQ(records[21].mHasBlock, 0);
    EXPECT_EQ(journal.mRenderCount(), 10);

    // Renders are counted but not recorded unless asked.
    journal.mEnable(1, 0);
    PlayScript(Vw64(), pack, preset, &allocations);
    EXPECT_EQ(journal.Records().size(), std::size(codes) - 10);
    EXPECT_EQ(journal.mRenderCount(), 10);
    journal.mClear();
    EXPECT_TRUE(journal.Records().empty());
    journal.mEnable(0, 0);
    PlayScript(Vw64(), pack, preset, &allocations);
    EXPECT_TRUE(journal.Records().empty());
}

// Both pianos share the library and so one journal, in call order.
TEST(EngineJournal, TwoInstancesShareOneJournal)
{
    const Journal journal(PV_VW64_PATH);
    journal.mEnable(1, 0);
    {
        ScopedInstance tine(kTineCase);
        ScopedInstance reed(kReedCase);
        Note(tine.mEngine, tine.mHandle, true, 60, 0.5f);
        Note(reed.mEngine, reed.mHandle, true, 62, 0.5f);
        Note(tine.mEngine, tine.mHandle, false, 60, 0.0f);
    }
    const std::vector<VleJournalRecord> records = journal.Records();
    journal.mEnable(0, 0);
    std::vector<int32_t> tineNotes, reedNotes;
    int32_t tineInstance = -1, reedInstance = -1;
    for (const VleJournalRecord& r : records) {
        if (r.mCode == kVleCreateInstance)
            (tineInstance < 0 ? tineInstance : reedInstance) = r.mInstance;
        if (r.mCode == kVleNoteOn || r.mCode == kVleNoteOff)
            (r.mInstance == tineInstance ? tineNotes : reedNotes).push_back(r.mCode * 1000 + r.mInts[0]);
    }
    EXPECT_NE(tineInstance, reedInstance);
    EXPECT_EQ(tineNotes, (std::vector<int32_t>{57060, 58060}));
    EXPECT_EQ(reedNotes, (std::vector<int32_t>{57062}));
}

// Two pianos play on their own audio threads while a third processor is
// constructed and destroyed: each instance's calls reach the shared journal
// whole and in their order, and the refused presets' traces arrive through
// the global calls.
TEST(EngineJournal, ConcurrentInstancesKeepTheirOrder)
{
    const Journal journal(PV_VW64_PATH);
    const EngineLibrary& engine = Vw64();
    ScopedInstance tine(kTineCase), reed(kReedCase);
    journal.mEnable(1, 1);
    TraceLog::Records().clear();
    constexpr int kBlocks = 400;
    auto play = [&](void* handle, int32_t note) {
        std::vector<float> left(32), right(32);
        const std::vector<uint8_t> bad = MakeBlob("Xxxx", 4, {{1, 1.0f}});
        for (int i = 0; i < kBlocks; ++i) {
            Note(engine, handle, i % 2 == 0, note, 0.7f);
            Set(engine, handle, 2, float(i));
            if (i % 100 == 0)
                LoadBlob(engine, handle, bad, 0);
            Render(engine, handle, left.data(), right.data(), 32);
        }
    };
    std::thread first(play, tine.mHandle, 60), second(play, reed.mHandle, 64);
    for (int i = 0; i < 50; ++i) {
        Register(engine, "Corvell V", kTineCase.mNumbers);
        void* third = Create(engine);
        Destroy(engine, third);
        engine.Send(kVleReleaseAll, nullptr, nullptr);
    }
    first.join();
    second.join();
    engine.Send(kVleReleaseAll, nullptr, nullptr);
    const std::vector<VleJournalRecord> records = journal.Records();
    journal.mEnable(0, 0);

    std::map<int32_t, std::vector<const VleJournalRecord*>> byInstance;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].mSequence, i);
        byInstance[records[i].mInstance].push_back(&records[i]);
    }
    int players = 0;
    for (const auto& [instance, calls] : byInstance) {
        if (calls.size() != size_t(kBlocks) * 3 + kBlocks / 100)
            continue;
        ++players;
        // Note, parameter, (preset), render, in this order, block after block.
        int32_t expectedValue = 0;
        for (const VleJournalRecord* r : calls) {
            if (r->mCode == kVleSetParameter) {
                EXPECT_EQ(r->mValue, float(expectedValue++));
            }
        }
        EXPECT_EQ(expectedValue, kBlocks);
    }
    EXPECT_EQ(players, 2);
    EXPECT_EQ(TraceLog::Count(2), 2 * kBlocks / 100);
}

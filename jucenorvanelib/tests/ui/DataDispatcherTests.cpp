// The data dispatcher: slices of a data parameter into their parameters,
// the source rebuilt from them, the single mode with its condition and
// offset, and what a malformed element or record gives.
#include "UITestKit.h"

#include "actions/DataDispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kSource = 1;
constexpr int32_t kA = 2;
constexpr int32_t kB = 3;
constexpr int32_t kBlob = 4;
constexpr int32_t kMode = 10;
constexpr int32_t kTarget = 11;
constexpr int32_t kSingle = 12;
constexpr int32_t kLevel = 13;
constexpr int32_t kEcho = 14;

// Packs each value as 4 bytes in the machine's own byte order, the form a float has inside a
// record. Three values fill the 12 bytes of Record.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Registers one set of parameters per test in a fake builder. The dispatchers are locals of the
// tests, so they are destroyed before the builder and the document held here.
class DataDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddData(kSource, "Record", 12);
        mBuilder.AddContinuous(kA, "A", 0.0f);
        mBuilder.AddContinuous(kB, "B", 0.0f);
        mBuilder.AddData(kBlob, "Blob", 8);
        mBuilder.AddDiscrete(kMode, "Mode", {"0", "1", "2", "3", "4"});
        mBuilder.AddDiscrete(kTarget, "Target", {"a", "b", "c", "d", "e"});
        mBuilder.AddDiscrete(kSingle, "Single", {"only"});
        // Level and Echo start equal, so that a first write of 0.4 can show that an unchanged
        // value is not passed on.
        mBuilder.AddContinuous(kLevel, "Level", 0.4f);
        mBuilder.AddContinuous(kEcho, "Echo", 0.4f);
    }

    std::unique_ptr<DataDispatcher> Make(const std::string& element)
    {
        // The document is replaced on each call. A test that makes a second dispatcher drops the
        // first one before the next write, because both would answer it.
        mXml = std::make_unique<XmlFromString>(element);
        return std::unique_ptr<DataDispatcher>(
            DataDispatcher::Create(mXml->Root(), "dispatcher", mBuilder.GetContext()));
    }
    std::string MakeError(const std::string& element)
    {
        return ThrownMessage([&] { Make(element); });
    }
    // Another view writes the source, as a widget does.
    void WriteSource(const std::vector<uint8_t>& bytes)
    {
        RecordingView writer(&mBuilder, std::vector<uint32_t>{static_cast<uint32_t>(kSource)}, nullptr);
        writer.SetAllParamData({bytes.data(), static_cast<int32_t>(bytes.size())}, false);
    }
    void WriteValue(int32_t id, float value)
    {
        RecordingView writer(&mBuilder, std::vector<uint32_t>{static_cast<uint32_t>(id)}, nullptr);
        writer.SetAllParamValues(value, false);
    }
    size_t WritesTo(int32_t id) const
    {
        // mEdits grows over the whole test, so a test that wants the writes of a single step
        // clears it first. Edits of other kinds are not counted.
        size_t count = 0;
        for (const FakeEdit& edit : mBuilder.mEdits)
            count += edit.mParamId == id && (edit.mKind == FakeEdit::kSetValue || edit.mKind == FakeEdit::kSetData);
        return count;
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(DataDispatcherTest, SlicesOfTheSourceGoToTheirParameters)
{
    auto dispatcher = Make(R"(<data_dispatcher param="Record">
        <data_block forward_to="A"/><data_block skip="4"/><data_block forward_to="B" block_size="4"/>
      </data_dispatcher>)");
    // Each block is a parameter id and a size in bytes: -1 stands for a gap, and a block that
    // gives no size takes 4, one float.
    EXPECT_EQ(dispatcher->GetBlocks(), (std::vector<DataDispatcher::Block>{{kA, 4}, {-1, 4}, {kB, 4}}));
    EXPECT_TRUE(dispatcher->HasBlocks());
    ASSERT_EQ(dispatcher->GetBindings().size(), 3u) << "the source, then each block's parameter";
    EXPECT_EQ(dispatcher->GetParamIdFromIdx(2), static_cast<uint32_t>(kB));

    // 0.25 fills bytes 0-3 and goes to A, 0.5 falls into the gap, and 0.75 at bytes 8-11 goes to
    // B.
    WriteSource(Floats({0.25f, 0.5f, 0.75f}));
    EXPECT_FLOAT_EQ(mBuilder.Find(kA)->mValue, 0.25f);
    EXPECT_FLOAT_EQ(mBuilder.Find(kB)->mValue, 0.75f) << "bytes 4-7 are a gap";
    EXPECT_EQ(WritesTo(kA), 1u);
    ASSERT_FALSE(mBuilder.mEdits.empty());
    EXPECT_TRUE(mBuilder.mEdits.back().mFlag) << "block writes notify";
}

TEST_F(DataDispatcherTest, RawBlocksAndSizesThatAreNoWholeWords)
{
    // The blocks ask for 8 + 4 + 6 = 18 bytes, two more than the source has, so the last one
    // cannot be served.
    mBuilder.Find(kSource)->mData.assign(16, 0);
    auto dispatcher = Make(R"(<data_dispatcher param="Record">
        <data_block forward_to="Blob" block_size="8"/><data_block forward_to="A"/><data_block forward_to="B" block_size="6"/>
      </data_dispatcher>)");
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> a = Floats({0.5f});
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), {9, 10, 11, 12});
    WriteSource(bytes);
    EXPECT_EQ(mBuilder.Find(kBlob)->mData, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(mBuilder.Find(kA)->mValue, 0.5f) << "the next block starts two words later";
    EXPECT_TRUE(mBuilder.Find(kB)->mData.empty()) << "6 bytes from byte 12 do not fit in 16";
    EXPECT_EQ(WritesTo(kB), 0u);

    // A 6-byte block moves one word only: the next one starts inside it.
    mBuilder.Find(kSource)->mData.assign(12, 0);
    auto overlapping = Make(R"(<data_dispatcher param="Record">
        <data_block forward_to="Blob" block_size="6"/><data_block forward_to="A"/>
      </data_dispatcher>)");
    dispatcher.reset();
    // 0, 0, 0, 63 are the little-endian bytes of 0.5f. Blob takes bytes 0-5, yet A starts at byte
    // 4, so the first two of these bytes reach both.
    WriteSource({1, 2, 3, 4, 0, 0, 0, 63, 0, 0, 0, 0});
    EXPECT_EQ(mBuilder.Find(kBlob)->mData, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
    EXPECT_FLOAT_EQ(mBuilder.Find(kA)->mValue, 0.5f);
}

TEST_F(DataDispatcherTest, BlocksPastTheDataAreSkippedWithOneErrorAndBadFloatsAreNotWritten)
{
    // A takes bytes 0-3 and Blob bytes 4-11, so B would start at byte 12, exactly where the source
    // ends.
    auto dispatcher = Make(R"(<data_dispatcher param="Record">
        <data_block forward_to="A"/><data_block forward_to="Blob" block_size="8"/><data_block forward_to="B"/>
      </data_dispatcher>)");
    LogCapture log;
    WriteSource(Floats({0.125f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(mBuilder.Find(kA)->mValue, 0.125f);
    EXPECT_EQ(WritesTo(kB), 0u);
    EXPECT_EQ(log.Count("Data Dispatcher : there is more target blocks than available data !"), 1u) << log.All();
    EXPECT_EQ(log.Count("DataDispatcher::UpdateViewFromModel ]"), 1u) << log.All();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto single = Make(
        R"(<data_dispatcher param="Record"><data_block forward_to="A"/><data_block forward_to="B"/></data_dispatcher>)");
    dispatcher.reset();
    // NaN and 1.5 both fail the check for 0 to 1, and each is logged. A keeps 0.125 from the
    // earlier write and B its default of 0.0.
    WriteSource(Floats({nan, 1.5f, 0.0f}));
    EXPECT_FLOAT_EQ(mBuilder.Find(kA)->mValue, 0.125f);
    EXPECT_FLOAT_EQ(mBuilder.Find(kB)->mValue, 0.0f);
    EXPECT_EQ(log.Count("holds no normalised value"), 2u) << log.All();
}

TEST_F(DataDispatcherTest, TheSourceIsRebuiltFromItsBlocksOnlyWhenAsked)
{
    const std::string blocks =
        R"(<data_block forward_to="A"/><data_block skip="4"/><data_block forward_to="Blob" block_size="8"/>)";
    mBuilder.Find(kSource)->mData.assign(16, 7);
    {
        auto off = Make(R"(<data_dispatcher param="Record" build_data_when_children_changed="0">)" + blocks +
                        "</data_dispatcher>");
        WriteValue(kA, 0.5f);
        EXPECT_EQ(WritesTo(kSource), 0u);
    }
    mBuilder.mEdits.clear();
    // Two bytes for an 8-byte block: the rebuild has to cope with data shorter than its slot.
    mBuilder.Find(kBlob)->mData = {1, 2};
    auto on = Make(R"(<data_dispatcher param="Record" build_data_when_children_changed="1">)" + blocks +
                   "</data_dispatcher>");
    EXPECT_TRUE(on->BuildsDataWhenChildrenChange());
    RecordingView sourceView(&mBuilder, kSource, nullptr);
    WriteValue(kA, 0.25f);
    std::vector<uint8_t> expected = Floats({0.25f});
    // Four zeros for the gap, then Blob's 1 and 2 and six zeros up to its 8 bytes: 4 + 4 + 8 = 16.
    expected.insert(expected.end(), {0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(mBuilder.Find(kSource)->mData, expected) << "gaps and the short block's tail are zero";
    ASSERT_EQ(WritesTo(kSource), 1u);
    EXPECT_FALSE(mBuilder.mEdits.back().mFlag) << "without notification";
    EXPECT_EQ(sourceView.mUpdates, (std::vector<int32_t>{kSource})) << "other views of the source hear of it";

    // A source whose size is no whole number of words: the last block does not fit.
    mBuilder.Find(kSource)->mData.assign(10, 9);
    LogCapture log;
    // A uses bytes 0-3 and the gap bytes 4-7, which leaves 2 bytes for Blob's 8.
    WriteValue(kA, 0.5f);
    EXPECT_EQ(mBuilder.Find(kSource)->mData.size(), 10u);
    // The last byte was 9. It turns 0 because the record is built from zeros and written even
    // though a block was left out.
    EXPECT_EQ(mBuilder.Find(kSource)->mData[9], 0);
    EXPECT_EQ(log.Count("DataDispatcher::UpdateViewWhenChildrenChange ] Data Dispatcher : there is more target "
                        "blocks than available data !"),
              1u)
        << log.All();
}

TEST_F(DataDispatcherTest, DispatchingIsNotInterruptedByItsOwnWrites)
{
    auto dispatcher = Make(R"(<data_dispatcher param="Record" build_data_when_children_changed="1">
        <data_block forward_to="A"/><data_block forward_to="B"/><data_block skip="4"/>
      </data_dispatcher>)");
    // A rebuild after A's write would still see B at 0.0 and would put zeros in the gap, so both
    // 0.4 and 0.6 would be lost from the record.
    const std::vector<uint8_t> record = Floats({0.2f, 0.4f, 0.6f});
    WriteSource(record);
    EXPECT_EQ(mBuilder.Find(kSource)->mData, record) << "no rebuild in the middle of the dispatch";
    EXPECT_EQ(WritesTo(kA), 1u);
    EXPECT_EQ(WritesTo(kB), 1u);
}

TEST_F(DataDispatcherTest, SingleModeWithConditionAndOffset)
{
    // The target starts at mTargetIndex, then Mode is written once. A negative mExpected cannot be
    // mistaken for a normalised value.
    struct Case {
        const char* mName;
        std::string mAttributes;
        int32_t mSourceIndex;
        int32_t mTargetIndex;
        int32_t mTarget = kTarget;
        float mExpected = -1.0f; // -1: not written
    };
    // With offset -1, source index 3 becomes 2, which is 2 / 4 = 0.5; a target already at 2 is
    // left alone. 3 plus 3.9 goes past index 4 and ends at 1.0, while 1 minus 4 ends at 0.0.
    // Single has just index 0: source index 3 still gives one write of 0.0, source index 0 gives
    // none.
    const std::vector<Case> cases = {
        {"condition not met", R"(if_dest_equals="2")", 3, 1},
        {"condition met", R"(if_dest_equals="2")", 3, 2, kTarget, 0.75f},
        {"offset", R"(dest_offset="-1")", 3, 1, kTarget, 0.5f},
        {"already there", R"(dest_offset="-1")", 3, 2},
        {"offset past the end", R"(dest_offset="3.9")", 3, 0, kTarget, 1.0f},
        {"offset before the start", R"(dest_offset="-4")", 1, 2, kTarget, 0.0f},
        {"one value", "", 3, 0, kSingle, 0.0f},
        {"one value, same index", "", 0, 0, kSingle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string target = c.mTarget == kTarget ? "Target" : "Single";
        // The middle of the index's fifth, 0.5 for index 2, keeps float rounding from landing on a
        // neighbour. Setting the field directly records no edit.
        mBuilder.Find(c.mTarget)->mValue = (static_cast<float>(c.mTargetIndex) + 0.5f) / 5.0f;
        if (c.mTarget == kSingle)
            mBuilder.Find(kSingle)->mValue = 0.0f;
        auto dispatcher = Make("<data_dispatcher param=\"Mode\" forward_to=\"" + target + "\" " + c.mAttributes + "/>");
        EXPECT_FALSE(dispatcher->HasBlocks());
        mBuilder.mEdits.clear();
        WriteValue(kMode, (static_cast<float>(c.mSourceIndex) + 0.5f) / 5.0f);
        if (c.mExpected < 0.0f) {
            EXPECT_EQ(WritesTo(c.mTarget), 0u);
        } else {
            ASSERT_EQ(WritesTo(c.mTarget), 1u);
            EXPECT_FLOAT_EQ(mBuilder.Find(c.mTarget)->mValue, c.mExpected);
        }
    }

    auto continuous = Make(R"(<data_dispatcher param="Level" forward_to="Echo"/>)");
    mBuilder.mEdits.clear();
    WriteValue(kLevel, 0.4f);
    EXPECT_EQ(WritesTo(kEcho), 0u) << "equal: no write, no notification";
    WriteValue(kLevel, 0.7f);
    EXPECT_FLOAT_EQ(mBuilder.Find(kEcho)->mValue, 0.7f);
    // Echo holds 0.7, not the 0.2 asked for, so the 0.9 written next stays out of it. The
    // unconditional dispatcher goes first because it would forward the value.
    auto conditional = Make(R"(<data_dispatcher param="Level" forward_to="Echo" if_dest_equals="0.2"/>)");
    continuous.reset();
    WriteValue(kLevel, 0.9f);
    EXPECT_FLOAT_EQ(mBuilder.Find(kEcho)->mValue, 0.7f);
}

TEST_F(DataDispatcherTest, MalformedElements)
{
    EXPECT_EQ(MakeError(R"(<data_dispatcher param="Record"><block forward_to="A"/></data_dispatcher>)"),
              "[DATA DISPATCHER] Unknown node block");
    EXPECT_EQ(MakeError(R"(<data_dispatcher param="Record"><data_block block_size="4"/></data_dispatcher>)"),
              "No parameter attribute for node data_block");
    // Without blocks the element itself must name its target, so the message names data_dispatcher
    // and not a block.
    EXPECT_EQ(MakeError(R"(<data_dispatcher param="Level"/>)"), "No parameter attribute for node data_dispatcher");
    EXPECT_EQ(MakeError(R"(<data_dispatcher param="Record"><data_block skip="-8"/></data_dispatcher>)"),
              "[DATA DISPATCHER] Negative skip -8");
    // This is the what() text that libstdc++ gives a failed std::stof, so the parse error comes
    // through unwrapped.
    EXPECT_EQ(MakeError(R"(<data_dispatcher param="Level" forward_to="Echo" if_dest_equals="high"/>)"), "stof");
    EXPECT_EQ(
        MakeError(
            R"(<data_dispatcher param="Record" build_data_when_children_changed="2"><data_block forward_to="A"/></data_dispatcher>)"),
        "Invalid argument for attribute build_data_when_children_changed in node data_dispatcher: required 0 or 1 "
        "instead of : 2");
    mBuilder.GetContext().mThrowOnUnknownParam = true;
    EXPECT_EQ(MakeError(R"(<data_dispatcher param="Record"><data_block forward_to="Nope"/></data_dispatcher>)"),
              "Param id not found Nope");
    // Each failed creation must have taken its controller with it, even when part of the element
    // had been read.
    EXPECT_EQ(mBuilder.mLiveControllers, 0);
}

} // namespace

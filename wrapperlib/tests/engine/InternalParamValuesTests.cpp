// The per-slot store of internal parameter values.
#include "EngineTestSupport.h"

#include "NorvaneProcessor/InternalParamValues.h"
#include "Params/InstrumentParamDesc.h"

#include <cstring>
#include <stdexcept>

using namespace EngineTests;
using namespace Norvane::WrapperLib;

namespace {

// Gives each test a loaded store with one float and one block of 16 bytes, the two kinds of value
// that a write treats differently.
class InternalParamValuesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ParamDescriptor level;
        level.mName = "Level";
        level.mData.SetFloat(0.75f);
        mTable.AddInternalDescriptor(level); // 0x80000000
        ParamDescriptor map;
        map.mName = "Map";
        const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        map.mData.SetData(bytes, sizeof(bytes));
        mTable.AddInternalDescriptor(map); // 0x80000001
        // Init() takes its values from the table, so both descriptors must be added before it. A
        // failure here keeps the test body from running.
        ASSERT_TRUE(mValues.Init(mTable));
    }

    // Declared first, so it captures before the store exists and is destroyed after it.
    LogCapture mLog;
    InstrumentParamDesc mTable;
    InternalParamValues mValues;
};

} // namespace

TEST_F(InternalParamValuesTest, StartsFromTheDescriptorDefaultsAgainAfterClear)
{
    EXPECT_TRUE(mValues.IsLoaded());
    ASSERT_EQ(mValues.GetCount(), 2u);
    const float one = 1.0f;
    EXPECT_TRUE(mValues.SetValue(0x80000000u, 4, &one));
    const uint8_t six[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_TRUE(mValues.SetValue(0x80000001u, 6, six));

    // Clear() drops the entries themselves, not just their values. The next Init() builds them
    // again from the table's defaults.
    mValues.Clear();
    EXPECT_FALSE(mValues.IsLoaded());
    EXPECT_EQ(mValues.GetCount(), 0u);
    ASSERT_TRUE(mValues.Init(mTable));
    EXPECT_EQ(mValues.GetValue(0x80000000u)->GetFloat(), 0.75f);
    const ParamValue* map = mValues.GetValue(0x80000001u);
    ASSERT_EQ(map->GetDataSize(), 16u);
    EXPECT_EQ(map->Bytes()[15], 16);

    InstrumentParamDesc empty;
    InternalParamValues none;
    // An empty table still counts as loaded, so IsLoaded() does not mean that there are values.
    EXPECT_TRUE(none.Init(empty));
    EXPECT_TRUE(none.IsLoaded());
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST_F(InternalParamValuesTest, LookupsNeedAnInternalIdInsideTheStore)
{
    // An id without the top bit is not internal: the lookup gives null and logs the failed
    // condition.
    EXPECT_EQ(mValues.GetValue(0u), nullptr);
    EXPECT_TRUE(mLog.Has("parameters", "assert", "InternalParamIds::IsInternalParam(inParamId)"));
    EXPECT_TRUE(mLog.Has("not internal param id"));
    mLog.Clear();
    // This id is internal but one past the two entries. Reading gives null without a log line,
    // while writing throws.
    EXPECT_EQ(mValues.GetValue(0x80000002u), nullptr);
    EXPECT_TRUE(mLog.Lines().empty());
    const float x = 0.1f;
    EXPECT_THROW(mValues.SetValue(0x80000002u, 4, &x), std::out_of_range);
}

TEST_F(InternalParamValuesTest, WritesKeepTheValueKindAndSize)
{
    const float pair[2] = {0.25f, 0.5f};
    EXPECT_TRUE(mValues.SetValue(0x80000000u, 4, pair));
    EXPECT_EQ(mValues.GetValue(0x80000000u)->GetFloat(), 0.25f);

    // A float given with 8 bytes reports failure, yet its first 4 bytes are stored: 0.25 becomes
    // 0.5.
    EXPECT_FALSE(mValues.SetValue(0x80000000u, 8, pair + 1));
    EXPECT_EQ(mValues.GetValue(0x80000000u)->GetFloat(), 0.5f);
    EXPECT_TRUE(mLog.Has("static_cast<int>(value.GetDataSize()) >= inDataByteSize"));
    EXPECT_TRUE(mLog.Has("nbad size"));
    EXPECT_TRUE(mLog.Has("datasize should be 4"));

    // Fewer than 4 bytes for a float are refused before anything is read.
    const uint8_t two[2] = {0x00, 0x00};
    EXPECT_FALSE(mValues.SetValue(0x80000000u, 2, two));
    EXPECT_EQ(mValues.GetValue(0x80000000u)->GetFloat(), 0.5f);

    const uint8_t six[6] = {9, 9, 9, 9, 9, 9};
    // A short write to a data value is accepted. It fills the front and zeroes the other ten
    // bytes, and the size stays 16.
    EXPECT_TRUE(mValues.SetValue(0x80000001u, 6, six));
    const ParamValue* map = mValues.GetValue(0x80000001u);
    ASSERT_EQ(map->GetDataSize(), 16u);
    const uint8_t expected[16] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(std::memcmp(map->Bytes(), expected, 16), 0);

    const uint8_t big[20] = {};
    // Unlike the oversized float, an oversized block changes nothing.
    EXPECT_FALSE(mValues.SetValue(0x80000001u, 20, big));
    EXPECT_EQ(map->Bytes()[0], 9);
    EXPECT_FALSE(mValues.SetValue(0x80000001u, 4, nullptr));
    EXPECT_TRUE(mLog.Has("inData != nullptr"));
    EXPECT_EQ(map->Bytes()[0], 9);
}

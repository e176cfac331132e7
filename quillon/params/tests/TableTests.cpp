/*
 * Checks the parameter table that Fill builds, along with the info records and the content list
 * that must agree with it. The first test compares hand-written rows with the table and then
 * sweeps every id for rules no row list could cover. The others probe the lookup limits and a
 * second fill, the records FillParameterInfo makes, and the sizes that lay out the saved state.
 */
#include "Processor/IProcessor.h"
#include "QuillonParameterDescriptors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

namespace Norvane::Quillon {
namespace {

// One steps value carries two expectations: 49 requires a discrete row with a value count of 49,
// while 0 requires a continuous row whose stored count is also 0.
struct ExpectedRow {
    uint32_t id;
    const char* name;
    int32_t steps; // 0 for a continuous row
    float min;
    float max;
    int32_t curve;
};

// Rows written out by hand: every curve kind, each family's first and last
// member, the rows next to the families and the rows left at their defaults.
const ExpectedRow kExpected[] = {
    {0, "Master Volume", 0, -80.0f, 24.0f, 4099},
    {1, "Master Tune", 0, 420.0f, 460.0f, 0},
    {3, "VCO1 Freq (coarse)", 49, 0.0f, 1.0f, 0},
    {4, "VCO1 PW", 0, 0.099999994f, 0.9f, 0},
    {11, "ENV1 Attack", 0, 0.0f, 7000.0f, 10},
    {12, "ENV1 Decay", 0, 0.0f, 14000.0f, 4096},
    {16, "ENV2 Sustain", 0, -60.0f, 0.0f, 13},
    {17, "VCF Freq", 0, 20.0f, 15000.0f, 10},
    {18, "VCF Mode", 0, 0.0f, 1.0f, 0},
    {23, "SubOsc/Noise Mix", 0, -1.0f, 1.0f, 4097},
    {24, "LFO1 Freq", 0, 0.01f, 13.0f, 8},
    {26, "LFO1 Freq ratio", 19, 0.0f, 1.0f, 0},
    {30, "SubOsc Pulse Width", 0, 0.099999994f, 0.9f, 0},
    {39, "Portamento Time", 0, 0.0f, 2000.0f, 4098},
    {43, "Arpeggiator rate (sync)", 20, 0.0f, 1.0f, 0},
    {49, "Chorus rate", 0, 0.01f, 5.0f, 9},
    {53, "Chorus delay", 0, 230.0f, 2500.0f, 0},
    {70, "Delay On/Off", 2, 0.0f, 1.0f, 0},
    {71, "Voice Progr board 1 param 1", 0, -1.0f, 1.0f, 0},
    {76, "Voice Progr board 1 param 6", 0, -1.0f, 1.0f, 0},
    {77, "Voice Progr board 2 param 1", 0, -1.0f, 1.0f, 0},
    {118, "Voice Progr board 8 param 6", 0, -1.0f, 1.0f, 0},
    {119, "Board 1 On/Off", 2, 0.0f, 1.0f, 0},
    {126, "Board 8 On/Off", 2, 0.0f, 1.0f, 0},
    {127, "Voice Programmer param 1 On/Off", 2, 0.0f, 1.0f, 0},
    {138, "Keyboard Follow param 6 On/Off", 2, 0.0f, 1.0f, 0},
    {139, "Playing Modes", 6, 0.0f, 1.0f, 0},
    {144, "Modulation 1 Amount", 0, -1.0f, 1.0f, 0},
    {151, "Modulation 8 Amount", 0, -1.0f, 1.0f, 0},
    {152, "LFO2 Fade In", 0, 0.0f, 12000.0f, 9},
    {154, "Overdrive damping", 0, 0.05f, 0.999f, 0},
    {155, "Pitch-bend", 0, 0.0f, 1.0f, 0},
    {161, "Bypass", 2, 0.0f, 1.0f, 0},
    {162, "Kbd Follow values 1", 0, 0.0f, 1.0f, 0},
    {167, "Kbd Follow values 6", 0, 0.0f, 1.0f, 0},
    {168, "Program Trigger", 2, 0.0f, 1.0f, 0},
    {169, "Assign Param 1", 24, 0.0f, 1.0f, 0},
    {180, "Voice Programmer param min 6", 0, -1.0f, 1.0f, 0},
    {181, "Voice Programmer param max 1", 0, -1.0f, 1.0f, 0},
    {192, "Kbd Follow param assign 6", 24, 0.0f, 1.0f, 0},
    {204, "Kbd Follow param max 6", 0, -1.0f, 1.0f, 0},
    {205, "Modulation 1 Source", 9, 0.0f, 1.0f, 0},
    {220, "Modulation 8 Destination", 27, 0.0f, 1.0f, 0},
    {222, "Maximum polyphony", 9, 0.0f, 1.0f, 0},
    {223, "MIDI Channel", 17, 0.0f, 1.0f, 0},
    {224, "Board 1 Trigged", 0, 0.0f, 1.0f, 0},
    {231, "Board 8 Trigged", 0, 0.0f, 1.0f, 0},
    {232, "Audio Callback", 0, 0.0f, 1.0f, 0},
    {233, "KeyboardNote1", 0, 0.0f, 1.0f, 0},
    {360, "KeyboardNote128", 0, 0.0f, 1.0f, 0},
    {361, "TOOLTIP_TEXT", 0, 0.0f, 1.0f, 0},
    {362, "TOOLTIP_UPDATE", 364, 0.0f, 1.0f, 0},
    {363, "PresetLoading", 2, 0.0f, 1.0f, 0},
};

// GoogleTest constructs a new fixture for each test, so the table is filled afresh and a test that
// calls Fill again cannot affect the others.
class QuillonTable : public ::testing::Test {
  protected:
    void SetUp() override { table.Fill(); }
    ParameterDescriptors_Quillon table;
};

TEST_F(QuillonTable, RowsAsWritten)
{
    // Together 162 and 202 give 364 rows, ids 0 to 363. The processor splits its state at the same
    // boundary: ids below 162 go to the float block, the rest to the data block.
    EXPECT_EQ(table.HostCount(), 162u);
    EXPECT_EQ(table.InternalCount(), 202u);
    for (const ExpectedRow& e : kExpected) {
        SCOPED_TRACE(e.id);
        const ParameterDescriptor& d = table.Descriptor(e.id);
        EXPECT_EQ(d.mName, e.name);
        EXPECT_EQ(d.mIsDiscrete, e.steps > 0);
        EXPECT_EQ(d.mValueCount, e.steps);
        // Ranges are compared exactly, with no tolerance, so a row expecting 0.099999994f fails if
        // the table holds 0.1f.
        EXPECT_EQ(d.mMin, e.min);
        EXPECT_EQ(d.mMax, e.max);
        EXPECT_EQ(d.mCurveIndex, e.curve);
    }
    // The pulse widths start one float step below the float nearest to 0.1.
    EXPECT_LT(table.Descriptor(8).mMin, 0.1f);
    // The literal 0.099999994f rounds to this same neighbouring float. Id 8 is not among the
    // hand-written rows, so its minimum is checked here.
    EXPECT_EQ(table.Descriptor(8).mMin, std::nextafter(0.1f, 0.0f));

    // Names are unique, and every continuous row names a curve kind the bank has.
    std::set<std::string> names;
    for (uint32_t id = 0; id < table.Count(); ++id) {
        const ParameterDescriptor& d = table.Descriptor(id);
        // insert reports false in second when the name is already in the set, so the later of two
        // equal names is the one printed.
        EXPECT_TRUE(names.insert(d.mName).second) << d.mName;
        if (!d.mIsDiscrete) {
            // Accepted indices are 0 to 16 without 6, and 4096 to 4099. Discrete rows are exempt
            // from this check.
            EXPECT_TRUE((d.mCurveIndex >= 0 && d.mCurveIndex <= 16 && d.mCurveIndex != 6) ||
                        (d.mCurveIndex >= 4096 && d.mCurveIndex <= 4099))
                << id;
        }
    }
}

TEST_F(QuillonTable, LookupLimitsAndSecondFill)
{
    EXPECT_EQ(table.Descriptor(363).mName, "PresetLoading");
    try {
        // 364 is the first id past the table, one above the last valid row looked up before it.
        table.Descriptor(364);
        // Reached only if the lookup returns normally; without it, a lookup that stopped throwing
        // would pass unnoticed.
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "l'id n'existe pas");
    }
    try {
        // Id 0 is a valid row, so the expected error can only come from the null instance.
        Processor::GetDescriptor(nullptr, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "L'instance n'a pas été initialisée");
    }
    // The name is copied because a reference into the table would be compared with itself after
    // the second Fill.
    const std::string before = table.Descriptor(200).mName;
    table.Fill();
    EXPECT_EQ(table.Descriptor(200).mName, before);
    EXPECT_EQ(table.Descriptor(200).mMin, -1.0f);
}

TEST_F(QuillonTable, ParameterInfoRecords)
{
    struct Case {
        uint32_t id;
        const char* name;
        uint32_t valuesNb;
        uint32_t type;
        uint64_t size;
    };
    // The type does not follow the split between host and internal ids: 362 is internal yet stays
    // a 4-byte float, while 164 and 361 are data of 512 and 256 bytes.
    const Case cases[] = {
        {164, "Kbd Follow values 3", 0, Processor::ParamInfo::kType_Data, 512},
        {361, "TOOLTIP_TEXT", 0, Processor::ParamInfo::kType_Data, 256},
        {161, "Bypass", 2, Processor::ParamInfo::kType_Float, 4},
        {362, "TOOLTIP_UPDATE", 364, Processor::ParamInfo::kType_Float, 4},
        {0, "Master Volume", 0, Processor::ParamInfo::kType_Float, 4},
        {3, "VCO1 Freq (coarse)", 49, Processor::ParamInfo::kType_Float, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Processor::ParamInfo info;
        // These markers differ from the table's own values, such as -80 to 24 for id 0, so copying
        // a row's range into the record would show.
        info.mMin = -7.0f;
        info.mMax = 7.0f;
        info.mKind = 9;
        ASSERT_TRUE(FillParameterInfo(table, c.id, info));
        EXPECT_STREQ(info.mName, c.name);
        EXPECT_EQ(info.mValuesNb, c.valuesNb);
        EXPECT_EQ(info.mType, c.type);
        EXPECT_EQ(info.mDataSize, c.size);
        // Fields the table does not describe keep the caller's values.
        EXPECT_EQ(info.mMin, -7.0f);
        EXPECT_EQ(info.mMax, 7.0f);
        EXPECT_EQ(info.mKind, 9);
    }
    Processor::ParamInfo info;
    EXPECT_FALSE(FillParameterInfo(table, 364, info));
    // The largest 32-bit id catches a bounds check that adds to the id first: adding 1 would wrap
    // to 0 and look valid.
    EXPECT_FALSE(FillParameterInfo(table, 0xFFFFFFFFu, info));
}

TEST_F(QuillonTable, ContentListMatchesTheCompiledTable)
{
    const auto list = ContentParameterList();
    // This must stop the test on a mismatch, because the loop below indexes the list without a
    // bounds check.
    ASSERT_EQ(list.size(), table.Count());
    for (uint32_t id = 0; id < table.Count(); ++id) {
        SCOPED_TRACE(id);
        const ParameterDescriptor& d = table.Descriptor(id);
        // A row's position must equal its id, so the list has to be in id order without gaps.
        EXPECT_EQ(list[id].id, id);
        EXPECT_EQ(list[id].name, d.mName);
        EXPECT_EQ(list[id].steps, d.mIsDiscrete ? d.mValueCount : 0);
        Processor::ParamInfo info;
        ASSERT_TRUE(FillParameterInfo(table, id, info));
        EXPECT_EQ(list[id].dataSize, info.mDataSize);
    }
    // The data sizes add up to the state chunk's data block.
    uint32_t dataBlock = 0;
    for (uint32_t id = 162; id < 364; ++id)
        dataBlock += list[id].dataSize;
    // Six rows of 512 bytes, one of 256 and 195 of 4 give 3072 + 256 + 780 = 4108. The processor
    // writes and reads this block by running offset, so a changed size would shift every later
    // parameter in saved states.
    EXPECT_EQ(dataBlock, 4108u);
}

} // namespace
} // namespace Norvane::Quillon

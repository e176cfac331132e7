// The 4016-row table, its rules and the golden listing of every row.
#include "TyndalParamTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Tyndal;

namespace {

// Turns the parameter table into text and compares it with a stored listing, then checks the rules
// by which rows repeat. Listing prints one tab-separated line per row, with the decimals taken
// from ParamDecimals rather than from the row itself. The other tests index the shared table
// directly, so they depend on the row constants and on the order in which partial, frame and
// modulator copies are laid out. The last test builds a second table in buffers of its own.
std::string Listing(const TyndalParamRow* rows)
{
    std::ostringstream out;
    char line[256];
    for (int i = 0; i < kParamCount; ++i) {
        const TyndalParamRow& r = rows[i];
        // Nine significant digits are enough to tell any two different floats apart, so a small
        // change of a limit shows in the text.
        std::snprintf(line, sizeof(line), "%d\t%s\t%.9g\t%.9g\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", i, r.name,
                      r.minimum, r.maximum, r.stepCount, r.dataSize, r.kind, r.family, r.owner, r.index, r.frame,
                      ParamDecimals(i));
        out << line;
    }
    return out.str();
}

TEST(ParamTable, MatchesTheGoldenListing)
{
    const std::string path = std::string(TYNDAL_TEST_DATA) + "/param_table.txt";
    const std::string actual = Listing(ParamTable());
    // Setting this variable, to whatever value, writes the current table as the new listing and
    // skips the comparison, so such a run checks nothing.
    if (std::getenv("TYNDAL_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << path;
    }
    // Binary mode here and in the writer keeps the line ends byte for byte the same on each
    // platform.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    // Compare line by line so a failure names the row.
    std::istringstream a(actual), e(expected.str());
    std::string la, le;
    int line = 0;
    // The stored listing drives the loop: a table that is too short fails inside it, and one that
    // is too long is caught by the extra read after it.
    while (std::getline(e, le)) {
        ASSERT_TRUE(std::getline(a, la)) << "missing row " << line;
        ASSERT_EQ(la, le) << "row " << line;
        ++line;
    }
    EXPECT_FALSE(std::getline(a, la)) << "extra rows";
    EXPECT_EQ(line, kParamCount);
}

TEST(ParamTable, TerminatorAndFixedRows)
{
    const TyndalParamRow* rows = ParamTable();
    // One row past the count has a null name, so the table can be walked without knowing its
    // length.
    EXPECT_EQ(rows[kParamCount].name, nullptr);
    for (int i = 0; i < kParamCount; ++i) {
        ASSERT_NE(rows[i].name, nullptr) << i;
        ASSERT_EQ(rows[i].reserved, 0) << i;
    }
    struct Case {
        int row;
        const char* name;
    };
    // Mostly the first and last rows of blocks, where a shift by one shows. Rows 422 and 423 carry
    // the same name on purpose: the repeat moves what follows by one.
    const Case cases[] = {{0, "No_Parameter"},          {1, "Unused_Button"},        {2, "OverallVolume"},
                          {41, "ArpegMIDISend"},        {42, "TimbreVolume"},        {97, "TimbreIndexEnvFDecay"},
                          {100, "TimbreNullString"},    {161, "PartialFrameSolo"},   {177, "FrameMPhase"},
                          {273, "PartialMPhase_24"},    {289, "ModulatorPartial_12"}, {422, "Modulator_9_Partial_1"},
                          {423, "Modulator_9_Partial_1"}, {424, "Modulator_9_Partial_2"}, {435, "Modulator_10_Source"},
                          {626, "Modulator_21_Partial_12"}, {627, "PartialSelected"}, {655, "Partial_MPhase"},
                          {669, "Write_Select"},        {670, "Prefs_LinkPS"},       {677, "TyndalAllSoundsOff"},
                          {702, "Audio_RM_12"},         {703, "EnvelopeData"},       {704, "PartialVolume 1"},
                          {860, "PartialMPhase_24 1"},  {861, "PartialVolume 2"},    {2587, "PartialMPhase_24 12"},
                          {2588, "Partial 1 Frame 0"},  {3199, "Partial 12 Frame 50"}, {3200, "FrameEnable 0"},
                          {3251, "FrameDelay 0"},       {4015, "FrameMPhase 50"}};
    for (const Case& c : cases)
        EXPECT_STREQ(rows[c.row].name, c.name) << c.row;

    // The repeat reads exactly like the row before it.
    EXPECT_EQ(std::memcmp(&rows[422].minimum, &rows[423].minimum, sizeof(TyndalParamRow) - sizeof(const char*)), 0);
    EXPECT_EQ(rows[422].owner, 9);
    EXPECT_EQ(rows[435].owner, 10);
}

TEST(ParamTable, CopiesFollowTheirTemplates)
{
    const TyndalParamRow* rows = ParamTable();
    // Per-partial copies of the selected partial's Partial and harmonic rows.
    for (int p = 1; p <= 12; ++p) {
        for (int pos = 0; pos < kPartialBlockRows; ++pos) {
            // Copies are grouped by partial. The fixed rows give 157 rows a block: PartialVolume 1
            // is row 704 and PartialVolume 2 is row 861.
            const TyndalParamRow& copy = rows[kRowPartialCopies + kPartialBlockRows * (p - 1) + pos];
            // A block joins two separate template ranges: positions 0 to 60 come from the Partial
            // rows, and position 61 is the first harmonic row.
            const int templateRow = pos < 61 ? kRowPartial + pos : kRowHarmonics + pos - 61;
            const TyndalParamRow& t = rows[templateRow];
            ASSERT_EQ(std::string(copy.name), std::string(t.name) + " " + std::to_string(p)) << p << " " << pos;
            EXPECT_EQ(copy.minimum, t.minimum);
            EXPECT_EQ(copy.maximum, t.maximum);
            EXPECT_EQ(copy.stepCount, t.stepCount);
            EXPECT_EQ(copy.family, t.family);
            EXPECT_EQ(copy.index, t.index);
            EXPECT_EQ(copy.owner, p);
            EXPECT_EQ(ParamDecimals(templateRow), ParamDecimals(kRowPartialCopies + kPartialBlockRows * (p - 1) + pos));
        }
        for (int f = 0; f <= 50; ++f) {
            // Frame data also runs partial by partial, 51 frames each: partial 12, frame 50 is
            // 2588 + 51 * 11 + 50 = 3199.
            const TyndalParamRow& r = rows[kRowFrameData + 51 * (p - 1) + f];
            EXPECT_EQ(r.family, kFamilyFrameData);
            EXPECT_EQ(r.kind, kTyndalKindData);
            EXPECT_EQ(r.dataSize, 448);
            EXPECT_EQ(r.owner, p);
            EXPECT_EQ(r.index, f);
        }
    }
    // Per-frame copies of the selected frame's rows.
    for (int i = 0; i < 16; ++i) {
        const TyndalParamRow& t = rows[kRowFrame + i];
        for (int f = 0; f <= 50; ++f) {
            // Here the grouping is the other way round, all 51 frames of one setting before the
            // next: FrameDelay 0 is 3200 + 51 = 3251.
            const TyndalParamRow& copy = rows[kRowFrameCopies + 51 * i + f];
            ASSERT_EQ(std::string(copy.name), std::string(t.name) + " " + std::to_string(f));
            EXPECT_EQ(copy.minimum, t.minimum);
            EXPECT_EQ(copy.maximum, t.maximum);
            EXPECT_EQ(copy.stepCount, t.stepCount);
            EXPECT_EQ(copy.owner, 1);
            EXPECT_EQ(copy.index, i);
            EXPECT_EQ(copy.frame, f);
            // The length 15 takes in the terminating null, so this matches the whole name and not
            // just a prefix.
            if (std::strncmp(t.name, "FrameLoopFrame", 15) == 0) {
                EXPECT_EQ(copy.stepCount, 51);
            }
            if (std::strncmp(t.name, "FrameTuning", 12) == 0) {
                EXPECT_EQ(copy.minimum, -125.0f);
                EXPECT_EQ(copy.maximum, 125.0f);
            }
        }
    }
    // Modulator blocks start where the repeat says.
    for (int k = 1; k <= 21; ++k) {
        // Blocks are 16 rows, but the ninth has the repeated row, so later ones start one further
        // on: 9 starts at 418, 10 at 435 instead of 434.
        const int start = k <= 9 ? 290 + 16 * (k - 1) : 291 + 16 * (k - 1);
        EXPECT_EQ(std::string(rows[start].name), "Modulator_" + std::to_string(k) + "_Source");
        EXPECT_EQ(rows[start].owner, k);
    }
}

TEST(ParamTable, BuildReportsATooSmallPool)
{
    // One row more than the count, as the terminator is written too.
    std::vector<TyndalParamRow> rows(kParamCount + 1);
    std::vector<signed char> decimals(kParamCount);
    std::vector<char> pool(kParamNamePoolSize);
    EXPECT_EQ(BuildParamTable(rows.data(), decimals.data(), pool.data(), 1000), -1);
    // The same buffers serve again after the failed build, so a full build must not depend on what
    // they held.
    ASSERT_EQ(BuildParamTable(rows.data(), decimals.data(), pool.data(), kParamNamePoolSize), kParamCount);
    EXPECT_EQ(rows[kParamCount].name, nullptr);
    EXPECT_STREQ(rows[4015].name, "FrameMPhase 50");
}

} // namespace

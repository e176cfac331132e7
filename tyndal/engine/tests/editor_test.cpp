// Writing rows: the selection, the owner-0 targets, linked values, frame
// records and modulator codes.
#include "CTyndalWorker.h"
#include "TyndalParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace Tyndal;

namespace {

struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    int Row(const char* name)
    {
        const int row = e->FindParameter(name);
        EXPECT_NE(row, 0) << name;
        return row;
    }
    void Set(const char* name, float v) { e->SetParameterValue(Row(name), v); }
    float Get(const char* name) { return e->GetParameterValue(Row(name)); }
};

TEST(Editor, OwnerZeroRowsWriteTheirTargets)
{
    Engine e;
    // No partial selected: nothing changes and the host control snaps back.
    e.Set("PartialSelected", 0.0f);
    EXPECT_FALSE(e.e->singlePartial());
    EXPECT_EQ(e.Get("PartialSelected"), 0.0f);
    e.e->SetParameterValue(101, 0.7f);
    for (int p = 0; p < kPartials; ++p)
        EXPECT_EQ(e.e->timbre().partials[p].values[0], 0.0f) << p;
    EXPECT_EQ(e.e->partialMirror().current[0], 0.0f);
    EXPECT_EQ(e.e->partialMirror().reported[0], 0.7f);

    // Partial 3 selected: row 101 writes it, and row 1018 reads the same.
    e.Set("PartialSelected", 0.25f);
    EXPECT_EQ(e.e->selectedPartial(), 2);
    e.e->SetParameterValue(101, 0.7f);
    EXPECT_EQ(e.e->GetParameterName(1018), std::string("PartialVolume 3"));
    EXPECT_EQ(e.e->GetParameterValue(1018), 0.7f);
    EXPECT_EQ(e.e->GetParameterValue(101), 0.7f);
    EXPECT_EQ(e.e->timbre().partials[0].values[0], 0.0f);
    EXPECT_NE(e.e->timbre().partials[2].reportMask & 1u, 0u);

    // An explicit owner writes only its partial; the mirror follows the shown one.
    e.Set("PartialPan 5", 0.25f);
    EXPECT_EQ(e.e->timbre().partials[4].values[3], 0.25f);
    EXPECT_EQ(e.e->GetParameterValue(e.Row("PartialPan")), 0.5f);
    e.Set("PartialPan 3", 0.125f);
    EXPECT_EQ(e.e->GetParameterValue(e.Row("PartialPan")), 0.125f);
}

TEST(Editor, SelectionRulesAndValueLimits)
{
    Engine e;
    struct Case {
        float value;
        int partial; // expected selection afterwards
    };
    const Case cases[] = {{0.25f, 2}, {1.5f, 2}, {-0.1f, 2}, {std::numeric_limits<float>::quiet_NaN(), 2},
                          {1.0f, 11}, {1.0f / 12.0f, 0}};
    for (const Case& c : cases) {
        e.Set("PartialSelected", c.value);
        EXPECT_TRUE(e.e->singlePartial()) << c.value;
        EXPECT_EQ(e.e->selectedPartial(), c.partial) << c.value;
    }
    e.Set("FrameSelected", 0.5f);
    EXPECT_FLOAT_EQ(e.Get("FrameSelected"), 0.5f);

    // Value rows clamp to 0..1 and refuse NaN.
    e.Set("OverallVolume", 2.0f);
    EXPECT_EQ(e.Get("OverallVolume"), 1.0f);
    e.Set("OverallVolume", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.Get("OverallVolume"), 1.0f);
    e.Set("OverallVolume", -3.0f);
    EXPECT_EQ(e.Get("OverallVolume"), 0.0f);
    e.Set("PartialVibratoWave", 7.0f);
    EXPECT_EQ(e.e->timbre().partials[0].derived.vibrato.wave, 5);
}

TEST(Editor, LinkedValues)
{
    Engine e;
    // Keyboard points stay ordered.
    e.Set("PartialKBDEnvIn", 0.5f);
    e.Set("PartialKBDEnvStart", 0.8f);
    EXPECT_EQ(e.Get("PartialKBDEnvIn"), 0.8f);
    EXPECT_EQ(e.Get("PartialKBDEnvOut"), 1.0f);
    e.Set("PartialXFadeEnd", 0.2f);
    EXPECT_EQ(e.Get("PartialXFadeOut"), 0.2f);
    EXPECT_EQ(e.Get("PartialXFadeStart"), 0.0f);

    // Peak and sustain follow each other only with Prefs_LinkPS and no initial decay.
    e.Set("PartialVEnvPeak", 0.4f);
    EXPECT_EQ(e.Get("PartialVEnvSust"), 1.0f);
    e.Set("Prefs_LinkPS", 1.0f);
    EXPECT_EQ(e.Get("Prefs_LinkPS"), 1.0f);
    e.Set("PartialVEnvPeak", 0.3f);
    EXPECT_EQ(e.Get("PartialVEnvSust"), 0.3f);
    e.Set("PartialIEnvSust", 0.6f);
    EXPECT_EQ(e.Get("PartialIEnvPeak"), 0.6f);
    e.Set("PartialVEnvIDecay", 0.5f);
    e.Set("PartialVEnvPeak", 0.9f);
    EXPECT_EQ(e.Get("PartialVEnvSust"), 0.3f);

    // Vibrato depths follow each other with the link on (its default).
    e.Set("PartialVibratoLink", 0.0f);
    e.Set("PartialVibratoCDepth", 0.2f);
    EXPECT_EQ(e.Get("PartialVibratoMDepth"), 0.0f);
    e.Set("PartialVibratoLink", 1.0f);
    e.Set("PartialVibratoMDepth", 0.6f);
    EXPECT_EQ(e.Get("PartialVibratoCDepth"), 0.6f);
}

TEST(Editor, ModulatorCodesAndAmounts)
{
    Engine e;
    e.Set("Modulator_2_Source", 1.0f / 9.0f);
    EXPECT_EQ(e.e->timbre().modulators[1].source, 7.0f / 64.0f);
    EXPECT_FLOAT_EQ(e.Get("Modulator_2_Source"), 1.0f / 9.0f);
    e.Set("Modulator_2_Destination", 1.0f);
    EXPECT_EQ(e.e->timbre().modulators[1].destination, 31.0f / 64.0f);
    // The plain value of these rows is the code.
    EXPECT_FLOAT_EQ(e.e->ValueToPlain(e.Row("Modulator_2_Source"), 7.0f / 64.0f), 7.0f);

    // The repeated row writes the same amount as the row before it.
    e.e->SetParameterValue(423, 0.75f);
    EXPECT_EQ(e.e->GetParameterValue(422), 0.75f);

    // Owner-0 rows need a selected modulator.
    e.Set("ModulatorCurve", 0.25f);
    EXPECT_EQ(e.e->timbre().modulators[0].curve, 1.0f);
    e.Set("ModulatorSelected", 0.05f);
    EXPECT_FLOAT_EQ(e.Get("ModulatorSelected"), 0.05f);
    EXPECT_FLOAT_EQ(e.Get("ModulatorSource"), 1.0f / 9.0f);
    e.Set("ModulatorCurve", 0.25f);
    EXPECT_EQ(e.e->timbre().modulators[0].curve, 0.25f);
}

TEST(Editor, FrameRecordsAndFrameRows)
{
    Engine e;
    const int row = e.Row("Partial 2 Frame 5");
    TyndalFrame record{};
    record.values[0] = 1.0f;
    record.values[6] = 0.25f;
    record.carrierCoefficients[3] = 0.5f;
    int size = 447;
    EXPECT_FALSE(e.e->SetParameterData(row, &record, &size));
    EXPECT_EQ(size, 0);
    size = sizeof(record);
    ASSERT_TRUE(e.e->SetParameterData(row, &record, &size));
    TyndalFrame back{};
    size = sizeof(back);
    ASSERT_TRUE(e.e->GetParameterData(row, &back, &size));
    EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);

    // An all-zero record resets the frame to its defaults.
    const TyndalFrame zero{};
    size = sizeof(zero);
    ASSERT_TRUE(e.e->SetParameterData(row, &zero, &size));
    const TyndalFrame& f = e.e->timbre().partials[1].frames[5];
    EXPECT_EQ(f.values[0], 0.0f);
    EXPECT_EQ(f.values[2], 0.6f);
    EXPECT_EQ(f.carrierCoefficients[0], 1.0f);

    // Frame 0 takes its harmonics into the partial's own arrays.
    TyndalFrame first{};
    first.values[0] = 1.0f;
    first.modulatorPhases[2] = 0.5f;
    size = sizeof(first);
    ASSERT_TRUE(e.e->SetParameterData(e.Row("Partial 1 Frame 0"), &first, &size));
    EXPECT_EQ(e.Get("PartialMPhase_3 1"), 0.5f);
    EXPECT_EQ(e.Get("PartialMPhase_3"), 0.5f);
    EXPECT_NE(e.e->timbre().partials[0].harmonicReportMasks[3] & 4u, 0u);

    // Frame rows of each frame address the selected partial.
    e.Set("FrameVolume 7", 0.5f);
    EXPECT_EQ(e.e->timbre().partials[0].frames[7].values[6], 0.5f);
    e.Set("FrameSelected", 0.14f); // frame 7
    e.Set("FrameLoop", 1.0f);
    EXPECT_EQ(e.e->timbre().partials[0].frames[7].values[8], 1.0f);

    // Harmonic rows of owner 0 write the selected frame.
    e.Set("PartialCCoeff_2", 0.3f);
    EXPECT_EQ(e.e->timbre().partials[0].frames[7].carrierCoefficients[1], 0.3f);
}

TEST(Editor, TextsAndPerformance)
{
    Engine e;
    const int name = e.Row("TimbreName");
    int size = 4;
    ASSERT_TRUE(e.e->SetParameterData(name, "Bell", &size));
    char text[16] = {};
    size = sizeof(text);
    ASSERT_TRUE(e.e->GetParameterData(name, text, &size));
    EXPECT_EQ(std::string(text, size), "Bell");
    // A text starting with a zero byte empties the name; the null string ignores writes.
    size = 3;
    ASSERT_TRUE(e.e->SetParameterData(name, "\0ab", &size));
    size = sizeof(text);
    ASSERT_TRUE(e.e->GetParameterData(name, text, &size));
    EXPECT_EQ(size, 0);
    size = 3;
    EXPECT_TRUE(e.e->SetParameterData(e.Row("TimbreNullString"), "abc", &size));
    EXPECT_EQ(size, 0);

    EXPECT_FALSE(e.e->releaseAllRequested());
    e.Set("TyndalAllNotesOff", 0.5f);
    EXPECT_FALSE(e.e->releaseAllRequested());
    e.Set("TyndalAllNotesOff", 1.0f);
    EXPECT_TRUE(e.e->releaseAllRequested());
    EXPECT_FALSE(e.e->killAllRequested());
    e.Set("TyndalAllSoundsOff", 1.0f);
    EXPECT_TRUE(e.e->killAllRequested());
}

} // namespace

// Value mapping of the rows and their display texts.
#include "CTyndalWorker.h"
#include "TyndalValueMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Tyndal;

namespace {

// The block is declared before the engine because members are built in order and the engine is
// given the block's address. For the same reason it is destroyed after the engine.
struct Fixture {
    TyndalOverallBlock block;
    CTyndalWorker engine{&block};
    int Row(const char* name)
    {
        const int row = engine.FindParameter(name);
        // A result of 0 means the name was not found. The check records a failure with the name
        // but does not end the test, so the row is returned either way.
        EXPECT_NE(row, 0) << name;
        return row;
    }
};

TEST(ValueMap, RowMappingsInDisplayUnits)
{
    Fixture f;
    enum Direction { ToPlain, ToValue };
    struct Case {
        const char* row;
        Direction direction;
        float input;
        float expected;
        // A tolerance of 0 demands exactly equal floats; the small ones leave room for rounding in
        // the arithmetic.
        float tolerance;
    };
    // OverallVolume spans -50 to 0, so 0.2 gives -50 + 0.2 * 50 = -40, and -45 maps back to 5 / 50
    // = 0.1. PartialOctave at 0.75 is entry 6 on a scale of 0..8, which holds 440. PartialCPhase_3
    // expects 89 / 250 because entry 89 of the phase curve is 144. TimbrePortRate is bent: 0.45,
    // 0.5 and 0.6 give 0.375, 0.5 and 1.0, which no single straight line fits.
    const Case cases[] = {
        {"OverallVolume", ToPlain, 0.0f, -50.0f, 0},
        {"OverallVolume", ToPlain, 0.2f, -40.0f, 0},
        {"OverallVolume", ToPlain, 0.5f, -25.0f, 0},
        {"OverallVolume", ToPlain, 1.0f, 0.0f, 0},
        {"OverallVolume", ToValue, -45.0f, 0.1f, 1e-6f},
        {"OverallVolume", ToValue, -25.0f, 0.5f, 1e-6f},
        {"OverallNoise", ToPlain, 0.0f, -101.0f, 0},
        {"OverallNoise", ToPlain, 1.0f, -20.0f, 0},
        {"OverallNoise", ToValue, -101.0f, 0.0f, 0},
        {"OverallNoise", ToValue, -20.0f, 1.0f, 0},
        {"OverallPan", ToPlain, 0.0f, -63.0f, 0},
        {"OverallPan", ToPlain, 0.5f, 0.0f, 0},
        {"OverallPan", ToValue, 63.0f, 1.0f, 1e-6f},
        {"OverallTune", ToPlain, 1.0f, 125.0f, 0},
        {"OverallScaleBTran", ToPlain, 1.0f, 11.0f, 0},
        {"DefaultPolyphony", ToPlain, 1.0f, 3.0f, 0},
        {"TimbrePortRate", ToPlain, 0.5f, 0.5f, 1e-6f},
        {"TimbrePortRate", ToPlain, 0.6f, 1.0f, 1e-6f},
        {"TimbrePortRate", ToPlain, 0.45f, 0.375f, 1e-6f},
        {"TimbrePortRate", ToValue, 40.0f, 1.0f, 0},
        {"TimbrePortRate", ToValue, 1.0f, 0.6f, 1e-6f},
        {"TimbrePortRate", ToValue, -1.0f, 0.0f, 0},
        {"TimbreRepeatBPM", ToPlain, 0.5f, 1.0f, 0},
        {"TimbrePolyphony", ToPlain, 0.75f, 3.0f, 0},
        {"PartialOctave", ToPlain, 0.75f, 440.0f, 0},
        {"PartialVEnvPeak", ToPlain, 0.8f, 50.0f, 1e-4f},
        {"PartialVEnvPeak", ToValue, 50.0f, 0.8f, 1e-6f},
        {"PartialIEnvPeak", ToPlain, 1.0f, 1000.0f, 0},
        {"PartialTremoloPhase", ToPlain, 1.0f, 360.0f, 0},
        {"PartialCPhase_3", ToValue, 144.0f, 89.0f / 250.0f, 1e-6f},
        {"FrameTranspose", ToPlain, 0.0f, -48.0f, 0},
        {"FrameLoopFrame 7", ToPlain, 1.0f, 50.0f, 0},
        {"ModulatorSource", ToPlain, 0.5f, 32.0f, 0},
        // Zero-step rows pass unchanged through the interface.
        {"TimbreNormalize", ToPlain, 0.3f, 0.3f, 0},
        {"ModulatorPartial_1", ToPlain, 0.3f, 0.3f, 0},
        {"ModulatorPartial_1", ToValue, -1.0f, -1.0f, 0},
        {"TyndalPitchBend", ToPlain, 0.7f, 0.7f, 0},
        {"Partial 1 Frame 0", ToPlain, 0.7f, 0.7f, 0},
    };
    for (const Case& c : cases) {
        const int row = f.Row(c.row);
        const float got = c.direction == ToPlain ? f.engine.ValueToPlain(row, c.input)
                                                 : f.engine.PlainToValue(row, c.input);
        EXPECT_NEAR(got, c.expected, c.tolerance) << c.row << (c.direction == ToPlain ? " to plain " : " to value ")
                                                  << c.input;
    }
}

// The last argument chooses the units: true for display, false for the numbers the engine computes
// with. Rows are counted within their family here, unlike the rows the fixture finds by name.
TEST(ValueMap, EngineUnitsOfTheFreeFunction)
{
    // The timbre files map ModulatorPartial to -1..1 in display units only.
    EXPECT_EQ(FamilyToPlain(kFamilyModulatorPartial, 0, 0.0f, true), -1.0f);
    // The display stretch is 2 * v - 1, so 0 and 1 reach the two ends, while 0.25 in engine units
    // comes back untouched.
    EXPECT_EQ(FamilyToPlain(kFamilyModulatorPartial, 0, 1.0f, true), 1.0f);
    EXPECT_EQ(FamilyToPlain(kFamilyModulatorPartial, 0, 0.25f, false), 0.25f);
    EXPECT_EQ(FamilyToValue(kFamilyModulatorPartial, 0, -1.0f, true), 0.0f);
    // The same stretch applies to this timbre row: 2 * 0.75 - 1 = 0.5 for display, and plain 0.75
    // otherwise.
    EXPECT_EQ(FamilyToPlain(kFamilyTimbre, 50, 0.75f, true), 0.5f);
    EXPECT_EQ(FamilyToPlain(kFamilyTimbre, 50, 0.75f, false), 0.75f);
    // Volume, noise and pan give gains and -1..1.
    EXPECT_FLOAT_EQ(FamilyToPlain(kFamilyOverall, 0, 1.0f, false), 1.0f);
    // A value of 0.2 is -40 on the display scale, and as a gain that is 10^(-40 / 20) = 0.01. The
    // next check goes back from the gain to 0.2.
    EXPECT_FLOAT_EQ(FamilyToPlain(kFamilyOverall, 0, 0.2f, false), 0.01f);
    EXPECT_FLOAT_EQ(FamilyToValue(kFamilyOverall, 0, 0.01f, false), 0.2f);
    // The noise range ends at -20 rather than 0, so its top value is a gain of 0.1 and not 1.
    EXPECT_FLOAT_EQ(FamilyToPlain(kFamilyOverall, 5, 1.0f, false), 0.1f);
    EXPECT_FLOAT_EQ(FamilyToPlain(kFamilyPartial, 3, 1.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(FamilyToValue(kFamilyPartial, 3, -1.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(FamilyToPlain(kFamilyFrame, 6, 0.8f, false), 0.5f);
    EXPECT_FLOAT_EQ(FamilyToValue(kFamilyFrame, 6, 0.5f, false), 0.8f);
    // Timbre and Partial volumes keep the linear stretch unquantised.
    const float timbre = FamilyToPlain(kFamilyTimbre, 0, 0.1000003f, true);
    // The input stretches to about -44.999985, which a float can still tell from -45. The two
    // families must therefore give different results, which they would not if both rounded alike.
    EXPECT_NE(timbre, FamilyToPlain(kFamilyOverall, 0, 0.1000003f, true));
}

TEST(ValueMap, CurvesAndInverseLookup)
{
    const ValueCurves& c = Curves();
    // The bottom of the curve is true silence; -50 dB taken literally would leave a gain of about
    // 0.003.
    EXPECT_EQ(c.volume[0], 0.0f);
    EXPECT_FLOAT_EQ(c.volume[100], 0.01f);
    EXPECT_FLOAT_EQ(c.volume[500], 1.0f);
    // Entry i of the noise curve stands for i - 101 dB: entry 1 is -100 dB or 0.00001, entry 61 is
    // -40 dB or 0.01, and entry 81 is -20 dB or 0.1.
    EXPECT_FLOAT_EQ(c.noise[1], 0.00001f);
    EXPECT_FLOAT_EQ(c.noise[61], 0.01f);
    EXPECT_FLOAT_EQ(c.noise[81], 0.1f);
    EXPECT_FLOAT_EQ(c.phase[89], 144.0f);
    EXPECT_FLOAT_EQ(c.percent[127], 50.5f);
    EXPECT_FLOAT_EQ(c.octave[6], 440.0f);
    // Finding a position from a gain needs a curve that does not fall. Equal neighbours are
    // allowed, and the assertion stops at the first drop.
    for (int i = 1; i < kVolumeCurveSize; ++i)
        ASSERT_GE(c.volume[i], c.volume[i - 1]) << i;

    // Halves round away from zero on both sides. Rounding to even would give 2 and -2 here.
    EXPECT_EQ(Q(2.5, 1), 3.0f);
    EXPECT_EQ(Q(-2.5, 1), -3.0f);
    // A number below the first entry, 6.875, is held at position 0 instead of being extrapolated.
    EXPECT_EQ(InverseLookup(c.octave, 9, 1.0f), 0.0f);
    EXPECT_EQ(InverseLookup(c.octave, 9, 6.875f), 0.0f);
    EXPECT_EQ(InverseLookup(c.octave, 9, 440.0f), 0.75f);
    // 660 lies halfway between entry 6 (440) and entry 7 (880), so the position is 6.5 of 8 steps:
    // nine entries have eight gaps.
    EXPECT_FLOAT_EQ(InverseLookup(c.octave, 9, 660.0f), 6.5f / 8.0f);
    EXPECT_EQ(InverseLookup(c.octave, 9, 5000.0f), 1.0f);
    // Lookup is passed 8 for the curve that InverseLookup takes as 9. A negative position yields
    // the first entry.
    EXPECT_EQ(Lookup(c.octave, 8, -0.5f), 6.875f);
}

TEST(ValueMap, DisplayTexts)
{
    Fixture f;
    struct Case {
        const char* row;
        float plain;
        // When a width is given, the text has intWidth + 1 + totalExtra characters, the sign
        // counting towards intWidth. With 3 and 2 the number 3 becomes six characters, filled up
        // with ".00" or, when padWithSpaces is set, with three spaces. Widths of 0 give the
        // shortest text.
        int intWidth, totalExtra, padWithSpaces;
        const char* text;
    };
    const Case cases[] = {
        {"OverallPan", 0.0f, 0, 0, 0, "0.0"},
        {"OverallVolume", 12.5f, 0, 0, 0, "12.5"},
        {"OverallVolume", 12.0f, 0, 0, 0, "12.0"},
        {"OverallVolume", 0.005f, 0, 0, 0, "0.005"},
        {"OverallVolume", -25.0f, 0, 0, 0, "-25.0"},
        {"OverallVolume", -0.0004f, 0, 0, 0, "0.0"}, // rounds to zero: not negative
        {"OverallVolume", 0.0015f, 0, 0, 0, "0.002"}, // half up
        {"PartialChorusF", -0.1f, 0, 0, 0, "-0.1"},
        {"PartialTune", 3.25f, 0, 0, 0, "3.25"},
        {"DefaultPolyphony", 3.0f, 0, 0, 0, "3"},
        {"DefaultPolyphony", 3.0f, 3, 2, 0, "  3.00"},
        {"DefaultPolyphony", 3.0f, 3, 2, 1, "  3   "},
        {"DefaultPolyphony", -5.0f, 3, 0, 1, " -5 "},
        {"OverallVolume", 7.5f, 3, 4, 1, "  7.5   "},
        {"OverallVolume", 7.5f, 3, 4, 0, "  7.5000"},
        {"DefaultPolyphony", 1.0f, 30, 0, 1, "                             1 "}, // 31 characters
        {"DefaultPolyphony", 1.0f, 30, 1, 1, ""}, // 32 characters: left empty
        {"OverallVolume", 1e30f, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        char text[32];
        // The filler makes a byte that FormatPlain leaves unwritten visible to the loop below.
        std::memset(text, 'x', sizeof(text));
        const int length = f.engine.FormatPlain(f.Row(c.row), text, c.plain, c.intWidth, c.totalExtra,
                                                c.padWithSpaces);
        const std::string expected = c.text;
        EXPECT_EQ(std::string(text), expected) << c.row << " " << c.plain;
        // The returned length excludes the terminating zero, and it is 0 where the text does not
        // fit in 32 bytes.
        EXPECT_EQ(length, static_cast<int>(expected.size()));
        // Every byte after the text is zero.
        for (size_t i = expected.size(); i < sizeof(text); ++i)
            ASSERT_EQ(text[i], 0) << c.row << " byte " << i;
    }
}

TEST(MidiOut, HoldsAThousandEventsAndDropsTheRest)
{
    Fixture f;
    for (int i = 0; i < 1001; ++i)
        f.engine.QueueMidiOut(0x90, static_cast<uint8_t>(i & 0x7F), 100);
    EXPECT_EQ(f.engine.midiOutCount, 1000);
    const TyndalMidiOutEvent* events = nullptr;
    // Fetching hands over the events and empties the queue in one call, yet the events stay
    // readable through the pointer afterwards.
    EXPECT_EQ(f.engine.GetMidiOut(&events), 1000);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events[999].length, 3);
    // 999 & 0x7F is 103. Had the oldest event been dropped instead of the newest, this slot would
    // hold 1000 & 0x7F = 104.
    EXPECT_EQ(events[999].bytes[1], 999 & 0x7F);
    EXPECT_EQ(events[999].bytes[3], 0);
    EXPECT_EQ(f.engine.midiOutCount, 0);
    EXPECT_EQ(f.engine.GetMidiOut(&events), 0);
}

} // namespace

/*
 * Checks the display text of parameters against literal strings. Each case starts from the default
 * patch, overrides a few stored values and formats one index. The same cases run under the
 * starting locale and under one with a decimal comma, so the text must not depend on the process
 * locale. A last test drives the indexes with extreme values and counts allocations.
 */
#include "params/ParameterText.h"
#include "params/DefaultPatch.h"
#include "params/ParameterCurves.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Norvane::Pelloran;

namespace {

// A null expected string skips the comparison in the table loop, but Text still runs its buffer
// checks for that row.
struct TextCase {
    uint32_t index;
    std::vector<std::pair<uint32_t, float>> stored; // parameter, stored value
    const char* expected;
};

// Formats one index on a fresh default block with the given overrides applied. It also checks that
// the rest of the buffer after the text is zeroed.
std::string Text(uint32_t index, const std::vector<std::pair<uint32_t, float>>& stored)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    // An overridden parameter must have a slot: SlotOf gives -1 for one without, which is no valid
    // array index.
    for (const auto& [parameter, value] : stored)
        block.slots[SlotOf(parameter)] = value;
    char text[kParameterTextSize];
    // Fills the buffer with a visible byte so that a tail left unwritten shows up in the loop
    // below.
    std::memset(text, 'x', sizeof(text));
    FormatParameterText(block, index, text);
    for (size_t i = std::strlen(text); i < sizeof(text); ++i)
        EXPECT_EQ(text[i], '\0') << "byte " << i << " of " << index;
    // The return type is std::string, so the characters are copied out before the local buffer
    // ends.
    return text;
}

const float kSixth = 1.0f / 6.0f;      // lies above 1/6
const float kFiveSixths = 5.0f / 6.0f; // lies below 5/6
const float kBelowSixth = std::nextafter(kSixth, 0.0f);
const float kBelow02 = std::nextafter(0.2f, 0.0f);

// Several texts depend on more than their own parameter. Index 224 reads as a tempo factor when
// 385 is 1, as Hz when it is 0 or 0.5. Indexes such as 831 and 833 take their text from other
// parameters, here 63 with 498, and 61. The tempo switches differ in sense: 385 and 386 select
// tempo at 1, 384 and 388 at 0.
std::vector<TextCase> Cases()
{
    // For 344, 0.3 * 47 = 14.1 reads as 15 semi-tones and 0.5 * 47 = 23.5 as 24, shown as 2
    // octaves. Index 273 runs opposite to 224: its 0 is Tempo*8 and its 1 is Tempo/9. Trailing
    // blanks count, as in the text for 292.
    return {
        {3, {{3, 1.0f}}, "Note Hold"},
        {3, {{3, 0.999f}}, nullptr}, // a time, checked below
        {18, {{18, 1.0f}}, "483000.00 ms"},
        {0, {{0, 0.0f}}, "0.00 ms"},
        {224, {{385, 1.0f}, {224, 0.0f}}, "Tempo/8"},
        {224, {{385, 1.0f}, {224, 1.0f}}, "Tempo*9"},
        {230, {{386, 1.0f}, {230, 0.1f}}, "Tempo/7"},
        {236, {{388, 0.0f}, {236, 0.5f}}, "Tempo*2"},
        {273, {{384, 0.0f}, {273, 0.0f}}, "Tempo*8"},
        {273, {{384, 0.0f}, {273, 1.0f}}, "Tempo/9"},
        {362, {{362, 0.05f}}, "Stop"},
        {362, {{362, 0.95f}}, "Random"},
        {362, {{362, 1.05f}}, "Random"},
        {362, {{362, 0.35f}}, "Step 3"},
        {64, {{64, 0.5f}, {62, 0.5f}}, "+0 semi-tones, Fine : 1.0000"},
        {62, {{64, 0.0f}, {62, 1.0f}}, "-12 semi-tones, Fine : 1.0595"},
        {344, {{344, 0.0f}}, "1 semi-tone"},
        {344, {{344, 1.0f}}, "4 octaves"},
        {344, {{344, 11.0f / 47.0f}}, "1 octave"},
        {344, {{344, 0.5f}}, "2 octaves"},
        {344, {{344, 0.3f}}, "15 semi-tones"},
        {831, {{63, 11.0f / 24.0f}, {498, 0.0f}}, "-1 octaves + fifth"},
        {846, {{96, 11.0f / 24.0f}, {507, 0.0f}}, "0 octaves + fifth"},
        {831, {{63, 0.5f}, {498, 0.0f}}, "0 octaves"},
        {846, {{96, 0.5f}, {507, 0.0f}}, "0 octaves"},
        {831, {{63, 0.75f}, {498, 0.51f}}, "+6 semi-tones"},
        {832, {{498, 0.51f}}, "semi-tones"},
        {862, {{516, 0.2f}}, "octave-fifth"},
        {409, {{453, 0.5f}}, "Teague Vcf"},
        {409, {{453, 1.0f}, {409, 0.0f}}, "BandReject"},
        {409, {{453, 1.0f}, {409, 0.5f}}, "BandPass"},
        {409, {{453, 0.0f}, {409, 0.5f}}, "HighPass 12dB"},
        {410, {{457, 1.0f}}, "Teague Vcf"},
        {411, {{461, 0.0f}, {411, 1.0f}}, "Bell 12dB"},
        {524, {}, ""},
        {525, {}, ""},
        {177, {{177, 0.5f}}, "0.50"},
        {588, {}, ""},
        {63, {}, ""},
        {874, {}, ""},
        {5000, {}, ""},
        // Sixths and fifths compared in double precision, quarters in single.
        {391, {{391, kBelowSixth}}, "Low: 10 octaves below"},
        {391, {{391, kSixth}}, "2 octaves below"},
        {391, {{391, kFiveSixths}}, "1 octave above"},
        {391, {{391, 1.0f}}, "2 octaves above"},
        {389, {{389, kBelow02}}, "1"},
        {389, {{389, 0.2f}}, "2"},
        {829, {{496, kBelow02}}, "LFO"},
        {829, {{496, 0.2f}}, "No"},
        {829, {{496, 1.0f}}, "K4"},
        {454, {{454, 0.75f}}, "K3"},
        {455, {{455, 0.25f}}, "S1"},
        {316, {{316, 0.75f}}, "o"},
        {348, {{348, 0.5f}}, "Middle"},
        {349, {{349, 0.5f}}, "12-stages"},
        {708, {{708, 1.0f}}, "series"},
        {757, {{757, 0.2f}}, "short"},
        // Units and formats.
        {161, {{161, 0.25f}}, "R:0.25  L:0.75"},
        {292, {{292, 0.5f}}, "0.50 "},
        {15, {{15, 1.0f}}, "1.0000 ms"},
        {7, {{7, 0.5f}}, "0.0000"},
        {839, {{65, 0.0f}}, "-1.0000"},
        {6, {{6, 0.75f}}, "0.00 dB"},
        {174, {{174, 0.5f}}, "0.00"},
        {173, {{173, 0.5f}}, "0.00 dB"},
        {40, {{40, 1.0f}}, "22045.00 Hz"},
        {243, {{243, 0.0f}}, "-1.00"},
        {249, {{249, 0.5f}}, "0 semi-tones"},
        {272, {{272, 0.0f}}, "-12 semi-tones"},
        {294, {{294, 1.0f}, {757, 0.0f}}, "30.00 ms"},
        {294, {{294, 1.0f}, {757, 1.0f}}, "300.00 ms"},
        {310, {{389, 0.0f}, {310, 1.0f}}, "1024.00 Hz"},
        {310, {{389, 1.0f}, {310, 0.5f}}, "0.00 Hz"},
        {469, {{469, 0.8f}}, "3.0000"},
        {224, {{385, 0.0f}, {224, 1.0f}}, "1.0000 Hz"},
        {224, {{385, 0.5f}, {224, 1.0f}}, "20.00 Hz"},
        {833, {{61, 1.0f}}, "0.50"},
        {343, {{343, 0.5f}}, "1.0000"},
        // A stored value from a foreign chunk prints whole and stays in the buffer.
        {342, {{342, 3.0e38f}}, nullptr},
    };
}

// Shared by both locale tests, so the expected strings with their decimal points hold for each.
void ExpectAllCases()
{
    for (const TextCase& c : Cases()) {
        const std::string text = Text(c.index, c.stored);
        if (c.expected) {
            EXPECT_EQ(text, c.expected) << "parameter " << c.index;
        }
    }
    // printf's own rendering in the C locale of the same numbers.
    EXPECT_EQ(Text(3, {{3, 0.999f}}), "481505.09 ms");
    EXPECT_EQ(Text(0, {{0, 1.0f}}), "265063.50 ms");
    // The value is close to the largest float, so its digits are many. The bound on the length and
    // the unit at the end show that the text was not cut off.
    const std::string huge = Text(342, {{342, 3.0e38f}});
    EXPECT_LT(huge.size(), 60u);
    EXPECT_EQ(huge.substr(huge.size() - 3), " dB");
}

// A locale whose decimal separator is a comma: the system's, or one compiled
// for the test.
bool UseGermanLocale()
{
    // A successful setlocale has already switched the process, so there is nothing left to do. A
    // failed one returns null and leaves the locale as it was.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            return true;
    // Compiling into the test's build directory needs no rights on the system's locale folders.
    const std::filesystem::path dir = std::filesystem::path(PV_TEST_BINARY_DIR) / "locales";
    std::filesystem::create_directories(dir);
    const std::filesystem::path compiled = dir / "de_DE.UTF-8";
    // A locale compiled by an earlier run is used again.
    if (!std::filesystem::exists(compiled / "LC_NUMERIC")) {
        const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
        // localedef can exit non-zero after mere warnings, so the attempt counts as failed only if
        // the numeric category was not written either.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(compiled / "LC_NUMERIC"))
            return false;
    }
    // Must precede the setlocale call below, because glibc looks up LOCPATH when it loads a
    // locale.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

} // namespace

TEST(ParameterText, EdgeCases)
{
    ExpectAllCases();
}

TEST(ParameterText, SameTextsUnderACommaLocale)
{
    if (!UseGermanLocale())
        GTEST_SKIP() << "no German locale available";
    char probe[16];
    // snprintf follows LC_NUMERIC. Without this probe the cases could pass with the point still in
    // force and prove nothing.
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is in force
    ExpectAllCases();
    // The locale belongs to the whole process, so it is set back to the one a C++ program starts
    // in before other tests run.
    std::setlocale(LC_ALL, "C");
}

TEST(ParameterText, EveryIndexFitsAndAllocatesNothing)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    char text[kParameterTextSize];
    long allocations = 0;
    uint32_t tooLong = 0;
    // The values go raw into the slots, without ToStoredValue, so the formatter meets numbers far
    // outside the normal range as well as NaN.
    for (float value : {0.0f, 0.5f, 1.0f, -1.0e30f, 1.0e30f, NAN}) {
        for (int32_t s = 0; s < kStateSlotCount; ++s)
            block.slots[s] = value;
        // Only plain locals are written in the counted region. The expectations follow after it,
        // so that the test framework's own allocations stay out of the count.
        allocations += Norvane::Test::AllocationsOf([&] {
            // 880 runs past the last parameter, 873, so unknown indexes are formatted too.
            for (uint32_t i = 0; i < 880; ++i) {
                FormatParameterText(block, i, text);
                if (std::strlen(text) >= 90)
                    tooLong = i;
            }
        });
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(tooLong, 0u);
}

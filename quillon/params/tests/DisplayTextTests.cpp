/*
 * Puts kernel values into a store and compares the text shown for a parameter with the expected
 * string. One table of cases serves two tests, first under the default locale and then under one
 * with a decimal comma, because the texts must not depend on the locale. A further test drives the
 * parameters with extreme values and checks that the text fits its buffer, that nothing is
 * allocated and that short buffers are respected.
 */
#include "CommaLocale.h"
#include "RealTimeGuard.h"
#include "StoreRig.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::Quillon {
namespace {

using Testing::StoreRig;

// A kernel value to put before reading the text: a float, or an index.
struct Put {
    uint32_t id;
    float value;
    // Selects how value is stored. A host parameter keeps an index as an integer word but a float
    // as its bit pattern, so the wrong choice would be read back as a different number.
    bool index = false;
};

struct TextCase {
    const char* what;
    uint32_t id;
    // Some texts depend on more than one parameter, so a case can set several; they are applied in
    // order.
    std::vector<Put> puts;
    const char* text;
};

Put Index(uint32_t id, int32_t index)
{
    return {id, static_cast<float>(index), true};
}

const std::vector<TextCase>& Cases()
{
    // Coarse tuning shows the index minus 24, so index 36 reads 12 semitones, and the fine value
    // 0.5 adds 50 cents. Times keep four digits and change to seconds at the 5000 ms case. Filter
    // modes 0.38125 and 0.79375 lie one and three quarters of the way from 0.175 to 1.0, giving
    // even mixes. Board values 71 and 77 both take their unit from 169, while 72 takes it from
    // 170. An index past its list falls back to a plain number with six decimals.
    static const std::vector<TextCase> cases = {
        {"master volume", 0, {{0, -6.0f}}, "-6.00 dB"},
        {"master tune", 1, {{1, 440.0f}}, "440.0 Hz"},
        {"sustain", 13, {{13, -60.0f}}, "-60.00 dB"},
        {"VCO1 fine with coarse 24", 2, {Index(3, 24), {2, 0.5f}}, "0 semitones, 50.00 cents"},
        {"VCO1 coarse 0", 3, {Index(3, 0), {2, 0.0f}}, "-24 semitones, 0.00 cents"},
        {"VCO2 tune reads VCO2", 7, {Index(7, 36), {6, -0.25f}, Index(3, 0)}, "12 semitones, -25.00 cents"},
        {"attack 5 ms", 11, {{11, 5.0f}}, "5.000 ms"},
        {"attack 50 ms", 11, {{11, 50.0f}}, "50.00 ms"},
        {"attack 500 ms", 11, {{11, 500.0f}}, "500.0 ms"},
        {"attack 5000 ms", 11, {{11, 5000.0f}}, "5.000 s"},
        {"filter 99.5 Hz", 17, {{17, 99.5f}}, "99.50 Hz"},
        {"filter 150 Hz", 17, {{17, 150.0f}}, "150.0 Hz"},
        {"filter 2500 Hz", 17, {{17, 2500.0f}}, "2500 Hz"},
        {"filter mode band-pass", 18, {{18, 0.05f}}, "Band-pass"},
        {"filter mode low-pass", 18, {{18, 0.175f}}, "100 % Low-pass"},
        {"filter mode low-pass to notch", 18, {{18, 0.38125f}}, "50 % Low-pass 50 % Notch"},
        {"filter mode notch to high-pass", 18, {{18, 0.79375f}}, "50 % Notch 50 % Hight-pass"},
        {"filter mode high-pass", 18, {{18, 1.0f}}, "100 % High-Pass"},
        {"VCO1 mix to saw", 21, {{21, -0.5f}}, "Saw,: 50.00 %"},
        {"VCO1 mix centre", 21, {{21, 0.0f}}, "Saw,: 0 % Pulse: 0 %"},
        {"VCO1 mix to pulse", 21, {{21, 0.25f}}, "Pulse: 25.00 %"},
        {"modulation centre", 5, {{5, 0.0f}}, "Freq,: 0 % PWM: 0 %"},
        {"filter modulation to PWM", 20, {{20, 0.125f}}, "PWM: 12.50 %"},
        {"sub-oscillator mix", 23, {{23, -1.0f}}, "Sub Osc,: 100.00 %"},
        {"pulse width", 4, {{4, 0.5f}}, "50.00 %"},
        {"chorus dry/wet", 57, {{57, 0.3f}}, "70 % Dry 30 % Wet"},
        {"pitch-bend", 155, {{155, 0.75f}}, "50.00 %"},
        {"LFO ratio", 26, {Index(26, 11)}, "1"},
        {"arpeggiator rate", 43, {Index(43, 19)}, "1/256"},
        {"arpeggiator", 40, {Index(40, 2)}, "HOLD"},
        {"delay sync", 60, {Index(60, 7)}, "Tempo * 8/3"},
        {"chorus sync", 50, {Index(50, 15)}, "Tempo * 1"},
        {"VCF source", 29, {Index(29, 0)}, "ENV2"},
        {"hard sync", 10, {Index(10, 1)}, "ON"},
        {"board switch", 126, {Index(126, 0)}, "OFF"},
        {"LFO2 sync set", 36, {Index(36, 1)}, "ON"},
        {"delay off", 70, {Index(70, 0)}, "OFF"},
        {"board value to pitch", 71, {Index(169, 0), {71, 0.5f}}, "12.00 semitones"},
        {"board value to destination 4", 77, {Index(169, 4), {77, 0.5f}}, "12.00 semitones"},
        {"board value to another destination", 72, {Index(170, 2), {72, 0.5f}}, "50.00 %"},
        {"board trigger", 224, {{224, 0.5f}}, "0.500000"},
        {"keyboard follow curve", 162, {}, "0.000000"},
        {"transpose", 37, {Index(37, 26)}, "2 semitones"},
        {"clip", 142, {Index(142, 1)}, "ON"},
        {"playing mode", 139, {Index(139, 3)}, "3.000000"},
        {"ratio past its list", 26, {Index(26, 40)}, "40.000000"},
        {"switch past its list", 10, {Index(10, 5)}, "5.000000"},
        {"past the table", 364, {}, ""},
    };
    return cases;
}

std::string TextOf(StoreRig& rig, const TextCase& c)
{
    for (const Put& put : c.puts) {
        if (put.index)
            rig.store.PutKernelIndex(put.id, static_cast<int32_t>(put.value));
        else
            rig.store.PutKernelFloat(put.id, put.value);
    }
    char text[kDisplayTextSize];
    // With the buffer prefilled, the empty text expected for identifier 364 can only come from a
    // terminator that the call wrote.
    std::memset(text, 'x', sizeof(text));
    rig.store.GetParamDisplayText(c.id, text);
    return text;
}

void ExpectAllCases()
{
    for (const TextCase& c : Cases()) {
        // A fresh rig for each case keeps values such as the coarse tuning from leaking into the
        // next one.
        StoreRig rig;
        EXPECT_EQ(TextOf(rig, c), c.text) << c.what;
    }
}

TEST(QuillonDisplayTexts, Formats)
{
    ExpectAllCases();
}

TEST(QuillonDisplayTexts, SameTextsUnderACommaLocale)
{
    if (!Norvane::Test::UseCommaLocale(std::filesystem::path(PV_TEST_BINARY_DIR) / "locales"))
        GTEST_SKIP() << "no German locale available";
    char probe[16];
    // snprintf follows the C locale, so the comma shows that the switch took effect; otherwise the
    // second run would prove nothing new.
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is in force
    ExpectAllCases();
    // The locale is global to the process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(QuillonDisplayTexts, EveryParameterFitsAndAllocatesNothing)
{
    StoreRig rig;
    char text[kDisplayTextSize];
    long allocations = 0;
    // Values near the largest float need 39 digits before the decimal point in fixed notation,
    // which strains the buffer; NaN has no digits at all.
    for (float value : {0.0f, 0.5f, 1.0f, -3.0e38f, 3.0e38f, NAN}) {
        for (uint32_t id = 0; id < 364; ++id) {
            if (DataSize(id) == 4)
                rig.store.PutKernelFloat(id, value);
        }
        // Just the text calls are counted, since storing the values happens outside. The loop runs
        // to 365 to include two identifiers past the table.
        allocations += Norvane::Test::AllocationsOf([&] {
            for (uint32_t id = 0; id < 366; ++id) {
                rig.store.GetParamDisplayText(id, text);
                ASSERT_LT(std::strlen(text), sizeof(text));
            }
        });
    }
    EXPECT_EQ(allocations, 0);

    // A short buffer gets a cut, terminated text; a zero size writes nothing.
    rig.store.PutKernelFloat(0, -6.0f);
    // Room for four characters and the terminator, so "-6.00 dB" is cut to "-6.0".
    char small[5];
    rig.store.GetParamDisplayText(0, small, sizeof(small));
    EXPECT_STREQ(small, "-6.0");
    char untouched = 'x';
    rig.store.GetParamDisplayText(0, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

} // namespace
} // namespace Norvane::Quillon

/*
 * Checks the display text of the parameters against a table of exact strings. Each row is turned
 * into a full array of stored values, formatted into a character buffer and compared. The whole
 * table runs twice, once in the default locale and once in one with a decimal comma, because the
 * texts must keep their decimal point either way. The second run changes the locale of the whole
 * process and has to set it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "ZephonTexts.h"

using namespace Norvane::Zephon;

namespace {

// The value is on the stored scale, not the host's: id 254 takes 9, the step for 32 voices.
struct Setting {
    uint32_t id;
    float value;
};

// Lists the parameter under test together with the others its text depends on; coarse tune, id 2,
// reads differently according to the range in id 118.
struct Row {
    uint32_t id;
    std::vector<Setting> settings; // stored values; the rest are 0
    const char* text;
};

std::string TextOf(const Row& r)
{
    float values[kParameterCount] = {};
    // Zero would stand for a plugged source, and the "Tuned" hints of id 33 appear only while this
    // input is normalled. Row settings are applied afterwards, so a row can still plug it.
    values[kInFm1Filter] = -1.0f; // normalled, as the default block holds it
    for (const auto& s : r.settings)
        values[s.id] = s.value;
    char text[kDisplayTextSize];
    // Filled with a non-zero character so that the formatter has to write its own terminator, even
    // for a parameter whose text is empty.
    std::memset(text, 'x', sizeof(text));
    // The id may lie beyond the array, as 5000 does, so the formatter must check it before reading
    // a value.
    FormatParameterText(values, r.id, text);
    return text;
}

void ExpectAllTexts()
{
    // The expected strings fix the scaling as well as the wording. Coarse tune spans 48 semitones
    // around 0.5, so 0.75 gives (0.75 - 0.5) * 48 = +12. Moving id 24 from 0.5 to 1.0 raises the
    // cutoff from 300 to 317.8389 Hz, a factor of 1.0595 or one semitone. Any setting a row leaves
    // out counts as 0, which for a switch may mean on: 142 at 0 is "Midi Sync".
    const Row rows[] = {
        // Coarse tune: semitones over the tuned ranges, hertz in the low range
        // (below 1/6 of RANGE, while the engine switches at 0.2).
        {2, {{2, 0.75f}, {118, 0.5f}}, "+12 semi-tones"},
        {2, {{2, 0.75f}, {118, 0.1f}}, "7.5000 Hz"},
        {2, {{2, 0.5f}, {118, 0.18f}}, "+0 semi-tones"},
        {2, {{2, 0.0f}, {118, 0.5f}}, "-24 semi-tones"},
        {10, {{10, 0.75f}, {120, 0.1f}, {118, 0.5f}}, "7.5000 Hz"},
        {0, {{0, 0.5f}}, "0.50"},
        {118, {{118, 0.5f}}, "1 octave below"},
        {118, {{118, 0.19f}}, "Low : 0.3 - 30 Hz"},
        {122, {{122, 0.9f}}, "1 octaves above"},
        {119, {{119, 0.5f}}, "Synchro 2 -> 1"},
        {121, {{121, 1.0f}}, ""},
        {281, {{281, 1.0f}}, "On"},
        // Filter: cutoff from both tunes, resonance scaled by the filter type.
        {24, {{24, 0.5f}, {25, 0.5f}}, "300.0000 Hz"},
        {25, {{24, 1.0f}, {25, 0.5f}}, "317.8389 Hz"},
        {26, {{26, 0.9f}, {124, 0.9f}}, "1.00"},
        {26, {{26, 0.9f}, {124, 0.5f}}, "0.75"},
        {27, {{27, 0.5f}}, "1.0000 (Notch)"},
        {27, {{27, 0.51f}}, "1.0600"},
        {124, {{124, 0.0f}}, "Notch 12dB"},
        {124, {{124, 0.8f}}, "Low Pass 24 dB"},
        // Filter FM 1 points towards tuned tracking only while normalled.
        {33, {{33, 0.41111f}}, "0.1111 (** Tuned **)"},
        {33, {{33, 0.3f}}, "0.0500 ( --> Tuned )"},
        {33, {{33, 0.6f}}, "0.3000 ( <-- Tuned )"},
        {33, {{33, 0.6f}, {198, 0.5f}}, "0.3000"},
        // Envelopes, mixer, noise.
        {36, {{36, 0.0f}}, "0.50 mS"},
        {37, {{37, 1.0f}}, "30000.00 mS"},
        {38, {{38, 0.25f}}, "0.2500"},
        {125, {{125, 0.0f}}, "KeyBoard Trigg"},
        {126, {{126, 0.0f}}, "S&H Trigg"},
        {126, {{126, 1.0f}}, "KeyBoard Trigg"},
        {48, {{48, 0.3f}}, "Left:0.70 Right:0.30"},
        {54, {{54, 0.25f}}, "   White Noise: 0.25"},
        {54, {{54, 0.1f}}, "Low Freq.Noise: 0.10"},
        {54, {{54, 0.3f}}, "    Pink Noise: 0.30"},
        // Rates and tempo texts, each with its own synchro switch.
        {57, {{57, 0.46875f}, {142, 0.0f}}, "Tempo"},
        {57, {{57, 0.5f}, {142, 0.0f}}, "Tempo*2.0"},
        {57, {{57, 0.5f}, {142, 1.0f}}, "5.00 Hz"},
        {142, {{142, 0.0f}}, "Midi Sync"},
        {82, {{82, 0.46875f}, {141, 1.0f}}, "Tempo"},
        {82, {{82, 0.0f}, {141, 1.0f}}, "Tempo/8.0"},
        {82, {{82, 1.0f}, {141, 1.0f}}, "Tempo*9.0"},
        {82, {{82, 0.5f}}, "5.00 Hz"},
        {80, {{80, 1.0f}, {145, 1.0f}}, "Tempo*9.0"},
        {80, {{80, 1.0f}, {143, 1.0f}}, "100.00 Hz"},
        {136, {{136, 0.5f}}, "200.00 ms"},
        {137, {{137, 0.0f}, {138, 1.0f}}, "Tempo/8.0"},
        {88, {{88, 1.0f}}, "1.0000"},
        // Voltage processor.
        {59, {{59, 0.25f}}, "In 3:0.7500 , In 4:0.2500"},
        {61, {{61, 1.0f}}, "In 7:0.0000 , In 8:1.0000"},
        {66, {{66, 0.0f}}, "-1.0000"},
        {130, {{130, 1.0f}}, "Link 5-6 -> 3-4"},
        // Sequencer.
        {92, {{92, 0.5f}}, "0.5000 : +0 semi-tone"},
        {92, {{92, 0.0f}}, "0.0000 : -24 semi-tone"},
        {107, {{107, 1.0f}}, "1.0000 : +24 semi-tone"},
        {147, {{147, 0.0f}}, "Bus 3 (reset/skip function)"},
        {162, {{162, 1.0f}}, "Bus 1"},
        {109, {{109, 0.0f}, {165, 1.0f}}, "No Modulation"},
        {109, {{109, 0.6f}, {165, 1.0f}}, "Frequency * 4"},
        {109, {{109, 1.0f}, {165, 1.0f}}, "Frequency * 16"},
        {109, {{109, 0.6f}}, "0.3000 ( --> Frequency * 4)"},
        {109, {{109, 0.7f}}, "0.5000 ( ==  Frequency * 8)"},
        {109, {{109, 1.0f}}, "1.0000"},
        {169, {{169, 0.5f}}, "Off"},
        // Keyboard, voices, master.
        {114, {{114, 0.0f}}, "-1.0000"},
        {116, {{116, 0.5f}}, "-20.00 dB"},
        {177, {{177, 1.0f}}, "4 octaves"},
        {177, {{177, 0.0f}}, "1 semi-tone"},
        {177, {{177, 0.1f}}, "5 semi-tones"},
        {253, {{253, 0.5f}, {254, 3.0f}}, "Unison 4 Voices"},
        {253, {{253, 0.5f}, {254, 9.0f}}, "Unison 32 Voices"},
        {253, {{253, 0.0f}}, "Polyphonic"},
        {255, {{255, 1.0f}}, "Keyb Gate"},
        {172, {{172, 0.0f}}, "Keyboard Hold"},
        // Without a text.
        {178, {{178, 0.5f}}, ""},
        {254, {{254, 9.0f}}, ""},
        {262, {{262, 1.0f}}, ""},
        {283, {{283, 1.0f}}, ""},
        {297, {{297, 26.0f}}, ""},
        {5000, {}, ""},
    };
    // Several rows share an id, so the id narrows a failure down and the two strings identify the
    // row. A failed row does not stop the rest.
    for (const auto& r : rows)
        EXPECT_EQ(TextOf(r), r.text) << "id " << r.id;
}

} // namespace

namespace {

// A locale whose decimal separator is a comma: the system's, or one compiled
// for the test.
bool UseGermanLocale()
{
    // Systems spell the name differently. The first spelling that setlocale accepts is already in
    // force when the function returns.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            return true;
    const std::filesystem::path dir = std::filesystem::path(PV_TEST_BINARY_DIR) / "locales";
    std::filesystem::create_directories(dir);
    const std::filesystem::path compiled = dir / "de_DE.UTF-8";
    // The LC_NUMERIC file marks a finished compilation, so later runs reuse it instead of calling
    // localedef again.
    if (!std::filesystem::exists(compiled / "LC_NUMERIC")) {
        const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
        // A non-zero status alone is not treated as failure, since localedef can report warnings
        // and still write the locale; it counts only when the file is absent too.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(compiled / "LC_NUMERIC"))
            return false;
    }
    // glibc looks for locales in LOCPATH, so this must come before setlocale. It stays set for the
    // rest of the process.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

} // namespace

TEST(ZephonTexts, TextsOfTheControls)
{
    ExpectAllTexts();
}

TEST(ZephonTexts, SameTextsUnderACommaLocale)
{
    // Without such a locale the run would prove nothing, so it is reported as skipped rather than
    // passed.
    if (!UseGermanLocale())
        GTEST_SKIP() << "no German locale available";
    char probe[16];
    // Confirms that printf itself now writes a comma; otherwise the table would merely repeat the
    // first test.
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is in force
    ExpectAllTexts();
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // comma. EXPECT failures do not end the test, so this line is reached even when a text is
    // wrong.
    std::setlocale(LC_ALL, "C");
}

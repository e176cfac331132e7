/*
 * Builds the whole parameter table during compilation from two sources: rows listed one by one,
 * and numbered families expanded into one row per member. BuildRows puts each row at the index
 * equal to its identifier and checks that none is missing or doubled. A throw reached on that path
 * stops the build, because it happens during constant evaluation. At run time the finished table
 * is only read, either through a reference or as a list derived from it.
 */
#include "QuillonParameterTable.h"

namespace Norvane::Quillon {

namespace {

// Curve kinds of the rows: the common exponential curves and the synth's own.
constexpr int32_t kLinear = 0;
constexpr int32_t kExp3 = 8;
constexpr int32_t kExp5 = 9;
constexpr int32_t kExp65 = 10;
constexpr int32_t kExpMinus5 = 13;
// A row stores just the kind's number, and the curve is looked up by it later, so these values
// have to agree with the numbering of the curve bank.
constexpr int32_t kDecayTable = 4096;
constexpr int32_t kMixTable = 4097;
constexpr int32_t kPortamentoTable = 4098;
constexpr int32_t kVolumeInvPow = 4099;

// The pulse widths start one float below 0.1.
constexpr float kPulseWidthMin = 0.099999994f;
// Stops the build if the literal is changed to one that rounds up to 0.1f.
static_assert(kPulseWidthMin < 0.1f);

// The defaults describe a linear 0..1 parameter, so a stepped row normally gives only its step
// count.
struct FixedRow {
    uint32_t id;
    const char* name;
    // The number of options of a stepped parameter, 0 for the others: 49 means indexes 0 to 48.
    int32_t steps;
    float min = 0.0f;
    float max = 1.0f;
    int32_t curve = kLinear;
};

// The gaps in the identifiers, such as 71 to 138, are filled by kFamilies. The order of the rows
// does not matter, as each is placed by its identifier.
constexpr FixedRow kFixedRows[] = {
    {0, "Master Volume", 0, -80.0f, 24.0f, kVolumeInvPow},
    {1, "Master Tune", 0, 420.0f, 460.0f},
    {2, "VCO1 Freq (fine)", 0, -1.0f, 1.0f},
    {3, "VCO1 Freq (coarse)", 49},
    {4, "VCO1 PW", 0, kPulseWidthMin, 0.9f},
    {5, "VCO1 Modulation Amount", 0, -1.0f, 1.0f},
    {6, "VCO2 Freq (fine)", 0, -1.0f, 1.0f},
    {7, "VCO2 Freq (coarse)", 49},
    {8, "VCO2 PW", 0, kPulseWidthMin, 0.9f},
    {9, "VCO2 Modulation Amount", 0, -1.0f, 1.0f},
    {10, "VCO Hard Sync", 2},
    {11, "ENV1 Attack", 0, 0.0f, 7000.0f, kExp65},
    {12, "ENV1 Decay", 0, 0.0f, 14000.0f, kDecayTable},
    {13, "ENV1 Sustain", 0, -60.0f, 0.0f, kExpMinus5},
    {14, "ENV2 Attack", 0, 0.0f, 7000.0f, kExp65},
    {15, "ENV2 Decay", 0, 0.0f, 14000.0f, kDecayTable},
    {16, "ENV2 Sustain", 0, -60.0f, 0.0f, kExpMinus5},
    {17, "VCF Freq", 0, 20.0f, 15000.0f, kExp65},
    {18, "VCF Mode", 0},
    {19, "VCF Res", 0},
    {20, "VCF Modulation Amount", 0, -1.0f, 1.0f},
    {21, "VCO1 Mix", 0, -1.0f, 1.0f, kMixTable},
    {22, "VCO2 Mix", 0, -1.0f, 1.0f, kMixTable},
    {23, "SubOsc/Noise Mix", 0, -1.0f, 1.0f, kMixTable},
    {24, "LFO1 Freq", 0, 0.01f, 13.0f, kExp3},
    {25, "LFO1 Sync", 2},
    {26, "LFO1 Freq ratio", 19},
    {27, "VCO1 Modulation Source", 3},
    {28, "VCO2 Modulation Source", 3},
    {29, "VCF Modulation Source", 3},
    {30, "SubOsc Pulse Width", 0, kPulseWidthMin, 0.9f},
    {31, "SubOsc Waveshape", 3},
    {32, "SubOsc Octave", 2},
    {33, "LFO2 Freq", 0, 0.01f, 13.0f, kExp3},
    {34, "LFO2 Freq ratio", 19},
    {35, "LFO2 Waveshape", 3},
    {36, "LFO2 Sync", 2},
    {37, "Transpose", 49},
    {38, "Portamento On/Off", 2},
    {39, "Portamento Time", 0, 0.0f, 2000.0f, kPortamentoTable},
    {40, "Arpeggiator", 3},
    {41, "Arpeggiator sync", 2},
    {42, "Arpeggiator rate", 0, 0.01f, 50.0f, kExp3},
    {43, "Arpeggiator rate (sync)", 20},
    {44, "Arpeggiator mode", 4},
    {45, "Arpeggiator octave", 4},
    {46, "Overdrive drive", 0},
    {47, "Overdrive dry/wet", 0},
    {48, "Overdrive On/Off", 2},
    {49, "Chorus rate", 0, 0.01f, 5.0f, kExp5},
    {50, "Chorus rate (sync)", 17},
    {51, "Chorus shape", 2},
    {52, "Chorus feedback", 0},
    {53, "Chorus delay", 0, 230.0f, 2500.0f},
    {54, "Chorus depth", 0},
    {55, "Chorus spread", 0, 0.0f, 1.0f, kExp5},
    {56, "Chorus tempo sync", 2},
    {57, "Chorus dry/wet", 0},
    {58, "Chorus On/Off", 2},
    {59, "Delay Time left", 0, 0.0f, 5000.0f, kExp5},
    {60, "Delay Time left (sync)", 17},
    {61, "Delay Time right", 0, 0.0f, 5000.0f, kExp5},
    {62, "Delay Time right (sync)", 17},
    {63, "Delay feedback left", 0},
    {64, "Delay feedback right", 0},
    {65, "Delay Ping Pong", 2},
    {66, "Delay link", 2},
    {67, "Delay damping", 0},
    {68, "Delay tempo sync", 2},
    {69, "Delay dry/wet", 0},
    {70, "Delay On/Off", 2},
    {139, "Playing Modes", 6},
    {140, "Voice Programmer On/Off", 2},
    {141, "Keyboard Follow On/Off", 2},
    {142, "Clip On/Off", 2},
    {143, "Modulation Matrix On/Off", 2},
    {152, "LFO2 Fade In", 0, 0.0f, 12000.0f, kExp5},
    {153, "LFO2 Retrig", 2},
    {154, "Overdrive damping", 0, 0.05f, 0.999f},
    {155, "Pitch-bend", 0},
    {156, "Mod-Wheel", 0},
    {157, "Aftertouch", 0},
    {158, "Sustain", 2},
    {159, "AllSoundsOff", 2},
    {160, "Panic", 2},
    {161, "Bypass", 2},
    {168, "Program Trigger", 2},
    {221, "Mono/Poly", 2},
    {222, "Maximum polyphony", 9},
    {223, "MIDI Channel", 17},
    {232, "Audio Callback", 0},
    {361, "TOOLTIP_TEXT", 0},
    {362, "TOOLTIP_UPDATE", 364},
    {363, "PresetLoading", 2},
};

// A numbered family: member (a, b) of counts (countA, countB), both from 1,
// is identifier first + (a - 1) * countB + (b - 1); one-counter families have
// countB 1 and one "%d" in their format.
struct Family {
    const char* format;
    uint32_t first;
    uint32_t countA;
    // With 1 here the inner loop runs once, and the second number is passed to Format but never
    // printed.
    uint32_t countB;
    int32_t steps;
    float min = 0.0f;
    float max = 1.0f;
    int32_t curve = kLinear;
};

// The first family is laid out board by board with six values each, and the display texts rely on
// that when they take a board value's column modulo 6. Changing its counts or their order would
// break that lookup.
constexpr Family kFamilies[] = {
    {"Voice Progr board %d param %d", 71, 8, 6, 0, -1.0f, 1.0f},
    {"Board %d On/Off", 119, 8, 1, 2},
    {"Voice Programmer param %d On/Off", 127, 6, 1, 2},
    {"Keyboard Follow param %d On/Off", 133, 6, 1, 2},
    {"Modulation %d Amount", 144, 8, 1, 0, -1.0f, 1.0f},
    {"Kbd Follow values %d", 162, 6, 1, 0},
    {"Assign Param %d", 169, 6, 1, 24},
    {"Voice Programmer param min %d", 175, 6, 1, 0, -1.0f, 1.0f},
    {"Voice Programmer param max %d", 181, 6, 1, 0, -1.0f, 1.0f},
    {"Kbd Follow param assign %d", 187, 6, 1, 24},
    {"Kbd Follow param min %d", 193, 6, 1, 0, -1.0f, 1.0f},
    {"Kbd Follow param max %d", 199, 6, 1, 0, -1.0f, 1.0f},
    {"Modulation %d Source", 205, 8, 1, 9},
    {"Modulation %d Destination", 213, 8, 1, 27},
    {"Board %d Trigged", 224, 8, 1, 0},
    {"KeyboardNote%d", 233, 128, 1, 0},
};

constexpr void Append(char* name, size_t& at, char c)
{
    // A name longer than the row's capacity stops the build here.
    if (at + 1 >= QuillonParameterRow::kNameCapacity)
        throw "parameter name too long";
    // The check above keeps one place free, so the callers can write the terminating zero without
    // a test of their own.
    name[at++] = c;
}

constexpr void AppendNumber(char* name, size_t& at, uint32_t n)
{
    // Ten digits hold the largest uint32_t, 4294967295.
    char digits[10] = {};
    int count = 0;
    // The body runs at least once, so 0 still yields one digit. Digits come out lowest first: 128
    // is collected as 8, 2, 1 and then appended backwards.
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0)
        Append(name, at, digits[--count]);
}

// The format with its "%d" replaced by a, then b.
constexpr void Format(char* name, const char* format, uint32_t a, uint32_t b)
{
    size_t at = 0;
    int counter = 0;
    for (const char* c = format; *c; ++c) {
        // Looking at c[1] stays inside the string: c[0] is not the terminator here, so c[1] is at
        // worst the terminator itself.
        if (c[0] == '%' && c[1] == 'd') {
            AppendNumber(name, at, counter++ == 0 ? a : b);
            // Skips the "d"; the loop's own increment then moves past it.
            ++c;
        } else {
            Append(name, at, *c);
        }
    }
    name[at] = '\0';
}

constexpr void Copy(char* name, const char* text)
{
    size_t at = 0;
    for (const char* c = text; *c; ++c)
        Append(name, at, *c);
    name[at] = '\0';
}

// Needs no run-time error handling: kRows is constexpr, so a gap, a duplicate or an overlong name
// fails the build.
constexpr std::array<QuillonParameterRow, kParameterCount> BuildRows()
{
    std::array<QuillonParameterRow, kParameterCount> rows{};
    // Tells a filled row from a default one, which the row's contents alone could not do for
    // certain.
    bool written[kParameterCount] = {};
    // The only way to a row for both loops below, so a clash between a fixed row and a family is
    // caught as well as one within either. The range is tested before written[id] is read.
    auto claim = [&](uint32_t id) -> QuillonParameterRow& {
        // Every identifier is written exactly once.
        if (id >= kParameterCount || written[id])
            throw "parameter identifier outside the table or written twice";
        written[id] = true;
        rows[id].id = id;
        return rows[id];
    };
    for (const FixedRow& fixed : kFixedRows) {
        QuillonParameterRow& row = claim(fixed.id);
        Copy(row.name, fixed.name);
        row.steps = fixed.steps;
        row.min = fixed.min;
        row.max = fixed.max;
        row.curve = fixed.curve;
    }
    for (const Family& family : kFamilies) {
        for (uint32_t a = 1; a <= family.countA; ++a) {
            for (uint32_t b = 1; b <= family.countB; ++b) {
                // Board 2, parameter 3 of the first family is 71 + 1 * 6 + 2 = 79; the last
                // member, board 8 parameter 6, is 71 + 7 * 6 + 5 = 118.
                QuillonParameterRow& row = claim(family.first + (a - 1) * family.countB + (b - 1));
                Format(row.name, family.format, a, b);
                row.steps = family.steps;
                row.min = family.min;
                row.max = family.max;
                row.curve = family.curve;
            }
        }
    }
    // claim rules out duplicates but not gaps; with this pass, each identifier is known to be
    // written exactly once.
    for (bool w : written)
        if (!w)
            throw "parameter identifier missing from the table";
    return rows;
}

constexpr std::array<QuillonParameterRow, kParameterCount> kRows = BuildRows();

// Spot checks at the seams, where a wrong first identifier or count would shift names: the last
// fixed row before the board values, then the first and last board value.
static_assert(kRows[70].Name() == "Delay On/Off");
static_assert(kRows[71].Name() == "Voice Progr board 1 param 1");
static_assert(kRows[118].Name() == "Voice Progr board 8 param 6");
static_assert(kRows[162].Name() == "Kbd Follow values 1");
// The last of 128 notes starting at 233: 233 + 127 = 360. It also exercises a three-digit number
// in a name.
static_assert(kRows[360].Name() == "KeyboardNote128");
static_assert(kRows[362].steps == 364);

} // namespace

// The reference is to static data and stays valid for the whole run; nothing is built on a call.
const std::array<QuillonParameterRow, kParameterCount>& QuillonParameterRows()
{
    return kRows;
}

std::array<ContentParameterEntry, kParameterCount> ContentParameterList()
{
    std::array<ContentParameterEntry, kParameterCount> list{};
    // Each row's id equals its index, so every entry of the list is assigned and the result is in
    // identifier order.
    for (const QuillonParameterRow& row : kRows)
        list[row.id] = {row.id, row.Name(), row.steps, DataSize(row.id)};
    return list;
}

} // namespace Norvane::Quillon

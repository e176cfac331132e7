// The display texts of the expander synth's parameter values (the tooltip
// text): units, option names, tempo-sync names and the filter-mode mix.
#include "FixedTextWriter.h"
#include "QuillonParamStore.h"

#include <cmath>
#include <iterator>

namespace Norvane::Quillon {

namespace {

using Text = FixedTextWriter;

// In each of these lists the position is the option index held by the kernel value, so reordering
// entries changes what a stored value is shown as. The lengths match the step counts in the
// parameter table, such as 19 ratios for parameters 26 and 34.
constexpr const char* kOffOn[] = {"OFF", "ON"};
constexpr const char* kLfoRatios[] = {"1/32", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3",
                                      "3/4",  "1",    "4/3",  "3/2", "2",   "3",   "4",   "8",   "16"};
constexpr const char* kVco1Sources[] = {"ENV1", "LFO1", "LFO2"};
constexpr const char* kVco2Sources[] = {"ENV2", "LFO1", "LFO2"};
constexpr const char* kWaveshapes[] = {"Sinus", "Saw", "Square"};
constexpr const char* kSubOctaves[] = {"-2", "-1"};
constexpr const char* kArpeggiator[] = {"OFF", "ON", "HOLD"};
constexpr const char* kArpRates[] = {"2",    "7/4",   "3/2",  "5/4",   "1",    "3/4",   "1/2",
                                     "1/4",  "1/4T",  "1/8",  "1/8T",  "1/16", "1/16T", "1/32",
                                     "1/32T", "1/64", "1/64T", "1/128", "1/128T", "1/256"};
constexpr const char* kArpModes[] = {"Up", "Down", "Up/Down", "Random"};
constexpr const char* kArpOctaves[] = {"1", "2", "3", "4"};
constexpr const char* kChorusSync[] = {"Tempo / 16", "Tempo / 15", "Tempo / 14", "Tempo / 13", "Tempo / 12",
                                       "Tempo / 11", "Tempo / 10", "Tempo / 9",  "Tempo / 8",  "Tempo / 7",
                                       "Tempo / 6",  "Tempo / 5",  "Tempo / 4",  "Tempo / 3",  "Tempo / 2",
                                       "Tempo * 1",  "Tempo * 2"};
constexpr const char* kChorusShapes[] = {"Sinus", "Noise"};
constexpr const char* kDelaySync[] = {"Tempo * 32",  "Tempo * 16",  "Tempo * 12",  "Tempo * 8",   "Tempo * 6",
                                      "Tempo * 4",   "Tempo * 3",   "Tempo * 8/3", "Tempo * 2",   "Tempo * 3/2",
                                      "Tempo * 4/3", "Tempo * 1",   "Tempo * 3/4", "Tempo * 2/3", "Tempo * 1/2",
                                      "Tempo * 1/3", "Tempo * 1/4"};

// What a parameter's value is shown as.
enum class Format {
    Plain,
    Decibels,
    Hertz,
    Tune,
    Percent,
    PwmMix,
    WaveMix,
    NoiseMix,
    OffOnList,
    // ON for every index but 0, without the numeric fallback that OffOnList has.
    OnWhenSet,
    Time,
    Frequency,
    FilterMode,
    Options,
    DryWet,
    BoardValue,
    Bend,
    Transpose,
};

// A borrowed view of one of the lists above; null texts means that the parameter has no list.
struct Options {
    const char* const* texts = nullptr;
    size_t count = 0;
};

// Takes the count from the array's type, so a list and its bound cannot drift apart.
template <size_t N> constexpr Options List(const char* const (&texts)[N])
{
    return {texts, N};
}

// FormatOf only tests whether texts is set, and GetParamDisplayText asks again for the list
// itself, so an identifier added here needs no case in FormatOf.
Options OptionsOf(uint32_t id)
{
    switch (id) {
    case 26:
    case 34:
        return List(kLfoRatios);
    case 27:
        return List(kVco1Sources);
    case 28:
    case 29:
        return List(kVco2Sources);
    case 31:
    case 35:
        return List(kWaveshapes);
    case 32:
        return List(kSubOctaves);
    case 40:
        return List(kArpeggiator);
    case 43:
        return List(kArpRates);
    case 44:
        return List(kArpModes);
    case 45:
        return List(kArpOctaves);
    case 50:
        return List(kChorusSync);
    case 51:
        return List(kChorusShapes);
    case 60:
    case 62:
        return List(kDelaySync);
    default:
        return {};
    }
}

// The ranges and the option lists are tested before the switch, so a case for an identifier they
// cover would never be reached. Identifiers without a rule, such as 139, are shown as plain
// numbers.
Format FormatOf(uint32_t id)
{
    if (id >= ParamId::kFirstBoardValue && id <= ParamId::kLastBoardValue)
        return Format::BoardValue;
    // Three adjoining on/off families: boards at 119 to 126, Voice Programmer parameters at 127 to
    // 132 and Keyboard Follow parameters at 133 to 138.
    if (id >= 119 && id <= 138)
        return Format::OffOnList;
    if (id >= 144 && id <= 151)
        return Format::Percent;
    if (OptionsOf(id).texts)
        return Format::Options;
    switch (id) {
    case 0:
    case 13:
    case 16:
        return Format::Decibels;
    case 1:
        return Format::Hertz;
    case 2:
    case 3:
    case 6:
    case 7:
        return Format::Tune;
    case 4:
    case 8:
    case 9:
    case 19:
    case 30:
    case 46:
    case 52:
    case 54:
    case 55:
    case 63:
    case 64:
    case 67:
    case 154:
    case 156:
        return Format::Percent;
    case 5:
    case 20:
        return Format::PwmMix;
    case 21:
    case 22:
        return Format::WaveMix;
    case 23:
        return Format::NoiseMix;
    case 10:
    case 25:
    case 56:
    case 65:
    case 66:
    case 140:
    case 141:
    case 143:
    case 153:
    // Two-state switches without a text of their own show the same choice.
    case 142:
    case 158:
    case ParamId::kBypass:
        return Format::OffOnList;
    case 36:
    case 38:
    case 41:
    case 48:
    case 58:
    case 68:
    case 70:
        return Format::OnWhenSet;
    case 11:
    case 12:
    case 14:
    case 15:
    case 39:
    case 53:
    case 59:
    case 61:
    case 152:
        return Format::Time;
    case 17:
    case 24:
    case 33:
    case 42:
    case 49:
        return Format::Frequency;
    case 18:
        return Format::FilterMode;
    case 47:
    case 57:
    case 69:
        return Format::DryWet;
    case 155:
        return Format::Bend;
    case ParamId::kTranspose:
        return Format::Transpose;
    default:
        return Format::Plain;
    }
}

// Whole part toward zero of a percentage. Values beyond +-1e9 (never a stored
// percentage) are held there, so that 100 - p stays an int32.
int32_t TruncPercent(float value)
{
    constexpr float kLimit = 1e9f;
    // fmin and fmax drop a NaN in favour of the other operand, so without this test a NaN would
    // come out as the limit, not as 0.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(value, kLimit), -kLimit));
}

// "%s: %.2f %%" of the side the value leans to, "%s: 0 %% %s: 0 %%" at 0.
void BipolarMix(Text& text, float v, const char* negative, const char* positive)
{
    // The sign only picks the label; the number is printed as a magnitude, so 0.25 in a WaveMix
    // reads "Pulse: 25.00 %". A NaN fails both comparisons and gets the text for 0.
    if (v > 0.0f)
        text.Str(positive).Str(": ").Fixed(v * 100.0f, 2).Str(" %");
    else if (v < 0.0f)
        text.Str(negative).Str(": ").Fixed(-v * 100.0f, 2).Str(" %");
    else
        text.Str(negative).Str(": 0 % ").Str(positive).Str(": 0 %");
}

// v is in milliseconds. Decimals go down as the value grows: 250 gives "250.0 ms", and from 1000
// on the unit changes, so 1500 gives "1.500 s".
void Time(Text& text, float v)
{
    if (v < 10.0f)
        text.Fixed(v, 3).Str(" ms");
    else if (v < 100.0f)
        text.Fixed(v, 2).Str(" ms");
    else if (v < 1000.0f)
        text.Fixed(v, 1).Str(" ms");
    else
        text.Fixed(v * 0.001f, 3).Str(" s");
}

void Frequency(Text& text, float v)
{
    if (v < 100.0f)
        text.Fixed(v, 2).Str(" Hz");
    else if (v < 1000.0f)
        text.Fixed(v, 1).Str(" Hz");
    else
        text.Fixed(v, 0).Str(" Hz");
}

// The filter's mode position: band-pass below 0.0875, then low-pass through
// notch to high-pass.
void FilterMode(Text& text, float v)
{
    // Must come first: the fmax below would otherwise lift these positions to 0.175 and show them
    // as low-pass.
    if (v < 0.0875f) {
        text.Str("Band-pass");
        return;
    }
    // Stretches 0.175..1 over about 0..1 (1.2121212 is 1 / 0.825). Positions from 0.0875 up to
    // 0.175 are held at the lower end, which makes x exactly 0 and gives pure low-pass.
    const float x = (std::fmax(v, 0.175f) - 0.175f) * 1.2121212f;
    if (x == 0.0f) {
        text.Str("100 % Low-pass");
    } else if (x < 0.5f) {
        // The second share is 100 minus the truncated first one, so the two add up to 100. For v =
        // 0.3, x is about 0.1515 and p is 69.7 cut to 69: 69 % low-pass and 31 % notch.
        const int32_t p = TruncPercent((0.5f - x) * 100.0f * 2.0f);
        text.Int(p).Str(" % Low-pass ").Int(100 - p).Str(" % Notch");
    } else if (x == 0.5f) {
        text.Str("100 % Notch");
    } else if (x >= 1.0f) {
        text.Str("100 % High-Pass");
    } else {
        // The same split for the upper half: v = 0.8 gives x of about 0.7576, hence 48 % notch and
        // 52 % for the high-pass side.
        const int32_t p = TruncPercent((1.0f - x) * 100.0f * 2.0f);
        text.Int(p).Str(" % Notch ").Int(100 - p).Str(" % Hight-pass");
    }
}

// Takes the option index of an assign parameter. These three destinations make a board value read
// in semitones; the others read in percent.
bool IsPitchDestination(uint32_t destination)
{
    return destination == 0 || destination == 1 || destination == 4;
}

} // namespace

void QuillonParamStore::GetParamDisplayText(uint32_t id, char* text, size_t size) const
{
    Text out(text, size);
    if (id >= HostCount() + InternalCount())
        return;
    // v is usable for every format, since a stepped parameter gives its index as a float. index is
    // meaningful for stepped parameters only: for a continuous host parameter it holds the raw
    // float bits, so 1.0 would read 1065353216.
    const float v = KernelFloat(id);
    const uint32_t index = KernelIndex(id);
    // Every Format has its case and there is no default, which lets the compiler warn when a new
    // enumerator is left out.
    switch (FormatOf(id)) {
    case Format::Plain:
        out.Fixed(v, 6);
        return;
    case Format::Decibels:
        out.Fixed(v, 2).Str(" dB");
        return;
    case Format::Hertz:
        out.Fixed(v, 1).Str(" Hz");
        return;
    case Format::Tune: {
        // The fine and the coarse parameter of an oscillator show the same combined text, so both
        // values are read whichever of the two was asked for.
        const bool vco1 = id == ParamId::kVco1Fine || id == ParamId::kVco1Coarse;
        const uint32_t coarse = vco1 ? ParamId::kVco1Coarse : ParamId::kVco2Coarse;
        const uint32_t fine = vco1 ? ParamId::kVco1Fine : ParamId::kVco2Fine;
        // Index 24 is the centre of the 49 steps. Widening to int64_t before subtracting lets
        // lower indexes go negative where uint32_t would wrap: index 31 with a fine value of 0.25
        // gives "7 semitones, 25.00 cents".
        out.Int(int64_t{KernelIndex(coarse)} - 24)
            .Str(" semitones, ")
            .Fixed(KernelFloat(fine) * 100.0f, 2)
            .Str(" cents");
        return;
    }
    case Format::Percent:
        out.Fixed(v * 100.0f, 2).Str(" %");
        return;
    case Format::PwmMix:
        BipolarMix(out, v, "Freq,", "PWM");
        return;
    case Format::WaveMix:
        BipolarMix(out, v, "Saw,", "Pulse");
        return;
    case Format::NoiseMix:
        BipolarMix(out, v, "Sub Osc,", "Noise");
        return;
    case Format::OffOnList:
        if (index < std::size(kOffOn))
            out.Str(kOffOn[index]);
        else
            out.Fixed(v, 6);
        return;
    case Format::OnWhenSet:
        out.Str(index != 0 ? "ON" : "OFF");
        return;
    case Format::Time:
        Time(out, v);
        return;
    case Format::Frequency:
        Frequency(out, v);
        return;
    case Format::FilterMode:
        FilterMode(out, v);
        return;
    case Format::Options: {
        const Options options = OptionsOf(id);
        // An index past the list falls back to the number, which keeps the array access in bounds.
        if (index < options.count)
            out.Str(options.texts[index]);
        else
            out.Fixed(v, 6);
        return;
    }
    case Format::DryWet: {
        // Only the wet share is truncated, and dry is the rest to 100: 0.256 gives "75 % Dry 25 %
        // Wet".
        const int32_t p = TruncPercent(v * 100.0f);
        out.Int(100 - p).Str(" % Dry ").Int(p).Str(" % Wet");
        return;
    }
    case Format::BoardValue: {
        // Board values lie board by board, six to a board, so the remainder is the column, and the
        // boards share one assign parameter per column. Offset 8 is column 2; if that column
        // drives a pitch destination, a value of 0.5 reads "12.00 semitones".
        const uint32_t column = (id - ParamId::kFirstBoardValue) % 6;
        if (IsPitchDestination(KernelIndex(ParamId::kFirstAssignParam + column)))
            out.Fixed(v * 24.0f, 2).Str(" semitones");
        else
            out.Fixed(v * 100.0f, 2).Str(" %");
        return;
    }
    case Format::Bend:
        // The resting position 0.5 reads as 0, and the ends 0 and 1 as -100 and 100; 0.75 gives
        // "50.00 %".
        out.Fixed((v - 0.5f) * 2.0f * 100.0f, 2).Str(" %");
        return;
    case Format::Transpose:
        out.Int(int64_t{index} - 24).Str(" semitones");
        return;
    }
}

} // namespace Norvane::Quillon

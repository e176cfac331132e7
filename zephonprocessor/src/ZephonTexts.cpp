/*
 * Builds the display text of one parameter from the full table of stored values.
 * FormatParameterText clears the buffer, then picks a format by identifier range or switch case
 * and writes it through Writer, with Num turning numbers into digits. It applies the value curves
 * that the setting code uses and reads related switches where the meaning depends on them. An
 * identifier without a format leaves the text empty, which Publish in ZephonSetting.cpp takes as
 * nothing to show.
 */
#include "ZephonTexts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ZephonCurves.h"

namespace Norvane::Zephon {
namespace {

// A number in fixed notation, in the C locale.
struct Num {
    char text[64] = {};
    Num(double v, int precision)
    {
        // Handled apart so that NaN reads the same whatever its sign bit.
        if (!std::isfinite(v)) {
            std::snprintf(text, sizeof(text), "%s", std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
            return;
        }
        // to_chars writes no terminator, so one byte is held back for it. That keeps r.ptr inside
        // the array even when the digits do not fit.
        auto r = std::to_chars(text, text + sizeof(text) - 1, v, std::chars_format::fixed, precision);
        *r.ptr = '\0';
    }
};

// Keeps only a pointer and a reference, so the table and the buffer must outlive it. Every write
// starts at the beginning of the buffer and replaces the earlier text.
class Writer {
public:
    Writer(const float* values, char (&text)[kDisplayTextSize]) : values_(values), text_(text) {}

    float V(uint32_t id) const { return values_[id]; }

    template <typename... Args>
    void Put(const char* format, Args... args)
    {
        // Output that is too long is cut and still terminated. Callers may pass the text of a
        // temporary Num, because it lives until the whole call expression ends.
        std::snprintf(text_, kDisplayTextSize, format, args...);
    }
    // Passing the string as an argument keeps a percent sign in it from being read as a format.
    void Text(const char* s) { Put("%s", s); }
    void Fixed(double v, int precision, const char* suffix = "") { Put("%s%s", Num(v, precision).text, suffix); }
    void Choice(float v, const char* below, const char* otherwise) { Text(v < 0.5f ? below : otherwise); }
    // Negative ratios stand for division: -2 gives "Tempo/2.0", 1 gives "Tempo" and 3 gives
    // "Tempo*3.0".
    void Tempo(float u)
    {
        const float r = TempoRatio(u);
        if (r < 0.0f)
            Put("Tempo/%s", Num(-r, 1).text);
        else if (r == 1.0f)
            Text("Tempo");
        else
            Put("Tempo*%s", Num(r, 1).text);
    }
    // A rate: the tempo text when the synchro switch is at 0.5 or more, else
    // the free rate in Hz; `tempoBelow` reverses the switch's sense.
    void RateOrTempo(float v, float synchro, bool tempoBelow)
    {
        // With a switch at 0.7 and tempoBelow false, both sides are false and the tempo is shown.
        // With tempoBelow true, a switch at 0.2 does the same.
        if ((synchro < 0.5f) == tempoBelow)
            Tempo(v);
        else
            Fixed(RateCurve(v), 2, " Hz");
    }

private:
    const float* values_;
    char (&text_)[kDisplayTextSize];
};

// Compares the curved amount, not the raw value, against the same bounds as SnapSequencerFm, so
// the text names the ratio the amount snaps to.
void SequencerFmText(Writer& w, float v, float synchro)
{
    const float y = AmountCurve(v);
    if (synchro >= 0.5f) {
        struct Step {
            float below;
            const char* text;
        };
        // An amount of 0.25 passes the first two bounds and stops at 0.2987, which gives
        // "Frequency * 3".
        static constexpr Step kSteps[] = {{0.0833f, "No Modulation"},  {0.215f, "Frequency * 2"},
                                          {0.2987f, "Frequency * 3"},  {0.3804f, "Frequency * 4"},
                                          {0.4654f, "Frequency * 6"},  {0.583f, "Frequency * 8"}};
        for (const auto& s : kSteps)
            if (y < s.below) {
                w.Text(s.text);
                return;
            }
        w.Text("Frequency * 16");
        return;
    }
    // Each multiple has an approach text ("-->", up to and including `upTo`)
    // and a snapping window ("==", below `snapBelow`).
    struct Window {
        float upTo;
        const char* approach;
        float snapBelow;
        const char* snap;
    };
    // Must stay in ascending order, since the first match wins. An amount of 0.2 lies above the
    // first window and below the second, so it is shown as approaching 3.
    static constexpr Window kWindows[] = {
        {0.16166666f, " ( --> Frequency * 2 )", 0.17166667f, " ( ==  Frequency * 2)"},
        {0.25916f, " ( -->  Frequency * 3)", 0.26916f, " ( ==  Frequency * 3)"},
        {0.32833335f, " ( --> Frequency * 4)", 0.33833334f, " ( ==  Frequency * 4)"},
        {0.425827f, " ( -->  Frequency * 6)", 0.435827f, " ( ==  Frequency * 6)"},
        {0.495f, " ( --> Frequency * 8)", 0.505f, " ( ==  Frequency * 8)"},
        {0.6616667f, " ( --> Frequency * 16)", 0.6716667f, " ( ==  Frequency * 16)"},
    };
    for (const auto& win : kWindows) {
        // Includes the lower edge because the snapping test there is strict: an amount exactly on
        // the edge is not snapped.
        if (y <= win.upTo) {
            w.Fixed(y, 4, win.approach);
            return;
        }
        if (y < win.snapBelow) {
            w.Fixed(y, 4, win.snap);
            return;
        }
    }
    // Above the last window there is no further multiple to approach, so the number stands alone.
    w.Fixed(y, 4);
}

} // namespace

// The table must hold every parameter a text may read, not just the one asked for. A null table or
// an identifier above 282 gives an empty text.
void FormatParameterText(const float* values, uint32_t id, char (&text)[kDisplayTextSize])
{
    // Comes before the early return so that a refused call also leaves a terminated string. It
    // also gives defined content to the unused tail, which Publish copies along.
    std::memset(text, 0, kDisplayTextSize);
    if (values == nullptr || id > 282)
        return;
    Writer w(values, text);
    const float v = w.V(id);

    // Oscillators: eight identifiers each from 0, RANGE at 118 + 2k.
    if (id < 24) {
        const uint32_t osc = id / 8;
        switch (id % 8) {
        case 0: w.Fixed(PulseWidthCurve(v), 2); return;
        case 1: w.Fixed(FineTuneCurve(v), 4); return;
        case 2:
            // Outside the low range, 48 * v is truncated before 24 is taken away: 0.75 gives +12
            // and 0.5 gives +0.
            if (w.V(kRangeOsc1 + 2 * osc) < 1.0f / 6.0f)
                w.Fixed(LowFrequencyCurve(v), 4, " Hz");
            else
                w.Put("%+ld semi-tones", static_cast<long>(48.0f * v) - 24L);
            return;
        default: w.Fixed(AmountCurve(v), 4); return;
        }
    }
    if ((id >= 28 && id <= 32) || id == 34 || id == 35 || (id >= 42 && id <= 47) || id == 49 || id == 50 ||
        id == 52 || id == 53 || id == 113 || id == 85) {
        w.Fixed(AmountCurve(v), 4);
        return;
    }
    if ((id >= 66 && id <= 73) || id == 110) {
        w.Fixed(BipolarAmountCurve(v), 4);
        return;
    }
    if (id == 38 || id == 55 || id == 56 || (id >= 62 && id <= 65) || (id >= 74 && id <= 77) || id == 83 ||
        id == 87 || id == 89 || id == 90 || id == 112 || id == 171 || id == 115) {
        w.Fixed(v, 4);
        return;
    }
    if (id >= 78 && id <= 81) {
        w.RateOrTempo(v, w.V(kSynchro1Tracking + (id - kFreq1Tracking)), false);
        return;
    }
    if (id >= 92 && id <= 107) {
        // The extra half turns truncation towards zero into rounding to the nearest semitone: 0.75
        // gives 12.5 and shows +12, while 0.26 gives -12.02 and shows -12.
        const double shifted = v >= 0.5f ? 48.0 * v - 23.5 : 48.0 * v - 24.5;
        w.Put("%s : %+ld semi-tone", Num(v, 4).text, static_cast<long>(shifted));
        return;
    }
    if (id >= 147 && id <= 162) {
        // Follows the reversed order of the step switch command, where the lowest third sends 2
        // and the highest 0.
        w.Text(v < 1.0f / 3.0f ? "Bus 3 (reset/skip function)" : v < 2.0f / 3.0f ? "Bus 2" : "Bus 1");
        return;
    }
    // Only 280..282 arrive here, because larger identifiers were turned away at the top.
    if (id >= 280) {
        w.Choice(v, "Off", "On");
        return;
    }

    switch (id) {
    // Coarse and fine tuning share one text, the resulting frequency, so moving either shows the
    // combined effect.
    case 24:
    case 25:
        w.Fixed(static_cast<double>(CutoffCurve(w.V(kCoarseTuneFilter))) * FineTuneCurve(w.V(kFineTuneFilter)), 4,
                " Hz");
        return;
    case 26: {
        // The 0.8 bound is the one at which Filter changes resonance curves; the two must agree
        // for the shown figure to match.
        const float r = w.V(kTypeFilter) >= 0.8f ? Resonance24Curve(v) : ResonanceCurve(v);
        w.Fixed(0.05 * r, 2);
        return;
    }
    case 27: w.Fixed(NotchRatioCurve(v), 4, v > 0.495f && v < 0.505f ? " (Notch)" : ""); return;
    case 33: {
        const float y = AmountCurve(v);
        // Uses the same source test and open window as SnapFilterFm. An amount of 0.1 shows the
        // arrow towards the tuned point, and 0.112 the arrow back.
        if (w.V(kInFm1Filter) == -1.0f)
            w.Fixed(y, 4, y > 0.11f && y < 0.112f ? " (** Tuned **)" : y <= 0.11f ? " ( --> Tuned )" : " ( <-- Tuned )");
        else
            w.Fixed(y, 4);
        return;
    }
    case 36:
    case 40: w.Fixed(AttackCurve(v), 2, " mS"); return;
    case 37: w.Fixed(DecayCurve(v), 2, " mS"); return;
    case 39:
    case 41: w.Fixed(ReleaseCurve(v), 2, " mS"); return;
    case 48: {
        const double p = PanCurve(v);
        w.Put("Left:%s Right:%s", Num(1.0 - p, 2).text, Num(p, 2).text);
        return;
    }
    case 51: w.Fixed(LagCurve(v), 2, " mS"); return;
    case 54: {
        const char* label = v < 0.25f ? "Low Freq.Noise: " : (v > 0.25f && v < 0.5f) ? "    Pink Noise: " : "   White Noise: ";
        w.Put("%s%s", label, Num(v, 2).text);
        return;
    }
    case 57: w.RateOrTempo(v, w.V(kSynchroSampleHold), true); return;
    case 58:
    case 59:
    case 60:
    case 61: {
        // Inputs are numbered in pairs from 1: identifier 60 gives 5, so the text names inputs 5
        // and 6 with shares 1 - v and v.
        const int first = 1 + 2 * static_cast<int>(id - 58);
        w.Put("In %d:%s , In %d:%s", first, Num(1.0 - v, 4).text, first + 1, Num(v, 4).text);
        return;
    }
    case 82: w.RateOrTempo(v, w.V(kSynchroLfo), false); return;
    case 84: w.Fixed(DelayTimeCurve(v), 2, " ms"); return;
    case 86: w.Fixed(LowFrequencyCurve(v), 2, " Hz"); return;
    case 88:
    case 91: w.Fixed(DryWetCurve(v), 4); return;
    case 108: w.RateOrTempo(v, w.V(kSynchroSequencer), false); return;
    case 109: SequencerFmText(w, v, w.V(kSynchroSequencer)); return;
    case 111: w.Fixed(SeqWidthCurve(v), 4); return;
    case 114: w.Fixed(2.0 * v - 1.0, 4); return;
    case 116: w.Fixed(VolumeCurve(v), 2, " dB"); return;
    case 117: w.Fixed(FineTuneCurve(v), 4); return;
    case 118:
    case 120:
    case 122:
        w.Text(v < 0.2f   ? "Low : 0.3 - 30 Hz"
               : v < 0.4f ? "2 octaves below"
               : v < 0.6f ? "1 octave below"
               : v < 0.8f ? "Tuned"
                          : "1 octaves above");
        return;
    case 119: w.Choice(v, "Synchro Off", "Synchro 2 -> 1"); return;
    case 124:
        // The bands are those of Filter; in order they belong to the types sent as 10, 7, 5, 6 and
        // 12.
        w.Text(v < 0.2f   ? "Notch 12dB"
               : v < 0.4f ? "Band Pass 12 dB"
               : v < 0.6f ? "High Pass 12 dB"
               : v < 0.8f ? "Low Pass 12 dB"
                          : "Low Pass 24 dB");
        return;
    case 125: w.Choice(v, "KeyBoard Trigg", "S&H Trigg"); return;
    case 126: w.Choice(v, "S&H Trigg", "KeyBoard Trigg"); return;
    case 129: w.Choice(v, "Off", "Link 3-4 -> 1-2"); return;
    case 130: w.Choice(v, "Off", "Link 5-6 -> 3-4"); return;
    case 131: w.Choice(v, "Off", "Link 7-8 -> 5-6"); return;
    case 136:
    case 137:
        // One switch decides the unit for both the left and the right delay.
        if (w.V(kSynchroDelay) < 0.5f)
            w.Fixed(DelayTimeCurve(v), 2, " ms");
        else
            w.Tempo(v);
        return;
    case 138:
    case 141:
    case 165: w.Choice(v, "free", "Midi Sync"); return;
    case 142: w.Choice(v, "Midi Sync", "free"); return;
    case 163: w.Choice(v, "16/1", "8/2"); return;
    case 164: w.Choice(v, "Sequential", "Random"); return;
    case 168: w.Choice(v, "Off", "On"); return;
    case 169: w.Text(v < 1.0f / 3.0f ? "Reset" : v < 2.0f / 3.0f ? "Off" : "Skip"); return;
    case 170: w.Choice(v, "Trigger", "Gate"); return;
    case 172: w.Choice(v, "Keyboard Hold", "Off"); return;
    case 174:
    case 176: w.Choice(v, "Off", "On"); return;
    case 175: w.Choice(v, "Retrigg", "Legato"); return;
    case 177: {
        // For v from 0 to 1 this gives 1..48. A value of 0.5 truncates 23.5 to 23, so n is 24 and
        // the text is "2 octaves".
        const long n = 1L + static_cast<long>(47.0f * v);
        switch (n) {
        case 1: w.Put("%ld semi-tone", n); return;
        case 12: w.Text("1 octave"); return;
        case 24: w.Text("2 octaves"); return;
        case 36: w.Text("3 octaves"); return;
        case 48: w.Text("4 octaves"); return;
        default: w.Put("%ld semi-tones", n); return;
        }
    }
    case 253:
        // The same thirds choose the voice mode in the setting code, which sends 2, 1 and 0 in
        // this order.
        if (v < 1.0f / 3.0f)
            w.Text("Polyphonic");
        else if (v < 2.0f / 3.0f)
        {
            // The stored voice index 0..9 plays 1..8, 16 or 32 voices; the
            // text names the count that plays.
            long voices = static_cast<long>(w.V(kNbrVoices) + 1.0f);
            voices = voices == 9 ? 16 : voices >= 10 ? 32 : voices;
            w.Put("Unison %ld Voices", voices);
        }
        else
            w.Text("Monophonic");
        return;
    case 255: w.Text(v < 1.0f / 3.0f ? "On" : v < 2.0f / 3.0f ? "Off" : "Keyb Gate"); return;
    default: return;
    }
}

} // namespace Norvane::Zephon

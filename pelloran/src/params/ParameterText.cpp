/*
 * Builds the display text of one parameter from the stored state. The formatter clears the
 * caller's buffer, treats the driver indexes first, then tries range and set tests, and finally a
 * switch over single indexes; the first match writes and returns. Several texts depend on a second
 * stored value, such as a range or sync switch, which is read from the same block. Curves supply
 * the number, and a small bounded writer appends digits, units and words.
 */
#include "params/ParameterText.h"

#include "params/ParameterCurves.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// Appends pieces to a zero-filled buffer, never past its last byte, so the
// text stays terminated whatever is written.
class TextWriter {
  public:
    // mEnd is the last byte, kept back for the terminating zero. With size 0 it equals the start,
    // so nothing can be written.
    TextWriter(char* text, size_t size) : mText(text), mEnd(size > 0 ? text + size - 1 : text), mAt(text) {}

    TextWriter& Str(const char* s)
    {
        while (*s && mAt < mEnd)
            *mAt++ = *s++;
        return *this;
    }
    // printf's "%.<precision>f" of a float argument, in the C locale.
    TextWriter& Fixed(float value, int precision)
    {
        // Large enough for the widest finite float at the precisions used here: 39 digits, a sign,
        // a point and 4 decimals. If the conversion failed, an empty piece would be appended.
        char digits[64];
        const auto r = std::to_chars(digits, digits + sizeof(digits), static_cast<double>(value),
                                     std::chars_format::fixed, precision);
        return Piece(digits, r.ec == std::errc() ? r.ptr : digits);
    }
    // printf's "%d" (or "%+d" with plus) of a 32-bit integer.
    TextWriter& Int(int32_t value, bool plus = false)
    {
        char digits[16];
        char* at = digits;
        // to_chars writes a minus sign but no plus, so the plus is put in by hand. Zero gets one
        // too and reads "+0".
        if (plus && value >= 0)
            *at++ = '+';
        const auto r = std::to_chars(at, digits + sizeof(digits), value);
        return Piece(digits, r.ptr);
    }

  private:
    TextWriter& Piece(const char* from, const char* to)
    {
        while (from < to && mAt < mEnd)
            *mAt++ = *from++;
        return *this;
    }

    char* mText;
    char* mEnd;
    char* mAt;
};

float Stored(const PelloranStateBlock& block, uint32_t index)
{
    // SlotOf gives -1 for an index that has no slot, so callers must pass an index below
    // kStoredParameterCount.
    return block.slots[SlotOf(index)];
}

// Whole part toward zero as a 32-bit integer; out-of-range values (a corrupt
// chunk) are held at plus or minus a billion instead of converting
// undefinedly, which leaves room for the offsets and the sign change the texts
// apply to the result.
int32_t Trunc(float value)
{
    constexpr int32_t kEnd = 1000000000;
    // Written as a negated comparison so that NaN enters this branch as well; NaN then gives 0 and
    // very low values give the lower limit.
    if (!(value > -static_cast<float>(kEnd)))
        return value != value ? 0 : -kEnd;
    if (value >= static_cast<float>(kEnd))
        return kEnd;
    return static_cast<int32_t>(value);
}

// Below which of the ascending thresholds (compared in double precision) the
// value lies: 0 below the first, count when it is at or above the last.
template <size_t Count> size_t Band(float value, const double (&thresholds)[Count])
{
    const double wide = value;
    for (size_t i = 0; i < Count; ++i)
        if (wide < thresholds[i])
            return i;
    // NaN is below no threshold and lands here too. A text table indexed by the result therefore
    // needs one entry more than there are thresholds.
    return Count;
}

const char* FilterTypeText(float value)
{
    static const double sevenths[] = {1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7};
    static const char* const texts[] = {"LowPass 12dB",  "BandPass 12dB",  "Notch",    "HighPass 12dB",
                                        "LowShelf 12dB", "HighShelf 12dB", "Bell 12dB"};
    // For example 0.5 is below 4/7 but not below 3/7, so the index is 3 and the text "HighPass
    // 12dB".
    return texts[Band(value, sevenths)];
}

// The oscillator of an oscillator driver's group: 921A1 -> OSC1, 921A2 ->
// OSC4, 921A3 -> OSC7 (instance 0, 3, 6).
int32_t DriverOscillator(uint32_t index)
{
    // Each group spans 15 indexes, so 844 gives 15 / 15 = 1 and oscillator 3. The caller has to
    // keep index within 829..873, since the subtraction is unsigned.
    return static_cast<int32_t>((index - 829) / 15) * 3;
}

bool IsAttackOrDecay(uint32_t i)
{
    if (i == 0 || i == 2 || i == 8 || i == 10 || i == 227 || i == 233)
        return true;
    // Indexes 16..39 form six groups of four. Offsets 0 and 1 belong here, offset 2 is handled as
    // a release time in FormatParameterText, and offset 3 is matched by IsPlainTwoDecimals.
    return i >= 16 && i <= 39 && ((i - 16) % 4 == 0 || (i - 16) % 4 == 1);
}

bool IsPlainTwoDecimals(uint32_t i)
{
    switch (i) {
    case 4:
    case 5:
    case 12:
    case 13:
    case 244:
    case 281:
    case 285:
    case 289:
    case 293:
    case 307:
    case 311:
    case 315:
        return true;
    default:
        return (i >= 177 && i <= 188) || (i >= 19 && i <= 39 && (i - 19) % 4 == 0);
    }
}

bool IsLevel(uint32_t i)
{
    switch (i) {
    case 6:
    case 14:
    case 189:
    case 286:
    case 287:
    case 291:
    case 295:
    case 297:
    case 299:
    case 301:
        return true;
    default:
        return (i >= 190 && i <= 205) || (i >= 275 && i <= 280);
    }
}

bool IsBipolarAmount(uint32_t i)
{
    if (i == 7 || i == 242 || i == 308 || i == 309 || i == 317 || (i >= 312 && i <= 314) || (i >= 330 && i <= 341))
        return true;
    if ((i >= 43 && i <= 46) || (i >= 50 && i <= 53) || (i >= 57 && i <= 60))
        return true;
    // Indexes 61..159 are nine oscillator groups of 11, and offsets 4..10 are their amounts. Index
    // 76 is offset 4 of the second group.
    if (i >= 61 && i <= 159 && (i - 61) % 11 >= 4)
        return true;
    return (i >= 206 && i <= 221) || i == 228 || i == 229 || i == 234 || i == 235;
}

void RateWithTempo(TextWriter& out, int32_t n, const char* positive, const char* negative)
{
    // The sign selects the prefix and the digits show the magnitude, so -3 with "Tempo/" as the
    // negative prefix reads "Tempo/3". Trunc limits n, which keeps -n representable.
    if (n >= 0)
        out.Str(positive).Int(n);
    else
        out.Str(negative).Int(-n);
}

} // namespace

const char* KeyChoiceWithLfoText(float s)
{
    if (s < 0.2f)
        return "LFO";
    if (s < 0.4f)
        return "No";
    if (s < 0.6f)
        return "K1";
    if (s < 0.8f)
        return "K2";
    // The last choice needs a value of at least 1.0: 0.99 still reads "K3". The other choice texts
    // treat their top end the same way.
    return s < 1.0f ? "K3" : "K4";
}

const char* KeyChoiceText(float s)
{
    if (s < 0.25f)
        return "No";
    if (s < 0.5f)
        return "K1";
    if (s < 0.75f)
        return "K2";
    // Four quarter-wide bands come before the single point 1.0, so 0.75 up to just below 1 is
    // "K3".
    return s < 1.0f ? "K3" : "K4";
}

const char* SequencerLineText(float s)
{
    if (s < 0.25f)
        return "No";
    if (s < 0.5f)
        return "S1";
    if (s < 0.75f)
        return "S2";
    return s < 1.0f ? "S3" : "S4";
}

void FormatParameterText(const PelloranStateBlock& block, uint32_t i, char* text, size_t size)
{
    if (!text || size == 0)
        return;
    // Clearing the whole buffer first means that each early return below leaves either a
    // terminated text or an empty one.
    std::memset(text, 0, size);
    TextWriter out(text, size);

    // The oscillator drivers show the first oscillator of their group.
    if (i >= 829 && i <= 873) {
        const int32_t k = DriverOscillator(i);
        // The position inside the group of 15 decides which stored value is shown. As k is 0, 3 or
        // 6, the indexes computed from it stay within the stored parameters.
        const uint32_t role = (i - 829) % 15;
        const float range = Stored(block, 498 + 3 * k);
        switch (role) {
        case 0:
            out.Str(KeyChoiceWithLfoText(Stored(block, 496 + 3 * k)));
            return;
        case 1:
            out.Str(SequencerLineText(Stored(block, 497 + 3 * k)));
            return;
        case 2: {
            // A 0..1 value becomes 0..24 steps with 12 as the centre. At 0.75 there are 18 steps,
            // shown as "+6 semi-tones" or "3 octaves" depending on the range switch.
            const int32_t steps = Trunc(24.0f * Stored(block, 63 + 11 * k));
            if (range >= 0.5f) {
                out.Int(steps - 12, true).Str(" semi-tones");
                return;
            }
            int32_t octaves;
            bool fifth;
            if (k == 0) {
                // Halving before the offset is removed rounds downwards: 7 steps give 3 - 6 = -3
                // with a fifth added.
                octaves = steps / 2 - 6;
                fifth = steps % 2 != 0;
            } else {
                // Here the offset is removed first and the half is cut toward zero, so the same 7
                // steps become -5, then -2.5 and finally -2 with a fifth. The two forms differ
                // only for odd step counts below the centre.
                const int32_t l = steps - 12;
                octaves = Trunc(static_cast<float>(l) * 0.5f);
                // Comparing with 0 instead of 1 matters because the remainder of a negative odd
                // number is -1.
                fifth = l % 2 != 0;
            }
            out.Int(octaves).Str(fifth ? " octaves + fifth" : " octaves");
            return;
        }
        case 3:
            out.Str(range >= 0.5f ? "semi-tones" : "octave-fifth");
            return;
        case 4:
            out.Fixed(PulseWidthCurve(Stored(block, 61 + 11 * k)), 2);
            return;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14: {
            // Roles 10..12 read offsets 4..6 of the oscillator's group and roles 13 and 14 read
            // offsets 9 and 10, skipping the two amounts between them.
            const uint32_t amount = role <= 12 ? 65 + (role - 10) : 70 + (role - 13);
            out.Fixed(BipolarAmountCurve(Stored(block, amount + 11 * k)), 4);
            return;
        }
        default:
            return; // the driver's cable inputs
        }
    }

    // This must come before the read below, because the larger indexes have no slot. The driver
    // indexes lie above the limit as well, which is why they were dealt with earlier.
    if (i >= kStoredParameterCount)
        return;
    const float s = Stored(block, i);

    if (IsAttackOrDecay(i)) {
        // The factor 6.9 is the one ReleaseDisplayCurve applies; a value of 0.5 shows about 195 *
        // 6.9 = 1345.5 ms.
        out.Fixed(PowerTimeCurve(s) * 6.9f, 2).Str(" ms");
        return;
    }
    if (i == 1 || i == 9 || i == 160 || (i >= 237 && i <= 240) || i == 303 || i == 305) {
        out.Fixed(PowerTimeCurve(s), 2).Str(" ms");
        return;
    }
    if (i == 3 || i == 11) {
        // Only exactly 1.0 means holding; a value just below it still shows a time close to the
        // maximum.
        if (s == 1.0f)
            out.Str("Note Hold");
        else
            out.Fixed(ReleaseDisplayCurve(s), 2).Str(" ms");
        return;
    }
    if (i >= 18 && i <= 38 && (i - 18) % 4 == 0) {
        out.Fixed(ReleaseDisplayCurve(s), 2).Str(" ms");
        return;
    }
    if (IsPlainTwoDecimals(i)) {
        out.Fixed(s, 2);
        return;
    }
    if (IsLevel(i)) {
        out.Fixed(LevelDbCurve(s), 2).Str(" dB");
        return;
    }
    // This has to run before the oscillator branch below, which then sees only offsets 0..3 of
    // each group.
    if (IsBipolarAmount(i)) {
        out.Fixed(BipolarAmountCurve(s), 4);
        return;
    }
    if (i >= 61 && i <= 159) {
        const int32_t k = static_cast<int32_t>(i - 61) / 11;
        switch ((i - 61) % 11) {
        case 0:
            out.Fixed(PulseWidthCurve(s), 2);
            return;
        case 1:
        case 3:
            // Both the coarse and the fine index print the same combined text, reading their
            // partner by offset. Coarse 0.75 and fine 0.5 give "+6 semi-tones, Fine : 1.0000".
            out.Int(Trunc(24.0f * Stored(block, 64 + 11 * k)) - 12, true)
                .Str(" semi-tones, Fine : ")
                .Fixed(FineTuneCurve(Stored(block, 62 + 11 * k)), 4);
            return;
        default:
            return; // FREQ_OSCn shows through its driver only
        }
    }
    if (i >= 249 && i <= 272) {
        // Adding 0.5 rounds to the nearest step, where the oscillator texts cut off: 0.49 gives
        // 12.26, hence 12 and "0 semi-tones".
        out.Int(Trunc(24.0f * s + 0.5f) - 12).Str(" semi-tones");
        return;
    }
    if (i >= 360 && i <= 367) {
        static const double tenths[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
        // ToStoredValue stores these in the middle of a tenth, so rounding cannot push them over a
        // threshold: 0.35 passes three thresholds and reads "Step 3".
        const size_t band = Band(s, tenths);
        if (band == 0)
            out.Str("Stop");
        else if (band == 9)
            out.Str("Random");
        else
            out.Str("Step ").Int(static_cast<int32_t>(band));
        return;
    }
    if (i >= 391 && i <= 399) {
        static const double sixths[] = {1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3, 5.0 / 6};
        static const char* const texts[] = {"Low: 10 octaves below", "2 octaves below", "1 octave below", "Tuned",
                                            "1 octave above",        "2 octaves above"};
        out.Str(texts[Band(s, sixths)]);
        return;
    }
    if (i >= 294 && i <= 300 && i % 2 == 0) {
        // Each time has its own short or long switch, 757 for 294, 758 for 296 and so on. The
        // short setting divides by ten, so 0.5 shows 4.20 ms instead of 42.00 ms.
        const float mode = Stored(block, 757 + (i - 294) / 2);
        const float ms = FollowerTimeCurve(s);
        out.Fixed(mode < 0.5f ? ms * 0.1f : ms, 2).Str(" ms");
        return;
    }
    if (i == 469 || i == 476 || i == 483 || i == 490) {
        out.Fixed(FollowerSlopeCurve(s), 4);
        return;
    }
    if (i == 454 || i == 458 || i == 462) {
        out.Str(KeyChoiceText(s));
        return;
    }
    if (i == 455 || i == 459 || i == 463) {
        out.Str(SequencerLineText(s));
        return;
    }
    if (i >= 757 && i <= 760) {
        out.Str(s >= 0.5f ? "long" : "short");
        return;
    }

    static const double thirds[] = {1.0 / 3, 2.0 / 3};
    switch (i) {
    case 15: // the second VCA's amount carries a unit
        out.Fixed(BipolarAmountCurve(s), 4).Str(" ms");
        return;
    case 292:
        out.Fixed(s, 2).Str(" ");
        return;
    case 345:
        out.Fixed(s, 4);
        return;
    case 243:
        out.Fixed(2.0f * s - 1.0f, 2);
        return;
    case 40:
    case 47:
    case 54:
    case 222:
    case 223:
    case 288:
    case 318:
    case 321:
    case 324:
    case 327:
        out.Fixed(FilterFrequencyCurve(s), 2).Str(" Hz");
        return;
    case 41:
    case 48:
    case 55:
    case 320:
    case 323:
    case 326:
    case 329:
        out.Fixed(ResonanceCurve(s), 2);
        return;
    case 42:
    case 49:
    case 56:
    case 175:
    case 176:
    case 319:
    case 322:
    case 325:
    case 328:
    case 342:
    case 163:
    case 164:
    case 165:
    case 166:
    case 167:
    case 168:
    case 169:
    case 170:
    case 171:
    case 172:
    case 173:
        out.Fixed(GainDbCurve(s), 2).Str(" dB");
        return;
    case 174:
        out.Fixed(GainDbCurve(s), 2);
        return;
    case 225:
    case 231:
        out.Fixed(PulseWidthCurve(s), 2);
        return;
    case 343:
        out.Fixed(FineTuneCurve(s), 4);
        return;
    case 161:
    case 162:
        // The two sides add up to 1: a value of 0.25 reads "R:0.25  L:0.75".
        out.Str("R:").Fixed(s, 2).Str("  L:").Fixed(1.0f - s, 2);
        return;
    case 224:
    case 230: {
        // The lowest third of the sync switch slows the rate to a twentieth and shows four
        // decimals, because its minimum of about 0.0003 Hz would vanish with two. The middle third
        // shows plain hertz and the upper third a tempo ratio.
        const float sync = Stored(block, i == 224 ? 385 : 386);
        switch (Band(sync, thirds)) {
        case 0:
            out.Fixed(LfoRateCurve(s) * 0.05f, 4).Str(" Hz");
            return;
        case 1:
            out.Fixed(LfoRateCurve(s), 2).Str(" Hz");
            return;
        default:
            RateWithTempo(out, Trunc(TempoRatioSteps(s)), "Tempo*", "Tempo/");
            return;
        }
    }
    case 236:
        if (Stored(block, 388) >= 0.5f)
            out.Fixed(LfoRateCurve(s), 2).Str(" Hz");
        else
            RateWithTempo(out, Trunc(TempoRatioSteps(s)), "Tempo*", "Tempo/");
        return;
    case 273:
    case 274:
        // A synced delay reads the ratio the other way round: a divided
        // tempo is a longer time.
        if (Stored(block, 384) >= 0.5f)
            out.Fixed(StartDelayCurve(s), 2).Str(" ms");
        else
            RateWithTempo(out, Trunc(TempoRatioSteps(s)), "Tempo/", "Tempo*");
        return;
    case 226:
    case 232:
    case 706:
    case 707:
        out.Fixed(StartDelayCurve(s), 2).Str(" ms");
        return;
    case 241:
        out.Fixed(EchoTimeCurve(s) * 0.25f, 2).Str(" ms");
        return;
    case 282:
        out.Fixed(ChorusDelayCurve(s), 2).Str(" ms");
        return;
    case 283:
    case 290:
        out.Fixed(ModRateCurve(s), 2).Str(" Hz");
        return;
    case 284:
        out.Fixed(ModRateCurve(s) * 0.1f, 2).Str(" Hz");
        return;
    case 302:
    case 304:
        out.Fixed(LfoRateCurve(s) * 10.0f, 2).Str(" Hz");
        return;
    case 306:
        out.Fixed(RingFrequencyCurve(s), 2).Str(" Hz");
        return;
    case 310:
        // The unit span depends on the separate switch 389, so this text goes stale when that
        // switch changes, not only when the value itself does.
        out.Fixed(ShifterFrequencyCurve(s, ShifterRangeCode(Stored(block, 389))), 2).Str(" Hz");
        return;
    case 344: {
        // Gives 1..48. At 0.25 the product 11.75 is cut to 11, so n is 12 and the text is "1
        // octave".
        const int32_t n = 1 + Trunc(47.0f * s);
        if (n == 1)
            out.Str("1 semi-tone");
        else if (n == 12)
            out.Str("1 octave");
        else if (n == 24 || n == 36 || n == 48)
            out.Int(n / 12).Str(" octaves");
        else
            out.Int(n).Str(" semi-tones");
        return;
    }
    case 316: {
        static const char* const vowels[] = {"a", "e", "i", "o", "u"};
        const int band = s < 0.25f ? 0 : s < 0.5f ? 1 : s < 0.75f ? 2 : s < 1.0f ? 3 : 4;
        out.Str(vowels[band]);
        return;
    }
    case 348: {
        static const char* const texts[] = {"Simple", "Middle", "Complex"};
        out.Str(texts[Band(s, thirds)]);
        return;
    }
    case 349:
        out.Str(s >= 0.5f ? "12-stages" : "6-stages");
        return;
    case 389: {
        static const double fifths[] = {0.2, 0.4, 0.6, 0.8};
        static const char* const texts[] = {"1", "2", "3", "4", "5"};
        out.Str(texts[Band(s, fifths)]);
        return;
    }
    case 409: {
        const float select = Stored(block, 453);
        // Parameter 453 decides which set of names applies. The middle range includes both 0.25
        // and 0.75 and ignores the stored value; above it only a two-way choice remains.
        if (select < 0.25f)
            out.Str(FilterTypeText(s));
        else if (select <= 0.75f)
            out.Str("Teague Vcf");
        else
            out.Str(s >= 0.5f ? "BandPass" : "BandReject");
        return;
    }
    case 410:
    case 411: {
        // These two filters have their own selectors and no third set of names, so each selector
        // value from 0.25 upwards gives the fixed name.
        const float select = Stored(block, i == 410 ? 457 : 461);
        out.Str(select < 0.25f ? FilterTypeText(s) : "Teague Vcf");
        return;
    }
    case 708: {
        static const char* const texts[] = {"separate", "parallel", "series"};
        out.Str(texts[Band(s, thirds)]);
        return;
    }
    default:
        return;
    }
}

} // namespace Norvane::Pelloran

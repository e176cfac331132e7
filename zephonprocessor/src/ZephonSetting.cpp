/*
 * Turns one parameter change into engine commands and patch cable updates. SetParameter stores the
 * value, finds the handler by identifier range or switch case, and the handler fills the shared
 * command record and sends it, often several times with different codes. A field keeps its last
 * content until something overwrites it, so each send must come before the next reuse of its
 * fields. The two snapping methods rewrite a stored amount before it is read back for sending.
 * FollowTempo feeds a new tempo through the same path by setting the synchronisation switches
 * again.
 */
#include "ZephonSetting.h"

#include <cmath>
#include <cstring>

#include "ZephonCurves.h"

namespace Norvane::Zephon {
namespace {

// The threshold belongs to the upper side: 0.5 gives 1 and 0.49 gives 0.
int32_t On(float v)
{
    return v >= 0.5f ? 1 : 0;
}

float A(float v)
{
    return AmountCurve(v);
}

float B(float v)
{
    return BipolarAmountCurve(v);
}

// The amounts the sequencer reads as the clock ratios 2, 3, 4, 6, 8 and 16.
constexpr float kSequencerTargets[6] = {1.0f / 6.0f, 0.26416f, 1.0f / 3.0f, 0.430827f, 0.5f, 2.0f / 3.0f};

} // namespace

// An index outside 0..3 is dropped silently, which keeps the array access in range.
void EngineCommandSink::SetCurve(int32_t k, const float* points)
{
    if (k >= 0 && k < 4)
        modules_.curves[k].SetCurve(points);
}

// The cast drops any fraction of the ratio. The rate field is not touched here, so callers that
// also need a rate in hertz set it themselves.
void ZephonSetting::Synchronised(float rateValue)
{
    command_.ratio = static_cast<int32_t>(TempoRatio(rateValue));
    command_.tempo = tempo_;
    command_.syncOn = 1;
}

// Uses a fixed 120 instead of tempo_ and leaves ratio as it was. Effects and Sequencer therefore
// set ratio to 1 after calling this.
void ZephonSetting::FreeRunning()
{
    command_.tempo = 120.0f;
    command_.syncOn = 0;
}

// Gathers members from three separate identifier blocks. For k = 1 these are 8, 9 and 10, the
// range at 120 and the saw switch at 281.
void ZephonSetting::Oscillator(int k)
{
    const uint32_t base = 8u * static_cast<uint32_t>(k);
    const float range = S(118 + 2 * k);
    command_.oscIndex = k;
    // Oscillator 0 has a fixed width and does not read its own width parameter, identifier 0.
    command_.width = k == 0 ? 0.499f : PulseWidthCurve(S(base));
    command_.tune = FineTuneCurve(S(base + 1));
    command_.coarse = S(base + 2);
    command_.invertSaw = S(280 + k);
    // The lowest range replaces the raw coarse value with a low frequency; the other ranges send
    // it as stored.
    if (range < 0.2f) {
        command_.range = 0;
        command_.coarse = LowFrequencyCurve(S(base + 2));
    } else {
        // A range of 0.5 is not below 0.4 but is below 0.6, so it selects 2.
        command_.range = range < 0.4f ? 1 : range < 0.6f ? 2 : range < 0.8f ? 3 : 4;
    }
    // Cleared for every oscillator because the record is shared: a 1 left by oscillator 0 would
    // otherwise go out with oscillators 1 and 2.
    command_.sync = 0;
    if (k == 0) {
        if (S(119) < 0.5f) {
            UpdateCable(patch_, -1.0f, 1.0f, 5);
        } else {
            command_.sync = 1;
            UpdateCable(patch_, 9.0f, 1.0f, 5);
        }
    }
    Send(kCmdOscillator);
}

// Sends five amounts, then updates the five matching cables. For k = 2 the amounts are 19..23, the
// cables 188..192 and the inputs 12..16. Inputs are spaced six apart; for oscillator 0 the sixth,
// input 5, is driven by the sync switch in Oscillator. The commands carry curved amounts, while
// the cables get the stored values uncurved.
void ZephonSetting::OscillatorModulation(int k)
{
    const uint32_t base = 8u * static_cast<uint32_t>(k) + 3;
    command_.oscIndex = k;
    command_.amount1 = A(S(base));
    command_.amount2 = A(S(base + 1));
    command_.amount3 = A(S(base + 2));
    command_.amount4 = A(S(base + 3));
    command_.amount5 = A(S(base + 4));
    Send(kCmdOscillatorModulation);
    for (int n = 0; n < 5; ++n)
        Cable(6 * k + n, 178 + 5 * static_cast<uint32_t>(k) + n, S(base + n));
}

// Pulls the stored amount to the point whose curve value is 0.11111 when it is already close and
// cable 198 holds exactly -1. Repeating it is harmless, since the snapped amount lies inside the
// window and maps to the same target again.
void ZephonSetting::SnapFilterFm()
{
    const float y = A(S(33));
    if (S(198) == -1.0f && y > 0.11f && y < 0.112f)
        block_.SetStored(33, AmountCurveInverse(0.11111f));
}

void ZephonSetting::Filter()
{
    // Runs first so that the reads below see the snapped amount, also when cable 198 changed
    // rather than the amount itself.
    SnapFilterFm();
    const float type = S(124);
    command_.cutoff = CutoffCurve(S(25)) * FineTuneCurve(S(24));
    command_.notchRatio = NotchRatioCurve(S(27));
    command_.filterSpare = 0;
    command_.resonance = ResonanceCurve(S(26));
    // Five equal bands choose the type, so 0.5 sends 5. Only the last band also swaps the
    // resonance curve, replacing the value set just above.
    if (type < 0.2f)
        command_.filterType = 10;
    else if (type < 0.4f)
        command_.filterType = 7;
    else if (type < 0.6f)
        command_.filterType = 5;
    else if (type < 0.8f)
        command_.filterType = 6;
    else {
        command_.filterType = 12;
        command_.resonance = Resonance24Curve(S(26));
    }
    Send(kCmdFilter);
    command_.amount1 = A(S(28));
    command_.amount2 = A(S(29));
    command_.amount3 = A(S(30));
    command_.amount4 = A(S(31));
    command_.amount5 = A(S(32));
    Send(kCmdFilterAudio);
    const float fm1 = A(S(33));
    // Tests the window again and sends the constant itself, because a trip through the inverse
    // curve and back need not return exactly the same float.
    command_.amount1 = S(198) == -1.0f && fm1 > 0.11f && fm1 < 0.112f ? 0.1111111f : fm1;
    command_.amount2 = A(S(34));
    command_.amount3 = A(S(35));
    Send(kCmdFilterModulation);
    for (int n = 0; n < 5; ++n)
        Cable(18 + n, 193 + n, S(28 + n));
    for (int n = 0; n < 3; ++n)
        Cable(23 + n, 198 + n, S(33 + n));
}

// Sets up two neighbouring channels as a crossfade. With m = 1 and a mix of 0.25, channel 2 gets
// A(0.75) and channel 3 gets A(0.25); the am value is split the same way through B. Level, lag,
// link and am are sent for the first channel before the record is refilled for the second.
void ZephonSetting::VoltageProcessorPair(int m)
{
    const uint32_t pair = static_cast<uint32_t>(m);
    const float mix = S(58 + pair);
    const float lag = S(62 + pair);
    const float am = S(66 + pair);
    command_.mode = On(S(132 + pair));
    command_.channel = 2 * m;
    command_.flag2 = 0;
    command_.value = A(1.0f - mix);
    command_.range = 0;
    Send(kCmdVpLevel);
    command_.time1 = LagCurve(lag);
    Send(kCmdVpLag);
    // Pair 0 has no link switch: 128 + 0 would read the switch that belongs to the ring modulator.
    command_.flag2 = m == 0 ? 0 : On(S(128 + pair));
    Send(kCmdVpLink);
    command_.value = B(am);
    Send(kCmdVpAm);
    command_.channel = 2 * m + 1;
    command_.value = A(mix);
    command_.range = 0;
    Send(kCmdVpLevel);
    // Only the first channel of a pair uses the lag parameter.
    command_.time1 = 0.0f;
    Send(kCmdVpLag);
    command_.flag2 = 1;
    Send(kCmdVpLink);
    command_.value = B(1.0f - am);
    Send(kCmdVpAm);
}

// Each group holds four neighbouring identifiers, so n must be 0..3. For n = 2 the parameters are
// 72, 76, 80 and 145.
void ZephonSetting::Tracking(int n)
{
    const uint32_t g = static_cast<uint32_t>(n);
    const float freq = S(78 + g);
    command_.channel = n;
    command_.amount1 = B(S(70 + g));
    command_.time1 = LagCurve(S(74 + g));
    if (S(143 + g) >= 0.5f)
        Synchronised(freq);
    else
        FreeRunning();
    // A stored frequency of exactly 0 sends a rate of 0 and bypasses the curve.
    command_.rate = freq == 0.0f ? 0.0f : RateCurve(freq);
    Send(kCmdTracking);
}

void ZephonSetting::Lfo()
{
    command_.lfoWidth = 0.5f;
    command_.vibratoDelay = DelayTimeCurve(S(84));
    command_.lfoFadeTime = 0.1f;
    // The depth is held at 0 in this command and follows in amount1 with its own code below, so
    // the two sends cannot be merged.
    command_.amount1 = 0.0f;
    command_.amount2 = 0.0f;
    command_.amount3 = A(S(85));
    if (S(141) >= 0.5f)
        Synchronised(S(82));
    else
        FreeRunning();
    command_.rate = RateCurve(S(82));
    Send(kCmdLfo);
    command_.amount1 = A(S(83));
    Send(kCmdVibratoDepth);
    Cable(37, 239, S(83));
}

void ZephonSetting::Effects()
{
    // One switch gates both effects. Each is also turned off when its own dry/wet value is exactly
    // 0.
    const bool open = S(260) >= 0.5f;
    command_.mode = open && S(88) != 0.0f ? 1 : 0;
    command_.chorusRate = LowFrequencyCurve(S(86));
    command_.chorusDepth = S(87) * 0.15f;
    command_.dryWet = DryWetCurve(S(88));
    command_.chorusSpare = 0;
    Send(kCmdChorus);
    if (S(138) >= 0.5f) {
        // Synchronised fills only one ratio, so the left and right ratios are set here by hand.
        command_.ratio = static_cast<int32_t>(TempoRatio(S(136)));
        command_.ratioRight = static_cast<int32_t>(TempoRatio(S(137)));
        command_.tempo = tempo_;
        command_.syncOn = 1;
    } else {
        FreeRunning();
        command_.ratio = 1;
    }
    command_.delayTimeLeft = DelayTimeCurve(S(136));
    command_.delayTimeRight = DelayTimeCurve(S(137));
    command_.feedbackLeft = S(89);
    command_.feedbackRight = S(90);
    command_.mode = open && S(91) != 0.0f ? 1 : 0;
    command_.dryWet = DryWetCurve(S(91));
    Send(kCmdDelay);
}

// Moves the stored amount onto one of the six ratio points. When synchronised every amount is
// forced to a point or to zero; when free only amounts within about 0.005 of a point move. The
// bounds match those in SequencerFmText, so the two must change together or the text will disagree
// with the sound.
void ZephonSetting::SnapSequencerFm()
{
    const float y = A(S(109));
    if (S(165) >= 0.5f) {
        // An amount of 0.25 is not below 0.215 but is below 0.2987, so it lands on 0.26416. The
        // last bound, 2.0, lets larger amounts fall to the sixth point.
        static constexpr float kBelow[6] = {0.215f, 0.2987f, 0.3804f, 0.4654f, 0.583f, 2.0f};
        if (y < 0.0833f) {
            block_.SetStored(109, 0.0f);
            return;
        }
        for (int i = 0; i < 6; ++i)
            if (y < kBelow[i]) {
                block_.SetStored(109, AmountCurveInverse(kSequencerTargets[i]));
                return;
            }
        return;
    }
    static constexpr float kWindow[6][2] = {{0.16166666f, 0.17166667f}, {0.25916f, 0.26916f},
                                            {0.32833335f, 0.33833334f}, {0.425827f, 0.435827f},
                                            {0.495f, 0.505f},           {0.6616667f, 0.6716667f}};
    for (int i = 0; i < 6; ++i)
        if (y > kWindow[i][0] && y < kWindow[i][1]) {
            block_.SetStored(109, AmountCurveInverse(kSequencerTargets[i]));
            return;
        }
}

void ZephonSetting::Sequencer()
{
    const float rate = S(108);
    if (S(165) >= 0.5f) {
        Synchronised(rate);
    } else {
        FreeRunning();
        command_.ratio = 1;
    }
    command_.rate = RateCurve(rate);
    // The sense is reversed: the lower half of the switch sends 1.
    command_.mode = S(163) < 0.5f ? 1 : 0;
    command_.random = On(S(164));
    const float skip = S(169);
    command_.busMode = skip < 1.0f / 3.0f ? 0 : skip < 2.0f / 3.0f ? 1 : 2;
    command_.flag2 = On(S(170));
    command_.amount1 = A(S(109));
    command_.amount2 = B(S(110));
    command_.width = SeqWidthCurve(S(111));
    Send(kCmdSequencer);
}

bool ZephonSetting::FollowTempo(float bpm)
{
    // Must come first: NaN fails both range comparisons and the equality test, so it would end up
    // in tempo_.
    if (std::isnan(bpm))
        return false;
    // Holding the value before comparing means that 400 followed by 500 counts as one change,
    // since both become 350.
    bpm = bpm < 1.0f ? 1.0f : bpm > 350.0f ? 350.0f : bpm;
    if (bpm == tempo_)
        return false;
    // Set before the switches are sent again, because Synchronised reads tempo_.
    tempo_ = bpm;
    ResendSynchronisation();
    return true;
}

void ZephonSetting::ResendSynchronisation()
{
    // The delay's, the LFO's, the sequencer's, SYNCHRO_SAMPLE_HOLD and the
    // four curve generators'.
    static constexpr uint32_t kSyncSwitches[8] = {138, 141, 165, 142, 143, 144, 145, 146};
    // Going through SetParameter re-sends the whole family of each switch; 138, for example, sends
    // the chorus as well as the delay.
    for (uint32_t id : kSyncSwitches)
        SetParameter(id, block_.Normalised(id));
}

// Copies the whole table because a text can depend on other parameters: the sample and hold rate,
// for example, reads its synchronisation switch.
void ZephonSetting::Publish(uint32_t id)
{
    char text[kDisplayTextSize];
    float values[kParameterCount];
    for (uint32_t i = 0; i < kParameterCount; ++i)
        values[i] = block_.Stored(i);
    FormatParameterText(values, id, text);
    // With no text to show, the previous tooltip and its count stay as they are.
    if (text[0] == '\0')
        return;
    std::memcpy(tooltip_, text, sizeof(tooltip_));
    ++tooltipCount_;
}

bool ZephonSetting::SetParameter(uint32_t id, float value)
{
    // Refused before anything is stored. This is the only path that returns false; unknown
    // identifiers return true without effect.
    if (std::isnan(value))
        return false;
    if (id == kTooltipUpdate) {
        // A parameter identifier, not a normalised value.
        if (value >= 0.0f && value < static_cast<float>(kParameterCount))
            Publish(static_cast<uint32_t>(value));
        return true;
    }
    if (id >= kParameterCount)
        return true;
    block_.StoreNormalised(id, value);
    // Needed by cases 291, 292 and 295, which use this local value instead of reading the block.
    value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;

    // Identifier 13 gives oscillator 1 and remainder 5, so it goes to the modulation handler.
    if (id < 24) {
        const int k = static_cast<int>(id / 8);
        if (id % 8 < 3)
            Oscillator(k);
        else
            OscillatorModulation(k);
        return true;
    }
    if (id >= 118 && id <= 123) {
        Oscillator(static_cast<int>((id - 118) / 2));
        return true;
    }
    if (id >= 280 && id <= 282) {
        Oscillator(static_cast<int>(id - 280));
        return true;
    }
    if (id >= 178 && id <= 192) {
        OscillatorModulation(static_cast<int>((id - 178) / 5));
        return true;
    }
    if ((id >= 24 && id <= 35) || id == 124 || (id >= 193 && id <= 200)) {
        if (id == 33)
            SnapFilterFm();
        Filter();
        return true;
    }
    // Three layouts lead to one pair number: 63 gives (63 - 58) % 4 = 1, 130 gives 2 and 133 gives
    // 1. The range starts at 129 because 128 is handled by the ring modulator case.
    if ((id >= 58 && id <= 69) || (id >= 129 && id <= 135)) {
        int m;
        if (id <= 69)
            m = static_cast<int>((id - 58) % 4);
        else if (id <= 131)
            m = static_cast<int>(id - 128);
        else
            m = static_cast<int>(id - 132);
        VoltageProcessorPair(m);
        return true;
    }
    // Pure cable parameters send no command; each updates one input with a fixed amount of 1.
    if (id >= 223 && id <= 230) {
        Cable(47 + static_cast<int32_t>(id - 223), id, 1.0f);
        return true;
    }
    if (id >= 231 && id <= 234) {
        Cable(71 + static_cast<int32_t>(id - 231), id, 1.0f);
        return true;
    }
    if ((id >= 70 && id <= 81) || (id >= 143 && id <= 146)) {
        Tracking(static_cast<int>(id >= 143 ? id - 143 : (id - 70) % 4));
        return true;
    }
    if (id >= 235 && id <= 238) {
        Cable(55 + static_cast<int32_t>(id - 235), id, 1.0f);
        return true;
    }
    if (id >= 256 && id <= 259) {
        sink_.SetCurve(static_cast<int32_t>(id - 256), block_.Curve(static_cast<int>(id - 256)));
        return true;
    }
    if (id >= 92 && id <= 107) {
        command_.step = static_cast<int32_t>(id - 92);
        // Spreads 0..1 over -1..1, so 0.75 becomes 0.5.
        command_.stepValue = 2.0f * S(id) - 1.0f;
        command_.mode = presetLoading_ ? 1 : 0;
        Send(kCmdSequencerStepValue);
        return true;
    }
    if (id >= 147 && id <= 162) {
        const float v = S(id);
        command_.step = static_cast<int32_t>(id - 147);
        // The order runs downwards: the lowest third sends 2 and the highest 0.
        command_.busMode = v < 1.0f / 3.0f ? 2 : v < 2.0f / 3.0f ? 1 : 0;
        Send(kCmdSequencerStepSwitch);
        return true;
    }
    if ((id >= 108 && id <= 111) || (id >= 163 && id <= 165) || id == 169 || id == 170) {
        // Snapping happens only when the amount itself is set; the other members send the stored
        // amount as it stands.
        if (id == 109)
            SnapSequencerFm();
        Sequencer();
        return true;
    }
    if (id >= 241 && id <= 250) {
        Cable(59 + static_cast<int32_t>(id - 241), id, 1.0f);
        return true;
    }

    switch (id) {
    case 36:
    case 37:
    case 38:
    case 39:
        command_.time1 = AttackCurve(S(36));
        command_.time2 = DecayCurve(S(37));
        command_.time3 = ReleaseCurve(S(39));
        command_.level = S(38);
        Send(kCmdEnvelope1);
        return true;
    case 40:
    case 41:
        command_.time1 = AttackCurve(S(40));
        command_.time3 = ReleaseCurve(S(41));
        Send(kCmdEnvelope2);
        return true;
    case 125: Send(S(125) > 0.5f ? kCmdStartEnvelopesOn : kCmdStartEnvelopesOff); return true;
    case 126:
    case 201:
    case 202: UpdateEnvelopeTriggers(patch_, S(126), S(201), S(202)); return true;
    case 42: case 43: case 44: case 45: case 203: case 204: case 205: case 206: case 207: case 208:
        command_.amount1 = A(S(42));
        command_.amount2 = A(S(43));
        command_.amount3 = A(S(44));
        command_.amount4 = A(S(45));
        command_.mode = On(S(207));
        command_.flag2 = On(S(208));
        Send(kCmdVca);
        for (int n = 0; n < 4; ++n)
            Cable(28 + n, 203 + n, S(42 + n));
        return true;
    case 46: case 47: case 48: case 209: case 210: case 211: case 212: case 213:
        command_.amount1 = A(S(46));
        command_.amount2 = A(S(47));
        command_.amount3 = PanCurve(S(48));
        Send(kCmdMixer);
        Cable(33, 209, S(46));
        Cable(34, 210, S(47));
        Cable(35, 211, 1.0f);
        Cable(36, 212, 1.0f);
        Cable(32, 213, 1.0f);
        return true;
    case 49:
    case 50:
        command_.amount1 = A(S(49));
        command_.amount2 = A(S(50));
        command_.mode = 6;
        Send(kCmdReverb);
        return true;
    case 214: Cable(38, 214, 1.0f); return true;
    case 51:
    case 215:
        command_.time1 = LagCurve(S(51));
        command_.level = 0.5f;
        Send(kCmdEnvelopeFollower);
        Cable(39, 215, S(51));
        return true;
    case 52: case 53: case 127: case 128: case 216: case 217:
        command_.amount1 = A(S(52));
        command_.amount2 = A(S(53));
        command_.mode = On(S(128));
        Send(kCmdRingModulator);
        Cable(40, 216, S(52));
        Cable(41, 217, S(53));
        return true;
    case 54:
    case 55:
        command_.amount1 = NoiseColourCurve(S(54));
        command_.amount2 = A(S(55));
        Send(kCmdNoise);
        return true;
    case 56: case 57: case 142: case 218:
        command_.amount1 = A(S(56));
        // The reverse sense: below 0.5 follows the tempo.
        if (S(142) < 0.5f) {
            Synchronised(S(57));
        } else {
            command_.rate = RateCurve(S(57));
            FreeRunning();
        }
        Send(kCmdSampleHold);
        Cable(42, 218, S(56));
        return true;
    case 219: Cable(43, 219, 1.0f); return true;
    case 220:
    case 221:
    case 222:
        Cable(44, 220, 1.0f);
        Cable(45, 221, 1.0f);
        // The third cable gets amount 0 when both other sources are negative, so all three are
        // updated together whichever one changed.
        Cable(46, 222, S(220) < 0.0f && S(221) < 0.0f ? 0.0f : 1.0f);
        return true;
    case 113:
        command_.amount1 = A(S(113));
        Send(kCmdExternalAudio);
        return true;
    case 82: case 83: case 84: case 85: case 141: case 239: Lfo(); return true;
    case 240: Cable(70, 240, 1.0f); return true;
    case 86: case 87: case 88: case 89: case 90: case 91: case 136: case 137: case 138: case 140: case 260:
        Effects();
        return true;
    // The step command goes out for each of the three. Reset and on/off follow whenever their
    // stored value is at least 0.5, whichever identifier was set.
    case 166:
    case 167:
    case 168:
        command_.mode = On(S(166));
        Send(kCmdSequencerStep);
        if (S(167) >= 0.5f)
            Send(kCmdSequencerReset);
        if (S(168) >= 0.5f)
            Send(kCmdSequencerOnOff);
        return true;
    case 112:
    case 174:
    case 175:
        command_.legato = On(S(175));
        command_.portamentoOn = On(S(174));
        command_.portamentoTime = LagCurve(S(112));
        Send(kCmdPortamento);
        return true;
    case 173:
        command_.mode = On(S(173));
        Send(kCmdManualPortamento);
        return true;
    case 251: Cable(75, 251, 1.0f); return true;
    case 252: Cable(76, 252, 1.0f); return true;
    case 114:
        command_.pitchBend = 2.0f * S(114) - 1.0f;
        Send(kCmdPitchWheel);
        return true;
    case 115:
        command_.modWheel = S(115);
        Send(kCmdModWheel);
        return true;
    case 177:
        command_.bendRange = S(177);
        Send(kCmdBendRange);
        return true;
    case 116:
    case 117:
        command_.tune = FineTuneCurve(S(117));
        command_.value = VolumeCurve(S(116));
        Send(kCmdMaster);
        return true;
    case 176:
        command_.mode = On(S(176));
        Send(kCmdA440);
        return true;
    case 172:
        // Reversed sense: the lower half turns hold on. Identifier 292 sends the same command with
        // the direct sense.
        command_.mode = S(172) < 0.5f ? 1 : 0;
        Send(kCmdHold);
        return true;
    case 253:
    case 171: {
        const float mode = S(253);
        const bool mono = mode >= 2.0f / 3.0f;
        // The stored value goes to drift when mono and to voice spread otherwise; the other of the
        // two gets a fixed 0.1. Both travel in tune, so the first send must precede the second
        // assignment.
        command_.tune = S(171);
        Send(mono ? kCmdDrift : kCmdVoiceSpread);
        command_.tune = 0.1f;
        Send(mono ? kCmdVoiceSpread : kCmdDrift);
        if (id == 253) {
            command_.voiceMode = mode < 1.0f / 3.0f ? 2 : mode < 2.0f / 3.0f ? 1 : 0;
            Send(kCmdVoiceMode);
        }
        return true;
    }
    case 254:
    case 255: {
        const float repeat = S(255);
        if (repeat < 1.0f / 3.0f) {
            command_.mode = 1;
            UpdateCable(patch_, 42.0f, 1.0f, 69);
        } else if (repeat < 2.0f / 3.0f) {
            command_.mode = 0;
            UpdateCable(patch_, -1.0f, 1.0f, 69);
        } else {
            command_.mode = 2;
            UpdateCable(patch_, 42.0f, 1.0f, 69);
        }
        int32_t voices = static_cast<int32_t>(S(254) + 1.0f);
        // The stored index plus one is the count up to 8. Index 3 gives 4, index 8 gives 9 and
        // then 16, and index 9 gives 10 and then 32.
        voices = voices == 9 ? 16 : voices >= 10 ? 32 : voices < 1 ? 1 : voices;
        command_.voiceCount = voices;
        Send(kCmdVoiceCount);
        return true;
    }
    case 291:
        command_.pressure = value;
        command_.key = -1;
        Send(kCmdAftertouch);
        return true;
    case 292:
        command_.mode = value > 0.5f ? 1 : 0;
        Send(kCmdHold);
        return true;
    // Any value triggers this, including 0.
    case 293:
    case 294: sink_.Panic(); return true;
    case 295:
        // The value was held to 0..1 above, so 1 or more starts loading and anything less ends it.
        presetLoading_ = value == 1.0f;
        if (presetLoading_) {
            sink_.Panic();
        } else {
            // Raises the reset and lowers it again. A stored 1 would make every later change of
            // 166 or 168 send another reset.
            SetParameter(167, 1.0f);
            SetParameter(167, 0.0f);
        }
        return true;
    default: return true;
    }
}

} // namespace Norvane::Zephon

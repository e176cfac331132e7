// The message groups of the sound-making and modulating modules: envelopes,
// amplifiers, filters, oscillators, keyboard followers, LFOs, the sequencer,
// the trigger delay, noise, envelope followers, sample and holds and the
// mixer. Each group writes every field of its commands on every call,
// whichever of its parameters changed, and leaves all other fields alone.
#include "MessageRules.h"
#include "PelloranProcessor.h"

#include "params/ParameterCurves.h"

#include <cmath>

namespace Norvane::Pelloran {

using namespace MessageRules;

namespace {

constexpr double k1_3 = 1.0 / 3.0;
constexpr double k2_3 = 2.0 / 3.0;
constexpr double k1_6 = 1.0 / 6.0;
constexpr double k5_6 = 5.0 / 6.0;

// The envelope parameters of VCA1, VCA2 and AUX1..AUX6.
struct EnvelopeIndexes {
    uint32_t attack, slope, decay, release, slopeLevel, sustain, loop, retrigger;
};
EnvelopeIndexes EnvelopeOf(int32_t e)
{
    if (e < 2) {
        const uint32_t b = 8 * static_cast<uint32_t>(e);
        return {b,
                b + 1,
                b + 2,
                b + 3,
                b + 4,
                b + 5,
                425 + 2 * static_cast<uint32_t>(e),
                426 + 2 * static_cast<uint32_t>(e)};
    }
    // Each auxiliary envelope takes four parameters from each of two separate runs. For e = 7, a
    // is 36 and s is 449, so attack is 36, slope 449, decay 37, release 38, slope level 450 and
    // sustain 39.
    const uint32_t a = 16 + 4 * static_cast<uint32_t>(e - 2);
    const uint32_t s = 429 + 4 * static_cast<uint32_t>(e - 2);
    return {a, s, a + 1, a + 2, s + 1, a + 3, s + 2, s + 3};
}
// The envelope a parameter belongs to, or -1.
int32_t EnvelopeOfParameter(uint32_t i)
{
    // The reverse of EnvelopeOf, so the two must change together. Indexes 6, 7, 14 and 15 sit
    // beside the VCA envelopes but give -1 here, because SendVcaOrFilter takes them.
    if (i <= 5 || i == 425 || i == 426)
        return 0;
    if ((i >= 8 && i <= 13) || i == 427 || i == 428)
        return 1;
    if (i >= 16 && i <= 39)
        return 2 + static_cast<int32_t>((i - 16) / 4);
    if (i >= 429 && i <= 452)
        return 2 + static_cast<int32_t>((i - 429) / 4);
    return -1;
}

int32_t FilterType(float select, float type)
{
    if (select < 0.25f) {
        static constexpr int32_t kCodes[7] = {6, 7, 10, 5, 9, 8, 4};
        // Six thresholds give an index from 0 to 6, so the seven codes are covered exactly. A type
        // of 0.5 passes 1/7, 2/7 and 3/7, which gives index 3 and code 5.
        return kCodes[Steps(type, {1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7})];
    }
    if (select < 0.5f)
        return 12;
    if (select < 0.75f)
        return 13;
    return type < 0.5f ? 15 : 14;
}

// The codes do not rise with the control: below first is 1, from there to 2/3 is 2, and the top is
// 0. At 0.4 the result is 2 when first is 1/3, but 1 when it is 0.5.
int32_t TriPosition(float v, double first)
{
    if (static_cast<double>(v) < first)
        return 1;
    return static_cast<double>(v) < k2_3 ? 2 : 0;
}

} // namespace

// Returns false without sending when the parameter belongs to no envelope, which lets SendGroup
// ask the next group; the other bool senders here follow the same rule.
bool PelloranProcessor::SendEnvelope(uint32_t index)
{
    const int32_t e = EnvelopeOfParameter(index);
    if (e < 0)
        return false;
    const EnvelopeIndexes p = EnvelopeOf(e);
    EngineMessage& m = mMessage;
    if (e >= 2) {
        // The auxiliary envelopes have no slope segment.
        WriteStored(p.slope, 0.0f);
        // Both slots are overwritten before the reads below, so whatever a host just stored for
        // these two parameters is replaced and cannot reach the command.
        WriteStored(p.slopeLevel, 1.0f);
        m.startLevel = 0.0f;
        m.peakLevel = 1.0f;
        m.endLevel = 0.0f;
    } else {
        m.kind = Stored(p.release) == 1.0f ? 1 : 0;
    }
    m.attackTime = PowerTimeCurve(Stored(p.attack));
    m.slopeTime = PowerTimeCurve(Stored(p.slope));
    m.decayTime = PowerTimeCurve(Stored(p.decay));
    m.releaseTime = ReleaseTimeCurve(Stored(p.release));
    m.slopeLevel = Stored(p.slopeLevel);
    m.sustainLevel = Stored(p.sustain);
    m.enabled = 1;
    // The two switches have opposite senses: loop is on in the lower half and retrigger in the
    // upper, so a stored 0.5 gives loop 0 and retrigger 1.
    m.loop = Below(Stored(p.loop), 0.5f);
    m.retrigger = AtLeast(Stored(p.retrigger), 0.5f);
    SendCommand(e == 0 ? kCmdEnvelopeVca1
                       : (e == 1 ? kCmdEnvelopeVca2 : kCmdEnvelopeAux1 + static_cast<uint32_t>(e - 2)));
    return true;
}

void PelloranProcessor::SendVca(int32_t vca)
{
    const uint32_t k = static_cast<uint32_t>(vca);
    EngineMessage& m = mMessage;
    m.volume = LevelDbCurve(Stored(6 + 8 * k));
    if (Stored(352 + k) < 0.5f) // the filter bank feeds this VCA
        m.volume += LevelDbCurve(Stored(189));
    m.flag = Below(Stored(354 + k), 0.5f);
    SendCommand(kCmdVcaVolume1 + k);
    m.amount[0] = BipolarAmountCurve(Stored(7 + 8 * k));
    SendCommand(kCmdVcaAm1 + k);
}

bool PelloranProcessor::SendVcaOrFilter(uint32_t i)
{
    if (i == 6 || i == 7 || i == 354) {
        SendVca(0);
        return true;
    }
    if (i == 14 || i == 15 || i == 355) {
        SendVca(1);
        return true;
    }
    int32_t n = -1;
    int32_t group = 0; // 0 tracking, 1 amounts, 2 sequencer
    // Each filter has seven parameters in this run: three for the tracking command, then four
    // amounts. Index 50 gives n = 1 and remainder 3, so it re-sends the second filter's amounts.
    if (i >= 40 && i <= 60) {
        n = static_cast<int32_t>((i - 40) / 7);
        group = (i - 40) % 7 < 3 ? 0 : 1;
    } else if (i >= 409 && i <= 411) {
        n = static_cast<int32_t>(i - 409);
    } else if (i >= 453 && i <= 464) {
        // This run holds four per filter, and the remainder picks the command: 0 and 1 go to
        // tracking, 2 to the sequencer, 3 to the amounts. Index 463 gives n = 2 and remainder 2.
        n = static_cast<int32_t>((i - 453) / 4);
        const uint32_t r = (i - 453) % 4;
        group = r < 2 ? 0 : (r == 2 ? 2 : 1);
    }
    if (n < 0)
        return false;
    const uint32_t k = static_cast<uint32_t>(n);
    const uint32_t b = 40 + 7 * k;
    EngineMessage& m = mMessage;
    if (group == 0) {
        m.cutoff = FilterFrequencyCurve(Stored(b));
        m.resonance = ResonanceCurve(Stored(b + 1));
        m.resonanceRaw = Stored(b + 1);
        m.filterType = FilterType(Stored(453 + 4 * k), Stored(409 + k));
        m.gain = GainDbCurve(Stored(b + 2));
        m.keyboardTracking = Steps(Stored(454 + 4 * k), {0.2, 0.4, 0.6, 0.8});
        SendCommand(kCmdFilterTracking1 + k);
    } else if (group == 1) {
        for (uint32_t j = 0; j < 3; ++j)
            m.amount[j] = BipolarAmountCurve(Stored(b + 3 + j));
        // The message order differs from the index order: the parameter from the 453 run takes
        // place 3, and the last one of the 40 run, b + 6, moves to place 4.
        m.amount[3] = BipolarAmountCurve(Stored(456 + 4 * k));
        m.amount[4] = BipolarAmountCurve(Stored(b + 6));
        SendCommand(kCmdFilterAmounts1 + k);
    } else {
        m.sequencerTracking = Steps(Stored(455 + 4 * k), {0.2, 0.4, 0.6, 0.8});
        SendCommand(kCmdFilterSequencer1 + k);
    }
    return true;
}

bool PelloranProcessor::SendOscillator(uint32_t i)
{
    int32_t n = -1;
    int32_t group = 0; // 0 main, 1 FM, 2 PWM, 3 sequencer
    if (i >= 61 && i <= 159) {
        n = static_cast<int32_t>((i - 61) / 11);
        const uint32_t r = (i - 61) % 11;
        group = r < 4 ? 0 : (r < 9 ? 1 : 2);
    } else if (i >= 391 && i <= 408) {
        // Two runs of nine follow each other here, ranges and then sync switches, so the remainder
        // is the oscillator: 404 gives 13 % 9 = 4. Both belong to the main command, group 0.
        n = static_cast<int32_t>((i - 391) % 9);
    } else if (i >= 496 && i <= 522) {
        n = static_cast<int32_t>((i - 496) / 3);
        group = (i - 496) % 3 == 1 ? 3 : 0;
    }
    if (n < 0)
        return false;
    const uint32_t k = static_cast<uint32_t>(n);
    const uint32_t b = 61 + 11 * k;
    EngineMessage& m = mMessage;
    m.instance = n;
    switch (group) {
    case 0: {
        m.width = PulseWidthCurve(Stored(b));
        m.range = Steps(Stored(391 + k), {k1_6, k1_3, 0.5, k2_3, k5_6});
        // The range must be worked out first, because it chooses the curve: the same tune position
        // goes through the wide curve at range 0 and the fine one at ranges 1 to 5.
        m.tune = m.range == 0 ? WideTuneCurve(Stored(b + 1)) : FineTuneCurve(Stored(b + 1));
        m.frequency = Stored(b + 2);
        m.chord = Stored(b + 3);
        m.chordRange = Below(Stored(498 + 3 * k), 0.5f);
        m.sync = 1 + Below(Stored(400 + k), 0.5f);
        const float keys = Stored(496 + 3 * k);
        // The first sixth of this control turns the keyboard off, and the tracking step is written
        // only when it is on. A stored 0.6 is on and passes 1/3 and 0.5, so the step is 2.
        m.keyboardOn = BelowD(keys, k1_6) ? 0 : 1;
        if (m.keyboardOn == 1)
            m.keyboardTracking = Steps(keys, {k1_3, 0.5, k2_3, k5_6});
        SendCommand(kCmdOscillator);
        break;
    }
    case 1:
        for (uint32_t j = 0; j < 5; ++j)
            m.amount[j] = BipolarAmountCurve(Stored(b + 4 + j));
        SendCommand(kCmdOscillatorFm);
        break;
    case 2:
        m.amount[0] = BipolarAmountCurve(Stored(b + 9));
        m.amount[1] = BipolarAmountCurve(Stored(b + 10));
        SendCommand(kCmdOscillatorPwm);
        break;
    default:
        m.sequencerTracking = Steps(Stored(497 + 3 * k), {0.2, 0.4, 0.6, 0.8});
        SendCommand(kCmdOscillatorSequencer);
        break;
    }
    return true;
}

// Keyboard followers and LFOs.
bool PelloranProcessor::SendModulators(uint32_t i)
{
    EngineMessage& m = mMessage;
    if (i >= 468 && i <= 495) {
        const uint32_t k = (i - 468) / 7;
        const uint32_t b = 468 + 7 * k;
        // Adding 0.5 before truncating rounds to the nearest note, as stored values here are not
        // negative: 0.5 gives 63.5 + 0.5 = 64, and 1.0 gives 127.
        m.pivotNote = static_cast<int32_t>(std::trunc(127.0f * Stored(b + 2) + 0.5f));
        m.thresholdNote = static_cast<int32_t>(std::trunc(127.0f * Stored(b) + 0.5f));
        m.slope = FollowerSlopeCurve(Stored(b + 1));
        m.lowTriggerNote = static_cast<int32_t>(std::trunc(127.0f * Stored(b + 3) + 0.5f));
        m.highTriggerNote = static_cast<int32_t>(std::trunc(127.0f * Stored(b + 4) + 0.5f));
        m.pitchBendMode = TriPosition(Stored(b + 6), k1_3);
        // The fourth follower's first position reaches up to 0.5.
        m.portamentoMode = TriPosition(Stored(b + 5), k == 3 ? 0.5 : k1_3);
        SendCommand(kCmdKeyboardFollower1 + k);
        return true;
    }
    int32_t lfo = -1;
    if (i >= 224 && i <= 235)
        lfo = static_cast<int32_t>((i - 224) / 6);
    else if (i == 385 || i == 386)
        lfo = static_cast<int32_t>(i - 385);
    if (lfo < 0)
        return false;
    const uint32_t k = static_cast<uint32_t>(lfo);
    const uint32_t b = 224 + 6 * k;
    m.lfoWidth = PulseWidthCurve(Stored(b + 1));
    m.lfoDelay = StartDelayCurve(Stored(b + 2));
    m.lfoFade = PowerTimeCurve(Stored(b + 3));
    m.amount[0] = BipolarAmountCurve(Stored(b + 4));
    m.amount[1] = BipolarAmountCurve(Stored(b + 5));
    const float sync = Stored(385 + k);
    const float rate = LfoRateCurve(Stored(b));
    // One control has three positions: below 1/3 free-running at a twentieth of the rate, up to
    // 2/3 free-running at the full rate, and from 2/3 on synchronised to the tempo.
    m.modulatorRate = BelowD(sync, k1_3) ? rate * 0.05f : rate;
    SetTempoFields(!BelowD(sync, k2_3), Stored(b), nullptr);
    SendCommand(kCmdLfo1 + k);
    return true;
}

bool PelloranProcessor::SendSequencer(uint32_t i)
{
    EngineMessage& m = mMessage;
    if ((i >= 236 && i <= 242) || i == 387 || i == 388 || i == 717) {
        m.amount[0] = BipolarAmountCurve(Stored(242));
        m.modulatorRate = LfoRateCurve(Stored(236));
        for (uint32_t j = 0; j < 4; ++j)
            m.smoothing[j] = PowerTimeCurve(Stored(237 + j));
        m.sustainTime = EchoTimeCurve(Stored(241)) * 0.25f;
        m.output4Type = Steps(Stored(717), {1.0 / 12, 2.0 / 12, 0.25, 4.0 / 12, 5.0 / 12, 0.5, 7.0 / 12, 8.0 / 12, 0.75,
                                            10.0 / 12, 11.0 / 12});
        SetTempoFields(Stored(388) < 0.5f, Stored(236), nullptr);
        m.progression = AtLeast(Stored(387), 0.5f);
        SendCommand(kCmdSequencer);
        return true;
    }
    // Three runs can name a step. In the run from 721 only the first three of each four count; the
    // fourth (724, 728 and so on) leaves s at -1 and is refused.
    int32_t s = -1;
    if (i >= 249 && i <= 272)
        s = static_cast<int32_t>((i - 249) / 3);
    else if (i >= 360 && i <= 367)
        s = static_cast<int32_t>(i - 360);
    else if (i >= 721 && i <= 752 && (i - 721) % 4 != 3)
        s = static_cast<int32_t>((i - 721) / 4);
    if (s < 0)
        return false;
    const uint32_t k = static_cast<uint32_t>(s);
    m.step = s;
    // Nine thresholds give 0 to 9, shifted to -1 to 8. Below 0.1 the result is -1, which is no
    // step number; 0.35 passes three thresholds and gives step 2.
    m.nextStep = Steps(Stored(360 + k), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}) - 1;
    m.stepTie = Below(Stored(722 + 4 * k), 0.5f);
    m.stepRepeat = Below(Stored(723 + 4 * k), 0.5f);
    // Waits run from 1 to 8: 0 gives 1.5, cut to 1; 0.5 gives 3.5 + 1.5 = 5; and 1 gives 8.5, cut
    // to 8.
    m.stepWait = static_cast<int32_t>(std::trunc(7.0f * Stored(721 + 4 * k) + 1.5f));
    for (uint32_t j = 0; j < 3; ++j)
        m.stepOutput[j] = Bipolar(Stored(249 + 3 * k + j));
    SendCommand(kCmdSequencerStep);
    return true;
}

// Trigger delay, noise, envelope followers, sample and holds, mixer.
bool PelloranProcessor::SendMixerAndUtilities(uint32_t i)
{
    EngineMessage& m = mMessage;
    if (i >= 706 && i <= 708) {
        m.triggerDelay1 = StartDelayCurve(Stored(706));
        m.triggerDelay2 = StartDelayCurve(Stored(707));
        m.triggerMode = Steps(Stored(708), {k1_3, k2_3});
        SendCommand(kCmdTriggerDelay);
        return true;
    }
    if (i == 222 || i == 223) {
        m.lowPassCutoff = FilterFrequencyCurve(Stored(223));
        m.highPassCutoff = FilterFrequencyCurve(Stored(222));
        SendCommand(kCmdNoise);
        return true;
    }
    int32_t follower = -1;
    if (i >= 294 && i <= 301)
        follower = static_cast<int32_t>((i - 294) / 2);
    else if (i >= 757 && i <= 760)
        follower = static_cast<int32_t>(i - 757);
    if (follower >= 0) {
        const uint32_t k = static_cast<uint32_t>(follower);
        const float time = FollowerTimeCurve(Stored(294 + 2 * k));
        if (Stored(757 + k) < 0.5f) {
            m.kind = 0;
            m.attackTime = time * 0.1f;
        } else {
            m.kind = 1;
            m.attackTime = time;
        }
        m.startLevel = LevelDbCurve(Stored(295 + 2 * k));
        SendCommand(kCmdEnvelopeFollower1 + k);
        return true;
    }
    int32_t unit = -1;
    if (i >= 302 && i <= 305)
        unit = static_cast<int32_t>((i - 302) / 2);
    else if (i == 379 || i == 380)
        unit = static_cast<int32_t>(i - 379);
    if (unit >= 0) {
        const uint32_t k = static_cast<uint32_t>(unit);
        m.modulatorRate = LfoRateCurve(Stored(302 + 2 * k)) * 10.0f;
        m.glideTime = PowerTimeCurve(Stored(303 + 2 * k));
        m.flag = Below(Stored(379 + k), 0.5f);
        SendCommand(kCmdSampleHold1 + k);
        return true;
    }
    // Levels, AM amounts and the two switch runs are sixteen long each, so a remainder gives the
    // channel: 210 is 20 into its pair of runs and gives channel 4. The link run starts at channel
    // 1.
    int32_t channel = -1;
    if (i >= 190 && i <= 221)
        channel = static_cast<int32_t>((i - 190) % 16);
    else if (i >= 526 && i <= 540)
        channel = static_cast<int32_t>(i - 526 + 1);
    else if (i >= 541 && i <= 572)
        channel = static_cast<int32_t>((i - 541) % 16);
    if (channel < 0)
        return false;
    const uint32_t c = static_cast<uint32_t>(channel);
    m.channel = channel;
    m.level = LevelDbCurve(Stored(190 + c));
    m.flag = Below(Stored(541 + c), 0.5f);
    m.kind = Below(Stored(557 + c), 0.5f);
    SendCommand(kCmdMixerChannel);
    // The level field is used twice, so the channel's command must go out before this line
    // replaces it; the flag is reused the same way for the link command.
    m.level = BipolarAmountCurve(Stored(206 + c));
    SendCommand(kCmdMixerChannelAm);
    // Channel 0 has no link parameter, since 525 lies outside the link run, so its flag is forced
    // to 0.
    m.flag = c == 0 ? 0 : Below(Stored(525 + c), 0.5f);
    SendCommand(kCmdMixerChannelLink);
    return true;
}

} // namespace Norvane::Pelloran

// SetParameter: the one road from a parameter value to the engine. The value
// goes into the state block in its stored form first; then the parameter's
// group builds every field of its commands from the block (never from the
// incoming value alone, so a command always carries its whole group) and
// sends them. This file holds the common path and the parameters that are not
// settings of one module (performance controls, voices, glide, master, the
// sequencer's buttons, cables, oscillator drivers, the preset-loading flag);
// ModuleMessages.cpp and EffectMessages.cpp hold the module groups.
#include "MessageRules.h"
#include "PelloranProcessor.h"

#include "engine/PatchRouting.h"
#include "params/ParameterCurves.h"

#include <cmath>

namespace Norvane::Pelloran {

using namespace MessageRules;

bool PelloranProcessor::SetParameter(uint32_t index, float value)
{
    // A broken host value changes nothing; the rest are held to 0..1, except
    // the tooltip request, whose value is a parameter index.
    if (std::isnan(value))
        return false;
    Wake();
    if (index != kParamTooltipUpdate)
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    const float v = ToStoredValue(index, value);
    if (index < kStoredParameterCount) {
        WriteStored(index, v);
        if (index == 316) // FORMANT_VOYELLE: the bands are reported back
            mFormantChanged = true;
    } else if (index >= 798 && index <= 801) {
        SendPerformance(index, value);
        return true;
    } else if (index == kParamPresetLoading) {
        SetPresetLoading(v);
        return true;
    } else if (index > kParamPresetLoading && index < kParameterCount) {
        SetOscillatorDriver(index, v);
        return true;
    } else if (index >= kParameterCount) {
        return true;
    }
    if (index == kParamTooltipUpdate) {
        // Truncated toward zero; anything that is not an index has no text.
        if (std::isfinite(value) && value >= 0.0f && value < static_cast<float>(kParameterCount))
            UpdateTooltip(static_cast<uint32_t>(std::trunc(value)));
        return true;
    }
    if (index < kStoredParameterCount)
        SendGroup(index);
    return true;
}

void PelloranProcessor::SendGroup(uint32_t index)
{
    if (IsCable(index)) {
        SetCable(mEngine, Stored(index), CableDestinationOf(index));
        return;
    }
    if (SendEnvelope(index) || SendVcaOrFilter(index) || SendOscillator(index) || SendModulators(index) ||
        SendSequencer(index) || SendMixerAndUtilities(index) || SendEffects(index))
        return;
    SendPerformance(index, Stored(index));
}

// Performance controls, voices, glide and master. 798..801 are not stored and
// read the value passed in; the others read their slot.
bool PelloranProcessor::SendPerformance(uint32_t index, float value)
{
    EngineMessage& m = mMessage;
    switch (index) {
    case 243: // PITCH_WHEEL_CONTROL
        m.pitchWheel = Bipolar(Stored(243));
        SendCommand(kCmdPitchWheel);
        return true;
    case 244: // MODULATION_WHEEL_CONTROL
        m.modWheel = Stored(244);
        SendCommand(kCmdModWheel);
        return true;
    case 245:
    case 246:
    case 247:
    case 248: // PAD1_X .. PAD2_Y
        for (uint32_t k = 0; k < 4; ++k)
            m.amount[k] = Stored(245 + k);
        SendCommand(kCmdPads);
        return true;
    case 344:
    case 345: // COARSE_BENDER_OSC, COARSE_BENDER_FILTRE
        m.bendRangeOsc = Stored(344);
        m.bendRangeFilter = 15.0f * Stored(345) + 1.0f;
        SendCommand(kCmdBendRange);
        return true;
    case 356: // SELECT_A440
        m.kind = Below(Stored(356), 0.5f);
        SendCommand(kCmdReferenceTone);
        return true;
    case 160:
    case 357:
    case 382:
    case 383: // PORTAMENTO, PORTAMENTO_ON, LEGATO, RETRIGG
        m.legato = Below(Stored(382), 0.5f);
        m.retriggerNotes = AtLeast(Stored(383), 0.5f);
        m.route = AtLeast(Stored(357), 0.5f);
        m.glideTime = PowerTimeCurve(Stored(160));
        SendCommand(kCmdPortamento);
        return true;
    case 342:
    case 343: // VOLUME_GENERAL, TUNE_GENERAL
        m.tune = FineTuneCurve(Stored(343));
        m.level = GainDbCurve(Stored(342));
        SendCommand(kCmdMaster);
        return true;
    case 381:   // POLYPHONIE
    case 315: { // DETUNE_VOIES
        const float mode = Stored(381);
        const bool spreadFirst = mode >= 1.0f / 3.0f;
        m.tune = Stored(315);
        SendCommand(spreadFirst ? kCmdVoiceSpread : kCmdDrift);
        m.tune = 0.1f;
        SendCommand(spreadFirst ? kCmdDrift : kCmdVoiceSpread);
        if (index == 381) {
            m.polyMode = mode < 1.0f / 3.0f ? 0 : (mode < 2.0f / 3.0f ? 1 : 2);
            SendCommand(kCmdPolyMode);
        }
        return true;
    }
    case 797: { // CHOIX_NBR_POLYPHONIE
        SendAllNoteOffs();
        const int32_t n = static_cast<int32_t>(std::trunc(13.0f * Stored(797) + 0.5f));
        m.voiceCount = n < 12 ? n + 1 : (n == 12 ? 16 : 32);
        m.releaseNoteCount = static_cast<int32_t>(std::trunc(63.0f * Stored(523) + 1.5f));
        SendCommand(kCmdVoiceCount);
        return true;
    }
    case 798: // AFTERTOUCH_CONTROL
        m.note = -1;
        m.pressure = value;
        SendCommand(kCmdPressure);
        return true;
    case 799: // HOLD_CONTROL
        m.kind = AtLeast(value, 0.5f);
        SendCommand(kCmdHold);
        return true;
    case 800: // ALL_NOTES_OFF, whatever the value
        m.kind = 4;
        m.note = -1;
        m.velocity = 0;
        SendCommand(kCmdNote);
        return true;
    case 801: // PANIC, only at the end of its travel
        if (value == 1.0f)
            StopEngine();
        return true;
    case 358:
    case 359:
    case 368:
    case 369:
    case 370:
    case 371:
    case 372:
    case 373:
    case 374:
    case 375:
    case 376:
    case 377:
    case 378:
        // The raw value stands in the slot of ON_LFO_SEQUENCEUR only; the
        // others hold the switch form.
        SendButton(index, Stored(index));
        return true;
    default:
        return false; // stored only, or nothing to send
    }
}

void PelloranProcessor::SendAllNoteOffs()
{
    for (int32_t note = 0; note < 128; ++note) {
        mMessage.kind = 4;
        mMessage.note = note;
        mMessage.velocity = 0;
        SendCommand(kCmdNote);
    }
}

// The momentary sequencer buttons act on a crossing of 0.5: a press and the
// release after it each send the command once.
void PelloranProcessor::SendButton(uint32_t index, float stored)
{
    const size_t latch = index == 358 ? 0 : (index == 359 ? 1 : (index <= 370 ? 2 + (index - 368) : 5 + (index - 371)));
    if (mButtonLatch[latch] != 0) {
        if (stored >= 0.5f)
            return;
        mButtonLatch[latch] = 0;
    } else {
        if (stored <= 0.5f)
            return;
        mButtonLatch[latch] = 1;
    }
    if (index != 358)
        WriteStored(index, 1.0f);
    if (index == 358) {
        SendCommand(kCmdSequencerRun);
    } else if (index == 359) {
        SendCommand(kCmdSequencerStop);
    } else if (index >= 371) {
        mMessage.step = static_cast<int32_t>(index - 371);
        SendCommand(kCmdSequencerSetStep);
    } else {
        mMessage.step = static_cast<int32_t>(index - 368);
        SendCommand(kCmdSequencerSetRow);
    }
}

void PelloranProcessor::SetTempoFields(bool synchronised, float rate0, const float* rate1)
{
    if (synchronised) {
        mMessage.tempoSync = 1;
        mMessage.tempo = static_cast<float>(mTempo);
        mMessage.syncDivision[0] = static_cast<int32_t>(std::trunc(TempoRatioSteps(rate0)));
        if (rate1)
            mMessage.syncDivision[1] = static_cast<int32_t>(std::trunc(TempoRatioSteps(*rate1)));
    } else {
        mMessage.tempoSync = 0;
        mMessage.tempo = 120.0f;
    }
}

// Each driver sets the parameter of the same role on its three oscillators.
void PelloranProcessor::SetOscillatorDriver(uint32_t index, float value)
{
    const uint32_t d = (index - 829) / 15;
    const uint32_t role = (index - 829) % 15;
    for (uint32_t n = 3 * d; n < 3 * d + 3; ++n) {
        const uint32_t b = 61 + 11 * n;
        uint32_t target = 0;
        switch (role) {
        case 0:
            target = 496 + 3 * n;
            break; // CHOIX_KEYB
        case 1:
            target = 497 + 3 * n;
            break; // CHOIX_SEQ
        case 2:
            target = b + 2;
            break; // FREQ
        case 3:
            target = 498 + 3 * n;
            break; // RANGE_ACCORD
        case 4:
            target = b;
            break; // WIDTH
        case 5:
            target = 593 + 8 * n;
            break; // IN_PWM1
        case 6:
            target = 594 + 8 * n;
            break; // IN_PWM2
        case 7:
            target = 588 + 8 * n;
            break; // IN_FM1
        case 8:
            target = 589 + 8 * n;
            break; // IN_FM2
        case 9:
            target = 590 + 8 * n;
            break; // IN_FM3
        case 10:
            target = b + 4;
            break; // AMOUNT_FM1
        case 11:
            target = b + 5;
            break; // AMOUNT_FM2
        case 12:
            target = b + 6;
            break; // AMOUNT_FM3
        case 13:
            target = b + 9;
            break; // AMOUNT_PWM1
        default:
            target = b + 10;
            break; // AMOUNT_PWM2
        }
        SetParameter(target, value);
    }
}

void PelloranProcessor::SetPresetLoading(float value)
{
    float current = 0.0f;
    GetParameter(kParamPresetLoading, &current);
    if (current == 0.0f && value == 1.0f) {
        mPresetLoading = true;
    } else if (current == 1.0f && value == 0.0f) {
        StopEngine();
        mPresetLoading = false;
    }
}

} // namespace Norvane::Pelloran

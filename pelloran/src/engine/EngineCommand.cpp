#include "engine/EngineCommand.h"

#include "engine/Keyboard.h"
#include "engine/PelloranEngine.h"

#include <cmath>

namespace Norvane::Pelloran {

namespace {

float Linear(float decibels)
{
    return static_cast<float>(std::pow(10.0, double(decibels) / 20.0));
}

int32_t OscillatorIndex(const PelloranEngine& e, int32_t instance)
{
    const int32_t last = (e.oscillatorCount > 0 ? e.oscillatorCount : kOscillators) - 1;
    return instance < 0 ? 0 : (instance > last ? last : instance);
}

int32_t RatioIndex(float x)
{
    const int32_t k = static_cast<int32_t>(x * 24.0f);
    return k < 0 ? 0 : (k > 24 ? 24 : k);
}

void SetOscillator(PelloranEngine& e, EngineMessage& m)
{
    const int32_t i = OscillatorIndex(e, m.instance);
    OscillatorControl& c = e.oscillatorControl[i];
    OscillatorModule& osc = e.oscillators[i];
    c.keyboardTracking = m.keyboardTracking;
    m.width = m.width < 0.0f ? 0.0f : (m.width > 0.5f ? 0.5f : m.width);
    c.width = m.width;

    const int32_t k1 = RatioIndex(m.frequency);
    const int32_t k2 = RatioIndex(m.chord);
    c.ratio = m.chordRange == 0 ? e.semitoneRatios[k1] : e.intervalRatios[k1];
    const float interval = e.semitoneRatios[k2];
    // The range scales the ratio by octaves; an unknown range leaves the
    // ratio unscaled and the range flag and fine tune as they were.
    static constexpr float kRangeFactors[6] = {1.0f / 1024.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
    if (m.range >= 0 && m.range <= 5) {
        c.lowRange = m.range == 0 ? 1 : 0;
        c.ratio = c.ratio * kRangeFactors[m.range] * interval;
        c.tune = m.tune;
    }
    c.sync = m.sync;

    e.oscillatorParameters.rangeFlag = c.lowRange;
    if (c.lowRange != osc.lastRangeFlag) {
        for (float& start : osc.voiceStart)
            start = 0.0f;
        osc.lastRangeFlag = c.lowRange;
    }
    c.keyboardOn = m.keyboardOn;
    e.oscillatorParameters.keyboardOff = m.keyboardOn == 0 ? 1 : 0;
    OscillatorSetParameter(&osc, &e.oscillatorParameters, 9);
}

// A filter's or an oscillator's choice of sequencer row; the sequencer runs
// while anything tracks it.
void SetSequencerTracking(PelloranEngine& e, int32_t& stored, int32_t next)
{
    if (next == stored)
        return;
    const int32_t previous = stored;
    stored = next;
    SequencerModule& s = e.sequencer;
    if (previous == 0) {
        s.active = 1;
        s.clearRequest = 1;
        ++s.useCount;
    } else if (next == 0) {
        if (s.useCount <= 1) {
            s.active = 0;
            s.useCount = 0;
        } else {
            --s.useCount;
        }
    }
}

void SetFollower(PelloranEngine& e, const EngineMessage& m, int32_t k)
{
    KeyboardFollower& f = e.followers[k];
    f.thresholdNote = m.thresholdNote;
    f.pivotNote = m.pivotNote;
    f.slope = m.slope;
    f.lowTriggerNote = m.lowTriggerNote;
    f.highTriggerNote = m.highTriggerNote;
    f.followsGlide = m.portamentoMode != 0 ? 1 : 0;
    f.stepped = m.portamentoMode != 0 && m.portamentoMode != 1 ? 1 : 0;
    f.bendOn = m.pitchBendMode != 0 ? 1 : 0;
    f.bendSign = m.pitchBendMode != 0 && m.pitchBendMode != 1 ? -1.0f : 1.0f;
}

} // namespace

void EngineCommand(PelloranEngine& e, EngineMessage& m, uint32_t code)
{
    // Module records without buffers take nothing.
    if (!e.allocated)
        return;
    switch (code) {
    case kCmdOscillator:
        SetOscillator(e, m);
        break;
    case kCmdFilterTracking1:
    case kCmdFilterTracking1 + 1:
    case kCmdFilterTracking1 + 2:
    case kCmdFilterTracking1 + 3: {
        FilterTracking& t = e.filterTracking[code - kCmdFilterTracking1];
        t.cutoffTarget = m.cutoff;
        t.resonance = m.resonance;
        t.resonanceRaw = m.resonanceRaw;
        t.filterType = m.filterType;
        t.gain = m.gain;
        t.keyboardTracking = m.keyboardTracking;
        break;
    }
    case kCmdKeyboardFollower1:
    case kCmdKeyboardFollower1 + 1:
    case kCmdKeyboardFollower1 + 2:
    case kCmdKeyboardFollower1 + 3:
        SetFollower(e, m, static_cast<int32_t>(code - kCmdKeyboardFollower1));
        break;
    case kCmdPortamento:
        e.legatoOff = m.legato;
        e.overlapNoRegate = m.retriggerNotes;
        e.glideOn = m.route;
        e.glideStep = m.glideTime == 0.0f ? 1.0f : 0.1f / m.glideTime * 127.0f;
        break;
    case kCmdModWheel:
        e.modWheelTarget = m.modWheel;
        break;
    case kCmdPads:
        for (int32_t i = 0; i < 4; ++i)
            e.padTarget[i] = m.amount[i];
        break;
    case kCmdOutputPanLeft:
        e.outputLeft[0] = m.panVca1;
        e.outputLeft[1] = m.panVca2;
        break;
    case kCmdOutputPanRight:
        e.outputRight[0] = m.panVca1;
        e.outputRight[1] = m.panVca2;
        break;
    case kCmdVcaVolume1:
    case kCmdVcaVolume2: {
        VcaModule& vca = e.vcas[code - kCmdVcaVolume1];
        vca.gain = Linear(m.volume);
        vca.clip = m.flag;
        break;
    }
    case kCmdFilterSequencer1:
    case kCmdFilterSequencer1 + 1:
    case kCmdFilterSequencer1 + 2:
    case kCmdFilterSequencer1 + 3:
        SetSequencerTracking(e, e.filterTracking[code - kCmdFilterSequencer1].sequencerTracking, m.sequencerTracking);
        break;
    case kCmdOscillatorSequencer:
        SetSequencerTracking(e, e.oscillatorControl[OscillatorIndex(e, m.instance)].sequencerTracking,
                             m.sequencerTracking);
        break;
    case kCmdReferenceTone:
        e.referenceTone = m.kind;
        break;
    case kCmdChorusPhaserSelect:
        e.chorusSelected = m.kind;
        break;
    case kCmdChorusRoute1:
    case kCmdChorusRoute2:
        e.choruses[code - kCmdChorusRoute1].route = m.route;
        break;
    case kCmdMaster:
        e.generalTune = m.tune;
        e.generalVolume = Linear(m.level);
        break;
    case kCmdNote:
    case kCmdPolyMode:
    case kCmdBendRange:
    case kCmdPitchWheel:
    case kCmdReleaseNotes:
    case kCmdPressure:
    case kCmdVoiceCount:
    case kCmdTransportRunGate:
    case kCmdTransportStopGate:
    case kCmdHold:
    case kCmdVoiceSpread:
        KeyboardCommand(e, m, code);
        break;
    default:
        break;
    }
}

} // namespace Norvane::Pelloran

/*
 * Applies one control message to the engine. EngineCommand selects a case by code, copies message
 * fields into a parameter record and passes that record to the module's set function with a
 * sub-code, or writes the module's fields directly. Instances of one kind share a record, so it
 * holds the values of the latest command, whichever instance that was for, and the set call has to
 * follow the copy. Where a code covers several instances, subtracting the first code usually gives
 * the index, so those codes must stay consecutive and match the array order.
 */
#include "engine/EngineCommand.h"

#include "engine/EngineRender.h"
#include "engine/Keyboard.h"
#include "engine/PelloranEngine.h"

#include <cmath>

namespace Norvane::Pelloran {

namespace {

// Decibels to a linear gain: 0 gives 1, 20 gives 10 and -20 gives 0.1.
float Linear(float decibels)
{
    return static_cast<float>(std::pow(10.0, double(decibels) / 20.0));
}

// Clamps instead of rejecting, so a message with a bad instance still changes the nearest
// oscillator: with a count of 3, instance 7 becomes 2 and -1 becomes 0. A count of zero falls back
// to kOscillators.
int32_t OscillatorIndex(const PelloranEngine& e, int32_t instance)
{
    const int32_t last = (e.oscillatorCount > 0 ? e.oscillatorCount : kOscillators) - 1;
    return instance < 0 ? 0 : (instance > last ? last : instance);
}

// Maps 0..1 to a table index 0..24 and clamps the rest, so the ratio tables need 25 entries. The
// fraction is cut, not rounded: 0.5 gives 12, 0.99 gives 23 and only 1.0 or more gives 24.
int32_t RatioIndex(float x)
{
    const int32_t k = static_cast<int32_t>(x * 24.0f);
    return k < 0 ? 0 : (k > 24 ? 24 : k);
}

// Sets one oscillator's pitch ratio, width, sync and keyboard state. The clamped width, 0 to 0.5,
// is also written back into the message, which is why the message is not const here or in
// EngineCommand.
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
    // The chord interval is applied together with the range, so an unknown range drops the
    // interval too. Range 3 has factor 1, range 5 raises the ratio two octaves and range 0 lowers
    // it by ten.
    if (m.range >= 0 && m.range <= 5) {
        c.lowRange = m.range == 0 ? 1 : 0;
        c.ratio = c.ratio * kRangeFactors[m.range] * interval;
        c.tune = m.tune;
    }
    c.sync = m.sync;

    e.oscillatorParameters.rangeFlag = c.lowRange;
    // The voice starts are zeroed only when the flag changes; a repeated message with the same
    // range leaves them alone.
    if (c.lowRange != osc.lastRangeFlag) {
        for (float& start : osc.voiceStart)
            start = 0.0f;
        osc.lastRangeFlag = c.lowRange;
    }
    c.keyboardOn = m.keyboardOn;
    // The shared record carries the inverse of the control's flag. Both it and rangeFlag have to
    // be stored before the call below hands the record over.
    e.oscillatorParameters.keyboardOff = m.keyboardOn == 0 ? 1 : 0;
    OscillatorSetParameter(&osc, &e.oscillatorParameters, 9);
}

// A filter's or an oscillator's choice of sequencer row; the sequencer runs
// while anything tracks it.
void SetSequencerTracking(PelloranEngine& e, int32_t& stored, int32_t next)
{
    // Without this return a repeated message could count the same user twice, or release it twice.
    // Only moves between zero and non-zero change the count: a filter going 0 to 2 makes it 1, an
    // oscillator going 0 to 1 makes it 2, and a switch from row 2 to 3 changes nothing. The filter
    // returning to 0 leaves 1 and the sequencer active; the oscillator returning to 0 stops it.
    if (next == stored)
        return;
    const int32_t previous = stored;
    stored = next;
    SequencerModule& s = e.sequencer;
    if (previous == 0) {
        s.active = 1;
        // Each new user raises the clear request, even when the sequencer is already active for
        // another one.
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

// Splits two three-way modes into flags. Portamento mode 0 ignores the glide, 1 follows it and any
// other value follows it stepped. Bend mode 0 is off, 1 bends upright and any other value bends
// with the sign reversed; when off, the sign stays at 1.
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

void EnvelopeCommand(PelloranEngine& e, const EngineMessage& m, uint32_t code)
{
    EnvelopeParameters& p = e.parameters.envelope;
    p.attackTime = m.attackTime;
    p.slopeTime = m.slopeTime;
    p.decayTime = m.decayTime;
    p.releaseTime = m.releaseTime;
    p.slopeLevel = m.slopeLevel;
    p.sustainLevel = m.sustainLevel;
    p.enabled = m.enabled;
    p.loop = m.loop;
    p.retrigger = m.retrigger;
    // The two VCA envelopes have fixed levels, from 0 up to 1 and back to 0, whatever the message
    // says. The auxiliary ones take all three from the message.
    const bool vcaEnvelope = code == kCmdEnvelopeVca1 || code == kCmdEnvelopeVca2;
    p.startLevel = vcaEnvelope ? 0.0f : m.startLevel;
    p.peakLevel = vcaEnvelope ? 1.0f : m.peakLevel;
    p.endLevel = vcaEnvelope ? 0.0f : m.endLevel;
    EnvelopeSetParameter(&e.envelopes[code - kCmdEnvelopeVca1], &p, 54);
    if (vcaEnvelope) {
        // The hold setting comes only with a VCA envelope command but applies to every envelope,
        // auxiliary ones included. An auxiliary command leaves the stored value as it was.
        p.noteHold = m.kind;
        for (EnvelopeModule& envelope : e.envelopes)
            envelope.noteHold = m.kind;
    }
}

void DelayCommand(PelloranEngine& e, const EngineMessage& m, int32_t index)
{
    DelayParameters& p = e.parameters.delay;
    for (int32_t i = 0; i < 2; ++i) {
        p.echoTime[i] = m.echoTime[i];
        p.echoLevel[i] = m.echoLevel[i];
        p.echoCross[i] = m.echoCross[i];
        p.syncDivision[i] = m.syncDivision[i];
    }
    p.tempoSync = m.tempoSync;
    p.tempo = m.tempo;
    p.wet = m.wet;
    p.dry = m.dry;
    // DelaySetParameter keeps the address of this record, and both delays share it, so a command
    // for one delay also changes what the other's lastParameters points to. The targets already
    // worked out for the other delay stay.
    DelaySetParameter(&e.delays[index], &p, 0);
    e.delays[index].route = m.route;
    // The engine has one dry gain for both delays, so the latest delay command decides it.
    e.delayDryGain = Linear(m.dry);
}

// The route is not touched here: it has its own codes, kCmdChorusRoute1 and kCmdChorusRoute2,
// whereas a delay gets its route in the same message as its parameters.
void ChorusCommand(PelloranEngine& e, const EngineMessage& m, int32_t index)
{
    ChorusParameters& p = e.parameters.chorus;
    p.depth = m.depth;
    p.center = m.center;
    p.rate = m.rate;
    p.stereoRate = m.stereoRate;
    p.stereoDepth = m.stereoDepth;
    p.effectType = m.effectType;
    p.dry = m.dry;
    p.wet = m.wet;
    ChorusSetParameter(&e.choruses[index], &p, 0);
}

void PhaserCommand(PelloranEngine& e, const EngineMessage& m, int32_t index)
{
    PhaserParameters& p = e.parameters.phaser;
    p.dry = m.dry;
    p.wet = m.wet;
    p.center = m.center;
    p.resonance = m.resonance;
    p.depth = m.depth;
    p.effectType = m.effectType;
    p.rate = m.rate;
    p.stereoDepth = m.stereoDepth;
    PhaserSetParameter(&e.phasers[index], &p, 0);
}

// Takes the rate from modulatorRate, a message field that the sequencer, sample-hold, ring
// modulator and frequency shifter commands also use. Of the two sync divisions only the first is
// read.
void LfoCommand(PelloranEngine& e, const EngineMessage& m, int32_t index)
{
    LfoParameters& p = e.parameters.lfo;
    p.rate = m.modulatorRate;
    p.width = m.lfoWidth;
    p.delay = m.lfoDelay;
    p.fade = m.lfoFade;
    p.amount[0] = m.amount[0];
    p.amount[1] = m.amount[1];
    p.tempoSync = m.tempoSync;
    p.tempo = m.tempo;
    p.syncDivision = m.syncDivision[0];
    LfoSetParameter(&e.lfos[index], &p, 1);
}

// The step, the general settings, the stop and the row operations share one record, and the
// sub-code tells SequencerSetParameter which of them to apply. Fields a case does not fill keep
// their values from earlier commands.
void SequencerCommand(PelloranEngine& e, const EngineMessage& m, uint32_t code)
{
    SequencerParameters& p = e.parameters.sequencer;
    SequencerModule& s = e.sequencer;
    switch (code) {
    case kCmdSequencerStep:
        p.step = m.step;
        for (int32_t i = 0; i < 3; ++i)
            p.stepOutput[i] = m.stepOutput[i];
        p.stepWait = m.stepWait;
        p.nextStep = m.nextStep;
        p.stepTie = m.stepTie;
        p.stepRepeat = m.stepRepeat;
        SequencerSetParameter(&s, &p, 21);
        break;
    case kCmdSequencer:
        for (int32_t i = 0; i < 4; ++i)
            p.smoothing[i] = m.smoothing[i];
        p.rate = m.modulatorRate;
        p.amount = m.amount[0];
        p.sustainTime = m.sustainTime;
        p.output4Type = m.output4Type;
        p.tempoSync = m.tempoSync;
        p.tempo = m.tempo;
        p.syncDivision = m.syncDivision[0];
        p.progression = m.progression;
        SequencerSetParameter(&s, &p, 20);
        break;
    case kCmdSequencerRun:
        // A run only raises a request flag and makes no set call, unlike the stop below.
        s.startRequest = 1;
        break;
    case kCmdSequencerStop:
        SequencerSetParameter(&s, &p, 17);
        break;
    case kCmdSequencerSetStep:
        p.step = m.step;
        SequencerSetParameter(&s, &p, 22);
        // The row operation follows with the message's channel field, as
        // the last mixer or formant command left it.
        p.row = m.channel;
        SequencerSetParameter(&s, &p, 23);
        break;
    case kCmdSequencerSetRow:
        // Here the row number arrives in the message's step field, not in channel as in the case
        // above.
        p.row = m.step;
        SequencerSetParameter(&s, &p, 23);
        break;
    default:
        break;
    }
}

// A band command is applied in two passes, 135 for frequency, gain and resonance and 136 for the
// modulation amounts, both for the band stored first. Any other code that reaches this function is
// taken as the vowel command, which reads its vowel from resonanceRaw and its amount from
// amount[3].
void FormantCommand(PelloranEngine& e, const EngineMessage& m, uint32_t code)
{
    FormantParameters& p = e.parameters.formant;
    if (code == kCmdFormantBand) {
        p.band = m.channel;
        p.frequency = m.cutoff;
        p.gain = m.gain;
        p.resonance = m.resonance;
        FormantSetParameter(&e.formant, &p, 135);
        p.fmAmount = m.amount[0];
        p.gainModulation = m.amount[1];
        p.qualityModulation = m.amount[2];
        FormantSetParameter(&e.formant, &p, 136);
    } else {
        p.vowelAmount = m.amount[3];
        p.mode = m.kind;
        p.vowel = m.resonanceRaw;
        FormantSetParameter(&e.formant, &p, 137);
    }
}

// Spreads one drift amount, ten times the message's tune, over all oscillators and the first three
// filters: a tune of 0.5 gives 5. The coefficient is the same fixed value for both kinds.
void Drift(PelloranEngine& e, float tune)
{
    const float amount = tune * 10.0f;
    e.oscillatorParameters.driftCoefficient = 0.000002f;
    e.oscillatorParameters.driftAmount = amount;
    for (OscillatorModule& osc : e.oscillators)
        OscillatorSetParameter(&osc, &e.oscillatorParameters, 6);
    e.filterParameters.driftCoefficient = 0.000002f;
    e.filterParameters.driftAmount = amount;
    for (int32_t k = 0; k < 3; ++k) // the fourth filter keeps its drift
        FilterSetParameter(&e.filters[k], &e.filterParameters, 11);
}

} // namespace

// Entry point for a control message. Unknown codes fall through to the default and change nothing.
// The message may be modified, so a caller that reuses it sees the clamped oscillator width.
void EngineCommand(PelloranEngine& e, EngineMessage& m, uint32_t code)
{
    // Module records without buffers take nothing.
    if (!e.allocated)
        return;
    switch (code) {
    case kCmdSampleRate:
        EngineSetSampleRate(e, m.sampleRate);
        break;
    case kCmdOscillator:
        SetOscillator(e, m);
        break;
    case kCmdFilterTracking1:
    case kCmdFilterTracking1 + 1:
    case kCmdFilterTracking1 + 2:
    case kCmdFilterTracking1 + 3: {
        FilterTracking& t = e.filterTracking[code - kCmdFilterTracking1];
        // The target always moves. The smoothed cutoff jumps with it only while the filter is not
        // following; otherwise it stays put, so the change does not land as a step.
        t.cutoffTarget = m.cutoff;
        if (!t.cutoffFollowing)
            t.cutoffSmoothed = m.cutoff;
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
        // The glide switch travels in the message's route field, which the delay, chorus and
        // filter bank commands use for routing.
        e.glideOn = m.route;
        // A glide time of zero would divide by zero, so it takes step 1 directly. Otherwise the
        // step falls as the time grows: 12.7 gives 1.0 and 127 gives 0.1.
        e.glideStep = m.glideTime == 0.0f ? 1.0f : 0.1f / m.glideTime * 127.0f;
        break;
    case kCmdModWheel:
        e.modWheelTarget = m.modWheel;
        break;
    case kCmdPads:
        for (int32_t i = 0; i < 4; ++i)
            e.padTarget[i] = m.amount[i];
        break;
    // Each command carries one output side for both VCAs, so a full pan change takes a left and a
    // right message.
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
        // The record keeps the volume in decibels while the module gets the linear gain, written
        // directly without a set call.
        e.parameters.vca.volume = m.volume;
        e.parameters.vca.clip = m.flag;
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
    case kCmdEnvelopeVca1:
    case kCmdEnvelopeVca2:
    case kCmdEnvelopeAux1:
    case kCmdEnvelopeAux1 + 1:
    case kCmdEnvelopeAux1 + 2:
    case kCmdEnvelopeAux1 + 3:
    case kCmdEnvelopeAux1 + 4:
    case kCmdEnvelopeAux1 + 5:
        EnvelopeCommand(e, m, code);
        break;
    case kCmdMixerChannel: {
        MixerParameters& p = e.parameters.mixer;
        // The three mixer commands share this record, so each one stores its channel before the
        // call; otherwise the change would go to the channel of the previous command.
        p.channel = m.channel;
        p.level = m.level;
        p.invert = m.kind;
        p.clip = m.flag;
        MixerSetParameter(&e.mixer, &p, 119);
        break;
    }
    case kCmdMixerChannelAm:
        e.parameters.mixer.channel = m.channel;
        e.parameters.mixer.amDepth = m.level;
        MixerSetParameter(&e.mixer, &e.parameters.mixer, 120);
        break;
    case kCmdMixerChannelLink:
        e.parameters.mixer.channel = m.channel;
        e.parameters.mixer.link = m.flag;
        MixerSetParameter(&e.mixer, &e.parameters.mixer, 121);
        break;
    case kCmdFilterAmounts1:
    case kCmdFilterAmounts1 + 1:
    case kCmdFilterAmounts1 + 2:
    case kCmdFilterAmounts1 + 3: {
        FilterParameters& p = e.filterParameters;
        for (int32_t i = 0; i < 3; ++i)
            p.fmAmount[i] = m.amount[i];
        // The last two amounts are crossed: resonance comes from index 4 and gain from index 3.
        p.resonanceAmount = m.amount[4];
        p.gainAmount = m.amount[3];
        FilterSetParameter(&e.filters[code - kCmdFilterAmounts1], &p, 5);
        break;
    }
    case kCmdOscillatorFm:
        for (int32_t i = 0; i < 5; ++i)
            e.oscillatorParameters.fmAmount[i] = m.amount[i];
        OscillatorSetParameter(&e.oscillators[OscillatorIndex(e, m.instance)], &e.oscillatorParameters, 7);
        break;
    case kCmdOscillatorPwm:
        e.oscillatorParameters.pwmAmount[0] = m.amount[0];
        e.oscillatorParameters.pwmAmount[1] = m.amount[1];
        OscillatorSetParameter(&e.oscillators[OscillatorIndex(e, m.instance)], &e.oscillatorParameters, 8);
        break;
    case kCmdVcaAm1:
    case kCmdVcaAm2:
        e.parameters.vca.amAmount = m.amount[0];
        VcaSetParameter(&e.vcas[code - kCmdVcaAm1], &e.parameters.vca, 102);
        break;
    case kCmdFilterBankBand1:
    case kCmdFilterBankBand2: {
        FilterBankParameters& p = e.parameters.filterBank;
        // The code selects the bank, while the message's instance field selects the band within
        // it.
        p.band = m.instance;
        p.gain = m.bandGain;
        p.quality = m.bandQuality;
        FilterBankModule& bank = e.filterBanks[code - kCmdFilterBankBand1];
        FilterBankSetParameter(&bank, &p, 0);
        bank.route = m.route;
        break;
    }
    case kCmdTriggerDelay: {
        TriggerDelayParameters& p = e.parameters.triggerDelay;
        p.delay1 = m.triggerDelay1;
        p.delay2 = m.triggerDelay2;
        p.mode = m.triggerMode;
        TriggerDelaySetParameter(&e.triggerDelay, &p, 0);
        break;
    }
    case kCmdNoise:
        e.parameters.noise.lowPassCutoff = m.lowPassCutoff;
        e.parameters.noise.highPassCutoff = m.highPassCutoff;
        NoiseSetParameter(&e.noise, &e.parameters.noise, 39);
        break;
    case kCmdDelay1:
    case kCmdDelay2:
        // Compared rather than subtracted, so these two codes need not be adjacent.
        DelayCommand(e, m, code == kCmdDelay1 ? 0 : 1);
        break;
    case kCmdChorus1:
    case kCmdChorus2:
        ChorusCommand(e, m, static_cast<int32_t>(code - kCmdChorus1));
        break;
    case kCmdLfo1:
    case kCmdLfo2:
        LfoCommand(e, m, static_cast<int32_t>(code - kCmdLfo1));
        break;
    case kCmdSequencerStep:
    case kCmdSequencer:
    case kCmdSequencerRun:
    case kCmdSequencerStop:
    case kCmdSequencerSetStep:
    case kCmdSequencerSetRow:
        SequencerCommand(e, m, code);
        break;
    case kCmdOscillatorOption:
        // The option goes to every oscillator; the message's instance is not read.
        e.oscillatorParameters.option = m.oscillatorOption;
        for (OscillatorModule& osc : e.oscillators)
            OscillatorSetParameter(&osc, &e.oscillatorParameters, 10);
        break;
    case kCmdEnvelopeFollower1:
    case kCmdEnvelopeFollower1 + 1:
    case kCmdEnvelopeFollower1 + 2:
    case kCmdEnvelopeFollower1 + 3: {
        FollowerParameters& p = e.parameters.follower;
        // Envelope fields are reused here: the follower's time comes from attackTime and its
        // threshold from startLevel.
        p.time = m.attackTime;
        p.threshold = m.startLevel;
        p.mode = m.kind;
        EnvelopeFollowerSetParameter(&e.followerModules[code - kCmdEnvelopeFollower1], &p, 39);
        break;
    }
    case kCmdSampleHold1:
    case kCmdSampleHold2: {
        SampleHoldParameters& p = e.parameters.sampleHold;
        p.rate = m.modulatorRate;
        p.triggerFlag = m.flag;
        p.glide = m.glideTime;
        p.fmAmount = m.amount[0];
        SampleHoldSetParameter(&e.sampleHolds[code - kCmdSampleHold1], &p, 55);
        break;
    }
    case kCmdRingModulator: {
        RingModulatorParameters& p = e.parameters.ringModulator;
        p.frequency = m.modulatorRate;
        p.depth = m.level;
        p.oversampling = m.kind;
        RingModulatorModule& ring = e.ringModulator;
        ring.frequency = m.modulatorRate;
        // A negative depth is held at 0 in the module, while the record keeps the value as sent: a
        // level of -0.5 stores -0.5 there and 0 here.
        ring.depth = m.level < 0.0f ? 0.0f : m.level;
        ring.oversampling = m.kind;
        ring.fmAmount = m.amount[0];
        ring.depthModulation = m.amount[1];
        break;
    }
    case kCmdDrift:
        Drift(e, m.tune);
        break;
    case kCmdFormantBand:
    case kCmdFormantVowel:
        FormantCommand(e, m, code);
        break;
    case kCmdFrequencyShifter: {
        FrequencyShifterParameters& p = e.parameters.frequencyShifter;
        FrequencyShifterModule& shifter = e.frequencyShifter;
        // Each chained assignment fills the module and the record with the same value. No set call
        // follows, and the depth is not clamped as the ring modulator's is.
        p.frequency = shifter.frequency = m.modulatorRate;
        p.depth = shifter.depth = m.level;
        p.range = shifter.range = m.range;
        for (int32_t i = 0; i < 3; ++i)
            p.fmAmount[i] = shifter.fmAmount[i] = m.amount[i];
        break;
    }
    case kCmdPhaser1:
    case kCmdPhaser2:
        PhaserCommand(e, m, static_cast<int32_t>(code - kCmdPhaser1));
        break;
    // These codes go on unchanged, and KeyboardCommand gets the code to tell them apart. A new
    // keyboard code has to be listed here too, or the default case drops it.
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

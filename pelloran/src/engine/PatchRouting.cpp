/*
 * Turns numbered cables into pointers from module inputs to the voice records of source outputs,
 * and counts the uses so that modules can be switched off when nobody listens. SetCable is the
 * entry for a control value: it undoes the old cable with PatchDisconnect and makes the new one
 * with PatchConnect. Both work voice by voice. SourceSignal takes a use of the source and
 * ConnectInput stores the pointer; DisconnectInput and ReleaseSource reverse them. Each count
 * raised on one side must be lowered under the same condition on the other, or a module stops
 * early or runs on.
 */
#include "engine/PatchRouting.h"

#include "engine/PelloranEngine.h"

#include <cmath>

namespace Norvane::Pelloran {

namespace {

// The clear request stays pending while the module runs. OscillatorRender, for one, serves it once
// the module is inactive, so that its last block does not stay in the outputs.
void Activate(ModuleBase& m)
{
    m.active = 1;
    m.clearRequest = 1;
}

void DropConnection(ModuleBase& m)
{
    if (--m.connectionCount <= 0)
        m.active = 0;
}

// Stops at 0, so a surplus release cannot make the next connection count as none.
void FloorDecrement(int32_t& count)
{
    if (count > 0)
        --count;
}

const VoiceSignal* Output(const ModuleBase& m, int32_t output, int32_t voice)
{
    return &m.signals[output * kVoices + voice];
}

// The engine signal behind a source number, or -1.
int32_t EngineSignalOf(int32_t s)
{
    // Runs of sources map by offset, so the engine signals of a run must be numbered
    // consecutively: source 75 is kFollowerOut1 + 2.
    if (s >= 73 && s <= 76)
        return kFollowerOut1 + (s - 73);
    if (s == 77)
        return kKeyGate;
    if (s == 78)
        return kKeyRelease;
    if (s >= 79 && s <= 82)
        return kFollowerTrigger1 + (s - 79);
    if (s == 83)
        return kModWheelSignal;
    if (s == 84)
        return kVelocitySignal;
    if (s == 85)
        return kPressureSignal;
    if (s >= 117 && s <= 120)
        return kPadSignal1 + (s - 117);
    if (s == 121)
        return kTransportRun;
    if (s == 122)
        return kTransportStop;
    if (s == 134 || s == 135)
        return kInputGate1 + (s - 134);
    if (s == 136 || s == 137)
        return kAudioInLeft + (s - 136);
    if (s == 157 || s == 158)
        return kOutputTapLeft + (s - 157);
    return -1;
}

// Oscillator and output of sources 0..44 and 125..133.
bool OscillatorOutput(int32_t s, int32_t& osc, int32_t& output)
{
    // Five outputs per oscillator are numbered together and the sixth separately: 13 is output 3
    // of oscillator 2, 130 is output 5 of oscillator 5.
    if (s >= 0 && s <= 44) {
        osc = s / 5;
        output = s % 5;
        return true;
    }
    if (s >= 125 && s <= 133) {
        osc = s - 125;
        output = 5;
        return true;
    }
    return false;
}

bool LfoOutput(int32_t s, int32_t& lfo, int32_t& output)
{
    // The same scheme for two LFOs: 101 is output 2 of LFO 1, and 124 is its output 5.
    if (s >= 94 && s <= 103) {
        lfo = (s - 94) / 5;
        output = (s - 94) % 5;
        return true;
    }
    if (s == 123 || s == 124) {
        lfo = s - 123;
        output = 5;
        return true;
    }
    return false;
}

bool IsSyncInput(int32_t d)
{
    // Each of nine oscillators has eight inputs, and the last is synchronisation: destination 23
    // is input 7 of oscillator 2.
    return d >= 0 && d < 72 && d % 8 == 7;
}

bool InRange(int32_t source, int32_t destination)
{
    return source >= 0 && source < kSources && destination >= 0 && destination < kDestinations;
}

} // namespace

// More than a lookup: a call with valid numbers also takes a use, so it must be matched by one
// ReleaseSource with the same source and voice. Numbers out of range give null and count nothing.
const VoiceSignal* SourceSignal(PelloranEngine& e, int32_t s, int32_t v)
{
    if (s < 0 || s >= kSources || v < 0 || v >= kVoices)
        return nullptr;
    int32_t index = 0, output = 0;
    if (const int32_t id = EngineSignalOf(s); id >= 0) {
        EngineSignal& signal = e.signals[id];
        ++signal.useCount;
        // A signal with a single record serves all voices from it, yet a use is still counted for
        // each voice.
        return &signal.voice[signal.records == 1 ? 0 : v];
    }
    if (OscillatorOutput(s, index, output)) {
        OscillatorModule& m = e.oscillators[index];
        ++m.connected[output][v];
        ++m.connectionCount;
        Activate(m);
        return Output(m, output, v);
    }
    if (LfoOutput(s, index, output)) {
        LfoModule& m = e.lfos[index];
        ++m.outputUse[output];
        // Outputs other than 0 and 4 also count as needed shapes; ReleaseSource tests the same
        // condition.
        if (output >= 1 && output != 4)
            ++m.shapesNeeded;
        ++m.connectionCount;
        Activate(m);
        return Output(m, output, v);
    }
    if (s >= 45 && s <= 48) {
        FilterModule& m = e.filters[s - 45];
        ++m.connectionCount;
        Activate(m);
        return Output(m, 0, v);
    }
    if (s >= 49 && s <= 56) {
        EnvelopeModule& m = e.envelopes[s - 49];
        ++m.userCount;
        Activate(m);
        return Output(m, 0, v);
    }
    if (s >= 57 && s <= 72) {
        // The mixer is not switched on here and has no connection count, only uses per output.
        MixerModule& m = e.mixer;
        ++m.outputUse[s - 57];
        m.clearRequest = 1;
        return Output(m, s - 57, v);
    }
    if (s == 86 || s == 87) {
        TriggerDelayModule& m = e.triggerDelay;
        ++m.connectionCount;
        Activate(m);
        return Output(m, s - 86, v);
    }
    if (s >= 88 && s <= 93) {
        NoiseModule& m = e.noise;
        ++m.outputUse[s - 88];
        ++m.connectionCount;
        Activate(m);
        return Output(m, s - 88, v);
    }
    if ((s >= 104 && s <= 116)) {
        SequencerModule& m = e.sequencer;
        ++m.useCount;
        Activate(m);
        return Output(m, s - 104, v);
    }
    if (s >= 138 && s <= 149) {
        EnvelopeFollowerModule& m = e.followerModules[(s - 138) / 3];
        output = (s - 138) % 3;
        if (output > 0)
            ++m.gateConnections;
        ++m.connectionCount;
        Activate(m);
        return Output(m, output, v);
    }
    if (s == 150 || s == 151 || s == 152) {
        ModuleBase& m =
            s == 152 ? static_cast<ModuleBase&>(e.ringModulator) : static_cast<ModuleBase&>(e.sampleHolds[s - 150]);
        // Both counts rise, but ReleaseSource decides by userCount alone when to switch these
        // modules off.
        ++m.connectionCount;
        ++m.userCount;
        Activate(m);
        return Output(m, 0, v);
    }
    if (s == 153) {
        ++e.formant.connectionCount;
        Activate(e.formant);
        return Output(e.formant, 0, v);
    }
    // 154..156: frequency shifter up, down, mix.
    FrequencyShifterModule& m = e.frequencyShifter;
    ++m.outputUse[s - 154];
    ++m.connectionCount;
    Activate(m);
    return Output(m, s - 154, v);
}

// Mirrors SourceSignal branch by branch. A source or condition changed there has to change here
// too.
void ReleaseSource(PelloranEngine& e, int32_t s, int32_t v)
{
    if (s < 0 || s >= kSources || v < 0 || v >= kVoices)
        return;
    int32_t index = 0, output = 0;
    if (const int32_t id = EngineSignalOf(s); id >= 0) {
        FloorDecrement(e.signals[id].useCount);
    } else if (OscillatorOutput(s, index, output)) {
        OscillatorModule& m = e.oscillators[index];
        FloorDecrement(m.connected[output][v]);
        DropConnection(m);
    } else if (LfoOutput(s, index, output)) {
        LfoModule& m = e.lfos[index];
        FloorDecrement(m.outputUse[output]);
        if (output >= 1 && output != 4)
            FloorDecrement(m.shapesNeeded);
        DropConnection(m);
    } else if (s >= 45 && s <= 48) {
        DropConnection(e.filters[s - 45]);
    } else if (s >= 49 && s <= 56) {
        EnvelopeModule& m = e.envelopes[s - 49];
        if (m.userCount > 0 && --m.userCount == 0)
            m.active = 0;
    } else if (s >= 57 && s <= 72) {
        FloorDecrement(e.mixer.outputUse[s - 57]);
    } else if (s == 86 || s == 87) {
        DropConnection(e.triggerDelay);
    } else if (s >= 88 && s <= 93) {
        FloorDecrement(e.noise.outputUse[s - 88]);
        DropConnection(e.noise);
    } else if (s >= 104 && s <= 116) {
        SequencerModule& m = e.sequencer;
        if (--m.useCount <= 0) {
            m.useCount = 0;
            m.active = 0;
        }
    } else if (s >= 138 && s <= 149) {
        EnvelopeFollowerModule& m = e.followerModules[(s - 138) / 3];
        if ((s - 138) % 3 > 0)
            FloorDecrement(m.gateConnections);
        DropConnection(m);
    } else if (s == 150 || s == 151 || s == 152) {
        ModuleBase& m =
            s == 152 ? static_cast<ModuleBase&>(e.ringModulator) : static_cast<ModuleBase&>(e.sampleHolds[s - 150]);
        FloorDecrement(m.connectionCount);
        if (--m.userCount <= 0)
            m.active = 0;
    } else if (s == 153) {
        DropConnection(e.formant);
    } else {
        FloorDecrement(e.frequencyShifter.outputUse[s - 154]);
        DropConnection(e.frequencyShifter);
    }
}

// The counts rise even when the stored pointer is null, because DisconnectInput lowers them
// without looking at it.
void ConnectInput(PelloranEngine& e, int32_t d, const VoiceSignal* signal, int32_t v)
{
    if (d < 0 || d >= kDestinations || v < 0 || v >= kVoices)
        return;
    // A synchronisation input follows period positions only.
    if (IsSyncInput(d) && (!signal || signal->kind != kSignalPeriod))
        signal = nullptr;
    e.inputs[d][v] = signal;
    if (d == kDestinationVca1 || d == kDestinationVca2) {
        VcaModule& vca = e.vcas[d - kDestinationVca1];
        ++vca.connectionCount;
        // A VCA with an input but no users of its output stays as it is, since nobody would hear
        // it.
        if (vca.outputUsers > 0)
            Activate(vca);
    } else if (d >= 160 && d <= 170) {
        ++e.sequencer.triggersConnected;
    } else if (d >= 171 && d <= 178) {
        // Two destinations per follower, the even offset for audio and the odd for control: 175 is
        // the audio input of follower 2, 176 its control. Only the audio input can start the
        // module or keep it running.
        EnvelopeFollowerModule& m = e.followerModules[(d - 171) / 2];
        if ((d - 171) % 2 == 0) {
            ++m.envelopeConnections;
            ++m.connectionCount;
            Activate(m);
        } else {
            ++m.controlConnections;
        }
    }
}

void DisconnectInput(PelloranEngine& e, int32_t d, int32_t v)
{
    if (d < 0 || d >= kDestinations || v < 0 || v >= kVoices)
        return;
    e.inputs[d][v] = nullptr;
    if (d == kDestinationVca1 || d == kDestinationVca2) {
        DropConnection(e.vcas[d - kDestinationVca1]);
    } else if (d >= 160 && d <= 170) {
        FloorDecrement(e.sequencer.triggersConnected);
    } else if (d >= 171 && d <= 178) {
        EnvelopeFollowerModule& m = e.followerModules[(d - 171) / 2];
        if ((d - 171) % 2 == 0) {
            FloorDecrement(m.envelopeConnections);
            DropConnection(m);
        } else {
            FloorDecrement(m.controlConnections);
        }
    }
}

// An occupied destination is refused, so the old cable must be removed first. The result is 0 in
// either case.
int32_t PatchConnect(PelloranEngine& e, int32_t s, int32_t d)
{
    if (!e.allocated || !InRange(s, d) || e.sourceOfDestination[d] >= 0)
        return 0;
    e.destinationOfSource[s] = d;
    e.sourceOfDestination[d] = s;
    for (int32_t v = 0; v < kVoices; ++v)
        ConnectInput(e, d, SourceSignal(e, s, v), v);
    // Patching a VCA's audio input puts its own envelope to work.
    if (d == kDestinationVca1 || d == kDestinationVca2) {
        const int32_t p = d - kDestinationVca1;
        EnvelopeModule& envelope = e.envelopes[p];
        for (int32_t v = 0; v < kVoices; ++v) {
            // One use per voice, on top of those from cables that take this envelope as a source.
            // PatchDisconnect gives back the same number, so the envelope runs on while such a
            // cable remains.
            ++envelope.userCount;
            Activate(envelope);
            e.vcaGainInput[p][v] = Output(envelope, 0, v);
        }
    }
    return 0;
}

void PatchDisconnect(PelloranEngine& e, int32_t d)
{
    if (!e.allocated || d < 0 || d >= kDestinations)
        return;
    const int32_t s = e.sourceOfDestination[d];
    if (s < 0)
        return;
    e.sourceOfDestination[d] = -1;
    // Inputs lose their pointers before the source is released, so no input still points at a
    // source that has been switched off.
    for (int32_t v = 0; v < kVoices; ++v)
        DisconnectInput(e, d, v);
    if (d == kDestinationVca1 || d == kDestinationVca2) {
        const int32_t p = d - kDestinationVca1;
        e.vcas[p].active = 0;
        EnvelopeModule& envelope = e.envelopes[p];
        for (int32_t v = 0; v < kVoices; ++v)
            if (envelope.userCount > 0 && --envelope.userCount == 0)
                envelope.active = 0;
    }
    e.destinationOfSource[s] = -1;
    for (int32_t v = 0; v < kVoices; ++v)
        ReleaseSource(e, s, v);
}

void SetCable(PelloranEngine& e, float x, int32_t d)
{
    if (!e.allocated || d < 0 || d >= kDestinations)
        return;
    // Written as a negated test so that a value that is not a number also removes the cable, like
    // a negative or too large one. Fractions are cut off: 12.7 selects source 12.
    if (!(x >= 0.0f) || x >= static_cast<float>(kSources)) {
        PatchDisconnect(e, d);
        return;
    }
    const int32_t s = static_cast<int32_t>(x);
    // Sending the same source again changes nothing, so counts and modules are left undisturbed.
    if (s == e.sourceOfDestination[d])
        return;
    PatchDisconnect(e, d);
    PatchConnect(e, s, d);
}

} // namespace Norvane::Pelloran

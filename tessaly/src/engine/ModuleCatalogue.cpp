/*
 * Connects modules by number. AcquireSource turns a source number and a voice into a port and
 * counts the use, AttachInput stores such a port at a numbered destination, and ReleaseSource and
 * DetachInput take the two steps back. The use counts and running flags they change in the modules
 * decide which modules compute, so an acquire needs its own release, and an attach needs a detach
 * with the same destination, voice and id.
 */
#include "engine/ModuleCatalogue.h"

#include <cstring>

namespace Norvane::Tessaly {

namespace {

// Destination numbers of the three oscillators' inputs.
constexpr int32_t kModulationDest[3] = {0, 4, 9};
// The position in a table is the oscillator's index: 5 is the second entry here, so it reaches
// oscillators[1]. No number occurs in two tables, which lets the callers try one after another.
constexpr int32_t kBendDest[3] = {1, 5, 10};
constexpr int32_t kPitchDest[3] = {2, 7, 12};
constexpr int32_t kWidthDest[3] = {3, 6, 11};

int32_t OscillatorOf(const int32_t (&table)[3], int32_t destination)
{
    for (int32_t i = 0; i < 3; ++i)
        if (table[i] == destination)
            return i;
    return -1;
}

// Sets clearPending while the module still runs, so that the wipe is already due when running
// drops.
template <typename Module> void TakeModule(Module& m)
{
    ++m.useCount;
    m.running = 1;
    m.clearPending = 1;
}

} // namespace

// The ports live inside the modules, so pointers handed out earlier outlast this call, but the
// mixer, the attenuators and the LFO set their data to null.
void TessalyModules::FreeModules()
{
    for (TessalyOscillator& o : oscillators)
        o.Free();
    noise.Free();
    filter.Free();
    envelopes[0].Free();
    envelopes[1].Free();
    mixer.Free();
    amplifier.Free();
    attenuators.Free();
    lfo.Free();
    chorus.Free();
    delay.Free();
}

// Answers null before it changes a count, so a refused request must not be released. A module's
// port comes back as a pointer into the module, which keeps ownership.
SignalPort* TessalyModules::AcquireSource(int32_t source, int32_t voice)
{
    const int32_t v = ClampVoice(voice);
    switch (source) {
    case 0:
    case 2:
    case 3: {
        // Number 1 is the first oscillator's sync output, so 2 and 3 shift down to indexes 1 and
        // 2.
        TessalyOscillator& o = oscillators[source == 0 ? 0 : source - 1];
        if (!o.outputs[v].data)
            return nullptr;
        // The voice has its own count beside the module's: it tells ReleaseSource when this
        // voice's buffer can be wiped while other voices go on.
        ++o.voices[v].readers;
        TakeModule(o);
        return &o.outputs[v];
    }
    case 1: {
        TessalyOscillator& o = oscillators[0];
        if (!o.syncOutputs[v].port.data)
            return nullptr;
        ++o.voices[v].syncReaders;
        TakeModule(o);
        return &o.syncOutputs[v].port;
    }
    case 4:
        if (!noise.outputs[v].data)
            return nullptr;
        ++noise.readerCount;
        ++noise.useCount;
        noise.running = 1;
        noise.clearOnce = 1;
        return &noise.outputs[v];
    case 5:
        if (!filter.outputs[v].data)
            return nullptr;
        ++filter.useCount;
        filter.running = 1;
        filter.clearPending = 1;
        return &filter.outputs[v];
    case 6:
    case 27: {
        if (source == 27 && !initialised)
            return nullptr;
        SignalPort& p = amplifier.outputs[source == 6 ? 0 : 1][v];
        if (!p.data)
            return nullptr;
        ++amplifier.useCount;
        // The amplifier runs when it has both a user and an audio input; AttachInput makes the
        // same test from the other side, so either order of calls starts it.
        if (amplifier.audioInputs > 0) {
            amplifier.running = 1;
            amplifier.clearOnce = 1;
        }
        return &p;
    }
    case 7:
    case 8: {
        EnvelopeBank& e = envelopes[source - 7];
        if (!e.outputs[v].data)
            return nullptr;
        TakeModule(e);
        return &e.outputs[v];
    }
    case 9:
    case 10: {
        // Source 9 reads the bus at channel 0 and 10 the one at channel 5. The reader count is
        // what Mixer::Active looks for, so it also brings in the later channels switched onto the
        // same bus.
        const int32_t c = source == 9 ? 0 : 5;
        if (!mixer.outputs[c][v].data)
            return nullptr;
        ++mixer.readers[c];
        mixer.inUse[c] = 1;
        return &mixer.outputs[c][v];
    }
    case 18:
        if (!lfo.output.data)
            return nullptr;
        TakeModule(lfo);
        return &lfo.output;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: {
        const int32_t c = source - 19;
        if (!attenuators.outputs[c][v].data)
            return nullptr;
        ++attenuators.useCount[c];
        attenuators.running[c] = 1;
        attenuators.clearPending[c] = 1;
        return &attenuators.outputs[c][v];
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 28:
    case 29:
    case 30:
    case 31: {
        if (!initialised)
            return nullptr;
        EngineSourcePorts& e = engine;
        switch (source) {
        case 11:
            return e.keyboard[v];
        case 12:
            return e.gate[v];
        case 13:
            return e.modWheel;
        case 14:
            return e.velocity[v];
        case 15:
            return e.pressure[v];
        case 16:
            return e.pitchWheel;
        case 17:
            return e.expression;
        case 28:
            return e.external;
        case 29:
            return e.spread[v];
        case 30:
            return e.random1[v];
        default:
            return e.random2[v];
        }
    }
    default:
        return nullptr; // the motion recorders (32-35) join with the engine
    }
}

// Undoes one AcquireSource. The counts stop at 0, so a surplus release does not push them below
// it, though it can take away the use of another reader.
void TessalyModules::ReleaseSource(int32_t source, int32_t voice)
{
    const int32_t v = ClampVoice(voice);
    auto releaseOscillator = [](TessalyOscillator& o) {
        if (o.useCount > 0)
            --o.useCount;
        if (o.useCount == 0) {
            o.running = 0;
            for (int32_t k = 0; k < kVoices; ++k)
                o.ResetVoice(k);
        }
    };
    auto releaseModule = [](auto& m) {
        // Tested before the count falls: 1 means this is the last use, and 0 leaves the module
        // stopped.
        if (m.useCount <= 1)
            m.running = 0;
        if (m.useCount > 0)
            --m.useCount;
    };
    switch (source) {
    case 0:
    case 2:
    case 3: {
        TessalyOscillator& o = oscillators[source == 0 ? 0 : source - 1];
        OscillatorVoice& ov = o.voices[v];
        // The last reader of this voice wipes its buffer, even while other voices keep the
        // oscillator running.
        if (ov.readers > 0 && --ov.readers == 0 && o.audio[v])
            std::memset(o.audio[v], 0, sizeof(float) * static_cast<size_t>(o.length));
        releaseOscillator(o);
        break;
    }
    case 1: {
        TessalyOscillator& o = oscillators[0];
        OscillatorVoice& ov = o.voices[v];
        // An idle sync buffer holds the no-event mark in place of zeros, so a reader finds no sync
        // in it.
        if (ov.syncReaders > 0 && --ov.syncReaders == 0 && o.syncTimes[v])
            for (int32_t i = 0; i < o.length; ++i)
                o.syncTimes[v][i] = static_cast<float>(kNoSyncEvent);
        releaseOscillator(o);
        break;
    }
    case 4:
        if (noise.readerCount > 0)
            --noise.readerCount;
        --noise.useCount;
        if (noise.useCount <= 0) {
            noise.useCount = 0;
            noise.running = 0;
        }
        break;
    case 5:
        releaseModule(filter);
        break;
    case 7:
    case 8:
        releaseModule(envelopes[source - 7]);
        break;
    case 18:
        releaseModule(lfo);
        break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: {
        const int32_t c = source - 19;
        if (attenuators.useCount[c] <= 1)
            attenuators.running[c] = 0;
        if (attenuators.useCount[c] > 0)
            --attenuators.useCount[c];
        break;
    }
    case 9:
    case 10: {
        const int32_t c = source == 9 ? 0 : 5;
        // With no reader left on the bus, Mixer::Process wipes its channels in the next block by
        // itself; inUse stays set.
        if (mixer.readers[c] > 0)
            --mixer.readers[c];
        break;
    }
    default:
        break; // 6, 27 and the engine's sources keep their modules as they are
    }
}

// Single inputs take the port in place of the one before and ignore id; summed inputs add it under
// id, which DetachInput needs to find it again. An unknown destination answers 1; 34, 35 and 62
// answer 0 whatever the adding gave.
int32_t TessalyModules::AttachInput(int32_t destination, SignalPort* port, int32_t voice, int32_t id)
{
    const int32_t v = ClampVoice(voice);
    int32_t k;
    if ((k = OscillatorOf(kModulationDest, destination)) >= 0) {
        oscillators[k].voices[v].modulation = port;
        return 0;
    }
    if ((k = OscillatorOf(kBendDest, destination)) >= 0) {
        oscillators[k].voices[v].bend = port;
        return 0;
    }
    if ((k = OscillatorOf(kPitchDest, destination)) >= 0)
        return oscillators[k].voices[v].pitchModulation.Add(port, id);
    if ((k = OscillatorOf(kWidthDest, destination)) >= 0)
        return oscillators[k].voices[v].widthModulation.Add(port, id);
    switch (destination) {
    // 8 leads to the second oscillator and 13 to the third. A port of another kind empties the
    // input, and the answer is still 0.
    case 8:
    case 13:
        // Only an oscillator's sync output drives a sync input.
        oscillators[destination == 8 ? 1 : 2].voices[v].syncInput =
            port && port->kind == kPortSync ? port : nullptr;
        return 0;
    case 14:
        filter.modulation[v] = port;
        return 0;
    case 15:
        filter.envelope[v] = port;
        return 0;
    case 16:
        return filter.cutoffModulation[v].Add(port, id);
    case 17:
        return filter.resonanceModulation[v].Add(port, id);
    case 18:
        filter.input[v] = port;
        return 0;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
        // Destinations 19 to 25 are mixer channels 0 to 6, so 23 feeds the external channel 4.
        mixer.input[destination - 19][v] = port;
        return 0;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        return mixer.levelModulation[destination - 26][v].Add(port, id);
    case 31:
        amplifier.input[v] = port;
        // Counts attachments, not voices: a second attach to the same voice counts again and needs
        // its own detach, or the count would not return to 0.
        ++amplifier.audioInputs;
        if (amplifier.useCount > 0) {
            amplifier.running = 1;
            amplifier.clearOnce = 1;
        }
        return 0;
    case 32:
        amplifier.control[v] = port;
        return 0;
    case 33:
        return amplifier.levelModulation[v].Add(port, id);
    case 34:
    case 35:
        (destination == 34 ? lfo.rateInput[v] : lfo.levelInput[v]).Add(port, id);
        lfo.recalculate = 1;
        return 0;
    case 36:
    // Numbers 36 to 45 come in pairs, even for the first envelope and odd for the second: 41 is
    // the attack input of envelopes[1].
    case 37:
        envelopes[destination - 36].gate[v] = port;
        return 0;
    case 38:
    case 39:
        return envelopes[destination - 38].AddSource(kEnvelopeSustainInput, port, v, id);
    case 40:
    case 41:
        return envelopes[destination - 40].AddSource(kEnvelopeAttackInput, port, v, id);
    case 42:
    case 43:
        return envelopes[destination - 42].AddSource(kEnvelopeDecayInput, port, v, id);
    case 44:
    case 45:
        return envelopes[destination - 44].AddSource(kEnvelopeAmountInput, port, v, id);
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
        // 46 to 53 match sources 19 to 26: what goes in at 48 comes out scaled at source 21.
        attenuators.input[destination - 46][v] = port;
        return 0;
    case 54:
        return glideTime[v].Add(port, id);
    case 55:
        return mixAmount[v].Add(port, id);
    case 56:
        return oscillator3Depth[v].Add(port, id);
    case 57:
    case 59: {
        // 57 reaches the first two oscillators and 59 all three; the result is the last
        // oscillator's.
        int32_t result = 0;
        for (int32_t o = 0; o < (destination == 57 ? 2 : 3); ++o)
            result = oscillators[o].voices[v].pitchModulation.Add(port, id);
        return result;
    }
    case 58:
    case 60: {
        int32_t result = 0;
        for (int32_t o = 0; o < (destination == 58 ? 2 : 3); ++o)
            result = oscillators[o].voices[v].widthModulation.Add(port, id);
        return result;
    }
    case 61:
        mixer.levelModulation[0][v].Add(port, id);
        return mixer.levelModulation[1][v].Add(port, id);
    case 62:
        pan.AddSource(port, v, id);
        return 0;
    default:
        return 1; // the motion recorders (63-66) and the formant filter (67, 68) join with the engine
    }
}

// Single inputs are emptied whatever the id, so a detach after a replacement removes the newer
// port; summed inputs are asked to drop the entry with that id.
void TessalyModules::DetachInput(int32_t destination, int32_t voice, int32_t id)
{
    const int32_t v = ClampVoice(voice);
    int32_t k;
    if ((k = OscillatorOf(kModulationDest, destination)) >= 0) {
        oscillators[k].voices[v].modulation = nullptr;
        return;
    }
    if ((k = OscillatorOf(kBendDest, destination)) >= 0) {
        oscillators[k].voices[v].bend = nullptr;
        return;
    }
    if ((k = OscillatorOf(kPitchDest, destination)) >= 0) {
        oscillators[k].voices[v].pitchModulation.Remove(id);
        return;
    }
    if ((k = OscillatorOf(kWidthDest, destination)) >= 0) {
        oscillators[k].voices[v].widthModulation.Remove(id);
        return;
    }
    switch (destination) {
    case 8:
    case 13:
        oscillators[destination == 8 ? 1 : 2].voices[v].syncInput = nullptr;
        break;
    case 14:
        filter.modulation[v] = nullptr;
        break;
    case 15:
        filter.envelope[v] = nullptr;
        break;
    case 16:
        filter.cutoffModulation[v].Remove(id);
        break;
    case 17:
        filter.resonanceModulation[v].Remove(id);
        break;
    case 18:
        filter.input[v] = nullptr;
        break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
        mixer.input[destination - 19][v] = nullptr;
        break;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        mixer.levelModulation[destination - 26][v].Remove(id);
        break;
    case 31:
        amplifier.input[v] = nullptr;
        // The amplifier stops with its last audio input even if readers remain; AttachInput starts
        // it again.
        if (amplifier.audioInputs > 0 && --amplifier.audioInputs == 0)
            amplifier.running = 0;
        break;
    case 32:
        amplifier.control[v] = nullptr;
        break;
    case 33:
        amplifier.levelModulation[v].Remove(id);
        break;
    case 34:
    case 35:
        (destination == 34 ? lfo.rateInput[v] : lfo.levelInput[v]).Remove(id);
        // With the last source gone the sum is 0, and without this flag the LFO would keep its
        // last modulated rate.
        lfo.recalculate = 1;
        break;
    case 36:
    case 37:
        envelopes[destination - 36].gate[v] = nullptr;
        break;
    case 38:
    case 39:
        envelopes[destination - 38].RemoveSource(kEnvelopeSustainInput, v, id);
        break;
    case 40:
    case 41:
        envelopes[destination - 40].RemoveSource(kEnvelopeAttackInput, v, id);
        break;
    case 42:
    case 43:
        envelopes[destination - 42].RemoveSource(kEnvelopeDecayInput, v, id);
        break;
    case 44:
    case 45:
        envelopes[destination - 44].RemoveSource(kEnvelopeAmountInput, v, id);
        break;
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
        attenuators.input[destination - 46][v] = nullptr;
        break;
    case 54:
        RemoveSummedInput(23, v, id);
        break;
    case 55:
        RemoveSummedInput(24, v, id);
        break;
    case 56:
        RemoveSummedInput(25, v, id);
        break;
    case 57:
    case 59:
        // Has to cover the same oscillators as AttachInput, or an entry would stay behind.
        for (int32_t o = 0; o < (destination == 57 ? 2 : 3); ++o)
            oscillators[o].voices[v].pitchModulation.Remove(id);
        break;
    case 58:
    case 60:
        for (int32_t o = 0; o < (destination == 58 ? 2 : 3); ++o)
            oscillators[o].voices[v].widthModulation.Remove(id);
        break;
    case 61:
        mixer.levelModulation[0][v].Remove(id);
        mixer.levelModulation[1][v].Remove(id);
        break;
    case 62:
        pan.RemoveSource(v, id);
        break;
    default:
        break; // 63-66 keep the recorders' gates; others name nothing
    }
}

void TessalyModules::RemoveSummedInput(int32_t selector, int32_t voice, int32_t source)
{
    const int32_t v = ClampVoice(voice);
    switch (selector) {
    case 23:
        glideTime[v].Remove(source);
        break;
    case 24:
        mixAmount[v].Remove(source);
        break;
    case 25:
        oscillator3Depth[v].Remove(source);
        // With no depth source left the release step runs, also when nothing was connected to
        // begin with.
        if (oscillator3Depth[v].count < 1) {
            oscillator3Depth[v].count = 0;
            Oscillator3DepthReleased(v);
        }
        break;
    default:
        break;
    }
}

// Tells how many sources a destination can hold: 1 for a single input, 6 for a summed one, 0
// outside 0 to 68. A single input left out of this list would be given 6, though each attach
// replaces the one before. Destination 7 falls through to 6, and 69 gives 0.
int32_t TessalyModules::InputSlotCount(int32_t destination)
{
    switch (destination) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 31:
    case 32:
    case 36:
    case 37:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
    case 63:
    case 64:
    case 65:
    case 66:
        return 1;
    default:
        return destination >= 0 && destination <= 68 ? 6 : 0;
    }
}

} // namespace Norvane::Tessaly

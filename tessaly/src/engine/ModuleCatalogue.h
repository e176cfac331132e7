#pragma once
// The modules of the mono synthesizer's engine and the catalogue that binds
// them: numbered sources (a module output of one voice, or a global signal)
// and numbered destinations (a module input of one voice). Taking a source
// switches its module on, giving it back switches it off once nobody uses
// it; attaching and detaching bind a taken port to a destination.
#include "engine/Effects.h"
#include "engine/EnvelopeBank.h"
#include "engine/Mixer.h"
#include "engine/Modulation.h"
#include "engine/Noise.h"
#include "engine/Oscillator.h"
#include "engine/SignalPort.h"
#include "engine/VoiceAmplifier.h"
#include "engine/VoiceFilter.h"

namespace Norvane::Tessaly {

constexpr int32_t kSourceCount = 36;
constexpr int32_t kDestinationCount = 69;

// The engine core's own signals, offered as sources while the engine is
// initialised. The core owns the ports; the catalogue only hands them out.
struct EngineSourcePorts {
    SignalPort* keyboard[kVoices] = {};  // 11
    SignalPort* gate[kVoices] = {};      // 12
    SignalPort* modWheel = nullptr;      // 13, global
    SignalPort* velocity[kVoices] = {};  // 14
    SignalPort* pressure[kVoices] = {};  // 15
    SignalPort* pitchWheel = nullptr;    // 16, global
    SignalPort* expression = nullptr;    // 17, global
    SignalPort* external = nullptr;      // 28, global
    SignalPort* spread[kVoices] = {};    // 29
    SignalPort* random1[kVoices] = {};   // 30
    SignalPort* random2[kVoices] = {};   // 31
};

struct TessalyModules {
    TessalyOscillator oscillators[3];
    NoiseSource noise;
    VoiceFilter filter;
    EnvelopeBank envelopes[2]; // filter envelope, amplifier envelope
    Mixer mixer;
    VoiceAmplifier amplifier;
    AttenuatorBank attenuators;
    ModLfo lfo;
    PanModulator pan;
    ChorusFx chorus;
    StereoDelay delay;

    EngineSourcePorts engine;
    int32_t initialised = 0;

    // The summed inputs the engine core reads itself: glide time (54),
    // modulation-mix amount (55) and oscillator 3 depth (56).
    SummedInput glideTime[kVoices], mixAmount[kVoices], oscillator3Depth[kVoices];

    TessalyModules() = default;
    TessalyModules(const TessalyModules&) = delete;
    TessalyModules& operator=(const TessalyModules&) = delete;
    virtual ~TessalyModules() { FreeModules(); }

    // Releases every module's buffers and tables; a second call does nothing.
    void FreeModules();

    SignalPort* AcquireSource(int32_t source, int32_t voice);
    void ReleaseSource(int32_t source, int32_t voice);
    int32_t AttachInput(int32_t destination, SignalPort* port, int32_t voice, int32_t id);
    void DetachInput(int32_t destination, int32_t voice, int32_t id);
    static int32_t InputSlotCount(int32_t destination);
    // Frees the places of a core-read list (23 glide time, 24 modulation-mix
    // amount, 25 oscillator 3 depth) holding the source.
    void RemoveSummedInput(int32_t selector, int32_t voice, int32_t source);

  protected:
    // The engine core sets the voice's oscillator 3 depth back from the
    // modulation wheel when the last source leaves destination 56.
    virtual void Oscillator3DepthReleased(int32_t voice) {}
};

} // namespace Norvane::Tessaly

#pragma once
// The one entry through which everything outside the engine changes it. The
// caller fills the fields of one reused message that a command reads and
// passes a command code; a field that a command does not read keeps what the
// last writer left. Runs between render passes, on whichever thread calls the
// processor; takes no lock and allocates nothing.
#include <cstdint>

namespace Norvane::Pelloran {

struct PelloranEngine;

struct EngineMessage {
    float sampleRate = 0.0f;
    int32_t releaseNoteCount = 0;
    int32_t voiceCount = 0;
    int32_t kind = 0;
    int32_t note = 0;
    int32_t velocity = 0;
    float attackTime = 0.0f;
    float slopeTime = 0.0f;
    float decayTime = 0.0f;
    float releaseTime = 0.0f;
    float startLevel = 0.0f;
    float peakLevel = 0.0f;
    float slopeLevel = 0.0f;
    float sustainLevel = 0.0f;
    float endLevel = 0.0f;
    float volume = 0.0f;
    int32_t enabled = 0;
    int32_t loop = 0;
    int32_t retrigger = 0;
    int32_t instance = 0;
    int32_t range = 0;
    int32_t keyboardTracking = 0;
    int32_t sequencerTracking = 0;
    int32_t keyboardOn = 0;
    float width = 0.0f;
    float tune = 0.0f;
    int32_t chordRange = 0;
    float frequency = 0.0f;
    float chord = 0.0f;
    int32_t sync = 0;
    int32_t polyMode = 0;
    int32_t legato = 0;
    int32_t retriggerNotes = 0;
    int32_t filterType = 0;
    float resonance = 0.0f;
    float cutoff = 0.0f;
    float resonanceRaw = 0.0f;
    float gain = 0.0f;
    int32_t thresholdNote = 0;
    int32_t pivotNote = 0;
    float slope = 0.0f;
    int32_t lowTriggerNote = 0;
    int32_t highTriggerNote = 0;
    int32_t portamentoMode = 0;
    int32_t pitchBendMode = 0;
    float bendRangeOsc = 0.0f;
    float bendRangeFilter = 0.0f;
    float pitchWheel = 0.0f;
    float modWheel = 0.0f;
    float pressure = 0.0f;
    float glideTime = 0.0f;
    float bandGain = 0.0f;
    float bandQuality = 0.0f;
    int32_t route = 0;
    int32_t channel = 0;
    float level = 0.0f;
    int32_t flag = 0;
    float panVca1 = 0.0f;
    float panVca2 = 0.0f;
    float amount[5] = {};
    float triggerDelay1 = 0.0f;
    float triggerDelay2 = 0.0f;
    int32_t triggerMode = 0;
    float lowPassCutoff = 0.0f;
    float highPassCutoff = 0.0f;
    float echoTime[2] = {};
    float echoLevel[2] = {};
    float echoCross[2] = {};
    int32_t tempoSync = 0;
    float tempo = 0.0f;
    int32_t syncDivision[2] = {};
    float wet = 0.0f;
    float dry = 0.0f;
    int32_t effectType = 0;
    float depth = 0.0f;
    float center = 0.0f;
    float rate = 0.0f;
    float stereoRate = 0.0f;
    float stereoDepth = 0.0f;
    float modulatorRate = 0.0f;
    float lfoWidth = 0.0f;
    float lfoDelay = 0.0f;
    float lfoFade = 0.0f;
    int32_t step = 0;
    float stepOutput[3] = {};
    int32_t stepWait = 0;
    int32_t nextStep = 0;
    int32_t stepTie = 0;
    int32_t stepRepeat = 0;
    int32_t progression = 0;
    float smoothing[4] = {};
    float sustainTime = 0.0f;
    int32_t output4Type = 0;
    int32_t oscillatorOption = 0;
};
static_assert(sizeof(EngineMessage) == 4 * 107, "a record of 107 fields of 32 bits");

enum EngineCommandCode : uint32_t {
    kCmdNote = 1,
    kCmdEnvelopeVca1 = 2,
    kCmdEnvelopeVca2 = 3,
    kCmdEnvelopeAux1 = 4, // ..9
    kCmdOscillator = 16,
    kCmdFilterTracking1 = 17, // ..20
    kCmdMixerChannel = 21,
    kCmdMixerChannelAm = 22,
    kCmdMixerChannelLink = 23,
    kCmdPolyMode = 24,
    kCmdSampleRate = 26,
    kCmdKeyboardFollower1 = 27, // ..30
    kCmdPortamento = 31,
    kCmdBendRange = 34,
    kCmdPitchWheel = 36,
    kCmdModWheel = 37,
    kCmdPads = 38,
    kCmdReleaseNotes = 39,
    kCmdPressure = 41,
    kCmdFilterAmounts1 = 42, // ..45
    kCmdOscillatorFm = 46,
    kCmdOscillatorPwm = 47,
    kCmdVcaAm1 = 48,
    kCmdVcaAm2 = 49,
    kCmdOutputPanLeft = 60,
    kCmdOutputPanRight = 61,
    kCmdFilterBankBand1 = 64,
    kCmdFilterBankBand2 = 65,
    kCmdVcaVolume1 = 66,
    kCmdVcaVolume2 = 67,
    kCmdTriggerDelay = 68,
    kCmdNoise = 70,
    kCmdDelay1 = 73,
    kCmdDelay2 = 80,
    kCmdChorus1 = 81,
    kCmdChorus2 = 82,
    kCmdLfo1 = 83,
    kCmdLfo2 = 84,
    kCmdSequencerStep = 85,
    kCmdSequencer = 86,
    kCmdSequencerRun = 87,
    kCmdSequencerStop = 88,
    kCmdSequencerSetStep = 89,
    kCmdSequencerSetRow = 90,
    kCmdFilterSequencer1 = 96, // ..99
    kCmdOscillatorSequencer = 100,
    kCmdVoiceCount = 101,
    kCmdOscillatorOption = 102,
    kCmdTransportRunGate = 103,
    kCmdTransportStopGate = 104,
    kCmdReferenceTone = 105,
    kCmdHold = 112,
    kCmdEnvelopeFollower1 = 114, // ..117
    kCmdSampleHold1 = 118,
    kCmdSampleHold2 = 119,
    kCmdRingModulator = 120,
    kCmdVoiceSpread = 121,
    kCmdDrift = 128,
    kCmdFormantBand = 129,
    kCmdFrequencyShifter = 130,
    kCmdPhaser1 = 131,
    kCmdPhaser2 = 132,
    kCmdChorusPhaserSelect = 133,
    kCmdChorusRoute1 = 134,
    kCmdChorusRoute2 = 135,
    kCmdMaster = 136,
    kCmdFormantVowel = 137,
};

// Performs one command at once. Unknown codes, and every code on an engine
// whose allocation did not complete, do nothing. The only write to the
// message is the clamp of `width` under kCmdOscillator.
void EngineCommand(PelloranEngine& engine, EngineMessage& message, uint32_t code);

} // namespace Norvane::Pelloran

#pragma once
// The clavichord's fixed effect chain. The engine's stereo output is folded to
// mono and runs through the tone switch filter, the smoothed tone volume and
// the wah slot (the pedal wah, or the auto-wah); it is then spread to two
// channels and runs through four effect slots in series, each holding one of
// seven effect types, and ends in the guitar amp, which replaces both channels
// with its mono output when it is on.
//
// The chain owns every module from construction on. The parameter ids are the
// processor's: 55 … 104 effect values, 105 the auto-wah switch, 120 the wah
// slot, 121 … 124 the types of slots 2 … 5, 125 … 134 the vowel positions of
// the vocal filter; values arrive through their curves. The processor writes
// the tone switches, the tone volume, the amp controls and the amp switch
// directly.
//
// Threads: construction, Reset and SetSampleRate while no block runs (they
// allocate: the modules' lines and the amp's reverb response are sized for the
// rate). SetParameter, GetParameter, Process and the direct values on the
// audio thread, where nothing allocates, locks or throws.
#include "strumekfx/AutoWah.h"
#include "strumekfx/CryBabyWah.h"
#include "strumekfx/EffectSlots.h"
#include "strumekfx/ToneSwitchFilter.h"

#include <SilentStage.h>

#include <array>
#include <cstdint>
#include <memory>

namespace Norvane::circuits {
class GuitarAmpModel;
}

namespace Norvane::Strumek {

// What the processor hands to the chain with every block.
struct FxTransport {
    float tempo = 120.0f;        // beats per minute
    float sampleRate = 44100.0f; // Hz
    int32_t frames = 0;
    int32_t offline = 0;
};

class FxProcessor {
  public:
    // Effect types of slots 2 … 5.
    enum EffectType {
        kFlanger = EffectSlots::kFlanger,
        kPhaser = EffectSlots::kPhaser,
        kChorus = EffectSlots::kChorus,
        kDelay = EffectSlots::kDelay,
        kCompressor = EffectSlots::kCompressor,
        kOverdrive = EffectSlots::kOverdrive,
        kVocalFilter = EffectSlots::kVocalFilter,
        kNumEffectTypes = EffectSlots::kNumTypes
    };
    enum WahChoice { kWahPedal, kWahAuto };
    static constexpr int kNumSlots = EffectSlots::kPositions;
    // The slot types at construction: four different types, each slot with
    // an effect of its own to switch on.
    static constexpr int32_t kDefaultSlotTypes[kNumSlots] = {kFlanger, kPhaser, kChorus, kDelay};
    static constexpr int32_t kStageFrames = 2048;

    static constexpr uint32_t kFirstEffectValue = 55;
    static constexpr uint32_t kLastEffectValue = 104;
    static constexpr uint32_t kAutoWahOnOff = 105;
    static constexpr uint32_t kWahSlot = 120;
    static constexpr uint32_t kFirstSlotType = 121;
    static constexpr uint32_t kLastSlotType = 124;
    static constexpr uint32_t kFirstVowel = 125;
    static constexpr uint32_t kLastVowel = 134;
    static constexpr int kNumVowelValues = 10;
    // On/off parameter of each effect type.
    static constexpr std::array<uint32_t, kNumEffectTypes> kOnOffIds = {68, 74, 62, 92, 81, 85, 99};

    FxProcessor();
    ~FxProcessor();
    FxProcessor(const FxProcessor&) = delete;
    FxProcessor& operator=(const FxProcessor&) = delete;

    // New tone module and amp (their values back to construction: all tone
    // switches off), the phaser, chorus and compressor ready, the vocal filter
    // reset, and every parameter bound. When a rate is known the new modules
    // take it at once.
    void Reset();
    void SetSampleRate(float rate);
    // Every running memory of the chain (wahs, effect units, amp) back to
    // rest; the settings stay.
    void ClearRunningState() noexcept;
    // Blocks whose output held a value that is not finite; the chain hands
    // silence for them and starts its memories again.
    uint32_t NonFiniteBlocks() const { return mNonFiniteBlocks; }
    // Ids 55 … 105 and 120 … 134; true for each of them, false for any other.
    bool SetParameter(uint32_t id, float value) noexcept;
    bool GetParameter(uint32_t id, float* out) const noexcept;
    // One block of transport.frames frames; a block longer than the stage
    // buffers is processed in pieces. Outputs may be the inputs.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 const FxTransport& transport) noexcept;

    // A setting changed outside SetParameter (the processor's direct
    // values): the chain processes again until its tail has passed.
    void Wake() noexcept
    {
        mSleep.Wake();
        mQuietFrames = 0;
    }
    // True while the chain skips its blocks: its input and everything it
    // holds are below the silence floor.
    bool Asleep() const { return mSleep.IsAsleep(); }
    // Off only in tests that compare against a twin that never skips.
    void SetSleepAllowed(bool allowed) { mSleepAllowed = allowed; }
    // True when Process would skip a block of silent input: the chain is
    // asleep and may sleep.
    bool SleepsThroughSilence() const { return mSleepAllowed && mSleep.IsAsleep(); }
    // Stands for Process over a block of silent input while the chain
    // sleeps through silence, when its output is not wanted: what moves with
    // time moves on, and nothing is written.
    void SkipSilence(const FxTransport& transport) noexcept;

    void BindParameters();
    // Binds the named parameter of the module to the stored value of `id`;
    // throws std::runtime_error "Unknown module in FxProcessor" for a module
    // id the chain does not have. A name the module lacks changes nothing.
    void BindParameter(const char* moduleId, const char* name, uint32_t id);

    // Values the processor writes directly. The tone switches and the amp
    // controls belong to modules that Reset replaces: keep no reference to
    // them across a Reset.
    float& ToneSwitch(int i) { return mTone->SwitchValue(i); }
    float& ToneVolumeTarget() { return mToneVolumeTarget; }
    float& AmpControl(int i);
    bool& AmpOn() { return mAmpOn; }
    // The vocal filter's pad point for the outgoing parameters; true when it
    // moved since the last call (and at the first call).
    bool TakeVocalFilterPosition(float* x, float* y) noexcept;

    // Read-outs for tests and measurements.
    bool Bypassed(int type) const { return mBypassed[type]; }
    bool AutoWahEnabled() const { return mAutoWahEnabled; }
    int32_t WahChoiceValue() const { return mWahChoice; }
    // The type word of a slot (0 … 3 for slots 2 … 5), writable: a word
    // outside 0 … 6, or a type named at an earlier slot, leaves the slot
    // passing its input.
    int32_t& SlotTypeWord(int slot) { return mSlotTypes[slot]; }
    float ToneVolumeCurrent() const { return mToneVolumeCurrent; }
    float SampleRate() const { return mSampleRate; }
    ToneSwitchFilter& Tone() { return *mTone; }
    CryBabyWah& Wah() { return mWah; }
    AutoWah& AutoWahModule() { return mAutoWah; }
    circuits::GuitarAmpModel& Amp() { return *mAmp; }
    Polyvault::AnalogDelay& Delay(int channel) { return mSlots.Delay(channel); }
    Polyvault::VocalFilter& VocalFilterModule() { return *mSlots.VocalFilterUnit(); }
    dsp::TubeScreamer808& Overdrive(int channel) { return mSlots.Overdrive(channel); }
    dsp::FlangerStereo& Flanger() { return mSlots.Flanger(); }
    dsp::AnalogDualPhaser& Phaser() { return mSlots.Phaser(); }
    dsp::TeagueModularChorus& Chorus() { return mSlots.Chorus(); }
    dsp::Compressor& CompressorModule() { return mSlots.CompressorUnit(); }
    const float* StageBuffer(int index) const { return mStages->data[index]; }

  private:
    struct alignas(16) Stages {
        // 0/1 stage 0, 2 … 7 the pairs between the slots, 8/9 the final stage,
        // 10 the mono sum for the amp.
        float data[11][kStageFrames];
    };
    static constexpr int kFinalLeft = 8;
    static constexpr int kMono = 10;

    void ProcessChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      const FxTransport& transport) noexcept;
    // Whether the chain as set may sleep once quiet: every stage in it either
    // holds nothing that moves with time or can move it on over skipped
    // frames; and the frames of silence in and out after which all it holds
    // is silent.
    bool MaySleep() const noexcept;
    int64_t QuietFramesBeforeSleep() const noexcept;
    // A chunk not processed while asleep: silence out (no output when the
    // pointers are null), and what moves with time (the tone volume's glide,
    // the phasers' sweeps, the delays' LFOs) moved on.
    void SkipChunk(float* outLeft, float* outRight, const FxTransport& t) noexcept;
    float* Value(uint32_t id) { return &mValues[id - kFirstEffectValue]; }
    void ApplyRate() noexcept;

    bool mAmpOn = false;
    std::unique_ptr<circuits::GuitarAmpModel> mAmp;
    std::unique_ptr<ToneSwitchFilter> mTone;
    float mToneVolumeTarget = 0.0f;
    float mToneVolumeCurrent = 0.0f;
    // The tone volume's glide over a skipped chunk of mGlideFrames frames.
    int32_t mGlideFrames = -1;
    float mGlideDecay = 1.0f;
    bool mToneVolumeSettle = true; // the next chunk takes the target at once
    std::unique_ptr<Stages> mStages;
    int32_t mWahChoice = kWahPedal;
    CryBabyWah mWah;
    AutoWah mAutoWah;
    bool mAutoWahEnabled = false;
    EffectSlots mSlots{EffectSlots::kNumTypes};
    bool mBypassed[kNumEffectTypes];
    int32_t mSlotTypes[kNumSlots] = {kDefaultSlotTypes[0], kDefaultSlotTypes[1], kDefaultSlotTypes[2],
                                     kDefaultSlotTypes[3]};
    float mValues[kLastEffectValue - kFirstEffectValue + 1] = {};
    float mVowels[kNumVowelValues] = {};
    float mSampleRate = 0.0f;
    bool mVocalChanged = true;
    uint32_t mNonFiniteBlocks = 0;
    dsp::SilentStage mSleep;
    int64_t mQuietFrames = 0; // frames with input and output both silent
    // No signal has reached the chain since its memories were cleared.
    bool mHoldsNothing = true;
    bool mSleepAllowed = true;
    // The amp is not run while it is off; switched on again it starts from
    // its rest state rather than from where it was left.
    bool mAmpStale = false;
    float mVocalX = 0.5f, mVocalY = 0.5f;
};

} // namespace Norvane::Strumek

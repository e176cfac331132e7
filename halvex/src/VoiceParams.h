#pragma once
// The complete settings of one voice (960 parameter slots) with its sample
// buffers and additive-synthesis points, and the 49-slot copy that a poly
// voice keeps of what a sounding note needs.
#include "ModuleObserver.h"
#include "ModuleParameter.h"
#include "ParameterIds.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::PalmyreEngine {

class SamplePlayer;

namespace VoiceSlot {
enum : uint32_t {
    kMode = 0,
    kFs = 1,
    kTimeSynthesisFs = 2,
    kAutoset = 3,
    kReverse = 4,
    kInvert = 5,
    kGain = 6,
    kADLPCutoff = 7,
    kADHPCutoff = 8,
    kADLPOnOff = 9,
    kADHPOnOff = 10,
    kBitDepth = 11,
    kTuning = 12,
    kPitchBend = 13,
    kKeyboardRoot = 14,
    kKeyboardBaseInt = 15,
    kKeyboardBaseFrc = 16,
    kTrig = 17,
    kNormalizeTimeSynth = 18,
    kStereo = 19,
    kDurationMode = 20,
    kEditMode = 21,
    kAnalyse = 22,
    kAnalyseFilter = 23,
    kAnalyseChannel = 24,
    kRootNote = 25,
    kLowNote = 26,
    kHighNote = 27,
    kMidiChannel = 28,
    kCurrentSegment = 29,
    kIsPlaying = 30,
    kPoly = 31,
    kStartTrim = 32,
    kSampleLengthTrim = 33,
    kLoopStartTrim = 34,
    kLoopLengthTrim = 35,
    kLoopSpeed = 36,
    kHarmonicProfileUpdateNeeded = 37,
    kStartSeg = 38,
    kLoopStart = 39,
    kLoopLength = 40,
    kFilterCutoff = 41,
    kAttackTime = 42,
    kDamping1 = 43,
    kDamping2 = 44,
    kVibratoDepth = 45,
    kVibratoSpeed = 46,
    kVibratoDelay = 47,
    kVibratoAttack = 48,
    kVibratoToFilter = 49,
    kVibratoToLevel = 50,
    kSpeed = 51,
    kBendWidth = 52,
    kLevel = 53,
    kAuxLevel = 54,
    kEvoCenter = 55,
    kEvoSpread = 56,
    kEvoBias = 57,
    kOctave = 58,
    kSemitone = 59,
    kFine = 60,
    kEvoFundBoost = 61,
    kSampleLength = 62,
    kLoopActive = 63,
    kBFLoop = 64,
    kDampMode = 65,
    kSustain = 66,
    kSlur = 67,
    kGlissando = 68,
    kPortamento = 69,
    kConstantTime = 70,
    kDeadSpot = 71,
    kFunctionPoly = 72,     // 6
    kMapAmount = 78,        // 25 destinations x 24 sources
    kMapOverride = 678,     // 9 switch destinations x 24 sources
    kLastActivePoint = 894, // 32 harmonics
    kMapFeedback = 926,     // 25
    kOnOffFeedback = 951,   // 9
    kCount = 960
};
} // namespace VoiceSlot

inline constexpr uint32_t kNumSources = 24;
inline constexpr uint32_t kNumDestinations = 25;
inline constexpr uint32_t kNumSwitchDestinations = 9;

class VoiceParams {
  public:
    static constexpr uint32_t kSampleFloats = 16384;
    // The length of a cleared sample.
    static constexpr uint32_t kClearedFloats = 128;
    static constexpr uint32_t kWeightFloats = 4096;
    static constexpr uint32_t kPointFloats = kNumHarmonics * kHarmonicBufferFloats;
    static constexpr float kResetTimeSynthesisFs = 33488.0f;

    VoiceParams();
    VoiceParams(const VoiceParams&) = delete;
    VoiceParams& operator=(const VoiceParams&) = delete;

    // Stores a position (0..1) and tells the observers; false, with nothing
    // changed, for an index out of range or a position outside 0..1 or NaN.
    bool SetParameter(uint32_t index, float position);
    // Position of a slot; -1 out of range.
    float GetParameter(uint32_t index) const;
    bool SetParameterValue(uint32_t index, float value);
    // Plain value of a slot; -1 out of range.
    float GetParameterValue(uint32_t index) const;
    std::string GetParameterFullName(uint32_t index) const;
    uint32_t GetNumParameters() const { return static_cast<uint32_t>(mSlots.size()); }
    // Plain value that a position would give, without storing it.
    float PlainValueAt(uint32_t index, float position) const { return mSlots[index].ValueAt(position); }
    // Writes a plain value directly: nobody is told.
    void SetPlainValueSilently(uint32_t index, float value) { mSlots[index].value = value; }
    const dsp::ModuleParameter& GetSlot(uint32_t index) const { return mSlots[index]; }

    // 2, 8, 16 or 32 from "Poly".
    uint32_t GetPolyphony() const;
    // Integer part of the plain value of a stepped slot (EditMode, Poly...).
    int GetStep(uint32_t index) const { return static_cast<int>(mSlots[index].value); }

    void SetPreviewLock(bool lock) { mPreviewLock = lock; }
    bool HasPreviewLock() const { return mPreviewLock; }
    dsp::ObserverList& GetObservers() { return mObservers; }

    // Routing of source s: bit d (0-24) while its amount on continuous
    // destination d is not 0, bit 25 + d while it overrides switch destination d.
    uint64_t GetRouting(uint32_t source) const { return mRouting[source]; }

    // The sample buffers. A voice holds storage for them only once a sample
    // or a computed sound enters it (by exchange with the worker's results):
    // an empty buffer reads as silence, zeros of the silent length
    // (kSampleFloats, or 128 for the left and right samples once they were
    // cleared). The writable forms give the storage itself, for exchanges
    // and writes; the read-only forms give what the voice plays and shows.
    std::vector<float>& GetLeftSample() { return mLeftSample; }
    std::vector<float>& GetRightSample() { return mRightSample; }
    std::vector<float>& GetComputedSample() { return mComputedSample; }
    std::vector<float>& GetHarmonicWeights() { return mHarmonicWeights; }
    std::vector<float>& GetHarmonicCycles() { return mHarmonicCycles; }
    const std::vector<float>& GetLeftSample() const { return Sounding(mLeftSample, mSilentLength); }
    const std::vector<float>& GetRightSample() const { return Sounding(mRightSample, mSilentLength); }
    const std::vector<float>& GetComputedSample() const { return Sounding(mComputedSample, kSampleFloats); }
    const std::vector<float>& GetHarmonicWeights() const { return mHarmonicWeights; }
    const std::vector<float>& GetHarmonicCycles() const { return mHarmonicCycles; }
    float* GetPoints(uint32_t harmonic) { return mPoints.data() + kHarmonicBufferFloats * harmonic; }
    const float* GetPoints(uint32_t harmonic) const { return mPoints.data() + kHarmonicBufferFloats * harmonic; }
    // Whether the voice holds storage for any of its three sample buffers.
    bool HoldsSampleBuffers() const
    {
        return !mLeftSample.empty() || !mRightSample.empty() || !mComputedSample.empty();
    }
    // The length the left and right samples read as while they hold no
    // storage: kSampleFloats or kClearedFloats.
    void SetSilentLength(size_t length) { mSilentLength = length == kClearedFloats ? kClearedFloats : kSampleFloats; }
    // Zeros of kSampleFloats or kClearedFloats samples, shared by every voice.
    static const std::vector<float>& Silence(size_t length);

    // Segments of 128 samples in the computed sample, rounded up, at least 1.
    uint32_t SegmentCount() const;
    // The sample in use: the computed sample unless "EditMode" is 0.
    const std::vector<float>& SampleInUse() const;
    bool IsComputedChanged() const { return mComputedChanged; }
    void SetComputedChanged(bool changed) { mComputedChanged = changed; }

    // Zeroes both samples, resets the additive synthesis and empties the
    // harmonic cycles.
    void ClearSample();
    // Zeroed computed sample, weights and points; every harmonic the
    // two-point envelope (0, 0) to (1, 0); "TimeSynthesisFs" 33488.
    void ResetAdditiveSynthesis();

    // Sets a player up for a note of this voice (left or right channel).
    void ApplyToSamplePlayer(SamplePlayer& player, uint8_t note, bool rightChannel);
    void ApplyPitchToSamplePlayer(SamplePlayer& player, uint8_t note);
    // Sets a player up to loop one harmonic cycle of 128 samples.
    void SetupHarmonicCyclePlayer(SamplePlayer& player, const float* cycle, size_t count, uint8_t note);

  private:
    void SetDefaultPointTimes();
    static const std::vector<float>& Sounding(const std::vector<float>& storage, size_t silentLength)
    {
        return storage.empty() ? Silence(silentLength) : storage;
    }

    std::vector<dsp::ModuleParameter> mSlots;
    dsp::ObserverList mObservers;
    std::vector<float> mLeftSample;
    std::vector<float> mRightSample;
    std::vector<float> mComputedSample;
    std::vector<float> mHarmonicWeights;
    std::array<uint64_t, kNumSources> mRouting{};
    std::vector<float> mPoints;
    std::vector<float> mHarmonicCycles;
    size_t mSilentLength = kSampleFloats;
    bool mPreviewLock = false;
    bool mComputedChanged = false;
};

// The four bytes the engine keeps per poly voice.
struct VoiceInfo {
    uint8_t note = 0xFF;
    uint8_t velocity = 0xFF;
    uint8_t active = 0;
    uint8_t generatorsRunning = 0;
};

namespace PolySlot {
enum : uint32_t {
    kFs = 0,
    kTimeSynthesisFs,
    kBitDepth,
    kTuning,
    kPitchBend,
    kKeyboardRoot,
    kKeyboardBaseInt,
    kKeyboardBaseFrc,
    kStartTrim,
    kSampleLengthTrim,
    kLoopStartTrim,
    kLoopLengthTrim,
    kLoopSpeed,
    kTargetLevel,
    kHarmonicProfileUpdateNeeded,
    kStartSeg, // first continuous destination
    kLoopStart,
    kLoopLength,
    kFilterCutoff,
    kAttackTime,
    kDamping1,
    kDamping2,
    kVibratoDepth,
    kVibratoSpeed,
    kVibratoDelay,
    kVibratoAttack,
    kVibratoToFilter,
    kVibratoToLevel,
    kSpeed,
    kBendWidth,
    kLevel,
    kAuxLevel,
    kEvoCenter,
    kEvoSpread,
    kEvoBias,
    kOctave,
    kSemitone,
    kFine,
    kEvoFundBoost,
    kSampleLength,
    kLoopActive, // first switch destination
    kBFLoop,
    kDampMode,
    kSustain,
    kSlur,
    kGlissando,
    kPortamento,
    kConstantTime,
    kDeadSpot,
    kCount
};
} // namespace PolySlot

class PolyVoiceParams : public dsp::IModuleObserver, public VoiceInfo {
  public:
    PolyVoiceParams();

    bool SetParameter(uint32_t index, float position);
    float GetParameter(uint32_t index) const;
    float GetParameterValue(uint32_t index) const;
    uint32_t GetNumParameters() const { return static_cast<uint32_t>(mSlots.size()); }
    const dsp::ModuleParameter& GetSlot(uint32_t index) const { return mSlots[index]; }
    // A change of a voice slot: fourteen of them reach the poly voice.
    void OnParameterChanged(uint32_t voiceIndex, float position) override;
    dsp::ObserverList& GetObservers() { return mObservers; }

    // Back to a free poly voice: note and velocity 0xFF, both flags 0.
    void Free();

  private:
    std::vector<dsp::ModuleParameter> mSlots;
    // Each slot's position for its stored value (kept by SetParameter, the
    // only writer of the slots).
    std::vector<float> mPositions;
    dsp::ObserverList mObservers;
};

} // namespace Norvane::PalmyreEngine

#pragma once
// The pattern sequencer (10 tracks of 32 steps, each step with a pitch and a
// velocity) and the chain of eight patterns that the engine plays. Both carry
// their parameter lists and data grids here; the step timing comes with the
// shared library's sequencer base.
#include "UnitModule.h"

#include <array>
#include <cstdint>

namespace Norvane::PalmyreEngine {

class PalmyreSequencer : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kOnOff = 0,
        kMode,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kIsRunning,
        kCurrentStep,
        kPositionInStep,
        kMatrixState,
        kCurrentStepData,
        kPositionInStepData,
        kTrackGateLength,
        kTrackGateLengthRandom,
        kTrackLength,
        kTrackSwing,
        kPolyrhythm,
        kNbStepsBeforeReset,
        kMatrixPitchState,
        kMatrixVelocityState,
        kNumParams
    };
    static constexpr uint32_t kTracks = 10;
    static constexpr uint32_t kSteps = 32;
    static constexpr uint32_t kGridBytes = kTracks * kSteps * sizeof(float);
    static constexpr uint32_t kTrackBytes = kTracks * sizeof(float);

    PalmyreSequencer();

    // Each false unless the byte count is exact.
    bool SetMatrixData(const void* data, uint32_t size);
    bool SetTrackLengthData(const void* data, uint32_t size);
    bool SetSwingData(const float* data, uint32_t size);
    bool SetPitchData(const void* data, uint32_t size);
    bool SetVelocityData(const void* data, uint32_t size);

    const std::array<float, kTracks * kSteps>& GetMatrix() const { return mMatrix; }
    const std::array<float, kTracks * kSteps>& GetPitchGrid() const { return mPitch; }
    const std::array<float, kTracks * kSteps>& GetVelocityGrid() const { return mVelocity; }
    const std::array<float, kTracks>& GetTrackLengths() const { return mTrackLengths; }
    const std::array<float, kTracks>& GetSwing() const { return mSwing; }

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    std::array<float, kTracks * kSteps> mMatrix{};
    std::array<float, kTracks * kSteps> mPitch{};
    std::array<float, kTracks * kSteps> mVelocity{};
    std::array<float, kTracks> mTrackLengths{};
    std::array<float, kTracks> mSwing{};
};

class PalmyreChain : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kOnOff = 0,
        kMode,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kIsRunning,
        kCurrentSequencerEdited,
        kState,
        kSequencerNextToEdit,
        kCurrentStepData,
        kPositionInStepData,
        kNumParams
    };
    static constexpr uint32_t kPatterns = 8;
    static constexpr uint32_t kStateBytes = kPatterns * sizeof(float);

    PalmyreChain();

    PalmyreSequencer& GetSequencer(uint32_t i) { return mSequencers[i]; }
    // The pattern weights ("State"): 32 bytes, any other size refused.
    bool SetStateData(const void* data, uint32_t size);
    const std::array<float, kPatterns>& GetPatternWeights() const { return mWeights; }
    // Step data of the pattern being edited, for the screen; none yet.
    bool HasStepData() const { return false; }
    uint32_t GetStepDataSize() const { return 0; }
    // Rewinds the current pattern at the next block.
    void RequestRestart() { mRestartRequest = true; }
    bool IsRestartRequested() const { return mRestartRequest; }
    // Puts back the value the chain keeps aside while a preset loads.
    void RestoreStoredValue() {}

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    std::array<PalmyreSequencer, kPatterns> mSequencers;
    std::array<float, kPatterns> mWeights{1.0f, 0, 0, 0, 0, 0, 0, 0};
    bool mRestartRequest = false;
};

} // namespace Norvane::PalmyreEngine

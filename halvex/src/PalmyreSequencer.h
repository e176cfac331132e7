#pragma once
// The pattern sequencer (10 tracks of 32 steps, each step with a pitch and a
// velocity) on the shared step-sequencer base, and the chain of eight
// patterns that the engine plays, on the shared generator base.
#include "generators/IGenerator.h"
#include "generators/Sequencer.h"

#include <array>
#include <cstdint>

namespace Norvane::PalmyreEngine {

class PalmyreSequencer : public dsp::Sequencer {
  public:
    enum Param : uint32_t {
        kMatrixPitchState = kNumSequencerParameters,
        kMatrixVelocityState,
        kNumParams
    };
    static constexpr uint32_t kTracks = 10;
    static constexpr uint32_t kSteps = kMaxSteps;
    static constexpr uint32_t kGridBytes = kTracks * kSteps * sizeof(float);
    static constexpr uint32_t kTrackBytes = kTracks * sizeof(float);

    PalmyreSequencer();

    // Each false unless the byte count is exact.
    bool SetMatrixData(const void* data, uint32_t size) { return SetStepMatrix(data, size); }
    bool SetTrackLengthData(const void* data, uint32_t size) { return SetTrackLengths(data, size); }
    bool SetSwingData(const float* data, uint32_t size) { return SetTrackSwings(data, size); }
    bool SetPitchData(const void* data, uint32_t size);
    bool SetVelocityData(const void* data, uint32_t size);

    const float* GetMatrix() const { return mMatrix.data(); }
    const std::array<float, kTracks * kSteps>& GetPitchGrid() const { return mPitch; }
    const std::array<float, kTracks * kSteps>& GetVelocityGrid() const { return mVelocity; }
    const float* GetTrackLengths() const { return mTrackLength.data(); }
    const float* GetSwing() const { return mSwing.data(); }

  private:
    std::array<float, kTracks * kSteps> mPitch{};
    std::array<float, kTracks * kSteps> mVelocity{};
};

class PalmyreChain : public dsp::IGenerator {
  public:
    enum Param : uint32_t {
        kCurrentSequencerEdited = kNumGeneratorParameters,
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

    // Playing the patterns is not in yet: the chain emits no notes.
    bool Generate(dsp::BlockContext& block) override;
    void Restart() override {}

  private:
    std::array<PalmyreSequencer, kPatterns> mSequencers;
    std::array<float, kPatterns> mWeights{1.0f, 0, 0, 0, 0, 0, 0, 0};
    bool mRestartRequest = false;
};

} // namespace Norvane::PalmyreEngine

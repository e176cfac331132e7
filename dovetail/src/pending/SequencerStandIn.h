#pragma once
// Stand-in for the shared library's step-sequencer base (see
// SharedGenerators.h): the six generator slots, the eleven sequencer slots,
// then the derived module's own; the step matrix and the per-track gate
// lengths, gate randomness and lengths with their exact-size data calls; and
// the forwarding of the block's MIDI events while the sequencer is off or its
// matrix is empty. It never steps.
#include "UnitModule.h"

#include <string>
#include <vector>

namespace Norvane::DovetailEngine {

class SequencerStandIn : public dsp::UnitModule {
  public:
    static constexpr uint32_t kSteps = 32;

    SequencerStandIn(std::string name, uint32_t numOutputs, uint32_t tracks, const std::vector<std::string>& ownNames);

    bool UpdateParameters(dsp::BlockContext& block) override;

    // Each call takes exactly one float per track (the matrix: tracks x 32,
    // track-major) and answers false for any other byte count.
    bool SetMatrixState(const void* data, uint32_t bytes);
    bool SetTrackGateLength(const void* data, uint32_t bytes);
    bool SetTrackGateLengthRandom(const void* data, uint32_t bytes);
    bool SetTrackLength(const void* data, uint32_t bytes);

    uint32_t GetTrackCount() const { return mTracks; }
    const float* GetMatrix() const { return mMatrix.data(); }
    const float* GetTrackGateLengths() const { return mGateLength.data(); }
    const float* GetTrackGateLengthRandom() const { return mGateRandom.data(); }
    const float* GetTrackLengths() const { return mTrackLength.data(); }
    uint32_t GetSetStepCount() const { return mSetSteps; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    // The derived module's block work.
    virtual void GeneratorBlock(dsp::BlockContext& block);

    void CountSetSteps();

    uint32_t mTracks;
    std::vector<float> mMatrix;
    std::vector<float> mGateLength;
    std::vector<float> mGateRandom;
    std::vector<float> mTrackLength;
    uint32_t mSetSteps = 0;
};

} // namespace Norvane::DovetailEngine

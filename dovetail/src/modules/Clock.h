/*
 * Declares a clock without inputs whose beat position and frame counter carry over from block to
 * block.
 */
#pragma once
// The pulse clock shared by the voices' pulsers and sequencers.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Clock : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kMidiSync, kRateUnSynced, kRateSynced, kParamCount };

    Clock();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    // Index into the table of ticks per beat, held within 0 to 10.
    int32_t mSyncIndex = 0;
    double mBeatPosition = 0.0;
    float mPeriodSamples = 0.0f;
    // Restarts at 0 when the sync mode changes.
    float mCounter = 0.0f;
    double mBeatsPerSampleAtOneBpm = 0.0;
};

} // namespace Norvane::DovetailEngine

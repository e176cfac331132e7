#pragma once
// Stereo algorithmic reverb module ("AlgoReverb") on the comb-and-allpass
// signal path of AlgoReverbCore.
#include "UnitModule.h"
#include "reverb/AlgoReverbCore.h"

namespace Norvane::dsp {

class AlgoReverb : public UnitModule {
  public:
    enum Parameter : uint32_t { kRoomSize = 0, kPreDelay, kWidth, kTone, kTame, kGain, kDryWet };

    AlgoReverb();
    ~AlgoReverb() override;

    const AlgoReverbCore& GetCore() const { return mCore; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(BlockContext& block) override;
    bool UpdateParameters(BlockContext& block) override;

  private:
    AlgoReverbCore mCore;
    float mDiscard[AlgoReverbCore::kChunk] = {};
};

} // namespace Norvane::dsp

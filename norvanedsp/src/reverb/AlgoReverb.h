#pragma once
// Stereo algorithmic reverb module ("AlgoReverb") on the comb-and-allpass
// signal path of AlgoReverbCore.
#include "UnitModule.h"
#include "reverb/AlgoReverbCore.h"

#include <string>
#include <vector>

namespace Norvane::dsp {

class AlgoReverb : public UnitModule {
  public:
    enum Parameter : uint32_t { kRoomSize = 0, kPreDelay, kWidth, kTone, kTame, kGain, kDryWet };

    static constexpr const char* kModuleId = "AlgoReverb";
    // The parameter names in slot order, for owners that lay out slots of
    // their own under the module's names.
    static std::vector<std::string> ParameterNames();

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

#pragma once
// Presents an effect module written against ModulesT as a UnitModule: one raw
// parameter per module parameter name, bound by name to the module's table,
// preparation and reset forwarded, and each block turned into one run after
// the layout and readiness checks.
#include "ModulesT.h"
#include "UnitModule.h"

#include <cmath>
#include <string>
#include <vector>

namespace Norvane::dsp {

// Rates above this are refused: the modules size buffers from the rate.
constexpr float kMaxModuleSampleRate = 768000.0f;

template <class MT, uint32_t In, uint32_t Out> class alignas(16) Modulev2Wrapper : public MT, public UnitModule {
  public:
    Modulev2Wrapper() : MT(), UnitModule(MT::kModuleId, In, Out, ParameterNames())
    {
        MT::mReady = false;
        MT::BindToOwnStorage();
    }
    ~Modulev2Wrapper() override = default;

    void Disconnect() override {}

    bool UpdateParameters(BlockContext&) override { return true; }

    int32_t GetStatus() const { return mStatus; }
    float GetRunRate() const { return mRunRate; }
    MT& GetEffect() { return *this; }
    const MT& GetEffect() const { return *this; }

    static std::vector<std::string> ParameterNames()
    {
        return std::vector<std::string>(MT::kParamNames.begin(), MT::kParamNames.end());
    }

    // Public so that a container (an engine's insert slot) can drive the
    // module directly, as UnitModule's Prepare and Reset do.
    void OnPrepare(float sampleRate, uint32_t) override
    {
        MT::Open();
        Bind();
        mRunRate = sampleRate;
        if (IsUsableRate(sampleRate))
            MT::Init(sampleRate);
    }

    void OnReset() override { MT::ResetState(); }

    bool OnProcess(BlockContext& block) override
    {
        RunInfo info;
        info.tempo = block.tempo;
        info.sampleRate = mRunRate;
        info.frames = static_cast<int32_t>(block.frames);
        info.reserved = nullptr;
        if (!MT::mReady || info.frames <= 0 || !IsUsableRate(mRunRate) || !(info.tempo > 0.0f) ||
            !std::isfinite(info.tempo)) {
            mStatus = kRunNotReady;
        } else if (!block.inputs || !block.outputs || block.numInputs != In || block.numOutputs != Out ||
                   !ChannelsPresent(block)) {
            mStatus = kRunBadLayout;
        } else {
            mStatus = MT::Run(block.inputs, block.outputs, info);
        }
        return mStatus == kRunOk;
    }

  private:
    static bool IsUsableRate(float rate) { return rate > 0.0f && rate <= kMaxModuleSampleRate; }

    static bool ChannelsPresent(const BlockContext& block)
    {
        for (uint32_t c = 0; c < In; ++c)
            if (!block.inputs[c])
                return false;
        for (uint32_t c = 0; c < Out; ++c)
            if (!block.outputs[c])
                return false;
        return true;
    }

    void Bind()
    {
        for (uint32_t i = 0; i < mParameters.size(); ++i) {
            for (size_t j = 0; j < MT::kNumParams; ++j) {
                if (mParameters[i].Name() == MT::kParamNames[j]) {
                    MT::mBinding[j] = &mParameters[i].value;
                    MT::mBindingIndex[j] = static_cast<int32_t>(i);
                    break;
                }
            }
        }
    }

    float mRunRate = 0.0f;
    int32_t mStatus = kRunNotReady;
};

} // namespace Norvane::dsp

#pragma once
// A module that binds its type's parameters and copies its input to its
// output: what a registry entry without a creator runs.
#include "SendEffectTypes.h"

namespace Norvane::Polyvault {

class PassThroughModule : public ISendModule {
  public:
    explicit PassThroughModule(const SendEffectType& type);

    int32_t BindParameter(const char* name, int32_t id, const float* source) override;
    void Prepare() override;
    void Reset() override {}
    bool IsReady() const override { return mReady; }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;
    bool GetPoint(float* x, float* y) const override;
    // It holds nothing: silence in is silence out at once.
    int64_t QuietFramesBeforeSleep(float /*sampleRate*/) const override { return 0; }

    float Value(uint32_t k) const { return k < mCount ? mValues[k] : 0.0f; }

  private:
    const SendEffectType& mType;
    uint32_t mCount;
    float mValues[kMaxModuleParameters] = {};
    const float* mSources[kMaxModuleParameters] = {};
    int32_t mIds[kMaxModuleParameters] = {};
    // The vocal filter's pad point, which the processor reports.
    int mPointX = -1;
    int mPointY = -1;
    float mX = 0.5f;
    float mY = 0.5f;
    bool mReady = false;
};

} // namespace Norvane::Polyvault

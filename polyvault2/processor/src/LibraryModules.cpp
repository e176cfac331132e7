#include "LibraryModules.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {

float ChorusInputs::TypePosition(float type)
{
    // The library uses trunc(2 x position + 0.5) + 1 voices.
    const float doubled = 2.0f * type;
    if (doubled == 0.0f)
        return 0.0f;
    return doubled == 1.0f ? 0.5f : 1.0f;
}

float ChorusInputs::RatePosition(float hertz)
{
    // Below 0.04 Hz the position is negative, which the library's mapping
    // turns back into the rate itself.
    return (hertz - 0.04f) / 8.46f;
}

void ChorusInputs::Adapt(const std::array<float, Chorus::kNumParams>& values,
                         std::array<float, Chorus::kNumParams>& inputs)
{
    PlainInputs::Adapt(values, inputs);
    inputs[Chorus::kType] = TypePosition(inputs[Chorus::kType]);
    inputs[Chorus::kRate] = RatePosition(inputs[Chorus::kRate]);
}

float DelayInputs::SyncPosition(float time)
{
    // The library's division at position k / 16 is the k-th of 32, 16, 12,
    // ... 0.25; a time position above 0 in step j (of sixteen) takes entry j + 1.
    if (!(time > 0.0f))
        return 0.0f;
    const float step = std::min(std::floor(time * 16.0f), 15.0f);
    return (step + 1.0f) / 16.0f;
}

void DelayInputs::Adapt(const std::array<float, Line::kNumParams>& values, std::array<float, Line::kNumParams>& inputs)
{
    PlainInputs::Adapt(values, inputs);
    inputs[Line::kTime1Sync] = SyncPosition(inputs[Line::kTime1]);
    inputs[Line::kTime2Sync] = SyncPosition(inputs[Line::kTime2]);
}

std::unique_ptr<ISendModule> CreateLibraryFlanger(const SendEffectType& type)
{
    return CreateModule<FlangerModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryChorus(const SendEffectType& type)
{
    return CreateModule<ChorusModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryDelay(const SendEffectType& type)
{
    return CreateModule<DelayModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryTS808(const SendEffectType& type)
{
    return CreateModule<TS808Module>(type);
}
std::unique_ptr<ISendModule> CreateLibraryDegrade(const SendEffectType& type)
{
    return CreateModule<DegradeModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryParamEq(const SendEffectType& type)
{
    return CreateModule<ParamEqModule>(type);
}

} // namespace Norvane::Polyvault

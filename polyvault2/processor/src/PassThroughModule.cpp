/*
 * Audio passes unchanged while each block copies the bound parameter sources into local values,
 * from which the pad point is refreshed. Prepare wipes sources and ids, so binding has to follow
 * it. The effect type is held by reference and must outlive the module.
 */
#include "PassThroughModule.h"

#include <algorithm>

namespace Norvane::Polyvault {

PassThroughModule::PassThroughModule(const SendEffectType& type)
    : mType(type), mCount(std::min(type.mParameterCount, kMaxModuleParameters))
{
    // Both indices stay -1 for other types, which is what turns the point off in Process and
    // GetPoint.
    if (type.mType == kEffectVocalFilter) {
        mPointX = FindParameterName(type.mParameterNames, mCount, "current_x");
        mPointY = FindParameterName(type.mParameterNames, mCount, "current_y");
    }
}

int32_t PassThroughModule::BindParameter(const char* name, int32_t id, const float* source)
{
    const int k = FindParameterName(mType.mParameterNames, mCount, name);
    if (k < 0)
        return kBindUnknownName;
    mSources[k] = source;
    mIds[k] = id;
    return kBindOk;
}

void PassThroughModule::Prepare()
{
    std::fill(std::begin(mValues), std::end(mValues), 0.0f);
    std::fill(std::begin(mSources), std::end(mSources), nullptr);
    std::fill(std::begin(mIds), std::end(mIds), 0);
    mX = mY = 0.5f;
    mReady = true;
}

void PassThroughModule::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    // A parameter with no source keeps the value it has, 0 after Prepare.
    for (uint32_t k = 0; k < mCount; ++k)
        if (mSources[k])
            mValues[k] = *mSources[k];
    if (mPointX >= 0 && mPointY >= 0) {
        mX = ClampUnit(mValues[mPointX], 0.5f);
        mY = ClampUnit(mValues[mPointY], 0.5f);
    }
    // A channel processed in place already holds its result.
    for (int c = 0; c < 2; ++c)
        if (outputs[c] != inputs[c])
            std::copy(inputs[c], inputs[c] + block.frames, outputs[c]);
}

bool PassThroughModule::GetPoint(float* x, float* y) const
{
    if (mPointX < 0 || mPointY < 0)
        return false;
    *x = mX;
    *y = mY;
    return true;
}

std::unique_ptr<ISendModule> CreatePassThroughModule(const SendEffectType& type)
{
    return std::make_unique<PassThroughModule>(type);
}

} // namespace Norvane::Polyvault

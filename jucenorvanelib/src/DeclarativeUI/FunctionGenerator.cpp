/*
 * Turns a skin element into a timer-driven parameter writer. Create reads and checks the element's
 * settings, and the constructor derives the ticks per cycle and starts the timer. From then on
 * timerCallback does the work: it refreshes the speed, picks either a restart value or the value
 * at the current tick, and writes that to the first bound controller. The last value is shared
 * state, because the square shape derives its next value from it.
 */
#include "DeclarativeUI/FunctionGenerator.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "CException.h"
#include "xml_tools.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// The index of a name is the shape number stored in the settings, so the order must match the
// Shape enum.
constexpr const char* kShapeNames[] = {"square", "linear",    "exponential", "sine",
                                       "cosine", "pure-sine", "pure-cosine", "random"};

constexpr double kTwoPi = 6.283185307179586;

// Text that is not a number gives 0, which the increment-time check in ReadSettings then rejects
// for both of its uses.
int32_t RequiredInt(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
    return std::atoi(XmlTools::AttributeValue(attribute).c_str());
}

} // namespace

int32_t FunctionGenerator::ShapeFromName(const std::string& name)
{
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kShapeNames)); ++i)
        if (name == kShapeNames[i])
            return i;
    return -1;
}

FunctionGenerator::Settings FunctionGenerator::ReadSettings(const XmlNode* node)
{
    Settings settings;
    // The increment must be below half the function time, in integer division: with a function
    // time of 100, 49 is accepted and 50 throws.
    settings.mIncrementTime = RequiredInt(node, "increment-time");
    settings.mFunctionTime = RequiredInt(node, "function-time");
    // A period below 1 ms would make the timer spin.
    if (settings.mIncrementTime < 1 || settings.mIncrementTime >= settings.mFunctionTime / 2)
        NV_THROW("Invalid increment time for this action");
    const XmlAttribute* type = node->first_attribute("function-type");
    XmlTools::RequireAttribute(type, __FILE__, __LINE__, "function-type", "");
    settings.mShape = ShapeFromName(XmlTools::AttributeValue(type));
    if (settings.mShape < 0)
        NV_THROW("Invalid function type : " + XmlTools::AttributeValue(type));
    if (const XmlAttribute* reverse = node->first_attribute("reverse"))
        settings.mReverse = XmlTools::GetBoolAttribute(reverse, ElementName(node));
    if (const XmlAttribute* maxTime = node->first_attribute("max-time"))
        settings.mMaxTime = std::atoi(XmlTools::AttributeValue(maxTime).c_str());
    // max-val is read only when min-val is present, and is then required; alone it has no effect.
    if (const XmlAttribute* minVal = node->first_attribute("min-val")) {
        const XmlAttribute* maxVal = node->first_attribute("max-val");
        XmlTools::RequireAttribute(maxVal, __FILE__, __LINE__, "max-val", "");
        const double low = std::atof(XmlTools::AttributeValue(minVal).c_str());
        const double high = std::atof(XmlTools::AttributeValue(maxVal).c_str());
        // The negated comparison also rejects NaN, while equal bounds pass.
        if (!(high >= low))
            NV_THROW("Invalid range : min is higher than max");
        settings.mMin = low > 0.0 ? static_cast<float>(low) : 0.0f;
        settings.mMax = high < 1.0 ? static_cast<float>(high) : 1.0f;
    }
    return settings;
}

FunctionGenerator* FunctionGenerator::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, name, context);
    const Settings settings = ReadSettings(node);
    std::vector<uint32_t> ids;
    // A list of ids takes precedence; the single id is used only when that list is empty.
    if (attributes.mParamIds.empty())
        ids.push_back(static_cast<uint32_t>(attributes.mParamId));
    else
        ids.assign(attributes.mParamIds.begin(), attributes.mParamIds.end());
    return std::make_unique<FunctionGenerator>(name, settings, context.mParameterControllerGenerator, ids).release();
}

FunctionGenerator::FunctionGenerator(const std::string& name, const Settings& settings,
                                     IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name),
      mValue(settings.mReverse ? settings.mMax : settings.mMin), mIncrementTime(settings.mIncrementTime),
      mFunctionTime(settings.mFunctionTime), mMaxTime(settings.mMaxTime), mReverse(settings.mReverse),
      mMin(settings.mMin), mMax(settings.mMax), mShape(settings.mShape), mConfiguredShape(settings.mShape),
      mParamIds(paramIds)
{
    // Thrown before the timer starts, so no callback can reach a half-built object.
    if (paramIds.size() > 2)
        NV_THROW("Too many parameters attached to this function, only 2 parameters can be used");
    mStepsPerCycle = mIncrementTime > 0 ? mFunctionTime / mIncrementTime : 0;
    if (paramIds.size() == 2)
        ApplySpeed();
    // Settings can also be passed in without going through ReadSettings, hence the guards against
    // a zero increment here and in the division above.
    startTimer(std::max(1, mIncrementTime));
}

// The life token ends first, then the timer stops while the members its callback reads still
// exist.
FunctionGenerator::~FunctionGenerator()
{
    EndLife();
    stopTimer();
}

// Maps the speed linearly onto the cycle length. With max-time 10000, increment 100 and speed 0.5,
// the cycle is 9900 * 0.5 + 100 = 5050 ms, or 50 ticks. Without a speed controller the previous
// times stay.
void FunctionGenerator::ApplySpeed()
{
    if (mParamIds.size() != 2 || mIncrementTime <= 0)
        return;
    IParameterController* speed = FindBindingController(static_cast<int32_t>(mParamIds[1]));
    if (!speed)
        return;
    const double s = speed->GetValue();
    mFunctionTime = static_cast<int32_t>(static_cast<double>(mMaxTime - mIncrementTime) * (1.0 - s) +
                                         static_cast<double>(mIncrementTime));
    mStepsPerCycle = mFunctionTime / mIncrementTime;
}

float FunctionGenerator::StartValue() const
{
    switch (mShape) {
    case kSquare:
        return mValue == mMin ? mMax : mMin;
    case kSine:
        return mMin + (mMax - mMin) / 2.0f;
    case kCosine:
        return mMax;
    default:
        return mReverse ? mMax : mMin;
    }
}

float FunctionGenerator::ValueAt(int32_t k) const
{
    const float range = mMax - mMin;
    // A speed parameter can shorten the cycle to no tick at all.
    const int32_t cycle = std::max(1, mStepsPerCycle);
    const float position = static_cast<float>(k) / static_cast<float>(cycle);
    const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(cycle);
    switch (mShape) {
    case kSquare:
        // Flips the previous value and ignores k. Starting from the minimum, the first tick
        // therefore writes the maximum.
        return mValue != mMin ? mMin : mMax;
    case kLinear:
        return mReverse ? mMax - position * range : mMin + position * range;
    case kExponential: {
        // At the end of the cycle e is about 0.0067, so the curve stops just short of its target.
        const float e = std::exp(-5.0f * position);
        return std::clamp(mReverse ? mMin + e * range : mMin + (1.0f - e) * range, mMin, mMax);
    }
    case kSine:
        // With bounds 0.2 and 0.8, a quarter cycle gives (0.6 + 1.0) / 2 = 0.8 and three quarters
        // gives 0.2.
        return static_cast<float>((std::sin(angle) * range + mMax + mMin) / 2.0);
    case kCosine:
        return static_cast<float>((std::cos(angle) * range + mMax + mMin) / 2.0);
    case kPureSine:
        return static_cast<float>(std::sin(angle) * range);
    case kPureCosine:
        return static_cast<float>(std::cos(angle) * range);
    case kRandom:
        return mMin + juce::Random::getSystemRandom().nextFloat() * range;
    default:
        return mValue;
    }
}

void FunctionGenerator::timerCallback()
{
    // The speed is read again on each tick, so the configured shape returns once the cycle has two
    // ticks or more.
    if (mParamIds.size() == 2) {
        ApplySpeed();
        mShape = mStepsPerCycle < 2 ? static_cast<int32_t>(kSquare) : mConfiguredShape;
    }
    // Also restarts at once when a higher speed has shortened the cycle below the current tick.
    if (mTick > mStepsPerCycle) {
        mTick = 0;
        mValue = StartValue();
    } else {
        mValue = ValueAt(mTick);
    }
    ++mTick;
    // Value and tick have already advanced, so the function keeps running while nothing is bound.
    if (GetBindings().empty() || !GetBindings().front().mController)
        return;
    // The pure shapes go below zero for half a cycle, which is written as 0; mValue keeps the
    // unclamped number.
    GetBindings().front().mController->SetValue(std::clamp(mValue, 0.0f, 1.0f), true);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI

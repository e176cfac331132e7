#pragma once
// Parameters of an effect: an identifier, a name, a normalised value, a taper
// that maps it to the real value, a display that writes it as text, a step
// count and whether the host may automate it.
#include "AAX.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

class AAX_IParameter {
  public:
    virtual ~AAX_IParameter() = default;
    virtual const std::string& Identifier() const = 0;
    virtual const std::string& Name() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedValue(double value) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual int32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(int32_t steps) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual bool Automatable() const = 0;
    virtual std::string GetValueString() const = 0;
    // The 4-byte packet the default packet handler posts for the value.
    virtual int32_t GetPacketValue() const = 0;
};

template <typename T> class AAX_ITaperDelegate {
  public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual double RealToNormalized(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
};

template <typename T> class AAX_IDisplayDelegate {
  public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual std::string ValueToString(T value) const = 0;
};

template <typename T> class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
  public:
    double RealToNormalized(T value) const override { return value ? 1.0 : 0.0; }
    T NormalizedToReal(double normalized) const override { return normalized >= 0.5; }
};

template <typename T, int32_t RealPrecision = 0> class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
  public:
    AAX_CLinearTaperDelegate(T minimum = T(0), T maximum = T(1)) : mMin(minimum), mMax(maximum) {}
    double RealToNormalized(T value) const override
    {
        if (mMax == mMin)
            return 0.0;
        return std::clamp((double(value) - double(mMin)) / (double(mMax) - double(mMin)), 0.0, 1.0);
    }
    T NormalizedToReal(double normalized) const override
    {
        return T(double(mMin) + std::clamp(normalized, 0.0, 1.0) * (double(mMax) - double(mMin)));
    }

  private:
    T mMin, mMax;
};

template <typename T> class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
  public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : mFalse(falseText), mTrue(trueText) {}
    std::string ValueToString(T value) const override { return value ? mTrue : mFalse; }

  private:
    std::string mFalse, mTrue;
};

template <typename T, int32_t Precision = 2, int32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
  public:
    std::string ValueToString(T value) const override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.*f%*s", int(Precision), double(value), int(SpaceAfter), "");
        return text;
    }
};

template <typename T> class AAX_CParameter : public AAX_IParameter {
  public:
    AAX_CParameter(const char* identifier, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : mId(identifier), mName(name), mTaper(CloneTaper(taper)), mDisplay(CloneDisplay(display)),
          mDefault(taper.RealToNormalized(defaultValue)), mValue(mDefault), mAutomatable(automatable)
    {
    }

    const std::string& Identifier() const override { return mId; }
    const std::string& Name() const override { return mName; }
    double GetNormalizedValue() const override { return mValue; }
    void SetNormalizedValue(double value) override { mValue = std::clamp(value, 0.0, 1.0); }
    double GetNormalizedDefaultValue() const override { return mDefault; }
    int32_t GetNumberOfSteps() const override { return mSteps; }
    void SetNumberOfSteps(int32_t steps) override { mSteps = steps; }
    AAX_EParameterType GetType() const override { return mType; }
    void SetType(AAX_EParameterType type) override { mType = type; }
    bool Automatable() const override { return mAutomatable; }
    std::string GetValueString() const override { return mDisplay->ValueToString(GetValue()); }
    int32_t GetPacketValue() const override { return static_cast<int32_t>(GetValue()); }
    T GetValue() const { return mTaper->NormalizedToReal(mValue); }

  private:
    // The delegates are copied so the caller's may be temporaries.
    static std::unique_ptr<AAX_ITaperDelegate<T>> CloneTaper(const AAX_ITaperDelegate<T>& taper)
    {
        if (auto* binary = dynamic_cast<const AAX_CBinaryTaperDelegate<T>*>(&taper))
            return std::make_unique<AAX_CBinaryTaperDelegate<T>>(*binary);
        if (auto* linear = dynamic_cast<const AAX_CLinearTaperDelegate<T, 0>*>(&taper))
            return std::make_unique<AAX_CLinearTaperDelegate<T, 0>>(*linear);
        return std::make_unique<AAX_CLinearTaperDelegate<T, 0>>();
    }
    static std::unique_ptr<AAX_IDisplayDelegate<T>> CloneDisplay(const AAX_IDisplayDelegate<T>& display)
    {
        if (auto* binary = dynamic_cast<const AAX_CBinaryDisplayDelegate<T>*>(&display))
            return std::make_unique<AAX_CBinaryDisplayDelegate<T>>(*binary);
        return std::make_unique<AAX_CNumberDisplayDelegate<T, 2, 0>>();
    }

    std::string mId, mName;
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    double mDefault = 0.0;
    double mValue = 0.0;
    int32_t mSteps = AAX_kDefaultNumberOfSteps;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    bool mAutomatable = true;
};

#pragma once
// Parameter objects of the controller. A VstParam is seen by the host (it is a
// VST3 SDK parameter as well); an InternalParam is not, and may hold data.
// No lock: parameters are used on the message thread only.
#include "Params/IParamListener.h"
#include "Params/ParamInterface.h"
#include "Params/ParamValue.h"
#include "math/mapping/Mapping.h"

#include <public.sdk/source/vst/vstparameters.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class BaseParameter : public ParamInterface {
  public:
    BaseParameter(const int32_t& id, const std::string& name, bool discrete, const std::vector<std::string>& valueNames,
                  const std::string& unit, float defaultNormalized);
    ~BaseParameter() override = default;

    void AddListener(IParamListener* listener) override;
    bool RemoveListener(IParamListener* listener) override;
    const ParamValue& GetValue() override = 0;
    const std::string& GetName() const override { return mName; }
    uint32_t GetId() const override { return static_cast<uint32_t>(mId); }
    float GetDefaultNormalized() const override { return mDefaultNormalized; }
    bool IsDiscrete() const override { return mDiscrete; }
    uint64_t GetValueCount() const override { return mValueNames.size(); }

    virtual void NotifyListeners(uint32_t origin);
    virtual void RegisterListener(IParamListener* listener) { AddListener(listener); }
    virtual bool UnregisterListener(IParamListener* listener) { return RemoveListener(listener); }
    virtual void ApplyValue(const ParamValue& value, uint32_t origin) = 0;
    virtual void SetName(const std::string& name) { mName = name; }
    virtual void SetDefaultNormalized(float value) { mDefaultNormalized = value; }
    virtual void NotifyListenersWithValue(const ParamValue& value, uint32_t origin);

    // Stores the value, applies it, then tells every listener (also when unchanged).
    void SetParamValue(const ParamValue& value, uint32_t origin);

    const std::vector<std::string>& GetValueNames() const { return mValueNames; }
    const std::string& GetUnit() const { return mUnit; }
    const std::vector<IParamListener*>& GetListeners() const { return mListeners; }
    bool IsNotifying() const { return mNotifying; }

  protected:
    int32_t mId;
    std::string mName;
    bool mDiscrete;
    std::vector<IParamListener*> mListeners;
    std::vector<std::string> mValueNames;
    std::string mUnit;
    bool mNotifying = false;
    ParamValue mValue{0.0f};
    float mDefaultNormalized;
};

class InternalParam : public BaseParameter {
  public:
    InternalParam(int32_t id, bool discrete, const std::string& name, const std::string& unit,
                  const ParamValue& defaultValue, const std::vector<std::string>& valueNames);

    const ParamValue& GetValue() override { return mValue; }
    void ApplyValue(const ParamValue&, uint32_t) override {}
};

class VstParam : public Steinberg::Vst::Parameter, public BaseParameter {
  public:
    VstParam(const int32_t& id, bool discrete, const std::string& name, const std::string& unit,
             float defaultNormalized, int32_t flags, const std::vector<std::string>& valueNames, int32_t unitId,
             const MappingTools::Mapping& mapping);

    // VST3 side.
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;
    bool setNormalized(Steinberg::Vst::ParamValue value) override;
    // The normalised value for readers on any thread (the host's audio thread among them).
    double GetPublishedNormalized() const { return mPublished.load(std::memory_order_relaxed); }

    // Parameter side: the SDK's normalised value is the truth.
    const ParamValue& GetValue() override;
    void ApplyValue(const ParamValue& value, uint32_t origin) override;
    void SetName(const std::string& name) override;

    const MappingTools::Mapping& GetMapping() const { return mMapping; }

  private:
    void SetTitles(const std::string& name);

    MappingTools::Mapping mMapping;
    std::atomic<double> mPublished{0.0};
};

} // namespace Norvane::WrapperLib

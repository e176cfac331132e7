#pragma once
// Parameter objects of the controller. A VstParam is seen by the host; an
// InternalParam is not, and may hold data. What describes a parameter (name,
// unit, value names, mapping, flags, default) is a SharedParamInfo that every
// instance of the process reads; a parameter object holds only what changes
// per instance: its value, its listeners, and the few host-visible fields the
// controller may change (a new title, the flags, the unit, the host default).
// No lock: parameters are used on the message thread only, except the
// published normalised value of a VstParam.
#include "Params/IParamListener.h"
#include "Params/ParamInterface.h"
#include "Params/ParamValue.h"
#include "math/mapping/Mapping.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

struct ParamDescriptor;

// The description of one parameter that never changes once its content is
// read, shared by the parameter objects of every instance of the process.
struct SharedParamInfo {
    SharedParamInfo() = default;
    explicit SharedParamInfo(const ParamDescriptor& descriptor);

    std::string mName;
    // What the host shows: the name the interface gives the parameter.
    std::string mTitle;
    std::string mUnit;
    std::vector<std::string> mValueNames;
    MappingTools::Mapping mMapping;
    ParamValue mDefault{0.0f};
    int32_t mVstFlags = 0;
    int32_t mVstUnitId = 0;
    bool mDiscrete = false;

    // The host's step count: one less than the value names, 0 for none or one.
    Steinberg::int32 StepCount() const;
};

class BaseParameter : public ParamInterface {
  public:
    BaseParameter(int32_t id, std::shared_ptr<const SharedParamInfo> info, float defaultNormalized);
    ~BaseParameter() override = default;
    BaseParameter(const BaseParameter&) = delete;
    BaseParameter& operator=(const BaseParameter&) = delete;

    void AddListener(IParamListener* listener) override;
    bool RemoveListener(IParamListener* listener) override;
    const ParamValue& GetValue() override = 0;
    const std::string& GetName() const override { return mNameOverride ? *mNameOverride : mInfo->mName; }
    uint32_t GetId() const override { return static_cast<uint32_t>(mId); }
    float GetDefaultNormalized() const override { return mDefaultNormalized; }
    bool IsDiscrete() const override { return mInfo->mDiscrete; }
    uint64_t GetValueCount() const override { return mInfo->mValueNames.size(); }

    virtual void NotifyListeners(uint32_t origin);
    virtual void RegisterListener(IParamListener* listener) { AddListener(listener); }
    virtual bool UnregisterListener(IParamListener* listener) { return RemoveListener(listener); }
    virtual void ApplyValue(const ParamValue& value, uint32_t origin) = 0;
    // A name of this instance's own; the shared description keeps the content's.
    virtual void SetName(const std::string& name);
    virtual void SetDefaultNormalized(float value) { mDefaultNormalized = value; }
    virtual void NotifyListenersWithValue(const ParamValue& value, uint32_t origin);

    // Stores the value, applies it, then tells every listener (also when unchanged).
    void SetParamValue(const ParamValue& value, uint32_t origin);

    const std::vector<std::string>& GetValueNames() const { return mInfo->mValueNames; }
    const std::string& GetUnit() const { return mInfo->mUnit; }
    const std::vector<IParamListener*>& GetListeners() const { return mListeners; }
    bool IsNotifying() const { return mNotifying; }
    const SharedParamInfo& GetSharedInfo() const { return *mInfo; }
    // True once SetName gave this instance a name of its own.
    bool HasOwnName() const { return mNameOverride != nullptr; }

  protected:
    std::shared_ptr<const SharedParamInfo> mInfo;
    std::unique_ptr<std::string> mNameOverride;
    std::vector<IParamListener*> mListeners;
    ParamValue mValue{0.0f};
    int32_t mId;
    float mDefaultNormalized;
    bool mNotifying = false;
    // False while an internal parameter still reads its data default from the
    // shared description (no copy per instance until a value is set).
    bool mOwnValue = true;
};

class InternalParam : public BaseParameter {
  public:
    // Starts on the description's default value; a data default is read from
    // the description until the first value is set.
    InternalParam(int32_t id, std::shared_ptr<const SharedParamInfo> info);
    // A parameter with a description of its own.
    InternalParam(int32_t id, bool discrete, const std::string& name, const std::string& unit,
                  const ParamValue& defaultValue, const std::vector<std::string>& valueNames);

    const ParamValue& GetValue() override { return mOwnValue ? mValue : mInfo->mDefault; }
    void ApplyValue(const ParamValue&, uint32_t) override {}
};

class VstParam : public BaseParameter {
  public:
    // defaultNormalized is what the host is told and where the value starts.
    VstParam(int32_t id, std::shared_ptr<const SharedParamInfo> info, float defaultNormalized);
    // A parameter with a description of its own.
    VstParam(const int32_t& id, bool discrete, const std::string& name, const std::string& unit,
             float defaultNormalized, int32_t flags, const std::vector<std::string>& valueNames, int32_t unitId,
             const MappingTools::Mapping& mapping);

    // The host's conversions: they read only the shared description, so any
    // thread may call them.
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const;

    // The normalised value, kept within 0..1; true when it changed.
    bool setNormalized(Steinberg::Vst::ParamValue value);
    Steinberg::Vst::ParamValue getNormalized() const { return mNormalized; }
    // The normalised value for readers on any thread (the host's audio thread among them).
    double GetPublishedNormalized() const { return mPublished.load(std::memory_order_relaxed); }

    // The host's record of the parameter as it is now, made from the shared description.
    Steinberg::Vst::ParameterInfo GetInfo() const;
    // Fills the host's record: the title given, the rest from the description
    // and the fields given (no allocation).
    void FillInfo(Steinberg::Vst::ParameterInfo& info, const std::string& title, double hostDefault, int32_t flags,
                  int32_t unitId) const;
    double GetHostDefault() const { return mHostDefault; }
    int32_t GetFlags() const { return mFlags; }
    void SetFlags(int32_t flags) { mFlags = flags; }
    int32_t GetUnitId() const { return mUnitId; }
    void SetUnitId(int32_t unitId) { mUnitId = unitId; }

    // Parameter side: the normalised value is the truth.
    const ParamValue& GetValue() override;
    void ApplyValue(const ParamValue& value, uint32_t origin) override;

    const MappingTools::Mapping& GetMapping() const { return mInfo->mMapping; }

  private:
    // The four-byte fields first: they take the base's tail padding.
    float mHostDefault;
    int32_t mFlags;
    int32_t mUnitId;
    double mNormalized = 0.0;
    std::atomic<double> mPublished{0.0};
};

} // namespace Norvane::WrapperLib

#pragma once
// Parameter access for widgets, GUI-side parameter controllers, parameter
// actions and the macro mapping. Message thread only.
#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

class IParamListener;
class ParamInterface;
class IMidiAssignmentTable;

class IParamManager {
  public:
    virtual ~IParamManager() = default;
    virtual IMidiAssignmentTable* GetMidiAssignmentManager() = 0;
    virtual void SetLastSelectedParameterId(int32_t id, bool unassign, void* widget) = 0;
    virtual void BeginEdit(int32_t origin, uint32_t id) = 0;
    virtual void EndEdit(int32_t origin, uint32_t id) = 0;
    virtual bool SetParam(int32_t origin, uint32_t id, const ParamValue& value) = 0;
    // A write the macro mapping makes to keep its parameters in step (a
    // destination a macro drives, a macro that follows its destination): what
    // caused it was the edit, if any, so it never marks the preset modified.
    virtual bool SetParamFromMapping(int32_t origin, uint32_t id, const ParamValue& value)
    {
        return SetParam(origin, id, value);
    }
    virtual void NotifyViewParamSet(uint32_t id, void* source) = 0;
    virtual void NotifyViewBeginEdit(uint32_t id, void* source) = 0;
    virtual void NotifyViewEndEdit(uint32_t id, void* source) = 0;
    virtual int32_t SetParamName(uint32_t id, const std::string& name) = 0;
    virtual void SetParamDefaultValue(uint32_t id, double value) = 0;
    // The registration number is the origin the listener passes with its own changes.
    virtual uint32_t RegisterListener(uint32_t id, IParamListener* listener) = 0;
    virtual void UnregisterListener(uint32_t id, IParamListener* listener) = 0;
    virtual void ChangeRegisteredController(IParamListener* listener, uint32_t oldId, uint32_t newId) = 0;
    // Throw std::out_of_range when the parameter does not exist.
    virtual ParamInterface* GetParamInterface(uint32_t id) = 0;
    virtual ParamInterface* GetReservedParam(uint32_t entry) = 0;
    virtual ParamInterface* GetReservedVstParam(uint32_t entry) = 0;
    virtual ParamInterface* GetReservedInternalParam(uint32_t entry) = 0;
};

// Origins of parameter changes with a fixed meaning.
enum ParamOrigin : int32_t {
    kOriginHost = 0,
    kOriginInternal = 1,
    kOriginController = 2,
    kOriginPreset = 4,
    kOriginMidiLearn = 5,
    kOriginPreview = 6,
    kOriginMacroMapping = 8,
    // First registration number handed to GUI-side parameter controllers.
    kFirstRegistrationNumber = 10,
};

} // namespace Norvane::WrapperLib

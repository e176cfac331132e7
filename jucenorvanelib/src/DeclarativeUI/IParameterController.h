#pragma once
// The interface's handle of one parameter, and the factory of such handles.
//
// Every widget or behaviour bound to a parameter reads and writes it only
// through an IParameterController obtained from an IParameterControllerGenerator
// (the UI builder). The plug-in controller supplies the implementation; the
// caller owns the handle and deletes it through the virtual destructor.
// Message thread only.
#include "math/mapping/Mapping.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// The bytes of a data parameter's value and their count.
struct DataBlock {
    const void* mData = nullptr;
    int32_t mSize = 0;
};

class IParameterController {
  public:
    virtual ~IParameterController() = default;

    // Current normalised value (0 to 1).
    virtual float GetValue() = 0;
    // Current value of a data parameter; the bytes stay valid until the value changes.
    virtual DataBlock GetDataValue() = 0;
    // The data bytes read as text, ending at the first zero byte; empty for an empty value.
    virtual std::string GetValueString() = 0;
    // The parameter has a descriptor with a name.
    virtual bool IsDefined() = 0;
    // Declared with an item list.
    virtual bool IsDiscrete() = 0;
    // Number of items; 0 for a continuous parameter.
    virtual int32_t GetItemCount() = 0;
    // count x value truncated, clamped to 0 .. count - 1; 0 when count is below 1.
    virtual int32_t GetItemIndex() = 0;
    virtual bool IsResetable() = 0;
    // Default normalised value.
    virtual double GetDefaultValue() = 0;
    // The processor-side parameter id; -1 when the parameter goes to no processor.
    virtual int32_t GetProcessorParamId() = 0;
    // The descriptor's name.
    virtual std::string GetName() = 0;
    // The current name of the parameter object (it can be renamed).
    virtual std::string GetParamName() = 0;
    // Current value as text: the item name of a discrete parameter, else value and unit.
    virtual std::string GetValueText() = 0;
    virtual std::string GetUnitText() = 0;
    // Item names in order.
    virtual std::vector<std::string> GetItemNames() = 0;
    // The knob curve of the parameter.
    virtual const MappingTools::Mapping& GetMapping() = 0;
    virtual bool IsMidiAssignable() = 0;
    virtual bool IsMappable() = 0;
    virtual bool IsAutomatable() = 0;
    // Changing the parameter marks the preset modified.
    virtual bool ModifiesPreset() = 0;
    // The value is a block of bytes rather than a float.
    virtual bool IsData() = 0;
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    // First thing of a widget's mouse-down: true when the click selected the
    // parameter for MIDI learn or mapping and the widget must not handle it.
    virtual bool SelectForLearn(bool unassign) = 0;
    // Writes through the controller's central setter; with notify the edit is
    // also reported and the owning view refreshed before the call returns.
    virtual void SetValue(float value, bool notify) = 0;
    virtual void SetData(DataBlock data, bool notify) = 0;
    // The global parameter id this handle serves.
    virtual int32_t GetId() = 0;
    // False for a parameter kept in the preferences file instead of presets.
    virtual bool IsPresetParam() = 0;
};

namespace DeclarativeUI {

class SmartComponent;
class IViewControlled;

class IParameterControllerGenerator {
  public:
    virtual ~IParameterControllerGenerator() = default;

    // A new handle of that parameter, owned by the caller. owner and view are
    // null when the builder needs a handle for itself.
    virtual IParameterController* CreateParameterController(int32_t paramId, SmartComponent* owner,
                                                            IViewControlled* view) = 0;
    // Points an existing handle at another parameter.
    virtual void RebindParameterController(IParameterController* controller, int32_t paramId) = 0;
    // Writes a listing of the parameters; nothing here.
    virtual void ReportParameters(bool all) {}
};

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib

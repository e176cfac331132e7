#pragma once
// The interface's handle of one parameter inside the plug-in: every widget
// binding reads and edits its parameter through one of these, made by the
// slot's UI builder. It writes through the controller's central setter under
// its own registration number, listens to its parameter (and to the MIDI-learn
// and map-assignment parameters) and refreshes the widget when anything else
// changes the value. Message thread only.
#include "DeclarativeUI/IParameterController.h"
#include "Params/IParamListener.h"
#include "Params/IParamManager.h"
#include "Params/ParamDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class IViewControlled;
class SmartComponent;
} // namespace Norvane::JuceNorvaneLib::DeclarativeUI

namespace Norvane::WrapperLib {

class ParamInterface;
class ParamMappingMgr;

// The part that listens to the controller's model: ignores its own changes,
// shows previews, refreshes the view otherwise.
class GuiParamController : public IParamListener {
  public:
    GuiParamController(IParamManager* manager, uint32_t paramId, JuceNorvaneLib::DeclarativeUI::SmartComponent* owner);
    ~GuiParamController() override;
    GuiParamController(const GuiParamController&) = delete;
    GuiParamController& operator=(const GuiParamController&) = delete;

    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;
    virtual void RefreshView(const ParamValue& value) {}
    virtual void PreviewValue(const ParamValue& value) {}

    uint32_t GetParamId() const { return mParamId; }
    uint32_t GetRegistrationNumber() const { return mRegistration; }

  protected:
    IParamManager* mManager;
    uint32_t mParamId;
    uint32_t mRegistration;
    JuceNorvaneLib::DeclarativeUI::SmartComponent* mOwner;
};

class JucedGuiParamController : public GuiParamController, public JuceNorvaneLib::IParameterController {
  public:
    // Throws std::out_of_range (nothing stays registered) when the parameter does not exist.
    JucedGuiParamController(IParamManager* manager, uint32_t paramId,
                            JuceNorvaneLib::DeclarativeUI::SmartComponent* owner,
                            JuceNorvaneLib::DeclarativeUI::IViewControlled* view, const ParamDescriptor* descriptor,
                            ParamMappingMgr* mapping);
    ~JucedGuiParamController() override;

    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;
    void RefreshView(const ParamValue& value) override;
    void PreviewValue(const ParamValue& value) override;

    // Points the handle at another parameter (the builder's rebind).
    void Rebind(uint32_t paramId, const ParamDescriptor* descriptor);

    // IParameterController
    float GetValue() override;
    JuceNorvaneLib::DataBlock GetDataValue() override;
    std::string GetValueString() override;
    bool IsDefined() override;
    bool IsDiscrete() override;
    int32_t GetItemCount() override;
    int32_t GetItemIndex() override;
    bool IsResetable() override;
    double GetDefaultValue() override;
    int32_t GetProcessorParamId() override;
    std::string GetName() override;
    std::string GetParamName() override;
    std::string GetValueText() override;
    std::string GetUnitText() override;
    std::vector<std::string> GetItemNames() override;
    const MappingTools::Mapping& GetMapping() override;
    bool IsMidiAssignable() override;
    bool IsMappable() override;
    bool IsAutomatable() override;
    bool ModifiesPreset() override;
    bool IsData() override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool SelectForLearn(bool unassign) override;
    void SetValue(float value, bool notify) override;
    void SetData(JuceNorvaneLib::DataBlock data, bool notify) override;
    int32_t GetId() override { return static_cast<int32_t>(mParamId); }
    bool IsPresetParam() override;

    // "s-ms" values as every value text reads them: "250 ms", "2.50 s".
    static std::string FormatSecondsOrMilliseconds(double seconds);

  private:
    ParamInterface* Parameter();
    float ReservedValue(uint32_t entry);
    void UpdateOverlay(uint32_t id, const ParamValue& value);

    JuceNorvaneLib::DeclarativeUI::IViewControlled* mView;
    const ParamDescriptor* mDescriptor;
    ParamMappingMgr* mMapping;
    // The parameters listened to besides the own one.
    std::vector<ParamInterface*> mWatched;
    std::vector<uint8_t> mDataCopy;
};

} // namespace Norvane::WrapperLib

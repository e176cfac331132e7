#pragma once
// The plug-in's UI builder: one per engine slot. Besides building a skin
// (the framework's UIBuilder) it makes the widgets' parameter handles over
// the controller's parameter model, finds parameter ids by name among its
// slot's parameters, writes the parameter listing and builds the wrapper's own
// skin element "param-selector". Product builders derive from it.
// Message thread only.
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

class IParamManager;
class InstrumentParamDescProxy;
class ParamMappingMgr;

class JucedUIBuilder : public JuceNorvaneLib::DeclarativeUI::UIBuilder {
  public:
    JucedUIBuilder(JuceNorvaneLib::IPresetManager* presetManager,
                   JuceNorvaneLib::IMidiAssignmentManager* midiAssignmentManager,
                   JuceNorvaneLib::DeclarativeUI::ViewComp* rootView, int32_t slot);
    ~JucedUIBuilder() override;

    void SetParamAccess(IParamManager* manager, InstrumentParamDescProxy* descriptors, ParamMappingMgr* mapping);

    // IParameterControllerGenerator
    JuceNorvaneLib::IParameterController* CreateParameterController(int32_t paramId,
                                                                    JuceNorvaneLib::DeclarativeUI::SmartComponent* owner,
                                                                    JuceNorvaneLib::DeclarativeUI::IViewControlled* view) override;
    void RebindParameterController(JuceNorvaneLib::IParameterController* controller, int32_t paramId) override;
    void ReportParameters(bool all) override { WriteParameterList(all); }

    // The global id of a parameter of the builder's slot; -1 (as unsigned)
    // when the slot has no such name. With strict names (option bit 1) an
    // unknown name throws CException naming the component.
    uint32_t GetParamIdFromName(const std::string& componentName, const std::string& paramName,
                                bool& internal) override;
    // "param.txt" on the Desktop: every parameter of the slot with its value
    // and items; the MIDI CC helpers only when includeMidiHelpers.
    void WriteParameterList(bool includeMidiHelpers);
    static std::string ParameterListPath();

    JuceNorvaneLib::DeclarativeUI::SmartComponent* BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                                                                        const std::string& title) override;

    // Set when the host takes the vendor-specific host notifications: the
    // view then keeps room for the host's own bar below the interface.
    void SetHostNotification(bool on) { mHostNotification = on; }
    bool HasHostNotification() const { return mHostNotification; }

    IParamManager* GetParamManager() const { return mParamManager; }
    InstrumentParamDescProxy* GetDescriptors() const { return mDescriptors; }
    ParamMappingMgr* GetMacroMapping() const { return mMapping; }
    int32_t GetSlot() const { return mSlot; }

  private:
    IParamManager* mParamManager = nullptr;
    InstrumentParamDescProxy* mDescriptors = nullptr;
    ParamMappingMgr* mMapping = nullptr;
    int32_t mSlot;
    bool mHostNotification = false;
};

} // namespace Norvane::WrapperLib

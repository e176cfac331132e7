// The controller's own macro mapping and hardware display.
#include "VST3/BaseController.h"

#include "Midi/OutputHWDisplay.h"
#include "Params/ParamMappingMgr.h"
#include "Product/ProductTable.h"

namespace Norvane::WrapperLib {

namespace {

// The display's view of the controller.
class ControllerDisplayOwner : public IHWDisplayOwner {
  public:
    // Keeps a plain reference, so the controller must outlive the display that owns this object.
    explicit ControllerDisplayOwner(BaseController& controller) : mController(controller) {}

    int32_t GetHardwareDisplayParamId() override
    {
        // An entry the product does not have is reported as -1, the same mark the id starts with.
        int32_t id = -1;
        if (!mController.GetReservedInterfaceParamId(kRF_HardwareDisplay, id, 0))
            return -1;
        return id;
    }
    const ParamDescriptor& GetDescriptorFromId(uint32_t id) override
    {
        return mController.mParamDescriptors.GetDescriptorFromId(id);
    }
    std::string GetParameterName(uint32_t id) override
    {
        const BaseParameter* parameter = mController.FindParameter(id);
        // An unknown id gives an empty name; FindParameter has already logged it.
        return parameter ? parameter->GetName() : std::string();
    }
    void PostParameterChange(int32_t origin, uint32_t id, const ParamValue& value) override
    {
        // Goes the way of any other change, through the thread check and the central setter, so a
        // value set from the hardware also reaches links and mappings.
        mController.PostParameterChange(PostParamMessage::kSetParam, origin, static_cast<int32_t>(id), value);
    }
    IMacroMapping* GetMacroMapping() override { return mController.GetMacroMapping(); }
    IPresetBrowserFrontEnd* GetPresetBrowser() override
    {
        IControllerPresetManager* presets = mController.GetPresetManager();
        // The browser belongs to the preset manager and is absent with it, hence the null result.
        return presets ? presets->GetPresetBrowserController() : nullptr;
    }
    int32_t GetRunningProductId() override { return GetHostProductId(); }

  private:
    BaseController& mController;
};

} // namespace

// The mapping receives plain pointers to the controller and its descriptors, and both must remain
// in place while it is in use.
std::unique_ptr<IMacroMapping> BaseController::CreateMacroMapping()
{
    return std::make_unique<ParamMappingMgr>(this, &mParamDescriptors);
}

std::unique_ptr<IHardwareDisplay> BaseController::CreateHardwareDisplay()
{
    // The display takes ownership of the adapter, which in turn refers back to this controller.
    return std::make_unique<OutputHWDisplay>(std::make_unique<ControllerDisplayOwner>(*this));
}

} // namespace Norvane::WrapperLib

#pragma once
// Connects a slot's samples manager to the edit controller: the manager reads
// and writes parameter data through the controller, and hears the changes of
// its sample and processor-path parameters that it did not make itself.
#include "Params/IParamListener.h"
#include "VST3/BaseController.h"
#include "actions/SamplesManager.h"

#include <memory>
#include <vector>

namespace Norvane::WrapperLib {

class ControllerSamplesManager : public ISlotSamplesManager, public ISamplesManagerHost, public IParamListener {
  public:
    // Builds the manager of a "samplesmanager" element; throws CException on a bad one.
    static std::unique_ptr<ControllerSamplesManager> Create(BaseController& controller, const XmlElement* element,
                                                            const ParamNameResolver& resolver, int32_t productId);
    explicit ControllerSamplesManager(BaseController& controller) : mController(controller) {}
    ~ControllerSamplesManager() override;

    SamplesManager* GetManager() const { return mManager.get(); }

    // ISlotSamplesManager
    std::vector<uint32_t> GetSampleParamIds() const override;
    void SetSampleFromData(uint32_t id, const void* data, int32_t size, bool notify) override;
    void GetInfo(SamplesInfo& out) const override;

    // ISamplesManagerHost
    bool GetParamData(uint32_t id, const void*& data, int32_t& size) override;
    bool SetParamData(uint32_t id, const void* data, int32_t size, int32_t origin) override;
    int32_t TakeOriginId() override;
    std::string GetParamName(uint32_t id) override;
    // The resources of every product, as the engines search them.
    bool FindResourceFile(const std::string& relativeName, std::string& outFolder) override;

    // IParamListener
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;

  private:
    BaseController& mController;
    std::unique_ptr<SamplesManager> mManager;
    std::vector<uint32_t> mWatched;
    // The origin handed to the manager: its own writes are not echoed back to it.
    int32_t mOrigin = -1;
};

} // namespace Norvane::WrapperLib

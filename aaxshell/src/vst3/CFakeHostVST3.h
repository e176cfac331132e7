#pragma once
// The fake host of a VST3 plug-in: loads the plug-in's library, takes its
// class factory, picks the audio processor class and, on CreateEffect, makes
// the loader that instantiates and runs the plug-in.
#include "DynamicLibrary.h"
#include "IFakeHost.h"
#include "vst3/CHandleMidi.h"
#include "vst3/CVST3Loader.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <memory>
#include <string>

class AAXShell_Owner;

namespace Norvane::AAXShell {

class CPlugFrame;

class CFakeHostVST3 : public IFakeHost {
  public:
    CFakeHostVST3(AAXShell_Owner* owner, const std::string& path);
    ~CFakeHostVST3() override;

    void CreateEffect() override;
    bool SetupProcessing() override;
    void Quit() override;
    std::string GetVendor() override;
    std::string GetVersion() override;
    uint32_t GetUniqueID() override { return 0; }
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t inParamIndex, std::string& outName, float& value, bool& automatable) override;
    void Process(AAXShell_AlgorithmContext* context) override;
    void AddInputChangeForProcessing(int32_t id, double value) override;
    void UpdateControllerParameter(int32_t id, double value) override;
    void CloseGUI() override;
    void CreateGUI(AAX_IViewContainer* viewContainer) override;
    void GetViewSize(float& width, float& height) override;
    void TimerWakeup() override;
    // The state chunk: component size, component state, controller size,
    // controller state (little-endian). The reported size is both states + 60.
    void GetState(uint32_t& size, void* data) override;
    // A chunk whose embedded sizes do not fit the given size is refused
    // whole: nothing reaches the plug-in. False when refused.
    bool SetState(uint32_t size, const void* data) override;
    // One mono input and one mono output; false when the processor refuses.
    bool SetMonoArrangement();
    Steinberg::IPlugView* GetView() const { return mView; }

    CVST3Loader* GetLoader() const { return mVst3Loader.get(); }
    const Steinberg::PClassInfo& GetClassInfo() const { return mClassInfo; }
    CHandleMidi& GetMidiHandler() { return mMidi; }

  private:
    bool ReadParameterInfo(int32_t inParamIndex, std::string& outName, float& value, bool& automatable);

    AAXShell_Owner* mOwner;
    DynamicLibrary mLibrary;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::unique_ptr<CVST3Loader> mVst3Loader;
    Steinberg::PClassInfo mClassInfo{};
    Steinberg::PClassInfo2 mClassInfo2{};
    CHandleMidi mMidi;
    bool mModuleEntered = false;
    Steinberg::IPlugView* mView = nullptr;
    CPlugFrame* mFrame = nullptr;
};

} // namespace Norvane::AAXShell

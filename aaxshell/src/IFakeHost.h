#pragma once
// The shell's interface to the plug-in it hosts, whatever the plug-in's format.
#include "AAX.h"
#include "AAXShell_AlgorithmContext.h"

#include <cstdint>
#include <string>

class IFakeHost {
  public:
    virtual ~IFakeHost() = default;
    virtual void CreateEffect() = 0;
    virtual bool SetupProcessing() = 0;
    virtual void Quit() = 0;
    virtual std::string GetVendor() = 0;
    virtual std::string GetVersion() = 0;
    virtual uint32_t GetUniqueID() = 0;
    virtual int32_t GetParameterCount() = 0;
    virtual bool GetParameterInfo(int32_t inParamIndex, std::string& outName, float& value, bool& automatable) = 0;
    // Audio thread.
    virtual void Process(AAXShell_AlgorithmContext* context) = 0;
    // AAX parameter thread.
    virtual void AddInputChangeForProcessing(int32_t id, double value) = 0;
    virtual void UpdateControllerParameter(int32_t id, double value) = 0;
    // Main thread.
    virtual void CloseGUI() = 0;
    virtual void CreateGUI(AAX_IViewContainer* viewContainer) = 0;
    virtual void GetViewSize(float& width, float& height) = 0;
    virtual void TimerWakeup() = 0;
    virtual void GetState(uint32_t& size, void* data) = 0;
    // False when the state was refused (damaged or too short): nothing of it was applied.
    virtual bool SetState(uint32_t size, const void* data) = 0;
};

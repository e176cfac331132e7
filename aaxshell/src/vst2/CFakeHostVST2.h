#pragma once
// The fake host of a VST 2.4 plug-in: loads its library, makes the effect
// through its entry point, answers its host callback as "Norvane AAX Shell",
// and carries parameters, MIDI, audio, the effect's chunk and its editor.
#include "DynamicLibrary.h"
#include "IFakeHost.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <atomic>
#include <string>

class AAXShell_Owner;

namespace Norvane::AAXShell {

class CFakeHostVST2 : public IFakeHost {
  public:
    CFakeHostVST2(AAXShell_Owner* owner, const std::string& path);
    ~CFakeHostVST2() override;

    void CreateEffect() override;
    bool SetupProcessing() override { return true; }
    void Quit() override;
    std::string GetVendor() override;
    std::string GetVersion() override;
    uint32_t GetUniqueID() override;
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t inID, std::string& outName, float& value, bool& automatable) override;
    void Process(AAXShell_AlgorithmContext* context) override;
    void AddInputChangeForProcessing(int32_t index, double value) override;
    void UpdateControllerParameter(int32_t, double) override {}
    void CloseGUI() override;
    void CreateGUI(AAX_IViewContainer* viewContainer) override;
    void GetViewSize(float& width, float& height) override;
    void TimerWakeup() override;
    void GetState(uint32_t& size, void* data) override;
    bool SetState(uint32_t size, const void* data) override;

    AEffect* GetEffect() const { return mEffect; }
    const std::string& GetEntryName() const { return mEntryName; }
    // The effect's version as text: "V" and its significant bytes, "" for 0.
    static std::string VersionText(int32_t version);

  private:
    static VstIntPtr HostCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr Dispatch(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f);
    void RunDiagnostics();

    AAXShell_Owner* mOwner;
    DynamicLibrary mLibrary;
    AEffect* mEffect = nullptr;
    std::string mEntryName;
    VstTimeInfo mTimeInfo{};
    // One event at a time, as the effect's list of events.
    struct OneEvent {
        int numEvents = 0;
        VstIntPtr reserved = 0;
        VstEvent* events[2] = {nullptr, nullptr};
    } mEvents;
    VstMidiEvent* mMidiEvent = nullptr;
    bool mPendingResize = true;
    AAX_IViewContainer* mViewContainer = nullptr;
    std::atomic<AAXShell_AlgorithmContext*> mLastContext{nullptr};
};

} // namespace Norvane::AAXShell

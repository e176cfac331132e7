// The test shell library's description: one instrument effect with the
// shell's fields, MIDI nodes and stems, whose effect parameters are the
// tests' double and whose GUI serves the shell's main-thread loop from the
// host's GUI timer.
#include "AAXShell_AlgorithmContext.h"
#include "AAX_CEffectGUI.h"
#include "AAX_Description.h"
#include "MainThreadService.h"
#include "TestOwner.h"

#include <cstdio>

namespace {

constexpr const char* kName = "Polyvault 3";

class CountedOwner : public TestOwner {
  public:
    CountedOwner() { AAX_CountInstance(1); }
    ~CountedOwner() override { AAX_CountInstance(-1); }
};

class TestGUI : public AAX_CEffectGUI {
  public:
    TestGUI() { AAX_CountInstance(1); }
    ~TestGUI() override { AAX_CountInstance(-1); }
    AAX_Result TimerWakeup() override
    {
        if (IFakeHost* host = FakeHost())
            host->TimerWakeup();
        return AAX_SUCCESS;
    }

  protected:
    void DeleteViewContainer() override { Norvane::AAXShell::MainThreadService::Instance().HostGone(); }

  private:
    IFakeHost* FakeHost() const
    {
        auto* owner = dynamic_cast<AAXShell_Owner*>(GetEffectParameters());
        return owner ? owner->GetFakeHost() : nullptr;
    }
};

void* CreateParameters()
{
    return static_cast<AAX_CEffectParameters*>(new CountedOwner);
}

void* CreateGUI()
{
    return static_cast<AAX_CEffectGUI*>(new TestGUI);
}

void Describe(AAX_IComponentDescriptor& c)
{
    c.AddAudioIn(kAAXShellField_AudioIn);
    c.AddAudioOut(kAAXShellField_AudioOut);
    c.AddAudioBufferLength(kAAXShellField_BufferLength);
    c.AddMIDINode(kAAXShellField_MidiIn, AAX_eMIDINodeType_LocalInput, kName, 0xFFFF);
    c.AddMIDINode(kAAXShellField_MidiOut, AAX_eMIDINodeType_LocalOutput, kName, 0xFFFF);
    c.AddMIDINode(kAAXShellField_Transport, AAX_eMIDINodeType_Transport, kName, 0xFFFF);
    c.AddSampleRate(kAAXShellField_SampleRate);
    c.AddDataInPort(kAAXShellField_Bypass, 4, 1);
    c.AddPrivateData(kAAXShellField_PrivateData, 8, 0);
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "OutputStem_%d", i);
        c.AddAuxOutputStem(0, AAX_eStemFormat_Stereo, name);
    }
    AAX_IPropertyMap* properties = c.NewPropertyMap();
    properties->AddProperty(11, static_cast<int32_t>(AAX_FourChar("Novr")));
    properties->AddProperty(12, static_cast<int32_t>(AAX_FourChar("Plv2")));
    c.AddProcessProc_Native(&TestShellRender, properties);
}

} // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (!effect)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    effect->AddName(kName);
    effect->AddCategory(2048);
    Describe(*component);
    effect->AddComponent(component);
    effect->AddProcPtr(&CreateParameters, 0);
    effect->AddProcPtr(&CreateGUI, 1);
    const AAX_Result result = collection->AddEffect("com.norvane.test.aaxshell", effect);
    collection->SetManufacturerName("Norvane");
    collection->AddPackageName(kName);
    collection->SetPackageVersion(1);
    return result;
}

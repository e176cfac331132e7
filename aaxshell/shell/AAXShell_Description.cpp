// The library's description for the AAX host: one instrument effect with its
// fields, MIDI nodes, stems and properties, its render callback, and the
// procedures that make its effect parameters and its GUI.
#include "AAXShell_AlgorithmContext.h"
#include "AAXShell_Constants.h"
#include "AAXShell_Parameters.h"
#include "AAX_Description.h"
#include "CLog.h"
#include "CWrapperGUI.h"
#include "Resources.h"

#include <cstdio>

using namespace AAXShellBuild;

namespace {

// The pointer turns into void* from AAX_CEffectParameters*, so whoever casts it back must use that
// type and not AAXShell_Parameters.
void* CreateParametersProc()
{
    return AAXShell_Parameters::Create();
}

void* CreateGUIProc()
{
    return CWrapperGUI::Create();
}

} // namespace

// The field constants name places in the context that the render callback receives, so this
// description and that context have to change together.
void AAXShell_DescribeAlgorithmComponent(AAX_IComponentDescriptor& c)
{
    std::printf(" AAXShell_DescribeAlgorithmComponent %s \n", VST_PLUGIN_NAME);
    c.AddAudioIn(kAAXShellField_AudioIn);
    c.AddAudioOut(kAAXShellField_AudioOut);
    c.AddAudioBufferLength(kAAXShellField_BufferLength);
    // The mask has one bit per MIDI channel: 0xFFFF sets sixteen bits and so takes all sixteen
    // channels.
    c.AddMIDINode(kAAXShellField_MidiIn, AAX_eMIDINodeType_LocalInput, VST_PLUGIN_NAME, 0xFFFF);
    c.AddMIDINode(kAAXShellField_MidiOut, AAX_eMIDINodeType_LocalOutput, VST_PLUGIN_NAME, 0xFFFF);
    c.AddMIDINode(kAAXShellField_Transport, AAX_eMIDINodeType_Transport, VST_PLUGIN_NAME, 0xFFFF);
    c.AddSampleRate(kAAXShellField_SampleRate);
    c.AddDataInPort(kAAXShellField_Bypass, 4, 1);
    // Eight bytes hold one 64-bit pointer. ResetFieldData writes the owner's address here and the
    // render callback reads it back; a field too small for a pointer would be left without it.
    c.AddPrivateData(kAAXShellField_PrivateData, 8, 0);
    NV_LOG("description", kLogInfo, "Private data added");
    // Sixteen stereo stems make 32 channels, which with the main stereo pair give the 34 outputs
    // the render callback covers. Changing the number of stems means changing that count too.
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "OutputStem_%d", i);
        c.AddAuxOutputStem(0, AAX_eStemFormat_Stereo, name);
    }
    AAX_IPropertyMap* properties = c.NewPropertyMap();
    properties->AddProperty(11, static_cast<AAX_CPropertyValue>(kMakerCode));
    properties->AddProperty(12, static_cast<AAX_CPropertyValue>(cWrapper_ProductID));
    properties->AddProperty(60, 1);
    properties->AddProperty(151, 0);
    properties->AddProperty(51, AAX_eStemFormat_Stereo);
    properties->AddProperty(52, AAX_eStemFormat_Stereo);
    properties->AddProperty(13, static_cast<AAX_CPropertyValue>(cWrapper_ProductID));
    properties->AddProperty(58, 0x7FFFFFFF);
    c.AddProcessProc_Native(&AAXShell_AlgorithmProcessFunction, properties);
}

AAX_Result AAXShell_GetPlugInDescription(AAX_IEffectDescriptor& effect)
{
    std::printf(" AAXShell_GetPlugInDescription %s \n", VST_PLUGIN_NAME);
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    effect.AddName(VST_PLUGIN_NAME);
    effect.AddCategory(2048);
    AAXShell_DescribeAlgorithmComponent(*component);
    effect.AddComponent(component);
    // The number is the key under which the host finds each procedure: 0 makes the effect
    // parameters, 1 makes the GUI.
    effect.AddProcPtr(&CreateParametersProc, 0);
    effect.AddProcPtr(&CreateGUIProc, 1);
    return AAX_SUCCESS;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    std::printf(" Entry point on our plugin %s \n", VST_PLUGIN_NAME);
    if (!collection)
        return AAX_ERROR_NULL_OBJECT;
    std::string conf;
    if (CLog::FindConfFile(conf)) {
        CLog::GetInstance().LoadConfFile(conf, "");
        NV_LOG("description", kLogInfo, "GetEffectDescriptions");
    }
    // Starts as a failure so that a missing descriptor is reported. The effect is added only after
    // it was described successfully, while the names and version below are set in either case.
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor()) {
        result = AAXShell_GetPlugInDescription(*effect);
        if (result == AAX_SUCCESS)
            result = collection->AddEffect(kBundleId, effect);
    }
    collection->SetManufacturerName(kManufacturerName);
    collection->AddPackageName(VST_PLUGIN_NAME);
    collection->SetPackageVersion(1);
    return result;
}

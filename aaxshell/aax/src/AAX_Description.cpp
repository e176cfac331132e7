#include "AAX_Description.h"

namespace {

std::string Args(std::initializer_list<long long> values)
{
    std::string text;
    for (long long v : values)
        text += " " + std::to_string(v);
    return text;
}

} // namespace

AAX_Result AAX_IPropertyMap::AddProperty(int32_t property, AAX_CPropertyValue value)
{
    mLog.Add("property" + Args({property, value}));
    mProperties.emplace_back(property, value);
    return AAX_SUCCESS;
}

bool AAX_IPropertyMap::GetProperty(int32_t property, AAX_CPropertyValue* value) const
{
    for (const auto& [p, v] : mProperties)
        if (p == property) {
            if (value)
                *value = v;
            return true;
        }
    return false;
}

AAX_Result AAX_IComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
    mLog.Add("AddAudioIn" + Args({field}));
    mFields["audio in"] = field;
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
    mLog.Add("AddAudioOut" + Args({field}));
    mFields["audio out"] = field;
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
    mLog.Add("AddAudioBufferLength" + Args({field}));
    mFields["buffer length"] = field;
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                                 uint32_t channelMask)
{
    mLog.Add("AddMIDINode" + Args({field, type, channelMask}) + " " + (name ? name : ""));
    mMidiNodes.push_back({field, type, name ? name : "", channelMask});
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddSampleRate(AAX_CFieldIndex field)
{
    mLog.Add("AddSampleRate" + Args({field}));
    mFields["sample rate"] = field;
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType)
{
    mLog.Add("AddDataInPort" + Args({field, packetSize, portType}));
    mFields["data in"] = field;
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options)
{
    mLog.Add("AddPrivateData" + Args({field, size, options}));
    mFields["private data"] = field;
    mPrivateSize = size;
    return AAX_SUCCESS;
}

AAX_Result AAX_IComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format, const char* name)
{
    mLog.Add("AddAuxOutputStem" + Args({field, format}) + " " + (name ? name : ""));
    mStems.push_back({field, format, name ? name : ""});
    return AAX_SUCCESS;
}

AAX_IPropertyMap* AAX_IComponentDescriptor::NewPropertyMap()
{
    mLog.Add("NewPropertyMap");
    mMaps.push_back(std::make_unique<AAX_IPropertyMap>(mLog));
    return mMaps.back().get();
}

AAX_Result AAX_IComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                                           void* instanceInit, void* background, void* selector)
{
    mLog.Add(std::string("AddProcessProc_Native") + (instanceInit || background || selector ? " extra" : ""));
    if (!proc)
        return AAX_ERROR_NULL_OBJECT;
    mProcessProc = proc;
    mProcessProperties = properties;
    return AAX_SUCCESS;
}

AAX_CFieldIndex AAX_IComponentDescriptor::FieldOf(const std::string& kind) const
{
    const auto it = mFields.find(kind);
    return it == mFields.end() ? -1 : it->second;
}

AAX_IComponentDescriptor* AAX_IEffectDescriptor::NewComponentDescriptor()
{
    mLog.Add("NewComponentDescriptor");
    mMade.push_back(std::make_unique<AAX_IComponentDescriptor>(mLog));
    return mMade.back().get();
}

AAX_Result AAX_IEffectDescriptor::AddName(const char* name)
{
    mLog.Add(std::string("AddName ") + (name ? name : ""));
    mNames.emplace_back(name ? name : "");
    return AAX_SUCCESS;
}

AAX_Result AAX_IEffectDescriptor::AddCategory(uint32_t category)
{
    mLog.Add("AddCategory" + Args({category}));
    mCategory |= category;
    return AAX_SUCCESS;
}

AAX_Result AAX_IEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
    mLog.Add("AddComponent");
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    mComponents.push_back(component);
    return AAX_SUCCESS;
}

AAX_Result AAX_IEffectDescriptor::AddProcPtr(AAX_CreateObjectProc proc, int32_t procId)
{
    mLog.Add("AddProcPtr" + Args({procId}));
    if (!proc)
        return AAX_ERROR_NULL_OBJECT;
    mProcs[procId] = proc;
    return AAX_SUCCESS;
}

AAX_CreateObjectProc AAX_IEffectDescriptor::GetProcPtr(int32_t procId) const
{
    const auto it = mProcs.find(procId);
    return it == mProcs.end() ? nullptr : it->second;
}

AAX_IEffectDescriptor* AAX_ICollection::NewDescriptor()
{
    mLog.Add("NewDescriptor");
    mMade.push_back(std::make_unique<AAX_IEffectDescriptor>(mLog));
    return mMade.back().get();
}

AAX_Result AAX_ICollection::AddEffect(const char* effectId, AAX_IEffectDescriptor* effect)
{
    mLog.Add(std::string("AddEffect ") + (effectId ? effectId : ""));
    if (!effect || !effectId)
        return AAX_ERROR_NULL_OBJECT;
    mEffects.push_back({effectId, effect});
    return AAX_SUCCESS;
}

AAX_Result AAX_ICollection::SetManufacturerName(const char* name)
{
    mLog.Add(std::string("SetManufacturerName ") + (name ? name : ""));
    mManufacturer = name ? name : "";
    return AAX_SUCCESS;
}

AAX_Result AAX_ICollection::AddPackageName(const char* name)
{
    mLog.Add(std::string("AddPackageName ") + (name ? name : ""));
    mPackageNames.emplace_back(name ? name : "");
    return AAX_SUCCESS;
}

AAX_Result AAX_ICollection::SetPackageVersion(uint32_t version)
{
    mLog.Add("SetPackageVersion" + Args({version}));
    mPackageVersion = version;
    return AAX_SUCCESS;
}

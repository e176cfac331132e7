#pragma once
// The description a library gives the host when it is scanned: a collection
// of effects, each with its component (fields, MIDI nodes, stems, render
// callback, properties) and its creation procedures. The objects record
// every call in one ordered list, which the host reads back.
#include "AAX.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AAX_CDescriptionLog {
  public:
    void Add(std::string line) { mLines.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return mLines; }

  private:
    std::vector<std::string> mLines;
};

class AAX_IPropertyMap {
  public:
    explicit AAX_IPropertyMap(AAX_CDescriptionLog& log) : mLog(log) {}
    AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value);
    bool GetProperty(int32_t property, AAX_CPropertyValue* value) const;
    const std::vector<std::pair<int32_t, AAX_CPropertyValue>>& Properties() const { return mProperties; }

  private:
    AAX_CDescriptionLog& mLog;
    std::vector<std::pair<int32_t, AAX_CPropertyValue>> mProperties;
};

struct AAX_CMIDINodeDescription {
    AAX_CFieldIndex mField;
    AAX_EMIDINodeType mType;
    std::string mName;
    uint32_t mChannelMask;
};

struct AAX_CStemDescription {
    AAX_CFieldIndex mField;
    AAX_EStemFormat mFormat;
    std::string mName;
};

class AAX_IComponentDescriptor {
  public:
    explicit AAX_IComponentDescriptor(AAX_CDescriptionLog& log) : mLog(log) {}
    AAX_Result AddAudioIn(AAX_CFieldIndex field);
    AAX_Result AddAudioOut(AAX_CFieldIndex field);
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field);
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask);
    AAX_Result AddSampleRate(AAX_CFieldIndex field);
    AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType);
    AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options);
    AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format, const char* name);
    AAX_IPropertyMap* NewPropertyMap();
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, void* instanceInit = nullptr,
                                     void* background = nullptr, void* selector = nullptr);

    // Host side.
    AAX_CProcessProc GetProcessProc() const { return mProcessProc; }
    const AAX_IPropertyMap* GetProperties() const { return mProcessProperties; }
    const std::vector<AAX_CMIDINodeDescription>& MIDINodes() const { return mMidiNodes; }
    const std::vector<AAX_CStemDescription>& AuxOutputStems() const { return mStems; }
    // The field of each kind ("audio in", "private data", ...), -1 when not described.
    AAX_CFieldIndex FieldOf(const std::string& kind) const;
    int32_t PrivateDataSize() const { return mPrivateSize; }

  private:
    AAX_CDescriptionLog& mLog;
    std::map<std::string, AAX_CFieldIndex> mFields;
    std::vector<AAX_CMIDINodeDescription> mMidiNodes;
    std::vector<AAX_CStemDescription> mStems;
    std::vector<std::unique_ptr<AAX_IPropertyMap>> mMaps;
    AAX_CProcessProc mProcessProc = nullptr;
    AAX_IPropertyMap* mProcessProperties = nullptr;
    int32_t mPrivateSize = 0;
};

class AAX_IEffectDescriptor {
  public:
    explicit AAX_IEffectDescriptor(AAX_CDescriptionLog& log) : mLog(log) {}
    AAX_IComponentDescriptor* NewComponentDescriptor();
    AAX_Result AddName(const char* name);
    AAX_Result AddCategory(uint32_t category);
    AAX_Result AddComponent(AAX_IComponentDescriptor* component);
    AAX_Result AddProcPtr(AAX_CreateObjectProc proc, int32_t procId);

    // Host side.
    const std::vector<std::string>& Names() const { return mNames; }
    uint32_t Category() const { return mCategory; }
    const std::vector<AAX_IComponentDescriptor*>& Components() const { return mComponents; }
    AAX_CreateObjectProc GetProcPtr(int32_t procId) const;

  private:
    AAX_CDescriptionLog& mLog;
    std::vector<std::unique_ptr<AAX_IComponentDescriptor>> mMade;
    std::vector<AAX_IComponentDescriptor*> mComponents;
    std::vector<std::string> mNames;
    uint32_t mCategory = 0;
    std::map<int32_t, AAX_CreateObjectProc> mProcs;
};

class AAX_ICollection {
  public:
    AAX_IEffectDescriptor* NewDescriptor();
    AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* effect);
    AAX_Result SetManufacturerName(const char* name);
    AAX_Result AddPackageName(const char* name);
    AAX_Result SetPackageVersion(uint32_t version);

    // Host side.
    struct Effect {
        std::string mId;
        AAX_IEffectDescriptor* mDescriptor;
    };
    const std::vector<Effect>& Effects() const { return mEffects; }
    const std::string& ManufacturerName() const { return mManufacturer; }
    const std::vector<std::string>& PackageNames() const { return mPackageNames; }
    uint32_t PackageVersion() const { return mPackageVersion; }
    const AAX_CDescriptionLog& Log() const { return mLog; }

  private:
    AAX_CDescriptionLog mLog;
    std::vector<std::unique_ptr<AAX_IEffectDescriptor>> mMade;
    std::vector<Effect> mEffects;
    std::string mManufacturer;
    std::vector<std::string> mPackageNames;
    uint32_t mPackageVersion = 0;
};

// Supplied by the library that uses this layer: fills the collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// The library's entry points, looked up by name by the host.
extern "C" {
AAX_Result ACFRegisterPlugin();
AAX_Result ACFRegisterComponent();
// The description, made on the first call after start-up.
AAX_Result ACFGetClassFactory(const AAX_ICollection** collection);
// 0 when no instance made through the description's procedures is alive.
AAX_Result ACFCanUnloadNow();
AAX_Result ACFStartup();
AAX_Result ACFShutdown();
AAX_Result ACFGetSDKVersion(uint64_t* version);
}

// Instances alive (effect parameters and GUIs); the library's creation
// procedures count theirs so ACFCanUnloadNow can answer.
void AAX_CountInstance(int delta);

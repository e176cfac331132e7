#pragma once
// The description of one parameter as the content file declares it.
#include "Params/ParamValue.h"
#include "math/mapping/Mapping.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// Bits of ParamDescriptor::mFlags.
enum ParamFlag : uint32_t {
    kFlagSavedInState = 1u << 0,
    kFlagSavedInPreset = 1u << 1,
    kFlagSavedInPrefFile = 1u << 2,
    kFlagTransmittedToProcessor = 1u << 3,
    kFlagNotSetModified = 1u << 4,
    kFlagIgnoreOnLoad = 1u << 5,
    kFlagFileIndexer = 1u << 6,
    kFlagAudioSampleObject = 1u << 7,
    kFlagAudioSamplePath = 1u << 8,
    kFlagResetOnLoad = 1u << 9,
    kFlagVariableSize = 1u << 10,
    kFlagOptimizeSave = 1u << 11,
    kFlagOptimizeLoad = 1u << 12,
    kFlagHideOnMono = 1u << 13,
    kFlagAll = (1u << 14) - 1,
};

// VST3 parameter-info flags written into descriptors.
enum VstParamFlag : int32_t {
    kVstNoFlags = 0,
    kVstCanAutomate = 1,
    kVstIsReadOnly = 2,
    kVstIsList = 8,
    kVstIsHidden = 16,
    kVstIsProgramChange = 0x8000,
    kVstIsBypass = 0x10000,
};

// Unit ids by name: "Hz" 0 ... "noUnit" 9.
constexpr int32_t kUnitNone = 9;
const std::map<std::string, int32_t>& GetUnitTable();
// Unit text of an id: empty for "noUnit" and for unknown ids.
std::string GetUnitText(int32_t unitId);

struct VersionedItemList {
    std::string mVersion;
    std::vector<std::string> mTexts;
    std::vector<int32_t> mValues;
};

// The members most parameters leave empty, kept apart from the descriptor.
struct ParamDescriptorExtras {
    std::string mMappingParamName;
    std::string mAmountParamName;
    std::vector<VersionedItemList> mVersionedItemLists;

    bool IsEmpty() const
    {
        return mMappingParamName.empty() && mAmountParamName.empty() && mVersionedItemLists.empty();
    }
};

struct ParamDescriptor {
    ParamDescriptor();

    // The rarely set members: empty when the descriptor has no extras.
    const std::string& MappingParamName() const;
    const std::string& AmountParamName() const;
    const std::vector<VersionedItemList>& VersionedItemLists() const;
    // The extras to change: a record of this descriptor's own (a copy of the
    // one it shares with its copies, or a new one).
    ParamDescriptorExtras& EditExtras();
    // Lets go of the extras once all their members are empty.
    void DropEmptyExtras();

    bool HasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    // Largest members first and the small ones packed together at the end:
    // there are tens of thousands of descriptors in a process.
    std::string mName;
    std::string mDisplayName;
    std::string mUnitText;
    std::string mProcessorParamName;
    std::vector<std::string> mValueNames;
    std::vector<int32_t> mDiscreteProcessorValues;
    // Null when empty; copies of a descriptor share it and never change it.
    std::shared_ptr<ParamDescriptorExtras> mExtras;
    MappingTools::Mapping mMapping;
    ParamValue mData{0.5f}; // default value
    float mResetValue = 0.5f;
    int32_t mMappingCount = 1;
    int32_t mMappedSlot = -1;
    int32_t mVstFlags = kVstCanAutomate;
    int32_t mUnitId = kUnitNone;
    int32_t mSingleId = -1;
    int32_t mVstUnitId = 0;
    uint32_t mFlags = kFlagSavedInState | kFlagSavedInPreset | kFlagTransmittedToProcessor;
    int32_t mStreamId = 0;
    int32_t mProcessorIndex = -1;
    int32_t mEngineParamId = -1;
    bool mMidiAssignable = true;
    bool mMappable = false;
    bool mMapAssignable = false;
    bool mIsMappingParam = false;
    bool mIsMappingAmountParam = false;
    bool mIsMacroNameParam = false;
    bool mDiscrete = false;
    bool mResetable = false;
    bool mEngineListener = false;
    bool mHasStream = false;
    bool mTransmitToEngine = true;
};

} // namespace Norvane::WrapperLib

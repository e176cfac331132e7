#pragma once
// The macro mapping: a few host parameters of the product (the mappables) drive
// engine parameters of the slots. A macro (several mappings) adds its value,
// scaled by each mapping's bipolar amount (the whole value where the slot has
// no amount parameter), to its destinations' own (base) values; a single
// mapping (one mapping, no amount) is tied to its destination both ways.
// Which destination a mapping drives is held by an internal mapping parameter
// of a slot, the amount by an internal amount parameter; the destinations each
// family of mapping parameters may drive come from "mapping.pref.xml".
//
// Message thread only; no lock. Every write goes through the controller's
// central setter (IParamManager::SetParam). The audio path reads the mapping
// through IParamMappingMgr: an immutable copy of what it needs, published after
// every change and read without waiting or allocating.
#include "Params/IMappingLabel.h"
#include "Params/IParamListener.h"
#include "Params/IParamManager.h"
#include "Params/IParamMappingMgr.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/MappingFamily.h"
#include "VST3/ControllerServices.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::WrapperLib {

// Origins of the writes of the mapping.
enum MappingOrigin : int32_t {
    kOriginMappingWrite = 2,  // the manager's own writes
    kOriginMappedDest = 7,    // a destination written by a mapping
    kOriginMappingNoEcho = 8, // not passed back to the mapping by the central setter
};

// Entries of the controller's reserved internal table that the mapping uses.
enum MappingReservedEntry : uint32_t {
    kRM_ControllerTabSelect = 3, // the first of three select buttons, one per slot
    kRM_MapAssignModeOn = 13,
    kRM_MapControllerTab = 14,
    kRM_MacroEdited = 15,
    kRM_MacroAssignIndex = 16,
    kRM_CurrentMapAssignTarget = 17,
};

class ParamMappingMgr : public IParamListener, public IPresetListener, public IMacroMapping, public IParamMappingMgr {
  public:
    using XmlNode = rapidxml::xml_node<char>;
    // (mappable, amount parameter); an amount of -1 marks a single mapping.
    using MappingPair = std::pair<int32_t, int32_t>;
    // (name, label) of a destination offered by the parameter selector.
    using Choice = std::pair<std::string, std::string>;

    // Bounds of the mapping file.
    static constexpr uint64_t kMaxMappingFileSize = 4u << 20;
    static constexpr uint32_t kMaxBlockRepetitions = 128;
    static constexpr size_t kMaxMappingFamilies = 1024;
    static constexpr int32_t kMaxSlot = 2;

    struct MappableInfo {
        size_t mFamily = 0; // index in the family list
        std::string mMappingParamName;
        std::string mAmountParamName;
        int32_t mNbMapping = 1;
        int32_t mMappedSlot = -1; // negative: the slot being loaded
    };

    struct SlotFamily {
        std::vector<int32_t> mMappingParams;
        std::vector<int32_t> mOwners;       // owning mappable, -1 none
        std::vector<int32_t> mAmountParams; // same length as mMappingParams, -1 none
        std::set<std::string> mExtraDestinations;
    };

    struct SlotMapping {
        int32_t mSlot = 0;
        int32_t mPage = 0; // product identifier of the slot's instrument
        bool mSelectButtonHeld = false;
        std::map<std::string, SlotFamily> mSlotFamilies;
        std::set<int32_t> mListenedParams;
    };

    struct BaseValue {
        int32_t mId = -1;
        float mBase = 0.0f;
    };

    ParamMappingMgr(IParamManager* paramManager, InstrumentParamDescProxy* descriptors);
    ~ParamMappingMgr() override;
    ParamMappingMgr(const ParamMappingMgr&) = delete;
    ParamMappingMgr& operator=(const ParamMappingMgr&) = delete;

    // Mapping file.
    static std::string GetConfigPath();
    bool LoadConfig();
    bool LoadMappedParams(const XmlNode* node, const std::string& prefix);
    bool LoadDestinations(const XmlNode* node, MappingFamily& family, size_t page);
    bool LoadInstrumentPages(const XmlNode* node, MappingFamily& family);
    bool LoadSlotPages(const XmlNode* node, MappingFamily& family);

    // Start-up, slot loading and end.
    void Init(IControllerPresetManager* presetManager) override;
    bool LoadSlot(uint32_t slot, int32_t productId);
    bool ClearSlot(uint32_t slot);
    void LoadCurrentSlot();
    void OnPresetChanged() override;
    void Terminate();

    // Model and queries.
    void AddComponentListener(const std::string& name, IMappingLabel* component);
    void RemoveComponentListener(const std::string& name, IMappingLabel* component);
    uint32_t GetCurrentMappingPage(int32_t type) const;
    int32_t GetMappingTarget(int32_t mappingParam, int32_t destSlot) const;
    void SetMappingTarget(int32_t mappingParam, int32_t destSlot, int32_t destination);
    bool GetMappableTarget(int32_t mappable, int32_t& outDestination, int32_t n) const;
    bool GetAllTargetsOfMappable(int32_t mappable, std::vector<int32_t>& out) const;
    void GetAllMappablesAndAmountsForMapped(int32_t destination, std::vector<MappingPair>& out) const;
    bool FindMappingParamOfMappable(int32_t mappable, int32_t n, int32_t& outMapping, int32_t& outAmount) const;
    bool FindMappableOfMappingParam(const std::string& name, int32_t& outMappable, int32_t slot) const;
    bool FindMappableOfAmountParam(const std::string& name, int32_t& outMappable, int32_t slot) const;
    bool GetMacroIndex(int32_t param, int32_t& outIndex) const;
    bool IsFirstTargetAMacro(int32_t mappable) const;
    bool IsFirstTargetNotMappable(int32_t mappable) const;
    std::vector<Choice> GetSelectableDestinations(int32_t mappable, bool withPrefix) const;
    std::vector<Choice> GetSelectableDestinations(const std::string& mappableName, bool withPrefix) const;
    std::string GetParamLabel(int32_t param, bool withPrefix) const;
    void UpdateComponentLabels(int32_t mappable, int32_t destination, int32_t index);
    // What a mappable drives, in one label ("Send 1+2 Return"); empty when nothing.
    std::string GetTargetsLabel(int32_t mappable) const;
    void UpdateMappableTitle(int32_t mappable);
    float GetBaseValue(int32_t destination, float defaultValue);
    void SetBaseValue(int32_t destination, float value);
    float GetModulationSum(const std::vector<MappingPair>& pairs, int32_t excluded) const;
    void UpdateBaseValue(int32_t destination, float value);
    // Prints the mapping of a parameter to standard output.
    void DumpMapping(int32_t param) const;

    // Changes and assignment.
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;
    void OnMappableChanged(int32_t mappable, const ParamValue& value, int32_t origin);
    void UpdateDestination(int32_t mappable, float value, int32_t destination, int32_t origin, bool exclude,
                           bool feedback);
    float ResolveBaseValue(int32_t mappable, float value, int32_t destination, const std::vector<MappingPair>& pairs);
    void SetMapping(int32_t mappable, int32_t destination, int32_t n);
    void AssignTouchedParam(int32_t id);
    int32_t SetCurrentAssignTarget(int32_t mappable, bool notify);
    int32_t ResolveAssignTarget(int32_t mappable, int32_t fallback);
    int32_t StartMapAssign(const std::string& name);
    bool SetMappingByName(const std::string& mappableName, const std::string& destinationName, int32_t n,
                          int32_t depth);
    int32_t GetEditedMacroIndex() const;
    void SetEditedMacroIndex(int32_t index);
    // True when mapping mappable to destination would close a chain of mappings on itself.
    bool WouldCreateCycle(int32_t mappable, int32_t destination) const;

    // IMacroMapping: the controller's view.
    void LoadMainMapping(int32_t page) override { LoadSlot(0, page); }
    void ReloadSlot(uint32_t slot) override { ClearSlot(slot); }
    void LoadSlotMapping(uint32_t slot, int32_t productId) override { LoadSlot(slot, productId); }
    void ReloadAllSlots() override { Terminate(); }
    void PropagateChange(uint32_t id, const ParamValue& value, int32_t origin) override
    {
        OnMappableChanged(static_cast<int32_t>(id), value, origin);
    }
    std::vector<uint32_t> GetAllMappablesAndAmountsForMapped(uint32_t id) override;
    std::vector<uint32_t> GetAllTargetsOfMappable(uint32_t id) override;
    bool GetSingleMappingTarget(uint32_t id, uint32_t& outTarget) override;
    std::string GetMappingLabel(uint32_t id, bool withPrefix) override
    {
        return GetParamLabel(static_cast<int32_t>(id), withPrefix);
    }
    // The two-part modes belong to the linked parameters; the mapping has none.
    bool IsTwoPartModeOn() const override { return false; }
    void PropagateTwoPart(uint32_t, const ParamValue&, int32_t) override {}

    // IParamMappingMgr: the audio path, any thread, neither waits nor allocates
    // while the lists stay within their reserved room.
    bool IsSlotButtonHeld(uint32_t button) const override;
    bool IsMappedDestination(uint32_t paramId) const override;
    void GetBaseValues(std::vector<MappedValue>& baseValues) override;
    void ComputeMappedTargets(uint32_t paramId, float value, std::vector<MappedValue>& targets,
                              const std::vector<MappedValue>& baseValues, std::vector<MappedValue>& work) override;

    // State read by the controller, the parameter selector and the hardware display.
    int32_t GetCurrentAssignTarget() const { return mCurrentAssignTarget; }
    bool IsMapAssignModeOn() const { return mMapAssignMode; }
    bool IsMacroAssignModeOn() const { return mMacroAssignMode; }
    int32_t GetCurrentSlot() const { return mCurrentSlot; }
    int32_t GetLoadingSlot() const { return mLoadingSlot; }
    bool IsSelectButtonHeld(uint32_t slot) const { return slot < mSlots.size() && mSlots[slot].mSelectButtonHeld; }
    bool IsPartEditedWhileHeld() const { return mPartEditedWhileHeld; }
    void SetPartEditedWhileHeld(bool on) { mPartEditedWhileHeld = on; }
    const std::vector<MappingFamily>& GetMappingFamilies() const { return mMappingFamilies; }
    const std::map<int32_t, MappableInfo>& GetMappables() const { return mMappables; }
    const std::vector<int32_t>& GetMacros() const { return mMacros; }
    const std::vector<int32_t>& GetMacroNameParams() const { return mMacroNameParams; }
    const std::vector<std::string>& GetMacroNames() const { return mMacroNames; }
    const SlotMapping& GetSlotMapping(uint32_t slot) const { return mSlots.at(slot); }
    const std::vector<BaseValue>& GetBaseValues() const { return mBaseValues; }

  private:
    // Within 0..1; NaN gives 0. Both evaluations clamp with it.
    static float Clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }

    // What the audio path reads: every mapping in force with the values it needs.
    struct AudioMapping {
        struct Edge {
            uint32_t mMappable = 0;
            uint32_t mDestination = 0;
            float mDestinationValue = 0.0f; // the base when none is stored
        };
        // A mapping that drives a destination, for the sum of contributions.
        struct Driver {
            uint32_t mDestination = 0;
            uint32_t mMappable = 0;
            bool mHasAmount = false;
            bool mWholeValue = false; // a macro without amount: adds its value
            float mAmount = 0.5f;
            float mMappableValue = 0.0f;
        };
        std::vector<Edge> mEdges;
        std::vector<Driver> mDrivers;
        std::vector<uint32_t> mMappables;
        std::vector<MappedValue> mBaseValues;
    };
    // Holds publishing back until the outermost operation ends.
    class PublishScope {
      public:
        explicit PublishScope(ParamMappingMgr& owner) : mOwner(owner) { ++mOwner.mPublishDepth; }
        ~PublishScope();
        PublishScope(const PublishScope&) = delete;
        PublishScope& operator=(const PublishScope&) = delete;

      private:
        ParamMappingMgr& mOwner;
    };
    void PublishAudioMapping();
    void FreeRetiredAudioMappings();
    const AudioMapping* AcquireAudioMapping() const;
    void ReleaseAudioMapping() const;
    float ComputeDestination(const AudioMapping& mapping, uint32_t destination, bool single, uint32_t mappable,
                             float value, const std::vector<MappedValue>& baseValues) const;
    void SetSelectButtonHeld(uint32_t button, bool held);

    // Parameter access through the controller.
    ParamInterface* FindParam(int32_t id) const;
    float ValueOf(int32_t id) const;
    void Write(int32_t origin, int32_t id, float value);
    int32_t ReservedId(uint32_t entry) const;
    bool ReservedExists(uint32_t entry) const { return ReservedId(entry) != -1; }
    float ReservedValue(uint32_t entry) const;
    int32_t ReservedIndex(uint32_t entry) const; // item index of the value over its value names
    const ParamDescriptor& Descriptor(int32_t id) const;
    // The label of one destination of a macro, with `parts` parts of its name (see GetTargetsLabel).
    std::string TargetLabel(int32_t destination, size_t parts) const;

    const MappableInfo* FindMappable(int32_t id) const;
    const MappingFamily* FindFamily(const std::string& name) const;
    const MappingFamily& FamilyOf(const MappableInfo& info) const { return mMappingFamilies[info.mFamily]; }
    int32_t SlotOf(const MappableInfo& info) const;
    int32_t SlotOf(const MappableInfo& info, int32_t negativeSlot) const;
    bool FindMappableOfParam(const std::string& name, int32_t& outMappable, int32_t slot, bool amount) const;
    // A macro whose slot has no amount parameter for this mapping: it adds its
    // whole value to the destination's base, as a macro at full amount does.
    bool IsMacroWithoutAmount(int32_t mappable, int32_t amount) const;
    // A single mapping: the destination takes the mappable's value and the
    // mappable follows the destination back.
    bool IsDirectPair(const MappingPair& pair) const;
    // A macro whose every mapping in the loading slot came from the mapping
    // file's defaults starts at the lowest value of its destinations.
    void StartMacrosAtTheirDestinations(const std::map<int32_t, bool>& defaultedOwners);
    void ListenToParam(int32_t id);
    void StopListening(int32_t id);
    void EraseBaseValue(int32_t id);
    void UpdateDirectMappables(const std::vector<MappingPair>& pairs, float base, int32_t destination);
    void ResolveParamLabel(int32_t param, std::string& outName, std::string& outPrefix) const;
    void UpdateMappableTitle(int32_t mappable, size_t hops);
    void SetAllComponentTexts(const std::string& text);
    void SelectEditedMacro();
    void HandleSelectButton(uint32_t button, float value);
    void ReadMacroName(size_t index, const ParamValue& value);
    size_t HopLimit() const { return mMappables.size() + 1; }

    IParamManager* mParamManager;
    IControllerPresetManager* mPresetManager = nullptr;
    InstrumentParamDescProxy* mDescriptors;
    std::vector<MappingFamily> mMappingFamilies;
    bool mMapAssignMode = false;
    bool mMacroAssignMode = false;
    int32_t mCurrentAssignTarget = -1;
    std::vector<int32_t> mMacros;
    std::vector<int32_t> mMacroNameParams;
    std::vector<std::string> mMacroNames;
    int32_t mCurrentSlot = 0;
    int32_t mLoadingSlot = 0;
    bool mSelectingSlotFromHardware = false;
    std::map<int32_t, MappableInfo> mMappables;
    std::map<int32_t, std::vector<IMappingLabel*>> mComponentListeners;
    std::vector<BaseValue> mBaseValues;
    std::array<SlotMapping, 3> mSlots;
    bool mBothPartButtonsHeld = false;
    bool mPartEditedWhileHeld = false;
    // Parameters Init registered on, for Terminate.
    std::vector<int32_t> mInitListened;
    // Mappables whose change is being carried to their destinations.
    std::vector<int32_t> mPropagating;
    int32_t mNotificationDepth = 0;
    // The destination UpdateDestination is writing, -1 none.
    int32_t mWritingDestination = -1;

    int32_t mPublishDepth = 0;
    std::atomic<const AudioMapping*> mAudioMapping{nullptr};
    mutable std::atomic<int32_t> mAudioReaders{0};
    std::vector<const AudioMapping*> mRetiredAudioMappings;
    std::array<std::atomic<bool>, 3> mSelectButtonsHeld{};
};

} // namespace Norvane::WrapperLib

#pragma once
// The parameter table of one content file, and the process-wide array of tables
// (index 0: the product's own file, index n: the instrument of product id n).
#include "CSingleton.h"
#include "Params/ParamDescriptor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::WrapperLib {

// Local ids: a VST parameter is its index in the VST list, an internal
// parameter its index in the internal list with bit 31 set.
constexpr uint32_t kInternalParamBit = 0x80000000u;
constexpr uint32_t kNoMidiHelper = ~0u;

class InstrumentParamDesc {
  public:
    // The name index is keyed by views into the descriptors' own names: a copy
    // points its index into its own descriptors, a move keeps the buffers (and
    // so the names) where they are.
    using NameIndex = std::map<std::string_view, int32_t, std::less<>>;

    InstrumentParamDesc() = default;
    InstrumentParamDesc(const InstrumentParamDesc& other);
    InstrumentParamDesc& operator=(const InstrumentParamDesc& other);
    InstrumentParamDesc(InstrumentParamDesc&&) noexcept = default;
    InstrumentParamDesc& operator=(InstrumentParamDesc&&) noexcept = default;
    ~InstrumentParamDesc() = default;

    // Names the content: a new number, unique in the process, whenever a
    // descriptor is added or may be changed; a copy keeps the number of its
    // source. Shared parameter descriptions are kept by it.
    uint64_t GetSerial() const { return mSerial; }

    // Appends a VST descriptor; the first MIDI CC helper added records its index.
    void AddDescriptor(const ParamDescriptor& descriptor, bool isMidiCCHelper);
    // Appends an internal descriptor; returns its local id (index | bit 31).
    int32_t AddInternalDescriptor(const ParamDescriptor& descriptor);

    // Bit 31 selects the internal list; out of range gives the default descriptor.
    const ParamDescriptor& GetDescriptor(uint32_t localId) const;
    // The descriptor to change in place (not its name: the name index views it).
    ParamDescriptor* FindMutableDescriptor(uint32_t localId);
    bool FindParamId(std::string_view name, int32_t& localId) const;
    int32_t FindVstIndexForController(int32_t controller, int32_t& index) const;
    // Links a VST parameter to a VST3 MIDI controller number. Strict (the product's
    // own file with a generated version) requires the name and its two slot variants.
    void LinkParamToSteinbergId(const std::string& name, int32_t controller, bool strict);
    // Binding writers: processors of several plug-in instances bind the same
    // shared table, so each takes the tables' write lock, and a binding that is
    // already in place writes nothing (readers elsewhere see a stable table).
    bool SetDescriptorPlugInsBinding(uint32_t localId, int32_t engineId);
    void AddStreamParameter(int32_t localId);
    void AddEngineListener(int32_t localId);
    // Serialises every write to any table: a content read that rebuilds a table
    // holds it for the whole read, the binding writers above take it per call.
    // Never taken on the audio thread.
    static std::unique_lock<std::mutex> LockForWriting();
    bool FindLocalIdFromEngineId(int32_t engineId, int32_t& localId) const;

    uint32_t GetFirstMIDICCHelperVstIndex() const;
    std::string GetVersionText() const { return mVersionText; }
    void SetVersionText(const std::string& text) { mVersionText = text; }
    void SetVersion(uint8_t major, uint8_t minor, uint8_t bugfix);
    uint8_t GetVersionMajor() const { return mVersion[0]; }
    uint8_t GetVersionMinor() const { return mVersion[1]; }
    uint8_t GetVersionBugfix() const { return mVersion[2]; }

    size_t GetVstParamCount() const { return mVstParamDescriptors.size(); }
    size_t GetInternalParamCount() const { return mInternalParamDescriptors.size(); }
    void ReserveVst(size_t n) { mVstParamDescriptors.reserve(n); }
    void ReserveInternal(size_t n) { mInternalParamDescriptors.reserve(n); }

    const std::vector<ParamDescriptor>& GetVstDescriptors() const { return mVstParamDescriptors; }
    const std::vector<ParamDescriptor>& GetInternalDescriptors() const { return mInternalParamDescriptors; }
    const std::map<int32_t, int32_t>& GetControllerLinks() const { return mControllerLinks; }
    const NameIndex& GetNameIndex() const { return mNameIndex; }
    const ParamDescriptor& GetDefaultDescriptor() const { return mDefaultDescriptor; }

    // Item value of the descriptor's list at the normalised position; the first
    // item for a one-entry list, 0 for an empty one.
    static int32_t NormalizedToItem(const ParamDescriptor& descriptor, float normalized);

    std::set<int32_t> mEngineListeners;
    std::set<int32_t> mStreamParameters;
    std::set<int32_t> mReadBackParameters;

  private:
    static uint64_t NextSerial();
    void Touch() { mSerial = NextSerial(); }
    // Points every key of the name index at the name of the descriptor it
    // names, after the descriptor lists were copied or reallocated.
    void RepointNameIndex();

    uint64_t mSerial = NextSerial();
    std::vector<ParamDescriptor> mVstParamDescriptors;
    std::map<int32_t, int32_t> mControllerLinks;
    std::vector<ParamDescriptor> mInternalParamDescriptors;
    std::string mVersionText;
    ParamDescriptor mDefaultDescriptor;
    uint32_t mFirstMIDIHelper = kNoMidiHelper;
    uint8_t mVersion[3] = {0, 0, 0};
    NameIndex mNameIndex;
    std::map<int32_t, int32_t> mEngineIndex;
};

// Holds one table per product id, all created up front: the tables never move,
// so threads that hold a reference keep a valid one while others load content.
class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray> {
  public:
    InstrumentParamDescArray();
    ~InstrumentParamDescArray() override = default;

    size_t GetCount() const { return mTables.size(); }
    // The table at an index, or null beyond the array.
    InstrumentParamDesc* GetTable(uint32_t index);
    const InstrumentParamDesc* GetTable(uint32_t index) const;
    // An instrument's table: null for index 0 (the product's own) and beyond the array.
    InstrumentParamDesc* Get(uint32_t index);

  private:
    std::vector<std::unique_ptr<InstrumentParamDesc>> mTables;
};

} // namespace Norvane::WrapperLib

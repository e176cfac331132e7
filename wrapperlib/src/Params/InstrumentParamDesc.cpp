/*
 * Stores one content file's parameters in two descriptor lists and finds them by name, engine id
 * or controller number; those three maps yield local ids, which GetDescriptor turns back into a
 * descriptor. Descriptors are added first, and controller links and engine bindings then refer to
 * them. The name map's keys are views into the descriptors' own names, so whatever copies or
 * reallocates a list must repoint them before the next name lookup. Adding and linking take no
 * lock themselves, while the binding writers share one process-wide mutex.
 */
#include "Params/InstrumentParamDesc.h"

#include "CException.h"
#include "CLog.h"
#include "FixedString256.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"

#include <atomic>

namespace Norvane::WrapperLib {

// The counter is atomic, so tables built on different threads still get different numbers.
// fetch_add returns the value before the increment, so the first serial is 1.
uint64_t InstrumentParamDesc::NextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

// Written out by hand because the name index needs repair after copying, so a new member has to be
// added here too or copies will silently lack it.
InstrumentParamDesc::InstrumentParamDesc(const InstrumentParamDesc& other)
    : mEngineListeners(other.mEngineListeners), mStreamParameters(other.mStreamParameters),
      mReadBackParameters(other.mReadBackParameters), mSerial(other.mSerial),
      mVstParamDescriptors(other.mVstParamDescriptors), mControllerLinks(other.mControllerLinks),
      mInternalParamDescriptors(other.mInternalParamDescriptors), mVersionText(other.mVersionText),
      mDefaultDescriptor(other.mDefaultDescriptor), mFirstMIDIHelper(other.mFirstMIDIHelper),
      mNameIndex(other.mNameIndex), mEngineIndex(other.mEngineIndex)
{
    mVersion[0] = other.mVersion[0];
    mVersion[1] = other.mVersion[1];
    mVersion[2] = other.mVersion[2];
    // Up to this point the copied keys still view the names of the source and would dangle once it
    // is destroyed. Both descriptor lists are already copied, which the repointing relies on.
    RepointNameIndex();
}

// Builds a complete copy first and then moves it in, so an exception while copying leaves this
// table as it was. The move takes over the list buffers, which keeps the freshly repointed keys
// valid.
InstrumentParamDesc& InstrumentParamDesc::operator=(const InstrumentParamDesc& other)
{
    if (this != &other)
        *this = InstrumentParamDesc(other);
    return *this;
}

// Works from the stored ids alone. After a reallocation the old keys view freed memory, so they
// are neither read nor compared; the comparisons happen only among the new keys.
void InstrumentParamDesc::RepointNameIndex()
{
    // Same names in the same order: each key is inserted at the end.
    NameIndex repointed;
    for (const auto& [name, id] : mNameIndex) {
        // Internal ids are negative as int32_t, and the cast back to unsigned restores bit 31 so
        // that the right list is chosen.
        const ParamDescriptor& descriptor = GetDescriptor(static_cast<uint32_t>(id));
        repointed.emplace_hint(repointed.end(), std::string_view(descriptor.mName), id);
    }
    mNameIndex = std::move(repointed);
}

// The new descriptor's id is the list size before the append: with five descriptors present it
// gets id 5.
void InstrumentParamDesc::AddDescriptor(const ParamDescriptor& descriptor, bool isMidiCCHelper)
{
    Touch();
    const auto index = static_cast<int32_t>(mVstParamDescriptors.size());
    if (isMidiCCHelper && mFirstMIDIHelper == kNoMidiHelper)
        mFirstMIDIHelper = static_cast<uint32_t>(index);
    const ParamDescriptor* const before = mVstParamDescriptors.data();
    mVstParamDescriptors.push_back(descriptor);
    // A changed buffer address means push_back reallocated and the keys view names that are gone.
    // Repointing has to come before the insert below, which compares the new name with the
    // existing keys.
    if (mVstParamDescriptors.data() != before)
        RepointNameIndex();
    // A name added again keeps its key (the earlier descriptor's name, equal) and
    // takes the new id, as before.
    mNameIndex[std::string_view(mVstParamDescriptors.back().mName)] = index;
}

// Both lists share the one name index, so an internal descriptor with the name of a VST one takes
// that name over in later lookups.
int32_t InstrumentParamDesc::AddInternalDescriptor(const ParamDescriptor& descriptor)
{
    Touch();
    // The fourth internal descriptor has index 3 and gets 0x80000003, which is -2147483645 as
    // int32_t. A negative local id therefore means an internal parameter.
    const auto id = static_cast<int32_t>(kInternalParamBit | static_cast<uint32_t>(mInternalParamDescriptors.size()));
    const ParamDescriptor* const before = mInternalParamDescriptors.data();
    mInternalParamDescriptors.push_back(descriptor);
    if (mInternalParamDescriptors.data() != before)
        RepointNameIndex();
    mNameIndex[std::string_view(mInternalParamDescriptors.back().mName)] = id;
    return id;
}

// The returned reference points into a list, so it is valid only until an added descriptor makes
// that list reallocate.
const ParamDescriptor& InstrumentParamDesc::GetDescriptor(uint32_t localId) const
{
    if (localId & kInternalParamBit) {
        const uint32_t param_idx = localId & ~kInternalParamBit;
        if (param_idx < mInternalParamDescriptors.size())
            return mInternalParamDescriptors[param_idx];
        NV_LOG("internal", kLogError, "out of range internal param idx ", NV_LOG_WATCH(param_idx),
               NV_LOG_WATCH(mInternalParamDescriptors.size()));
        return mDefaultDescriptor;
    }
    const uint32_t inId = localId;
    if (inId < mVstParamDescriptors.size())
        return mVstParamDescriptors[inId];
    NV_LOG("internal", kLogError, "out of range vst param id ", NV_LOG_WATCH(inId),
           NV_LOG_WATCH(mVstParamDescriptors.size()));
    return mDefaultDescriptor;
}

// The serial changes when the pointer is handed out, not when the caller writes through it, so the
// write should follow at once. A failed lookup changes the serial as well.
ParamDescriptor* InstrumentParamDesc::FindMutableDescriptor(uint32_t localId)
{
    Touch();
    if (localId & kInternalParamBit) {
        const uint32_t index = localId & ~kInternalParamBit;
        return index < mInternalParamDescriptors.size() ? &mInternalParamDescriptors[index] : nullptr;
    }
    return localId < mVstParamDescriptors.size() ? &mVstParamDescriptors[localId] : nullptr;
}

// On a miss localId keeps the caller's value, which is why callers here preset it to -1.
bool InstrumentParamDesc::FindParamId(std::string_view name, int32_t& localId) const
{
    auto it = mNameIndex.find(name);
    if (it == mNameIndex.end())
        return false;
    localId = it->second;
    return true;
}

// Returns 0 for found and 1 for not found, the opposite sense of the bool lookups in this class.
// On a miss index is left alone.
int32_t InstrumentParamDesc::FindVstIndexForController(int32_t controller, int32_t& index) const
{
    auto it = mControllerLinks.find(controller);
    if (it != mControllerLinks.end()) {
        index = it->second;
        return 0;
    }
    NV_LOG("midi", kLogInfo,
           "BaseController::getMidiControllerAssignment : VST reserved not defined in parameter for steinberg id",
           controller);
    return 1;
}

void InstrumentParamDesc::LinkParamToSteinbergId(const std::string& name, int32_t controller, bool strict)
{
    static const char* const kWhere = "Norvane::WrapperLib::InstrumentParamDesc::LinkParamToSteinbergId";
    // The version text must be set before linking for the strict checks to take effect.
    const bool checked = strict && !mVersionText.empty();
    auto missing = [](const std::string& missingName) {
        return "The parameter " + missingName + " has not been found. All VST3 should be defined in Polyvault.";
    };
    int32_t id = -1;
    // Without the checks an unknown name is simply ignored and no link is made.
    if (!FindParamId(name, id)) {
        if (checked)
            throw CException(missing(name), kWhere, 243);
        return;
    }
    // A controller has one link: linking the same number again replaces the earlier parameter.
    mControllerLinks[controller] = id;
    Touch();
    if (checked) {
        int32_t unused = -1;
        const std::string slot1 = std::string(kOnlySlot1Prefix) + name;
        if (!FindParamId(slot1, unused))
            throw CException(missing(slot1), kWhere, 235);
        const std::string slot2 = std::string(kOnlySlot2Prefix) + name;
        if (!FindParamId(slot2, unused))
            throw CException(missing(slot2), kWhere, 237);
    }
    // The id may belong to an internal parameter, which is negative here; the test keeps it from
    // being used as an index into the VST list.
    if (id >= 0 && static_cast<size_t>(id) < mVstParamDescriptors.size()) {
        mVstParamDescriptors[static_cast<size_t>(id)].mVstFlags = kVstNoFlags;
        mVstParamDescriptors[static_cast<size_t>(id)].mMidiAssignable = false;
    }
    // The slot variants carry the same live controller position, which no
    // preset or state holds: the host does not automate them either.
    for (const char* prefix : {kOnlySlot1Prefix, kOnlySlot2Prefix}) {
        // Reset for each prefix so that a missing variant is skipped rather than reusing the id
        // found for the previous one.
        int32_t variant = -1;
        if (FindParamId(std::string(prefix) + name, variant) && variant >= 0 &&
            static_cast<size_t>(variant) < mVstParamDescriptors.size())
            mVstParamDescriptors[static_cast<size_t>(variant)].mVstFlags = kVstNoFlags;
    }
}

namespace {

// One mutex serves all tables. As a function-local static it is initialised on first use, which
// the language makes thread-safe.
std::mutex& TableWriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// The mutex is not recursive: a thread holding this lock must not call AddStreamParameter,
// AddEngineListener or SetDescriptorPlugInsBinding, which lock it again.
std::unique_lock<std::mutex> InstrumentParamDesc::LockForWriting()
{
    return std::unique_lock<std::mutex>(TableWriteMutex());
}

void InstrumentParamDesc::AddStreamParameter(int32_t localId)
{
    std::lock_guard<std::mutex> lock(TableWriteMutex());
    if (mStreamParameters.count(localId) == 0)
        mStreamParameters.insert(localId);
}

void InstrumentParamDesc::AddEngineListener(int32_t localId)
{
    std::lock_guard<std::mutex> lock(TableWriteMutex());
    if (mEngineListeners.count(localId) == 0)
        mEngineListeners.insert(localId);
}

// An out-of-range id is logged and returns false before anything is written. Binding does not call
// Touch, so the serial stays the same.
bool InstrumentParamDesc::SetDescriptorPlugInsBinding(uint32_t localId, int32_t engineId)
{
    std::lock_guard<std::mutex> lock(TableWriteMutex());
    ParamDescriptor* descriptor = nullptr;
    if (localId & kInternalParamBit) {
        const uint32_t param_index = localId & ~kInternalParamBit;
        if (param_index >= mInternalParamDescriptors.size()) {
            NV_LOG_LOC("parameters", kLogError, "out of range internal param index ", NV_LOG_WATCH(param_index));
            return false;
        }
        descriptor = &mInternalParamDescriptors[param_index];
    } else {
        const uint32_t inParamId = localId;
        if (inParamId >= mVstParamDescriptors.size()) {
            NV_LOG_LOC("parameters", kLogError, "out of range vst param index ", NV_LOG_WATCH(inParamId));
            return false;
        }
        descriptor = &mVstParamDescriptors[inParamId];
    }
    if (descriptor->mEngineParamId != engineId)
        descriptor->mEngineParamId = engineId;
    // The latest binding wins: if engine id 40 is bound to local id 3 and then to 8, both
    // descriptors carry 40 but the reverse lookup gives 8.
    auto it = mEngineIndex.find(engineId);
    if (it == mEngineIndex.end())
        mEngineIndex.emplace(engineId, static_cast<int32_t>(localId));
    else if (it->second != static_cast<int32_t>(localId))
        it->second = static_cast<int32_t>(localId);
    return true;
}

bool InstrumentParamDesc::FindLocalIdFromEngineId(int32_t engineId, int32_t& localId) const
{
    auto it = mEngineIndex.find(engineId);
    if (it == mEngineIndex.end())
        return false;
    localId = it->second;
    return true;
}

uint32_t InstrumentParamDesc::GetFirstMIDICCHelperVstIndex() const
{
    // The value compared with is the same all-ones number as kNoMidiHelper, the state before any
    // helper has been added.
    NV_LOG_ASSERT("internal", mFirstMIDIHelper != static_cast<uint32_t>(~0),
                  "First midi helper index is not initialized ");
    return mFirstMIDIHelper;
}

// Sets only the numbers. The version text is separate, and it alone decides whether strict linking
// checks names.
void InstrumentParamDesc::SetVersion(uint8_t major, uint8_t minor, uint8_t bugfix)
{
    mVersion[0] = major;
    mVersion[1] = minor;
    mVersion[2] = bugfix;
}

int32_t InstrumentParamDesc::NormalizedToItem(const ParamDescriptor& descriptor, float normalized)
{
    const auto& values = descriptor.mDiscreteProcessorValues;
    if (values.empty())
        return 0;
    // The result indexes the list directly, so it has to lie between 0 and size - 1; an empty list
    // has already been dealt with above.
    const int index = NormalizedToIndex(normalized, static_cast<int>(values.size()));
    return values[static_cast<size_t>(index)];
}

InstrumentParamDescArray::InstrumentParamDescArray()
{
    mTables.reserve(kProductCount);
    for (int32_t i = 0; i < kProductCount; ++i)
        mTables.push_back(std::make_unique<InstrumentParamDesc>());
}

// The index is unsigned, so a negative number cast by a caller becomes a huge one and gives null.
InstrumentParamDesc* InstrumentParamDescArray::GetTable(uint32_t index)
{
    return index < mTables.size() ? mTables[index].get() : nullptr;
}

const InstrumentParamDesc* InstrumentParamDescArray::GetTable(uint32_t index) const
{
    return index < mTables.size() ? mTables[index].get() : nullptr;
}

InstrumentParamDesc* InstrumentParamDescArray::Get(uint32_t index)
{
    return index == 0 ? nullptr : GetTable(index);
}

} // namespace Norvane::WrapperLib

/*
 * Takes a call code with a handle and a message block and routes it to process-wide state or to
 * one instance. Dispatch wraps Call in a journal record when the journal is on. The global codes
 * and DestroyInstance run under the mutex, while the other instance codes find their slot with an
 * atomic load and never wait for it. An instance gets the flavour and trace callback of the latest
 * registration. Destruction must not overlap a call on the same handle, since the mutex does not
 * hold such a call back.
 */
#include "ModelEngine.h"

#include "EngineFormat.h"
#include "EngineJournal.h"
#include "Instance.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace Norvane::ModelEngine {

namespace {

// Handles are the addresses of these slots, so every call checks a handle
// without a lock: it must point at a slot that holds a live instance.
struct Slot {
    // Null marks a free slot. CreateInstance stores with release and Resolve loads with acquire,
    // so a thread that sees the pointer also sees the finished instance.
    std::atomic<Instance*> mInstance{nullptr};
};

struct Pack {
    uint32_t mTag = 0;
    size_t mSize = 0;
    uint8_t* mData = nullptr;
};

// Process-wide state. The global codes and DestroyInstance hold the mutex;
// the instance codes only read a slot.
struct Engine {
    Slot mSlots[kMaxInstances];
    std::mutex mMutex;
    const FlavourInfo* mNextFlavour = nullptr;
    VleTraceCallback mTrace = nullptr;
    Pack mPacks[kMaxPacks];
    int32_t mPackCount = 0;
    int32_t mLive = 0;

    ~Engine()
    {
        // The library is being unloaded: free what its callers left behind.
        for (Slot& slot : mSlots)
            delete slot.mInstance.exchange(nullptr);
        FreePacks();
    }

    // The entries keep their old pointers, but the count of zero puts them out of reach, so a
    // second call frees nothing twice.
    void FreePacks()
    {
        for (int32_t i = 0; i < mPackCount; ++i)
            delete[] mPacks[i].mData;
        mPackCount = 0;
    }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The comparison is made on integers because the handle may point anywhere. With 8-byte slots,
// base + 8 gives slot 1, base + 9 leaves a remainder and is refused before it is dereferenced, and
// an emptied slot gives null.
Instance* Resolve(Engine& engine, void* handle)
{
    const auto address = reinterpret_cast<uintptr_t>(handle);
    const auto base = reinterpret_cast<uintptr_t>(&engine.mSlots[0]);
    if (address < base || address >= base + sizeof(engine.mSlots) || (address - base) % sizeof(Slot) != 0)
        return nullptr;
    return static_cast<Slot*>(handle)->mInstance.load(std::memory_order_acquire);
}

void CallTrace(VleTraceCallback trace, int32_t type, const char* id, const char* message)
{
    if (trace)
        trace(type, id, message);
}

// Traces that the instance codes left behind, delivered from a global call.
void DeliverPending(Engine& engine)
{
    // Runs under the mutex, and so does the host's callback, which therefore must not send a
    // global code. Each trace goes to the callback its instance was created with, even if a later
    // registration brought another.
    PendingTrace trace;
    for (Slot& slot : engine.mSlots)
        if (Instance* instance = slot.mInstance.load(std::memory_order_acquire))
            while (instance->Traces().Pop(trace))
                CallTrace(instance->Trace(), trace.mType, trace.mId, trace.mMessage);
}

bool Plays(const EngineBuild& build, Flavour flavour)
{
    for (int32_t i = 0; i < build.mFlavourCount; ++i)
        if (build.mFlavours[i] == flavour)
            return true;
    return false;
}

const FlavourInfo& NextFlavour(const EngineBuild& build, const Engine& engine)
{
    return engine.mNextFlavour ? *engine.mNextFlavour : InfoOf(build.mDefaultFlavour);
}

int32_t RegisterHost(const EngineBuild& build, Engine& engine, const VleMessageBlock& block)
{
    const FlavourInfo* info = FindByRegistrationName(static_cast<const char*>(block.mPointer8));
    // Stored before the name is judged, so it replaces the previous callback even when the name is
    // unknown; that case still answers kVleAccepted.
    engine.mTrace = block.mTrace;
    if (!info || !Plays(build, info->mFlavour)) {
        info = &InfoOf(build.mDefaultFlavour);
        CallTrace(block.mTrace, 1, "RegisterHost", "unknown host name: playing the default instrument");
    }
    engine.mNextFlavour = info;
    return kVleAccepted;
}

int32_t LoadResource(const EngineBuild& build, Engine& engine, const VleMessageBlock& block)
{
    const auto* data = static_cast<const uint8_t*>(block.mPointer0);
    const int32_t size = block.mInt30;
    FormatHeader header{};
    const char* fault = nullptr;
    // The size is checked first, so that ReadHeader is not given fewer bytes than a header; magic
    // and tag are compared once the header has been read.
    if (!data || size < int32_t(kHeaderSize) || size > kMaxPackSize)
        fault = "resource pack size out of range";
    else if (!ReadHeader(data, size_t(size), header))
        fault = "resource pack shorter than its entries";
    else if (!SameMagic(header.mMagic, kPackMagic) ||
             (header.mTag != kTineTag && header.mTag != kReedTag && header.mTag != kClavichordTag))
        fault = "bad resource pack magic";
    if (fault) {
        CallTrace(engine.mTrace, 2, "LoadResource", fault);
        return kRefused;
    }
    // Every processor hands over the same packs: a pack already held is shared.
    for (int32_t i = 0; i < engine.mPackCount; ++i) {
        const Pack& pack = engine.mPacks[i];
        // This search comes before the table's limit, so a pack already held is accepted even when
        // the table is full. Equal sizes keep memcmp inside both buffers.
        if (pack.mSize == size_t(size) && std::memcmp(pack.mData, data, pack.mSize) == 0)
            return kVleAccepted;
    }
    if (engine.mPackCount == kMaxPacks) {
        CallTrace(engine.mTrace, 2, "LoadResource", "too many resource packs");
        return kRefused;
    }
    // The engine keeps its own copy, so the caller's buffer need not outlive the call; nothrow
    // turns a failed allocation into a refusal.
    auto* copy = new (std::nothrow) uint8_t[size_t(size)];
    if (!copy) {
        CallTrace(engine.mTrace, 2, "LoadResource", "out of memory");
        return kRefused;
    }
    std::memcpy(copy, data, size_t(size));
    engine.mPacks[engine.mPackCount++] = Pack{header.mTag, size_t(size), copy};
    return kVleAccepted;
}

int32_t CreateInstance(const EngineBuild& build, Engine& engine, VleMessageBlock& block)
{
    // Cleared before the first refusal, so a failed creation cannot leave an old handle in the
    // block.
    block.mPointer0 = nullptr;
    Slot* free = nullptr;
    for (Slot& slot : engine.mSlots)
        if (!slot.mInstance.load(std::memory_order_relaxed)) {
            free = &slot;
            break;
        }
    if (!free) {
        CallTrace(engine.mTrace, 2, "CreateInstance", "instance table full");
        return kRefused;
    }
    Instance* instance = nullptr;
    try {
        instance = new Instance(NextFlavour(build, engine), engine.mTrace);
    } catch (const std::bad_alloc&) {
        CallTrace(engine.mTrace, 2, "CreateInstance", "out of memory");
        return kRefused;
    }
    free->mInstance.store(instance, std::memory_order_release);
    ++engine.mLive;
    block.mPointer0 = free;
    return kVleAccepted;
}

bool NeedsBlock(int32_t code)
{
    // Unknown codes also answer true. For instance calls, Call applies that only from
    // kVleSetAudioFormat to kVleRender, so an unknown code outside the range reaches kUnknownCode
    // even without a block.
    return code != kVleReleaseAll && code != kVleDestroyInstance && code != kVleStop && code != kVleControl;
}

} // namespace

static int32_t Call(const EngineBuild& build, int32_t code, void* handle, VleMessageBlock* block)
{
    Engine& engine = TheEngine();
    switch (code) {
    case kVleRegisterHost:
    case kVleReleaseAll:
    case kVleLoadResource:
    case kVleCreateInstance: {
        if (handle)
            return kUnknownHandle;
        if (NeedsBlock(code) && !block)
            return kNoBlock;
        std::lock_guard<std::mutex> lock(engine.mMutex);
        DeliverPending(engine);
        if (code == kVleRegisterHost)
            return RegisterHost(build, engine, *block);
        if (code == kVleLoadResource)
            return LoadResource(build, engine, *block);
        if (code == kVleCreateInstance)
            return CreateInstance(build, engine, *block);
        // ReleaseAll: the shared data stays while an instance may use it.
        if (engine.mLive > 0)
            return kInstancesAlive;
        engine.FreePacks();
        return kVleAccepted;
    }
    case kVleDestroyInstance: {
        // Resolving under the mutex lets just one of two racing destroys win; the other finds the
        // slot empty.
        std::lock_guard<std::mutex> lock(engine.mMutex);
        Instance* instance = Resolve(engine, handle);
        if (!instance)
            return kUnknownHandle;
        // The ring dies with the instance, so its traces go out first; the slot is emptied before
        // the delete so that later calls get null.
        DeliverPending(engine);
        static_cast<Slot*>(handle)->mInstance.store(nullptr, std::memory_order_release);
        delete instance;
        --engine.mLive;
        return kVleAccepted;
    }
    default:
        break;
    }

    // The handle is judged before the code: an unknown code with a null handle answers
    // kUnknownHandle, not kUnknownCode.
    Instance* instance = Resolve(engine, handle);
    if (!instance)
        return kUnknownHandle;
    if (NeedsBlock(code) && !block && code >= kVleSetAudioFormat && code <= kVleRender)
        return kNoBlock;
    switch (code) {
    case kVleSetAudioFormat:
        return instance->SetAudioFormat(*block);
    case kVleStop:
        instance->Stop();
        return kVleAccepted;
    case kVleGetParameter:
        return instance->GetParameter(*block);
    case kVleSetParameter:
        return instance->SetParameter(*block);
    case kVleLoadPreset:
        return instance->LoadPreset(*block);
    case kVleGetStatus: {
        if (!block->mPointer0)
            return kRefused;
        // memcpy writes four bytes at offset 4 without asking the record to be aligned; the rest
        // stays as the caller left it.
        const int32_t upToDate = 1;
        std::memcpy(static_cast<uint8_t*>(block->mPointer0) + 4, &upToDate, sizeof(upToDate));
        return kVleAccepted;
    }
    case kVleControl:
        instance->Damp();
        return kVleAccepted;
    case kVleNoteOn:
        return instance->NoteOn(block->mInt30, block->mValue);
    case kVleNoteOff:
        return instance->NoteOff(block->mInt30);
    case kVleRender:
        return instance->Render(*block);
    default:
        return kUnknownCode;
    }
}

// The instance number of a handle: its slot; -1 for none, -2 for an address
// that is no slot of this engine.
static int32_t SlotNumber(void* handle)
{
    // The address alone counts, not whether the slot is in use, so a destroyed handle keeps its
    // number. With 8-byte slots, base + 16 gives 2.
    if (!handle)
        return -1;
    Engine& engine = TheEngine();
    const auto address = reinterpret_cast<uintptr_t>(handle);
    const auto base = reinterpret_cast<uintptr_t>(&engine.mSlots[0]);
    if (address < base || address >= base + sizeof(engine.mSlots) || (address - base) % sizeof(Slot) != 0)
        return -2;
    return int32_t((address - base) / sizeof(Slot));
}

int32_t Dispatch(const EngineBuild& build, int32_t code, void* handle, VleMessageBlock* block)
{
    if (!Journal::IsOn())
        return Call(build, code, handle, block);
    VleJournalRecord record;
    Journal::Start(record, code, SlotNumber(handle), block);
    const int32_t result = Call(build, code, handle, block);
    // A creation starts with no handle, recorded as -1, so its number is read from the block
    // afterwards; a destroy is numbered before the call.
    const int32_t instance =
        code == kVleCreateInstance && result == kVleAccepted && block ? SlotNumber(block->mPointer0) : record.mInstance;
    Journal::Finish(record, result, instance);
    return result;
}

} // namespace Norvane::ModelEngine

#include "NorvaneProcessor/PlugInsManager.h"

#include "CLog.h"
#include "DynamicLibrary.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDesc.h"
#include "Params/ParamDescriptor.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;

namespace {

constexpr uint32_t kSlotParamRange = 60000;
constexpr uint32_t kInternalBit = 0x80000000u;

bool IsLegacyInfoProduct(uint32_t productId)
{
    return productId == 11 || productId == 12 || productId == 14 || productId == 16;
}

} // namespace

bool MakeProductLibraryPath(const std::string& contentPath, std::string& relativePath)
{
    const std::string path = Platform::LibraryFileName(Platform::ToNativeSeparators(contentPath));
    if (path.empty() || path.front() == '/')
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    relativePath = path;
    return true;
}

IProcessorFactory* LoadProcessorFactory(DynamicLibrary& library, const std::string& path)
{
    try {
        if (library.IsLoaded())
            library.Unload();
        NV_LOG("process", kLogNotice, "Loading PlugIn ", path, "...");
        {
            std::ifstream check(path, std::ios::binary);
            if (!check.is_open()) {
                NV_LOG("process", kLogError, "Library not found - Path = ", path);
                return nullptr;
            }
        }
        if (!library.Load(path)) {
            NV_LOG("process", kLogError, "Library not loaded - Path = ", path, " Error : ", library.GetErrorText());
            return nullptr;
        }
        NV_LOG("process", kLogInfo, "Loaded.");
        auto create = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol(kFactoryExportName));
        if (!create) {
            NV_LOG("process", kLogError, "Factory Create Error : ", library.GetErrorText());
            return nullptr;
        }
        NV_LOG("process", kLogInfo, "Factory Create Ptr found.");
        IProcessorFactory* factory = create();
        if (!factory) {
            NV_LOG("process", kLogError, "ERROR : Factory could not be created");
            return nullptr;
        }
        // The identity texts come from another library: never read past them.
        factory->mVersion[kTextLength - 1] = factory->mVendor[kTextLength - 1] = factory->mName[kTextLength - 1] = 0;
        NV_LOG("process", kLogInfo, "Factory loaded");
        NV_LOG("process", kLogInfo, " -- Version : ", factory->mVersion);
        NV_LOG("process", kLogInfo, " -- Vendor  : ", factory->mVendor);
        NV_LOG("process", kLogInfo, " -- Name    : ", factory->mName);
        return factory;
    } catch (...) {
        NV_LOG("process", kLogError, "ERROR : exception caught");
        return nullptr;
    }
}

PlugInsManager::PlugInsManager() = default;

PlugInsManager::~PlugInsManager()
{
    Clear();
}

PlugInsManager::SlotUse PlugInsManager::UseSlot(uint32_t slot) noexcept
{
    if (slot >= mSlotCount.load())
        return {};
    Slot& s = mPluginSlots[slot];
    for (;;) {
        const uint32_t generation = s.mGeneration.load();
        std::atomic<int32_t>& users = s.mUsers[generation & 1];
        users.fetch_add(1);
        // A swap between the two loads moved new users to the other count:
        // register there instead, so that a swap only waits for users that
        // may hold the handler it replaced.
        if (s.mGeneration.load() == generation) {
            PlugInHandler* handler = s.mHandler.load();
            if (!handler) {
                users.fetch_sub(1);
                return {};
            }
            return SlotUse(&users, handler);
        }
        users.fetch_sub(1);
    }
}

bool PlugInsManager::ProcessSlot(uint32_t slot, ProcessData_V3* record) noexcept
{
    SlotUse use = UseSlot(slot);
    return use && use->Process(record);
}

PlugInHandler* PlugInsManager::SwapHandler(uint32_t slot, PlugInHandler* next)
{
    Slot& s = mPluginSlots[slot];
    PlugInHandler* previous = s.mHandler.exchange(next);
    const uint32_t generation = s.mGeneration.fetch_add(1);
    std::atomic<int32_t>& users = s.mUsers[generation & 1];
    const auto start = std::chrono::steady_clock::now();
    bool reported = false;
    while (users.load() != 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!reported && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
            NV_LOG("process", kLogWarning, "waiting for the audio thread to leave slot ", slot);
            reported = true;
        }
    }
    return previous;
}

void PlugInsManager::DestroySlots()
{
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot)
        delete SwapHandler(slot, nullptr);
}

bool PlugInsManager::Init(IPlugInsManagerOwner* owner)
{
    mParametersModifier = owner;
    mPluginsLoaded = false;
    const ProcessorDescriptors& descriptors = ProcessorDescriptors::GetInstance();
    const size_t n = descriptors.GetCount();

    DestroySlots();
    const uint32_t slots = n == 1 ? 1 : kMaxSlots;
    mSlotIdToProcessorIdCache = std::vector<std::atomic<int32_t>>(slots);
    for (std::atomic<int32_t>& id : mSlotIdToProcessorIdCache)
        id = -1;
    mSlotCount.store(slots);

    for (size_t i = 0; i < n; ++i) {
        const ProcessorDescriptor& desc = descriptors.GetDescriptorById(static_cast<int32_t>(i));
        if (desc.mProcessorInstanceName.empty() || desc.mProcessorId != static_cast<int32_t>(i)) {
            NV_LOG("description", kLogError, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(desc.mProcessorId)) {
            NV_LOG("description", kLogError, "twice the same ", NV_LOG_WATCH(desc.mProcessorId),
                   NV_LOG_WATCH(desc.mProcessorInstanceName), " ProcessorDescriptor state:\n ", descriptors.ToString());
            return false;
        }
    }
    return true;
}

bool PlugInsManager::LoadAllPlugIns()
{
    if (mPluginsLoaded) {
        NV_LOG("internal", kLogError, "Plugins already loaded, no need to reload");
        return true;
    }
    const ProcessorDescriptors& descriptors = ProcessorDescriptors::GetInstance();
    if (mLibraries.size() < descriptors.GetCount())
        mLibraries.resize(descriptors.GetCount());
    bool result = true;
    for (size_t i = 0; i < descriptors.GetCount(); ++i) {
        const ProcessorDescriptor& desc = descriptors.GetDescriptorById(static_cast<int32_t>(i));
        if (LoadPlugIn(static_cast<int32_t>(i))) {
            if (desc.mIsMain)
                result = CreateProcessorOnSlot(static_cast<int32_t>(i), 0, GetHostProductId()) && result;
        } else {
            const std::string processor_name = desc.mProcessorInstanceName;
            const std::string libPath = desc.mLibraryPath;
            NV_LOG("internal", kLogError, "could not load the engine ", NV_LOG_WATCH(processor_name.c_str()),
                   NV_LOG_WATCH(libPath.c_str()));
            result = false;
        }
    }
    mPluginsLoaded = true;
    return result;
}

void PlugInsManager::ReleaseProcessor(int32_t processorId)
{
    for (uint32_t slot = 0; slot < mSlotIdToProcessorIdCache.size(); ++slot) {
        if (mSlotIdToProcessorIdCache[slot] == processorId) {
            delete SwapHandler(slot, nullptr);
            mSlotIdToProcessorIdCache[slot] = -1;
        }
    }
    auto factory = mPlugInFactories.find(processorId);
    if (factory != mPlugInFactories.end()) {
        delete factory->second;
        factory->second = nullptr;
    }
    if (processorId >= 0 && static_cast<size_t>(processorId) < mLibraries.size() && mLibraries[processorId]) {
        mLibraries[processorId]->Unload();
        mLibraries[processorId].reset();
    }
}

bool PlugInsManager::LoadPlugIn(int32_t processorId)
{
    const ProcessorDescriptors& descriptors = ProcessorDescriptors::GetInstance();
    if (processorId < 0 || static_cast<size_t>(processorId) >= descriptors.GetCount()) {
        NV_LOG("process", kLogError, "invalid processor id");
        return false;
    }
    const std::string& libraryPath = descriptors.GetDescriptorById(processorId).mLibraryPath;
    if (libraryPath.empty())
        return false;
    std::string relativePath;
    if (!MakeProductLibraryPath(libraryPath, relativePath)) {
        NV_LOG("process", kLogError, "library path outside the product folders refused: ", libraryPath);
        return false;
    }
    std::string folder;
    if (!Resources::GetInstance().FindLibraryFile(relativePath, folder)) {
        NV_LOG("process", kLogError, "unable to find lib: ", relativePath);
        return false;
    }
    const std::string fullPath = folder + relativePath;
    try {
        NV_LOG("process", kLogNotice, "Loading PlugIn ", fullPath, "...");
        // Engines and the factory of a library loaded before go first, then
        // the library itself.
        ReleaseProcessor(processorId);
        if (mLibraries.size() <= static_cast<size_t>(processorId))
            mLibraries.resize(processorId + 1);
        mLibraries[processorId] = std::make_unique<DynamicLibrary>();
        mPlugInFactories[processorId] = LoadProcessorFactory(*mLibraries[processorId], fullPath);
        return mPlugInFactories[processorId] != nullptr;
    } catch (...) {
        NV_LOG("process", kLogError, "ERROR : exception caught");
        return false;
    }
}

bool PlugInsManager::CreateProcessorOnSlot(int32_t processorId, uint32_t slot, uint32_t productId)
{
    if (slot > 2) {
        NV_LOG("process", kLogError, "invalid processor slot id:", slot);
        return false;
    }
    if (!mParametersModifier)
        return false;
    if (slot >= mSlotIdToProcessorIdCache.size()) {
        NV_LOG("process", kLogError, "invalid processor slot id:", slot,
               " (mSlotIdToProcessorIdCache Size:", mSlotIdToProcessorIdCache.size(), ")");
        return false;
    }
    if (slot >= mSlotCount.load()) {
        NV_LOG("process", kLogError, "invalid processor slot id:", slot, " (mPluginSlots Size:", mSlotCount.load(),
               ")");
        return false;
    }

    if (processorId == -1) {
        delete SwapHandler(slot, nullptr);
        mSlotIdToProcessorIdCache[slot] = -1;
        return true;
    }

    const auto found = mPlugInFactories.find(processorId);
    if (found == mPlugInFactories.end()) {
        NV_LOG("process", kLogError, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    IProcessorFactory* factory = found->second;
    if (!factory) {
        NV_LOG("process", kLogError, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }

    // Everything below happens on a handler the audio thread cannot see yet.
    auto handler = std::make_unique<PlugInHandler>(factory->mName, factory);
    if (!handler->Initialize(IsLegacyInfoProduct(productId))) {
        NV_LOG("internal", kLogError, "could not init the engine ", factory->mName);
        return false;
    }
    bool result = handler->SetupProcessing(&mSampleRate);

    InstrumentParamDesc* instrument = nullptr;
    try {
        instrument = &mParametersModifier->GetSlotParamDesc(slot);
    } catch (const std::exception& e) {
        NV_LOG("parameters", kLogError, "no parameter table for slot ", slot, ": ", e.what());
        result = false;
    }

    if (instrument) {
        bool markerFound = false;
        uint32_t markerId = 0;
        if (slot != 0) {
            const int32_t loadingId = mParametersModifier->GetPresetLoadingParamId(slot);
            if (loadingId != -1) {
                const uint32_t globalId = static_cast<uint32_t>(loadingId);
                const uint32_t localId = ((globalId & ~kInternalBit) % kSlotParamRange) | (globalId & kInternalBit);
                const ParamDescriptor& desc = instrument->GetDescriptor(localId);
                const auto engine = handler->GetParamIds().find(desc.mProcessorParamName);
                if (engine != handler->GetParamIds().end()) {
                    markerFound = true;
                    markerId = engine->second;
                    handler->SetParameter(markerId, 1.0f);
                }
            }
        }
        const int32_t base = static_cast<int32_t>(slot * kSlotParamRange);
        for (size_t i = 0; i < instrument->GetVstParamCount(); ++i) {
            const int32_t index = static_cast<int32_t>(i);
            result = BindParameter(*handler, processorId, base + index, index, *instrument) && result;
        }
        for (size_t i = 0; i < instrument->GetInternalParamCount(); ++i) {
            const int32_t index = static_cast<int32_t>(i | kInternalBit);
            result = BindParameter(*handler, processorId, static_cast<int32_t>((base + i) | kInternalBit), index,
                                   *instrument) &&
                     result;
        }
        if (markerFound)
            handler->SetParameter(markerId, 0.0f);
        NV_LOG("parameters", kLogNotice,
               result ? "[XML] Binding between vst3 and engine parameters OK"
                      : "[XML] Binding between vst3 and engine parameters FAILED");
    }

    delete SwapHandler(slot, handler.release());
    mSlotIdToProcessorIdCache[slot] = processorId;
    return result;
}

bool PlugInsManager::InitBindingParamId(int32_t globalId, uint32_t slot, int32_t descriptorIndex,
                                        InstrumentParamDesc& instrument)
{
    if (slot >= mSlotCount.load()) {
        NV_LOG("parameters", kLogError, "InitBindingParamId: slot id out of range: ", slot);
        return false;
    }
    PlugInHandler* handler = GetPlugInHandler(slot);
    if (!handler)
        return true;
    return BindParameter(*handler, mSlotIdToProcessorIdCache[slot], globalId, descriptorIndex, instrument);
}

bool PlugInsManager::BindParameter(PlugInHandler& handler, int32_t processorId, int32_t globalId,
                                   int32_t descriptorIndex, InstrumentParamDesc& instrument)
{
    const ParamDescriptor& desc = instrument.GetDescriptor(static_cast<uint32_t>(descriptorIndex));
    if (desc.mProcessorIndex != processorId)
        return true;
    if (desc.mHasStream)
        instrument.AddStreamParameter(descriptorIndex);
    if (!desc.mTransmitToEngine)
        return true;
    if (desc.mProcessorParamName.empty()) {
        NV_LOG("parameters", kLogError, "the parameter ", desc.mName,
               " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    const auto engine = handler.GetParamIds().find(desc.mProcessorParamName);
    if (engine == handler.GetParamIds().end()) {
        NV_LOG("parameters", kLogError, "param ", desc.mProcessorParamName, " not found in the engine ",
               handler.GetName(), ". Meaning VST not recognized");
        return false;
    }
    const uint32_t engineId = engine->second;
    if (!instrument.SetDescriptorPlugInsBinding(static_cast<uint32_t>(descriptorIndex),
                                                static_cast<int32_t>(engineId))) {
        NV_LOG("internal", kLogError, "could not set bindinginfo of the descriptor ");
        return false;
    }
    if (desc.mEngineListener)
        instrument.AddEngineListener(descriptorIndex);
    if (desc.HasFlag(kFlagIgnoreOnLoad))
        return true;

    const uint32_t id = static_cast<uint32_t>(globalId);
    if (desc.mData.IsFloat()) {
        float value = desc.mData.GetFloat();
        if (mParametersModifier) {
            if (id & kInternalBit) {
                uint32_t size = 0;
                const void* data = nullptr;
                value = 0.0f;
                if (mParametersModifier->GetParamData(id, size, data) && data && size == sizeof(float))
                    std::memcpy(&value, data, sizeof(float));
            } else {
                value = mParametersModifier->GetVstParameterValue(id);
            }
        }
        ParameterPacket packet;
        if (handler.CreateParameterPacket(desc, value, packet) && handler.SetParameter(engineId, packet.mValue))
            return true;
        NV_LOG("parameters", kLogWarning, "set parameter failed for param ", desc.mName, " param id ", id);
        return false;
    }

    uint32_t size = 0;
    const void* data = nullptr;
    if (!mParametersModifier || !mParametersModifier->GetParamData(id, size, data)) {
        int32_t defaultSize = 0;
        desc.mData.GetData(&data, &defaultSize);
        size = static_cast<uint32_t>(defaultSize > 0 ? defaultSize : 0);
    }
    if (handler.SetParameterData(engineId, data, &size))
        return true;
    NV_LOG("parameters", kLogWarning, "set parameter data failed for param ", desc.mName, " param id ", id);
    return false;
}

bool PlugInsManager::SetUpProcessing(float* sampleRate)
{
    if (!sampleRate)
        return false;
    mSampleRate = *sampleRate;
    bool result = true;
    for (uint32_t slot = 0; slot < mSlotCount.load(); ++slot) {
        PlugInHandler* handler = mPluginSlots[slot].mHandler.load();
        if (handler && !handler->SetupProcessing(sampleRate)) {
            NV_LOG_LOC("init", kLogError, "error when setting processor::setup on plug in handler ",
                       handler->GetName());
            result = false;
        }
    }
    return result;
}

void PlugInsManager::DropPendingParameters()
{
    for (uint32_t slot = 0; slot < mSlotCount.load(); ++slot)
        if (PlugInHandler* handler = mPluginSlots[slot].mHandler.load())
            handler->DropPendingParameters();
}

void PlugInsManager::Clear()
{
    DestroySlots();
    mSlotCount.store(0);
    for (auto& [id, factory] : mPlugInFactories)
        delete factory;
    mPlugInFactories.clear();
    for (auto& library : mLibraries) {
        if (library)
            library->Unload();
        library.reset();
    }
    mLibraries.clear();
    mSlotIdToProcessorIdCache.clear();
}

int32_t PlugInsManager::GetProcessorIdForSlot(uint32_t slot) const
{
    if (slot >= mSlotIdToProcessorIdCache.size()) {
        NV_LOG("process", kLogError, "invalid processor slot id");
        return -1;
    }
    return mSlotIdToProcessorIdCache[slot];
}

PlugInHandler* PlugInsManager::GetPlugInHandler(uint32_t slot) const
{
    if (slot >= mSlotCount.load()) {
        NV_LOG("process", kLogError, "invalid processor slot id");
        return nullptr;
    }
    return mPluginSlots[slot].mHandler.load();
}

uint32_t PlugInsManager::GetLatencySamples() const
{
    if (mSlotCount.load() == 0)
        return 0;
    const PlugInHandler* handler = mPluginSlots[0].mHandler.load();
    return handler ? handler->GetLatencySamples() : 0;
}

} // namespace Norvane::WrapperLib

#pragma once
// Owns what connects the processor component to the processor libraries: one
// loaded library and one factory per processor the content declares, and the
// engine slots (one when the content declares one processor, else three:
// slot 0 the product's mixer engine, slots 1 and 2 the instruments).
//
// Slots are replaced on the control thread while the audio thread keeps
// processing. A new handler is fully prepared (engine initialized, set up,
// parameters bound) before it is swapped into its slot; the one it replaces is
// destroyed only after every audio-thread user that could have seen it has
// let go (see UseSlot).
#include "DynamicLibrary.h"
#include "NorvaneProcessor/IPlugInsManagerOwner.h"
#include "NorvaneProcessor/PlugInHandler.h"

#include <Processor/IProcessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class InstrumentParamDesc;

// Loads the library at path into the holder and creates its factory; null
// (logged) when the file is missing, cannot be loaded, lacks the export or
// its factory fails. The caller owns the factory.
Processor::IProcessorFactory* LoadProcessorFactory(DynamicLibrary& library, const std::string& path);

// A library path from a content file ("folder\\name.dll"), in the platform's
// form. False for a path that could leave the product's folders: absolute
// paths, drive or network names and ".." components.
bool MakeProductLibraryPath(const std::string& contentPath, std::string& relativePath);

class PlugInsManager {
  public:
    static constexpr uint32_t kMaxSlots = 3;

    // Audio thread: keeps a slot's handler alive while the object lives.
    class SlotUse {
      public:
        SlotUse() = default;
        SlotUse(SlotUse&& other) noexcept : mUsers(other.mUsers), mHandler(other.mHandler)
        {
            other.mUsers = nullptr;
            other.mHandler = nullptr;
        }
        SlotUse(const SlotUse&) = delete;
        SlotUse& operator=(const SlotUse&) = delete;
        SlotUse& operator=(SlotUse&&) = delete;
        ~SlotUse()
        {
            if (mUsers)
                mUsers->fetch_sub(1, std::memory_order_seq_cst);
        }
        PlugInHandler* Get() const { return mHandler; }
        PlugInHandler* operator->() const { return mHandler; }
        explicit operator bool() const { return mHandler != nullptr; }

      private:
        friend class PlugInsManager;
        SlotUse(std::atomic<int32_t>* users, PlugInHandler* handler) : mUsers(users), mHandler(handler) {}
        std::atomic<int32_t>* mUsers = nullptr;
        PlugInHandler* mHandler = nullptr;
    };

    PlugInsManager();
    virtual ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    // Control thread, processing stopped. Sizes the slots from the processor
    // descriptors and checks them.
    bool Init(IPlugInsManagerOwner* owner);
    // Loads every processor library once and puts the main processor on slot 0.
    bool LoadAllPlugIns();
    bool LoadPlugIn(int32_t processorId);
    // Control thread, also while audio runs. processorId -1 empties the slot.
    // On failure the slot and its processor id stay as they were.
    bool CreateProcessorOnSlot(int32_t processorId, uint32_t slot, uint32_t productId);
    // Binds one descriptor of the slot's table to the engine in the slot and
    // pushes its current value.
    bool InitBindingParamId(int32_t globalId, uint32_t slot, int32_t descriptorIndex, InstrumentParamDesc& instrument);
    // Control thread, processing stopped.
    bool SetUpProcessing(float* sampleRate);
    // Control thread, processing stopped: PlugInHandler::DropPendingParameters on every slot.
    void DropPendingParameters();
    // Destroys engines, then factories, then unloads the libraries.
    void Clear();

    int32_t GetProcessorIdForSlot(uint32_t slot) const;
    // Control thread: the audio thread uses UseSlot.
    PlugInHandler* GetPlugInHandler(uint32_t slot) const;
    uint32_t GetSlotCount() const { return mSlotCount.load(); }
    // Samples by which slot 0, and so the product's output, trails its input.
    uint32_t GetLatencySamples() const;
    float GetSampleRate() const { return mSampleRate; }

    // Audio thread, never waits. Empty for an empty or unknown slot.
    SlotUse UseSlot(uint32_t slot) noexcept;
    // Audio thread: one block through the slot's handler; false when the slot
    // is empty or its handler refuses the block.
    bool ProcessSlot(uint32_t slot, Processor::ProcessData_V3* record) noexcept;

  private:
    struct Slot {
        std::atomic<PlugInHandler*> mHandler{nullptr};
        // Audio-thread users, counted per parity of the generation they saw.
        std::atomic<uint32_t> mGeneration{0};
        std::array<std::atomic<int32_t>, 2> mUsers{};
    };

    // Puts next in the slot and returns the handler it replaces once no
    // audio-thread user can still hold that one.
    PlugInHandler* SwapHandler(uint32_t slot, PlugInHandler* next);
    void DestroySlots();
    // Destroys what belongs to one processor, in the safe order.
    void ReleaseProcessor(int32_t processorId);
    bool BindParameter(PlugInHandler& handler, int32_t processorId, int32_t globalId, int32_t descriptorIndex,
                       InstrumentParamDesc& instrument);

    IPlugInsManagerOwner* mParametersModifier = nullptr;
    float mSampleRate = 44100.0f;
    // Read by the audio thread while a state or preset load changes a slot's engine.
    std::vector<std::atomic<int32_t>> mSlotIdToProcessorIdCache;
    bool mPluginsLoaded = false;
    std::map<int32_t, Processor::IProcessorFactory*> mPlugInFactories;
    std::vector<std::unique_ptr<DynamicLibrary>> mLibraries;
    std::array<Slot, kMaxSlots> mPluginSlots;
    std::atomic<uint32_t> mSlotCount{0};
};

} // namespace Norvane::WrapperLib

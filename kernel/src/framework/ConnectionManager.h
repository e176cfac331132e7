#pragma once
// One program's connection table, kept sorted by key, and the module lists and
// counters derived from it: which modules are used (the source of at least one
// connection) in voice, program, global order, where each sits in that order,
// the first connection into each slot, the number of connections into each
// modulation input and what the used modules need from the signal and
// instance pools. The connection array belongs to the program.
//
// Everything that comes from the ring is checked here: slots, inputs and
// indexes outside the catalogue or the table are refused, never used as
// array indexes.

#include "ModuleConnection.h"

#include <cstdint>

namespace Norvane {

class ConnectionManager {
  public:
    explicit ConnectionManager(const SlotCatalogue& catalogue = TineSlotCatalogue());
    virtual ~ConnectionManager() = default;

    // Where refusals of this table write their code (the kernel's error word).
    void SetErrorSink(uint32_t* errorStatus) { mErrorStatus = errorStatus; }
    // Uses storage (capacity kKernelConnectionCapacity) as an empty table.
    void Attach(ModuleConnection* storage, int32_t count = 0);
    void Clear();

    virtual int32_t Refresh() { return Rebuild(nullptr); }
    // Decodes recordCount wire records that start at the 16-bit word offset of
    // data, behind the records already decoded into buffer. The final chunk
    // makes buffer the table, clears order fields 1-5, sorts and rebuilds.
    virtual int32_t LoadConnections(const uint16_t* data, int32_t recordCount, bool final, int32_t wordOffset,
                                    ModuleConnection* buffer);
    // remap, when given, receives 32 bytes: old position -> new position, -1 for gone.
    virtual int32_t Rebuild(int8_t* remap);
    // position 255 searches the place; a full table or an equal key refuses.
    virtual bool InsertConnection(uint8_t& position, const ModuleConnection& connection, int8_t* remap);
    virtual int32_t AddConnection(uint32_t signalCode, uint32_t sourceSlot, uint32_t sourcePort, uint32_t order,
                                  uint32_t destinationSlot, uint32_t destinationInput, int16_t amount,
                                  int16_t secondValue, uint32_t polarity);
    virtual int32_t RemoveConnectionAt(int32_t index, int8_t* remap);
    virtual int32_t RemoveConnection(uint32_t sourceSlot, uint32_t sourcePort, uint32_t order, uint32_t destinationSlot,
                                     uint32_t destinationInput);
    virtual int32_t SetAmountAt(int32_t index, int16_t amount);
    virtual int32_t SetPolarityAt(int32_t index, uint32_t polarity);
    virtual int32_t SetSecondValueAt(int32_t index, int16_t value);
    virtual int32_t UpdateConnection(uint32_t sourceSlot, uint32_t sourcePort, uint32_t order, uint32_t destinationSlot,
                                     uint32_t destinationInput, int16_t amount, int16_t secondValue, uint32_t polarity);

    const SlotCatalogue& Catalogue() const { return *mCatalogue; }
    const ModuleConnection* Connections() const { return connections; }
    ModuleConnection* Connections() { return connections; }

    ModuleConnection* connections = nullptr;
    int32_t connectionCount = 0;
    int32_t pendingCount = 0;
    int8_t moduleCount = 0;
    int8_t voiceModuleCount = 0;
    int8_t programModuleCount = 0;
    int8_t globalModuleCount = 0;
    int8_t voiceInputConnections = 0;
    int8_t localInputConnections = 0;
    int8_t firstConnection[kKernelMaxSlots];
    int8_t moduleOrder[kKernelMaxSlots];
    int8_t modulePosition[kKernelMaxSlots];
    int32_t inputConnectionCounts[kKernelMaxInputCounters];
    int8_t* remap = nullptr;
    int32_t previousVoiceModuleCount = 0;
    int16_t voiceAudioOutputs = 0;
    int16_t voiceControlOutputs = 0;
    int16_t voicePoolInstances[3] = {};
    int16_t programAudioOutputs = 0;
    int16_t programControlOutputs = 0;
    int16_t programPoolInstances[3] = {};

  protected:
    void Fail(uint32_t code)
    {
        if (mErrorStatus)
            *mErrorStatus = code;
    }
    bool ValidConnection(const ModuleConnection& c) const;
    int32_t SearchPosition(uint32_t key) const;
    int32_t Match(uint32_t sourceSlot, uint32_t sourcePort, uint32_t order, uint32_t destinationSlot,
                  uint32_t destinationInput) const;

    const SlotCatalogue* mCatalogue;
    uint32_t* mErrorStatus = nullptr;
};

// The table a program embeds. The module-instance bookkeeping of the wiring
// builds on it.
class ModuleManager : public ConnectionManager {
  public:
    using ConnectionManager::ConnectionManager;
    ~ModuleManager() override { Clear(); }
};

} // namespace Norvane

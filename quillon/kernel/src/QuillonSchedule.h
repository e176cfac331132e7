#pragma once
// The connection table and module schedule of the expander synth's program.
// The framework's ConnectionManager keeps the sorted table (insert, remove,
// amounts, modes, the packed loader); this revision builds its own schedule:
// note input, envelopes, output stages, other voice modules, program modules,
// global modules. A module that is the source of no connection is not
// scheduled, except an output stage that a connection ends at.

#include "ConnectionManager.h"
#include "QuillonCatalogue.h"

#include <cstdint>

namespace Norvane::Quillon {

class QuillonModuleManager : public ModuleManager {
  public:
    QuillonModuleManager();

    // The schedule; remap receives old position -> new position (-1 gone).
    int32_t Rebuild(int8_t* remap) override;
    int32_t BuildSchedule(int8_t* remap) { return Rebuild(remap); }
    // Makes the first `count` descriptors of an area the table, sorted by key,
    // and builds the schedule. Descriptors that name no module are dropped.
    int32_t LoadDescriptors(ModuleConnection* area, int32_t count);

    // Counts of the schedule.
    int8_t noteInputCount = 0;
    int8_t envelopeCount = 0;
    int8_t outputStageCount = 0;
    uint32_t outputStageMask = 0; // bit id - 3
    uint8_t flagByte = 1;         // two extra audio records per output stage
    int16_t voicePoolCounts[8] = {};
    int16_t programPoolCounts[8] = {};

    bool Scheduled(uint32_t id) const { return id < 32 && modulePosition[id] >= 0; }
    int Position(uint32_t id) const { return id < 32 ? modulePosition[id] : -1; }
    int IdAt(int position) const { return position >= 0 && position < 32 ? moduleOrder[position] : -1; }
    // First connection into a module id and its count of connections; the
    // per-input counts start at the id's input base.
    int FirstConnectionInto(uint32_t id) const { return id < 32 ? firstConnection[id] : -1; }
    const int32_t* InputCounts(uint32_t id) const;
    // Whether the table holds a connection with this one's key.
    bool Contains(const ModuleConnection& c) const
    {
        for (int32_t i = 0; connections && i < connectionCount; ++i)
            if (connections[i].Key() == c.Key())
                return true;
        return false;
    }
};

// Clears and recounts the incoming and outgoing connection counts in the
// module record headers of a program block; 0, or -1 with 0x70018 for a
// connection whose destination is above 26 or whose source is above 31.
int32_t RecountConnections(const QuillonModuleManager& manager, uint8_t* programBlock, uint32_t* errorWord);

// Record header fields.
uint32_t IncomingCount(const uint8_t* record);
uint32_t OutgoingCount(const uint8_t* record);
void SetConnectionCounts(uint8_t* record, uint32_t incoming, uint32_t outgoing);

} // namespace Norvane::Quillon

/*
 * Turns a connection table into the order in which modules run, with the counts needed to size and
 * feed them. LoadDescriptors filters and sorts the rows, then Rebuild derives order, positions,
 * pool demand and input counts from them. Rebuild relies on the sorting, so a changed table must
 * be in order before it is called again. RecountConnections is a separate step that writes the
 * connection counts into the module records of a program block.
 */
#include "QuillonSchedule.h"

#include "QuillonPools.h"

#include <algorithm>
#include <cstring>

namespace Norvane::Quillon {

QuillonModuleManager::QuillonModuleManager() : ModuleManager(QuillonSlotCatalogue()) {}

// Points at the first of the module's counts, one per input, inside an array shared by the
// modules. Rebuild rewrites it, so the values hold until the next rebuild.
const int32_t* QuillonModuleManager::InputCounts(uint32_t id) const
{
    const ModuleInfo* info = ModuleInfoOf(id);
    if (!info || info->inputBase < 0)
        return nullptr;
    return inputConnectionCounts + info->inputBase;
}

int32_t QuillonModuleManager::LoadDescriptors(ModuleConnection* area, int32_t count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxConnections)
        count = kMaxConnections;
    // Empty slots and records naming no module id stay out of the table.
    int32_t kept = 0;
    // Swapping keeps the rejected rows behind the kept ones: A, empty, B becomes A, B, empty with
    // kept = 2.
    for (int32_t i = 0; i < count; ++i)
        if (area[i].SourceSlot() < static_cast<uint32_t>(kModuleIds) && area[i].destinationSlot < kModuleIds)
            std::swap(area[kept++], area[i]);
    count = kept;
    std::sort(area, area + count, [](const ModuleConnection& a, const ModuleConnection& b) { return a.Key() < b.Key(); });
    // The area is used in place and not copied, so it must outlive its use by the schedule.
    connections = area;
    connectionCount = count;
    pendingCount = 0;
    return Rebuild(nullptr);
}

int32_t QuillonModuleManager::Rebuild(int8_t* remapOut)
{
    int8_t previousPosition[kKernelMaxSlots];
    // Saved before the positions are reset, as the remap at the end needs them.
    std::memcpy(previousPosition, modulePosition, sizeof(previousPosition));
    previousVoiceModuleCount = voiceModuleCount;
    remap = remapOut;

    moduleCount = voiceModuleCount = programModuleCount = globalModuleCount = 0;
    noteInputCount = envelopeCount = outputStageCount = 0;
    outputStageMask = 0;
    voiceInputConnections = localInputConnections = 0;
    voiceAudioOutputs = voiceControlOutputs = programAudioOutputs = programControlOutputs = 0;
    std::fill(std::begin(voicePoolCounts), std::end(voicePoolCounts), 0);
    std::fill(std::begin(programPoolCounts), std::end(programPoolCounts), 0);

    uint32_t audioOutputs[kModuleIds] = {};
    uint32_t controlOutputs[kModuleIds] = {};
    bool seen[kModuleIds] = {};
    int8_t noteInput = -1;
    int8_t envelopes[kModuleIds];
    int8_t outputStages[kModuleIds];
    int8_t voiceList[kModuleIds];
    int8_t programList[kModuleIds];
    int8_t globalList[kModuleIds];
    int nEnv = 0, nOut = 0, nVoice = 0, nProgram = 0, nGlobal = 0;

    for (int32_t i = 0; i < connectionCount; ++i) {
        const ModuleConnection& c = connections[i];
        const uint32_t source = c.SourceSlot();
        const uint32_t destination = c.destinationSlot;
        const ModuleInfo* src = ModuleInfoOf(source);
        const ModuleInfo* dst = ModuleInfoOf(destination);
        // Ids, inputs and outputs outside the catalogue are never used as indexes.
        if (!src || !dst || c.destinationInput >= dst->inputs || c.SourcePort() >= static_cast<uint32_t>(kMaxOutputs))
            continue;
        if (dst->scope == kVoiceScope)
            ++voiceInputConnections;
        if (dst->scope != kGlobalScope)
            ++localInputConnections;
        // Other modules enter the schedule only as the source of a row; an output stage also
        // enters as a destination, so it runs even if nothing reads it. Its mask bit is the id
        // less 3: id 3 sets bit 0.
        if (dst->kind == Kind::OutputStage && !seen[destination]) {
            seen[destination] = true;
            outputStages[nOut++] = static_cast<int8_t>(destination);
            outputStageMask |= 1u << (destination - 3);
        }
        // One bit per port, so a port with several readers counts once: rows from ports 0, 0 and 2
        // give mask 5 and two outputs.
        const uint32_t bit = 1u << c.SourcePort();
        if (IsAudioSignalCode(c.SignalCode()))
            audioOutputs[source] |= bit;
        else
            controlOutputs[source] |= bit;
        if (seen[source])
            continue;
        seen[source] = true;
        if (src->scope == kVoiceScope) {
            if (src->kind == Kind::NoteInput)
                noteInput = static_cast<int8_t>(source);
            else if (src->kind == Kind::Envelope)
                envelopes[nEnv++] = static_cast<int8_t>(source);
            else if (src->kind == Kind::OutputStage)
                outputStages[nOut++] = static_cast<int8_t>(source), outputStageMask |= 1u << (source - 3);
            else
                voiceList[nVoice++] = static_cast<int8_t>(source);
        } else if (src->scope == kProgramScope) {
            programList[nProgram++] = static_cast<int8_t>(source);
        } else {
            globalList[nGlobal++] = static_cast<int8_t>(source);
        }
    }

    std::memset(moduleOrder, -1, sizeof(moduleOrder));
    std::memset(modulePosition, -1, sizeof(modulePosition));
    int position = 0;
    auto place = [&](int8_t id) {
        moduleOrder[position] = id;
        modulePosition[id] = static_cast<int8_t>(position);
        ++position;
    };
    if (noteInput >= 0) {
        place(noteInput);
        noteInputCount = 1;
    }
    for (int i = 0; i < nEnv; ++i)
        place(envelopes[i]);
    for (int i = 0; i < nOut; ++i)
        place(outputStages[i]);
    for (int i = 0; i < nVoice; ++i)
        place(voiceList[i]);
    // Voice modules fill the front of the order, program modules follow, then global ones. One
    // note input, 4 envelopes, 4 output stages and 10 others make this 19, so the first program
    // module is at position 19.
    voiceModuleCount = static_cast<int8_t>(position);
    for (int i = 0; i < nProgram; ++i)
        place(programList[i]);
    programModuleCount = static_cast<int8_t>(nProgram);
    for (int i = 0; i < nGlobal; ++i)
        place(globalList[i]);
    globalModuleCount = static_cast<int8_t>(nGlobal);
    envelopeCount = static_cast<int8_t>(nEnv);
    outputStageCount = static_cast<int8_t>(nOut);
    moduleCount = static_cast<int8_t>(position);

    for (int p = 0; p < position; ++p) {
        const int id = moduleOrder[p];
        const ModuleInfo* info = ModuleInfoOf(static_cast<uint32_t>(id));
        const int audio = __builtin_popcount(audioOutputs[id]);
        const int control = __builtin_popcount(controlOutputs[id]);
        if (info->scope == kVoiceScope) {
            voiceAudioOutputs = static_cast<int16_t>(voiceAudioOutputs + audio);
            voiceControlOutputs = static_cast<int16_t>(voiceControlOutputs + control);
            if (info->pool >= 0)
                ++voicePoolCounts[info->pool];
        } else if (info->scope == kProgramScope) {
            programAudioOutputs = static_cast<int16_t>(programAudioOutputs + audio);
            programControlOutputs = static_cast<int16_t>(programControlOutputs + control);
            if (info->pool >= 0)
                ++programPoolCounts[info->pool];
        }
    }
    if (flagByte == 1)
        programAudioOutputs = static_cast<int16_t>(programAudioOutputs + 2 * outputStageCount);

    // Maps old positions to new ones: a module that moved from 5 to 7 gives remapOut[5] = 7, and
    // one that dropped out gives -1.
    if (remapOut) {
        std::memset(remapOut, -1, kKernelMaxSlots);
        for (int id = 0; id < kModuleIds; ++id)
            if (previousPosition[id] >= 0)
                remapOut[previousPosition[id]] = modulePosition[id];
    }

    std::memset(firstConnection, -1, sizeof(firstConnection));
    std::memset(inputConnectionCounts, 0, sizeof(inputConnectionCounts));
    int previousDestination = -1;
    for (int32_t i = 0; i < connectionCount; ++i) {
        const ModuleConnection& c = connections[i];
        const ModuleInfo* dst = ModuleInfoOf(c.destinationSlot);
        if (!dst || !ModuleInfoOf(c.SourceSlot()) || c.destinationInput >= dst->inputs || dst->inputBase < 0)
            continue;
        // A new destination marks its first row, which works only while rows with the same
        // destination are adjacent.
        if (c.destinationSlot != previousDestination) {
            previousDestination = c.destinationSlot;
            firstConnection[c.destinationSlot] = static_cast<int8_t>(i);
        }
        ++inputConnectionCounts[dst->inputBase + c.destinationInput];
    }
    return 0;
}

// The word at byte 8 holds the incoming count in bits 0 to 5 and the outgoing count in bits 6 to
// 11.
uint32_t IncomingCount(const uint8_t* record)
{
    uint32_t w = 0;
    std::memcpy(&w, record + 8, 4);
    return w & 0x3F;
}

uint32_t OutgoingCount(const uint8_t* record)
{
    uint32_t w = 0;
    std::memcpy(&w, record + 8, 4);
    return (w >> 6) & 0x3F;
}

// Replaces the low 12 bits and keeps the rest of the word. Incoming 3 and outgoing 2 give 3 + 128
// = 0x83; each count has room for 0 to 63.
void SetConnectionCounts(uint8_t* record, uint32_t incoming, uint32_t outgoing)
{
    uint32_t w = 0;
    std::memcpy(&w, record + 8, 4);
    w = (w & ~0xFFFu) | (incoming & 0x3F) | (outgoing & 0x3F) << 6;
    std::memcpy(record + 8, &w, 4);
}

// Clears the counts of the scheduled modules first, then adds one at both ends of each row. Ids
// from kFirstGlobalId up are left out of the block.
int32_t RecountConnections(const QuillonModuleManager& manager, uint8_t* block, uint32_t* errorWord)
{
    for (int p = 0; p < manager.moduleCount; ++p) {
        const int id = manager.IdAt(p);
        if (id >= 0 && id < kFirstGlobalId)
            SetConnectionCounts(block + RecordOffset(static_cast<uint32_t>(id)), 0, 0);
    }
    for (int32_t i = 0; i < manager.connectionCount; ++i) {
        const ModuleConnection& c = manager.connections[i];
        const uint32_t source = c.SourceSlot();
        const uint32_t destination = c.destinationSlot;
        // Checked before RecordOffset is used, so a bad id never becomes an address in the block.
        // Rows before it have already been counted when -1 is returned.
        if (destination >= static_cast<uint32_t>(kFirstGlobalId) || source >= static_cast<uint32_t>(kModuleIds)) {
            if (errorWord)
                *errorWord = Error::Recount;
            return -1;
        }
        uint8_t* d = block + RecordOffset(destination);
        SetConnectionCounts(d, IncomingCount(d) + 1, OutgoingCount(d));
        // A global source has no count to raise, so such a row shows only at its destination.
        if (source < static_cast<uint32_t>(kFirstGlobalId)) {
            uint8_t* s = block + RecordOffset(source);
            SetConnectionCounts(s, IncomingCount(s), OutgoingCount(s) + 1);
        }
    }
    return 0;
}

} // namespace Norvane::Quillon

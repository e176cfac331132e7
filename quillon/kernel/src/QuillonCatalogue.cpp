/*
 * Describes the 32 fixed module ids through two constant tables and one switch over module kinds.
 * A module id is its row's position in the first table, so lookups by id index it directly, while
 * lookups by address or by kind scan it. The switch supplies the output codes, and both the output
 * queries here and the framework's catalogue take them from it. Record positions come from the
 * second table for ids 0-26 and from arithmetic for the rest.
 */
#include "QuillonCatalogue.h"

namespace Norvane::Quillon {

namespace {

// Rows must stay in the order of the Id constants. The input runs cover counters 0-95 without gap
// or overlap: 0-5 belong to id 1, 6-11 to id 2, and so on to 90-94 for id 30, while the last
// counter, 95, goes to id 7. Different kinds may share a pool, as Lfo and MiniMixer do with pool
// 2.
constexpr ModuleInfo kModules[kModuleIds] = {
    {kVoiceScope, Kind::NoteInput, 0, -1, 0, 2},      {kVoiceScope, Kind::Envelope, 0, 0, 6, 1},
    {kVoiceScope, Kind::Envelope, 1, 6, 6, 1},        {kVoiceScope, Kind::OutputStage, 0, 12, 4, 1},
    {kVoiceScope, Kind::Lfo, 0, 16, 4, 2},            {kVoiceScope, Kind::MiniMixer, 0, 20, 6, 2},
    {kVoiceScope, Kind::Filter, 0, 26, 5, 5},         {kVoiceScope, Kind::KbdFollow, 0, 95, 1, 7},
    {kVoiceScope, Kind::VoiceModulator, 0, 31, 1, 6}, {kVoiceScope, Kind::Kind63, 0, 32, 5, 0},
    {kVoiceScope, Kind::OffsetUnit, 0, 37, 3, 3},     {kVoiceScope, Kind::OffsetUnit, 1, 40, 3, 3},
    {kVoiceScope, Kind::Oscillator, 0, 43, 6, 4},     {kVoiceScope, Kind::Oscillator, 1, 49, 6, 4},
    {kVoiceScope, Kind::Oscillator, 2, 55, 6, 4},     {kProgramScope, Kind::ProgramGate, 0, -1, 0, 0},
    {kProgramScope, Kind::Lfo, 0, 61, 4, 2},          {kProgramScope, Kind::Chorus, 0, 65, 6, -1},
    {kProgramScope, Kind::Delay, 0, 71, 2, -1},       {kProgramScope, Kind::Distortion, 0, 73, 2, -1},
    {kProgramScope, Kind::SynthOutput, 0, 75, 2, -1}, {kProgramScope, Kind::ProgramHeader, 0, -1, 0, -1},
    {kProgramScope, Kind::ProgInputs, 0, -1, 0, 3},   {kProgramScope, Kind::ConnectionArea, 0, -1, 0, -1},
    {kProgramScope, Kind::Arpeggio, 0, -1, 0, -1},    {kProgramScope, Kind::Kind63, 0, 77, 5, 0},
    {kProgramScope, Kind::Tuning, 0, -1, 0, -1},      {kGlobalScope, Kind::Global10, 0, -1, 0, -1},
    {kGlobalScope, Kind::Multi, 0, 82, 8, -1},        {kGlobalScope, Kind::Kind55, 0, -1, 0, -1},
    {kGlobalScope, Kind::Kind63, 0, 90, 5, 0},        {kGlobalScope, Kind::GlobalSettings, 0, -1, 0, -1},
};

// Records of ids 0-26 in the program block.
constexpr uint32_t kProgramOffsets[27] = {256,  336,  408,  480,   528,   584,   624,   656,   8936,
                                          9736, 9752, 9784, 9816,  9864,  9912,  9960,  9984,  10040,
                                          10104, 10176, 10216, 10240, 10280, 10320, 12264, 12296, 12312};

ModuleOutputPorts Ports(uint8_t kind)
{
    ModuleOutputPorts p;
    // Gives outputs first to last the same code and raises the count to last + 1, so NoteInput's
    // three calls end with a count of 10.
    auto fill = [&p](uint32_t first, uint32_t last, uint8_t code) {
        for (uint32_t i = first; i <= last; ++i)
            p.codes[i] = code;
        if (last + 1 > p.count)
            p.count = static_cast<uint8_t>(last + 1);
    };
    switch (kind) {
    case Kind::ProgramGate:
        fill(0, 0, 4);
        break;
    case Kind::NoteInput:
        fill(0, 0, 4);
        fill(1, 5, 3);
        fill(6, 9, 4);
        break;
    case Kind::Envelope:
        fill(0, 0, 0);
        fill(1, 1, 4);
        break;
    case Kind::OutputStage:
        fill(0, 1, 1);
        break;
    case Kind::Lfo:
    case Kind::OffsetUnit:
        fill(0, 0, 3);
        break;
    case Kind::MiniMixer:
    case Kind::Filter:
        fill(0, 0, 1);
        break;
    case Kind::Chorus:
    case Kind::Delay:
    case Kind::Distortion:
    case Kind::SynthOutput:
    case Kind::Multi:
        fill(0, 1, 1);
        break;
    case Kind::KbdFollow:
    case Kind::VoiceModulator:
        fill(0, 15, 3);
        break;
    case Kind::ProgInputs:
        fill(0, 4, 3);
        break;
    case Kind::Oscillator:
        fill(0, 0, 1);
        fill(1, 1, 5);
        break;
    default:
        break;
    }
    return p;
}

// Rows of the same kind agree on their pool (both Envelope rows hold 1), so the first match
// settles it. The answer -1 covers embedded kinds as well as kinds without a row.
int PoolOfKind(uint8_t kind)
{
    for (const ModuleInfo& m : kModules)
        if (m.kind == kind && m.pool >= 0)
            return m.pool;
    return -1;
}

SlotCatalogue MakeCatalogue()
{
    SlotCatalogue c;
    c.slotCount = kModuleIds;
    c.inputCounterCount = kInputCounters;
    for (int id = 0; id < kModuleIds; ++id)
        c.slots[id] = {static_cast<SlotKind>(kModules[id].scope), kModules[id].kind, kModules[id].inputBase,
                       kModules[id].inputs};
    c.outputPorts = &Ports;
    c.poolOfType = &PoolOfKind;
    return c;
}

} // namespace

const ModuleInfo* ModuleInfoOf(uint32_t id)
{
    return id < static_cast<uint32_t>(kModuleIds) ? &kModules[id] : nullptr;
}

// Scope has to be part of the address: kind 8, instance 0 is id 4 in the voice scope but id 16 in
// the program scope.
int ResolveModule(uint32_t scope, uint32_t kind, uint32_t instance)
{
    for (int id = 0; id < kModuleIds; ++id)
        if (kModules[id].scope == scope && kModules[id].kind == kind && kModules[id].instance == instance)
            return id;
    return -1;
}

const SlotCatalogue& QuillonSlotCatalogue()
{
    static const SlotCatalogue catalogue = MakeCatalogue();
    return catalogue;
}

int OutputCode(uint32_t kind, uint32_t output)
{
    // Tested before the cast to eight bits, which would otherwise turn kind 262 into 6 and answer
    // for an envelope.
    if (kind > 0xFF)
        return -1;
    const ModuleOutputPorts p = Ports(static_cast<uint8_t>(kind));
    return output < p.count ? p.codes[output] : -1;
}

uint32_t OutputCount(uint32_t kind)
{
    return kind > 0xFF ? 0 : Ports(static_cast<uint8_t>(kind)).count;
}

void PackedOutputCodes(uint32_t kind, uint32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    const uint32_t n = OutputCount(kind);
    // Ten 3-bit codes fill 30 bits of a word, starting from the last word. Output 12 of a
    // 16-output kind lands in out[2] at bit 6.
    for (uint32_t i = 0; i < n; ++i)
        out[3 - i / 10] |= static_cast<uint32_t>(OutputCode(kind, i) & 7) << (3 * (i % 10));
}

uint32_t RecordOffset(uint32_t id)
{
    if (id < 27)
        return kProgramOffsets[id];
    // Must come before the general case, which would place id 28 at byte 384 instead of over the
    // global table.
    if (id == Id::Multi)
        return kMultiRecordOffset;
    // Id 29 gives 256 + 2 * 128 = 512.
    if (id < static_cast<uint32_t>(kModuleIds))
        return kGlobalTableWords * 4 + (id - 27) * kGlobalRecordBytes;
    return 0;
}

uint32_t RecordBytes(uint32_t id)
{
    // The size is the distance to the next record, so the offsets must ascend with the id. Id 23
    // gets 12264 - 10320 = 1944 bytes: six leading words and 80 connections of 24 bytes.
    if (id < 26)
        return kProgramOffsets[id + 1] - kProgramOffsets[id];
    if (id == 26)
        return kProgramBlockBytes - kProgramOffsets[26];
    if (id < static_cast<uint32_t>(kModuleIds))
        return kGlobalRecordBytes;
    return 0;
}

} // namespace Norvane::Quillon

/*
 * Builds connection descriptors from constant tables, in two ways. The voice-programmer catalogue
 * is expanded once into full records, and the copy functions then transfer a chosen entry into the
 * caller's record and fill in its real source output. The matrix builder instead combines a source
 * row with a destination row and writes fresh descriptors into room supplied by the caller. Both
 * ways start from empty records and set the fields through WriteDescriptor.
 */
#include "QuillonConnectionCatalogues.h"

#include "QuillonCatalogue.h"

#include <cstring>

namespace Norvane::Quillon {

namespace {

struct Target {
    uint8_t module;
    uint8_t input;
};

// One catalogue entry before expansion. Its source is not stored, since every entry starts out
// from the voice modulator.
struct CatalogueRow {
    Target destination;
    int16_t amount;
};

// The order is part of the interface, because callers select by position: 0-23 are the primary
// entries and 24-29 the secondary ones. In SumModuleInputs an amount of 16256 scales to 1.0 and
// 677 to about 0.042.
constexpr CatalogueRow kCatalogue[kCatalogueEntries] = {
    {{12, 0}, 16256}, {{12, 0}, 16256}, {{12, 0}, 677},   {{12, 2}, 16256}, {{13, 0}, 16256}, {{13, 0}, 677},
    {{13, 2}, 16256}, {{6, 1}, 16256},  {{6, 2}, 16256},  {{6, 4}, 16256},  {{12, 3}, 16256}, {{13, 3}, 16256},
    {{14, 3}, 16256}, {{1, 1}, 16256},  {{1, 2}, 16256},  {{1, 4}, 16256},  {{2, 1}, 16256},  {{2, 2}, 16256},
    {{2, 4}, 16256},  {{4, 2}, 16256},  {{4, 1}, 16256},  {{10, 1}, 16256}, {{3, 2}, 16256},  {{3, 3}, 16256},
    {{14, 4}, 128},   {{14, 4}, 3072},  {{1, 3}, 16256},  {{13, 4}, 3072},  {{14, 4}, 3072},  {{2, 3}, 16256},
};

struct MatrixSource {
    uint8_t module;
    uint8_t output;
    uint8_t mode;
    uint8_t level; // 1: once per program, 0: per voice
};

// Indexed by the matrix source number. Row 0 is a placeholder that BuildMatrixConnections rejects
// before reading.
constexpr MatrixSource kSources[9] = {{0, 0, 0, 0},  {22, 2, 0, 1}, {22, 1, 0, 1}, {0, 5, 1, 0}, {22, 0, 1, 1},
                                      {1, 0, 0, 0}, {2, 0, 0, 0},  {4, 0, 1, 0},  {16, 0, 1, 1}};

// A requirement of 1 admits only sources with level 1. Up to three targets are stored, and count
// tells how many are valid.
struct MatrixDestination {
    uint8_t requirement;
    uint8_t count;
    Target targets[3];
};

// Indexed by the matrix destination number, with row 0 meaning no destination. Row 22, an input of
// the program-wide module 16, is the one that refuses per-voice sources.
constexpr MatrixDestination kDestinations[27] = {
    {0, 0, {}},
    {0, 3, {{12, 0}, {13, 0}, {14, 0}}},
    {0, 2, {{12, 2}, {13, 2}}},
    {0, 2, {{12, 0}, {14, 0}}},
    {0, 1, {{12, 2}}},
    {0, 1, {{13, 0}}},
    {0, 1, {{13, 2}}},
    {0, 1, {{14, 2}}},
    {0, 1, {{6, 1}}},
    {0, 1, {{6, 2}}},
    {0, 1, {{6, 4}}},
    {0, 1, {{12, 3}}},
    {0, 1, {{13, 3}}},
    {0, 1, {{14, 3}}},
    {0, 1, {{1, 1}}},
    {0, 2, {{1, 2}, {1, 3}}},
    {0, 1, {{1, 4}}},
    {0, 1, {{2, 1}}},
    {0, 2, {{2, 2}, {2, 3}}},
    {0, 1, {{2, 4}}},
    {0, 1, {{4, 2}}},
    {0, 1, {{4, 1}}},
    {1, 1, {{16, 2}}},
    {0, 1, {{10, 1}}},
    {0, 1, {{3, 2}}},
    {0, 1, {{3, 3}}},
    {0, 1, {{11, 1}}},
};

// The leading eight bytes of ones mark a connection slot as empty, as in the parameter blocks; the
// rest is zero.
ModuleConnection EmptyRecord()
{
    ModuleConnection c;
    std::memset(static_cast<void*>(&c), 0, sizeof(c));
    std::memset(static_cast<void*>(&c), 0xFF, 8);
    return c;
}

void CopyEntry(const ModuleConnection& from, ModuleConnection& to, uint32_t sourceOutput, bool keyboardFollow)
{
    std::memcpy(static_cast<void*>(&to), &from, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + 16, reinterpret_cast<const uint8_t*>(&from) + 16, 4);
    // The catalogue holds 255 as output, so bits 18-25 have to be replaced in each copy.
    to.word = (to.word & ~(0xFFu << 18)) | (sourceOutput & 0xFF) << 18;
    if (keyboardFollow)
        to.word = (to.word & ~(0xFFu << 10)) | static_cast<uint32_t>(Id::KbdFollow) << 10;
}

} // namespace

void WriteDescriptor(ModuleConnection& d, uint32_t signalKind, uint32_t mode, uint32_t modulationSlot,
                     uint32_t source, uint32_t output, uint32_t destination, uint32_t input, int16_t amount)
{
    // Kind takes bits 0-2, mode 4-5, modulation slot 6-9, source 10-17 and output 18-25. The masks
    // keep an oversized value from spilling into its neighbour.
    d.word = (d.word & 0xFC000000u) | (signalKind & 7) | (mode & 3) << 4 | (modulationSlot & 0xF) << 6 |
             (source & 0xFF) << 10 | (output & 0xFF) << 18;
    d.destinationSlot = static_cast<uint8_t>(destination);
    d.destinationInput = static_cast<uint8_t>(input);
    d.amount = amount;
    d.secondValue = 0;
}

const ModuleConnection* GetVoiceProgrammerCatalogue()
{
    static const struct Catalogue {
        ModuleConnection entries[kCatalogueEntries];
        Catalogue()
        {
            for (int i = 0; i < kCatalogueEntries; ++i) {
                entries[i] = EmptyRecord();
                // Signal kind 3 is the code of the voice modulator's outputs. Entries 20 and 21
                // use mode 0, the others mode 1. Modulation slot 0 sets these entries apart from
                // matrix connections, which use 1-8.
                WriteDescriptor(entries[i], 3, i == 20 || i == 21 ? 0 : 1, 0, Id::VoiceModulator, 255,
                                kCatalogue[i].destination.module, kCatalogue[i].destination.input,
                                kCatalogue[i].amount);
            }
        }
    } catalogue;
    return catalogue.entries;
}

void CopyCatalogueEntry(const ModuleConnection* catalogue, ModuleConnection& destination, uint32_t entry,
                        uint32_t sourceOutput, bool keyboardFollow)
{
    // Checked before anything is written, so the destination is unchanged when this throws.
    if (entry >= static_cast<uint32_t>(kPrimaryEntries) || !catalogue)
        throw UnknownConnection();
    CopyEntry(catalogue[entry], destination, sourceOutput, keyboardFollow);
}

void CopySecondaryCatalogueEntry(const ModuleConnection* catalogue, ModuleConnection& destination, uint32_t entry,
                                 uint32_t sourceOutput, bool keyboardFollow)
{
    if (entry >= static_cast<uint32_t>(kSecondaryEntries) || !catalogue)
        throw UnknownConnection();
    // Entry 0 here is catalogue row 24, which connects to input 4 of module 14.
    CopyEntry(catalogue[kPrimaryEntries + entry], destination, sourceOutput, keyboardFollow);
}

MatrixRecords::MatrixRecords()
{
    for (ModuleConnection& r : records)
        r = EmptyRecord();
}

// Source 8 to destination 2 in slot 3 yields two records, both from output 0 of module 10 with
// mode 1 and modulation slot 4, going to input 2 of modules 12 and 13. The result points into
// room, so it is valid only as long as room lives and is not rebuilt.
MatrixConnections BuildMatrixConnections(uint32_t source, uint32_t destination, uint32_t slot, MatrixRecords& room)
{
    if (destination == 0 || destination > 26 || slot >= 8 || source == 0 || source > 8)
        return {};
    const MatrixDestination& d = kDestinations[destination];
    if (d.count > kMatrixBufferEntries)
        return {};
    const MatrixSource& s = kSources[source];
    if (s.level < d.requirement)
        return {};
    uint32_t module = s.module;
    uint32_t output = s.output;
    uint32_t mode = s.mode;
    if (source == 8 && d.requirement == 0) {
        // The program-wide LFO2 reaches per-voice destinations through the
        // first modulation offset unit.
        module = Id::Offset1;
        output = 0;
        mode = 1;
    }
    // Looked up after the rerouting above, so the signal kind is that of the module actually
    // connected.
    const ModuleInfo* info = ModuleInfoOf(module);
    const int code = info ? OutputCode(info->kind, output) : -1;
    const uint32_t signalKind = static_cast<uint32_t>(code < 0 ? 0 : code) & 7;
    // The amount is left at 0.
    for (uint32_t i = 0; i < d.count; ++i)
        WriteDescriptor(room.records[i], signalKind, mode, slot + 1, module, output, d.targets[i].module,
                        d.targets[i].input, 0);
    return {static_cast<int>(d.count), room.records};
}

} // namespace Norvane::Quillon

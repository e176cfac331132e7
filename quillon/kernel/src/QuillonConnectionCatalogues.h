#pragma once
// Connection descriptors that the parameter mapper sends: the voice-programmer
// catalogue (24 primary and 6 secondary entries from the voice modulator) and
// the modulation-matrix lists (for each matrix source and destination, the
// descriptors that connect them).

#include "ModuleConnection.h"

#include <cstdint>
#include <exception>

namespace Norvane::Quillon {

constexpr int kCatalogueEntries = 30;
constexpr int kPrimaryEntries = 24;
constexpr int kSecondaryEntries = 6;
constexpr int kMatrixBufferEntries = 4;

// Writes a descriptor's fields; bits 26-31 of the first word and bytes 6-15
// keep what the record held.
void WriteDescriptor(ModuleConnection& d, uint32_t signalKind, uint32_t mode, uint32_t modulationSlot,
                     uint32_t source, uint32_t output, uint32_t destination, uint32_t input, int16_t amount);

// The thrown failure of the catalogue copies: "connection non connue".
class UnknownConnection : public std::exception {
  public:
    const char* what() const noexcept override { return "connection non connue"; }
};

// The process-wide catalogue, built on first use.
const ModuleConnection* GetVoiceProgrammerCatalogue();
// Copies bytes 0-7 and 16-19 of entry 0-23 into destination, with the source
// output set and, with the flag, the keyboard-follow transformer as source.
void CopyCatalogueEntry(const ModuleConnection* catalogue, ModuleConnection& destination, uint32_t entry,
                        uint32_t sourceOutput, bool keyboardFollow);
void CopySecondaryCatalogueEntry(const ModuleConnection* catalogue, ModuleConnection& destination, uint32_t entry,
                                 uint32_t sourceOutput, bool keyboardFollow);

struct MatrixConnections {
    int count = 0;
    ModuleConnection* records = nullptr;
};
// The caller's room for the records of one matrix slot, each starting as an
// empty record (no allocation: it lives where the caller puts it).
struct MatrixRecords {
    ModuleConnection records[kMatrixBufferEntries];
    MatrixRecords();
};
// Source 1-8, destination 0-26, slot 0-7; count 0 and no records when there is
// nothing to connect. The records are written into `room`, which each caller
// owns, so instances on different threads never share them.
MatrixConnections BuildMatrixConnections(uint32_t source, uint32_t destination, uint32_t slot, MatrixRecords& room);

} // namespace Norvane::Quillon

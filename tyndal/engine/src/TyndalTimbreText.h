// The one text format of a timbre: the engine's state chunk and the content
// of the timbre library's entry files. The writer stores only what differs
// from the default timbre, as plain values in display units; the reader starts
// from the defaults and accepts older texts through the header's feature flags.
#pragma once

#include "TyndalState.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>

namespace Tyndal {

constexpr const char* kTimbreTextTag = "TyndalVirtualInstrumentTimbreVersion000";
constexpr int kTimbreTextVersion = 4;
constexpr uint32_t kAllPartials = 0xFFF;

// The text of a timbre. On entry *size is the capacity of `buffer`; on return
// the length of the whole text. Each line is appended to the buffer only when
// it fits whole, and written to `file` when one is given. False only when a
// buffer was given and the text did not fit.
bool WriteTimbreText(const TyndalTimbre& timbre, int32_t* size, char* buffer, std::ostream* file);

// How a read ended.
struct TyndalTextResult {
    bool ok = false;        // header accepted and records applied
    bool complete = false;  // every line parsed and the text ends with a line end
    int line = 0;           // the line that stopped the reading (1-based), 0 when none
    const char* error = ""; // what was wrong, for the log
};

// Reads a text into `timbre`. Mask 0xFFF loads the whole timbre; any other
// mask loads only the records of the partials whose bits are set.
bool ReadTimbreText(TyndalTimbre& timbre, uint32_t mask, std::istream& in, TyndalTextResult* result = nullptr);

// A read-only stream buffer over a block of memory.
class TyndalMemoryStreamBuffer : public std::streambuf {
public:
    TyndalMemoryStreamBuffer(const void* data, int size)
    {
        char* p = const_cast<char*>(static_cast<const char*>(data));
        setg(p, p, p + (size > 0 && data != nullptr ? size : 0));
    }
};

// The label lists of modulator sources and destinations (65 entries, "" for empty).
const char* SourceLabel(int code);
const char* DestinationLabel(int code);

// Copies every stored value, the name and the description of one timbre into another.
void CopyTimbreValues(TyndalTimbre& to, const TyndalTimbre& from);

} // namespace Tyndal

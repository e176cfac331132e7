#pragma once
// The modular synthesizer's 874 parameters by index. The index is the
// parameter's identifier everywhere; the plug-in binds its own parameters to
// ours by these names, so they are reproduced exactly, case included.
//
// The table is constant data generated at build time from
// pelloran/params/ParamNames.txt; every query here reads only it and the
// caller's record, so any thread may call them at any time.
#include <Processor/IProcessor.h>

#include <cstdint>

namespace Norvane::Pelloran {

inline constexpr uint32_t kParameterCount = 874;
inline constexpr uint32_t kParamNameSize = 30; // longest name (29) and its zero

// Parameters with a role of their own.
inline constexpr uint32_t kParamTooltipText = 826;   // data parameter of kTooltipDataSize bytes
inline constexpr uint32_t kParamTooltipUpdate = 827; // value: the index whose text becomes the tooltip
inline constexpr uint32_t kParamPresetLoading = 828;
inline constexpr uint64_t kTooltipDataSize = 256;

extern const char kParamNameTable[kParameterCount][kParamNameSize];

// The name of index, or null above the table.
const char* ParamName(uint32_t index);

// Copies index's name and its terminating zero to out (at most 30 bytes) and
// answers true; above 873 writes nothing and answers false.
bool GetParamName(uint32_t index, char* out);

// The processor's information queries. Only the name, and for the tooltip the
// data type and size, are written; every other field keeps the caller's value.
// An index above 873 answers false and leaves the record alone (the by-index
// form has stored the identifier already).
bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info);
bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info);

} // namespace Norvane::Pelloran

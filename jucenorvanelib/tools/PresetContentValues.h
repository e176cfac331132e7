#pragma once
// What the preset tools take from the loaded content: the tables, the values
// a saved preset holds, the slot choice of a host preset's part.
#include "Params/InstrumentParamDesc.h"
#include "Preset/PresetData.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

// Loads a content file into the descriptor tables (0: the host product).
// Throws std::runtime_error when the content reader refuses it.
void LoadPresetContent(int32_t product, const std::string& path);
// The loaded table of a product; throws std::runtime_error without one.
const WrapperLib::InstrumentParamDesc& GetContentTable(int32_t product);
// Every value a saved preset of the table holds, at the content's defaults,
// under prefix + the parameter name.
void AddContentDefaults(const WrapperLib::InstrumentParamDesc& table, const std::string& prefix, PresetData& preset);
// Sets "SlotChoice<slot>" of a host preset to the instrument part; false when
// the host content has no such choice or does not offer the part.
bool SelectSlotChoice(const WrapperLib::InstrumentParamDesc& hostTable, int slot, int32_t part, PresetData& preset);

} // namespace Norvane::JuceNorvaneLib

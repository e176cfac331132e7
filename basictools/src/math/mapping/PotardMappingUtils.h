#pragma once
// Creates knob curves from their specification text ("linear", "Exp(8)",
// "BipolarVariableCenterInvPow(2,0.3)"...) and shares them through one registry.
#include "math/mapping/IPotardMapping.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

namespace Norvane::MappingTools {

using MappingRegistry = std::map<std::string, std::unique_ptr<IPotardMapping>>;

// Source location reported by the factory's exceptions.
inline constexpr const char* kPotardMappingUtilsFile = "basictools/src/math/mapping/PotardMappingUtils.h";

// Returns the registry's curve for the text, creating it on first request.
// Throws CException for a malformed text or one that no curve kind matches;
// nothing is stored then. Safe to call from several threads.
IPotardMapping* GetPotardMapping(const std::string& specification);
// The registry itself. Code that reads or changes it directly holds
// GetMappingRegistryMutex() (shared for reading, exclusive for changing).
MappingRegistry& GetMappingRegistry();
std::shared_mutex& GetMappingRegistryMutex();
// Inserts a curve made elsewhere (table curves); the registry owns it. When the
// text is already registered, the registered curve stays (owners may point at
// it) and is returned; the new one is dropped.
IPotardMapping* RegisterPotardMapping(const std::string& specification, std::unique_ptr<IPotardMapping> curve);
// The text before the last "(", or the whole text when it has none.
std::string GetMappingType(const std::string& specification);
// Reads "Type(order)" or "Type(order,centre)"; order defaults to 1, centre to
// 0.5. Throws std::invalid_argument or std::out_of_range for an argument that
// is no number or out of the float range, and std::invalid_argument when the
// text after "(" does not end with ")".
void ParseMappingArgs(const std::string& specification, float& order, float& centre);

} // namespace Norvane::MappingTools

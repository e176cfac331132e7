#pragma once
// Creates knob curves from their specification text ("linear", "Exp(8)",
// "BipolarVariableCenterInvPow(2,0.3)"...) and shares them through one registry.
#include "math/mapping/IPotardMapping.h"

#include <map>
#include <memory>
#include <string>

namespace Norvane::MappingTools {

using MappingRegistry = std::map<std::string, std::unique_ptr<IPotardMapping>>;

// Throws CException for a malformed text or one that no curve kind matches.
IPotardMapping* GetPotardMapping(const std::string& specification);
MappingRegistry& GetMappingRegistry();
// Inserts a curve made elsewhere (table curves); the registry owns it.
IPotardMapping* RegisterPotardMapping(const std::string& specification, std::unique_ptr<IPotardMapping> curve);
std::string GetMappingType(const std::string& specification);
void ParseMappingArgs(const std::string& specification, float& order, float& centre);

} // namespace Norvane::MappingTools

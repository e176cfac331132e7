// Stand-in for the knob-curve library until it lands on main; removed then.
#include "CException.h"
#include "math/mapping/Mapping.h"
#include "math/mapping/PotardMappingUtils.h"

namespace Norvane::MappingTools {
namespace {
// Hands every value back unchanged in both directions, so a named curve has no effect beyond its
// name and its absolute flag.
class StubCurve : public IPotardMapping {
public:
    StubCurve(const std::string& name, bool absolute) : IPotardMapping(name), mAbsolute(absolute) {}
    float PositionToValue(float p) const override { return p; }
    float ValueToPosition(float v) const override { return v; }
    bool IsAbsolute() const override { return mAbsolute; }
    bool mAbsolute;
};
} // namespace
MappingRegistry& GetMappingRegistry()
{
    // Built on the first call and shared by all callers afterwards.
    static MappingRegistry registry;
    return registry;
}
// Creates a curve on the first request for its spec and returns the same object from then on. The
// registry owns it, so callers must not delete the pointer.
IPotardMapping* GetPotardMapping(const std::string& spec)
{
    auto& registry = GetMappingRegistry();
    auto it = registry.find(spec);
    if (it != registry.end())
        return it->second.get();
    // The rfind test accepts any spec that begins with "Exp". Other unknown specs throw before the
    // insertion, so they leave no entry behind.
    if (spec != "linear" && spec.rfind("Exp", 0) != 0 && spec != "InvX" && spec != "Table")
        throw CException("Unknown mapping " + spec, __FILE__, __LINE__);
    return registry.emplace(spec, std::make_unique<StubCurve>(spec, spec == "Table")).first->second.get();
}
Mapping::Mapping() = default;
Mapping::Mapping(float min, float max, int p, int p2, IPotardMapping* c)
    : mMin(min), mMax(max), mPrecision(p), mSecondPrecision(p2), mCurve(c) {}
// Range and curve play no part: 0.5 gives 0.5 whatever mMin and mMax hold.
float Mapping::ValueToPosition(float v) const { return v; }
float Mapping::PositionToValue(float p) const { return p; }
std::string Mapping::FormatValue(float v, bool) const { return std::to_string(v); }
} // namespace Norvane::MappingTools

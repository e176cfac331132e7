/*
 * Turns a curve index into a newly allocated curve object, with null as the answer for an index
 * that has none. The derived factory adds one reserved index and is reached through a shared
 * instance.
 */
#include "PotardMappingFactory.h"

#include "math/mapping/PotardMappings.h"

#include <memory>
#include <mutex>

namespace Norvane::Processor {

using namespace Norvane::MappingTools;

IPotardMapping* PotardMappingFactory::CreateMapping(int32_t index)
{
    static constexpr float kExp[] = {1.0f, 3.0f, 5.0f, 6.5f, -1.0f, -3.0f, -5.0f};
    static constexpr float kBipolarExp[] = {-1.0f, -3.0f, -5.0f};
    switch (index) {
    case 0:
        return new LinearPotardMapping("linear");
    case 1:
        return new PolynomialPotardMapping("X", 2.0f);
    case 2:
        return new PolynomialPotardMapping("X", 3.0f);
    case 3:
        return new BipolarPolynomialPotardMapping("BipolarX", 2.0f);
    case 4:
        return new BipolarPolynomialPotardMapping("BipolarX", 3.0f);
    case 5:
        return new InvPolynomialPotardMapping("InvX", 3.0f);
    default:
        break;
    }
    // The subtraction maps the index onto the array, so index 10 reads kExp[3], which is 6.5.
    // Index 6 falls between the two groups and ends at null, as do negative indices and those
    // above 16.
    if (index >= 7 && index <= 13)
        return new ExponentialPotardMapping("Exp", kExp[index - 7]);
    if (index >= 14 && index <= 16)
        return new BipolarExpPotardMapping("BipolarExp", kBipolarExp[index - 14]);
    return nullptr;
}

IPotardMapping* BrisantPotardMappingFactory::CreateMapping(int32_t index)
{
    if (index == kExtraCurveIndex)
        return nullptr;
    return PotardMappingFactory::CreateMapping(index);
}

BrisantPotardMappingFactory& BrisantPotardMappingFactory::Instance()
{
    static std::once_flag once;
    static std::unique_ptr<BrisantPotardMappingFactory> factory;
    // Concurrent first callers wait here until the one construction is done, so the dereference
    // below finds an object.
    std::call_once(once, [] { factory = std::make_unique<BrisantPotardMappingFactory>(); });
    return *factory;
}

} // namespace Norvane::Processor

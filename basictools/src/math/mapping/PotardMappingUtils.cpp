/*
 * Turns a specification text into a curve object and keeps one shared instance per text.
 * GetPotardMapping looks the text up under a shared lock and, if it is absent, builds the curve
 * under the exclusive lock with CreatePotardMapping, which splits the text with GetMappingType and
 * ParseMappingArgs. The key is the literal text, so "Exp(8)" and "Exp(8.0)" are two entries.
 * Callers get plain pointers while the registry keeps ownership.
 */
#include "math/mapping/PotardMappingUtils.h"

#include "CException.h"
#include "math/mapping/PotardMappings.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace Norvane::MappingTools {

namespace {

// Always throws. CreatePotardMapping relies on that: it goes on after each call as if the check
// had passed.
void ThrowNotWellFormed(const std::string& specification)
{
    throw CException("Not well formed mapping tag " + specification +
                         " - Expected: Type(Order,Center), where order is a float and type can be "
                         "X,InvX,Exp,BipolarExp,BipolarX",
                     kPotardMappingUtilsFile, 124);
}

// An order of 0, an infinity or NaN makes the curve or its inverse divide by
// zero and give NaN over the whole range.
bool IsUsableOrder(float order)
{
    return std::isfinite(order) && order != 0.0f;
}

// The centre splits the range into two curves; at 0 or 1 one of them divides
// by zero.
bool IsUsableCentre(float centre)
{
    return std::isfinite(centre) && centre > 0.0f && centre < 1.0f;
}

// Builds the curve the text names, or throws. Runs under the registry's lock.
std::unique_ptr<IPotardMapping> CreatePotardMapping(const std::string& specification)
{
    const size_t open = specification.rfind('(');
    if (open != std::string::npos && specification.back() != ')')
        ThrowNotWellFormed(specification);

    // The kinds tested before ParseMappingArgs take no order or centre. Segments must come before
    // it, because its constructor reads a point list of its own from the text.
    const std::string type = GetMappingType(specification);
    if (type == "PotA")
        return std::make_unique<PotAMapping>(specification);
    if (type == "EnveloppeTime")
        return std::make_unique<EnveloppeTimeMapping>(specification);
    if (type == "MixerTime")
        return std::make_unique<MixerTimeMapping>(specification);
    if (type == "VuMeter")
        return std::make_unique<VuMeterMapping>(specification);
    if (type == DelaySampleTimeMapping::kName)
        return std::make_unique<DelaySampleTimeMapping>(specification);
    if (type == "Segments")
        return std::make_unique<SegmentsPotardMapping>(specification);

    float order = 1.0f;
    float centre = 0.5f;
    // std::stof reports an empty or oversized number with standard exceptions; they are turned
    // into CException here, so "Exp()" fails like any other malformed text.
    try {
        ParseMappingArgs(specification, order, centre);
    } catch (const std::exception&) {
        ThrowNotWellFormed(specification);
    }

    if (type == "linear")
        return std::make_unique<LinearPotardMapping>(specification);
    // The order is the number of steps here, and the constructor checks it more strictly than
    // IsUsableOrder would.
    if (type == "Steps")
        return std::make_unique<StepsPotardMapping>(specification, order);

    // The type is checked before the order, so an unknown type with order 0 is reported as not
    // found rather than as badly formed.
    const bool knownOrderedType = type == "X" || type == "InvX" || type == "Exp" || type == "BipolarExp" ||
                                  type == "BipolarX" || type == "BipolarVariableCenterInvPow";
    if (!knownOrderedType)
        throw CException("Potard Mapping not found " + specification, kPotardMappingUtilsFile, 179);
    if (!IsUsableOrder(order))
        ThrowNotWellFormed(specification);

    if (type == "X")
        return std::make_unique<PolynomialPotardMapping>(specification, order);
    if (type == "InvX")
        return std::make_unique<InvPolynomialPotardMapping>(specification, order);
    if (type == "Exp")
        return std::make_unique<ExponentialPotardMapping>(specification, order);
    if (type == "BipolarExp")
        return std::make_unique<BipolarExpPotardMapping>(specification, order);
    if (type == "BipolarX")
        return std::make_unique<BipolarPolynomialPotardMapping>(specification, order);
    // Only this curve uses the centre, so the other kinds accept whatever number stands there.
    if (!IsUsableCentre(centre))
        ThrowNotWellFormed(specification);
    return std::make_unique<BipolarVariableCenterInvPowPotardMapping>(specification, order, centre);
}

} // namespace

MappingRegistry& GetMappingRegistry()
{
    // A local static is built on the first call, in a thread-safe way, so curves can be requested
    // even while other static objects are being initialised.
    static MappingRegistry registry;
    return registry;
}

std::shared_mutex& GetMappingRegistryMutex()
{
    static std::shared_mutex mutex;
    return mutex;
}

IPotardMapping* GetPotardMapping(const std::string& specification)
{
    MappingRegistry& registry = GetMappingRegistry();
    {
        std::shared_lock lock(GetMappingRegistryMutex());
        auto found = registry.find(specification);
        if (found != registry.end())
            return found->second.get();
    }
    // A shared lock cannot be upgraded, so another thread may add the same text between the two
    // locks; hence the second search. The mutex is not recursive: building a curve must not call
    // GetPotardMapping.
    std::unique_lock lock(GetMappingRegistryMutex());
    auto found = registry.find(specification);
    if (found != registry.end())
        return found->second.get();
    // The curve is built before emplace runs, so an exception leaves the map unchanged. Later
    // insertions do not move the curve, and the returned pointer stays valid as long as its entry
    // does.
    auto inserted = registry.emplace(specification, CreatePotardMapping(specification));
    return inserted.first->second.get();
}

IPotardMapping* RegisterPotardMapping(const std::string& specification, std::unique_ptr<IPotardMapping> curve)
{
    std::unique_lock lock(GetMappingRegistryMutex());
    // try_emplace leaves curve untouched when the key exists; the unused object is then destroyed
    // with the parameter.
    auto inserted = GetMappingRegistry().try_emplace(specification, std::move(curve));
    return inserted.first->second.get();
}

std::string GetMappingType(const std::string& specification)
{
    const size_t open = specification.rfind('(');
    if (open == std::string::npos)
        return specification;
    return specification.substr(0, open);
}

void ParseMappingArgs(const std::string& specification, float& order, float& centre)
{
    order = 1.0f;
    centre = 0.5f;
    const size_t open = specification.rfind('(');
    if (open == std::string::npos)
        return;
    if (specification.back() != ')')
        throw std::invalid_argument("missing closing parenthesis");
    // Drops both parentheses: "Exp(8)" has size 6 and open 3, so one character, "8", remains.
    const std::string args = specification.substr(open + 1, specification.size() - open - 2);
    const size_t comma = args.rfind(',');
    if (comma != std::string::npos) {
        order = std::stof(args.substr(0, comma));
        centre = std::stof(args.substr(comma + 1));
    } else {
        order = std::stof(args);
    }
}

} // namespace Norvane::MappingTools

/*
 * Keeps parameter descriptions in one process-wide pool and uses them to convert between knob
 * positions and parameter values. A setter builds an edited description in a local copy, asks
 * Shared for the index of the equal pooled record and stores that index in the slot. Shared works
 * under the pool's mutex, while ValueAt and PositionOf reach the record through an atomic chunk
 * pointer without locking. A pooled record must not be edited in place, since other slots may
 * refer to it.
 */
#include "ModuleParameter.h"

#include "math/mapping/PotardMappingUtils.h"

#include <cmath>
#include <cstring>
#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace Norvane::dsp {

namespace {

float Clamp01(float p)
{
    if (!(p > 0.0f))
        return 0.0f; // also catches NaN
    return p < 1.0f ? p : 1.0f;
}

template <typename T> void HashIn(size_t& hash, const T& value)
{
    // Floats by their bits: -0 and 0 are different descriptions.
    uint64_t bits = 0;
    static_assert(sizeof(T) <= sizeof(bits));
    std::memcpy(&bits, &value, sizeof(T));
    hash ^= std::hash<uint64_t>()(bits) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}

// Bitwise comparison lets a NaN match itself. With == a description holding one would never be
// found again, and each request for it would add another record.
template <typename T> bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Covers the same fields as DescriptionEqual. A field added to the description belongs in both, or
// records that differ only there would be merged.
struct DescriptionHash {
    size_t operator()(const ParameterDescription* d) const
    {
        size_t hash = std::hash<std::string>()(d->name);
        HashIn(hash, d->curve);
        HashIn(hash, d->min);
        HashIn(hash, d->max);
        HashIn(hash, d->mapping.mMin);
        HashIn(hash, d->mapping.mMax);
        HashIn(hash, d->mapping.mPrecision);
        HashIn(hash, d->mapping.mSecondPrecision);
        HashIn(hash, d->mapping.mCurve);
        return hash;
    }
};

struct DescriptionEqual {
    bool operator()(const ParameterDescription* a, const ParameterDescription* b) const
    {
        return a->name == b->name && a->curve == b->curve && SameBits(a->min, b->min) && SameBits(a->max, b->max) &&
               SameBits(a->mapping.mMin, b->mapping.mMin) && SameBits(a->mapping.mMax, b->mapping.mMax) &&
               a->mapping.mPrecision == b->mapping.mPrecision &&
               a->mapping.mSecondPrecision == b->mapping.mSecondPrecision && a->mapping.mCurve == b->mapping.mCurve;
    }
};

// The process's descriptions, by index: chunks of records that are only ever
// added to, so a record stays where it is while the library is loaded. A
// chunk's pointer is published before any index into it is handed out.
constexpr uint32_t kChunkBits = 10;
// The low 10 bits of an index pick the slot and the bits above them the chunk: index 1030 is chunk
// 1, slot 6. With 4096 chunks the pool ends at 4194304 records.
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 4096;
std::atomic<ParameterDescription*> gChunks[kMaxChunks] = {};

// Does no range check, so the index must be one that Shared returned. The acquire load pairs with
// the release store there and makes the chunk's constructed records visible.
const ParameterDescription& Record(uint32_t index)
{
    return gChunks[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
}

struct DescriptionPool {
    ~DescriptionPool()
    {
        // A static ModuleParameter reaches the pool inside its own constructor, so the pool is
        // complete before it and destroyed after it.
        for (auto& chunk : gChunks)
            delete[] chunk.exchange(nullptr);
    }

    std::mutex lock;
    std::unordered_map<const ParameterDescription*, uint32_t, DescriptionHash, DescriptionEqual> index;
    uint32_t count = 0;
};

DescriptionPool& Pool()
{
    static DescriptionPool pool;
    return pool;
}

// Remembers the index after the first call, so later default-constructed slots don't take the
// pool's lock.
uint32_t DefaultDescription()
{
    static const uint32_t shared = ParameterDescription::Shared(ParameterDescription{});
    return shared;
}

ParameterDescription Named(std::string name)
{
    ParameterDescription d;
    d.name = std::move(name);
    return d;
}

} // namespace

uint32_t ParameterDescription::Shared(const ParameterDescription& description)
{
    DescriptionPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    const auto found = pool.index.find(&description);
    if (found != pool.index.end())
        return found->second;
    const uint32_t at = pool.count;
    const uint32_t chunk = at >> kChunkBits;
    if (chunk >= kMaxChunks)
        throw std::length_error("too many parameter descriptions");
    ParameterDescription* records = gChunks[chunk].load(std::memory_order_relaxed);
    if (!records) {
        records = new ParameterDescription[kChunkSize];
        gChunks[chunk].store(records, std::memory_order_release);
    }
    ParameterDescription& record = records[at & (kChunkSize - 1)];
    // Written after the chunk is published, yet no reader looks here, as this index has not been
    // handed out.
    record = description;
    // The key is the pooled record's address, not the caller's, whose object may be gone by the
    // next lookup.
    pool.index.emplace(&record, at);
    // Raised last: if emplace throws, the slot still counts as free and the next new description
    // overwrites it.
    pool.count = at + 1;
    return at;
}

const ParameterDescription& ParameterDescription::At(uint32_t index)
{
    return Record(index);
}

size_t ParameterDescription::SharedCount()
{
    DescriptionPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.count;
}

ModuleParameter::ModuleParameter() : mIndex(DefaultDescription()) {}

ModuleParameter::ModuleParameter(const ParameterDescription& description)
    : mIndex(ParameterDescription::Shared(description))
{
}

ModuleParameter::ModuleParameter(std::string parameterName) : ModuleParameter(Named(std::move(parameterName))) {}

ModuleParameter::ModuleParameter(std::string parameterName, int count) : ModuleParameter(Named(std::move(parameterName)))
{
    SetStepped(count);
}

ModuleParameter::ModuleParameter(std::string parameterName, float minimum, float maximum)
    : ModuleParameter(Named(std::move(parameterName)))
{
    SetCurve(kCurveLinear, minimum, maximum, 1.0f);
}

void ModuleParameter::SetStepped(int count)
{
    // Starts from defaults rather than from the current record, so an earlier range or knob curve
    // is dropped. Four values give max 3.
    ParameterDescription d;
    d.name = Record(mIndex).name;
    d.curve = kCurveStepped;
    d.max = static_cast<float>(count - 1);
    mIndex = ParameterDescription::Shared(d);
    value = 0.0f;
}

void ModuleParameter::SetName(std::string parameterName)
{
    ParameterDescription d = Record(mIndex);
    d.name = std::move(parameterName);
    mIndex = ParameterDescription::Shared(d);
}

std::string ModuleParameter::CurveText(int32_t kind, float a)
{
    return CurveText(kind, a, 0.5f);
}

// Numbers print with the stream's default six significant digits: kind 3 with 2 gives X(2), and
// arguments that differ only beyond those digits share one text.
std::string ModuleParameter::CurveText(int32_t kind, float a, float b)
{
    const char* curveName = nullptr;
    bool withArgument = true;
    switch (kind) {
    case kCurveLinear:
        curveName = "linear";
        withArgument = false;
        break;
    case kCurvePower:
        curveName = "X";
        break;
    case kCurveInversePower:
        curveName = "InvX";
        break;
    case kCurveExponential:
        curveName = "Exp";
        break;
    case kCurveBipolarExponential:
        curveName = "BipolarExp";
        break;
    case kCurveBipolarPower:
        curveName = "BipolarX";
        break;
    case kCurveBipolarInversePower:
        curveName = "BipolarVariableCenterInvPow";
        break;
    case kCurvePotA:
        curveName = "PotA";
        withArgument = false;
        break;
    case kCurveEnvelopeTime:
        curveName = "EnveloppeTime";
        withArgument = false;
        break;
    case kCurveMixerTime:
        curveName = "MixerTime";
        withArgument = false;
        break;
    default:
        return {};
    }
    if (!withArgument)
        return curveName;
    std::ostringstream text;
    text << curveName << '(' << a;
    if (kind == kCurveBipolarInversePower)
        text << ',' << b;
    text << ')';
    return text.str();
}

void ModuleParameter::SetCurve(int32_t kind, float minimum, float maximum, float a)
{
    SetCurve(kind, minimum, maximum, a, 0.5f);
}

void ModuleParameter::SetCurve(int32_t kind, float minimum, float maximum, float a, float b)
{
    // Works on a local copy, so if the curve factory throws, the slot keeps its old record and
    // value.
    ParameterDescription d = Record(mIndex);
    d.curve = kind;
    d.min = minimum;
    d.max = maximum;
    // Other kinds leave the mapping untouched. With kCurveKeepMapping, min and max change but
    // ValueAt goes on using the mapping's own range.
    if (kind >= kCurveLinear && kind <= kCurveMixerTime) {
        d.mapping.mCurve = MappingTools::GetPotardMapping(CurveText(kind, a, b));
        d.mapping.mMin = minimum;
        d.mapping.mMax = maximum;
        d.mapping.mPrecision = -1;
    }
    mIndex = ParameterDescription::Shared(d);
    value = minimum;
}

void ModuleParameter::SetPosition(float p)
{
    value = ValueAt(p);
}

float ModuleParameter::ValueAt(float p) const
{
    const ParameterDescription& d = Record(mIndex);
    if (d.curve == kCurveRaw)
        return p;
    if (d.curve == kCurveStepped) {
        // The step is used as a table index by its owners: kept within 0..max.
        float step = std::floor((d.max + 1.0f) * p);
        // The negated test also turns a NaN into step 0. With max 3, position 0.5 gives floor(4 *
        // 0.5) = 2, and position 1 gives 4, which the return limits to 3.
        if (!(step > 0.0f))
            step = 0.0f;
        return step < d.max ? step : d.max;
    }
    if (d.mapping.mCurve)
        return d.mapping.PositionToValue(p);
    return d.mapping.mMin + (d.mapping.mMax - d.mapping.mMin) * Clamp01(p);
}

float ModuleParameter::GetPosition() const
{
    return PositionOf(value);
}

float ModuleParameter::PositionOf(float v) const
{
    const ParameterDescription& d = Record(mIndex);
    if (d.curve == kCurveRaw)
        return v;
    // Dividing by max, not by the count, still survives the round trip: with max 3, step 2 gives
    // 0.667, and ValueAt takes floor(4 * 0.667) = 2.
    if (d.curve == kCurveStepped)
        return v / d.max;
    if (d.mapping.mCurve)
        return d.mapping.ValueToPosition(v);
    const float range = d.mapping.mMax - d.mapping.mMin;
    if (range == 0.0f)
        return 0.0f;
    // The range may run downwards, so the bounds are sorted before clamping. From 10 to 0, the
    // value 2.5 gives -7.5 / -10 = 0.75, and 12 is first limited to 10, giving 0.
    const float lo = std::fmin(d.mapping.mMin, d.mapping.mMax);
    const float hi = std::fmax(d.mapping.mMin, d.mapping.mMax);
    const float clamped = std::fmin(std::fmax(v, lo), hi);
    return Clamp01((clamped - d.mapping.mMin) / range);
}

} // namespace Norvane::dsp

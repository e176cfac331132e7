/*
 * Creates the curves that turn a knob position into a value and back. A requested kind is looked
 * up among the point tables first, then compared with the inverse-power curve, and otherwise
 * passed to the common factory. Table curves interpolate in constant arrays that live as long as
 * the program, so a curve keeps just a pointer and a count. Forward and inverse lookup read the
 * same points, so they undo each other up to rounding.
 */
#include "QuillonPotardMappingFactory.h"

#include "math/mapping/PotardMappings.h"

#include <memory>
#include <mutex>

namespace Norvane::Quillon {

namespace {

// Decay times over 0..14000: about 0, 80, 150, 350, 500, 700, 1000, 2520, 14000.
constexpr float kDecayPoints[] = {0.0f, 0.005714f, 0.010714f, 0.025f, 0.035714f, 0.05f, 0.071429f, 0.18f, 1.0f};
// Symmetric about its middle point, so the mixes pass through 0 at the centre.
constexpr float kMixPoints[] = {0.0f,  0.03f, 0.065f, 0.1f,  0.14f,  0.19f, 0.24f, 0.325f, 0.41f, 0.47f, 0.5f,
                                0.53f, 0.59f, 0.675f, 0.76f, 0.81f, 0.86f, 0.9f,  0.935f, 0.97f, 1.0f};
// Portamento times over 0..2000: 0, 10, 23, 36, 59, 82, 100, 120, 160, 500, 2000.
constexpr float kPortamentoPoints[] = {0.0f, 0.005f, 0.0115f, 0.018f, 0.0295f, 0.041f,
                                       0.05f, 0.06f, 0.08f, 0.25f, 1.0f};

constexpr float kVolumeCurveExponent = 0.5f;

} // namespace

float InverseTableLookup(float value, const float* points, int32_t count)
{
    // NaN fails every ordered comparison, so the negated test catches it here; later it would keep
    // the search below running past the end of the table.
    if (!(value > points[0]))
        return 0.0f;
    if (value >= points[count - 1])
        return 1.0f;
    int32_t i = 0;
    // The test against the last point guarantees a stop. A value equal to a point moves on to the
    // interval starting there, so span stays positive: 0.165 on the portamento points is halfway
    // from point 8 to 9 and gives 8.5 / 10 = 0.85.
    while (!(value < points[i + 1]))
        ++i;
    const float span = points[i + 1] - points[i];
    return (static_cast<float>(i) + (value - points[i]) / span) / static_cast<float>(count - 1);
}

TablePotardMapping::TablePotardMapping(const float* points, int32_t count)
    : IPotardMapping("table"), mPoints(points), mCount(count)
{
}

float TablePotardMapping::PositionToValue(float position) const
{
    if (position >= 1.0f)
        return mPoints[mCount - 1];
    // NaN lands here too; converting it to an integer further down would be undefined.
    if (!(position >= 0.0f))
        return mPoints[0];
    const float s = static_cast<float>(mCount - 1) * position;
    const auto i = static_cast<int32_t>(s);
    if (i >= mCount - 1)
        return mPoints[mCount - 1];
    const float f = s - static_cast<float>(i);
    return (1.0f - f) * mPoints[i] + f * mPoints[i + 1];
}

float TablePotardMapping::ValueToPosition(float value) const
{
    return InverseTableLookup(value, mPoints, mCount);
}

const float* CurveTable(int32_t kind, int32_t* count)
{
    // Taking the array by reference keeps its length for std::size; a pointer parameter would lose
    // it.
    auto answer = [count](const auto& points) {
        *count = static_cast<int32_t>(std::size(points));
        return static_cast<const float*>(points);
    };
    switch (kind) {
    case kDecayTableCurve:
        return answer(kDecayPoints);
    case kMixTableCurve:
        return answer(kMixPoints);
    case kPortamentoTableCurve:
        return answer(kPortamentoPoints);
    default:
        *count = 0;
        return nullptr;
    }
}

IPotardMapping* QuillonPotardMappingFactory::CreateMapping(int32_t kind)
{
    int32_t count = 0;
    if (const float* points = CurveTable(kind, &count))
        return new TablePotardMapping(points, count);
    if (kind == kVolumeCurve)
        return new MappingTools::BipolarVariableCenterInvPowPotardMapping("invpow", kVolumeCurveExponent,
                                                                         kVolumeCurveCentre);
    return PotardMappingFactory::CreateMapping(kind);
}

QuillonPotardMappingFactory& QuillonPotardMappingFactory::Instance()
{
    static std::once_flag once;
    static std::unique_ptr<QuillonPotardMappingFactory> factory;
    std::call_once(once, [] { factory = std::make_unique<QuillonPotardMappingFactory>(); });
    return *factory;
}

} // namespace Norvane::Quillon

/*
 * Builds six breakpoint tables on first use and evaluates seven knob curves from them, in both
 * directions. A curve keeps a pointer into a shared table plus its own value range, so two curves
 * may use one table. PositionToValue interpolates between neighbouring entries and scales the
 * result; ValueToPosition undoes the scaling and lets FindTablePosition search the same table.
 * RegisterTyndalPotardMappings puts one object per kind into the registry under its specification
 * text.
 */
#include "TyndalPotardMapping.h"

#include "CException.h"
#include "math/mapping/PotardMappingUtils.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Norvane::Tyndal {

namespace {

using Breakpoints = std::vector<std::pair<int, double>>;

// Entry i is the straight line between the breakpoints that enclose it,
// computed in double precision and stored as the nearest float.
std::vector<float> MakeTable(int intervals, const Breakpoints& points)
{
    std::vector<float> table(static_cast<size_t>(intervals) + 1);
    size_t segment = 0;
    for (int i = 0; i <= intervals; ++i) {
        // Since i only rises, segment never has to go back, and the size test keeps segment + 1
        // inside the list. Needs at least two points in rising order, from 0 to intervals. Entry
        // 875 of the first shape lies between 750 and 950: 10 + 10 * 125 / 200 = 16.25.
        while (segment + 2 < points.size() && i > points[segment + 1].first)
            ++segment;
        const auto [i0, v0] = points[segment];
        const auto [i1, v1] = points[segment + 1];
        const double v = v0 + (v1 - v0) * static_cast<double>(i - i0) / static_cast<double>(i1 - i0);
        table[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return table;
}

struct Shape {
    std::vector<float> mTable;
    int mIntervals;
};

const Shape& ShapeOf(int shape)
{
    // Built once, on the first call, and kept until the process ends; the curves hold raw pointers
    // into these vectors, so the tables must not be changed or moved.
    static const std::array<Shape, 6> shapes = {
        Shape{MakeTable(1250, {{0, 0.0}, {500, 5.0}, {750, 10.0}, {950, 20.0}, {1250, 50.0}}), 1250},
        Shape{MakeTable(1250, {{0, 1.0}, {1250, 2.25}}), 1250},
        Shape{MakeTable(1250, {{0, 0.375}, {625, 1.0}, {1250, 2.25}}), 1250},
        Shape{MakeTable(1000, {{0, 0.0}, {320, 0.08}, {560, 0.2}, {800, 0.5}, {1000, 1.0}}), 1000},
        Shape{MakeTable(1250, {{0, 0.0}, {500, 1.0}, {900, 5.0}, {1200, 20.0}, {1250, 25.0}}), 1250},
        Shape{MakeTable(1250, {{0, 0.0},
                               {250, 0.05},
                               {375, 0.1},
                               {475, 0.2},
                               {625, 0.5},
                               {750, 1.0},
                               {850, 2.0},
                               {950, 4.0},
                               {1100, 10.0},
                               {1200, 20.0},
                               {1250, 30.0}}),
              1250},
    };
    return shapes[static_cast<size_t>(shape)];
}

struct Kind {
    const char* mName;
    int mShape;
    float mMinimum;
    float mMaximum;
};

constexpr std::array<Kind, TyndalPotardMapping::kKindCount> kKinds = {{
    {"Tyndal50Herz", 0, 0.0f, 50.0f},
    {"TyndalDecayAdjust", 1, 1.0f, 2.25f},
    {"TyndalHarmonic", 2, 0.375f, 2.25f},
    {"Tyndal100_0", 3, 0.0f, 100.0f},
    {"Tyndal25_000Semitones", 4, 0.0f, 25.0f},
    {"Tyndal30_000", 5, 0.0f, 30.0f},
    // The same shape as Tyndal100_0: only the shape counts, the range is the kind's.
    {"Tyndal1000_5", 3, 0.0f, 1000.0f},
}};

} // namespace

const char* TyndalPotardMapping::TableName(int kind)
{
    return kind >= 0 && kind < kKindCount ? kKinds[static_cast<size_t>(kind)].mName : nullptr;
}

std::string TyndalPotardMapping::Specification(int kind)
{
    const char* name = TableName(kind);
    return name ? std::string("TyndalTable(") + name + ")" : std::string();
}

const float* TyndalPotardMapping::Table(int kind, int& intervals)
{
    // Cleared first, so a kind out of range leaves 0 intervals beside the null table.
    intervals = 0;
    if (kind < 0 || kind >= kKindCount)
        return nullptr;
    const Shape& shape = ShapeOf(kKinds[static_cast<size_t>(kind)].mShape);
    intervals = shape.mIntervals;
    return shape.mTable.data();
}

TyndalPotardMapping::TyndalPotardMapping(const std::string& specification, int kind) : IPotardMapping(specification)
{
    // Must come before the kKinds accesses below, which index with kind unchecked.
    if (kind < 0 || kind >= kKindCount)
        throw CException("Not well formed mapping tag " + specification +
                             " - Expected: TyndalTable(table), where table can be Tyndal50Herz, TyndalDecayAdjust, "
                             "TyndalHarmonic, Tyndal100_0, Tyndal25_000Semitones or Tyndal30_000",
                         __FILE__, __LINE__);
    int intervals = 0;
    mTable = Table(kind, intervals);
    mIntervals = static_cast<float>(intervals);
    mMinimum = kKinds[static_cast<size_t>(kind)].mMinimum;
    mMaximum = kKinds[static_cast<size_t>(kind)].mMaximum;
}

float TyndalPotardMapping::PositionToValue(float position) const
{
    float a = 0.0f;
    const int last = static_cast<int>(mIntervals);
    if (position >= 1.0f) {
        a = 1.0f;
    } else if (position > 0.0f) {
        // For Tyndal50Herz, position 0.7 gives x = 875, entry 16.25, a = 0.325 and the value
        // 16.25. For Tyndal1000_5, position 0.5 reads entry 500, 0.17, and gives 170.
        const float x = mIntervals * position;
        int i = static_cast<int>(x);
        // A position just below 1 can round x up to the last index.
        if (i >= last)
            i = last - 1;
        const float v = mTable[i] + (mTable[i + 1] - mTable[i]) * (x - static_cast<float>(i));
        // Maps the first entry to 0 and the last to 1, so tables that start at 1.0 or 0.375 still
        // reach the kind's minimum at position 0.
        a = (v - mTable[0]) / (mTable[last] - mTable[0]);
    }
    // NaN fails both tests above and gives the minimum.
    return mMinimum + (mMaximum - mMinimum) * a;
}

float TyndalPotardMapping::ValueToPosition(float value) const
{
    const float span = mMaximum - mMinimum;
    const float t = span != 0.0f ? (value - mMinimum) / span : 0.0f;
    return FindTablePosition(t);
}

float TyndalPotardMapping::FindTablePosition(float t) const
{
    if (t >= 1.0f)
        return 1.0f;
    // Written as a negation so that NaN also ends here instead of entering the search.
    if (!(t > 0.0f))
        return 0.0f;
    const int n = static_cast<int>(mIntervals);
    const float d = mTable[0] + (mTable[n] - mTable[0]) * t;
    int step = 1;
    // Finds the largest power of two that is still a valid index: 1024 for 1250 intervals, 512 for
    // 1000.
    while (step * 2 < n + 1)
        step *= 2;
    int g = step;
    float best = std::fabs(mTable[g] - d);
    if (best == 0.0f)
        return static_cast<float>(g) / mIntervals;
    // Binary walk that moves only to a strictly nearer entry.
    while (step > 0) {
        // Relies on strictly rising entries: each halving then leaves g less than one step from
        // the target's place, so it ends next to it. In the first shape, 16.25 leads from 1024
        // over 512, 768, 896 and 864 down to 875.
        const int lo = g - step;
        const int hi = g + step;
        if (lo >= 0 && std::fabs(mTable[lo] - d) < best) {
            g = lo;
            best = std::fabs(mTable[lo] - d);
            if (best == 0.0f)
                return static_cast<float>(lo) / mIntervals;
        } else if (hi <= n && std::fabs(mTable[hi] - d) < best) {
            g = hi;
            best = std::fabs(mTable[hi] - d);
            if (best == 0.0f)
                return static_cast<float>(hi) / mIntervals;
        }
        step >>= 1;
    }
    // The nearest entry may lie above d, but the interpolation starts from the one below. In the
    // first shape 5.018 is nearest to entry 501 (5.02), so g becomes 500 and the result is 500.9 /
    // 1250.
    if (d < mTable[g]) {
        if (g == 0)
            return 0.0f;
        g -= 1;
    }
    // The last entry has no right neighbour to interpolate towards.
    if (g >= n)
        return 1.0f;
    return (static_cast<float>(g) + (d - mTable[g]) / (mTable[g + 1] - mTable[g])) / mIntervals;
}

void RegisterTyndalPotardMappings()
{
    // The registry keeps a curve already registered under the key: a
    // parameter of another instance may still point at it, so it is never
    // freed while the process runs.
    for (int kind = 0; kind < TyndalPotardMapping::kKindCount; ++kind) {
        // The same text is the registry key and the curve's name, so a lookup by key returns a
        // curve whose GetName matches.
        const std::string key = TyndalPotardMapping::Specification(kind);
        MappingTools::RegisterPotardMapping(key, std::make_unique<TyndalPotardMapping>(key, kind));
    }
}

} // namespace Norvane::Tyndal

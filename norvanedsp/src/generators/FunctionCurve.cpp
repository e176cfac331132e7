/*
 * Keeps a curve of points with random displacements and evaluates it at a position. Once the
 * points have moved, LimitRandomX fits the old displacements between the neighbours and Update
 * refreshes coordinates and segment caches; Randomize works from those, so it follows Update.
 * Evaluate reads only this stored state. The caller passes the index of the last point each time,
 * and it may be at most 15.
 */
#include "generators/FunctionCurve.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

float FunctionCurve::WorkingX(const Points& p, int k, int last)
{
    // The first point always sits at 0 and the last at 1, whatever their
    // parameters hold; widths and limits are taken from where the points are.
    if (k == 0)
        return 0.0f;
    if (k == last)
        return 1.0f;
    return p.x[k];
}

void FunctionCurve::LimitRandomX(const Points& p, int last)
{
    for (int k = 1; k < last; ++k) {
        // Working left to right, the left neighbour is already limited while the right one still
        // has its old displacement. With neighbours at 0.2 and 0.6, a point at 0.5 displaced by
        // 0.3 is held to 0.1.
        const float below = WorkingX(p, k - 1, last) + mRandomX[k - 1];
        const float above = WorkingX(p, k + 1, last) + mRandomX[k + 1];
        const float at = WorkingX(p, k, last);
        // std::clamp requires ordered bounds; where the neighbours have crossed, the displacement
        // is dropped instead.
        if (above >= below)
            mRandomX[k] = std::clamp(mRandomX[k], below - at, above - at);
        else
            mRandomX[k] = 0.0f;
    }
}

void FunctionCurve::Update(const Points& p, int last)
{
    for (int k = 0; k < last; ++k) {
        mPointX[k] = WorkingX(p, k, last);
        mPointY[k] = p.y[k];
        mTension[k] = p.tension[k];
        mRandomY[k] = std::clamp(mRandomY[k], -mPointY[k], 1.0f - mPointY[k]);

        const float width = WorkingX(p, k + 1, last) - WorkingX(p, k, last);
        const float height = p.y[k + 1] - p.y[k];
        const float randomWidth = mRandomX[k + 1] - mRandomX[k];
        const float randomHeight = mRandomY[k + 1] - mRandomY[k];
        const bool widthChanged = width != mWidth[k] || randomWidth != mRandomWidth[k];
        const bool heightChanged = height != mHeight[k] || randomHeight != mRandomHeight[k];
        mWidth[k] = width;
        mHeight[k] = height;
        mRandomWidth[k] = randomWidth;
        mRandomHeight[k] = randomHeight;
        const float w = width + randomWidth;
        // A segment of no width keeps its old inverse, which avoids dividing by zero. Once it has
        // width again, widthChanged is true and both inverse and slope are renewed.
        if (widthChanged && w != 0.0f) {
            mInvWidth[k] = 1.0f / w;
            mSlope[k] = (height + randomHeight) * mInvWidth[k];
        } else if (heightChanged) {
            mSlope[k] = (height + randomHeight) * mInvWidth[k];
        }
    }
    mPointX[last] = 1.0f;
    mPointY[last] = p.y[last];
    // The last point repeats the first point's displacement; it too stays
    // within 0..1.
    mRandomY[last] = std::clamp(mRandomY[last], -mPointY[last], 1.0f - mPointY[last]);
}

float FunctionCurve::Triangular(float lo, float hi, float u)
{
    const float range = hi - lo;
    // The share of the probability below the peak at 0. For -0.1..0.3 it is 0.25, and u = 0.25
    // gives 0.3 - sqrt(0.75 * 0.4 * 0.3) = 0. The caller must ensure lo < hi, or this divides by
    // zero.
    const float f = -lo / range;
    float v;
    if (u >= f)
        v = hi - std::sqrt(std::max(0.0f, (1.0f - u) * range * hi));
    else
        v = lo + std::sqrt(std::max(0.0f, u * range * -lo));
    return std::clamp(v, lo, hi);
}

float FunctionCurve::Draw(std::mt19937& rng, float lo, float hi)
{
    // Scales 32 random bits by 2^32; float rounding can make u exactly 1, which Triangular maps to
    // hi.
    const float u = static_cast<float>(rng()) / 4294967296.0f;
    return Triangular(lo, hi, u);
}

void FunctionCurve::Randomize(std::mt19937* rng, float amount, const Points& p, int last)
{
    if (rng && amount != 0.0f) {
        for (int k = 1; k < last; ++k) {
            const float r = p.randomX[k];
            const float hi = std::min(mPointX[k + 1] - mPointX[k], amount * r);
            // A point may reach its right neighbour's undisplaced x, and this bound starts from
            // where the left neighbour has moved to, so the order holds. With a left neighbour at
            // 0.4 displaced by 0.06 and a point at 0.5, lo is at least -0.04.
            const float lo = std::max(mPointX[k - 1] + std::max(mRandomX[k - 1], 0.0f) - mPointX[k], -amount * r);
            mRandomX[k] = hi <= lo ? 0.0f : Draw(*rng, lo, hi);
        }
        for (int k = 0; k <= last; ++k) {
            const float r = p.randomY[k];
            const float lo = std::max(-mPointY[k], -amount * r);
            const float hi = std::min(1.0f - mPointY[k], amount * r);
            mRandomY[k] = lo >= hi ? 0.0f : Draw(*rng, lo, hi);
        }
        // Gives both ends of the cycle the same displacement. The last point's own draw above is
        // replaced but still uses up a random number, so leaving it out would change later draws.
        mRandomY[last] = std::clamp(mRandomY[0], -mPointY[last], 1.0f - mPointY[last]);
        for (int k = 0; k < last; ++k) {
            // Refreshing these differences too keeps the next Update from seeing a change that is
            // already in the slope.
            mRandomWidth[k] = mRandomX[k + 1] - mRandomX[k];
            mRandomHeight[k] = mRandomY[k + 1] - mRandomY[k];
            const float w = mWidth[k] + mRandomWidth[k];
            if (w != 0.0f)
                mInvWidth[k] = 1.0f / w;
            mSlope[k] = (mHeight[k] + mRandomHeight[k]) * mInvWidth[k];
        }
        return;
    }
    // Clears the whole arrays, not just up to last, so points that join later start without
    // displacement.
    std::fill(std::begin(mRandomX), std::end(mRandomX), 0.0f);
    std::fill(std::begin(mRandomY), std::end(mRandomY), 0.0f);
    std::fill(std::begin(mRandomWidth), std::end(mRandomWidth), 0.0f);
    std::fill(std::begin(mRandomHeight), std::end(mRandomHeight), 0.0f);
    for (int k = 0; k < last; ++k) {
        if (mWidth[k] != 0.0f)
            mInvWidth[k] = 1.0f / mWidth[k];
        mSlope[k] = mHeight[k] * mInvWidth[k];
    }
}

float FunctionCurve::TensionCurve(float x0, float y0, float x1, float y1, float p, float t)
{
    if (!(x1 > x0))
        return p < x0 ? y0 : y1; // a segment of no width
    // For a rise from 0 to 1, a tension of 2 gives about 0.269 halfway and -2 gives about 0.731.
    // Zero tension would divide by zero, so Evaluate uses the straight line below kMinTension.
    const float factor = (y1 - y0) / std::expm1(t);
    const float v = y0 + factor * std::expm1(t * (p - x0) / (x1 - x0));
    // With t = 100 expm1 overflows, so factor becomes 0, and near the segment's end 0 times
    // infinity is NaN.
    if (std::isnan(v))
        return t > 0.0f ? y0 : y1;
    return v;
}

FunctionCurve::Value FunctionCurve::Evaluate(float position, int last) const
{
    Value v;
    int i = 1;
    // A position exactly on a point belongs to the segment after it. With points at 0, 0.5, 0.5
    // and 1, position 0.5 skips the empty segment and starts from the third point, giving a clean
    // step. A NaN position runs past the last point.
    while (i <= last && !(position < X(i)))
        ++i;
    if (i > last) {
        v.target = Y(last);
        v.next = last;
        v.inSegment = 1.0f;
        return v;
    }
    const int j = i - 1;
    const float x0 = X(j), x1 = X(i);
    if (std::fabs(mTension[j]) >= kMinTension)
        v.target = TensionCurve(x0, Y(j), x1, Y(i), position, mTension[j]);
    else
        v.target = Y(j) + (position - x0) * mSlope[j];
    v.next = i;
    v.inSegment = x1 - x0 > 0.0f ? (position - x0) / (x1 - x0) : 1.0f;
    return v;
}

void FunctionCurve::CopyLayoutFrom(const FunctionCurve& other)
{
    auto copy = [](float* to, const float* from, int n) { std::copy(from, from + n, to); };
    // Coordinates, displacements and cached differences are copied together, so the next Update
    // compares against values that match its points.
    copy(mPointX, other.mPointX, kNumPoints);
    copy(mPointY, other.mPointY, kNumPoints);
    copy(mRandomX, other.mRandomX, kNumPoints);
    copy(mRandomY, other.mRandomY, kNumPoints);
    copy(mWidth, other.mWidth, kNumSegments);
    copy(mHeight, other.mHeight, kNumSegments);
    copy(mRandomWidth, other.mRandomWidth, kNumSegments);
    copy(mRandomHeight, other.mRandomHeight, kNumSegments);
    copy(mInvWidth, other.mInvWidth, kNumSegments);
    copy(mSlope, other.mSlope, kNumSegments);
}

} // namespace Norvane::dsp

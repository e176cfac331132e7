/*
 * Builds the trail one segment per moved point and ages the existing ones on each Add. Untouched
 * mA, mB and mColour are kept beside the aged copies, which are recomputed from them so rounding
 * never accumulates. Init must come first to set colour and life.
 */
#include "ProjectileTrail.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailV {

void ProjectileTrail::Init(juce::Colour colour, float lifeMs)
{
    mColour = colour;
    mLife = lifeMs;
    mSegments.clear();
    mRestart = true;
    mGrowth = 0.0f;
}

void ProjectileTrail::Add(float dtMs, juce::Point<float> p)
{
    // Checking the front is enough: lives never shrink from older to newer segments, so the oldest
    // expires first.
    while (!mSegments.empty() && mSegments.front().mAge > mSegments.front().mLife)
        mSegments.pop_front();
    for (TrailSegment& s : mSegments) {
        s.mAge += dtMs;
        // A segment without life is fully aged (f = 0) rather than 0 / 0.
        const float f = s.mLife > 0.0f ? std::max(s.mLife - s.mAge, 0.0f) / s.mLife : 0.0f;
        // At f = 0, k is 0.75 and the edges lie 2k - 1 = 0.5 of the original width apart.
        const float k = 0.75f + 0.25f * f;
        s.mAgedA = s.mA * k + s.mB * (1.0f - k);
        s.mAgedB = s.mA * (1.0f - k) + s.mB * k;
        s.mAgedColour = s.mColour.interpolatedWith(kAgedColour, 1.0f - 0.7f * f);
    }
    if (mRestart) {
        mRestart = false;
    } else if (p != mLast) {
        // p differs from mLast here, which keeps length above zero for the division.
        const juce::Point<float> d = p - mLast;
        const float length = std::hypot(d.x, d.y);
        const juce::Point<float> n = juce::Point<float>(-d.y, d.x) * (kHalfWidth / length);
        TrailSegment s;
        s.mA = s.mAgedA = p + n;
        s.mB = s.mAgedB = p - n;
        s.mColour = s.mAgedColour = mColour.withAlpha(0.7f);
        // With 20 ms ticks, growth adds 200 per tick, so early segments live 200, 400, 600 ms
        // until mLife caps them.
        s.mLife = std::min(mGrowth, mLife);
        mSegments.push_back(s);
    }
    mLast = p;
    mGrowth += 10.0f * dtMs;
}

void ProjectileTrail::Clear()
{
    mGrowth = 0.0f;
    mSegments.clear();
}

void ProjectileTrail::MarkBreak()
{
    if (!mSegments.empty())
        mSegments.back().mBreak = true;
}

} // namespace Norvane::DovetailV

#pragma once
// The ribbon of the projectile's recent positions: segments that age, narrow
// to half their width, darken and expire, and the projectile's head. Points
// arrive once per 20 ms tick while the projectile flies. Draw (in
// GravityDrawing.cpp) is the only part that calls OpenGL.
#include <juce_graphics/juce_graphics.h>

#include <deque>

namespace Norvane::DovetailV {

struct TrailSegment {
    juce::Point<float> mA, mB;
    juce::Point<float> mAgedA, mAgedB;
    juce::Colour mAgedColour;
    juce::Colour mColour;
    float mLife = 0.0f;
    float mAge = 0.0f;
    bool mBreak = false;
};

class ProjectileTrail {
  public:
    static constexpr float kHeadRadius = 0.015f;
    static constexpr float kHalfWidth = 0.015f;
    static inline const juce::Colour kAgedColour{0xFF222222};

    void Init(juce::Colour colour, float lifeMs);
    // One step of dt milliseconds with the projectile at p (world units).
    void Add(float dtMs, juce::Point<float> p);
    // Removes every segment and restarts the growth; the last point stays.
    void Clear();
    void MarkBreak();
    void Draw(float scale) const;

    const std::deque<TrailSegment>& GetSegments() const { return mSegments; }
    float GetGrowth() const { return mGrowth; }

    juce::Point<float> mHead{0.015f, 0.985f};
    bool mRecording = false;

  private:
    juce::Colour mColour;
    float mLife = 1000.0f;
    std::deque<TrailSegment> mSegments;
    juce::Point<float> mLast;
    bool mRestart = true;
    float mGrowth = 0.0f;
};

} // namespace Norvane::DovetailV

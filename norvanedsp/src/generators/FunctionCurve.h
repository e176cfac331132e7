#pragma once
// The curve of the function generator: up to 16 points (x and y in 0..1)
// joined by segments that a tension bends, each point displaced at random
// within limits. Holds the working coordinates, the random displacements and
// the cached segment widths, inverse widths and slopes; the generator feeds it
// its parameter values and asks it for the value at a position.
#include <cstdint>
#include <random>

namespace Norvane::dsp {

class FunctionCurve {
  public:
    static constexpr int kNumPoints = 16;
    static constexpr int kNumSegments = 15;
    static constexpr float kMinTension = 0.0001f;

    // Parameter values of the points, as the generator stores them.
    struct Points {
        float x[kNumPoints] = {};
        float y[kNumPoints] = {};
        float tension[kNumSegments] = {};
        float randomX[kNumPoints] = {};
        float randomY[kNumPoints] = {};
    };

    struct Value {
        float target = 0.0f;
        int next = 0;           // the point the curve heads for
        float inSegment = 1.0f; // position within the current segment, 0 to 1
    };

    // Keeps the displaced x of the inner points 1 .. last - 1 between their
    // displaced neighbours, after the points moved.
    void LimitRandomX(const Points& p, int last);
    // Takes over the points 0 .. last: working coordinates (point 0 at x 0,
    // the last point at x 1), tensions, and the segment caches of what changed.
    void Update(const Points& p, int last);
    // Draws new displacements with the amount `amount` (0 to 1) when a random
    // generator is given; without one, clears every displacement.
    void Randomize(std::mt19937* rng, float amount, const Points& p, int last);

    // Takes over another curve's points, displacements and segment caches;
    // the tensions stay this curve's own.
    void CopyLayoutFrom(const FunctionCurve& other);

    // The curve's value at a position in the cycle.
    Value Evaluate(float position, int last) const;

    // Every coordinate, displacement and cache the same (a NaN never is).
    bool operator==(const FunctionCurve&) const = default;

    float X(int k) const { return mPointX[k] + mRandomX[k]; }
    float Y(int k) const { return mPointY[k] + mRandomY[k]; }
    float RandomX(int k) const { return mRandomX[k]; }
    float RandomY(int k) const { return mRandomY[k]; }
    float Slope(int k) const { return mSlope[k]; }

    // y0 + (y1 - y0) x expm1(t (p - x0) / (x1 - x0)) / expm1(t), in single
    // precision; where the exponentials overflow, y0 for t > 0 and y1 otherwise.
    static float TensionCurve(float x0, float y0, float x1, float y1, float p, float t);
    // Inverse distribution function of the triangular distribution on lo..hi
    // with its peak at 0, for u in 0..1; the result stays within lo..hi.
    static float Triangular(float lo, float hi, float u);

  private:
    static float WorkingX(const Points& p, int k, int last);
    float Draw(std::mt19937& rng, float lo, float hi);

    float mPointX[kNumPoints] = {};
    float mPointY[kNumPoints] = {};
    float mRandomX[kNumPoints] = {};
    float mRandomY[kNumPoints] = {};
    float mTension[kNumSegments] = {};
    float mWidth[kNumSegments] = {};
    float mHeight[kNumSegments] = {};
    float mRandomWidth[kNumSegments] = {};
    float mRandomHeight[kNumSegments] = {};
    float mInvWidth[kNumSegments] = {};
    float mSlope[kNumSegments] = {};
};

} // namespace Norvane::dsp

#pragma once
// A patch cable between two jacks: a chain of 40 mass points, the two ends
// held, the inner ones joined to their neighbours by springs, pulled down by
// gravity, damped by the air and pushed aside by the pointer. Its drawing
// component comes with it. The cable editor owns the cables and the shared
// physics record; it steps each cable from its timer and redraws the style
// when it has moved.
//
// Message thread only.
#include "widgets/CablePhysics.h"
#include "widgets/CableStyle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Cable {
  public:
    static constexpr uint64_t kPointCount = 40;
    // Iterations of one step: one per 10 ms elapsed, from 1 to 100.
    static int IterationCount(int elapsedMs);

    // physics: not null, outlives the cable.
    Cable(const std::string& name, double x0, double y0, double x1, double y1, CablePhysics* physics);
    Cable(const Cable&) = delete;
    Cable& operator=(const Cable&) = delete;

    // A straight cable at rest between the two ends.
    void Reset(double x0, double y0, double x1, double y1);
    // The free (last) end to (x, y); the inner points follow in proportion to
    // their place along the chain, the first end stays.
    void MoveFreeEnd(int x, int y);
    // Advances the simulation from the previous step to now (ms) and fades
    // the style under a resting pointer when the pointer does not push.
    void Step(int now);

    CableStyle& GetStyle() { return mStyle; }
    const std::vector<CablePoint>& GetPoints() const { return mPoints; }

    uint64_t mPointCount = kPointCount;
    CableStyle mStyle;
    int mLastStepTime = 0;
    // The last step at which the pointer was not near the cable.
    int mLastAwayTime = 0;
    std::vector<CablePoint> mPoints;
    CablePhysics* mPhysics;
    // Moves toward the physics' cable tension; no force reads it.
    double mTension = 0.9;
    // Distance between the ends after the last reset or end move.
    double mLength = 0.0;
    // A mouse button is down (set by the editor): no fading meanwhile.
    bool mPointerDown = false;
    // Set by every reset; kept for the editor.
    bool mFreshReset = true;
    int mResetCounter = 0;
    bool mResetSettled = false;

  private:
    void UpdateFading(int now);
    void Iterate();
    void UpdateLength();
};

} // namespace Norvane::JuceNorvaneLib

/*
 * Simulates a chain of spring-joined points and fades its drawing while the pointer rests near it.
 * Reset lays the points on a straight line and links them, MoveFreeEnd shifts them during a drag,
 * and Step turns elapsed time into a number of equal iterations. Iterate reads the shared physics
 * record afresh, so a changed constant takes effect at the next iteration. The points hold each
 * other's addresses inside mPoints, so that vector must not be resized or reallocated except by
 * Reset, which links them anew.
 */
#include "widgets/Cable.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

namespace {

// Adds an increment so that values decaying toward 0 never enter the
// denormal range, where each operation costs many times more.
inline void AddTo(double& value, double increment)
{
    value = (increment + 1e-50) + value - 1e-50;
}

double Distance(double x0, double y0, double x1, double y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

} // namespace

int Cable::IterationCount(int elapsedMs)
{
    // Truncated, then clamped: 16 ms gives 1, 250 ms gives 25, and 5000 ms gives 100 instead of
    // 500, which bounds the work after a long pause.
    return std::max(1, std::min(100, static_cast<int>(elapsedMs * 0.1)));
}

Cable::Cable(const std::string& name, double x0, double y0, double x1, double y1, CablePhysics* physics)
    : mStyle(name, kPointCount), mPhysics(physics)
{
    Reset(x0, y0, x1, y1);
}

// Leaves mLastStepTime alone, so a cable that was not stepped for a while runs up to 100
// iterations on its next step.
void Cable::Reset(double x0, double y0, double x1, double y1)
{
    const size_t count = static_cast<size_t>(mPointCount);
    const double mass = mPhysics->mMass;
    const double span = count > 1 ? static_cast<double>(count - 1) : 1.0;
    mPoints.assign(count, CablePoint{});
    for (size_t i = 0; i < count; ++i) {
        CablePoint& point = mPoints[i];
        const double along = static_cast<double>(i) / span;
        point.mX = x0 + (x1 - x0) * along;
        point.mY = y0 + (y1 - y0) * along;
        point.mMass = mass;
        // A mass of practically zero gets the inverse 0 instead of a huge quotient; forces then no
        // longer change the velocity.
        point.mInverseMass = mass <= 1e-25 ? 0.0 : 1.0 / mass;
        point.mOwner = this;
        point.mPrevious = i > 0 ? &mPoints[i - 1] : nullptr;
        point.mNext = i + 1 < count ? &mPoints[i + 1] : nullptr;
    }
    if (!mPoints.empty()) {
        mPoints.front().mMovable = false;
        mPoints.back().mMovable = false;
    }
    mTension = 0.9;
    UpdateLength();
    mFreshReset = true;
    mResetCounter = 0;
    mResetSettled = false;
}

void Cable::MoveFreeEnd(int x, int y)
{
    if (mPoints.size() < 2)
        return;
    CablePoint& last = mPoints.back();
    // Whole pixels only: a shift of 2.7 moves the inner points by shares of 2, while the end
    // itself lands exactly on x.
    const double dx = std::trunc(x - last.mX);
    const double dy = std::trunc(y - last.mY);
    const auto span = static_cast<double>(mPoints.size() - 1);
    for (size_t i = 1; i + 1 < mPoints.size(); ++i) {
        mPoints[i].mX += static_cast<double>(i) * dx / span;
        mPoints[i].mY += static_cast<double>(i) * dy / span;
    }
    last.mX = x;
    last.mY = y;
    UpdateLength();
}

void Cable::UpdateLength()
{
    mLength =
        mPoints.empty() ? 0.0 : Distance(mPoints.front().mX, mPoints.front().mY, mPoints.back().mX, mPoints.back().mY);
}

void Cable::Step(int now)
{
    const int elapsed = now - mLastStepTime;
    mLastStepTime = now;
    const int iterations = IterationCount(elapsed);
    if (!mPhysics->mFingerActive && !mPointerDown)
        UpdateFading(now);
    for (int i = 0; i < iterations; ++i)
        Iterate();
}

void Cable::UpdateFading(int now)
{
    if (mPoints.empty())
        return;
    const double fx = mPhysics->mFingerX;
    const double fy = mPhysics->mFingerY;
    double nearest = 2147483648.0;
    for (const CablePoint& point : mPoints)
        nearest = std::min(nearest, Distance(point.mX, point.mY, fx, fy));
    const CablePoint& first = mPoints.front();
    const CablePoint& last = mPoints.back();
    const bool near = nearest < mPhysics->mFingerStrength && Distance(first.mX, first.mY, fx, fy) > 20.0 &&
                      Distance(last.mX, last.mY, fx, fy) > 20.0;
    const float alpha = mStyle.getAlpha();
    if (near) {
        // The pointer must stay near for more than 300 ms before fading starts, so passing over a
        // cable does not dim it. From 0.8 it then takes about six steps of 0.1 to reach the floor
        // of 0.2.
        if (now - mLastAwayTime > 300)
            mStyle.setAlpha(std::max(alpha - 0.1f, 0.2f));
    } else {
        mLastAwayTime = now;
        mStyle.setAlpha(std::min(alpha + 0.1f, 0.8f));
    }
}

void Cable::Iterate()
{
    const CablePhysics& physics = *mPhysics;
    if (mTension != physics.mCableTension)
        mTension += (physics.mCableTension - mTension) * 0.001;

    const double k = physics.mSpringStrength;
    const double dt = physics.mDeltaTime;
    const double fingerX = physics.mFingerX;
    const double fingerY = physics.mFingerY;
    // Positions stay fixed during both passes, so the order of the points does not matter. Only
    // the velocity changes, which the damping of the second pass already sees.
    for (int pass = 0; pass < 2; ++pass) {
        for (CablePoint& p : mPoints) {
            if (!p.mMovable || !p.mPrevious || !p.mNext)
                continue;
            const CablePoint& previous = *p.mPrevious;
            const CablePoint& next = *p.mNext;
            double forceX = p.mExtraForceX;
            double forceY = p.mExtraForceY;
            AddTo(forceX, k * (previous.mX - p.mX));
            AddTo(forceY, k * (previous.mY - p.mY));
            AddTo(forceX, k * (next.mX - p.mX));
            AddTo(forceY, k * (next.mY - p.mY));
            AddTo(forceX, -physics.mAirDamping * p.mVelocityX);
            AddTo(forceY, -physics.mAirDamping * p.mVelocityY);
            AddTo(forceY, p.mGravityWeight * physics.mGravity * p.mMass);
            if (physics.mFingerActive) {
                const double awayX = p.mX - fingerX;
                const double awayY = p.mY - fingerY;
                const double d2 = awayX * awayX + awayY * awayY;
                // The reach of the pointer grows with the gap between the two neighbours, so a
                // stretched cable is pushed from further away.
                const double radius =
                    physics.mFingerSize * std::sqrt(std::abs(previous.mX - next.mX) + std::abs(previous.mY - next.mY));
                // The lower bound keeps the division by d below away from zero when the pointer is
                // exactly on the point.
                if (d2 < radius * radius && d2 > 1e-25) {
                    const double d = std::sqrt(d2);
                    // Falls linearly from full strength at the pointer to 0 at the radius: at d 5
                    // and radius 10, half. Dividing by d makes awayX and awayY a unit direction.
                    const double push = (1.0 - d / radius) * physics.mFingerStrength / d;
                    AddTo(forceX, awayX * push);
                    AddTo(forceY, awayY * push);
                }
            }
            AddTo(p.mVelocityX, p.mInverseMass * forceX * dt);
            AddTo(p.mVelocityY, p.mInverseMass * forceY * dt);
        }
    }
    // Extra forces last for one iteration: both passes have used them by now.
    for (CablePoint& p : mPoints) {
        p.mExtraForceX = 0.0;
        p.mExtraForceY = 0.0;
        AddTo(p.mX, dt * p.mVelocityX);
        AddTo(p.mY, dt * p.mVelocityY);
    }
}

} // namespace Norvane::JuceNorvaneLib

/*
 * Holds the shape, dragging and animation of the bodies in a world where x and y are both mouse
 * pixels divided by the area's height. Mouse input passes through FromMouse, then SetHandle or the
 * drag methods derive radius, length, angle or speed and put the handle back in step. Update
 * advances one shared animation clock per body; a return home ends in ResetToHome, a disappearance
 * in a dead body whose pool slot is free again. A wormhole is two ends, each drawn from two walls,
 * under a group that owns their slot and decides whether they move as a pair or singly.
 */
#include "GravityBodies.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailV {

// Each kind owns four consecutive slots, so kind 1 searches 4 to 7 and gets the lowest free one.
// The result is -1 for an unknown kind or when all four are taken, and callers store that as "no
// slot".
int32_t BodySlotPool::Take(int32_t kind)
{
    if (kind < 0 || kind > 3)
        return -1;
    for (int32_t slot = 4 * kind; slot < 4 * kind + 4; ++slot)
        if (!mTaken[slot]) {
            mTaken[slot] = true;
            return slot;
        }
    return -1;
}

void BodySlotPool::Release(int32_t slot)
{
    if (slot >= 0 && slot < 16)
        mTaken[slot] = false;
}

void BodySlotPool::MarkTaken(int32_t slot)
{
    if (slot >= 0 && slot < 16)
        mTaken[slot] = true;
}

void BodySlotPool::Clear() { std::fill(std::begin(mTaken), std::end(mTaken), false); }

juce::Colour LightenForHover(juce::Colour colour)
{
    const float saturation = std::max(colour.getSaturation() * 0.5f, 0.0f);
    const float brightness = std::clamp(colour.getBrightness() * 1.4f, 0.15f, 1.0f);
    return juce::Colour::fromHSV(colour.getHue(), saturation, brightness, colour.getFloatAlpha());
}

} // namespace Norvane::DovetailV

using Norvane::DovetailV::WorldPoint;

namespace {

constexpr float kPi = 3.14159265358979f;
// The bottom-left corner, since y grows downwards; planets and repellers are kept clear of it.
const WorldPoint kCorner(0.0f, 1.0f);

// Eases in and out for u from 0 to 1: 0.25 gives about 0.156 and 0.5 gives 0.5. Callers must clamp
// u first.
float Smoothstep(float u) { return (3.0f - 2.0f * u) * u * u; }
// The angle of p seen from centre, 0 pointing right, growing clockwise on screen.
float AngleTowards(WorldPoint centre, WorldPoint p) { return std::atan2(p.x - centre.x, centre.y - p.y) - kPi / 2.0f; }

} // namespace

// The scale is pixels per world unit, so at 500 a body is hit within 60 pixels of its position.
// Testing it first also keeps the division away from zero.
bool GraphicalMovable::HitTest(juce::Point<float> pixel, float scale) const
{
    return mMoveEnabled && scale > 0.0f && mPosition.getDistanceFrom(pixel / scale) < 0.12f;
}

// Both axes are divided by the height, which keeps circles round: in a 1200 by 600 area at the
// origin, a mouse at (1500, 300) is clamped to x 1200 and gives (2.0, 0.5). An empty area divides
// by 1 instead of 0.
WorldPoint GraphicalMousable::FromMouse(juce::Point<int> mouse, juce::Rectangle<int> area)
{
    const int x = std::clamp(mouse.x, area.getX(), area.getRight());
    const int y = std::clamp(mouse.y, area.getY(), area.getBottom());
    const float h = static_cast<float>(std::max(area.getHeight(), 1));
    return {static_cast<float>(x) / h, static_cast<float>(y) / h};
}

void GraphicalMousable::DragHandle(juce::Point<int> mouse, juce::Rectangle<int> area) { SetHandle(FromMouse(mouse, area)); }

// State 1 is the one in which the handle can be grabbed. Code that needs another combination must
// set the flags after this call, because it overwrites mHandleEnabled.
void GraphicalMousable::SetState(int32_t state)
{
    mState = state;
    mHandleEnabled = state == 1;
}

// Remembers where the flight starts; Animate blends from there to mHome.
void GraphicalMousable::StartReturn()
{
    mReturnStart = mCentre;
    mAnimationTime = 0.0f;
    mReturning = true;
    mFresh = true;
}

// Cancels a running disappearance, as both use the same clock, and blocks the mouse until Animate
// reaches the end.
void GraphicalMousable::StartAppear()
{
    mAnimationTime = 0.0f;
    mAppearing = true;
    mDisappearing = false;
    mMoveEnabled = false;
    mHandleEnabled = false;
}

void GraphicalMousable::StartDisappear()
{
    mAnimationTime = 0.0f;
    mDisappearing = true;
    mAppearing = false;
    mMoveEnabled = false;
    mHandleEnabled = false;
}

void GraphicalMousable::Update(float elapsedMs) { Animate(elapsedMs); }

// Runs one animation per tick, a return taking precedence over appearing and disappearing. The end
// test is strict, so a tick landing exactly on kAnimationMs still shows the final pose and the
// next one finishes. ResetToHome has to clear mReturning, or the return would never end.
void GraphicalMousable::Animate(float elapsedMs)
{
    const auto step = [&] {
        mAnimationTime += elapsedMs;
        return Smoothstep(std::min(mAnimationTime / kAnimationMs, 1.0f));
    };
    if (mReturning) {
        const float s = step();
        if (mAnimationTime > kAnimationMs)
            ResetToHome();
        else
            MoveTo(mReturnStart * (1.0f - s) + mHome * s);
    } else if (mAppearing) {
        const float s = step();
        if (mAnimationTime > kAnimationMs) {
            mAppearing = false;
            mAppearance = 1.0f;
            mAnimationTime = 0.0f;
            mMoveEnabled = true;
        } else {
            mAppearance = s;
        }
    } else if (mDisappearing) {
        const float s = step();
        if (mAnimationTime > kAnimationMs) {
            mDisappearing = false;
            mAppearance = 0.0f;
            mAnimationTime = 0.0f;
            mDead = true;
            // Gives the slot back at the moment of death, so a new body can take it even while
            // this object still exists. mSlot keeps its old number.
            ReleaseSlot();
        } else {
            mAppearance = 1.0f - s;
        }
    }
}

// Leaves the handle where it is, unlike MoveTo, so a caller normally sets the handle next.
void GraphicalMousable::SetPosition(WorldPoint p) { mPosition = mCentre = p; }

void GraphicalMousable::MoveTo(WorldPoint p)
{
    // The offset needs the old mPosition, so the handle moves first. Going from (1.0, 0.5) to
    // (1.5, 0.5) takes a handle at (1.2, 0.5) to (1.7, 0.5).
    mHandle += p - mPosition;
    mPosition = mCentre = p;
}

void GraphicalMousable::ReleaseSlot()
{
    if (mPool && mSlot >= 0 && mSlot < 16)
        mPool->Release(mSlot);
}

void GraphicalMousable::TakeSlot(int32_t slot)
{
    // Releasing before marking matters when the new slot equals the old one: the other order would
    // leave a slot in use marked free.
    ReleaseSlot();
    if (mPool)
        mPool->MarkTaken(slot);
    mSlot = slot;
}

void GraphicalMousable::Place(WorldPoint position, WorldPoint handle)
{
    // The position comes first because SetHandle measures distance and angle from the centre.
    SetPosition(position);
    SetHandle(handle);
    mMoveEnabled = true;
    mHandleEnabled = true;
    SetState(1);
}

// ------------------------------------------------------------ halo rings

void HaloRing::Update(float elapsedMs)
{
    mAge += elapsedMs;
    mRemaining -= elapsedMs;
    // Age plus remaining time stays equal to the ring's life, so f is the share already lived. A
    // ring without any life counts as finished.
    const float total = mAge + mRemaining;
    const float f = total > 0.0f ? std::max(mAge / total, 0.0f) : 1.0f;
    // With a core of 0.1 and a radius of 0.3, f = 0.25 puts an outward ring at 0.15 and an inward
    // one at 0.25.
    const float r = mInward ? (1.0f - f) * (mRadius - mCoreRadius) + mCoreRadius
                            : f * (mRadius - mCoreRadius) + mCoreRadius;
    mEdgeRadius = r - mWidth;
    mMiddleRadius = r - mWidth / 2.0f;
    mOtherEdgeRadius = r;
    // The opacity climbs to 0.4 over the first fifth of the life, holds, and falls to 0 over the
    // last fifth. The slopes meet the plateau without a jump: 2 * 0.2 = 0.4.
    float alpha = 0.4f;
    if (f < 0.0f || f > 1.0f)
        alpha = 0.0f;
    else if (f < 0.2f)
        alpha = 2.0f * f;
    else if (f > 0.8f)
        alpha = 2.0f * (1.0f - f);
    mCurrentColour = mEdgeColour.withAlpha(alpha);
}

// ------------------------------------------------------------ planets and repellers

GraphicalPlanetoid::GraphicalPlanetoid(bool planet, Norvane::DovetailV::BodySlotPool* pool, float ringWidth,
                                       float ringLifeMs, float ringPeriodMs, juce::Colour colour)
    : mIsPlanet(planet), mRingWidth(ringWidth), mRingLife(ringLifeMs), mRingPeriod(ringPeriodMs), mColour(colour)
{
    mKind = planet ? kPlanet : kRepeller;
    mPool = pool;
    mSlot = pool ? pool->Take(mKind) : -1;
    mHome = planet ? WorldPoint(2.1425f, 0.375f) : WorldPoint(2.1425f, 0.125f);
    // Needs mHome, which is why the home is chosen before this call.
    ResetToHome();
}

GraphicalPlanetoid::~GraphicalPlanetoid() = default;

void GraphicalPlanetoid::SetHandle(WorldPoint p)
{
    // The minimum keeps a handle dropped on the centre from collapsing the body.
    mRadius = std::max(p.getDistanceFrom(mCentre), kMinRadius);
    // The core grows with the square root of the radius: a radius of 0.25 gives a core of 0.0865.
    mCoreRadius = 0.173f * std::sqrt(mRadius);
    const float toCorner = mCentre.getDistanceFrom(kCorner);
    // Near the corner the core shrinks to what fits, and the radius is recomputed by inverting the
    // square-root rule so the two still agree. This can take the radius below kMinRadius.
    if (toCorner < mCoreRadius + kCornerMargin) {
        mCoreRadius = std::max(toCorner - kCornerMargin, 0.0f);
        mRadius = (mCoreRadius / 0.173f) * (mCoreRadius / 0.173f);
    }
    for (HaloRing& ring : mRings)
        ring.mRadius = mRadius;
    // Only the direction of p is kept; the handle is placed at the final radius, which may differ
    // from the mouse distance. Here 0 points up, so a p on the centre puts the handle straight
    // above it.
    const float theta = std::atan2(p.x - mCentre.x, mCentre.y - p.y);
    mHandle = mCentre + WorldPoint(std::sin(theta), -std::cos(theta)) * mRadius;
}

void GraphicalPlanetoid::DragMove(juce::Point<int> mouse, juce::Rectangle<int> area)
{
    WorldPoint p = FromMouse(mouse, area);
    const float limit = mCoreRadius + kCornerMargin;
    const float toCorner = p.getDistanceFrom(kCorner);
    // Pushes the point radially out of a circle around the corner. With a limit of 0.1, (0.03,
    // 0.96) lies 0.05 away in direction (0.6, -0.8) and becomes (0.06, 0.92). Exactly on the
    // corner there is no direction, so the diagonal into the panel is used.
    if (toCorner < limit) {
        const WorldPoint direction = toCorner > 0.0f ? (p - kCorner) / toCorner : WorldPoint(1.0f, -1.0f) / std::sqrt(2.0f);
        p = kCorner + direction * limit;
    }
    mCentre = p;
    mHandle += p - mPosition;
    mPosition = p;
}

void GraphicalPlanetoid::ResetToHome()
{
    mRadius = kDefaultRadius;
    mCoreRadius = kDefaultCore;
    mReturning = false;
    mAnimationTime = 0.0f;
    mCentre = mPosition = mHome;
    mHandle = {mHome.x + mRadius, mHome.y};
    mRings.clear();
}

void GraphicalPlanetoid::Update(float elapsedMs)
{
    Animate(elapsedMs);
    for (HaloRing& ring : mRings)
        ring.Update(elapsedMs);
    // Rings are appended in order of birth, so with a constant life the oldest expire first and
    // checking the front is enough.
    while (!mRings.empty() && mRings.front().mRemaining <= 0.0f)
        mRings.pop_front();
    mRingCountdown -= elapsedMs;
    // Adding the period rather than assigning it keeps the overshoot: a countdown of 10, a tick of
    // 16 and a period of 500 leave 494. At most one ring is born per tick.
    if (mRingCountdown <= 0.0f) {
        // A period of 0 or less would add a ring on every tick for ever.
        mRingCountdown += std::max(mRingPeriod, 1.0f);
        HaloRing ring;
        ring.mRemaining = mRingLife;
        ring.mWidth = mRingWidth;
        ring.mInward = mIsPlanet;
        ring.mRadius = mRadius;
        ring.mCoreRadius = mCoreRadius;
        ring.mCurrentColour = mColour;
        ring.mEdgeColour = mColour.withAlpha(0.0f);
        // A step of zero time computes the radii and colour, so the ring can be drawn before its
        // first real tick.
        ring.Update(0.0f);
        mRings.push_back(ring);
    }
}

// ------------------------------------------------------------ walls

GraphicalWall::GraphicalWall(Norvane::DovetailV::BodySlotPool* pool, juce::Colour colour) : mColour(colour)
{
    mKind = kWall;
    mPool = pool;
    mSlot = pool ? pool->Take(kWall) : -1;
    mHome = {2.1425f, 0.625f};
    ResetToHome();
}

void GraphicalWall::SetHandle(WorldPoint p)
{
    // The handle sits half a thickness inside the wall's end. At 0.2 from the centre with a
    // thickness of 0.02 the length is 0.42; ResetToHome applies the inverse to place the handle.
    mLength = 2.0f * p.getDistanceFrom(mCentre) + mThickness;
    mAngle = AngleTowards(mCentre, p);
    mHandle = p;
}

void GraphicalWall::DragMove(juce::Point<int> mouse, juce::Rectangle<int> area)
{
    const WorldPoint p = FromMouse(mouse, area);
    mHandle += p - mPosition;
    mCentre = mPosition = p;
}

void GraphicalWall::ResetToHome()
{
    mReturning = false;
    mAnimationTime = 0.0f;
    mCentre = mPosition = mHome;
    mAngle = 0.0f;
    mLength = kDefaultLength;
    mHandle = {mHome.x + (kDefaultLength - mThickness) / 2.0f, mHome.y};
}

// ------------------------------------------------------------ launcher

GraphicalProjectileThrower::GraphicalProjectileThrower(WorldPoint position, juce::Colour colour) : mColour(colour)
{
    mKind = kLauncher;
    mCentre = mPosition = position;
    mHandle = mCentre + WorldPoint(std::cos(mAngle), std::sin(mAngle)) * (mSpeed - 5.0f / 6.0f * kRadius);
    SetState(1);
    // Must follow SetState(1): the launcher can be aimed by its handle but not moved.
    mMoveEnabled = false;
    mFresh = false;
}

void GraphicalProjectileThrower::SetHandle(WorldPoint p)
{
    // The speed is the handle's distance plus 0.02, so 0.1 means 0.12 if the limits allow it. The
    // handle is then rebuilt from the clamped speed, which stops it at the limits however far the
    // mouse goes.
    mSpeed = std::clamp(p.getDistanceFrom(mCentre) + 0.02f, kMinSpeed, kMaxSpeed);
    mAngle = AngleTowards(mCentre, p);
    mHandle = mCentre + WorldPoint(std::cos(mAngle), std::sin(mAngle)) * (mSpeed - 0.02f);
}

void GraphicalProjectileThrower::DragHandle(juce::Point<int> mouse, juce::Rectangle<int> area)
{
    // Keeps the handle half a margin away from the edges: a margin of 0.1 and a height of 600 give
    // 30 pixels on each side.
    const int inset = static_cast<int>(std::floor(0.5f * kMargin * static_cast<float>(area.getHeight())));
    const juce::Rectangle<int> inner = area.reduced(inset);
    // The world point keeps the full rectangle's scale.
    const int x = std::clamp(mouse.x, inner.getX(), inner.getRight());
    const int y = std::clamp(mouse.y, inner.getY(), inner.getBottom());
    const float h = static_cast<float>(std::max(area.getHeight(), 1));
    SetHandle({static_cast<float>(x) / h, static_cast<float>(y) / h});
}

// Maps 0 to kMinSpeed and 1 to kMaxSpeed. The value is not clamped, so callers must stay within
// that range.
void GraphicalProjectileThrower::SetSpeedNormalized(float value)
{
    mSpeed = kMinSpeed + value * (kMaxSpeed - kMinSpeed);
    mHandle = mCentre + WorldPoint(std::cos(mAngle), std::sin(mAngle)) * mSpeed;
}

void GraphicalProjectileThrower::SetAngle(float angle)
{
    mAngle = angle;
    mHandle = mCentre + WorldPoint(std::cos(mAngle), std::sin(mAngle)) * mSpeed;
}

// Builds a wall at a given place without taking a pool slot; the wormhole ends use it for their
// two bars.
GraphicalWall::GraphicalWall(float length, float thickness, float angle, WorldPoint centre, juce::Colour colour)
    : mLength(length), mThickness(thickness), mAngle(angle), mColour(colour)
{
    mKind = kWall;
    mHome = {2.1425f, 0.625f};
    mCentre = mPosition = centre;
    mHandle = centre + WorldPoint((length - thickness) / 2.0f, 0.0f).rotatedAboutOrigin(angle);
    SetState(1);
}

// ------------------------------------------------------------ wormholes

namespace {

WorldPoint Rotated(WorldPoint p, float angle) { return p.rotatedAboutOrigin(angle); }

} // namespace

// End 0 stands at x 2.08 turned by +90 degrees, end 1 at 2.205 turned by -90, so they mirror each
// other. The rotation carries the black bar's small offset to the left on end 0 and to the right
// on end 1.
GraphicalWarmHole::GraphicalWarmHole(juce::Colour colour, int32_t end)
    : mFrame(kToolboxLength, kFrameThickness, (end == 0 ? 1.0f : -1.0f) * kPi / 2.0f,
             {2.08f + 0.125f * static_cast<float>(end), 0.875f}, colour),
      mInner(kToolboxLength, kInnerThickness, (end == 0 ? 1.0f : -1.0f) * kPi / 2.0f,
             WorldPoint(2.08f + 0.125f * static_cast<float>(end), 0.875f) +
                 Rotated({0.0f, 0.00225f}, (end == 0 ? 1.0f : -1.0f) * kPi / 2.0f),
             juce::Colours::black),
      mEnd(end), mAngle((end == 0 ? 1.0f : -1.0f) * kPi / 2.0f), mDefaultAngle(mAngle)
{
    mKind = kWormhole;
    mHome = {2.08f + 0.125f * static_cast<float>(end), 0.875f};
    mCentre = mPosition = mHome;
    mHandle = mHome + Rotated({0.0425f, 0.0f}, mAngle);
    GraphicalMousable::SetState(0);
}

// Moves the bars' centres but not their angles; a caller that turns the end must set those itself.
// The offset is rotated with the angle so the black bar stays on the same side of the frame.
void GraphicalWarmHole::PlaceBars(WorldPoint p, float angle)
{
    mFrame.mCentre = mFrame.mPosition = p;
    const WorldPoint inner = p + Rotated({0.0f, 0.15f * mFrame.mThickness}, angle);
    mInner.mCentre = mInner.mPosition = inner;
}

void GraphicalWarmHole::SetHandle(WorldPoint p)
{
    const float length = 2.0f * p.getDistanceFrom(mFrame.mCentre) + mFrame.mThickness;
    const float angle = AngleTowards(mCentre, p);
    mFrame.mLength = mInner.mLength = length;
    mFrame.mAngle = mInner.mAngle = angle;
    PlaceBars(mFrame.mCentre, angle);
    mHandle = p;
    mAngle = angle;
    mLength = length;
}

void GraphicalWarmHole::DragMove(juce::Point<int> mouse, juce::Rectangle<int> area)
{
    const WorldPoint p = FromMouse(mouse, area);
    mCentre = p;
    PlaceBars(p, mFrame.mAngle);
    mHandle += p - mPosition;
    mPosition = p;
}

void GraphicalWarmHole::MoveTo(WorldPoint p)
{
    mCentre = p;
    PlaceBars(p, mDefaultAngle);
    mHandle += p - mPosition;
    mPosition = p;
}

void GraphicalWarmHole::SetPosition(WorldPoint p)
{
    // The bars are moved along with the end, and so is the handle, which the base version leaves
    // behind.
    PlaceBars(p, mFrame.mAngle);
    mHandle += p - mPosition;
    mPosition = mCentre = p;
}

void GraphicalWarmHole::SetHovered(bool hovered)
{
    mHandleHovered = hovered;
    mFrame.SetHovered(hovered);
    mInner.SetHovered(hovered);
}

void GraphicalWarmHole::SetMoveHovered(bool hovered)
{
    mMoveHovered = hovered;
    mFrame.SetMoveHovered(hovered);
    mInner.SetMoveHovered(hovered);
}

void GraphicalWarmHole::StartReturn()
{
    // An end that belongs to a group never returns alone: the group starts the flight for both.
    if (mGroup) {
        mGroup->StartReturn();
        return;
    }
    GraphicalMousable::StartReturn();
    mMisplaced = false;
    mHandleEnabled = false;
    mMoveEnabled = false;
}

void GraphicalWarmHole::ResetToHome()
{
    mCentre = mPosition = mHome;
    mReturning = false;
    mAnimationTime = 0.0f;
    if (mGroup)
        mGroup->ParkPair();
}

void GraphicalWarmHole::Update(float elapsedMs)
{
    Animate(elapsedMs);
    mGlowPhase += elapsedMs;
    while (mGlowPhase > kGlowPeriod)
        mGlowPhase -= kGlowPeriod;
}

void GraphicalWarmHole::Kill()
{
    mDead = true;
    mFrame.Kill();
    mInner.Kill();
}

void GraphicalWarmHole::ResetShape()
{
    // Expects the end to be at its final position already. The handle goes below end 0 and above
    // end 1 at half of length minus thickness, from which SetHandle derives kWorldLength and the
    // default angle again.
    mAngle = mDefaultAngle;
    mFrame.mAngle = mInner.mAngle = mDefaultAngle;
    mLength = kWorldLength;
    const float sign = mEnd == 0 ? 1.0f : -1.0f;
    SetHandle({mPosition.x, mPosition.y + sign * (kWorldLength - kFrameThickness) / 2.0f});
}

GraphicalWarmHoleGroup::GraphicalWarmHoleGroup(GraphicalWarmHole* first, GraphicalWarmHole* second,
                                               Norvane::DovetailV::BodySlotPool* pool)
    : mEnds{first, second}
{
    mKind = kWormholeGroup;
    mPool = pool;
    mSlot = pool ? pool->Take(kWormholeGroup) : -1;
    mHome = mHandle = mCentre = mPosition = {2.1425f, 0.875f};
    for (GraphicalWarmHole* end : mEnds) {
        end->mGroup = this;
        // The ends copy the slot number but receive no pool here, so releasing the slot stays with
        // the group.
        end->mSlot = mSlot;
    }
}

void GraphicalWarmHoleGroup::TakeGroupSlot(int32_t slot)
{
    TakeSlot(slot);
    for (GraphicalWarmHole* end : mEnds)
        end->mSlot = slot;
}

// Puts the ends at 2.1425 minus and plus 0.0625, their own homes of 2.08 and 2.205, and makes the
// group the one thing that can be dragged. The flags come after SetState(0), which would overwrite
// some of them.
void GraphicalWarmHoleGroup::ParkPair()
{
    mParked = true;
    mCentre = mPosition = mHome;
    for (int32_t i = 0; i < 2; ++i) {
        GraphicalWarmHole* end = mEnds[i];
        end->SetPosition({mHome.x + (i == 0 ? -0.0625f : 0.0625f), 0.875f});
        end->ResetShape();
    }
    SetState(0);
    for (GraphicalWarmHole* end : mEnds) {
        end->mMoveEnabled = false;
        end->mHandleEnabled = false;
    }
    mMoveEnabled = true;
    mHandleEnabled = false;
}

// The reverse of parking: each end can now be moved and turned by itself, and the group no longer
// reacts to the mouse.
void GraphicalWarmHoleGroup::ReleasePair()
{
    mParked = false;
    for (GraphicalWarmHole* end : mEnds) {
        end->SetState(1);
        end->mMoveEnabled = true;
        end->mHandleEnabled = true;
        end->mFresh = false;
    }
    mMoveEnabled = false;
    mHandleEnabled = false;
}

void GraphicalWarmHoleGroup::DragMove(juce::Point<int> mouse, juce::Rectangle<int> area)
{
    MoveTo(FromMouse(mouse, area));
}

void GraphicalWarmHoleGroup::MoveTo(WorldPoint p)
{
    mHandle += p - mPosition;
    mPosition = mCentre = p;
    mEnds[0]->SetPosition({p.x - 0.0625f, p.y});
    mEnds[1]->SetPosition({p.x + 0.0625f, p.y});
}

void GraphicalWarmHoleGroup::SetState(int32_t state)
{
    mState = state;
    mHandleEnabled = false;
    for (GraphicalWarmHole* end : mEnds) {
        end->SetState(state);
        // State 1 would enable the ends' handles, but a parked pair must not be reshaped.
        if (mParked)
            end->mHandleEnabled = false;
    }
}

void GraphicalWarmHoleGroup::SetHovered(bool hovered)
{
    mHandleHovered = hovered;
    for (GraphicalWarmHole* end : mEnds)
        end->SetHovered(hovered);
}

void GraphicalWarmHoleGroup::SetMoveHovered(bool hovered)
{
    mMoveHovered = hovered;
    for (GraphicalWarmHole* end : mEnds)
        end->SetMoveHovered(hovered);
}

void GraphicalWarmHoleGroup::StartReturn()
{
    GraphicalMousable::StartReturn();
    mState = 0;
    mHandleEnabled = mMoveEnabled = false;
    for (GraphicalWarmHole* end : mEnds) {
        // The qualified call is essential: the end's own StartReturn would call this method again
        // without end.
        end->GraphicalMousable::StartReturn();
        end->SetState(0);
        end->mHandleEnabled = end->mMoveEnabled = false;
        end->mMisplaced = false;
    }
}

// Just stops the group's animation; the ends restore positions and shapes when their own returns
// finish.
void GraphicalWarmHoleGroup::ResetToHome()
{
    mReturning = false;
    mAnimationTime = 0.0f;
}

void GraphicalWarmHoleGroup::Update(float elapsedMs)
{
    Animate(elapsedMs);
    if (mFlashTime > 0.0f)
        mFlashTime -= elapsedMs;
    // Appearing and disappearing run on the group's clock alone, so the result is copied to the
    // ends, and the group's death is passed on to them.
    for (GraphicalWarmHole* end : mEnds) {
        end->SetAppearance(mAppearance);
        if (mDead)
            end->Kill();
    }
}

juce::Colour GraphicalWarmHoleGroup::PairColour() const
{
    static const uint32_t colours[4] = {0xFF88A9FF, 0xFFFF8888, 0xFFFFF388, 0xFF88FF88};
    // Slots 4 to 7 choose the pair's colour, so slot 6 takes the third; a pair without a slot
    // falls back to the first.
    const juce::Colour base(mSlot >= 4 && mSlot <= 7 ? colours[mSlot - 4] : colours[0]);
    if (mFlashTime <= 0.0f)
        return base;
    // The flash starts white and fades to the pair's colour: with half of kFlashMs left the mix is
    // half and half.
    return base.interpolatedWith(juce::Colours::white, std::min(mFlashTime / kFlashMs, 1.0f));
}

#pragma once
// The bodies of the gravity screen's universe: walls, planets, repellers and
// the projectile's launcher. Each knows its geometry in world units
// (component heights; x 0..2 is the world, the toolbox column lies right of
// x = 2; y 0..1 downwards), its resize handle and move point, whether it sits
// in the world or waits in the toolbox, and its 250 ms appear, disappear and
// return animations. Geometry and state are plain code; Draw (in
// GravityDrawing.cpp) is the only part that calls OpenGL.
//
// Message thread, except Draw, which runs in the view's OpenGL pass while the
// message thread is held.
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <deque>

namespace Norvane::DovetailV {

using WorldPoint = juce::Point<float>;

// The engine's 16 body slots, as one modulator sees them: walls 0-3, wormhole
// pairs 4-7, planets 8-11, repellers 12-15. Each modulator owns its own pool,
// as each engine owns its own slots.
class BodySlotPool {
  public:
    // The first free slot of the kind's four (kinds 0-3), taken; -1 when none.
    int32_t Take(int32_t kind);
    void Release(int32_t slot);
    void MarkTaken(int32_t slot);
    void Clear();
    bool IsTaken(int32_t slot) const { return slot >= 0 && slot < 16 && mTaken[slot]; }

  private:
    bool mTaken[16] = {};
};

// The brightness-raised, desaturated colour of a hovered part.
juce::Colour LightenForHover(juce::Colour colour);

} // namespace Norvane::DovetailV

class GraphicalResizable {
  public:
    Norvane::DovetailV::WorldPoint mHandle;
    bool mHandleEnabled = false;
    bool mHandleHovered = false;
};

class GraphicalMovable {
  public:
    virtual ~GraphicalMovable() = default;
    // Move enabled and the pixel point within 0.12 world units of the position.
    virtual bool HitTest(juce::Point<float> pixel, float scale) const;
    // The mouse (pixels, clamped into the rectangle) / the rectangle's height.
    virtual void DragMove(juce::Point<int> mouse, juce::Rectangle<int> area) = 0;
    virtual void SetMoveHovered(bool hovered) { mMoveHovered = hovered; }

    Norvane::DovetailV::WorldPoint mPosition;
    bool mMoveEnabled = false;
    bool mMoveHovered = false;
};

// Base of every body.
class GraphicalMousable : public GraphicalResizable, public GraphicalMovable {
  public:
    enum Kind : int32_t { kWall = 0, kWormholeGroup = 1, kPlanet = 2, kRepeller = 3, kWormhole = 4, kLauncher = 5 };
    static constexpr float kAnimationMs = 250.0f;

    GraphicalMousable() = default;
    ~GraphicalMousable() override = default;
    GraphicalMousable(const GraphicalMousable&) = delete;
    GraphicalMousable& operator=(const GraphicalMousable&) = delete;

    virtual void SetHandle(Norvane::DovetailV::WorldPoint p) = 0;
    virtual void DragHandle(juce::Point<int> mouse, juce::Rectangle<int> area);
    virtual void DrawHandle(float scale) const;
    virtual void SetHovered(bool hovered) { mHandleHovered = hovered; }
    virtual void SetState(int32_t state);
    virtual void Draw(float scale) const = 0;
    virtual void StartReturn();
    virtual void Drop() {}
    virtual void StartAppear();
    virtual void StartDisappear();
    virtual void Update(float elapsedMs);
    virtual void SetAppearance(float appearance) { mAppearance = appearance; }
    virtual void Kill() { mDead = true; }
    virtual int32_t GetSlotIndex() const { return mSlot; }
    virtual void SetPosition(Norvane::DovetailV::WorldPoint p);
    virtual void ReleaseSlot();
    virtual void Place(Norvane::DovetailV::WorldPoint position, Norvane::DovetailV::WorldPoint handle);
    virtual void ResetToHome() = 0;
    virtual void MoveTo(Norvane::DovetailV::WorldPoint p);

    // The slot as restored from the engine: the one drawn at construction is
    // released, slot is marked taken and becomes the body's.
    void TakeSlot(int32_t slot);
    bool IsInWorld() const { return mState == 1; }

    int32_t mState = 0;
    int32_t mKind = 6;
    Norvane::DovetailV::WorldPoint mCentre;
    bool mDead = false;
    bool mAppearing = false;
    bool mDisappearing = false;
    float mAppearance = 1.0f;
    float mAnimationTime = 0.0f;
    bool mReturning = false;
    bool mFresh = true;
    Norvane::DovetailV::WorldPoint mReturnStart;
    Norvane::DovetailV::WorldPoint mHome;
    int32_t mSlot = -1;

  protected:
    // The world point of a mouse position clamped into the pixel rectangle.
    static Norvane::DovetailV::WorldPoint FromMouse(juce::Point<int> mouse, juce::Rectangle<int> area);
    // The appear, disappear and return step of every Update.
    void Animate(float elapsedMs);

    Norvane::DovetailV::BodySlotPool* mPool = nullptr;
};

// One halo ring: a band that travels between a planetoid's edge and its core.
struct HaloRing {
    float mRemaining = 0.0f;
    float mAge = 0.0f;
    float mWidth = 0.0f;
    bool mInward = true;
    float mEdgeRadius = 0.0f;
    float mMiddleRadius = 0.0f;
    float mOtherEdgeRadius = 0.0f;
    float mRadius = 0.0f;
    float mCoreRadius = 0.0f;
    juce::Colour mCurrentColour;
    juce::Colour mEdgeColour;

    void Update(float elapsedMs);
};

// A circular body with a halo: a planet attracts, a repeller pushes away.
class GraphicalPlanetoid : public GraphicalMousable {
  public:
    static constexpr float kDefaultRadius = 0.2138f;
    static constexpr float kDefaultCore = 0.08f;
    static constexpr float kMinRadius = 0.03f;
    static constexpr float kCornerMargin = 0.03f;

    GraphicalPlanetoid(bool planet, Norvane::DovetailV::BodySlotPool* pool, float ringWidth, float ringLifeMs,
                       float ringPeriodMs, juce::Colour colour);
    ~GraphicalPlanetoid() override;
    virtual bool IsPlanet() const { return mIsPlanet; }

    void SetHandle(Norvane::DovetailV::WorldPoint p) override;
    void DragMove(juce::Point<int> mouse, juce::Rectangle<int> area) override;
    void ResetToHome() override;
    void Update(float elapsedMs) override;
    void Draw(float scale) const override;
    void DrawHalo(float scale) const;

    std::deque<HaloRing> mRings;
    bool mIsPlanet;
    float mRadius = kDefaultRadius;
    float mCoreRadius = kDefaultCore;
    float mRingWidth;
    float mRingLife;
    float mRingPeriod;
    float mRingCountdown = 0.0f;
    juce::Colour mColour;
};

class GraphicalPlanet : public GraphicalPlanetoid {
  public:
    GraphicalPlanet(Norvane::DovetailV::BodySlotPool* pool, float ringWidth, float ringLifeMs, float ringPeriodMs,
                    juce::Colour colour)
        : GraphicalPlanetoid(true, pool, ringWidth, ringLifeMs, ringPeriodMs, colour)
    {
    }
};

class GraphicalRepeller : public GraphicalPlanetoid {
  public:
    GraphicalRepeller(Norvane::DovetailV::BodySlotPool* pool, float ringWidth, float ringLifeMs, float ringPeriodMs,
                      juce::Colour colour)
        : GraphicalPlanetoid(false, pool, ringWidth, ringLifeMs, ringPeriodMs, colour)
    {
    }
};

// A straight bar the projectile bounces off.
class GraphicalWall : public GraphicalMousable {
  public:
    static constexpr float kDefaultLength = 0.3f;
    static constexpr float kThickness = 0.02f;

    GraphicalWall(Norvane::DovetailV::BodySlotPool* pool, juce::Colour colour);
    // A bar of a wormhole: in the world, without a slot.
    GraphicalWall(float length, float thickness, float angle, Norvane::DovetailV::WorldPoint centre, juce::Colour colour);

    void SetHandle(Norvane::DovetailV::WorldPoint p) override;
    void DragMove(juce::Point<int> mouse, juce::Rectangle<int> area) override;
    void ResetToHome() override;
    void Draw(float scale) const override;

    float mLength = kDefaultLength;
    float mThickness = kThickness;
    float mAngle = 0.0f;
    juce::Colour mColour;
};

class GraphicalWarmHoleGroup;

// One end of a wormhole pair: a framed bar; the projectile entering one end
// leaves by the other.
class GraphicalWarmHole : public GraphicalMousable {
  public:
    static constexpr float kFrameThickness = 0.015f;
    static constexpr float kInnerThickness = 0.00825f;
    static constexpr float kWorldLength = 0.2f;
    static constexpr float kToolboxLength = 0.1f;
    static constexpr float kGlowPeriod = 3000.0f;

    GraphicalWarmHole(juce::Colour colour, int32_t end);

    void SetHandle(Norvane::DovetailV::WorldPoint p) override;
    void DragMove(juce::Point<int> mouse, juce::Rectangle<int> area) override;
    void MoveTo(Norvane::DovetailV::WorldPoint p) override;
    void SetPosition(Norvane::DovetailV::WorldPoint p) override;
    void SetHovered(bool hovered) override;
    void SetMoveHovered(bool hovered) override;
    void StartReturn() override;
    void ResetToHome() override;
    void Update(float elapsedMs) override;
    void Kill() override;
    void Draw(float scale) const override;
    void ResetShape();
    void DrawWormholeGlow(float scale) const;

    GraphicalWall mFrame;
    GraphicalWall mInner;
    GraphicalWarmHoleGroup* mGroup = nullptr;
    int32_t mEnd;
    float mLength = kToolboxLength;
    float mThickness = kFrameThickness;
    float mAngle;
    float mGlowPhase = 0.0f;
    float mDefaultAngle;
    bool mMisplaced = false;

  private:
    // The bars centred on p, the inner bar's offset turned by angle.
    void PlaceBars(Norvane::DovetailV::WorldPoint p, float angle);
};

// A wormhole pair: parked in the toolbox it moves as one; dropped in the
// world it releases its two ends, edited one by one. The ends belong to the
// modulator's body list, not to the group.
class GraphicalWarmHoleGroup : public GraphicalMousable {
  public:
    static constexpr float kFlashMs = 1000.0f;

    GraphicalWarmHoleGroup(GraphicalWarmHole* first, GraphicalWarmHole* second, Norvane::DovetailV::BodySlotPool* pool);

    void SetHandle(Norvane::DovetailV::WorldPoint) override {}
    void DragMove(juce::Point<int> mouse, juce::Rectangle<int> area) override;
    void MoveTo(Norvane::DovetailV::WorldPoint p) override;
    void SetState(int32_t state) override;
    void SetHovered(bool hovered) override;
    void SetMoveHovered(bool hovered) override;
    void StartReturn() override;
    void Drop() override { ReleasePair(); }
    void ResetToHome() override;
    void Update(float elapsedMs) override;
    void Draw(float scale) const override { DrawHandle(scale); }
    void ParkPair();
    void ReleasePair();
    GraphicalWarmHole* End(int32_t end) const { return mEnds[end & 1]; }
    void TakeGroupSlot(int32_t slot);
    // The pair colour of the group's slot, whitened during a flash.
    juce::Colour PairColour() const;

    float mFlashTime = 0.0f;
    bool mParked = false;

  private:
    GraphicalWarmHole* mEnds[2];
};

// The projectile's launcher: its handle aims (angle) and sets the speed; its
// position follows parameters 3 and 4.
class GraphicalProjectileThrower : public GraphicalMousable {
  public:
    static constexpr float kRadius = 0.024f;
    static constexpr float kMargin = 0.03f;
    static constexpr float kMinSpeed = 0.05f;
    static constexpr float kMaxSpeed = 0.5f;

    GraphicalProjectileThrower(Norvane::DovetailV::WorldPoint position, juce::Colour colour);

    void SetHandle(Norvane::DovetailV::WorldPoint p) override;
    void DragHandle(juce::Point<int> mouse, juce::Rectangle<int> area) override;
    void DragMove(juce::Point<int>, juce::Rectangle<int>) override {}
    void ResetToHome() override {}
    void Update(float) override {}
    void Draw(float scale) const override;
    void SetSpeedNormalized(float value);
    void SetAngle(float angle);

    float mAngle = -0.7853982f;
    float mSpeed = 0.2f;
    juce::Colour mColour;
    bool mFrozen = false;
};

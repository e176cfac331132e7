#pragma once
// The gravity generator: a projectile crossing a field two units wide and one
// high among 16 obstacles (walls, wormholes, planets, repellers). Its position
// modulates up to four destinations and its impacts make a gate.
// The simulation advances once per audio block by the block's duration.
#include "DovetailUnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

struct ObstaclePoint {
    float x = -1.0f;
    float y = -1.0f;
};

// One obstacle slot. Walls, planets and repellers have one pair of points
// (mouth 0); a wormhole has a second pair for its second mouth.
class Obstacle {
  public:
    enum Kind : int32_t { kWall = 0, kWormHole = 1, kPlanet = 2, kRepeller = 3 };

    Obstacle() = default;
    Obstacle(Kind kind, int32_t slot) : mKind(kind), mSlot(slot) {}

    Kind GetKind() const { return mKind; }
    int32_t GetSlot() const { return mSlot; }
    uint32_t GetMouthCount() const { return mKind == kWormHole ? 2u : 1u; }
    ObstaclePoint PointA(uint32_t mouth) const { return mA[mouth < GetMouthCount() ? mouth : 0]; }
    ObstaclePoint PointB(uint32_t mouth) const { return mB[mouth < GetMouthCount() ? mouth : 0]; }
    // False (nothing stored) for a mouth the obstacle does not have.
    bool SetPointA(uint32_t mouth, ObstaclePoint p);
    bool SetPointB(uint32_t mouth, ObstaclePoint p);
    // Planets and repellers: the circle's radius (|B - A|, at least 0.03)
    // and core size (0.173 sqrt(radius)), computed when B is set.
    float GetRadius() const { return mRadius; }
    float GetCoreSize() const { return mCoreSize; }
    // Unset points (negative coordinates) make a mouth absent.
    bool IsAbsent(uint32_t mouth) const;

    // Wormholes: the mouth found by the last hit test, and the mouth the
    // projectile leaves by (-1 none).
    int32_t mMouthHit = 0;
    int32_t mExitMouth = -1;

  private:
    Kind mKind = kWall;
    int32_t mSlot = 0;
    ObstaclePoint mA[2];
    ObstaclePoint mB[2];
    float mRadius = 0.0f;
    float mCoreSize = 0.0f;
};

class GravityGenerator : public DovetailUnitModule {
  public:
    enum Param : uint32_t {
        kProjectileX,
        kProjectileY,
        kGUICommand,
        kTrigMode,
        kTrigSource,
        kIsRunning,
        kProjStartX,
        kProjStartY,
        kProjStartAngle,
        kProjStartSpeed,
        kLoopMidiSync,
        kLoopRateUnsynced,
        kLoopRateSynced,
        kImpactGateHorizon,
        kImpactGateWall,
        kImpactGateLength,
        kImpactGateTrigOut,
        kGravityStateData,
        kForceCoefficient,
        kDestXFirst,
        kDestXSecond,
        kDestYFirst,
        kDestYSecond,
        kAmountXFirst,
        kAmountXSecond,
        kAmountYFirst,
        kAmountYSecond,
        kOnOff,
        kProjRandomDirectionAmount,
        kWormHoleActivated,
        kTriggerStatus,
        kParamCount
    };
    // Whether the projectile's impacts may make a gate (the keyboard then
    // triggers every voice), or one is under way.
    bool MakesGates() const
    {
        return mParameters[kImpactGateHorizon].value >= 0.5f || mParameters[kImpactGateWall].value >= 0.5f ||
               mParameters[kImpactGateTrigOut].value != 0.0f;
    }

    static constexpr uint32_t kObstacleCount = 16;
    static constexpr uint32_t kCommandSize = 28;
    static constexpr uint32_t kStateSize = 320;

    GravityGenerator();

    bool UpdateParameters(dsp::BlockContext& block) override;

    // One obstacle edit from the screen. True when bytes is at most 28; the edit
    // is applied only for exactly 28 bytes whose obstacle number matches its
    // kind (x coordinates are doubled into simulation units).
    bool ApplyGuiCommand(const void* data, uint32_t bytes);
    // The 320-byte obstacle state: written only when *bytes is exactly 320
    // (true either way, *bytes unchanged); read back only from exactly 320.
    bool WriteState(void* buffer, const uint32_t* bytes) const;
    bool ReadState(const void* data, uint32_t bytes);

    const Obstacle& GetObstacle(uint32_t slot) const { return mObstacles[slot]; }

    struct Projectile {
        float startSpeed = 0.7f;
        float speed = 0.7f;
        float startAngle = 0.78539816f;
        float startX = 0.015f;
        float startY = 0.985f;
        float angle = 0.78539816f;
        float x = 0.015f;
        float y = 0.985f;
        int32_t impact = -1;
        float forceCoefficient = 1.0f;
        int32_t wormHole = -1;
    };
    const Projectile& GetProjectile() const { return mProjectile; }
    double GetLoopPeriod() const { return mLoopPeriod; }
    // One projectile step of dt seconds (no outputs touched).
    void Step(float dt);

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    void NewStartDirection();
    void Restart();
    void ComputeLoopPeriod();
    void Publish();
    void StopGate();
    int32_t FindHit();
    void HitWall(const Obstacle& wall, float& dx, float& dy);
    void HitWormHole(Obstacle& hole, float& dx, float& dy);
    void HitBody(const Obstacle& body, float dt, float& dx, float& dy);

    Obstacle mObstacles[kObstacleCount];
    Projectile mProjectile;
    bool mSynced = false;
    double mLoopPeriod = 0.0;
    double mLoopPhase = 0.0;
    float mTempo = 120.0f;
    bool mWasPlaying = false;
    int32_t mMode = 0;
    int32_t mSource = 0;
    bool mRestartRequest = false;
    bool mHorizonGate = false;
    bool mWallGate = false;
    float mGateTimer = 0.0f;
    uint32_t mRandom[2] = {0x67452301u, 0xefcdab89u};
};

} // namespace Norvane::DovetailEngine

/*
 * Simulates the flight one step per processed block and hands the results out as parameter values.
 * UpdateParameters caches mode, start values and loop period and can leave a restart request,
 * which OnProcess carries out before it moves the projectile. OnProcess then calls Step, where
 * FindHit picks at most one obstacle, a Hit method bends the move, and the field's borders have
 * the last word. Step leaves impact and wormhole slot in mProjectile for OnProcess and
 * UpdateParameters to read. Obstacles come in through ApplyGuiCommand or ReadState, and a flight
 * changes nothing in them but the wormholes' mouth numbers.
 */
#include "modules/GravityGenerator.h"

#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::DovetailEngine {

namespace {

// The entries stand in the order of GravityGenerator::Param, because mParameters is indexed by
// that enum. An entry added to one of the two lists alone shifts the parameters behind it.
Slots MakeSlots()
{
    return Slots{LinearSlot("ProjectileX", 0.0f, 2.0f),
                 LinearSlot("ProjectileY", 0.0f, 1.0f),
                 RawSlot("GUICommand"),
                 SteppedSlot("TrigMode", 3),
                 SteppedSlot("TrigSource", 3),
                 SteppedSlot("IsRunning", 2),
                 LinearSlot("ProjStartX", 0.0f, 2.0f),
                 LinearSlot("ProjStartY", 0.0f, 1.0f),
                 LinearSlot("ProjStartAngle", 0.0f, 6.2831855f),
                 LinearSlot("ProjStartSpeed", 0.5f, 4.0f),
                 SteppedSlot("LoopMidiSync", 2),
                 CurveSlot("LoopRateUnsynced", dsp::kCurvePower, 0.025f, 0.5f, 2.0f),
                 SteppedSlot("LoopRateSynced", 8),
                 SteppedSlot("ImpactGateHorizon", 2),
                 SteppedSlot("ImpactGateWall", 2),
                 CurveSlot("ImpactGateLength", dsp::kCurveExponential, 0.002f, 1.0f, 5.0f),
                 SteppedSlot("ImpactGateTrigOut", 3),
                 RawSlot("GravityStateData"),
                 SteppedSlot("ForceCoefficient", 9),
                 SteppedSlot("DestXFirst", 85),
                 SteppedSlot("DestXSecond", 85),
                 SteppedSlot("DestYFirst", 85),
                 SteppedSlot("DestYSecond", 85),
                 LinearSlot("AmountXFirst", -1.0f, 1.0f),
                 LinearSlot("AmountXSecond", -1.0f, 1.0f),
                 LinearSlot("AmountYFirst", -1.0f, 1.0f),
                 LinearSlot("AmountYSecond", -1.0f, 1.0f),
                 RawSlot("OnOff"),
                 LinearSlot("ProjRandomDirectionAmount", 0.0f, 1.0f),
                 SteppedSlot("WormHoleActivated", 16),
                 SteppedSlot("TriggerStatus", 4)};
}

void PutFloat(uint8_t* out, float v)
{
    std::memcpy(out, &v, sizeof(v));
}

float GetFloat(const uint8_t* in)
{
    float v;
    std::memcpy(&v, in, sizeof(v));
    return v;
}

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// The projectile's radius. The limits below keep its centre that far inside the 2 by 1 field: 2 -
// 0.015 = 1.985 and 1 - 0.015 = 0.985.
constexpr float kRadius = 0.015f;
constexpr float kMaxX = 1.985f;
constexpr float kMaxY = 0.985f;

// Brings an angle into 0..2pi; a non-finite angle becomes 0.
float Wrap(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, kTwoPi);
    if (a < 0.0f)
        a += kTwoPi;
    // A tiny negative angle plus 2 pi can round to 2 pi itself; turning that into 0 keeps the
    // result strictly below kTwoPi.
    return a >= kTwoPi ? 0.0f : a;
}

// An unset point or one inside the field of width `width` and height 1.
bool ValidPoint(float x, float y, float width)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (x == -1.0f && y == -1.0f)
        return true;
    return x >= 0.0f && x <= width && y >= 0.0f && y <= 1.0f;
}

bool IsWhole(float v)
{
    return std::floor(v) == v;
}

// True when the point with the margin lies in the box centred on a.
bool InBox(float px, float py, float margin, ObstaclePoint a, float halfWidth, float halfHeight)
{
    return std::fabs(px - a.x) < halfWidth + margin && std::fabs(py - a.y) < halfHeight + margin;
}

// Tests the projectile's circle against a segment in two stages. The distance further down belongs
// to the endless line through a and b, so the box around a has to confine the hit first.
// extraWidth widens that box in x alone: a vertical wall gets 0.01 + 0.015 = 0.025 to either side.
bool HitsSegment(float px, float py, ObstaclePoint a, ObstaclePoint b, float extraWidth)
{
    if (!InBox(px, py, kRadius, a, std::fabs(b.x - a.x) + extraWidth, std::fabs(b.y - a.y)))
        return false;
    const float ux = b.x - a.x;
    const float uy = b.y - a.y;
    const float length = std::hypot(ux, uy);
    // Cross product over length: with a = (0.5, 0.5), b = (1.5, 0.5) and the projectile at (1,
    // 0.51) the distance is 0.01, a hit. A segment of length zero is treated as a point, which
    // avoids dividing by zero.
    const float distance =
        length > 0.0f ? std::fabs(ux * (py - a.y) - uy * (px - a.x)) / length : std::hypot(px - a.x, py - a.y);
    return distance < kRadius;
}

// y is negated, so the result runs opposite to the projectile's angle: from (0, 0) to (1, 1) it is
// -pi/4, while a projectile on that course has pi/4. HitWall and HitWormHole depend on this sign.
float LineAngle(ObstaclePoint a, ObstaclePoint b)
{
    return std::atan2(-(b.y - a.y), b.x - a.x);
}

constexpr float kBarsSynced[8] = {8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
// Tempo below which the synchronised loop keeps the 1 bpm period.
constexpr float kMinTempo = 1.0f;

} // namespace

// Leaves the radius alone, because SetPointB derives it from the stored A. To move a planet or
// repeller, set A first and B second.
bool Obstacle::SetPointA(uint32_t mouth, ObstaclePoint p)
{
    if (mouth >= GetMouthCount())
        return false;
    mA[mouth] = p;
    return true;
}

bool Obstacle::SetPointB(uint32_t mouth, ObstaclePoint p)
{
    if (mouth >= GetMouthCount())
        return false;
    mB[mouth] = p;
    if (mKind == kPlanet || mKind == kRepeller) {
        const float dx = p.x - mA[0].x;
        const float dy = p.y - mA[0].y;
        // The floor of 0.03 also keeps the core inside the circle, since 0.173 sqrt(r) is below r
        // only above about 0.02993. A radius of 0.25 gives a core of 0.0865.
        mRadius = std::max(std::sqrt(dx * dx + dy * dy), 0.03f);
        mCoreSize = 0.173f * std::sqrt(mRadius);
    }
    return true;
}

GravityGenerator::GravityGenerator() : DovetailUnitModule("GravityGenerator", 0, 0, MakeSlots())
{
    // Four slots in a row share a kind: 0 to 3 are walls, 4 to 7 wormholes, 8 to 11 planets, 12 to
    // 15 repellers. ApplyGuiCommand checks edits against the same division.
    for (uint32_t i = 0; i < kObstacleCount; ++i)
        mObstacles[i] = Obstacle(static_cast<Obstacle::Kind>(i / 4), static_cast<int32_t>(i));
}

// ValidPoint lets in a -1 only as a pair, so a negative x in one point and a negative y in the
// other mean that both are unset. With one point set the mouth counts as present.
bool Obstacle::IsAbsent(uint32_t mouth) const
{
    const ObstaclePoint a = PointA(mouth);
    const ObstaclePoint b = PointB(mouth);
    return (a.x < 0.0f && b.y < 0.0f) || (b.x < 0.0f && a.y < 0.0f);
}

void GravityGenerator::NewStartDirection()
{
    const uint32_t a = mRandom[1];
    const uint32_t b = a ^ mRandom[0];
    mRandom[0] = b;
    mRandom[1] = b + a;
    const double r = static_cast<double>(mRandom[1]);
    // Maps the draw to -pi/6 up to just under pi/6. From the seeds the first draw wraps to
    // 0x78563411, about 0.47 of the range, which yields roughly -0.031. The result goes into
    // startAngle, so a flight under way keeps its course until Restart.
    const double spread = r * (kPi / 3.0) / 4294967296.0 - kPi / 6.0;
    const float amount = mParameters[kProjRandomDirectionAmount].value;
    mProjectile.startAngle =
        Wrap(static_cast<float>(spread * amount) + mParameters[kProjStartAngle].value);
}

void GravityGenerator::Restart()
{
    mProjectile.x = mProjectile.startX;
    mProjectile.y = mProjectile.startY;
    mProjectile.angle = mProjectile.startAngle;
    mProjectile.speed = mProjectile.startSpeed;
}

// The period is in samples, and 240 / tempo is a bar of four beats in seconds: 120 bpm, position 7
// and 48000 Hz give 2 s or 96000 samples. A period of 0 switches looping off in OnProcess.
void GravityGenerator::ComputeLoopPeriod()
{
    if (mSynced) {
        const int32_t position = std::clamp(static_cast<int32_t>(mParameters[kLoopRateSynced].value), 0, 7);
        const float tempo = std::max(mTempo, kMinTempo);
        mLoopPeriod = 240.0 / tempo * kBarsSynced[position] * mSampleRate;
    } else {
        const float rate = mParameters[kLoopRateUnsynced].value;
        mLoopPeriod = rate > 0.0f ? mSampleRate / rate : 0.0;
    }
}

void GravityGenerator::Publish()
{
    SetValue(kProjectileX, mProjectile.x);
    SetValue(kProjectileY, mProjectile.y);
}

void GravityGenerator::StopGate()
{
    SetValue(kImpactGateTrigOut, 0.0f);
    mGateTimer = 0.0f;
}

bool GravityGenerator::UpdateParameters(dsp::BlockContext&)
{
    auto running = [this] { SetValue(kIsRunning, mMode != 0 ? 1.0f : 0.0f); };
    if (IsChanged(kTrigMode)) {
        mMode = std::clamp(static_cast<int32_t>(mParameters[kTrigMode].value), 0, 2);
        // Mode 2 restarts at once, mode 0 leaves a request for OnProcess, and mode 1 drops a
        // request still pending.
        if (mMode == 2)
            Restart();
        else
            mRestartRequest = mMode == 0;
        running();
        StopGate();
    }
    if (IsChanged(kTrigSource))
        mSource = static_cast<int32_t>(mParameters[kTrigSource].value);
    // Handled after the mode, because the cases depend on the new mMode. Status 0 returns to the
    // mode's resting state, which in mode 0 stops the projectile at its start. Status 1 runs on
    // from the present position. Statuses 2 and 3 both run and restart mode 0, but 2 also draws a
    // direction in modes 1 and 2.
    if (IsChanged(kTriggerStatus)) {
        switch (static_cast<int32_t>(mParameters[kTriggerStatus].value)) {
        case 0:
            running();
            if (mMode == 0)
                mRestartRequest = true;
            NewStartDirection();
            break;
        case 1:
            SetValue(kIsRunning, 1.0f);
            break;
        case 2:
            if (mMode == 0)
                mRestartRequest = true;
            SetValue(kIsRunning, 1.0f);
            NewStartDirection();
            break;
        case 3:
            if (mMode == 0) {
                mRestartRequest = true;
                NewStartDirection();
            }
            SetValue(kIsRunning, 1.0f);
            break;
        default:
            break;
        }
    }
    if (IsChanged(kLoopMidiSync)) {
        mSynced = mParameters[kLoopMidiSync].value >= 0.5f;
        ComputeLoopPeriod();
    } else if ((!mSynced && IsChanged(kLoopRateUnsynced)) || (mSynced && IsChanged(kLoopRateSynced))) {
        ComputeLoopPeriod();
    }
    mHorizonGate = mParameters[kImpactGateHorizon].value >= 0.5f;
    mWallGate = mParameters[kImpactGateWall].value >= 0.5f;
    mProjectile.startX = std::max(mParameters[kProjStartX].value, kRadius);
    mProjectile.startY = std::max(mParameters[kProjStartY].value, kRadius);
    if (IsChanged(kProjStartAngle) || IsChanged(kProjRandomDirectionAmount))
        NewStartDirection();
    mProjectile.startSpeed = mParameters[kProjStartSpeed].value;
    mProjectile.forceCoefficient = mParameters[kForceCoefficient].value;
    if (IsChanged(kOnOff) && mParameters[kOnOff].value >= 0.5f) {
        mRestartRequest = true;
        running();
    }
    // -1 is not written, so the parameter keeps the slot of the last wormhole passed, 4 to 7,
    // after the projectile has left it.
    if (mProjectile.wormHole != -1)
        SetValue(kWormHoleActivated, static_cast<float>(mProjectile.wormHole));
    return true;
}

bool GravityGenerator::ApplyGuiCommand(const void* data, uint32_t bytes)
{
    if (bytes > kCommandSize)
        return false;
    if (bytes != kCommandSize || !data)
        return true;
    const auto* in = static_cast<const uint8_t*>(data);
    float fields[7];
    for (int i = 0; i < 7; ++i)
        fields[i] = GetFloat(in + 4 * i);
    // Number, kind and mouth are whole numbers in range, and both points are
    // unset or inside the screen's unit field; anything else is not an edit.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(fields[i]) || !IsWhole(fields[i]))
            return true;
    }
    if (fields[0] < 0.0f || fields[0] >= static_cast<float>(kObstacleCount) || fields[1] < 0.0f ||
        fields[1] > 3.0f || (fields[2] != 0.0f && fields[2] != 1.0f))
        return true;
    if (!ValidPoint(fields[3], fields[4], 1.0f) || !ValidPoint(fields[5], fields[6], 1.0f))
        return true;
    const int32_t number = static_cast<int32_t>(fields[0]);
    const int32_t kind = static_cast<int32_t>(fields[1]);
    const uint32_t mouth = static_cast<uint32_t>(fields[2]);
    if (number / 4 != kind)
        return true;
    Obstacle& obstacle = mObstacles[number];
    if (mouth >= obstacle.GetMouthCount())
        return true;
    // The marker -1 must not be doubled: ReadState accepts an unset point only as exactly (-1,
    // -1), and a stored -2 would make it refuse the whole block. An x of 0.75 becomes 1.5.
    auto screenX = [](float x) { return x == -1.0f ? -1.0f : x * 2.0f; };
    obstacle.SetPointA(mouth, {screenX(fields[3]), fields[4]});
    obstacle.SetPointB(mouth, {screenX(fields[5]), fields[6]});
    return true;
}

bool GravityGenerator::WriteState(void* buffer, const uint32_t* bytes) const
{
    if (!buffer || !bytes || *bytes != kStateSize)
        return true;
    auto* out = static_cast<uint8_t*>(buffer);
    // Slots go out in order with 16 bytes a mouth: twelve single obstacles make 192 bytes and four
    // wormholes 128, together kStateSize. ReadState walks the same order, so the two must change
    // together.
    for (const Obstacle& obstacle : mObstacles) {
        for (uint32_t mouth = 0; mouth < obstacle.GetMouthCount(); ++mouth) {
            const ObstaclePoint a = obstacle.PointA(mouth);
            const ObstaclePoint b = obstacle.PointB(mouth);
            PutFloat(out, a.x);
            PutFloat(out + 4, a.y);
            PutFloat(out + 8, b.x);
            PutFloat(out + 12, b.y);
            out += 16;
        }
    }
    return true;
}

bool GravityGenerator::ReadState(const void* data, uint32_t bytes)
{
    if (!data || bytes != kStateSize)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    // The whole block is checked before any point is stored.
    for (uint32_t i = 0; i < kStateSize; i += 8) {
        if (!ValidPoint(GetFloat(in + i), GetFloat(in + i + 4), 2.0f))
            return false;
    }
    for (Obstacle& obstacle : mObstacles) {
        for (uint32_t mouth = 0; mouth < obstacle.GetMouthCount(); ++mouth) {
            obstacle.SetPointA(mouth, {GetFloat(in), GetFloat(in + 4)});
            obstacle.SetPointB(mouth, {GetFloat(in + 8), GetFloat(in + 12)});
            in += 16;
        }
        // An exit remembered from the old layout would hide the first hit on that mouth from
        // FindHit.
        obstacle.mExitMouth = -1;
    }
    return true;
}

void GravityGenerator::OnPrepare(float sampleRate, uint32_t)
{
    mSampleRate = sampleRate;
    ComputeLoopPeriod();
}

void GravityGenerator::OnReset()
{
    // The obstacles are the preset's; the flight and its random directions
    // start over.
    mProjectile = Projectile{};
    mLoopPhase = 0.0;
    mWasPlaying = false;
    mRestartRequest = false;
    mRandom[0] = 0x67452301u;
    mRandom[1] = 0xefcdab89u;
    StopGate();
}

bool GravityGenerator::OnProcess(dsp::BlockContext& block)
{
    const uint32_t n = block.frames;
    if (mParameters[kOnOff].value < 0.5f) {
        Restart();
        SetValue(kIsRunning, 0.0f);
        StopGate();
        Publish();
        return true;
    }
    const float tempo = std::isfinite(block.tempo) ? block.tempo : mTempo;
    if (tempo != mTempo) {
        if (mSynced) {
            // Period and phase scale together, so the loop keeps its relative place: from 120 to
            // 60 bpm the factor is 2, and sample 48000 of 96000 becomes 96000 of 192000.
            const double scale = static_cast<double>(std::max(mTempo, kMinTempo)) / std::max(tempo, kMinTempo);
            mLoopPeriod *= scale;
            mLoopPhase *= scale;
        }
        mTempo = tempo;
    }
    if (block.playing && !mWasPlaying && mMode == 1) {
        Restart();
        mLoopPhase = 0.0;
    }
    mWasPlaying = block.playing;
    // Carried out before the check for a stopped mode 0, so that a stop also brings the projectile
    // back to its start.
    if (mRestartRequest) {
        Restart();
        mRestartRequest = false;
    }
    const bool running = mParameters[kIsRunning].value >= 0.5f;
    if (mMode == 0 && !running) {
        StopGate();
        Publish();
        return true;
    }
    if (running)
        mLoopPhase += n;
    if (mMode == 1 && mLoopPeriod > 0.0 && mLoopPhase >= mLoopPeriod) {
        mLoopPhase = std::fmod(mLoopPhase, mLoopPeriod);
        // Restart comes first, so the direction drawn after it is used from the next restart on.
        Restart();
        NewStartDirection();
    }
    if (mSampleRate > 0.0f)
        Step(static_cast<float>(n) / mSampleRate);

    // The gate is 1 in the block of an impact, 2 while held and 0 afterwards. The test for 1
    // stands before the timer, so even the shortest gate passes through 2. With a length of 480
    // samples and blocks of 256, the blocks read 1, 2, 0 while the timer goes 480, 224, -32.
    float& gate = mParameters[kImpactGateTrigOut].value;
    if ((mProjectile.impact == 0 && mHorizonGate) || (mProjectile.impact == 1 && mWallGate)) {
        SetValue(kImpactGateTrigOut, 1.0f);
        mGateTimer = mParameters[kImpactGateLength].value * mSampleRate;
    } else if (gate == 1.0f) {
        SetValue(kImpactGateTrigOut, 2.0f);
    } else if (mGateTimer <= 0.0f) {
        SetValue(kImpactGateTrigOut, 0.0f);
    }
    if (mGateTimer > 0.0f)
        mGateTimer -= static_cast<float>(n);
    Publish();
    return true;
}

int32_t GravityGenerator::FindHit()
{
    const float px = mProjectile.x;
    const float py = mProjectile.y;
    for (uint32_t i = 0; i < kObstacleCount; ++i) {
        Obstacle& o = mObstacles[i];
        switch (o.GetKind()) {
        case Obstacle::kWall:
            if (!o.IsAbsent(0) && HitsSegment(px, py, o.PointA(0), o.PointB(0), 0.01f))
                return static_cast<int32_t>(i);
            break;
        case Obstacle::kWormHole: {
            const bool hit0 = !o.IsAbsent(0) && HitsSegment(px, py, o.PointA(0), o.PointB(0), 0.005f);
            const bool hit1 = !hit0 && !o.IsAbsent(1) && HitsSegment(px, py, o.PointA(1), o.PointB(1), 0.005f);
            if (hit0 || hit1) {
                // Just after leaving by a mouth the projectile can still touch it and would be
                // sent straight back. The hit is therefore withheld while this mouth is the
                // remembered exit, which is forgotten once neither mouth is touched.
                o.mMouthHit = hit0 ? 0 : 1;
                if (o.mExitMouth != o.mMouthHit)
                    return static_cast<int32_t>(i);
            } else {
                o.mExitMouth = -1;
            }
            break;
        }
        case Obstacle::kPlanet:
        case Obstacle::kRepeller:
            if (!o.IsAbsent(0) &&
                std::hypot(px - o.PointA(0).x, py - o.PointA(0).y) < o.GetRadius() + kRadius)
                return static_cast<int32_t>(i);
            break;
        }
    }
    return -1;
}

void GravityGenerator::HitWall(const Obstacle& wall, float& dx, float& dy)
{
    const float theta = LineAngle(wall.PointA(0), wall.PointB(0));
    // Mirrors the course on the wall: one from (0, 0) to (1, 1) has theta = -pi/4, so a course of
    // 0 turns into pi/2. The step keeps its length.
    mProjectile.angle = Wrap(-2.0f * theta - mProjectile.angle + kTwoPi);
    mProjectile.impact = 1;
    const float distance = std::hypot(dx, dy);
    dx = distance * std::cos(mProjectile.angle);
    dy = distance * std::sin(mProjectile.angle);
}

void GravityGenerator::HitWormHole(Obstacle& hole, float& dx, float& dy)
{
    Projectile& p = mProjectile;
    const uint32_t m = static_cast<uint32_t>(hole.mMouthHit);
    const uint32_t o = 1u - m;
    const ObstaclePoint am = hole.PointA(m);
    const ObstaclePoint bm = hole.PointB(m);
    const float thetaM = LineAngle(am, bm);
    // phi is the course relative to the mouth: up to pi it enters, above pi it bounces off. Take
    // both mouths level with A on the left, so both thetas are 0. A course of 3pi/2 gives phi =
    // pi/2 and leaves the other mouth at pi/2; a course of pi/2 gives phi = 3pi/2 and is mirrored
    // to 3pi/2.
    const float phi = Wrap(Wrap(-p.angle) - thetaM);
    if (hole.mExitMouth == -1 && phi <= kPi)
        hole.mExitMouth = static_cast<int32_t>(o);
    if (phi > kPi) {
        p.angle = Wrap(kTwoPi - (2.0f * thetaM + p.angle));
    } else {
        p.wormHole = hole.GetSlot();
        const ObstaclePoint ao = hole.PointA(o);
        const ObstaclePoint bo = hole.PointB(o);
        const float mouthLength = std::hypot(bm.x - am.x, bm.y - am.y);
        // The place along the mouth carries over as a fraction, so the mouths may differ in
        // length: 0.1 from A on a mouth of 0.4 becomes 0.05 from A on an exit of 0.2.
        const float rho = mouthLength > 0.0f ? std::hypot(p.x - am.x, p.y - am.y) / mouthLength : 0.0f;
        const float side = (bm.y - am.y) * (p.y - am.y);
        const float sign = side > 0.0f || side == 0.0f ? 1.0f : -1.0f;
        p.x = ao.x + sign * rho * (bo.x - ao.x);
        p.y = ao.y + sign * rho * (bo.y - ao.y);
        const float thetaO = LineAngle(ao, bo);
        p.angle = Wrap(-(thetaO - kPi + phi));
    }
    const float distance = std::hypot(dx, dy);
    dx = distance * std::cos(p.angle);
    dy = distance * std::sin(p.angle);
}

void GravityGenerator::HitBody(const Obstacle& body, float dt, float& dx, float& dy)
{
    Projectile& p = mProjectile;
    const ObstaclePoint c = body.PointA(0);
    const float s = body.GetCoreSize();
    // On touching the core the course is mirrored before the force is applied: left of the centre
    // and heading for it at angle 0, normal is pi/2 and the new course pi.
    if (std::hypot(p.x - c.x, p.y - c.y) < s + kRadius) {
        const float normal = kPi / 2.0f - std::atan2(-(p.y - c.y), -(p.x - c.x));
        p.angle = Wrap(normal * -2.0f - p.angle + kTwoPi);
    }
    const float sign = body.GetKind() == Obstacle::kPlanet ? 1.0f : -1.0f;
    // The force grows with the cube of the core size and in proportion to the coefficient. A
    // coefficient of 0 leaves the velocity unchanged.
    const float strength = 0.015f * 0.015f * 0.015f * 0.1256637f * 333.33334f * p.forceCoefficient * 5000.0f *
                           (s * s * s * 0.1256637f * 3333.3333f);
    auto accel = [&](float x, float y, float& ax, float& ay) {
        const float ux = c.x - x;
        const float uy = c.y - y;
        const float d2 = ux * ux + uy * uy;
        if (d2 <= 1e-10f) {
            ax = ay = 0.0f;
            return;
        }
        const float d = std::sqrt(d2);
        const float k = sign * strength / d2;
        ax = k * ux / d;
        ay = k * uy / d;
    };
    const float x0 = p.x, y0 = p.y;
    const float vx0 = p.speed * std::cos(p.angle), vy0 = p.speed * std::sin(p.angle);
    float ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4;
    // A fourth-order Runge-Kutta step: the force is sampled at the start, twice at the middle and
    // at the end, weighted 1, 2, 2, 1 over 6. The stages build on one another, so their order is
    // fixed.
    accel(x0, y0, ax1, ay1);
    const float vx2 = vx0 + 0.5f * dt * ax1, vy2 = vy0 + 0.5f * dt * ay1;
    accel(x0 + 0.5f * dt * vx0, y0 + 0.5f * dt * vy0, ax2, ay2);
    const float vx3 = vx0 + 0.5f * dt * ax2, vy3 = vy0 + 0.5f * dt * ay2;
    accel(x0 + 0.5f * dt * vx2, y0 + 0.5f * dt * vy2, ax3, ay3);
    const float vx4 = vx0 + dt * ax3, vy4 = vy0 + dt * ay3;
    accel(x0 + dt * vx3, y0 + dt * vy3, ax4, ay4);
    const float x1 = x0 + dt / 6.0f * (vx0 + 2.0f * vx2 + 2.0f * vx3 + vx4);
    const float y1 = y0 + dt / 6.0f * (vy0 + 2.0f * vy2 + 2.0f * vy3 + vy4);
    const float vx1 = vx0 + dt / 6.0f * (ax1 + 2.0f * ax2 + 2.0f * ax3 + ax4);
    const float vy1 = vy0 + dt / 6.0f * (ay1 + 2.0f * ay2 + 2.0f * ay3 + ay4);
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(vx1) || !std::isfinite(vy1))
        return; // keep the straight step
    p.angle = Wrap(std::atan2(vy1, vx1));
    // The length of the velocity: a vertical velocity keeps its speed.
    p.speed = std::hypot(vx1, vy1);
    dx = x1 - x0;
    dy = y1 - y0;
}

void GravityGenerator::Step(float dt)
{
    Projectile& p = mProjectile;
    p.impact = -1;
    p.wormHole = -1;
    const float distance = dt * p.speed;
    float dx = distance * std::cos(p.angle);
    float dy = distance * std::sin(p.angle);
    const int32_t hit = FindHit();
    if (hit >= 0) {
        Obstacle& o = mObstacles[hit];
        switch (o.GetKind()) {
        case Obstacle::kWall:
            HitWall(o, dx, dy);
            break;
        case Obstacle::kWormHole:
            HitWormHole(o, dx, dy);
            break;
        case Obstacle::kPlanet:
        case Obstacle::kRepeller:
            HitBody(o, dt, dx, dy);
            break;
        }
    }
    if (!std::isfinite(dx) || !std::isfinite(dy))
        dx = dy = 0.0f;
    const float nx = p.x + dx;
    p.angle = Wrap(p.angle);
    // The side borders mirror x, so a course of pi/4 becomes 3pi/4. The border's impact 0 replaces
    // a wall's 1 from the same step.
    if (nx < kRadius || nx > kMaxX) {
        p.angle = Wrap(kPi - p.angle);
        p.impact = 0;
    }
    p.x = std::clamp(nx, kRadius, kMaxX);
    const float ny = p.y + dy;
    p.angle = Wrap(p.angle);
    // Top and bottom mirror y: pi/4 becomes 7pi/4. In a corner both mirrors apply and the course
    // is reversed, pi/4 to 3pi/4 to 5pi/4.
    if (ny < kRadius || ny > kMaxY) {
        p.angle = Wrap(kTwoPi - p.angle);
        p.impact = 0;
    }
    p.y = std::clamp(ny, kRadius, kMaxY);
}

} // namespace Norvane::DovetailEngine

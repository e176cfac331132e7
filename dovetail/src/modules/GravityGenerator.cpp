#include "modules/GravityGenerator.h"

#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::DovetailEngine {

namespace {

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

} // namespace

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
        mRadius = std::max(std::sqrt(dx * dx + dy * dy), 0.03f);
        mCoreSize = 0.173f * std::sqrt(mRadius);
    }
    return true;
}

GravityGenerator::GravityGenerator() : DovetailUnitModule("GravityGenerator", 0, 0, MakeSlots())
{
    for (uint32_t i = 0; i < kObstacleCount; ++i)
        mObstacles[i] = Obstacle(static_cast<Obstacle::Kind>(i / 4), static_cast<int32_t>(i));
}

bool GravityGenerator::UpdateParameters(dsp::BlockContext&)
{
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
    for (int i = 0; i < 7; ++i) {
        fields[i] = GetFloat(in + 4 * i);
        if (!std::isfinite(fields[i]))
            return true; // not an edit the screen can mean
    }
    if (fields[0] < 0.0f || fields[0] >= static_cast<float>(kObstacleCount) || fields[2] < 0.0f || fields[2] >= 2.0f)
        return true;
    const int32_t number = static_cast<int32_t>(fields[0]);
    const float kind = fields[1];
    const uint32_t mouth = static_cast<uint32_t>(fields[2]);
    if (!(kind * 4.0f <= static_cast<float>(number) && static_cast<float>(number) < kind * 4.0f + 4.0f))
        return true;
    Obstacle& obstacle = mObstacles[number];
    if (mouth >= obstacle.GetMouthCount())
        return true;
    obstacle.SetPointA(mouth, {fields[3] * 2.0f, fields[4]});
    obstacle.SetPointB(mouth, {fields[5] * 2.0f, fields[6]});
    return true;
}

bool GravityGenerator::WriteState(void* buffer, const uint32_t* bytes) const
{
    if (!buffer || !bytes || *bytes != kStateSize)
        return true;
    auto* out = static_cast<uint8_t*>(buffer);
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
    for (Obstacle& obstacle : mObstacles) {
        for (uint32_t mouth = 0; mouth < obstacle.GetMouthCount(); ++mouth) {
            obstacle.SetPointA(mouth, {GetFloat(in), GetFloat(in + 4)});
            obstacle.SetPointB(mouth, {GetFloat(in + 8), GetFloat(in + 12)});
            in += 16;
        }
    }
    return true;
}

void GravityGenerator::OnPrepare(float, uint32_t) {}

void GravityGenerator::OnReset() {}

bool GravityGenerator::OnProcess(dsp::BlockContext&)
{
    // The simulation is not in yet: the projectile does not move.
    return true;
}

} // namespace Norvane::DovetailEngine

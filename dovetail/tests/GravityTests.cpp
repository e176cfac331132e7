// The gravity generator: projectile motion against borders, walls, wormholes
// and planets, its loop at extreme tempos, its obstacle state and the checks
// on obstacle data from the host.
#include "TestSupport.h"
#include "modules/GravityGenerator.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace dovetailtest {
namespace {

using G = GravityGenerator;
constexpr float kRate = 48000.0f;
// At the launch speed of 0.5 units a second, one step moves the projectile 0.005 units; the
// expected positions and block counts below rest on this.
constexpr uint32_t kFrames = 480; // 10 ms per step
constexpr float kPi = 3.14159265f;

// Difference of two angles, taken around the circle.
float AngleDiff(float a, float b)
{
    // remainder gives a value from -pi to pi, so angles on either side of the 0 / 2 pi seam
    // compare as close: 6.28 and 0 differ by about 0.003.
    return std::fabs(std::remainder(a - b, 2.0f * kPi));
}

// Drives a generator directly, without the engine. Each test gets a fresh one, so obstacles and
// parameters do not carry over between tests.
struct Gravity : ::testing::Test {
    void SetUp() override
    {
        gen.Prepare(kRate, kFrames);
        gen.SetParameter(G::kOnOff, 1.0f);
        gen.SetParameter(G::kTrigMode, Step(2, 3)); // free running
        // Without random spread the launch angle alone sets the path, which the exact angle checks
        // need.
        gen.SetParameter(G::kProjRandomDirectionAmount, 0.0f);
    }
    // Start position in simulation units, angle in radians, speed 0.5.
    void Launch(float x, float y, float angle)
    {
        // Parameters are normalised to 0..1 while the field is 2 wide and 1 high, so x = 1.0 is
        // sent as 0.5 and y goes unscaled. An angle of pi / 4 becomes 0.125.
        gen.SetParameter(G::kProjStartX, x / 2.0f);
        gen.SetParameter(G::kProjStartY, y);
        gen.SetParameter(G::kProjStartAngle, angle / (2.0f * kPi));
        gen.SetParameter(G::kProjStartSpeed, 0.0f);
        // The restart needs a block processed while off; switching off and on with no block
        // between would leave the generator nothing to notice. That block also puts the projectile
        // at its start point, so a test can read the position before its first Run.
        gen.SetParameter(G::kOnOff, 0.0f);
        Run();
        gen.SetParameter(G::kOnOff, 1.0f);
    }
    bool Run(float tempo = 120.0f, bool playing = false)
    {
        Norvane::dsp::BlockContext block;
        block.frames = kFrames;
        block.tempo = tempo;
        block.playing = playing;
        return gen.Process(block);
    }
    // A screen edit: x in the screen's 0..1 units.
    void Edit(float number, float kind, float mouth, float ax, float ay, float bx, float by)
    {
        const float fields[7] = {number, kind, mouth, ax, ay, bx, by};
        // True does not prove that the edit took effect: refused edits return true as well, so a
        // test has to read the obstacle or the state.
        EXPECT_TRUE(gen.ApplyGuiCommand(fields, sizeof(fields)));
    }
    // The obstacle state as 40 points of two floats, x then y: 40 x 2 x 4 = 320 bytes.
    std::array<uint8_t, 320> State() const
    {
        std::array<uint8_t, 320> out{};
        const uint32_t size = 320;
        gen.WriteState(out.data(), &size);
        return out;
    }
    float Out(uint32_t slot) const { return gen.GetParameterSlot(slot).value; }

    G gen;
};

TEST_F(Gravity, BouncesOffTheTopBorderWithAHorizonGate)
{
    gen.SetParameter(G::kImpactGateHorizon, 1.0f);
    // Starts on the top limit heading up and right, so the very first block bounces: y stays at
    // 0.985, and the angle is mirrored from pi / 4 to 2 pi - pi / 4.
    Launch(0.0f, 0.985f, kPi / 4.0f);
    EXPECT_FLOAT_EQ(gen.GetProjectile().x, 0.015f); // start x has its lower limit
    ASSERT_TRUE(Run());
    const G::Projectile& p = gen.GetProjectile();
    EXPECT_FLOAT_EQ(p.y, 0.985f);
    EXPECT_GT(p.x, 0.015f);
    EXPECT_NEAR(p.angle, 2.0f * kPi - kPi / 4.0f, 1e-5f);
    EXPECT_EQ(Out(G::kImpactGateTrigOut), 1.0f);
    EXPECT_FLOAT_EQ(gen.GetParameterSlot(G::kProjectileX).GetPosition(), p.x / 2.0f);
    ASSERT_TRUE(Run());
    // The output is 1 only in the block of the impact and 2 in the block after it.
    EXPECT_EQ(Out(G::kImpactGateTrigOut), 2.0f);
    EXPECT_LT(gen.GetProjectile().y, 0.985f);
}

TEST_F(Gravity, WallsAndWormholeMouths)
{
    // Wall 0 at x = 1.4; wormhole 4 with mouth 0 at x = 1.0 and mouth 1 at x = 0.3
    // (all vertical, y 0.4..0.6).
    Edit(0, 0, 0, 0.7f, 0.4f, 0.7f, 0.6f);
    Edit(4, 1, 0, 0.5f, 0.4f, 0.5f, 0.6f);
    // A wormhole takes one edit per mouth, both under the same obstacle number.
    Edit(4, 1, 1, 0.15f, 0.4f, 0.15f, 0.6f);
    gen.SetParameter(G::kImpactGateWall, 1.0f);
    // Each start lies 0.098 from its target, so the crossing comes in about the 20th step and
    // inside it, not on its edge. The limit of 60 steps leaves ample room.
    struct Case {
        const char* what;
        float x, angle;
        float expectX, expectAngle; // after the interaction
        int32_t wormHole;           // WormHoleActivated afterwards, -1 unchanged
    } cases[] = {
        {"passes mouth 0, leaves by mouth 1", 0.902f, 0.0f, 0.3f, kPi, 4},
        {"mouth 0 from behind bounces", 1.098f, kPi, 1.0f, 0.0f, -1},
        {"wall bounces", 1.302f, 0.0f, 1.4f, kPi, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the 4 left by the first case, so that the bounces can show they leave the value
        // alone.
        gen.SetValue(G::kWormHoleActivated, -1.0f);
        Launch(c.x, 0.5f, c.angle);
        bool interacted = false;
        for (int b = 0; b < 60 && !interacted; ++b) {
            const float before = gen.GetProjectile().angle;
            ASSERT_TRUE(Run());
            // With no planet placed, the path is straight between obstacles, so a turn marks the
            // interaction. Each case turns by pi, far above the threshold.
            interacted = AngleDiff(gen.GetProjectile().angle, before) > 0.1f;
        }
        ASSERT_TRUE(interacted);
        const G::Projectile& p = gen.GetProjectile();
        // The tolerance is six steps wide, so it does not matter how far the projectile travels on
        // within the block of the crossing.
        EXPECT_NEAR(p.x, c.expectX, 0.03f);
        EXPECT_NEAR(p.y, 0.5f, 0.005f);
        EXPECT_LT(AngleDiff(p.angle, c.expectAngle), 1e-4f);
        ASSERT_TRUE(Run());
        EXPECT_EQ(Out(G::kWormHoleActivated), static_cast<float>(c.wormHole));
        // Leaving the exit mouth does not send it back through.
        for (int b = 0; b < 5; ++b)
            ASSERT_TRUE(Run());
        EXPECT_LT(AngleDiff(gen.GetProjectile().angle, c.expectAngle), 1e-4f);
    }
}

TEST_F(Gravity, VerticalMotionThroughAPlanetKeepsItsSpeed)
{
    // Planet 8 centred at (1.0, 0.6), radius 0.2; no force: a straight line.
    Edit(8, 2, 0, 0.5f, 0.6f, 0.5f, 0.8f);
    // The second point sets the radius by its distance from the centre. Both share one x, so the
    // doubling of x does not enter: 0.8 - 0.6 = 0.2.
    EXPECT_NEAR(gen.GetObstacle(8).GetRadius(), 0.2f, 1e-6f);
    gen.SetParameter(G::kForceCoefficient, Step(0, 9));
    // The start is already inside the planet, whose lower edge is at y = 0.4. Eight steps end at
    // 0.49, short of the centre.
    Launch(1.0f, 0.45f, kPi / 2.0f);
    for (int b = 0; b < 8; ++b)
        ASSERT_TRUE(Run());
    const G::Projectile& p = gen.GetProjectile();
    EXPECT_NEAR(p.speed, 0.5f, 1e-4f);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.45f + 8 * 0.005f, 1e-4f);

    // With the force on, the planet pulls the rising projectile along.
    gen.SetParameter(G::kForceCoefficient, Step(1, 9));
    Launch(1.0f, 0.45f, kPi / 2.0f);
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(Run());
    // The centre lies straight above, so the pull adds speed and leaves x unchanged. Without
    // force, three steps would end at y = 0.465.
    EXPECT_GT(gen.GetProjectile().speed, 0.55f);
    EXPECT_GT(gen.GetProjectile().y, 0.45f + 3 * 0.005f);
    EXPECT_NEAR(gen.GetProjectile().x, 1.0f, 1e-5f);
}

TEST_F(Gravity, LoopPeriodStaysFiniteAtAnyTempo)
{
    gen.SetParameter(G::kTrigMode, Step(1, 3));
    gen.SetParameter(G::kLoopMidiSync, 1.0f);
    gen.SetParameter(G::kLoopRateSynced, Step(7, 8));
    ASSERT_TRUE(Run(120.0f));
    // Two seconds at 120 beats a minute are four beats, 96000 frames; the slowest setting below
    // gives 32 beats, 768000 frames.
    EXPECT_DOUBLE_EQ(gen.GetLoopPeriod(), 2.0 * kRate);
    gen.SetParameter(G::kLoopRateSynced, Step(0, 8));
    ASSERT_TRUE(Run(120.0f));
    EXPECT_DOUBLE_EQ(gen.GetLoopPeriod(), 16.0 * kRate);
    // Zero and negative tempos would spoil a plain division by tempo. The list ends at 120 so that
    // the check after the loop can show the period recovering.
    for (float tempo : {0.0f, 999.0f, 0.5f, 0.0f, -3.0f, 120.0f}) {
        SCOPED_TRACE(tempo);
        for (int b = 0; b < 20; ++b)
            ASSERT_TRUE(Run(tempo, true));
        EXPECT_TRUE(std::isfinite(gen.GetLoopPeriod()));
        EXPECT_GT(gen.GetLoopPeriod(), 0.0);
        EXPECT_TRUE(std::isfinite(Out(G::kProjectileX)));
        EXPECT_TRUE(std::isfinite(Out(G::kProjectileY)));
    }
    EXPECT_NEAR(gen.GetLoopPeriod(), 16.0 * kRate, 1.0);
}

TEST_F(Gravity, StateRoundTripsByteForByte)
{
    std::array<uint8_t, 320> state{};
    float* points = reinterpret_cast<float*>(state.data());
    for (int i = 0; i < 40; ++i) {
        // Every fifth point is unset, stored as (-1, -1). The others stay within the field, up to
        // x = 1.9 and y = 0.475.
        const bool unset = i % 5 == 4;
        const float x = unset ? -1.0f : 0.05f * static_cast<float>(i % 40);
        const float y = unset ? -1.0f : 0.0125f * static_cast<float>(i);
        std::memcpy(&points[2 * i], &x, 4);
        std::memcpy(&points[2 * i + 1], &y, 4);
    }
    ASSERT_TRUE(gen.ReadState(state.data(), 320));
    EXPECT_EQ(State(), state);
    for (int b = 0; b < 20; ++b)
        ASSERT_TRUE(Run());
    // Running moves the projectile but must not write to the obstacles.
    EXPECT_EQ(State(), state);

    // Refused blocks change nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        const char* what;
        // Counts floats, not bytes: even indices are x, odd ones y. Index 11 is the y of point 5,
        // where 1.01 is too large though it would pass as an x.
        size_t index;
        float value;
    } bad[] = {{"NaN", 7, nan}, {"infinite", 20, INFINITY}, {"x beyond the field", 10, 2.5f},
               {"y beyond the field", 11, 1.01f}, {"negative, not unset", 30, -0.5f}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // Starts from the accepted state each time, so the one changed float is the sole cause of
        // the refusal.
        std::array<uint8_t, 320> broken = state;
        std::memcpy(broken.data() + 4 * b.index, &b.value, 4);
        EXPECT_FALSE(gen.ReadState(broken.data(), 320));
        EXPECT_EQ(State(), state);
    }
    EXPECT_FALSE(gen.ReadState(state.data(), 319));
}

TEST_F(Gravity, HostEditsAreCheckedBeforeUse)
{
    const std::array<uint8_t, 320> before = State();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fields are in the order of Edit: number, kind, mouth, then both points in screen units.
    const float refused[][7] = {
        {4, 1, 2, 0.1f, 0.1f, 0.2f, 0.2f},     // no third mouth
        {4, 1, 0.5f, 0.1f, 0.1f, 0.2f, 0.2f},  // half a mouth
        {4, 1, -1, 0.1f, 0.1f, 0.2f, 0.2f},    // negative mouth
        {4.5f, 1, 0, 0.1f, 0.1f, 0.2f, 0.2f},  // half an obstacle number
        {16, 3, 0, 0.1f, 0.1f, 0.2f, 0.2f},    // no slot 16
        {6, 2, 0, 0.1f, 0.1f, 0.2f, 0.2f},     // number and kind differ
        {0, 0, 1, 0.1f, 0.1f, 0.2f, 0.2f},     // a wall has one mouth
        {0, 0, 0, nan, 0.1f, 0.2f, 0.2f},      // NaN point
        {0, 0, 0, 0.1f, 0.1f, 1.5f, 0.2f},     // beyond the screen's width
        {8, 2, 0, 0.1f, -0.2f, 0.2f, 0.2f},    // below the field
        {12, 3, 0, 0.1f, 0.1f, 0.2f, INFINITY} // infinite
    };
    for (const auto& fields : refused) {
        EXPECT_TRUE(gen.ApplyGuiCommand(fields, 28));
        // The call returns true for these too, so the unchanged state is the only sign of refusal.
        EXPECT_EQ(State(), before);
    }
    // An accepted edit doubles x; an unset point stays (-1, -1).
    Edit(5, 1, 1, 0.25f, 0.5f, -1.0f, -1.0f);
    EXPECT_FLOAT_EQ(gen.GetObstacle(5).PointA(1).x, 0.5f);
    // The unset mark is kept as it is; doubling it like other x values would give -2.
    EXPECT_FLOAT_EQ(gen.GetObstacle(5).PointB(1).x, -1.0f);
}

TEST_F(Gravity, RunsWithoutAllocating)
{
    Edit(0, 0, 0, 0.7f, 0.2f, 0.7f, 0.8f);
    Edit(4, 1, 0, 0.2f, 0.4f, 0.2f, 0.6f);
    Edit(4, 1, 1, 0.8f, 0.4f, 0.8f, 0.6f);
    Edit(8, 2, 0, 0.5f, 0.5f, 0.55f, 0.5f);
    Edit(12, 3, 0, 0.3f, 0.2f, 0.33f, 0.2f);
    gen.SetParameter(G::kImpactGateHorizon, 1.0f);
    gen.SetParameter(G::kImpactGateWall, 1.0f);
    gen.SetParameter(G::kProjRandomDirectionAmount, 1.0f);
    const std::array<uint8_t, 320> state = State();
    std::array<uint8_t, 320> copy{};
    const float command[7] = {9, 2, 0, 0.4f, 0.7f, 0.45f, 0.7f};
    // Setup and buffers come before the guard, so that its counts cover the loop alone.
    RealTimeGuard guard;
    for (int b = 0; b < 2000; ++b) {
        // The mode changes every 500 blocks, so 2000 blocks visit all three and return to the
        // first.
        gen.SetParameter(G::kTrigMode, Step(b / 500 % 3, 3));
        gen.SetValue(G::kTriggerStatus, static_cast<float>(b % 4));
        gen.SetParameter(G::kProjStartAngle, static_cast<float>(b % 7) / 7.0f);
        ASSERT_TRUE(Run(b % 3 == 0 ? 0.0f : 999.0f, b % 100 < 50));
        gen.ApplyGuiCommand(command, 28);
        const uint32_t size = 320;
        gen.WriteState(copy.data(), &size);
        // Puts back the snapshot taken before planet 9 was added, so the edit changes the
        // obstacles anew in every pass.
        gen.ReadState(state.data(), 320);
        ASSERT_TRUE(std::isfinite(Out(G::kProjectileX)) && std::isfinite(Out(G::kProjectileY)));
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

} // namespace
} // namespace dovetailtest

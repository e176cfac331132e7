// The gravity screen without OpenGL: body geometry and animations, the
// projectile trail, the grid wells, and the 13-parameter protocol over the
// fake parameter layer, end to end with the engine's gravity generator.
#include "GravityModulator.h"
#include "UITestKit.h"

#include "modules/GravityGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace Norvane::DovetailV;
using Norvane::Test::FakeControllerGenerator;
using Norvane::Test::FakeEdit;
using Norvane::Test::FakeParameterTable;
using Norvane::Test::FakeParameter;

constexpr int32_t kFirstId = 100;
// Turns a position in the 13-parameter list into its id: Id(2) is 102, the body command, and Id(8)
// is 108, the state block.
int32_t Id(int index) { return kFirstId + index; }

// Holds a screen driven by hand: tests set parameters through the table, move the mouse with pixel
// calls and advance time with Tick, then read the recorded edits. World coordinates run from 0 to
// 2 in x and 0 to 1 in y, with the toolbox to the right of x = 2.
class GravityScreen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (int i = 0; i < 13; ++i) {
            if (i == 2)
                mTable.AddData(Id(i), "command", 28);
            else if (i == 8)
                mTable.AddData(Id(i), "state", 320);
            else
                mTable.AddContinuous(Id(i), "p" + std::to_string(i));
        }
        // Set before the screen is built so that it starts in the running state; at 0 the screen
        // shows its veil and stops its timer.
        mTable.Find(Id(11))->mValue = 1.0f;
        std::vector<uint32_t> ids;
        for (int i = 0; i < 13; ++i)
            ids.push_back(static_cast<uint32_t>(Id(i)));
        SGravityModulatorAttribute look;
        look.mTrailColour = 0xFF40C0FF;
        look.mPlanetColour = 0xFF6080FF;
        look.mRepellerColour = 0xFFFF8060;
        mModulator = std::make_unique<GravityModulator>("gravity", &mGenerator, ids, look);
        // Makes one world unit 100 pixels, which the factor 100 in the tests relies on: pixel
        // (100, 50) is world (1.0, 0.5).
        mModulator->setSize(230, 100);
        // From here time advances only through explicit Tick calls, which keeps the animations
        // repeatable.
        mModulator->stopTimer();
        // Spares finish appearing.
        mModulator->Tick(300.0f);
        // Drops whatever was recorded during setup, so a test counts just the edits it causes.
        mTable.mEdits.clear();
    }

    // Picks the body commands out of the edit log in the order they were sent. Edits of other
    // parameters, or data of another size, are left out.
    std::vector<BodyCommand> Commands() const
    {
        std::vector<BodyCommand> out;
        for (const FakeEdit& e : mTable.mEdits)
            if (e.mKind == FakeEdit::kSetData && e.mParamId == Id(2) && e.mData.size() == 28)
                out.push_back(BodyCommand::Decode(e.mData.data()));
        return out;
    }
    // Finds a body by kind and state, where state 0 is a spare waiting in the toolbox. Bodies that
    // are fading out are skipped. The pointer stays owned by the screen and is valid only as long
    // as that body lives; null means there is none.
    GraphicalMousable* First(int32_t kind, int32_t state) const
    {
        for (const auto& body : mModulator->GetBodies())
            if (body->mKind == kind && body->mState == state && !body->mDisappearing)
                return body.get();
        return nullptr;
    }
    // Drags the toolbox spare of that kind to the pixel and releases it.
    GraphicalMousable* PlaceFromToolbox(int32_t kind, juce::Point<int> to)
    {
        GraphicalMousable* body = First(kind, 0);
        EXPECT_NE(body, nullptr);
        // Hovering selects the body under the pixel, and the drag and release that follow act on
        // that selection, so the three calls must keep this order.
        mModulator->HoverAt((body->mPosition * 100.0f).toInt());
        EXPECT_EQ(mModulator->GetActiveBody(), body);
        mModulator->DragTo(to);
        mModulator->Release();
        return body;
    }
    void SendState(const GravityStateRecord& record, size_t size = 320)
    {
        auto bytes = record.Encode();
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        // Cuts or pads the encoded record, which lets a test send a block of the wrong size.
        data.resize(size);
        mTable.SetData(0, Id(8), data.data(), data.size());
    }

    // The order of these three members matters: the generator is constructed from the table and
    // the screen uses the generator. Destruction runs in reverse, so the screen goes first.
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<GravityModulator> mModulator;
};

TEST_F(GravityScreen, WrongParameterCountThrows)
{
    for (size_t count : {12u, 14u}) {
        std::vector<uint32_t> ids;
        // The remainder keeps every id registered: the fourteenth entry repeats the first, so the
        // count is the only thing wrong with the list.
        for (size_t i = 0; i < count; ++i)
            ids.push_back(static_cast<uint32_t>(Id(static_cast<int>(i % 13))));
        EXPECT_EQ(Norvane::Test::ThrownMessage([&] { GravityModulator m("g", &mGenerator, ids, {}); }),
                  "[GravityModulator]: Incorrect number of parameters");
    }
}

TEST_F(GravityScreen, LauncherWritesAngleSpeedXYInOrder)
{
    GraphicalProjectileThrower* launcher = mModulator->GetLauncher();
    mModulator->HoverAt((launcher->mHandle * 100.0f).toInt());
    ASSERT_EQ(mModulator->GetActiveBody(), launcher);
    // Aim straight right, 0.3 from the centre.
    mModulator->DragTo({static_cast<int>(std::lround((launcher->mCentre.x + 0.28f) * 100.0f)),
                        static_cast<int>(std::lround(launcher->mCentre.y * 100.0f))});
    std::vector<int32_t> order;
    for (const FakeEdit& e : mTable.mEdits)
        if (e.mKind == FakeEdit::kSetValue)
            order.push_back(e.mParamId);
    // One drag writes four values: angle, speed, x and y.
    ASSERT_EQ(order, (std::vector<int32_t>{Id(5), Id(6), Id(3), Id(4)}));
    // x is halved to fit the parameter's 0 to 1 range while y is sent as it is. The launcher
    // stands at (0.015, 0.985) here, so x is sent as 0.0075.
    EXPECT_NEAR(mTable.Find(Id(3))->mValue, 0.015f / 2.0f, 1e-4f);
    EXPECT_NEAR(mTable.Find(Id(4))->mValue, 0.985f, 1e-4f);
    // The speed parameter spans 0.05 to 0.5: 0 gives 0.05 and 1 gives 0.05 + 0.45 = 0.5.
    const float speed = 0.05f + 0.45f * mTable.Find(Id(6))->mValue;
    EXPECT_NEAR(speed, launcher->mSpeed, 1e-4f);
    EXPECT_GE(launcher->mSpeed, 0.05f);
    EXPECT_LE(launcher->mSpeed, 0.5f);
    const float angle = mTable.Find(Id(5))->mValue * 6.2831853f;
    // The launcher's angle may be negative, so a full turn is added before both sides are reduced
    // to one turn.
    EXPECT_NEAR(std::fmod(angle, 6.2831853f), std::fmod(launcher->mAngle + 6.2831853f, 6.2831853f), 1e-3f);
}

TEST_F(GravityScreen, PlaceMoveResizeRemovePlanet)
{
    GraphicalMousable* planet = PlaceFromToolbox(GraphicalMousable::kPlanet, {100, 50});
    // A fresh body sends nothing while dragged, once when dropped.
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    // Planets use slots 8 to 11 and kind 2; this is the first planet, so it holds slot 8.
    EXPECT_EQ(commands[0].mSlot, 8.0f);
    EXPECT_EQ(commands[0].mKind, 2.0f);
    // World x = 1.0 is halved to 0.5, and y = 0.5 goes out unchanged.
    EXPECT_NEAR(commands[0].mX, 0.5f, 1e-4f);
    EXPECT_NEAR(commands[0].mY, 0.5f, 1e-4f);
    // A new spare planet waits in the toolbox.
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 2u);

    mTable.mEdits.clear();
    mModulator->HoverAt({100, 50});
    mModulator->DragTo({120, 40});
    EXPECT_EQ(Commands().size(), 1u) << "a placed body sends while moved";
    mModulator->Release();

    mTable.mEdits.clear();
    // Grabbing the handle instead of the body resizes the planet; its centre stays at (1.2, 0.4),
    // which is why the body is found at pixel (120, 40) further down.
    mModulator->HoverAt((planet->mHandle * 100.0f).toInt());
    mModulator->DragTo({150, 40});
    commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    // The handle's x is halved like the position's.
    EXPECT_NEAR(commands[0].mHandleX * 2.0f, planet->mHandle.x, 1e-4f);
    mModulator->Release();

    mTable.mEdits.clear();
    mModulator->Tick(300.0f);
    mModulator->HoverAt({120, 40});
    ASSERT_EQ(mModulator->GetActiveBody(), planet);
    // The second argument marks the right button, which removes the hovered body.
    mModulator->PressAt({120, 40}, true);
    commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].mSlot, 8.0f);
    // Four coordinates of -1 tell the receiver that the slot is empty.
    for (float v : {commands[0].mX, commands[0].mY, commands[0].mHandleX, commands[0].mHandleY})
        EXPECT_EQ(v, -1.0f);
    // It returns home; the spare that waited fades out and is destroyed.
    mModulator->Tick(300.0f);
    mModulator->Tick(20.0f);
    EXPECT_EQ(planet->mPosition, planet->mHome);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 1u);
}

TEST_F(GravityScreen, DragBackOverToolboxEmptiesSlot)
{
    PlaceFromToolbox(GraphicalMousable::kWall, {60, 60});
    mTable.mEdits.clear();
    mModulator->HoverAt({60, 60});
    // Pixel 215 is world x = 2.15, beyond the world's edge at 2 and so over the toolbox. The slot
    // is emptied during the drag, without waiting for the release.
    mModulator->DragTo({215, 60});
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].mSlot, 0.0f);
    EXPECT_EQ(commands[0].mX, -1.0f);
}

TEST_F(GravityScreen, FourPlanetsLeaveNoSpareAndAFifthHasNoSlot)
{
    for (int i = 0; i < 4; ++i) {
        PlaceFromToolbox(GraphicalMousable::kPlanet, {30 + 40 * i, 50});
        // Lets the new spare finish appearing before the next round picks it up.
        mModulator->Tick(300.0f);
    }
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 4u);
    // All four planet slots are taken, so the toolbox has none to offer.
    EXPECT_EQ(First(GraphicalMousable::kPlanet, 0), nullptr);
    BodySlotPool pool;
    // A pool of its own, independent of the screen's. It hands out the planet slots in ascending
    // order, 8 to 11.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pool.Take(2), 8 + i);
    GraphicalPlanet extra(&pool, 0.02f, 1000.0f, 500.0f, juce::Colours::blue);
    // A body draws its slot when it is constructed, and -1 means the pool had none left for its
    // kind.
    EXPECT_EQ(extra.GetSlotIndex(), -1);
}

TEST_F(GravityScreen, SlotPoolsOfTwoScreensAreSeparate)
{
    PlaceFromToolbox(GraphicalMousable::kPlanet, {100, 50});
    std::vector<uint32_t> ids;
    for (int i = 0; i < 13; ++i)
        ids.push_back(static_cast<uint32_t>(Id(i)));
    GravityModulator second("second", &mGenerator, ids, {});
    second.stopTimer();
    for (const auto& body : second.GetBodies()) {
        if (body->mKind == GraphicalMousable::kPlanet) {
            // The first screen already holds slot 8 for its placed planet and 9 for the spare, so
            // a pool shared by both screens could not give 8 again.
            EXPECT_EQ(body->GetSlotIndex(), 8);
        }
    }
}

TEST_F(GravityScreen, StateRequestArmsOneRebuild)
{
    GravityStateRecord record;
    // Entry 1 of the planets is slot 8 + 1 = 9. The radius comes from the distance between
    // position and handle, 1.2 - 1.0 = 0.2.
    record.mPlanets[1] = {1.0f, 0.5f, 1.2f, 0.5f};
    record.mWalls[3] = {0.5f, 0.3f, 0.6f, 0.3f};
    // p9 is the request flag: a state block is applied only while it is set, and applying one
    // clears the request.
    mTable.SetValue(0, Id(9), 0.0f);
    SendState(record);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWall), 1u) << "disarmed: nothing changes";

    mTable.SetValue(0, Id(9), 1.0f);
    SendState(record, 100);
    EXPECT_TRUE(mModulator->AcceptsState()) << "another size is ignored and keeps the request";
    SendState(record);
    EXPECT_FALSE(mModulator->AcceptsState());
    const GraphicalMousable* planet = nullptr;
    for (const auto& body : mModulator->GetBodies())
        if (body->mKind == GraphicalMousable::kPlanet && body->IsInWorld())
            planet = body.get();
    ASSERT_NE(planet, nullptr);
    EXPECT_EQ(planet->GetSlotIndex(), 9);
    EXPECT_NEAR(static_cast<const GraphicalPlanetoid*>(planet)->mRadius, 0.2f, 1e-4f);
    // One restored wall plus a spare; one planet plus a spare; a spare repeller.
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWall), 2u);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 2u);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kRepeller), 1u);
    EXPECT_TRUE(mModulator->GetSlotPool().IsTaken(9));
    EXPECT_TRUE(mModulator->GetSlotPool().IsTaken(3));
    EXPECT_TRUE(mModulator->GetSlotPool().IsTaken(0)) << "the spare wall drew the first free wall slot";

    // Not armed again: the next value changes nothing.
    GravityStateRecord empty;
    // Had this empty record been applied, the restored planet would be gone and the count would
    // fall to 1.
    SendState(empty);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 2u);

    // Four planets: no spare. Non-finite entries count as empty.
    mTable.SetValue(0, Id(9), 1.0f);
    for (int k = 0; k < 4; ++k)
        record.mPlanets[k] = {0.3f + 0.4f * k, 0.5f, 0.4f + 0.4f * k, 0.5f};
    // One bad coordinate empties the whole entry, so just the spare wall is left.
    record.mWalls[3].mX = std::nanf("");
    SendState(record);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 4u);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWall), 1u);

    // Entries far outside the world (a record that is not the engine's: the
    // bytes of the text "000080bf" read as floats) count as empty too.
    mTable.SetValue(0, Id(9), 1.0f);
    GravityStateRecord text;
    std::memcpy(&text.mRepellers[0].mX, "000080bf000080bf", 16);
    // 2.67e23 is finite, so a test for NaN and infinity would let it through; the range check on y
    // has to reject it, although x and the handle are plausible.
    text.mPlanets[1] = {2.0f, 2.67e23f, 2.0f, 0.5f};
    SendState(text);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kPlanet), 1u) << "the spare only";
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kRepeller), 1u) << "the spare only";
}

TEST_F(GravityScreen, LauncherFollowsItsParameters)
{
    GraphicalProjectileThrower* launcher = mModulator->GetLauncher();
    mTable.SetValue(0, Id(3), 0.25f);
    mTable.SetValue(0, Id(4), 0.4f);
    // The x parameter is doubled, 0.25 to 0.5, while y is taken as it is.
    EXPECT_NEAR(launcher->mPosition.x, 0.5f, 1e-6f);
    EXPECT_NEAR(launcher->mPosition.y, 0.4f, 1e-6f);
    mTable.SetValue(0, Id(5), 0.25f);
    mTable.SetValue(0, Id(6), 1.0f);
    EXPECT_NEAR(launcher->mAngle, 1.5707963f, 1e-5f);
    EXPECT_NEAR(launcher->mSpeed, 0.5f, 1e-6f);
    // The handle lies at the position plus the speed along the angle: (0.5, 0.4) plus 0.5 straight
    // along y is (0.5, 0.9).
    EXPECT_NEAR(launcher->mHandle.x, 0.5f, 1e-5f);
    EXPECT_NEAR(launcher->mHandle.y, 0.9f, 1e-5f);
}

TEST_F(GravityScreen, RunningOnOffAndWormholePassage)
{
    // Turns on the recording of the projectile's trail.
    mTable.SetValue(0, Id(7), 1.0f);
    for (int i = 0; i < 5; ++i) {
        mTable.SetValue(0, Id(0), 0.1f + 0.02f * i);
        mTable.SetValue(0, Id(1), 0.5f);
        mModulator->Tick(20.0f);
    }
    // Five positions give four segments, because the first point has nothing to connect to.
    EXPECT_EQ(mModulator->GetTrail().GetSegments().size(), 4u);
    // A wormhole passage: the newest segment is marked as a break so that the jump can be told
    // from real motion, and the parameter is written back to 0.
    mTable.SetValue(0, Id(12), 0.3f);
    EXPECT_TRUE(mModulator->GetTrail().GetSegments().back().mBreak);
    EXPECT_EQ(mTable.Find(Id(12))->mValue, 0.0f);

    // Switching off shows the veil, empties the trail and stops the timer.
    mTable.SetValue(0, Id(11), 0.0f);
    EXPECT_TRUE(mModulator->IsVeilShown());
    EXPECT_TRUE(mModulator->GetTrail().GetSegments().empty());
    EXPECT_FALSE(mModulator->isTimerRunning());
    mTable.SetValue(0, Id(11), 1.0f);
    EXPECT_FALSE(mModulator->IsVeilShown());
    EXPECT_TRUE(mModulator->isTimerRunning());
    // Switching on restarted the timer, so it is stopped again to leave time to the explicit
    // ticks.
    mModulator->stopTimer();

    // 0.5 still counts as off: recording ends and the growth starts over from 0.
    mTable.SetValue(0, Id(7), 0.5f);
    EXPECT_FALSE(mModulator->GetTrail().mRecording);
    EXPECT_EQ(mModulator->GetTrail().GetGrowth(), 0.0f);
}

TEST_F(GravityScreen, WellsRebuildOnlyWhenDirty)
{
    const int before = mModulator->GetWellRebuilds();
    mModulator->Tick(20.0f);
    mModulator->Tick(20.0f);
    EXPECT_EQ(mModulator->GetWellRebuilds(), before) << "frames without changes rebuild nothing";
    mTable.SetValue(0, Id(10), 1.0f);
    mModulator->Tick(20.0f);
    mModulator->Tick(20.0f);
    // Two frames follow the change but one rebuild is counted: the first frame does the work and
    // clears the mark.
    EXPECT_EQ(mModulator->GetWellRebuilds(), before + 1);
}

TEST_F(GravityScreen, WellSignsAndStraightLines)
{
    // Without bodies in the world every line is straight.
    mModulator->RebuildGridWells();
    for (const auto& dents : mModulator->GetVerticalWells())
        EXPECT_TRUE(dents.empty());

    GravityStateRecord record;
    // A planet centred on vertical line 15 (x = 1) and a repeller further right.
    record.mPlanets[0] = {1.0f, 0.5f, 1.3f, 0.5f};
    record.mRepellers[0] = {1.6f, 0.5f, 1.8f, 0.5f};
    mTable.SetValue(0, Id(9), 1.0f);
    SendState(record);
    mModulator->RebuildGridWells();
    const auto& vertical = mModulator->GetVerticalWells();
    // Line through the centre: strength 0, no bend.
    ASSERT_EQ(vertical[14].size(), 1u);
    // Line i stands at x = (i + 1) / 15, so index 14 is x = 1, right on the planet's centre. Index
    // 12 is about 0.867 and index 16 about 1.133, one on either side.
    EXPECT_NEAR(vertical[14][0].mStrength, 0.0f, 1e-6f);
    EXPECT_NEAR(GravityModulator::Displacement(vertical[14], 0.5f, 1.0f), 0.0f, 1e-6f);
    // Left of a planet's centre lines bend right (towards it), right of it left.
    EXPECT_GT(vertical[12][0].mStrength, 0.0f);
    EXPECT_LT(vertical[16][0].mStrength, 0.0f);
    // Left of a repeller's centre they bend away (left).
    EXPECT_LT(vertical[22][0].mStrength, 0.0f);
    // Half the radius from the centre is the strongest.
    const float r = 0.3f;
    // The line's offset from the centre in radii: (0.867 - 1) / 0.3 = -0.444. The formula below
    // turns that into a strength of about 0.97, near the peak of 1 at half a radius.
    const float o = (static_cast<float>(13) / 15.0f - 1.0f) / r;
    EXPECT_NEAR(vertical[12][0].mStrength, (std::sin(6.2831853f * (1.0f - std::fabs(o)) - 1.5707963f) + 1.0f) / 2.0f,
                1e-5f);
    // Force 0 straightens everything.
    EXPECT_EQ(GravityModulator::Displacement(vertical[12], 0.5f, 0.0f), 0.0f);
    EXPECT_NE(GravityModulator::Displacement(vertical[12], 0.5f, 1.0f), 0.0f);
}

TEST_F(GravityScreen, WormholePairPlacedSentAndRemoved)
{
    GraphicalMousable* group = First(GraphicalMousable::kWormholeGroup, 0);
    ASSERT_NE(group, nullptr);
    // Wormhole pairs use slots 4 to 7, and a spare already holds its slot while it waits.
    EXPECT_EQ(group->GetSlotIndex(), 4);
    // One end beyond x = 2: nothing is sent and the pair goes home.
    mModulator->HoverAt((group->mPosition * 100.0f).toInt());
    ASSERT_EQ(mModulator->GetActiveBody(), group);
    // The ends sit 0.0625 to either side of the centre, so at x = 1.95 the right one reaches
    // 2.0125, past the edge at 2.
    mModulator->DragTo({195, 50});
    mModulator->DragTo({196, 50});
    mModulator->Release();
    EXPECT_TRUE(Commands().empty());
    // 400 ms in total, enough for the pair to finish its way home.
    for (int i = 0; i < 20; ++i)
        mModulator->Tick(20.0f);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWormholeGroup), 1u);
    EXPECT_EQ(group->mPosition, group->mHome);

    // Wholly inside: both ends are sent on the drop, ends 0 and 1 of slot 4.
    mModulator->HoverAt((group->mPosition * 100.0f).toInt());
    ASSERT_EQ(mModulator->GetActiveBody(), group);
    // Ends are judged where they were before each step: a drag takes steps.
    mModulator->DragTo({90, 50});
    mModulator->DragTo({100, 50});
    mModulator->Release();
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    for (int end = 0; end < 2; ++end) {
        EXPECT_EQ(commands[end].mSlot, 4.0f);
        EXPECT_EQ(commands[end].mKind, 1.0f);
        EXPECT_EQ(commands[end].mEnd, static_cast<float>(end));
        // The centre is at x = 1.0, so the ends lie at 0.9375 and 1.0625 before halving.
        EXPECT_NEAR(commands[end].mX * 2.0f, 1.0f + (end == 0 ? -0.0625f : 0.0625f), 1e-4f);
    }
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWormholeGroup), 2u);

    // One end dragged over the toolbox: both ends are emptied, the other is
    // marked misplaced; back in the world both are sent again.
    mTable.mEdits.clear();
    for (int i = 0; i < 20; ++i)
        mModulator->Tick(20.0f);
    auto* crossing = static_cast<GraphicalWarmHoleGroup*>(group);
    // Each end is a body of its own: hovering over it selects the end, not the group, so the drag
    // moves that end alone.
    mModulator->HoverAt((crossing->End(0)->mPosition * 100.0f).toInt());
    ASSERT_EQ(mModulator->GetActiveBody(), crossing->End(0));
    mModulator->DragTo({215, 50});
    commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].mX, -1.0f);
    EXPECT_EQ(commands[1].mX, -1.0f);
    mTable.mEdits.clear();
    mModulator->DragTo({60, 50});
    commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    // Pixel 60 is world x = 0.6, sent as 0.3. The other end goes out again at the place it kept in
    // the world.
    EXPECT_NEAR(commands[0].mX, 0.3f, 1e-4f);
    EXPECT_GT(commands[1].mX, 0.0f);
    mModulator->Release();
    for (int i = 0; i < 20; ++i)
        mModulator->Tick(20.0f);
    EXPECT_NE(First(GraphicalMousable::kWormholeGroup, 0), nullptr) << "the toolbox keeps a spare pair";

    // Right click on one end empties both.
    mTable.mEdits.clear();
    for (int i = 0; i < 20; ++i)
        mModulator->Tick(20.0f);
    auto* pair = static_cast<GraphicalWarmHoleGroup*>(group);
    mModulator->HoverAt((pair->End(1)->mPosition * 100.0f).toInt());
    ASSERT_EQ(mModulator->GetActiveBody(), pair->End(1));
    // The click acts on the hovered end, whatever pixel it reports; (0, 0) is nowhere near the
    // pair.
    mModulator->PressAt({0, 0}, true);
    commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    for (const BodyCommand& c : commands)
        EXPECT_EQ(c.mX, -1.0f);
    for (int i = 0; i < 20; ++i)
        mModulator->Tick(20.0f);
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWormholeGroup), 1u);
}

TEST_F(GravityScreen, PassageFlashesPairAndIsWrittenBack)
{
    auto* group = static_cast<GraphicalWarmHoleGroup*>(First(GraphicalMousable::kWormholeGroup, 0));
    ASSERT_NE(group, nullptr);
    // The value 0.3 selects slot 4, which the waiting spare pair holds, so it flashes even outside
    // the world.
    mTable.SetValue(0, Id(12), 0.3f);
    EXPECT_EQ(group->mFlashTime, GraphicalWarmHoleGroup::kFlashMs);
    EXPECT_EQ(mTable.Find(Id(12))->mValue, 0.0f);
    // Beyond the last slot it is clamped to 15 (a repeller's): nothing flashes.
    group->mFlashTime = 0.0f;
    mTable.SetValue(0, Id(12), 5.0f);
    EXPECT_EQ(group->mFlashTime, 0.0f);

    GravityStateRecord record;
    // Entry 2 of the wormholes becomes slot 4 + 2 = 6. Entry 3 has just its first end filled in.
    record.mWormholes[2][0] = {0.3f, 0.2f, 0.3f, 0.28f};
    record.mWormholes[2][1] = {1.8f, 0.8f, 1.8f, 0.72f};
    record.mWormholes[3][0] = {0.3f, 0.2f, 0.3f, 0.28f};
    mTable.SetValue(0, Id(9), 1.0f);
    SendState(record);
    GraphicalWarmHoleGroup* restored = nullptr;
    for (const auto& body : mModulator->GetBodies())
        if (body->mKind == GraphicalMousable::kWormholeGroup && body->IsInWorld())
            restored = static_cast<GraphicalWarmHoleGroup*>(body.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetSlotIndex(), 6);
    EXPECT_EQ(restored->End(1)->GetSlotIndex(), 6);
    // Twice the distance from centre to handle plus 0.015: 2 x 0.08 + 0.015 = 0.175.
    EXPECT_NEAR(restored->End(0)->mLength, 2.0f * 0.08f + 0.015f, 1e-5f);
    // A pair with one empty end is empty: one restored pair and one spare.
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWormholeGroup), 2u);
    // The ends are counted as bodies of their own kind, two for each of the two pairs.
    EXPECT_EQ(mModulator->CountKind(GraphicalMousable::kWormhole), 4u);
}

TEST(GravityBodies, Geometry)
{
    BodySlotPool pool;
    GraphicalPlanet planet(&pool, 0.02f, 1000.0f, 500.0f, juce::Colours::blue);
    // With the handle on the centre the distance is 0, so the radius rises to its minimum of 0.03
    // and the handle is set straight above the centre.
    planet.Place({1.0f, 0.5f}, {1.0f, 0.5f});
    EXPECT_NEAR(planet.mRadius, 0.03f, 1e-6f);
    EXPECT_NEAR(planet.mCoreRadius, 0.173f * std::sqrt(0.03f), 1e-6f);
    EXPECT_NEAR(planet.mHandle.x, 1.0f, 1e-6f);
    EXPECT_NEAR(planet.mHandle.y, 0.5f - 0.03f, 1e-6f);

    // Moved onto the corner (0, 1): stops core + 0.03 from it.
    planet.Place({0.5f, 0.5f}, {0.7f, 0.5f});
    planet.DragMove({0, 100}, {0, 0, 200, 100});
    // A radius of 0.2 gives a core of 0.173 x sqrt(0.2), about 0.077, so the planet stops about
    // 0.107 from the corner.
    EXPECT_NEAR(planet.mPosition.getDistanceFrom({0.0f, 1.0f}), planet.mCoreRadius + 0.03f, 1e-4f);
    // Resized there: core and radius shrink instead.
    GraphicalPlanet corner(&pool, 0.02f, 1000.0f, 500.0f, juce::Colours::blue);
    corner.Place({0.05f, 0.95f}, {0.5f, 0.5f});
    const float toCorner = std::hypot(0.05f, 0.05f);
    EXPECT_NEAR(corner.mCoreRadius, toCorner - 0.03f, 1e-5f);
    // The core formula solved for the radius: the corner is 0.0707 away, which leaves a core of
    // 0.0407 and a radius of about 0.055.
    EXPECT_NEAR(corner.mRadius, std::pow((toCorner - 0.03f) / 0.173f, 2.0f), 1e-5f);

    GraphicalWall wall(&pool, juce::Colours::grey);
    wall.Place({1.0f, 0.5f}, {1.1f, 0.5f});
    // Twice the distance to the handle plus 0.02: 2 x 0.1 + 0.02 = 0.22.
    EXPECT_NEAR(wall.mLength, 0.22f, 1e-6f);

    GraphicalProjectileThrower launcher({0.5f, 0.5f}, juce::Colours::white);
    // A handle on the centre, one far away and one at a middle distance try both speed limits and
    // the range between. The middle one must stay last, since the checks after the loop read its
    // result.
    for (const WorldPoint p : {WorldPoint(0.5f, 0.5f), WorldPoint(1.9f, 0.9f), WorldPoint(0.6f, 0.5f)}) {
        launcher.SetHandle(p);
        EXPECT_GE(launcher.mSpeed, 0.05f);
        EXPECT_LE(launcher.mSpeed, 0.5f);
    }
    // The handle is 0.1 from the centre and the speed is 0.02 more than that.
    EXPECT_NEAR(launcher.mSpeed, 0.12f, 1e-5f);
    EXPECT_NEAR(launcher.mAngle, 0.0f, 1e-5f);
}

TEST(GravityBodies, AnimationsAndRings)
{
    BodySlotPool pool;
    GraphicalRepeller repeller(&pool, 0.02f, 1000.0f, 2000.0f, juce::Colours::red);
    GraphicalPlanet planet(&pool, 0.02f, 1000.0f, 2000.0f, juce::Colours::blue);
    repeller.StartAppear();
    // 13 steps of 20 ms make 260 ms, enough to complete an appearance, a disappearance or a
    // return.
    for (int i = 0; i < 13; ++i)
        repeller.Update(20.0f);
    EXPECT_FALSE(repeller.mAppearing);
    EXPECT_EQ(repeller.mAppearance, 1.0f);
    EXPECT_TRUE(repeller.mMoveEnabled);

    repeller.Place({1.0f, 0.5f}, {1.2f, 0.5f});
    planet.Place({0.5f, 0.5f}, {0.7f, 0.5f});
    // A step of zero time, taken so that the planet's first ring exists before the measured steps
    // begin.
    planet.Update(0.0f);
    std::vector<float> outward, inward;
    for (int i = 0; i < 49; ++i) {
        repeller.Update(20.0f);
        planet.Update(20.0f);
        // The repeller's first ring, made as it began to appear, ends within
        // the loop, and its next one is not due before the loop ends.
        if (!repeller.mRings.empty())
            outward.push_back(repeller.mRings.front().mOtherEdgeRadius);
        ASSERT_FALSE(planet.mRings.empty());
        inward.push_back(planet.mRings.front().mOtherEdgeRadius);
    }
    ASSERT_GT(outward.size(), 1u);
    // The repeller's ring is older by the time spent appearing, so it ends before the 980 ms of
    // this loop are over.
    EXPECT_LT(outward.size(), 49u);
    EXPECT_GT(outward.back(), outward.front());
    EXPECT_LT(inward.back(), inward.front());
    EXPECT_NEAR(planet.mRings.front().mCurrentColour.getFloatAlpha(), 2.0f * 0.02f, 0.01f);

    repeller.StartDisappear();
    for (int i = 0; i < 13; ++i)
        repeller.Update(20.0f);
    EXPECT_TRUE(repeller.mDead);
    // The slot is given back when the fade ends, while the object still exists.
    EXPECT_FALSE(pool.IsTaken(12));

    planet.SetState(0);
    planet.StartReturn();
    for (int i = 0; i < 13; ++i)
        planet.Update(20.0f);
    EXPECT_EQ(planet.mPosition, planet.mHome);
    EXPECT_FALSE(planet.mReturning);
    // The return also undoes the resize: the radius was 0.2 before.
    EXPECT_EQ(planet.mRadius, GraphicalPlanetoid::kDefaultRadius);
}

TEST(ProjectileTrailTest, SegmentsAgeNarrowAndBreak)
{
    ProjectileTrail trail;
    trail.Init(juce::Colour(0xFF40C0FF), 1000.0f);
    trail.Add(10.0f, {0.0f, 0.5f});
    EXPECT_TRUE(trail.GetSegments().empty()) << "the first point only sets the last point";
    trail.Add(10.0f, {0.0f, 0.5f});
    EXPECT_TRUE(trail.GetSegments().empty()) << "no motion, no segment";
    // 5 steps of 10 ms: growth 50 ms x 10 -> 500... then capped at the life.
    for (int i = 1; i <= 10; ++i)
        trail.Add(10.0f, {0.01f * i, 0.5f});
    const auto& segments = trail.GetSegments();
    ASSERT_EQ(segments.size(), 10u);
    // This segment comes from the fifth Add, after four earlier steps of 10 ms: 40 x 10 = 400. The
    // last one would reach 1100 and is held at the trail's life of 1000.
    EXPECT_EQ(segments[2].mLife, 400.0f);
    EXPECT_EQ(segments.back().mLife, 1000.0f);
    // Copied, because the next Add ages the stored segment.
    const TrailSegment fresh = segments.back();
    EXPECT_NEAR(fresh.mA.getDistanceFrom(fresh.mB), 0.03f, 1e-6f);
    // No time passes, but the aged edge is computed. The new point appends a segment behind index
    // 9, which therefore still names the same one.
    trail.Add(0.0f, {0.2f, 0.5f});
    const TrailSegment aged = trail.GetSegments()[9];
    const juce::Colour expected = fresh.mColour.interpolatedWith(juce::Colour(0xFF222222), 0.3f);
    EXPECT_EQ(aged.mAgedColour.getARGB(), expected.getARGB());
    // 1200 ms without motion: no new segments are made and the old ones outlive their 1000 ms.
    for (int i = 0; i < 60; ++i)
        trail.Add(20.0f, {0.2f, 0.5f});
    EXPECT_TRUE(trail.GetSegments().empty());

    // Breaks mark the newest segment; clear keeps the last point.
    trail.Add(10.0f, {0.3f, 0.5f});
    trail.MarkBreak();
    ASSERT_EQ(trail.GetSegments().size(), 1u);
    EXPECT_TRUE(trail.GetSegments().back().mBreak);
    trail.Clear();
    EXPECT_EQ(trail.GetGrowth(), 0.0f);
    trail.Add(10.0f, {0.4f, 0.5f});
    ASSERT_EQ(trail.GetSegments().size(), 1u);
    // The growth restarts at 0 after a clear, and a segment takes the growth reached before its
    // own step.
    EXPECT_EQ(trail.GetSegments()[0].mLife, 0.0f);
    trail.Add(10.0f, {0.4f, 0.5f});
    // Life 0 ages with f = 0: fully aged, half width, no NaN.
    const TrailSegment dead = trail.GetSegments()[0];
    EXPECT_EQ(dead.mAgedColour.getARGB(), 0xFF222222u);
    EXPECT_NEAR(dead.mAgedA.getDistanceFrom(dead.mAgedB), 0.015f, 1e-6f);
    // A spent segment survives the Add that ages it fully and is removed by the next one.
    trail.Add(10.0f, {0.4f, 0.5f});
    EXPECT_TRUE(trail.GetSegments().empty());
}

TEST(GravityEndToEnd, PlacedPlanetReachesEngineAndComesBack)
{
    Norvane::DovetailEngine::GravityGenerator engine;
    FakeParameterTable table;
    FakeControllerGenerator generator(table);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 13; ++i) {
        if (i == 2)
            table.AddData(Id(i), "command", 28);
        else if (i == 8)
            table.AddData(Id(i), "state", 320);
        else
            table.AddContinuous(Id(i), "p" + std::to_string(i));
        ids.push_back(static_cast<uint32_t>(Id(i)));
    }
    GravityModulator screen("gravity", &generator, ids, {});
    screen.setSize(230, 100);
    screen.stopTimer();
    screen.Tick(300.0f);
    GraphicalMousable* planet = nullptr;
    // A new screen has a single planet, the spare, so this finds the one to drag.
    for (const auto& body : screen.GetBodies())
        if (body->mKind == GraphicalMousable::kPlanet)
            planet = body.get();
    ASSERT_NE(planet, nullptr);
    screen.HoverAt((planet->mPosition * 100.0f).toInt());
    screen.DragTo({80, 40});
    screen.Release();
    // The table keeps the last data written, which is the command sent by the drop; the same bytes
    // are handed to the engine.
    const FakeParameter* command = table.Find(Id(2));
    ASSERT_EQ(command->mData.size(), 28u);
    ASSERT_TRUE(engine.ApplyGuiCommand(command->mData.data(), 28));
    const auto& obstacle = engine.GetObstacle(8);
    EXPECT_FALSE(obstacle.IsAbsent(0));

    std::vector<uint8_t> state(320);
    const uint32_t size = 320;
    ASSERT_TRUE(engine.WriteState(state.data(), &size));
    // The request must be set before the state arrives, or the screen ignores the block.
    table.SetValue(0, Id(9), 1.0f);
    table.SetData(0, Id(8), state.data(), state.size());
    const GraphicalPlanetoid* restored = nullptr;
    // The bodies are searched afresh after the rebuild, and the in-world test passes over the new
    // spare.
    for (const auto& body : screen.GetBodies())
        if (body->mKind == GraphicalMousable::kPlanet && body->IsInWorld())
            restored = static_cast<const GraphicalPlanetoid*>(body.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetSlotIndex(), 8);
    EXPECT_NEAR(restored->mPosition.x, 0.8f, 1e-4f);
    EXPECT_NEAR(restored->mPosition.y, 0.4f, 1e-4f);
    // The radius is not sent as such: it comes back from the distance between position and handle,
    // so both must survive the trip through the engine.
    EXPECT_NEAR(restored->mRadius, GraphicalPlanetoid::kDefaultRadius, 1e-4f);
}

} // namespace

/*
 * Runs the gravity screen: keeps the list of bodies, turns mouse gestures into body edits and
 * parameter writes, and rebuilds the scene from the state the engine reports. HoverAt picks the
 * active body and the drag mode; PressAt, DragTo and Release act on that choice, so a hover has to
 * come first. Edits leave through SendBody, while UpdateViewFromModel takes values in and passes a
 * changed state to ApplyEngineState. A 20 ms timer drives Tick, which animates bodies, feeds the
 * trail and rebuilds the grid dents once mGridDirty is set. mActive and mLauncher point into
 * mBodies without owning, so code that erases bodies must clear or spare them.
 */
#include "GravityModulator.h"

#include "CException.h"
#include "widgets/DraggingHandCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Norvane::DovetailV {

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kPi = 3.14159265358979f;
constexpr float kFadeInMs = 1200.0f;

int64_t NowNs()
{
    // The product is formed in double because it would overflow 64-bit integers: at 10 million
    // ticks per second, ticks times 1e9 passes the limit after about 15 minutes.
    const double ticks = static_cast<double>(juce::Time::getHighResolutionTicks());
    return static_cast<int64_t>(ticks * 1.0e9 / static_cast<double>(juce::Time::getHighResolutionTicksPerSecond()));
}

// The grid bend of a body across a line at offset o (-1..1) from its centre.
float DentStrength(float o) { return (std::sin(kTwoPi * (1.0f - std::fabs(o)) - kPi / 2.0f) + 1.0f) / 2.0f; }

} // namespace

GravityModulator::GravityModulator(const std::string& name,
                                   JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<uint32_t>& paramIds, const SGravityModulatorAttribute& look)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), SGravityModulatorAttribute(look),
      mParamIds(paramIds)
{
    // Checked before anything else, since the code below addresses parameters by fixed positions
    // in this list.
    if (mParamIds.size() != kParamCount)
        throw CException("[GravityModulator]: Incorrect number of parameters", __FILE__, __LINE__);
    mTrail.Init(juce::Colour(mTrailColour), mTrailLife);
    mLastTick = NowNs();
    AddToolboxBody(GraphicalMousable::kWall);
    AddToolboxBody(GraphicalMousable::kWormholeGroup);
    AddToolboxBody(GraphicalMousable::kPlanet);
    AddToolboxBody(GraphicalMousable::kRepeller);
    auto launcher = std::make_unique<GraphicalProjectileThrower>(WorldPoint(0.015f, 0.985f), juce::Colour(mTrailColour));
    // The raw pointer is taken before the move empties the unique_ptr; the object itself stays
    // where it is.
    mLauncher = launcher.get();
    mBodies.push_back(std::move(launcher));
    // Writes the launcher's starting angle, speed and position to the parameters, so both sides
    // begin with the same values.
    SendBody(mLauncher);
    mOpenGLRendered = true;
    // The scene covers the whole component: the painted interface leaves
    // this area to the OpenGL pass, which would otherwise lie beneath it.
    getProperties().set("openGLOwnsArea", true);
    // Started last, when the bodies, the launcher and the trail that Tick uses exist.
    startTimer(20);
}

GravityModulator::~GravityModulator()
{
    // The timer stops first so that no Tick can run on bodies that are being destroyed.
    stopTimer();
    mActive = nullptr;
    mLauncher = nullptr;
    mBodies.clear();
    EndLife();
}

size_t GravityModulator::CountKind(int32_t kind) const
{
    // Counts every body of the kind, including spares that are fading out, unlike the count in
    // AddToolboxBody.
    return static_cast<size_t>(
        std::count_if(mBodies.begin(), mBodies.end(), [kind](const auto& body) { return body->mKind == kind; }));
}

// ------------------------------------------------------------ bodies

GraphicalMousable* GravityModulator::AddPlanetoid(bool planet, bool front)
{
    std::unique_ptr<GraphicalMousable> body;
    if (planet)
        body = std::make_unique<GraphicalPlanet>(&mPool, mPlanetHaloRelativeSize * 0.08f, mPlanetHaloTime,
                                                 mPlanetHaloPeriod, juce::Colour(mPlanetColour));
    else
        body = std::make_unique<GraphicalRepeller>(&mPool, mRepellerHaloRelativeSize * 0.08f, mRepellerHaloTime,
                                                   mRepellerHaloPeriod, juce::Colour(mRepellerColour));
    GraphicalMousable* raw = body.get();
    // Bodies are drawn in list order, so one added at the front lies beneath the others. At equal
    // distance HoverAt also prefers the one nearer the front.
    if (front)
        mBodies.push_front(std::move(body));
    else
        mBodies.push_back(std::move(body));
    return raw;
}

void GravityModulator::AddToolboxBody(int32_t kind)
{
    // Four bodies of a kind fill the engine's slots. A spare already fading
    // out does not count (it frees its slot), and a single wormhole counts
    // as its pair: otherwise an end dragged out and back in would leave the
    // toolbox without a pair.
    const int32_t counted = kind == GraphicalMousable::kWormhole ? GraphicalMousable::kWormholeGroup : kind;
    const auto alive = std::count_if(mBodies.begin(), mBodies.end(), [counted](const auto& body) {
        return body->mKind == counted && !body->mDisappearing && !body->mDead;
    });
    // World bodies and the one being dragged count too. Dragging out the first wall finds one
    // alive and adds a spare; dragging out the fourth finds four and adds none.
    if (alive >= 4)
        return;
    GraphicalMousable* body = nullptr;
    if (kind == GraphicalMousable::kWormholeGroup || kind == GraphicalMousable::kWormhole) {
        auto first = std::make_unique<GraphicalWarmHole>(kBodyColour, 0);
        auto second = std::make_unique<GraphicalWarmHole>(kBodyColour, 1);
        // The group keeps plain pointers to its ends, so they are created first; mBodies owns all
        // three.
        auto group = std::make_unique<GraphicalWarmHoleGroup>(first.get(), second.get(), &mPool);
        group->ParkPair();
        body = group.get();
        // The resulting order is group, second end, first end, as in ApplyEngineState, so Tick
        // updates a group before its ends.
        mBodies.push_front(std::move(first));
        mBodies.push_front(std::move(second));
        mBodies.push_front(std::move(group));
    }
    if (kind == GraphicalMousable::kWall) {
        auto wall = std::make_unique<GraphicalWall>(&mPool, kBodyColour);
        body = wall.get();
        mBodies.push_front(std::move(wall));
    } else if (kind == GraphicalMousable::kPlanet || kind == GraphicalMousable::kRepeller) {
        body = AddPlanetoid(kind == GraphicalMousable::kPlanet, true);
    }
    if (body)
        body->StartAppear();
}

void GravityModulator::RetireToolboxSpare(int32_t kind, const GraphicalMousable* excluded)
{
    // Fades out at most one spare, to make room for a body going back to the toolbox. That body
    // may already be in state 0, hence excluded; a spare already fading is passed over so that it
    // does not use up the call.
    for (auto& body : mBodies)
        if (body->mKind == kind && body.get() != excluded && body->mState == 0 && !body->mDisappearing) {
            body->StartDisappear();
            return;
        }
}

void GravityModulator::RemoveDeadBodies()
{
    for (auto it = mBodies.begin(); it != mBodies.end();) {
        if ((*it)->mDead) {
            // mActive must not outlive its body: later mouse calls would follow a dangling
            // pointer.
            if (mActive == it->get())
                mActive = nullptr;
            it = mBodies.erase(it);
        } else {
            ++it;
        }
    }
}

void GravityModulator::SendBody(GraphicalMousable* body)
{
    if (!body)
        return;
    if (body == mLauncher) {
        float angle = mLauncher->mAngle;
        // Brings the angle into 0 to two pi before scaling: -0.785 becomes 5.498, which is sent as
        // 0.875.
        if (angle < 0.0f)
            angle += kTwoPi;
        // Maps the speed range 0.05 to 0.5 onto 0 to 1; a speed of 0.2 gives 0.15 / 0.45, about
        // 0.33.
        const float speed = (mLauncher->mSpeed - 0.05f) / (0.5f - 0.05f);
        GetParameterController(static_cast<int32_t>(Id(5))).SetValue(angle / kTwoPi, false);
        GetParameterController(static_cast<int32_t>(Id(6))).SetValue(speed, false);
        GetParameterController(static_cast<int32_t>(Id(3))).SetValue(mLauncher->mPosition.x / 2.0f, false);
        GetParameterController(static_cast<int32_t>(Id(4))).SetValue(mLauncher->mPosition.y, false);
        return;
    }
    // A pair has no command of its own: it goes out as one command for each end.
    if (body->mKind == GraphicalMousable::kWormholeGroup) {
        auto* group = static_cast<GraphicalWarmHoleGroup*>(body);
        SendBody(group->End(0));
        SendBody(group->End(1));
        return;
    }
    // A body without an engine slot has nothing to tell the engine.
    if (body->GetSlotIndex() < 0 || body->GetSlotIndex() >= static_cast<int32_t>(kBodySlotCount))
        return;
    BodyCommand command;
    command.mSlot = static_cast<float>(body->GetSlotIndex());
    const bool wormhole = body->mKind == GraphicalMousable::kWormhole;
    // A single end is sent under the pair's kind, 1, and mEnd tells the two ends apart.
    command.mKind = static_cast<float>(wormhole ? 1 : body->mKind);
    command.mEnd = wormhole ? static_cast<float>(static_cast<GraphicalWarmHole*>(body)->mEnd) : 0.0f;
    // The world is two heights wide, so x is halved to fit 0 to 1 while y goes unchanged.
    command.mX = body->mPosition.x / 2.0f;
    command.mY = body->mPosition.y;
    command.mHandleX = body->mHandle.x / 2.0f;
    command.mHandleY = body->mHandle.y;
    const bool outside = command.mX < 0.0f || command.mX > 1.0f || command.mY < 0.0f || command.mY > 1.0f;
    const bool misplaced = wormhole && static_cast<GraphicalWarmHole*>(body)->mMisplaced;
    // Coordinates of -1 report a body that is not in the world: x = 2.1 becomes 1.05 and counts as
    // outside. The last test looks at the active body, not the one being sent, so while a held
    // body is in toolbox state whatever is sent goes out as removed.
    if (outside || misplaced || (mActive && mActive->mState == 0))
        command.mX = command.mY = command.mHandleX = command.mHandleY = -1.0f;
    const auto bytes = command.Encode();
    GetParameterController(static_cast<int32_t>(Id(2))).SetData({bytes.data(), static_cast<int32_t>(bytes.size())}, false);
}

void GravityModulator::ApplyEngineState(const GravityStateRecord& record)
{
    // The body it points to is about to be erased.
    mActive = nullptr;
    for (auto it = mBodies.begin(); it != mBodies.end();) {
        if (it->get() == mLauncher) {
            ++it;
            continue;
        }
        (*it)->ReleaseSlot();
        it = mBodies.erase(it);
    }
    // Emptied after the old bodies released their slots and before new ones draw any, so the
    // restored bodies can claim their exact slots.
    mPool.Clear();
    // Gives a new body its stored geometry and swaps the slot drawn at construction for the stored
    // one. Clearing mFresh makes DragTo send it from the first drag step, as the engine already
    // knows it.
    const auto restore = [&](GraphicalMousable* body, const StateEntry& entry, int32_t slot) {
        body->Place({entry.mX, entry.mY}, {entry.mHandleX, entry.mHandleY});
        body->TakeSlot(slot);
        body->mFresh = false;
    };
    bool anyEmpty = false;
    for (int32_t k = 0; k < 4; ++k) {
        if (record.mWalls[k].IsEmpty()) {
            anyEmpty = true;
            continue;
        }
        auto wall = std::make_unique<GraphicalWall>(&mPool, kBodyColour);
        restore(wall.get(), record.mWalls[k], k);
        mBodies.push_back(std::move(wall));
    }
    // The spare is added only after the loop, so that it draws a slot no restored wall needs. With
    // walls stored in 1 and 2, each gives back the slot it first drew and the spare then takes 0.
    if (anyEmpty)
        AddToolboxBody(GraphicalMousable::kWall);
    anyEmpty = false;
    for (int32_t k = 0; k < 4; ++k) {
        const StateEntry* ends = record.mWormholes[k];
        // A pair is restored only when both ends are stored; one end alone counts as an empty
        // slot.
        if (ends[0].IsEmpty() || ends[1].IsEmpty()) {
            anyEmpty = true;
            continue;
        }
        auto first = std::make_unique<GraphicalWarmHole>(kBodyColour, 0);
        auto second = std::make_unique<GraphicalWarmHole>(kBodyColour, 1);
        first->Place({ends[0].mX, ends[0].mY}, {ends[0].mHandleX, ends[0].mHandleY});
        second->Place({ends[1].mX, ends[1].mY}, {ends[1].mHandleX, ends[1].mHandleY});
        first->mFresh = second->mFresh = false;
        auto group = std::make_unique<GraphicalWarmHoleGroup>(first.get(), second.get(), &mPool);
        group->SetState(1);
        // In the world the two ends are picked one by one, so the group itself must not answer to
        // the mouse.
        group->mMoveEnabled = false;
        group->mFresh = false;
        // Pairs occupy slots 4 to 7, so stored pair k belongs to slot 4 + k.
        group->TakeGroupSlot(4 + k);
        mBodies.push_front(std::move(first));
        mBodies.push_front(std::move(second));
        mBodies.push_front(std::move(group));
    }
    if (anyEmpty)
        AddToolboxBody(GraphicalMousable::kWormholeGroup);
    for (const bool planet : {true, false}) {
        anyEmpty = false;
        const StateEntry* entries = planet ? record.mPlanets : record.mRepellers;
        for (int32_t k = 0; k < 4; ++k) {
            if (entries[k].IsEmpty()) {
                anyEmpty = true;
                continue;
            }
            // Planets use slots 8 to 11 and repellers 12 to 15; the third stored repeller goes to
            // slot 14.
            restore(AddPlanetoid(planet, false), entries[k], (planet ? 8 : 12) + k);
        }
        if (anyEmpty)
            AddToolboxBody(planet ? GraphicalMousable::kPlanet : GraphicalMousable::kRepeller);
    }
    mGridDirty = true;
}

// ------------------------------------------------------------ parameters

void GravityModulator::UpdateViewFromModel(int32_t paramId)
{
    // Turns the id into its position in mParamIds; the cases below are these positions, not ids.
    // Unknown ids are ignored.
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<uint32_t>(paramId));
    if (found == mParamIds.end())
        return;
    const size_t index = static_cast<size_t>(found - mParamIds.begin());
    auto& controller = GetParameterController(paramId);
    switch (index) {
    case 0:
        mProjectileX = controller.GetValue();
        break;
    case 1:
        mProjectileY = controller.GetValue();
        break;
    case 7:
        if (controller.GetValue() == 1.0f) {
            mTrail.mRecording = true;
        } else {
            mTrail.Clear();
            mTrail.mRecording = false;
        }
        break;
    case 9:
        mAcceptState = controller.GetValue() != 0.0f;
        break;
    case 8:
        // A state is taken only after parameter 9 has opened the gate, and one block of the right
        // size closes it again. A block of another size changes nothing and leaves the gate open.
        if (mAcceptState) {
            const JuceNorvaneLib::DataBlock data = controller.GetDataValue();
            if (data.mData && data.mSize == static_cast<int32_t>(kGravityStateSize)) {
                // The same state again rebuilds nothing: the bodies on screen
                // (and the spares fading in) stay as they are.
                const auto* bytes = static_cast<const uint8_t*>(data.mData);
                // mStateApplied covers the first block, when mAppliedState does not yet hold
                // anything that was applied.
                if (!std::equal(bytes, bytes + kGravityStateSize, mAppliedState.begin()) || !mStateApplied) {
                    std::copy(bytes, bytes + kGravityStateSize, mAppliedState.begin());
                    mStateApplied = true;
                    ApplyEngineState(GravityStateRecord::Decode(data.mData));
                }
                mAcceptState = false;
            }
        }
        break;
    case 10:
        mForce = controller.GetValue();
        mGridDirty = true;
        break;
    case 5:
        mLauncher->SetAngle(controller.GetValue() * kTwoPi);
        break;
    case 6:
        mLauncher->SetSpeedNormalized(controller.GetValue());
        break;
    case 3:
        // Each position parameter sets one coordinate and keeps the launcher's other one.
        mLauncher->SetPosition({2.0f * controller.GetValue(), mLauncher->mPosition.y});
        break;
    case 4:
        mLauncher->SetPosition({mLauncher->mPosition.x, controller.GetValue()});
        break;
    case 11:
        if (controller.GetValue() == 0.0f) {
            // With the timer stopped nothing else asks for a redraw, so the veil needs its own
            // repaint.
            mVeilShown = true;
            mTrail.Clear();
            stopTimer();
            repaint();
        } else {
            mVeilShown = false;
            // Restarts the clock, or the whole pause would arrive as one huge time step.
            mLastTick = NowNs();
            startTimer(20);
        }
        break;
    case 12: {
        const float value = controller.GetValue();
        // Zero means no passage. It is also what this case writes back at its end, so it must do
        // nothing.
        if (value == 0.0f)
            break;
        // The slot of the pair the projectile went through, kept inside 0..15.
        const int32_t slot = std::clamp(static_cast<int32_t>(16.0f * value), 0, 15);
        for (auto& body : mBodies)
            if (body->GetSlotIndex() == slot) {
                if (body->mKind == GraphicalMousable::kWormholeGroup)
                    static_cast<GraphicalWarmHoleGroup*>(body.get())->mFlashTime = GraphicalWarmHoleGroup::kFlashMs;
                // Leaves only the loop over the bodies, so the trail is broken and the parameter
                // reset even if no body has the slot.
                break;
            }
        mTrail.MarkBreak();
        // Set back to zero so that a later passage through the same pair is a change of value
        // again.
        controller.SetValue(0.0f, false);
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------ timer

void GravityModulator::timerCallback()
{
    const int64_t now = NowNs();
    // The difference is taken in integers, where no precision is lost, cut to microseconds and
    // then scaled to milliseconds: 20,000,000 ns become 20,000 and then 20.0.
    const float dt = static_cast<float>((now - mLastTick) / 1000) * 0.001f;
    Tick(dt);
    mLastTick = now;
}

void GravityModulator::Tick(float dtMs)
{
    // The fade starts on the first tick that finds the component showing again after it was
    // hidden.
    if (mWaitForShowing && isShowing()) {
        mFadeElapsed = 0.0f;
        mFadingIn = true;
        mWaitForShowing = false;
    }
    if (mFadingIn) {
        const float t = mFadeElapsed / kFadeInMs;
        if (t > 1.0f) {
            setAlpha(1.0f);
            mFadingIn = false;
        } else {
            // The cube makes the fade start slowly: half way, at 600 ms, the alpha is only 0.125.
            setAlpha(t * t * t);
        }
        mFadeElapsed += dtMs;
    }
    mLastTick = NowNs();
    // Updates may mark bodies dead but the list is not altered here; RemoveDeadBodies erases them
    // once the loop is over.
    for (auto& body : mBodies)
        body->Update(dtMs);
    // The parameters run from 0 to 1 on both axes, so x is doubled to span the world's width.
    const juce::Point<float> projectile(2.0f * mProjectileX, mProjectileY);
    if (mTrail.mRecording)
        mTrail.Add(dtMs, projectile);
    mTrail.mHead = projectile;
    RemoveDeadBodies();
    if (!isShowing()) {
        mWaitForShowing = true;
        mFadingIn = false;
    }
    // However many changes set the flag between two ticks, the dents are rebuilt once.
    if (mGridDirty) {
        RebuildGridWells();
        mGridDirty = false;
    }
    if (!mUseCachedImage && isShowing())
        repaint();
}

// ------------------------------------------------------------ wells

void GravityModulator::RebuildGridWells()
{
    ++mWellRebuilds;
    for (auto& dents : mVertical)
        dents.clear();
    for (auto& dents : mHorizontal)
        dents.clear();
    const float n = std::round(kGridDensity);
    for (const auto& body : mBodies) {
        if (!IsPlanetoid(body.get()) || !body->IsInWorld())
            continue;
        const auto* planetoid = static_cast<const GraphicalPlanetoid*>(body.get());
        const float r = planetoid->mRadius;
        const float cx = body->mPosition.x, cy = body->mPosition.y;
        const float sign = planetoid->IsPlanet() ? 1.0f : -1.0f;
        const auto dent = [&](float o, float centre) {
            // Half the chord that a line at relative offset o cuts from the body's circle. With r
            // = 0.2 and o = 0.6 it is 0.16, so around centre 0.5 the dent runs from 0.34 to 0.66.
            const float d = std::sqrt(std::max(1.0f - o * o, 0.0f)) * r;
            // Lines on opposite sides of the centre bend in opposite directions, and a repeller
            // reverses both. DentStrength is 0 for a line through the centre or at the rim and 1
            // half way between.
            const float strength = DentStrength(o) * (o < 0.0f ? 1.0f : -1.0f) * sign;
            return GridDent{centre - d, centre + d, strength, r};
        };
        for (int k = 1; k <= kVerticalLines; ++k) {
            const float x = static_cast<float>(k) / n;
            // The strict bounds keep o between -1 and 1, and with a radius of 0 no line passes, so
            // the division by r is never reached.
            if (x > std::max(cx - r, 0.0f) && x < std::min(cx + r, 2.0f))
                mVertical[static_cast<size_t>(k - 1)].push_back(dent((x - cx) / r, cy));
        }
        for (int k = 1; k <= kHorizontalLines; ++k) {
            const float y = static_cast<float>(k) / n;
            if (y > std::max(cy - r, 0.0f) && y < std::min(cy + r, 1.0f))
                mHorizontal[static_cast<size_t>(k - 1)].push_back(dent((y - cy) / r, cx));
        }
    }
}

float GravityModulator::Displacement(const std::vector<GridDent>& dents, float t, float force)
{
    float sum = 0.0f;
    for (const GridDent& d : dents) {
        // The open interval also keeps out a dent of zero length, for which half would be 0 in the
        // division below.
        if (!(d.mStart < t && t < d.mEnd))
            continue;
        const float half = (d.mEnd - d.mStart) / 2.0f;
        const float mid = d.mStart + half;
        // The cosine term is 2 at the dent's middle and 0 at its ends, so the line leaves and
        // rejoins its straight course smoothly. A dent of radius 0.2 and strength 0.9 moves its
        // middle by 2 * 0.3 * 0.05 * 0.9 = 0.027 times force. Overlapping dents add up.
        sum += (std::cos(kPi * (t - mid) / half) + 1.0f) * std::max(1.5f * d.mRadius, 0.15f) * force * 0.05f *
               d.mStrength;
    }
    return sum;
}

// ------------------------------------------------------------ mouse

void GravityModulator::Unhover(GraphicalMousable* body)
{
    // Null is accepted, so callers can pass mActive unchecked.
    if (!body)
        return;
    body->SetHovered(false);
    body->SetMoveHovered(false);
    // Hovering an end also marks its group, so both have to be cleared.
    if (body->mKind == GraphicalMousable::kWormhole)
        if (GraphicalWarmHoleGroup* group = static_cast<GraphicalWarmHole*>(body)->mGroup) {
            group->SetHovered(false);
            group->SetMoveHovered(false);
        }
}

// JUCE calls this only while no button is held, so the body chosen by hovering stays active
// throughout a drag. The handlers only unpack the event; the methods below do the work.
void GravityModulator::mouseMove(const juce::MouseEvent& event) { HoverAt(event.getPosition()); }
void GravityModulator::mouseExit(const juce::MouseEvent& event) { ExitHover(); }
void GravityModulator::mouseDown(const juce::MouseEvent& event)
{
    PressAt(event.getPosition(), event.mods.isPopupMenu());
}
void GravityModulator::mouseDrag(const juce::MouseEvent& event) { DragTo(event.getPosition()); }
void GravityModulator::mouseUp(const juce::MouseEvent& event) { Release(); }

void GravityModulator::HoverAt(juce::Point<int> pixel)
{
    // The floor of 1 avoids dividing by zero before the component has a size.
    const float h = static_cast<float>(std::max(getHeight(), 1));
    const WorldPoint p = pixel.toFloat() / h;
    Unhover(mActive);
    mActive = nullptr;
    GraphicalMousable* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    // A body's distance is that of the nearer of its enabled points; a body with neither enabled
    // can never be chosen.
    for (const auto& body : mBodies) {
        float d = std::numeric_limits<float>::max();
        if (body->mMoveEnabled)
            d = std::min(d, body->mPosition.getDistanceFrom(p));
        if (body->mHandleEnabled)
            d = std::min(d, body->mHandle.getDistanceFrom(p));
        if (d < best) {
            best = d;
            nearest = body.get();
        }
    }
    if (nearest) {
        const float toHandle = nearest->mHandle.getDistanceFrom(p);
        const float toPosition = nearest->mPosition.getDistanceFrom(p);
        // The handle is chosen when it is strictly nearer or moving is disabled; a tie goes to the
        // move point. Once chosen, only its 0.04 radius counts: with the handle at 0.05 and the
        // position at 0.08 nothing is picked, although the position lies within 0.12.
        if (nearest->mHandleEnabled && (!nearest->mMoveEnabled || toHandle < toPosition)) {
            if (toHandle < 0.04f) {
                mActive = nearest;
                mDragMode = 1;
                nearest->SetHovered(true);
                setMouseCursor(juce::MouseCursor::PointingHandCursor);
                return;
            }
        } else if (nearest->mMoveEnabled && toPosition < 0.12f) {
            mActive = nearest;
            mDragMode = 0;
            nearest->SetMoveHovered(true);
            if (nearest->mKind == GraphicalMousable::kWormhole)
                if (GraphicalWarmHoleGroup* group = static_cast<GraphicalWarmHole*>(nearest)->mGroup)
                    group->SetMoveHovered(true);
            setMouseCursor(Norvane::JuceNorvaneLib::DraggingHandCursor());
            return;
        }
    }
    setMouseCursor(juce::MouseCursor::ParentCursor);
}

void GravityModulator::ExitHover()
{
    // Leaving the component in the middle of a drag keeps the body, so that Release can still
    // finish the gesture.
    if (mActive && !mDragging) {
        Unhover(mActive);
        mActive = nullptr;
    }
}

void GravityModulator::PressAt(juce::Point<int>, bool rightButton)
{
    // A right click sends a hovered world body back to the toolbox. The launcher has no place
    // there and is left alone.
    if (!rightButton || !mActive || !mActive->IsInWorld() || mActive == mLauncher)
        return;
    GraphicalMousable* body = mActive;
    if (IsPlanetoid(body))
        mGridDirty = true;
    if (body->mKind == GraphicalMousable::kWormhole) {
        // The ends cannot go back singly: the group takes over, and the end loses its highlight
        // before the switch.
        if (GraphicalWarmHoleGroup* group = static_cast<GraphicalWarmHole*>(body)->mGroup) {
            Unhover(body);
            body = group;
        }
    }
    if (body->mKind == GraphicalMousable::kWormholeGroup) {
        auto* group = static_cast<GraphicalWarmHoleGroup*>(body);
        group->SetState(0);
        group->End(0)->mMisplaced = group->End(1)->mMisplaced = false;
    }
    // The returning body becomes the toolbox's spare, so the one waiting there fades out.
    RetireToolboxSpare(body->mKind, body);
    body->SetState(0);
    body->StartReturn();
    Unhover(body);
    // Sent before mActive is cleared: SendBody reads the active body's state 0 and reports the
    // removal, even if the position still lies inside the world.
    SendBody(body);
    mActive = nullptr;
}

void GravityModulator::DragTo(juce::Point<int> pixel)
{
    if (!mActive)
        return;
    const int h = getHeight();
    // Handles stay within the world's 2 by 1 area, while a move further down uses the whole
    // component so that a body can reach the toolbox.
    const juce::Rectangle<int> world(0, 0, 2 * h, h);
    if (mDragMode == 1) {
        mDragging = true;
        mActive->DragHandle(pixel, world);
        if (IsPlanetoid(mActive))
            mGridDirty = true;
        SendBody(mActive);
        return;
    }
    // The mouse only aims the launcher by its handle; it cannot be carried about.
    if (mActive == mLauncher)
        return;
    mDragging = true;
    const juce::Point<int> p(std::clamp(pixel.x, 0, getWidth()), std::clamp(pixel.y, 0, h));
    // The right edge belongs to the toolbox: at height 400, x = 799 is inside the world and 800 is
    // not.
    const bool inside = p.x >= 0 && p.x < 2 * h && p.y >= 0 && p.y < h + 1;
    bool send = false;
    GraphicalMousable* sent = mActive;
    GraphicalWarmHoleGroup* pair = mActive->mKind == GraphicalMousable::kWormhole
                                       ? static_cast<GraphicalWarmHole*>(mActive)->mGroup
                                       : nullptr;
    if (inside) {
        if (mActive->mKind == GraphicalMousable::kWormholeGroup) {
            auto* group = static_cast<GraphicalWarmHoleGroup*>(mActive);
            const auto inWorld = [](const GraphicalWarmHole* end) {
                return end->mPosition.x > 0.0f && end->mPosition.x < 2.0f;
            };
            // A pair carried as a whole counts as placed only if both ends lie in the world.
            // Otherwise both are marked, and Release sends the pair back.
            const bool placed = inWorld(group->End(0)) && inWorld(group->End(1));
            group->End(0)->mMisplaced = group->End(1)->mMisplaced = !placed;
        }
        // Runs once on each entry into the world, because the state becomes 1 at the end of the
        // block.
        if (mActive->mState == 0) {
            AddToolboxBody(mActive->mKind);
            // An end that was dragged out and comes back brings its whole pair with it, so the
            // group is sent in place of the single end.
            if (pair) {
                pair->SetState(1);
                pair->End(0)->mMisplaced = pair->End(1)->mMisplaced = false;
                sent = pair;
            }
            mActive->SetState(1);
        }
        if (IsPlanetoid(mActive))
            mGridDirty = true;
        // A body fresh from the toolbox is not sent until Release has dropped it and cleared
        // mFresh; after that every step of a drag is sent.
        send = !mActive->mFresh;
    } else if (mActive->mState == 1) {
        send = true;
        if (IsPlanetoid(mActive))
            mGridDirty = true;
        GraphicalMousable* retired = mActive;
        if (pair) {
            GraphicalWarmHole* other = pair->End(0) == mActive ? pair->End(1) : pair->End(0);
            other->mMisplaced = true;
            pair->SetState(0);
            pair->End(0)->mMisplaced = pair->End(1)->mMisplaced = false;
            retired = pair;
            sent = pair;
        }
        RetireToolboxSpare(retired->mKind, retired);
        mActive->SetState(0);
    }
    // Moves the body after the state change and before the send, so that the command carries the
    // new state and the new position.
    mActive->DragMove(p, getLocalBounds());
    if (send)
        SendBody(sent);
}

void GravityModulator::Release()
{
    mDragging = false;
    if (!mActive)
        return;
    // Let go in the toolbox, the body glides home. Nothing is sent, as DragTo reported the removal
    // when the body left the world.
    if (mActive->mState == 0) {
        mActive->StartReturn();
        Unhover(mActive);
        mActive = nullptr;
        return;
    }
    if (mActive->mKind == GraphicalMousable::kWormholeGroup) {
        auto* group = static_cast<GraphicalWarmHoleGroup*>(mActive);
        // A pair dropped with an end outside the world is not split: it returns to the toolbox,
        // and the spare added when it was dragged out is retired.
        if (group->End(0)->mMisplaced || group->End(1)->mMisplaced) {
            group->SetState(0);
            RetireToolboxSpare(GraphicalMousable::kWormholeGroup, group);
            group->StartReturn();
            Unhover(group);
            mActive = nullptr;
            return;
        }
    }
    // For a pair this frees the two ends for separate editing; for other bodies Drop does nothing.
    // mActive stays set, so the same body can be dragged again without a new hover.
    mActive->Drop();
    mActive->mFresh = false;
    SendBody(mActive);
}

} // namespace Norvane::DovetailV

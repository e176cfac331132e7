/*
 * Poses the two plugs of a patch cable, bends a tube between them and draws both with
 * fixed-function OpenGL. Each plug's base, angle, tilt and length give a tip and a handle, and
 * these four points control one cubic curve that is sampled from both ends to its middle. Moving,
 * lifting, plugging or animating an end only marks the geometry stale; Rebuild must run before
 * Draw shows the tube in its new place. While drawing, tubes share an occupancy grid, so the order
 * in which cables are drawn decides which one lies on top.
 */
#include "Cable.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Norvane::DovetailV::GLCables {

using namespace juce::gl;
using JuceNorvaneLib::GLMaterial;

namespace {

// kRandomQuarter spreads 0..32767 over 30 degrees: 32767 * 1.5979454e-5 is about 0.5236 radians,
// which is added to a base of 75 degrees.
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
// The random angle of a new cable's first end: 75 to 105 degrees.
constexpr float kRandomQuarter = 1.5979454e-5f;
// 0.06 along the 10 degree direction: the point a plug passes on its way in.
constexpr float kMidDrop = 0.01041889f;
constexpr float kMidHeight = 0.05908846f;

float Length2D(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return a * (1.0f - t) + b * t;
}

const GLMaterial& Chrome()
{
    // Built on the first call and then shared by reference, so drawing a plug makes no new
    // material.
    static const GLMaterial chrome = [] {
        GLMaterial m(juce::Colour(0xFF000000));
        m.mAmbient = {0.25f, 0.25f, 0.25f, 1.0f};
        m.mDiffuse = {0.4f, 0.4f, 0.4f, 1.0f};
        m.mSpecular = {0.774597f, 0.774597f, 0.774597f, 1.0f};
        m.mShininess = 76.8f;
        return m;
    }();
    return chrome;
}

const GLMaterial& Black()
{
    static const GLMaterial black = [] {
        GLMaterial m(juce::Colour(0xFF000000));
        m.mAmbient = {0.0f, 0.0f, 0.0f, 1.0f};
        m.mDiffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        m.mSpecular = {0.0f, 0.0f, 0.0f, 1.0f};
        m.mShininess = 0.0f;
        return m;
    }();
    return black;
}

// Samples t = 0, 0.02 ... 0.50 of the curve p0..p3 with their unit tangents.
void SampleHalf(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, CurveHalf& half)
{
    half.mSamples.clear();
    half.mTangents.clear();
    half.mSamples.reserve(Cable::kSamplesPerHalf);
    half.mTangents.reserve(Cable::kSamplesPerHalf);
    for (int i = 0; i < Cable::kSamplesPerHalf; ++i) {
        const float t = 0.02f * static_cast<float>(i);
        const float u = 1.0f - t;
        // The four weights are the cubic Bernstein polynomials and always add up to 1. The last
        // sample, i = 25, lies at t = 0.5, the middle of the curve.
        half.mSamples.push_back(p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) +
                                p3 * (t * t * t));
        const Vec3 d = (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
        const float length = d.length();
        // A curve standing still at a sample points its ring upward.
        half.mTangents.push_back(length > 0.0f && std::isfinite(length) ? d / length : Vec3(0.0f, 0.0f, 1.0f));
    }
}

void BuildRings(CurveHalf& half, float tilt)
{
    std::vector<Vec3> profile;
    JuceNorvaneLib::AppendGLDisc(profile, Vec3());
    const Vec3 up(0.0f, 0.0f, 1.0f);
    half.mRings.clear();
    half.mRings.reserve(half.mSamples.size());
    for (size_t k = 0; k < half.mSamples.size(); ++k) {
        // The first ring follows the plug's tilted axis instead of the curve, so the tube leaves
        // the plug squarely. The vector is (0, 0, 1) turned by RotateTilt; the later rings follow
        // their tangents.
        const Vec3 direction =
            k == 0 ? Vec3(0.0f, -std::sin(tilt * kDegrees), std::cos(tilt * kDegrees)) : half.mTangents[k];
        half.mRings.push_back(JuceNorvaneLib::AlignPointsToDirection(profile, up, direction, half.mSamples[k]));
    }
}

void Vertex(const Vec3& p, float d)
{
    glVertex3f(p.x * d, p.y * d, p.z * d);
}

} // namespace

// ---------------------------------------------------------------------------
std::shared_ptr<const PlugMeshes> PlugMeshes::Load(const std::string& folder)
{
    // The folder is given without a closing slash. The meshes are filled here and returned as
    // const, so the plugs that share them cannot change them.
    auto meshes = std::make_shared<PlugMeshes>();
    meshes->mMetalConnector.Load(folder + "/ConnectorMetalConnector.obj");
    meshes->mPlastic.Load(folder + "/ConnectorPlastic.obj");
    meshes->mMetalRing.Load(folder + "/ConnectorMetalRing.obj");
    meshes->mBlack.Load(folder + "/ConnectorBlack.obj");
    return meshes;
}

int64_t OccupancyGrid::CellOf(const Vec3& p, float d)
{
    // The scale cancels out, so a cell depends on the viewer position alone. The grid spans 0 to 1
    // in x and y and 0 to 0.8 in z: the point (0.51, 0.27, 0.1) falls in cell 25, 13, 6 and gives
    // 25 * 2500 + 13 * 50 + 6 = 63156. A scale of 0 yields NaN, which the finite test turns into
    // -1.
    const float cx = std::trunc(d * p.x / (0.02f * d));
    const float cy = std::trunc(d * p.y / (0.02f * d));
    const float cz = std::trunc(d * p.z / (0.016f * d));
    const auto inside = [](float c) { return std::isfinite(c) && c >= 0.0f && c < static_cast<float>(kCells); };
    if (!inside(cx) || !inside(cy) || !inside(cz))
        return -1;
    return static_cast<int64_t>(cx) * kCells * kCells + static_cast<int64_t>(cy) * kCells + static_cast<int64_t>(cz);
}

Vec3 RotateTilt(const Vec3& v, float tiltDegrees)
{
    // A positive tilt leans the z axis towards negative y: (0, 0, 1) at 10 degrees becomes about
    // (0, -0.174, 0.985).
    const float c = std::cos(tiltDegrees * kDegrees);
    const float s = std::sin(tiltDegrees * kDegrees);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// ---------------------------------------------------------------------------
// CablePlug

void CablePlug::Init(std::shared_ptr<const PlugMeshes> meshes, const Vec3& position)
{
    // Angle and length are left alone, and tip and handle are not computed; the Cable constructor
    // sets the first two and then computes the others.
    mMeshes = std::move(meshes);
    mColoured = false;
    mStackIndex = 0;
    mRingVisible = false;
    mRingHovered = false;
    mRingRed = true;
    mElapsed = 0.0f;
    mStartAnchor = mMidPoint = mTargetAnchor = Vec3();
    mRestart = false;
    mTargetAngle = mStartAngle = 0.0f;
    mTilt = -40.0f;
    mAnchor = Vec3(position.x, position.y, position.z + 0.12f);
    mPlugged = false;
    {
        const std::scoped_lock lock(mMutex);
        mAnimating = false;
    }
    mBase = mAnchor - RotateTilt(Vec3(kOffset.x, kOffset.y, kOffset.z - 0.12f), 10.0f);
}

void CablePlug::ComputeTip()
{
    // The cable leaves the plug 0.012 from the base, in the direction of mAngle within the plug's
    // tilted plane. Base, angle and tilt must be current before this runs.
    mTip = mBase + RotateTilt(Vec3(0.012f * std::cos(mAngle), 0.012f * std::sin(mAngle), 0.0f), mTilt);
}

void CablePlug::ComputeHandle()
{
    // The handle is the curve's inner control point, so a longer cable reaches further and arches
    // higher. A length of 0.5 gives a reach of 0.115 and a height of 0.045; the height stops
    // growing at 0.15, reached at a length of 2.25.
    const float reach = 0.2f * mLength + 0.015f;
    const float height = std::min(0.06f * mLength + 0.015f, 0.15f);
    mHandle = mBase + RotateTilt(Vec3(reach * std::cos(mAngle), reach * std::sin(mAngle), height), mTilt);
}

void CablePlug::SetBase(const Vec3& point, float length)
{
    mBase = point;
    // Anchor, tip and handle all follow from the base through mTilt and mAngle, so set those two
    // first. The length has to be stored before ComputeHandle reads it.
    mAnchor = mBase + RotateTilt(kOffset, mTilt);
    ComputeTip();
    mLength = length;
    ComputeHandle();
}

void CablePlug::SetAnchor(const Vec3& point, float length)
{
    SetBase(point - RotateTilt(kOffset, mTilt), length);
}

Vec3 CablePlug::UnpluggedAnchor(juce::Point<float> position)
{
    // The resting point lies 0.163 along the 10 degree axis over the jack: about 0.028 lower in y
    // and 0.161 above the panel.
    const float c = std::cos(10.0f * kDegrees);
    const float s = std::sin(10.0f * kDegrees);
    const float rise = 0.12f - kOffset.z;
    return {position.x - kOffset.x, position.y - kOffset.y * c - rise * s, rise * c - kOffset.y * s};
}

void CablePlug::Plug(bool plugged, bool animate, juce::Point<float> position, int32_t stackIndex, float angle)
{
    mStackIndex = stackIndex;
    mTargetAngle = angle >= 0.0f ? angle : mAngle;
    float finalTilt = -40.0f;
    if (plugged) {
        // Plugs stacked in one jack sit 0.03 apart along the 10 degree axis: index 1 gives 0.01,
        // index 2 gives 0.04.
        const float g = static_cast<float>(stackIndex - 1) * 0.03f + 0.01f;
        mTargetAnchor = Vec3(position.x, position.y - g * std::sin(10.0f * kDegrees), g * std::cos(10.0f * kDegrees));
        mMidPoint = Vec3(position.x, position.y - kMidDrop, kMidHeight);
        finalTilt = 10.0f;
    } else {
        mTilt = -40.0f;
        mTargetAnchor = UnpluggedAnchor(position);
        // Out of a jack the plug rises straight to its resting point.
        mMidPoint = Lerp(mAnchor, mTargetAnchor, 0.5f);
    }
    // Only a change between plugged and unplugged is animated. A plug that is already in and gets
    // a new stack index or jack jumps there even when animate is set.
    if (plugged != mPlugged && animate) {
        {
            const std::scoped_lock lock(mMutex);
            mAnimating = true;
        }
        mStartAnchor = mAnchor;
        mStartAngle = mAngle;
        mRestart = true;
        mElapsed = 0.0f;
    } else {
        // Tilt and angle come before SetAnchor, which derives the base, tip and handle from them.
        mTilt = finalTilt;
        mAngle = mTargetAngle;
        SetAnchor(mTargetAnchor, mLength);
    }
    // Stored last, because the test above compares against the old state. Step reads the new one
    // to know which way to tilt.
    mPlugged = plugged;
}

void CablePlug::Lift(juce::Point<float> position)
{
    mTargetAngle = mAngle;
    mTilt = -40.0f;
    mStackIndex = 0;
    mPlugged = false;
    {
        const std::scoped_lock lock(mMutex);
        // Stops a running animation, which would otherwise pull the plug back to its path on the
        // next Step.
        mAnimating = false;
    }
    mTargetAnchor = UnpluggedAnchor(position);
    SetAnchor(mTargetAnchor, mLength);
}

bool CablePlug::IsAnimating() const
{
    const std::scoped_lock lock(mMutex);
    return mAnimating;
}

void CablePlug::Step(float dtMs)
{
    {
        const std::scoped_lock lock(mMutex);
        if (!mAnimating)
            return;
        // Time that passed before the first step is dropped, so the movement begins at its start
        // pose however long ago the last step was.
        if (mRestart) {
            mRestart = false;
            dtMs = 0.0f;
        }
        mElapsed += std::max(dtMs, 0.0f);
        // The flag may fall in this very step, yet the pose below is still computed, so the last
        // step lands exactly on the target.
        mAnimating = mElapsed < kAnimationMs;
    }
    // Elapsed time becomes 0..1 over 500 ms and is then eased to start and stop gently. At 125 ms,
    // a = 0.25 and b = 0.15625, so the plug is 0.3125 of the way from its start to the middle
    // point.
    const float a = std::min(0.002f * mElapsed, 1.0f);
    const float b = (3.0f - 2.0f * a) * a * a;
    mAngle = (1.0f - b) * mStartAngle + b * mTargetAngle;
    ComputeTip();
    ComputeHandle();
    Vec3 p;
    if (b >= 0.5f)
        p = Lerp(mMidPoint, mTargetAnchor, 2.0f * (b - 0.5f));
    else
        p = Lerp(mStartAnchor, mMidPoint, 2.0f * b);
    // Plugging in tilts from -40 to 10 degrees and pulling out runs the same range backwards;
    // halfway, both stand at -15. SetAnchor follows because it needs the new tilt.
    const float u = mPlugged ? b : 1.0f - b;
    mTilt = 10.0f * u - 40.0f * (1.0f - u);
    SetAnchor(p, mLength);
}

void CablePlug::DrawPlug(float w) const
{
    if (!mMeshes)
        return;
    // Tilt is already in degrees, while the angle is kept in radians and is converted here.
    const std::vector<MeshRotation> rotations = {{1.0f, 0.0f, 0.0f, mTilt},
                                                 {0.0f, 0.0f, 1.0f, mAngle * 180.0f / kPi + 90.0f}};
    const MeshVector at{w * mBase.x, w * mBase.y, w * mBase.z};
    const float scale = 0.01f * w;
    mMaterial.Apply();
    mMeshes->mPlastic.Draw(at, scale, rotations);
    (mColoured ? mMaterial : Chrome()).Apply();
    mMeshes->mMetalRing.Draw(at, scale, rotations);
    (mColoured ? mMaterial : Black()).Apply();
    mMeshes->mBlack.Draw(at, scale, rotations);
    Chrome().Apply();
    mMeshes->mMetalConnector.Draw(at, scale, rotations);
}

void CablePlug::DrawRing(float w) const
{
    if (!mRingVisible)
        return;
    // Hue 0 is red and 0.36 is green; the alpha of 153 makes the ring 60 percent opaque. Hovering
    // lightens it and thickens it outwards, as the inner radius stays the same.
    juce::Colour colour(mRingRed ? 0.0f : 0.36f, 1.0f, 1.0f, static_cast<juce::uint8>(153));
    float t = 0.0015f * w;
    if (mRingHovered) {
        colour = colour.interpolatedWith(juce::Colour(0xFFFFFFFF), 0.4f);
        t *= 1.5f;
    }
    const float inner = 0.005f * w;
    JuceNorvaneLib::DrawGLArcBand(20, {w * mBase.x, w * mBase.y}, inner, colour, inner + t, colour, 0.0f, 2.0f * kPi);
}

// ---------------------------------------------------------------------------
// Cable

Cable::Cable(std::shared_ptr<const PlugMeshes> meshes, juce::Colour colour, juce::Point<float> start,
             juce::Point<float> end, juce::Point<float> plugPosition, int32_t stackIndex, int32_t random)
    : mMaterial(colour)
{
    mEndA.Init(meshes, Vec3(start.x, start.y, 0.0f));
    mEndB.Init(std::move(meshes), Vec3(end.x, end.y, 0.0f));
    mEndA.mMaterial = mMaterial;
    mEndB.mMaterial = mMaterial;
    const float length = start.getDistanceFrom(end);
    mEndA.mLength = length;
    mEndB.mLength = length;
    mEndA.ComputeHandle();
    // Clamping keeps the angle within its 30 degree span even for a random value outside 0..32767.
    mEndA.mAngle = 5.0f * kPi / 12.0f + static_cast<float>(std::clamp(random, 0, 32767)) * kRandomQuarter;
    mEndA.ComputeTip();
    mEndA.ComputeHandle();
    mEndB.mAngle = kPi / 2.0f;
    mEndB.ComputeTip();
    mEndB.ComputeHandle();
    mLastStepNs = NowNs();
    // The angle of -1 keeps the random one set above. The rebuild that follows lets the cable be
    // drawn before any Step.
    mEndA.Plug(true, false, plugPosition, stackIndex, -1.0f);
    Rebuild();
}

int64_t Cable::NowNs()
{
    const int64_t ticks = juce::Time::getHighResolutionTicks();
    const int64_t frequency = std::max<int64_t>(juce::Time::getHighResolutionTicksPerSecond(), 1);
    // Whole seconds and the remainder are converted apart, because ticks * 1000000000 would soon
    // overflow 64 bits. At 10 MHz, 25000001 ticks give 2 s plus 500000100 ns.
    return ticks / frequency * 1000000000LL + ticks % frequency * 1000000000LL / frequency;
}

bool Cable::Step()
{
    return StepTo(NowNs());
}

bool Cable::StepTo(int64_t nowNs)
{
    // The times are subtracted as integers first; a float could not hold a large nanosecond count
    // finely enough.
    const float dtMs = static_cast<float>(nowNs - mLastStepNs) / 1000.0f * 0.001f;
    mLastStepNs = nowNs;
    for (CablePlug* end : {&mEndA, &mEndB})
        if (end->IsAnimating()) {
            end->Step(dtMs);
            mNeedsRebuild = true;
        }
    // Also true when an earlier move, lift or plug is still waiting for its Rebuild, even if
    // nothing is animating.
    return mNeedsRebuild;
}

void Cable::MoveEnd(bool endA, juce::Point<float> position)
{
    CablePlug& moved = End(endA);
    CablePlug& other = End(!endA);
    // The length is the distance in the panel plane from the other plug's base to the new
    // position. Setting the other end to its own base looks idle but recomputes its handle, so
    // both sides of the curve adapt to the new length.
    const float length = std::hypot(other.mBase.x - position.x, other.mBase.y - position.y);
    moved.SetAnchor(Vec3(position.x, position.y, moved.mAnchor.z), length);
    other.SetBase(other.mBase, length);
    mNeedsRebuild = true;
}

void Cable::LiftEnd(bool endA, juce::Point<float> position)
{
    End(endA).Lift(position);
    mNeedsRebuild = true;
}

void Cable::PlugEnd(bool endA, juce::Point<float> position, bool animate, int32_t stackIndex, float angle)
{
    End(endA).Plug(true, animate, position, stackIndex, angle);
    mNeedsRebuild = true;
}

void Cable::Recolour(juce::Colour colour)
{
    // Each plug holds its own copy of the material. No rebuild is needed, since colour is read
    // only when drawing.
    mMaterial = GLMaterial(colour);
    mEndA.mMaterial = mMaterial;
    mEndB.mMaterial = mMaterial;
}

bool Cable::IsEndANearer(juce::Point<float> position) const
{
    const Vec3 p(position.x, position.y, 0.0f);
    // Heights are ignored, and a tie goes to end B.
    return Length2D(mEndA.mAnchor, p) < Length2D(mEndB.mAnchor, p);
}

float Cable::Span() const
{
    return Length2D(mEndA.mAnchor, mEndB.mAnchor);
}

void Cable::Rebuild()
{
    SampleHalf(mEndA.mTip, mEndA.mHandle, mEndB.mHandle, mEndB.mTip, mHalfA);
    // The second half runs the same curve backwards from end B, so both halves finish at the same
    // middle point and each starts at its own plug.
    SampleHalf(mEndB.mTip, mEndB.mHandle, mEndA.mHandle, mEndA.mTip, mHalfB);
    BuildRings(mHalfA, mEndA.mTilt);
    BuildRings(mHalfB, mEndB.mTilt);
    mNeedsRebuild = false;
}

void Cable::Draw(float scale, OccupancyGrid& grid) const
{
    mEndA.DrawPlug(scale);
    mEndB.DrawPlug(scale);
    glMatrixMode(GL_MODELVIEW);
    // Tube points are already scaled positions, so the model transform is reset after the plugs
    // are drawn.
    glLoadIdentity();
    mMaterial.Apply();
    DrawTube(mHalfA, scale, grid);
    DrawTube(mHalfB, scale, grid);
}

void Cable::DrawTube(const CurveHalf& half, float d, OccupancyGrid& grid)
{
    if (half.mRings.size() != half.mSamples.size() || half.mRings.empty())
        return;
    // Cells are gathered here and marked only after the loop, so a tube does not count as an
    // obstacle to itself. The second half of a cable does meet the cells of the first.
    std::unordered_set<int64_t> touched;
    GLenum depth = GL_LESS;
    glDepthFunc(depth);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 1 < half.mRings.size(); ++i) {
        const std::vector<Vec3>& ringA = half.mRings[i];
        const std::vector<Vec3>& ringB = half.mRings[i + 1];
        const Vec3& centreA = half.mSamples[i];
        const Vec3& centreB = half.mSamples[i + 1];
        const size_t points = std::min(ringA.size(), ringB.size());
        for (size_t k = 0; k + 1 < points; ++k) {
            const Vec3& a0 = ringA[k];
            const Vec3& a1 = ringA[k + 1];
            const Vec3& b0 = ringB[k];
            const Vec3& b1 = ringB[k + 1];
            bool occupied = false;
            // One occupied corner out of four is enough to draw the whole patch over what is
            // there; corners outside the grid are skipped.
            for (const Vec3* p : {&a0, &a1, &b0, &b1}) {
                const int64_t cell = OccupancyGrid::CellOf(*p, d);
                if (cell < 0)
                    continue;
                occupied = occupied || grid.IsSet(cell);
                touched.insert(cell);
            }
            const GLenum wanted = occupied ? GL_ALWAYS : GL_LESS;
            if (wanted != depth) {
                // The depth function cannot be changed between glBegin and glEnd, so the batch is
                // closed and reopened, and only when the wanted mode differs.
                glEnd();
                depth = wanted;
                glDepthFunc(depth);
                glBegin(GL_TRIANGLES);
            }
            const auto corner = [d](const Vec3& p, const Vec3& centre) {
                const Vec3 n = (p - centre) * d;
                glNormal3f(n.x, n.y, n.z);
                Vertex(p, d);
            };
            // Two triangles with the same winding fill the patch. With 26 rings of 13 points, a
            // half comes to 25 * 12 * 2 = 600 triangles.
            corner(a0, centreA);
            corner(b0, centreB);
            corner(a1, centreA);
            corner(b0, centreB);
            corner(b1, centreB);
            corner(a1, centreA);
        }
    }
    glEnd();
    // The last patch may have left GL_ALWAYS set, which would let later drawing ignore depth.
    glDepthFunc(GL_LESS);
    for (const int64_t cell : touched)
        grid.Set(cell);
}

} // namespace Norvane::DovetailV::GLCables

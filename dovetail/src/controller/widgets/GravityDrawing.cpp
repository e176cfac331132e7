// The gravity scene's OpenGL drawing, in immediate mode and component pixels:
// world coordinates (component heights) times the component height. Runs in
// the view's OpenGL pass, on the context JUCE makes current there.
#include "GravityBodies.h"
#include "GravityModulator.h"
#include "ProjectileTrail.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "widgets/OpenGLDrawing.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <vector>

using namespace juce::gl;
using Norvane::DovetailV::WorldPoint;
using Norvane::JuceNorvaneLib::DrawGLArcBand;
using Norvane::JuceNorvaneLib::GLPoint2;

namespace {

constexpr float kTwoPi = 6.28318530717959f;

// Sets GL's current colour, which holds until the next call. Changing it between the vertices of
// one primitive is how the shapes below get their gradients.
void Colour(juce::Colour c) { glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()); }
void Vertex(WorldPoint p) { glVertex2f(p.x, p.y); }

// A filled disc of steps + 1 points on its circle.
void Disc(WorldPoint centre, float radius, unsigned steps, juce::Colour colour)
{
    std::vector<GLPoint2> points;
    Norvane::JuceNorvaneLib::AppendArcPoints(points, centre, radius, steps, 0.0f, kTwoPi);
    Colour(colour);
    glBegin(GL_POLYGON);
    for (const GLPoint2& p : points)
        Vertex(p);
    glEnd();
}

// A full ring with colour c1 at radius r1 and c2 at r2. Callers pair a visible colour with a
// transparent one to get a soft edge, and r1 need not be the smaller radius.
void Band(WorldPoint centre, float r1, juce::Colour c1, float r2, juce::Colour c2, unsigned steps = 80)
{
    DrawGLArcBand(steps, centre, r1, c1, r2, c2, 0.0f, kTwoPi);
}

// Rotates p about the origin. As y points down, a positive angle turns clockwise on screen: (1, 0)
// turned by a quarter gives (0, 1), which lies below.
WorldPoint Turned(WorldPoint p, float angle)
{
    return {p.x * std::cos(angle) - p.y * std::sin(angle), p.x * std::sin(angle) + p.y * std::cos(angle)};
}

// A bar with round ends along angle: shaded body and two half discs.
void Bar(WorldPoint centre, float length, float thickness, float angle, juce::Colour colour, bool hovered)
{
    const juce::Colour full = hovered ? Norvane::DovetailV::LightenForHover(colour) : colour;
    const juce::Colour dark = full.withMultipliedBrightness(0.5f);
    // length includes the round ends, so the straight part is length minus thickness: 0.3 by 0.02
    // gives half = 0.14, and two caps of radius 0.01 complete the 0.3. The floor at zero reduces a
    // bar shorter than its thickness to its two caps.
    const float half = std::max((length - thickness) / 2.0f, 0.0f);
    const float t = thickness / 2.0f;
    // Bar coordinates to pixels: x runs along the bar, y across it, with the origin at its centre.
    const auto at = [&](float x, float y) { return centre + Turned({x, y}, angle); };
    // Two quads meet on the centre line, bright at the long edges and half as bright in the
    // middle.
    glBegin(GL_QUADS);
    Colour(full);
    Vertex(at(-half, -t));
    Vertex(at(half, -t));
    Colour(dark);
    Vertex(at(half, 0.0f));
    Vertex(at(-half, 0.0f));
    Vertex(at(-half, 0.0f));
    Vertex(at(half, 0.0f));
    Colour(full);
    Vertex(at(half, t));
    Vertex(at(-half, t));
    glEnd();
    for (const float side : {1.0f, -1.0f}) {
        std::vector<GLPoint2> points;
        // Each arc must sweep round the outside of its end. At angle 0 the right cap runs from -90
        // to 90 degrees and the left one from 90 to 270.
        const float start = side > 0.0f ? angle - kTwoPi / 4.0f : angle + kTwoPi / 4.0f;
        Norvane::JuceNorvaneLib::AppendArcPoints(points, at(side * half, 0.0f), t, 15, start, start + kTwoPi / 2.0f);
        Colour(full);
        glBegin(GL_POLYGON);
        for (const GLPoint2& p : points)
            Vertex(p);
        glEnd();
    }
    if (hovered) {
        const auto inner = Norvane::JuceNorvaneLib::MakeCapsulePoints(centre, length, thickness, angle);
        // Adding one thickness to both length and width moves the outline out by half a thickness
        // all round, so the glow is equally wide along the sides and round the ends.
        const auto outer = Norvane::JuceNorvaneLib::MakeCapsulePoints(centre, length + thickness, 2.0f * thickness, angle);
        glBegin(GL_QUAD_STRIP);
        // The extra pass wraps back to point 0 and closes the strip. Points are paired by index,
        // so both outlines need the same number of points in the same order.
        for (size_t i = 0; i <= inner.size(); ++i) {
            const size_t k = i % inner.size();
            Colour(full.withAlpha(0.5f));
            Vertex(inner[k]);
            Colour(full.withAlpha(0.0f));
            Vertex(outer[k]);
        }
        glEnd();
    }
}

} // namespace

void GraphicalMousable::DrawHandle(float s) const
{
    if (!mHandleEnabled)
        return;
    // s is the component height in pixels. At 500 the square's half side is 5 pixels, or 8.5 while
    // hovered.
    const float half = 0.02f * s * (mHandleHovered ? 0.85f : 0.5f);
    const WorldPoint c = mHandle * s;
    Colour(juce::Colours::white.withAlpha(mHandleHovered ? 1.0f : 0.7f));
    glBegin(GL_QUADS);
    glVertex2f(c.x - half, c.y - half);
    glVertex2f(c.x + half, c.y - half);
    glVertex2f(c.x + half, c.y + half);
    glVertex2f(c.x - half, c.y + half);
    glEnd();
    glLineWidth(1.0f);
    Colour(juce::Colours::black);
    glBegin(GL_LINE_LOOP);
    glVertex2f(c.x - half, c.y - half);
    glVertex2f(c.x + half, c.y - half);
    glVertex2f(c.x + half, c.y + half);
    glVertex2f(c.x - half, c.y + half);
    glEnd();
}

void GraphicalPlanetoid::DrawHalo(float s) const
{
    const WorldPoint c = mCentre * s;
    const float a = mAppearance;
    // In the toolbox the stored radius and the rings are ignored: the body shows a glow of fixed
    // size, however it was last resized.
    if (!IsInWorld()) {
        Band(c, 0.1f, mColour.withAlpha(0.6f * a), 0.08f * s, mColour.withAlpha(0.0f));
        return;
    }
    const float r = mRadius * s;
    // Two bands share their visible edge at r and fade out 10 % inwards and 2 % outwards, which
    // draws the rim as a soft line.
    Band(c, 0.9f * r, mColour.withAlpha(0.0f), r, mColour.withAlpha(0.4f * a));
    Band(c, r, mColour.withAlpha(0.4f * a), 1.02f * r, mColour.withAlpha(0.0f));
    Band(c, 0.1f, mColour.withAlpha(0.5f * a), 0.8f * r, mColour.withAlpha(0.0f));
    const bool hovered = mHandleHovered || mMoveHovered;
    for (const HaloRing& ring : mRings) {
        const juce::Colour current = hovered ? Norvane::DovetailV::LightenForHover(ring.mCurrentColour) : ring.mCurrentColour;
        const juce::Colour edge = current.withAlpha(0.0f);
        // A ring is strongest at its middle radius and fades to nothing at both edges, hence two
        // bands meeting there.
        Band(c, ring.mEdgeRadius * s, edge, ring.mMiddleRadius * s, current);
        Band(c, ring.mOtherEdgeRadius * s, edge, ring.mMiddleRadius * s, current);
        const juce::Colour shadow = juce::Colours::black.withAlpha(current.getFloatAlpha() / 2.0f);
        const float inner = ring.mEdgeRadius * s;
        // The shadow starts at the ring's edge radius with half the ring's alpha. It fades
        // outwards to 1.5 times that radius for a planet and inwards to 0.7 times for a repeller.
        Band(c, inner, shadow, (mIsPlanet ? 1.5f : 0.7f) * inner, juce::Colours::black.withAlpha(0.0f));
    }
}

void GraphicalPlanetoid::Draw(float s) const
{
    DrawHalo(s);
    const juce::Colour core = mIsPlanet ? juce::Colour(0xFF000000) : juce::Colour(0xFFFFF6ED);
    const bool hovered = mHandleHovered || mMoveHovered;
    // The core follows resizing only in the world; a toolbox body has a fixed core. It is drawn
    // after the halo so that it covers the halo's centre.
    const float radius = 0.9f * (IsInWorld() ? mCoreRadius : 0.03f) * s;
    Disc(mCentre * s, radius, 80, (hovered ? Norvane::DovetailV::LightenForHover(core) : core).withAlpha(mAppearance));
    DrawHandle(s);
}

void GraphicalWall::Draw(float s) const
{
    // A wall in the toolbox is drawn level and 0.15 long, whatever length and angle it has stored.
    const float length = IsInWorld() ? mLength : 0.15f;
    const float angle = IsInWorld() ? mAngle : 0.0f;
    Bar(mCentre * s, length * s, mThickness * s, angle, mColour.withAlpha(mAppearance), mHandleHovered || mMoveHovered);
    DrawHandle(s);
}

void GraphicalWarmHole::DrawWormholeGlow(float s) const
{
    const WorldPoint c = mCentre * s;
    const float half = mLength / 2.0f * s;
    // The angle at which a corner of the bar is seen from its centre. Trimming the arc by it at
    // both ends starts the glow at the bar's long edge instead of its axis: 0.2 by 0.015 gives
    // atan(0.075), about 4.3 degrees.
    const float phi = std::atan((mThickness / 2.0f) / (mLength / 2.0f));
    std::vector<GLPoint2> arc;
    Norvane::JuceNorvaneLib::AppendArcPoints(arc, c, half, 20, mAngle + phi, mAngle + kTwoPi / 2.0f - phi);
    // The quarter-turn shift puts the minimum at phase 0: the pulse is 0 at 0 ms, 1 at 1500 ms and
    // 0 again at 3000 ms.
    const float pulse = (std::sin(kTwoPi * mGlowPhase / kGlowPeriod - kTwoPi / 4.0f) + 1.0f) / 2.0f;
    const juce::Colour pair = mGroup ? mGroup->PairColour() : juce::Colour(0xFF88A9FF);
    const auto fan = [&](juce::Colour rim, juce::Colour centre) {
        glBegin(GL_TRIANGLES);
        // Writing the bound as i + 1 < size keeps an empty arc from wrapping the unsigned count.
        for (size_t i = 0; i + 1 < arc.size(); ++i) {
            Colour(rim);
            Vertex(arc[i]);
            Vertex(arc[i + 1]);
            Colour(centre);
            Vertex(c);
        }
        glEnd();
    };
    // The black fan goes first to darken the ground, and the pair colour is laid over it with an
    // alpha between 0.21 and 0.30.
    fan(juce::Colours::black.withAlpha(0.0f), juce::Colours::black.withAlpha(0.6f * mAppearance));
    fan(pair.withAlpha(0.0f), pair.withAlpha((0.21f + 0.09f * pulse) * mAppearance));
}

void GraphicalWarmHole::Draw(float s) const
{
    const bool world = IsInWorld();
    if (world)
        DrawWormholeGlow(s);
    const float length = world ? mFrame.mLength : kToolboxLength;
    const float angle = world ? mFrame.mAngle : mDefaultAngle;
    const bool hovered = mHandleHovered || mMoveHovered;
    Bar(mFrame.mCentre * s, length * s, mFrame.mThickness * s, angle, mFrame.mColour.withAlpha(mAppearance), hovered);
    // Shifts the black inner bar sideways, so the frame shows wider on one side. At thicknesses
    // 0.015 and 0.00825 the shift is 0.00225 and the inner edge reaches 0.006375, still within the
    // frame's 0.0075.
    const WorldPoint inner = mFrame.mCentre + Turned({0.0f, 0.15f * mFrame.mThickness}, angle);
    Bar(inner * s, length * s, mInner.mThickness * s, angle, juce::Colours::black.withAlpha(mAppearance), false);
    // While the end fades, a black box covers it with the complementary alpha: at appearance 0.25
    // it is 75 % black. It must follow both bars to hide them together.
    if (mAppearance < 1.0f) {
        const WorldPoint c = mFrame.mCentre * s;
        const float dx = 1.2f * mFrame.mThickness * s, dy = 0.12f * s;
        Colour(juce::Colours::black.withAlpha(1.0f - mAppearance));
        glBegin(GL_QUADS);
        glVertex2f(c.x - dx, c.y - dy);
        glVertex2f(c.x + dx, c.y - dy);
        glVertex2f(c.x + dx, c.y + dy);
        glVertex2f(c.x - dx, c.y + dy);
        glEnd();
    }
    if (mMisplaced)
        Bar(mFrame.mCentre * s, mLength * s, mThickness * s, mAngle, juce::Colours::white.withAlpha(0.3f), false);
    DrawHandle(s);
}

void GraphicalProjectileThrower::Draw(float s) const
{
    const float r = kRadius * s;
    const float l = mSpeed * s;
    const WorldPoint c = mCentre * s;
    const auto at = [&](float x, float y) { return c + Turned({x, y}, mAngle); };
    const juce::Colour clear = mColour.withAlpha(0.0f), shaft = mColour.withAlpha(0.7f), tip = mColour.withAlpha(1.0f);
    // The arrow is as long as the speed, and its head takes the last 1.2 radii. The floor keeps
    // the shaft from running backwards when the arrow is shorter than its head.
    const float neck = std::max(l - 1.2f * r, 0.0f);
    glBegin(GL_QUADS);
    Colour(clear);
    Vertex(at(0.0f, -r / 2.0f));
    Colour(shaft);
    Vertex(at(neck, -r / 2.0f));
    Vertex(at(neck, r / 2.0f));
    Colour(clear);
    Vertex(at(0.0f, r / 2.0f));
    Colour(shaft);
    Vertex(at(neck, -1.2f * r));
    Colour(tip);
    // The tip is given twice because GL_QUADS takes four vertices; the doubled corner makes the
    // head a triangle.
    Vertex(at(l, 0.0f));
    Vertex(at(l, 0.0f));
    Colour(shaft);
    Vertex(at(neck, 1.2f * r));
    glEnd();
    DrawHandle(s);
}

namespace Norvane::DovetailV {

void ProjectileTrail::Draw(float s) const
{
    // A quad spans two neighbouring segments, so with fewer than two only the head is drawn.
    if (mSegments.size() >= 2) {
        glBegin(GL_QUADS);
        for (size_t i = 0; i + 1 < mSegments.size(); ++i) {
            const TrailSegment& a = mSegments[i];
            const TrailSegment& b = mSegments[i + 1];
            if (a.mBreak)
                continue;
            Colour(a.mAgedColour);
            Vertex(a.mAgedA * s);
            Vertex(a.mAgedB * s);
            Colour(b.mAgedColour);
            // B comes before A here so that the corners go round the quad; repeating the A, B
            // order would make its sides cross.
            Vertex(b.mAgedB * s);
            Vertex(b.mAgedA * s);
        }
        glEnd();
    }
    const float r = kHeadRadius * s;
    Disc(mHead * s, r, 15, juce::Colours::black);
    DrawGLArcBand(15, mHead * s, 0.9f * r, mColour, 1.1f * r, mColour.withAlpha(0.0f), 0.0f, kTwoPi);
    DrawGLArcBand(15, mHead * s, 0.9f * r, mColour, 0.5f * r, mColour.withAlpha(0.0f), 0.0f, kTwoPi);
}

void GravityModulator::DrawGrid(float h) const
{
    const float scale = GetRenderContext() ? GetRenderContext()->mDisplayScale.load() : 1.0f;
    glLineWidth(3.4f * scale);
    glColor4f(0.15f, 0.15f, 0.2f, 0.6f);
    // ForEachGridPoint walks the grid lines; these callbacks open a strip, add a point and close
    // the strip.
    ForEachGridPoint(
        h, [] { glBegin(GL_LINE_STRIP); }, [](float x, float y) { glVertex2f(x, y); }, [] { glEnd(); });
}

void GravityModulator::RenderOpenGLContent()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    // The drawing uses the fixed-function pipeline, which a bound shader program would replace, so
    // any such program is unbound first.
    if (auto* context = GetRenderContext(); context && context->GetCurrentProgram() != 0)
        context->UseShaderProgram(0);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y downwards, so GL units equal component pixels.
    glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The world's ground: the painted interface leaves this area to the pass.
    Colour(mBgColour.isTransparent() ? kGroundColour : mBgColour);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glVertex2f(w, h);
    glVertex2f(0.0f, h);
    glEnd();
    DrawGrid(h);
    mTrail.Draw(h);
    for (const auto& body : mBodies)
        if (body->IsInWorld())
            body->Draw(h);
    // The toolbox column is painted after the world's bodies, so a halo reaching past the world's
    // right edge is cut off there. Its own bodies follow in a second loop, or the column would
    // hide them.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(2.01f * h, 0.0f);
    glVertex2f(w, 0.0f);
    glVertex2f(w, h);
    glVertex2f(2.01f * h, h);
    glEnd();
    for (const auto& body : mBodies)
        if (!body->IsInWorld())
            body->Draw(h);
    if (mVeilShown) {
        Colour(kVeilColour.withAlpha(0.4f));
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(w, h);
        glVertex2f(0.0f, h);
        glEnd();
    }
}

} // namespace Norvane::DovetailV

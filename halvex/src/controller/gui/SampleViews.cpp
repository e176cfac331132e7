/*
 * Draws a sample in two OpenGL views: a flat waveform with a selectable portion, and a stack of
 * 128-point curves, one per segment. In both, waveform, zoom, parameter and mouse events update
 * stored state and ask for a repaint, and RenderOpenGLContent later draws from that state. The
 * picker's portion also holds pixel edges, which have to be recomputed whenever the zoom or the
 * width may have changed. The stacked view holds marker indices that depend on the segment count,
 * so a zoom change reads them again.
 */
#include "SampleViews.h"

#include "DeclarativeUI/OpenGLViewContext.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Norvane {

using namespace juce::gl;

namespace {

void Vertex(juce::Colour colour, float x, float y)
{
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
    glVertex2f(x, y);
}

// Each point of a 3-D curve shifts the hue with its value.
juce::Colour Shaded(juce::Colour colour, float value)
{
    // The rotation is a fraction of the full hue circle: 0.3 leaves the colour alone, and 0.8
    // turns it by (0.8 - 0.3) * 0.2 = 0.1.
    return colour.withRotatedHue((value - 0.3f) * 0.2f);
}

} // namespace

// ---------------------------------------------------------------------------
// Portion picker

SamplePortionPicker::SamplePortionPicker(const std::string& name, UI::IParameterControllerGenerator* generator,
                                         const std::vector<uint32_t>& paramIds,
                                         const std::vector<std::string>& givenNames)
    : PalmyreWaveformViewer(name, generator, paramIds, givenNames)
{
    // The signal is registered by the address of a member, so the destructor has to withdraw it
    // before that member dies.
    RegisterSignal<void(double, double)>("PortionPicked", &portionPicked);
}

SamplePortionPicker::~SamplePortionPicker()
{
    UnregisterSignal<void(double, double)>("PortionPicked", &portionPicked);
}

void SamplePortionPicker::OnWaveformChanged(bool resetView)
{
    // Read before the base class call, which may replace lengthSeen, because PortionOnWaveform is
    // given both the old and the new length.
    const float previous = lengthSeen;
    PalmyreWaveformViewer::OnWaveformChanged(resetView);
    PalmyreScreen::PortionOnWaveform(portion, resetView, GetNbSegments(), previous, lengthSeen, Zoom().nbSegments);
    PalmyreScreen::UpdatePortionPixels(portion, Zoom(), static_cast<float>(getWidth()));
    repaint();
}

void SamplePortionPicker::Press(juce::Point<float> at)
{
    PalmyreScreen::PortionSignal signal;
    if (PalmyreScreen::PortionPress(portion, at.x, at.y, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                                    GetNbSegments(), Zoom(), signal))
        Announce(signal);
    repaint();
}

void SamplePortionPicker::Drag(juce::Point<float> at)
{
    PalmyreScreen::PortionSignal signal;
    if (PalmyreScreen::PortionDrag(portion, at.x, static_cast<float>(getWidth()), GetNbSegments(), Zoom(), signal)) {
        Announce(signal);
        repaint();
    }
}

void SamplePortionPicker::mouseDown(const juce::MouseEvent& event)
{
    // The press is placed with the zoom the user saw, before the base class can change it.
    // Dragging uses the opposite order, so Drag works with the updated zoom.
    Press(event.position);
    PalmyreWaveformViewer::mouseDown(event);
}

void SamplePortionPicker::mouseDrag(const juce::MouseEvent& event)
{
    PalmyreWaveformViewer::mouseDrag(event);
    Drag(event.position);
}

void SamplePortionPicker::mouseDoubleClick(const juce::MouseEvent& event)
{
    PalmyreWaveformViewer::mouseDoubleClick(event);
    PalmyreScreen::UpdatePortionPixels(portion, Zoom(), static_cast<float>(getWidth()));
}

void SamplePortionPicker::visibilityChanged()
{
    PalmyreWaveformViewer::visibilityChanged();
    if (isShowing()) {
        dirty = true;
        repaint();
    }
}

void SamplePortionPicker::UpdateViewFromModel(int32_t paramId)
{
    PalmyreWaveformViewer::UpdateViewFromModel(paramId);
    // The base class may have moved the zoom for this parameter, which would leave the pixel edges
    // out of date.
    PalmyreScreen::UpdatePortionPixels(portion, Zoom(), static_cast<float>(getWidth()));
}

void SamplePortionPicker::ResizeSmartComponent()
{
    PalmyreScreen::UpdatePortionPixels(portion, Zoom(), static_cast<float>(getWidth()));
    PalmyreWaveformViewer::ResizeSmartComponent();
}

void SamplePortionPicker::RenderOpenGLContent()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // At a width of 1 the projection below would run from 0 to w - 1 = 0, an empty range that
    // glOrtho rejects. A height of 0 fails the same way.
    if (w < 2.0f || h < 1.0f)
        return;
    FillOpenGLArea(mBgColour);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, w - 1.0, h, 0.0, -(w - 1.0), 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The portion and its two edge lines come before DrawWaveform so that the waveform is painted
    // over them.
    if (portion.hasPortion) {
        glColor4f(0.0f, 0.3f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex2f(portion.startX, 0.0f);
        glVertex2f(portion.endX, 0.0f);
        glVertex2f(portion.endX, h);
        glVertex2f(portion.startX, h);
        glEnd();
        glLineWidth(1.0f);
        glColor4f(0.0f, 0.8f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        for (float x : {portion.startX, portion.endX}) {
            glVertex2f(x, 0.0f);
            glVertex2f(x, h);
        }
        glEnd();
    }
    DrawWaveform();
}

// ---------------------------------------------------------------------------
// 3-D view

Sample3DViewer::Sample3DViewer(const std::string& name, UI::IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames)
    : PalmyreSegmentZoomer(name, generator, {"SampleUpdate", "SegStart", "LoopActive", "LoopStart", "LoopLength"},
                           paramIds, givenNames)
{
    // Role starts at 3 for the parameters added here, so the five names above take roles 3 to 7 in
    // the order listed. The name list and the enum have to change together.
    RequireParams({kCurrentSegment, kIsPlaying, kSampleUpdate, kSegStart, kLoopActive, kLoopStart, kLoopLength});
    mOpenGLRendered = true;
    OwnOpenGLArea(*this);
}

Sample3DViewer::~Sample3DViewer()
{
    EndLife();
}

void Sample3DViewer::OnWaveformChanged(bool resetView)
{
    // The acquire load keeps later reads of the waveform from moving ahead of this check. Without
    // ready data the view falls back to zero segments.
    const bool hasData = waveform && waveform->ready.load(std::memory_order_acquire) != 0;
    const float n = hasData ? waveform->lengthInSegments : 0.0f;
    curves = PalmyreScreen::BuildSegmentCurves(hasData ? waveform : nullptr);
    const float length = hasData ? waveform->rate : previousLength;
    // A kept view is rescaled by the ratio of the rates: going from 2 to 4 passes 2. At the first
    // waveform previousLength is 0, so the reset branch runs even when resetView is false, and the
    // division never meets a zero.
    if (!resetView && length > 0.0f && previousLength > 0.0f) {
        if (length != previousLength)
            SetNbSegmentsAndRescale(n, length / previousLength);
        else
            ApplyNbSegments(n, true);
    } else {
        ApplyNbSegments(n, false);
        // The whole sample here; the chain resets to it too.
        Zoom().zoomWidth = n;
        Zoom().zoomStart = 0.0f;
        OnZoomChanged();
        EmitZoomChanged(1.0, 0.0);
        if (PalmyreScreen::ZoomNode* target = TransferTarget())
            target->ResetZoom(false);
    }
    previousLength = length;
}

void Sample3DViewer::ReadValue(size_t role)
{
    const int32_t id = GetParamIdByRole(role);
    if (id == -1)
        return;
    const float n = Zoom().nbSegments;
    const double nc = std::ceil(static_cast<double>(n));
    const double v = GetParameterController(id).GetValue();
    switch (role) {
    case kLoopLength:
        // The count is rounded up and one is added, so v = 0 still gives a length of 1. With n =
        // 9.5, v = 0.5 gives round(0.5 * 10 + 1) = 6 and v = 1 gives 11.
        markers.loopLength = static_cast<int32_t>(std::round(v * nc + 1.0));
        break;
    case kLoopActive:
        markers.loopActive = v > 0.5;
        break;
    case kSegStart:
        markers.segStart = PalmyreScreen::MarkerIndexFromValue(n, v);
        break;
    case kLoopStart:
        markers.loopStart = PalmyreScreen::MarkerIndexFromValue(n, v);
        break;
    default:
        break;
    }
}

void Sample3DViewer::UpdateViewFromModel(int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role == kSampleUpdate) {
        TakeRecordFrom(*this, paramId);
    } else if (role == kSegStart || role == kLoopActive || role == kLoopStart || role == kLoopLength) {
        ReadValue(static_cast<size_t>(role));
        repaint();
    } else if (role != kNbSegments) {
        // The count comes from the waveform, not from "NbSegments".
        PalmyrePlayPosListener::UpdateViewFromModel(paramId);
    }
}

void Sample3DViewer::OnZoomChanged()
{
    // kLoopActive is left out because it is a plain on/off value that doesn't depend on the
    // segment count.
    for (size_t role : {kLoopStart, kLoopLength, kSegStart})
        ReadValue(role);
    repaint();
}

void Sample3DViewer::PlayPositionChanged(uint64_t previous)
{
    PalmyreSegmentZoomer::PlayPositionChanged(previous);
    const auto& zoom = Zoom();
    const auto inView = [&](uint64_t s) {
        const double x = static_cast<double>(s);
        return x >= zoom.zoomStart && x <= zoom.zoomStart + zoom.zoomWidth;
    };
    markers.isPlaying = zoom.isPlaying;
    markers.currentSegment = zoom.currentSegment;
    // The old segment is tested as well as the new one: when the play position leaves the view,
    // its last highlight still has to be erased.
    if (previous != zoom.currentSegment && (inView(previous) || inView(zoom.currentSegment)))
        repaint();
}

juce::Colour Sample3DViewer::CurveColour(int m, int step) const
{
    PalmyreScreen::Curve3DState state = markers;
    state.isPlaying = Zoom().isPlaying;
    state.currentSegment = Zoom().currentSegment;
    const juce::Colour base = juce::Colour(0xFF20643A);
    // Marker and play colours stay opaque, while the other rules use an alpha of 0.6 that lets the
    // curves behind show through.
    switch (PalmyreScreen::CurveColourFor(m, step, state)) {
    case PalmyreScreen::CurveColourRule::Base:
        return base.withAlpha(0.6f);
    case PalmyreScreen::CurveColourRule::BeforeStart:
        return base.withAlpha(0.6f).withSaturation(0.4f);
    case PalmyreScreen::CurveColourRule::Loop:
        return juce::Colour(0xFF228363).withAlpha(0.6f);
    case PalmyreScreen::CurveColourRule::Marker:
        return base.brighter(0.4f);
    case PalmyreScreen::CurveColourRule::Play:
        return juce::Colour(0xFFD3D3D3);
    }
    return base;
}

void Sample3DViewer::RenderOpenGLContent()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w < 2.0f || h < 1.0f)
        return;
    FillOpenGLArea(mBgColour);
    if (curves.empty())
        return;
    const auto& zoom = Zoom();
    const int step = PalmyreScreen::ThinStep(zoom.zoomWidth);
    const int count = static_cast<int>(curves.size());
    // Both values round up: a zoom starting at 2.3 with a width of 10.5 gives first = 3 and
    // visible = 11, so segments 3 to 13 are considered.
    const int visible = static_cast<int>(std::ceil(zoom.zoomWidth));
    const int first = static_cast<int>(std::ceil(zoom.zoomStart));
    if (visible <= 0)
        return;
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, w, h, 0.0, -w, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Gives the left end of a curve. Fraction 1 is the front, at x = 0 and 0.9 of the height;
    // fraction 0 is the back, moved right by depth * w and up to 0.1 of the height.
    const auto origin = [&](float fraction) {
        return juce::Point<float>((1.0f - fraction) * depth * w, (0.8f * fraction + 0.1f) * h);
    };
    // 128 points leave 127 gaps. With w = 500 and depth = 0.2 each curve is 400 wide, so the front
    // spans 0 to 400 and the back limit 100 to 500, which stays within the width.
    const float dx = (1.0f - depth) * w / 127.0f;
    const auto fractionOf = [&](int segment) { return 1.0f - static_cast<float>(segment - first) / static_cast<float>(visible); };

    if (markers.loopActive) {
        const int r = std::min(std::max(first, markers.loopStart), count - 1);
        const int t = std::min({markers.loopStart + markers.loopLength, visible + first, count - 1});
        if (r < t) {
            const juce::Colour fill = curveColour.interpolatedWith(juce::Colours::black, 0.8f);
            glBegin(GL_QUADS);
            // Fills the strips between neighbouring drawn curves from back to front, so nearer
            // strips paint over farther ones. With step = 2, r = 4 and t = 9, j takes 3 and then
            // 2, filling segments 6 to 8 and then 4 to 6.
            for (int j = t / step - 1; j >= r / step; --j) {
                const int near = j * step, far = (j + 1) * step;
                if (far >= count)
                    continue;
                const auto p0 = origin(fractionOf(near));
                const auto p1 = origin(fractionOf(far));
                const auto& c0 = curves[static_cast<size_t>(near)];
                const auto& c1 = curves[static_cast<size_t>(far)];
                for (int i = 0; i + 1 < 128; ++i) {
                    const float xa = static_cast<float>(i) * dx, xb = static_cast<float>(i + 1) * dx;
                    // The corners go round the quad, along the near curve and back along the far
                    // one; another order would make it cross itself.
                    Vertex(Shaded(fill, c0[i]), p0.x + xa, p0.y + 0.2f * h * c0[i]);
                    Vertex(Shaded(fill, c0[i + 1]), p0.x + xb, p0.y + 0.2f * h * c0[i + 1]);
                    Vertex(Shaded(fill, c1[i + 1]), p1.x + xb, p1.y + 0.2f * h * c1[i + 1]);
                    Vertex(Shaded(fill, c1[i]), p1.x + xa, p1.y + 0.2f * h * c1[i]);
                }
            }
            glEnd();
        }
    }

    const float scale = GetRenderContext() ? GetRenderContext()->mDisplayScale.load() : 1.0f;
    glLineWidth(std::max(1.5f, 3.4f * scale));
    for (int n = visible - 1; n >= 0; --n) {
        const int l = first + n;
        // Multiples are counted from segment 0, not from first, so the same curves stay drawn
        // while the view scrolls, and they meet the edges of the loop strips. The view may also
        // reach past the last curve.
        if (l % step != 0 || l >= count)
            continue;
        const juce::Colour colour = CurveColour(l / step, step);
        const auto p = origin(1.0f - static_cast<float>(n) / static_cast<float>(visible));
        const auto& curve = curves[static_cast<size_t>(l)];
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < 128; ++i)
            Vertex(Shaded(colour, curve[i]), p.x + static_cast<float>(i) * dx, p.y + 0.2f * h * curve[i]);
        glEnd();
    }
}

void Sample3DViewer::mouseEnter(const juce::MouseEvent& event)
{
    PalmyreSegmentZoomer::mouseEnter(event);
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void Sample3DViewer::mouseExit(const juce::MouseEvent& event)
{
    PalmyreSegmentZoomer::mouseExit(event);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void Sample3DViewer::mouseDown(const juce::MouseEvent& event)
{
    PalmyreSegmentZoomer::mouseDown(event);
    lastMouseX = juce::roundToInt(event.position.x);
    lastMouseY = juce::roundToInt(event.position.y);
}

void Sample3DViewer::mouseDrag(const juce::MouseEvent& event)
{
    PalmyreSegmentZoomer::mouseDrag(event);
    DragTo(event.x, event.y);
}

void Sample3DViewer::DragTo(int x, int y)
{
    // Each call passes on the previous position and the new one, so lastMouseX must be used here
    // before it moves to x.
    depth = PalmyreScreen::DragDepth(depth, lastMouseX, x, static_cast<float>(getWidth()));
    lastMouseX = x;
    lastMouseY = y;
    repaint();
}

} // namespace Norvane

/*
 * Turns parameter changes into a drawn waveform. UpdateViewFromModel matches a parameter id to a
 * role; a derived class handles its own role first and passes the rest down to its base. Play
 * position, play state and zoom share one zoom node, whose callbacks come back as OnZoomChanged,
 * signals and repaints. A new record, zoom or size only marks the curve dirty, and the next OpenGL
 * pass computes and draws it.
 */
#include "PalmyreWaveformViews.h"

#include "CException.h"
#include "DeclarativeUI/OpenGLViewContext.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Norvane {

using namespace juce::gl;
using PalmyreScreen::ZoomState;

namespace {

// Order matters, because an index in the joined list is a role number. The viewer's
// {"SampleUpdate"} grows to {"NbSegments", "SampleUpdate"} and then gets "CurrentSegment" and
// "IsPlaying" in front, which puts "SampleUpdate" at 3, the value of kSampleUpdate.
std::vector<std::string> Prepend(std::vector<std::string> front, const std::vector<std::string>& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// The colour's own alpha is not used: callers pass the one they want, usually the colour's alpha
// times a factor.
void SetColour(juce::Colour colour, float alpha)
{
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), alpha);
}

} // namespace

void OwnOpenGLArea(UI::SmartComponent& view)
{
    view.getProperties().set("openGLOwnsArea", true);
}

void FillOpenGLArea(juce::Colour colour)
{
    const juce::Colour fill = colour.isTransparent() ? juce::Colours::black : colour;
    glClearColor(fill.getFloatRed(), fill.getFloatGreen(), fill.getFloatBlue(), fill.getFloatAlpha());
    // glClear is bounded by the scissor box and ignores the matrices, so it can run before the
    // projection is set.
    glClear(GL_COLOR_BUFFER_BIT);
}

float PalmyreWaveformLoader::GetNbSegments() const
{
    // The acquire load keeps the read of lengthInSegments from moving ahead of the flag. A record
    // that is attached but not ready counts as 0 segments.
    if (waveform && waveform->ready.load(std::memory_order_acquire) != 0)
        return waveform->lengthInSegments;
    return 0.0f;
}

void PalmyreWaveformLoader::TakeRecordFrom(UI::IViewControlled& view, int32_t paramId)
{
    const JuceNorvaneLib::DataBlock data = view.GetParameterController(paramId).GetDataValue();
    // Must come before the cast below: a size of -1 would turn into a huge size_t.
    if (data.mSize < 0)
        return;
    // When no record comes back, the one already attached stays and OnWaveformChanged is not
    // called.
    if (const auto* record = PalmyreScreen::RecordFromData(data.mData, static_cast<size_t>(data.mSize), voice)) {
        waveform = record;
        OnWaveformChanged(record->newContent != 0);
    }
}

// ---------------------------------------------------------------------------

PalmyrePlayPosListener::PalmyrePlayPosListener(const std::string& name, UI::IParameterControllerGenerator* generator,
                                               const std::vector<std::string>& expectedNames,
                                               const std::vector<uint32_t>& paramIds,
                                               const std::vector<std::string>& givenNames)
    : UI::SmartComponent(name),
      UI::IViewControlledWithParamList(generator, this, static_cast<int32_t>(expectedNames.size() + 2),
                                       Prepend({"CurrentSegment", "IsPlaying"}, expectedNames), paramIds, givenNames),
      zoomNode(name), roleCount(expectedNames.size() + 2)
{
}

int PalmyrePlayPosListener::RoleOf(int32_t paramId) const
{
    // Turned away before the search, so that -1 cannot match a role whose own id is -1.
    if (paramId == -1)
        return -1;
    // roleCount includes the derived classes' names, so their roles are found here too: 4 for the
    // waveform viewer. An id bound to two roles gives the lower one.
    for (size_t role = 0; role < roleCount; ++role)
        if (GetParamIdByRole(role) == paramId)
            return static_cast<int>(role);
    return -1;
}

void PalmyrePlayPosListener::UpdateViewFromModel(int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role == kCurrentSegment) {
        JuceNorvaneLib::IParameterController& controller = GetParameterController(paramId);
        // Kept before the overwrite, since PlayPositionChanged needs the segment that was left.
        const uint64_t previous = zoomNode.zoom.currentSegment;
        // A discrete parameter's item index is the segment itself. It is raised to 0 before the
        // unsigned cast, where -1 would become the largest uint64_t. Any other parameter is
        // converted with the segment count known at this moment.
        if (controller.IsDiscrete())
            zoomNode.zoom.currentSegment = static_cast<uint64_t>(std::max(0, controller.GetItemIndex()));
        else
            zoomNode.zoom.currentSegment = PalmyreScreen::CurrentSegmentFromValue(zoomNode.zoom.nbSegments, controller.GetValue());
        PlayPositionChanged(previous);
    } else if (role == kIsPlaying) {
        const bool playing = PalmyreScreen::IsPlayingFromValue(GetParameterController(paramId).GetValue());
        // Only a real change is reported, whereas the position above is passed on even when the
        // segment is the same.
        if (playing != zoomNode.zoom.isPlaying) {
            zoomNode.zoom.isPlaying = playing;
            PlayingStateChanged();
        }
    }
}

// ---------------------------------------------------------------------------

PalmyreSegmentZoomer::PalmyreSegmentZoomer(const std::string& name, UI::IParameterControllerGenerator* generator,
                                           const std::vector<std::string>& derivedNames,
                                           const std::vector<uint32_t>& paramIds,
                                           const std::vector<std::string>& givenNames)
    : PalmyrePlayPosListener(name, generator, Prepend({"NbSegments"}, derivedNames), paramIds, givenNames)
{
    RegisterSignal<void(double, double)>("ZoomChanged", &zoomChangedSignal);
    RegisterSignal<void(double)>("NbSegmentsChanged", &nbSegmentsChangedSignal);
    RegisterSlot("NewZoom", this, &PalmyreSegmentZoomer::NewZoom);
    RegisterSlot("FollowMode", this, &PalmyreSegmentZoomer::FollowMode);
    // OnZoomChanged is virtual, so once construction is over a change in the node reaches the most
    // derived view.
    zoomNode.onZoomChanged = [this] { OnZoomChanged(); };
    zoomNode.zoomChanged = [this](double w, double s) { zoomChangedSignal(w, s); };
    zoomNode.nbSegmentsChanged = [this](double n) { nbSegmentsChangedSignal(n); };
    zoomNode.repaint = [this] { repaint(); };
}

PalmyreSegmentZoomer::~PalmyreSegmentZoomer()
{
    // Done in the destructor body, while the signal members still exist; they are destroyed right
    // after it.
    UnregisterSignal<void(double, double)>("ZoomChanged", &zoomChangedSignal);
    UnregisterSignal<void(double)>("NbSegmentsChanged", &nbSegmentsChangedSignal);
}

void PalmyreSegmentZoomer::InitAfterAllGUILoaded(UI::SmartComponent* rootView)
{
    UI::SmartComponent::InitAfterAllGUILoaded(rootView);
    if (transferTargetName.empty())
        return;
    // The search by name needs the finished component tree, which is why it waits for this call. A
    // null root, an unknown name and a component of another type all end in the exception below.
    auto* target = rootView ? dynamic_cast<PalmyreSegmentZoomer*>(rootView->GetChildComponent(transferTargetName, true, 0))
                            : nullptr;
    if (!target)
        throw CException(getName().toStdString() + ": transfer-zoom-to comp " + transferTargetName +
                             " is not a PalmyreSegmentZoomer.",
                         "halvex/src/controller/gui/PalmyreSegmentZoomer", 76);
    // A chain that comes back to this zoomer is refused here.
    zoomNode.SetTransferTarget(&target->zoomNode);
}

void PalmyreSegmentZoomer::PlayPositionChanged(uint64_t previous)
{
    zoomNode.PlayPositionChanged(previous);
}

void PalmyreSegmentZoomer::UpdateViewFromModel(int32_t paramId)
{
    if (RoleOf(paramId) == kNbSegments) {
        // A negative index counts as 0 segments. SetNbSegments is virtual and here applies the
        // count with notification.
        SetNbSegments(static_cast<float>(std::max(0, GetParameterController(paramId).GetItemIndex())));
        return;
    }
    PalmyrePlayPosListener::UpdateViewFromModel(paramId);
}

// ---------------------------------------------------------------------------

PalmyreWaveformViewer::PalmyreWaveformViewer(const std::string& name, UI::IParameterControllerGenerator* generator,
                                             const std::vector<uint32_t>& paramIds,
                                             const std::vector<std::string>& givenNames)
    : PalmyreSegmentZoomer(name, generator, {"SampleUpdate"}, paramIds, givenNames)
{
    RequireParams({kSampleUpdate});
    mOpenGLRendered = true;
    OwnOpenGLArea(*this);
}

PalmyreWaveformViewer::~PalmyreWaveformViewer()
{
    // Runs while curve, summary and this class's overrides still exist; in a base destructor they
    // would be gone.
    EndLife();
}

void PalmyreWaveformViewer::SetShowOnlyCurrentSegment(bool on)
{
    onlyCurrentSegment = on;
    // Showing one segment relies on following the play position, so all three flags go on
    // together. Passing false leaves them as they are.
    if (on) {
        Zoom().isPlaying = true;
        Zoom().follow = true;
        Zoom().followPage = true;
    }
}

void PalmyreWaveformViewer::UpdateViewFromModel(int32_t paramId)
{
    if (RoleOf(paramId) == kSampleUpdate)
        TakeRecordFrom(*this, paramId);
    else
        PalmyreSegmentZoomer::UpdateViewFromModel(paramId);
}

void PalmyreWaveformViewer::OnWaveformChanged(bool resetView)
{
    // Every update may bring other samples in the same place.
    summary = PalmyreScreen::SegmentSummary();
    // Without a ready record the count drops to 0 but the length stays at lengthSeen, so the zoom
    // is not reset merely because the data is absent.
    const bool hasData = waveform && waveform->ready.load(std::memory_order_acquire) != 0;
    const float count = hasData ? waveform->lengthInSegments : 0.0f;
    const float length = hasData ? waveform->rate : lengthSeen;
    // The view is kept only when both lengths are positive, which also protects the division. With
    // lengthSeen 2 and a new length of 3, the zoom is rescaled by 1.5. The first record finds
    // lengthSeen at 0 and takes the reset path.
    if (!resetView && length > 0.0f && lengthSeen > 0.0f) {
        if (length != lengthSeen)
            SetNbSegmentsAndRescale(count, length / lengthSeen);
        else
            ApplyNbSegments(count, true);
        // Stored only after the ratio has been taken from the old value.
        lengthSeen = length;
        return;
    }
    // The new count is in place, without notification, before the zoom is reset.
    ApplyNbSegments(count, false);
    lengthSeen = length;
    ResetZoom(onlyCurrentSegment);
}

void PalmyreWaveformViewer::ResizeSmartComponent()
{
    PalmyreSegmentZoomer::ResizeSmartComponent();
    // The curve is computed for a width in pixels, so a new size makes it stale even when the zoom
    // is unchanged.
    OnZoomChanged();
}

void PalmyreWaveformViewer::OnZoomChanged()
{
    hidden = Zoom().nbSegments == 0.0f || Zoom().zoomWidth == 0.0f;
    // Several changes between two passes cost a single computation.
    dirty = true;
    repaint();
}

juce::Colour PalmyreWaveformViewer::SegmentLineColour() const
{
    return curveColour.withMultipliedAlpha(PalmyreScreen::SegmentLineFade(Zoom().zoomWidth));
}

void PalmyreWaveformViewer::RenderOpenGLContent()
{
    const int w = getWidth();
    const int h = getHeight();
    // A width of 1 would make the left and right planes of glOrtho equal, which OpenGL rejects.
    if (w < 2 || h < 1)
        return;
    FillOpenGLArea(mBgColour);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Column i is drawn at x = i, so at a width of 200 the last one, 199, lies on the right edge.
    // Bottom and top are swapped to make y grow downwards, as in JUCE.
    glOrtho(0.0, w - 1.0, h, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DrawWaveform();
}

void PalmyreWaveformViewer::DrawWaveform()
{
    const int w = getWidth();
    const float H = static_cast<float>(getHeight());
    // OpenGL line widths are in physical pixels while the coordinates are in component units,
    // hence the display scale.
    const float scale = GetRenderContext() ? GetRenderContext()->mDisplayScale.load() : 1.0f;
    const ZoomState& zoom = Zoom();

    const auto lines = PalmyreScreen::SegmentLineXs(zoom.zoomStart, zoom.zoomWidth, w, onlyCurrentSegment);
    if (!lines.empty()) {
        glLineWidth(0.5f * scale);
        glEnable(GL_LINE_STIPPLE);
        // The pattern 0x3333 draws two pixels and skips two.
        glLineStipple(1, 0x3333);
        const juce::Colour c = SegmentLineColour();
        SetColour(c, c.getFloatAlpha());
        glBegin(GL_LINES);
        for (float x : lines) {
            glVertex2f(x, 0.0f);
            glVertex2f(x, H);
        }
        glEnd();
        // Left on, it would dash the curve as well.
        glDisable(GL_LINE_STIPPLE);
    }
    // The segment lines are already drawn at this point. Returning before dirty is cleared leaves
    // the curve to be computed once the view is shown.
    if (hidden)
        return;
    if (dirty) {
        dirty = false;
        // The summary depends on the record and its length, not on the zoom, so zooming can reuse
        // it.
        if (!summary.Matches(waveform, lengthSeen))
            summary.Build(waveform, lengthSeen);
        curve = PalmyreScreen::ComputeCurve(waveform, lengthSeen, w, zoom, &summary);
    }
    if (curve.Empty())
        return;
    // For a height of 200, e is 100, a is 80 and d is 10: a curve value of 1 lands at y = 180 and
    // -1 at y = 20.
    const float t = 2.0f * scale;
    const float e = H / 2.0f;
    const float a = 0.4f * H;
    const float d = 0.05f * H;
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(t / 2.0f);
    SetColour(curveColour, curveColour.getFloatAlpha() * 0.5f);
    glBegin(GL_LINES);
    glVertex2f(0.0f, e);
    glVertex2f(static_cast<float>(w), e);
    glEnd();
    glLineWidth(t);
    SetColour(curveColour, curveColour.getFloatAlpha());
    glBegin(GL_LINE_STRIP);
    if (curve.polyline) {
        for (const auto& [x, y] : curve.points)
            glVertex2f(x, a * y + e);
    } else if (curve.lower.size() == curve.upper.size()) {
        for (size_t i = 0; i < curve.lower.size(); ++i) {
            // The extra unit at each end keeps a flat column visible: with both values 0 and a
            // height of 200 it runs from 99 to 101. The strip then goes on to the next column's
            // upper end.
            glVertex2f(static_cast<float>(i), a * curve.upper[i] + e - 1.0f);
            glVertex2f(static_cast<float>(i), a * curve.lower[i] + e + 1.0f);
        }
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);

    // The glow: the lighter colour fading out from the curve.
    const float outer = 0.0f;
    if (curve.polyline) {
        const float inner = 0.2f * lighterColour.getFloatAlpha();
        glBegin(GL_QUADS);
        for (size_t i = 1; i < curve.points.size(); ++i) {
            const float x0 = curve.points[i - 1].first, y0 = a * curve.points[i - 1].second + e;
            const float x1 = curve.points[i].first, y1 = a * curve.points[i].second + e;
            // One quad on each side of the curve. The corners go along the curve and back along
            // the outer edge, so the outline does not cross itself, and OpenGL blends the vertex
            // colours into the fade.
            for (float side : {d, -d}) {
                SetColour(lighterColour, inner);
                glVertex2f(x0, y0);
                glVertex2f(x1, y1);
                SetColour(lighterColour, outer);
                glVertex2f(x1, y1 + side);
                glVertex2f(x0, y0 + side);
            }
        }
        glEnd();
    } else if (curve.lower.size() == curve.upper.size()) {
        const float inner = 0.1f * lighterColour.getFloatAlpha();
        glBegin(GL_LINES);
        for (size_t i = 0; i < curve.lower.size(); ++i) {
            const float x = static_cast<float>(i);
            const float top = a * curve.upper[i] + e - 1.0f;
            const float bottom = a * curve.lower[i] + e + 1.0f;
            // Two separate lines per column, one rising from its top and one falling from its
            // bottom, so the column itself is not covered.
            SetColour(lighterColour, inner);
            glVertex2f(x, top);
            SetColour(lighterColour, outer);
            glVertex2f(x, top - d);
            SetColour(lighterColour, outer);
            glVertex2f(x, bottom + d);
            SetColour(lighterColour, inner);
            glVertex2f(x, bottom);
        }
        glEnd();
    }
}

} // namespace Norvane

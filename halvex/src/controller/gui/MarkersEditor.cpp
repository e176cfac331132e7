/*
 * Turns marker parameters into positions on screen and mouse drags back into parameter writes. A
 * parameter change enters at UpdateViewFromModel, ReadValue decodes it into state, and Layout
 * derives pixel positions from state and the zoom, moves the eight markers and repaints the strips
 * that changed. A drag runs the other way: Marker reports a clamped position to its owner, and
 * DragMarkerTo writes the parameter that DragMarker chose. PaintComponent reads the stored layout
 * and cursorX and computes neither, so both have to be brought up to date before a repaint.
 */
#include "MarkersEditor.h"

#include "LookAndFeel/ALookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace Norvane {

using PalmyreScreen::MarkerType;

namespace {

// Start types carry their position on the left edge of the component, the two end types on the
// right edge. Painting, the mouse cursor and the drag origin all rest on this split.
bool IsStartType(MarkerType type) { return type == MarkerType::Start || type == MarkerType::LoopStart; }

} // namespace

// ---------------------------------------------------------------------------
// Marker

Marker::Marker(const std::string& name, Owner& markerOwner, MarkerType markerType, bool feedback)
    : UI::SmartComponent(name), owner(markerOwner), type(markerType), isFeedback(feedback)
{
    // setSize calls resized at once, which reads type to build the path; the member initialisers
    // have already set it by then.
    setSize(10, 10);
    setRepaintsOnMouseActivity(true);
    if (!isFeedback)
        setMouseCursor(IsStartType(type) ? juce::MouseCursor::RightEdgeResizeCursor
                                         : juce::MouseCursor::LeftEdgeResizeCursor);
}

Marker::~Marker()
{
    EndLife();
}

void Marker::resized()
{
    UI::SmartComponent::resized();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    path.clear();
    path.setUsingNonZeroWinding(true);
    switch (type) {
    // Start and end flags sit in the top w pixels, loop flags in the bottom w. With w = 16 and h =
    // 210 they cover y 0..16 and 194..210, so a start and a loop start at the same x can still be
    // grabbed separately.
    case MarkerType::Start:
        path.addTriangle(0, 0, w, w / 2, 0, w);
        break;
    case MarkerType::End:
        path.addTriangle(w, 0, w, w, 0, w / 2);
        break;
    case MarkerType::LoopStart:
        path.addTriangle(0, h, w, h, 0, h - w);
        break;
    case MarkerType::LoopEnd:
        path.addTriangle(w, h, w, h - w, 0, h);
        break;
    }
}

void Marker::PaintComponent(juce::Graphics& g)
{
    g.setColour(colour);
    const int x = IsStartType(type) ? 0 : getWidth() - 1;
    g.fillRect(x, 0, 1, getHeight());
    g.fillPath(path);
}

bool Marker::hitTest(int x, int y)
{
    // Only the triangle takes the mouse. The thin line and the empty rest of the bounds let clicks
    // through to whatever lies below, which matters because markers overlap.
    return path.contains(static_cast<float>(x), static_cast<float>(y));
}

void Marker::mouseDown(const juce::MouseEvent& event)
{
    UI::SmartComponent::mouseDown(event);
    // Records the edge that marks the position, not the left corner: an end marker at x 100 and 16
    // wide starts from 116, so a drag by -20 reports 96.
    dragOriginX = getX() + (IsStartType(type) ? 0 : getWidth());
    dragOriginY = getY();
}

void Marker::mouseDrag(const juce::MouseEvent& event)
{
    UI::SmartComponent::mouseDrag(event);
    const auto* parent = getParentComponent();
    if (!parent)
        return;
    // The offset counts from the mouse press, so the origin stays fixed for the whole drag
    // although the marker moves under the mouse.
    const juce::Point<int> offset = event.getOffsetFromDragStart();
    // Both limits are included, so a marker can reach the far edge: origin 390 and offset 50 in a
    // parent 400 wide give 400.
    const juce::Point<int> position(std::clamp(dragOriginX + offset.x, 0, parent->getWidth()),
                                    std::clamp(dragOriginY + offset.y, 0, parent->getHeight()));
    owner.MarkerDragged(*this, position, event);
}

// ---------------------------------------------------------------------------
// Editor

MarkersEditor::MarkersEditor(const std::string& name, UI::IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames)
    : PalmyreSegmentZoomer(name, generator,
                           {"LoopStart", "LoopLength", "SegStart", "SampleLength", "LoopActive", "StartTrim",
                            "SampleLengthTrim", "LoopStartTrim", "LoopLengthTrim", "StartFeedback",
                            "SampleLengthFeedback", "LoopStartFeedback", "LoopLengthFeedback"},
                           paramIds, givenNames)
{
    // The four feedback roles are not in this list; ReadValue leaves state alone for a role whose
    // id is -1. The role names given to the base stand in the order of Role from kLoopStart on,
    // and the two must change together.
    RequireParams({kCurrentSegment, kIsPlaying, kLoopStart, kLoopLength, kSegStart, kSampleLength, kLoopActive,
                   kStartTrim, kSampleLengthTrim, kLoopStartTrim, kLoopLengthTrim});
    static const char* const kNames[8] = {"StartMarker",      "EndMarker",       "LoopStartMarker",      "LoopEndMarker",
                                          "StartMarkerFdbck", "EndMarkerFdbck", "LoopStartMarkerFdbck", "LoopEndMarkeFdbckr"};
    // The index encodes both properties: i = 6 gives type 6 % 4 = 2 and a feedback marker. Layout
    // fills its positions array in the same order.
    for (size_t i = 0; i < 8; ++i)
        markers[i] = std::make_unique<Marker>(kNames[i], *this, static_cast<MarkerType>(i % 4), i >= 4);
    // Feedback markers first, so the editable ones lie on top.
    for (size_t i = 4; i < 8; ++i)
        addAndMakeVisible(*markers[i]);
    for (size_t i = 0; i < 4; ++i)
        addAndMakeVisible(*markers[i]);
    // The editor itself takes no clicks but its children do, so a press beside the markers reaches
    // the view underneath.
    setInterceptsMouseClicks(false, true);
}

MarkersEditor::~MarkersEditor()
{
    // The array owns the markers, not the component tree: they are detached here and freed later
    // with the member.
    for (auto& marker : markers)
        removeChildComponent(marker.get());
    EndLife();
}

void MarkersEditor::UpdateAfterChildrenLoading()
{
    for (size_t i = 0; i < 8; ++i) {
        Marker& marker = *markers[i];
        const juce::Colour wanted = i >= 4 ? markerColour.withAlpha(0.3f) : markerColour;
        if (marker.colour != wanted) {
            marker.colour = wanted;
            marker.repaint();
        }
        // Feedback markers let the mouse through; MarkerDragged also turns them away.
        if (i >= 4)
            marker.setInterceptsMouseClicks(false, false);
    }
    // The height at this moment becomes the base for scaling: the cursor is 2 pixels thick at this
    // height and 3 at one and a half times it.
    referenceHeight = getHeight();
}

void MarkersEditor::ReadValue(size_t role)
{
    const int32_t id = GetParamIdByRole(role);
    if (id == -1)
        return;
    // Indexes and lengths are scaled by the segment count, so a stored one goes stale when
    // nbSegments changes. Trims and the loop switch do not depend on it.
    const float n = Zoom().nbSegments;
    const double v = GetParameterController(id).GetValue();
    switch (role) {
    case kLoopLength: state.loopLength = PalmyreScreen::MarkerLengthFromValue(n, v); break;
    case kSampleLength: state.sampleLength = PalmyreScreen::MarkerLengthFromValue(n, v); break;
    case kLoopLengthFeedback: state.loopLengthFeedback = PalmyreScreen::MarkerLengthFromValue(n, v); break;
    case kSampleLengthFeedback: state.sampleLengthFeedback = PalmyreScreen::MarkerLengthFromValue(n, v); break;
    case kSegStart: state.segStart = PalmyreScreen::MarkerIndexFromValue(n, v); break;
    case kLoopStart: state.loopStart = PalmyreScreen::MarkerIndexFromValue(n, v); break;
    case kStartFeedback: state.startFeedback = PalmyreScreen::MarkerIndexFromValue(n, v); break;
    case kLoopStartFeedback: state.loopStartFeedback = PalmyreScreen::MarkerIndexFromValue(n, v); break;
    case kStartTrim: state.startTrim = PalmyreScreen::MarkerTrimFromValue(v); break;
    case kSampleLengthTrim: state.sampleLengthTrim = PalmyreScreen::MarkerTrimFromValue(v); break;
    case kLoopStartTrim: state.loopStartTrim = PalmyreScreen::MarkerTrimFromValue(v); break;
    case kLoopLengthTrim: state.loopLengthTrim = PalmyreScreen::MarkerTrimFromValue(v); break;
    case kLoopActive: state.loopActive = v > 0.5; break;
    default: break;
    }
}

void MarkersEditor::UpdateViewFromModel(int32_t paramId)
{
    const int role = RoleOf(paramId);
    // The cast to int matters: Role is unsigned, and without it a negative role would compare as a
    // huge number and miss this branch to the base class.
    if (role < static_cast<int>(kLoopStart)) {
        PalmyreSegmentZoomer::UpdateViewFromModel(paramId);
        return;
    }
    ReadValue(static_cast<size_t>(role));
    // Switching the loop moves no marker, so repainting the loop strip with a pixel of margin is
    // enough.
    if (role == kLoopActive) {
        repaint(juce::Rectangle<float>(layout.loopStartX - 1.0f, 0.0f, std::fabs(layout.loopEndX - layout.loopStartX) + 2.0f,
                                       static_cast<float>(getHeight()))
                    .getSmallestIntegerContainer());
        return;
    }
    Layout();
}

void MarkersEditor::Layout()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The old layout is kept so that the repaint below can cover what each marker left behind as
    // well as what it reached.
    const PalmyreScreen::MarkerLayout before = layout;
    layout = PalmyreScreen::LayoutMarkers(state, Zoom(), w);
    const float positions[8] = {layout.startX,         layout.endX,         layout.loopStartX,         layout.loopEndX,
                                layout.startFeedbackX, layout.endFeedbackX, layout.loopStartFeedbackX, layout.loopEndFeedbackX};
    const int width = static_cast<int>(std::trunc(0.08f * h));
    for (size_t i = 0; i < 8; ++i)
        markers[i]->setBounds(PalmyreScreen::MarkerBoundsX(positions[i], markers[i]->type, h, referenceHeight), 0, width,
                              getHeight());
    // Shading and loop fill follow the four editable positions, so feedback markers need no strip
    // here. A move from 100 to 140 repaints x 99 to 141.
    const float olds[4] = {before.startX, before.endX, before.loopStartX, before.loopEndX};
    for (size_t i = 0; i < 4; ++i)
        if (olds[i] != positions[i])
            repaint(juce::Rectangle<float>(std::min(olds[i], positions[i]) - 1.0f, 0.0f,
                                           std::fabs(positions[i] - olds[i]) + 2.0f, h)
                        .getSmallestIntegerContainer());
}

float MarkersEditor::CursorX() const
{
    const auto& zoom = Zoom();
    // Pixels per visible segment; a zero zoom width gives 0 instead of a division by zero. With
    // 400 pixels for 50 segments starting at 10, segment 20 lands at (20 - 10) * 8 = 80.
    const float factor = zoom.zoomWidth == 0.0f ? 0.0f : static_cast<float>(getWidth()) / zoom.zoomWidth;
    return (static_cast<float>(zoom.currentSegment) - zoom.zoomStart) * factor;
}

void MarkersEditor::OnZoomChanged()
{
    cursorX = CursorX();
    // Re-reads the values that depend on the segment count before Layout uses them; trims and the
    // loop switch keep their stored values.
    for (size_t role : {kLoopStart, kLoopLength, kSegStart, kSampleLength, kLoopStartFeedback, kLoopLengthFeedback,
                        kStartFeedback, kSampleLengthFeedback})
        ReadValue(role);
    Layout();
    repaint();
}

void MarkersEditor::ResizeSmartComponent()
{
    PalmyreSegmentZoomer::ResizeSmartComponent();
    OnZoomChanged();
}

void MarkersEditor::PlayPositionChanged(uint64_t previous)
{
    PalmyreSegmentZoomer::PlayPositionChanged(previous);
    const float x = CursorX();
    if (x == cursorX)
        return;
    // These figures must match the thickness and glow in PaintComponent, or traces of the old
    // cursor remain. At the reference height d = 2 and g = 5, so a cursor at 100 repaints x 94 to
    // 106. Both the old and the new place are covered.
    const float d = referenceHeight > 0 ? 2.0f * static_cast<float>(getHeight()) / static_cast<float>(referenceHeight) : 2.0f;
    const float g = 2.5f * d;
    for (float at : {cursorX, x})
        repaint(static_cast<int>(at - g - 1.0f), 0, static_cast<int>(std::trunc(2.0f * g + 2.0f)), getHeight());
    cursorX = x;
}

void MarkersEditor::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(mDisableColour);
    // Clamping keeps the shade inside the view when a marker is scrolled out: in a view 400 wide,
    // a start at 450 shades everything and a negative one nothing.
    if (layout.startX != 0.0f)
        g.fillRect(0, 0, std::clamp(static_cast<int>(layout.startX), 0, w), h);
    if (layout.endX != 0.0f) {
        const int x = std::clamp(static_cast<int>(layout.endX), 0, w);
        g.fillRect(x, 0, w - x, h);
    }
    // A loop whose end is not beyond its start gets no fill, even while the loop is active.
    if (state.loopActive && layout.loopStartX < layout.loopEndX) {
        g.setColour(loopColour);
        g.fillRect(juce::Rectangle<float>(layout.loopStartX, 0.0f, std::trunc(layout.loopEndX - layout.loopStartX),
                                          static_cast<float>(h)));
    }
    if (Zoom().isPlaying && cursorX >= 0.0f && cursorX < static_cast<float>(w)) {
        const float d = referenceHeight > 0 ? 2.0f * static_cast<float>(h) / static_cast<float>(referenceHeight) : 2.0f;
        juce::Path line;
        line.startNewSubPath(cursorX, 0.0f);
        line.lineTo(cursorX, static_cast<float>(h));
        JuceNorvaneLib::ALookAndFeel::GetInstance().DrawGlowingPath(g, line, d, 2.5f * d, cursorColour);
    }
}

void MarkersEditor::MarkerDragged(Marker& marker, juce::Point<int> position, const juce::MouseEvent& event)
{
    if (marker.isFeedback)
        return;
    DragMarkerTo(marker.type, static_cast<float>(position.x), event.mods.isShiftDown() || event.mods.isRightButtonDown());
}

void MarkersEditor::DragMarkerTo(MarkerType type, float x, bool fine)
{
    const PalmyreScreen::MarkerWrite write =
        PalmyreScreen::DragMarker(state, type, fine, x, static_cast<float>(getWidth()), Zoom());
    if (write.write) {
        // Links the parameter name chosen by DragMarker to a role. A name missing from this table
        // writes nothing, so a new parameter needs an entry here. Feedback roles are absent, so a
        // drag does not write them.
        static const std::pair<const char*, Role> kRoles[] = {
            {"SegStart", kSegStart},         {"StartTrim", kStartTrim},   {"SampleLength", kSampleLength},
            {"SampleLengthTrim", kSampleLengthTrim}, {"LoopStart", kLoopStart}, {"LoopStartTrim", kLoopStartTrim},
            {"LoopLength", kLoopLength},     {"LoopLengthTrim", kLoopLengthTrim}};
        for (const auto& [parameter, role] : kRoles)
            if (write.parameter == parameter)
                if (const int32_t id = GetParamIdByRole(role); id != -1)
                    GetParameterController(id).SetValue(write.value, write.notify);
    }
    // Runs even when nothing was written, so the markers match state after each step of the drag.
    Layout();
}

} // namespace Norvane

/*
 * Draws an envelope as a line through five points and turns drags of those points into parameter
 * changes. Parameter values come in through ReadRole, which stores them as pixels, and
 * MoveForRole, which places the points; painting and the phase marker then read the points'
 * centres. A drag runs the other way: PointDragged turns the mouse position into values from 0 to
 * 1 and hands them to the controllers without moving a point itself. The role table, filled in the
 * constructor, links the two directions, and the status decides how the envelope looks and whether
 * it can be edited.
 */
#include "widgets/ADSREnvelope.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"
#include "widgets/EnvelopeParamNames.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// A name's place in this list is its role number, used as an index into the parameter table and
// the values, so the order must match the role constants.
constexpr const char* kRoleNames[ADSREnvelope::kRoleCount] = {"attack",
                                                              "peak",
                                                              "decay",
                                                              "sustain",
                                                              "release",
                                                              "delay",
                                                              "initialPeak",
                                                              "residualPeak",
                                                              "feedback_current_phase",
                                                              "feedback_phase_position",
                                                              "edited_point"};

// NaN and infinity become 0, because these results are later cast to int, which is undefined for
// such values.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

ADSREnvelope::ADSREnvelope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    // -1 marks a role without a parameter. It must be set before the names are matched, as the
    // check for mandatory roles and later lookups test for it.
    mParamTable.fill(-1);
    const std::vector<std::string> names = EnvelopeParamNames(*this, paramNames);
    // The shorter list sets the end, and names that match no role are ignored. If a name occurs
    // twice, the later id wins.
    for (size_t i = 0; i < names.size() && i < paramIds.size(); ++i)
        for (int role = 0; role < kRoleCount; ++role)
            if (names[i] == kRoleNames[role])
                mParamTable[static_cast<size_t>(role)] = static_cast<int32_t>(paramIds[i]);
    // Relies on the five mandatory roles being numbered in one run from kAttack to kRelease; the
    // remaining roles may stay unbound.
    for (int role = kAttack; role <= kRelease; ++role)
        if (mParamTable[static_cast<size_t>(role)] == -1)
            NV_THROW("ADSR Envelope : unable to find mandatory parameter(s) : attack, peak, decay, sustain, release");

    // The signal counts envelopes from 0 and mIndex from 1: the envelope with index 1 answers to
    // number 0.
    RegisterSlot<void(int, int)>("adsrenvelope_status", [this](int envelope, int status) {
        if (envelope == mIndex - 1)
            SetStatus(status);
    });
    RegisterSignal<void(double)>("SendLastPtPosition", &mLastPointSignal);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });

    // The attack's mapping serves for the delay, decay and release as well, in both directions of
    // conversion.
    if (IParameterController* attack = RoleController(kAttack))
        mTimeMapping = attack->GetMapping();

    for (int k = 0; k < kPointCount; ++k) {
        // The number k comes back as the index in the drag callbacks, so it must equal the point's
        // place in mPoints.
        mPoints[static_cast<size_t>(k)] =
            std::make_unique<DraggablePoint>("Point " + std::to_string(k), this, k, juce::Point<int>(), 26);
        DraggablePoint& point = *mPoints[static_cast<size_t>(k)];
        point.mHoverOnly = true;
        point.mShape = 1;
        addChildComponent(point);
    }
    for (int k = 2; k < kPointCount; ++k)
        mPoints[static_cast<size_t>(k)]->setVisible(true);
    // Point 1 is the end of the delay stage and shows only if a delay or an initial peak is bound.
    // Point 0 is just the start of the line, neither shown nor draggable.
    mPoints[1]->setVisible(HasDelayPoint());
    mPoints[0]->setVisible(false);
    mPoints[0]->setEnabled(false);
}

ADSREnvelope::~ADSREnvelope()
{
    // The points belong to mPoints, not to JUCE's child list, so they are detached before the
    // members are destroyed.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    EndLife();
}

ADSREnvelope* ADSREnvelope::Create(UIBuilder& builder, XmlNode* node, const std::string& name)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<ADSREnvelope>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
                   // An attribute that is absent, zero or negative means off; the cast drops
                   // fractions, so 0.5 is off too.
                   const auto flag = [&](const char* attribute) {
                       return reader.Has(attribute) && static_cast<int>(reader.Number(attribute)) > 0;
                   };
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   if (ids.empty())
                       ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                   auto envelope = std::make_unique<ADSREnvelope>(name, context.mParameterControllerGenerator, ids,
                                                                  attributes.mParamNames);
                   envelope->mIndex = reader.Has("index") ? static_cast<int>(reader.Number("index")) : -1;
                   envelope->mPointOnHover = flag("point-on-hover");
                   envelope->mDisplaySustainPoint = flag("disp-sustain-point");
                   // Shape 0 needs exactly "circle"; anything else gives 1, the shape the
                   // constructor set.
                   const int shape = reader.Raw("point-shape") == "circle" ? 0 : 1;
                   for (auto& point : envelope->mPoints)
                       point->mShape = shape;
                   envelope->mUsingRates = flag("using-rates");
                   envelope->mStatusToThickness = flag("status-to-thickness");
                   // The image attribute is demanded only when the sustain point is to be
                   // displayed, so other envelopes may omit it.
                   if (envelope->mDisplaySustainPoint) {
                       const XmlAttribute* image = reader.Find("sustain-point-img");
                       XmlTools::RequireAttribute(image, __FILE__, __LINE__, "sustain-point-img", "");
                       envelope->SetSustainPointImage(reader.Resolved("sustain-point-img"));
                   }
                   // The member's initial colour is passed as the default for a missing attribute.
                   envelope->mDefaultColour = reader.Colour("default-color", envelope->mDefaultColour);
                   envelope->mHighlightColour = reader.Colour("hl-color", envelope->mHighlightColour);
                   return envelope;
               })
        .release();
}

// ---------------------------------------------------------------- reading

DraggablePoint* ADSREnvelope::GetPoint(int point) const
{
    // An index outside the five points gives null, which GetPointCentre turns into the origin.
    return point >= 0 && point < kPointCount ? mPoints[static_cast<size_t>(point)].get() : nullptr;
}

juce::Point<int> ADSREnvelope::GetPointCentre(int point) const
{
    const DraggablePoint* p = GetPoint(point);
    return p ? p->GetCentre() : juce::Point<int>();
}

IParameterController* ADSREnvelope::RoleController(int role)
{
    const int32_t id = mParamTable[static_cast<size_t>(role)];
    return id == -1 ? nullptr : FindBindingController(id);
}

bool ADSREnvelope::HasDelayPoint() const
{
    return mParamTable[kDelay] != -1 || mParamTable[kInitialPeak] != -1;
}

float ADSREnvelope::Scale() const
{
    // Height relative to the one recorded after loading, or 1 before that. A reference of 200 and
    // a height of 300 give 1.5, hence handles of 96 pixels.
    return mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
}

int ADSREnvelope::HandleSize() const
{
    return static_cast<int>(64.0f * Scale());
}

float ADSREnvelope::MappingAtOne() const
{
    return mTimeMapping.PositionToValue(1.0f);
}

juce::Colour ADSREnvelope::Foreground() const
{
    return mForegroundColour == NoColour ? juce::Colours::white : mForegroundColour;
}

// ---------------------------------------------------------------- conversions

float ADSREnvelope::LevelToPixels(float value) const
{
    // Half a handle stays free at the top so that a point at full level is not cut off. With
    // height 200 and a handle of 64, 168 pixels are usable and a level of 0.5 is 84 pixels above
    // the bottom.
    const float usable = static_cast<float>(getHeight()) - static_cast<float>(HandleSize()) / 2.0f;
    if (usable <= 0.0f)
        return 0.0f;
    return Finite(value * usable);
}

float ADSREnvelope::TimeToPixels(float value) const
{
    // The mapped value at full position is the divisor below, so zero or a non-finite one is
    // turned away together with an empty width.
    const float top = MappingAtOne();
    if (getWidth() <= 0 || top == 0.0f || !std::isfinite(top))
        return 0.0f;
    float m = mTimeMapping.PositionToValue(value);
    // With rates a larger value means a faster, shorter stage, so the length is mirrored.
    // PointDragged mirrors it back.
    if (mUsingRates)
        m = top - m;
    // Delay, attack, decay and release get at most a quarter of the width each, so together they
    // always fit. At width 400, a value mapped to half of the top takes 50 pixels.
    return Finite(0.25f * static_cast<float>(getWidth()) * m / top);
}

// ---------------------------------------------------------------- model

void ADSREnvelope::ReadRole(int role)
{
    IParameterController* controller = RoleController(role);
    float& value = mValues[static_cast<size_t>(role)];
    // An unbound role counts as 0: a missing delay has no length, and a missing level lies on the
    // bottom edge.
    if (!controller) {
        value = 0.0f;
        return;
    }
    switch (role) {
    case kPeak:
    case kSustain:
    case kInitialPeak:
    case kResidualPeak:
        value = LevelToPixels(controller->GetValue());
        break;
    case kAttack:
    case kDecay:
    case kRelease:
    case kDelay:
        value = TimeToPixels(controller->GetValue());
        break;
    case kFeedbackPhase:
        value = static_cast<float>(controller->GetItemIndex());
        break;
    case kPhasePosition:
        value = controller->GetValue();
        break;
    default:
        break;
    }
}

void ADSREnvelope::MoveForRole(int role)
{
    // Component y grows downwards while levels grow upwards, hence the subtraction from the height
    // in the level cases.
    const auto px = [this](int r) { return static_cast<int>(mValues[static_cast<size_t>(r)]); };
    const int h = getHeight();
    switch (role) {
    case kPeak:
        mPoints[2]->SetYPosition(h - px(kPeak));
        break;
    case kSustain:
        mPoints[3]->SetYPosition(h - px(kSustain));
        break;
    case kInitialPeak:
        mPoints[1]->SetYPosition(h - px(kInitialPeak));
        break;
    // The line starts and ends at the same level, so one parameter places both outer points.
    case kResidualPeak:
        mPoints[0]->SetYPosition(h - px(kResidualPeak));
        mPoints[4]->SetYPosition(h - px(kResidualPeak));
        break;
    // Each x is relative to the point before, so a changed stage must shift all later points,
    // which the fall-through does. Lengths 20, 50, 30 and 40 put points 1 to 4 at 20, 70, 100 and
    // 140; an attack of 60 moves the last three to 80, 110 and 150.
    case kDelay:
        mPoints[1]->SetXPosition(px(kDelay));
        [[fallthrough]];
    case kAttack:
        mPoints[2]->SetXPosition(GetPointCentre(1).x + px(kAttack));
        [[fallthrough]];
    case kDecay:
        mPoints[3]->SetXPosition(GetPointCentre(2).x + px(kDecay));
        [[fallthrough]];
    case kRelease:
        mPoints[4]->SetXPosition(GetPointCentre(3).x + px(kRelease));
        break;
    default:
        break;
    }
}

void ADSREnvelope::UpdateViewFromModel(int32_t paramId)
{
    int role = 0;
    while (role < kRoleCount && mParamTable[static_cast<size_t>(role)] != paramId)
        ++role;
    // Ids bound to no role are ignored, and so is the edited point, which has no position in the
    // drawing.
    if (role == kRoleCount || role == kEditedPoint)
        return;
    ReadRole(role);
    MoveForRole(role);
    repaint();
}

// ---------------------------------------------------------------- layout

void ADSREnvelope::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Recorded before the layout below, which sizes the handles by it; later resizes are measured
    // against this height.
    mReferenceHeight = getHeight();
    SetStatus(3);
    ResizeSmartComponent();
}

void ADSREnvelope::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    const int size = HandleSize();
    // setSize keeps the top left corner and so shifts the centre; the points are therefore sized
    // before they are placed.
    for (auto& point : mPoints)
        point->setSize(size, size);
    for (const int k : {0, 1, 4})
        mPoints[static_cast<size_t>(k)]->SetYPosition(getHeight());
    if (mParamTable[kDelay] == -1)
        mPoints[1]->SetXPosition(0);
    // Stored values are in pixels and stale after a resize, so all are read again. Attack comes
    // before delay in this order and first builds on point 1's old x; the delay's turn then moves
    // the whole chain to its final place.
    for (int role = 0; role < kRoleCount; ++role) {
        ReadRole(role);
        MoveForRole(role);
    }
    // The start is pinned to the left edge; only its height follows a parameter.
    mPoints[0]->SetCentrePosition(0, GetPointCentre(0).y);
    repaint();
}

// ---------------------------------------------------------------- status

void ADSREnvelope::SetStatus(int status)
{
    // Status 3 is the editable state, the one in which hitTest accepts the mouse. Status 0 goes
    // behind its siblings, 1 to 3 come to the front without taking keyboard focus, and other
    // values leave the order alone.
    mStatus = status;
    if (status == 0)
        toBack();
    else if (status >= 1 && status <= 3)
        toFront(false);
    const bool edited = status == 3;
    const juce::Colour colour = edited ? Foreground() : juce::Colours::white;
    for (int k = 0; k < kPointCount; ++k) {
        DraggablePoint& point = *mPoints[static_cast<size_t>(k)];
        // Compared before the new colour is stored, so that only points whose colour changes are
        // repainted.
        const bool changed = point.mColour != colour;
        point.mColour = colour;
        point.mHoverOnly = edited ? mPointOnHover : true;
        point.setVisible(k > 0 && edited && (k > 1 || HasDelayPoint()));
        if (changed)
            point.repaint();
    }
    // Has to follow the loop, which has just set mHoverOnly for this point too; here that choice
    // is overridden. The point is still hidden outside status 3.
    if (mDisplaySustainPoint) {
        DraggablePoint& sustain = *mPoints[3];
        if (sustain.LoadImageStripAttribute("bg-image", mSustainPointImage, false))
            sustain.FitToImage("bg-image");
        sustain.mHoverOnly = false;
    }
    if (edited)
        SendLastPointPosition();
    repaint();
}

void ADSREnvelope::SendLastPointPosition()
{
    const juce::Component* parent = getParentComponent();
    // The parent's width is the divisor below, so an envelope without a parent, or in an empty
    // one, sends nothing.
    if ((mStatus != 2 && mStatus != 3) || !isVisible() || !parent || parent->getWidth() <= 0)
        return;
    const DraggablePoint& last = *mPoints[4];
    // The right edge of the last handle as a fraction of the parent's width: x = 300 and width 64
    // in a parent of 728 give 0.5. A handle at or beyond the left edge sends 0.3 instead.
    const double position =
        last.getX() > 0 ? static_cast<double>(last.getX() + last.getWidth()) / parent->getWidth() : 0.3;
    mLastPointSignal(position);
}

// ---------------------------------------------------------------- drawing

bool ADSREnvelope::GetPhaseMarker(juce::Point<int>& centre, int& diameter) const
{
    // The row is the phase, the pair the points it runs between. Row 0 is a filler, since phases
    // outside 1 to 5 return before the lookup. Row 4 names point 3 twice, so the marker rests on
    // the sustain point.
    static constexpr int kSegments[6][2] = {{-1, -1}, {0, 1}, {1, 2}, {2, 3}, {3, 3}, {3, 4}};
    const int phase = static_cast<int>(mValues[kFeedbackPhase]);
    if (phase < 1 || phase > 5)
        return false;
    const juce::Point<int> a = GetPointCentre(kSegments[phase][0]);
    const juce::Point<int> b = GetPointCentre(kSegments[phase][1]);
    const float position = mValues[kPhasePosition];
    // Linear between the two ends: from (20, 200) to (70, 40), position 0.5 gives (45, 120).
    centre = a + juce::Point<int>(static_cast<int>(static_cast<float>(b.x - a.x) * position),
                                  static_cast<int>(static_cast<float>(b.y - a.y) * position));
    diameter = static_cast<int>(25.6f * Scale());
    return true;
}

void ADSREnvelope::PaintComponent(juce::Graphics& g)
{
    if (mBgColour != NoColour)
        g.fillAll(mBgColour);
    const int status = mStatus;
    float lineWidth = 3.0f;
    // This width reaches only the plain lines of the other states; status 3 draws the glowing path
    // with widths of its own.
    if (mStatusToThickness)
        lineWidth = status == 0 ? 1.0f : status == 1 ? 1.5f : 2.0f;
    juce::Colour line = mDefaultColour;
    if (status == 1)
        line = Foreground().withAlpha(0.3f);
    else if (status == 2)
        line = mHighlightColour.withAlpha(0.6f);
    else if (status == 3)
        line = Foreground();
    const float s = Scale();
    const float h = static_cast<float>(getHeight());
    const bool filled = status >= 1 && status <= 3;

    juce::Path fill;
    juce::Path glow;
    const juce::Point<float> start = GetPointCentre(0).toFloat();
    const juce::Point<float> end = GetPointCentre(4).toFloat();
    // The outline runs from the start down to the bottom edge, along it to below the end point and
    // up to that point. The loop then leads it back through the points to the start, which is why
    // it counts down.
    fill.startNewSubPath(start);
    fill.lineTo(0.0f, h);
    fill.lineTo(end.x, h);
    fill.lineTo(end);
    glow.startNewSubPath(end);
    g.setColour(line);
    for (int k = 3; k >= 0; --k) {
        const juce::Point<float> from = GetPointCentre(k).toFloat();
        fill.lineTo(from);
        // In status 3 the segments are collected and drawn as one path, so the glow is not broken
        // at the points.
        if (status == 3)
            glow.lineTo(from);
        else
            g.drawLine(juce::Line<float>(from, GetPointCentre(k + 1).toFloat()), lineWidth);
    }
    if (status == 3)
        ALookAndFeel::GetInstance().DrawGlowingPath(g, glow, 4.0f * s, 32.0f * s, line);
    if (filled) {
        fill.closeSubPath();
        const juce::Colour base = status == 2 ? mHighlightColour : Foreground();
        g.setColour(base.withAlpha(status == 3 ? 0.1f : 0.2f));
        g.fillPath(fill);
    }

    juce::Point<int> centre;
    int d = 0;
    if (GetPhaseMarker(centre, d)) {
        juce::Colour marker = status == 2 ? mHighlightColour : Foreground();
        // Dimmed unless the envelope is being edited, so the marker of a background envelope stays
        // discreet.
        if (status != 3)
            marker = marker.withMultipliedAlpha(0.4f);
        g.setColour(marker);
        g.fillEllipse(static_cast<float>(centre.x - d / 2), static_cast<float>(centre.y - d / 2), static_cast<float>(d),
                      static_cast<float>(d));
    }
}

bool ADSREnvelope::hitTest(int x, int y)
{
    // False lets JUCE offer the click to components behind, so stacked envelopes do not block the
    // one being edited; even that one takes the mouse only over its points.
    if (mStatus != 3)
        return false;
    for (const auto& point : mPoints)
        if (point->getBounds().contains(x, y))
            return true;
    return false;
}

// ---------------------------------------------------------------- editing

void ADSREnvelope::SetRole(int role, float value)
{
    IParameterController* controller = RoleController(role);
    if (!controller)
        return;
    controller->SetValue(value, true);
}

void ADSREnvelope::PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent&)
{
    // Point 0 has no point before it to measure from and is not draggable.
    if (index <= 0 || index >= kPointCount || !point)
        return;
    const float width = static_cast<float>(getWidth());
    // Reverses TimeToPixels: the distance from the previous point against a quarter of the width.
    // At width 400 with that point at 70, x = 120 gives 0.5.
    float t = width > 0.0f ? static_cast<float>(x - GetPointCentre(index - 1).x) * 4.0f / width : 0.0f;
    // std::clamp would let NaN through, so Finite comes first. Dragging left of the previous point
    // gives 0, which keeps the points in order.
    t = std::clamp(Finite(t), 0.0f, 1.0f);
    if (mUsingRates)
        t = 1.0f - t;
    // The counterpart of LevelToPixels: with height 200 and a handle of 64, y = 116 gives 84 / 168
    // = 0.5.
    const float room = static_cast<float>(getHeight()) - static_cast<float>(point->getHeight()) * 0.5f;
    const float l =
        room > 0.0f ? std::clamp(Finite((static_cast<float>(getHeight()) - static_cast<float>(y)) / room), 0.0f, 1.0f)
                    : 0.0f;
    // t is a share of the mapped range, whereas the controllers take positions, so it goes back
    // through the mapping.
    const float time = mTimeMapping.ValueToPosition(t * MappingAtOne());
    const auto signal = [this](int role, float value) {
        if (mParamTable[static_cast<size_t>(role)] != -1)
            mParameterValueChangedWithParamId(mParamTable[static_cast<size_t>(role)], value);
    };
    const auto setAndSignal = [&](int role, float value) {
        SetRole(role, value);
        signal(role, value);
    };
    switch (index) {
    case 1:
        setAndSignal(kDelay, time);
        setAndSignal(kInitialPeak, l);
        break;
    // Both parameters are set before either change is signalled, so a listener called for the
    // first already finds the second up to date. Point 3 does the same, while points 1 and 4 set
    // and signal one value at a time.
    case 2:
        SetRole(kAttack, time);
        SetRole(kPeak, l);
        signal(kAttack, time);
        signal(kPeak, l);
        break;
    case 3:
        SetRole(kDecay, time);
        SetRole(kSustain, l);
        signal(kDecay, time);
        signal(kSustain, l);
        break;
    // The check at the top leaves only index 4 for this case.
    default:
        setAndSignal(kRelease, time);
        setAndSignal(kResidualPeak, l);
        break;
    }
}

void ADSREnvelope::PointPressed(DraggablePoint* point, int index, int, int, const juce::MouseEvent&)
{
    if (index <= 0 || index >= kPointCount)
        return;
    if (IParameterController* edited = RoleController(kEditedPoint)) {
        // The controller takes a fraction and the signal a plain number: points 1 to 4 become 0,
        // 1/3, 2/3 and 1 here, but 0 to 3 in the signal.
        edited->SetValue(static_cast<float>(index - 1) / 3.0f, false);
        mDiscreteParameterValueChanged(index - 1);
    }
    // The flag stays set until PointReleased clears it; both repaint only when it really changes.
    if (mPointOnHover && point && !point->mForceHover) {
        point->mForceHover = true;
        point->repaint();
    }
}

void ADSREnvelope::PointReleased(DraggablePoint* point, int index, int, int)
{
    if (mPointOnHover && index != 0 && point && point->mForceHover) {
        point->mForceHover = false;
        point->repaint();
    }
}

} // namespace Norvane::JuceNorvaneLib

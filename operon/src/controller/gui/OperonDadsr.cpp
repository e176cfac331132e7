/*
 * Turns envelope parameters into six points on screen, and drags of those points back into
 * parameter values. The constructor ties parameter ids to roles by name; UpdateViewFromModel
 * stores a role's value in mGeometry, in pixels for times and levels, and Place adds these up into
 * point positions. BuildPath and PaintComponent read the positions back from the points, so the
 * drawing follows wherever Place last put them. A drag goes the other way, through PointDragged
 * and TimeValue to Write. The stored pixels depend on the current size, so ResizeSmartComponent
 * has to recompute them.
 */
#include "OperonDadsr.h"

#include "ModDestManager.h"

#include "CException.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "math/mapping/PotardMappingUtils.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Operon {

using JuceNorvaneLib::DraggablePoint;

namespace {

// Nine ends make eight segments, hence the 8 in TimePosition and TimeValue. The last entry has to
// equal kMaxSeconds so that a value of 1 lands on the end of the scale.
constexpr float kBreakpoints[] = {0.0f, 0.05f, 0.15f, 0.3f, 1.5f, 3.0f, 6.0f, 15.0f, 30.0f};
constexpr float kMaxSeconds = 30.0f;
constexpr int kPointSize = 26;
// Indexed by Role, so the order has to match the enum.
const char* const kRoleNames[] = {
    "attack",      "peak", "decay", "sustain", "release", "delay", "feedback_current_phase", "feedback_phase_position",
    "edited_point"};

} // namespace

// Returns the index of the segment holding the time plus the share of it covered, over 8. A value
// of 0.15 is 4.5 s, halfway from 3 to 6 in segment 5, so the result is 5.5 / 8 = 0.6875.
float OperonDadsr::TimePosition(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    if (!(value >= 0.0f && value <= 1.0f))
        return 0.0f;
    const float seconds = value * kMaxSeconds;
    for (int i = 0; i < 8; ++i)
        if (kBreakpoints[i] <= seconds && seconds <= kBreakpoints[i + 1])
            return (static_cast<float>(i) + (seconds - kBreakpoints[i]) / (kBreakpoints[i + 1] - kBreakpoints[i])) /
                   8.0f;
    return 1.0f;
}

float OperonDadsr::TimeValue(float fraction)
{
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    // At 1, u would be 8 and kBreakpoints[u + 1] would read past the ninth entry.
    if (f >= 1.0f)
        return 1.0f;
    const int u = static_cast<int>(8.0f * f);
    const float r = 8.0f * f - static_cast<float>(u);
    return ((1.0f - r) * kBreakpoints[u] + r * kBreakpoints[u + 1]) / kMaxSeconds;
}

OperonDadsr::OperonDadsr(const std::string& name, UI::IParameterControllerGenerator* generator,
                         const std::vector<uint32_t>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, ids, this)
{
    // -1 marks a role without a parameter; the zeros the array starts with could pass for a real
    // id.
    mRoles.fill(-1);
    // The skin's names when it gave one per parameter, else the parameters' own.
    const auto& bindings = GetBindings();
    for (size_t p = 0; p < ids.size() && p < bindings.size(); ++p) {
        const std::string parameter = names.size() == ids.size()           ? names[p]
                                      : bindings[p].mController != nullptr ? bindings[p].mController->GetName()
                                                                           : std::string();
        // The first parameter to claim a role keeps it, so a later duplicate of the name is
        // ignored.
        for (int role = 0; role < kRoles; ++role)
            if (parameter == kRoleNames[role] && mRoles[static_cast<size_t>(role)] == -1)
                mRoles[static_cast<size_t>(role)] = static_cast<int32_t>(ids[p]);
    }
    // Relies on the required roles standing first and together in the enum.
    for (int role = kAttack; role <= kRelease; ++role)
        if (mRoles[static_cast<size_t>(role)] == -1)
            NV_THROW("ADSR Envelope : unable to find mandatory parameter(s) : attack, peak, decay, sustain, release");
    mCurve = MappingTools::GetPotardMapping("Exp(-5)");
    for (int i = 0; i < kPoints; ++i) {
        auto point =
            std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>(), kPointSize);
        // The point stays hidden until SetStatus shows it, and mPoints, not the parent component,
        // owns it.
        addChildComponent(point.get());
        mPoints[static_cast<size_t>(i)] = std::move(point);
    }
    RegisterSlot<void(int, int)>("adsrenvelope_status", [this](int envelope, int status) {
        // The signal counts envelopes from 0 and mIndex from 1, so envelope 2 reaches the editor
        // with index 3. The default index of -1 matches no envelope from 0 up.
        if (envelope + 1 == mIndex)
            SetStatus(status);
    });
}

OperonDadsr::~OperonDadsr()
{
    // Detached while they are still alive, since mPoints destroys them only after this body has
    // run.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    EndLife();
}

OperonDadsr* OperonDadsr::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ElementReader reader{node, UI::ElementReader::StyleOf(node, context), context};
    auto editor =
        UI::CreateParamBoundWidget<OperonDadsr>(node, name, builder, [&](const UI::ParametersAttributes& attributes) {
            std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
            return std::make_unique<OperonDadsr>(name, context.mParameterControllerGenerator, ids,
                                                 attributes.mParamNames);
        });
    if (reader.Has("index"))
        editor->mIndex = static_cast<int>(std::trunc(reader.Number("index")));
    editor->mDefaultColour = reader.Colour("default-color", editor->mDefaultColour);
    editor->mHighlightColour = reader.Colour("hl-color", editor->mHighlightColour);
    return editor.release();
}

DraggablePoint* OperonDadsr::GetPoint(int point) const
{
    return point >= 0 && point < kPoints ? mPoints[static_cast<size_t>(point)].get() : nullptr;
}

juce::Point<int> OperonDadsr::PointCentre(int point) const
{
    const DraggablePoint* p = GetPoint(point);
    return p ? p->getBounds().getCentre() : juce::Point<int>();
}

// Clamps the status, so 7 acts as 3. Status 3 is the one that can be edited: it alone shows and
// enables points, and hitTest refuses the mouse in the others.
void OperonDadsr::SetStatus(int status)
{
    mStatus = std::clamp(status, 0, 3);
    if (mStatus == 0)
        toBack();
    else
        toFront(false);
    for (int i = 0; i < kPoints; ++i) {
        DraggablePoint* point = GetPoint(i);
        // Points 0 and 4 have no time of their own: Place pins them at x 0 and at three quarters
        // of the width.
        const bool draggable = i != 0 && i != 4;
        point->setVisible(draggable && mStatus == 3);
        point->setEnabled(draggable && mStatus == 3);
        point->mColour = mStatus == 3 ? mForegroundColour : juce::Colours::white;
        point->repaint();
    }
    repaint();
}

// JUCE asks a parent's hitTest before looking at its children, so this has to be true over a point
// for the point to get the mouse. Elsewhere the click goes to whatever lies behind the editor.
bool OperonDadsr::hitTest(int x, int y)
{
    if (mStatus != 3)
        return false;
    for (const auto& point : mPoints)
        if (point->getBounds().contains(x, y))
            return true;
    return false;
}

void OperonDadsr::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at load time becomes scale 1 for points and line widths, so it is taken before
    // ResizeSmartComponent divides by it.
    mReferenceHeight = getHeight();
    SetStatus(3);
    ResizeSmartComponent();
}

void OperonDadsr::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    const int size = mReferenceHeight > 0 ? 64 * getHeight() / mReferenceHeight : kPointSize;
    // Sized before the levels are recomputed below, because LevelRange reads the height of point
    // 0.
    for (auto& point : mPoints)
        point->setSize(std::max(size, 1), std::max(size, 1));
    for (int role = 0; role < kRoles; ++role)
        if (mRoles[static_cast<size_t>(role)] >= 0)
            UpdateViewFromModel(mRoles[static_cast<size_t>(role)]);
    // The phase roles return without placing anything, so the points are placed once more,
    // whatever roles are bound.
    Place();
}

// With a height of 200 and points of 64, a full level spans 200 - 32 = 168 pixels. An editor lower
// than half a point gives 0, which PointDragged checks before dividing.
float OperonDadsr::LevelRange() const
{
    const int point = mPoints[0] ? mPoints[0]->getHeight() : 0;
    return std::max(static_cast<float>(getHeight()) - 0.5f * static_cast<float>(point), 0.0f);
}

// Each time is a width added to those before it, so a longer delay shifts the peak and the end of
// decay without changing their parameters. Each width is at most a quarter, so point 3 cannot pass
// the sustain end and the release fits in what remains.
void OperonDadsr::Place()
{
    const int bottom = getHeight();
    const auto x = [this](Role role) { return static_cast<int>(mGeometry[role]); };
    const auto level = [this, bottom](Role role) { return bottom - static_cast<int>(mGeometry[role]); };
    mPoints[0]->SetCentrePosition(0, bottom);
    mPoints[1]->SetCentrePosition(x(kDelay), bottom);
    mPoints[2]->SetCentrePosition(x(kDelay) + x(kAttack), level(kPeak));
    mPoints[3]->SetCentrePosition(x(kDelay) + x(kAttack) + x(kDecay), level(kSustain));
    const int sustainEnd = static_cast<int>(0.75f * static_cast<float>(getWidth()));
    mPoints[4]->SetCentrePosition(sustainEnd, level(kSustain));
    mPoints[5]->SetCentrePosition(sustainEnd + x(kRelease), bottom);
    repaint();
}

// Ignores ids that have no role. With a width of 800, a time of 0.1 (3 s) is 0.625 of a 200 pixel
// quarter, so 125 is stored.
void OperonDadsr::UpdateViewFromModel(int32_t paramId)
{
    int role = 0;
    while (role < kRoles && mRoles[static_cast<size_t>(role)] != paramId)
        ++role;
    if (role == kRoles)
        return;
    // The binding of that id (the widget's current binding is another role's).
    JuceNorvaneLib::IParameterController* bound = FindBindingController(paramId);
    if (!bound)
        return;
    JuceNorvaneLib::IParameterController& controller = *bound;
    const float v = controller.GetValue();
    const auto slot = static_cast<size_t>(role);
    switch (role) {
    case kPeak:
    case kSustain:
        mGeometry[slot] = std::clamp(v, 0.0f, 1.0f) * LevelRange();
        break;
    case kAttack:
    case kDecay:
    case kRelease:
    case kDelay:
        mGeometry[slot] = TimePosition(v) * 0.25f * static_cast<float>(getWidth());
        break;
    // Phase and position affect only the playing mark, so a repaint is enough.
    case kPhase:
        mGeometry[slot] = static_cast<float>(IntegerValue(controller));
        repaint();
        return;
    case kPhasePosition:
        mGeometry[slot] = v;
        repaint();
        return;
    default:
        return;
    }
    Place();
}

// An optional role may be unbound: dragging the delay point without a "delay" parameter writes
// nothing.
void OperonDadsr::Write(Role role, float value)
{
    const int32_t id = mRoles[role];
    if (id < 0)
        return;
    JuceNorvaneLib::IParameterController* controller = FindBindingController(id);
    if (!controller)
        return;
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    controller->SetValue(clamped, true);
    mParameterValueChangedWithParamId(id, clamped);
}

void OperonDadsr::PointDragged(DraggablePoint*, int index, int x, int y, const juce::MouseEvent&)
{
    if (index != 1 && index != 2 && index != 3 && index != 5)
        return;
    const int width = getWidth();
    x = std::clamp(x, 0, std::max(width, 0));
    y = std::clamp(y, 0, std::max(getHeight(), 0));
    // A time runs from the centre of the point before. With a width of 800, a previous x of 100
    // and x at 225, f is 125 * 4 / 800 = 0.625 and TimeValue gives 0.1. Dragging left of the
    // previous point gives 0.
    const int previous = PointCentre(index - 1).x;
    const float f =
        width > 0 ? std::clamp(static_cast<float>(x - previous) * 4.0f / static_cast<float>(width), 0.0f, 1.0f) : 0.0f;
    const float range = LevelRange();
    const float level = range > 0.0f ? std::clamp(static_cast<float>(getHeight() - y) / range, 0.0f, 1.0f) : 0.0f;
    const float time = TimeValue(f);
    switch (index) {
    case 1:
        Write(kDelay, time);
        break;
    case 2:
        Write(kAttack, time);
        Write(kPeak, level);
        break;
    case 3:
        Write(kDecay, time);
        Write(kSustain, level);
        break;
    default:
        Write(kRelease, time);
        break;
    }
}

void OperonDadsr::PointPressed(DraggablePoint*, int index, int, int, const juce::MouseEvent&)
{
    if (index != 1 && index != 2 && index != 3 && index != 5)
        return;
    if (mRoles[kEditedPoint] >= 0) {
        // (i - 1) / 3 for the delay, attack and decay points; the release
        // point is the last value, 1.
        const float value = index == 5 ? 1.0f : static_cast<float>(index - 1) / 3.0f;
        if (JuceNorvaneLib::IParameterController* controller = FindBindingController(mRoles[kEditedPoint]))
            controller->SetValue(value, false);
    }
    // Sent with or without an edited-point parameter, as 0, 1, 2 or 4.
    mDiscreteParameterValueChanged(index - 1);
}

// Adds one line per pixel of width, with the height between a and b shaped by mCurve. Without a
// curve, or for a segment of no width, it draws a straight line, which also avoids dividing by
// zero.
void OperonDadsr::AddCurve(juce::Path& path, juce::Point<float> a, juce::Point<float> b) const
{
    const int n = static_cast<int>(b.x - a.x);
    if (n <= 0 || !mCurve) {
        path.lineTo(b);
        return;
    }
    for (int i = 0; i <= n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        path.lineTo(a.x + static_cast<float>(i), a.y + (b.y - a.y) * mCurve->PositionToValue(u));
    }
}

juce::Path OperonDadsr::BuildPath() const
{
    juce::Path path;
    const auto c = [this](int point) { return PointCentre(point).toFloat(); };
    path.startNewSubPath(c(0));
    path.lineTo(c(1));
    path.lineTo(c(2));
    AddCurve(path, c(2), c(3));
    path.lineTo(c(4));
    AddCurve(path, c(4), c(5));
    return path;
}

void OperonDadsr::PaintComponent(juce::Graphics& g)
{
    g.fillAll(mBgColour);
    const float scale =
        mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    juce::Colour colour = mForegroundColour;
    if (mStatus == 0)
        colour = mDefaultColour;
    else if (mStatus == 1)
        colour = mForegroundColour.withAlpha(0.3f);
    else if (mStatus == 2)
        colour = mHighlightColour.withAlpha(0.6f);
    const juce::Path path = BuildPath();
    auto& look = JuceNorvaneLib::ALookAndFeel::GetInstance();
    if (mStatus == 3) {
        look.DrawGlowingPath(g, path, 4.0f * scale, 32.0f * scale, colour);
    } else {
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(4.0f * scale));
    }
    if (mStatus >= 1) {
        // The path starts and ends on the baseline.
        juce::Path fill = path;
        fill.closeSubPath();
        g.setColour((mStatus == 2 ? mHighlightColour : mForegroundColour).withAlpha(mStatus == 3 ? 0.1f : 0.2f));
        g.fillPath(fill);
    }
    // Phase k is the segment from point k - 1 to point k, so 3 is the decay. Anything outside
    // 1..5, including the initial 0 of an unbound phase, draws no mark.
    const int k = static_cast<int>(mGeometry[kPhase]);
    if (k < 1 || k > 5)
        return;
    juce::Colour dot = mStatus == 2 ? mHighlightColour : mForegroundColour;
    if (mStatus != 3)
        dot = dot.withMultipliedAlpha(0.4f);
    // The sustain has no dot; the whole held line glows instead.
    if (k == 4) {
        juce::Path hold;
        hold.startNewSubPath(PointCentre(3).toFloat());
        hold.lineTo(PointCentre(4).toFloat());
        look.DrawGlowingPath(g, hold, 6.0f * scale, 40.0f * scale, dot);
        return;
    }
    const juce::Point<float> a = PointCentre(k - 1).toFloat();
    const juce::Point<float> b = PointCentre(k).toFloat();
    const float x = a.x + (b.x - a.x) * std::clamp(mGeometry[kPhasePosition], 0.0f, 1.0f);
    // A segment of no width counts as finished, so with an attack of 0 the dot sits on the peak.
    const float u = a.x == b.x ? 1.0f : std::clamp((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
    // Decay and release use the same curve as AddCurve, which keeps the dot on the drawn line.
    const float shaped = (k == 3 || k == 5) && mCurve ? mCurve->PositionToValue(u) : u;
    const float y = a.y + (b.y - a.y) * shaped;
    const float d = 25.6f * scale;
    g.setColour(dot);
    g.fillEllipse(x - d / 2.0f, y - d / 2.0f, d, d);
}

} // namespace Norvane::Operon

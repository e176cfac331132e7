/*
 * Paints a two-sided scaling curve and a column of level bars. For the curve, a parameter change
 * stores a side's shape or the note's text and asks for a repaint; painting then rebuilds the path
 * from those members and the current size. Only the stroke width is kept between paints, scaled on
 * resize from the height noted once the children are loaded. The meter stores no level here: it
 * reads its parameter at each paint.
 */
#include "LevelScalingDisplay.h"

#include "CException.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "ModDestManager.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Operon {

namespace {

// JUCE measures arc angles in radians clockwise from the top: 0 is the top, 0.5 pi the right, pi
// the bottom and 1.5 pi the left. An arc whose end angle is below its start runs anticlockwise.
constexpr float kPi = 3.14159265358979f;

} // namespace

OperonOriginalLevelScaling::OperonOriginalLevelScaling(const std::string& name,
                                                       UI::IParameterControllerGenerator* generator,
                                                       const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mIds(paramIds)
{
    // Must come before the loop below, whose UpdateViewFromModel calls index mIds up to 2.
    if (mIds.size() != 3)
        NV_THROW("[Operon Orig Lvl Scl] Incorrect nb of parameters");
    mJustification = juce::Justification::centredTop;
    // The current break point and shapes, before any change is reported.
    for (const uint32_t id : mIds)
        UpdateViewFromModel(static_cast<int32_t>(id));
}

OperonOriginalLevelScaling::~OperonOriginalLevelScaling()
{
    EndLife();
}

void OperonOriginalLevelScaling::UpdateViewFromModel(int32_t paramId)
{
    const auto id = static_cast<uint32_t>(paramId);
    // The binding of that id, whichever binding is current.
    JuceNorvaneLib::IParameterController* controller = FindBindingController(paramId);
    if (!controller)
        return;
    if (id == mIds[0]) {
        SetText(controller->GetValueText());
    } else if (id == mIds[1] || id == mIds[2]) {
        const int type = IntegerValue(*controller);
        // A type the display has no shape for leaves the previous one.
        if (type >= 0 && type <= 3)
            (id == mIds[1] ? mLeftType : mRightType) = type;
    }
    repaint();
}

juce::Path OperonOriginalLevelScaling::CurvePath() const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    juce::Path path;
    // The left half starts at the bottom edge for the rising shapes 0 and 1, at the top edge for 2
    // and 3. In a 200 x 100 widget, type 0 runs from (0,100) and type 3 from (0,0), both to the
    // centre (100,50).
    path.startNewSubPath(0.0f, mLeftType >= 2 ? 0.0f : h);
    switch (mLeftType) {
    case 0:
    case 3:
        path.lineTo(cx, cy);
        break;
    case 1:
        // A quarter ellipse around the bottom centre, from its left end (0,h) to its top, which is
        // the widget's centre.
        path.addCentredArc(cx, h, cx, cy, 0.0f, 1.5f * kPi, 2.0f * kPi);
        break;
    // Only type 2 gets here, since UpdateViewFromModel stores nothing outside 0..3.
    default:
        path.addCentredArc(cx, 0.0f, cx, cy, 0.0f, 1.5f * kPi, kPi);
        break;
    }
    // Each left shape ends at the centre, so the right half carries on from there without a new
    // sub-path.
    switch (mRightType) {
    case 0:
        path.lineTo(w, h);
        break;
    case 3:
        path.lineTo(w, 0.0f);
        break;
    case 1:
        path.addCentredArc(cx, h, cx, cy, 0.0f, 0.0f, 0.5f * kPi);
        break;
    default:
        path.addCentredArc(cx, 0.0f, cx, cy, 0.0f, kPi, 0.5f * kPi);
        break;
    }
    return path;
}

void OperonOriginalLevelScaling::PaintComponent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float t = mStrokeWidth;
    g.setColour(mBgColour);
    g.drawLine(0.0f, h * 0.5f, w, h * 0.5f, 0.7f * t);
    // Stops 15 percent below the top edge, leaving room for the note written there.
    g.drawLine(w * 0.5f, h, w * 0.5f, 0.15f * h, 0.7f * t);
    // The guide: the falling and the rising ellipse halves through the centre.
    juce::Path guide;
    guide.startNewSubPath(0.0f, 0.0f);
    guide.addCentredArc(w * 0.5f, 0.0f, w * 0.5f, h * 0.5f, 0.0f, 1.5f * kPi, 0.5f * kPi);
    // This line and the closing one below are the two diagonals, so the straight shapes 0 and 3
    // have their guide as well.
    guide.lineTo(0.0f, h);
    guide.addCentredArc(w * 0.5f, h, w * 0.5f, h * 0.5f, 0.0f, 1.5f * kPi, 2.5f * kPi);
    guide.closeSubPath();
    g.strokePath(guide, juce::PathStrokeType(0.7f * t));
    JuceNorvaneLib::ALookAndFeel::GetInstance().DrawGlowingPath(g, CurvePath(), t, 8.0f * t, mForegroundColour);
    DrawText(g);
}

void OperonOriginalLevelScaling::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mReferenceHeight = getHeight();
    // The note sits above the curves whatever the skin's text placement.
    mJustification = juce::Justification::centredTop;
}

void OperonOriginalLevelScaling::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // The reference is 0 until loading is done; the default stroke of 4 then stays and nothing is
    // divided by zero. Loaded at height 100 and resized to 150, the stroke becomes 6.
    if (mReferenceHeight > 0)
        mStrokeWidth = 4.0f * static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
}

OperonVuMeter::~OperonVuMeter() = default;

OperonVuMeter* OperonVuMeter::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    JuceNorvaneLib::VuMeterAttributes attributes = ReadAttributes(node, context);
    attributes.mVertical = true;
    // Bars are painted, never images.
    attributes.mForegroundImage.clear();
    attributes.mFrameCount = 0;
    attributes.mPeakImage.clear();
    // The lambda borrows attributes and context by reference, so it must not be kept beyond this
    // call.
    return UI::CreateParamBoundWidget<OperonVuMeter>(node, name, builder,
                                                     [&](const UI::ParametersAttributes& params) {
                                                         return std::make_unique<OperonVuMeter>(
                                                             name, attributes, context.mParameterControllerGenerator,
                                                             params.mParamId);
                                                     })
        .release();
}

int OperonVuMeter::LitBars()
{
    const float value = std::clamp(GetParameterController(-1).GetValue(), 0.0f, 1.0f);
    // Rounds halves up: 0.5 gives 7.5 and so 8 bars, while 0.03 gives 0.45 and so none.
    return static_cast<int>(std::lround(value * static_cast<float>(kBars)));
}

void OperonVuMeter::PaintComponent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.fillAll(mBgColour);
    // The 15 bars share 95 percent of the height, with 2.5 percent free at each end. At height 300
    // the pitch is 19, the lowest bar lies at y = 283 and the highest at y = 17.
    const float pitch = 0.95f * h / static_cast<float>(kBars);
    const int lit = LitBars();
    juce::Path bars;
    for (int i = 0; i < lit; ++i) {
        const float y = 0.975f * h - pitch * 0.5f - static_cast<float>(i) * pitch;
        bars.startNewSubPath(0.25f * w, y);
        bars.lineTo(0.75f * w, y);
    }
    if (lit > 0)
        JuceNorvaneLib::ALookAndFeel::GetInstance().DrawGlowingPath(g, bars, pitch * 0.5f, 1.5f * pitch,
                                                                    mForegroundColour);
}

} // namespace Norvane::Operon

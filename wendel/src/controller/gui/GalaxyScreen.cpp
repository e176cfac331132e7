/*
 * Converts four parameter values into a dot, its trail and two perpendicular axes, and paints
 * them. Layout sets the sizes that Update needs to turn values into pixels, so it has to run
 * first. Update puts the new point at the back of the history and restarts the timer, Tick shifts
 * the history along, and PaintComponent draws from the stored state without reading parameters.
 * The two history vectors hold pixel positions, oldest first, and keep their length of
 * kHistorySize throughout.
 */
#include "GalaxyScreen.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "widgets/Tooltip.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Wendel {

using namespace JuceNorvaneLib::DeclarativeUI;

namespace {

const char* const kLocation = "Norvane::Wendel::GalaxyScreen";
constexpr float kPi = 3.14159265358979f;

juce::Colour ReadColour(const char* name, const XmlNode* node, const XmlNode* style, UIBuilderContext& context)
{
    const XmlAttribute* attribute = FindAttribute(name, node, style);
    return attribute ? JuceNorvaneLib::AColour::GetColourAttribute(attribute, context) : juce::Colour(0u);
}

} // namespace

GalaxyScreen::GalaxyScreen(const std::string& name, juce::Colour background, juce::Colour axis,
                           IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mParamList(paramIds),
      mHistoryX(kHistorySize, 0.0f), mHistoryY(kHistorySize, 0.0f), mBackgroundColour(background),
      mAxisColour(axis)
{
    // Update reads bindings 0 to 3, so a longer list is accepted and the extra parameters do not
    // affect the drawing.
    if (mParamList.size() < kParamCount)
        throw CException("[GalaxyScreen] " + name + " needs 4 parameters (x, y, axis x, axis y), " +
                             std::to_string(mParamList.size()) + " given",
                         kLocation, __LINE__);
    mClickOnMouseDown = true;
}

GalaxyScreen::~GalaxyScreen()
{
    // Stopped first, so that no Tick reaches the histories while the object is being taken apart.
    stopTimer();
    EndLife();
}

GalaxyScreen* GalaxyScreen::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes attributes(node, name, context);
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    const juce::Colour background = ReadColour("background-color", node, style, context);
    const juce::Colour axis = ReadColour("axis-color", node, style, context);
    std::vector<uint32_t> ids;
    for (const int32_t id : attributes.mParamIds)
        ids.push_back(static_cast<uint32_t>(id));
    // A lone parameter id is used when the list is empty, and -1 means none. Either way the
    // constructor then throws, reporting 1 or 0 parameters given.
    if (ids.empty() && attributes.mParamId != -1)
        ids.push_back(static_cast<uint32_t>(attributes.mParamId));
    // Held by a unique_ptr so that an exception during tooltip registration frees the screen. The
    // caller owns the pointer that is finally released.
    auto screen =
        std::make_unique<GalaxyScreen>(name, background, axis, context.mParameterControllerGenerator, ids);
    if (context.mParamTooltipManager && attributes.mParamTooltip)
        RegisterParamTooltip(*context.mParamTooltipManager, *screen, *screen);
    return screen.release();
}

void GalaxyScreen::UpdateAfterChildrenLoading()
{
    Layout();
    // The trail starts on the resting point, not in the corner: a trail from
    // zeros would draw a streak from the top-left until 50 points came in.
    std::fill(mHistoryX.begin(), mHistoryX.end(), mInnerSize * mX + mOffsetX * 0.5f);
    std::fill(mHistoryY.begin(), mHistoryY.end(), mInnerSize * mY + mMargin);
    Update();
    repaint();
}

void GalaxyScreen::ResizeSmartComponent()
{
    Layout();
}

// The id is ignored because Update reads the values afresh by role, whichever parameter changed.
void GalaxyScreen::UpdateViewFromModel(int32_t)
{
    Update();
    repaint();
}

// A 200 by 100 component gets a dot of 1, a margin of 4, an inner size of 92 and an offset of 108.
// Half the offset lies left of the plane, so x = 0.5 lands at 46 + 54 = 100 and y = 0.5 at 46 + 4
// = 50, the centre.
void GalaxyScreen::Layout()
{
    mWidth = getWidth();
    mHeight = getHeight();
    const auto height = static_cast<float>(mHeight);
    mDotSize = 0.01f * height;
    mMargin = 0.04f * height;
    mInnerSize = height - 2.0f * mMargin;
    mOffsetX = static_cast<float>(mWidth) - mInnerSize;
}

float GalaxyScreen::ValueOf(size_t index)
{
    // By binding, not by id: two roles may name one parameter.
    std::vector<ParamBinding>& bindings = GetBindings();
    // A role without a binding or a controller reads as 0.
    if (index >= bindings.size() || !bindings[index].mController)
        return 0.0f;
    return bindings[index].mController->GetValue();
}

// Drops the oldest point and doubles the newest: 1, 2, 3 rotates to 2, 3, 1 and the last entry is
// then overwritten, giving 2, 3, 3. The former newest point sits at kHistorySize - 2 after the
// rotation.
void GalaxyScreen::ShiftHistory()
{
    std::rotate(mHistoryX.begin(), mHistoryX.begin() + 1, mHistoryX.end());
    std::rotate(mHistoryY.begin(), mHistoryY.begin() + 1, mHistoryY.end());
    mHistoryX.back() = mHistoryX[kHistorySize - 2];
    mHistoryY.back() = mHistoryY[kHistorySize - 2];
}

void GalaxyScreen::Update()
{
    if (isTimerRunning())
        stopTimer();
    const float a = std::clamp(ValueOf(0), 0.0f, 1.0f);
    // Inverted because pixel y grows downwards: a value of 1 gives 0, the top of the plane.
    const float b = std::clamp(1.0f - ValueOf(1), 0.0f, 1.0f);
    if (a != mX && b != mY) {
        mX = a;
        mY = b;
        mAx = ValueOf(2);
        mAy = ValueOf(3);
        ShiftHistory();
        // Replaces the duplicate that ShiftHistory left at the back, so the previous point stays
        // just behind the new one.
        mHistoryX.back() = mInnerSize * mX + mOffsetX * 0.5f;
        mHistoryY.back() = mInnerSize * mY + mMargin;
    }
    mCountdown = kHistorySize;
    startTimer(kTimerMs);
}

void GalaxyScreen::Tick()
{
    // Fifty ticks bring the countdown from 50 to 0, and the next one stops the timer but still
    // shifts and repaints. A trail needs at most 49 shifts to collapse onto its newest point, so
    // it has done so by then.
    if (mCountdown <= 0)
        stopTimer();
    else
        --mCountdown;
    ShiftHistory();
    repaint();
}

float GalaxyScreen::LabelAngle(float ax, float ay)
{
    // The clamp keeps acos from returning NaN for a component slightly outside its range.
    float angle = std::acos(std::clamp(ax, -1.0f, 1.0f));
    // acos covers half a turn, so the sign of ay picks the other half. Screen rotation is
    // clockwise while a positive ay points up: (0, 1) gives pi / 2, turned into 3 pi / 2, which is
    // up on screen.
    if (ay > 0.0f)
        angle = 2.0f * kPi - angle;
    return angle;
}

juce::AffineTransform GalaxyScreen::LabelTransform(float t, float angle) const
{
    const float cx = 0.5f * static_cast<float>(mWidth);
    const float cy = 0.5f * static_cast<float>(mHeight);
    // The steps apply from left to right: move along the unturned axis, turn about the origin,
    // then shift to the centre. At angle 0 the offsets of -2 and +2 cancel and the text starts at
    // (cx + t, cy).
    return juce::AffineTransform::translation(t, -2.0f).rotated(angle).translated(cx, cy + 2.0f);
}

void GalaxyScreen::PaintComponent(juce::Graphics& g)
{
    const int w = mWidth;
    const int h = mHeight;
    const float cx = 0.5f * static_cast<float>(w);
    const float cy = 0.5f * static_cast<float>(h);
    const float r = 0.5f * mInnerSize;
    const int w2 = w / 2;
    const int h2 = h / 2;

    // Four quarters, leaving a cross two pixels wide along the centre lines.
    g.setColour(mBackgroundColour);
    // The last two arguments are a width and a height, so the right and lower rectangles run past
    // the edge and are clipped. At a width of 200 the left one ends at pixel 98 and the right one
    // starts at 101.
    g.fillRect(0, 0, w2 - 1, h2 - 1);
    g.fillRect(w2 + 1, 0, w, h2 - 1);
    g.fillRect(w2 + 1, h2 + 1, w, h);
    g.fillRect(0, h2 + 1, w2 - 1, h);

    g.setColour(mAxisColour);
    const auto line = [&g](float x1, float y1, float x2, float y2) {
        g.drawLine(std::floor(x1), std::floor(y1), std::floor(x2), std::floor(y2), 2.0f);
    };
    // Subtracting the y term turns the upward axis into screen coordinates. The second line uses
    // (-ay, ax), which is perpendicular to (ax, ay); with (1, 0) the first is horizontal and the
    // second vertical.
    line(cx + r * mAx, cy - r * mAy, cx - r * mAx, cy + r * mAy);
    line(cx - r * mAy, cy - r * mAx, cx + r * mAy, cy + r * mAx);

    const float angle = LabelAngle(mAx, mAy);
    // Room for the text before the end of the axis: an inner size of 92 gives 18, so the "+"
    // labels start 28 pixels from the centre and the "-" labels at -46.
    const float s = std::trunc(0.2f * mInnerSize);
    const juce::Font font = GetFont().withHeight(std::max(0.07f * mInnerSize, 1.0f));
    const struct {
        const char* mText;
        float mT;
        float mAngle;
    } labels[] = {{"lfo 1 +", 0.5f * mInnerSize - s, angle},
                  {"lfo 2 +", 0.5f * mInnerSize - s, angle - 0.5f * kPi},
                  {"-", -0.5f * mInnerSize, angle},
                  {"-", -0.5f * mInnerSize, angle - 0.5f * kPi}};
    for (const auto& label : labels) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, label.mText, 0.0f, 0.0f);
        glyphs.draw(g, LabelTransform(label.mT, label.mAngle));
    }

    const float newestX = mHistoryX.back();
    const float newestY = mHistoryY.back();
    // Drawn before the trail, while the full axis colour is still set; the loop below changes the
    // alpha.
    g.fillEllipse(newestX - 0.5f * mDotSize, newestY - 0.5f * mDotSize, mDotSize, mDotSize);

    // Segment n joins points n + 1 and n, so the first one is 48, with an alpha of 48/49. Segment
    // 0 has zero alpha and thickness, which lets the oldest end fade out.
    for (int32_t n = kHistorySize - 2; n >= 0; --n) {
        g.setColour(mAxisColour.withAlpha(TrailAlpha(n)));
        const auto i = static_cast<size_t>(n);
        g.drawLine(mHistoryX[i + 1], mHistoryY[i + 1], mHistoryX[i], mHistoryY[i], TrailThickness(n));
    }
}

} // namespace Norvane::Wendel

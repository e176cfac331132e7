/*
 * Shows one editable bar per parameter and keeps the two in step. Mouse events pass through
 * ApplyTool to SetBar, which writes both the parameter and mValues, the array that painting reads.
 * In the other direction UpdateViewFromModel brings parameter changes into mValues, or into the
 * animation's targets while the timer runs. Shapes replace all bars at once, and the animation
 * moves only the displayed values, leaving the parameters alone. The per-bar arrays all hold mBars
 * entries, which the unchecked indexing relies on.
 */
#include "widgets/Histogram.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The animation's time advances by 0.1 per callback from 0 to 1, so an undisturbed run takes at
// most eleven callbacks, about 0.55 seconds.
constexpr int kAnimationPeriodMs = 50;

bool IsPowerOfTwo(int32_t h)
{
    // h & (h - 1) clears the lowest set bit, which leaves zero when there was only one: 8 & 7 is
    // 0, but 6 & 5 is 4. The first test keeps out 0, and 1 counts as a power of two.
    return h > 0 && (h & (h - 1)) == 0;
}

// "1", "01", "1abc": the integer 1 at the start of the text.
bool ReadsAsOne(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && value == 1;
}

} // namespace

Histogram::Histogram(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& paramIds, int32_t bars, bool isSigned, float shift)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mBarParamIds(paramIds), mBars(bars),
      mSigned(isSigned), mShift(shift), mZeroValue(isSigned ? 0.5f : 0.0f)
{
    // Bar lookups index the bars from 0: a histogram without bars has nothing to edit.
    if (bars < 1)
        NV_THROW("Histogram: bars-count must be at least 1 (" + std::to_string(bars) + ")");
    // Each bar looks up its parameter by its own index in mBarParamIds, so the two counts must
    // agree exactly.
    if (paramIds.size() != static_cast<size_t>(bars))
        NV_THROW("Histogram: The number of bars is different from the number of parameters");
    // The arrays must be sized before SetRestriction, which writes an entry of mRestricted for
    // each bar.
    const auto count = static_cast<size_t>(bars);
    mValues.assign(count, mZeroValue);
    mScaleReferences.assign(count, mZeroValue);
    mAnimationTargets.assign(count, mZeroValue);
    mRestricted.assign(count, false);
    SetRestriction(kNoRestriction);

    RegisterSignal<void()>("AnimationTriggered", &mAnimationTriggered);
    RegisterSlot("SwitchTool", this, &Histogram::SwitchTool);
    RegisterSlot("SwitchRestriction", this, &Histogram::SetRestriction);
    RegisterSlot<void()>("Reset", [this] { SetShape(std::vector<float>(mValues.size(), 0.0f)); });
    RegisterSlot("Animate", this, &Histogram::Animate);
    // The lambdas keep only the pointer to the name; that is enough because string literals live
    // as long as the program.
    for (const char* shape :
         {"SineHarmonics", "SawtoothHarmonics", "TriangleHarmonics", "SquareHarmonics", "TrianglePhases"})
        RegisterSlot<void()>(shape, [this, shape] { SetShape(ShapeValues(shape)); });
}

Histogram::~Histogram()
{
    // Stopped first, so that no timer callback reaches an object being torn down.
    stopTimer();
    EndLife();
}

Histogram* Histogram::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<Histogram>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   // A list of parameters takes precedence; a single parameter is used only when
                   // the list is empty, and then suits a histogram of one bar.
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   if (ids.empty() && attributes.mParamId != -1)
                       ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                   const XmlAttribute* isSigned = node->first_attribute("signed");
                   const XmlAttribute* shift = node->first_attribute("shift");
                   const XmlAttribute* bars = node->first_attribute("bars-count");
                   // Without bars-count there are 16 bars, so 16 parameters are needed. std::stoi
                   // and std::stof throw on text that does not start with a number.
                   return std::make_unique<Histogram>(name, context.mParameterControllerGenerator, ids,
                                                      bars ? std::stoi(XmlTools::AttributeValue(bars)) : 16,
                                                      isSigned && ReadsAsOne(XmlTools::AttributeValue(isSigned)),
                                                      shift ? std::stof(XmlTools::AttributeValue(shift)) : 0.0f);
               })
        .release();
}

// ---------------------------------------------------------------------------
// Bars

bool Histogram::IsRestricted(int32_t bar) const
{
    return bar >= 0 && bar < mBars && mRestricted[static_cast<size_t>(bar)];
}

// Adds the shift and wraps the sum below 1: a shift of 0.25 turns 0.9 into 0.15. A result of
// exactly 0 could stand for either end of the range, so the bar's present value decides: if it is
// above the zero value the bar goes to 1, otherwise to 0. This must therefore run before the new
// value is stored.
float Histogram::Shifted(int32_t bar, float value) const
{
    const float shifted = std::fmod(mShift + value, 1.0f);
    return shifted == 0.0f && mValues[static_cast<size_t>(bar)] > mZeroValue ? 1.0f : shifted;
}

// The one way by which the mouse tools change a bar; bars out of range and restricted bars are
// skipped silently, so callers may pass any index. The parameter gets the shifted value, and the
// bar stores what UpdateViewFromModel would derive from it. With a shift of 0.5, a drawn 0.2 is
// sent as 0.7 and stored as 0.2. If no controller is found, the bar still changes on screen.
void Histogram::SetBar(int32_t bar, float value)
{
    if (bar < 0 || bar >= mBars || IsRestricted(bar))
        return;
    const float sent = mShift != 0.0f ? std::fmod(mShift + value, 1.0f) : value;
    if (IParameterController* controller = FindBindingController(static_cast<int32_t>(mBarParamIds[bar])))
        controller->SetValue(sent, false);
    mValues[static_cast<size_t>(bar)] = mShift != 0.0f ? Shifted(bar, sent) : sent;
}

void Histogram::SetBarRange(int32_t first, int32_t last, float value)
{
    for (int32_t i = first; i <= last; ++i)
        SetBar(i, value);
}

void Histogram::DrawLine(int32_t lo, int32_t hi, float loValue, float hiValue)
{
    // A line within one bar would divide by zero below. It takes hiValue, which ApplyTool fills
    // with the current pointer value in this case, so the bar follows the mouse.
    if (lo == hi) {
        SetBarRange(lo, lo, hiValue);
        return;
    }
    // Interpolates between the two ends: from bar 2 at 0.2 to bar 6 at 0.6, bar 4 gets 0.4.
    for (int32_t a = lo; a <= hi; ++a)
        SetBar(a, loValue + static_cast<float>(a - lo) * (hiValue - loValue) / static_cast<float>(hi - lo));
}

void Histogram::ScaleBars(float y)
{
    // The press itself changes nothing; it records the pointer height and the bar values that the
    // following drag scales.
    if (!mDragged) {
        mLastY = y;
        mScaleReferences = mValues;
        return;
    }
    const float height = static_cast<float>(std::max(getHeight(), 1));
    // The movement since the previous event as a fraction of the height, positive upwards. At
    // height 200, 20 pixels up give 0.1, and a reference of 0.5 becomes 0.55.
    const float e = (mLastY - y) / height;
    mLastY = y;
    for (int32_t i = 0; i < mBars; ++i) {
        float& reference = mScaleReferences[static_cast<size_t>(i)];
        // Bars at rest stay at rest; in a signed histogram multiplying their 0.5 would move them
        // off the centre line.
        if (reference == mZeroValue)
            continue;
        // Only the value sent is clamped, not the reference. A bar that has hit the top therefore
        // keeps its proportion to the others and comes back down with them when the drag reverses.
        reference *= 1.0f + e;
        SetBar(i, std::clamp(reference, 0.0f, 1.0f));
    }
}

void Histogram::SetRestriction(int32_t mode)
{
    mRestriction = mode;
    for (int32_t i = 0; i < mBars; ++i) {
        // Restrictions count bars from 1, as harmonic numbers. kThreeTimesPowersOfTwo thus leaves
        // 3, 6, 12, 24 and so on editable, and a mode not listed here frees all bars. Values
        // already set are kept; only later edits through SetBar are blocked.
        const int32_t h = i + 1;
        bool restricted = false;
        switch (mode) {
        case kOddOnly:
            restricted = h % 2 == 0;
            break;
        case kEvenOnly:
            restricted = h % 2 != 0;
            break;
        case kPowersOfTwo:
            restricted = !IsPowerOfTwo(h);
            break;
        case kThreeTimesPowersOfTwo:
            restricted = !(h % 3 == 0 && IsPowerOfTwo(h / 3));
            break;
        default:
            break;
        }
        mRestricted[static_cast<size_t>(i)] = restricted;
    }
    repaint();
}

Histogram::BarHit Histogram::GetBarAt(int x, int y) const
{
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return {};
    // Clamping lets a drag that leaves the component go on editing the nearest edge bar or end
    // value.
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    // The 64-bit product cannot overflow, and the minimum handles x equal to the width. With 16
    // bars on 320 pixels, x = 100 hits bar 5, while x = 320 would give 16 and is held at 15. The
    // value counts from the bottom, so y = 0 is 1.
    const auto bar = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(mBars) * x / width, mBars - 1));
    return {bar, static_cast<float>(height - y) / static_cast<float>(height)};
}

void Histogram::ApplyTool(int x, int y, const juce::MouseEvent& event)
{
    int32_t tool = mTool;
    // The right button wins over Shift, and Shift over Alt. The modifiers are read at every event,
    // so the tool can change in the middle of a drag.
    if (tool == kByModifiers)
        tool = event.mods.isRightButtonDown() ? kResetRange
               : event.mods.isShiftDown()     ? kLine
               : event.mods.isAltDown()       ? kScale
                                              : kDraw;
    const BarHit hit = GetBarAt(x, y);
    mCurrentBar = hit.mBar;
    mCurrentValue = hit.mValue;
    // Orders the press point and the current point by bar, each value staying with its bar, so
    // that lines and resets work in a drag to the left as well.
    const bool pressFirst = mPressBar <= mCurrentBar;
    const int32_t lo = pressFirst ? mPressBar : mCurrentBar;
    const int32_t hi = pressFirst ? mCurrentBar : mPressBar;
    const float loValue = pressFirst ? mPressValue : mCurrentValue;
    const float hiValue = pressFirst ? mCurrentValue : mPressValue;
    switch (tool) {
    case kDraw:
        SetBarRange(mCurrentBar, mCurrentBar, mCurrentValue);
        break;
    case kLine:
        DrawLine(lo, hi, loValue, hiValue);
        break;
    case kResetRange:
        SetBarRange(lo, hi, mZeroValue);
        break;
    case kScale:
        ScaleBars(static_cast<float>(y));
        break;
    default:
        break;
    }
    repaint();
}

// ---------------------------------------------------------------------------
// Mouse

void Histogram::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.getPosition();
    mPressed = true;
    // The press point must be stored before ApplyTool, which uses it as the fixed end of lines and
    // reset ranges.
    const BarHit hit = GetBarAt(at.x, at.y);
    mPressBar = hit.mBar;
    mPressValue = hit.mValue;
    ApplyTool(at.x, at.y, event);
}

void Histogram::mouseDrag(const juce::MouseEvent& event)
{
    // Set before the tool runs, because ScaleBars takes a call without it as the press that
    // records its references.
    mDragged = true;
    if (mPressed)
        ApplyTool(event.getPosition().x, event.getPosition().y, event);
}

void Histogram::mouseUp(const juce::MouseEvent&)
{
    mPressed = false;
    mDragged = false;
    mPressBar = -1;
    mCurrentBar = -1;
}

// ---------------------------------------------------------------------------
// Shapes and parameters

std::vector<float> Histogram::ShapeValues(const char* shape) const
{
    // Fills one value per bar from a named shape; an unknown name gives zeros throughout.
    std::vector<float> values(static_cast<size_t>(mBars), 0.0f);
    for (int32_t i = 0; i < mBars; ++i) {
        const auto h = static_cast<float>(i + 1);
        // Bar i stands for harmonic i + 1, so an even index is an odd harmonic. The first three
        // bars are 1, 0, 1/9 for TriangleHarmonics and 1, 0, 1/3 for SquareHarmonics;
        // TrianglePhases puts 0.5 on harmonics 3, 7, 11 and so on.
        const bool even = i % 2 == 0;
        float v = 0.0f;
        if (std::strcmp(shape, "SineHarmonics") == 0)
            v = i == 0 ? 1.0f : 0.0f;
        else if (std::strcmp(shape, "SawtoothHarmonics") == 0)
            v = 1.0f / h;
        else if (std::strcmp(shape, "TriangleHarmonics") == 0)
            v = even ? 1.0f / (h * h) : 0.0f;
        else if (std::strcmp(shape, "SquareHarmonics") == 0)
            v = even ? 1.0f / h : 0.0f;
        else if (std::strcmp(shape, "TrianglePhases") == 0)
            v = even && (i / 2) % 2 == 1 ? 0.5f : 0.0f;
        values[static_cast<size_t>(i)] = v;
    }
    return values;
}

void Histogram::SetShape(const std::vector<float>& values)
{
    // Replaces the whole array, so the list must have exactly mBars values. This path does not
    // pass through SetBar, and restricted bars are overwritten too.
    mValues = values;
    for (int32_t i = 0; i < mBars; ++i)
        if (IParameterController* controller = FindBindingController(static_cast<int32_t>(mBarParamIds[i])))
            controller->SetValue(values[static_cast<size_t>(i)], true);
    repaint();
}

void Histogram::UpdateAfterChildrenLoading()
{
    // Takes the initial bar heights from the parameters; until then all bars rest at the zero
    // value.
    for (const uint32_t id : mBarParamIds)
        UpdateViewFromModel(static_cast<int32_t>(id));
}

void Histogram::UpdateViewFromModel(int32_t paramId)
{
    const auto found = std::find(mBarParamIds.begin(), mBarParamIds.end(), static_cast<uint32_t>(paramId));
    if (found == mBarParamIds.end())
        return;
    const auto bar = static_cast<int32_t>(found - mBarParamIds.begin());
    IParameterController* controller = FindBindingController(paramId);
    if (!controller)
        return;
    float value = controller->GetValue();
    if (mShift != 0.0f)
        value = Shifted(bar, value);
    // While the animation runs, mValues holds passing heights that the next callback overwrites.
    // The new value becomes the bar's target instead, and the curve restarts so that the bars
    // still arrive smoothly.
    if (isTimerRunning()) {
        mAnimationTargets[static_cast<size_t>(bar)] = value;
        mAnimationStep = 0;
    } else {
        mValues[static_cast<size_t>(bar)] = value;
    }
    repaint();
}

// ---------------------------------------------------------------------------
// Animation

void Histogram::Animate()
{
    // A second start would take the half-grown bars as targets and lose the real values, so it is
    // ignored until the run ends.
    if (isTimerRunning())
        return;
    mAnimationTargets = mValues;
    std::fill(mValues.begin(), mValues.end(), mZeroValue);
    mAnimationStep = 0;
    startTimer(kAnimationPeriodMs);
    mAnimationTriggered();
    repaint();
}

void Histogram::timerCallback()
{
    const float t = static_cast<float>(mAnimationStep) * 0.1f;
    // An ease-in, ease-out curve whose halves meet at 0.5: t = 0.1 gives 0.0008, t = 0.5 gives 0.5
    // and t = 1 gives 1.
    const float e = t < 0.5f ? 8.0f * std::pow(t, 4.0f) : 1.0f - 8.0f * std::pow(t - 1.0f, 4.0f);
    bool finished = true;
    for (size_t i = 0; i < mValues.size(); ++i) {
        const float target = mAnimationTargets[i];
        float& value = mValues[i];
        // Signed bars below the centre grow downwards from 0.5 and stop at their target. For a
        // target of 0.2, t = 0.4 gives e = 0.2048 and a value of about 0.336; at t = 0.5 the
        // formula gives 0.1 and is held at 0.2.
        if (mSigned && target < 0.5f) {
            value = std::max(mZeroValue - (1.0f - target) * e, target);
            finished = finished && value == target;
        } else {
            // Grows upwards from the zero value. In a signed histogram the offset of 0.5 makes
            // bars arrive before e reaches 1, so they may stop at different times, and the timer
            // runs until the last has arrived.
            value = std::min(e * target + mZeroValue, target);
            finished = finished && value >= target;
        }
    }
    if (finished) {
        mValues = mAnimationTargets;
        stopTimer();
    }
    ++mAnimationStep;
    repaint();
}

// ---------------------------------------------------------------------------
// Painting

void Histogram::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    g.setColour(mBgColour);
    g.fillRect(getLocalBounds());
    const int n = mBars;
    // Two pixels of each bar's share stay free as a gap: 16 bars on 320 pixels are 18 wide.
    const auto barWidth = static_cast<int>(static_cast<float>(width) / static_cast<float>(n) - 2.0f);
    for (int i = 0; i < n; ++i) {
        // Computed afresh from the index, so rounding errors do not add up across the bars.
        const int x = 1 + static_cast<int>(std::lround(static_cast<double>(i) * width / n));
        g.setColour(mForegroundColour.withAlpha(0.1f));
        g.fillRect(x, 0, barWidth, height);
        const float v = mValues[static_cast<size_t>(i)];
        int y = 0;
        int h = 0;
        // Unsigned bars stand on the bottom edge: at height 100 a value of 0.25 gives y = 75 and h
        // = 25. Signed bars start from the middle: 0.75 gives y = 26 and h = 25 upwards, and 0.25
        // gives y = 50 and h = 25 downwards.
        if (!mSigned) {
            y = std::max(0, static_cast<int>((1.0f - v) * static_cast<float>(height)));
            h = height - y;
        } else if (v >= 0.5f) {
            y = 1 - static_cast<int>((v - 1.0f) * static_cast<float>(height));
            h = height / 2 - y + 1;
        } else {
            y = height / 2;
            h = static_cast<int>((0.5f - v) * static_cast<float>(height));
        }
        if (h != 0) {
            // Restricted bars keep their value but are drawn at half opacity, which shows that the
            // mouse cannot change them.
            g.setColour(IsRestricted(i) ? mForegroundColour.withAlpha(0.5f) : mForegroundColour);
            g.fillRect(x, y, barWidth, h);
        }
    }
    if (width > 0) {
        g.setColour(mForegroundColour);
        // The base line marks the zero value: halfway up for signed bars, the bottom pixel row
        // otherwise.
        g.fillRect(0, mZeroValue == 0.5f ? static_cast<int>(static_cast<float>(height) * 0.5f) : height - 1, width, 1);
    }
}

} // namespace Norvane::JuceNorvaneLib

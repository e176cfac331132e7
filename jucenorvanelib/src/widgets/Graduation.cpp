/*
 * Draws a slider's scale from a list of ticks that is computed ahead of painting. Create turns the
 * skin element into a curve, a step and a style, and ComputeTicks converts these into pixel
 * positions and factored values, which PaintComponent merely draws. UpdateAfterChildrenLoading
 * records the loaded size as the reference, and Scale compares the current size with it to stretch
 * padding and fonts. Since ticks are stored in pixels, a change of size, style data, padding,
 * factor or minimum distance shows only after ComputeTicks has run again.
 */
#include "widgets/Graduation.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "math/mapping/PotardMappingUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// The negated comparison also catches NaN, for which every ordinary comparison is false; isfinite
// then rejects the infinities.
GraduationComponent::GraduationComponent(const std::string& name, const MappingTools::Mapping& mapping, float step,
                                         int32_t style)
    : SmartComponent(name), mMapping(mapping), mStep(step), mStyle(style)
{
    // A zero step would never reach the end of the range.
    if (!(std::abs(step) > 0.0f) || !std::isfinite(step))
        NV_THROW("Graduation component " + name + ": graduation-step must be a number other than 0.");
}

GraduationComponent* GraduationComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    // Numeric attributes are arithmetic expressions that may use the skin's numeric constants; the
    // fallback applies only when the attribute is absent.
    const auto number = [&](const char* attribute, double fallback) {
        const XmlAttribute* found = node->first_attribute(attribute);
        return found ? ArithmeticExpression::evaluate(XmlTools::AttributeValue(found), context.mNumericConstants)
                     : fallback;
    };
    const bool hasParam = node->first_attribute("param") != nullptr;
    const bool skinMapping = node->first_attribute("mapping-type") || node->first_attribute("mapping-min") ||
                             node->first_attribute("mapping-max");
    // The curve has a single source, so a parameter together with even one of the three mapping
    // attributes is an error. mapping-precision is not among them and may accompany either source.
    if (hasParam && skinMapping)
        NV_THROW("Graduation component " + name +
                 ": can't define mapping-type, mapping-min or mapping-max if param is defined.");

    MappingTools::Mapping mapping;
    if (hasParam) {
        const ParametersAttributes params(node, name, context);
        // The controller lives only inside this block. The mapping is therefore rebuilt from its
        // fields, and nothing here follows the parameter afterwards. Without a generator or a
        // controller the default mapping stays.
        std::unique_ptr<IParameterController> controller(
            context.mParameterControllerGenerator
                ? context.mParameterControllerGenerator->CreateParameterController(params.mParamId, nullptr, nullptr)
                : nullptr);
        if (controller) {
            const MappingTools::Mapping& given = controller->GetMapping();
            mapping = MappingTools::Mapping(given.mMin, given.mMax, given.mPrecision, given.mSecondPrecision,
                                            given.mCurve);
        }
    } else if (skinMapping) {
        const XmlAttribute* type = node->first_attribute("mapping-type");
        mapping = MappingTools::Mapping(static_cast<float>(number("mapping-min", 0.0)),
                                        static_cast<float>(number("mapping-max", 1.0)), -1, -1,
                                        MappingTools::GetPotardMapping(type ? XmlTools::AttributeValue(type)
                                                                            : std::string("linear")));
    }
    // Runs after the curve is settled, so it overrides the precision of a parameter's mapping as
    // well as that of a skin mapping.
    if (node->first_attribute("mapping-precision")) {
        const auto precision = static_cast<int>(number("mapping-precision", -1.0));
        mapping.mPrecision = MappingTools::ClampPrecision(precision);
        mapping.mSecondPrecision = mapping.mPrecision;
    }

    int32_t style = kBottomToTop;
    if (const XmlAttribute* found = node->first_attribute("style")) {
        const std::string text = XmlTools::AttributeValue(found);
        // The index in this list becomes the style number, so the order must match the Style enum:
        // "left-to-right" is found at index 2, which is kLeftToRight.
        const char* const names[] = {"bottom-to-top", "top-to-bottom", "left-to-right", "right-to-left"};
        const auto known = std::find(std::begin(names), std::end(names), text);
        if (known == std::end(names))
            NV_THROW("Graduation component " + name + ": unknown style '" + text + "'.");
        style = static_cast<int32_t>(known - std::begin(names));
    }

    // Held by a unique_ptr until the last attribute is read, so an exception from one of the
    // evaluations below frees the component. The caller receives ownership through the raw
    // pointer.
    auto graduation = std::make_unique<GraduationComponent>(
        name, mapping, static_cast<float>(number("graduation-step", 0.1)), style);
    graduation->mPadding = static_cast<int32_t>(number("padding", 0.0));
    graduation->mMinDistance = static_cast<int32_t>(number("min-distance", 15.0));
    graduation->mFactor = static_cast<float>(number("factor", 1.0));
    return graduation.release();
}

// With a reference height of 200 and a current height of 300 a vertical scale gets 1.5. A
// collapsed axis gives 1 instead of 0, so padding and font height are never multiplied by zero.
float GraduationComponent::Scale() const
{
    if (mReferenceHeight == 0 || mReferenceWidth == 0)
        return 1.0f;
    const float s = IsVertical() ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                 : static_cast<float>(getWidth()) / static_cast<float>(mReferenceWidth);
    return s == 0.0f ? 1.0f : s;
}

void GraduationComponent::UpdateAfterChildrenLoading()
{
    ComputeTicks();
    mReferenceHeight = getHeight();
    mReferenceWidth = getWidth();
}

void GraduationComponent::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    ComputeTicks();
}

// Positions run from start to end along the axis, with the padding taken off at both sides.
// Example: height 200, padding 10, scale 1, bottom-to-top gives start 190, end 10 and usable 180;
// a value at curve position 0.5 lands on 190 - 90 = 100.
void GraduationComponent::ComputeTicks()
{
    mTicks.clear();
    const int32_t length = IsVertical() ? getHeight() : getWidth();
    const float s = Scale();
    const auto inner = static_cast<int32_t>(static_cast<float>(mPadding) * s);
    const auto doubled = static_cast<int32_t>(2.0f * static_cast<float>(mPadding) * s);
    const bool forward = mStyle == kTopToBottom || mStyle == kLeftToRight;
    const int32_t start = forward ? inner : length + inner - doubled;
    const int32_t end = forward ? length + inner - doubled : inner;
    const int32_t usable = length - doubled;

    const float lo = mMapping.PositionToValue(0.0f);
    const float hi = mMapping.PositionToValue(1.0f);
    // A curve may fall from a high value to a low one; the step must then be negative so that the
    // values still advance from start to end.
    const double step = lo > hi ? -std::abs(static_cast<double>(mStep)) : static_cast<double>(mStep);
    const double low = std::min(lo, hi);
    const double high = std::max(lo, hi);
    mTicks.push_back({start, lo * mFactor});

    // trunc rounds toward zero, so the multiple found may lie at or before the start of the curve;
    // the position test then moves it one step on. With step 0.1, a start of 0.25 gives 0.2 and
    // then 0.3, while -0.25 gives -0.2, which is already inside. The start itself is excluded
    // because its tick has been added above.
    double first = std::trunc(static_cast<double>(lo) / step) * step;
    if (mMapping.ValueToPosition(static_cast<float>(first)) <= 0.0f)
        first += step;
    if (first > low) {
        // Multiples of the step from the first one, so that no rounding accumulates.
        for (int64_t k = 0;; ++k) {
            const double v = first + static_cast<double>(k) * step;
            // Ends a rising range; the top value gets its own tick after the loop. A falling range
            // ends at the check of the next value against low.
            if (v >= high)
                break;
            const float p = mMapping.ValueToPosition(static_cast<float>(v));
            const auto offset = static_cast<int32_t>(static_cast<float>(usable) * p);
            const int32_t position = forward ? start + offset : start - offset;
            // The distance is measured from the last tick kept, not the last one tried. With a
            // minimum of 15 and multiples 10 pixels apart, every second one survives.
            if (mTicks.empty() || std::abs(position - mTicks.back().mPosition) > mMinDistance)
                mTicks.push_back({position, static_cast<float>(v) * mFactor});
            if (!(first + static_cast<double>(k + 1) * step > low))
                break;
        }
    }
    // The end tick has priority: a neighbour that is too close gives way to it. The size check
    // protects the start tick, so both ends remain even on a very short axis.
    if (mTicks.size() > 1 && std::abs(end - mTicks.back().mPosition) < mMinDistance)
        mTicks.pop_back();
    mTicks.push_back({end, hi * mFactor});
}

void GraduationComponent::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float s = Scale();
    juce::Font font = GetFont();
    g.setColour(mTextColour);
    if (!IsVertical()) {
        font.setHeight(font.getHeight() * s);
        g.setFont(font);
        for (const Tick& tick : mTicks) {
            g.fillRect(tick.mPosition, 0, 1, 2);
            const juce::String label(LabelOf(tick.mValue));
            // Rounded up so that the text box is not a fraction of a pixel narrower than the
            // label; half of it is then subtracted to centre the label on its tick.
            const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(label)));
            g.drawText(label, tick.mPosition - width / 2, 0, width, getHeight(), juce::Justification(mJustification),
                       false);
        }
        return;
    }
    const float a = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                         : 1.0f;
    // Read before the font is enlarged: the label box below multiplies this height by the ratio
    // itself, and the enlarged height would be scaled twice.
    const float fontHeight = font.getHeight();
    font.setHeight(fontHeight * s);
    g.setFont(font);
    const auto mark = static_cast<int>(a * 8.0f);
    // Left-justified labels have the marks on the left edge and start half a mark after them;
    // otherwise the marks sit on the right edge and labels begin at 0. At ratio 1 a mark is 8
    // pixels long, so 12 pixels are kept from the label width in both cases.
    const bool left = (mJustification & juce::Justification::left) != 0;
    const int markX = left ? 0 : getWidth() - mark;
    const int labelX = left ? mark + mark / 2 : 0;
    for (const Tick& tick : mTicks) {
        g.fillRect(markX, tick.mPosition, mark, 1);
        const int y = tick.mPosition - static_cast<int>(fontHeight * a * 0.5f);
        g.drawText(juce::String(LabelOf(tick.mValue)), labelX, y, getWidth() - mark - mark / 2,
                   static_cast<int>(fontHeight * a), juce::Justification(mJustification), false);
    }
}

} // namespace Norvane::JuceNorvaneLib

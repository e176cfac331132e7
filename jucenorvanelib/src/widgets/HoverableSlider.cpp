/*
 * Builds a knob from a skin element and switches between its two image strips as the pointer comes
 * and goes. The enter and exit handlers just change the name of the current strip and ask for a
 * repaint; PaintComponent then looks the image up by that name and the current frame. JUCE
 * consults hitTest to find the component under the pointer, so the circle tested there also
 * decides when the hover strip appears.
 */
#include "widgets/HoverableSlider.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "xml_tools.h"

#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// The slider is held by a unique_ptr while it is set up, so a throw on a skin error frees it. The
// final release() hands ownership to the caller as a raw pointer.
HoverableSlider* HoverableSlider::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    SliderAttributes attributes;
    ReadAttributes(attributes, node, builder);
    return CreateParamBoundWidget<HoverableSlider>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   auto slider = std::make_unique<HoverableSlider>(
                       name, attributes, context.mParameterControllerGenerator, params.mParamId);
                   if (!slider->SetImageStripAttribute(kImageAttribute, attributes.mImagePath))
                       NV_THROW("Can't find image strip " + attributes.mImagePath + " for slider " + name);

                   const ElementReader read{node, ElementReader::StyleOf(node, context), context};
                   const XmlAttribute* hover = read.Find(kHoverImageAttribute);
                   XmlTools::RequireAttribute(hover, __FILE__, __LINE__, kHoverImageAttribute, name);
                   // The attribute itself is required, but the result of loading its strip is
                   // ignored, unlike that of the normal strip above. Painting and GetScale cope
                   // with a hover strip that has no image.
                   slider->SetImageStripAttribute(kHoverImageAttribute,
                                                  ResolveConstant(XmlTools::AttributeValue(hover), context.mConstants));
                   if (read.Has("hit-radius")) {
                       // atof gives 0 for text that isn't a number, so such text fails the test
                       // below and the default factor of 1 stays.
                       const float factor = static_cast<float>(std::atof(read.Raw("hit-radius").c_str()));
                       if (factor > 0.0f)
                           slider->mHitRadiusFactor = factor;
                   }

                   // The component takes the size of the wider strip.
                   const int normalWidth = slider->GetImageStripAttribute(kImageAttribute, 1).getWidth();
                   const int hoverWidth = slider->GetImageStripAttribute(kHoverImageAttribute, 1).getWidth();
                   // Equal widths pick the hover strip. With 60 and 80 pixels the hover strip sets
                   // the size; a hover strip that did not load has width 0, so the normal one
                   // does.
                   slider->FitToImage(hoverWidth < normalWidth ? kImageAttribute : kHoverImageAttribute);
                   return slider;
               })
        .release();
}

void HoverableSlider::mouseEnter(const juce::MouseEvent& event)
{
    mCurrentImageAttribute = kHoverImageAttribute;
    Slider::mouseEnter(event);
    repaint();
}

void HoverableSlider::mouseExit(const juce::MouseEvent& event)
{
    mCurrentImageAttribute = kImageAttribute;
    Slider::mouseExit(event);
    repaint();
}

bool HoverableSlider::hitTest(int x, int y)
{
    const float halfW = static_cast<float>(getWidth()) * 0.5f;
    const float dy = static_cast<float>(y) - static_cast<float>(getHeight()) * 0.5f;
    const float dx = static_cast<float>(x) - halfW;
    // The factor scales the squared radius, not the radius: at a width of 80 the limit is 1600,
    // and a factor of 0.25 makes it 400, a radius of 20. Points exactly on the circle are outside.
    if (dy * dy + dx * dx >= halfW * halfW * mHitRadiusFactor)
        return false;
    return Slider::hitTest(x, y);
}

float HoverableSlider::GetScale()
{
    const juce::Image normal = GetImageStripAttribute(kImageAttribute, mCurrentFrame);
    const juce::Image hover = GetImageStripAttribute(kHoverImageAttribute, mCurrentFrame);
    // A hover strip that did not load has no width: the normal strip fills the knob.
    if (!normal.isValid() || !hover.isValid() || hover.getWidth() <= 0)
        return 1.0f;
    return static_cast<float>(normal.getWidth()) / static_cast<float>(hover.getWidth());
}

void HoverableSlider::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    juce::Image image = GetImageStripAttribute(mCurrentImageAttribute, mCurrentFrame);
    // Without a hover strip the knob shows its normal strip while hovered.
    if (!image.isValid())
        image = GetImageStripAttribute(kImageAttribute, mCurrentFrame);
    if (!image.isValid() || w <= 0 || h <= 0)
        return;
    juce::Rectangle<int> area(0, 0, w, h);
    if (mCurrentImageAttribute == kImageAttribute) {
        const float k = GetScale();
        // Centres the scaled strip: for w = 80 and k = 0.75 it starts at x = 10 and is 60 wide.
        area = {static_cast<int>(static_cast<float>(w) * (1.0f - k) * 0.5f),
                static_cast<int>(static_cast<float>(h) * (1.0f - k) * 0.5f), static_cast<int>(static_cast<float>(w) * k),
                static_cast<int>(static_cast<float>(h) * k)};
    }
    // With fill set, drawImage uses the image's alpha as a mask for the current colour or brush
    // instead of drawing its pixels.
    const auto draw = [&](bool fill) {
        g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                    image.getHeight(), fill);
    };
    draw(false);
    // The overlay leaves its brush in g, and the masked draw limits it to the knob's shape. This
    // has to come before setColour replaces that brush.
    if (MidiAssignable* assignable = CurrentMidiAssignable(); assignable && assignable->PaintOverlay(g))
        draw(true);
    g.setColour(mForegroundColour);
    draw(true);
}

} // namespace Norvane::JuceNorvaneLib

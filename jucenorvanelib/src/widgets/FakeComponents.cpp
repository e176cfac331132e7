/*
 * Repaints live widgets from their own sources. FakeSlider asks its slider for style, frame count
 * and images at each paint, so only the value shown is its own, while FakeComponent passes its
 * Graphics on to the source's PaintComponent. GetSourceValue reads the live slider and leaves
 * mCurrentValue alone.
 */
#include "widgets/FakeComponents.h"

#include "widgets/Slider.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

std::string FakeName(const SmartComponent* source)
{
    return "Fake " + (source ? source->getName().toStdString() : std::string());
}

} // namespace

FakeSlider::FakeSlider(SmartComponent* source) : SmartComponent(FakeName(source)), mSourceSlider(source) {}

FakeSlider::~FakeSlider()
{
    EndLife();
}

float FakeSlider::GetSourceValue() const
{
    auto* slider = dynamic_cast<Slider*>(mSourceSlider.Get());
    // An unbound slider is caught before its controller is asked for, and reads as the midpoint.
    if (!slider || slider->GetBindings().empty())
        return 0.5f;
    const float value = slider->GetParameterController(-1).GetValue();
    return slider->IsStyleReverse() ? 1.0f - value : value;
}

void FakeSlider::PaintComponent(juce::Graphics& g)
{
    auto* slider = dynamic_cast<Slider*>(mSourceSlider.Get());
    if (!slider)
        return;
    const int style = slider->GetStyle();
    const int frames = slider->GetFrameCount();
    const int w = getWidth();
    const int h = getHeight();
    const float v = mCurrentValue;
    const bool fader = style == kVerticalFader || style == kHorizontalFader;
    if (style == kRotaryKnob || (fader && frames > 0)) {
        // The product reaches the frame count at v = 1, hence the clamp: with 31 frames, 0.5 gives
        // 15 and 1.0 gives 31, cut to 30. The strip is then asked for frame + 1, here 1 to 31.
        const int frame =
            frames > 0 ? std::max(0, std::min(static_cast<int>(static_cast<float>(frames) * v), frames - 1)) : 0;
        const juce::Image image = slider->GetImageStripAttribute(Slider::kImageAttribute, frame + 1);
        if (image.isValid())
            g.drawImage(image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    // A fader gets this far only when it has no frames; its image is then the cap alone.
    if (!fader)
        return;
    const juce::Image* image = slider->GetImageAttribute(Slider::kImageAttribute);
    if (!image || !image->isValid())
        return;
    const auto iw = static_cast<float>(image->getWidth());
    const auto ih = static_cast<float>(image->getHeight());
    if (style == kVerticalFader) {
        // The cap fills the width and keeps its proportions, and the rest of the height is its
        // travel. A 20 x 10 image in a 40 x 100 widget gives a cap 20 high, with y running from 80
        // at v = 0 to 0 at v = 1.
        const int thumb = static_cast<int>(ih * static_cast<float>(w) / iw);
        const int y = static_cast<int>((1.0f - v) * static_cast<float>(h - thumb));
        g.drawImage(*image, 0, y, w, thumb, 0, 0, image->getWidth(), image->getHeight());
    } else {
        const int thumb = static_cast<int>(iw * static_cast<float>(h) / ih);
        const int x = static_cast<int>(v * static_cast<float>(w - thumb));
        g.drawImage(*image, x, 0, thumb, h, 0, 0, image->getWidth(), image->getHeight());
    }
}

FakeComponent::FakeComponent(SmartComponent* source) : SmartComponent(FakeName(source)), mSourceComponent(source) {}

FakeComponent::~FakeComponent()
{
    EndLife();
}

void FakeComponent::PaintComponent(juce::Graphics& g)
{
    if (SmartComponent* source = mSourceComponent.Get())
        source->PaintComponent(g);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI

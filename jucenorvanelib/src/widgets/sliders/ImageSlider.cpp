/*
 * Draws a slider as one frame of an image strip, with an optional second strip for a marker.
 * ReadViewAttributes loads the strips and settles the frame counts and marker geometry that the
 * other methods rely on. Model updates and changes of the painted binding go through CurrentFrame
 * into mCurrentImage, which PaintComponent draws and hitTest samples, so both work on the same
 * picture. The marker takes its frame from the position handed to PaintThumb instead. Frames are
 * numbered from 1.
 */
#include "widgets/sliders/SliderSkin.h"
#include "widgets/sliders/SliderViews.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "dialogs/NameRules.h"

#include "PathTools.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The frame count a strip's file name ends with ("knob_64.png" gives 64);
// false when the text after the last "_" is no integer.
bool CountFromFileName(const std::string& path, int& count)
{
    const std::string stem = RemoveExtension(path);
    const size_t underscore = stem.rfind('_');
    // Without an underscore the whole stem is tried, so "64.png" also gives 64. On failure count
    // keeps its old value.
    const std::string tail = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    if (!IsIntegerString(tail))
        return false;
    count = std::stoi(tail);
    return true;
}

// The extension with its dot, from the last "." of the file name.
std::string ExtensionOf(const std::string& path)
{
    const std::string stem = RemoveExtension(path);
    return stem.size() < path.size() ? path.substr(stem.size()) : path;
}

} // namespace

int ImageSlider::FrameForValue(float value, int count)
{
    if (count <= 0)
        return 1;
    const float scaled = std::trunc(static_cast<float>(count) * value);
    int index = 0;
    if (scaled > 0.0f)
        index = scaled >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(scaled);
    return index + 1;
}

void ImageSlider::ReadViewAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = SliderSkin::StyleOf(node, builder);
    const std::string name = getName().toStdString();
    const auto integer = [&](const char* key, double defaultValue) {
        return TruncateToInt(GetDoubleAttribute(key, node, style, defaultValue, context.mNumericConstants, kNoMaximum));
    };

    const std::string path = GetMandatoryStringAttribute("image", node, style, context.mConstants, name);
    // -1 stands for an absent attribute, so the count then comes from the file name. It must be
    // settled before FitToImage, which chooses its sizing method by mNbImages.
    const int count = integer("image-nb", -1);
    if (count != -1)
        mNbImages = count;
    else if (!CountFromFileName(path, mNbImages))
        XmlTools::RequireAttribute(static_cast<const XmlAttribute*>(nullptr), SliderSkin::kViewsSource, 515, "image-nb",
                                   name);
    if (!SetImageStripAttribute("image", path))
        SliderSkin::ThrowViewError("Can't find image strip " + path + " for slider " + name, 521);
    FitToImage("image");

    const std::string markerPath = GetStringAttribute("marker-image", node, style, "", context.mConstants);
    if (markerPath.empty())
        return;
    const int markerCount = integer("marker-image-nb", -1);
    if (markerCount != -1)
        mNbMarkerImages = markerCount;
    else if (!CountFromFileName(markerPath, mNbMarkerImages))
        XmlTools::RequireAttribute(static_cast<const XmlAttribute*>(nullptr), SliderSkin::kViewsSource, 539,
                                   "marker-image-nb", name);
    if (!SetImageStripAttribute("marker-image", markerPath))
        SliderSkin::ThrowViewError("Can't find marker image strip " + markerPath + " for slider " + name, 545);
    mMarkerX = integer("marker-x", 0);
    mMarkerY = integer("marker-y", 0);
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    // The marker's default size is read from its first frame's file: "dot_8.png" looks for
    // "dot_81.png". The two attributes below override width and height separately.
    const std::string firstFrame = images.ResolveImagePath(RemoveExtension(markerPath) + "1" + ExtensionOf(markerPath));
    if (!firstFrame.empty())
        NorvaneImageManager::ReadImageFileSize(firstFrame, mMarkerW, mMarkerH);
    mMarkerW = integer("marker-w", mMarkerW);
    mMarkerH = integer("marker-h", mMarkerH);
}

// Only a dimension that is still zero or less is taken from the frame: a 40 by 0 slider with a 64
// by 64 frame becomes 40 by 64. Frame 1 sets the size for the whole strip.
void ImageSlider::FitToImage(const std::string& attribute)
{
    if (mNbImages < 2) {
        SmartComponent::FitToImage(attribute);
        return;
    }
    const juce::Image frame = GetImageStripAttribute("image", 1);
    if (!frame.isValid())
        return;
    setBounds(getX(), getY(), getWidth() <= 0 ? frame.getWidth() : getWidth(),
              getHeight() <= 0 ? frame.getHeight() : getHeight());
}

// Both axes follow the height ratio, so a change of width alone neither moves nor stretches the
// marker. With a loaded height of 100 and a height of 150, a marker x of 10 becomes 15; fractions
// are cut off.
juce::Rectangle<int> ImageSlider::GetMarkerBounds() const
{
    // A slider that had no height when it was laid out keeps its design size.
    const float scale = mLoadedHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mLoadedHeight) : 1.0f;
    return {
        static_cast<int>(static_cast<float>(mMarkerX) * scale), static_cast<int>(static_cast<float>(mMarkerY) * scale),
        static_cast<int>(static_cast<float>(mMarkerW) * scale), static_cast<int>(static_cast<float>(mMarkerH) * scale)};
}

void ImageSlider::PaintImage(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h,
                             juce::Colour overlay)
{
    if (!image.isValid())
        return;
    const int iw = image.getWidth();
    const int ih = image.getHeight();
    // JUCE draws this with the opacity of the colour currently set on g, so callers set that
    // colour first.
    g.drawImage(image, x, y, w, h, 0, 0, iw, ih);
    const auto tint = [&](juce::Colour colour) {
        g.setColour(colour);
        // The final true fills the image's alpha shape with the current colour, so transparent
        // pixels stay untinted. Tints stack in call order, later ones covering earlier ones.
        g.drawImage(image, x, y, w, h, 0, 0, iw, ih, true);
    };
    if (overlay.getAlpha() != 0)
        tint(overlay);
    if (isEnabled() && isMouseOver(false) && mHoverColour.getAlpha() > 0)
        tint(mHoverColour);
    if (mForegroundColour.getAlpha() != 0)
        tint(mForegroundColour);
    if (!isEnabled() && mDisableColour.getAlpha() != 0)
        tint(mDisableColour);
}

void ImageSlider::PaintComponent(juce::Graphics& g)
{
    if (mNbImages < 1)
        return;
    // Opaque white keeps the frame at full opacity, whatever colour was set before.
    g.setColour(juce::Colours::white);
    const MidiAssignable* state = GetPaintedMidiAssignable();
    const juce::Colour overlay = state ? state->GetOverlayColour() : juce::Colours::transparentWhite;
    PaintImage(g, GetImageStripAttribute("image", mCurrentImage), 0, 0, getWidth(), getHeight(), overlay);
}

bool ImageSlider::hitTest(int x, int y)
{
    if (mNoAlphaHitTest)
        return true;
    const juce::Image image = GetImageStripAttribute("image", mCurrentImage);
    // The size test also guards the divisions below. With no usable image the whole rectangle
    // takes the mouse.
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    // Maps the point to image pixels: a 128 pixel wide frame on a 64 pixel wide slider turns x 10
    // into 20.
    const int px = static_cast<int>(static_cast<double>(image.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(image.getHeight()) / getHeight() * y);
    // Pixels under about a quarter opacity let the mouse through.
    return image.getPixelAt(px, py).getAlpha() > 63;
}

int ImageSlider::CurrentFrame()
{
    float v = GetPaintedController().GetValue();
    if (mReverse)
        v = 1.0f - v;
    return FrameForValue(v, mNbImages);
}

void ImageSlider::SetParamIdxToPaint(size_t bindingIndex)
{
    // The base call comes first because CurrentFrame reads the controller of the painted binding.
    ISlider::SetParamIdxToPaint(bindingIndex);
    const int frame = CurrentFrame();
    if (frame != mCurrentImage) {
        mCurrentImage = frame;
        repaint();
    }
}

void ImageSlider::UpdateViewFromModel(int32_t paramId)
{
    if (paramId != GetPaintedParamId())
        return;
    if (mNbImages == 0) {
        mCurrentImage = 1;
        repaint();
        return;
    }
    const int frame = CurrentFrame();
    // Small value changes often stay within a frame and cost no repaint: with 64 frames, 0.500 and
    // 0.505 both give frame 33.
    if (frame != mCurrentImage) {
        mCurrentImage = frame;
        repaint();
    }
}

void ImageSlider::PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour)
{
    if (mNbMarkerImages <= 0)
        return;
    // Only the alpha of this colour affects the marker image, as its opacity.
    g.setColour(colour);
    const juce::Rectangle<int> bounds = GetMarkerBounds();
    PaintImage(g, GetImageStripAttribute("marker-image", FrameForValue(position, mNbMarkerImages)), bounds.getX(),
               bounds.getY(), bounds.getWidth(), bounds.getHeight(), overlayColour);
}

// The marker's rectangle doesn't depend on the value, only its frame does, so the range is
// ignored.
void ImageSlider::RepaintValueArea(float, float)
{
    repaint(GetMarkerBounds());
}

} // namespace Norvane::JuceNorvaneLib

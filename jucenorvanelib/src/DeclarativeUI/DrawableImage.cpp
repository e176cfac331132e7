/*
 * Reads a picture drawable from the skin and paints it in layers. Parsing runs the shared drawable
 * attributes first, then resolves the image name to a path; painting turns that path into pixels
 * through the image manager's cache. The two stages meet only in the drawable's fields, so a
 * picture that cannot be loaded shows up at paint time as a missing layer, not as an error.
 */
#include "DeclarativeUI/DrawableImage.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "xml_tools.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

bool DrawableImage::SetImage(const std::string& imageName)
{
    if (imageName.empty()) {
        mImagePath.clear();
        return true;
    }
    // The lookup writes to a local, so a failed search cannot disturb the stored path.
    std::string path;
    if (!NorvaneImageManager::GetInstance().FindImageFile(imageName, path, false, false))
        return false;
    mImagePath = path;
    return true;
}

void DrawableImage::GetDrawableImageAttribute(const XmlNode* element, DrawableImage& drawable,
                                              UIBuilderContext& context)
{
    ADrawable::GetDrawableAttribute(element, drawable, context, false);
    const XmlNode* style =
        GetPredefinedStyle(element->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    if (const XmlAttribute* image = FindAttribute("bg-image", element, style))
        drawable.SetImage(ResolveConstant(XmlTools::AttributeValue(image), context.mConstants));
    if (const XmlAttribute* colour = FindAttribute("fg-color", element, style))
        drawable.mFgColour = AColour::GetColourAttribute(colour, context);
}

void DrawableImage::Draw(juce::Graphics& g)
{
    DrawBackground(g, false, false, NoColour, false);
    DrawImage(g);
    // Has to follow the picture to lie over it; an opaque colour would hide the picture
    // completely.
    if (mFgColour != NoColour)
        DrawBackground(g, false, false, mFgColour, false);
    if (mBorder)
        DrawOutline(g, mBorderColour, GetOutlineThickness());
    DrawText(g);
}

void DrawableImage::DrawImage(juce::Graphics& g)
{
    if (mImagePath.empty())
        return;
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    juce::Image* image = images.FindCachedImage(mImagePath);
    // A cache miss triggers one reload and a second lookup. If that fails too, only the picture is
    // skipped, and Draw goes on with outline and text.
    if (!image) {
        images.ReloadImage(mImagePath);
        image = images.FindCachedImage(mImagePath);
    }
    if (!image || !image->isValid())
        return;
    const float areaWidth = static_cast<float>(mAreaWidth);
    const float areaHeight = static_cast<float>(mAreaHeight);
    // The whole source image is stretched to the target rectangle, so its proportions are not
    // kept. Positions and sizes are cut to whole pixels.
    g.drawImage(*image, static_cast<int>(areaWidth * mRelX), static_cast<int>(areaHeight * mRelY),
                static_cast<int>(areaWidth * mRelW), static_cast<int>(areaHeight * mRelH), 0, 0, image->getWidth(),
                image->getHeight());
}

} // namespace Norvane::JuceNorvaneLib

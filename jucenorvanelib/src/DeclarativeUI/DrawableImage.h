#pragma once
// A picture placed at relative bounds inside a widget, with the drawable's
// background, outline and text around it and an optional colour laid over the
// picture: the skin's "drawable-image".
//
// The picture is looked up in the image manager at every draw, never kept:
// a skin or size change reloads the manager's images, and the next paint
// shows the new one.
#include "DeclarativeUI/Drawable.h"

namespace Norvane::JuceNorvaneLib {

class DrawableImage : public ADrawable {
  public:
    explicit DrawableImage(std::string name) : ADrawable(std::move(name)) {}
    DrawableImage(const DrawableImage&) = default;
    DrawableImage& operator=(const DrawableImage&) = default;

    // Background, picture, overlay colour, outline, text.
    void Draw(juce::Graphics& g) override;

    // An empty name is stored (no picture) and gives true. Otherwise the
    // image manager resolves the name to one file; the path is stored on
    // success and left as it was on failure, without a message.
    bool SetImage(const std::string& imageName);

    // The drawable attributes with bounds, then "bg-image" and "fg-color".
    static void GetDrawableImageAttribute(const DeclarativeUI::XmlNode* element, DrawableImage& drawable,
                                          DeclarativeUI::UIBuilderContext& context);

    // The picture as the image manager resolved it; empty: none.
    std::string mImagePath;
    // Laid over the picture; NoColour: none.
    juce::Colour mFgColour = NoColour;

  private:
    void DrawImage(juce::Graphics& g);
};

} // namespace Norvane::JuceNorvaneLib

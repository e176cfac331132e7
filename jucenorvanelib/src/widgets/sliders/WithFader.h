/*
 * Adds a cap to a slider that is both drawn and used as the hit area for presses. Init settles the
 * cap's length and look, and Paint and OnMouseEvent both derive its rectangle from that length,
 * the current design scale and a value. A press beside the cap only sets the value and lets the
 * slider go on with the same press, so the drag continues from the new place. Painting and
 * dragging rely on Init having found a usable length or thrown.
 */
#pragma once
// Slider feature: a fader cap drawn at the painted value, as an image
// ("fader-image") or a filled rectangle ("fader-color", optionally glowing),
// "fader-size" design pixels long (else the image's length); a press beside
// the cap moves the value there ("jump-to-mouse", on by default); vertical
// faders over stepped parameters drag at 1 / (2 x height) per pixel.
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "Params/XmlDocument.h"
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace Norvane::JuceNorvaneLib {

// The class reaches its slider through GetSlider, so Derived must supply the value, edit, image
// and thumb calls used here.
template <typename Derived> class WithFader : public SliderFeature<WithFader<Derived>, Derived> {
  public:
    static inline const std::string kFaderImage = "fader-image";
    static inline const std::string kFaderSize = "fader-size";
    static inline const std::string kFaderColor = "fader-color";
    static inline const std::string kFaderGlow = "fader-glow";
    static inline const std::string kJumpToMouse = "jump-to-mouse";

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        using namespace DeclarativeUI;
        Derived& slider = this->GetSlider();
        UIBuilderContext& context = builder.GetContext();
        const XmlNode* style = SliderSkin::StyleOf(node, builder);
        const std::string path = GetStringAttribute(kFaderImage, node, style, "", context.mConstants);
        // The default of 0 stands for "not given" and makes Init take the length from the image
        // further down.
        const double size =
            GetDoubleAttribute(kFaderSize, node, style, 0.0, context.mNumericConstants, static_cast<double>(FLT_MAX));
        // A size that is no number ("0/0") would make the cap's pixel size undefined.
        if (!std::isfinite(size))
            throw CException("Fader " + name + " has an invalid fader-size", SliderSkin::kFeaturesSource, __LINE__);
        mFaderSize = static_cast<float>(size);
        if (!path.empty()) {
            if (!slider.LoadImageStripAttribute(kFaderImage, path, true))
                throw CException("Fader image " + path + " doesn't exists.", SliderSkin::kFeaturesSource, 99);
        } else if (mFaderSize == 0.0f) {
            // Without an image there is nothing to take a length from, so a size of 0 can't be
            // resolved.
            throw CException("Fader " + name + " needs a fader-image or a fader-size", SliderSkin::kFeaturesSource,
                             102);
        }
        // Only a fader with an image gets here with a size of 0, as the other case has thrown.
        if (mFaderSize == 0.0f) {
            int width = 0;
            int height = 0;
            if (!slider.GetImageAttributeSize(kFaderImage, width, height))
                throw CException("Can't get size of image: " + path, SliderSkin::kFeaturesSource, 109);
            // The length runs along the travel: the image's height for a vertical slider, its
            // width for a horizontal one. A 30 by 60 image gives 60 when vertical.
            mFaderSize = static_cast<float>(slider.mOrientation != 0 ? height : width);
        }
        mFaderColour = AColour::GetOptionalColourAttribute(kFaderColor, node, style, mFaderColour, context.mConstants);
        if (const XmlAttribute* jump = FindAttribute(kJumpToMouse, node, style))
            mJumpToMouse = XmlTools::ReadBoolAttribute(jump, name, &context.mConstants);
        if (const XmlAttribute* glow = FindAttribute(kFaderGlow, node, style))
            mFaderGlow = XmlTools::ReadBoolAttribute(glow, name, &context.mConstants);
    }

    void Paint(juce::Graphics& g)
    {
        Derived& slider = this->GetSlider();
        const float scale = SliderFeatureSupport::DesignScale(slider);
        // A negative result means there is no position for this binding, and the slider's own
        // normalized value is used instead.
        float value = SliderFeatureSupport::BindingPosition(slider, static_cast<int>(slider.mParamIdxToPaint));
        if (value < 0.0f)
            value = slider.GetNormalizedValue(-1);
        const juce::Rectangle<float> rect = slider.GetThumbBounds(value, ThumbSize(scale));
        MidiAssignable* assignable = slider.GetPaintedMidiAssignable();
        // An image takes priority; colour and glow are then ignored.
        if (juce::Image* image = slider.GetImageAttribute(kFaderImage)) {
            DrawFaderImage(g, rect, *image, assignable);
            return;
        }
        // Zero is the default and means that no colour was set. Nothing is drawn then, not even
        // the overlay.
        if (mFaderColour.getARGB() == 0)
            return;
        FillFaderRect(g, rect, scale, assignable);
    }

    // Never consumes: the base's press follows from the value set here.
    bool OnMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId)
    {
        if (kind != MouseDown || !mJumpToMouse)
            return false;
        Derived& slider = this->GetSlider();
        // No jump while the learn overlay shows or when the press is for a parameter other than
        // the painted one.
        if (SliderFeatureSupport::ShowsLearnOverlay(slider, paramId) || paramId != slider.GetPaintedParamId())
            return false;
        // The cap's rectangle is computed for the value before the press, as the user saw it when
        // pressing.
        const juce::Rectangle<float> thumb =
            slider.GetThumbBounds(slider.GetNormalizedValue(-1), ThumbSize(SliderFeatureSupport::DesignScale(slider)));
        const int x = event.x;
        const int y = event.y;
        // Left and top edges belong to the cap, right and bottom ones don't. A press on the cap
        // must not move it, or it would shift under the mouse at the start of each drag.
        if (static_cast<float>(x) >= thumb.getX() && static_cast<float>(y) >= thumb.getY() &&
            static_cast<float>(x) < thumb.getRight() && static_cast<float>(y) < thumb.getBottom())
            return false;
        // At least 1, so that a slider without a size yet can't cause a division by zero.
        const float width = static_cast<float>(std::max(1, slider.getWidth()));
        const float height = static_cast<float>(std::max(1, slider.getHeight()));
        // Screen y grows downwards, so the vertical case is inverted: y = 50 in a height of 200
        // gives 0.75, while x = 50 in a width of 200 gives 0.25.
        const float position = slider.mOrientation == 0 ? static_cast<float>(x) / width
                                                        : std::clamp(1.0f - static_cast<float>(y) / height, 0.0f, 1.0f);
        // The edit must be open before the value is written, so that the jump belongs to the same
        // gesture as the drag that follows.
        slider.EnsureGestureEdit(paramId);
        slider.SetGuiValue(position, paramId);
        return false;
    }

    float GetCustomSensitivity(const juce::MouseEvent& event, int32_t paramId)
    {
        // With the fine modifier held, this feature offers no sensitivity of its own, so the
        // stepped rule below can't override fine dragging.
        if (SliderFeatureSupport::FineModifier(event))
            return SliderComposition::kNoSensitivity;
        Derived& slider = this->GetSlider();
        // At a height of 100 each pixel moves the value by 0.005, so the full range takes 200
        // pixels, twice the slider's height.
        if (slider.mOrientation == 1 && slider.GetParamNbValues(paramId) > 0 && slider.getHeight() > 0)
            return 1.0f / (2.0f * static_cast<float>(slider.getHeight()));
        return SliderComposition::kNoSensitivity;
    }

    // Length along the travel in design pixels; multiply by the design scale before using it on
    // screen, as ThumbSize does.
    float mFaderSize = 0.0f;
    juce::Colour mFaderColour{0x00000000u};
    bool mFaderGlow = false;
    bool mJumpToMouse = true;

  private:
    // The fraction is dropped: a size of 15 at a scale of 1.5 gives 22.
    int ThumbSize(float scale) const { return static_cast<int>(scale * mFaderSize); }

    void DrawFaderImage(juce::Graphics& g, juce::Rectangle<float> rect, const juce::Image& image,
                        MidiAssignable* assignable)
    {
        // Grown outwards to whole pixels, so an edge at 10.4 moves to 10 and one at 20.2 to 21.
        const juce::Rectangle<float> target = rect.getSmallestIntegerContainer().toFloat();
        // Images are drawn with the opacity of the current colour, so an opaque one is set first.
        g.setColour(juce::Colours::white);
        g.drawImage(image, target);
        // The last argument uses the image as a mask for the current brush, so the overlay follows
        // the cap's shape and leaves its transparent parts alone.
        if (assignable && assignable->PaintOverlay(g))
            g.drawImage(image, target, juce::RectanglePlacement::stretchToFit, true);
    }

    void FillFaderRect(juce::Graphics& g, juce::Rectangle<float> rect, float scale, MidiAssignable* assignable)
    {
        // The glow goes first, so that the solid rectangle covers its middle. Its size grows with
        // the design scale.
        if (mFaderGlow) {
            juce::Path path;
            path.addRectangle(rect);
            ALookAndFeel::GetInstance().DrawGlowingPath(g, path, 1.0f, scale * 17.0f, mFaderColour);
        }
        g.setColour(mFaderColour);
        g.fillRect(rect);
        if (assignable && assignable->PaintOverlay(g))
            g.fillRect(rect);
    }
};

} // namespace Norvane::JuceNorvaneLib

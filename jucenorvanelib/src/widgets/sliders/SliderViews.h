#pragma once
// The visual bases of the slider family, one per skin view name:
//   "softbar"          SoftBar: a flat track with the value as a filled part
//   "softknob"         SoftKnob: a vector ring with the value as an arc
//   "imageslider"      ImageSlider: one frame of an image strip per value
//   "textslider"       TextSlider: the value as text, with typed entry
//   "imagetextslider"  ImageTextSlider: a sign and two digits cut from a strip
// Each also gives the behaviour features their drawing primitives (value
// range, thumb or marker, repaint area, thumb bounds). Editing is ISlider's.
//
// Skin errors are CException. Message thread only.
#include "widgets/sliders/ISlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Norvane::JuceNorvaneLib {

class SoftBar : public ISlider {
  public:
    static constexpr std::string_view ViewName = "softbar";
    static constexpr std::string_view TypeName = "";

    using ISlider::ISlider;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    juce::Rectangle<float> GetThumbBounds(float position, int thumbSize) override;
    void PaintValueRange(juce::Graphics& g, float start, float length, juce::Colour colour,
                         juce::Colour overlayColour) override;
    void PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour) override;
    void RepaintValueArea(float from, float to) override;
    void ReadViewAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder) override;

    // The track rectangle at the current size.
    juce::Rectangle<float> GetTrackBounds() const;

    // Pixels (or negative total margins) until the layout step, fractions of
    // the component's size afterwards.
    float mInnerWidth = 1.0f;
    float mInnerHeight = 1.0f;
    bool mBipolar = false;
    bool mFullPosition = true;

  private:
    juce::Rectangle<float> GetValueLineBounds(float value) const;
};

class SoftKnob : public ISlider {
  public:
    static constexpr std::string_view ViewName = "softknob";
    static constexpr std::string_view TypeName = "";

    using ISlider::ISlider;

    void PaintComponent(juce::Graphics& g) override;
    juce::Rectangle<float> GetThumbBounds(float position, int thumbSize) override;
    void PaintValueRange(juce::Graphics& g, float start, float length, juce::Colour colour,
                         juce::Colour overlayColour) override;
    void PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour) override;
    void RepaintValueArea(float from, float to) override;
    void ReadViewAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder) override;

    // The ring's outer radius: half the smaller side less 2 pixels.
    float GetRadius() const;
    // Angle of a position, 0 at the top, clockwise, held to the sweep.
    float GetAngle(float position) const;

    // Half of the sweep, in radians (153 degrees).
    float mAngle = 0.85f * juce::MathConstants<float>::pi;
    float mRingThickness = 0.4f;
    float mInnerRingThickness = 0.133f;
    bool mBipolar = false;

  private:
    void PaintRing(juce::Graphics& g, float start, float length, juce::Colour colour, float radiusFactor,
                   float thickness);
    void BuildPointer(float value, juce::Path& path, juce::AffineTransform& transform) const;
};

class ImageSlider : public ISlider {
  public:
    static constexpr std::string_view ViewName = "imageslider";
    static constexpr std::string_view TypeName = "";

    using ISlider::ISlider;

    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;
    void FitToImage(const std::string& attribute) override;
    void SetParamIdxToPaint(size_t bindingIndex) override;
    void PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour) override;
    void RepaintValueArea(float from, float to) override;
    void ReadViewAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // Frame number (from 1) of a value among count frames.
    static int FrameForValue(float value, int count);
    // The marker rectangle, scaled with the height since loading.
    juce::Rectangle<int> GetMarkerBounds() const;

    int mNbImages = 1;
    int mCurrentImage = 0;
    int mNbMarkerImages = 0;
    int mMarkerX = 0;
    int mMarkerY = 0;
    int mMarkerW = 0;
    int mMarkerH = 0;

  protected:
    // The image, then its tints (overlay, hover, foreground, disabled).
    void PaintImage(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h, juce::Colour overlay);
    // Frame of the painted value; 1 without frames.
    int CurrentFrame();
};

class TextSlider : public ISlider, public juce::TextEditor::Listener {
  public:
    static constexpr std::string_view ViewName = "textslider";
    static constexpr std::string_view TypeName = "";

    enum ItemsOrder : int { Unsorted = 0, Ascending = 1, Descending = 2 };

    // The characters a typed value may hold.
    static constexpr const char* kNumberCharacters = "-0.123456789";

    using ISlider::ISlider;
    ~TextSlider() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void SetParamIdxToPaint(size_t bindingIndex) override;
    void ReadViewAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder) override;
    bool InterceptMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId) override;
    void UpdateViewFromModel(int32_t paramId) override;
    // What the field shows (the skin's value text format first).
    std::string GetShownValueText() override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    void AnalyseItems();
    void SetEditing(bool editing);
    // The text the painted value shows.
    std::string ValueText();
    juce::TextEditor* GetEditor() const { return mTextEditor.get(); }

    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    bool mAdaptPrecision = false;
    int mPrecisionDisplayed = 3;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    bool mIsEditing = false;
    bool mEntryArmed = false;
    bool mItemsAreNumeric = false;
    ItemsOrder mItemsOrder = Unsorted;
    std::map<float, std::string> mTextForValue;
    // "text-for-range": each text-for-value entry names the value from which
    // its text applies, up to the next entry (a switch's positions as the
    // engine decodes them), not that value alone.
    bool mTextForRange = false;

  private:
    // The position a typed value selects; false when it selects nothing.
    bool TypedPosition(float typed, float& position);
};

class ImageTextSlider : public ImageSlider {
  public:
    static constexpr std::string_view ViewName = "imagetextslider";
    static constexpr std::string_view TypeName = "";

    using ImageSlider::ImageSlider;

    // The whole rectangle: no strip frame stands for the slider's shape.
    bool hitTest(int x, int y) override { return true; }
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ReadViewAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // The strip frames (from 0: digits 0 to 9, then 10 and 11) of the sign,
    // middle and units glyphs of an item text; -1 for none.
    struct Glyphs {
        int mSign = -1;
        int mMiddle = -1;
        int mUnits = -1;
    };
    static Glyphs GlyphsForText(const std::string& text);

    float mDigitHeightRatio = 1.0f;
};

} // namespace Norvane::JuceNorvaneLib

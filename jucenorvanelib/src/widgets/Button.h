#pragma once
// The skin's button: a toggle or momentary button showing one of five state
// images (on, off, their hover forms, disabled), a caption and optionally an
// icon glyph of an icon font beside, above or below the caption. Each state
// may change the caption, the glyph and the text, background, border and hover
// colours. The common look (caption, font, colours, background image) comes
// from the smart component's attribute reader, which the builder runs after
// the creator; UpdateAfterChildrenLoading takes that look as the "off" look.
//
// Signals: "ToggleStateChanged" (int state), "ToggleStateChangedInverted"
// (int !state), "ToggleOn", "ToggleOff", "ToggleStatus" (int state; at the end
// of every SetToggleState and once the interface is built).
// Slots: "SwitchOn", "SwitchOff", "InverseToggleState", "ChangeToggleState"
// (int), "SetTextColorInactive", "SetTextColorActive",
// "SetBackgroundColorInactive" (string, ARGB hexadecimal).
// Listeners hear onSmartComponentToggled after every change of the state.
//
// The base of every clickable widget of the interface. Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

// What a button element says about its states; read by GetToggleAttribute.
struct ButtonToggleAttributes {
    std::string mImageOn;
    std::string mImageHoverOn;
    std::string mImageOff;
    std::string mImageDisable;
    std::string mImageHoverOff;
    bool mToggle = true;
    bool mTriggerOnMouseDown = false;
    bool mRightClickOnly = false;
    juce::Colour mTextColourActive = NoColour;
    juce::Colour mTextColourHover = NoColour;
    juce::Colour mBackgroundActive = NoColour;
    juce::Colour mBorderActive = NoColour;
    juce::Colour mBorderHover = NoColour;
    juce::Colour mHoverActive = NoColour;
    std::string mTextActive;
    std::string mIconTextActive;
};

// The icon of an icon button and its layout.
struct ButtonIconAttributes {
    bool mHasIcon = false;
    // UTF-8, characters of the icon font.
    std::string mIconText;
    std::string mIconFontName;
    juce::Font mIconFont;
    float mIconSizeRead = 0.0f;
    // Pixels until the first layout, then a fraction of the button width; 0:
    // the height of the caption's font.
    float mIconSize = 0.0f;
    // Pixels, computed by the layout.
    int mIconX = 0;
    int mIconY = 0;
    int mIconWidth = 0;
    int mIconHeight = 0;
    // -1 = unset; pixels until the first layout, then fractions of the width.
    float mMarginBefore = -1.0f;
    float mMarginAfter = -1.0f;
    bool mVerticalIcon = false;
    bool mTextBeforeIcon = false;
    // False while the margins still hold pixels.
    bool mMarginsRelative = true;
};

class Button : public DeclarativeUI::SmartComponent {
  public:
    Button(const std::string& name, bool toggle);
    ~Button() override;

    // Elements "button" and "icon-button". Throws CException on a skin error.
    static Button* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    // For tools that make buttons by hand.
    static std::unique_ptr<DeclarativeUI::SmartComponent> Make(const std::string& name, bool toggle);

    static ButtonToggleAttributes GetToggleAttribute(const DeclarativeUI::XmlNode* node,
                                                     DeclarativeUI::UIBuilderContext& context);
    void SetToggleAttributes(const ButtonToggleAttributes& attributes);
    static ButtonIconAttributes GetIconAttribute(const DeclarativeUI::XmlNode* node,
                                                 DeclarativeUI::UIBuilderContext& context);
    void SetIconAttributes(const ButtonIconAttributes& attributes);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;

    // Re-applies the state's look even when the state does not change.
    virtual void SetToggleState(bool on);
    bool GetToggleState() const { return mToggleState; }
    bool IsToggle() const { return mToggle; }
    // The caption names the state: the skin gives a text for the on state.
    bool CaptionNamesState() const { return !mTextActive.empty() && !mIcon.mHasIcon; }

    void SetTextColorInactive(juce::Colour colour);
    void SetTextColorActive(juce::Colour colour);
    // The off-state background: kept for the off state, shown now when off.
    void SetBackgroundColorInactive(juce::Colour colour);
    void SetIconText(const std::string& text);
    // The icon's line height in pixels, kept as it is by later layouts.
    void SetIconHeight(float pixels);
    void UpdateTextLayout();
    // Null when the state has no image.
    juce::Image* GetImageForState(bool on);
    void DrawStateImage(juce::Graphics& g, juce::Image* image);
    void ApplyStateColours(bool on);

    const ButtonIconAttributes& GetIcon() const { return mIcon; }
    // The caption's area: fractions of the button's width.
    float GetTextAreaX() const { return mTextX; }
    float GetTextAreaWidth() const { return mTextW; }

  protected:
    // The button and all its parents are enabled.
    bool IsEnabledInTree() const { return isEnabled(); }
    // A text that holds a whole hexadecimal number; false (and logged) otherwise.
    bool ReadSlotColour(const std::string& slot, const std::string& text, juce::Colour& colour) const;

    bool mToggle;
    bool mToggleState = false;
    bool mRightClickOnly = false;
    bool mCustomTextColours = false;
    juce::Colour mTextColourOff = NoColour;
    juce::Colour mTextColourOn = NoColour;
    juce::Colour mTextColourHover = NoColour;
    bool mCustomBackgroundColours = false;
    bool mCustomBorderColours = false;
    juce::Colour mBackgroundOn = NoColour;
    juce::Colour mBackgroundOff = NoColour;
    juce::Colour mNormalForeground = NoColour;
    juce::Colour mBorderOn = NoColour;
    juce::Colour mBorderOff = NoColour;
    juce::Colour mBorderHover = NoColour;
    juce::Colour mSavedHoverColour = NoColour;
    bool mHoverColourSaved = false;
    juce::Colour mHoverActive = NoColour;
    std::string mTextActive;
    std::string mSavedOffText;
    std::string mIconTextActive;
    std::string mSavedOffIconText;
    ButtonIconAttributes mIcon;
    bool mIconFollowsWidth = true;
    // The icon size is a fraction of the width (after the first load).
    bool mIconSizeRelative = false;

    DeclarativeUI::Signal<void(int)> mToggleStateChanged;
    DeclarativeUI::Signal<void(int)> mToggleStateChangedInverted;
    DeclarativeUI::Signal<void()> mToggleOn;
    DeclarativeUI::Signal<void()> mToggleOff;
    DeclarativeUI::Signal<void(int)> mToggleStatus;

  private:
    bool HasDistinctHoverOffImage();
};

} // namespace Norvane::JuceNorvaneLib

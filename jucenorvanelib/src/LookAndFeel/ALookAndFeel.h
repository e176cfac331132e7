#pragma once
// The one look-and-feel of the interface: JUCE's V3 look with the skin's
// colours, corner sizes and fonts, drawing the JUCE building blocks that the
// widgets embed (combo boxes, popup menus, scroll bars, text editors, buttons,
// tick boxes, alert boxes, window title bars, bubbles, tree-view boxes, corner
// resizers) in the product's style. The user-interface start makes it the
// desktop's default; each UI builder hands it the skin's "lookandfeel" node.
//
// Message thread only; creation and deletion of the instance are guarded by
// the singleton's mutex. Deleting it deletes the named colours and the font
// store too, so the next instance starts from the built-in defaults.
#include "DeclarativeUI/UIBuilderContext.h"

#include "CSingleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace Norvane::JuceNorvaneLib {

class ALookAndFeel : public juce::LookAndFeel_V3, public CSingleton<ALookAndFeel> {
  public:
    ALookAndFeel();
    ~ALookAndFeel() override;

    // Reads the children of a "lookandfeel" element in document order
    // ("user_togglebutton", "colour", "constants", "skin"), then writes the JUCE
    // colour identifiers. A null node only writes the colours. Errors throw
    // CException; what was read before an error keeps its effect.
    virtual bool InitFromXML(const DeclarativeUI::XmlNode* node, const DeclarativeUI::UIBuilderContext& context);
    // The icon typeface; a plain 15-pixel font (logged) when it cannot be loaded.
    virtual juce::Font GetIconFont();
    // The condensed text typeface at the "popupmenu-item-height" point height;
    // a default font of that height (logged) when it cannot be loaded.
    virtual juce::Font GetDefaultFont();
    virtual void SetPopupMenuFont(const juce::Font& font);
    // Four widening translucent strokes under one stroke of the given thickness.
    virtual void DrawGlowingPath(juce::Graphics& g, const juce::Path& path, float thickness, float glowSize,
                                 juce::Colour colour);
    // Writes the JUCE colour identifiers from the named colours and fixed values.
    virtual void ApplyColours();

    float GetConstant(const std::string& name) const;
    const std::map<std::string, float>& GetConstants() const { return mConstants; }
    bool IsUsingJuceToggleDrawing() const { return mUseJuceToggleDrawing; }

    // Combo box
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    // In the text label's place, right of the arrows.
    void drawComboBoxTextWhenNothingSelected(juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Popup menu and menu bar
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;

    // Scroll bar
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;

    // Buttons, toggle buttons and tick boxes
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Text editor
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // A caret that shows and blinks only while its editor has the keyboard
    // focus, its blink timer stopped otherwise: an interface of many text
    // fields wakes for none of them while nobody types.
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;

    // Alert box
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                         int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;

    // Document window
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int width, int height, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

    // Others
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area,
                                  juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
    void drawCornerResizer(juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDragging) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    // The outline of an alert box of that size and title tab width.
    static juce::Path AlertOutline(float width, float height, float tabWidth);
    // Width of the alert box's title tab for the title text.
    static int AlertTabWidth(const juce::String& title);

  private:
    void ReadConstant(const DeclarativeUI::XmlNode* element);

    bool mUseJuceToggleDrawing = true;
    std::map<std::string, float> mConstants;
    juce::Font mPopupMenuFont;
};

} // namespace Norvane::JuceNorvaneLib

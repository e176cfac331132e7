#pragma once
// Overlays of the skin: popups, panels and windows opened over their parent.
//
// ATopLevelComponent ("toplevel"), when opened, is centred on its parent,
// stays on top, takes the keyboard focus, and has a click-catching panel
// "<name>_TransparentPanel" behind it over the whole parent (black at half
// alpha with "darkening-parent", else transparent), so that a click outside
// it never reaches the widgets below. A click on that panel closes it with
// "close-on-click"; Escape without Shift, Ctrl or Alt closes it with
// "close-on-escape". With "resize-on-new-res-only" it keeps the height/width
// ratio it was laid out with.
//
// AWindow ("window") adds a title bar with the title centred in it, a
// separator line under it and a close button "<name>_Close" at its right end
// showing the close glyph of the UI font.
//
// Overlays are painted like any smart component, not drawn in the view's
// OpenGL pass: on a view that renders through OpenGL the painted widgets lie
// above the pass's output, and an overlay must lie above them.
//
// The parent must be a smart component; UpdateAfterChildrenLoading binds it
// and must run before the first Open or resize. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class Button;

class ATopLevelComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    ATopLevelComponent(const std::string& name, bool closeOnClick, bool closeOnEscape, bool darkening, bool keepAspect);
    ~ATopLevelComponent() override;

    static ATopLevelComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name);

    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void Open(const std::string& unused) override;
    void Close(const std::string& unused) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mTransparentPanel; }
    float GetAspectRatio() const { return mAspectRatio; }

  protected:
    struct Flags {
        bool mCloseOnClick = false;
        bool mCloseOnEscape = false;
        bool mDarkening = false;
        bool mKeepAspect = false;
    };
    // The four flags of an overlay element.
    static Flags ReadFlags(const DeclarativeUI::XmlNode* node);

    DeclarativeUI::SmartComponent mTransparentPanel;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    bool mCloseOnClick;
    bool mCloseOnEscape;
    bool mKeepAspect;
    float mAspectRatio = 0.0f;
};

class AWindow : public ATopLevelComponent {
  public:
    AWindow(const std::string& name, const std::string& title, int titleHeight, bool showCloseButton, bool closeOnClick,
            bool closeOnEscape, bool darkening, bool keepAspect);
    ~AWindow() override;

    // Throws CException without "window-title".
    static AWindow* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                           const DeclarativeUI::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    Button* GetCloseButton() const { return mCloseButton; }
    const std::string& GetTitle() const { return mTitle; }

  private:
    std::string mTitle;
    int mTitleHeight;
    float mTitleRatio = 0.0f;
    bool mShowCloseButton;
    // Owned by this window's child list once UpdateAfterChildrenLoading has
    // recorded it, by the window's destructor before that.
    Button* mCloseButton;
    bool mCloseButtonRecorded = false;
};

} // namespace Norvane::JuceNorvaneLib

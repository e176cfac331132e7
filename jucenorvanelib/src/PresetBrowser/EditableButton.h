#pragma once
// A toggle button of the browser whose label can be typed in place
// ("editablebutton"), and the filter-list item built on it ("filteritem"),
// which draws its own two-colour outline.
//
// While editing, a text box "<name>_textEditor" lies over the label (from the
// end of the icon area to the right edge). Return makes the typed text the
// label and leaves the button in its keep-selected state; Escape puts the
// previous label back; losing the focus ends the edit. Both switch the
// button off. Typed labels take the browser's name characters, 32 at most.
//
// A label longer than the ellipsis length n (n >= 4) shows its first n - 4
// characters, "..." and its last 4; GetText always answers the whole label,
// as it does for the abbreviated instrument label.
// Optional children: small delete and edit buttons (shown while the mouse is
// over the button), and a side text with a flasher that lights it up. A
// draggable button starts a drag of its drag description once the mouse moved
// after the press; the release that ends a drag does not toggle it.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/MouseEnterGroup.h"
#include "widgets/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

class ComponentFlasher;
class TextBox;

// The characters a user may type into a browser name.
inline constexpr const char* kBrowserNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr int kBrowserLabelMaxLength = 32;

// The shown form of a label at an ellipsis length (none below 1): see above.
std::string EllipsizeLabel(const std::string& text, int ellipsisLength);

// The one instrument whose label the browser's buttons show abbreviated (when
// they shorten no label): its product label and the abbreviation shown.
const std::string& AbbreviatedInstrumentFullLabel();
const std::string& AbbreviatedInstrumentLabel();

class EditableButton : public Button, public MouseEnterGroup, public juce::TextEditor::Listener {
  public:
    EditableButton(const std::string& name, bool editOnClick);
    ~EditableButton() override;

    // Elements "editablebutton" and "filteritem". Throws CException on a skin error.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    void SetEditable(bool editable);
    bool IsEditable() const { return mEditOnClick; }
    void OpenEditor();
    void CloseEditor();
    bool IsEditorOpen() const { return mEditorOpen; }
    void ApplyEditorColours();
    // The backgrounds that the toggle state gives the button from now on.
    void SetStateBackgrounds(juce::Colour off, juce::Colour on)
    {
        mBackgroundOff = off;
        mBackgroundOn = on;
        mCustomBackgroundColours = true;
        mBgColour = mToggleState ? on : off;
    }

    void SetText(const std::string& text) override;
    const std::string& GetText() const override;
    virtual const std::string& GetLabelText() const { return mText; }

    // 0: labels are never shortened; lengths below 4 shorten to "..." and the
    // last characters that fit.
    void SetEllipsisLength(int length);
    int GetEllipsisLength() const { return mEllipsisLength; }
    void SetRespectTextDisplay(bool respect) { mRespectTextDisplay = respect; }
    void SetKeepSelectedAfterRename(bool keep) { mKeepSelectedAfterRename = keep; }
    void SetDraggable(bool draggable, const std::string& description = {});
    bool IsDragging() const { return mDragging; }

    Button* CreateDeleteButton();
    Button* CreateEditButton();
    Button* GetDeleteButton() const { return mDeleteButton; }
    Button* GetEditButton() const { return mEditButton; }
    TextBox* CreateOptionalText(const std::string& text);
    std::string GetOptionalText() const;
    ComponentFlasher* GetOptionalTextFlasher() const { return mOptionalFlasher.get(); }
    TextBox& GetTextBox() { return *mTextBox; }

    juce::Colour GetOffTextColour() const { return mTextColourOff; }
    juce::Colour GetOnTextColour() const { return mTextColourOn; }
    juce::Colour GetOnBackground() const { return mBackgroundOn; }
    juce::Colour GetOffBackground() const { return mBackgroundOff; }

    void SetFont(const juce::Font& font) override;
    // The state colours are known once the skin's common attributes are read.
    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void ResizeSmartComponent() override;
    void MouseEnteredGroup(const juce::MouseEvent& event) override;
    void MouseExitedGroup(const juce::MouseEvent& event) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

  protected:
    // Return (validated) or Escape (abandoned) in the text box.
    void EditEnded(bool validated);
    Button* CreateSmallButton(const std::string& suffix, const char* glyph);
    int IconAreaEnd() const;

    // While the editor is open: a press anywhere else in the interface ends the edit.
    class OutsideClickWatch : public juce::MouseListener {
      public:
        explicit OutsideClickWatch(EditableButton& owner) : mOwner(owner) {}
        void mouseDown(const juce::MouseEvent& event) override;

      private:
        EditableButton& mOwner;
    };
    void WatchOutsideClicks(bool on);
    // The edit is abandoned: the label stays, the item switches off.
    void AbandonEdit();

    std::unique_ptr<DeclarativeUI::ISmartComponentListener> mBoxListener;
    OutsideClickWatch mOutsideClickWatch{*this};
    bool mWatchingOutsideClicks = false;
    TextBox* mTextBox = nullptr; // child
    bool mEditOnClick;
    bool mEditorOpen = false;
    bool mRespectTextDisplay = false;
    bool mKeepSelectedAfterRename = false;
    int mEllipsisLength = 0;
    std::string mFullText;
    bool mInSetText = false;
    bool mDraggable = false;
    std::string mDragDescription;
    bool mDragging = false;
    Button* mDeleteButton = nullptr; // child
    Button* mEditButton = nullptr;   // child
    TextBox* mOptionalText = nullptr; // child
    std::unique_ptr<ComponentFlasher> mOptionalFlasher;
};

class FilterItem : public EditableButton {
  public:
    using EditableButton::EditableButton;

    // The outline of a "gradient-outline-color": top edge in the first
    // colour, bottom edge in the second, sides in a dark grey, each corner a
    // gradient between its edges. The inverted flag is not used.
    void DrawBevel(juce::Graphics& g, float x, float y, float width, float height, float cornerSize,
                   juce::Colour first, juce::Colour second, bool inverted) override;
};

} // namespace Norvane::JuceNorvaneLib

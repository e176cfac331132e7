/*
 * Joins a text box and a menu button into one chooser: the children are found by name after
 * loading, a click on the button opens a popup of names from the browser controller, and the
 * choice is written into the text box and reported as validated text. The editor's text decides
 * what is selected; the remembered index counts only while its item still equals that text. Button
 * visibility and text shortening both move the border between the two children by one box height,
 * so mEllipsized has to agree with the widths already given out.
 */
#include "PresetBrowser/BrowserCombobox.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/EditableButton.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"
#include "widgets/TextBox.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

SmartComponent* BrowserCombobox::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    XmlTools::RequireAttribute(read.Find("item-type"), __FILE__, __LINE__, "item-type", "");
    // Any value other than "Types" and "Packs" gives kNone, whose item list stays empty.
    const std::string type = read.Resolved("item-type");
    const Kind kind = type == "Types" ? Kind::kTypes : type == "Packs" ? Kind::kPacks : Kind::kNone;
    IPresetManager* manager = builder.GetPresetManager();
    return new BrowserCombobox(name, kind, manager ? manager->FindPresetBrowserController() : nullptr);
}

BrowserCombobox::BrowserCombobox(const std::string& name, Kind kind, PresetBrowserController* controller)
    : SmartComponent(name), ISmartComponentListener(name), mKind(kind), mController(controller)
{
    RegisterSlot<void()>("SetEllipsis", [this] { SetEllipsis(); });
    RegisterSlot<void()>("SetNoEllipsis", [this] { SetNoEllipsis(); });
}

BrowserCombobox::~BrowserCombobox()
{
    // Runs while the members still exist: the menu callback is bound to the life token and uses
    // mItems and mTextBox.
    EndLife();
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    for (unsigned i = 0; i < GetChildComponentCount(); ++i) {
        SmartComponent* child = GetChildComponentAt(i);
        if (!child)
            continue;
        const std::string name = child->getName().toStdString();
        // "text" is tested first, so a child whose name contains both words must be a TextBox. If
        // several children match, the last one is kept.
        if (name.find("text") != std::string::npos) {
            mTextBox = dynamic_cast<TextBox*>(child);
            if (!mTextBox)
                throw std::runtime_error("TextBox is nullptr");
            mTextBox->SetInputRestrictions(0, kBrowserNameCharacters);
            mTextBox->GetEditor().setWantsKeyboardFocus(true);
            mTextBox->setEnabled(true);
            mTextBox->AddListener(this);
        } else if (name.find("button") != std::string::npos) {
            mButton = dynamic_cast<Button*>(child);
            if (!mButton)
                throw std::runtime_error("button is nullptr");
            mButton->AddListener(this);
        }
    }
}

const std::string& BrowserCombobox::GetText() const
{
    // The returned reference points to this copy, so the next call overwrites what an earlier
    // caller still holds.
    mTextRead = mTextBox ? mTextBox->GetEditor().getText().toStdString() : std::string();
    return mTextRead;
}

int BrowserCombobox::GetSelectedIndex() const
{
    // The index alone is not enough: typing or a refill of mItems can leave it on another name.
    // With items Bass, Lead, Pad and index 1, the text "Pad" fails here and the search below gives
    // 2.
    if (mSelectedIndex >= 0 && static_cast<size_t>(mSelectedIndex) < mItems.size() &&
        mItems[static_cast<size_t>(mSelectedIndex)] == GetText())
        return mSelectedIndex;
    // A name typed in full selects its item as a menu choice would.
    const auto found = std::find(mItems.begin(), mItems.end(), GetText());
    // 0 also stands for a text that is in no item, so a caller that must tell a new name from the
    // first item has to compare the text.
    return found != mItems.end() ? static_cast<int>(found - mItems.begin()) : 0;
}

void BrowserCombobox::RefreshItems()
{
    mItems.clear();
    if (!mController)
        return;
    if (mKind == Kind::kTypes)
        mController->GetTypesOfCategory(mItems, mCategory);
    else if (mKind == Kind::kPacks)
        mItems = mController->GetPackNames(kAllPacks);
}

// Packs differ from RefreshItems here: outside sound design mode the list holds the user packs
// alone, so a position in one list need not be the same pack in the other.
void BrowserCombobox::RefreshMenuItems()
{
    if (mKind != Kind::kPacks || !mController) {
        RefreshItems();
        return;
    }
    mItems = mController->GetPackNames(mController->IsSoundDesignMode() ? kAllPacks : kUserPacksOnly);
}

void BrowserCombobox::SetText(const std::string& text)
{
    RefreshMenuItems();
    // A text that is no item leaves mSelectedIndex as it was; GetSelectedIndex then rejects it by
    // comparing the names.
    const auto found = std::find(mItems.begin(), mItems.end(), text);
    if (found != mItems.end())
        mSelectedIndex = static_cast<int>(found - mItems.begin());
    if (mTextBox) {
        mTextBox->SetTextAndEllipsize(text);
        // The editor gets the full text, since GetText reads it from there; false keeps the editor
        // from sending a change message.
        mTextBox->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
        mTextBox->GetEditor().setCaretPosition(0);
        mEllipsized = mTextBox->IsEllipsized();
    }
    repaint();
}

void BrowserCombobox::ShowMenu()
{
    mItems.clear();
    RefreshMenuItems();
    juce::PopupMenu menu;
    for (size_t i = 0; i < mItems.size(); ++i) {
        juce::PopupMenu::Item item(juce::String::fromUTF8(mItems[i].c_str()));
        // Item ids start at 1 because JUCE reports 0 for a menu closed without a choice;
        // MenuChosen takes the 1 off again.
        item.itemID = static_cast<int>(i) + 1;
        item.colour = juce::Colour(0xFF000000);
        item.isEnabled = true;
        item.isTicked = static_cast<int>(i) == mSelectedIndex;
        menu.addItem(std::move(item));
    }
    const auto options = juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth());
    GetPresenter().ShowMenu(menu, options, GetLifeToken().Guard([this](int result) { MenuChosen(result); }));
}

void BrowserCombobox::MenuChosen(int result)
{
    // Accepts 1 to the item count: with three items, result 3 picks mItems[2], while 0 and 4
    // change nothing.
    if (result <= 0 || static_cast<size_t>(result) > mItems.size())
        return;
    mSelectedIndex = result - 1;
    if (!mTextBox)
        return;
    const std::string& item = mItems[static_cast<size_t>(mSelectedIndex)];
    mTextBox->SetTextAndEllipsize(item);
    mTextBox->GetEditor().setText(juce::String::fromUTF8(item.c_str()), false);
    mTextBox->NotifyTextValidated(true);
}

// Resizes the text box and puts the button at its new right edge, as wide as this box is high. At
// height 20 and a text width of 120, a change of -20 gives a text width of 100 and a 20 wide
// button right after it.
void BrowserCombobox::MoveBorder(int textWidthChange)
{
    const int h = getHeight();
    if (mTextBox)
        mTextBox->setSize(std::max(0, mTextBox->getWidth() + textWidthChange), mTextBox->getHeight());
    if (mButton)
        mButton->setBounds(mTextBox ? mTextBox->getRight() : mButton->getX(), mButton->getY(), h,
                           mButton->getHeight());
}

void BrowserCombobox::SetEllipsis()
{
    // The flag makes a repeated signal harmless; without it each one would take another box height
    // off the text.
    if (!mTextBox || !mTextBox->IsEllipsizeEnabled() || mEllipsized)
        return;
    mEllipsized = true;
    MoveBorder(-getHeight());
}

void BrowserCombobox::SetNoEllipsis()
{
    if (!mTextBox || !mTextBox->IsEllipsizeEnabled() || !mEllipsized)
        return;
    mEllipsized = false;
    MoveBorder(getHeight());
}

void BrowserCombobox::enablementChanged()
{
    SmartComponent::enablementChanged();
    if (!mTextBox || !mButton)
        return;
    // Enabled while hidden (the window not open yet) it is enabled when shown.
    const bool enabled = isEnabled();
    const bool ellipsizes = mTextBox->IsEllipsizeEnabled();
    if (!enabled) {
        mTextBox->setEnabled(false);
        mTextBox->SetFocused(false);
        mButton->setEnabled(false);
        mButton->setVisible(false);
        // The text box takes over the width of the hidden button; the enabling branch gives the
        // same amount back.
        if (ellipsizes)
            mTextBox->setSize(mTextBox->getWidth() + getHeight(), mTextBox->getHeight());
    } else {
        mTextBox->setEnabled(true);
        const juce::Colour caret = mTextBox->mTextColour != NoColour ? mTextBox->mTextColour : juce::Colours::white;
        mTextBox->GetEditor().setColour(juce::CaretComponent::caretColourId, caret);
        mButton->setEnabled(true);
        mButton->setVisible(true);
        if (ellipsizes)
            mTextBox->setSize(std::max(0, mTextBox->getWidth() - getHeight()), mTextBox->getHeight());
    }
    mButton->setSize(getHeight(), mButton->getHeight());
    mEllipsized = mTextBox->IsEllipsized();
    mTextBox->UpdateEllipsis();
    repaint();
}

void BrowserCombobox::ResizeSmartComponent()
{
    // The base class has to place the children first, as the width set below starts from the text
    // box's new x position.
    SmartComponent::ResizeSmartComponent();
    if (mTextBox && mButton && !mButton->isVisible() && mTextBox->IsEllipsizeEnabled())
        mTextBox->setSize(getWidth() - mTextBox->getX(), mTextBox->getHeight());
}

void BrowserCombobox::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // Handlers of the forwarded mouse event may delete this box, so the watch is asked before
    // mButton is read.
    const LifeWatch self = GetLifeWatch();
    SmartComponent::mouseUp(event.getEventRelativeTo(this));
    if (self.IsAlive() && component == mButton)
        ShowMenu();
}

void BrowserCombobox::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& event)
{
    SmartComponent::mouseDoubleClick(event.getEventRelativeTo(this));
}

void BrowserCombobox::onSmartComponentTextValidated(SmartComponent*, bool validated)
{
    // Passes this box as the source, so listeners see the chooser and not its inner text box.
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentTextValidated(this, validated); });
}

} // namespace Norvane::JuceNorvaneLib

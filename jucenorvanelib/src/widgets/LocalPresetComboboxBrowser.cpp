/*
 * Runs a preset combo box from press to result. A press rescans the folders, builds a menu whose
 * row ids are preset indices plus one, and hands it to the presenter; the answer comes back later
 * and is sorted into delete, load, Save or Save As. Deleting and Save As need a second answer from
 * a popup, so a pending index and a pending flag carry the request until then. Indices count the
 * factory presets first and the user presets after them, and the methods that save, delete or
 * follow a name change keep the current index in that numbering. The controlled variant only
 * changes which block is the target.
 */
#include "widgets/LocalPresetComboboxBrowser.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Params/XmlDocument.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"
#include "widgets/TextBox.h"

#include "AFont.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kIconFont = "Norvane.ttf";
constexpr juce::juce_wchar kDeleteIcon = 0xE905;
// Rows and the browser are laid out for this height.
constexpr float kDesignItemHeight = 52.0f;

// Reads the bytes as UTF-8 with their length given, so accented preset and folder names survive
// the conversion to a JUCE string.
juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// The position of name in list, or -1.
int PositionIn(const std::vector<std::string>& list, const std::string& name)
{
    const auto found = std::find(list.begin(), list.end(), name);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// Walks the whole menu, keeping the last item seen. An empty menu gives false.
bool EndsWithSeparator(const juce::PopupMenu& menu)
{
    const juce::PopupMenu::Item* last = nullptr;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        last = &it.getItem();
    return last && last->isSeparator;
}

// A section header counts as an item, so a menu holding only its header is not empty.
bool IsEmpty(const juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator it(menu);
    return !it.next();
}

// A null root gives null, so callers need to test just the result.
SmartComponent* FindBelow(SmartComponent* root, const std::string& name)
{
    return root ? root->GetChildComponent(name, true, -1) : nullptr;
}

[[noreturn]] void ThrowMissing(const std::string& name)
{
    throw std::runtime_error("Mandatory component " + name + " not found");
}

} // namespace

// ---------------------------------------------------------------------------
// LocalPresetPopupItem

LocalPresetPopupItem::LocalPresetPopupItem(const std::string& text, bool deletable)
    : SmartComponent(text), mDeletable(deletable)
{
    // A missing icon font costs only the look of the delete mark: it is logged, and the row is
    // still built with the default font.
    try {
        mIconFont = AFont::GetInstance().GetTypeface(kIconFont);
    } catch (const std::exception& e) {
        NV_LOG("gui", kLogWarning, "Local preset menu: no icon font (", e.what(), ")");
    }
}

LocalPresetPopupItem::~LocalPresetPopupItem()
{
    EndLife();
}

// JUCE puts a component added by reference inside its own CustomComponent wrapper, and the wrapper
// knows the highlight. A row outside a menu has no such parent and reads as not highlighted.
bool LocalPresetPopupItem::IsHighlightedInMenu() const
{
    const auto* wrapper = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent());
    return wrapper && wrapper->isItemHighlighted();
}

void LocalPresetPopupItem::mouseDown(const juce::MouseEvent& event)
{
    // This only leaves a note in the shared menu record; the row's id arrives separately as the
    // menu's answer, and OnMenuResult joins the two. On a row 200 wide the limit is 170, so a
    // press at 171 asks for deletion.
    if (mDeletable && mOwner && juce::roundToInt(event.position.x) > 0.85f * static_cast<float>(getWidth()))
        mOwner->mDeleteRequested = true;
    SmartComponent::mouseDown(event);
}

void LocalPresetPopupItem::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(IsHighlightedInMenu() || mCurrent ? mHighlightTextColour : mTextColour);
    g.setFont(GetFont());
    g.drawText(getName(), static_cast<int>(0.09 * w), 0, static_cast<int>(0.9 * w), h, juce::Justification::centredLeft,
               true);
    if (!mDeletable)
        return;
    // The mark keeps to its box on narrow rows, where the ellipsis would replace it.
    const int markWidth = static_cast<int>(0.1 * w);
    // The smaller of the two limits wins: a row of 200 by 52 allows 33.8 by height but only 20 by
    // width, so the mark is 20 high.
    g.setFont(mIconFont.withHeight(std::min(0.65f * static_cast<float>(h), static_cast<float>(markWidth))));
    g.drawText(juce::String::charToString(kDeleteIcon), static_cast<int>(0.88 * w), 0, markWidth, h,
               juce::Justification::centred, false);
}

// ---------------------------------------------------------------------------
// LocalPresetPopupMenu

void LocalPresetPopupMenu::ApplyLook(LocalPresetPopupItem& item) const
{
    // Reads the row's mCurrent, so AddItem must set that before it calls this.
    item.SetFont(mFont);
    item.mHoverColour = mHighlightedBackgroundColour;
    // With a fully transparent hover colour there is no background change to show, so mouse
    // repaints are turned off.
    item.setRepaintsOnMouseActivity(mHighlightedBackgroundColour.getAlpha() != 0);
    item.mTextColour = mTextColour;
    item.mHighlightTextColour = mHighlightedTextColour;
    if (item.mCurrent)
        item.mBgColour = mHighlightedBackgroundColour.brighter(0.2f);
}

// The JUCE menu keeps only a reference to the row, while mItems owns it. Each row is a separate
// heap object, so its address holds when the vector grows, and the rows must live as long as the
// menu is on screen.
void LocalPresetPopupMenu::AddItem(int id, const std::string& text, bool deletable, bool current)
{
    auto item = std::make_unique<LocalPresetPopupItem>(text, deletable);
    item->mOwner = this;
    item->mCurrent = current;
    item->setSize(mItemWidth, mItemHeight);
    item->UpdateDrawablesBounds();
    ApplyLook(*item);
    mMenu.addCustomItem(id, *item, item->getWidth(), mItemHeight, true, nullptr, Utf8(text));
    mItems.push_back(std::move(item));
}

// ---------------------------------------------------------------------------
// LocalPresetComboboxBrowser

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name)
{
    RegisterSlot("UnselectPreset", this, &LocalPresetComboboxBrowser::UnselectPreset);
}

LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser()
{
    EndLife();
}

LocalPresetComboboxBrowser* LocalPresetComboboxBrowser::Create(XmlNode* node, const std::string& name,
                                                               UIBuilder& builder)
{
    auto browser = std::make_unique<LocalPresetComboboxBrowser>(name);
    browser->ReadAttributes(node, builder);
    return browser.release();
}

// Both Create functions use this. The present member values serve as fallbacks, so an absent
// attribute leaves its default.
void LocalPresetComboboxBrowser::ReadAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = ElementReader::StyleOf(node, context);
    const ElementReader read{node, style, context};
    mHighlightedTextColourOverride = read.Colour("browser-text-color", mHighlightedTextColourOverride);
    mHighlightedBackgroundColourOverride = read.Colour("browser-hover-color", mHighlightedBackgroundColourOverride);
    if (read.Has("browser-header"))
        mMenuHeader = read.Raw("browser-header");
    mNoneText = GetStringAttribute("none-text", node, style, mNoneText, context.mConstants);
    // Still a size in the skin's units here; UpdateAfterChildrenLoading turns it into a fraction
    // of the widget's height.
    if (read.Has("item-fontsize"))
        mItemFontSize = static_cast<float>(GetDoubleAttribute(
            "item-fontsize", node, style, mItemFontSize, context.mNumericConstants, std::numeric_limits<float>::max()));
    for (const auto& [attribute, flag] : {std::pair{"show-preset-name", &mShowPresetName}, {"show-save", &mShowSave}})
        if (const XmlAttribute* found = read.Find(attribute))
            *flag = XmlTools::ReadBoolAttribute(found, read.ElementName(), &context.mConstants);
}

// Stores sizes relative to the loaded height, so the menu scales with the widget. At a height of
// 26 the row factor is 2 and a font size of 13 becomes 0.5; if the widget is later 52 high,
// MakeMenu gets rows of 104 and a font of 26. The font size is divided in place, so this expects
// one call per reading of the attributes.
void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    mShownText.clear();
    mCurrentIndex = -1;
    const auto height = static_cast<float>(std::max(getHeight(), 1));
    mItemHeightFactor = kDesignItemHeight / height;
    if (mItemFontSize > 0.0f)
        mItemFontSize /= height;
}

void LocalPresetComboboxBrowser::InitAfterAllGUILoaded(SmartComponent* root)
{
    // Checked first because the presets, their names and the error texts all come from the
    // manager.
    if (!Manager())
        NV_THROW("Local Preset Combo Browser : no manager linked.");
    SmartComponent* savePopup = FindBelow(root, kSavePopupName);
    if (!savePopup)
        throw std::runtime_error("Mandatory component local preset save popup not found");
    mSavePopup = WatchedPointer<SmartComponent>(savePopup);
    auto* editor = dynamic_cast<TextBox*>(FindBelow(savePopup, kNameEditorName));
    auto* ok = dynamic_cast<Button*>(FindBelow(savePopup, kOkButtonName));
    auto* cancel = dynamic_cast<Button*>(FindBelow(savePopup, kCancelButtonName));
    // All three children are checked before the browser registers as a listener, so a save popup
    // that lacks one leaves no listener behind.
    if (!editor)
        ThrowMissing(kNameEditorName);
    if (!ok)
        ThrowMissing(kOkButtonName);
    if (!cancel)
        ThrowMissing(kCancelButtonName);
    mNameEditor = WatchedPointer<TextBox>(editor);
    mOkButton = WatchedPointer<Button>(ok);
    mCancelButton = WatchedPointer<Button>(cancel);
    ok->AddListener(this);
    cancel->AddListener(this);
    auto* popup = dynamic_cast<MessagePopup*>(FindBelow(root, kMessagePopupName));
    if (!popup)
        ThrowMissing(kMessagePopupName);
    mMessagePopup = WatchedPointer<MessagePopup>(popup);
    // Comes last: the target's text can be shown once the manager is known to be there.
    UpdateShownText();
}

// The border in the combined numbering: an index below this is a factory preset, one at or above
// it a user preset. With 3 factory presets, the user preset at position 1 has index 4 and menu id
// 5.
size_t LocalPresetComboboxBrowser::FactoryCount() const
{
    const LocalPresetManager* manager = Manager();
    return manager ? manager->GetFactoryPresets().size() : 0;
}

// ---------------------------------------------------------------------------
// Menu

std::unique_ptr<LocalPresetPopupMenu> LocalPresetComboboxBrowser::MakeMenu()
{
    auto menu = std::make_unique<LocalPresetPopupMenu>();
    menu->mMenu.setLookAndFeel(&getLookAndFeel());
    menu->mTextColour = findColour(juce::PopupMenu::textColourId);
    // An ARGB of 0 means that the skin gave no colour, so a fully transparent black can't be
    // chosen as an override; the look and feel's colour is used instead.
    menu->mHighlightedTextColour = mHighlightedTextColourOverride.getARGB() != 0
                                       ? mHighlightedTextColourOverride
                                       : findColour(juce::PopupMenu::highlightedTextColourId);
    menu->mHighlightedBackgroundColour = mHighlightedBackgroundColourOverride.getARGB() != 0
                                             ? mHighlightedBackgroundColourOverride
                                             : findColour(juce::PopupMenu::highlightedBackgroundColourId);
    // Cut to whole pixels and kept at 1 or more, so even a widget without a size gives a usable
    // row.
    menu->mItemHeight = std::max(1, static_cast<int>(static_cast<float>(getHeight()) * mItemHeightFactor));
    menu->mItemWidth = std::max(1, getWidth());
    juce::Font font = getLookAndFeel().getPopupMenuFont();
    // A font size from the skin is applied as a point height; without one the font takes 65 % of
    // the row height.
    if (mItemFontSize > 0.0f)
        font = font.withPointHeight(static_cast<float>(getHeight()) * mItemFontSize);
    else
        font = font.withHeight(0.65f * static_cast<float>(menu->mItemHeight));
    menu->mFont = font;
    return menu;
}

// Fills the menu from the manager's lists as they stand, so the caller scans first. Ids start at 1
// because JUCE answers 0 for a dismissed menu.
void LocalPresetComboboxBrowser::BuildMenu(LocalPresetPopupMenu& menu, int& saveId, int& saveAsId)
{
    // Set before the early returns, so that the caller has valid ids even when no Save entries
    // follow. kNoEntry is the largest int, which makes each row id compare as lower.
    saveId = kNoEntry;
    saveAsId = kNoEntry;
    juce::PopupMenu& popup = menu.mMenu;
    popup.clear();
    menu.mItems.clear();
    if (!mMenuHeader.empty())
        popup.addSectionHeader(Utf8(mMenuHeader));
    LocalPresetManager* manager = Manager();
    if (!manager)
        return;
    // A scan may have added or removed files, so the remembered index counts only while it still
    // leads to the shown name. Otherwise a wrong row would be marked as current.
    if (mCurrentIndex != -1 && manager->GetPresetNameFromIdx(static_cast<size_t>(mCurrentIndex)) != mShownText)
        mCurrentIndex = -1;

    int id = 1;
    // Writes a header whenever the folder differs from that of the row before. "Bass/A", "Bass/B",
    // "C", "Bass/D" gives the header Bass, A, B, C, then Bass again and D, so the lists must
    // arrive grouped by folder to get one header each. Only the first slash splits the name. The
    // id runs on across both calls.
    const auto addRows = [&](const std::vector<std::string>& names, bool user) {
        std::string folder;
        for (const std::string& name : names) {
            std::string text = name;
            const size_t slash = name.find('/');
            if (slash != std::string::npos) {
                const std::string rowFolder = name.substr(0, slash);
                text = name.substr(slash + 1);
                if (rowFolder != folder)
                    popup.addSectionHeader(Utf8(rowFolder));
                folder = rowFolder;
            } else {
                folder.clear();
            }
            menu.AddItem(id, text, user, id == mCurrentIndex + 1);
            ++id;
        }
    };
    addRows(manager->GetFactoryPresets(), false);
    if (!IsEmpty(popup) && !EndsWithSeparator(popup))
        popup.addSeparator();
    addRows(manager->GetUserPresets(), true);
    if (!mShowSave)
        return;
    if (!EndsWithSeparator(popup))
        popup.addSeparator();
    // The first ids after the rows: 3 factory and 2 user presets take 1 to 5, Save gets 6 and Save
    // As 7. OnMenuResult relies on this order.
    saveId = id;
    saveAsId = id + 1;
    // Save overwrites in place, so it is enabled only when the current preset is a user one.
    const bool userCurrent = mCurrentIndex >= 0 && static_cast<size_t>(mCurrentIndex) >= FactoryCount();
    popup.addItem(saveId, "Save", userCurrent);
    popup.addItem(saveAsId, "Save As", true);
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent&)
{
    LocalPresetManager* manager = Manager();
    if (!manager || !isEnabled())
        return;
    // A request left from an earlier menu never applies to this one.
    mPendingDeleteIndex = -1;
    // Shared because the callback below holds a copy: the menu, its rows and the delete note must
    // outlast this function, which returns before the user has chosen.
    std::shared_ptr<LocalPresetPopupMenu> menu = MakeMenu();
    // Has to precede BuildMenu, whose ids are positions in the scanned lists.
    manager->ScanPresetFolders();
    int saveId = kNoEntry;
    int saveAsId = kNoEntry;
    BuildMenu(*menu, saveId, saveAsId);
    const juce::PopupMenu::Options options =
        juce::PopupMenu::Options().withTargetComponent(this).withStandardItemHeight(menu->mItemHeight);
    GetPresenter().ShowMenu(menu->mMenu, options, GetLifeToken().Guard([this, menu, saveId, saveAsId](int result) {
        OnMenuResult(result, *menu, saveId, saveAsId);
    }));
}

void LocalPresetComboboxBrowser::OnMenuResult(int result, const LocalPresetPopupMenu& menu, int saveId, int saveAsId)
{
    LocalPresetManager* manager = Manager();
    const bool deleteRequested = menu.mDeleteRequested;
    // A dismissed menu ends here, even if a delete mark was pressed before.
    if (!manager || result <= 0)
        return;
    if (deleteRequested && result < saveAsId) {
        MessagePopup* popup = mMessagePopup.Get();
        if (!popup)
            return;
        // Errors use the same popup, so its earlier title, message and buttons are cleared before
        // the new ones go in.
        popup->Reset();
        if (Button* title = popup->GetTitle())
            title->SetText("Delete Preset");
        popup->SetMessage("Are you sure you want to remove this preset ?");
        popup->SetButton(
            0, "Ok",
            [life = GetLifeToken().Guard([this] { DeletePendingPreset(); })] {
                juce::MessageManager::callAsync(life);
                return true;
            },
            true);
        popup->SetButton(
            1, "Cancel", [] { return true; }, true);
        // Back from menu id to preset index. Cancel does not clear it; the next press on the combo
        // box does.
        mPendingDeleteIndex = result - 1;
        popup->Open(std::string());
        return;
    }
    // Without Save entries saveId is kNoEntry, so each positive answer is a load. The index moves
    // only after a successful load, and before UpdateShownText, which may need it to find the
    // name.
    if (result < saveId) {
        if (manager->LoadPreset(static_cast<size_t>(result - 1), mTarget)) {
            mCurrentIndex = result - 1;
            UpdateShownText();
        } else {
            ShowLastError();
        }
        return;
    }
    // Overwriting is the purpose here, so an existing name is not refused. Save As passes true
    // instead.
    if (result == saveId) {
        SaveLocalPreset(mShownText, false);
        return;
    }
    // Browsers under the same root find the same save popup and buttons by name, and each listens
    // to them. The flag tells onSmartComponentClicked that the coming OK or Cancel belongs to this
    // browser.
    if (result == saveAsId) {
        if (SmartComponent* popup = mSavePopup.Get())
            popup->Open(std::string());
        mSaveAsPending = true;
    }
}

// ---------------------------------------------------------------------------
// Save, delete, errors

bool LocalPresetComboboxBrowser::SaveLocalPreset(const std::string& name, bool refuseExisting)
{
    LocalPresetManager* manager = Manager();
    if (!manager)
        return false;
    // Emptied whether or not the save succeeds, so the next Save As starts with a blank field.
    if (TextBox* editor = mNameEditor.Get())
        editor->SetTextAndEllipsize("");
    if (!manager->SavePreset(name, mTarget, refuseExisting)) {
        ShowLastError();
        return false;
    }
    // The new file may have shifted the user list, so the position is looked up again. A name that
    // isn't found leaves the index alone.
    const int position = PositionIn(manager->GetUserPresets(), name);
    if (position != -1)
        mCurrentIndex = static_cast<int>(FactoryCount()) + position;
    // Must stay after the last use of name: Save passes mShownText itself by reference, and this
    // call can overwrite it.
    UpdateShownText();
    return true;
}

// After a successful removal the current index follows its preset: with 5 current, deleting 3
// makes it 4, deleting 5 makes it -1 and deleting 7 leaves it at 5.
bool LocalPresetComboboxBrowser::DeletePendingPreset()
{
    LocalPresetManager* manager = Manager();
    const int index = mPendingDeleteIndex;
    // Taken and cleared before anything can fail, so a second run finds -1 and returns false.
    mPendingDeleteIndex = -1;
    if (!manager || index < 0)
        return false;
    if (!manager->DeletePreset(static_cast<size_t>(index))) {
        ShowLastError();
        return false;
    }
    // The rows after the removed one moved up by one.
    if (mCurrentIndex == index)
        mCurrentIndex = -1;
    else if (mCurrentIndex > index)
        --mCurrentIndex;
    return true;
}

// The text is the manager's last error, so callers run this straight after the call that failed.
// Without a manager or popup the error goes unshown.
void LocalPresetComboboxBrowser::ShowLastError()
{
    LocalPresetManager* manager = Manager();
    MessagePopup* popup = mMessagePopup.Get();
    if (!manager || !popup)
        return;
    popup->Reset();
    if (Button* title = popup->GetTitle())
        title->SetText("Error");
    popup->SetMessage(manager->GetLastErrorText());
    popup->SetButton(
        0, "Ok", [] { return true; }, true);
    popup->Open(std::string());
}

void LocalPresetComboboxBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Clicks on the shared buttons that don't answer this browser's own Save As are ignored.
    if (!mSaveAsPending)
        return;
    const bool ok = mOkButton.PointsTo(dynamic_cast<Button*>(component));
    const bool cancel = mCancelButton.PointsTo(dynamic_cast<Button*>(component));
    if (!ok && !cancel)
        return;
    // Cleared before the popup closes and the save runs, so one Save As gives at most one save.
    mSaveAsPending = false;
    if (SmartComponent* popup = mSavePopup.Get())
        popup->Close(std::string());
    if (ok) {
        TextBox* editor = mNameEditor.Get();
        // The conditional expression yields a separate string, so the name survives when
        // SaveLocalPreset empties the editor. A missing editor gives an empty name, which is left
        // to the manager to accept or refuse.
        SaveLocalPreset(editor ? editor->GetText() : std::string(), true);
    }
}

void LocalPresetComboboxBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    auto* button = dynamic_cast<Button*>(component);
    if (mOkButton.PointsTo(button))
        mOkButton.Reset();
    if (mCancelButton.PointsTo(button))
        mCancelButton.Reset();
}

// ---------------------------------------------------------------------------
// Shown text

void LocalPresetComboboxBrowser::ShowText(const std::string& text)
{
    // Kept even when the name isn't displayed, because BuildMenu compares it with the current row
    // and Save uses it as the preset name.
    mShownText = text;
    if (!mShowPresetName)
        return;
    // The placeholder goes only to the display; mShownText stays empty, so it is never taken for a
    // preset name.
    SetText(text.empty() ? mNoneText : text);
    repaint();
}

// The target parameter's own text comes first, and the name at the current index only fills in
// when that is empty. Without a manager the old text stays.
void LocalPresetComboboxBrowser::UpdateShownText()
{
    LocalPresetManager* manager = Manager();
    if (!manager)
        return;
    std::string text = manager->GetParamValueText(mTarget);
    if (text.empty() && mCurrentIndex != -1)
        text = manager->GetPresetNameFromIdx(static_cast<size_t>(mCurrentIndex));
    ShowText(text);
}

// Ignores changes to other blocks. The factory list is searched first, so a name found in both
// lists resolves to the factory preset; a name in neither is still shown, with no row marked as
// current.
void LocalPresetComboboxBrowser::OnPresetNameChanged(size_t block, const std::string& name)
{
    LocalPresetManager* manager = Manager();
    if (block != mTarget || !manager)
        return;
    int index = PositionIn(manager->GetFactoryPresets(), name);
    if (index == -1) {
        const int user = PositionIn(manager->GetUserPresets(), name);
        index = user == -1 ? -1 : static_cast<int>(FactoryCount()) + user;
    }
    mCurrentIndex = index;
    ShowText(name);
}

void LocalPresetComboboxBrowser::UnselectPreset()
{
    // Cleared before UpdateShownText, whose fallback would otherwise bring the old preset's name
    // back.
    mCurrentIndex = -1;
    if (LocalPresetManager* manager = Manager())
        manager->SetParamFromText(mTarget, "");
    UpdateShownText();
}

// ---------------------------------------------------------------------------
// LocalPresetComboboxBrowserControlled

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(const std::string& name,
                                                                           IParameterControllerGenerator* generator,
                                                                           const std::vector<uint32_t>& paramIds)
    : LocalPresetComboboxBrowser(name), IViewControlled(generator, paramIds, this)
{
    // ReadTarget takes the parameter's item index as a block number, so a missing binding or a
    // continuous parameter is refused at construction.
    IParameterController* first = GetBindings().empty() ? nullptr : GetBindings().front().mController.get();
    if (!first || !first->IsDiscrete())
        NV_THROW("Local Preset Combo Browser Controlled: parameter must be discrete.");
}

LocalPresetComboboxBrowserControlled::~LocalPresetComboboxBrowserControlled()
{
    EndLife();
}

LocalPresetComboboxBrowserControlled*
LocalPresetComboboxBrowserControlled::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<LocalPresetComboboxBrowserControlled>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(
                       name, context.mParameterControllerGenerator,
                       std::vector<uint32_t>{static_cast<uint32_t>(params.mParamId)});
                   browser->ReadAttributes(node, builder);
                   const ElementReader read{node, ElementReader::StyleOf(node, context), context};
                   // The offset is parsed as decimal; text that does not start with a number gives
                   // 0, which is also the default.
                   if (read.Has("target-id-offset"))
                       browser->mTargetOffset =
                           static_cast<int32_t>(std::strtol(read.Raw("target-id-offset").c_str(), nullptr, 10));
                   return browser;
               })
        .release();
}

void LocalPresetComboboxBrowserControlled::ReadTarget()
{
    // The clamp is done while the number is signed, since a negative one would become a huge
    // size_t. With an offset of 2, item 5 gives block 3 and item 1 gives block 0.
    const int32_t target = GetParameterController(-1).GetItemIndex() - mTargetOffset;
    mTarget = target < 1 ? 0 : static_cast<size_t>(target);
}

void LocalPresetComboboxBrowserControlled::InitAfterAllGUILoaded(SmartComponent* root)
{
    // Read first because the base class ends by showing the text of mTarget.
    ReadTarget();
    LocalPresetComboboxBrowser::InitAfterAllGUILoaded(root);
}

void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(int32_t)
{
    // The target must change before the text is refreshed, or the previous block's preset would be
    // shown.
    ReadTarget();
    UpdateShownText();
}

} // namespace Norvane::JuceNorvaneLib

/*
 * Keeps the preset browser panel in step with its controller: it finds the skin's named children,
 * turns their clicks, texts and sort choices into controller calls, and shows the controller's
 * result rows in the list. The constructor only reads preferences and registers signals and slots;
 * the children are wired later, in UpdateAfterChildrenLoading. Most changes then end in
 * UpdateResults, which can filter again, rebuilds the rows, can move the selection and restacks
 * the filter column. A row number is an index into the controller's result rows and, in playlist
 * mode, also the playlist position. The last part lets hardware hover, click and scroll to the
 * same controls.
 */
#include "PresetBrowser/PresetBrowser.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetVocabulary.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/ProductCatalog.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "PresetBrowser/SmartSearchBar.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"
#include "widgets/MessageManager.h"
#include "widgets/TextBox.h"
#include "widgets/ZoomableComponent.h"

#include "CException.h"
#include "CLog.h"

#include <boost/any.hpp>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// With this instrument id, mode 1 marks a result row as a multi, and mode 0 makes LoadedPresetId
// answer with the first slot.
constexpr int32_t kHostInstrument = 1;
constexpr int kScrollMarginRows = 3;
// Shared by all browsers of the process: the last SetLookAttributes call decides what
// GetSharedHighlightColour returns. The start value equals the default in Create.
std::atomic<uint32_t> gHighlightColour{0xff808080};

} // namespace

// All direct children are compared before any is searched deeper, so a direct child wins over a
// namesake further down. The root itself is not compared, and plain JUCE components are searched
// through but never returned.
SmartComponent* FindSmartDescendant(const juce::Component& root, const std::string& name)
{
    const juce::String wanted(name);
    for (juce::Component* child : root.getChildren()) {
        auto* smart = dynamic_cast<SmartComponent*>(child);
        if (smart && child->getName() == wanted)
            return smart;
    }
    for (juce::Component* child : root.getChildren())
        if (SmartComponent* found = FindSmartDescendant(*child, name))
            return found;
    return nullptr;
}

// Maps a header column and its option to a sort kind: column 1, option 2 gives kSortBank, while
// column 0, option 2 is out of range and gives kSortNone, which the callers ignore.
int32_t SortKindOfOption(size_t column, size_t option)
{
    static constexpr int32_t kFirst[] = {kSortFeatured, kSortName};
    static constexpr int32_t kSecond[] = {kSortType, kSortDesigner, kSortBank, kSortInstrument};
    if (column == 0)
        return option < 2 ? kFirst[option] : kSortNone;
    if (column == 1)
        return option < 4 ? kSecond[option] : kSortNone;
    return kSortNone;
}

// The way back from SortKindOfOption, without the column: option 1 stands for kSortName in column
// 0 and for kSortDesigner in column 1. kSortFeatured, kSortType and unknown kinds all give option
// 0.
size_t OptionOfSortKind(int32_t kind)
{
    switch (kind) {
    case kSortName:
    case kSortDesigner:
        return 1;
    case kSortBank:
        return 2;
    case kSortInstrument:
        return 3;
    default:
        return 0;
    }
}

juce::Colour PresetBrowser::GetSharedHighlightColour()
{
    return juce::Colour(gHighlightColour.load());
}

SmartComponent* PresetBrowser::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    IPresetManager* manager = builder.GetPresetManager();
    PresetBrowserController* controller = manager ? manager->FindPresetBrowserController() : nullptr;
    if (!controller)
        NV_THROW("presetbrowser " + name + " needs the preset manager's browser controller");
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    juce::Colour highlight(0xff808080);
    if (read.Has("highlight-color"))
        highlight = AColour::ParseColour(GetConstStringAlias(context, read.Raw("highlight-color")));
    float darker = 0.5f;
    if (read.Has("darker-color-coef"))
        darker = static_cast<float>(read.Number("darker-color-coef"));
    // The slot index becomes mBuilderIndex; only a browser with index 0 is wired to the controller
    // later.
    auto* browser = new PresetBrowser(name, *manager, *controller, context.mSlotIndex);
    browser->SetLookAttributes(highlight, darker);
    return browser;
}

PresetBrowser::PresetBrowser(const std::string& name, IPresetManager& presetManager,
                             PresetBrowserController& controller, int builderIndex)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mController(controller), mBuilderIndex(builderIndex)
{
    RegisterSignal<void(const std::string&, int)>("NewPresetSelected", &mNewPresetSelected);
    RegisterSignal<void(const std::string&, int)>("NewPresetToDisplay", &mNewPresetToDisplay);
    RegisterSignal<void()>("ResultsChanged", &mResultsChanged);
    RegisterSignal<void(int)>("SetInstrumentCategories", &mSetInstrumentCategories);
    RegisterSignal<void(int)>("Hotswap", &mHotswap);

    RegisterSlot<void()>("UpdateResult", [this] { mController.SetPlaylistMode(false); });
    // The range is tested while the category is still signed, since -1 would turn into a huge tab
    // number in the cast.
    RegisterSlot<void(int)>("SwitchInstrumentCategories", [this](int category) {
        if (category >= 0 && category <= 4)
            SelectCategoryTabControl(static_cast<uint32_t>(category));
    });
    RegisterSlot<void()>("ScrollToCurrentPresetOnResultList",
                         [this] { SelectResultRow(mController.GetCurrentRowIndex()); });
    // The text argument is not used: UpdateResults reads the search text from the search field
    // itself.
    RegisterSlot<void(const std::string&)>("UpdateResultStr", [this](const std::string&) {
        UpdateResults(true, true);
        SelectPresetByPath(mController.GetCurrentPresetId(), mController.GetCurrentPresetPath());
    });
    RegisterSlot<void()>("UpdateResultPlaylist", [this] { ShowPlaylistResults(); });
    RegisterSlot<void(const std::string&, int)>("SetSelectedPreset",
                                                [this](const std::string&, int row) { SelectPresetAtRow(row); });

    // Preferences are stored as floats. A value counts only when the preference exists and names a
    // kind that belongs in that column; otherwise the member keeps its default.
    float value = 0.0f;
    if (mPresetManager.GetPreference(kColumn1Preference, value) && IsFirstColumnKind(static_cast<int32_t>(value)))
        mPrimaryKind = static_cast<int32_t>(value);
    if (mPresetManager.GetPreference(kColumn2Preference, value)) {
        const auto kind = static_cast<int32_t>(value);
        if (kind >= kSortType && kind <= kSortBank)
            mSecondaryKind = kind;
    }
    if (mPresetManager.GetPreference(kFavoritesPreference, value))
        mFavoritesFirst = value > 0.0f;
}

PresetBrowser::~PresetBrowser()
{
    // Takes back the listener registrations made during wiring, so that no child calls into a
    // destroyed panel. The pointers are null when the wiring did not run or ended early.
    if (mResultList)
        mResultList->RemoveBrowserListener(this);
    if (mHeader)
        mHeader->RemoveBrowserListener(this);
    for (SmartComponent* child : mListenedChildren)
        child->RemoveListener(this);
    // Another panel may have attached itself to the controller; its views must then stay in place.
    if (mController.GetBrowserView() == this)
        DetachFromController();
    // The SearchChanged handler is not among the listeners removed above; it tests its life watch
    // before it touches the panel.
    EndLife();
}

void PresetBrowser::DetachFromController()
{
    mController.AttachBrowserView(nullptr);
    // Clears the view of each filter pane, so the controller keeps no pointer into this panel. The
    // flag reset afterwards lets a later panel pass the IsViewAttached test and wire itself.
    for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
        mController.AttachFilterView(EFilterPane(i), nullptr);
    mController.SetViewAttached(false);
}

void PresetBrowser::SetLookAttributes(juce::Colour highlight, float darkerCoefficient)
{
    mHighlightColour = highlight;
    mDarkerCoefficient = darkerCoefficient;
    gHighlightColour.store(highlight.getARGB());
}

// ---------------------------------------------------------------------------
// Wiring

template <typename T> T* PresetBrowser::FindMandatory(const std::string& name, const std::string& message)
{
    // A missing child and a child of the wrong type both come out of the cast as null and fail
    // with the same message.
    T* found = dynamic_cast<T*>(FindSmartDescendant(*this, name));
    if (!found)
        throw std::runtime_error(message);
    return found;
}

void PresetBrowser::UpdateAfterChildrenLoading()
{
    if (mBuilderIndex != 0)
        return;
    // These four are optional here: a skin without one of them merely gets no listener for it.
    // FindChildren insists on the two clear buttons later.
    for (const char* name : {"filter_button", "clear_searchbar_button", "clear_filter_button", "sort_button"})
        if (SmartComponent* child = FindSmartDescendant(*this, name)) {
            child->AddListener(this);
            mListenedChildren.push_back(child);
        }
    mFilterButton = dynamic_cast<Button*>(FindSmartDescendant(*this, "filter_button"));
    // The controller serves one panel at a time, so while one is attached, this one stays unwired
    // and leaves at the mChildrenFound test below.
    if (!mController.IsViewAttached()) {
        try {
            FindChildren();
        } catch (...) {
            // FindChildren hands filter views to the controller before it has found every
            // mandatory child. A failure midway must take them back, or the controller would keep
            // pointers into a half-wired panel.
            DetachFromController();
            throw;
        }
    }
    if (!mChildrenFound)
        return;
    // The header works with option numbers, so the stored kinds are turned back: a mSecondaryKind
    // of kSortBank selects option 2 of column 1.
    mHeader->SetColumnChoice(0, OptionOfSortKind(mPrimaryKind));
    mHeader->SetColumnChoice(1, OptionOfSortKind(mSecondaryKind));
    // The button's name is built from the header's own name, here "PRL Header Fav Button"; a skin
    // without it is accepted.
    if (Button* favourites = dynamic_cast<Button*>(
            mHeader->GetChildComponent(mHeader->getName().toStdString() + " Fav Button", false, 0)))
        favourites->SetToggleState(mFavoritesFirst);
    mController.ReserveResultRows();
}

// A window opened on a database that is already filled shows its presets at
// once: nothing else refreshes the list until the database or a filter changes.
void PresetBrowser::InitAfterAllGUILoaded(SmartComponent*)
{
    if (mBuilderIndex == 0 && mChildrenFound)
        UpdateResults(true, true);
}

void PresetBrowser::FindChildren()
{
    struct SPane {
        const char* mName;
        EFilterPane mPane;
        const char* mMessage;
    };
    static const SPane kPanes[] = {
        {"Packs Filter", EFilterPane::kPacks, "Failed to load mandatory banks filters"},
        {"Types Filter", EFilterPane::kTypes, "Failed to load mandatory types filters"},
        {"Characteristics Filter", EFilterPane::kCharacteristics, "Failed to load mandatory characteristcs filter"},
    };
    for (const SPane& pane : kPanes)
        mController.AttachFilterView(pane.mPane, FindMandatory<SmartFilledComponent>(pane.mName, pane.mMessage));
    // The table above only proves that this pane is a SmartFilledComponent; it must be a
    // FilterCharacteristicsHolder as well.
    if (!dynamic_cast<FilterCharacteristicsHolder*>(FindSmartDescendant(*this, "Characteristics Filter")))
        throw std::runtime_error("Failed to load mandatory characteristcs filter");
    // The only optional pane: without it null is attached, and every use of mPlaylistPane has to
    // allow for that. SelectedPlaylist and SelectedEntry then answer -1.
    mPlaylistPane = dynamic_cast<IPlaylistPaneView*>(FindSmartDescendant(*this, "Playlists Filter"));
    mController.AttachPlaylistsFilter(mPlaylistPane);
    mController.AttachFilterView(EFilterPane::kPlaylists, mPlaylistPane);
    mController.AttachFilterView(
        EFilterPane::kVariations,
        FindMandatory<SmartFilledComponent>("Variations Filter", "Failed to load mandatory variations filter"));
    mController.AttachFilterView(EFilterPane::kVariationsBottom,
                                 FindMandatory<SmartFilledComponent>(
                                     "VariationsBottom Filter", "Failed to load mandatory variations bottom filter"));
    // The index of a button is also its tab number; the click handler and SelectCategoryTabControl
    // rely on this order.
    for (size_t i = 0; i < mCategoryButtons.size(); ++i) {
        const std::string name = std::string("Category ") + kCategoryNames[i];
        mCategoryButtons[i] = FindMandatory<Button>(name, "Failed to load mandatory component " + name);
    }
    // A pane's title ("Types Title" for "Types Filter") shows and hides with
    // it; the two instrument panes share one.
    const std::pair<const char*, const char*> kTitles[] = {{"Packs Filter", "Packs Title"},
                                                           {"Playlists Filter", "Playlists Title"},
                                                           {"Types Filter", "Types Title"},
                                                           {"Characteristics Filter", "Characteristics Title"},
                                                           {"Variations Filter", "Variations Title"},
                                                           {"VariationsBottom Filter", "Variations Title"}};
    for (const auto& [name, title] : kTitles) {
        SmartComponent* pane = FindSmartDescendant(*this, name);
        if (SmartComponent* caption = pane ? FindSmartDescendant(*this, title) : nullptr) {
            // Only pairs whose pane and title both exist are kept, so ShowPaneTitles can use both
            // pointers untested. Listening to the pane lets its title follow when it is shown or
            // hidden.
            mPaneTitles.emplace_back(pane, caption);
            pane->AddListener(this);
            mListenedChildren.push_back(pane);
        }
    }
    // The listeners report only later changes, so the titles are matched to the panes once here.
    ShowPaneTitles();
    // mResultList and mHeader are still null at this point, so if the controller calls back into
    // UpdateResults from here on, that call returns at once.
    mController.AttachBrowserView(this);
    mController.SetViewAttached(true);
    mController.Refilter(false);
    mClearSearchButton = FindMandatory<Button>(
        "clear_searchbar_button", "Failed to load mandatory component clear_searchbar_button to clear searchbar");
    mClearFilterButton = FindMandatory<Button>(
        "clear_filter_button", "Failed to load mandatory component clear_filter_button to clear filters");
    mResultList = FindMandatory<PresetBrowserResultList>("PRL Body", "Failed to load mandatory component PRL Body");
    mResultList->AddBrowserListener(this);
    mHeader =
        FindMandatory<PresetBrowserResultListHeader>("PRL Header", "Failed to load mandatory component PRL Header");
    mHeader->AddBrowserListener(this);
    mSearchBar = FindMandatory<SmartSearchBar>("searchbar", "Failed to load mandatory component searchbar");
    mDesignerSearch = FindMandatory<TextBox>("searchbarSD", "Failed to load mandatory component searchbarSD");
    mFilterViewport = dynamic_cast<ZoomableComponent*>(FindSmartDescendant(*this, "Filter Viewport"));
    // The viewport is optional: without it the filter column keeps the skin's layout, and the
    // scroll and reveal methods do nothing.
    if (!mFilterViewport)
        NV_LOG_LOC("browser", kLogWarning, "No ZoomableComponent named 'Filter Viewport' found");
    else
        CollectFilterColumn();

    // The search field announces the end of typing; the designer field its validation.
    TypedEntry entry;
    if (mSearchBar->GetSignal("SearchChanged", entry))
        if (auto* changed = boost::any_cast<Signal<void()>*>(entry.mContent))
            changed->connect([this, life = GetLifeWatch()] {
                // The signal can fire after the panel has gone, so the watch is tested before any
                // member is used.
                if (!life.IsAlive())
                    return;
                // The search looks through the whole library: a chosen
                // playlist is left (its header gives way to the library's),
                // and the typed text stays.
                if (!GetMainSearchText().empty() && mController.IsPlaylistMode() && SelectedPlaylist() >= 0) {
                    // The selection must go before UpdateResults runs: a playlist that is still
                    // selected there would be selected in the pane again.
                    ClearPlaylistSelection();
                    mController.SetPlaylistMode(false);
                    Notify("Searching the whole library");
                }
                UpdateResults(true, true);
            });
    // The designer field is heard for its validated text, the category buttons for their clicks.
    std::vector<SmartComponent*> listened{mDesignerSearch};
    listened.insert(listened.end(), mCategoryButtons.begin(), mCategoryButtons.end());
    for (SmartComponent* child : listened) {
        child->AddListener(this);
        mListenedChildren.push_back(child);
    }
    // Set last, after everything that can throw, so it stands for complete wiring: mHeader and
    // mResultList are then non-null.
    mChildrenFound = true;
}

// ---------------------------------------------------------------------------
// Filter column

namespace {

// Between a title and its list, and after a list, in skin units.
constexpr int kTitleGap = 2;
constexpr int kListGap = 12;

} // namespace

void PresetBrowser::CollectFilterColumn()
{
    mFilterColumn = mFilterViewport->GetAttached();
    if (!mFilterColumn)
        return;
    std::vector<std::pair<int, SColumnEntry>> children;
    for (juce::Component* child : mFilterColumn->getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child)) {
            const bool list = dynamic_cast<SmartFilledComponent*>(smart) != nullptr;
            // Position and size are recorded as they are at wiring time; StackFilterColumn scales
            // from these values, so repeated resizing adds up no rounding errors.
            children.push_back({smart->getY(), {smart, smart->getX(), smart->getWidth(), smart->getHeight(), list}});
            // Panes with a title are listened to already. A second registration is avoided, as the
            // destructor goes through this list to take the listeners back.
            if (std::find(mListenedChildren.begin(), mListenedChildren.end(), smart) == mListenedChildren.end()) {
                smart->AddListener(this);
                mListenedChildren.push_back(smart);
            }
        }
    // Orders the children from top to bottom, whatever their order in the skin; children at the
    // same height keep their child order.
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    mColumnEntries.clear();
    for (const auto& [top, entry] : children)
        mColumnEntries.push_back(entry);
    // The first child's top serves as the margin above the column and, in StackFilterColumn, below
    // it as well.
    mColumnTop = children.empty() ? 0 : children.front().first;
    mColumnReferenceWidth = static_cast<float>(mFilterColumn->getWidth());
}

void PresetBrowser::StackFilterColumn()
{
    // Setting sizes below can report resized lists, which leads back here through
    // onSmartComponentResized; mStacking stops that. A reference width of 0 would mean dividing by
    // zero.
    if (!mFilterColumn || !mFilterViewport || mStacking || mColumnReferenceWidth <= 0.0f)
        return;
    mStacking = true;
    // Scale by width alone: a column wired at 200 and now 300 wide gives 1.5, so a title 21 high
    // becomes 32 (31.5 rounded up) and a list gap of 12 becomes 18.
    const float scale = static_cast<float>(mFilterColumn->getWidth()) / mColumnReferenceWidth;
    const auto scaled = [scale](int units) { return static_cast<int>(static_cast<float>(units) * scale + 0.5f); };
    std::vector<juce::Rectangle<int>> places;
    int y = scaled(mColumnTop);
    // Across, every child takes its skin place at the column's scale: this
    // may run while the column resizes its children, before it reached them
    // (a list that resized first asks for it).
    for (const SColumnEntry& entry : mColumnEntries) {
        SmartComponent* child = entry.mChild;
        // A list's height follows its contents and is taken as it is; every other child scales
        // from its recorded height.
        const int height = entry.mList ? child->getHeight() : scaled(entry.mHeight);
        places.emplace_back(scaled(entry.mX), y, scaled(entry.mWidth), height);
        // A hidden child gets a place too but takes no room, so the next child starts at the same
        // y and closes the gap.
        if (child->isVisible())
            y += height + scaled(entry.mList ? kListGap : kTitleGap);
    }
    // The column ends with the same margin it starts with, but is never lower than the viewport.
    const int height = std::max(y + scaled(mColumnTop), mFilterViewport->getHeight());
    if (height != mFilterColumn->getHeight())
        mFilterColumn->setSize(mFilterColumn->getWidth(), height);
    // The column's own resize placed its children by their old proportions.
    for (size_t i = 0; i < mColumnEntries.size(); ++i) {
        SmartComponent* child = mColumnEntries[i].mChild;
        juce::Rectangle<int> place = places[i];
        // The list's height is read again, since the column's resize above may have changed it
        // after the place was worked out.
        if (mColumnEntries[i].mList)
            place.setHeight(child->getHeight());
        child->setBounds(place);
        // The column also gets the place as the child's relative bounds, so that its next
        // proportional resize starts from the stacked layout and not from the earlier one.
        mFilterColumn->SetChildRelBounds(child, place.getX(), place.getY(), place.getWidth(), place.getHeight());
    }
    mStacking = false;
}

void PresetBrowser::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    StackFilterColumn();
}

void PresetBrowser::onSmartComponentResized(SmartComponent* component)
{
    // Only a list's resize moves its neighbours: the heights of the other children are set by the
    // stacking itself.
    for (const SColumnEntry& entry : mColumnEntries)
        if (entry.mChild == component && entry.mList) {
            StackFilterColumn();
            return;
        }
}

// ---------------------------------------------------------------------------
// Results

bool PresetBrowser::HasRow(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < mController.GetResultRows().size();
}

int32_t PresetBrowser::SelectedPlaylist() const
{
    return mPlaylistPane ? mPlaylistPane->GetSelectedPlaylist() : -1;
}

int32_t PresetBrowser::SelectedEntry() const
{
    return mPlaylistPane ? mPlaylistPane->GetSelectedEntry() : -1;
}

std::vector<SBrowserRow> PresetBrowser::BuildResultRows() const
{
    std::vector<SBrowserRow> rows;
    // The detail text belongs to the second header column, whichever column leads the sort. With
    // kSortName leading and kSortBank second, kind is kSortBank; with kSortDesigner leading, it is
    // kSortDesigner.
    const int32_t kind = IsFirstColumnKind(mPrimaryKind) ? mSecondaryKind : mPrimaryKind;
    if (kind < kSortType || kind > kSortBank)
        return rows;
    const auto& source = mController.GetResultRows();
    rows.reserve(source.size());
    const auto& legacy = GetReplacedProducts();
    // Exactly one display row per result, in the same order. The click, move and favourite
    // handlers use the list's row number directly as an index into GetResultRows.
    for (const SPresetResultRow& result : source) {
        const PresetDataId& id = result.mId;
        SBrowserRow row;
        row.mName = id.mName;
        switch (kind) {
        case kSortDesigner:
            row.mDetail = id.mSoundDesigner;
            break;
        case kSortType:
            row.mDetail = id.mType;
            break;
        case kSortInstrument: {
            // The instrument's one display name, as the instruments pane and the slots show it
            // (and as the column sorts).
            row.mDetail = ProductInfo::Name(id.mInstrumentId);
            if (mController.GetShowLegacyProducts() && legacy.count(id.mInstrumentId))
                row.mDetail = ProductTableAccess::GetProductLabel(id.mInstrumentId);
            break;
        }
        default:
            row.mDetail = id.mPack;
            break;
        }
        row.mMulti = id.mMode == 1 && id.mInstrumentId == kHostInstrument;
        row.mFavorite = id.mIsFavorite;
        row.mFeatured = result.mFeatured;
        rows.push_back(std::move(row));
    }
    return rows;
}

void PresetBrowser::ReplaceRows()
{
    // The callers must have checked mResultList; UpdateResults does so on entry.
    mResultList->mRows = BuildResultRows();
    mResultList->RowsChanged();
}

void PresetBrowser::RefreshCount()
{
    if (mHeader && mResultList)
        mHeader->SetResultCount(mController.GetResultRows().size(), mController.CountVisiblePresets());
}

void PresetBrowser::UpdateResults(bool refilter, bool reselect)
{
    // The calls below can lead back here through listeners, and mUpdating turns such nested calls
    // away. refilter runs the controller's query again; reselect moves the selection to match the
    // result.
    if (!mResultList || !mHeader || mUpdating)
        return;
    mUpdating = true;
    // Both are read before anything else, since the steps below clear or replace the pane's
    // selection.
    const int32_t playlist = SelectedPlaylist();
    const int32_t entry = SelectedEntry();
    if (playlist < 0)
        mController.SetPlaylistMode(false);
    else if (mPlaylistPane)
        mPlaylistPane->SetSelectedPlaylist(playlist);

    // Playlist view needs both the controller's mode and a selected playlist; either one missing
    // leads to the library view below.
    if (mController.IsPlaylistMode() && playlist >= 0) {
        if (refilter) {
            // A playlist is shown whole: search text and favourites-first are cleared before its
            // positions are fetched. The argument false leaves the refresh to this method.
            ResetFilters(false);
            mController.FilterPlaylistPresets(playlist);
            // Clearing the filters cleared the pane's entry with its playlist.
            if (mPlaylistPane && entry >= 0)
                mPlaylistPane->SetSelectedEntry(entry);
        }
        std::string name;
        // Compared by stored index and not by place in the vector, as the indexes of the playlists
        // may have gaps.
        for (const PlaylistItem& item : mController.GetPlaylists())
            if (item.mIdx == playlist)
                name = item.mName;
        const auto& rows = mController.GetResultRows();
        // Finds out whether an empty position lies before a filled one: A, empty, B gives true and
        // shows the fold button; A, B, empty gives false, as there is nothing to close up.
        bool gapBeforeFilled = false;
        bool gap = false;
        for (const SPresetResultRow& row : rows) {
            if (row.mFilePath.empty())
                gap = true;
            else if (gap)
                gapBeforeFilled = true;
        }
        mHeader->SetPlaylistMode(true, name);
        if (Button* fold = dynamic_cast<Button*>(
                mHeader->GetChildComponent(mHeader->getName().toStdString() + " Fold Button", false, 0)))
            fold->setVisible(gapBeforeFilled);
        mResultList->SetPlaylistMode(true);
        ReplaceRows();
        if (reselect) {
            // Without a chosen entry the selection is emptied. Otherwise the entry's preset
            // becomes the current one, and is requested unless it is already loaded.
            if (entry < 0) {
                mResultList->SetSelection({});
                RefreshCount();
            } else {
                SelectPresetAtRow(entry);
                RefreshCount();
                mResultList->mHighlightedRow = -1;
                mResultList->repaint();
            }
        }
    } else {
        if (mPlaylistPane)
            mPlaylistPane->ClearSelection();
        if (refilter)
            mController.filterPresetList(GetMainSearchText(), mFavoritesFirst, mController.GetEditedPart() != 0 ? 0 : 2,
                                         mPrimaryKind, mPrimaryDescending, mSecondaryKind, mSecondaryDescending);
        mResultList->SetPlaylistMode(false);
        mHeader->SetPlaylistMode(false, {});
        ReplaceRows();
        RefreshCount();
        if (reselect)
            MatchSelectionToCurrentPreset(false);
    }
    mController.UpdateFilterVisibility();
    // Filter panes may have been shown or hidden just before, so the column is stacked after that.
    StackFilterColumn();
    // Released before the signal, so that a receiver of ResultsChanged may call UpdateResults
    // again.
    mUpdating = false;
    mResultsChanged();
}

PresetDataId PresetBrowser::LoadedPresetId(bool firstSlot) const
{
    const PresetDataId current = mPresetManager.GetCurrentPresetId();
    const std::vector<PresetDataId> slots = mPresetManager.GetSlotPresetIds();
    // The first slot answers when asked for, or when the current preset is one of the host
    // instrument in mode 0.
    if (!slots.empty() && (firstSlot || (current.mInstrumentId == kHostInstrument && current.mMode == 0)))
        return slots.front();
    // Parts count from 1, and 0 means that no part is edited: part 2 reads slots[1]. A part beyond
    // the slots falls back to the current preset.
    const uint32_t part = mController.GetEditedPart();
    if (part != 0 && part <= slots.size())
        return slots[part - 1];
    return current;
}

void PresetBrowser::EmitNewPresetSelected(const std::string& path, bool userChoice)
{
    // A selection made by the program is not sent when it names the loaded preset, which avoids
    // loading it again. A click by the user is sent regardless, so it can reload the same preset.
    if (!userChoice) {
        const PresetDataId loaded = LoadedPresetId(false);
        const std::string loadedPath = loaded.mName.empty() ? std::string() : mController.GetPresetFilePath(loaded);
        // Both paths are normalised first, since the same file may be spelled in two ways.
        if (!path.empty() && !loadedPath.empty() && NormalizePresetPath(loadedPath) == NormalizePresetPath(path))
            return;
    }
    mNewPresetSelected(path, 0);
}

void PresetBrowser::MatchSelectionToCurrentPreset(bool firstSlot)
{
    const PresetDataId id = LoadedPresetId(firstSlot);
    const std::string path = id.mName.empty() ? std::string() : mController.GetPresetFilePath(id);
    int32_t row = -1;
    if (!path.empty()) {
        const auto& rows = mController.GetResultRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mFilePath == path) {
                row = static_cast<int32_t>(i);
                break;
            }
        // A playlist can hold the same preset several times, and the path search would stop at the
        // first. The pane's selected entry tells which position is meant.
        if (mController.IsPlaylistMode())
            row = SelectedEntry();
    }
    RefreshCount();
    // A preset without a path, or one named kNewMulti, changes neither the selection nor the
    // controller's current preset.
    if (!path.empty() && id.mName != kNewMulti) {
        if (id.mInstrumentId != 0)
            mController.SetCurrentPreset(id, path, row);
        // Row -1 empties the selection: the loaded preset is not among the results.
        SelectResultRow(row);
    }
    if (mResultList) {
        mResultList->mHighlightedRow = -1;
        mResultList->repaint();
    }
}

void PresetBrowser::SelectPresetByPath(const PresetDataId& id, const std::string& path, bool requestLoad)
{
    int32_t row = -1;
    const auto& rows = mController.GetResultRows();
    // An empty path matches no row; otherwise it would select the first empty position of a
    // playlist.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!path.empty() && rows[i].mFilePath == path) {
            row = static_cast<int32_t>(i);
            break;
        }
    // Without a match the list keeps its old selection, unlike SelectResultRow(-1). The controller
    // still learns the preset below, with row -1.
    if (row >= 0 && mResultList)
        mResultList->SetSelection({row});
    if (id.mInstrumentId != 0 && !path.empty())
        mController.SetCurrentPreset(id, path, row);
    if (requestLoad)
        EmitNewPresetSelected(path, false);
    mNewPresetToDisplay(path, 0);
}

void PresetBrowser::SelectPresetAtRow(int32_t row)
{
    // An invalid row leaves the controller's current preset alone; its path is then the one passed
    // on below, and a negative row empties the selection.
    if (HasRow(row)) {
        const SPresetResultRow& result = mController.GetResultRows()[static_cast<size_t>(row)];
        mController.SetCurrentPreset(result.mId, result.mFilePath, row);
    }
    EmitNewPresetSelected(mController.GetCurrentPresetPath(), false);
    SelectResultRow(row);
    mNewPresetToDisplay("", 0);
}

bool PresetBrowser::SelectNextPreset()
{
    // The controller moves its current preset and returns the new row, or a negative number when
    // there is none to go to. NewPresetSelected is not emitted here.
    const int32_t row = mController.SelectNextPreset();
    if (row < 0)
        return false;
    SelectResultRow(row);
    mNewPresetToDisplay("", 0);
    return true;
}

bool PresetBrowser::SelectPreviousPreset()
{
    const int32_t row = mController.SelectPreviousPreset();
    if (row < 0)
        return false;
    SelectResultRow(row);
    mNewPresetToDisplay("", 0);
    return true;
}

void PresetBrowser::SelectResultRow(int32_t row)
{
    if (!mResultList)
        return;
    if (row < 0)
        mResultList->SetSelection({});
    else
        mResultList->SetSelection({row});
    RefreshCount();
}

void PresetBrowser::ScrollResultListTo(int32_t row)
{
    if (!mResultList)
        return;
    // Marks the row without selecting it; a negative row removes the mark and does not scroll.
    mResultList->mHighlightedRow = row;
    if (row >= 0)
        mResultList->ScrollToRow(row, kScrollMarginRows * mResultList->GetRowHeight(), 10000);
    mResultList->repaint();
}

void PresetBrowser::ScrollFilterViewportTo(int y, int margin, SmartComponent* anchor)
{
    if (!mFilterViewport)
        return;
    NorvaneViewport& viewport = mFilterViewport->GetViewport();
    if (anchor) {
        juce::Component* content = viewport.getViewedComponent();
        auto* smartContent = dynamic_cast<SmartComponent*>(content);
        // Shifts y by the distance between the anchor and the component of the same name inside
        // the viewport: with the anchor at 40 and its twin at 100, a y of 130 becomes 70.
        if (SmartComponent* twin =
                smartContent ? FindSmartDescendant(*smartContent, anchor->getName().toStdString()) : nullptr)
            y += anchor->getY() - twin->getY();
    }
    // autoScroll expects a point relative to the visible area and moves the view only when that
    // point lies within margin of an edge, so a target well inside the view causes no jump.
    viewport.autoScroll(0, y - viewport.getViewPositionY(), margin, 10000);
}

void PresetBrowser::ResetFilters(bool update)
{
    if (mSearchBar)
        mSearchBar->Clear();
    // Only the member and the button are reset here; the stored preference is written in
    // OnFavouritesFirstChanged.
    mFavoritesFirst = false;
    if (mHeader)
        if (Button* favourites = dynamic_cast<Button*>(
                mHeader->GetChildComponent(mHeader->getName().toStdString() + " Fav Button", false, 0)))
            favourites->SetToggleState(false);
    // The empty search keeps the sort order. Since the controller's rows are then up to date,
    // UpdateResults is called without another filter run.
    mController.SearchAllPresets("", mPrimaryKind, mPrimaryDescending, mSecondaryKind, mSecondaryDescending);
    if (update)
        UpdateResults(false, true);
}

void PresetBrowser::ResetSorting()
{
    // Changes the members and the header only; the rows keep their order until UpdateResults
    // filters again.
    mPrimaryKind = kSortFeatured;
    mPrimaryDescending = false;
    mSecondaryKind = kSortType;
    mSecondaryDescending = false;
    if (!mHeader)
        return;
    mHeader->SetColumnChoice(0, 0);
    if (Button* sort = mHeader->GetColumns()[0].mSortButton)
        sort->SetToggleState(false);
    mHeader->SetSortColumn(0);
}

void PresetBrowser::ClearPlaylistSelection()
{
    if (mPlaylistPane) {
        // Playlist and entry are cleared together. Once the pane reports no playlist, the next
        // UpdateResults leaves playlist mode.
        mPlaylistPane->ClearSelection();
        mPlaylistPane->SetSelectedEntry(-1);
    }
}

void PresetBrowser::ShowPlaylistResults()
{
    // Switches the mode and scrolls to the top; the rows themselves are not rebuilt here.
    mController.SetPlaylistMode(true);
    if (!mController.GetCurrentPresetPath().empty() && mResultList) {
        mResultList->mHighlightedRow = -1;
        mResultList->ScrollToRow(0, kScrollMarginRows * mResultList->GetRowHeight(), 10000);
    }
}

void PresetBrowser::Notify(const std::string& text)
{
    SmartComponent* root = this;
    // Climbs to the outermost SmartComponent, passing plain JUCE parents on the way, because the
    // message manager is searched from there. Without one the text is dropped.
    for (juce::Component* c = getParentComponent(); c; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            root = smart;
    if (auto* manager = dynamic_cast<MessageManager*>(
            root->GetChildComponent(DeclarativeUI::UIBuilder::kMessageManagerName, true, 0)))
        manager->ShowNotification(text);
}

std::string PresetBrowser::GetMainSearchText() const
{
    return mSearchBar ? mSearchBar->GetText() : std::string();
}

std::string PresetBrowser::GetSoundDesignerSearchText() const
{
    return mDesignerSearch ? mDesignerSearch->GetText() : std::string();
}

void PresetBrowser::SetSoundDesignerSearchVisible(bool on)
{
    mController.SetSoundDesignMode(on);
    if (on)
        if (SmartComponent* container = FindSmartDescendant(*this, "SearchSD Item Componants"))
            container->setVisible(true);
}

void PresetBrowser::OnPlaylistRenamed(const std::string& name)
{
    // The new name goes straight into the shown header, which spares a rebuild of the results;
    // outside playlist mode there is no name to change.
    if (mHeader && mHeader->IsPlaylistMode()) {
        mHeader->mSubtitle = name;
        mHeader->repaint();
    }
}

// ---------------------------------------------------------------------------
// Through the screen's controls

void PresetBrowser::SelectCategoryTabControl(uint32_t tab)
{
    if (tab > 4)
        return;
    // The buttons act as a radio group: the chosen one goes on and all others go off, before the
    // signal and the controller report the new tab.
    for (size_t i = 0; i < mCategoryButtons.size(); ++i)
        if (mCategoryButtons[i])
            mCategoryButtons[i]->SetToggleState(i == tab);
    mSetInstrumentCategories(static_cast<int>(tab));
    mController.SelectCategoryTab(tab);
}

void PresetBrowser::SelectPartControl(uint32_t part)
{
    mHotswap(static_cast<int>(part));
    mController.SetMultiEditMode(part);
}

void PresetBrowser::ClearSearchBar()
{
    if (mSearchBar)
        mSearchBar->Clear();
}

void PresetBrowser::SetCategoryButtonEnabled(uint32_t button, bool enabled)
{
    // "All" always holds every preset.
    if (button < mCategoryButtons.size() && mCategoryButtons[button])
        mCategoryButtons[button]->setEnabled(enabled || button == 0);
}

// ---------------------------------------------------------------------------
// Result list

void PresetBrowser::OnResultRowClicked(int row, bool)
{
    if (!HasRow(row))
        return;
    const SPresetResultRow& result = mController.GetResultRows()[static_cast<size_t>(row)];
    // An empty playlist position holds nothing to load.
    if (result.mFilePath.empty())
        return;
    // Must come before the signal, whose path is read back from the controller.
    mController.SetCurrentPreset(result.mId, result.mFilePath, row);
    if (mController.IsPlaylistMode() && mPlaylistPane)
        mPlaylistPane->SetSelectedEntry(row);
    EmitNewPresetSelected(mController.GetCurrentPresetPath(), true);
}

void PresetBrowser::WritePlaylistEntry(int32_t playlist, int32_t position, const std::string& path)
{
    mController.SetPlaylistEntry(path, playlist, position);
}

void PresetBrowser::OnResultRowsCleared(const std::vector<int>& rows)
{
    const int32_t playlist = SelectedPlaylist();
    for (int row : rows) {
        if (!HasRow(row))
            continue;
        WritePlaylistEntry(playlist, row, "");
        NV_LOG("preset", kLogNotice, "Clean preset on playlist ", playlist, " at idx ", row);
    }
    // The rows are fetched again once, after all positions are written, and the selection is not
    // matched anew.
    UpdateResults(true, false);
}

void PresetBrowser::OnResultRowMoved(int target, int source, bool swap)
{
    if (!HasRow(target) || source < 0 || !HasRow(source))
        return;
    const int32_t playlist = SelectedPlaylist();
    // A copy, since the rows are still needed after the first write: a swap reads the target's old
    // path from it.
    const auto rows = mController.GetResultRows();
    const SPresetResultRow& moved = rows[static_cast<size_t>(source)];
    WritePlaylistEntry(playlist, target, moved.mFilePath);
    // Without a swap the source position is not written, so the preset then stands at both
    // positions.
    if (swap)
        WritePlaylistEntry(playlist, source, rows[static_cast<size_t>(target)].mFilePath);
    NV_LOG("preset", kLogNotice, "Update preset ", moved.mId.ToString(), " on playlist ", playlist, " at idx ", target);
    const int32_t entry = SelectedEntry();
    // The selected entry follows its preset. Moving 5 to 9 with entry 5 selected gives 9; a swap
    // with entry 9 selected gives 5; any other entry gives -1 and is left alone.
    const int32_t followed = entry == source ? target : swap && entry == target ? source : -1;
    UpdateResults(true, false);
    // The pane takes the entry once the rows show the moved preset there.
    if (mPlaylistPane && followed >= 0)
        mPlaylistPane->SetSelectedEntry(followed);
}

void PresetBrowser::OnResultSelectionChanged(const std::vector<int>&)
{
    RefreshCount();
    mNewPresetToDisplay("", 0);
}

void PresetBrowser::OnResultFavouriteToggled(int row, const SBrowserRow& displayRow)
{
    if (!HasRow(row))
        return;
    // Copied, because the path is still needed after SetFavorite. The state to store comes from
    // the display row, not from this result.
    const SPresetResultRow result = mController.GetResultRows()[static_cast<size_t>(row)];
    mController.SetFavorite({std::to_string(result.mKeyId)}, displayRow.mFavorite);
    // Whoever shows the current preset must learn of its new favourite state; other presets need
    // no notification.
    if (!result.mFilePath.empty() && result.mFilePath == mController.GetCurrentPresetPath())
        mPresetManager.PostNotification(IPresetManager::kNotifyPresetChanged);
    UpdateResults(true, false);
}

// ---------------------------------------------------------------------------
// Header

void PresetBrowser::OnColumnChoiceChanged(size_t column, size_t option)
{
    const int32_t kind = SortKindOfOption(column, option);
    if (kind == kSortNone)
        return;
    // Which column leads the sort is independent of the choice made in it. With kSortType leading,
    // choosing kSortName in column 0 changes mSecondaryKind, and the types go on leading.
    const bool primaryIsFirst = IsFirstColumnKind(mPrimaryKind);
    if (column == 0) {
        mPresetManager.SetPreference(kColumn1Preference, static_cast<float>(kind));
        (primaryIsFirst ? mPrimaryKind : mSecondaryKind) = kind;
    } else {
        mPresetManager.SetPreference(kColumn2Preference, static_cast<float>(kind));
        (primaryIsFirst ? mSecondaryKind : mPrimaryKind) = kind;
    }
    UpdateResults(true, true);
}

void PresetBrowser::OnSortChanged(size_t column, size_t option, bool ascending)
{
    const int32_t kind = SortKindOfOption(column, option);
    if (kind == kSortNone)
        return;
    const bool clickedFirst = column == 0;
    // A click on the column that did not lead makes it lead, and the old leader moves to second
    // place with its direction: kSortFeatured leading and a click on kSortBank give bank first,
    // featured second. A click on the leading column leaves the second one unchanged.
    if (clickedFirst != IsFirstColumnKind(mPrimaryKind)) {
        mSecondaryKind = mPrimaryKind;
        mSecondaryDescending = mPrimaryDescending;
    }
    mPrimaryKind = kind;
    mPrimaryDescending = !ascending;
    UpdateResults(true, true);
}

void PresetBrowser::OnFavouritesFirstChanged(bool on)
{
    mFavoritesFirst = on;
    mPresetManager.SetPreference(kFavoritesPreference, on ? 1.0f : 0.0f);
    UpdateResults(true, true);
}

void PresetBrowser::OnConcatenatePlaylist()
{
    const int32_t playlist = SelectedPlaylist();
    // A copy, as the loop writes positions while it reads the old ones.
    const auto rows = mController.GetResultRows();
    // The position to fill next, -1 until the first gap. A, empty, B, empty, C: B goes to 1, C
    // goes to 2, and the result is A, B, C, empty, empty.
    int32_t write = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<int32_t>(i);
        if (rows[i].mFilePath.empty()) {
            if (write < 0)
                write = row;
            continue;
        }
        if (write < 0)
            continue;
        // Position write is empty at this point. After the move its successor is empty too, either
        // from before or because row was just cleared, so ++write finds the next free one.
        WritePlaylistEntry(playlist, write, rows[i].mFilePath);
        WritePlaylistEntry(playlist, row, "");
        // The selected entry follows its preset. Its new position lies before row, so later rounds
        // cannot match it again.
        if (mPlaylistPane && SelectedEntry() == row)
            mPlaylistPane->SetSelectedEntry(write);
        ++write;
    }
    UpdateResults(true, true);
}

// ---------------------------------------------------------------------------
// Children

void PresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Some of the button pointers compared below may be null, and a null component would equal
    // them.
    if (!component)
        return;
    if (component == mFilterButton) {
        UpdateResults(true, true);
        return;
    }
    if (component == mClearSearchButton) {
        if (mSearchBar)
            mSearchBar->Clear();
        UpdateResults(true, true);
        return;
    }
    if (component == mClearFilterButton) {
        // The playlist goes first, so that the refresh inside ResetFilters shows the library and
        // not the playlist again.
        ClearPlaylistSelection();
        ResetFilters(true);
        // The lists it cleared are shorter: the column starts again at its top.
        if (mFilterViewport)
            mFilterViewport->GetViewport().setViewPosition(0, 0);
        return;
    }
    for (size_t i = 0; i < mCategoryButtons.size(); ++i)
        if (component == mCategoryButtons[i]) {
            SelectCategoryTabControl(static_cast<uint32_t>(i));
            return;
        }
}

void PresetBrowser::ShowPaneTitles()
{
    for (const auto& [pane, caption] : mPaneTitles) {
        bool shown = false;
        // Two panes can share one title, so a title is shown when any of its panes is visible:
        // with "Variations Filter" hidden and "VariationsBottom Filter" visible, "Variations
        // Title" stays.
        for (const auto& [other, otherCaption] : mPaneTitles)
            shown = shown || (otherCaption == caption && other->isVisible());
        caption->setVisible(shown);
    }
}

void PresetBrowser::onSmartComponentVisibilityChanged(SmartComponent* component, bool)
{
    for (const auto& [pane, caption] : mPaneTitles)
        if (pane == component) {
            // The titles are settled before the column is stacked, since a hidden title takes no
            // room there.
            ShowPaneTitles();
            break;
        }
    for (const SColumnEntry& entry : mColumnEntries)
        if (entry.mChild == component) {
            StackFilterColumn();
            return;
        }
}

void PresetBrowser::onSmartComponentTextValidated(SmartComponent* component, bool validated)
{
    if (validated && component && component == mDesignerSearch)
        UpdateResults(true, true);
}

} // namespace Norvane::JuceNorvaneLib

// ---------------------------------------------------------------------------
// Hardware browsing

namespace Norvane::JuceNorvaneLib {

namespace {

// The component and every parent up to the root are visible.
bool ShownWithin(const juce::Component* component, const juce::Component* root)
{
    // The root's own visibility is not tested. A component outside the root runs the loop up to
    // null, which does not equal the root and gives false.
    for (; component && component != root; component = component->getParentComponent())
        if (!component->isVisible())
            return false;
    return component == root;
}

// A press and release of the main mouse source in the middle of the component.
juce::MouseEvent ClickEventAt(juce::Component& component)
{
    const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 1, false);
}

} // namespace

Button* PresetBrowser::CategoryEntryButton(int32_t entry) const
{
    // Entry 0 is the clear-filter button and not the first category button; entries from 1 on
    // match the tab numbers. Other numbers give null, which the callers test.
    if (entry == 0)
        return mClearFilterButton;
    if (entry > 0 && static_cast<size_t>(entry) < mCategoryButtons.size())
        return mCategoryButtons[static_cast<size_t>(entry)];
    return nullptr;
}

bool PresetBrowser::AreCategoryButtonsVisible() const
{
    // Starts at 1 because entry 0 stands for another button. One missing or hidden button, or one
    // hidden parent below this panel, is enough for false.
    for (size_t i = 1; i < mCategoryButtons.size(); ++i)
        if (!mCategoryButtons[i] || !ShownWithin(mCategoryButtons[i], this))
            return false;
    return true;
}

void PresetBrowser::SetCategoryEntryHovered(int32_t entry, bool hovered)
{
    if (Button* button = CategoryEntryButton(entry))
        button->SetForceHover(hovered);
}

void PresetBrowser::ClickCategoryEntry(int32_t entry)
{
    Button* button = CategoryEntryButton(entry);
    if (!button || !button->isEnabled())
        return;
    // The button takes the click as from the mouse, so the skin's connections
    // and the panel see the same as after a real click.
    const LifeWatch watch = button->GetLifeWatch();
    // Tells a hover forced earlier from one by the real mouse, so that only a forced one is put
    // back after the click. The click's handlers may destroy the button, hence the watch before
    // each later use.
    const bool wasForced = button->IsHovered() && !button->isMouseOver(false);
    button->SetForceHover(true);
    const juce::MouseEvent event = ClickEventAt(*button);
    button->mouseDown(event);
    if (watch.IsAlive())
        button->mouseUp(event);
    if (watch.IsAlive())
        button->SetForceHover(wasForced);
}

bool PresetBrowser::IsCategoryEntryOn(int32_t entry) const
{
    const Button* button = CategoryEntryButton(entry);
    return button && button->GetToggleState();
}

void PresetBrowser::RevealFilterItem(const IFilterPaneView* pane, int32_t index)
{
    const auto* list = dynamic_cast<const SmartFilledComponent*>(pane);
    if (!list || !mFilterViewport)
        return;
    NorvaneViewport& viewport = mFilterViewport->GetViewport();
    juce::Component* content = viewport.getViewedComponent();
    // The pane's list may lie outside this viewport, and its place could then not be expressed in
    // the content's coordinates.
    if (!content || !content->isParentOf(list))
        return;
    // The item and as much again below it come into view.
    const juce::Rectangle<int> item = content->getLocalArea(list, list->GetItemBounds(index));
    // With an item at 300, 20 high, top is 300 and bottom 340. A view from 100 to 320 ends too
    // early, so it moves to 120 (340 minus its height of 220).
    const int top = item.getY();
    const int bottom = item.getY() + 2 * item.getHeight();
    int y = viewport.getViewPositionY();
    if (top < y)
        y = top;
    else if (bottom > y + viewport.getViewHeight())
        y = bottom - viewport.getViewHeight();
    viewport.setViewPosition(viewport.getViewPositionX(), std::max(0, y));
}

void PresetBrowser::RevealCategoryEntry(int32_t entry)
{
    Button* button = CategoryEntryButton(entry);
    if (!button || !mFilterViewport)
        return;
    NorvaneViewport& viewport = mFilterViewport->GetViewport();
    juce::Component* content = viewport.getViewedComponent();
    if (!content || !content->isParentOf(button))
        return;
    // The same least movement as for a filter item, but for the button's own area only: a button
    // from 50 to 80 and a view starting at 60 move the view to 50.
    const juce::Rectangle<int> area = content->getLocalArea(button, button->getLocalBounds());
    int y = viewport.getViewPositionY();
    if (area.getY() < y)
        y = area.getY();
    else if (area.getBottom() > y + viewport.getViewHeight())
        y = area.getBottom() - viewport.getViewHeight();
    viewport.setViewPosition(viewport.getViewPositionX(), std::max(0, y));
}

void PresetBrowser::SetPlaylistsPanelVisible(bool visible)
{
    // The pane is held by its interface, so it is cast across to the component behind it; a
    // missing pane gives null as well.
    auto* pane = dynamic_cast<juce::Component*>(mPlaylistPane);
    if (!pane)
        return;
    pane->setVisible(visible);
    // The zoomable panel of its own that holds the pane goes with it; the
    // filter column's viewport holds every pane and stays.
    for (juce::Component* parent = pane->getParentComponent(); parent && parent != this;
         parent = parent->getParentComponent())
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(parent)) {
            // Only the nearest zoomable parent is looked at, so an outer panel that holds other
            // controls is not hidden with the pane.
            if (zoomable != mFilterViewport)
                zoomable->setVisible(visible);
            break;
        }
}

} // namespace Norvane::JuceNorvaneLib

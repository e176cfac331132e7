#pragma once
// The browser screen's panel ("presetbrowser"): it ties the filter panes, the
// category buttons, the two search fields, the playlists pane and the result
// list with its header to the browser controller. It runs no query itself:
// it keeps the sort and favourites choices, turns the controller's rows into
// display rows and relays clicks, drags and edits between the widgets and the
// controller, which calls back through IPresetBrowserView.
//
// Signals: "NewPresetSelected" (path, slot 0) when a row becomes the preset to
// load, "NewPresetToDisplay" (path or empty, slot 0), "SetInstrumentCategories"
// (category), "Hotswap" (slot). Slots: "UpdateResult", "SwitchInstrumentCategories"
// (int), "ScrollToCurrentPresetOnResultList", "UpdateResultStr" (text),
// "UpdateResultPlaylist", "SetSelectedPreset" (text, int row).
//
// "NewPresetSelected" is never emitted again for the preset already loaded
// when the panel re-selects it by itself (a refresh, a search, a sort); only a
// click on its row asks for it again. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "PresetBrowser/BrowserViews.h"
#include "PresetBrowser/PresetBrowserResultList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;
class IPresetManager;
class PresetBrowserController;
class SmartSearchBar;
class TextBox;
class ZoomableComponent;

namespace DeclarativeUI {
class UIBuilder;
}

// The sort key of a result column.
enum BrowserSortKind : int32_t {
    kSortNone = 0,
    kSortName = 1,
    kSortType = 2,
    kSortDesigner = 3,
    kSortInstrument = 4,
    kSortBank = 5,
    kSortFeatured = 6,
};

// The kind of a header column's option (column 0: "Featured", "Name";
// column 1: "Type", "Designer", "Bank", "Instrument"); kSortNone outside.
int32_t SortKindOfOption(size_t column, size_t option);
// The option that shows a kind in its column (0 for a kind without one).
size_t OptionOfSortKind(int32_t kind);
// The first smart component of that name below root in the toolkit's tree, so
// that the contents of scrolling viewports are found too; null when none.
DeclarativeUI::SmartComponent* FindSmartDescendant(const juce::Component& root, const std::string& name);

inline bool IsFirstColumnKind(int32_t kind)
{
    return kind == kSortName || kind == kSortFeatured;
}

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetBrowserResultList::IListener,
                      public PresetBrowserResultListHeader::IListener,
                      public IPresetBrowserView {
  public:
    static constexpr const char* kColumn1Preference = "Pref_presetbrowserresultlist_column1_type";
    static constexpr const char* kColumn2Preference = "Pref_presetbrowserresultlist_column2_type";
    static constexpr const char* kFavoritesPreference = "Pref_presetbrowserresultlist_favorites";
    static constexpr const char* kCategoryNames[5] = {"All", "Synths", "Pianos", "Organs", "Multi"};
    static constexpr const char* kNewMulti = "New Multi";

    PresetBrowser(const std::string& name, IPresetManager& presetManager, PresetBrowserController& controller,
                  int builderIndex);
    ~PresetBrowser() override;

    // Throws CException without a preset manager that has a browser controller.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    // Finds the mandatory children; a missing one throws std::runtime_error.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* rootView) override;
    void ResizeSmartComponent() override;

    // ------------------------------------------------------------ results
    void UpdateResults(bool refilter, bool reselect) override;
    // Without requestLoad the row only becomes the current preset: the caller loads it itself.
    void SelectPresetByPath(const PresetDataId& id, const std::string& path, bool requestLoad = true);
    void SelectPresetAtRow(int32_t row);
    void MatchSelectionToCurrentPreset(bool firstSlot);
    bool SelectNextPreset();
    bool SelectPreviousPreset();
    void SelectResultRow(int32_t row) override;
    void ScrollResultListTo(int32_t row) override;
    // Scrolls the filter column towards height y of its content; an anchor
    // shifts y by its offset from the viewport child of the same name.
    void ScrollFilterViewportTo(int y, int margin, DeclarativeUI::SmartComponent* anchor);
    void ResetFilters(bool update);
    void ResetSorting() override;
    void ClearPlaylistSelection();
    void ShowPlaylistResults();
    std::string GetMainSearchText() const;
    std::string GetSoundDesignerSearchText() const;
    // A short text on the interface's notification line, when it has one.
    void Notify(const std::string& text);
    void SetSoundDesignerSearchVisible(bool on);
    // The pane's name change, shown as the header's subtitle in playlist mode.
    void OnPlaylistRenamed(const std::string& name);
    // The display rows of the controller's rows, text B after the second column.
    std::vector<SBrowserRow> BuildResultRows() const;

    // ------------------------------------------------------------ IPresetBrowserView
    void SelectPresetRow(int32_t row) override { SelectPresetAtRow(row); }
    void SelectCategoryTabControl(uint32_t tab) override;
    void SelectPartControl(uint32_t part) override;
    // The sound designer search field's text (the controller's sound-design filter).
    std::string GetSearchText() const override { return GetSoundDesignerSearchText(); }
    void ClearSearchBar() override;
    void SetCategoryButtonEnabled(uint32_t button, bool enabled) override;
    // Hardware browsing: entry 0 is the clear-filter button, entries 1..4 the
    // category buttons after "All".
    bool AreCategoryButtonsVisible() const override;
    void SetCategoryEntryHovered(int32_t entry, bool hovered) override;
    void ClickCategoryEntry(int32_t entry) override;
    bool IsCategoryEntryOn(int32_t entry) const override;
    void RevealFilterItem(const IFilterPaneView* pane, int32_t index) override;
    void RevealCategoryEntry(int32_t entry) override;
    void SetPlaylistsPanelVisible(bool visible) override;

    // ------------------------------------------------------------ list and header
    void OnResultRowClicked(int row, bool singleClick) override;
    void OnResultRowsCleared(const std::vector<int>& rows) override;
    void OnResultRowMoved(int target, int source, bool swap) override;
    void OnResultSelectionChanged(const std::vector<int>& rows) override;
    void OnResultFavouriteToggled(int row, const SBrowserRow& displayRow) override;
    void OnColumnChoiceChanged(size_t column, size_t option) override;
    void OnSortChanged(size_t column, size_t option, bool ascending) override;
    void OnFavouritesFirstChanged(bool on) override;
    void OnConcatenatePlaylist() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(DeclarativeUI::SmartComponent* component, bool validated) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;

    // Lays the filter column's shown children out one below the other in
    // their skin order, at the column's scale, and fits the column's height
    // to them (at least the viewport's).
    void StackFilterColumn();

    // ------------------------------------------------------------ state
    int32_t GetPrimarySortKind() const { return mPrimaryKind; }
    int32_t GetSecondarySortKind() const { return mSecondaryKind; }
    bool IsPrimaryDescending() const { return mPrimaryDescending; }
    bool IsSecondaryDescending() const { return mSecondaryDescending; }
    bool IsFavoritesFirst() const { return mFavoritesFirst; }
    juce::Colour GetHighlightColour() const { return mHighlightColour; }
    float GetDarkerCoefficient() const { return mDarkerCoefficient; }
    void SetLookAttributes(juce::Colour highlight, float darkerCoefficient);
    PresetBrowserResultList* GetResultList() const { return mResultList; }
    PresetBrowserResultListHeader* GetHeader() const { return mHeader; }
    PresetBrowserController& GetController() const { return mController; }
    IPresetManager& GetPresetManager() const { return mPresetManager; }
    IPlaylistPaneView* GetPlaylistPane() const { return mPlaylistPane; }
    ZoomableComponent* GetFilterViewport() const { return mFilterViewport; }

    // The highlight colour of the last panel built.
    static juce::Colour GetSharedHighlightColour();

  private:
    void FindChildren();
    void CollectFilterColumn();
    // Each pane title shows while one of its panes does.
    void ShowPaneTitles();
    void DetachFromController();
    template <typename T> T* FindMandatory(const std::string& name, const std::string& message);
    void RefreshCount();
    void ReplaceRows();
    // The identifier of the loaded preset that the list shows: slot 1 of a
    // host multi made of singles, the hot-swapped slot, or the preset itself.
    PresetDataId LoadedPresetId(bool firstSlot) const;
    // The request to load a path, unless the panel itself re-selects the
    // preset already loaded.
    void EmitNewPresetSelected(const std::string& path, bool userChoice);
    bool HasRow(int row) const;
    Button* CategoryEntryButton(int32_t entry) const;
    int32_t SelectedPlaylist() const;
    int32_t SelectedEntry() const;
    void WritePlaylistEntry(int32_t playlist, int32_t position, const std::string& path);

    IPresetManager& mPresetManager;
    PresetBrowserController& mController;
    int mBuilderIndex;
    bool mUpdating = false;
    bool mChildrenFound = false;

    PresetBrowserResultList* mResultList = nullptr;
    PresetBrowserResultListHeader* mHeader = nullptr;
    IPlaylistPaneView* mPlaylistPane = nullptr;
    std::array<Button*, 5> mCategoryButtons{};
    Button* mClearSearchButton = nullptr;
    Button* mClearFilterButton = nullptr;
    Button* mFilterButton = nullptr;
    SmartSearchBar* mSearchBar = nullptr;
    TextBox* mDesignerSearch = nullptr;
    ZoomableComponent* mFilterViewport = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mListenedChildren;
    std::vector<std::pair<DeclarativeUI::SmartComponent*, DeclarativeUI::SmartComponent*>> mPaneTitles;
    // The filter column's children in skin order, with their skin height
    // (a list sets its own) and whether they are lists.
    // A child of the filter column as the skin placed it (at the column's reference width).
    struct SColumnEntry {
        DeclarativeUI::SmartComponent* mChild = nullptr;
        int mX = 0;
        int mWidth = 0;
        int mHeight = 0;
        bool mList = false;
    };
    DeclarativeUI::SmartComponent* mFilterColumn = nullptr;
    std::vector<SColumnEntry> mColumnEntries;
    int mColumnTop = 0;
    float mColumnReferenceWidth = 0.0f;
    bool mStacking = false;

    int32_t mPrimaryKind = kSortFeatured;
    bool mPrimaryDescending = false;
    int32_t mSecondaryKind = kSortType;
    bool mSecondaryDescending = false;
    bool mFavoritesFirst = false;
    juce::Colour mHighlightColour{0xff808080};
    float mDarkerCoefficient = 0.5f;

    DeclarativeUI::Signal<void(const std::string&, int)> mNewPresetSelected;
    DeclarativeUI::Signal<void(const std::string&, int)> mNewPresetToDisplay;
    // The result list was filled again.
    DeclarativeUI::Signal<void()> mResultsChanged;
    DeclarativeUI::Signal<void(int)> mSetInstrumentCategories;
    DeclarativeUI::Signal<void(int)> mHotswap;
};

} // namespace Norvane::JuceNorvaneLib

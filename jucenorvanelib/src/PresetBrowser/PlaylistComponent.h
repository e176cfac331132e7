#pragma once
// The playlists pane ("playlistcomponent"): one item per playlist of the host
// product, labelled "<index + 1> - <name>" with its count "(n)" beside it, and
// the entry "+ New playlist" last, into which a new playlist's name is typed.
// Every item has a delete button (confirmed in the message popup) and an edit
// button (rename in place); a dialog renumbers all playlists contiguously.
//
// The pane keeps no playlist of its own: every operation asks the browser
// controller, which writes the database and the playlist file and calls back
// UpdatePlaylistCounts.
//
// Drag and drop: presets dragged from the result list ("ROW_PRESET_DRAG") are
// appended to the playlist they are dropped on; a playlist item
// ("DRAG_PLAYLIST") dropped on the upper third of another item moves into the
// free index just before it. When a preset drag starts, the playlists that can
// take the presets flash for about a second.
//
// Signals: "UpdatePresetInfo", "ShowOrHideRenumberPlaylists" (int). Slots:
// "RenumberPlaylists", "StartDraggingPresetList" (int: presets dragged).
// Message thread only.
#include "PresetBrowser/BrowserViews.h"
#include "PresetBrowser/PlaylistStore.h"
#include "PresetBrowser/SmartFilledComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class PresetBrowserResultList;
class ZoomableComponent;

class PlaylistComponent : public EditableSmartFilledComponent,
                          public IPlaylistPaneView,
                          public juce::DragAndDropTarget,
                          public juce::Timer {
  public:
    static constexpr const char* kNewPlaylistLabel = "+ New playlist";
    static constexpr const char* kPlaylistDragDescription = "DRAG_PLAYLIST";
    static constexpr int kFlashSteps = 10;

    class IListener {
      public:
        virtual ~IListener() = default;
        virtual void OnPlaylistRenamed(const std::string& /*name*/) {}
    };

    PlaylistComponent(const std::string& name, const SmartFilledAttributes& attributes,
                      PresetBrowserController* browser, int32_t builderSlot);
    ~PlaylistComponent() override;

    // Element "playlistcomponent". Throws CException on a skin error.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    static std::string FormatPlaylistLabel(int32_t index, const std::string& name);
    // The i-th playlist of the host product, ("", -1) past the end.
    std::pair<std::string, int32_t> GetPlaylistInfo(size_t i) const;

    // ------------------------------------------------------------ IPlaylistPaneView
    int SetSelectedPlaylist(int32_t index) override;
    void SetSelectedEntry(int32_t row) override { SetSelectedEntry(row, false); }
    void SetSelectedEntry(int32_t row, bool force);
    void UpdatePlaylistCounts() override;
    void ClearSelection() override;
    void SetAvailableItems(const std::vector<std::string>& names) override { SetItems(names, true, false); }

    int32_t GetSelectedPlaylist() const override { return mSelectedPlaylist; }
    int32_t GetSelectedEntry() const override { return mSelectedEntry; }
    int32_t GetPendingDeletion() const { return mPendingDeletion; }
    std::string GetSelectedPlaylistName() const;
    void ResetNewPlaylistEntry();
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void SetCheckZoomableAncestor(bool check) { mCheckZoomableAncestor = check; }
    // Refills the items from the controller's playlists (the names are the fill query's).
    void RefillPlaylists(const std::vector<std::string>& names, bool updateMatching);
    void RefillFromController();

    // Confirmations (the message popup's buttons run them).
    void PromptDeletePlaylist(int32_t index);
    void DeletePlaylist();
    void PromptRenumberPlaylists();
    void ApplyRenumberPlaylists();
    void UpdateRenumberVisibility();

    // ------------------------------------------------------------ drag and drop
    void HighlightAcceptingPlaylists(int count);
    const std::vector<bool>& GetAcceptingFlags() const { return mAccepting; }
    int GetFlashCounter() const { return mFlashCounter; }
    int GetItemIndexAt(juce::Point<int> point) const;
    int GetFreeIndexAt(juce::Point<int> point) const;
    DeclarativeUI::SmartComponent* GetDraggingLine() const { return mDraggingLine; }
    // The drops, with the dragged rows of the result list.
    void DropPresetsOnPlaylist(juce::Point<int> point, const std::vector<int>& rows);
    void MovePlaylistToIndex(juce::Point<int> point, const juce::Component* source);
    void ShowPresetDropTarget(juce::Point<int> point, size_t draggedCount);
    void ShowPlaylistDropLine(juce::Point<int> point);
    void RestoreItemColours();

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails&) override {}
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void timerCallback() override;

    // ------------------------------------------------------------ the list
    SqlFragment BuildFillQuery(const SqlFragment& joins, const SqlFragment& where, const std::string& alias) override;
    void SetItems(const std::vector<std::string>& names, bool updateMatching, bool trackChanges) override;
    void SetHoveredIndex(int index) override;
    void ToggleHoveredItem() override;
    std::vector<int> GetMatchingIndices() const override;
    std::string GetNewItemLabel() const override { return kNewPlaylistLabel; }
    void AddItem(const std::string& name) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void ResizeSmartComponent() override;
    void visibilityChanged() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(DeclarativeUI::SmartComponent* component, bool validated) override;
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* button) override;

  private:
    std::vector<PlaylistItem> Playlists() const;
    void DestroyItems();
    size_t PlaylistItemCount() const { return mUsedCount > 0 ? mUsedCount - 1 : 0; }
    void ConfigurePlaylistItem(size_t i, const std::vector<PlaylistItem>& playlists);
    void CloseItemEditor(FilterItem& item);
    juce::Colour StateColour(const FilterItem& item) const;
    const PresetBrowserResultList* DraggedResultList(const SourceDetails& details) const;

    int32_t mBuilderSlot;
    int32_t mSelectedPlaylist = -1;
    int32_t mSelectedEntry = -1;
    int32_t mPendingDeletion = -1;
    int mFlashCounter = kFlashSteps;
    std::vector<bool> mAccepting;
    std::set<IListener*> mListeners;
    DeclarativeUI::SmartComponent* mDraggingLine = nullptr; // child
    ZoomableComponent* mZoomable = nullptr;
    bool mCheckZoomableAncestor = true;

    DeclarativeUI::Signal<void()> mUpdatePresetInfo;
    DeclarativeUI::Signal<void(int)> mShowOrHideRenumber;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The browser's result area: the scrolling list of presets (or of the entries
// of a playlist) and the header above it. The list paints the featured star,
// the favourite heart and the multi marker of each row, turns a click on the
// heart into a favourite toggle and, in playlist mode, a click on the row's
// right end into the removal of that entry. It is the drag source of presets
// ("ROW_PRESET_DRAG"; drop targets read GetDraggedRows) and, in playlist
// mode, the drop target that moves or swaps entries.
//
// List signals: "StartDraggingPresetList" (number of dragged rows),
// "StartDraggingPreset" (the multi flag of a single dragged row).
// Elements "presetbrowserresultlist" and "presetbrowserresultlistheader".
// Message thread only.
#include "PresetBrowser/BrowserRows.h"
#include "widgets/ResultList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class MessagePopup;

namespace DeclarativeUI {
class UIBuilder;
}

// The look of both widgets from the "BROWSER_" skin constants.
ResultListAttributes ReadBrowserResultListAttributes(const DeclarativeUI::UIBuilderContext& context);

class PresetBrowserResultList : public ResultList, public SRows<SBrowserRow>, public juce::DragAndDropTarget {
  public:
    static constexpr const char* kDragDescription = "ROW_PRESET_DRAG";
    static constexpr int kDragThreshold = 6;
    // A drag of more rows shows this many bands, the last one counting the rest.
    static constexpr int kMaxDragImageBands = 4;

    class IListener : public ResultList::IListener {
      public:
        virtual void OnResultRowClicked(int row, bool singleClick) = 0;
        virtual void OnResultRowsCleared(const std::vector<int>& rows) = 0;
        virtual void OnResultRowMoved(int target, int source, bool swap) = 0;
        virtual void OnResultSelectionChanged(const std::vector<int>& rows) = 0;
        virtual void OnResultFavouriteToggled(int row, const SBrowserRow& displayRow) = 0;

        // The generic list's reports, passed on.
        void OnRowClicked(int row, int clickKind) override { OnResultRowClicked(row, clickKind != 0); }
        void OnRemoveRows(const std::vector<int>&) override {}
        void OnSelectionChanged(const std::vector<int>& rows) override { OnResultSelectionChanged(rows); }
    };

    PresetBrowserResultList(const std::string& name, const ResultListAttributes& attributes);
    ~PresetBrowserResultList() override;

    static PresetBrowserResultList* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                           DeclarativeUI::UIBuilder& builder);

    void AddBrowserListener(IListener* listener);
    void RemoveBrowserListener(IListener* listener);

    void RowsChanged() override { ApplyRowsChanged(); }
    void PaintComponent(juce::Graphics& g) override;
    void ProcessClick(int clickKind) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // Drop target: reordering a playlist.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // The image of a drag of those rows: at most kMaxDragImageBands bands.
    juce::Image BuildDragImage(const std::vector<int>& rows) const;
    // The row that a playlist drag at y targets.
    int GetDropRow(int y) const;
    // Left edge of the heart's square.
    int GetHeartX() const;

    const std::vector<int>& GetDraggedRows() const { return mDraggedRows; }
    bool IsDragging() const { return mDragging; }
    void SetPlaylistMode(bool on) { mPlaylistMode = on; }
    bool IsPlaylistMode() const { return mPlaylistMode; }

  private:
    std::vector<int> RowsToDrag(int row, juce::ModifierKeys mods) const;
    void StartDrag(const juce::MouseEvent& event);
    SBrowserRow* RowAt(int row);

    std::vector<IListener*> mBrowserListeners;
    std::vector<int> mDraggedRows;
    SBrowserRow mSavedRow;
    bool mSavedRowTaken = false;
    bool mDragging = false;
    bool mPlaylistMode = false;
    DeclarativeUI::Signal<void(int)> mStartDraggingPresetList;
    DeclarativeUI::Signal<void(int)> mStartDraggingPreset;
};

class PresetBrowserResultListHeader : public ResultListHeader {
  public:
    class IListener : public ResultListHeader::IListener {
      public:
        virtual void OnFavouritesFirstChanged(bool on) = 0;
        virtual void OnConcatenatePlaylist() = 0;
    };

    PresetBrowserResultListHeader(const std::string& name, const ResultListAttributes& attributes);
    ~PresetBrowserResultListHeader() override;

    static PresetBrowserResultListHeader* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    // Throws CException without the favourites or the concatenate button.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void AddBrowserListener(IListener* listener);
    void RemoveBrowserListener(IListener* listener);
    void SetResultCount(size_t count, size_t total);
    void SetPlaylistMode(bool on, const std::string& name);
    bool IsPlaylistMode() const { return mPlaylistMode; }
    // Prepares and opens the message popup's question.
    void AskConcatenate();

  private:
    std::vector<IListener*> mBrowserListeners;
    bool mPlaylistMode = false;
    Button* mFavouritesButton = nullptr;
    Button* mConcatenateButton = nullptr;
    MessagePopup* mMessagePopup = nullptr;
};

} // namespace Norvane::JuceNorvaneLib

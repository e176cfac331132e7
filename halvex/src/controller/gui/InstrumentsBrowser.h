#pragma once
// The sampling workstation's library view ("instrumentsbrowser"): its single
// presets listed from the preset database, filtered by the search text (a
// bound LIKE parameter, so quotes and "%" match as typed) and sorted by any
// of six columns. A single click previews an instrument on child 98, a double
// click loads it on the chosen child, a right click offers to delete it (never
// a factory instrument outside sound-design mode).
//
// Children (by the browser's name and a suffix): " clear_filter_button",
// " Body" (InstrumentsResultList), " Header" (InstrumentsResultListHeader),
// " Searchbar"; the interface's "MessagePopup".
// Signals: "PreviewMode" (int), "PreviewPresetChanged", "PreviewDurationChanged",
// "PreviewTypeChanged", "PreviewDateChanged" (text), "SignalInstrumentNameChanged"
// (text, int), "PlayPreview". Slots: "SwitchChildIdx" (int), "RefilterStr"
// (text, ignored), "Refilter", "LoadSingle" (path, child), "PreviewExtPreset" (path).
//
// Message thread only. No exception leaves a callback: database and file
// errors are logged and the list keeps its rows.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/SqlFragment.h"
#include "widgets/ResultList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {
class SamplesManager;
}

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Norvane::JuceNorvaneLib {
class Button;
class MessagePopup;
class PresetBrowserController;
class SmartSearchBar;
} // namespace Norvane::JuceNorvaneLib

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;
using JuceNorvaneLib::PresetDataId;

class InstrumentsResultList;
class InstrumentsResultListHeader;

inline constexpr int32_t kPalmyreProductId = 26;
inline constexpr int32_t kPreviewChild = 98;

// "Sampling", "Time Synth", "Spectral Synth"; std::runtime_error
// "Unknown variation for Halvex" for any other index.
std::string ModeName(int32_t variationIndex);
int32_t GetVariationIndex(const PresetDataId& id);
// The duration column: "---" for a spectral synth, else milliseconds, seconds
// or minutes ("0ms" from an hour on).
std::string InstrumentDurationText(int64_t milliseconds, int32_t variationIndex);
// The "SampleDuration" metadata as milliseconds (0 when absent or not a number).
int64_t InstrumentDurationMs(const PresetDataId& id);
// Seconds since 1970 as "%d/%m/%Y" in local time.
std::string FormatInstrumentDate(uint64_t seconds);
// "Halvex_ORIGINAL_TS" when the id has it as a number, else its save time.
uint64_t InstrumentDate(const PresetDataId& id);
// The ORDER BY expression of a column; empty for a column past the sixth.
std::string InstrumentSortExpression(size_t column);
// The workstation's single presets with the columns the list shows, the
// search text bound.
JuceNorvaneLib::SqlFragment BuildInstrumentQuery(const std::string& searchText, const std::string& sortExpression,
                                                 bool ascending);

struct SInstrumentResultListRow;

// Runs the query and makes the identities and rows of its instruments, in
// order; an instrument of an unknown variation is left out (logged). False,
// with nothing changed, when the query fails.
bool QueryInstruments(JuceNorvaneLib::PresetBrowserController& controller, const std::string& searchText,
                      const std::string& sortExpression, bool ascending, std::vector<PresetDataId>& ids,
                      std::vector<SInstrumentResultListRow>& rows);

class InstrumentsBrowser : public UI::SmartComponent,
                           public UI::ISmartComponentListener,
                           public JuceNorvaneLib::ResultList::IListener,
                           public JuceNorvaneLib::ResultListHeader::IListener,
                           public JuceNorvaneLib::IPresetManager::IListener {
  public:
    // Neither pointer is owned; both outlive the browser.
    InstrumentsBrowser(const std::string& name, JuceNorvaneLib::IPresetManager* presetManager,
                       JuceNorvaneLib::PresetBrowserController* browserController);
    ~InstrumentsBrowser() override;

    // Throws CException without a preset manager or its browser controller.
    static InstrumentsBrowser* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(UI::SmartComponent* rootView) override;
    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;

    // ResultList::IListener
    void OnRowClicked(int row, int clickKind) override { OnRowActivated(row, clickKind); }
    void OnRemoveRows(const std::vector<int>& rows) override { OnDeleteRequested(rows); }
    // ResultListHeader::IListener
    void OnColumnChoiceChanged(size_t, size_t) override {}
    void OnSortChanged(size_t column, size_t option, bool ascending) override;
    // IPresetManager::IListener
    void PresetChanged() override { Refresh(); }

    void Refresh();
    void OnRowActivated(int row, int kind);
    void OnDeleteRequested(const std::vector<int>& rows);
    void LoadSingle(const std::string& filePath, int32_t child);
    void PreviewExternalPreset(const std::string& filePath);

    const std::vector<PresetDataId>& GetInstruments() const { return instruments; }
    const PresetDataId& GetPendingDeletion() const { return pendingDeletion; }
    int32_t GetChildIndex() const { return childIndex; }
    const std::string& GetSortExpression() const { return sortExpression; }
    bool IsAscending() const { return ascending; }
    InstrumentsResultList* GetResultList() const { return resultList; }

    WrapperLib::SamplesManager* samplesManager = nullptr;

  private:
    // Runs a callback's work; an exception is logged with the step's name.
    template <typename F> void Guarded(const char* what, F&& work);
    void RefreshRows();
    void LoadOnChild(const PresetDataId& id, int32_t child);
    // The whole identity of a listed row, read by its key.
    PresetDataId FullIdentity(int row) const;
    // The first sample reference of a sampling preset whose file cannot be
    // found, with its path; empty when every one is there.
    bool FindMissingSample(const JuceNorvaneLib::PresetData& preset, bool useStatus, std::string& path) const;
    void ShowError(const std::string& message);
    void AskDeletion(const std::vector<int>& rows);
    void ConfirmDeletion();

    JuceNorvaneLib::IPresetManager* presetManager;
    JuceNorvaneLib::PresetBrowserController* browserController;
    InstrumentsResultList* resultList = nullptr;
    InstrumentsResultListHeader* header = nullptr;
    JuceNorvaneLib::MessagePopup* messagePopup = nullptr;
    JuceNorvaneLib::Button* clearButton = nullptr;
    JuceNorvaneLib::SmartSearchBar* searchBar = nullptr;
    PresetDataId pendingDeletion;
    std::string sortExpression;
    bool ascending = true;
    std::vector<PresetDataId> instruments;
    int32_t childIndex = 0;

    UI::Signal<void(int)> previewMode;
    UI::Signal<void(const std::string&)> previewPresetChanged;
    UI::Signal<void(const std::string&)> previewDurationChanged;
    UI::Signal<void(const std::string&)> previewTypeChanged;
    UI::Signal<void(const std::string&)> previewDateChanged;
    UI::Signal<void(const std::string&, int)> instrumentNameChanged;
    UI::Signal<void()> playPreview;
};

} // namespace Norvane::Palmyre

#pragma once
// The matrix synthesizer's destination panel: for the destination shown, one
// row per modulation slot that targets it (source box, amount, optional second
// amount, optional quantize switch) and one empty row whose source box adds a
// slot. The rows are the panel's skin children, named from the panel's name:
// <name>_Src<i> (combobox), <name>_Amount<i> (slider), <name>_Amount<i>_Bis
// (slider, optional), <name>_Quantize<i> (bound button, optional), i from 1
// to "nb-src-max". The panel stores nothing itself: it re-binds the rows to
// the slots of the active cache and writes slot parameters only to allocate a
// slot (a click on the empty row's box) or to free a slot it cannot show.
//
// Slots: "OneDestinationChanged" / "OneSourceChanged" (int slot), from the
// caches; "ReloadFromDestIdx" (int destination); "MIDILearn_ModeChange" (int
// on: every row opens so each control can be learnt); "Parameter_NotifyIdx"
// (int cache, int value: the caches' SetActive). Signals:
// "IsModulationOnDestination_<k>" (int: 1 while a slot with a source targets
// destination k), one per destination item.
//
// Without an active cache (or once the modulations object is gone) the panel
// shows empty rows, writes nothing and lights no indicator. Message thread only.
#include "ModulationsCache.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ButtonControlled;
class Combobox;
class Slider;

class ModulationsDestPanel : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    struct SourceRow {
        int32_t mSlot = -1;
        Combobox* mSource = nullptr;
        // The box's own parameter from the skin, bound while the row is empty.
        uint32_t mSourceParam = DeclarativeUI::kNoParamId;
        Slider* mAmount = nullptr;
        Slider* mAmountBis = nullptr;
        ButtonControlled* mQuantize = nullptr;
    };

    // Throws CException without a modulations object.
    ModulationsDestPanel(const std::string& name, MultiModulationsCache* modulations, int32_t nbSrcMax);
    ~ModulationsDestPanel() override;

    // A "modulations-dest-panel" element ("nb-src-max" required).
    static ModulationsDestPanel* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                        MultiModulationsCache* modulations);

    // Finds the rows among the children; a missing box or amount throws.
    void UpdateAfterChildrenLoading() override;
    // Shows destination 1 once the whole interface exists.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    using DeclarativeUI::ISmartComponentListener::InitAfterAllGUILoaded;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // A click on a row's source box: the first empty row's box allocates a
    // free slot to the current destination.
    void OnChildClicked(DeclarativeUI::SmartComponent* child);
    // The rows of destination d (-1 keeps the rows as they are).
    void ShowDestination(int32_t destination);
    void UpdateIndicators();
    void SetMidiLearnMode(int32_t on);
    // Frees a slot (source and destination to "none") and empties its rows.
    void ClearSlot(int32_t slot);

    const std::vector<SourceRow>& GetRows() const { return mRows; }
    int32_t GetCurrentDestination() const { return mCurrentDestination; }
    int32_t GetPendingSlot() const { return mPendingSlot; }
    int32_t GetNbSrcMax() const { return mNbSrcMax; }
    size_t GetIndicatorCount() const { return mIndicators.size(); }
    bool IsUpdating() const { return mUpdating; }

  private:
    // The modulations object while it lives, else null.
    MultiModulationsCache* Modulations() const { return mModulationsLife.IsAlive() ? mModulations : nullptr; }
    ModulationsCache* ActiveCache() const;
    void OnCacheChanged();
    void CompactRows();
    void AssignSlotsToRows(const std::vector<int32_t>& slots);
    void OpenFirstEmptyRow();
    void OpenRow(SourceRow& row);
    void EmptyAllRows();

    MultiModulationsCache* mModulations;
    LifeWatch mModulationsLife;
    bool mUpdating = false;
    int32_t mPendingSlot = -1;
    int32_t mNbSrcMax;
    int32_t mCurrentDestination = -1;
    std::vector<SourceRow> mRows;
    std::vector<std::unique_ptr<DeclarativeUI::Signal<void(int)>>> mIndicators;
};

} // namespace Norvane::JuceNorvaneLib

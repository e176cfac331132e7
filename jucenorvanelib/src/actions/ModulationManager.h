#pragma once
// Runs the screen of a modulation matrix ("modulationmanager"): source
// components (usually buttons), destination components that can show a
// modulation amount (ModulationManagerDest), and one amount parameter per
// (source, destination) pair at consecutive ids:
//
//   amount(s, d) = first amount id + s + d x source count
//
// Parameters of the element, in order: the first amount parameter, the
// current-source parameter (discrete, source count + 1 values; 0 = none,
// k = source k - 1) and optionally a current-destination parameter
// (destination count + 1 values). When a source is selected every
// destination's amount binding is re-bound to that source's amount and its
// display shown; with none the displays are hidden.
//
// Children of the element and of its predefined style: "src" and "dest" nodes
// (every "title" attribute names one component; all components of one node
// share its index; "dest" may say only-one-src="1") and "array" elements that
// repeat them. Attributes (element, else style): src-color-assigned,
// src-color-default (transparent white is refused: it means "unset") and
// hover-on-src.
//
// With hover-on-src, resting 50 ms on a source previews its amounts on the
// destinations, and resting on a destination colours each source button's
// off-state background by whether it modulates that destination. Clicking an
// only-one-src destination sets the other sources' amounts for it back to
// neutral. Slot "UnselectModSrc" selects no source.
//
// Entries keep their places: a source or destination whose component is
// deleted leaves an empty entry, so every other keeps its index and amounts.
// Components are held with their life watch and never called once gone.
//
// Message thread only (building, listeners, parameter changes, timers).
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"
#include "actions/ModulationManagerDest.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct ModulationSourceEntry {
    // Ordinal of its "src" node among all "src" nodes, from 0.
    size_t mNodeIndex = 0;
    // Empty once the component is deleted.
    WatchedPointer<DeclarativeUI::SmartComponent> mComponent;
    DeclarativeUI::IViewControlled* mView = nullptr;
};

struct ModulationDestEntry {
    // Ordinal of its "dest" node among all "dest" nodes, from 0.
    size_t mNodeIndex = 0;
    // Empty once the component is deleted.
    WatchedPointer<DeclarativeUI::SmartComponent> mComponent;
    DeclarativeUI::IViewControlled* mView = nullptr;
    ModulationManagerDest* mDest = nullptr;
    bool mOnlyOneSource = false;
};

// What the element says, as ModulationManager::Create reads it.
struct ModulationManagerAttributes {
    int32_t mFirstModAmountParam = -1;
    bool mHoverOnSources = false;
    std::vector<ModulationDestEntry> mDestinations;
    std::vector<ModulationSourceEntry> mSources;
    // Nodes read, not entries.
    size_t mDestinationCount = 0;
    size_t mSourceCount = 0;
    // Transparent white: unset.
    uint32_t mAssignedSourceColour = 0x00FFFFFFu;
    uint32_t mDefaultSourceColour = 0x00FFFFFFu;
};

class ModulationManager : public ModulationManagerAttributes,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::Slots,
                          public juce::MultiTimer {
  public:
    static constexpr int kHoverDelayMs = 50;
    static constexpr int kSourceHoverTimer = 0;
    static constexpr int kDestHoverTimer = 1;

    // The caller owns the result. Throws CException on a skin error; the
    // components must already be built.
    static ModulationManager* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                     DeclarativeUI::UIBuilderContext& context);

    // Throws CException when the current-source (or current-destination)
    // parameter is missing or has the wrong number of values.
    ModulationManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<uint32_t>& paramIds, ModulationManagerAttributes attributes);
    ~ModulationManager() override;

    // The current-source parameter selects the source; others change nothing.
    void UpdateViewFromModel(int32_t paramId) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Timer 0 applies the hovered source, timer 1 the hovered destination,
    // once 50 ms of the steady clock have passed since the last enter or exit.
    void timerCallback(int timerId) override;

    // -1 (logged) when an index is out of range.
    int32_t GetModAmountParamId(size_t source, size_t destination) const;
    // -1 hides every destination's display.
    void ShowSourceOnDests(int64_t source);
    // -1 gives every source button the default colour.
    void HighlightSourcesOfDest(int64_t destination);
    // Selects no source through the current-source parameter.
    void UnselectModSrc();

    int64_t GetCurrentSource() const { return mCurrentSource; }
    int64_t GetHoveredSource() const { return mHoveredSource; }
    int64_t GetHoveredDestination() const { return mHoveredDestination; }
    int32_t GetCurrentSourceParamId() const { return mCurrentSourceParamId; }
    int32_t GetCurrentDestParamId() const { return mCurrentDestParamId; }

  private:
    // Binding 0 moved onto the amount parameter, as the skin's re-binding does.
    IParameterController* MoveWindowTo(int32_t paramId);
    void ColourSource(const ModulationSourceEntry& entry, uint32_t colour) const;
    bool ColoursSources() const;
    void StartHoverTimer(int timerId);

    int64_t mHoveredSource = -1;
    int64_t mHoveredDestination = -1;
    int64_t mCurrentSource = -1;
    int32_t mCurrentSourceParamId = -1;
    int32_t mCurrentDestParamId = -1;
    // Steady-clock times at which the pending hovers are due.
    int64_t mDueAt[2] = {0, 0};
};

} // namespace Norvane::JuceNorvaneLib

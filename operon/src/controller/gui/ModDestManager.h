#pragma once
// The FM synthesizer's modulation-destination panel: pressing a destination
// combo box opens the zone that holds the destination chosen in it; the
// panel's toggle buttons open and close the zones directly, one at a time per
// group (operators, LFOs, sequencer resolution, an operator's pitch and
// envelope sub-zones). Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
class Button;
}

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// The integer value of a parameter: the item index of a discrete one, else
// its value in its range, truncated.
int IntegerValue(JuceNorvaneLib::IParameterController& controller);

class ModDestManager : public UI::ISmartComponentListener, public UI::IViewControlled {
  public:
    static constexpr const char* kElementName = "moddestmanager";
    static constexpr int kOperators = 6;
    static constexpr int kLfos = 2;

    // Throws CException for a missing title, component or count mismatch.
    static ModDestManager* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);
    ModDestManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& ids);
    ~ModDestManager() override;

    // Finds the panel's parts under the main component; throws for a missing one.
    void SetMainComponent(UI::SmartComponent* main);
    void AddCombobox(UI::SmartComponent* combobox);

    void onSmartComponentMouseDown(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(UI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t) override {}

    // What a press on combo box j shows.
    void ShowDestinationOf(size_t combobox);
    // What a click on a panel button does, by its toggle state.
    void ButtonClicked(UI::SmartComponent* button);

  private:
    using Watched = JuceNorvaneLib::WatchedPointer<UI::SmartComponent>;
    template <size_t N> using Group = std::array<Watched, N>;

    Watched Listen(UI::SmartComponent* component);
    void HideAll();
    void ShowDestination(int value);
    static void Show(const Watched& component, bool shown);
    static void SetOn(const Watched& button, bool on);
    template <size_t N> static void ShowOnly(const Group<N>& group, int index);
    template <size_t N> static void AllOff(const Group<N>& group, int except = -1);
    void Repaint();

    std::string mName;
    std::vector<uint32_t> mIds;
    Watched mMain;
    std::vector<Watched> mComboboxes;
    Group<kOperators> mOpButtons;
    Group<kLfos> mLfoButtons;
    Watched mSeqButton;
    Group<kOperators> mPitchButtons;
    Group<kOperators> mEnvButtons;
    Group<kOperators> mOpZones;
    Group<kLfos> mLfoZones;
    Watched mSeqZone;
    Group<kOperators> mEnvZones;
    Group<kOperators> mCoarseZones;
    Watched mLabel;
    std::vector<Watched> mListened;
};

} // namespace Norvane::Operon

#pragma once
// The sequencer chainer ("sequencerchainer"): the eight sequencer patterns as
// buttons with a link button between each neighbouring pair. Linking
// neighbours forms a chain of patterns played one after the other; one chain
// (or one single pattern) is active at a time. The chainer chooses the edited
// pattern and keeps the layout in the 32-byte data parameter "ChainState":
// one float per pattern, 0 outside any chain, 1 in the active chain, 0.1 ×
// (slot + 1) in inactive chain slot s.
//
// Parameters by role: "EditedSeq" (8 values), "ChainState" (32 bytes of
// data), "IsRunning", "NextToEdit" (8 values). While the sequencer runs, a
// chosen pattern waits in "NextToEdit" and becomes "EditedSeq" when it stops.
//
// Children, from the skin, in order: pattern 0, link 0–1, pattern 1, …, link
// 6–7, pattern 7 (children that are not buttons are skipped). Message thread
// only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
class Button;
namespace DeclarativeUI {
class UIBuilder;
}
} // namespace Norvane::JuceNorvaneLib

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;

class SequencerChainer : public UI::SmartComponent,
                         public UI::IViewControlledWithParamList,
                         public UI::ISmartComponentListener {
  public:
    enum Role : size_t { kEditedSeq = 0, kChainState, kIsRunning, kNextToEdit };
    enum class Look { On, Chained, Off };
    static constexpr int32_t kPatterns = 8;
    static constexpr uint8_t kFree = 255;
    static constexpr int32_t kNone = -1;

    struct Chain {
        uint8_t first = kFree;
        uint8_t last = kFree;
        bool Used() const { return first != kFree; }
    };

    // Throws CException when "EditedSeq" or "NextToEdit" has not 8 values or
    // "ChainState" is not a 32-byte data parameter.
    SequencerChainer(const std::string& name, UI::IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames);
    ~SequencerChainer() override;

    // The creator of "sequencerchainer": the parameters, then the colours
    // "active-pattern-color", "inactive-pattern-color", "inactive-border-color".
    static SequencerChainer* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;

    // Null when the skin gave fewer children.
    JuceNorvaneLib::Button* PatternButton(int32_t k) const;
    JuceNorvaneLib::Button* LinkButton(int32_t left) const;
    // The look a button shows now (from its toggle state and colours).
    Look LookOf(const JuceNorvaneLib::Button* button) const;

    bool isRunning = false;
    int32_t editedSeq = kNone;
    int32_t pendingSeq = kNone;
    std::array<float, kPatterns> patternState{};
    std::array<Chain, kPatterns> chains{};
    juce::Colour activePatternColour{0x00000000};
    juce::Colour inactivePatternColour{0x00000000};
    juce::Colour inactiveBorderColour{0x00000000};

  private:
    int32_t FindChain(int32_t pattern) const;
    int32_t NewChain(int32_t first, int32_t last);
    void SetLook(JuceNorvaneLib::Button* button, Look look);
    void RemovePattern(int32_t k);
    void DeactivateChain(int32_t slot);
    void DeactivateAllChains();
    void ActivateChain(int32_t first, int32_t last);
    void ActivateOnlyChain(int32_t slot);
    void SelectSequence(int32_t k);
    void ReadChainState();
    void WriteChainState();
    void WriteSequence(size_t role, int32_t k);
    void LinkToggled(int32_t left, bool on);
    void PatternClicked(int32_t pattern);
    int RoleOf(int32_t paramId) const;

    // Pattern k at 2k, the link between k and k + 1 at 2k + 1.
    std::vector<JuceNorvaneLib::Button*> mButtons;
};

} // namespace Norvane::Palmyre

#pragma once
// Small actions of the FM synthesizer's screen that tie parameters to each
// other or to the look of other components: the unison x polyphony limit of
// 32 voices, the per-operator pan switches unpacked from one data byte, the
// pseudo-disabled look of a container's children beyond a count, and the
// number of the waveform item under the mouse. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class UnisonPolyConstrainer : public UI::ISmartComponentListener, public UI::IViewControlled, public UI::Signals {
  public:
    static constexpr const char* kElementName = "unisonpolyconstrainer";
    static constexpr int kMaxVoices = 32;
    // Integer parameter value -> voices; indexes above 9 read as 9.
    static constexpr std::array<int, 10> kVoices = {1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
    static int Voices(int index);

    // ids: [0] unison switch, [1] unison voices, [2] polyphony.
    UnisonPolyConstrainer(const std::string& name, UI::IParameterControllerGenerator* generator,
                          const std::vector<uint32_t>& ids);
    ~UnisonPolyConstrainer() override;
    static UnisonPolyConstrainer* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}

    bool IsUnisonOn() const { return mUnison; }
    int GetUnisonVoices() const { return mUnisonVoices; }
    int GetPolyphony() const { return mPolyphony; }

  private:
    void ApplyLimit();

    std::vector<uint32_t> mIds;
    bool mUnison = false;
    int mUnisonVoices = 1;
    int mPolyphony = 1;
    bool mWriting = false;
    // "DisableItem"(item, disabled).
    UI::Signal<void(int, int)> mDisableItem;
};

class PanDisabler : public UI::ISmartComponentListener, public UI::IViewControlled, public UI::Signals {
  public:
    static constexpr const char* kElementName = "pandisabler";
    static constexpr int kOperators = 6;

    // ids: [0] the selected operator, [1] the data parameter, [2..7] one per operator.
    PanDisabler(const std::string& name, UI::IParameterControllerGenerator* generator,
                const std::vector<uint32_t>& ids);
    ~PanDisabler() override;
    static PanDisabler* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}

    const std::array<bool, kOperators>& GetBits() const { return mBits; }
    int GetSelectedOperator() const { return mSelected; }

  private:
    void ReadData();
    void EmitEnablePan();

    std::vector<uint32_t> mIds;
    std::array<bool, kOperators> mBits{};
    int mSelected = -1;
    // "EnablePan"(enabled).
    UI::Signal<void(int)> mEnablePan;
};

class PseudoDisabler : public UI::ISmartComponentListener, public UI::IViewControlled {
  public:
    static constexpr const char* kElementName = "pseudodisabler";
    // The look of an enabled child: transparent white over it.
    static constexpr juce::uint32 kEnabledForeground = 0x00FFFFFFu;

    // Throws CException for a parameter that is not discrete.
    PseudoDisabler(const std::string& name, UI::IParameterControllerGenerator* generator, int32_t paramId);
    ~PseudoDisabler() override;
    // Throws for a missing "container" attribute or component.
    static PseudoDisabler* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void SetContainer(UI::SmartComponent* container);
    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

  private:
    std::vector<JuceNorvaneLib::WatchedPointer<UI::SmartComponent>> mChildren;
};

class HoveredWaveformDisplay : public UI::ISmartComponentListener, public UI::IViewControlled {
  public:
    static constexpr const char* kElementName = "hoveredwaveformdisplay";

    // Throws CException for a parameter that is not discrete.
    HoveredWaveformDisplay(const std::string& name, UI::IParameterControllerGenerator* generator, int32_t paramId);
    ~HoveredWaveformDisplay() override;
    // Throws for a missing "popup" attribute.
    static HoveredWaveformDisplay* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    // The items "<popup>_Item1", "<popup>_Item2"... up to the first missing number.
    void SetPopup(UI::SmartComponent* popup);
    // The value the item of that name stands for: k / N, k read after the
    // first "Item" (0 when not a number), at most 1.
    float ValueOf(const std::string& itemName) const;

    void UpdateViewFromModel(int32_t) override {}
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseEnter(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    bool onSmartComponentVisibilityChanging(UI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

    size_t GetItemCount() const { return mItems.size(); }

  private:
    std::vector<JuceNorvaneLib::WatchedPointer<UI::SmartComponent>> mItems;
};

} // namespace Norvane::Operon

#pragma once
// Ties a list of parameters together in the interface: when one changes the
// others follow, to the same value ("notified") or so that the list stays in
// non-decreasing order ("increasing", and by item index
// "discrete-increasing"). The link is switched by the slot
// ToggleLinkedViewActive (ViewLinked) or by a control parameter of its own
// (ViewLinkedControlled); switching it on re-synchronises the list, in list
// order or, with link-affinity "min", from the smallest value up. Nothing is
// linked while a preset loads, so that loaded values stay as stored.
//
// Message thread only. Each write notifies and comes back to the link, which
// ignores it: one change makes at most one write per other parameter.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {
class IControllerPresetManager;
}

namespace Norvane::JuceNorvaneLib {

class ViewLinked : public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled,
                   public DeclarativeUI::Slots {
  public:
    using PresetManager = WrapperLib::IControllerPresetManager;

    enum Mode : int32_t { kNotified = 0, kIncreasing = 1, kDiscreteIncreasing = 2 };

    // Every binding takes part; the link starts on.
    ViewLinked(const std::string& name, PresetManager* presetManager,
               DeclarativeUI::IParameterControllerGenerator* builder, const std::vector<uint32_t>& paramIds,
               int32_t mode);
    ~ViewLinked() override;

    // Reads a "view_linked" element; the caller owns the result.
    static ViewLinked* Create(const DeclarativeUI::XmlNode* node, const std::string& name, PresetManager* presetManager,
                              DeclarativeUI::UIBuilderContext& context);
    // Builds the link over the ids with the node's mode, start state and
    // affinity; controlled: a ViewLinkedControlled whose last id is the control.
    static std::unique_ptr<ViewLinked> CreateVL(const DeclarativeUI::XmlNode* node, const std::string& name,
                                                PresetManager* presetManager, DeclarativeUI::UIBuilderContext& context,
                                                const std::vector<uint32_t>& paramIds, bool controlled);
    // 0 without "mode"; throws CException for an unknown mode.
    static int32_t GetSynchronousModeFromXml(const DeclarativeUI::XmlNode* node);

    // Switches the link; switching it on re-synchronises the parameters.
    void SetActive(int on);
    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    bool IsLinkActive() const { return mLinkActive; }
    int32_t GetMode() const { return mMode; }
    bool IsAffinityInListOrder() const { return mAffinityInListOrder; }
    const std::vector<int32_t>& GetLinkedParamIds() const { return mLinkedParamIds; }

  protected:
    bool mUpdating = false;
    std::vector<int32_t> mLinkedParamIds;
    bool mAffinityInListOrder = true;
    PresetManager* mPresetManager;
    int32_t mMode;
    bool mLinkActive = true;

  private:
    void Propagate(int32_t paramId);
};

class ViewLinkedControlled : public ViewLinked {
  public:
    // The control parameter is the last of the list; it leaves the linked ones.
    ViewLinkedControlled(const std::string& name, PresetManager* presetManager,
                         DeclarativeUI::IParameterControllerGenerator* builder, const std::vector<uint32_t>& paramIds,
                         int32_t mode);

    // Reads a "view_linked_controlled" element: its list and its "param", the
    // control parameter. Throws std::runtime_error without "param".
    static ViewLinkedControlled* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                        PresetManager* presetManager, DeclarativeUI::UIBuilderContext& context);

    // The control parameter switches the link at 0.
    void UpdateViewFromModel(int32_t paramId) override;

    int32_t GetControlParamId() const { return mControlParamId; }

  private:
    int32_t mControlParamId;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The patch-cable panel of an instrument screen ("cablemanager") with its
// jacks ("cableinput", "cableoutput"). Every input jack is bound to one
// discrete parameter whose items name the possible sources; the parameter's
// item index says which output the input is patched to, and an index at or
// below the manager's none-index means unconnected. The manager keeps no
// connection of its own: it draws one simulated cable from every connected
// input to its output and re-routes whenever a parameter changes.
//
// Drags: from an unconnected input (mode 1, dropped on an output), out of a
// connected input (mode 2: the input is disconnected at once, the cable hangs
// from its output and may be dropped on another input), from an output (mode
// 3, dropped on an input). Right-clicks open menus built from the skin's
// "input-submenu" and "output-submenu" children through the interface's
// presenter. A 25 ms timer steps the visible cables.
//
// Slots (index, flag): "SetInputMenuItemEnabled", "SetInputSubMenuEnabled",
// "SetOutputMenuItemEnabled", "SetOutputSubMenuEnabled".
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/Cable.h"
#include "widgets/CablePhysics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
} // namespace DeclarativeUI

class CableInput : public DeclarativeUI::SmartComponent {
  public:
    CableInput(const std::string& name, int32_t paramId, int32_t noneIndex, int32_t bypassIndex)
        : SmartComponent(name), mParamId(paramId), mNoneIndex(noneIndex), mBypassIndex(bypassIndex)
    {
    }

    // Element "cableinput": its first parameter, "none-index" and
    // "bypass-index" (-1 when absent).
    static CableInput* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                              DeclarativeUI::UIBuilder& builder);

    int32_t mParamId;
    // The item that means unconnected for this input; -1 when the skin gives none.
    int32_t mNoneIndex;
    // The input's default connection; -1 when it has none.
    int32_t mBypassIndex;
};

class CableOutput : public DeclarativeUI::SmartComponent {
  public:
    CableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour)
        : SmartComponent(name), mOutTarget(std::move(outTarget)), mCableColour(cableColour)
    {
    }

    // Element "cableoutput": "out-target" (required) and "cable-color".
    static CableOutput* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                               DeclarativeUI::UIBuilder& builder);

    // The item name of the input parameters that means patched to this output.
    std::string mOutTarget;
    juce::Colour mCableColour;
};

struct CableSubMenuItem {
    // A parameter position (input sub-menus) or an item index (output sub-menus).
    int32_t mIndex = 0;
    bool mEnabled = true;
};

struct CableSubMenu {
    std::string mTitle;
    std::vector<CableSubMenuItem> mEntries;
    bool mEnabled = true;
};

class CableManager : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     private juce::Timer {
  public:
    static constexpr int kTimerMs = 25;
    // Menu item ids.
    static constexpr int kBypassId = 1;
    static constexpr int kRemoveId = 2;
    static constexpr int kConnectBaseId = 10;

    enum DragMode { kNoDrag = 0, kFromInput = 1, kOutOfInput = 2, kFromOutput = 3 };

    // Throws CException when a parameter is not discrete or when nbInputs is
    // not the number of parameters.
    CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<uint32_t>& paramIds, int32_t nbInputs, int32_t nbOutputs, int32_t noneIndex,
                 const CablePhysics& physics);
    ~CableManager() override;

    // Element "cablemanager". Throws CException on a skin error, and the
    // standard conversion errors ("invalid stoi argument", "invalid stof
    // argument", ... out of range) for numbers that are not numbers.
    static CableManager* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);

    // "2_0_1": the entries of a sub-menu, parameter positions for an input
    // sub-menu and item indices for an output one. Throws as Create.
    void AddInputSubMenu(const std::string& title, const std::string& displayOrder);
    void AddOutputSubMenu(const std::string& title, const std::string& displayOrder);

    // Re-routes the cable of the input at that position from its parameter.
    void UpdateCable(size_t inputPosition);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;

    // One step of every visible cable (and of the dragged one), at the clock's time.
    void timerCallback() override;

    int32_t GetNoneIndex() const { return mNoneIndex; }
    DragMode GetDragMode() const { return mDragMode; }
    // The item index an input's parameter holds now.
    int32_t GetInputIndex(size_t inputPosition);
    CablePhysics& GetPhysics() { return mPhysics; }
    const std::vector<std::unique_ptr<Cable>>& GetCables() const { return mCables; }
    Cable& GetCurrentCable() { return *mCurrentCable; }
    const std::vector<CableInput*>& GetInputs() const { return mInputs; }
    // Indexed by item position; null where no output jack takes that item.
    const std::vector<CableOutput*>& GetOutputs() const { return mOutputs; }
    const std::vector<CableSubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<CableSubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }

    void SetInputMenuItemEnabled(int index, int flag) { SetItemEnabled(mInputSubMenus, index, flag); }
    void SetInputSubMenuEnabled(int index, int flag) { SetSubMenuEnabled(mInputSubMenus, index, flag); }
    void SetOutputMenuItemEnabled(int index, int flag) { SetItemEnabled(mOutputSubMenus, index, flag); }
    void SetOutputSubMenuEnabled(int index, int flag) { SetSubMenuEnabled(mOutputSubMenus, index, flag); }

  private:
    static void SetItemEnabled(std::vector<CableSubMenu>& menus, int index, int flag);
    static void SetSubMenuEnabled(std::vector<CableSubMenu>& menus, int index, int flag);
    std::vector<CableSubMenuItem> ParseDisplayOrder(const std::string& text, bool forInputs);

    int32_t ItemCount();
    std::vector<std::string> ItemNames();
    // Writes item index to the input's parameter (a host gesture).
    void SetInputIndex(size_t inputPosition, int32_t index);
    // The output jack of an item index; null when none.
    CableOutput* OutputAt(int32_t index) const;
    int32_t PositionOfInput(const CableInput* input) const;
    int32_t PositionOfOutput(const CableOutput* output) const;
    juce::Point<int> CentreOf(const juce::Component& jack);
    void SetHighlight(bool inputs, bool outputs);
    void Redraw(Cable& cable);
    void ShowOutputMenu(CableOutput& output, int32_t position);
    void ShowInputMenu(CableInput& input, size_t position);

    std::vector<uint32_t> mParamIds;
    int32_t mNbInputs;
    int32_t mNbOutputs;
    int32_t mNoneIndex;
    int32_t mCurrentOutputIndex;
    CablePhysics mPhysics;
    std::vector<std::unique_ptr<Cable>> mCables;
    std::unique_ptr<Cable> mCurrentCable;
    std::vector<CableInput*> mInputs;
    std::vector<CableOutput*> mOutputs;
    DragMode mDragMode = kNoDrag;
    // The jack a drag began on: an input position (modes 1, 2) or an item position (mode 3).
    int32_t mDragSource = -1;
    std::vector<CableSubMenu> mInputSubMenus;
    std::vector<CableSubMenu> mOutputSubMenus;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The parts of a multi preset ("presetmultiloader"): one row per child
// (voice, program, part) of the builder's slot, each with a preset loader and
// optional buttons to step to the previous or next preset, save the part as a
// preset of its own, reset it, switch it on for group stepping, and a group
// box. Parts holding presets of the same name form a group; a preset picked
// for one part is loaded into every part of its group, and the group box's
// menu moves a part to another group. One group is the current one:
// "Children_State_Changed" (row, 0 or 1) tells the skin which rows are in it.
//
// Skin: "nb-child" (required expression: number of rows), "single-type" (the
// word for one part in the reset question, "single"), "reset-preset-name"
// (the preset of pack "Factory" a reset loads; empty: default values). Row n
// (from 1) is made of the descendants "PresetMultiLoader_Preset_Single" + n
// (a presetloader, required), "PresetMultiLoader_Button_Single|previous|next|
// save|reset" + n (buttons) and "PresetMultiLoader_SC_Group" + n. The
// interface must hold a "PresetSavePopup", and a "MessagePopup" when a row has
// a reset button.
//
// Signals: "Children_State_Changed" (int row, int active),
// "CurrentGroupChanged_PresetName" (text), "CurrentGroupChanged_Id" (text),
// "SingleWasReset" (int row). Slots: "presetchanged" (loader name),
// "presetmodified" (int row), "EditPreviousGroup", "EditNextGroup" (text,
// ignored), "SetSingleName" (name, row).
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetSavePopup.h"
#include "dialogs/MessagePopup.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Button;
class PresetLoaderComponent;

struct PresetMultiLoaderAttributes {
    int32_t mNbChild = 0;
    std::string mSingleType = "single";
    std::string mResetPresetName;
};

struct MultiLoaderPart {
    int32_t mIndex = 0;
    Button* mNext = nullptr;
    Button* mPrevious = nullptr;
    Button* mSave = nullptr;
    Button* mReset = nullptr;
    Button* mSingle = nullptr;
    DeclarativeUI::SmartComponent* mGroupComponent = nullptr;
    PresetLoaderComponent* mLoader = nullptr;
    PresetDataId mId;
    int32_t mGroup = -1;
};

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener,
                                   public SavePopupListener {
  public:
    static constexpr const char* kLoaderPrefix = "PresetMultiLoader_Preset_Single";
    static constexpr const char* kSinglePrefix = "PresetMultiLoader_Button_Single";
    static constexpr const char* kPreviousPrefix = "PresetMultiLoader_Button_previous";
    static constexpr const char* kNextPrefix = "PresetMultiLoader_Button_next";
    static constexpr const char* kSavePrefix = "PresetMultiLoader_Button_save";
    static constexpr const char* kResetPrefix = "PresetMultiLoader_Button_reset";
    static constexpr const char* kGroupPrefix = "PresetMultiLoader_SC_Group";

    // presetManager: not owned, outlives the component. slot: the builder's
    // (0: the slots of the main preset are the parts).
    PresetMultiLoaderComponent(const std::string& name, IPresetManager& presetManager,
                               PresetMultiLoaderAttributes attributes, int32_t slot);
    ~PresetMultiLoaderComponent() override;

    // Throws CException on a skin error or without a preset manager.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);
    static PresetMultiLoaderAttributes GetMultiLoaderAttributes(DeclarativeUI::XmlNode* node,
                                                                DeclarativeUI::UIBuilder& builder);

    // Builds the rows; throws CException without a row's loader.
    void UpdateAfterChildrenLoading() override;
    // Finds the popups (std::runtime_error when a required one is missing), then refreshes.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // IPresetManager::IListener
    void PresetChanged() override;
    void PresetIdChanged(const PresetDataId& id, int32_t slot, int32_t child) override;

    // SavePopupListener: saves the part of the last pressed save button.
    void PopupSaveOk(const PresetDataId& id) override;

    virtual void RefreshFromPresetManager();
    void ComputeGroups();
    void SendSingleStateChanged();
    void StorePartsInPresetManager();
    // Slot "presetchanged": the loader's pick goes into every row of its group.
    void CopyPresetToPart(const std::string& loaderName);
    void MarkPartModified(int32_t row);
    // Slot "SetSingleName". Rows beyond the slot's children are left alone.
    void SetGroupPresetName(const std::string& name, int32_t row);
    // step >= 1: the next eligible group; below: the previous one.
    void EditGroup(int32_t step);
    // The "Reset" answer of the reset question; always true (the popup closes).
    // A row beyond the slot's children is left alone.
    bool ResetPart(int32_t row);
    // The group box's menu for row r.
    void ShowAssignMenu(int32_t row);
    // The menu's answer d (position d - 1 of the group table).
    void AssignToGroup(int32_t row, int result);

    // Element g: the first row of group g; {-1, -1} for numbers without a group.
    std::vector<MultiLoaderPart> BuildGroupTable() const;
    PresetDataId GetSlotId() const;
    std::vector<PresetDataId> GetSlotChildren() const;
    PresetDataId GetPartPresetId(int32_t row) const;

    const std::vector<MultiLoaderPart>& GetParts() const { return mParts; }
    const PresetMultiLoaderAttributes& GetAttributes() const { return mAttributes; }
    int32_t GetCurrentGroup() const { return mCurrentGroup; }
    int32_t GetSavingPart() const { return mSavingPart; }
    int32_t GetSlot() const { return mSlot; }

    // Texts of the assignment menu.
    static constexpr const char* kAssignTo = "Assign To";
    static constexpr const char* kCreateNewGroup = "Create New group";

  protected:
    const MultiLoaderPart* FindPart(int32_t row) const;
    void AskReset(int32_t row);
    void ShowSaveFailure(const PresetDataId& id);

    IPresetManager& mPresetManager;
    int32_t mSlot;
    PresetMultiLoaderAttributes mAttributes;
    std::vector<MultiLoaderPart> mParts;
    // Found once the interface is built; parts of the interface, not owned.
    WatchedPointer<PresetSavePopup> mSavePopup;
    WatchedPointer<MessagePopup> mMessagePopup;
    int32_t mSavingPart = -1;
    int32_t mCurrentGroup = -1;

    DeclarativeUI::Signal<void(int, int)> mChildrenStateChanged;
    DeclarativeUI::Signal<void(const std::string&)> mCurrentGroupPresetName;
    DeclarativeUI::Signal<void(const std::string&)> mCurrentGroupId;
    DeclarativeUI::Signal<void(int)> mSingleWasReset;
};

} // namespace Norvane::JuceNorvaneLib

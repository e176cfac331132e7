#pragma once
// Voice groups on an instrument screen ("groupvoicemanager"): each voice has
// a group selector (a Combobox bound to the voice's group parameter) and an
// edit button. The manager holds the group being edited (its own bound
// parameter), lights the edit buttons of the voices of that group, announces
// it with "CurrentEditedGroupChanged" (int), and offers on a click of a
// voice's selector a menu that assigns the voice to a group in use or to a
// new one, which first receives the edited group's settings
// (IPresetManager::CopyPresetChild). Slot "EditGroup1": edit the first
// voice's group.
//
// The group of a voice is the item its combo box displays; groups are
// numbered 0 to nb-voices - 1 and shown from 1 after the prefix ("G").
//
// Once any voice widget is deleted the manager leaves the others and touches
// no voice widget again. Message thread only; the menu is answered through
// the interface's presenter.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;
class Combobox;
class IPresetManager;

class GroupVoiceManager : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public DeclarativeUI::IViewControlled {
  public:
    static constexpr const char* kCreateNewGroup = "Create New group";

    // Throws CException on a skin error. The caller owns the result.
    static GroupVoiceManager* Create(const DeclarativeUI::XmlNode* node, const std::string& title,
                                     IPresetManager* presetManager, DeclarativeUI::UIBuilderContext& context);

    GroupVoiceManager(const std::string& title, int32_t nbVoices, IPresetManager* presetManager,
                      DeclarativeUI::IParameterControllerGenerator* builder, int32_t paramId);
    ~GroupVoiceManager() override;

    // Throws CException past nb-voices.
    void AddVoice(Combobox* combobox, Button* button);
    // 0 (logged) for a voice or a displayed group out of range.
    int32_t GetVoiceGroupIdx(int32_t voice);
    void GroupChanged();
    std::set<int32_t> GetUsedGroups();
    // The menu of the voice's selector, answered through the presenter.
    void ShowGroupMenu(int32_t voice);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void SetGroupPrefix(const std::string& prefix) { mGroupPrefix = prefix; }
    int32_t GetCurrentEditedGroup() const { return mCurrentEditedGroup; }
    int32_t GetNbVoices() const { return mNbVoices; }
    size_t GetVoiceCount() const { return mVoices.size(); }

  private:
    struct Voice {
        int32_t mIndex = 0;
        Button* mEditButton = nullptr;
        Combobox* mGroupCombobox = nullptr;
        DeclarativeUI::SmartComponent* mButtonComponent = nullptr;
        DeclarativeUI::SmartComponent* mComboComponent = nullptr;
    };

    void EditFirstVoiceGroup();
    void OnMenuResult(int32_t voice, int result);

    IPresetManager* mPresetManager;
    int32_t mNbVoices;
    std::vector<Voice> mVoices;
    int32_t mCurrentEditedGroup = -1;
    std::string mGroupPrefix = "G";
    DeclarativeUI::Signal<void(int)> mCurrentEditedGroupChanged;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// Copying one operator's settings onto others: a row of round icons, one per
// operator, tied together by a selector action. The first click picks the
// source ("TrigCopy"), the next the target ("TrigPaste"); "PasteDone" ends
// the operation with a flash of the pasted icons. The copying itself is done
// by what the skin connects to the two signals. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class OperatorCopyIcon : public UI::SmartComponent, private juce::Timer {
  public:
    static constexpr const char* kElementName = "operatorcopyicon";
    static constexpr int kFlashTickMs = 20;
    static constexpr int kFlashCycles = 3;
    static constexpr int kTicksPerCycle = 26;

    explicit OperatorCopyIcon(const std::string& name);
    ~OperatorCopyIcon() override;

    // Reads the colours and "index" of the node and its predefined style.
    static OperatorCopyIcon* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void PaintComponent(juce::Graphics& g) override;

    // Slot "UpdateStatus"(icon, status): acts when icon + 1 is this icon's index.
    void UpdateStatus(int icon, int status);
    void ApplyStatus(int status);
    void StartFlash();
    // One tick of the flash (the timer's callback).
    void FlashTick();
    bool IsFlashing() const { return isTimerRunning(); }
    int FlashInterval() const { return getTimerInterval(); }

    int mIndex = 1;
    bool mAnimating = false;
    int mCycleCount = 0;
    int mFrameCount = 0;
    int mStatus = 0;
    juce::Colour mDefaultText{0};
    juce::Colour mSelectedText{0};
    juce::Colour mActiveText{0};
    juce::Colour mDefaultCircle{0};
    juce::Colour mSelectedCircle{0};
    juce::Colour mActiveCircle{0};
    juce::Colour mCurrentCircle{0};
    juce::Colour mCurrentText{0};
    // The circle as painted (the current one, or the flash's blend).
    juce::Colour mPaintedCircle{0};

  private:
    void timerCallback() override { FlashTick(); }
};

class OperatorCopySelector : public UI::ISmartComponentListener,
                             public UI::IViewControlled,
                             public UI::Signals,
                             public UI::Slots {
  public:
    static constexpr const char* kElementName = "operatorcopyselector";

    // ids: [0] the selected operator, [1..icons] a selection flag per icon,
    // [operators + 1 ...] a group flag per operator.
    OperatorCopySelector(const std::string& name, UI::IParameterControllerGenerator* generator,
                         const std::vector<uint32_t>& ids, int operators);
    ~OperatorCopySelector() override;

    // Throws CException for a "component" that does not exist or is not an icon.
    static OperatorCopySelector* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void AddIcon(OperatorCopyIcon* icon);
    void SetTexts(const std::string& copy, const std::string& copied, const std::string& paste);

    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(UI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t paramId) override;

    void Select(int index);
    // What a click on the icon of that index does.
    void ClickIcon(int index);
    // Slot "PasteDone".
    void PasteDone();

    int GetState() const { return mState; }
    int GetSelectedIndex() const { return mSelectedIndex; }
    const std::vector<bool>& GetGroupMask() const { return mGroupMask; }
    size_t GetIconCount() const { return mIcons.size(); }
    OperatorCopyIcon* GetIcon(size_t position) const;

  private:
    void WriteParam(size_t position, float value);
    bool GroupBit(int bit) const;
    void ShowTexts(int copiedIndex);

    std::string mName;
    std::vector<uint32_t> mIds;
    int mSelectedIndex = 0;
    int mState = 0;
    std::vector<JuceNorvaneLib::WatchedPointer<UI::SmartComponent>> mIcons;
    std::string mCopyText;
    std::string mCopiedText;
    std::string mPasteText;
    bool mHasTexts = false;
    int mOperators = 6;
    std::vector<bool> mGroupMask;
    UI::Signal<void()> mTrigCopy;
    UI::Signal<void()> mTrigPaste;
};

} // namespace Norvane::Operon

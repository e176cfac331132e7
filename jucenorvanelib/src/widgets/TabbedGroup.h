#pragma once
// Tabs made of skin components (action "tabbed_group"): each entry pairs a
// page button with a page, and one page is shown (its button on) while the
// others are hidden. With a single entry and an off component, one toggle
// switches between the page and the off component.
//
//   TabbedGroupControlled: the page follows a discrete parameter, and a click
//   on a page button writes it ("tabbed_group" whose "default" has "param").
//   SlidingTabbedGroupControlled ("sliding_tabbed_group"): the parameter's
//   page slides in over "time-ms", with an easing curve, in 50 ms ticks.
//
// Signals: "SwitchVisible" (int), "SwitchVisibleByClick" (int),
// "ChangeFinished", "ChangeFinishedForComponent" (int).
// Slots: "AllVisible", "SetActive" (int), "HidePage_<i>", "SetActivePage_<i>";
// bound groups add "ActivateParameter" (int), "ActivateParameterIdx_<i>",
// "ResetParameter", "RefreshParameter".
//
// A page index outside the pages throws while the interface is built; once it
// is built, one arriving by slot is logged and ignored.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class Button;

class TabbedGroup : public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots {
  public:
    struct Entry {
        Button* mButton = nullptr;
        DeclarativeUI::SmartComponent* mPage = nullptr;
    };

    explicit TabbedGroup(const std::string& name);
    ~TabbedGroup() override;

    // Reads the group's attributes, then its "controller" and "default"
    // children. The caller owns the result; failures throw CException.
    static TabbedGroup* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                               DeclarativeUI::UIBuilder& builder);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component,
                                    const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;

    // Any member may be null; throws once an off component is set.
    void AddPage(Button* button, DeclarativeUI::SmartComponent* page, DeclarativeUI::SmartComponent* offComponent);
    void SetActiveByPage(DeclarativeUI::SmartComponent* page);
    void HidePage(int index);
    void ShowAll();

    virtual void CheckParameter() {}
    virtual void SetActive(int index, bool byClick);
    virtual void OnButtonClicked(DeclarativeUI::SmartComponent* component);
    virtual void SetSingle(bool on);
    virtual void ReadAttributes(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);

    const std::vector<Entry>& GetEntries() const { return mEntries; }
    DeclarativeUI::SmartComponent* GetOffComponent() const { return mOffComponent; }
    bool GetSelectOnMouseEntry() const { return mSelectOnMouseEntry; }
    int32_t GetAllOffIndex() const { return mAllOffIndex; }
    bool GetSetActiveOnShow() const { return mSetActiveOnShow; }
    bool IsBuilt() const { return mBuilt; }

  protected:
    // The base switch, not overridable by the bound groups.
    void ShowPage(int index, bool byClick);
    bool IsPageIndex(int index) const { return index >= 0 && index < static_cast<int>(mEntries.size()); }
    void Forget();

    DeclarativeUI::Signal<void(int)> mSwitchVisible;
    DeclarativeUI::Signal<void(int)> mSwitchVisibleByClick;
    DeclarativeUI::Signal<void()> mChangeFinished;
    DeclarativeUI::Signal<void(int)> mChangeFinishedForComponent;
    std::vector<Entry> mEntries;
    DeclarativeUI::SmartComponent* mOffComponent = nullptr;
    bool mSelectOnMouseEntry = false;
    int32_t mAllOffIndex = -1;
    bool mSetActiveOnShow = true;
    bool mBuilt = false;
};

class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled {
  public:
    TabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          int32_t paramId);
    ~TabbedGroupControlled() override;

    // The parameter's page: trunc(n x value) clamped to the n items, 0 without items.
    int GetCurrentIndex();
    void ActivateParameter(int index);
    void ResetParameter();

    void InitAfterAllGUILoaded() override;
    void CheckParameter() override;
    void SetActive(int index, bool byClick) override;
    void OnButtonClicked(DeclarativeUI::SmartComponent* component) override;
    void ReadAttributes(DeclarativeUI::XmlNode* node, const std::string& name,
                        DeclarativeUI::UIBuilder& builder) override;
    void UpdateViewFromModel(int32_t paramId) override;

    bool GetNoChangeAfterInit() const { return mNoChangeAfterInit; }

  protected:
    // Page i as a parameter value: i / (n - 1), 0 for a single item.
    float IndexToValue(int index);
    void Write(float value);

    bool mInitDone = false;
    bool mNoChangeAfterInit = false;
};

class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer {
  public:
    static constexpr int kTickPeriodMs = 50;

    SlidingTabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 int32_t paramId);
    ~SlidingTabbedGroupControlled() override;

    void SetActive(int index, bool byClick) override;
    void ReadAttributes(DeclarativeUI::XmlNode* node, const std::string& name,
                        DeclarativeUI::UIBuilder& builder) override;
    void UpdateViewFromModel(int32_t paramId) override;
    // One animation tick; tests call it directly.
    void timerCallback() override;

    int GetSteps() const { return mSteps; }
    int GetEasing() const { return mEasing; }
    int GetSlideFrom() const { return mCurrentIndex; }
    int GetSlideTo() const { return mTargetIndex; }
    bool IsBackwards() const { return mBackwards; }
    bool IsSliding() const { return isTimerRunning(); }
    bool GetCircularOrder() const { return mCircularOrder; }
    bool GetHorizontalSliding() const { return mHorizontalSliding; }

  private:
    DeclarativeUI::SmartComponent* PageAt(int index) const;
    void SwitchBlurOff(DeclarativeUI::SmartComponent* page);

    int mTimeMs = 0;
    int mSteps = 1;
    int mEasing = 0;
    int mCurrentIndex = 0;
    int mTargetIndex = 0;
    int mTick = 0;
    float mLastEased = 0.0f;
    bool mBackwards = true;
    bool mStarted = false;
    bool mCircularOrder = false;
    bool mHorizontalSliding = false;
};

// Reads the "controller" children (each expansion of the node's aliases in
// turn) into the group's pages, applies the "default" child, then checks the
// parameter when the builder's option bit 1 is set.
void BuildTabbedGroupPages(DeclarativeUI::XmlNode* node, TabbedGroup& group, DeclarativeUI::UIBuilder& builder);

// "tabbed_group" (sliding false): a plain group, or a parameter-bound one when
// the "default" child has a "param"; "sliding_tabbed_group" (sliding true):
// always the sliding group, its parameter read from "default". The caller owns
// the result.
TabbedGroup* CreateTabbedGroup(DeclarativeUI::XmlNode* node, const std::string& name,
                               DeclarativeUI::UIBuilder& builder, bool sliding);

} // namespace Norvane::JuceNorvaneLib

/*
 * Declares managers that keep one envelope panel open among its siblings as parameters change;
 * clicks do nothing here. In two of them control runs through a shared base, which holds the
 * parameter ids and the chosen candidate and hands the watched candidate's controller to the
 * derived class through ApplyWatched. Panels are registered from outside with the Add methods and
 * held by watched pointers, so a component may disappear before its manager does. The tabbed group
 * stands apart from that base and keeps its own ids, envelopes and state.
 */
#pragma once
// Which envelope panels of the FM synthesizer's screen are open, from
// parameter values: one of three panels (EnvelopePanelManager), one of two
// panels with one of two preset strips (MsegPanelManager), and one of four
// envelope components, the last two sharing a page (EnvelopeTabbedGroup).
// They never write a parameter. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

using WatchedComponent = JuceNorvaneLib::WatchedPointer<UI::SmartComponent>;

// The selector scheme of the two panel managers: parameter [0] picks which
// of the candidates [1..9] is watched; the watched one decides.
class SelectorPanelManager : public UI::ISmartComponentListener, public UI::IViewControlled {
  public:
    // One selector plus nine candidates: position 0 and positions 1 to 9 of the id list.
    static constexpr size_t kParameterCount = 10;

    SelectorPanelManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                         const std::vector<uint32_t>& ids);
    ~SelectorPanelManager() override;

    void UpdateViewFromModel(int32_t paramId) override;
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

    // -1 until the selector has chosen a candidate in 1..9.
    int GetSelectedCandidate() const { return mSelectedCandidate; }

  protected:
    // The step that differs between the managers: each derives its own shown index from the
    // controller it is given. Like Forget it is pure virtual, so it must not be called from this
    // class's constructor or destructor, when the derived part does not exist.
    virtual void ApplyWatched(JuceNorvaneLib::IParameterController& watched) = 0;
    static void SetOpen(const WatchedComponent& component, bool open);
    // Takes the list by reference so that one helper can serve the private lists of the derived
    // classes.
    void Watch(std::vector<WatchedComponent>& list, UI::SmartComponent* component);
    // Empties the component lists of the derived class, which are private there and out of this
    // class's reach.
    virtual void Forget() = 0;

    std::vector<uint32_t> mIds;
    int mSelectedCandidate = -1;
    std::vector<WatchedComponent> mWatchedComponents;
};

class EnvelopePanelManager : public SelectorPanelManager {
  public:
    static constexpr const char* kElementName = "envelopepanelmanager";
    static EnvelopePanelManager* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);
    EnvelopePanelManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                         const std::vector<uint32_t>& ids);
    void AddPanel(UI::SmartComponent* panel);
    int GetShownPanel() const { return mShownPanel; }

  protected:
    void ApplyWatched(JuceNorvaneLib::IParameterController& watched) override;
    // Leaves mShownPanel as it is, so the getter can still return an index when no panel is held.
    void Forget() override { mPanels.clear(); }

  private:
    std::vector<WatchedComponent> mPanels;
    int mShownPanel = -1;
};

class MsegPanelManager : public SelectorPanelManager {
  public:
    static constexpr const char* kElementName = "msegpanelmanager";
    static MsegPanelManager* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);
    MsegPanelManager(const std::string& name, UI::IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& ids);
    void AddPanel(UI::SmartComponent* panel);
    void AddPresets(UI::SmartComponent* presets);
    int GetShownIndex() const { return mShownIndex; }

  protected:
    void ApplyWatched(JuceNorvaneLib::IParameterController& watched) override;
    // Panels and presets are dropped together, so neither list outlives the other.
    void Forget() override
    {
        mPanels.clear();
        mPresets.clear();
    }

  private:
    std::vector<WatchedComponent> mPanels;
    std::vector<WatchedComponent> mPresets;
    int mShownIndex = -1;
};

class EnvelopeTabbedGroup : public UI::ISmartComponentListener, public UI::IViewControlled {
  public:
    static constexpr const char* kElementName = "env_tabbed_group";
    static EnvelopeTabbedGroup* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);
    EnvelopeTabbedGroup(const std::string& name, UI::IParameterControllerGenerator* generator,
                        const std::vector<uint32_t>& ids);
    ~EnvelopeTabbedGroup() override;

    void AddEnvelope(UI::SmartComponent* envelope);
    void UpdateViewFromModel(int32_t paramId) override;
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

    int GetPageState() const { return mPageState; }
    bool GetVariant() const { return mVariant; }

  private:
    void SetOpen(size_t envelope, bool open);

    std::vector<uint32_t> mIds;
    std::vector<WatchedComponent> mEnvelopes;
    // Starts at 0 and not at -1 as in the two managers, so the getter alone does not tell whether
    // a value has been applied yet.
    int mPageState = 0;
    bool mVariant = false;
};

} // namespace Norvane::Operon

#pragma once
// The partial picker of an additive sound ("partialselector"): a list whose
// item i shows partial i. The list's click rules pick the active partial and
// a set of selected partials; the selector writes them to its parameters and
// shows each item in one of five looks (normal, hovered, selected, active,
// disabled), drawn with colours or with one image per partial and look
// ("<folder>/<partial + 1><suffix>.png"). A partial is disabled while it is
// muted or another partial is soloed. An item can be made to blink.
//
// Parameters, in order (N = "nb-partial"): the active partial (a discrete
// parameter whose index k means partial k - 1, 0 none), then the selection,
// mute and solo flags of each partial. The first N + 1 are required; missing
// mute and solo flags read as 0.
//
// Signals: "PartialSelect_ItemStatus" (item, status 0 normal or disabled, 1
// selected, 2 hovered, 3 active), "PartialSelect_LastActiveSignal" (partial).
// Slots: "PartialSelect_LastActive" (text, partial),
// "PartialSelect_UpdateItemStatus" (item, unused), "PartialSelect_Blink" (item).
//
// Message thread only; the blink timer fires there too.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/SCList.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class PartialSelector : public SCList, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    enum Status : int { kNormal = 0, kSelected = 1, kHovered = 2, kActive = 3 };
    static constexpr int kBlinkItems = 12;
    static constexpr int kBlinkMs = 800;
    static constexpr int kBlinkPeriodMs = 200;

    struct Colours {
        juce::Colour mDefault{0};
        juce::Colour mHover{0};
        juce::Colour mSelected{0};
        juce::Colour mActive{0};
    };
    struct Suffixes {
        std::string mDefault;
        std::string mSelected;
        std::string mDisabled;
        std::string mActive;
    };

    // Throws CException for fewer than one partial and for fewer than N + 1
    // parameters.
    PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<uint32_t>& paramIds, bool imageMode, bool usesAlphas, int32_t partials,
                    const SCList::Options& options);
    ~PartialSelector() override;

    // "partialselector": the parameter list, "partial-img-path", "nb-partial",
    // "uses-alphas", the image suffixes or the four colours, the list's rules.
    static PartialSelector* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    // Partial a (-1 none) active, and the selection flags from the list's selection.
    void SelectPartial(int partial);
    // The look of item i from the parameters and the pointer.
    void UpdateItem(int item);
    void Blink(int item);

    void SetImageNames(const std::string& folder, const Suffixes& suffixes);
    void SetColours(const Colours& colours) { mColours = colours; }
    // "<folder>/<item + 1><suffix>.png".
    std::string ImageName(int item, const std::string& suffix) const;

    bool IsImageMode() const { return mImageMode; }
    bool AnySolo() const { return mAnySolo; }
    int32_t GetPartialCount() const { return mPartials; }
    int GetBlinkCounter(int item) const { return mBlinkCounters.at(static_cast<size_t>(item)); }
    const Suffixes& GetSuffixes() const { return mSuffixes; }

  private:
    // The flag of partial i in the group starting at base; 0 when not bound.
    float Flag(int32_t base, int item);
    IParameterController* ControllerAt(size_t position);
    DeclarativeUI::SmartComponent* Item(int item) const;
    void MouseOverItem(DeclarativeUI::SmartComponent* component);

    std::vector<uint32_t> mParamIds;
    std::array<int, kBlinkItems> mBlinkCounters{};
    int32_t mMuteBase;
    int32_t mSoloBase;
    DeclarativeUI::Signal<void(int, int)> mItemStatusSignal;
    DeclarativeUI::Signal<void(int)> mLastActiveSignal;
    bool mImageMode;
    bool mUsesAlphas;
    bool mAnySolo = false;
    int32_t mPartials;
    Colours mColours;
    std::vector<juce::Colour> mStoredForeground;
    std::vector<juce::Colour> mStoredBackground;
    std::string mImageFolder;
    Suffixes mSuffixes;
};

} // namespace Norvane::JuceNorvaneLib

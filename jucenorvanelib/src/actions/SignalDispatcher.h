#pragma once
// A switchboard between named signals and named slots: the dispatcher offers
// slots of its own, generated from its skin element, and forwards each call
// to the slots of its targets: the target at an index argument, every target,
// one target with an index added or remapped, or through an AND or OR of
// several inputs (which passes on changes only).
//
// The skin element "signal_dispatcher" names the kind ("slot_transfered"),
// the count of generated slots ("nb-generated-slots"), the index map of the
// Reindex kinds ("arguments", comma-separated, "_" for no call) and its
// targets ("target" children with "title" and "slot"; a child without
// attributes keeps its place and does nothing).
//
// The dispatcher keeps copies of its targets' slot functions, taken when the
// skin is built, and calls them only while their target lives.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class SignalDispatcher : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots {
  public:
    struct DispatchTarget {
        // Null for a placeholder.
        DeclarativeUI::Slots* mSlots = nullptr;
        LifeWatch mLife;
        std::string mComponentName;
        // The target slot's name, its code and a copy of its function.
        DeclarativeUI::TypedEntry mSlot;
    };

    // Throws CException on a skin error. The caller owns the result.
    static SignalDispatcher* Create(const DeclarativeUI::XmlNode* element, const std::string& title,
                                    DeclarativeUI::UIBuilderContext& context);

    SignalDispatcher(const std::string& name, std::string kind, int generatedSlots, std::vector<std::string> arguments);
    ~SignalDispatcher() override;

    void AddTarget(DeclarativeUI::Slots* slots, const std::string& componentName, const std::string& slotName);
    // Checks the element against the kind, fills the targets' slot entries and
    // registers the generated slots.
    void GenerateSlots();
    // Fills every target's slot entry, checking its code.
    void ConnectTargets(DeclarativeUI::SignalType code, const std::string& signature);
    void CheckArgumentsUnused() const;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override {}

    const std::string& GetKind() const { return mSlotTransfered; }
    const std::vector<std::string>& GetArguments() const { return mArguments; }
    const std::vector<DispatchTarget>& GetTargets() const { return mTargets; }
    const std::vector<int>& GetLogicStates() const { return mLogicStates; }

    // "a,b" gives {"a", "b"}; a comma at the very start gives no empty first
    // item; other empty parts stay.
    static std::vector<std::string> SplitArguments(const std::string& text);

  private:
    template <typename Sig, typename... A> void CallTarget(size_t index, A... args);
    // The checks of the kinds, in their order.
    void CheckAtMostOneTarget() const;
    void CheckExactlyOneTarget(const char* word) const;
    void CheckCount(bool wanted) const;
    void CheckReindexArguments() const;
    void RegisterIndexed();
    void RegisterAll();
    void RegisterAddIdx();
    void RegisterLogic(bool isAnd);
    void RegisterReindex();
    void RegisterDrop();
    // The mapped index of a Reindex call; false (logged) when out of range or "_".
    bool MapIndex(int index, int& mapped, bool indexFirst) const;
    bool CheckChildIndex(int index) const;
    bool CheckHasTarget(const std::string& slot) const;

    std::string mSlotTransfered;
    int mNbGeneratedSlots = 0;
    std::vector<std::string> mArguments;
    std::vector<DispatchTarget> mTargets;
    std::vector<int> mLogicStates;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// Effect chains of the instrument screens.
//
// EffectPedals ("effect-pedals"): a row of slots, slot 0 holding a pedal and
// the slots after it effects, each chosen by a discrete parameter (output
// switch, pedal selector, then one selector per effect slot). The widget
// shows the chosen children and the patch-cable pictures of the signal path:
// IN into the first occupied slot, a link between consecutive occupied slots
// and OUT (or DIRECT OUT, after the output switch) from the last, or a bypass
// cable when no slot is occupied. An effect stands in one slot only: choosing
// it elsewhere empties the other slot.
//
// Stomps ("stomps"): slots showing one of their "Effect<d>" panels each,
// chosen by a discrete parameter; choosing an effect another slot holds swaps
// the two. Between the "Start Loading Stomps" and "Stop Loading Stomps"
// parameters the choices are taken as they come; at the stop every empty
// slot is given a free effect and the effects not in use go back to their
// defaults.
//
// StompCable ("stomp-cable"): a picture carrying two slot numbers for skins
// that draw their own cables.
//
// The slot changes the widgets make themselves are written as a user's edit
// (a gesture through the central setter, so the host and the engine hear
// them); the views ignore the refresh those writes call back.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct EffectPedalsAttributes {
    std::string mInCableImage;
    std::vector<std::string> mOutCableImages;
    std::vector<std::string> mDirectOutCableImages;
    // Entry k - 1: the link spanning k slots.
    std::vector<std::string> mLinkCableImages;
    std::string mNoStompImage;
    std::string mNoStompDirectImage;
    int32_t mSlotWidth = 0;
};

class EffectPedals : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // Throws CException for fewer than two parameters.
    EffectPedals(const std::string& name, const EffectPedalsAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~EffectPedals() override;

    static EffectPedals* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);
    // Throws the required-attribute CException, and std::invalid_argument for
    // an "nb-slots" that is no number.
    static EffectPedalsAttributes ReadAttributes(const DeclarativeUI::XmlNode* node,
                                                 DeclarativeUI::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void UpdateCables();

    int32_t GetSlotCount() const { return mSlotCount; }
    const std::vector<int32_t>& GetActiveSlots() const { return mActiveSlots; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetPedals() const { return mPedals; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetEffects() const { return mEffects; }
    // Null when the cable was not made.
    DeclarativeUI::SmartComponent* GetInCable(int32_t slot) const;
    DeclarativeUI::SmartComponent* GetLinkCable(int32_t from, int32_t to) const;
    DeclarativeUI::SmartComponent* GetOutCable(int32_t slot) const;
    DeclarativeUI::SmartComponent* GetDirectOutCable(int32_t slot) const;
    DeclarativeUI::SmartComponent* GetNoStompCable() const { return mNoStomp; }
    DeclarativeUI::SmartComponent* GetNoStompDirectCable() const { return mNoStompDirect; }
    // Every cable made, in the order made.
    std::vector<DeclarativeUI::SmartComponent*> GetAllCables() const;
    float GetSlotRatio() const { return mRatio; }

  private:
    int32_t IndexOf(uint32_t paramId);
    // A cable child with its picture; null (logged) when the picture is missing.
    DeclarativeUI::SmartComponent* MakeCable(const std::string& name, const std::string& image, const char* kind);
    void Place(DeclarativeUI::SmartComponent* cable, int x, int y, int width, int height, bool toBack);

    EffectPedalsAttributes mAttributes;
    std::vector<uint32_t> mParamIds;
    int32_t mSlotCount;
    float mRatio = 0.0f;
    std::vector<DeclarativeUI::SmartComponent*> mPedals;
    std::vector<DeclarativeUI::SmartComponent*> mEffects;
    std::vector<DeclarativeUI::SmartComponent*> mInCables;
    // Per slot i, the cables from i to every later slot j (null where not made).
    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mLinkCables;
    std::vector<DeclarativeUI::SmartComponent*> mOutCables;
    std::vector<DeclarativeUI::SmartComponent*> mDirectOutCables;
    DeclarativeUI::SmartComponent* mNoStomp = nullptr;
    DeclarativeUI::SmartComponent* mNoStompDirect = nullptr;
    std::vector<int32_t> mActiveSlots;
    bool mChildrenLoaded = false;
    bool mWriting = false;
};

class StompCable : public DeclarativeUI::SmartComponent {
  public:
    StompCable(const std::string& name, int32_t fromSlot, int32_t toSlot);
    ~StompCable() override = default;
    // "from-slot" and "to-slot" are required.
    static StompCable* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    int32_t GetFromSlot() const { return mFromSlot; }
    int32_t GetToSlot() const { return mToSlot; }

  private:
    int32_t mFromSlot;
    int32_t mToSlot;
};

class Stomps : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // startLoadingId and stopLoadingId: -1 when the skin binds none.
    Stomps(const std::string& name, int32_t slotCount, int32_t emptyIndex,
           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
           int32_t startLoadingId, int32_t stopLoadingId);
    ~Stomps() override;

    static Stomps* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    // Throws std::invalid_argument for an "Effect" child without a final digit.
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void ShowSelectedEffects();

    bool IsLoading() const { return mLoading; }
    int32_t GetSlotCount() const { return mSlotCount; }
    int32_t GetEmptyIndex() const { return mEmptyIndex; }
    // Slot d's panels (d from 1), in child order.
    const std::vector<DeclarativeUI::SmartComponent*>& GetPanels(int32_t slot) const;
    int32_t GetSlotIndex(int32_t slot);

  private:
    IParameterController* SlotController(int32_t slot);
    void WriteSlot(int32_t slot, float value);
    // The parameter-bound children of slot 1's panel of that effect back to their defaults.
    void ResetEffectType(int32_t value);
    bool IsShown(int32_t value);
    void StopLoading();

    int32_t mSlotCount;
    int32_t mEmptyIndex;
    std::vector<uint32_t> mParamIds;
    int32_t mStartLoadingId;
    int32_t mStopLoadingId;
    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mPanels;
    std::map<uint32_t, float> mRemembered;
    bool mChildrenLoaded = false;
    bool mLoading = false;
    bool mWriting = false;
};

} // namespace Norvane::JuceNorvaneLib

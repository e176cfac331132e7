#pragma once
// Makes a family of like parameters (prefix, running number 1 .. count,
// suffix) move together: one member is the master, some others are linked to
// it, and when the master changes the linked members follow by the same
// amount (relative link) or to the same value (absolute link), clamped to
// 0 .. 1. Roles change through the slot LinkedComponentParamDispatcherStatus
// (0 unlink, 1 link, 3 master); the master's changes arrive through the slot
// lcpdParamChanged. In the "signal" update mode the followers are not written:
// lcpd_updateparam (id, value) fires per follower instead.
//
// Message thread only; writes and signals happen inside the slot call.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <set>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class LinkedComponentParamDispatcher : public DeclarativeUI::ISmartComponentListener,
                                       public DeclarativeUI::IViewControlled,
                                       public DeclarativeUI::Signals,
                                       public DeclarativeUI::Slots {
  public:
    enum Status : int32_t { kUnlinked = 0, kLinked = 1, kMaster = 3 };

    // Reads a "linkedcompparamdispatcher" element; the caller owns the result.
    // Throws CException for a missing attribute or a member name without id.
    static LinkedComponentParamDispatcher* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                                  DeclarativeUI::UIBuilderContext& context);

    LinkedComponentParamDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<uint32_t>& memberIds, bool signalUpdateMode, bool absoluteLink);
    ~LinkedComponentParamDispatcher() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    // Its own writes do not come back to it.
    void UpdateViewFromModel(int32_t paramId) override {}

    // The role of member index (binding index); an index outside the family is logged.
    void SetStatus(int index, int status);
    // The parameter id now has the normalised value; only the master's count.
    void ParamChanged(int paramId, float value);

    int32_t GetMasterParamId() const { return mMasterParamId; }
    const std::set<int32_t>& GetLinkedParamIds() const { return mLinkedParamIds; }
    float GetLastMasterValue() const { return mLastMasterValue; }

  private:
    int32_t mMasterParamId = -1;
    std::set<int32_t> mLinkedParamIds;
    float mLastMasterValue = -1.0f;
    bool mSignalUpdateMode;
    bool mAbsoluteLink;
    DeclarativeUI::Signal<void(int, float)> mUpdateParam;
};

} // namespace Norvane::JuceNorvaneLib

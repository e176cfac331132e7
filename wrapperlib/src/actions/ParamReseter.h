#pragma once
// A discrete selector parameter that, when it changes, writes a group of
// parameters to values given in the actions XML: one group per selector value.
#include "Params/IParamAction.h"
#include "actions/ParamActionTools.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::WrapperLib {

class BaseController;

struct ResetGroup {
    std::string mName; // one of the selector's value names
    std::vector<std::pair<int32_t, float>> mValues; // global id, normalised value
};

class ParamReseter : public IParamAction {
  public:
    // Reads a "param_reseter" element; throws CException on a malformed one.
    static ParamReseter* Create(const rapidxml::xml_node<char>* node, const std::string& elementName,
                                const ParamIdResolver& resolver, BaseController* controller,
                                const SubstitutionMap* map);

    ParamReseter(int32_t srcParamId, const std::vector<ResetGroup>& groups, BaseController* controller);
    ~ParamReseter() override;

    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;

    const std::vector<ResetGroup>& GetGroups() const { return mGroups; }
    int32_t GetSrcParamId() const { return mSrcParamId; }

  private:
    int32_t mSrcParamId;
    float mLastValue = -1.0f;
    std::vector<ResetGroup> mGroups;
    BaseController* mController;
    // Groups being written, outermost first: a group that selects a group
    // already on this list stops there instead of recursing.
    std::vector<size_t> mGroupsInProgress;
};

} // namespace Norvane::WrapperLib

#pragma once
// The selected value of a source parameter gives a destination parameter its
// display name and its default normalised value.
#include "Params/IParamAction.h"
#include "actions/ParamActionTools.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class BaseController;

struct InfoEntry {
    std::string mName;
    float mDefaultValNorm = 0.5f;
};

class ParamInfoModifier : public IParamAction {
  public:
    // Reads a "param_info_modifier" element; throws CException on a malformed one.
    static ParamInfoModifier* Create(const rapidxml::xml_node<char>* node, const ParamIdResolver& resolver,
                                     BaseController* controller);

    // paramIds: the source, then the destination.
    ParamInfoModifier(const std::vector<int32_t>& paramIds, const std::vector<InfoEntry>& entries,
                      BaseController* controller);
    ~ParamInfoModifier() override;

    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;

    const std::vector<InfoEntry>& GetEntries() const { return mEntries; }

  private:
    std::vector<InfoEntry> mEntries;
    BaseController* mController;
    std::vector<int32_t> mParamIds;
};

} // namespace Norvane::WrapperLib

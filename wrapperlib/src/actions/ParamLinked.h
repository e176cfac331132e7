#pragma once
// While a switch parameter is on, a set of internal parameters follow each
// other: changing one gives every other the same value, and turning the switch
// on aligns them all on the first one.
#include "Params/IParamAction.h"
#include "actions/ParamActionTools.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class BaseController;

class ParamLinked : public IParamAction {
  public:
    // Reads a "param_linked" element; throws CException on a malformed one.
    static ParamLinked* Create(const rapidxml::xml_node<char>* node, const std::string& elementName,
                               const ParamIdResolver& resolver, BaseController* controller,
                               const SubstitutionMap* map);

    ParamLinked(int32_t linkParamId, std::vector<uint32_t> linkedParamIds, BaseController* controller);
    ~ParamLinked() override;

    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;

    bool IsLinkOn() const { return mLinkOn; }
    const std::vector<uint32_t>& GetLinkedParamIds() const { return mLinkedParamIds; }

  private:
    void WriteLinked(float value, uint32_t except, bool skipExcept);
    void Unregister(size_t linkedCount);

    int32_t mLinkParamId;
    float mLastValue = -1.0f;
    std::vector<uint32_t> mLinkedParamIds;
    BaseController* mController;
    bool mLinkOn = false;
    int32_t mHandledParamId = 0;
};

} // namespace Norvane::WrapperLib

#pragma once
// Shows one parameter as a whole number on the skin's integer scale, then a
// space and the unit ("param-label"): a normalised 0.5 on "min-val" 0 to
// "max-val" 200 with "unit" ms reads "100 ms". The fraction is dropped toward
// zero; a maximum below the minimum counts down. The unit "L/R" shows a
// balance instead: "L" or "R" and the distance from the centre, "C" at it
// (-100 to 100 at 0.25 reads "L50"). Follows every change of the parameter.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

struct ParamLabelAttributes {
    static constexpr const char* kBalanceUnit = "L/R";
    std::string mUnit;
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;

    // Throws CException without "min-val" or "max-val"; a value that is not a
    // decimal integer reads as 0.
    static ParamLabelAttributes ReadAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);
};

class ParamLabel : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // Shows the current value at once.
    ParamLabel(const std::string& name, ParamLabelAttributes attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~ParamLabel() override;

    static ParamLabel* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;

    // The text of a normalised value.
    static std::string FormatValue(const ParamLabelAttributes& attributes, float value);

  private:
    ParamLabelAttributes mAttributes;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// Shows one parameter as a whole number on the skin's integer scale, then a
// space and the unit ("param-label"): a normalised 0.5 on "min-val" 0 to
// "max-val" 200 with "unit" ms reads "100 ms". The fraction is dropped toward
// zero; a maximum below the minimum counts down. The unit "L/R" shows a
// balance instead: "L" or "R" and the distance from the centre, "C" at it
// (-100 to 100 at 0.25 reads "L50"). Follows every change of the parameter.
//
// With "mapping-min" and "mapping-max" (decimal numbers) the label shows the
// value in the instrument's own units instead: the position through the knob
// curve "mapping" (a curve text such as "Exp(3)", linear by default) onto that
// range, rounded to "mapping-precision" decimals (automatic when absent: fewer
// for larger values). The unit "s-ms" takes milliseconds and shows them as
// seconds from 1000 ms on. "min-val" and "max-val" are then not needed.
// The format is the skin's value text format (DeclarativeUI/ValueText.h),
// which a control beside the label carries prefixed "text-" for its tooltip.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ValueText.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

struct ParamLabelAttributes : DeclarativeUI::ValueTextFormat {
    // The element's own format (no prefix); see ValueTextFormat::Read.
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

#pragma once
// A read-only label ("paramtext") showing the parameter of its list that
// changed last: the item text of a discrete parameter, or the mapped value of
// a continuous one in fixed-point notation followed by " " and its unit; with
// "display-idx" only the position of that parameter in the list. "ParamChanged"
// (int) tells the skin which position moved. The text is the widget's caption,
// so its colour, font and placement are the common drawable attributes.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ParamTextDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kDefaultPrecision = 4;

    // Shows the first parameter of the list at once.
    ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& paramIds, bool displayIndex, int precision);
    ~ParamTextDisplay() override;

    // "paramtext": the parameter list, "display-idx" and "precision" (expressions).
    static ParamTextDisplay* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;

    // The text a parameter shows outside index mode; a discrete parameter
    // without item texts shows nothing.
    static std::string FormatParameter(IParameterController& controller, int precision);

    int GetLastIndex() const { return mLastIndex; }
    bool DisplaysIndex() const { return mDisplayIndex; }
    int GetPrecision() const { return mPrecision; }

  private:
    std::vector<uint32_t> mParamIds;
    int mLastIndex = 0;
    bool mDisplayIndex;
    int mPrecision;
    DeclarativeUI::Signal<void(int)> mParamChanged;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// A strip ("statusbar") that shows the progress of a long operation. The bound
// parameter carries the progress as its value (0 to 1) and, when it is a data
// parameter, a text in its data. A value of 0 or a text puts up a new bar
// (percentage, or the text); values in between only move the bar; a value of
// 1 without text removes the bar one second later, unless a new one replaces
// it first. Nothing is painted but the skin's background.
//
// Message thread only (parameter notifications and the timer).
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

class StatusBar : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kHideDelayMs = 1000;

    StatusBar(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~StatusBar() override;

    // "statusbar": the common parameter attributes only.
    static StatusBar* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void timerCallback() override;

    // Replaces the bar by a new one watching progress, showing text unless noText.
    void ShowProgress(double& progress, bool noText, const std::string& text);
    void HideProgress();

    // Null while no bar is shown.
    juce::ProgressBar* GetProgressBar() const { return mProgressBar.get(); }
    double GetProgress() const { return mProgress; }

  private:
    void DeleteProgressBar();

    double mProgress = 0.0;
    std::unique_ptr<juce::ProgressBar> mProgressBar;
};

} // namespace Norvane::JuceNorvaneLib

/*
 * Shows a progress bar that follows a bound parameter. UpdateViewFromModel copies the value into
 * mProgress and decides whether to put up a new bar, start the delayed removal or do neither. The
 * bar holds a reference to mProgress and polls it, so a plain value change needs no call on the
 * bar.
 */
#include "widgets/StatusBar.h"

#include "DeclarativeUI/ParametersAttributes.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

StatusBar::StatusBar(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

StatusBar::~StatusBar()
{
    EndLife();
    stopTimer();
    DeleteProgressBar();
}

StatusBar* StatusBar::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<StatusBar>(node, name, builder,
                                             [&](const ParametersAttributes& attributes) {
                                                 return std::make_unique<StatusBar>(
                                                     name, context.mParameterControllerGenerator, attributes.mParamId);
                                             })
        .release();
}

void StatusBar::UpdateViewFromModel(int32_t paramId)
{
    IParameterController& controller = GetParameterController(-1);
    mProgress = controller.GetValue();
    // Text is tested first, so a value of 1 that comes with text puts up a new bar and does not
    // start the hide delay.
    const std::string text = controller.IsData() ? controller.GetValueString() : std::string();
    if (!text.empty())
        ShowProgress(mProgress, false, text);
    else if (mProgress == 0.0)
        ShowProgress(mProgress, true, {});
    else if (mProgress == 1.0)
        startTimer(kHideDelayMs);
    repaint();
}

void StatusBar::ShowProgress(double& progress, bool noText, const std::string& text)
{
    // A new bar also cancels the hide still pending for a finished one.
    stopTimer();
    DeleteProgressBar();
    // The bar keeps a reference to progress, so the variable passed in must outlive it.
    mProgressBar = std::make_unique<juce::ProgressBar>(progress);
    // Without a text of its own the JUCE bar shows a percentage. The length passed is in bytes, as
    // fromUTF8 expects.
    if (!noText)
        mProgressBar->setTextToDisplay(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())));
    // Leaves one pixel free at the top, the right and the bottom.
    mProgressBar->setBounds(0, 1, getWidth() - 1, getHeight() - 2);
    addAndMakeVisible(mProgressBar.get());
    mProgressBar->toFront(false);
}

void StatusBar::HideProgress()
{
    stopTimer();
    DeleteProgressBar();
}

void StatusBar::timerCallback()
{
    HideProgress();
}

void StatusBar::DeleteProgressBar()
{
    if (!mProgressBar)
        return;
    // Taken out of the child list before the bar is destroyed.
    removeChildComponent(mProgressBar.get());
    mProgressBar.reset();
}

void StatusBar::PaintComponent(juce::Graphics& g)
{
    DrawBackground(g, false, false, NoColour, mBgGradient);
}

} // namespace Norvane::JuceNorvaneLib

/*
 * Reduces the bound parameter to a whole level and repaints when that level changes, so small
 * movements of the value cost no drawing.
 */
#include "widgets/CpuMeter.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

CpuMeter* CpuMeter::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<CpuMeter>(node, name, builder,
                                            [&](const ParametersAttributes& params) {
                                                return std::make_unique<CpuMeter>(name, builder, params.mParamId);
                                            })
        .release();
}

CpuMeter::CpuMeter(const std::string& name, UIBuilder& builder, int32_t paramId)
    : SmartComponent(name), IViewControlled(builder.GetContext().mParameterControllerGenerator, paramId, this)
{
}

CpuMeter::~CpuMeter()
{
    EndLife();
}

void CpuMeter::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    // Without a binding there is no parameter to read, and the level stays 0.
    if (!GetBindings().empty())
        UpdateViewFromModel(static_cast<int32_t>(GetParamIdFromIdx(0)));
}

void CpuMeter::UpdateViewFromModel(int32_t paramId)
{
    // Adding 0.5 before the cut rounds to the nearest level: 0.43 gives 4.8 and level 4, 0.46
    // gives 5.1 and level 5.
    const auto level = static_cast<int32_t>(10.0f * GetParameterController(paramId).GetValue() + 0.5f);
    if (level == mLevel)
        return;
    mLevel = level;
    repaint();
}

void CpuMeter::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(mBgColour);
    g.fillRect(0, 0, w, h);
    // Integer division: a width of 303 gives d = 10 and bars at x = 11, 31, 51 and so on. Below a
    // width of 33, d is 0 and no bar shows.
    const int d = (w - 3) / 30;
    g.setColour(mForegroundColour);
    for (int i = 0; i <= mLevel; ++i)
        g.fillRect(d + 1 + 2 * d * i, d + 1, d, h - 2 * d - 2);
}

} // namespace Norvane::JuceNorvaneLib

/*
 * Parameter changes pick a child, which swaps its foreground colour for the active one until a
 * timer restores it. UpdateViewFromModel works out the index and calls Light, which saves the
 * colour, sets the flag in mLit and starts the timer; timerCallback ends in DarkenAll. The flags
 * must be sized by UpdateAfterChildrenLoading first, since updates are ignored while mLit is
 * empty.
 */
#include "widgets/VoiceModulator.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

VoiceModulator::VoiceModulator(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

// The first id is kept as the origin from which child indices are counted.
VoiceModulator::VoiceModulator(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this),
      mFirstParamId(paramIds.empty() ? 0 : static_cast<int32_t>(paramIds.front())), mMultiParam(true)
{
}

VoiceModulator::~VoiceModulator()
{
    stopTimer();
    EndLife();
}

VoiceModulator* VoiceModulator::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    auto modulator =
        CreateParamBoundWidget<VoiceModulator>(node, name, builder, [&](const ParametersAttributes& params) {
            // An element without an id list falls back to its single parameter, which also selects
            // the mode.
            if (params.mParamIds.empty())
                return std::make_unique<VoiceModulator>(name, context.mParameterControllerGenerator, params.mParamId);
            const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
            return std::make_unique<VoiceModulator>(name, context.mParameterControllerGenerator, ids);
        });
    // Without the attribute the active colour stays fully transparent.
    if (reader.Has("active-color"))
        modulator->SetActiveColour(reader.Colour("active-color", juce::Colour(0x00000000)));
    return modulator.release();
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    mLit.assign(GetChildComponentCount(), false);
}

SmartComponent* VoiceModulator::Child(size_t index) const
{
    return index < GetChildComponentCount() ? GetChildComponentAt(static_cast<unsigned>(index)) : nullptr;
}

// The child must not be lit already, or the active colour would be saved as the one to restore. An
// index without a child changes nothing, not even the running timer.
void VoiceModulator::Light(size_t child)
{
    SmartComponent* lit = Child(child);
    if (!lit)
        return;
    stopTimer();
    mSavedColour = lit->mForegroundColour;
    lit->mForegroundColour = mActiveColour;
    lit->repaint();
    repaint();
    if (child < mLit.size())
        mLit[child] = true;
    mCurrentIndex = static_cast<int32_t>(child);
    startTimer(kLitMs);
}

void VoiceModulator::DarkenAll()
{
    // The flag is cleared even if the child no longer exists, so no stale entry remains.
    for (size_t i = 0; i < mLit.size(); ++i) {
        if (!mLit[i])
            continue;
        mLit[i] = false;
        if (SmartComponent* child = Child(i)) {
            child->mForegroundColour = mSavedColour;
            child->repaint();
        }
    }
}

void VoiceModulator::timerCallback()
{
    // JUCE timers repeat, so stopping here makes it a single shot.
    stopTimer();
    DarkenAll();
}

void VoiceModulator::UpdateViewFromModel(int32_t paramId)
{
    // Taking the smaller size keeps the index valid for both the children and the flags.
    const auto count = static_cast<uint32_t>(std::min(GetChildComponentCount(), mLit.size()));
    // Without children there is no voice to light.
    if (!isShowing() || count == 0)
        return;
    if (!mMultiParam) {
        const float v = GetParameterController(-1).GetValue();
        // Spreads 0 to 1 over the children: with 5 of them, 0.5 gives 2 and 1 gives 4.
        const auto nearest = static_cast<int32_t>(std::round(static_cast<float>(count - 1) * v));
        const uint32_t index = static_cast<uint32_t>(nearest - mFirstParamId) % count;
        // Must precede Light, so that the saved colour is the child's own even when the same child
        // is picked again.
        DarkenAll();
        Light(index);
        return;
    }
    // Relies on consecutive ids: with first id 100 and 4 children, 102 gives child 2 and 104 wraps
    // to 0.
    const uint32_t index = static_cast<uint32_t>(paramId - mFirstParamId) % count;
    IParameterController* controller = FindBindingController(paramId);
    if (controller && controller->GetValue() == 1.0f && !mLit[index]) {
        Light(index);
        return;
    }
    // For the latest child, a repeated 1 or a drop to another value restarts the 300 ms instead of
    // darkening it at once, so short notes remain visible. Other lit children go dark immediately.
    if (static_cast<int32_t>(index) == mCurrentIndex) {
        stopTimer();
        startTimer(kLitMs);
    } else if (mLit[index]) {
        mLit[index] = false;
        if (SmartComponent* child = Child(index)) {
            child->mForegroundColour = mSavedColour;
            child->repaint();
        }
    }
}

} // namespace Norvane::JuceNorvaneLib

/*
 * Accepts a dragged list row, looks up its preset file by key and announces the path through two
 * signals. The foreground colour is shared by the drag handlers and the flash timer: the normal
 * colour is saved once the children are loaded, and entering, leaving or dropping first stops the
 * flash so that a late tick cannot overwrite the colour just set.
 */
#include "InstrumentDropTarget.h"

#include "InstrumentsResultList.h"

#include "CLog.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

namespace Norvane::Palmyre {

InstrumentDropTarget::InstrumentDropTarget(const std::string& name, JuceNorvaneLib::IPresetManager* presetManager_,
                                           JuceNorvaneLib::FileDropTargetAttributes attributes)
    : FileDropTarget(name, std::move(attributes)), presetManager(presetManager_)
{
    RegisterSignal<void(const std::string&)>("InstrumentDropped", &instrumentDropped);
    RegisterSignal<void()>("InstrumentDroppedVoid", &instrumentDroppedVoid);
    RegisterSlot<void()>("StartDraggingInstrument", [this] { StartFlash(); });
}

InstrumentDropTarget::~InstrumentDropTarget()
{
    stopTimer();
    EndLife();
}

InstrumentDropTarget* InstrumentDropTarget::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    return new InstrumentDropTarget(name, builder.GetPresetManager(),
                                    JuceNorvaneLib::FileDropTargetAttributes::ReadFromXml(node, builder, true));
}

void InstrumentDropTarget::UpdateAfterChildrenLoading()
{
    FileDropTarget::UpdateAfterChildrenLoading();
    // The colour is saved here, before a drag or a flash changes it; itemDragExit and itemDropped
    // put this value back.
    normalColour = mForegroundColour;
}

bool InstrumentDropTarget::IsInstrumentDescription(const juce::var& description)
{
    // A description that is no array gives null, so drags from other sources are refused. An
    // instrument row is a pair: the tag first, the key second.
    const juce::Array<juce::var>* values = description.getArray();
    return values && values->size() == 2 && (*values)[0].toString() == InstrumentsResultList::kDragDescription;
}

bool InstrumentDropTarget::isInterestedInDragSource(const SourceDetails& details)
{
    return IsInstrumentDescription(details.description);
}

void InstrumentDropTarget::StopFlash()
{
    if (isTimerRunning())
        stopTimer();
}

void InstrumentDropTarget::itemDragEnter(const SourceDetails&)
{
    StopFlash();
    mForegroundColour = mDragForegroundColour;
    repaint();
}

void InstrumentDropTarget::itemDragExit(const SourceDetails&)
{
    StopFlash();
    mForegroundColour = normalColour;
    repaint();
}

void InstrumentDropTarget::itemDropped(const SourceDetails& details)
{
    StopFlash();
    mForegroundColour = normalColour;
    repaint();
    const juce::Array<juce::var>* values = details.description.getArray();
    // The variant is read as juce::int64, the 64-bit type it converts to, and then cast. A
    // description of another shape gives key 0.
    const int64_t key =
        values && values->size() == 2 ? static_cast<int64_t>(static_cast<juce::int64>((*values)[1])) : 0;
    std::string path;
    try {
        // Without a preset manager or a browser controller the path stays empty, and the drop is
        // still announced.
        if (JuceNorvaneLib::PresetBrowserController* controller =
                presetManager ? presetManager->FindPresetBrowserController() : nullptr)
            path = controller->GetFilePathByKeyId(std::to_string(key));
    } catch (const std::exception& e) {
        NV_LOG("gui", kLogError, "InstrumentDropTarget: looking up instrument ", key, " failed: ", e.what());
        path.clear();
    }
    // A slot on the first signal may delete this target, so the second is raised only if it is
    // still alive.
    const auto self = GetLifeWatch();
    instrumentDropped(path);
    if (self.IsAlive())
        instrumentDroppedVoid();
}

void InstrumentDropTarget::StartFlash()
{
    flashSteps = kFlashSteps;
    startTimer(10);
}

void InstrumentDropTarget::timerCallback()
{
    // JUCE timers repeat, so each tick stops the timer and starts it again with the next delay: 10
    // ms before the first step, 100 ms between the later ones. The tick that finds no steps left
    // does not restart it.
    stopTimer();
    if (flashSteps <= 0)
        return;
    const float alpha = mDragForegroundColour.getFloatAlpha() * 0.5f * static_cast<float>(flashSteps) * 0.1f;
    mForegroundColour = mDragForegroundColour.withAlpha(alpha);
    repaint();
    --flashSteps;
    startTimer(100);
}

} // namespace Norvane::Palmyre

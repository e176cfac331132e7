/*
 * Handles the drop side of dragging presets out of a result list. DraggedRows turns a drag into
 * row numbers, isInterestedInDragSource decides whether the drag concerns this target at all, and
 * RefusalOf then decides whether it can be loaded, so a drag can be taken and still be refused.
 * itemDropped repeats that check and either calls Refuse or looks up the preset's file through the
 * controller and emits SlotToLoad. The fade timer and the drag callbacks share the background
 * colour, so the callbacks stop the timer before they set it.
 */
#include "PresetBrowser/DropPresetComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"
#include "widgets/ResultList.h"

#include "CLog.h"

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Compared with the description of each drag; one that carries another text gives no rows and is
// ignored.
constexpr const char* kRowPresetDrag = "ROW_PRESET_DRAG";
// The instrument key of the product's own multi presets.
constexpr int32_t kMultiInstrument = 1;

} // namespace

SmartComponent* DropPresetComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    int slot = 0;
    if (read.Has("slot"))
        slot = static_cast<int>(read.Number("slot"));
    // Only the presence of the attribute counts, whatever its value.
    const bool dragOnly = read.Has("drag_only");
    juce::Colour highlight = NoColour;
    if (read.Has("fg_drag_color"))
        highlight = AColour::ParseColour(GetConstStringAlias(context, read.Raw("fg_drag_color")));
    IPresetManager* manager = builder.GetPresetManager();
    // Without a preset manager the controller stays null, and RefusalOf then reports the browser
    // as unavailable.
    PresetBrowserController* controller = manager ? manager->FindPresetBrowserController() : nullptr;
    return new DropPresetComponent(name, controller, slot, dragOnly, highlight);
}

DropPresetComponent::DropPresetComponent(const std::string& name, PresetBrowserController* controller, int slot,
                                         bool dragOnly, juce::Colour highlight)
    : SmartComponent(name), mController(controller), mSlot(slot), mDragOnly(dragOnly), mHighlightColour(highlight)
{
    RegisterSignal<void(const std::string&, int)>("SlotToLoad", &mSlotToLoad);
    RegisterSignal<void(int)>("DragEnteredOnDragOnly", &mDragEnteredOnDragOnly);
    RegisterSignal<void(const std::string&)>("DropRefused", &mDropRefused);
    RegisterSlot<void(int)>("StartDraggingPreset", [this](int multi) { StartDraggingPreset(multi); });
}

DropPresetComponent::~DropPresetComponent()
{
    EndLife();
    stopTimer();
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    // The background colour read here is what a drag exit or a drop restores. A drag-only target
    // never changes its colour, so it keeps NoColour.
    if (!mDragOnly)
        mNormalColour = mBgColour;
}

void DropPresetComponent::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    mMessagePopup = rootView ? dynamic_cast<MessagePopup*>(FindSmartDescendant(*rootView, "MessagePopup")) : nullptr;
}

std::vector<int> DropPresetComponent::DraggedRows(const SourceDetails& details)
{
    if (details.description.toString() != kRowPresetDrag)
        return {};
    // The browser's list drags the rows under the press, selected or not (a
    // row is selected by its click, which a drag never makes); another list
    // drags its selection.
    if (auto* browser = dynamic_cast<PresetBrowserResultList*>(details.sourceComponent.get()))
        if (!browser->GetDraggedRows().empty())
            return browser->GetDraggedRows();
    auto* list = dynamic_cast<ResultList*>(details.sourceComponent.get());
    // Also reached by a browser list that has no dragged rows. A source that is not a ResultList
    // gives no rows.
    return list ? list->GetSelection() : std::vector<int>{};
}

// Every drag of rows out of a result list is taken, also the ones this
// target refuses: their drop says why.
bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    if (details.description.toString() != kRowPresetDrag || !dynamic_cast<ResultList*>(details.sourceComponent.get()))
        return false;
    // A drag-only target takes even a drag without rows, since it reads none of them.
    return mDragOnly || !DraggedRows(details).empty();
}

std::string DropPresetComponent::RefusalOf(const SourceDetails& details) const
{
    const std::vector<int> rows = DraggedRows(details);
    // Tested before the controller and the row range, so a drag of several rows gets this reason
    // first.
    if (rows.size() > 1)
        return "Drop one preset at a time.";
    if (rows.empty() || !mController)
        return "The preset browser is not available.";
    const auto& results = mController->GetResultRows();
    // The row number is looked up in the controller's current results, which may have changed
    // since the drag began. With 5 results, row 4 passes and row 5 is refused. The negative test
    // comes first because the cast would turn -1 into a huge index.
    if (rows[0] < 0 || static_cast<size_t>(rows[0]) >= results.size())
        return "That preset is no longer in the list.";
    const PresetDataId& id = results[static_cast<size_t>(rows[0])].mId;
    if (mSlot != 0 && id.mInstrumentId == kMultiInstrument)
        return "\"" + id.mName + "\" holds presets for both slots: a slot takes a single preset. Click it in the " +
               "list to load it whole.";
    return {};
}

void DropPresetComponent::ShowColour(juce::Colour colour)
{
    mBgColour = colour;
    repaint();
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    if (!isInterestedInDragSource(details))
        return;
    // A pending fade step would otherwise overwrite the highlight.
    stopTimer();
    if (mDragOnly) {
        mDragEnteredOnDragOnly(1);
        return;
    }
    if (RefusalOf(details).empty())
        ShowColour(mHighlightColour);
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    if (!isInterestedInDragSource(details))
        return;
    stopTimer();
    if (!mDragOnly)
        ShowColour(mNormalColour);
}

void DropPresetComponent::Refuse(const std::string& reason)
{
    NV_LOG_LOC("gui", kLogNotice, "drop on slot ", mSlot, " refused: ", reason);
    // A handler of DropRefused may destroy this component, so no member is touched after the
    // signal until the watch confirms it is alive.
    const LifeWatch self = GetLifeWatch();
    mDropRefused(reason);
    if (!self.IsAlive() || !mMessagePopup)
        return;
    mMessagePopup->Reset();
    mMessagePopup->GetTitle()->SetText(mSlot == 0 ? std::string("Not loaded")
                                                  : "Not loaded on slot " + std::to_string(mSlot));
    mMessagePopup->SetMessage(reason);
    mMessagePopup->Open("");
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    if (mDragOnly || !isInterestedInDragSource(details))
        return;
    stopTimer();
    // JUCE sends no itemDragExit after a drop, so the highlight is removed here, for refused drops
    // too.
    ShowColour(mNormalColour);
    const std::string refusal = RefusalOf(details);
    if (!refusal.empty()) {
        Refuse(refusal);
        return;
    }
    // An empty refusal guarantees exactly one row, a controller and an index within the results,
    // so the accesses below need no further checks.
    const int row = DraggedRows(details).front();
    const PresetDataId& id = mController->GetResultRows()[static_cast<size_t>(row)].mId;
    NV_LOG_LOC("gui", kLogNotice, "drop on slot ", mSlot, " preset ", id.ToString());
    const std::string path = mController->GetPresetFilePath(id);
    // An empty path would empty the slot instead of loading a preset.
    if (path.empty()) {
        NV_LOG_LOC("gui", kLogWarning, "dropped preset has no file: ", id.ToString());
        return;
    }
    mSlotToLoad(path, mSlot);
}

void DropPresetComponent::StartDraggingPreset(int multi)
{
    // Slot targets do not flash for a multi preset, which they would refuse.
    if (mDragOnly || (mSlot != 0 && multi == 1))
        return;
    mFadeCounter = kFadeSteps;
    startTimer(kFirstStepMs);
}

void DropPresetComponent::timerCallback()
{
    // JUCE timers repeat, so the timer is stopped first and restarted only while steps remain; the
    // early return thus ends the fade.
    stopTimer();
    if (mFadeCounter <= 0 || mDragOnly)
        return;
    // The counter runs from 10 down to 1, giving factors 1.0, 0.9 and so on to 0.1. With a
    // highlight alpha of 0.5, the first step shows 0.5 and the last 0.05.
    const float alpha = mHighlightColour.getFloatAlpha() * static_cast<float>(mFadeCounter) * 0.1f;
    ShowColour(mHighlightColour.withAlpha(alpha));
    --mFadeCounter;
    startTimer(kStepMs);
}

} // namespace Norvane::JuceNorvaneLib

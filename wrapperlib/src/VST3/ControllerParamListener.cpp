/*
 * Turns parameter changes into actions on the preset browser, the hardware display and output, the
 * MIDI assignment model and the two-part keyboard. OnParameterChanged takes each change, sends
 * keyboard notes off on their own path and gives the rest to HandleRow, which finds the
 * parameter's row and acts on it. The change's origin matters: many rows act only on hardware
 * input, and preview changes are ignored. Encoder parameters are put back to rest after a step, so
 * that the next turn is read from the centre again.
 */
#include "VST3/ControllerParamListener.h"

#include "CLog.h"
#include "FixedString256.h"
#include "Midi/IMidiAssignmentManager.h"
#include "VST3/BaseController.h"

#include <algorithm>

namespace Norvane::WrapperLib {

namespace {

// The wait after an encoder step is ten times that after a validate press, which leaves time to
// turn on past a preset before it loads.
constexpr int32_t kPresetLoadDelayMs = 1000;
constexpr int32_t kValidateDelayMs = 100;

} // namespace

int32_t ControllerParamListener::EncoderStep(float value)
{
    // Zero would otherwise count as a full step down (0 - 64, clamped to -1), and the rest value
    // is what BackToRest stores after a step.
    if (value == 0.0f || value == kEncoderRest)
        return 0;
    // Only the direction counts: 70 gives 6 and so 1, 60 gives -4 and so -1, and 64 gives 0.
    return std::clamp(NormalizedToRange(value, 0, 127) - 64, -1, 1);
}

std::string ControllerParamListener::BrowseText(const BrowseResult& result)
{
    // An unmarked row gets a space in place of the star, so the name starts in the same column
    // either way.
    return result.mLabel + ":\n" + (result.mMarked ? "*" : " ") + result.mText;
}

// Gives -1 when the controller has no such parameter. Callers that do arithmetic with an id must
// test for that before converting it to unsigned.
int32_t ControllerParamListener::Vst(uint32_t entry) const
{
    int32_t id = -1;
    return mController.GetReservedVstParamId(entry, id, 0) ? id : -1;
}

int32_t ControllerParamListener::Internal(uint32_t entry) const
{
    return mController.GetReservedInternalParamId(entry, 0);
}

int32_t ControllerParamListener::Interface(uint32_t entry) const
{
    int32_t id = -1;
    return mController.GetReservedInterfaceParamId(entry, id, 0) ? id : -1;
}

// May return null after logging, so each caller checks the result and skips its browsing step.
IHardwareBrowser* ControllerParamListener::Browser() const
{
    IHardwareBrowser* browser = mController.GetHardwareBrowser();
    if (!browser)
        NV_LOG("preset", kLogError, "no preset browser controller: the hardware browsing request is dropped");
    return browser;
}

void ControllerParamListener::Show(const std::string& text)
{
    if (IHardwareDisplay* display = mController.GetHardwareDisplay())
        display->SendText(text);
}

void ControllerParamListener::ShowResult(const BrowseResult& result)
{
    // An empty result leaves the display as it was instead of showing a bare label.
    if (!result.mText.empty())
        Show(BrowseText(result));
}

void ControllerParamListener::BackToRest(uint32_t id)
{
    // Stored with the controller as origin. Should the change come back through HandleRow,
    // EncoderStep reads the rest value as no step, so no loop starts.
    mController.PostParameterChange(PostParamMessage::kStoreOnly, kOriginController, static_cast<int32_t>(id),
                                    ParamValue(kEncoderRest));
}

std::string ControllerParamListener::ItemText(uint32_t id, float value) const
{
    const auto& items = mController.mParamDescriptors.GetDescriptorFromId(id).mValueNames;
    // A parameter without value names gives an empty string; indexing the empty list would be out
    // of bounds.
    if (items.empty())
        return std::string();
    return items[static_cast<size_t>(NormalizedToIndex(value, static_cast<int>(items.size())))];
}

// ---------------------------------------------------------------------------
void ControllerParamListener::OnParameterChanged(uint32_t id, const ParamValue& value, uint32_t origin)
{
    if (origin == static_cast<uint32_t>(kOriginPreview))
        return;
    // A value that is not a float is handled as 0, though UpdateKeyColours below still gets the
    // original.
    const float x = value.IsFloat() ? value.GetFloat() : 0.0f;
    const int32_t firstKey = Internal(kRI_KeyboardNote);
    // The keys are a run of kKeyCount ids from firstKey. Testing the lower bound first keeps the
    // unsigned subtraction from wrapping for smaller ids.
    if (firstKey != -1 && id >= static_cast<uint32_t>(firstKey) &&
        id - static_cast<uint32_t>(firstKey) < TwoPartParams::kKeyCount) {
        mController.GetTwoPartParams().OnKeyPressed(id - static_cast<uint32_t>(firstKey), x);
        return;
    }
    // The result is not used: split and key colours are followed up for handled parameters too.
    HandleRow(id, x, origin);
    mController.GetTwoPartParams().FollowSplit(id, origin);
    mController.GetTwoPartParams().UpdateKeyColours(id, value);
}

// The first matching row wins. True means that the id belongs to a row, even when the value or
// origin led to no action; false means that no row knows it.
bool ControllerParamListener::HandleRow(uint32_t id, float value, uint32_t origin)
{
    const bool fromHardware = origin == static_cast<uint32_t>(kOriginMidiLearn);

    if (Is(id, Interface(kRF_MidiController))) {
        const std::string name = ItemText(id, value);
        if (auto* model = mController.GetAssignmentModel())
            model->SetCurrentControllerMIDIConfig(name);
        if (IHardwareOutput* output = mController.GetHardwareOutput()) {
            const std::string input = output->SelectControllerByName(name);
            // A change that came from the host does not send a request back to it, and neither
            // does a controller name without a matching input.
            if (origin != static_cast<uint32_t>(kOriginHost) && !input.empty())
                mController.RequestHost(JuceNorvaneLib::IStandaloneHost::kRequestEnableMidiInput, input.c_str());
        }
        return true;
    }
    if (Is(id, Internal(kRI_GuiSize))) {
        mController.ApplyGuiSize(ItemText(id, value));
        return true;
    }
    if (Is(id, Internal(kRI_AntiAliasing))) {
        // Works as a trigger: the lower half of the range is accepted but does nothing.
        if (value >= 0.5f)
            mController.ApplyAntiAliasing();
        return true;
    }
    if (Is(id, Internal(kRI_MIDITakeOverMode))) {
        const auto n = static_cast<int>(mController.mParamDescriptors.GetDescriptorFromId(id).mValueNames.size());
        const int i = NormalizedToIndex(value, n);
        // Only indexes 0 to 2 reach the model; further value names would be ignored.
        if (auto* model = mController.GetAssignmentModel(); model && i < 3)
            model->SetGlobalTakeover(i);
        return true;
    }

    const bool presetEncoder = Is(id, Vst(kRV_SelectPresetTimeout));
    if (presetEncoder || Is(id, Vst(kRV_BrowsePreset)) || Is(id, Vst(kRV_BrowseFilter))) {
        const int32_t r = EncoderStep(value);
        // Leaves before BackToRest, so a rest value arriving here does not post another one.
        if (r == 0)
            return true;
        if (IHardwareBrowser* browser = Browser()) {
            // This encoder loads after a delay and shows nothing itself, whereas the browse
            // encoder only moves and shows the row it reached.
            if (presetEncoder)
                browser->LoadNextPreset(r, kPresetLoadDelayMs);
            else if (Is(id, Vst(kRV_BrowsePreset)))
                Show(BrowseText(browser->FindNextPreset(r)));
            else
                ShowResult(browser->MoveFilterSelection(r));
        }
        // Done even when there is no browser, or the encoder would stay off centre.
        BackToRest(id);
        return true;
    }
    if (Is(id, Vst(kRV_ValidatePreset))) {
        if (IHardwareBrowser* browser = Browser()) {
            // Pressing starts the load shortly afterwards; letting go shows the current preset's
            // text.
            if (value >= 0.5f)
                browser->StartDeferredLoad(kValidateDelayMs);
            else
                Show(browser->GetCurrentPresetDisplayText());
        }
        return true;
    }
    if (Is(id, Vst(kRV_ValidateFilter))) {
        if (IHardwareBrowser* browser = Browser())
            ShowResult(browser->ValidateFilter(value >= 0.5f));
        return true;
    }
    if (Is(id, Vst(kRV_SelectMultiFilter))) {
        if (fromHardware)
            if (IHardwareBrowser* browser = Browser())
                browser->RefreshViews(value >= 0.5f ? 4 : 0);
        return true;
    }
    if (Is(id, Vst(kRV_SelectFilterButton))) {
        if (!fromHardware)
            return true;
        const int i = NormalizedToIndex(value, 128);
        // Only odd positions of the 128 stand for a button: 1 gives button 1, 3 gives button 2 and
        // 127 gives button 64. Even positions, 0 among them, are ignored.
        if (i % 2 == 0)
            return true;
        int32_t button = i / 2 + 1;
        const int32_t displayId = Interface(kRF_FilterButtonDisplay);
        int n = 0;
        if (displayId != -1) {
            n = static_cast<int>(
                mController.mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(displayId)).mValueNames.size());
            const int k = NormalizedToIndex(mController.GetValue(displayId), n);
            // Pressing the button already shown turns it off, with 0 meaning no button.
            if (k != 0 && k == button)
                button = 0;
        }
        if (IHardwareBrowser* browser = Browser())
            browser->SelectCategoryViaController(button);
        // Keeps the display parameter in step, which the toggle above relies on. With 5 value
        // names, button 2 is stored as 2 / 4 = 0.5; pressed again it reads back as 2, so 0 is
        // stored. One name or none gives 0 and avoids dividing by zero.
        if (displayId != -1)
            mController.PostParameterChange(
                PostParamMessage::kStoreOnly, kOriginController, displayId,
                ParamValue(n - 1 <= 0 ? 0.0f : static_cast<float>(button) / static_cast<float>(n - 1)));
        return true;
    }
    if (Is(id, Vst(kRV_PreviousPreset)) || Is(id, Vst(kRV_NextPreset))) {
        // Both press and release are passed on, since the browser keeps the switch state.
        if (fromHardware)
            if (IHardwareBrowser* browser = Browser()) {
                if (Is(id, Vst(kRV_PreviousPreset)))
                    browser->SetPreviousButtonState(value > 0.0f);
                else
                    browser->SetNextButtonState(value > 0.0f);
            }
        return true;
    }
    if (Is(id, Vst(kRV_OctMinus)) || Is(id, Vst(kRV_OctPlus))) {
        // Acts on the press only. With both part flags set, both parts move by one octave.
        if (fromHardware && value > 0.0f) {
            TwoPartParams& parts = mController.GetTwoPartParams();
            const int32_t delta = Is(id, Vst(kRV_OctMinus)) ? -1 : 1;
            if (parts.GetPartFlag(1))
                parts.ShiftPartOctave(1, delta);
            if (parts.GetPartFlag(2))
                parts.ShiftPartOctave(2, delta);
        }
        return true;
    }
    const int32_t firstTab = Internal(kRI_ControllerTabSelect);
    // Three ids in a row from firstTab are numbered 1 to 3, the range SetControllerTabState
    // accepts.
    if (firstTab != -1 && id >= static_cast<uint32_t>(firstTab) && id - static_cast<uint32_t>(firstTab) < 3) {
        if (fromHardware)
            if (IHardwareBrowser* browser = Browser())
                browser->SetControllerTabState(static_cast<int32_t>(id - static_cast<uint32_t>(firstTab)) + 1,
                                               value > 0.0f);
        return true;
    }
    if (Is(id, Vst(kRV_ClearFilters))) {
        if (fromHardware && value >= 0.5f)
            if (IHardwareBrowser* browser = Browser())
                browser->ClearFiltersAndRefresh();
        return true;
    }
    if (Is(id, Vst(kRV_ActiveFilterPreset))) {
        if (fromHardware && value >= 0.5f)
            if (IHardwareBrowser* browser = Browser()) {
                const BrowseResult result = browser->FindCurrentPreset();
                // Written without the star or space that BrowseText puts before the name, so the
                // mark is not shown here.
                if (!result.mText.empty())
                    Show(result.mLabel + ":\n" + result.mText);
            }
        return true;
    }
    if (Is(id, Vst(kRV_ActiveFilterCategory))) {
        if (fromHardware && value >= 0.5f)
            if (IHardwareBrowser* browser = Browser())
                ShowResult(browser->GetActiveCategory());
        return true;
    }
    if (Is(id, Vst(kRV_PresetLoading))) {
        // Reacts when the value falls to exactly 0, whatever the origin, and then shows the
        // current preset's text.
        if (value == 0.0f)
            if (IHardwareBrowser* browser = Browser())
                Show(browser->GetCurrentPresetDisplayText());
        return true;
    }
    if (Is(id, Vst(kRV_SendValuesToController))) {
        if (value >= 0.5f)
            if (IHardwareOutput* output = mController.GetHardwareOutput())
                output->SendCurrentValues();
        return true;
    }
    return false;
}

} // namespace Norvane::WrapperLib

/*
 * Builds short two-line texts for parameters and posts them as the value of the owner's display
 * parameter. SendParamText stores the text in mPendingText and starts timers; timerCallback then
 * sends that text or, later, what the preset browser shows. Both paths end in SendText, which cuts
 * the text to the size of the parameter.
 */
#include "Midi/OutputHWDisplay.h"

#include "CLog.h"
#include "FixedString256.h"

#include <algorithm>
#include <array>

namespace Norvane::WrapperLib {

namespace {

constexpr int32_t kOriginDisplay = 2;
constexpr int32_t kProductItself = 1;
// Single mappings followed to find the parameter that is shown.
constexpr size_t kMaxMappingHops = 64;

const std::array<std::string, 128>& NoteNames()
{
    // Built once, on first use. Note 61 gives 61 % 12 = 1 and 61 / 12 - 2 = 3, hence "C#3".
    static const std::array<std::string, 128> names = [] {
        static const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        std::array<std::string, 128> built;
        for (int32_t note = 0; note < 128; ++note)
            built[static_cast<size_t>(note)] = std::string(kNotes[note % 12]) + std::to_string(note / 12 - 2);
        return built;
    }();
    return names;
}

} // namespace

OutputHWDisplay::OutputHWDisplay(std::unique_ptr<IHWDisplayOwner> owner) : mOwner(std::move(owner))
{
    // Builds the table now, so that a later name lookup only reads it.
    NoteNames();
}

OutputHWDisplay::~OutputHWDisplay()
{
    stopTimer(kBrowserTextTimer);
    stopTimer(kParamTextTimer);
}

void OutputHWDisplay::Stop()
{
    stopTimer(kBrowserTextTimer);
    stopTimer(kParamTextTimer);
}

void OutputHWDisplay::SendText(const std::string& text)
{
    if (!mOwner)
        return;
    const int32_t id = mOwner->GetHardwareDisplayParamId();
    if (id == -1)
        return;
    const ParamDescriptor& descriptor = mOwner->GetDescriptorFromId(static_cast<uint32_t>(id));
    // A parameter that holds no data has capacity 0, so an empty value is posted.
    const size_t capacity = descriptor.mData.IsData() ? static_cast<size_t>(descriptor.mData.GetDataSize()) : 0;
    const std::string shown = text.substr(0, std::min(text.size(), capacity));
    ParamValue value;
    value.SetData(shown.data(), shown.size());
    mOwner->PostParameterChange(kOriginDisplay, static_cast<uint32_t>(id), value);
}

std::string OutputHWDisplay::MakeParamText(int32_t id, double value)
{
    if (!mOwner)
        return {};
    auto current = static_cast<uint32_t>(id);
    std::string name;
    const ParamDescriptor* descriptor = &mOwner->GetDescriptorFromId(current);
    IMacroMapping* mapping = mOwner->GetMacroMapping();
    // A single mapping shows the parameter it drives, under its label.
    for (size_t hops = 0; descriptor->mMappable && descriptor->mMappingCount == 1; ++hops) {
        // The hop limit ends a chain of mappings that leads back to itself, in which case no text
        // is shown.
        if (!mapping || hops >= kMaxMappingHops)
            return {};
        // Each hop overwrites the label, so a chain of mappings shows the label of its last one.
        name = mapping->GetMappingLabel(current, false);
        uint32_t target = 0;
        if (!mapping->GetSingleMappingTarget(current, target))
            return {};
        current = target;
        descriptor = &mOwner->GetDescriptorFromId(current);
    }
    if ((descriptor->mVstFlags & kVstCanAutomate) == 0)
        return {};
    // Reached with an empty name when no mapping was followed or the mapping has no label.
    if (name.empty())
        name = mOwner->GetParameterName(current);
    // The cut applies to the name alone; the colon and the line feed come on top of the 16
    // characters.
    const std::string line1 = name.substr(0, std::min(name.size(), kLineLength)) + ":\n";

    const auto x = static_cast<float>(value);
    std::string valueText;
    if (descriptor->mDiscrete) {
        // A discrete parameter without value names leaves the text empty, and nothing is shown.
        const auto count = static_cast<int32_t>(descriptor->mValueNames.size());
        if (count > 0) {
            const int32_t index = NormalizedToIndex(x, count);
            valueText = descriptor->mValueNames[static_cast<size_t>(index)];
        }
    } else {
        const MappingTools::Mapping& curve = descriptor->mMapping;
        valueText = curve.FormatValue(curve.PositionToValue(x)) + " " + descriptor->mUnitText;
    }
    if (valueText.empty())
        return {};
    return line1 + valueText.substr(0, std::min(valueText.size(), kLineLength));
}

void OutputHWDisplay::SendParamText(int32_t id, double value)
{
    // The text is empty when there is no owner, so mOwner can be used without a test below.
    const std::string text = MakeParamText(id, value);
    if (text.empty())
        return;
    mPendingText = text;
    // A running timer is left alone: further moves within the 100 ms only replace mPendingText. A
    // steady movement thus refreshes the display at intervals instead of holding it back until the
    // movement ends.
    if (!isTimerRunning(kParamTextTimer))
        startTimer(kParamTextTimer, kParamTextDelayMs);
    // This timer, in contrast, starts afresh with each move, so its second counts from the last
    // one.
    stopTimer(kBrowserTextTimer);
    if (mOwner->GetRunningProductId() == kProductItself)
        startTimer(kBrowserTextTimer, kBrowserTextDelayMs);
}

void OutputHWDisplay::timerCallback(int timerId)
{
    // The timers repeat by themselves; stopping here makes each start fire once.
    stopTimer(timerId);
    if (timerId == kParamTextTimer) {
        SendText(mPendingText);
        return;
    }
    if (timerId != kBrowserTextTimer || !mOwner)
        return;
    IPresetBrowserFrontEnd* browser = mOwner->GetPresetBrowser();
    if (!browser)
        return;
    SendText(browser->IsBrowsingCategory() ? std::string("Category")
                                           : browser->GetSlotDisplayName(browser->GetCurrentSlotIndex()));
}

std::string OutputHWDisplay::GetMidiNoteName(int32_t note)
{
    if (note < 0 || note > 127)
        return {};
    return NoteNames()[static_cast<size_t>(note)];
}

} // namespace Norvane::WrapperLib

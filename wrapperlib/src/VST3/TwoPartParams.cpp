/*
 * Reacts to parameter and key changes by writing further parameters, painting key colours and
 * showing display text. Parameters are found through the controller's reserved ids, where -1 means
 * the product lacks one and the step that needs it is skipped. The part flags choose what is
 * transferred and whether a key press may set the split. Writes go out as posted parameter changes
 * under the controller's origin, while colours go straight to the host notifier.
 */
#include "VST3/TwoPartParams.h"

#include "FixedString256.h"
#include "Midi/OutputHWDisplay.h"
#include "Product/ProductHeader.h"
#include "VST3/BaseController.h"
#include "VST3/NKSHostNotifier.h"

#include <algorithm>
#include <cmath>

namespace Norvane::WrapperLib {

namespace {

// Turns a key number into a normalized value: key 127 gives about 1.0.
constexpr float kOneOver127 = 0.007874016f;

int32_t RoundHalfAway(double x)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(std::lround(x));
}

bool InRun(int32_t first, uint32_t id, uint32_t length, uint32_t& outPosition)
{
    // The lower bound is tested before the subtraction, which would otherwise wrap around in
    // unsigned arithmetic. With first 100 and length 128, id 105 gives position 5 and id 228 is
    // outside.
    if (first == -1 || id < static_cast<uint32_t>(first) || id - static_cast<uint32_t>(first) >= length)
        return false;
    outPosition = id - static_cast<uint32_t>(first);
    return true;
}

} // namespace

void TwoPartParams::SetPartFlag(uint32_t slot, bool on)
{
    if (slot < mPartFlags.size())
        mPartFlags[slot] = on;
}

int32_t TwoPartParams::Reserved(uint32_t entry) const
{
    return mController.GetReservedInternalParamId(entry, 0);
}

// Answers -1 for an absent id, an absent parameter or a value that is no float. Real normalized
// values are not negative, so callers can test for "above 0", but a test for "not 0" also accepts
// the -1.
float TwoPartParams::FloatValue(int32_t id) const
{
    if (id == -1)
        return -1.0f;
    BaseParameter* parameter = mController.FindParameter(static_cast<uint32_t>(id));
    if (!parameter || !parameter->GetValue().IsFloat())
        return -1.0f;
    return parameter->GetValue().GetFloat();
}

uint32_t TwoPartParams::ItemCount(int32_t id) const
{
    return static_cast<uint32_t>(
        mController.mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(id)).mValueNames.size());
}

void TwoPartParams::Set(int32_t id, float value)
{
    mController.PostParameterChange(PostParamMessage::kSetParam, kOriginController, id, ParamValue(value));
}

void TwoPartParams::ShowText(const std::string& text)
{
    if (IHardwareDisplay* display = mController.GetHardwareDisplay())
        display->SendText(text);
}

void TwoPartParams::Paint(uint32_t first, uint32_t endExclusive, uint8_t colour)
{
    NKSHostNotifier* notifier = mController.GetHostNotifier();
    if (!notifier)
        return;
    // Both bounds matter: an empty or reversed range paints nothing, and the key stays small
    // enough for the cast to uint8_t.
    for (uint32_t key = first; key < endExclusive && key < kKeyCount; ++key)
        notifier->NotifyKeyColour(static_cast<uint8_t>(key), colour);
}

std::string TwoPartParams::PartText() const
{
    if (mPartFlags[1] && mPartFlags[2])
        return "Part 1 + 2 : On";
    if (mPartFlags[1])
        return "Part1 On (2 Off)";
    if (mPartFlags[2])
        return "Part2 On (1 Off)";
    return "Disabled";
}

std::string TwoPartParams::OctaveText(int32_t part, const std::string& item)
{
    return "Part " + std::to_string(part) + " Oct" + ":\n" + item;
}

// ---------------------------------------------------------------------------
void TwoPartParams::PublishPartTransfer(uint32_t id)
{
    // An empty name marks a descriptor that cannot have transfer parameters, as their names are
    // built from it.
    const ParamDescriptor& descriptor = mController.mParamDescriptors.GetDescriptorFromId(id);
    if (descriptor.mName.empty())
        return;
    bool any = false;
    for (uint32_t part = 1; part <= 2; ++part) {
        int32_t local = -1;
        // The part number sits between the prefix and the name, so a parameter "X" is looked up as
        // the prefix followed by "1_X" and "2_X". Either may be missing without stopping the
        // other.
        const std::string name = std::string(kSlotTransfer) + std::to_string(part) + "_" + descriptor.mName;
        if (!mController.mParamDescriptors.FindParamId(0, name, local))
            continue;
        any = true;
        Set(static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local))),
            mPartFlags[part] ? 1.0f : 0.0f);
    }
    // Without a transfer parameter the display keeps its present text.
    if (!any)
        return;
    mDisplayChanged = true;
    ShowText(descriptor.mDisplayName + ":\n" + PartText());
}

void TwoPartParams::ShiftPartOctave(int32_t part, int32_t delta)
{
    mDisplayChanged = true;
    const int32_t id = Reserved(part == 1 ? kRI_Slot1TransposeOctave : kRI_Slot2TransposeOctave);
    if (id == -1)
        return;
    const auto n = static_cast<int32_t>(ItemCount(id));
    // An empty item list is handled apart because clamp needs its upper bound not to be below the
    // lower one.
    const int32_t i = n == 0 ? 0 : NormalizedToIndex(FloatValue(id), n);
    const int32_t j = n == 0 ? 0 : std::clamp(i + delta, 0, n - 1);
    // Items are spread evenly over 0 to 1: with 5 items, index 2 and delta 1, j is 3 and the value
    // 0.75. A single item would divide by zero, hence the 0.
    Set(id, n - 1 <= 0 ? 0.0f : static_cast<float>(j) / static_cast<float>(n - 1));
    const auto& items = mController.mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(id)).mValueNames;
    ShowText(OctaveText(part, j < static_cast<int32_t>(items.size()) ? items[static_cast<size_t>(j)] : std::string()));
}

void TwoPartParams::OnKeyPressed(uint32_t key, float value)
{
    if (key >= kKeyCount)
        return;
    // The key state is reported on press and release, whether or not split learning is enabled.
    if (NKSHostNotifier* notifier = mController.GetHostNotifier())
        notifier->NotifyKeyState(static_cast<uint8_t>(key), value > 0.0f);

    const int32_t low1 = Reserved(kRI_Slot1LowNote);
    const int32_t high1 = Reserved(kRI_Slot1HighNote);
    const int32_t low2 = Reserved(kRI_Slot2LowNote);
    const int32_t high2 = Reserved(kRI_Slot2HighNote);
    // Learning needs slot 0's flag, a press rather than a release, and all four range parameters,
    // so that a split is never written in part.
    if (!mPartFlags[0] || !(value > 0.0f) || low1 == -1 || high1 == -1 || low2 == -1 || high2 == -1)
        return;
    mDisplayChanged = true;
    // The same key with an identical value counts as a repeat and does not toggle the split.
    if (key == mSplit.mLastKey && value == mSplit.mLastValue)
        return;
    const std::string title = "Split Point:\n";
    // A press sets or moves the split, and the split key pressed again with another value removes
    // it. Key 60 at 0.5 splits there, key 64 moves the split, and key 64 at a different value
    // turns it off.
    if (!mSplit.mSplitSet || key != mSplit.mLastKey) {
        mSplit = {true, static_cast<uint8_t>(key), value};
        // A split at key 0 leaves part 1 the lowest key rather than a range below 0.
        Set(low1, 0.0f);
        Set(high1, key == 0 ? 0.0f : static_cast<float>(key - 1) * kOneOver127);
        // Part 2 starts on the pressed key itself: for key 60, part 1 ends at 59/127 and part 2
        // begins at 60/127.
        Set(low2, static_cast<float>(key) * kOneOver127);
        Set(high2, 1.0f);
        ShowText(title + OutputHWDisplay::GetMidiNoteName(static_cast<int32_t>(key)));
        return;
    }
    mSplit = {false, static_cast<uint8_t>(key), value};
    // With the split off, both parts cover the full key range.
    Set(low1, 0.0f);
    Set(high1, 1.0f);
    Set(low2, 0.0f);
    Set(high2, 1.0f);
    ShowText(title + "Off");
}

void TwoPartParams::FollowSplit(uint32_t id, uint32_t origin)
{
    const int32_t mode = Reserved(kRI_SplitMode);
    const int32_t point = Reserved(kRI_SplitPoint);
    if (mode == -1 || point == -1 || (id != static_cast<uint32_t>(mode) && id != static_cast<uint32_t>(point)))
        return;
    // The fixed origins are 0 to 8; the interface's widgets write under registration numbers above them.
    constexpr uint32_t kLastFixedOrigin = 8;
    // Only user changes pass: MIDI learn, or an origin above the fixed ones. Other fixed origins
    // stop here, so ranges loaded with a preset are not overwritten.
    if (origin != static_cast<uint32_t>(kOriginMidiLearn) && origin <= kLastFixedOrigin)
        return;
    const int32_t low1 = Reserved(kRI_Slot1LowNote);
    const int32_t high1 = Reserved(kRI_Slot1HighNote);
    const int32_t low2 = Reserved(kRI_Slot2LowNote);
    const int32_t high2 = Reserved(kRI_Slot2HighNote);
    if (low1 == -1 || high1 == -1 || low2 == -1 || high2 == -1)
        return;
    // An unreadable mode gives -1 and so counts as layered.
    if (!(FloatValue(mode) > 0.0f)) {
        Set(low1, 0.0f);
        Set(high1, 1.0f);
        Set(low2, 0.0f);
        Set(high2, 1.0f);
        return;
    }
    const auto n = static_cast<int32_t>(ItemCount(point));
    // The clamp keeps the key within 0 to 127 even if the parameter has more items than there are
    // keys.
    const int32_t key =
        n <= 0 ? 0 : std::clamp(NormalizedToIndex(FloatValue(point), n), 0, static_cast<int32_t>(kKeyCount) - 1);
    // A split at key 0 leaves slot 1 the lowest key rather than a range below 0.
    Set(low1, 0.0f);
    Set(high1, key == 0 ? 0.0f : static_cast<float>(key - 1) * kOneOver127);
    Set(low2, static_cast<float>(key) * kOneOver127);
    Set(high2, 1.0f);
}

int32_t TwoPartParams::SplitKey(float value)
{
    // The scaled value is rounded and lowered by one: 0.5 gives 64.5, rounded to 65, so key 64.
    // Both 0 and the -1 of an unreadable value end at key 0, and 1.0 at key 127.
    return std::clamp(RoundHalfAway(static_cast<double>(value) * 129.0) - 1, 0, static_cast<int32_t>(kKeyCount) - 1);
}

void TwoPartParams::UpdateKeyColours(uint32_t id, const ParamValue& value)
{
    // This runs on each call, whichever parameter changed, and comes first so that the sections
    // below can paint over it. The max keeps a negative index from becoming a huge unsigned end
    // that would cover the keyboard.
    const int32_t firstPlayable = Reserved(kRI_FirstPlayableNote);
    if (firstPlayable != -1) {
        const auto n = static_cast<int32_t>(ItemCount(firstPlayable));
        Paint(0, static_cast<uint32_t>(std::max(0, NormalizedToIndex(FloatValue(firstPlayable), n))), kColourOff);
    }

    uint32_t key = 0;
    if (InRun(Reserved(kRI_NoteColor), id, kKeyCount, key)) {
        const int32_t product = mController.GetSlot(0).mProductId;
        uint8_t colour = 0;
        // For these product ids the colour depends on the key alone, with 21 to 108 playable; for
        // others the value itself is the colour number, limited to what a byte holds.
        if (product == 17 || product == 9 || product == 23)
            colour = key < 21 ? kColourOff : key <= 108 ? kColourPlayable : kColourOff;
        else if (value.IsFloat())
            colour = static_cast<uint8_t>(std::clamp(value.GetFloat(), 0.0f, 255.0f));
        Paint(key, key + 1, colour);
    }

    const int32_t splitPoint = Reserved(kRI_SplitPoint);
    const int32_t splitMode = Reserved(kRI_SplitMode);
    if (splitPoint != -1 &&
        (id == static_cast<uint32_t>(splitPoint) || (splitMode != -1 && id == static_cast<uint32_t>(splitMode)))) {
        // A product without a split mode parameter is treated as split.
        if (splitMode == -1 || FloatValue(splitMode) != 0.0f) {
            const float x = FloatValue(splitPoint) * 128.0f;
            const auto s = static_cast<uint32_t>(std::clamp(x, 0.0f, 128.0f));
            // The two ranges overlap at key s, and the later paint wins: a value of 0.5 gives s =
            // 64, so 0 to 63 end lower and 64 to 127 upper. At s = 128 the second range is empty.
            Paint(0, std::min(s, kKeyCount - 1) + 1, kColourLower);
            Paint(s, kKeyCount, kColourUpper);
        } else {
            PaintAll(kColourPlayable);
        }
    }

    const int32_t bass = Reserved(kRI_BassOnOff);
    const int32_t grey = Reserved(kRI_GreyKeys);
    if (bass != -1 && grey != -1 && (id == static_cast<uint32_t>(bass) || id == static_cast<uint32_t>(grey))) {
        Paint(0, 21, kColourOff);
        if (FloatValue(bass) == 0.0f) {
            Paint(21, 109, kColourPlayable);
        } else {
            // The grey keys value moves the border between the colours: 48 when it is 0, otherwise
            // 60.
            const uint32_t e = FloatValue(grey) == 0.0f ? 48 : 60;
            Paint(21, e, kColourLower);
            Paint(e, 109, kColourUpper);
        }
        Paint(109, kKeyCount, kColourOff);
    }

    const int32_t mode = Reserved(kRI_MidiMode);
    if (mode == -1)
        return;
    const bool modeChanged = id == static_cast<uint32_t>(mode);
    // Five modes lie a quarter apart: 0.25 gives 1 and 0.75 gives 3. An unreadable mode gives -4,
    // which reaches the last branch below when the mode itself changed.
    const int32_t m = RoundHalfAway(static_cast<double>(FloatValue(mode)) * 4.0);
    if (m == 1) {
        const int32_t lower = Reserved(kRI_LowerSplit);
        const int32_t upper = Reserved(kRI_UpperSplit);
        if (lower == -1 || upper == -1 ||
            !(modeChanged || id == static_cast<uint32_t>(lower) || id == static_cast<uint32_t>(upper)))
            return;
        // Clearing first matters, since the ranges below leave keys outside 36 to 84 untouched.
        PaintAll(kColourOff);
        // Worked example: a lower value of 0.4 gives lo = 51 and an upper value of 0.5 gives hi =
        // 64. Drums take 36 to 48, lower 51 to 63 and upper 64 to 84. A lo at or above hi leaves
        // the lower range empty.
        const int32_t lo = std::max(SplitKey(FloatValue(lower)), 36);
        Paint(36, static_cast<uint32_t>(std::min(lo, 49)), kColourDrums);
        const int32_t hi = std::clamp(SplitKey(FloatValue(upper)), 36, 85);
        Paint(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi), kColourLower);
        Paint(static_cast<uint32_t>(hi), 85, kColourUpper);
        return;
    }
    // Outside mode 1 the split values have no effect on colours, so only a mode change repaints.
    if (!modeChanged)
        return;
    PaintAll(kColourOff);
    if (m == 2)
        Paint(36, 49, kColourDrums);
    else if (m == 3)
        Paint(36, 85, kColourLower);
    else if (m == 0 || m == 4)
        Paint(36, 85, kColourUpper);
    else
        PaintAll(kColourPlayable);
}

} // namespace Norvane::WrapperLib

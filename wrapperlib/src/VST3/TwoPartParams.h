#pragma once
// The two instrument parts of the host product (part 1 in slot 1, part 2 in
// slot 2): which part receives a parameter ("SlotTransfer" parameters), the
// parts' octave buttons, learning a split point from a key press, and the key
// colours of a hardware keyboard that can show them. Runs inside the
// controller's parameter listener and central setter, on the message thread.
#include "Params/ParamValue.h"

#include <array>
#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

class BaseController;

class TwoPartParams {
  public:
    // Key colours passed to the hardware unchanged.
    enum KeyColour : uint8_t {
        kColourLower = 1,
        kColourUpper = 6,
        kColourDrums = 10,
        kColourPlayable = 16,
        kColourOff = 17,
    };
    static constexpr uint32_t kKeyCount = 128;
    static constexpr uint8_t kNoKey = 255;

    struct SplitState {
        bool mSplitSet = false;
        uint8_t mLastKey = kNoKey;
        float mLastValue = 0.0f;
    };

    explicit TwoPartParams(BaseController& controller) : mController(controller) {}

    // Slot 0's flag enables split learning; slot 1's and 2's say that part 1
    // and part 2 take hardware control. All start off.
    void SetPartFlag(uint32_t slot, bool on);
    bool GetPartFlag(uint32_t slot) const { return slot < mPartFlags.size() && mPartFlags[slot]; }
    bool AnyPartFlag() const { return mPartFlags[0] || mPartFlags[1] || mPartFlags[2]; }
    bool IsDisplayChanged() const { return mDisplayChanged; }
    void SetDisplayChanged(bool changed) { mDisplayChanged = changed; }
    const SplitState& GetSplitState() const { return mSplit; }
    // A whole preset was loaded.
    void ResetSplitState() { mSplit = SplitState(); }

    // A parameter changed while a part flag is set: its "SlotTransfer" parameters follow the flags.
    void PublishPartTransfer(uint32_t id);
    // The octave buttons: part 1, or part 2 for any other number.
    void ShiftPartOctave(int32_t part, int32_t delta);
    // Key k of the "KeyboardNote1" run changed to value.
    void OnKeyPressed(uint32_t key, float value);
    // The key colours after a change of a parameter that is not a key.
    void UpdateKeyColours(uint32_t id, const ParamValue& value);
    // "Split Mode" or "Split Point" changed by the user (on the interface or
    // by a learned MIDI controller): the slots' key ranges follow. Split, slot
    // 1 plays the keys below the split point and slot 2 the keys from it up;
    // layered, both play every key. Presets, states and the controller's own
    // writes carry their own ranges and change nothing here.
    void FollowSplit(uint32_t id, uint32_t origin);

    // The text the display shows for the part flags.
    std::string PartText() const;
    // "Part " + part + " Oct:\n" + item text, as the octave buttons show it.
    static std::string OctaveText(int32_t part, const std::string& item);

  private:
    int32_t Reserved(uint32_t entry) const;
    float FloatValue(int32_t id) const;
    uint32_t ItemCount(int32_t id) const;
    void Set(int32_t id, float value);
    void ShowText(const std::string& text);
    void Paint(uint32_t first, uint32_t endExclusive, uint8_t colour);
    void PaintAll(uint8_t colour) { Paint(0, kKeyCount, colour); }
    // Key colours from the content's "Lower Split" / "Upper Split" values: the
    // split key, kept within 0..127 (a split at key 0 gives key 0, not 255).
    static int32_t SplitKey(float value);

    BaseController& mController;
    std::array<bool, 3> mPartFlags{false, false, false};
    bool mDisplayChanged = false;
    SplitState mSplit;
};

} // namespace Norvane::WrapperLib

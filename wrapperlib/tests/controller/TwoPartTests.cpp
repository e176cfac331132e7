// The two instrument parts and the controller's reactions to its reserved
// parameters: part transfer, octave buttons, split learning, key colours and
// the hardware controller's preset browsing.
#include "HostMidiSupport.h"

using namespace CtrlTest;

namespace {

// Scales a key number from 0 to 127 to a normalized parameter value: key 60 becomes about 0.472.
constexpr float kOneOver127 = 0.007874016f;

// Key numbers in these helpers and in the notifier's records count from 0, while the parameter
// names count from 1.
class TwoPartFixture : public MidiControllerFixture {
  protected:
    TwoPartParams& Parts() { return mController->GetTwoPartParams(); }
    void Press(uint32_t key, float value)
    {
        // Key 60 is the parameter "KeyboardNote61". A value above 0 is a press and 0 is the
        // release.
        mController->SetParam(kOriginMidiLearn, mController->Id("KeyboardNote" + std::to_string(key + 1)),
                              ParamValue(value));
    }
    // Collects the keys whose latest colour is the given one, in ascending order, so that the
    // result compares directly with Keys().
    std::vector<int> Range(int colour) const
    {
        std::vector<int> keys;
        const auto last = mNotifier.LastColours();
        for (int k = 0; k < 128; ++k)
            if (last[static_cast<size_t>(k)] == colour)
                keys.push_back(k);
        return keys;
    }
    // Both ends are included: Keys(36, 41) holds six keys. A first key above the last gives an
    // empty list.
    static std::vector<int> Keys(int first, int last)
    {
        std::vector<int> keys;
        for (int k = first; k <= last; ++k)
            keys.push_back(k);
        return keys;
    }
};

} // namespace

TEST_F(TwoPartFixture, ThePartFlagsDecideWhichPartReceivesAParameter)
{
    mController->Set("Level", 0.3f);
    EXPECT_EQ(mController->Float("SlotTransfer1_Gain"), 0.0f);

    // Flag 1 makes part 1 a receiver. The transfer parameter is only a switch: it goes to 1.0
    // whatever value Gain takes, and part 2's stays at 0.
    Parts().SetPartFlag(1, true);
    mController->Set("Gain", 0.4f);
    EXPECT_EQ(mController->Float("SlotTransfer1_Gain"), 1.0f);
    EXPECT_EQ(mController->Float("SlotTransfer2_Gain"), 0.0f);
    EXPECT_EQ(mController->DisplayText(), "Main Gain:\nPart1 On (2 Off)");
    EXPECT_TRUE(Parts().IsDisplayChanged());

    // A parameter without transfer parameters shows nothing.
    mController->GetHardwareDisplay()->SendText("-");
    mController->Set("Level", 0.6f);
    EXPECT_EQ(mController->DisplayText(), "-");

    // Flag 1 is still set, so both parts receive now and the display joins them in one text.
    Parts().SetPartFlag(2, true);
    mController->Set("Gain", 0.5f);
    EXPECT_EQ(mController->Float("SlotTransfer2_Gain"), 1.0f);
    EXPECT_EQ(mController->DisplayText(), "Main Gain:\nPart 1 + 2 : On");
}

TEST_F(TwoPartFixture, OctaveButtonsMoveThePartsThatTakeHardwareControl)
{
    // Only part 1 takes hardware control, so the presses below leave slot 2 at its middle value of
    // 0.5.
    Parts().SetPartFlag(1, true);
    // 1.0 is the top of the octave range and shows as +2. "Oct Plus" must stop there, and one step
    // down is 0.25, which gives 0.75.
    mController->Set("Slot1_TransposeOctave", 1.0f);
    mController->Set("Oct Plus", 1.0f, kOriginMidiLearn);
    EXPECT_EQ(mController->Float("Slot1_TransposeOctave"), 1.0f);
    EXPECT_EQ(mController->DisplayText(), "Part 1 Oct:\n+2");

    mController->Set("Oct Minus", 1.0f, kOriginMidiLearn);
    EXPECT_FLOAT_EQ(mController->Float("Slot1_TransposeOctave"), 0.75f);
    EXPECT_EQ(mController->Float("Slot2_TransposeOctave"), 0.5f);

    // Only the hardware (origin 5) presses the buttons.
    mController->Set("Oct Minus", 0.0f, kOriginMidiLearn);
    // The value went back to 0 just before, so this press is a real change and differs from the
    // one that worked only in its origin.
    mController->Set("Oct Minus", 1.0f, kOriginPreset);
    EXPECT_FLOAT_EQ(mController->Float("Slot1_TransposeOctave"), 0.75f);
}

TEST_F(TwoPartFixture, SplitLearningFromKeyPresses)
{
    // Without the split-learning flag a key only reports its state.
    Press(60, 1.0f);
    EXPECT_FLOAT_EQ(mController->Float("Slot1_HighNote"), 1.0f);
    ASSERT_FALSE(mNotifier.mStates.empty());
    EXPECT_EQ(mNotifier.mStates.back(), (std::pair<uint8_t, bool>{60, true}));

    // Flag 0 turns on split learning: from here a key press sets the split point as well.
    Parts().SetPartFlag(0, true);
    Press(60, 0.5f);
    EXPECT_EQ(mController->Float("Slot1_LowNote"), 0.0f);
    // The pressed key belongs to part 2. With key 60, part 1 plays 0 to 59 and part 2 plays 60 to
    // 127.
    EXPECT_FLOAT_EQ(mController->Float("Slot1_HighNote"), 59.0f * kOneOver127);
    EXPECT_FLOAT_EQ(mController->Float("Slot2_LowNote"), 60.0f * kOneOver127);
    EXPECT_EQ(mController->Float("Slot2_HighNote"), 1.0f);
    // The names count octaves from C-2 at key 0, so key 60 is C3 and key 48 is C2.
    EXPECT_EQ(mController->DisplayText(), "Split Point:\nC3");
    EXPECT_TRUE(Parts().GetSplitState().mSplitSet);

    // The same key with the same value: nothing. With another value: split off.
    mController->GetHardwareDisplay()->SendText("-");
    Press(60, 0.5f);
    EXPECT_EQ(mController->DisplayText(), "-");
    Press(60, 0.8f);
    EXPECT_EQ(mController->DisplayText(), "Split Point:\nOff");
    // With the split off both parts cover the whole keyboard again, from 0.0 to 1.0.
    EXPECT_EQ(mController->Float("Slot1_HighNote"), 1.0f);
    EXPECT_EQ(mController->Float("Slot2_LowNote"), 0.0f);
    EXPECT_FALSE(Parts().GetSplitState().mSplitSet);

    // Key release (value 0) learns nothing; another key moves the split.
    Press(48, 0.0f);
    EXPECT_EQ(mController->Float("Slot1_HighNote"), 1.0f);
    Press(48, 0.7f);
    EXPECT_FLOAT_EQ(mController->Float("Slot2_LowNote"), 48.0f * kOneOver127);
    EXPECT_EQ(mController->DisplayText(), "Split Point:\nC2");

    // Key 0: part 1 keeps the lowest key instead of a range below 0.
    Press(0, 1.0f);
    EXPECT_EQ(mController->Float("Slot1_HighNote"), 0.0f);
    EXPECT_EQ(mController->Float("Slot2_LowNote"), 0.0f);
    EXPECT_EQ(mController->DisplayText(), "Split Point:\nC-2");

    // The reset forgets the learned key, so that no key counts as the one pressed last.
    Parts().ResetSplitState();
    EXPECT_EQ(Parts().GetSplitState().mLastKey, TwoPartParams::kNoKey);
}

TEST_F(TwoPartFixture, KeyColoursOfTheSplitAndBassLayouts)
{
    // With the split mode off the split point has no effect on the colours: all 128 keys take
    // colour 16.
    mController->Set("Split Mode", 0.0f);
    // Empties the record, so that the check rests on the repaint that follows and not on earlier
    // ones.
    mNotifier.mColours.clear();
    mController->Set("Split Point", 0.5f);
    EXPECT_EQ(Range(16), Keys(0, 127));

    mController->Set("Split Mode", 1.0f);
    mNotifier.mColours.clear();
    // At 1.0 no key is left for the upper part, so colour 1 fills the keyboard.
    mController->Set("Split Point", 1.0f);
    EXPECT_EQ(Range(1), Keys(0, 127));
    // Range() looks at keys 0 to 127 only and would miss a paint beyond them, so the raw records
    // are checked too.
    EXPECT_TRUE(
        std::all_of(mNotifier.mColours.begin(), mNotifier.mColours.end(), [](const auto& c) { return c.first < 128; }));
    // 0.5 makes key 64 the first key of the upper part.
    mController->Set("Split Point", 0.5f);
    EXPECT_EQ(Range(1), Keys(0, 63));
    EXPECT_EQ(Range(6), Keys(64, 127));

    mNotifier.mColours.clear();
    mController->Set("Grey Keys", 1.0f);
    mController->Set("Bass On/Off", 1.0f);
    // Keys outside 21 to 108 turn grey, colour 17. The expected list joins the run below and the
    // run above in ascending order, as Range() returns them.
    EXPECT_EQ(Range(17), [] {
        auto keys = Keys(0, 20);
        auto high = Keys(109, 127);
        keys.insert(keys.end(), high.begin(), high.end());
        return keys;
    }());
    // The bass layout divides at key 60 and not at the split point, which still stands at key 64.
    EXPECT_EQ(Range(1), Keys(21, 59));
    EXPECT_EQ(Range(6), Keys(60, 108));
    // Without the bass layout the keys from 21 to 108 share colour 16, although "Split Mode" is
    // still 1.
    mController->Set("Bass On/Off", 0.0f);
    EXPECT_EQ(Range(16), Keys(21, 108));
}

TEST_F(TwoPartFixture, KeyColoursOfTheMidiModes)
{
    mController->Set("Lower Split", 0.0f);
    mController->Set("Upper Split", 1.0f);
    mNotifier.mColours.clear();
    // Split mode with the whole keyboard: a lower split of 0 must not wrap to key 255.
    mController->Set("MIDI Mode", 0.25f);
    // The MIDI modes colour only keys 36 to 84. With the splits at both ends the middle area takes
    // them all, and the lower (10) and upper (6) colours stay unused.
    EXPECT_EQ(Range(1), Keys(36, 84));
    EXPECT_TRUE(Range(6).empty());
    EXPECT_TRUE(Range(10).empty());

    // Each split key is the first key of the area above it: 42 starts the middle area and 70 the
    // upper one.
    mController->Set("Lower Split", 42.0f / 127.0f);
    mController->Set("Upper Split", 70.0f / 127.0f);
    EXPECT_EQ(Range(10), Keys(36, 41));
    EXPECT_EQ(Range(1), Keys(42, 69));
    EXPECT_EQ(Range(6), Keys(70, 84));

    // The modes lie a quarter apart; 0.25 is covered above. The value 0.0 comes last so that every
    // row changes the parameter.
    const struct {
        float mMode;
        int mColour;
        int mFirst;
        int mLast;
    } modes[] = {{0.5f, 10, 36, 48}, {0.75f, 1, 36, 84}, {1.0f, 6, 36, 84}, {0.0f, 6, 36, 84}};
    for (const auto& m : modes) {
        mNotifier.mColours.clear();
        mController->Set("MIDI Mode", m.mMode);
        // The colour of the other keys is not checked: for 0.5 the row covers 36 to 48 only. The
        // mode is printed to tell which row failed.
        EXPECT_EQ(Range(m.mColour), Keys(m.mFirst, m.mLast)) << m.mMode;
    }
}

TEST_F(TwoPartFixture, EveryChangeRepaintsTheKeysBelowTheFirstPlayableNote)
{
    // Makes key 21 the first playable one, so the 21 keys from 0 to 20 lie below it.
    mController->Set("FirstPlayableNote", 21.0f / 127.0f);
    mNotifier.mColours.clear();
    mController->Set("Gain", 0.1f); // not reserved: the controller does not listen to it
    EXPECT_TRUE(mNotifier.mColours.empty());
    // This parameter has nothing to do with keys, but it is reserved, and that is enough to
    // repaint the low keys.
    mController->Set("MIDITakeOverMode", 0.0f);
    EXPECT_EQ(Range(17), Keys(0, 20));
    // One record for each key: none is painted twice and no playable key is touched.
    EXPECT_EQ(mNotifier.mColours.size(), 21u);

    // A note colour goes to its key as it is.
    mNotifier.mColours.clear();
    mController->Set("NoteColor41", 12.0f);
    // "NoteColor41" is key 40, and 12.0 is the colour number itself, not a normalized value. Only
    // the last record is compared, so a repaint of the low keys before it does no harm.
    EXPECT_EQ(mNotifier.mColours.back(), (std::pair<uint8_t, uint8_t>{40, 12}));
}

// ---------------------------------------------------------------------------
using HardwareListener = TwoPartFixture;

TEST_F(HardwareListener, EncodersBrowseOneRowAndReturnToRest)
{
    // A reference to the fake browser's call list, so clearing it here empties the list that later
    // calls append to.
    auto& calls = mController->mPresets->mHardwareBrowser.mCalls;
    // The encoder is relative around 64. The distance does not count: 66 goes one row forward and
    // 10 goes one row back, while 64 and 0 browse nothing.
    const struct {
        float mValue;
        const char* mCall;
    } cases[] = {{66.0f / 127.0f, "find 1"}, {10.0f / 127.0f, "find -1"}, {64.0f / 127.0f, nullptr}, {0.0f, nullptr}};
    for (const auto& c : cases) {
        calls.clear();
        mController->Set("Browse Preset", c.mValue, kOriginMidiLearn);
        if (c.mCall)
            EXPECT_EQ(calls, std::vector<std::string>{c.mCall});
        else
            EXPECT_TRUE(calls.empty());
        if (c.mValue != 0.0f) {
            // The listener puts the parameter back to rest, so that another turn with the same
            // value is a change again.
            EXPECT_EQ(mController->Float("Browse Preset"), ControllerParamListener::kEncoderRest);
        }
    }
    mController->Set("Browse Preset", 70.0f / 127.0f, kOriginMidiLearn);
    EXPECT_EQ(mController->DisplayText(), "Preset:\n*Warm Pad");

    calls.clear();
    // The timeout reaches the load call as ten times the controller value: 100 becomes 1000.
    mController->Set("Select Preset Timeout", 100.0f / 127.0f, kOriginMidiLearn);
    mController->Set("Validate Preset", 1.0f, kOriginMidiLearn);
    EXPECT_EQ(calls, (std::vector<std::string>{"load 1 1000", "deferred 100"}));
    mController->Set("Validate Preset", 0.0f, kOriginMidiLearn);
    EXPECT_EQ(mController->DisplayText(), "Current");
}

TEST_F(HardwareListener, CategoryButtonsToggleAndButtonsNeedTheHardware)
{
    auto& calls = mController->mPresets->mHardwareBrowser.mCalls;
    // The half step puts the value in the middle of step 5 of 128, away from the edges where
    // rounding could pick a neighbour.
    const float i5 = 5.5f / 128.0f;
    mController->Set("Select ManuvoMk2 Filter", i5, kOriginMidiLearn);
    EXPECT_EQ(calls, std::vector<std::string>{"category 3"});
    // The display parameter holds the category divided by 9, so category 3 gives 3/9.
    EXPECT_FLOAT_EQ(mController->Float("Hardware ManuvoMk2 Filter Display"), 3.0f / 9.0f);
    mController->Set("Select ManuvoMk2 Filter", 0.0f, kOriginMidiLearn);
    // Choosing the active category a second time switches the filter off, which is category 0. The
    // 0.0 in between makes the repeat a change.
    mController->Set("Select ManuvoMk2 Filter", i5, kOriginMidiLearn);
    EXPECT_EQ(calls.back(), "category 0");
    EXPECT_EQ(mController->Float("Hardware ManuvoMk2 Filter Display"), 0.0f);

    calls.clear();
    mController->Set("Select ManuvoMk2 Filter", 4.5f / 128.0f, kOriginMidiLearn); // even: nothing
    mController->Set("Next Preset", 1.0f, kOriginController);                     // not the hardware
    mController->Set("Clear Filters", 1.0f, kOriginHost);
    EXPECT_TRUE(calls.empty());
    mController->Set("Next Preset", 1.0f, kOriginMidiLearn);
    // The next and previous buttons pass on their value, so a 0 arrives as a call too. "Clear
    // Filters" acts on the press only, and its 0 leaves no entry.
    mController->Set("Previous Preset", 0.0f, kOriginMidiLearn);
    mController->Set("Select Multi Filter", 1.0f, kOriginMidiLearn);
    mController->Set("Clear Filters", 0.0f, kOriginMidiLearn);
    mController->Set("Clear Filters", 1.0f, kOriginMidiLearn);
    EXPECT_EQ(calls, (std::vector<std::string>{"next 1", "previous 0", "refresh 4", "clear"}));

    mController->Set("Active Filter Category", 1.0f, kOriginMidiLearn);
    EXPECT_EQ(mController->DisplayText(), "Category:\n*Keys");
    mController->Set("Active Filter Preset", 1.0f, kOriginMidiLearn);
    EXPECT_EQ(mController->DisplayText(), "Preset:\nWarm Pad");
    mController->Set("SendValuesToMIDIController", 1.0f, kOriginMidiLearn);
    EXPECT_EQ(mController->mOutput->mSendCount, 1);
}

TEST_F(HardwareListener, TheTakeOverModeFollowsItsFirstThreeItems)
{
    auto& model = Model();
    // Four items lie a third apart, so 2/3 is item 2.
    mController->Set("MIDITakeOverMode", 2.0f / 3.0f);
    EXPECT_EQ(model.GetGlobalTakeover(), 2);
    // 1.0 is the fourth item, which is no take-over mode of the model: the model keeps 2.
    mController->Set("MIDITakeOverMode", 1.0f);
    EXPECT_EQ(model.GetGlobalTakeover(), 2);
    mController->Set("MIDITakeOverMode", 1.0f / 3.0f);
    EXPECT_EQ(model.GetGlobalTakeover(), 1);
}

// The split switch and point set the slots' key ranges when the user moves
// them (a widget's registration number, or a learned MIDI controller); a
// preset, the host or the controller itself bring their own ranges.
TEST_F(TwoPartFixture, TheUsersSplitSwitchAndPointSetTheSlotsKeyRanges)
{
    // Reads the four bounds in the order that the expected lists below use.
    const auto ranges = [&] {
        return std::vector<float>{mController->Float("Slot1_LowNote"), mController->Float("Slot1_HighNote"),
                                  mController->Float("Slot2_LowNote"), mController->Float("Slot2_HighNote")};
    };
    const std::vector<float> layered = {0.0f, 1.0f, 0.0f, 1.0f};
    // The split key goes to slot 2: key 60 gives 0, 59/127, 60/127 and 1. Key 0 has no key below
    // it, so slot 1's upper bound stays 0. The vectors compare exactly, so the factor must be the
    // constant and not a division by 127.
    const auto split = [](int key) {
        return std::vector<float>{0.0f, key == 0 ? 0.0f : (key - 1) * kOneOver127, key * kOneOver127, 1.0f};
    };
    struct Case {
        const char* mName;
        int32_t mOrigin;
        bool mFollows;
    };
    // Registration numbers start at kFirstRegistrationNumber, so an origin above it stands for a
    // widget.
    for (const Case& c : {Case{"a widget", static_cast<int32_t>(kFirstRegistrationNumber) + 2, true},
                          Case{"a learned controller", kOriginMidiLearn, true}, Case{"a preset", kOriginPreset, false},
                          Case{"the host", kOriginHost, false}, Case{"the controller", kOriginController, false}}) {
        SCOPED_TRACE(c.mName);
        // Every case starts from the same state. The preset origin stores the switch and the point
        // without moving the key ranges, which are then set to the full keyboard by hand.
        mController->Set("Split Mode", 0.0f, kOriginPreset);
        mController->Set("Split Point", 60 * kOneOver127, kOriginPreset);
        for (const char* name : {"Slot1_LowNote", "Slot2_LowNote"})
            mController->Set(name, 0.0f, kOriginPreset);
        for (const char* name : {"Slot1_HighNote", "Slot2_HighNote"})
            mController->Set(name, 1.0f, kOriginPreset);

        // Turning the switch on applies the point stored before, key 60, without the point being
        // moved.
        mController->Set("Split Mode", 1.0f, c.mOrigin);
        EXPECT_EQ(ranges(), c.mFollows ? split(60) : layered);
        mController->Set("Split Point", 48 * kOneOver127, c.mOrigin);
        EXPECT_EQ(ranges(), c.mFollows ? split(48) : layered);
        // A split at the lowest key leaves slot 1 that key.
        mController->Set("Split Point", 0.0f, c.mOrigin);
        EXPECT_EQ(ranges(), c.mFollows ? split(0) : layered);
        // For the user's origins this opens both ranges again; for the others they never left the
        // full keyboard.
        mController->Set("Split Mode", 0.0f, c.mOrigin);
        EXPECT_EQ(ranges(), layered);
    }
}

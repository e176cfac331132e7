// Texts on the hardware display: through the "Hardware Display" parameter, with the timers.
#include "MacroTestSupport.h"
#include "Midi/OutputHWDisplay.h"
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <functional>

using namespace MacroTest;

namespace {

// Cast to int32_t, as OwnerDouble does, this id becomes -2147483632. It is negative and still
// valid, so a check for a missing display parameter has to compare with -1 and not test the sign.
constexpr uint32_t kDisplayId = 0x80000010u;

struct Posted {
    int32_t mOrigin;
    uint32_t mId;
    std::string mText;
};

// The single mappings the display follows: mappable -> (label, target).
class MappingDouble : public IMacroMapping {
  public:
    void Init(IControllerPresetManager*) override {}
    void LoadMainMapping(int32_t) override {}
    void ReloadSlot(uint32_t) override {}
    void LoadSlotMapping(uint32_t, int32_t) override {}
    void ReloadAllSlots() override {}
    void PropagateChange(uint32_t, const ParamValue&, int32_t) override {}
    std::vector<uint32_t> GetAllMappablesAndAmountsForMapped(uint32_t) override { return {}; }
    std::vector<uint32_t> GetAllTargetsOfMappable(uint32_t) override { return {}; }
    // Leaves outTarget untouched and returns false for an id without an entry, which is how Knob2
    // (id 7) stands for a mapping without destination.
    bool GetSingleMappingTarget(uint32_t id, uint32_t& outTarget) override
    {
        const auto it = mTargets.find(id);
        if (it == mTargets.end())
            return false;
        outTarget = it->second;
        return true;
    }
    // The index operator adds an empty label for an unknown id, so a question about an unlabelled
    // mappable gives "" and no exception.
    std::string GetMappingLabel(uint32_t id, bool) override { return mLabels[id]; }
    bool IsTwoPartModeOn() const override { return false; }
    void PropagateTwoPart(uint32_t, const ParamValue&, int32_t) override {}

    std::map<uint32_t, uint32_t> mTargets;
    std::map<uint32_t, std::string> mLabels;
};

class OwnerDouble : public IHWDisplayOwner {
  public:
    int32_t GetHardwareDisplayParamId() override { return mDisplayParam; }
    // Hands out a reference into the map or to mDefault. Entries of a std::map stay in place when
    // others are added, so the reference holds as long as its own entry is not erased.
    const ParamDescriptor& GetDescriptorFromId(uint32_t id) override
    {
        const auto it = mDescriptors.find(id);
        return it == mDescriptors.end() ? mDefault : it->second;
    }
    std::string GetParameterName(uint32_t id) override { return mDescriptors.count(id) ? mDescriptors[id].mName : ""; }
    void PostParameterChange(int32_t origin, uint32_t id, const ParamValue& value) override
    {
        // Copies the full data size, not up to a terminator, so padding or a trailing zero in the
        // value would make the exact text comparisons fail.
        const auto* bytes = reinterpret_cast<const char*>(value.Bytes());
        mPosted.push_back({origin, id, std::string(bytes, bytes + value.GetDataSize())});
    }
    IMacroMapping* GetMacroMapping() override { return &mMapping; }
    IPresetBrowserFrontEnd* GetPresetBrowser() override { return &mBrowser; }
    int32_t GetRunningProductId() override { return mProduct; }

    int32_t mDisplayParam = static_cast<int32_t>(kDisplayId);
    int32_t mProduct = 1;
    std::map<uint32_t, ParamDescriptor> mDescriptors;
    ParamDescriptor mDefault;
    std::vector<Posted> mPosted;
    MappingDouble mMapping;
    BrowserDouble mBrowser;
};

class HardwareDisplay : public ::testing::Test {
  protected:
    // The display takes ownership of the owner, so the raw pointer is taken first. Moving the
    // unique_ptr does not move the object, and mOwner stays usable for as long as mDisplay lives.
    void SetUp() override
    {
        auto owner = std::make_unique<OwnerDouble>();
        mOwner = owner.get();
        mOwner->mDescriptors[kDisplayId] = Data("Hardware Display", 24);
        ParamDescriptor cutoff = Host("Cutoff");
        cutoff.mUnitText = "Hz";
        mOwner->mDescriptors[1] = cutoff;
        mOwner->mDescriptors[2] = Host("A parameter with a long name");
        ParamDescriptor mode = Host("Mode");
        mode.mDiscrete = true;
        mode.mValueNames = {"Soft", "Hard", "Loud"};
        mOwner->mDescriptors[3] = mode;
        ParamDescriptor hidden = Host("Hidden");
        hidden.mVstFlags = kVstIsReadOnly;
        mOwner->mDescriptors[4] = hidden;
        // The mapping count separates the two kinds: 2 makes Macro1 a macro that shows itself,
        // while 1 makes each knob a single mapping that shows its destination.
        mOwner->mDescriptors[5] = Mappable("Macro1", "__Mapped__0", "", 2);
        mOwner->mDescriptors[6] = Mappable("Knob1", "__HW_Mapped__0", "", 1);
        mOwner->mDescriptors[7] = Mappable("Knob2", "__HW_Mapped__1", "", 1);
        mOwner->mDescriptors[8] = Discrete("Empty list", {});
        // Only id 6 gets a target, so ids 6 and 7 cover a knob with a destination and one without.
        mOwner->mMapping.mTargets[6] = 1;
        mOwner->mMapping.mLabels[6] = "Bright";
        mDisplay = std::make_unique<OutputHWDisplay>(std::move(owner));
    }

    // Gives up after 500 turns without reporting anything, so callers must assert the condition
    // again afterwards. The condition is tested before each turn, and one that already holds costs
    // no waiting.
    void RunUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            Norvane::Test::RunDispatchLoopFor(10);
    }

    // Declared first so that JUCE is up before the display is built and goes down after the
    // display and its timers are destroyed.
    juce::ScopedJuceInitialiser_GUI mJuce;
    OwnerDouble* mOwner = nullptr;
    std::unique_ptr<OutputHWDisplay> mDisplay;
};

} // namespace

TEST_F(HardwareDisplay, TextsGoIntoTheDisplayParameterCutToItsSize)
{
    mDisplay->SendText("Preset:\nA very long preset name indeed");
    ASSERT_EQ(mOwner->mPosted.size(), 1u);
    EXPECT_EQ(mOwner->mPosted[0].mOrigin, 2);
    EXPECT_EQ(mOwner->mPosted[0].mId, kDisplayId);
    // The parameter holds 24 bytes: "Preset:" and the line break take 8, which leaves 16 for "A
    // very long pres".
    EXPECT_EQ(mOwner->mPosted[0].mText, "Preset:\nA very long pres");

    // With -1 neither a direct text nor a parameter text gets through. Firing the timer by hand
    // shows that SendParamText left nothing behind to be posted later.
    mOwner->mDisplayParam = -1;
    mDisplay->SendText("nothing");
    mDisplay->SendParamText(1, 0.3);
    mDisplay->FireTimer(OutputHWDisplay::kParamTextTimer);
    EXPECT_EQ(mOwner->mPosted.size(), 1u);
}

// The display receives "name:\nvalue" after a change, then the browser text.
TEST_F(HardwareDisplay, ParameterTextThenBrowserTextFollowTheTimers)
{
    mDisplay->SendParamText(1, 0.3);
    // The text is made at once but waits for the timer, so nothing has been posted yet.
    EXPECT_EQ(mDisplay->GetPendingText(), "Cutoff:\n0.300 Hz");
    EXPECT_TRUE(mOwner->mPosted.empty());
    RunUntil([&] { return !mOwner->mPosted.empty(); });
    ASSERT_FALSE(mOwner->mPosted.empty());
    EXPECT_EQ(mOwner->mPosted[0].mText, "Cutoff:\n0.300 Hz");
    // The second text comes from the browser double, whose current slot is 0.
    RunUntil([&] { return mOwner->mPosted.size() >= 2; });
    ASSERT_EQ(mOwner->mPosted.size(), 2u);
    EXPECT_EQ(mOwner->mPosted[1].mText, "Preset of slot 0");
    EXPECT_FALSE(mDisplay->IsTimerRunning(OutputHWDisplay::kParamTextTimer));
    EXPECT_FALSE(mDisplay->IsTimerRunning(OutputHWDisplay::kBrowserTextTimer));
}

// A run of changes shows the latest text once; the browser timer restarts with each change.
TEST_F(HardwareDisplay, RunOfChangesShowsTheLatest)
{
    mDisplay->SendParamText(1, 0.1);
    mDisplay->SendParamText(3, 0.5);
    mDisplay->SendParamText(1, 0.9);
    EXPECT_TRUE(mDisplay->IsTimerRunning(OutputHWDisplay::kParamTextTimer));
    EXPECT_TRUE(mDisplay->IsTimerRunning(OutputHWDisplay::kBrowserTextTimer));
    // FireTimer runs the callback directly, so the test need not wait, and the callback also has
    // to stop its own timer.
    mDisplay->FireTimer(OutputHWDisplay::kParamTextTimer);
    ASSERT_EQ(mOwner->mPosted.size(), 1u);
    EXPECT_EQ(mOwner->mPosted[0].mText, "Cutoff:\n0.900 Hz");
    EXPECT_FALSE(mDisplay->IsTimerRunning(OutputHWDisplay::kParamTextTimer));

    mOwner->mBrowser.mBrowsingCategory = true;
    mDisplay->FireTimer(OutputHWDisplay::kBrowserTextTimer);
    EXPECT_EQ(mOwner->mPosted.back().mText, "Category");

    // Outside the product itself the display keeps the parameter text.
    mOwner->mProduct = 27;
    // With product 27 a change starts the parameter timer but not the browser timer, so the Stop
    // below still has a running timer to end.
    mDisplay->SendParamText(1, 0.9);
    EXPECT_FALSE(mDisplay->IsTimerRunning(OutputHWDisplay::kBrowserTextTimer));
    mDisplay->Stop();
    EXPECT_FALSE(mDisplay->IsTimerRunning(OutputHWDisplay::kParamTextTimer));
}

TEST_F(HardwareDisplay, ParameterTexts)
{
    // Mode has three names, so 0.5 falls on index 1 (Hard) and 1.0 on index 2 (Loud). Numbers show
    // two decimals beside the 16-character name and three beside the shorter ones.
    const struct {
        int32_t mId;
        double mValue;
        const char* mText;
    } cases[] = {
        {2, 0.0, "A parameter with:\n0.00 "}, // name cut to 16 characters, blank after an empty unit
        {2, 1.0, "A parameter with:\n1.00 "},
        {3, 0.5, "Mode:\nHard"},
        {3, 1.0, "Mode:\nLoud"},
        {4, 0.5, ""},                  // not automatable
        {5, 0.25, "Macro1:\n0.250 "},  // a macro shows itself
        {6, 0.5, "Bright:\n0.500 Hz"}, // a single mapping shows its destination under its label
        {7, 0.5, ""},                  // a single mapping without destination
        {8, 0.5, ""},                  // a list without names
    };
    for (const auto& c : cases)
        EXPECT_EQ(mDisplay->MakeParamText(c.mId, c.mValue), c.mText) << c.mId;
}

TEST(HardwareDisplayNotes, MidiNoteNames)
{
    // The octave is note / 12 - 2: 60 gives 5 - 2 = 3, and 127 gives 10 - 2 = 8 with remainder 7,
    // a G. Numbers outside 0 to 127 give an empty name.
    const struct {
        int32_t mNote;
        const char* mName;
    } cases[] = {{0, "C-2"}, {60, "C3"}, {61, "C#3"}, {127, "G8"}, {128, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(OutputHWDisplay::GetMidiNoteName(c.mNote), c.mName) << c.mNote;
}

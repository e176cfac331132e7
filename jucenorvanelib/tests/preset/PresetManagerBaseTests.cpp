// The preset manager's own behaviour, on a wrapper that keeps its values in a map.
#include "CException.h"
#include "LogCapture.h"
#include "Preset/IPresetManager.h"
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace Norvane::JuceNorvaneLib;
using Norvane::Test::LogCapture;

namespace {

// Parameters 0..3: 0 and 1 of part 0, 2 and 3 of part 1, all of slot 0.
class MapWrapper : public IPresetParamWrapper {
  public:
    explicit MapWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    // A parameter the preset does not name gets 0.5, which serves as the default value in the
    // reset test. The calls are counted, so a test can show that a refused preset touched no
    // parameter.
    void ApplyParameter(const PresetData& preset, uint32_t id) override
    {
        const auto found = preset.mFloatValues.find(GetParamName(id));
        mValues[id] = found == preset.mFloatValues.end() ? 0.5f : found->second;
        ++mApplied;
    }
    void StoreParameter(PresetData& preset, uint32_t id) override
    {
        preset.mFloatValues[GetParamName(id)] = mValues[id];
    }
    // Both parts use the same two names: id 3 is "P1" of part 1, since 3 % 2 is 1 and 3 / 2 is 1.
    // Shared names are what lets the values stored from one part be applied to another.
    std::string GetParamName(uint32_t id) override { return "P" + std::to_string(id % 2); }
    int32_t GetParameterChild(uint32_t id) override { return static_cast<int32_t>(id / 2); }
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {0, 1, 2, 3}; }

    std::map<uint32_t, float> mValues;
    int mApplied = 0;
};

// Slot 2 of the host product holding a two-part instrument (product 7):
// parameters 10 and 11 of part 0, 12 and 13 of part 1, named as the slot
// and the part prefix them.
class SlotPartsWrapper : public IPresetParamWrapper {
  public:
    explicit SlotPartsWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    // A parameter missing from the preset keeps its value here, unlike in MapWrapper. The slot
    // test depends on it: it loads a host preset without values and expects the values set
    // beforehand to remain.
    void ApplyParameter(const PresetData& preset, uint32_t id) override
    {
        const auto found = preset.mFloatValues.find(GetParamName(id));
        if (found != preset.mFloatValues.end())
            mValues[id] = found->second;
    }
    void StoreParameter(PresetData& preset, uint32_t id) override
    {
        preset.mFloatValues[GetParamName(id)] = mValues[id];
    }
    std::string GetParamName(uint32_t id) override
    {
        // For example, id 10 is "_Slot2_PROG1_Cut" and id 13 is "_Slot2_PROG2_Res": ids from 12 on
        // belong to the second part and odd ids are Res.
        return std::string("_Slot2_PROG") + (id < 12 ? "1_" : "2_") + (id % 2 ? "Res" : "Cut");
    }
    int32_t GetParameterChild(uint32_t id) override { return id < 12 ? 0 : 1; }
    // Any slot but 2 has no parameters, so work on the wrong slot would change nothing and fail
    // the test.
    std::vector<uint32_t> GetSlotParameters(int32_t slot) override
    {
        return slot == 2 ? std::vector<uint32_t>{10, 11, 12, 13} : std::vector<uint32_t>{};
    }

    std::map<uint32_t, float> mValues;
};

class Manager : public IPresetManager {
  public:
    Manager()
    {
        // The base class takes ownership, and the plain pointer is kept first to look into the
        // wrapper. It refers to this wrapper only, so a test that installs another one has to keep
        // its own reference.
        auto wrapper = std::make_unique<MapWrapper>(*this);
        mWrapper = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    // This and SetPresetLoading only record their calls, so the tests can check for which slot and
    // in which order the manager made them.
    void UpdateSlotMode(int32_t slot) override { mSlotModes.push_back(slot); }
    void SetPresetLoading(bool loading, int32_t slot) override { mLoading.push_back({loading, slot}); }

    MapWrapper* mWrapper;
    std::vector<int32_t> mSlotModes;
    std::vector<std::pair<bool, int32_t>> mLoading;
};

// The three lists grow together: one index in all of them describes one PresetIdChanged call.
class Names : public IPresetManager::IListener {
  public:
    void PresetChanged() override { ++mChanged; }
    void PresetIdChanged(const PresetDataId& id, int32_t slot, int32_t child) override
    {
        mIds.push_back(id.mName);
        mSlots.push_back(slot);
        mChildren.push_back(child);
    }
    int mChanged = 0;
    std::vector<std::string> mIds;
    std::vector<int32_t> mSlots;
    std::vector<int32_t> mChildren;
};

// The pack is filled in because the manager refuses to load a preset without a bank or a name.
PresetDataId Named(const std::string& name, int32_t instrument, int32_t mode = 0)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = "Bank";
    id.mInstrumentId = instrument;
    id.mMode = mode;
    return id;
}

class ManagerTest : public ::testing::Test {
  protected:
    // Comes before the manager, so that it is created first and destroyed last; posted
    // notifications need JUCE's message handling.
    juce::ScopedJuceInitialiser_GUI mJuce;
    Manager mManager;
};

} // namespace

TEST_F(ManagerTest, LoadAppliesThroughTheWrapperAndRefusesPresetsWithoutBankOrName)
{
    PresetData preset;
    preset.mId = Named("Lead", 5);
    preset.mFloatValues = {{"P0", 0.1f}, {"P1", 0.9f}};
    ASSERT_TRUE(mManager.Load(preset, 0));
    EXPECT_EQ(mManager.mWrapper->mValues[1], 0.9f);
    EXPECT_EQ(mManager.GetCurrentPresetId().mName, "Lead");

    PresetData nameless = preset;
    nameless.mId.mPack.clear();
    nameless.mFloatValues["P1"] = 0.2f;
    // Comparing the count as well as the value shows that the refusal comes before the first
    // parameter, not halfway through.
    const int applied = mManager.mWrapper->mApplied;
    EXPECT_FALSE(mManager.Load(nameless, 0));
    EXPECT_EQ(mManager.mWrapper->mApplied, applied);
    EXPECT_EQ(mManager.mWrapper->mValues[1], 0.9f);

    // A manager on which no wrapper was installed cannot apply values, and Load reports this by
    // throwing instead of returning false.
    IPresetManager bare;
    EXPECT_THROW(bare.Load(preset, 0), Norvane::CException);
    EXPECT_THROW(bare.GetPresetBrowserController(), std::runtime_error);
}

TEST_F(ManagerTest, ModifiedMarkerAndNamesFollowTheEdits)
{
    PresetData host;
    host.mId = Named("Duo", 1, 1);
    // Slot 2 is in multi mode with two parts of its own, so both levels of naming can be tried:
    // children for slots and grandchildren for the parts of a slot.
    host.mChildrenIds = {Named("Left", 5), Named("Right", 6, 1)};
    host.mGrandChildrenIds = {{}, {Named("Upper", 6), Named("Lower", 6)}};
    mManager.LoadPresetOnSlot(host, 0);
    EXPECT_EQ(mManager.GetModifiedMarker(), "");
    Names names;
    // Added after the load, so that the reports counted below come from the edits alone.
    mManager.AddListener(&names);

    // Slots count from 1 here, and slot 1 is child 0. The child argument used below counts from 0,
    // so child 1 of slot 2 is mGrandChildrenIds[1][1].
    mManager.SetSlotPresetName("Renamed", 1);
    EXPECT_EQ(mManager.GetModifiedMarker(), "*");
    // Slot 2 in multi mode tells of the grandchild; a child out of range of the slot itself.
    mManager.NotifyChildSelected(2, 1);
    mManager.NotifyChildSelected(2, 7);
    mManager.SetChildPresetName("Bottom", 2, 1);
    // One report per call, in order: the slot renamed, grandchild 1, the out-of-range 7 that falls
    // back to the slot with child -1, and the part renamed.
    ASSERT_EQ(names.mIds.size(), 4u);
    EXPECT_EQ(names.mIds[0], "Renamed");
    EXPECT_EQ(names.mIds[1], "Lower");
    EXPECT_EQ(names.mChildren[1], 1);
    EXPECT_EQ(names.mIds[2], "Right");
    EXPECT_EQ(names.mChildren[2], -1);
    EXPECT_EQ(mManager.GetPresetState().mPresetData.mGrandChildrenIds[1][1].mName, "Bottom");

    mManager.SetSelectedSlot(2);
    // With slot 2 selected, the edited preset is the child on that slot and its children are that
    // slot's grandchildren, no longer the host preset's.
    EXPECT_EQ(mManager.GetCurrentEditedId().mName, "Right");
    EXPECT_EQ(mManager.GetCurrentEditedChildrenIds().size(), 2u);
    mManager.RemoveListener(&names);
}

// Each slot knows whether its own part was edited since its preset was
// loaded; the whole preset's mark covers the mixer's edits too.
TEST_F(ManagerTest, EachSlotKnowsWhetherItsPartWasEditedSinceItsLoad)
{
    PresetData host;
    host.mId = Named("Duo", 1, 1);
    host.mChildrenIds = {Named("Left", 5), Named("Right", 6)};
    mManager.LoadPresetOnSlot(host, 0);
    // One digit per slot followed by the whole preset's marker: "01*" reads as slot 1 as loaded,
    // slot 2 edited, whole preset modified.
    const auto marks = [&] { return mManager.GetSlotModifiedText() + mManager.GetModifiedMarker(); };
    EXPECT_EQ(marks(), "00");

    mManager.NotifyChildSelected(0, -1); // a mixer parameter
    EXPECT_EQ(marks(), "00*");
    mManager.NotifyChildSelected(2, -1); // a parameter of slot 2's part
    EXPECT_EQ(marks(), "01*");
    EXPECT_TRUE(mManager.IsSlotModified(2));
    EXPECT_FALSE(mManager.IsSlotModified(1));
    // Slot 0 is the whole preset and slot 3 does not exist; both answer false, although the whole
    // preset is modified at this point.
    EXPECT_FALSE(mManager.IsSlotModified(0));
    EXPECT_FALSE(mManager.IsSlotModified(3));
    EXPECT_EQ(mManager.GetSlotModifiedMarker(2), "*");
    mManager.SetSlotPresetName("Renamed", 1);
    EXPECT_EQ(marks(), "11*");

    // Another preset loaded on slot 1: that part is as loaded, slot 2 keeps its edits.
    PresetData single;
    single.mId = Named("Keys", 5, 1);
    single.mChildrenIds = {Named("Keys", 5), PresetDataId()};
    // Only slot 1's digit goes back to 0. The whole preset keeps its star, because it still
    // differs from what was loaded on slot 0.
    mManager.LoadPresetOnSlot(single, 1);
    EXPECT_EQ(marks(), "01*");
    // The whole preset loaded (or saved, which loads what it wrote) clears every mark.
    mManager.LoadPresetOnSlot(host, 0);
    EXPECT_EQ(marks(), "00");

    // The marks as the controller's state keeps them; short or odd texts read as unmarked.
    mManager.SetSlotModifiedText("10");
    EXPECT_TRUE(mManager.IsSlotModified(1));
    EXPECT_FALSE(mManager.IsSlotModified(2));
    // A text too short to cover both slots resets both marks, so the "1" set just before for slot
    // 1 does not survive.
    mManager.SetSlotModifiedText("x");
    EXPECT_EQ(mManager.GetSlotModifiedText(), "00");
}

TEST_F(ManagerTest, CurrentIdBecomesAHostProductSlotOrStaysAMulti)
{
    // No preset is loaded yet. Putting the identifier of a plain instrument on slot 1 builds a
    // host identifier around it, with instrument 1 and two children, the second left empty with
    // instrument 0.
    mManager.SetCurrentPresetId(Named("Keys", 5), 1);
    const PresetData& current = mManager.GetPresetState().mPresetData;
    EXPECT_EQ(current.mId.mInstrumentId, 1);
    ASSERT_EQ(current.mChildrenIds.size(), 2u);
    EXPECT_EQ(current.mChildrenIds[0].mName, "Keys");
    EXPECT_EQ(current.mChildrenIds[1].mInstrumentId, 0);

    // An identifier that is itself a host multi replaces the top identifier even though slot 1 is
    // given, and the list keeps its two children.
    mManager.SetCurrentPresetId(Named("Multi", 1, 1), 1);
    EXPECT_EQ(current.mId.mName, "Multi");
    EXPECT_EQ(current.mChildrenIds.size(), 2u);
}

TEST_F(ManagerTest, SlotFormPresetReplacesOnlyItsSlot)
{
    PresetData single;
    single.mId = Named("Old", 5);
    single.mFloatValues["Cut"] = 0.3f;
    // The starting preset is a plain instrument with an unprefixed value, not a host preset with
    // slots.
    mManager.LoadPresetOnSlot(single, 0);

    PresetData slotTwo;
    slotTwo.mId = Named("New", 6);
    slotTwo.mFloatValues["Cut"] = 0.8f;
    // Turns the preset into slot form, in which "Cut" becomes "_Slot2_Cut" and the identifier
    // moves to the second child.
    ASSERT_TRUE(slotTwo.ConvertPresetToPolyvaultSlot(2, 2));
    mManager.LoadPresetOnSlot(slotTwo, 2);
    const PresetData& current = mManager.GetPresetState().mPresetData;
    EXPECT_EQ(current.mId.mInstrumentId, 1);
    ASSERT_EQ(current.mChildrenIds.size(), 2u);
    // The preset loaded before was no host preset, so it is not moved into slot 1: that slot comes
    // out empty and only slot 2 is filled.
    EXPECT_EQ(current.mChildrenIds[0].mInstrumentId, 0);
    EXPECT_EQ(current.mChildrenIds[1].mName, "New");
    EXPECT_EQ(current.mFloatValues.at("_Slot2_Cut"), 0.8f);
}

TEST_F(ManagerTest, UniqueNamesWithoutDatabaseAndNotificationsFromWorkers)
{
    // Without a database there are no other names to avoid, and only a number after the underscore
    // is dropped: "Bass_2" gives "Bass", while "Bass_X" and the bare "Bass_" stay as they are.
    struct Case {
        const char* mName;
        const char* mUnique;
    } cases[] = {{"Bass_2", "Bass"}, {"Bass_X", "Bass_X"}, {"Bass_", "Bass_"}, {"Pad", "Pad"}};
    for (const Case& c : cases)
        EXPECT_EQ(mManager.UniquePresetName(c.mName), c.mUnique) << c.mName;

    Names names;
    mManager.AddListener(&names);
    std::thread worker([&] { mManager.PostNotification(IPresetManager::kNotifyPresetChanged); });
    worker.join();
    // The worker has finished, yet the listener has heard nothing: a notification posted from
    // another thread waits until the message loop runs on this one.
    EXPECT_EQ(names.mChanged, 0);
    // Runs the loop in short turns and stops at the first delivery, so the test is quick when all
    // goes well and still ends when nothing arrives.
    for (int i = 0; i < 100 && names.mChanged == 0; ++i)
        Norvane::Test::RunDispatchLoopFor(10);
    EXPECT_EQ(names.mChanged, 1);
    mManager.RemoveListener(&names);
}

TEST_F(ManagerTest, PartsCopyAndResetThroughTheWrapper)
{
    mManager.mWrapper->mValues = {{0, 0.1f}, {1, 0.2f}, {2, 0.7f}, {3, 0.8f}};
    // Part 0 has ids 0 and 1, part 1 has 2 and 3. The copy stores part 0 under P0 and P1 and
    // applies these to part 1, so id 2 takes 0.1 from id 0.
    ASSERT_TRUE(mManager.CopyPresetChild(0, 1));
    EXPECT_EQ(mManager.mWrapper->mValues[2], 0.1f);
    EXPECT_EQ(mManager.mWrapper->mValues[3], 0.2f);
    ASSERT_TRUE(mManager.ResetPresetChild(0));
    // 0.5 is what the wrapper applies when a preset has no value for a parameter. Part 1 must keep
    // the values it was given by the copy.
    EXPECT_EQ(mManager.mWrapper->mValues[0], 0.5f);
    EXPECT_EQ(mManager.mWrapper->mValues[2], 0.1f);
}

TEST_F(ManagerTest, SlotOneBecomesAMultiAndTheMultiComesBackToASingle)
{
    PresetData host;
    host.mId = Named("Lead", 1);
    // A host preset in single mode: the instrument sits on slot 1 and slot 2 is empty.
    host.mChildrenIds = {Named("Lead", 5), PresetDataId()};
    mManager.LoadPresetOnSlot(host, 0);
    Names names;
    mManager.AddListener(&names);

    // Changes the top identifier only: mode 1 and a new name, with the instrument left on slot 1.
    // The result counts as modified, which the marker shows.
    ASSERT_TRUE(mManager.ConvertSingleOnSlot1ToMulti());
    const PresetData& current = mManager.GetPresetState().mPresetData;
    EXPECT_EQ(current.mId.mMode, 1);
    EXPECT_EQ(current.mId.mName, "New Multi");
    EXPECT_EQ(mManager.GetModifiedMarker(), "*");
    ASSERT_EQ(current.mChildrenIds.size(), 2u);
    EXPECT_EQ(current.mChildrenIds[0].mName, "Lead");
    EXPECT_EQ(names.mChanged, 1);

    // A slot outside the children only leaves multi mode.
    mManager.GetPresetState().mPresetData.mChildrenIds[1] = Named("Pad", 6);
    // Slot 2 names the second child, so the preset takes the name "Pad"; 5 and 0 point to no child
    // and leave the name. The order matters: only the mode is set back between cases, so the case
    // that renames has to be last.
    struct Case {
        int32_t mSlot;
        const char* mName;
    } cases[] = {{5, "New Multi"}, {0, "New Multi"}, {2, "Pad"}};
    for (const Case& c : cases) {
        mManager.GetPresetState().mPresetData.mId.mMode = 1;
        const int changed = names.mChanged;
        ASSERT_TRUE(mManager.ComeBackToSingle(c.mSlot)) << c.mSlot;
        EXPECT_EQ(current.mId.mMode, 0) << c.mSlot;
        EXPECT_EQ(current.mId.mName, c.mName) << c.mSlot;
        EXPECT_EQ(current.mChildrenIds.size(), 2u) << c.mSlot;
        EXPECT_EQ(names.mChanged, changed + 1) << c.mSlot;
    }
    mManager.RemoveListener(&names);
}

TEST_F(ManagerTest, EditedPresetBecomesMultiPartOnceAndComesBack)
{
    PresetData choir;
    choir.mId = Named("Choir", 13);
    mManager.LoadPresetOnSlot(choir, 0);
    Names names;
    mManager.AddListener(&names);
    LogCapture log;

    // No slot is selected, so the whole preset is converted. The flag says whether the first
    // part's values are copied to the others.
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    // A reference into the manager's state, not a copy: it shows the later conversions, and the
    // test changes a part's name through it.
    PresetData& current = mManager.GetPresetState().mPresetData;
    EXPECT_EQ(current.mId.mMode, 1);
    ASSERT_EQ(current.mChildrenIds.size(), 12u);
    for (const PresetDataId& part : current.mChildrenIds) {
        EXPECT_EQ(part.mName, "Choir");
        EXPECT_EQ(part.mInstrumentId, 13);
        // The parts must be made from the identifier before its mode is set to 1, or each part
        // would itself claim to be a multi.
        EXPECT_EQ(part.mMode, 0) << "a copy of the identifier as it was";
    }
    EXPECT_EQ(current.mGrandChildrenIds.size(), 12u);
    EXPECT_EQ(mManager.mSlotModes, std::vector<int32_t>{0});
    EXPECT_EQ(names.mChanged, 1);
    EXPECT_TRUE(log.Contains("Convert Single To Multi "));
    EXPECT_TRUE(mManager.mLoading.empty()) << "nothing copied without the flag";

    // Already multi: nothing more happens.
    current.mChildrenIds[3].mName = "Alto";
    // Part 3 was renamed just before. Rebuilding the parts would turn "Alto" back into "Choir", so
    // the kept name shows that the second call did nothing, even with the copy flag set.
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(true);
    EXPECT_EQ(current.mChildrenIds.size(), 12u);
    EXPECT_EQ(current.mChildrenIds[3].mName, "Alto");
    EXPECT_EQ(names.mChanged, 1);
    EXPECT_TRUE(mManager.mLoading.empty());

    mManager.ConvertCurrentEditedPresetFromMultiToSingle();
    EXPECT_EQ(current.mId.mMode, 0);
    EXPECT_EQ(current.mChildrenIds.size(), 12u) << "the parts stay listed";
    // Two entries for three calls: the one made while the preset was already multi did not update
    // the slot mode.
    EXPECT_EQ(mManager.mSlotModes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(names.mChanged, 2);
    EXPECT_TRUE(log.Contains("Convert Multi To Single "));

    // An instrument without parts keeps no parts.
    PresetData lead;
    lead.mId = Named("Lead", 5);
    mManager.LoadPresetOnSlot(lead, 0);
    // The mode changes all the same, but the list of children stays empty, so code that finds mode
    // 1 may not assume that there are parts.
    mManager.ConvertCurrentEditedPresetFromSingleToMulti(true);
    EXPECT_EQ(current.mId.mMode, 1);
    EXPECT_TRUE(current.mChildrenIds.empty());
    mManager.RemoveListener(&names);
}

TEST_F(ManagerTest, SlotInstrumentBecomesMultiPartWithItsFirstPartCopiedOrNot)
{
    // Both passes use one manager. A new wrapper with fresh values is installed in each, so the
    // second pass does not see what the first one copied.
    for (const bool copy : {true, false}) {
        auto wrapper = std::make_unique<SlotPartsWrapper>(mManager);
        SlotPartsWrapper& parts = *wrapper;
        mManager.SetPresetParamWrapper(std::move(wrapper));
        parts.mValues = {{10, 0.1f}, {11, 0.2f}, {12, 0.7f}, {13, 0.8f}};
        PresetData host;
        host.mId = Named("Duo", 1, 1);
        host.mChildrenIds = {Named("Keys", 5), Named("Organ", 7)};
        mManager.LoadPresetOnSlot(host, 0);
        // Grandchildren that do not match the children (an identifier set from
        // the browser): the slot's parts are made all the same.
        mManager.GetPresetState().mPresetData.mGrandChildrenIds.clear();
        // The selection decides what is converted: slot 2's instrument and its own parts, not the
        // host preset around it.
        mManager.SetSelectedSlot(2);
        // Loading the host preset and the pass before may have left records; after this they hold
        // only what the conversion does.
        mManager.mSlotModes.clear();
        mManager.mLoading.clear();

        ASSERT_NO_THROW(mManager.ConvertCurrentEditedPresetFromSingleToMulti(copy)) << copy;
        const PresetData& current = mManager.GetPresetState().mPresetData;
        EXPECT_EQ(current.mId.mMode, 1) << copy;
        EXPECT_EQ(current.mChildrenIds.at(1).mMode, 1) << copy;
        EXPECT_EQ(current.mChildrenIds.at(0).mMode, 0) << copy;
        // The list was emptied above, so it has to be brought back to one entry per child before
        // slot 2's parts can be put at index 1. Slot 1's entry stays empty.
        ASSERT_EQ(current.mGrandChildrenIds.size(), 2u) << copy;
        EXPECT_TRUE(current.mGrandChildrenIds[0].empty()) << copy;
        ASSERT_EQ(current.mGrandChildrenIds[1].size(), 2u) << copy;
        EXPECT_EQ(current.mGrandChildrenIds[1][1].mName, "Organ") << copy;
        EXPECT_EQ(mManager.mSlotModes, std::vector<int32_t>{2}) << copy;
        // With the flag, part 0's values go to part 1, from id 10 to 12 and from 11 to 13, and the
        // slot is marked as loading before the copy and released after it. Without it, neither
        // happens.
        if (copy) {
            EXPECT_EQ(parts.mValues[12], 0.1f);
            EXPECT_EQ(parts.mValues[13], 0.2f);
            EXPECT_EQ(mManager.mLoading, (std::vector<std::pair<bool, int32_t>>{{true, 2}, {false, 2}}));
        } else {
            EXPECT_EQ(parts.mValues[12], 0.7f);
            EXPECT_EQ(parts.mValues[13], 0.8f);
            EXPECT_TRUE(mManager.mLoading.empty());
        }
        EXPECT_EQ(parts.mValues[10], 0.1f) << copy;
        // Puts the selection back on the whole preset, so the next pass starts as the first one
        // did.
        mManager.SetSelectedSlot(0);
    }
}

TEST(StlUtils, JoinPutsTheSeparatorBetweenNeighbours)
{
    const std::vector<std::string> texts = {"a", "b", "c"};
    EXPECT_EQ(stlutils::join(", ", texts), "a, b, c");
    EXPECT_EQ(stlutils::join(", ", std::vector<std::string>{}), "");
    // A range whose end lies before its beginning is refused by an exception; walking it would run
    // past the end of the vector.
    EXPECT_THROW(stlutils::join(",", texts.end(), texts.begin()), std::invalid_argument);
}

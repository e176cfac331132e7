// The preset manager's own behaviour, on a wrapper that keeps its values in a map.
#include "CException.h"
#include "Preset/IPresetManager.h"
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace Norvane::JuceNorvaneLib;

namespace {

// Parameters 0..3: 0 and 1 of part 0, 2 and 3 of part 1, all of slot 0.
class MapWrapper : public IPresetParamWrapper {
  public:
    explicit MapWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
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
    std::string GetParamName(uint32_t id) override { return "P" + std::to_string(id % 2); }
    int32_t GetParameterChild(uint32_t id) override { return static_cast<int32_t>(id / 2); }
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {0, 1, 2, 3}; }

    std::map<uint32_t, float> mValues;
    int mApplied = 0;
};

class Manager : public IPresetManager {
  public:
    Manager()
    {
        auto wrapper = std::make_unique<MapWrapper>(*this);
        mWrapper = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    MapWrapper* mWrapper;
};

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
    const int applied = mManager.mWrapper->mApplied;
    EXPECT_FALSE(mManager.Load(nameless, 0));
    EXPECT_EQ(mManager.mWrapper->mApplied, applied);
    EXPECT_EQ(mManager.mWrapper->mValues[1], 0.9f);

    IPresetManager bare;
    EXPECT_THROW(bare.Load(preset, 0), Norvane::CException);
    EXPECT_THROW(bare.GetPresetBrowserController(), std::runtime_error);
}

TEST_F(ManagerTest, ModifiedMarkerAndNamesFollowTheEdits)
{
    PresetData host;
    host.mId = Named("Duo", 1, 1);
    host.mChildrenIds = {Named("Left", 5), Named("Right", 6, 1)};
    host.mGrandChildrenIds = {{}, {Named("Upper", 6), Named("Lower", 6)}};
    mManager.LoadPresetOnSlot(host, 0);
    EXPECT_EQ(mManager.GetModifiedMarker(), "");
    Names names;
    mManager.AddListener(&names);

    mManager.SetSlotPresetName("Renamed", 1);
    EXPECT_EQ(mManager.GetModifiedMarker(), "*");
    // Slot 2 in multi mode tells of the grandchild; a child out of range of the slot itself.
    mManager.NotifyChildSelected(2, 1);
    mManager.NotifyChildSelected(2, 7);
    mManager.SetChildPresetName("Bottom", 2, 1);
    ASSERT_EQ(names.mIds.size(), 4u);
    EXPECT_EQ(names.mIds[0], "Renamed");
    EXPECT_EQ(names.mIds[1], "Lower");
    EXPECT_EQ(names.mChildren[1], 1);
    EXPECT_EQ(names.mIds[2], "Right");
    EXPECT_EQ(names.mChildren[2], -1);
    EXPECT_EQ(mManager.GetPresetState().mPresetData.mGrandChildrenIds[1][1].mName, "Bottom");

    mManager.SetSelectedSlot(2);
    EXPECT_EQ(mManager.GetCurrentEditedId().mName, "Right");
    EXPECT_EQ(mManager.GetCurrentEditedChildrenIds().size(), 2u);
    mManager.RemoveListener(&names);
}

TEST_F(ManagerTest, CurrentIdBecomesAHostProductSlotOrStaysAMulti)
{
    mManager.SetCurrentPresetId(Named("Keys", 5), 1);
    const PresetData& current = mManager.GetPresetState().mPresetData;
    EXPECT_EQ(current.mId.mInstrumentId, 1);
    ASSERT_EQ(current.mChildrenIds.size(), 2u);
    EXPECT_EQ(current.mChildrenIds[0].mName, "Keys");
    EXPECT_EQ(current.mChildrenIds[1].mInstrumentId, 0);

    mManager.SetCurrentPresetId(Named("Multi", 1, 1), 1);
    EXPECT_EQ(current.mId.mName, "Multi");
    EXPECT_EQ(current.mChildrenIds.size(), 2u);
}

TEST_F(ManagerTest, SlotFormPresetReplacesOnlyItsSlot)
{
    PresetData single;
    single.mId = Named("Old", 5);
    single.mFloatValues["Cut"] = 0.3f;
    mManager.LoadPresetOnSlot(single, 0);

    PresetData slotTwo;
    slotTwo.mId = Named("New", 6);
    slotTwo.mFloatValues["Cut"] = 0.8f;
    ASSERT_TRUE(slotTwo.ConvertPresetToPolyvaultSlot(2, 2));
    mManager.LoadPresetOnSlot(slotTwo, 2);
    const PresetData& current = mManager.GetPresetState().mPresetData;
    EXPECT_EQ(current.mId.mInstrumentId, 1);
    ASSERT_EQ(current.mChildrenIds.size(), 2u);
    EXPECT_EQ(current.mChildrenIds[0].mInstrumentId, 0);
    EXPECT_EQ(current.mChildrenIds[1].mName, "New");
    EXPECT_EQ(current.mFloatValues.at("_Slot2_Cut"), 0.8f);
}

TEST_F(ManagerTest, UniqueNamesWithoutDatabaseAndNotificationsFromWorkers)
{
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
    EXPECT_EQ(names.mChanged, 0);
    for (int i = 0; i < 100 && names.mChanged == 0; ++i)
        Norvane::Test::RunDispatchLoopFor(10);
    EXPECT_EQ(names.mChanged, 1);
    mManager.RemoveListener(&names);
}

TEST_F(ManagerTest, PartsCopyAndResetThroughTheWrapper)
{
    mManager.mWrapper->mValues = {{0, 0.1f}, {1, 0.2f}, {2, 0.7f}, {3, 0.8f}};
    ASSERT_TRUE(mManager.CopyPresetChild(0, 1));
    EXPECT_EQ(mManager.mWrapper->mValues[2], 0.1f);
    EXPECT_EQ(mManager.mWrapper->mValues[3], 0.2f);
    ASSERT_TRUE(mManager.ResetPresetChild(0));
    EXPECT_EQ(mManager.mWrapper->mValues[0], 0.5f);
    EXPECT_EQ(mManager.mWrapper->mValues[2], 0.1f);
}

TEST(StlUtils, JoinPutsTheSeparatorBetweenNeighbours)
{
    const std::vector<std::string> texts = {"a", "b", "c"};
    EXPECT_EQ(stlutils::join(", ", texts), "a, b, c");
    EXPECT_EQ(stlutils::join(", ", std::vector<std::string>{}), "");
    EXPECT_THROW(stlutils::join(",", texts.end(), texts.begin()), std::invalid_argument);
}

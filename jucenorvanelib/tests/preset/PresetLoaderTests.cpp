// The preset loader over preset files in the data folder: the checks of a
// request, where a preset lands, the instruments-change detection, and the
// polls up to the one that applies the preset all the same.
#include "PresetTestSupport.h"

#include "MessageLoop.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetLoader.h"

#include <boost/filesystem.hpp>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Norvane::JuceNorvaneLib;
namespace fs = boost::filesystem;

namespace {

// Instrument ids. The host is the product with two slots: its presets list one child identifier
// per slot, and the other instruments are what fills them.
constexpr int32_t kHost = 1;
constexpr int32_t kTessaly = 3; // generation 3
constexpr int32_t kZephon = 5;
constexpr int32_t kOrrery = 6;

// Applies and stores nothing, so these tests look at the preset data handed to Load and not at
// parameter values. The loader still needs a wrapper to be installed for the manager's Load to
// work.
class ValueWrapper : public IPresetParamWrapper {
  public:
    explicit ValueWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    void ApplyParameter(const PresetData&, uint32_t) override {}
    void StoreParameter(PresetData&, uint32_t) override {}
    std::string GetParamName(uint32_t id) override { return "P" + std::to_string(id); }
    int32_t GetParameterChild(uint32_t) override { return 0; }
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {0}; }
};

// Answers the preload as told and records what the loader asks of it.
class LoaderManager : public IPresetManager {
  public:
    struct Loaded {
        PresetData mPreset;
        int32_t mSlot;
    };

    LoaderManager() { SetPresetParamWrapper(std::make_unique<ValueWrapper>(*this)); }

    // The slot is recorded before the answer is chosen, so refused calls count too. With mRefusals
    // at 3, three calls return false, the fourth returns true, and four slots are recorded.
    bool Preload(const PresetData& preset, int32_t slot) override
    {
        mPreloadSlots.push_back(slot);
        if (mRefusals > 0) {
            --mRefusals;
            return false;
        }
        return true;
    }
    // Records the call and passes it on, so the manager's current preset really changes and can be
    // checked afterwards.
    bool Load(const PresetData& preset, int32_t slot) override
    {
        mLoaded.push_back({preset, slot});
        return IPresetManager::Load(preset, slot);
    }
    void SetSelectedSlot(int32_t slot) override
    {
        mSelectedSlots.push_back(slot);
        IPresetManager::SetSelectedSlot(slot);
    }
    // Only counted: the test of the last poll uses it to show that the time-out is reported once.
    void PreloadTimedOut(const PresetData&, int32_t) override { ++mTimeOuts; }

    int mRefusals = 0;
    int mTimeOuts = 0;
    std::vector<int32_t> mPreloadSlots;
    std::vector<Loaded> mLoaded;
    std::vector<int32_t> mSelectedSlots;
};

// Keeps the slots whose identifier was reported as changed. The loader reports when it accepts a
// slot request, which lets the tests see this before the preset is applied.
class ModifiedSlots : public IPresetManager::IListener {
  public:
    void PresetChanged() override {}
    void PresetIdChanged(const PresetDataId&, int32_t slot, int32_t) override { mSlots.push_back(slot); }
    std::vector<int32_t> mSlots;
};

// Mode 0 is a single preset and mode 1 a multi.
PresetDataId Id(const std::string& name, int32_t instrument, int32_t mode = 0)
{
    PresetDataId id("Bank", name, "Pad", "Ann");
    id.mInstrumentId = instrument;
    id.mMode = mode;
    return id;
}

// The default version "3" passes the generation check for the instruments loaded below, so a test
// that is not about versions need not care.
PresetData Single(const std::string& name, int32_t instrument, const std::string& version = "3")
{
    PresetData preset;
    preset.mId = Id(name, instrument);
    preset.mId.mProductVersion = version;
    preset.mFloatValues = {{"Cutoff", 0.25f}};
    return preset;
}

// A host preset in multi mode. Child 0 belongs to slot 1 and child 1 to slot 2, and the values of
// a slot carry its prefix: "_Slot2_Cutoff" is Cutoff of the second child. The grandchildren list
// has one empty entry per child.
PresetData Multi(const std::string& name, int32_t first, int32_t second)
{
    PresetData preset;
    preset.mId = Id(name, kHost, 1);
    preset.mId.mProductVersion = "3.2.0.1509";
    preset.mChildrenIds = {Id("Left", first), Id("Right", second)};
    preset.mGrandChildrenIds.assign(2, {});
    preset.mFloatValues = {{"Gain", 0.5f}, {"_Slot1_Cutoff", 0.3f}, {"_Slot2_Cutoff", 0.7f}};
    return preset;
}

class Loader : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A subfolder of the real presets folder, so that clearing it before and after a test
        // leaves other presets alone.
        mRoot = GetPresetsFolder() + "/loader";
        fs::remove_all(mRoot);
        mManager.AddListener(&mModified);
    }
    void TearDown() override
    {
        // The listener is declared after the manager and so is destroyed before it; it must be
        // taken off first, or the manager would keep a pointer to a dead object.
        mManager.RemoveListener(&mModified);
        fs::remove_all(mRoot);
    }

    // The preset's file in the data folder, at <root>/<product>/User/<pack>/<name>.
    std::string Write(const PresetData& preset)
    {
        const std::string path = mRoot + "/" + std::to_string(preset.mId.mInstrumentId) + "/User/" +
                                 preset.mId.mPack + "/" + preset.mId.mName;
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
        return path;
    }
    PresetLoader& L() { return mManager.GetLoader(); }
    // Sets the starting point directly in the manager. This does not pass through Load, so mLoaded
    // stays empty, and the change reports it causes are cleared so that later ones belong to the
    // loader.
    void MakeCurrent(const PresetData& preset)
    {
        mManager.LoadPresetOnSlot(preset, 0);
        mModified.mSlots.clear();
    }
    // Nothing is pending, and a poll (a timer still running) applies nothing.
    void ExpectNothingPending(const std::string& what)
    {
        EXPECT_FALSE(L().HasPendingPreset()) << what;
        EXPECT_EQ(L().GetPathToLoad(), "") << what;
        EXPECT_EQ(L().GetPendingSlot(), 0) << what;
        // Earlier requests may have left records, so the counts are compared before and after the
        // extra poll instead of being expected to be zero.
        const size_t loads = mManager.mLoaded.size();
        const size_t preloads = mManager.mPreloadSlots.size();
        L().Step();
        EXPECT_EQ(mManager.mLoaded.size(), loads) << what;
        EXPECT_EQ(mManager.mPreloadSlots.size(), preloads) << what;
        EXPECT_FALSE(L().IsWaiting()) << what;
    }

    // Declared first, so JUCE's message handling exists before the manager and its loader timer
    // and is torn down after them.
    juce::ScopedJuceInitialiser_GUI mJuce;
    PresetTest::LogCapture mLog;
    LoaderManager mManager;
    ModifiedSlots mModified;
    std::string mRoot;
};

} // namespace

TEST_F(Loader, TheVersionOfThePresetIsCheckedAgainstItsProductsGeneration)
{
    // Only the number before the first dot is compared with the generation. For kTessaly,
    // generation 3, "3.9.9" passes and "4.0.1" is refused with 2, while "7" and "" have no dot and
    // pass. "x.1" and ".1" have no number there and "99999999999.0" does not fit an int: these are
    // refused with 2 as well, but with an error record. Id 40 takes major 0 and refuses 1.
    struct Case {
        int32_t mInstrument;
        const char* mVersion;
        int mResult;
        bool mErrorRecord;
    } cases[] = {
        {kTessaly, "4.0.1", 2, false}, {kTessaly, "3.9.9", 0, false},  {kTessaly, "7", 0, false},
        {kTessaly, "", 0, false},      {40, "1.0", 2, false},          {40, "0.1", 0, false},
        {kTessaly, "x.1", 2, true},    {kTessaly, ".1", 2, true},      {kTessaly, "99999999999.0", 2, true},
        {kHost, "3.2.0.1509", 0, false}, {kHost, "4.0", 2, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.mInstrument) + " " + c.mVersion;
        // Cleared for each case, so the count below belongs to this request alone.
        mLog.Clear();
        const std::string path = Write(Single("V", c.mInstrument, c.mVersion));
        EXPECT_EQ(L().InitPresetToLoad(0, path, 0, 0, 1), c.mResult) << what;
        EXPECT_EQ(mLog.Count("Error while checking if the current plugin's version is compatible with the "
                             "preset's version"),
                  c.mErrorRecord ? 1u : 0u)
            << what;
        if (c.mErrorRecord)
            EXPECT_TRUE(mLog.Contains("PresetLoader.cpp:") &&
                        mLog.Contains(" [ Norvane::JuceNorvaneLib::PresetLoader::InitPresetToLoad ] Error while"))
                << mLog.All();
        // An accepted case stays pending into the next one, so a refusal that follows also shows
        // that the earlier preset is dropped.
        if (c.mResult != 0)
            ExpectNothingPending(what);
        else
            EXPECT_TRUE(L().HasPendingPreset()) << what;
    }
}

TEST_F(Loader, FilesThatDoNotOpenOrDoNotReadAreRefusedAndLeaveNothingPending)
{
    MakeCurrent(Multi("Duo", kTessaly, kZephon));
    const std::string garbage = mRoot + "/3/User/Bank/Garbage";
    PresetTest::WriteBytes(garbage, "not a preset at all");
    const std::string missing = mRoot + "/3/User/Bank/Missing";
    // The result tells the two failures apart: 1 when the path does not open, which includes an
    // empty path for the whole preset, and 2 when something is there but is no preset, such as a
    // folder or garbage.
    struct Case {
        int32_t mSlot;
        std::string mPath;
        int mResult;
    } cases[] = {
        {0, missing, 1}, {2, missing, 1}, {0, "", 1}, {0, mRoot, 2}, {0, garbage, 2}, {1, garbage, 2},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.mSlot) + " " + c.mPath;
        // A request that waits for its engines comes first: the refused one replaces it.
        mManager.mRefusals = 1;
        ASSERT_EQ(L().InitPresetToLoad(0, Write(Single("Waiting", kZephon)), 0, kHost, 1), 0);
        // This poll uses up the one refusal, so the next preload would succeed. The poll made by
        // ExpectNothingPending would therefore apply the waiting preset if the refused request had
        // not removed it.
        L().Step();
        ASSERT_TRUE(L().IsWaiting());
        EXPECT_EQ(L().InitPresetToLoad(c.mSlot, c.mPath, 0, kHost, 1), c.mResult) << what;
        ExpectNothingPending(what);
    }
    EXPECT_TRUE(mManager.mLoaded.empty());
    // Neither slot was touched.
    EXPECT_EQ(mManager.GetSlotPresetIds()[1].mName, "Right");
}

TEST_F(Loader, ASlotRequestWithoutAPathEmptiesThatSlot)
{
    MakeCurrent(Multi("Duo", kTessaly, kZephon));
    // An empty path is an error for slot 0 but means "clear this slot" for slot 1 or 2. The
    // pending preset is then the current one with that slot taken out.
    ASSERT_EQ(L().InitPresetToLoad(2, "", 0, kHost, 1), 0);
    ASSERT_TRUE(L().HasPendingPreset());
    const PresetData& pending = L().GetPendingPreset();
    EXPECT_EQ(pending.mId.mName, "Duo");
    ASSERT_EQ(pending.mChildrenIds.size(), 2u);
    EXPECT_EQ(pending.mChildrenIds[0].mName, "Left");
    // The emptied slot keeps its place as a default identifier, since the position in the list is
    // what ties a child to its slot.
    EXPECT_EQ(pending.mChildrenIds[1], PresetDataId());
    EXPECT_EQ(pending.mFloatValues.count("_Slot2_Cutoff"), 0u);
    EXPECT_EQ(pending.mFloatValues.count("_Slot1_Cutoff"), 1u);
    // The listener hears of the slot when the request is accepted, before a poll has applied
    // anything.
    EXPECT_EQ(mModified.mSlots, std::vector<int32_t>{2});

    L().Step();
    ASSERT_EQ(mManager.mLoaded.size(), 1u);
    EXPECT_EQ(mManager.mLoaded[0].mSlot, 2);
    EXPECT_EQ(mManager.mPreloadSlots, std::vector<int32_t>{2});
    // A slot load does not make the whole preset come from a file, so no path is recorded.
    EXPECT_EQ(L().GetLoadedPresetPath(), "");

    // A current preset without that slot has nothing to empty.
    MakeCurrent(Single("Alone", kTessaly));
    // A single preset lists no children, so there is no slot 1 to clear and the request fails with
    // 1.
    EXPECT_EQ(L().InitPresetToLoad(1, "", 0, kHost, 1), 1);
    ExpectNothingPending("single");
}

TEST_F(Loader, APresetLandsOnItsSlotByRequestHotSwapAndHostProduct)
{
    const std::string single = Write(Single("Lead", kZephon));
    const std::string multi = Write(Multi("Duo", kTessaly, kZephon));
    // How the target slot is chosen: a slot in the request wins over the hot swap slot, so slot 1
    // with hot swap 2 gives 1. Hot swap counts only for slot 0 with a preset that is not the
    // host's own. Without either, the single is wrapped into a host preset as its first child.
    // When the host product is not kHost, the preset stays as it is, without children.
    struct Case {
        const char* mWhat;
        int32_t mSlot;
        std::string mPath;
        uint32_t mHotSwap;
        int32_t mHostProduct;
        int32_t mSlotToLoad;
        int32_t mInstrument; // of the pending preset
        int32_t mMode;
        int32_t mChildWithPreset; // -1: none
        std::vector<int32_t> mModifiedSlots;
    } cases[] = {
        {"whole, host", 0, single, 0, kHost, 0, kHost, 0, 0, {}},
        {"hot swap", 0, single, 2, kHost, 2, kHost, 1, 1, {0}},
        {"slot request", 1, single, 2, kHost, 1, kHost, 1, 0, {1}},
        {"host preset", 0, multi, 2, kHost, 0, kHost, 1, -1, {}},
        {"other product", 0, single, 0, kTessaly, 0, kZephon, 0, -1, {}},
    };
    for (const Case& c : cases) {
        mModified.mSlots.clear();
        ASSERT_EQ(L().InitPresetToLoad(c.mSlot, c.mPath, c.mHotSwap, c.mHostProduct, 1), 0) << c.mWhat;
        const PresetData& pending = L().GetPendingPreset();
        EXPECT_EQ(L().GetPendingSlot(), c.mSlotToLoad) << c.mWhat;
        EXPECT_EQ(pending.mId.mInstrumentId, c.mInstrument) << c.mWhat;
        EXPECT_EQ(pending.mId.mMode, c.mMode) << c.mWhat;
        if (c.mChildWithPreset >= 0) {
            ASSERT_EQ(pending.mChildrenIds.size(), 2u) << c.mWhat;
            EXPECT_EQ(pending.mChildrenIds[static_cast<size_t>(c.mChildWithPreset)].mName, "Lead") << c.mWhat;
            // Children count from 0 and slots from 1, so child 1 has its values under "_Slot2_".
            // Finding Cutoff there shows that the values were renamed along with the identifier.
            const std::string prefix = "_Slot" + std::to_string(c.mChildWithPreset + 1) + "_";
            EXPECT_EQ(pending.mFloatValues.count(prefix + "Cutoff"), 1u) << c.mWhat;
        }
        EXPECT_EQ(mModified.mSlots, c.mModifiedSlots) << c.mWhat;
        EXPECT_EQ(L().GetPathToLoad(), c.mPath) << c.mWhat;
    }

    // The path of a whole preset is kept once it is applied, and forgotten when
    // the next whole-preset request is accepted; a slot load keeps it.
    ASSERT_EQ(L().InitPresetToLoad(0, multi, 0, kHost, 1), 0);
    L().Step();
    EXPECT_EQ(L().GetLoadedPresetPath(), multi);
    ASSERT_EQ(L().InitPresetToLoad(1, single, 0, kHost, 1), 0);
    L().Step();
    EXPECT_EQ(L().GetLoadedPresetPath(), multi);
    // No poll follows this request: the old path has to go on acceptance, not when the new preset
    // is applied.
    ASSERT_EQ(L().InitPresetToLoad(0, single, 0, kHost, 1), 0);
    EXPECT_EQ(L().GetLoadedPresetPath(), "");
}

TEST_F(Loader, InstrumentsChangeWhenTheRequestPutsOtherInstrumentsOnItsSlots)
{
    const PresetData current = Multi("Now", kTessaly, kZephon);
    // A slot request is compared with that slot alone: kTessaly put on slot 2 is a change although
    // slot 1 already holds it. A current preset without slots counts as different, and a product
    // other than the host never reports a change.
    struct Case {
        const char* mWhat;
        PresetData mPreset;
        int32_t mSlot;
        int32_t mHostProduct;
        bool mCurrentIsMulti;
        bool mChange;
    } cases[] = {
        {"same pair", Multi("Same", kTessaly, kZephon), 0, kHost, true, false},
        {"second differs", Multi("Other", kTessaly, kOrrery), 0, kHost, true, true},
        {"slot 1 same", Single("One", kTessaly), 1, kHost, true, false},
        {"slot 1 other", Single("One", kOrrery), 1, kHost, true, true},
        {"slot 2 same", Single("Two", kZephon), 2, kHost, true, false},
        {"slot 2 other", Single("Two", kTessaly), 2, kHost, true, true},
        {"current has no slots", Multi("Same", kTessaly, kZephon), 0, kHost, false, true},
        {"not the host product", Single("Solo", kOrrery), 0, kOrrery, true, false},
    };
    for (const Case& c : cases) {
        MakeCurrent(c.mCurrentIsMulti ? current : Single("Now", kTessaly));
        // Slot 2 is selected first because a change moves the selection back to 0. The record is
        // then cleared, so that one entry means the loader's call and none means the selection was
        // left alone.
        mManager.SetSelectedSlot(2);
        mManager.mSelectedSlots.clear();
        ASSERT_EQ(L().InitPresetToLoad(c.mSlot, Write(c.mPreset), 0, c.mHostProduct, 1), 0) << c.mWhat;
        EXPECT_EQ(L().IsInstrumentsChange(), c.mChange) << c.mWhat;
        EXPECT_EQ(mManager.GetSelectedSlot(), c.mChange ? 0 : 2) << c.mWhat;
        EXPECT_EQ(mManager.mSelectedSlots.size(), c.mChange ? 1u : 0u) << c.mWhat;
    }
}

TEST_F(Loader, TheSixHundredthPollAppliesAPresetWhosePreloadNeverSucceeds)
{
    const std::string path = Write(Multi("Late", kTessaly, kZephon));
    // More refusals than polls, so the preload cannot succeed within this test.
    mManager.mRefusals = 100000;
    ASSERT_EQ(L().InitPresetToLoad(0, path, 0, kHost, 1), 0);
    // Polls made by hand; no message loop runs here, so the timer adds none. This makes 599 polls,
    // each refused and counted.
    for (int i = 0; i < PresetLoader::kMaxPreloadCalls; ++i)
        L().Step();
    EXPECT_TRUE(mManager.mLoaded.empty());
    EXPECT_TRUE(L().IsWaiting());
    EXPECT_EQ(L().GetPreloadWaitCount(), 599u);
    EXPECT_EQ(mLog.Count("Preload takes too much time to succeed"), 0u);

    L().Step();
    // The 600th poll does not ask for the preload again, so the number of calls stays at 599. It
    // reports the time-out and loads the preset anyway.
    EXPECT_EQ(mManager.mPreloadSlots.size(), 599u);
    ASSERT_EQ(mManager.mLoaded.size(), 1u);
    EXPECT_EQ(mManager.mLoaded[0].mPreset.mId.mName, "Late");
    EXPECT_EQ(mManager.mTimeOuts, 1);
    EXPECT_EQ(mLog.Count("Preload takes too much time to succeed"), 1u);
    EXPECT_TRUE(mLog.Contains(" [ Norvane::JuceNorvaneLib::PresetLoader::Step ] Preload takes too much time"));
    EXPECT_EQ(L().GetPreloadWaitCount(), 0u);
    EXPECT_FALSE(L().IsWaiting());
    EXPECT_EQ(L().GetLoadedPresetPath(), path);
    EXPECT_EQ(mManager.GetCurrentPresetId().mName, "Late");
    // The preset was given up by the loader once applied, so a late poll must not load it a second
    // time.
    L().Step();
    EXPECT_EQ(mManager.mLoaded.size(), 1u);
}

TEST_F(Loader, EveryAcceptedRequestWaitsItsOwnSixHundredPolls)
{
    mManager.mRefusals = 100000;
    ASSERT_EQ(L().InitPresetToLoad(0, Write(Multi("First", kTessaly, kZephon)), 0, kHost, 1), 0);
    for (int i = 0; i < 400; ++i)
        L().Step();
    // The two requests get 400 polls each, 800 together. If the count went on from the first
    // request, the second would time out at its 200th poll; acceptance must set it back to 0.
    ASSERT_EQ(L().InitPresetToLoad(0, Write(Multi("Second", kTessaly, kZephon)), 0, kHost, 1), 0);
    EXPECT_EQ(L().GetPreloadWaitCount(), 0u);
    for (int i = 0; i < 400; ++i)
        L().Step();
    EXPECT_TRUE(mManager.mLoaded.empty());
    EXPECT_EQ(mManager.mTimeOuts, 0);

    // The preload succeeds: the second preset is applied, once.
    mManager.mRefusals = 0;
    L().Step();
    ASSERT_EQ(mManager.mLoaded.size(), 1u);
    EXPECT_EQ(mManager.mLoaded[0].mPreset.mId.mName, "Second");
    EXPECT_EQ(L().GetPreloadWaitCount(), 0u);
}

TEST_F(Loader, ThePollsRunOnTheTimerUntilThePreloadSucceeds)
{
    // Three refusals and one success make the four preload calls checked below. The first poll is
    // made by hand and the other three must come from the timer.
    mManager.mRefusals = 3;
    ASSERT_EQ(L().InitPresetToLoad(0, Write(Multi("Timed", kTessaly, kZephon)), 0, kHost, 1), 0);
    ASSERT_TRUE(L().HasPendingPreset());
    L().Step();
    EXPECT_TRUE(L().IsWaiting());
    // Timer callbacks are delivered by the message loop, so it has to run here; the limit keeps a
    // loader that never finishes from hanging the test.
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return !L().IsWaiting(); }, 5000));
    EXPECT_EQ(mManager.mPreloadSlots.size(), 4u);
    ASSERT_EQ(mManager.mLoaded.size(), 1u);
    // The number of refused calls is still readable after success, unlike the wait count, which
    // goes back to 0.
    EXPECT_EQ(L().GetRefusedCalls(), 3);

    // A preset without a bank is accepted but is not pending: the caller makes no poll.
    PresetData bankless = Single("Nameless", kZephon);
    bankless.mId.mPack.clear();
    // The file lies directly under User, with no bank folder, and the last argument of the request
    // is 0 here, where the other requests in these tests pass 1.
    const std::string path = mRoot + "/5/User/Loose";
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(path, bankless));
    EXPECT_EQ(L().InitPresetToLoad(0, path, 0, kHost, 0), 0);
    EXPECT_FALSE(L().HasPendingPreset());
}

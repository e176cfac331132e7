// The processor-library manager loading the test processor libraries from the
// product's folders, creating engines on slots and binding their parameters.
#include "ManagerFixture.h"

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

using namespace EngineTests;
using namespace Norvane::WrapperLib;
using Kind = TP::EventKind;

TEST_F(PlugInsManagerTest, LoadsEveryLibraryOnceAndPutsTheMainEngineOnSlotZero)
{
    // The order gives the processor ids: 0 for the main library, then 1 and 2.
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}, {"TestProcL1", false}});
    // Init comes before loading: it takes the owner and fixes the number of slots.
    ASSERT_TRUE(Manager().Init(&mOwner));
    EXPECT_EQ(Manager().GetSlotCount(), 3u);
    ASSERT_TRUE(Manager().LoadAllPlugIns());

    const std::string full = TestProcessorDir() + "/TestProcL3B32.so";
    EXPECT_TRUE(mLog.Has("process", "notice", "Loading PlugIn " + full + "..."));
    for (const char* record : {"Loaded.", "Factory Create Ptr found.", "Factory loaded", " -- Version : 1.0.3",
                               " -- Vendor  : Norvane Test", " -- Name    : TestProcL3B32"})
        EXPECT_TRUE(mLog.Has("process", "info", record)) << record;
    EXPECT_TRUE(mLog.Has(" -- Name    : TestProcL3B44"));
    EXPECT_TRUE(mLog.Has("parameters", "notice", "[XML] Binding between vst3 and engine parameters OK"));
    // Three factories exist but just one engine so far. The other processors stay without an
    // engine until they are placed on a slot.
    EXPECT_EQ(mRecorder.Count(Kind::FactoryCreated), 3u);

    ASSERT_NE(Manager().GetPlugInHandler(0), nullptr);
    EXPECT_EQ(Manager().GetPlugInHandler(0)->GetName(), "TestProcL3B32");
    EXPECT_TRUE(Manager().GetPlugInHandler(0)->IsInitialized());
    EXPECT_EQ(Manager().GetProcessorIdForSlot(0), 0);
    // An empty slot is reported as processor -1 and a null handler.
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), -1);
    EXPECT_EQ(Manager().GetPlugInHandler(1), nullptr);
    // This is the block of the main engine on slot 0.
    EXPECT_EQ(Manager().GetLatencySamples(), 32u);

    // The calling order up to the first block.
    std::vector<Kind> order;
    // The events of three libraries are recorded together, so they are filtered down to the main
    // one.
    for (const TP::Event& e : mRecorder.Events())
        if (std::string(e.mLibrary) == "TestProcL3B32")
            order.push_back(e.mKind);
    // The block size has to be asked for before Setup, because an unusable answer stops the
    // set-up.
    const std::vector<Kind> expected = {Kind::FactoryCreated, Kind::EngineCreated, Kind::Initialize, Kind::GetBlockSize,
                                        Kind::Setup};
    EXPECT_EQ(order, expected);

    // Drops the records of the first load, so the message checked next must come from the second
    // call.
    mLog.Clear();
    // A repeated load counts as success although it logs an error. The factory count of 3 shows
    // that nothing was loaded again.
    EXPECT_TRUE(Manager().LoadAllPlugIns());
    EXPECT_TRUE(mLog.Has("internal", "error", "Plugins already loaded, no need to reload"));
    EXPECT_EQ(mRecorder.Count(Kind::FactoryCreated), 3u);
}

TEST_F(PlugInsManagerTest, SlotCountFollowsTheNumberOfProcessors)
{
    Declare({{"TestProcL3B32", true}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    // One processor gives one slot, so the main engine has the only place.
    EXPECT_EQ(Manager().GetSlotCount(), 1u);
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // The arguments are processor id, slot and product id. Slot 1 does not exist here, although
    // the processor does.
    EXPECT_FALSE(Manager().CreateProcessorOnSlot(0, 1, 0));
    EXPECT_TRUE(mLog.Has("process", "error", "invalid processor slot id:1 (mSlotIdToProcessorIdCache Size:1)"));
    // Needed before the next Init, which is refused while factories are still loaded.
    Manager().Clear();

    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}, {"TestProcL2B32", false}, {"TestProcL1", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    // Four processors still give three slots: the number of slots does not grow beyond that.
    EXPECT_EQ(Manager().GetSlotCount(), 3u);
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // A fourth processor is loaded and can go to any of the three slots.
    EXPECT_TRUE(Manager().CreateProcessorOnSlot(3, 2, 0));
    EXPECT_EQ(Manager().GetPlugInHandler(2)->GetName(), "TestProcL1");
}

// A content path that cannot be served, whether factory creation is made to fail, and the text the
// log must contain for it.
struct LoadFailureCase {
    const char* mContentPath;
    bool mFactoryFails;
    const char* mRecord;
};

class PlugInsManagerLoadFailure : public PlugInsManagerTest, public ::testing::WithParamInterface<LoadFailureCase> {};

// A library that cannot serve leaves a null factory: the others load, the
// result is false and no slot can receive that processor.
TEST_P(PlugInsManagerLoadFailure, IsLoggedAndItsProcessorCannotBePlaced)
{
    const LoadFailureCase c = GetParam();
    {
        // Creates a file that exists but is no library, so the search finds it and the loading
        // itself fails. The inner scope closes the file before the manager reads it.
        std::ofstream notALibrary(TestProcessorDir() + "/NotALibrary.so");
        notALibrary << "not a library\n";
    }
    // The ids must match the positions in the list, or Init refuses it before loading is tried.
    std::vector<ProcessorDescriptor> list = {{ContentPath("TestProcL3B32"), "Main", 0, true},
                                             {c.mContentPath, "Broken", 1, false}};
    ProcessorDescriptors::GetInstance().Reset(list);
    // This switch acts on the main library as well, so in that case slot 0 gets no engine. The
    // last check of the test is skipped for it.
    mRecorder.Control().mFactoryFails = c.mFactoryFails;

    ASSERT_TRUE(Manager().Init(&mOwner));
    // One unusable library makes the overall result false, even though loading went on with the
    // others.
    EXPECT_FALSE(Manager().LoadAllPlugIns());
    EXPECT_TRUE(mLog.Has("process", "error", c.mRecord)) << c.mRecord;
    EXPECT_TRUE(mLog.Has("internal", "error", "could not load the engine "));
    EXPECT_TRUE(mLog.Has("[LOG] ## processor_name.c_str() = Broken"));
    EXPECT_TRUE(mLog.Has(std::string("[LOG] ## libPath.c_str() = ") + c.mContentPath));

    EXPECT_FALSE(Manager().CreateProcessorOnSlot(1, 1, 0));
    // The refused processor must not be recorded for the slot either, or the slot would claim an
    // engine it does not have.
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), -1);
    if (!c.mFactoryFails) {
        EXPECT_NE(Manager().GetPlugInHandler(0), nullptr); // the main library still loaded
    }
}

// The first four cases fail one stage later each: finding the file, loading it, finding its
// export, creating the factory. The other four are refused by path alone: a leading .., an
// absolute path, a drive letter, and a .. further in that climbs out.
INSTANTIATE_TEST_SUITE_P(
    Libraries, PlugInsManagerLoadFailure,
    ::testing::Values(
        LoadFailureCase{"testprocessors\\Missing.dll", false, "unable to find lib: testprocessors/Missing.so"},
        LoadFailureCase{"testprocessors\\NotALibrary.dll", false, "Library not loaded - Path = "},
        LoadFailureCase{"testprocessors\\TestProcNoExport.dll", false, "Factory Create Error : "},
        LoadFailureCase{"testprocessors\\TestProcL3B44.dll", true, "ERROR : Factory could not be created"},
        LoadFailureCase{"..\\testprocessors\\TestProcL3B44.dll", false,
                        "library path outside the product folders refused: ..\\testprocessors\\TestProcL3B44.dll"},
        LoadFailureCase{"/usr/lib/TestProcL3B44.so", false,
                        "library path outside the product folders refused: /usr/lib/TestProcL3B44.so"},
        LoadFailureCase{"C:\\Norvane\\TestProcL3B44.dll", false,
                        "library path outside the product folders refused: C:\\Norvane\\TestProcL3B44.dll"},
        LoadFailureCase{"testprocessors\\..\\..\\TestProcL3B44.dll", false,
                        "library path outside the product folders refused: "}));

// A library the content names but the bundle lacks is not taken from the
// product's data folder nor from the working folder, where users write.
TEST_F(PlugInsManagerTest, NoLibraryIsLoadedFromTheDataFolderOrTheWorkingFolder)
{
    namespace bfs = boost::filesystem;
    // The data folder asked for below belongs to the process, not to this test, so what is copied
    // there has to be removed at the end.
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const bfs::path scratch = bfs::path(TestProcessorDir()).parent_path() / "planted-scratch";
    const bfs::path work = scratch / "work";
    const bfs::path marker = scratch / "planted-loaded";
    // A marker left by an interrupted run would fail the check at the end.
    bfs::remove_all(scratch);
    // The library gets the marker's path through the environment. The test takes a file at that
    // path as proof that the library's code ran.
    setenv("PV_PLANTED_MARKER", marker.c_str(), 1);
    const std::string name = "testprocessors/PlantedProcessor.so";
    // The three places are the data folder, its resources subfolder and the working folder. The
    // content names the same relative path in each of them.
    const std::vector<bfs::path> planted = {bfs::path(resources.GetProductDataFolder()) / name,
                                            bfs::path(resources.GetProductDataFolder()) / "resources" / name,
                                            work / name};
    for (const bfs::path& path : planted) {
        bfs::create_directories(path.parent_path());
        bfs::copy_file(NV_PLANTED_LIB_PATH, path, bfs::copy_options::overwrite_existing);
    }
    // The working folder belongs to the whole process, so it is remembered for the tests that
    // follow.
    const bfs::path previous = bfs::current_path();
    bfs::current_path(work);

    std::vector<ProcessorDescriptor> list = {{ContentPath("TestProcL3B32"), "Main", 0, true},
                                             {"testprocessors\\PlantedProcessor.dll", "Planted", 1, false}};
    ProcessorDescriptors::GetInstance().Reset(list);
    ASSERT_TRUE(Manager().Init(&mOwner));
    EXPECT_FALSE(Manager().LoadAllPlugIns());
    EXPECT_TRUE(mLog.Has("process", "error", "unable to find lib: testprocessors/PlantedProcessor.so"));
    // The refused library must not stop the main engine from being created.
    EXPECT_NE(Manager().GetPlugInHandler(0), nullptr);

    // Left before the scratch folder is removed, because the working folder lies inside it.
    bfs::current_path(previous);
    unsetenv("PV_PLANTED_MARKER");
    EXPECT_FALSE(bfs::exists(marker));
    // Two of the copies lie in the data folder, outside scratch, and would stay behind for later
    // runs.
    for (const bfs::path& path : planted)
        bfs::remove(path);
    bfs::remove_all(scratch);
}

TEST_F(PlugInsManagerTest, FailureTextsOfTheLoaderAndTheSlots)
{
    // The loader is called directly here, without a manager, to see its messages with the full
    // path.
    Norvane::DynamicLibrary library;
    EXPECT_EQ(LoadProcessorFactory(library, TestProcessorDir() + "/Nowhere.so"), nullptr);
    EXPECT_TRUE(mLog.Has("process", "error", "Library not found - Path = " + TestProcessorDir() + "/Nowhere.so"));
    EXPECT_EQ(LoadProcessorFactory(library, TestLibraryPath("TestProcNoExport")), nullptr);
    EXPECT_TRUE(mLog.Has("Factory Create Error : ") && mLog.Has("GetProcessorFactory"));
    // The same object served both attempts. Whatever it still holds is released before the manager
    // part begins.
    library.Unload();

    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    EXPECT_FALSE(Manager().CreateProcessorOnSlot(0, 0, 0)); // before Init: no owner
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());

    // Two processors give three slots, 0 to 2, so 3 is the first invalid one.
    EXPECT_FALSE(Manager().CreateProcessorOnSlot(1, 3, 0));
    EXPECT_TRUE(mLog.Has("process", "error", "invalid processor slot id:3"));
    // The slot is valid here and the processor is not, which gives a different message.
    EXPECT_FALSE(Manager().CreateProcessorOnSlot(7, 1, 0));
    EXPECT_TRUE(mLog.Has("process", "error", "invalid processorid 7 for mPlugInFactories"));
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), -1); // a refused id is not recorded
    // Cleared so that the two messages counted below come from the two queries on slot 3.
    mLog.Clear();
    EXPECT_EQ(Manager().GetProcessorIdForSlot(3), -1);
    EXPECT_EQ(Manager().GetPlugInHandler(3), nullptr);
    EXPECT_EQ(mLog.Find("invalid processor slot id").size(), 2u);
    // Ids 0 and 1 are declared, so 2 is the first id past the end.
    EXPECT_FALSE(Manager().LoadPlugIn(2));
    EXPECT_TRUE(mLog.Has("process", "error", "invalid processor id"));
    // Slot 4 is refused by a check of its own, before any table is looked up for it.
    EXPECT_FALSE(Manager().InitBindingParamId(0, 4, 0, *mTables[0]));
    EXPECT_TRUE(mLog.Has("parameters", "error", "InitBindingParamId: slot id out of range: 4"));

    // Emptying an empty slot succeeds and keeps it empty.
    EXPECT_TRUE(Manager().CreateProcessorOnSlot(-1, 2, 0));
    EXPECT_EQ(Manager().GetProcessorIdForSlot(2), -1);
}

TEST_F(PlugInsManagerTest, InconsistentDescriptorsAreRefused)
{
    // The second descriptor carries id 5 at position 1. Ids serve as positions in the list, so the
    // two must agree.
    ProcessorDescriptors::GetInstance().Reset(
        {{ContentPath("TestProcL3B32"), "A", 0, true}, {ContentPath("TestProcL3B44"), "B", 5, false}});
    EXPECT_FALSE(Manager().Init(&mOwner));
    EXPECT_TRUE(mLog.Has("description", "error", "one of the processor is bad"));

    Declare({{"TestProcL3B32", true}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // A second Init over loaded factories.
    EXPECT_FALSE(Manager().Init(&mOwner));
    EXPECT_TRUE(mLog.Has("description", "error", "twice the same "));
    EXPECT_TRUE(mLog.Has("[LOG] ## desc.mProcessorId = 0"));
    // The error comes with a listing of the descriptors, starting with index 0.
    EXPECT_TRUE(
        mLog.Has(" ProcessorDescriptor state:\n ProcessorDescriptor idx0 Type:testprocessors\\TestProcL3B32.dll"));
}

// The slot's descriptors are bound by engine name and receive their current
// values: host values normalized, discrete ones scaled, internal data as bytes.
TEST_F(PlugInsManagerTest, BindsDescriptorsByEngineNameAndPushesTheirValues)
{
    // Two processors are declared, but just the main one gets an engine. That leaves descriptor 2,
    // which belongs to processor 1, without a partner.
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    InstrumentParamDesc& table = *mTables[0];
    table.AddDescriptor(EngineParam("Volume", "Gain", 0), false); // 0
    ParamDescriptor mode = EngineParam("Character", "Mode", 0);   // 1
    mode.mDiscrete = true;
    mode.mValueNames = {"soft", "medium", "hard"};
    // The processor values run parallel to the names: soft is 0, medium 2, hard 5.
    mode.mDiscreteProcessorValues = {0, 2, 5};
    table.AddDescriptor(mode, false);
    // Gain exists in the main engine too. The processor index has to keep this descriptor from
    // being bound to it, which the -1 below confirms.
    table.AddDescriptor(EngineParam("Other", "Gain", 1), false); // 2: another processor's
    ParamDescriptor streamed = EngineParam("Level", "Twin", 0);  // 3
    streamed.mHasStream = true;
    streamed.mEngineListener = true;
    table.AddDescriptor(streamed, false);
    ParamDescriptor quiet = EngineParam("Quiet", "Work", 0); // 4: bound, not pushed
    // The flag stops the initial push but not the binding, so this descriptor must get an engine
    // id and send nothing.
    quiet.SetFlag(kFlagIgnoreOnLoad, true);
    table.AddDescriptor(quiet, false);
    ParamDescriptor blob = EngineParam("Shape", "Blob", 0); // internal 0
    // Gives the blob its size without content. The bytes that reach the engine come from the
    // owner's mData.
    blob.mData.SetData(nullptr, TP::kBlobSize);
    table.AddInternalDescriptor(blob);
    table.AddInternalDescriptor(EngineParam("Hidden", "", 0)); // internal 1: no engine name

    // Keys are global ids; on slot 0 they equal the descriptor index. Descriptors 1 and 0 get
    // values, the others read as 0.
    mOwner.mVstValues[0] = 0.25f;
    mOwner.mVstValues[1] = 0.5f;
    // 0x80000000 addresses the first internal descriptor of slot 0, the blob. The high bit keeps
    // internal ids apart from those of the ordinary descriptors.
    mOwner.mData[0x80000000u] = {9, 8, 7, 6};

    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());

    EXPECT_EQ(table.GetDescriptor(0).mEngineParamId, static_cast<int32_t>(TP::kGainId));
    EXPECT_EQ(table.GetDescriptor(1).mEngineParamId, static_cast<int32_t>(TP::kModeId));
    EXPECT_EQ(table.GetDescriptor(2).mEngineParamId, -1);
    // The engine has two parameters named Twin, and the name leads to the later one.
    EXPECT_EQ(table.GetDescriptor(3).mEngineParamId, static_cast<int32_t>(TP::kTwinBId));
    EXPECT_EQ(table.GetDescriptor(4).mEngineParamId, static_cast<int32_t>(TP::kWorkId));
    EXPECT_EQ(table.GetDescriptor(0x80000000u).mEngineParamId, static_cast<int32_t>(TP::kBlobId));
    // Both sets hold the descriptor's index, 3, and not the engine id it was bound to.
    EXPECT_EQ(table.mStreamParameters, std::set<int32_t>{3});
    EXPECT_EQ(table.mEngineListeners, std::set<int32_t>{3});
    // A missing engine name is logged as an error but does not fail the load, unlike a name the
    // engine does not know.
    EXPECT_TRUE(
        mLog.Has("parameters", "error",
                 "the parameter Hidden did not provide processor_paramname informations and can't be connected"));

    std::map<uint32_t, float> pushed;
    for (const TP::Event& e : mRecorder.Events(Kind::SetParameter))
        pushed[e.mId] = e.mValue;
    // Gain, Mode and Twin. Other is not bound, Quiet is bound but flagged, and the blob travels
    // through SetParameterData.
    EXPECT_EQ(pushed.size(), 3u);
    EXPECT_FLOAT_EQ(pushed.at(TP::kGainId), 0.25f);
    EXPECT_FLOAT_EQ(pushed.at(TP::kModeId), 0.4f); // item 1 of 3, processor value 2 of 0..5
    EXPECT_FLOAT_EQ(pushed.at(TP::kTwinBId), 0.0f);
    const auto data = mRecorder.Events(Kind::SetParameterData);
    ASSERT_EQ(data.size(), 1u);
    // For a data event the recorder puts the byte count in mNumSamples and the first byte in
    // mValue, here 4 and 9.
    EXPECT_EQ(data[0].mNumSamples, 4u);
    EXPECT_EQ(data[0].mValue, 9.0f);
    EXPECT_TRUE(mLog.Has("[XML] Binding between vst3 and engine parameters OK"));
}

TEST_F(PlugInsManagerTest, UnknownEngineNameFailsTheBindingButKeepsTheEngine)
{
    Declare({{"TestProcL3B32", true}});
    // The unknown name is put first on purpose: if binding stopped there, Gain would not be
    // pushed.
    mTables[0]->AddDescriptor(EngineParam("Volume", "Nope", 0), false);
    mTables[0]->AddDescriptor(EngineParam("Gain", "Gain", 0), false);
    ASSERT_TRUE(Manager().Init(&mOwner));
    // The result is false, yet the engine stays on slot 0. A false result does not mean that there
    // is nothing to play.
    EXPECT_FALSE(Manager().LoadAllPlugIns());
    EXPECT_TRUE(mLog.Has("parameters", "error",
                         "param Nope not found in the engine TestProcL3B32. Meaning VST not recognized"));
    EXPECT_TRUE(mLog.Has("parameters", "notice", "[XML] Binding between vst3 and engine parameters FAILED"));
    ASSERT_NE(Manager().GetPlugInHandler(0), nullptr);
    EXPECT_EQ(mRecorder.Count(Kind::SetParameter), 1u); // the binding after the failure still ran
}

// On an instrument slot the engine's loading marker frames the initial push.
TEST_F(PlugInsManagerTest, LoadingMarkerFramesTheParameterPushOnInstrumentSlots)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    // Both slots get the same descriptors, so the missing marker on slot 0 is due to the slot and
    // not to its table.
    for (uint32_t slot : {0u, 1u}) {
        InstrumentParamDesc& table = *mTables[slot];
        table.AddDescriptor(EngineParam("Volume", "Gain", static_cast<int32_t>(slot)), false);
        // The processor index is -1, so the marker is tied to no particular processor. It is still
        // bound for processor 1 on slot 1.
        const int32_t local = table.AddInternalDescriptor(EngineParam("PresetLoading", "PresetLoading", -1));
        // The owner deals in global ids, so the local one is combined with the slot.
        mOwner.mLoadingIds[slot] = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(slot, local));
    }
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    EXPECT_EQ(mRecorder.Count(Kind::SetParameter), 1u); // slot 0: no marker

    mRecorder.Clear();
    // The recorder was cleared, so the calls collected below belong to this creation alone.
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 5));
    // A list and not a map, because the order is tested and the marker's id occurs twice.
    std::vector<std::pair<uint32_t, float>> calls;
    for (const TP::Event& e : mRecorder.Events(Kind::SetParameter))
        calls.emplace_back(e.mId, e.mValue);
    // The marker goes to 1 first, then Gain arrives with the unset host value 0, then the marker
    // returns to 0.
    const std::vector<std::pair<uint32_t, float>> expected = {
        {TP::kLoadingId, 1.0f}, {TP::kGainId, 0.0f}, {TP::kLoadingId, 0.0f}};
    EXPECT_EQ(calls, expected);
}

// A product id and whether it should switch the engine to legacy information.
struct LegacyCase {
    uint32_t mProductId;
    bool mLegacy;
};

class PlugInsManagerLegacy : public PlugInsManagerTest, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(PlugInsManagerLegacy, ProductIdSelectsLegacyInformationMode)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // Removes the main engine's Initialize, so the single event left is that of slot 1.
    mRecorder.Clear();
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, GetParam().mProductId));
    const auto init = mRecorder.Events(Kind::Initialize);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].mValue, GetParam().mLegacy ? 1.0f : 0.0f);
    // In legacy mode the block size is not taken over and the latency is 0. Otherwise it is the 44
    // of this engine.
    EXPECT_EQ(Manager().GetPlugInHandler(1)->GetLatencySamples(), GetParam().mLegacy ? 0u : 44u);
}

// The legacy ids are single values and not a range: 13 and 15 lie between them and are not legacy,
// nor is 17 after them.
INSTANTIATE_TEST_SUITE_P(Products, PlugInsManagerLegacy,
                         ::testing::Values(LegacyCase{11, true}, LegacyCase{12, true}, LegacyCase{14, true},
                                           LegacyCase{16, true}, LegacyCase{13, false}, LegacyCase{15, false},
                                           LegacyCase{17, false}));

// A load that fails leaves the slot and its processor id as they were, and
// the half-made handler is gone.
TEST_F(PlugInsManagerTest, FailedLoadLeavesTheSlotAsItWas)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());

    // The library and its factory are fine here; the engine is created and then refuses
    // Initialize.
    mRecorder.Control().mInitializeFails = true;
    EXPECT_FALSE(Manager().CreateProcessorOnSlot(1, 1, 0));
    EXPECT_TRUE(mLog.Has("internal", "error", "could not init the engine TestProcL3B44"));
    // First case, an empty slot: it has to stay empty, with no handler and no processor id.
    EXPECT_EQ(Manager().GetPlugInHandler(1), nullptr);
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), -1);

    mRecorder.Control().mInitializeFails = false;
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));
    // Kept to compare identity later: the same handler must still be there, not an equal one made
    // anew.
    PlugInHandler* running = Manager().GetPlugInHandler(1);
    mRecorder.Clear();
    mRecorder.Control().mInitializeFails = true;
    // Second case, an occupied slot: processor 0 is to replace processor 1 and fails. The new
    // engine must therefore be ready before the old one is taken out.
    EXPECT_FALSE(Manager().CreateProcessorOnSlot(0, 1, 0));
    EXPECT_EQ(Manager().GetPlugInHandler(1), running);
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), 1);
    EXPECT_TRUE(running->IsInitialized());
    // Only the refused engine went away.
    const auto destroyed = mRecorder.Events(Kind::EngineDestroyed);
    // The one destroyed engine is from TestProcL3B32, the refused one. The running engine is from
    // the other library.
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_STREQ(destroyed[0].mLibrary, "TestProcL3B32");
    // No Terminate at all: the refused engine was not initialized, and the running one was left
    // alone.
    EXPECT_EQ(mRecorder.Count(Kind::Terminate), 0u);
}

// While the audio thread is inside a block of the old engine, replacing the
// slot installs the new engine at once but terminates and destroys the old
// one only after that block has ended.
TEST_F(PlugInsManagerTest, ReplacementWaitsForTheAudioThreadToLetGo)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(0, 1, 0));
    // Used for comparing addresses. It must not be followed after the replacement, when the
    // handler is gone.
    PlugInHandler* old = Manager().GetPlugInHandler(1);

    std::promise<void> inBlock;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Lets the hook hold one block. A second one would set the same promise again, which throws.
    std::atomic<bool> holdNext{true};
    mRecorder.mHook = [&](const TP::Event& e) {
        if (e.mKind == Kind::ProcessBlock && std::string(e.mLibrary) == "TestProcL3B32" && e.mEngine != 0 &&
            holdNext.exchange(false)) {
            inBlock.set_value();
            released.wait();
        }
    };
    // Slot 0's engine also comes from TestProcL3B32: only slot 1 is processed here.
    auto audio = std::async(std::launch::async, [&] {
        // 32 samples are exactly one block of this engine, so the call reaches ProcessBlock once.
        HostBlock block(32);
        return Manager().ProcessSlot(1, &block.Record());
    });
    inBlock.get_future().wait();

    // Run on a thread of its own, as the call does not return until the old engine is free.
    auto control = std::async(std::launch::async, [&] { return Manager().CreateProcessorOnSlot(1, 1, 0); });
    // The new handler is in the slot while the old engine is still processing.
    while (Manager().GetPlugInHandler(1) == old)
        std::this_thread::yield();
    // Not returning within 50 ms shows that the replacement is waiting. This check can miss an
    // early return but cannot fail on a slow machine.
    EXPECT_EQ(control.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(mRecorder.Count(Kind::Terminate), 0u);
    EXPECT_EQ(mRecorder.Count(Kind::EngineDestroyed), 0u);

    // Ends the held block. After that the replacement can go on and both results can be collected.
    release.set_value();
    EXPECT_TRUE(audio.get());
    EXPECT_TRUE(control.get());
    mRecorder.mHook = nullptr;

    // The old engine ended after its block; the next block reaches the new one.
    std::vector<Kind> oldEngine;
    // SetParameter events are left out, so the end of the list shows just the life of the engines
    // from this library.
    for (const TP::Event& e : mRecorder.Events())
        if (std::string(e.mLibrary) == "TestProcL3B32" && e.mKind != Kind::SetParameter)
            oldEngine.push_back(e.mKind);
    // The last three events are enough: slot 0's engine is from the same library, but it has no
    // block and no Terminate up to here.
    const std::vector<Kind> tail(oldEngine.end() - 3, oldEngine.end());
    EXPECT_EQ(tail, (std::vector<Kind>{Kind::ProcessBlock, Kind::Terminate, Kind::EngineDestroyed}));
    // 44 samples fill one block of the new engine, so ProcessBlock is reached in this single call.
    HostBlock next(44);
    EXPECT_TRUE(Manager().ProcessSlot(1, &next.Record()));
    EXPECT_EQ(mRecorder.Events(Kind::ProcessBlock).back().mLibrary, std::string("TestProcL3B44"));
    // Still 32 although slot 1 now runs an engine with a block of 44: the manager's latency is
    // that of slot 0.
    EXPECT_EQ(Manager().GetLatencySamples(), 32u);
}

// An audio-thread user that has taken the slot's handler but not yet entered
// its block keeps that handler alive and usable: the replaced handler is
// terminated and destroyed only once the user lets go.
TEST_F(PlugInsManagerTest, ReplacedHandlerLivesUntilTheAudioThreadLetsGo)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(0, 1, 0));
    PlugInHandler* old = Manager().GetPlugInHandler(1);
    // Leaves the counts below to the replacement alone.
    mRecorder.Clear();

    // Declared outside the block on purpose. The destructor of such a future waits for its task,
    // and inside the block it would run while use still holds the old handler, which the task is
    // waiting for.
    std::future<bool> control;
    {
        // Taking the use marks the handler as busy without starting a block, the gap between
        // fetching a handler and calling it.
        PlugInsManager::SlotUse use = Manager().UseSlot(1);
        ASSERT_EQ(use.Get(), old);
        control = std::async(std::launch::async, [&] { return Manager().CreateProcessorOnSlot(1, 1, 0); });
        while (Manager().GetPlugInHandler(1) == old)
            std::this_thread::yield();
        EXPECT_EQ(control.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        EXPECT_EQ(mRecorder.Count(Kind::Terminate), 0u);
        HostBlock block(32);
        // The slot already points to the new handler, but the one held here must still be
        // initialized and able to process.
        EXPECT_TRUE(use->Process(&block.Record()));
        // A user arriving now gets the new handler.
        EXPECT_EQ(Manager().UseSlot(1).Get(), Manager().GetPlugInHandler(1));
    }
    // use has just left its scope, so the replacement can end the old handler and return.
    EXPECT_TRUE(control.get());
    EXPECT_EQ(mRecorder.Count(Kind::Terminate), 1u);
    EXPECT_EQ(mRecorder.Count(Kind::EngineDestroyed), 1u);
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), 1);
}

// Many replacements against a running audio thread: no block ever reaches an
// engine after its Terminate.
TEST_F(PlugInsManagerTest, ReplacementsUnderRunningAudioNeverReachATerminatedEngine)
{
    // Slot 0 is left alone. The test works on slots 1 and 2, which can be replaced while audio
    // runs.
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    auto audio = std::async(std::launch::async, [&] {
        HostBlock block(64);
        while (!stop) {
            // The results are not checked: a slot may be empty at that moment, slot 2 even before
            // the first replacement.
            Manager().ProcessSlot(1, &block.Record());
            Manager().ProcessSlot(2, &block.Record());
            ++blocks;
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Slot 1 switches between processor 0 and 1 in each round, so an engine is replaced by one
        // from the other library.
        EXPECT_TRUE(Manager().CreateProcessorOnSlot(i % 2, 1, 0));
        // Slot 2 is emptied in rounds 0, 3, 6 and so on and gets processor 1 in the others. This
        // covers filling, emptying and replacing by the same kind.
        EXPECT_TRUE(Manager().CreateProcessorOnSlot(i % 3 == 0 ? -1 : 1, 2, 0));
    }
    // The replacements may be over before much audio has run, so the test waits until 100 rounds
    // have been processed.
    while (blocks < 100)
        std::this_thread::yield();
    stop = true;
    // The audio thread must have ended before the events are read and the manager is torn down.
    audio.get();

    std::map<std::pair<std::string, uint32_t>, bool> terminated;
    for (const TP::Event& e : mRecorder.Events()) {
        // The engine number is paired with the library name, so engines of two libraries cannot be
        // mistaken for one another.
        const auto key = std::make_pair(std::string(e.mLibrary), e.mEngine);
        if (e.mKind == Kind::Terminate)
            terminated[key] = true;
        if (e.mKind == Kind::ProcessBlock) {
            // The events are read in recorded order, so an entry set earlier means Terminate came
            // before this block. An engine not seen yet reads as false.
            ASSERT_FALSE(terminated[key]) << key.first << " engine " << key.second;
        }
    }
}

// Engines go first, then factories, then libraries, each while the code it
// runs is still loaded.
TEST_F(PlugInsManagerTest, ClearTearsDownEnginesThenFactoriesThenLibraries)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // Processor 1 goes to slots 1 and 2, so one library has two engines and must outlast both of
    // them.
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 2, 0));

    std::vector<std::string> order;
    // The hook asks at the moment of each destruction whether the library is resident. A wrong
    // order would show as UNLOADED in the list.
    mRecorder.mHook = [&](const TP::Event& e) {
        const std::string library = e.mLibrary;
        const bool loaded = IsLoaded(TestLibraryPath(library));
        if (e.mKind == Kind::EngineDestroyed)
            order.push_back(std::string("engine ") + library + (loaded ? "" : " UNLOADED"));
        if (e.mKind == Kind::FactoryDestroyed)
            order.push_back(std::string("factory ") + library + (loaded ? "" : " UNLOADED"));
    };
    Manager().Clear();
    mRecorder.mHook = nullptr;

    // The engines follow the slots 0, 1 and 2, and the factories follow the processor ids.
    const std::vector<std::string> expected = {"engine TestProcL3B32", "engine TestProcL3B44", "engine TestProcL3B44",
                                               "factory TestProcL3B32", "factory TestProcL3B44"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(mRecorder.Count(Kind::Terminate), 3u);
    // The libraries must really have left the process, which also shows that no reference to them
    // was kept.
    EXPECT_FALSE(IsLoaded(TestLibraryPath("TestProcL3B32")));
    EXPECT_FALSE(IsLoaded(TestLibraryPath("TestProcL3B44")));
    // Clear takes the slots away as well, so Init is needed before the manager can be used again.
    EXPECT_EQ(Manager().GetSlotCount(), 0u);
    EXPECT_TRUE(mLog.Has("process", "info", "Dtor (call terminate) for plugins TestProcL3B44..."));

    // Init and load again after Clear.
    ASSERT_TRUE(Manager().Init(&mOwner));
    EXPECT_TRUE(Manager().LoadAllPlugIns());
    EXPECT_NE(Manager().GetPlugInHandler(0), nullptr);
}

// Reloading a library releases its engines and factory before the library.
TEST_F(PlugInsManagerTest, ReloadingALibraryReleasesItsEnginesFirst)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // The engine on slot 1 runs code of the library that is about to be reloaded.
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));
    std::vector<std::string> order;
    // An exclamation mark is added when the library is not resident at the time of the event, so
    // the plain numbers expected below check both the order and the loading.
    mRecorder.mHook = [&](const TP::Event& e) {
        if (e.mKind == Kind::EngineDestroyed || e.mKind == Kind::FactoryDestroyed || e.mKind == Kind::FactoryCreated)
            order.push_back(std::to_string(int(e.mKind)) + (IsLoaded(TestLibraryPath(e.mLibrary)) ? "" : "!"));
    };
    // Calling this for a loaded processor reloads it: the old engine and factory go and a new
    // factory is made.
    EXPECT_TRUE(Manager().LoadPlugIn(1));
    mRecorder.mHook = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{std::to_string(int(Kind::EngineDestroyed)),
                                               std::to_string(int(Kind::FactoryDestroyed)),
                                               std::to_string(int(Kind::FactoryCreated))}));
    // The slot stays empty after the reload. The engine does not come back by itself and has to be
    // placed again, as the last line does.
    EXPECT_EQ(Manager().GetPlugInHandler(1), nullptr);
    EXPECT_EQ(Manager().GetProcessorIdForSlot(1), -1);
    EXPECT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));
}

TEST_F(PlugInsManagerTest, SetUpReachesEverySlotAndReportsTheFailingOne)
{
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    // Processor 1 goes to slot 2 and slot 1 stays empty, so the set-up must pass over a gap.
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 2, 0));
    mRecorder.Clear();
    mRecorder.Control().mBlockSizeAnswer = 4096; // both engines refuse the rate now
    float rate = 96000.0f;
    EXPECT_FALSE(Manager().SetUpProcessing(&rate));
    // Both engines were asked, so the failure on slot 0 did not stop the loop before slot 2.
    EXPECT_EQ(mRecorder.Count(Kind::GetBlockSize), 2u);
    EXPECT_EQ(mLog.Find("error when setting processor::setup on plug in handler ").size(), 2u);
    EXPECT_TRUE(mLog.Has("init", "error",
                         "[ Norvane::WrapperLib::PlugInsManager::SetUpProcessing ] "
                         "error when setting processor::setup on plug in handler TestProcL3B44"));

    // -1 withdraws the forced answer, and the engines give their own block sizes again.
    mRecorder.Control().mBlockSizeAnswer = -1;
    EXPECT_TRUE(Manager().SetUpProcessing(&rate));
    EXPECT_EQ(Manager().GetSampleRate(), 96000.0f);
    // A slot created later gets the same rate.
    mRecorder.Clear();
    // Setting the rate once is enough: the manager keeps it and hands it to engines created
    // afterwards.
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));
    EXPECT_EQ(mRecorder.Events(Kind::Setup)[0].mValue, 96000.0f);
}

TEST(LibraryPaths, StayInsideTheProductFolders)
{
    // A path as the content writes it and the relative path it should become.
    struct Case {
        const char* mContent;
        const char* mExpected; // null: refused
    };
    // Accepted paths get forward slashes and the extension .so, whatever the case of .dll. A
    // folder named ..x is an ordinary name, so the test must be on whole path parts. A part that
    // is exactly .. is refused even where it would end inside, as in engines/.. .
    const Case cases[] = {
        {"engines\\Piano.dll", "engines/Piano.so"},
        {"engines/sub/Piano.DLL", "engines/sub/Piano.so"},
        {"Piano.dll", "Piano.so"},
        {"engines\\..x\\Piano.dll", "engines/..x/Piano.so"},
        {"..\\Piano.dll", nullptr},
        {"engines\\..\\..\\Piano.dll", nullptr},
        {"engines/..", nullptr},
        {"\\\\server\\share\\Piano.dll", nullptr},
        {"/opt/Piano.so", nullptr},
        {"D:\\Piano.dll", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        const bool accepted = MakeProductLibraryPath(c.mContent, path);
        EXPECT_EQ(accepted, c.mExpected != nullptr) << c.mContent;
        // The output path is compared for accepted cases alone; what it holds after a refusal is
        // left open.
        if (c.mExpected) {
            EXPECT_EQ(path, c.mExpected) << c.mContent;
        }
    }
}

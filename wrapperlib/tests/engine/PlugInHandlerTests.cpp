// The slot handler around the test engines.
#include "SlotFixture.h"

#include "Resources.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <utility>

using namespace EngineTests;
using Norvane::WrapperLib::EngineParamInfo;
using Norvane::WrapperLib::GetInterfaceLevel;
using Norvane::WrapperLib::ParamScaling;
using Norvane::WrapperLib::PlugInHandler;
using Kind = TP::EventKind;

namespace {

class PlugInHandlerTest : public SlotFixture {};

} // namespace

TEST_F(PlugInHandlerTest, InitializationFailuresAreLoggedAndLeaveTheHandlerUninitialized)
{
    {
        // A null engine is accepted by the constructor. The calls on the handler then return
        // false, and those checked for a record log a text of their own.
        PlugInHandler noEngine("none", nullptr);
        EXPECT_FALSE(noEngine.Initialize(false));
        EXPECT_TRUE(mLog.Has("process", "error", "Processor has not been initialized"));
        float rate = 44100.0f;
        EXPECT_FALSE(noEngine.SetupProcessing(&rate));
        EXPECT_TRUE(mLog.Has("init", "error", "PlugInHandler : audio engine not yet initialized"));
        EXPECT_FALSE(noEngine.Terminate());
        EXPECT_TRUE(mLog.Has("process", "error", "ERROR : Handler is not initialized, always call initialize first"));
        EXPECT_FALSE(noEngine.SetState("x", 1));
        EXPECT_TRUE(mLog.Has("state", "error", "call SetState before plug engine initialization"));
        void* buffer = nullptr;
        uint64_t size = 0;
        EXPECT_FALSE(noEngine.GetState(&buffer, &size));
        EXPECT_TRUE(mLog.Has("state", "error", "call GetState before plug engine initialization"));
        float value = 0.0f;
        EXPECT_FALSE(noEngine.SetParameter(TP::kGainId, 0.5f));
        EXPECT_FALSE(noEngine.GetParameter(TP::kGainId, &value));
    }

    // The engine now refuses its own Initialize. Open returns false but leaves mHandler set, so
    // the handler's state can still be examined.
    mRecorder.Control().mInitializeFails = true;
    EXPECT_FALSE(Open("TestProcL3B32"));
    EXPECT_TRUE(mLog.Has("process", "error", "Processor init failed"));
    EXPECT_FALSE(mHandler->IsInitialized());

    mRecorder.Control().mInitializeFails = false;
    // Here the engine initializes and the later reading of its parameters fails at index 2. The
    // handler must count as uninitialized although the engine behind it is not.
    mRecorder.Control().mParamInfoFailsAt = 2;
    EXPECT_FALSE(Open("TestProcL3B32"));
    EXPECT_TRUE(mLog.Has("process", "error", "ERROR : Processor Parameters info can not be accessed for idx 2"));
    EXPECT_FALSE(mHandler->IsInitialized());
    // The engine itself initialized, so it still gets its Terminate before it goes.
    mRecorder.Clear();
    // The recorder was cleared just before, so the two counts below cover this one destruction and
    // not the engine of the first Open.
    mHandler.reset();
    EXPECT_EQ(mRecorder.Count(Kind::Terminate), 1u);
    EXPECT_EQ(mRecorder.Count(Kind::EngineDestroyed), 1u);
}

TEST_F(PlugInHandlerTest, ParameterTableComesFromTheEnumeration)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    // This map is keyed by name, so the two parameters called Twin leave one entry. GetParamInfos
    // is keyed by engine id and keeps both, which is why its size is the full parameter count.
    const auto& ids = mHandler->GetParamIds();
    EXPECT_EQ(ids.at("Gain"), TP::kGainId);
    EXPECT_EQ(ids.at("Mode"), TP::kModeId);
    EXPECT_EQ(ids.at("Twin"), TP::kTwinBId); // the later of two equal names
    EXPECT_EQ(ids.at(""), TP::kUnnamedId);
    const auto& infos = mHandler->GetParamInfos();
    EXPECT_EQ(infos.size(), TP::kParameterCount);
    EXPECT_EQ(infos.at(TP::kTwinAId).mType, NP::ParamInfo::kType_Float);
    EXPECT_EQ(infos.at(TP::kBlobId).mType, NP::ParamInfo::kType_Data);
    EXPECT_EQ(infos.at(TP::kBlobId).mDataSize, TP::kBlobSize);
    EXPECT_EQ(infos.at(TP::kModeId).mValuesNb, TP::kModeValues);
    EXPECT_EQ(infos.at(TP::kGainId).mMax, 1.0f); // host default left in place
    EXPECT_EQ(infos.at(TP::kGainId).mName, "Gain");
    EXPECT_EQ(infos.at(TP::kTwinBId).mName, "Twin");
    EXPECT_TRUE(infos.at(TP::kUnnamedId).mName.empty());

    // The unnamed parameter can be enumerated but receives no packet.
    NP::ParameterPacket packet;
    EXPECT_FALSE(
        mHandler->CreateParameterPacket(ParamScaling{.mName = "x", .mEngineParamId = TP::kUnnamedId}, 0.5f, packet));
    EXPECT_TRUE(mLog.Has("process", "error", "error paramid unknown"));
    // An id missing from the table is refused with another message than an id whose parameter has
    // no name, so the two causes can be told apart in the log.
    EXPECT_FALSE(mHandler->CreateParameterPacket(ParamScaling{.mName = "x", .mEngineParamId = 9999}, 0.5f, packet));
    EXPECT_TRUE(mLog.Has("internal", "error", "processor param id 9999 not found on audio engine"));
    ASSERT_TRUE(
        mHandler->CreateParameterPacket(ParamScaling{.mName = "Gain", .mEngineParamId = TP::kGainId}, 0.3f, packet));
    EXPECT_EQ(packet.mId, TP::kGainId);
    EXPECT_EQ(packet.mSampleOffset, 0);
    // Exact comparison is right here: a continuous value goes into the packet without arithmetic.
    EXPECT_EQ(packet.mValue, 0.3f);
}

// Sharing is checked by address, since equal contents would also pass for two separate copies.
TEST_F(PlugInHandlerTest, HandlersOfOneEngineShareItsParameterTableUntilTheTablesDiffer)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    PlugInHandler second(mFactory->Get()->mName, mFactory->Get());
    ASSERT_TRUE(second.Initialize(false));
    EXPECT_EQ(&second.GetParamInfos(), &mHandler->GetParamInfos());
    EXPECT_EQ(&second.GetParamIds(), &mHandler->GetParamIds());
    // The two users are mHandler and second, as both hold the one table.
    EXPECT_EQ(second.ParamTableUsers(), 2);

    // An engine reporting another table gets its own; the others keep theirs.
    mRecorder.Control().mParameterCount = 3;
    PlugInHandler third(mFactory->Get()->mName, mFactory->Get());
    ASSERT_TRUE(third.Initialize(false));
    // The third engine now reports 3 parameters, so its table no longer matches and must not
    // replace the one the first two handlers refer to.
    EXPECT_NE(&third.GetParamInfos(), &mHandler->GetParamInfos());
    EXPECT_EQ(third.GetParamInfos().size(), 3u);
    EXPECT_EQ(mHandler->GetParamInfos().size(), TP::kParameterCount);
    EXPECT_EQ(mHandler->GetParamIds().at("Gain"), TP::kGainId);

    ASSERT_TRUE(second.Terminate());
    // After Terminate the handler answers with an empty table instead of the one it gave up.
    EXPECT_TRUE(second.GetParamInfos().empty());
    // The count goes from 2 to 1: second has let go, and third was not counted because it holds
    // its own table.
    EXPECT_EQ(mHandler->ParamTableUsers(), 1);
    EXPECT_EQ(mHandler->GetParamInfos().size(), TP::kParameterCount);
}

TEST_F(PlugInHandlerTest, EngineWithoutParametersStillInitializes)
{
    // An engine with zero parameters is logged as an error, yet Initialize goes on and succeeds.
    // The empty name map shows that nothing was invented for it.
    mRecorder.Control().mParameterCount = 0;
    ASSERT_TRUE(Open("TestProcL3B32"));
    EXPECT_TRUE(mHandler->GetParamIds().empty());
    EXPECT_TRUE(mLog.Has("process", "error", "assert fail  => mProcessor->GetInfo().mParameterNumber!=0"));
    EXPECT_TRUE(mLog.Has("ERROR : mProcessor->GetInfo().mParameterNumber empty !"));
}

// One block size reported by the engine, and whether opening a handler on it should succeed.
struct BlockSizeCase {
    uint32_t mBlock;
    bool mAccepted;
};

class HandlerBlockSize : public SlotFixture, public ::testing::WithParamInterface<BlockSizeCase> {};

TEST_P(HandlerBlockSize, SetUpAcceptsOnlyUsableEngineBlocks)
{
    const BlockSizeCase c = GetParam();
    // Set before Open, because Open both initializes the engine and sets it up at 44100.
    mRecorder.Control().mBlockSize = c.mBlock;
    EXPECT_EQ(Open("TestProcL3B32"), c.mAccepted);
    // The limit is exclusive: 4096 is refused with this message, while 4095 is the largest block
    // accepted.
    if (c.mBlock >= 4096) {
        EXPECT_TRUE(mLog.Has("process", "error",
                             "New buffer size (" + std::to_string(c.mBlock) + ") is bigger than max allowed (4096)"));
    }
    if (c.mAccepted) {
        EXPECT_TRUE(mLog.Has("process", "notice", "SetUpProcessing to audio engine, samplerate=44100"));
        // A full engine block must be gathered before it can run, so the delay equals the block,
        // for example 44 samples for a block of 44.
        EXPECT_EQ(mHandler->GetLatencySamples(), c.mBlock);
    } else {
        // The refusal comes before the engine's Setup, so the engine does not see a rate it cannot
        // be run at.
        EXPECT_EQ(mRecorder.Count(Kind::Setup), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, HandlerBlockSize,
                         ::testing::Values(BlockSizeCase{4096, false}, BlockSizeCase{4095, true},
                                           BlockSizeCase{44, true}, BlockSizeCase{1, true}));

TEST_F(PlugInHandlerTest, UnusableBlockAtSetUpKeepsThePreviousBlock)
{
    // Opens with a block of 32, the value that has to survive both refused set-ups below.
    ASSERT_TRUE(Open("TestProcL3B32"));
    float rate = 48000.0f;
    // A block of 0 would never complete.
    mRecorder.Control().mBlockSizeAnswer = 0;
    EXPECT_FALSE(mHandler->SetupProcessing(&rate));
    EXPECT_TRUE(mLog.Has("process", "error", "New buffer size (0) cannot be processed"));
    // The largest 32-bit count. It has to be treated and printed as unsigned, 4294967295, and not
    // slip under the limit as a negative number.
    mRecorder.Control().mBlockSizeAnswer = 0xFFFFFFFFll;
    EXPECT_FALSE(mHandler->SetupProcessing(&rate));
    EXPECT_TRUE(mLog.Has("New buffer size (4294967295) is bigger than max allowed (4096)"));
    // Still 32: a refused set-up must not leave the latency describing a block that is not in use.
    EXPECT_EQ(mHandler->GetLatencySamples(), 32u);
}

TEST_F(PlugInHandlerTest, LevelComesFromTheRunTimeTypeAndLegacyMode)
{
    // Claims level 3 and block 32 but is not an IProcessor_V2.
    ASSERT_TRUE(Open("TestProcL1"));
    // The level is taken from the object's run-time type, so the engine's own claim does not
    // count. The version and block size in the stored information are therefore 0, and so is the
    // latency.
    EXPECT_EQ(GetInterfaceLevel(mHandler->GetProcessor()), 1u);
    EXPECT_EQ(mHandler->GetProcessorInfo().mInterfaceVersion, 0u);
    EXPECT_EQ(mHandler->GetProcessorInfo().mBlockSize, 0u);
    EXPECT_EQ(mHandler->GetLatencySamples(), 0u);
    HostBlock block(20);
    // One parameter change at sample 3. It comes back as one output parameter in the check below.
    block.mParams.push_back({TP::kGainId, 3, 0.25f});
    EXPECT_TRUE(mHandler->Process(&block.Record()));
    ASSERT_EQ(mRecorder.Count(Kind::Process), 1u);
    // GetBlockSize must not be called on an engine that is not an IProcessor_V2.
    EXPECT_EQ(mRecorder.Count(Kind::GetBlockSize), 0u);
    EXPECT_EQ(block.mOutputStore[0][0], 1.0f); // processed in place, no delay
    EXPECT_EQ(block.mRecord.mOutParamCount, 1);
    // Called by hand so that another library can be opened in the same test. The test framework
    // calls it again at the end, so TearDown has to stand being repeated.
    TearDown();

    // A level-3 engine in legacy-information mode is driven through Process.
    mRecorder.Clear();
    ASSERT_TRUE(Open("TestProcL3B32", true));
    // The recorded value of an Initialize event is the legacy flag, 1 for on.
    EXPECT_EQ(mRecorder.Events(Kind::Initialize)[0].mValue, 1.0f);
    // Legacy mode hides the newer fields, version and feedback count, but keeps the older ones
    // such as the two outputs.
    EXPECT_EQ(mHandler->GetProcessorInfo().mInterfaceVersion, 0u);
    EXPECT_EQ(mHandler->GetProcessorInfo().mFeedbackNumber, 0u);
    EXPECT_EQ(mHandler->GetProcessorInfo().mOutputNumber, 2u);
    EXPECT_EQ(mHandler->GetFeedbackChannelCount(), 0u);
    HostBlock legacy(20);
    EXPECT_FALSE(mHandler->Process(&legacy.Record())); // level-3 engines answer false to Process
    // The false above is the engine's own answer, so this count is needed to show that the call
    // did reach its Process.
    EXPECT_EQ(mRecorder.Count(Kind::Process), 1u);
    EXPECT_EQ(mRecorder.Count(Kind::GetBlockSize), 0u);
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
    TearDown();

    mRecorder.Clear();
    ASSERT_TRUE(Open("TestProcL3B44"));
    EXPECT_EQ(GetInterfaceLevel(mHandler->GetProcessor()), 3u);
    EXPECT_EQ(mHandler->GetProcessorInfo().mBlockSize, 44u);
    EXPECT_EQ(mHandler->GetFeedbackChannelCount(), 1u);
    // A null engine has level 0, which keeps it apart from the lowest real level, 1.
    EXPECT_EQ(GetInterfaceLevel(nullptr), 0u);
}

// The engine block the rebufferizer runs is what GetBlockSize answers for the
// rate; the latency follows it even when the information record says otherwise.
TEST_F(PlugInHandlerTest, LatencyFollowsTheBlockChosenAtSetUp)
{
    ASSERT_TRUE(Open("TestProcL3B44"));
    EXPECT_EQ(mHandler->GetLatencySamples(), 44u);
    // From here GetBlockSize answers 64 while the engine's information record keeps saying 44, so
    // the two sources can be told apart.
    mRecorder.Control().mBlockSizeAnswer = 64;
    float rate = 96000.0f;
    ASSERT_TRUE(mHandler->SetupProcessing(&rate));
    EXPECT_EQ(mHandler->GetProcessorInfo().mBlockSize, 44u);
    EXPECT_EQ(mHandler->GetLatencySamples(), 64u);
    uint64_t n = 0;
    // Three host blocks of 100 against engine blocks of 64: the sizes do not divide, so samples
    // must be carried from one call to the next.
    for (int b = 0; b < 3; ++b) {
        HostBlock block(100);
        ASSERT_TRUE(mHandler->Process(&block.Record()));
        // n runs on across the host blocks. The input counts up from 1, so 64 zeros come first,
        // then sample 64 is 1 and the last one, sample 299, is 236. These whole numbers are exact
        // in a float.
        for (uint32_t i = 0; i < 100; ++i, ++n)
            ASSERT_EQ(block.mOutputStore[0][i], n < 64 ? 0.0f : float(n - 63)) << n;
    }
}

// While termination holds the handler's lock the audio thread skips the
// block without touching the engine.
TEST_F(PlugInHandlerTest, ProcessDuringTerminateSkipsTheBlock)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    // The first promise reports that the engine's Terminate has been entered, and the second keeps
    // it there until the test has tried to process. This fixes the order of the threads without
    // sleeping.
    std::promise<void> terminating;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    mRecorder.mHook = [&](const TP::Event& e) {
        if (e.mKind == Kind::Terminate) {
            terminating.set_value();
            released.wait();
        }
    };
    // launch::async forces a second thread. A deferred call would not start until get(), and the
    // wait on the next line would hang.
    auto terminator = std::async(std::launch::async, [&] { return mHandler->Terminate(); });
    terminating.get_future().wait();

    HostBlock block(64);
    // Process must return at once. If it waited for the lock, the test would hang here, because
    // the release comes further down.
    EXPECT_FALSE(mHandler->Process(&block.Record()));
    EXPECT_TRUE(mLog.Has("process", "error", "Trying to process while terminating processor"));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
    EXPECT_EQ(block.mOutputStore[0][0], -999.0f); // nothing written

    // Has to come before get(): the terminating thread is parked in the hook until then.
    release.set_value();
    EXPECT_TRUE(terminator.get());
    // The hook refers to local variables of this test, so it is taken out before they go.
    mRecorder.mHook = nullptr;
    EXPECT_FALSE(mHandler->IsInitialized());
    // With termination complete the lock is free again, and now the uninitialized state is what
    // turns the block away.
    EXPECT_FALSE(mHandler->Process(&block.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
}

// An engine's state load holds the same lock: a block that comes meanwhile
// skips the slot instead of running into the engine being rebuilt.
TEST_F(PlugInHandlerTest, ProcessDuringSetStateSkipsTheBlock)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    std::promise<void> loading;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook runs on the loading thread, inside the engine's SetState, so the handler's lock is
    // held for as long as the hook waits.
    mRecorder.mHook = [&](const TP::Event& e) {
        if (e.mKind == Kind::SetState) {
            loading.set_value();
            released.wait();
        }
    };
    // A state of the expected size; the loader's result below requires the engine to accept it.
    const std::vector<uint8_t> state(TP::kStateSize, 0);
    auto loader = std::async(std::launch::async, [&] { return mHandler->SetState(state.data(), state.size()); });
    loading.get_future().wait();

    HostBlock block(64);
    EXPECT_FALSE(mHandler->Process(&block.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);
    EXPECT_EQ(block.mOutputStore[0][0], -999.0f); // nothing written

    release.set_value();
    EXPECT_TRUE(loader.get());
    mRecorder.mHook = nullptr;
    EXPECT_TRUE(mHandler->Process(&block.Record()));
    // 64 samples make two engine blocks of 32. Both belong to the second call, as the skipped one
    // added none.
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 2u);
}

// The engine's set-up holds the same lock, whoever calls it: a block that
// comes meanwhile skips the slot.
TEST_F(PlugInHandlerTest, ProcessDuringSetupSkipsTheBlock)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    std::promise<void> inSetup;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Installed after Open, which runs a Setup of its own. That one would otherwise wait for a
    // release that cannot come yet.
    mRecorder.mHook = [&](const TP::Event& e) {
        if (e.mKind == Kind::Setup) {
            inSetup.set_value();
            released.wait();
        }
    };
    float rate = 48000.0f;
    auto setup = std::async(std::launch::async, [&] { return mHandler->SetupProcessing(&rate); });
    // Once this returns, the set-up is certainly inside the engine and holding the lock.
    inSetup.get_future().wait();

    HostBlock block(64);
    EXPECT_FALSE(mHandler->Process(&block.Record()));
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 0u);

    release.set_value();
    EXPECT_TRUE(setup.get());
    mRecorder.mHook = nullptr;
    EXPECT_TRUE(mHandler->Process(&block.Record()));
    // Two blocks of 32 from this call alone, so the block offered during set-up was dropped and
    // not queued.
    EXPECT_EQ(mRecorder.Count(Kind::ProcessBlock), 2u);
}

TEST_F(PlugInHandlerTest, FailedTerminateKeepsTheHandlerInitialized)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    mRecorder.Control().mTerminateFails = true;
    EXPECT_FALSE(mHandler->Terminate());
    // The handler has to stay initialized after a refusal, so that the second Terminate below can
    // try again.
    EXPECT_TRUE(mHandler->IsInitialized());
    mRecorder.Control().mTerminateFails = false;
    EXPECT_TRUE(mHandler->Terminate());
    // The parameter table is given up when termination succeeds.
    EXPECT_TRUE(mHandler->GetParamIds().empty());
}

TEST_F(PlugInHandlerTest, StateAndParametersReachTheEngine)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    EXPECT_TRUE(mHandler->SetParameter(TP::kGainId, 0.75f));
    float value = 0.0f;
    EXPECT_TRUE(mHandler->GetParameter(TP::kGainId, &value));
    EXPECT_EQ(value, 0.75f);

    const uint8_t bytes[TP::kBlobSize] = {1, 2, 3};
    // The size goes in as the number of bytes offered, here 3.
    uint32_t size = 3;
    EXPECT_TRUE(mHandler->SetParameterData(TP::kBlobId, bytes, &size));
    uint8_t back[TP::kBlobSize] = {};
    // For reading, the size goes in as the room available and comes back as the number of bytes
    // written.
    size = sizeof(back);
    EXPECT_TRUE(mHandler->GetParameterData(TP::kBlobId, back, &size));
    EXPECT_EQ(size, TP::kBlobSize);
    EXPECT_EQ(back[2], 3);

    uint64_t stateSize = 0;
    void* buffer = nullptr;
    // A call with a null buffer asks for the size alone. The second call passes a buffer of that
    // size and gets the bytes.
    EXPECT_TRUE(mHandler->GetState(&buffer, &stateSize));
    EXPECT_EQ(stateSize, TP::kStateSize);
    std::vector<uint8_t> state(stateSize);
    buffer = state.data();
    EXPECT_TRUE(mHandler->GetState(&buffer, &stateSize));
    EXPECT_TRUE(mHandler->SetState(state.data(), state.size()));
}

// Discrete values: the item index of a normalized host value selects a
// processor value, which travels as value / (mValuesNb - 1), and back.
TEST_F(PlugInHandlerTest, DiscreteValuesScaleBetweenHostAndEngine)
{
    ASSERT_TRUE(Open("TestProcL3B32"));
    const EngineParamInfo& mode = mHandler->GetParamInfos().at(TP::kModeId);
    // Item 0, 1 and 2 stand for processor values 0, 2 and 5. The gaps make an item index
    // distinguishable from a processor value.
    const int32_t three[] = {0, 2, 5};
    const ParamScaling desc{.mName = "Mode",
                            .mDiscrete = true,
                            .mItemCount = 3,
                            .mDiscreteProcessorValues = three,
                            .mEngineParamId = TP::kModeId};
    float engineValue = 0.0f;
    // With 3 items 0.5 selects item 1, whose processor value is 2. The engine takes values 0 to 5,
    // so 2 / 5 = 0.4 is sent.
    ASSERT_TRUE(mHandler->ScaleParamValueToIProcessor(desc, 0.5f, mode, engineValue));
    EXPECT_FLOAT_EQ(engineValue, 0.4f);
    // The way back: 0.4 * 5 = 2, found at item 1, and 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(mHandler->ScaleIProcessorValueToParam(desc, engineValue), 0.5f);

    NP::ParameterPacket packet;
    ASSERT_TRUE(mHandler->CreateParameterPacket(desc, 1.0f, packet));
    EXPECT_FLOAT_EQ(packet.mValue, 1.0f); // item 2, processor value 5 of 0..5

    const int32_t four[] = {0, 1, 2, 3};
    const ParamScaling fourItems{.mName = "Mode",
                                 .mDiscrete = true,
                                 .mItemCount = 4,
                                 .mDiscreteProcessorValues = four,
                                 .mEngineParamId = TP::kModeId};
    // The top of the range must land on the last item and not one past it: item 3, value 3, sent
    // as 3 / 5 = 0.6.
    ASSERT_TRUE(mHandler->ScaleParamValueToIProcessor(fourItems, 1.0f, mode, engineValue));
    EXPECT_FLOAT_EQ(engineValue, 3.0f / 5.0f); // index 3, not 4
    // Values a message may carry beyond the normalised range take the nearer item.
    for (const auto& [value, expected] : {std::pair{5e20f, 3.0f / 5.0f}, std::pair{-5e20f, 0.0f},
                                          std::pair{std::nanf(""), 0.0f}, std::pair{1.5f, 3.0f / 5.0f}}) {
        // The index must be limited before it is used: 5e20 does not fit an integer, and NaN
        // compares false with everything. NaN takes item 0.
        ASSERT_TRUE(mHandler->ScaleParamValueToIProcessor(fourItems, value, mode, engineValue)) << value;
        EXPECT_FLOAT_EQ(engineValue, expected) << value;
    }

    // A processor value beyond the engine's range yields the -1 packet.
    const int32_t tooLarge[] = {0, 9};
    const ParamScaling bad{.mName = "Mode",
                           .mDiscrete = true,
                           .mItemCount = 2,
                           .mDiscreteProcessorValues = tooLarge,
                           .mEngineParamId = TP::kModeId};
    // 0.9 of two items selects item 1 and so value 9, beyond the engine's top value of 5. The call
    // still returns true, so the caller has to recognise the packet by its -1.
    ASSERT_TRUE(mHandler->CreateParameterPacket(bad, 0.9f, packet));
    EXPECT_EQ(packet.mValue, -1.0f);
    EXPECT_TRUE(mLog.Has("parameters", "error", "couldnot map"));
    EXPECT_TRUE(mLog.Has("[LOG] ## _desc_value_mapped = 9"));

    // Fewer processor values than items.
    const ParamScaling shortList{.mName = "Mode",
                                 .mDiscrete = true,
                                 .mItemCount = 3,
                                 .mDiscreteProcessorValues = std::span<const int32_t>(three, 1),
                                 .mEngineParamId = TP::kModeId};
    // 0.9 selects item 2, but the list holds one value. The call must fail here, as reading on
    // would leave the span.
    EXPECT_FALSE(mHandler->ScaleParamValueToIProcessor(shortList, 0.9f, mode, engineValue));
    EXPECT_TRUE(mLog.Has("[LOG] ## _tmp = 2"));

    // Back from an engine value no item maps to.
    EXPECT_EQ(mHandler->ScaleIProcessorValueToParam(desc, 0.2f), 0.0f); // processor value 1
    // 0.2 * 5 = 1, which is not among 0, 2 and 5. The result falls back to 0 and the log names the
    // value that had no item.
    EXPECT_TRUE(mLog.Has("[LOG] ## processor_int = 1"));
    // Continuous values pass unchanged.
    EXPECT_EQ(mHandler->ScaleIProcessorValueToParam(ParamScaling{.mEngineParamId = TP::kGainId}, 0.33f), 0.33f);
}

TEST_F(PlugInHandlerTest, EngineLogTypesMapToLevels)
{
    // Logging works without an engine behind the handler.
    PlugInHandler handler("log", nullptr);
    handler.Log("engine warns", 1);
    handler.Log("engine fails", 2);
    // Type 7 is neither of the two known ones and falls back to notice, so the message is kept.
    handler.Log("engine talks", 7);
    EXPECT_TRUE(mLog.Has("external", "warning", "engine warns"));
    EXPECT_TRUE(mLog.Has("external", "error", "engine fails"));
    EXPECT_TRUE(mLog.Has("external", "notice", "engine talks"));
}

// Dumps keep every byte (zeros included), go to the product's tmp folder under
// the data folder (never into the bundle) and never replace one another.
TEST_F(PlugInHandlerTest, DebugDumpsAreWholeBinaryFilesInTheTmpFolder)
{
    namespace fs = boost::filesystem;
    const fs::path bundle = fs::path(PV_TEST_BINARY_DIR) / "dumps";
    // Leftovers of an earlier run would make the checks on this folder meaningless.
    fs::remove_all(bundle);
    fs::create_directories(bundle / "resources");
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const fs::path root = resources.GetUserDataPath(Norvane::UserData::kTemporaryFolder);
    // Removing the folder makes the file count below exact, and it has to come back into being
    // when the first dump is written.
    fs::remove_all(root);
    const std::string previous = resources.GetResourcesFolder();
    // The resources folder is moved into a bundle of the test's own, so a dump written beside it
    // would show up in bundle / "tmp".
    resources.SetResourcesFolder((bundle / "resources").string());

    PlugInHandler handler("dump", nullptr);
    // A zero in the middle and at the end would cut a dump treated as a string, and the newline
    // and 0xFF would show text conversion.
    const uint8_t bytes[] = {'a', 0, 'b', '\n', 0xFF, 0};
    handler.DumpBinary(bytes, sizeof(bytes));
    // Written straight after the first, so the names must differ even for dumps made within the
    // same instant.
    handler.DumpBinary(bytes, 2);
    // Put back before the checks, since a failing ASSERT leaves the test early and the setting is
    // shared by the whole process.
    resources.SetResourcesFolder(previous);
    EXPECT_FALSE(fs::exists(bundle / "tmp"));

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 2u);
    // Directory order is unspecified. Sorting by size, largest first, puts the 6-byte dump at
    // index 0 and the 2-byte one at index 1.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
    std::ifstream file(files[0].string(), std::ios::binary);
    const std::vector<char> content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(content.size(), sizeof(bytes));
    EXPECT_TRUE(std::equal(content.begin(), content.end(), reinterpret_cast<const char*>(bytes)));
    EXPECT_EQ(fs::file_size(files[1]), 2u);
    EXPECT_EQ(files[0].extension().string(), ".dumplog");
    EXPECT_TRUE(mLog.Has("external", "notice", "Dump data in file " + root.string() + "/"));
}

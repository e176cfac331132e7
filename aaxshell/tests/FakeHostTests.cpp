// The VST3 fake host and its loader with the fixture plug-in in-process:
// loading, initialisation, the per-block path and the component handler.
#include "LogCapture.h"
#include "MainThreadService.h"
#include "RealTimeGuard.h"
#include "ShellTestSupport.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace AAXShellTest;
using namespace Norvane::AAXShell;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Plain substring match, so callers add a leading space or the word that follows to pin a number:
// " 3@10=" cannot match inside " 13@10=".
bool Has(const std::string& line, const std::string& part)
{
    return line.find(part) != std::string::npos;
}

// Counts whole lines by equality, unlike Has, so the expected text has to carry all the logged
// arguments; a mere beginning of a line counts 0.
size_t CountLines(const FixtureEnv& env, const std::string& line)
{
    // Held in a local so that begin and end belong to the same list.
    const auto lines = env.Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

TEST(FakeHostLoading, TheProcessorClassIsChosenWhateverTheFactoryOrder)
{
    for (const char* variant : {"", "othervendor"}) {
        SCOPED_TRACE(variant);
        // The capture has to exist before the fixture, because the library is loaded, and its
        // messages written, while the fixture is constructed.
        Norvane::Test::LogCapture log;
        HostedFixture fixture(variant);
        EXPECT_STREQ(fixture.Host().GetClassInfo().category, kVstAudioEffectClass);
        EXPECT_STREQ(fixture.Host().GetClassInfo().name, "Host Fixture");
        // The fixture's factory has no IPluginFactory2: no version, loading goes on.
        EXPECT_TRUE(log.Contains("VST3 cast to IPluginFactory2 failed..."));
        EXPECT_EQ(fixture.Host().GetVersion(), "");
        EXPECT_EQ(fixture.Host().GetVendor(),
                  std::string(variant).empty() ? "Norvane Test Fixtures" : "Other Fixture Works");
        EXPECT_EQ(fixture.Host().GetUniqueID(), 0u);
        // ASSERT ends the test here without a loader, since the checks below go through it.
        ASSERT_NE(fixture.Host().GetLoader(), nullptr);
        EXPECT_NE(fixture.Loader().GetProcessor(), nullptr);
        EXPECT_NE(fixture.Loader().GetController(), nullptr);
        EXPECT_EQ(fixture.Host().GetParameterCount(), 8);
    }
}

TEST(FakeHostLoading, AMissingLibraryLeavesNoFactoryAndEveryCallSafe)
{
    Norvane::Test::LogCapture log;
    HostedFixture fixture("", true, "/nonexistent/Nothing.vst3");
    EXPECT_TRUE(log.Contains("Library not found - Path = /nonexistent/Nothing.vst3"));
    EXPECT_TRUE(log.Contains("Invalid Module /nonexistent/Nothing.vst3"));
    // The failed check of CreateEffect is written and the shell goes on.
    EXPECT_TRUE(log.Contains("assert fail  => mVst3Loader != nullptr"));
    EXPECT_EQ(fixture.Host().GetVendor(), "");
    // -1 tells "no controller to ask" apart from a plug-in that has 0 parameters.
    EXPECT_EQ(fixture.Host().GetParameterCount(), -1);
    std::string name;
    float value = 0.f;
    bool automatable = false;
    EXPECT_FALSE(fixture.Host().GetParameterInfo(0, name, value, automatable));
    EXPECT_FALSE(fixture.Host().SetupProcessing());
    // The calls from here to TimerWakeup have no result to check; the test passes them by getting
    // through without a loader.
    fixture.Render(64);
    fixture.Host().AddInputChangeForProcessing(0, 0.5);
    fixture.Host().UpdateControllerParameter(0, 0.5);
    fixture.Host().TimerWakeup();
    // The bypass belongs to the owner and not to the hosted plug-in, so it is there even when
    // nothing was loaded, and is the one parameter counted.
    EXPECT_TRUE(fixture.mOwner->HasParameter(TestOwner::kBypassId));
    EXPECT_EQ(fixture.mOwner->ParameterCount(), 1);
}

TEST(FakeHostLoading, WithoutAControllerThereAreNoParametersAndBlocksStillRun)
{
    HostedFixture fixture("badcontroller");
    ASSERT_NE(fixture.Host().GetLoader(), nullptr);
    EXPECT_EQ(fixture.Loader().GetController(), nullptr);
    EXPECT_EQ(fixture.Host().GetParameterCount(), -1);
    // The rings are sized from the parameter count (2 x 8 slots for the usual fixture), so without
    // parameters there are none and the change added below has nowhere to go.
    EXPECT_EQ(fixture.Loader().GetRingSlots(), 0u);
    EXPECT_EQ(fixture.mOwner->ParameterCount(), 1); // the bypass alone
    fixture.Host().AddInputChangeForProcessing(0, 0.5);
    fixture.mIo.mMidiIn.Add(0, 0xB0, 1, 64);
    fixture.mIo.mMidiIn.Add(5, 0x90, 60, 64);
    fixture.Render(64);
    const std::string line = fixture.LastProcess();
    // "params" directly followed by "events" shows that neither the ring change nor the controller
    // packet became a point, while the note at offset 5 with pitch 60 still got through.
    EXPECT_TRUE(Has(line, "params events 0@5:0:60")) << line;
    fixture.Host().TimerWakeup();
    // Both flags normally lead to questions to the controller; with none present the call must
    // still answer kResultOk.
    EXPECT_EQ(fixture.Loader().restartComponent(kParamTitlesChanged | kMidiCCAssignmentChanged), kResultOk);
}

TEST(FakeHostLoading, GetParameterInfoRefusesReadOnlyHiddenAndForeignIds)
{
    Norvane::Test::LogCapture log;
    HostedFixture fixture("flaggedparams,offsetids");
    struct Row {
        int32_t mIndex;
        bool mAccepted;
    };
    // 1 read-only, 2 hidden, 3 has id 1003.
    for (const Row& row : {Row{0, true}, Row{1, false}, Row{2, false}, Row{3, false}, Row{4, true}}) {
        SCOPED_TRACE(row.mIndex);
        std::string name;
        // Starts at -1 so that the 0 expected below proves the call wrote the value, for refused
        // rows too.
        float value = -1.f;
        bool automatable = false;
        EXPECT_EQ(fixture.Host().GetParameterInfo(row.mIndex, name, value, automatable), row.mAccepted);
        // Name and value are filled in even when the answer is false, so a caller must go by the
        // return value and not by whether the name is empty.
        EXPECT_EQ(name, "Param " + std::to_string(row.mIndex));
        EXPECT_EQ(value, 0.f);
        // The owner knows a parameter by its index in decimal, "0" or "4", and must not have
        // registered the refused ones.
        EXPECT_EQ(fixture.mOwner->HasParameter(std::to_string(row.mIndex).c_str()), row.mAccepted);
        if (row.mAccepted)
            EXPECT_TRUE(automatable);
    }
    // Index 3 meets id 1003, which breaks the rule that a parameter's index equals its id; the log
    // has to name both numbers and the parameter.
    const std::string all = log.All();
    EXPECT_TRUE(Has(all, "assert fail  => inParamIndex == static_cast<int32_t>(info.id)"));
    EXPECT_TRUE(Has(all, "Bad access to parameters info"));
    EXPECT_TRUE(Has(all, "[LOG] ## inParamIndex = 3"));
    EXPECT_TRUE(Has(all, "[LOG] ## info.id = 1003"));
    EXPECT_TRUE(Has(all, "[LOG] ## outName = Param 3"));
}

TEST(FakeHostInit, TheFixtureSeesInitInOrder)
{
    HostedFixture fixture("");
    const FixtureEnv& env = fixture.mEnv;
    const int initialize = env.IndexOf("component initialize");
    const int controllerInitialize = env.IndexOf("controller initialize");
    const int handler = env.IndexOf("controller setComponentHandler handler");
    const int connect = env.IndexOf("component connect");
    const int controllerConnect = env.IndexOf("controller connect");
    // The state's text follows the trailing space, so these two look up only the fixed beginning
    // of their lines.
    const int getState = env.IndexOf("component getState ");
    const int componentState = env.IndexOf("controller setComponentState ");
    // Anchors the chain below: with the first index at 0 or more and each next one greater, a
    // negative index for an absent line would fail its comparison.
    ASSERT_GE(initialize, 0);
    EXPECT_LT(initialize, controllerInitialize);
    EXPECT_LT(controllerInitialize, handler);
    EXPECT_LT(handler, connect);
    EXPECT_LT(connect, controllerConnect);
    EXPECT_LT(controllerConnect, getState);
    EXPECT_LT(getState, componentState);
    // The processor's state reaches the controller unchanged.
    const std::string state = env.Lines()[static_cast<size_t>(getState)].substr(std::strlen("component getState "));
    EXPECT_EQ(env.Lines()[static_cast<size_t>(componentState)], "controller setComponentState " + state);
    // Never activated while hosted.
    EXPECT_EQ(CountLines(env, "component setActive 1"), 0u);

    // Destroying the owner alone tears the plug-in down while the fixture's log stays readable.
    fixture.mOwner.reset();
    EXPECT_EQ(CountLines(env, "component setActive 0"), 1u);
    // The two halves are disconnected before the controller terminates. For the component's own
    // terminate no order is asked, only that it happened.
    EXPECT_GT(env.IndexOf("controller terminate"), env.IndexOf("component disconnect"));
    EXPECT_GE(env.IndexOf("component terminate"), 0);
}

TEST(FakeHostInit, ASingleComponentIsItsOwnControllerAndInitialisedOnce)
{
    HostedFixture fixture("single");
    // One object plays both roles here, so initialising the processor and then the controller
    // separately would show up as 2 lines.
    EXPECT_EQ(CountLines(fixture.mEnv, "single initialize"), 1u);
    FUnknown* processor = nullptr;
    FUnknown* controller = nullptr;
    // Interface pointers of one object may differ in address, so GetProcessor and GetController
    // cannot be compared directly. Asking both for FUnknown gives the object's identity, which
    // must be the same pointer.
    fixture.Loader().GetProcessor()->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&processor));
    fixture.Loader().GetController()->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&controller));
    EXPECT_EQ(processor, controller);
    // Each queryInterface above added a reference that has to be given back, or the plug-in object
    // would outlive the fixture.
    processor->release();
    controller->release();
    EXPECT_EQ(fixture.Host().GetParameterCount(), 8);
}

TEST(FakeHostInit, MainBusesAreActivatedAndDefaultActiveAuxBusesDeactivated)
{
    HostedFixture fixture("activeaux");
    // The first four numbers are the arguments of IComponent::activateBus: media type 0 (audio),
    // direction 1 (output), bus index and state. So output bus 0 is switched on and, in the next
    // check, bus 1 off.
    EXPECT_EQ(CountLines(fixture.mEnv, "component activateBus 0 1 0 1 0"), 1u);
    EXPECT_EQ(CountLines(fixture.mEnv, "component activateBus 0 1 1 0 0"), 1u);
    // One bit per bus: 1 means output bus 0 alone, and 0 means no active input bus.
    EXPECT_EQ(fixture.Loader().GetOutputBusMask(), 1u);
    EXPECT_EQ(fixture.Loader().GetInputBusMask(), 0u);

    // Only the main bus gets the host's channels; the aux bus writes elsewhere.
    fixture.Render(128);
    const std::string line = fixture.LastProcess();
    char main[64];
    // The plug-in runs in this process, so the addresses it logs can be compared as text with the
    // host's own channel pointers.
    std::snprintf(main, sizeof(main), "out0[%p,%p]", static_cast<void*>(fixture.mIo.mOutputPointers[0]),
                  static_cast<void*>(fixture.mIo.mOutputPointers[1]));
    EXPECT_TRUE(Has(line, main)) << line;
    // Goes through the host's whole pointer array and not just the main pair, so the aux bus may
    // not land on an unused output either.
    for (float* channel : fixture.mIo.mOutputPointers) {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", static_cast<void*>(channel));
        // Looks only at the text from "out1[" on, as the main bus before it does hold host
        // pointers. If that text is absent, substr throws and the test fails.
        EXPECT_FALSE(Has(line.substr(line.find("out1[")), text)) << line;
    }
}

TEST(FakeHostInit, SetupProcessingUsesTheControllersRateElse44100)
{
    {
        HostedFixture fixture("");
        // 48000 is the fake controller's default mSampleRate; the setup ran during construction,
        // without a call from the test.
        EXPECT_EQ(CountLines(fixture.mEnv, "component setupProcessing 0 0 256 48000.0"), 1u);
    }
    Norvane::Test::LogCapture log;
    // With false as second argument, construction does no setup: the count below is 1 with the
    // explicit call included.
    HostedFixture fixture("", false);
    EXPECT_TRUE(fixture.Host().SetupProcessing());
    EXPECT_EQ(CountLines(fixture.mEnv, "component setupProcessing 0 0 256 44100.0"), 1u);
    EXPECT_TRUE(log.Contains("CVST3Loader::setupProcessing ]  Setup hard-coded to 44100"));
}

TEST(FakeHostBlock, TheContextComesFromTheTransport)
{
    HostedFixture fixture("quiet");
    struct Row {
        bool mPlaying;
        int64_t mTicks;
        uint32_t mState;
        double mQuarters;
    };
    // A quarter note is 960000 ticks: 2400000 / 960000 = 2.5, and -960000 gives -1.0, a position
    // before the start that must keep its sign. The states differ only in bit 0x2,
    // ProcessContext::kPlaying, which follows mPlaying.
    for (const Row& row :
         {Row{false, 0, 0x2600, 0.0}, Row{true, 2400000, 0x2602, 2.5}, Row{true, -960000, 0x2602, -1.0}}) {
        fixture.mIo.mTransport.mPlaying = row.mPlaying;
        fixture.mIo.mTransport.mTicks = row.mTicks;
        fixture.mIo.mTransport.mTempo = 96.5;
        fixture.mIo.mTransport.mNumerator = 7;
        fixture.mIo.mTransport.mDenominator = 8;
        fixture.mIo.mTransport.mSampleLocation = 123456;
        fixture.Render(256);
        const ProcessContext& c = fixture.Loader().GetProcessContext();
        EXPECT_EQ(c.state, row.mState);
        EXPECT_DOUBLE_EQ(c.projectTimeMusic, row.mQuarters);
        EXPECT_DOUBLE_EQ(c.tempo, 96.5);
        EXPECT_EQ(c.timeSigNumerator, 7);
        EXPECT_EQ(c.timeSigDenominator, 8);
        // The sample position is passed on as the transport gives it and is not computed from
        // ticks and tempo, which would give another number here.
        EXPECT_EQ(c.projectTimeSamples, 123456);
        EXPECT_DOUBLE_EQ(c.sampleRate, 48000.0);
        // These two stay 0 even while playing at 2.5 quarters, so a plug-in gets no system time or
        // bar position from this host.
        EXPECT_EQ(c.systemTime, 0);
        EXPECT_EQ(c.barPositionMusic, 0.0);
    }
}

TEST(FakeHostBlock, TheLatencyIsReportedEveryBlock)
{
    HostedFixture fixture("quiet,latency");
    for (int i = 0; i < 3; ++i)
        fixture.Render(64);
    // mLatency starts at -1, so 64 can only come from a report. Three reports of the same value
    // show that it is sent again without a change.
    EXPECT_EQ(fixture.mIo.mController.mLatency.load(), 64);
    EXPECT_EQ(fixture.mIo.mController.mLatencyReports.load(), 3);
}

TEST(FakeHostBlock, RingEntriesAndMidiReachProcessAsPointsAtTheirOffsets)
{
    HostedFixture fixture("");
    // Three sources meet in one block: the host's ring, the editor's performEdit and MIDI. The
    // first two carry no time and arrive at offset 0, while MIDI keeps its timestamp.
    fixture.Host().AddInputChangeForProcessing(5, 0.25);
    fixture.Loader().performEdit(6, 0.5);
    fixture.mIo.mMidiIn.Add(10, 0xB0, 3, 64); // the fixture maps controller 3 to parameter 3
    fixture.mIo.mMidiIn.Add(20, 0x90, 60, 100);
    fixture.Render(128);
    const std::string line = fixture.LastProcess();
    EXPECT_TRUE(Has(line, "frames 128")) << line;
    // Controller values are scaled by 127: 64 / 127 = 0.503937.
    EXPECT_TRUE(Has(line, " 3@10=0.503937")) << line;
    EXPECT_TRUE(Has(line, " 5@0=0.250000")) << line;
    EXPECT_TRUE(Has(line, " 6@0=0.500000")) << line;
    EXPECT_TRUE(Has(line, "events 0@20:0:60")) << line;

    // Taken once: the next block carries nothing.
    fixture.Render(128);
    EXPECT_TRUE(Has(fixture.LastProcess(), "params events context")) << fixture.LastProcess();
    // Two blocks were rendered, yet processing was switched on once, by the first of them.
    EXPECT_EQ(CountLines(fixture.mEnv, "component setProcessing 1"), 1u);

    // A burst beyond the ring's room (2 x 8 slots, 15 entries) loses the surplus.
    for (int i = 0; i < 20; ++i)
        fixture.Host().AddInputChangeForProcessing(i % 8, (i + 1) / 100.0);
    fixture.Render(64);
    const std::string burst = fixture.LastProcess();
    // One of the 16 slots stays free to tell full from empty. Write 15 (i = 14) carries 15 / 100 =
    // 0.15 and still fits; write 16 with 0.16 is refused, so a full ring keeps the older entries
    // and drops the new ones.
    EXPECT_TRUE(Has(burst, "=0.150000")) << burst;
    EXPECT_FALSE(Has(burst, "=0.160000")) << burst;
}

namespace {

// The fixture echoes each input point to its outputs; the loader's timer
// passes them to the controller. pump: the test plays the host's GUI timer.
void ExpectOutputsReachTheController(bool pump)
{
    HostedFixture fixture("quiet,echoparams");
    MainThreadService& service = MainThreadService::Instance();
    // The service is one object shared by the tests in this process, so its counters may already
    // be above 0 and only their growth tells something.
    const uint64_t ownBefore = service.GetOwnServes();
    const uint64_t hostBefore = service.GetHostServes();
    const int kValues = 12;
    for (int i = 0; i < kValues; ++i) {
        // Halfway a pumping host stops pumping, and one that did not starts.
        const bool pumpNow = i < kValues / 2 ? pump : !pump;
        // Tells the service that the host's timer has stopped, so that its own thread takes over
        // the deliveries.
        if (!pumpNow)
            service.HostGone();
        char expected[64];
        // Each round has its own value, 0.010000 to 0.120000, so a line in the log belongs to
        // exactly one round and can be counted later.
        std::snprintf(expected, sizeof(expected), "controller setParamNormalized 4 %.6f", (i + 1) / 100.0);
        fixture.Host().AddInputChangeForProcessing(4, (i + 1) / 100.0);
        fixture.Render(64);
        const bool arrived = WaitFor([&] { return CountLines(fixture.mEnv, expected) > 0; }, 3000,
                                     [&] {
                                         // Plays the host's GUI timer during the wait. In a round
                                         // without pumping it does nothing, and the value can
                                         // arrive only through the service's own thread.
                                         if (pumpNow)
                                             fixture.Host().TimerWakeup();
                                     });
        EXPECT_TRUE(arrived) << expected;
    }
    // Let any second delivery show.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (int i = 0; i < kValues; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "controller setParamNormalized 4 %.6f", (i + 1) / 100.0);
        // Exactly 1 catches both a value lost at the change between the two servers and one
        // delivered by each of them.
        EXPECT_EQ(CountLines(fixture.mEnv, expected), 1u) << expected;
    }
    // Six rounds are pumped and six are not, whichever half comes first, so both ways of serving
    // must have been used.
    EXPECT_GT(service.GetOwnServes(), ownBefore);
    EXPECT_GT(service.GetHostServes(), hostBefore);
    // Leaves the shared service without a host timer, so the next test does not inherit a pumping
    // host.
    service.HostGone();
}

} // namespace

TEST(FakeHostBlock, OutputChangesReachTheControllerWhenTheHostPumps)
{
    ExpectOutputsReachTheController(true);
}

TEST(FakeHostBlock, OutputChangesReachTheControllerWhenTheHostPumpsNothing)
{
    ExpectOutputsReachTheController(false);
}

TEST(FakeHostBlock, TheOwnThreadRunsOnlyWhileAnInstanceLives)
{
    MainThreadService& service = MainThreadService::Instance();
    // Also a condition for the test: an instance left alive by an earlier one would keep the
    // thread running.
    EXPECT_FALSE(service.IsOwnThreadRunning());
    {
        HostedFixture first("quiet");
        HostedFixture second("quiet");
        EXPECT_TRUE(service.IsOwnThreadRunning());
        // The thread is shared, so the end of one instance must not stop it while the other still
        // needs it.
        first.mOwner.reset();
        EXPECT_TRUE(service.IsOwnThreadRunning());
    }
    // Checked without waiting, so the thread has to be stopped by the time the last instance's
    // destruction returns.
    EXPECT_FALSE(service.IsOwnThreadRunning());
}

TEST(FakeHostComponentHandler, EditsReachTheOwnerAndTheProcessor)
{
    HostedFixture fixture("");
    CVST3Loader& loader = fixture.Loader();
    Norvane::AAXTest::FakeController& host = fixture.mIo.mController;
    EXPECT_EQ(loader.beginEdit(3), kResultOk);
    // Between beginEdit and endEdit the owner refuses host updates; otherwise the host's echo of
    // an older value would pull the control back under the user's hand.
    EXPECT_FALSE(fixture.mOwner->mAcceptHostUpdates.load());
    EXPECT_EQ(loader.performEdit(3, 0.5), kResultOk);
    // The host reports the edit back while the editor still holds it: not passed back.
    EXPECT_EQ(host.DeliverEdits(*fixture.mOwner), 1);
    EXPECT_TRUE(fixture.mOwner->Forwarded().empty());
    EXPECT_EQ(loader.endEdit(3), kResultOk);
    EXPECT_TRUE(fixture.mOwner->mAcceptHostUpdates.load());
    const std::vector<std::string> expected = {"touch 3", "edit 3 0.500000", "release 3"};
    EXPECT_EQ(host.Records(), expected);

    fixture.Render(64);
    // The point comes from performEdit itself, which feeds the processor directly and does not
    // wait for the host to report the edit back.
    EXPECT_TRUE(Has(fixture.LastProcess(), " 3@0=0.500000")) << fixture.LastProcess();

    // A host update afterwards goes to both the controller and the processor.
    fixture.mOwner->UpdateParameterNormalizedValue("2", 0.75, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(fixture.mOwner->Forwarded(), std::vector<std::string>{"2=0.750000"});
    // CountLines wants exactly one, so the update may not reach the controller a second time by
    // another route.
    EXPECT_EQ(CountLines(fixture.mEnv, "controller setParamNormalized 2 0.750000"), 1u);
    fixture.Render(64);
    EXPECT_TRUE(Has(fixture.LastProcess(), " 2@0=0.750000")) << fixture.LastProcess();
}

TEST(FakeHostComponentHandler, RestartHandlesItsFlagsInOrder)
{
    HostedFixture fixture("latency");
    CVST3Loader& loader = fixture.Loader();
    Norvane::AAXTest::FakeController& host = fixture.mIo.mController;
    // Runs at the moment of the rebuild and notes how many latency reports there were by then,
    // which makes the order of the two visible in the records.
    fixture.mOwner->mOnRebuild = [&] {
        host.Record("rebuild latency reports " + std::to_string(host.mLatencyReports.load()));
    };
    // A reload is refused, whereas changed values are accepted below without a rebuild or a
    // latency report.
    EXPECT_EQ(loader.restartComponent(kReloadComponent), kResultFalse);
    EXPECT_EQ(loader.restartComponent(kParamValuesChanged), kResultOk);
    EXPECT_EQ(fixture.mOwner->GetRebuilds(), 0);
    EXPECT_EQ(host.mLatencyReports.load(), 0);

    // Initialisation already logged the same activateBus line; without clearing, the count below
    // would be 2.
    fixture.mEnv.ClearLog();
    const int32 all = kIoChanged | kParamTitlesChanged | kLatencyChanged | kMidiCCAssignmentChanged;
    EXPECT_EQ(loader.restartComponent(all), kResultOk);
    // Buses again, then the titles (before the latency), then the latency.
    EXPECT_EQ(CountLines(fixture.mEnv, "component activateBus 0 1 0 1 0"), 1u);
    // A single record although several flags were set: one rebuild, made while the report count
    // was still 0.
    EXPECT_EQ(host.Records(), std::vector<std::string>{"rebuild latency reports 0"});
    // No block has been rendered here, so this report comes from the restart call and not from the
    // render path.
    EXPECT_EQ(host.mLatency.load(), 64);
    EXPECT_EQ(fixture.mOwner->GetRebuilds(), 1);
}

TEST(FakeHostComponentHandler, TheHostApplicationFaces)
{
    HostedFixture fixture("quiet");
    CVST3Loader& loader = fixture.Loader();
    // Zeroed because the loop below runs to the first 0 character; the name is 16-bit text and
    // plain ASCII, so the cast to char loses nothing.
    String128 name{};
    EXPECT_EQ(loader.getName(name), kResultOk);
    std::string narrow;
    for (int i = 0; name[i]; ++i)
        narrow += static_cast<char>(name[i]);
    EXPECT_EQ(narrow, "Norvane AAX Shell");

    void* obj = nullptr;
    TUID messageId;
    // createInstance takes non-const TUID arrays, so the constant id is copied into a local one
    // first.
    std::memcpy(messageId, IMessage::iid, sizeof(TUID));
    EXPECT_EQ(loader.createInstance(messageId, messageId, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // A count of 0 after one release shows that the caller was the sole owner of the new object.
    EXPECT_EQ(static_cast<IMessage*>(obj)->release(), 0u);
    TUID listId;
    std::memcpy(listId, IAttributeList::iid, sizeof(TUID));
    EXPECT_EQ(loader.createInstance(listId, listId, &obj), kResultOk);
    static_cast<IAttributeList*>(obj)->release();
    // The class asked for is a message but the interface is a list, so the call is refused. obj
    // still held the previous pointer, so the null below proves it was cleared.
    EXPECT_EQ(loader.createInstance(messageId, listId, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);

    EXPECT_EQ(loader.queryInterface(IComponentHandler::iid, &obj), kResultOk);
    // The loader implements several interfaces, each possibly at its own address, so the
    // comparison needs the cast to the interface asked for.
    EXPECT_EQ(obj, static_cast<IComponentHandler*>(&loader));
    EXPECT_EQ(loader.queryInterface(IUnitHandler::iid, &obj), kResultOk);
    EXPECT_EQ(loader.queryInterface(Linux::IRunLoop::iid, &obj), kResultOk);
    // The run loop is not the loader itself but the shared service's, so plug-in timers are
    // registered in one place for all instances.
    EXPECT_EQ(obj, static_cast<Linux::IRunLoop*>(&MainThreadService::Instance().Loop()));
    EXPECT_EQ(loader.queryInterface(IEditController::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(FakeHostBlock, TheRenderPathAllocatesNothing)
{
    HostedFixture fixture("quiet,echoparams");
    // Done before the guard exists, because switching processing on happens once and is not part
    // of the path being measured.
    fixture.Render(512); // starts processing
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < 200; ++b) {
        // 100 packets at offsets 0 to 495, inside the 512 frames, rotating through note-on,
        // controller and pitch bend so that the different MIDI conversions are all under the
        // guard. Both data bytes stay below 128.
        for (uint32_t i = 0; i < 100; ++i)
            fixture.mIo.mMidiIn.Add(i * 5,
                                    static_cast<uint8_t>(i % 3 == 0   ? 0x90
                                                         : i % 3 == 1 ? 0xB0
                                                                      : 0xE0),
                                    static_cast<uint8_t>(i % 8), static_cast<uint8_t>((b + i) % 128));
        fixture.Host().AddInputChangeForProcessing(b % 8, (b % 100) / 100.0);
        fixture.Render(512);
    }
    // Read before other test code can allocate; both counts cover all 200 blocks.
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
}

// The host's parameter thread and the editor write at the same time while
// the audio thread renders: values arrive in their writer's order, none
// twice. Paced, each writer waits until the audio thread has taken its value
// and ended that block, so every value has a block of its own and all of them
// arrive, the last one too. In a burst, two in one block at one offset keep
// the later and a full ring counts what it drops: what arrives and what was
// dropped together never exceed what was written, and the last arrives unless
// the ring dropped.
TEST(FakeHostBlock, ConcurrentWritersNeverLoseOrRepeatAValue)
{
    constexpr int kValues = 600;
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced" : "burst");
        HostedFixture fixture("");
        CVST3Loader& loader = fixture.Loader();
        std::atomic<bool> writing{true};
        std::atomic<int64_t> blocks{0};
        std::thread audio([&] {
            while (writing.load()) {
                fixture.Render(32);
                blocks.fetch_add(1);
            }
            // Takes what the writers left in the rings after the last pass of the loop; without it
            // the final values of a burst could be missing from the log.
            fixture.Render(32);
        });
        // Once the audio thread has taken the value from the ring, the block
        // that took it ends by the next count.
        const auto awaitBlock = [&](CVST3Loader::InputRing ring) {
            if (!paced)
                return;
            // The ring runs empty inside Render, before blocks is raised. Waiting for the next
            // count after that ensures the block has ended; if it had already ended, the writer
            // merely waits one block more.
            while (!loader.IsInputRingEmpty(ring))
                std::this_thread::yield();
            const int64_t after = blocks.load() + 1;
            while (blocks.load() < after)
                std::this_thread::yield();
        };
        std::thread host([&] {
            for (int i = 1; i <= kValues; ++i) {
                fixture.Host().AddInputChangeForProcessing(0, i / 10000.0);
                awaitBlock(CVST3Loader::kHostRing);
            }
        });
        std::thread editor([&] {
            for (int i = 1; i <= kValues; ++i) {
                // Each writer has a ring and a parameter of its own, host 0 and editor 1, so order
                // and drops can be checked separately for each.
                loader.AddInputChange(CVST3Loader::kEditorRing, 1, i / 10000.0, 0);
                awaitBlock(CVST3Loader::kEditorRing);
            }
        });
        // Both writers are joined before writing is cleared: a paced writer waits for further
        // blocks and would wait forever if the audio thread stopped first.
        host.join();
        editor.join();
        writing = false;
        audio.join();

        for (uint32_t id : {0u, 1u}) {
            SCOPED_TRACE(id);
            int last = 0;
            int seen = 0;
            const std::string prefix = " " + std::to_string(id) + "@0=";
            for (const std::string& line : fixture.mEnv.Lines("component process")) {
                for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
                    // Turns the logged text back into the counter: "0.012300" gives 123. Rounding
                    // matters, as 0.0123 * 10000 may come out just below 123 and a plain cast
                    // would make it 122.
                    const int value = static_cast<int>(std::lround(std::stod(line.substr(at + prefix.size())) * 10000));
                    // Strictly greater covers both rules at once: an equal value would be a
                    // repeat, a smaller one a change of order.
                    EXPECT_GT(value, last);
                    last = value;
                    ++seen;
                }
            }
            const uint32_t dropped =
                loader.GetInputRingDropped(id == 0 ? CVST3Loader::kHostRing : CVST3Loader::kEditorRing);
            if (paced) {
                EXPECT_EQ(last, kValues);
                EXPECT_EQ(seen, kValues);
                EXPECT_EQ(dropped, 0u);
            } else {
                // Not an equality, because two values taken in one block at offset 0 leave one
                // point: 600 written with 6 dropped and 4 overwritten gives 590 seen.
                EXPECT_LE(seen + static_cast<int>(dropped), kValues);
                if (dropped == 0)
                    EXPECT_EQ(last, kValues);
            }
        }
    }
}

// The fixture's program parameter (id 8, 10 steps) belongs to the unit of
// MIDI channel 0: a program change reaches the processor in its own block
// and the editor on the GUI timer; one above the steps, or on a channel
// without a program list, changes nothing.
TEST(FakeHostBlock, ProgramChangesFollowTheChannelsUnit)
{
    HostedFixture fixture("programs");
    // The 8 usual parameters and the program parameter, whose id 8 is also its index.
    ASSERT_EQ(fixture.Host().GetParameterCount(), 9);
    // Program 5 of 10 steps becomes 5 / 10 = 0.5. The next packet, 11, lies above the steps, and
    // the third goes to channel 1.
    fixture.mIo.mMidiIn.Add(12, 0xC0, 5);
    fixture.mIo.mMidiIn.Add(20, 0xC0, 11);
    fixture.mIo.mMidiIn.Add(30, 0xC1, 2);
    fixture.Render(64);
    const std::string line = fixture.LastProcess();
    // The point stands alone between "params" and "events", so the other two packets left no trace
    // in the block.
    EXPECT_TRUE(Has(line, "params 8@12=0.500000 events")) << line;
    fixture.Host().TimerWakeup();
    EXPECT_EQ(CountLines(fixture.mEnv, "controller setParamNormalized 8 0.500000"), 1u);
    // 11 / 10 would be 1.1, outside the normalized range of 0 to 1, so this looks for the value an
    // unchecked division would have sent.
    EXPECT_TRUE(fixture.mEnv.Lines("controller setParamNormalized 8 1.1").empty());
}

// The processor's audio path and the edit controller's macro mapping, joined
// by the controller link: the product's content with the shipped mapping
// file, the west-coast synth and the sampling workstation on the slots.
#include "NorvaneProcessor/PlugInsManager.h"
#include "PathTools.h"
#include "Preset/PresetLoader.h"
#include "Resources.h"
#include "VST3/BaseController.h"
#include "VST3/BaseProcessor.h"
#include "VST3/ControllerLink.h"
#include "VST3/ControllerPresetManager.h"
#include "VST3/InternalParamMessage.h"
#include "VST3/NorvaneWrapperLibMsg.h"
#include "VST3/PluginMessageThread.h"

#include "HostBlock.h"
#include "MessageLoop.h"

#include <LogCapture.h>
#include <RealTimeGuard.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace WL = Norvane::WrapperLib;
namespace Vst = Steinberg::Vst;
using Norvane::JuceNorvaneLib::PresetData;
using Norvane::JuceNorvaneLib::PresetDataId;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

constexpr int32_t kDovetail = 27;
constexpr int32_t kHalvex = 26;
constexpr int32_t kFrames = 512;
// Macro1's first and second default destinations in the shipped mapping file.
constexpr const char* kDovetailTarget = "ComplexOscPartTwo_TimbreAmount";
constexpr const char* kDovetailSecond = "ComplexOscPartTwo_TimbreOffset";
constexpr const char* kHalvexTarget = "Voice1_Palmyre_Voice_FilterCutoff";
// An origin of the interface's parameter controllers.
constexpr int32_t kOriginWidget = WL::kFirstRegistrationNumber;

// A host's relay between the two sides: passes every message on and keeps
// the ids of the values sent through it.
class Relay : public Vst::IConnectionPoint {
  public:
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        uint32_t id = 0;
        const void* payload = nullptr;
        uint64_t size = 0;
        if (WL::GetInternalParamFromMessage(message, id, payload, size))
            mSent.push_back(id);
        return mTo ? mTo->notify(message) : kResultFalse;
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IConnectionPoint)

    size_t Count(uint32_t id) const { return static_cast<size_t>(std::count(mSent.begin(), mSent.end(), id)); }

    Vst::IConnectionPoint* mTo = nullptr;
    std::vector<uint32_t> mSent;
};

std::string PresetsRoot()
{
    return Norvane::Resources::GetInstance().GetProgramDataFolder() + "/Norvane/Presets";
}

// A processor and a controller on the product's content, not yet connected.
struct Pair {
    Pair()
    {
        processor = Steinberg::owned(new WL::BaseProcessor());
        EXPECT_EQ(processor->initialize(host.get()), kResultOk);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kFrames, 44100.0};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        controller = Steinberg::owned(new WL::BaseController());
        EXPECT_EQ(controller->initialize(host.get()), kResultOk);
        toController.mTo = controller;
        toProcessor.mTo = processor;
    }
    ~Pair()
    {
        if (controller) {
            controller->disconnect(controller->getPeer());
            controller->terminate();
        }
        processor->disconnect(processor->getPeer());
        processor->terminate();
    }
    void ConnectDirectly()
    {
        processor->connect(controller);
        controller->connect(processor);
    }
    // Both sides through the host's relays, which count what the controller sends.
    void ConnectThroughRelays()
    {
        processor->connect(&toController);
        controller->connect(&toProcessor);
    }

    uint32_t Id(uint32_t slot, const char* name) const
    {
        int32_t local = -1;
        EXPECT_TRUE(processor->GetParamDescProxy()->FindParamId(slot, name, local)) << name;
        return WL::InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
    }
    // The instrument on a slot of both sides, the way a single preset puts it there.
    void Choose(uint32_t slot, int32_t instrument)
    {
        const uint32_t choice = Id(0, "SlotChoice1") + (slot - 1);
        const WL::ParamDescriptor& desc = processor->GetParamDescProxy()->GetDescriptorFromId(choice);
        const auto& values = desc.mDiscreteProcessorValues;
        const auto at = std::find(values.begin(), values.end(), instrument);
        ASSERT_NE(at, values.end());
        const float value = (static_cast<float>(at - values.begin()) + 0.5f) / static_cast<float>(values.size());
        ASSERT_TRUE(processor->SetInternalValue(choice, sizeof(value), &value, 2));
        controller->SetSlotProduct(slot, instrument);
    }
    // One block with the given host parameter changes.
    void Block(Vst::IParameterChanges* changes = nullptr)
    {
        float* channels[2] = {left.data(), right.data()};
        Vst::AudioBusBuffers out;
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        Vst::ProcessData data;
        data.numSamples = kFrames;
        data.numOutputs = 1;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        processor->process(data);
    }
    // One block in which the host automates one parameter at one offset.
    void Automate(uint32_t id, int32_t offset, double value)
    {
        BridgeTests::ParameterChanges changes(4);
        changes.Add(id, offset, value);
        Block(&changes);
    }
    // The engine's own value of a parameter, normalised.
    float EngineValue(uint32_t id)
    {
        const uint32_t slot = (id & 0x7fffffffu) / 60000u;
        WL::PlugInHandler* handler = processor->GetPlugInsManager()->GetPlugInHandler(slot);
        const WL::ParamDescriptor& desc = processor->GetParamDescProxy()->GetDescriptorFromId(id);
        float engine = -100.0f;
        if (!handler || !handler->GetParameter(static_cast<uint32_t>(desc.mEngineParamId), &engine))
            return -100.0f;
        return handler->ScaleIProcessorValueToParam(desc, engine);
    }
    float ControllerValue(uint32_t id)
    {
        WL::BaseParameter* parameter = controller->FindParameter(id);
        return parameter && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : -100.0f;
    }

    // The SDK's host application is not reference counted.
    std::unique_ptr<Vst::HostApplication> host = std::make_unique<Vst::HostApplication>();
    Steinberg::IPtr<WL::BaseProcessor> processor;
    Steinberg::IPtr<WL::BaseController> controller;
    Relay toController, toProcessor;
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
};

class ControllerLinkTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The content and the mapping file lie beside the test program. The
        // current directory may be that folder too, where a bare name is found
        // first and would leave the resources folder empty.
        Norvane::Resources::GetInstance().SetResourcesFolder(GetParentFolder(GetDyLibFullPath()));
        boost::filesystem::remove_all(PresetsRoot());
        boost::filesystem::create_directories(PresetsRoot());
        mLinksBefore = WL::ControllerLink::GetLiveCount();
    }
    void TearDown() override { EXPECT_EQ(WL::ControllerLink::GetLiveCount(), mLinksBefore); }

    size_t mLinksBefore = 0;
};

} // namespace

// The link is taken from the connected controller whatever the order of the
// host's connections, and then a host move of Macro1 reaches the engine in
// its own block; without both connections the audio path has no mapping.
TEST_F(ControllerLinkTest, EveryConnectionOrderLinksTheAudioPathToTheMapping)
{
    const struct {
        const char* mName;
        bool mProcessorConnects;
        bool mControllerConnects;
        bool mControllerFirst;
        bool mRelayed;
        bool mLinked;
    } cases[] = {
        {"processor first", true, true, false, false, true},
        {"controller first", true, true, true, false, true},
        {"through the host's relays", true, true, false, true, true},
        {"controller only", false, true, true, false, false},
        {"processor only", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Pair pair;
        Vst::IConnectionPoint* toController = c.mRelayed ? static_cast<Vst::IConnectionPoint*>(&pair.toController)
                                                         : static_cast<Vst::IConnectionPoint*>(pair.controller);
        Vst::IConnectionPoint* toProcessor = c.mRelayed ? static_cast<Vst::IConnectionPoint*>(&pair.toProcessor)
                                                        : static_cast<Vst::IConnectionPoint*>(pair.processor);
        if (c.mControllerFirst && c.mControllerConnects)
            pair.controller->connect(toProcessor);
        if (c.mProcessorConnects)
            pair.processor->connect(toController);
        if (!c.mControllerFirst && c.mControllerConnects)
            pair.controller->connect(toProcessor);
        EXPECT_EQ(pair.processor->HasAdoptedControllerLink(), c.mLinked);

        pair.Choose(1, kDovetail);
        const uint32_t macro = pair.Id(0, "Macro1");
        const uint32_t target = pair.Id(1, kDovetailTarget);
        const float before = pair.EngineValue(target);
        pair.Automate(macro, 100, 0.75);
        if (c.mLinked) {
            EXPECT_EQ(pair.processor->GetVstValue(target), 0.75f);
            EXPECT_NEAR(pair.EngineValue(target), 0.75f, 1e-5f);
            EXPECT_NEAR(pair.EngineValue(pair.Id(1, kDovetailSecond)), 0.75f, 1e-5f);
        } else {
            EXPECT_EQ(pair.EngineValue(target), before);
        }
    }
}

// "ContToProc" is an address of this process: the processor takes only one
// that the controller it is connected to published, never another one.
TEST_F(ControllerLinkTest, AddressesThatNoConnectedControllerPublishedAreRefused)
{
    // The first pair is linked; the second controller's link waits for its
    // processor; the third processor hears its controller through a relay.
    Pair first, second, third;
    first.ConnectDirectly();
    second.controller->connect(&second.toProcessor);
    third.processor->connect(&third.toController);
    ASSERT_TRUE(first.processor->HasAdoptedControllerLink());
    const auto address = [](Pair& pair) {
        return static_cast<uint64_t>(
            reinterpret_cast<uintptr_t>(dynamic_cast<WL::IParamMappingMgr*>(pair.controller->GetMacroMapping())));
    };

    const struct {
        const char* mName;
        WL::BaseProcessor* mProcessor;
        uint64_t mAddress;
    } cases[] = {
        {"an address nothing published", first.processor, 0x1122334455667788ull},
        {"the link of a controller it is not connected to", first.processor, address(second)},
        {"a link another processor holds", third.processor, address(first)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Steinberg::IPtr<Vst::HostMessage> message = Steinberg::owned(new Vst::HostMessage);
        ASSERT_TRUE(WL::SetControllerLinkOnMessage(c.mAddress, message));
        const bool wasLinked = c.mProcessor->HasAdoptedControllerLink();
        EXPECT_EQ(c.mProcessor->notify(message), kResultFalse);
        EXPECT_EQ(c.mProcessor->HasAdoptedControllerLink(), wasLinked);
    }
    // The first processor still reads its own controller's mapping.
    first.Choose(1, kDovetail);
    first.Automate(first.Id(0, "Macro1"), 0, 0.25);
    EXPECT_NEAR(first.EngineValue(first.Id(1, kDovetailTarget)), 0.25f, 1e-5f);
}

// A macro value the host gives both sides moves each mapped target once, to
// the value the controller computes too; when the processor has no mapping,
// the controller sends the target instead, once.
TEST_F(ControllerLinkTest, AutomationReachingBothSidesMovesEachTargetOnce)
{
    enum Order { kProcessorFirst, kControllerFirst, kProcessorOnly, kControllerOnly };
    const struct {
        const char* mName;
        Order mOrder;
        bool mLinked;
        size_t mSent;
    } cases[] = {
        {"processor first", kProcessorFirst, true, 0},
        {"controller first", kControllerFirst, true, 0},
        {"processor only", kProcessorOnly, true, 0},
        {"controller only", kControllerOnly, true, 0},
        {"controller first, no link", kControllerFirst, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Pair pair;
        if (c.mLinked) {
            pair.ConnectThroughRelays();
        } else {
            // The processor connects after the controller's link, through a relay
            // of the host's that is no controller: the link waits unadopted.
            pair.controller->connect(&pair.toProcessor);
        }
        ASSERT_EQ(pair.processor->HasAdoptedControllerLink(), c.mLinked);
        pair.Choose(1, kDovetail);
        const uint32_t macro = pair.Id(0, "Macro1");
        const uint32_t target = pair.Id(1, kDovetailTarget);
        const float engineBefore = pair.EngineValue(target);
        const float controllerBefore = pair.ControllerValue(target);
        pair.toProcessor.mSent.clear();

        const double value = 0.6;
        if (c.mOrder == kControllerFirst || c.mOrder == kControllerOnly) {
            ASSERT_EQ(pair.controller->setParamNormalized(macro, value), kResultOk);
        }
        if (c.mOrder != kControllerOnly) {
            pair.Automate(macro, 32, value);
        } else {
            pair.Block();
        }
        if (c.mOrder == kProcessorFirst) {
            ASSERT_EQ(pair.controller->setParamNormalized(macro, value), kResultOk);
        }
        pair.Block();

        EXPECT_EQ(pair.toProcessor.Count(target), c.mSent);
        const bool processorGotIt = c.mOrder != kControllerOnly || !c.mLinked;
        const bool controllerGotIt = c.mOrder != kProcessorOnly;
        if (processorGotIt) {
            EXPECT_NEAR(pair.EngineValue(target), 0.6f, 1e-5f);
        } else {
            EXPECT_EQ(pair.EngineValue(target), engineBefore);
        }
        EXPECT_EQ(pair.ControllerValue(target), controllerGotIt ? 0.6f : controllerBefore);
        if (processorGotIt && controllerGotIt) {
            const float audioSide = pair.processor->GetVstValue(target);
            const float controllerSide = pair.ControllerValue(target);
            EXPECT_EQ(std::memcmp(&audioSide, &controllerSide, sizeof(float)), 0);
        }
    }
}

// Disconnect, a second connect and terminate take the manager back from the
// audio path first; a reconnection links it again.
TEST_F(ControllerLinkTest, WithdrawnLinksAreNeverReadAndReconnectingLinksAgain)
{
    Pair pair;
    pair.ConnectDirectly();
    pair.Choose(1, kDovetail);
    const uint32_t macro = pair.Id(0, "Macro1");
    const uint32_t target = pair.Id(1, kDovetailTarget);
    pair.Automate(macro, 0, 0.2);
    EXPECT_EQ(pair.processor->GetVstValue(target), 0.2f);

    // A second connect sends a fresh link: the old record goes.
    const size_t links = WL::ControllerLink::GetLiveCount();
    EXPECT_EQ(pair.controller->connect(pair.processor), kResultFalse);
    EXPECT_EQ(WL::ControllerLink::GetLiveCount(), links);
    pair.Automate(macro, 0, 0.3);
    EXPECT_EQ(pair.processor->GetVstValue(target), 0.3f);

    // The controller disconnects first, as JUCE's host does: its manager is
    // no longer read though the processor still holds the link.
    ASSERT_EQ(pair.controller->disconnect(pair.processor), kResultOk);
    pair.Automate(macro, 0, 0.4);
    EXPECT_EQ(pair.processor->GetVstValue(target), 0.3f);
    ASSERT_EQ(pair.processor->disconnect(pair.controller), kResultOk);
    EXPECT_FALSE(pair.processor->HasAdoptedControllerLink());

    pair.ConnectDirectly();
    pair.Automate(macro, 0, 0.5);
    EXPECT_EQ(pair.processor->GetVstValue(target), 0.5f);

    EXPECT_EQ(pair.controller->terminate(), kResultOk);
    pair.Automate(macro, 0, 0.6);
    EXPECT_EQ(pair.processor->GetVstValue(target), 0.5f);
    pair.controller = nullptr;
}

// A two-part preset chosen in the browser: Macro1 drives the product's own
// mixer, and with the second part shown, the sampling workstation on slot 2
// in the block it moves, leaving slot 1 alone.
TEST_F(ControllerLinkTest, TheSecondPartsInstrumentFollowsTheMacro)
{
    Pair pair;
    pair.ConnectDirectly();
    auto* presets = dynamic_cast<WL::PresetManager*>(pair.controller->GetPresetManager());
    ASSERT_NE(presets, nullptr);
    PresetData preset;
    preset.mId.mName = "Duo";
    preset.mId.mPack = "Bank";
    preset.mId.mInstrumentId = 1;
    preset.mId.mMode = 1;
    PresetDataId first, second;
    first.mInstrumentId = kDovetail;
    second.mInstrumentId = kHalvex;
    preset.mChildrenIds = {first, second};
    Norvane::JuceNorvaneLib::PresetLoader& loader = presets->GetLoader();
    loader.SetPendingPreset(preset, 0);
    for (int i = 0; i < 500 && loader.IsWaiting(); ++i)
        Norvane::Test::RunDispatchLoopFor(10);
    ASSERT_FALSE(loader.IsWaiting());
    ASSERT_NE(pair.processor->GetPlugInsManager()->GetProcessorIdForSlot(2), -1);
    // The preset's values reach the engines over the next blocks.
    for (int i = 0; i < 4; ++i)
        pair.Block();

    // The preset's mapping parameters hold no destination: the macros take
    // their defaults again once it is applied, those of the product itself
    // while no part is shown.
    const uint32_t macro = pair.Id(0, "Macro1");
    const uint32_t send = pair.Id(0, "SLOT1_SEND1");
    pair.Automate(macro, 64, 0.45);
    EXPECT_EQ(pair.processor->GetVstValue(send), 0.45f);

    // The part tab of the interface shows part 2.
    const uint32_t tab = pair.Id(0, "MapControllerTab");
    ASSERT_TRUE(pair.controller->SetParam(kOriginWidget, tab, WL::ParamValue(2.0f * 0.33333334f)));
    const uint32_t cutoff = pair.Id(2, kHalvexTarget);
    const uint32_t timbre = pair.Id(1, kDovetailTarget);
    const float timbreBefore = pair.processor->GetVstValue(timbre);
    pair.Automate(macro, 64, 0.35);
    EXPECT_EQ(pair.processor->GetVstValue(cutoff), 0.35f);
    EXPECT_NEAR(pair.EngineValue(cutoff), 0.35f, 1e-5f);
    EXPECT_EQ(pair.processor->GetVstValue(timbre), timbreBefore);
}

// Through a host's relays the controller's messages wait for the host's UI
// thread (the rest of a preset load may still be queued when the host
// restores a state): those sent before the restore reach the processor
// before it, and none lands on the instrument the state puts on the slot.
TEST_F(ControllerLinkTest, MessagesQueuedBeforeARestoredStateReachTheProcessorBeforeIt)
{
    Pair pair;
    pair.ConnectThroughRelays();
    pair.Choose(1, kDovetail);
    // A value of the west-coast synth; the same id is another parameter of
    // the workstation.
    const uint32_t id = pair.Id(1, kDovetailTarget);
    ASSERT_EQ(id & WL::kInternalParamBit, 0u);
    pair.Choose(1, kHalvex);
    const float restored = pair.processor->GetVstValue(id);
    Steinberg::MemoryStream state;
    ASSERT_EQ(pair.processor->getState(&state), kResultOk);
    pair.Choose(1, kDovetail);
    const float sent = restored < 0.5f ? 0.9f : 0.1f;
    // The controller's value message, sent off the UI thread, waits in the queue.
    std::thread([&] {
        Steinberg::IPtr<Vst::IMessage> message = Steinberg::owned(new Vst::HostMessage());
        Steinberg::IPtr<Vst::HostAttributeList> scratch = Steinberg::owned(new Vst::HostAttributeList());
        ASSERT_TRUE(WL::SetInternalParamOnMessage(id, &sent, sizeof(sent), message, scratch));
        EXPECT_EQ(WL::HostCalls::Notify(pair.controller.get(), &pair.toProcessor, message), kResultOk);
    }).join();
    ASSERT_GT(WL::HostCalls::GetPendingCount(), 0u);
    ASSERT_EQ(pair.toProcessor.Count(id), 0u);

    state.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(pair.processor->setState(&state), kResultOk);
    EXPECT_EQ(pair.toProcessor.Count(id), 1u) << "the queued message was not delivered";
    EXPECT_EQ(pair.processor->GetParamDescProxy()->GetInstrumentIndexForSlot(1), kHalvex);
    EXPECT_EQ(pair.processor->GetVstValue(id), restored) << "a value sent before the restore landed after it";
    WL::HostCalls::Drain();
    EXPECT_EQ(pair.processor->GetVstValue(id), restored);
}

TEST_F(ControllerLinkTest, BlocksWithMappingsActiveNeitherAllocateNorLockNorThrow)
{
    Pair pair;
    pair.ConnectDirectly();
    pair.Choose(1, kDovetail);
    const uint32_t macro = pair.Id(0, "Macro1");
    BridgeTests::ParameterChanges changes(4);
    // Warm-up: first blocks may prepare what later ones reuse.
    for (int i = 0; i < 4; ++i)
        pair.Automate(macro, 0, 0.1 * i);
    for (int i = 0; i < 16; ++i) {
        changes.Clear();
        BridgeTests::ParamQueue& queue = changes.Add(macro);
        for (int32_t offset = 0; offset < kFrames; offset += 64)
            queue.Add(offset, (i * 8 + offset / 64) / 128.0);
        Norvane::Test::RealTimeGuard guard;
        pair.Block(&changes);
        EXPECT_EQ(guard.Allocations(), 0) << i;
        EXPECT_EQ(guard.Locks(), 0) << i;
        EXPECT_EQ(guard.Throws(), 0) << i;
    }
    EXPECT_NEAR(pair.EngineValue(pair.Id(1, kDovetailTarget)), (15 * 8 + 7) / 128.0f, 1e-5f);
}

// Connections, reconnections and a controller's whole life come and go while
// another thread runs blocks that automate the macro.
TEST_F(ControllerLinkTest, ConnectionsComeAndGoWhileBlocksRun)
{
    Norvane::Test::LogCapture log;
    Pair pair;
    pair.ConnectDirectly();
    pair.Choose(1, kDovetail);
    const uint32_t macro = pair.Id(0, "Macro1");
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // The longest block, start to end: a wait that gives up on a block has
    // watched that block for its whole length.
    std::chrono::steady_clock::duration longestBlock{};
    std::thread audio([&] {
        BridgeTests::ParameterChanges changes(4);
        while (!stop.load()) {
            changes.Clear();
            changes.Add(macro, blocks.load() % kFrames, (blocks.load() % 100) / 100.0);
            const auto start = std::chrono::steady_clock::now();
            pair.Block(&changes);
            longestBlock = std::max(longestBlock, std::chrono::steady_clock::now() - start);
            blocks.fetch_add(1);
        }
    });

    // At least three seconds, and on a slow machine until enough blocks have
    // run among the rounds.
    std::mt19937 random(36);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end || blocks.load() <= 100 || rounds <= 5) {
        ++rounds;
        switch (random() % 5) {
        case 0:
            pair.controller->disconnect(pair.processor);
            pair.controller->connect(pair.processor);
            break;
        case 1:
            pair.processor->disconnect(pair.controller);
            pair.processor->connect(pair.controller);
            break;
        case 2:
            pair.controller->connect(pair.processor); // a second connect
            break;
        case 3: {
            // The controller goes for good and a new one comes.
            pair.controller->disconnect(pair.processor);
            pair.processor->disconnect(pair.controller);
            pair.controller->terminate();
            pair.controller = Steinberg::owned(new WL::BaseController());
            ASSERT_EQ(pair.controller->initialize(pair.host.get()), kResultOk);
            pair.controller->SetSlotProduct(1, kDovetail);
            pair.ConnectDirectly();
            break;
        }
        default:
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        }
    }
    pair.controller->connect(pair.processor);
    EXPECT_TRUE(pair.processor->HasAdoptedControllerLink());
    stop.store(true);
    audio.join();
    // Every withdrawal and every letting go saw its blocks end within the wait,
    // unless a block really lasted longer than the wait (a loaded machine
    // under a sanitizer): the link is then kept, which the sanitizers check.
    const auto wait = std::chrono::milliseconds(std::min(WL::ControllerLink::kWaitSteps * WL::ControllerLink::kWaitStepMs,
                                                         WL::BaseProcessor::kWaitSteps * WL::BaseProcessor::kWaitStepMs));
    if (longestBlock < wait) {
        EXPECT_FALSE(log.Contains("still reads the mapping manager")) << log.All();
        EXPECT_FALSE(log.Contains("did not end within the wait")) << log.All();
    }
}

// Linked through a host's relays, the two sides of one instance hand their
// messages to each other at once, on whatever thread runs the deferred work:
// a host that never calls its UI side again (a DAW with the plug-in's window
// closed) would otherwise keep them, and a preset load would wait for ever.
// A message queued for the relay before goes first, the same way.
TEST_F(ControllerLinkTest, LinkedSidesHandTheirMessagesToEachOtherInProcess)
{
    Pair pair;
    pair.ConnectThroughRelays();
    ASSERT_TRUE(pair.processor->HasAdoptedControllerLink());
    ASSERT_NE(pair.controller->InProcessProcessor(), nullptr);
    pair.Choose(1, kDovetail);
    const uint32_t id = pair.Id(1, kDovetailTarget);
    const float first = 0.25f, second = 0.75f;
    std::thread([&] {
        Steinberg::IPtr<Vst::IMessage> message = Steinberg::owned(new Vst::HostMessage());
        Steinberg::IPtr<Vst::HostAttributeList> scratch = Steinberg::owned(new Vst::HostAttributeList());
        ASSERT_TRUE(WL::SetInternalParamOnMessage(id, &first, sizeof(first), message, scratch));
        EXPECT_EQ(WL::HostCalls::Notify(pair.controller.get(), &pair.toProcessor, message), kResultOk);
    }).join();
    ASSERT_EQ(WL::HostCalls::GetPendingCount(), 1u);
    {
        // Inside a call of the host's: nothing may go through its objects now.
        const WL::MessageThreadGuard dispatching;
        ASSERT_TRUE(pair.controller->SendInternalParamToProcessor(&second, sizeof(second), id));
        EXPECT_EQ(WL::HostCalls::GetPendingCount(), 0u);
        EXPECT_EQ(pair.processor->GetVstValue(id), second) << "the messages came out of order";
        const float reported = 0.5f;
        ASSERT_TRUE(pair.processor->SendInternalParamToController(&reported, sizeof(reported), id));
        EXPECT_EQ(pair.ControllerValue(id), reported);
    }
    EXPECT_EQ(pair.toProcessor.Count(id), 0u);
    EXPECT_EQ(pair.toController.Count(id), 0u);

    // Disconnected, the processor takes no message from the link any more.
    ASSERT_EQ(pair.processor->disconnect(&pair.toController), kResultOk);
    EXPECT_EQ(pair.controller->InProcessProcessor(), nullptr);
    EXPECT_EQ(pair.processor->InProcessController(), nullptr);
}

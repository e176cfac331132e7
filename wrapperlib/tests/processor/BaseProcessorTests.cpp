// The processor component on the product's content, its mixer library and
// the west-coast instrument, driven directly through its VST3 interfaces.
#include "HostBlock.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "Params/InstrumentParamDesc.h"
#include "VST3/BaseProcessor.h"
#include "VST3/InternalParamMessage.h"

#include <LogCapture.h>
#include <RealTimeGuard.h>

#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace WL = Norvane::WrapperLib;
namespace Vst = Steinberg::Vst;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

constexpr uint32_t kDovetail = 27;

// The edit controller's end of the connection: every value it is sent.
class Peer : public Vst::IConnectionPoint {
  public:
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        uint32_t id = 0;
        const void* payload = nullptr;
        uint64_t size = 0;
        if (!WL::GetInternalParamFromMessage(message, id, payload, size))
            return kResultFalse;
        float value = -1.0f;
        if (size == sizeof(float))
            std::memcpy(&value, payload, sizeof(value));
        mReceived.push_back({id, value});
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::pair<uint32_t, float>> mReceived;
};

// A stream that takes at most a given number of bytes, or hands out endless
// bytes when read.
class LimitedStream : public Steinberg::IBStream {
  public:
    explicit LimitedStream(int64_t capacity) : mCapacity(capacity) {}
    tresult PLUGIN_API read(void* buffer, Steinberg::int32 n, Steinberg::int32* done) override
    {
        std::memset(buffer, '7', static_cast<size_t>(n));
        mRead += n;
        if (done)
            *done = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, Steinberg::int32 n, Steinberg::int32* done) override
    {
        const auto taken = static_cast<Steinberg::int32>(std::min<int64_t>(n, mCapacity - mWritten));
        mWritten += taken;
        if (done)
            *done = taken;
        return kResultOk;
    }
    tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos)
            *pos = mWritten;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    int64_t mCapacity;
    int64_t mWritten = 0;
    int64_t mRead = 0;
};

// Host parameter changes that keep the audio thread inside its block until
// released: the processor reads them while its slots run.
class StallingChanges : public Vst::IParameterChanges {
  public:
    Steinberg::int32 PLUGIN_API getParameterCount() override
    {
        mEntered.store(true);
        while (!mRelease.load())
            std::this_thread::yield();
        return 0;
    }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32) override { return nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, Steinberg::int32&) override
    {
        return nullptr;
    }
    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::atomic<bool> mEntered{false};
    std::atomic<bool> mRelease{false};
};

std::string StateBytes(WL::BaseProcessor& processor)
{
    Steinberg::MemoryStream stream;
    EXPECT_EQ(processor.getState(&stream), kResultOk);
    return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}

class ProcessorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mProcessor = Steinberg::owned(new WL::BaseProcessor());
        ASSERT_FALSE(mProcessor->GetContentPath().empty());
        ASSERT_EQ(mProcessor->initialize(nullptr), kResultOk);
        mProcessor->connect(&mPeer);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        ASSERT_EQ(mProcessor->setupProcessing(setup), kResultOk);
    }
    void TearDown() override
    {
        if (mProcessor) {
            mProcessor->disconnect(&mPeer);
            mProcessor->terminate();
        }
    }

    uint32_t Id(const char* name) const
    {
        int32_t local = -1;
        EXPECT_TRUE(mProcessor->GetParamDescProxy()->FindParamId(0, name, local)) << name;
        return WL::InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local));
    }
    // The normalised value of a "SlotChoice" item.
    float SlotChoiceValue(uint32_t instrument) const
    {
        const WL::ParamDescriptor& desc = mProcessor->GetParamDescProxy()->GetDescriptorFromId(Id("SlotChoice1"));
        const auto& values = desc.mDiscreteProcessorValues;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] == static_cast<int32_t>(instrument))
                return (static_cast<float>(i) + 0.5f) / static_cast<float>(values.size());
        ADD_FAILURE() << "no item for " << instrument;
        return 0.0f;
    }
    bool SetFloat(uint32_t id, float value) { return mProcessor->SetInternalValue(id, sizeof(value), &value, 2); }

    Peer mPeer;
    Steinberg::IPtr<WL::BaseProcessor> mProcessor;
};

} // namespace

TEST_F(ProcessorTest, StartsWithTheMixerOnSlotZeroAndTheProductBuses)
{
    WL::PlugInsManager* manager = mProcessor->GetPlugInsManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetSlotCount(), 3u);
    EXPECT_NE(manager->GetPlugInHandler(0), nullptr);
    EXPECT_EQ(manager->GetProcessorIdForSlot(1), -1);
    EXPECT_EQ(mProcessor->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(mProcessor->getBusCount(Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ(mProcessor->getBusCount(Vst::kAudio, Vst::kInput), 0);
    // Hosts that count MIDI inputs by the event bus's channels feed it.
    Vst::BusInfo midi{};
    ASSERT_EQ(mProcessor->getBusInfo(Vst::kEvent, Vst::kInput, 0, midi), kResultOk);
    EXPECT_EQ(midi.channelCount, 16);

    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
    EXPECT_EQ(mProcessor->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(mProcessor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);

    Vst::ProcessData empty;
    empty.numSamples = 0;
    EXPECT_EQ(mProcessor->process(empty), kResultOk);
}

TEST_F(ProcessorTest, AnnouncedEngineLoadsEndWithOneEngineLoadingZeroForTheController)
{
    ASSERT_EQ(mProcessor->GetReservedInternalParamId(WL::kRI_EngineLoading, 0),
              static_cast<int32_t>(Id("EngineLoading")));
    EXPECT_TRUE(SetFloat(Id("EngineLoading"), 2.0f));
    EXPECT_EQ(mProcessor->GetEnginesToLoad(), 2u);
    EXPECT_TRUE(mProcessor->IsPresetLoading());
    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    EXPECT_EQ(mProcessor->GetEnginesToLoad(), 1u);
    SetFloat(Id("SlotChoice1") + 1, SlotChoiceValue(0));
    EXPECT_EQ(mProcessor->GetEnginesToLoad(), 0u);

    EXPECT_NE(mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(1), -1);
    EXPECT_EQ(mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(2), -1);
    mPeer.mReceived.clear();
    mProcessor->GetProcessDataManager()->timerCallback();
    int engineLoadingZero = 0;
    for (const auto& [id, value] : mPeer.mReceived)
        if (id == Id("EngineLoading") && value == 0.0f)
            ++engineLoadingZero;
    EXPECT_EQ(engineLoadingZero, 1);
}

// The controller announces how many engines a preset loads: a count beyond the
// slots, or one that is not a number, never reaches the counter as it is.
TEST_F(ProcessorTest, AnnouncedEngineCountsAreHeldToTheSlots)
{
    const std::pair<float, uint32_t> cases[] = {{1e30f, 3u}, {std::nanf(""), 0u}, {-5.0f, 0u}, {2.0f, 2u}};
    for (const auto& [value, expected] : cases) {
        EXPECT_TRUE(SetFloat(Id("EngineLoading"), value)) << value;
        EXPECT_EQ(mProcessor->GetEnginesToLoad(), expected) << value;
    }
}

// A value from the controller that is not a finite number is refused.
TEST_F(ProcessorTest, MessagesWithoutAFiniteValueAreRefused)
{
    auto scratch = Steinberg::owned(new Vst::HostAttributeList());
    const auto send = [&](uint32_t id, float value) {
        auto message = Steinberg::owned(new Vst::HostMessage());
        EXPECT_TRUE(WL::SetInternalParamOnMessage(id, &value, sizeof(value), message, scratch));
        return mProcessor->notify(message);
    };
    for (const uint32_t id : {Id("MasterVolume"), Id("EngineLoading")}) {
        EXPECT_EQ(send(id, 0.5f), kResultOk) << id;
        EXPECT_EQ(send(id, std::nanf("")), kResultFalse) << id;
        EXPECT_EQ(send(id, -std::numeric_limits<float>::infinity()), kResultFalse) << id;
    }
}

TEST_F(ProcessorTest, MidiLearnRecordMustHaveItsExactSize)
{
    WL::MidiLearnRecord record{};
    record.mTarget = 5;
    record.mController = -1;
    EXPECT_TRUE(mProcessor->SetInternalValue(WL::BaseProcessor::kMidiLearnParamId, sizeof(record), &record, 2));
    for (uint32_t size : {0u, 8u, 23u, 25u})
        EXPECT_FALSE(mProcessor->SetInternalValue(WL::BaseProcessor::kMidiLearnParamId, size, &record, 2)) << size;
}

TEST_F(ProcessorTest, StateRoundTripsAndCorruptOrOversizedStreamsChangeNothing)
{
    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    const std::string saved = StateBytes(*mProcessor);
    ASSERT_FALSE(saved.empty());

    Steinberg::IPtr<WL::BaseProcessor> other = Steinberg::owned(new WL::BaseProcessor());
    ASSERT_EQ(other->initialize(nullptr), kResultOk);
    const std::string fresh = StateBytes(*other);
    EXPECT_NE(fresh, saved);

    // A truncated archive, garbage, and a stream longer than the cap.
    for (const std::string& bad : {saved.substr(0, saved.size() / 2), std::string("not an archive at all")}) {
        Steinberg::MemoryStream stream(const_cast<char*>(bad.data()), static_cast<Steinberg::TSize>(bad.size()));
        EXPECT_EQ(other->setState(&stream), kResultFalse);
        EXPECT_EQ(StateBytes(*other), fresh);
    }
    LimitedStream endless(0);
    EXPECT_EQ(other->setState(&endless), kResultFalse);
    EXPECT_LE(endless.mRead, WL::kMaxStateBytes + 65536);
    EXPECT_EQ(StateBytes(*other), fresh);

    Steinberg::MemoryStream stream(const_cast<char*>(saved.data()), static_cast<Steinberg::TSize>(saved.size()));
    EXPECT_EQ(other->setState(&stream), kResultOk);
    EXPECT_NE(other->GetPlugInsManager()->GetProcessorIdForSlot(1), -1);
    EXPECT_EQ(StateBytes(*other), saved);
    other->terminate();
}

TEST_F(ProcessorTest, ShortStateWriteReportsFailure)
{
    const std::string saved = StateBytes(*mProcessor);
    LimitedStream stream(static_cast<int64_t>(saved.size()) - 1);
    EXPECT_EQ(mProcessor->getState(&stream), kResultFalse);
    LimitedStream roomy(static_cast<int64_t>(saved.size()));
    EXPECT_EQ(mProcessor->getState(&roomy), kResultOk);
}

TEST_F(ProcessorTest, StateHandshakeHoldsTheAudioOnlyWhileTheControllerLoads)
{
    const std::string saved = StateBytes(*mProcessor);
    const uint32_t sync = Id("StateSynchronisation");
    const auto doneSent = [&] {
        int count = 0;
        for (const auto& [id, value] : mPeer.mReceived)
            if (id == sync && value == 0.4f)
                ++count;
        return count;
    };

    // A controller that takes no part: the state is applied and the audio runs on.
    Steinberg::MemoryStream first(const_cast<char*>(saved.data()), static_cast<Steinberg::TSize>(saved.size()));
    EXPECT_EQ(mProcessor->setState(&first), kResultOk);
    EXPECT_FALSE(mProcessor->IsStateLoading());
    EXPECT_EQ(doneSent(), 1);

    // A controller that announces its own loading holds the audio until it is done.
    EXPECT_TRUE(SetFloat(sync, 0.1f));
    EXPECT_TRUE(mProcessor->IsStateLoading());
    EXPECT_EQ(doneSent(), 2);
    EXPECT_TRUE(SetFloat(sync, 0.2f));
    EXPECT_FALSE(mProcessor->IsStateLoading());
    EXPECT_EQ(mProcessor->GetStateStep(), 5);

    // A controller state restored on its own (no processor state follows): its
    // end releases the audio as well.
    EXPECT_TRUE(SetFloat(sync, 0.1f));
    EXPECT_TRUE(mProcessor->IsStateLoading());
    EXPECT_TRUE(SetFloat(sync, 0.2f));
    EXPECT_FALSE(mProcessor->IsStateLoading());
}

TEST_F(ProcessorTest, EngineIsNotReplacedWhileABlockIsStillRunning)
{
    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    const int32_t before = mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(1);
    ASSERT_NE(before, -1);

    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers out;
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    StallingChanges changes;
    Vst::ProcessData data;
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputParameterChanges = &changes;
    std::thread audio([&] { mProcessor->process(data); });
    while (!changes.mEntered.load())
        std::this_thread::yield();

    // The block never ends while the slot change waits: the change is refused.
    EXPECT_FALSE(mProcessor->LoadEngineOnSlot(0, 1));
    EXPECT_EQ(mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(1), before);
    changes.mRelease.store(true);
    audio.join();

    EXPECT_TRUE(mProcessor->LoadEngineOnSlot(0, 1));
    EXPECT_EQ(mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(1), -1);
}

// A load the controller makes once audio has run: its "PresetLoading" = 0
// waits for the host's "VST_PresetLoading" = 0, which comes in a block. The
// block only notes it (without allocating); the message thread's next tick
// lowers "PresetLoading", and the outputs are no longer held silent.
TEST_F(ProcessorTest, TheHostsEndOfALoadInABlockEndsTheLoad)
{
    int32_t vstLoading = -1;
    ASSERT_TRUE(mProcessor->GetReservedVstParamId(WL::kRV_PresetLoading, vstLoading, 0));
    ASSERT_NE(vstLoading, -1);
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers out;
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    BridgeTests::ParameterChanges changes(4);
    Vst::ProcessData data;
    data.numSamples = 512;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(mProcessor->process(data), kResultOk);

    SetFloat(Id("PresetLoading"), 1.0f);
    SetFloat(Id("PresetLoading"), 0.0f);
    EXPECT_TRUE(mProcessor->IsPresetLoading()) << "the host's flag is still up";

    changes.Add(static_cast<Vst::ParamID>(vstLoading), 0, 0.0);
    {
        Norvane::Test::RealTimeGuard guard;
        EXPECT_EQ(mProcessor->process(data), kResultOk);
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    mProcessor->GetProcessDataManager()->timerCallback();
    EXPECT_FALSE(mProcessor->IsPresetLoading());
    int32_t size = 0;
    const void* stored = nullptr;
    mProcessor->GetInternalValue(Id("PresetLoading"), size, stored);
    ASSERT_EQ(size, 4);
    float value = -1.0f;
    std::memcpy(&value, stored, sizeof(value));
    EXPECT_EQ(value, 0.0f);

    // A load begun before the tick keeps its flag up.
    changes.Clear();
    changes.Add(static_cast<Vst::ParamID>(vstLoading), 0, 0.0);
    SetFloat(Id("PresetLoading"), 1.0f);
    SetFloat(Id("PresetLoading"), 0.0f);
    ASSERT_EQ(mProcessor->process(data), kResultOk);
    SetFloat(Id("PresetLoading"), 1.0f);
    mProcessor->GetProcessDataManager()->timerCallback();
    EXPECT_TRUE(mProcessor->IsPresetLoading());
}

TEST_F(ProcessorTest, BlocksNeitherAllocateNorLockNorThrow)
{
    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    std::vector<float> left(16384), right(16384);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers out;
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    Vst::ProcessData data;
    data.numOutputs = 1;
    data.outputs = &out;
    Vst::ProcessContext context{};
    context.sampleRate = 44100.0;
    context.tempo = 120.0;
    data.processContext = &context;
    // Warm-up: first blocks may prepare what later ones reuse.
    for (int32_t frames : {64, 4096, 16384})
        data.numSamples = frames, mProcessor->process(data);

    for (int32_t frames : {1, 33, 64, 512, 4096, 4097, 16384}) {
        data.numSamples = frames;
        Norvane::Test::RealTimeGuard guard;
        EXPECT_EQ(mProcessor->process(data), kResultOk) << frames;
        EXPECT_EQ(guard.Allocations(), 0) << frames;
        EXPECT_EQ(guard.Locks(), 0) << frames;
        EXPECT_EQ(guard.Throws(), 0) << frames;
    }
}

// A preset step while notes play: what the host sends during the load (the
// blocks skip the engines, then run them silenced until the load ends) reaches
// the loaded engine in order once it runs, without allocating or locking.
TEST_F(ProcessorTest, NotesAroundALoadSoundOnTheLoadedEngineAndNoneHangs)
{
    using BridgeTests::EventList;
    int32_t vstLoading = -1;
    ASSERT_TRUE(mProcessor->GetReservedVstParamId(WL::kRV_PresetLoading, vstLoading, 0));
    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    BridgeTests::HostBlock host;
    const auto block = [&](std::initializer_list<Vst::Event> events) {
        host.ClearInput();
        for (const Vst::Event& e : events)
            host.mEvents.Add(e);
        EXPECT_EQ(mProcessor->process(host.Prepare(512)), kResultOk);
        float peak = 0.0f;
        for (const auto& channel : host.mOut)
            for (int32_t i = 0; i < 512; ++i)
                peak = std::max(peak, std::abs(channel[static_cast<size_t>(i)]));
        return peak;
    };
    const auto play = [&](int blocks) {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
            peak = std::max(peak, block({}));
        return peak;
    };
    // The peak of the last 50 blocks of a run, once a release has had its time.
    const auto lastOf = [&](int blocks) {
        play(blocks - 50);
        return play(50);
    };
    const auto sounding = [&](uint8_t note) {
        return mProcessor->GetProcessDataManager()->GetSoundingNote(1, note) != WL::ProcessDataManager::kNoSoundingNote;
    };
    // The controller's sequence for a preset that replaces the slot's engine;
    // between its steps blocks run (skipped, then silenced).
    const auto load = [&](const std::function<void()>& during) {
        SetFloat(Id("PresetLoading"), 1.0f);
        SetFloat(Id("EngineLoading"), 1.0f);
        during();
        SetFloat(Id("SlotChoice1"), SlotChoiceValue(0));
        SetFloat(Id("EngineLoading"), 1.0f);
        SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
        ASSERT_NE(mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(1), -1);
        during();
        SetFloat(Id("PresetLoading"), 0.0f);
        during();
        mProcessor->SetVstValue(static_cast<uint32_t>(vstLoading), 0.0f, WL::BaseProcessor::kOriginController);
        ASSERT_FALSE(mProcessor->IsPresetLoading());
    };
    block({});
    ASSERT_LT(play(40), 1e-4f);
    ASSERT_GT(block({EventList::NoteOn(48, 0.8f)}) + play(4), 1e-3f) << "the instrument sounds a note";
    block({EventList::NoteOff(48)});
    ASSERT_LT(lastOf(400), 1e-4f) << "and ends it";

    // Note-ons during the load sound on the new engine once it runs; a note-on
    // and its note-off both inside the load never sound.
    int call = 0;
    load([&] {
        // The load's three phases: engines loading, values loading, the host's end.
        const std::initializer_list<Vst::Event> phases[] = {
            {EventList::NoteOn(60, 0.8f, 100), EventList::NoteOn(64, 0.6f, 200), EventList::NoteOn(72, 0.8f, 300)},
            {EventList::NoteOn(67, 0.8f), EventList::NoteOff(72, 0.0f, 10)},
            {}};
        Norvane::Test::RealTimeGuard guard;
        EXPECT_EQ(block(phases[call]), 0.0f) << call;
        ++call;
        EXPECT_EQ(guard.Allocations(), 0) << call;
        EXPECT_EQ(guard.Locks(), 0) << call;
    });
    for (uint8_t note : {60, 64, 67, 72})
        EXPECT_FALSE(sounding(note)) << "kept until the engine runs: " << int(note);
    EXPECT_GT(play(4), 1e-3f);
    for (uint8_t note : {60, 64, 67})
        EXPECT_TRUE(sounding(note)) << int(note);
    EXPECT_FALSE(sounding(72)) << "its note-off came before the engine ran";
    EXPECT_FLOAT_EQ(mProcessor->GetKeptHostEvents().GetHeldVelocity(0, 64), 0.6f);

    // Keys held across a load are struck again on the new engine, long after
    // the old voices' tails have gone.
    load([&] { block({}); });
    EXPECT_GT(lastOf(150), 1e-3f) << "the held keys sound on the new engine";
    // A note-off during the load ends its note: nothing hangs afterwards.
    load([&] { block({EventList::NoteOff(60), EventList::NoteOff(64), EventList::NoteOff(67)}); });
    play(1);
    for (uint8_t note : {60, 64, 67})
        EXPECT_FALSE(sounding(note)) << int(note);
    EXPECT_LT(lastOf(400), 1e-4f) << "no note hangs";
    EXPECT_EQ(mProcessor->GetKeptHostEvents().GetHeldVelocity(0, 60), 0.0f);
    EXPECT_FALSE(mProcessor->GetKeptHostEvents().HasKept());
}

// The output bus is flagged silent when the block wrote only zeros, whatever
// flags the host handed in, and never while the instrument sounds.
// A rate outside what every instrument plays right is refused with a record
// and plays nothing, never a wrong sound; the next rate within the range
// plays again.
TEST_F(ProcessorTest, RatesOutsideThePlayableRangeAreRefusedAndSilent)
{
    using BridgeTests::EventList;
    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    BridgeTests::HostBlock host;
    auto peakOfNote = [&](double rate) {
        host.mContext.sampleRate = rate;
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b) {
            host.ClearInput();
            if (b == 0)
                host.mEvents.Add(EventList::NoteOn(48, 0.8f));
            Vst::ProcessData& data = host.Prepare(512);
            EXPECT_EQ(mProcessor->process(data), kResultOk);
            for (const auto& channel : host.mOut)
                for (int32_t i = 0; i < 512; ++i)
                    peak = std::max(peak, std::abs(channel[static_cast<size_t>(i)]));
        }
        host.ClearInput();
        host.mEvents.Add(EventList::NoteOff(48));
        mProcessor->process(host.Prepare(512));
        return peak;
    };
    for (double rate : {8000.0, 22049.0, 192001.0, 384000.0, std::numeric_limits<double>::quiet_NaN()}) {
        Norvane::Test::LogCapture log;
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, rate};
        EXPECT_EQ(mProcessor->setupProcessing(setup), kResultFalse) << rate;
        EXPECT_TRUE(log.Contains("setupProcessing refused: the sample rate")) << rate;
        EXPECT_EQ(peakOfNote(rate), 0.0f) << rate;
    }
    for (double rate : {22050.0, 192000.0, 48000.0}) {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, rate};
        EXPECT_EQ(mProcessor->setupProcessing(setup), kResultOk) << rate;
        EXPECT_GT(peakOfNote(rate), 0.0f) << rate;
    }
}

TEST_F(ProcessorTest, OutputBusIsFlaggedSilentOnlyForABlockOfZeros)
{
    using BridgeTests::EventList;
    BridgeTests::HostBlock host;
    Vst::ProcessData& empty = host.Prepare(512);
    empty.outputs[0].silenceFlags = 0;
    ASSERT_EQ(mProcessor->process(empty), kResultOk);
    EXPECT_EQ(empty.outputs[0].silenceFlags, 3u) << "no instrument: cleared and flagged";

    SetFloat(Id("SlotChoice1"), SlotChoiceValue(kDovetail));
    bool sounded = false;
    for (int b = 0; b < 20; ++b) {
        host.ClearInput();
        if (b == 1)
            host.mEvents.Add(EventList::NoteOn(48, 0.8f));
        Vst::ProcessData& data = host.Prepare(512);
        data.outputs[0].silenceFlags = ~uint64_t(0);
        ASSERT_EQ(mProcessor->process(data), kResultOk);
        float peak = 0.0f;
        for (const auto& channel : host.mOut)
            for (int32_t i = 0; i < 512; ++i)
                peak = std::max(peak, std::abs(channel[static_cast<size_t>(i)]));
        if (peak > 0.0f) {
            sounded = true;
            EXPECT_EQ(data.outputs[0].silenceFlags, 0u) << "block " << b;
        }
    }
    EXPECT_TRUE(sounded);
}

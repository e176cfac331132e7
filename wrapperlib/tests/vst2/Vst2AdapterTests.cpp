// The VST2 adapter over a small factory of its own: a processor that records
// what each block brings and a controller with three parameters and a MIDI
// mapping, driven through the VST2 entries by a fake host callback.
#include "LogCapture.h"
#include "RealTimeGuard.h"
#include "VST2/Vst2Adapter.h"
#include "VST2/Vst2Chunk.h"
#include "VST3/AudioEffectBase.h"
#include "VST3/PluginFactory.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The SDK's editor base refers to the view interface id, which lives in
// wrapperlib; this reference brings it in before the SDK library.
const void* gViewIidForLink = &Steinberg::IPlugView::iid;

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Norvane::WrapperLib::PluginFactory;
using Norvane::WrapperLib::Vst2Adapter;
using Norvane::WrapperLib::Vst2AdapterConfig;
using Norvane::WrapperLib::Vst2Chunk;
using Norvane::WrapperLib::Vst2ChunkParts;

// The bytes are used directly as a class id. Create copies sizeof(TUID), which is 16 bytes, so the
// string and its terminator must fill exactly that; a shorter name would make the copy read past
// the array.
const char kProcessorId[] = "FakeVst2ProcCls"; // 15 characters and the terminator
const char kControllerId[] = "FakeVst2CtrlCls";
// The ids start at 10 while the host counts parameters from 0, so index 1 stands for id 11. A
// mix-up of index and id therefore shows up in the expectations.
constexpr ParamID kGain = 10, kTone = 11, kModWheel = 12;

// Collects the rest of a stream in pieces of up to 256 bytes. The check on the count ends the loop
// for streams that still answer kResultOk at their end but deliver zero bytes.
std::vector<uint8_t> ReadAll(IBStream* stream)
{
    std::vector<uint8_t> bytes;
    char buffer[256];
    int32 read = 0;
    while (stream->read(buffer, sizeof(buffer), &read) == kResultOk && read > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    return bytes;
}

// What one process call brought, copied out so that a test can look at it after the call has
// returned and the host's lists are gone.
struct BlockRecord {
    struct Change {
        ParamID mId;
        int32 mOffset;
        double mValue;
    };
    std::vector<Change> mChanges;
    std::vector<Event> mEvents;
    // One entry per data event, in order of arrival, so the index here is not the index in
    // mEvents. The copy is needed because Event holds only a pointer to its bytes.
    std::vector<std::vector<uint8_t>> mData;
    int32 mFrames = 0;
    // Starts at a value that is none of the SDK's process modes, so a mode that was never filled
    // in cannot pass for a real one.
    int32 mMode = -1;
};

// The meeting point of the fakes and the tests. The factory creates the fakes without any argument
// from the test, so they write what they see here through gShared, and the test reads it or
// presets the states that getState hands out.
struct Shared {
    // When false, process takes a path that records nothing and so allocates nothing.
    bool mRecord = true;
    std::vector<BlockRecord> mBlocks;
    std::vector<uint8_t> mProcessorState = {'p', '0'};
    std::vector<uint8_t> mControllerState = {'c', '0'};
    // Counts accepted states only; a refusal by the processor leaves both this and mProcessorState
    // as they were.
    int mProcessorSetStates = 0;
    int mControllerSetStates = 0;
    std::vector<std::pair<ParamID, double>> mControllerSets;
    // Entry 0 is written by the processor and entry 1 by the controller. Each tells whether the
    // last connect call brought a peer.
    bool mConnectedBothWays[2] = {false, false};
    // This and the two pointers below are plain observers: no reference is taken here, so they are
    // good only while the adapter is open.
    FUnknown* mNotifiedController = nullptr;
    Norvane::NKSHostNotifier* mNotifier = nullptr;
    IComponentHandler* mHandler = nullptr;
};
// The fakes use this without a null check, so it must be set before an adapter builds them and
// stay set until that adapter is closed.
Shared* gShared = nullptr;

class FakeProcessor : public Norvane::WrapperLib::AudioEffectBase {
  public:
    // Ties the processor to its controller's class id, which is how a VST3 host learns which
    // controller class to create next.
    FakeProcessor() { setControllerClass(FUID::fromTUID(reinterpret_cast<const char*>(kControllerId))); }
    // One stereo output and no audio input: this gives the adapter's effect two outputs and zero
    // inputs, and lets process write to outputs[0] alone.
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        Component::initialize(context);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        addEventInput(STR16("Midi"), 16);
        return kResultOk;
    }
    tresult PLUGIN_API connect(IConnectionPoint* other) override
    {
        gShared->mConnectedBothWays[0] = other != nullptr;
        return Component::connect(other);
    }
    // Takes only states that begin with 'p' and changes nothing otherwise. A chunk whose processor
    // part is {'x'} is thus well formed but still refused, which the chunk test relies on.
    tresult PLUGIN_API setState(IBStream* state) override
    {
        const std::vector<uint8_t> bytes = ReadAll(state);
        if (bytes.empty() || bytes[0] != 'p')
            return kResultFalse;
        gShared->mProcessorState = bytes;
        ++gShared->mProcessorSetStates;
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream* state) override
    {
        int32 written = 0;
        return state->write(gShared->mProcessorState.data(), static_cast<int32>(gShared->mProcessorState.size()),
                            &written);
    }
    // Either fills the output with a constant, or records the block's parameter points, events,
    // frame count and mode before writing the output.
    tresult PLUGIN_API process(ProcessData& data) override
    {
        // The path for the real-time test: no vector grows here, so any allocation the guard
        // counts does not come from this fake. The constant 0.5 lets the test see that every
        // sample up to the end was reached.
        if (!gShared->mRecord) {
            for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
                for (int32 i = 0; i < data.numSamples; ++i)
                    data.outputs[0].channelBuffers32[c][i] = 0.5f;
            return kResultOk;
        }
        BlockRecord record;
        record.mFrames = data.numSamples;
        record.mMode = data.processMode;
        // Flattens the queues: each point becomes its own Change, so two points of one parameter
        // give two entries with the same id.
        if (data.inputParameterChanges)
            for (int32 q = 0; q < data.inputParameterChanges->getParameterCount(); ++q) {
                IParamValueQueue* queue = data.inputParameterChanges->getParameterData(q);
                for (int32 p = 0; p < queue->getPointCount(); ++p) {
                    BlockRecord::Change change{queue->getParameterId(), 0, 0.0};
                    queue->getPoint(p, change.mOffset, change.mValue);
                    record.mChanges.push_back(change);
                }
            }
        if (data.inputEvents)
            for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i) {
                Event e{};
                data.inputEvents->getEvent(i, e);
                record.mEvents.push_back(e);
                // The copied Event still points at the sender's bytes, which need not outlive the
                // block, so the contents are saved while they can be read.
                if (e.type == Event::kDataEvent)
                    record.mData.emplace_back(e.data.bytes, e.data.bytes + e.data.size);
            }
        // The output carries the block's first sample index, so routing shows.
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
            for (int32 i = 0; i < data.numSamples; ++i)
                data.outputs[0].channelBuffers32[c][i] = static_cast<float>(c + 1);
        gShared->mBlocks.push_back(record);
        return kResultOk;
    }
    // The class reaches FUnknown through several interfaces, so the cast has to name one of them
    // to be unambiguous. The caller takes over the reference the new object starts with.
    static FUnknown* Create(void*) { return static_cast<IAudioProcessor*>(new FakeProcessor()); }
};

class FakeController : public EditController, public IMidiMapping {
  public:
    // The order of registration gives the host's indices 0, 1 and 2. "Gain Amount" is longer than
    // eight characters to show the cut in the name, and the mod wheel has no kCanAutomate flag, so
    // the host must be told it cannot be automated.
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        EditController::initialize(context);
        parameters.addParameter(STR16("Gain Amount"), STR16("dB"), 0, 0.5, ParameterInfo::kCanAutomate, kGain);
        parameters.addParameter(STR16("Tone"), nullptr, 0, 0.25, ParameterInfo::kCanAutomate, kTone);
        parameters.addParameter(STR16("Mod Wheel"), nullptr, 0, 0.0, 0, kModWheel);
        return kResultOk;
    }
    tresult PLUGIN_API connect(IConnectionPoint* other) override
    {
        gShared->mConnectedBothWays[1] = other != nullptr;
        return EditController::connect(other);
    }
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override
    {
        gShared->mHandler = handler;
        return EditController::setComponentHandler(handler);
    }
    // Notes each value before the base class stores it, so tests can tell when, how often and with
    // which id the adapter calls the controller.
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        gShared->mControllerSets.emplace_back(id, value);
        return EditController::setParamNormalized(id, value);
    }
    // Accepts any bytes, unlike the processor, so a refused chunk in these tests is never the
    // controller's doing.
    tresult PLUGIN_API setState(IBStream* state) override
    {
        gShared->mControllerState = ReadAll(state);
        ++gShared->mControllerSetStates;
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream* state) override
    {
        int32 written = 0;
        return state->write(gShared->mControllerState.data(), static_cast<int32>(gShared->mControllerState.size()),
                            &written);
    }
    // Maps a single case: bus 0, channel 0, the mod wheel. With every other controller, pitch bend
    // included, the answer is kResultFalse, and the adapter has to pass the message on as an
    // event.
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, CtrlNumber number, ParamID& id) override
    {
        if (bus != 0 || channel != 0 || number != kCtrlModWheel)
            return kResultFalse;
        id = kModWheel;
        return kResultOk;
    }
    // Adds IMidiMapping to what queryInterface answers; without it a host asking for the interface
    // would not find the mapping. The reference counting is forwarded to EditController because
    // both bases declare those methods.
    DEFINE_INTERFACES
    DEF_INTERFACE(IMidiMapping)
    END_DEFINE_INTERFACES(EditController)
    REFCOUNT_METHODS(EditController)
    static FUnknown* Create(void*) { return static_cast<IEditController*>(new FakeController()); }
};

// One call from the adapter to the host, without its pointer argument.
struct HostCall {
    int mOpcode;
    int mIndex;
    intptr_t mValue;
    float mOpt;
};
// Null switches recording off, both outside the tests and where the growing vector would spoil the
// count of allocations.
std::vector<HostCall>* gCalls = nullptr;
// The answer to audioMasterVersion; a test sets it to 0 to play a host that is too old.
intptr_t gVersion = 2400;

// Records the call first, then answers the three questions it knows. All others get 0, the usual
// reply of a VST2 host that does not handle an opcode.
intptr_t FakeHost(AEffect*, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    if (gCalls)
        gCalls->push_back({opcode, index, value, opt});
    if (opcode == audioMasterVersion)
        return gVersion;
    // Reported as offline so that the tests can see the level arrive as kOffline in the process
    // mode of a block.
    if (opcode == audioMasterGetCurrentProcessLevel)
        return kVstProcessLevelOffline;
    if (opcode == audioMasterGetProductString && ptr)
        std::strcpy(static_cast<char*>(ptr), "Fake Host");
    return 0;
}

// Builds a new factory for each call and hands its reference to the caller. Only the processor's
// subcategories vary, since they decide whether the adapter presents a synth or an effect.
PluginFactory* MakeFactory(const char* subCategories)
{
    PFactoryInfo info("Fake Vendor", "", "", PFactoryInfo::kUnicode);
    auto* factory = new PluginFactory(info);
    factory->RegisterClass(PClassInfo2(reinterpret_cast<const char*>(kProcessorId), PClassInfo::kManyInstances,
                                       kVstAudioEffectClass, "Fake Synth", 0, subCategories, nullptr, "1.2.3.4",
                                       "VST 3.5.2"),
                           &FakeProcessor::Create);
    factory->RegisterClass(PClassInfo2(reinterpret_cast<const char*>(kControllerId), PClassInfo::kManyInstances,
                                       kVstComponentControllerClass, "Fake Synth", 0, nullptr, nullptr, "1.2.3.4",
                                       "VST 3.5.2"),
                           &FakeController::Create);
    return factory;
}

// Gives each test an adapter that is already open and switched on at 48000 Hz with blocks of 64
// frames. State and host calls live in the fixture, so nothing carries over from one test to the
// next.
class Vst2AdapterTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The globals come first: creating the adapter already runs the fakes' code and calls the
        // host.
        gShared = &mShared;
        gCalls = &mCalls;
        gVersion = 2400;
        mEffect = Create("Instrument|Synth");
        // Dispatch goes through mEffect, so setup has to stop here if there is none. TearDown
        // still runs in that case, hence its own check.
        ASSERT_NE(mEffect, nullptr);
        Dispatch(effOpen);
        Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        Dispatch(effSetBlockSize, 0, 64);
        Dispatch(effMainsChanged, 0, 1);
    }
    void TearDown() override
    {
        if (mEffect) {
            Dispatch(effMainsChanged, 0, 0);
            Dispatch(effClose);
        }
        // Cleared only after effClose, so that any call the closing makes into the fakes still
        // finds its target.
        gShared = nullptr;
        gCalls = nullptr;
    }
    // Makes an adapter without opening it or storing it in mEffect, so a test can have a second
    // one. The category pointer is captured as it is and must outlive the adapter's use of the
    // callback; the callers pass literals.
    AEffect* Create(const char* subCategories)
    {
        Vst2AdapterConfig config;
        std::memcpy(config.mProcessorClassId, kProcessorId, sizeof(TUID));
        config.mUniqueId = 0x46616B65;
        config.mGetFactory = [this, subCategories] {
            ++mFactoryRequests;
            return static_cast<IPluginFactory*>(MakeFactory(subCategories));
        };
        config.mControllerNotifier = [](FUnknown* controller, Norvane::NKSHostNotifier* notifier) {
            gShared->mNotifiedController = controller;
            gShared->mNotifier = notifier;
        };
        return Vst2Adapter::Create(&FakeHost, config);
    }
    intptr_t Dispatch(int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }
    // Runs one block into fresh, zeroed buffers and keeps the result in mLeft and mRight. The
    // inputs can be null because the effect has none.
    void Process(int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* outs[2] = {left.data(), right.data()};
        mEffect->processReplacing(mEffect, nullptr, outs, frames);
        mLeft = left;
        mRight = right;
    }
    // Sends the messages as pairs of frame offset and raw bytes. The event memory is gone when
    // this returns, so a later Process sees them only if the adapter took its own copies during
    // the call.
    void SendMidi(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages)
    {
        // Sized once and never grown, so the addresses stored in the event list stay good until
        // the dispatch.
        std::vector<VstMidiEvent> midi(messages.size());
        // VstEvents ends in a short array of pointers that VST2 hosts extend by allocating more
        // memory behind it. The buffer has room for one extra pointer per message.
        std::vector<char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * messages.size());
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = static_cast<int>(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            std::memset(&midi[i], 0, sizeof(VstMidiEvent));
            midi[i].type = kVstMidiType;
            midi[i].byteSize = sizeof(VstMidiEvent);
            midi[i].deltaFrames = messages[i].first;
            std::memcpy(midi[i].midiData, messages[i].second.data(), std::min<size_t>(3, messages[i].second.size()));
            events->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        }
        Dispatch(effProcessEvents, 0, 0, events);
    }
    size_t Count(int opcode) const
    {
        size_t n = 0;
        for (const HostCall& call : mCalls)
            n += call.mOpcode == opcode ? 1 : 0;
        return n;
    }

    Shared mShared;
    std::vector<HostCall> mCalls;
    AEffect* mEffect = nullptr;
    int mFactoryRequests = 0;
    std::vector<float> mLeft, mRight;
};

} // namespace

// The version is asked before anything else: the host sees exactly one call, and the factory
// callback is never run.
TEST(Vst2AdapterEntry, HostTooOldGetsNullAndNoFactoryIsAsked)
{
    Shared shared;
    gShared = &shared;
    std::vector<HostCall> calls;
    gCalls = &calls;
    gVersion = 0;
    int requests = 0;
    Vst2AdapterConfig config;
    config.mGetFactory = [&requests] {
        ++requests;
        return static_cast<IPluginFactory*>(MakeFactory("Instrument"));
    };
    EXPECT_EQ(Vst2Adapter::Create(&FakeHost, config), nullptr);
    EXPECT_EQ(requests, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mOpcode, audioMasterVersion);
    // There is no fixture here to restore the globals, and two of them point at locals of this
    // test.
    gVersion = 2400;
    gCalls = nullptr;
    gShared = nullptr;
}

// Checks what SetUp produced: one factory request, both classes connected to each other, and the
// effect's fields filled from their descriptions.
TEST_F(Vst2AdapterTest, BuildsAndConnectsTheClassesAsAVst3HostDoes)
{
    EXPECT_EQ(mFactoryRequests, 1);
    EXPECT_EQ(mEffect->uniqueID, 0x46616B65);
    EXPECT_EQ(mEffect->numParams, 3);
    EXPECT_EQ(mEffect->numOutputs, 2);
    EXPECT_EQ(mEffect->numInputs, 0);
    EXPECT_NE(mEffect->flags & effFlagsIsSynth, 0);
    EXPECT_NE(mEffect->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(mEffect->version, 1230);
    EXPECT_TRUE(mShared.mConnectedBothWays[0]);
    EXPECT_TRUE(mShared.mConnectedBothWays[1]);
    EXPECT_NE(mShared.mHandler, nullptr);
    EXPECT_NE(mShared.mNotifiedController, nullptr);
    EXPECT_EQ(mShared.mNotifier, &Vst2Adapter::FromEffect(mEffect)->GetNotifier());

    char text[64] = {};
    Dispatch(effGetParamName, 0, 0, text);
    EXPECT_STREQ(text, "Gain Amo"); // eight characters at most
    Dispatch(effGetParamLabel, 0, 0, text);
    EXPECT_STREQ(text, "dB");
    // Three parameters have indices 0 to 2, so 3 is the first one out of range and gets 0.
    EXPECT_EQ(Dispatch(effGetParamName, 3, 0, text), 0);
    Dispatch(effGetVendorString, 0, 0, text);
    EXPECT_STREQ(text, "Fake Vendor");
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.5f);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 1), 0.25f);
    EXPECT_EQ(Dispatch(effCanBeAutomated, 2), 0);
    EXPECT_EQ(Dispatch(effCanBeAutomated, 1), 1);
}

TEST_F(Vst2AdapterTest, NotAnInstrumentIsNoSynth)
{
    // A second adapter beside the fixture's. TearDown closes only mEffect, so this one is closed
    // at the end of the test.
    AEffect* effect = Create("Fx");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategEffect);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(Vst2AdapterTest, HostValuesReachControllerAtOnceAndProcessorAtTheNextBlock)
{
    // Drops whatever was recorded during setup, so the count below covers this one call.
    mShared.mControllerSets.clear();
    mEffect->setParameter(mEffect, 1, 0.75f);
    ASSERT_EQ(mShared.mControllerSets.size(), 1u);
    EXPECT_EQ(mShared.mControllerSets[0].first, kTone);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 1), 0.75f);
    Process(32);
    ASSERT_EQ(mShared.mBlocks.size(), 1u);
    ASSERT_EQ(mShared.mBlocks[0].mChanges.size(), 1u);
    EXPECT_EQ(mShared.mBlocks[0].mChanges[0].mId, kTone);
    EXPECT_EQ(mShared.mBlocks[0].mChanges[0].mOffset, 0);
    EXPECT_NEAR(mShared.mBlocks[0].mChanges[0].mValue, 0.75, 1e-6);
    // Follows from the offline process level that the fake host reports.
    EXPECT_EQ(mShared.mBlocks[0].mMode, kOffline);
    // Once only.
    Process(32);
    EXPECT_TRUE(mShared.mBlocks[1].mChanges.empty());
    // The recording fake writes the channel number plus one, so left must hold 1 and right 2;
    // swapped channels would fail.
    EXPECT_EQ(mLeft[0], 1.0f);
    EXPECT_EQ(mRight[31], 2.0f);
}

// The thread that built the adapter counts as the main one. A value set elsewhere is readable at
// once but waits for the next main-thread call, here effEditIdle, before the controller is
// touched.
TEST_F(Vst2AdapterTest, ValuesSetOnAnotherThreadReachTheControllerOnTheMainThread)
{
    mShared.mControllerSets.clear();
    std::thread other([this] { mEffect->setParameter(mEffect, 0, 0.125f); });
    // Joined before anything is read, so the empty list means the controller was not called, not
    // that the thread was still on its way.
    other.join();
    EXPECT_TRUE(mShared.mControllerSets.empty());
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.125f);
    Dispatch(effEditIdle);
    ASSERT_EQ(mShared.mControllerSets.size(), 1u);
    EXPECT_EQ(mShared.mControllerSets[0].first, kGain);
    EXPECT_NEAR(mShared.mControllerSets[0].second, 0.125, 1e-6);
}

TEST_F(Vst2AdapterTest, MidiEventsBecomeNotesMappedParametersAndLegacyEvents)
{
    // Eight messages at rising offsets, one for each way a message can be turned into VST3 input.
    // The low half of the status byte is the channel: 0x91 is a note on for channel 1.
    SendMidi({{3, {0x91, 60, 100}},
              {5, {0x81, 60, 64}},
              {6, {0x90, 62, 0}},
              {7, {0xB0, 1, 127}},    // mapped: the mod wheel parameter
              {8, {0xB0, 7, 90}},     // not mapped: a legacy controller event
              {9, {0xC2, 5, 0}},      // program change as the raw two bytes
              {10, {0xE0, 0, 64}},    // pitch bend, not mapped
              {99, {0x90, 64, 10}}}); // past the block: kept inside it
    Process(16);
    ASSERT_EQ(mShared.mBlocks.size(), 1u);
    const BlockRecord& block = mShared.mBlocks[0];
    // Seven events from eight messages, because the mapped mod wheel becomes a parameter change
    // instead.
    ASSERT_EQ(block.mEvents.size(), 7u);
    EXPECT_EQ(block.mEvents[0].type, Event::kNoteOnEvent);
    EXPECT_EQ(block.mEvents[0].sampleOffset, 3);
    EXPECT_EQ(block.mEvents[0].noteOn.channel, 1);
    EXPECT_EQ(block.mEvents[0].noteOn.pitch, 60);
    EXPECT_NEAR(block.mEvents[0].noteOn.velocity, 100 / 127.0, 1e-6);
    EXPECT_EQ(block.mEvents[0].noteOn.noteId, -1);
    EXPECT_EQ(block.mEvents[1].type, Event::kNoteOffEvent);
    EXPECT_NEAR(block.mEvents[1].noteOff.velocity, 64 / 127.0, 1e-6);
    EXPECT_EQ(block.mEvents[2].type, Event::kNoteOffEvent); // a note on of velocity 0
    EXPECT_EQ(block.mEvents[3].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(block.mEvents[3].midiCCOut.controlNumber, 7);
    EXPECT_EQ(block.mEvents[3].midiCCOut.value, 90);
    EXPECT_EQ(block.mEvents[4].type, Event::kDataEvent);
    ASSERT_EQ(block.mData.size(), 1u);
    // Three bytes were sent, but a program change has only two, so the third must be dropped.
    EXPECT_EQ(block.mData[0], (std::vector<uint8_t>{0xC2, 5}));
    EXPECT_EQ(block.mEvents[5].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(block.mEvents[5].midiCCOut.controlNumber, kPitchBend);
    // Pitch bend carries its low seven bits first: 0 and 64 give 64 * 128 = 8192, the centre.
    EXPECT_EQ(block.mEvents[5].midiCCOut.value2, 64);
    // Offset 99 does not fit a block of 16 frames and is moved to the last one, 15.
    EXPECT_EQ(block.mEvents[6].sampleOffset, 15);
    ASSERT_EQ(block.mChanges.size(), 1u);
    EXPECT_EQ(block.mChanges[0].mId, kModWheel);
    // The change keeps its message's offset, and the value 127 becomes 127 / 127 = 1.0.
    EXPECT_EQ(block.mChanges[0].mOffset, 7);
    EXPECT_NEAR(block.mChanges[0].mValue, 1.0, 1e-6);
    // The controller follows the mapped value at the next main-thread call.
    mShared.mControllerSets.clear();
    Dispatch(effEditIdle);
    ASSERT_EQ(mShared.mControllerSets.size(), 1u);
    EXPECT_EQ(mShared.mControllerSets[0].first, kModWheel);
}

TEST_F(Vst2AdapterTest, ControllerEditsAreAutomatedAndSentToTheProcessor)
{
    ASSERT_NE(mShared.mHandler, nullptr);
    mCalls.clear();
    // Plays the plug-in's own editor. The handler gets the id 11, while the host must be told
    // index 1.
    mShared.mHandler->beginEdit(kTone);
    mShared.mHandler->performEdit(kTone, 0.9);
    mShared.mHandler->endEdit(kTone);
    mShared.mHandler->performEdit(4242, 0.5); // not a host parameter
    // Three calls for four edits: the id 4242 has no host index, so it must not reach the host at
    // all.
    ASSERT_EQ(mCalls.size(), 3u);
    EXPECT_EQ(mCalls[0].mOpcode, audioMasterBeginEdit);
    EXPECT_EQ(mCalls[0].mIndex, 1);
    EXPECT_EQ(mCalls[1].mOpcode, audioMasterAutomate);
    EXPECT_EQ(mCalls[1].mIndex, 1);
    EXPECT_NEAR(mCalls[1].mOpt, 0.9f, 1e-6);
    EXPECT_EQ(mCalls[2].mOpcode, audioMasterEndEdit);
    Process(8);
    ASSERT_EQ(mShared.mBlocks.back().mChanges.size(), 1u);
    EXPECT_EQ(mShared.mBlocks.back().mChanges[0].mId, kTone);
    mShared.mHandler->restartComponent(kParamTitlesChanged);
    EXPECT_EQ(mCalls.back().mOpcode, Vst2Adapter::kHostOpcodeUpdateDisplay);
}

TEST_F(Vst2AdapterTest, ChunkCarriesBothStatesAndBadOnesChangeNothing)
{
    mShared.mProcessorState = {'p', 'A', 'B'};
    mShared.mControllerState = {'c', 'Z'};
    void* data = nullptr;
    const intptr_t size = Dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    // Copied right away, since the memory belongs to the adapter and the test needs the chunk
    // after further calls.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(chunk, Vst2Chunk::Pack({'p', 'A', 'B'}, {'c', 'Z'}));

    // Other states are put in place first, so that the restored ones can only have come from the
    // chunk.
    mShared.mProcessorState = {'p', '1'};
    mShared.mControllerState = {'c', '1'};
    // A value set before the chunk does not reach the processor after it.
    std::thread other([this] { mEffect->setParameter(mEffect, 0, 0.9f); });
    other.join();
    // The value set on the other thread is still waiting at this point. Loading must discard it,
    // or the next block would overwrite part of the state just restored.
    EXPECT_EQ(Dispatch(effSetChunk, 0, size, const_cast<uint8_t*>(chunk.data())), 1);
    EXPECT_EQ(mShared.mProcessorState, (std::vector<uint8_t>{'p', 'A', 'B'}));
    EXPECT_EQ(mShared.mControllerState, (std::vector<uint8_t>{'c', 'Z'}));
    Process(8);
    EXPECT_TRUE(mShared.mBlocks.back().mChanges.empty());

    auto bad = chunk;
    bad.pop_back();
    // Well formed, but the processor turns down its part. The controller's {'c', 'Q'} must then
    // not be applied either, so the two halves never come from different chunks.
    auto refusedByProcessor = Vst2Chunk::Pack({'x'}, {'c', 'Q'});
    const std::vector<uint8_t> cases[] = {bad, {'N', 'V', '2', 'C'}, refusedByProcessor};
    for (const auto& c : cases) {
        // A new capture for each case, so a message from an earlier one cannot satisfy the check.
        Norvane::Test::LogCapture log;
        const int processorSets = mShared.mProcessorSetStates;
        const int controllerSets = mShared.mControllerSetStates;
        EXPECT_EQ(Dispatch(effSetChunk, 0, static_cast<intptr_t>(c.size()), const_cast<uint8_t*>(c.data())), 0);
        EXPECT_EQ(mShared.mProcessorSetStates, processorSets);
        EXPECT_EQ(mShared.mControllerSetStates, controllerSets);
        EXPECT_EQ(mShared.mControllerState, (std::vector<uint8_t>{'c', 'Z'}));
        EXPECT_TRUE(log.Contains("[VST2] chunk refused")) << log.All();
    }
}

// Everything the audio thread touches is allocated up front. The events are built by hand because
// SendMidi and Process allocate on each call.
TEST_F(Vst2AdapterTest, AudioThreadCallsNeitherAllocateNorLock)
{
    mShared.mRecord = false;
    std::vector<float> left(64), right(64);
    float* outs[2] = {left.data(), right.data()};
    std::vector<double> leftDouble(200), rightDouble(200);
    double* outsDouble[2] = {leftDouble.data(), rightDouble.data()};
    std::vector<VstMidiEvent> midi(3);
    std::vector<char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<int>(midi.size());
    // A note, the mapped mod wheel and a program change, so the note, parameter and raw data paths
    // are all run under the guard.
    const uint8_t bytes[3][3] = {{0x90, 60, 100}, {0xB0, 1, 64}, {0xC0, 3, 0}};
    for (size_t i = 0; i < midi.size(); ++i) {
        std::memset(&midi[i], 0, sizeof(VstMidiEvent));
        midi[i].type = kVstMidiType;
        midi[i].deltaFrames = static_cast<int>(i);
        std::memcpy(midi[i].midiData, bytes[i], 3);
        events->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    gCalls = nullptr; // the fake host's record would allocate
    std::thread audio([&] {
        // Created inside the thread, so that starting the thread is not part of what is counted.
        Norvane::Test::RealTimeGuard guard;
        for (int block = 0; block < 4; ++block) {
            // The index runs 0, 1, 2, 0 over the four blocks, so each parameter is set at least
            // once from this thread.
            mEffect->setParameter(mEffect, block % 3, 0.1f * static_cast<float>(block));
            mEffect->dispatcher(mEffect, effProcessEvents, 0, 0, events, 0.0f);
            mEffect->processReplacing(mEffect, nullptr, outs, 64);
            mEffect->processDoubleReplacing(mEffect, nullptr, outsDouble, 200); // more than the block size
            mEffect->getParameter(mEffect, 0);
        }
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    });
    audio.join();
    // The last samples are checked: 200 frames exceed the block size of 64, and the tail must be
    // rendered too.
    EXPECT_EQ(left[63], 0.5f);
    EXPECT_EQ(rightDouble[199], 0.5);
}

TEST(Vst2ChunkFormat, UnpacksOnlyWholeChunksOfItsLayout)
{
    const std::vector<uint8_t> good = Vst2Chunk::Pack({1, 2, 3}, {4, 5});
    Vst2ChunkParts parts;
    std::string error;
    ASSERT_TRUE(Vst2Chunk::Unpack(good.data(), static_cast<int64_t>(good.size()), parts, error)) << error;
    EXPECT_EQ(parts.mComponent, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(parts.mController, (std::vector<uint8_t>{4, 5}));
    // Two empty parts still make a valid chunk. As parts holds the bytes of the previous
    // unpacking, the check below also shows that they are replaced.
    const std::vector<uint8_t> emptyParts = Vst2Chunk::Pack({}, {});
    EXPECT_TRUE(Vst2Chunk::Unpack(emptyParts.data(), static_cast<int64_t>(emptyParts.size()), parts, error));
    EXPECT_TRUE(parts.mComponent.empty());

    // Overwrites the component size, kept as eight bytes from offset 8 with the lowest first:
    // 1000, or 0x3E8, is written as E8 03 and six zeros.
    auto withComponentSize = [&](uint64_t size) {
        auto c = good;
        for (int i = 0; i < 8; ++i)
            c[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        return c;
    };
    auto withVersion = good;
    withVersion[4] = 2;
    auto longer = good;
    longer.push_back(0);
    // The size is kept apart from the bytes, so a case can state one that does not match them,
    // such as -1.
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        int64_t mSize;
    };
    // Each case breaks one thing. The huge size lies just below the 64-bit limit, so adding even a
    // small header length to it would wrap to a small number and slip through a plain end check.
    const Case cases[] = {
        {"empty", {}, 0},
        {"negative size", good, -1},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20), 20},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), static_cast<int64_t>(good.size()) - 1},
        {"trailing byte", longer, static_cast<int64_t>(longer.size())},
        {"component size past the end", withComponentSize(1000), static_cast<int64_t>(good.size())},
        {"component size wrapping", withComponentSize(~0ull - 10), static_cast<int64_t>(good.size())},
        {"component size one short", withComponentSize(2), static_cast<int64_t>(good.size())},
        {"unknown version", withVersion, static_cast<int64_t>(good.size())},
        {"no mark", std::vector<uint8_t>(30, 0), 30},
    };
    for (const Case& c : cases) {
        Vst2ChunkParts untouched;
        // A marker that must survive: a failed Unpack leaves the caller's parts as they were.
        untouched.mComponent = {9};
        // Emptied for each case, so the check for a message cannot pass on text left by the one
        // before.
        error.clear();
        EXPECT_FALSE(Vst2Chunk::Unpack(c.mBytes.empty() ? nullptr : c.mBytes.data(), c.mSize, untouched, error))
            << c.mName;
        EXPECT_FALSE(error.empty()) << c.mName;
        EXPECT_EQ(untouched.mComponent, (std::vector<uint8_t>{9})) << c.mName;
    }
}

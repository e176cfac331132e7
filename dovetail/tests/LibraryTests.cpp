// The built dovetailProcessor library loaded at run time the way the plug-in
// loads it, driven through the processor interface only.
#include "TestSupport.h"

#include "LoadedLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace dovetailtest;
using namespace Norvane::Processor;

// Checks what a host sees of the library. SetUp has created the processor but not initialised it,
// so the parameter count reads 0 until Initialize and 906 after it.
TEST_F(LoadedDovetail, IdentityRecordAndOnlyTheFactoryIsExported)
{
    EXPECT_STREQ(factory->mVersion, "?.?.?");
    EXPECT_STREQ(factory->mVendor, "Norvane");
    EXPECT_STREQ(factory->mName, "Dovetail V");
    EXPECT_EQ(factory->GetVersion(), 3u);
    // These are mangled C++ names: a constructor and two member functions. A null result for each
    // means the library does not export them, so the factory entry point that SetUp looked up
    // stays the way in.
    EXPECT_EQ(library.GetSymbol("_ZN7Norvane14DovetailEngine8DovetailC1Ev"), nullptr);
    EXPECT_EQ(library.GetSymbol("_ZN7Norvane3dsp10UnitModule12SetParameterEjf"), nullptr);
    EXPECT_EQ(library.GetSymbol("_ZN10CSingletonI4CLogE11GetInstanceEv"), nullptr);

    const ProcessorInfo& info = *engine->GetInfo();
    EXPECT_EQ(info.mParameterNumber, 0u);
    EXPECT_EQ(info.mOutputNumber, 2u);
    EXPECT_EQ(info.mInputNumber, 2u);
    EXPECT_EQ(info.mFeedbackNumber, 0u);
    EXPECT_EQ(info.mBlockSize, 32u);
    EXPECT_EQ(info.mInterfaceVersion, 3u);
    ASSERT_TRUE(engine->Initialize(nullptr, false));
    EXPECT_EQ(engine->GetInfo()->mParameterNumber, 906u);
    EXPECT_EQ(engine->GetParameterCount(), 906u);
    EXPECT_EQ(engine->GetVersion(), 3u);
    EXPECT_FALSE(engine->Process(nullptr));
    EXPECT_FALSE(engine->Reserved1());
    EXPECT_FALSE(engine->Reserved2());
    EXPECT_TRUE(engine->Terminate());
    EXPECT_TRUE(engine->Release());
}

TEST_F(LoadedDovetail, ParameterNamesAndRecords)
{
    Start();
    // Repeated blocks show in the ids: the second envelope starts 96 after the first (52 and 148),
    // so 52 + 96 * 4 + 95 = 531 is the last slot of the fifth. The insert slots are 90 apart, 714
    // and 804, which puts their Dry/Wet at 803 and 893. Row 906 is one past the end and expects
    // the text Name() returns for a refusal.
    const struct {
        uint32_t id;
        const char* name;
    } kNames[] = {
        {0, "ModulationOscillator_FrequencyAmount"},
        {11, "ModulationOscillator_FineModulation"},
        {12, "ModulatorPartOne_Mode"},
        {17, "ModulatorPartTwo_Mode"},
        {21, "Gate2InputSelector_BalExt"},
        {22, "AuxPreAmp_InputSrc"},
        {23, "Dovetail_LowPassGate1_Mode"},
        {34, "Dovetail_LowPassGate1_VactrolTime"},
        {35, "Dovetail_LowPassGate2_Mode"},
        {47, "OutputSection_Reverberation"},
        {51, "OutputSection_MasterVolume"},
        {52, "ModEnvelope_1_FunctionGenerator_OnOff"},
        {143, "ModEnvelope_1_FunctionGenerator_Destination"},
        {148, "ModEnvelope_2_FunctionGenerator_OnOff"},
        {531, "ModEnvelope_5_FunctionGenerator_FeedbackPositionInSegment"},
        {534, "GravityGenerator_GUICommand"},
        {549, "GravityGenerator_GravityStateData"},
        {562, "GravityGenerator_TriggerStatus"},
        {580, "VoltageSequencer_VoltagePad"},
        {581, "VoltageSequencer_OctaveState"},
        {590, "NoteSequencer_MatrixState"},
        {599, "NoteSequencer_eNoteVelocity"},
        {609, "ComplexOscPartOne_FineModulation"},
        {617, "ComplexOscPartTwo_TimbreOffsetModulation"},
        {626, "KeyboardPreset_Pad"},
        {635, "Keyboard_Polyphony"},
        {650, "Clock_RateSynced"},
        {651, "Scheduler_PulserPeriodIn"},
        {660, "Scheduler_ArpeggioIn"},
        {669, "EnvelopeGenerator_LedOut"},
        {678, "Pulser_OutTrigger"},
        {707, "Sequencer_OutTrigger"},
        {709, "RandomGenerator_LedOut"},
        {713, "MixMute_ChanBModulation"},
        {714, "FX1_Type"},
        {716, "FX1_teague-modular-chorus_type"},
        {723, "FX1_"},
        {724, "FX1_delay_time1"},
        {737, "FX1_analog-dual-phaser_rate1"},
        {752, "FX1_param-eq_LS_cutoff"},
        {763, "FX1_FlangerStereo_delay"},
        {769, "FX1_mda-dubdelay_delay time"},
        {776, "FX1_mda-degrade_clip"},
        {783, "FX1_compressor_input_gain"},
        {791, "FX1_AlgoReverb_RoomSize"},
        {799, "FX1_TS808_drive"},
        {803, "FX1_Dry/Wet"},
        {804, "FX2_Type"},
        {893, "FX2_Dry/Wet"},
        {894, "Dovetail_Panic"},
        {902, "Dovetail_ModEnvelopes_OnOff"},
        {903, "PresetLoading"},
        {904, "ToolTipUpdate"},
        {905, "ToolTipText"},
        {906, "<refused>"},
    };
    for (const auto& entry : kNames)
        EXPECT_EQ(Name(entry.id), entry.name) << entry.id;

    // Every id names itself; only the insert slots' unused positions repeat.
    std::set<std::string> names;
    int unused = 0;
    for (uint32_t id = 0; id < 906; ++id) {
        const std::string name = Name(id);
        ASSERT_FALSE(name.empty()) << id;
        if (name == "FX1_" || name == "FX2_")
            ++unused;
        else
            EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(unused, 20);

    // The records keep the host's defaults except where the processor sets them.
    for (uint32_t id : {0u, 534u, 549u, 581u, 590u, 903u, 904u}) {
        // Ids 534, 549, 581 and 590 take whole data blocks through SetParameterData, yet their
        // records still say float with data size 0. A host cannot tell from the record that they
        // accept blocks.
        ParamInfo info;
        ASSERT_TRUE(engine->GetParameterInfo(id, &info));
        EXPECT_EQ(info.mType, ParamInfo::kType_Float) << id;
        EXPECT_EQ(info.mDataSize, 0u) << id;
        EXPECT_EQ(info.mMin, 0.0f);
        EXPECT_EQ(info.mMax, 1.0f);
        EXPECT_EQ(info.mValuesNb, 0u);
    }
    ParamInfo text;
    ASSERT_TRUE(engine->GetParameterInfo(905, &text));
    EXPECT_EQ(text.mType, ParamInfo::kType_Data);
    EXPECT_EQ(text.mDataSize, 256u);
    ParamInfo none;
    EXPECT_FALSE(engine->GetParameterInfo(906, &none));
}

TEST_F(LoadedDovetail, BlockSizesAndSampleRates)
{
    // The lengths keep the ratio of 34 frames at 44100 Hz: 48000 * 34 / 44100 is 37.006 and gives
    // 37, 192000 gives 148.03 and so 148.
    const struct {
        float rate;
        uint32_t frames;
    } kBlocks[] = {{44100.0f, 34}, {48000.0f, 37}, {88200.0f, 68}, {96000.0f, 74}, {192000.0f, 148}};
    for (const auto& b : kBlocks)
        EXPECT_EQ(engine->GetBlockSize(b.rate), b.frames) << b.rate;
    EXPECT_EQ(engine->GetBlockSize(0.0f), 0u);
    EXPECT_EQ(engine->GetBlockSize(std::numeric_limits<float>::quiet_NaN()), 0u);
    // A rate this large would give a frame count far beyond uint32_t, so only a lower bound is
    // asked for: the result must not wrap to something small.
    EXPECT_GE(engine->GetBlockSize(1e30f), 4096u);

    ASSERT_TRUE(engine->Initialize(nullptr, false));
    // Both ends of 44100 to 192000 are accepted and values just outside are refused. The refused
    // rows stand last, so the engine has held a valid rate and then loses it, which is the state
    // the silence check needs.
    const struct {
        float rate;
        bool accepted;
    } kRates[] = {{44100.0f, true},  {192000.0f, true},  {48000.0f, true},
                  {44099.9f, false}, {192000.5f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& r : kRates) {
        float rate = r.rate;
        EXPECT_EQ(engine->Setup(&rate), r.accepted) << r.rate;
    }
    EXPECT_FALSE(engine->Setup(nullptr));
    // After a refused rate every block is silence reported as success.
    std::vector<float> left;
    // Block() fills its buffers with 1.0 before the call, so zeros here prove that the processor
    // wrote the silence itself.
    EXPECT_TRUE(Block(34, &left));
    for (float s : left)
        ASSERT_EQ(s, 0.0f);
    float rate = 48000.0f;
    ASSERT_TRUE(engine->Setup(&rate));
    EXPECT_TRUE(Block(37));
}

// A refused value must leave the stored one alone, so 0.25 is set first and read back after each
// bad value. NaN needs its own case because it compares false with both limits.
TEST_F(LoadedDovetail, ValuesOutsideTheRangeAreRefused)
{
    Start();
    ASSERT_TRUE(engine->SetParameter(5, 0.25f));
    // 1.0000001f is stored as the next float above 1, about 1.00000012, and the small negative is
    // just below 0, so there is no tolerance at either end.
    for (float bad : {1.5f, 1.0000001f, -0.0000001f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(engine->SetParameter(5, bad)) << bad;
        // Starting at -2, outside the range, exposes a GetParameter that reports success without
        // writing.
        float value = -2.0f;
        ASSERT_TRUE(engine->GetParameter(5, &value));
        EXPECT_EQ(value, 0.25f);
    }
    EXPECT_TRUE(engine->SetParameter(5, 0.0f));
    EXPECT_TRUE(engine->SetParameter(5, 1.0f));
    EXPECT_TRUE(engine->SetParameter(903, 1.0f));
    EXPECT_FALSE(engine->SetParameter(905, 0.5f));
    EXPECT_FALSE(engine->SetParameter(906, 0.5f));

    // Reading 904 succeeds but leaves the caller's variable as it was, which the 7.0 shows: the
    // parameter takes requests and gives no value back.
    float value = 7.0f;
    EXPECT_TRUE(engine->GetParameter(904, &value));
    EXPECT_EQ(value, 7.0f);
    EXPECT_FALSE(engine->GetParameter(905, &value));
    EXPECT_FALSE(engine->GetParameter(906, &value));
    // The state lives in the parameters.
    uint64_t size = 77;
    EXPECT_TRUE(engine->GetState(nullptr, &size));
    EXPECT_EQ(size, 77u);
    EXPECT_TRUE(engine->SetState("x", 1));
}

TEST_F(LoadedDovetail, MidiQueueHolds254EventsPerBlock)
{
    Start();
    NorvaneMIDIPacket note;
    note.mStatus = 0x90;
    note.mData1 = 60;
    note.mData2 = 100;
    note.mSampleOffset = 17;
    engine->BeginBlock();
    for (int i = 0; i < 254; ++i)
        ASSERT_TRUE(engine->ProcessMidiEvent(&note)) << i;
    EXPECT_FALSE(engine->ProcessMidiEvent(&note));
    EXPECT_FALSE(engine->ProcessMidiEvent(nullptr));
    engine->BeginBlock();
    EXPECT_TRUE(engine->ProcessMidiEvent(&note));
    // The pointer and the count start with values the call must replace: null and 0 are the answer
    // when the processor has no MIDI to send. The pointer is never dereferenced.
    NorvaneMIDIPacket* midi = reinterpret_cast<NorvaneMIDIPacket*>(1);
    int32_t count = -1;
    EXPECT_TRUE(engine->GetOutputMidiEvents(&midi, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(midi, nullptr);
}

// Writing a parameter id as a float to 904 queues one packet under 905 with that parameter's value
// as text. The write itself succeeds even for ids that do not exist; the difference is whether a
// packet follows.
TEST_F(LoadedDovetail, ToolTipRequests)
{
    Start();
    ASSERT_TRUE(engine->SetParameter(0, 0.25f));  // FrequencyAmount, linear 0..1
    ASSERT_TRUE(engine->SetParameter(608, 0.5f)); // ComplexOscPartOne Fine
    // The fraction of a request is dropped, not rounded: 608.9 answers for 608, set to 0.5 above.
    // An empty text means the id exists but has no value text, so the packet still comes.
    const struct {
        float request;
        const char* text; // null: no packet
    } kCases[] = {{0.0f, "0.250"},
                  {608.9f, "0.500"},
                  {6.0f, ""},
                  {606.0f, ""},
                  {651.0f, ""},
                  {714.0f, ""},
                  {903.0f, ""},
                  {905.0f, ""},
                  {906.0f, nullptr},
                  {1e9f, nullptr},
                  {std::numeric_limits<float>::quiet_NaN(), nullptr}};
    for (const auto& c : kCases) {
        EXPECT_TRUE(engine->SetParameter(904, c.request)) << c.request;
        const std::vector<ParamDataPacket> packets = CollectData();
        if (!c.text) {
            EXPECT_TRUE(packets.empty()) << c.request;
            continue;
        }
        ASSERT_EQ(packets.size(), 1u) << c.request;
        EXPECT_EQ(packets[0].mId, 905u);
        EXPECT_EQ(packets[0].mSize, 256u);
        const char* text = reinterpret_cast<const char*>(packets[0].mData);
        EXPECT_STREQ(text, c.text) << c.request;
        // The whole rest of the 256 bytes must be zero, so no part of the earlier "0.500" may
        // remain behind the shorter texts.
        for (size_t i = std::strlen(text); i < 256; ++i)
            ASSERT_EQ(text[i], '\0');
        EXPECT_TRUE(CollectData().empty()); // delivered once
    }
    EXPECT_TRUE(engine->GetParameterData(905, nullptr, nullptr));
    EXPECT_TRUE(engine->SetParameterData(905, nullptr, nullptr));
    uint32_t size = 4;
    EXPECT_FALSE(engine->SetParameterData(904, "abcd", &size));
    EXPECT_FALSE(engine->GetParameterData(904, nullptr, &size));
}

// A command sent as a data block to 534 comes back as a packet under 549 holding the full 320-byte
// state, so each command can be checked by what it left in that state.
TEST_F(LoadedDovetail, GuiCommandsAnswerWithTheGravityState)
{
    Start();
    // Eight floats are laid out but bytes decides how many the processor is told of: 28 passes
    // seven, 20 passes five and 32 passes all eight, one more than a command holds.
    auto command = [&](float number, float kind, float end, uint32_t bytes) {
        float fields[8] = {number, kind, end, 0.25f, 0.5f, 0.75f, 0.125f, 0.0f};
        uint32_t size = bytes;
        return engine->SetParameterData(534, fields, &size);
    };
    auto stateOf = [](const ParamDataPacket& p, size_t index) {
        float v;
        std::memcpy(&v, p.mData + 4 * index, 4);
        return v;
    };

    // Wormhole 5 (kind 1): its first pair sits after 4 walls and wormhole 4.
    ASSERT_TRUE(command(5.0f, 1.0f, 0.0f, 28));
    std::vector<ParamDataPacket> packets = CollectData();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mId, 549u);
    ASSERT_EQ(packets[0].mSize, 320u);
    // 64 bytes of walls and 32 of wormhole 4 make byte 96, so float index 24. The command's 0.25,
    // 0.5, 0.75, 0.125 appear there as 0.5, 0.5, 1.5, 0.125: x is doubled, y is kept.
    const size_t first = (4 * 16 + 32) / 4;
    EXPECT_EQ(stateOf(packets[0], first), 0.5f);
    EXPECT_EQ(stateOf(packets[0], first + 1), 0.5f);
    EXPECT_EQ(stateOf(packets[0], first + 2), 1.5f);
    EXPECT_EQ(stateOf(packets[0], first + 3), 0.125f);
    EXPECT_EQ(stateOf(packets[0], 0), -1.0f);

    // Wrong kind or a short block: accepted, nothing changes, the state follows.
    for (uint32_t bytes : {28u, 20u}) {
        ASSERT_TRUE(command(6.0f, 2.0f, 0.0f, bytes));
        packets = CollectData();
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(stateOf(packets[0], first + 8), -1.0f); // wormhole 6 untouched
    }
    // Too long: refused, nothing queued.
    EXPECT_FALSE(command(5.0f, 1.0f, 0.0f, 32));
    EXPECT_TRUE(CollectData().empty());

    // The state block itself: get only at exactly 320 bytes, set only from 320.
    std::vector<uint8_t> state(320, 0xAB);
    // A read with size 100 reports success yet leaves both buffer and size as they were, so the
    // 0xAB pattern must survive.
    uint32_t size = 100;
    EXPECT_TRUE(engine->GetParameterData(549, state.data(), &size));
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(state[0], 0xAB);
    size = 320;
    ASSERT_TRUE(engine->GetParameterData(549, state.data(), &size));
    float v;
    std::memcpy(&v, state.data() + 4 * first, 4);
    EXPECT_EQ(v, 0.5f);
    size = 319;
    EXPECT_FALSE(engine->SetParameterData(549, state.data(), &size));
    size = 320;
    EXPECT_TRUE(engine->SetParameterData(549, state.data(), &size));

    // The other data parameters take exact sizes only.
    std::vector<uint8_t> data(3072, 0);
    const struct {
        uint32_t id;
        uint32_t bytes;
        bool accepted;
    } kSizes[] = {{581, 128, true},   {581, 127, false}, {581, 132, false}, {590, 3072, true},
                  {590, 3068, false}, {0, 4, false},     {902, 4, false}};
    for (const auto& s : kSizes) {
        size = s.bytes;
        EXPECT_EQ(engine->SetParameterData(s.id, data.data(), &size), s.accepted) << s.id << " " << s.bytes;
    }
    // The 128 bytes that 581 accepts cannot be read back: the read is refused and size comes back
    // as 0, unlike the short read of 549.
    size = 128;
    EXPECT_FALSE(engine->GetParameterData(581, data.data(), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(CollectData().empty());
}

// Follows the execution order through three computations. The count passed to WaitForComputations
// is a running total, so each routing change waits for one more than the last.
TEST_F(LoadedDovetail, WorkerPublishesTheOrderAndFollowsTheRouting)
{
    Start();
    // The first order is in place from preparation on; the worker computes
    // the same one when the first block reports the routing.
    EXPECT_EQ(Order(), kDefaultOrder);
    ASSERT_TRUE(WaitForComputations(1));
    EXPECT_EQ(Order(), kDefaultOrder);

    // PulserPeriodIn from ModCV: the modulation oscillator now feeds the
    // pulser, so it and what feeds it move ahead; the order is the one
    // computed for that routing.
    engine->BeginBlock();
    // Entry 14 of 17 is the same source number that goes into routing.source[0] below, so both
    // sides describe one routing.
    ASSERT_TRUE(engine->SetParameter(651, Step(14, 17)));
    ASSERT_TRUE(WaitForComputations(2));
    const std::vector<int32_t> order = Order();
    auto at = [&](int32_t kind) { return std::find(order.begin(), order.end(), kind) - order.begin(); };
    EXPECT_LT(at(kModulationOscillator), at(kPulser));
    EXPECT_NE(order, kDefaultOrder);
    Routing routing;
    routing.source[0] = 14;
    const ExecutionOrder expected = ComputeExecutionOrder(routing);
    EXPECT_EQ(order, std::vector<int32_t>(expected.kinds, expected.kinds + expected.count));

    // Back to "None": the default order again.
    ASSERT_TRUE(engine->SetParameter(651, 0.0f));
    ASSERT_TRUE(WaitForComputations(3));
    EXPECT_EQ(Order(), kDefaultOrder);
}

TEST_F(LoadedDovetail, BlocksLongerThanTheEngineBuffersAndMissingChannels)
{
    Start();
    // 4096 frames run in pieces; the guard frames around the outputs stay.
    const uint32_t frames = 4096;
    // Eight guard frames of 9.0 lie on each side: outs points at index 8, so audio fills 8 to 4103
    // and the rear guard starts at 4104. A piece written past either end would overwrite a guard.
    std::vector<float> l(frames + 16, 9.0f), r(frames + 16, 9.0f);
    float* outs[2] = {l.data() + 8, r.data() + 8};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mInputs = nullptr; // no input: reads as silence
    data.mNumInputs = 2;
    data.mNumOutputs = 2;
    data.mNumSamples = frames;
    EXPECT_TRUE(engine->ProcessBlock(&data));
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(l[i], 9.0f);
        EXPECT_EQ(l[frames + 8 + i], 9.0f);
    }
    // A record whose input channel pointer is null also plays.
    const float* ins[2] = {nullptr, nullptr};
    data.mInputs = ins;
    EXPECT_TRUE(engine->ProcessBlock(&data));

    // Without two output channels there is nothing to write: refused.
    data.mNumOutputs = 1;
    EXPECT_FALSE(engine->ProcessBlock(&data));
    data.mNumOutputs = 2;
    float* missing[2] = {l.data(), nullptr};
    data.mOutputs = missing;
    EXPECT_FALSE(engine->ProcessBlock(&data));
    data.mOutputs = nullptr;
    EXPECT_FALSE(engine->ProcessBlock(&data));
    EXPECT_FALSE(engine->ProcessBlock(nullptr));
}

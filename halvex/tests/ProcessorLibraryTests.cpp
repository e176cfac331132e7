// The processor library through the processor interface, as the plug-in
// loads it: identity, parameter table, values, data parameters, MIDI list,
// tooltips and output collection.
#include "TestSupport.h"

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>

using namespace halvextest;
using namespace Norvane::Processor;

// Checks the library from outside, through the symbols it exports and the factory's objects, with
// no engine header included. The counts and the version are literals, so a change to the parameter
// table or the interface has to be made here as well.
TEST(HalvexLibrary, ExportsOnlyTheFactoryAndIdentifiesItself)
{
    LoadedProcessor p(0.0f);
    ASSERT_NE(p.engine, nullptr);
    EXPECT_EQ(p.factory->GetVersion(), 3u);
    EXPECT_STREQ(p.factory->mVersion, "1.0.3");
    EXPECT_STREQ(p.factory->mVendor, "Norvane");
    EXPECT_STREQ(p.factory->mName, "Halvex V");
    // This is the mangled name of the default constructor of Palmyre, as the Itanium C++ ABI
    // spells it. A null lookup shows that the symbol is not exported. A renamed class or namespace
    // would also give null, so the string has to follow such a rename to keep its meaning.
    EXPECT_EQ(p.library.GetSymbol("_ZN7Norvane13PalmyreEngine7PalmyreC1Ev"), nullptr)
        << "the engine stays inside the library";

    const ProcessorInfo* info = p.engine->GetInfo();
    EXPECT_EQ(info->mParameterNumber, 19534u);
    EXPECT_EQ(info->mOutputNumber, 2u);
    EXPECT_EQ(info->mInputNumber, 0u);
    EXPECT_EQ(info->mFeedbackNumber, 0u);
    EXPECT_EQ(info->mBlockSize, 32u);
    EXPECT_EQ(info->mInterfaceVersion, 3u);
    EXPECT_EQ(p.engine->GetParameterCount(), 19534u);
    EXPECT_EQ(p.engine->GetVersion(), 3u);
    // The block size does not follow the sample rate: at 96000 Hz it is the same 32 frames that
    // the info record gives.
    EXPECT_EQ(p.engine->GetBlockSize(96000.0f), 32u);
    EXPECT_FALSE(p.engine->Process(nullptr));
    EXPECT_FALSE(p.engine->Reserved1());
    EXPECT_FALSE(p.engine->Reserved2());
    uint64_t size = 0;
    // A null buffer asks for the size alone. The answer is 0 bytes, so a null pointer with size 0
    // is accepted as a state in the call after it.
    EXPECT_TRUE(p.engine->GetState(nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(p.engine->SetState(nullptr, 0));

    // The caller owns what CreateProcessor returns, hence the unique_ptr. This second processor is
    // never initialised, yet GetInfo must still return a record that can be read.
    std::unique_ptr<IProcessor> fresh(p.factory->CreateProcessor());
    EXPECT_EQ(fresh->GetInfo()->mParameterNumber, 0u) << "published by Initialize";
}

// Pins ids to names. A host addresses a parameter by its number, so an id inserted in the middle
// moves all those after it and shows up here as a run of wrong names.
TEST(HalvexLibrary, NamesAndKindsAtSampleIds)
{
    LoadedProcessor p;
    struct Case {
        uint32_t id;
        const char* name;
        uint64_t dataSize; // 0: a float parameter
    };
    // Many rows sit at the edges of a block of ids. Eleven voices with 32 harmonics each fill 0 to
    // 351, and Voice99, the eleventh, ends at 10 * 32 + 31. Their 960 slots each run from 448 to
    // 448 + 11 * 960 - 1 = 11007. Effects follow with 116 ids a slot, except for the 85 ids from
    // 12284 to 12368. The function generators take 6 * 96 = 576 ids a voice, from 12680 to 19015.
    const Case cases[] = {
        {0, "Voice1_Harmonic1_Points", 1024},
        {32, "Voice2_Harmonic1_Points", 1024},
        {351, "Voice99_Harmonic32_Points", 1024},
        {352, "Harmonic1_TimeSynthOut", 0},
        {415, "Harmonic32_Profile", 0},
        {447, "Harmonic32_Profile_Feedback", 0},
        {448, "Voice1_Palmyre_Voice_Mode", 0},
        {448 + 51, "Voice1_Palmyre_Voice_Speed", 0},
        {448 + 71, "Voice1_Palmyre_Voice_DeadSpot", 0},
        {448 + 72, "Voice1_Function1_Poly", 0},
        {448 + 130, "Voice1_Palmyre_Voice_Dst3_Src5_MapAmount", 0},
        {448 + 893, "Voice1_Palmyre_Voice_OnOffDst9_Src24_MapOverride", 0},
        {448 + 925, "Voice1_Palmyre_Voice_AddSynthLastActivePoint_Harmonic32", 0},
        {448 + 960 * 9, "Voice10_Palmyre_Voice_Mode", 0},
        {11007, "Voice99_Palmyre_Voice_OnOffDst9_MapFeedback", 0},
        {11008, "Voice1_Fx_Type", 0},
        {11008 + 2, "Voice1_Fx_teague-modular-chorus_type", 0},
        {11008 + 9, "Voice1_Fx_", 0},
        {11008 + 50, "Voice1_Fx_mda-leslie_crossover_filter_coeff", 0},
        {11008 + 115, "Voice1_Fx_Dry/Wet", 0},
        {11008 + 116 * 10 + 77, "Voice99_Fx_param-eq_LS_cutoff", 0},
        {12284 + 77, "Voice13_Fx_AlgoReverb_RoomSize", 0},
        {12284 + 84, "Voice13_Fx_", 0},
        {12369, "Voice11_Fx_Type", 0},
        {12369 + 116 + 113, "Voice12_Fx_mda-round-panner_auto", 0},
        {12601, "Voice1_Mixer_MainLevel", 0},
        {12611, "Voice11_Mixer_MainLevel", 0},
        {12612, "Voice1_Mixer_AuxLevel", 0},
        {12677, "Voice11_Mixer_VuMeterR", 0},
        {12678, "Voice99_Mixer_MainLevel", 0},
        {12679, "Voice99_Mixer_Paning", 0},
        {12680, "Voice1_Function1_FunctionGenerator_OnOff", 0},
        {12680 + 96 + 87, "Voice1_Function2_FunctionGenerator_OutputValue", 0},
        {19015, "Voice99_Function6_FunctionGenerator_FeedbackPositionInSegment", 0},
        {19016, "CurrentEditVoice", 0},
        {19017, "CurrentSynthesisEditIdx", 0},
        {19018, "Voice1_AudioSamplePath", 260},
        {19028, "Voice99_AudioSamplePath", 260},
        {19039, "Voice99_WavetableVoicePath", 260},
        {19040, "Chain_OnOff", 0},
        {19047, "Chain_State", 32},
        {19049, "Chain_CurrentStepData", 40},
        {19050, "Chain_PositionInStepData", 40},
        {19051, "Voice1_AddSynthNbSegments", 0},
        {19062, "AddSynthLastActivePoint", 0},
        {19063, "AddSynth_PointsBuffer", 1024},
        {19066, "AddSynth_Point1_X", 0},
        {19193, "AddSynth_Point128_X", 0},
        {19194, "AddSynth_Point1_Y", 0},
        {19322, "Pattern1_Sequencer_OnOff", 0},
        {19330, "Pattern1_Sequencer_MatrixState", 1280},
        {19331, "Pattern1_Sequencer_CurrentStepData", 0},
        {19322 + 7 * 19 + 18, "Pattern8_Sequencer_MatrixVelocityState", 1280},
        {19474, "MaxAddSynthSegments", 0},
        {19478, "Reset3_Slot", 0},
        {19489, "Reset All", 0},
        {19496, "PresetLoading", 0},
        {19509, "SampleUpdate", 56},
        {19518, "Preview Instrument", 0},
        {19521, "HarmonicSampleUpdate", 56},
        {19530, "Global Damping2", 0},
        {19531, "GUILoaded", 0},
        {19532, "ToolTipUpdate", 0},
        {19533, "ToolTipText", 256},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const ParamInfo info = p.Info(c.id, &ok);
        // An id without a record ends the test here, because the checks below would only compare
        // an empty one. The checks after it carry on, so one run lists all the rows that differ.
        ASSERT_TRUE(ok) << c.id;
        EXPECT_STREQ(info.mName, c.name) << c.id;
        EXPECT_EQ(info.mType, c.dataSize ? ParamInfo::kType_Data : ParamInfo::kType_Float) << c.name;
        EXPECT_EQ(info.mDataSize, c.dataSize) << c.name;
        EXPECT_EQ(info.mMin, 0.0f);
        EXPECT_EQ(info.mMax, 1.0f) << "the host's defaults stay";
        EXPECT_EQ(info.mValuesNb, 0u);
    }
    // Starts as true so that the lookup itself has to turn it false.
    bool ok = true;
    p.Info(19534, &ok);
    EXPECT_FALSE(ok) << "the table ends at 19533";
    ParamInfo info;
    // The largest 32-bit id catches a bounds check that adds to the id first: 0xFFFFFFFF + 1 wraps
    // round to 0 and would look valid.
    EXPECT_FALSE(p.engine->GetParameterInfo(0xFFFFFFFFu, &info));
}

// Walks the whole table, where the test above samples it. The totals are written as sums of their
// groups, so a wrong total can be traced to the group that changed.
TEST(HalvexLibrary, EveryIdIsNamedAndOnlySpacersRepeat)
{
    LoadedProcessor p;
    std::set<std::string> names;
    uint32_t spacers = 0;
    uint32_t dataParameters = 0;
    for (uint32_t id = 0; id < 19534; ++id) {
        bool ok = false;
        const ParamInfo info = p.Info(id, &ok);
        ASSERT_TRUE(ok) << id;
        const std::string name = info.mName;
        ASSERT_FALSE(name.empty()) << id;
        // The length test comes first because size() - 3 is unsigned: for a shorter name it would
        // wrap round and compare would throw. Spacers share one name within a slot, so they are
        // counted and left out of the uniqueness check.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "Fx_") == 0) {
            ++spacers;
            continue;
        }
        // insert reports false in second when the name is already in the set, so the message names
        // the later of the two.
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        dataParameters += info.mType == ParamInfo::kType_Data ? 1 : 0;
    }
    // 8 spacers in the base set of every slot, 5 more in an insert slot.
    EXPECT_EQ(spacers, 13u * 13 + 9u);
    // Harmonic points, the points buffer, paths, the chain's layout and step
    // data, the pattern grids, the sample records and the tooltip.
    EXPECT_EQ(dataParameters, 352u + 1 + 22 + 1 + 2 + 8 * 3 + 3 + 1);
}

// The value read back is not always the value set: stepped parameters snap to their grid, and some
// keep a fixed value whatever they are given.
TEST(HalvexLibrary, ValuesRoundTripAndBadValuesAreRefused)
{
    LoadedProcessor p;
    IProcessor_V3& e = *p.engine;
    struct Case {
        uint32_t id;
        float set;
        float read;
    };
    // For stepped parameters the read column holds the snapped position. The insert type is cut
    // into 15 equal parts on the way in and read back over 14: 14/15 gives 14 and reads 1.0, while
    // 0.93 * 15 = 13.95 gives 13 and reads 13/14. The edit index rounds instead: 0.5 * 31 = 15.5
    // becomes 16 and reads 16/31.
    const Case cases[] = {
        {448 + 1, 0.25f, 0.25f},           // "Fs", linear
        {448 + 51, 0.2f, 0.2f},            // "Speed", kept inverted
        {448 + 960 * 10 + 31, 1.0f, 0.0f}, // the preview voice always plays 2 poly voices
        {448 + 21, 0.5f, 0.5f},            // "EditMode": step 1 of 3
        {448 + 14, 0.5f, 127.0f / 254.0f}, // "KeyboardRoot": 255 steps
        {448 + 53, 0.921053f, 0.921053f},  // "Level" at 0 dB
        {11008 + 116 * 3 + 0, 1.0f, 1.0f}, // insert "Type" 14
        {11008 + 116 * 3 + 0, 14.0f / 15.0f, 1.0f},
        {11008 + 116 * 3 + 0, 0.93f, 13.0f / 14.0f},
        {12601 + 2 * 11 + 4, 0.75f, 0.75f}, // "Paning" of channel 5
        {12612 + 3, 0.5f, 0.5f},            // "AuxLevel" of channel 4, in the aux-send mixer
        {12678, 0.3f, 0.3f},
        {12680 + 576 * 2 + 96 + 4, 0.5f, 0.5f}, // "RateSynced": 17 steps
        {19016, 1.0f, 1.0f},                    // voice 9
        {19016, 0.05f, 0.0f},                   // voice 0
        {19017, 0.5f, 16.0f / 31.0f},           // 15.5 rounds away from zero
        {19497, 0.4f, 0.4f},
        {19514, 0.6f, 0.6f},
        {19517, 0.7f, 0.7f},
        {19519, 0.8f, 1.0f}, // quality round(1.6) = 2
        {19520, 0.1f, 1.0f},
        {19526, 0.9f, 0.9f},
        {352 + 4, 0.3f, 0.3f},
        {416 + 31, 0.6f, 0.6f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(e.SetParameter(c.id, c.set)) << c.id;
        // -5 lies outside the range of a position, so a call that returns true without writing a
        // value fails the comparison.
        float value = -5.0f;
        EXPECT_TRUE(e.GetParameter(c.id, &value)) << c.id;
        EXPECT_NEAR(value, c.read, 2e-6f) << c.id;
    }

    // Outside 0..1, NaN, and ids past the table change nothing.
    const uint32_t ids[] = {448 + 6, 11008 + 20, 12601, 12680 + 10, 19040 + 3, 19322 + 3, 19514, 19523};
    // One id from each of several groups, since each may be handled by a part of its own. All of
    // them have to be readable: before starts at 0 and after at -5, so an id that writes no value
    // would fail the comparison.
    for (uint32_t id : ids) {
        float before = 0.0f;
        e.GetParameter(id, &before);
        // NaN needs its own case: it is neither below 0 nor above 1, so a check that only looks
        // for those two lets it pass. A stored NaN would also fail the comparison below, as NaN
        // equals nothing, itself included.
        for (float bad : {-0.01f, 1.01f, std::nanf(""), INFINITY}) {
            EXPECT_FALSE(e.SetParameter(id, bad)) << id << " " << bad;
            float after = -5.0f;
            e.GetParameter(id, &after);
            EXPECT_EQ(after, before) << id;
        }
    }
    for (uint32_t id : {19534u, 20000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(e.SetParameter(id, 0.5f));
        float value = 0.5f;
        EXPECT_FALSE(e.GetParameter(id, &value)) << id;
        EXPECT_EQ(value, 0.5f);
    }

    // Parameters without a value.
    for (uint32_t id : {0u, 351u, 19018u, 19049u, 19063u, 19330u, 19509u, 19533u}) {
        float value = 0.5f;
        EXPECT_FALSE(e.GetParameter(id, &value)) << id;
    }
    for (uint32_t id : {0u, 19018u, 19509u, 19521u, 19522u})
        EXPECT_FALSE(e.SetParameter(id, 0.5f)) << id;
    float untouched = 0.25f;
    // A read of the tooltip trigger succeeds but leaves the caller's variable alone, so a true
    // result does not prove that a value was written.
    EXPECT_TRUE(e.GetParameter(19532, &untouched));
    EXPECT_EQ(untouched, 0.25f);
    // 384 is the first harmonic's profile, 352 + 32. The set is answered with true and the value
    // still reads 0, unlike the profile feedback at 416 + 31 above, which keeps what it is given.
    EXPECT_TRUE(e.SetParameter(384, 0.5f)) << "a reported profile value is ignored";
    float profile = -1.0f;
    EXPECT_TRUE(e.GetParameter(384, &profile));
    EXPECT_EQ(profile, 0.0f);
}

// The size argument works both ways: the caller passes the bytes it has, and a refused call may
// overwrite it with the bytes needed or allowed. It is therefore set again before nearly every
// call below.
TEST(HalvexLibrary, DataParametersCheckTheSizeTheyAreGiven)
{
    LoadedProcessor p;
    IProcessor_V3& e = *p.engine;

    // Harmonic points: 1024 bytes each way, a smaller buffer is refused whole.
    std::vector<float> points(256);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<float>(i) * 0.001f;
    uint32_t size = 1024;
    EXPECT_TRUE(e.SetParameterData(37, points.data(), &size));
    // The 16 extra bytes stand behind the 1024 that may be written. Their 0xAB pattern shows both
    // a copy into a refused buffer and a copy that runs over the end.
    std::vector<uint8_t> guarded(1024 + 16, 0xAB);
    size = 512;
    EXPECT_FALSE(e.GetParameterData(37, guarded.data(), &size));
    EXPECT_EQ(size, 1024u) << "the size it needs";
    EXPECT_EQ(guarded[0], 0xAB) << "nothing copied into the small buffer";
    size = 1024;
    ASSERT_TRUE(e.GetParameterData(37, guarded.data(), &size));
    EXPECT_EQ(std::memcmp(guarded.data(), points.data(), 1024), 0);
    EXPECT_EQ(guarded[1024], 0xAB);
    // 64 floats are 256 bytes, so the size given is the true one. Reading the full 1024 bytes
    // would run past the end of this vector.
    std::vector<float> small(64, 9.0f);
    size = 256;
    EXPECT_FALSE(e.SetParameterData(38, small.data(), &size)) << "no 1024-byte read past 256 bytes";
    EXPECT_EQ(size, 1024u);

    // Audio sample path: at most 260 bytes, read back without the zero.
    const std::string path = "Samples/Strings/Cello C2.wav";
    // The size given counts the terminating zero, while the size read back does not: 29 bytes go
    // in and 28 come out. A reader has to build its string from the returned length, as the check
    // below does.
    size = static_cast<uint32_t>(path.size() + 1);
    EXPECT_TRUE(e.SetParameterData(19018 + 4, path.c_str(), &size));
    char out[300];
    std::memset(out, 0x7F, sizeof(out));
    size = 10;
    EXPECT_FALSE(e.GetParameterData(19018 + 4, out, &size));
    EXPECT_EQ(size, path.size());
    EXPECT_EQ(out[0], 0x7F);
    size = sizeof(out);
    ASSERT_TRUE(e.GetParameterData(19018 + 4, out, &size));
    EXPECT_EQ(std::string(out, size), path);
    EXPECT_EQ(out[size], 0x7F) << "no terminating zero";

    const std::string tooLong(300, 'x');
    // Both kinds of path share the limit. The size comes back as the 260 bytes allowed, not as the
    // 300 offered.
    for (uint32_t id : {19018u + 4, 19029u + 4}) {
        size = static_cast<uint32_t>(tooLong.size());
        EXPECT_FALSE(e.SetParameterData(id, tooLong.c_str(), &size)) << id;
        EXPECT_EQ(size, 260u);
    }
    size = sizeof(out);
    ASSERT_TRUE(e.GetParameterData(19018 + 4, out, &size));
    EXPECT_EQ(std::string(out, size), path) << "a refused path leaves the stored one";
    // A text without its zero within the size is kept to 259 characters.
    const std::string full(260, 'y');
    // All 260 bytes are text, so the last one gives way to the terminating zero and 259 characters
    // remain.
    size = 260;
    EXPECT_TRUE(e.SetParameterData(19018 + 5, full.c_str(), &size));
    size = sizeof(out);
    ASSERT_TRUE(e.GetParameterData(19018 + 5, out, &size));
    EXPECT_EQ(size, 259u);
    EXPECT_FALSE(e.GetParameterData(19029 + 5, out, &size)) << "wavetable paths are not read back";

    // Pattern grids take exactly 10 x 32 floats, swing exactly 10 floats: a
    // longer swing block would be reported as taken while the swing stayed.
    std::vector<float> grid(320, 0.5f);
    size = 1280;
    EXPECT_TRUE(e.SetParameterData(19322 + 19 * 2 + 17, grid.data(), &size));
    // One float short of the 320 * 4 = 1280 bytes of a full grid; a partial grid is refused, not
    // filled up.
    size = 1276;
    EXPECT_FALSE(e.SetParameterData(19322 + 19 * 2 + 18, grid.data(), &size));
    size = 40;
    EXPECT_TRUE(e.SetParameterData(19322 + 14, grid.data(), &size));
    // 36 and 44 are one float too few and one too many. 41 to 43 would pass if the size were first
    // divided by 4, since each gives 10, so the comparison has to be made in bytes. The grid holds
    // 1280 bytes, so none of these sizes reads past it.
    for (uint32_t bad : {0u, 36u, 41u, 42u, 43u, 44u}) {
        size = bad;
        EXPECT_FALSE(e.SetParameterData(19322 + 14, grid.data(), &size)) << bad;
    }
    size = 40;
    EXPECT_FALSE(e.SetParameterData(19322 + 3, grid.data(), &size)) << "not a data parameter";
    size = 32;
    EXPECT_TRUE(e.SetParameterData(19047, grid.data(), &size)) << "the chain's pattern list";
    size = 8;
    EXPECT_FALSE(e.SetParameterData(19047, grid.data(), &size));
    // The list reads back whole, and only into a buffer that holds it.
    std::array<float, 8> weights{};
    size = 32;
    ASSERT_TRUE(e.GetParameterData(19047, weights.data(), &size));
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(weights, (std::array<float, 8>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
    size = 16;
    EXPECT_FALSE(e.GetParameterData(19047, weights.data(), &size));
    EXPECT_EQ(size, 32u);

    // These ids accept a block of any size: 8 bytes pass although the table announces 40, 1024, 56
    // and 256. True means here that the call was answered, not that the size was right.
    for (uint32_t id : {19049u, 19063u, 19509u, 19533u}) {
        size = 8;
        EXPECT_TRUE(e.SetParameterData(id, grid.data(), &size)) << id;
    }
    for (uint32_t id : {448u, 19534u}) {
        size = 8;
        EXPECT_FALSE(e.SetParameterData(id, grid.data(), &size)) << id;
        EXPECT_FALSE(e.GetParameterData(id, out, &size)) << id;
    }
    // Without a size there is nothing to check the data against, so the call is refused even
    // though the data pointer is good.
    EXPECT_FALSE(e.SetParameterData(19018, grid.data(), nullptr));
}

// Sends one packet more than the list holds. The return value does not tell a caller that the list
// is full, and the block must still render.
TEST(HalvexLibrary, MidiListKeeps254EventsPerBlock)
{
    LoadedProcessor p;
    IProcessor_V3& e = *p.engine;
    e.BeginBlock();
    NorvaneMIDIPacket packet{0x90, 60, 100, 0, 17, 3, 0};
    for (int i = 0; i < 255; ++i)
        EXPECT_TRUE(e.ProcessMidiEvent(&packet)) << "the note handler answers every packet";
    EngineBlock block;
    EXPECT_TRUE(e.ProcessBlock(&block.record));
    // A non-null marker that is never dereferenced. With the count of -1 it shows that the call
    // clears both outputs even when it returns false.
    NorvaneMIDIPacket* midi = reinterpret_cast<NorvaneMIDIPacket*>(1);
    int32_t count = -1;
    EXPECT_FALSE(e.GetOutputMidiEvents(&midi, &count));
    EXPECT_EQ(midi, nullptr);
    EXPECT_EQ(count, 0);
}

// Each call to GetOutputParamData hands out one list, so a host has to call again to get the
// engine's packets after the tooltip. The test first gets the reports of a preset load out of the
// way.
TEST(HalvexLibrary, TooltipComesFirstThenTheEngineData)
{
    LoadedProcessor p;
    IProcessor_V3& e = *p.engine;
    e.BeginBlock();
    // The order matters: a load is finished by the fall from 1 to 0, so setting 0 alone would not
    // stand for a completed load.
    ASSERT_TRUE(e.SetParameter(19496, 1.0f));
    ASSERT_TRUE(e.SetParameter(19496, 0.0f)); // first preset load done: the engine reports
    e.EndParameterChanges();
    EngineBlock block;
    e.ProcessBlock(&block.record);
    Collect(e);

    e.BeginBlock();
    // This parameter takes an id as its value, so the 0 to 1 range does not apply to it. A float
    // holds whole numbers exactly up to 2^24, far above any id here. 19534 is one past the last
    // id.
    ASSERT_TRUE(e.SetParameter(19532, 19534.0f)) << "no such parameter: nothing happens";
    ParamDataPacket* list = nullptr;
    int32_t count = -1;
    EXPECT_FALSE(e.GetOutputParamData(&list, &count));
    EXPECT_EQ(count, 0);

    e.BeginBlock();
    // 448 + 960 * 2 + 44 is slot 44 of the third voice, which the text calls Track 3.
    ASSERT_TRUE(e.SetParameter(19532, static_cast<float>(448 + 960 * 2 + 44)));
    ASSERT_TRUE(e.SetParameter(19531, 1.0f)); // queues engine data packets
    e.ProcessBlock(&block.record);
    ASSERT_TRUE(e.GetOutputParamData(&list, &count));
    // Ends the test on a wrong count, as list[0] is read next.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, 19533u);
    EXPECT_EQ(list[0].mSize, 256u);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].mData), "Track 3 Damping 2: 0 ms@");
    // The second call points list at the engine's packets. The tooltip must not appear among them,
    // or the host would receive it twice.
    ASSERT_TRUE(e.GetOutputParamData(&list, &count));
    EXPECT_GT(count, 0);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NE(list[i].mId, 19533u);

    e.BeginBlock();
    // No block is processed between this set and the read, so the text must be ready as soon as
    // the parameter is set.
    ASSERT_TRUE(e.SetParameter(19532, 19000.0f));
    ASSERT_TRUE(e.GetOutputParamData(&list, &count)) << "a parameter without a text still answers";
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].mData), "");
}

TEST(HalvexLibrary, ProcessBlockClearsTheOutputsItIsGiven)
{
    LoadedProcessor p;
    IProcessor_V3& e = *p.engine;
    // The buffers start at 0.5, as the last check shows, so the zeros found below were written by
    // ProcessBlock. No note was sent, so the engine adds nothing to them.
    EngineBlock block;
    e.BeginBlock();
    EXPECT_TRUE(e.ProcessBlock(&block.record));
    for (float v : block.left)
        EXPECT_EQ(v, 0.0f);
    // The buffers have room for 32 frames and only the record's count says 0, so a clear that went
    // by the buffer size would show.
    EngineBlock empty(32);
    empty.record.mNumSamples = 0;
    EXPECT_TRUE(e.ProcessBlock(&empty.record));
    EXPECT_EQ(empty.left[0], 0.5f) << "zero frames clear nothing";
}

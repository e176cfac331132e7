// The mixer processor as the processor interface sees it: information record,
// parameter table, set-up, state block and life cycle.
#include "TestSupport.h"

#include "LogCapture.h"

#include <cstring>
#include <string>

using namespace mixertest;
using Norvane::Processor::ParamInfo;

namespace {

// The host keeps the engine's address, so the engine is declared first: it is constructed before
// the host and destroyed after it.
struct ProcessorFixture : ::testing::Test {
    PolyvaultProcessor engine;
    Host host{&engine};
};

std::string NameOf(PolyvaultProcessor& engine, uint32_t id)
{
    ParamInfo info;
    EXPECT_TRUE(engine.GetParameterInfo(id, &info));
    return info.mName;
}

} // namespace

TEST_F(ProcessorFixture, InformationRecordAndCountsBeforeAndAfterInitialize)
{
    // This pointer is fetched once and read again after Initialize, so the test also requires the
    // record to be updated in place: the parameter number goes from 0 to 216 behind the same
    // address.
    const auto* info = engine.GetInfo();
    EXPECT_EQ(info->mParameterNumber, 0u);
    EXPECT_EQ(info->mOutputNumber, 2u);
    EXPECT_EQ(info->mInputNumber, 4u);
    EXPECT_EQ(info->mFeedbackNumber, 0u);
    EXPECT_EQ(info->mBlockSize, 32u);
    EXPECT_EQ(info->mInterfaceVersion, 3u);
    EXPECT_EQ(engine.GetParameterCount(), 216u);
    EXPECT_EQ(engine.GetVersion(), 3u);
    EXPECT_EQ(engine.GetBlockSize(48000.0f), 32u);
    // Before Initialize the lookup already succeeds for every id but yields an empty name; NameOf
    // itself fails the test if the call returns false.
    for (uint32_t id = 0; id < 216; ++id)
        EXPECT_EQ(NameOf(engine, id), "") << id;

    ASSERT_TRUE(engine.Initialize(nullptr, false));
    EXPECT_EQ(info->mParameterNumber, 216u);
    EXPECT_FALSE(engine.Process(nullptr));
    EXPECT_FALSE(engine.Reserved1());
    EXPECT_FALSE(engine.Reserved2());
    // The list starts as a non-null pointer and the count as 5, so the null and 0 expected below
    // can come just from the call itself. The pointer is never dereferenced.
    Norvane::Processor::ParameterPacket* list = reinterpret_cast<Norvane::Processor::ParameterPacket*>(&engine);
    int32_t count = 5;
    EXPECT_TRUE(engine.GetOutputParameters(&list, &count));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(ProcessorFixture, ParameterTableNamesCountsAndRanges)
{
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    const struct {
        uint32_t id;
        const char* name;
        uint32_t valuesNb;
    } kCases[] = {
        {0, "SLOT1_GAIN", 0},
        {1, "SLOT1_PAN", 0},
        {2, "SLOT1_SEND1", 0},
        {3, "SLOT1_SEND2", 0},
        {4, "SLOT1_SEND1_PREPOST", 2},
        {5, "SLOT1_SEND2_PREPOST", 2},
        {6, "SLOT2_GAIN", 0},
        {7, "SLOT2_PAN", 0},
        {8, "SLOT2_SEND1", 0},
        {9, "SLOT2_SEND2", 0},
        {10, "SLOT2_SEND1_PREPOST", 2},
        {11, "SLOT2_SEND2_PREPOST", 2},
        {12, "Send1_GAIN", 0},
        {13, "Send1_FXTYPE", 14},
        {14, "Send1_ACTIVE", 0},
        {15, "Send1_teague-modular-chorus_type", 0},
        {21, "Send1_teague-modular-chorus_dry/wet", 0},
        {22, "Send1_FlangerStereo_rate", 0},
        {27, "Send1_analog-dual-phaser_rate1", 0},
        {38, "Send1_delay_time1", 0},
        {47, "Send1_dattoro-reverb_in gain", 0},
        {55, "Send1_AnalogDelay_delay", 0},
        {61, "Send1_bitcrusher_bitdepth", 0},
        {63, "Send1_TS808_drive", 0},
        {66, "Send1_mda-round-panner_pan", 0},
        {68, "Send1_mda-degrade_clip", 0},
        {74, "Send1_mda-detune_detune", 0},
        {78, "Send1_vocalfilter_drywet", 0},
        {82, "Send1_vocalfilter_current_x", 0},
        {93, "Send1_vocalfilter_vowel5_Y", 0},
        {94, "Send1_param-eq_LS_cutoff", 0},
        {103, "Send1_param-eq_P2_bandwidth", 0},
        {104, "Send2_GAIN", 0},
        {105, "Send2_FXTYPE", 14},
        {106, "Send2_ACTIVE", 0},
        {107, "Send2_teague-modular-chorus_type", 0},
        {170, "Send2_vocalfilter_drywet", 0},
        {175, "Send2_vocalfilter_current_y", 0},
        {195, "Send2_param-eq_P2_bandwidth", 0},
        {196, "digitalPPM_1_level", 0},
        {205, "digitalPPM_10_level", 0},
        {206, "PANIC", 0},
        {207, "PresetLoading", 0},
        {208, "EngineLoading", 0},
        {209, "TrigFade", 0},
        {210, "FadeCurrent", 0},
        {211, "Send1_vocalfilter_current_x_gui", 0},
        {212, "Send1_vocalfilter_current_y_gui", 0},
        {213, "Send2_vocalfilter_current_x_gui", 0},
        {214, "Send2_vocalfilter_current_y_gui", 0},
        {215, "MasterVolume", 0},
    };
    for (const auto& c : kCases) {
        ParamInfo info;
        // 999 is not a valid id, so a call that left the id unwritten would fail the comparison.
        uint32_t id = 999;
        ASSERT_TRUE(engine.GetParameterInfoByIndex(c.id, &id, &info));
        EXPECT_EQ(id, c.id);
        EXPECT_STREQ(info.mName, c.name) << c.id;
        EXPECT_EQ(info.mValuesNb, c.valuesNb) << c.id;
    }
    // Every descriptor: a named float in 0..1, and bus 2's module names mirror bus 1's.
    for (uint32_t id = 0; id < 216; ++id) {
        ParamInfo info;
        ASSERT_TRUE(engine.GetParameterInfo(id, &info));
        EXPECT_NE(info.mName[0], '\0') << id;
        EXPECT_EQ(info.mMin, 0.0f);
        EXPECT_EQ(info.mMax, 1.0f);
        EXPECT_EQ(info.mKind, 0);
        EXPECT_EQ(info.mType, ParamInfo::kType_Float);
        EXPECT_EQ(info.mDataSize, 0u);
        if (id >= 15 && id <= 103) {
            // The two buses lie 92 ids apart (13 and 105 are the two FXTYPE entries), so id 15
            // pairs with 107 and 103 with 195. Dropping the five characters of "Send2" leaves the
            // part of the name that both buses must share.
            std::string two = NameOf(engine, id + 92);
            EXPECT_EQ("Send1" + two.substr(5), std::string(info.mName));
        }
    }
    // 216 is one past the last id, and each way in has to refuse it, as a null info pointer is
    // refused for a valid id.
    ParamInfo info;
    uint32_t id = 0;
    EXPECT_FALSE(engine.GetParameterInfo(216, &info));
    EXPECT_FALSE(engine.GetParameterInfoByIndex(216, &id, &info));
    EXPECT_FALSE(engine.GetParameterInfo(0, nullptr));
    float v = 0.0f;
    EXPECT_FALSE(engine.GetParameter(216, &v));
    EXPECT_FALSE(engine.SetParameter(216, 0.5f));
}

TEST_F(ProcessorFixture, StoredValuesAreWhatWasSetAndSecondInitializeOnlyTouchesTrigFade)
{
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    EXPECT_EQ(host.Get(209), 1.0f);
    for (uint32_t id = 0; id < 216; ++id)
        if (id != 206 && id != 207)
            engine.SetParameter(id, 0.25f + static_cast<float>(id) / 1000.0f);
    // Id 13 was set to 0.25 + 0.013, which lies between two of its 14 steps; a table that stored
    // the rounded choice would fail here.
    EXPECT_EQ(host.Get(13), 0.263f); // a discrete value reads back as set, not as its index
    // Shows that 209 no longer holds the 1.0 from the first Initialize, so the 1.0 expected
    // further down must come from the second one.
    EXPECT_EQ(host.Get(209), 0.25f + 0.209f);
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    for (uint32_t id = 0; id < 216; ++id) {
        if (id == 206 || id == 207)
            continue;
        const float expected = id == 209 ? 1.0f : 0.25f + static_cast<float>(id) / 1000.0f;
        // Setting 211..214 also wrote the vocal filter's own position parameters.
        if (id == 82 || id == 83 || id == 174 || id == 175)
            continue;
        EXPECT_EQ(host.Get(id), expected) << id;
    }
}

TEST_F(ProcessorFixture, StateBlockRoundTripsAndSetStateChangesOnlyTheTable)
{
    ASSERT_TRUE(host.Start(44100.0f));
    uint64_t size = 0;
    // A null buffer with a size of 0 asks for the size alone: 216 floats of 4 bytes make 864.
    ASSERT_TRUE(engine.GetState(nullptr, &size));
    EXPECT_EQ(size, 864u);
    // Dividing by 216 gives each id its own value below 1, so two entries swapped in the block
    // would show up.
    for (uint32_t id = 0; id < 216; ++id)
        if (id < 206 || id > 207)
            engine.SetParameter(id, static_cast<float>(id) / 216.0f);
    std::vector<uint8_t> first(864), second(864);
    ASSERT_TRUE(engine.GetState(first.data(), &size));
    EXPECT_EQ(size, 864u);
    float value;
    std::memcpy(&value, first.data() + 4 * 100, 4);
    EXPECT_EQ(value, 100.0f / 216.0f); // id order, little-endian floats, no header

    // The second engine gets its values from the block alone, without any SetParameter, and must
    // then write the same 864 bytes.
    PolyvaultProcessor other;
    ASSERT_TRUE(other.Initialize(nullptr, false));
    ASSERT_TRUE(other.SetState(first.data(), first.size()));
    ASSERT_TRUE(other.GetState(second.data(), &size));
    EXPECT_EQ(first, second);

    // Four bytes: only SLOT1_GAIN's stored value; the gain heard follows only SetParameter.
    const float target = engine.Effects().mSlotGainTarget[0];
    const float zero = 0.0f;
    ASSERT_TRUE(engine.SetState(&zero, 4));
    EXPECT_EQ(host.Get(0), 0.0f);
    // Id 1 keeps its earlier value: a short block replaces the entries it covers and does not
    // reset the others.
    EXPECT_EQ(host.Get(1), 1.0f / 216.0f);
    EXPECT_EQ(engine.Effects().mSlotGainTarget[0], target);

    // More than 864 bytes: the first 864 count.
    std::vector<uint8_t> big(2000, 0);
    float marker = 0.75f;
    // Byte offset 860 is the last entry, ending exactly at 864; the remaining 1136 bytes lie
    // beyond the table.
    std::memcpy(big.data() + 4 * 215, &marker, 4);
    ASSERT_TRUE(engine.SetState(big.data(), big.size()));
    EXPECT_EQ(host.Get(215), 0.75f);
}

TEST_F(ProcessorFixture, StateQueriesThatCannotBeServedAreRefused)
{
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    engine.SetParameter(3, 0.5f);
    // The 0xAB fill makes a partial write visible, since the buffer is compared with the same
    // pattern after the refusal.
    std::vector<uint8_t> small(100, 0xAB);
    // The size goes in as the room available and comes back as the room needed, even when the call
    // fails.
    uint64_t size = small.size();
    EXPECT_FALSE(engine.GetState(small.data(), &size));
    EXPECT_EQ(size, 864u); // the needed size, and nothing written
    EXPECT_EQ(small, std::vector<uint8_t>(100, 0xAB));
    EXPECT_FALSE(engine.GetState(small.data(), nullptr));
    // A null buffer is refused once the size claims room for the block; with a size of 0 the same
    // pointer is a valid size query.
    size = 864;
    EXPECT_FALSE(engine.GetState(nullptr, &size));
    EXPECT_FALSE(engine.SetState(nullptr, 8));
    // Null is accepted when no bytes are to be read. The value checked next shows that neither
    // this call nor the refused one touched the table.
    EXPECT_TRUE(engine.SetState(nullptr, 0));
    EXPECT_EQ(host.Get(3), 0.5f);
}

TEST_F(ProcessorFixture, SampleRateRule)
{
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    // Each case gives the rate asked for, the rate that must take effect and a piece of the
    // expected log text; an empty text means that no warning may appear. Negative and NaN rates
    // take the same path as 0.
    const struct {
        float rate;
        float used;
        const char* message;
    } kCases[] = {
        {0.0f, 44100.0f,
         "You're trying to set sample rate to 0, which is not supported. We automatically force "
         "sample rate to 44100\n"},
        {-1.0f, 44100.0f, "to 0"},
        {NAN, 44100.0f, "to 0"},
        {192000.0f, 110000.0f,
         "You're trying to set sample rate too high, which is not supported. We "
         "automatically force sample rate to 110000\n"},
        {22050.0f, 22050.0f, ""},
        {48000.0f, 48000.0f, ""},
    };
    for (const auto& c : kCases) {
        float rate = c.rate;
        // A new capture for each case, so a warning from an earlier rate cannot satisfy a later
        // one.
        Norvane::Test::LogCapture log;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(engine.Setup(&rate));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.rate << ": the log, never the console";
        const std::string out = log.All();
        if (*c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << c.rate << ": " << out;
        else
            EXPECT_EQ(out.find("You're trying"), std::string::npos) << c.rate;
        // The steps reveal which rate is really in use. The ramp moves once per 32 frames and
        // spans 0.05 s; the fader falls over 0.3 s and rises over 0.003 s. At 44100 that is 13230
        // and about 132 samples; for 192000, held to 110000, it is 33000 and 330.
        EXPECT_FLOAT_EQ(engine.Effects().RampStep(), 32.0f / c.used / 0.05f) << c.rate;
        EXPECT_FLOAT_EQ(engine.Effects().Fader().FallStep(), 1.0f / (0.3f * c.used)) << c.rate;
        EXPECT_FLOAT_EQ(engine.Effects().Fader().RiseStep(), 1.0f / (0.003f * c.used)) << c.rate;
    }
    Norvane::Test::LogCapture log;
    // A missing rate pointer is handled as a rate of 0, and the call still succeeds.
    EXPECT_TRUE(engine.Setup(nullptr));
    EXPECT_TRUE(log.Contains("to 0"));
}

TEST_F(ProcessorFixture, UnusableBlocksAreRefused)
{
    ASSERT_TRUE(host.Start(44100.0f));
    EXPECT_FALSE(engine.ProcessBlock(nullptr));
    EXPECT_FALSE(host.Run(0, nullptr, nullptr, nullptr));
    // Above the longest host block the record describes.
    ProcessData_V3 record;
    // One more than 4096, the longest block accepted.
    record.mNumSamples = 4097;
    EXPECT_FALSE(engine.ProcessBlock(&record));
    // No outputs at all still processes (the meters move), and writes nothing.
    record.mNumSamples = 32;
    EXPECT_TRUE(engine.ProcessBlock(&record));
}

TEST_F(ProcessorFixture, TerminateClearsTheStateAndProcessingResumesWithAFadeIn)
{
    ASSERT_TRUE(host.Start(44100.0f));
    host.SetUnityMix();
    const Stereo tone = Sine(44100, 440.0, 44100.0, 0.5f);
    // Half a second of audio, enough for the fader to reach exactly 1, so the 0 read after
    // Terminate is a real change.
    host.Render(&tone, nullptr, 22050);
    EXPECT_EQ(engine.Effects().Fader().Level(), 1.0f);
    EXPECT_TRUE(engine.Terminate());
    EXPECT_EQ(engine.Effects().Fader().Level(), 0.0f);
    EXPECT_EQ(host.Get(209), 1.0f);
    // There is no new Initialize or Setup after Terminate: rendering must pick up by itself from
    // the cleared state.
    const Stereo out = host.Render(&tone, nullptr, 22050);
    EXPECT_LT(std::fabs(out.l[0]), 0.01f);
    // 13230 frames are 0.3 s at 44100, and 441 more leave a margin of 10 ms. The first 8 frames
    // must stay below half the peak found after that point.
    EXPECT_LT(Peak(out.l, 0, 8), 0.5f * Peak(out.l, 13230 + 441));
    EXPECT_GT(Peak(out.l, 13230 + 441), 0.5f);
}

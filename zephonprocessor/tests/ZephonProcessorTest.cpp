// The semi-modular synthesizer's processor through its interface: names,
// state, data parameters, outputs, tempo, preset loading and the sound of the
// default patch.
#include "ZephonProcessor.h"

#include "CLog.h"
#include "LogCapture.h"
#include "RealTimeGuard.h"
#include "ToneMeasure.h"
#include "ZephonTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::Zephon;

namespace {

// The sixteen step LEDs have consecutive identifiers, 262 to 277, so step i is kSeqLed1 + i and
// the clock LED follows directly at 278.
constexpr uint32_t kSeqLed1 = 262;
constexpr uint32_t kSeqLedClock = 278;
constexpr uint32_t kLedExternal = 279;
constexpr uint32_t kCanCloseTracking = 261;
constexpr uint32_t kDepthVibrato = 83;
constexpr uint32_t kSelect16 = 163;
constexpr uint32_t kOnOffSequencer = 168;
constexpr uint32_t kPresetLoading = 295;

// Gives each test its own initialized processor. Tests drive it block by block through Block or
// Render and read it back through State, Outputs and Reported.
struct Fixture : ::testing::Test {
    std::unique_ptr<ZephonProcessor> p = std::make_unique<ZephonProcessor>();
    // 44 samples is the block size GetInfo reports. Each Block call overwrites both buffers, so a
    // test that needs earlier samples must copy them, as Render does.
    std::vector<float> left = std::vector<float>(44), right = std::vector<float>(44);

    // A fatal failure here keeps the test body from running on a processor that did not
    // initialize.
    void SetUp() override { ASSERT_TRUE(p->Initialize(nullptr, false)); }
    void Block(float tempo = 120.0f)
    {
        Processor::ProcessData_V3 data;
        float* outs[2] = {left.data(), right.data()};
        data.mOutputs = outs;
        data.mNumSamples = 44;
        data.mHeaderV3.mTempo = tempo;
        p->ProcessBlock(&data);
    }
    // Returns the left channel only. The block count is computed for 44100 Hz and rounded down:
    // 0.1 s gives 4410 / 44 = 100 whole blocks, or 4400 samples.
    std::vector<float> Render(double seconds, float tempo = 120.0f)
    {
        std::vector<float> out;
        for (int b = 0; b < static_cast<int>(44100.0 * seconds / 44.0); ++b) {
            Block(tempo);
            out.insert(out.end(), left.begin(), left.end());
        }
        return out;
    }
    // The size is 3 for each message, including the system and program change ones, whose unused
    // data bytes the callers pass as 0.
    void Midi(uint8_t status, uint8_t d1, uint8_t d2)
    {
        Processor::NorvaneMIDIPacket m;
        m.mStatus = status;
        m.mData1 = d1;
        m.mData2 = d2;
        m.mSize = 3;
        p->ProcessMidiEvent(&m);
    }
    std::vector<uint8_t> State()
    {
        std::vector<uint8_t> chunk(kStateSize);
        uint64_t size = kStateSize;
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(p->GetState(chunk.data(), &size));
        return chunk;
    }
    // The default chunk, loaded as a host restores it.
    void LoadDefaultChunk()
    {
        // Reads the current state and writes it back, so it holds the defaults only while the test
        // has not yet changed a parameter. Tests therefore call it before their own settings.
        const std::vector<uint8_t> chunk = State();
        ASSERT_TRUE(p->SetState(chunk.data(), chunk.size()));
    }
    // The outputs as the reports so far leave them (all 0 before the first).
    std::vector<float> outputs = std::vector<float>(kParameterCount, 0.0f);
    // A report lists only what changed since the last one, so it is merged into the values kept so
    // far. The result refers to that one shared vector: a second call changes what an earlier
    // reference shows.
    const std::vector<float>& Outputs()
    {
        Processor::ParameterPacket* list = nullptr;
        int32_t count = -1;
        EXPECT_TRUE(p->GetOutputParameters(&list, &count));
        for (int32_t i = 0; i < count; ++i)
            outputs[list[i].mId] = list[i].mValue;
        return outputs;
    }
    // The reported outputs of the last block by identifier (-1: not reported).
    std::vector<float> Reported()
    {
        std::vector<float> byId(kParameterCount, -1.0f);
        Processor::ParameterPacket* list = nullptr;
        int32_t count = -1;
        EXPECT_TRUE(p->GetOutputParameters(&list, &count));
        for (int32_t i = 0; i < count; ++i) {
            byId[list[i].mId] = list[i].mValue;
            // Reading a report uses it up, so the kept values are updated here too. Otherwise a
            // later Outputs call would miss these changes.
            outputs[list[i].mId] = list[i].mValue;
        }
        return byId;
    }
};

// Looks at the half-open range from `from` to `to`, with the end held to the vector's size. An
// empty range gives 0.
float PeakOf(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::fmax(peak, std::fabs(x[i]));
    return peak;
}

// Rates candidate frequencies around the expected one by their Hann-windowed magnitude. The rate
// is fixed at 44100 Hz, so it only suits sound rendered at that rate.
double PitchOf(const std::vector<float>& x, double expected)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data(), x.size(), 44100.0, f); };
    return Norvane::Test::StrongestFrequency(score, expected, 50.0, 1.002, 30);
}

} // namespace

TEST(ZephonProcessorFactory, NamesTheLibraryAndMakesProcessors)
{
    ZephonProcessorFactory factory;
    EXPECT_STREQ(factory.mVersion, "?.?.?");
    EXPECT_STREQ(factory.mVendor, "Norvane");
    EXPECT_STREQ(factory.mName, "ZephonV");
    EXPECT_EQ(factory.GetVersion(), 3u);
    // The caller owns what CreateProcessor returns; the unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<Processor::IProcessor> made(factory.CreateProcessor());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetInfo()->mBlockSize, 44u);
    EXPECT_EQ(made->GetInfo()->mParameterNumber, 0u) << "until Initialize";
    ASSERT_TRUE(made->Initialize(nullptr, false));
    EXPECT_EQ(made->GetInfo()->mParameterNumber, kParameterCount);
}

TEST_F(Fixture, ParameterInfoNamesEveryParameterAndWritesTheNameOnly)
{
    Processor::ParamInfo info;
    uint32_t id = 0;
    ASSERT_TRUE(p->GetParameterInfoByIndex(0, &id, &info));
    EXPECT_EQ(id, 0u);
    EXPECT_STREQ(info.mName, "WIDTH_OSC1");
    ASSERT_TRUE(p->GetParameterInfoByIndex(kTooltipUpdate, &id, &info));
    EXPECT_STREQ(info.mName, "TOOLTIP_UPDATE");
    // Indices count from 0, so kParameterCount is the first one past the end.
    EXPECT_FALSE(p->GetParameterInfoByIndex(kParameterCount, &id, &info));
    EXPECT_FALSE(p->GetParameterInfo(kParameterCount, &info));

    // The plug-in presets the other fields; the tooltip text stays a float.
    Processor::ParamInfo preset;
    // Distinctive values in the fields the call must leave alone; if it wrote to them, the
    // comparisons below would show it.
    preset.mType = Processor::ParamInfo::kType_Float;
    preset.mMin = -3.0f;
    preset.mValuesNb = 7;
    ASSERT_TRUE(p->GetParameterInfo(kTooltipText, &preset));
    EXPECT_STREQ(preset.mName, "TOOLTIP_TEXT");
    EXPECT_EQ(preset.mType, Processor::ParamInfo::kType_Float);
    EXPECT_EQ(preset.mMin, -3.0f);
    EXPECT_EQ(preset.mValuesNb, 7u);
}

TEST_F(Fixture, StateSizesReadBackAndRoundTrip)
{
    uint64_t size = 0;
    // With a null buffer the call only answers how many bytes the state needs.
    EXPECT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(size, kStateSize);
    std::vector<uint8_t> buffer(kStateSize);
    // One byte too few is refused, and the size is overwritten with the one needed, so a caller
    // can allocate and ask again.
    size = kStateSize - 1;
    EXPECT_FALSE(p->GetState(buffer.data(), &size));
    EXPECT_EQ(size, kStateSize);

    float v = 0.0f;
    p->SetParameter(kNbrVoices, 1.0f);
    ASSERT_TRUE(p->GetParameter(kNbrVoices, &v));
    EXPECT_EQ(v, 1.0f);
    // The interface takes and returns the normalized value, while the block keeps the converted
    // one: 1.0 for this parameter is stored as 9.0.
    EXPECT_EQ(p->Block().Stored(kNbrVoices), 9.0f);
    p->SetParameter(kInFm1Osc1, 0.0f);
    p->GetParameter(kInFm1Osc1, &v);
    EXPECT_EQ(v, 0.0f);

    // Every stored parameter comes back from a chunk into a fresh instance.
    std::vector<float> set(kParameterCount, 0.0f);
    for (uint32_t id = 0; id <= 292; ++id) {
        if (BlockOffsetOf(id) < 0 || id == kAmountFm1Filter || id == kAmountFmSequencer)
            continue;
        // Gives eleven values from 0.0 to 1.0. Neighbours differ (id 1 gets 0.7, id 2 gets 0.3),
        // so a value restored to the wrong neighbour shows up.
        set[id] = static_cast<float>((id * 7) % 11) / 10.0f;
        p->SetParameter(id, set[id]);
    }
    const std::vector<uint8_t> chunk = State();
    ZephonProcessor fresh;
    ASSERT_TRUE(fresh.Initialize(nullptr, false));
    ASSERT_TRUE(fresh.SetState(chunk.data(), chunk.size()));
    // Compares all identifiers in the range, also those the loop above left at their defaults.
    for (uint32_t id = 0; id <= 292; ++id) {
        float a = 0.0f, b = 0.0f;
        p->GetParameter(id, &a);
        fresh.GetParameter(id, &b);
        EXPECT_EQ(a, b) << ParameterName(id);
    }
    std::vector<uint8_t> again(kStateSize);
    size = kStateSize;
    ASSERT_TRUE(fresh.GetState(again.data(), &size));
    // Saving the restored instance must give the same bytes, which also covers parts of the chunk
    // that no parameter reads.
    EXPECT_EQ(again, chunk);
}

TEST_F(Fixture, ShortAndFullChunksLoadOverTheDefaults)
{
    // Differs from the default 0.5 on purpose: the check below can then tell a reset to the
    // default from a value left over from the current patch.
    p->SetParameter(116, 0.9f); // VOLUME_GENERAL, past the 100 bytes
    std::vector<uint8_t> chunk(kStateSize);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = 0;
    float header = 2.0f, width = 0.25f;
    std::memcpy(chunk.data(), &header, 4);
    std::memcpy(chunk.data() + BlockOffsetOf(0), &width, 4);
    // Only the first 100 of the prepared bytes are handed over. What lies behind them comes from
    // the defaults, not from the patch in use.
    ASSERT_TRUE(p->SetState(chunk.data(), 100));
    float v = 0.0f;
    p->GetParameter(0, &v);
    EXPECT_EQ(v, 0.25f) << "from the chunk";
    p->GetParameter(116, &v);
    EXPECT_EQ(v, 0.5f) << "the default behind the chunk's end";
    p->GetParameter(kRangeOsc1, &v);
    EXPECT_EQ(v, 0.0f) << "within the 100 bytes";

    // A full chunk keeps its own last four bytes.
    std::vector<uint8_t> full = State();
    // Four bytes are copied, the three letters and their terminating zero, and the same four are
    // compared after loading.
    std::memcpy(full.data() + kStateSize - 4, "abc", 4);
    ASSERT_TRUE(p->SetState(full.data(), full.size()));
    EXPECT_EQ(std::memcmp(p->Block().Data() + kStateSize - 4, "abc", 4), 0);
}

TEST_F(Fixture, ABadChunkIsRefusedAndLoggedAndTheCurrentPatchStays)
{
    // Moves the patch away from the defaults, so a refusal that fell back to them would not pass
    // as an unchanged state.
    p->SetParameter(116, 0.75f);
    const std::vector<uint8_t> before = State();
    Norvane::Test::LogCapture log;
    std::vector<uint8_t> nanParameter = before;
    const float nan = std::nanf("");
    std::memcpy(nanParameter.data() + BlockOffsetOf(26), &nan, 4);
    std::vector<uint8_t> nanCurve = before;
    const float inf = INFINITY;
    // Points into the third curve (index 2), 8 bytes in, which is its third float. The check
    // therefore has to reach past the parameters and past the first point of a curve.
    std::memcpy(nanCurve.data() + kCurveOffset + 2 * kCurveBytes + 8, &inf, 4);
    struct Case {
        const char* what;
        const void* data;
        uint64_t size;
    } cases[] = {{"null data", nullptr, kStateSize},
                 {"empty", before.data(), 0},
                 {"NaN parameter", nanParameter.data(), kStateSize},
                 {"infinite curve point", nanCurve.data(), kStateSize}};
    for (const Case& c : cases) {
        EXPECT_FALSE(p->SetState(c.data, c.size)) << c.what;
        EXPECT_EQ(State(), before) << c.what;
    }
    // One message for each of the four refused cases.
    EXPECT_EQ(log.Count("State refused"), 4u) << log.All();
    // A NaN past the end of a short chunk is not in it.
    EXPECT_TRUE(p->SetState(nanParameter.data(), static_cast<uint64_t>(BlockOffsetOf(26))));
}

TEST_F(Fixture, DataParametersKeepToTheirSizes)
{
    std::vector<float> curve(kCurvePoints);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<float>(i) / 254.0f;
    // One byte under the 1020 that 255 floats take; the size must match exactly.
    uint32_t size = 1019;
    Norvane::Test::LogCapture log;
    EXPECT_FALSE(p->SetParameterData(kCourbe1Tracking + 1, curve.data(), &size));
    EXPECT_TRUE(log.Contains("Set Parameter size failed for paramId 257"));
    size = static_cast<uint32_t>(kCurveBytes);
    ASSERT_TRUE(p->SetParameterData(kCourbe1Tracking + 1, curve.data(), &size));
    // The curve must reach the table the engine reads, not just the stored state: identifier 257
    // is the second curve, index 1.
    EXPECT_EQ(p->Modules().curves[1].table[100], curve[100]);

    // Read back: the whole curve, or no more than a size the caller states.
    std::vector<float> back(kCurvePoints + 1, -7.0f);
    // A stated size of 0 asks for the whole curve, and the size written back is what was copied.
    size = 0;
    ASSERT_TRUE(p->GetParameterData(kCourbe1Tracking + 1, back.data(), &size));
    EXPECT_EQ(size, kCurveBytes);
    EXPECT_EQ(back[254], 1.0f);
    EXPECT_EQ(back[255], -7.0f);
    std::vector<float> small(4, -7.0f);
    // Eight bytes make two floats, so elements 0 and 1 are filled and element 2 keeps its marker.
    size = 8;
    ASSERT_TRUE(p->GetParameterData(kCourbe1Tracking + 1, small.data(), &size));
    EXPECT_EQ(small[1], curve[1]);
    EXPECT_EQ(small[2], -7.0f) << "past the stated size";
    EXPECT_FALSE(p->GetParameterData(kCourbe1Tracking, back.data(), nullptr));
    size = 5;
    // Reading the tooltip text this way succeeds but delivers nothing: the size comes back as 0.
    // An identifier without data, such as 3 below, fails instead.
    EXPECT_TRUE(p->GetParameterData(kTooltipText, back.data(), &size));
    EXPECT_EQ(size, 0u);
    size = 5;
    EXPECT_FALSE(p->GetParameterData(3, back.data(), &size));

    std::vector<char> text(256, 'x');
    size = 256;
    EXPECT_TRUE(p->SetParameterData(kTooltipText, text.data(), &size));
    size = 255;
    EXPECT_FALSE(p->SetParameterData(kTooltipText, text.data(), &size));
    size = 4;
    EXPECT_FALSE(p->SetParameterData(3, text.data(), &size));
}

TEST_F(Fixture, TooltipsArePublishedOnce)
{
    Processor::ParamDataPacket* list = nullptr;
    int32_t count = -1;
    EXPECT_FALSE(p->GetOutputParamData(&list, &count));
    EXPECT_EQ(count, 0);
    // The value written is itself a parameter identifier; the text published is that parameter's
    // name or value as FormatParameterText writes it.
    p->SetParameter(kTooltipUpdate, 26.0f);
    ASSERT_TRUE(p->GetOutputParamData(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, kTooltipText);
    EXPECT_EQ(list[0].mSize, 256u);
    p->FormatParameterText(kResonanceFilter);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].mData), p->ParameterText());
    EXPECT_GT(std::strlen(p->ParameterText()), 0u);
    // Fetching the packet used it up, so asking again without a new update returns false.
    EXPECT_FALSE(p->GetOutputParamData(&list, &count));
    // Identifiers that name no parameter publish nothing.
    for (float bad : {-1.0f, 298.0f, 1e9f, std::nanf("")})
        p->SetParameter(kTooltipUpdate, bad);
    EXPECT_FALSE(p->GetOutputParamData(&list, &count));
}

TEST_F(Fixture, SetupRefusesRatesItCannotRun)
{
    Norvane::Test::LogCapture log;
    struct Case {
        float rate;
        bool accepted;
        // Only read for accepted rates; the 0 in the refused cases is a filler.
        float runs;
    } cases[] = {{48000.0f, true, 48000.0f}, {0.0f, true, 44100.0f},    {std::nanf(""), true, 44100.0f},
                 {-44100.0f, false, 0.0f},   {INFINITY, false, 0.0f}, {96000.0f, true, 96000.0f}};
    for (const Case& c : cases) {
        float rate = c.rate;
        EXPECT_EQ(p->Setup(&rate), c.accepted) << c.rate;
        if (c.accepted) {
            EXPECT_EQ(p->Engine().sampleRate, c.runs) << c.rate;
        }
    }
    // The zero and the NaN case log this and run at 44100 Hz. The negative and the infinite rate
    // are refused without this message.
    EXPECT_EQ(log.Count("You're trying to set sample rate to 0"), 2u);
    EXPECT_FALSE(p->Setup(nullptr));
}

TEST_F(Fixture, TheSequencerLedsAndTheIndicatorsReachTheOutputs)
{
    LoadDefaultChunk();
    Block();
    // At rest the sequencer stands on its last step.
    std::vector<float> first = Reported();
    // Index 15 is the sixteenth step, identifier 277.
    EXPECT_EQ(first[kSeqLed1 + 15], 1.0f);
    EXPECT_EQ(first[kCanCloseTracking], 1.0f);
    Block();
    for (float v : Reported())
        EXPECT_EQ(v, -1.0f) << "nothing changed, nothing reported";

    // Running over steps that play (the default steps jump back to the
    // first): the LEDs follow the step and the clock LED lights.
    for (uint32_t id = 147; id <= 162; ++id)
        p->SetParameter(id, 1.0f);
    p->SetParameter(kSynchroSequencer, 1.0f);
    // The switch goes to 1 and straight back to 0, and the sequencer is expected to run on after
    // that, as from a button that is pressed and let go.
    p->SetParameter(kOnOffSequencer, 1.0f);
    p->SetParameter(kOnOffSequencer, 0.0f);
    std::vector<int> lit;
    bool clock = false;
    for (int b = 0; b < 44100 * 4 / 44; ++b) {
        Block();
        // An LED is reported only when it changes, so each step adds one entry to `lit` when it
        // lights, however many blocks it lasts.
        const std::vector<float> r = Reported();
        clock = clock || r[kSeqLedClock] == 1.0f;
        for (int i = 0; i < 16; ++i)
            if (r[kSeqLed1 + i] == 1.0f)
                lit.push_back(i);
    }
    EXPECT_TRUE(clock);
    // Fatal, since the lines below index into `lit`. Starting from the last step, the first
    // advance wraps to step 0.
    ASSERT_GE(lit.size(), 4u);
    EXPECT_EQ(lit[0], 0);
    EXPECT_EQ(lit[1], 1);
    EXPECT_EQ(lit[2], 2);

    // Eight steps: LED i and i + 8 light together.
    p->SetParameter(kSelect16, 1.0f);
    // Set directly, with no block run before the read: the LED outputs are worked out when they
    // are asked for.
    p->Modules().sequencer.step = 3;
    // `eight` and `sixteen` refer to the same vector, so the loop over `eight` has to finish
    // before Outputs is called again.
    const std::vector<float>& eight = Outputs();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(eight[kSeqLed1 + i], i == 3 || i == 11 ? 1.0f : 0.0f) << i;
    p->SetParameter(kSelect16, 0.0f);
    const std::vector<float>& sixteen = Outputs();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sixteen[kSeqLed1 + i], i == 3 ? 1.0f : 0.0f) << i;

    // A cable from a curve generator keeps the tracking display open.
    p->SetParameter(kInFm1Osc1, (kSrcCurve0 + 2.0f) / 64.0f);
    Block();
    EXPECT_EQ(Reported()[kCanCloseTracking], 0.0f);

    // The external indicator is read and reset every time.
    p->Engine().externalIndicator = 1;
    // No block runs between the two reads, so it is the reading itself that clears the indicator.
    EXPECT_EQ(Reported()[kLedExternal], 1.0f);
    EXPECT_EQ(Reported()[kLedExternal], 0.0f);
}

TEST_F(Fixture, TheTempoIsHeldTo1To350AndOutsideItResendsEveryBlock)
{
    LoadDefaultChunk();
    Block(400.0f);
    EXPECT_EQ(p->Tempo(), 350.0f);
    // The last switch re-sent is the fourth curve generator's.
    for (int b = 0; b < 3; ++b) {
        // Used as a marker: this leaves channel 0 in the command, and a re-send during the block
        // overwrites it with 3.
        p->SetParameter(70, 0.5f); // AMOUNT_1_TRACKING: generator 0 in the command
        ASSERT_EQ(p->Command().channel, 0);
        Block(400.0f);
        EXPECT_EQ(p->Command().channel, 3) << "re-sent in block " << b;
    }
    p->SetParameter(kSynchroLfo, 1.0f);
    Block(350.0f);
    p->SetParameter(70, 0.5f);
    // The block before already ran at 350, so this one brings no change and the marker must
    // survive. At 400 the held tempo is also 350 throughout, yet the switches are sent each time.
    Block(350.0f);
    EXPECT_EQ(p->Command().channel, 0) << "an unchanged tempo sends nothing";
    Block(0.5f);
    EXPECT_EQ(p->Tempo(), 1.0f);
}

TEST_F(Fixture, PresetLoadingSilencesTheBlocksAndHoldsTheEngine)
{
    LoadDefaultChunk();
    // Makes the envelopes follow the keys; in the default patch they fire from the clock.
    p->SetParameter(kChoixTriggEnveloppes, 1.0f);
    p->SetParameter(kRangeOsc1, 0.7f);
    Midi(0x90, 69, 100);
    Render(0.2);
    // Fatal: unless the note sounds here, the silence during loading would prove nothing.
    ASSERT_GT(PeakOf(Render(0.1)), 1e-3f);
    p->SetParameter(kPresetLoading, 1.0f);
    const float phase = p->Modules().lfo.phase;
    const std::vector<float> loading = Render(0.2);
    EXPECT_EQ(PeakOf(loading), 0.0f);
    EXPECT_EQ(p->Modules().lfo.phase, phase) << "the engine did not run";
    // Anything below 1 counts as not loading, even 0.999.
    p->SetParameter(kPresetLoading, 0.999f);
    EXPECT_FALSE(p->PresetLoading());
}

TEST_F(Fixture, MidiBeyondNotesIsIgnored)
{
    LoadDefaultChunk();
    p->SetParameter(kChoixTriggEnveloppes, 1.0f);
    p->SetParameter(kDepthVibrato, 0.0f);
    p->SetParameter(kRangeOsc1, 0.7f);
    p->SetParameter(39, 0.1f); // a short release
    Render(0.2);
    Midi(0xF8, 0, 0);
    // Controller 7 is channel volume in MIDI. If its value 0 were obeyed, the note further down
    // would stay silent.
    Midi(0xB0, 7, 0);
    Midi(0xC0, 3, 0);
    EXPECT_LT(PeakOf(Render(0.2)), 1e-4f);
    Midi(0x91, 69, 100);
    EXPECT_GT(PeakOf(Render(0.2)), 1e-3f);
    Processor::NorvaneMIDIPacket* out = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(p->GetOutputMidiEvents(&out, &count));
    // The note came in as 0x91, on the second channel, and is reported as 0x90, on the first.
    EXPECT_EQ(out[0].mStatus, 0x90);
    EXPECT_EQ(out[0].mData1, 69);
    Midi(0x91, 69, 0); // velocity 0 releases
    Render(1.0);
    EXPECT_LT(PeakOf(Render(0.2)), 1e-4f);
}

TEST_F(Fixture, TheDefaultPatchRunsFromTheClockAndAKeyboardPatchPlaysInTune)
{
    LoadDefaultChunk();
    // -20 dB is a gain of 0.1.
    EXPECT_NEAR(20.0 * std::log10(p->Engine().masterGainTarget), -20.0, 0.1) << "the master";
    // The envelopes fire from the sample-and-hold clock, without any note:
    // at 2 Hz at 120 BPM.
    const std::vector<float> clocked = Render(3.0);
    int onsets = 0;
    bool loud = false;
    // 10 ms at 44100 Hz.
    const size_t window = 441;
    // Leaves out the first second. About two seconds remain, so 2 Hz gives some four onsets; one
    // more or less is allowed for where the range cuts the pulses.
    for (size_t at = 44100; at + window <= clocked.size(); at += window) {
        const bool now = PeakOf(clocked, at, at + window) > 0.02f;
        // Counts only the step from a quiet window to a loud one, so a pulse spanning several
        // windows counts once.
        onsets += now && !loud ? 1 : 0;
        loud = now;
    }
    EXPECT_GE(onsets, 3);
    EXPECT_LE(onsets, 5);

    // The keyboard trigger and no vibrato: silent before any note.
    p->SetParameter(kChoixTriggEnveloppes, 1.0f);
    p->SetParameter(kDepthVibrato, 0.0f);
    Render(0.5);
    EXPECT_LT(PeakOf(Render(0.3)), 1e-4f);
    // A note sounds an octave below its key, the pitch through IN_FM1_OSC1.
    Midi(0x90, 69, 100);
    Render(0.1);
    const std::vector<float> low = Render(0.5);
    EXPECT_GT(PeakOf(low), 1e-3f);
    // Key 69 is 440 Hz, an octave down is 220 Hz.
    EXPECT_NEAR(PitchOf(low, 220.0), 220.0, 0.5);
    Midi(0x80, 69, 0);
    Render(0.5);
    p->SetParameter(kRangeOsc1, 0.7f);
    // Key 57 is itself 220 Hz, so the same expected pitch now means no octave shift.
    Midi(0x90, 57, 100);
    Render(0.1);
    EXPECT_NEAR(PitchOf(Render(0.5), 220.0), 220.0, 0.5) << "RANGE 0.7 plays the key";
}

TEST_F(Fixture, TheBlockPathDoesNotAllocate)
{
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    LoadDefaultChunk();
    p->SetParameter(kChoixTriggEnveloppes, 1.0f);
    p->SetParameter(260, 1.0f); // effects on
    p->SetParameter(88, 0.5f);
    p->SetParameter(91, 0.5f);
    p->SetParameter(49, 0.5f);
    // Runs once before the counting starts, so that work done only in the first block is not
    // counted.
    Block();
    Processor::ParameterPacket* params = nullptr;
    Processor::ParamDataPacket* data = nullptr;
    Processor::NorvaneMIDIPacket* midi = nullptr;
    int32_t count = 0;
    const long allocations = Norvane::Test::AllocationsOf([&] {
        for (int b = 0; b < 40; ++b) {
            // Each block shifts the values by one step of 1/6, so the parameters keep changing.
            // The range stops short of 295, kPresetLoading, which would silence the blocks and
            // hold the engine.
            for (uint32_t id = 0; id <= 292; ++id)
                p->SetParameter(id, static_cast<float>((id + static_cast<uint32_t>(b)) % 7) / 6.0f);
            p->SetParameter(kTooltipUpdate, static_cast<float>(b));
            // Walks through keys 40 to 71 and starts over at b = 32; no note is released.
            Midi(0x90, static_cast<uint8_t>(40 + b % 32), 100);
            Block(100.0f + static_cast<float>(b));
            p->GetOutputParameters(&params, &count);
            p->GetOutputParamData(&data, &count);
            p->GetOutputMidiEvents(&midi, &count);
        }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(ZephonProcessorLog, TheLoggerGoesWithTheLastProcessor)
{
    auto a = std::make_unique<ZephonProcessor>();
    auto b = std::make_unique<ZephonProcessor>();
    // Rate 0 is accepted but logs a message, so the logger is in use before its lifetime is
    // checked.
    float rate = 0.0f;
    a->Setup(&rate);
    EXPECT_TRUE(CLog::HasInstance());
    a.reset();
    // The logger is shared by all processors: it must outlive the first one while the second still
    // exists.
    EXPECT_TRUE(CLog::HasInstance());
    b.reset();
    EXPECT_FALSE(CLog::HasInstance());
}

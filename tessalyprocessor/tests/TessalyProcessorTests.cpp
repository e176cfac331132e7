// The mono synthesizer's processor through its interface: the parameter
// table and block, setting, texts, state, data parameters and sound.
#include "TessalyProcessor.h"

#include "CLog.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::TessalyProcessorLib;

namespace {

// Each test gets a fresh processor that SetUp initialises, and the helpers drive it the way a host
// would: values in through SetParameter, notes as MIDI packets, sound out in blocks of 44 samples.
// No chunk has been applied at this point, so a test that needs sound calls ApplyDefaults first.
struct Fixture : ::testing::Test {
    std::unique_ptr<TessalyProcessor> p = std::make_unique<TessalyProcessor>();
    std::vector<float> left = std::vector<float>(44), right = std::vector<float>(44);

    void SetUp() override { ASSERT_TRUE(p->Initialize(nullptr, false)); }
    // Reads the value in the engine's own units from the block, where GetParameter would give the
    // normalised one.
    float Plain(int32_t id)
    {
        float v = 0.0f;
        p->Table().GetStoredValue(id, p->Block(), &v);
        return v;
    }
    // Normalises first and then takes the public route, so the side effects of SetParameter run
    // too. A direct write to the block would skip them.
    void SetPlain(int32_t id, float plain) { p->SetParameter(id, p->Table().Normalize(id, plain)); }
    std::string Text(uint32_t id)
    {
        p->FormatParameterText(id);
        return p->ParameterText();
    }
    // One block into left and right, allocating nothing.
    void Block(float tempo)
    {
        // The outputs array lives on the stack, so the pointers handed over hold for this one
        // call.
        Processor::ProcessData_V3 data;
        float* outs[2] = {left.data(), right.data()};
        data.mOutputs = outs;
        data.mNumSamples = 44;
        data.mHeaderV3.mTempo = tempo;
        p->ProcessBlock(&data);
    }
    // Renders blocks and returns the samples of the left output.
    std::vector<float> Render(int blocks, float tempo = 120.0f)
    {
        // The growing vector allocates, which is why the allocation test uses Block instead.
        std::vector<float> out;
        Processor::ProcessData_V3 data;
        float* outs[2] = {left.data(), right.data()};
        data.mOutputs = outs;
        data.mNumSamples = 44;
        data.mHeaderV3.mTempo = tempo;
        for (int b = 0; b < blocks; ++b) {
            p->ProcessBlock(&data);
            out.insert(out.end(), left.begin(), left.end());
        }
        return out;
    }
    // Velocity zero becomes a real note-off (0x80), not a note-on with velocity zero.
    void Note(uint8_t key, uint8_t velocity)
    {
        Processor::NorvaneMIDIPacket m;
        m.mStatus = velocity ? 0x90 : 0x80;
        m.mData1 = key;
        m.mData2 = velocity;
        m.mSize = 3;
        p->ProcessMidiEvent(&m);
    }
    // Reads the current state and sets it straight back. The values stay the defaults, but
    // SetState applies them to the engine, and that is what lets a note sound. A failed ASSERT
    // here leaves only this helper; the calling test runs on.
    void ApplyDefaults()
    {
        std::vector<uint8_t> chunk(kBlockBytes);
        uint64_t size = kBlockBytes;
        ASSERT_TRUE(p->GetState(chunk.data(), &size));
        ASSERT_TRUE(p->SetState(chunk.data(), size));
    }
};

// Largest absolute sample from index `from` on, so that a test can skip the start of a note. An
// empty range gives 0.
double Peak(const std::vector<float>& s, size_t from = 0)
{
    double m = 0;
    for (size_t i = from; i < s.size(); ++i)
        m = std::max(m, std::fabs(static_cast<double>(s[i])));
    return m;
}

// Fundamental from the autocorrelation's first strong peak, refined by a
// parabola through its neighbours.
double Frequency(const std::vector<float>& s, size_t from, double rate)
{
    const size_t n = s.size() - from;
    auto corr = [&](size_t lag) {
        double a = 0;
        for (size_t i = from; i + lag < s.size(); ++i)
            a += static_cast<double>(s[i]) * s[i + lag];
        // Dividing by the number of products summed keeps long lags, which have fewer of them,
        // comparable with short ones.
        return a / static_cast<double>(n - lag);
    };
    const double zero = corr(0);
    // The longest period searched, which puts the lowest pitch found at 30 Hz. The two extra
    // entries below let c[best + 1] be read even at best == maxLag.
    const size_t maxLag = static_cast<size_t>(rate / 30.0);
    std::vector<double> c(maxLag + 2);
    for (size_t lag = 0; lag < c.size(); ++lag)
        c[lag] = corr(lag);
    size_t lag = 1;
    // Walks down the peak at lag zero until the correlation is no longer positive; otherwise that
    // peak, the highest of all, would win the search.
    while (lag < maxLag && c[lag] > 0)
        ++lag;
    double top = 0;
    for (size_t l = lag; l <= maxLag; ++l)
        top = std::max(top, c[l]);
    // The first local maximum near the top is the period, not a multiple.
    size_t best = lag;
    // Multiples of the period correlate almost as well as the period itself, so the first local
    // maximum within a tenth of the top is taken. For 440 Hz at 44100 Hz that is lag 100, not 200
    // or 301.
    while (best < maxLag && !(c[best] >= 0.9 * top && c[best] >= c[best + 1]))
        ++best;
    // A best peak under 0.3 of the signal's own power counts as no pitch.
    if (best == 0 || c[best] < 0.3 * zero)
        return 0.0;
    const double y0 = c[best - 1], y1 = c[best], y2 = c[best + 1];
    // The vertex of the parabola through the three points, as a fraction of a sample. With 0.8,
    // 1.0 and 0.9 it is 0.5 * -0.1 / -0.3 = 0.17, towards the higher neighbour. Whole lags alone
    // would step from 441 Hz at lag 100 to 436.6 Hz at lag 101.
    const double shift = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
    return rate / (static_cast<double>(best) + shift);
}

} // namespace

TEST(TessalyFactory, IdentityAndProcessor)
{
    TessalyProcessorFactory f;
    EXPECT_STREQ(f.mVersion, "?.?.?");
    EXPECT_STREQ(f.mVendor, "Norvane");
    EXPECT_STREQ(f.mName, "Tessaly");
    // The factory hands over a raw pointer, and the test takes ownership of it.
    std::unique_ptr<Processor::IProcessor> proc(f.CreateProcessor());
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->mInfo.mBlockSize, 44u);
}

// Index and identifier are different things: the table is dense by index, while identifiers have
// gaps, so index 48 already carries identifier 100.
TEST_F(Fixture, InterfaceEntriesInOrder)
{
    EXPECT_EQ(p->GetInfo()->mParameterNumber, 188u);
    struct Case {
        uint32_t index;
        uint32_t id;
        const char* name;
    } cases[] = {{0, 0, "VOLUME"}, {25, 25, "defVolExt"}, {48, 100, "ON_GLIDE"}, {187, 370, "TOOLTIP_UPDATE"}};
    for (const Case& c : cases) {
        Processor::ParamInfo info;
        // A value no case expects, so a call that left the identifier unwritten would fail the
        // check.
        uint32_t id = 999;
        ASSERT_TRUE(p->GetParameterInfoByIndex(c.index, &id, &info)) << c.index;
        EXPECT_EQ(id, c.id);
        EXPECT_STREQ(info.mName, c.name);
    }
    Processor::ParamInfo info;
    uint32_t id = 0;
    // Indices run from 0 to 187; the count itself is the first one refused.
    EXPECT_FALSE(p->GetParameterInfoByIndex(188, &id, &info));
    ASSERT_TRUE(p->GetParameterInfoByIndex(187, &id, &info));
    EXPECT_EQ(info.mType, Processor::ParamInfo::kType_Float);
    // Data sizes.
    struct Data {
        uint32_t id;
        uint64_t size;
    } data[] = {{167, 1280}, {170, 1280}, {192, 1536}, {228, 1536}, {369, 256}};
    for (const Data& d : data) {
        Processor::ParamInfo i;
        EXPECT_TRUE(p->GetParameterInfo(d.id, &i));
        EXPECT_EQ(i.mType, Processor::ParamInfo::kType_Data) << d.id;
        EXPECT_EQ(i.mDataSize, d.size) << d.id;
    }
    Processor::ParamInfo none;
    // 48 is a valid index but not an identifier. The failed lookup must also leave the name empty.
    EXPECT_FALSE(p->GetParameterInfo(48, &none));
    EXPECT_STREQ(none.mName, "");
    EXPECT_EQ(p->GetBlockSize(48000.0f), 44u);
}

TEST_F(Fixture, ResetBlockAndStateSizes)
{
    const uint8_t* bytes = p->Block().Bytes();
    EXPECT_EQ(std::memcmp(bytes + 690, "defaut\0", 7), 0);
    // Twenty slots of three floats, 12 bytes apart from offset 192. Slot 2, used by later tests,
    // therefore sits at 216, 220 and 224.
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(p->Block().Get(192 + 12 * k), 32.0f);
        EXPECT_EQ(p->Block().Get(196 + 12 * k), 12.0f);
        EXPECT_EQ(p->Block().Get(200 + 12 * k), 0.5f);
    }
    float v = -1;
    EXPECT_TRUE(p->GetParameter(175, &v));
    // The stored 32 comes back normalised over 0 to 35.
    EXPECT_FLOAT_EQ(v, 32.0f / 35.0f);
    EXPECT_TRUE(p->GetParameter(218, &v));
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_TRUE(p->GetParameter(144, &v));
    EXPECT_FLOAT_EQ(v, 1.0f / 9.0f);
    EXPECT_FALSE(p->GetParameter(191, &v));

    uint64_t size = 0;
    // A null buffer asks for the size only.
    EXPECT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(size, 7212u);
    std::vector<uint8_t> buffer(7000);
    size = 7000;
    // Too small a buffer fails but still reports the 7212 bytes needed, so a caller can allocate
    // and ask again.
    EXPECT_FALSE(p->GetState(buffer.data(), &size));
    EXPECT_EQ(size, 7212u);
    EXPECT_FALSE(p->SetState(nullptr, 0));
}

TEST_F(Fixture, TableStoresInEngineRanges)
{
    // Half of the range 0 to 35 is stored as 17.5, at the start of slot 2 (192 + 12 * 2).
    p->SetParameter(179, 0.5f);
    EXPECT_FLOAT_EQ(p->Block().Get(216), 17.5f);
    p->SetParameter(206, 1.0f);
    // This range is bipolar: 1 stores 1 and 0 stores -1.
    EXPECT_FLOAT_EQ(Plain(206), 1.0f);
    p->SetParameter(206, 0.0f);
    EXPECT_FLOAT_EQ(Plain(206), -1.0f);
    // Out of range and NaN.
    EXPECT_FALSE(p->SetParameter(26, std::nanf("")));
    EXPECT_FLOAT_EQ(Plain(26), 0.5f);
    p->SetParameter(26, 3.0f);
    EXPECT_FLOAT_EQ(Plain(26), 1.0f);
    EXPECT_FALSE(p->SetParameter(60, 0.5f));
    // The hold pedal leaves every stored value alone.
    std::vector<uint8_t> before(p->Block().Bytes(), p->Block().Bytes() + kBlockBytes);
    EXPECT_TRUE(p->SetParameter(172, 1.0f));
    EXPECT_EQ(std::memcmp(before.data(), p->Block().Bytes(), kBlockBytes), 0);
}

// Fixed points of the conversion curves, checked without a processor. A change to a curve alters
// how stored presets sound, so these numbers pin it down.
TEST(TessalyCurves, Values)
{
    EXPECT_FLOAT_EQ(LfoRateHz(0.5f), 2.5f);
    EXPECT_FLOAT_EQ(MixerLevel(1, 0), 6.0f);
    EXPECT_FLOAT_EQ(MixerLevel(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(MixerLevel(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(MasterTuneRatio(0.5f), 1.0f);
    // Three semitones up, 2^(3/12). The bottom of the range is not its mirror image, which would
    // be 0.8409.
    EXPECT_FLOAT_EQ(MasterTuneRatio(1.0f), 1.1892071f);
    EXPECT_FLOAT_EQ(MasterTuneRatio(0.0f), 0.848964f);
    EXPECT_NEAR(FineTuneRatio(0.75f), 1.0055f, 1e-6);
    // The curve bends: 0.1 to 0.8 covers 100 to 2000 ms, and the last fifth of the knob covers the
    // remaining 3000 ms.
    EXPECT_NEAR(TimeMs(0.1f), 100.0f, 1e-3);
    EXPECT_NEAR(TimeMs(0.8f), 2000.0f, 1e-2);
    EXPECT_NEAR(TimeMs(1.0f), 5000.0f, 1e-2);
    float knob = 0;
    EXPECT_FLOAT_EQ(SustainLevel(0.15f, &knob), 0.0f);
    EXPECT_FLOAT_EQ(knob, 1.5f);
    EXPECT_NEAR(EnvelopeTimeMs(0.025f, EnvelopeUse::AmpAttack), 0.61f, 1e-5);
    EXPECT_EQ(TempoDivision(0.5f), 1.0f);
    // The sign carries the direction: -8 and 8 at the two ends go with the texts Tempo/8.0 and
    // Tempo*8.0 in DisplayTexts.
    EXPECT_EQ(TempoDivision(0.0f), -8.0f);
    EXPECT_EQ(TempoDivision(1.0f), 8.0f);
    EXPECT_EQ(MatrixAmount(0.5f), 0.0f + MatrixAmount(0.5f)); // finite
    EXPECT_NEAR(MatrixAmount(0.5f), 0.0f, 1e-6);
    EXPECT_NEAR(CutoffHz(0.5f), 991.09f, 0.01f);
    EngineCommand c;
    // Both range functions write into the same command, so each result is checked before the next
    // call overwrites it.
    OscRange(0.5f, 1.0f, c, nullptr);
    EXPECT_EQ(c.range, 3);
    EXPECT_EQ(c.coarse, 12);
    Osc3Range(0.1f, 0.0f, c, nullptr);
    EXPECT_EQ(c.range, 0);
    EXPECT_EQ(c.flag, 1);
    EXPECT_EQ(c.coarse, -48);
}

TEST_F(Fixture, DisplayTexts)
{
    // The plain values are in engine units, hence 3.0 for 211. The texts are compared exactly,
    // trailing spaces included. 15.56 dB is a gain of six, 20 * log10(6), and 991.09 Hz is what
    // CutoffHz gives for 0.5.
    struct Case {
        int32_t id;
        float plain;
        const char* text;
    } cases[] = {
        {0, 0.0f, "-200 dB"},
        {0, 0.6f, "0.00 dB"},
        {0, 1.0f, "15.56 dB"},
        {33, 1.0f, "Note Hold"},
        {33, 0.0f, "0.00 ms"},
        {117, 1.0f, "12 semi tone"},
        {117, 0.1f, "01 semi tone"},
        {36, 0.5f, "0.0000 "},
        {211, 3.0f, "/8"},
        {26, 0.5f, "0.00 : 991.09 Hz"},
        {105, 0.1f, "key match "},
        {135, 0.5f, "Out"},
    };
    // The cases share one processor, so a setting made by one case is still in force for the next.
    for (const Case& c : cases) {
        SetPlain(c.id, c.plain);
        EXPECT_EQ(Text(c.id), c.text) << c.id;
    }
    SetPlain(106, 0.0f);
    EXPECT_EQ(Text(106), "5000.00 ms ");
    // With 147 at 1 the text of 35 is a tempo factor, so it is set before 35 is read.
    SetPlain(147, 1.0f);
    SetPlain(35, 0.5f);
    EXPECT_EQ(Text(35), "Tempo");
    SetPlain(35, 0.0f);
    EXPECT_EQ(Text(35), "Tempo/8.0");
    SetPlain(35, 1.0f);
    EXPECT_EQ(Text(35), "Tempo*8.0");
    SetPlain(126, 0.5f);
    // The text of 126 joins two parameters, the semitones and the fine tune held by 16, so both
    // are put at their centre.
    SetPlain(16, 0.5f);
    EXPECT_EQ(Text(126), "0 semi-tone, Fine : +0.0000 % ");
    // The width is stored as 0.3 beforehand, so the 0.50 in the text cannot be that value printed
    // as it stands.
    SetPlain(23, 0.3f);
    SetPlain(125, 0.2f);
    EXPECT_EQ(Text(125), "inverted saw, Width : 0.50");
    EXPECT_EQ(Text(44), "");
}

TEST_F(Fixture, SettingTables)
{
    // The wave rewrites the width outside a state load.
    SetPlain(123, 0.2f);
    SetPlain(123, 0.55f);
    EXPECT_FLOAT_EQ(Plain(21), 0.48f);
    // Voices.
    struct Voices {
        float stored;
        int32_t count;
    } voices[] = {{8, 16}, {9, 32}, {7.5f, 8}, {8.5f, 1}};
    SetPlain(142, 1.0f);
    for (const Voices& v : voices) {
        SetPlain(144, v.stored);
        EXPECT_EQ(p->Engine().voiceCount, v.count) << v.stored;
    }
    // The matrix switch connects every slot from its stored choices.
    SetPlain(179, 5.0f);
    // With the switch off the choice is only stored, and -1 means not connected. Turning 119 on
    // connects it without 179 being sent again.
    EXPECT_EQ(p->MatrixDestination(2), -1);
    SetPlain(119, 1.0f);
    EXPECT_EQ(p->MatrixDestination(2), 27);
    p->Block().Set(196 + 24, 15.5f);
    p->SetParameter(180, p->Table().Normalize(180, 15.5f));
    EXPECT_EQ(p->MatrixSource(2), 31);
    // Writes an invalid source behind the parameter's back. Sending 119 again, though it is
    // already 1, runs over the slots once more and puts back 12, the reset value, which connects
    // no source.
    p->Block().Set(196 + 24, -1.0f);
    p->SetParameter(119, 1.0f);
    EXPECT_FLOAT_EQ(p->Block().Get(196 + 24), 12.0f);
    EXPECT_EQ(p->MatrixSource(2), -1);
    // The top of the amplifier's decay holds the note.
    p->SetParameter(33, 1.0f);
    // A negative time marks the hold, so it cannot be taken for a real decay. Just below the top,
    // at 0.99, the curve's own time is used again.
    EXPECT_EQ(p->Command().envelope[2], -28000.0f);
    p->SetParameter(33, 0.99f);
    EXPECT_NEAR(p->Command().envelope[2], EnvelopeTimeMs(0.99f, EnvelopeUse::AmpDecay), 1e-2);
    EXPECT_GT(p->Command().envelope[2], 0.0f);
    // External input: off, output feedback, input.
    SetPlain(135, 0.0f);
    EXPECT_EQ(p->ExternalState(), 0);
    SetPlain(135, 0.5f);
    // The state numbers do not follow the knob: the middle position is 2 and the top is 1.
    EXPECT_EQ(p->ExternalState(), 2);
    SetPlain(135, 1.0f);
    EXPECT_EQ(p->ExternalState(), 1);
}

TEST_F(Fixture, StateChunks)
{
    // A round trip restores every byte (once applied, LFO_WAVE_EXT is set).
    ApplyDefaults();
    SetPlain(26, 0.25f);
    SetPlain(179, 7.0f);
    std::vector<uint8_t> chunk(kBlockBytes);
    uint64_t size = kBlockBytes;
    ASSERT_TRUE(p->GetState(chunk.data(), &size));
    // This processor is never initialised, so the state calls must work without Initialize.
    TessalyProcessor other;
    ASSERT_TRUE(other.SetState(chunk.data(), size));
    std::vector<uint8_t> back(kBlockBytes);
    size = kBlockBytes;
    ASSERT_TRUE(other.GetState(back.data(), &size));
    EXPECT_EQ(std::memcmp(chunk.data(), back.data(), kBlockBytes), 0);
    // A chunk that ends before LFO_WAVE_EXT derives it from LFO_WAVE.
    struct Upgrade {
        float wave;
        float ext;
    } upgrades[] = {{0.5f, 0.42857143f}, {1.0f, 0.8471429f}};
    for (const Upgrade& u : upgrades) {
        // Cuts the chunk exactly where the field at offset 7184 begins. A wave of 0.5, written at
        // offset 436, must then give 3/7 there.
        std::vector<uint8_t> old(chunk.begin(), chunk.begin() + 7184);
        std::memcpy(old.data() + 436, &u.wave, 4);
        ASSERT_TRUE(other.SetState(old.data(), old.size()));
        EXPECT_FLOAT_EQ(other.Block().Get(7184), u.ext);
    }
    // Over-long chunks use their first 7212 bytes; short ones keep defaults.
    std::vector<uint8_t> longer(8000, 0);
    std::memcpy(longer.data(), chunk.data(), kBlockBytes);
    EXPECT_TRUE(other.SetState(longer.data(), longer.size()));
    EXPECT_FLOAT_EQ(other.Block().Get(156), 0.25f);
    // Only offsets 0 to 99 are supplied. Offset 156 must return to its default 0.5 instead of
    // keeping the 0.25 from the load before, so a load starts from the defaults and not from the
    // current state.
    std::vector<uint8_t> shorter(100, 0);
    EXPECT_TRUE(other.SetState(shorter.data(), shorter.size()));
    EXPECT_FLOAT_EQ(other.Block().Get(156), 0.5f);
    EXPECT_FLOAT_EQ(other.Block().Get(0), 0.0f);
    // The apply keeps the widths the chunk holds.
    float width = 0.3f, wave = 0.55f;
    std::memcpy(chunk.data() + 24, &width, 4);
    std::memcpy(chunk.data() + 12, &wave, 4);
    ASSERT_TRUE(other.SetState(chunk.data(), chunk.size()));
    EXPECT_FLOAT_EQ(other.Block().Get(24), 0.3f);
}

TEST_F(Fixture, DataParameters)
{
    // One byte short of the 1280 is refused; the exact size is accepted.
    uint32_t size = 1279;
    std::vector<uint8_t> bytes(1536, 0);
    EXPECT_FALSE(p->SetParameterData(167, bytes.data(), &size));
    size = 1280;
    EXPECT_TRUE(p->SetParameterData(167, bytes.data(), &size));
    // 384 floats make up the 1536 bytes. A ramp makes each value different, so a shifted copy
    // would show.
    std::vector<float> curve(384);
    for (int i = 0; i < 384; ++i)
        curve[static_cast<size_t>(i)] = static_cast<float>(i) / 384.0f;
    size = 1536;
    EXPECT_TRUE(p->SetParameterData(216, curve.data(), &size));
    EXPECT_EQ(std::memcmp(p->Block().Bytes() + 3980, curve.data(), 1536), 0);
    EXPECT_EQ(p->Engine().recorders[2]->curve, p->Block().Curve(2));
    size = 0;
    EXPECT_TRUE(p->GetParameterData(216, nullptr, &size));
    EXPECT_EQ(size, 1536u);
    // The 77 must be overwritten: a parameter without data fails and reports size 0.
    size = 77;
    EXPECT_FALSE(p->GetParameterData(100, nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(p->GetParameterData(216, nullptr, nullptr));
    // A stated size smaller than the data bounds the copy.
    std::vector<uint8_t> small(16, 0xEE);
    size = 8;
    EXPECT_TRUE(p->GetParameterData(216, small.data(), &size));
    EXPECT_EQ(small[8], 0xEE);
}

TEST_F(Fixture, TooltipAndRemanence)
{
    // 370 takes an identifier as its value, not a number from 0 to 1. The text of that parameter
    // then comes out as data parameter 369.
    p->SetParameter(370, 36.0f);
    Processor::ParamDataPacket* list = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(p->GetOutputParamData(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, 369u);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].mData), "0.0000 ");
    // A tooltip is handed out once; the next call finds nothing.
    EXPECT_FALSE(p->GetOutputParamData(&list, &count));
    // An identifier without a text or entry publishes nothing.
    p->SetParameter(370, 44.0f);
    p->SetParameter(370, 5000.0f);
    EXPECT_FALSE(p->GetOutputParamData(&list, &count));
    // A remanence change goes out before a pending tooltip.
    p->SetParameter(370, 0.0f);
    p->Engine().recorders[1]->trail[3][2] = 0.5f;
    // The trail is written directly, so the write counter has to be raised too for the change to
    // count as new.
    ++p->Engine().recorders[1]->trailWrites;
    ASSERT_TRUE(p->GetOutputParamData(&list, &count));
    EXPECT_EQ(count, 8);
    // The tooltip asked for earlier was held back, not lost, and comes with the second call.
    ASSERT_TRUE(p->GetOutputParamData(&list, &count));
    EXPECT_EQ(count, 1);
}

TEST_F(Fixture, SetupRates)
{
    float rate = std::nanf("");
    // NaN is accepted and gives 44100 Hz, while negative and infinite rates are refused.
    EXPECT_TRUE(p->Setup(&rate));
    EXPECT_EQ(p->Engine().sampleRate, 44100.0f);
    rate = -48000.0f;
    EXPECT_FALSE(p->Setup(&rate));
    rate = INFINITY;
    EXPECT_FALSE(p->Setup(&rate));
    rate = 48000.0f;
    EXPECT_TRUE(p->Setup(&rate));
    EXPECT_EQ(p->Engine().sampleRate, 48000.0f);
}

TEST_F(Fixture, TempoFollow)
{
    Render(2, 120.0f);
    EXPECT_EQ(p->Tempo(), 120.0);
    Render(1, 0.0f);
    // Tempo zero becomes a tiny positive value. The expected number is the float widened to
    // double, which is not equal to the double 0.0001.
    EXPECT_EQ(p->Tempo(), static_cast<double>(0.0001f));
    Render(1, std::nanf(""));
    // NaN keeps the tempo of the block before.
    EXPECT_EQ(p->Tempo(), static_cast<double>(0.0001f));
    Render(1, 90.0f);
    EXPECT_EQ(p->Tempo(), 90.0);
}

TEST_F(Fixture, SilentUntilAChunkThenInTune)
{
    Note(69, 100);
    EXPECT_LT(Peak(Render(100)), 1e-6);
    // Releases the silent note so that the one after the chunk is a new strike.
    Note(69, 0);
    ApplyDefaults();
    Note(69, 100);
    const std::vector<float> tone = Render(400);
    // Skips the first 4400 samples, about 0.1 s, so that the attack does not disturb the pitch.
    EXPECT_GT(Peak(tone, 4400), 0.01);
    EXPECT_NEAR(Frequency(tone, 4400, 44100.0), 440.0, 1.0);
}

TEST_F(Fixture, AnOscillatorSwitchedOffStaysSilent)
{
    // Only oscillator 3 on in the chunk, then off: no sound at all.
    std::vector<uint8_t> chunk(kBlockBytes);
    uint64_t size = kBlockBytes;
    ASSERT_TRUE(p->GetState(chunk.data(), &size));
    const float off = 0.0f;
    std::memcpy(chunk.data() + 56, &off, 4);
    std::memcpy(chunk.data() + 60, &off, 4);
    std::memcpy(chunk.data() + 64, &off, 4);
    // This call also applies the chunk, so the silence below comes from the cleared switches and
    // not from a processor still waiting for its state.
    ASSERT_TRUE(p->SetState(chunk.data(), size));
    Note(60, 100);
    EXPECT_LT(Peak(Render(200)), 1e-3);
}

TEST_F(Fixture, RecordingEndSetsTheDestination)
{
    ApplyDefaults();
    // Posts the events directly into the engine's queue; the next rendered block picks them up.
    ASSERT_TRUE(p->Engine().queue.Post(1, 1, 26, 0));
    ASSERT_TRUE(p->Engine().queue.Post(1, 0, 35, 0));
    Render(1);
    EXPECT_FLOAT_EQ(Plain(205), 11.0f);
    EXPECT_FLOAT_EQ(Plain(214), 0.0f);
    EXPECT_FLOAT_EQ(Plain(213), 1.0f);
    // The destination arrives one block later than the other settings: 193 reads 32 after the
    // first block and 25 after the second.
    EXPECT_FLOAT_EQ(Plain(193), 32.0f);
    Render(1);
    EXPECT_FLOAT_EQ(Plain(193), 25.0f);
}

TEST_F(Fixture, PanicOnlyAtOne)
{
    ApplyDefaults();
    Note(60, 100);
    Render(50);
    p->SetParameter(164, 0.99f);
    // Five blocks are 220 samples, more than one period of key 60 (about 169), so the peak is a
    // fair one.
    EXPECT_GT(Peak(Render(5)), 0.001);
    p->SetParameter(164, 1.0f);
    // Gives the sound 20 blocks to die away before the level is measured.
    Render(20);
    EXPECT_LT(Peak(Render(5)), 1e-3);
}

// Uses no fixture, since the fixture's own processor would keep the logger alive after both of
// these are gone.
TEST(TessalyLogger, GoesWithTheLastProcessor)
{
    auto a = std::make_unique<TessalyProcessor>();
    auto b = std::make_unique<TessalyProcessor>();
    uint32_t size = 1279;
    uint8_t bytes[1280] = {};
    EXPECT_FALSE(a->SetParameterData(167, bytes, &size)); // logs
    ASSERT_TRUE(CLog::HasInstance());
    a.reset();
    EXPECT_TRUE(CLog::HasInstance());
    b.reset();
    EXPECT_FALSE(CLog::HasInstance());
}

TEST_F(Fixture, TheBlockPathDoesNotAllocate)
{
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    ApplyDefaults();
    p->SetParameter(142, 1.0f);
    p->SetParameter(144, 1.0f);
    p->SetParameter(119, 1.0f);
    p->SetParameter(113, 1.0f);
    // Renders twice before counting, so that work done once at the start is not charged to the
    // block path.
    Render(2);
    Processor::ParameterPacket* params = nullptr;
    Processor::ParamDataPacket* data = nullptr;
    Processor::NorvaneMIDIPacket* midi = nullptr;
    int32_t count = 0;
    const long allocations = Norvane::Test::AllocationsOf([&] {
        for (int b = 0; b < 50; ++b) {
            // Runs over the gaps between identifiers as well, so refused calls are held to the
            // same rule. 164 is left out because its value 1 silences the sound.
            for (uint32_t id = 0; id <= 370; ++id)
                if (id != 164 && id != 171)
                    p->SetParameter(id, static_cast<float>((id + static_cast<uint32_t>(b)) % 7) / 6.0f);
            Note(static_cast<uint8_t>(40 + b % 32), 100);
            Block(100.0f + static_cast<float>(b));
            // Collects the pending output after each block, so the output calls are counted too.
            p->GetOutputParameters(&params, &count);
            p->GetOutputParamData(&data, &count);
            p->GetOutputMidiEvents(&midi, &count);
        }
    });
    EXPECT_EQ(allocations, 0);
}

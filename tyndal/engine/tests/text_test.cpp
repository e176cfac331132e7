// The timbre text and the engine state chunk: the default text, size
// queries, trimmed arrays, older texts, partial loads, labels, line ends, a
// randomised full timbre that round-trips exactly, and damaged chunks that are
// refused without changing anything.
#include "CTyndalWorker.h"
#include "TyndalTimbreText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Tyndal;

namespace {

// An engine with its own overall block and shortcuts for saving, loading and setting parameters by
// name. The worker is built on a pointer to the block, so the block is declared first: it is
// created before the worker and destroyed after it.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());

    std::string State()
    {
        int size = 0;
        // Saving takes two calls: a null buffer asks for the length, then a buffer of exactly that
        // length is filled. The size must come back unchanged, which shows that both calls
        // produced the same amount of text.
        EXPECT_TRUE(e->GetState(0, nullptr, &size));
        std::string s(static_cast<size_t>(size), '\0');
        EXPECT_TRUE(e->GetState(0, s.data(), &size));
        EXPECT_EQ(static_cast<size_t>(size), s.size());
        return s;
    }
    bool Load(const std::string& s) { return e->SetState(0, s.data(), static_cast<int>(s.size())); }
    void Set(const char* name, float v)
    {
        // Row 0 means the name was not found. ASSERT_NE needs a function returning void and leaves
        // only this helper, so the test itself carries on after a wrong name.
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, v);
    }
    void Plain(const char* name, float plain)
    {
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        // Takes the value in the parameter's own unit, such as -6 for a volume in decibels, and
        // converts it to the stored form that Set() expects directly.
        e->SetParameterValue(row, e->PlainToValue(row, plain));
    }
};

std::unique_ptr<TyndalTimbre> Defaults()
{
    auto t = std::make_unique<TyndalTimbre>();
    SetTimbreDefaults(*t);
    return t;
}

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    // getline drops the line end, so a final newline adds no empty entry, while a blank line such
    // as an empty description is kept.
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// What a timbre without changes writes: name, an empty description and the version line. Records
// are added only for values that differ from the defaults.
const std::string kHeader = "*Unnamed Timbre*\n\nTyndalVirtualInstrumentTimbreVersion000 4 12 24 63 50 21\n";

std::string Header(int version, uint64_t flags)
{
    // Only the version and the flags vary; the flags decide how the records that follow are laid
    // out.
    return "Name\nDescription\nTyndalVirtualInstrumentTimbreVersion000 " + std::to_string(version) + " 12 24 " +
           std::to_string(flags) + " 50 21\n";
}

bool Read(TyndalTimbre& t, const std::string& text, uint32_t mask = kAllPartials, TyndalTextResult* r = nullptr)
{
    std::istringstream in(text);
    return ReadTimbreText(t, mask, in, r);
}

// Every stored value of a timbre, in one vector, for exact comparisons.
std::vector<float> Values(const TyndalTimbre& t)
{
    std::vector<float> v(t.values, t.values + kTimbreValues);
    for (const TyndalModulator& m : t.modulators) {
        // Reads the struct as one run of floats starting at source, which holds only while source
        // is its first member and every member is a float. The frames below are read the same way
        // from values[0]. Name and description are not included and need their own checks.
        const float* f = &m.source;
        v.insert(v.end(), f, f + sizeof(TyndalModulator) / sizeof(float));
    }
    for (const TyndalPartial& p : t.partials) {
        v.insert(v.end(), p.values, p.values + kPartialValues);
        for (const TyndalFrame& f : p.frames) {
            const float* x = &f.values[0];
            v.insert(v.end(), x, x + sizeof(TyndalFrame) / sizeof(float));
        }
    }
    return v;
}

} // namespace

TEST(TimbreText, TheDefaultTimbreWritesTheGoldenHeaderAndOneChangeOneRecord)
{
    Engine a;
    // Binary mode keeps the line ends as stored, so the comparison covers every byte.
    std::ifstream golden(std::string(TYNDAL_TEST_DATA) + "/default_timbre.txt", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    ASSERT_EQ(expected, kHeader);
    EXPECT_EQ(a.State(), expected);

    a.Plain("TimbreVolume", -6.0f);
    EXPECT_EQ(a.State(), kHeader + "TyndalTBPIVolume 0 0 0 -6.000\n");
}

TEST(TimbreText, ASizeQueryAnswersTheLengthAndASmallBufferHoldsWholeLinesOnly)
{
    Engine a;
    a.Plain("TimbreVolume", -6.0f);
    a.Set("PartialVolume 3", 0.25f);
    const std::string full = a.State();
    int size = 0;
    EXPECT_TRUE(a.e->GetState(0, nullptr, &size));
    EXPECT_EQ(static_cast<size_t>(size), full.size());

    std::string buffer(full.size(), '#');
    // One byte too few, in a buffer filled with '#' so that untouched bytes can be told from
    // written ones.
    size = static_cast<int>(full.size()) - 1;
    EXPECT_FALSE(a.e->GetState(0, buffer.data(), &size));
    // Even on failure the size reports the full length, so a caller knows how large a buffer to
    // bring next time.
    EXPECT_EQ(static_cast<size_t>(size), full.size());
    const size_t whole = full.rfind("TyndalPTPIVolume"); // the last record does not fit
    EXPECT_EQ(buffer.substr(0, whole), full.substr(0, whole));
    // The byte after the last whole line is still the filler: neither a piece of the next record
    // nor a terminator was written.
    EXPECT_EQ(buffer[whole], '#');

    // State index 1 is refused for both reading and writing, and the size is set to 0 instead of
    // being left at 100.
    size = 100;
    EXPECT_FALSE(a.e->GetState(1, buffer.data(), &size));
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(a.e->SetState(1, full.data(), static_cast<int>(full.size())));
}

TEST(TimbreText, AnArrayIsTrimmedAfterItsLastChangedHarmonic)
{
    auto t = Defaults();
    StoreValue(t->partials[0].frames[0].carrierCoefficients[3], 0.5f);
    int32_t size = 0;
    ASSERT_TRUE(WriteTimbreText(*t, &size, nullptr, nullptr));
    std::string text(static_cast<size_t>(size), '\0');
    ASSERT_TRUE(WriteTimbreText(*t, &size, text.data(), nullptr));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    // The numbers are partial, frame and count: changing harmonic index 3 gives 4 values, and the
    // defaults after it are left out. rfind from position 0 tests for a prefix.
    EXPECT_EQ(lines[3].rfind("TyndalPTCarrierCoeffs 0 0 4 ", 0), 0u) << lines[3];

    auto back = Defaults();
    // Harmonic 10 lies beyond the 4 values in the text, so only a load that fills the rest of the
    // array with defaults can clear it.
    StoreValue(back->partials[0].frames[0].carrierCoefficients[10], 0.9f); // reset by the load
    ASSERT_TRUE(Read(*back, text));
    const auto d = Defaults();
    for (int h = 0; h < kHarmonics; ++h)
        if (h != 3) {
            EXPECT_EQ(back->partials[0].frames[0].carrierCoefficients[h], d->partials[0].frames[0].carrierCoefficients[h]) << h;
        }
    // The text holds a limited number of decimals, so the value comes back close to 0.5 but not
    // necessarily equal.
    EXPECT_NEAR(back->partials[0].frames[0].carrierCoefficients[3], 0.5f, 0.002f);
}

TEST(TimbreText, HeadersAndRecordsOfEveryKind)
{
    const auto d = Defaults();
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"version 4", Header(4, 63), true},
        {"version 5 is refused", Header(5, 63), false},
        {"a negative version is refused", Header(-1, 63), false},
        {"another tag is refused", "N\nD\nSomeOtherTag 4 12 24 63 50 21\n", false},
        {"no header", "N\nD\n", false},
    };
    for (const Case& c : cases) {
        auto t = Defaults();
        // The name stands before the version line in the text, yet it may only replace this one
        // once the header has been accepted.
        std::strcpy(t->name, "Kept");
        EXPECT_EQ(Read(*t, c.text), c.ok) << c.what;
        EXPECT_STREQ(t->name, c.ok ? "Name" : "Kept") << c.what;
    }

    // Flag 2 clear: partial, count, frame.
    {
        auto t = Defaults();
        // 63 & ~4 is 59. In this layout 1 2 5 means partial 1, two values, frame 5; read in the
        // newer order it would land in frame 2, which is checked to be untouched.
        ASSERT_TRUE(Read(*t, Header(4, 63 & ~4u) + "TyndalPTCarrierCoeffs 1 2 5 50.000 25.000\n"));
        EXPECT_NE(t->partials[1].frames[5].carrierCoefficients[0], d->partials[1].frames[5].carrierCoefficients[0]);
        EXPECT_NE(t->partials[1].frames[5].carrierCoefficients[1], d->partials[1].frames[5].carrierCoefficients[1]);
        EXPECT_EQ(t->partials[1].frames[5].carrierCoefficients[2], d->partials[1].frames[5].carrierCoefficients[2]);
        EXPECT_EQ(t->partials[1].frames[2].carrierCoefficients[0], d->partials[1].frames[2].carrierCoefficients[0]);
    }
    // An unknown key skips its line; a record never takes values from the next line.
    {
        auto t = Defaults();
        // The coefficient record announces 3 values and holds one. Taking the other two from the
        // next line would swallow the solo record, so the solo value shows that the reader stopped
        // at the line end.
        ASSERT_TRUE(Read(*t, Header(4, 63) + "TyndalNoSuchKey 0 0 0 1.0 2.0\nTyndalPTPIMute 4 0 0 1\n"
                                             "TyndalPTCarrierCoeffs 2 0 3 50.000\nTyndalPTPISolo 5 0 0 1\n"));
        EXPECT_EQ(t->partials[4].values[2], 1.0f);
        EXPECT_EQ(t->partials[5].values[1], 1.0f);
    }
    // A source label that disagrees with its number wins; an unknown label leaves the number.
    {
        auto t = Defaults();
        ASSERT_TRUE(Read(*t, Header(4, 63) + "TyndalEMPISource 6 0 0 3 TyndalES01ModWheel\n"
                                             "TyndalEMPIDest 6 0 0 4 TyndalNoSuchLabel\n"));
        // The label stands for source 10 and overrides the 3 written before it.
        EXPECT_FLOAT_EQ(t->modulators[6].source, 10.0f / 64.0f);
        EXPECT_FLOAT_EQ(t->modulators[6].destination, 4.0f / 64.0f);
    }
    // Windows line ends read the same.
    {
        Engine a;
        a.Plain("TimbreVolume", -6.0f);
        a.Set("PartialMute 2", 1.0f);
        std::strcpy(a.e->timbre().name, "Crlf");
        const std::string lf = a.State();
        std::string crlf;
        for (char c : lf) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        auto x = Defaults(), y = Defaults();
        ASSERT_TRUE(Read(*x, lf));
        ASSERT_TRUE(Read(*y, crlf));
        EXPECT_STREQ(y->name, "Crlf");
        // Both sides come from text, so they carry the same rounding and can be compared exactly.
        EXPECT_EQ(Values(*x), Values(*y));
    }
}

TEST(TimbreText, APartialMaskLoadsOnlyThatPartial)
{
    Engine a;
    a.Plain("TimbreVolume", -6.0f);
    a.Set("PartialMute 3", 1.0f);
    a.Set("PartialMute 5", 1.0f);
    a.Set("Modulator_2_Curve", 0.0f);
    const std::string text = a.State();
    auto t = Defaults();
    std::strcpy(t->name, "Kept");
    // Gives a timbre-wide value a setting that the text does not have, so that a load reaching
    // beyond the chosen partial would show.
    StoreValue(t->values[1], 1.0f);
    const std::vector<float> before = Values(*t);
    // Bit 2 selects the partial at index 2, which the parameter names call 3.
    ASSERT_TRUE(Read(*t, text, 1u << 2));
    EXPECT_STREQ(t->name, "Kept");
    EXPECT_EQ(t->partials[2].values[2], 1.0f);
    EXPECT_EQ(t->partials[4].values[2], 0.0f);
    // Undoes the one change that was expected; after that the whole timbre must equal the copy
    // taken before the load.
    StoreValue(t->partials[2].values[2], 0.0f);
    EXPECT_EQ(Values(*t), before);
}

TEST(EngineState, ARandomisedFullTimbreRoundTripsExactly)
{
    Engine a, b, c;
    TyndalTimbre& t = a.e->timbre();
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261228);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (float& v : t.values)
        StoreValue(v, unit(random));
    for (TyndalModulator& m : t.modulators) {
        float* f = &m.source;
        for (size_t n = 0; n < sizeof(TyndalModulator) / sizeof(float); ++n)
            StoreValue(f[n], unit(random));
    }
    for (TyndalPartial& p : t.partials) {
        for (float& v : p.values)
            StoreValue(v, unit(random));
        for (TyndalFrame& f : p.frames) {
            for (int k = 0; k < 12; ++k)
                StoreValue(f.values[k], unit(random));
            for (int h = 0; h < kHarmonics; ++h) {
                StoreValue(f.carrierCoefficients[h], unit(random));
                StoreValue(f.carrierPhases[h], unit(random));
                StoreValue(f.modulatorCoefficients[h], unit(random));
                StoreValue(f.modulatorPhases[h], unit(random));
            }
        }
    }
    std::strcpy(t.name, "Random");
    std::strcpy(t.description, "Every value of every family");
    const std::string first = a.State();
    EXPECT_GT(Lines(first).size(), 1000u);
    ASSERT_TRUE(b.Load(first)) << b.e->stateError();
    const std::string second = b.State();
    // The first text rounds the random values to its decimals, so b need not equal a exactly. From
    // then on the values sit on that grid, and a further round trip has to reproduce both text and
    // values.
    ASSERT_TRUE(c.Load(second)) << c.e->stateError();
    EXPECT_EQ(c.State(), second);
    EXPECT_EQ(Values(b.e->timbre()), Values(c.e->timbre()));
    EXPECT_STREQ(c.e->timbre().name, "Random");
    // Loading reports what changed.
    EXPECT_TRUE(c.e->paramsChanged);
    EXPECT_TRUE(c.e->textsChanged);
    // Passes if at least one of the bits in 0x60002 is set; it does not ask for all of them.
    EXPECT_NE(c.e->renderChanges() & 0x60002u, 0u);
}

TEST(EngineState, ADamagedChunkIsRefusedAndChangesNothing)
{
    Engine a;
    a.Plain("TimbreVolume", -6.0f);
    a.Set("PartialMute 2", 1.0f);
    a.Set("Modulator_3_Curve", 0.0f);
    const std::string good = a.State();
    Engine b;
    // Gives b a state of its own, so that a refused load which reset it to the defaults would be
    // noticed as well as one that applied some records.
    b.Set("PartialSolo 4", 1.0f);
    const std::string before = b.State();
    struct Case {
        const char* what;
        std::string text;
    };
    // The cuts get smaller down to a single lost newline, which is still refused: the last record
    // counts only with its line end. The record cases put the damage after a valid header, so the
    // refusal has to come from the records.
    const Case cases[] = {
        {"cut in the header", good.substr(0, 40)},
        {"cut inside the last record", good.substr(0, good.size() - 3)},
        {"cut before the last line end", good.substr(0, good.size() - 1)},
        {"a number that is not one", kHeader + "TyndalPTPIMute 1 0 0 x1\n"},
        {"a record without its integers", kHeader + "TyndalPTPIMute 1\n"},
        {"an empty line inside the records", kHeader + "\nTyndalPTPIMute 1 0 0 1\n"},
        {"version 5", Header(5, 63)},
        {"not a timbre", "hello\nworld\nthis is not a timbre\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(b.Load(c.text)) << c.what;
        EXPECT_FALSE(b.e->stateError().empty()) << c.what;
        EXPECT_EQ(b.State(), before) << c.what;
    }
    EXPECT_TRUE(b.Load(good));
    // A successful load clears the message left by the refused ones.
    EXPECT_TRUE(b.e->stateError().empty());
    EXPECT_EQ(b.State(), good);
}

TEST(EngineState, ARestoredStateSoundsTheSame)
{
    // A timbre with vibrato, tremolo and a second partial, saved from one
    // engine and restored into another: the same key renders the same samples.
    Engine a, b;
    // Set on each engine directly, so the comparison does not depend on the saved text carrying
    // these two settings.
    for (Engine* e : {&a, &b}) {
        e->Set("OverallNoise", 0.0f);
        e->Set("DefaultIntonation", 0.0f);
    }
    a.Set("PartialVolume 1", 1.0f);
    a.Plain("PartialVibratoRate 1", 5.0f);
    a.Plain("PartialVibratoCDepth 1", 0.5f);
    a.Plain("PartialTremoloRate 1", 3.0f);
    a.Plain("PartialTremoloDepth 1", 40.0f);
    a.Set("PartialVolume 2", 0.8f);
    a.Set("PartialMute 2", 0.0f);
    a.Set("PartialCCoeff_3 2", 0.7f);
    // Without this reload a would keep values such as 0.7 at full precision while b gets them
    // rounded, and the exact comparison of samples could fail.
    ASSERT_TRUE(a.Load(a.State())); // values on the text's grid
    ASSERT_TRUE(b.Load(a.State())) << b.e->stateError();
    std::vector<float> out[2][2];
    int k = 0;
    for (Engine* e : {&a, &b}) {
        e->e->SetSampleRate(44100.0f);
        std::vector<float> l(256), r(256);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Render() is called while waiting because finished wave sets are installed from there,
        // and the pause gives the build time to run. After 3 seconds the assertion below fails
        // instead of the test hanging.
        while (!e->e->TablesReady() && std::chrono::steady_clock::now() < end) {
            e->e->Render(l.data(), r.data(), 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(e->e->TablesReady());
        // Note on, channel 1, key 57, velocity 100. The engines may have rendered different
        // numbers of silent blocks by now, and the result must not depend on that.
        const uint8_t on[3] = {0x90, 57, 100};
        e->e->MidiEvent(3, on);
        out[k][0].assign(44100, 0.0f);
        out[k][1].assign(44100, 0.0f);
        for (int n = 0; n < 44100; n += 256) {
            // 44100 is 172 blocks of 256 and a rest of 68, so the last call is shortened to stay
            // inside the buffers.
            const int m = std::min(256, 44100 - n);
            e->e->Render(out[k][0].data() + n, out[k][1].data() + n, m);
        }
        ++k;
    }
    float peak = 0.0f;
    for (float x : out[0][0])
        peak = std::max(peak, std::fabs(x));
    // Two silent renders would also be equal, so the note has to be audible before the comparison
    // means anything.
    EXPECT_GT(peak, 0.05f);
    EXPECT_EQ(out[0][0], out[1][0]);
    EXPECT_EQ(out[0][1], out[1][1]);
}

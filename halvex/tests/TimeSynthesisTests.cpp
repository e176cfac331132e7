// Harmonic profiles and their waves, the basis tables of harmonic cycles, and
// the harmonic envelopes of time synthesis: analysis, simplification,
// rendering, rescaling, and a computed sample that plays.
#include "HarmonicCycles.h"
#include "HarmonicProfiles.h"
#include "Palmyre.h"
#include "ParameterSlots.h"
#include "TestSupport.h"
#include "TimeSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane::PalmyreEngine;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The level AnalyseCycle gives a harmonic of amplitude a.
float LevelOf(double a)
{
    // The amplitude is first rounded to a byte, then put on a logarithmic scale on which 0 gives 0
    // and 1 gives 1. For 0.6 the byte is 153 and the level log(154) / log(256), about 0.908;
    // amplitudes above 1 count as 1.
    return static_cast<float>(std::log(std::round(255.0 * std::min(1.0, a)) + 1.0) / std::log(256.0));
}

std::vector<float> Normalised(std::vector<float> x)
{
    // Maps the lowest sample to -1 and the highest to 1. The input must not be empty or constant,
    // since the range is the divisor.
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const float low = *lo, high = *hi;
    for (float& v : x)
        v = 2.0f * (v - low) / (high - low) - 1.0f;
    return x;
}

fs::path TempFolder()
{
    // The environment variable wins over the system's temporary folder. The folder is kept between
    // runs, so the tests write their files anew each time.
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    fs::path p = fs::path(root ? root : fs::temp_directory_path().string()) / "hxseq-cycles";
    fs::create_directories(p);
    return p;
}

} // namespace

// Calls ShapeProfile directly with centre, bias, spread and the fundamental's boost, in that
// order. Centres are written as n / 31 because the 32 harmonics have the indices 0 to 31.
TEST(HarmonicProfiles, ShapeFollowsTheFourEvolutionParameters)
{
    auto store = std::make_unique<HarmonicProfiles>();
    HarmonicProfiles::Profile p;

    // No spread: the centre alone, and the fundamental's boost (clamped).
    store->ShapeProfile(p, 10.0f / 31.0f, 0.5f, 0.0f, 1.5f);
    for (uint32_t h = 0; h < 32; ++h)
        EXPECT_FLOAT_EQ(p[h], h == 0 || h == 10 ? 1.0f : 0.0f) << h;
    store->ShapeProfile(p, 10.0f / 31.0f, 0.5f, 0.0f, 0.25f);
    // With the centre on harmonic 10 and no spread, nothing but the boost reaches the fundamental,
    // so 0.25 comes through unchanged.
    EXPECT_FLOAT_EQ(p[0], 0.25f);

    // A centre on the fundamental spreads upwards only, on harmonic 31
    // downwards only; the bias weighs the two sides.
    const struct {
        float centre, bias;
        bool below, above;
    } cases[] = {{0.0f, 0.5f, false, true},
                 {1.0f, 0.5f, true, false},
                 {0.5f, 0.0f, true, false},
                 {0.5f, 1.0f, false, true},
                 {0.5f, 0.5f, true, true}};
    for (const auto& c : cases) {
        store->ShapeProfile(p, c.centre, c.bias, 0.5f, 0.0f);
        // A centre between two harmonics is cut down to the lower one: 0.5 gives 15.5 and so
        // harmonic 15, which must still be at full level. At centre 0 the fundamental is 1
        // although its boost is 0.
        const int i0 = static_cast<int>(31.0f * c.centre);
        EXPECT_EQ(p[i0], 1.0f);
        // Harmonic 0 has no neighbour below and harmonic 31 none above, so the two guards keep the
        // index inside the profile.
        if (i0 > 1) {
            EXPECT_EQ(p[i0 - 1] > 0.0f, c.below) << c.centre << " " << c.bias;
        }
        if (i0 < 31) {
            EXPECT_EQ(p[i0 + 1] > 0.0f, c.above) << c.centre << " " << c.bias;
        }
    }
    // Centre 15.5: harmonics 14 and 17 lie at the same distance.
    store->ShapeProfile(p, 15.5f / 31.0f, 0.5f, 0.5f, 0.0f);
    // Both are 1.5 away from the centre and the bias of 0.5 favours neither side. Harmonic 13, at
    // a distance of 2.5, must be weaker than 14.
    EXPECT_NEAR(p[14], p[17], 1e-6f);
    EXPECT_GT(p[14], p[13]);
}

TEST(HarmonicProfiles, WaveOfACentreAloneIsItsCycleAndFollowsTheVoiceTable)
{
    auto store = std::make_unique<HarmonicProfiles>();
    VoiceParams voice;
    HarmonicsProfileNotifier& n = store->VoiceNotifier(0);
    // The notifier needs its voice before the first change arrives, as ComputeProfile takes the
    // cycle table from the observed voice. A change only marks the profile as out of date; the
    // wave is worked out in ComputeProfile, which also clears the mark.
    n.SetObservedVoice(&voice);
    n.OnParameterChanged(55, 5.0f / 31.0f); // centre on harmonic index 5: cycle 6
    n.OnParameterChanged(56, 0.0f);         // no spread
    ASSERT_TRUE(n.NeedsUpdate());
    n.ComputeProfile();
    EXPECT_FALSE(n.NeedsUpdate());
    std::vector<float> expected(128);
    for (uint32_t t = 0; t < 128; ++t)
        expected[t] = static_cast<float>(std::sin(2.0 * kPi * 6 * t / 128));
    // Waves are stored scaled to -1..1, so the expected sine goes through the same scaling. Six
    // periods in 128 samples already touch both ends, -1 at t = 16 and 1 at t = 48.
    expected = Normalised(expected);
    for (uint32_t t = 0; t < 128; ++t)
        ASSERT_NEAR(store->VoiceWave(0)[t], expected[t], 1e-5f) << t;

    // Only a change, or the update request, asks for a new computation.
    n.OnParameterChanged(56, 0.0f);
    EXPECT_FALSE(n.NeedsUpdate());
    n.OnParameterChanged(37, 0.5f);
    EXPECT_FALSE(n.NeedsUpdate());
    n.OnParameterChanged(37, 1.0f);
    EXPECT_TRUE(n.NeedsUpdate());

    // The voice's own cycles: a ramp in place of cycle 6.
    voice.GetHarmonicCycles().assign(4096, 0.0f);
    // A table holds 32 cycles of 128 samples, one after the other, so harmonic index 5 starts at 5
    // * 128. The ramp from 0 to 127 is scaled to -1..1, which puts the ends at exactly those
    // values.
    for (uint32_t t = 0; t < 128; ++t)
        voice.GetHarmonicCycles()[5 * 128 + t] = static_cast<float>(t);
    n.ComputeProfile();
    EXPECT_NEAR(store->VoiceWave(0)[0], -1.0f, 1e-6f);
    EXPECT_NEAR(store->VoiceWave(0)[127], 1.0f, 1e-6f);
    // A table of silence (a basis that could not be read) counts as none.
    std::fill(voice.GetHarmonicCycles().begin(), voice.GetHarmonicCycles().end(), 0.0f);
    // No parameter has changed since the last computation, so this also shows that ComputeProfile
    // works whether or not an update is pending. At sample 32 the ramp would give about -0.5,
    // while the sine gives 0.
    n.ComputeProfile();
    EXPECT_NEAR(store->VoiceWave(0)[32], expected[32], 1e-5f);
}

TEST(HarmonicCycles, ShippedBasisResolvesAndUnreadableOnesFallBackToTheSines)
{
    const auto& sines = HarmonicCycles::BuiltIn();
    // Row 2 is the third harmonic; its sample 16 lies at 3 * 16 / 128 = 0.375 of a turn, where the
    // sine is about 0.707.
    EXPECT_NEAR(sines[128 * 2 + 16], std::sin(2.0 * kPi * 3 * 16 / 128), 1e-6);

    const std::string path = HarmonicCycles::Resolve(HarmonicCycles::kSineFile);
    ASSERT_FALSE(path.empty()) << "the build lays out HarmonicCycles/Sine.wav";
    // Names with a backslash must lead to the same file as names with a slash.
    EXPECT_EQ(HarmonicCycles::Resolve("HarmonicCycles\\Sine.wav"), path);
    std::vector<float> table;
    ASSERT_TRUE(HarmonicCycles::Load(HarmonicCycles::kSineFile, table));
    ASSERT_EQ(table.size(), 4096u);
    // Compared for exact equality: the shipped file has to hold the same floats as the built-in
    // table, so that it makes no difference to the sound which of the two is used.
    for (size_t i = 0; i < table.size(); ++i)
        ASSERT_EQ(table[i], sines[i]) << i;

    EXPECT_TRUE(HarmonicCycles::Resolve("../HarmonicCycles/Sine.wav").empty()) << "stays in its folder";
    EXPECT_TRUE(HarmonicCycles::Resolve("HarmonicCycles/../../x.wav").empty());

    // Missing, corrupt, silent or of a foreign format: the sines.
    const fs::path folder = TempFolder();
    const fs::path corrupt = folder / "corrupt.wav";
    std::ofstream(corrupt, std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt \x40\0\0\0garbage";
    const fs::path silent = folder / "silent.wav";
    const std::vector<float> zeros(4096, 0.0f);
    // This file is written correctly and can be read, so its silence is the only reason left for
    // Load to refuse it.
    ASSERT_TRUE(HarmonicCycles::WriteTable(silent.string(), zeros.data(), zeros.size(), 44100));
    for (const std::string& name : {std::string("HarmonicCycles/Missing.wav"), corrupt.string(), silent.string()}) {
        // The vector starts with the wrong size and a value no sine reaches, which shows that a
        // failed Load still replaces the whole table. Entry 200 is sample 72 of the second cycle,
        // about 0.707, so a table of zeros would not pass.
        std::vector<float> t(7, 3.0f);
        EXPECT_FALSE(HarmonicCycles::Load(name, t)) << name;
        ASSERT_EQ(t.size(), 4096u) << name;
        EXPECT_EQ(t[200], sines[200]) << name;
    }

    // A stereo 16-bit file gives its left channel.
    const fs::path stereo = folder / "stereo16.wav";
    {
        std::ofstream f(stereo, std::ios::binary);
        // Both helpers write a number's bytes as they lie in memory. WAV fields are little-endian,
        // so the file comes out right on a little-endian machine.
        auto u32 = [&f](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&f](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        // The RIFF size counts everything after itself: 36 bytes of headers and 8 frames of 4
        // bytes, 68 in all.
        u32(36 + 8 * 4);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(44100);
        u32(44100 * 4);
        u16(4);
        u16(16);
        f.write("data", 4);
        u32(8 * 4);
        for (int i = 0; i < 8; ++i) {
            // The left channel climbs in steps of 4096 up to 28672, which still fits 16 bits. The
            // right one stays at full negative, so a mix of the channels or a swap would show at
            // once.
            u16(static_cast<uint16_t>(static_cast<int16_t>(i * 4096)));
            u16(static_cast<uint16_t>(static_cast<int16_t>(-32768)));
        }
    }
    std::vector<float> t;
    ASSERT_TRUE(HarmonicCycles::ReadTable(stereo.string(), t));
    // Frame 3 holds 12288, and 12288 / 32768 is 0.375. Entry 8 lies behind the last frame of the
    // file and must read as silence.
    EXPECT_FLOAT_EQ(t[3], 3.0f * 4096.0f / 32768.0f);
    EXPECT_EQ(t[8], 0.0f);
}

TEST(TimeSynthesis, CycleLevelsSimplificationAndRendering)
{
    float cycle[128], w[32] = {};
    for (int n = 0; n < 128; ++n)
        cycle[n] =
            static_cast<float>(0.6 * std::sin(2.0 * kPi * 3 * n / 128) + 0.25 * std::cos(2.0 * kPi * 7 * n / 128));
    // Harmonic n lands in w[n - 1]. The seventh is a cosine, so its level must come from the
    // magnitude alone, whatever the phase.
    TimeSynthesis::AnalyseCycle(cycle, w);
    EXPECT_NEAR(w[2], LevelOf(0.6), 1e-6f);
    EXPECT_NEAR(w[6], LevelOf(0.25), 1e-6f);
    EXPECT_NEAR(w[0], 0.0f, 1e-6f);

    // A constant envelope keeps its two ends; a zigzag keeps everything at
    // the first tolerance.
    EXPECT_EQ(TimeSynthesis::Simplify(std::vector<float>(9, 0.3f), 0.01f), (std::vector<uint32_t>{0, 8}));
    std::vector<float> zigzag(200);
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = i % 2 ? 0.8f : 0.0f;
    // Simplify returns the indices of the points to keep. No point of the zigzag lies on the line
    // between its neighbours, so none can go.
    EXPECT_EQ(TimeSynthesis::Simplify(zigzag, 0.01f).size(), 200u);
    const std::vector<float> corner = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // Point 1 lies on the flat line from 0 to 2 and is dropped. Points 2 and 3 carry the jump, and
    // 4 stays as the end.
    EXPECT_EQ(TimeSynthesis::Simplify(corner, 0.01f), (std::vector<uint32_t>{0, 2, 3, 4}));

    // Points (0, 1) and (0.5, 0) over four segments.
    VoiceParams voice;
    float* p = voice.GetPoints(4);
    p[0] = 0.0f;
    p[1] = 1.0f;
    p[2] = 0.5f;
    p[3] = 0.0f;
    // Points are stored as pairs of time and level. The slot holds the index of the last point,
    // not the number of points, so 1 means two.
    voice.SetPlainValueSilently(VoiceSlot::kLastActivePoint + 4, 1.0f);
    // The fill of -1 can't be a rendered weight, so a cell that was not written stays
    // recognisable.
    std::vector<float> weights(4 * 32, -1.0f);
    TimeSynthesis::RenderHarmonic(voice, 4, 4, weights);
    EXPECT_FLOAT_EQ(weights[0 * 32 + 4], 1.0f);
    // Segment 1 of 4 starts at time 0.25, halfway down, at level 0.5. Turned back into an
    // amplitude that is (256^0.5 - 1) / 255 = 15 / 255, not one half.
    EXPECT_FLOAT_EQ(weights[1 * 32 + 4], 15.0f / 255.0f);
    EXPECT_FLOAT_EQ(weights[2 * 32 + 4], 0.0f);
    // Segment 3 lies after the last point and holds that point's level.
    EXPECT_FLOAT_EQ(weights[3 * 32 + 4], 0.0f);
    EXPECT_EQ(weights[3 * 32 + 5], -1.0f) << "other harmonics untouched";
    // Levels outside 0..1 or not numbers stay within the byte.
    p[1] = 7.0f;
    p[3] = std::nanf("");
    TimeSynthesis::RenderHarmonic(voice, 4, 4, weights);
    EXPECT_FLOAT_EQ(weights[4], 1.0f);
    EXPECT_FLOAT_EQ(weights[3 * 32 + 4], 0.0f);
}

TEST(TimeSynthesis, RescaleTimesCutsAtTheEnd)
{
    VoiceParams voice;
    float* p = voice.GetPoints(0);
    const float times[] = {0.0f, 0.4f, 0.8f};
    const float levels[] = {0.2f, 0.6f, 1.0f};
    for (int j = 0; j < 3; ++j) {
        p[2 * j] = times[j];
        p[2 * j + 1] = levels[j];
    }
    voice.SetPlainValueSilently(VoiceSlot::kLastActivePoint, 2.0f);
    float* q = voice.GetPoints(1);
    q[0] = 0.0f;
    q[2] = 0.25f;
    voice.SetPlainValueSilently(VoiceSlot::kLastActivePoint + 1, 1.0f);
    // The times 0, 0.4 and 0.8 become 0, 0.8 and 1.6. The last one is cut to 1, a quarter of the
    // way from 0.8 to 1.6, so its level becomes 0.7, a quarter of the way from 0.6 to 1.
    TimeSynthesis::RescaleTimes(voice, 2.0f);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 0.8f);
    EXPECT_FLOAT_EQ(p[4], 1.0f);
    EXPECT_FLOAT_EQ(p[5], 0.6f + 0.4f * 0.25f) << "between its neighbours";
    EXPECT_EQ(voice.GetParameterValue(VoiceSlot::kLastActivePoint), 2.0f);
    EXPECT_FLOAT_EQ(q[2], 0.5f) << "within the end: only scaled";
    EXPECT_EQ(voice.GetParameterValue(VoiceSlot::kLastActivePoint + 1), 1.0f);

    // Four points at 0, 0.3, 0.6, 0.9 doubled: the envelope ends at the third.
    for (int j = 0; j < 4; ++j)
        p[2 * j] = 0.3f * j;
    voice.SetPlainValueSilently(VoiceSlot::kLastActivePoint, 3.0f);
    TimeSynthesis::RescaleTimes(voice, 2.0f);
    // The doubled times are 0, 0.6, 1.2 and 1.8. The first point past the end is moved to 1 and
    // closes the envelope, and the fourth is dropped, so the last index falls from 3 to 2.
    EXPECT_EQ(voice.GetParameterValue(VoiceSlot::kLastActivePoint), 2.0f);
    EXPECT_FLOAT_EQ(p[4], 1.0f);
}

namespace {

// A voice whose left sample holds `segments` segments of harmonic 1 at the
// amplitude amp(s), and harmonic 4 at 0.25 throughout.
void FillSample(VoiceParams& voice, uint32_t segments, double (*amp)(uint32_t))
{
    auto& left = voice.GetLeftSample();
    // One segment is one cycle of 128 samples, so harmonic 1 has exactly one period in it and each
    // segment can be analysed alone.
    left.assign(static_cast<size_t>(segments) * 128, 0.0f);
    for (uint32_t s = 0; s < segments; ++s)
        for (uint32_t n = 0; n < 128; ++n)
            left[s * 128 + n] =
                static_cast<float>(amp(s) * std::sin(2.0 * kPi * n / 128) + 0.25 * std::sin(2.0 * kPi * 4 * n / 128));
}

} // namespace

TEST(TimeSynthesis, AnalyseBuildsBreakpointsAndResynthesises)
{
    VoiceParams voice;
    FillSample(voice, 16, [](uint32_t) { return 0.6; });
    std::vector<float> computed, weights;
    TimeSynthesis::Analyse(voice, computed, weights);
    ASSERT_EQ(voice.GetComputedSample().size(), 16u * 128);
    ASSERT_EQ(voice.GetHarmonicWeights().size(), 16u * 32);

    // Constant envelopes: two points each, at the first and last segment.
    const float y = LevelOf(0.6);
    EXPECT_EQ(voice.GetParameterValue(VoiceSlot::kLastActivePoint), 1.0f);
    const float* p = voice.GetPoints(0);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    EXPECT_NEAR(p[1], y, 1e-6f);
    // A point's time is its segment's start divided by the segment count, so the last of 16 sits
    // at 15 / 16 and not at 1.
    EXPECT_FLOAT_EQ(p[2], 15.0f / 16.0f);
    EXPECT_NEAR(p[3], y, 1e-6f);
    EXPECT_NEAR(voice.GetPoints(3)[1], LevelOf(0.25), 1e-6f);

    // The computed sample sums the rendered amplitudes of the sines.
    const double a1 = TimeSynthesis::Amplitude(y), a4 = TimeSynthesis::Amplitude(LevelOf(0.25));
    // Levels go through a byte, so amplitudes come back rounded: 0.25 returns as 64 / 255, about
    // 0.251. The expected samples below therefore use Amplitude and not the numbers given to
    // FillSample.
    EXPECT_NEAR(a1, 0.6, 0.01);
    // The odd step of 37 takes a different position within the cycle at every check, as well as
    // moving through all the segments.
    for (uint32_t i = 0; i < 16 * 128; i += 37) {
        const double n = i % 128;
        const double expected = a1 * std::sin(2.0 * kPi * n / 128) + a4 * std::sin(2.0 * kPi * 4 * n / 128);
        ASSERT_NEAR(voice.GetComputedSample()[i], expected, 1e-5) << i;
    }

    // "AnalyseFilter" 7 smooths each segment towards the one before by 1/128.
    VoiceParams slow;
    slow.SetParameter(VoiceSlot::kAnalyseFilter, 1.0f);
    ASSERT_EQ(slow.GetStep(VoiceSlot::kAnalyseFilter), 7);
    // The first segment is silent, so the smoothed level starts at 0 and has 19 segments to rise.
    // It covers 1 - (127 / 128)^19, about 14 percent of the way to y.
    FillSample(slow, 20, [](uint32_t s) { return s == 0 ? 0.0 : 0.6; });
    TimeSynthesis::Analyse(slow, computed, weights);
    const uint32_t last = static_cast<uint32_t>(slow.GetParameterValue(VoiceSlot::kLastActivePoint));
    EXPECT_NEAR(slow.GetPoints(0)[2 * last + 1], y * (1.0 - std::pow(127.0 / 128.0, 19)), 1e-4);
}

TEST(TimeSynthesis, EnvelopesBeyondTheStoreAreSimplifiedFurther)
{
    // 300 segments whose fundamental comes and goes: 300 points at the first
    // tolerance, fewer than 127 in the end.
    VoiceParams voice;
    FillSample(voice, 300, [](uint32_t s) { return s % 2 ? 0.5 : 0.0; });
    std::vector<float> computed, weights;
    TimeSynthesis::Analyse(voice, computed, weights);
    const float n = voice.GetParameterValue(VoiceSlot::kLastActivePoint);
    EXPECT_GE(n, 1.0f);
    // The slot holds an index, so 125 allows 126 points.
    EXPECT_LE(n, 125.0f);
    const float* p = voice.GetPoints(0);
    // However many points are dropped, the remaining times must keep rising, with no two alike.
    for (uint32_t j = 1; j <= static_cast<uint32_t>(n); ++j)
        EXPECT_GT(p[2 * j], p[2 * (j - 1)]) << j;
    // Fewer breakpoints don't shorten the result: every segment is still rendered.
    EXPECT_EQ(voice.GetComputedSample().size(), 300u * 128);
}

// Analysed in the engine's voice, the computed sample is shown through the
// voice's sample view and plays in time-synthesis mode.
TEST(TimeSynthesis, AnalysedVoicePublishesAndPlaysItsComputedSample)
{
    Palmyre engine;
    engine.Prepare(44100.0f, kEngineBlock);
    ASSERT_TRUE(engine.SetParameter(Id::kPresetLoading, 1.0f));
    ASSERT_TRUE(engine.SetParameter(Id::kPresetLoading, 0.0f));
    VoiceParams& vp = engine.GetVoiceParams(0);
    FillSample(vp, 64, [](uint32_t) { return 0.5; });
    std::vector<float> computed, weights;
    TimeSynthesis::Analyse(vp, computed, weights);
    // The checks below compare addresses, not contents, so the computed sample must not be rebuilt
    // after this line.
    const float* samples = vp.GetComputedSample().data();
    for (const auto& [slot, value] :
         std::initializer_list<std::pair<uint32_t, float>>{{VoiceSlot::kEditMode, 0.5f},
                                                           {VoiceSlot::kHighNote, 1.0f},
                                                           {VoiceSlot::kLoopActive, 1.0f},
                                                           {VoiceSlot::kLevel, kLevelCentre},
                                                           {VoiceSlot::kFilterCutoff, 1.0f}})
        ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, slot), value));
    ASSERT_EQ(vp.GetStep(VoiceSlot::kEditMode), 1);
    ASSERT_TRUE(engine.SetParameter(Id::kMixer, kLevelCentre));
    ASSERT_TRUE(engine.SetParameter(Id::kMasterVolume, kLevelCentre));
    // Empties the output first, so that a sample update found below can only come from the
    // kGUILoaded change.
    engine.ClearOutputData();
    ASSERT_TRUE(engine.SetParameter(Id::kGUILoaded, 1.0f));
    bool shown = false;
    for (uint64_t i = 0; i < engine.GetOutputDataCount(); ++i)
        shown = shown || engine.GetOutputData()[i].mId == Id::kSampleUpdate;
    EXPECT_TRUE(shown);
    EXPECT_EQ(engine.GetSampleView(0).samples, samples);
    EXPECT_EQ(engine.GetSampleView(0).count, 64 * 128);

    // The voice now plays: its poly voices are built on the worker first.
    ASSERT_TRUE(engine.FinishPreparation(5000));
    ASSERT_TRUE(engine.HandleMidiEvent(0x90, 60, 100));
    // The note takes its poly voice inside HandleMidiEvent, so it can be checked before any block
    // has run.
    ASSERT_TRUE(engine.GetPolyVoice(0).params.active);
    EXPECT_EQ(engine.GetPolyVoice(0).players[0].GetSpanData(), samples) << "the player reads the computed sample";
    std::vector<float> left(32), right(32);
    float* outputs[2] = {left.data(), right.data()};
    double energy = 0.0;
    for (int b = 0; b < 400; ++b) {
        Norvane::dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.frames = 32;
        engine.Process(block);
        engine.ClearOutputParameters();
        engine.ClearOutputData();
        // Leaves out the first 300 blocks, about 0.2 seconds, so the energy measures the sustained
        // sound and not only its start. The sum is then divided by the 100 * 32 samples that were
        // counted.
        if (b >= 300)
            for (float v : left)
                energy += static_cast<double>(v) * v;
    }
    EXPECT_GT(energy / (100 * 32), 1e-4) << "the computed sample sounds";
}

// In harmonic-wave mode a note plays its poly voice's wave of the profile,
// computed on the audio thread without allocating.
TEST(HarmonicProfiles, HarmonicWaveVoicePlaysItsProfile)
{
    Palmyre engine;
    engine.Prepare(44100.0f, kEngineBlock);
    ASSERT_TRUE(engine.SetParameter(Id::kPresetLoading, 1.0f));
    ASSERT_TRUE(engine.SetParameter(Id::kPresetLoading, 0.0f));
    for (const auto& [slot, value] :
         std::initializer_list<std::pair<uint32_t, float>>{{VoiceSlot::kEditMode, 1.0f},
                                                           {VoiceSlot::kHighNote, 1.0f},
                                                           {VoiceSlot::kEvoCenter, 3.5f / 31.0f},
                                                           {VoiceSlot::kEvoSpread, 0.0f},
                                                           {VoiceSlot::kLevel, kLevelCentre},
                                                           {VoiceSlot::kFilterCutoff, 1.0f}})
        ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, slot), value));
    ASSERT_EQ(engine.GetVoiceParams(0).GetStep(VoiceSlot::kEditMode), 2);
    ASSERT_TRUE(engine.SetParameter(Id::kMixer, kLevelCentre));
    ASSERT_TRUE(engine.SetParameter(Id::kMasterVolume, kLevelCentre));
    std::vector<float> left(32), right(32);
    float* outputs[2] = {left.data(), right.data()};
    // Runs the given number of blocks, clears the outputs after each as a host would, and returns
    // the mean square of the left channel.
    auto run = [&](int blocks) {
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b) {
            Norvane::dsp::BlockContext block;
            block.outputs = outputs;
            block.numOutputs = 2;
            block.frames = 32;
            engine.Process(block);
            engine.ClearOutputParameters();
            engine.ClearOutputData();
            for (float v : left)
                energy += static_cast<double>(v) * v;
        }
        return energy / (blocks * 32);
    };
    // The voice now plays: its poly voices are built on the worker first.
    ASSERT_TRUE(engine.FinishPreparation(5000));
    run(4);
    double energy = 0.0;
    {
        // The buffers and the earlier blocks lie outside the guard, so it counts just the note-on
        // and the 300 blocks after it. The counts are read while it is still alive.
        halvextest::RealTimeGuard guard;
        engine.HandleMidiEvent(0x90, 60, 100);
        energy = run(300);
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    const auto& wave = engine.GetProfiles().PolyWave(0);
    for (uint32_t t = 0; t < 128; ++t)
        ASSERT_NEAR(wave[t], HarmonicCycles::BuiltIn()[3 * 128 + t], 1e-5f) << "cycle 4, already within -1..1";
    EXPECT_GT(energy, 1e-4) << "the wave sounds";
    // The screen's feedback shows the followed poly voice's profile.
    float value = -1.0f;
    // The centre of 3.5 / 31 is cut down to harmonic 3; the half keeps rounding away from the
    // border between two harmonics.
    for (uint32_t h = 0; h < 32; ++h)
        EXPECT_EQ(engine.GetParameter(Id::kProfileFeedback + h), h == 3 ? 1.0f : 0.0f) << h;

    // With the note over, the voice's own wave of the new profile is shown.
    engine.HandleMidiEvent(0x80, 60, 0);
    ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, VoiceSlot::kEvoCenter), 7.5f / 31.0f));
    // Gives the released note 400 blocks, about 0.3 seconds, to fade out. The poly voice must be
    // gone before the view turns to the voice's own wave.
    run(400);
    ASSERT_EQ(engine.GetVoiceChannel(0).currentPolyVoice, -1);
    const SampleView& shown = engine.GetSampleView(Palmyre::kHarmonicOutputView);
    ASSERT_EQ(shown.count, 128);
    EXPECT_EQ(shown.samples, engine.GetProfiles().VoiceWave(0).data());
    for (uint32_t t = 0; t < 128; t += 9)
        ASSERT_NEAR(shown.samples[t], HarmonicCycles::BuiltIn()[7 * 128 + t], 1e-5f) << t;
    value = engine.GetParameter(Id::kProfileFeedback + 7);
    EXPECT_EQ(value, 1.0f);

    // Poly voices given up take their waves with them; built again, each
    // computes the wave of the voice's profile before it plays.
    const auto settle = [&] {
        // An ASSERT in a lambda leaves only the lambda, so after a failure here the test itself
        // goes on.
        ASSERT_TRUE(engine.FinishPreparation(5000));
        run(4);
    };
    ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, VoiceSlot::kPoly), 1.0f));
    settle();
    ASSERT_EQ(engine.GetPolyVoiceCapacity(0), 32u);
    ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, VoiceSlot::kPoly), 0.0f));
    settle();
    ASSERT_EQ(engine.GetPolyVoiceCapacity(0), 2u);
    EXPECT_FALSE(engine.HasPolyVoice(2));
    // The centre moves back while the poly voices from 2 up don't exist. Their earlier waves
    // belonged to harmonic 7, so a wave left over from then would fail the comparison below.
    ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, VoiceSlot::kEvoCenter), 3.5f / 31.0f));
    ASSERT_TRUE(engine.SetParameter(VoiceParamId(0, VoiceSlot::kPoly), 1.0f));
    settle();
    // Three notes are needed: two could fit on poly voices 0 and 1, which were never given up.
    for (uint8_t note : {60, 64, 67})
        engine.HandleMidiEvent(0x90, note, 100);
    run(50);
    uint32_t checked = 0;
    for (uint32_t p = 2; p < 32; ++p) {
        if (!engine.HasPolyVoice(p) || !engine.GetPolyVoice(p).params.active)
            continue;
        ++checked;
        const auto& rebuilt = engine.GetProfiles().PolyWave(p);
        for (uint32_t t = 0; t < 128; t += 9)
            ASSERT_NEAR(rebuilt[t], HarmonicCycles::BuiltIn()[3 * 128 + t], 1e-5f) << p << " " << t;
    }
    // Without this count the loop would also pass if no rebuilt poly voice had been active.
    EXPECT_GT(checked, 0u) << "a note played on a poly voice that was built again";
}

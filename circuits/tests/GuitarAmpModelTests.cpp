#include "GuitarAmpModel.h"
#include "SpringImpulse.h"
#include "SpringResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::circuits;

namespace {

// Full-scale white noise from a fixed generator.
struct Noise {
    uint32_t state = 12345u;
    float operator()()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) * 4.656613e-10f;
    }
};

std::vector<float> RunAmp(GuitarAmpModel& amp, const std::vector<float>& in, float fs)
{
    std::vector<float> out(in.size());
    CircuitBlock record{fs, 32, false};
    for (size_t i = 0; i + 32 <= in.size(); i += 32)
        amp.Process(in.data() + i, out.data() + i, record);
    return out;
}

void SetDefaults(GuitarAmpModel& amp)
{
    const float values[GuitarAmpModel::kNumControls] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f,
                                                        0.5f, 0.5f, 0.0f, 0.8f, 0.0f};
    for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
        amp.Control(i) = values[i];
}

// The tremolo frequency seen in the LDR: rising crossings of its mean.
double LdrFrequency(GuitarAmpModel& amp, float fs, double seconds)
{
    const size_t n = static_cast<size_t>(seconds * fs) / 32 * 32;
    std::vector<float> in(32, 0.0f), out(32);
    std::vector<float> ldr;
    CircuitBlock record{fs, 32, false};
    for (size_t i = 0; i < n; i += 32) {
        amp.Process(in.data(), out.data(), record);
        ldr.push_back(amp.LdrResistance());
    }
    double lo = 1e30, hi = -1e30;
    for (size_t i = ldr.size() / 4; i < ldr.size(); ++i)
        lo = std::min<double>(lo, ldr[i]), hi = std::max<double>(hi, ldr[i]);
    const double mid = 0.5 * (lo + hi);
    std::vector<double> crossings;
    for (size_t i = ldr.size() / 4 + 1; i < ldr.size(); ++i)
        if (ldr[i - 1] >= mid && ldr[i] < mid)
            crossings.push_back(static_cast<double>(i) * 32.0 / fs);
    if (crossings.size() < 3)
        return 0.0;
    return (crossings.size() - 1) / (crossings.back() - crossings.front());
}

} // namespace

TEST(GuitarAmpModel, StableForFullScaleNoiseOverRatesAndControls)
{
    struct Case {
        float fs;
        float control; // every control at this value
        float axis;
    };
    const Case cases[] = {{11025, 0.0f, 0}, {11025, 1.0f, 1}, {44100, 0.0f, 1},  {44100, 1.0f, 0},  {44100, 0.5f, 0},
                          {96000, 1.0f, 1}, {96000, 0.3f, 0}, {192000, 0.0f, 0}, {192000, 1.0f, 1}, {192000, 0.7f, 0}};
    for (const Case& c : cases) {
        auto amp = std::make_unique<GuitarAmpModel>();
        amp->SetSampleRate(c.fs);
        for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
            amp->Control(i) = c.control;
        amp->Control(GuitarAmpModel::kOnAxis) = c.axis;
        Noise noise;
        std::vector<float> in(static_cast<size_t>(c.fs) / 32 * 32);
        for (float& v : in)
            v = noise();
        const auto out = RunAmp(*amp, in, c.fs);
        // The controls start where they are set, so the onset of full-scale
        // noise meets every gain at once: its first 10 ms may kick higher
        // than what follows, and neither runs away.
        const size_t onset = static_cast<size_t>(0.01f * c.fs);
        float peak = 0.0f, onsetPeak = 0.0f;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i])) << c.fs << " " << c.control;
            (i < onset ? onsetPeak : peak) = std::max(i < onset ? onsetPeak : peak, std::fabs(out[i]));
        }
        EXPECT_LT(peak, 100.0f) << c.fs << " " << c.control;
        EXPECT_LT(onsetPeak, 1000.0f) << c.fs << " " << c.control;
    }
}

TEST(GuitarAmpModel, PartialUpdateWithUnchangedControlsChangesNothing)
{
    const float fs = 48000.0f;
    GuitarAmpModel a, b;
    for (auto* amp : {&a, &b}) {
        amp->SetSampleRate(fs);
        SetDefaults(*amp);
    }
    Noise noise;
    std::vector<float> settle(24000), in(9600);
    for (float& v : settle)
        v = 0.3f * noise();
    for (float& v : in)
        v = 0.3f * noise();
    RunAmp(a, settle, fs);
    RunAmp(b, settle, fs);
    for (int i = 0; i < 5; ++i)
        b.UpdateParameters(false);
    const auto outA = RunAmp(a, in, fs);
    const auto outB = RunAmp(b, in, fs);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(outA[i], outB[i]) << i;
}

double RmsDb(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += double(x[i]) * x[i];
    return 10.0 * std::log10(e / double(to - from) + 1e-30);
}

// A reset leaves the amplifier warmed up: supplies on, coupling networks
// charged. From cold, the first second was silent or gated (a stage sat in
// saturation while its supply rose) and the networks settling afterwards
// thumped and pulsed with the tremolo at about -37 dB for seconds.
TEST(GuitarAmpModel, AResetLeavesTheAmplifierWarmAndSilent)
{
    struct Case {
        float fs;
        float controls[GuitarAmpModel::kNumControls];
    };
    const Case cases[] = {
        {44100.0f, {0.5f, 0.5f, 0.5f, 0.3f, 0.0f, 0.3f, 0.5f, 0.5f, 0.0f, 0.8f, 0.0f}},
        {22050.0f, {0.1f, 0.9f, 0.2f, 0.95f, 1.0f, 0.7f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {96000.0f, {0.8f, 0.2f, 0.7f, 0.6f, 0.0f, 0.0f, 0.0f, 0.8f, 1.0f, 0.4f, 0.0f}},
    };
    for (const Case& c : cases) {
        auto amp = std::make_unique<GuitarAmpModel>();
        amp->SetSampleRate(c.fs);
        for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
            amp->Control(i) = c.controls[i];
        amp->Reset();
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(amp->SupplyNode(s), GuitarAmpModel::kSupplyVoltage) << c.fs;
        const std::vector<float> silence(static_cast<size_t>(3.0f * c.fs) / 32 * 32, 0.0f);
        const auto out = RunAmp(*amp, silence, c.fs);
        const size_t tenth = static_cast<size_t>(0.1f * c.fs);
        // What is left: the controls and the tremolo's lamp taking their
        // places in the first tenth, then the tremolo's steady tick.
        EXPECT_LT(RmsDb(out, 0, tenth), -65.0) << c.fs;
        for (size_t from = tenth; from + tenth <= out.size(); from += tenth)
            ASSERT_LT(RmsDb(out, from, from + tenth), -100.0) << c.fs << " at " << double(from) / c.fs << " s";
    }
}

// A note at the first sample after a reset sounds as it does seconds later,
// and a soft note keeps its proportion to a loud one (from cold, the soft one
// came out about 80 dB lower).
TEST(GuitarAmpModel, NotesFromTheFirstSampleSoundAsTheyDoLater)
{
    const float fs = 48000.0f;
    const size_t note = 4800;
    auto level = [&](float amplitude, size_t delay) {
        GuitarAmpModel amp;
        amp.SetSampleRate(fs);
        SetDefaults(amp);
        amp.Control(GuitarAmpModel::kIntensity) = 0.0f;
        amp.Control(GuitarAmpModel::kReverbLevel) = 0.0f;
        amp.Reset();
        std::vector<float> in(delay + note, 0.0f);
        for (size_t i = 0; i < note; ++i)
            in[delay + i] = amplitude * std::sin(6.2831853f * 220.0f * float(i) / fs);
        return RmsDb(RunAmp(amp, in, fs), delay, delay + note);
    };
    for (float amplitude : {0.003f, 0.03f}) {
        const double first = level(amplitude, 0), later = level(amplitude, 3 * 48000);
        EXPECT_NEAR(first, later, 0.5) << amplitude;
    }
    EXPECT_NEAR(level(0.03f, 0) - level(0.003f, 0), 20.0, 2.0);
}

TEST(GuitarAmpModel, SwitchedControlsRampOverATenthOfASecond)
{
    struct Case {
        int control;
        float from, to;
    };
    const float fs = 48000.0f;
    const int updates = static_cast<int>(std::ceil(0.1 * fs / 32));
    for (const Case c : {Case{GuitarAmpModel::kBright, 0, 1}, Case{GuitarAmpModel::kMvPulled, 0, 1},
                         Case{GuitarAmpModel::kBright, 1, 0}}) {
        GuitarAmpModel amp;
        amp.SetSampleRate(fs);
        amp.Control(c.control) = c.from;
        for (int i = 0; i < updates + 2; ++i)
            amp.UpdateParameters(false);
        ASSERT_EQ(amp.WorkingValue(c.control), c.from);
        amp.Control(c.control) = c.to;
        for (int i = 1; i <= updates; ++i) {
            amp.UpdateParameters(false);
            const float expected = i == updates ? c.to : c.from + (c.to - c.from) * i * (320.0f / fs);
            ASSERT_NEAR(amp.WorkingValue(c.control), expected, 1e-5f) << c.control << " update " << i;
        }
    }
}

TEST(GuitarAmpModel, TremoloRateFollowsSpeedAndIntensityZeroSilencesIt)
{
    const float fs = 44100.0f;
    struct Case {
        float speed;
        double hz;
    };
    for (const Case c : {Case{0.0f, 3.5626}, Case{1.0f, 10.976}}) {
        GuitarAmpModel amp;
        amp.SetSampleRate(fs);
        SetDefaults(amp);
        amp.Control(GuitarAmpModel::kSpeed) = c.speed;
        amp.UpdateParameters(false);
        EXPECT_NEAR(amp.TremoloFrequency(), c.hz, 1e-3) << c.speed;
        EXPECT_NEAR(LdrFrequency(amp, fs, 4.0), c.hz, 0.05) << c.speed;
    }
    // At intensity 0 the LDR is out of the signal path: the speed changes nothing.
    Noise noise;
    std::vector<float> in(44100 / 32 * 32);
    for (float& v : in)
        v = 0.2f * noise();
    std::vector<float> outs[2][2];
    for (int intensity = 0; intensity < 2; ++intensity) {
        for (int speed = 0; speed < 2; ++speed) {
            GuitarAmpModel amp;
            amp.SetSampleRate(fs);
            SetDefaults(amp);
            amp.Control(GuitarAmpModel::kIntensity) = static_cast<float>(intensity);
            amp.Control(GuitarAmpModel::kSpeed) = static_cast<float>(speed);
            outs[intensity][speed] = RunAmp(amp, in, fs);
        }
    }
    EXPECT_EQ(outs[0][0], outs[0][1]);
    EXPECT_NE(outs[1][0], outs[1][1]);
}

TEST(GuitarAmpModel, ReverbLevelZeroCutsTheReturn)
{
    GuitarAmpModel amp;
    amp.Control(GuitarAmpModel::kReverbLevel) = 0.0f;
    amp.UpdateParameters(true);
    for (int c : {4, 13, 19})
        EXPECT_EQ(amp.ReverbCoefficient(c), 0.0f) << c;
    amp.Control(GuitarAmpModel::kReverbLevel) = 1.0f;
    for (int i = 0; i < 20; ++i)
        amp.UpdateParameters(false);
    // Level 1 leaves only the 470 kΩ branch too, but with the return connected.
    for (int c : {4, 13})
        EXPECT_NE(amp.ReverbCoefficient(c), 0.0f) << c;
}

TEST(GuitarAmpModel, NegativeDiscriminantLeavesThePlateOpen)
{
    struct Case {
        float vth, rth, supply, grid;
    };
    for (const Case c : {Case{200, 100000, 300, -2000}, Case{50, 30000, 345, -500}, Case{0, 250000, 100, -5000}}) {
        float cathode = 0.0f;
        const float vp = GuitarAmpModel::SolveTriodeForTesting(c.vth, c.rth, c.supply, c.grid, 1500, 44100, cathode);
        const double k = 100000.0 / (c.rth + 100000.0);
        EXPECT_NEAR(vp, k * c.vth + (1 - k) * c.supply, 1e-3) << c.grid;
        EXPECT_EQ(cathode, 0.0f);
    }
    // A positive drive conducts: the plate falls below its open-circuit voltage.
    float cathode = 0.0f;
    const float vp = GuitarAmpModel::SolveTriodeForTesting(0, 100000, 300, 0, 1500, 44100, cathode);
    EXPECT_LT(vp, 150.0f);
}

TEST(GuitarAmpModel, PistonFirsAndDelayLineFollowTheRate)
{
    struct Case {
        float fs;
        int n[3];
    };
    for (const Case c : {Case{44100, {8, 14, 12}}, Case{48000, {8, 15, 14}}, Case{11025, {2, 3, 3}},
                         Case{96000, {17, 31, 28}}, Case{192000, {35, 62, 56}}}) {
        GuitarAmpModel amp;
        amp.SetSampleRate(c.fs);
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(amp.FirHalfLength(f), c.n[f]) << c.fs << " fir " << f;
        // Both read indexes stay inside the line at either end of the axis.
        const double don = 0.0004464005 * c.fs - c.n[1];
        const double doff = 0.00020017383 * c.fs + c.n[0] - c.n[2];
        EXPECT_GE(amp.DelayLineLength(), static_cast<size_t>(std::ceil(std::max(don, doff))) + 1) << c.fs;
    }
}

// The amplifier's gain for a small tone (its level at the tone's own
// frequency, in dB) is the same at every rate: neither the power section's
// loudspeaker nor the microphone's direct path follows the rate.
TEST(GuitarAmpModel, ASmallToneComesOutAtTheSameLevelAtEveryRate)
{
    auto gainDb = [](float fs, float hz, float onAxis) {
        GuitarAmpModel amp;
        amp.SetSampleRate(fs);
        SetDefaults(amp);
        amp.Control(GuitarAmpModel::kReverbLevel) = 0.0f;
        amp.Control(GuitarAmpModel::kIntensity) = 0.0f;
        amp.Control(GuitarAmpModel::kOnAxis) = onAxis;
        const float level = 0.001f;
        std::vector<float> in(static_cast<size_t>(fs) / 32 * 32);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = level * std::sin(6.2831853 * hz * i / fs);
        const auto out = RunAmp(amp, in, fs);
        double re = 0.0, im = 0.0;
        for (size_t i = in.size() / 2; i < in.size(); ++i) {
            re += out[i] * std::cos(6.2831853 * hz * i / fs);
            im += out[i] * std::sin(6.2831853 * hz * i / fs);
        }
        return 20.0 * std::log10(std::hypot(re, im) * 4.0 / in.size() / level);
    };
    for (float onAxis : {0.0f, 1.0f})
        for (float hz : {110.0f, 440.0f, 1760.0f}) {
            const double reference = gainDb(48000.0f, hz, onAxis);
            EXPECT_GT(reference, 10.0) << hz << " Hz, axis " << onAxis;
            for (float fs : {44100.0f, 96000.0f, 192000.0f})
                EXPECT_NEAR(gainDb(fs, hz, onAxis), reference, 0.5) << fs << " Hz, " << hz << " Hz, axis " << onAxis;
        }
}

TEST(GuitarAmpModel, AxisSwitchCrossFadesOverATenthOfASecond)
{
    const float fs = 48000.0f;
    const int updates = static_cast<int>(std::ceil(0.1 * fs / 32));
    GuitarAmpModel amp;
    amp.SetSampleRate(fs);
    SetDefaults(amp);
    amp.Control(GuitarAmpModel::kOnAxis) = 1.0f;
    Noise noise;
    std::vector<float> in(32), out(32);
    CircuitBlock record{fs, 32, false};
    auto block = [&] {
        for (float& v : in)
            v = 0.3f * noise();
        amp.Process(in.data(), out.data(), record);
    };
    for (int i = 0; i < updates + 10; ++i)
        block();
    // Fully on axis: only FIR 2 and set 2 run; the off-axis states stay clear.
    EXPECT_TRUE(amp.FirRunning(1));
    EXPECT_FALSE(amp.FirRunning(0));
    EXPECT_FALSE(amp.FirRunning(2));
    EXPECT_TRUE(amp.AngleSetRunning(1));
    EXPECT_FALSE(amp.AngleSetRunning(0));
    EXPECT_TRUE(amp.OffAxisStatesClear());

    amp.Control(GuitarAmpModel::kOnAxis) = 0.0f;
    for (int i = 1; i <= updates; ++i) {
        block();
        const float o = amp.WorkingValue(GuitarAmpModel::kOnAxis);
        if (i < updates) {
            ASSERT_GT(o, 0.0f) << i;
            ASSERT_TRUE(amp.FirRunning(0) && amp.FirRunning(1) && amp.FirRunning(2)) << i;
        }
    }
    // The last step may be left by rounding to one more update.
    if (amp.WorkingValue(GuitarAmpModel::kOnAxis) != 0.0f) {
        EXPECT_LT(amp.WorkingValue(GuitarAmpModel::kOnAxis), 1e-5f);
        block();
    }
    EXPECT_EQ(amp.WorkingValue(GuitarAmpModel::kOnAxis), 0.0f);
    EXPECT_FALSE(amp.FirRunning(1));
    EXPECT_TRUE(amp.FirRunning(0) && amp.FirRunning(2));
    EXPECT_FALSE(amp.OffAxisStatesClear());
}

TEST(SpringResponse, ResampledOncePerRateWithLengthAndGainOfTheRate)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        const auto response = SpringResponseAt(fs);
        ASSERT_TRUE(response) << fs;
        EXPECT_EQ(response->samples.size(), static_cast<size_t>(std::llround(fs / 44100.0 * 143995.0))) << fs;
        // Shared by every user at that rate.
        EXPECT_EQ(SpringResponseAt(fs).get(), response.get());
        // The energy per unit of time is kept: the sum of squares scales by 44100/fs.
        double energy = 0.0;
        for (float v : response->samples)
            energy += double(v) * v;
        double source = 0.0;
        for (float v : SpringImpulse::kSamples)
            source += double(v) * v;
        EXPECT_NEAR(energy * fs / 44100.0 / source, 1.0, 0.02) << fs;
    }
    EXPECT_EQ(SpringImpulse::kLength, 143995u);
    EXPECT_FALSE(SpringResponseAt(0.0));
}

TEST(GuitarAmpModel, SpringReturnIsHeardOnlyAtThePreparedRate)
{
    const float fs = 48000.0f;
    auto tailEnergy = [&](bool prepare, float reverb, float recordRate) {
        auto amp = std::make_unique<GuitarAmpModel>();
        if (prepare) {
            EXPECT_TRUE(amp->Setup(fs));
        }
        amp->SetSampleRate(fs);
        SetDefaults(*amp);
        amp->Control(GuitarAmpModel::kReverbLevel) = reverb;
        std::vector<float> in(static_cast<size_t>(2.5 * fs), 0.0f);
        // After the supply has settled.
        const size_t start = static_cast<size_t>(1.5 * fs) / 32 * 32;
        for (size_t i = start; i < start + 480; ++i)
            in[i] = 0.5f * std::sin(0.2f * float(i));
        std::vector<float> out(in.size());
        CircuitBlock record{recordRate, 32, false};
        for (size_t i = 0; i + 32 <= in.size(); i += 32)
            amp->Process(in.data() + i, out.data() + i, record);
        double e = 0.0;
        for (size_t i = start + 4800; i < start + 4800 + 24000; ++i)
            e += double(out[i]) * out[i];
        EXPECT_EQ(amp->ReverbActive(), prepare && recordRate == fs);
        return e;
    };
    const double dry = tailEnergy(true, 0.0f, fs);
    const double wet = tailEnergy(true, 0.6f, fs);
    const double unprepared = tailEnergy(false, 0.6f, fs);
    const double otherRate = tailEnergy(true, 0.6f, 96000.0f);
    EXPECT_GT(wet, 10.0 * dry + 1e-12);
    EXPECT_LT(unprepared, wet / 10.0);
    EXPECT_LT(otherRate, wet / 10.0);
}

TEST(GuitarAmpModel, VolumeRaisesTheLevelAndDriveCompressesIt)
{
    const float fs = 48000.0f;
    auto rms = [&](float volume, float level) {
        GuitarAmpModel amp;
        amp.SetSampleRate(fs);
        SetDefaults(amp);
        amp.Control(GuitarAmpModel::kVolume) = volume;
        amp.Control(GuitarAmpModel::kIntensity) = 0.0f;
        std::vector<float> in(4 * 48000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = level * std::sin(6.2831853f * 220.0f * i / fs);
        const auto out = RunAmp(amp, in, fs);
        // After the supply and the coupling networks have settled.
        double s = 0.0, mean = 0.0;
        for (size_t i = 3 * 48000; i < out.size(); ++i)
            s += double(out[i]) * out[i], mean += out[i];
        mean /= 48000.0;
        const double r = std::sqrt(s / 48000.0 - mean * mean);
        return r;
    };
    const double quiet = rms(0.2f, 0.05f), loud = rms(1.0f, 0.05f);
    const double driven = rms(1.0f, 0.5f);
    EXPECT_GT(quiet, 1e-4);
    EXPECT_GT(loud, 2.0 * quiet);
    // Ten times the input gives less than ten times the output: the valves saturate.
    EXPECT_LT(driven, 9.0 * loud);
}

TEST(GuitarAmpModel, StableWhileEveryControlMovesAndQuietAfterwards)
{
    // Controls from a fixed sequence, changed every 0.05 s while full-scale
    // noise plays, then silence: the output stays finite and bounded, and the
    // decaying circuit never leaves subnormal numbers behind.
    uint32_t state = 4242u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    // 22050 and 32000 Hz put corners of the input and output filters above
    // the Nyquist frequency.
    for (float fs : {11025.0f, 22050.0f, 32000.0f, 44100.0f, 96000.0f, 192000.0f}) {
        auto amp = std::make_unique<GuitarAmpModel>();
        amp->SetSampleRate(fs);
        Noise noise;
        CircuitBlock record{fs, 32, false};
        std::vector<float> in(32), out(32);
        const int blocks = static_cast<int>(fs) / 32;
        const int changeEvery = std::max(1, blocks / 20);
        float peak = 0.0f;
        for (int b = 0; b < 2 * blocks; ++b) {
            if (b % changeEvery == 0)
                for (int c = 0; c < GuitarAmpModel::kNumControls; ++c)
                    amp->Control(c) = next();
            for (float& v : in)
                v = noise();
            amp->Process(in.data(), out.data(), record);
            for (float v : out) {
                ASSERT_TRUE(std::isfinite(v)) << fs << " block " << b;
                peak = std::max(peak, std::fabs(v));
            }
        }
        EXPECT_LT(peak, 200.0f) << fs;
        std::fill(in.begin(), in.end(), 0.0f);
        for (int b = 0; b < 3 * blocks; ++b) {
            amp->Process(in.data(), out.data(), record);
            for (float v : out)
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << fs << " block " << b;
        }
    }
}

TEST(GuitarAmpModel, ToneControlsShapeTheirBands)
{
    // Level of a quiet sine at the output, after the circuit has settled.
    auto level = [](int control, float value, float hz) {
        const float fs = 48000.0f;
        GuitarAmpModel amp;
        amp.SetSampleRate(fs);
        SetDefaults(amp);
        amp.Control(GuitarAmpModel::kVolume) = 0.3f;
        amp.Control(GuitarAmpModel::kReverbLevel) = 0.0f;
        amp.Control(GuitarAmpModel::kIntensity) = 0.0f;
        amp.Control(control) = value;
        std::vector<float> in(3 * 48000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0.01f * std::sin(6.2831853 * hz * i / fs);
        const auto out = RunAmp(amp, in, fs);
        double s = 0.0, c = 0.0;
        for (size_t i = 2 * 48000; i < in.size(); ++i) {
            s += out[i] * std::sin(6.2831853 * hz * i / fs);
            c += out[i] * std::cos(6.2831853 * hz * i / fs);
        }
        return std::sqrt(s * s + c * c);
    };
    struct Case {
        int control;
        float hz;
        double atLeast; // level at 1 over level at 0
    };
    const Case cases[] = {{GuitarAmpModel::kBass, 80.0f, 4.0},
                          {GuitarAmpModel::kMid, 400.0f, 2.0},
                          {GuitarAmpModel::kTreble, 3000.0f, 4.0},
                          {GuitarAmpModel::kBright, 3000.0f, 1.5}};
    for (const Case& c : cases)
        EXPECT_GT(level(c.control, 1.0f, c.hz) / level(c.control, 0.0f, c.hz), c.atLeast) << c.control;
}

// No sound without input: the springs and the cabinet stay silent after a
// reset (the circuit settling used to set the springs ringing for 3 s), after
// the controls change with nothing played (a program change), and the
// tremolo's tick after the last note's tail ends in silence instead of a
// floor for ever; the tail of what was played is kept.
TEST(GuitarAmpModel, SilentWithoutInputWhateverItsStateDid)
{
    const float fs = 48000.0f;
    const float reverb[GuitarAmpModel::kNumControls] = {0.05f, 0.6f, 0.6f, 0.35f, 0.0f, 0.45f,
                                                        0.0f,  0.0f, 0.0f, 0.3f,  1.0f};
    const float tremolo[GuitarAmpModel::kNumControls] = {0.05f, 0.6f, 0.6f, 0.4f, 0.0f, 0.15f,
                                                         0.45f, 0.6f, 0.0f, 0.3f, 1.0f};
    auto make = [&](const float* controls) {
        auto amp = std::make_unique<GuitarAmpModel>();
        EXPECT_TRUE(amp->Setup(fs));
        amp->SetSampleRate(fs);
        for (int i = 0; i < GuitarAmpModel::kNumControls; ++i)
            amp->Control(i) = controls[i];
        amp->Reset();
        return amp;
    };
    std::vector<float> burst(9600);
    Noise noise;
    for (float& v : burst)
        v = 0.1f * noise();
    const std::vector<float> silence(static_cast<size_t>(3.0f * fs), 0.0f);
    for (const float* controls : {reverb, tremolo}) {
        // After a reset.
        auto amp = make(controls);
        auto out = RunAmp(*amp, silence, fs);
        EXPECT_EQ(RmsDb(out, 0, out.size()), RmsDb(silence, 0, silence.size()));
        EXPECT_TRUE(amp->Idle());
        // After a note: its tail, then silence once it has passed.
        RunAmp(*amp, burst, fs);
        out = RunAmp(*amp, silence, fs);
        EXPECT_GT(RmsDb(out, size_t(0.5f * fs), size_t(1.0f * fs)), -90.0);
        out = RunAmp(*amp, silence, fs);
        EXPECT_EQ(RmsDb(out, size_t(1.0f * fs), out.size()), RmsDb(silence, 0, silence.size()));
        EXPECT_TRUE(amp->Idle());
    }
    // The tone stack, volume and bright of another program arriving while
    // nothing plays, the tail of a note still sounding in the springs: the
    // settling of the networks before the springs adds nothing to it.
    auto changed = make(tremolo), kept = make(tremolo);
    std::vector<float> tails[2];
    for (int k = 0; k < 2; ++k) {
        GuitarAmpModel& amp = k == 0 ? *changed : *kept;
        RunAmp(amp, burst, fs);
        RunAmp(amp, std::vector<float>(size_t(0.5f * fs), 0.0f), fs);
        if (k == 0)
            for (int i = GuitarAmpModel::kBass; i <= GuitarAmpModel::kBright; ++i)
                amp.Control(i) = 1.0f - amp.Control(i);
        tails[k] = RunAmp(amp, silence, fs);
    }
    std::vector<float> difference(tails[0].size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = tails[0][i] - tails[1][i];
    EXPECT_LT(RmsDb(difference, size_t(0.2f * fs), difference.size()), -100.0);
}

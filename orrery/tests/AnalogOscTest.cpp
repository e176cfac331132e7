#include "VoiceTestKit.h"

#include "voice/AnalogOsc.h"

#include "StepTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct OscFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CAnalogOsc osc;
    OscFixture(float hz, bool saw, bool pulse, bool triangle)
    {
        osc.InitAnalogOsc(0, 1, pool.get());
        osc.SetDriftDepth(0.0f);
        osc.SetFrequency(hz);
        osc.SetSwitches(saw, pulse, triangle);
        osc.Arm();
    }
    std::vector<float> Run(int32_t kind, int samples)
    {
        const float* out = osc.AcquireOscOutput(kind)->buffer->s;
        for (int b = 0; b < 64; ++b) // frequency smoothing and start-up
            osc.RenderAnalogOsc();
        std::vector<float> v;
        while (static_cast<int>(v.size()) < samples) {
            osc.RenderAnalogOsc();
            v.insert(v.end(), out, out + kBlock);
        }
        v.resize(static_cast<size_t>(samples));
        return v;
    }
};

// A frequency component of x[from, from + n), Blackman-Harris windowed
// (sidelobes below -92 dB), normalised so that a unit sine gives 0.5 and a
// constant gives itself at 0 Hz; the phase is that at x[0].
std::complex<double> Phasor(const std::vector<float>& x, double hz, double rate, size_t from = 0, size_t n = 0)
{
    if (n == 0)
        n = x.size() - from;
    std::complex<double> sum = 0.0;
    double wsum = 0.0;
    // The analysing phasor turns by multiplication, renormalised now and then.
    std::complex<double> turn = std::polar(1.0, -2.0 * M_PI * hz * double(from) / rate);
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * hz / rate);
    for (size_t i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        sum += w * x[from + i] * turn;
        wsum += w;
        turn *= step;
        if ((i & 1023) == 1023)
            turn /= std::abs(turn);
    }
    return sum / wsum;
}

double Component(const std::vector<float>& x, double hz, double rate)
{
    return std::abs(Phasor(x, hz, rate));
}

// The fundamental's frequency near `hz`, from how its phase moves between
// the two halves of x (unambiguous within rate / x.size() Hz of `hz`).
double MeasuredFundamental(const std::vector<float>& x, double hz, double rate)
{
    const size_t half = x.size() / 2;
    const std::complex<double> a = Phasor(x, hz, rate, 0, half), b = Phasor(x, hz, rate, half, half);
    return hz + std::arg(b / a) * rate / (2.0 * M_PI * double(half));
}

// The worst component that is no harmonic (an alias folded back from above
// Nyquist), relative to the fundamental, in dB.
double WorstAliasDb(const std::vector<float>& x, double hz, double rate)
{
    const double nyquist = rate / 2.0;
    double worst = 1e-12;
    for (int h = 2; h * hz < 3.0 * rate; ++h) {
        double alias = std::fmod(h * hz, rate);
        if (alias > nyquist)
            alias = rate - alias;
        if (h * hz < nyquist || alias < 20.0 || alias > 0.45 * rate)
            continue;
        worst = std::max(worst, Component(x, alias, rate));
    }
    return 20.0 * std::log10(worst / Component(x, hz, rate));
}

// Frequency from the upward zero crossings of the sine (fractional positions).
double MeasuredPitch(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double at = (i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

} // namespace

// The frequency and the width are clamped; the jitter stops from 1500 Hz.
TEST(AnalogOsc, ClampsAndJitterBands)
{
    struct Case {
        float hz, expectedHz;
        bool jitter;
    };
    const Case cases[] = {{0.01f, 0.1f, true}, {30000.0f, 20000.0f, false}, {1499.0f, 1499.0f, true},
                          {1500.0f, 1500.0f, false}, {440.0f, 440.0f, true}};
    for (const Case& c : cases) {
        OscFixture f(c.hz, true, false, false);
        f.Run(CAnalogOsc::kSaw, kBlock);
        EXPECT_NEAR(f.osc.Frequency(), c.expectedHz, c.expectedHz * 1e-4f);
        EXPECT_EQ(f.osc.JitterDepth() > 0.0f, c.jitter) << c.hz;
    }
    OscFixture f(440.0f, false, true, false);
    Source pwm(kSourceControl, 4.0f);
    f.osc.AddWidthInput(&pwm.signal, 1);
    f.osc.SetWidthAmount(1, 1.0f);
    f.Run(CAnalogOsc::kPulse, kBlock);
    EXPECT_FLOAT_EQ(f.osc.WidthInUse(), 1.0f);
    pwm.Set(-4.0f);
    f.osc.RenderAnalogOsc();
    EXPECT_FLOAT_EQ(f.osc.WidthInUse(), 0.02f);
}

// 44.1 kHz: 512 phases; 48 kHz: 1024; above: 2048, reselected on a change.
// Kind 13 reads its saw steps from a table of its own at 48 kHz and above,
// of the same geometry: a step from 0 to 1 centred in the table.
TEST(AnalogOsc, TableClassFollowsTheRateAndTheKind)
{
    struct Case {
        float rate;
        int32_t phases, entries;
    };
    const Case cases[] = {{44100.0f, 512, 16384}, {48000.0f, 1024, 34950}, {88200.0f, 2048, 52688}, {96000.0f, 2048, 52688}};
    OscFixture f(440.0f, true, false, false);
    EXPECT_EQ(f.osc.TablePhases(), 512);
    for (const Case& c : cases) {
        RateScope scope(c.rate);
        for (const int32_t kind : {11, 13, 15}) {
            f.osc.SetKind(kind);
            f.osc.SampleRateChanged();
            EXPECT_EQ(f.osc.TablePhases(), c.phases) << c.rate;
            const Norvane::Legacy::StepTable& saw = *f.osc.SawTable();
            EXPECT_EQ(saw.oversampling, c.phases);
            EXPECT_EQ(saw.entries, c.entries);
            EXPECT_EQ(&saw == f.osc.PulseTable(), kind != 13 || c.rate <= 44100.0f) << kind << " " << c.rate;
            EXPECT_NEAR(saw.values[0], 0.0f, 1e-3f);
            EXPECT_NEAR(saw.values[saw.length - 1], 1.0f, 1e-3f);
            EXPECT_NEAR(saw.values[saw.centre], 0.5f, 0.01f);
        }
        // Kind 13's softer saw still keeps its aliases 40 dB down.
        OscFixture soft(5000.0f, true, false, false);
        soft.osc.SetKind(13);
        const auto x = soft.Run(CAnalogOsc::kSaw, 16384);
        EXPECT_LT(WorstAliasDb(x, 5000.0, c.rate), -40.0) << c.rate;
    }
}

// In tune over the keyboard (within 1 Hz) at 44.1, 48 and 96 kHz, with the
// pitch sum in semitones.
TEST(AnalogOsc, InTuneOverTheKeyboard)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        RateScope scope(rate);
        for (int note = 21; note <= 108; note += 7) {
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            OscFixture f(static_cast<float>(hz), false, false, false);
            const auto x = f.Run(CAnalogOsc::kSine, static_cast<int>(rate) / 2);
            EXPECT_NEAR(MeasuredPitch(x, rate), hz, 1.0) << rate << " note " << note;
        }
        // The saw's fundamental sits at its frequency too.
        OscFixture f(1000.0f, true, false, false);
        Source fm(kSourceControl, 12.0f);
        f.osc.AddFrequencyInput(&fm.signal, 2);
        f.osc.SetFrequencyAmount(2, 1.0f);
        const auto x = f.Run(CAnalogOsc::kSaw, static_cast<int>(rate) / 2);
        EXPECT_GT(Component(x, 2000.0, rate), 10.0 * Component(x, 1000.0, rate)) << rate;
    }
}

// Frequency modulation reaches the waveforms one block after it arrives.
TEST(AnalogOsc, ModulationReachesTheWaveformsOneBlockLate)
{
    OscFixture f(440.0f, true, false, false);
    Source fm(kSourceControl, 0.0f);
    f.osc.AddFrequencyInput(&fm.signal, 2);
    f.osc.SetFrequencyAmount(2, 1.0f);
    f.Run(CAnalogOsc::kSaw, kBlock);
    EXPECT_NEAR(f.osc.Frequency(), 440.0f, 0.1f);
    fm.Set(12.0f);
    f.osc.RenderAnalogOsc();
    EXPECT_NEAR(f.osc.Frequency(), 440.0f, 0.1f);
    f.osc.RenderAnalogOsc();
    EXPECT_NEAR(f.osc.Frequency(), 880.0f, 0.1f);
}

// Saw and pulse are band-limited: every component that is not a harmonic
// (an alias folded back from above Nyquist) stays 40 dB below the fundamental.
TEST(AnalogOsc, AliasesStay40DbDown)
{
    struct Case {
        float rate, hz;
        int32_t kind;
    };
    const Case cases[] = {{44100.0f, 5000.0f, CAnalogOsc::kSaw},   {44100.0f, 3170.0f, CAnalogOsc::kPulse},
                          {48000.0f, 5000.0f, CAnalogOsc::kSaw},   {96000.0f, 5000.0f, CAnalogOsc::kSaw},
                          {96000.0f, 7100.0f, CAnalogOsc::kPulse}, {44100.0f, 2570.0f, CAnalogOsc::kMixed}};
    for (const Case& c : cases) {
        RateScope scope(c.rate);
        OscFixture f(c.hz, c.kind != CAnalogOsc::kPulse, c.kind != CAnalogOsc::kSaw, false);
        f.osc.SetWidth(0.3f);
        const int n = 16384;
        const auto x = f.Run(c.kind, n);
        const double fundamental = Component(x, c.hz, c.rate);
        ASSERT_GT(fundamental, 0.05);
        const double nyquist = c.rate / 2.0;
        double worst = 0.0;
        for (int h = 2; h * c.hz < 3.0 * c.rate; ++h) {
            double alias = std::fmod(h * c.hz, c.rate);
            if (alias > nyquist)
                alias = c.rate - alias;
            if (h * c.hz < nyquist || alias < 20.0 || alias > 0.45 * c.rate)
                continue;
            worst = std::max(worst, Component(x, alias, c.rate));
        }
        RecordProperty("alias_db_" + std::to_string(int(c.rate)) + "_" + std::to_string(int(c.hz)), std::to_string(20.0 * std::log10(worst / fundamental)));
        EXPECT_LT(20.0 * std::log10(worst / fundamental), -40.0) << c.rate << " " << c.hz << " " << c.kind;
    }
}

// The mixed output carries each enabled waveform: it equals the sum of the
// separate outputs, each of which carries something.
TEST(AnalogOsc, MixedOutputCarriesTheEnabledWaveforms)
{
    for (const int32_t kind : {11, 15}) {
        OscFixture f(220.0f, true, true, true);
        f.osc.SetKind(kind);
        f.osc.SetSine(true);
        const float* saw = f.osc.AcquireOscOutput(CAnalogOsc::kSaw)->buffer->s;
        const float* pulse = f.osc.AcquireOscOutput(CAnalogOsc::kPulse)->buffer->s;
        const float* triangle = f.osc.AcquireOscOutput(CAnalogOsc::kTriangle)->buffer->s;
        const float* sine = f.osc.AcquireOscOutput(CAnalogOsc::kSine)->buffer->s;
        const float* mixed = f.osc.AcquireOscOutput(CAnalogOsc::kMixed)->buffer->s;
        double energy[4] = {};
        for (int b = 0; b < 100; ++b) {
            f.osc.RenderAnalogOsc();
            for (int k = 0; k < kBlock; ++k) {
                ASSERT_NEAR(mixed[k], saw[k] + pulse[k] + triangle[k] + sine[k], 1e-5f);
                energy[0] += double(saw[k]) * saw[k];
                energy[1] += double(pulse[k]) * pulse[k];
                energy[2] += double(triangle[k]) * triangle[k];
                energy[3] += double(sine[k]) * sine[k];
            }
        }
        for (double e : energy)
            EXPECT_GT(e, 10.0) << kind;
    }
    // An empty pool connects nothing and renders nothing.
    OscFixture f(220.0f, true, false, false);
    std::vector<BlockBuffer*> taken;
    while (BlockBuffer* b = f.pool->Take())
        taken.push_back(b);
    EXPECT_EQ(f.osc.AcquireOscOutput(CAnalogOsc::kSaw), nullptr);
    f.osc.RenderAnalogOsc();
    for (BlockBuffer* b : taken)
        f.pool->Give(b);
}

// Every waveform over the keyboard at the three rate classes: the fundamental
// at the note's frequency within 1 Hz, no DC, aliases at least 40 dB below
// the fundamental, and the square (width 0.5) without even harmonics.
TEST(AnalogOsc, EveryWaveformInTuneWithoutDcAndBandLimited)
{
    struct Wave {
        const char* name;
        int32_t output;
        bool saw, pulse, triangle, parabola;
    };
    const Wave waves[] = {{"saw", CAnalogOsc::kSaw, true, false, false, false},
                          {"square", CAnalogOsc::kPulse, false, true, false, false},
                          {"triangle", CAnalogOsc::kTriangle, false, false, true, false},
                          {"parabola", CAnalogOsc::kTriangle, false, false, true, true},
                          {"sine", CAnalogOsc::kSine, false, false, false, false}};
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        RateScope scope(rate);
        for (const int note : {21, 33, 45, 57, 69, 81, 93, 108}) {
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            for (const Wave& w : waves) {
                OscFixture f(static_cast<float>(hz), w.saw, w.pulse, w.triangle);
                f.osc.SetWidthNow(0.5f);
                f.osc.SetParabola(w.parabola);
                const auto x = f.Run(w.output, static_cast<int>(rate * 0.4f));
                const double fundamental = Component(x, hz, rate);
                ASSERT_GT(fundamental, 0.1) << w.name << " " << rate << " note " << note;
                EXPECT_NEAR(MeasuredFundamental(x, hz, rate), hz, 1.0) << w.name << " " << rate << " note " << note;
                // The integrated waveforms keep what is left of their start
                // through a 5 Hz DC blocker: within -44 dB of their peak.
                EXPECT_LT(std::abs(Phasor(x, 0.0, rate)), w.triangle ? 3e-3 : 1e-4)
                    << w.name << " DC, " << rate << " note " << note;
                if (hz > 1000.0) {
                    const std::vector<float> part(x.begin(), x.begin() + 16384);
                    const double alias = WorstAliasDb(part, hz, rate);
                    RecordProperty(std::string("alias_db_") + w.name + "_" + std::to_string(int(rate)) + "_" +
                                       std::to_string(note),
                                   std::to_string(alias));
                    EXPECT_LT(alias, -40.0) << w.name << " " << rate << " note " << note;
                }
                if (w.pulse && 2.0 * hz < 0.45 * rate) {
                    EXPECT_LT(20.0 * std::log10(Component(x, 2.0 * hz, rate) / fundamental), -40.0)
                        << "even harmonic of the square, " << rate << " note " << note;
                }
            }
        }
    }
}

// The triangle is the integral of the square: odd harmonics falling as
// 1/n^2, no even ones, the saw's peak, and no offset from its first cycle on.
// A narrower width leans it and leaves no DC either.
TEST(AnalogOsc, TriangleIsTheSquaresIntegralWithoutOffset)
{
    const double hz = 220.0, rate = 44100.0;
    for (const float width : {0.5f, 0.2f}) {
        OscFixture f(static_cast<float>(hz), false, false, true);
        f.osc.SetWidthNow(width);
        const float* out = f.osc.AcquireOscOutput(CAnalogOsc::kTriangle)->buffer->s;
        std::vector<float> x;
        for (int b = 0; b < 700; ++b) {
            f.osc.RenderAnalogOsc();
            x.insert(x.end(), out, out + kBlock);
        }
        // Ten whole cycles from the first sample the outputs carry.
        const size_t cycle = static_cast<size_t>(rate / hz * 10.0 + 0.5);
        double early = 0.0;
        for (size_t i = 0; i < cycle; ++i)
            early += x[i];
        EXPECT_LT(std::fabs(early / double(cycle)), 0.02) << width;
        const std::vector<float> steady(x.begin() + 4410, x.end());
        const double h1 = Component(steady, hz, rate);
        EXPECT_LT(std::abs(Phasor(steady, 0.0, rate)), 1e-3) << width;
        if (width == 0.5f) {
            EXPECT_NEAR(Component(steady, 3.0 * hz, rate) / h1, 1.0 / 9.0, 0.01);
            EXPECT_NEAR(Component(steady, 5.0 * hz, rate) / h1, 1.0 / 25.0, 0.005);
            EXPECT_LT(20.0 * std::log10(Component(steady, 2.0 * hz, rate) / h1), -50.0);
            float peak = 0.0f;
            for (float v : steady)
                peak = std::max(peak, std::fabs(v));
            EXPECT_NEAR(peak, 0.53f, 0.03f);
        } else {
            EXPECT_GT(h1, 0.1);
            EXPECT_GT(20.0 * std::log10(Component(steady, 2.0 * hz, rate) / h1), -30.0) << "it leans";
        }
    }
}

// Width modulation at 5 Hz between 0.2 and 0.8: every falling edge of the
// pulse still happens (a wider width that moves the threshold past the phase
// ends the high part at once), so the triangle integrated from it keeps its
// level and wanders by no more than a few hundredths over any four cycles.
TEST(AnalogOsc, WidthModulationKeepsThePulsesEdgesAndTheTrianglesLevel)
{
    const double rate = 44100.0;
    for (const float hz : {55.0f, 220.0f, 1760.0f}) {
        OscFixture f(hz, false, false, true);
        f.osc.SetWidthNow(0.5f);
        Source pwm(kSourceControl, 0.0f);
        f.osc.AddWidthInput(&pwm.signal, 1);
        f.osc.SetWidthAmount(1, 1.0f);
        const float* out = f.osc.AcquireOscOutput(CAnalogOsc::kTriangle)->buffer->s;
        std::vector<float> x;
        for (int b = 0; b < 3000; ++b) {
            pwm.Set(0.6f * static_cast<float>(std::sin(2.0 * M_PI * 5.0 * b * kBlock / rate)));
            f.osc.RenderAnalogOsc();
            x.insert(x.end(), out, out + kBlock);
        }
        const size_t window = static_cast<size_t>(std::lround(4.0 * rate / hz));
        double peak = 0.0, wander = 0.0;
        for (size_t i = 20000; i < x.size(); ++i)
            peak = std::max(peak, double(std::fabs(x[i])));
        for (size_t i = 20000; i + window < x.size(); i += window / 2) {
            double sum = 0.0;
            for (size_t k = 0; k < window; ++k)
                sum += x[i + k];
            wander = std::max(wander, std::fabs(sum / double(window)));
        }
        EXPECT_LT(peak, 0.62) << hz;
        EXPECT_LT(wander, 0.06) << hz;
    }
}

// Hard sync: the slave restarts its cycle at each of the master's cycle
// ends, so it repeats with the master's period; the master's reset output
// marks its cycles at its exact period, without its cycle jitter. (The
// slave plays above 1500 Hz, where its own cycles are exact.)
TEST(AnalogOsc, SyncResetsTheSlaveAtTheMastersPeriod)
{
    const double rate = 44100.0, masterHz = 100.0; // 441 samples
    for (const bool sync : {true, false}) {
        OscFixture master(static_cast<float>(masterHz), true, false, false);
        OscFixture slave(1650.0f, true, false, false);
        slave.osc.SetResetSource(master.osc.AcquireOscOutput(CAnalogOsc::kReset));
        slave.osc.SetSyncFlag(sync);
        const float* reset = master.osc.Output(CAnalogOsc::kReset).signal.buffer->s;
        const float* out = slave.osc.AcquireOscOutput(CAnalogOsc::kSaw)->buffer->s;
        std::vector<float> x;
        std::vector<double> marks;
        for (int b = 0; b < 1400; ++b) {
            master.osc.RenderAnalogOsc();
            slave.osc.RenderAnalogOsc();
            for (int k = 0; k < kBlock; ++k)
                if (reset[k] > 0.0f)
                    marks.push_back(b * kBlock + k - (reset[k] - 1.0f));
            x.insert(x.end(), out, out + kBlock);
        }
        ASSERT_GT(marks.size(), 90u);
        for (size_t i = 1; i < marks.size(); ++i)
            ASSERT_NEAR(marks[i] - marks[i - 1], rate / masterHz, 1e-2) << i;
        double worst = 0.0;
        for (size_t i = 4410; i + 441 < x.size(); ++i)
            worst = std::max(worst, double(std::fabs(x[i + 441] - x[i])));

        if (sync) {
            EXPECT_LT(worst, 0.01);
            EXPECT_GT(Component(x, masterHz, rate), 3e-3);
        } else {
            EXPECT_GT(worst, 0.5);
            EXPECT_LT(Component(x, masterHz, rate), 3e-4);
        }
    }
}

// Exponential FM at audio rate: a 1500 Hz modulator on a 5 kHz sine puts
// sidebands at 3.5 and 6.5 kHz whose index is the deviation over the
// modulator's frequency, proportional to the input (ln 2 / 12 x amount x
// f per semitone), and nothing at the modulator folded to the block rate.
// The same values from a control source are read once per block: there
// the folded sidebands appear.
TEST(AnalogOsc, AudioRateFmDeviationFollowsTheInput)
{
    const double rate = 44100.0, carrier = 5000.0, modulator = 1500.0;
    for (const int32_t kind : {kSourceSignal, kSourceControl}) {
        for (const float semitones : {0.5f, 1.0f, 2.0f}) {
            OscFixture f(static_cast<float>(carrier), false, false, false);
            Source fm(kind, 0.0f);
            f.osc.AddFrequencyInput(&fm.signal, 7);
            f.osc.SetFrequencyAmount(7, semitones);
            const float* out = f.osc.AcquireOscOutput(CAnalogOsc::kSine)->buffer->s;
            std::vector<float> x;
            for (int b = 0; b < 700; ++b) {
                for (int k = 0; k < kBlock; ++k)
                    fm.buffer.s[k] = static_cast<float>(std::sin(2.0 * M_PI * modulator * (b * kBlock + k) / rate));
                f.osc.RenderAnalogOsc();
                if (b >= 64)
                    x.insert(x.end(), out, out + kBlock);
            }
            // Exponential FM raises the mean frequency a little: the carrier
            // is where the spectrum peaks near 5 kHz.
            double centre = carrier, c = 0.0;
            for (double hz = carrier - 10.0; hz <= carrier + 40.0; hz += 0.25) {
                const double v = Component(x, hz, rate);
                if (v > c) {
                    c = v;
                    centre = hz;
                }
            }
            const double sidebands =
                0.5 * (Component(x, centre - modulator, rate) + Component(x, centre + modulator, rate));
            // Read once per block, the modulator folds to 1500 - 1378.125 Hz.
            const double folded = modulator - rate / kBlock;
            const double foldedSidebands =
                0.5 * (Component(x, centre - folded, rate) + Component(x, centre + folded, rate));
            if (kind == kSourceControl) {
                EXPECT_GT(foldedSidebands / c, 0.02) << semitones;
                continue;
            }
            EXPECT_LT(foldedSidebands / c, 1e-3) << semitones;
            const double expected = std::log(2.0) / 12.0 * semitones * carrier / modulator;
            // Invert J1(b) / J0(b) for the index.
            double lo = 0.0, hi = 1.5;
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                (std::cyl_bessel_j(1.0, mid) / std::cyl_bessel_j(0.0, mid) < sidebands / c ? lo : hi) = mid;
            }
            EXPECT_NEAR(lo, expected, 0.05 * expected) << semitones;
        }
    }
}

// A tone through commands and cables only: keyboard follower -> oscillator
// -> VCA1 with its envelope on the key gate; its pitch over the keyboard and
// at three rates, its alias-free spectrum, and the oscillator's own rules.
#include "engine/EngineCommand.h"
#include "engine/EngineRender.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

constexpr double kPi = 3.14159265358979323846;

// A complete patch with a steady level: the constructor wires the source to VCA1 and the key gate
// to its envelope, so a test only has to play a note and render. Commands share the message m, and
// fields set for one command remain for later ones.
struct Synth {
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    PelloranEngine& e = *owner;
    EngineMessage m;
    float rate = 44100.0f;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);

    explicit Synth(float sampleRate = 44100.0f, int32_t source = 0, float tune = 1.0f, float width = 0.0f,
                   int32_t keyboardOn = 1)
        : rate(sampleRate)
    {
        EngineConstruct(&e);
        EXPECT_EQ(EngineAllocate(&e), 0);
        // The rate is set before the patch is sent, so the oscillator and envelope settings below
        // are applied at the rate under test.
        SetRate(sampleRate);
        m.thresholdNote = 0;
        m.pivotNote = 60;
        m.slope = 1.0f;
        EngineCommand(e, m, kCmdKeyboardFollower1);
        Oscillator(0, tune, width, keyboardOn);
        m.attackTime = 1.0f;
        m.slopeTime = m.decayTime = 10.0f;
        m.releaseTime = 50.0f;
        // With slope and sustain both at full level the envelope stays at its top after the
        // attack, so pitch and spectrum are measured on a tone whose loudness does not move.
        m.slopeLevel = m.sustainLevel = 1.0f;
        EngineCommand(e, m, kCmdEnvelopeVca1);
        m.volume = 0.0f;
        m.flag = 0;
        EngineCommand(e, m, kCmdVcaVolume1);
        m.panVca1 = m.panVca2 = 1.0f;
        EngineCommand(e, m, kCmdOutputPanLeft);
        EngineCommand(e, m, kCmdOutputPanRight);
        SetCable(e, static_cast<float>(source), kDestinationVca1);
        SetCable(e, 77.0f, kDestinationEnvelopeGate1);
    }
    ~Synth() { EngineRelease(&e); }

    // What the engine's rate change does for the modules this test uses.
    void SetRate(float r)
    {
        // Writes the rate straight into the engine and three kinds of module. The ladder, chorus
        // and delay are not reached from here, so the test that uses them goes through the sample
        // rate command.
        e.sampleRate = r;
        e.inverseSampleRate = 1.0f / r;
        for (OscillatorModule& o : e.oscillators)
            OscillatorSetSampleRate(&o, r);
        for (EnvelopeModule& env : e.envelopes)
            EnvelopeSetSampleRate(&env, r);
        for (VcaModule& v : e.vcas)
            VcaSetSampleRate(&v, r);
    }
    // Everything but the arguments is held at settings that do not transpose: with tune 1, note 69
    // is expected at 440 Hz, and tune then acts as a plain factor on the frequency.
    void Oscillator(int32_t instance, float tune, float width, int32_t keyboardOn, int32_t sync = 0)
    {
        m.instance = instance;
        m.keyboardTracking = 1;
        m.width = width;
        m.frequency = 0.5f; // ratio 1
        m.chord = 0.5f;
        m.chordRange = 0;
        m.range = 3;
        m.tune = tune;
        m.sync = sync;
        m.keyboardOn = keyboardOn;
        EngineCommand(e, m, kCmdOscillator);
    }
    void Note(int32_t note, bool on = true)
    {
        m.kind = on ? 3 : 0;
        m.note = note;
        m.velocity = 100;
        EngineCommand(e, m, kCmdNote);
    }
    // Renders whole blocks and returns the left channel, cut to the length asked for. The surplus
    // of the last block is dropped, so two calls in a row are not seamless: with a block of 64,
    // asking for 100 samples would render 128 and lose 28.
    std::vector<float> Render(int32_t samples)
    {
        std::vector<float> out;
        while (static_cast<int32_t>(out.size()) < samples) {
            EngineRender(e, nullptr, nullptr, left.data(), right.data());
            out.insert(out.end(), left.begin(), left.end());
        }
        out.resize(static_cast<size_t>(samples));
        return out;
    }
};

// Frequency of the strongest partial near a guess: a windowed DFT scanned in
// 0.02 Hz steps.
double Pitch(const std::vector<float>& x, double rate, double low, double high)
{
    // A silent input never beats 0, so the function then returns the low end of the range.
    double best = 0.0, at = low;
    const size_t n = x.size();
    for (double f = low; f <= high; f += 0.02) {
        std::complex<double> sum = 0.0;
        // The phasor is turned by a fixed step per sample, which replaces a sine and cosine call
        // for each one. A 6 Hz range takes about 300 passes over the whole input.
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi * f / rate);
        std::complex<double> w = 1.0;
        for (size_t i = 0; i < n; ++i) {
            // The Hann window fades both ends, so a tone that does not fit the length a whole
            // number of times leaks less into its neighbours.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n));
            sum += w * (hann * x[i]);
            w *= step;
        }
        if (std::abs(sum) > best) {
            best = std::abs(sum);
            at = f;
        }
    }
    return at;
}

// Magnitude spectrum in dB of a Blackman-Harris windowed block (power of two).
std::vector<double> Spectrum(const std::vector<float>& x)
{
    // The length must be a power of two, because the reordering and the butterflies below halve
    // and double it exactly. Entry i of the result stands for i * rate / n Hz.
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * double(i) / double(n);
        // The side lobes of this window lie about 92 dB down, so leakage from strong harmonics
        // stays far under the 40 dB limit tested below.
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = w * x[i];
    }
    // Puts the input in bit-reversed order, with j counting in reversed bits: for n = 8, i = 1, 2,
    // 3 give j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Merges transforms of half the length in place, doubling from 2 up to n.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2.0 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> db(n / 2);
    // The small offset keeps the logarithm finite: an empty bin reads -600 dB instead of minus
    // infinity.
    for (size_t i = 0; i < n / 2; ++i)
        db[i] = 20.0 * std::log10(std::abs(a[i]) + 1e-30);
    return db;
}

TEST(ModuleTone, InTuneOverTheKeyboardAtEveryRate)
{
    struct Case {
        float rate;
        int32_t note;
    };
    const Case cases[] = {{44100.0f, 69},  {48000.0f, 69}, {96000.0f, 69}, {44100.0f, 21},
                          {44100.0f, 108}, {48000.0f, 36}, {96000.0f, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, note " << c.note);
        Synth s(c.rate);
        s.Note(c.note);
        // Thrown away so that the attack is over before the measurement. The tone that follows
        // lasts one second at whichever rate is tested.
        s.Render(4410);
        const std::vector<float> tone = s.Render(static_cast<int32_t>(c.rate));
        // Note 69 is 440 Hz, so note 21, four octaves below, is 27.5 Hz and note 108 about 4186
        // Hz. A tone more than 3 Hz off lies outside the scan and cannot pass as the expected one.
        const double expected = 440.0 * std::pow(2.0, (c.note - 69) / 12.0);
        EXPECT_NEAR(Pitch(tone, c.rate, expected - 3.0, expected + 3.0), expected, 1.0);
    }
}

TEST(ModuleTone, ThroughTheLadderChorusAndDelayInTuneAtEveryRate)
{
    // The rate through the engine's own command: oscillator -> ladder ->
    // VCA1, with chorus and delay on the path.
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Synth s(44100.0f);
        // The engine is set up at 44100 Hz and then switched, so the command has to bring the
        // existing modules over to the new rate.
        s.m.sampleRate = rate;
        EngineCommand(s.e, s.m, kCmdSampleRate);
        ASSERT_EQ(s.e.sampleRate, rate);
        s.m.cutoff = 3000.0f;
        s.m.resonance = 0.5f;
        s.m.resonanceRaw = 0.1f;
        s.m.filterType = 12;
        s.m.gain = 0.0f;
        EngineCommand(s.e, s.m, kCmdFilterTracking1);
        SetCable(s.e, 0.0f, kDestinationFilter1 + 4);
        // Replaces the constructor's direct cable. Otherwise VCA1 would go on taking the
        // oscillator itself, and the ladder would not be on the path.
        SetCable(s.e, 45.0f, kDestinationVca1);
        s.m.depth = 0.1f;
        s.m.center = 8.0f;
        s.m.rate = 0.3f;
        s.m.stereoRate = 0.2f;
        s.m.stereoDepth = 0.2f;
        s.m.effectType = 1;
        s.m.dry = 0.0f;
        s.m.wet = -6.0f;
        EngineCommand(s.e, s.m, kCmdChorus1);
        s.m.kind = 1;
        EngineCommand(s.e, s.m, kCmdChorusPhaserSelect);
        s.m.route = 1;
        EngineCommand(s.e, s.m, kCmdChorusRoute1);
        s.m.echoTime[0] = 120.0f;
        s.m.echoTime[1] = 180.0f;
        s.m.echoLevel[0] = s.m.echoLevel[1] = -6.0f;
        s.m.echoCross[0] = s.m.echoCross[1] = -20.0f;
        s.m.tempoSync = 0;
        // Chorus and delay read the same wet and dry fields of the message, so the delay's values
        // are set again before its own command.
        s.m.wet = -6.0f;
        s.m.dry = 0.0f;
        EngineCommand(s.e, s.m, kCmdDelay1);
        s.Note(69);
        s.Render(static_cast<int32_t>(rate / 10));
        const std::vector<float> tone = s.Render(static_cast<int32_t>(rate));
        float peak = 0.0f;
        for (float x : tone) {
            // Checked sample by sample because fmax passes over a NaN, so the peak alone would not
            // reveal one.
            ASSERT_TRUE(std::isfinite(x));
            peak = std::fmax(peak, std::fabs(x));
        }
        EXPECT_GT(peak, 0.05f);
        // Equal counts above zero show that both effects ran, and in the same blocks.
        EXPECT_EQ(s.e.choruses[0].renderCount, s.e.delays[0].renderCount);
        EXPECT_GT(s.e.delays[0].renderCount, 0);
        EXPECT_NEAR(Pitch(tone, rate, 437.0, 443.0), 440.0, 1.0);
    }
}

TEST(ModuleTone, FiveKilohertzSawtoothHasNoAliasAbove40dBBelow20kHz)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        // Note 69 gives 440 Hz, and the tune factor of about 11.36 lifts it to 5000 Hz.
        Synth s(rate, 0, 5000.0f / 440.0f);
        s.Note(69);
        s.Render(8192);
        const std::vector<double> db = Spectrum(s.Render(32768));
        const double bin = rate / 32768.0;
        // At 44100 Hz a bin is about 1.35 Hz wide, which puts the fundamental in bin 3715.
        const double fundamental = db[static_cast<size_t>(std::lround(5000.0 / bin))];
        double worst = -300.0, worstAt = 0.0;
        for (size_t i = static_cast<size_t>(100.0 / bin); i < db.size() && i * bin < 20000.0; ++i) {
            const double f = double(i) * bin;
            // Distance to the nearest true harmonic. At 44100 Hz the fifth harmonic, 25000 Hz,
            // would fold to 19100 Hz, which is 900 Hz from the nearest multiple and so counts as
            // an alias.
            const double harmonic = std::fabs(f - 5000.0 * std::round(f / 5000.0));
            // Skips the window's main lobe around a harmonic: 30 Hz is about 22 bins at 44100 Hz
            // and still about 10 at 96000 Hz.
            if (harmonic < 30.0)
                continue;
            if (db[i] > worst) {
                worst = db[i];
                worstAt = f;
            }
        }
        EXPECT_LT(worst - fundamental, -40.0) << "at " << worstAt << " Hz";
    }
}

TEST(ModuleTone, RenderingAllocatesNothing)
{
    Synth s;
    SetCable(s.e, 1.0f, 0); // the pulse modulates the oscillator's own pitch, per sample
    s.Note(69);
    // One-time work of the first blocks happens here, before counting starts.
    s.Render(441);
    // The engine is called directly, since the Render helper grows a vector and its allocations
    // would be counted too.
    EXPECT_EQ(Norvane::Test::AllocationsOf([&] {
                  for (int32_t i = 0; i < 100; ++i)
                      EngineRender(s.e, nullptr, nullptr, s.left.data(), s.right.data());
              }),
              0);
}

} // namespace

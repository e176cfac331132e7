// The oscillators: amplitudes of the pulse, width limits, frequency limits,
// the step table per rate, an alias-free sawtooth, hard sync and commands.
#include "TessalyFixture.h"

#include <cmath>
#include <complex>

namespace {

using namespace TessalyTest;

// Runs the oscillators block by block and measures what they write: levels, clamped settings,
// spectra and repetition. Osc owns a set of modules, refers to one oscillator and to its output
// for voice 0, and keeps one command struct that its methods fill and send, so a field set once
// holds until it is overwritten. The usual order is component gains, then pitch and gate, then a
// rendered stretch to settle and a second one to measure. The hard sync test needs two connected
// oscillators in one set, so it drives the modules directly.
constexpr double kPi = 3.14159265358979323846;

struct Osc {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    OscillatorCommand c;
    // Bound from *m in the constructor, so m has to stay declared ahead of it: members are
    // initialised in order of declaration.
    TessalyOscillator& o;
    SignalPort* out = nullptr;

    explicit Osc(int32_t number = 1, float rate = 44100.0f) : o(m->oscillators[number - 1])
    {
        c.polarity = number == 3 ? 1 : 0;
        EXPECT_EQ(o.Init(number, c), 0);
        o.SetSampleRate(rate);
        // Source 1 is the first oscillator's sync port, so the audio outputs of oscillators 1, 2
        // and 3 are sources 0, 2 and 3.
        out = m->AcquireSource(number == 1 ? 0 : number, 0);
    }
    void Wave(float pulse, float saw, float triangle)
    {
        c.voice = 0;
        c.pulseGain = pulse;
        c.sawGain = saw;
        c.triangleGain = triangle;
        o.Command(c, kOscWave);
    }
    // Sends the whole of c, so fields without a parameter here, such as lowRange, must be set in c
    // before the call.
    void Play(float frequency, float width)
    {
        c.voice = 0;
        c.frequency = frequency;
        c.width = width;
        c.gateState = kGateSounding;
        o.Command(c, kOscVoice);
    }
    // Repeats the voice command ahead of each block, so a change made directly to c takes effect
    // with the next call. Only whole blocks are processed: if frames is no multiple of kBlock, the
    // tail of the last block is dropped and two successive results do not join seamlessly.
    std::vector<float> Render(int32_t frames)
    {
        std::vector<float> y;
        while (static_cast<int32_t>(y.size()) < frames) {
            o.Command(c, kOscVoice);
            o.Process();
            y.insert(y.end(), out->data, out->data + kBlock);
        }
        y.resize(static_cast<size_t>(frames));
        return y;
    }
};

TEST(TessalyOscillator, PulseAmplitudesOfTheThreeOscillators)
{
    struct Case {
        int32_t number;
        float high, low;
    };
    for (const Case& k : {Case{1, 0.5f, -0.5f}, Case{2, 0.5f, -0.5f}, Case{3, 0.0f, -1.0f}}) {
        SCOPED_TRACE(k.number);
        Osc s(k.number);
        s.Wave(1.0f, 0.0f, 0.0f);
        s.Play(100.0f, 0.5f);
        // 100 Hz at 44100 Hz is 441 samples a period, so each stretch spans ten periods. The first
        // is thrown away as settling time.
        s.Render(4410);
        const std::vector<float> y = s.Render(4410);
        float lo = 1e9f, hi = -1e9f;
        double mid = 0.0;
        int32_t n = 0;
        for (float x : y) {
            lo = std::fmin(lo, x);
            hi = std::fmax(hi, x);
        }
        // Away from the edges the pulse sits at its two levels.
        for (size_t i = 1; i + 1 < y.size(); ++i)
            if (std::fabs(y[i] - y[i - 1]) < 1e-4f && std::fabs(y[i + 1] - y[i]) < 1e-4f) {
                mid += y[i];
                ++n;
                EXPECT_TRUE(std::fabs(y[i] - k.high) < 0.01f || std::fabs(y[i] - k.low) < 0.01f) << y[i];
            }
        EXPECT_GT(n, 3000);
        // Half width means equal time at both levels, so the mean is their midpoint: 0 for the
        // first two oscillators and -0.5 for the third. A wrong width would shift it.
        EXPECT_NEAR(mid / n, 0.5 * (k.high + k.low), 0.05);
        // The band-limited edges ring only a little past the levels.
        EXPECT_LT(hi, k.high + 0.1f);
        EXPECT_GT(lo, k.low - 0.1f);
    }
}

TEST(TessalyOscillator, WidthLimitsFollowTheTriangle)
{
    struct Case {
        float triangle;
        float expected;
    };
    for (const Case& k : {Case{0.0f, 0.02f}, Case{1.0f, 0.2f}}) {
        Osc s;
        s.Wave(1.0f, 0.0f, k.triangle);
        // 0.01 is below both lower limits. Without triangle it is raised to 0.02, with full
        // triangle to 0.2; 0.99 further down is lowered to the mirrored limits 0.98 and 0.8.
        s.Play(200.0f, 0.01f);
        s.Render(kBlock * 20);
        EXPECT_NEAR(s.o.voices[0].width, k.expected, 1e-5f) << k.triangle;
        s.c.width = 0.99f;
        s.Render(kBlock * 20);
        EXPECT_NEAR(s.o.voices[0].width, 1.0f - k.expected, 1e-5f) << k.triangle;
    }
}

TEST(TessalyOscillator, FrequenciesAreClampedAndThePeriodFits32Bits)
{
    for (float rate : {44100.0f, 96000.0f}) {
        Osc s(1, rate);
        s.Wave(0.0f, 1.0f, 0.0f);
        s.Play(0.0f, 0.5f);
        s.Render(kBlock);
        const OscillatorVoice& v = s.o.voices[0];
        EXPECT_FLOAT_EQ(v.commandFrequency, s.o.LowestFrequency());
        EXPECT_GT(s.o.LowestFrequency(), 1e-6f);
        // 2147483647 is the largest signed 32-bit value. The lowest frequency gives the longest
        // period, so this is where the limit matters.
        EXPECT_LE(v.period, 2147483647);
        EXPECT_GT(v.period, 1000000);
        // Deep modulation downwards on the lowest frequency stays in range too.
        TestPort down(-120.0f);
        s.m->AttachInput(2, &down.port, 0, 99);
        s.Render(kBlock);
        EXPECT_LE(s.o.voices[0].period, 2147483647);
        // A period that had wrapped round would show up as negative here.
        EXPECT_GT(s.o.voices[0].period, 0);
        // The port is destroyed before s at the end of each pass, so it is unhooked while it still
        // exists. The upper limit is then tested without modulation.
        s.m->DetachInput(2, 0, 99);
        s.Play(30000.0f, 0.5f);
        s.Render(kBlock);
        EXPECT_FLOAT_EQ(s.o.voices[0].commandFrequency, 20000.0f);
    }
}

TEST(TessalyOscillator, StepTableFollowsTheRate)
{
    struct Case {
        float rate;
        int32_t oversampling;
    };
    for (const Case& k : {Case{44100.0f, 512}, Case{48000.0f, 1024}, Case{96000.0f, 2048}}) {
        Osc s(1, k.rate);
        EXPECT_EQ(s.o.step->oversampling, k.oversampling) << k.rate;
    }
    Osc s;
    EXPECT_EQ(s.o.history, 9);
}

// Windowed radix-2 Fourier transform, giving one level per bin up to half the sample rate. The
// length must be a power of two, since the passes below halve and double it. Nothing is
// normalised, so only differences between bins of one result mean anything.
std::vector<double> SpectrumDb(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * double(i) / double(n);
        // A four-term Blackman-Harris window. 5000 Hz does not fall on a bin centre, and without
        // the window its leakage would spread over the bins searched for aliases.
        a[i] = (0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t)) * x[i];
    }
    // Puts the input into bit-reversed order, with j counting in reversed bits. For n = 8, i = 1
    // gives j = 4 and i = 3 gives j = 6. The test i < j swaps each pair once; swapping it again
    // would undo it.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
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
    // The 1e-30 keeps the logarithm finite: an empty bin reads -600 dB.
    for (size_t i = 0; i < n / 2; ++i)
        db[i] = 20.0 * std::log10(std::abs(a[i]) + 1e-30);
    return db;
}

TEST(TessalyOscillator, FiveKilohertzSawtoothHasNoAliasAbove40dBBelow20kHz)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Osc s(1, rate);
        s.c.driftDepth = 0.0f;
        // Drift is turned off so that the harmonics stay inside the narrow bands skipped below.
        s.o.Command(s.c, kOscDrift);
        s.Wave(0.0f, 1.0f, 0.0f);
        s.Play(5000.0f, 0.5f);
        s.Render(8192);
        const std::vector<double> db = SpectrumDb(s.Render(32768));
        const double bin = rate / 32768.0;
        const double fundamental = db[static_cast<size_t>(std::lround(5000.0 / bin))];
        double worst = -300.0, worstAt = 0.0;
        for (size_t i = static_cast<size_t>(100.0 / bin); i < db.size() && double(i) * bin < 20000.0; ++i) {
            const double f = double(i) * bin;
            // Skips 30 Hz either side of each multiple of 5000 Hz, where the true harmonics lie.
            // Aliases fall elsewhere: at 44100 Hz the fifth harmonic, 25000 Hz, folds to 19100 Hz
            // and is caught.
            if (std::fabs(f - 5000.0 * std::round(f / 5000.0)) < 30.0)
                continue;
            if (db[i] > worst) {
                worst = db[i];
                worstAt = f;
            }
        }
        EXPECT_LT(worst - fundamental, -40.0) << "at " << worstAt << " Hz";
    }
}

TEST(TessalyOscillator, HardSyncRestartsTheSlaveAtTheMastersRate)
{
    auto m = std::make_unique<TessalyModules>();
    OscillatorCommand c;
    c.driftDepth = 0.0f;
    ASSERT_EQ(m->oscillators[0].Init(1, c), 0);
    ASSERT_EQ(m->oscillators[1].Init(2, c), 0);
    for (auto& o : {&m->oscillators[0], &m->oscillators[1]})
        o->Command(c, kOscDrift);
    SignalPort* sync = m->AcquireSource(1, 0);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->kind, kPortSync);
    EXPECT_EQ(m->AttachInput(8, sync, 0, 1), 0);
    SignalPort* slave = m->AcquireSource(2, 0);
    c.sawGain = 1.0f;
    c.voice = 0;
    m->oscillators[1].Command(c, kOscWave);
    std::vector<float> y;
    for (int32_t b = 0; b < 200; ++b) {
        c.gateState = kGateSounding;
        c.frequency = 110.25f; // 400 samples
        c.width = 0.5f;
        c.sync = 0;
        m->oscillators[0].Command(c, kOscVoice);
        // 287 Hz is about 153.7 samples a period, so 400 samples hold some 2.6 cycles. As that is
        // not a whole number, only a restart by the master can make the output repeat every 400
        // samples.
        c.frequency = 287.0f;
        c.sync = 1;
        m->oscillators[1].Command(c, kOscVoice);
        // The master goes first, so that the slave works with the sync signal of the same block.
        m->oscillators[0].Process();
        m->oscillators[1].Process();
        // The first 20 blocks are left out as settling time.
        if (b >= 20)
            y.insert(y.end(), slave->data, slave->data + kBlock);
    }
    // Synced, the slave repeats with the master's period of 400 samples.
    double diff = 0.0, energy = 0.0;
    for (size_t i = 400; i < y.size(); ++i) {
        diff += std::fabs(y[i] - y[i - 400]);
        energy += std::fabs(y[i]);
    }
    EXPECT_LT(diff, 0.02 * energy);
    // Without sync it does not.
    m->DetachInput(8, 0, 1);
    y.clear();
    // c still holds the slave's last settings, so both oscillators now get 287 Hz with sync at 1.
    // What has changed for the slave is the missing connection: the flag alone must not sync it.
    for (int32_t b = 0; b < 200; ++b) {
        m->oscillators[0].Command(c, kOscVoice);
        m->oscillators[1].Command(c, kOscVoice);
        m->oscillators[0].Process();
        m->oscillators[1].Process();
        y.insert(y.end(), slave->data, slave->data + kBlock);
    }
    diff = energy = 0.0;
    for (size_t i = 400; i < y.size(); ++i) {
        diff += std::fabs(y[i] - y[i - 400]);
        energy += std::fabs(y[i]);
    }
    EXPECT_GT(diff, 0.2 * energy);
}

TEST(TessalyOscillator, SettingsCommands)
{
    Osc s(3);
    s.c.bendRange = 0.5f;
    s.o.Command(s.c, kOscBendRange);
    // The command carries a fraction and the oscillator stores it scaled: 0.5 becomes 6, and below
    // a depth of 0.4 becomes 7.2.
    EXPECT_FLOAT_EQ(s.o.bendRange, 6.0f);
    s.c.voice = 4;
    s.c.modulationDepth = 0.4f;
    s.o.Command(s.c, kOscModulationGain);
    EXPECT_FLOAT_EQ(s.o.voices[4].modulationGain, 7.2f);
    // More voices than exist: the count is cut to kVoices.
    s.c.voiceCount = 40;
    s.o.Command(s.c, kOscVoiceCount);
    EXPECT_EQ(s.o.voiceCount, kVoices);
    s.o.Command(s.c, kOscFreeRunOn);
    EXPECT_EQ(s.o.freeRunning, 1);
    s.o.Command(s.c, kOscFreeRunOff);
    EXPECT_EQ(s.o.freeRunning, 0);
    // Low range makes the output one value per block; the shared voice
    // serves every voice from voice 0.
    s.c.sharedVoice = 1;
    s.o.Command(s.c, kOscSharedVoice);
    s.c.voice = 3;
    s.c.lowRange = 1;
    s.c.frequency = 2.0f;
    s.c.gateState = kGateSounding;
    // Sent for voice 3, yet with the shared voice on it must reach voice 0 and mark both outputs
    // as constant.
    s.o.Command(s.c, kOscVoice);
    EXPECT_EQ(s.o.outputs[3].constant, 1);
    EXPECT_EQ(s.o.outputs[0].constant, 1);
    EXPECT_FLOAT_EQ(s.o.voices[0].commandFrequency, 2.0f);
    s.c.voice = 0;
    s.Wave(0.0f, 0.0f, 1.0f);
    for (int32_t b = 0; b < 10; ++b)
        s.o.Process();
    // Starts at -kHistory because a port also keeps that many earlier samples in front of data,
    // and these have to match as well.
    for (int32_t i = -kHistory; i < kBlock; ++i)
        EXPECT_EQ(s.o.outputs[3].data[i], s.o.outputs[0].data[i]);
}

TEST(TessalyOscillator, TriangleAndSilenceFill)
{
    Osc s;
    s.Wave(0.0f, 0.0f, 1.0f);
    // 441 Hz is exactly 100 samples a period; the second of rendering that follows lets the gain
    // settle.
    s.Play(441.0f, 0.5f);
    s.Render(44100);
    const std::vector<float> y = s.Render(4410);
    float lo = 1e9f, hi = -1e9f;
    for (float x : y) {
        lo = std::fmin(lo, x);
        hi = std::fmax(hi, x);
    }
    EXPECT_NEAR(hi - lo, 1.0f, 0.1f);
    EXPECT_NEAR(hi + lo, 0.0f, 0.1f);
    // The low range's slow triangle swings as far, one value per block.
    Osc slow(3);
    slow.Wave(0.0f, 0.0f, 1.0f);
    // Set before Play, whose command carries it; the output is marked constant at once, before any
    // block is processed.
    slow.c.lowRange = 1;
    slow.Play(0.5f, 0.5f);
    EXPECT_EQ(slow.out->constant, 1);
    slow.Render(44100 * 10);
    lo = 1e9f;
    hi = -1e9f;
    // At 0.5 Hz a period lasts two seconds, so four seconds contain both extremes twice.
    for (float x : slow.Render(44100 * 4)) {
        lo = std::fmin(lo, x);
        hi = std::fmax(hi, x);
    }
    EXPECT_GT(hi - lo, 0.8f);
    EXPECT_LT(hi - lo, 1.2f);
    EXPECT_NEAR(hi + lo, 0.0f, 0.2f);

    // No component, once the gain has faded: tiny values only.
    s.Wave(0.0f, 0.0f, 0.0f);
    s.Render(44100);
    for (float x : s.Render(kBlock * 3))
        EXPECT_LT(std::fabs(x), 1e-19f);
}

} // namespace

// Two oscillators of a voice at one pitch start every note at the same
// phase, so that their sum sounds alike whenever the note comes.
TEST(TessalyOscillator, OscillatorsOfAVoiceStartEachNoteInPhase)
{
    Osc one(1), two(2);
    one.Wave(0.0f, 1.0f, 0.0f);
    two.Wave(0.0f, 1.0f, 0.0f);
    for (int32_t note = 0; note < 3; ++note) {
        SCOPED_TRACE(note);
        one.Play(110.0f, 0.5f);
        two.Play(110.0f, 0.5f);
        const std::vector<float> a = one.Render(2000), b = two.Render(2000);
        double difference = 0.0, energy = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            difference += std::fabs(a[i] - b[i]);
            energy += std::fabs(a[i]);
        }
        EXPECT_LT(difference, 0.01 * energy);
        // The key let go for a while, with a different wait each time.
        for (Osc* s : {&one, &two}) {
            s->c.gateState = kGateSilent;
            // Waits of 4, 11 and 18 blocks. Each leaves a free-running phase somewhere else, so a
            // note that did not restart it would begin differently.
            s->Render(kBlock * (4 + 7 * note));
        }
    }
}

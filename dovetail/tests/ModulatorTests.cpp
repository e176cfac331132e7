// The balanced modulator of the voice (modulator part two): the routing of
// its modes, the modulation itself, the resistors' glide and rise, and the
// same response at every oversampling factor.
#include "TestSupport.h"

#include "modules/ModulatorPartTwo.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace dovetailtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Five inputs, two outputs, run in blocks of 64 frames.
struct ModulatorRun {
    explicit ModulatorRun(float rate, uint32_t frames) : sampleRate(rate), in(5, std::vector<float>(frames, 0.0f))
    {
        out[0].assign(frames, 0.0f);
        out[1].assign(frames, 0.0f);
        // Prepare is told 64 frames, the largest piece Run hands over; the two numbers must change
        // together.
        modulator.Prepare(rate, 64);
    }
    void Sine(uint32_t channel, double hz, float amplitude, float offset = 0.0f)
    {
        for (size_t i = 0; i < in[channel].size(); ++i)
            in[channel][i] = offset + amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / sampleRate));
    }
    void Fill(uint32_t channel, float v) { std::fill(in[channel].begin(), in[channel].end(), v); }
    void Run(int mode, int vcaGate1)
    {
        // Mode and gate are set before the first block, so one Run measures one setting from its
        // first sample on.
        modulator.SetParameter(ModulatorPartTwo::kMode, Step(mode, 3));
        modulator.SetParameter(ModulatorPartTwo::kVCAGate1, Step(vcaGate1, 2));
        const uint32_t frames = static_cast<uint32_t>(in[0].size());
        for (uint32_t done = 0; done < frames; done += 64) {
            const float* ins[5];
            for (int c = 0; c < 5; ++c)
                ins[c] = in[c].data() + done;
            float* outs[2] = {out[0].data() + done, out[1].data() + done};
            Norvane::dsp::BlockContext block;
            block.inputs = ins;
            block.numInputs = 5;
            block.outputs = outs;
            block.numOutputs = 2;
            block.frames = std::min(64u, frames - done);
            ASSERT_TRUE(modulator.Process(block));
        }
    }
    double Rms(int channel, size_t skip) const
    {
        double s = 0.0;
        for (size_t i = skip; i < out[channel].size(); ++i)
            s += double(out[channel][i]) * out[channel][i];
        return std::sqrt(s / double(out[channel].size() - skip));
    }

    float sampleRate;
    ModulatorPartTwo modulator;
    std::vector<std::vector<float>> in;
    std::vector<float> out[2];
};

// Amplitude of the component at hz (Goertzel over the samples from skip on).
double Amplitude(const std::vector<float>& x, size_t skip, double hz, double rate)
{
    // Correlating with cosine and sine finds the component whatever its phase; 2 / n scales it to
    // an amplitude. Other components cancel out when the window holds whole periods, as it does in
    // the sideband test: 0.4 s is 80 periods of 200 Hz and 320 of 800 Hz.
    double re = 0.0, im = 0.0;
    for (size_t i = skip; i < x.size(); ++i) {
        re += x[i] * std::cos(2.0 * kPi * hz * i / rate);
        im += x[i] * std::sin(2.0 * kPi * hz * i / rate);
    }
    return 2.0 * std::hypot(re, im) / double(x.size() - skip);
}

} // namespace

TEST(BalancedModulator, ModesRouteTheInputsAndTheModulator)
{
    // Input 2 passes to output 0 and input 1 to output 1 unless the mode puts the modulator there:
    // mode 1 on output 0, mode 2 on output 1.
    struct Case {
        int mode, vcaGate1;
        bool out0Passes, out1Passes;
    };
    const Case cases[] = {{0, 0, true, true}, {1, 0, false, true}, {2, 0, true, false}, {0, 1, true, true}};
    for (const Case& c : cases) {
        ModulatorRun run(48000.0f, 4800);
        run.Sine(0, 300.0, 4.0f);
        run.Fill(1, 1.5f);
        run.Fill(2, 0.7f);
        run.Fill(3, 1e-4f);
        run.Fill(4, 1e-5f);
        run.Run(c.mode, c.vcaGate1);
        // Plain gain, or the low-pass network with its DC gain of -1.8602941.
        const float gain0 = c.vcaGate1 ? -1.8602941f : -0.9705882f;
        // The last samples are compared, after 4800 frames, so the low-pass has had time to
        // settle: 0.7 * -1.8602941 = -1.30221 with the gate, 0.7 * -0.9705882 = -0.67941 without.
        const float last0 = run.out[0].back(), last1 = run.out[1].back();
        if (c.out0Passes)
            EXPECT_NEAR(last0, gain0 * 0.7f, 1e-4f) << c.mode;
        else
            EXPECT_GT(std::fabs(last0 - gain0 * 0.7f), 1e-3f) << c.mode;
        if (c.out1Passes)
            EXPECT_EQ(last1, 1.5f) << c.mode;
        else
            EXPECT_GT(std::fabs(last1 - 1.5f), 1e-3f) << c.mode;
        // Plain gain holds from the very first sample; the low-pass case is left out because it
        // needs time to settle.
        if (c.vcaGate1 == 0 && c.out0Passes) {
            EXPECT_FLOAT_EQ(run.out[0][0], -0.9705882f * 0.7f);
        }
    }
}

TEST(BalancedModulator, GivesTheSidebandsWithoutTheModulatingSignalAtEveryRate)
{
    double reference = 0.0;
    for (float rate : {48000.0f, 96000.0f, 192000.0f}) {
        // Half a second at each rate; skipping a fifth leaves 0.4 s, the same stretch of time
        // whatever the rate.
        const uint32_t frames = static_cast<uint32_t>(rate / 2);
        const size_t skip = frames / 5;
        auto run = [&](float amplitude) {
            auto r = std::make_unique<ModulatorRun>(rate, frames);
            r->Sine(0, 200.0, 5.0f);
            r->Sine(2, 1000.0, amplitude);
            r->Fill(3, 1e-4f);
            r->Fill(4, 1e-5f);
            // Mode 1 puts the product on output 0: 1000 Hz times 200 Hz gives 800 and 1200 Hz.
            // Channel 0 carries the modulating signal, channel 2 the one being modulated.
            r->Run(1, 0);
            return r;
        };
        const auto one = run(1.0f);
        const auto two = run(2.0f);
        const auto none = run(0.0f);
        const double lower = Amplitude(one->out[0], skip, 800.0, rate);
        const double upper = Amplitude(one->out[0], skip, 1200.0, rate);
        EXPECT_GT(lower, 0.5) << rate;
        EXPECT_NEAR(upper / lower, 1.0, 0.02) << rate;
        // Balanced: the modulating signal itself does not come through.
        EXPECT_LT(Amplitude(one->out[0], skip, 200.0, rate), 0.01 * lower) << rate;
        // Twice the input gives twice the sideband, so the path is linear in channel 2; with
        // nothing there, output 0 stays silent from the first sample.
        EXPECT_NEAR(Amplitude(two->out[0], skip, 800.0, rate) / lower, 2.0, 0.02) << rate;
        EXPECT_LT(none->Rms(0, 0), 1e-6) << rate;
        // The oversampling keeps the response the same at every rate.
        if (reference == 0.0)
            reference = lower;
        EXPECT_NEAR(lower / reference, 1.0, 0.03) << rate;
    }
}

TEST(BalancedModulator, ServoBalancesTheResistorsAgainstTheModulatingVoltage)
{
    for (float x : {-8.0f, -3.0f, 3.0f, 8.0f}) {
        ModulatorRun run(48000.0f, 4800);
        EXPECT_EQ(run.modulator.GetResistance(0), 1e7f);
        EXPECT_EQ(run.modulator.GetResistance(1), 1e7f);
        run.Fill(0, x);
        run.Run(1, 0);
        const float g1 = run.modulator.GetConductance(0), g2 = run.modulator.GetConductance(1);
        EXPECT_GT(g1, 0.0f);
        EXPECT_GT(g2, 0.0f);
        // At balance the conductance difference times 49500 cancels the input: x = 3 gives g1 - g2
        // near -3 / 49500 = -6.06e-5, within 10 percent. So g1 is the larger one for negative x
        // and the smaller for positive.
        EXPECT_NEAR((g1 - g2) * 49500.0f, -x, 0.1f * std::fabs(x)) << x;
    }
}

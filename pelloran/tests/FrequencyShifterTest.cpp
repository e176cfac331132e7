// The frequency shifter, driven directly with an input record.
#include "engine/EngineModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// A module with voice 0 connected and a sine source whose phase lives in the fixture, so
// successive Run calls continue the same wave. The module points into this object, which must
// therefore stay in place.
struct Shifter {
    FrequencyShifterModule m;
    std::vector<float> buffer = std::vector<float>(kHistoryAt44k + kBlock, 0.0f);
    std::vector<int32_t> words = std::vector<int32_t>(kHistoryAt44k + kBlock, 0);
    VoiceSignal in;
    const VoiceSignal* audio[kVoices] = {};
    double phase = 0.0;
    Shifter(float shift)
    {
        FrequencyShifterConstruct(&m);
        EXPECT_EQ(FrequencyShifterAllocate(&m, ModuleAllocation{}), 0);
        in.samples = buffer.data() + kHistoryAt44k;
        in.data = words.data() + kHistoryAt44k;
        in.historyLength = kHistoryAt44k;
        in.blockSize = kBlock;
        audio[0] = &in;
        m.audioInput = audio;
        m.active = 1;
        m.connectionCount = kVoices;
        m.outputUse[0] = kVoices;
        m.voiceState[0] = 16;
        // The set, smoothed and current shift all start at the same value, so the first block
        // already runs at the full shift and no glide blurs the measurement.
        m.frequency = shift;
        m.baseSmoothed = shift;
        m.shift = shift;
    }
    ~Shifter() { FrequencyShifterRelease(&m); }

    // Renders a sine of `hz` for `blocks` and returns output o's last `keep` samples.
    std::vector<float> Run(double hz, int32_t blocks, int32_t o, int32_t keep)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < blocks; ++b) {
            for (int32_t i = 0; i < kBlock; ++i) {
                in.samples[i] = static_cast<float>(std::sin(phase));
                phase += 2.0 * M_PI * hz / 44100.0;
            }
            FrequencyShifterRender(&m);
            // Keeps whole blocks from the end only, which drops the start-up transient. With keep
            // at 0 nothing is stored and the call just advances the module. Signals are laid out
            // output by output, so o * kVoices is voice 0 of output o.
            if (b >= blocks - keep / kBlock)
                out.insert(out.end(), m.signals[o * kVoices].samples, m.signals[o * kVoices].samples + kBlock);
        }
        return out;
    }
};

// Amplitude of the component at hz (Hann-windowed correlation).
double Level(const std::vector<float>& x, double hz)
{
    double re = 0.0, im = 0.0, w = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        // The window fades both ends of the excerpt, so a strong sideband 200 Hz away does not
        // leak into the reading of a weak one.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1));
        re += hann * x[i] * std::cos(2.0 * M_PI * hz * i / 44100.0);
        im += hann * x[i] * std::sin(2.0 * M_PI * hz * i / 44100.0);
        w += hann;
    }
    // Correlating a sine with itself averages to half its amplitude, hence the factor 2; dividing
    // by the window's sum makes a unit sine read 1. Combining both parts makes the result
    // independent of phase.
    return 2.0 * std::hypot(re, im) / w;
}

// For amplitude ratios, so one half is about -6 dB.
double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

TEST(FrequencyShifterModule, ShiftsUpAndDownWithCleanSidebands)
{
    struct Case {
        float shift;
        int32_t output;
        double wanted, unwanted;
    };
    // Output 0 carries the input plus the shift and output 1 the input minus it. A negative shift
    // therefore swaps the two: 1000 Hz shifted by -100 gives 900 on output 0 and 1100 on output 1.
    const Case cases[] = {
        {100.0f, 0, 1100.0, 900.0},
        {100.0f, 1, 900.0, 1100.0},
        {-100.0f, 0, 900.0, 1100.0},
        {-100.0f, 1, 1100.0, 900.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << " output " << c.output);
        Shifter s(c.shift);
        const std::vector<float> out = s.Run(1000.0, 400, c.output, 8800);
        EXPECT_NEAR(Level(out, c.wanted), 1.0, 0.02);
        // A quadrature error of 0.6 degrees leaves the other sideband 45.6 dB down.
        EXPECT_LT(Db(Level(out, c.unwanted) / Level(out, c.wanted)), -45.6);
        // The unshifted input must vanish as well: -60 dB is a thousandth of its amplitude.
        EXPECT_LT(Db(Level(out, 1000.0)), -60.0);
    }
    {
        SCOPED_TRACE("depth 0.5: both at half amplitude on the mix");
        Shifter s(100.0f);
        s.m.depth = 0.5f;
        // Output 2 is the mix of both directions, and a depth of 0.5 weighs them equally.
        const std::vector<float> mix = s.Run(1000.0, 400, 2, 8800);
        EXPECT_NEAR(Level(mix, 1100.0), 0.5, 0.01);
        EXPECT_NEAR(Level(mix, 900.0), 0.5, 0.01);
    }
}

TEST(FrequencyShifterModule, ContentAbove17kIsRemovedAndRangesApply)
{
    {
        Shifter s(100.0f);
        const std::vector<float> out = s.Run(18500.0, 400, 0, 8800);
        // 18600 and 18400 Hz are where 18500 Hz would land if it were shifted by 100 Hz either
        // way. Both must stay below a hundredth of the input's amplitude.
        for (double hz : {18600.0, 18400.0})
            EXPECT_LT(Db(Level(out, hz)), -40.0) << hz;
    }
    {
        SCOPED_TRACE("range modes and the limit");
        struct Case {
            int32_t range;
            float modulation, expected;
        };
        // All cases start from 100 Hz. Range 2 adds 5 Hz at full modulation, while range 1 works
        // in octaves: 0.5 gives five of them, 100 x 32 = 3200. Both range 5 cases would pass the
        // limit and stop at 5000 Hz in their direction.
        const Case cases[] = {{2, 1.0f, 105.0f}, {5, 1.0f, 5000.0f},   {1, 0.5f, 3200.0f},
                              {3, -1.0f, 50.0f}, {5, -2.0f, -5000.0f}, {4, 0.0f, 100.0f}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.range);
            Shifter s(100.0f);
            std::vector<float> modBuffer(kHistoryAt44k + kBlock, c.modulation);
            std::vector<int32_t> modWords(kHistoryAt44k + kBlock, 0);
            VoiceSignal mod;
            mod.samples = modBuffer.data() + kHistoryAt44k;
            mod.data = modWords.data() + kHistoryAt44k;
            mod.blockConstant = 1;
            mod.shared = 1;
            const VoiceSignal* slot[kVoices] = {&mod};
            s.m.modulationInput[0] = slot;
            s.m.range = c.range;
            // One block is enough, and its audio is not kept: only the shift the module computed
            // is checked.
            s.Run(440.0, 1, 0, 0);
            EXPECT_FLOAT_EQ(s.m.currentShift, c.expected);
        }
    }
    {
        SCOPED_TRACE("a voice without audio is silent");
        Shifter s(100.0f);
        // Rendering with audio first leaves sound in the output buffer, so the zeros below prove
        // that the block is cleared once the input is gone.
        s.Run(1000.0, 2, 0, 0);
        s.audio[0] = nullptr;
        s.Run(1000.0, 1, 0, 0);
        EXPECT_EQ(s.m.rendered[0], 0);
        for (int32_t i = 0; i < kBlock; ++i)
            EXPECT_EQ(s.m.signals[0].samples[i], 0.0f);
    }
}

} // namespace

// A note played on the instrument's shipped defaults sounds while its key is
// held and ends after its release: the first gate follows the voice's
// envelope, which the key pulse triggers. The defaults play in tune.
#include "ShippedPatch.h"
#include "TestSupport.h"
#include "ToneMeasure.h"

#include <Processor/IProcessor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace dovetailtest;
using namespace Norvane::WrapperLib;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::NorvaneMIDIPacket;
using Norvane::Processor::ProcessData_V3;

namespace {

NorvaneMIDIPacket Note(uint8_t status, uint8_t note, uint8_t velocity)
{
    NorvaneMIDIPacket p;
    p.mStatus = status;
    p.mData1 = note;
    p.mData2 = velocity;
    return p;
}

// The left output of `frames`, in host blocks of 256.
std::vector<float> RenderLeft(DovetailVProcessor& processor, uint32_t frames, std::vector<NorvaneMIDIPacket> notes = {})
{
    std::vector<float> left(256), right(256), result;
    float* outs[2] = {left.data(), right.data()};
    for (uint32_t done = 0; done < frames; done += 256) {
        processor.BeginBlock();
        processor.EndParameterChanges();
        for (const NorvaneMIDIPacket& n : notes)
            processor.ProcessMidiEvent(&n);
        notes.clear();
        ProcessData_V3 data;
        data.mOutputs = outs;
        data.mNumOutputs = 2;
        data.mNumSamples = 256;
        data.mHeaderV3.mPlaying = true;
        processor.ProcessBlock(&data);
        result.insert(result.end(), left.begin(), left.end());
    }
    return result;
}

// RMS of the left output over `frames`.
double Render(DovetailVProcessor& processor, uint32_t frames, std::vector<NorvaneMIDIPacket> notes = {})
{
    double sum = 0.0;
    for (float v : RenderLeft(processor, frames, std::move(notes)))
        sum += double(v) * v;
    return std::sqrt(sum / frames);
}

// A processor at the rate with every shipped default set.
void SetUpWithDefaults(DovetailVProcessor& processor, float rate)
{
    ASSERT_TRUE(processor.Initialize(nullptr, false));
    ASSERT_TRUE(processor.Setup(&rate));
    const auto defaults = ShippedDefaults(processor);
    ASSERT_GT(defaults.size(), 800u);
    for (const auto& [id, value] : defaults)
        processor.SetParameter(id, value);
}

// The frequency of the strongest component within a semitone of `around`,
// to a small fraction of a cent.
double PeakNear(const std::vector<float>& x, double rate, double around)
{
    const auto magnitude = [&](double f) { return Norvane::Test::HannMagnitude(x.data(), x.size(), rate, f); };
    return Norvane::Test::StrongestFrequency(magnitude, around, 100.0, 1.0005, 30);
}

// The strongest component within `cents` of `around`, to a hundredth of a
// cent: a scan in cent steps, then a ternary search around the best.
double PeakWithin(const std::vector<float>& x, double rate, double around, double cents)
{
    const auto magnitude = [&](double f) { return Norvane::Test::HannMagnitude(x.data(), x.size(), rate, f); };
    return Norvane::Test::StrongestFrequency(magnitude, around, cents, std::pow(2.0, 1.0 / 1200.0), 24);
}

} // namespace

class DefaultPatchTuning : public ::testing::TestWithParam<float> {};

TEST_P(DefaultPatchTuning, NoteSixtyNineSoundsAtFourHundredFortyHertz)
{
    const float rate = GetParam();
    DovetailVProcessor processor;
    SetUpWithDefaults(processor, rate);
    RenderLeft(processor, static_cast<uint32_t>(rate * 0.2f), {Note(0x90, 69, 100)});
    const std::vector<float> tone = RenderLeft(processor, static_cast<uint32_t>(rate * 0.25f));
    const double cents = 1200.0 * std::log2(PeakNear(tone, rate, 440.0) / 440.0);
    EXPECT_NEAR(cents, 0.0, 5.0) << rate;
}

// Every key from C1 to C8, one after the other on the same processor, lands
// within 3 cents of equal temperament: the top octaves as well as the bass.
TEST_P(DefaultPatchTuning, EveryKeyFromC1ToC8IsInEqualTemperament)
{
    const float rate = GetParam();
    DovetailVProcessor processor;
    SetUpWithDefaults(processor, rate);
    const uint32_t settle = static_cast<uint32_t>(rate * 0.08f);
    const uint32_t measured = static_cast<uint32_t>(rate * 0.25f);
    double worst = 0.0;
    int worstNote = 0;
    for (int note = 24; note <= 108; ++note) {
        RenderLeft(processor, settle, {Note(0x90, static_cast<uint8_t>(note), 100)});
        const std::vector<float> tone = RenderLeft(processor, measured);
        RenderLeft(processor, 256, {Note(0x80, static_cast<uint8_t>(note), 0)});
        const double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double cents = 1200.0 * std::log2(PeakWithin(tone, rate, expected, 150.0) / expected);
        if (std::getenv("PV_TUNING_VERBOSE"))
            std::printf("%.0f Hz note %d: %+.2f cents\n", rate, note, cents);
        if (std::fabs(cents) > std::fabs(worst)) {
            worst = cents;
            worstNote = note;
        }
    }
    EXPECT_LE(std::fabs(worst), 3.0) << rate << " Hz, note " << worstNote;
}

INSTANTIATE_TEST_SUITE_P(Rates, DefaultPatchTuning, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

TEST(DefaultPatch, ANoteSoundsAtOnceWhileHeldAndEndsAfterItsRelease)
{
    DovetailVProcessor processor;
    SetUpWithDefaults(processor, 48000.0f);

    // Rendered straight away, as an offline host does: the worker's first
    // order need not have arrived.
    EXPECT_LT(Render(processor, 4800), 1e-6);
    const double start = Render(processor, 4864, {Note(0x90, 60, 100)});
    EXPECT_GT(start, 0.05);
    for (int i = 0; i < 10; ++i) // a second held
        EXPECT_GT(Render(processor, 4864), 0.5 * start) << i;
    Render(processor, 24064, {Note(0x80, 60, 0)}); // half a second
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(Render(processor, 4864), 0.001 * start) << i;
}

// Four notes on the shipped defaults with four voices, held for a second and
// released: the voices' tails fade (no standing residual above -110 dBFS),
// every voice is frozen within two seconds of the release (a second after
// it the tail is still at -86 dBFS), and the output is that of the engine
// that never freezes to within -90 dB of the notes' peak.
TEST(DefaultPatchRelease, TheVoicesFadeAndFreezeWithinTwoSecondsOfTheNotesEnd)
{
    DovetailVProcessor freezing, running;
    SetUpWithDefaults(freezing, 48000.0f);
    SetUpWithDefaults(running, 48000.0f);
    running.GetEngine().SetIdleVoiceFreezing(false);
    for (DovetailVProcessor* p : {&freezing, &running})
        p->SetParameter(635, Step(3, 4)); // four voices
    std::vector<NorvaneMIDIPacket> on, off;
    for (uint8_t key : {48, 55, 60, 64}) {
        on.push_back(Note(0x90, key, 100));
        off.push_back(Note(0x80, key, 0));
    }
    const std::vector<float> played = RenderLeft(freezing, 48000, on);
    RenderLeft(running, 48000, on);
    double peak = 0.0, worst = 0.0;
    for (float x : played)
        peak = std::max(peak, std::fabs(double(x)));
    ASSERT_GT(peak, 1e-3);
    // Per tenth of a second after the release: the peak of the running
    // engine's voice mixes, and whether every voice of the other is frozen.
    std::vector<double> mixPeaks;
    std::vector<bool> allFrozen;
    for (int step = 0; step < 60; ++step) {
        double mix = 0.0;
        for (int block = 0; block < 19; ++block) {
            const bool release = step == 0 && block == 0;
            const std::vector<float> x = RenderLeft(freezing, 256, release ? off : std::vector<NorvaneMIDIPacket>{});
            const std::vector<float> y = RenderLeft(running, 256, release ? off : std::vector<NorvaneMIDIPacket>{});
            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max(worst, std::fabs(double(x[i]) - y[i]));
            for (int32_t v = 0; v < 4; ++v) {
                const float* m = running.GetEngine().GetVoiceBuffer(v, Dovetail::kVoiceMix);
                for (uint32_t i = 0; i < 256; ++i)
                    mix = std::max(mix, std::fabs(double(m[i])));
            }
        }
        mixPeaks.push_back(mix);
        bool frozen = true;
        for (int32_t v = 0; v < 4; ++v)
            frozen = frozen && freezing.GetEngine().IsVoiceFrozen(v);
        allFrozen.push_back(frozen);
    }
    for (size_t i = 10; i < mixPeaks.size(); ++i)
        if (mixPeaks[i] > Dovetail::kDarkLeakLevel)
            EXPECT_LE(mixPeaks[i], mixPeaks[i - 10]) << "at " << i / 10.0 << " s";
    // What stays is the network's own rounding, below -110 dBFS (it stood
    // at -101 dBFS).
    EXPECT_LT(mixPeaks.back(), 3.2e-6);
    const size_t firstFrozen = std::find(allFrozen.begin(), allFrozen.end(), true) - allFrozen.begin();
    EXPECT_LE(firstFrozen, 20u) << "tenths of a second";
    EXPECT_TRUE(std::all_of(allFrozen.begin() + std::min(firstFrozen, allFrozen.size()), allFrozen.end(),
                            [](bool f) { return f; }));
    EXPECT_LT(20.0 * std::log10(worst / peak + 1e-30), -90.0);
}

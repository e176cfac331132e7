// The additive waveform display (samples and norm, the eased animation over
// eleven ticks, the stroke scaling) and the time-slice selector (snapping
// down to an enabled slice).
#include "TyndalSkinFixture.h"

#include "AdditiveWaveformDisplay.h"
#include "TimeSliceSelector.h"

#include <cmath>

namespace {

using namespace Norvane::Test;
using Norvane::Tyndal::AdditiveWaveformDisplay;
using Norvane::Tyndal::TimeSliceSelector;
using Harmonics = std::array<float, AdditiveWaveformDisplay::kHarmonics>;

// ComputeSamples fills the sample vector and returns the norm. The expected values follow
// sin(2π(h·i/P + phase)) for harmonic h at sample i, with P the sample count less the fourth
// argument: 200 − 2 = 198 in the first cases, 400 in the last.
TEST(AdditiveWaveformSamples, SamplesAndNormForSetsOfHarmonics)
{
    std::vector<float> samples;
    Harmonics amplitudes{};
    Harmonics phases{};
    // Silence lies on the centre line with norm 1.
    EXPECT_FLOAT_EQ(AdditiveWaveformDisplay::ComputeSamples(amplitudes, phases, 200, 2.0f, samples), 1.0f);
    for (const float s : samples)
        EXPECT_EQ(s, 0.0f);
    // One sine on harmonic 1: slightly less than one period, peak 1, norm 1.
    amplitudes[0] = 1.0f;
    // The highest sample here is only about 0.99987, yet the norm must be exactly 1, so it does
    // not follow the peak below 1.
    EXPECT_FLOAT_EQ(AdditiveWaveformDisplay::ComputeSamples(amplitudes, phases, 200, 2.0f, samples), 1.0f);
    ASSERT_EQ(samples.size(), 200u);
    EXPECT_NEAR(samples[0], 0.0f, 1e-6f);
    // 198 / 4 = 49.5 rounds to sample 50, just beside the true crest, hence the wide tolerance.
    EXPECT_NEAR(samples[static_cast<size_t>(std::lround(198.0f / 4.0f))], 1.0f, 1e-3f);
    // Sample 198 completes the period, so the last one has already begun the next: sin(2π/198) is
    // about 0.032.
    EXPECT_NEAR(samples[199], std::sin(2.0 * M_PI * 199.0 / 198.0), 1e-4);
    // Harmonic 3 with phase 0.5 peaks with harmonic 1 at a quarter: norm about 2.
    amplitudes[2] = 1.0f;
    // At a quarter period harmonic 3 has turned 0.75 of a cycle; the phase of 0.5 brings it to
    // 1.25, which is a crest. Without the phase it would be a trough there.
    phases[2] = 0.5f;
    EXPECT_NEAR(AdditiveWaveformDisplay::ComputeSamples(amplitudes, phases, 200, 2.0f, samples), 2.0f, 2e-3f);
    // A phase of 0.25 shifts harmonic 2 by a quarter of its own cycle.
    Harmonics second{};
    second[1] = 0.5f;
    Harmonics shifted{};
    shifted[1] = 0.25f;
    AdditiveWaveformDisplay::ComputeSamples(second, shifted, 400, 0.0f, samples);
    // With phase 0.25 the sine starts at its crest, 0.5. At sample 50 harmonic 2 has turned 2 · 50
    // / 400 = 0.25, with the phase 0.5 of a cycle, a zero crossing.
    EXPECT_NEAR(samples[0], 0.5f, 1e-5f);
    EXPECT_NEAR(samples[50], 0.0f, 1e-5f);
}

// Builds a display with 24 amplitude parameters (ids 100 to 123) and 24 phase parameters (ids 200
// to 223).
class WaveformTest : public TyndalSkin {
  protected:
    AdditiveWaveformDisplay* Make(int height)
    {
        std::vector<std::string> names;
        for (int j = 1; j <= 24; ++j) {
            mBuilder->AddContinuous(100 + j - 1, "Amp" + std::to_string(j));
            mBuilder->AddContinuous(200 + j - 1, "Phase" + std::to_string(j));
        }
        // The order of the names matters: the component gets all the amplitudes first and then all
        // the phases.
        for (int j = 1; j <= 24; ++j)
            names.push_back("Amp" + std::to_string(j));
        for (int j = 1; j <= 24; ++j)
            names.push_back("Phase" + std::to_string(j));
        if (!Build("<AdditiveWaveformDisplay title=\"Wave\" x=\"0\" y=\"0\" w=\"400\" h=\"" + std::to_string(height) +
                   "\" fg-color=\"ff60ffa0\">" + Params(names) + "</AdditiveWaveformDisplay>"))
            return nullptr;
        return Component<AdditiveWaveformDisplay>("Wave");
    }
};

TEST_F(WaveformTest, ParametersReachTheHarmonics)
{
    auto* wave = Make(100);
    ASSERT_NE(wave, nullptr) << mBuilder->GetErrorText();
    // The arrays count from 0 while the names count from 1: id 104 is Amp5 at index 4, and id 223
    // is Phase24 at the last index, 23.
    Set(100 + 4, 0.75f);
    Set(200 + 23, 0.25f);
    EXPECT_FLOAT_EQ(wave->GetAmplitudes()[4], 0.75f);
    EXPECT_FLOAT_EQ(wave->GetPhases()[23], 0.25f);
}

TEST_F(WaveformTest, AnimationFactorOverElevenTicks)
{
    auto* wave = Make(100);
    ASSERT_NE(wave, nullptr) << mBuilder->GetErrorText();
    EXPECT_FLOAT_EQ(wave->GetAnimationFactor(), 1.0f);
    CallSlot<void()>(*wave, "Animate");
    EXPECT_TRUE(wave->isTimerRunning());
    // A quartic ease in and out with u = tick / 10: 8u⁴ in the first half, 1 − 8(1 − u)⁴ in the
    // second. Tick 3 gives 8 · 0.0081 = 0.0648, tick 7 gives 1 − 0.0648 = 0.9352.
    const float expected[] = {0.0f, 0.0008f, 0.0128f, 0.0648f, 0.2048f, 0.5f, 0.7952f, 0.9352f, 0.9872f, 0.9992f, 1.0f};
    for (int tick = 0; tick < 11; ++tick) {
        // The callback is called by hand, so the test does not depend on real time. The eleventh
        // call reaches 1 and also stops the timer.
        wave->timerCallback();
        EXPECT_NEAR(wave->GetAnimationFactor(), expected[tick], 1e-5f) << "tick " << tick;
        EXPECT_EQ(wave->isTimerRunning(), tick < 10) << "tick " << tick;
        // A second "Animate" while running does not restart.
        if (tick == 3) {
            CallSlot<void()>(*wave, "Animate");
            // Four callbacks have run by now. A restart would put the step back and the next
            // factor would miss 0.2048.
            EXPECT_EQ(wave->GetAnimationStep(), 4);
        }
    }
}

TEST_F(WaveformTest, StrokeScalesWithTheReferenceHeight)
{
    auto* wave = Make(100);
    ASSERT_NE(wave, nullptr) << mBuilder->GetErrorText();
    EXPECT_EQ(wave->GetReferenceHeight(), 100);
    EXPECT_FLOAT_EQ(wave->StrokeThickness(), 2.0f);
    // The reference stays at the height the component was built with, so doubling the height
    // doubles the stroke: 2 · 200 / 100 = 4.
    wave->setSize(400, 200);
    EXPECT_FLOAT_EQ(wave->StrokeThickness(), 4.0f);
    // Without a reference height the current height counts.
    AdditiveWaveformDisplay loose("Loose", mBuilder.get(), {100});
    loose.setSize(300, 70);
    EXPECT_FLOAT_EQ(loose.StrokeThickness(), 2.0f);
}

// Registers a selection parameter of 51 steps (id 1) and one on/off flag for each slice (ids 100
// to 150).
class SelectorTest : public TyndalSkin {
  protected:
    void SetUp() override
    {
        TyndalSkin::SetUp();
        AddSteps(1, "Selected", 51);
        for (int s = 0; s < 51; ++s)
            mBuilder->AddDiscrete(100 + s, "Flag" + std::to_string(s), {"off", "on"});
    }
    // Only the first flag is named; the tests switch later ones by id and expect the selector to
    // see them.
    TimeSliceSelector* Make(const std::string& params = Params({"Selected", "Flag0"}))
    {
        if (!Build("<timesliceselector title=\"Sel\" x=\"0\" y=\"0\" w=\"60\" h=\"24\" style=\"knob\" "
                   "text-color=\"ffffffff\" fontsize=\"14\">" +
                   params + "</timesliceselector>"))
            return nullptr;
        return Component<TimeSliceSelector>("Sel");
    }
};

TEST_F(SelectorTest, SnapsDownToAnEnabledSlice)
{
    auto* selector = Make();
    ASSERT_NE(selector, nullptr) << mBuilder->GetErrorText();
    EXPECT_EQ(selector->GetStyle(), Norvane::JuceNorvaneLib::kDraggableText);
    // No slice enabled: slice 0.
    selector->SetNormalizedValue(30.5f / 51.0f);
    EXPECT_FLOAT_EQ(Value(1), 0.0f);
    for (int s = 0; s <= 3; ++s)
        Set(100 + s, 1.0f);
    struct Row {
        float mSlice;
        float mValue;
    };
    // With slices 0 to 3 enabled, 10.5 falls in slice 10 and drops to 3, 2.5 stays on 2, and 50.9
    // falls in the last slice, 50, and also drops to 3.
    const Row rows[] = {{10.5f, 3.0f / 50.0f}, {2.5f, 2.0f / 50.0f}, {0.2f, 0.0f}, {50.9f, 3.0f / 50.0f}};
    for (const Row& row : rows) {
        selector->SetNormalizedValue(row.mSlice / 51.0f);
        EXPECT_FLOAT_EQ(Value(1), row.mValue) << row.mSlice;
    }
    // A gap: slices 0..3 and 7 enabled, 5 snaps to 3.
    Set(100 + 7, 1.0f);
    selector->SetNormalizedValue(5.5f / 51.0f);
    EXPECT_FLOAT_EQ(Value(1), 3.0f / 50.0f);
    selector->SetNormalizedValue(7.5f / 51.0f);
    EXPECT_FLOAT_EQ(Value(1), 7.0f / 50.0f);
}

TEST_F(SelectorTest, OneParameterIsRefused)
{
    EXPECT_EQ(Make(Params({"Selected"})), nullptr);
    // The error text names the class, though the markup spells the tag in lower case.
    EXPECT_NE(mBuilder->GetErrorText().find("TimeSliceSelector"), std::string::npos) << mBuilder->GetErrorText();
}

} // namespace

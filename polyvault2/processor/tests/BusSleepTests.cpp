// The mixer's send buses and master stage sleeping while nothing sounds
// through them: each bus effect that can sleep falls asleep after its tail,
// stays awake while an echo is still in flight, and plays the signal that
// comes back exactly as a twin mixer that never skips.
#include "TestSupport.h"

#include "PolyvaultParameters.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

constexpr float kRate = 44100.0f;

struct Mixer {
    PolyvaultProcessor engine;
    Host host{&engine};

    Mixer(int32_t type, std::initializer_list<std::pair<const char*, float>> values, bool sleeps)
    {
        EXPECT_TRUE(host.Start(kRate));
        engine.Effects().SetSleepAllowed(sleeps);
        host.SetUnityMix();
        host.Set(kSlot1Send1, 0.8f);
        host.Set(kSend1Gain, kUnity);
        host.Set(kSend1FxType, static_cast<float>(type) / 13.0f);
        host.Set(kSend1Active, 1.0f);
        for (const auto& [name, value] : values)
            host.Set(IdOf(engine, name), value);
        host.Settle();
    }
};

struct BusCase {
    const char* name;
    int32_t type;
    std::initializer_list<std::pair<const char*, float>> values;
    double stillAwakeAfter; // seconds after the signal ends at which its tail is still in the bus
};

} // namespace

TEST(BusSleep, SilentBusesSleepAndWakeAsTheirTwin)
{
    const BusCase kCases[] = {
        {"plate reverb",
         kEffectPlateReverb,
         {{"Send1_dattoro-reverb_decay", 0.6f}, {"Send1_dattoro-reverb_dry/wet", 1.0f}},
         0.5},
        {"delay",
         kEffectDelay,
         {{"Send1_delay_time1", 0.5f},
          {"Send1_delay_time2", 0.5f},
          {"Send1_delay_feedback1", 0.5f},
          {"Send1_delay_feedback2", 0.5f},
          {"Send1_delay_dry/wet", 1.0f}},
         0.7},
        {"bucket-brigade delay",
         kEffectAnalogDelay,
         {{"Send1_AnalogDelay_delay", 0.3f},
          {"Send1_AnalogDelay_feedback", 0.4f},
          {"Send1_AnalogDelay_wet", 0.5f},
          {"Send1_AnalogDelay_depth", 0.5f}},
         0.3},
        {"equaliser", kEffectParamEq, {{"Send1_param-eq_HS_gain", 1.0f}}, 0.0},
        {"overdrive", kEffectTS808, {{"Send1_TS808_drive", 0.7f}, {"Send1_TS808_level", 0.8f}}, 0.0},
    };
    const Stereo tone = Sine(8820, 440.0, kRate, 0.5f);
    for (const BusCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Mixer sleeping(c.type, c.values, true), twin(c.type, c.values, false);
        Stereo a, b;
        auto play = [&](const Stereo* in, size_t frames) {
            Stereo x = sleeping.host.Render(in, nullptr, frames), y = twin.host.Render(in, nullptr, frames);
            a.l.insert(a.l.end(), x.l.begin(), x.l.end());
            b.l.insert(b.l.end(), y.l.begin(), y.l.end());
            a.r.insert(a.r.end(), x.r.begin(), x.r.end());
            b.r.insert(b.r.end(), y.r.begin(), y.r.end());
        };
        play(&tone, tone.size());
        EXPECT_FALSE(sleeping.engine.Effects().BusAsleep(0)) << "awake while signal comes";
        if (c.stillAwakeAfter > 0.0) {
            play(nullptr, static_cast<size_t>(c.stillAwakeAfter * kRate));
            EXPECT_FALSE(sleeping.engine.Effects().BusAsleep(0)) << "its tail is still in the bus";
        }
        play(nullptr, static_cast<size_t>(20.0f * kRate));
        EXPECT_TRUE(sleeping.engine.Effects().BusAsleep(0)) << "asleep once its tail has died";
        play(&tone, tone.size());
        float worst = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max({worst, std::fabs(a.l[i] - b.l[i]), std::fabs(a.r[i] - b.r[i])});
        EXPECT_LE(worst, 1e-5f) << "against the twin that never skips";
        EXPECT_GT(Peak(a.l, a.size() - tone.size()), 0.01f) << "the signal came back";
        for (int m = 0; m < PolyvaultEffectsProcessor::kMeters; ++m)
            EXPECT_NEAR(sleeping.engine.Effects().GetMeter(m).Value(), twin.engine.Effects().GetMeter(m).Value(), 1e-5f)
                << "meter " << m;
    }
}

// The master stage and the meters with no bus: a long silence after a sound
// leaves the meters, the fader and the output where the twin has them.
TEST(BusSleep, MasterStageSkipsSilenceAsItsTwin)
{
    Mixer sleeping(0, {}, true), twin(0, {}, false);
    sleeping.host.Set(kSend1Active, 0.0f);
    twin.host.Set(kSend1Active, 0.0f);
    const Stereo tone = Sine(4410, 220.0, kRate, 0.8f);
    for (const Stereo* in : {&tone, static_cast<const Stereo*>(nullptr), &tone}) {
        const size_t frames = in ? in->size() : static_cast<size_t>(3.0f * kRate);
        const Stereo x = sleeping.host.Render(in, nullptr, frames, 100);
        const Stereo y = twin.host.Render(in, nullptr, frames, 100);
        for (size_t i = 0; i < frames; ++i)
            ASSERT_NEAR(x.l[i], y.l[i], 1e-5f) << i;
        for (int m = 0; m < PolyvaultEffectsProcessor::kMeters; ++m)
            EXPECT_NEAR(sleeping.engine.Effects().GetMeter(m).Value(), twin.engine.Effects().GetMeter(m).Value(),
                        1e-5f);
    }
}

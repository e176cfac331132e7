// The chorus and the delay after the voices sleeping while nothing sounds
// through them: asleep once their lines are silent, awake while an echo is
// still in flight, and the note that comes back played as a twin engine that
// never skips plays it.
#include "EngineFixture.h"

#include <algorithm>
#include <cmath>

using namespace TessalyTest;

namespace {

struct Effected : Engine {
    explicit Effected(bool sleeps)
    {
        e->sleepAllowed = sleeps;
        Send(80, [](EngineCommand& c) {
            c.flag = 1;
            c.param1 = 0.5f; // depth
            c.rate = 1.3f;
            c.waveCode = 2;  // three taps
            c.param3 = 0.5f; // mix
        });
        for (int32_t side : {264, 265})
            Send(side, [](EngineCommand& c) {
                c.timeMs = 300.0f;
                c.level = 0.4f; // feedback
                c.syncOn = 0;
            });
        Send(263, [](EngineCommand& c) {
            c.flag = 1;
            c.param1 = 0.4f; // wet
        });
    }
    bool Asleep() const { return e->chorusSleep.IsAsleep() && e->delaySleep.IsAsleep(); }
};

int32_t Blocks(double seconds)
{
    return static_cast<int32_t>(seconds * 44100.0 / kBlock);
}

} // namespace

TEST(TessalyEffectSleep, SilentEffectsSleepAndWakeAsTheirTwin)
{
    Effected sleeping(true), twin(false);
    std::vector<float> a, b;
    const auto play = [&](int32_t blocks) {
        const std::vector<float> x = sleeping.Capture(blocks), y = twin.Capture(blocks);
        a.insert(a.end(), x.begin(), x.end());
        b.insert(b.end(), y.begin(), y.end());
    };
    const auto note = [&](bool on) {
        for (Effected* engine : {&sleeping, &twin})
            on ? engine->On(60) : engine->Off(60);
    };
    note(true);
    play(Blocks(0.3));
    note(false);
    play(Blocks(0.4));
    EXPECT_FALSE(sleeping.Asleep()) << "the echoes are still in the delay";
    play(Blocks(8.0));
    EXPECT_TRUE(sleeping.Asleep()) << "asleep once the echoes have died";
    play(7);
    note(true);
    play(Blocks(0.3));
    EXPECT_FALSE(sleeping.Asleep());
    note(false);
    play(Blocks(1.0));
    float worst = 0.0f, peak = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
        peak = std::max(peak, std::fabs(a[i]));
    }
    EXPECT_LE(worst, 3e-5f) << "against the twin that never skips (-90 dB)";
    EXPECT_GT(peak, 0.01f);
}

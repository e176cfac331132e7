// The repeat and arpeggio clock (a phase growing by the rate each sample,
// a trigger each time it reaches the sample rate, on the nearest sample) and
// the arpeggio's choice of the next key in each pattern.
#pragma once

#include <cstdint>

namespace Tyndal {

struct TyndalRepeatClock {
    double rate = 0.0, reciprocal = 1.0, threshold = 0.0, phase = 0.0, sampleRate = 44100.0;

    void Configure(double r, double sr)
    {
        rate = r > 0.0 ? r : 0.0;
        sampleRate = sr;
        reciprocal = rate > 0.0 ? 1.0 / rate : 1.0;
        threshold = sr - rate * 0.5;
    }
    // Samples until the next trigger (0: due now); a very large number without a rate.
    int32_t SamplesToTrigger() const
    {
        if (rate <= 0.0)
            return INT32_MAX;
        const double n = (sampleRate - phase) * reciprocal + 0.5;
        return n <= 0.0 ? 0 : (n > 2.0e9 ? 2000000000 : static_cast<int32_t>(n));
    }
    void Advance(int32_t samples) { phase += rate * static_cast<double>(samples); }
    // Takes a trigger that is due; false when none is.
    bool Take()
    {
        if (rate <= 0.0 || SamplesToTrigger() > 0)
            return false;
        phase -= sampleRate;
        return true;
    }
};

constexpr int kArpeggioPatterns = 6;

// What the arpeggio remembers between steps.
struct TyndalArpeggioState {
    bool down = false;     // patterns 3 and 4: moving down
    uint32_t random = 1;   // pattern 5
};

// The next key after `current` among the held keys (in pressing order, oldest
// first), or -1 when none is held. Pattern 5 (random) reorders `held` in place
// when a new shuffled cycle starts, and tells so through `reshuffled`.
int NextArpeggioKey(int pattern, int current, int* held, int count, TyndalArpeggioState& state,
                    const bool* playedThisCycle = nullptr, bool* reshuffled = nullptr);

} // namespace Tyndal

#pragma once
// What an effect stage needs to skip its work while nothing sounds through it.
//
// A stage may skip a block when the block it is handed is below the silence
// floor and everything it still holds (its output, its delay lines, its
// filter memories, as the stage itself judges) has fallen below the floor
// too: the skipped block is then silence, as the processed one would have
// been to within the floor. The first block with signal in it is processed
// from the state the stage kept, so what it sounds does not change. Anything
// that moves with time alone (an LFO, a rotor) advances over a skipped block
// as if it had been processed, so the signal that comes back meets it where
// it would have been.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Norvane::dsp {

// -120 dBFS, the floor below which the engines count a block as silent.
constexpr float kSilenceFloor = 1.0e-6f;

// True when every sample of x[0..frames) lies within the floor (NaN is not
// silent).
inline bool BlockIsSilent(const float* x, int32_t frames, float floor = kSilenceFloor)
{
    if (!(floor >= 0.0f))
        return frames <= 0; // no sample lies within a negative floor
    // Magnitudes compared as integers: the bits of |x| (the sign cleared) are
    // above those of the floor exactly when |x| is, and a NaN's are above
    // every number's. Runs of 16 samples are compared without a branch (so on
    // vectors); the first run with a sound in it ends the scan.
    int32_t limit = 0;
    std::memcpy(&limit, &floor, sizeof(limit));
    constexpr int32_t kRun = 16;
    int32_t i = 0;
    for (; i + kRun <= frames; i += kRun) {
        int32_t over = 0;
        for (int32_t k = 0; k < kRun; ++k) {
            int32_t bits = 0;
            std::memcpy(&bits, x + i + k, sizeof(bits));
            over |= (bits & 0x7fffffff) > limit ? -1 : 0;
        }
        if (over != 0)
            return false;
    }
    for (; i < frames; ++i) {
        if (!(std::fabs(x[i]) <= floor))
            return false;
    }
    return true;
}

// The same over several channels.
inline bool BlockIsSilent(const float* const* channels, int32_t channelCount, int32_t frames,
                          float floor = kSilenceFloor)
{
    for (int32_t c = 0; c < channelCount; ++c) {
        if (channels[c] != nullptr && !BlockIsSilent(channels[c], frames, floor))
            return false;
    }
    return true;
}

// Tracks one stage: it is asleep once a processed block had silent input and
// left the stage's state silent, and wakes at the first block with signal.
// Callers ask Asleep(inputSilent) before the block; when it answers false
// they process and report with Processed(inputSilent, stateSilent).
class SilentStage {
public:
    bool Asleep(bool inputSilent)
    {
        if (!inputSilent)
            mAsleep = false;
        return mAsleep;
    }

    void Processed(bool inputSilent, bool stateSilent) { mAsleep = inputSilent && stateSilent; }

    // A reset or a new setting that may make the stage sound by itself.
    void Wake() { mAsleep = false; }

    bool IsAsleep() const { return mAsleep; }

private:
    bool mAsleep = false;
};

} // namespace Norvane::dsp

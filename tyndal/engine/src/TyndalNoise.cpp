/*
 * Sums a table of random rows that are replaced at different rates, low-passes the sum and adds
 * white noise from the same generator. The trailing zeros of a counter pick the row, so each of
 * the low rows changes half as often as the one before it. While the coefficient is 0, before
 * SetSampleRate, only the white part sounds.
 */
#include "TyndalNoise.h"

#include "TyndalMath.h"

namespace Tyndal {

void TyndalNoise::SetSampleRate(float sampleRate)
{
    coefficient = OnePoleCoefficient(30.0f, sampleRate);
}

static inline int32_t Advance(int32_t s)
{
    return static_cast<int32_t>(static_cast<uint32_t>(s) * 196314165u + 907633515u);
}

float TyndalNoise::Sample(int* rowOut)
{
    const int32_t* tz = Tables().trailingZeros;
    int i = tz[lowCounter & 0xFFF];
    ++lowCounter;
    if (i == 12) {
        i = 12 + tz[highCounter & 0xFFF];
        ++highCounter;
    }
    if (rowOut)
        *rowOut = i;
    // Swapping one row inside the running sum avoids adding up all 25; at 25 x 8388608 = 209715200
    // the sum cannot overflow 32 bits.
    sum -= rows[i];
    state = Advance(state);
    rows[i] = (state & 0xFFFFFF) - 0x800000;
    sum += rows[i];
    filter += (static_cast<float>(sum) * (1.0f / 16777216.0f) - filter) * coefficient;
    state = Advance(state);
    const float white = static_cast<float>((state & 0xFFFFFF) - 0x800000) * 2.3841857e-9f;
    return white + filter;
}

void TyndalNoise::AddTo(float* ring, int readPosition, int frames)
{
    int pos = readPosition & (kNoiseRingSize - 1);
    int left = frames;
    while (left > 0) {
        if (gain.Running()) {
            // Spans end at the smoother's events.
            const int span = gain.countdown < left ? gain.countdown : left;
            for (int n = 0; n < span; ++n) {
                ring[pos] += Sample() * gain.value;
                gain.value += gain.increment;
                pos = (pos + 1) & (kNoiseRingSize - 1);
            }
            left -= span;
            gain.countdown -= span;
            if (gain.countdown == 0)
                gain.Event();
        } else {
            // No Sample call is made at a steady gain of 0, so the generator and the counters
            // stand still.
            if (gain.value > 0.0f) {
                for (int n = 0; n < left; ++n) {
                    ring[pos] += Sample() * gain.value;
                    pos = (pos + 1) & (kNoiseRingSize - 1);
                }
            }
            left = 0;
        }
    }
}

} // namespace Tyndal

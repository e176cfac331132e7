#pragma once
// The millisecond-addressed delay line of the chorus and delay effects of the
// block-of-N engines, and the table-driven sine LFO that sweeps the chorus.
//
// Every sample is written twice, at the write index in the upper half and at
// its mirror in the lower half, so a read of up to `length` samples back
// never wraps. Sizing happens only in SetSampleRate, off the audio path.
// Both records are plain: their owner zeroes them once and calls Release.
#include <cstdint>

namespace Norvane::Legacy {

enum DelayReadMode : int32_t {
    kDelayReadAllpass = 2,
    kDelayReadLinear = 3,
    kDelayReadThreePoint = 4,
    kDelayReadNone = 5, // any other value reads linear
};

struct DelayLine {
    float* buffer = nullptr; // 2 x length floats
    float maximumMs = 0.0f;  // set by the owner before sizing
    int32_t length = 0;
    int32_t size = 0;
    int32_t newest = 0;    // index written last
    int32_t writeHigh = 0; // length .. size - 1
    int32_t writeLow = 0;  // writeHigh - length
    float sampleRate = 0.0f;
    float samplesPerMs = 0.0f;
    float allpassState = 0.0f;
    int32_t mode = kDelayReadThreePoint;

    // Sizes the line for the rate and clears it. Returns false, and keeps
    // the old buffer, rate and length, when the new buffer cannot be had or
    // the rate gives no usable length; the old contents are cleared anyway.
    bool SetSampleRate(float rate);
    // Frees the buffer; the line reads silence until sized again.
    void Release();

    void Write(float x)
    {
        if (!buffer)
            return;
        buffer[writeHigh] = x;
        buffer[writeLow] = x;
        newest = writeHigh;
        if (++writeHigh >= size) {
            writeHigh = length;
            writeLow = 0;
        } else {
            ++writeLow;
        }
    }

    // The line read ms milliseconds back with its mode.
    float Read(float ms);
    float ReadLinear(float ms) const;
    // Inline: the chorus and the delay read it several times per sample.
    float ReadThreePoint(float ms) const
    {
        int32_t a;
        float t;
        if (!Locate(ms, a, t))
            return 0.0f;
        const double u = t;
        const int32_t a1 = Wrap(a - 1);
        const int32_t a2 = Wrap(a1 - 1);
        return static_cast<float>(0.5 * (u * u - u) * buffer[a] + (1.0 - u * u) * buffer[a1] +
                                  0.5 * (u + u * u) * buffer[a2]);
    }
    void Clear();

  private:
    // Start index and fraction for a read ms back, limited to the length.
    bool Locate(float ms, int32_t& a, float& t) const
    {
        if (!buffer)
            return false;
        double d = static_cast<double>(ms) * samplesPerMs;
        if (!(d > 0.0))
            d = 0.0; // also catches not-a-number
        // The three-point read reaches two samples past k; stay inside the line.
        const double limit = static_cast<double>(length - 2);
        if (d > limit)
            d = limit > 0.0 ? limit : 0.0;
        const int32_t k = static_cast<int32_t>(d);
        t = static_cast<float>(d - k);
        a = Wrap(newest - k);
        return true;
    }
    int32_t Wrap(int32_t i) const { return i < 0 ? i + size : i; }
};

// A table-driven sine oscillator with an exponent table for the chorus's
// delay swing: value in -1 .. 1, Exp(v) = 4^v for v in -1 .. 1.
struct ChorusLfo {
    static constexpr int32_t kTableSize = 8192;
    static constexpr int32_t kTableMask = 8191;
    static constexpr int32_t kExpLast = 8190;
    static constexpr float kExpScale = 4095.0f;
    static constexpr float kExpOffset = 4095.0f;

    struct Setup {
        float sampleRate = 44100.0f;
        int32_t scale = 1; // step numerator
    };

    float sampleRate = 0.0f;
    float sampleTime = 0.0f;
    float increment = 0.0f; // scale x sampleTime
    float phase = 0.0f;     // table position 0 .. 8192
    float rate = 0.1f;      // Hz
    int32_t scale = 1;
    float value = 0.0f;
    float* sineTable = nullptr; // 8193 entries, the last equal to the first
    float* expTable = nullptr;  // 8192 entries 4^((2k - 8190) / 8190)

    // Stores the rate and builds both tables; 0, or 1 when a table cannot be
    // had (then neither is kept). Frequency 0.1 Hz, phase 0.
    int32_t Prepare(const Setup& setup);
    // Rate-dependent values only; the tables stay.
    void SetSampleRate(float rate);
    void Release();

    float Advance()
    {
        if (!sineTable)
            return value = 0.0f;
        StepPhase();
        return value = PhaseValue();
    }
    // As many Advance calls: the phase steps `samples` times and the value
    // is the last step's.
    float AdvanceBy(int32_t samples)
    {
        if (!sineTable)
            return value = 0.0f;
        if (samples <= 0)
            return value;
        for (int32_t k = 0; k < samples; ++k)
            StepPhase();
        return value = PhaseValue();
    }

    // 4^(v x depth) through the exponent table; v x depth in -1 .. 1.
    float Exp(float v) const
    {
        if (!expTable)
            return 1.0f;
        float p = v * kExpScale + kExpOffset;
        if (p < 0.0f)
            p = 0.0f;
        int32_t k = static_cast<int32_t>(p);
        if (k > kExpLast)
            k = kExpLast;
        float f = p - static_cast<float>(k);
        if (f > 1.0f)
            f = 1.0f;
        return (1.0f - f) * expTable[k] + f * expTable[k + 1];
    }

  private:
    void StepPhase()
    {
        phase += static_cast<float>(kTableSize) * increment * rate;
        while (phase > static_cast<float>(kTableMask))
            phase -= static_cast<float>(kTableSize);
        if (phase < 0.0f)
            phase = 0.0f;
    }
    float PhaseValue() const
    {
        const int32_t i = static_cast<int32_t>(phase);
        const float t = phase - static_cast<float>(i);
        return (1.0f - t) * sineTable[i] + t * sineTable[i + 1];
    }
};

} // namespace Norvane::Legacy

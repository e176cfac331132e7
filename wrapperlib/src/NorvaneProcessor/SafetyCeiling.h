#pragma once
// The ceiling at a slot's output: no sample beyond +-kCeiling (+6 dBFS)
// passes it. Past the ceiling a fast limiter holds the level: its gain falls
// at once to what the loudest sample of both channels needs (one gain for the
// pair keeps the stereo image) and climbs back towards 1 with a time constant
// of kReleaseSeconds, never above what the samples allow. The sound is never
// wrapped, clipped sample by sample or muted. A block whose peak is under the
// ceiling while the gain is back at 1 is left untouched.
//
// Audio thread only (SetSampleRate while no block runs); nothing allocates.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Norvane::WrapperLib {

class SafetyCeiling {
  public:
    static constexpr float kCeiling = 2.0f;
    static constexpr float kReleaseSeconds = 0.05f;
    // What the limiter holds a sample at: a hair under the ceiling, so that
    // no rounding of the gain takes a sample past it.
    static constexpr float kHold = kCeiling * 0.9999f;

    void SetSampleRate(float rate)
    {
        const float frames = std::max(1.0f, kReleaseSeconds * (rate > 0.0f ? rate : 44100.0f));
        mRecovery = std::exp(-1.0f / frames);
    }
    void Reset() { mGain = 1.0f; }
    float Gain() const { return mGain; }

    // Whether the block needs the limiter: a sample past the ceiling, or a
    // gain still climbing back.
    bool Engaged(float peak) const { return peak > kCeiling || mGain < 1.0f; }

    // The block through the limiter, in place; channels may be null.
    void Process(float* const* channels, uint32_t count, uint32_t frames) noexcept
    {
        float gain = mGain;
        for (uint32_t k = 0; k < frames; ++k) {
            float peak = 0.0f;
            for (uint32_t c = 0; c < count; ++c)
                if (channels[c])
                    peak = std::max(peak, std::fabs(channels[c][k]));
            // Back towards 1 at the release's pace, then down at once to
            // what this sample allows.
            gain = 1.0f - (1.0f - gain) * mRecovery;
            if (peak * gain > kHold)
                gain = kHold / peak;
            for (uint32_t c = 0; c < count; ++c)
                if (channels[c])
                    channels[c][k] *= gain;
        }
        // Within a hair of 1 the gain is 1, so the limiter lets go.
        mGain = gain > 0.99999f ? 1.0f : gain;
    }

  private:
    float mGain = 1.0f;
    float mRecovery = 0.9995f;
};

} // namespace Norvane::WrapperLib

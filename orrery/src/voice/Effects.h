#pragma once
// The engine-wide effects after the voice sum, both working in place on
// 32-sample blocks: a stereo chorus of one to three modulated tap pairs over a
// mono delay line, and an echo delay per channel with feedback and a
// crossfaded change of delay time. Delay lines are allocated at
// initialisation only.
#include "voice/Lfo.h"
#include "voice/VoiceModule.h"

#include <vector>

namespace Norvane::Orrery {

class CStereoChorus {
  public:
    static constexpr int kLineSize = 65536;
    static constexpr int kLineMask = kLineSize - 1;

    // Allocates and zeroes the line; 0, or 1 when the line could not be allocated.
    int InitChorus(float sampleRate);
    // mix 0..1, voices 0..2 (one to three tap pairs), depth 0..1, rate Hz.
    void SetChorus(float mix, int32_t voices, float depth, float rate);
    // A new sample rate for a ready line: delays and rates keep their times
    // in ms and Hz; the line is kept (nothing allocates).
    void SetRate(float sampleRate);
    void ProcessChorus(float* left, float* right);
    // True when, given silent input, the next block's output stays under the
    // silence floor: the glides settled and nothing but near-silence within
    // the taps' reach.
    bool Rests() const;
    // A block of silent input without the taps: the line takes the block's
    // zeros and the tap oscillators step as they would.
    void SkipChorus();
    bool Ready() const { return !mLine.empty(); }
    void Reset();
    void Free();

    float Wet() const { return static_cast<float>(mWet); }
    float Dry() const { return static_cast<float>(mDry); }
    float Delay() const { return static_cast<float>(mDelay); }
    float MaxDelayMs() const { return mMaxDelay; }

  private:
    float Read(float ms) const;
    void Bases();

    std::vector<float> mLine;
    int32_t mWrite = 0;
    int32_t mQuiet = 0; // consecutive samples written under the quiet level
    float mFsms = 44.1f;
    float mMaxDelay = 0.0f;
    // Smoothed in double: in float the per-sample step at high rates rounds
    // away before the values come close enough to snap to their targets.
    double mCoef = 0.0;
    double mWetTarget = 0.5, mDryTarget = 0.5, mWet = 0.5, mDry = 0.5;
    double mDelayTarget = 5.0, mDelay = 5.0;
    double mDepthTarget = 0.0, mDepth = 0.5;
    int32_t mVoices = 0;
    CTableOsc mOsc[3];
    CTableOsc mSpread;
    float mSpreadWidth = 0.1f;
    float mM[3] = {};
    float mLeftBase = 0.0f, mRightBase = 0.0f;
};

class CEchoDelay {
  public:
    static constexpr int kLineSize = 262144;
    static constexpr int kLineMask = kLineSize - 1;

    // 0, or 1 when the line could not be allocated.
    int InitEcho(float sampleRate);
    bool Ready() const { return !mLine.empty(); }
    void SetWet(float wet) { mWetTarget = wet; }
    // The loop's gain is held under the gain that loses 8 dB a second at the
    // delay's time, so that the echoes die away at the top of the knob too.
    void SetFeedback(float feedback);
    // Kept inside the line.
    void SetDelay(float ms);
    // A new sample rate for a ready line: the delay keeps its time in ms and
    // the smoothing its time constant; the line is kept (nothing allocates).
    void SetRate(float sampleRate);
    void ProcessEcho(float* buffer);
    // True when, given silent input, the echo's output stays under the
    // silence floor from the next block on: settled, a feedback that cannot
    // grow, and one delay's worth of near-silence behind the tap.
    bool Rests() const;
    // A block of silent input: the line takes zeros and moves on.
    void SkipEcho();
    void Reset();
    void Free();

    float Position() const { return mPosition; }
    int32_t DelaySamples() const { return mDelaySamples; }
    float MaxDelayMs() const { return mMaxDelay; }

  private:
    std::vector<float> mLine;
    int32_t mWrite = 0;
    int32_t mQuiet = 0; // consecutive samples written under the quiet level
    float mFsms = 44.1f;
    float mMaxDelay = 0.0f;
    float mCoef = 0.0f;
    float mWetTarget = 1.0f, mWet = 1.0f;
    float mFeedbackAsked = 0.0f, mFeedbackTarget = 0.0f, mFeedback = 0.0f;
    float mDelayMs = 1000.0f, mNewDelayMs = 1000.0f;
    int32_t mDelaySamples = 0, mNewDelaySamples = 0;
    float mPosition = 1.0f;
};

} // namespace Norvane::Orrery

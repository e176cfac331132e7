#include "MDADubDelay.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

void MDADubDelay::Open()
{
    mReady = true;
    ClearParameters();
    for (auto& buffer : mBuffer)
        if (buffer.size() != static_cast<size_t>(mLength) + 2)
            buffer.assign(static_cast<size_t>(mLength) + 2, 0.0f);
    ResetState();
}

void MDADubDelay::Init(float sampleRate)
{
    // One second of delay, with room for the interpolation's second tap.
    mLength = static_cast<int32_t>(std::min(std::ceil(sampleRate) + 4.0f, static_cast<float>(kLength)));
    for (auto& buffer : mBuffer)
        if (buffer.size() != static_cast<size_t>(mLength) + 2)
            buffer.assign(static_cast<size_t>(mLength) + 2, 0.0f);
    mWrite = std::min(mWrite, mLength);
}

void MDADubDelay::ResetState()
{
    mUpdated = false;
    for (auto& buffer : mBuffer)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
}

void MDADubDelay::ControlUpdate(float fs)
{
    const float b = 2.0f * (Clamp01(mParams[kFeedbackTone]) - 0.5f);
    float cutoff;
    if (b < 0.0f) {
        mDirectGain = b + 1.0f;
        mLowPassGain = -b;
        cutoff = std::pow(10.0f, 2.25f * b + 4.45f);
    } else {
        mDirectGain = 1.0f;
        mLowPassGain = -0.5f * b;
        cutoff = std::pow(10.0f, 1.125f * b + 2.2f);
    }
    mToneCoefficient = std::exp(-kTwoPi * cutoff / fs);
    mLimiterDecay = mParams[kFeedback] > 0.5f ? 0.9997f : 0.8f;
    mLfoRate = 9.5f * Clamp01(mParams[kLfoRate]) + 0.5f;
    // The delay and its modulation stay inside the buffer whatever the
    // parameters and the rate.
    mBaseDelay = std::min((0.988f * Clamp01(mParams[kDelayTime]) + 0.012f) * fs, static_cast<float>(mLength - 2));
    mLfoDepth = 0.049f * Clamp01(mParams[kLfoDepth]) * mBaseDelay;
    // The tone filter passes at most unity, so the loop's gain is the
    // feedback's: held under the gain that loses 8 dB a second at the
    // shortest delay the modulation reaches, the echoes die away at the top
    // of the knob too instead of repeating for ever.
    mFeedbackGain = std::fmin(std::fabs(mParams[kFeedback]), 1.0f);
    if (!(mFeedbackGain >= 0.0f))
        mFeedbackGain = 0.0f;
    mFeedbackGain = DecayingFeedback(mFeedbackGain, std::max(mBaseDelay - 2.0f * mLfoDepth, 1.0f) / fs);
    mUpdated = true;
}

int32_t MDADubDelay::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    TakeOverParameters();
    const float fs = info.sampleRate;
    ControlUpdate(fs);
    const float* in[2] = {inputs[0], inputs[1]};
    float* out[2] = {outputs[0], outputs[1]};
    float* buf[2] = {mBuffer[0].data(), mBuffer[1].data()};
    const float dryWet = Clamp01(mParams[kDryWet]);
    const float dry = 1.0f - dryWet;
    const float phaseStep = kTwoPi * kUpdateInterval * mLfoRate / fs;
    const float maxDelay = static_cast<float>(mLength - 1);
    const int32_t frames = info.frames;
    for (int32_t n = 0; n < frames; ++n) {
        // The modulation counter runs on across blocks, so the LFO speed does
        // not depend on the block size.
        if (mCounter == 0) {
            const float k = std::sin(mPhase) * mLfoDepth;
            mPhase += phaseStep;
            if (mPhase >= kTwoPi)
                mPhase -= kTwoPi * std::floor(mPhase / kTwoPi);
            for (int c = 0; c < 2; ++c) {
                mDelayTarget[c] += (mBaseDelay - mLfoDepth - k - mDelayTarget[c]) * 0.01f;
                mDelayStep[c] = (mDelayTarget[c] - mDelay[c]) / static_cast<float>(kUpdateInterval);
            }
        }
        if (++mCounter == kUpdateInterval)
            mCounter = 0;
        if (--mWrite < 0)
            mWrite = mLength;
        float y[2];
        for (int c = 0; c < 2; ++c) {
            mDelay[c] = ClampValue(mDelay[c] + mDelayStep[c], 0.0f, maxDelay);
            const int32_t whole = static_cast<int32_t>(mDelay[c]);
            const float f = mDelay[c] - static_cast<float>(whole);
            int32_t pos = mWrite + whole;
            if (pos > mLength)
                pos -= mLength + 1;
            const int32_t next = pos + 1 > mLength ? 0 : pos + 1;
            const float* b = buf[c];
            y[c] = b[pos] + (b[next] - b[pos]) * f;
            const float u = y[c] * mFeedbackGain + in[c][n];
            mLowPass[c] = (mLowPass[c] - u) * mToneCoefficient + u;
            float o = u * mDirectGain + mLowPass[c] * mLowPassGain;
            mEnvelope[c] = std::max(std::fabs(o), mEnvelope[c] * mLimiterDecay);
            if (mEnvelope[c] > 1.0f)
                o /= mEnvelope[c];
            buf[c][mWrite] = FlushTiny(o);
        }
        out[0][n] = in[0][n] * dry + y[0] * dryWet;
        out[1][n] = in[1][n] * dry + y[1] * dryWet;
    }
    for (int c = 0; c < 2; ++c) {
        if (!(std::fabs(mLowPass[c]) >= 1e-10f)) {
            mLowPass[c] = 0.0f;
            mEnvelope[c] = 0.0f;
        }
    }
    return 0;
}

} // namespace Norvane::dsp

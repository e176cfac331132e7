#include "voice/Effects.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Norvane::Orrery {

namespace {
inline float Flush(float x)
{
    return std::fabs(x) < 1e-37f ? 0.0f : x;
}

// The engine's silence floor (-120 dBFS). The chorus sums up to three taps
// of its line, so its line counts as quiet under a third of it.
constexpr float kSilence = 1e-6f;
constexpr float kChorusQuiet = kSilence / 3.0f;
constexpr int32_t kQuietCap = 1 << 30;

inline void CountQuiet(int32_t& quiet, float written, float level)
{
    if (std::fabs(written) < level)
        quiet = quiet < kQuietCap ? quiet + 1 : quiet;
    else
        quiet = 0;
}

// Zeroes `count` samples of a ring line from `write` on.
void ZeroRing(std::vector<float>& line, int32_t write, int32_t mask, int count)
{
    const int32_t size = mask + 1;
    const int first = std::min(count, size - write);
    std::fill_n(line.data() + write, first, 0.0f);
    if (first < count)
        std::fill_n(line.data(), count - first, 0.0f);
}
} // namespace

// ---------------------------------------------------------------- chorus

int CStereoChorus::InitChorus(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        sampleRate = 44100.0f;
    // A line that cannot be allocated leaves the effect empty (it then
    // passes its input unchanged) and is reported to the caller.
    try {
        mLine.assign(kLineSize, 0.0f);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(mLine);
        return 1;
    }
    mWrite = 0;
    mQuiet = kLineSize;
    mFsms = sampleRate / 1000.0f;
    mMaxDelay = kLineSize / mFsms;
    mCoef = 1.0 - std::exp(-1.0 / (double(mFsms) * 40.0));
    mWetTarget = mDryTarget = mWet = mDry = 0.5;
    mDelayTarget = mDelay = 5.0;
    mDepthTarget = 0.0;
    mDepth = 0.5;
    mVoices = 0;
    for (CTableOsc& osc : mOsc) {
        osc.InitTableOsc(sampleRate);
        osc.SetFrequency(0.015f);
    }
    mSpread.InitTableOsc(sampleRate);
    mSpread.SetFrequency(0.015f);
    mSpreadWidth = 0.1f;
    mM[0] = mM[1] = mM[2] = 0.0f;
    Bases();
    return 0;
}

void CStereoChorus::SetChorus(float mix, int32_t voices, float depth, float rate)
{
    mWetTarget = mix;
    mDryTarget = 1.0 - double(mix);
    mVoices = std::clamp(voices, 0, 2);
    mDelayTarget = 20.0;
    mDepthTarget = std::min(double(depth), 1.0);
    const float rates[3] = {rate, rate * 0.707106f, rate * 0.5f};
    for (int i = 0; i < 3; ++i) {
        mOsc[i].SetFrequency(std::max(rates[i], 1e-6f));
        mOsc[i].SetPhase(0.0f);
    }
    mSpreadWidth = 0.05f;
    mSpread.SetFrequency(0.02f);
}

void CStereoChorus::Bases()
{
    const float s = mSpread.Value();
    mLeftBase = (1.0f + s) * mSpreadWidth * 50.0f;
    mRightBase = (1.0f - s) * mSpreadWidth * 50.0f;
}

float CStereoChorus::Read(float ms) const
{
    const float x = std::max(ms * mFsms, 0.0f);
    int32_t i = static_cast<int32_t>(x);
    const float q = x - static_cast<float>(i);
    i = std::min(i, kLineMask - 2);
    const int32_t newest = mWrite - 1;
    auto s = [&](int32_t k) { return mLine[static_cast<size_t>((newest - k) & kLineMask)]; };
    return -(0.5f * (1.0f - q) * (1.0f - q) * s(i) + (0.5f + q - q * q) * s(i + 1) + 0.5f * q * q * s(i + 2));
}

void CStereoChorus::ProcessChorus(float* left, float* right)
{
    if (mLine.empty() || !left || !right)
        return;
    for (int k = 0; k < kBlock; ++k) {
        if (std::fabs(mDelay - mDelayTarget) < 0.01 && std::fabs(mWet - mWetTarget) < 1e-4 &&
            std::fabs(mDry - mDryTarget) < 1e-4 && std::fabs(mDepth - mDepthTarget) < 1e-4) {
            mDelay = mDelayTarget;
            mWet = mWetTarget;
            mDry = mDryTarget;
            mDepth = mDepthTarget;
        } else {
            mDelay -= (mDelay - mDelayTarget) * mCoef;
            mWet -= (mWet - mWetTarget) * mCoef;
            mDry -= (mDry - mDryTarget) * mCoef;
            mDepth -= (mDepth - mDepthTarget) * mCoef;
        }
        const float inL = left[k], inR = right[k];
        const float wet = static_cast<float>(mWet), dry = static_cast<float>(mDry);
        const float delay = static_cast<float>(mDelay), depth = static_cast<float>(mDepth);
        const float written = Flush((inL + inR) * 0.5f);
        mLine[static_cast<size_t>(mWrite)] = written;
        mWrite = (mWrite + 1) & kLineMask;
        CountQuiet(mQuiet, written, kChorusQuiet);

        float tL = Read(mLeftBase + delay * mM[0]);
        float tR = Read(mRightBase + delay * mM[0]);
        if (mVoices >= 1) {
            tL += Read(mLeftBase + delay * mM[1]);
            tR += Read(mRightBase + delay * mM[1]);
            if (mVoices >= 2) {
                tL += Read(mLeftBase + delay * mM[2]);
                tR += Read(mRightBase + delay * mM[2]);
                mM[2] = mOsc[2].ExpOf(depth * mOsc[2].StepTableOsc());
            }
            mM[1] = mOsc[1].ExpOf(depth * mOsc[1].StepTableOsc());
        }
        mM[0] = mOsc[0].ExpOf(depth * mOsc[0].StepTableOsc());
        left[k] = wet * tL + dry * inL;
        right[k] = dry * inR + wet * tR;
        mSpread.StepTableOsc();
        Bases();
    }
}

bool CStereoChorus::Rests() const
{
    if (mLine.empty())
        return true;
    if (mDelay != mDelayTarget || mWet != mWetTarget || mDry != mDryTarget || mDepth != mDepthTarget)
        return false;
    // The farthest a tap reads behind the newest sample: the spread base
    // (at most 100 x width ms) plus the delay times the largest ratio (4).
    const double ms = 100.0 * std::fabs(double(mSpreadWidth)) + 4.0 * std::fabs(mDelay);
    const double reach = std::min(ms * double(mFsms), double(kLineMask - 2)) + 3.0;
    return double(mQuiet) >= reach;
}

void CStereoChorus::SkipChorus()
{
    if (mLine.empty())
        return;
    ZeroRing(mLine, mWrite, kLineMask, kBlock);
    mWrite = (mWrite + kBlock) & kLineMask;
    mQuiet = std::min(mQuiet + kBlock, kQuietCap);
    const float depth = static_cast<float>(mDepth);
    if (mVoices >= 1) {
        if (mVoices >= 2) {
            mOsc[2].AdvanceTableOsc(kBlock);
            mM[2] = mOsc[2].ExpOf(depth * mOsc[2].Value());
        }
        mOsc[1].AdvanceTableOsc(kBlock);
        mM[1] = mOsc[1].ExpOf(depth * mOsc[1].Value());
    }
    mOsc[0].AdvanceTableOsc(kBlock);
    mM[0] = mOsc[0].ExpOf(depth * mOsc[0].Value());
    mSpread.AdvanceTableOsc(kBlock);
    Bases();
}

void CStereoChorus::SetRate(float sampleRate)
{
    if (!(sampleRate > 0.0f) || mLine.empty())
        return;
    mFsms = sampleRate / 1000.0f;
    mMaxDelay = kLineSize / mFsms;
    mCoef = 1.0 - std::exp(-1.0 / (double(mFsms) * 40.0));
    for (CTableOsc& osc : mOsc) {
        const float hz = osc.Frequency();
        osc.InitTableOsc(sampleRate);
        osc.SetFrequency(hz);
    }
    const float hz = mSpread.Frequency();
    mSpread.InitTableOsc(sampleRate);
    mSpread.SetFrequency(hz);
    Bases();
}

void CStereoChorus::Reset()
{
    std::fill(mLine.begin(), mLine.end(), 0.0f);
    mQuiet = kLineSize;
}

void CStereoChorus::Free()
{
    std::vector<float>().swap(mLine);
}

// ---------------------------------------------------------------- echo

int CEchoDelay::InitEcho(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        sampleRate = 44100.0f;
    // A line that cannot be allocated leaves the effect empty (it then
    // passes its input unchanged) and is reported to the caller.
    try {
        mLine.assign(kLineSize, 0.0f);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(mLine);
        return 1;
    }
    mWrite = 0;
    mQuiet = kLineSize;
    mFsms = sampleRate / 1000.0f;
    mMaxDelay = kLineSize / mFsms;
    mCoef = 1.0f - std::exp(-1.0f / (mFsms * 3.0f));
    mWetTarget = mWet = 1.0f;
    mFeedbackAsked = mFeedbackTarget = mFeedback = 0.0f;
    mPosition = 1.0f;
    SetDelay(1000.0f);
    mDelayMs = mNewDelayMs;
    mDelaySamples = mNewDelaySamples;
    return 0;
}

void CEchoDelay::SetFeedback(float feedback)
{
    mFeedbackAsked = feedback;
    const float held = dsp::DecayingFeedback(std::fabs(feedback), mNewDelayMs * 0.001f);
    mFeedbackTarget = std::copysign(held, feedback);
}

void CEchoDelay::SetDelay(float ms)
{
    // One sample at least, and one short of the line, so the tap never reads
    // the sample being written.
    const float samples = std::clamp(mFsms * ms, 1.0f, static_cast<float>(kLineSize - 1));
    mNewDelayMs = samples / mFsms;
    mNewDelaySamples = static_cast<int32_t>(samples);
    SetFeedback(mFeedbackAsked);
}

void CEchoDelay::ProcessEcho(float* buffer)
{
    if (mLine.empty() || !buffer)
        return;
    const bool settled = std::fabs(mWet - mWetTarget) < 1e-4f && std::fabs(mFeedback - mFeedbackTarget) < 1e-4f &&
                         mNewDelaySamples == mDelaySamples;
    if (settled) {
        for (int k = 0; k < kBlock; ++k) {
            const float input = buffer[k];
            const float d = mLine[static_cast<size_t>((mWrite - mDelaySamples) & kLineMask)];
            const float written = Flush(d * mFeedback + input);
            mLine[static_cast<size_t>(mWrite)] = written;
            mWrite = (mWrite + 1) & kLineMask;
            CountQuiet(mQuiet, written, kSilence);
            buffer[k] = d * mWet + (1.0f - mWetTarget) * input;
        }
        return;
    }
    if (mPosition == 1.0f)
        mPosition = 0.0f;
    for (int k = 0; k < kBlock; ++k) {
        mWet -= (mWet - mWetTarget) * mCoef;
        mFeedback -= (mFeedback - mFeedbackTarget) * mCoef;
        mPosition -= (mPosition - 1.0f) * mCoef;
        const float input = buffer[k];
        const float oldTap = mLine[static_cast<size_t>((mWrite - mDelaySamples) & kLineMask)];
        const float newTap = mLine[static_cast<size_t>((mWrite - mNewDelaySamples) & kLineMask)];
        const float tap = (1.0f - mPosition) * oldTap + mPosition * newTap;
        const float written = Flush(tap * mFeedback + input);
        mLine[static_cast<size_t>(mWrite)] = written;
        mWrite = (mWrite + 1) & kLineMask;
        CountQuiet(mQuiet, written, kSilence);
        buffer[k] = tap * mWet + (1.0f - mWet) * input;
    }
    if (mPosition > 0.99f) {
        mPosition = 1.0f;
        mDelayMs = mNewDelayMs;
        mDelaySamples = mNewDelaySamples;
    }
}

bool CEchoDelay::Rests() const
{
    if (mLine.empty())
        return true;
    const bool settled = std::fabs(mWet - mWetTarget) < 1e-4f && std::fabs(mFeedback - mFeedbackTarget) < 1e-4f &&
                         mNewDelaySamples == mDelaySamples;
    // With silent input every later sample is a sample of the last delay's
    // worth times a power of the feedback, and reaches the output times wet.
    return settled && std::fabs(mFeedback) <= 1.0f && std::fabs(mWet) <= 1.0f && mQuiet >= mDelaySamples;
}

void CEchoDelay::SkipEcho()
{
    if (mLine.empty())
        return;
    ZeroRing(mLine, mWrite, kLineMask, kBlock);
    mWrite = (mWrite + kBlock) & kLineMask;
    mQuiet = std::min(mQuiet + kBlock, kQuietCap);
}

void CEchoDelay::SetRate(float sampleRate)
{
    if (!(sampleRate > 0.0f) || mLine.empty())
        return;
    const float current = mDelayMs;
    const float pending = mNewDelayMs;
    mFsms = sampleRate / 1000.0f;
    mMaxDelay = kLineSize / mFsms;
    mCoef = 1.0f - std::exp(-1.0f / (mFsms * 3.0f));
    SetDelay(current);
    mDelayMs = mNewDelayMs;
    mDelaySamples = mNewDelaySamples;
    SetDelay(pending);
}

void CEchoDelay::Reset()
{
    std::fill(mLine.begin(), mLine.end(), 0.0f);
    mQuiet = kLineSize;
}

void CEchoDelay::Free()
{
    std::vector<float>().swap(mLine);
}

} // namespace Norvane::Orrery

#include "Delay.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

namespace {

// Soft clip limited to -1..1; a non-number becomes silence rather than
// poisoning the feedback line.
inline float SoftClip(float q)
{
    const float q2 = q * q;
    const float h = q * (q2 + 27.0f) / (9.0f * q2 + 27.0f);
    if (h >= -1.0f && h <= 1.0f)
        return h;
    return h > 1.0f ? 1.0f : (h < -1.0f ? -1.0f : 0.0f);
}

} // namespace

float Delay::SyncDivision(float x)
{
    static constexpr float kDivisions[17] = {32.0f, 16.0f,       12.0f, 8.0f,        6.0f,        4.0f,
                                             3.0f,  8.0f / 3.0f, 2.0f,  1.5f,        4.0f / 3.0f, 1.0f,
                                             0.75f, 2.0f / 3.0f, 0.5f,  1.0f / 3.0f, 0.25f};
    const float steps = x * 16.0f;
    if (steps >= 0.0f && steps <= 16.0f && steps == std::floor(steps))
        return kDivisions[static_cast<int32_t>(steps)];
    return x;
}

float Delay::FreeDelayTime(float x)
{
    static constexpr float kCurve[9] = {200.0f,  400.0f,   800.0f,   1600.0f, 3200.0f,
                                        6400.0f, 12800.0f, 17000.0f, 22050.0f};
    if (!(x > 0.0f))
        return kCurve[0];
    if (x >= 1.0f)
        return kCurve[8];
    const float e = x * 8.0f;
    const int32_t i = ClampIndex(e, 8);
    const float f = e - static_cast<float>(i);
    return kCurve[i] + (kCurve[i + 1] - kCurve[i]) * f;
}

// The next read sits exactly `delay` samples behind the write position: the
// whole part in the read index, the rest in the accumulator, so a gliding
// delay stays continuous across block boundaries.
void Delay::PlaceReadPointer(Line& line, double delay)
{
    const double d = delay > 1.0 ? (delay < kLength - 2 ? delay : kLength - 2) : 1.0;
    const int32_t whole = static_cast<int32_t>(std::ceil(d));
    line.read = (line.write - whole + kLength) % kLength;
    line.accumulator = static_cast<double>(whole) - d;
}

void Delay::Open()
{
    mReady = true;
    ClearParameters();
    ResetState();
}

void Delay::ResetState()
{
    mInitialised = false;
    mPending = true;
    for (auto& line : mLine) {
        if (line.buffer.size() != static_cast<size_t>(kLength))
            line.buffer.Allocate(kLength);
        else
            line.buffer.Clear();
        line.accumulator = 0.0;
    }
    mTempo1 = mTempo2 = 120.0f;
    mGain[0] = mGain[1] = 0.0f;
    mGainTarget[0] = mGainTarget[1] = 0.0f;
    mGainFramesLeft[0] = mGainFramesLeft[1] = 0;
    mEpsilon = 1e-25f;
}

void Delay::ControlUpdate()
{
    mDivision[0] = SyncDivision(mParams[kTime1Sync]);
    mFreeDelay[0] = FreeDelayTime(mParams[kTime1]) * 2.0f;
    mFeedback[0] = Clamp01(mParams[kFeedback1]);
    if (mParams[kLink] > 0.0f) {
        mDivision[1] = mDivision[0];
        mFreeDelay[1] = mFreeDelay[0];
        mFeedback[1] = mFeedback[0];
    } else {
        mDivision[1] = SyncDivision(mParams[kTime2Sync]);
        mFreeDelay[1] = FreeDelayTime(mParams[kTime2]) * 2.0f;
        mFeedback[1] = Clamp01(mParams[kFeedback2]);
    }
    if (!mInitialised) {
        for (int l = 0; l < 2; ++l) {
            mCurrent[l] = ClampValue(mFreeDelay[l], static_cast<float>(kMinDelay), static_cast<float>(kLength));
            // Start reading at the delay itself, so the first block's echoes
            // are not lost.
            PlaceReadPointer(mLine[l], mCurrent[l]);
        }
        mInitialised = true;
    }
}

int32_t Delay::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    if (TakeOverParameters() || mPending || !mInitialised) {
        ControlUpdate();
        mPending = false;
    }
    const int32_t n = info.frames;
    const float fs = info.sampleRate;
    mEpsilon = -mEpsilon;
    const float eps = mEpsilon;
    const float L = mParams[kLink] > 0.0f ? 1.0f : 0.0f;
    const float P = mParams[kPingPong] > 0.0f ? 1.0f : 0.0f;
    const bool pingPong = P > 0.0f;

    mTempo1 += (info.tempo - mTempo1) * 0.001f;
    mTempo2 += (mTempo1 - mTempo2) * 0.001f;

    float tA, tBp;
    if (mParams[kMidiSync] > 0.0f) {
        tA = fs / std::min(mTempo2 * mDivision[0] / 60.0f, 2000.0f);
        tBp = fs / std::min(mTempo2 * mDivision[1] / 60.0f, 2000.0f);
    } else {
        tA = mFreeDelay[0];
        tBp = mFreeDelay[1];
    }
    float tB = (tBp * (1.0f - L) + tA * L) * (1.0f - P) + tBp * P;
    const float maxDelay = std::max(static_cast<float>(kLength - n), static_cast<float>(kMinDelay));
    mTarget[0] = tA = ClampValue(tA, static_cast<float>(kMinDelay), maxDelay);
    mTarget[1] = tB = ClampValue(tB, static_cast<float>(kMinDelay), maxDelay);

    // A changed feedback ramps over a fixed number of frames and stops at its
    // target, so a long block cannot carry the gain past it.
    // Each line's whole loop gain is held to lose 8 dB per second of its
    // delay: at the top of the knob a long echo would hold for ever.
    const float damping = Clamp01(mParams[kDamping]);
    const float f1 = mFeedback[0], f2 = mFeedback[1];
    const auto held = [pingPong, damping](float gain, float seconds) {
        return SaturatingDelayFeedback(gain, seconds, pingPong, damping);
    };
    const float gainTargets[2] = {held(1.6f * f1, tA / fs),
                                  held(1.6f * ((f2 * (1.0f - L) + f1 * L) * (1.0f - P) + f2 * P), tB / fs)};
    for (int l = 0; l < 2; ++l) {
        if (gainTargets[l] != mGainTarget[l]) {
            mGainTarget[l] = gainTargets[l];
            mGainStep[l] = (gainTargets[l] - mGain[l]) / static_cast<float>(kFeedbackRampFrames);
            mGainFramesLeft[l] = kFeedbackRampFrames;
        }
    }

    const float w = 2.0f * std::sin(300.0f * kPi / fs);
    const float G = pingPong ? 0.0375f : 0.25f;
    const float writeScale = 2.0f / G;
    // Glide limits: the read pointer runs at most 63/32 and at least 32/63
    // times the write speed (the limits of a 32-frame block), whatever the
    // block size, so a one-frame block still glides and long blocks glide no
    // faster.
    const float ng = static_cast<float>(kGlideFrames);
    const float up = (2.0f * ng - 1.0f) / ng - 1.0f;
    const float down = ng / (2.0f * ng - 1.0f) - 1.0f;
    // The glide runs in double precision: rounding a float delay every
    // frame would drift the read position by a fraction of a sample.
    double rA = mCurrent[0] - tA;
    double rB = mCurrent[1] - tB;

    const float dryWet = Clamp01(mParams[kDryWet]);
    const float wet = mParams[kPhaseInvert] >= 0.5f ? -dryWet : dryWet;
    const float dry = 1.0f - dryWet;

    Line& A = mLine[0];
    Line& B = mLine[1];
    A.buffer.MarkWritten();
    B.buffer.MarkWritten();
    const float* bufA = A.buffer.data();
    const float* bufB = B.buffer.data();
    float* writeA = A.buffer.data();
    float* writeB = B.buffer.data();
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    auto wrap = [](int32_t i) {
        if (i >= kLength)
            i -= kLength;
        if (i >= kLength)
            i %= kLength;
        return i;
    };

    float gA = mGain[0], gB = mGain[1];
    for (int32_t k = 0; k < n; ++k) {
        if (mGainFramesLeft[0] > 0) {
            gA = --mGainFramesLeft[0] == 0 ? mGainTarget[0] : gA + mGainStep[0];
        }
        if (mGainFramesLeft[1] > 0) {
            gB = --mGainFramesLeft[1] == 0 ? mGainTarget[1] : gB + mGainStep[1];
        }
        const float xl = inL[k];
        const float xr = inR[k];
        const int32_t iA = static_cast<int32_t>(A.accumulator);
        const float fA = static_cast<float>(A.accumulator - iA);
        const int32_t a0 = wrap(A.read + iA);
        const int32_t a1 = wrap(a0 + 1);
        const float readA = (1.0f - fA) * bufA[a0] + fA * bufA[a1] + eps;
        const int32_t iB = static_cast<int32_t>(B.accumulator);
        const float fB = static_cast<float>(B.accumulator - iB);
        const int32_t b0 = wrap(B.read + iB);
        const int32_t b1 = wrap(b0 + 1);
        const float readB = (1.0f - fB) * bufB[b0] + fB * bufB[b1] + eps;

        const float mixA = 0.6f * (gA * readA + (pingPong ? xl + xr : xl));
        const float mixB = 0.6f * (gB * readB + (pingPong ? 0.0f : xr));
        const float inA = pingPong ? 0.6f * B.lastMix : 0.5f * mixA;
        const float inB = pingPong ? 0.6f * mixA : 0.5f * mixB;
        A.lastMix = mixA;
        B.lastMix = mixB;

        const int32_t wpos = wrap(A.write + k);
        {
            A.s1 += w * A.s2;
            const float e = inA - A.s2 - A.s1;
            A.s2 += w * e;
            const float q = ((eps + A.s2 + 0.5f * inA) * 0.9f * damping + (1.0f - damping) * inA) * G;
            writeA[wpos] = SoftClip(q) * writeScale;
        }
        {
            B.s1 += w * B.s2;
            const float e = inB - B.s2 - B.s1;
            B.s2 += w * e;
            const float q = ((eps + B.s2 + 0.5f * inB) * 0.9f * damping + (1.0f - damping) * inB) * G;
            writeB[wpos] = SoftClip(q) * writeScale;
        }

        outL[k] = dry * xl + wet * readA;
        outR[k] = dry * xr + wet * readB;

        const double stepA = std::clamp(0.005 * rA, double(down), double(up));
        rA -= stepA;
        A.accumulator += 1.0 + stepA;
        const double stepB = std::clamp(0.005 * rB, double(down), double(up));
        rB -= stepB;
        B.accumulator += 1.0 + stepB;
    }
    mGain[0] = gA;
    mGain[1] = gB;
    A.s1 = FlushTiny(A.s1);
    A.s2 = FlushTiny(A.s2);
    B.s1 = FlushTiny(B.s1);
    B.s2 = FlushTiny(B.s2);
    B.write = A.write = wrap(A.write + n);
    for (int l = 0; l < 2; ++l) {
        const double r = l == 0 ? rA : rB;
        mCurrent[l] = r + mTarget[l];
        PlaceReadPointer(mLine[l], mCurrent[l]);
    }
    return 0;
}

} // namespace Norvane::dsp

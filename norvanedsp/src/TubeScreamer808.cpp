/*
 * Models the pedal on the first channel only, in pieces of at most 32 frames. Each control update
 * glides the settings one step and rebuilds the coefficients that depend on them, from constants
 * that Init derived from the sample rate; Init therefore has to come before Run. The sample loop
 * then passes the signal through high-pass, clipping network and tone filter, keeping its state in
 * members between pieces.
 */
#include "TubeScreamer808.h"

#include "DspMath.h"
#include "WrightOmega.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

TubeScreamer808::TubeScreamer808()
{
    // No setting in 0..1 equals -1, so the first comparison finds each of them changed.
    mLastSeen.fill(-1.0f);
}

void TubeScreamer808::Open()
{
    mReady = true;
}

void TubeScreamer808::Init(float fs)
{
    const float Z = 2.0f * fs;
    // The largest move per control update: at 48000 Hz 10 / 48000 * 32 = 0.00667, so a full 0 to 1
    // glide takes 150 updates, or 0.1 s at any rate.
    mSlewStep = 10.0f / fs * kControlInterval;
    // A first-order high-pass with a time constant of 0.013797 s, which puts its corner near 11.5
    // Hz.
    const float k = 0.013797f * Z;
    const float a = 1.0f / (1.0f + k);
    mA = (1.0f - k) * a;
    mBi = 0.01377f * Z * a;
    mK1 = (1e6f / Z) / (1e6f / Z + 10000.0f);
    const float q = 21276596.0f / Z;
    mK2 = 2.0f * q / (q + 4700.0f);
    mK3 = 0.5f / q;
    mRc = 1.9607843e10f / Z;
    mT[0] = 57.2f * Z;
    mT[1] = (1.0648e-4f * Z + 4.9324f) * Z + 11000.0f;
    mT[2] = (0.0121f * Z + 58.3f) * Z;
    mT[3] = (-60.5f - 0.0121f * Z) * Z;
    mT[4] = 0.484f * Z + 10000.0f;
    mT[5] = 10000.0f - 0.484f * Z;
    mT[6] = -55.0f * Z;
    mT[7] = 22000.0f - 2.1296e-4f * Z * Z;
    mT[8] = 0.0242f * Z * Z;
    mT[9] = (1.0648e-4f * Z - 4.9324f) * Z + 11000.0f;
    mT[10] = (60.5f - 0.0121f * Z) * Z;
    mT[11] = (0.0121f * Z - 58.3f) * Z;
    mH = mS1 = mS2 = mS3 = mE1 = mE2 = 0.0f;
    mDrive = mToneValue = mLevelValue = 0.0f;
    mCountdown = 0;
    // Forced, because the rate constants above have changed even where the settings have not.
    ControlUpdate(true);
    mTakeAtOnce = true;
}

void TubeScreamer808::ResetState()
{
    // A zero countdown makes the next Run begin with a control update, the only place where
    // mTakeAtOnce is acted on.
    mCountdown = 0;
    mH = mS1 = mS2 = mS3 = mE1 = mE2 = 0.0f;
    mDrive = mToneValue = mLevelValue = 0.0f;
    mTakeAtOnce = true;
}

void TubeScreamer808::ControlUpdate(bool force)
{
    if (force || mParams[kDrive] != mLastSeen[kDrive]) {
        mLastSeen[kDrive] = mParams[kDrive];
        mTarget[kDrive] = CutoffPosition(Clamp01(mParams[kDrive]));
    }
    if (force || mParams[kTone] != mLastSeen[kTone]) {
        mLastSeen[kTone] = mParams[kTone];
        mTarget[kTone] = Clamp01(mParams[kTone]);
    }
    if (force || mParams[kLevel] != mLastSeen[kLevel]) {
        mLastSeen[kLevel] = mParams[kLevel];
        mTarget[kLevel] = mParams[kLevel];
    }
    const float step = mTakeAtOnce ? 3.0e38f : mSlewStep;
    mDrive = SlewToward(mDrive, mTarget[kDrive], step);
    mToneValue = SlewToward(mToneValue, mTarget[kTone], step);
    mLevelValue = SlewToward(mLevelValue, mTarget[kLevel], step);

    mR = 500000.0f * mDrive + 51000.0f;
    // mK4 * mRc is mR and mRc in parallel. At 48000 Hz and mDrive 0.5, mR is 301000 and mRc about
    // 204248, so mK4 is about 0.596 and the product about 121680.
    mK4 = mR / (mR + mRc);
    const float m = mK4 * mRc + 0.568f;
    mK5 = m * 5.04e-9f;
    mK6 = mK4 * mRc * 0.5f / m;
    // The omega function of ln(c) + c is c itself, so with this offset an exact omega would make
    // wv equal mK5 when a is 0. The approximation leaves a small difference there, and hence an
    // offset on silence.
    mK7 = std::log(m * 5.5620887e-8f) + m * 5.5620887e-8f;

    const float u = mToneValue;
    const float l = (mT[6] * u + mT[0]) * u;
    // For a tone in 0..1 the divisor stays above 0: it is concave in u and positive at both ends.
    // Far outside that range it can reach zero, so the clamp on the tone target matters.
    const float o = 1.0f / ((mT[3] * u + mT[2]) * u + mT[1]);
    // The tone terms cancel at zero frequency: the B coefficients sum to 40000 * o and 1 + mA1 +
    // mA2 to 44000 * o, a gain of about 0.909 at any tone. This is a useful check after changing
    // mT.
    mB0 = (l + mT[4]) * o;
    mB1 = 20000.0f * o;
    mB2 = (mT[5] - l) * o;
    mA1 = ((u - 1.0f) * mT[8] * u + mT[7]) * o;
    mA2 = ((mT[10] * u + mT[11]) * u + mT[9]) * o;
    mOutputGain = mLevelValue * 0.9783966f;
}

int32_t TubeScreamer808::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    TakeOverParameters();
    const float* in = inputs[0];
    float* out = outputs[0];
    const int32_t frames = info.frames;
    // The control cadence runs on across blocks, so glides and the cost of
    // control updates do not depend on the block size.
    for (int32_t start = 0, end = 0; start < frames; start = end) {
        if (mCountdown == 0) {
            // The order matters: the update reads mTakeAtOnce, settling needs the new
            // coefficients, and only then may the flag drop.
            ControlUpdate(false);
            if (mTakeAtOnce)
                Settle();
            mTakeAtOnce = false;
            mCountdown = kControlInterval;
        }
        // After a reset, a block of 100 frames runs as 32, 32, 32 and 4; the next block starts
        // with the remaining 28 before it updates again.
        end = std::min(start + mCountdown, frames);
        mCountdown -= end - start;
        Frames(in, out, start, end);
    }
    return 0;
}

void TubeScreamer808::Settle()
{
    static constexpr float kSilence[kControlInterval] = {};
    // 20 ms: the network's slowest state (its coupling to the tone stage)
    // has come to rest well within the floor by then.
    for (int32_t done = 0; done < 640; done += kControlInterval)
        Frames(kSilence, nullptr, 0, kControlInterval);
}

void TubeScreamer808::Frames(const float* in, float* out, int32_t start, int32_t end)
{
    float h = mH, s1 = mS1, s2 = mS2, s3 = mS3, e1 = mE1, e2 = mE2;
    const float K3R = mK3 * mR;
    for (int32_t n = start; n < end; ++n) {
        const float x = in[n];
        const float u = mBi * x;
        const float d = u + h;
        // Together with the line above this gives d = mBi * (x - previous x) - mA * previous d, so
        // a constant input decays to zero.
        h = -(mA * d + u);
        float g = s1 + d;
        float v = mK1 * g;
        g = g - v;
        s1 = s1 - 2.0f * v;
        v = mK2 * (s2 + g);
        s2 = s2 - v;
        float a = K3R * v;
        a = (a - s3) * mK4 - a;
        float z, wv;
        // The two branches mirror each other, so positive and negative swings clip alike.
        if (a >= 0.0f) {
            z = a + mK5;
            wv = 0.09061344f * WrightOmega(22.071781f * a + mK7);
        } else {
            z = a - mK5;
            wv = -0.09061344f * WrightOmega(mK7 - 22.071781f * a);
        }
        const float b = (a - (z - wv)) * mK6 - a;
        s3 = 2.0f * b - s3;
        g = g + b;
        // Here e1 and e2 are the filter's two delays. y needs the old e1, and the new e1 needs the
        // old e2, so these three lines cannot be reordered.
        const float y = mB0 * g + e1;
        e1 = mB1 * g - mA1 * y + e2;
        e2 = mB2 * g - mA2 * y;
        if (out)
            out[n] = y * mOutputGain;
    }
    // Flushing the states keeps a decaying tail from lingering in very small numbers, which can be
    // slow to compute with.
    mH = FlushTiny(h);
    mS1 = FlushTiny(s1);
    mS2 = FlushTiny(s2);
    mS3 = FlushTiny(s3);
    mE1 = FlushTiny(e1);
    mE2 = FlushTiny(e2);
}

} // namespace Norvane::dsp

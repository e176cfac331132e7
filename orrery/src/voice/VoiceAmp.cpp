/*
 * Mixes up to two audio inputs, removes their constant offset when the first one is present, and
 * multiplies the result by a gain curve. RenderVoiceAmp does this per block, after BuildAmpGain
 * has filled the caller's scratch buffer with one gain per sample. It needs both a connected input
 * and an acquired output: the connect and acquire methods each check for the other half, so they
 * may be called in either order, and losing the last of either stops it.
 */
#include "voice/VoiceAmp.h"

#include <cmath>
#include <cstring>

namespace Norvane::Orrery {

void CVoiceAmp::InitVoiceAmp(BufferPool* pool)
{
    mPool = pool;
    mInput[0] = mInput[1] = nullptr;
    ClearOutput(mOut);
    mInputGain[0] = mInputGain[1] = 1.0f;
    mGainList.Clear();
    mRunning = false;
    mNeedsClear = false;
    mState = kStopped;
    mConnectedInputs = 0;
    mAcquiredOutputs = 0;
    mCombination = 0;
    mGainState = 0.0f;
    mDcState = 0.0f;
    RecomputeRate();
    // The pole moves closer to 1 as the rate rises, so the offset filter settles in the same time
    // at different rates.
    mDcPole = static_cast<float>(std::pow(10.0, -61.2 / EngineRate().sampleRate));
}

void CVoiceAmp::RecomputeRate()
{
    mSampleCoef = SampleCoefficient(5.0f);
    mBlockCoef = BlockCoefficient(5.0f);
    double power = 1.0;
    for (int k = 0; k < kBlock; ++k) {
        // Entry k holds (1 - coefficient)^(k + 1), multiplied up in double to keep rounding from
        // building up.
        power *= 1.0 - static_cast<double>(mSampleCoef);
        mDecayPowers[k] = static_cast<float>(power);
    }
}

PortSignal* CVoiceAmp::AcquireAmpOutput()
{
    if (!mPool)
        return nullptr;
    PortSignal* signal = AcquireOutput(*mPool, mOut, true);
    if (!signal)
        return nullptr;
    if (mConnectedInputs > 0)
        mRunning = mNeedsClear = true;
    ++mAcquiredOutputs;
    return signal;
}

void CVoiceAmp::ReleaseAmpOutput()
{
    // A release without a matching acquire is ignored, so the count cannot drop below the outputs
    // really held.
    if (mPool && mOut.refCount > 0) {
        ReleaseOutput(*mPool, mOut);
        --mAcquiredOutputs;
    }
    if (mAcquiredOutputs <= 0) {
        mAcquiredOutputs = 0;
        mRunning = false;
    }
}

void CVoiceAmp::ConnectInput(int input, const PortSignal* source)
{
    if ((input != 1 && input != 2) || !source)
        return;
    // Replacing a connected source must not count as a second input.
    if (!mInput[input - 1])
        ++mConnectedInputs;
    mInput[input - 1] = source;
    if (mAcquiredOutputs > 0)
        mRunning = mNeedsClear = true;
}

void CVoiceAmp::DisconnectInput(int input)
{
    if (input != 1 && input != 2)
        return;
    if (mInput[input - 1])
        --mConnectedInputs;
    mInput[input - 1] = nullptr;
    if (mConnectedInputs <= 0) {
        mConnectedInputs = 0;
        mRunning = false;
    }
}

void CVoiceAmp::SetInputGain(int input, float gain)
{
    if (input == 1 || input == 2)
        mInputGain[input - 1] = gain;
}

// Fills g, which must hold kBlock floats. The first control or audio source sets the value instead
// of combining with it, so old buffer content is never read and a product does not start from
// zero. Sources without samples are skipped.
void CVoiceAmp::BuildAmpGain(float* g)
{
    float ranged = 0.0f;
    float control = 0.0f;
    bool anyControl = false, anyRanged = false, anyAudio = false;
    const bool multiply = mCombination == 4;
    for (int i = 0; i < mGainList.count; ++i) {
        const PortSignal* src = mGainList.source[i];
        const float* s = Samples(src);
        if (!s)
            continue;
        const float amount = mGainList.amount[i];
        const bool linear = mGainList.mode[i] == 0;
        if (src->ranged == 1) {
            ranged += (src->high - src->low) * (s[0] - src->low) * amount;
            anyRanged = true;
        } else if (src->sourceKind == kSourceControl) {
            // The exponential form spans eight decades: a product of amount and sample of 1 gives
            // gain 1, 0.5 gives 0.0001 and 0 gives 0.00000001.
            const float c = linear ? amount * s[0] : std::pow(10.0f, amount * s[0] * 8.0f - 8.0f);
            control = !anyControl ? c : (multiply ? control * c : control + c);
            anyControl = true;
        } else {
            for (int k = 0; k < kBlock; ++k) {
                const float c = linear ? amount * s[k] : std::pow(10.0f, amount * s[k] * 8.0f - 8.0f);
                g[k] = !anyAudio ? c : (multiply ? g[k] * c : g[k] + c);
            }
            anyAudio = true;
        }
    }
    if (anyRanged || anyControl) {
        // Ranged sources swing around 1, so they leave the gain unchanged when they add up to
        // zero.
        const float target = anyControl ? control * (ranged + 1.0f) : ranged + 1.0f;
        // The per-sample one-pole toward a constant target, in closed form:
        // state[k] = target + (state - target) x (1 - coefficient)^(k + 1).
        const float distance = mGainState - target;
        // Audio-rate gains are used unsmoothed; only the control part glides. From state 0 to
        // target 1 with coefficient 0.1 the steps are 0.1, 0.19, 0.271.
        if (anyAudio) {
            for (int k = 0; k < kBlock; ++k)
                g[k] *= target + distance * mDecayPowers[k];
        } else {
            for (int k = 0; k < kBlock; ++k)
                g[k] = target + distance * mDecayPowers[k];
        }
        const float state = target + distance * mDecayPowers[kBlock - 1];
        // Flushing tiny values keeps a fading gain out of the subnormal range, where arithmetic
        // can be slow.
        mGainState = std::fabs(state) < 1e-37f ? 0.0f : state;
    } else if (!anyAudio) {
        // An empty gain list passes the inputs unchanged.
        for (int k = 0; k < kBlock; ++k)
            g[k] = 1.0f;
    }
}

void CVoiceAmp::RenderVoiceAmp(float* scratch)
{
    if (!mRunning) {
        // The clear happens once after stopping. Resetting the gain state also makes a
        // control-driven gain rise from 0 at the next start.
        if (mNeedsClear) {
            mNeedsClear = false;
            ClearOutput(mOut);
            mGainState = 0.0f;
            mDcState = 0.0f;
        }
        return;
    }
    if (mState != kRunning || !mOut.signal.buffer || !scratch)
        return;
    float* out = mOut.signal.buffer->s;
    // Built even when neither input has samples, so the gain glide keeps moving through silence.
    BuildAmpGain(scratch);
    const float* g = scratch;

    const float* in1 = mInputGain[0] != 0.0f ? Samples(mInput[0]) : nullptr;
    const float* in2 = mInputGain[1] != 0.0f ? Samples(mInput[1]) : nullptr;
    if (in1) {
        const float p = mDcPole;
        const float gain1 = mInputGain[0], gain2 = mInputGain[1];
        float dc = mDcState;
        for (int k = 0; k < kBlock; ++k) {
            const float o = (in2 ? in2[k] * gain2 : 0.0f) + gain1 * in1[k];
            // A slow average of the mix is subtracted before the gain is applied: a constant input
            // of 1 pulls dc toward 1 and the output toward 0.
            dc = o * (1.0f - p) + dc * p;
            out[k] = (o - dc) * g[k];
        }
        mDcState = dc;
    } else if (in2) {
        const float gain2 = mInputGain[1];
        // The second input alone skips the offset filter, and mDcState keeps its last value.
        for (int k = 0; k < kBlock; ++k)
            out[k] = in2[k] * gain2 * g[k];
    } else {
        // The buffer still holds the previous block, which would otherwise repeat.
        std::memset(out, 0, sizeof(float) * kBlock);
    }
    if (std::fabs(out[0]) <= 1e-37f) {
        out[0] = 0.0f;
        for (int k = 1; k < kBlock - 1; ++k)
            if (std::fabs(out[k]) <= 1e-37f)
                out[k] = 0.0f;
    }
}

} // namespace Norvane::Orrery

/*
 * Runs a gated envelope one block at a time, writing its level to the output buffer. The setters
 * turn times in milliseconds into stored per-sample coefficients; Process then reads the gate,
 * works out the block's modulated values and steps the current segment sample by sample. Level and
 * state carry over, so a segment can span many blocks. After a rate change RecomputeCoefficients
 * has to run, because the stored coefficients fit only the rate they were made at.
 */
#include "voice/AdsrEnvelope.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Orrery {

void CEnvelopeADSR::Init(BufferPool* pool)
{
    mPool = pool;
    ClearOutput(mOut);
    for (ModList& list : mLists)
        list.Clear();
    mState = kIdle;
    mGateAccepted = 0;
    // Starting as true makes even the first note after Init wait its one block.
    mGateOffPending = true;
    mResetRequest = false;
    mDirty = false;
    mLevel = 0.0;
    mAttackCoef = mDecayCoef = mBreakCoef = mReleaseCoef = 1.0f;
    mSustainMod = 1.0f;
    mBreakLevel = 1.0f;
    mBreakTarget = 1.0f;
    mScale = 1.0f;
    mRestLevel = 0.0f;
    mPeak = 1.0f;
    mSustainParam = 0.0f;
    mAttackTime = mDecayTime = mReleaseTime = 1.0f;
    mStoredAttackCoef = mStoredDecayCoef = mStoredReleaseCoef = 1.0f;
    mThreshold = static_cast<float>(std::pow(10.0, -3.0));
    mOvershoot = 1.05f;
    mUndershoot = 0.2f;
    mReleaseSwitch = true;
    mFootSwitch = false;
    mMode = 0;
    mHold = false;
    mKeyDown = false;
    mSustainGlideCoef = SampleCoefficient(2.0f);
    mQuickCoef = SampleCoefficient(std::clamp(mDecayTime * 0.1f, 3.5f, 50.0f));
    mFastReleaseCoef = SampleCoefficient(20.0f);
}

// Works from the kept times, so durations stay as set at a new rate. The live attack, decay and
// release coefficients follow when a running envelope next processes a block.
void CEnvelopeADSR::RecomputeCoefficients()
{
    mStoredAttackCoef = SampleCoefficient(mAttackTime);
    mStoredDecayCoef = SampleCoefficient(mDecayTime);
    mStoredReleaseCoef = SampleCoefficient(mReleaseTime);
    mQuickCoef = SampleCoefficient(std::clamp(mDecayTime * 0.1f, 3.5f, 50.0f));
    mFastReleaseCoef = SampleCoefficient(10.0f);
    mSustainGlideCoef = SampleCoefficient(2.0f);
}

void CEnvelopeADSR::SetAttackTime(float ms)
{
    mAttackTime = std::max(ms, 0.1f);
    mStoredAttackCoef = SampleCoefficient(mAttackTime);
}

void CEnvelopeADSR::SetDecayTime(float ms)
{
    mDecayTime = std::max(ms, 0.1f);
    mStoredDecayCoef = SampleCoefficient(mDecayTime);
    // The quick release is a tenth of the decay, held within 3.5 to 50 ms: a 200 ms decay gives 20
    // ms, a 10 ms decay gives 3.5 ms.
    mQuickCoef = SampleCoefficient(std::clamp(mDecayTime * 0.1f, 3.5f, 50.0f));
}

void CEnvelopeADSR::SetReleaseTime(float ms)
{
    // Also catches a NaN from a damaged patch.
    mReleaseTime = ms > 0.45f ? ms : 0.45f;
    mStoredReleaseCoef = SampleCoefficient(mReleaseTime);
}

void CEnvelopeADSR::Fill(float* out, int from, float value) const
{
    for (int k = from; k < kBlock; ++k)
        out[k] = value;
}

int32_t CEnvelopeADSR::Process()
{
    // Without an active output the gate is not read, so mGateAccepted keeps its value and an edge
    // is noticed only once the output is active again.
    if (!mOut.active) {
        if (ClearIfRequested(mOut)) {
            mState = kCleared;
        }
        return mState;
    }
    if (!mOut.signal.buffer)
        return mState;
    float* out = mOut.signal.buffer->s;

    // The gate, from the first four values of its source.
    if (const float* gate = Samples(mGate)) {
        for (int k = 0; k < 4; ++k) {
            const float v = gate[k];
            const int32_t g = GateWithHysteresis(v, mGateAccepted);
            if (g == mGateAccepted)
                continue;
            // A fall only drops the key here. The current segment still plays this block, and the
            // release is chosen after the sample loop.
            if (g == 0) {
                mKeyDown = false;
                mGateOffPending = true;
                mGateAccepted = 0;
                continue;
            }
            // mGateAccepted stays 0 during the wait, so a gate still high in the next block counts
            // as a rise again and starts the note then.
            if (mGateOffPending) {
                // The note waits one block. The output holds the level it
                // reached rather than repeating the last block, which would
                // step back in time by a block at the next one.
                mGateOffPending = false;
                Fill(out, 0, static_cast<float>(mLevel));
                return mState;
            }
            mState = kStart;
            mKeyDown = true;
            if (mMode == 0) {
                // A retrigger from a sounding level peaks higher: from 0.5 the peak is 1.225, from
                // 0 it is 1.
                mPeak = 1.0f + 0.45f * static_cast<float>(mLevel);
                mBreakTarget = mPeak * mBreakLevel;
            } else {
                mPeak = 1.0f;
                mBreakTarget = mBreakLevel;
            }
            mGateAccepted = 1;
        }
    }

    // An envelope at rest with nothing to write keeps its output as it is:
    // the modulated values below are read only by a running envelope, which
    // computes them again first.
    if ((mState == kIdle || mState == kCleared) && !mResetRequest && !mDirty)
        return mState;

    // Modulation, once a block.
    const float sustainSum = mLists[0].Sum();
    // Modulation is proportional: a sustain of 0.5 with a sum of 0.2 gives 0.6, and a sustain of 0
    // stays 0.
    mSustainMod = sustainSum != 0.0f ? mSustainParam * (1.0f + sustainSum) : mSustainParam;
    const float attackSum = mLists[1].Sum();
    if (attackSum != 0.0f) {
        // A sum of 0.05 adds 50 ms. The negated comparison below also turns a NaN into the 0.3 ms
        // floor.
        float t = attackSum * 1000.0f + mAttackTime;
        if (!(t >= 0.3f))
            t = 0.3f;
        mAttackCoef = SampleCoefficient(t);
    } else {
        mAttackCoef = mStoredAttackCoef;
    }
    const float decaySum = mLists[2].Sum();
    if (decaySum != 0.0f) {
        float t = decaySum * 5000.0f + mDecayTime;
        if (!(t >= 1.0f))
            t = 1.0f;
        mDecayCoef = SampleCoefficient(t);
    } else {
        mDecayCoef = mStoredDecayCoef;
    }
    const float scaleSum = mLists[3].Sum();
    mScale = scaleSum != 0.0f ? 1.0f + scaleSum : 1.0f;
    if (mMode == 0)
        mReleaseCoef = mReleaseSwitch ? mStoredReleaseCoef : mQuickCoef;
    else
        mReleaseCoef = (mReleaseSwitch || mFootSwitch) ? mStoredReleaseCoef : mFastReleaseCoef;

    const float rest = mScale * mRestLevel;
    if (mResetRequest || mState == kIdle || mState == kCleared) {
        // A reset moves the level but not the state: a running segment carries on from the rest
        // level in the next block.
        if (mResetRequest) {
            mResetRequest = false;
            mDirty = false;
            mLevel = rest;
            Fill(out, 0, rest);
        } else if (mDirty) {
            // The buffer still holds the block in which the release ended or HardStop struck, so
            // one full block of the rest level is written before idle blocks may skip writing.
            mDirty = false;
            mLevel = rest;
            Fill(out, 0, rest);
        }
        return mState;
    }

    double level = mLevel;
    if (mState == kStart) {
        // From exact rest the note first gets one flat block and attacks in the next; a retrigger
        // from any other level attacks at once.
        if (level == static_cast<double>(rest)) {
            Fill(out, 0, rest);
            mState = kAttack;
            mDirty = true;
            return mState;
        }
        mState = kAttack;
    }

    const double peak = mPeak;
    const double scale = mScale;
    const double threshold = mThreshold;
    // Block-start clean-ups of the stages that can end near zero.
    if (mState == kAttack && std::fabs(level) < 1e-20)
        level = 0.0;
    if (mState == kBreak && std::fabs(level) < 1e-38)
        level = 0.0;
    // If modulation has lifted the goal above the level, sustain glides up to it. Left in decay,
    // the first sample would jump there.
    if (mState == kDecay && level < mSustainMod * scale + threshold)
        mState = kSustain;

    for (int k = 0; k < kBlock; ++k) {
        switch (mState) {
        case kAttack: {
            // With scale and peak at 1 and the default overshoot, the glide aims at 1.05, ends
            // above 0.999 and lands on 1.
            const double a = scale * peak;
            level += (a * mOvershoot - level) * mAttackCoef;
            if (level > a - threshold) {
                level = a;
                mState = mBreakLevel == 1.0f ? kDecay : kBreak;
            }
            break;
        }
        case kBreak: {
            const double e = scale * mBreakLevel;
            level += (e - mUndershoot * peak * scale - level) * mBreakCoef;
            if (level < e + threshold)
                mState = kDecay;
            break;
        }
        case kDecay: {
            // With sustain 0.5, scale and peak 1 and the default undershoot, the glide aims at
            // 0.3, ends below 0.501 and lands on 0.5.
            const double s = mSustainMod * scale;
            level += (s - mUndershoot * peak * scale - level) * mDecayCoef;
            if (level < s + threshold) {
                mState = kSustain;
                level = s;
            }
            break;
        }
        case kSustain: {
            const double target = mSustainMod;
            if (level == target) {
                // Settled: the rest of the block holds the level.
                Fill(out, k, static_cast<float>(level));
                // The continue applies to the for loop, so it ends here and skips the write to
                // out[k], which would fall past the block.
                k = kBlock;
                continue;
            }
            level += (target - level) * mSustainGlideCoef;
            if (target == 0.0 && std::fabs(level) < 1e-38)
                level = 0.0;
            // Within -140 dB the glide has arrived.
            if (std::fabs(target - level) < 1e-7)
                level = target;
            break;
        }
        case kRelease: {
            const double f = rest;
            level += (f - mUndershoot * peak - level) * mReleaseCoef;
            if (level < f + threshold) {
                mState = kIdle;
                level = f;
            }
            break;
        }
        default:
            // Reached when a release ended earlier in this block: the remaining samples hold the
            // rest level.
            level = rest;
            break;
        }
        out[k] = static_cast<float>(level);
    }

    if ((mState == kAttack || mState == kDecay || mState == kSustain || mState == kBreak) && !mHold && !mKeyDown)
        mState = kRelease;
    mDirty = true;
    mLevel = level;
    return mState;
}

} // namespace Norvane::Orrery

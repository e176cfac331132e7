/*
 * Steps a level through straight segments, loops and a release, and writes it, scaled by
 * modulation, into the output block. Process drives it all: it takes the gate edges, folds the
 * modulation inputs into one scale per block, then runs a state machine, handing stretches that
 * need no decision to FastRun. Setters of times and levels go through Recompute, so a running
 * segment uses the new slope and length from the next block on. mLevel is the envelope's own
 * level, and mOutputLevel trails it after a jump while mGlide is set.
 */
#include "voice/PointEnvelope.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Orrery {

namespace {
// Next state after the third segment, by loop mode.
constexpr int32_t kNextAfterThird[kLoopModes] = {3, 0, 1, 2, 4, 4, 4};
} // namespace

// Keeps a mode usable as an index into the loop tables: 9 becomes 6 and -1 becomes 0.
int32_t ClampLoopMode(int32_t mode)
{
    return std::clamp(mode, 0, kLoopModes - 1);
}

int32_t ClampLoopRepeat(int32_t repeat)
{
    return std::clamp(repeat, 0, kLoopRepeats - 1);
}

void CPointEnvelope::Init(BufferPool* pool)
{
    mPool = pool;
    mMod.Clear();
    mState = kFinished;
    mGateAccepted = 0;
    mLevel = 0.0f;
    mOutputLevel = 0.0f;
    mGlide = false;
    mOffset = 1.0f;
    const float levels[5] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const float times[5] = {10.0f, 1.0f, 1.0f, 10.0f, 10.0f};
    std::copy(levels, levels + 5, mL);
    std::copy(times, times + 5, mT);
    mReleaseT4A = false;
    mThreshold = static_cast<float>(std::pow(10.0, -3.0));
    mReleaseRising = false;
    mLoopMode = 0;
    mLoopRepeat = 0;
    mLoopCount = 0;
    mSampleCount = 0;
    mHold = false;
    mReleasePending = false;
    mDirty = false;
    Recompute();
    ClearOutput(mOut);
}

// Leaves mLevel and mSampleCount alone, so a change in mid-segment keeps the progress already
// made.
void CPointEnvelope::Recompute()
{
    // In double from the rate itself, so that 10 ms at 44.1 kHz is 441 samples.
    const double fsms = EngineRate().sampleRate / 1000.0;
    mGlideCoef = BlockCoefficient(10.0f);
    for (int i = 0; i < 3; ++i) {
        // The length is cut to whole samples, 44 for 1 ms at 44.1 kHz, while the slope divides by
        // the exact 44.1. The small error this leaves goes away when the segment's end sets mLevel
        // to the point's level.
        mN[i] = static_cast<int32_t>(fsms * mT[i]);
        mSlope[i] = static_cast<float>((mL[i + 1] - mL[i]) / (fsms * mT[i]));
    }
    mReleaseCoef[0] = SampleCoefficient(mT[3]) * 6.464f;
    mReleaseCoef[1] = SampleCoefficient(mT[4]) * 6.464f;
}

void CPointEnvelope::SetTime(int kind, float ms)
{
    if (kind < 1 || kind > 5)
        return;
    // The floor of 1 ms keeps the slope's divisor above zero. A NaN fails the comparison and
    // becomes 1 too.
    mT[kind - 1] = ms >= 1.0f ? ms : 1.0f;
    Recompute();
}

void CPointEnvelope::SetLevel(int index, float level)
{
    if (index < 0 || index > 4)
        return;
    mL[index] = level;
    Recompute();
}

void CPointEnvelope::StartRelease()
{
    mState = kRelease;
    // Decided once, at the start: it tells Process from which side the level nears L4, and so
    // which end test applies.
    mReleaseRising = mLevel < mL[4];
}

// Must not run during a glide, since it writes the level itself as output. A release returns 0
// because each step depends on the one before it and may be the last.
int CPointEnvelope::FastRun(float* out, int k, float scale)
{
    int segment = -1;
    float direction = 1.0f;
    float hold = 0.0f;
    switch (mState) {
    case kSegment1:
        segment = 0;
        break;
    case kSegment2:
        segment = 1;
        break;
    case kSegment3:
        segment = 2;
        break;
    case kBack3:
        segment = 2;
        direction = -1.0f;
        break;
    case kBack2:
        segment = 1;
        direction = -1.0f;
        break;
    case kBack1:
        segment = 0;
        direction = -1.0f;
        break;
    case kSustain:
        hold = mL[3];
        break;
    case kHoldL0:
        hold = mL[0];
        break;
    case kHoldL1:
        hold = mL[1];
        break;
    case kHoldL2:
        hold = mL[2];
        break;
    case kFinished:
        hold = mL[4];
        break;
    default:
        return 0;
    }
    if (segment < 0) {
        const float v = scale * hold;
        for (int i = k; i < kBlock; ++i)
            out[i] = v;
        mLevel = mOutputLevel = hold;
        return kBlock - k;
    }
    // The samples before the one that ends the segment.
    const int n = std::min(kBlock - k, mN[segment] - 1 - mSampleCount);
    // A segment of 44 samples gets at most 43 here; the 44th goes through the switch in Process,
    // which sets the exact level and picks the next state. If a new time made the segment shorter
    // than mSampleCount, n is negative and the switch ends it as well.
    if (n <= 0)
        return 0;
    const float start = mLevel;
    const float step = direction * mSlope[segment];
    for (int i = 0; i < n; ++i)
        out[k + i] = scale * (start + step * static_cast<float>(i + 1));
    mLevel = start + step * static_cast<float>(n);
    mOutputLevel = mLevel;
    mSampleCount += n;
    return n;
}

void CPointEnvelope::SetHold(bool on)
{
    mHold = on;
    if (!on && mReleasePending) {
        mReleasePending = false;
        // An envelope that has already finished stays finished instead of being woken into a
        // release.
        if (mState != kFinished && mState != kCleared)
            StartRelease();
    }
}

int32_t CPointEnvelope::Process()
{
    if (!mOut.active) {
        if (ClearIfRequested(mOut)) {
            mState = kCleared;
        }
        return mState;
    }
    if (!mOut.signal.buffer)
        return mState;
    float* out = mOut.signal.buffer->s;

    if (const float* gate = Samples(mGate)) {
        // Only the first four gate samples are read, and their edges act before any output is
        // written, so a note begins at the block's first sample.
        for (int k = 0; k < 4; ++k) {
            const float v = gate[k];
            const int32_t g = GateWithHysteresis(v, mGateAccepted);
            if (g == mGateAccepted)
                continue;
            mGateAccepted = g;
            if (g == 1) {
                // The level jumps to L0 but mOutputLevel keeps its old value and glides after it,
                // which avoids a click on a retrigger.
                mLevel = mL[0];
                mState = kSegment1;
                mGlide = true;
                mLoopCount = 0;
                mSampleCount = 0;
                mReleasePending = false;
            } else if (mHold) {
                mReleasePending = true;
            } else {
                StartRelease();
            }
        }
    }

    float product = 1.0f;
    float additive = 0.0f;
    for (int i = 0; i < mMod.count; ++i) {
        const PortSignal* src = mMod.source[i];
        const float v = FirstSample(src);
        if (src && src->ranged == 1)
            additive += (src->high - src->low) * (v - src->low) * mMod.amount[i] * 3.5f;
        else
            product *= v * mMod.amount[i];
    }
    // Without inputs this is just mOffset. One ranged source over 0 to 1 reading 0.5 with amount 1
    // adds 1.75, so an offset of 1 gives 2.75.
    const float scale = product * (additive + mOffset);

    if (mState == kFinished || mState == kCleared) {
        // The rest level is written once; later idle blocks leave the buffer as it stands.
        if (mDirty) {
            mDirty = false;
            mLevel = 0.0f;
            for (int k = 0; k < kBlock; ++k)
                out[k] = scale * mL[4];
        }
        return mState;
    }

    // Out-of-range values from a stored patch cannot reach the tables.
    const int32_t mode = ClampLoopMode(mLoopMode);
    const int32_t limit = kRepeatLimit[ClampLoopRepeat(mLoopRepeat)];
    const float releaseCoef = mReleaseCoef[mReleaseT4A ? 1 : 0];

    for (int k = 0; k < kBlock; ++k) {
        if (!mGlide) {
            const int run = FastRun(out, k, scale);
            if (run > 0) {
                // The loop's own ++k adds the remaining one.
                k += run - 1;
                continue;
            }
        }
        switch (mState) {
        case kSegment1:
            mLevel += mSlope[0];
            // Tested with >= because a time shortened in mid-segment can leave the count beyond
            // the new length.
            if (++mSampleCount >= mN[0]) {
                mSampleCount = 0;
                mLevel = mL[1];
                mState = kSegment2;
            }
            break;
        case kSegment2:
            mLevel += mSlope[1];
            if (++mSampleCount >= mN[1]) {
                mSampleCount = 0;
                mLevel = mL[2];
                mState = kSegment3;
            }
            break;
        case kSegment3:
            mLevel += mSlope[2];
            if (++mSampleCount >= mN[2]) {
                mSampleCount = 0;
                mLevel = mL[3];
                // With repeat 1 the limit is 1: the first pass ends at count 0 and loops, the
                // second ends at count 1 and sustains.
                if (mode < 4 && mLoopCount == limit) {
                    mState = kSustain;
                } else {
                    mState = kNextAfterThird[mode];
                    if (mState <= kSegment3) {
                        // States 0 to 2 equal the index of the level their segment starts from, so
                        // the state can index mL.
                        mLevel = mL[mState];
                        mGlide = true;
                    }
                    ++mLoopCount;
                }
            }
            break;
        case kSustain:
            mLevel = mL[3];
            break;
        case kBack3:
            // Backward states subtract the forward slope over the same length, so the way back
            // mirrors the way up.
            mLevel -= mSlope[2];
            if (++mSampleCount >= mN[2]) {
                mSampleCount = 0;
                mLevel = mL[2];
                // Mode 6 turns here at L2, mode 5 at L1 and mode 4 at L0. The count already
                // includes this run back, hence limit + 1: with repeat 1 the second run back ends
                // in the hold.
                if (mode != 6)
                    mState = kBack2;
                else
                    mState = mLoopCount == limit + 1 ? kHoldL2 : kSegment3;
            }
            break;
        case kBack2:
            mLevel -= mSlope[1];
            if (++mSampleCount >= mN[1]) {
                mSampleCount = 0;
                mLevel = mL[1];
                if (mode != 5)
                    mState = kBack1;
                else
                    mState = mLoopCount == limit + 1 ? kHoldL1 : kSegment2;
            }
            break;
        case kBack1:
            mLevel -= mSlope[0];
            if (++mSampleCount >= mN[0]) {
                mSampleCount = 0;
                mLevel = mL[0];
                mState = mLoopCount == limit + 1 ? kHoldL0 : kSegment1;
            }
            break;
        case kHoldL0:
            mLevel = mL[0];
            break;
        case kHoldL1:
            mLevel = mL[1];
            break;
        case kHoldL2:
            mLevel = mL[2];
            break;
        case kRelease:
            mLevel += (mL[4] - mLevel) * releaseCoef;
            // The exponential only nears L4, so coming within mThreshold ends it: a fall to 0
            // finishes at the first level below 0.001.
            if (mReleaseRising ? mLevel > mL[4] - mThreshold : mLevel < mL[4] + mThreshold) {
                mLevel = mL[4];
                mState = kFinished;
            }
            break;
        default:
            mLevel = mL[4];
            break;
        }
        if (mGlide) {
            mOutputLevel += (mLevel - mOutputLevel) * mGlideCoef;
            if (std::fabs(mLevel - mOutputLevel) < 0.01f)
                mGlide = false;
        } else {
            mOutputLevel = mLevel;
        }
        out[k] = scale * mOutputLevel;
    }
    // Makes the first idle block after the release fill the buffer with the rest level.
    mDirty = true;
    return mState;
}

} // namespace Norvane::Orrery

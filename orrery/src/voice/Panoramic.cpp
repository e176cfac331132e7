/*
 * Splits one mono input into two gains that add up to 1, moving the pan a step towards its
 * modulated target at each block. Without an input, both outputs are cleared and the pan stays
 * where it was.
 */
#include "voice/Panoramic.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Orrery {

void CPanoramic::Init(BufferPool* pool)
{
    mPool = pool;
    mInput = nullptr;
    mInputPresent = false;
    // All three start equal, so the first block does not glide.
    mPanBase = mPanTarget = mPan = 0.5f;
    mMod.Clear();
    RecomputeRate();
}

void CPanoramic::RecomputeRate()
{
    mCoef = BlockCoefficient(5.0f);
}

PortSignal* CPanoramic::AcquirePanOutput(int which)
{
    if (!mPool || (which != 0 && which != 1))
        return nullptr;
    return AcquireOutput(*mPool, mOut[which], true);
}

void CPanoramic::ReleasePanOutput(int which)
{
    if (mPool && (which == 0 || which == 1))
        ReleaseOutput(*mPool, mOut[which]);
}

void CPanoramic::ConnectInput(const PortSignal* source)
{
    // A null source leaves the earlier connection in place.
    if (!source)
        return;
    mInput = source;
    mInputPresent = true;
}

void CPanoramic::RenderPanorama()
{
    const float* in = mInputPresent ? Samples(mInput) : nullptr;
    if (!in) {
        ClearOutput(mOut[0]);
        ClearOutput(mOut[1]);
        return;
    }
    mPanTarget = mPanBase + mMod.Sum();
    if (mPanTarget != mPan) {
        mPan += (mPanTarget - mPan) * mCoef;
        // Ends the glide exactly on the target, so the step above is then skipped.
        if (std::fabs(mPanTarget - mPan) < 1e-8f)
            mPan = mPanTarget;
    }
    const float pan = mPan;
    float x[kBlock];
    // Works from a copy in case an output shares the input's buffer: the first loop would
    // otherwise change what the second reads.
    std::copy(in, in + kBlock, x);
    if (float* right = mOut[0].signal.buffer ? mOut[0].signal.buffer->s : nullptr)
        for (int k = 0; k < kBlock; ++k)
            right[k] = x[k] * pan;
    if (float* left = mOut[1].signal.buffer ? mOut[1].signal.buffer->s : nullptr)
        for (int k = 0; k < kBlock; ++k)
            left[k] = x[k] * (1.0f - pan);
}

} // namespace Norvane::Orrery

/*
 * Moves a point through the unit square and turns its position into four source gains once per
 * block. Process takes the gate edges, shifts the envelope's points by how far the position has
 * moved since the note began, asks Evaluate where the envelope is, adds modulation, publishes X
 * and Y, and mixes the sources with smoothed gains. Time is kept in samples since the segment
 * began and converted to milliseconds, so durations can change while a segment runs. Nothing
 * advances, X and Y included, while the audio output is inactive.
 */
#include "voice/VectorMixer.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Orrery {

namespace {
// The values are State numbers. After point 3, mode 0 holds there, modes 1 to 3 jump to the
// segment starting at point 0, 1 or 2, and modes 4 to 6 run back.
constexpr int32_t kNextAfterPoint3[kLoopModes] = {11, 0, 1, 2, 5, 5, 5};
// The backward segment at whose end a mode turns forward again: mode 4 has 7, kBack10, and so runs
// back to point 0. The 11 of modes 0 to 3 matches no backward segment.
constexpr int32_t kReverseTurn[kLoopModes] = {11, 11, 11, 11, 7, 6, 5};

void FillSignal(OutputPort& port, float value)
{
    if (!port.signal.buffer)
        return;
    for (float& s : port.signal.buffer->s)
        s = value;
}
} // namespace

void CMixerVS::Init(BufferPool* pool)
{
    mPool = pool;
    // The X and Y outputs are held for the mixer's life: once for the mixer,
    // once for its consumers.
    if (pool) {
        for (OutputPort* port : {&mX, &mY}) {
            // The buffer test keeps a repeated Init from taking further references.
            if (!port->signal.buffer && AcquireOutput(*pool, *port, true))
                AcquireOutput(*pool, *port);
            port->signal.sourceKind = kSourceControl;
        }
    }
    for (float& g : mGain)
        g = 1.0f;
    mVolume = 1.0f;
    mMod[0].Clear();
    mMod[1].Clear();
    RecomputeRate();
}

void CMixerVS::RecomputeRate()
{
    mSmoothCoef = BlockCoefficient(5.0f);
}

void CMixerVS::SetPoint(int index, float x, float y)
{
    if (index < 0 || index > 4)
        return;
    mPX[index] = x;
    mPY[index] = y;
}

void CMixerVS::SetTime(int kind, float ms)
{
    if (kind < 1 || kind > 5)
        return;
    // Zero is allowed: Evaluate then finds t < duration false and ends the segment without
    // dividing by it.
    mT[kind - 1] = ms > 0.0f ? ms : 0.0f;
}

void CMixerVS::SetSourceGain(int source, float gain)
{
    if (source >= 1 && source <= 4)
        mGain[source - 1] = gain;
}

void CMixerVS::ConnectSource(int source, const PortSignal* signal)
{
    if (source < 1 || source > 4)
        return;
    mSource[source - 1] = signal;
    // Connecting a null signal therefore amounts to disconnecting the source.
    mConnected[source - 1] = signal != nullptr;
}

void CMixerVS::DisconnectSource(int source)
{
    if (source < 1 || source > 4)
        return;
    mSource[source - 1] = nullptr;
    mConnected[source - 1] = false;
}

int CMixerVS::AddInput(int list, const PortSignal* source, int32_t id)
{
    if (list != 1 && list != 2)
        return 1;
    return mMod[list - 1].Add(source, id);
}

void CMixerVS::RemoveInput(int list, int32_t id)
{
    if (list == 1 || list == 2)
        mMod[list - 1].Remove(id);
}

void CMixerVS::SetInputAmount(int list, int32_t id, float amount)
{
    if (list == 1 || list == 2)
        mMod[list - 1].SetAmountAll(id, amount);
}

void CMixerVS::StartRelease()
{
    mSegmentTime = 0;
    // The release runs from the position reached so far, so a gate that falls in mid-segment
    // causes no jump.
    mRelX = mEnvX;
    mRelY = mEnvY;
    mState = mReleaseT4A ? kReleaseT4A : kReleaseT4;
}

void CMixerVS::SetHold(bool on)
{
    mHold = on;
    if (!on && mReleasePending) {
        mReleasePending = false;
        StartRelease();
    }
}

// Advances at most one state per call. The time past the segment's end is handed back in leftover,
// which is set only when the result is true.
bool CMixerVS::Evaluate(float t, float& leftover)
{
    int from = 0, to = 0;
    float duration = 0.0f;
    float sx = 0.0f, sy = 0.0f;
    switch (mState) {
    case kSeg01:
        from = 0;
        to = 1;
        duration = mT[0];
        break;
    case kSeg12:
        from = 1;
        to = 2;
        duration = mT[1];
        break;
    case kSeg23:
        from = 2;
        to = 3;
        duration = mT[2];
        break;
    case kBack32:
        from = 3;
        to = 2;
        duration = mT[2];
        break;
    case kBack21:
        from = 2;
        to = 1;
        duration = mT[1];
        break;
    case kBack10:
        from = 1;
        to = 0;
        duration = mT[0];
        break;
    case kReleaseT4:
    case kReleaseT4A: {
        duration = mT[mState == kReleaseT4 ? 3 : 4];
        if (t < duration) {
            const float w = t / duration;
            mEnvX = mRelX + (mLiveX[4] - mRelX) * w;
            mEnvY = mRelY + (mLiveY[4] - mRelY) * w;
        } else {
            mEnvX = mLiveX[4];
            mEnvY = mLiveY[4];
        }
        // No state follows a release: once its time is up the position stays on live point 4 until
        // a gate starts a new note.
        return false;
    }
    default: {
        // The hold states are numbered in point order, so kHold2 - kHold0 gives point 2.
        const int point = mState - kHold0;
        mEnvX = mLiveX[point];
        mEnvY = mLiveY[point];
        return false;
    }
    }
    sx = mLiveX[from];
    sy = mLiveY[from];
    if (t < duration) {
        const float w = t / duration;
        mEnvX = sx + (mLiveX[to] - sx) * w;
        mEnvY = sy + (mLiveY[to] - sy) * w;
        return false;
    }
    mEnvX = mLiveX[to];
    mEnvY = mLiveY[to];
    leftover = t - duration;

    const int32_t mode = ClampLoopMode(mLoopMode);
    const int32_t limit = kRepeatLimit[ClampLoopRepeat(mLoopRepeat)];
    switch (mState) {
    case kSeg01:
        mState = kSeg12;
        break;
    case kSeg12:
        mState = kSeg23;
        break;
    case kSeg23:
        // Each arrival at point 3 that does not hold raises the count. Backward modes therefore
        // compare with limit + 1 at their turn: with repeat 1 they hold after the second run back.
        if (mode <= 3 && mLoopCount == limit) {
            mState = kHold3;
        } else {
            mState = kNextAfterPoint3[mode];
            ++mLoopCount;
        }
        break;
    case kBack32:
        if (kReverseTurn[mode] == kBack32)
            mState = mLoopCount == limit + 1 ? kHold2 : kSeg23;
        else
            mState = kBack21;
        break;
    case kBack21:
        if (kReverseTurn[mode] == kBack21)
            mState = mLoopCount == limit + 1 ? kHold1 : kSeg12;
        else
            mState = kBack10;
        break;
    case kBack10:
        mState = mLoopCount == limit + 1 ? kHold0 : kSeg01;
        break;
    default:
        break;
    }
    mSegmentTime = 0;
    return true;
}

void CMixerVS::Process()
{
    if (!mAudio.active)
        return;
    float* out = mAudio.signal.buffer ? mAudio.signal.buffer->s : nullptr;

    if (const float* gate = Samples(mGate)) {
        for (int k = 0; k < 4; ++k) {
            const float v = gate[k];
            const int32_t g = GateWithHysteresis(v, mGateAccepted);
            if (g == mGateAccepted)
                continue;
            mGateAccepted = g;
            if (g == 1) {
                // Remembers where the position stood at the note's start; the live points move by
                // the difference from it.
                mTrigX = mPosX;
                mTrigY = mPosY;
                std::copy(mPX, mPX + 5, mLiveX);
                std::copy(mPY, mPY + 5, mLiveY);
                mState = kSeg01;
                mSegmentTime = 0;
                mLoopCount = 0;
                mReleasePending = false;
            } else if (mHold) {
                mReleasePending = true;
            } else {
                StartRelease();
            }
        }
    }

    if (!mEnvOn) {
        mEnvX = mPosX;
        mEnvY = mPosY;
    } else {
        for (int i = 0; i < 5; ++i) {
            // A point at 0.8 with the position moved from 0.5 to 0.75 gives 1.05, clamped to 1.
            mLiveX[i] = std::clamp(mPosX - mTrigX + mPX[i], 0.0f, 1.0f);
            mLiveY[i] = std::clamp(mPosY - mTrigY + mPY[i], 0.0f, 1.0f);
        }
        const float rate = EngineRate().sampleRate;
        const float t = static_cast<float>(mSegmentTime) / rate * 1000.0f;
        float leftover = 0.0f;
        if (Evaluate(t, leftover)) {
            float unused = 0.0f;
            // Places the rest of the block's time in the next segment: 10.5 ms into a 10 ms
            // segment lands 0.5 ms into the one after. With zero-length segments this call may
            // advance the state again, so a block passes at most two.
            Evaluate(leftover, unused);
            // The segment that starts here counts from 0.
            mSegmentTime = 0;
        }
        mSegmentTime += kBlock;
    }

    float x = mEnvX, y = mEnvY;
    if (mX.signal.buffer) {
        const float s1 = mMod[0].Sum();
        const float s2 = mMod[1].Sum();
        // The lists act along the diagonals: the first moves X and Y together, the second moves
        // them apart. From 0.5, 0.5 with sums 0.2 and 0.1 the result is about 0.8, 0.6. mEnvX and
        // mEnvY stay unmodulated, so a release does not start from a modulated position.
        x = std::clamp(x + 1.0000231f * s1 + 0.9999768f * s2, 0.0f, 1.0f);
        y = std::clamp(y + 1.0000231f * s1 - 0.9999768f * s2, 0.0f, 1.0f);
    }
    FillSignal(mX, x);
    FillSignal(mY, y);

    // Only the gains use the smoothed position; the published X and Y follow at once. The snap
    // below lets the value land exactly on its target.
    mSmoothX += (x - mSmoothX) * mSmoothCoef;
    if (std::fabs(x - mSmoothX) < 1e-8f)
        mSmoothX = x;
    mSmoothY += (y - mSmoothY) * mSmoothCoef;
    if (std::fabs(y - mSmoothY) < 1e-8f)
        mSmoothY = y;

    const float sx = mSmoothX, sy = mSmoothY, v = mVolume;
    // Each source sits in one corner of the square. With volume and source gains at 1, sx 0.25 and
    // sy 0.5 give 0.375, 0.125, 0.125 and 0.375, which add up to 1.
    mLastGain[0] = v * mGain[0] * (1.0f - sx) * (1.0f - sy);
    mLastGain[1] = v * mGain[1] * sx * (1.0f - sy);
    mLastGain[2] = v * mGain[2] * sx * sy;
    mLastGain[3] = v * mGain[3] * (1.0f - sx) * sy;
    if (!out)
        return;
    // Summing apart from the output means every source is read before the output buffer changes;
    // with no source connected the block becomes silence.
    float mix[kBlock] = {};
    for (int i = 0; i < 4; ++i) {
        const float* src = mConnected[i] ? Samples(mSource[i]) : nullptr;
        if (!src)
            continue;
        const float g = mLastGain[i];
        for (int k = 0; k < kBlock; ++k)
            mix[k] += g * src[k];
    }
    std::copy(mix, mix + kBlock, out);
}

} // namespace Norvane::Orrery

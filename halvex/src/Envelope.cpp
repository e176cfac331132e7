/*
 * Produces a voice's gain curve sample by sample: a linear rise, a full level, then a linear fall
 * by damping or release. UpdateParameters accepts or refuses a requested state and turns times
 * into a segment length in samples; OnProcess counts along that segment and moves to the next
 * state when it ends. The State parameter carries both requests and results, so mState keeps the
 * state really in force.
 */
#include "Envelope.h"

#include "ParameterSlots.h"

#include <algorithm>

namespace Norvane::PalmyreEngine {

namespace {

const std::vector<dsp::ModuleParameter>& EnvelopeSlots()
{
    // The order must match the Param enum, whose values index these slots, and the five steps of
    // "State" match the State enum.
    static const std::vector<dsp::ModuleParameter> slots = {
        SteppedSlot("State", 5),
        SteppedSlot("TrigMode", 2),
        SteppedSlot("DampingMode", 2),
        ExpSlot("Attack", 0.0f, 16383.0f, kEnvelopeExp),
        ExpSlot("Damping1", 0.0f, 65535.0f, kEnvelopeExp),
        ExpSlot("Damping2", 0.0f, 65535.0f, kEnvelopeExp),
    };
    return slots;
}

} // namespace

Envelope::Envelope() : PolyVoiceUnit("Palmyre_Envelope", 0, 1, EnvelopeSlots()) {}

// Translates the sender's parameter numbers into this unit's slots; numbers not listed are
// ignored.
void Envelope::OnParameterChanged(uint32_t index, float position)
{
    switch (index) {
    case 19:
        SetParameter(kAttack, position);
        break;
    case 20:
        SetParameter(kDamping1, position);
        break;
    case 21:
        SetParameter(kDamping2, position);
        break;
    case 42:
        SetParameter(kDampingMode, position);
        break;
    case 43:
        SetParameter(kTrigMode, position);
        break;
    default:
        break;
    }
}

void Envelope::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    mRate = sampleRate;
    OnReset();
    // Segment lengths depend on the rate, so the times must be read again.
    SetAllChanged(1);
}

// The slope is fixed, not the duration: the segment length is the time from 1 to 0. With a length
// of 48000, a fall from 0.5 reaches zero after 24000 samples.
float Envelope::Ramp() const
{
    return mLevel - static_cast<float>(mCount) / mSegmentLength;
}

bool Envelope::UpdateParameters(dsp::BlockContext& /*block*/)
{
    bool recompute = false;
    if (IsChanged(kState)) {
        const int req = static_cast<int>(GetValue(kState));
        const int cur = mState;
        // Release is accepted from any state, and attack from idle, damping or release. Attack and
        // full level accept anything but attack; damping and release can also go to idle.
        const bool taken = req == kRelease || (cur == kIdle && req == kAttackState) ||
                           ((cur == kAttackState || cur == kFullLevel) && req != kAttackState) ||
                           ((cur == kDampingState || cur == kRelease) && (req == kIdle || req == kAttackState));
        if (!taken) {
            // A refused request is overwritten with the state in force, so GetState stays true.
            // Damping asked of an idle envelope reads 0 again.
            SetValue(kState, static_cast<float>(cur));
        } else {
            // A release during damping starts from the level reached; a held
            // damping has its level frozen already.
            if (cur == kDampingState && req == kRelease && !mHold)
                mLevel = Ramp();
            else if ((cur == kAttackState || cur == kFullLevel) && req != kIdle && req != kAttackState)
                mLevel = cur == kFullLevel ? 1.0f : mLevel;
            if (req == kAttackState)
                mLevel = 0.0f;
            mState = req;
            mCount = 0;
            recompute = true;
        }
    }
    if (IsChanged(kDampingMode)) {
        mUseDamping2 = GetParameterSlot(kDampingMode).GetPosition() > 0.0f ? 1 : 0;
        recompute = true;
    }
    if (IsChanged(kTrigMode)) {
        const bool hold = GetParameterSlot(kTrigMode).GetPosition() > 0.0f;
        if (mState == kDampingState && hold != mHold) {
            // Holding freezes the fall at the level reached. The count runs on meanwhile, so
            // letting go restarts it and the fall resumes from the frozen level.
            if (hold)
                mLevel = Ramp();
            else
                mCount = 0;
        }
        mHold = hold;
    }
    bool times = false;
    if (IsChanged(kAttack)) {
        mAttackTime = GetValue(kAttack);
        times = true;
    }
    if (IsChanged(kDamping1)) {
        mDampingTime1 = GetValue(kDamping1);
        times = true;
    }
    if (IsChanged(kDamping2)) {
        mDampingTime2 = GetValue(kDamping2);
        times = true;
    }
    if (recompute || times) {
        switch (mState) {
        case kAttackState:
            // Times are in milliseconds, and the floor of 1 keeps the divisor above zero: at 48000
            // Hz, an attack of 0 takes 48 samples and one of 10 takes 480.
            mSegmentLength = std::max(mAttackTime, 1.0f) * mRate * 0.001f;
            break;
        case kDampingState:
            mSegmentLength = std::max(mUseDamping2 ? mDampingTime2 : mDampingTime1, 1.0f) * mRate * 0.001f;
            break;
        case kRelease:
            // Release has a fixed 5 ms for a full fall, 240 samples at 48000 Hz.
            mSegmentLength = mRate * 0.005f;
            break;
        default:
            break;
        }
    }
    return true;
}

bool Envelope::OnProcess(dsp::BlockContext& block)
{
    float* out = block.outputs[0];
    if (mState == kIdle) {
        for (uint32_t i = 0; i < block.frames; ++i)
            out[i] = 0.0f;
        return true;
    }
    for (uint32_t i = 0; i < block.frames; ++i) {
        float y = 0.0f;
        switch (mState) {
        case kAttackState:
            // Kept in the member so that a damping or release that cuts the attack short starts
            // from this level.
            mLevel = static_cast<float>(mCount) / mSegmentLength;
            if (mLevel > 1.0f) {
                SetValue(kState, static_cast<float>(kFullLevel));
                mState = kFullLevel;
                mLevel = 1.0f;
            }
            y = mLevel;
            break;
        case kFullLevel:
            y = 1.0f;
            break;
        case kDampingState:
            if (mHold) {
                y = mLevel;
                break;
            }
            // Unheld damping and release share one ramp and differ in segment length.
            [[fallthrough]];
        case kRelease: {
            const float v = Ramp();
            if (!(v > 0.0f)) {
                SetValue(kState, static_cast<float>(kIdle));
                mState = kIdle;
                mLevel = 0.0f;
            }
            // The step that crosses zero would flip the signal's sign.
            y = std::max(v, 0.0f);
            break;
        }
        // After the fall ends inside a block, idle lands here and the remaining samples are zero.
        default:
            break;
        }
        out[i] = y;
        ++mCount;
    }
    return true;
}

} // namespace Norvane::PalmyreEngine

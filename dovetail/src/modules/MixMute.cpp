/*
 * Mixes two inputs through gliding channel gains, then applies a mute gain driven by a four-state
 * machine. OnProcess does this in two passes: the first writes the mix to the output, the second
 * scales it in place unless the state is open. Gains, glides and mute state carry over between
 * blocks, and OnReset starts them at zero and muted.
 */
#include "modules/MixMute.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <cmath>

namespace Norvane::DovetailEngine {

namespace {
constexpr float kTriggerThreshold = 8.8375f;
}

MixMute::MixMute()
    : UnitModule("MixMute", 3, 1,
                 Slots{LinearSlot("ChanA", 0.0f, 1.0f), LinearSlot("ChanB", 0.0f, 1.0f),
                       LinearSlot("ChanAModulation", -1.0f, 1.0f), LinearSlot("ChanBModulation", -1.0f, 1.0f)})
{
}

bool MixMute::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void MixMute::OnPrepare(float sampleRate, uint32_t)
{
    // The gain rises by 250 per second, from 0 to 1 in 4 ms, and falls by 1 per second, so a full
    // fade-out takes one second.
    mFadeIn = 249.99998f / sampleRate;
    mFadeOut = 1.0f / sampleRate;
    // Glide factors per frame, with time constants of 10 ms for the settings and 0.74 ms for their
    // modulation.
    mSK = static_cast<float>(std::exp(-100.0 / sampleRate));
    mSM = static_cast<float>(std::exp(-1351.3513 / sampleRate));
}

void MixMute::OnReset()
{
    mState = kMuted;
    mGain = 0.0f;
    mWasPlaying = false;
    mA = mB = mAM = mBM = 0.0f;
    mGainA = mGainB = 0.0f;
}

bool MixMute::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return false;
    const auto input = [&](uint32_t c) {
        return (block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr;
    };
    const float* inA = input(0);
    const float* inB = input(1);
    const float* cv = input(2);
    float* out = block.outputs[0];

    const float a = mParameters[kChanA].value;
    const float b = mParameters[kChanB].value;
    const float am = mParameters[kChanAModulation].value;
    const float bm = mParameters[kChanBModulation].value;
    bool movingA = a != mA, movingB = b != mB, movingAM = am != mAM, movingBM = bm != mBM;
    const auto glide = [](float& value, float target, float keep, bool& moving) {
        if (!moving)
            return;
        value = (1.0f - keep) * target + keep * value;
        // Landing exactly on the target ends the glide and lets the equality tests of
        // IsChannelAClosed and IsChannelBClosed succeed.
        if (std::fabs(value - target) <= 0.001f) {
            value = target;
            moving = false;
        }
    };
    // The loaded pot of each channel; both gains are negative (the mixer
    // inverts).
    const auto channelGain = [](float f) { return f / (-0.3030303f * f * (1.0f - f) - 1.0f); };

    for (uint32_t i = 0; i < frames; ++i) {
        if (movingA || movingAM) {
            glide(mA, a, mSK, movingA);
            glide(mAM, am, mSM, movingAM);
            mGainA = channelGain(Clamp(mAM + mA, 0.0f, 1.0f));
        }
        if (movingB || movingBM) {
            glide(mB, b, mSK, movingB);
            glide(mBM, bm, mSM, movingBM);
            mGainB = channelGain(Clamp(mBM + mB, 0.0f, 1.0f));
        }
        out[i] = (inA ? inA[i] : 0.0f) * mGainA + (inB ? inB[i] : 0.0f) * mGainB;
    }

    // Only the block in which the transport goes from playing to stopped starts the fade, so a
    // later pulse can still open the voice while stopped.
    if (!block.playing && mWasPlaying && mState != kMuted)
        mState = kFadingOut;
    if (mState != kOpen) {
        for (uint32_t i = 0; i < frames; ++i) {
            // A pulse during a fade-out reverses it from the present gain, without a drop to zero.
            if ((mState == kFadingOut || mState == kMuted) && cv && cv[i] > kTriggerThreshold)
                mState = kFadingIn;
            if (mState == kFadingIn) {
                mGain += mFadeIn;
                if (mGain >= 1.0f) {
                    mGain = 1.0f;
                    mState = kOpen;
                    // The gain is 1 here, so this frame and the rest of the block stay as mixed.
                    break;
                }
            } else if (mState == kFadingOut) {
                mGain -= mFadeOut;
                if (mGain <= 0.0f) {
                    mGain = 0.0f;
                    mState = kMuted;
                }
            }
            out[i] *= mGain;
        }
    }
    mWasPlaying = block.playing;
    return true;
}

} // namespace Norvane::DovetailEngine

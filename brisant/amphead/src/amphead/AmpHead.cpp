/*
 * Renders stereo blocks through input gain, drive, tone stack, an optional cabinet, a peak
 * limiter, reverb and volume. SetControl stores raw values; Process reads them through Target and
 * smooths them once per block in StepControls, which also passes them on to the drive, tone stacks
 * and reverb. For a silent block Idle moves the smoothers and the limiter's envelope on without
 * touching audio. The two paths share mControlsSteady and mSteadyControls, which let Idle skip the
 * smoothing once nothing moves, so code that changes the state behind them must reset the flag.
 */
#include "amphead/AmpHead.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Brisant {

AmpHead::AmpHead()
{
    mReverb.SetParameter(CSVerb::kRoom, 0.8f);
    mReverb.SetParameter(CSVerb::kDamping, 0.7f); // stores 0.12
    mReverb.SetParameter(CSVerb::kEqPosition, 1.0f);
    mReverb.SetParameter(CSVerb::kLowGain, 0.5f); // 0 dB
    mReverb.SetParameter(CSVerb::kHighGain, 0.5f);
    mReverb.SetParameter(CSVerb::kEqOn, 0.0f);
    for (CImpulseDSP& c : mCabinet) {
        c.SetWetGain(1.6f);
        c.SetDryGain(0.0f);
        c.SelectImpulse(0);
    }
    SetSampleRate(44100.0f);
}

void AmpHead::SetControl(int control, float value)
{
    const int slot = control - kFirstControl;
    if (slot < 0 || slot >= kControlCount)
        return;
    mControls[slot] = value;
    if (control == kCabinetResponse) {
        const float scaled = std::isfinite(value) ? value * 15.0f : 0.0f;
        // The clamp comes before the cast because converting a float outside int's range is
        // undefined. A value of 0.5 gives 7.5 and so index 7; a value of 2 gives 30, held at 16.
        const int index = static_cast<int>(std::clamp(scaled, -1.0f, 16.0f));
        for (CImpulseDSP& c : mCabinet)
            c.SelectImpulse(index);
    }
}

float AmpHead::GetControl(int control) const
{
    const int slot = control - kFirstControl;
    return slot < 0 || slot >= kControlCount ? 0.0f : mControls[slot];
}

void AmpHead::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN falls back to 44100 too.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        rate = 44100.0f;
    mSampleRate = rate;
    mControlsSteady = false;
    for (CImpulseDSP& c : mCabinet) {
        c.SetSampleRate(rate);
        c.LoadImpulses();
        c.SelectImpulse(c.GetCurrentIndex());
    }
    for (ToneStack& t : mToneStack)
        t.SetSampleRate(rate);
    mReverb.SetSampleRate(rate);
    // Per-sample factors that shrink the gap to the peak to 1 % in 0.1 ms on attack and 0.4 s on
    // release. At 44100 Hz they are about 0.352 and 0.99974.
    mAttack = std::pow(0.01, 10000.0 / rate);
    mRelease = std::pow(0.01, 2.5 / rate);
}

void AmpHead::Clear()
{
    for (CImpulseDSP& c : mCabinet)
        c.Clear();
    for (ToneStack& t : mToneStack)
        t.Clear();
    mDrive.Clear();
    mControlsSteady = false;
}

float AmpHead::Target(Control c) const
{
    const float v = mControls[c - kFirstControl];
    return std::isfinite(v) ? v : 0.0f;
}

// Jumps the smoothers to their targets without a glide. The drive, tone stacks and reverb get the
// new values only at the next StepControls, which the cleared flag makes Idle run.
void AmpHead::SettleControls()
{
    for (Control c : {kDrive, kTreble, kMid, kBass, kReverb, kVolume})
        mSmoothers[c - kFirstControl].value = Target(c);
    mControlsSteady = false;
}

// The number of Step calls is part of the sound: the drive smoother moves three times per block
// and each tone smoother twice, once per channel. Sharing one result between the uses would change
// how the controls glide.
void AmpHead::StepControls(float& volume, float& inputGain)
{
    auto target = [this](Control c) { return Target(c); };
    float before[kControlCount];
    for (int i = 0; i < kControlCount; ++i)
        before[i] = mSmoothers[i].value;
    volume = 2.0f * mSmoothers[9].Step(target(kVolume));
    inputGain = mSmoothers[1].Step(target(kDrive));
    const float amount = 0.8f * mSmoothers[1].Step(target(kDrive));
    const float tone = 0.6f - 0.3f * mSmoothers[1].Step(target(kDrive));
    mDrive.SetDrive(amount, tone);

    for (ToneStack& t : mToneStack)
        t.SetTreble(mSmoothers[2].Step(target(kTreble)));
    for (ToneStack& t : mToneStack)
        t.SetMid(0.6f + 0.4f * mSmoothers[3].Step(target(kMid)));
    for (ToneStack& t : mToneStack)
        t.SetBass(mSmoothers[4].Step(target(kBass)));

    const float mix = std::clamp(0.35f * mSmoothers[8].Step(target(kReverb)), 0.0f, 1.0f);
    mReverb.SetParameter(CSVerb::kMix, mix);

    float after[kControlCount];
    for (int i = 0; i < kControlCount; ++i)
        after[i] = mSmoothers[i].value;
    // Steady means that no smoother changed by even one bit in this step. The raw controls are
    // saved with it so that Idle notices a later SetControl.
    mControlsSteady = std::memcmp(before, after, sizeof(after)) == 0;
    if (mControlsSteady)
        std::memcpy(mSteadyControls, mControls, sizeof(mControls));
}

void AmpHead::Idle()
{
    if (Target(kAmpOn) < 0.5f)
        return;
    if (!mControlsSteady || std::memcmp(mSteadyControls, mControls, sizeof(mControls)) != 0) {
        float volume, inputGain;
        StepControls(volume, inputGain);
    }
    // The limiter's envelope falls as over a silent block; once a step
    // leaves it where it is (at zero, or stuck on the smallest value the
    // release cannot shrink) every later step does too.
    if (mEnvelope == 0.0) {
        mEnvelope = 0.0;
        return;
    }
    if (mEnvelope * mRelease == mEnvelope)
        return;
    // Multiplies sample by sample, as Process does for a zero input, so the rounding matches; a
    // single power would not.
    for (int i = 0; i < kBlockSize; ++i)
        mEnvelope = 0.0 + (mEnvelope - 0.0) * mRelease;
}

int32_t AmpHead::MemoryFrames() const
{
    // The cabinet's partitions and the reverb's combs, twice over.
    return 2 * (CImpulseDSP::kQuadRateFftSize + CSVerb::kCombBufferSize) + 2 * kBlockSize;
}

void AmpHead::Process(float* in[2], float* out[2])
{
    auto target = [this](Control c) { return Target(c); };

    // With the amp off the cabinets only delay the signal. The smoothers and the envelope stand
    // still and go on from there when it is switched on.
    if (target(kAmpOn) < 0.5f) {
        mCabinet[0].ProcessDelayOnly(in[0], out[0]);
        mCabinet[1].ProcessDelayOnly(in[1], out[1]);
        return;
    }

    float volume, inputGain;
    StepControls(volume, inputGain);

    for (int i = 0; i < kBlockSize; ++i) {
        in[0][i] *= inputGain;
        in[1][i] *= inputGain;
    }
    mDrive.Process(in, out);
    mToneStack[0].Process(out[0], kBlockSize);
    mToneStack[1].Process(out[1], kBlockSize);

    if (target(kCabinetOn) > 0.5f) {
        if (target(kStereoCabinet) > 0.5f) {
            mCabinet[0].Process(out[0], out[0]);
            mCabinet[1].Process(out[1], out[1]);
        } else {
            // The drive has already consumed in[0], so it serves as scratch for the mono mix; the
            // caller's input is overwritten. Only the first cabinet runs.
            for (int i = 0; i < kBlockSize; ++i)
                in[0][i] = (out[0][i] + out[1][i]) * 0.5f;
            mCabinet[0].Process(in[0], out[0]);
            std::copy(out[0], out[0] + kBlockSize, out[1]);
        }
    }

    // Peak limiter on the louder channel, then the reverb and the volume.
    double e = mEnvelope;
    for (int i = 0; i < kBlockSize; ++i) {
        const double x = std::max(std::fabs(static_cast<double>(out[0][i])), std::fabs(static_cast<double>(out[1][i])));
        // One envelope serves both channels, which keeps the stereo balance. From e = 0, a peak of
        // 2 at 44100 Hz gives 2 - 2 * 0.352 = 1.296, so that first sample leaves the limiter at
        // about 1.54 and later ones come closer to 1.
        e = x + (e - x) * (x > e ? mAttack : mRelease);
        if (e >= 0.9999) {
            out[0][i] = static_cast<float>(out[0][i] / e);
            out[1][i] = static_cast<float>(out[1][i] / e);
        }
        mReverb.Process(0, out[0][i], &out[0][i]);
        mReverb.Process(1, out[1][i], &out[1][i]);
        out[0][i] *= volume;
        out[1][i] *= volume;
    }
    mEnvelope = e;
}

} // namespace Norvane::Brisant

/*
 * Runs first-order recursive filters that carry one stored value per channel between calls: volume
 * with tone, volume with a bass shelf, and a high-pass feeding a saturation curve. In the first
 * two, controls set targets, Update steps the working values towards them and derives
 * coefficients, and Process applies those per sample. SetSampleRate fixes the step size and makes
 * the next Process or SkipZeros jump straight to the control values. The clipper has no controls,
 * only rate constants.
 */
#include "ToneCircuits.h"

#include "SoftSaturation.h"

#include <algorithm>
#include <cmath>

namespace Norvane::circuits {

namespace {
// Keeps a filter state finite and clear of denormals.
inline float CleanState(float s)
{
    // NaN fails both comparisons and becomes 0, as do infinities, so one bad input sample cannot
    // stay in the feedback.
    const float a = std::fabs(s);
    return a >= 1e-20f && a <= 1e30f ? s : 0.0f;
}
} // namespace

// ---------------------------------------------------------------- tone circuit

ToneCircuitFilter::ToneCircuitFilter()
{
    SetSampleRate(44100.0f);
}

void ToneCircuitFilter::SetSampleRate(float fs) noexcept
{
    const float b = 2.0f * fs;
    // This is 320/fs per update; with an update every 32 samples, a full 0 to 1 move takes 0.1 s
    // at any rate.
    mStep = 20.0f * 32.0f / b;
    mK1 = -150.0f * b;
    mK2 = 125.0f * b;
    mK3 = 100.0f * b;
    for (int i = 0; i < kNumControls; ++i)
        mControls.Bind(kControlNames[i], nullptr, i);
    mPosition = 0;
    mStarted = false;
    Update(true);
}

void ToneCircuitFilter::Start() noexcept
{
    // The first update reads the targets, the second rebuilds the coefficients after the working
    // values have jumped to them.
    Update(true);
    mVolume = mVolumeTarget;
    mTone = mToneTarget;
    Update(true);
    mStarted = true;
}

void ToneCircuitFilter::Update(bool full) noexcept
{
    const float volume = mControls[kVolume];
    const float tone = mControls[kTone];
    if (full || volume != mLastVolume) {
        mLastVolume = volume;
        mVolumeTarget = TaperVt(Clamp01(volume));
    }
    if (full || tone != mLastTone) {
        mLastTone = tone;
        // The floor keeps the pole inside the unit circle: ct = 0 would give mP = 1, while 0.0001
        // at 44100 Hz gives about 0.84.
        mToneTarget = std::max(1.0f - TaperVt(Clamp01(tone)), 0.0001f);
    }
    if (full || mToneTarget != mTone) {
        mTone = SlewToward(mTone, mToneTarget, mStep);
        const float ct = mTone;
        const float f = (ct - 1.0f) * mK3 * ct;
        const float g = (ct * mK2 + mK1) * ct;
        const float h = 1.0f / (g - 15000.0f);
        mQ0 = (f - 10000.0f) * h;
        mQ1 = (-10000.0f - f) * h;
        mP = (-15000.0f - g) * h;
    }
    if (full || mVolumeTarget != mVolume)
        mVolume = SlewToward(mVolume, mVolumeTarget, mStep);
    // Volume scales only the numerator, so its glide needs no new division and leaves the pole
    // alone.
    mC0 = mVolume * mQ0;
    mC1 = mVolume * mQ1;
}

void ToneCircuitFilter::Process(const float* in, float* out, int32_t frames, float& state) noexcept
{
    mControls.Refresh();
    if (!mStarted)
        Start();
    float s = state;
    for (int32_t i = 0; i < frames; ++i) {
        // The position survives between calls, so block size does not shift the updates: after a
        // 20-frame call from 0, the next falls at index 12.
        if ((mPosition++ & kBlockMask) == 0)
            Update(false);
        const float x = in[i];
        const float y = mC0 * x + s;
        s = CleanState(mC1 * x - mP * y);
        out[i] = y;
    }
    state = s;
}

void ToneCircuitFilter::SkipZeros(int32_t frames) noexcept
{
    mControls.Refresh();
    if (!mStarted)
        Start();
    UpdatesOver(mPosition, frames, kBlockMask, [this] { Update(false); });
}

// ---------------------------------------------------------- volume and bass

VolumeBassToneFilter::VolumeBassToneFilter()
{
    SetSampleRate(44100.0f);
}

float VolumeBassToneFilter::BassGain(float bass)
{
    const float x = Clamp01(bass);
    // Bass 0, 0.5 and 1 give 1, 2.125 and 4.
    return 1.0f + (1.5f + 1.5f * x) * x;
}

void VolumeBassToneFilter::SetSampleRate(float fs) noexcept
{
    mB = 2.0f * fs;
    mStep = 20.0f * 32.0f / mB;
    // The shelf corner, prewarped so that it stays at 160 Hz at every rate.
    mWc = mB * std::tan(static_cast<float>(M_PI) * 160.0f / fs);
    for (int i = 0; i < kNumControls; ++i)
        mControls.Bind(kControlNames[i], nullptr, i);
    mPosition = 0;
    mStarted = false;
    Update(true);
}

void VolumeBassToneFilter::Start() noexcept
{
    Update(true);
    mVolume = mVolumeTarget;
    mBass = mBassTarget;
    Update(true);
    mStarted = true;
}

void VolumeBassToneFilter::Update(bool full) noexcept
{
    const float volume = mControls[kVolume];
    const float bass = mControls[kBass];
    if (full || volume != mLastVolume) {
        mLastVolume = volume;
        mVolumeTarget = TaperVt(Clamp01(volume));
    }
    if (full || bass != mLastBass) {
        mLastBass = bass;
        mBassTarget = BassGain(bass);
    }
    // Once both glides have arrived, the coefficients are already right and the division is
    // skipped.
    const bool moved = mBassTarget != mBass || mVolumeTarget != mVolume;
    if (!full && !moved)
        return;
    // The shelf gain glides over 3 units in 0.1 s, as the volume over 1.
    mBass = SlewToward(mBass, mBassTarget, 3.0f * mStep);
    mVolume = SlewToward(mVolume, mVolumeTarget, mStep);
    // At DC the response reduces to volume times mBass, at Nyquist to volume alone, so bass leaves
    // the top unchanged.
    const float n = 1.0f / (mB + mWc);
    mC0 = mVolume * (mB + mBass * mWc) * n;
    mC1 = mVolume * (mBass * mWc - mB) * n;
    mP = (mWc - mB) * n;
}

void VolumeBassToneFilter::Process(const float* in, float* out, int32_t frames, float& state) noexcept
{
    mControls.Refresh();
    if (!mStarted)
        Start();
    float s = state;
    for (int32_t i = 0; i < frames; ++i) {
        if ((mPosition++ & kBlockMask) == 0)
            Update(false);
        const float x = in[i];
        const float y = mC0 * x + s;
        s = CleanState(mC1 * x - mP * y);
        out[i] = y;
    }
    state = s;
}

void VolumeBassToneFilter::SkipZeros(int32_t frames) noexcept
{
    mControls.Refresh();
    if (!mStarted)
        Start();
    UpdatesOver(mPosition, frames, kBlockMask, [this] { Update(false); });
}

// ------------------------------------------------------------------ clipper

void SoftClipper::SetSampleRate(float fs) noexcept
{
    const float b = 2.0f * fs;
    const float wc = b * std::tan(static_cast<float>(M_PI) * 20.0f / fs);
    mG = b / (b + wc);
    mC = (wc - b) / (b + wc);
}

void SoftClipper::Process(const float* in, float* out, int32_t frames, float& state) const noexcept
{
    float s = state;
    for (int32_t i = 0; i < frames; ++i) {
        const float v = mG * in[i];
        const float y = v + s;
        // The state takes y before saturation, keeping the high-pass linear; for constant input it
        // settles at -v, which brings y to 0.
        s = CleanState(-(mC * y + v));
        out[i] = SoftSaturation(7.0f * y) / 7.0f;
    }
    state = s;
}

} // namespace Norvane::circuits

/*
 * Turns reverb settings into gains, delay lengths and filter coefficients, and runs the stereo
 * signal through them. Buffers are sized from the sample rate, first in the constructor and again
 * in SetSampleRate. Tone and tame changes only raise a flag, and the next Process designs the
 * filters before touching audio; the other setters take effect directly. Setters and Process share
 * plain members without locking, so they must not run at the same time.
 */
#include "reverb/AlgoReverbCore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace Norvane::dsp {

namespace {

// Delay lengths in samples at 44.1 kHz, left channel, in processing order.
constexpr int kCombTunings[AlgoReverbCore::kNumCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617, 1685, 1748};
constexpr int kAllpassTunings[AlgoReverbCore::kNumAllpasses] = {556, 441, 341, 225, 180, 153};

// 19950 / (e^5 - 1), 19990 / (e^5 - 1) and 19950 / (e^3 - 1).
constexpr double kLowPassFactor = 135.3339153807694;
constexpr double kHighPassFactor = 135.6052615770216;
constexpr double kTameLowPassFactor = 1045.2941450005562;

// A decaying feedback loop ends in subnormal numbers, which are slow on many processors; they
// become zero here. NaN fails the comparison and passes through.
inline double Flush(double v)
{
    return std::fabs(v) < DBL_MIN ? 0.0 : v;
}

// A new length always zeroes the buffer and rewinds it. At an unchanged length, clear decides
// whether the stored tail survives, and pos stays where it is.
void Resize(std::vector<double>& buffer, size_t length, size_t& pos, bool clear)
{
    if (buffer.size() != length) {
        buffer.assign(length, 0.0);
        pos = 0;
    } else if (clear) {
        std::fill(buffer.begin(), buffer.end(), 0.0);
    }
    if (pos >= length)
        pos = 0;
}

} // namespace

double AlgoReverbCore::Comb::Run(double x) noexcept
{
    const double y = buffer[pos];
    // The one-pole low-pass sits inside the loop and has unity gain at DC, so the feedback alone
    // sets the longest decay. The returned y is taken before this damping.
    store = Flush((1.0 - damping) * y + damping * store);
    buffer[pos] = Flush(x + store * feedback);
    if (++pos == buffer.size())
        pos = 0;
    return y;
}

double AlgoReverbCore::Allpass::Run(double x) noexcept
{
    const double b = buffer[pos];
    // With feedback 0.5, a unit impulse gives -1 at once, 1 after one buffer length, then 0.5,
    // 0.25 and so on.
    const double y = b - x;
    buffer[pos] = Flush(x + b * feedback);
    if (++pos == buffer.size())
        pos = 0;
    return y;
}

void AlgoReverbCore::Biquad::Design(int filterKind, float fc, float fs)
{
    kind = filterKind;
    sampleRate = fs;
    // The bilinear design holds below the Nyquist frequency only: a cutoff at
    // or above it (20 kHz at rates below 40 kHz) would turn the filter over.
    cutoff = std::min(fc, 0.45f * fs);
    // The tangent prewarps the cutoff so that the digital filter meets it exactly. The signal
    // memories are left alone, which lets a running filter be redesigned.
    const double k = std::tan(M_PI * cutoff / fs);
    const double q = k * std::sqrt(2.0);
    const double k2 = k * k;
    const double n = 1.0 / (1.0 + q + k2);
    if (kind == kLowPass) {
        b0 = b2 = n * k2;
        b1 = 2.0 * n * k2;
    } else {
        b0 = b2 = n;
        b1 = -2.0 * n;
    }
    a1 = 2.0 * (k2 - 1.0) * n;
    a2 = (1.0 - q + k2) * n;
}

// Leaves x1, x2, y1 and y2 out, since each channel must keep its own signal history.
void AlgoReverbCore::Biquad::CopyCoefficients(const Biquad& other)
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
    sampleRate = other.sampleRate;
    cutoff = other.cutoff;
    kind = other.kind;
}

double AlgoReverbCore::Biquad::Run(double x) noexcept
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = Flush(y);
    return y;
}

AlgoReverbCore::AlgoReverbCore()
{
    // SetSampleRate ignores a rate equal to the default 44100, so the buffers for that rate have
    // to exist from here on.
    UpdateTunings(true);
    ResetFilterKinds();
    AllocatePreDelay();
}

void AlgoReverbCore::UpdateTunings(bool clear)
{
    const double s = mSampleRate / 44100.0;
    for (int c = 0; c < 2; ++c) {
        const int spread = c == 0 ? 0 : kStereoSpread;
        for (int i = 0; i < kNumAllpasses; ++i) {
            Allpass& a = mAllpasses[c][i];
            // The spread is scaled along with the tuning and the result truncated: at 48 kHz the
            // first comb gets 1214 samples on the left and 1239 on the right. The minimum of 1
            // matters because Run indexes the buffer without checking for an empty one.
            const size_t length = std::max<size_t>(1, static_cast<size_t>((kAllpassTunings[i] + spread) * s));
            Resize(a.buffer, length, a.pos, clear);
            a.feedback = 0.5;
        }
        for (int i = 0; i < kNumCombs; ++i) {
            Comb& m = mCombs[c][i];
            const size_t length = std::max<size_t>(1, static_cast<size_t>((kCombTunings[i] + spread) * s));
            Resize(m.buffer, length, m.pos, clear);
            m.feedback = mCombFeedback;
            m.damping = 0.4 * mDampingBase;
            if (clear)
                m.store = 0.0;
        }
    }
}

void AlgoReverbCore::ResetFilterKinds()
{
    for (int c = 0; c < 2; ++c) {
        mFilters[c][0].kind = Biquad::kHighPass;
        mFilters[c][1].kind = Biquad::kLowPass;
    }
}

void AlgoReverbCore::AllocatePreDelay()
{
    mMaxPreDelay = static_cast<int>(std::ceil(kMaxPreDelaySeconds * mSampleRate));
    // The extra kChunk lets Process write a whole chunk before reading, without overwriting the
    // oldest samples a full delay still needs. At 44.1 kHz this is 2 * (22050 + 148) = 44396
    // floats.
    const size_t needed = 2 * static_cast<size_t>(mMaxPreDelay + kChunk);
    if (mPreDelay.capacity() < needed) {
        try {
            // Frees the old storage first, so that both blocks are never held together.
            std::vector<float>().swap(mPreDelay);
            mPreDelay.reserve(needed);
        } catch (const std::bad_alloc&) {
            std::vector<float>().swap(mPreDelay);
            mWritePos = 0;
            return; // the reverb runs without pre-delay
        }
    }
    mPreDelay.assign(needed, 0.0f);
    mWritePos = 0;
}

void AlgoReverbCore::SetSampleRate(double rate)
{
    // The negated comparison also rejects NaN.
    if (rate == mSampleRate || !(rate > 0.0) || !std::isfinite(rate))
        return;
    mSampleRate = rate;
    UpdateTunings(true);
    ResetFilterKinds();
    AllocatePreDelay();
    mRecomputeFilters = true;
}

void AlgoReverbCore::Reset()
{
    UpdateTunings(true);
    ResetFilterKinds();
    std::fill(mPreDelay.begin(), mPreDelay.end(), 0.0f);
    mWritePos = 0;
}

void AlgoReverbCore::SetPreDelay(float seconds)
{
    // Rounds to the nearest sample and lifts negative values to zero; the upper limit is applied
    // in Process.
    mPreDelaySamples = std::max(0, static_cast<int>(seconds * mSampleRate + 0.5));
}

void AlgoReverbCore::SetRoomSize(float feedback)
{
    if (feedback == mCombFeedback)
        return;
    mCombFeedback = feedback;
    // The lengths cannot differ here, so this only hands the new feedback to the combs and the
    // tail rings on.
    UpdateTunings(false);
}

void AlgoReverbCore::SetWidth(float width)
{
    if (width == mWidth)
        return;
    mWidth = width;
    // Maps width to a mix whose magnitude runs from 0.5 to 1: 0 gives 0.5 (both sides equal), 1
    // gives 1 (fully separate), and -0.5 gives -0.75, where the sign means swapped sides.
    const double a = std::clamp(static_cast<double>(width), -1.0, 1.0) * 0.5;
    mWidthMix = a >= 0.0 ? a + 0.5 : a - 0.5;
}

void AlgoReverbCore::SetTone(float tone)
{
    if (tone == mTone)
        return;
    mTone = tone;
    mRecomputeFilters = true;
}

void AlgoReverbCore::SetTame(bool tame)
{
    if (tame == mTame)
        return;
    mTame = tame;
    mRecomputeFilters = true;
}

void AlgoReverbCore::SetGain(float gain)
{
    mGain = gain;
}

void AlgoReverbCore::SetDryWet(float mix)
{
    const double a = mix;
    // Both gains bend above a linear fade: a mix of 0.5 gives 0.75 wet and 0.75 dry, while 0 and 1
    // still silence one side completely.
    mWetGain = 2.0 * a - a * a;
    mDryGain = 1.0 - a * a;
}

void AlgoReverbCore::RecomputeFilters()
{
    double d = mTone;
    // Squeezes the upper half of the range into 0.5 to 0.85 without a jump at 0.5, so full tone
    // stops the untamed high-pass near 4.4 kHz.
    if (d > 0.5)
        d = 0.7 * d + 0.15;
    double lowPass, highPass;
    if (!mTame) {
        mTameGain = 1.0;
        // Only one filter moves at a time: below 0.5 the low-pass climbs from 50 Hz towards 20
        // kHz, and from 0.5 on the high-pass rises from 10 Hz.
        if (d >= 0.5) {
            lowPass = 20000.0;
            highPass = (std::exp(10.0 * d - 5.0) - 1.0) * kHighPassFactor + 10.0;
        } else {
            lowPass = (std::exp(10.0 * d) - 1.0) * kLowPassFactor + 50.0;
            highPass = 10.0;
        }
    } else {
        // Both cutoffs move together here and narrow the band, so a make-up gain peaks in the
        // middle: d = 0.5 gives e = 1 and a gain of 2.7, with cutoffs near 1.5 and 3.7 kHz.
        const double e = d >= 0.5 ? 4.0 * (d - d * d) : (2.0 * d) * (2.0 * d);
        mTameGain = 1.7 * e + 1.0;
        highPass = (std::exp(5.0 * d) - 1.0) * kHighPassFactor + 10.0;
        lowPass = (std::exp(3.0 * d) - 1.0) * kTameLowPassFactor + 50.0;
    }
    const float fs = static_cast<float>(mSampleRate);
    mFilters[0][0].Design(Biquad::kHighPass, static_cast<float>(highPass), fs);
    mFilters[0][1].Design(Biquad::kLowPass, static_cast<float>(lowPass), fs);
    mFilters[1][0].CopyCoefficients(mFilters[0][0]);
    mFilters[1][1].CopyCoefficients(mFilters[0][1]);
}

void AlgoReverbCore::Process(const float* const* in, float* const* out, uint32_t frames) noexcept
{
    if (mRecomputeFilters) {
        RecomputeFilters();
        mRecomputeFilters = false;
    }
    const double f = mGain * mTameGain * mWetGain;
    const int delay = std::min(mMaxPreDelay, mPreDelaySamples);
    const int ringLength = mMaxPreDelay + kChunk;
    const bool hasBuffer = !mPreDelay.empty();

    double delayed[2][kChunk];
    for (uint32_t start = 0; start < frames; start += kChunk) {
        const int n = static_cast<int>(std::min<uint32_t>(kChunk, frames - start));
        for (int c = 0; c < 2; ++c) {
            const float* x = in[c] + start;
            // Without a ring, after a failed allocation, the input goes to the tank undelayed.
            if (!hasBuffer) {
                for (int i = 0; i < n; ++i)
                    delayed[c][i] = x[i];
                continue;
            }
            float* ring = mPreDelay.data() + static_cast<size_t>(c) * ringLength;
            int w = mWritePos;
            for (int i = 0; i < n; ++i) {
                ring[w] = x[i];
                if (++w == ringLength)
                    w = 0;
            }
            // Reading starts relative to the position before this chunk was written, so a delay of
            // 0 returns the new input. The delay is shorter than the ring, so one wrap is enough:
            // position 100 with delay 441 and length 22198 gives 21857.
            int r = mWritePos - delay;
            if (r < 0)
                r += ringLength;
            for (int i = 0; i < n; ++i) {
                delayed[c][i] = ring[r];
                if (++r == ringLength)
                    r = 0;
            }
        }
        // Both channels share this position, so it advances only after both rings are written and
        // read.
        if (hasBuffer)
            mWritePos = (mWritePos + n) % ringLength;

        for (int i = 0; i < n; ++i) {
            double wl = 0.0, wr = 0.0;
            for (int k = 0; k < kNumCombs; ++k) {
                wl += mCombs[0][k].Run(delayed[0][i]);
                wr += mCombs[1][k].Run(delayed[1][i]);
            }
            for (int k = 0; k < kNumAllpasses; ++k) {
                wl = mAllpasses[0][k].Run(wl);
                wr = mAllpasses[1][k].Run(wr);
            }
            wl *= kTankGain;
            wr *= kTankGain;
            const double D = mWidthMix;
            double tl, tr;
            // At -0.75 the left side becomes 0.25 * wl + 0.75 * wr, mirroring what 0.75 does.
            if (D >= 0.0) {
                tl = D * wl + (1.0 - D) * wr;
                tr = D * wr + (1.0 - D) * wl;
            } else {
                tl = (1.0 + D) * wl - D * wr;
                tr = (1.0 + D) * wr - D * wl;
            }
            const double yl = mFilters[0][1].Run(mFilters[0][0].Run(tl));
            const double yr = mFilters[1][1].Run(mFilters[1][0].Run(tr));
            const size_t at = start + i;
            // The dry sample is read just before its slot is written, which in-place processing
            // relies on; it bypasses the pre-delay.
            out[0][at] = static_cast<float>(in[0][at] * mDryGain + yl * f);
            out[1][at] = static_cast<float>(in[1][at] * mDryGain + yr * f);
        }
    }
}

} // namespace Norvane::dsp

/*
 * Reverberates the mono sum of the input in groups of four frames, the unit in which the delay
 * lines are read and written. Process cuts a block into groups and carries an unfinished one over
 * to the next block; RunGroup sends a full group through low-pass, pre-delay, combs and diffusers
 * into two halves that feed each other. Frames of an unfinished group still get their wet sound at
 * once, because Taps can read where the lines will stand after the coming write. Prepare has to
 * run first, as it sets up the lines.
 */
#include "PlateReverb.h"

#include <DspMath.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Polyvault {
namespace {

struct ElementDefault {
    uint32_t mLength;
    float mGain;
};

// Lengths in samples at 44100 Hz (before rounding down to a multiple of 4).
constexpr ElementDefault kElements[PlateReverb::kElementCount - 1] = {
    {210, 0.75f},   {158, 0.75f},  {562, 0.625f},  {410, 0.625f}, // input diffusers
    {996, -0.7f},   {6598, 0.0f},  {2667, 0.7f},   {5512, 0.0f},  // left half
    {1345, -0.5f},  {6249, 0.0f},  {3936, 0.5f},   {4687, 0.0f},  // right half
    {4412, 0.175f}, {440, 0.125f}, {2200, 0.175f}, {8888, 0.05f}, // early combs
};

// Schroeder allpass: the line holds v - g d.
inline Quad Allpass(QuadDelayLine& line, Quad v)
{
    const float g = line.Gain();
    // Read comes before Write, which replaces the very group that Read returns. With g = 0.75 an
    // impulse of 1 leaves as 0.75 at once and as 1 - 0.5625 = 0.4375 one line length later.
    const Quad d = line.Read();
    const Quad w = v - g * d;
    line.Write(w);
    return d + g * w;
}

// One-pole low-pass whose output lags its input by a sample, lane by lane.
inline Quad LaggedLowPass(Quad x, float& state, float inputWeight, float stateWeight)
{
    Quad y;
    // The lanes are successive samples, so they have to run in order, each using the state the one
    // before left.
    for (int j = 0; j < 4; ++j) {
        y[j] = state;
        state = inputWeight * x[j] + stateWeight * state;
    }
    return y;
}

// The square gives short times a finer setting: 0.5 makes 32768 samples, 0.1 makes 1310, rounded
// down to 1308.
uint32_t PreDelayLength(float time)
{
    // time in [0, 1]: at most 131072.
    return QuadDelayLine::RoundLength(
        static_cast<uint32_t>(time * time * static_cast<float>(QuadDelayLine::kCapacity)));
}

} // namespace

uint32_t QuadDelayLine::RoundLength(uint32_t samples)
{
    return std::min(samples & ~3u, kCapacity);
}

void QuadDelayLine::Init(uint32_t length, float gain, uint32_t capacity)
{
    const size_t size = std::max(RoundLength(capacity), 4u);
    if (mBuffer.size() != size)
        mBuffer.Allocate(size);
    mLength = std::min<uint32_t>(RoundLength(length), static_cast<uint32_t>(size));
    mGain = gain;
    mPosition = 0;
    // The rest of the buffer is never read before it is written or cleared:
    // only a longer pre-delay reaches into it, and that clears it first.
    Clear(std::max(mLength, 4u));
}

void QuadDelayLine::Clear(uint32_t samples)
{
    mBuffer.Clear(samples);
}

Quad QuadDelayLine::Read() const
{
    Quad q;
    std::memcpy(&q, mBuffer.data() + mPosition, sizeof q);
    return q;
}

Quad QuadDelayLine::Newest() const
{
    const uint32_t p = mPosition >= 4 ? mPosition - 4 : (mLength >= 4 ? mLength - 4 : 0);
    Quad q;
    std::memcpy(&q, mBuffer.data() + p, sizeof q);
    return q;
}

void QuadDelayLine::Write(Quad q)
{
    mBuffer.MarkWritten(mPosition + 4);
    std::memcpy(mBuffer.data() + mPosition, &q, sizeof q);
    mPosition = NextPosition();
}

uint32_t QuadDelayLine::NextPosition() const
{
    const uint32_t p = mPosition + 4;
    // A line of length 0 stays at position 0 like one of length 4, so its delay is still one
    // group.
    return p >= mLength ? 0 : p;
}

float QuadDelayLine::Tap(uint32_t position, int32_t back) const
{
    // Only one wrap is made, so back must not exceed the length: position 100, back 394 and length
    // 6248 give -294, then 5954.
    int32_t i = static_cast<int32_t>(position) - back;
    const int32_t n = static_cast<int32_t>(mLength);
    if (i < 0)
        i += n;
    else if (i >= n)
        i -= n;
    return mBuffer[static_cast<size_t>(i)];
}

void PlateReverb::Prepare()
{
    mParams.Clear();
    mReady = true;
    Init();
}

void PlateReverb::Init()
{
    // The elements keep their lengths; only the pre-delay follows a
    // parameter, up to the full capacity.
    for (int e = 0; e < kElementCount - 1; ++e)
        mLines[e].Init(kElements[e].mLength, kElements[e].mGain, kElements[e].mLength);
    // The pre-delay gets its full capacity now so that MapParameters can lengthen it during
    // Process without a new allocation.
    mLines[kPreDelay].Init(PreDelayLength(ClampUnit(mParams.mValues[kTime], 0.0f)), 0.0f, QuadDelayLine::kCapacity);
    MapParameters();
    mInGainSmoothed = mInGain;
    mBandwidthState = mDampLeftState = mDampRightState = 0.0f;
    mPending = 0;
    mGroups = 0;
}

void PlateReverb::MapParameters()
{
    const auto& v = mParams.mValues;
    mInGain = ClampUnit(v[kInGain], 0.0f);
    mDamping = ClampUnit(v[kDamping], 0.0f);
    mBandwidth = ClampUnit(v[kBrightness], 0.0f);
    const float diffusion = ClampUnit(v[kDiffusion], 0.0f);
    // Decay is applied four times on a full turn through both halves, so at 1 these factors
    // multiply to 0.65^4, about 0.18.
    mDecay = 0.65f * ClampUnit(v[kDecay], 0.0f);
    const float feedback = 0.9f * ClampUnit(v[kFeedback], 0.0f);
    mDryWet = ClampUnit(v[kDryWet], 0.0f);
    mPreDiffusion = diffusion * diffusion * diffusion;

    QuadDelayLine& pre = mLines[kPreDelay];
    const uint32_t length = PreDelayLength(ClampUnit(v[kTime], 0.0f));
    // The pre-delay's loop is held to lose 8 dB per second of its length:
    // long and fed back near the top, it would repeat for many seconds.
    mPreFeedback = dsp::DecayingFeedback(feedback * feedback * feedback, static_cast<float>(length) / 44100.0f);
    // Compared before SetLength, while pre still has its old length. Growing clears the line, so
    // the echoes it held are dropped along with any stale samples.
    if (length > pre.Length())
        pre.Clear(length);
    pre.SetLength(length);
}

// Every eighth group moves the gain 5% of the way to its target: from 0 toward 1 it takes 0.05,
// then 0.0975. Being const, it lets Process look up the coming group's gain without using up the
// step.
float PlateReverb::NextInGain() const
{
    return mGroups % 8 == 0 ? mInGainSmoothed + (mInGain - mInGainSmoothed) * 0.05f : mInGainSmoothed;
}

void PlateReverb::RunGroup(const float* inL, const float* inR, float* wetL, float* wetR)
{
    mInGainSmoothed = NextInGain();
    ++mGroups;

    Quad sum;
    for (int j = 0; j < 4; ++j)
        sum[j] = 0.5f * (inL[j] + inR[j]);
    const Quad x = LaggedLowPass(sum, mBandwidthState, mBandwidth, 1.0f - mBandwidth);

    QuadDelayLine& pre = mLines[kPreDelay];
    const Quad pd = pre.Read();
    const Quad pw = x - mPreFeedback * pd;
    pre.Write(pw);
    const Quad y = pd + mPreDiffusion * pw;

    Quad e = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int c = kComb1; c <= kComb4; ++c) {
        QuadDelayLine& comb = mLines[c];
        // A comb's output is also what it stores: with gain 0.175 an impulse of 1 gives 0.175 at
        // once and 0.0306 one line length later.
        const Quad t = (comb.Read() + y) * comb.Gain();
        comb.Write(t);
        e += t;
    }

    Quad d = e;
    for (int k = kDiffuser1; k <= kDiffuser4; ++k)
        d = Allpass(mLines[k], d);

    // The right half's last allpass is formed from its oldest group and the
    // group it was given last; only its write happens at the end of the half.
    QuadDelayLine& rightA2 = mLines[kRightA2];
    const float g = rightA2.Gain();
    const Quad a = rightA2.Read();
    const Quad u = a + g * (rightA2.Newest() - g * a);
    QuadDelayLine& rightD2 = mLines[kRightD2];
    // The left half needs the right one's output before the right has run. It can have it because
    // the delay yields what was written a full line ago; outL is taken the same way.
    const Quad outR = rightD2.Read();
    rightD2.Write(u);

    Quad v = Allpass(mLines[kLeftA1], d + mDecay * outR);
    QuadDelayLine& leftD1 = mLines[kLeftD1];
    Quad t = leftD1.Read();
    leftD1.Write(v);
    t = LaggedLowPass(t, mDampLeftState, 1.0f - mDamping, mDamping) * mDecay;
    t = Allpass(mLines[kLeftA2], t);
    QuadDelayLine& leftD2 = mLines[kLeftD2];
    const Quad outL = leftD2.Read();
    leftD2.Write(t);

    v = Allpass(mLines[kRightA1], d + mDecay * outL);
    QuadDelayLine& rightD1 = mLines[kRightD1];
    t = rightD1.Read();
    rightD1.Write(v);
    t = LaggedLowPass(t, mDampRightState, 1.0f - mDamping, mDamping) * mDecay;
    rightA2.Write(t - g * a);

    // The gain acts on the taps rather than the input, so a change is heard on the tail too. The
    // call comes last, once all tapped lines have moved to their new positions.
    Taps(false, mInGainSmoothed, wetL, wetR);
}

// With advance set, the positions are those after the next group's write. The nearest tap is 179 -
// 3 = 176 samples back, well beyond the four not yet written, so the result is the one RunGroup
// will get with the same gain.
void PlateReverb::Taps(bool advance, float gain, float* wetL, float* wetR) const
{
    auto at = [&](Element e) {
        const QuadDelayLine& line = mLines[e];
        return advance ? line.NextPosition() : line.Position();
    };
    const uint32_t lD1 = at(kLeftD1), lA2 = at(kLeftA2), lD2 = at(kLeftD2);
    const uint32_t rD1 = at(kRightD1), rA2 = at(kRightA2), rD2 = at(kRightD2);
    const QuadDelayLine& leftD1 = mLines[kLeftD1];
    const QuadDelayLine& leftA2 = mLines[kLeftA2];
    const QuadDelayLine& leftD2 = mLines[kLeftD2];
    const QuadDelayLine& rightD1 = mLines[kRightD1];
    const QuadDelayLine& rightA2 = mLines[kRightA2];
    const QuadDelayLine& rightD2 = mLines[kRightD2];
    for (int32_t j = 0; j < 4; ++j) {
        const float left = rightD1.Tap(rD1, 394 - j) + rightD1.Tap(rD1, 4407 - j) - rightA2.Tap(rA2, 2835 - j) +
                           rightD2.Tap(rD2, 2958 - j) - leftD1.Tap(lD1, 2949 - j) - leftA2.Tap(lA2, 277 - j) -
                           leftD2.Tap(lD2, 1580 - j);
        const float right = leftD1.Tap(lD1, 523 - j) + leftD1.Tap(lD1, 5374 - j) - leftA2.Tap(lA2, 1820 - j) +
                            leftD2.Tap(lD2, 3961 - j) - rightD1.Tap(rD1, 3128 - j) - rightA2.Tap(rA2, 496 - j) -
                            rightD2.Tap(rD2, 179 - j);
        wetL[j] = Guard(left * gain);
        wetR[j] = Guard(right * gain);
    }
}

void PlateReverb::Mix(const float* inL, const float* inR, const float* wetL, const float* wetR, int first, int count,
                      float* outL, float* outR) const
{
    const float dry = 1.0f - mDryWet;
    for (int j = 0; j < count; ++j) {
        outL[j] = Guard(dry * inL[first + j] + mDryWet * wetL[first + j]);
        outR[j] = Guard(dry * inR[first + j] + mDryWet * wetR[first + j]);
    }
}

int64_t PlateReverb::QuietFramesBeforeSleep(float sampleRate) const
{
    int64_t frames = 0;
    for (const QuadDelayLine& line : mLines)
        frames += line.Length() + 4;
    // The damping and bandwidth filters' own tail.
    return frames + static_cast<int64_t>(0.1f * sampleRate);
}

void PlateReverb::Skip(int32_t frames)
{
    mParams.Pull();
    MapParameters();
    // Only the gain and the group count move on; the lines keep their contents. With 3 frames
    // pending, 10 more make 13: three groups and 1 left pending.
    const int32_t total = mPending + frames;
    for (int32_t g = 0; g < total / 4; ++g) {
        mInGainSmoothed = NextInGain();
        ++mGroups;
    }
    mPending = total % 4;
    for (int j = 0; j < 4; ++j)
        mPendingL[j] = mPendingR[j] = 0.0f;
}

void PlateReverb::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    mParams.Pull();
    MapParameters();
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    const int32_t frames = block.frames;
    float wetL[4], wetR[4];
    int32_t i = 0;

    if (mPending > 0) {
        const int first = mPending;
        const int take = static_cast<int>(std::min<int32_t>(4 - first, frames));
        for (int j = 0; j < take; ++j) {
            mPendingL[first + j] = inL[j];
            mPendingR[first + j] = inR[j];
        }
        if (first + take == 4) {
            RunGroup(mPendingL, mPendingR, wetL, wetR);
            mPending = 0;
        } else {
            Taps(true, NextInGain(), wetL, wetR);
            mPending = first + take;
        }
        // Copies, since the output may be the input.
        float l[4], r[4];
        std::memcpy(l, mPendingL, sizeof l);
        std::memcpy(r, mPendingR, sizeof r);
        // Lanes before first went out with an earlier block, so Mix uses only those from first on:
        // with 3 pending, wetL[3] goes to outL[0].
        Mix(l, r, wetL, wetR, first, take, outL, outR);
        i = take;
    }

    for (; i + 4 <= frames; i += 4) {
        float l[4], r[4];
        std::memcpy(l, inL + i, sizeof l);
        std::memcpy(r, inR + i, sizeof r);
        RunGroup(l, r, wetL, wetR);
        Mix(l, r, wetL, wetR, 0, 4, outL + i, outR + i);
    }

    // A block of 10 with nothing pending runs two groups and holds back 2 frames; these are heard
    // now but enter the lines only once later frames fill their group.
    if (i < frames) {
        const int count = static_cast<int>(frames - i);
        for (int j = 0; j < 4; ++j) {
            mPendingL[j] = j < count ? inL[i + j] : 0.0f;
            mPendingR[j] = j < count ? inR[i + j] : 0.0f;
        }
        mPending = count;
        Taps(true, NextInGain(), wetL, wetR);
        float l[4], r[4];
        std::memcpy(l, mPendingL, sizeof l);
        std::memcpy(r, mPendingR, sizeof r);
        Mix(l, r, wetL, wetR, 0, count, outL + i, outR + i);
    }
}

} // namespace Norvane::Polyvault

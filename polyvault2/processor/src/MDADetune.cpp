/*
 * Process hands its cadence object two lambdas: tick smooths output and mix, turns them into gains
 * and swaps the window when its length changes, and body runs the samples. Body takes its size and
 * index mask from what tick left behind, so after Reset, which sets the window size to 0, a tick
 * has to come before the first samples. The write index and both read positions run downward, so a
 * larger distance means an older sample.
 */
#include "MDADetune.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {

uint32_t MDADetune::WindowSize(float latency)
{
    // Truncation makes five steps: 0.5 gives 2.45, so 2 and 1024 samples, and only values from
    // about 0.82 up reach 4096.
    const int32_t octaves = static_cast<int32_t>(ClampUnit(latency, 0.0f) * 4.9f); // 0 to 4
    return std::min<uint32_t>(1u << (8 + octaves), kBufferSize);
}

void MDADetune::Prepare()
{
    mParams.Clear();
    mReady = true;
    Reset();
}

void MDADetune::Reset()
{
    mComputed = false;
    mBuffer.fill(0.0f);
    mWindow.fill(0.0f);
    mWindowSize = 0;
    mWrite = 0;
    mP1 = mP2 = 0.0f;
    mOutputSmoothed = mMixSmoothed = 0.0f;
    mCadence.Restart();
}

void MDADetune::BuildWindow(uint32_t size)
{
    mWindowSize = size;
    const float step = 6.2831853f / static_cast<float>(size);
    double angle = 0.0;
    for (uint32_t i = 0; i < size; ++i) {
        // Entries half a window apart add up to 1, which keeps the total weight of the tap
        // crossfade constant.
        mWindow[i] = static_cast<float>(0.5 - 0.5 * std::cos(angle));
        angle += step;
    }
    // Positions left from a larger window go on inside the new one.
    const float n = static_cast<float>(size);
    mP1 = std::fmod(mP1, n);
    mP2 = std::fmod(mP2, n);
}

void MDADetune::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    if (mParams.Pull() || !mComputed) {
        mRatio = std::exp(0.075257495f * ClampUnit(mParams.mValues[kDetune], 0.0f));
        mComputed = true;
    }
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    const float slow = 1.0f / mRatio;
    const float fast = mRatio;

    auto tick = [&] {
        const auto& v = mParams.mValues;
        mOutputSmoothed += (ClampUnit(v[kOutput], 0.0f) - mOutputSmoothed) * 0.01f;
        mMixSmoothed += (ClampUnit(v[kMix], 0.0f) - mMixSmoothed) * 0.01f;
        const uint32_t size = WindowSize(v[kLatency]);
        if (size != mWindowSize)
            BuildWindow(size);
        const float m = mMixSmoothed;
        // At mix 0.5 both gains are 0.75 of the output; at 0 only the dry sound is left and at 1
        // only the wet.
        mWetGain = mOutputSmoothed * m * (2.0f - m);
        mDryGain = mOutputSmoothed * (1.0f - m * m);
    };
    auto body = [&](int32_t start, int32_t end) {
        const uint32_t size = mWindowSize;
        const uint32_t mask = size - 1;
        const float n = static_cast<float>(size);
        const float* buffer = mBuffer.data();
        const float* window = mWindow.data();
        uint32_t w = mWrite;
        float p1 = mP1, p2 = mP2;
        // One tap pair: the tap at p and the one half a window away,
        // crossfaded by the window at the tap's distance from the write index.
        auto tap = [&](float& p, float speed) {
            p -= speed;
            if (p < 0.0f)
                p += n;
            if (p >= n) // a tiny negative step rounds to n
                p -= n;
            const uint32_t i = static_cast<uint32_t>(p);
            const float f = p - static_cast<float>(i);
            const uint32_t j = (i + 1) & mask;
            const uint32_t h = (size / 2 + j) & mask;
            const float a = buffer[i] + (buffer[j] - buffer[i]) * f;
            const float b = buffer[h] + (buffer[(h + 1) & mask] - buffer[h]) * f;
            // Tap a has weight 0 where it meets the write index, and b has weight 0 where it does
            // so half a window later, which hides the jump between newest and oldest sample.
            return (a - b) * window[(j - w) & mask] + b;
        };
        for (int32_t k = start; k < end; ++k) {
            const float L = inL[k];
            const float R = inR[k];
            // The mask also folds a write index kept from a larger window into the new one.
            w = (w - 1) & mask;
            mBuffer[w] = (L + R) * mWetGain;
            const float left = tap(p1, slow);
            const float right = tap(p2, fast);
            outL[k] = L * mDryGain + left;
            outR[k] = R * mDryGain + right;
        }
        mWrite = w;
        mP1 = p1;
        mP2 = p2;
    };
    mCadence.Run(block.frames, tick, body);
}

} // namespace Norvane::Polyvault

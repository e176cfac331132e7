/*
 * Writes the wet signal backwards through the buffer, so a higher index is an older sample. Run
 * refreshes the pitch ratio when parameters change, then cuts the block into stretches that end
 * where ControlTick is due; the tick glides the gains and picks the window size that the index
 * masks rely on. Inside a stretch each sample is stored first and then read by both tap pairs, and
 * all positions carry over to the next block.
 */
#include "MDADetune.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

uint32_t MDADetune::WindowSize(float latency)
{
    // Truncation gives 0 to 4: latency 0.5 gives 2.45, so 2 octaves and 1 << 10 = 1024 samples.
    // The size stays a power of two, which the masks in Run need.
    const int32_t octaves = static_cast<int32_t>(Clamp01(latency) * 4.9f);
    return std::min<uint32_t>(1u << (8 + octaves), kBufferSize);
}

void MDADetune::Open()
{
    mReady = true;
    ClearParameters();
    ResetState();
}

void MDADetune::ResetState()
{
    mComputed = false;
    mBuffer.fill(0.0f);
    mWindow.fill(0.0f);
    // No real window has size 0, so the next ControlTick rebuilds the table cleared above;
    // mCountdown at 0 makes that tick come before the first sample.
    mWindowSize = 0;
    mWrite = 0;
    mP1 = mP2 = 0.0f;
    mOutputSmoothed = mMixSmoothed = 0.0f;
    mCountdown = 0;
}

void MDADetune::BuildWindow(uint32_t size)
{
    mWindowSize = size;
    const double step = 6.283185307179586 / static_cast<double>(size);
    for (uint32_t i = 0; i < size; ++i)
        mWindow[i] = static_cast<float>(0.5 - 0.5 * std::cos(step * i));
    // Positions left from a larger window go on inside the new one.
    const float n = static_cast<float>(size);
    mP1 = std::fmod(mP1, n);
    mP2 = std::fmod(mP2, n);
}

void MDADetune::ControlTick()
{
    mOutputSmoothed += (Clamp01(mParams[kOutput]) - mOutputSmoothed) * 0.01f;
    mMixSmoothed += (Clamp01(mParams[kMix]) - mMixSmoothed) * 0.01f;
    const uint32_t size = WindowSize(mParams[kLatency]);
    if (size != mWindowSize)
        BuildWindow(size);
    const float m = mMixSmoothed;
    // At full output, m = 0.5 makes both gains 0.75; m = 0 leaves only dry and m = 1 only wet.
    mWetGain = mOutputSmoothed * m * (2.0f - m);
    mDryGain = mOutputSmoothed * (1.0f - m * m);
}

int32_t MDADetune::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    if (TakeOverParameters() || !mComputed) {
        mRatio = std::exp(0.075257495f * Clamp01(mParams[kDetune]));
        mComputed = true;
    }
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    const float slow = 1.0f / mRatio;
    const float fast = mRatio;
    for (int32_t start = 0, end = 0; start < info.frames; start = end) {
        if (mCountdown == 0) {
            ControlTick();
            mCountdown = kControlInterval;
        }
        // A 48-frame block after a reset runs as 32 and 16 frames, and the 16 left in mCountdown
        // pass to the next block.
        end = std::min(start + mCountdown, info.frames);
        mCountdown -= end - start;

        const uint32_t size = mWindowSize;
        const uint32_t mask = size - 1;
        const float n = static_cast<float>(size);
        const float* buffer = mBuffer.data();
        const float* window = mWindow.data();
        uint32_t w = mWrite;
        // One tap pair: the tap at p and the one half a window away,
        // crossfaded by the window at the tap's distance from the write index.
        auto tap = [&](float& p, float speed) {
            // The write index falls by 1 per sample, so a step below 1 lets the tap drop behind
            // and lowers the pitch; a step above 1 catches up and raises it.
            p -= speed;
            if (p < 0.0f)
                p += n;
            if (p >= n) // a tiny negative step rounds to n
                p -= n;
            const uint32_t i = static_cast<uint32_t>(p) & mask;
            const float f = p - static_cast<float>(i);
            const uint32_t j = (i + 1) & mask;
            const uint32_t h = (size / 2 + j) & mask;
            const float a = buffer[i] + (buffer[j] - buffer[i]) * f;
            const float b = buffer[h] + (buffer[(h + 1) & mask] - buffer[h]) * f;
            // The window is 0 at the write index, where tap a jumps between the newest and oldest
            // samples, so b alone sounds there.
            return (a - b) * window[(j - w) & mask] + b;
        };
        for (int32_t k = start; k < end; ++k) {
            const float L = inL[k];
            const float R = inR[k];
            // The mask also folds an index left from a larger window: 3000 becomes 2999 & 1023 =
            // 951.
            w = (w - 1) & mask;
            mBuffer[w] = (L + R) * mWetGain;
            const float left = tap(mP1, slow);
            const float right = tap(mP2, fast);
            outL[k] = L * mDryGain + left;
            outR[k] = R * mDryGain + right;
        }
        mWrite = w;
    }
    return 0;
}

} // namespace Norvane::dsp

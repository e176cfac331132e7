/*
 * Adds a looping hum recording to the engine's stereo output. Setting a rate fetches the recording
 * resampled to that rate, from a cache shared by all stages, so playback only steps through a
 * table one sample per frame. Process mixes it in under a smoothed gain, then moves the read
 * position on and at intervals jumps it to another place. Until a rate has produced a non-empty
 * table, the output is silence.
 */
#include "PickupNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace Norvane::Processor {

namespace {

struct TableKey {
    const float* source;
    float rate;
    bool operator<(const TableKey& other) const
    {
        return source != other.source ? source < other.source : rate < other.rate;
    }
};

std::mutex& TablesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Weak entries: a table lives while a stage uses it.
std::map<TableKey, std::weak_ptr<const std::vector<float>>>& Tables()
{
    static std::map<TableKey, std::weak_ptr<const std::vector<float>>> tables;
    return tables;
}

// The step is source samples per output sample: at twice the source rate it is 0.5 and the table
// is twice as long.
std::shared_ptr<const std::vector<float>> Resample(const float* source, float rate)
{
    const float step = PickupNoise::kSourceRate / rate;
    const int32_t length = static_cast<int32_t>(static_cast<float>(PickupNoise::kSourceLength) / step);
    auto table = std::make_shared<std::vector<float>>(static_cast<size_t>(std::max(length, 0)));
    // Reads outside the recording give zero, so the four-point window may overhang both ends.
    auto at = [source](int32_t k) { return (k < 0 || k >= PickupNoise::kSourceLength) ? 0.0f : source[k]; };
    float d = 0.0f;
    for (int32_t i = 0; i < length; ++i) {
        const float f = std::floor(d);
        const int32_t k = static_cast<int32_t>(f);
        const float t = d - f;
        const float g = at(k - 1), h = at(k), l = at(k + 1), m = at(k + 2);
        // Fifth-order curve through h at t = 0 and l at t = 1, with slope and curvature matching
        // at the joins. For g, h, l, m = 0, 0, 1, 0 and t = 0.5 it gives 0.5625.
        const float c1 = (l - g) * 0.5f;
        const float c2 = (g + l) * 0.5f - h;
        const float c3 = 4.5f * (l - h) - 1.5f * (m - g);
        const float c4 = 2.5f * (m - g) - 7.5f * (l - h);
        const float c5 = 3.0f * (l - h) + g - m;
        (*table)[static_cast<size_t>(i)] = h + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
        d += step;
    }
    return table;
}

} // namespace

std::shared_ptr<const std::vector<float>> PickupNoise::TableFor(const float* source, float rate)
{
    // Held during the resampling too, so two stages asking for the same key share one table. This
    // can block and allocate, so keep it off the block path.
    std::lock_guard<std::mutex> lock(TablesMutex());
    auto& entry = Tables()[TableKey{source, rate}];
    if (auto table = entry.lock())
        return table;
    auto table = Resample(source, rate);
    entry = table;
    return table;
}

void PickupNoise::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates.
    if (rate == mCurrentRate || !mSource || !(rate > 0.0f))
        return;
    mReady = false;
    mCurrentRate = rate;
    mTable = TableFor(mSource, rate);
    mTableLength = static_cast<int32_t>(mTable->size());
    if (mTableLength <= 0)
        return;
    // The new table may be shorter: position 500 in a table of 300 becomes 200.
    mReadPosition %= mTableLength;
    mReady = true;
}

void PickupNoise::Process(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                          int32_t frames) noexcept
{
    if (!mReady) {
        for (int32_t i = 0; i < frames; ++i) {
            outLeft[i] = 0.0f;
            outRight[i] = 0.0f;
        }
        return;
    }
    // No hum: the engine's output as it is, the loop moving on all the same.
    if (mCurrentGain == 0.0f && mTargetGain == 0.0f) {
        if (outLeft != engineLeft)
            std::copy(engineLeft, engineLeft + frames, outLeft);
        if (outRight != engineRight)
            std::copy(engineRight, engineRight + frames, outRight);
    } else {
        const float* table = mTable->data();
        int32_t j = mReadPosition;
        for (int32_t i = 0; i < frames; ++i) {
            // Each sample closes 1% of the gap, about 63% after 100 samples, which avoids a click
            // when the gain changes.
            mCurrentGain += (mTargetGain - mCurrentGain) * 0.01f;
            const float hum = table[j];
            // Processing in place works channel by channel, but outLeft must not be engineRight,
            // which is read only afterwards.
            outLeft[i] = mCurrentGain * hum + engineLeft[i];
            outRight[i] = hum * mCurrentGain + engineRight[i];
            if (++j == mTableLength)
                j = 0;
        }
    }
    MoveOn(frames);
}

void PickupNoise::MoveOn(int32_t frames) noexcept
{
    ++mBlockCounter;
    // Needs a table length above zero, which mReady guarantees; the 64-bit sum cannot overflow.
    mReadPosition = static_cast<int32_t>((static_cast<int64_t>(mReadPosition) + frames) % mTableLength);
    if (mBlockCounter >= kJumpBlocks) {
        mBlockCounter = 0;
        // A generator of the stage's own (0 … 32,767, as rand gives): the C
        // library's rand takes a lock, which the block path must not.
        mJumpState = mJumpState * 1103515245u + 12345u;
        const int32_t r = static_cast<int32_t>((mJumpState >> 16) & 0x7FFF);
        // Reducing r first keeps the sum below twice the length: length 20000, position 15000 and
        // r 30000 give 5000.
        mReadPosition = (mReadPosition + r % mTableLength) % mTableLength;
    }
}

} // namespace Norvane::Processor

#pragma once
// The hum of the instrument's pickups, added to the engine's output before the
// effect chain: a 14-second recording resampled once for the rate, looped with
// a smoothed gain, and moved to a random place of the loop every 20,000 blocks
// so that its repetition is not heard.
//
// The table of a rate is read-only and made once per process for that rate;
// every stage at that rate shares it. SetSampleRate builds or finds it (it
// allocates: call it while no block runs); Process only reads it.
#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane::Processor {

class PickupNoise {
  public:
    static constexpr int32_t kSourceLength = 617400;
    static constexpr float kSourceRate = 44100.0f;
    static constexpr int32_t kJumpBlocks = 20000;

    PickupNoise() = default;

    void SetSource(const float* source) { mSource = source; }
    bool HasSource() const { return mSource != nullptr; }
    bool IsReady() const { return mReady; }
    void SetSampleRate(float rate);
    // n frames: out = engine + gain x hum; silence while not ready.
    void Process(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                 int32_t frames) noexcept;
    // True while Process hands the engine's output on unchanged (no gain)
    // or writes silence (not ready).
    bool AddsNothing() const { return !mReady || (mCurrentGain == 0.0f && mTargetGain == 0.0f); }
    // Stands for Process over n frames while it adds nothing and its output
    // is not wanted: the loop moves on as it would.
    void Skip(int32_t frames) noexcept
    {
        if (mReady)
            MoveOn(frames);
    }

    float& TargetGain() { return mTargetGain; }
    float CurrentGain() const { return mCurrentGain; }
    int32_t ReadPosition() const { return mReadPosition; }
    void SetReadPosition(int32_t position) { mReadPosition = position; }
    int32_t TableLength() const { return mTableLength; }
    const float* Table() const { return mTable ? mTable->data() : nullptr; }
    float CurrentRate() const { return mCurrentRate; }

    // The resampled recording for a rate (quintic interpolation), shared.
    static std::shared_ptr<const std::vector<float>> TableFor(const float* source, float rate);

  private:
    // The loop's place after n frames, and its jump every kJumpBlocks blocks.
    void MoveOn(int32_t frames) noexcept;

    bool mReady = false;
    int32_t mReadPosition = 0;
    float mCurrentGain = 0.0f;
    float mTargetGain = 0.0f;
    const float* mSource = nullptr;
    int32_t mTableLength = 0;
    std::shared_ptr<const std::vector<float>> mTable;
    float mCurrentRate = 0.0f;
    int32_t mBlockCounter = 0;
    uint32_t mJumpState = 1;
};

} // namespace Norvane::Processor

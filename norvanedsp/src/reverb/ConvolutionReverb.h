#pragma once
// Convolution reverb module: dry gain times the input plus wet gain times the
// input convolved with the built-in hall response, sample-aligned. The
// response is resampled to the rate given to Prepare and partitioned there,
// off the audio thread; switching the impulse slot during processing only
// switches between the prepared engine and a plain pass-through.
#include "UnitModule.h"
#include "reverb/PartitionedConvolver.h"

#include <vector>

namespace Norvane::dsp {

class ConvolutionReverb : public UnitModule {
  public:
    enum Parameter : uint32_t { kDry = 0, kWet, kImpulse };
    static constexpr int kNoSlot = 2;

    ConvolutionReverb();
    ~ConvolutionReverb() override;

    // Samples held by an impulse slot at the prepared rate: slot 0 the
    // built-in response, slot 1 none.
    const std::vector<float>& GetSlot(int slot) const { return mSlots[slot == 0 ? 0 : 1]; }
    int GetSelectedSlot() const { return mSelected; }
    const PartitionedConvolver& GetEngine() const { return mEngine; }
    PartitionedConvolver& GetEngine() { return mEngine; }

    // Target length of a slot of `length` samples at 44.1 kHz for a rate.
    static size_t TargetLength(double rate, size_t length);

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(BlockContext& block) override;
    bool UpdateParameters(BlockContext& block) override;

  private:
    void Select(int slot) noexcept;

    static constexpr int kScratchFrames = 256;

    PartitionedConvolver mEngine; // destroyed first: it joins its worker
    std::vector<float> mSlots[2];
    int mSelected = kNoSlot;
    bool mConvolving = false; // the selected slot holds a response
    float mScratch[2][kScratchFrames] = {};
};

} // namespace Norvane::dsp

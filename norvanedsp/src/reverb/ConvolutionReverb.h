#pragma once
// Convolution reverb module: dry gain times the input plus wet gain times the
// input convolved with the built-in hall response, sample-aligned. The
// response is resampled to the rate given to Prepare and partitioned there,
// off the audio thread; switching the impulse slot during processing only
// switches between the prepared engine and a plain pass-through. The
// resampled and partitioned response is built once per process and rate, and
// shared by every reverb prepared at that rate.
#include "UnitModule.h"
#include "reverb/PartitionedConvolver.h"
#include "reverb/SharedResponse.h"

#include <memory>
#include <vector>

namespace Norvane::dsp {

class ConvolutionReverb : public UnitModule {
  public:
    enum Parameter : uint32_t { kDry = 0, kWet, kImpulse };
    static constexpr int kNoSlot = 2;

    // `channels` (1 or 2): how many of its two channels the owner has it
    // process; the engine holds the buffers of that many.
    explicit ConvolutionReverb(int channels = 2);
    ~ConvolutionReverb() override;

    // Samples held by an impulse slot at the prepared rate: slot 0 the
    // built-in response, slot 1 none.
    const std::vector<float>& GetSlot(int slot) const;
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

    PartitionedConvolver mEngine;                    // destroyed first: it joins its worker
    std::shared_ptr<const SharedResponse> mResponse; // slot 0; slot 1 never holds samples
    int mChannels = 2;
    int mSelected = kNoSlot;
    bool mConvolving = false; // the selected slot holds a response
    float mScratch[2][kScratchFrames] = {};
};

} // namespace Norvane::dsp

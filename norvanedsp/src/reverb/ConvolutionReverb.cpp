/*
 * Mixes a dry signal with its convolution by one shared response. OnPrepare fetches that response
 * for the sample rate and loads it into the engine, and Select decides whether OnProcess runs the
 * engine or only applies a gain. OnPrepare has to succeed before there is anything to convolve;
 * until then blocks take the gain path.
 */
#include "reverb/ConvolutionReverb.h"

#include "reverb/BuiltInResponse.h"
#include "reverb/SharedResponse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Norvane::dsp {

ConvolutionReverb::ConvolutionReverb(int channels)
    : UnitModule("ConvolutionReverb", 2, 2, {"Dry", "Wet", "Impulse"}), mChannels(channels == 1 ? 1 : 2)
{
    mParameters[kDry].SetCurve(kCurveLinear, 0.0f, 1.0f, 1.0f);
    mParameters[kWet].SetCurve(kCurveLinear, 0.0f, 1.0f, 1.0f);
    mParameters[kImpulse] = ModuleParameter("Impulse", 2);
}

// The engine and its worker go before the impulse slots.
ConvolutionReverb::~ConvolutionReverb()
{
    // Members are destroyed in reverse order, so mResponse would go before mEngine; clearing here
    // joins the worker while both still exist.
    mEngine.ClearResponse();
}

size_t ConvolutionReverb::TargetLength(double rate, size_t length)
{
    return SharedResponse::TargetLength(rate, length);
}

const std::vector<float>& ConvolutionReverb::GetSlot(int slot) const
{
    static const std::vector<float> none;
    return slot == 0 && mResponse ? mResponse->samples : none;
}

void ConvolutionReverb::OnPrepare(float sampleRate, uint32_t)
{
    const double rate = sampleRate;
    if (!std::isfinite(rate) || rate <= 0.0)
        throw std::invalid_argument("invalid sample rate");

    bool failed = false;
    // Both references are dropped before the new response is fetched, so an old one that no other
    // reverb shares need not stay in memory beside it.
    mResponse.reset();
    mEngine.ClearResponse();
    try {
        mResponse = SharedResponse::At(BuiltInResponse::Samples(), BuiltInResponse::kLength, rate);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (mResponse && !mEngine.SetResponse(mResponse->partitions, mChannels)) {
        mResponse.reset();
        mEngine.ClearResponse();
        failed = true;
    }
    mSelected = kNoSlot;
    Select(0);
    // Thrown only after Select has run, so a failed prepare leaves the module in a defined state
    // that applies gain without convolving.
    if (failed)
        throw std::invalid_argument("invalid sample rate");
}

void ConvolutionReverb::Select(int slot) noexcept
{
    mSelected = slot;
    mConvolving = slot == 0 && mResponse && !mResponse->samples.empty() && mEngine.GetResponseLength() > 0;
    // The tail of the previous response ends at once.
    mEngine.Reset();
}

void ConvolutionReverb::OnReset()
{
    SetParameter(kDry, 0.0f);
    SetParameter(kWet, 0.0f);
    mEngine.Reset();
}

bool ConvolutionReverb::UpdateParameters(BlockContext&)
{
    if (IsChanged(kImpulse)) {
        // The cast truncates and the clamp gives 0 or 1 (0.7 becomes 0, 5 becomes 1), so kNoSlot
        // never matches and the next change always selects.
        const int slot = std::clamp(static_cast<int>(mParameters[kImpulse].value), 0, 1);
        if (slot != mSelected)
            Select(slot);
    }
    return true;
}

bool ConvolutionReverb::OnProcess(BlockContext& block)
{
    // Only channels present on both sides are processed.
    const uint32_t channels = std::min({block.numInputs, block.numOutputs, 2u});
    if (channels == 0 || !block.inputs || !block.outputs)
        return false;
    const uint32_t n = block.frames;
    // From here on the output buffers hold the input, and both paths work in place.
    for (uint32_t c = 0; c < channels; ++c)
        if (block.outputs[c] != block.inputs[c])
            std::memmove(block.outputs[c], block.inputs[c], sizeof(float) * n);

    const float dry = mParameters[kDry].value;
    const float wet = mParameters[kWet].value;
    if (!mConvolving) {
        // No response: the wet path carries the input itself.
        const float gain = dry + wet;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                block.outputs[c][i] *= gain;
        return true;
    }
    // The engine writes to mScratch, which keeps the dry samples intact for the mix; 600 frames
    // run as 256, 256 and 88. A channel beyond mChannels comes back from the engine as a plain
    // copy.
    for (uint32_t start = 0; start < n; start += kScratchFrames) {
        const int count = static_cast<int>(std::min<uint32_t>(kScratchFrames, n - start));
        const float* in[2] = {block.outputs[0] + start, channels > 1 ? block.outputs[1] + start : nullptr};
        float* out[2] = {mScratch[0], mScratch[1]};
        mEngine.Process(in, out, static_cast<int>(channels), count);
        for (uint32_t c = 0; c < channels; ++c) {
            float* x = block.outputs[c] + start;
            for (int i = 0; i < count; ++i)
                x[i] = x[i] * dry + mScratch[c][i] * wet;
        }
    }
    return true;
}

} // namespace Norvane::dsp

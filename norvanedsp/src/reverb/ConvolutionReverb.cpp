#include "reverb/ConvolutionReverb.h"

#include "reverb/BuiltInResponse.h"
#include "reverb/ResponseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace Norvane::dsp {

namespace {
constexpr double kHighestRate = 1536000.0;
constexpr double kInverseSourceRate = 2.2675736961451248e-05; // 1 / 44100
} // namespace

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
    mEngine.ClearResponse();
}

size_t ConvolutionReverb::TargetLength(double rate, size_t length)
{
    if (rate > kHighestRate)
        return 0;
    return static_cast<size_t>(rate * kInverseSourceRate * static_cast<double>(length) + 0.5);
}

// The built-in response at one rate: its samples (scaled to keep the level
// per unit of time) and their partitions.
struct ConvolutionReverb::SharedResponse {
    std::vector<float> samples;
    std::shared_ptr<const PartitionedConvolver::PartitionedResponse> partitions;

    // The response at a rate, shared while a reverb holds it. Throws
    // std::bad_alloc when it cannot be built.
    static std::shared_ptr<const SharedResponse> At(double rate)
    {
        static std::mutex lock;
        static std::map<double, std::weak_ptr<const SharedResponse>> built;
        const std::lock_guard<std::mutex> guard(lock);
        if (auto found = built[rate].lock())
            return found;
        auto response = std::make_shared<SharedResponse>();
        std::vector<float>& samples = response->samples;
        samples.assign(TargetLength(rate, BuiltInResponse::kLength), 0.0f);
        if (!samples.empty()) {
            const float* table = BuiltInResponse::Samples();
            if (rate == BuiltInResponse::kSampleRate && samples.size() == BuiltInResponse::kLength) {
                std::copy(table, table + samples.size(), samples.begin());
            } else {
                auto resampler = CreateResponseResampler();
                if (!resampler->Resample(table, BuiltInResponse::kLength, BuiltInResponse::kSampleRate, rate,
                                         samples.data(), samples.size()))
                    throw std::bad_alloc();
                const float scale = static_cast<float>(BuiltInResponse::kSampleRate / rate);
                for (float& v : samples)
                    v *= scale;
            }
        }
        const float* channels[1] = {samples.data()};
        response->partitions = PartitionedConvolver::Partition(channels, 1, samples.size());
        if (!response->partitions)
            throw std::bad_alloc();
        built[rate] = response;
        return response;
    }
};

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
    mResponse.reset();
    mEngine.ClearResponse();
    try {
        mResponse = SharedResponse::At(rate);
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

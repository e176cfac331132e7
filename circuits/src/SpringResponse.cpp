#include "SpringResponse.h"

#include "SpringImpulse.h"
#include "reverb/ConvolutionReverb.h"
#include "reverb/ResponseResampler.h"

#include <cmath>
#include <map>
#include <mutex>
#include <new>

namespace Norvane::circuits {

std::shared_ptr<const SpringResponse> SpringResponse::At(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return nullptr;
    static std::mutex lock;
    static std::map<double, std::weak_ptr<const SpringResponse>> built;
    const std::lock_guard<std::mutex> guard(lock);
    if (auto found = built[rate].lock())
        return found;
    try {
        auto response = std::make_shared<SpringResponse>();
        response->rate = rate;
        std::vector<float>& samples = response->samples;
        samples.assign(dsp::ConvolutionReverb::TargetLength(rate, SpringImpulse::kLength), 0.0f);
        if (samples.empty())
            return nullptr;
        const float* table = SpringImpulse::kSamples;
        if (rate == SpringImpulse::kSampleRate && samples.size() == SpringImpulse::kLength) {
            std::copy(table, table + samples.size(), samples.begin());
        } else {
            auto resampler = dsp::CreateResponseResampler();
            if (!resampler->Resample(table, SpringImpulse::kLength, SpringImpulse::kSampleRate, rate, samples.data(),
                                     samples.size()))
                return nullptr;
            // The same energy per unit of time at every rate.
            const float scale = static_cast<float>(SpringImpulse::kSampleRate / rate);
            for (float& v : samples)
                v *= scale;
        }
        const float* channels[1] = {samples.data()};
        response->partitions = dsp::PartitionedConvolver::Partition(channels, 1, samples.size());
        if (!response->partitions)
            return nullptr;
        built[rate] = response;
        return response;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace Norvane::circuits

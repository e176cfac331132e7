/*
 * Builds a response for one sample rate and hands the same immutable object to every later caller
 * that asks for the same source pointer and rate. A build runs through sizing, resampling, scaling
 * and partitioning, all under one process-wide lock, so a second caller waits and then finds the
 * finished result.
 */
#include "reverb/SharedResponse.h"

#include "reverb/ResponseResampler.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace Norvane::dsp {

namespace {
constexpr double kSourceRate = 44100.0;
constexpr double kHighestRate = 1536000.0;
constexpr double kInverseSourceRate = 2.2675736961451248e-05; // 1 / 44100
} // namespace

size_t SharedResponse::TargetLength(double rate, size_t length)
{
    if (rate > kHighestRate)
        return 0;
    // Adding 0.5 before the cast rounds to nearest: 1000 samples at 96000 Hz give 2176.87, hence
    // 2177.
    return static_cast<size_t>(rate * kInverseSourceRate * static_cast<double>(length) + 0.5);
}

std::shared_ptr<const SharedResponse> SharedResponse::At(const float* source, size_t length, double rate)
{
    static std::mutex lock;
    // Weak pointers let a response die with its last user; its entry stays, expired, and the next
    // request rebuilds it.
    static std::map<std::pair<const float*, double>, std::weak_ptr<const SharedResponse>> built;
    const std::lock_guard<std::mutex> guard(lock);
    auto& entry = built[{source, rate}];
    if (auto found = entry.lock())
        return found;
    auto response = std::make_shared<SharedResponse>();
    response->rate = rate;
    std::vector<float>& samples = response->samples;
    samples.assign(TargetLength(rate, length), 0.0f);
    if (!samples.empty()) {
        if (rate == kSourceRate && samples.size() == length) {
            std::copy(source, source + samples.size(), samples.begin());
        } else {
            auto resampler = CreateResponseResampler();
            if (!resampler->Resample(source, length, kSourceRate, rate, samples.data(), samples.size()))
                throw std::bad_alloc();
            const float scale = static_cast<float>(kSourceRate / rate);
            for (float& v : samples)
                v *= scale;
        }
    }
    const float* channels[1] = {samples.data()};
    response->partitions = PartitionedConvolver::Partition(channels, 1, samples.size());
    if (!response->partitions)
        throw std::bad_alloc();
    // Stored only once complete, so an exception above leaves an entry that a later call fills.
    entry = response;
    return response;
}

} // namespace Norvane::dsp

#pragma once
// Drives one send-bus module on its own: every parameter bound to an entry
// of a small table, prepared and told a rate as the processor does, and run
// over a whole signal in calls of a chosen length.
#include "TestSupport.h"

#include "SendModule.h"

#include <array>
#include <cstdint>
#include <random>

namespace mixertest {

using Norvane::Polyvault::BlockRecord;

// Module is an ISendModule; Named lists the parameter names (the mono class
// for a pair of mono instances).
template <class Module, class Named = Module> struct ModuleRig {
    Module module;
    std::array<float, 16> values{};
    BlockRecord block{120.0f, 44100.0f, 32};

    explicit ModuleRig(float sampleRate = 44100.0f)
    {
        module.Prepare();
        module.SetSampleRate(sampleRate);
        block.sampleRate = sampleRate;
        for (size_t k = 0; k < Named::kParamNames.size(); ++k)
            module.BindParameter(Named::kParamNames[k], static_cast<int32_t>(k), &values[k]);
    }

    void Set(int k, float v) { values[static_cast<size_t>(k)] = v; }

    // The signal in calls of `size` frames (the last may be shorter).
    Stereo Run(const Stereo& in, uint32_t size = 32)
    {
        Stereo out(in.size());
        for (size_t done = 0; done < in.size(); done += size) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, in.size() - done));
            const float* inputs[2] = {in.l.data() + done, in.r.data() + done};
            float* outputs[2] = {out.l.data() + done, out.r.data() + done};
            block.frames = static_cast<int32_t>(n);
            module.Process(inputs, outputs, block);
        }
        return out;
    }
    Stereo Silence(size_t frames) { return Run(Stereo(frames)); }
};

inline Stereo Noise(size_t n, float amplitude, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    Stereo s(n);
    for (size_t i = 0; i < n; ++i) {
        s.l[i] = d(random);
        s.r[i] = d(random);
    }
    return s;
}

inline Stereo Impulse(size_t n, size_t at = 0, float value = 1.0f)
{
    Stereo s(n);
    s.l[at] = s.r[at] = value;
    return s;
}

inline size_t ArgMax(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    size_t best = from;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    return best;
}

inline double Rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min(to, v.size());
    for (size_t i = from; i < to; ++i)
        sum += double(v[i]) * v[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

} // namespace mixertest

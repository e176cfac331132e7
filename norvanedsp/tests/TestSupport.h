/*
 * Carries a test signal from its making to its measurement: Sine, Constant or Impulse fill a
 * Stereo, RunSignal sends it through a module from Make, and Rms, Peak or ArgMax read a range of
 * the result. Set changes controls by name between runs. The module keeps its state across
 * RunSignal calls, so consecutive runs continue one another.
 */
#pragma once
// Helpers shared by the DSP tests: signal runs through a module in blocks,
// signal measures and the allocation counter.
#include "EffectModules.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace dsptest {

using Norvane::dsp::BlockContext;
using Norvane::dsp::UnitModule;

// Counts allocations on this thread while a guard is alive.
struct AllocationGuard {
    // Counting starts when this member is constructed, so the place of the declaration decides
    // what is counted.
    Norvane::Test::RealTimeGuard mGuard;
    long Count() const { return mGuard.Allocations(); }
};

// Both channels must keep the same length: size() looks at the left one alone, and RunSignal uses
// it for both.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n = 0) : l(n, 0.0f), r(n, 0.0f) {}
    size_t size() const { return l.size(); }
};

// `at` must be below n, since it indexes without a check.
inline Stereo Impulse(size_t n, float amplitude = 1.0f, size_t at = 0)
{
    Stereo s(n);
    s.l[at] = s.r[at] = amplitude;
    return s;
}

// The phase is computed in double, so it stays accurate over long signals; only the finished
// sample is narrowed to float.
inline Stereo Sine(size_t n, float frequency, float fs, float amplitude = 1.0f)
{
    Stereo s(n);
    for (size_t i = 0; i < n; ++i)
        s.l[i] = s.r[i] = amplitude * std::sin(2.0 * M_PI * frequency * i / fs);
    return s;
}

inline Stereo Constant(size_t n, float value)
{
    Stereo s(n);
    std::fill(s.l.begin(), s.l.end(), value);
    std::fill(s.r.begin(), s.r.end(), value);
    return s;
}

// Runs the signal through the module in blocks of `blockSize` frames; false
// when any block was refused. Mono modules take the left channel only.
inline bool RunSignal(UnitModule& module, const Stereo& in, Stereo& out, uint32_t blockSize, float tempo = 120.0f)
{
    const uint32_t channels = module.GetNumInputs();
    // Replaces the old contents, so `out` must not be the same object as `in`. blockSize must be
    // at least 1, or the loop never advances.
    out = Stereo(in.size());
    bool ok = true;
    for (size_t start = 0; start < in.size(); start += blockSize) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(blockSize, in.size() - start));
        const float* ins[2] = {in.l.data() + start, in.r.data() + start};
        float* outs[2] = {out.l.data() + start, out.r.data() + start};
        BlockContext block;
        block.inputs = ins;
        block.numInputs = channels;
        block.outputs = outs;
        block.numOutputs = channels;
        block.frames = n;
        block.tempo = tempo;
        // Process stands first so that it still runs after an earlier refusal.
        ok = module.Process(block) && ok;
    }
    if (channels == 1)
        out.r = out.l;
    return ok;
}

inline double Rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    // The default SIZE_MAX becomes the end of the vector; an empty range gives 0 instead of a
    // division by zero.
    to = std::min(to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

inline float Peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

// The strict comparison keeps the first of equal magnitudes: {0, -3, 3} gives 1. An empty range
// returns `from`.
inline size_t ArgMax(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

// An id the factory does not know comes back as null, without Prepare.
inline std::unique_ptr<UnitModule> Make(const char* id, float fs = 48000.0f, uint32_t blockSize = 512)
{
    auto m = Norvane::dsp::CreateEffectModule(id);
    if (m)
        m->Prepare(fs, blockSize);
    return m;
}

// Sets parameters by name.
inline void Set(UnitModule& m, const char* name, float position)
{
    // Compares the short name, such as "P1_gain", without the module prefix. An unknown name marks
    // the test as failed but lets it go on.
    for (uint32_t i = 0; i < m.GetNumParameters(); ++i)
        if (m.GetParameterSlot(i).Name() == name) {
            m.SetParameter(i, position);
            return;
        }
    ADD_FAILURE() << "no parameter " << name;
}

} // namespace dsptest

#pragma once
// An engine on the heap, blocks rendered into vectors, a played patch and a
// frequency reader for the engine-level tests.
#include "engine/PatchRouting.h"
#include "engine/PolyEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Norvane::Orrery::Test {

struct Stereo {
    std::vector<float> left, right;
};

inline std::unique_ptr<CPolyEngine> MakeEngine()
{
    auto engine = std::make_unique<CPolyEngine>();
    EXPECT_EQ(engine->InitEngine(), 0);
    return engine;
}

// Sets the engine's rate, and the process default that the kit's block
// counts read.
inline void SetRate(CPolyEngine& engine, float rate)
{
    SetEngineSampleRate(rate);
    engine.SetSampleRate(rate);
}

inline Stereo Render(CPolyEngine& engine, int blocks)
{
    Stereo out;
    out.left.resize(static_cast<size_t>(blocks) * kBlock);
    out.right.resize(out.left.size());
    for (int b = 0; b < blocks; ++b)
        engine.RenderBlock(out.left.data() + b * kBlock, out.right.data() + b * kBlock);
    return out;
}

inline int BlocksFor(float seconds)
{
    return static_cast<int>(seconds * EngineRate().sampleRate / kBlock) + 1;
}

// Architecture 0 with oscillator A's saw at full level, an organ envelope
// and an open filter, master gain 1.
inline void PlaySawPatch(CPolyEngine& engine)
{
    CParamInterface& p = engine.Params();
    p.SetSynthMode(0, -1);
    p.SetOscWaves(0, true, false, false);
    p.SetOscCoarse(0, 0, 0.5f);
    p.SetMixerLevelA(1.0f, -1);
    p.SetEnvAttack(0, 2.0f);
    p.SetEnvSustain(0, 1.0f);
    p.SetEnvRelease(0, 20.0f);
    p.SetFilterResonance(0, 0.0f);
    p.SetFilterCutoff(0, 18000.0f);
    p.SetFilterEnvAmount(0.0f);
    engine.SetMasterGain(1.0f);
}

// Frequency from the rising zero crossings of a signal, interpolated.
inline double CrossingFrequency(const std::vector<float>& x, size_t from, float rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    if (crossings < 1)
        return 0.0;
    return crossings * rate / (last - first);
}

inline double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

} // namespace Norvane::Orrery::Test

#pragma once
// Small helpers of the engine-module tests: a source port the test writes,
// and the gate and frequency settings the engine would write each block.
#include "zephon/Oscillator.h"
#include "zephon/Vca.h"

#include <vector>

namespace Norvane::Zephon::Test {

// A source port of one voice with history in front of a 44-frame block.
struct Source {
    float buffer[64] = {};
    SignalPort port;
    explicit Source(float value = 0.0f, int32_t constant = 1)
    {
        port.data = buffer + 9;
        port.history = 9;
        port.block = 44;
        port.constant = constant;
        Fill(value);
    }
    void Fill(float value)
    {
        for (int32_t i = 0; i < 44; ++i)
            port.data[i] = value;
    }
};

// Sets voice v of an oscillator sounding at f hertz.
inline void Play(Oscillator& osc, int32_t v, float f, float width = 0.5f, int32_t syncMode = 0, int32_t lfo = 0)
{
    OscillatorCommand c;
    c.voice = v;
    c.frequency = f;
    c.width = width;
    c.syncMode = syncMode;
    c.lfo = lfo;
    osc.Command(c, kOscVoiceSettings);
    c.gateState = Tessaly::kGateSounding;
    osc.Command(c, kOscGate);
}

inline void Stop(Oscillator& osc, int32_t v)
{
    OscillatorCommand c;
    c.voice = v;
    c.gateState = Tessaly::kGateSilent;
    osc.Command(c, kOscGate);
}

// Renders `blocks` blocks and collects one output of voice v.
inline std::vector<float> Collect(Oscillator& osc, int32_t which, int32_t v, int32_t blocks)
{
    std::vector<float> out;
    out.reserve(static_cast<size_t>(blocks) * 44);
    for (int32_t b = 0; b < blocks; ++b) {
        osc.ProcessBlock();
        const float* d = osc.outputs[which][v].data;
        out.insert(out.end(), d, d + 44);
    }
    return out;
}

} // namespace Norvane::Zephon::Test

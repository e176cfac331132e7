#pragma once
// What the module tests share: a heap-held set of initialised modules at
// 44.1 kHz, constant and per-frame test ports, and a gate port.
#include "engine/ModuleCatalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace TessalyTest {

using namespace Norvane::Tessaly;

constexpr int32_t kHistory = 9;

// A port over its own buffer of history + block samples.
struct TestPort {
    std::vector<float> buffer = std::vector<float>(kHistory + kBlock, 0.0f);
    SignalPort port;
    GateRecord gate;

    explicit TestPort(float value = 0.0f, bool constant = true)
    {
        port.data = buffer.data() + kHistory;
        port.history = kHistory;
        port.block = kBlock;
        port.constant = constant ? 1 : 0;
        Fill(value);
    }
    void Fill(float value)
    {
        for (float& x : buffer)
            x = value;
    }
    float* data() { return port.data; }
};

struct GatePort : TestPort {
    GatePort()
    {
        port.kind = kPortGate;
        port.gateRecord = &gate;
    }
    void Set(int32_t down, int32_t retrigger = 0)
    {
        gate.gate = down;
        gate.retrigger = retrigger;
    }
};

inline ModuleInit Init44()
{
    ModuleInit init;
    init.voiceCount = kVoices;
    init.block = kBlock;
    init.history = kHistory;
    return init;
}

} // namespace TessalyTest

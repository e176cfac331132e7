#pragma once
// Helpers of the west-coast engine tests: a prepared engine, block runs, the
// wait for the scheduler's first order, and the real-time counters.
#include "Dovetail.h"
#include "DovetailVProcessor.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace dovetailtest {

using namespace Norvane::DovetailEngine;

// Counts allocations, mutex locks and throws on the calling thread while alive
// (the executable's interposed entry points, also reached from the library
// loaded at run time).
using Norvane::Test::RealTimeGuard;

// Stereo buffers and the block record for one engine run.
struct Block {
    explicit Block(uint32_t frames) : left(frames, 1.0f), right(frames, 1.0f), input(frames, 0.25f) {}

    Norvane::dsp::BlockContext Context(const EngineMidiQueue* events = nullptr, bool withInput = true)
    {
        inputs[0] = withInput ? input.data() : nullptr;
        inputs[1] = withInput ? input.data() : nullptr;
        outputs[0] = left.data();
        outputs[1] = right.data();
        Norvane::dsp::BlockContext block;
        block.inputs = inputs;
        block.numInputs = withInput ? 2 : 0;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.eventsIn = events;
        block.frames = static_cast<uint32_t>(left.size());
        block.tempo = 120.0f;
        return block;
    }

    std::vector<float> left, right, input;
    const float* inputs[2] = {};
    float* outputs[2] = {};
};

inline bool RunBlock(Dovetail& engine, uint32_t frames = 34)
{
    Block block(frames);
    Norvane::dsp::BlockContext context = block.Context();
    return engine.Process(context);
}

// Runs blocks until the scheduler has computed `computations` orders and the
// engine has taken the latest; false when that does not happen in time.
inline bool WaitForOrder(Dovetail& engine, uint32_t computations = 1)
{
    for (int i = 0; i < 3000; ++i) {
        RunBlock(engine);
        if (engine.GetScheduler().GetComputationCount() >= computations) {
            RunBlock(engine);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

inline std::vector<int32_t> OrderOf(const Dovetail& engine)
{
    const ExecutionOrder& order = engine.GetExecutionOrder();
    return std::vector<int32_t>(order.kinds, order.kinds + order.count);
}

inline const std::vector<int32_t> kDefaultOrder = {18, 15, 19, 14, 10, 13, 12, 20, 17, 9, 8, 7, 6, 5, 4, 3, 2};

// Normalised value that selects position p of a stepped slot of n positions.
inline float Step(int p, int n)
{
    return (static_cast<float>(p) + 0.5f) / static_cast<float>(n);
}

// An engine prepared at 44100 Hz, as Initialize leaves it.
struct PreparedEngine : ::testing::Test {
    void SetUp() override { engine.Prepare(44100.0f, 34); }
    Dovetail engine;
};

} // namespace dovetailtest

#pragma once
// Shared helpers of the sampling-workstation tests: the processor library as
// the plug-in loads it, an engine block record, and the real-time counters.
#include "DynamicLibrary.h"
#include "RealTimeGuard.h"

#include <Processor/IProcessor.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvextest {

// Counts allocations, mutex locks and throws on this thread while alive.
using Norvane::Test::RealTimeGuard;

// The built halvexProcessor.so, loaded through the library holder, with one
// factory and one processor.
struct LoadedProcessor {
    Norvane::DynamicLibrary library;
    std::unique_ptr<Norvane::Processor::IProcessorFactory> factory;
    std::unique_ptr<Norvane::Processor::IProcessor> base;
    Norvane::Processor::IProcessor_V3* engine = nullptr;

    // Loads, creates, initialises and prepares at the rate (none when 0).
    explicit LoadedProcessor(float rate = 44100.0f);
    ~LoadedProcessor();
    std::string Name(uint32_t id);
    Norvane::Processor::ParamInfo Info(uint32_t id, bool* ok = nullptr);
};

// One engine block of output buffers.
struct EngineBlock {
    std::vector<float> left, right;
    float* outputs[2];
    Norvane::Processor::ProcessData_V3 record;

    explicit EngineBlock(uint32_t frames = 32, float rate = 44100.0f);
};

// One whole block sequence: parameters, MIDI, block, output collection.
struct Collected {
    std::vector<Norvane::Processor::ParameterPacket> params;
    std::vector<Norvane::Processor::ParamDataPacket> data;
    bool HasParam(uint32_t id) const;
    float ParamValue(uint32_t id) const; // the last value of id; NaN when absent
    bool HasData(uint32_t id) const;
};
Collected Collect(Norvane::Processor::IProcessor_V3& engine);

// Takes and drops the block's output parameters and data, as the plug-in
// drains them after every block; allocates nothing.
void DrainOutputs(Norvane::Processor::IProcessor_V3& engine);

// The normalised position of a plain value in a voice parameter slot.
float SlotPosition(uint32_t slot, float plain);

} // namespace halvextest

// What the synthesizers' benches of a processor library share: one processor
// of the built library, loaded by file name and alive for the whole run, set
// up at 48 kHz with the bench's settings on top of its default chunk (kept to
// restore before each run), and the three runs made of it — blocks with a
// number of keys held, a full state load, and one parameter swept.
#pragma once

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace loadedbench {

struct LoadedProcessor {
    void* handle = nullptr;
    Norvane::Processor::IProcessorFactory* factory = nullptr;
    Norvane::Processor::IProcessor_V3* processor = nullptr;
    std::vector<uint8_t> chunk;
    std::vector<float> left, right;
    float* outs[2] = {nullptr, nullptr};
    Norvane::Processor::ProcessData_V3 data;
    std::string name;

    LoadedProcessor(const char* library, const std::string& libraryName, int32_t block,
                    const std::function<void(Norvane::Processor::IProcessor_V3&)>& settings)
        : left(static_cast<size_t>(block)), right(static_cast<size_t>(block)), name(libraryName)
    {
        handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        auto get = reinterpret_cast<Norvane::Processor::GetProcessorFactoryFunction>(
            dlsym(handle, Norvane::Processor::kFactoryExportName));
        factory = get ? get() : nullptr;
        processor = factory ? dynamic_cast<Norvane::Processor::IProcessor_V3*>(factory->CreateProcessor()) : nullptr;
        if (!processor)
            return;
        processor->Initialize(nullptr, false);
        float rate = 48000.0f;
        processor->Setup(&rate);
        uint64_t size = 0;
        processor->GetState(nullptr, &size);
        chunk.resize(size);
        processor->GetState(chunk.data(), &size);
        processor->SetState(chunk.data(), size);
        settings(*processor);
        size = chunk.size();
        processor->GetState(chunk.data(), &size);
        outs[0] = left.data();
        outs[1] = right.data();
        data.mOutputs = outs;
        data.mNumSamples = block;
    }
    ~LoadedProcessor()
    {
        delete processor;
        delete factory;
    }
    LoadedProcessor(const LoadedProcessor&) = delete;
    LoadedProcessor& operator=(const LoadedProcessor&) = delete;

    bool Loaded(benchmark::State& state) const
    {
        if (!processor)
            state.SkipWithError((name + " not loaded").c_str());
        return processor != nullptr;
    }
    void Keys(int32_t count, bool down)
    {
        for (int32_t k = 0; k < count; ++k) {
            Norvane::Processor::NorvaneMIDIPacket m;
            m.mStatus = down ? 0x90 : 0x80;
            m.mData1 = static_cast<uint8_t>(40 + k);
            m.mData2 = 100;
            m.mSize = 3;
            processor->ProcessMidiEvent(&m);
        }
    }
    // One block, and what it reports taken as a host would.
    void Block()
    {
        processor->ProcessBlock(&data);
        Norvane::Processor::ParameterPacket* params = nullptr;
        Norvane::Processor::NorvaneMIDIPacket* midi = nullptr;
        int32_t count = 0;
        processor->GetOutputParameters(&params, &count);
        processor->GetOutputMidiEvents(&midi, &count);
    }
};

// Blocks with state.range(0) keys held, after 200 blocks for the notes to settle.
inline void Run(benchmark::State& state, LoadedProcessor& l)
{
    if (!l.Loaded(state))
        return;
    const int32_t keys = static_cast<int32_t>(state.range(0));
    l.processor->SetState(l.chunk.data(), l.chunk.size());
    l.Keys(keys, true);
    for (int32_t i = 0; i < 200; ++i)
        l.Block();
    for (auto _ : state) {
        l.Block();
        benchmark::ClobberMemory();
    }
    l.Keys(keys, false);
}

inline void SetState(benchmark::State& state, LoadedProcessor& l)
{
    if (!l.Loaded(state))
        return;
    for (auto _ : state)
        l.processor->SetState(l.chunk.data(), l.chunk.size());
}

// One parameter swept from 0.1 to 0.9 and round again.
inline void SweepParameter(benchmark::State& state, LoadedProcessor& l, uint32_t id)
{
    if (!l.Loaded(state))
        return;
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 0.9f ? 0.1f : x + 0.01f;
        l.processor->SetParameter(id, x);
    }
}

} // namespace loadedbench

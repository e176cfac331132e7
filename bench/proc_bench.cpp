// Cost of one host block through the slot handler and its rebufferizer, set
// against the same engine called directly in its own blocks, in the same run.
// The engine is the level-3 test processor with a 32-sample block, loaded at
// run time like a real processor library, running 16 filter stages per
// sample and channel (a light instrument's load).
//
// The direct reference does the engine work of N host samples per iteration:
// whole engine blocks straight into the host buffers, the remainder carried
// to the next iteration, so both sides process the same samples on average.
// Each case is repeated and the fastest repetition compared.
#include "DynamicLibrary.h"
#include "platform/Platform.h"
#include "NorvaneProcessor/PlugInHandler.h"

#include <Processor/IProcessor.h>
#include <TestProcessorControl.h>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace NP = Norvane::Processor;
namespace TP = Norvane::TestProcessor;
using Norvane::WrapperLib::PlugInHandler;

constexpr float kWorkStages = 16.0f / 64.0f;
constexpr uint32_t kEngineBlock = 32;

class TestLibrary {
  public:
    TestLibrary()
    {
        const std::string path = std::string(NV_TEST_PROCESSOR_DIR) + "/TestProcL3B32.so";
        if (!mLibrary.Load(path)) {
            std::cerr << "cannot load " << path << ": " << mLibrary.GetErrorText() << "\n";
            return;
        }
        auto create = reinterpret_cast<NP::GetProcessorFactoryFunction>(mLibrary.GetSymbol(NP::kFactoryExportName));
        mFactory.reset(create ? create() : nullptr);
    }
    NP::IProcessorFactory* Factory() const { return mFactory.get(); }

  private:
    Norvane::DynamicLibrary mLibrary; // never unloaded: lives for the process
    std::unique_ptr<NP::IProcessorFactory> mFactory;
};

TestLibrary& Library()
{
    static TestLibrary library;
    return library;
}

// Host buffers of one block.
struct Host {
    explicit Host(uint32_t frames) : mOut(2, std::vector<float>(NP::kMaxBlockFrames)), mFeedback(NP::kMaxBlockFrames)
    {
        mOutputs = {mOut[0].data(), mOut[1].data()};
        mFeedbacks = {mFeedback.data()};
        mRecord.mOutputs = mOutputs.data();
        mRecord.mNumOutputs = 2;
        mRecord.mFeedbacks = mFeedbacks.data();
        mRecord.mFeedbackCount = 1;
        mRecord.mNumSamples = frames;
    }
    std::vector<std::vector<float>> mOut;
    std::vector<float> mFeedback;
    std::vector<float*> mOutputs;
    std::vector<float*> mFeedbacks;
    NP::ProcessData_V3 mRecord;
};

void BM_DirectEngine(benchmark::State& state)
{
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    auto* engine = dynamic_cast<NP::IProcessor_V3*>(Library().Factory()->CreateProcessor());
    engine->Initialize(nullptr, false);
    float rate = 44100.0f;
    engine->Setup(&rate);
    engine->SetParameter(TP::kWorkId, kWorkStages);
    Host host(frames);
    float* outputs[2];
    float* feedbacks[1];
    NP::ProcessData_V3 block = host.mRecord;
    block.mOutputs = outputs;
    block.mFeedbacks = feedbacks;
    block.mNumSamples = kEngineBlock;
    uint32_t carried = 0;
    for (auto _ : state) {
        const uint32_t total = carried + frames;
        const uint32_t blocks = total / kEngineBlock;
        carried = total % kEngineBlock;
        // A host calling the engine directly flushes denormals around it too.
        Norvane::Platform::ScopedDenormalFlush flush;
        for (uint32_t b = 0; b < blocks; ++b) {
            // Whole engine blocks in place; the last partial one wraps to the start.
            const uint32_t at = (b * kEngineBlock) % (NP::kMaxBlockFrames - kEngineBlock);
            outputs[0] = host.mOut[0].data() + at;
            outputs[1] = host.mOut[1].data() + at;
            feedbacks[0] = host.mFeedback.data() + at;
            engine->BeginBlock();
            engine->EndParameterChanges();
            engine->ProcessBlock(&block);
        }
        NP::ParameterPacket* params;
        NP::ParamDataPacket* data;
        NP::NorvaneMIDIPacket* midi;
        int32_t count;
        engine->GetOutputParameters(&params, &count);
        engine->GetOutputParamData(&data, &count);
        engine->GetOutputMidiEvents(&midi, &count);
        benchmark::DoNotOptimize(host.mOut[0].data());
    }
    engine->Terminate();
    delete engine;
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

void BM_SlotHandler(benchmark::State& state)
{
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    PlugInHandler handler("bench", Library().Factory());
    handler.Initialize(false);
    float rate = 44100.0f;
    handler.SetupProcessing(&rate);
    handler.SetParameter(TP::kWorkId, kWorkStages);
    Host host(frames);
    for (auto _ : state) {
        handler.Process(&host.mRecord);
        benchmark::DoNotOptimize(host.mOut[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

// Host blocks that are (64, 512, 4096) and are not (100, 500) multiples of the engine block.
// Each is repeated and the fastest run kept, which filters out the other
// loads of a shared machine.
#define NV_HOST_BLOCKS ->Arg(64)->Arg(100)->Arg(500)->Arg(512)->Arg(4096)->Repetitions(7)->ReportAggregatesOnly(false)
BENCHMARK(BM_DirectEngine) NV_HOST_BLOCKS;
BENCHMARK(BM_SlotHandler) NV_HOST_BLOCKS;

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            auto it = mTimes.find(name);
            if (it == mTimes.end() || run.GetAdjustedRealTime() < it->second)
                mTimes[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& name, const std::string& reference) const
    {
        auto a = mTimes.find(name);
        auto b = mTimes.find(reference);
        if (a == mTimes.end() || b == mTimes.end() || b->second <= 0)
            return;
        std::cout << name << " / " << reference << " = " << a->second / b->second << "  (difference "
                  << a->second - b->second << " ns per block)\n";
    }

  private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!Library().Factory())
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nRatios of the fastest repetitions (time per host block, slot handler / direct engine):\n";
    for (const char* frames : {"64", "100", "500", "512", "4096"})
        reporter.PrintRatio(std::string("BM_SlotHandler/") + frames, std::string("BM_DirectEngine/") + frames);
    benchmark::Shutdown();
    return 0;
}

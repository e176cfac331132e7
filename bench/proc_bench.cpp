// Cost of one host block through the slot handler and its rebufferizer, set
// against the same engine called directly in its own blocks, in the same run.
// The engine is the level-3 test processor with a 32-sample block, loaded at
// run time like a real processor library, running 16 filter stages per
// sample and channel (a light instrument's load).
//
// The direct reference does the engine work of N host samples per iteration:
// whole engine blocks straight into the host buffers, the remainder carried
// to the next iteration, so both sides process the same samples on average.
// Both run interleaved in one loop and are timed side by side.
#include "DynamicLibrary.h"
#include "NorvaneProcessor/PlugInHandler.h"
#include "platform/Platform.h"

#include <Processor/IProcessor.h>
#include <TestProcessorControl.h>

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The engine driven directly in its own blocks, the way a host without
// rebufferizer would: whole engine blocks straight into the host buffers.
class DirectEngine {
  public:
    explicit DirectEngine(uint32_t frames) : mHost(frames)
    {
        mEngine.reset(dynamic_cast<NP::IProcessor_V3*>(Library().Factory()->CreateProcessor()));
        mEngine->Initialize(nullptr, false);
        float rate = 44100.0f;
        mEngine->Setup(&rate);
        mEngine->SetParameter(TP::kWorkId, kWorkStages);
        mBlock = mHost.mRecord;
        mBlock.mOutputs = mOutputs;
        mBlock.mFeedbacks = mFeedbacks;
        mBlock.mNumSamples = kEngineBlock;
    }
    ~DirectEngine() { mEngine->Terminate(); }

    void Process(uint32_t frames)
    {
        const uint32_t total = mCarried + frames;
        const uint32_t blocks = total / kEngineBlock;
        mCarried = total % kEngineBlock;
        // A host calling the engine directly flushes denormals around it too.
        Norvane::Platform::ScopedDenormalFlush flush;
        for (uint32_t b = 0; b < blocks; ++b) {
            const uint32_t at = (b * kEngineBlock) % (NP::kMaxBlockFrames - kEngineBlock);
            mOutputs[0] = mHost.mOut[0].data() + at;
            mOutputs[1] = mHost.mOut[1].data() + at;
            mFeedbacks[0] = mHost.mFeedback.data() + at;
            mEngine->BeginBlock();
            mEngine->EndParameterChanges();
            mEngine->ProcessBlock(&mBlock);
        }
        NP::ParameterPacket* params;
        NP::ParamDataPacket* data;
        NP::NorvaneMIDIPacket* midi;
        int32_t count;
        mEngine->GetOutputParameters(&params, &count);
        mEngine->GetOutputParamData(&data, &count);
        mEngine->GetOutputMidiEvents(&midi, &count);
        benchmark::DoNotOptimize(mHost.mOut[0].data());
    }

  private:
    Host mHost;
    std::unique_ptr<NP::IProcessor_V3> mEngine;
    float* mOutputs[2] = {};
    float* mFeedbacks[1] = {};
    NP::ProcessData_V3 mBlock;
    uint32_t mCarried = 0; // samples of a partial engine block, done in the next call
};

struct SlotEngine {
    explicit SlotEngine(uint32_t frames) : mHandler("bench", Library().Factory()), mHost(frames)
    {
        mHandler.Initialize(false);
        float rate = 44100.0f;
        mHandler.SetupProcessing(&rate);
        mHandler.SetParameter(TP::kWorkId, kWorkStages);
    }
    void Process()
    {
        mHandler.Process(&mHost.mRecord);
        benchmark::DoNotOptimize(mHost.mOut[0].data());
    }
    PlugInHandler mHandler;
    Host mHost;
};

using Clock = std::chrono::steady_clock;

// Each iteration runs one host block both ways, alternately, and times each
// side, so that whatever else loads the machine weighs on both alike.
void BM_SlotHandlerVsDirect(benchmark::State& state)
{
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    DirectEngine direct(frames);
    SlotEngine slot(frames);
    double directNs = 0.0;
    double slotNs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        direct.Process(frames);
        const auto t1 = Clock::now();
        slot.Process();
        const auto t2 = Clock::now();
        directNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        slotNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["direct_ns"] = directNs / n;
    state.counters["slot_ns"] = slotNs / n;
    state.counters["ratio"] = directNs > 0 ? slotNs / directNs : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

// Host blocks that are (64, 512, 4096) and are not (100, 500) multiples of the
// engine block. Repeated; the reporter keeps the median ratio.
BENCHMARK(BM_SlotHandlerVsDirect)->Arg(64)->Arg(100)->Arg(500)->Arg(512)->Arg(4096)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    if (!Library().Factory())
        return 1;
    return benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        std::printf("Slot handler / direct engine, time per host block (median of repetitions):\n");
        for (int frames : {64, 100, 500, 512, 4096}) {
            const std::string name = "BM_SlotHandlerVsDirect/" + std::to_string(frames);
            if (report.Has(name))
                std::printf("  %d frames%s: %.3f\n", frames, frames % kEngineBlock ? " (not a multiple of 32)" : "",
                            report.Counter(name, "ratio"));
        }
    });
}

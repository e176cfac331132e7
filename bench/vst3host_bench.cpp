// Per-block cost of the VST3 hosting kit: clearing, 100 parameter points, 50
// events and the process data's channel assignment for 512 frames, alone and
// with the fixture plug-in's process call, against a reference that only
// writes the block's audio in the same run. The microseconds per block and
// the share of one core at 48 kHz are printed after the run.
#include "BenchSummary.h"
#include "PluginModule.h"
#include "Vst3HostObjects.h"

#include <benchmark/benchmark.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kFrames = 512;

// After Fill, mData points at the queues beside it, so a copied or moved Block would still refer
// to the old one's members. Both benchmarks build it in place and keep it there.
struct Block {
    Norvane::Vst3Host::ParameterChanges mChanges{100};
    Norvane::Vst3Host::EventList mEvents{50};
    Norvane::Vst3Host::HostProcessData mData;
    std::vector<float> mLeft = std::vector<float>(kFrames), mRight = std::vector<float>(kFrames);

    // The queues are cleared before they are refilled, so a block carries 100 points and 50 events
    // however many rounds have run. The round shifts each point's offset and the modulo keeps it
    // inside the block: for p = 99 and round = 20, 495 + 20 = 515 becomes 3.
    void Fill(int32 round)
    {
        mChanges.clearQueue();
        mEvents.clear();
        for (int32 p = 0; p < 100; ++p)
            mChanges.Add(static_cast<ParamID>(p), (p * 5 + round) % kFrames, p / 100.0);
        Event e{};
        e.type = Event::kNoteOnEvent;
        for (int32 i = 0; i < 50; ++i) {
            e.sampleOffset = i * 10;
            e.noteOn.pitch = static_cast<int16>(36 + i);
            mEvents.addEvent(e);
        }
        float* host[2] = {mLeft.data(), mRight.data()};
        mData.AssignOutputs(host, 2, kFrames);
        mData.inputParameterChanges = &mChanges;
        mData.inputEvents = &mEvents;
    }
};

// A component with one stereo output, enough for the kit's own cost.
struct StereoComponent : IComponent {
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override
    {
        // Inputs and event buses count as zero, so a caller that asks for buses finds a single
        // audio output.
        return type == kAudio && dir == kOutput ? 1 : 0;
    }
    tresult PLUGIN_API getBusInfo(MediaType, BusDirection, int32, BusInfo& info) override
    {
        info = {};
        info.channelCount = 2;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    // The component lives on the benchmark's stack, so the count is constant and release never
    // deletes it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

void BM_ReferenceWriteBlock(benchmark::State& state)
{
    std::vector<float> left(kFrames), right(kFrames);
    float gain = 0.5f;
    for (auto _ : state) {
        for (int32 i = 0; i < kFrames; ++i) {
            left[i] = gain * static_cast<float>(i);
            right[i] = -left[i];
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        // A changing gain gives each round new sample values, so the writes can't be reduced to
        // one repeated result.
        gain += 1e-6f;
    }
}
BENCHMARK(BM_ReferenceWriteBlock);

void BM_KitBlock(benchmark::State& state)
{
    StereoComponent component;
    Block block;
    // Prepare runs once outside the timed loop, which leaves only Fill to be measured. The
    // component is declared before the block and so outlives it.
    block.mData.Prepare(component, kFrames);
    int32 round = 0;
    for (auto _ : state) {
        block.Fill(round++);
        benchmark::DoNotOptimize(block.mData.outputs);
    }
}
BENCHMARK(BM_KitBlock);

void BM_KitBlockWithFixture(benchmark::State& state)
{
    ::setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
    ::unsetenv("PV_VST3_FIXTURE_LOG");
    // Declared first so that it is destroyed last: the component and the processor run code from
    // this library and must be finished before it goes.
    Norvane::Vst3Host::PluginModule module;
    std::string error;
    PClassInfo info{};
    void* obj = nullptr;
    // The order counts: the factory is used only after Load has succeeded, and FindClass fills the
    // info.cid that createInstance needs. The short circuit stops at the first failure.
    if (!module.Load(PV_VST3_FIXTURE_BUNDLE, error) || module.FindClass(kVstAudioEffectClass, info) < 0 ||
        module.GetFactory()->createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj) {
        state.SkipWithError(("fixture not loaded: " + error).c_str());
        return;
    }
    HostApplication host;
    auto* component = static_cast<IComponent*>(obj);
    component->initialize(static_cast<FUnknown*>(&host));
    IAudioProcessor* processor = nullptr;
    component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
    // VST3 wants the setup while the component is inactive, then setActive, then setProcessing,
    // and process only after these. The kFrames in the setup is the largest block the plug-in must
    // accept.
    processor->setupProcessing(setup);
    component->setActive(true);
    processor->setProcessing(true);
    Block block;
    block.mData.Prepare(*component, kFrames);
    int32 round = 0;
    for (auto _ : state) {
        block.Fill(round++);
        processor->process(block.mData);
    }
    // Undoes the start in reverse order. The processor pointer holds its own reference from
    // queryInterface, given back before the component's, and the host must outlive terminate.
    processor->setProcessing(false);
    component->setActive(false);
    processor->release();
    component->terminate();
    component->release();
}
BENCHMARK(BM_KitBlockWithFixture);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per block of %d frames):\n", kFrames);
        report.PrintRatio("BM_KitBlock", "BM_ReferenceWriteBlock");
        report.PrintRatio("BM_KitBlockWithFixture", "BM_ReferenceWriteBlock");
        // 512 / 48000 is about 10.67 ms of audio, so a block that costs 10.67 us takes 0.1 % of a
        // core.
        const double blockSeconds = kFrames / 48000.0;
        for (const char* name : {"BM_KitBlock", "BM_KitBlockWithFixture"}) {
            const double seconds = report.Seconds(name);
            std::printf("%s: %.2f us per block, %.4f %% of one core at 48 kHz\n", name, seconds * 1e6,
                        100.0 * seconds / blockSeconds);
        }
    });
}

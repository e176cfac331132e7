// Cost of one host block through the audio bridge (the slot mixer, host event
// translation and engine output collection) with 0, 100 and 1000 parameter
// changes and as many MIDI events per block, set against the same three
// engines driven directly through their slot handlers with the same packets
// already in engine form, in the same run. Three test processor libraries
// (levels 3, 3 and 1), each running 16 filter stages per sample and channel.
//
// Both sides run alternately in one loop and are timed side by side; the
// bridge side also counts the heap allocations its blocks make (always 0),
// when the real-time counters are built.
#include "BridgeHost.h"

#ifdef NV_BENCH_REALTIME_COUNTERS
#include "RealTimeGuard.h"
#endif

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>

namespace {

using namespace BridgeTests;

constexpr int32_t kFrames = 256;
constexpr float kWorkStages = 16.0f / 64.0f;

// The parameters the host changes, one queue each, the changes spread over them.
struct Target {
    uint32_t mSlot;
    uint32_t mGlobalId;
};
const Target kTargets[] = {
    {0, VstId(0, kMixGain)},  {0, VstId(0, kMixMode)},  {1, VstId(1, kSlotGain)},
    {1, VstId(1, kSlotMode)}, {2, VstId(2, kSlotGain)}, {2, VstId(2, kSlotMode)},
};

// The slots' engines called through their handlers, with hand-made records:
// what a host would do that needs no translation.
class DirectSlots {
  public:
    DirectSlots(BridgeRig& rig, int events) : mRig(rig)
    {
        for (auto& channel : mBuffers)
            channel.assign(NP::kMaxBlockFrames, 0.0f);
        for (uint32_t slot = 0; slot < 3; ++slot) {
            WL::PlugInHandler* handler = rig.Manager().GetPlugInHandler(slot);
            NP::ProcessData_V3& record = mRecords[slot];
            record.mNumSamples = kFrames;
            record.mNumOutputs = 2;
            record.mFeedbackCount = handler->GetFeedbackChannelCount();
            record.mFeedbacks = handler->GetFeedbackChannels();
            mOutputs[slot][0] = mBuffers[2 * slot].data();
            mOutputs[slot][1] = mBuffers[2 * slot + 1].data();
            record.mOutputs = mOutputs[slot].data();
            // The same packets the bridge makes, in engine form.
            for (int i = 0; i < events; ++i) {
                const Target& target = kTargets[i % 6];
                if (target.mSlot != slot)
                    continue;
                const WL::ParamDescriptor& desc = rig.Proxy().GetDescriptorFromId(target.mGlobalId);
                NP::ParameterPacket packet;
                handler->CreateParameterPacket(desc, static_cast<float>(i % 97) / 97.0f, packet);
                packet.mSampleOffset = (i * 7) % kFrames;
                mParams[slot].push_back(packet);
            }
            for (int i = 0; i < events; ++i) {
                NP::NorvaneMIDIPacket packet;
                packet.mStatus = i % 2 ? 0x80 : 0x90;
                packet.mData1 = static_cast<uint8_t>(36 + (i / 2) % 60);
                packet.mData2 = i % 2 ? 0 : 100;
                packet.mSampleOffset = (i * 3) % kFrames;
                packet.mSize = 3;
                mMidi[slot].push_back(packet);
            }
            std::stable_sort(mParams[slot].begin(), mParams[slot].end(),
                             [](auto& a, auto& b) { return a.mSampleOffset < b.mSampleOffset; });
            record.mParamPackets = mParams[slot].data();
            record.mParamCount = static_cast<uint32_t>(mParams[slot].size());
            record.mMidiPackets = mMidi[slot].data();
            record.mMidiCount = static_cast<uint32_t>(mMidi[slot].size());
        }
        mInputs = {mBuffers[2].data(), mBuffers[3].data(), mBuffers[4].data(), mBuffers[5].data()};
        mRecords[0].mInputs = mInputs.data();
        mRecords[0].mNumInputs = 4;
    }

    void Process()
    {
        for (uint32_t slot = 3; slot-- > 0;) {
            WL::PlugInHandler* handler = mRig.Manager().GetPlugInHandler(slot);
            handler->Process(&mRecords[slot]);
            mRecords[slot].mOutParamCount = 0;
            mRecords[slot].mOutDataCount = 0;
            mRecords[slot].mOutMidiCount = 0;
        }
        benchmark::DoNotOptimize(mBuffers[0].data());
    }

  private:
    BridgeRig& mRig;
    std::array<std::vector<float>, 6> mBuffers;
    std::array<std::array<float*, 2>, 3> mOutputs{};
    std::array<const float*, 4> mInputs{};
    std::array<NP::ProcessData_V3, 3> mRecords;
    std::array<std::vector<NP::ParameterPacket>, 3> mParams;
    std::array<std::vector<NP::NorvaneMIDIPacket>, 3> mMidi;
};

void FillHost(HostBlock& host, int events)
{
    host.ClearInput();
    std::array<ParamQueue*, 6> queues{};
    for (int i = 0; i < events; ++i) {
        const int q = i % 6;
        if (!queues[q])
            queues[q] = &host.mChanges.Add(kTargets[q].mGlobalId);
        queues[q]->Add((i * 7) % kFrames, static_cast<double>(i % 97) / 97.0);
    }
    for (int i = 0; i < events; ++i) {
        const auto pitch = static_cast<int16_t>(36 + (i / 2) % 60);
        const int32_t offset = (i * 3) % kFrames;
        host.mEvents.Add(i % 2 ? EventList::NoteOff(pitch, 0.0f, offset)
                               : EventList::NoteOn(pitch, 100.0f / 127.0f, offset));
    }
}

using Clock = std::chrono::steady_clock;

void BM_BridgeVsDirect(benchmark::State& state)
{
    const int events = static_cast<int>(state.range(0));
    BridgeRig::Options options;
    options.mConnectPeer = false; // the drain runs, but sends nowhere
    BridgeRig rig(options);
    if (!rig.Ok()) {
        state.SkipWithError("the test processor libraries did not load");
        return;
    }
    for (uint32_t slot = 0; slot < 3; ++slot)
        rig.Manager().GetPlugInHandler(slot)->SetParameter(TP::kWorkId, kWorkStages);
    rig.Host().mMarkOutputs = false;
    FillHost(rig.Host(), events);
    Vst::ProcessData& data = rig.Host().Prepare(kFrames);
    DirectSlots direct(rig, events);

    double directNs = 0.0;
    double bridgeNs = 0.0;
    uint64_t allocations = 0;
    int64_t blocks = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        direct.Process();
        const auto t1 = Clock::now();
        {
#ifdef NV_BENCH_REALTIME_COUNTERS
            Norvane::Test::RealTimeGuard guard;
            rig.Mixer().Process(data);
            allocations += static_cast<uint64_t>(guard.Allocations());
#else
            rig.Mixer().Process(data);
#endif
        }
        const auto t2 = Clock::now();
        directNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bridgeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        // The message thread's share, outside the timed blocks.
        if (++blocks % 8 == 0)
            rig.Data().timerCallback();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["direct_us"] = directNs / n / 1000.0;
    state.counters["bridge_us"] = bridgeNs / n / 1000.0;
    state.counters["ratio"] = directNs > 0 ? bridgeNs / directNs : 0.0;
    state.counters["allocations"] = static_cast<double>(allocations);
}

BENCHMARK(BM_BridgeVsDirect)->Arg(0)->Arg(100)->Arg(1000)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        std::printf("Bridge / engines driven directly, time per %u-frame block (median of repetitions):\n",
                    unsigned(kFrames));
        double allocations = 0;
        for (int events : {0, 100, 1000}) {
            const std::string name = "BM_BridgeVsDirect/" + std::to_string(events);
            if (!report.Has(name))
                continue;
            std::printf("  %d parameter changes and %d MIDI events: %.3f\n", events, events,
                        report.Counter(name, "ratio"));
            allocations += report.Counter(name, "allocations");
        }
        std::printf("Heap allocations in the bridge's blocks: %.0f\n", allocations);
    });
}

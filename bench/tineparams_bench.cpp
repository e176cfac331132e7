// The tine piano's parameter layer and framework processor over the kernel:
// 10,000 SetParameter calls over the host parameters followed by one block,
// against copying the same number of three-word messages ("x_copy"); and the
// framework's own share of one 32-frame block (its ProcessBlock minus the
// kernel's) with one voice and with all 32 voices held.
#include "KelmMappers.h"
#include "ParameterDescriptors.h"
#include "Product2KelmParamMapper.h"
#include "SoftwareAudioKernel.h"
#include "WrapperlibV1Processor.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace Norvane;
using namespace Norvane::Processor;

namespace {

// Also sizes the reference copy: 3 words per call make 30,000 words, or 120,000 bytes.
constexpr uint32_t kCalls = 10000;

// Wires a real kernel, descriptor table and mapper into the framework processor. It holds pointers
// to its own members (data to channels, channels to outputs, mKernel to kernel), so an instance
// must not be copied or moved.
class BenchInstrument : public WrapperlibV1Processor {
  public:
    // Order matters: the kernel is initialised before anything uses its globals, and the table is
    // filled before the mapper receives it.
    BenchInstrument()
    {
        kernel.Initialise();
        kernel.SetSampleRate(48000.0f);
        mCommunicator.kernel = &kernel;
        table.Fill();
        set.Fill(new BrisantKelmMappersFactory(context));
        mapper = std::make_unique<Brisant2KelmParamMapper>(&set, &table, &kernel.Globals());
        mDescriptors = &table;
        mMapper = mapper.get();
        StartKernel(mCommunicator, &kernel);
        mKernel = &kernel;
        // Packs 1 from bit 24 and 32 from bit 17, giving 0x01400000. The memcpy stores the word
        // without relying on the destination's type or alignment.
        const uint32_t header = 1u << 24 | 32u << 17;
        std::memcpy(kernel.Globals().moduleTable.globalBlock + 64, &header, 4);
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        // Must not exceed the 32 floats in each row of outputs.
        data.mNumSamples = 32;
        data.mHeaderV3.mSampleRate = 48000.0f;
        // Runs 320 frames up front, so that work done only in the first blocks stays out of the
        // timings.
        for (int i = 0; i < 10; ++i)
            ProcessBlock(&data);
    }
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool ReceiveKernelMessage(const uint8_t*) override { return true; }
    // Sends note-ons (status 0x91) with no note-offs, one block after each. Keys start at 40 and
    // are distinct, so 32 keys cover 40 to 71; more than 88 would pass the MIDI limit of 127.
    void Hold(int keys)
    {
        for (int key = 0; key < keys; ++key) {
            NorvaneMIDIPacket p;
            p.mStatus = 0x91;
            p.mData1 = static_cast<uint8_t>(40 + key);
            p.mData2 = 100;
            ProcessMidiEvent(&p);
            ProcessBlock(&data);
        }
    }
    void Block() { ProcessBlock(&data); }

    // Members are initialised in this order: context takes the kernel's globals and set takes
    // context, so neither may move above what it uses.
    SoftwareAudioKernel kernel;
    ParameterDescriptors_Brisant table;
    KelmContext context{&kernel.Globals(), &mCommunicator};
    KelmMapperSet set{context};
    std::unique_ptr<Brisant2KelmParamMapper> mapper;
    float outputs[2][32] = {};
    float* channels[2] = {outputs[0], outputs[1]};
    ProcessData_V3 data;
};

// Copies the words twice, into the ring and out again, as a message queue would at the least.
void BM_ReferenceCopy(benchmark::State& state)
{
    std::vector<uint32_t> words(3 * kCalls, 7), ring(3 * kCalls), out(3 * kCalls);
    for (auto _ : state) {
        std::memcpy(ring.data(), words.data(), words.size() * 4);
        std::memcpy(out.data(), ring.data(), words.size() * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_SetParameters(benchmark::State& state)
{
    // Static because the library may call this function several times while choosing an iteration
    // count; the instrument is built once, outside the timed loop.
    static BenchInstrument* p = new BenchInstrument();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCalls; ++i) {
            const uint32_t id = i % 86; // the sound parameters, without panic and bypass
            // Successive calls for one id always differ in value: id 0 gets 0 at i = 0, 0.86 at i
            // = 86 and 0.72 at i = 172.
            p->SetParameter(id, static_cast<float>(i % 100) / 100.0f);
        }
        p->Block();
    }
}

// The framework and kernel variants of a voice count share one instrument, so both run with the
// same held notes and their times can be subtracted. There is one slot for a single voice and one
// for any other count, so a third count needs its own slot.
void BM_Block(benchmark::State& state, int held, bool framework)
{
    static BenchInstrument* instruments[2] = {};
    BenchInstrument*& p = instruments[held == 1 ? 0 : 1];
    if (!p) {
        p = new BenchInstrument();
        p->Hold(held);
    }
    KernelBlockRecord record;
    record.outputs = p->channels;
    record.outputCount = 2;
    record.packets = nullptr;
    for (auto _ : state) {
        if (framework)
            p->Block();
        else
            p->kernel.ProcessBlock(&record, true);
        benchmark::DoNotOptimize(p->outputs[0][0]);
    }
}

// Registers during static initialisation, before main runs. The names must match the strings main
// builds for its lookups; the 0 only gives the constant a value.
const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceCopy", BM_ReferenceCopy);
    benchmark::RegisterBenchmark("Tine/set-parameters", BM_SetParameters);
    benchmark::RegisterBenchmark("Tine/block/1-voice/framework", [](benchmark::State& s) { BM_Block(s, 1, true); });
    benchmark::RegisterBenchmark("Tine/block/1-voice/kernel", [](benchmark::State& s) { BM_Block(s, 1, false); });
    benchmark::RegisterBenchmark("Tine/block/32-voices/framework", [](benchmark::State& s) { BM_Block(s, 32, true); });
    benchmark::RegisterBenchmark("Tine/block/32-voices/kernel", [](benchmark::State& s) { BM_Block(s, 32, false); });
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Tine parameter layer (medians):\n");
        const double set = report.Seconds("Tine/set-parameters");
        std::printf("  10,000 SetParameter and one block: %.3f ms (limit 10 ms)\n", set * 1e3);
        report.PrintRatio("Tine/set-parameters", "ReferenceCopy");
        for (const char* voices : {"1-voice", "32-voices"}) {
            const std::string base = std::string("Tine/block/") + voices;
            // A difference of two separate measurements: 12.5 us with the framework and 11 us
            // without give 1.5 us. Noise can push a small result below zero.
            const double own = report.Seconds(base + "/framework") - report.Seconds(base + "/kernel");
            std::printf("  framework's own cost per block, %s: %.3f us (limit 2 us)\n", voices, own * 1e6);
        }
    });
}

// Bookkeeping of the older generation's kernel, without modules: posting and
// running 100,000 three-word kernel parameter messages in one block, against
// copying the same words ("x_copy"); and the note path of one 32-frame block
// at 48 kHz with one voice and with all 32 voices held, as a share of the
// block's duration on one core ("core_fraction").
#include "KernelBase.h"
#include "SoftwareAudioKernel.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Norvane;

namespace {

constexpr uint32_t kMessages = 100000;
constexpr double kBlockSeconds = 32.0 / 48000.0;

class BenchProgram : public Program {};

class BenchKernel : public KernelBase {
  public:
    explicit BenchKernel(const KernelConfig& config) : KernelBase(config) { Initialise(); }
    void* AllocateOutgoing(uint32_t, uint32_t) override { return nullptr; }
    void EndOfBlockOutgoing() override {}
    void StartOfBlockOutgoing() override {}
    int32_t KernelOperation() override { return 0; }
    void TransportStopHook() override {}
    void TransportContinueHook() override {}
    int32_t DrainMidiInput() override { return 0; }
    Program* CreateProgram() override { return &program; }
    void BlockStartHook() override {}
    void BlockMiddleHook() override {}
    void BlockEndHook() override {}
    int32_t SetUpGlobalModules() override { return 0; }
    void* GlobalModuleAtSlot(uint32_t) override { return nullptr; }
    int32_t HandleMessage(uint32_t word) override
    {
        if (MessageCode(word) != 83)
            return -1;
        const uint32_t number = MessageRing().ReadWord();
        values[number & 63] = MessageRing().ReadWord();
        return 0;
    }
    void SetVoiceMode(uint32_t mode, uint32_t polyphony)
    {
        const uint32_t header = mode << 24 | polyphony << 17;
        std::memcpy(Globals().moduleTable.globalBlock + 64, &header, 4);
    }
    void Block(uint32_t mode)
    {
        bool changed, report, settled;
        StepPartState(changed, report, settled);
        ProcessMessages();
        UpdateNoteVoices(mode, program.notes);
        ProcessMessages();
        StepVoices();
    }
    BenchProgram program;
    uint32_t values[64] = {};
};

std::vector<uint32_t> ParameterWords()
{
    std::vector<uint32_t> words(3 * kMessages);
    for (uint32_t i = 0; i < kMessages; ++i) {
        words[3 * i] = 0x000C01D3;
        words[3 * i + 1] = i & 63;
        words[3 * i + 2] = i;
    }
    return words;
}

void BM_ReferenceCopy(benchmark::State& state)
{
    const std::vector<uint32_t> words = ParameterWords();
    std::vector<uint32_t> ring(words.size()), out(words.size());
    for (auto _ : state) {
        std::memcpy(ring.data(), words.data(), words.size() * 4);
        std::memcpy(out.data(), ring.data(), words.size() * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_ParameterMessages(benchmark::State& state)
{
    // The ring of the larger kernel revision holds the 300,000 words of one block.
    KernelConfig config;
    config.messageRingWords = 0x80000;
    static BenchKernel kernel(config);
    const std::vector<uint32_t> words = ParameterWords();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kMessages; ++i)
            kernel.Post(words.data() + 3 * i, 3);
        kernel.ProcessMessages();
        benchmark::DoNotOptimize(kernel.values);
    }
}

void BM_Notes(benchmark::State& state, int held)
{
    static BenchKernel* kernels[2] = {};
    BenchKernel*& kernel = kernels[held == 1 ? 0 : 1];
    if (!kernel) {
        kernel = new BenchKernel(KernelConfig());
        kernel->SetVoiceMode(1, 32);
        kernel->Record(0).state = 11 | ProgramStateBits::kLoaded | ProgramStateBits::kEnabled;
        for (int key = 0; key < held; ++key) {
            const uint32_t on = MakeMidiWord(18, 0x91, 40 + key, 100);
            kernel->Post(&on, 1);
        }
        kernel->Block(1);
    }
    int block = 0;
    for (auto _ : state) {
        // Every block one held key is released and struck again.
        const uint32_t key = 40 + static_cast<uint32_t>(block++ % held);
        const uint32_t words[2] = {MakeMidiWord(18, 0x81, key, 0), MakeMidiWord(18, 0x91, key, 90)};
        kernel->Post(words, 2);
        kernel->Block(1);
    }
    state.SetItemsProcessed(state.iterations());
}

// A software audio kernel whose program runs without modules.
struct RunningKernel {
    SoftwareAudioKernel kernel;
    float outputs[2][32] = {};
    float* pointers[2] = {outputs[0], outputs[1]};
    KernelMidiPacket packets[4];
    KernelBlockRecord record;
    explicit RunningKernel(int held)
    {
        kernel.Initialise();
        kernel.SetSampleRate(48000.0f);
        const uint32_t header = 1u << 24 | 32u << 17;
        std::memcpy(kernel.Globals().moduleTable.globalBlock + 64, &header, 4);
        record.outputs = pointers;
        record.outputCount = 2;
        record.packets = packets;
        kernel.PostWord(MakeMessage(33, 1));
        for (int i = 0; i < 7; ++i)
            Block();
        kernel.PostWord(MakeMessage(94, 0, 1));
        for (int i = 0; i < 3; ++i)
            Block();
        for (int key = 0; key < held; ++key) {
            Note(0x91, static_cast<uint8_t>(40 + key), 100);
            Block();
        }
    }
    void Note(uint8_t status, uint8_t key, uint8_t velocity)
    {
        KernelMidiPacket& p = packets[record.packetCount++];
        p.type = 18;
        p.status = status;
        p.data1 = key;
        p.data2 = velocity;
    }
    void Block()
    {
        kernel.ProcessBlock(&record, true);
        benchmark::DoNotOptimize(outputs[0][0]);
    }
};

void BM_Block(benchmark::State& state, int held)
{
    static RunningKernel* kernels[2] = {};
    RunningKernel*& run = kernels[held == 0 ? 0 : 1];
    if (!run)
        run = new RunningKernel(held);
    for (auto _ : state)
        run->Block();
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceCopy", BM_ReferenceCopy);
    benchmark::RegisterBenchmark("Kernel/parameter-messages", BM_ParameterMessages);
    benchmark::RegisterBenchmark("Kernel/notes/1-voice", [](benchmark::State& s) { BM_Notes(s, 1); });
    benchmark::RegisterBenchmark("Kernel/notes/32-voices", [](benchmark::State& s) { BM_Notes(s, 32); });
    benchmark::RegisterBenchmark("Kernel/block/no-modules", [](benchmark::State& s) { BM_Block(s, 0); });
    benchmark::RegisterBenchmark("Kernel/block/32-voices", [](benchmark::State& s) { BM_Block(s, 32); });
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        const double messages = report.Seconds("Kernel/parameter-messages");
        std::printf("Kernel bookkeeping (medians):\n");
        std::printf("  100,000 parameter messages posted and run: %.3f ms (limit 5 ms)\n", messages * 1e3);
        report.PrintRatio("Kernel/parameter-messages", "ReferenceCopy");
        for (const char* name :
             {"Kernel/notes/1-voice", "Kernel/notes/32-voices", "Kernel/block/no-modules", "Kernel/block/32-voices"}) {
            const double seconds = report.Seconds(name);
            std::printf("  %-24s %.3f us per block, core_fraction %.5f (limits 5 us, 0.008)\n", name, seconds * 1e6,
                        seconds / kBlockSeconds);
        }
    });
}

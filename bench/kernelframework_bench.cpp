// Bookkeeping of the older generation's kernel, without modules: posting and
// running 100,000 three-word kernel parameter messages in one block, against
// copying the same words ("x_copy"); and the note path of one 32-frame block
// at 48 kHz with one voice and with all 32 voices held, as a share of the
// block's duration on one core ("core_fraction"). Then a program of five
// generic modules per voice (five frequency shifters in a chain, each voice
// feeding its own tone in) with one voice and with all 32 voices sounding.
#include "KernelBase.h"
#include "ModuleTypes.h"
#include "SoftwareAudioKernel.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Norvane;

namespace {

constexpr uint32_t kMessages = 100000;
// 32 / 48000 s is about 666.7 us; a core_fraction is a block's measured time divided by this.
constexpr double kBlockSeconds = 32.0 / 48000.0;

class BenchProgram : public Program {};

// Leaves the hooks empty, so that a block costs only what the base class does for messages, notes
// and voices.
class BenchKernel : public KernelBase {
  public:
    // Initialise is called here and not left to the base constructor: only in this body do virtual
    // calls reach the overrides below, and only now is the program member constructed.
    explicit BenchKernel(const KernelConfig& config) : KernelBase(config) { Initialise(); }
    void* AllocateOutgoing(uint32_t, uint32_t) override { return nullptr; }
    void EndOfBlockOutgoing() override {}
    void StartOfBlockOutgoing() override {}
    int32_t KernelOperation() override { return 0; }
    void TransportStopHook() override {}
    void TransportContinueHook() override {}
    int32_t DrainMidiInput() override { return 0; }
    // Hands out the member itself, so every call yields the same program and its lifetime is the
    // kernel's.
    Program* CreateProgram() override { return &program; }
    void BlockStartHook() override {}
    void BlockMiddleHook() override {}
    void BlockEndHook() override {}
    int32_t SetUpGlobalModules() override { return 0; }
    void* GlobalModuleAtSlot(uint32_t) override { return nullptr; }
    int32_t HandleMessage(uint32_t word) override
    {
        // Other codes are turned down before a word is read, which leaves the ring where it was.
        if (MessageCode(word) != 83)
            return -1;
        const uint32_t number = MessageRing().ReadWord();
        // The number was read first and the value follows it, in the order ParameterWords lays
        // them down. The mask keeps the index inside the 64 entries: a number of 100 would land in
        // entry 36.
        values[number & 63] = MessageRing().ReadWord();
        return 0;
    }
    // Packs the mode from bit 24 and the polyphony from bit 17 into one header word: mode 1 with
    // 32 voices gives 0x01400000. It is copied bytewise into the global block, which avoids any
    // demand on alignment.
    void SetVoiceMode(uint32_t mode, uint32_t polyphony)
    {
        const uint32_t header = mode << 24 | polyphony << 17;
        std::memcpy(Globals().moduleTable.globalBlock + 64, &header, 4);
    }
    // One block's bookkeeping in its fixed order. Messages are run before the notes are handled,
    // and again afterwards so that anything posted meanwhile is dealt with before the voices step.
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

// Lays out each message as header, parameter number, value. The numbers repeat after 64, so
// messages 0 and 64 write the same entry; after a full run entry 31 holds 99999, the last value
// posted.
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

// Copies the 300,000 words twice, once into a ring and once out of it, as posting and reading a
// message also move each word in and out. That is 1.2 MB each way.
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
    // Static, so the kernel is set up once however often the library calls this function.
    static BenchKernel kernel(config);
    const std::vector<uint32_t> words = ParameterWords();
    for (auto _ : state) {
        // Everything is posted before anything is run, so the ring has to hold the whole block's
        // words at once.
        for (uint32_t i = 0; i < kMessages; ++i)
            kernel.Post(words.data() + 3 * i, 3);
        kernel.ProcessMessages();
        benchmark::DoNotOptimize(kernel.values);
    }
}

void BM_Notes(benchmark::State& state, int held)
{
    // One slot for a single held note and one for every other count. A kernel keeps the number of
    // notes it was built with, so the second slot suits only one further value of held.
    static BenchKernel* kernels[2] = {};
    BenchKernel*& kernel = kernels[held == 1 ? 0 : 1];
    if (!kernel) {
        kernel = new BenchKernel(KernelConfig());
        kernel->SetVoiceMode(1, 32);
        // Marks the program as loaded and enabled by writing its record directly, with no load
        // messages involved.
        kernel->Record(0).state = 11 | ProgramStateBits::kLoaded | ProgramStateBits::kEnabled;
        for (int key = 0; key < held; ++key) {
            // Status 0x91 is a MIDI note-on on the second channel. The keys rise from 40, reaching
            // 71 for 32 notes.
            const uint32_t on = MakeMidiWord(18, 0x91, 40 + key, 100);
            kernel->Post(&on, 1);
        }
        // Takes in the first note-ons outside the timed loop.
        kernel->Block(1);
    }
    int block = 0;
    for (auto _ : state) {
        // Every block one held key is released and struck again.
        const uint32_t key = 40 + static_cast<uint32_t>(block++ % held);
        // The release comes before the new strike, so the key is held again when the block ends.
        // With 32 notes the key runs from 40 to 71 and returns to 40 at block 32; with one note it
        // stays at 40.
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
    // The record points at this array and the array at outputs, all inside the object, so a copied
    // object would still write to the original's buffers.
    float* pointers[2] = {outputs[0], outputs[1]};
    // Room for four packets between two blocks. The set-up sends one per block and relies on the
    // kernel having taken it, and reset the count, by the next.
    KernelMidiPacket packets[4];
    KernelBlockRecord record;
    explicit RunningKernel(int held)
    {
        kernel.Initialise();
        kernel.SetSampleRate(48000.0f);
        const uint32_t header = 1u << 24 | 32u << 17;
        // The same header as SetVoiceMode(1, 32) writes, placed before the first block runs.
        std::memcpy(kernel.Globals().moduleTable.globalBlock + 64, &header, 4);
        record.outputs = pointers;
        record.outputCount = 2;
        record.packets = packets;
        // Each set-up message is followed by several blocks, so that its effects are complete
        // before the next message or the first note arrives.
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
    // Only queues the note; it reaches the kernel with the next Block call.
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
        // One call renders 32 frames into outputs, the size both buffers are made for.
        kernel.ProcessBlock(&record, true);
        benchmark::DoNotOptimize(outputs[0][0]);
    }
};

// A voice of five generic modules: frequency shifters in a chain, each one's
// port 0 into the next one's input 0, the first fed by the voice's own tone
// at its key's pitch; the last one's ports 1 and 2 go to the program's output
// pair. The modules, their signals and their connection records are the
// voice's own (the kernel's pools hold 18, 12 and 12 instances, fewer than
// 32 voices of five).
class FiveModuleVoice : public ModularVoice {
  public:
    static constexpr int kModules = 5;

    // Wires the chain once, for the voice's lifetime. The ports and sources are pointers into this
    // same object, so a voice must stay where it was constructed.
    FiveModuleVoice()
    {
        for (int m = 0; m < kModules; ++m) {
            for (int p = 0; p < 3; ++p) {
                items[m][p].flags = SignalItem::kShapeAudio << 16 | 1u;
                shifters[m].ports[p] = &items[m][p];
            }
            // Base shift, dry/wet mix, range mode 0 (no modulation input).
            const float base = 20.0f + 15.0f * static_cast<float>(m), mix = 0.5f;
            // The base shift grows along the chain, 20, 35, 50, 65 and 80, so no two modules have
            // the same settings.
            std::memcpy(blocks[m] + 24, &base, 4);
            std::memcpy(blocks[m] + 28, &mix, 4);
            connections[m] = ModuleConnection::Make(1, 1, 0, 0, 1, 0, 16256, 0, 1);
            // Module 0 listens to the tone, and module m to port 0 of module m - 1.
            sources[m] = m == 0 ? &tone : &items[m - 1][0];
        }
        tone.flags = SignalItem::kShapeAudio << 16 | 1u;
    }

    // Renders the chain in states 5 to 10 only, and not before program and globals are set. The
    // base class's step runs in every case, since it is outside the condition.
    int32_t Process() override
    {
        const uint32_t state = State();
        if (state >= 5 && state <= 10 && program && globals) {
            // A triangle at the key's pitch: the source costs next to nothing.
            const float step = 440.0f * std::exp2((static_cast<float>(Key()) - 69.0f) / 12.0f) * globals->samplePeriod;
            for (int n = 0; n < kKernelBlockFrames; ++n) {
                // The triangle runs from 0.2 at phase 0 through 0 at 0.25 to -0.2 at 0.5 and back.
                // At key 69 the step is 440 / 48000, about 0.0092 of a cycle per frame.
                tone.data[n] = 0.4f * (std::fabs(2.0f * phase - 1.0f) - 0.5f);
                phase += step;
                // One subtraction is enough, because even key 127, at about 12.5 kHz, advances by
                // far less than a whole cycle per frame.
                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
            // Ascending order matters: each module reads what the one before it wrote in this same
            // block. Run backwards, every link would lag by a block.
            for (int m = 0; m < kModules; ++m)
                shifters[m].Process(&connections[m], &sources[m], counts);
            for (int n = 0; n < kKernelBlockFrames; ++n) {
                // Added, not assigned, as all the voices share one program and its output pair.
                program->outputLeft[n] += items[kModules - 1][1].data[n];
                program->outputRight[n] += items[kModules - 1][2].data[n];
            }
        }
        return ModularVoice::Process();
    }

  protected:
    // The modules are members of the voice, so there is nothing to create here and nothing to
    // release later.
    int32_t CreateModules() override { return 0; }
    int32_t InitModules(bool keepState) override
    {
        for (FrequencyShifter& shifter : shifters) {
            // Set before Initialise so that the module can see whether its state is to be kept.
            shifter.stateWord = keepState ? 1u : 0u;
            shifter.Initialise(nullptr, Index(), globals);
        }
        // Assigned after Initialise, so the voice's own parameter blocks are what the modules hold
        // when processing starts.
        for (int m = 0; m < kModules; ++m)
            shifters[m].block = blocks[m];
        // The tone starts afresh even when the modules keep their state.
        phase = 0.0f;
        return 0;
    }
    void ReleaseModules() override {}

  private:
    FrequencyShifter shifters[kModules];
    SignalItem items[kModules][3];
    SignalItem tone;
    // Each row is 64 bytes long, so aligning the array to 16 aligns every module's block as well.
    alignas(16) uint8_t blocks[kModules][64] = {};
    ModuleConnection connections[kModules];
    const SignalItem* sources[kModules] = {};
    // One source at input 0 and none at the other two, which is why a single pointer per module is
    // enough in sources.
    const int32_t counts[3] = {1, 0, 0};
    float phase = 0.0f;
};

class FiveModuleKernel : public SoftwareAudioKernel {
  public:
    // Puts the kernel's own array in place of the usual voices. Each voice gets its program before
    // it is handed over, because Process renders nothing without one.
    void CreateVoices() override
    {
        for (int i = 0; i < kKernelMaxVoices; ++i) {
            voices[i].program = &mProgram;
            SetVoice(static_cast<uint32_t>(i), &voices[i]);
        }
    }
    FiveModuleVoice voices[kKernelMaxVoices];
};

// The running kernel of the five-module voices, with `held` notes sounding.
struct FiveModuleRun {
    FiveModuleKernel kernel;
    float outputs[2][32] = {};
    float* pointers[2] = {outputs[0], outputs[1]};
    KernelMidiPacket packets[4];
    KernelBlockRecord record;
    // Brings the kernel up in the same steps as RunningKernel, then starts the notes one block
    // apart.
    explicit FiveModuleRun(int held)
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
            KernelMidiPacket& p = packets[record.packetCount++];
            p.type = 18;
            p.status = 0x91;
            p.data1 = static_cast<uint8_t>(40 + key);
            p.data2 = 100;
            Block();
        }
        // Further blocks let the last notes get past their start before anything is timed.
        for (int i = 0; i < 8; ++i)
            Block();
    }
    // Counts state 6 alone, which is narrower than the range Process renders: a voice in state 5
    // or 7 costs time but is not counted.
    int Sounding() const
    {
        int n = 0;
        for (const FiveModuleVoice& v : kernel.voices)
            n += v.State() == 6 ? 1 : 0;
        return n;
    }
    void Block()
    {
        kernel.ProcessBlock(&record, true);
        benchmark::DoNotOptimize(outputs[0][0]);
    }
};

void BM_FiveModules(benchmark::State& state, int held)
{
    static FiveModuleRun* runs[2] = {};
    FiveModuleRun*& run = runs[held == 1 ? 0 : 1];
    if (!run)
        run = new FiveModuleRun(held);
    for (auto _ : state)
        run->Block();
    // Read after the loop, so the figure shows whether the voices were still sounding when the
    // timing ended.
    state.counters["sounding_voices"] = run->Sounding();
}

void BM_Block(benchmark::State& state, int held)
{
    static RunningKernel* kernels[2] = {};
    // The split is at 0 held notes here, not at 1 as in the other two, matching the counts 0 and
    // 32 registered below.
    RunningKernel*& run = kernels[held == 0 ? 0 : 1];
    if (!run)
        run = new RunningKernel(held);
    // No notes are sent while timing; the ones struck during set-up are simply left held.
    for (auto _ : state)
        run->Block();
}

// Registration happens while this constant is initialised, ahead of main. The lambdas bind the
// voice count, and the names are the keys by which main looks up the results.
const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceCopy", BM_ReferenceCopy);
    benchmark::RegisterBenchmark("Kernel/parameter-messages", BM_ParameterMessages);
    benchmark::RegisterBenchmark("Kernel/notes/1-voice", [](benchmark::State& s) { BM_Notes(s, 1); });
    benchmark::RegisterBenchmark("Kernel/notes/32-voices", [](benchmark::State& s) { BM_Notes(s, 32); });
    benchmark::RegisterBenchmark("Kernel/block/no-modules", [](benchmark::State& s) { BM_Block(s, 0); });
    benchmark::RegisterBenchmark("Kernel/block/32-voices", [](benchmark::State& s) { BM_Block(s, 32); });
    benchmark::RegisterBenchmark("Kernel/five-modules/1-voice", [](benchmark::State& s) { BM_FiveModules(s, 1); });
    benchmark::RegisterBenchmark("Kernel/five-modules/32-voices", [](benchmark::State& s) { BM_FiveModules(s, 32); });
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        const double messages = report.Seconds("Kernel/parameter-messages");
        std::printf("Kernel bookkeeping (medians):\n");
        // The limits are only printed beside the figures; nothing here compares the two.
        std::printf("  100,000 parameter messages posted and run: %.3f ms (limit 5 ms)\n", messages * 1e3);
        report.PrintRatio("Kernel/parameter-messages", "ReferenceCopy");
        for (const char* name :
             {"Kernel/notes/1-voice", "Kernel/notes/32-voices", "Kernel/block/no-modules", "Kernel/block/32-voices"}) {
            const double seconds = report.Seconds(name);
            // At the limit of 5 us the fraction is 5 / 666.7 = 0.0075, just inside the 0.008
            // printed with it.
            std::printf("  %-24s %.3f us per block, core_fraction %.5f (limits 5 us, 0.008)\n", name, seconds * 1e6,
                        seconds / kBlockSeconds);
        }
        const struct {
            const char* name;
            // A share of the block's duration: 0.0033 is about 2.2 us and 0.05 about 33 us.
            double limit;
        } five[] = {{"Kernel/five-modules/1-voice", 0.0033}, {"Kernel/five-modules/32-voices", 0.05}};
        for (const auto& f : five) {
            const double seconds = report.Seconds(f.name);
            std::printf("  %-30s %.3f us per block, core_fraction %.5f (limit %.4f), %d voices sounding\n", f.name,
                        seconds * 1e6, seconds / kBlockSeconds, f.limit,
                        static_cast<int>(report.Counter(f.name, "sounding_voices")));
        }
    });
}

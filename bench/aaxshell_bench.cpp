// The AAX shell's render path: one 512-frame block with 100 MIDI packets
// through the shell's VST3 fake host into the fixture plug-in (which does
// nothing), against the fixture's process call made directly with the same
// events; the same pair with the product's plug-in and a chord, when its
// bundle is built; and the processor time of the shell's own main-thread
// service while it idles.
#include "AAXTestHost.h"
#include "BenchSummary.h"
#include "MainThreadService.h"
#include "PluginModule.h"
#include "TestOwner.h"
#include "vst3/CFakeHostVST3.h"

#include <benchmark/benchmark.h>

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The event offsets in the fill functions rely on this length: packets sit 5 frames apart and end
// at 99 * 5 = 495, direct events 10 apart and end at 49 * 10 = 490, both inside 512 frames. Raise
// kPackets or shorten the block and the last offsets fall outside it.
constexpr int kFrames = 512;
constexpr int kPackets = 100;

bool Exists(const char* path)
{
    // stat succeeds for a directory as well as a plain file, so a plug-in bundle that is a folder
    // counts as present.
    struct stat st {};
    return ::stat(path, &st) == 0;
}

// 100 packets: notes on and off, controllers and pitch bend, spread over the block.
void FillMidi(Norvane::AAXTest::FakeMidiNode& node, int block)
{
    node.Clear();
    for (int i = 0; i < kPackets; ++i) {
        const uint8_t kinds[4] = {0x90, 0x80, 0xB0, 0xE0};
        // The block number shifts keys and values, so consecutive blocks differ. Keys stay within
        // 36 to 83 and the last byte below 128: packet 50 of block 0 is a controller message (50 %
        // 4 = 2) with data 36 + 2 = 38 and 350 % 128 = 94.
        node.Add(static_cast<uint32_t>(i * 5), kinds[i % 4], static_cast<uint8_t>(36 + (i + block) % 48),
                 static_cast<uint8_t>((i * 7 + block) % 128));
    }
}

void FillEvents(Norvane::Vst3Host::EventList& events)
{
    events.clear();
    // Half of FillMidi's packets are notes, hence 100 / 2 = 50 events here; controllers and pitch
    // bend get no counterpart.
    for (int i = 0; i < kPackets / 2; ++i) {
        Event e{};
        e.type = i % 2 ? Event::kNoteOffEvent : Event::kNoteOnEvent;
        e.sampleOffset = i * 10;
        e.noteOn.pitch = static_cast<int16>(36 + i % 48);
        e.noteOn.velocity = 0.5f;
        events.addEvent(e);
    }
}

// The benchmark library may call this several times while it looks for an iteration count. Each
// call builds its own instance and counts blocks from 0, so a chord run starts with struck keys
// each time.
void ShellBlocks(benchmark::State& state, const char* path, bool chord)
{
    if (!Exists(path)) {
        state.SkipWithError("plug-in not built");
        return;
    }
    Norvane::AAXTest::Instance io;
    auto owner = std::make_unique<TestOwner>(path);
    owner->Initialize(&io.mController);
    io.mPrivate = owner.get();
    IFakeHost* host = owner->GetFakeHost();
    io.mFrames = kFrames;
    int block = 0;
    for (auto _ : state) {
        // Writing the MIDI input is kept off the clock, which leaves the host's Process call as
        // the timed work.
        state.PauseTiming();
        if (chord) {
            io.mMidiIn.Clear();
            // The chord is struck at blocks 0, 100, 200 and so on, with no note-offs; the blocks
            // between carry no MIDI, so they time the sounding notes.
            if (block % 100 == 0)
                for (uint8_t pitch : {48, 60, 64, 67})
                    io.mMidiIn.Add(0, 0x90, pitch, 90);
        } else
            FillMidi(io.mMidiIn, block);
        ++block;
        state.ResumeTiming();
        host->Process(&io.mContext);
    }
    // The owner was given the address of io's controller, so it goes first, while io still exists.
    owner.reset();
}

void DirectBlocks(benchmark::State& state, const char* path, bool chord)
{
    if (!Exists(path)) {
        state.SkipWithError("plug-in not built");
        return;
    }
    // Declared before the other plug-in objects and therefore destroyed after them, so the library
    // outlives what was made from it.
    Norvane::Vst3Host::PluginModule module;
    std::string error;
    PClassInfo info{};
    if (!module.Load(path, error) || module.FindClass(kVstAudioEffectClass, info) < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    HostApplication context;
    void* obj = nullptr;
    module.GetFactory()->createInstance(info.cid, IComponent::iid, &obj);
    auto* component = static_cast<IComponent*>(obj);
    component->initialize(static_cast<FUnknown*>(&context));
    IAudioProcessor* processor = nullptr;
    // A successful queryInterface adds a reference of its own, which is why processor and
    // component are each released at the end.
    component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    component->activateBus(kAudio, kOutput, 0, true);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    processor->setupProcessing(setup);
    processor->setProcessing(true);
    Norvane::Vst3Host::HostProcessData data;
    data.Prepare(*component, 8192);
    Norvane::Vst3Host::EventList events(2048);
    std::vector<std::vector<float>> outputs(34, std::vector<float>(kFrames));
    float* channels[34];
    for (int c = 0; c < 34; ++c)
        channels[c] = outputs[static_cast<size_t>(c)].data();
    ProcessContext processContext{};
    int block = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (chord) {
            events.clear();
            if (block % 100 == 0)
                for (int16 pitch : {48, 60, 64, 67}) {
                    Event e{};
                    e.type = Event::kNoteOnEvent;
                    e.noteOn.pitch = pitch;
                    // Matches velocity 90 of the shell's chord on VST3's 0 to 1 scale, about
                    // 0.709. The noteId of -1 means that the note carries no identifier.
                    e.noteOn.velocity = 90 / 127.f;
                    e.noteOn.noteId = -1;
                    events.addEvent(e);
                }
        } else
            FillEvents(events);
        ++block;
        state.ResumeTiming();
        // Handing over the buffers and events stays inside the timed part, so the direct figure
        // includes this small set-up as well as the process call.
        data.AssignOutputs(channels, 34, kFrames);
        data.inputEvents = &events;
        data.processContext = &processContext;
        processor->process(data);
    }
    // Teardown runs backwards through the set-up: processing stops, the extra interface goes, and
    // terminate comes before the component's last release.
    processor->setProcessing(false);
    processor->release();
    component->terminate();
    component->release();
}

void BM_ShellBlock100Packets(benchmark::State& state)
{
    ::setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
    ::unsetenv("PV_VST3_FIXTURE_LOG");
    // The variables are set before the plug-in is loaded, so they are in place however early the
    // fixture reads them.
    ShellBlocks(state, PV_VST3_FIXTURE_BUNDLE, false);
}
BENCHMARK(BM_ShellBlock100Packets);

void BM_ReferenceFixtureDirect(benchmark::State& state)
{
    ::setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
    DirectBlocks(state, PV_VST3_FIXTURE_BUNDLE, false);
}
BENCHMARK(BM_ReferenceFixtureDirect);

void BM_ShellProductChord(benchmark::State& state)
{
    ShellBlocks(state, PV_PRODUCT_BUNDLE, true);
}
BENCHMARK(BM_ShellProductChord);

void BM_ReferenceProductDirect(benchmark::State& state)
{
    DirectBlocks(state, PV_PRODUCT_BUNDLE, true);
}
BENCHMARK(BM_ReferenceProductDirect);

// The shell library's render callback over 8 instances of the fixture in one
// call, as the AAX host makes it: the time per instance.
void BM_ShellRender8Instances(benchmark::State& state)
{
    ::setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
    ::setenv("PV_VST3_FIXTURE_VENDOR", "Norvane", 1);
    ::unsetenv("PV_VST3_FIXTURE_LOG");
    Norvane::AAXTest::AAXTestHost host;
    std::string error;
    if (!host.Load(PV_AAX_FIXTURE_SHELL, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr int kInstances = 8;
    std::vector<std::unique_ptr<Norvane::AAXTest::Instance>> instances;
    void* contexts[kInstances];
    for (int i = 0; i < kInstances; ++i) {
        // Each instance lives on the heap behind its own pointer, so the context addresses stored
        // below stay valid when the vector grows.
        instances.push_back(host.CreateInstance());
        instances.back()->mFrames = kFrames;
        contexts[i] = &instances.back()->mContext;
    }
    const AAX_CProcessProc render = host.Component()->GetProcessProc();
    for (auto _ : state)
        render(contexts, contexts + kInstances);
    state.SetItemsProcessed(state.iterations() * kInstances);
    // Instances are handed back before the library that rendered them is unloaded.
    for (auto& instance : instances)
        host.DestroyInstance(instance);
    host.Unload();
    ::unsetenv("PV_VST3_FIXTURE_VENDOR");
}
BENCHMARK(BM_ShellRender8Instances);

// The own thread with one instance's timer and nothing to do: the process's
// processor time over two seconds of wall time, as a share of one core.
double IdleServicePercent()
{
    auto& service = Norvane::AAXShell::MainThreadService::Instance();
    service.AddUser();
    // Gives the service time to start, so that its start-up cost stays out of the measured span.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    timespec a{}, b{};
    // This clock adds up all threads of the process. The calling thread sleeps meanwhile, so what
    // accrues comes almost wholly from the others.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    // The wall time is measured since a sleep can overrun its two seconds.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    service.RemoveUser();
    // The nanosecond difference may be negative and still add up: from 1.9 s to 2.1 s gives 1 -
    // 0.8 = 0.2 s.
    const double cpu = double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
    return 100.0 * cpu / wall;
}

} // namespace

int main(int argc, char** argv)
{
    // The names looked up in the report must match the registered function names; renaming a
    // benchmark means changing its string here too.
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        const double shell = report.Seconds("BM_ShellBlock100Packets");
        const double direct = report.Seconds("BM_ReferenceFixtureDirect");
        std::printf("Ratios (time per block of %d frames):\n", kFrames);
        report.PrintRatio("BM_ShellBlock100Packets", "BM_ReferenceFixtureDirect");
        std::printf("shell per block with %d packets, without the plug-in's process: %.2f us (limit 50)\n", kPackets,
                    (shell - direct) * 1e6);
        const double product = report.Seconds("BM_ShellProductChord");
        const double productDirect = report.Seconds("BM_ReferenceProductDirect");
        // The product pair is skipped when its bundle is absent, so its lines are printed only if
        // both times are above zero.
        if (product > 0 && productDirect > 0) {
            report.PrintRatio("BM_ShellProductChord", "BM_ReferenceProductDirect");
            std::printf("product's time grows by %.2f %% inside the shell (limit 2)\n",
                        100.0 * (product / productDirect - 1.0));
        }
        std::printf("render callback per instance over 8 fixture instances, %d frames: %.2f us (limit 20)\n", kFrames,
                    report.Seconds("BM_ShellRender8Instances") / 8.0 * 1e6);
        // The idle measurement runs here, in the summary, so that no benchmark's work adds to the
        // process's clock. It holds up the output for about 2.1 seconds.
        std::printf("own main-thread service idling: %.3f %% of one core (limit 0.5)\n", IdleServicePercent());
    });
}

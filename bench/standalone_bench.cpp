// The standalone program's audio streamer: one 512-frame block with 50 MIDI
// events into the fixture plug-in (which does nothing), against the fixture's
// process call made directly with the same events, in the same run; the
// product's plug-in holding a chord, through the device manager's callback
// and the streamer (as the program runs it) and directly; and
// the program's whole start-up and shut-down with "--valgrind-test" (needs
// an X server: run under xvfb-run); a device change on scripted devices with
// its DISCONNECT and RECONNECT.
#include "BenchSummary.h"
#include "HostIOManager.h"
#include "HostStreamer.h"
#include "ScriptedAudioDevice.h"
#include "PluginModule.h"
#include "Vst3Plugin.h"
#include "Vst3PluginLoader.h"

#include <benchmark/benchmark.h>

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace Norvane::Standalone;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One block size for the streamer, the scripted card and the direct calls, so the times per block
// compare like with like: 512 frames at 48 kHz last about 10.7 ms.
constexpr int kFrames = 512;

// Holds the fixture's library, the host context and the plug-in together. The destructor deletes
// the plug-in first; the members then go in reverse order, so the library is released last, after
// everything that came from it.
struct Hosted {
    Norvane::Vst3Host::PluginModule mModule;
    HostApplication mHost;
    Vst3Plugin* mPlugin = nullptr;
    std::string mError;

    // Call once per object. The environment is set before the library loads, so it is in place
    // when the fixture's code first runs; it stays set for this process and is inherited by the
    // programs it starts.
    bool Load()
    {
        ::setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
        ::unsetenv("PV_VST3_FIXTURE_LOG");
        PClassInfo info{};
        // The class is looked up only after a successful load, and a negative index means that it
        // was not found. Either failure leaves mPlugin null.
        if (!mModule.Load(PV_VST3_FIXTURE_BUNDLE, mError) || mModule.FindClass(kVstAudioEffectClass, info) < 0)
            return false;
        // The plug-in is given a pointer to mHost, which therefore has to live as long as the
        // plug-in does.
        mPlugin = new Vst3Plugin(
            std::make_unique<Vst3PluginLoader>(mModule.GetFactory(), info, static_cast<FUnknown*>(&mHost)));
        mPlugin->InitController();
        return true;
    }
    // After a failed Load the pointer is still null and the delete does nothing.
    ~Hosted() { delete mPlugin; }
};

void BM_StreamerBlock50Events(benchmark::State& state)
{
    Hosted hosted;
    if (!hosted.Load()) {
        state.SkipWithError(hosted.mError.c_str());
        return;
    }
    HostStreamer streamer;
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.sampleRate = 48000.0;
    setup.bufferSize = kFrames;
    streamer.SetDeviceSetup(setup);
    // The device setup and the plug-in are in place before CONNECT is posted. No audio device runs
    // here, so this thread handles the command itself.
    streamer.SetPendingPlugin(hosted.mPlugin);
    streamer.PostCommand(HostStreamer::CONNECT);
    streamer.HandleCommands();
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    juce::AudioIODeviceCallbackContext context{};
    int note = 0;
    for (auto _ : state) {
        // Building and queuing the 50 messages stays out of the measured time; only the callback
        // is timed.
        state.PauseTiming();
        for (int i = 0; i < 50; ++i) {
            // The keys cycle through 30 to 89, and the count carries on between blocks: the first
            // block sends 30 to 79, the second starts at 80.
            auto message = juce::MidiMessage::noteOn(1, 30 + (note++ % 60), 0.5f);
            // The stamp is the current high-resolution clock in seconds, converted from
            // milliseconds.
            message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
            streamer.handleIncomingMidiMessage(nullptr, message);
        }
        state.ResumeTiming();
        streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, kFrames, context);
    }
    // The plug-in is disconnected while it and the streamer both still exist; the streamer is then
    // destroyed before the plug-in.
    streamer.PostCommand(HostStreamer::DISCONNECT);
    streamer.HandleCommands();
}
BENCHMARK(BM_StreamerBlock50Events);

// The plug-in's own share: its process call with 50 events, no streamer.
void BM_ReferenceDirectProcess(benchmark::State& state)
{
    Hosted hosted;
    if (!hosted.Load()) {
        state.SkipWithError(hosted.mError.c_str());
        return;
    }
    IAudioProcessor* processor = nullptr;
    // The query adds a reference to the component, which the release at the end gives back.
    hosted.mPlugin->GetComponent()->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
    // The processing setup is made while the component is still inactive, as VST3 requires.
    processor->setupProcessing(setup);
    hosted.mPlugin->GetComponent()->setActive(true);
    Norvane::Vst3Host::HostProcessData data;
    data.Prepare(*hosted.mPlugin->GetComponent(), kFrames);
    Norvane::Vst3Host::EventList events(50);
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    for (auto _ : state) {
        // Without the clear, each block would add 50 events to those of the block before. The
        // refill is part of the measured time here.
        events.clear();
        Event e{};
        e.type = Event::kNoteOnEvent;
        for (int i = 0; i < 50; ++i) {
            // Offsets run from 0 to 490 in rising order, all within the 512 frames. The other
            // fields of the event keep their zeros.
            e.sampleOffset = i * 10;
            events.addEvent(e);
        }
        data.AssignOutputs(channels, 2, kFrames);
        data.inputEvents = &events;
        processor->process(data);
    }
    hosted.mPlugin->GetComponent()->setActive(false);
    processor->release();
}
BENCHMARK(BM_ReferenceDirectProcess);

// The product's plug-in, one instance per benchmark from one loaded library.
struct Product {
    static Norvane::Vst3Host::PluginModule& Module()
    {
        // Created at first use and kept until the process exits, so the library stays loaded
        // between the benchmarks and outlives each plug-in made from it.
        static Norvane::Vst3Host::PluginModule module;
        return module;
    }
    HostApplication mHost;
    Vst3Plugin* mPlugin = nullptr;
    std::string mError;

    bool Load()
    {
        // Checked first, so that without a display the benchmark is skipped with a message before
        // the product's library is loaded.
        if (!std::getenv("DISPLAY")) {
            mError = "needs an X server (run under xvfb-run)";
            return false;
        }
        PClassInfo info{};
        // Loads only while the module has no factory yet; a later instance goes straight to the
        // class lookup.
        if (!Module().GetFactory() && !Module().Load(PV_PRODUCT_BUNDLE, mError))
            return false;
        if (Module().FindClass(kVstAudioEffectClass, info) < 0) {
            mError = "no audio class";
            return false;
        }
        mPlugin = new Vst3Plugin(
            std::make_unique<Vst3PluginLoader>(Module().GetFactory(), info, static_cast<FUnknown*>(&mHost)));
        mPlugin->InitController();
        return true;
    }
    ~Product() { delete mPlugin; }
};

// Both product benchmarks start these six keys and send no note-off, so the chord is still held
// while the blocks are timed.
constexpr int kChord[] = {48, 55, 60, 64, 67, 72};

// The product's blocks as the program runs them: a scripted device's blocks
// through the JUCE device manager's callback into the streamer, a held chord.
void BM_ProductThroughTheHost(benchmark::State& state)
{
    // Declared first, so that JUCE is shut down only after the manager and the plug-in are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    Product product;
    if (!product.Load()) {
        state.SkipWithError(product.mError.c_str());
        return;
    }
    StandaloneTest::ScriptedDeviceSpec card;
    // With a single rate and a single size on offer, the default start has only 48 kHz and 512
    // frames to choose, the same as in the direct reference.
    card.mRates = {48000.0};
    card.mDefaultRate = 48000.0;
    card.mSizes = {kFrames};
    card.mDefaultSize = kFrames;
    HostIOManager::DeviceTypes types;
    types.push_back(std::make_unique<StandaloneTest::ScriptedDeviceType>(
        "Scripted", StandaloneTest::ScriptedDevices{{"Card", card}}));
    HostIOManager manager(nullptr, product.mPlugin, nullptr, std::move(types),
                          std::make_unique<StandaloneTest::ScriptedMidiPorts>(juce::StringArray{}));
    // A failed start and a device of another type both end as null, so one check covers them.
    auto* device =
        manager.StartDefault()
            ? dynamic_cast<StandaloneTest::ScriptedDevice*>(manager.GetAudioDeviceManager().getCurrentAudioDevice())
            : nullptr;
    if (!device) {
        state.SkipWithError("the scripted device did not open");
        return;
    }
    manager.ConnectPlugin();
    device->Pump(kFrames); // hands CONNECT over
    HostStreamer& streamer = manager.GetStreamer();
    // Tested only after the pumped block, since the connection is made when the streamer handles
    // CONNECT in its callback.
    if (!streamer.IsConnected()) {
        state.SkipWithError("the product did not connect");
        return;
    }
    // One time stamp for all six notes, so that they belong to the same moment.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (const int key : kChord)
        streamer.handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, key, 0.7f).withTimeStamp(now));
    // 20 blocks, about 213 ms of sound, pass untimed, so the start of the chord is not part of the
    // measurement.
    for (int i = 0; i < 20; ++i)
        device->Pump(kFrames);
    for (auto _ : state)
        device->Pump(kFrames);
}
BENCHMARK(BM_ProductThroughTheHost)->MinTime(1.0);

// The same chord, the product's process call made directly.
void BM_ReferenceProductDirect(benchmark::State& state)
{
    Product product;
    if (!product.Load()) {
        state.SkipWithError(product.mError.c_str());
        return;
    }
    IComponent* component = product.mPlugin->GetComponent();
    IAudioProcessor* processor = nullptr;
    component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(true);
    // Processing is switched on after activation and switched off before deactivation at the end,
    // the order VST3 prescribes.
    processor->setProcessing(true);
    Norvane::Vst3Host::HostProcessData data;
    data.Prepare(*component, kFrames);
    Norvane::Vst3Host::EventList events(50);
    ProcessContext context{};
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    // The flag tells the plug-in that the tempo field holds a value. The context is not advanced
    // between blocks.
    context.state = ProcessContext::kTempoValid;
    data.processContext = &context;
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    // The chord is queued once, at sample offset 0 of the first block.
    for (const int key : kChord) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<int16>(key);
        e.noteOn.velocity = 0.7f;
        events.addEvent(e);
    }
    // The list is emptied after the call, so only the first block delivers the note-ons and the
    // later ones carry the held chord without events.
    auto block = [&] {
        data.AssignOutputs(channels, 2, kFrames);
        data.inputEvents = &events;
        processor->process(data);
        events.clear();
    };
    for (int i = 0; i < 20; ++i)
        block();
    for (auto _ : state)
        block();
    processor->setProcessing(false);
    component->setActive(false);
    processor->release();
}
BENCHMARK(BM_ReferenceProductDirect)->MinTime(1.0);

// The program from its start to its end: "--valgrind-test" quits at once.
void BM_ProgramStartUpValgrindTest(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return;
    }
    const auto root = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-start-%%%%");
    boost::filesystem::create_directories(root);
    // The variable is set for the started program only, and the quotes keep paths with spaces
    // whole. The two macros must be string literals, as they are joined to their neighbours at
    // compile time.
    const std::string command = "POLYVAULT_PROGRAMDATA='" + root.string() + "' '" PV_STANDALONE_PROGRAM
                                "' --valgrind-test --plugin-path '" PV_VST3_FIXTURE_BUNDLE "' > /dev/null 2>&1";
    for (auto _ : state) {
        // The call returns only when the program has ended, so the time includes the shell that
        // starts it.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the program failed");
            // Leaves the loop rather than the function, so that the temporary directory is still
            // removed.
            break;
        }
    }
    boost::system::error_code ec;
    // With the error code, a failed removal does not throw.
    boost::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_ProgramStartUpValgrindTest)->Iterations(1)->Unit(benchmark::kMillisecond);

// One buffer-size change and one output-device change on scripted devices,
// each bracketed by DISCONNECT and RECONNECT, which are then handled as the
// audio thread handles them.
void BM_DeviceChangeScripted(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HostIOManager::DeviceTypes types;
    types.push_back(std::make_unique<StandaloneTest::ScriptedDeviceType>(
        "Scripted", StandaloneTest::ScriptedDevices{{"Card A", {}}, {"Card B", {}}}));
    HostIOManager manager(nullptr, nullptr, nullptr, std::move(types),
                          std::make_unique<StandaloneTest::ScriptedMidiPorts>(juce::StringArray{}));
    if (!manager.StartDefault()) {
        state.SkipWithError("the scripted device did not open");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        // The flag alternates, so each pass asks for settings other than those of the last: 128
        // frames and Card B, then 256 frames and Card A.
        flip = !flip;
        benchmark::DoNotOptimize(manager.SetNewBufferSize(flip ? 128 : 256));
        benchmark::DoNotOptimize(manager.SetDeviceOutput(flip ? "Card B" : "Card A"));
        manager.GetStreamer().HandleCommands();
    }
}
BENCHMARK(BM_DeviceChangeScripted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The product's own files go to a data root of the run's.
    if (!std::getenv("POLYVAULT_PROGRAMDATA")) {
        // Used only if the caller set no data root. It is done before the benchmarks run, so the
        // product's library loads with the variable in place; the start-up benchmark gives its
        // program a root of its own.
        static const std::string root =
            (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-bench-%%%%")).string();
        ::setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1);
    }
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per block of %d frames with 50 events):\n", kFrames);
        report.PrintRatio("BM_StreamerBlock50Events", "BM_ReferenceDirectProcess");
        std::printf("BM_StreamerBlock50Events: %.2f us per block\n", report.Seconds("BM_StreamerBlock50Events") * 1e6);
        // Without a positive reference time, the line is left out and nothing is divided by zero.
        if (report.Seconds("BM_ReferenceProductDirect") > 0.0) {
            // For example, 102 us through the host against 100 us directly is 1.02 - 1, printed as
            // +2.00 %. The limits here are text in the printout; this function does not compare
            // against them.
            const double added =
                report.Seconds("BM_ProductThroughTheHost") / report.Seconds("BM_ReferenceProductDirect") - 1.0;
            std::printf("The host's share over the product's block: %+.2f %% (limit 2 %%)\n", added * 100.0);
        }
        std::printf("BM_DeviceChangeScripted: %.3f ms for two device changes (limit 500 ms each)\n",
                    report.Seconds("BM_DeviceChangeScripted") * 1e3);
        std::printf("BM_ProgramStartUpValgrindTest: %.3f s from start to end (limit 3 s)\n",
                    report.Seconds("BM_ProgramStartUpValgrindTest"));
    });
}

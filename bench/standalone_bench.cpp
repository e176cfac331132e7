// The standalone program's audio streamer: one 512-frame block with 50 MIDI
// events into the fixture plug-in (which does nothing), against the fixture's
// process call made directly with the same events, in the same run.
#include "BenchSummary.h"
#include "HostStreamer.h"
#include "PluginModule.h"
#include "Vst3Plugin.h"
#include "Vst3PluginLoader.h"

#include <benchmark/benchmark.h>

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Norvane::Standalone;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kFrames = 512;

struct Hosted {
    Norvane::Vst3Host::PluginModule mModule;
    HostApplication mHost;
    Vst3Plugin* mPlugin = nullptr;
    std::string mError;

    bool Load()
    {
        ::setenv("PV_VST3_FIXTURE_VARIANT", "quiet", 1);
        ::unsetenv("PV_VST3_FIXTURE_LOG");
        PClassInfo info{};
        if (!mModule.Load(PV_VST3_FIXTURE_BUNDLE, mError) || mModule.FindClass(kVstAudioEffectClass, info) < 0)
            return false;
        mPlugin = new Vst3Plugin(
            std::make_unique<Vst3PluginLoader>(mModule.GetFactory(), info, static_cast<FUnknown*>(&mHost)));
        mPlugin->InitController();
        return true;
    }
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
    streamer.SetPendingPlugin(hosted.mPlugin);
    streamer.PostCommand(HostStreamer::CONNECT);
    streamer.HandleCommands();
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    juce::AudioIODeviceCallbackContext context{};
    int note = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 50; ++i) {
            auto message = juce::MidiMessage::noteOn(1, 30 + (note++ % 60), 0.5f);
            message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
            streamer.handleIncomingMidiMessage(nullptr, message);
        }
        state.ResumeTiming();
        streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, kFrames, context);
    }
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
    hosted.mPlugin->GetComponent()->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
    processor->setupProcessing(setup);
    hosted.mPlugin->GetComponent()->setActive(true);
    Norvane::Vst3Host::HostProcessData data;
    data.Prepare(*hosted.mPlugin->GetComponent(), kFrames);
    Norvane::Vst3Host::EventList events(50);
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    for (auto _ : state) {
        events.clear();
        Event e{};
        e.type = Event::kNoteOnEvent;
        for (int i = 0; i < 50; ++i) {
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

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per block of %d frames with 50 events):\n", kFrames);
        report.PrintRatio("BM_StreamerBlock50Events", "BM_ReferenceDirectProcess");
        std::printf("BM_StreamerBlock50Events: %.2f us per block\n", report.Seconds("BM_StreamerBlock50Events") * 1e6);
    });
}

// The product's own plug-in bundle hosted the way the standalone program
// hosts it: loaded, connected, one block processed, its state saved and
// restored.
#include "HostStreamer.h"
#include "StandaloneSupport.h"

#include <gtest/gtest.h>

#include "ControllerRound.h"

#include <cmath>
#include <iostream>
#include <memory>

using namespace Norvane::Standalone;
using namespace Steinberg;
using StandaloneTest::FixtureEnv;
using StandaloneTest::LoadedLibrary;

// Runs twice over the same state files: the first run starts without them and saves, the second
// restores what the first wrote and has to save the same processor bytes. The controller's state
// is checked for being non-empty, not for equality.
TEST(ProductBundle, LoadsConnectsProcessesAndRoundTripsItsState)
{
    if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
        GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
    FixtureEnv env(""); // only for its clean state files
    LoadedLibrary library;
    ASSERT_TRUE(library.Load(PV_PRODUCT_BUNDLE)) << library.mError;

    std::string savedProcessor, savedController;
    for (int run = 0; run < 2; ++run) {
        auto* plugin = new Vst3Plugin(library.MakeLoader());
        ASSERT_NE(plugin->GetComponent(), nullptr);
        ASSERT_NE(plugin->GetController(), nullptr);
        EXPECT_TRUE(plugin->InitController());
        {
            // The inner scope ends the streamer before the instance is deleted, since it has been
            // handed a plain pointer to it.
            HostStreamer streamer;
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = "Test Device";
            setup.sampleRate = 48000.0;
            setup.bufferSize = 512;
            // The setup describes a device that is never opened. It is given before CONNECT so
            // that sample rate and block size are known when the plug-in is connected.
            streamer.SetDeviceSetup(setup);
            streamer.SetPendingPlugin(plugin);
            streamer.PostCommand(HostStreamer::CONNECT);
            // Commands are queued and carried out by this call, on the test's own thread, so the
            // connection can be checked right after it.
            streamer.HandleCommands();
            EXPECT_TRUE(streamer.IsConnected());
            std::vector<float> left(512, 0.25f), right(512, 0.25f);
            float* channels[2] = {left.data(), right.data()};
            juce::AudioIODeviceCallbackContext context{};
            // The test takes the part of the audio device: no inputs, two outputs and one block of
            // 512 frames, the size announced in the setup.
            streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, 512, context);
            for (const float sample : left)
                ASSERT_TRUE(std::isfinite(sample));
            streamer.PostCommand(HostStreamer::DISCONNECT);
            streamer.HandleCommands();
            // Processing is stopped before the component is deactivated, the order VST3 asks for,
            // and both happen before the delete.
            if (Vst::IComponent* component = plugin->GetComponent()) {
                Vst::IAudioProcessor* processor = nullptr;
                if (component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) ==
                        kResultOk &&
                    processor) {
                    processor->setProcessing(false);
                    // The query has added a reference; without this release the component would
                    // outlive the instance.
                    processor->release();
                }
                component->setActive(false);
            }
        }
        delete plugin;
        // Can be read only now, because the delete above is what writes the files.
        const std::string processor = StandaloneTest::ReadFile(FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile));
        const std::string controller =
            StandaloneTest::ReadFile(FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile));
        EXPECT_FALSE(processor.empty());
        EXPECT_FALSE(controller.empty());
        if (run == 0) {
            savedProcessor = processor;
            savedController = controller;
        } else {
            // Restored from the files and saved again: the same processor state.
            EXPECT_EQ(processor, savedProcessor);
        }
    }
}

namespace {

using Norvane::Test::ControllerCase;

class StandaloneControllers : public ::testing::TestWithParam<ControllerCase> {};

} // namespace

// The player's controllers from a MIDI input of the standalone program (the
// streamer's MIDI callback, as a port's thread calls it): pitch bend, the
// sustain pedal and all notes off reach one preset of each instrument
// through the controller's MIDI mapping.
TEST_P(StandaloneControllers, PitchBendSustainAndAllNotesOffFromAMidiPort)
{
    if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
        GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
    const ControllerCase& c = GetParam();
    FixtureEnv env("");
    const Norvane::Test::FeaturedPresetScope featured(PV_PRODUCT_BUNDLE, c.mListed);
    ASSERT_TRUE(featured.Ok());
    LoadedLibrary library;
    ASSERT_TRUE(library.Load(PV_PRODUCT_BUNDLE)) << library.mError;
    // Declared after the library and before the streamer. Locals go in reverse order, so the
    // streamer goes first, then the instance, then the library whose code the instance runs.
    auto plugin = std::make_unique<Vst3Plugin>(library.MakeLoader());
    ASSERT_TRUE(plugin->InitController());
    constexpr double kRate = 48000.0;
    constexpr int kFrames = 256;
    HostStreamer streamer;
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Test Device";
    setup.sampleRate = kRate;
    setup.bufferSize = kFrames;
    streamer.SetDeviceSetup(setup);
    streamer.SetPendingPlugin(plugin.get());
    streamer.PostCommand(HostStreamer::CONNECT);
    streamer.HandleCommands();
    ASSERT_TRUE(streamer.IsConnected());

    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    juce::AudioIODeviceCallbackContext context{};
    // Stands in for both the MIDI port and the audio device. All messages of a call are handed
    // over before its first block, so they take effect at its start. The left channel alone is
    // returned.
    const Norvane::Test::RenderWithMidi render = [&](int frames,
                                                     const std::vector<Norvane::Test::MidiMessage>& messages) {
        for (const Norvane::Test::MidiMessage& m : messages) {
            // Juce's millisecond clock turned into seconds, the unit of a message's time stamp.
            juce::MidiMessage message(m.mBytes.data(), static_cast<int>(m.mBytes.size()),
                                      juce::Time::getMillisecondCounterHiRes() * 0.001);
            streamer.handleIncomingMidiMessage(nullptr, message);
        }
        std::vector<float> out;
        // Whole blocks are rendered and the surplus is cut off afterwards: 1000 frames take four
        // blocks, 1024 frames, of which the last 24 are dropped. The plug-in has still moved on by
        // 1024.
        for (int done = 0; done < frames; done += kFrames) {
            streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, kFrames, context);
            out.insert(out.end(), left.begin(), left.end());
        }
        out.resize(static_cast<size_t>(frames));
        return out;
    };
    Norvane::Test::PlayInRealTime(render, kRate, kFrames, 1.5);
    Norvane::Test::ControllerRound round(render, kRate, 57, c.mRelease);
    const Norvane::Test::ControllerRoundFigures f = round.Play(c.mRangeCents);
    // Printed before the check, so the figures can be read for a passing preset too.
    std::cout << c.mListed << ": " << f.Text() << std::endl;
    // The faults come back as text, so an empty string is a pass and a failure prints what was
    // wrong.
    EXPECT_EQ(Norvane::Test::ControllerRoundFaults(c, f), "");

    // Disconnected while the instance is still alive; the unique_ptr destroys it at the end of the
    // test.
    streamer.PostCommand(HostStreamer::DISCONNECT);
    streamer.HandleCommands();
    if (Vst::IComponent* component = plugin->GetComponent()) {
        Vst::IAudioProcessor* processor = nullptr;
        if (component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) == kResultOk &&
            processor) {
            processor->setProcessing(false);
            processor->release();
        }
        component->setActive(false);
    }
}

// GoogleTest needs each generated name to be unique and made of letters, digits and underscores,
// so the name function has to turn a preset's name into that form.
INSTANTIATE_TEST_SUITE_P(OnePresetPerInstrument, StandaloneControllers,
                         ::testing::ValuesIn(Norvane::Test::OnePresetPerInstrument()),
                         [](const ::testing::TestParamInfo<ControllerCase>& info) {
                             return Norvane::Test::ControllerCaseName(info.param);
                         });

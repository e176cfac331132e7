// The product's own plug-in bundle hosted the way the standalone program
// hosts it: loaded, connected, one block processed, its state saved and
// restored.
#include "HostStreamer.h"
#include "StandaloneSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::Standalone;
using namespace Steinberg;
using StandaloneTest::FixtureEnv;
using StandaloneTest::LoadedLibrary;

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
            HostStreamer streamer;
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = "Test Device";
            setup.sampleRate = 48000.0;
            setup.bufferSize = 512;
            streamer.SetDeviceSetup(setup);
            streamer.SetPendingPlugin(plugin);
            streamer.PostCommand(HostStreamer::CONNECT);
            streamer.HandleCommands();
            EXPECT_TRUE(streamer.IsConnected());
            std::vector<float> left(512, 0.25f), right(512, 0.25f);
            float* channels[2] = {left.data(), right.data()};
            juce::AudioIODeviceCallbackContext context{};
            streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, 512, context);
            for (const float sample : left)
                ASSERT_TRUE(std::isfinite(sample));
            streamer.PostCommand(HostStreamer::DISCONNECT);
            streamer.HandleCommands();
            if (Vst::IComponent* component = plugin->GetComponent()) {
                Vst::IAudioProcessor* processor = nullptr;
                if (component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) ==
                        kResultOk &&
                    processor) {
                    processor->setProcessing(false);
                    processor->release();
                }
                component->setActive(false);
            }
        }
        delete plugin;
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

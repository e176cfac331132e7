// The hosted plug-in's connection through the JUCE device manager, on
// scripted devices whose blocks the test runs as their audio thread would:
// a plug-in that no device could take at start-up is connected by the first
// change that opens one, and a connected one is reconnected, at the new
// device's rate, after every change, including one that left no device for
// a while (its commands drained as the settings panel drains them).
#include "HostIOManager.h"
#include "LogCapture.h"
#include "ScriptedAudioDevice.h"
#include "StandaloneSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Norvane::Standalone;
using StandaloneTest::FixtureEnv;
using StandaloneTest::Joined;
using StandaloneTest::LoadedLibrary;
using StandaloneTest::ScriptedDevice;
using StandaloneTest::ScriptedDevices;
using StandaloneTest::ScriptedDeviceSpec;
using StandaloneTest::ScriptedDeviceType;
using StandaloneTest::ScriptedMidiPorts;

namespace {

// The fixture plug-in with the program's device manager over scripted types.
class ConnectionRig {
  public:
    ConnectionRig(const ScriptedDevices& first, const ScriptedDevices& second)
    {
        if (!mLibrary.Load())
            return;
        mPlugin = new Vst3Plugin(mLibrary.MakeLoader());
        HostIOManager::DeviceTypes types;
        types.push_back(std::make_unique<ScriptedDeviceType>("Scripted", first));
        if (!second.empty())
            types.push_back(std::make_unique<ScriptedDeviceType>("Second", second));
        mManager = std::make_unique<HostIOManager>(nullptr, mPlugin, nullptr, std::move(types),
                                                   std::make_unique<ScriptedMidiPorts>(juce::StringArray{}));
    }
    ~ConnectionRig()
    {
        // The program's order: the device manager, then the plug-in.
        mManager.reset();
        delete mPlugin;
    }
    // The host's start-up: the devices, CONNECT only when one opened, then the controller.
    bool Start()
    {
        const bool opened = mManager->StartDefault();
        if (opened)
            mManager->ConnectPlugin();
        mPlugin->InitController();
        return opened;
    }
    ScriptedDevice* Device()
    {
        return dynamic_cast<ScriptedDevice*>(mManager->GetAudioDeviceManager().getCurrentAudioDevice());
    }
    // One block of the open device; false when none runs.
    bool Block(int frames = 256)
    {
        ScriptedDevice* device = Device();
        return device && device->Pump(frames);
    }
    // What the settings panel's wait loop does while no device is open.
    void DrainWithoutDevice()
    {
        ASSERT_EQ(Device(), nullptr);
        mManager->GetStreamer().HandleCommands();
    }
    std::string LastLine(const std::string& prefix) const
    {
        std::string last;
        for (const std::string& line : mEnv.Lines())
            if (line.rfind(prefix, 0) == 0)
                last = line;
        return last;
    }

    juce::ScopedJuceInitialiser_GUI mGui;
    FixtureEnv mEnv{""};
    LoadedLibrary mLibrary;
    Vst3Plugin* mPlugin = nullptr;
    std::unique_ptr<HostIOManager> mManager;
};

ScriptedDeviceSpec Card(double rate)
{
    ScriptedDeviceSpec spec;
    spec.mRates = {rate};
    spec.mDefaultRate = rate;
    return spec;
}

} // namespace

TEST(DeviceConnection, TheFirstDeviceThatOpensConnectsThePluginAndEveryChangeReconnectsIt)
{
    ScriptedDeviceSpec broken;
    broken.mCannotOpen = true;
    ScriptedDeviceSpec once = Card(44100.0);
    once.mMaxOpens = 1;
    ScriptedDeviceSpec twoRates;
    twoRates.mRates = {44100.0, 48000.0};

    struct Case {
        const char* what;
        ScriptedDevices first;
        ScriptedDevices second;
        bool opensAtStart;
        std::function<void(ConnectionRig&)> changes;
        double rate; // the rate the plug-in runs at afterwards
    };
    const std::vector<Case> cases = {
        {"no device at start-up, then another output device",
         {{"Broken", broken}, {"Card B", Card(48000.0)}},
         {},
         false,
         [](ConnectionRig& rig) { EXPECT_EQ(rig.mManager->SetDeviceOutput("Card B"), "Card B"); },
         48000.0},
        {"no device at start-up, then another device type",
         {{"Broken", broken}},
         {{"Card C", Card(96000.0)}},
         false,
         [](ConnectionRig& rig) { EXPECT_EQ(rig.mManager->SetNewDeviceType("Second"), "Second"); },
         96000.0},
        {"no device at start-up, a change that opens none either, then one that opens",
         {{"Broken", broken}, {"Broken too", broken}, {"Card B", Card(48000.0)}},
         {},
         false,
         [](ConnectionRig& rig) {
             rig.mManager->SetDeviceOutput("Broken too");
             rig.DrainWithoutDevice();
             EXPECT_FALSE(rig.mManager->GetStreamer().IsConnected());
             EXPECT_EQ(rig.mManager->SetDeviceOutput("Card B"), "Card B");
         },
         48000.0},
        {"connected, a change that leaves no device, then one at another rate",
         {{"Card A", once}, {"Broken", broken}, {"Card B", Card(96000.0)}},
         {},
         true,
         [](ConnectionRig& rig) {
             EXPECT_EQ(rig.mManager->SetDeviceOutput("Broken"), "");
             rig.DrainWithoutDevice();
             EXPECT_EQ(rig.mManager->SetDeviceOutput("Card B"), "Card B");
         },
         96000.0},
        {"connected, then a new sample rate",
         {{"Card A", twoRates}},
         {},
         true,
         [](ConnectionRig& rig) { EXPECT_EQ(rig.mManager->SetNewSampleRate(48000), 48000); },
         48000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionRig rig(c.first, c.second);
        ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
        Norvane::Test::LogCapture log;
        ASSERT_EQ(rig.Start(), c.opensAtStart) << log.All();
        HostStreamer& streamer = rig.mManager->GetStreamer();
        if (c.opensAtStart) {
            // The start-up's CONNECT takes effect at the end of the first block.
            ASSERT_TRUE(rig.Block());
            ASSERT_TRUE(rig.Block());
            ASSERT_EQ(rig.mEnv.Count("component process frames 256"), 1u) << Joined(rig.mEnv.Lines());
        } else {
            EXPECT_FALSE(rig.Block()) << "no device runs";
            EXPECT_EQ(streamer.GetPendingCommandCount(), 0u) << "nothing was posted";
        }

        c.changes(rig);
        rig.mEnv.ClearLog();
        // The first block of the device that opened hands the commands over, the next one plays.
        ASSERT_TRUE(rig.Block()) << log.All();
        ASSERT_TRUE(rig.Block());
        EXPECT_TRUE(streamer.IsConnected()) << log.All();
        EXPECT_EQ(streamer.GetCurrentPlugin(), rig.mPlugin);
        EXPECT_EQ(streamer.GetPendingCommandCount(), 0u);

        char setup[64];
        std::snprintf(setup, sizeof(setup), "component setupProcessing 0 0 4096 %.1f", c.rate);
        EXPECT_EQ(rig.LastLine("component setupProcessing"), setup) << Joined(rig.mEnv.Lines());
        const std::string process = rig.LastLine("component process frames 256");
        char context[48];
        std::snprintf(context, sizeof(context), " context 1024 %.1f", c.rate);
        EXPECT_NE(process.find(context), std::string::npos) << Joined(rig.mEnv.Lines());
        // The plug-in stays active across the change; the fixture writes silence.
        EXPECT_EQ(rig.mEnv.Count("component setActive 0"), 0u);
        for (const float sample : rig.Device()->PumpedOutput(0))
            ASSERT_EQ(sample, 0.0f);
    }
}

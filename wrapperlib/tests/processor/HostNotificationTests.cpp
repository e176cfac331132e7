// What the host hears when the plug-in itself changes what the host shows:
// one request to read the values again for every preset or state the
// plug-in applies, made once the values are in place, and one request to
// read the latency again when slot 0's engine block changes.
#include "ConnectedPair.h"

#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Preset/PresetFolders.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "MessageLoop.h"

#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

using namespace PairTest;

namespace {

constexpr float kPresetPan = 0.2f;

// The two-slot preset of these tests, with a value the host shows.
PresetData PanPreset(const std::string& name)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = "Bank";
    preset.mId.mInstrumentId = 1;
    PresetDataId child;
    child.mInstrumentId = kDovetail;
    preset.mChildrenIds = {child, child};
    preset.mFloatValues["SLOT1_PAN"] = kPresetPan;
    return preset;
}

std::string WritePreset(const PresetData& preset)
{
    const std::string path = preset.mId.BuildFilePath(
        Norvane::JuceNorvaneLib::GetProductPresetsFolder(PresetsRoot(), preset.mId.mInstrumentId));
    EXPECT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
    return path;
}

void WriteText(const std::string& path, const std::string& text)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void Pump(int milliseconds)
{
    Norvane::Test::RunDispatchLoopFor(milliseconds);
}

// A host call made on a thread of its own, which holds the message thread
// while it runs: this (the message) thread dispatches until it is done.
template <class Call> void FromAnotherThread(Call call)
{
    std::atomic<bool> done{false};
    std::thread other([&] {
        call();
        done = true;
    });
    for (int i = 0; i < 2000 && !done; ++i)
        Pump(1);
    other.join();
}

// A controller whose interface description names a preset database, so that
// its browser answers MIDI program changes.
class BrowsingController : public WL::BaseController {
  public:
    explicit BrowsingController(const std::string& guiXml) { mGUIXML = guiXml; }
};

class HostNotification : public ConnectedPair {
  protected:
    uint32_t Pan() const { return Id(0, "SLOT1_PAN"); }
    // Counts the requests to read the values again, and checks at each one
    // that the preset's value is what the host would read.
    void WatchValues(WL::BaseController& controller)
    {
        mHandler.Clear();
        mValuesInPlace = true;
        mHandler.mOnValuesRestart = [this, &controller] {
            mValuesInPlace = mValuesInPlace && std::abs(controller.getParamNormalized(Pan()) - kPresetPan) < 1e-6;
        };
    }
    void ExpectOneValuesRestart(const char* what)
    {
        EXPECT_EQ(mHandler.Count(Vst::kParamValuesChanged), 1) << what;
        EXPECT_TRUE(mValuesInPlace) << what;
    }
    void WaitForTheLoader()
    {
        Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
        for (int i = 0; i < 500 && loader.IsWaiting(); ++i)
            Pump(10);
        ASSERT_FALSE(loader.IsWaiting());
        Pump(30);
    }

    bool mValuesInPlace = true;
};

} // namespace

TEST_F(HostNotification, TheInitialPresetBringsOneValuesRestartOnceTheHandlerIsThere)
{
    WritePreset(PanPreset("Start"));
    WriteText(PresetsRoot() + "/presets.featured.xml",
              "<rootnode version=\"1\"><item path=\"Polyvault 3/User/Bank/Start\"/></rootnode>");
    auto controller = Steinberg::owned(new WL::BaseController());
    ASSERT_EQ(controller->initialize(mHost.get()), Steinberg::kResultOk);
    WatchValues(*controller);
    // The host sets its handler after initialize: it hears of the preset then.
    controller->setComponentHandler(&mHandler);
    ExpectOneValuesRestart("initial preset");
    controller->setComponentHandler(nullptr);
    controller->terminate();
}

TEST_F(HostNotification, AFeaturedPresetAndAStateLoadEachBringOneValuesRestart)
{
    // A preset of the featured list, loaded through the browser's loader.
    WatchValues(*mController);
    LoadThroughTheBrowsersLoader(PanPreset("Featured"));
    Pump(30);
    ExpectOneValuesRestart("featured preset");
    EXPECT_EQ(mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(1),
              mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(2));

    // A state load, with its handshake.
    Steinberg::MemoryStream processorState, controllerState;
    ASSERT_EQ(mProcessor->getState(&processorState), Steinberg::kResultOk);
    ASSERT_EQ(mController->getState(&controllerState), Steinberg::kResultOk);
    mController->SetParam(WL::kOriginHost, Pan(), WL::ParamValue(0.9f));
    WatchValues(*mController);
    processorState.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    controllerState.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(mProcessor->setState(&processorState), Steinberg::kResultOk);
    ASSERT_EQ(mController->setState(&controllerState), Steinberg::kResultOk);
    Pump(30);
    ExpectOneValuesRestart("state load");
}

// A host that keeps the processor's state alone restores it with the
// component's setState and hands the same stream, where that read left it,
// to the controller's setComponentState: the controller takes over the
// processor's preset (its identifier, its modified mark, the values that
// play) and the host hears of it as of a restore, with no edit. A state the
// controller shows already changes nothing, and a controller state of the
// same restore holds over it.
TEST_F(HostNotification, AProcessorStateAloneBringsWhatPlaysToTheController)
{
    const auto restoreProcessorOnly = [&](Steinberg::MemoryStream& state) {
        state.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(mProcessor->setState(&state), Steinberg::kResultOk);
        ASSERT_EQ(mController->setComponentState(&state), Steinberg::kResultOk);
    };
    LoadThroughTheBrowsersLoader(PanPreset("Saved"));
    Pump(30);
    // The state the controller shows (as a host hands it over after loading): nothing to take over.
    Steinberg::MemoryStream shown;
    ASSERT_EQ(mProcessor->getState(&shown), Steinberg::kResultOk);
    mHandler.Clear();
    restoreProcessorOnly(shown);
    Pump(400);
    EXPECT_EQ(mHandler.Count(Vst::kParamValuesChanged), 0);

    // Edited by the user, then by automation that reached the processor.
    mManager->GetPresetState().mIsModified = true;
    mProcessor->SetVstValue(Pan(), 0.7f, WL::BaseProcessor::kOriginController);
    Steinberg::MemoryStream saved;
    ASSERT_EQ(mProcessor->getState(&saved), Steinberg::kResultOk);

    LoadThroughTheBrowsersLoader(PanPreset("Other"));
    Pump(30);
    ASSERT_FALSE(mManager->GetPresetState().mIsModified);
    mHandler.Clear();
    mHandler.mEdits.clear();
    restoreProcessorOnly(saved);
    Pump(400);
    EXPECT_EQ(mManager->GetPresetState().mPresetData.mId.mName, "Saved");
    EXPECT_TRUE(mManager->GetPresetState().mIsModified);
    EXPECT_NEAR(mController->getParamNormalized(Pan()), 0.7, 1e-6);
    EXPECT_EQ(mHandler.Count(Vst::kParamValuesChanged), 1);
    EXPECT_TRUE(mHandler.mEdits.empty()) << mHandler.mEdits.size() << " edits reported";

    // A host that restores the controller's state too.
    Steinberg::MemoryStream other;
    LoadThroughTheBrowsersLoader(PanPreset("Other"));
    Pump(30);
    ASSERT_EQ(mController->getState(&other), Steinberg::kResultOk);
    restoreProcessorOnly(saved);
    other.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(mController->setState(&other), Steinberg::kResultOk);
    Pump(400);
    EXPECT_EQ(mManager->GetPresetState().mPresetData.mId.mName, "Other");
}

TEST_F(HostNotification, AProgramChangeBringsOneValuesRestart)
{
    // A controller with a preset database whose playlist holds the preset at
    // position 5, connected in place of the fixture's.
    const std::string gui = PresetsRoot() + "/../browsing_gui.xml";
    WriteText(gui, "<?xml version=\"1.0\"?>\n<rootnode><database/></rootnode>\n");
    mController->disconnect(mProcessor);
    mProcessor->disconnect(mController);
    mController->terminate();
    mController = Steinberg::owned(new BrowsingController(gui));
    ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
    mController->setComponentHandler(&mHandler);
    mProcessor->connect(mController);
    mController->connect(mProcessor);
    mManager = dynamic_cast<WL::PresetManager*>(mController->GetPresetManager());
    ASSERT_NE(mManager, nullptr);
    Norvane::JuceNorvaneLib::PresetBrowserController* browser = mManager->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    const PresetData preset = PanPreset("Fifth");
    const std::string path = WritePreset(preset);
    ASSERT_GT(browser->AddOrUpdatePreset(preset.mId, path, 0, true), 0);
    browser->CreateOrRenamePlaylist("Set", 0);
    browser->SetPlaylistEntry(Norvane::JuceNorvaneLib::NormalizePresetPath(path), 0, 5);
    browser->SetPlaylistMode(true);
    browser->FilterPlaylistPresets(0);

    int32_t programChange = -1;
    ASSERT_TRUE(mController->GetReservedVstParamId(WL::kRV_ProgramChange, programChange, 0));
    WatchValues(*mController);
    EXPECT_EQ(mController->setParamNormalized(static_cast<uint32_t>(programChange), 5.0 / 127.0), Steinberg::kResultOk);
    WaitForTheLoader();
    ExpectOneValuesRestart("program change");
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Fifth");
}

TEST_F(HostNotification, ASlotZeroEngineBlockChangeBringsTheLatencyRestartWithTheNewLatency)
{
    // The host has read the latency: slot 0's engine block.
    EXPECT_EQ(mProcessor->getLatencySamples(), 32u);
    mHandler.Clear();
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(mProcessor->setupProcessing(setup), Steinberg::kResultOk);
    EXPECT_EQ(mHandler.Count(Vst::kLatencyChanged), 0) << "the mixer's block is the same at every rate";

    // Slot 0 takes an engine whose block follows the rate.
    const int32_t westCoast =
        WL::ProcessorDescriptors::GetInstance().GetDescriptorByPath("Ormond Dovetail Zorv").mProcessorId;
    ASSERT_NE(westCoast, -1);
    ASSERT_TRUE(mProcessor->GetPlugInsManager()->CreateProcessorOnSlot(westCoast, 0, kDovetail) ||
                mProcessor->GetPlugInsManager()->GetProcessorIdForSlot(0) == westCoast);
    const struct {
        double mRate;
        int64_t mLatency;
    } rates[] = {{44100.0, 34}, {96000.0, 74}, {96000.0, 74}};
    int expected = 0;
    int64_t previous = mProcessor->getLatencySamples();
    for (const auto& rate : rates) {
        setup.sampleRate = rate.mRate;
        ASSERT_EQ(mProcessor->setupProcessing(setup), Steinberg::kResultOk);
        expected += rate.mLatency != previous ? 1 : 0;
        previous = rate.mLatency;
        ASSERT_EQ(mHandler.Count(Vst::kLatencyChanged), expected) << rate.mRate;
        EXPECT_EQ(mHandler.mLatencies.back(), rate.mLatency) << rate.mRate;
        EXPECT_EQ(mProcessor->getLatencySamples(), static_cast<uint32_t>(rate.mLatency));
    }

    // Set up from another thread: the call waits for the message thread and
    // holds it while it runs; the host is asked once.
    setup.sampleRate = 48000.0;
    FromAnotherThread([&] { mProcessor->setupProcessing(setup); });
    Pump(30);
    ASSERT_EQ(mHandler.Count(Vst::kLatencyChanged), expected + 1);
    EXPECT_EQ(mHandler.mLatencies.back(), 37);
}

TEST_F(HostNotification, AHostValuePostedBeforeARestoreDoesNotReplaceTheRestoredValue)
{
    const uint32_t gain = Id(0, "SLOT1_GAIN");
    mController->SetParam(WL::kOriginHost, gain, WL::ParamValue(0.527f));
    Steinberg::MemoryStream saved;
    ASSERT_EQ(mController->getState(&saved), Steinberg::kResultOk);

    // Automation that arrives off the message thread waits for it.
    FromAnotherThread([&] { mController->setParamNormalized(gain, 0.0064); });
    saved.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(mController->setState(&saved), Steinberg::kResultOk);
    Pump(30);
    EXPECT_NEAR(mController->getParamNormalized(gain), 0.527, 1e-6);

    // Automation that comes after the restore still applies.
    FromAnotherThread([&] { mController->setParamNormalized(gain, 0.25); });
    Pump(30);
    EXPECT_NEAR(mController->getParamNormalized(gain), 0.25, 1e-6);
}

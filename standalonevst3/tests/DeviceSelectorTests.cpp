// The settings panel on scripted devices (under the virtual X server): its
// layout for what the device and the system offer, the messages of failed
// changes, the keys it writes, and the wait loop that hands the device
// manager's commands over while no device is open.
#include "DeviceSelector.h"
#include "HostIOManager.h"
#include "LogCapture.h"
#include "MessageLoop.h"
#include "ScriptedAudioDevice.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilderContext.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "PathTools.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

using namespace Norvane::Standalone;
using StandaloneTest::ScriptedDeviceSpec;
using StandaloneTest::ScriptedDeviceType;
using StandaloneTest::ScriptedMidiPorts;

namespace {

using Devices = StandaloneTest::ScriptedDevices;

// Puts a DeviceSelector on a real manager with scripted types and a settings file in a temporary
// folder. The panel is not built with the rig but by Open(), so a test can start a device first
// and let the panel find it. No host is passed, so these tests do not look at notifications.
class PanelRig {
  public:
    PanelRig(const Devices& devices, juce::StringArray midiInputs, const Devices& secondType = {})
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // With a negative delay JUCE saves on no timer, so what Stored() finds in the file was
        // saved explicitly by the code under test.
        options.millisecondsBeforeSaving = -1;
        mSettings = std::make_unique<juce::PropertiesFile>(juce::File(SettingsPath()), options);
        HostIOManager::DeviceTypes types;
        types.push_back(std::make_unique<ScriptedDeviceType>("Scripted", devices));
        // Taken before the vector is moved into the manager. Moving the vector and its unique_ptrs
        // leaves the device type at the same address, so the pointer can still be used to read the
        // type's log.
        mType = static_cast<ScriptedDeviceType*>(types.back().get());
        if (!secondType.empty())
            types.push_back(std::make_unique<ScriptedDeviceType>("Second", secondType));
        mManager = std::make_unique<HostIOManager>(mSettings.get(), nullptr, nullptr, std::move(types),
                                                   std::make_unique<ScriptedMidiPorts>(midiInputs));
        // Pictures are drawn in the program's look-and-feel.
        if (std::getenv("PV_PANEL_PICTURES")) {
            rapidxml::xml_document<char> document;
            // rapidxml parses in place and its nodes point into this text, so the text has to live
            // as long as the document is read, here until InitFromXML returns.
            std::string text;
            if (ReadFileToString(PV_STANDALONE_GUI_XML, document, text, false)) {
                Norvane::JuceNorvaneLib::DeclarativeUI::UIBuilderContext context;
                Norvane::JuceNorvaneLib::ALookAndFeel::GetInstance().InitFromXML(
                    document.first_node("rootnode")->first_node("lookandfeel"), context);
                juce::LookAndFeel::setDefaultLookAndFeel(&Norvane::JuceNorvaneLib::ALookAndFeel::GetInstance());
            }
        }
    }
    ~PanelRig()
    {
        // The default look-and-feel is global to JUCE, so it is set back for the next test,
        // whether or not pictures were asked for. After that the owners go in reverse: the panel
        // uses the manager and the settings, and the manager uses the settings. The folder is
        // removed last, with an error code so that nothing is thrown here.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        mPanel.reset();
        mManager.reset();
        mSettings.reset();
        boost::system::error_code ec;
        boost::filesystem::remove_all(mFolder, ec);
    }
    DeviceSelector& Open()
    {
        mPanel = std::make_unique<DeviceSelector>(mManager.get(), mSettings.get());
        return *mPanel;
    }
    std::string SettingsPath() const { return (mFolder / "standalone.pref").string(); }
    juce::String Stored(const char* key) const
    {
        // Reads the file anew on each call, so a value that is set in memory but not saved does
        // not appear. A missing key or file gives an empty string.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return juce::PropertiesFile(juce::File(SettingsPath()), options).getValue(key);
    }
    // Picks an item by the text a user would see. The synchronous notification means the panel has
    // handled the change when this returns, so tests can check the result on the next line. A text
    // that is not in the box is reported as a test failure and leaves the selection alone.
    static void Choose(juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == text) {
                box.setSelectedItemIndex(i, juce::sendNotificationSync);
                return;
            }
        ADD_FAILURE() << "no item " << text;
    }
    // With PV_PANEL_PICTURES set, the panel as drawn, for a look at it.
    void Picture(const char* name)
    {
        if (const char* folder = std::getenv("PV_PANEL_PICTURES")) {
            const juce::Image image = mPanel->createComponentSnapshot(mPanel->getLocalBounds(), true, 1.0f);
            juce::File file = juce::File(folder).getChildFile(juce::String(name) + ".png");
            // A JUCE FileOutputStream appends to a file that exists, so an older picture has to be
            // deleted first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }

    // Declared first, so JUCE is running before the other members are made and until they are
    // gone.
    juce::ScopedJuceInitialiser_GUI mGui;
    Norvane::Test::LogCapture mLog;
    boost::filesystem::path mFolder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-panel-%%%%-%%%%");
    // Kept as a member for its initialiser, which creates the folder before the constructor body
    // opens the settings file in it.
    bool mMade = boost::filesystem::create_directories(mFolder);
    std::unique_ptr<juce::PropertiesFile> mSettings;
    ScriptedDeviceType* mType = nullptr;
    std::unique_ptr<HostIOManager> mManager;
    std::unique_ptr<DeviceSelector> mPanel;
};

// Builds a device with exactly count outputs, named from "Out 1" upwards. The names a spec has by
// default are cleared first, as they would otherwise add to the count.
ScriptedDeviceSpec Outputs(int count, bool controlPanel = false)
{
    ScriptedDeviceSpec spec;
    spec.mOutputNames.clear();
    for (int i = 1; i <= count; ++i)
        spec.mOutputNames.add("Out " + juce::String(i));
    spec.mHasControlPanel = controlPanel;
    return spec;
}

} // namespace

TEST(DeviceSelectorPanel, LayoutFollowsTheDeviceAndTheMidiInputs)
{
    struct Case {
        const char* what;
        int outputs;
        bool controlPanel;
        juce::StringArray midi;
        bool outputsShown;
        bool midiShown;
        int height;
    };
    // The output list appears only when there is more than one pair to choose from, so two outputs
    // show none and four do. One list, of either kind, makes the panel 75 higher, 310 to 385. Both
    // lists together with the control panel button bring it to 485.
    const std::vector<Case> cases = {
        {"two outputs, no MIDI input", 2, false, {}, false, false, 310},
        {"four outputs", 4, false, {}, true, false, 385},
        {"two outputs and a MIDI input", 2, false, {"Keys"}, false, true, 385},
        {"everything, with a control panel", 6, true, {"Keys", "Pads"}, true, true, 485},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig rig({{"Card A", Outputs(c.outputs, c.controlPanel)}}, c.midi);
        ASSERT_TRUE(rig.mManager->StartDefault());
        DeviceSelector& panel = rig.Open();
        EXPECT_EQ(panel.getWidth(), DeviceSelector::kWidth);
        EXPECT_EQ(panel.getHeight(), c.height);
        EXPECT_EQ(panel.GetOutputList().isVisible(), c.outputsShown);
        EXPECT_EQ(panel.GetOutputLabel().isVisible(), c.outputsShown);
        EXPECT_EQ(panel.GetMidiList().isVisible(), c.midiShown);
        EXPECT_EQ(panel.GetMidiLabel().isVisible(), c.midiShown);
        EXPECT_EQ(panel.GetControlPanelButton().isVisible(), c.controlPanel);
        // The OK button is the lowest element and keeps a margin of 25 below it in each layout, so
        // its position has to follow the height.
        EXPECT_EQ(panel.GetOkButton().getBottom() + 25, c.height);
        EXPECT_EQ(panel.GetTypeBox().getText(), "Scripted");
        EXPECT_EQ(panel.GetOutputBox().getText(), "Card A");
        // 256 samples at 44100 Hz last 5.805 ms, shown with one decimal.
        EXPECT_EQ(panel.GetBufferBox().getText(), "256 samples (5.8 ms)");
        EXPECT_EQ(panel.GetRateBox().getText(), "44100 Hz");
        // Every shown child lies inside the panel, and none covers another,
        // with or without a message.
        auto expectSeparate = [&panel] {
            // Hidden children and children without an area are left out, since they cannot cover
            // anything on screen.
            std::vector<juce::Component*> shown;
            for (juce::Component* child : panel.getChildren())
                if (child->isVisible() && !child->getBounds().isEmpty())
                    shown.push_back(child);
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_TRUE(panel.getLocalBounds().contains(shown[i]->getBounds())) << shown[i]->getName();
                // Starts at i + 1, so each pair is compared once and no component is compared with
                // itself.
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    EXPECT_FALSE(shown[i]->getBounds().intersects(shown[j]->getBounds()))
                        << shown[i]->getName() << " | " << shown[j]->getName();
                }
            }
        };
        expectSeparate();
        // Does nothing unless the environment variable is set. The two cases without an output
        // list share the name "panel-plain", so the later picture replaces the earlier one.
        rig.Picture(c.controlPanel ? "panel-full" : c.outputsShown ? "panel-outputs" : "panel-plain");
        // The message needs room of its own only when the output list is shown: 385 becomes 415
        // with four outputs and 485 becomes 515 in the full panel. The two cases without that list
        // keep their height. The check for overlaps runs again because the children may have
        // moved.
        panel.ShowMessage(DeviceSelector::kFailedUsingLast);
        panel.UpdateLayout();
        expectSeparate();
        EXPECT_EQ(panel.getHeight(), c.height + (c.outputsShown ? 30 : 0));
        if (c.controlPanel)
            rig.Picture("panel-full-message");
        if (c.controlPanel) {
            // The handler is called directly, so no message loop has to run before the count is
            // checked. For the test tone there is no check; the call just has to return.
            panel.buttonClicked(&panel.GetControlPanelButton());
            EXPECT_EQ(rig.mType->Log().mControlPanels, 1);
            panel.buttonClicked(&panel.GetTestToneButton());
        }
    }
}

TEST(DeviceSelectorPanel, FailedChangesShowTheirMessagesAndTheSettingsKeepWhatRuns)
{
    // Three behaviours are needed: a card that works but refuses 512 samples, one that opens a
    // single time, and one that does not open at all. Card A comes first and is the device the
    // start opens.
    ScriptedDeviceSpec card;
    card.mRefusedSizes = {512};
    ScriptedDeviceSpec once = card;
    once.mMaxOpens = 1;
    ScriptedDeviceSpec broken;
    broken.mCannotOpen = true;
    PanelRig rig({{"Card A", card}, {"Broken", broken}, {"Card C", once}}, {});
    ASSERT_TRUE(rig.mManager->StartDefault());
    DeviceSelector& panel = rig.Open();
    EXPECT_FALSE(panel.GetMessage().isVisible());

    // A size the device takes: kept in the settings at once.
    PanelRig::Choose(panel.GetBufferBox(), "128 samples (2.9 ms)");
    EXPECT_FALSE(panel.GetMessage().isVisible());
    // Changing the size alone stores the whole set-up, with type, name and rate, so the file
    // describes a complete device after any single change.
    EXPECT_EQ(rig.Stored("AudioDeviceOutputType"), "Scripted");
    EXPECT_EQ(rig.Stored("AudioDeviceOutputName"), "Card A");
    EXPECT_EQ(rig.Stored("AudioDeviceOutputSampleRate"), "44100");
    EXPECT_EQ(rig.Stored("AudioDeviceOutputBufferSize"), "128");

    // A size the device refuses: the box shows the size in effect.
    PanelRig::Choose(panel.GetBufferBox(), "512 samples (11.6 ms)");
    EXPECT_TRUE(panel.GetMessage().isVisible());
    EXPECT_EQ(panel.GetMessage().getText(), DeviceSelector::kFailedSetup);
    EXPECT_EQ(panel.GetMessage().findColour(juce::Label::textColourId), juce::Colours::red);
    // The box was set to 512 by the choice itself, so it has to be put back to the size that is
    // running, and the stored value must stay at 128.
    EXPECT_EQ(panel.GetBufferBox().getText(), "128 samples (2.9 ms)");
    EXPECT_EQ(rig.Stored("AudioDeviceOutputBufferSize"), "128");
    rig.Picture("panel-message");

    // An output device that fails while the previous one reopens.
    PanelRig::Choose(panel.GetOutputBox(), "Broken");
    EXPECT_EQ(panel.GetMessage().getText(), DeviceSelector::kFailedUsingLast);
    EXPECT_EQ(panel.GetOutputBox().getText(), "Card A");
    // Card A is open again, so there is no need for the wait loop although the change failed.
    EXPECT_FALSE(panel.IsWaitingForDevice());

    // A rate the device takes hides the message again.
    PanelRig::Choose(panel.GetRateBox(), "48000 Hz");
    EXPECT_FALSE(panel.GetMessage().isVisible());
    EXPECT_EQ(rig.Stored("AudioDeviceOutputSampleRate"), "48000");

    // Card C opens once; leaving it for a broken one cannot bring it back.
    PanelRig::Choose(panel.GetOutputBox(), "Card C");
    EXPECT_FALSE(panel.GetMessage().isVisible());
    PanelRig::Choose(panel.GetOutputBox(), "Broken");
    // The text differs from the earlier failure because neither the new device nor the previous
    // one is open now, so the user has to choose another.
    EXPECT_EQ(panel.GetMessage().getText(), DeviceSelector::kFailedTryAnother);
    EXPECT_EQ(rig.mManager->GetAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE(panel.IsWaitingForDevice());
    // Sizes belong to an open device. Without one the box has no items and shows its placeholder
    // text instead.
    EXPECT_EQ(panel.GetBufferBox().getNumItems(), 0);
    EXPECT_EQ(panel.GetBufferBox().getTextWhenNothingSelected(), DeviceSelector::kNotConnected);
    EXPECT_EQ(rig.Stored("AudioDeviceOutputName"), "Card C") << "only a working device is kept";
    rig.Picture("panel-no-device");
}

TEST(DeviceSelectorPanel, WithoutADeviceThePanelDrainsTheCommandsEvery200Ms)
{
    // Card A and Card B each open once. The start takes Card A's turn, so choosing the broken
    // device leaves nothing to go back to; Card B does the same for the last part of the test.
    ScriptedDeviceSpec once;
    once.mMaxOpens = 1;
    ScriptedDeviceSpec broken;
    broken.mCannotOpen = true;
    PanelRig rig({{"Card A", once}, {"Broken", broken}, {"Card B", once}}, {});
    ASSERT_TRUE(rig.mManager->StartDefault());
    HostStreamer& streamer = rig.mManager->GetStreamer();
    DeviceSelector& panel = rig.Open();

    PanelRig::Choose(panel.GetOutputBox(), "Broken");
    ASSERT_EQ(rig.mManager->GetAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE(panel.IsWaitingForDevice());
    // With no device open there is no audio callback to take the commands, so the pair posted by
    // the failed change stays in the queue.
    EXPECT_EQ(streamer.GetPendingCommandCount(), 2u) << "DISCONNECT and RECONNECT wait for a consumer";
    const auto start = std::chrono::steady_clock::now();
    // The panel's step runs from the message loop, so the loop has to be run here. The 2000 ms are
    // an upper limit that ends the test if the step does not come.
    ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return streamer.GetPendingCommandCount() == 0; }, 2000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The clock starts a little after the panel began to wait, so the bound is set below 200 to
    // leave room for that.
    EXPECT_GE(waited, 150) << "drained by the 200 ms step, not at once";
    EXPECT_EQ(panel.GetDrainCount(), 1);
    // Later commands are drained by the following steps.
    streamer.PostCommand(HostStreamer::DISCONNECT);
    ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return streamer.GetPendingCommandCount() == 0; }, 2000));
    // At least two and not exactly two, because the loop may take a further step around the moment
    // the command is posted.
    EXPECT_GE(panel.GetDrainCount(), 2);

    // A device that works ends the loop: its audio thread is the consumer now.
    PanelRig::Choose(panel.GetOutputBox(), "Card B");
    ASSERT_NE(rig.mManager->GetAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE(panel.IsWaitingForDevice());
    const int drains = panel.GetDrainCount();
    const size_t pending = streamer.GetPendingCommandCount();
    // The change to Card B posted its own pair. It is still there because the panel has stopped
    // draining and the scripted device has not taken it.
    EXPECT_EQ(pending, 2u);
    // 450 ms is long enough for two steps of 200 ms, so a loop that was still running would change
    // both numbers.
    Norvane::Test::RunDispatchLoopFor(450);
    EXPECT_EQ(panel.GetDrainCount(), drains);
    EXPECT_EQ(streamer.GetPendingCommandCount(), pending) << "never drained beside a running device";
    // The test takes the commands itself here, in the place of the audio thread, before the next
    // change posts new ones.
    streamer.HandleCommands();

    // "OK" ends the loop as well.
    PanelRig::Choose(panel.GetOutputBox(), "Broken");
    ASSERT_EQ(rig.mManager->GetAudioDeviceManager().getCurrentAudioDevice(), nullptr) << rig.mLog.All();
    ASSERT_TRUE(panel.IsWaitingForDevice());
    // JUCE delivers a triggered click through the message queue, so the panel closes only while
    // the loop below runs.
    panel.GetOkButton().triggerClick();
    ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return !panel.isVisible(); }, 2000));
    EXPECT_FALSE(panel.IsWaitingForDevice());
    const int afterOk = panel.GetDrainCount();
    // Again more than two steps long, so an unchanged count shows that closing the panel stopped
    // the loop.
    Norvane::Test::RunDispatchLoopFor(450);
    EXPECT_EQ(panel.GetDrainCount(), afterOk);
}

TEST(DeviceSelectorPanel, ATypeWhoseDeviceCannotOpenWaitsUntilAnotherTypeWorks)
{
    ScriptedDeviceSpec broken;
    broken.mCannotOpen = true;
    // The second type lists one device, and that one does not open. Changing to it therefore
    // succeeds for the type but leaves no device.
    PanelRig rig({{"Card A", Outputs(4)}}, {}, {{"Broken", broken}});
    ASSERT_TRUE(rig.mManager->StartDefault());
    HostStreamer& streamer = rig.mManager->GetStreamer();
    DeviceSelector& panel = rig.Open();
    ASSERT_EQ(panel.GetTypeBox().getNumItems(), 2);
    EXPECT_TRUE(panel.GetOutputList().isVisible());

    PanelRig::Choose(panel.GetTypeBox(), "Second");
    EXPECT_EQ(rig.mManager->GetAudioDeviceManager().getCurrentAudioDeviceType(), "Second");
    EXPECT_EQ(rig.mManager->GetAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    // No message appears although there is no sound, because the change asked for was the type and
    // that one holds. The waiting state is what tells the two situations apart.
    EXPECT_FALSE(panel.GetMessage().isVisible()) << "the type itself was taken";
    EXPECT_TRUE(panel.IsWaitingForDevice());
    EXPECT_FALSE(panel.GetOutputList().isVisible()) << "no device, no output pairs";
    EXPECT_EQ(rig.Stored("AudioDeviceOutputType"), "") << "without a device the file saves on its own later";
    ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return streamer.GetPendingCommandCount() == 0; }, 2000));
    // The loop above returns as soon as the queue is empty, so a single step must have handed over
    // all the commands.
    EXPECT_EQ(panel.GetDrainCount(), 1);

    // The way back has to undo everything the missing device caused: the wait ends, the output
    // pairs return and the settings are saved again, this time with type and name.
    PanelRig::Choose(panel.GetTypeBox(), "Scripted");
    ASSERT_NE(rig.mManager->GetAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE(panel.IsWaitingForDevice());
    EXPECT_EQ(panel.GetOutputBox().getText(), "Card A");
    EXPECT_TRUE(panel.GetOutputList().isVisible());
    EXPECT_EQ(rig.Stored("AudioDeviceOutputType"), "Scripted");
    EXPECT_EQ(rig.Stored("AudioDeviceOutputName"), "Card A");
}

// The host core in this process, on the X server (run under xvfb-run), with
// the fixture plug-in: start-up, registration on the controller and the view,
// the plug-in's requests, the main window's commands, the failures that end
// start-up, and the two timed ends.
#include "DeviceSelector.h"
#include "HostIOManager.h"
#include "HostWindow.h"
#include "LogCapture.h"
#include "MessageLoop.h"
#include "StandaloneSupport.h"
#include "Vst3Host.h"
#include "WindowManagerAtoms.h"
#include "gui/ScriptedPresenter.h"

#include "dialogs/NorvaneDialog.h"

#include "CLog.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace Norvane::Standalone;
using StandaloneTest::FixtureEnv;
using StandaloneTest::Joined;
using StandaloneTest::MissingInOrder;

namespace {

// One host core started as the program starts it, with the fixture's call
// log, the program's log records (category "init" from debug on) and
// scripted dialogs.
class HostRun {
  public:
    explicit HostRun(const std::string& variant) : mEnv(variant)
    {
        mConf = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-host-%%%%.conf")).string();
        std::ofstream(mConf) << "init debug\nexit debug\nprocess debug\n";
        CLog::GetInstance().LoadConfFile(mConf, "");
        boost::system::error_code ec;
        boost::filesystem::remove(SettingsPath(), ec);
        mHost = new Vst3Host();
        mHost->SetQuitAction([this] { ++mQuitRequests; });
        mHost->SetProcessExit([this](int code) { mExitCode = code; });
    }
    ~HostRun()
    {
        if (mHost) {
            // A host stopped at the "--valgrind-test" exit still has its
            // plug-in, which holds references to the host until it is
            // terminated.
            if (!mQuit || mHost->GetPlugin())
                mHost->quit();
            mHost->release();
        }
        CLog::GetInstance().LoadConfFile("", "");
        boost::system::error_code ec;
        boost::filesystem::remove(mConf, ec);
    }
    int Start(const std::string& commandLine)
    {
        const int result = mHost->commandLineRun(commandLine);
        if (HostWindow* window = mHost->GetWindow())
            window->SetQuitAction([this] { ++mWindowQuits; });
        return result;
    }
    void Quit()
    {
        mHost->quit();
        mQuit = true;
    }
    static std::string SettingsPath() { return Vst3Host::SettingsFolder() + "/" + Vst3Host::kSettingsFileName; }

    Norvane::Test::ScopedWindowManagerAtoms mAtoms;
    juce::ScopedJuceInitialiser_GUI mGui;
    FixtureEnv mEnv;
    Norvane::Test::LogCapture mLog;
    Norvane::Test::ScriptedPresenter mPresenter;
    Vst3Host* mHost = nullptr;
    int mQuitRequests = 0;
    int mWindowQuits = 0;
    int mExitCode = -1;
    bool mQuit = false;
    std::string mConf;
};

std::string FixtureLine()
{
    return std::string("--plugin-path ") + PV_VST3_FIXTURE_BUNDLE;
}

bool NeedsDisplay()
{
    return std::getenv("DISPLAY") == nullptr;
}

} // namespace

TEST(Vst3HostProgram, RegistersOnControllerAndViewAndServesTheirRequests)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    HostRun run("");
    ASSERT_EQ(run.Start(FixtureLine()), 0) << run.mLog.All();
    Vst3Host& host = *run.mHost;
    ASSERT_NE(host.GetPlugin(), nullptr);
    ASSERT_NE(host.GetWindow(), nullptr);
    HostWindow& window = *host.GetWindow();

    // First start: an empty settings file, its record, the settings after the view.
    EXPECT_TRUE(host.IsFirstStart());
    EXPECT_TRUE(boost::filesystem::exists(HostRun::SettingsPath()));
    EXPECT_TRUE(run.mLog.Contains("FIRST START - Cannot find Standalone pref file - " + HostRun::SettingsPath()));
    EXPECT_TRUE(Norvane::Resources::GetInstance().IsInUserDataFolder(HostRun::SettingsPath()));
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return window.IsSettingsOpen(); }, 3000));
    EXPECT_EQ(run.mPresenter.mModalCount, 1);
    const auto lines = run.mLog.Lines();
    size_t attach = lines.size(), settings = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (attach == lines.size() && lines[i].find(" Attach View") != std::string::npos)
            attach = i;
        if (settings == lines.size() && lines[i].find("HOST open Audio MIDI Settings") != std::string::npos)
            settings = i;
    }
    EXPECT_LT(attach, settings) << run.mLog.All();

    // The controller and the view, found by their run-time types across the library.
    EXPECT_EQ(MissingInOrder(run.mEnv.Lines(), {"controller SetStandaloneHost host", "view SetStandaloneHost host"}),
              "")
        << Joined(run.mEnv.Lines());
    ASSERT_EQ(host.GetListeners().size(), 1u);
    EXPECT_FALSE(run.mLog.Contains("should inherit StandaloneHostNotifier"));
    host.SendNotification(0, "USB Keyboard");
    EXPECT_EQ(run.mEnv.Count("controller OnStandaloneHostNotification 0 USB Keyboard"), 1u);

    // Request 0 while the settings are open: still one dialog; after closing, a new one.
    host.HandleRequest(0, nullptr);
    EXPECT_EQ(run.mPresenter.mModalCount, 1);
    ASSERT_NE(window.GetDeviceSelector(), nullptr);
    // The panel's controls: no device, so no rates or sizes; a type change goes
    // through the device manager and into the settings.
    DeviceSelector& selector = *window.GetDeviceSelector();
    EXPECT_EQ(selector.GetRateBox().getNumItems(), 0);
    EXPECT_EQ(selector.GetBufferBox().getNumItems(), 0);
    EXPECT_EQ(selector.GetRateBox().getTextWhenNothingSelected(), DeviceSelector::kNotConnected);
    ASSERT_GT(selector.GetTypeBox().getNumItems(), 0);
    const juce::String type = selector.GetTypeBox().getItemText(0);
    selector.GetTypeBox().setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_TRUE(run.mLog.Contains(" setNewDeviceType = " + type.toStdString())) << run.mLog.All();
    EXPECT_EQ(host.GetDeviceManager()->GetAudioDeviceManager().getCurrentAudioDeviceType(), type);
    selector.GetOkButton().triggerClick();
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return !window.IsSettingsOpen(); }, 3000));
    EXPECT_EQ(host.GetSettings()->getValue(HostIOManager::kKeyType), type);
    host.HandleRequest(0, nullptr);
    ASSERT_TRUE(window.IsSettingsOpen());
    EXPECT_EQ(run.mPresenter.mModalCount, 2);
    window.GetDeviceSelector()->GetOkButton().triggerClick();
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return !window.IsSettingsOpen(); }, 3000));
    host.HandleRequest(0, nullptr);
    EXPECT_TRUE(window.IsSettingsOpen());
    EXPECT_EQ(run.mPresenter.mModalCount, 3);
    EXPECT_EQ(window.GetSettingsDialog()->GetWindow()->getName(), "Audio MIDI Settings");
    // The dialog's own close button ends it as well.
    window.GetSettingsDialog()->GetWindow()->closeButtonPressed();
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return !window.IsSettingsOpen(); }, 3000));

    // Ctrl + "," is the settings command; a second press while it is open does nothing.
    const juce::KeyPress ctrlComma(',', juce::ModifierKeys::ctrlModifier, 0);
    ASSERT_EQ(window.GetCommandManager().getKeyMappings()->findCommandForKeyPress(ctrlComma),
              HostWindow::kCommandSettings);
    EXPECT_TRUE(window.GetCommandManager().getKeyMappings()->keyPressed(ctrlComma, &window));
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return window.IsSettingsOpen(); }, 3000));
    EXPECT_TRUE(window.GetCommandManager().invokeDirectly(HostWindow::kCommandSettings, false));
    EXPECT_EQ(run.mPresenter.mModalCount, 4);
    // "About" with a controller without an about box: its answer is ignored.
    EXPECT_TRUE(window.GetCommandManager().invokeDirectly(HostWindow::kCommandAbout, false));
    EXPECT_TRUE(window.getMenuBarNames().isEmpty());
    EXPECT_EQ(window.getMenuForIndex(1, {}).getNumItems(), 1);
    EXPECT_EQ(window.getMenuForIndex(0, {}).getNumItems(), 0);

    // Request 1 enables the named input without telling the listeners.
    host.HandleRequest(1, "Keys In");
    EXPECT_TRUE(run.mLog.Contains("HOST MIDI device ENABLE:  Keys In"));
    EXPECT_EQ(run.mEnv.Count("controller OnStandaloneHostNotification 0 Keys In"), 0u);
    const size_t records = run.mLog.Lines().size();
    host.HandleRequest(1, nullptr);
    host.HandleRequest(7, "Keys In");
    // The request's record; the system lists no such input, so the manager enables none.
    EXPECT_EQ(run.mLog.Count("HOST MIDI device ENABLE:  Keys In"), 1u);
    EXPECT_EQ(run.mLog.Count("HOST MIDI device not found, left out: Keys In"), 1u);
    EXPECT_EQ(run.mLog.Lines().size(), records);

    // The dispatch timer runs from SetPlugin on; closing the window asks to quit.
    EXPECT_TRUE(window.GetDispatchTimer().isTimerRunning());
    EXPECT_EQ(window.GetDispatchTimer().getTimerInterval(), 10);
    EXPECT_FALSE(host.isTimerRunning(Vst3Host::kSuicideTimer));
    window.closeButtonPressed();
    EXPECT_EQ(run.mWindowQuits, 1);

    // Quit: the view is told once that it leaves, the state pair is written.
    run.Quit();
    EXPECT_EQ(run.mEnv.Count("view removed"), 1u) << Joined(run.mEnv.Lines());
    EXPECT_TRUE(boost::filesystem::exists(FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile)));
    EXPECT_TRUE(boost::filesystem::exists(FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile)));
    EXPECT_EQ(MissingInOrder(run.mEnv.Lines(), {"view removed", "component terminate", "module exit"}), "");
}

// The states the plug-in refused at start and a settings file that no longer
// reads are kept beside themselves before the program writes its own at close.
TEST(Vst3HostProgram, RefusedStatesAndUnreadableSettingsAreKeptBesideThemselves)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    HostRun run("refusesetstate");
    const std::string processor = FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile);
    const std::string controller = FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile);
    const std::string settings = HostRun::SettingsPath();
    const std::string junk = "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"AudioDevi";
    boost::system::error_code ec;
    for (const std::string& file : {processor, controller, settings})
        boost::filesystem::remove(file + ".bad", ec);
    StandaloneTest::WriteFile(processor, "session processor state");
    StandaloneTest::WriteFile(controller, "session controller state");
    StandaloneTest::WriteFile(settings, junk);
    ASSERT_EQ(run.Start(FixtureLine()), 0) << run.mLog.All();
    EXPECT_TRUE(run.mLog.Contains("the settings file " + settings + " cannot be read: kept as " + settings + ".bad"))
        << run.mLog.All();
    run.Quit();
    EXPECT_EQ(StandaloneTest::ReadFile(processor + ".bad"), "session processor state");
    EXPECT_EQ(StandaloneTest::ReadFile(controller + ".bad"), "session controller state");
    EXPECT_EQ(StandaloneTest::ReadFile(processor), "fixture-processor-state");
    EXPECT_EQ(StandaloneTest::ReadFile(settings + ".bad"), junk);
    for (const std::string& file : {processor, controller, settings})
        boost::filesystem::remove(file + ".bad", ec);
}

TEST(Vst3HostProgram, TheViewsSettingsRequestReachesTheHostDuringStartUp)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    HostRun run("asksettings");
    ASSERT_EQ(run.Start(FixtureLine()), 0) << run.mLog.All();
    // Opened by the view's request before the message loop ran once.
    ASSERT_NE(run.mHost->GetWindow(), nullptr);
    EXPECT_TRUE(run.mHost->GetWindow()->IsSettingsOpen());
    Norvane::Test::RunDispatchLoopFor(100);
    EXPECT_EQ(run.mPresenter.mModalCount, 1);
}

TEST(Vst3HostProgram, StartUpFailuresEndItOrSkipWhatIsMissing)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    struct Case {
        const char* mVariant;
        std::string mCommandLine;
        int mResult;
        const char* mRecord;
    } cases[] = {
        {"noaudioclass", FixtureLine(), -1, "offers no class of category Audio Module Class"},
        {"", "--plugin-path /nonexistent/None.vst3", -1, "ERROR : "},
        {"", "--plugin-path \"" PV_VST3_FIXTURE_BUNDLE "\"", -1, "ERROR : "}, // the quotes stay in the path
        {"badcontroller", FixtureLine(), 0, "HOST the plug-in has no controller: the audio device start is skipped"},
        {"plainview", FixtureLine(), 0, "The PluginView should inherit StandaloneHostNotifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mVariant) + " " + c.mCommandLine);
        HostRun run(c.mVariant);
        EXPECT_EQ(run.Start(c.mCommandLine), c.mResult);
        EXPECT_TRUE(run.mLog.Contains(c.mRecord)) << run.mLog.All();
        if (c.mResult != 0) {
            EXPECT_TRUE(run.mLog.Contains("HOST returning -1..."));
            EXPECT_EQ(run.mHost->GetWindow(), nullptr);
        } else {
            ASSERT_NE(run.mHost->GetWindow(), nullptr);
            EXPECT_TRUE(run.mHost->GetWindow()->isVisible());
        }
        if (std::string(c.mVariant) == "badcontroller") {
            EXPECT_EQ(run.mHost->GetPlugin()->GetController(), nullptr);
            EXPECT_FALSE(run.mHost->GetWindow()->GetDispatchTimer().isTimerRunning());
            EXPECT_FALSE(run.mLog.Contains("Initialising the controller"));
            for (const char* skipped :
                 {"the controller initialisation is skipped", "no editor view is shown", "no parameter dispatch runs"})
                EXPECT_TRUE(run.mLog.Contains(skipped)) << skipped;
        }
        run.Quit();
    }
    // Quit after a failed start-up: nothing is left to tear down.
}

TEST(Vst3HostProgram, TheSuicideTimerQuitsAndTheValgrindTestEndsBeforeTheTearDown)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    {
        HostRun run("");
        ASSERT_EQ(run.Start("--dead-line 1 " + FixtureLine()), 0);
        EXPECT_TRUE(run.mHost->isTimerRunning(Vst3Host::kSuicideTimer));
        EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return run.mQuitRequests > 0; }, 10000));
        Norvane::Test::RunDispatchLoopFor(50);
        EXPECT_EQ(run.mQuitRequests, 1); // it fires once
        EXPECT_FALSE(run.mHost->isTimerRunning(Vst3Host::kSuicideTimer));
    }
    {
        HostRun run("");
        ASSERT_EQ(run.Start("--valgrind-test " + FixtureLine()), 0);
        EXPECT_TRUE(run.mHost->IsValgrindTest());
        EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return run.mQuitRequests > 0; }, 5000));
        run.Quit();
        EXPECT_EQ(run.mExitCode, 0);
        // Ended before the plug-in was torn down: no state was written.
        EXPECT_NE(run.mHost->GetPlugin(), nullptr);
        EXPECT_EQ(run.mEnv.Count("component getState"), 0u);
        EXPECT_FALSE(boost::filesystem::exists(FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile)));
        EXPECT_FALSE(boost::filesystem::exists(FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile)));
    }
}

namespace {

// Connects the instance as a 48 kHz device would, injects a note through the
// MIDI input callback and runs the audio callback for up to a second: the
// loudest sample. The calling thread stands in for the audio thread.
float PlayInjectedNote(Vst3Host& host)
{
    HostStreamer& streamer = host.GetDeviceManager()->GetStreamer();
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Test Device";
    setup.sampleRate = 48000.0;
    setup.bufferSize = 480;
    streamer.SetDeviceSetup(setup);
    streamer.PostCommand(HostStreamer::CONNECT);
    streamer.HandleCommands();
    if (!streamer.IsConnected())
        return -1.0f;
    std::vector<float> left(480), right(480);
    float* channels[2] = {left.data(), right.data()};
    juce::AudioIODeviceCallbackContext context{};
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    streamer.handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 60, juce::uint8(100)).withTimeStamp(now));
    float peak = 0.0f;
    for (int block = 0; block < 100; ++block) {
        streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, 480, context);
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    streamer.handleIncomingMidiMessage(
        nullptr, juce::MidiMessage::noteOff(1, 60).withTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001));
    streamer.audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, 480, context);
    streamer.PostCommand(HostStreamer::DISCONNECT);
    streamer.HandleCommands();
    return peak;
}

} // namespace

TEST(ProductProgram, ShowsItsEditorPlaysInjectedMidiAndRestoresItsStateWithoutTheHostsRunLoop)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
        GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
    const std::string line = std::string("--plugin-path ") + PV_PRODUCT_BUNDLE;
    std::string saved, savedController;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start, no host run loop");
        HostRun run("");
        if (start == 1) {
            // The restore of the first start's state, by the plug-in's own message thread.
            run.mHost->SetOffersRunLoop(false);
            FixtureEnv::RemoveStateFiles();
            StandaloneTest::WriteFile(FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile), saved);
            StandaloneTest::WriteFile(FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile), savedController);
        }
        ASSERT_EQ(run.Start(line), 0) << run.mLog.All();
        Vst3Host& host = *run.mHost;
        ASSERT_NE(host.GetPlugin(), nullptr);
        ASSERT_NE(host.GetPlugin()->GetView(), nullptr);
        EXPECT_FALSE(run.mLog.Contains("should inherit StandaloneHostNotifier"));
        EXPECT_EQ(host.GetListeners().size(), 1u);
        // The editor fills the window.
        Steinberg::ViewRect rect{};
        host.GetPlugin()->GetView()->getSize(&rect);
        EXPECT_GT(rect.getWidth(), 0);
        EXPECT_EQ(host.GetWindow()->getWidth(), rect.getWidth());
        Norvane::Test::RunDispatchLoopFor(200);

        // The editor's "OpenAudioSettings" request, through the view found by its type.
        HostWindow& window = *host.GetWindow();
        ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return window.IsSettingsOpen(); }, 3000));
        window.GetDeviceSelector()->GetOkButton().triggerClick();
        ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return !window.IsSettingsOpen(); }, 3000));
        auto* viewNotifier =
            dynamic_cast<Norvane::JuceNorvaneLib::StandaloneHostNotifier*>(host.GetPlugin()->GetView());
        ASSERT_NE(viewNotifier, nullptr);
        EXPECT_EQ(viewNotifier->GetStandaloneHost(), static_cast<Norvane::JuceNorvaneLib::IStandaloneHost*>(&host));
        viewNotifier->RequestHost(Norvane::JuceNorvaneLib::IStandaloneHost::kRequestOpenAudioSettings, nullptr);
        EXPECT_TRUE(window.IsSettingsOpen());

        const float peak = PlayInjectedNote(host);
        EXPECT_GT(peak, 0.01f) << "the injected note is heard";
        EXPECT_LT(peak, 1.0f);
        if (start == 1) {
            EXPECT_FALSE(run.mLog.Contains("No states files recorded"));
            Steinberg::MemoryStream stream;
            ASSERT_EQ(host.GetPlugin()->GetComponent()->getState(&stream), Steinberg::kResultOk);
            Steinberg::int64 size = 0;
            stream.tell(&size);
            EXPECT_EQ(std::string(stream.getData(), static_cast<size_t>(size)), saved);
        }
        run.Quit();
        saved = StandaloneTest::ReadFile(FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile));
        savedController = StandaloneTest::ReadFile(FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile));
        ASSERT_FALSE(saved.empty());
        ASSERT_FALSE(savedController.empty());
    }
}

// The host core in this process, on the X server (run under xvfb-run), with
// the fixture plug-in: start-up, registration on the controller and the view,
// the plug-in's requests, the main window's commands, the failures that end
// start-up, and the two timed ends.
#include "DeviceSelector.h"
#include "HostIOManager.h"
#include "HostWindow.h"
#include "JackLibrary.h"
#include "JackMidiInput.h"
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

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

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
        mConf =
            (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-host-%%%%.conf")).string();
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

namespace {

// A JACK server of the test's own on JACK's dummy driver, which the
// machine's audio never reaches; the test's process and the program's JACK
// clients find it through JACK_DEFAULT_SERVER while it lives.
class DummyJackServer {
  public:
    DummyJackServer()
    {
        for (const char* folder : {"/usr/bin", "/usr/local/bin"})
            if (boost::filesystem::exists(std::string(folder) + "/jackd"))
                mJackd = std::string(folder) + "/jackd";
        if (mJackd.empty())
            return;
        mName = "pv-tests-" + std::to_string(::getpid());
        if (const char* before = std::getenv("JACK_DEFAULT_SERVER"))
            mServerBefore = before;
        ::setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
        mLog = (boost::filesystem::temp_directory_path() / (mName + ".log")).string();
        mPid = ::fork();
        if (mPid == 0) {
            const int out = ::open(mLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            ::execl(mJackd.c_str(), "jackd", "-n", mName.c_str(), "-d", "dummy", "-r", "48000", "-p", "512",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~DummyJackServer()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
        if (!mName.empty()) {
            if (mServerBefore.empty())
                ::unsetenv("JACK_DEFAULT_SERVER");
            else
                ::setenv("JACK_DEFAULT_SERVER", mServerBefore.c_str(), 1);
        }
    }
    bool IsInstalled() const { return !mJackd.empty(); }
    // A client can connect, within the time given.
    bool WaitUntilRunning(int milliseconds) const
    {
        const Norvane::Standalone::JackLibrary& jack = Norvane::Standalone::JackLibrary::Get();
        for (int waited = 0; mPid > 0 && jack.IsComplete() && waited < milliseconds; waited += 100) {
            jack_status_t status{};
            if (jack_client_t* probe = jack.mClientOpen("pv-tests-probe", JackNoStartServer, &status)) {
                jack.mClientClose(probe);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string Log() const { return StandaloneTest::ReadFile(mLog); }

  private:
    std::string mJackd, mName, mLog, mServerBefore;
    pid_t mPid = -1;
};

// The test's own JACK client: a MIDI output that sends one note when asked
// and two audio inputs that keep their loudest sample.
class NoteSender {
  public:
    NoteSender()
    {
        const auto& jack = Norvane::Standalone::JackLibrary::Get();
        jack_status_t status{};
        mClient = jack.IsComplete() ? jack.mClientOpen("pv-tests", JackNoStartServer, &status) : nullptr;
        if (!mClient)
            return;
        mMidi = jack.mPortRegister(mClient, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        mLeft = jack.mPortRegister(mClient, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        mRight = jack.mPortRegister(mClient, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack.mSetProcessCallback(mClient, &NoteSender::Process, this);
        jack.mActivate(mClient);
    }
    ~NoteSender()
    {
        if (mClient) {
            const auto& jack = Norvane::Standalone::JackLibrary::Get();
            jack.mDeactivate(mClient);
            jack.mClientClose(mClient);
        }
    }
    bool IsOpen() const { return mClient && mMidi && mLeft && mRight; }
    bool Connect(const std::string& from, const std::string& to) const
    {
        return Norvane::Standalone::JackLibrary::Get().mConnect(mClient, from.c_str(), to.c_str()) == 0;
    }
    void Send(uint8_t status, uint8_t data1, uint8_t data2)
    {
        mMessage = {status, data1, data2};
        mPending = true;
    }
    float TakePeak() { return mPeak.exchange(0.0f); }

  private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto& sender = *static_cast<NoteSender*>(self);
        const auto& jack = Norvane::Standalone::JackLibrary::Get();
        void* midi = jack.mPortGetBuffer(sender.mMidi, frames);
        jack.mMidiClearBuffer(midi);
        if (sender.mPending.exchange(false))
            jack.mMidiEventWrite(midi, 0, sender.mMessage.data(), sender.mMessage.size());
        float peak = sender.mPeak.load();
        for (jack_port_t* port : {sender.mLeft, sender.mRight}) {
            const auto* samples = static_cast<const float*>(jack.mPortGetBuffer(port, frames));
            for (jack_nframes_t i = 0; samples && i < frames; ++i)
                peak = std::max(peak, std::fabs(samples[i]));
        }
        sender.mPeak.store(peak);
        return 0;
    }

    jack_client_t* mClient = nullptr;
    jack_port_t* mMidi = nullptr;
    jack_port_t* mLeft = nullptr;
    jack_port_t* mRight = nullptr;
    std::array<jack_midi_data_t, 3> mMessage{};
    std::atomic<bool> mPending{false};
    std::atomic<float> mPeak{0.0f};
};

} // namespace

// On a machine with JACK (here its dummy driver) the program's JACK client is
// named after it, the settings list its JACK MIDI input beside the system's
// inputs and standalone.pref keeps it chosen; a note another JACK client
// sends to that input sounds at the program's JACK outputs, and all sounds
// off sent there silences it.
TEST(ProductProgram, PlaysANoteSentThroughJack)
{
    if (NeedsDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
        GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
    DummyJackServer server;
    ASSERT_TRUE(server.IsInstalled()) << "jackd is missing: scripts/install-deps.sh installs the package jackd2";
    ASSERT_TRUE(server.WaitUntilRunning(10000)) << "the JACK server did not start:\n" << server.Log();

    HostRun run("");
    StandaloneTest::WriteFile(HostRun::SettingsPath(),
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"AudioDeviceOutputType\" val=\"JACK\"/>\n"
                              "  <VALUE name=\"MidiDevice_1\" val=\"JACK MIDI In\"/>\n</PROPERTIES>\n");
    ASSERT_EQ(run.Start(std::string("--plugin-path ") + PV_PRODUCT_BUNDLE), 0) << run.mLog.All();
    HostIOManager& devices = *run.mHost->GetDeviceManager();
    const juce::Array<juce::MidiDeviceInfo> inputs = devices.GetMidiInputs();
    EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [](const juce::MidiDeviceInfo& i) {
        return i.name == JackMidiInput::kInputName;
    })) << "the settings do not list the JACK MIDI input";
    EXPECT_TRUE(devices.IsMidiInputEnabled(JackMidiInput::kInputName)) << "standalone.pref chose it";
    EXPECT_EQ(devices.GetAudioDeviceManager().getCurrentAudioDeviceType(), "JACK");
    ASSERT_TRUE(devices.HasOpenDevice()) << run.mLog.All();

    NoteSender sender;
    ASSERT_TRUE(sender.IsOpen());
    // The program's audio client bears its name; its MIDI input is its own client's port.
    ASSERT_TRUE(sender.Connect("Polyvault 3:out_1", "pv-tests:in_1"));
    ASSERT_TRUE(sender.Connect("Polyvault 3:out_2", "pv-tests:in_2"));
    ASSERT_TRUE(sender.Connect("pv-tests:midi_out", devices.GetJackMidiInput().GetPortName()))
        << devices.GetJackMidiInput().GetPortName();
    // The initial preset is in place before the note.
    Norvane::Test::RunDispatchLoopFor(1500);
    sender.TakePeak();
    const float silence = [&] {
        Norvane::Test::RunDispatchLoopFor(300);
        return sender.TakePeak();
    }();
    sender.Send(0x90, 60, 100);
    Norvane::Test::RunDispatchLoopFor(800);
    sender.Send(0x80, 60, 0);
    Norvane::Test::RunDispatchLoopFor(200);
    const float peak = sender.TakePeak();
    EXPECT_LT(silence, 1e-3f) << "sound before the note";
    EXPECT_GT(peak, 0.01f) << "the note sent through JACK is not heard (-40 dBFS)";
    EXPECT_LT(peak, 2.0f);
    // The player's controllers come the same way: all sounds off silences a
    // held note at once.
    Norvane::Test::RunDispatchLoopFor(300);
    sender.Send(0x90, 60, 100);
    Norvane::Test::RunDispatchLoopFor(500);
    const float held = sender.TakePeak();
    sender.Send(0xB0, 120, 0);
    Norvane::Test::RunDispatchLoopFor(100);
    sender.TakePeak();
    Norvane::Test::RunDispatchLoopFor(300);
    const float silenced = sender.TakePeak();
    sender.Send(0x80, 60, 0);
    Norvane::Test::RunDispatchLoopFor(100);
    EXPECT_GT(held, 0.01f) << "the held note is not heard";
    EXPECT_LT(silenced, 1e-3f) << "all sounds off sent through JACK left the note sounding";
    run.Quit();
    // What the settings chose is kept.
    EXPECT_NE(StandaloneTest::ReadFile(HostRun::SettingsPath()).find("JACK MIDI In"), std::string::npos);
}

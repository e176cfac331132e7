// The host core's pure parts: the command line, the device keys of the
// settings file, the host application interface and the screen check.
#include "HostCommandLine.h"
#include "HostIOManager.h"
#include "HostWindow.h"
#include "StandaloneApplication.h"
#include "Vst3Host.h"

#include "PathTools.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <boost/filesystem.hpp>

using namespace Norvane::Standalone;
using namespace Steinberg;

// Every case fixes the whole parsed result, so a change to one option's rule also shows when it
// disturbs another field. The parser returns nothing through its call here; all results are read
// from the HostOptions it fills.
TEST(HostCommandLine, TokensAndOptionsFollowTheProgramsRules)
{
    struct Case {
        const char* mLine;
        int mDeadLine;
        bool mValgrind;
        bool mHasPath;
        const char* mPath;
        std::vector<std::string> mIgnored; // reported, in order
    } cases[] = {
        {"", 0, false, false, "", {}},
        {"--dead-line 5", 5, false, false, "", {}},
        {"--dead-line", 0, false, false, "", {}},          // the last token: no value
        {"--dead-line  5", 0, false, false, "", {"5"}},    // two spaces: the empty token is the value
        {"--dead-line abc", 0, false, false, "", {}},      // no leading digits
        {"--dead-line 12s --valgrind-test", 12, true, false, "", {}},
        {"--dead-line -3", -3, false, false, "", {}},
        {"--DEAD-LINE 5 --Valgrind-Test", 0, false, false, "", {"--DEAD-LINE", "5", "--Valgrind-Test"}}, // other case
        {"--dead-line 5 --dead-line 7", 7, false, false, "", {}}, // the later one holds
        {"--plugin-path /a/b.vst3 --plugin-path /c/d.vst3", 0, false, true, "/c/d.vst3", {}},
        {"--plugin-path \"/a b/c.vst3\"", 0, false, true, "\"/a b/c.vst3\"", {}}, // quotes kept
        {"--plugin-path", 0, false, true, "", {}},
        {"other --valgrind-test tokens", 0, true, false, "", {"other", "tokens"}},
        {"--verbose  --dead-line 2", 2, false, false, "", {"--verbose"}}, // empty tokens are not reported
    };
    // A fresh HostOptions per case keeps one line's values from leaking into the next, so the
    // zeros, the false flags and the empty paths in the table are also the defaults.
    for (const Case& c : cases) {
        HostOptions options;
        ParseHostOptions(c.mLine, options);
        EXPECT_EQ(options.mDeadLine, c.mDeadLine) << c.mLine;
        EXPECT_EQ(options.mValgrindTest, c.mValgrind) << c.mLine;
        EXPECT_EQ(options.mHasPluginPath, c.mHasPath) << c.mLine;
        EXPECT_EQ(options.mPluginPath, c.mPath) << c.mLine;
        EXPECT_EQ(options.mIgnored, c.mIgnored) << c.mLine;
    }
    // Each single space separates, so two in a row leave an empty token between them. This is why
    // "--dead-line  5" reads 0: the option takes the empty token as its value and "5" is left over
    // as an ignored token.
    EXPECT_EQ(TokeniseCommandLine("a  b"), (std::vector<std::string>{"a", "", "b"}));
    // Quotes stop a space from splitting but stay part of the token, so a quoted path reaches the
    // options with its quotes.
    EXPECT_EQ(TokeniseCommandLine("a \"b c\" d"), (std::vector<std::string>{"a", "\"b c\"", "d"}));
    EXPECT_TRUE(TokeniseCommandLine("").empty());

    // A found bundle path is replaced by the option's value.
    HostOptions options;
    options.mPluginPath = "/found/Polyvault 3.vst3";
    ParseHostOptions("--plugin-path /given.vst3", options);
    EXPECT_EQ(options.mPluginPath, "/given.vst3");
}

TEST(HostIOManagerPreferences, RatesSizesChannelsAndMidiKeys)
{
    // The fraction is cut, and -1 stands for "no usable value". Zero counts as unusable too, so
    // callers need to test for one value only.
    EXPECT_EQ(HostIOManager::ReadPreferredInt("48000.5"), 48000);
    EXPECT_EQ(HostIOManager::ReadPreferredInt("abc"), -1);
    EXPECT_EQ(HostIOManager::ReadPreferredInt(""), -1);
    EXPECT_EQ(HostIOManager::ReadPreferredInt("0"), -1);
    EXPECT_EQ(HostIOManager::ReadPreferredInt("512"), 512);

    // With false the keys compare case-sensitively. The pairs keep the order in which they are
    // set, and that order matters to the reading below.
    juce::StringPairArray values(false);
    values.set("MidiDevice_0", "Before The First"); // before MidiDevice_1: not read
    values.set("MidiDevice_1", "USB Keyboard");
    values.set("MidiDevice_2", "");
    values.set("AudioDeviceOutputType", "ALSA");
    values.set("MidiDeviceX_3", "Other Prefix");
    values.set("MidiDevice_3", "Pad Controller");
    // Reading begins at MidiDevice_1, wherever it stands. The empty MidiDevice_2 adds no name, and
    // MidiDeviceX_3 fails the prefix, which includes the underscore.
    EXPECT_EQ(HostIOManager::WantedMidiInputs(values), (juce::StringArray{"USB Keyboard", "Pad Controller"}));
    juce::StringPairArray noFirst(false);
    // MidiDevice_1 is a starting point, not a requirement: without it a later number is still
    // read.
    noFirst.set("MidiDevice_4", "Late Keys");
    EXPECT_EQ(HostIOManager::WantedMidiInputs(noFirst), (juce::StringArray{"Late Keys"}));

    // Read from a settings file at construction; no device is opened.
    const auto folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-pref-%%%%");
    boost::filesystem::create_directories(folder);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        // The inner block must end before the folder is removed, because a PropertiesFile writes
        // unsaved changes when it is destroyed.
        juce::PropertiesFile settings(juce::File((folder / "standalone.pref").string()), options);
        settings.setValue("AudioDeviceOutputType", "No Such Type");
        settings.setValue("AudioDeviceOutputName", "Card 7");
        settings.setValue("AudioDeviceOutputSampleRate", "48000.5");
        settings.setValue("AudioDeviceOutputBufferSize", "abc");
        settings.setValue("OutputChannels", "12");
        // Declared before the manager, so JUCE's message system is up before the manager is built
        // and is shut down after it is gone.
        juce::ScopedJuceInitialiser_GUI gui;
        HostIOManager manager(&settings, nullptr, nullptr);
        EXPECT_EQ(manager.GetPreferredType(), "No Such Type");
        EXPECT_EQ(manager.GetPreferredName(), "Card 7");
        EXPECT_EQ(manager.GetPreferredSampleRate(), 48000);
        EXPECT_EQ(manager.GetPreferredBufferSize(), -1);
        // The channels are a bit mask given as a decimal number: 12 is binary 1100, which sets
        // channels 2 and 3 counted from zero.
        EXPECT_EQ(manager.GetPreferredChannels(), juce::BigInteger(12));
        EXPECT_FALSE(manager.HasOpenDevice());
    }
    boost::filesystem::remove_all(folder);
}

TEST(Vst3HostApplication, NameInstancesAndInterfaces)
{
    // The host is reference counted and starts with one reference, held by this test. It is given
    // up with release, not delete.
    Vst3Host* host = new Vst3Host();
    Vst::String128 name{};
    ASSERT_EQ(host->getName(name), kResultOk);
    char ascii[128];
    UString(name, 128).toAscii(ascii, 128);
    EXPECT_STREQ(ascii, "Standalone Norvane");

    // An instance is made only when class and interface name the same one of the two message
    // types. A mixed pair fails, and so does IHostApplication, although the host itself implements
    // it.
    struct Case {
        const TUID& mCid;
        const TUID& mIid;
        tresult mResult;
    } cases[] = {
        {Vst::IMessage::iid, Vst::IMessage::iid, kResultTrue},
        {Vst::IAttributeList::iid, Vst::IAttributeList::iid, kResultTrue},
        {Vst::IMessage::iid, Vst::IAttributeList::iid, kResultFalse},
        {Vst::IAttributeList::iid, Vst::IMessage::iid, kResultFalse},
        {Vst::IHostApplication::iid, Vst::IHostApplication::iid, kResultFalse},
    };
    for (const Case& c : cases) {
        // Starting from a non-null value proves that a refused request clears the pointer instead
        // of leaving it as it was.
        void* obj = reinterpret_cast<void*>(1);
        // createInstance takes its ids as non-const arrays, so the constant ids are copied first.
        TUID cid, iid;
        std::memcpy(cid, c.mCid, sizeof(TUID));
        std::memcpy(iid, c.mIid, sizeof(TUID));
        EXPECT_EQ(host->createInstance(cid, iid, &obj), c.mResult);
        EXPECT_EQ(obj != nullptr, c.mResult == kResultTrue);
        // A created object comes with one reference that belongs to the caller.
        if (obj)
            static_cast<FUnknown*>(obj)->release();
    }

    void* obj = nullptr;
    EXPECT_EQ(host->queryInterface(Vst::IHostApplication::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<Vst::IHostApplication*>(host));
    // The successful query added a reference, so the count falls from 2 to 1.
    EXPECT_EQ(host->release(), 1u);
    // The run loop is a separate object behind the host's query. Asking for it leaves the host's
    // own count at 1, as the last release shows.
    EXPECT_EQ(host->queryInterface(Linux::IRunLoop::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<Linux::IRunLoop*>(&host->GetRunLoop()));
    // Switching the offer off affects later queries, which then also null the pointer left from
    // the successful one.
    host->SetOffersRunLoop(false);
    EXPECT_EQ(host->queryInterface(Linux::IRunLoop::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(host->queryInterface(Vst::IComponentHandler::iid, &obj), kNoInterface);

    // Requests before anything exists change nothing.
    EXPECT_EQ(host->HandleRequest(0, nullptr), 0);
    EXPECT_EQ(host->HandleRequest(1, nullptr), 0);
    EXPECT_EQ(host->HandleRequest(7, "anything"), 0);
    // This drops the last reference, so the host must not be used after it.
    EXPECT_EQ(host->release(), 0u);
}

TEST(HostWindowScreen, AWindowBeyondTheUserAreaMovesBackInside)
{
    // The numbers follow from this area and a title bar of 30: the lowest top is 1040 - 600 = 440
    // and the rightmost left edge is 1920 - 800 = 1120. For the window 1200 high the bottom rule
    // would give -160, but the upper limit of 0 + 30 wins.
    const juce::Rectangle<int> area(0, 0, 1920, 1040);
    struct Case {
        juce::Rectangle<int> mWindow;
        juce::Point<int> mExpected;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100}},   // inside: unchanged
        {{100, 800, 800, 600}, {100, 440}},   // grows below the bottom: up
        {{100, 100, 800, 1200}, {100, 30}},   // taller than the area: not above top + title bar
        {{1500, 100, 800, 600}, {1120, 100}}, // beyond the right edge
        {{-50, 10, 800, 600}, {0, 30}},       // left of the area, title bar above its top
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostWindow::ScreenCheckedPosition(c.mWindow, area, 30), c.mExpected) << c.mWindow.toString();
}

TEST(StandaloneApplication, DevelopmentRootKeepsTheProgramsSpelling)
{
    EXPECT_EQ(StandaloneVST3Application::DevelopmentRoot("/Work/Repo/Build/App/Polyvault3"), "/Work/Repo");
    // Backslashes become slashes, and the trailing separator is the one cut at, so only it is lost
    // and B stays.
    EXPECT_EQ(ParentFolder("C:\\A\\B\\"), "C:/A/B");
    EXPECT_EQ(ParentFolder("file.txt"), "");
    const std::string report = StandaloneVST3Application::GetSystemReport();
    // Only the labels are checked, since the values differ between machines.
    for (const char* label : {"Time and date: ", "Operating system: ", "CPU speed: ", "Memory size: ",
                              "Current executable file: ", "Temp directory: "})
        EXPECT_NE(report.find(label), std::string::npos) << label;
    // A report shorter than two characters would wrap the unsigned start position and make substr
    // throw.
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
}

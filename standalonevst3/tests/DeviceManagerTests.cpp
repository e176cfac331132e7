// The device manager on scripted device types: the start with its two tries,
// every change with its result, the commands it posts around it and the
// streamer's copy of the set-up; the MIDI inputs the settings name; the
// settings panel's lists and their keys.
#include "DeviceSelector.h"
#include "HostIOManager.h"
#include "LogCapture.h"
#include "ScriptedAudioDevice.h"
#include "SelectorList.h"

#include "VST3/StandaloneHost.h"

#include "CLog.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Norvane::Standalone;
using StandaloneTest::ScriptedDeviceSpec;
using StandaloneTest::ScriptedDeviceType;
using StandaloneTest::ScriptedMidiPorts;

namespace {

// The host side for the manager under test. It answers each request with 0 and keeps the
// notification texts in the order they arrive, so a test can check which MIDI inputs were
// announced and in what sequence.
class RecordingHost : public Norvane::JuceNorvaneLib::IStandaloneHost {
  public:
    int HandleRequest(int, const char*) override { return 0; }
    void NotifyListeners(const std::string& text) override { mNotified.push_back(text); }
    std::vector<std::string> mNotified;
};

using Devices = StandaloneTest::ScriptedDevices;

// A device manager over scripted types, with its settings file in a
// temporary folder, its MIDI inputs from a list and the commands it posts.
class ScriptedRig {
  public:
    // The keys go into the settings before the manager is built, because the manager enables the
    // MIDI inputs they name while it is being constructed. The device itself opens later, when a
    // test calls StartDefault, so a test can look at the preferences or the MIDI inputs without
    // any device open.
    explicit ScriptedRig(const Devices& devices, std::map<std::string, std::string> keys = {},
                         juce::StringArray midiInputs = {}, const Devices& secondType = {})
    {
        mConf = (mFolder / "log.conf").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadConfFile reads it on the next line.
        std::ofstream(mConf) << "init debug\ngui debug\n";
        CLog::GetInstance().LoadConfFile(mConf, "");
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns off JUCE's timed saving. While the rig lives, a value therefore
        // reaches the disk only through an explicit save, and Stored() shows whether the code
        // under test made one.
        options.millisecondsBeforeSaving = -1;
        mSettings = std::make_unique<juce::PropertiesFile>(juce::File(SettingsPath()), options);
        for (const auto& [key, value] : keys)
            mSettings->setValue(key, juce::String(value));
        HostIOManager::DeviceTypes types;
        auto first = std::make_unique<ScriptedDeviceType>("Scripted", devices);
        // The raw pointer has to be taken before the move, since first is null afterwards.
        mType = first.get();
        types.push_back(std::move(first));
        // Without devices for a second type the rig has the one type "Scripted", so a test that
        // passes nothing here cannot end up on another type.
        if (!secondType.empty())
            types.push_back(std::make_unique<ScriptedDeviceType>("Second", secondType));
        auto ports = std::make_unique<ScriptedMidiPorts>(midiInputs);
        mPorts = ports.get();
        mManager = std::make_unique<HostIOManager>(mSettings.get(), nullptr, &mHost, std::move(types),
                                                   std::move(ports));
        // The observer is attached once the manager exists, so mPosted holds what is posted from
        // here on and nothing from the construction. It captures this, which is valid because the
        // manager is destroyed before the rig's other members.
        mManager->GetStreamer().SetPostObserver([this](HostStreamer::Command c) { mPosted.push_back(c); });
    }
    ~ScriptedRig()
    {
        // The order matters. The manager holds a plain pointer to the settings, so it goes first,
        // and the settings file is closed before its folder is removed. The log is a process-wide
        // singleton configured from a file in that folder, so its configuration is cleared for the
        // next test. The error code keeps a failed removal from throwing out of the destructor.
        mManager.reset();
        mSettings.reset();
        CLog::GetInstance().LoadConfFile("", "");
        boost::system::error_code ec;
        boost::filesystem::remove_all(mFolder, ec);
    }
    std::string SettingsPath() const { return (mFolder / "standalone.pref").string(); }
    std::string Posted() const
    {
        // Joins the command names with single blanks, for example "DISCONNECT RECONNECT", and
        // gives an empty text when nothing was posted. Tests can so compare the whole sequence
        // with one string.
        std::string text;
        for (const HostStreamer::Command c : mPosted)
            text += std::string(text.empty() ? "" : " ") + HostStreamer::CommandName(c);
        return text;
    }
    juce::AudioDeviceManager& Devices() { return mManager->GetAudioDeviceManager(); }
    juce::AudioIODevice* Device() { return Devices().getCurrentAudioDevice(); }
    // The settings file as another reader sees it on disk.
    juce::String Stored(const char* key) const
    {
        // A second PropertiesFile is read from disk on each call instead of asking mSettings,
        // whose memory may already hold values that were not saved. A key that is missing from the
        // file gives an empty string, the same as a key stored with an empty value, so tests use
        // containsKey where the difference counts.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return juce::PropertiesFile(juce::File(SettingsPath()), options).getValue(key);
    }

    // Declared first, so JUCE is initialised before the other members are made and shut down after
    // they are gone.
    juce::ScopedJuceInitialiser_GUI mGui;
    Norvane::Test::LogCapture mLog;
    boost::filesystem::path mFolder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-devices-%%%%-%%%%");
    // The flag exists for its initialiser: it creates the folder while the members are set up,
    // right after mFolder gets its random name and before the constructor body writes log.conf
    // there.
    bool mMade = boost::filesystem::create_directories(mFolder);
    std::string mConf;
    // Declared ahead of the manager, which is given its address and must not outlive it.
    RecordingHost mHost;
    std::unique_ptr<juce::PropertiesFile> mSettings;
    ScriptedDeviceType* mType = nullptr;
    ScriptedMidiPorts* mPorts = nullptr;
    std::unique_ptr<HostIOManager> mManager;
    std::vector<HostStreamer::Command> mPosted;
};

// Four outputs make a channel mask other than the first pair possible; everything else keeps the
// defaults of ScriptedDeviceSpec.
ScriptedDeviceSpec FourOutputs()
{
    ScriptedDeviceSpec spec;
    spec.mOutputNames = {"Out 1", "Out 2", "Out 3", "Out 4"};
    return spec;
}

} // namespace

TEST(DeviceManagerStart, PreferredSetUpThenTheDefaultDeviceThenFalse)
{
    {
        SCOPED_TRACE("the preferred device, rate, size and channels");
        // Card B is the second device, so opening it shows that the stored name was followed and
        // not the default. The channel key is a bit mask written in decimal: 12 is binary 1100,
        // which is channels 2 and 3 counted from zero, here "Out 3" and "Out 4".
        ScriptedRig rig({{"Card A", FourOutputs()}, {"Card B", FourOutputs()}},
                        {{"AudioDeviceOutputName", "Card B"},
                         {"AudioDeviceOutputSampleRate", "48000"},
                         {"AudioDeviceOutputBufferSize", "128"},
                         {"OutputChannels", "12"}});
        ASSERT_TRUE(rig.mManager->StartDefault()) << rig.mLog.All();
        ASSERT_NE(rig.Device(), nullptr);
        EXPECT_EQ(rig.Device()->getName(), "Card B");
        EXPECT_EQ(rig.Device()->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ(rig.Device()->getCurrentBufferSizeSamples(), 128);
        EXPECT_EQ(rig.Device()->getActiveOutputChannels(), juce::BigInteger(12));
        // The streamer keeps its own copy of rate and size and connects the plug-in with it, so it
        // must agree with the device that was opened.
        EXPECT_EQ(rig.mManager->GetStreamer().GetDeviceSetup().sampleRate, 48000.0);
        EXPECT_EQ(rig.mManager->GetStreamer().GetDeviceSetup().bufferSize, 128);
        EXPECT_TRUE(rig.mLog.Contains("HOST Device [type : Scripted] successfully initialised"));
        // The result alone would not tell the two tries apart, since the second also ends in true.
        // The absent message proves that the preferred set-up opened at once.
        EXPECT_FALSE(rig.mLog.Contains("HOST First try failed"));
    }
    {
        SCOPED_TRACE("a preferred device that is gone: the type's default device");
        // The stored name matches no device of the type, so the first try fails and the second
        // opens Card A. The mask 3 is binary 11, the first two channels.
        ScriptedRig rig({{"Card A", {}}}, {{"AudioDeviceOutputName", "Gone Card"}});
        ASSERT_TRUE(rig.mManager->StartDefault());
        EXPECT_EQ(rig.Device()->getName(), "Card A");
        EXPECT_EQ(rig.Device()->getCurrentBufferSizeSamples(), 256) << "no size stored: the device's default";
        EXPECT_EQ(rig.Device()->getActiveOutputChannels(), juce::BigInteger(3)) << "no channels stored: the first two";
        EXPECT_TRUE(rig.mLog.Contains("HOST First try failed: ret=")) << rig.mLog.All();
        EXPECT_TRUE(rig.mLog.Contains("HOST Second try with default device..."));
    }
    {
        SCOPED_TRACE("no device opens: false, and the program runs without sound");
        ScriptedDeviceSpec broken;
        // The device is listed but refuses to open, so both the preferred and the default try run
        // into it.
        broken.mCannotOpen = true;
        ScriptedRig rig({{"Card A", broken}});
        EXPECT_FALSE(rig.mManager->StartDefault());
        EXPECT_EQ(rig.Device(), nullptr);
        EXPECT_TRUE(rig.mLog.Contains("HOST Second try failed: ret="));
        EXPECT_TRUE(rig.mLog.Contains("HOST Unable to connect to default devices. Aborting..."));
        // A start that fails posts neither DISCONNECT nor RECONNECT; the pair belongs to the
        // changes tested further down.
        EXPECT_EQ(rig.Posted(), "");
    }
}

TEST(DeviceManagerStart, MidiInputsNamedInTheSettingsAreEnabledByName)
{
    // StartDefault is not called here: the inputs are enabled by the constructor. The three keys
    // cover a listed input, an empty value and a name that is not among the ports. "Pads" is
    // listed first but named by no key, so picking by position instead of by name would show.
    ScriptedRig rig({{"Card A", {}}},
                    {{"MidiDevice_1", "USB Keyboard"}, {"MidiDevice_2", ""}, {"MidiDevice_3", "Gone Keys"}},
                    {"Pads", "USB Keyboard"});
    EXPECT_FALSE(rig.mManager->IsMidiInputEnabled("Pads"));
    EXPECT_TRUE(rig.mManager->IsMidiInputEnabled("USB Keyboard"));
    // The ports are switched by identifier, which the scripted ports form as "id:" plus the name,
    // while the host below is told the plain name.
    EXPECT_EQ(rig.mPorts->mEnabled, (std::set<std::string>{"id:USB Keyboard"})) << "enabled by its identifier";
    EXPECT_EQ(rig.mHost.mNotified, (std::vector<std::string>{"USB Keyboard"}));
    // A stored name the system does not list is logged and enables nothing in its place.
    EXPECT_TRUE(rig.mLog.Contains("HOST MIDI device not found, left out: Gone Keys")) << rig.mLog.All();
    // The call returns true even for a name that is not listed, so the result does not say whether
    // an input was enabled. The two counts below show that nothing was switched on and the host
    // was not told.
    EXPECT_TRUE(rig.mManager->EnableMidiDevice("Gone Keys", true, true));
    EXPECT_EQ(rig.mPorts->mEnabled.size(), 1u);
    EXPECT_EQ(rig.mHost.mNotified.size(), 1u);
    // Request 1's form: enabled without telling the host.
    rig.mManager->EnableMidiDevice("Pads", true, false);
    EXPECT_TRUE(rig.mManager->IsMidiInputEnabled("Pads"));
    EXPECT_EQ(rig.mHost.mNotified.size(), 1u);
    // The second argument switches the input on or off, and the third says whether the host is
    // told.
    rig.mManager->EnableMidiDevice("Pads", false, true);
    EXPECT_FALSE(rig.mManager->IsMidiInputEnabled("Pads"));
}

// One change on a started scripted device: its result, the commands around
// it and the set-up the streamer connects with afterwards.
TEST(DeviceManagerChanges, ResultsCommandsAndTheStreamersSetUp)
{
    // One card with each kind of limit the table needs. It refuses the size 512 and the rate 22050
    // although it lists that rate, and it takes 96000 only at its default size of 256.
    ScriptedDeviceSpec card;
    card.mRates = {44100.0, 48000.0, 96000.0, 22050.0};
    card.mRefusedSizes = {512};
    card.mRatesOnlyAtDefaultSize = {96000.0};
    card.mRefusedRates = {22050.0};
    ScriptedDeviceSpec broken;
    broken.mCannotOpen = true;
    // Behaves like card but opens a single time. The start uses that one opening up, so going back
    // to it after a failed change fails as well.
    ScriptedDeviceSpec once = card;
    once.mMaxOpens = 1;

    // The result is text so that calls returning a number and calls returning a name fit one
    // table. Rate and size are what the streamer must hold afterwards, and also what the device
    // must report if one is open. An empty device name means that none is left.
    struct Case {
        const char* what;
        Devices devices;
        std::function<std::string(HostIOManager&)> change;
        std::string result;
        std::string device;
        double rate;
        int size;
        const char* logged;
    };
    // Each row begins from the default start, 44100 Hz and 256 samples on Card A, and rows that
    // expect these values again check that a refused change was undone.
    const std::vector<Case> cases = {
        {"a size the device takes", {{"Card A", card}},
         [](HostIOManager& m) { return std::to_string(m.SetNewBufferSize(128)); }, "128", "Card A", 44100.0, 128,
         "HOST New buffer size setted successfully"},
        {"a size the device refuses: the previous one", {{"Card A", card}},
         [](HostIOManager& m) { return std::to_string(m.SetNewBufferSize(512)); }, "256", "Card A", 44100.0, 256,
         "HOST Failed setting new buffer size "},
        {"a rate the device takes", {{"Card A", card}},
         [](HostIOManager& m) { return std::to_string(m.SetNewSampleRate(48000)); }, "48000", "Card A", 48000.0, 256,
         "HOST New sample rate 48000 setted successfully"},
        {"a rate only at the default size", {{"Card A", card}},
         [](HostIOManager& m) {
             // Moves away from the default size first. 96000 is then refused at 64 samples and
             // taken at 256, so the adapted size is visible in the result; starting at 256 the
             // rate would be accepted directly.
             m.SetNewBufferSize(64);
             return std::to_string(m.SetNewSampleRate(96000));
         },
         "96000", "Card A", 96000.0, 256, "HOST New sample rate setted successfully by adapting bufferSize 256"},
        {"a rate refused at every size: the previous rate and size", {{"Card A", card}},
         [](HostIOManager& m) {
             // A size other than the default shows that the size is restored along with the rate:
             // after the tries the device is back at 44100 and 128, not at 256.
             m.SetNewBufferSize(128);
             return std::to_string(m.SetNewSampleRate(22050));
         },
         "44100", "Card A", 44100.0, 128, "HOST Restore previous sample rate 44100 and buffer size 128"},
        {"another output device", {{"Card A", card}, {"Card B", card}},
         [](HostIOManager& m) { return m.SetDeviceOutput("Card B"); }, "Card B", "Card B", 44100.0, 256,
         "HOST device output setted successfully"},
        {"an output device that fails: the previous one reopens", {{"Card A", card}, {"Broken", broken}},
         [](HostIOManager& m) { return m.SetDeviceOutput("Broken"); }, "Card A", "Card A", 44100.0, 256,
         "HOST Failed setting device output "},
        {"an output device that fails, and the previous one too", {{"Card A", once}, {"Broken", broken}},
         [](HostIOManager& m) { return m.SetDeviceOutput("Broken"); }, "", "", 44100.0, 256,
         "HOST previous device output cannot be restored either: Card A"},
        {"a device type that does not stick: the previous one", {{"Card A", card}},
         [](HostIOManager& m) { return m.SetNewDeviceType("No Such Type"); }, "Scripted", "Card A", 44100.0, 256,
         "HOST Changed device type. Connecting..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row, so neither the opening counts nor the settings and log of one
        // row reach the next.
        ScriptedRig rig(c.devices);
        ASSERT_TRUE(rig.mManager->StartDefault());
        ASSERT_EQ(rig.Device()->getName(), "Card A");
        EXPECT_EQ(c.change(*rig.mManager), c.result) << rig.mLog.All();
        EXPECT_EQ(rig.Device() ? rig.Device()->getName() : juce::String(), juce::String(c.device));
        // Every change, even one that leaves no device, reconnects the plug-in afterwards.
        std::string expected;
        // The expected text is built from the number of commands, because a row may make two
        // changes: two commands give one pair, four give two. An odd count or a wrong order still
        // differs from it. With no commands both texts would be empty and equal, which the check
        // for at least two commands rules out.
        for (size_t i = 0; i < rig.mPosted.size() / 2; ++i)
            expected += i == 0 ? "DISCONNECT RECONNECT" : " DISCONNECT RECONNECT";
        EXPECT_EQ(rig.Posted(), expected);
        EXPECT_GE(rig.mPosted.size(), 2u);
        // Checked even when no device is left. In the row where Card A cannot reopen, the streamer
        // still holds 44100 and 256, the last set-up that worked.
        const auto& setup = rig.mManager->GetStreamer().GetDeviceSetup();
        EXPECT_EQ(setup.sampleRate, c.rate);
        EXPECT_EQ(setup.bufferSize, c.size);
        if (rig.Device()) {
            EXPECT_EQ(rig.Device()->getCurrentSampleRate(), c.rate);
            EXPECT_EQ(rig.Device()->getCurrentBufferSizeSamples(), c.size);
        }
        EXPECT_TRUE(rig.mLog.Contains(c.logged)) << rig.mLog.All();
    }
}

TEST(DeviceManagerChanges, AnotherDeviceTypeOpensItsDefaultDevice)
{
    // The first type is present but has an empty device list, and the second has one card.
    ScriptedRig rig({}, {}, {}, {{"Other Card", {}}});
    // The first type offers no device, so the manager starts on the second.
    ASSERT_TRUE(rig.mManager->StartDefault());
    EXPECT_EQ(rig.Devices().getCurrentAudioDeviceType(), "Second");
    // A type without devices is still accepted: the call returns its name, and no device is open
    // afterwards.
    EXPECT_EQ(rig.mManager->SetNewDeviceType("Scripted"), "Scripted");
    EXPECT_EQ(rig.Device(), nullptr);
    // Exactly one pair, so the start posted nothing and the change posted its commands although it
    // ended without a device.
    EXPECT_EQ(rig.Posted(), "DISCONNECT RECONNECT");
    EXPECT_EQ(rig.mManager->SetNewDeviceType("Second"), "Second");
    ASSERT_NE(rig.Device(), nullptr);
    EXPECT_EQ(rig.Device()->getName(), "Other Card");
    // The streamer's copy follows the new device: 256 is its default size, as nothing is stored.
    EXPECT_EQ(rig.mManager->GetStreamer().GetDeviceSetup().bufferSize, 256);
}

// ---------------------------------------------------------------------------
// The lists of the settings panel

TEST(SelectorLists, PairNames)
{
    // The rows show the rule for shortening: words that both names begin with are written once,
    // and upper and lower case count as equal. The cut falls between words and not between
    // characters, so "Output 11" and "Output 12" give "11 + 12" and not "11 + 2". A trailing blank
    // does no harm, a leading one stops the match, and names that are equal or share no word are
    // written in full.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"Out 1", "Out 2", "Out 1 + 2"},
        {"Speaker L", "Speaker R", "Speaker L + R"},
        {"Output 11", "Output 12", "Output 11 + 12"},
        {"Left", "Right", "Left + Right"},
        {"out 3", "OUT 4", "out 3 + 4"},
        {"Main Out 1 ", "Main Out 2", "Main Out 1 + 2"},
        {" Main Out 1", "Main Out 2", "Main Out 1 + Main Out 2"},
        {"Same", "Same", "Same + Same"},
    };
    for (const auto& [a, b, pair] : cases)
        EXPECT_EQ(OutputChanSelectorList::PairName(a, b), juce::String(pair)) << a << " | " << b;
}

TEST(SelectorLists, BufferSizesAndTheirLatencyTexts)
{
    // With five or more sizes the list keeps the powers of two and the current size, given as
    // second argument. Here 192 is dropped while 96 stays because it is in use; with 128 in use,
    // as in the next check, 96 goes too.
    EXPECT_EQ(DeviceSelector::ListedBufferSizes({64, 96, 128, 192, 256, 512}, 96),
              (juce::Array<int>{64, 96, 128, 256, 512}));
    EXPECT_EQ(DeviceSelector::ListedBufferSizes({64, 96, 128, 192, 256, 512}, 128),
              (juce::Array<int>{64, 128, 256, 512}));
    EXPECT_EQ(DeviceSelector::ListedBufferSizes({96, 192, 480, 1}, 96), (juce::Array<int>{96, 192, 480, 1}))
        << "fewer than five sizes: all";
    // Five sizes are enough for the filter to apply. 1 counts as a power of two and stays, and a
    // current size of 0 adds nothing to the list.
    EXPECT_EQ(DeviceSelector::ListedBufferSizes({1, 100, 200, 300, 400}, 0), (juce::Array<int>{1}));
    // The latency is size * 1000 / rate. 512 at 44100 Hz is 11.609 ms, shown as 11.6, and 64 at
    // 48000 Hz is 1.333 ms, shown as 1.3. The longer 8192 at 48000 Hz keeps three decimals,
    // 170.667, and a whole value such as 100 has none.
    const std::vector<std::tuple<int, double, const char*>> texts = {
        {512, 44100.0, "512 samples (11.6 ms)"},
        {8192, 48000.0, "8192 samples (170.667 ms)"},
        {64, 48000.0, "64 samples (1.3 ms)"},
        {4800, 48000.0, "4800 samples (100 ms)"},
        {4410, 44100.0, "4410 samples (100 ms)"},
    };
    for (const auto& [size, rate, text] : texts)
        EXPECT_EQ(DeviceSelector::BufferSizeText(size, rate), juce::String(text));
}

TEST(SelectorLists, OutputPairsChooseOnePairAndKeepItInTheSettings)
{
    // An odd number of outputs gives two full pairs and a last row with a single channel.
    ScriptedDeviceSpec five;
    five.mOutputNames = {"Out 1", "Out 2", "Out 3", "Out 4", "Out 5"};
    ScriptedRig rig({{"Card A", five}});
    ASSERT_TRUE(rig.mManager->StartDefault());
    OutputChanSelectorList list("Output channels viewport", rig.mSettings.get());
    list.SetHostIOManager(rig.mManager.get());
    list.setSize(240, 62);
    // The rows come from the open device, so the manager has to be set and a device started before
    // this call.
    list.Rebuild();
    ASSERT_EQ(list.GetRowCount(), 3u);
    EXPECT_EQ(list.GetRow(0).mLabel->getText(), "Out 1 + 2");
    EXPECT_EQ(list.GetRow(1).mLabel->getText(), "Out 3 + 4");
    EXPECT_EQ(list.GetRow(2).mLabel->getText(), "Out 5");
    EXPECT_TRUE(list.GetRow(0).mSelected);
    EXPECT_FALSE(list.GetRow(1).mSelected);

    // The only chosen pair stays, and nothing is written.
    list.ItemClicked(list.GetRow(0));
    EXPECT_TRUE(list.GetRow(0).mSelected);
    EXPECT_EQ(rig.Stored("OutputChannels"), "");
    // Another pair becomes the only one: channels 2 and 3 are "12".
    list.ItemClicked(list.GetRow(1));
    // The rows are counted and fetched again by index after the click instead of being kept as
    // references across it.
    ASSERT_EQ(list.GetRowCount(), 3u);
    EXPECT_FALSE(list.GetRow(0).mSelected);
    EXPECT_TRUE(list.GetRow(1).mSelected);
    EXPECT_EQ(rig.Device()->getActiveOutputChannels(), juce::BigInteger(12));
    EXPECT_EQ(rig.Stored("OutputChannels"), "12");
    // The odd last channel: only channel 4 exists of its pair.
    list.ItemClicked(list.GetRow(2));
    // A full third pair would be channels 4 and 5, mask 48. Channel 5 does not exist, so the mask
    // is 16, bit 4 alone.
    EXPECT_EQ(rig.Device()->getActiveOutputChannels(), juce::BigInteger(16));
    EXPECT_EQ(rig.Stored("OutputChannels"), "16");
    // Read back by the next start; then the default channels drop the key.
    {
        // A rig of its own, with its own folder and the key passed in by hand. The mask can be
        // read without starting a device.
        ScriptedRig next({{"Card A", five}}, {{"OutputChannels", "12"}});
        EXPECT_EQ(next.mManager->GetPreferredChannels(), juce::BigInteger(12));
    }
    list.ResetToDefaultChannels();
    EXPECT_EQ(rig.Device()->getActiveOutputChannels(), juce::BigInteger(3));
    // Going back to the default removes the key instead of storing "3". The first check looks at
    // the settings in memory, the second at the file, which also proves that the removal was
    // saved.
    EXPECT_FALSE(rig.mSettings->containsKey("OutputChannels"));
    EXPECT_EQ(rig.Stored("OutputChannels"), "");

    // No device: no rows.
    rig.mManager->SetDeviceOutput("Gone");
    // Closed directly, so that no device is open whichever one the failed change before it left.
    rig.Devices().closeAudioDevice();
    list.Rebuild();
    EXPECT_EQ(list.GetRowCount(), 0u);
}

TEST(SelectorLists, MidiInputsAreNumberedFromOneInListOrder)
{
    // The key with number 3 must be taken over by the list's numbering, while the key ending in X
    // has no number and must be left as it is.
    ScriptedRig rig({{"Card A", {}}}, {{"MidiDevice_3", "Old Keys"}, {"MidiDevice_X", "Not A Number"}},
                    {"A", "B", "C", "D", "E", "F", "G"});
    MidiDeviceSelectorList list("midi devies wiewport", rig.mSettings.get());
    list.SetHostIOManager(rig.mManager.get());
    list.Rebuild();
    ASSERT_EQ(list.GetRowCount(), 7u);
    // Seven inputs: three rows show, the rest scroll.
    list.SetListBounds(30, 0, 240);
    EXPECT_EQ(list.getHeight(), 62);
    EXPECT_EQ(list.getViewedComponent()->getHeight(), 140);
    EXPECT_TRUE(list.getVerticalScrollBar().isVisible());

    // C is clicked before B on purpose: the host hears of them in click order, but the keys are
    // numbered in list order, so B becomes 1 and C becomes 2.
    list.ItemClicked(list.GetRow(2)); // C
    list.ItemClicked(list.GetRow(1)); // B
    EXPECT_TRUE(rig.mManager->IsMidiInputEnabled("B"));
    EXPECT_TRUE(rig.mManager->IsMidiInputEnabled("C"));
    EXPECT_EQ(rig.mHost.mNotified, (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(rig.Stored("MidiDevice_1"), "B");
    EXPECT_EQ(rig.Stored("MidiDevice_2"), "C");
    // Two inputs are on, so number 3 is no longer used. Its old value is replaced by an empty one
    // and the key is not removed, which is why both the key and its stored value are checked.
    EXPECT_TRUE(rig.mSettings->containsKey("MidiDevice_3")) << "the key stays";
    EXPECT_EQ(rig.Stored("MidiDevice_3"), "");
    EXPECT_EQ(rig.Stored("MidiDevice_X"), "Not A Number");
    list.ItemClicked(list.GetRow(1)); // B off
    EXPECT_FALSE(rig.mManager->IsMidiInputEnabled("B"));
    // Turning B off moves C up from number 2 to 1 and empties number 2, so the numbers in use stay
    // without gaps.
    EXPECT_EQ(rig.Stored("MidiDevice_1"), "C");
    EXPECT_EQ(rig.Stored("MidiDevice_2"), "");
    list.Rebuild();
    // Rows made anew show the same state as before: B is off and C is still on.
    EXPECT_FALSE(list.GetRow(1).mSelected);
    EXPECT_TRUE(list.GetRow(2).mSelected);
    // The next start enables what was saved.
    {
        // The values go through the file and not through mSettings, so the second rig starts from
        // what was really saved. The two empty values are passed along as well and must enable
        // nothing.
        std::map<std::string, std::string> saved;
        for (const char* key : {"MidiDevice_1", "MidiDevice_2", "MidiDevice_3"})
            saved[key] = rig.Stored(key).toStdString();
        ScriptedRig next(Devices{{"Card A", {}}}, saved, {"A", "B", "C", "D", "E", "F", "G"});
        EXPECT_EQ(next.mPorts->mEnabled, (std::set<std::string>{"id:C"}));
    }

    ScriptedRig none(Devices{{"Card A", {}}});
    MidiDeviceSelectorList empty("midi devies wiewport", none.mSettings.get());
    empty.SetHostIOManager(none.mManager.get());
    empty.Rebuild();
    EXPECT_EQ(empty.GetRowCount(), 0u);
}

TEST(DeviceManagerPreferences, MalformedValuesFallBack)
{
    // A number is read from the front of the text, after blanks, and the rest is ignored:
    // "48000.5" gives 48000, "96k" gives 96 and "256 samples" gives 256. Where that yields zero,
    // as for "abc", an empty text or "0", the answer is -1. A negative number such as -5 is passed
    // on unchanged.
    const std::vector<std::tuple<const char*, const char*, int, int, int>> cases = {
        // rate, size -> preferred rate, size, channel mask
        {"48000.5", "abc", 48000, -1, 0},
        {"", "0", -1, -1, 0},
        {" 44100", "-5", 44100, -5, 0},
        {"96k", "256 samples", 96, 256, 0},
    };
    for (const auto& [rate, size, wantRate, wantSize, mask] : cases) {
        SCOPED_TRACE(std::string(rate) + " | " + size);
        ScriptedRig rig({{"Card A", {}}}, {{"AudioDeviceOutputSampleRate", rate},
                                           {"AudioDeviceOutputBufferSize", size},
                                           {"OutputChannels", "not a number"}});
        EXPECT_EQ(rig.mManager->GetPreferredSampleRate(), wantRate);
        EXPECT_EQ(rig.mManager->GetPreferredBufferSize(), wantSize);
        // The channel text holds no number in any of the rows, so the mask is empty each time, and
        // the start below falls back to the first two channels, mask 3.
        EXPECT_EQ(rig.mManager->GetPreferredChannels(), juce::BigInteger(mask));
        // The device's nearest or default values are taken.
        ASSERT_TRUE(rig.mManager->StartDefault());
        EXPECT_GT(rig.Device()->getCurrentSampleRate(), 0.0);
        EXPECT_GT(rig.Device()->getCurrentBufferSizeSamples(), 0);
        EXPECT_EQ(rig.Device()->getActiveOutputChannels(), juce::BigInteger(3));
    }
}

// The test programs keep the machine's audio and MIDI services out of reach
// (testsupport/src/HermeticDevices.cpp), as they keep its display: the
// system's device types, which a device manager without scripted types scans,
// find no device even where a sound card or a JACK server is there, so no
// device's thread can drive a plug-in beside the test.
TEST(HermeticDevices, TheSystemsDeviceTypesFindNoDeviceOfTheMachine)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // A plain JUCE manager without scripted types, so the types it creates are those of the
    // platform.
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes(types);
    // Without this check an empty list would let the loop below pass without testing anything.
    EXPECT_FALSE(types.isEmpty());
    for (juce::AudioIODeviceType* type : types) {
        // JUCE requires a scan before the names of a type may be asked for. The argument of
        // getDeviceNames chooses the direction: false for outputs, true for inputs.
        type->scanForDevices();
        EXPECT_TRUE(type->getDeviceNames(false).isEmpty()) << type->getTypeName();
        EXPECT_TRUE(type->getDeviceNames(true).isEmpty()) << type->getTypeName();
    }
    EXPECT_TRUE(juce::MidiInput::getAvailableDevices().isEmpty());
    EXPECT_TRUE(juce::MidiOutput::getAvailableDevices().isEmpty());
}

#pragma once
// What the plug-in tests share: the rate and block limit they load the
// bundle with, the fixture that loads it, and a few signal measures.
#include "PluginHost.h"
#include "VST3/FactoryPresets.h"
#include "WaitScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace pvtest {

inline constexpr double kRate = 44100.0;
inline constexpr int kMaxBlock = 4096;
inline constexpr int kDovetail = 27;
inline constexpr int kHalvex = 26;

// Where the first NaN or infinite sample is ("channel 1, frame 230: nan"),
// empty when every sample is finite.
inline std::string FirstNonFinite(const juce::AudioBuffer<float>& buffer, int frames)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < frames; ++i)
            if (const float v = buffer.getSample(channel, i); !std::isfinite(v))
                return "channel " + std::to_string(channel) + ", frame " + std::to_string(i) + ": " +
                       std::to_string(v);
    return {};
}

inline bool AllFinite(const juce::AudioBuffer<float>& buffer, int frames)
{
    return FirstNonFinite(buffer, frames).empty();
}

// RMS of every channel of buffer over frames [from, to).
inline double Rms(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            sum += static_cast<double>(buffer.getSample(channel, i)) * buffer.getSample(channel, i);
    return std::sqrt(sum / (buffer.getNumChannels() * std::max(1, to - from)));
}

// The period in frames of the strongest repetition of a signal, between 30 Hz
// and 2 kHz: the first lag whose autocorrelation comes within 10 % of the
// best one, so a period is not mistaken for its multiple.
inline double PeriodFrames(const std::vector<float>& x)
{
    const int minLag = static_cast<int>(kRate / 2000.0);
    const int maxLag = static_cast<int>(kRate / 30.0);
    // The last lag tried is maxLag + 1: every product stays inside x.
    const int n = static_cast<int>(x.size()) - maxLag - 1;
    if (n <= 0)
        return 0.0;
    std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0.0, ea = 0.0, eb = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += static_cast<double>(x[i]) * x[i + lag];
            ea += static_cast<double>(x[i]) * x[i];
            eb += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[static_cast<size_t>(lag)] = ea > 0.0 && eb > 0.0 ? sum / std::sqrt(ea * eb) : 0.0;
        best = std::max(best, r[static_cast<size_t>(lag)]);
    }
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        const double c = r[static_cast<size_t>(lag)];
        if (c >= 0.9 * best && c >= r[static_cast<size_t>(lag - 1)] && c >= r[static_cast<size_t>(lag + 1)]) {
            // Parabolic interpolation around the peak.
            const double a = r[static_cast<size_t>(lag - 1)], b = r[static_cast<size_t>(lag + 1)];
            const double d = a - 2.0 * c + b;
            return lag + (d != 0.0 ? 0.5 * (a - b) / d : 0.0);
        }
    }
    return 0.0;
}

// The threads of this process that carry the name, as the system shows them.
inline int ThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false)) {
        std::ifstream comm(task.getChildFile("comm").getFullPathName().toStdString());
        std::string text;
        if (std::getline(comm, text) && text == name)
            ++count;
    }
    return count;
}

// ThreadsNamed once it shows `expected`, or after two seconds (scaled for
// this build) what it shows then. A joined thread stays listed by the system
// for a moment after its join returns, and a new thread names itself after it
// starts.
inline int ThreadsNamedOnceSettled(const std::string& name, int expected)
{
    const auto end = std::chrono::steady_clock::now() + Norvane::Test::ScaledWait(std::chrono::seconds(2));
    int count = ThreadsNamed(name);
    while (count != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = ThreadsNamed(name);
    }
    return count;
}

inline int ThreadCount()
{
    return juce::File("/proc/self/task").getNumberOfChildFiles(juce::File::findDirectories);
}

// The name the plug-in gives its own message thread.
inline const std::string kMessageThreadName = "pv-messages";

inline std::string Text(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// A component state whose preset carries a name and a pack.
inline std::string Named(const juce::MemoryBlock& component, const std::string& name, const std::string& pack)
{
    std::string text = Text(component);
    const std::string unnamed = "serialization::archive 10 0 7 0 7 0  0  ";
    const size_t at = text.find(unnamed);
    if (at == std::string::npos)
        return {};
    text.replace(at, unnamed.size(),
                 "serialization::archive 10 0 7 0 7 " + std::to_string(name.size()) + " " + name + " " +
                     std::to_string(pack.size()) + " " + pack + " ");
    return text;
}

// The data root's presets folder, empty as a user leaves it who removed every
// factory preset: its stamp says the factory library is installed, so the
// plug-in installs nothing and starts with empty slots.
inline void EmptyPresetsFolder()
{
    const juce::String root = juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {});
    if (root.isEmpty())
        return;
    const juce::File folder = juce::File(root).getChildFile("Norvane/Presets");
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile(Norvane::WrapperLib::kFactoryStampFileName).replaceWithText("99999\n", false, false, "\n");
}

// A folder of the test's own for the files it writes: under the home folder
// that the test environment gives each test program, else the system's
// temporary folder.
inline juce::File TestFolder()
{
    const juce::String home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const juce::File root = home.isNotEmpty() ? juce::File(home) : juce::File(::testing::TempDir());
    const juce::File folder = root.getChildFile("plugin_render_tests");
    folder.createDirectory();
    return folder;
}

inline juce::File PresetsFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/Presets");
}

// The presets folder holds presets for one test only: the other tests run
// on an empty one.
class PresetsFolderGuard {
  public:
    PresetsFolderGuard() { EmptyPresetsFolder(); }
    ~PresetsFolderGuard() { EmptyPresetsFolder(); }
};

// Writes a user preset of the product and names it the initial preset of
// the featured-presets list: the next instance starts with it. A failure
// says which file could not be written, and why.
inline ::testing::AssertionResult InstallFeaturedPreset(const std::string& text, const std::string& pack,
                                                        const std::string& name)
{
    const juce::String relative = juce::String("Polyvault 3/User/") + pack + "/" + name;
    const juce::File file = PresetsFolder().getChildFile(relative);
    const juce::File featured = PresetsFolder().getChildFile("presets.featured.xml");
    if (const juce::Result created = file.create(); created.failed())
        return ::testing::AssertionFailure() << file.getFullPathName() << ": " << created.getErrorMessage();
    if (!file.replaceWithData(text.data(), text.size()))
        return ::testing::AssertionFailure() << file.getFullPathName() << ": " << std::strerror(errno);
    if (!featured.replaceWithText("<rootnode version=\"1\"><item path=\"" + relative + "\"/></rootnode>"))
        return ::testing::AssertionFailure() << featured.getFullPathName() << ": " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}

// The component state with one value of slot 1 replaced ("<length>
// _Slot1_<name> <value>"); empty when the name is not there.
inline std::string WithSlotOneValue(const std::string& state, const std::string& name, const std::string& value)
{
    const std::string key = " _Slot1_" + name + " ";
    const size_t at = state.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    const size_t to = state.find(' ', from);
    if (to == std::string::npos)
        return {};
    return state.substr(0, from) + value + state.substr(to);
}

// The processor's own value of a parameter in the text of its state
// ("<length> <name> <value>" in the archive); NaN when the name is not there.
inline float StoredValue(const std::string& componentText, const std::string& name)
{
    const std::string key = " " + std::to_string(name.size()) + " " + name + " ";
    const size_t at = componentText.find(key);
    if (at == std::string::npos)
        return std::nanf("");
    const size_t from = at + key.size();
    return std::stof(componentText.substr(from, componentText.find(' ', from) - from));
}

// The instrument on slot 1 as the featured initial preset ("Solo" of the
// bank "Bank"), so that both the processor and the controller of every
// instance of the bundle created afterwards start with it (a state changed in
// its component part only leaves the controller's part without the instrument).
inline bool FeatureSoloOf(int instrument, const std::string& bundle = PV_BUNDLE_PATH)
{
    PvHost::PluginHost maker;
    juce::String error;
    if (!maker.Load(bundle, kRate, kMaxBlock, error) || !maker.ChooseInstrument(instrument))
        return false;
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(maker.GetState());
    if (PvHost::PluginHost::SlotInstruments(component).first != instrument)
        return false;
    const std::string preset = Named(component, "Solo", "Bank");
    return !preset.empty() && static_cast<bool>(InstallFeaturedPreset(preset, "Bank", "Solo"));
}

// The west-coast synth so.
inline bool FeatureWestCoastSolo()
{
    return FeatureSoloOf(kDovetail);
}

// Sets `state` on `host` and plays short notes (key 69 at `velocity`) until
// one peaks above `floor`: whether one did within a second of wall time, the
// second scaled in a sanitizer build (the slot's instrument may come up a
// little after the state).
inline bool SoundsWithinASecondOfItsState(PvHost::PluginHost& host, const juce::MemoryBlock& state, float floor,
                                          float velocity)
{
    const auto start = std::chrono::steady_clock::now();
    host.SetState(state);
    while (std::chrono::steady_clock::now() - start < Norvane::Test::ScaledWait(std::chrono::seconds(1))) {
        const std::vector<PvHost::Note> probe = {{0, 1024, 69, velocity}};
        if (PvHost::PluginHost::Peak(host.Render(probe, 2048, 256)) > floor)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A logging set-up for the plug-in instances created while it exists: the
// processor's state loads and the controller's record of each value it takes
// from the processor, in a file of the test's own. The plug-in reads the
// configuration $POLYVAULT_LOG_CONF names when its first instance starts and
// closes the file when its last one ends.
class ControllerLog {
  public:
    ControllerLog()
    {
        mConf = juce::File::createTempFile(".conf");
        mLog = juce::File::createTempFile(".log");
        mReady = mConf.replaceWithText("OutputFile " + mLog.getFullPathName() +
                                       "\nExtendedFilename 0\nparameters debug\ninternal notice\nstate notice\n");
        ::setenv("POLYVAULT_LOG_CONF", mConf.getFullPathName().toRawUTF8(), 1);
    }
    ~ControllerLog()
    {
        ::unsetenv("POLYVAULT_LOG_CONF");
        mConf.deleteFile();
        mLog.deleteFile();
    }
    bool Ready() const { return mReady; }
    std::string Text() const { return mLog.loadFileAsString().toStdString(); }

  private:
    juce::File mConf, mLog;
    bool mReady = false;
};

// Blocks of silence at about real time, for the plug-in's message thread.
inline void PlaySilence(PvHost::PluginHost& host, double seconds)
{
    juce::AudioBuffer<float> block;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        host.RenderBlock(block, 0, 512, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The component state as the controller's part too, as a project holds the
// preset in both: the controller takes the processor's values only for the
// slots its own part names.
inline juce::MemoryBlock OnBothParts(const juce::MemoryBlock& state, const std::string& component)
{
    const juce::MemoryBlock part(component.data(), component.size());
    return PvHost::PluginHost::WithControllerState(PvHost::PluginHost::WithComponentState(state, part), part);
}

// The instrument chosen on slot 1 through both parts of the host's state;
// false when the state could not be made.
inline bool ChooseOnBothParts(PvHost::PluginHost& host, int instrument)
{
    const std::string chosen =
        Text(PvHost::PluginHost::WithSlotInstrument(PvHost::PluginHost::ComponentState(host.GetState()), instrument));
    if (chosen.empty())
        return false;
    host.SetState(OnBothParts(host.GetState(), chosen));
    return true;
}

class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE(mHost.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    }
    PvHost::PluginHost mHost;
};

} // namespace pvtest

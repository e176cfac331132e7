// Presets of the built bundle in JUCE's VST3 hosting: the initial two-slot
// preset of the featured-presets list, and the host project's state with the
// controller's part.
#include "ContentNames.h"
#include "PluginTestSupport.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <string>
#include <thread>

using namespace pvtest;

namespace {

using PvHost::PluginHost;

// By the plug-in's internal name (ContentNames.h).
juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& instance, const juce::String& name)
{
    const int64_t id = PvHost::HostParameterId(PvHost::BundleContentFile(PV_BUNDLE_PATH), name.toStdString());
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            hosted && id >= 0 && hosted->getParameterID() == juce::String(id))
            return parameter;
    return nullptr;
}

// A two-slot preset made in the host: Dovetail and Halvex, a slot gain moved.
void MakeDuoPreset(std::string& preset)
{
    juce::String error;
    PvHost::PluginHost maker;
    ASSERT_TRUE(maker.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    ASSERT_TRUE(maker.ChooseInstrument(kDovetail));
    auto* gain = FindParameter(*maker.Instance(), "SLOT1_GAIN");
    ASSERT_NE(gain, nullptr);
    gain->setValueNotifyingHost(0.3f);
    maker.Render({}, 512, 512);
    const juce::MemoryBlock state = maker.GetState();
    std::string component = Text(PvHost::PluginHost::ComponentState(state));
    static const std::regex second(R"(( 2 7 0  0  \d+ .*? 0  0  )(\d+) )");
    component = std::regex_replace(component, second, "$01" + std::to_string(kHalvex) + " ",
                                   std::regex_constants::format_first_only);
    preset = Named(juce::MemoryBlock(component.data(), component.size()), "Duo", "Bank");
    ASSERT_FALSE(preset.empty());
    ASSERT_NE(preset.find("SLOT1_GAIN 0.30000001"), std::string::npos);
}

// The Duo preset in the user's bank the playlist names.
void WriteDuoPreset()
{
    std::string preset;
    MakeDuoPreset(preset);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const juce::File file = PresetsFolder().getChildFile("Polyvault 3/User/Bank/Duo");
    ASSERT_TRUE(file.create() && file.replaceWithData(preset.data(), preset.size()));
}

// The user's playlist file in the presets folder, for as long as the guard
// lives, with a playlist "Set" holding the Duo preset at position
// kDuoPosition (the bundle's interface description opens the preset database
// that the playlist is read into).
constexpr int kDuoPosition = 3;
class BrowserGuard {
  public:
    BrowserGuard()
    {
        Playlists().getParentDirectory().createDirectory();
        Playlists().replaceWithText("<rootnode><playlist idx=\"0\" name=\"Set\"><item idx=\"" +
                                    juce::String(kDuoPosition) +
                                    "\" path=\"/Polyvault 3/User/Bank/Duo\"/></playlist></rootnode>");
    }
    ~BrowserGuard() { Playlists().deleteFile(); }
    static juce::File Playlists() { return PresetsFolder().getChildFile("User/plugin.playlist.xml"); }
};

// Renders blocks of real-time size at about real time, a bank select and a
// program change in the first one only (while the database is still being
// filled: they wait for it), until `loaded` holds or `limit` of wall time
// has passed.
template <class Render, class Loaded>
bool ProgramChangeUntilLoaded(Render render, Loaded loaded, std::chrono::seconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool first = true;
    while (Clock::now() - start < limit) {
        render(first);
        first = false;
        if (loaded())
            return true;
        // The host runs its own message loop, none of the plug-in's.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return false;
}

} // namespace

TEST(PresetIntegration, FeaturedTwoSlotPresetLoadsBothEnginesAndItsValues)
{
    PresetsFolderGuard guard;
    juce::String error;
    std::string preset;
    MakeDuoPreset(preset);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(pvtest::InstallFeaturedPreset(preset, "Bank", "Duo"));

    PvHost::PluginHost host;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    const auto slots = PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(host.GetState()));
    EXPECT_EQ(slots.first, kDovetail);
    EXPECT_EQ(slots.second, kHalvex);
    auto* gain = FindParameter(*host.Instance(), "SLOT1_GAIN");
    ASSERT_NE(gain, nullptr);
    EXPECT_NEAR(gain->getValue(), 0.3f, 1e-6f);
    // The controller took the preset as its current one.
    const std::string controller = Text(PluginHost::ControllerState(host.GetState()));
    EXPECT_NE(controller.find(" 3 Duo 4 Bank "), std::string::npos);
}

TEST(PresetIntegration, ProjectStateRestoresTheControllersPresetAndValuesAndTheAudioRuns)
{
    juce::String error;
    PvHost::PluginHost host;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    ASSERT_TRUE(host.ChooseInstrument(kDovetail));
    auto* pan = FindParameter(*host.Instance(), "SLOT1_PAN");
    ASSERT_NE(pan, nullptr);
    pan->setValueNotifyingHost(0.2f);
    host.Render({}, 512, 512);
    const juce::MemoryBlock saved = host.GetState();
    const juce::MemoryBlock controller = PluginHost::ControllerState(saved);
    ASSERT_GT(controller.getSize(), 0u);
    EXPECT_NE(Text(controller).find("__STATE__RESERVED__MODIFIED"), std::string::npos);

    PvHost::PluginHost other;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    other.SetState(saved);
    // The host reads the parameter values again when the controller asks it to.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    auto* otherPan = FindParameter(*other.Instance(), "SLOT1_PAN");
    ASSERT_NE(otherPan, nullptr);
    EXPECT_NEAR(otherPan->getValue(), 0.2f, 1e-6f);
    EXPECT_EQ(Text(PluginHost::ControllerState(other.GetState())), Text(controller));
    EXPECT_EQ(PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(other.GetState())).first, kDovetail);

    // Rendering right after the restore on this thread: the handshake has
    // ended, so the audio is not held.
    const std::vector<PvHost::Note> note = {{0, static_cast<int>(kRate / 4), 60, 0.8f}};
    EXPECT_GT(PvHost::PluginHost::Peak(other.Render(note, static_cast<int>(kRate / 4), 512)), 1e-3f);
}

// With no editor open and the host running nothing of the plug-in's own, a
// bank select and a program change still load the playlist's preset: the
// processor reports the program, the controller's browser starts the load,
// and the preset loader's timer and the processor's answers run on the
// plug-in's message thread.
TEST(PresetIntegration, ProgramChangeLoadsThePlaylistsTwoSlotPresetWithNoEditorOpen)
{
    PresetsFolderGuard guard;
    WriteDuoPreset();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const BrowserGuard browser;
    juce::String error;
    PvHost::PluginHost host;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    auto* gain = FindParameter(*host.Instance(), "SLOT1_GAIN");
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(gain->getValue(), 0.3f);
    juce::AudioBuffer<float> block(2, 512);
    const bool loaded = ProgramChangeUntilLoaded(
        [&](bool send) {
            juce::MidiBuffer midi;
            if (send) {
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 0, 0), 0);
                midi.addEvent(juce::MidiMessage::programChange(1, kDuoPosition), 1);
            }
            block.clear();
            host.Instance()->processBlock(block, midi);
        },
        [&] {
            return PluginHost::SlotInstruments(PluginHost::ComponentState(host.GetState())) ==
                       std::make_pair(kDovetail, kHalvex) &&
                   std::abs(gain->getValue() - 0.3f) < 1e-6f;
        },
        std::chrono::seconds(20));
    // Only the processor's report of the program, drained on the message
    // thread, tells the controller which playlist position to load.
    EXPECT_TRUE(loaded);
    EXPECT_NE(Text(PluginHost::ControllerState(host.GetState())).find(" 3 Duo 4 Bank "), std::string::npos);
}

TEST(PresetIntegration, Vst2ProgramChangeLoadsThePlaylistsTwoSlotPresetWithoutIdleCalls)
{
    PresetsFolderGuard guard;
    WriteDuoPreset();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const BrowserGuard browser;
    PvHost::Vst2Host host;
    std::string error;
    ASSERT_TRUE(host.Load(std::string(PV_BUNDLE_PATH) + "/Contents/x86_64-linux/Polyvault.so", kRate, 512, error))
        << error;
    const int program = host.FindParameter("VST_ProgramChange");
    const int gain = host.FindParameter("SLOT1_GAIN");
    ASSERT_GE(program, 0);
    ASSERT_GE(gain, 0);

    std::vector<std::vector<float>> block;
    int64_t position = 0;
    const bool loaded = ProgramChangeUntilLoaded(
        [&](bool send) {
            if (send)
                host.SendMidi({{0, {0xB0, 0, 0}}, {1, {0xC0, static_cast<uint8_t>(kDuoPosition)}}});
            host.RenderBlock(block, position, 512, {});
            position += 512;
        },
        [&] {
            const std::vector<uint8_t> chunk = host.GetChunk();
            return PluginHost::SlotInstruments(juce::MemoryBlock(chunk.data(), chunk.size())) ==
                       std::make_pair(kDovetail, kHalvex) &&
                   std::abs(host.GetParameter(gain) - 0.3f) < 1e-6f;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(loaded);
    // The processor's report of the program reached the controller, whose value the host reads.
    EXPECT_NEAR(host.GetParameter(program), kDuoPosition / 127.0f, 1e-6f);
}

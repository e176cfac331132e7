// One result for every way a preset is loaded. Each two-slot preset of the
// factory library is loaded in the built bundle as a new install's initial
// preset, by a bank select and a program change sent in the first block (no
// editor open: the host offers no run loop), by the host restoring a project
// state, and through the VST2 entry; every route gives the same value of every
// host parameter and, played the same notes afterwards, the same sound.
#include "PluginTestSupport.h"
#include "Preset/PatchDescription.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

using Norvane::JuceNorvaneLib::PatchDescription;
using PvHost::PluginHost;
using namespace pvtest;

namespace {

constexpr int kBlock = 512;
// The preset an instance starts on before the program change: another
// product on one slot only, so that the change replaces both engines.
const char* const kOtherPreset = "/Ormond Dovetail Zorv/Factory/Factory/Round Bass";
// Differences below this are the same sample.
constexpr double kSameSampleDb = -90.0;

std::vector<PatchDescription> TwoSlotFactoryPresets()
{
    std::vector<PatchDescription> presets;
    for (const std::string& path : Norvane::JuceNorvaneLib::ListPatchDescriptions(PV_PATCH_DESCRIPTIONS)) {
        PatchDescription d = Norvane::JuceNorvaneLib::ReadPatchDescription(path);
        if (!d.mSlots[0].empty() && !d.mSlots[1].empty())
            presets.push_back(d);
    }
    return presets;
}

std::string SafeName(const PatchDescription& d)
{
    std::string name = d.mName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

int ProductOfSlot(const std::string& slotPreset)
{
    const std::string product = slotPreset.substr(0, slotPreset.find('/'));
    return product == "Halvex" ? kHalvex : product == "Ormond Dovetail" ? kDovetail : -1;
}

std::string ListedPath(const PatchDescription& d)
{
    return "/Polyvault 3/Factory/" + d.mPack + "/" + d.mName;
}

// The bundle's factory library under the data root, as an install puts it
// there, with the featured list naming `initial` and the user's playlist
// "Set" holding `preset` at position 1.
void InstallLibrary(const std::string& initial, const std::string& preset)
{
    const juce::File source = juce::File(PV_BUNDLE_PATH).getChildFile("Contents/preset");
    const juce::File target = PresetsFolder();
    target.deleteRecursively();
    ASSERT_TRUE(target.createDirectory());
    for (const auto& entry : juce::RangedDirectoryIterator(source, false, "*", juce::File::findDirectories))
        ASSERT_TRUE(entry.getFile().copyDirectoryTo(target.getChildFile(entry.getFile().getFileName())));
    ASSERT_TRUE(target.getChildFile("presets.featured.xml")
                    .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + initial + "\"/></rootnode>"));
    const juce::File playlists = target.getChildFile("User/plugin.playlist.xml");
    ASSERT_TRUE(playlists.getParentDirectory().createDirectory());
    ASSERT_TRUE(playlists.replaceWithText("<rootnode><playlist idx=\"0\" name=\"Set\"><item idx=\"0\" path=\"" +
                                          juce::String(kOtherPreset) + "\"/><item idx=\"1\" path=\"" + preset +
                                          "\"/></playlist></rootnode>"));
}

struct Outcome {
    std::map<std::string, float> mValues;
    // The names in the plug-in's order of its parameters.
    std::vector<std::string> mOrder;
    std::vector<float> mAudio;
};

// The notes the description plays, one after the other, then its release.
std::vector<PvHost::Note> Phrase(const PatchDescription& d, int& frames)
{
    std::vector<PvHost::Note> notes;
    const std::vector<int> pitches = d.mCheck.mNotes.empty() ? std::vector<int>{48, 60, 64} : d.mCheck.mNotes;
    int at = 0;
    for (int pitch : pitches) {
        notes.push_back({at, static_cast<int>(kRate * 0.4), pitch, 100.0f / 127.0f});
        at += static_cast<int>(kRate * 0.5);
    }
    frames = at + static_cast<int>(kRate * 1.0);
    return notes;
}

std::vector<float> Interleaved(const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> out;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.push_back(buffer.getSample(std::min(c, buffer.getNumChannels() - 1), i));
    return out;
}

// What the loaded preset is: every host parameter, then the phrase played
// after a second of silence (what the instruments compute after a load is
// done by then).
Outcome Take(PluginHost& host, const PatchDescription& d)
{
    Outcome outcome;
    host.LeadIn(1.0, kBlock);
    for (auto* parameter : host.Instance()->getParameters()) {
        outcome.mOrder.push_back(parameter->getName(200).toStdString());
        outcome.mValues[outcome.mOrder.back()] = parameter->getValue();
    }
    int frames = 0;
    const std::vector<PvHost::Note> notes = Phrase(d, frames);
    outcome.mAudio = Interleaved(host.Render(notes, frames, kBlock));
    return outcome;
}

// The plug-in's own flag of a preset load under way (its engines still taking
// the preset's values and samples).
bool StillLoading(PluginHost& host)
{
    for (auto* parameter : host.Instance()->getParameters())
        if (parameter->getName(200) == "VST_PresetLoading")
            return parameter->getValue() > 0.5f;
    return false;
}

// The preset's name and instruments are shown, and (with `ended`) its load
// has ended.
bool HoldsPreset(PluginHost& host, const PatchDescription& d, bool ended = true)
{
    const auto slots = PluginHost::SlotInstruments(PluginHost::ComponentState(host.GetState()));
    return host.CurrentPresetName() == d.mName &&
           slots == std::make_pair(ProductOfSlot(d.mSlots[0]), ProductOfSlot(d.mSlots[1])) &&
           (!ended || !StillLoading(host));
}

// Real-time blocks of silence until the host holds the preset, at most
// `limit`. Between blocks the host runs its own message loop (which hands
// the controller what the host mapped from MIDI), none of the plug-in's.
bool RenderUntilHeld(PluginHost& host, const PatchDescription& d, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    juce::AudioBuffer<float> block(2, kBlock);
    const int blockMs = static_cast<int>(1000.0 * kBlock / kRate);
    int blocks = 0;
    while (std::chrono::steady_clock::now() < end) {
        host.RenderMidi(block, kBlock, {});
        juce::MessageManager::getInstance()->runDispatchLoopUntil(blockMs);
        if (++blocks % 16 == 0 && HoldsPreset(host, d))
            return true;
    }
    return HoldsPreset(host, d);
}

double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

// Every host parameter holds the initial preset's value, and the phrase
// sounds as it does there, sample for sample (to -90 dB): whichever route
// loaded it, and after whatever history the instance had, the load starts
// the engines from the same state.
void ExpectSame(const Outcome& reference, const Outcome& other, const std::string& route)
{
    std::string differing;
    int count = 0;
    for (const auto& [name, value] : reference.mValues) {
        // The host's program selector shows the program last sent, which no preset holds.
        if (name == "VST_ProgramChange")
            continue;
        const auto it = other.mValues.find(name);
        const bool same = it != other.mValues.end() && std::fabs(it->second - value) <= 1e-6f;
        if (!same && ++count <= 12)
            differing += "\n  " + name + ": " + std::to_string(value) + " / " +
                         (it == other.mValues.end() ? std::string("missing") : std::to_string(it->second));
    }
    EXPECT_EQ(count, 0) << route << ": " << count << " parameters differ from the initial preset's" << differing;
    EXPECT_EQ(other.mValues.size(), reference.mValues.size()) << route;
    ASSERT_EQ(other.mAudio.size(), reference.mAudio.size()) << route;
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < reference.mAudio.size(); ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(other.mAudio[i]) - reference.mAudio[i]));
        peak = std::max(peak, std::fabs(static_cast<double>(reference.mAudio[i])));
    }
    EXPECT_GT(Db(peak), -40.0) << route << ": the phrase is heard";
    EXPECT_LE(Db(worst), kSameSampleDb) << route << ": largest sample difference from the initial preset's";
}

class PresetRoutes : public ::testing::TestWithParam<PatchDescription> {};

} // namespace

TEST_P(PresetRoutes, EveryLoadRouteGivesTheSameValuesAndSamples)
{
    const PatchDescription& d = GetParam();
    PresetsFolderGuard guard;
    juce::String error;

    // The initial preset of a new install.
    InstallLibrary(ListedPath(d), ListedPath(d));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Outcome initial;
    juce::MemoryBlock state;
    {
        PluginHost host;
        ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        // Its lead-in is the reference the VST2 entry's must match block for
        // block, so nothing waits here for the load's end.
        ASSERT_TRUE(HoldsPreset(host, d, false)) << host.CurrentPresetName();
        initial = Take(host, d);
        state = host.GetState();
    }

    // A bank select and a program change in the first block: they are
    // carried out once the initial preset's own load has ended.
    InstallLibrary(kOtherPreset, ListedPath(d));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    {
        PluginHost host;
        ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        ASSERT_NE(host.CurrentPresetName(), d.mName);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 0, 0), 0);
        midi.addEvent(juce::MidiMessage::programChange(1, 1), 1);
        juce::AudioBuffer<float> block(2, kBlock);
        host.RenderMidi(block, kBlock, midi);
        ASSERT_TRUE(RenderUntilHeld(host, d, std::chrono::seconds(30)))
            << "after the program change the plug-in holds " << host.CurrentPresetName();
        ExpectSame(initial, Take(host, d), "program change");
    }

    // The project state of the first instance, restored into an instance
    // that started on another preset.
    {
        PluginHost host;
        ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        host.SetState(state);
        ASSERT_TRUE(RenderUntilHeld(host, d, std::chrono::seconds(10))) << host.CurrentPresetName();
        ExpectSame(initial, Take(host, d), "state restore");
    }

    // The VST2 entry, starting on the same initial preset.
    InstallLibrary(ListedPath(d), ListedPath(d));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    {
        PvHost::Vst2Host host;
        std::string vst2Error;
        ASSERT_TRUE(host.Load(std::string(PV_BUNDLE_PATH) + "/Contents/x86_64-linux/Polyvault.so", kRate,
                              kBlock, vst2Error))
            << vst2Error;
        std::vector<std::vector<float>> block;
        for (int64_t at = 0; at < static_cast<int64_t>(kRate); at += kBlock) {
            host.RenderBlock(block, at, kBlock, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        Outcome vst2;
        ASSERT_EQ(static_cast<size_t>(host.Effect()->numParams), initial.mOrder.size());
        for (size_t i = 0; i < initial.mOrder.size(); ++i)
            vst2.mValues[initial.mOrder[i]] = host.GetParameter(static_cast<int>(i));
        int frames = 0;
        const std::vector<PvHost::Note> notes = Phrase(d, frames);
        const std::vector<std::vector<float>> audio = host.Render(notes, frames, kBlock);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                vst2.mAudio.push_back(audio[static_cast<size_t>(c)][static_cast<size_t>(i)]);
        ExpectSame(initial, vst2, "VST2 entry");
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetRoutes, ::testing::ValuesIn(TwoSlotFactoryPresets()),
                         [](const ::testing::TestParamInfo<PatchDescription>& info) { return SafeName(info.param); });

// With the editor open the host offers its run loop, and the plug-in's
// deferred work runs on the host's own thread: twenty program changes in a
// row, between the playlist's two presets, each load its preset.
TEST(PresetRoutes, WithTheHostsRunLoopEveryProgramChangeLoads)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    const std::vector<PatchDescription> presets = TwoSlotFactoryPresets();
    ASSERT_FALSE(presets.empty());
    const PatchDescription& d = presets.front();
    PresetsFolderGuard guard;
    InstallLibrary(kOtherPreset, ListedPath(d));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    juce::String error;
    PluginHost host;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    ASSERT_NE(host.OpenEditor(), nullptr);
    const std::string other = "Round Bass";
    juce::AudioBuffer<float> block(2, kBlock);
    const auto blockTime = std::chrono::microseconds(static_cast<int64_t>(1e6 * kBlock / kRate));
    int loaded = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const bool toPreset = attempt % 2 == 0;
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 0, 0), 0);
        midi.addEvent(juce::MidiMessage::programChange(1, toPreset ? 1 : 0), 1);
        host.RenderMidi(block, kBlock, midi);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool held = false;
        for (int blocks = 1; !held && std::chrono::steady_clock::now() < end; ++blocks) {
            host.RenderMidi(block, kBlock, {});
            // The host's own message loop runs its run loop, and so the plug-in's work.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(
                static_cast<int>(std::max<int64_t>(1, blockTime.count() / 1000)));
            if (blocks % 16 == 0)
                held = toPreset ? HoldsPreset(host, d) : host.CurrentPresetName() == other;
        }
        loaded += held ? 1 : 0;
        EXPECT_TRUE(held) << "attempt " << attempt << " holds " << host.CurrentPresetName();
    }
    EXPECT_EQ(loaded, 20);
    host.CloseEditor();
}

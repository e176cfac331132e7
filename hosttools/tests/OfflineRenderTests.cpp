// Offline renders as a DAW's export makes them: a fresh instance restored
// from a factory preset's state renders from its first block, with a note in
// that block, without any lead-in or pause. The note sounds at the preset's
// level, and the same state and notes render to the same samples every time.
// One row per factory preset. And in real time, a note held from the first
// block after a state load sounds once the preset's samples are ready, and
// one released before then never does; the digital workstation's presets
// played live render the same samples as their export. Runs on a data root
// of its own.
#include "PluginHost.h"
#include "Preset/PatchDescription.h"
#include "TestRowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using Norvane::JuceNorvaneLib::PatchDescription;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kNoteFrames = static_cast<int>(kRate * 0.5);
constexpr int kTotalFrames = static_cast<int>(kRate * 1.0);

juce::File PresetsFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/Presets");
}

// The factory library of the bundle under the data root, once per process.
bool InstallFactoryLibrary()
{
    static const bool installed = [] {
        std::string error;
        return PvHost::PluginHost::InstallFactoryLibrary(PV_BUNDLE_PATH, PresetsFolder(), error);
    }();
    return installed;
}

std::vector<PatchDescription> Descriptions()
{
    std::vector<PatchDescription> list;
    for (const std::string& path : Norvane::JuceNorvaneLib::ListPatchDescriptions(PV_PATCH_DESCRIPTIONS)) {
        try {
            list.push_back(Norvane::JuceNorvaneLib::ReadPatchDescription(path));
        } catch (const std::exception& e) {
            PatchDescription unreadable;
            unreadable.mSource = e.what();
            unreadable.mProduct = "Unreadable";
            unreadable.mName = std::to_string(list.size());
            list.push_back(unreadable);
        }
    }
    return list;
}

// The preset's path in the featured list's form, empty when not installed.
std::string ListedPath(const PatchDescription& d)
{
    for (const auto& entry : juce::RangedDirectoryIterator(PresetsFolder(), false, "*", juce::File::findDirectories)) {
        const juce::String label = entry.getFile().getFileName();
        if (label.startsWith(juce::String(d.mProduct) + " ") &&
            entry.getFile().getChildFile("Factory").getChildFile(d.mPack).getChildFile(d.mName).existsAsFile())
            return "/" + label.toStdString() + "/Factory/" + d.mPack + "/" + d.mName;
    }
    return {};
}

// The preset's state as a host saves it: the state of an instance that
// started on the preset (named as the initial one by the featured list).
juce::MemoryBlock PresetState(const std::string& listed, juce::String& error)
{
    if (!PresetsFolder()
             .getChildFile("presets.featured.xml")
             .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + listed + "\"/></rootnode>")) {
        error = "cannot write the featured list";
        return {};
    }
    PvHost::PluginHost maker;
    if (!maker.Load(PV_BUNDLE_PATH, kRate, kBlock, error))
        return {};
    return maker.GetState();
}

// A fresh instance restored from the state, rendered from its first block
// with the note starting in it.
juce::AudioBuffer<float> RenderFromFirstBlock(const juce::MemoryBlock& state, int pitch, juce::String& error)
{
    PvHost::PluginHost host;
    if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, error))
        return {};
    host.SetState(state);
    return host.Render({{0, kNoteFrames, pitch, 110.0f / 127.0f}}, kTotalFrames, kBlock);
}

std::string RowName(const PatchDescription& d)
{
    return Norvane::Test::TestRowName(d.mProduct + "_" + d.mName);
}

class OfflineFactoryRenders : public ::testing::TestWithParam<PatchDescription> {};

} // namespace

TEST_P(OfflineFactoryRenders, NoteInTheFirstBlockSoundsAndRendersRepeat)
{
    const PatchDescription& d = GetParam();
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}).isNotEmpty())
        << "the test runs on a data root of its own (POLYVAULT_PROGRAMDATA)";
    ASSERT_NE(d.mProduct, "Unreadable") << d.mSource;
    ASSERT_TRUE(InstallFactoryLibrary());
    const std::string listed = ListedPath(d);
    ASSERT_FALSE(listed.empty()) << d.mSource << ": no factory preset built";

    juce::String error;
    const juce::MemoryBlock state = PresetState(listed, error);
    ASSERT_FALSE(state.isEmpty()) << error;
    const int pitch = d.mCheck.mNotes.empty() ? 60 : d.mCheck.mNotes.front();
    const juce::AudioBuffer<float> first = RenderFromFirstBlock(state, pitch, error);
    ASSERT_EQ(first.getNumSamples(), kTotalFrames) << error;
    const juce::AudioBuffer<float> second = RenderFromFirstBlock(state, pitch, error);
    ASSERT_EQ(second.getNumSamples(), kTotalFrames) << error;

    // The level the preset states for a note: the sound check's floor of -30 dBFS.
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kNoteFrames; ++i)
            peak = std::max(peak, std::fabs(first.getSample(c, i)));
    const double peakDb = 20.0 * std::log10(std::max(peak, 1e-12f));
    std::printf("[ OFFLINE  ] %-18s %-22s peak %6.1f dBFS\n", d.mProduct.c_str(), d.mName.c_str(), peakDb);
    EXPECT_GE(peakDb, -30.0) << "the note of the first block sounds at the preset's level";

    int differing = 0, at = -1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kTotalFrames; ++i)
            if (first.getSample(c, i) != second.getSample(c, i)) {
                ++differing;
                if (at < 0)
                    at = i;
            }
    EXPECT_EQ(differing, 0) << "two offline renders of the same state differ, first at frame " << at;
}

INSTANTIATE_TEST_SUITE_P(Presets, OfflineFactoryRenders, ::testing::ValuesIn(Descriptions()),
                         [](const ::testing::TestParamInfo<PatchDescription>& info) { return RowName(info.param); });

namespace {

// A host playing in real time: blocks paced like an audio device's, the
// plug-in told it renders in real time.
struct RealTimeHost {
    PvHost::PluginHost host;
    juce::AudioBuffer<float> block;

    bool Load(juce::String& error)
    {
        if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, error))
            return false;
        host.Instance()->releaseResources();
        host.Instance()->setNonRealtime(false);
        host.Instance()->prepareToPlay(kRate, kBlock);
        return true;
    }

    // The peak of the block at `at`, after a pause of about its length.
    float Block(int at, const std::vector<PvHost::Note>& notes)
    {
        host.RenderBlock(block, at, kBlock, notes);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(1e6 * kBlock / kRate)));
        return std::max(block.getMagnitude(0, 0, kBlock), block.getMagnitude(1, 0, kBlock));
    }
};

juce::MemoryBlock FeltPianoState(juce::String& error)
{
    if (!InstallFactoryLibrary()) {
        error = "cannot install the factory library";
        return {};
    }
    for (const PatchDescription& d : Descriptions())
        if (d.mProduct == "Halvex" && d.mName == "Felt Piano") {
            const std::string listed = ListedPath(d);
            if (!listed.empty())
                return PresetState(listed, error);
        }
    error = "no factory preset \"Felt Piano\"";
    return {};
}

} // namespace

TEST(RealTimeFactoryLoad, NoteHeldFromTheFirstBlockSoundsOnceTheSamplesAreReady)
{
    juce::String error;
    const juce::MemoryBlock state = FeltPianoState(error);
    ASSERT_FALSE(state.isEmpty()) << error;
    const int blocks = static_cast<int>(3.0 * kRate / kBlock);

    RealTimeHost held;
    ASSERT_TRUE(held.Load(error)) << error;
    held.host.SetState(state);
    const std::vector<PvHost::Note> hold = {{0, blocks * kBlock, 60, 100.0f / 127.0f}};
    int sounding = -1;
    for (int b = 0; b < blocks && sounding < 0; ++b)
        if (held.Block(b * kBlock, hold) > 1e-3f)
            sounding = b;
    std::printf("[ REALTIME ] the held note sounds from block %d (%.0f ms)\n", sounding,
                1000.0 * sounding * kBlock / kRate);
    EXPECT_GE(sounding, 0) << "the note held from the first block sounds";

    // On and off in the first block: the samples cannot be ready before the note ends.
    RealTimeHost released;
    ASSERT_TRUE(released.Load(error)) << error;
    released.host.SetState(state);
    const std::vector<PvHost::Note> tap = {{0, 1, 60, 100.0f / 127.0f}};
    float peak = 0.0f;
    for (int b = 0; b < blocks / 2; ++b)
        peak = std::max(peak, released.Block(b * kBlock, tap));
    EXPECT_LT(peak, 1e-4f) << "a note released before its samples were ready never sounds";
}

namespace {

// A fresh instance restored from `state` and played in real time, blocks
// paced like an audio device's, the note starting in the first block.
juce::AudioBuffer<float> RenderInRealTime(const juce::MemoryBlock& state, int pitch, juce::String& error)
{
    RealTimeHost live;
    if (!live.Load(error))
        return {};
    live.host.SetState(state);
    const std::vector<PvHost::Note> notes = {{0, kNoteFrames, pitch, 110.0f / 127.0f}};
    juce::AudioBuffer<float> result(2, kTotalFrames);
    for (int at = 0; at < kTotalFrames; at += kBlock) {
        live.Block(at, notes);
        for (int c = 0; c < 2; ++c)
            result.copyFrom(c, at, live.block, std::min(c, live.block.getNumChannels() - 1), 0,
                            std::min(kBlock, kTotalFrames - at));
    }
    return result;
}

// The first frame where two renders differ (-1 when none) and the largest difference.
std::pair<int, float> FirstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int at = -1;
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kTotalFrames; ++i) {
            const float d = std::fabs(a.getSample(c, i) - b.getSample(c, i));
            if (d > 0.0f && (at < 0 || i < at))
                at = i;
            largest = std::max(largest, d);
        }
    return {at, largest};
}

} // namespace

// The digital workstation's presets played live after a state load sound as
// their export does: the same samples every time, equal to the offline render.
TEST(RealTimeFactoryLoad, DigitalWorkstationPlaysLiveAsItsExportRenders)
{
    ASSERT_TRUE(InstallFactoryLibrary());
    int checked = 0;
    for (const PatchDescription& d : Descriptions()) {
        if (d.mProduct != "Tyndal")
            continue;
        const std::string listed = ListedPath(d);
        ASSERT_FALSE(listed.empty()) << d.mSource << ": no factory preset built";
        juce::String error;
        const juce::MemoryBlock state = PresetState(listed, error);
        ASSERT_FALSE(state.isEmpty()) << error;
        const int pitch = d.mCheck.mNotes.empty() ? 60 : d.mCheck.mNotes.front();
        const juce::AudioBuffer<float> offline = RenderFromFirstBlock(state, pitch, error);
        ASSERT_EQ(offline.getNumSamples(), kTotalFrames) << error;
        for (int run = 0; run < 2; ++run) {
            const juce::AudioBuffer<float> live = RenderInRealTime(state, pitch, error);
            ASSERT_EQ(live.getNumSamples(), kTotalFrames) << error;
            const auto [at, size] = FirstDifference(live, offline);
            EXPECT_EQ(at, -1) << d.mName << ", live render " << run + 1
                              << ": differs from the export, first at frame " << at << ", by up to " << size;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no preset of the digital workstation";
}

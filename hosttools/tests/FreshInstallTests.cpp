// A new install: the bundle copied where a host looks for plug-ins, a data
// root that does not exist yet, no state set. The plug-in starts on the first
// preset of its featured list and plays it, and its window opens on the
// browser listing the factory library. Runs in a process of its own (the
// plug-in reads its data root once per process).
#include "EditorTestSupport.h"
#include "PresetBrowser/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The name of the first item of the bundle's featured list.
juce::String FirstFeaturedName(const juce::File& bundle)
{
    const auto list = juce::XmlDocument::parse(bundle.getChildFile("Contents/preset/presets.featured.xml"));
    if (!list)
        return {};
    const auto* item = list->getChildByName("item");
    return item ? item->getStringAttribute("path").fromLastOccurrenceOf("/", false, false) : juce::String();
}

juce::File Home()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {}));
}
juce::File DataRoot()
{
    return Home().getChildFile("fresh-data-root");
}

// The bundle copied as an installer does (keeping its link to the library),
// and the data root pointed at a folder that does not exist yet: once per
// process, before the first instance, whichever test comes first. Empty when
// the copy failed.
juce::File Install()
{
    static const juce::File installed = [] {
        if (Home().getFullPathName().isEmpty())
            return juce::File();
        DataRoot().deleteRecursively();
        if (setenv("POLYVAULT_PROGRAMDATA", DataRoot().getFullPathName().toRawUTF8(), 1) != 0)
            return juce::File();
        const juce::File bundle = Home().getChildFile(".vst3/Polyvault.vst3");
        bundle.deleteRecursively();
        bundle.getParentDirectory().createDirectory();
        std::error_code copied;
        std::filesystem::copy(PV_BUNDLE_PATH, bundle.getFullPathName().toStdString(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              copied);
        if (copied)
            return juce::File();
        bundle.getChildFile("Contents/preset/db.db3").deleteFile();
        return bundle;
    }();
    return installed;
}

} // namespace

TEST(FreshInstall, TheInitialPresetPlaysWithNoStateSet)
{
    const juce::File installed = Install();
    ASSERT_TRUE(installed.isDirectory());

    const juce::String initial = FirstFeaturedName(installed);
    ASSERT_TRUE(initial.isNotEmpty()) << "the bundle ships a featured list";

    PvHost::PluginHost host;
    juce::String error;
    ASSERT_TRUE(host.Load(installed.getFullPathName().toStdString(), kRate, kBlock, error)) << error;
    EXPECT_EQ(juce::String(host.CurrentPresetName()), initial);
    const auto slots = PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(host.GetState()));
    EXPECT_GT(slots.first, 0) << "an instrument on slot 1";

    host.LeadIn(0.5, kBlock);
    const auto phrase = PvHost::MakePhrase(kRate);
    const juce::AudioBuffer<float> played = host.Render(phrase, static_cast<int>(kRate * 1.5), kBlock);
    const float peak = PvHost::PluginHost::Peak(played);
    EXPECT_GT(peak, 0.0316f) << "louder than -30 dBFS";
    EXPECT_LT(peak, 0.891f) << "below -1 dBFS";
    for (int c = 0; c < played.getNumChannels(); ++c)
        for (int i = 0; i < played.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(played.getSample(c, i)));
}

namespace {

// The RMS level in dB of each note of the phrase, from 50 ms after its start to its end.
std::vector<double> NoteLevels(const juce::AudioBuffer<float>& played, const std::vector<PvHost::Note>& phrase)
{
    std::vector<double> levels;
    for (const PvHost::Note& note : phrase) {
        const int from = note.mStartFrame + static_cast<int>(kRate * 0.05);
        const int to = note.mStartFrame + note.mLengthFrames;
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < to; ++i)
                sum += static_cast<double>(played.getSample(c, i)) * played.getSample(c, i);
        levels.push_back(10.0 * std::log10(std::max(sum / (2.0 * (to - from)), 1e-24)));
    }
    return levels;
}

} // namespace

// An export of a new project: the phrase starts in the first block of an
// offline render, and every part of the initial preset plays it as it does
// once the instance has run for a while, its first note included (the mix
// used to fade in over 0.3 s after the preset's load and took it down).
TEST(FreshInstall, TheInitialPresetRendersEveryPartFromTheFirstBlock)
{
    const juce::File installed = Install();
    ASSERT_TRUE(installed.isDirectory());
    const auto phrase = PvHost::MakePhrase(kRate);
    const int frames = static_cast<int>(kRate * 1.0);
    juce::String error;

    PvHost::PluginHost exported;
    ASSERT_TRUE(exported.Load(installed.getFullPathName().toStdString(), kRate, kBlock, error)) << error;
    const std::vector<double> first = NoteLevels(exported.Render(phrase, frames, kBlock), phrase);

    PvHost::PluginHost settled;
    ASSERT_TRUE(settled.Load(installed.getFullPathName().toStdString(), kRate, kBlock, error)) << error;
    settled.LeadIn(2.0, kBlock);
    const std::vector<double> later = NoteLevels(settled.Render(phrase, frames, kBlock), phrase);

    for (size_t k = 0; k < phrase.size(); ++k)
        EXPECT_NEAR(first[k], later[k], 3.0) << "note " << k + 1 << " of the phrase, dB RMS";
}

namespace {

// The result list's second row (the first is the current preset, in the
// selection's colours) and the header with its title and count text.
constexpr int kRowsX = 262, kRowsY = 44 + 62 + 22, kRowsW = 300, kRowsH = 22;
constexpr int kHeaderX = 262, kHeaderY = 44 + 10, kHeaderW = 200, kHeaderH = 20;

// The presets that the data root's database records, read through SQLite (rows
// still in the write-ahead log count); -1 when it cannot be read yet.
int64_t RecordedPresets()
{
    const juce::File file = DataRoot().getChildFile("Norvane/Presets/db.db3");
    if (!file.existsAsFile())
        return -1;
    try {
        Norvane::JuceNorvaneLib::Database database(file.getFullPathName().toStdString(), false);
        std::string count;
        if (database.Execute("SELECT COUNT(*) FROM Preset_Id", &Norvane::JuceNorvaneLib::Database::StoreSingleValue,
                             &count) != 0 ||
            count.empty())
            return -1;
        return std::stoll(count);
    } catch (const std::exception&) {
        return -1;
    }
}

class FreshInstallEditor : public pvtest::EditorTest {
  protected:
    std::string BundlePath() override { return Install().getFullPathName().toStdString(); }
};

} // namespace

// The window opens at its default size on the browser, which lists the
// factory library installed into the data root; the database behind it is
// made there at the first start, never inside the read-only bundle.
TEST_F(FreshInstallEditor, TheWindowOpensOnTheBrowserWithTheFactoryLibrary)
{
    using namespace pvtest;
    juce::AudioProcessorEditor* editor = mHost->OpenEditor(kEditorX, kEditorY);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), kEditorWidth);
    EXPECT_EQ(editor->getHeight(), kEditorHeight);
    const bool painted = PumpUntil([&] { return ShowsSkin(); }, 5000);
    EXPECT_TRUE(painted) << std::hex << "screen " << PixelAt(kScreenProbe.x, kScreenProbe.y) << " filter pane "
                         << PixelAt(kFilterPaneProbe.x, kFilterPaneProbe.y);
    // The first start fills the database in the background, the window open;
    // the list follows once every installed factory preset is recorded.
    const bool listed = PumpUntil([&] { return LightPixels(kRowsX, kRowsY, kRowsW, kRowsH) > 20; }, 30000, 100);
    int installed = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator(DataRoot().getChildFile("Norvane/Presets"), true, "*", juce::File::findFiles))
        if (entry.getFile().getFullPathName().contains("/Factory/"))
            ++installed;
    EXPECT_GT(installed, 0);
    EXPECT_TRUE(PumpUntil([&] { return RecordedPresets() >= installed; }, 30000, 200))
        << installed << " installed, " << RecordedPresets() << " recorded";
    PumpFor(1500);
    SaveEditorSnapshot("main_window_browser.png");
    ASSERT_TRUE(painted);
    EXPECT_TRUE(listed) << "the rows of the factory library";
    EXPECT_TRUE(PumpUntil([&] { return LightPixels(kHeaderX, kHeaderY, kHeaderW, kHeaderH) > 40; }, 3000, 100))
        << "the title and the count text";

    EXPECT_TRUE(DataRoot().getChildFile("Norvane/Presets/db.db3").existsAsFile());
    EXPECT_FALSE(Install().getChildFile("Contents/preset/db.db3").exists());
}

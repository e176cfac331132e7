// A new install: the bundle copied where a host looks for plug-ins, a data
// root that does not exist yet, no state set. The plug-in starts on the first
// preset of its featured list and plays it. Runs in a process of its own
// (the plug-in reads its data root once per process).
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

} // namespace

TEST(FreshInstall, TheInitialPresetPlaysWithNoStateSet)
{
    const juce::File home(juce::SystemStats::getEnvironmentVariable("HOME", {}));
    ASSERT_TRUE(home.getFullPathName().isNotEmpty());
    const juce::File dataRoot = home.getChildFile("fresh-data-root");
    dataRoot.deleteRecursively();
    ASSERT_EQ(setenv("POLYVAULT_PROGRAMDATA", dataRoot.getFullPathName().toRawUTF8(), 1), 0);
    const juce::File installed = home.getChildFile(".vst3/Polyvault.vst3");
    installed.deleteRecursively();
    ASSERT_TRUE(installed.getParentDirectory().createDirectory());
    // Copied as an installer does, keeping the bundle's link to the library.
    std::error_code copied;
    std::filesystem::copy(PV_BUNDLE_PATH, installed.getFullPathName().toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          copied);
    ASSERT_FALSE(copied) << copied.message();
    installed.getChildFile("Contents/preset/db.db3").deleteFile();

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

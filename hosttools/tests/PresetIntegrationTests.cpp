// Presets of the built bundle in JUCE's VST3 hosting: the initial two-slot
// preset of the featured-presets list, and the host project's state with the
// controller's part.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace pvtest;

namespace {

using PvHost::PluginHost;

juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

} // namespace

TEST(PresetIntegration, FeaturedTwoSlotPresetLoadsBothEnginesAndItsValues)
{
    PresetsFolderGuard guard;
    juce::String error;
    std::string preset;
    {
        // A two-slot state made in the host: Dovetail and Halvex, a slot gain moved.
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

// Every test program starts on an empty presets folder under its data root:
// the plug-in then finds no initial preset and starts with empty slots, as
// the tests expect. The tests of the factory library fill it themselves.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace {

class EmptyPresetsFolder : public ::testing::Environment {
  public:
    void SetUp() override
    {
        const juce::String root = juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {});
        if (root.isNotEmpty())
            juce::File(root).getChildFile("Norvane/Presets").createDirectory();
    }
};

[[maybe_unused]] ::testing::Environment* const gEmptyPresetsFolder =
    ::testing::AddGlobalTestEnvironment(new EmptyPresetsFolder);

} // namespace

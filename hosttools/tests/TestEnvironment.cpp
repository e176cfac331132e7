// Every test program starts on an empty presets folder under its data root
// (the plug-in then finds no initial preset and starts with empty slots, as
// the tests expect); the tests of the factory library fill it themselves.
#include "PluginTestSupport.h"

namespace {

class EmptyPresetsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { pvtest::EmptyPresetsFolder(); }
};

[[maybe_unused]] ::testing::Environment* const gEmptyPresets =
    ::testing::AddGlobalTestEnvironment(new EmptyPresetsEnvironment);

} // namespace

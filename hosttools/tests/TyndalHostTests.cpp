// The digital workstation on slot 1 of the plug-in, hosted: loaded from its
// content file and processor entry (the engine library found beside the
// processor in the bundle), and silent with its default timbre (every
// partial's volume at 0), whatever the keys play. That the engine is there
// and plays in tune once a partial has its volume is the install test's
// workstation row (its Init preset on a read-only bundle).
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

inline constexpr int kTyndal = 15;

} // namespace

TEST_F(PluginTest, TyndalOnSlotOneLoadsAndIsSilentWithItsDefaultTimbre)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kTyndal));
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost.GetState())).first,
              kTyndal);
    const int frames = static_cast<int>(kRate * 0.5);
    mHost.LeadIn(0.3, 256);
    const juce::AudioBuffer<float> quiet = mHost.Render({{0, frames, 69, 0.8f}}, frames, 256);
    EXPECT_LT(PvHost::PluginHost::Peak(quiet), 1e-3f) << "no partial has a volume by default";
    EXPECT_TRUE(AllFinite(quiet, frames));
}

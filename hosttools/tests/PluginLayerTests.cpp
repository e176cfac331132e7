// Two instrument slots through the plug-in: each plays the notes it is given,
// and both together layer their sound.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pvtest;

namespace {

// The component state with one float value of the host product replaced
// ("<length> <name> <value>" in the state's text archive); empty when the
// name is not there.
std::string WithValue(const std::string& state, const std::string& name, float value)
{
    const std::string key = " " + std::to_string(name.size()) + " " + name + " ";
    const size_t at = state.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    const size_t to = state.find(' ', from);
    if (to == std::string::npos)
        return {};
    return state.substr(0, from) + juce::String(value, 8).toStdString() + state.substr(to);
}

} // namespace

TEST_F(PluginTest, EachSlotPlaysAndBothLayer)
{
    const int frames = static_cast<int>(kRate * 0.6);
    const std::vector<PvHost::Note> note = {{0, frames * 2, 60, 0.8f}};
    // One held note per render; its note off starts the next render afresh.
    auto level = [&] {
        const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
        juce::AudioBuffer<float> tail;
        mHost.RenderBlock(tail, frames * 2 - 1, 256, note);
        mHost.Render({}, frames, 256);
        EXPECT_TRUE(AllFinite(out, frames));
        return Rms(out, frames / 2, frames);
    };

    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 2));
    const double second = level();
    EXPECT_GT(second, 1e-3) << "slot 2 alone";

    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 1));
    const double both = level();
    // The same instrument on both slots plays the same notes in phase: the
    // layer is louder than either slot alone.
    EXPECT_GT(both, second * 1.5);

    ASSERT_TRUE(mHost.ChooseInstrument(0, 2));
    const double first = level();
    EXPECT_GT(first, 1e-3) << "slot 1 alone";
    EXPECT_LT(first, both);
}

TEST_F(PluginTest, ASplitSendsEachKeyToItsSlotOnly)
{
    const int frames = static_cast<int>(kRate * 0.6);
    auto level = [&](int pitch) {
        const std::vector<PvHost::Note> note = {{0, frames * 2, pitch, 0.8f}};
        const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
        juce::AudioBuffer<float> tail;
        mHost.RenderBlock(tail, frames * 2 - 1, 256, note);
        mHost.Render({}, frames, 256);
        return Rms(out, frames / 2, frames);
    };
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 1));
    const double single[2] = {level(48), level(72)};
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 2));
    const double layered[2] = {level(48), level(72)};
    EXPECT_GT(layered[0], single[0] * 1.5);
    EXPECT_GT(layered[1], single[1] * 1.5);

    // Slot 1 up to B2 (59), slot 2 from C3 (60): each key sounds on one slot.
    const juce::MemoryBlock saved = mHost.GetState();
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(saved);
    std::string state(static_cast<const char*>(component.getData()), component.getSize());
    state = WithValue(state, "Slot1_HighNote", 59.0f / 127.0f);
    ASSERT_FALSE(state.empty());
    state = WithValue(state, "Slot2_LowNote", 60.0f / 127.0f);
    ASSERT_FALSE(state.empty());
    mHost.SetState(PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size())));
    const double split[2] = {level(48), level(72)};
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(split[k], single[k] * 0.7) << k;
        EXPECT_LT(split[k], single[k] * 1.3) << k;
    }
}

// Host automation of the product's first macro through the plug-in in JUCE's
// VST3 hosting: with the shipped mapping file, Macro1 drives the west-coast
// synth's "ComplexOscPartTwo_TimbreAmount" on slot 1, and the engine follows
// in the block where each value arrives.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace pvtest;

namespace {

// Slot 1's parameters carry the slot in their state names.
constexpr const char* kTarget = "_Slot1_ComplexOscPartTwo_TimbreAmount";
constexpr int kBlock = 512;

float StoredValue(PvHost::PluginHost& host, const std::string& name)
{
    return pvtest::StoredValue(Text(PvHost::PluginHost::ComponentState(host.GetState())), name);
}

juce::AudioProcessorParameter* Macro1(PvHost::PluginHost& host)
{
    for (const char* name : {"Macro 1", "Macro1"})
        if (auto* parameter = host.FindParameter(name))
            return parameter;
    return nullptr;
}

// Opens the instance's editor: JUCE's host offers the editor's frame its run
// loop, on which the plug-in's deferred work runs (the controller's part of
// the initial preset among it) while this thread dispatches messages.
std::unique_ptr<juce::AudioProcessorEditor> OpenEditor(PvHost::PluginHost& host)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(host.Instance()->createEditorIfNeeded());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
    return editor;
}

double Energy(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(buffer.getSample(0, i)) * buffer.getSample(0, i);
    return sum;
}

} // namespace

// Two instances play the same held note. One of them gets Macro1 through the
// process data only (the values are set on the audio thread, so JUCE tells
// the controller nothing before the block): first a jump to 0.5, then a ramp
// from 0 to 1 over two seconds. Both render the same samples until the jump's
// block and differ from within that block on; the processor holds every value
// of the ramp for the engine in the block it arrives.
TEST(PluginMacro, AutomationMovesTheMappedEngineParameterInTheBlockItArrives)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    PresetsFolderGuard presets;
    ASSERT_TRUE(FeatureWestCoastSolo());
    PvHost::PluginHost host, still;
    juce::String error;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    ASSERT_TRUE(still.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    auto* macro = Macro1(host);
    ASSERT_NE(macro, nullptr);
    const auto editor = OpenEditor(host);
    const auto stillEditor = OpenEditor(still);
    ASSERT_NE(editor, nullptr);
    const float before = StoredValue(host, kTarget);
    ASSERT_FALSE(std::isnan(before));

    constexpr int kJumpBlock = 20;
    const int rampBlocks = static_cast<int>(2.0 * kRate / kBlock);
    const int total = (kJumpBlock + 1 + rampBlocks + 4) * kBlock;
    const std::vector<PvHost::Note> note = {{0, total * 2, 48, 0.8f}};
    // Both channels of both instances are kept: a channel left unwritten
    // would hold whatever the allocator gave, and the finiteness check below
    // would judge that instead of the plug-in's output.
    juce::AudioBuffer<float> moving(2, total), steady(2, total);
    juce::AudioBuffer<float> block;
    const auto keep = [&block](juce::AudioBuffer<float>& into, int at) {
        for (int channel = 0; channel < into.getNumChannels(); ++channel)
            into.copyFrom(channel, at, block, channel, 0, kBlock);
    };
    int wrongBlocks = 0;
    for (int b = 0; b * kBlock < total; ++b) {
        const int64_t position = static_cast<int64_t>(b) * kBlock;
        const int rampStep = b - kJumpBlock;
        const float value = rampStep == 0 ? 0.5f : std::min(1.0f, static_cast<float>(rampStep - 1) / rampBlocks);
        std::thread audio([&] {
            if (rampStep >= 0)
                macro->setValue(value);
            host.RenderBlock(block, position, kBlock, note);
        });
        audio.join();
        keep(moving, static_cast<int>(position));
        still.RenderBlock(block, position, kBlock, note);
        keep(steady, static_cast<int>(position));
        if (rampStep >= 0 && StoredValue(host, kTarget) != value)
            ++wrongBlocks;
    }
    EXPECT_EQ(wrongBlocks, 0);
    EXPECT_EQ(StoredValue(host, kTarget), 1.0f);
    EXPECT_EQ(StoredValue(still, kTarget), before);

    // Identical until the jump's block; different within it.
    const int jump = kJumpBlock * kBlock;
    int firstDifference = -1;
    for (int i = 0; i < total && firstDifference < 0; ++i)
        if (moving.getSample(0, i) != steady.getSample(0, i))
            firstDifference = i;
    EXPECT_GE(firstDifference, jump);
    EXPECT_LT(firstDifference, jump + kBlock);
    // At the end of the ramp the timbre differs clearly from the steady one.
    juce::AudioBuffer<float> difference(1, total);
    difference.copyFrom(0, 0, moving, 0, 0, total);
    difference.addFrom(0, 0, steady, 0, 0, total, -1.0f);
    const int tail = total - 4 * kBlock;
    EXPECT_GT(Energy(difference, tail - kBlock * 20, tail), 0.01 * Energy(steady, tail - kBlock * 20, tail));
    EXPECT_EQ(FirstNonFinite(moving, total), "");
    EXPECT_EQ(FirstNonFinite(steady, total), "");
}

// A DAW that reopens its project sets its saved state, then sends every
// parameter value it saved, the macros at the values they already hold among
// them. The state's values stand: a macro sent its own value moves none of
// its destinations (the first macro sits at 0 while the timbre is at 0.2); a
// macro moved afterwards carries them on from where they stand by its step.
TEST(PluginMacro, AfterARestoreAMacroSentItsOwnValueLeavesItsDestinations)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    PresetsFolderGuard presets;
    ASSERT_TRUE(FeatureWestCoastSolo());
    juce::String error;
    PvHost::PluginHost maker;
    ASSERT_TRUE(maker.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    const auto makerEditor = OpenEditor(maker);
    const juce::MemoryBlock saved = maker.GetState();
    // Both parts of the state hold the value, as they do once the plug-in saved it.
    const auto withTimbre = [](const juce::MemoryBlock& part) {
        return WithSlotOneValue(Text(part), "ComplexOscPartTwo_TimbreAmount", "0.2");
    };
    const std::string component = withTimbre(PvHost::PluginHost::ComponentState(saved));
    const std::string controller = withTimbre(PvHost::PluginHost::ControllerState(saved));
    ASSERT_FALSE(component.empty());
    ASSERT_FALSE(controller.empty());
    const juce::MemoryBlock state = PvHost::PluginHost::WithControllerState(
        PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(component.data(), component.size())),
        juce::MemoryBlock(controller.data(), controller.size()));

    PvHost::PluginHost fresh;
    ASSERT_TRUE(fresh.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    const auto editor = OpenEditor(fresh);
    fresh.SetState(state);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1500);
    juce::AudioBuffer<float> block;
    int64_t position = 0;
    const auto settle = [&] {
        for (int b = 0; b < 4; ++b, position += kBlock) {
            fresh.RenderBlock(block, position, kBlock, {});
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        }
    };
    settle();
    ASSERT_NEAR(StoredValue(fresh, kTarget), 0.2f, 1e-6f);

    auto* macro = Macro1(fresh);
    ASSERT_NE(macro, nullptr);
    const float held = macro->getValue();
    ASSERT_EQ(held, 0.0f);
    macro->setValueNotifyingHost(held);
    settle();
    EXPECT_NEAR(StoredValue(fresh, kTarget), 0.2f, 1e-6f);

    macro->setValueNotifyingHost(held + 0.25f);
    settle();
    EXPECT_NEAR(StoredValue(fresh, kTarget), 0.45f, 1e-5f) << "moved on by the macro's step from where it stood";
}

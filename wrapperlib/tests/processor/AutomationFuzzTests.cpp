// The whole plug-in under random host automation: values on random
// automatable parameters at random sample offsets reach both halves the way
// a host delivers them, and a restore afterwards gives back the saved state
// of the processor and of the controller, byte for byte.
#include "ConnectedPair.h"
#include "HostBlock.h"
#include "MessageLoop.h"

#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace PairTest;

namespace {

// 10000 values at 50 per block make 200 processed blocks.
constexpr int kValues = 10000;
constexpr int kValuesPerBlock = 50;
constexpr int32_t kBlockFrames = 256;

// Copies by size, so zero bytes inside the state are kept and compared.
std::string Text(Steinberg::MemoryStream& stream)
{
    return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}

// Writing or reading a state leaves the position at its end, so a stream must be rewound before
// each time it is read.
void Rewind(Steinberg::MemoryStream& stream)
{
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
}

// One block, carrying first what the controller told the host since the last
// one, as a host passes its edits on to the processor.
void Process(WL::BaseProcessor& processor, RestartRecorder& host, BridgeTests::HostBlock& block,
             std::map<Vst::ParamID, std::vector<std::pair<int32_t, double>>> points = {})
{
    // An edit goes to offset 0 and in front of the points already given. The stable sort below
    // keeps it ahead of an automated point at the same offset. The map was passed by value, so the
    // caller's points stay unchanged.
    for (const auto& [id, value] : host.mEdits)
        points[id].insert(points[id].begin(), {0, value});
    // Cleared so that an edit reaches the processor once and is not repeated in the next block.
    host.mEdits.clear();
    block.ClearInput();
    for (auto& [id, queue] : points) {
        std::stable_sort(queue.begin(), queue.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        BridgeTests::ParamQueue& changes = block.mChanges.Add(id);
        for (const auto& [at, value] : queue)
            changes.Add(at, value);
    }
    // ASSERT_EQ leaves only this helper; the calling test carries on after a failure.
    ASSERT_EQ(processor.process(block.Prepare(kBlockFrames)), Steinberg::kResultOk);
}

} // namespace

TEST_F(ConnectedPair, RandomHostAutomationThenARestoreGiveBackTheSavedState)
{
    PresetData preset;
    preset.mId.mName = "Fuzz";
    preset.mId.mPack = "Bank";
    preset.mId.mInstrumentId = 1;
    PresetDataId child;
    child.mInstrumentId = kDovetail;
    preset.mChildrenIds = {child, child};
    preset.mFloatValues["SLOT1_PAN"] = 0.3f;
    LoadThroughTheBrowsersLoader(preset);
    BridgeTests::HostBlock block;
    block.mMarkOutputs = false;
    // This block delivers the edits that loading the preset caused, so the processor already holds
    // the preset's values when its state is saved.
    Process(*mProcessor, mHandler, block);

    Steinberg::MemoryStream processorState, controllerState;
    ASSERT_EQ(mProcessor->getState(&processorState), Steinberg::kResultOk);
    ASSERT_EQ(mController->getState(&controllerState), Steinberg::kResultOk);

    std::vector<Vst::ParamID> automatable;
    for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(i, info) == Steinberg::kResultOk &&
            (info.flags & Vst::ParameterInfo::kCanAutomate))
            automatable.push_back(info.id);
    }
    // Guards against a run that automates next to nothing. It also protects the distribution
    // below, since size() - 1 would wrap around for an empty list.
    ASSERT_GT(automatable.size(), 100u);
    // Filled in the order of automatable, so index i means the same parameter in both lists.
    std::vector<double> saved;
    for (const Vst::ParamID id : automatable)
        saved.push_back(mController->getParamNormalized(id));

    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // are not specified bit for bit, so another library may draw other values.
    std::mt19937 random(20240);
    std::uniform_int_distribution<size_t> pick(0, automatable.size() - 1);
    std::uniform_int_distribution<int32_t> offset(0, kBlockFrames - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int sent = 0; sent < kValues; sent += kValuesPerBlock) {
        // Each parameter's points in the order of their offsets, as VST3 wants them.
        std::map<Vst::ParamID, std::vector<std::pair<int32_t, double>>> points;
        for (int k = 0; k < kValuesPerBlock; ++k)
            points[automatable[pick(random)]].emplace_back(offset(random), unit(random));
        // The controller gets the values in the same order as the processor will, so both end on
        // the last point of a parameter even when it was picked several times in a block.
        for (auto& [id, queue] : points) {
            std::stable_sort(queue.begin(), queue.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [at, value] : queue)
                mController->setParamNormalized(id, value);
        }
        Process(*mProcessor, mHandler, block, points);
    }
    // Work the automation left on the message loop gets a chance to run before the state is read.
    Norvane::Test::RunDispatchLoopFor(30);

    Steinberg::MemoryStream moved;
    ASSERT_EQ(mProcessor->getState(&moved), Steinberg::kResultOk);
    // Without this check the test would also pass if the automation had never reached the
    // processor, as there would be nothing to restore.
    EXPECT_NE(Text(moved), Text(processorState)) << "the automation changed the processor's values";

    // The host restores the session: component first, then the controller.
    Rewind(processorState);
    Rewind(controllerState);
    ASSERT_EQ(mProcessor->setState(&processorState), Steinberg::kResultOk);
    // The controller reads the same component state that setState has just consumed. Its own state
    // follows after that.
    Rewind(processorState);
    ASSERT_EQ(mController->setComponentState(&processorState), Steinberg::kResultOk);
    ASSERT_EQ(mController->setState(&controllerState), Steinberg::kResultOk);
    // Passes on the edits the controller made during the restore; the states are compared only
    // after that.
    Process(*mProcessor, mHandler, block);
    Norvane::Test::RunDispatchLoopFor(30);

    Steinberg::MemoryStream processorAfter, controllerAfter;
    ASSERT_EQ(mProcessor->getState(&processorAfter), Steinberg::kResultOk);
    ASSERT_EQ(mController->getState(&controllerAfter), Steinberg::kResultOk);
    EXPECT_EQ(Text(processorAfter), Text(processorState));
    EXPECT_EQ(Text(controllerAfter), Text(controllerState));
    // Equal state bytes alone would not show that the live values follow, so each parameter is
    // checked as well. Both halves are measured against the controller's values from before the
    // automation, with a small tolerance for floating-point rounding.
    for (size_t i = 0; i < automatable.size(); ++i) {
        EXPECT_NEAR(mController->getParamNormalized(automatable[i]), saved[i], 1e-6) << automatable[i];
        EXPECT_NEAR(mProcessor->GetVstValue(automatable[i]), saved[i], 1e-6) << automatable[i];
    }
}

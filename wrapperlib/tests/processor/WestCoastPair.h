#pragma once
// A connected controller and processor on a host preset with the west-coast
// engine on both slots, and the host's block that carries the controller's
// edits to the processor.
#include "ConnectedPair.h"
#include "HostBlock.h"
#include "MessageLoop.h"
#include "WindowManagerAtoms.h"

#include <cstdlib>
#include <string>

namespace PairTest {

class WestCoastPair : public ConnectedPair {
  protected:
    // The pair set up on the X display with the west-coast preset loaded; the
    // caller returns when this skipped or failed.
    void SetUpOnDisplay(const std::string& presetName)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        // Before the first window opens the display.
        static Norvane::Test::ScopedWindowManagerAtoms atoms;
        ConnectedPair::SetUp();
        if (HasFatalFailure())
            return;
        LoadWestCoastOnBothSlots(presetName);
    }
    // A host preset with the west-coast engine on both slots, loaded through the
    // browser's loader; the engines load while blocks run, and the controller
    // takes no host value until then.
    void LoadWestCoastOnBothSlots(const std::string& name)
    {
        PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPack = "Bank";
        preset.mId.mInstrumentId = 1;
        PresetDataId child;
        child.mInstrumentId = kDovetail;
        preset.mChildrenIds = {child, child};
        mBlock.mMarkOutputs = false;
        LoadThroughTheBrowsersLoader(preset);
        for (int i = 0; i < 300 && mManager->IsPreloading(); ++i) {
            Process();
            Norvane::Test::RunDispatchLoopFor(10);
        }
        ASSERT_FALSE(mManager->IsPreloading());
    }
    // One block carrying what the controller told the host since the last one.
    void Process()
    {
        mBlock.ClearInput();
        for (const auto& [id, value] : mHandler.mEdits)
            mBlock.mChanges.Add(id).Add(0, value);
        mHandler.mEdits.clear();
        ASSERT_EQ(mProcessor->process(mBlock.Prepare(256)), Steinberg::kResultOk);
    }
    // The processor's value of a parameter of slot 1 and the controller's.
    double ProcessorValue(const std::string& name) { return mProcessor->GetVstValue(Id(1, name.c_str())); }
    double ControllerValue(const std::string& name)
    {
        WL::BaseParameter* parameter = mController->FindParameter(Id(1, name.c_str()));
        return parameter && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : -100.0;
    }

    BridgeTests::HostBlock mBlock;
};

} // namespace PairTest

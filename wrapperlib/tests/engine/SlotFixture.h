#pragma once
// One slot handler around an engine of a test library opened directly.
#include "EngineTestSupport.h"

#include "NorvaneProcessor/PlugInHandler.h"

#include <memory>

namespace EngineTests {

class SlotFixture : public ::testing::Test {
  protected:
    // Opens the library, creates, initializes and sets up the engine.
    bool Open(const std::string& library, bool legacyInfo = false, float sampleRate = 44100.0f)
    {
        mHandler.reset();
        mFactory = std::make_unique<LoadedFactory>(library);
        if (!mFactory->Get())
            return false;
        mHandler = std::make_unique<Norvane::WrapperLib::PlugInHandler>(mFactory->Get()->mName, mFactory->Get());
        if (!mHandler->Initialize(legacyInfo))
            return false;
        return mHandler->SetupProcessing(&sampleRate);
    }

    void TearDown() override
    {
        mHandler.reset();
        mFactory.reset();
    }

    LogCapture mLog;
    EngineRecorder mRecorder;
    std::unique_ptr<LoadedFactory> mFactory;
    std::unique_ptr<Norvane::WrapperLib::PlugInHandler> mHandler;
};

} // namespace EngineTests

#pragma once
// The edit controller and the processor component on the product's content,
// connected the way a host connects them, with a host context, a component
// handler that records the restarts it is asked for, and processing set up.
#include "NorvaneProcessor/PlugInsManager.h"
#include "Resources.h"
#include "VST3/BaseController.h"
#include "VST3/BaseProcessor.h"
#include "VST3/ControllerPresetManager.h"
#include "MessageLoop.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PairTest {

namespace WL = Norvane::WrapperLib;
namespace Vst = Steinberg::Vst;
using Norvane::JuceNorvaneLib::PresetData;
using Norvane::JuceNorvaneLib::PresetDataId;

constexpr int32_t kDovetail = 27;

inline std::string PresetsRoot()
{
    return Norvane::Resources::GetInstance().GetProgramDataFolder() + "/Norvane/Presets";
}

// The host's end of the controller: the edits it is told of, and the
// restarts it was asked for, each with the latency the processor answered at
// that moment.
class RestartRecorder : public Vst::IComponentHandler {
  public:
    Steinberg::tresult PLUGIN_API beginEdit(Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
    {
        mEdits.emplace_back(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mRestarts.push_back(flags);
        mLatencies.push_back(mProcessor ? static_cast<int64_t>(mProcessor->getLatencySamples()) : -1);
        mThreads.push_back(std::this_thread::get_id());
        if ((flags & Vst::kParamValuesChanged) && mOnValuesRestart)
            mOnValuesRestart();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // How many of the restarts since the last Clear raised the flag.
    int Count(Steinberg::int32 flag) const
    {
        int n = 0;
        for (Steinberg::int32 flags : mRestarts)
            n += (flags & flag) != 0 ? 1 : 0;
        return n;
    }
    void Clear()
    {
        mRestarts.clear();
        mLatencies.clear();
        mThreads.clear();
    }

    WL::BaseProcessor* mProcessor = nullptr;
    // Runs at each request to read the values again: what the host would read.
    std::function<void()> mOnValuesRestart;
    std::vector<Steinberg::int32> mRestarts;
    std::vector<int64_t> mLatencies;
    std::vector<std::thread::id> mThreads;
    // Edits a host hands the processor with its next block.
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> mEdits;
};

class ConnectedPair : public ::testing::Test {
  protected:
    void SetUp() override
    {
        boost::filesystem::remove_all(PresetsRoot());
        boost::filesystem::create_directories(PresetsRoot());
        mHost = std::make_unique<Vst::HostApplication>();
        mProcessor = Steinberg::owned(new WL::BaseProcessor());
        ASSERT_EQ(mProcessor->initialize(mHost.get()), Steinberg::kResultOk);
        mController = Steinberg::owned(MakeController());
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mHandler.mProcessor = mProcessor;
        mController->setComponentHandler(&mHandler);
        mProcessor->connect(mController);
        mController->connect(mProcessor);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        ASSERT_EQ(mProcessor->setupProcessing(setup), Steinberg::kResultOk);
        mManager = dynamic_cast<WL::PresetManager*>(mController->GetPresetManager());
        ASSERT_NE(mManager, nullptr);
    }
    // The controller under test; fixtures that reach protected members make a subclass.
    virtual WL::BaseController* MakeController() { return new WL::BaseController(); }
    void LoadThroughTheBrowsersLoader(const PresetData& preset)
    {
        Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
        loader.SetPendingPreset(preset, 0);
        for (int i = 0; i < 500 && loader.IsWaiting(); ++i)
            Norvane::Test::RunDispatchLoopFor(10);
        ASSERT_FALSE(loader.IsWaiting());
    }
    void TearDown() override
    {
        if (mController) {
            mController->disconnect(mProcessor);
            mProcessor->disconnect(mController);
            mController->terminate();
            mProcessor->terminate();
        }
    }
    uint32_t Id(uint32_t slot, const char* name) const
    {
        int32_t local = -1;
        EXPECT_TRUE(mController->mParamDescriptors.FindParamId(slot, name, local)) << name;
        return WL::InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
    }
    float ProcessorFloat(uint32_t id)
    {
        int32_t size = 0;
        const void* data = nullptr;
        mProcessor->GetInternalValue(id, size, data);
        float value = -100.0f;
        if (data && size == sizeof(float))
            std::memcpy(&value, data, sizeof(value));
        return value;
    }

    RestartRecorder mHandler; // outlives the controller that holds it
    // The SDK's host application is not reference counted.
    std::unique_ptr<Vst::HostApplication> mHost;
    Steinberg::IPtr<WL::BaseProcessor> mProcessor;
    Steinberg::IPtr<WL::BaseController> mController;
    WL::PresetManager* mManager = nullptr;
};

} // namespace PairTest

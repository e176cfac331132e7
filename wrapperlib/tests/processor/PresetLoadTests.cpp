// The edit controller and the processor component connected the way a host
// connects them, on the product's content: a two-slot preset chosen in the
// browser reaches the processor's engines first and its values afterwards.
#include "NorvaneProcessor/PlugInsManager.h"
#include "Params/IParamListener.h"
#include "Resources.h"
#include "VST3/BaseController.h"
#include "VST3/BaseProcessor.h"
#include "VST3/ControllerPresetManager.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace WL = Norvane::WrapperLib;
namespace Vst = Steinberg::Vst;
using Norvane::JuceNorvaneLib::PresetData;
using Norvane::JuceNorvaneLib::PresetDataId;

constexpr int32_t kDovetail = 27;

// The order in which the controller's parameters changed.
class OrderListener : public WL::IParamListener {
  public:
    void OnParamChanged(uint32_t id, const WL::ParamValue& value, uint32_t) override
    {
        mChanges.emplace_back(id, value.IsFloat() ? value.GetFloat() : -1.0f);
    }
    // Position of the first change of id to value after position from; -1 when none.
    int Find(uint32_t id, float value, int from = 0) const
    {
        for (size_t i = static_cast<size_t>(from); i < mChanges.size(); ++i)
            if (mChanges[i].first == id && mChanges[i].second == value)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::pair<uint32_t, float>> mChanges;
};

std::string PresetsRoot()
{
    return Norvane::Resources::GetInstance().GetProgramDataFolder() + "/Norvane/Presets";
}

PresetData TwinsPreset()
{
    PresetData preset;
    preset.mId.mName = "Twins";
    preset.mId.mPack = "Bank";
    preset.mId.mInstrumentId = 1;
    preset.mId.mMode = 1;
    PresetDataId child;
    child.mInstrumentId = kDovetail;
    preset.mChildrenIds = {child, child};
    preset.mFloatValues["Mono"] = 1.0f;
    return preset;
}

class ConnectedPair : public ::testing::Test {
  protected:
    void SetUp() override
    {
        boost::filesystem::remove_all(PresetsRoot());
        boost::filesystem::create_directories(PresetsRoot());
        mHost = std::make_unique<Vst::HostApplication>();
        mProcessor = Steinberg::owned(new WL::BaseProcessor());
        ASSERT_EQ(mProcessor->initialize(mHost.get()), Steinberg::kResultOk);
        mController = Steinberg::owned(new WL::BaseController());
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mProcessor->connect(mController);
        mController->connect(mProcessor);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        ASSERT_EQ(mProcessor->setupProcessing(setup), Steinberg::kResultOk);
        mManager = dynamic_cast<WL::PresetManager*>(mController->GetPresetManager());
        ASSERT_NE(mManager, nullptr);
    }
    void LoadThroughTheBrowsersLoader(const PresetData& preset)
    {
        Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
        loader.SetPendingPreset(preset, 0);
        for (int i = 0; i < 500 && loader.IsWaiting(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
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

    std::unique_ptr<Vst::HostApplication> mHost;
    Steinberg::IPtr<WL::BaseProcessor> mProcessor;
    Steinberg::IPtr<WL::BaseController> mController;
    WL::PresetManager* mManager = nullptr;
};

} // namespace

TEST_F(ConnectedPair, TwoSlotPresetLoadsTheEnginesThenItsValues)
{
    const uint32_t engineLoading =
        static_cast<uint32_t>(mController->GetReservedInternalParamId(WL::kRI_EngineLoading, 0));
    const uint32_t mono = Id(0, "Mono");
    OrderListener order;
    mController->RegisterListener(engineLoading, &order);
    mController->RegisterListener(mono, &order);

    const PresetData preset = TwinsPreset();
    Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
    loader.SetPendingPreset(preset, 0);
    for (int i = 0; i < 500 && loader.IsWaiting(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_FALSE(loader.IsWaiting());

    // Both engines are in place, and the loader had to wait for them.
    WL::PlugInsManager* engines = mProcessor->GetPlugInsManager();
    EXPECT_NE(engines->GetProcessorIdForSlot(1), -1);
    EXPECT_NE(engines->GetProcessorIdForSlot(2), -1);
    EXPECT_GT(loader.GetRefusedCalls(), 0);
    EXPECT_LT(loader.GetRefusedCalls(), Norvane::JuceNorvaneLib::PresetLoader::kMaxPreloadCalls);

    // Two requests announced, the processor's 0 back, then the preset's value,
    // which reached the processor too.
    const int requested = order.Find(engineLoading, 2.0f);
    const int answered = order.Find(engineLoading, 0.0f, requested + 1);
    const int applied = order.Find(mono, 1.0f);
    ASSERT_GE(requested, 0);
    ASSERT_GT(answered, requested);
    EXPECT_GT(applied, answered);
    EXPECT_EQ(ProcessorFloat(mono), 1.0f);
    EXPECT_FALSE(mManager->IsPreloading());
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Twins");

    mController->UnregisterListener(engineLoading, &order);
    mController->UnregisterListener(mono, &order);
}

TEST_F(ConnectedPair, SavedPresetReadsBackEqualAndABundleBringsItBackBesideIt)
{
    LoadThroughTheBrowsersLoader(TwinsPreset());
    const uint32_t pan = Id(0, "SLOT1_PAN");
    mController->SetParam(WL::kOriginHost, pan, WL::ParamValue(0.2f));
    ASSERT_TRUE(mManager->SaveCurrentPreset(mManager->GetPresetState().mPresetData, 0, false));

    const std::string path = PresetsRoot() + "/Polyvault 3/User/Bank/Twins";
    PresetData saved;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, saved, true, true));
    EXPECT_TRUE(saved.HasSameFloatValues(mManager->GetPresetState().mPresetData));
    EXPECT_FLOAT_EQ(saved.mFloatValues.at("SLOT1_PAN"), 0.2f);
    ASSERT_EQ(saved.mChildrenIds.size(), 2u);
    EXPECT_EQ(saved.mChildrenIds[1].mInstrumentId, kDovetail);
    EXPECT_FALSE(saved.mChildrenIds[1].mProductVersion.empty());

    std::vector<PresetData> presets = {saved};
    const std::string bundle = PresetsRoot() + "/../bundle.zip";
    ASSERT_TRUE(mManager->ExportPresets(bundle, presets, {}));
    std::vector<PresetData> imported;
    ASSERT_TRUE(mManager->ImportPresets(bundle, imported));
    ASSERT_EQ(imported.size(), 1u);
    // Without a database the file on disk decides: the copy never replaces the original.
    EXPECT_EQ(imported[0].mId.mName, "Twins_1");
    PresetData copy, original;
    ASSERT_TRUE(PresetData::ReadPresetFile(path + "_1", copy, true, true));
    ASSERT_TRUE(PresetData::ReadPresetFile(path, original, true, true));
    EXPECT_TRUE(copy.HasSameFloatValues(saved));
    EXPECT_TRUE(original.HasSameFloatValues(saved));
    EXPECT_EQ(copy.mChildrenIds.size(), 2u);
}

// The edit controller and the processor component connected the way a host
// connects them, on the product's content: a two-slot preset chosen in the
// browser reaches the processor's engines first and its values afterwards.
#include "ConnectedPair.h"

#include "Params/IParamListener.h"
#include "MessageLoop.h"
#include <LogCapture.h>

#include <gtest/gtest.h>
#include <public.sdk/source/common/memorystream.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace PairTest;

namespace {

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
        Norvane::Test::RunDispatchLoopFor(10);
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

// This host keeps the controller's edits and never passes them on: once audio
// runs, a preset load still ends in the processor (its output is not held
// silent) and the preset's host values reach it, by message.
TEST_F(ConnectedPair, APresetLoadEndsInTheProcessorWithoutTheHostPassingEditsOn)
{
    Vst::ProcessData noSamples;
    mProcessor->process(noSamples);
    PresetData preset = TwinsPreset();
    preset.mFloatValues["SLOT1_PAN"] = 0.2f;
    LoadThroughTheBrowsersLoader(preset);
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_FALSE(mProcessor->IsPresetLoading());
    EXPECT_FLOAT_EQ(mProcessor->GetVstValue(Id(0, "SLOT1_PAN")), 0.2f);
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

// The state handshake in each order a host may restore a session: the
// controller answers 0.2 only once the processor has reported its state
// (0.4), at once when both calls come on one thread, and neither side is
// left holding its audio or dropping values.
TEST_F(ConnectedPair, StateHandshakeEndsInEveryHostOrder)
{
    LoadThroughTheBrowsersLoader(TwinsPreset());
    Steinberg::MemoryStream processorSaved, controllerSaved;
    ASSERT_EQ(mProcessor->getState(&processorSaved), Steinberg::kResultOk);
    ASSERT_EQ(mController->getState(&controllerSaved), Steinberg::kResultOk);
    const auto setProcessor = [&] {
        processorSaved.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ(mProcessor->setState(&processorSaved), Steinberg::kResultOk);
    };
    const auto setController = [&] {
        controllerSaved.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ(mController->setState(&controllerSaved), Steinberg::kResultOk);
    };
    const auto dispatch = [](int milliseconds) {
        Norvane::Test::RunDispatchLoopFor(milliseconds);
    };

    enum class Order { kProcessorFirst, kControllerFirst, kTwoThreads, kProcessorOnly, kControllerOnly };
    const struct {
        const char* mName;
        Order mOrder;
        bool mEndsAtOnce; // before the message thread runs anything
        int32_t mStep;    // the processor's state step afterwards
    } cases[] = {
        {"processor first", Order::kProcessorFirst, true, 5},
        {"controller first", Order::kControllerFirst, true, 5},
        {"two threads", Order::kTwoThreads, false, 5},
        // No processor state comes: the controller ends the wait after its grace period.
        {"controller only", Order::kControllerOnly, false, 5},
        // No controller state comes: the processor's own end releases the audio.
        {"processor only", Order::kProcessorOnly, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        switch (c.mOrder) {
        case Order::kProcessorFirst:
            setProcessor();
            setController();
            break;
        case Order::kControllerFirst:
            setController();
            setProcessor();
            break;
        case Order::kTwoThreads: {
            // The host restores the processor on a thread of its own while
            // this (the message) thread restores the controller.
            std::atomic<bool> done{false};
            std::thread other([&] {
                setProcessor();
                done = true;
            });
            setController();
            for (int i = 0; i < 500 && !done; ++i)
                dispatch(5);
            other.join();
            break;
        }
        case Order::kProcessorOnly:
            setProcessor();
            break;
        case Order::kControllerOnly:
            setController();
            break;
        }
        if (c.mEndsAtOnce) {
            EXPECT_FALSE(mProcessor->IsStateLoading());
            EXPECT_FALSE(mController->IsSettingState());
        }
        dispatch(c.mOrder == Order::kControllerOnly ? WL::BaseController::kStateSyncGraceMs + 200 : 50);
        EXPECT_FALSE(mProcessor->IsStateLoading());
        EXPECT_FALSE(mController->IsSettingState());
        EXPECT_EQ(mProcessor->GetStateStep(), c.mStep);
        if (c.mOrder != Order::kProcessorOnly) {
            EXPECT_EQ(mController->GetSynchronisationPhase(), 5);
        }
    }
}

// The initial preset of the featured list, as a preset file holds it: its
// data values are the bytes themselves and reach the processor's slot as they are.
TEST(InitialPreset, DataValuesOfThePresetFileReachTheProcessor)
{
    boost::filesystem::remove_all(PresetsRoot());
    boost::filesystem::create_directories(PresetsRoot() + "/Polyvault 3/Factory/Factory");
    PresetData preset = TwinsPreset();
    preset.mId.mName = "Pads";
    preset.mId.mPack = "Factory";
    preset.mId.mIsFactory = true;
    std::string pads(128, '\0');
    for (size_t i = 0; i < pads.size(); i += 4)
        pads[i + 3] = static_cast<char>(0x3f); // the floats 0.5 of every step, bytes 00 00 00 3f
    preset.mStringValues["_Slot1_VoltageSequencer_OctaveState"] = pads;
    ASSERT_TRUE(PresetData::WritePresetFile(PresetsRoot() + "/Polyvault 3/Factory/Factory/Pads", preset));
    std::ofstream(PresetsRoot() + "/presets.featured.xml")
        << "<rootnode version=\"1\"><item path=\"/Polyvault 3/Factory/Factory/Pads\"/></rootnode>";

    auto processor = Steinberg::owned(new WL::BaseProcessor());
    ASSERT_EQ(processor->initialize(nullptr), Steinberg::kResultOk);
    int32_t local = -1;
    ASSERT_TRUE(processor->GetParamDescProxy()->FindParamId(1, "VoltageSequencer_OctaveState", local));
    int32_t size = 0;
    const void* data = nullptr;
    processor->GetInternalValue(WL::InstrumentParamDescProxy::MakeGlobalId(1, static_cast<uint32_t>(local)), size,
                                data);
    ASSERT_EQ(size, 128);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), 128), pads);
    processor->terminate();
    boost::filesystem::remove_all(PresetsRoot());
}

// A state saved when a data block was a number: the number is passed over
// with its message, and the block keeps what it holds.
TEST(InitialPreset, AStateNumberForADataBlockIsIgnoredAndTold)
{
    boost::filesystem::remove_all(PresetsRoot());
    boost::filesystem::create_directories(PresetsRoot() + "/Polyvault 3/Factory/Factory");
    PresetData preset = TwinsPreset();
    preset.mId.mName = "Pads";
    preset.mId.mPack = "Factory";
    preset.mId.mIsFactory = true;
    const std::string pads(128, '\x11');
    preset.mStringValues["_Slot1_VoltageSequencer_OctaveState"] = pads;
    ASSERT_TRUE(PresetData::WritePresetFile(PresetsRoot() + "/Polyvault 3/Factory/Factory/Pads", preset));
    std::ofstream(PresetsRoot() + "/presets.featured.xml")
        << "<rootnode version=\"1\"><item path=\"/Polyvault 3/Factory/Factory/Pads\"/></rootnode>";

    auto processor = Steinberg::owned(new WL::BaseProcessor());
    ASSERT_EQ(processor->initialize(nullptr), Steinberg::kResultOk);
    int32_t local = -1;
    ASSERT_TRUE(processor->GetParamDescProxy()->FindParamId(1, "VoltageSequencer_OctaveState", local));
    PresetData old = preset;
    old.mStringValues.clear();
    old.mFloatValues["_Slot1_VoltageSequencer_OctaveState"] = 0.5f;
    {
        Norvane::Test::LogCapture log;
        EXPECT_EQ(processor->setStateFromPresetData(old, true), Steinberg::kResultOk);
        EXPECT_TRUE(log.Contains("_Slot1_VoltageSequencer_OctaveState is ignored: the parameter has become a data block"));
    }
    int32_t size = 0;
    const void* data = nullptr;
    processor->GetInternalValue(WL::InstrumentParamDescProxy::MakeGlobalId(1, static_cast<uint32_t>(local)), size,
                                data);
    ASSERT_EQ(size, 128);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), 128), pads);
    processor->terminate();
    boost::filesystem::remove_all(PresetsRoot());
}

// The instrument's shipped content file, read by the plug-in's own content
// reader: every engine parameter the host binds is declared once under the
// engine's exact name, the data parameters with their sizes.
#include "TestSupport.h"

#include "CLog.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductTable.h"
#include "Scheduler.h"

#include <mutex>
#include <string>

using namespace dovetailtest;
using namespace Norvane::WrapperLib;

namespace {

class LogLines : public CLog::Output {
  public:
    LogLines() { CLog::GetInstance().SetOutput(this); }
    ~LogLines() override { CLog::GetInstance().SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mText += line;
    }
    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }

  private:
    mutable std::mutex mMutex;
    std::string mText;
};

} // namespace

TEST(ShippedContent, DeclaresTheEngineParametersByTheirNames)
{
    LogLines log;
    // Each content file is read once per process; a repeated run finds it read.
    auto loaded = [](int32_t result) { return result == 0 || result == Norvane::MultiThreadLoader::kAlreadyLoaded; };
    ContentLoader product(0, {});
    ASSERT_TRUE(loaded(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""))) << log.All();
    const int32_t instrument = 27;
    const std::string label = GetProductLabel(instrument);
    ASSERT_EQ(label, "Ormond Dovetail Zorv");
    ContentLoader loader(instrument, {});
    ASSERT_TRUE(loaded(loader.Load(std::string(PV_DATA_RESOURCES) + "/" + label + ".xml", ""))) << log.All();

    const ProcessorDescriptor& processor = ProcessorDescriptors::GetInstance().GetDescriptorByName("Dovetail");
    ASSERT_GE(processor.mProcessorId, 0);
    EXPECT_NE(processor.mLibraryPath.find("dovetailProcessor"), std::string::npos);
    ASSERT_NE(InstrumentParamDescArray::GetInstance().GetTable(instrument), nullptr);
    const InstrumentParamDesc& table = *InstrumentParamDescArray::GetInstance().GetTable(instrument);

    Norvane::Processor::DovetailVProcessor engine;
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    size_t bound = 0;
    for (uint32_t id = 0; id < kProcessorParameterCount; ++id) {
        Norvane::Processor::ParamInfo info;
        ASSERT_TRUE(engine.GetParameterInfo(id, &info));
        const std::string name = info.mName;
        if (name == "FX1_" || name == "FX2_")
            continue; // the insert slots' unused positions
        int32_t local = -1;
        ASSERT_TRUE(table.FindParamId(name, local)) << name;
        const ParamDescriptor& d = table.GetDescriptor(static_cast<uint32_t>(local));
        EXPECT_EQ(d.mProcessorParamName, name);
        EXPECT_EQ(d.mProcessorIndex, processor.mProcessorId) << name;
        EXPECT_TRUE(d.mTransmitToEngine) << name;
        ++bound;
    }
    EXPECT_EQ(bound, 886u);

    // Data parameters are internal, with the sizes the engine takes.
    const struct {
        const char* name;
        uint64_t size;
    } kData[] = {{"GravityGenerator_GUICommand", 28},
                 {"GravityGenerator_GravityStateData", 320},
                 {"VoltageSequencer_OctaveState", 128},
                 {"NoteSequencer_MatrixState", 3072},
                 {"ToolTipText", 256}};
    for (const auto& entry : kData) {
        int32_t local = -1;
        ASSERT_TRUE(table.FindParamId(entry.name, local));
        EXPECT_TRUE(InternalParamIds::IsInternalParam(static_cast<uint32_t>(local))) << entry.name;
        const ParamDescriptor& d = table.GetDescriptor(static_cast<uint32_t>(local));
        EXPECT_TRUE(d.mData.IsData()) << entry.name;
        EXPECT_EQ(d.mData.GetDataSize(), entry.size) << entry.name;
    }
    // Lamps and positions are reported, not set by the host.
    for (const char* name : {"EnvelopeGenerator_LedOut", "GravityGenerator_ProjectileX", "NoteSequencer_CurrentStep",
                             "ModEnvelope_3_FunctionGenerator_FeedbackNextPoint"}) {
        int32_t local = -1;
        ASSERT_TRUE(table.FindParamId(name, local));
        EXPECT_TRUE(InternalParamIds::IsInternalParam(static_cast<uint32_t>(local))) << name;
        EXPECT_TRUE(table.GetDescriptor(static_cast<uint32_t>(local)).mEngineListener) << name;
    }
    int32_t local = -1;
    ASSERT_TRUE(table.FindParamId("Keyboard_Polyphony", local));
    EXPECT_FALSE(InternalParamIds::IsInternalParam(static_cast<uint32_t>(local)));
    ASSERT_TRUE(table.FindParamId("ModulationOscillator_FrequencyAmountModulation", local));
    EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(local)).mData.GetFloat(), 0.5f); // no modulation

    // The routing inputs are discrete over the engine's sources, in its
    // order (the patch cables name their outputs by these items); item k is
    // the value k / 16 the engine has always read. Gate 1 follows the envelope.
    for (const auto& input : Norvane::DovetailEngine::kRoutingInputs) {
        const std::string name = std::string("Scheduler_") + input.name;
        ASSERT_TRUE(table.FindParamId(name, local)) << name;
        const ParamDescriptor& d = table.GetDescriptor(static_cast<uint32_t>(local));
        EXPECT_TRUE(d.mDiscrete) << name;
        ASSERT_EQ(d.mValueNames.size(), Norvane::DovetailEngine::kRoutingSourceCount) << name;
        for (uint32_t k = 0; k < Norvane::DovetailEngine::kRoutingSourceCount; ++k) {
            EXPECT_EQ(d.mValueNames[k], Norvane::DovetailEngine::kRoutingSourceNames[k]) << name;
            EXPECT_EQ(d.mDiscreteProcessorValues[k], static_cast<int32_t>(k)) << name;
        }
        EXPECT_EQ(d.mData.GetFloat(), name == "Scheduler_Gate1In" ? 2.0f / 16.0f : 0.0f) << name;
    }
}

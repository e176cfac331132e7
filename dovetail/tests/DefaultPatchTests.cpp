// A note played on the instrument's shipped defaults sounds while its key is
// held and ends after its release: the first gate follows the voice's
// envelope, which the key pulse triggers.
#include "TestSupport.h"

#include "CLog.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductTable.h"

#include <Processor/IProcessor.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dovetailtest;
using namespace Norvane::WrapperLib;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::NorvaneMIDIPacket;
using Norvane::Processor::ProcessData_V3;

namespace {

// The default of every engine parameter, as the shipped content file gives it.
std::vector<std::pair<uint32_t, float>> ShippedDefaults(DovetailVProcessor& engine)
{
    auto loaded = [](int32_t result) { return result == 0 || result == Norvane::MultiThreadLoader::kAlreadyLoaded; };
    ContentLoader product(0, {});
    EXPECT_TRUE(loaded(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", "")));
    const int32_t instrument = 27;
    const std::string label = GetProductLabel(instrument);
    ContentLoader loader(instrument, {});
    EXPECT_TRUE(loaded(loader.Load(std::string(PV_DATA_RESOURCES) + "/" + label + ".xml", "")));
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(instrument);
    std::vector<std::pair<uint32_t, float>> defaults;
    if (!table)
        return defaults;
    for (uint32_t id = 0; id < kPresetLoadingId; ++id) {
        Norvane::Processor::ParamInfo info;
        engine.GetParameterInfo(id, &info);
        int32_t local = -1;
        if (!table->FindParamId(info.mName, local))
            continue;
        const ParamDescriptor& d = table->GetDescriptor(static_cast<uint32_t>(local));
        if (!d.mData.IsData())
            defaults.push_back({id, d.mData.GetFloat()});
    }
    return defaults;
}

NorvaneMIDIPacket Note(uint8_t status, uint8_t note, uint8_t velocity)
{
    NorvaneMIDIPacket p;
    p.mStatus = status;
    p.mData1 = note;
    p.mData2 = velocity;
    return p;
}

// RMS of the left output over `frames`, in host blocks of 256.
double Render(DovetailVProcessor& processor, uint32_t frames, std::vector<NorvaneMIDIPacket> notes = {})
{
    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    double sum = 0.0;
    for (uint32_t done = 0; done < frames; done += 256) {
        processor.BeginBlock();
        processor.EndParameterChanges();
        for (const NorvaneMIDIPacket& n : notes)
            processor.ProcessMidiEvent(&n);
        notes.clear();
        ProcessData_V3 data;
        data.mOutputs = outs;
        data.mNumOutputs = 2;
        data.mNumSamples = 256;
        data.mHeaderV3.mPlaying = true;
        processor.ProcessBlock(&data);
        for (float v : left)
            sum += double(v) * v;
    }
    return std::sqrt(sum / frames);
}

} // namespace

TEST(DefaultPatch, ANoteSoundsAtOnceWhileHeldAndEndsAfterItsRelease)
{
    DovetailVProcessor processor;
    ASSERT_TRUE(processor.Initialize(nullptr, false));
    float rate = 48000.0f;
    ASSERT_TRUE(processor.Setup(&rate));
    const auto defaults = ShippedDefaults(processor);
    ASSERT_GT(defaults.size(), 800u);
    for (const auto& [id, value] : defaults)
        processor.SetParameter(id, value);

    // Rendered straight away, as an offline host does: the worker's first
    // order need not have arrived.
    EXPECT_LT(Render(processor, 4800), 1e-6);
    const double start = Render(processor, 4864, {Note(0x90, 60, 100)});
    EXPECT_GT(start, 0.05);
    for (int i = 0; i < 10; ++i) // a second held
        EXPECT_GT(Render(processor, 4864), 0.5 * start) << i;
    Render(processor, 24064, {Note(0x80, 60, 0)}); // half a second
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(Render(processor, 4864), 0.001 * start) << i;
}

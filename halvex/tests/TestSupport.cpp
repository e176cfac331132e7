/*
 * Opens the processor library, creates one processor through its exported factory and gives the
 * tests short ways to run and inspect it. The constructor stops at the first step that fails and
 * leaves engine null, so Info and Name need a load that succeeded. Collect and DrainOutputs take
 * the same engine outputs after a block, one keeping them and the other dropping them, so a block
 * gets one or the other.
 */
#include "TestSupport.h"

#include "VoiceParams.h"

#include <cmath>

namespace halvextest {

using namespace Norvane::Processor;

LoadedProcessor::LoadedProcessor(float rate)
{
    if (!library.Load(PV_HALVEX_LIBRARY_PATH)) {
        ADD_FAILURE() << library.GetErrorText();
        return;
    }
    auto get = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol(kFactoryExportName));
    if (!get) {
        ADD_FAILURE() << "no factory export";
        return;
    }
    factory.reset(get());
    base.reset(factory->CreateProcessor());
    engine = dynamic_cast<IProcessor_V3*>(base.get());
    if (!engine) {
        ADD_FAILURE() << "not a level-3 engine";
        return;
    }
    engine->Initialize(nullptr, false);
    if (rate > 0.0f)
        engine->Setup(&rate);
}

LoadedProcessor::~LoadedProcessor()
{
    // The library's own code made the processor and the factory and is still needed to destroy
    // them, so both go before Unload.
    base.reset();
    factory.reset();
    library.Unload();
}

ParamInfo LoadedProcessor::Info(uint32_t id, bool* ok)
{
    ParamInfo info;
    uint32_t returned = 0xFFFFFFFF;
    const bool result = engine->GetParameterInfoByIndex(id, &returned, &info);
    if (ok)
        *ok = result;
    if (result) {
        EXPECT_EQ(returned, id);
    }
    return info;
}

std::string LoadedProcessor::Name(uint32_t id)
{
    bool ok = false;
    ParamInfo info = Info(id, &ok);
    return ok ? std::string(info.mName) : std::string("<none>");
}

EngineBlock::EngineBlock(uint32_t frames, float rate) : left(frames, 0.5f), right(frames, 0.5f)
{
    // The record points at outputs, which points into the two vectors, so left and right must keep
    // their size and place while the block is in use.
    outputs[0] = left.data();
    outputs[1] = right.data();
    record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = rate;
    record.mOutputs = outputs;
    record.mNumOutputs = 2;
    record.mNumSamples = frames;
}

bool Collected::HasParam(uint32_t id) const
{
    for (const auto& p : params)
        if (p.mId == id)
            return true;
    return false;
}

float Collected::ParamValue(uint32_t id) const
{
    float value = std::nanf("");
    for (const auto& p : params)
        if (p.mId == id)
            value = p.mValue;
    return value;
}

bool Collected::HasData(uint32_t id) const
{
    for (const auto& d : data)
        if (d.mId == id)
            return true;
    return false;
}

Collected Collect(IProcessor_V3& engine)
{
    Collected c;
    ParameterPacket* params = nullptr;
    int32_t count = -1;
    if (engine.GetOutputParameters(&params, &count))
        c.params.assign(params, params + count);
    ParamDataPacket* data = nullptr;
    count = -1;
    // Data comes in batches: the loop asks again until the call returns false or hands over an
    // empty batch, and appends each one because the next call may reuse the pointer.
    while (engine.GetOutputParamData(&data, &count) && count > 0)
        c.data.insert(c.data.end(), data, data + count);
    return c;
}

void DrainOutputs(IProcessor_V3& engine)
{
    ParameterPacket* params = nullptr;
    int32_t count = 0;
    engine.GetOutputParameters(&params, &count);
    ParamDataPacket* data = nullptr;
    while (engine.GetOutputParamData(&data, &count) && count > 0) {
    }
}

float SlotPosition(uint32_t slot, float plain)
{
    static const Norvane::PalmyreEngine::VoiceParams reference;
    return reference.GetSlot(slot).PositionOf(plain);
}

} // namespace halvextest

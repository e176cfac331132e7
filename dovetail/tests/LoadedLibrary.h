/*
 * Loads the dovetailProcessor library for each test, obtains a factory and a processor from it,
 * and wraps the calls a host would make around a block. SetUp leaves a created but uninitialised
 * processor; a test calls Start before it runs audio. The helpers then go through the shared
 * processor: blocks are run with fixed input, and queued data packets and the execution order are
 * copied out for comparison. Orders come from a worker, so waiting for one means running blocks
 * until its count is high enough.
 */
#pragma once
// The built dovetailProcessor library loaded at run time the way the plug-in
// loads it, and the host-side calls the tests make on its processor.
#include "TestSupport.h"

#include "DovetailInspection.h"
#include "DynamicLibrary.h"

#include <Processor/IProcessor.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dovetailtest {

using namespace Norvane::Processor;

struct LoadedDovetail : ::testing::Test {

    Norvane::DynamicLibrary library;
    IProcessorFactory* factory = nullptr;
    std::unique_ptr<IProcessor> processor;
    IProcessor_V3* engine = nullptr;

    // A failed ASSERT in SetUp keeps the test body from running, so tests use engine without
    // checking it. processor owns the object; engine is only another view of it.
    void SetUp() override
    {
        ASSERT_TRUE(library.Load(PV_DOVETAIL_LIBRARY_PATH)) << library.GetErrorText();
        auto get = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol(kFactoryExportName));
        ASSERT_NE(get, nullptr);
        factory = get();
        ASSERT_NE(factory, nullptr);
        processor.reset(factory->CreateProcessor());
        ASSERT_NE(processor, nullptr);
        engine = dynamic_cast<IProcessor_V3*>(processor.get());
        ASSERT_NE(engine, nullptr);
    }
    // Order matters: the code of the processor and the factory lives in the library, so both must
    // be destroyed before Unload. Both steps do nothing on null, which covers a SetUp that stopped
    // early.
    void TearDown() override
    {
        processor.reset();
        delete factory;
        library.Unload();
    }

    void Start(float rate = 44100.0f)
    {
        ASSERT_TRUE(engine->Initialize(nullptr, false));
        ASSERT_TRUE(engine->Setup(&rate));
    }

    std::string Name(uint32_t id)
    {
        ParamInfo info;
        uint32_t got = 0;
        if (!engine->GetParameterInfoByIndex(id, &got, &info))
            return "<refused>";
        EXPECT_EQ(got, id);
        return info.mName;
    }

    // One engine block the way the host runs it; false when ProcessBlock was.
    bool Block(uint32_t frames, std::vector<float>* left = nullptr)
    {
        std::vector<float> l(frames, 1.0f), r(frames, 1.0f), in(frames, 0.5f);
        float* outs[2] = {l.data(), r.data()};
        const float* ins[2] = {in.data(), in.data()};
        ProcessData_V3 data;
        data.mOutputs = outs;
        data.mInputs = ins;
        data.mNumInputs = 2;
        data.mNumOutputs = 2;
        data.mNumSamples = frames;
        engine->BeginBlock();
        engine->EndParameterChanges();
        const bool result = engine->ProcessBlock(&data);
        if (left)
            *left = l;
        return result;
    }

    std::vector<ParamDataPacket> CollectData()
    {
        ParamDataPacket* list = nullptr;
        int32_t count = -1;
        EXPECT_TRUE(engine->GetOutputParamData(&list, &count));
        // Copied, so the result does not depend on how long the engine keeps its list.
        return list ? std::vector<ParamDataPacket>(list, list + count) : std::vector<ParamDataPacket>{};
    }

    std::vector<int32_t> Order()
    {
        auto* inspection = dynamic_cast<IDovetailInspection*>(processor.get());
        EXPECT_NE(inspection, nullptr);
        if (!inspection)
            return {};
        int32_t kinds[64] = {};
        const uint32_t n = inspection->GetExecutionOrder(kinds, 64);
        return std::vector<int32_t>(kinds, kinds + n);
    }

    // Runs blocks until the worker has computed `computations` orders.
    bool WaitForComputations(uint32_t computations)
    {
        auto* inspection = dynamic_cast<IDovetailInspection*>(processor.get());
        for (int i = 0; inspection && i < 3000; ++i) {
            Block(34);
            if (inspection->GetOrderComputationCount() >= computations) {
                // The count can rise while a block is already under way; this further block starts
                // with the computation done.
                Block(34);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

} // namespace dovetailtest

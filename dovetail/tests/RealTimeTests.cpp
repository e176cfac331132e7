// No allocation, lock or exception under the audio calls of the loaded
// library, over a run that exercises every path of the block: parameters
// with their couplings and resets, routing changes with new orders, MIDI,
// data parameters, tool-tips and the output collections.
#include "LoadedLibrary.h"

#include <cstring>

using namespace dovetailtest;

TEST_F(LoadedDovetail, AudioCallsNeitherAllocateNorLockNorThrow)
{
    Start(48000.0f);
    ASSERT_TRUE(WaitForComputations(1));
    auto* inspection = dynamic_cast<IDovetailInspection*>(processor.get());
    ASSERT_NE(inspection, nullptr);

    std::vector<float> left(512), right(512), in(512, 0.1f);
    float* outs[2] = {left.data(), right.data()};
    const float* ins[2] = {in.data(), in.data()};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mInputs = ins;
    data.mNumInputs = 2;
    data.mNumOutputs = 2;
    NorvaneMIDIPacket note;
    note.mStatus = 0x90;
    note.mData1 = 64;
    note.mData2 = 90;
    float command[7] = {5.0f, 1.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<uint8_t> state(320), matrix(3072), octaves(128);

    long allocations = 0, locks = 0, throws = 0;
    const uint32_t computedBefore = inspection->GetOrderComputationCount();
    for (int block = 0; block < 400; ++block) {
        {
            RealTimeGuard guard;
            engine->BeginBlock();
            for (uint32_t id = 0; id < 903; id += 37)
                engine->SetParameter(id, static_cast<float>((block + id) % 10) / 9.0f);
            engine->SetParameter(654, static_cast<float>(block / 40 % 17) / 17.0f + 0.01f); // routing
            engine->SetParameter(143, 0.3f);                                                // envelope target
            engine->SetParameter(902, 1.0f);
            engine->SetParameter(559, 1.0f);
            engine->SetParameter(553, 0.3f);
            if (block % 50 == 0) {
                engine->SetParameter(894, 1.0f); // panic
                engine->SetParameter(635, 0.9f); // polyphony, with its reset
            }
            if (block % 50 == 25) {
                engine->SetParameter(903, 1.0f); // a preset load, with its reset at the end
                engine->SetParameter(903, 0.0f);
            }
            engine->SetParameter(904, static_cast<float>(block % 906));
            engine->EndParameterChanges();
            engine->ProcessMidiEvent(&note);
            uint32_t size = sizeof(command);
            engine->SetParameterData(534, command, &size);
            size = 320;
            engine->GetParameterData(549, state.data(), &size);
            size = 3072;
            engine->SetParameterData(590, matrix.data(), &size);
            size = 128;
            engine->SetParameterData(581, octaves.data(), &size);
            data.mNumSamples = block % 3 == 0 ? 512 : 37;
            engine->ProcessBlock(&data);
            ParameterPacket* params = nullptr;
            ParamDataPacket* packets = nullptr;
            NorvaneMIDIPacket* midi = nullptr;
            int32_t count = 0;
            engine->GetOutputParameters(&params, &count);
            engine->GetOutputParamData(&packets, &count);
            engine->GetOutputMidiEvents(&midi, &count);
            allocations += guard.Allocations();
            locks += guard.Locks();
            throws += guard.Throws();
        }
        if (block % 40 == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(12)); // let the worker answer
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(throws, 0);
    EXPECT_GT(inspection->GetOrderComputationCount(), computedBefore + 2); // new orders arrived during the run
}

// Everything under the audio calls, through the loaded library: no
// allocation, lock or exception in the block sequence, whatever parameters,
// data packets, MIDI and tooltip requests the blocks carry.
#include "PalmyreProcessor.h"
#include "TestSupport.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace halvextest;
using namespace Norvane::Processor;

namespace {

// Parameters a block may carry: samples of every family of the table.
std::vector<std::pair<uint32_t, float>> BlockParameters()
{
    std::vector<std::pair<uint32_t, float>> list;
    for (uint32_t k = 0; k < 11; ++k)
        for (uint32_t s = 0; s < 960; s += 7)
            list.push_back({448 + 960 * k + s, 0.37f});
    for (uint32_t k = 0; k < 11; ++k)
        list.push_back({448 + 960 * k + 21, 0.5f * static_cast<float>(k % 3)}); // every edit mode
    for (uint32_t id = 11008; id < 12601; id += 5)
        list.push_back({id, 0.6f});
    for (uint32_t id = 12601; id < 12680; ++id)
        list.push_back({id, 0.8f});
    for (uint32_t id = 12680; id < 19016; id += 13)
        list.push_back({id, 0.4f});
    for (uint32_t id = 19016; id < 19532; ++id)
        if (id != 19496 && id != 19490)
            list.push_back({id, 0.55f});
    list.push_back({19064, 0.3f});
    list.push_back({19065, 0.004f});
    list.push_back({19490, 1.0f});
    list.push_back({19531, 1.0f});
    list.push_back({19532, 448 + 960 * 3 + 51});
    return list;
}

// Every effect slot (ten voices and the preview, the aux slot, two master
// slots) gets another type: the modules are prepared and released on the
// worker, never in the block sequence.
void SetEffectTypes(IProcessor_V3& e, int round)
{
    for (uint32_t slot = 0; slot < 14; ++slot) {
        const uint32_t typeId = slot < 11 ? 11008 + 116 * slot : slot == 11 ? 12284 : 12369 + 116 * (slot - 12);
        e.SetParameter(typeId, (static_cast<float>((round * 5 + slot) % 15) + 0.5f) / 15.0f);
    }
}

} // namespace

TEST(HalvexRealTime, NoAllocationLockOrThrowInTheBlockSequence)
{
    LoadedProcessor p(48000.0f);
    ASSERT_NE(p.engine, nullptr);
    IProcessor_V3& e = *p.engine;
    {
        // The counters reach into the loaded library: creating an engine allocates.
        RealTimeGuard setup;
        std::unique_ptr<IProcessor> other(p.factory->CreateProcessor());
        EXPECT_GT(setup.Allocations(), 0);
    }

    const auto parameters = BlockParameters();
    std::vector<float> points(256, 0.25f);
    std::vector<float> grid(320, 0.5f);
    const std::string path = "Samples/Voice/choir.wav";
    EngineBlock block(32, 48000.0f);
    block.record.mHeaderV3.mTempo = 128.0f;
    block.record.mHeaderV3.mPlaying = true;
    NorvaneMIDIPacket note{0x90, 64, 90, 0, 0, 3, 0};
    NorvaneMIDIPacket off{0x80, 64, 0, 0, 0, 3, 0};

    RealTimeGuard guard;
    int32_t reported = 0;
    for (int round = 0; round < 6; ++round) {
        e.BeginBlock();
        if (round == 1 || round == 4)
            e.SetParameter(19496, 1.0f); // a preset load opens
        if (round == 2 || round == 5)
            e.SetParameter(19496, 0.0f);
        uint32_t size = 1024;
        e.SetParameterData(static_cast<uint32_t>(round * 37 % 352), points.data(), &size);
        size = static_cast<uint32_t>(round % 2 ? path.size() + 1 : 1);
        e.SetParameterData(19018 + round, round % 2 ? path.c_str() : "", &size);
        size = static_cast<uint32_t>(path.size() + 1);
        e.SetParameterData(19029 + round, path.c_str(), &size);
        size = 1280;
        e.SetParameterData(19322 + 19 * round + 17, grid.data(), &size);
        size = 40;
        e.SetParameterData(19322 + 19 * round + 14, grid.data(), &size);
        for (const auto& [id, value] : parameters)
            e.SetParameter(id, value * static_cast<float>(round % 3) * 0.5f);
        SetEffectTypes(e, round);
        e.EndParameterChanges();
        for (int i = 0; i < 300; ++i)
            e.ProcessMidiEvent(i % 2 ? &off : &note);
        e.ProcessBlock(&block.record);
        ParameterPacket* params = nullptr;
        ParamDataPacket* data = nullptr;
        NorvaneMIDIPacket* midi = nullptr;
        int32_t count = 0;
        if (e.GetOutputParameters(&params, &count))
            reported += count;
        while (e.GetOutputParamData(&data, &count) && count > 0)
            reported += count;
        e.GetOutputMidiEvents(&midi, &count);
        float value = 0.0f;
        e.GetParameter(19515, &value);
        size = 1024;
        e.GetParameterData(5, points.data(), &size);
    }
    // Type changes while the worker prepares and releases the modules: the
    // slots wait, take the prepared modules and play them.
    for (int round = 0; round < 40; ++round) {
        e.BeginBlock();
        if (round % 4 == 0)
            SetEffectTypes(e, round / 4 + 6);
        if (round == 20) {
            // Voice 2 can no longer play: its poly voices go back to the worker.
            uint32_t none = 1;
            e.SetParameterData(19019, "", &none);
        }
        e.EndParameterChanges();
        e.ProcessMidiEvent(round % 2 ? &off : &note);
        e.ProcessBlock(&block.record);
        int32_t count = 0;
        ParameterPacket* params = nullptr;
        ParamDataPacket* data = nullptr;
        e.GetOutputParameters(&params, &count);
        while (e.GetOutputParamData(&data, &count) && count > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    EXPECT_GT(reported, 0) << "the blocks did report";
}

TEST(HalvexRealTime, BlockMidiListStopsAt254)
{
    Norvane::PalmyreEngine::PalmyreProcessor processor;
    processor.BeginBlock();
    NorvaneMIDIPacket packet{0x91, 60, 100, 0, 99, 3, 0};
    for (int i = 0; i < 254; ++i)
        processor.ProcessMidiEvent(&packet);
    EXPECT_EQ(processor.GetBlockEvents().count, 254u);
    packet.mData1 = 61;
    EXPECT_TRUE(processor.ProcessMidiEvent(&packet));
    EXPECT_EQ(processor.GetBlockEvents().count, 254u) << "the 255th still reaches the note handler only";
    const auto& event = processor.GetBlockEvents().events[253];
    EXPECT_EQ(event.kind, 1);
    EXPECT_EQ(event.reserved, 0u) << "frame offset 0";
    EXPECT_EQ(event.status, 0x91);
    EXPECT_EQ(event.data1, 60);
    processor.BeginBlock();
    EXPECT_EQ(processor.GetBlockEvents().count, 0u);
}

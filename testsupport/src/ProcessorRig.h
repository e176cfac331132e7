#pragma once
// What the tests of a processor library share: a parameter found by name, a
// MIDI packet, and a render in 32-frame blocks with the MIDI sent before the
// first block.
#include <Processor/IProcessor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pvtest {

inline uint32_t FindId(Norvane::Processor::IProcessor_V3& p, const char* name)
{
    for (uint32_t id = 0; id < p.GetParameterCount(); ++id) {
        Norvane::Processor::ParamInfo info;
        if (p.GetParameterInfo(id, &info) && std::strcmp(info.mName, name) == 0)
            return id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

struct Render {
    std::vector<float> left, right;
};

inline Render Play(Norvane::Processor::IProcessor_V3& p, float rate, int frames,
                   const std::vector<Norvane::Processor::NorvaneMIDIPacket>& midi = {})
{
    for (const Norvane::Processor::NorvaneMIDIPacket& packet : midi)
        p.ProcessMidiEvent(&packet);
    Render r;
    r.left.resize(static_cast<size_t>(frames));
    r.right.resize(static_cast<size_t>(frames));
    for (int done = 0; done + 32 <= frames; done += 32) {
        float* outs[2] = {r.left.data() + done, r.right.data() + done};
        Norvane::Processor::ProcessData_V3 data{};
        data.mHeaderV3.mSampleRate = rate;
        data.mHeaderV3.mTempo = 120.0f;
        data.mNumSamples = 32;
        data.mNumOutputs = 2;
        data.mOutputs = outs;
        p.ProcessBlock(&data);
    }
    return r;
}

inline Norvane::Processor::NorvaneMIDIPacket Note(uint8_t status, uint8_t key, uint8_t velocity)
{
    Norvane::Processor::NorvaneMIDIPacket packet{};
    packet.mStatus = status;
    packet.mData1 = key;
    packet.mData2 = velocity;
    return packet;
}

} // namespace pvtest

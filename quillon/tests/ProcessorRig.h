/*
 * Drives a processor in blocks of 32 frames and measures the sound that comes back. Play returns a
 * Render whose channels go to Frequency and Rms; both take a start sample, so a test can skip the
 * attack or an old tail. TuneUp goes before the notes to be measured.
 */
#pragma once
// What the processor's tests share: rendering blocks with MIDI, measuring
// pitch and level, the settings that put the default program in tune, and
// reading words of a module record.
#include "CastorQuillonProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Norvane::Quillon::Rig {

using Processor::NorvaneMIDIPacket;
using Processor::ProcessData_V3;

struct Render {
    std::vector<float> left, right;
};

// All packets are handed over before the first block, so they belong to that block. Only whole
// blocks are rendered: of 100 frames the last 4 stay at 0.
inline Render Play(CastorQuillonProcessor& p, int frames, const std::vector<NorvaneMIDIPacket>& midi = {}, float rate = 48000.0f)
{
    for (const NorvaneMIDIPacket& packet : midi)
        p.ProcessMidiEvent(&packet);
    Render r;
    r.left.resize(static_cast<size_t>(frames));
    r.right.resize(static_cast<size_t>(frames));
    for (int done = 0; done + 32 <= frames; done += 32) {
        float* outs[2] = {r.left.data() + done, r.right.data() + done};
        ProcessData_V3 data{};
        data.mHeaderV3.mSampleRate = rate;
        data.mNumSamples = 32;
        data.mNumOutputs = 2;
        data.mOutputs = outs;
        p.ProcessBlock(&data);
    }
    return r;
}

inline NorvaneMIDIPacket Midi(uint8_t status, uint8_t d1, uint8_t d2)
{
    NorvaneMIDIPacket packet{};
    packet.mStatus = status;
    packet.mData1 = d1;
    packet.mData2 = d2;
    packet.mSize = 3;
    return packet;
}

inline double Frequency(const std::vector<float>& x, size_t from, double fs)
{
    std::vector<double> crossings;
    // A rising zero crossing is placed between its two samples by a straight line: -0.25 at sample
    // 9 and 0.75 at sample 10 cross at 9.25.
    for (size_t n = from + 1; n < x.size(); ++n)
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
            crossings.push_back(static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]));
    // Three crossings make two full periods, the least that is measured; silence answers 0.
    if (crossings.size() < 3)
        return 0.0;
    return fs * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

inline double Rms(const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t n = from; n < x.size(); ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

// The settings that put the default program in tune as a low-pass synth.
inline void TuneUp(CastorQuillonProcessor& p)
{
    for (uint32_t id : {27u, 28u, 29u})
        ASSERT_TRUE(p.SetParameter(id, 0.0f)) << id;
    for (uint32_t id : {5u, 9u, 20u})
        ASSERT_TRUE(p.SetParameter(id, 0.5f)) << id;
    ASSERT_TRUE(p.SetParameter(18, 0.1f));
    // SetParameter takes a position, so a value in the parameter's own units goes through
    // PositionOfValue first.
    ASSERT_TRUE(p.SetParameter(221, p.Mapper()->PositionOfValue(221, 1.0f)));
    ASSERT_TRUE(p.SetParameter(222, p.Mapper()->PositionOfValue(222, 8.0f)));
}

inline uint32_t Word(const uint8_t* record, uint32_t w)
{
    uint32_t v;
    std::memcpy(&v, record + 4 * w, 4);
    return v;
}
inline float FloatWord(const uint8_t* record, uint32_t w)
{
    float v;
    std::memcpy(&v, record + 4 * w, 4);
    return v;
}

} // namespace Norvane::Quillon::Rig

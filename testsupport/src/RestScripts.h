#pragma once
// Scripts for playing an engine beside a copy that is skipped whenever it
// rests (RestCheck.h), and what every such comparison must show: the two
// renders alike within -90 dBFS, skipping from the start when no key is
// pressed, and skipping again within a second of each silence (the normal
// render below -120 dBFS over a block).
#include "RealTimeGuard.h"
#include "RestCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pvtest {

// A three-byte MIDI message.
inline Norvane::Processor::NorvaneMIDIPacket MidiPacket(uint8_t status, uint8_t data1, uint8_t data2)
{
    Norvane::Processor::NorvaneMIDIPacket packet{};
    packet.mStatus = status;
    packet.mData1 = data1;
    packet.mData2 = data2;
    packet.mSize = 3;
    return packet;
}

inline Norvane::Processor::NorvaneMIDIPacket RestNote(bool on, uint8_t key, uint8_t velocity = 100)
{
    return MidiPacket(on ? 0x90 : 0x80, key, on ? velocity : 0);
}

// One scripted take: the events and the silences in which the skipping copy
// must rest (each [from, to) in frames: from is where the sound may still be
// dying, the copy must skip within a second of it falling silent).
struct RestScript {
    std::string name;
    int frames = 0;
    std::vector<RestStep> steps;
    std::vector<std::pair<int, int>> silences;
};

inline RestStep KeysAt(int frame, std::vector<Norvane::Processor::NorvaneMIDIPacket> midi)
{
    RestStep step;
    step.frame = frame;
    step.midi = std::move(midi);
    return step;
}

inline RestStep ParamAt(int frame, uint32_t id, float value)
{
    RestStep step;
    step.frame = frame;
    step.params.push_back({id, value});
    return step;
}

// The takes every keyboard engine plays at `rate`: no key for 3 s; a note,
// its release and a silence of 5 s, then a new note after the rest; a chord
// (with the sustain pedal when the engine has one: sustain != 0xFFFFFFFF)
// that rings on under the pedal and stops when it comes up; a parameter
// change in the middle of a rest, then a note.
inline std::vector<RestScript> KeyboardRestScripts(float rate, uint32_t sustain, uint32_t changed, float changedTo,
                                                   double tail = 3.0)
{
    const auto s = [rate](double seconds) { return static_cast<int>(seconds * rate); };
    std::vector<RestScript> scripts;
    scripts.push_back({"no key", s(3.0), {}, {{0, s(3.0)}}});
    scripts.push_back({"note, rest, note",
                       s(4.0 + 2 * tail),
                       {KeysAt(s(0.2), {RestNote(true, 60)}), KeysAt(s(0.7), {RestNote(false, 60)}),
                        KeysAt(s(1.0 + tail), {RestNote(true, 67, 90)}), KeysAt(s(1.4 + tail), {RestNote(false, 67)})},
                       {{s(0.7), s(1.0 + tail)}, {s(1.4 + tail), s(4.0 + 2 * tail)}}});
    RestScript chord{"chord", s(3.0 + 2 * tail), {}, {}};
    std::vector<Norvane::Processor::NorvaneMIDIPacket> on, off;
    for (uint8_t key : {48, 55, 64, 72}) {
        on.push_back(RestNote(true, key, 110));
        off.push_back(RestNote(false, key));
    }
    if (sustain != 0xFFFFFFFFu) {
        chord.steps.push_back(ParamAt(s(0.1), sustain, 1.0f));
        chord.steps.push_back(KeysAt(s(0.2), on));
        chord.steps.push_back(KeysAt(s(0.4), off));
        chord.steps.push_back(ParamAt(s(1.2), sustain, 0.0f));
        chord.silences.push_back({s(1.2), s(3.0 + 2 * tail)});
    } else {
        chord.steps.push_back(KeysAt(s(0.2), on));
        chord.steps.push_back(KeysAt(s(0.6), off));
        chord.silences.push_back({s(0.6), s(3.0 + 2 * tail)});
    }
    scripts.push_back(std::move(chord));
    scripts.push_back({"change while resting",
                       s(4.0 + tail),
                       {ParamAt(s(2.5), changed, changedTo), KeysAt(s(3.0), {RestNote(true, 62)}),
                        KeysAt(s(3.3), {RestNote(false, 62)})},
                       {{0, s(2.5)}, {s(3.3), s(4.0 + tail)}}});
    return scripts;
}

// The end of the last block in [from, to) whose normal render is above
// -120 dBFS (from when none is).
inline int SoundEnd(const RestComparison& c, int from, int to)
{
    int end = from;
    const int n = c.blockFrames;
    for (int b = from / n; (b + 1) * n <= to && static_cast<size_t>((b + 1) * n) <= c.normalLeft.size(); ++b)
        for (int i = b * n; i < (b + 1) * n; ++i)
            if (std::fabs(c.normalLeft[size_t(i)]) > 1e-6f || std::fabs(c.normalRight[size_t(i)]) > 1e-6f) {
                end = (b + 1) * n;
                break;
            }
    return end;
}

// within: seconds after a silence begins by which the copy must rest.
inline void ExpectRestsUnheard(const RestComparison& c, const RestScript& script, float rate, double within = 1.0)
{
    SCOPED_TRACE(script.name);
    EXPECT_LE(c.worstDifferenceDb, -90.0);
    for (const auto& [from, to] : script.silences) {
        const int quiet = SoundEnd(c, from, to);
        // Nothing has sounded since the take began: the engine rests within a second.
        const int allowed = static_cast<int>((quiet == 0 ? 1.0 : within) * rate);
        // Room for the rest to begin before the silence ends.
        if (quiet + allowed + c.blockFrames > to) {
            ADD_FAILURE() << "the sound from " << from << " still lasts at " << quiet;
            continue;
        }
        const int skip = c.FirstSkipFrom(quiet);
        EXPECT_GE(skip, 0) << "no rest after " << quiet;
        EXPECT_LE(skip, quiet + allowed) << "silent from " << quiet;
    }
}

// A resting engine asked and skipped as the host does, for `seconds` after
// `settle` seconds of silent blocks: it rests, and neither the question
// nor the skipped block allocates, locks or throws.
// vary: called before each block of the guarded part with its number and the
// block's record, to change the header (tempo, transport) while the engine rests.
inline void ExpectRestIsRealTimeSafe(
    Norvane::Processor::IProcessor_V3& engine, float rate, double settle = 2.0, double seconds = 1.0,
    const std::function<void(int, Norvane::Processor::ProcessData_V3&)>& vary = {})
{
    using namespace Norvane::Processor;
    auto* rest = dynamic_cast<IProcessorRest*>(&engine);
    ASSERT_NE(rest, nullptr);
    const int n = static_cast<int>(engine.GetBlockSize(rate));
    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data{};
    data.mHeaderV3.mSampleRate = rate;
    data.mHeaderV3.mTempo = 120.0f;
    data.mHeader = data.mHeaderV3;
    data.mNumSamples = static_cast<uint32_t>(n);
    data.mNumOutputs = 2;
    data.mOutputs = outs;
    for (int b = 0; b < static_cast<int>(settle * rate) / n; ++b)
        engine.ProcessBlock(&data);
    ProcessData_V3 skipped = data;
    skipped.mOutputs = nullptr;
    int rests = 0;
    const int blocks = static_cast<int>(seconds * rate) / n;
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < blocks; ++b) {
        if (vary) {
            vary(b, data);
            vary(b, skipped);
        }
        if (rest->IsResting()) {
            rest->SkipBlock(&skipped);
            ++rests;
        } else {
            engine.ProcessBlock(&data);
        }
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    EXPECT_EQ(rests, blocks);
}

} // namespace pvtest

#pragma once
// The record through which every module of the mono synthesizer's engine
// offers one signal of one voice lane (or one signal for all lanes), and the
// dimensions every module shares.
#include <cstdint>

namespace Norvane::Tessaly {

constexpr int32_t kVoices = 32;
constexpr int32_t kBlock = 44;
constexpr int32_t kGateSounding = 16;
constexpr int32_t kGateSilent = 18;
// The place of a summed input that holds nothing.
constexpr int32_t kFreePlace = -1;
constexpr int32_t kSummedPlaces = 6;
// A sync-time entry without a cycle start.
constexpr int32_t kNoSyncEvent = -300000;

// A voice's gate record; the modules read the first two fields.
struct GateRecord {
    int32_t gate = 0;      // 1 while the key is down
    int32_t retrigger = 0; // 1 when a new note has started
    int32_t legato = 0;    // 1 when the note changed without a new note
    int32_t release = 0;   // 1 in the block the key went up
};

enum PortKind : int32_t {
    kPortSignal = 0,
    kPortSync = 1,
    kPortGate = 2,
};

struct SignalPort {
    int32_t constant = 0;  // 1: element 0 holds the whole block's value
    int32_t shared = 0;    // 1: one signal for every voice (lane 0's port)
    float* data = nullptr; // first frame of the block; history lies in front
    int32_t history = 0;
    int32_t block = 0;
    GateRecord* gateRecord = nullptr; // gate ports only
    int32_t kind = kPortSignal;
};

// Element 0 of a port, or 0 without one.
inline float FirstValue(const SignalPort* p)
{
    return p && p->data ? p->data[0] : 0.0f;
}

// Frame i of a port, element 0 when it is constant.
inline float FrameValue(const SignalPort* p, int32_t i)
{
    return p->constant ? p->data[0] : p->data[i];
}

// Voice numbers from outside are held to the lanes.
inline int32_t ClampVoice(int32_t v)
{
    return v < 0 ? 0 : (v >= kVoices ? kVoices - 1 : v);
}

// Six places of a summed input of one voice: the ports and their ids.
struct SummedInput {
    const SignalPort* ports[kSummedPlaces] = {};
    int32_t ids[kSummedPlaces] = {kFreePlace, kFreePlace, kFreePlace, kFreePlace, kFreePlace, kFreePlace};
    int32_t count = 0;

    void Reset()
    {
        for (int32_t i = 0; i < kSummedPlaces; ++i) {
            ports[i] = nullptr;
            ids[i] = kFreePlace;
        }
        count = 0;
    }
    // 0 when the port took the first free place, 1 when all are taken.
    int32_t Add(const SignalPort* port, int32_t id)
    {
        for (int32_t i = 0; i < kSummedPlaces; ++i)
            if (!ports[i] && ids[i] == kFreePlace) {
                ports[i] = port;
                ids[i] = id;
                ++count;
                return 0;
            }
        return 1;
    }
    // Frees every place holding the id.
    void Remove(int32_t id)
    {
        for (int32_t i = 0; i < kSummedPlaces; ++i)
            if (ids[i] == id && (ports[i] || id != kFreePlace)) {
                ports[i] = nullptr;
                ids[i] = kFreePlace;
                if (count > 0)
                    --count;
            }
    }
    // Sum of element 0 of the attached ports.
    float SumFirst() const
    {
        float s = 0.0f;
        for (int32_t i = 0; i < kSummedPlaces; ++i)
            if (ports[i])
                s += FirstValue(ports[i]);
        return s;
    }
    bool Any() const
    {
        for (int32_t i = 0; i < kSummedPlaces; ++i)
            if (ports[i])
                return true;
        return false;
    }
};

// What every module's initialisation takes from the engine.
struct ModuleInit {
    int32_t voiceCount = kVoices;
    int32_t block = kBlock;
    int32_t history = 9;
};

// One-pole smoothing per sample for a time constant in milliseconds.
float SmoothingCoefficient(float samplesPerMs, float ms);

// Moves the last `history` samples of a block buffer in front of the block.
void MoveHistory(float* data, int32_t history, int32_t block);

// A zeroed buffer of n floats, or null.
float* AllocateSamples(int32_t n);
void FreeSamples(float*& p);

} // namespace Norvane::Tessaly

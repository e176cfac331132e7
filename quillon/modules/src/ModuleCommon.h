#pragma once
// What every DSP module of the expander synth shares: its running state laid
// over the instance's state area, the parameter words of its record, its
// inputs (summed, or the audio blocks of one input), its outputs and the
// kernel-wide values (sample rate, tempo, block counter).

#include "QuillonGlobals.h"
#include "QuillonInputs.h"
#include "QuillonModule.h"
#include "ZeroBlock.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Norvane::Quillon::Modules {

template <class T>
T& StateOf(QuillonModule& m)
{
    static_assert(sizeof(T) <= sizeof(QuillonModule::state), "module state too large");
    static_assert(std::is_trivially_copyable_v<T>, "module state must be plain data");
    return *std::launder(reinterpret_cast<T*>(static_cast<void*>(m.state)));
}

// Recursive states: adding and taking away a tiny value flushes denormals.
// (Without fast-math the compiler keeps both steps.) From a magnitude of
// 1e-15 on the two steps give back x itself (checked over every float), so
// only smaller values take them: a predicted branch instead of two additions
// in each recursion's loop.
inline float Flush(float x)
{
    if (!(std::fabs(x) >= 1e-15f)) [[unlikely]]
        x = (x + 1e-25f) - 1e-25f;
    return x;
}

// tanh by its continued fraction to the seventh order: within 2e-7 below
// |x| = 3, held to +-1 beyond; a fraction of the library call's cost.
inline float FastTanh(float x)
{
    const float x2 = x * x;
    const float n = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
    const float d = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2));
    const float y = n / d;
    return y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
}

// The noise step every generator of the instrument uses.
inline uint32_t NoiseStep(uint32_t& state)
{
    state = state * 196314165u + 907633515u;
    return state;
}
inline float NoiseValue(uint32_t& state) { return static_cast<float>(NoiseStep(state)) * 4.656612873e-10f - 0.5f; }

// `count` noise steps in one: the step is affine (modulo 2^32), so any power of it is too.
struct NoiseJump {
    uint32_t scale = 1u, offset = 0u;
    constexpr explicit NoiseJump(int count)
    {
        for (int k = 0; k < count; ++k) {
            scale *= 196314165u;
            offset = offset * 196314165u + 907633515u;
        }
    }
    void Apply(uint32_t& state) const { state = state * scale + offset; }
};


// A seed from the time since the kernel was set up.
inline uint32_t TimeSeed(const QuillonModule& m)
{
    // The kernel's audio time in microseconds, not the wall clock: two
    // renders of the same notes draw the same seeds.
    if (!m.owner)
        return 0;
    const double micros = static_cast<double>(m.owner->blockCounter) * static_cast<double>(m.owner->blockSeconds) * 1e6;
    return static_cast<uint32_t>(static_cast<uint64_t>(micros));
}

// A float in 0..1 drawn from a seed for a module that has just been created.
inline float FreshPhase(uint32_t& seed)
{
    seed = (seed * 16807u) & 0x7FFFFFu;
    uint32_t bits = 0x40000000u | seed; // 2.0 with the seed as mantissa
    float x;
    std::memcpy(&x, &bits, 4);
    return (x - 2.0f) * 0.5f;
}

inline bool FirstBlock(const QuillonModule& m) { return m.flags & ModuleFlags::kFirstBlock; }
inline bool Fresh(const QuillonModule& m) { return m.flags & ModuleFlags::kFresh; }

inline float WordF(const QuillonModule& m, uint32_t w) { return m.WordFloat(w); }
inline int32_t WordI(const QuillonModule& m, uint32_t w)
{
    const uint32_t* p = m.Word(w);
    return p ? static_cast<int32_t>(*p) : 0;
}
inline uint32_t WordU(const QuillonModule& m, uint32_t w)
{
    const uint32_t* p = m.Word(w);
    return p ? *p : 0u;
}
inline uint32_t RecordWord(const uint8_t* record, uint32_t w)
{
    uint32_t v = 0;
    if (record)
        std::memcpy(&v, record + 4 * w, 4);
    return v;
}
inline float RecordFloat(const uint8_t* record, uint32_t w)
{
    float v = 0.0f;
    if (record)
        std::memcpy(&v, record + 4 * w, 4);
    return v;
}

inline float SampleRate(const QuillonModule& m)
{
    return m.owner && m.owner->sampleRate > 0.0f ? m.owner->sampleRate : 48000.0f;
}
inline float Tempo(const QuillonModule& m) { return m.owner ? m.owner->tempo : 120.0f; }
inline int32_t BlockCounter(const QuillonModule& m) { return m.owner ? m.owner->blockCounter : 0; }
// The record of the program header of the module's program.
inline const uint8_t* ProgramHeader(const QuillonModule& m)
{
    return m.owner ? m.owner->Record(Id::ProgramHeader) : nullptr;
}

inline int32_t Connections(const ModuleInputs& in, uint32_t input)
{
    return in.counts && input < in.inputCount && in.counts[input] > 0 ? in.counts[input] : 0;
}
// Index of the first connection into `input` in the connection list.
inline int32_t FirstConnection(const ModuleInputs& in, uint32_t input)
{
    int32_t first = 0;
    for (uint32_t i = 0; i < input && i < in.inputCount; ++i)
        first += Connections(in, i);
    return first;
}
// The first source record of an input, null without one.
inline const SignalItem* FirstSource(const ModuleInputs& in, uint32_t input)
{
    if (Connections(in, input) == 0 || !in.records)
        return nullptr;
    return in.records[FirstConnection(in, input)];
}
inline float FirstAmount(const ModuleInputs& in, uint32_t input)
{
    if (Connections(in, input) == 0 || !in.connections)
        return 0.0f;
    return static_cast<float>(in.connections[FirstConnection(in, input)].amount) * 6.1515748e-05f;
}

// Sums `count` inputs into sums[4 * count]; the first value of input i is
// sums[4 * i]. The inputs of `unused` (bit i for input i) stay 0.
inline int32_t Sum(const QuillonModule& m, const ModuleInputs& in, uint32_t count, float* sums, bool controlOnly = false,
                   uint32_t unused = 0)
{
    ModuleInputs part = in;
    if (part.inputCount > count)
        part.inputCount = count;
    // The sums clear the inputs they cover; the rest is cleared here.
    for (uint32_t i = 4 * part.inputCount; i < 4 * count; ++i)
        sums[i] = 0.0f;
    return SumModuleInputs(m, part.connections, part.records, part.counts, part.inputCount, sums, controlOnly, unused);
}

// An output record the module may write: its own, never the shared silent one.
inline SignalItem* Out(QuillonModule& m, uint32_t o)
{
    SignalItem* r = o < static_cast<uint32_t>(kMaxOutputs) ? m.outputs[o] : nullptr;
    return r && r->FromPool() ? r : nullptr;
}
inline bool OutputConnected(QuillonModule& m, uint32_t o) { return Out(m, o) != nullptr; }
// One control value per block, held over the block's four values.
inline void SetControl(QuillonModule& m, uint32_t o, float value)
{
    if (SignalItem* r = Out(m, o))
        for (int k = 0; k < 4; ++k)
            r->data[k] = value;
}
inline void SetOffset(QuillonModule& m, uint32_t o, float base)
{
    if (SignalItem* r = Out(m, o))
        r->base = base;
}

// The modules of the instrument, one routine set per kind.
void InstallEnvelope(ModuleRoutines& r);
void InstallLfo(ModuleRoutines& r);
void InstallNoteInput(ModuleRoutines& r);
void InstallKbdFollowAndOffset(ModuleRoutines& r);
void InstallMiniMixer(ModuleRoutines& r);
void InstallOscillator(ModuleRoutines& r);
void InstallFilter(ModuleRoutines& r);
void InstallOutputStage(ModuleRoutines& r);
void InstallVoiceModulator(ModuleRoutines& r);
void InstallProgInputs(ModuleRoutines& r);
void InstallChorus(ModuleRoutines& r);
void InstallDelay(ModuleRoutines& r);
void InstallSynthOutput(ModuleRoutines& r);
void InstallArpeggiator(ModuleRoutines& r);

} // namespace Norvane::Quillon::Modules

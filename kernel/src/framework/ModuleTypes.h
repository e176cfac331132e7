#pragma once
// Module types of the kernel's generic code: the common initialisation, the
// frequency shifter (type 15), the performance module with its return machine
// (type 47), the two timed channels (type 29), the plate reverb's delay-line
// set-up (type 28), types 37 and 63, and the biquad designer.
//
// Each module carries the common header: owner, parameter block, type word
// (bits 10-15 row, 16-22 type, 23 and 27 set by every initialisation, 28 set
// when taken from a pool) and state word (bit 0 keep-state).

#include "DesignHooks.h"
#include "ModuleConnection.h"
#include "SignalPool.h"

#include <cstdint>

namespace Norvane {

struct KernelGlobals;
class DelayMemory;
class SharedBuffer;

struct KernelModule {
    KernelGlobals* owner = nullptr;
    uint8_t* block = nullptr;
    uint32_t typeWord = 0;
    uint32_t stateWord = 0;

    uint32_t Type() const { return (typeWord >> 16) & 0x7F; }
    uint32_t Row() const { return (typeWord >> 10) & 0x3F; }
    bool KeepState() const { return stateWord & 1; }
    // Answers whether the type-specific set-up runs (keep-state clear).
    bool InitialiseCommon(uint32_t type, uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void EndProcessing() { typeWord &= ~((1u << 27) | (1u << 28)); }
};

// Type 15. Parameter block: range mode (int32 at 16), base frequency in Hz
// (float at 24), mix (float at 28).
struct FrequencyShifter : KernelModule {
    static constexpr int kSections = 5;
    SignalItem* ports[3] = {};
    float cosine = 0.5f;
    float sine = 0.0f;
    float stateI[kSections][2] = {};
    float stateQ[kSections][2] = {};

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    // first: the module's first incoming connection; signals from there on;
    // counts: its input counters (null for no connection table).
    void Process(const ModuleConnection* first, const SignalItem* const* signals, const int32_t* counts);

    // The shift frequency: base without modulation, and for a range mode
    // outside 0-4; otherwise by the range mode, limited to +-5000 Hz.
    static float Frequency(int32_t rangeMode, float base, float m, bool modulated);
    // 2 sin(pi f T) by its series.
    static float Increment(float frequency, float period);
    static const float kPathI[kSections];
    static const float kPathQ[kSections];
};

// Type 47, one per program. Mode word at offset 16: bits 0-2 pitch mode,
// bits 11+ offset byte, 19-20 hold mode, 21-22 return speed, 23 quantise,
// 24-30 range, 31 fixed values (at 20, 24, 28 and 32).
struct PerformanceModule : KernelModule {
    enum ReturnCode { kSwitch = 0, kGlide = 1, kStep = 2 };
    SignalItem* ports[5] = {};
    float bend = 0.0f, pressure = -0.5f, modulation = -0.5f, foot = -0.5f, glide = 0.0f;
    float smoothBend = 0.0f, smoothPressure = -0.5f, smoothModulation = -0.5f, smoothFoot = -0.5f, smoothGlide = 0.0f;
    float outputs[5] = {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f};
    float heldOffset = 0.0f;
    uint8_t state = 3;
    uint8_t status = 0;
    uint8_t keptPitch = 0;
    float progress = 0.0f, start = 0.0f, end = 0.0f, curve = 1.0523957f, step = 1.0f;

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    // code 0 with a 0-127 switch value, code 1 with a bipolar glide value, code 2 the block step.
    void Return(ReturnCode code, float value);
    // Stage 0 of the program. programBlock: the program's block (pitch words at
    // 528 and 532); bendWord: the program header's bend word.
    void Update(uint8_t* programBlock, uint32_t bendWord);

    uint32_t ModeWord() const;
    uint32_t PitchMode() const { return ModeWord() & 0x7; }
    uint32_t Speed() const { return (ModeWord() >> 21) & 0x3; }
    bool HoldMode() const { return ((ModeWord() >> 19) & 0x3) == 1; }

  private:
    void StartReturn();
    void Reset();
};

// Type 29: two timed channels on lines of the kernel's shared buffer.
struct TimedChannels : KernelModule {
    SignalItem* ports[2] = {};
    int32_t lines[2] = {-1, -1};
    int32_t firstValue = 0;
    float times[2] = {};
    float tempo[2] = {120.0f, 120.0f};

    int32_t Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals, SharedBuffer& buffer);
    void Release(SharedBuffer& buffer);
    // Called without input counters, its two outputs are cleared.
    void Process(const int32_t* counts);
};

// Type 28: the plate reverb's twelve delay lines, four more and a pre-delay.
struct PlateReverbLines : KernelModule {
    static constexpr int kLines = 17;
    struct Line {
        float* memory = nullptr;
        uint32_t blocks = 0;
        uint32_t length = 0;
        float gain = 0.0f;
        uint32_t read = 0;
        uint32_t write = 0;
    } lines[kLines];
    float preDelayGains[2] = {};
    SignalItem* ports[2] = {};

    // Parameter block: pre-delay fraction (float at 16), its two gains (20, 24).
    int32_t Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals, DelayMemory& memory);
    void Release(DelayMemory& memory);
    static uint32_t LineLength(int line, float preDelayFraction);
};

struct ClearedStateModule : KernelModule { // type 37
    SignalItem* ports[2] = {};
    uint8_t state[28] = {};
    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
};

// Type 49: a module with two signal items of its own, which its data
// records renew (module blocks); its release returns them to the pool.
struct SignalPairModule : KernelModule {
    SignalItem* signals[2] = {};
};

struct BiquadCoefficients {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

enum BiquadKind { kLowPass = 0, kHighPass = 1, kBandPass = 2, kPeaking = 4, kLowShelf = 5, kHighShelf = 6 };

// The cookbook formulas with the linear gain A and the bandwidth in octaves;
// sin w0 is held at 0.1 or above. Coefficients are divided by a0. False for kind 3 and unknown kinds.
bool DesignBiquad(int kind, double frequency, double period, double gain, double bandwidth, BiquadCoefficients& out);

} // namespace Norvane

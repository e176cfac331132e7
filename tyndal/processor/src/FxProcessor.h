#pragma once
// The workstation's chain of three insert-effect slots, in series, slot 1
// first. Each slot keeps one module of every kind alive (the mixer's effect
// modules: flanger, dual phaser, chorus, delay, reverb and a pair of mono
// analog delays) and runs the one its kind selects, or passes its input on.
// Module parameters are bound by name to cells of the processor's effect value
// array, which the modules read themselves when they process.
//
// Buffers: pair 0 is the engine's output (the processor renders into it),
// pairs 1 and 2 sit between the slots, pair 3 is the chain's output. Every
// buffer holds exactly one block of 32 frames, 16-byte aligned.
//
// Threads: construction, Reset, binding and SetSampleRate on the message
// thread; the slot setters and Process on the audio thread (they never
// allocate, lock or throw).
#include "BlockRecord.h"
#include "SendModule.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Norvane::Tyndal {

inline constexpr int32_t kFxSlots = 3;
inline constexpr int32_t kFxKinds = 6; // kinds 1..6; 0 passes the input on
inline constexpr int32_t kFxFrames = 32;
// Parameters of one slot's block in the processor's effect array: kind,
// active, dry/wet, then the module parameters.
inline constexpr int32_t kFxSlotParameters = 49;
inline constexpr int32_t kFxModuleParameters = 46;

// One module parameter of a slot: its name suffix, its module kind and the
// name the module knows it by.
struct FxModuleParameter {
    const char* suffix;
    int32_t kind;
    const char* moduleName;
};
// The 46 rows, at offsets 3..48 of each slot's block.
const std::array<FxModuleParameter, kFxModuleParameters>& FxModuleParameterTable();
// The module identifier of a kind 1..6; null for any other value.
const char* FxModuleId(int32_t kind);

class FxProcessor {
  public:
    // Creates every module of every slot (allocates); every slot bypassed,
    // kind 0, dry/wet 0.
    FxProcessor();
    ~FxProcessor();
    FxProcessor(const FxProcessor&) = delete;
    FxProcessor& operator=(const FxProcessor&) = delete;

    // Clears the phaser, chorus, delay and reverb of each slot and marks them
    // ready to process.
    void Reset();
    // Binds the named parameter of the slot's module `moduleId` to
    // base[index]. Throws std::runtime_error("Unknown module in FxProcessor")
    // for an id that is not one of the six; a name the module does not know
    // is ignored.
    void BindModuleParameter(int32_t slot, const char* moduleId, const char* name, int32_t index,
                             const float* base);
    // The rate of the flangers and analog delays (the others read it from
    // each block).
    void SetSampleRate(float sampleRate);

    void SetKind(int32_t slot, int32_t kind);
    void SetBypass(int32_t slot, bool bypassed);
    void SetDryWet(int32_t slot, float level);
    int32_t Kind(int32_t slot) const { return mKind[Index(slot)]; }
    bool Bypassed(int32_t slot) const { return mBypass[Index(slot)] != 0; }
    float DryWet(int32_t slot) const { return mDryWet[Index(slot)]; }

    float* InputLeft() { return mPairs[0][0]; }
    float* InputRight() { return mPairs[0][1]; }
    const float* OutputLeft() const { return mPairs[3][0]; }
    const float* OutputRight() const { return mPairs[3][1]; }

    // One block of block.frames (1..32) frames through the three slots.
    void Process(const Polyvault::BlockRecord& block);

  private:
    static size_t Index(int32_t slot) { return static_cast<size_t>(slot < 0 ? 0 : (slot > 2 ? 2 : slot)); }
    Polyvault::ISendModule* Module(int32_t slot, int32_t kind) const;

    // 8 buffers of 32 floats: pair p at mPairs[p][0] (left) and [1] (right).
    float* mStorage = nullptr;
    std::array<std::array<float*, 2>, 4> mPairs{};
    // mModules[slot][kind - 1].
    std::array<std::array<std::unique_ptr<Polyvault::ISendModule>, kFxKinds>, kFxSlots> mModules;
    std::array<bool, kFxKinds> mGated{};
    std::array<float, kFxSlots> mDryWet{};
    std::array<uint8_t, kFxSlots> mBypass{};
    std::array<int32_t, kFxSlots> mKind{};
};

} // namespace Norvane::Tyndal

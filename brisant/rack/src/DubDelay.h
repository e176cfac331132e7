#pragma once
// Module type 92: a modulated delay with a filtered, limited feedback path on
// a ring of 768000 samples from the kernel's delay memory. Parameter words:
// 4 level, 5 delay time (s), 6 feedback, 7 filter coefficient, 8 modulation,
// 9 LFO rate (Hz), 10 mix, 11 limiter release, 12 direct mix, 13 low-pass mix.

#include "RackModule.h"

namespace Norvane::Reed {

struct DubDelay : RackModule {
    static constexpr uint32_t kType = 92;
    static constexpr uint32_t kRingSamples = 768000;
    static constexpr uint32_t kRingBlocks = 751;
    // The read stays inside the ring whatever the block holds.
    static constexpr float kMaxDelay = static_cast<float>(kRingSamples - 1);

    float* ring = nullptr;
    int32_t write = 0;
    float delay = 0.0f;
    float target = 0.0f;
    float phase = 0.0f;
    float lowPass = 0.0f;
    float envelope = 0.0f;
    float feedback = 0.0f;
    float filter = 0.0f;
    // The feedback the loop takes for the block's feedback and delay time
    // (held to die away), and the two it was worked out for.
    float held = 0.0f;
    float heldFor = -1.0f, heldTimeFor = -1.0f;

    // Takes and clears the ring; false when the delay memory has no room.
    bool Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Release();
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    int32_t MemoryFrames() const;

  private:
    // The block's settings read from the parameter block.
    struct Settings {
        float d0, mod, step0, filter, release;
    };
    Settings Read() const;
    // The glide of the delay time at the start of a block; the step per frame.
    float GlideTime(const Settings& s);
};

} // namespace Norvane::Reed

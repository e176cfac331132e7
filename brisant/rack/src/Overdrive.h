#pragma once
// Module type 33: the overdrive with six shaping modes. Parameter words:
// 4 drive, 5 tone (0.999 ... 0.05), 6 mode (0-5), 7 unread, 8 level (linear).
// Written to serve any kernel revision that carries this module type.

#include "RackModule.h"

namespace Norvane::Reed {

struct Overdrive : RackModule {
    static constexpr uint32_t kType = 33;
    // Recorded when an output buffer is missing.
    static constexpr uint32_t kMissingOutput = 0x31000E;

    struct Biquad {
        float b0, b1, b2, a1, a2;
    };
    static constexpr Biquad kDcBlock = {0.99925f, -1.99849f, 0.99925f, -1.99848f, 0.99849f};
    static constexpr Biquad kLowPass = {0.22594f, 0.45188f, 0.22594f, -0.49102f, 0.39477f};

    // Direct form I history of a section.
    struct Section {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float Run(const Biquad& c, float x)
        {
            const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    // The half-band style filter of the two-times resampling.
    struct Resampler {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    struct Channel {
        // Mode 4.
        float lowPass = 0.0f;
        // Modes 0 and 1.
        float l = 0.0f, lPrevious = 0.0f;
        // Mode 2.
        Resampler up, down;
        Section dc, lp;
        // Mode 3.
        float zPrevious = 0.0f, yPrevious = 0.0f;
    };

    float level = 0.0f;
    float drive = 0.0f;
    float tone = 0.0f;
    float envelopeIn = 0.0f;
    float envelopeOut = 0.0f;
    float bias = 0.0f;
    Channel channels[2];

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    // A fifth of a second: the tube modes' DC blockers settle slowly.
    int32_t MemoryFrames() const;
    void ClearStates();

  private:
    void SquareRoot(const float* in[2], float* out[2], float driveTarget, float toneTarget);
    void HardDrive(const float* in[2], float* out[2], int mode, float driveValue);
    void OversampledTube(const float* in[2], float* out[2], float driveValue);
    void SingleRateTube(const float* in[2], float* out[2], float driveValue);
};

} // namespace Norvane::Reed

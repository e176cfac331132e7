#pragma once
// Module type 28: the figure-of-eight plate reverberator, its delay lengths
// scaled from 29761 Hz, after a pre-delay with feedback and four early
// combs, run four frames at a time. It gives the wet signal only.
// Parameter words: 4 level, 5 damping, 6 bandwidth, 7 decay, 8 unread,
// 9 pre-delay feedback, 10 pre-delay feed-forward, 11 pre-delay time (0-1).
// Its lengths, taps and one-pole filters are those of 48 kHz, the rate the
// presets were set at: at another rate they keep their times and corners
// (fixed sample counts moved the plate's modes against the notes, and a
// preset's level by up to 10 dB).

#include "RackModule.h"

namespace Norvane::Reed {

struct PlateReverb : RackModule {
    static constexpr uint32_t kType = 28;
    static constexpr int kElements = 12;
    static constexpr int kCombs = 4;
    static constexpr int32_t kMaxPreDelay = 32768;

    // A ring that is read and then written at one position.
    struct Ring {
        float* memory = nullptr;
        uint32_t blocks = 0;
        int32_t length = 0;
        int32_t position = 0;
        float gain = 0.0f;
        float last[4] = {}; // what the last group stored
    };

    Ring elements[kElements];
    Ring combs[kCombs];
    Ring preDelay;
    float inputState = 0.0f;
    float damping[2] = {};
    float level = 0.0f;
    float element10Written[4] = {};
    // Samples at the module's rate per sample at 48 kHz, and the one-pole
    // coefficients of the last block's parameters at it.
    float scale = 1.0f;
    float bandwidthSet = -1.0f, bandwidthAtRate = 0.0f;
    float dampingSet = -1.0f, dampingAtRate = 0.0f;

    // Takes every ring from the delay memory; false when one is missing.
    bool Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Release();
    // Control thread, no block running: a new rate takes its rings anew.
    void SetSampleRate(KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle() { Smooth(level, BlockFloat(block, 4), Glide(0.05f)), settle = false; }
    // Every ring in turn: the tank's loop and the pre-delay.
    int32_t MemoryFrames() const;
    // True when every ring and every state holds nothing above `floor`:
    // nothing the plate holds can come out above it any more. Reads every
    // ring (some 60,000 values), so callers ask it now and then.
    bool HoldsOnlyBelow(float floor) const;

    static int32_t ElementLength(int32_t table) { return table > 8191 ? 8192 : table & ~3; }
    static int32_t CombLength(int32_t table) { return table > 8191 ? 16284 : table & ~3; }
    static int32_t PreDelayLength(float time);

  private:
    bool TakeRings();
    // A ring's length (a multiple of 4) and a tap's offset at the rate.
    int32_t Scaled(int32_t samples) const;
    int32_t ScaledTap(int32_t samples) const;
};

} // namespace Norvane::Reed

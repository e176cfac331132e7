#pragma once
// The record through which the screen, in the same process, reads a voice's
// waveform in place: a view data packet carries the record's address.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Norvane::PalmyreEngine {

struct SampleView {
    SampleView* self = nullptr;     // +0
    std::atomic<uint8_t> ready{0};  // +8  1 while the screen may read it
    uint8_t index = 0;              // +9  the voice number
    uint8_t padding0[6] = {};       // +10
    int64_t reserved = 0;           // +16
    float lengthInSegments = 0.0f;  // +24
    uint32_t padding1 = 0;          // +28
    int64_t count = 0;              // +32 float samples
    const float* samples = nullptr; // +40 engine memory
    uint8_t newContent = 0;         // +48
    uint8_t padding2[3] = {};       // +49
    float rate = 33488.0f;          // +52
};

static_assert(sizeof(SampleView) == 56);
static_assert(offsetof(SampleView, ready) == 8);
static_assert(offsetof(SampleView, index) == 9);
static_assert(offsetof(SampleView, reserved) == 16);
static_assert(offsetof(SampleView, lengthInSegments) == 24);
static_assert(offsetof(SampleView, count) == 32);
static_assert(offsetof(SampleView, samples) == 40);
static_assert(offsetof(SampleView, newContent) == 48);
static_assert(offsetof(SampleView, rate) == 52);

} // namespace Norvane::PalmyreEngine

#pragma once
// Small sources and rate scopes for driving the voice modules block by block.
#include "voice/VoiceModule.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Orrery::Test {

// A source output that the test writes: a control value or a signal.
struct Source {
    BlockBuffer buffer{};
    PortSignal signal;
    explicit Source(int32_t kind = kSourceControl, float value = 0.0f)
    {
        signal.buffer = &buffer;
        signal.sourceKind = kind;
        Set(value);
    }
    void Set(float value) { std::fill(buffer.s, buffer.s + kBlock, value); }
};

// Sets the engine-wide rate for the scope of a test.
struct RateScope {
    explicit RateScope(float rate) { SetEngineSampleRate(rate); }
    ~RateScope() { SetEngineSampleRate(44100.0f); }
    RateScope(const RateScope&) = delete;
    RateScope& operator=(const RateScope&) = delete;
};

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};

} // namespace Norvane::Orrery::Test

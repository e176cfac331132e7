/*
 * Writes pulses one frame long to a single output, either at a division of the host's beat or at a
 * free period set by a knob. UpdateParameters turns the knobs into a table index and a period in
 * samples for OnProcess. Both modes keep the beat position moving, so a switch to the synced mode
 * carries on from the current beat.
 */
#include "modules/Clock.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

namespace {

constexpr float kPulse = 15.0f;
// Ticks per beat of each "RateSynced" position.
constexpr double kTicksPerBeat[11] = {0.0625, 0.125, 0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};

// Free-running period in seconds of the rate knob.
float PeriodSeconds(float x)
{
    // Gives about 1.1 s at 0.1 and 6.5 ms at 0.9, but climbs back to 88 ms at 1, which is why the
    // callers clamp x to 0.1 to 0.9.
    return ((((18.752441f * x - 49.711182f) * x + 45.838524f) * x - 14.537192f) * x - 1.6182488f) * x + 1.3641418f;
}

} // namespace

Clock::Clock()
    : UnitModule(
          "Clock", 0, 1,
          Slots{SteppedSlot("MidiSync", 2), LinearSlot("RateUnSynced", 0.0f, 1.0f), SteppedSlot("RateSynced", 11)})
{
}

bool Clock::UpdateParameters(dsp::BlockContext&)
{
    if (IsChanged(kRateUnSynced)) {
        const float x = std::clamp(mParameters[kRateUnSynced].value, 0.1f, 0.9f);
        mPeriodSamples = PeriodSeconds(x) * mSampleRate;
    }
    if (IsChanged(kRateSynced))
        mSyncIndex = std::clamp(static_cast<int32_t>(mParameters[kRateSynced].value), 0, 10);
    if (IsChanged(kMidiSync))
        mCounter = 0.0f;
    return true;
}

void Clock::OnPrepare(float sampleRate, uint32_t)
{
    mBeatsPerSampleAtOneBpm = sampleRate > 0.0f ? (1.0 / 60.0) / sampleRate : 0.0;
    // The period is held in samples, so a new rate changes it even when the knob has not moved.
    mPeriodSamples = PeriodSeconds(std::clamp(mParameters[kRateUnSynced].value, 0.1f, 0.9f)) * sampleRate;
}

void Clock::OnReset()
{
    mBeatPosition = 0.0;
    mCounter = 0.0f;
}

bool Clock::OnProcess(dsp::BlockContext& block)
{
    float* out = (block.outputs && block.numOutputs > 0) ? block.outputs[0] : nullptr;
    const uint32_t frames = block.frames;
    double tempo = std::isfinite(block.tempo) ? std::max(0.0, static_cast<double>(block.tempo)) : 0.0;
    const double step = tempo * mBeatsPerSampleAtOneBpm;
    double b = mBeatPosition + step;
    if (block.playing && std::isfinite(block.position))
        b = block.position;

    if (mParameters[kMidiSync].value == 0.0f) {
        const double e = kTicksPerBeat[mSyncIndex];
        // Each frame's tick count is the next frame's previous one.
        double before = std::floor(e * mBeatPosition);
        for (uint32_t i = 0; i < frames; ++i) {
            const double now = std::floor(e * b);
            // At 120 BPM and 48 kHz a beat lasts 24000 frames, so 4 ticks per beat fire every
            // 6000. A jump of the host position fires once if it lands on another tick.
            if (out)
                out[i] = now != before ? kPulse : 0.0f;
            before = now;
            mBeatPosition = b;
            b += step;
        }
    } else {
        for (uint32_t i = 0; i < frames; ++i) {
            float v = 0.0f;
            // With a period of 100.5 samples the counts 0 to 100 stay silent and 101 fires.
            if (mPeriodSamples >= mCounter) {
                mCounter += 1.0f;
            } else {
                v = kPulse;
                mCounter -= std::floor(mCounter);
            }
            if (out)
                out[i] = v;
        }
        if (frames > 0)
            mBeatPosition = b + (frames - 1) * step;
    }
    return true;
}

} // namespace Norvane::DovetailEngine

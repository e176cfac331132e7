/*
 * Moves levels in straight segments, working out the curve only where one segment ends and the
 * next begins. In the smoother and the envelope, Event chooses an increment, a countdown and the
 * exact level to end on, and the next segment starts from that stored level, which drops the
 * rounding of the added increments. The envelope also keeps a stage: Start, Release,
 * AttackFromCurrent and QuickDamp switch it, and Event carries it on. Configure has to run before
 * them, since slopes and tick lengths come from it.
 */
#include "TyndalEnvelope.h"

#include <cmath>

namespace Tyndal {

namespace {

// The share of the remaining distance to close per sample: 1 s at 44100 Hz gives 6.283 / 44106.3,
// about 0.000142. The time must be above 0.
float DecayPole(float time, float sr)
{
    const float w = 6.2831855f / time;
    return w / (w + sr);
}

} // namespace

void TyndalSmoother::Configure(int32_t samplesPerTick, float onePole)
{
    tick = samplesPerTick > 0 ? samplesPerTick : 1;
    tickF = static_cast<float>(tick);
    invTick = 1.0f / tickF;
    pole = onePole;
}

void TyndalSmoother::Set(float v)
{
    value = segmentStart = segmentEnd = target = v;
    increment = 0.0f;
    active = false;
    countdown = kNever;
}

void TyndalSmoother::SetTarget(float t)
{
    target = t;
    if (!active) {
        segmentEnd = value;
        Event();
    }
}

void TyndalSmoother::Event()
{
    segmentStart = segmentEnd;
    value = segmentEnd;
    const float diff = target - segmentEnd;
    if (diff == 0.0f) {
        active = false;
        increment = 0.0f;
        countdown = kNever;
        return;
    }
    active = true;
    countdown = tick;
    // Closing a share of the distance would not land exactly on the target, so the last 0.0001 is
    // covered in one tick. The next Event then finds a difference of 0 and rests.
    if (std::fabs(diff) <= 0.0001f) {
        increment = diff * invTick;
        segmentEnd = target;
    } else {
        increment = pole * diff;
        segmentEnd = segmentStart + tickF * increment;
    }
}

// linearStep matters only in mode 0 and must point towards the target; with the opposite sign the
// first Event jumps there. Mode 1 works out its own step.
void TyndalGlide::Start(float to, float linearStep)
{
    target = to;
    step = linearStep;
    const bool running = active;
    active = current != target;
    // A new target while gliding keeps the tick that runs: targets that move
    // faster than the tick still reach the glide.
    if (!active)
        countdown = kNever;
    else if (!running || countdown == kNever)
        countdown = tick;
}

void TyndalGlide::Event()
{
    countdown = tick;
    if (mode == 1) {
        step = (target - current) * pole;
        current += step;
        // At the default pole of 0.0591 a step of 0.01 means about 0.17 is left, which is jumped.
        if (std::fabs(step) <= 0.01f) {
            current = target;
            active = false;
            countdown = kNever;
        }
        return;
    }
    current += step;
    if ((step >= 0.0f && current >= target) || (step < 0.0f && current <= target)) {
        current = target;
        active = false;
        countdown = kNever;
    }
}

void TyndalEnvelope::Configure(const TyndalEnvelopeSettings& s, float sr, int32_t samplesPerTick)
{
    sampleRate = sr;
    tick = samplesPerTick > 0 ? samplesPerTick : 1;
    tickF = static_cast<float>(tick);
    invTick = 1.0f / tickF;
    decayShape = s.exponential;
    peak = s.peak;
    sustain = s.sustain;
    attackTime = s.attack > 0.0f ? s.attack : 0.00065f;
    delaySamples = static_cast<int32_t>(s.delay * sr);
    float top = peak;
    // The parabolic shape times its attack over the larger level, so a low peak is reached early:
    // peak 0.08, sustain 0 and a minimum of 0.16 take half of attackTime.
    if (!decayShape) {
        top = peak > sustain ? peak : sustain;
        if (top < s.minimumLevel)
            top = s.minimumLevel;
    }
    attackSlope = top / (attackTime * sr);
    float idecay = s.initialDecay > 0.0f ? s.initialDecay : 0.00065f;
    if (idecay <= 0.001f && peak == sustain)
        idecay = attackTime;
    idecayTime = fdecayTime = idecay;
    idecaySamples = fdecaySamples = idecay * sr;
    // With 2 / n² the slope starts at 2 / n and falls to 0, covering the full level in n samples:
    // for n = 1000 it starts at 0.002, and 0.5 * 1000 * 0.002 = 1.
    idecayCoef2 = fdecayCoef2 = 2.0f / (idecaySamples * idecaySamples);
    idecayPole = fdecayPole = DecayPole(idecay, sr);
}

void TyndalEnvelope::Start()
{
    value = 0.0f;
    increment = 0.0f;
    segmentEnd = 0.0f;
    stage = kDelay;
    elapsed = 0;
    restartElapsed = 0;
    decayStarted = false;
    delayedRestart = false;
    active = true;
    countdown = 0;
    Event();
}

void TyndalEnvelope::Run(int32_t samples)
{
    // A block may cross events: 64 samples with a countdown of 30 run as 30, an Event, then 34
    // more. Stopping at kNever loses nothing, because the increment is then 0 and the level holds.
    while (samples > 0 && countdown != kNever) {
        const int32_t span = countdown < samples ? countdown : samples;
        value += increment * static_cast<float>(span);
        countdown -= span;
        samples -= span;
        if (countdown == 0) {
            value = segmentEnd;
            Event();
        }
    }
}

void TyndalEnvelope::StartDecay(float from, float to, float samples, float decayPole, float decayCoef2,
                                int32_t stageCode)
{
    segmentStart = from;
    value = from;
    segmentEnd = from;
    target = to;
    duration = samples;
    pole = decayPole;
    coef2 = decayCoef2;
    stage = stageCode;
    elapsed = 0;
    // An exponential segment spans about 0.5 % of the decay: 44100 samples at a tick of 44 give 1
    // + 5 = 6 ticks.
    segmentTicks = 1 + static_cast<int32_t>(samples * invTick * 0.005f);
    active = true;
}

void TyndalEnvelope::DecaySegment()
{
    // segmentEnd on the target means the last segment has landed, but only if one has run; elapsed
    // is 0 for a decay just set up, even one that starts at its target.
    if (segmentEnd == target && elapsed > 0) {
        stage = stage == kInitialDecay ? kSustain : kDone;
        value = target;
        increment = 0.0f;
        active = false;
        countdown = kNever;
        return;
    }
    const float diff = target - value;
    if (diff == 0.0f) {
        elapsed = 1;
        segmentEnd = target;
        DecaySegment();
        return;
    }
    if (decayShape) {
        if (std::fabs(diff) > 0.0001f) {
            countdown = segmentTicks * tick;
            increment = pole * diff;
            segmentEnd = value + increment * static_cast<float>(countdown);
        } else {
            countdown = tick;
            increment = diff * invTick;
            segmentEnd = target;
        }
        elapsed += countdown;
        return;
    }
    // The slope falls linearly to 0 at the decay's end, scaled to the full
    // level range, so the level traces a parabola.
    const float top = peak > sustain ? peak : sustain;
    const float remaining = std::fabs(duration - static_cast<float>(elapsed));
    // The 1 % floor keeps the level moving if the time runs out before the target is met. A decay
    // over part of the range ends early: from 1 to 0.75 takes only about 13 % of the duration.
    const float floor = 0.01f * duration;
    float slope = top * coef2 * (remaining > floor ? remaining : floor);
    if (slope <= 0.0f)
        slope = std::fabs(diff);
    increment = diff > 0.0f ? slope : -slope;
    countdown = 5 * tick;
    const float end = value + increment * static_cast<float>(countdown);
    if ((diff > 0.0f && end >= target) || (diff < 0.0f && end <= target)) {
        // Cuts the segment short at the target: a distance of 0.05 at 0.0003 per sample gives 166
        // samples, and taking segmentEnd afterwards removes the remainder.
        const int32_t n = static_cast<int32_t>(diff / increment);
        countdown = n > 1 ? n : 1;
        segmentEnd = target;
    } else {
        segmentEnd = end;
    }
    elapsed += countdown;
}

void TyndalEnvelope::Event()
{
    switch (stage) {
    case kDelay:
        if (elapsed < delaySamples) {
            countdown = delaySamples - elapsed;
            elapsed = delaySamples;
            value = segmentEnd = 0.0f;
            increment = 0.0f;
            return;
        }
        stage = kAttack;
        elapsed = 0;
        [[fallthrough]];
    case kAttack:
        // Event can pass through this stage three times: to ramp, to hold and to start the decay.
        // After the ramp segmentEnd equals the peak, so this test fails.
        if (segmentEnd < peak) {
            const int32_t n = static_cast<int32_t>((peak - value) / attackSlope);
            countdown = n > 1 ? n : 1;
            attackSamples = countdown;
            attackTicks = (countdown + tick - 1) / tick;
            holdSamples = attackTicks * tick - countdown;
            increment = attackSlope;
            segmentEnd = peak;
            return;
        }
        value = peak;
        increment = 0.0f;
        if (peak == sustain) {
            stage = kSustain;
            value = sustain;
            active = false;
            countdown = kNever;
            return;
        }
        // The hold is set up once; clearing elapsed on each visit would repeat the hold and the
        // decay would not begin.
        if (!decayStarted) {
            decayStarted = true;
            if (decayShape) {
                holdSamples = 0;
            } else {
                // Attack and hold together fill a multiple of five ticks, the parabolic segment
                // length: 100 samples at a tick of 44 count as 3 ticks, round up to 5, and leave
                // 220 - 100 = 120 to hold.
                const int32_t ticks = attackTicks == 0 ? 5 : (attackTicks + 4) / 5 * 5;
                holdSamples = ticks * tick - attackSamples;
            }
            elapsed = 0;
        }
        if (elapsed < holdSamples) {
            countdown = holdSamples - elapsed;
            elapsed = holdSamples;
            segmentEnd = peak;
            return;
        }
        StartDecay(peak, sustain, idecaySamples, idecayPole, idecayCoef2, kInitialDecay);
        DecaySegment();
        return;
    case kInitialDecay:
    case kFinalDecay:
        DecaySegment();
        return;
    default:
        countdown = kNever;
        increment = 0.0f;
        active = false;
        return;
    }
}

bool TyndalEnvelope::Release(float time)
{
    if (stage == kDelay || stage == kDone) {
        stage = kDone;
        value = 0.0f;
        increment = 0.0f;
        active = false;
        countdown = kNever;
        return true;
    }
    if (!(time > 0.0f))
        time = 0.00065f;
    const float oldSamples = duration;
    const float newSamples = time * sampleRate;
    const float newPole = DecayPole(time, sampleRate);
    const float newCoef2 = 2.0f / (newSamples * newSamples);
    const bool headingForZero = stage == kInitialDecay && target == 0.0f;
    if (stage == kFinalDecay || headingForZero) {
        // A further release can only shorten a final decay. An initial decay already heading for 0
        // takes a longer time as well, and becomes the final decay.
        if (stage == kFinalDecay && newSamples >= oldSamples)
            return false;
        // Continue the running decay with the new length, at the same relative point.
        const int32_t rescaled = oldSamples > 0.0f ? static_cast<int32_t>(elapsed * (newSamples / oldSamples)) : 0;
        fdecayTime = time;
        fdecaySamples = duration = newSamples;
        fdecayPole = pole = newPole;
        fdecayCoef2 = coef2 = newCoef2;
        segmentTicks = 1 + static_cast<int32_t>(newSamples * invTick * 0.005f);
        stage = kFinalDecay;
        // Halving 44100 samples turns an elapsed 11025 into 5512. The release may fall inside a
        // segment, so the next one starts from the present value, not the planned end.
        elapsed = rescaled;
        segmentEnd = value;
        countdown = 0;
        DecaySegment();
        return false;
    }
    fdecayTime = time;
    fdecaySamples = newSamples;
    fdecayPole = newPole;
    fdecayCoef2 = newCoef2;
    StartDecay(value, 0.0f, newSamples, newPole, newCoef2, kFinalDecay);
    DecaySegment();
    return false;
}

void TyndalEnvelope::AttackFromCurrent()
{
    stage = kAttack;
    decayStarted = false;
    // The attack rises from here at the usual slope, so a higher start takes less time. A level at
    // or above the peak is set to the peak at once.
    segmentEnd = value;
    increment = 0.0f;
    elapsed = 0;
    active = true;
    countdown = 0;
    Event();
}

void TyndalEnvelope::QuickDamp()
{
    if (value <= 0.0f) {
        stage = kDone;
        value = 0.0f;
        increment = 0.0f;
        active = false;
        countdown = kNever;
        return;
    }
    stage = kFinalDecay;
    target = 0.0f;
    segmentEnd = 0.0f;
    increment = -value / (3.0f * tickF);
    countdown = 3 * tick;
    // With segmentEnd on the target, an elapsed above 0 makes the next Event finish the envelope
    // instead of planning another segment.
    elapsed = 1;
    active = true;
}

} // namespace Tyndal

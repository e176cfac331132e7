/*
 * Runs a chorus and a stereo feedback delay over blocks of two-channel float audio. In both, the
 * parameter calls mostly store targets, and processing moves the audible levels and times toward
 * them, so that a new setting does not jump in the middle of the sound. Each keeps one delay line
 * per side, allocated in Init and released by Free, also when Init fails halfway. The flag
 * holdsSignal latches once a block that is not silent goes in, and drops when a rate change clears
 * the lines.
 */
#include "engine/Effects.h"

#include <DspMath.h>
#include <SilentStage.h>

#include <cmath>
#include <initializer_list>

namespace Norvane::Tessaly {

namespace {
// Zeroes values just above the smallest normal float (about 1.2e-38), so denormals, which are slow
// to compute with, do not enter the delay lines. NaN fails the comparison and passes through.
float Flush(float x)
{
    return std::fabs(x) < 1e-37f ? 0.0f : x;
}
} // namespace

// ---- ChorusFx -----------------------------------------------------------------

int32_t ChorusFx::Init(float rate, int32_t blockLength)
{
    block = blockLength;
    sampleRate = rate;
    samplesPerMs = rate / 1000.0f;
    // One-pole coefficient for a time constant of 4 ms, applied once per sample: at 44,100 Hz it
    // is 1 - exp(-1/176.4), about 0.0057.
    smoothing = 1.0f - std::exp(-1.0f / (samplesPerMs * 4.0f));
    for (Legacy::DelayLine* line : {&left, &right}) {
        line->maximumMs = 1000.0f;
        line->mode = Legacy::kDelayReadThreePoint;
        if (!line->SetSampleRate(rate)) {
            Free();
            return 1;
        }
    }
    Legacy::ChorusLfo::Setup setup;
    setup.sampleRate = rate;
    setup.scale = 1;
    for (WavetableOsc* osc : {&taps[0], &taps[1], &taps[2], &spreadOsc})
        if (osc->Prepare(setup) != 0) {
            // The lines are allocated by now, so a failing oscillator has to release them as well.
            Free();
            return 1;
        }
    wetTarget = dryTarget = wet = dry = 0.5f;
    depth = 0.5f;
    // Differs from depth on purpose of the smoothing: without a SetParams call, depth glides from
    // 0.5 down to 0.
    depthTarget = 0.0f;
    baseDelay = baseDelayTarget = 5.0f;
    f1 = f2 = f3 = 0.0f;
    spreadAmount = 0.1f;
    tapCount = 0;
    leftOffset = rightOffset = 0.0f;
    return 0;
}

void ChorusFx::Free()
{
    left.Release();
    right.Release();
    for (WavetableOsc* osc : {&taps[0], &taps[1], &taps[2], &spreadOsc})
        osc->Release();
}

void ChorusFx::SetParams(const ChorusCommand& r)
{
    wetTarget = r.mix;
    dryTarget = 1.0f - r.mix;
    // 0 gives one tap, 1 gives two, and any other value gives three.
    tapCount = r.type;
    baseDelayTarget = r.baseDelayMs;
    depthTarget = r.depth > 1.0f ? 1.0f : r.depth;
    // The floor keeps each rate above zero, and fmax also turns a NaN into it. The second and
    // third taps run at about 1/√2 and 1/(2√2) of the first, so the taps drift against each other.
    taps[0].rate = std::fmax(r.rate, 0.000001f);
    taps[1].rate = std::fmax(r.rate * 0.707106f, 0.000001f);
    taps[2].rate = std::fmax(r.rate * 0.353553f, 0.000001f);
    spreadAmount = r.spread * 0.25f;
    spreadOsc.rate = std::fmax(r.spreadRate, 0.000001f);
}

void ChorusFx::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplesPerMs = rate / 1000.0f;
    smoothing = 1.0f - std::exp(-1.0f / (samplesPerMs * 4.0f));
    left.SetSampleRate(rate);
    right.SetSampleRate(rate);
    holdsSignal = false; // the lines come back cleared, resized or not
    for (WavetableOsc* osc : {&taps[0], &taps[1], &taps[2], &spreadOsc})
        osc->SetSampleRate(rate);
}

void ChorusFx::Process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames)
{
    // Tested before the loop, because with in-place buffers the loop overwrites the input.
    if (!holdsSignal)
        holdsSignal = !dsp::BlockIsSilent(inL, frames, 0.0f) || !dsp::BlockIsSilent(inR, frames, 0.0f);
    for (int32_t i = 0; i < frames; ++i) {
        SmoothSettings();

        // Both lines store the same mono sum; the wet signal differs between the sides only
        // through leftOffset and rightOffset.
        const float x = Flush((inL[i] + inR[i]) * 0.5f);
        left.Write(x);
        right.Write(x);

        float l = left.Read(baseDelay * f1 + leftOffset);
        float r = right.Read(baseDelay * f1 + rightOffset);
        if (tapCount != 0) {
            l += left.Read(baseDelay * f2 + leftOffset);
            r += right.Read(baseDelay * f2 + rightOffset);
        }
        if (tapCount != 0 && tapCount != 1) {
            l += left.Read(baseDelay * f3 + leftOffset);
            r += right.Read(baseDelay * f3 + rightOffset);
        }
        // Both inputs are read before either output is written, so the outputs may share the input
        // buffers.
        const float dl = inL[i], dr = inR[i];
        outL[i] = dl * dry + l * wet;
        outR[i] = dr * dry + r * wet;

        // Comes after the reads, so each sample uses the factors computed at the end of the one
        // before. Skip relies on this order.
        AdvanceModulation();
    }
}

void ChorusFx::SmoothSettings()
{
    const float k = smoothing;
    wet += (wetTarget - wet) * k;
    dry += (dryTarget - dry) * k;
    depth += (depthTarget - depth) * k;
    baseDelay += (baseDelayTarget - baseDelay) * k;
}

void ChorusFx::AdvanceModulation()
{
    // Taps not in use stand still and keep their last factor, which is what they resume from when
    // tapCount rises.
    if (tapCount != 0 && tapCount != 1)
        f3 = taps[2].Exp(taps[2].Advance() * depth);
    if (tapCount != 0)
        f2 = taps[1].Exp(taps[1].Advance() * depth);
    f1 = taps[0].Exp(taps[0].Advance() * depth);
    const float s = spreadOsc.Advance();
    const float I = spreadAmount * 50.0f;
    leftOffset = (s + 1.0f) * I;
    rightOffset = I - I * s;
}

namespace {

// The phases of up to four oscillators over frames - 1 samples, each as
// Advance moves it; the values are left to the last sample's Advance. The
// oscillators step side by side, so that their independent sums overlap;
// each phase goes through the very operations it would on its own.
void AdvancePhases(WavetableOsc* const* oscillators, int32_t count, int32_t frames)
{
    constexpr int32_t kLanes = 4;
    // Unused lanes keep phase and step at zero, so the inner loop can run at a fixed width.
    float phase[kLanes] = {}, step[kLanes] = {};
    for (int32_t k = 0; k < count && k < kLanes; ++k) {
        phase[k] = oscillators[k]->phase;
        step[k] = static_cast<float>(WavetableOsc::kTableSize) * oscillators[k]->increment * oscillators[k]->rate;
    }
    for (int32_t i = 1; i < frames; ++i)
        for (int32_t k = 0; k < kLanes; ++k) {
            float p = phase[k] + step[k];
            // A phase above kTableMask but still below kTableSize turns negative here, and the
            // clamp below sets it to 0.
            while (p > static_cast<float>(WavetableOsc::kTableMask))
                p -= static_cast<float>(WavetableOsc::kTableSize);
            if (p < 0.0f)
                p = 0.0f;
            phase[k] = p;
        }
    for (int32_t k = 0; k < count && k < kLanes; ++k)
        oscillators[k]->phase = phase[k];
}

} // namespace

// Brings settings and modulation to where Process would leave them after the same number of
// frames, without touching audio or the delay lines.
void ChorusFx::Skip(int32_t frames)
{
    if (frames <= 0)
        return;
    // The settings' smoothing until it stands still, then the oscillators'
    // phases; only the last sample's values are kept, as Process keeps them.
    for (int32_t i = 0; i < frames; ++i) {
        const float before[4] = {wet, dry, depth, baseDelay};
        SmoothSettings();
        // The step depends only on these values and their targets, so once one changes nothing, no
        // later one will.
        if (wet == before[0] && dry == before[1] && depth == before[2] && baseDelay == before[3])
            break;
    }
    // The oscillators that AdvanceModulation moves and that have a table.
    WavetableOsc* moving[4] = {};
    int32_t count = 0;
    for (WavetableOsc* osc : {tapCount != 0 && tapCount != 1 ? &taps[2] : nullptr, tapCount != 0 ? &taps[1] : nullptr,
                              &taps[0], &spreadOsc})
        if (osc && osc->sineTable)
            moving[count++] = osc;
    AdvancePhases(moving, count, frames);
    // The last of the frames: for 512, AdvancePhases makes 511 steps and this makes the final one,
    // which also refreshes the factors and offsets.
    AdvanceModulation();
}

// ---- StereoDelay ----------------------------------------------------------------

bool StereoDelay::Gliding() const
{
    // Levels count as settled within 0.0001, but times are compared exactly: they do not glide,
    // Process sets them to their targets when the crossfade ends.
    return std::fabs(wet - wetTarget) > 0.0001f || std::fabs(feedback[0] - feedbackTarget[0]) > 0.0001f ||
           std::fabs(feedback[1] - feedbackTarget[1]) > 0.0001f || time[0] != timeTarget[0] || time[1] != timeTarget[1];
}

int64_t StereoDelay::QuietFramesBeforeSleep() const
{
    if (Gliding())
        return -1;
    if (!holdsSignal)
        return 0;
    // One pass of the longer line plus two blocks: 500 ms at 48,000 Hz with blocks of 512 gives
    // 24,000 + 1,024 = 25,024 frames. The -1 above means no count applies while settings still
    // move.
    return static_cast<int64_t>(std::fmax(time[0], time[1]) * samplesPerMs) + 2 * block;
}

int32_t StereoDelay::Init(int32_t blockLength)
{
    block = blockLength;
    sampleRate = 44100.0f;
    samplesPerMs = 44.1f;
    crossFade = 1.0f;
    smoothing = 1.0f - std::exp(-1.0f / (44.1f * 3.0f));
    wetTarget = wet = 1.0f;
    for (int32_t s = 0; s < 2; ++s) {
        feedback[s] = feedbackTarget[s] = 0.0f;
        time[s] = timeTarget[s] = 1000.0f;
    }
    for (Legacy::DelayLine* line : {&left, &right}) {
        line->maximumMs = kDelayLongestMs;
        line->mode = Legacy::kDelayReadNone;
        if (!line->SetSampleRate(sampleRate)) {
            Free();
            return 1;
        }
    }
    return 0;
}

void StereoDelay::Free()
{
    left.Release();
    right.Release();
}

int32_t StereoDelay::SetSampleRate(float rate)
{
    // Both calls run before either result is tested, so a failure on the left does not leave the
    // right line unvisited.
    const bool l = left.SetSampleRate(rate);
    const bool r = right.SetSampleRate(rate);
    holdsSignal = false; // cleared either way
    if (!l || !r)
        return 1; // the lines keep their old rate and length
    sampleRate = rate;
    samplesPerMs = rate / 1000.0f;
    smoothing = 1.0f - std::exp(-1.0f / (samplesPerMs * 3.0f));
    return 0;
}

int32_t StereoDelay::SetTime(const DelayCommand& r, int32_t side)
{
    if (side != kDelayLeft && side != kDelayRight)
        return 0;
    const int32_t s = side == kDelayLeft ? 0 : 1;
    float t = r.timeMs;
    if (r.tempoLock && r.tempo != 0.0f) {
        // Length of a beat in ms. At tempo 120 it is 500: factor 0.5 gives 250 ms, and a negative
        // factor divides, so -4 gives 125 ms.
        const float b = 60000.0f / r.tempo;
        t = r.tempoFactor >= 0.0f ? r.tempoFactor * b : b / std::fabs(r.tempoFactor);
    }
    // Written as a negation so that NaN is caught too; it becomes 0, while anything too long
    // becomes kDelayLongestMs.
    if (!(t <= kDelayLongestMs))
        t = t != t ? 0.0f : kDelayLongestMs;
    timeTarget[s] = t;
    // Held at 0.99, and then to lose 8 dB per second of the line's time: at
    // the top of the knob a long echo held for many minutes.
    const float feedback = r.feedback > 0.99f ? 0.99f : r.feedback;
    // Depends on the final t, so it must follow the tempo and range steps, and a new time also
    // changes the feedback target.
    feedbackTarget[s] = dsp::DecayingFeedback(feedback, std::fmax(t, 0.0f) * 0.001f);
    return 0;
}

void StereoDelay::Process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames)
{
    Legacy::DelayLine* lines[2] = {&left, &right};
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    if (!holdsSignal)
        holdsSignal = !dsp::BlockIsSilent(inL, frames, 0.0f) || !dsp::BlockIsSilent(inR, frames, 0.0f);
    const bool pending = Gliding();
    const float k = smoothing;
    if (pending) {
        // 1 means no fade is running. Starting from 0, the old read position fades out as the new
        // one fades in.
        if (crossFade == 1.0f)
            crossFade = 0.0f;
        for (int32_t i = 0; i < frames; ++i) {
            wet += (wetTarget - wet) * k;
            feedback[0] += (feedbackTarget[0] - feedback[0]) * k;
            feedback[1] += (feedbackTarget[1] - feedback[1]) * k;
            crossFade += (1.0f - crossFade) * k;
            const float w = crossFade;
            for (int32_t s = 0; s < 2; ++s) {
                const float o = lines[s]->Read(time[s]);
                const float n = lines[s]->Read(timeTarget[s]);
                const float delayed = w * n + (1.0f - w) * o;
                // Copied before the output is written, so each side can be processed in place.
                const float x = in[s][i];
                lines[s]->Write(Flush(delayed * feedback[s] + x));
                out[s][i] = (1.0f - wet) * x + delayed * wet;
            }
        }
        // Checked once per block. With the 3 ms constant the fade passes 0.99 after about 14 ms;
        // only then does the new time become the current one.
        if (crossFade > 0.99f) {
            time[0] = timeTarget[0];
            time[1] = timeTarget[1];
            crossFade = 1.0f;
        }
        return;
    }
    // Takes up the remainder of at most 0.0001 that Gliding tolerates.
    wet = wetTarget;
    feedback[0] = feedbackTarget[0];
    feedback[1] = feedbackTarget[1];
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t s = 0; s < 2; ++s) {
            const float delayed = lines[s]->Read(time[s]);
            const float x = in[s][i];
            lines[s]->Write(Flush(delayed * feedback[s] + x));
            out[s][i] = (1.0f - wetTarget) * x + delayed * wet;
        }
}

} // namespace Norvane::Tessaly

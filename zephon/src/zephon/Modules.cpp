/*
 * Implements the synthesizer's patchable modules and ZephonModules, which owns them and connects
 * them to the engine. Modules hand signals to one another through SignalPort pointers:
 * AcquireSource counts a reader and returns the port, Store puts it into the destination's table,
 * and the next render pass reads it. The counts decide whether a module works; one that loses its
 * last reader clears its buffers once and then returns early. Prepare must succeed first,
 * HandleMessage passes settings on, and the Render methods produce one block at a time, with some
 * of history kept in front of it.
 */
#include "zephon/Modules.h"

#include "DspMath.h"
#include "SilentStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace Norvane::Zephon {

namespace {

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The result is at least 1, so voiceCount - 1 is a valid upper bound wherever a voice index is
// clamped.
int32_t LimitVoices(int32_t count)
{
    return ClampInt(count, 1, kVoices);
}

// A null buffer is skipped, so the clearing paths also work on a module that holds no buffers.
void Zero(float* buffer, int32_t length)
{
    if (buffer)
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(length));
}

// One-pole coefficient for a time constant in milliseconds; 1 for 0 ms.
float OnePole(float ms, float samplesPerMs)
{
    // The unit of time is whatever the second argument counts. 20 ms at 44.1 samples per ms gives
    // 882 samples and a coefficient of about 0.00113. Zero, negative and NaN times fail the test
    // below and give 1, which follows the input at once.
    const float n = ms * samplesPerMs;
    return n > 0.0f ? 1.0f - std::exp(-1.0f / n) : 1.0f;
}

// The port a reader takes for voice v: voice 0's when that one is shared.
const SignalPort* Pick(const SignalPort* const* table, int32_t v)
{
    // The voice's own entry is tested first: an empty entry means no signal for this voice, even
    // if voice 0 holds a shared port. A cable therefore has to be stored for each voice that
    // should hear it.
    const SignalPort* p = table[v];
    if (!p)
        return nullptr;
    return table[0] && table[0]->shared ? table[0] : p;
}

void SetupPort(SignalPort& p, float* buffer, int32_t history, int32_t block, int32_t constant, int32_t shared)
{
    // Data starts behind the history samples, so a reader may look back as far as data[-history].
    p.data = buffer + history;
    p.history = history;
    p.block = block;
    p.constant = constant;
    p.shared = shared;
}

// A tempo-synchronised rate: beats per second times or divided by the ratio.
float TempoRate(float tempo, int32_t ratio)
{
    // At tempo 120 there are 2 beats a second: ratio 4 gives 8 Hz and ratio -4 gives 0.5 Hz. Ratio
    // 0 gives a rate of 0, which callers that divide by the rate must raise to a minimum.
    const float beats = tempo / 60.0f;
    return ratio >= 0 ? beats * static_cast<float>(ratio) : beats / static_cast<float>(-ratio);
}

// Whether every sample of a block equals the first.
bool Uniform(const float* data, int32_t n)
{
    for (int32_t j = 1; j < n; ++j)
        if (data[j] != data[0])
            return false;
    return true;
}

} // namespace

// ---- VcaBank ----------------------------------------------------------------

int32_t VcaBank::Prepare(const ModuleInit& setup)
{
    // Buffers from an earlier call go first. The loops below then allocate for kVoices whatever
    // the voice count is, so a later SetVoiceCount needs no memory.
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    for (int32_t c = 0; c < kChannels; ++c) {
        for (int32_t v = 0; v < kVoices; ++v) {
            buffers[c][v] = Tessaly::AllocateSamples(length);
            if (!buffers[c][v]) {
                Free();
                return 1;
            }
            SetupPort(outputs[c][v], buffers[c][v], history, block, 0, 0);
            audio[c][v] = control[c][v] = nullptr;
            gateState[c][v] = Tessaly::kGateSilent;
            gain[c][v] = lag[c][v] = 0.0f;
        }
        // Until settings arrive a channel passes its audio with gain 1 and a full control depth.
        sign[c] = base[c] = depthTarget[c] = depth[c] = 1.0f;
        chained[c] = 0;
        lagTime[c] = 0.0f;
        lagCoefficient[c] = 1.0f;
        // Marked as used so that the first block without a reader runs the clearing branch, which
        // also sets the gains to the base level.
        wasInUse[c] = 1;
        uses[c] = 0;
    }
    // Comes last because the coefficients need block and the lag times set above.
    SetSampleRate(sampleRate);
    return 0;
}

void VcaBank::Free()
{
    for (int32_t c = 0; c < kChannels; ++c)
        for (int32_t v = 0; v < kVoices; ++v) {
            Tessaly::FreeSamples(buffers[c][v]);
            outputs[c][v].data = nullptr;
        }
}

// Gain and depth share a time constant of 0.3 ms, but the gain moves per sample and the depth once
// per block. At 44.1 kHz with blocks of 44 that is 0.073 per sample for the gain and 0.96 per
// block for the depth. Lag coefficients are derived again from the stored times, so the lag
// settings survive a change of rate.
void VcaBank::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    gainCoefficient = 1.0f - std::exp(-1.0f / (samplesPerMs * 0.3f));
    depthCoefficient = 1.0f - std::exp(-static_cast<float>(block) * 3.333333f / samplesPerMs);
    for (int32_t c = 0; c < kChannels; ++c)
        lagCoefficient[c] = OnePole(lagTime[c], samplesPerMs);
}

void VcaBank::Clear()
{
    for (int32_t c = 0; c < kChannels; ++c) {
        // Depth starts again from zero and climbs to depthTarget over the next blocks; the targets
        // and levels that were set stay.
        depth[c] = 0.0f;
        for (int32_t v = 0; v < kVoices; ++v) {
            Zero(buffers[c][v], length);
            gain[c][v] = lag[c][v] = 0.0f;
        }
    }
}

// Voices beyond the count are gated off and emptied here because ProcessBlock no longer visits
// them in an active channel, and their ports could otherwise go on showing the last block.
void VcaBank::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t c = 0; c < kChannels; ++c)
        for (int32_t v = voiceCount; v < kVoices; ++v) {
            gateState[c][v] = Tessaly::kGateSilent;
            Zero(buffers[c][v], length);
        }
}

void VcaBank::SetGate(int32_t voice, int32_t state)
{
    // An index past the count lands on the last voice in use, so the caller must pass valid voices
    // if that one is to keep its own state.
    const int32_t v = ClampInt(voice, 0, voiceCount - 1);
    for (int32_t c = 0; c < kChannels; ++c)
        gateState[c][v] = state;
}

// In decibels a level of -6 gives a base gain of about 0.5; otherwise the level is the gain
// itself. Inversion is kept apart in sign because RenderVoice limits the gain at zero before it
// applies the sign.
void VcaBank::SetLevel(int32_t channel, int32_t invert, float level, int32_t decibels)
{
    const int32_t c = ClampInt(channel, 0, kChannels - 1);
    sign[c] = invert ? -1.0f : 1.0f;
    base[c] = decibels ? std::pow(10.0f, level / 20.0f) : level;
}

void VcaBank::SetDepth(int32_t channel, float value)
{
    depthTarget[ClampInt(channel, 0, kChannels - 1)] = value;
}

// A chained channel adds its output to the head below it. With channels 1 and 2 chained, both add
// to channel 0, and channel 3 starts a mix of its own if its flag is 0.
void VcaBank::SetChain(int32_t channel, int32_t flag)
{
    if (channel <= 0)
        return; // the first channel heads every chain
    chained[channel > kChannels - 1 ? kChannels - 1 : channel] = flag;
}

void VcaBank::SetLag(int32_t channel, float ms)
{
    const int32_t c = ClampInt(channel, 0, kChannels - 1);
    // The time is stored beside the coefficient because ProcessBlock skips the lag stage on a time
    // of exactly 0 and SetSampleRate needs it again.
    lagTime[c] = ms;
    lagCoefficient[c] = OnePole(ms, samplesPerMs);
}

// Walks down the chain from the channel to its head. If channel 0 has a reader and channels 1 and
// 2 are chained, channel 2 is active without a reader of its own. The index is not clamped, so it
// has to lie within the channels.
bool VcaBank::Active(int32_t channel) const
{
    if (uses[channel] > 0)
        return true;
    // A chained channel works for the head of its chain.
    for (int32_t k = channel; k > 0 && chained[k]; --k)
        if (uses[k - 1] > 0)
            return true;
    return false;
}

// The gain aims at max(depth * control + base, 0) * sign and approaches it by one pole to avoid
// clicks. With depth 1 and base 0.5, a control of -0.7 gives 0 and not a negative gain, so a
// control signal cannot flip the polarity. Without a control the target is base * sign.
void VcaBank::RenderVoice(int32_t c, int32_t v, const SignalPort* in, const SignalPort* cv, float* out)
{
    float& g = gain[c][v];
    const float s = sign[c], b = base[c], a = depth[c];
    const float k = gainCoefficient;
    if (!cv || cv->constant) {
        const float target = cv ? std::fmax(a * cv->data[0] + b, 0.0f) * s : b * s;
        // Close enough to the target, the gain is set to it exactly and the smoothing is left out
        // for the block. The step is under 0.0001, and the gain cannot creep towards its target
        // forever.
        if (std::fabs(g - target) < 1e-4f) {
            g = target;
            for (int32_t j = 0; j < block; ++j)
                out[j] = g * Tessaly::FrameValue(in, j);
        } else {
            for (int32_t j = 0; j < block; ++j) {
                g -= (g - target) * k;
                out[j] = g * Tessaly::FrameValue(in, j);
            }
        }
        return;
    }
    // A moving control gives a new target for each sample, so fast modulation reaches the gain
    // through the same smoothing.
    for (int32_t j = 0; j < block; ++j) {
        const float target = std::fmax(a * cv->data[j] + b, 0.0f) * s;
        g -= (g - target) * k;
        out[j] = g * Tessaly::FrameValue(in, j);
    }
}

// Channels run in rising order because a chained channel adds into a head that must already hold
// this block. Lag follows in a second pass, once the mixes are complete.
void VcaBank::ProcessBlock()
{
    // For each voice, the output that chained channels currently add to and its port, whose
    // constant flag has to follow the mix.
    float* headData[kVoices] = {};
    SignalPort* headPort[kVoices] = {};
    bool active[kChannels] = {};
    for (int32_t c = 0; c < kChannels; ++c) {
        active[c] = Active(c);
        if (!active[c]) {
            // The first block without a reader empties the buffers and sets the gains to the base
            // level, so a channel taken up again starts near its level and without old sound.
            // Later blocks skip this.
            if (wasInUse[c]) {
                wasInUse[c] = 0;
                for (int32_t v = 0; v < kVoices; ++v) {
                    Zero(buffers[c][v], length);
                    gain[c][v] = base[c];
                }
            }
            for (int32_t v = 0; v < kVoices; ++v) {
                headData[v] = outputs[c][v].data;
                headPort[v] = &outputs[c][v];
                outputs[c][v].constant = 1;
            }
            continue;
        }
        wasInUse[c] = 1;
        // The depth is shared by the channel's voices, so it moves once per block, before any of
        // them is rendered.
        depth[c] -= (depth[c] - depthTarget[c]) * depthCoefficient;
        for (int32_t v = 0; v < voiceCount; ++v) {
            SignalPort& port = outputs[c][v];
            float* out = port.data;
            if (gateState[c][v] != Tessaly::kGateSounding) {
                port.constant = 1;
                if (out[1] != 0.0f) {
                    Zero(buffers[c][v], length);
                    gain[c][v] = base[c];
                }
                // A chained channel leaves the head as it is, so channels further up the chain
                // still reach the right mix.
                if (!chained[c]) {
                    headData[v] = out;
                    headPort[v] = &port;
                }
                continue;
            }
            // The end of the last block has to be saved in front of the data before new samples
            // overwrite it.
            Tessaly::MoveHistory(out, history, block);
            const SignalPort* in = Pick(audio[c], v);
            // Without audio the block is written as zeros, and a chained channel adds nothing to
            // its head.
            if (!in || !in->data) {
                std::memset(out, 0, sizeof(float) * static_cast<size_t>(block));
                if (!chained[c]) {
                    headData[v] = out;
                    headPort[v] = &port;
                    port.constant = 1;
                }
                continue;
            }
            port.constant = in->constant;
            const SignalPort* cv = Pick(control[c], v);
            // A control port without data counts as no control, which leaves the base gain.
            if (cv && !cv->data)
                cv = nullptr;
            // An unchained channel, or one that finds no head for this voice, becomes the head
            // itself.
            if (!chained[c] || !headData[v]) {
                headData[v] = out;
                headPort[v] = &port;
                RenderVoice(c, v, in, cv, out);
                continue;
            }
            // The head may be called constant just as long as the signals added to it are constant
            // too; one moving input clears the flag.
            if (headPort[v]->constant)
                headPort[v]->constant = in->constant;
            // The channel is rendered into its own buffer first and added to the head afterwards,
            // so its own port carries its signal alone.
            RenderVoice(c, v, in, cv, out);
            float* head = headData[v];
            for (int32_t j = 0; j < block; ++j)
                head[j] += out[j];
        }
    }
    // Lag over the finished outputs, so a chain head lags its whole mix.
    for (int32_t c = 0; c < kChannels; ++c) {
        if (!active[c] || lagTime[c] == 0.0f)
            continue;
        // The heads took the chained outputs in before this pass. The lag of a chained channel
        // therefore changes its own output but not the part already mixed into the head.
        const float k = lagCoefficient[c];
        for (int32_t v = 0; v < voiceCount; ++v) {
            if (gateState[c][v] != Tessaly::kGateSounding)
                continue;
            float* out = outputs[c][v].data;
            float yv = lag[c][v];
            for (int32_t j = 0; j < block; ++j) {
                yv += (out[j] - yv) * k;
                out[j] = yv;
            }
            lag[c][v] = yv;
            // The lag makes the samples differ within the block, so a reader must not take the
            // first value for all of them.
            outputs[c][v].constant = 0;
        }
    }
}

// ---- NoiseSource ------------------------------------------------------------

int32_t NoiseSource::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SetupPort(outputs[v], buffers[v], history, block, 0, 0);
        gateState[v] = Tessaly::kGateSilent;
        // Different seeds and slightly different factors keep the voices from producing the same
        // noise. The factor starts a little under 1, so four times it stays under 4 and the
        // generator's value remains between 0 and 1.
        x[v] = 0.1 + 0.01 * v;
        r[v] = 0.9999999 + 1e-10 * v;
        y1[v] = y2[v] = 0.0;
    }
    gain = 1.0f;
    // These coefficients pass the raw noise unfiltered until SetParams is called.
    b = 1.0;
    a1 = a2 = 0.0;
    uses = inUse = wasInUse = 0;
    return 0;
}

void NoiseSource::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
}

void NoiseSource::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplePeriod = 1.0f / rate;
}

void NoiseSource::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v)
        gateState[v] = Tessaly::kGateSilent;
}

void NoiseSource::SetParams(float colourValue, float levelValue)
{
    colour = colourValue;
    level = levelValue;
    gain = (colourValue + 1.0f) * 2.0f * levelValue;
    // Both poles of the filter lie at this value. The cap keeps them inside the unit circle, since
    // at 1 the filter would add its input up without end.
    pole = colourValue > 0.9999f ? 0.99999f : colourValue;
    const double p = pole;
    // With this factor the filter has gain 1 at zero frequency. For a pole of 0.5, b is 0.25, a1
    // is 1 and a2 is 0.25, and 0.25 / (1 - 1 + 0.25) is 1.
    b = 1.0 - 2.0 * p + p * p;
    a1 = 2.0 * p;
    a2 = p * p;
}

void NoiseSource::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < voiceCount; ++v)
                Zero(buffers[v], length);
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        // A voice that is not sounding keeps its generator and filter memories, and goes on from
        // there when it sounds again.
        if (gateState[v] != Tessaly::kGateSounding)
            continue;
        float* out = outputs[v].data;
        Tessaly::MoveHistory(out, history, block);
        double xv = x[v], p1 = y1[v], p2 = y2[v];
        const double rv = 4.0 * r[v];
        for (int32_t j = 0; j < block; ++j) {
            // Logistic map as a noise source: with a factor near 4, 0.1 is followed by 0.36 and
            // then 0.92. The next line scales the range 0 to 1 to -1 to 1, giving -0.28 and 0.84,
            // before the filter.
            xv = rv * xv * (1.0 - xv);
            const double yv = b * (2.0 * xv - 1.0) + a1 * p1 - a2 * p2;
            out[j] = static_cast<float>(yv * gain);
            p2 = p1;
            p1 = yv;
        }
        x[v] = xv;
        y1[v] = p1;
        y2[v] = p2;
    }
}

// ---- VibratoLfo -------------------------------------------------------------

int32_t VibratoLfo::Prepare(const ModuleInit& setup, const float* sineTable)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    tableSize = 8192;
    tableMask = 8191;
    // A table passed in is borrowed: it must outlive its use here and hold tableSize + 1 values,
    // because the interpolation reads one entry past the index and the index can be 8191.
    if (sineTable) {
        sine = sineTable;
    } else {
        ownSine = Tessaly::AllocateSamples(tableSize + 1);
        if (!ownSine) {
            Free();
            return 1;
        }
        for (int32_t j = 0; j < tableSize; ++j)
            ownSine[j] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * j / tableSize));
        // Repeats the first value at the end, so interpolation from the last entry needs no wrap.
        ownSine[tableSize] = ownSine[0];
        sine = ownSine;
    }
    for (int32_t k = 0; k < kOutputs; ++k)
        for (int32_t v = 0; v < kVoices; ++v) {
            buffers[k][v] = Tessaly::AllocateSamples(length);
            if (!buffers[k][v]) {
                Free();
                return 1;
            }
            SetupPort(outputs[k][v], buffers[k][v], history, block, 1, 0);
        }
    clockBuffer = Tessaly::AllocateSamples(length);
    if (!clockBuffer) {
        Free();
        return 1;
    }
    // One clock buffer serves all voices, hence the shared flag. The gate kind tells the switch
    // module to use a fixed threshold instead of learning the signal's range.
    SetupPort(clock, clockBuffer, history, block, 1, 1);
    clock.kind = Tessaly::kPortGate;
    frequency = 0.1f;
    phase = 0.0f;
    ramp = triangle = 0.0;
    rising = 0;
    wasInUse = inUse = 0;
    for (int32_t& u : outputUses)
        u = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        gateState[v] = Tessaly::kGateSilent;
        level[v] = 0.0f;
        counter[v] = 0;
        am[v] = nullptr;
    }
    // The rate has to be set before the parameters, which use blocksPerMs and sampleRate.
    SetSampleRate(sampleRate);
    SetParams(LfoSettings{});
    return 0;
}

void VibratoLfo::Free()
{
    for (int32_t k = 0; k < kOutputs; ++k)
        for (int32_t v = 0; v < kVoices; ++v) {
            Tessaly::FreeSamples(buffers[k][v]);
            outputs[k][v].data = nullptr;
        }
    Tessaly::FreeSamples(clockBuffer);
    clock.data = nullptr;
    // The pointer to the module's own table is dropped before the table is freed. A borrowed table
    // is not freed here.
    if (sine == ownSine)
        sine = nullptr;
    Tessaly::FreeSamples(ownSine);
}

// The delay in blocks and the fade coefficient keep their values here; they follow the new rate at
// the next SetParams.
void VibratoLfo::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplePeriod = 1.0f / rate;
    blocksPerMs = 0.001f * rate / static_cast<float>(block);
}

void VibratoLfo::SetParams(const LfoSettings& s)
{
    float f = s.sync ? TempoRate(s.tempo, s.ratio) : s.frequency;
    // The floor keeps the division by f below finite, and the negated test catches a NaN as well.
    if (!(f >= 1e-5f))
        f = 1e-5f;
    frequency = f;
    width = s.width >= 1e-6f ? s.width : 1e-6f;
    if (width > 1.0f - 1e-6f)
        width = 1.0f - 1e-6f; // both halves keep a length
    rampEndFalling = -1.0;
    // Width is the rising share of a cycle. At 2 Hz and width 0.25 the ramp falls by 5.33 a second
    // and the triangle rises by 16 a second. The rising part lasts 0.125 s: the triangle goes from
    // -1 to 1 while the ramp falls from 1 to 0.33, which is rampEndRising. The falling part then
    // takes the ramp from 1 to -1 in 0.375 s, and both parts make up the 0.5 s period.
    rampSlope = 2.0 * f / (1.0 - width);
    triangleSlope = 2.0 * f / width;
    rampEndRising = 1.0 - rampSlope * width / f;
    const float delay = s.delayMs > 0.0f ? s.delayMs : 0.0f;
    // Cut to whole blocks: 100 ms at 44.1 kHz with blocks of 44 is 100.2 and becomes 100.
    delayBlocks = static_cast<int32_t>(blocksPerMs * delay);
    // Applied once per block. Fade time 0 gives 1, so the voice is at full level as soon as its
    // delay is over.
    fade = s.fadeTime != 0.0f ? 1.0f - std::exp(-1000.0f / (s.fadeTime * sampleRate)) : 1.0f;
    amAmount = s.amAmount;
}

void VibratoLfo::SetGate(int32_t voice, int32_t state)
{
    // The index is limited by kVoices and not by the current count, so a voice beyond the count
    // can be gated off without touching the last voice in use.
    const int32_t v = ClampInt(voice, 0, kVoices - 1);
    gateState[v] = state;
    // Going silent resets delay and fade, so the next note of this voice starts its vibrato from
    // nothing.
    if (state == Tessaly::kGateSilent)
        RestartVoice(v);
}

void VibratoLfo::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v) {
        gateState[v] = Tessaly::kGateSilent;
        for (int32_t k = 0; k < kOutputs; ++k)
            Zero(buffers[k][v], length);
    }
}

void VibratoLfo::RestartVoice(int32_t voice)
{
    const int32_t v = ClampInt(voice, 0, kVoices - 1);
    level[v] = 0.0f;
    counter[v] = 0;
}

void VibratoLfo::UpdateInUse()
{
    int32_t total = 0;
    for (int32_t u : outputUses)
        total += u;
    inUse = total > 0 ? 1 : 0;
    // wasInUse stays set after the last reader has gone; ProcessBlock uses it to clear the buffers
    // once.
    if (inUse)
        wasInUse = 1;
}

// Renders one value per block and output, which suits the constant flag the ports got in Prepare.
// The oscillators are shared by the voices; what differs between voices is the level from delay
// and fade.
void VibratoLfo::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            Zero(clockBuffer, length);
            for (int32_t k = 0; k < kOutputs; ++k)
                for (int32_t v = 0; v < kVoices; ++v)
                    Zero(buffers[k][v], length);
        }
        return;
    }
    float amFactor = 1.0f;
    // The first voice's entry decides whether there is amplitude modulation. A shared port gives
    // one value, separate ports are added up over the voices, and the one resulting factor scales
    // the outputs of all voices.
    if (am[0]) {
        if (am[0] && am[0]->shared) {
            amFactor = Tessaly::FirstValue(am[0]);
        } else {
            amFactor = 0.0f;
            for (int32_t v = 0; v < voiceCount; ++v)
                amFactor += Tessaly::FirstValue(am[v]);
        }
        amFactor *= amAmount;
    }
    const float d = static_cast<float>(block) / sampleRate;
    auto fill = [&](int32_t k, int32_t v, float value) {
        float* out = outputs[k][v].data;
        Tessaly::MoveHistory(out, history, block);
        for (int32_t j = 0; j < block; ++j)
            out[j] = value;
    };
    if (outputUses[kSine] > 0) {
        // The sine's position counts table entries: at 2 Hz, with blocks of 44 at 44.1 kHz, it
        // moves by about 16.3 entries. It stands still while the sine has no reader.
        phase += static_cast<float>(tableSize) * d * frequency;
        while (phase > static_cast<float>(tableMask))
            phase -= static_cast<float>(tableSize);
        // The loop above wraps anything beyond 8191, so a position such as 8191.5 becomes -0.5; it
        // is raised to 0 to keep the table index valid.
        if (phase < 0.0f)
            phase = 0.0f;
        const int32_t i = static_cast<int32_t>(phase);
        const float t = phase - static_cast<float>(i);
        const float value = sine[i] + (sine[i + 1] - sine[i]) * t;
        for (int32_t v = 0; v < voiceCount; ++v)
            fill(kSine, v, value * level[v] * amFactor);
    }
    // Index 4 counts the readers of the clock. Ramp, triangle and gate come from the same state,
    // so one reader of any of them keeps all of them running and written.
    if (outputUses[kSaw] + outputUses[kSquare] + outputUses[kTriangle] + outputUses[4] > 0) {
        ramp -= d * rampSlope;
        if (rising) {
            triangle += d * triangleSlope;
            if (ramp < rampEndRising) {
                rising = 0;
                // What the ramp ran past the turning point is carried over: with the end at 0.333
                // and the ramp at 0.32, both values restart at 0.987. Restarting at exactly 1
                // would lengthen the cycle by up to a block each time.
                ramp = triangle = 1.0 - rampEndRising + ramp;
            }
        } else {
            triangle = ramp;
            if (ramp < rampEndFalling) {
                rising = 1;
                ramp += 2.0;
            }
        }
        const float gate = rising ? 1.0f : 0.0f;
        const float R = static_cast<float>(ramp), T = static_cast<float>(triangle);
        for (int32_t v = 0; v < voiceCount; ++v) {
            const float l = level[v] * amFactor;
            fill(kSaw, v, l * R);
            fill(kSquare, v, l * gate);
            fill(kTriangle, v, l * T);
        }
        Tessaly::MoveHistory(clock.data, history, block);
        for (int32_t j = 0; j < block; ++j)
            clock.data[j] = gate;
    }
    // Delay and fade move after the outputs are written, so a new level is heard from the next
    // block on. With a delay of 0 the first sounding block already raises the level.
    for (int32_t v = 0; v < voiceCount; ++v) {
        if (gateState[v] != Tessaly::kGateSounding)
            continue;
        ++counter[v];
        if (counter[v] > delayBlocks)
            level[v] = (1.0f - fade) * level[v] + fade;
    }
}

// ---- SampleHold -------------------------------------------------------------

int32_t SampleHold::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    for (int32_t v = 0; v < kVoices; ++v) {
        heldBuffers[v] = Tessaly::AllocateSamples(length);
        clockBuffers[v] = Tessaly::AllocateSamples(length);
        if (!heldBuffers[v] || !clockBuffers[v]) {
            Free();
            return 1;
        }
        SetupPort(heldPorts[v], heldBuffers[v], history, block, 1, 0);
        SetupPort(clockPorts[v], clockBuffers[v], history, block, 1, 0);
        clockPorts[v].kind = Tessaly::kPortGate;
        gateState[v] = Tessaly::kGateSilent;
        clockState[v] = 0.0f;
        heldWritten[v] = 1;
        clockWritten[v] = 0;
        low[v] = 0;
        held[v] = y[v] = 0.0f;
        signal[v] = clockIn[v] = nullptr;
    }
    // The rate below must be set before SetSampleRate, which divides by it to get the clock
    // period.
    uses = inUse = wasInUse = heldUses = clockUses = 0;
    rate = 10.0f;
    smoothingMs = 0.01f;
    level = 0.0f;
    SetSampleRate(sampleRate);
    for (int32_t v = 0; v < kVoices; ++v) {
        // Voices start 100 samples apart, so their internal clocks do not toggle together. At 44.1
        // kHz the initial rate gives a period of 4410 samples; a start at or past the period is
        // moved back by one period.
        counter[v] = 100.0f * static_cast<float>(v);
        if (counter[v] >= period)
            counter[v] -= period;
    }
    return 0;
}

void SampleHold::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(heldBuffers[v]);
        Tessaly::FreeSamples(clockBuffers[v]);
        heldPorts[v].data = clockPorts[v].data = nullptr;
    }
}

void SampleHold::SetSampleRate(float r)
{
    sampleRate = r;
    samplesPerMs = r * 0.001f;
    samplePeriod = 1.0f / r;
    coefficient = OnePole(smoothingMs, samplesPerMs);
    period = sampleRate / rate;
    // From this count on, the next toggle can fall inside a block; ProcessBlock uses it to choose
    // between its fast and its exact path.
    periodLessBlock = period - static_cast<float>(block);
}

void SampleHold::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v) {
        gateState[v] = Tessaly::kGateSilent;
        Zero(heldBuffers[v], length);
        Zero(clockBuffers[v], length);
    }
}

void SampleHold::SetGate(int32_t voice, int32_t state)
{
    gateState[ClampInt(voice, 0, voiceCount - 1)] = state;
}

void SampleHold::SetParams(float smoothing, float outputLevel, float rateSetting, int32_t sync, float tempo,
                           int32_t ratio)
{
    smoothingMs = smoothing;
    level = outputLevel;
    coefficient = OnePole(smoothing, samplesPerMs);
    // The rate counts toggles, and a clock cycle has two of them, so a free setting of 5 gives 10
    // toggles a second, 4410 samples apart at 44.1 kHz. A synchronised rate is taken as the toggle
    // rate itself.
    float r = sync ? TempoRate(tempo, ratio) : 2.0f * rateSetting;
    // A clock that never toggles is held to one edge a day rather than an
    // infinite period.
    if (!(r >= 1e-5f))
        r = 1e-5f;
    rate = r;
    period = sampleRate / rate;
    periodLessBlock = period - static_cast<float>(block);
}

void SampleHold::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                Zero(heldBuffers[v], length);
                heldWritten[v] = 0;
                low[v] = 0;
                held[v] = y[v] = 0.0f;
            }
        }
        return;
    }
    // The internal clock runs if something reads the clock output, or if the held output is read
    // and no outside clock is connected.
    const bool internal = clockUses > 0 || (heldUses > 0 && !clockIn[0]);
    for (int32_t v = 0; v < voiceCount; ++v) {
        float* ck = clockPorts[v].data;
        if (internal) {
            Tessaly::MoveHistory(ck, history, block);
            // Near the end of the period the samples are counted singly to place the toggle. With
            // period 4410 and blocks of 44 that begins at 4366, where the toggle falls on the
            // block's last sample. Below it no toggle is possible, so the count jumps by a whole
            // block.
            if (counter[v] >= periodLessBlock) {
                for (int32_t j = 0; j < block; ++j) {
                    counter[v] += 1.0f;
                    if (counter[v] >= period) {
                        // Subtracting the period instead of setting zero keeps the fraction, so
                        // the clock does not drift when the period is not a whole number.
                        counter[v] -= period;
                        clockState[v] = clockState[v] > 0.5f ? 0.0f : 1.0f;
                    }
                    ck[j] = clockState[v];
                }
            } else {
                counter[v] += static_cast<float>(block);
                for (int32_t j = 0; j < block; ++j)
                    ck[j] = clockState[v];
            }
            clockWritten[v] = 1;
        } else {
            // A clock that is not needed starts from zero again, and its buffer is cleared a
            // single time.
            counter[v] = 0.0f;
            if (clockWritten[v]) {
                Zero(clockBuffers[v], length);
                clockWritten[v] = 0;
            }
        }

        const SignalPort* in = signal[v];
        bool compute = false;
        if (gateState[v] == Tessaly::kGateSounding && in && heldUses > 0) {
            const int32_t shared = signal[0] ? signal[0]->shared : 0;
            heldPorts[v].shared = shared;
            // With a shared signal voice 0 does the work for all, and the flag on the output sends
            // readers to voice 0's port. The other voices take the clearing branch below.
            compute = !shared || v == 0;
        }
        if (compute) {
            const SignalPort* x = Pick(signal, v);
            const SignalPort* c = Pick(clockIn, v);
            if (c && !c->data)
                c = nullptr;
            const float* cd = c ? c->data : ck;
            // Without an outside clock port the block's first clock value stands for the whole
            // block, so with the internal clock new values are taken at block starts.
            const int32_t constantClock = c ? c->constant : 1;
            heldPorts[v].constant = constantClock;
            if (!x->data)
                continue;
            float* out = heldPorts[v].data;
            Tessaly::MoveHistory(out, history, block);
            float h = held[v], yv = y[v];
            int32_t lowFlag = low[v];
            for (int32_t j = 0; j < block; ++j) {
                const float cv = constantClock ? cd[0] : cd[j];
                // Both edges take a sample: rising above 0.5 and falling below 0.4. Between those
                // limits nothing happens, so noise on the clock causes no extra samples. A fresh
                // voice has the flag at 0, which lets the first low clock value take its first
                // sample.
                if (cv > 0.5f && lowFlag) {
                    h = Tessaly::FrameValue(x, j);
                    lowFlag = 0;
                } else if (cv < 0.4f && !lowFlag) {
                    h = Tessaly::FrameValue(x, j);
                    lowFlag = 1;
                }
                // The level is applied after the smoother, so the stored state does not depend on
                // it and a new level acts at once.
                yv -= (yv - h) * coefficient;
                out[j] = yv * level;
            }
            // An edge or the smoothing inside the block makes it not constant.
            if (!Uniform(out, block))
                heldPorts[v].constant = 0;
            held[v] = h;
            y[v] = yv;
            low[v] = lowFlag;
            heldWritten[v] = 1;
        } else {
            if (heldWritten[v])
                Zero(heldBuffers[v], length);
            heldWritten[v] = 0;
            // The next note starts without a held value and takes a sample as soon as the clock is
            // low.
            low[v] = 0;
            held[v] = y[v] = 0.0f;
        }
    }
}

// ---- SwitchModule -----------------------------------------------------------

int32_t SwitchModule::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SetupPort(outputs[v], buffers[v], history, block, 0, 0);
        gateState[v] = Tessaly::kGateSilent;
        // Marked as written so that the first Silence clears the buffer.
        written[v] = 1;
        y[v] = target[v] = 0.0f;
        // The range starts inside out, minimum 1 and maximum -1, so the first control value
        // between those limits becomes both. A side of -1 means that no input has been chosen yet.
        minimum[v] = 1.0f;
        maximum[v] = -1.0f;
        side[v] = -1;
        inputA[v] = inputB[v] = control[v] = nullptr;
    }
    uses = inUse = wasInUse = 0;
    smoothingMs = 0.01f;
    SetSampleRate(sampleRate);
    return 0;
}

void SwitchModule::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
}

void SwitchModule::SetSampleRate(float r)
{
    sampleRate = r;
    samplesPerMs = r * 0.001f;
    samplePeriod = 1.0f / r;
    // At 0.01 ms and 44.1 kHz the coefficient is about 0.9: the output reaches the other input
    // within a few samples instead of in one hard step.
    coefficient = OnePole(smoothingMs, samplesPerMs);
}

void SwitchModule::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v)
        gateState[v] = Tessaly::kGateSilent;
}

void SwitchModule::SetGate(int32_t voice, int32_t state)
{
    gateState[ClampInt(voice, 0, voiceCount - 1)] = state;
}

// A new control starts with an empty range. The limits learned from the former cable would
// otherwise put the threshold in the wrong place for a signal of another size.
void SwitchModule::AttachControl(int32_t voice, const SignalPort* port)
{
    const int32_t v = ClampInt(voice, 0, kVoices - 1);
    control[v] = port;
    minimum[v] = 1.0f;
    maximum[v] = -1.0f;
    side[v] = -1;
}

// Puts a voice back to its state after Prepare and clears its buffer if it was written since the
// last clearing, so a resting voice costs little.
void SwitchModule::Silence(int32_t v)
{
    if (written[v])
        Zero(buffers[v], length);
    written[v] = 0;
    y[v] = target[v] = 0.0f;
    minimum[v] = 1.0f;
    maximum[v] = -1.0f;
    side[v] = -1;
}

void SwitchModule::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                // Forces Silence to clear each voice's buffer, whatever the flag says.
                written[v] = 1;
                Silence(v);
            }
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        const SignalPort* a = Pick(inputA, v);
        const SignalPort* b = Pick(inputB, v);
        const SignalPort* c = Pick(control, v);
        // An input without data is treated as not connected. A missing input reads as 0 below, so
        // the switch also works as a chopper with a single input.
        if (a && !a->data)
            a = nullptr;
        if (b && !b->data)
            b = nullptr;
        if (gateState[v] != Tessaly::kGateSounding || !c || !c->data || uses <= 0 || (!a && !b)) {
            Silence(v);
            continue;
        }
        written[v] = 1;
        float* out = outputs[v].data;
        Tessaly::MoveHistory(out, history, block);
        const float c0 = c->data[0];
        // The range grows by the first frame of each block and does not shrink until Silence or
        // AttachControl resets it.
        maximum[v] = std::fmax(maximum[v], c0);
        minimum[v] = std::fmin(minimum[v], c0);
        // A clock or gate swings between 0 and 1: its threshold is known from
        // the first frame. Any other control's threshold follows the range it
        // has shown, and until it has moved the switch stands on input A, so
        // that a note sounds from its start rather than from the control's
        // first edge. Between the two thresholds the last choice holds.
        const bool gate = c->kind == Tessaly::kPortGate;
        // A control that has moved between -0.2 and 0.6 gets the middle 0.2, so input A is chosen
        // above 0.25 and input B below 0.15.
        const float mid = gate ? 0.5f : 0.5f * (maximum[v] + minimum[v]);
        const float upper = mid + 0.05f, lower = mid - 0.05f;
        if (side[v] < 0 && !gate && maximum[v] - minimum[v] < 0.1f)
            side[v] = 1;
        // The flags hold for the output just when they hold for the inputs that are connected,
        // since either of them can be the source.
        outputs[v].constant = (!a || a->constant) && (!b || b->constant) ? 1 : 0;
        outputs[v].shared = (!a || a->shared) && (!b || b->shared) ? 1 : 0;
        float t = target[v], yv = y[v];
        // While no side has been chosen, t keeps the voice's last target.
        int32_t chosen = side[v];
        for (int32_t j = 0; j < block; ++j) {
            const float cv = Tessaly::FrameValue(c, j);
            if (cv > upper)
                chosen = 1;
            else if (cv < lower)
                chosen = 0;
            if (chosen == 1)
                t = a ? Tessaly::FrameValue(a, j) : 0.0f;
            else if (chosen == 0)
                t = b ? Tessaly::FrameValue(b, j) : 0.0f;
            yv -= (yv - t) * coefficient;
            out[j] = yv;
        }
        // A switch or a moving smoother inside the block makes it not constant.
        if (!Uniform(out, block))
            outputs[v].constant = 0;
        target[v] = t;
        y[v] = yv;
        side[v] = chosen;
    }
}

// ---- RingModulator ----------------------------------------------------------

float Downsample2x(Downsampler2x& d, float x1, float x2)
{
    // Each sample is stored twice, 256 places apart. The write position runs from 256 to 511, so
    // the 66 newest samples lie in one piece below it and the sum needs no wrap. After the wrap to
    // 256 the newest sample is read at 255, the copy of the one written at 511.
    for (float x : {x1, x2}) {
        d.line[d.position] = x;
        d.line[d.position - 256] = x;
        if (++d.position == 512)
            d.position = 256;
    }
    const float* newest = d.line + d.position - 1;
    // Two samples go in and one comes out: the filter runs once per pair and is summed in double
    // to keep rounding small.
    double sum = 0.0;
    for (int32_t i = 0; i < 66; ++i)
        sum += double(newest[-i]) * Legacy::kHalfBand66[i];
    return static_cast<float>(sum);
}

int32_t RingModulator::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    // The nothrow form returns null when memory runs out, so failure is reported by the return
    // value 1 as in the other modules.
    upA = new (std::nothrow) Legacy::Upsampler2x[kVoices];
    upB = new (std::nothrow) Legacy::Upsampler2x[kVoices];
    down = new (std::nothrow) Downsampler2x[kVoices];
    if (!upA || !upB || !down) {
        Free();
        return 1;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SetupPort(outputs[v], buffers[v], history, block, 0, 0);
        written[v] = 1;
        gateState[v] = Tessaly::kGateSilent;
        inputA[v] = inputB[v] = nullptr;
    }
    gainA = mix = 0.0f;
    oversample = 0;
    uses = outputUses = inUse = wasInUse = 0;
    SetSampleRate(sampleRate);
    return 0;
}

void RingModulator::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
    delete[] upA;
    delete[] upB;
    delete[] down;
    // The pointers are cleared because Clear tests one of them, and because Free may run again on
    // a module that is already empty.
    upA = upB = nullptr;
    down = nullptr;
}

void RingModulator::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    samplePeriod = 1.0f / rate;
}

void RingModulator::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v)
        gateState[v] = Tessaly::kGateSilent;
}

void RingModulator::SetGate(int32_t voice, int32_t state)
{
    gateState[ClampInt(voice, 0, voiceCount - 1)] = state;
}

void RingModulator::SetParams(float inputGain, float mixValue, int32_t quality)
{
    gainA = inputGain;
    mix = mixValue;
    oversample = quality ? 1 : 0;
}

// Empties the filter memories along with the outputs, so no earlier sound comes out of the
// oversampling stages afterwards.
void RingModulator::Clear()
{
    if (!down)
        return;
    for (int32_t v = 0; v < kVoices; ++v) {
        Zero(buffers[v], length);
        upA[v] = Legacy::Upsampler2x{};
        upB[v] = Legacy::Upsampler2x{};
        down[v] = Downsampler2x{};
    }
}

// Makes the product of both inputs and blends it with the first one. The inputs are taken from the
// voice's own entries, without the look at voice 0 that Pick does in other modules.
void RingModulator::RenderVoice(int32_t v)
{
    const SignalPort* a = inputA[v];
    if (outputUses <= 0 || !a || !a->data) {
        if (written[v])
            Zero(buffers[v], length);
        written[v] = 0;
        return;
    }
    written[v] = 1;
    float* out = outputs[v].data;
    Tessaly::MoveHistory(out, history, block);
    const SignalPort* b = inputB[v] && inputB[v]->data ? inputB[v] : nullptr;
    const float g = gainA, m = mix;
    // Without a second input there is nothing to multiply by, and the first passes through with
    // its gain whatever the mix is.
    if (!b) {
        for (int32_t j = 0; j < block; ++j)
            out[j] = Tessaly::FrameValue(a, j) * g;
        return;
    }
    if (!oversample) {
        for (int32_t j = 0; j < block; ++j) {
            const float x = Tessaly::FrameValue(a, j) * g;
            // With mix 0.5, x 0.5 and a second input of -0.4 the product part is -0.1 and the
            // direct part 0.25, together 0.15.
            out[j] = x * Tessaly::FrameValue(b, j) * m + (1.0f - m) * x;
        }
        return;
    }
    // A product contains sum frequencies up to twice as high as its inputs. Multiplying at double
    // rate and filtering before the rate is halved keeps them from folding back into the audible
    // range. The mix is applied to the second input, so the product already carries it.
    for (int32_t j = 0; j < block; ++j) {
        const float x = Tessaly::FrameValue(a, j) * g;
        float ua[2], ub[2];
        Legacy::Upsample2x(upA[v], x, ua);
        Legacy::Upsample2x(upB[v], Tessaly::FrameValue(b, j) * m, ub);
        out[j] = Downsample2x(down[v], ua[0] * ub[0], ua[1] * ub[1]) + (1.0f - m) * x;
    }
}

void RingModulator::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                Zero(buffers[v], length);
                written[v] = 0;
            }
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        if (gateState[v] == Tessaly::kGateSounding) {
            RenderVoice(v);
        } else if (written[v]) {
            // A voice that has stopped is cleared once; the written flag spares the work in the
            // blocks that follow.
            Zero(buffers[v], length);
            written[v] = 0;
        }
    }
}

// ---- EnvelopeFollower -------------------------------------------------------

int32_t EnvelopeFollower::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SetupPort(outputs[v], buffers[v], history, block, 1, 0);
        gateState[v] = Tessaly::kGateSilent;
        written[v] = 1;
        y[v] = 0.0f;
        input[v] = nullptr;
    }
    uses = inUse = wasInUse = outputUses = 0;
    time = 20.0f;
    coefficient = 1.0f; // no smoothing before the first setting
    fast = 0;
    // The rate goes back to 44.1 kHz here, so the real one has to be set after Prepare, as
    // ZephonModules does.
    sampleRate = 44100.0f;
    // The unit of time is a hundredth of a second, 441 samples, so a setting of 20 stands for 200
    // ms.
    timeUnit = 441.0f;
    samplePeriod = 1.0f / sampleRate;
    return 0;
}

void EnvelopeFollower::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
}

void EnvelopeFollower::SetSampleRate(float rate)
{
    // A coefficient of exactly 1 means that no time has been set, and it stays 1 at the new rate.
    // A time of 0 also gives 1, which is right for any rate.
    const bool set = coefficient != 1.0f;
    sampleRate = rate;
    timeUnit = rate * 0.01f;
    samplePeriod = 1.0f / rate;
    if (set)
        coefficient = OnePole(time, timeUnit);
}

void EnvelopeFollower::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v) {
        gateState[v] = Tessaly::kGateSilent;
        Zero(buffers[v], length);
        y[v] = 0.0f;
    }
}

void EnvelopeFollower::SetGate(int32_t voice, int32_t state)
{
    gateState[ClampInt(voice, 0, voiceCount - 1)] = state;
}

void EnvelopeFollower::SetTime(float t)
{
    time = t;
    coefficient = OnePole(t, timeUnit);
    // Below 10, which is 100 ms, the output's constant flag follows the input; slower settings are
    // reported as constant.
    fast = t < 10.0f ? 1 : 0;
}

void EnvelopeFollower::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                Zero(buffers[v], length);
                y[v] = 0.0f;
            }
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        if (gateState[v] == Tessaly::kGateSounding && outputUses > 0) {
            written[v] = 1;
            float* out = outputs[v].data;
            Tessaly::MoveHistory(out, history, block);
            const SignalPort* in = Pick(input, v);
            if (!in || !in->data)
                continue;
            // A slow follower barely moves within a block; readers may take
            // its first value. The block itself is always written in full.
            outputs[v].constant = fast ? in->constant : 1;
            float yv = y[v];
            const float k = coefficient;
            for (int32_t j = 0; j < block; ++j) {
                // The absolute value is smoothed by one pole: a steady sine of amplitude 1 settles
                // near its mean of 0.64, not at its peak.
                yv += (std::fabs(Tessaly::FrameValue(in, j)) - yv) * k;
                out[j] = yv;
            }
            y[v] = yv;
        } else {
            if (written[v])
                Zero(buffers[v], length);
            written[v] = 0;
            // The level is dropped when the voice stops. A voice that still sounds but has no
            // reader keeps it and goes on from there.
            if (gateState[v] != Tessaly::kGateSounding)
                y[v] = 0.0f;
        }
    }
}

// ---- CurveLfo ---------------------------------------------------------------

int32_t CurveLfo::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    table = Tessaly::AllocateSamples(kPoints);
    if (!table) {
        Free();
        return 1;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SetupPort(outputs[v], buffers[v], history, block, 1, 0);
        gateState[v] = Tessaly::kGateSilent;
        written[v] = 1;
        modulation[v] = nullptr;
        lastPosition[v] = y[v] = 0.0f;
    }
    // No curve is loaded yet; until SetCurve is called the output aims at 0.
    curveSet.store(0, std::memory_order_relaxed);
    // Provisional sizes: ProcessBlock replaces them by the table's own as soon as a curve is
    // there.
    n = 100;
    half = 50;
    quarter = 25;
    threeQuarters = 75;
    amount = 1.0f;
    rate = 0.1f;
    phase = display = 0.0f;
    smoothing = 0.0f;
    uses = inUse = wasInUse = outputUses = 0;
    SetSampleRate(sampleRate);
    return 0;
}

void CurveLfo::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
    // Marks the curve as missing before the table is released, so the flag does not vouch for
    // memory that has gone.
    curveSet.store(0, std::memory_order_relaxed);
    Tessaly::FreeSamples(table);
}

// The smoothing coefficient is left as it is and follows the new rate at the next SetParams.
void CurveLfo::SetSampleRate(float r)
{
    sampleRate = r;
    timeUnit = r * 0.01f;
    samplePeriod = 1.0f / r;
    // The phase steps by the block's real duration, so the rate holds at
    // every sample rate.
    blockSeconds = static_cast<float>(block) / r;
}

void CurveLfo::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
    for (int32_t v = voiceCount; v < kVoices; ++v) {
        gateState[v] = Tessaly::kGateSilent;
        Zero(buffers[v], length);
    }
}

void CurveLfo::SetGate(int32_t voice, int32_t state)
{
    gateState[ClampInt(voice, 0, voiceCount - 1)] = state;
}

void CurveLfo::SetCurve(const float* points)
{
    if (!table || !points)
        return;
    // Copies kPoints values, so the caller's array must be that long and may go afterwards. The
    // store with release order after the copy makes sure that a block that reads the flag as 1
    // also sees these points.
    std::memcpy(table, points, sizeof(float) * kPoints);
    curveSet.store(1, std::memory_order_release);
}

void CurveLfo::SetParams(float modulationAmount, float smoothingSetting, float rateSetting, int32_t sync,
                         float tempo, int32_t ratio)
{
    rate = sync ? TempoRate(tempo, ratio) : rateSetting;
    // The setting counts hundredths of a second, as timeUnit does; 0 turns the smoothing off.
    smoothing = OnePole(smoothingSetting, timeUnit);
    amount = modulationAmount;
}

void CurveLfo::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                Zero(buffers[v], length);
                y[v] = 0.0f;
            }
        }
        return;
    }
    const bool haveCurve = curveSet.load(std::memory_order_acquire) != 0;
    // Positions run from 0 to kPoints - 1, which leaves one more point for the interpolation to
    // read to the right of any position below the end.
    if (haveCurve && n != kPoints - 1) {
        n = kPoints - 1;
        half = n / 2;
        quarter = n / 4;
        threeQuarters = 3 * n / 4;
    }
    const float length_ = static_cast<float>(n);
    // At rate 0 the position rests in the middle. With amount 1, a modulation from -1 to 1 then
    // sweeps the whole curve, which makes the module a waveshaper for its input.
    if (rate == 0.0f) {
        phase = static_cast<float>(half);
    } else {
        // One block's share of the table: with 100 steps, rate 5 and 44 samples at 44.1 kHz the
        // position moves by 0.5. The loops below wrap it into the range from 0 up to, but not
        // including, the end.
        phase += length_ * blockSeconds * rate;
        while (phase >= length_)
            phase -= length_;
        while (phase < 0.0f) // a negative rate runs backwards
            phase += length_;
    }
    float direction = 0.0f;
    for (int32_t v = 0; v < voiceCount; ++v) {
        if (gateState[v] != Tessaly::kGateSounding) {
            if (written[v]) {
                Zero(buffers[v], length);
                written[v] = 0;
            }
            y[v] = 0.0f;
            continue;
        }
        if (outputUses <= 0) {
            if (written[v])
                Zero(buffers[v], length);
            written[v] = 0;
            // The voice sounds but nobody reads it: its smoothed value is kept, while a stopped
            // voice loses it above.
            continue;
        }
        written[v] = 1;
        float* out = outputs[v].data;
        Tessaly::MoveHistory(out, history, block);
        float x = phase;
        const SignalPort* m = Pick(modulation, v);
        if (!m || !m->data) {
            // Without modulation there is no movement to compare, so the direction shown depends
            // on the rate alone: 1 up to 7 and 0 above.
            direction = rate <= 7.0f ? 1.0f : 0.0f;
        } else {
            // The modulation moves the position by up to half the table in either direction for an
            // amount of 1; it can leave the table and is wrapped further down.
            x = amount * m->data[0] * static_cast<float>(half) + phase;
            const float x0 = lastPosition[v];
            // A jump from the last quarter to the first is the wrap of a forward movement and not
            // a step back, and the other way round. An unchanged position leaves the direction as
            // it was.
            if (x < quarter && x0 > threeQuarters)
                direction = 1.0f;
            else if (x > threeQuarters && x0 < quarter)
                direction = -1.0f;
            else if (x > x0)
                direction = 1.0f;
            else if (x < x0)
                direction = -1.0f;
            lastPosition[v] = x;
        }
        if (!(x == x)) // a NaN modulation reads the start
            x = 0.0f;
        if (x >= length_ || x < 0.0f) {
            // fmod keeps the sign, so a negative rest is lifted by one length. If rounding makes
            // the sum equal to the length, the position becomes 0; without that the interpolation
            // would read past the table.
            x = std::fmod(x, length_);
            if (x < 0.0f)
                x += length_;
            if (x >= length_)
                x = 0.0f;
        }
        // Packs two facts into one number for display: a quarter of the way and moving forward
        // gives -0.5 + 100 = 99.5. The last sounding voice with a reader leaves its value here.
        display = 2.0f * x / length_ - 1.0f + 100.0f * direction;
        float c = 0.0f;
        if (haveCurve) {
            const int32_t i = static_cast<int32_t>(x);
            const float u = x - static_cast<float>(i);
            c = u == 0.0f ? table[i] : (1.0f - u) * table[i] + u * table[i + 1];
        }
        float yv = y[v];
        for (int32_t j = 0; j < block; ++j) {
            yv += (c - yv) * smoothing;
            out[j] = yv;
        }
        y[v] = yv;
        outputs[v].constant = Uniform(out, block) ? 1 : 0;
    }
}

// ---- ZephonDelay ------------------------------------------------------------

namespace {

// Stops feedback and smoothing from running on in tiny values that are slow to compute; anything
// under 1e-37 becomes 0.
float FlushTiny(float x)
{
    return std::fabs(x) < 1e-37f ? 0.0f : x;
}

// Sizes a line, trying its allocation once more when the first fails.
bool SizeLine(Legacy::DelayLine& line, float ms, float rate, int32_t mode)
{
    // The longest time and the read mode are set before SetSampleRate is called, which sizes the
    // line.
    line.maximumMs = ms;
    line.mode = mode;
    if (line.SetSampleRate(rate) && line.buffer)
        return true;
    return line.SetSampleRate(rate) && line.buffer;
}

} // namespace

int32_t ZephonDelay::Prepare()
{
    Free();
    // Values and targets start equal, so nothing glides until SetParams gives new targets.
    wet = wetTarget = 1.0f;
    for (int32_t k = 0; k < 2; ++k) {
        feedback[k] = feedbackTarget[k] = 1.0f;
        time[k] = timeTarget[k] = 1000.0f;
    }
    return SetSampleRate(44100.0f);
}

void ZephonDelay::Free()
{
    for (Legacy::DelayLine& l : lines)
        l.Release();
}

int32_t ZephonDelay::SetSampleRate(float rate)
{
    sampleRate = rate;
    // A time constant of 3 microseconds is a fraction of a sample: the coefficient is above 0.999
    // at 44.1 kHz, so wet level and feedback arrive within a few samples.
    smoothing = 1.0f - std::exp(-1.0f / (rate * 3e-6f));
    // Both lines are sized even if the first fails; the result is 1 if either of them has no
    // memory.
    int32_t failed = 0;
    for (Legacy::DelayLine& l : lines)
        if (!SizeLine(l, kLongestMs, rate, Legacy::kDelayReadNone))
            failed = 1;
    return failed;
}

void ZephonDelay::Clear()
{
    for (Legacy::DelayLine& l : lines)
        l.Clear();
}

void ZephonDelay::SetParams(float timeLeft, int32_t ratioLeft, float feedbackLeft, int32_t ratioRight,
                            float timeRight, float feedbackRight, int32_t sync, float tempo, float wetLevel)
{
    wetTarget = wetLevel;
    const float asked[2] = {feedbackLeft > 0.99f ? 0.99f : feedbackLeft, feedbackRight > 0.99f ? 0.99f : feedbackRight};
    float t[2] = {timeLeft, timeRight};
    if (sync && tempo != 0.0f) {
        // At tempo 120 a beat lasts 500 ms: ratio -2 gives 250 ms and ratio 3 gives 1500 ms. Ratio
        // 8 would give 4000 ms and is cut to 3000 below. A tempo of 0 leaves the plain times in
        // force.
        const float beat = 60000.0f / tempo;
        const int32_t ratios[2] = {ratioLeft, ratioRight};
        for (int32_t k = 0; k < 2; ++k)
            t[k] = ratios[k] < 0 ? beat / static_cast<float>(-ratios[k]) : static_cast<float>(ratios[k]) * beat;
    }
    for (int32_t k = 0; k < 2; ++k) {
        float v = t[k] > 3000.0f ? 3000.0f : t[k];
        // Negative times and NaN become 0.
        timeTarget[k] = v >= 0.0f ? v : 0.0f;
        // Each line feeds itself back: its gain is held under the gain that
        // loses 8 dB a second at the line's time, so the echoes die away at
        // the top of the knob too (0.99 at three seconds held for minutes).
        feedbackTarget[k] = std::copysign(dsp::DecayingFeedback(std::fabs(asked[k]), timeTarget[k] * 0.001f), asked[k]);
    }
}

// Handles one stereo sample and adds the echoes to left and right, which therefore must already
// hold the dry sound or zeros. The lines do not feed each other.
void ZephonDelay::Step(float xl, float xr, float& left, float& right)
{
    if (!settled_) {
        wet = FlushTiny(wet - (wet - wetTarget) * smoothing);
        for (int32_t k = 0; k < 2; ++k)
            feedback[k] = FlushTiny(feedback[k] - (feedback[k] - feedbackTarget[k]) * smoothing);
    }
    float read[2];
    const float in[2] = {xl, xr};
    for (int32_t k = 0; k < 2; ++k) {
        // The time glides by a ten-thousandth of the distance per sample, about 0.23 s at 44.1
        // kHz, which bends the pitch of the echoes instead of cutting them.
        time[k] += (timeTarget[k] - time[k]) * 1e-4f;
        // The line is read before the new sample is written, since what was read is part of what
        // goes in.
        read[k] = lines[k].Read(time[k]);
        lines[k].Write(FlushTiny(read[k] * feedback[k] + in[k]));
    }
    left += read[0] * wet;
    right += read[1] * wet;
}

void ZephonDelay::ProcessMono(const float* in, float* left, float* right, int32_t frames)
{
    // Checked once per block: if wet level and feedback are within 0.0001 of their targets they
    // are set to them, and Step leaves out their smoothing. The delay time is not part of the test
    // and keeps gliding.
    settled_ = std::fabs(wet - wetTarget) <= 1e-4f && std::fabs(feedback[0] - feedbackTarget[0]) <= 1e-4f &&
               std::fabs(feedback[1] - feedbackTarget[1]) <= 1e-4f;
    if (settled_) {
        wet = wetTarget;
        feedback[0] = feedbackTarget[0];
        feedback[1] = feedbackTarget[1];
    }
    for (int32_t j = 0; j < frames; ++j) {
        const float x = in[j];
        Step(x, x, left[j], right[j]);
    }
}

void ZephonDelay::ProcessStereo(const float* inLeft, const float* inRight, float* left, float* right,
                                int32_t frames)
{
    settled_ = std::fabs(wet - wetTarget) <= 1e-4f && std::fabs(feedback[0] - feedbackTarget[0]) <= 1e-4f &&
               std::fabs(feedback[1] - feedbackTarget[1]) <= 1e-4f;
    if (settled_) {
        wet = wetTarget;
        feedback[0] = feedbackTarget[0];
        feedback[1] = feedbackTarget[1];
    }
    for (int32_t j = 0; j < frames; ++j) {
        const float xl = inLeft[j], xr = inRight[j]; // the outputs may be the inputs
        Step(xl, xr, left[j], right[j]);
    }
}

// ---- StereoChorus -----------------------------------------------------------

int32_t StereoChorus::Prepare(float rate, int32_t blockLength)
{
    Free();
    block = blockLength;
    wet = wetTarget = 1.0f;
    baseDelay = 5.0f;
    baseDelayTarget = 0.0f;
    depth = 0.5f;
    depthTarget = 0.0f;
    spread = 0.1f;
    factor = 1.0f;
    offsetLeft = offsetRight = 0.0f;
    Legacy::ChorusLfo::Setup setup;
    setup.sampleRate = rate;
    setup.scale = 1;
    // A result other than 0 means failure; Free then gives back whatever one of the oscillators
    // had taken.
    if (modulationLfo.Prepare(setup) || spreadLfo.Prepare(setup)) {
        Free();
        return 1;
    }
    modulationLfo.rate = spreadLfo.rate = 0.015f;
    return SetSampleRate(rate);
}

void StereoChorus::Free()
{
    for (Legacy::DelayLine& l : lines)
        l.Release();
    modulationLfo.Release();
    spreadLfo.Release();
}

int32_t StereoChorus::SetSampleRate(float rate)
{
    sampleRate = rate;
    // A constant of 0.3 ms, about 13 samples at 44.1 kHz, so the coefficient is near 0.07.
    smoothing = 1.0f - std::exp(-1.0f / (rate * 3e-4f));
    modulationLfo.SetSampleRate(rate);
    spreadLfo.SetSampleRate(rate);
    int32_t failed = 0;
    for (Legacy::DelayLine& l : lines)
        if (!SizeLine(l, kLongestMs, rate, Legacy::kDelayReadThreePoint))
            failed = 1;
    return failed;
}

void StereoChorus::Clear()
{
    for (Legacy::DelayLine& l : lines)
        l.Clear();
}

void StereoChorus::SetParams(float rate, float depthValue, float spreadRate, float spreadValue, float baseDelayMs,
                             float wetLevel)
{
    wetTarget = wetLevel;
    baseDelayTarget = baseDelayMs;
    depthTarget = depthValue > 1.0f ? 1.0f : depthValue;
    // The oscillator rates are kept above zero; the negated choice also replaces a NaN.
    modulationLfo.rate = rate >= 1e-6f ? rate : 1e-6f;
    spreadLfo.rate = spreadRate >= 1e-6f ? spreadRate : 1e-6f;
    spread = 0.25f * spreadValue;
}

void StereoChorus::Process(const float* in, float* left, float* right, int32_t frames)
{
    const float a = smoothing;
    for (int32_t j = 0; j < frames; ++j) {
        // Adding and taking away 1e-25 rounds much smaller amounts to zero, so the smoothed values
        // do not decay into denormals.
        wet = (wet - (wet - wetTarget) * a + 1e-25f) - 1e-25f;
        depth = (depth - (depth - depthTarget) * a + 1e-25f) - 1e-25f;
        baseDelay = (baseDelay - (baseDelay - baseDelayTarget) * a + 1e-25f) - 1e-25f;
        const float x = FlushTiny(in[j]);
        // Both lines get the same input; stereo comes from reading them at different times.
        lines[0].Write(x);
        lines[1].Write(x);
        // The factor and the offsets were computed at the end of the previous sample, so the
        // modulation acts one sample late. Rest has to leave them in the same state.
        const float l = lines[0].Read(factor * baseDelay + offsetLeft);
        const float r = lines[1].Read(factor * baseDelay + offsetRight);
        const float s1 = modulationLfo.Advance();
        factor = modulationLfo.Exp(s1 * depth);
        left[j] += l * wet;
        right[j] += r * wet;
        const float s2 = spreadLfo.Advance();
        const float J = 50.0f * spread;
        // The offsets move in opposite directions: with spread 0.0625, J is 3.125, and s2 at 0.5
        // gives 4.7 ms left and 1.6 ms right. They lie between 0 and 2 * J while s2 stays within
        // -1 and 1.
        offsetLeft = (1.0f + s2) * J;
        offsetRight = (1.0f - s2) * J;
    }
}

// Does what Process does to the state for a block of zeros, without reading the lines or touching
// an output. It fits only while the lines hold nothing audible, as their tail would be lost. A
// change to the smoothing or the offsets in Process must be made here too.
void StereoChorus::Rest(int32_t frames)
{
    if (frames <= 0)
        return;
    const float a = smoothing;
    const float x = FlushTiny(0.0f);
    for (int32_t j = 0; j < frames; ++j) {
        wet = (wet - (wet - wetTarget) * a + 1e-25f) - 1e-25f;
        depth = (depth - (depth - depthTarget) * a + 1e-25f) - 1e-25f;
        baseDelay = (baseDelay - (baseDelay - baseDelayTarget) * a + 1e-25f) - 1e-25f;
        lines[0].Write(x);
        lines[1].Write(x);
    }
    // Only the last sample's modulation is read by the next block.
    factor = modulationLfo.Exp(modulationLfo.AdvanceBy(frames) * depth);
    const float s2 = spreadLfo.AdvanceBy(frames);
    const float J = 50.0f * spread;
    offsetLeft = (1.0f + s2) * J;
    offsetRight = (1.0f - s2) * J;
}

// ---- SpringReverb -----------------------------------------------------------

int32_t SpringReverb::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    // Prepare assumes 44.1 kHz; the real rate and then SetMode must follow before the delays are
    // right.
    sampleRate = 44100.0f;
    samplesPerMs = 44.1f;
    samplePeriod = 1.0f / sampleRate;
    leftBuffer = Tessaly::AllocateSamples(length);
    rightBuffer = Tessaly::AllocateSamples(length);
    tanks[0] = Tessaly::AllocateSamples(kTank);
    tanks[1] = Tessaly::AllocateSamples(kTank);
    input = Tessaly::AllocateSamples(kInput);
    if (!leftBuffer || !rightBuffer || !tanks[0] || !tanks[1] || !input) {
        Free();
        return 1;
    }
    SetupPort(left, leftBuffer, history, block, 0, 1);
    SetupPort(right, rightBuffer, history, block, 0, 1);
    tankMs = static_cast<float>(kTank) / samplesPerMs;
    inputMs = static_cast<float>(kInput) / samplesPerMs;
    active = wasActive = uses = heldLeft = heldRight = 0;
    mode = 0;
    // Until SetMode has filled in the delays and filters, Process writes silence.
    configured = 0;
    letGo = 0;
    tankWrite = inputWrite = 0;
    for (int32_t& d : denormals)
        d = 0;
    x1 = x2 = y1 = y2 = 0.0f;
    ty1[0] = ty1[1] = ty2[0] = ty2[1] = 0.0f;
    return 0;
}

void SpringReverb::Free()
{
    Tessaly::FreeSamples(leftBuffer);
    Tessaly::FreeSamples(rightBuffer);
    Tessaly::FreeSamples(tanks[0]);
    Tessaly::FreeSamples(tanks[1]);
    Tessaly::FreeSamples(input);
    left.data = right.data = nullptr;
    configured = 0;
}

void SpringReverb::SetSampleRate(float rate)
{
    // Sample counts and coefficients follow at the next SetMode.
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    samplePeriod = 1.0f / rate;
}

int32_t SpringReverb::Samples(float ms, float limitMs) const
{
    return static_cast<int32_t>(std::fmin(ms, limitMs) * samplesPerMs + 0.5f);
}

void SpringReverb::SetMode(int32_t m)
{
    // Mode 6 is the one with settings here; any other leaves the present settings untouched.
    if (m != 6 || !tanks[0])
        return;
    mode = m;
    tankMs = static_cast<float>(kTank) / samplesPerMs;
    inputMs = static_cast<float>(kInput) / samplesPerMs;
    // Each pair holds a time in milliseconds and a gain for an echo taken from the input ring.
    static constexpr float kEchoes[3][2] = {{2.8f, 0.1f}, {5.8f, 0.15f}, {9.3f, 0.2f}};
    for (int32_t k = 0; k < 3; ++k) {
        echoes[k] = Allpass{};
        echoes[k].bMs = kEchoes[k][0];
        echoes[k].b = Samples(kEchoes[k][0], inputMs);
        echoes[k].g = kEchoes[k][1];
    }
    preDelay = Samples(10.1f, inputMs);
    // Each row holds the near tap, the far tap and the gain of one allpass. The two tanks differ
    // slightly in their times, so left and right do not sound alike although they get the same
    // input.
    static constexpr float kAllpass[2][8][3] = {
        {{0.6f, 18.3f, 0.1f},
         {0.7f, 4.1f, 0.2f},
         {4.9f, 7.8f, 0.1f},
         {8.9f, 16.8f, 0.1f},
         {18.1f, 80.1f, 0.5f},
         {19.7f, 31.5f, 0.1f},
         {41.8f, 59.5f, 0.1f},
         {61.8f, 79.5f, 0.2f}},
        {{0.7f, 18.1f, 0.1f},
         {0.8f, 4.3f, 0.2f},
         {4.9f, 7.5f, 0.1f},
         {7.9f, 16.5f, 0.1f},
         {17.1f, 81.1f, 0.5f},
         {18.7f, 30.7f, 0.1f},
         {42.3f, 58.9f, 0.1f},
         {59.3f, 80.9f, 0.2f}}};
    static constexpr float kFeedbackMs[2] = {125.7f, 126.7f};
    static constexpr float kTaps[2][2][2] = {{{20.1f, 0.7f}, {79.3f, 0.2f}}, {{21.3f, 0.7f}, {80.1f, 0.2f}}};
    for (int32_t t = 0; t < 2; ++t) {
        for (int32_t k = 0; k < 8; ++k) {
            Allpass& a = allpasses[t][k];
            a.aMs = kAllpass[t][k][0];
            a.bMs = kAllpass[t][k][1];
            a.a = Samples(a.aMs, tankMs);
            a.b = Samples(a.bMs, tankMs);
            a.g = kAllpass[t][k][2];
        }
        feedbackTap[t] = static_cast<int32_t>(samplesPerMs * kFeedbackMs[t] + 0.5f);
        for (int32_t k = 0; k < 2; ++k) {
            outputTaps[t][k].delay = Samples(kTaps[t][k][0], tankMs);
            outputTaps[t][k].gain = kTaps[t][k][1];
        }
        ty1[t] = ty2[t] = 0.0f;
    }
    allpassCount = 8;
    // Filter in the tank's feedback path. For slow signals its gain is 0.66544 / (1 - 0.05 +
    // 0.000625) = 0.70, so each trip round the loop comes back weaker and the tail dies away.
    fa = 0.05f;
    fq = 0.000625f;
    fh = 0.66543746f;
    // Bilinear transform of a second-order filter, with u as half a sample period. The poles lie
    // at the root of 12380432, 3519 radians a second or 560 Hz, the zeros at twice that. Dividing
    // by na0 makes a0 equal to 1. Low frequencies pass with a gain of about 0.71, the top of the
    // band with 0.18.
    const double u = 0.5 * double(samplePeriod);
    const double A = std::pow(10.0, 0.75);
    const double nb0 = 1.0 + 49521730.0 * u * u;
    const double nb1 = 2.0 * (49521730.0 * u * u - 1.0);
    const double na0 = A * (1.0 + 703.71674 * u + 12380432.0 * u * u);
    const double na1 = 2.0 * A * (12380432.0 * u * u - 1.0);
    const double na2 = A * (1.0 - 703.71674 * u + 12380432.0 * u * u);
    b0 = b2 = static_cast<float>(nb0 / na0);
    b1 = static_cast<float>(nb1 / na0);
    a0 = 1.0f;
    a1 = static_cast<float>(na1 / na0);
    a2 = static_cast<float>(na2 / na0);
    x1 = x2 = y1 = y2 = 0.0f;
    configured = 1;
}

void SpringReverb::Silence()
{
    Zero(leftBuffer, length);
    Zero(rightBuffer, length);
    Zero(input, kInput);
    Zero(tanks[0], kTank);
    Zero(tanks[1], kTank);
    for (int32_t& d : denormals)
        d = 0;
    // The ring has just been emptied, so it counts as quiet over its full length.
    inputQuiet = kInput;
    x1 = x2 = y1 = y2 = 0.0f;
    ty1[0] = ty1[1] = ty2[0] = ty2[1] = 0.0f;
}

void SpringReverb::Clear()
{
    if (!tanks[0])
        return;
    Silence();
    tankWrite = inputWrite = 0;
    letGo = 0;
}

// Empties the memories but leaves the write positions and the counts of tiny samples. The flag
// records that everything is zero, which lets Process answer silent input without running the
// tanks. A second call does nothing until sound or Clear has reset the flag.
void SpringReverb::LetGo()
{
    if (!tanks[0] || letGo)
        return;
    // The counts of tiny samples go on where they stood.
    int32_t counts[3];
    std::memcpy(counts, denormals, sizeof(counts));
    Silence();
    std::memcpy(denormals, counts, sizeof(counts));
    letGo = 1;
}

void SpringReverb::Take()
{
    ++uses;
    // wasActive stays set when the last user leaves, so Process empties the memories once before
    // it rests.
    active = wasActive = 1;
}

void SpringReverb::Release()
{
    // An extra release cannot take the count below zero.
    if (uses > 0)
        --uses;
    if (uses == 0)
        active = 0;
}

void SpringReverb::Process(const float* in)
{
    if (!tanks[0])
        return;
    if (!active) {
        if (wasActive) {
            wasActive = 0;
            Silence();
        }
        return;
    }
    float* outL = left.data;
    float* outR = right.data;
    Tessaly::MoveHistory(outL, history, block);
    Tessaly::MoveHistory(outR, history, block);
    if (!configured) {
        std::memset(outL, 0, sizeof(float) * static_cast<size_t>(block));
        std::memset(outR, 0, sizeof(float) * static_cast<size_t>(block));
        return;
    }
    if (letGo) {
        bool silent = true;
        // Stops at the first sample that is not tiny; the flag is then dropped and the whole block
        // goes through the full path.
        for (int32_t j = 0; j < block && silent; ++j)
            silent = FlushTiny(in[j]) == 0.0f;
        if (silent) {
            // Zeros through emptied memories leave every cell zero: only the
            // write positions and the counts of the zeros move on (each count
            // starts again past a thousand).
            std::memset(outL, 0, sizeof(float) * static_cast<size_t>(block));
            std::memset(outR, 0, sizeof(float) * static_cast<size_t>(block));
            // The full path counts from 0 to 1000 and then starts again, a cycle of 1001, so the
            // remainder lands on the same count as sample by sample.
            for (int32_t& d : denormals)
                d = (d + block) % 1001;
            inputQuiet = std::min(inputQuiet + block, kInput);
            tankOut[0] = tankOut[1] = 0.0f;
            // The write positions are wrapped by a mask, which requires ring lengths that are
            // powers of two.
            tankWrite = (tankWrite + block) & kTankMask;
            inputWrite = (inputWrite + block) & kInputMask;
            return;
        }
        letGo = 0;
    }
    constexpr float kTiny = 1e-25f;
    for (int32_t j = 0; j < block; ++j) {
        const float x = FlushTiny(in[j]);
        // Input section.
        const int32_t w = inputWrite;
        // The raw sample is stored first and replaced by the filtered one below. Echoes and
        // pre-delay therefore read filtered sound from earlier samples, and the echoes feed on
        // their own output.
        input[w] = x;
        float b = input[w];
        for (const Allpass& e : echoes)
            b = (b + e.g * input[(w - e.b) & kInputMask] + kTiny) - kTiny;
        // The first step applies the zeros and the second the poles; the tiny constant clears
        // rests that would become denormals.
        float y = (b0 * b + b1 * x1 + b2 * x2 + kTiny) - kTiny;
        y = (y - a1 * y1 - a2 * y2 + kTiny) - kTiny;
        x2 = x1;
        x1 = b;
        y2 = y1;
        y1 = y;
        input[w] = y;
        // Counts quiet samples in a row up to the ring's length. Only then is it known that
        // nothing in the ring is still on its way to the pre-delay tap.
        inputQuiet = std::fabs(y) < 1e-30f && std::fabs(b) < 1e-30f ? std::min(inputQuiet + 1, kInput) : 0;
        float d = input[(w - preDelay) & kInputMask];
        if (std::fabs(d) < 1e-37f) {
            d = 0.0f;
            // Counts tiny samples, not necessarily in a row, because a louder one does not reset
            // it. The costly emptying is thus considered about once in a thousand tiny samples.
            if (++denormals[2] > 1000) {
                denormals[2] = 0;
                // Only a ring that holds nothing but tiny values is emptied:
                // a sound on its way through the pre-delay is kept.
                if (y1 != 0.0f && inputQuiet >= kInput) {
                    Zero(input, kInput);
                    x1 = x2 = y1 = y2 = 0.0f;
                }
            }
        }
        // Tanks.
        const int32_t tw = tankWrite;
        float outs[2];
        for (int32_t t = 0; t < 2; ++t) {
            float* T = tanks[t];
            T[tw] = d;
            // The allpasses work inside the ring itself: each takes the cells at its two distances
            // and writes them back changed. With gain 0.5, a 1 in the far cell and 0 in the near
            // one become 1 and 0.5, so part of the sound moves ahead and the echoes grow denser.
            for (int32_t k = 0; k < allpassCount; ++k) {
                const Allpass& a = allpasses[t][k];
                const int32_t ia = (tw - a.a) & kTankMask, ib = (tw - a.b) & kTankMask;
                const float r = T[ia];
                const float v = T[ib] - a.g * r;
                T[ia] = a.g * v + r;
                T[ib] = v;
            }
            // Takes the sound from one loop length ago, about 126 ms, filters it and adds it to
            // the newest cell, which closes the loop.
            const float o = fh * T[(tw - feedbackTap[t]) & kTankMask] + fa * ty1[t] - fq * ty2[t];
            ty2[t] = ty1[t];
            ty1[t] = o;
            T[tw] += o;
            float sum = 0.0f;
            for (const Tap& tap : outputTaps[t])
                sum += tap.gain * T[(tw - tap.delay) & kTankMask];
            tankOut[t] = sum;
            // The output is the sum of the taps plus the pre-delayed input itself; tankOut keeps
            // the taps alone.
            float s = sum + d;
            if (std::fabs(s) < 1e-37f) {
                s = 0.0f;
                if (++denormals[t] > 1000) {
                    denormals[t] = 0;
                    // With the output tiny but the filter still holding a rest, the tank is
                    // emptied, which ends a decay that would otherwise continue in inaudible
                    // numbers.
                    if (ty1[t] != 0.0f) {
                        Zero(T, kTank);
                        ty1[t] = ty2[t] = 0.0f;
                    }
                }
            }
            outs[t] = s;
        }
        outL[j] = outs[0];
        outR[j] = outs[1];
        tankWrite = (tankWrite + 1) & kTankMask;
        inputWrite = (inputWrite + 1) & kInputMask;
    }
}

// ---- SequencerModule --------------------------------------------------------

int32_t SequencerModule::Prepare(const ModuleInit& setup)
{
    Free();
    voiceCount = LimitVoices(setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    for (int32_t k = 0; k < kOutputs; ++k) {
        // The quantized pitches carry a transposition per voice and need separate ports. The other
        // outputs are alike for all voices and are written to voice 0's buffer alone.
        const int32_t shared = (k == kPitch1 || k == kPitch2) ? 0 : 1;
        for (int32_t v = 0; v < kVoices; ++v) {
            buffers[k][v] = Tessaly::AllocateSamples(length);
            if (!buffers[k][v]) {
                Free();
                return 1;
            }
            SetupPort(outputs[k][v], buffers[k][v], history, block, 1, shared);
        }
        outputUses[k] = written[k] = 0;
    }
    for (int32_t i = 0; i < kInputs; ++i)
        for (int32_t v = 0; v < kVoices; ++v)
            inputs[i][v] = nullptr;
    inUse = wasInUse = uses = running = outputsOn = 0;
    toggleRequest = resetRequest = advanceValue = advance = 0;
    rateCv = 0.0f;
    divisor = 1.0f;
    gateCv = 1.0f;
    basePeriod = 1000.0;
    gateLength = 0.5;
    gate = 0;
    sixteen = 1;
    random = 0;
    // The start must not be 0, since the generator in Advance would stay there.
    randomState = 0.0001;
    randomRate = 1.0f;
    phase = 0.0;
    rate = 1.0;
    step = 0;
    for (int32_t i = 0; i < kSteps; ++i) {
        values[i] = 0.0f;
        types[i] = 1;
    }
    typeTwoMode = 1;
    y1 = y2 = u1 = u2 = 0.0f;
    for (int32_t v = 0; v < kVoices; ++v)
        transposition[v] = pending[v] = 0.0f;
    lastRun = lastStart = lastStop = lastReset = lastClock = 0;
    runMode = 1;
    SetSampleRate(sampleRate);
    return 0;
}

void SequencerModule::Free()
{
    for (int32_t k = 0; k < kOutputs; ++k)
        for (int32_t v = 0; v < kVoices; ++v) {
            Tessaly::FreeSamples(buffers[k][v]);
            outputs[k][v].data = nullptr;
        }
}

void SequencerModule::SetSampleRate(float r)
{
    // The clock follows the real block duration, so a tempo-synchronised
    // sequence stays in time at every sample rate.
    sampleRate = r;
    samplesPerMs = r * 0.001f;
    samplePeriod = 1.0f / r;
    blocksPerSecond = double(r) / double(block);
    blockMs = double(block) * 1000.0 / double(r);
    // A constant of 0.1 ms, a coefficient of about 0.2 at 44.1 kHz, takes the click out of a step
    // between two values.
    glide = 1.0f - std::exp(-1.0f / (samplesPerMs * 0.1f));
}

void SequencerModule::SetVoiceCount(int32_t count)
{
    voiceCount = LimitVoices(count);
}

// Differs from Halt in the gate: it is left high so that the next block still enters the timing
// code and lowers it there.
void SequencerModule::Stop()
{
    running = 0;
    phase = 0.0;
    outputsOn = 0;
    gate = 1; // dropped by the next block
}

// The current step plays first, with its gate up; the position is not reset.
void SequencerModule::Start()
{
    running = 1;
    gate = 1;
    outputsOn = 1;
}

void SequencerModule::Halt()
{
    running = 0;
    phase = 0.0;
    gate = 0;
    outputsOn = 0;
}

// Takes over the waiting transposition as any new step does. The gate goes up even when the
// sequencer stands; the next timing pass lowers it unless an advance is pending.
void SequencerModule::ToFirstStep()
{
    step = 0;
    phase = 0.0;
    gate = 1;
    for (int32_t v = 0; v < kVoices; ++v)
        transposition[v] = pending[v];
}

void SequencerModule::SetStepValue(int32_t index, float value, int32_t keepStep)
{
    if (index < 0 || index >= kSteps)
        return;
    values[index] = value;
    // While stopped, editing a value also selects its step, so the change can be heard, unless the
    // caller asks to keep the step. With two rows of eight, index 11 is step 3 of the second row.
    if (!running && keepStep == 0)
        step = (!sixteen && index >= 8) ? index - 8 : index;
}

void SequencerModule::SetStepType(int32_t index, int32_t type)
{
    if (index >= 0 && index < kSteps)
        types[index] = type;
}

void SequencerModule::SetTiming(const SequencerSettings& s)
{
    if (s.sync) {
        const float r = TempoRate(s.tempo, s.ratio);
        rate = r >= 1e-5f ? r : 1e-5;
    } else {
        rate = s.rate >= 1e-6f ? s.rate : 1e-6;
    }
    // Milliseconds per step: tempo 120 with ratio 4 is 8 steps a second, or 125 ms.
    basePeriod = 1000.0 / rate;
    gateLength = s.gateLength;
    rateCv = s.rateCv;
    const float a = s.rateCv;
    struct Snap {
        float lo, hi, divisor;
    };
    // The rate control multiplies the rate by 64 to the power of the depth. At these depths the
    // result is close to a whole number: 64^(1/6) is 2, 64^0.264 is 3, 64^0.5 is 8. Inside the
    // narrow windows the exact number is stored, so a full control keeps the steps in time with
    // the beat.
    static constexpr Snap kSnaps[6] = {{0.161667f, 0.171667f, 2.0f}, {0.25916f, 0.26916f, 3.0f},
                                       {0.328333f, 0.338333f, 4.0f}, {0.425827f, 0.435827f, 6.0f},
                                       {0.495f, 0.505f, 8.0f},       {0.661667f, 0.671667f, 16.0f}};
    divisor = 1.0f;
    for (const Snap& snap : kSnaps)
        if (a > snap.lo && a < snap.hi)
            divisor = snap.divisor;
    gateCv = s.gateCv;
    sixteen = s.sixteen;
    random = s.random;
    typeTwoMode = s.typeTwoMode;
    runMode = s.runMode;
    // HasType and ProcessBlock read step + 8 when there are two rows, so the step must be below 8
    // as soon as the mode changes.
    if (!sixteen && step >= 8)
        step -= 8;
}

bool SequencerModule::HasType(int32_t type) const
{
    // With sixteen steps there is one row; with eight, a step has the type if either of its two
    // rows has it.
    if (sixteen)
        return types[step] == type;
    return types[step] == type || types[step + 8] == type;
}

void SequencerModule::UpdateInUse()
{
    inUse = uses > 0 ? 1 : 0;
    if (inUse)
        wasInUse = 1;
}

// An input counts as high if its shared port, or any voice's own port, is above 0.1. An empty
// first entry means that no cable is connected.
int32_t SequencerModule::High(int32_t input) const
{
    const SignalPort* const* t = inputs[input];
    if (!t[0])
        return 0;
    if (t[0]->shared)
        return Tessaly::FirstValue(t[0]) > 0.1f ? 1 : 0;
    for (int32_t v = 0; v < voiceCount; ++v)
        if (Tessaly::FirstValue(t[v]) > 0.1f)
            return 1;
    return 0;
}

// Adds up the voices' ports, so several voices push together; a shared port counts once.
float SequencerModule::Sum(int32_t input) const
{
    const SignalPort* const* t = inputs[input];
    if (!t[0])
        return 0.0f;
    if (t[0]->shared)
        return Tessaly::FirstValue(t[0]);
    float sum = 0.0f;
    for (int32_t v = 0; v < voiceCount; ++v)
        sum += Tessaly::FirstValue(t[v]);
    return sum;
}

void SequencerModule::Advance()
{
    for (int32_t v = 0; v < kVoices; ++v)
        transposition[v] = pending[v];
    // The random order comes from a logistic map. From 0.1 it goes to 0.36, which gives step 5 of
    // sixteen or step 3 of eight. The values 0 and 1 are moved aside because both would lead to 0
    // for good.
    if (random) {
        double x = 4.0 * randomRate * randomState * (1.0 - randomState);
        if (x == 0.0)
            x = 1e-11;
        if (x == 1.0)
            x = 0.99999999999;
        randomState = x;
        step = static_cast<int32_t>((sixteen ? 15.0 : 7.0) * x + 0.5);
    } else {
        ++step;
    }
    // Also wraps the normal order back to the start after the last step.
    if (step >= (sixteen ? kSteps : 8) || step < 0)
        step = 0;
}

void SequencerModule::WriteShared(int32_t k, float value)
{
    // An output without a reader is cleared in the first block after it was written and then left
    // alone.
    if (outputUses[k] <= 0) {
        if (written[k]) {
            Zero(buffers[k][0], length);
            written[k] = 0;
        }
        return;
    }
    written[k] = 1;
    float* out = outputs[k][0].data;
    Tessaly::MoveHistory(out, history, block);
    for (int32_t j = 0; j < block; ++j)
        out[j] = value;
}

// The order matters: waiting requests, then the input edges, then the clock, then the special step
// type, and the outputs last, so that they show the step this block arrived at.
void SequencerModule::ProcessBlock()
{
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t k = 0; k < kOutputs; ++k) {
                Zero(buffers[k][0], length);
                written[k] = 0;
            }
        }
        return;
    }
    // Transposition waiting for the next step.
    if (outputUses[kPitch1] + outputUses[kPitch2] <= 0) {
        // Without a reader of a pitch the waiting transposition is dropped. With one, the
        // keyboard's value waits in pending until the next step, so a key pressed during a step
        // does not bend it.
        for (int32_t v = 0; v < kVoices; ++v)
            pending[v] = 0.0f;
    } else if (inputs[kInKeyboard][0]) {
        for (int32_t v = 0; v < voiceCount; ++v)
            pending[v] = Tessaly::FirstValue(Pick(inputs[kInKeyboard], v));
    }
    if (toggleRequest) {
        toggleRequest = 0;
        if (!running)
            Start();
        else
            Halt();
    }
    if (resetRequest) {
        resetRequest = 0;
        ToFirstStep();
    }
    // The stored value asks for an advance in each block while it is set. An edge at the clock
    // input overrides it: a rising clock steps, and a falling one takes the request away for that
    // block.
    advance = advanceValue != 0 ? 1 : 0;
    const int32_t clock = High(kInClock);
    if (clock != lastClock) {
        advance = clock;
        lastClock = clock;
    }
    const int32_t reset = High(kInReset);
    if (reset && !lastReset)
        ToFirstStep();
    lastReset = reset;
    const int32_t run = High(kInRun);
    if (run != lastRun) {
        // In mode 0 a rising edge toggles between running and standing; in other modes the
        // sequencer runs as long as the input is high.
        if (runMode == 0) {
            if (run) {
                if (running)
                    Halt();
                else
                    Start();
            }
        } else if (run) {
            Start();
        } else {
            Halt();
        }
        lastRun = run;
    }
    const int32_t start = High(kInStart);
    if (start && !lastStart)
        Start();
    lastStart = start;
    // Looked at after start, so if both rise in the same block the sequencer ends up halted.
    const int32_t stop = High(kInStop);
    if (stop && !lastStop)
        Halt();
    lastStop = stop;

    // Entered with the gate high even when nothing runs, because the gate still has to be lowered
    // here.
    if (running || advance || gate) {
        double T = basePeriod;
        if (inputs[kInRate][0]) {
            const float c = Sum(kInRate);
            if (c != 0.0f && rateCv != 0.0f) {
                // With rate 2, depth 0.25 and a control of 1 the rate grows by 64^0.25 = 2.83 and
                // a step lasts 177 ms. On one of the stored divisors, a control of 1 or more
                // divides the period exactly instead.
                if (divisor != 1.0f && c >= 1.0f)
                    T = basePeriod / divisor;
                else
                    T = 1000.0 / (rate * std::pow(64.0, double(rateCv) * c));
            }
        }
        double g = gateLength;
        if (inputs[kInGateLength][0]) {
            // A control of 0.6 with depth 1 adds 0.3 to a gate length of 0.5, giving 0.8. The
            // limits keep the gate from filling the step completely or vanishing.
            g = Sum(kInGateLength) * gateCv * 0.5 + gateLength;
            g = g < 0.001 ? 0.001 : (g > 0.999 ? 0.999 : g);
        }
        // The gate stays up for at least two blocks, so a reader that looks once per block sees
        // it.
        const double highTime = std::fmax(2.0 * blockMs, g * T);
        if (!gate) {
            if (!advance) {
                // The phase runs over the whole step, gate time included. Taking the period away
                // instead of setting 0 carries the rest into the next step and keeps the tempo
                // exact over many steps.
                phase += blockMs;
                if (phase >= T) {
                    gate = 1;
                    phase -= T;
                    Advance();
                }
            } else {
                gate = 1;
                // A step forced from outside starts a new period from zero.
                phase = 0.0;
                Advance();
            }
        } else if (!running) {
            if (!advance)
                gate = 0;
        } else {
            phase += blockMs;
            if (phase >= highTime)
                gate = 0;
        }
    }
    if (running || advance) {
        // In mode 0 a step of type 2 sends the sequence back to the first step; in mode 1 it is a
        // step like others; in further modes it is skipped by one more advance.
        if (typeTwoMode == 0) {
            if (HasType(2))
                ToFirstStep();
        } else if (typeTwoMode != 1 && HasType(2)) {
            Advance();
        }
    }
    // With two rows the second value comes from the step eight places on; with one row both
    // outputs show the same value.
    u1 = values[step];
    u2 = sixteen ? u1 : values[step + 8];

    // Smoothed values.
    float* targets[2] = {&y1, &y2};
    const float u[2] = {u1, u2};
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t k = row == 0 ? kValue1 : kValue2;
        if (outputUses[k] <= 0) {
            if (written[k]) {
                Zero(buffers[k][0], length);
                written[k] = 0;
            }
            continue;
        }
        written[k] = 1;
        float* out = outputs[k][0].data;
        Tessaly::MoveHistory(out, history, block);
        float y = *targets[row];
        for (int32_t j = 0; j < block; ++j) {
            // The glide runs per sample, and its state is carried in y1 and y2 from block to
            // block.
            y += (u[row] - y) * glide;
            out[j] = y;
        }
        *targets[row] = FlushTiny(y);
        outputs[k][0].constant = Uniform(out, block) ? 1 : 0;
    }
    // Quantized pitches, per voice.
    for (int32_t row = 0; row < 2; ++row) {
        const int32_t k = row == 0 ? kPitch1 : kPitch2;
        if (outputUses[k] <= 0) {
            if (written[k]) {
                for (int32_t v = 0; v < kVoices; ++v)
                    Zero(buffers[k][v], length);
                written[k] = 0;
            }
            continue;
        }
        written[k] = 1;
        // Taken from the value output written just above, so that loop must run first.
        // AcquireSource counts a reader of the value as well for each reader of a pitch, which
        // keeps that buffer filled.
        const float smoothed = outputs[row == 0 ? kValue1 : kValue2][0].data[0];
        const SignalPort* const* in = inputs[row == 0 ? kInA : kInB];
        for (int32_t v = 0; v < voiceCount; ++v) {
            float* out = outputs[k][v].data;
            Tessaly::MoveHistory(out, history, block);
            const SignalPort* x = Pick(in, v);
            if (x && !x->data)
                x = nullptr;
            for (int32_t j = 0; j < block; ++j) {
                const float value = x ? Tessaly::FrameValue(x, j) : smoothed;
                // Rounds to 24 steps per unit and halves the result: 0.26 becomes 6 / 48 = 0.125.
                // The voice's transposition is added after the rounding, so it is not quantized
                // itself.
                out[j] = std::round(24.0f * value) * (1.0f / 48.0f) + transposition[v];
            }
            outputs[k][v].constant = x ? x->constant : 1;
        }
    }
    // The type outputs stay low while the sequencer is stopped; the two gates and the first-step
    // output do not depend on it.
    const bool on = outputsOn != 0;
    WriteShared(kClockGate, gate ? 1.0f : 0.0f);
    WriteShared(kType0Gate, gate && HasType(0) ? 1.0f : 0.0f);
    WriteShared(kFirstStep, step == 0 ? 1.0f : 0.0f);
    WriteShared(kType0, on && HasType(0) ? 1.0f : 0.0f);
    WriteShared(kType1, on && HasType(1) ? 1.0f : 0.0f);
    WriteShared(kType2, on && HasType(2) ? 1.0f : 0.0f);
}

// ---- ZephonModules ----------------------------------------------------------

int32_t ZephonModules::Prepare(ZephonEngine& engine)
{
    Free();
    ModuleInit setup;
    setup.voiceCount = kVoices;
    setup.block = engine.block;
    setup.history = engine.history;
    // The chain ends at the first module that fails, and Free then releases those already
    // prepared.
    if (bank.Prepare(setup) || noise.Prepare(setup) || lfo.Prepare(setup, engine.tables.sine) ||
        sampleHold.Prepare(setup) || switcher.Prepare(setup) || ring.Prepare(setup) ||
        follower.Prepare(setup) || curves[0].Prepare(setup) || curves[1].Prepare(setup) ||
        curves[2].Prepare(setup) || curves[3].Prepare(setup) || delay.Prepare() ||
        chorus.Prepare(engine.sampleRate, engine.block) || reverb.Prepare(setup) || sequencer.Prepare(setup)) {
        Free();
        return 1;
    }
    // Set just after all modules have succeeded. The rate is passed on next because some modules
    // assume 44.1 kHz in their own Prepare, and the hook comes last so the engine reaches finished
    // modules.
    engine_ = &engine;
    SetSampleRate(engine.sampleRate);
    SetVoiceCount(engine.voiceCount);
    engine.hooks = this;
    return 0;
}

void ZephonModules::Free()
{
    // The engine's hook is taken off before the buffers go, and only if it still points here, so
    // another set of modules is left connected.
    if (engine_ && engine_->hooks == this)
        engine_->hooks = nullptr;
    engine_ = nullptr;
    bank.Free();
    noise.Free();
    lfo.Free();
    sampleHold.Free();
    switcher.Free();
    ring.Free();
    follower.Free();
    for (CurveLfo& c : curves)
        c.Free();
    delay.Free();
    chorus.Free();
    reverb.Free();
    sequencer.Free();
}

// Counts a reader and returns the port to read. The pointer refers to a member of the module and
// stays valid as long as this object does, but its data goes with Free. Each successful call needs
// a ReleaseSource with the same source, or the module keeps working for nobody. An unknown source
// gives null and counts nothing.
const SignalPort* ZephonModules::AcquireSource(int32_t source, int32_t voice)
{
    const int32_t v = ClampInt(voice, 0, kVoices - 1);
    switch (source) {
    case kSrcReverb:
        reverb.Take();
        return &reverb.right;
    case kSrcFollower:
        ++follower.uses;
        ++follower.outputUses;
        follower.inUse = follower.wasInUse = 1;
        return &follower.outputs[v];
    case kSrcRingModulator:
        ++ring.uses;
        ++ring.outputUses;
        ring.inUse = ring.wasInUse = 1;
        return &ring.outputs[v];
    case kSrcNoise:
        ++noise.uses;
        noise.inUse = noise.wasInUse = 1;
        return &noise.outputs[v];
    case kSrcSampleHoldClock:
    case kSrcSampleHoldOutput:
        ++sampleHold.uses;
        ++(source == kSrcSampleHoldClock ? sampleHold.clockUses : sampleHold.heldUses);
        sampleHold.inUse = sampleHold.wasInUse = 1;
        return source == kSrcSampleHoldClock ? &sampleHold.clockPorts[v] : &sampleHold.heldPorts[v];
    case kSrcSwitch:
        ++switcher.uses;
        switcher.inUse = switcher.wasInUse = 1;
        return &switcher.outputs[v];
    case kSrcBank0:
    case kSrcBank0 + 1:
    case kSrcBank0 + 2:
    case kSrcBank0 + 3: {
        // The sources are the even channels: the third one is channel 4. The odd channels are
        // heard by being chained to the one below.
        const int32_t c = 2 * (source - kSrcBank0);
        ++bank.uses[c];
        bank.wasInUse[c] = 1;
        return &bank.outputs[c][v];
    }
    case kSrcCurve0:
    case kSrcCurve0 + 1:
    case kSrcCurve0 + 2:
    case kSrcCurve0 + 3: {
        CurveLfo& c = curves[source - kSrcCurve0];
        ++c.uses;
        ++c.outputUses;
        c.inUse = c.wasInUse = 1;
        return &c.outputs[v];
    }
    case kSrcLfoSine:
    case kSrcLfoSaw:
    case kSrcLfoSquare:
    case kSrcLfoTriangle: {
        // The slot of the clock lies between square and triangle and holds -1, because the clock
        // is handled by its own case below.
        static constexpr int32_t kOutput[5] = {VibratoLfo::kSine, VibratoLfo::kSaw, VibratoLfo::kSquare, -1,
                                               VibratoLfo::kTriangle};
        const int32_t k = kOutput[source - kSrcLfoSine];
        ++lfo.outputUses[k];
        lfo.UpdateInUse();
        return &lfo.outputs[k][v];
    }
    case kSrcLfoClock:
        ++lfo.outputUses[4];
        lfo.UpdateInUse();
        return &lfo.clock;
    default:
        if (source >= kSrcSequencer0 && source < kSrcSequencer0 + SequencerModule::kOutputs) {
            const int32_t k = source - kSrcSequencer0;
            SequencerModule& q = sequencer;
            ++q.uses;
            ++q.outputUses[k];
            // A quantized pitch is made from the smoothed value of its row.
            if (k == SequencerModule::kPitch1 || k == SequencerModule::kPitch2)
                ++q.outputUses[k + 2];
            q.UpdateInUse();
            const bool perVoice = k == SequencerModule::kPitch1 || k == SequencerModule::kPitch2;
            // Outputs that are the same for all voices are written to voice 0's buffer alone, so
            // each voice gets that port.
            return &q.outputs[k][perVoice ? v : 0];
        }
        return nullptr;
    }
}

void ZephonModules::ReleaseSource(int32_t source, int32_t voice)
{
    (void)voice;
    // A count already at zero stays there, so a surplus release does no harm. wasInUse is left
    // set, which makes the next block clear the module's buffers.
    auto down = [](int32_t& n) {
        if (n > 0)
            --n;
    };
    switch (source) {
    case kSrcReverb:
        reverb.Release();
        break;
    case kSrcFollower:
        down(follower.uses);
        down(follower.outputUses);
        follower.inUse = follower.uses > 0;
        break;
    case kSrcRingModulator:
        down(ring.uses);
        down(ring.outputUses);
        ring.inUse = ring.uses > 0;
        break;
    case kSrcNoise:
        down(noise.uses);
        noise.inUse = noise.uses > 0;
        break;
    case kSrcSampleHoldClock:
    case kSrcSampleHoldOutput:
        down(sampleHold.uses);
        down(source == kSrcSampleHoldClock ? sampleHold.clockUses : sampleHold.heldUses);
        sampleHold.inUse = sampleHold.uses > 0;
        break;
    case kSrcSwitch:
        down(switcher.uses);
        switcher.inUse = switcher.uses > 0;
        break;
    case kSrcBank0:
    case kSrcBank0 + 1:
    case kSrcBank0 + 2:
    case kSrcBank0 + 3:
        down(bank.uses[2 * (source - kSrcBank0)]);
        break;
    case kSrcCurve0:
    case kSrcCurve0 + 1:
    case kSrcCurve0 + 2:
    case kSrcCurve0 + 3: {
        CurveLfo& c = curves[source - kSrcCurve0];
        down(c.uses);
        down(c.outputUses);
        c.inUse = c.uses > 0;
        break;
    }
    case kSrcLfoSine:
    case kSrcLfoSaw:
    case kSrcLfoSquare:
    case kSrcLfoClock:
    case kSrcLfoTriangle: {
        // Here the clock has a place in the table, counter 4, so one line serves the five sources.
        static constexpr int32_t kOutput[5] = {VibratoLfo::kSine, VibratoLfo::kSaw, VibratoLfo::kSquare, 4,
                                               VibratoLfo::kTriangle};
        down(lfo.outputUses[kOutput[source - kSrcLfoSine]]);
        lfo.UpdateInUse();
        break;
    }
    default:
        if (source >= kSrcSequencer0 && source < kSrcSequencer0 + SequencerModule::kOutputs) {
            const int32_t k = source - kSrcSequencer0;
            SequencerModule& q = sequencer;
            down(q.uses);
            down(q.outputUses[k]);
            // Takes back the second count that AcquireSource made for the value behind a quantized
            // pitch.
            if (k == SequencerModule::kPitch1 || k == SequencerModule::kPitch2)
                down(q.outputUses[k + 2]);
            q.UpdateInUse();
        }
        break;
    }
}

void ZephonModules::Store(int32_t destination, const SignalPort* port, int32_t voice)
{
    const int32_t v = ClampInt(voice, 0, kVoices - 1);
    if (destination >= kDstBankAudio0 && destination < kDstBankAudio0 + VcaBank::kChannels) {
        bank.audio[destination - kDstBankAudio0][v] = port;
        return;
    }
    if (destination >= kDstSequencer0 && destination < kDstSequencer0 + SequencerModule::kInputs) {
        sequencer.inputs[destination - kDstSequencer0][v] = port;
        return;
    }
    if (destination >= kDstCurve0 && destination <= kDstCurve0 + 3) {
        curves[destination - kDstCurve0].modulation[v] = port;
        return;
    }
    if (destination >= kDstBankControl0 && destination <= kDstBankControl0 + 3) {
        // One control input serves a pair of channels: the second one drives channels 2 and 3. The
        // fourth drives channel 6 alone.
        const int32_t c = 2 * (destination - kDstBankControl0);
        bank.control[c][v] = port;
        if (c + 1 < 7)
            bank.control[c + 1][v] = port; // channel 7 has no control input
        return;
    }
    switch (destination) {
    case kDstFollower:
        follower.input[v] = port;
        break;
    case kDstRingA:
        ring.inputA[v] = port;
        break;
    case kDstRingB:
        ring.inputB[v] = port;
        break;
    case kDstSampleHoldSignal:
        sampleHold.signal[v] = port;
        break;
    case kDstSampleHoldClock:
        sampleHold.clockIn[v] = port;
        break;
    case kDstSwitchA:
        switcher.inputA[v] = port;
        break;
    case kDstSwitchB:
        switcher.inputB[v] = port;
        break;
    case kDstSwitchClock:
        // Goes through AttachControl so that the switch forgets the range learned from the former
        // cable.
        switcher.AttachControl(v, port);
        break;
    case kDstLfoAm:
        lfo.am[v] = port;
        break;
    default:
        break;
    }
}

void ZephonModules::AttachInput(int32_t destination, const SignalPort* port, int32_t voice)
{
    Store(destination, port, voice);
}

void ZephonModules::DetachInput(int32_t destination, int32_t voice)
{
    if (destination == kDstSwitchClock) {
        // Takes the pointer out without resetting the range. The next block rendered for this
        // voice finds no control and resets it in Silence.
        switcher.control[ClampInt(voice, 0, kVoices - 1)] = nullptr;
        return;
    }
    Store(destination, nullptr, voice);
}

void ZephonModules::HandleMessage(const ZephonCommand& c, int32_t code)
{
    switch (code) {
    case kCmdVpLevel:
        // The fields of a command change their meaning with the code: mode is the inversion here,
        // the number of steps for the sequencer and the oversampling for the ring modulator.
        bank.SetLevel(c.channel, c.mode, c.value, c.range);
        break;
    case kCmdVpAm:
        bank.SetDepth(c.channel, c.value);
        break;
    case kCmdVpLink:
        bank.SetChain(c.channel, c.flag2);
        break;
    case kCmdVpLag:
        bank.SetLag(c.channel, c.time1);
        break;
    case kCmdNoise:
        noise.SetParams(c.amount1, c.amount2);
        break;
    case kCmdLfo: {
        LfoSettings s;
        s.frequency = c.rate;
        s.width = c.lfoWidth;
        s.fadeTime = c.lfoFadeTime;
        s.delayMs = c.vibratoDelay;
        s.amAmount = c.amount3;
        s.sync = c.syncOn;
        s.tempo = c.tempo;
        s.ratio = c.ratio;
        lfo.SetParams(s);
        break;
    }
    case kCmdReverb:
        reverb.SetMode(c.mode);
        break;
    case kCmdSequencerStepValue:
        sequencer.SetStepValue(c.step, c.stepValue, c.mode);
        break;
    case kCmdSequencer: {
        SequencerSettings s;
        s.rate = c.rate;
        s.rateCv = c.amount1;
        s.gateCv = c.amount2;
        s.sync = c.syncOn;
        s.tempo = c.tempo;
        s.ratio = c.ratio;
        s.sixteen = c.mode;
        s.random = c.random;
        s.gateLength = c.width;
        s.typeTwoMode = c.busMode;
        s.runMode = c.flag2;
        sequencer.SetTiming(s);
        break;
    }
    case kCmdSequencerStep:
        sequencer.SetAdvance(c.mode);
        break;
    case kCmdSequencerReset:
        sequencer.RequestReset();
        break;
    case kCmdSequencerOnOff:
        sequencer.RequestToggle();
        break;
    case kCmdSequencerStepSwitch:
        sequencer.SetStepType(c.step, c.busMode);
        break;
    case kCmdDelay:
        delay.SetParams(c.delayTimeLeft, c.ratio, c.feedbackLeft, c.ratioRight, c.delayTimeRight, c.feedbackRight,
                        c.syncOn, c.tempo, c.dryWet);
        break;
    case kCmdChorus:
        // Spread and base delay are fixed: 20 ms of delay, and a spread of 0.25, which becomes
        // offsets of up to 6.25 ms on each side.
        chorus.SetParams(c.chorusRate, c.chorusDepth, 0.02f, 0.25f, 20.0f, c.dryWet);
        break;
    case kCmdTracking:
        curves[ClampInt(c.channel, 0, 3)].SetParams(c.amount1, c.time1, c.rate, c.syncOn, c.tempo, c.ratio);
        break;
    case kCmdEnvelopeFollower:
        follower.SetTime(c.time1);
        break;
    case kCmdRingModulator:
        ring.SetParams(c.amount1, c.amount2, c.mode);
        break;
    case kCmdSampleHold:
        // The smoothing time is far shorter than a sample, so held values change practically at
        // once.
        sampleHold.SetParams(0.002f, c.amount1, c.rate, c.syncOn, c.tempo, c.ratio);
        break;
    default:
        break;
    }
}

void ZephonModules::SetVoiceCount(int32_t count)
{
    bank.SetVoiceCount(count);
    noise.SetVoiceCount(count);
    lfo.SetVoiceCount(count);
    sampleHold.SetVoiceCount(count);
    switcher.SetVoiceCount(count);
    ring.SetVoiceCount(count);
    follower.SetVoiceCount(count);
    for (CurveLfo& c : curves)
        c.SetVoiceCount(count);
    sequencer.SetVoiceCount(count);
}

void ZephonModules::StopSequencer()
{
    sequencer.Stop();
}

void ZephonModules::StartVoice(int32_t voice)
{
    // Starts the vibrato's delay and fade over for a new note.
    lfo.RestartVoice(voice);
}

void ZephonModules::SetVoiceState(int32_t voice, int32_t state)
{
    bank.SetGate(voice, state);
    noise.gateState[ClampInt(voice, 0, noise.voiceCount - 1)] = state;
    lfo.SetGate(voice, state);
    sampleHold.SetGate(voice, state);
    switcher.SetGate(voice, state);
    ring.SetGate(voice, state);
    follower.SetGate(voice, state);
    for (CurveLfo& c : curves)
        c.SetGate(voice, state);
}

void ZephonModules::SetSampleRate(float rate)
{
    // With the voices gated off, one block is rendered at the old rate. Modules that clear their
    // stopped voices do so here, before the coefficients change.
    for (int32_t v = 0; v < kVoices; ++v)
        SetVoiceState(v, Tessaly::kGateSilent);
    RenderControls();
    RenderCurves();
    RenderModules();
    bank.SetSampleRate(rate);
    noise.SetSampleRate(rate);
    lfo.SetSampleRate(rate);
    sampleHold.SetSampleRate(rate);
    switcher.SetSampleRate(rate);
    ring.SetSampleRate(rate);
    follower.SetSampleRate(rate);
    for (CurveLfo& c : curves)
        c.SetSampleRate(rate);
    // The lines are re-sized for the rate; they keep their old size when
    // the new one cannot be had, and start empty either way.
    delay.SetSampleRate(rate);
    chorus.SetSampleRate(rate);
    reverb.SetSampleRate(rate);
    sequencer.SetSampleRate(rate);
}

// Empties the parts that hold sound: amplifier outputs, filters and delay memories. Clocks and the
// sequencer keep their position.
void ZephonModules::Reset()
{
    bank.Clear();
    ring.Clear();
    chorus.Clear();
    delay.Clear();
    reverb.Clear();
}

void ZephonModules::ReverbInput(const float* block)
{
    reverb.Process(block);
}

void ZephonModules::ReverbReturn(float* left, float* right, float amountLeft, float amountRight)
{
    const int32_t n = reverb.block;
    const float amounts[2] = {amountLeft, amountRight};
    int32_t* held[2] = {&reverb.heldLeft, &reverb.heldRight};
    float* outs[2] = {left, right};
    const float* wet[2] = {reverb.left.data, reverb.right.data};
    for (int32_t side = 0; side < 2; ++side) {
        // While an amount is not 0 its side holds one use of the reverb, taken and given back at
        // the change. Without the held flag the count would grow with each block and the reverb
        // would never rest.
        if (amounts[side] != 0.0f) {
            if (!*held[side]) {
                *held[side] = 1;
                reverb.Take();
            }
            if (wet[side])
                for (int32_t j = 0; j < n; ++j)
                    outs[side][j] += wet[side][j] * amounts[side];
        } else if (*held[side]) {
            *held[side] = 0;
            reverb.Release();
        }
    }
}

void ZephonModules::Effects(const float* bus, float* left, float* right, int32_t chorusOn, int32_t delayOn)
{
    const int32_t n = engine_ ? engine_->block : 44;
    if (chorusOn) {
        chorus.Process(bus, left, right, n);
        // The chorus result is both input and output of the delay, so the delay repeats whatever
        // left and right hold by now, the dry sound included. Without the chorus the delay works
        // from the mono bus.
        if (delayOn)
            delay.ProcessStereo(left, right, left, right, n);
    } else if (delayOn) {
        delay.ProcessMono(bus, left, right, n);
    }
}

bool ZephonModules::EffectsAtRest(int32_t chorusOn, int32_t delayOn)
{
    // The short path exists for the chorus alone. With false nothing has been advanced, and the
    // effects still have to be run in full. The caller must know that the input and the chorus
    // lines are silent, since Rest outputs nothing.
    if (!chorusOn || delayOn)
        return false;
    chorus.Rest(engine_ ? engine_->block : 44);
    return true;
}

namespace {

// The LFO's outputs, the curves', the sample and hold's, the switch's.
bool KeepsTimeOfItsOwn(int32_t source)
{
    // Relies on the numeric order of the source codes: the sources meant must lie together between
    // these ends, so a new code placed among them is included as well.
    return (source >= kSrcSampleHoldClock && source <= kSrcSwitch) ||
           (source >= kSrcCurve0 && source <= kSrcLfoTriangle);
}

// Whether every cable from those sources ends where it can only shape a
// sound that passes the voices' amplifier: an oscillator's inputs while its
// outputs go nowhere but into the amplifier and a filter that feeds only the
// amplifier, the filter's while it feeds only the amplifier, or another such
// source. With the amplifier closed their movement is heard from the next
// key on, which wakes the engine.
bool ShapesOnlyClosedVoices(const ZephonEngine& e)
{
    const bool filterClosed = e.FilterFeedsOnlyVca();
    bool oscillatorsClosed[3] = {true, true, true};
    // First pass: an oscillator counts as open if one of its outputs goes anywhere but to the
    // amplifier or into a filter that is closed itself. Sources come in groups of five per
    // oscillator, so offset 7 belongs to the second one.
    for (int32_t d = 0; d < kDestinationCodes; ++d) {
        const int32_t source = e.patch[d];
        if (source < kSrcOscillator1 || source >= kSrcOscillator1 + 15)
            continue;
        const bool intoFilter = d >= kDstFilterAudio1 && d < kDstFilterAudio1 + 5;
        if (!(intoFilter && filterClosed) && d != kDstVcaAudio1 && d != kDstVcaAudio2)
            oscillatorsClosed[(source - kSrcOscillator1) / 5] = false;
    }
    // Second pass: looks where the self-running sources go. Oscillator inputs come in groups of
    // six, so offset 13 belongs to the third oscillator. A single cable to any place not covered
    // here means that the movement could be heard, and the answer is false.
    for (int32_t d = 0; d < kDestinationCodes; ++d) {
        if (!KeepsTimeOfItsOwn(e.patch[d]))
            continue;
        if (d >= kDstOscillator1 && d < kDstOscillator1 + 18) {
            if (!oscillatorsClosed[(d - kDstOscillator1) / 6])
                return false;
        } else if (d >= kDstFilterAudio1 && d < kDstEnvelope1Gate) {
            if (!filterClosed)
                return false;
        } else if (!(d >= kDstSampleHoldSignal && d <= kDstSwitchClock) &&
                   !(d >= kDstCurve0 && d < kDstCurve0 + 4) && d != kDstLfoAm) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ZephonModules::KeepsTime() const
{
    const SequencerModule& q = sequencer;
    // A running sequencer, a gate still to be lowered or a waiting request all need the next
    // block, so the modules must not be put to rest.
    if (q.inUse && (q.running || q.gate || q.advanceValue || q.toggleRequest || q.resetRequest))
        return true;
    bool clocks = lfo.inUse || sampleHold.inUse || switcher.inUse;
    for (const CurveLfo& c : curves)
        clocks = clocks || c.inUse;
    // Without an engine the cables cannot be looked at, and the answer errs towards keeping the
    // clocks running.
    return clocks && (!engine_ || !ShapesOnlyClosedVoices(*engine_));
}

namespace {

// The part of a line a read up to `ms` back can reach (what lies further
// back is overwritten before any read gets to it) holds nothing above the
// floor.
bool LineSilent(const Legacy::DelayLine& line, float ms)
{
    // A line without memory can give no sound.
    if (!line.buffer)
        return true;
    // Four samples more than the time asks for, to cover the neighbours that interpolation reads:
    // 100 ms at 44.1 kHz gives 4414.
    const float reach = ms * line.samplesPerMs + 4.0f;
    const int32_t span = reach < static_cast<float>(line.length) ? static_cast<int32_t>(reach) : line.length;
    // The newest sample and the span before it lie together in the line's
    // upper copy.
    const int32_t start = line.newest - span + 1;
    // If the span does not lie in one piece inside the buffer, the whole buffer is tested. That
    // takes longer but cannot miss a sound.
    if (start < 0 || line.newest >= line.size)
        return Norvane::dsp::BlockIsSilent(line.buffer, line.size);
    return Norvane::dsp::BlockIsSilent(line.buffer + start, span);
}

} // namespace

bool ZephonModules::TailsSilent(bool delayOn, bool chorusOn, bool reverbOn, float reverbFloor) const
{
    if (delayOn)
        for (int32_t k = 0; k < 2; ++k)
            if (!LineSilent(delay.lines[k], std::fmax(delay.time[k], delay.timeTarget[k])))
                return false;
    if (chorusOn) {
        // The modulation stretches the base delay up to four times; the
        // spread adds up to twice its offset.
        const float reach = 4.0f * std::fmax(chorus.baseDelay, chorus.baseDelayTarget) + 100.0f * chorus.spread;
        if (!LineSilent(chorus.lines[0], reach) || !LineSilent(chorus.lines[1], reach))
            return false;
    }
    return !reverbOn || reverb.Silent(reverbFloor);
}

bool SpringReverb::Silent(float floor) const
{
    // The input ring is tested in full, as echoes and pre-delay read from it at several distances.
    if (input && !Norvane::dsp::BlockIsSilent(input, kInput, floor))
        return false;
    // The reads of a tank reach back at most its longest allpass, feedback
    // or output tap; older cells are written again before a read comes.
    for (int32_t t = 0; t < 2; ++t) {
        const float* T = tanks[t];
        if (!T)
            continue;
        int32_t reach = feedbackTap[t];
        for (int32_t k = 0; k < allpassCount; ++k)
            reach = std::max(reach, std::max(allpasses[t][k].a, allpasses[t][k].b));
        for (const Tap& tap : outputTaps[t])
            reach = std::max(reach, tap.delay);
        reach = std::min(reach + 2, kTank);
        // The part to test ends just before the write position and may run over the ring's end, so
        // it is tested in two pieces. In a ring of 16 with the write position at 3 and a reach of
        // 8, it starts at 11: five cells up to the end and three from the start.
        const int32_t from = (tankWrite - reach) & kTankMask;
        const int32_t first = std::min(reach, kTank - from);
        if (!Norvane::dsp::BlockIsSilent(T + from, first, floor) ||
            !Norvane::dsp::BlockIsSilent(T, reach - first, floor))
            return false;
    }
    return true;
}

void ZephonModules::RenderControls()
{
    lfo.ProcessBlock();
    sequencer.ProcessBlock();
}

void ZephonModules::RenderCurves()
{
    // The curves have a pass of their own, so the engine can place it between the controls and the
    // modules, as SetSampleRate does.
    for (CurveLfo& c : curves)
        c.ProcessBlock();
}

// A module reads its inputs as their buffers stand at this moment. The ring modulator gets the
// amplifier bank's present block, while the bank gets the follower's previous one. A new order
// here changes which cables carry a block of delay.
void ZephonModules::RenderModules()
{
    bank.ProcessBlock();
    noise.ProcessBlock();
    ring.ProcessBlock();
    sampleHold.ProcessBlock();
    switcher.ProcessBlock();
    follower.ProcessBlock();
}

} // namespace Norvane::Zephon

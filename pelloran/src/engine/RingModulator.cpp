// The ring modulator: per voice, audio times a sine carrier or times the
// multiplier input, mixed with the dry audio by the depth.
#include "engine/EngineMemory.h"
#include "engine/EngineModules.h"
#include "engine/EngineTables.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace Norvane::Pelloran {

namespace {

// The ring holds 256 values twice, one copy in each half, so that a filter window can be read in
// one piece without wrapping.
constexpr int32_t kRing = 512;
constexpr int32_t kHalf = 256;

float gSine[kTableSize + 1];
std::once_flag gSineOnce;

// Coefficient for a time constant of about 3 microseconds. At 44100 Hz it is 0.9995, so a single
// step practically reaches the target depth.
float DepthGlide(float rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (2.9999999e-6 * rate)));
}

// Silences a voice's history and block and resets its filters. Carrier phase and glided depth
// survive, so the voice resumes from them. Dropping the processed mark lets callers skip the work
// until the voice has been rendered again.
void ClearVoice(RingModulatorModule& m, int32_t v)
{
    VoiceSignal& s = m.signals[v];
    std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
    if (m.up) {
        m.up[v] = Legacy::Upsampler2x{};
        m.upMultiplier[v] = Legacy::Upsampler2x{};
        std::memset(m.down + static_cast<size_t>(v) * kRing, 0, sizeof(float) * kRing);
        m.downPosition[v] = kHalf;
    }
    m.processed[v] = 0;
}

// Steps the phase first, then returns s times the interpolated carrier and the working depth.
// phaseIncrement and workingDepth must already be set for the current voice.
float Carrier(RingModulatorModule& m, float& phase, float s)
{
    const float size = static_cast<float>(m.carrierTableSize);
    phase += m.phaseIncrement;
    while (phase > size - 1.0f)
        phase -= size;
    // With a table of 1024, a phase of 1023.4 wraps to -0.6 and is restarted at 0. Entry 1024 can
    // still be read at a phase of exactly 1023, with weight 0.
    if (phase < 0.0f)
        phase = 0.0f;
    const int32_t i = static_cast<int32_t>(phase);
    const float t = phase - static_cast<float>(i);
    const float value = (1.0f - t) * m.carrierTable[i] + t * m.carrierTable[i + 1];
    return value * m.workingDepth * s;
}

// Two oversampled values into the voice's ring; one value at the base rate
// through the same half-band filter.
float Downsample(RingModulatorModule& m, int32_t v, float a, float b)
{
    float* ring = m.down + static_cast<size_t>(v) * kRing;
    int32_t p = m.downPosition[v];
    // Each value goes to the upper half and its mirror below. At p = 258 the window covers entries
    // 192 to 257: 192 to 255 hold the older values' copies, and 256 and 257 the two new ones.
    ring[p] = ring[p - kHalf] = a;
    ++p;
    ring[p] = ring[p - kHalf] = b;
    ++p;
    // The position starts at 256 and moves by two, so it meets 512 exactly and this equality test
    // cannot be stepped over.
    if (p == kRing)
        p = kHalf;
    m.downPosition[v] = p;
    const float* d = ring + p - 66;
    double sum = 0.0;
    for (int32_t k = 0; k < 66; ++k)
        sum += Legacy::kHalfBand66[65 - k] * d[k];
    return static_cast<float>(sum);
}

void RenderVoice(RingModulatorModule& m, int32_t v)
{
    // Voice 0's entry decides: if it is missing there is no modulation, and if it is shared it
    // serves all voices. Otherwise the voice's own signal is used where there is one. The depth
    // input follows the same rule.
    const VoiceSignal* fm = m.fmInput ? m.fmInput[0] : nullptr;
    if (fm && !fm->shared && m.fmInput[v])
        fm = m.fmInput[v];
    const VoiceSignal* dm = m.depthInput ? m.depthInput[0] : nullptr;
    if (dm && !dm->shared && m.depthInput[v])
        dm = m.depthInput[v];

    float frequency = m.frequency;
    if (fm) {
        const float x = m.fmAmount * fm->samples[0];
        // Exponential control of six octaves per unit, taken from the block's first sample: x =
        // 0.5 multiplies the frequency by 8.
        if (x != 0.0f)
            frequency = m.frequency * static_cast<float>(std::pow(64.0, x));
    }
    float depth = m.depth;
    if (dm) {
        const float y = m.depthModulation * dm->samples[0];
        // The added 0.01 lets modulation open a depth of zero: y = 1 gives 100 * 0.01 = 1. With
        // depth 0.05 and y = 0.5 the result is 10 * 0.06 = 0.6.
        if (y != 0.0f)
            depth = static_cast<float>(std::pow(10.0, 2.0 * y)) * (m.depth + 0.01f);
    }
    // fmax returns the other operand for a NaN, so a NaN depth ends up as 0.
    depth = std::fmin(std::fmax(depth, 0.0f), 1.0f);
    frequency = std::fmin(std::fmax(frequency, 0.01f), 5000.0f);
    if (!(frequency == frequency))
        frequency = 0.01f;
    m.modulatedFrequency = frequency;
    m.modulatedDepth = depth;
    // Table entries per sample: 100 Hz at 44100 Hz with 4410 entries would give 10. Oversampling
    // halves it, because Carrier then runs twice per sample.
    m.phaseIncrement = static_cast<float>(m.carrierTableSize) * m.samplePeriod * frequency;
    const bool oversample = m.oversampling != 0;
    if (oversample)
        m.phaseIncrement *= 0.5f;

    const VoiceSignal* audio = m.audioInput ? m.audioInput[v] : nullptr;
    if (m.connectionCount == 0 || !audio) {
        if (m.processed[v])
            ClearVoice(m, v);
        return;
    }
    m.processed[v] = 1;
    VoiceSignal& out = m.signals[v];
    const int32_t n = out.blockSize;
    const int32_t h = out.historyLength;
    // Moves the tail of the previous block into the history in front of samples. It must happen
    // before the block is overwritten, and memmove is needed because the ranges can overlap.
    std::memmove(out.samples - h, out.samples + n - h, sizeof(float) * static_cast<size_t>(h));

    // The depth glides one step per block and stays constant within it; a gap of 1e-4 or less is
    // closed at once.
    m.workingDepth =
        std::fabs(m.voiceDepth[v] - depth) > 1e-4f ? m.voiceDepth[v] - (m.voiceDepth[v] - depth) * m.depthGlide : depth;
    const float w = m.workingDepth;
    const float* x = audio->samples;
    const VoiceSignal* multiplier = m.multiplierInput ? m.multiplierInput[v] : nullptr;
    float phase = m.carrierPhase[v];
    float* y = out.samples;
    for (int32_t i = 0; i < n; ++i) {
        const float dry = (1.0f - w) * x[i];
        if (!multiplier) {
            if (oversample) {
                float u[2];
                Legacy::Upsample2x(m.up[v], x[i], u);
                // The two calls must stay in this order, since each advances the phase and the
                // first value is the earlier in time.
                const float a = Carrier(m, phase, u[0]);
                const float b = Carrier(m, phase, u[1]);
                y[i] = Downsample(m, v, a, b) + dry;
            } else {
                y[i] = Carrier(m, phase, x[i]) + dry;
            }
        } else if (oversample) {
            float u[2], q[2];
            Legacy::Upsample2x(m.up[v], x[i], u);
            Legacy::Upsample2x(m.upMultiplier[v], multiplier->samples[i], q);
            // The depth is applied here by hand, whereas Carrier applies it itself. The carrier
            // phase stands still while a multiplier is connected.
            y[i] = Downsample(m, v, w * q[0] * u[0], w * q[1] * u[1]) + dry;
        } else {
            y[i] = w * multiplier->samples[i] * x[i] + dry;
        }
    }
    m.carrierPhase[v] = phase;
    m.voiceDepth[v] = w;
}

} // namespace

// Built on the first call and shared by all modules; call_once lets several threads ask for it at
// the same time. The extra last entry repeats the first for interpolation.
const float* RingModulatorSineTable()
{
    std::call_once(gSineOnce, [] {
        for (int32_t k = 0; k < kTableSize; ++k)
            gSine[k] = static_cast<float>(std::sin(6.283185307179586 * k / kTableSize));
        gSine[kTableSize] = gSine[0];
    });
    return gSine;
}

void RingModulatorConstruct(RingModulatorModule* m)
{
    *m = RingModulatorModule{};
    m->outputKinds[m->outputCount++] = kSignalSamples;
}

void RingModulatorSetSampleRate(RingModulatorModule* m, float rate)
{
    m->sampleRate = rate;
    m->samplePeriod = 1.0f / rate;
    m->depthGlide = DepthGlide(rate);
}

// Returns 1 on failure. Testing up alone suffices for the three buffers, as they are requested
// together and released together.
int32_t RingModulatorAllocate(RingModulatorModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    if (!m->up) {
        m->up = static_cast<Legacy::Upsampler2x*>(AllocateRecords(kVoices, sizeof(Legacy::Upsampler2x)));
        m->upMultiplier = static_cast<Legacy::Upsampler2x*>(AllocateRecords(kVoices, sizeof(Legacy::Upsampler2x)));
        m->down = AllocateFloats(static_cast<size_t>(kVoices) * kRing);
    }
    if (!m->up || !m->upMultiplier || !m->down) {
        RingModulatorRelease(m);
        return 1;
    }
    if (a.sine && a.sine->values && a.sine->count > 1) {
        // The table is borrowed, not copied: it has to outlive the module, and
        // RingModulatorRelease does not free it.
        m->carrierTable = a.sine->values;
        m->carrierTableSize = a.sine->count;
    } else {
        m->carrierTable = RingModulatorSineTable();
        m->carrierTableSize = kTableSize;
    }
    // Allocation puts the rate back to 44100 Hz, so a different rate has to be set after this
    // call.
    RingModulatorSetSampleRate(m, 44100.0f);
    m->oversampling = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->up[v] = Legacy::Upsampler2x{};
        m->upMultiplier[v] = Legacy::Upsampler2x{};
        m->downPosition[v] = kHalf;
        // Marked as processed so that the first render clears a voice that is not playing. State
        // 18 counts as not playing, because RingModulatorRender renders state 16 alone.
        m->processed[v] = 1;
        m->voiceState[v] = 18;
        m->carrierPhase[v] = 0.0f;
        m->voiceDepth[v] = 1.0f;
    }
    m->depth = m->modulatedDepth = 1.0f;
    m->fmAmount = m->depthModulation = 1.0f;
    m->frequency = 100.0f;
    return 0;
}

void RingModulatorSetParameter(RingModulatorModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
}

// An active module renders voices in state 16 and clears the others once. An inactive one leaves
// its outputs as they are unless a clear was requested, and that request is used up here.
void RingModulatorRender(RingModulatorModule* m)
{
    ++m->renderCount;
    if (!m->signals || !m->up)
        return;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < m->voiceCount; ++v)
                ClearVoice(*m, v);
        }
        return;
    }
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->voiceState[v] == 16)
            RenderVoice(*m, v);
        else if (m->processed[v])
            ClearVoice(*m, v);
    }
}

void RingModulatorRelease(RingModulatorModule* m)
{
    ReleaseModuleOutputs(m);
    FreeRecords(m->up);
    FreeRecords(m->upMultiplier);
    m->up = m->upMultiplier = nullptr;
    FreeBuffer(m->down);
}

} // namespace Norvane::Pelloran

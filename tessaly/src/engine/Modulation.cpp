/*
 * Computes control signals a block at a time. ModLfo gives one value for all voices, PanModulator
 * a ramp for every sounding voice, and AttenuatorBank a scaled copy of its per-voice inputs. The
 * LFO and the attenuators run while their running flag is set from outside; once it drops,
 * clearPending lets the next Process wipe the buffers a single time, and later calls pass over
 * them. Both need a successful Init first, whereas PanModulator is ready once constructed and
 * waits for its state entries.
 */
#include "engine/Modulation.h"

#include <cmath>
#include <cstring>

namespace Norvane::Tessaly {

// ---- ModLfo ---------------------------------------------------------------

int32_t ModLfo::Init(const LfoInit& init)
{
    block = blockLength = init.block;
    history = init.history;
    length = block + history;
    voiceCount = init.voiceCount > kVoices ? kVoices : init.voiceCount;
    sampleRate = 44100.0f;
    rateKhz = 44.1f;
    inverseRate = 1.0f / sampleRate;
    voiceNormalisation = 1.0f;
    tableSize = init.tableSize > 0 ? init.tableSize : 8192;
    tableLast = tableSize - 1;
    if (init.sineTable) {
        sineTable = init.sineTable;
        ownTable = 0;
    } else {
        float* own = AllocateSamples(tableSize + 1);
        if (!own)
            return 1;
        for (int32_t i = 0; i < tableSize; ++i)
            own[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / tableSize));
        // Repeats the first entry so that interpolation may read i + 1 at the last index.
        own[tableSize] = own[0];
        sineTable = own;
        ownTable = 1;
    }
    baseRate = rate = 0.1f;
    period = interval = 10.0f;
    interval = 0.1f;
    width = 0.5f;
    wave = kLfoSine;
    half = 0;
    r = t = 0.0;
    lowerLimit = -1.0;
    phase = timer = heldValue = 0.0f;
    chaos = 0.1;
    chaosFactor = 0.9999999;
    rateSum = 0.0f;
    levelTarget = level = 1.0f;
    // Applied once per block with a time constant of 8 ms: 44 samples at 44.1 kHz give about
    // 0.117.
    levelSmoothing = 1.0f - std::exp(-0.125f * static_cast<float>(block) / rateKhz);
    running = clearPending = useCount = 0;
    recalculate = 1;
    tempoLock = 0;
    tempoFactor = 1.0f;
    tempo = 120.0f;
    for (int32_t v = 0; v < kVoices; ++v) {
        rateInput[v].Reset();
        levelInput[v].Reset();
    }
    buffer = AllocateSamples(length);
    if (!buffer) {
        Free();
        return 1;
    }
    output = SignalPort{};
    output.constant = 1;
    output.data = buffer + history;
    output.history = history;
    output.block = block;
    return 0;
}

void ModLfo::Free()
{
    // A table passed in through LfoInit stays with its owner; a built one was allocated in Init,
    // which is why the const may be cast away.
    if (ownTable) {
        float* own = const_cast<float*>(sineTable);
        FreeSamples(own);
        ownTable = 0;
    }
    sineTable = nullptr;
    FreeSamples(buffer);
    output.data = nullptr;
}

void ModLfo::SetSampleRate(float rateHz)
{
    sampleRate = rateHz;
    rateKhz = rateHz * 0.001f;
    inverseRate = 1.0f / rateHz;
    levelSmoothing = 1.0f - std::exp(-0.125f * static_cast<float>(block) / rateKhz);
    recalculate = 1;
}

// Adds the rate and level inputs of the voices into one pair of sums. The level factor is 10 to
// the power 3 x sum: 0 leaves 1, 0.1 gives about 2, -0.1 about 0.5.
void ModLfo::SumModulation()
{
    float rs = 0.0f, ls = 0.0f;
    const int32_t n = voiceCount > kVoices ? kVoices : voiceCount;
    for (int32_t v = 0; v < n; ++v) {
        rs += rateInput[v].SumFirst();
        ls += levelInput[v].SumFirst();
    }
    rateSum = rs * voiceNormalisation;
    ls *= voiceNormalisation;
    float target = ls != 0.0f ? std::pow(10.0f, 3.0f * ls) : 1.0f;
    if (!(target >= -1e9f))
        target = -1e9f;
    else if (target > 1e9f)
        target = 1e9f;
    levelTarget = target;
}

void ModLfo::Process()
{
    if (!running) {
        if (clearPending) {
            clearPending = 0;
            if (buffer)
                std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(length));
        }
        return;
    }
    if (!buffer)
        return;
    // A logistic map, stepped on each running block whatever the wave; from 0.1 with the initial
    // factor it goes to about 0.36. Exactly 0 would stay 0 for good and 1 would lead there, so
    // both are nudged.
    double x = 4.0 * chaosFactor * chaos * (1.0 - chaos);
    if (x == 0.0)
        x = 0.000001;
    else if (x == 1.0)
        x = 0.999999;
    chaos = x;

    SumModulation();
    level = level - (level - levelTarget) * levelSmoothing;
    if (level < 1e-20f)
        level = 0.0f;

    if (rateSum != 0.0f || recalculate) {
        float f = baseRate;
        // A tempo factor of 0 or more multiplies and a negative one divides: at a tempo of 120, 2
        // gives 4 Hz and -2 gives 1 Hz.
        if (tempoLock)
            f = tempoFactor >= 0.0f ? tempoFactor * tempo / 60.0f : tempo / (60.0f * std::fabs(tempoFactor));
        if (rateSum != 0.0f) {
            // Exponential in the sum: 0.125 doubles the rate and -0.125 halves it. The flag
            // refreshes the speeds below in the same block.
            f *= std::pow(256.0f, rateSum);
            recalculate = 1;
        }
        rate = f;
        period = interval = f > 0.0f ? 1.0f / f : 1e9f;
    }
    if (recalculate) {
        // r falls from 1 to -1 at fallingSpeed, and width is the share of the cycle in which t
        // rises. At 1 Hz a width of 0.5 makes both speeds 4 and the switch level -1, half a second
        // each way; width 0 gives a fall of 2 per second and a switch level of 1, so the second
        // half ends at the next block.
        width = wave == kLfoRampUp || wave == kLfoRampDown ? 0.0f : 0.5f;
        lowerLimit = -1.0;
        fallingSpeed = 2.0 * rate / (1.0 - width);
        risingSpeed = width > 0.0f ? 2.0 * rate / width : 0.0;
        switchLevel = 1.0 - fallingSpeed * period * width;
        chaosFactor = width * 0.5 + 0.749999;
        recalculate = 0;
    }

    const double dt = static_cast<double>(block) / sampleRate;
    float* out = output.data;
    // Keeps the last block's value as one sample of history, so it has to come before out[0] is
    // replaced.
    out[-1] = out[0];
    float value = 0.0f;
    switch (wave) {
    case kLfoSine: {
        phase += static_cast<float>(tableSize * dt * rate);
        // Keeps i + 1 within the table. A phase between tableLast and tableSize turns negative
        // here, as 8191.5 becomes -0.5 with 8192 entries, and is then set to 0.
        while (phase > static_cast<float>(tableLast))
            phase -= static_cast<float>(tableSize);
        if (phase < 0.0f)
            phase = 0.0f;
        const int32_t i = static_cast<int32_t>(phase);
        const float u = phase - static_cast<float>(i);
        value = (1.0f - u) * sineTable[i] + u * sineTable[i + 1];
        break;
    }
    case kLfoChaos:
        value = static_cast<float>(chaos);
        break;
    case kLfoRandomSteps:
        timer += static_cast<float>(dt);
        if (timer > interval) {
            timer = 0.0f;
            heldValue = static_cast<float>(chaos);
        }
        value = heldValue;
        break;
    case kLfoSquare:
    case kLfoRampUp:
    case kLfoRampDown:
    case kLfoTriangle:
        r -= dt * fallingSpeed;
        if (half == 0) {
            t = r;
            // r wraps up by 2 with its overshoot kept, so the period does not drift with the block
            // length.
            if (r < lowerLimit) {
                half = 1;
                r += 2.0;
            }
        } else {
            t += dt * risingSpeed;
            if (r < switchLevel) {
                half = 0;
                r = t = (1.0 - switchLevel) + r;
            }
        }
        // Square gives 0 or 1, the other three about -1 to 1.
        value = wave == kLfoSquare ? static_cast<float>(half)
                : wave == kLfoRampUp ? static_cast<float>(-r)
                : wave == kLfoRampDown ? static_cast<float>(r)
                                       : static_cast<float>(t);
        break;
    default:
        break;
    }
    out[0] = value * level;
}

// ---- PanModulator -----------------------------------------------------------

PanModulator::PanModulator()
{
    for (int32_t v = 0; v < kVoices; ++v)
        state[v] = kGateSilent;
}

// Keeps the port's data pointer, not the port, so the buffer has to stay in place until
// RemoveSource. A repeated id and a full set of places are both passed over, and the answer is 0
// in every case.
int32_t PanModulator::AddSource(const SignalPort* port, int32_t voice, int32_t id)
{
    const int32_t v = ClampVoice(voice);
    if (!port || !port->data)
        return 0;
    for (int32_t k = 0; k < kSummedPlaces; ++k)
        if (ids[k][v] == id)
            return 0;
    for (int32_t k = 0; k < kSummedPlaces; ++k)
        if (!sources[k][v]) {
            sources[k][v] = port->data;
            ids[k][v] = id;
            ++connections;
            return 0;
        }
    return 0;
}

void PanModulator::RemoveSource(int32_t voice, int32_t id)
{
    const int32_t v = ClampVoice(voice);
    for (int32_t k = 0; k < kSummedPlaces; ++k)
        if (sources[k][v] && ids[k][v] == id) {
            sources[k][v] = nullptr;
            ids[k][v] = 0;
            if (connections > 0)
                --connections;
            return;
        }
}

// The square keeps its sign: -0.5 becomes -0.25. From a previous 0 the ramp then starts at 0.5 and
// passes 0.375 at j = 22; previous carries the end over, so the next block joins on.
void PanModulator::Process()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        if (state[v] != kGateSounding)
            continue;
        float s = 0.0f;
        for (int32_t k = 0; k < kSummedPlaces; ++k)
            if (const float* p = sources[k][v]) {
                const float x = p[0];
                s += x < 0.0f ? -x * x : x * x;
            }
        s = s < -0.5f ? -0.5f : (s > 0.5f ? 0.5f : s);
        const float p = previous[v];
        for (int32_t j = 0; j < kBlock; ++j)
            ramp[v][j] = p + (s - p) * static_cast<float>(j) * 0.022727273f + 0.5f;
        previous[v] = s;
    }
}

// ---- AttenuatorBank ----------------------------------------------------------

int32_t AttenuatorBank::Init(const ModuleInit& init)
{
    block = init.block;
    history = init.history;
    length = block + history;
    voiceCount = init.voiceCount > kVoices ? kVoices : init.voiceCount;
    for (int32_t c = 0; c < kAttenuatorChannels; ++c) {
        clearPending[c] = running[c] = useCount[c] = 0;
        for (int32_t v = 0; v < kVoices; ++v) {
            gateState[c][v] = kGateSilent;
            processed[c][v] = 0;
            // Unity until a command arrives, so a connected input passes unchanged.
            gain[c][v] = target[c][v] = 1.0f;
            input[c][v] = nullptr;
            buffers[c][v] = AllocateSamples(length);
            if (!buffers[c][v]) {
                Free();
                return 1;
            }
            outputs[c][v] = SignalPort{};
            outputs[c][v].data = buffers[c][v] + history;
            outputs[c][v].history = history;
            outputs[c][v].block = block;
        }
    }
    smoothing = 1.0f - std::exp(-333333.34f * static_cast<float>(block) / sampleRate);
    return 0;
}

void AttenuatorBank::Free()
{
    for (int32_t c = 0; c < kAttenuatorChannels; ++c)
        for (int32_t v = 0; v < kVoices; ++v) {
            FreeSamples(buffers[c][v]);
            outputs[c][v].data = nullptr;
        }
}

int32_t AttenuatorBank::Command(const AttenuatorCommand& r, int32_t code)
{
    const int32_t v = ClampVoice(r.voice);
    switch (code) {
    case 1: {
        const int32_t c = r.channel < 0 ? 0 : (r.channel > 7 ? 7 : r.channel);
        target[c][v] = r.gain;
        break;
    }
    case 2:
        for (int32_t c = 0; c < kAttenuatorChannels; ++c)
            gateState[c][v] = r.gateState;
        break;
    case 5:
        voiceCount = r.voiceCount > kVoices ? kVoices : (r.voiceCount < 0 ? 0 : r.voiceCount);
        break;
    default:
        break;
    }
    return 0;
}

void AttenuatorBank::Process()
{
    for (int32_t c = 0; c < kAttenuatorChannels; ++c) {
        if (!running[c]) {
            if (clearPending[c]) {
                clearPending[c] = 0;
                for (int32_t v = 0; v < kVoices; ++v)
                    if (buffers[c][v])
                        std::memset(buffers[c][v], 0, sizeof(float) * static_cast<size_t>(length));
            }
            continue;
        }
        for (int32_t v = 0; v < kVoices; ++v) {
            float* out = outputs[c][v].data;
            if (!out)
                continue;
            if (v < voiceCount && gateState[c][v] == kGateSounding) {
                float& g = gain[c][v];
                g += (target[c][v] - g) * smoothing;
                if (std::fabs(g) < 1e-20f)
                    g = 0.0f;
                if (const SignalPort* in = input[c][v]) {
                    outputs[c][v].constant = in->constant;
                    if (in->constant) {
                        // A constant port is read at its first sample, so the rest of the block is
                        // left unwritten; data[-1] gets the same value.
                        out[-1] = out[0] = in->data[0] * g;
                    } else {
                        MoveHistory(out, history, block);
                        for (int32_t j = 0; j < block; ++j)
                            out[j] = in->data[j] * g;
                    }
                } else {
                    out[-1] = out[0] = 0.0f;
                }
                // Remembers that the buffer holds signal, so it is wiped once when the gate closes
                // or the voice count drops.
                processed[c][v] = 1;
            } else if (processed[c][v]) {
                processed[c][v] = 0;
                std::memset(buffers[c][v], 0, sizeof(float) * static_cast<size_t>(length));
            }
        }
    }
}

} // namespace Norvane::Tessaly

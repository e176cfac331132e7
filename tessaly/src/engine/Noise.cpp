/*
 * Generates a single noise stream from a chaotic recurrence, optionally coloured pink, then
 * high-passed into one buffer that all voices share. Init lays out the buffer and points each
 * voice's port at its own offset, and SetSampleRate derives the filter coefficients. Process then
 * moves the old samples down and appends a block, or does no more than a pending clear while the
 * source is not running.
 */
#include "engine/Noise.h"

#include "NoiseDensity.h"

#include <cstring>

namespace Norvane::Tessaly {

int32_t NoiseSource::Init(const ModuleInit& init)
{
    voiceCount = init.voiceCount > kVoices ? kVoices : init.voiceCount;
    block = init.block;
    history = init.history;
    span = history + kVoices;
    length = span + block;
    buffer = AllocateSamples(length);
    if (!buffer)
        return 1;
    for (int32_t v = 0; v < kVoices; ++v) {
        outputs[v] = SignalPort{};
        // Voice v starts v samples earlier in the stream. The kVoices samples added to span keep
        // its history inside the buffer even for the last voice.
        outputs[v].data = buffer + span - v;
        outputs[v].history = history;
        outputs[v].block = block;
    }
    readerCount = useCount = running = clearOnce = 0;
    x = 0.1;
    logistic = 0.9999999;
    for (float& s : k)
        s = 0.0f;
    previousIn = previousOut = 0.0f;
    SetSampleRate(sampleRate);
    return 0;
}

void NoiseSource::SetSampleRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    sampleRate = rate;
    inverseRate = 1.0f / rate;
    // A first-order high-pass at 70 pi rad/s by the bilinear transform at
    // 44.1 kHz, played at 48 kHz: at another rate, the same corner in Hz.
    const float twoPiF = 219.91148f;
    const float design = 44100.0f * rate / Legacy::kNoiseTunedRate;
    gain = 0.25f * design / (design + twoPiF);
    pole = (design - twoPiF) / (design + twoPiF);
    density = Legacy::NoiseDensityGain(rate);
    static constexpr Legacy::OnePole kTuned[5] = {
        {0.99886f, 0.0555179f}, {0.99332f, 0.0750759f}, {0.969f, 0.153852f}, {0.8665f, 0.3104856f}, {0.55f, 0.5329522f}};
    Legacy::SectionsAtRate(kTuned, rate, pinkPole, pinkGain);
}

void NoiseSource::Free()
{
    FreeSamples(buffer);
    for (SignalPort& p : outputs)
        p.data = nullptr;
}

void NoiseSource::Process()
{
    if (!buffer)
        return;
    if (!running) {
        if (clearOnce) {
            clearOnce = 0;
            std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(length));
        }
        return;
    }
    std::memmove(buffer, buffer + block, sizeof(float) * static_cast<size_t>(span));
    float* out = buffer + span;
    for (int32_t i = 0; i < block; ++i) {
        // From 0.1 the next x is about 0.36. The factor just below 1 keeps x from reaching 1,
        // after which it would stay at 0.
        x = logistic * 4.0 * x * (1.0 - x);
        const float w = static_cast<float>(2.0 * x - 1.0) * density;
        float v;
        if (colour == kNoiseWhite) {
            v = w;
        } else {
            for (int32_t s = 0; s < 5; ++s)
                k[s] = pinkPole[s] * k[s] + pinkGain[s] * w;
            k[5] = -0.7616f * k[5] - 0.016898f * w;
            // k[6] still holds the previous sample's share here, so it must be updated after this
            // sum.
            v = (k[0] + k[1] + k[2] + k[3] + k[4] + k[5] + k[6]) * 0.25f + 0.13405f * w;
            k[6] = 0.115926f * w;
        }
        const float y = (v - previousIn) * gain + pole * previousOut;
        previousIn = v;
        previousOut = y;
        out[i] = y;
    }
}

} // namespace Norvane::Tessaly

#include "engine/Noise.h"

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
    // A first-order high-pass at 70 pi rad/s by the bilinear transform.
    const float twoPiF = 219.91148f;
    gain = 0.25f * 44100.0f / (44100.0f + twoPiF);
    pole = (44100.0f - twoPiF) / (44100.0f + twoPiF);
    return 0;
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
        x = logistic * 4.0 * x * (1.0 - x);
        const float w = static_cast<float>(2.0 * x - 1.0);
        float v;
        if (colour == kNoiseWhite) {
            v = w;
        } else {
            k[0] = 0.99886f * k[0] + 0.0555179f * w;
            k[1] = 0.99332f * k[1] + 0.0750759f * w;
            k[2] = 0.969f * k[2] + 0.153852f * w;
            k[3] = 0.8665f * k[3] + 0.3104856f * w;
            k[4] = 0.55f * k[4] + 0.5329522f * w;
            k[5] = -0.7616f * k[5] - 0.016898f * w;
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

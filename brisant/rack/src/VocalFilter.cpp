/*
 * Filters two channels through five band-passes whose centres come from a weighted blend of
 * vowels, according to a position on a pad. For each block Move updates the position and computes
 * target coefficients, Glide brings the working ones closer to them, and Report sends the position
 * out at intervals. Process filters the audio between the last two; Idle takes the same steps
 * without audio. Move must come before Glide, because both read the settle flag and Glide clears
 * it.
 */
#include "VocalFilter.h"

#include "AudioThreadIOCommunicator.h"
#include "KernelGlobals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Norvane::Reed {

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kTenthHalfLn2 = 0.034657359f; // ln 2 / 20

void PutFloat(uint8_t* block, uint32_t word, float f)
{
    if (block)
        std::memcpy(block + 4 * word, &f, 4);
}

} // namespace

// Buffer and length are filled before ForwardToProcessor is called. A missing communicator or a
// message larger than the buffer gives false and writes nothing.
bool CommunicatorHostLink::Report(const uint32_t* words, uint32_t bytes)
{
    if (!mCommunicator || bytes > Processor::AudioThreadIOCommunicator::kBufferBytes)
        return false;
    std::memcpy(mCommunicator->buffer, words, bytes);
    mCommunicator->length = static_cast<int32_t>(bytes);
    return mCommunicator->ForwardToProcessor();
}

const float VocalFilter::kFormants[kVowels][kBands] = {
    {800, 1150, 2900, 3900, 4950}, {376, 1200, 2100, 2900, 4000}, {270, 2140, 2950, 3900, 4950},
    {450, 800, 2830, 3800, 4950},  {200, 1500, 2100, 3500, 4950},
};
const float VocalFilter::kInitialPoints[kVowels][2] = {
    {0.5f, 0.1f}, {0.7f, 0.3f}, {0.6f, 0.7f}, {0.4f, 0.7f}, {0.3f, 0.3f}};
const float VocalFilter::kBandGains[kBands] = {5.0f, 3.0f, 1.8f, 1.08f, 0.648f};

void VocalFilter::SetRate(float rate)
{
    // At 44100 Hz k is 0.9, at 88200 Hz 0.45. A rate of zero or less leaves both values at zero,
    // and Move's check for a zero sine then avoids a division by zero.
    inverseRate = rate > 0.0f ? 1.0f / rate : 0.0f;
    // Bounded at 1: below 39690 Hz the step would overshoot its target, and
    // below 19845 Hz it would never settle.
    k = std::min(39690.0f * inverseRate, 1.0f);
}

void VocalFilter::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // Set up in full every time: the keep-state bit is not consulted.
    InitialiseCommon(kType, parameterBlock, row, globals);
    std::memcpy(points, kInitialPoints, sizeof(points));
    x = y = 0.5f;
    radius = 0.0f;
    std::fill(std::begin(weights), std::end(weights), 0.0f);
    std::fill(std::begin(smoothed), std::end(smoothed), 0.0f);
    counter = 0;
    countdown = kReportBlocks;
    reported[0] = reported[1] = -2.0f;
    mixTarget = mix = 0.5f;
    for (Band& b : bands)
        b = Band{};
    SetRate(globals ? globals->sampleRate : 0.0f);
}

void VocalFilter::SetSampleRate(KernelGlobals* globals)
{
    SetRate(globals ? globals->sampleRate : 0.0f);
    // 201.06194 is 32 times two pi, so with 32-frame blocks a word 7 of 1 makes one full turn a
    // second, about 0.00456 rad per block at 44100 Hz. SetRate has to run first, as the angle uses
    // its inverse rate.
    const float angle = BlockFloat(block, 7) * 201.06194f * inverseRate;
    PutFloat(block, 8, std::cos(angle));
    PutFloat(block, 9, std::sin(angle));
}

void VocalFilter::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR)
        return;
    if (!inL || !inR) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    float d, e;
    Move(d, e);
    // 8. Filter.
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    Filter(in, out);
    Report(d, e);
}

int32_t VocalFilter::MemoryFrames() const
{
    return static_cast<int32_t>(0.2f * (owner && owner->sampleRate > 0.0f ? owner->sampleRate : 44100.0f));
}

void VocalFilter::Idle()
{
    float d, e;
    Move(d, e);
    Glide();
    Report(d, e);
}

void VocalFilter::Move(float& d, float& e)
{
    // 1. Vowel points, mix and bandwidth.
    for (int i = 0; i < kVowels; ++i) {
        points[i][0] = std::clamp(BlockFloat(block, 13 + 3 * static_cast<uint32_t>(i)), 0.0f, 1.0f);
        points[i][1] = std::clamp(BlockFloat(block, 14 + 3 * static_cast<uint32_t>(i)), 0.0f, 1.0f);
    }
    mixTarget = std::clamp(BlockFloat(block, 4), 0.0f, 1.0f);
    const float t = (1.0f - std::clamp(BlockFloat(block, 5), 0.0f, 1.0f)) * 5.0f + 0.05f;

    // 2. Rotation about the centre, keeping the radius.
    float v = x - 0.5f, w = y - 0.5f;
    if (BlockInt(block, 6) != 0) {
        const float cs = BlockFloat(block, 8), sn = BlockFloat(block, 9);
        v = cs * v - sn * w;
        w = sn * v + cs * w;
    }
    const float rho = std::sqrt(v * v + w * w);
    // Rescaling to the stored radius stops repeated rotation from changing the distance to the
    // centre. At the centre itself rho is zero, so g is 1 and nothing is divided.
    const float g = rho > 0.0f ? radius / rho : 1.0f;
    d = g * v + 0.5f, e = g * w + 0.5f;

    // 3. The new current position: the host's when its counter moved.
    const int32_t blockCounter = BlockInt(block, 27);
    if (blockCounter == counter) {
        x = d;
        y = e;
    } else {
        // The host's position is stored here, but d and e still hold the old one, so it reaches
        // the weights in the next block.
        counter = blockCounter;
        x = BlockFloat(block, 10);
        y = BlockFloat(block, 11);
    }
    x = std::clamp(x, 0.0f, 1.0f);
    y = std::clamp(y, 0.0f, 1.0f);
    // Measured after the clamp: a position turned past the pad's edge is pulled in, and the next
    // block rotates it at this smaller radius.
    radius = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));

    // 4-5. Weights from the rotated position, normalised and smoothed.
    const float dc = std::clamp(d, 0.0f, 1.0f), ec = std::clamp(e, 0.0f, 1.0f);
    float sum = 0.0f;
    for (int i = 0; i < kVowels; ++i) {
        // Five squarings raise q to its 32nd power: at a vowel's point it stays 1, at a squared
        // distance of 0.1 it drops from 0.9 to about 0.034.
        float q = 1.0f - ((ec - points[i][1]) * (ec - points[i][1]) + (dc - points[i][0]) * (dc - points[i][0]));
        for (int s = 0; s < 5; ++s)
            q *= q;
        // The floor keeps the sum above zero for the division below.
        weights[i] = std::max(q, 1e-7f);
        sum += weights[i];
    }
    for (int i = 0; i < kVowels; ++i) {
        weights[i] /= sum;
        smoothed[i] += (weights[i] - smoothed[i]) * (settle ? 1.0f : k);
    }

    // 6-7. Formants and the band-pass coefficients.
    for (int j = 0; j < kBands; ++j) {
        float f = 0.0f;
        for (int i = 0; i < kVowels; ++i)
            f += smoothed[i] * kFormants[i][j];
        frequencies[j] = f;
        const float w0 = kTwoPi * f * inverseRate;
        const float sn = std::sin(w0);
        // Alpha for a bandwidth of t / 10 octaves: t from 5.05 down to 0.05 narrows the band from
        // about half an octave to 0.005. The division by sn is why a sine of zero is handled
        // apart.
        const float alpha = sn != 0.0f ? sn * std::sinh(kTenthHalfLn2 * t * w0 / sn) : 0.0f;
        const float a0 = std::max(1.0f + alpha, 1e-7f);
        float* c = bands[j].target;
        c[0] = alpha / a0;
        c[1] = 0.0f;
        c[2] = -alpha / a0;
        c[3] = -2.0f * std::cos(w0) / a0;
        c[4] = (1.0f - alpha) / a0;
    }
}

void VocalFilter::Report(float d, float e)
{
    // 9. Report the position every 80 blocks when it has moved.
    if (--countdown <= 0) {
        countdown = kReportBlocks;
        if (d != reported[0] || e != reported[1]) {
            reported[0] = d;
            reported[1] = e;
            if (hostLink && block) {
                uint32_t message[4];
                message[0] = kPositionCode | 16u << 16;
                // These are bytes 14 and 15 of the block, not words: values of 2 and 3 give
                // 0x00020003.
                message[1] = static_cast<uint32_t>(block[14]) << 16 | block[15];
                std::memcpy(&message[2], &d, 4);
                std::memcpy(&message[3], &e, 4);
                hostLink->Report(message, 16);
            }
        }
    }
}

void VocalFilter::Glide()
{
    const float to = settle ? 1.0f : 0.5f;
    mix += (mixTarget - mix) * (settle ? 1.0f : 0.01f);
    // Half the remaining distance goes in each block, leaving under a thousandth after ten. Stable
    // feedback pairs form a convex region, so a section between two stable ones is stable too.
    for (Band& b : bands)
        for (int c = 0; c < 5; ++c)
            b.c[c] += (b.target[c] - b.c[c]) * to;
    settle = false;
}

void VocalFilter::Filter(const float* in[2], float* out[2])
{
    for (Band& b : bands)
        for (auto& h : b.history)
            for (float& value : h)
                if (std::fabs(value) <= 1e-27f)
                    value = 0.0f;
    Glide();
    const float dry = 1.0f - mix;
    float gains[kBands];
    for (int j = 0; j < kBands; ++j)
        gains[j] = mix * kBandGains[j];
    for (int i = 0; i < kRackFrames; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            const float xin = in[ch][i];
            float acc = dry * xin;
            for (int j = 0; j < kBands; ++j) {
                Band& b = bands[j];
                float* h = b.history[ch];
                const float yb = b.c[0] * xin + b.c[1] * h[0] + b.c[2] * h[1] - b.c[3] * h[2] - b.c[4] * h[3];
                h[1] = h[0];
                h[0] = xin;
                h[3] = h[2];
                h[2] = yb;
                acc += gains[j] * yb;
            }
            // The left output is written before the right input of the same frame is read, so outL
            // must not share memory with inR. Each channel by itself may run in place.
            out[ch][i] = acc;
        }
}

} // namespace Norvane::Reed

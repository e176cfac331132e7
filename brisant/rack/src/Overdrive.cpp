/*
 * Distorts a stereo block in one of five ways, chosen by parameter word 6: two hard drives, a tube
 * stage run twice per input sample, the same idea at the plain rate, and a square-root curve with
 * level matching. Process glides the output level, then hands the block to the method for that
 * mode, which keeps its filter history in the two channels. That history is shared storage across
 * modes and is cleared only by set-up or by a mode outside 0 to 4. Idle steps the gliding values
 * of the chosen mode while no sound is processed.
 */
#include "Overdrive.h"

#include "KernelGlobals.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Reed {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kResampleGain = 0.34450814f;
constexpr float kResampleA1 = 0.064064056f;
constexpr float kResampleA2 = 0.3139685f;

// Only the positive side bends: 1 gives about 7.6 and -1 gives -10. Both sides have slope 10 at
// zero, so the curve has no kink there.
float TubeInput(float x)
{
    return x >= 0.0f ? 10.0f * std::tanh(x) : 10.0f * x;
}

// A second-order low-pass with its history in r. With k at kResampleGain its gain at 0 Hz is one,
// so callers fold drive or level into k.
float Resample(Overdrive::Resampler& r, float x, float k)
{
    const float y = k * (x + 2.0f * r.x1 + r.x2) - kResampleA1 * r.y1 - kResampleA2 * r.y2;
    r.x2 = r.x1;
    r.x1 = x;
    r.y2 = r.y1;
    r.y1 = y;
    return y;
}

} // namespace

// level is left out because Process has already glided it when a silent mode calls this; clearing
// it would restart the glide in each such block.
void Overdrive::ClearStates()
{
    drive = tone = envelopeIn = envelopeOut = bias = 0.0f;
    channels[0] = Channel();
    channels[1] = Channel();
}

void Overdrive::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return;
    level = 0.0f;
    ClearStates();
}

void Overdrive::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR) {
        if (owner)
            owner->Fail(kMissingOutput);
        return;
    }
    // Missing inputs give silence without touching the filters, the level or settle.
    if (!inL || !inR) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    const float driveValue = BlockFloat(block, 4);
    // The level glides once a block before the mode is looked at, so a change of mode finds it up
    // to date.
    Smooth(level, BlockFloat(block, 8), Glide(0.25f));
    switch (BlockInt(block, 6)) {
    case 0:
        HardDrive(in, out, 0, driveValue);
        break;
    case 1:
        HardDrive(in, out, 1, driveValue);
        break;
    case 2:
        OversampledTube(in, out, driveValue);
        break;
    case 3:
        SingleRateTube(in, out, driveValue);
        break;
    case 4:
        SquareRoot(in, out, driveValue, BlockFloat(block, 5));
        break;
    default:
        // Mode 5, and any mode outside 0-5: silence.
        ClearStates();
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        break;
    }
    settle = false;
}

// A fifth of a second: 9600 frames at 48000 Hz.
int32_t Overdrive::MemoryFrames() const
{
    return static_cast<int32_t>(0.2f * (owner && owner->sampleRate > 0.0f ? owner->sampleRate : 44100.0f));
}

// Modes 2 and 3 glide nothing but the level, so they need no branch here.
void Overdrive::Idle()
{
    Smooth(level, BlockFloat(block, 8), Glide(0.25f));
    const int32_t mode = BlockInt(block, 6);
    if (mode == 4) {
        Smooth(drive, BlockFloat(block, 4), Glide(0.25f));
        Smooth(tone, 1.0f - BlockFloat(block, 5), Glide(0.01f));
        // The level followers fall as over a silent block.
        for (int n = 0; n < kRackFrames; ++n) {
            envelopeIn += (0.0f - envelopeIn) * 0.01f;
            envelopeOut += (0.0f - envelopeOut) * 0.01f;
        }
    } else if (mode == 0 || mode == 1) {
        // The targets must match those in HardDrive, or the bias would drift during silence and
        // jump back with the sound.
        Smooth(bias, mode == 0 ? 0.0f : 0.1f, 0.03f);
    }
    settle = false;
}

void Overdrive::SquareRoot(const float* in[2], float* out[2], float driveTarget, float toneTarget)
{
    Smooth(drive, driveTarget, Glide(0.25f));
    Smooth(tone, 1.0f - toneTarget, Glide(0.01f));
    const float d = drive, t = tone;
    for (int n = 0; n < kRackFrames; ++n) {
        // Both followers sum the two channels, so a single gain serves both and the stereo balance
        // stays.
        envelopeIn += (std::fabs(in[0][n]) + std::fabs(in[1][n]) - envelopeIn) * 0.01f;
        float y[2];
        for (int c = 0; c < 2; ++c) {
            const float x = in[c][n];
            // At full drive 0.25 becomes 0.5 and -0.25 becomes -0.5; at drive 0.5 the result is
            // 0.375. Quiet samples are raised more than loud ones.
            const float u = (1.0f - d) * x + d * std::copysign(std::sqrt(std::fabs(x)), x);
            channels[c].lowPass += (u - channels[c].lowPass) * t;
            y[c] = channels[c].lowPass;
        }
        envelopeOut += (std::fabs(y[0]) + std::fabs(y[1]) - envelopeOut) * 0.01f;
        // The ratio brings the distorted sound back to the loudness of the input. A follower at
        // exactly zero would divide by zero, so the gain is then 1.
        const float g = envelopeOut != 0.0f ? envelopeIn / envelopeOut : 1.0f;
        out[0][n] = y[0] * g * level;
        out[1][n] = y[1] * g * level;
    }
}

void Overdrive::HardDrive(const float* in[2], float* out[2], int mode, float driveValue)
{
    const float rate = owner && owner->sampleRate > 0.0f ? owner->sampleRate : 44100.0f;
    float p, f, biasTarget;
    if (mode == 0) {
        // Dividing by the rate in the exponent keeps the filter's decay per second equal at all
        // rates. At 48000 Hz p is about 0.13 here, but about 4e-11 in mode 1, where l follows 0.1
        // * x almost exactly and h nearly vanishes.
        p = std::pow(900.0f, -14400.0f / rate);
        f = 0.15f * driveValue + 0.02f;
        biasTarget = 0.0f;
    } else {
        p = std::pow(8000.0f, -128000.0f / rate);
        // The fourth power makes the drive climb steeply: 0.25 gives f = 0.315, 0.5 gives 4.815
        // and 1 gives 76.815.
        const float q = 4.0f * driveValue;
        f = 0.3f * q * q * q * q + 0.015f;
        biasTarget = 0.1f;
    }
    Smooth(bias, biasTarget, 0.03f);
    for (int c = 0; c < 2; ++c) {
        Channel& ch = channels[c];
        for (int n = 0; n < kRackFrames; ++n) {
            const float x = in[c][n];
            ch.l = p * ch.l + (1.0f - p) * 0.1f * x;
            const float h = 0.1f * x - ch.l;
            // Half the last change, added to l below, extends the low-passed signal half a frame
            // ahead.
            const float delta = (ch.l - ch.lPrevious) * 0.5f;
            ch.lPrevious = ch.l;
            float y;
            if (mode == 0) {
                y = (std::tanh(3000.0f * f * (ch.l + delta) + bias) * 0.1f + 0.11f * h - bias) * 0.95f;
            } else {
                const float s = 6000.0f * f * (ch.l + delta) + 10.0f * driveValue;
                // Only the top is limited: s = 5 adds 0.07, while s = -5 adds the full -0.5.
                y = (std::min(s, 0.7f) * 0.1f + 0.04f * h - bias) * 0.95f;
            }
            out[c][n] = y * level;
        }
    }
}

void Overdrive::OversampledTube(const float* in[2], float* out[2], float driveValue)
{
    // Drive 0, 0.5 and 1 scale the input by 0.1, 1 and 10, while the output is divided by 1, 3 and
    // 9 to offset much of the rise.
    const float upGain = kResampleGain * 0.1f * std::pow(100.0f, driveValue);
    const float downGain = kResampleGain * level / std::pow(9.0f, driveValue);
    for (int c = 0; c < 2; ++c) {
        Channel& ch = channels[c];
        for (int n = 0; n < kRackFrames; ++n) {
            float s[2];
            for (float& sub : s) {
                // Both passes take the same input sample, and the filter's history smooths the
                // repeated value.
                const float up = Resample(ch.up, in[c][n], upGain);
                sub = std::tanh(ch.lp.Run(kLowPass, ch.dc.Run(kDcBlock, TubeInput(up))));
            }
            // The first of each pair is the decimated sample; the second only
            // enters the history.
            Resampler& r = ch.down;
            const float y = downGain * (s[0] + 2.0f * r.x1 + r.x2) - kResampleA1 * r.y1 - kResampleA2 * r.y2;
            // s[1] is the newer of the pair, so it takes the place nearest to the next sample.
            r.x2 = s[0];
            r.x1 = s[1];
            r.y2 = r.y1;
            r.y1 = y;
            out[c][n] = y;
        }
    }
}

void Overdrive::SingleRateTube(const float* in[2], float* out[2], float u)
{
    const float rate = owner && owner->sampleRate > 0.0f ? owner->sampleRate : 44100.0f;
    const float inputGain = 0.1f * std::pow(100.0f, u);
    const float outputLevel = level / std::pow(9.0f, u);
    // The low-pass corner stays below half the rate, so the section stays
    // stable at every rate.
    const float corner = std::min(19000.0f, 0.45f * rate);
    // A first-order low-pass with a gain of one at 0 Hz. At 44100 Hz the corner is 19000 Hz; at
    // 32000 Hz the limit brings it down to 14400 Hz.
    const float k = std::tan(kPi * corner / rate);
    const float forward = k / (k + 1.0f);
    const float back = (k - 1.0f) / (k + 1.0f);
    // The divisor falls from 0.85 at u = 0 to 0.15 at u = 1 and stays positive over that range.
    // The sine term lowers the gain by a fifth at u = 0.25 and raises it by a fifth at 0.75.
    const float shape = (1.0f + 0.2f * std::sin(-2.0f * kPi * u)) * outputLevel / (0.85f - 0.7f * u);
    const float offset = 0.14f * u + 0.055f;
    for (int c = 0; c < 2; ++c) {
        Channel& ch = channels[c];
        for (int n = 0; n < kRackFrames; ++n) {
            const float z = TubeInput(inputGain * in[c][n]);
            const float y = (z + ch.zPrevious) * forward - ch.yPrevious * back;
            ch.zPrevious = z;
            ch.yPrevious = y;
            out[c][n] = std::tanh(y) * shape - offset;
        }
    }
}

} // namespace Norvane::Reed

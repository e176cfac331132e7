/*
 * Runs both channels through ten filter bands in series, a low shelf, eight peaks and a high
 * shelf, with gains taken from the parameter block. Target gives a band its wanted values, Move
 * glides the current ones towards them and redesigns the section through DesignReedBiquad, and
 * Filter then runs the samples. Initialise calls SetSampleRate, which fills the bandwidths and
 * section types that these steps need. Idle glides without sound and skips the work once all bands
 * rest.
 */
#include "Equaliser.h"

#include "KernelGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Reed {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfLn2 = 0.34657359027997264;
} // namespace

// Writes b0, b1, b2, a1 and a2, each divided by a0. The kinds are 0 low-pass, 1 high-pass, 2
// band-pass, 4 peak, 5 low shelf and 6 high shelf; for another kind it returns false and leaves
// out untouched. For the peak and the shelves, gain is the square root of the gain reached: 2
// raises the band by a factor of 4, and 1 is flat.
bool DesignReedBiquad(int kind, double frequency, double period, double gain, double bandwidth, float out[5])
{
    if (kind < 0 || kind > 6 || kind == 3)
        return false;
    if (frequency * period >= 0.5 || !(frequency > 0.0) || !(gain > 0.0)) {
        // At and above half the rate sin w0 reaches zero, and a gain of zero
        // or less has no section: the band passes.
        out[0] = 1.0f;
        out[1] = out[2] = out[3] = out[4] = 0.0f;
        return true;
    }
    const double w0 = kTwoPi * frequency * period;
    const double sn = std::sin(w0);
    const double cs = std::cos(w0);
    const double alpha = sn * std::sinh(kHalfLn2 * bandwidth * w0 / sn);
    const double a = gain;
    double b0, b1, b2, a0, a1, a2;
    switch (kind) {
    case 0:
        b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2;
        a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 1:
        b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2;
        a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 2:
        b0 = alpha, b1 = 0, b2 = -alpha;
        a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 4:
        b0 = 1 + alpha * a, b1 = -2 * cs, b2 = 1 - alpha * a;
        a0 = 1 + alpha / a, a1 = -2 * cs, a2 = 1 - alpha / a;
        break;
    case 5: {
        // The shelves do not use alpha, so the bandwidth has no effect on kinds 5 and 6.
        const double s2 = std::sqrt(2.0 * a) * sn;
        b0 = a * ((a + 1) - (a - 1) * cs + s2);
        b1 = 2 * a * ((a - 1) - (a + 1) * cs);
        b2 = a * ((a + 1) - (a - 1) * cs - s2);
        a0 = (a + 1) + (a - 1) * cs + s2;
        a1 = -2 * ((a - 1) + (a + 1) * cs);
        a2 = (a + 1) + (a - 1) * cs - s2;
        break;
    }
    default: {
        const double s2 = std::sqrt(2.0 * a) * sn;
        b0 = a * ((a + 1) + (a - 1) * cs + s2);
        b1 = -2 * a * ((a - 1) + (a + 1) * cs);
        b2 = a * ((a + 1) + (a - 1) * cs - s2);
        a0 = (a + 1) - (a - 1) * cs + s2;
        a1 = 2 * ((a - 1) - (a + 1) * cs);
        a2 = (a + 1) - (a - 1) * cs - s2;
        break;
    }
    }
    out[0] = static_cast<float>(b0 / a0);
    out[1] = static_cast<float>(b1 / a0);
    out[2] = static_cast<float>(b2 / a0);
    out[3] = static_cast<float>(a1 / a0);
    out[4] = static_cast<float>(a2 / a0);
    return true;
}

// --- Band ------------------------------------------------------------------

void EqualiserBand::Reset(float rateInverse)
{
    // Current and target values are set alike, so a band that has just been reset has nothing to
    // glide to until Target gives it new values.
    type = 4;
    inverseRate = rateInverse;
    targetFrequency = frequency = 1000.0f;
    targetBandwidth = bandwidth = 0.5f;
    targetAmplitude = amplitude = 0.1f;
    for (auto& h : history)
        h[0] = h[1] = h[2] = h[3] = 0.0f;
    Compute();
}

void EqualiserBand::Compute()
{
    ++recomputes;
    DesignReedBiquad(type, frequency, inverseRate, amplitude, bandwidth, c);
}

void EqualiserBand::Move(bool settle)
{
    // A band on its targets stays there: nothing glides, nothing to compute.
    if (!settle && frequency == targetFrequency && bandwidth == targetBandwidth && amplitude == targetAmplitude)
        return;
    Smooth(bandwidth, targetBandwidth, 0.1f);
    Smooth(frequency, targetFrequency, 0.1f);
    Smooth(amplitude, targetAmplitude, 0.1f);
    if (settle) {
        frequency = targetFrequency;
        bandwidth = targetBandwidth;
        amplitude = targetAmplitude;
        Compute();
    } else if (std::fabs(targetFrequency - frequency) >= 0.01f || std::fabs(targetBandwidth - bandwidth) >= 0.001f ||
               std::fabs(targetAmplitude - amplitude) >= 0.01f) {
        // At least one value is still a full tolerance away, so the section follows the glide. An
        // amplitude bound for 1.0 is recomputed at 1.02, while at 1.005, with the others as close,
        // it lands.
        Compute();
    } else if (frequency != targetFrequency || bandwidth != targetBandwidth || amplitude != targetAmplitude) {
        // Close enough to stop moving: the section lands on the targets once,
        // so a flat band is exactly flat.
        frequency = targetFrequency;
        bandwidth = targetBandwidth;
        amplitude = targetAmplitude;
        Compute();
    }
}

void EqualiserBand::Filter(float* out[2], uint32_t& u, bool settle)
{
    Move(settle);
    for (int ch = 0; ch < 2; ++ch) {
        float* h = history[ch];
        float* o = out[ch];
        for (int i = 0; i < kRackFrames; ++i) {
            u = u * 196314165u + 907633515u;
            // The added noise, around 1e-20 in size, keeps the feedback from sinking into denormal
            // numbers during silence. Its generator state runs on from band to band through the
            // reference.
            const float x = o[i] + (static_cast<float>(u) * 4.656612873e-10f - 0.5f) * 1e-20f;
            // The last two inputs are in h[0] and h[1], the last two outputs in h[2] and h[3]. The
            // older of each pair must be shifted before the newer is overwritten.
            const float y = c[0] * x + c[1] * h[0] + c[2] * h[1] - c[3] * h[2] - c[4] * h[3];
            h[1] = h[0];
            h[0] = x;
            h[3] = h[2];
            h[2] = y;
            o[i] = y;
        }
    }
}

// --- Module ----------------------------------------------------------------

const float Equaliser::kFrequencies[kBands] = {31.5f,   63.0f,   125.0f,  250.0f,  500.0f,
                                               1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};

float Equaliser::BandwidthValue(float frequency, float rate)
{
    const double w = kTwoPi * frequency / rate;
    const double sn = std::sin(w);
    // A band at or above half the rate passes; its value is never used.
    if (!(rate > 0.0f) || sn <= 0.0 || 2.0 * frequency >= rate)
        return 0.1f;
    // At low frequencies w / sn is close to 1 and the value close to 1.414; it shrinks as the band
    // nears half the rate.
    return static_cast<float>(1.0 / (2.0 * std::sinh(kHalfLn2 * w / sn)));
}

void Equaliser::SetSampleRate(KernelGlobals* globals)
{
    const float rate = globals ? globals->sampleRate : 0.0f;
    const float inverse = rate > 0.0f ? 1.0f / rate : 0.0f;
    onTargets = false;
    for (int b = 0; b < kBands; ++b) {
        bands[b].Reset(inverse);
        bandwidths[b] = BandwidthValue(kFrequencies[b], rate);
    }
    // Reset makes each band a peak, so the two ends can become shelves only after the loop, and
    // their sections are computed again.
    bands[0].type = 5;
    bands[kBands - 1].type = 6;
    bands[0].Compute();
    bands[kBands - 1].Compute();
}

void Equaliser::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    onTargets = false;
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return;
    noise = 0;
    // The bandwidth values are set here as well, so a module initialised
    // after the rate update does not start with empty ones.
    SetSampleRate(globals);
}

void Equaliser::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR)
        return;
    if (!inL || !inR) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    // Process moves the bands without renewing the held copies, so the next Idle has to look at
    // each band again.
    onTargets = false;
    std::copy(inL, inL + kRackFrames, outL);
    std::copy(inR, inR + kRackFrames, outR);
    float* out[2] = {outL, outR};
    for (int b = 0; b < kBands; ++b) {
        Target(b);
        bands[b].Filter(out, noise, settle);
    }
    settle = false;
}

void Equaliser::Target(int b)
{
    EqualiserBand& band = bands[b];
    band.targetFrequency = std::clamp(kFrequencies[b], 10.0f, 20000.0f);
    band.targetBandwidth = std::clamp(bandwidths[b], 0.1f, 15.0f);
    // Band 0 reads word 4 and band 9 reads word 13. The amplitude is not limited: at 0 or below
    // the design lets the band pass unchanged.
    band.targetAmplitude = BlockFloat(block, 4 + static_cast<uint32_t>(b));
}

int32_t Equaliser::MemoryFrames() const
{
    const float rate = owner && owner->sampleRate > 0.0f ? owner->sampleRate : 44100.0f;
    // Two periods of the lowest band plus two blocks; at 44100 Hz the first part is 2 * 44100 /
    // 31.5 = 2800 frames.
    return static_cast<int32_t>(2.0f * rate / kFrequencies[0]) + 2 * kRackFrames;
}

void Equaliser::Idle()
{
    if (onTargets && !settle && block &&
        std::memcmp(block + 4 * 4, heldAmplitudes, sizeof(heldAmplitudes)) == 0 &&
        std::memcmp(bandwidths, heldBandwidths, sizeof(heldBandwidths)) == 0)
        return;
    bool resting = block != nullptr;
    for (int b = 0; b < kBands; ++b) {
        Target(b);
        EqualiserBand& band = bands[b];
        band.Move(settle);
        // Exact comparison works because Move puts a band right on its targets once it is close
        // enough.
        resting = resting && band.frequency == band.targetFrequency && band.bandwidth == band.targetBandwidth &&
                  band.amplitude == band.targetAmplitude;
    }
    settle = false;
    onTargets = resting;
    if (resting) {
        std::memcpy(heldAmplitudes, block + 4 * 4, sizeof(heldAmplitudes));
        std::memcpy(heldBandwidths, bandwidths, sizeof(heldBandwidths));
    }
}

} // namespace Norvane::Reed

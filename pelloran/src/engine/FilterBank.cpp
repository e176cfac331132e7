// The fourteen-band filter bank of an output bus: a low shelf, twelve
// peaking bands and a high shelf, each a double-precision biquad whose
// coefficients glide to their new design.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Norvane::Pelloran {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Band {
    int32_t kind; // 4 peaking, 8 high shelf, 9 low shelf
    float centre;
    float below; // the peaking bands' base quality is centre / below
};
// The shelves have no lower edge and use a constant quality of 0.707. The 1000 Hz band starts from
// 1000 / 700, about 1.43.
constexpr Band kBands[FilterBankModule::kBands] = {
    {9, 80.0f, 0.0f},      {4, 125.0f, 95.0f},    {4, 175.0f, 125.0f},   {4, 250.0f, 175.0f},   {4, 350.0f, 250.0f},
    {4, 500.0f, 350.0f},   {4, 700.0f, 500.0f},   {4, 1000.0f, 700.0f},  {4, 1400.0f, 1000.0f}, {4, 2000.0f, 1400.0f},
    {4, 2800.0f, 2000.0f}, {4, 4000.0f, 2800.0f}, {4, 5600.0f, 2400.0f}, {8, 6400.0f, 0.0f},
};

// A time constant of about 1.74 ms, which at 48 kHz closes 1.2 percent of the gap per sample.
float GlideCoefficient(float rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (0.0017389 * rate)));
}

} // namespace

void FilterBankConstruct(FilterBankModule* module)
{
    *module = FilterBankModule{};
    // The generator multiplies its own low bits, so a zero seed would yield the same value
    // forever.
    module->noiseSeed = 1;
}

// Starts every band as an inactive pass-through with empty memory. Targets are first written by
// FilterBankSetParameter, which also activates a band.
int32_t FilterBankAllocate(FilterBankModule* module, const ModuleAllocation& allocation)
{
    FilterBankModule& b = *module;
    b.voiceCount = allocation.voiceCount;
    b.blockSize = allocation.blockSize;
    b.historyLength = allocation.historyLength;
    b.sampleRate = allocation.sampleRate;
    b.glideCoefficient = GlideCoefficient(b.sampleRate);
    for (int32_t k = 0; k < FilterBankModule::kBands; ++k) {
        b.xPrev1[k] = b.xPrev2[k] = b.yPrev1[k] = b.yPrev2[k] = 0.0;
        b.den1[k] = b.den2[k] = b.num1[k] = b.num2[k] = 0.0;
        b.num0[k] = 1.0;
        b.active[k] = 0;
    }
    return 0;
}

// Band designs use the rate in force when they are set, so the bands have to be set again after a
// rate change.
void FilterBankSetSampleRate(FilterBankModule* module, float sampleRate)
{
    module->sampleRate = sampleRate;
    module->glideCoefficient = GlideCoefficient(sampleRate);
    // A Butterworth low-pass by the bilinear transform.
    FilterBankModule& b = *module;
    // The corner lies at 24 kHz and must stay below half the rate, where the tangent runs off to
    // infinity.
    b.limitOn = sampleRate > 50000.0f ? 1 : 0;
    b.limitX1 = b.limitX2 = b.limitY1 = b.limitY2 = 0.0;
    if (!b.limitOn)
        return;
    const double k = std::tan(kPi * 24000.0 / sampleRate);
    const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
    b.limitB0 = k * k * norm;
    // The third feed-forward coefficient equals the first and is not stored. At 96 kHz, k is 1,
    // which gives B0 = 0.293, B1 = 0.586, A1 = 0 and A2 = 0.172.
    b.limitB1 = 2.0 * b.limitB0;
    b.limitA1 = 2.0 * (k * k - 1.0) * norm;
    b.limitA2 = (1.0 - std::sqrt(2.0) * k + k * k) * norm;
}

// Redesigns one band. Only targets are written, and FilterBankRender moves the running
// coefficients there. The parameters must not be null; a band index out of range changes no band.
void FilterBankSetParameter(FilterBankModule* module, const void* parameters, int32_t subCode)
{
    FilterBankModule& b = *module;
    const FilterBankParameters& p = *static_cast<const FilterBankParameters*>(parameters);
    b.lastSubCode = subCode;
    b.lastParameters = parameters;
    const int32_t k = p.band;
    if (k < 0 || k >= FilterBankModule::kBands)
        return;
    const float g = p.gain;
    // A gain of 0 dB takes the band out of the render loop altogether.
    b.active[k] = g != 0.0f ? 1 : 0;
    double n0 = 1.0, n1 = 0.0, n2 = 0.0, d0 = 1.0, d1 = 0.0, d2 = 0.0;
    if (g != 0.0f) {
        const Band& band = kBands[k];
        const float w = p.quality;
        // A quality of 0.5 keeps the band's base value; 1 multiplies it by 11 and 0 divides it by
        // 11. For the 1000 Hz band that spans 0.13 to 15.7.
        const float wu = w > 0.5f ? (w - 0.5f) * 20.0f + 1.0f : 1.0f;
        const float wd = w > 0.5f ? 1.0f : (0.5f - w) * 20.0f + 1.0f;
        const double q = band.kind == 4 ? band.centre / band.below * wu / wd : 0.707;
        const float a = static_cast<float>(std::pow(10.0, 0.05 * g));
        const bool boost = a >= 1.0f;
        const double e = boost ? a : 1.0 / a;
        const double rate = b.sampleRate;
        const double omega = 2.0 * rate * std::tan(kPi * band.centre / rate);
        const double b2 = 1.0, b1 = omega / q, b0 = omega * omega;
        // Here the a terms are the numerator and the b terms the denominator, numbered by power of
        // s. A peak scales the middle term, a high shelf the top one and a low shelf the bottom
        // one.
        double a2 = 1.0, a1 = omega * e / q, a0 = omega * omega;
        if (band.kind == 8) {
            a2 = e;
            a1 = omega / q * std::sqrt(e);
        } else if (band.kind == 9) {
            a1 = omega / q * std::sqrt(e);
            a0 = e * omega * omega;
        }
        const double h = 1.0 / (2.0 * rate);
        n0 = a2 + h * a1 + h * h * a0;
        n1 = 2.0 * (h * h * a0 - a2);
        n2 = a2 - h * a1 + h * h * a0;
        d0 = b2 + h * b1 + h * h * b0;
        d1 = 2.0 * (h * h * b0 - b2);
        d2 = b2 - h * b1 + h * h * b0;
        // A cut is the inverted boost, so equal and opposite gains cancel. The swap precedes the
        // division, because d0 must be the final denominator.
        if (!boost) {
            std::swap(n0, d0);
            std::swap(n1, d1);
            std::swap(n2, d2);
        }
        n0 /= d0;
        n1 /= d0;
        n2 /= d0;
        d1 /= d0;
        d2 /= d0;
    }
    b.targetDen1[k] = d1;
    b.targetDen2[k] = d2;
    b.targetNum0[k] = n0;
    b.targetNum1[k] = n1;
    b.targetNum2[k] = n2;
}

// Filters the samples in place, each active band working on the output of the one before.
void FilterBankRender(FilterBankModule* module, float* samples, int32_t frames)
{
    FilterBankModule& b = *module;
    ++b.renderCount;
    b.samples = samples;
    b.blockSize = frames;
    const double k = b.glideCoefficient;
    // On its first block and over silence the coefficients take their design
    // at once: a glide is there to keep changes made while the bank sounds
    // from clicking, and a note after silence (the first after a load among
    // them) must meet the bands as set, not a bank still opening from its
    // flat start.
    const bool settles =
        b.renderCount == 1 || std::all_of(samples, samples + frames, [](float x) { return x == 0.0f; });
    for (int32_t band = 0; band < FilterBankModule::kBands; ++band) {
        if (!b.active[band])
            continue;
        double n0 = b.num0[band], n1 = b.num1[band], n2 = b.num2[band], d1 = b.den1[band], d2 = b.den2[band];
        const double t0 = b.targetNum0[band], t1 = b.targetNum1[band], t2 = b.targetNum2[band];
        const double u1 = b.targetDen1[band], u2 = b.targetDen2[band];
        // Silent input is not enough: the band's own tail must have died away too, or the jump
        // would be heard in it.
        const bool still = settles && std::fabs(b.yPrev1[band]) < 1e-20 && std::fabs(b.yPrev2[band]) < 1e-20;
        const bool gliding = !still && (std::fabs(n0 - t0) > 1e-5 || std::fabs(n1 - t1) > 1e-5 ||
                                        std::fabs(n2 - t2) > 1e-5 || std::fabs(d1 - u1) > 1e-5 ||
                                        std::fabs(d2 - u2) > 1e-5);
        // Differences up to 1e-5 count as arrived, and the band runs on its targets directly.
        if (!gliding) {
            n0 = t0, n1 = t1, n2 = t2, d1 = u1, d2 = u2;
        }
        double x1 = b.xPrev1[band], x2 = b.xPrev2[band], y1 = b.yPrev1[band], y2 = b.yPrev2[band];
        for (int32_t i = 0; i < frames; ++i) {
            // A tiny dither from a multiplicative generator keeps the state
            // out of the denormal range.
            b.noiseSeed =
                static_cast<int32_t>(((static_cast<uint32_t>(b.noiseSeed) * 16807u) & 0x7FFFFFu) | 0x40000000u);
            float noise;
            // The bits form a float from 2 up to but not including 4, so the dither stays within
            // 1e-30 of zero, far below the 1e-20 that counts as silence above.
            std::memcpy(&noise, &b.noiseSeed, sizeof(noise));
            const double dither = (static_cast<double>(noise) - 3.0) * 1e-30;
            if (gliding) {
                n0 -= (n0 - t0) * k;
                n1 -= (n1 - t1) * k;
                n2 -= (n2 - t2) * k;
                d1 -= (d1 - u1) * k;
                d2 -= (d2 - u2) * k;
            }
            const double x = samples[i];
            const double y = (x + dither) * n0 + n1 * x1 + n2 * x2 - d1 * y1 - d2 * y2;
            samples[i] = static_cast<float>(y);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        b.xPrev1[band] = x1, b.xPrev2[band] = x2, b.yPrev1[band] = y1, b.yPrev2[band] = y2;
        // Otherwise the stored values are already within 1e-5 of the targets and can stay as they
        // are.
        if (gliding || still) {
            b.num0[band] = n0, b.num1[band] = n1, b.num2[band] = n2, b.den1[band] = d1, b.den2[band] = d2;
        }
    }
    if (b.limitOn) {
        double x1 = b.limitX1, x2 = b.limitX2, y1 = b.limitY1, y2 = b.limitY2;
        for (int32_t i = 0; i < frames; ++i) {
            const double x = samples[i];
            const double y = b.limitB0 * (x + x2) + b.limitB1 * x1 - b.limitA1 * y1 - b.limitA2 * y2;
            samples[i] = static_cast<float>(y);
            // This section adds no dither of its own, so its feedback is cleared once it falls
            // below 1e-30.
            x2 = x1, x1 = x, y2 = y1, y1 = std::fabs(y) < 1e-30 ? 0.0 : y;
        }
        b.limitX1 = x1, b.limitX2 = x2, b.limitY1 = y1, b.limitY2 = y2;
    }
}

// Allocation takes no memory, so there is nothing to free.
void FilterBankRelease(FilterBankModule*) {}

} // namespace Norvane::Pelloran

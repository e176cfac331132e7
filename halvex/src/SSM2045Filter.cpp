/*
 * Runs a low-pass as two two-pole sections in series, with fourteen coefficients interpolated from
 * a table by cutoff. Once per block UpdateParameters smooths and scales the cutoff and LookUp
 * refreshes the coefficients; OnProcess then runs the recursion over the samples. BeginBlock and
 * RunTogether split that work so that several filters advance side by side. BeginBlock has to
 * succeed on a filter before RunTogether takes it, because RunTogether only reads the
 * coefficients. Both paths keep the recursion's memory in mState, in the same order.
 */
#include "SSM2045Filter.h"

#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Norvane::PalmyreEngine {

namespace {

// Two-pole section coefficients c0..c13 on a logarithmic grid from 4 Hz to
// 40999.953 Hz at 44.1 kHz.
constexpr float kTable[20][14] = {
    {-0.000285f, 0.001036f, 0.0f, -0.00057f, 0.0f, -0.000428f, 1.0f, -0.000349f, 0.001041f, 0.0f, -0.000698f, 0.0f, -0.000524f, 1.0f},
    {-0.000463f, 0.001684f, 0.0f, -0.000926f, 0.0f, -0.000696f, 1.0f, -0.000567f, 0.001693f, 0.0f, -0.001134f, 0.0f, -0.000852f, 1.0f},
    {-0.000752f, 0.002737f, 1e-06f, -0.001504f, 0.0f, -0.001131f, 1.0f, -0.000921f, 0.002752f, 1e-06f, -0.001843f, 0.0f, -0.001385f, 1.0f},
    {-0.001222f, 0.004447f, 1e-06f, -0.002444f, 1e-06f, -0.001839f, 0.999999f, -0.001497f, 0.004472f, 2e-06f, -0.002993f, 1e-06f, -0.002252f, 0.999999f},
    {-0.001984f, 0.007223f, 4e-06f, -0.003968f, 2e-06f, -0.002988f, 0.999998f, -0.00243f, 0.007265f, 6e-06f, -0.00486f, 3e-06f, -0.00366f, 0.999997f},
    {-0.003219f, 0.011725f, 1e-05f, -0.006437f, 5e-06f, -0.004855f, 0.999995f, -0.003942f, 0.011798f, 1.6e-05f, -0.007883f, 7e-06f, -0.005946f, 0.999993f},
    {-0.005214f, 0.019015f, 2.7e-05f, -0.010428f, 1.3e-05f, -0.007885f, 0.999987f, -0.006385f, 0.019143f, 4.1e-05f, -0.01277f, 1.9e-05f, -0.009657f, 0.999981f},
    {-0.008427f, 0.030787f, 7.2e-05f, -0.016854f, 3.4e-05f, -0.012797f, 0.999966f, -0.010319f, 0.031021f, 0.000108f, -0.020638f, 5.1e-05f, -0.015672f, 0.999949f},
    {-0.013569f, 0.04972f, 0.000189f, -0.027138f, 8.9e-05f, -0.020743f, 0.999911f, -0.016615f, 0.050166f, 0.000283f, -0.033229f, 0.000134f, -0.025404f, 0.999866f},
    {-0.021718f, 0.079962f, 0.000491f, -0.043436f, 0.000236f, -0.03356f, 0.999764f, -0.026588f, 0.080858f, 0.000737f, -0.053176f, 0.000355f, -0.0411f, 0.999645f},
    {-0.034426f, 0.127737f, 0.001266f, -0.068852f, 0.000625f, -0.054122f, 0.999375f, -0.042128f, 0.129627f, 0.001898f, -0.084256f, 0.000937f, -0.066285f, 0.999063f},
    {-0.05373f, 0.201885f, 0.003211f, -0.10746f, 0.001651f, -0.086818f, 0.998349f, -0.06569f, 0.20602f, 0.004811f, -0.131379f, 0.002478f, -0.106346f, 0.997522f},
    {-0.08182f, 0.313732f, 0.00794f, -0.16364f, 0.004355f, -0.138011f, 0.995645f, -0.099809f, 0.322942f, 0.01188f, -0.199617f, 0.006546f, -0.169119f, 0.993454f},
    {-0.1199f, 0.474953f, 0.018853f, -0.2398f, 0.011459f, -0.215966f, 0.988541f, -0.145463f, 0.495254f, 0.028124f, -0.290927f, 0.017279f, -0.264851f, 0.982721f},
    {-0.16576f, 0.691205f, 0.041987f, -0.33152f, 0.02991f, -0.328551f, 0.97009f, -0.198428f, 0.733841f, 0.062194f, -0.396857f, 0.045471f, -0.403111f, 0.954529f},
    {-0.210723f, 0.949643f, 0.08455f, -0.421445f, 0.076452f, -0.474584f, 0.923548f, -0.244424f, 1.030849f, 0.123289f, -0.488847f, 0.118345f, -0.577992f, 0.881655f},
    {-0.239859f, 1.197248f, 0.143338f, -0.479718f, 0.184936f, -0.630572f, 0.815064f, -0.260721f, 1.333806f, 0.204072f, -0.521443f, 0.293642f, -0.719065f, 0.706358f},
    {-0.209349f, 1.175265f, 0.106282f, -0.418698f, 0.393048f, -1.045489f, 0.606952f, -0.246383f, 1.548408f, 0.268846f, -0.492765f, 0.610288f, -0.559333f, 0.389712f},
    {-0.21628f, 1.759555f, 0.389087f, -0.43256f, 0.647367f, -0.301141f, 0.352633f, -0.226717f, 1.586392f, 0.248548f, -0.453435f, 0.875759f, -0.234164f, 0.124241f},
    {-0.225376f, 1.729994f, 0.376247f, -0.450753f, 0.843987f, -0.160769f, 0.156013f, -0.195929f, 1.843947f, 0.491991f, -0.391859f, 0.966171f, -0.032864f, 0.033829f}};

const std::vector<dsp::ModuleParameter>& FilterSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {LinearSlot("cutoff", 0.0f, 1.0f)};
    return slots;
}

} // namespace

SSM2045Filter::SSM2045Filter() : PolyVoiceUnit("Palmyre_SSM2045Filter", 2, 1, FilterSlots()) {}

// Slot 18 of the poly voice carries the cutoff; changes to its other slots are ignored here.
void SSM2045Filter::OnParameterChanged(uint32_t index, float position)
{
    if (index == 18)
        SetParameter(kCutoff, position);
}

void SSM2045Filter::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    // The share of the remaining distance that one UpdateParameters call covers, whatever the
    // block's length: about 0.0144 at 44100 Hz.
    mSmoothing = 1.0f - std::exp(-640.0f / sampleRate);
    for (float& v : mState)
        v = 0.0f;
    mRate = sampleRate;
    // NaN compares unequal to everything, so the next LookUp has to compute. Without this a held
    // cutoff would keep coefficients made for the previous sample rate.
    mLookedUp = std::numeric_limits<float>::quiet_NaN();
}

void SSM2045Filter::OnReset()
{
    for (float& v : mState)
        v = 0.0f;
    // Lets the next cutoff be taken at once instead of gliding from the value before the reset.
    mJump = true;
}

// Approximates the natural logarithm from the bits of the float: read as an integer and scaled by
// 2^-23 they give exponent plus mantissa, and a rational term in the mantissa corrects the curve.
// For x = 1 the terms are 127 - 124.22552 - 0.74902 - 2.02547, about 0. x must be positive and not
// denormal.
float SSM2045Filter::FastLn(float x)
{
    uint32_t i;
    std::memcpy(&i, &x, sizeof(i));
    // Keeps the mantissa and replaces the exponent, which puts m in 0.5 up to but not including 1.
    const uint32_t mi = (i & 0x007FFFFFu) | 0x3F000000u;
    float m;
    std::memcpy(&m, &mi, sizeof(m));
    const float log2 = static_cast<float>(i) * 1.1920929e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
    return 0.6931472f * log2;
}

// The rows are evenly spaced in log frequency, so the row number is linear in the logarithm. The
// table holds for 44.1 kHz, hence the rescaling: 1000 Hz at 88200 Hz is looked up as 500 Hz, near
// row 9.93. Cutoffs beyond the grid take its first or last row.
float SSM2045Filter::TableIndex(float cutoff, float sampleRate)
{
    static const float kLow = FastLn(4.0f);
    static const float kHigh = FastLn(40999.953f);
    const float scaled = cutoff * 44100.0f / sampleRate;
    const float x = 19.0f * (FastLn(scaled) - kLow) / (kHigh - kLow);
    return std::clamp(x, 0.0f, 19.0f);
}

void SSM2045Filter::LookUp(float cutoff)
{
    // The coefficients depend on the cutoff and the rate only; a held
    // cutoff (most blocks) keeps them.
    if (cutoff == mLookedUp)
        return;
    mLookedUp = cutoff;
    const float x = TableIndex(cutoff, mRate);
    const int r = static_cast<int>(x);
    // Row 19 has no row above it to blend with, so it is copied as it is.
    if (r >= 19) {
        for (int k = 0; k < 14; ++k)
            mCoefficients[k] = kTable[19][k];
        return;
    }
    // A row number of 9.93 takes 7 percent of row 9 and 93 percent of row 10.
    const float t = x - static_cast<float>(r);
    for (int k = 0; k < 14; ++k)
        mCoefficients[k] = (1.0f - t) * kTable[r][k] + t * kTable[r + 1][k];
}

bool SSM2045Filter::UpdateParameters(dsp::BlockContext& block)
{
    // Nine octaves up from 20 Hz: a value of 0 gives 20 Hz, 0.5 about 453 Hz and 1 gives 10240 Hz.
    const float target = 20.0f * std::exp2(9.0f * GetValue(kCutoff));
    if (target != mSmoothed)
        mSmoothed = mJump ? target : mSmoothed + (target - mSmoothed) * mSmoothing;
    // The multiplier comes after the smoothing, so a new one takes effect at once instead of
    // gliding in.
    mApplied = std::clamp(static_cast<float>(static_cast<double>(mSmoothed) * mCutoffMultiplier), 20.0f, 20000.0f);
    // With a cutoff offset input the block looks up the offset cutoff itself.
    if (!(block.numInputs > 1 && block.inputs && block.inputs[1]))
        LookUp(mApplied);
    return true;
}

// Input 1 is a cutoff offset in semitones, read once per block from its first sample: 12 doubles
// the cutoff. The result is not held to 20..20000 Hz again; TableIndex limits it to the table.
void SSM2045Filter::StartFiltering(const dsp::BlockContext& block)
{
    // Cleared here rather than where it is used, so the jump stays in force until a block is
    // really filtered.
    mJump = false;
    if (block.numInputs > 1 && block.inputs[1])
        LookUp(mApplied * std::exp2(block.inputs[1][0] / 12.0f));
}

bool SSM2045Filter::BeginBlock(dsp::BlockContext& block)
{
    // Process's order of work, without the filtering itself.
    if (!UpdateParameters(block))
        return false;
    SetBlockSize(block.frames);
    const bool fits = block.numInputs <= mNumInputs && block.numOutputs <= mNumOutputs;
    // A block that does not fit still moves the smoothed cutoff on, but leaves mState and mJump
    // alone.
    if (fits)
        StartFiltering(block);
    SetAllChanged(0);
    return fits;
}

// The three arrays share one index, and a count of 10 makes a pass of 8 and a pass of 2. A filter
// may appear only once per pass, since each lane works on its own copy of the state. Each chunk
// reads all its inputs before writing an output, so a filter may work in place, but its output
// cannot feed another filter of the same pass.
void SSM2045Filter::RunTogether(SSM2045Filter* const* filters, const float* const* inputs, float* const* outputs,
                                uint32_t count, uint32_t frames)
{
    // Each filter's recursion is one serial chain of dependent operations
    // per sample; interleaving independent filters lane by lane lets the
    // processor overlap them (and the compiler vectorise them). Every lane
    // does exactly the operations of OnProcess's loop, in the same order.
    constexpr uint32_t kChunk = 32;
    for (uint32_t first = 0; first < count; first += kLanes) {
        const uint32_t n = std::min(kLanes, count - first);
        SSM2045Filter* const* f = filters + first;
        // Unused lanes filter silence with zero coefficients.
        alignas(32) float c[14][kLanes] = {};
        alignas(32) float xp[kLanes] = {}, s1[kLanes] = {}, s2[kLanes] = {}, y1p[kLanes] = {}, s3[kLanes] = {},
                          s4[kLanes] = {};
        for (uint32_t l = 0; l < n; ++l) {
            for (int k = 0; k < 14; ++k)
                c[k][l] = f[l]->mCoefficients[k];
            // The order of mState: last input, the first section's two states, the first section's
            // last output, the second section's two states. OnProcess uses the same order, so a
            // filter can change path between blocks.
            xp[l] = f[l]->mState[0];
            s1[l] = f[l]->mState[1];
            s2[l] = f[l]->mState[2];
            y1p[l] = f[l]->mState[3];
            s3[l] = f[l]->mState[4];
            s4[l] = f[l]->mState[5];
        }
        for (uint32_t start = 0; start < frames; start += kChunk) {
            const uint32_t m = std::min(kChunk, frames - start);
            alignas(32) float x[kChunk][kLanes] = {};
            alignas(32) float y[kChunk][kLanes];
            for (uint32_t l = 0; l < n; ++l) {
                const float* in = inputs[first + l] + start;
                for (uint32_t i = 0; i < m; ++i)
                    x[i][l] = in[i];
            }
            for (uint32_t i = 0; i < m; ++i) {
                // Runs over the constant kLanes, not n, so the loop length is fixed at compile
                // time.
                for (uint32_t l = 0; l < kLanes; ++l) {
                    const float xi = x[i][l];
                    const float j = xi + xp[l] - 2.0f * s2[l];
                    const float s1n = s1[l] + c[0][l] * j - c[1][l] * s1[l];
                    // Needs the old s1, as s4n needs the old s3; that is why the new states are
                    // stored only at the end.
                    const float s2n = s2[l] + c[2][l] * j + c[3][l] * s1[l];
                    const float y1 = c[4][l] * xi + c[5][l] * s1n + c[6][l] * s2n;
                    const float k = y1 + y1p[l] - 2.0f * s4[l];
                    const float s3n = s3[l] + c[7][l] * k - c[8][l] * s3[l];
                    const float s4n = s4[l] + c[9][l] * k + c[10][l] * s3[l];
                    y[i][l] = c[11][l] * y1 + c[12][l] * s3n + c[13][l] * s4n;
                    xp[l] = xi;
                    y1p[l] = y1;
                    s1[l] = s1n;
                    s2[l] = s2n;
                    s3[l] = s3n;
                    s4[l] = s4n;
                }
            }
            for (uint32_t l = 0; l < n; ++l) {
                float* out = outputs[first + l] + start;
                for (uint32_t i = 0; i < m; ++i)
                    out[i] = y[i][l];
            }
        }
        // Only the lanes in use have a filter to write back to.
        for (uint32_t l = 0; l < n; ++l) {
            f[l]->mState[0] = xp[l];
            f[l]->mState[1] = s1[l];
            f[l]->mState[2] = s2[l];
            f[l]->mState[3] = y1p[l];
            f[l]->mState[4] = s3[l];
            f[l]->mState[5] = s4[l];
        }
    }
}

bool SSM2045Filter::OnProcess(dsp::BlockContext& block)
{
    StartFiltering(block);
    const float* in = block.inputs[0];
    float* out = block.outputs[0];
    const float* c = mCoefficients;
    float xp = mState[0], s1 = mState[1], s2 = mState[2], y1p = mState[3], s3 = mState[4], s4 = mState[5];
    for (uint32_t i = 0; i < block.frames; ++i) {
        const float x = in[i];
        // Both sections have this form, c[0] to c[6] for the first and c[7] to c[13] for the
        // second, which is fed by y1. With a constant input s1 settles at 0 and s2 at the input.
        // As c[4] + c[6] is 1 in every row (0.843987 + 0.156013 in the last), such an input passes
        // at unity gain.
        const float j = x + xp - 2.0f * s2;
        const float s1n = s1 + c[0] * j - c[1] * s1;
        const float s2n = s2 + c[2] * j + c[3] * s1;
        const float y1 = c[4] * x + c[5] * s1n + c[6] * s2n;
        const float k = y1 + y1p - 2.0f * s4;
        const float s3n = s3 + c[7] * k - c[8] * s3;
        const float s4n = s4 + c[9] * k + c[10] * s3;
        out[i] = c[11] * y1 + c[12] * s3n + c[13] * s4n;
        xp = x;
        y1p = y1;
        s1 = s1n;
        s2 = s2n;
        s3 = s3n;
        s4 = s4n;
    }
    // The next block takes up the recursion from here; losing these values would break the signal
    // at the block edge.
    mState[0] = xp;
    mState[1] = s1;
    mState[2] = s2;
    mState[3] = y1p;
    mState[4] = s3;
    mState[5] = s4;
    return true;
}

} // namespace Norvane::PalmyreEngine

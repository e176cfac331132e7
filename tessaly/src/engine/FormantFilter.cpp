/*
 * Shapes stereo sound in place with five parallel band-passes whose centres are blended from five
 * vowels placed on a two-dimensional pad. Once per block Control turns and modulates the pad
 * position, weighs the vowels by their distance from it and hands each band its target
 * coefficients. The bank then glides toward them in StepBlock and filters the samples. Skip runs
 * the same control and glide without audio, so a sleeping filter wakes with the settings it would
 * have had.
 */
#include "engine/FormantFilter.h"

#include <cmath>
#include <memory>

namespace Norvane::Tessaly {

namespace {

float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Values up to 1e-27 become exactly zero, which keeps denormals out of the recursion and lets
// silence be tested by comparing with zero.
float Flush(float x)
{
    x = (x + 1e-28f) - 1e-28f;
    return std::fabs(x) <= 1e-27f ? 0.0f : x;
}

struct VowelDefault {
    float x, y, f[kFormantBands];
};
constexpr VowelDefault kVowelDefaults[kVowels] = {
    {0.5f, 0.1f, {800.0f, 1150.0f, 2900.0f, 3900.0f, 4950.0f}}, // A
    {0.7f, 0.3f, {376.0f, 1200.0f, 2100.0f, 2900.0f, 4000.0f}}, // E
    {0.6f, 0.7f, {270.0f, 2140.0f, 2950.0f, 3900.0f, 4950.0f}}, // I
    {0.4f, 0.7f, {450.0f, 800.0f, 2830.0f, 3800.0f, 4950.0f}},  // O
    {0.3f, 0.3f, {200.0f, 1500.0f, 2100.0f, 3500.0f, 4950.0f}}, // U
};
// Each band has 0.6 times the gain of the one below it.
constexpr float kBandGain[kFormantBands] = {5.0f, 3.0f, 1.8000002f, 1.0800002f, 0.6480001f};

} // namespace

// Computes a band-pass with unit gain at its centre, divided through by n so that the newest
// output needs no factor. Only the target is written; StepBlock moves the running coefficients.
// The frequency must lie strictly between zero and half the sample rate, since sin(w) is a
// divisor.
void FormantBank::SetBand(int32_t k)
{
    if (k < 0 || k >= kFormantBands)
        return;
    Band& b = bands[k];
    const float w = b.frequency * 6.2831855f * inverseRate;
    const float s = std::sin(w);
    const float alpha = s * std::sinh(b.bandwidth * 0.03465736f * w / s);
    const float n = 1.0f + alpha;
    b.target[0] = alpha / n;
    b.target[1] = 0.0f;
    b.target[2] = -alpha / n;
    b.target[3] = -2.0f * std::cos(w) / n;
    b.target[4] = (1.0f - alpha) / n;
}

// Runs once per block whatever its length, so the glides are counted in blocks: the mix covers 1%
// of its remaining distance, the coefficients half, which leaves 1/16 after four blocks.
void FormantBank::StepBlock()
{
    for (Band& b : bands)
        for (float* h : {b.xl, b.yl, b.xr, b.yr})
            for (int32_t i = 0; i < 2; ++i)
                h[i] = Flush(h[i]);
    mix += (mixTarget - mix) * 0.01f;
    for (Band& b : bands)
        for (int32_t c = 0; c < 5; ++c)
            b.coefficient[c] += (b.target[c] - b.coefficient[c]) * 0.5f;
}

bool FormantBank::HoldsSignal() const
{
    for (const Band& b : bands)
        for (const float* h : {b.xl, b.yl, b.xr, b.yr})
            for (int32_t i = 0; i < 2; ++i)
                if (Flush(h[i]) != 0.0f)
                    return true;
    return false;
}

void FormantBank::Process(float* left, float* right, int32_t frames)
{
    StepBlock();
    const float m = mix;
    // Silence through bands that hold nothing leaves them holding nothing and
    // gives no wet signal: only the dry part is left.
    bool silent = true;
    // StepBlock has just flushed the histories, so the comparison with exact zero is enough.
    for (const Band& b : bands)
        for (const float* h : {b.xl, b.yl, b.xr, b.yr})
            silent = silent && h[0] == 0.0f && h[1] == 0.0f;
    for (int32_t i = 0; i < frames && silent; ++i)
        silent = left[i] == 0.0f && right[i] == 0.0f;
    if (silent) {
        for (int32_t i = 0; i < frames; ++i) {
            // Adding 0.0f turns a negative zero into a positive one, as adding the wet sum does in
            // the full path.
            left[i] = (1.0f - m) * left[i] + 0.0f;
            right[i] = (1.0f - m) * right[i] + 0.0f;
        }
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        float wetL = 0.0f, wetR = 0.0f;
        // The input is kept aside because the output overwrites the same buffers and every band
        // needs the dry sample.
        const float inL = left[i], inR = right[i];
        for (int32_t k = 0; k < kFormantBands; ++k) {
            Band& b = bands[k];
            const float* c = b.coefficient;
            const float g = m * kBandGain[k];
            const float yl = c[0] * inL + c[1] * b.xl[0] + c[2] * b.xl[1] - c[3] * b.yl[0] - c[4] * b.yl[1];
            // The older sample must be moved before the newer one is overwritten.
            b.xl[1] = b.xl[0];
            b.xl[0] = inL;
            b.yl[1] = b.yl[0];
            b.yl[0] = yl;
            const float yr = c[0] * inR + c[1] * b.xr[0] + c[2] * b.xr[1] - c[3] * b.yr[0] - c[4] * b.yr[1];
            b.xr[1] = b.xr[0];
            b.xr[0] = inR;
            b.yr[1] = b.yr[0];
            b.yr[0] = yr;
            wetL += g * yl;
            wetR += g * yr;
        }
        left[i] = (1.0f - m) * inL + wetL;
        right[i] = (1.0f - m) * inR + wetR;
    }
}

FormantFilter::FormantFilter()
{
    // The bank stays owned here until the vowel array exists, so a throwing allocation does not
    // leak it.
    std::unique_ptr<FormantBank> ownBank(new FormantBank);
    vowels = new Vowel[kVowels];
    bank = ownBank.release();
    for (int32_t k = 0; k < kVowels; ++k) {
        vowels[k].x = kVowelDefaults[k].x;
        vowels[k].y = kVowelDefaults[k].y;
        for (int32_t j = 0; j < kFormantBands; ++j)
            vowels[k].f[j] = kVowelDefaults[k].f[j];
    }
    UpdateDistance();
}

FormantFilter::~FormantFilter()
{
    delete[] vowels;
    delete bank;
}

// The pad's radius around the centre (0.5, 0.5), which the rotation preserves: a pad at (0.8, 0.9)
// gives 0.5.
void FormantFilter::UpdateDistance()
{
    distance = std::sqrt((padY - 0.5f) * (padY - 0.5f) + (padX - 0.5f) * (padX - 0.5f));
}

// An index past the last vowel moves the pad itself, which is stored unclamped; a negative one
// changes nothing. The pad's distance is returned in each case.
float FormantFilter::SetVowelX(int32_t index, float value)
{
    if (index >= 0 && index < kVowels)
        vowels[index].x = Clamp01(value);
    else if (index >= kVowels)
        padX = value;
    UpdateDistance();
    return distance;
}

float FormantFilter::SetVowelY(int32_t index, float value)
{
    if (index >= 0 && index < kVowels)
        vowels[index].y = Clamp01(value);
    else if (index >= kVowels)
        padY = value;
    UpdateDistance();
    return distance;
}

void FormantFilter::SetPad(float x, float y)
{
    padX = x;
    padY = y;
    UpdateDistance();
}

void FormantFilter::SetRotationSpeed(float speed)
{
    rotationSpeed = speed;
    // The angle of one Control call, in radians: a speed of 1 at 44100 Hz turns 0.02 per block. It
    // depends on the rate, so SetSampleRate computes it again.
    const float angle = speed * 882.0f / sampleRate;
    rotationCos = std::cos(angle);
    rotationSin = std::sin(angle);
}

void FormantFilter::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    sampleRate = rate;
    bank->sampleRate = rate;
    bank->inverseRate = 1.0f / rate;
    SetRotationSpeed(rotationSpeed);
}

// Takes effect at the next Control, which recomputes every band.
void FormantFilter::SetBandwidth(float q)
{
    for (FormantBank::Band& b : bank->bands)
        b.bandwidth = q;
}

// Takes the first empty place and returns 1 when the axis is unknown or all places are taken. The
// port is kept by pointer, so it must outlive its entry.
int32_t FormantFilter::AddPositionSource(int32_t axis, const SignalPort* port, int32_t voice, int32_t id)
{
    if (axis != 1 && axis != 2)
        return 1;
    const int32_t v = ClampVoice(voice);
    const SignalPort** places = axis == 1 ? xSources[v] : ySources[v];
    int32_t* ids = axis == 1 ? xIds[v] : yIds[v];
    for (int32_t k = 0; k < kPositionPlaces; ++k)
        if (!places[k]) {
            places[k] = port;
            ids[k] = id;
            return 0;
        }
    return 1;
}

void FormantFilter::RemovePositionSource(int32_t axis, int32_t voice, int32_t id)
{
    if (axis != 1 && axis != 2)
        return;
    const int32_t v = ClampVoice(voice);
    const SignalPort** places = axis == 1 ? xSources[v] : ySources[v];
    int32_t* ids = axis == 1 ? xIds[v] : yIds[v];
    // Each place with this id is emptied, and the gaps are used again by later additions.
    for (int32_t k = 0; k < kPositionPlaces; ++k)
        if (places[k] && ids[k] == id) {
            places[k] = nullptr;
            ids[k] = -1;
        }
}

void FormantFilter::ModulatePosition()
{
    modulatedX = padX;
    modulatedY = padY;
    if (soundingVoices <= 0)
        return;
    const int32_t n = voiceCount < 0 ? 0 : (voiceCount > kVoices ? kVoices : voiceCount);
    float sx = 0.0f, sy = 0.0f;
    for (int32_t v = 0; v < n; ++v)
        for (int32_t k = 0; k < kPositionPlaces; ++k) {
            sx += FirstValue(xSources[v][k]);
            sy += FirstValue(ySources[v][k]);
        }
    // The sum is averaged over the sounding voices: 0.4 and 0.2 from two voices move the pad by
    // 0.3.
    const float inv = 1.0f / static_cast<float>(soundingVoices);
    modulatedX = Clamp01(modulatedX + sx * inv);
    modulatedY = Clamp01(modulatedY + sy * inv);
}

void FormantFilter::Process(float* left, float* right, int32_t frames)
{
    if (!enabled) {
        UpdateDistance();
        return;
    }
    Control();
    bank->Process(left, right, frames);
}

void FormantFilter::Skip()
{
    if (!enabled) {
        UpdateDistance();
        return;
    }
    Control();
    bank->StepBlock();
}

void FormantFilter::Control()
{
    float x = padX - 0.5f, y = padY - 0.5f;
    if (rotationOn) {
        rotationMoved = 1;
        x = rotationCos * x - rotationSin * y;
        y = rotationSin * x + rotationCos * y;
        const float length = std::sqrt(x * x + y * y);
        // The distance still holds the radius from before the turn, so scaling to it stops the
        // orbit from drifting in or out. A pad at the exact centre has no direction and is left
        // there.
        if (length > 0.0f) {
            x *= distance / length;
            y *= distance / length;
        }
        padX = x + 0.5f;
        padY = y + 0.5f;
    }
    UpdateDistance();
    ModulatePosition();

    const float px = Clamp01(modulatedX), py = Clamp01(modulatedY);
    float sum = 0.0f;
    for (int32_t k = 0; k < kVowels; ++k) {
        const float dx = Clamp01(vowels[k].x) - px, dy = Clamp01(vowels[k].y) - py;
        const float d2 = dx * dx + dy * dy;
        // The high power favours the nearest vowel strongly: a squared distance of 0.04 gives
        // about 0.27, one of 0.25 only about 0.0001.
        float w = std::pow(1.0f - d2 + 1e-18f, 32.0f) + 1e-18f;
        if (std::fabs(w) <= 1e-27f)
            w = 0.0f;
        targetWeight[k] = w;
        sum += w;
    }
    for (int32_t k = 0; k < kVowels; ++k) {
        // Normalised weights sum to 1, so the blended frequencies stay within the vowels' own
        // range.
        targetWeight[k] = sum > 0.0f ? targetWeight[k] / sum : 0.0f;
        weight[k] += (targetWeight[k] - weight[k]) * weightSmoothing;
    }
    for (int32_t j = 0; j < kFormantBands; ++j) {
        float f = 0.0f;
        // With A and E at half weight each, the first band lies at 0.5 * 800 + 0.5 * 376 = 588 Hz.
        for (int32_t k = 0; k < kVowels; ++k)
            f += weight[k] * vowels[k].f[j];
        bank->bands[j].frequency = f;
        bank->SetBand(j);
    }
}

} // namespace Norvane::Tessaly

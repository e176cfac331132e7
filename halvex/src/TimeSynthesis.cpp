/*
 * Turns a sample into one envelope of a few points per harmonic, and renders such envelopes back
 * into weights and a computed sample. The sample is cut into segments of kSegment frames; each is
 * measured, the levels are smoothed over time and every curve is thinned to points, from which the
 * weight grid is then rebuilt, so the computed sample follows the points and not the raw
 * measurement. The grid holds one row of kHarmonics values per segment. A point is a pair of time,
 * as a fraction of the sample, and level on a logarithmic scale; the index of the last point in
 * use is kept apart from the points.
 */
#include "TimeSynthesis.h"

#include "HarmonicCycles.h"
#include "VoiceParams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Norvane::PalmyreEngine::TimeSynthesis {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

// cos and sin of 2 pi h n / 128 for the 31 harmonics analysed.
struct Dft {
    std::array<double, kSegment> c, s;
    Dft()
    {
        for (uint32_t n = 0; n < kSegment; ++n) {
            c[n] = std::cos(kTwoPi * n / kSegment);
            s[n] = std::sin(kTwoPi * n / kSegment);
        }
    }
};
const Dft kDft;

// The negated comparison also turns NaN into 0, and the upper clamp keeps the index inside the
// harmonic's point buffer.
uint32_t LastPoint(const VoiceParams& voice, uint32_t k)
{
    const float v = voice.GetParameterValue(VoiceSlot::kLastActivePoint + k);
    if (!(v > 0.0f))
        return 0;
    return std::min(static_cast<uint32_t>(v), kPointsPerHarmonic - 1);
}

// A point's time as a segment boundary: floor(t S + 0.5), within 0..S.
int64_t Boundary(float t, uint32_t segments)
{
    if (!std::isfinite(t) || t <= 0.0f)
        return 0;
    // Limited while still a double, because converting an out-of-range value to an integer is
    // undefined. A time of 0.26 over 10 segments gives floor(3.1) = 3.
    const double b = std::floor(static_cast<double>(t) * segments + 0.5);
    return static_cast<int64_t>(std::min(b, static_cast<double>(segments)));
}

// Snaps a level to one of 256 steps: 0.5 becomes 128 / 255. Non-finite levels, infinity included,
// become 0.
float GridLevel(float level)
{
    if (!std::isfinite(level))
        return 0.0f;
    return std::round(255.0f * std::clamp(level, 0.0f, 1.0f)) / 255.0f;
}

// Cells outside the grid are dropped, so a weight buffer shorter than the segment count is filled
// as far as it goes.
void Write(std::vector<float>& weights, uint32_t s, uint32_t k, float value)
{
    const size_t i = static_cast<size_t>(s) * kHarmonics + k;
    if (i < weights.size())
        weights[i] = value;
}

} // namespace

// Rounds up, so a partly filled last segment counts, and an empty sample still has one segment.
uint32_t Segments(size_t samples)
{
    const size_t n = (samples + kSegment - 1) / kSegment;
    return n < 1 ? 1u : static_cast<uint32_t>(n);
}

uint32_t SegmentCount(const VoiceParams& voice)
{
    return voice.SegmentCount();
}

size_t SampleCountInUse(const VoiceParams& voice)
{
    return voice.SampleInUse().size();
}

uint32_t SegmentCountInUse(const VoiceParams& voice)
{
    return Segments(SampleCountInUse(voice));
}

// A direct Fourier sum over one cycle. Harmonic h goes to weights[h - 1], and the last entry of
// the row is not written, so the caller must have set it.
void AnalyseCycle(const float* cycle, float* weights)
{
    for (uint32_t h = 1; h < kHarmonics; ++h) {
        double re = 0.0, im = 0.0;
        for (uint32_t n = 0; n < kSegment; ++n) {
            // The angle repeats after a full cycle, so one table serves all harmonics: h = 3 and n
            // = 50 give 150 % 128 = 22.
            const uint32_t i = (h * n) % kSegment;
            re += cycle[n] * kDft.c[i];
            im -= cycle[n] * kDft.s[i];
        }
        // A full-scale sine sums to half the segment length, 64, and so gets magnitude 1.
        const double m = std::clamp(std::sqrt(re * re + im * im) / 64.0, 0.0, 1.0);
        const double v = std::round(255.0 * m);
        // Maps 0..255 logarithmically to 0..1: 15 gives log 16 / log 256 = 0.5. Amplitude reverses
        // this.
        weights[h - 1] = static_cast<float>(std::log(v + 1.0) / std::log(256.0));
    }
}

std::vector<uint32_t> Simplify(const std::vector<float>& y, float tolerance)
{
    std::vector<uint32_t> kept;
    const uint32_t count = static_cast<uint32_t>(y.size());
    if (count == 0)
        return kept;
    if (count == 1)
        return {0};
    // Ramer-Douglas-Peucker with its own stack; a and b are always kept.
    std::vector<std::pair<uint32_t, uint32_t>> stack{{0, count - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        // Neighbouring entries count as 32 apart while levels span 0..1, so the distance to the
        // chord is close to the plain difference in level. b is always greater than a here, so the
        // norm cannot be zero.
        const double dx = 32.0 * (b - a);
        const double dy = static_cast<double>(y[b]) - y[a];
        const double norm = std::sqrt(dx * dx + dy * dy);
        double best = -1.0;
        uint32_t split = a;
        for (uint32_t s = a + 1; s < b; ++s) {
            const double d = std::fabs(dy * 32.0 * (s - a) - dx * (static_cast<double>(y[s]) - y[a])) / norm;
            if (d > best) {
                best = d;
                split = s;
            }
        }
        // split stays at a when nothing lies between the ends. For the values 0, 1, 0 the middle
        // is 1 away from the chord, so it splits and all three are kept.
        if (split > a && best > tolerance) {
            // Later pieces first off the stack keep the order of a recursion.
            stack.emplace_back(split, b);
            stack.emplace_back(a, split);
        } else {
            kept.push_back(a);
            kept.push_back(b);
        }
    }
    // Adjoining pieces both push their shared end, so duplicates must go.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

float Amplitude(float level)
{
    const float l = GridLevel(level);
    // 256 to the power 0..1 is 1..256, so after subtracting one the value fits eight bits. Level
    // 0.5 snaps to 128 / 255, gives 16 - 1 = 15 and returns 15 / 255.
    const long a = std::lround(std::pow(256.0, static_cast<double>(l))) - 1;
    return static_cast<float>(static_cast<uint8_t>(a)) / 255.0f;
}

void RenderHarmonic(const float* p, float lastActive, uint32_t k, uint32_t segments, std::vector<float>& weights)
{
    if (k >= kHarmonics)
        return;
    const uint32_t n = lastActive > 0.0f ? std::min(static_cast<uint32_t>(lastActive), kPointsPerHarmonic - 1) : 0;
    int64_t end = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t start = Boundary(p[2 * i], segments);
        end = Boundary(p[2 * (i + 1)], segments);
        // Two points that round to the same boundary form a jump: the piece is empty and the next
        // one starts from its own level.
        if (start >= end)
            continue;
        const float from = GridLevel(p[2 * i + 1]);
        // The ramp is linear in level, before Amplitude, so it is curved in amplitude: 0 to 1 over
        // four segments gives 0, 3, 15 and 63 over 255. The end level itself comes from the next
        // piece or from the tail below.
        const float step = (GridLevel(p[2 * (i + 1) + 1]) - from) / static_cast<float>(end - start);
        for (int64_t s = start; s < end; ++s)
            Write(weights, static_cast<uint32_t>(s), k, Amplitude(from + step * static_cast<float>(s - start)));
    }
    const float last = Amplitude(p[2 * n + 1]);
    // A single point fills the whole grid; otherwise the last level holds from its boundary
    // onwards.
    for (int64_t s = n == 0 ? 0 : end; s < segments; ++s)
        Write(weights, static_cast<uint32_t>(s), k, last);
}

void RenderHarmonic(const VoiceParams& voice, uint32_t k, uint32_t segments, std::vector<float>& weights)
{
    // Checked here too, because the points and the slot are looked up before the inner overload
    // can test k.
    if (k < kHarmonics)
        RenderHarmonic(voice.GetPoints(k), voice.GetParameterValue(VoiceSlot::kLastActivePoint + k), k, segments,
                       weights);
}

void RenderHarmonic(VoiceParams& voice, uint32_t k, uint32_t segments)
{
    RenderHarmonic(voice, k, segments, voice.GetHarmonicWeights());
}

void RenderHarmonics(VoiceParams& voice)
{
    const uint32_t segments = SegmentCount(voice);
    for (uint32_t k = 0; k < kHarmonics; ++k)
        RenderHarmonic(voice, k, segments);
}

void RescaleTimes(VoiceParams& voice, float factor)
{
    for (uint32_t k = 0; k < kHarmonics; ++k) {
        float* p = voice.GetPoints(k);
        const uint32_t n = LastPoint(voice, k);
        for (uint32_t j = 0; j <= n; ++j)
            p[2 * j] *= factor;
        // The first point past the end is moved to time 1 with its level interpolated, and becomes
        // the last in use. Points (0.25, 0) and (0.75, 1) with factor 2 land at 0.5 and 1.5, so
        // the second becomes (1, 0.5). Later points stay in the buffer, out of use.
        for (uint32_t j = 0; j <= n; ++j) {
            if (!(p[2 * j] > 1.0f))
                continue;
            if (j == 0) {
                p[0] = 0.0f;
            } else {
                const float t0 = p[2 * (j - 1)], t1 = p[2 * j];
                const float y0 = p[2 * (j - 1) + 1], y1 = p[2 * j + 1];
                if (t1 != t0)
                    p[2 * j + 1] = y0 + (y1 - y0) * (1.0f - t0) / (t1 - t0);
                p[2 * j] = 1.0f;
            }
            voice.SetParameterValue(VoiceSlot::kLastActivePoint + k, static_cast<float>(j));
            break;
        }
    }
}

AnalysisSettings SettingsOf(const VoiceParams& voice)
{
    AnalysisSettings settings;
    settings.channel = voice.GetStep(VoiceSlot::kAnalyseChannel);
    settings.filter = std::clamp(voice.GetStep(VoiceSlot::kAnalyseFilter), 0, 7);
    settings.normalise = voice.GetParameterValue(VoiceSlot::kNormalizeTimeSynth) > 0.0f;
    return settings;
}

// The left channel alone sets the length. lastActive is input as well as output: an entry is
// replaced only when its harmonic keeps at least two points, so the caller must fill it
// beforehand.
void AnalyseSample(const std::vector<float>& left, const std::vector<float>& right, const AnalysisSettings& settings,
                   const std::vector<float>& basisIn, std::vector<float>& computed, std::vector<float>& weights,
                   float* points, float* lastActive)
{
    const uint32_t segments = Segments(left.size());
    computed.assign(left.size(), 0.0f);
    weights.assign(static_cast<size_t>(segments) * kHarmonics, 0.0f);

    auto signal = [&](size_t i) -> float {
        const float l = i < left.size() ? left[i] : 0.0f;
        const float r = i < right.size() ? right[i] : 0.0f;
        return settings.channel == 0 ? l : settings.channel == 1 ? l + r : r;
    };
    float cycle[kSegment];
    for (uint32_t s = 0; s < segments; ++s) {
        for (uint32_t j = 0; j < kSegment; ++j)
            cycle[j] = signal(static_cast<size_t>(s) * kSegment + j);
        AnalyseCycle(cycle, &weights[static_cast<size_t>(s) * kHarmonics]);
    }

    // The share of each change let through is 2^-filter: 0 leaves the weights as measured, while 1
    // turns a step from 0 to 0.8 into 0.4, then 0.6. Rows must run in ascending order, since each
    // builds on the smoothed row before it.
    const float b = std::ldexp(1.0f, -std::clamp(settings.filter, 0, 7));
    for (uint32_t s = 1; s < segments; ++s)
        for (uint32_t k = 0; k < kHarmonics; ++k) {
            float& w = weights[static_cast<size_t>(s) * kHarmonics + k];
            const float before = weights[static_cast<size_t>(s - 1) * kHarmonics + k];
            w = (w - before) * b + before;
        }

    std::fill(points, points + static_cast<size_t>(kHarmonics) * kHarmonicBufferFloats, 0.0f);
    std::vector<float> envelope(segments);
    for (uint32_t k = 0; k < kHarmonics; ++k) {
        for (uint32_t s = 0; s < segments; ++s)
            envelope[s] = weights[static_cast<size_t>(s) * kHarmonics + k];
        std::vector<uint32_t> kept;
        // The tolerance grows until few enough points are left. Levels stay within 0..1, so it
        // soon exceeds every deviation and only the two ends remain.
        for (float tolerance = 0.01f;; tolerance += 0.02f) {
            kept = Simplify(envelope, tolerance);
            if (kept.size() <= kMaxKeptPoints)
                break;
        }
        if (kept.size() < 2)
            continue;
        float* p = points + static_cast<size_t>(k) * kHarmonicBufferFloats;
        lastActive[k] = static_cast<float>(kept.size() - 1);
        for (size_t j = 0; j < kept.size(); ++j) {
            // Rendering rounds this time back to the same segment: 3 of 8 is 0.375, and floor(3.5)
            // = 3.
            p[2 * j] = static_cast<float>(kept[j]) / static_cast<float>(segments);
            p[2 * j + 1] = envelope[kept[j]];
        }
    }

    // From here the grid holds amplitudes instead of logarithmic levels, so the envelopes must
    // have been taken from it already.
    const uint32_t rendered = Segments(computed.size());
    for (uint32_t k = 0; k < kHarmonics; ++k)
        RenderHarmonic(points + static_cast<size_t>(k) * kHarmonicBufferFloats, lastActive[k], k, rendered, weights);

    const bool usable = HarmonicCycles::IsUsable(basisIn);
    const float* basis = usable ? basisIn.data() : HarmonicCycles::BuiltIn().data();
    const size_t basisCount = usable ? basisIn.size() : HarmonicCycles::kTableFloats;
    float out[kSegment];
    for (uint32_t s = 0; s < rendered; ++s) {
        float w[kHarmonics];
        for (uint32_t k = 0; k < kHarmonics; ++k) {
            const size_t i = static_cast<size_t>(s) * kHarmonics + k;
            w[k] = i < weights.size() ? weights[i] : 0.0f;
        }
        HarmonicCycles::SumCycle(basis, basisCount, w, out, settings.normalise);
        for (uint32_t j = 0; j < kSegment; ++j) {
            const size_t i = static_cast<size_t>(s) * kSegment + j;
            // The last segment may reach past the end of the sample; the surplus is dropped.
            if (i < computed.size())
                computed[i] = out[j];
        }
    }
}

void Analyse(VoiceParams& voice, std::vector<float>& computed, std::vector<float>& weights)
{
    // The swaps hand the voice's previous sample and weights to the caller, while the new results
    // are built in the storage the caller passed in.
    voice.GetComputedSample().swap(computed);
    voice.GetHarmonicWeights().swap(weights);
    float lastActive[kHarmonics];
    for (uint32_t k = 0; k < kHarmonics; ++k)
        lastActive[k] = voice.GetParameterValue(VoiceSlot::kLastActivePoint + k);
    AnalyseSample(std::as_const(voice).GetLeftSample(), std::as_const(voice).GetRightSample(), SettingsOf(voice),
                  voice.GetHarmonicCycles(), voice.GetComputedSample(), voice.GetHarmonicWeights(), voice.GetPoints(0),
                  lastActive);
    for (uint32_t k = 0; k < kHarmonics; ++k)
        voice.SetPlainValueSilently(VoiceSlot::kLastActivePoint + k, lastActive[k]);
}

} // namespace Norvane::PalmyreEngine::TimeSynthesis

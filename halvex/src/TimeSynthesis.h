#pragma once
// Harmonic envelopes of time synthesis: a voice's sample cut into segments of
// 128 samples, 32 harmonic levels per segment, each harmonic's levels over
// time simplified into at most 126 breakpoints; the breakpoints rendered back
// into per-segment amplitudes, and the computed sample summed from them.
//
// Levels are on a logarithmic scale: level L stands for the amplitude
// (round(256^L) - 1) / 255.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Norvane::PalmyreEngine {

class VoiceParams;

namespace TimeSynthesis {

inline constexpr uint32_t kSegment = 128;
inline constexpr uint32_t kHarmonics = 32;
inline constexpr uint32_t kMaxKeptPoints = 126;

// max(ceil(samples / 128), 1).
uint32_t Segments(size_t samples);
// Of the computed sample; of the sample in use (the computed sample unless
// "EditMode" is 0, else the left sample); and the length of the latter.
uint32_t SegmentCount(const VoiceParams& voice);
uint32_t SegmentCountInUse(const VoiceParams& voice);
size_t SampleCountInUse(const VoiceParams& voice);

// The levels of harmonics 1 to 31 of one 128-sample cycle into weights[0..30]
// (weights[31] is left alone): m = |X[h]| / 64 clamped to 0..1, v = round(255
// m), level = ln(v + 1) / ln(256).
void AnalyseCycle(const float* cycle, float* weights);

// The segments kept when the envelope values[0..count-1] is simplified with
// the tolerance (in a plane of 32 units per segment), ascending, each once.
std::vector<uint32_t> Simplify(const std::vector<float>& values, float tolerance);

// Amplitude of a logarithmic level, on its grid of 1/255.
float Amplitude(float level);

// Harmonic k of weights (segment-major, 32 per segment) over `segments`
// segments from its breakpoints: points holds the harmonic's 128 (time,
// level) pairs, points 0 to lastActive in use.
void RenderHarmonic(const float* points, float lastActive, uint32_t k, uint32_t segments, std::vector<float>& weights);
// The same from the voice's breakpoints of k, into weights or into the
// voice's own harmonic weights.
void RenderHarmonic(const VoiceParams& voice, uint32_t k, uint32_t segments, std::vector<float>& weights);
void RenderHarmonic(VoiceParams& voice, uint32_t k, uint32_t segments);
// Every harmonic into the voice's weights over the computed sample's segments.
void RenderHarmonics(VoiceParams& voice);

// Multiplies every breakpoint time by factor and cuts each envelope at time 1.
void RescaleTimes(VoiceParams& voice, float factor);

struct AnalysisSettings {
    int channel = 0;        // "AnalyseChannel": 0 left, 1 left + right, 2 right
    int filter = 0;         // "AnalyseFilter" 0..7: smoothing by 0.5^filter
    bool normalise = false; // "NormalizeTimeSynth": each resynthesised segment to -1..1
};
AnalysisSettings SettingsOf(const VoiceParams& voice);

// The analysis of a sample (left and right channels) into the given buffers,
// sized here: computed to the left channel's length, weights to its segments
// x 32, points to 32 harmonics x 128 (time, level) pairs. lastActive holds
// each harmonic's last active point, kept where a harmonic gets no points (a
// sample of one segment). The resynthesis sums each segment from basis (the
// built-in sines when it is empty or silent). Off the audio thread.
void AnalyseSample(const std::vector<float>& left, const std::vector<float>& right, const AnalysisSettings& settings,
                   const std::vector<float>& basis, std::vector<float>& computed, std::vector<float>& weights,
                   float* points, float* lastActive);
// The whole analysis of a voice: the given buffers are exchanged with the
// voice's computed sample and harmonic weights, then filled from its sample
// with its own harmonic cycles as the basis; its breakpoints and last active
// points are rewritten (without telling observers). Off the audio thread.
void Analyse(VoiceParams& voice, std::vector<float>& computed, std::vector<float>& weights);

} // namespace TimeSynthesis
} // namespace Norvane::PalmyreEngine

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
// segments, from the voice's breakpoints of k.
void RenderHarmonic(const VoiceParams& voice, uint32_t k, uint32_t segments, std::vector<float>& weights);
// The same into the voice's own harmonic weights.
void RenderHarmonic(VoiceParams& voice, uint32_t k, uint32_t segments);
// Every harmonic into the voice's weights over the computed sample's segments.
void RenderHarmonics(VoiceParams& voice);

// Multiplies every breakpoint time by factor and cuts each envelope at time 1.
void RescaleTimes(VoiceParams& voice, float factor);

// The analysis into the given buffers, sized here: computed to the length of
// the voice's left sample, weights to its segments x 32. The voice's
// breakpoints and last active points are rewritten; its own computed sample
// and weights are not touched. The resynthesis sums each segment from basis
// (the built-in sines when it is empty or silent).
void AnalyseInto(VoiceParams& voice, std::vector<float>& computed, std::vector<float>& weights,
                 const std::vector<float>& basis);
// The whole analysis of a voice: the given buffers are exchanged with the
// voice's computed sample and harmonic weights, then filled as above with
// the voice's own harmonic cycles as the basis. Not for the audio thread.
void Analyse(VoiceParams& voice, std::vector<float>& computed, std::vector<float>& weights);

} // namespace TimeSynthesis
} // namespace Norvane::PalmyreEngine

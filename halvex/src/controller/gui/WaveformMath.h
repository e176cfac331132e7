#pragma once
// The arithmetic of the sample editor's views, free of any window: the
// shared segment zoom and its chain, the 2-D curve, the markers' layout and
// drags, the portion picker and the 3-D stack. A segment is 128 samples;
// positions are segment numbers, trims single samples (0..127).
//
// The views read the engine's waveform record in place, on the message
// thread, and re-check its loaded flag and length value while they read.
#include "SampleView.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::PalmyreScreen {

using WaveformRecord = PalmyreEngine::SampleView;

inline constexpr int kSegmentSamples = 128;

// Half away from zero.
double RoundHalfAway(double v);

// The record that a "SampleUpdate" data value names: its 8 bytes hold the
// record's address. Null unless the value is 8 bytes long, the address is
// not null, the record holds a sample and it is the given voice's.
const WaveformRecord* RecordFromData(const void* data, size_t size, int voice);

// ---------------------------------------------------------------------------
// Play position and zoom

// The play position from the normalised "CurrentSegment": positions run 0..n
// inclusive, n the segment count rounded up.
uint64_t CurrentSegmentFromValue(float nbSegments, double value);
// Only exactly 1.0 is playing.
inline bool IsPlayingFromValue(double value) { return value == 1.0; }

struct ZoomState {
    float nbSegments = 0.0f;  // N
    float zoomWidth = 1.0f;   // W, visible segments
    float zoomStart = 0.0f;   // first visible segment
    uint64_t currentSegment = 0;
    bool isPlaying = false;
    bool follow = false;
    bool followPage = false;
};

// (W / N, start / N), or (0, 0) while N is 0.
std::pair<double, double> ZoomFractions(const ZoomState& zoom);
// Scrolls to the play position while playing with follow on; true when the
// start moved.
bool FollowPlayPosition(ZoomState& zoom);

// One zoomer of a "transfer-zoom-to" chain: its zoom, what it does on a zoom
// change and the signals it emits. The view owns it; the chain's targets
// are other views' nodes (not owned).
class ZoomNode {
  public:
    explicit ZoomNode(std::string componentName) : name(std::move(componentName)) {}

    // Links this node to the next of the chain. Throws CException naming
    // this component when the chain would lead back to itself.
    void SetTransferTarget(ZoomNode* target);
    ZoomNode* GetTransferTarget() const { return transferTarget; }

    void ApplyNbSegments(float count, bool notify);
    void SetNbSegmentsAndRescale(float count, float ratio);
    void ResetZoom(bool oneSegment);
    // The "NewZoom" slot: no "ZoomChanged" here; the chain gets the zoom
    // without notification.
    void NewZoom(double widthFraction, double startFraction);
    void ApplyZoom(double widthFraction, double startFraction, bool notify);
    // The "FollowMode" slot.
    void SetFollowMode(int on);
    // A new play position (the "CurrentSegment" handler's tail).
    void PlayPositionChanged(uint64_t previous);

    std::string name;
    ZoomState zoom;
    std::function<void()> onZoomChanged;
    std::function<void(double, double)> zoomChanged;  // signal "ZoomChanged"
    std::function<void(double)> nbSegmentsChanged;    // signal "NbSegmentsChanged"
    std::function<void()> repaint;

  private:
    void ZoomChangedHere();
    void EmitZoomChanged();

    ZoomNode* transferTarget = nullptr;
};

// ---------------------------------------------------------------------------
// 2-D waveform curve

struct WaveformCurve {
    bool polyline = false;
    std::vector<std::pair<float, float>> points;  // polyline: (x, -sample)
    std::vector<float> lower;                     // min-max: -minimum per column
    std::vector<float> upper;                     // min-max: -maximum per column

    bool Empty() const { return points.empty() && lower.empty(); }
};

// The minimum and maximum of every whole segment of a record, so that a
// repaint of a long span reads one pair per segment instead of every sample.
// Built once per sample; it stands for the record only while the record's
// address, samples, count and length value are those it was built from.
class SegmentSummary {
  public:
    // Empty when the record holds no sample.
    void Build(const WaveformRecord* record, float lengthSeen);
    bool Matches(const WaveformRecord* record, float lengthSeen) const;
    // Extends [lowest, highest] by the samples first..end (end excluded).
    void Extend(const float* samples, int64_t first, int64_t end, float& lowest, float& highest) const;

  private:
    const WaveformRecord* source = nullptr;
    const float* samples = nullptr;
    int64_t count = 0;
    float length = 0.0f;
    std::vector<float> mins, maxs;
};

// The curve of the visible span for a view w pixels wide. Empty when the
// view is narrower than 2 pixels, no record is followed, the record holds no
// samples or the segment count is 0. Stops early (the rest staying 0) when
// the record loses its data or its length value changes while it is read.
// A summary that matches the record speeds up the min-max columns without
// changing them.
WaveformCurve ComputeCurve(const WaveformRecord* record, float lengthSeen, int width, const ZoomState& zoom,
                           const SegmentSummary* summary = nullptr);

// The segment lines' opacity factor: 1 up to 16 visible segments, then
// (16 / W)^3.
float SegmentLineFade(float zoomWidth);
// x of each visible segment boundary; none when only the current segment is
// shown.
std::vector<float> SegmentLineXs(float zoomStart, float zoomWidth, int width, bool onlyCurrentSegment);

// ---------------------------------------------------------------------------
// Markers editor

enum class MarkerType { Start = 0, End = 1, LoopStart = 2, LoopEnd = 3 };

struct MarkerState {
    int32_t segStart = 0, sampleLength = 0, loopStart = 0, loopLength = 1;
    int32_t startTrim = 0, sampleLengthTrim = 0, loopStartTrim = 0, loopLengthTrim = 0;
    int32_t startFeedback = 0, sampleLengthFeedback = 0, loopStartFeedback = 0, loopLengthFeedback = 1;
    bool loopActive = false;
};

// "SampleLength", "LoopLength" and their feedback twins: whole segments.
int32_t MarkerLengthFromValue(float nbSegments, double value);
// "SegStart", "LoopStart" and twins: 0..Nc-1.
int32_t MarkerIndexFromValue(float nbSegments, double value);
// The four trims: 0..127.
int32_t MarkerTrimFromValue(double value);

struct MarkerLayout {
    float startX = 0, endX = 0, loopStartX = 0, loopEndX = 0;
    float startFeedbackX = 0, endFeedbackX = 0, loopStartFeedbackX = 0, loopEndFeedbackX = 0;
};

// Pixel positions over a view w pixels wide; ends never pass the sample's end.
MarkerLayout LayoutMarkers(const MarkerState& state, const ZoomState& zoom, float width);
// x of a marker's bounds (its width is trunc(0.08 h)).
int MarkerBoundsX(float position, MarkerType type, float height, int referenceHeight);

struct MarkerWrite {
    bool write = false;
    std::string parameter;
    float value = 0.0f;
    bool notify = false;
};

// A drag of an editable marker to x (already limited to the editor).
// Updates the state and says which parameter to write.
MarkerWrite DragMarker(MarkerState& state, MarkerType type, bool fine, float x, float width, const ZoomState& zoom);

// ---------------------------------------------------------------------------
// Sample portion picker

struct Portion {
    float start = 0.0f, end = 0.0f;
    int32_t length = 0;
    float lengthFraction = 0.0f;
    float startX = 0.0f, endX = 0.0f;
    bool dragStartEdge = true;
    bool hasPortion = true;
};

// The pointer's segment at 1/128 segment.
float PortionMousePosition(float x, float width, const ZoomState& zoom);
void UpdatePortionPixels(Portion& portion, const ZoomState& zoom, float width);
// After the view took a new waveform (its length value before and after).
void PortionOnWaveform(Portion& portion, bool resetView, float nbSegments, float previousLength, float currentLength,
                       float zoomerSegments);

// The signal "PortionPicked" (first segment, length).
using PortionSignal = std::pair<double, double>;
// A press at (x, y); false (nothing changed) in the top tenth, and while
// there is no segment, no zoom width or the view is narrower than 2 pixels.
bool PortionPress(Portion& portion, float x, float y, float width, float height, float nbSegments,
                  const ZoomState& zoom, PortionSignal& signal);
bool PortionDrag(Portion& portion, float x, float width, float nbSegments, const ZoomState& zoom,
                 PortionSignal& signal);

// ---------------------------------------------------------------------------
// 3-D sample viewer

// Only every step-th segment is drawn.
int ThinStep(float zoomWidth);
using Curve128 = std::vector<float>;
// One curve of 128 negated, clamped samples per whole segment; a segment
// whose samples run out is all zero.
std::vector<Curve128> BuildSegmentCurves(const WaveformRecord* record);
// The stack's depth after a sideways drag from lastX to x (0..0.7).
float DragDepth(float depth, int lastX, int x, float width);

enum class CurveColourRule { Base, BeforeStart, Loop, Marker, Play };
struct Curve3DState {
    int32_t segStart = 0, loopStart = 0, loopLength = 0;
    bool loopActive = false;
    bool isPlaying = false;
    uint64_t currentSegment = 0;
};
// Which colour rule the drawn curve m (= segment / step) takes.
CurveColourRule CurveColourFor(int m, int step, const Curve3DState& state);

} // namespace Norvane::PalmyreScreen

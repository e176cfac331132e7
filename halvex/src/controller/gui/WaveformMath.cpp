/*
 * Converts between normalised parameter values, segment numbers and pixels for the sample views.
 * ZoomState is the common input: ZoomNode changes it and passes changes down its chain, while the
 * curve, marker and portion functions read it to place things on screen. Waveform data comes from
 * a record that may change during reading, so the 2-D curve code compares it again and again with
 * the length value its caller saw. Pointer functions update the caller's MarkerState or Portion
 * and hand back what to write or announce, without sending anything themselves.
 */
#include "WaveformMath.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::PalmyreScreen {

namespace {

float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// The flag is loaded with acquire order, so the length value is not read ahead of it. The
// comparison is exact: lengthSeen must be a copy of the record's own value, not a recomputed one.
bool StillValid(const WaveformRecord* record, float lengthSeen)
{
    return record->ready.load(std::memory_order_acquire) != 0 && record->rate == lengthSeen;
}

} // namespace

double RoundHalfAway(double v) { return std::round(v); }

const WaveformRecord* RecordFromData(const void* data, size_t size, int voice)
{
    if (!data || size != sizeof(void*))
        return nullptr;
    const WaveformRecord* record = nullptr;
    // Copied as bytes because data need not be aligned for a pointer.
    std::memcpy(&record, data, sizeof(record));
    if (!record || record->ready.load(std::memory_order_acquire) == 0 || static_cast<int>(record->index) != voice)
        return nullptr;
    return record;
}

// The n + 1 positions share the range 0..1 evenly. With 3.5 segments n is 4: a value of 0.5 gives
// trunc(2.5) = 2, and 1.0 gives 5, which the clamp brings back to 4.
uint64_t CurrentSegmentFromValue(float nbSegments, double value)
{
    const double n = std::ceil(static_cast<double>(nbSegments));
    // For a count of -1 or less the clamp below would get an upper bound under its lower one.
    if (n + 1.0 <= 0.0)
        return 0;
    const double position = std::trunc((n + 1.0) * value);
    return static_cast<uint64_t>(std::clamp(position, 0.0, n));
}

std::pair<double, double> ZoomFractions(const ZoomState& zoom)
{
    if (zoom.nbSegments == 0.0f)
        return {0.0, 0.0};
    return {static_cast<double>(zoom.zoomWidth) / zoom.nbSegments, static_cast<double>(zoom.zoomStart) / zoom.nbSegments};
}

// Page mode puts the play position at the left edge, the other mode in the middle, and both stop
// at the sample's end. With 100 segments and 20 visible, position 30 gives a start of 30 in page
// mode and 20 otherwise; position 95 gives 80 in both.
bool FollowPlayPosition(ZoomState& zoom)
{
    if (!zoom.isPlaying || !zoom.follow)
        return false;
    const float before = zoom.zoomStart;
    const float f = static_cast<float>(zoom.currentSegment);
    const float n = zoom.nbSegments;
    const float w = zoom.zoomWidth;
    if (zoom.followPage) {
        zoom.zoomStart = (w + f > n) ? n - w : f;
    } else {
        const float l = f - w / 2.0f;
        if (l < 0.0f)
            zoom.zoomStart = 0.0f;
        else if (n <= f + w / 2.0f)
            zoom.zoomStart = n - w;
        else
            zoom.zoomStart = l;
    }
    // Near either end the position can advance while the start stays put; false then spares the
    // caller a repaint and a signal.
    return zoom.zoomStart != before;
}

// ---------------------------------------------------------------------------
// Zoom chain

void ZoomNode::SetTransferTarget(ZoomNode* target)
{
    // Walks the chain from the new target before linking, so a refused target leaves the old link
    // in place. Since links are set only here, each chain ends, which the loops and recursive
    // calls along it depend on. A null target just unlinks.
    for (ZoomNode* node = target; node; node = node->transferTarget)
        if (node == this)
            throw CException(name + ": transfer-zoom-to comp " + target->name + " leads back to " + name + ".", __FILE__, __LINE__);
    transferTarget = target;
}

void ZoomNode::ZoomChangedHere()
{
    if (onZoomChanged)
        onZoomChanged();
}

void ZoomNode::EmitZoomChanged()
{
    if (zoomChanged) {
        const auto [w, s] = ZoomFractions(zoom);
        zoomChanged(w, s);
    }
}

// Keeps the visible window inside the new count. With width 20 and start 40, a drop to 50 segments
// moves the start to 30. A larger count leaves both alone, so showing the whole of a longer sample
// takes a ResetZoom.
void ZoomNode::ApplyNbSegments(float count, bool notify)
{
    const float old = zoom.nbSegments;
    zoom.nbSegments = count;
    // The width is cut first, because the start is then limited by the width that remains.
    zoom.zoomWidth = std::min(zoom.zoomWidth, count);
    if (count < zoom.zoomWidth + zoom.zoomStart)
        zoom.zoomStart = std::max(count - zoom.zoomWidth, 0.0f);
    if (notify) {
        ZoomChangedHere();
        EmitZoomChanged();
    }
    if (transferTarget)
        transferTarget->ApplyNbSegments(count, notify);
    // Sent whatever notify says, but only for a real change to a positive count. It comes after
    // the recursive call, so the nodes further down already hold the new count when a listener
    // runs.
    if (count != old && zoom.nbSegments > 0.0f && nbSegmentsChanged)
        nbSegmentsChanged(zoom.nbSegments);
}

// Used when the same material gets a different number of segments: the window is scaled so that it
// covers the same part. With ratio 2, a start of 10 and a width of 20 become 20 and 40. Each node
// is updated and signalled before the next one is touched.
void ZoomNode::SetNbSegmentsAndRescale(float count, float ratio)
{
    for (ZoomNode* node = this; node; node = node->transferTarget) {
        ZoomState& z = node->zoom;
        const float old = z.nbSegments;
        z.nbSegments = count;
        z.zoomStart *= ratio;
        // At least one segment stays visible, unless the count itself is below 1: the outer min
        // lets the count win.
        z.zoomWidth = std::min(std::max(z.zoomWidth * ratio, 1.0f), count);
        if (count < z.zoomWidth + z.zoomStart)
            z.zoomStart = std::max(count - z.zoomWidth, 0.0f);
        node->ZoomChangedHere();
        if (count != old && z.nbSegments > 0.0f && node->nbSegmentsChanged)
            node->nbSegmentsChanged(z.nbSegments);
        node->EmitZoomChanged();
    }
}

void ZoomNode::ResetZoom(bool oneSegment)
{
    for (ZoomNode* node = this; node; node = node->transferTarget) {
        // Each node takes its own count here, not the count of the node the reset began at.
        node->zoom.zoomWidth = oneSegment ? 1.0f : node->zoom.nbSegments;
        node->zoom.zoomStart = 0.0f;
        node->ZoomChangedHere();
        node->EmitZoomChanged();
    }
}

// The fractions are applied to each node's own count, so views with different counts show the same
// part. For 80 segments, 0.25 and 0.5 give a width of 20 and a start of 40.
void ZoomNode::NewZoom(double widthFraction, double startFraction)
{
    zoom.zoomWidth = static_cast<float>(zoom.nbSegments * widthFraction);
    zoom.zoomStart = static_cast<float>(zoom.nbSegments * startFraction);
    ZoomChangedHere();
    if (transferTarget)
        transferTarget->ApplyZoom(widthFraction, startFraction, false);
}

void ZoomNode::ApplyZoom(double widthFraction, double startFraction, bool notify)
{
    zoom.zoomWidth = static_cast<float>(zoom.nbSegments * widthFraction);
    zoom.zoomStart = static_cast<float>(zoom.nbSegments * startFraction);
    ZoomChangedHere();
    // The chain is served before this node's own signal, so with notify on, the signals go out
    // from the last node back to the first.
    if (transferTarget)
        transferTarget->ApplyZoom(widthFraction, startFraction, notify);
    if (notify)
        EmitZoomChanged();
}

void ZoomNode::SetFollowMode(int on)
{
    zoom.follow = on != 0;
    // Passes a previous position that differs from the current one, so the equality check in
    // PlayPositionChanged does not stop it and the view scrolls at once when follow is switched
    // on.
    PlayPositionChanged(zoom.currentSegment + 1);
}

void ZoomNode::PlayPositionChanged(uint64_t previous)
{
    // The caller stores the new position in zoom.currentSegment first and passes the old one here.
    if (previous == zoom.currentSegment)
        return;
    if (FollowPlayPosition(zoom)) {
        ZoomChangedHere();
        EmitZoomChanged();
        if (repaint)
            repaint();
    }
}

// ---------------------------------------------------------------------------
// 2-D curve

void SegmentSummary::Build(const WaveformRecord* record, float lengthSeen)
{
    *this = SegmentSummary();
    if (!record || !record->samples || record->count <= 0 || !StillValid(record, lengthSeen))
        return;
    // These four values identify the sample for Matches. Its contents are not compared, so samples
    // rewritten in place need another Build.
    source = record;
    samples = record->samples;
    count = record->count;
    length = lengthSeen;
    // Whole segments only: 300 samples make 2 blocks, and samples 256 to 299 get no entry. Extend
    // reads such a tail sample by sample.
    const int64_t blocks = count / kSegmentSamples;
    mins.resize(static_cast<size_t>(blocks));
    maxs.resize(static_cast<size_t>(blocks));
    for (int64_t k = 0; k < blocks; ++k) {
        const float* p = samples + k * kSegmentSamples;
        float lo = p[0], hi = p[0];
        for (int i = 1; i < kSegmentSamples; ++i) {
            lo = std::min(lo, p[i]);
            hi = std::max(hi, p[i]);
        }
        mins[static_cast<size_t>(k)] = lo;
        maxs[static_cast<size_t>(k)] = hi;
    }
}

bool SegmentSummary::Matches(const WaveformRecord* record, float lengthSeen) const
{
    return record && record == source && record->samples == samples && record->count == count && lengthSeen == length;
}

void SegmentSummary::Extend(const float* data, int64_t first, int64_t end, float& lowest, float& highest) const
{
    auto scan = [&](int64_t a, int64_t b) {
        for (int64_t i = a; i < b; ++i) {
            lowest = std::min(lowest, data[i]);
            highest = std::max(highest, data[i]);
        }
    };
    // Rounds the start up and the end down to whole blocks. For samples 100 to 600 that is blocks
    // 1 to 3, with 100..127 and 512..599 scanned singly.
    const int64_t blockStart = (first + kSegmentSamples - 1) / kSegmentSamples;
    const int64_t blockEnd = std::min<int64_t>(end / kSegmentSamples, static_cast<int64_t>(mins.size()));
    // No whole block lies inside the range. For 130 to 250 the bounds are 2 and 1, and the two
    // edge scans below would read samples outside the range.
    if (blockEnd <= blockStart) {
        scan(first, end);
        return;
    }
    scan(first, blockStart * kSegmentSamples);
    for (int64_t k = blockStart; k < blockEnd; ++k) {
        lowest = std::min(lowest, mins[static_cast<size_t>(k)]);
        highest = std::max(highest, maxs[static_cast<size_t>(k)]);
    }
    scan(blockEnd * kSegmentSamples, end);
}

// Picks one of two forms by density. With more samples than pixels, each column gets a minimum and
// a maximum; otherwise the samples become points of a line. At 1000 pixels, 10 visible segments
// (1280 samples) give columns and 5 (640 samples) give a line.
WaveformCurve ComputeCurve(const WaveformRecord* record, float lengthSeen, int width, const ZoomState& zoom,
                           const SegmentSummary* summary)
{
    WaveformCurve curve;
    if (width < 2 || !record || zoom.nbSegments <= 0.0f || !StillValid(record, lengthSeen) || record->count <= 0
        || !record->samples)
        return curve;
    const double w = width;
    const double s = zoom.zoomStart;
    const double m = static_cast<double>(kSegmentSamples) * zoom.zoomWidth;
    const int64_t p = record->count;
    const float* samples = record->samples;
    if (m > w) {
        curve.lower.assign(static_cast<size_t>(width - 1), 0.0f);
        curve.upper.assign(static_cast<size_t>(width - 1), 0.0f);
        const double last = static_cast<double>(kSegmentSamples) * record->lengthInSegments - 1.0;
        const bool useSummary = summary && summary->Matches(record, lengthSeen);
        for (int h = 0; h < width - 1; ++h) {
            // Checked again for each column, since the record can be unloaded or replaced between
            // two of them.
            if (!StillValid(record, lengthSeen))
                break;
            // Starts one sample early so that neighbouring columns share a sample and the drawn
            // shape has no gaps. At 2 samples per column from the sample's start, column 3 covers
            // samples 5 to 7 and column 4 covers 7 to 9.
            const double lo = std::max(0.0, 128.0 * s + h * m / w - 1.0);
            const double hi = std::min(last, 128.0 * s + (h + 1) * m / w);
            // The view reaches past the sample's end; this column and those after it stay 0.
            if (hi < lo)
                break;
            // The segment length can promise more samples than count holds, so both indices are
            // also limited to the last stored sample.
            const int64_t first = static_cast<int64_t>(std::min(lo, static_cast<double>(p - 1)));
            const int64_t end = static_cast<int64_t>(std::min(hi, static_cast<double>(p - 1)));
            float lowest = samples[first];
            float highest = samples[first];
            if (useSummary) {
                summary->Extend(samples, first + 1, end, lowest, highest);
            } else {
                for (int64_t i = first + 1; i < end; ++i) {
                    lowest = std::min(lowest, samples[i]);
                    highest = std::max(highest, samples[i]);
                }
            }
            // Negation swaps the order: lower is never less than upper.
            curve.lower[static_cast<size_t>(h)] = Clamp1(-lowest);
            curve.upper[static_cast<size_t>(h)] = Clamp1(-highest);
        }
        return curve;
    }
    curve.polyline = true;
    // With one sample or less in view there is no shape to draw, so a flat line spans the width.
    if (m <= 1.0) {
        curve.points = {{0.0f, 0.0f}, {static_cast<float>(w), 0.0f}};
        return curve;
    }
    // Two points more than the visible samples, so the line can run on past the right edge.
    curve.points.assign(static_cast<size_t>(std::ceil(m + 2.0)), {0.0f, 0.0f});
    const int64_t k = static_cast<int64_t>(std::trunc(128.0 * s));
    // Zero or negative for a start at or after 0: a view starting at sample 64.5 has k = 64 and f
    // = -0.5, which puts the first point half a sample left of the edge.
    const double f = static_cast<double>(k) - 128.0 * s;
    for (int64_t i = 0; static_cast<double>(i) < m; ++i) {
        if (!StillValid(record, lengthSeen) || k + i >= p)
            break;
        curve.points[static_cast<size_t>(i)] = {static_cast<float>((i + f) * w / m), -Clamp1(samples[k + i])};
    }
    // Fills the points at and beyond the right edge. For m = 4.5 there are 7 points: the loop
    // above sets 0 to 4 and this one 4 to 6. Beyond the sample's end the line goes to 0 at the
    // proper x.
    for (int64_t i = static_cast<int64_t>(std::floor(m)); static_cast<double>(i) < m + 2.0; ++i) {
        if (static_cast<size_t>(i) >= curve.points.size())
            break;
        const bool inside = record->ready.load(std::memory_order_acquire) != 0 && k + i >= 0 && k + i < p;
        curve.points[static_cast<size_t>(i)] = {static_cast<float>((i + f) * w / m), inside ? -samples[k + i] : 0.0f};
    }
    return curve;
}

float SegmentLineFade(float zoomWidth)
{
    if (zoomWidth <= 16.0f)
        return 1.0f;
    // The cube makes the lines fade quickly: 32 visible segments give 0.5 cubed, or 0.125.
    const float r = 16.0f / zoomWidth;
    return r * r * r;
}

std::vector<float> SegmentLineXs(float zoomStart, float zoomWidth, int width, bool onlyCurrentSegment)
{
    std::vector<float> xs;
    if (onlyCurrentSegment || zoomWidth <= 0.0f)
        return xs;
    const int count = static_cast<int>(std::ceil(zoomWidth));
    // One line more than the visible count, as a view can begin inside a segment. From 2.25 with 4
    // segments over 400 pixels, the lines fall at -25, 75, 175, 275 and 375.
    for (int i = 0; i <= count; ++i)
        xs.push_back((std::floor(zoomStart + static_cast<float>(i)) - zoomStart) * static_cast<float>(width) / zoomWidth);
    return xs;
}

// ---------------------------------------------------------------------------
// Markers

int32_t MarkerLengthFromValue(float nbSegments, double value)
{
    const double total = std::ceil(128.0 * nbSegments);
    // Value 0 stands for one segment, not none. With 10 segments, 0 gives 128 samples or 1
    // segment, 0.5 gives 704 samples, cut to 5 segments, and 1 gives 10. Rounding to a sample
    // before the division keeps a small float error from costing a whole segment.
    const auto samples = static_cast<int64_t>(RoundHalfAway(value * (total - 128.0) + 128.0));
    return static_cast<int32_t>(samples / 128);
}

int32_t MarkerIndexFromValue(float nbSegments, double value)
{
    const double nc = std::ceil(static_cast<double>(nbSegments));
    if (nc < 1.0)
        return 0;
    // With 10 segments, 0.55 gives 5, while 1.0 gives 10 and is limited to 9. The check above
    // keeps the upper bound from falling below 0.
    return static_cast<int32_t>(std::clamp(std::trunc(nc * value), 0.0, nc - 1.0));
}

int32_t MarkerTrimFromValue(double value)
{
    // The clamp matters at the top: 1.0 gives 128, one past the last trim.
    return static_cast<int32_t>(std::clamp(std::trunc(value * 128.0), 0.0, 127.0));
}

MarkerLayout LayoutMarkers(const MarkerState& st, const ZoomState& zoom, float width)
{
    MarkerLayout out;
    // Works in samples from here on: z is the first visible sample and p the pixels per sample.
    // With 4 segments over 512 pixels p is 1, so segment 3 with trim 10 in a view starting at
    // segment 1 lies at 384 + 10 - 128 = 266.
    const float z = zoom.zoomStart * 128.0f;
    const float p = zoom.zoomWidth <= 0.0f ? 0.0f : width / (zoom.zoomWidth * 128.0f);
    // The pixel of the sample's end, which limits the four end positions below.
    const float a = (zoom.nbSegments * 128.0f - z) * p;
    auto at = [&](int32_t segment, int32_t trim) { return (static_cast<float>(segment) * 128.0f + trim - z) * p; };
    auto span = [&](int32_t segments, int32_t trim) { return (static_cast<float>(segments) * 128.0f + trim) * p; };
    out.startX = at(st.segStart, st.startTrim);
    out.startFeedbackX = at(st.startFeedback, st.startTrim);
    out.endX = std::min(a, out.startX + span(st.sampleLength, st.sampleLengthTrim));
    // The feedback positions have their own segments but use the same trims as the edited markers.
    out.endFeedbackX = std::min(a, out.startFeedbackX + span(st.sampleLengthFeedback, st.sampleLengthTrim));
    out.loopStartX = at(st.loopStart, st.loopStartTrim);
    out.loopStartFeedbackX = at(st.loopStartFeedback, st.loopStartTrim);
    out.loopEndX = std::min(a, out.loopStartX + span(st.loopLength, st.loopLengthTrim));
    out.loopEndFeedbackX = std::min(a, out.loopStartFeedbackX + span(st.loopLengthFeedback, st.loopLengthTrim));
    return out;
}

int MarkerBoundsX(float position, MarkerType type, float height, int referenceHeight)
{
    if (type == MarkerType::Start || type == MarkerType::LoopStart)
        return static_cast<int>(std::trunc(position));
    // End markers extend to the left of their position, start markers to the right. For position
    // 300, height 200 and reference height 100 the bounds begin at 300 - 16 + 4 = 288.
    const float scale = referenceHeight > 0 ? 2.0f * height / static_cast<float>(referenceHeight) : 0.0f;
    return static_cast<int>(std::trunc(position - 0.08f * height + scale));
}

MarkerWrite DragMarker(MarkerState& st, MarkerType type, bool fine, float x, float width, const ZoomState& zoom)
{
    MarkerWrite out;
    if (zoom.zoomWidth <= 0.0f || width < 2.0f)
        return out;
    // Pointer position in segments. Dividing by width - 1 lets the last pixel reach the right end:
    // at width 401 with 4 segments from 2, x = 400 gives 6.
    const double d = x / ((width - 1.0) / zoom.zoomWidth) + zoom.zoomStart;
    const int32_t h = static_cast<int32_t>(std::ceil(zoom.nbSegments));
    if (h <= 0)
        return out;
    // Dividing by h - 1 suits how MarkerIndexFromValue reads the value: segment 4 of 10 is written
    // as 4/9 and read back as trunc(4.44) = 4. A single segment would divide by zero, so it writes
    // 0.
    auto quotient = [h](double v) { return h - 1 == 0 ? 0.0f : static_cast<float>(v / (h - 1)); };
    auto trimOf = [](double f) { return static_cast<int32_t>(std::clamp(std::trunc(f * 128.0), 0.0, 127.0)); };
    // Takes the marker's trim off the pointer position before rounding, so the trimmed marker
    // follows the pointer. A position of 5.3 with trim 64 becomes about 4.8 and gives segment 5.
    auto coarse = [d](int32_t trim, int32_t low, int32_t high) {
        return static_cast<int32_t>(std::clamp(RoundHalfAway(d - trim / 127.0), static_cast<double>(low), static_cast<double>(high)));
    };
    switch (type) {
    case MarkerType::Start:
        if (!fine) {
            // Never past the last segment, so "SegStart" stays within 0..1.
            const int32_t s = coarse(st.startTrim, 0, h - 1);
            // Pointer moves within the same segment write nothing.
            if (s == st.segStart)
                return out;
            st.segStart = s;
            return {true, "SegStart", quotient(s), true};
        } else {
            // A fine drag leaves the segment alone and sets only the offset in it. At 3.5 with the
            // start at segment 3, the fraction is 0.5 and the trim 64; the parameter gets the
            // fraction itself.
            const double f = std::clamp(d - st.segStart, 0.0, 1.0);
            st.startTrim = trimOf(f);
            return {true, "StartTrim", static_cast<float>(f), false};
        }
    case MarkerType::End:
        if (!fine) {
            // The end stays at least one segment after the start. The max keeps the clamp's bounds
            // in order when the start is at or beyond the segment count.
            const int32_t e = coarse(st.sampleLengthTrim, st.segStart + 1, std::max(h, st.segStart + 1));
            if (st.segStart + st.sampleLength == e)
                return out;
            st.sampleLength = e - st.segStart;
            // Length 1 is written as 0, matching MarkerLengthFromValue: 5 of 10 segments is
            // written as 4/9, which reads back as 640 samples or 5 segments.
            return {true, "SampleLength", quotient(st.sampleLength - 1), false};
        } else {
            const double f = std::clamp(d - (st.segStart + st.sampleLength), 0.0, 1.0);
            st.sampleLengthTrim = trimOf(f);
            return {true, "SampleLengthTrim", static_cast<float>(f), false};
        }
    case MarkerType::LoopStart:
        if (!fine) {
            const int32_t s = coarse(st.loopStartTrim, 0, h - 1);
            if (s == st.loopStart)
                return out;
            st.loopStart = s;
            return {true, "LoopStart", quotient(s), false};
        } else {
            const double f = std::clamp(d - st.loopStart, 0.0, 1.0);
            st.loopStartTrim = trimOf(f);
            return {true, "LoopStartTrim", static_cast<float>(f), false};
        }
    case MarkerType::LoopEnd:
        if (!fine) {
            // Same limits as for the sample's end, measured from the loop's start, which does not
            // move.
            const int32_t e = coarse(st.loopLengthTrim, st.loopStart + 1, std::max(h, st.loopStart + 1));
            if (st.loopStart + st.loopLength == e)
                return out;
            st.loopLength = e - st.loopStart;
            return {true, "LoopLength", quotient(st.loopLength - 1), false};
        } else {
            const double f = std::clamp(d - (st.loopStart + st.loopLength), 0.0, 1.0);
            st.loopLengthTrim = trimOf(f);
            return {true, "LoopLengthTrim", static_cast<float>(f), false};
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Portion picker

float PortionMousePosition(float x, float width, const ZoomState& zoom)
{
    // Snaps to whole samples: 2.504 segments is 320.512 samples, rounded to 321, or 2.5078125
    // segments. Needs a non-zero zoom width and a width other than 1, which PortionPress and
    // PortionDrag check through MouseUsable.
    const double pos = (x / ((width - 1.0) / zoom.zoomWidth) + zoom.zoomStart) * 128.0;
    return static_cast<float>(RoundHalfAway(pos) / 128.0);
}

void UpdatePortionPixels(Portion& portion, const ZoomState& zoom, float width)
{
    if (!portion.hasPortion)
        return;
    // The floor of 1 avoids a division by zero when no zoom width is set.
    const float p = width / std::max(zoom.zoomWidth, 1.0f);
    portion.startX = (portion.start - zoom.zoomStart) * p;
    portion.endX = (portion.end - zoom.zoomStart) * p;
}

void PortionOnWaveform(Portion& portion, bool resetView, float n, float prev, float cur, float zoomerSegments)
{
    // Without a reset, and with a length known before and after, the portion is carried over in
    // proportion. Going from 10 to 20 segments, a start of 3 becomes 6, and a length fraction of
    // 0.4 becomes 8 segments.
    if (!resetView && cur > 0.0f && prev > 0.0f) {
        if (prev != cur) {
            portion.start = portion.start * cur / prev;
            portion.length = static_cast<int32_t>(RoundHalfAway(n * portion.lengthFraction));
        }
        // The start is limited first, since the length is then cut to what is left after it.
        portion.start = std::min(zoomerSegments, portion.start);
        if (n < static_cast<float>(portion.length) + portion.start)
            portion.length = static_cast<int32_t>(std::floor(n - portion.start));
        portion.end = portion.start + static_cast<float>(portion.length);
    } else {
        // Otherwise the portion covers all whole segments: 7.5 segments give a length of 7.
        portion.length = static_cast<int32_t>(std::floor(n));
        portion.start = 0.0f;
        portion.end = std::floor(n);
        portion.lengthFraction = n > 0.0f ? std::floor(n) / n : 0.0f;
    }
    portion.hasPortion = true;
}

namespace {

// Guards the divisions by n, by the zoom width and by width - 1 in the pointer functions.
bool MouseUsable(float n, const ZoomState& zoom, float width)
{
    return n > 0.0f && zoom.zoomWidth > 0.0f && width >= 2.0f;
}

PortionSignal Announce(const Portion& portion)
{
    if (!portion.hasPortion)
        return {0.0, 0.0};
    return {std::min(portion.start, portion.end), std::fabs(portion.end - portion.start)};
}

} // namespace

bool PortionPress(Portion& portion, float x, float y, float width, float height, float n, const ZoomState& zoom,
                  PortionSignal& signal)
{
    if (!MouseUsable(n, zoom, width) || RoundHalfAway(y) < 0.1 * height)
        return false;
    const float pos = PortionMousePosition(x, width, zoom);
    // The nearer edge is taken, the end edge on a tie. The choice is stored because PortionDrag
    // keeps moving that edge for the rest of the gesture.
    portion.dragStartEdge = std::fabs(pos - portion.start) < std::fabs(pos - portion.end);
    if (portion.dragStartEdge) {
        const float s = std::min(std::max(pos, 0.0f), n - 1.0f);
        const float previousEnd = portion.end;
        portion.start = s;
        if (previousEnd - s >= 1.0f) {
            // Pressing near the start moves the whole portion, keeping its length. With 10
            // segments and a portion from 5 to 9, a press at 6.5 puts the end at 10.5, so the loop
            // takes off one segment and leaves 6.5 to 9.5.
            portion.end = s + static_cast<float>(portion.length);
            while (portion.end > n) {
                portion.end -= 1.0f;
                portion.length -= 1;
                portion.lengthFraction = static_cast<float>(portion.length) / n;
            }
        } else {
            portion.end = s + 1.0f;
            portion.lengthFraction = static_cast<float>(portion.length) / n;
        }
    } else if (pos - portion.start >= 1.0f) {
        portion.length = static_cast<int32_t>(RoundHalfAway(pos - portion.start));
        portion.lengthFraction = static_cast<float>(portion.length) / n;
        portion.end = portion.start + static_cast<float>(portion.length);
        while (portion.end > n)
            portion.end -= 1.0f;
    }
    signal = Announce(portion);
    portion.hasPortion = true;
    UpdatePortionPixels(portion, zoom, width);
    return true;
}

bool PortionDrag(Portion& portion, float x, float width, float n, const ZoomState& zoom, PortionSignal& signal)
{
    if (!MouseUsable(n, zoom, width))
        return false;
    const float pos = PortionMousePosition(x, width, zoom);
    if (portion.dragStartEdge) {
        const float s = std::min(std::max(pos, 0.0f), n - 1.0f);
        portion.start = s;
        // A start drag can shorten the portion but not lengthen it. With 10 segments and length 4,
        // a start of 8.5 leaves 1 segment, and dragging back keeps that length.
        portion.length = std::min(static_cast<int32_t>(std::floor(n - s)), portion.length);
        portion.lengthFraction = static_cast<float>(portion.length) / n;
        portion.end = s + static_cast<float>(portion.length);
    } else {
        const float q = std::min(n, std::max(pos, 0.0f)) - portion.start;
        // The end cannot come closer than one segment to the start, even when the pointer passes
        // to its left.
        if (q < 1.0f) {
            portion.length = 1;
            portion.lengthFraction = 1.0f / n;
            portion.end = portion.start + 1.0f;
        } else {
            // Rounding alone could pass the sample's end: from 2.5 to 10 is 7.5, which rounds to
            // 8, but only 7 whole segments fit.
            portion.length = std::min(static_cast<int32_t>(RoundHalfAway(q)), static_cast<int32_t>(std::floor(n - portion.start)));
            portion.lengthFraction = static_cast<float>(portion.length) / n;
            portion.end = portion.start + static_cast<float>(portion.length);
        }
    }
    portion.hasPortion = portion.end != portion.start;
    signal = Announce(portion);
    UpdatePortionPixels(portion, zoom, width);
    return true;
}

// ---------------------------------------------------------------------------
// 3-D

int ThinStep(float zoomWidth)
{
    // One more segment is skipped for each 150 in view: 149 gives step 1, 150 gives 2 and 320
    // gives 3.
    return static_cast<int>(std::max(0.0f, std::trunc(zoomWidth))) / 150 + 1;
}

std::vector<Curve128> BuildSegmentCurves(const WaveformRecord* record)
{
    std::vector<Curve128> curves;
    if (!record || record->ready.load(std::memory_order_acquire) == 0)
        return curves;
    const float n = record->lengthInSegments;
    // Written as a negated test so that a NaN length is turned away too.
    if (!(n > 0.0f))
        return curves;
    curves.assign(static_cast<size_t>(std::trunc(n)), Curve128(kSegmentSamples, 0.0f));
    for (size_t k = 0; k < curves.size(); ++k) {
        const int64_t first = static_cast<int64_t>(k) * kSegmentSamples;
        // The curve keeps its place as zeros, so an index in the result is still the segment
        // number.
        if (!record->samples || first + kSegmentSamples > record->count)
            continue;
        for (int i = 0; i < kSegmentSamples; ++i)
            curves[k][static_cast<size_t>(i)] = Clamp1(-record->samples[first + i]);
    }
    return curves;
}

float DragDepth(float depth, int lastX, int x, float width)
{
    if (width <= 0.0f)
        return depth;
    // Dragging left raises the depth: 60 pixels over a width of 500 add 0.2.
    return std::clamp(depth + static_cast<float>(lastX - x) * 1.6666666f / width, 0.0f, 0.7f);
}

// The tests run from weakest to strongest and a later match replaces an earlier one, so their
// order sets the priority: play position, markers, loop, then the part before the start.
CurveColourRule CurveColourFor(int m, int step, const Curve3DState& st)
{
    CurveColourRule rule = CurveColourRule::Base;
    // The range tests divide as real numbers, while the marker and play tests use whole division
    // to find the one drawn curve. With step 4 and a start at segment 10, curves 0 to 2 lie before
    // 2.5, and curve 2 then becomes the marker.
    const double realStep = step;
    if (m < st.segStart / realStep)
        rule = CurveColourRule::BeforeStart;
    if (st.loopActive && st.loopStart / realStep < m && m < (st.loopStart + st.loopLength) / realStep)
        rule = CurveColourRule::Loop;
    if (m == st.loopStart / step || m == (st.loopStart + st.loopLength) / step || m == st.segStart / step)
        rule = CurveColourRule::Marker;
    if (st.isPlaying && static_cast<uint64_t>(m) == st.currentSegment / static_cast<uint64_t>(step))
        rule = CurveColourRule::Play;
    return rule;
}

} // namespace Norvane::PalmyreScreen

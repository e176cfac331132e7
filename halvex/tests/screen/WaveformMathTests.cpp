// The sample editor's arithmetic: play position and zoom, the zoom chain,
// the 2-D curve, markers, the portion picker and the 3-D stack, over a fake
// waveform record.
#include "WaveformMath.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Norvane::PalmyreScreen;

namespace {

// A waveform record as the engine publishes it, over samples held here.
struct FakeRecord {
    std::vector<float> samples;
    WaveformRecord record;

    // The record points at itself and into the vector beside it. A copy of this struct would keep
    // pointing at the original, so the tests build each one in place and pass its address.
    FakeRecord(std::vector<float> values, float segments, int voice = 0, float length = 1.0f)
        : samples(std::move(values))
    {
        record.self = &record;
        record.ready = 1;
        record.index = static_cast<uint8_t>(voice);
        // The segment count is given separately from the samples and may be fractional. Tests use
        // this to describe a record whose last segment is only partly filled.
        record.lengthInSegments = segments;
        record.count = static_cast<int64_t>(samples.size());
        record.samples = samples.data();
        // This is the length value that ComputeCurve compares with the one its caller last saw; a
        // difference means the view is out of date and nothing is drawn.
        record.rate = length;
    }
};

// Width and start are counted in segments here, whereas NewZoom and the zoomChanged callback use
// fractions of the whole count.
ZoomState Zoom(float n, float width, float start)
{
    ZoomState zoom;
    zoom.nbSegments = n;
    zoom.zoomWidth = width;
    zoom.zoomStart = start;
    return zoom;
}

} // namespace

TEST(ViewBases, PlayPositionAndPlayingState)
{
    struct Case {
        float segments;
        double value;
        uint64_t position;
    };
    // The position is the count times the value, brought to a whole segment: 99.5 gives 100, so it
    // is not cut off. A negative value must end at 0, because the result is unsigned and could not
    // hold -50.
    for (const Case& c : {Case{100, 1.0, 100}, Case{100, 0.99, 99}, Case{99.5f, 1.0, 100}, Case{100, 0.0, 0},
                          Case{0, 0.5, 0}, Case{100, -0.5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.segments << " " << c.value);
        EXPECT_EQ(CurrentSegmentFromValue(c.segments, c.value), c.position);
    }
    // Just below the top is not playing, although 0.99 still yields a cursor position above. The
    // two functions read the same value independently.
    EXPECT_FALSE(IsPlayingFromValue(0.999));
    EXPECT_TRUE(IsPlayingFromValue(1.0));
    EXPECT_FALSE(IsPlayingFromValue(0.0));
}

TEST(ViewBases, FollowKeepsTheCursorInViewOrPages)
{
    struct Case {
        bool page;
        uint64_t cursor;
        float start;
    };
    // The view is 10 wide in 100 segments, so its start may go from 0 to 90. Centring gives cursor
    // - 5: 50 becomes 45, 3 would be -2 and stops at 0, 97 would be 92 and stops at 90. Paging
    // puts the start on the cursor itself: 40 stays 40, and 95 stops at 90.
    for (const Case& c : {Case{false, 3, 0}, Case{false, 50, 45}, Case{false, 97, 90}, Case{true, 95, 90}, Case{true, 40, 40}}) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.cursor);
        ZoomNode node("view");
        node.zoom = Zoom(100, 10, 20);
        node.zoom.isPlaying = true;
        node.zoom.followPage = c.page;
        std::vector<std::pair<double, double>> signals;
        node.zoomChanged = [&](double w, double s) { signals.emplace_back(w, s); };
        // The cursor has to be set before SetFollowMode, which moves the view at once from the
        // state it finds.
        node.zoom.currentSegment = c.cursor;
        node.SetFollowMode(1);
        EXPECT_FLOAT_EQ(node.zoom.zoomStart, c.start);
        ASSERT_EQ(signals.size(), 1u);
        EXPECT_DOUBLE_EQ(signals[0].second, c.start / 100.0);
    }
    // Not playing: the view stays.
    ZoomNode idle("idle");
    idle.zoom = Zoom(100, 10, 20);
    idle.zoom.currentSegment = 80;
    idle.SetFollowMode(1);
    EXPECT_FLOAT_EQ(idle.zoom.zoomStart, 20);
}

TEST(ViewBases, SegmentCountRescaleAndReset)
{
    ZoomNode node("view");
    node.zoom = Zoom(100, 50, 30);
    std::vector<std::pair<double, double>> zooms;
    std::vector<double> counts;
    int changes = 0;
    node.zoomChanged = [&](double w, double s) { zooms.emplace_back(w, s); };
    node.nbSegmentsChanged = [&](double n) { counts.push_back(n); };
    node.onZoomChanged = [&] { ++changes; };

    // A width of 50 no longer fits in 20 segments, so it shrinks to 20 and the start of 30 falls
    // back to 0. The callback gets the width as a fraction, 20 / 20 = 1.
    node.ApplyNbSegments(20, true);
    EXPECT_FLOAT_EQ(node.zoom.zoomWidth, 20);
    EXPECT_FLOAT_EQ(node.zoom.zoomStart, 0);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_DOUBLE_EQ(zooms[0].first, 1.0);
    EXPECT_EQ(counts, std::vector<double>{20});

    node.zoom = Zoom(100, 1.5f, 10);
    // 1.5 * 0.5 would be 0.75, which is raised to 1, while the start follows the factor exactly,
    // 10 * 0.5 = 5.
    node.SetNbSegmentsAndRescale(100, 0.5f);
    EXPECT_FLOAT_EQ(node.zoom.zoomWidth, 1.0f);  // never below one segment
    EXPECT_FLOAT_EQ(node.zoom.zoomStart, 5.0f);

    // A length value that doubles doubles the start and the width, the
    // width capped at the count.
    node.zoom = Zoom(100, 10, 5);
    node.SetNbSegmentsAndRescale(100, 2.0f);
    EXPECT_FLOAT_EQ(node.zoom.zoomStart, 10);
    EXPECT_FLOAT_EQ(node.zoom.zoomWidth, 20);
    node.zoom = Zoom(100, 80, 0);
    // 80 * 2 would be 160, more than the 100 segments there are.
    node.SetNbSegmentsAndRescale(100, 2.0f);
    EXPECT_FLOAT_EQ(node.zoom.zoomWidth, 100);

    // True zooms in to a single segment at the start, and false zooms out to the full count.
    node.ResetZoom(true);
    EXPECT_FLOAT_EQ(node.zoom.zoomWidth, 1);
    EXPECT_FLOAT_EQ(node.zoom.zoomStart, 0);
    node.ResetZoom(false);
    EXPECT_FLOAT_EQ(node.zoom.zoomWidth, 100);

    // While the count is 0 the fractions are 0, not a division by zero.
    zooms.clear();
    node.ApplyNbSegments(0, true);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0], std::make_pair(0.0, 0.0));
}

TEST(ViewBases, TransferChainMirrorsAndRefusesLoops)
{
    ZoomNode a("a"), b("b"), c("c");
    // Links run one way, a to b to c, and are plain pointers, so each target has to live as long
    // as the node that forwards to it.
    a.SetTransferTarget(&b);
    b.SetTransferTarget(&c);
    for (ZoomNode* n : {&a, &b, &c})
        n->zoom = Zoom(100, 10, 10);
    int bSignals = 0;
    b.zoomChanged = [&](double, double) { ++bSignals; };

    // Width comes first, then start, both as fractions: 0.5 and 0.25 of 100 segments become 50 and
    // 25 on all three nodes.
    a.NewZoom(0.5, 0.25);
    for (ZoomNode* n : {&a, &b, &c}) {
        EXPECT_FLOAT_EQ(n->zoom.zoomWidth, 50);
        EXPECT_FLOAT_EQ(n->zoom.zoomStart, 25);
    }
    EXPECT_EQ(bSignals, 0);  // the chain gets the zoom without notification
    a.ResetZoom(true);
    EXPECT_FLOAT_EQ(c.zoom.zoomWidth, 1);
    a.ApplyNbSegments(40, false);
    EXPECT_FLOAT_EQ(c.zoom.nbSegments, 40);

    try {
        // This link would close the ring a, b, c, a, and a zoom passed along it would never come
        // to an end. The check therefore has to follow the whole chain and not just compare the
        // two nodes.
        c.SetTransferTarget(&a);
        ADD_FAILURE() << "a loop was accepted";
    } catch (const Norvane::CException& error) {
        EXPECT_NE(std::string(error.what()).find("c: transfer-zoom-to comp a"), std::string::npos) << error.what();
    }
    // The refusal happens before anything is stored, so the node stays usable as the end of its
    // chain.
    EXPECT_EQ(c.GetTransferTarget(), nullptr);
    // A node linked to itself is the shortest possible loop.
    EXPECT_THROW(a.SetTransferTarget(&a), Norvane::CException);
}

TEST(WaveformViewer, AcceptsOnlyTheVoicesLoadedRecord)
{
    FakeRecord mine({0.5f}, 1, 3);
    FakeRecord other({0.5f}, 1, 4);
    // Built complete with the right voice, then marked not ready, so that the ready flag alone
    // causes the refusal.
    FakeRecord empty({0.5f}, 1, 3);
    empty.record.ready = 0;
    // The message carries the address of the record and not its contents. It is copied bytewise
    // because a byte buffer promises no alignment for a pointer.
    auto data = [](const WaveformRecord* r) {
        std::vector<unsigned char> bytes(sizeof(r));
        std::memcpy(bytes.data(), &r, sizeof(r));
        return bytes;
    };
    const auto mineBytes = data(&mine.record);
    EXPECT_EQ(RecordFromData(mineBytes.data(), 8, 3), &mine.record);
    // Four bytes cannot hold the 8-byte address, so the size has to be checked before the pointer
    // is read.
    EXPECT_EQ(RecordFromData(mineBytes.data(), 4, 3), nullptr);
    // The temporary vector lives until the end of the full expression, long enough for the call to
    // read its bytes.
    EXPECT_EQ(RecordFromData(data(&other.record).data(), 8, 3), nullptr);
    EXPECT_EQ(RecordFromData(data(&empty.record).data(), 8, 3), nullptr);
    EXPECT_EQ(RecordFromData(data(nullptr).data(), 8, 3), nullptr);
    EXPECT_EQ(RecordFromData(nullptr, 8, 3), nullptr);
}

TEST(WaveformViewer, PolylineFlatLineAndTrailingPoints)
{
    FakeRecord rec(std::vector<float>(256, 0.5f), 2);
    // One visible sample or less: a flat line across the view.
    WaveformCurve flat = ComputeCurve(&rec.record, 1.0f, 300, Zoom(2, 1.0f / 128.0f, 0.5f));
    ASSERT_TRUE(flat.polyline);
    EXPECT_EQ(flat.points, (std::vector<std::pair<float, float>>{{0, 0}, {300, 0}}));

    // The second segment at 256 px: 128 samples, then two trailing points
    // past the record's end, both 0.
    WaveformCurve curve = ComputeCurve(&rec.record, 1.0f, 256, Zoom(2, 1, 1));
    ASSERT_TRUE(curve.polyline);
    ASSERT_EQ(curve.points.size(), 130u);
    EXPECT_FLOAT_EQ(curve.points[0].first, 0);
    // Heights are negated samples, since y grows downwards on the screen: +0.5 is drawn at -0.5.
    // They stay in the range -1 to 1 and are not pixels.
    EXPECT_FLOAT_EQ(curve.points[0].second, -0.5f);
    EXPECT_FLOAT_EQ(curve.points[127].second, -0.5f);
    // 256 pixels for 128 samples is 2 pixels a sample, so point 64 lies at 128.
    EXPECT_FLOAT_EQ(curve.points[64].first, 128);
    EXPECT_FLOAT_EQ(curve.points[128].second, 0);
    EXPECT_FLOAT_EQ(curve.points[129].second, 0);
}

TEST(WaveformViewer, MinMaxColumnsHoldTheExtremes)
{
    std::vector<float> samples(128 * 100, 0.25f);
    // 101 pixels give 100 columns of 128 samples. Sample 6400 begins column 50 and sample 3200
    // column 25, each right on an edge, so an extreme may show in one column or in two neighbours.
    // The counts below allow both.
    samples[6400] = 0.9f;
    samples[3200] = -2.0f;  // clamped
    FakeRecord rec(samples, 100);
    WaveformCurve curve = ComputeCurve(&rec.record, 1.0f, 101, Zoom(100, 100, 0));
    ASSERT_FALSE(curve.polyline);
    ASSERT_EQ(curve.lower.size(), 100u);
    ASSERT_EQ(curve.upper.size(), 100u);
    int peaks = 0, troughs = 0;
    for (size_t h = 0; h < curve.upper.size(); ++h) {
        // Because heights are negated, the upper edge holds minus the maximum and the lower edge
        // minus the minimum. The -2 is first clamped to -1 and so appears as 1.0 in the lower
        // edge.
        if (curve.upper[h] == -0.9f)
            ++peaks;
        else
            EXPECT_FLOAT_EQ(curve.upper[h], -0.25f) << h;
        if (curve.lower[h] == 1.0f)
            ++troughs;
        else
            EXPECT_FLOAT_EQ(curve.lower[h], -0.25f) << h;
    }
    EXPECT_GE(peaks, 1);
    EXPECT_LE(peaks, 2);
    EXPECT_GE(troughs, 1);
    EXPECT_LE(troughs, 2);
}

TEST(WaveformViewer, SegmentSummaryGivesTheSameColumns)
{
    // 77 extra samples leave the last segment about 0.6 full, which goes with the count of 333.6
    // below. The summary has to handle this incomplete tail.
    std::vector<float> samples(128 * 333 + 77);
    uint32_t seed = 12345;
    for (float& s : samples) {
        // The fixed seed and the wrapping unsigned arithmetic give the same samples on each run.
        // The values span -1.2 to 1.2, so some need clamping.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.4f - 1.2f;
    }
    FakeRecord rec(samples, 333.6f);
    SegmentSummary summary;
    summary.Build(&rec.record, 1.0f);
    ASSERT_TRUE(summary.Matches(&rec.record, 1.0f));
    // A summary belongs to one record and one length value, and must be built again when either
    // changes.
    EXPECT_FALSE(summary.Matches(&rec.record, 2.0f));
    struct Case {
        int width;
        float zoomWidth, zoomStart;
    };
    // The views cover the whole sample, a fractional start and width, one ending at the very last
    // part (283.6 + 50 = 333.6), and one of about 397 samples on 300 pixels, barely more than one
    // per column.
    for (const Case& c : {Case{1920, 333.6f, 0}, Case{640, 200.3f, 17.7f}, Case{97, 50, 283.6f}, Case{300, 3.1f, 12.25f}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.zoomWidth << " " << c.zoomStart);
        const ZoomState zoom = Zoom(333.6f, c.zoomWidth, c.zoomStart);
        const WaveformCurve plain = ComputeCurve(&rec.record, 1.0f, c.width, zoom);
        const WaveformCurve fast = ComputeCurve(&rec.record, 1.0f, c.width, zoom, &summary);
        ASSERT_FALSE(plain.polyline);
        // Compared exactly, without tolerance: the summary is only a shortcut, and the drawing
        // must not change when it is used.
        EXPECT_EQ(plain.lower, fast.lower);
        EXPECT_EQ(plain.upper, fast.upper);
    }
}

TEST(WaveformViewer, NothingToDraw)
{
    FakeRecord rec(std::vector<float>(1280, 0.5f), 10);
    FakeRecord none(std::vector<float>{}, 10);
    struct Case {
        const char* what;
        const WaveformRecord* record;
        float lengthSeen;
        int width;
        float segments;
    };
    // Each row breaks one condition and leaves the others valid, so a lost check shows up under
    // its own name.
    const Case cases[] = {
        {"no record", nullptr, 1, 100, 10},
        {"width 1", &rec.record, 1, 1, 10},
        {"width 0", &rec.record, 1, 0, 10},
        {"no samples", &none.record, 1, 100, 10},
        {"no segments", &rec.record, 1, 100, 0},
        {"length changed since the update", &rec.record, 2, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ComputeCurve(c.record, c.lengthSeen, c.width, Zoom(c.segments, 10, 0)).Empty());
    }
    rec.record.ready = 0;
    // Same arguments as a drawable view, with only the ready flag cleared.
    EXPECT_TRUE(ComputeCurve(&rec.record, 1, 100, Zoom(10, 10, 0)).Empty());
}

TEST(WaveformViewer, SegmentLines)
{
    EXPECT_FLOAT_EQ(SegmentLineFade(32), 0.125f);
    EXPECT_FLOAT_EQ(SegmentLineFade(16), 1.0f);
    EXPECT_FLOAT_EQ(SegmentLineFade(4), 1.0f);
    // Two segments over 100 pixels are 50 pixels each. With the view starting at 0.5, the line of
    // segment 0 lies at -25, left of the view, followed by 25 and 75. With the last argument true
    // no lines are given.
    EXPECT_EQ(SegmentLineXs(0.5f, 2, 100, false), (std::vector<float>{-25, 25, 75}));
    EXPECT_TRUE(SegmentLineXs(0.5f, 2, 100, true).empty());
}

TEST(MarkersEditor, ParameterValues)
{
    // A length counts from 1 and an index from 0, and both spread the value over count - 1 steps.
    // So 0 gives length 1, and 1.0 gives length 100 but index 99.
    EXPECT_EQ(MarkerLengthFromValue(100, 0.0), 1);
    EXPECT_EQ(MarkerLengthFromValue(100, 1.0), 100);
    EXPECT_EQ(MarkerIndexFromValue(100, 1.0), 99);
    // 0.5 * 99 = 49.5 goes up to 50, just as the trim below turns 0.5 * 127 = 63.5 into 64.
    EXPECT_EQ(MarkerIndexFromValue(100, 0.5), 50);
    // With no segments the index stays at 0 and does not become -1.
    EXPECT_EQ(MarkerIndexFromValue(0, 0.5), 0);
    EXPECT_EQ(MarkerTrimFromValue(1.0), 127);
    EXPECT_EQ(MarkerTrimFromValue(0.5), 64);
}

TEST(MarkersEditor, Drags)
{
    // 100 segments over 101 pixels: one pixel per segment.
    const ZoomState zoom = Zoom(100, 100, 0);
    struct Case {
        const char* what;
        MarkerType type;
        bool fine;
        float x;
        bool write;
        const char* parameter;
        float value;
        bool notify;
        // A pointer to member lets each row name the one field of the state it checks.
        int32_t MarkerState::*field;
        int32_t fieldValue;
    };
    // The marker starts at 10, its end is 10 + 30 = 40 and the loop end 20 + 5 = 25. Coarse drags
    // write whole segments: the end at 60 is length 50, written as 49 / 99. Fine drags write the
    // part beyond the marker's segment: 40.25 gives 0.25, stored as trim 32 of 127, and 27 is two
    // segments past 25, so it stops at 1. Notify is set only where a coarse drag really moves the
    // start.
    const Case cases[] = {
        {"start onto the same segment", MarkerType::Start, false, 10, false, "", 0, false, &MarkerState::segStart, 10},
        {"start coarse", MarkerType::Start, false, 30, true, "SegStart", 30.0f / 99, true, &MarkerState::segStart, 30},
        {"start to the far end stays below 1", MarkerType::Start, false, 100, true, "SegStart", 1.0f, true, &MarkerState::segStart, 99},
        {"start fine half a segment", MarkerType::Start, true, 10.5f, true, "StartTrim", 0.5f, false, &MarkerState::startTrim, 64},
        {"end before start", MarkerType::End, false, 0, true, "SampleLength", 0, false, &MarkerState::sampleLength, 1},
        {"end coarse", MarkerType::End, false, 60, true, "SampleLength", 49.0f / 99, false, &MarkerState::sampleLength, 50},
        {"end fine", MarkerType::End, true, 40.25f, true, "SampleLengthTrim", 0.25f, false, &MarkerState::sampleLengthTrim, 32},
        {"loop start coarse", MarkerType::LoopStart, false, 99, true, "LoopStart", 1.0f, false, &MarkerState::loopStart, 99},
        {"loop end before loop start", MarkerType::LoopEnd, false, 0, true, "LoopLength", 0, false, &MarkerState::loopLength, 1},
        {"loop end unchanged", MarkerType::LoopEnd, false, 25, false, "", 0, false, &MarkerState::loopLength, 5},
        {"loop end fine", MarkerType::LoopEnd, true, 27, true, "LoopLengthTrim", 1.0f, false, &MarkerState::loopLengthTrim, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DragMarker changes the state it is given, so every row needs a fresh one.
        MarkerState state;
        state.segStart = 10;
        state.sampleLength = 30;
        state.loopStart = 20;
        state.loopLength = 5;
        const MarkerWrite write = DragMarker(state, c.type, c.fine, c.x, 101, zoom);
        EXPECT_EQ(write.write, c.write);
        if (c.write) {
            EXPECT_EQ(write.parameter, c.parameter);
            EXPECT_NEAR(write.value, c.value, 1e-6);
            EXPECT_EQ(write.notify, c.notify);
        }
        EXPECT_EQ(state.*c.field, c.fieldValue);
    }
    MarkerState state;
    // Neither a count of 0 nor a zoom width of 0 lets a pixel be turned into a segment, so both
    // drags write nothing.
    EXPECT_FALSE(DragMarker(state, MarkerType::Start, false, 50, 101, Zoom(0, 100, 0)).write);
    EXPECT_FALSE(DragMarker(state, MarkerType::Start, false, 50, 101, Zoom(100, 0, 0)).write);
}

TEST(MarkersEditor, LayoutKeepsEndsInsideTheSample)
{
    MarkerState state;
    state.segStart = 50;
    state.sampleLength = 100;
    state.startTrim = 64;
    state.loopStart = 90;
    state.loopLength = 30;
    const MarkerLayout layout = LayoutMarkers(state, Zoom(100, 100, 0), 1280);
    // 1280 pixels over 100 segments is 12.8 each, and a trim unit is 1/128 of that, 0.1 pixel. The
    // start is at 640 + 6.4 = 646.4.
    EXPECT_FLOAT_EQ(layout.startX, 50 * 12.8f + 0.1f * 64);
    // The end would be at segment 50 + 100 = 150 and the loop end at 90 + 30 = 120, so both are
    // held at the right edge.
    EXPECT_FLOAT_EQ(layout.endX, 1280);
    EXPECT_FLOAT_EQ(layout.loopStartX, 90 * 12.8f);
    EXPECT_FLOAT_EQ(layout.loopEndX, 1280);
    // Zoomed on the second half: the start lies at the left edge.
    const MarkerLayout zoomed = LayoutMarkers(state, Zoom(100, 50, 50), 1280);
    // With 50 segments in view, each is 25.6 pixels wide and a trim unit 0.2. The start segment
    // itself is at 0, which leaves the trim alone, 12.8 pixels.
    EXPECT_NEAR(zoomed.startX, 64 * 0.2f, 1e-4);
    EXPECT_FLOAT_EQ(zoomed.endX, 1280);
    EXPECT_EQ(MarkerBoundsX(100.7f, MarkerType::Start, 100, 100), 100);
    // At position 100 the end marker's box begins 6 pixels further left, while the start marker's
    // box begins at the position itself, cut to a whole pixel.
    EXPECT_EQ(MarkerBoundsX(100.0f, MarkerType::End, 100, 100), 94);
}

TEST(PortionPicker, ResetPressDragAndRescale)
{
    const ZoomState zoom = Zoom(100, 100, 0);
    // No real portion reports -1, so a call that leaves the signal alone can be recognised.
    PortionSignal signal{-1, -1};
    Portion portion;
    PortionOnWaveform(portion, true, 100, 0, 1, 100);
    EXPECT_FLOAT_EQ(portion.start, 0);
    EXPECT_EQ(portion.length, 100);
    EXPECT_FLOAT_EQ(portion.end, 100);

    // The top tenth belongs to the base.
    const Portion before = portion;
    EXPECT_FALSE(PortionPress(portion, 50, 9, 101, 100, 100, zoom, signal));
    EXPECT_FLOAT_EQ(portion.start, before.start);
    EXPECT_FLOAT_EQ(portion.end, before.end);

    // Near the end edge: the end moves.
    ASSERT_TRUE(PortionPress(portion, 60, 50, 101, 100, 100, zoom, signal));
    EXPECT_FALSE(portion.dragStartEdge);
    EXPECT_EQ(portion.length, 60);
    EXPECT_EQ(signal, PortionSignal(0, 60));
    // Dragging the end onto the start keeps one segment.
    ASSERT_TRUE(PortionDrag(portion, 0, 101, 100, zoom, signal));
    EXPECT_EQ(portion.length, 1);
    EXPECT_EQ(signal, PortionSignal(0, 1));

    // At 99.5 near the start edge: start 99, end 100.
    portion.start = 99.4f;
    portion.end = 99.9f;
    // The distance is 0.1 to the start and 0.4 to the end, so the start is taken. The portion then
    // widens to whole segments, and one full segment remains.
    ASSERT_TRUE(PortionPress(portion, 99.5f, 50, 101, 100, 100, zoom, signal));
    EXPECT_TRUE(portion.dragStartEdge);
    EXPECT_FLOAT_EQ(portion.start, 99);
    EXPECT_FLOAT_EQ(portion.end, 100);

    // A length value that doubles doubles the start; the length follows its
    // fraction of the sample.
    Portion scaled;
    scaled.start = 10;
    scaled.length = 20;
    scaled.lengthFraction = 0.2f;
    // Start: 10 * 2 / 1 = 20. Length: 0.2 * 200 = 40. The end is worked out afresh from these two,
    // 20 + 40 = 60.
    PortionOnWaveform(scaled, false, 200, 1, 2, 200);
    EXPECT_FLOAT_EQ(scaled.start, 20);
    EXPECT_EQ(scaled.length, 40);
    EXPECT_FLOAT_EQ(scaled.end, 60);

    // Only a portion whose end equals its start reports (0, 0).
    Portion empty;
    // Start and end are made equal by hand, since dragging one edge onto the other, as above,
    // still keeps a segment.
    empty.start = empty.end = 10;
    empty.dragStartEdge = true;
    ASSERT_TRUE(PortionDrag(empty, 10, 101, 100, zoom, signal));
    EXPECT_FALSE(empty.hasPortion);
    EXPECT_EQ(signal, PortionSignal(0, 0));
}

TEST(PortionPicker, IgnoresTheMouseWithoutASample)
{
    struct Case {
        const char* what;
        float segments;
        float zoomWidth;
        float width;
    };
    // Each row makes one divisor zero. Width 1 is among them because positions are spread over the
    // width minus one.
    for (const Case& c : {Case{"no segments", 0, 10, 101}, Case{"no zoom width", 100, 0, 101}, Case{"width 1", 100, 10, 1}}) {
        SCOPED_TRACE(c.what);
        Portion portion;
        PortionSignal signal{-1, -1};
        EXPECT_FALSE(PortionPress(portion, 0, 50, c.width, 100, c.segments, Zoom(c.segments, c.zoomWidth, 0), signal));
        EXPECT_FALSE(PortionDrag(portion, 0, c.width, c.segments, Zoom(c.segments, c.zoomWidth, 0), signal));
        // A refused call must leave the signal as it was, or the caller would report a portion
        // nobody picked.
        EXPECT_EQ(signal, PortionSignal(-1, -1));
    }
}

TEST(Sample3DViewer, StepCurvesDepthAndColours)
{
    // The results fit one step per hundred segments, with halves going up: 149 stays at 1 and 150
    // becomes 2.
    EXPECT_EQ(ThinStep(300), 3);
    EXPECT_EQ(ThinStep(149), 1);
    EXPECT_EQ(ThinStep(150), 2);

    std::vector<float> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2) ? 0.5f : -3.0f;
    // 1000 samples fill 7 segments of 128 (896) and leave 104 over. The record still claims 8
    // segments, so 8 curves come back, and the incomplete last one is all zeros.
    FakeRecord rec(samples, 8);
    const auto curves = BuildSegmentCurves(&rec.record);
    ASSERT_EQ(curves.size(), 8u);
    EXPECT_FLOAT_EQ(curves[0][0], 1.0f);  // -(-3), clamped
    // Curve 6, point 1 is sample 6 * 128 + 1 = 769. Its odd index holds 0.5, which is negated for
    // drawing.
    EXPECT_FLOAT_EQ(curves[6][1], -0.5f);
    for (float v : curves[7])
        EXPECT_EQ(v, 0.0f);
    rec.record.ready = 0;
    EXPECT_TRUE(BuildSegmentCurves(&rec.record).empty());

    EXPECT_FLOAT_EQ(DragDepth(0.2f, 400, 0, 400), 0.7f);
    // The opposite drag stops at 0 and does not turn negative.
    EXPECT_FLOAT_EQ(DragDepth(0.2f, 0, 400, 400), 0.0f);
    EXPECT_NEAR(DragDepth(0.2f, 100, 76, 400), 0.3f, 1e-6);

    Curve3DState st;
    st.segStart = 10;
    st.loopStart = 20;
    st.loopLength = 10;
    struct Case {
        int m;
        bool loopActive;
        bool playing;
        CurveColourRule rule;
    };
    // Markers are the start 10, the loop start 20 and the loop end 20 + 10 = 30. They keep their
    // colour with the loop off, as 20 shows. Curve 25 lies inside the loop: it is Loop when the
    // loop is on, Base when off, and Play once the cursor on it is running, so playing goes before
    // the loop.
    for (const Case& c : {Case{5, true, false, CurveColourRule::BeforeStart}, Case{25, true, false, CurveColourRule::Loop},
                          Case{25, false, false, CurveColourRule::Base}, Case{20, false, false, CurveColourRule::Marker},
                          Case{30, true, false, CurveColourRule::Marker}, Case{10, true, false, CurveColourRule::Marker},
                          Case{25, true, true, CurveColourRule::Play}, Case{40, true, false, CurveColourRule::Base}}) {
        SCOPED_TRACE(c.m);
        st.loopActive = c.loopActive;
        st.isPlaying = c.playing;
        // The cursor stays on 25 in every row, so the rows with playing off also show that a
        // resting cursor colours nothing.
        st.currentSegment = 25;
        EXPECT_EQ(CurveColourFor(c.m, 1, st), c.rule);
    }
}

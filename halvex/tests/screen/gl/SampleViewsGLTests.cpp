// The portion picker and the 3-D view over the fake parameter layer and on
// the virtual display: a new sample selects the whole of it, presses and
// drags move the edges with "PortionPicked", the 3-D stack's curves, depth
// drag and colours, and both drawn with a known sample (SAMPLE_VIEWS_PNG
// saves the pictures).
#include "GLTestKit.h"
#include "SampleViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace Norvane::Test;
using Norvane::Sample3DViewer;
using Norvane::SamplePortionPicker;
using Norvane::PalmyreScreen::WaveformRecord;

// These ids tie the parameter table, the id lists given to the views and the SetValue calls
// together.
constexpr int32_t kCurrentSegment = 300, kIsPlaying = 301, kSampleUpdate = 303, kSegStart = 304, kLoopActive = 305,
                  kLoopStart = 306, kLoopLength = 307;

// A decaying two-tone sample of 100 segments.
struct ToneRecord {
    // The record points into this vector and to itself, so a ToneRecord must stay where it was
    // built and the vector must not be resized afterwards.
    std::vector<float> samples;
    WaveformRecord record;

    ToneRecord()
    {
        samples.resize(100 * 128);
        for (size_t i = 0; i < samples.size(); ++i) {
            const float t = static_cast<float>(i);
            // The two tones together stay below 0.9, and the envelope falls from 1 to about 0.12
            // at the last of the 12800 samples.
            samples[i] = std::exp(-t / 6000.0f) * (0.6f * std::sin(t / 40.0f) + 0.3f * std::sin(t / 7.0f));
        }
        record.self = &record;
        record.ready = 1;
        // Matches the voice 0 that Populate gives both views.
        record.index = 0;
        record.lengthInSegments = 100;
        record.count = static_cast<int64_t>(samples.size());
        record.samples = samples.data();
        record.newContent = 1;
        record.rate = 1.0f;
    }
};

void SaveIfAsked(const juce::Image& image, const char* suffix)
{
    // The variable holds a path prefix: "/tmp/a" with the suffix "-views" gives
    // "/tmp/a-views.png". When it is unset, nothing is written.
    if (const char* path = std::getenv("SAMPLE_VIEWS_PNG")) {
        juce::File file(juce::String(path) + suffix + ".png");
        // FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

// Puts the picker above the 3-D view, each 240 x 100, both fed from one parameter table, and
// records each "PortionPicked" call in mPicked.
class SampleViewsGL : public GLView {
  protected:
    void Populate() override
    {
        mTable.AddContinuous(kCurrentSegment, "CurrentSegment");
        mTable.AddContinuous(kIsPlaying, "IsPlaying");
        mTable.AddData(kSampleUpdate, "SampleUpdate", 8);
        mTable.AddContinuous(kSegStart, "SegStart");
        mTable.AddContinuous(kLoopActive, "LoopActive");
        mTable.AddContinuous(kLoopStart, "LoopStart");
        mTable.AddContinuous(kLoopLength, "LoopLength");
        // Ids and role names are paired by position, so both lists must keep the same order.
        mPicker = new SamplePortionPicker("picker", &mGenerator, {kCurrentSegment, kIsPlaying, kSampleUpdate},
                                          {"CurrentSegment", "IsPlaying", "SampleUpdate"});
        mPicker->voice = 0;
        mPicker->curveColour = juce::Colour(0xFF60F090);
        mPicker->lighterColour = juce::Colour(0xFFC0FFD0);
        Adopt(*mView, mPicker, {0, 0, 240, 100});
        m3D = new Sample3DViewer("stack", &mGenerator,
                                 {kCurrentSegment, kIsPlaying, kSampleUpdate, kSegStart, kLoopActive, kLoopStart, kLoopLength},
                                 {"CurrentSegment", "IsPlaying", "SampleUpdate", "SegStart", "LoopActive", "LoopStart",
                                  "LoopLength"});
        m3D->voice = 0;
        m3D->curveColour = juce::Colour(0xFF30A070);
        Adopt(*mView, m3D, {0, 100, 240, 100});
        TypedEntry entry;
        ASSERT_TRUE(mPicker->GetSignal("PortionPicked", entry));
        // The cast must name the exact signal type; any other makes any_cast throw.
        auto* signal = boost::any_cast<Signal<void(double, double)>*>(entry.mContent);
        mConnection = signal->connect([this](double first, double length) { mPicked.emplace_back(first, length); });
    }
    // What is sent is the address of the record, not its contents, so mRecord has to outlive the
    // views' use of it.
    void Publish()
    {
        const WaveformRecord* address = &mRecord.record;
        mTable.SetData(0, kSampleUpdate, &address, sizeof(address));
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    SamplePortionPicker* mPicker = nullptr;
    Sample3DViewer* m3D = nullptr;
    ToneRecord mRecord;
    std::vector<std::pair<double, double>> mPicked;
    // Declared last and so destroyed first: the slot is disconnected before mPicked goes away.
    boost::signals2::scoped_connection mConnection;
};

TEST_F(SampleViewsGL, PortionFollowsPressesAndDrags)
{
    Publish();
    // A reference, so the checks below see each later change without fetching it again.
    const auto& portion = mPicker->GetPortion();
    EXPECT_FLOAT_EQ(portion.start, 0);
    EXPECT_EQ(portion.length, 100);
    EXPECT_TRUE(mPicked.empty());  // a new sample announces nothing

    // 240 px over 100 segments: x = 239 * segment / 100.
    const auto at = [](float segment, float y = 50) { return juce::Point<float>(239.0f * segment / 100.0f, y); };
    mPicker->Press(at(50, 5));  // the top tenth
    EXPECT_EQ(portion.length, 100);
    EXPECT_TRUE(mPicked.empty());
    // With edges at 0 and 100, segment 70 is nearer the end, so the end moves there.
    mPicker->Press(at(70));
    EXPECT_EQ(portion.length, 70);
    // Segment 20 is nearer the start (20 away against 50), yet the end still moves: a drag keeps
    // the edge that its press took hold of.
    mPicker->Drag(at(20));
    EXPECT_EQ(portion.length, 20);
    // Nearer the start edge: the portion moves with its length.
    mPicker->Press(at(5));
    EXPECT_FLOAT_EQ(portion.start, 5);
    EXPECT_FLOAT_EQ(portion.end, 25);
    mPicker->Drag(at(30));
    EXPECT_FLOAT_EQ(portion.start, 30);
    // Two presses and two drags that moved an edge; the press in the top tenth is not announced.
    ASSERT_EQ(mPicked.size(), 4u);
    // The signal carries start and length in segments, not start and end.
    EXPECT_NEAR(mPicked.back().first, 30, 1e-3);
    EXPECT_NEAR(mPicked.back().second, 20, 1e-3);
}

TEST_F(SampleViewsGL, StackCurvesDepthAndLoopColours)
{
    Publish();
    // One curve per segment.
    ASSERT_EQ(m3D->Curves().size(), 100u);
    EXPECT_FLOAT_EQ(m3D->Zoom().zoomWidth, 100);
    mTable.SetValue(0, kLoopActive, 1.0f);
    mTable.SetValue(0, kLoopStart, 0.4f);
    mTable.SetValue(0, kLoopLength, 0.2f);
    mTable.SetValue(0, kSegStart, 0.1f);
    // Values are fractions of the 100 segments: 0.4 gives 40 and 0.1 gives 10, while the loop
    // length of 0.2 comes out as 21, one more than the plain product.
    EXPECT_EQ(m3D->markers.loopStart, 40);
    EXPECT_EQ(m3D->markers.loopLength, 21);
    EXPECT_EQ(m3D->markers.segStart, 10);
    // Curve 50 lies inside the loop that starts at 40.
    EXPECT_EQ(m3D->CurveColour(50, 1), juce::Colour(0xFF228363).withAlpha(0.6f));
    // The curve at the loop start has the base colour used without a loop, but brightened.
    EXPECT_EQ(m3D->CurveColour(40, 1), juce::Colour(0xFF20643A).brighter(0.4f));
    mTable.SetValue(0, kLoopActive, 0.0f);
    EXPECT_EQ(m3D->CurveColour(50, 1), juce::Colour(0xFF20643A).withAlpha(0.6f));
    mTable.SetValue(0, kLoopActive, 1.0f);

    // Dragging works on the difference from lastMouseX. At the rate checked below, 240 px to the
    // left would change the depth by about 1.67, so it stops at its limit of 0.7.
    m3D->lastMouseX = 240;
    m3D->DragTo(0, 0);
    EXPECT_FLOAT_EQ(m3D->depth, 0.7f);
    m3D->lastMouseX = 0;
    m3D->DragTo(48, 0);
    // 48 px to the right takes off 48 * 1.6666666 / 240 = 0.333, leaving about 0.367.
    EXPECT_NEAR(m3D->depth, 0.7f - 48 * 1.6666666f / 240, 1e-5);
}

TEST_F(SampleViewsGL, DrawsPortionAndStack)
{
    Publish();
    mTable.SetValue(0, kLoopActive, 1.0f);
    mTable.SetValue(0, kLoopStart, 0.3f);
    mTable.SetValue(0, kLoopLength, 0.2f);
    // Segment 20 lies at x = 47.8, so the pixel read at x = 20 is left of the portion and the one
    // at x = 100, near segment 42, is inside.
    mPicker->Press({239.0f * 0.2f, 50});
    mPicker->Press({239.0f * 0.6f, 50});
    m3D->depth = 0.35f;
    START_OPENGL_OR_SKIP();
    const juce::Image image = ReadView();
    ASSERT_TRUE(image.isValid());
    SaveIfAsked(image, "-views");
    // The picker: black outside the portion, dark green inside, bright edges.
    EXPECT_TRUE(SameRGB(image.getPixelAt(20, 5), juce::Colours::black, 6)) << image.getPixelAt(20, 5).toString();
    EXPECT_TRUE(SameRGB(image.getPixelAt(100, 5), juce::Colour::fromFloatRGBA(0, 0.3f, 0, 1), 8))
        << image.getPixelAt(100, 5).toString();
    const juce::Colour edge = image.getPixelAt(juce::roundToInt(mPicker->GetPortion().startX), 5);
    // The fill's green is about 77, so 150 can be reached by the edge line but not by the fill.
    EXPECT_GT(edge.getGreen(), 150) << edge.toString();
    // The stack is drawn over its whole area: its rows are not all background.
    int drawnRows = 0;
    // The reference colour comes from the right end of the stack's second row.
    const juce::Colour background = image.getPixelAt(239, 101);
    for (int y = 100; y < 200; y += 5) {
        bool drawn = false;
        for (int x = 0; x < 240 && !drawn; x += 2)
            drawn = !SameRGB(image.getPixelAt(x, y), background, 10);
        drawnRows += drawn ? 1 : 0;
    }
    // Twenty rows are sampled; 15 of them must hold at least one pixel unlike the background.
    EXPECT_GE(drawnRows, 15);
}

} // namespace

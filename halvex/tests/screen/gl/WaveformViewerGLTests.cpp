// The 2-D waveform view over the fake parameter layer: binding the engine's
// record through "SampleUpdate", the zoom it then shows, the errors of a bad
// skin, and the curve drawn on the virtual display's software renderer
// (pixels read back inside render passes; WAVEFORM_VIEW_PNG saves them).
#include "GLTestKit.h"
#include "PalmyreWaveformViews.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Norvane::Test;
using Norvane::PalmyreWaveformViewer;
using Norvane::PalmyreScreen::WaveformRecord;

constexpr int32_t kCurrentSegment = 200, kIsPlaying = 201, kSampleUpdate = 203;
constexpr float kPi = 3.14159265f;

// Four periods of a sine at 0.8 over 16 segments.
struct SineRecord {
    std::vector<float> samples;
    WaveformRecord record;

    explicit SineRecord(int voice)
    {
        samples.resize(16 * 128);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.8f * std::sin(2.0f * kPi * static_cast<float>(i) / 512.0f);
        record.self = &record;
        record.ready = 1;
        record.index = static_cast<uint8_t>(voice);
        record.lengthInSegments = 16;
        record.count = static_cast<int64_t>(samples.size());
        record.samples = samples.data();
        record.newContent = 1;
        record.rate = 1.0f;
    }
};

class WaveformViewerGL : public GLView {
  protected:
    void Populate() override
    {
        mTable.AddContinuous(kCurrentSegment, "CurrentSegment");
        mTable.AddContinuous(kIsPlaying, "IsPlaying");
        mTable.AddData(kSampleUpdate, "SampleUpdate", 8);
        mViewer = new PalmyreWaveformViewer("waveform", &mGenerator,
                                            {kCurrentSegment, kIsPlaying, kSampleUpdate},
                                            {"CurrentSegment", "IsPlaying", "SampleUpdate"});
        mViewer->voice = 0;
        mViewer->curveColour = juce::Colour(0xFF40E080);
        mViewer->lighterColour = juce::Colour(0xFFB0FFC0);
        Adopt(*mView, mViewer, {0, 0, 240, 200});
    }
    void Publish(const WaveformRecord& record)
    {
        const WaveformRecord* address = &record;
        mTable.SetData(0, kSampleUpdate, &address, sizeof(address));
    }
    static void SaveIfAsked(const juce::Image& image, const char* suffix)
    {
        if (const char* path = std::getenv("WAVEFORM_VIEW_PNG")) {
            juce::File file(juce::String(path) + suffix + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    PalmyreWaveformViewer* mViewer = nullptr;
};

TEST_F(WaveformViewerGL, BindsTheVoicesRecordAndShowsTheWholeSample)
{
    SineRecord other(1);
    Publish(other.record);
    EXPECT_EQ(mViewer->waveform, nullptr);  // another voice's record is ignored
    SineRecord mine(0);
    Publish(mine.record);
    EXPECT_EQ(mViewer->waveform, &mine.record);
    EXPECT_FLOAT_EQ(mViewer->Zoom().nbSegments, 16);
    EXPECT_FLOAT_EQ(mViewer->Zoom().zoomWidth, 16);
    EXPECT_FLOAT_EQ(mViewer->Zoom().zoomStart, 0);
    EXPECT_FALSE(mViewer->hidden);

    // The same voice again with its length value doubled, without reset:
    // the zoom doubles.
    mViewer->NewZoom(0.25, 0.25);
    mine.record.newContent = 0;
    mine.record.rate = 2.0f;
    mine.record.lengthInSegments = 16;
    Publish(mine.record);
    EXPECT_FLOAT_EQ(mViewer->Zoom().zoomWidth, 8);
    EXPECT_FLOAT_EQ(mViewer->Zoom().zoomStart, 8);

    // 32 visible segments draw the segment lines at an eighth of the curve's opacity.
    mViewer->Zoom().zoomWidth = 32;
    EXPECT_NEAR(mViewer->SegmentLineColour().getFloatAlpha(), 0.125f, 0.01f);
}

TEST_F(WaveformViewerGL, DrawsTheKnownSine)
{
    SineRecord mine(0);
    Publish(mine.record);
    START_OPENGL_OR_SKIP();
    const juce::Image image = ReadView();
    ASSERT_TRUE(image.isValid());
    SaveIfAsked(image, "-minmax");
    EXPECT_FALSE(mViewer->Curve().polyline);
    ASSERT_EQ(mViewer->Curve().upper.size(), 239u);
    // The first crest (sample 128) lies at x = 15, 0.8 x 0.4 x 200 = 64 px
    // above the centre line at y = 100; the trough at x = 45 as far below.
    const juce::Colour background = image.getPixelAt(120, 195);
    auto drawnNear = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            if (image.getPixelAt(x, y + dy).getGreen() > 150)
                return true;
        return false;
    };
    EXPECT_TRUE(drawnNear(15, 36)) << image.getPixelAt(15, 36).toString();
    EXPECT_TRUE(drawnNear(45, 164)) << image.getPixelAt(45, 164).toString();
    EXPECT_TRUE(drawnNear(120, 100));  // the centre line
    // Nothing above the crest's glow.
    EXPECT_TRUE(SameRGB(image.getPixelAt(15, 15), background, 12)) << image.getPixelAt(15, 15).toString();

    // One segment: the polyline of 128 samples.
    mViewer->NewZoom(1.0 / 16.0, 0.0);
    const juce::Image close = ReadView();
    SaveIfAsked(close, "-polyline");
    EXPECT_TRUE(mViewer->Curve().polyline);
    // The first quarter period rises from the centre to 0.8 at the right edge.
    EXPECT_TRUE(drawnNear(0, 100));
}

TEST(WaveformViewerSkin, MissingSampleUpdateAndBadTransferTarget)
{
    FakeParameterTable table;
    table.AddContinuous(kCurrentSegment, "CurrentSegment");
    table.AddContinuous(kIsPlaying, "IsPlaying");
    table.AddData(kSampleUpdate, "SampleUpdate", 8);
    FakeControllerGenerator generator{table};
    try {
        PalmyreWaveformViewer viewer("lonely", &generator, {kCurrentSegment}, {"CurrentSegment"});
        ADD_FAILURE() << "built without SampleUpdate";
    } catch (const Norvane::CException& error) {
        EXPECT_NE(std::string(error.what()).find("lonely: Missing required parameter"), std::string::npos)
            << error.what();
    }

    SmartComponent root("root");
    auto* a = new PalmyreWaveformViewer("a", &generator, {kSampleUpdate}, {"SampleUpdate"});
    auto* b = new PalmyreWaveformViewer("b", &generator, {kSampleUpdate}, {"SampleUpdate"});
    auto* plain = new SmartComponent("plain");
    for (SmartComponent* child : {static_cast<SmartComponent*>(a), static_cast<SmartComponent*>(b), plain}) {
        root.addAndMakeVisible(child);
        root.AddChildComponent(child);
    }
    a->transferTargetName = "plain";
    try {
        a->InitAfterAllGUILoaded(&root);
        ADD_FAILURE() << "a plain component was taken as a zoomer";
    } catch (const Norvane::CException& error) {
        EXPECT_NE(std::string(error.what()).find("a: transfer-zoom-to comp plain is not a PalmyreSegmentZoomer."),
                  std::string::npos)
            << error.what();
    }
    // a -> b -> a is refused where it closes.
    a->transferTargetName = "b";
    a->InitAfterAllGUILoaded(&root);
    b->transferTargetName = "a";
    EXPECT_THROW(b->InitAfterAllGUILoaded(&root), Norvane::CException);
    a->NewZoom(0.5, 0.0);  // ends: the chain is a -> b only
}

} // namespace

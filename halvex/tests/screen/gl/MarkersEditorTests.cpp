// The markers editor over the fake parameter layer: parameters place the
// markers, drags write the engine's parameters with their notify flags and
// keep the markers in bounds, and the editor paints shading, loop, markers
// and cursor (MARKERS_EDITOR_PNG saves the picture).
#include "MarkersEditor.h"

#include "FakeParameters.h"
#include "LookAndFeel/ALookAndFeel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using Norvane::MarkersEditor;
using Norvane::PalmyreScreen::MarkerType;

// The position of a name fixes its id, counted from kFirstId: "StartFeedback" at index 12 is
// parameter 412. SetUp hands the editor ids and names in this same order.
const std::vector<std::string> kNames = {"CurrentSegment", "IsPlaying", "NbSegments", "LoopStart", "LoopLength",
                                         "SegStart", "SampleLength", "LoopActive", "StartTrim", "SampleLengthTrim",
                                         "LoopStartTrim", "LoopLengthTrim", "StartFeedback", "SampleLengthFeedback",
                                         "LoopStartFeedback", "LoopLengthFeedback"};
constexpr int32_t kFirstId = 400;

// Gives -1 for a name that is not in the list, which matches no registered parameter.
int32_t Id(const std::string& name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return kFirstId + static_cast<int32_t>(i);
    return -1;
}

class MarkersEditorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < kNames.size(); ++i) {
            const int32_t id = kFirstId + static_cast<int32_t>(i);
            // A discrete parameter of 101 steps, so that step k means k segments, from 0 to 100.
            if (kNames[i] == "NbSegments")
                mTable.AddDiscrete(id, kNames[i], std::vector<std::string>(101, "n"));
            else
                mTable.AddContinuous(id, kNames[i]);
            ids.push_back(static_cast<uint32_t>(id));
        }
        mEditor = std::make_unique<MarkersEditor>("markers", &mGenerator, ids, kNames);
        mEditor->markerColour = juce::Colour(0xFFE8E0A0);
        mEditor->loopColour = juce::Colour(0x5040A0FF);
        mEditor->cursorColour = juce::Colour(0xFFFFFFFF);
        mEditor->setBounds(0, 0, 301, 100);
        mEditor->UpdateAfterChildrenLoading();
        // 100 segments over 301 pixels: three pixels per segment.
        mTable.SetValue(0, Id("NbSegments"), 100.5f / 101.0f);
        mEditor->NewZoom(1.0, 0.0);
        mTable.SetValue(0, Id("SegStart"), 0.1f);
        // Lengths start at 1: 60/99 is 60 steps and gives 61 segments, 19/99 gives a loop of 20.
        // Positions start at 0, so 0.1 is 9.9 steps and rounds to segment 10.
        mTable.SetValue(0, Id("SampleLength"), 60.0f / 99.0f);
        mTable.SetValue(0, Id("LoopStart"), 0.3f);
        mTable.SetValue(0, Id("LoopLength"), 19.0f / 99.0f);
        mTable.SetValue(0, Id("LoopActive"), 1.0f);
        mTable.SetValue(0, Id("StartFeedback"), 0.12f);
        mTable.SetValue(0, Id("SampleLengthFeedback"), 60.0f / 99.0f);
        mTable.mEdits.clear();
    }

    // The generator refers to this table and the editor to the generator, so the order of
    // declaration keeps each alive longer than its user.
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<MarkersEditor> mEditor;
};

TEST_F(MarkersEditorTest, ParametersPlaceTheMarkers)
{
    EXPECT_FLOAT_EQ(mEditor->Zoom().nbSegments, 100);
    EXPECT_EQ(mEditor->state.segStart, 10);
    EXPECT_EQ(mEditor->state.sampleLength, 61);
    EXPECT_EQ(mEditor->state.loopStart, 30);
    EXPECT_EQ(mEditor->state.loopLength, 20);
    // Segment 10 times 3.01 pixels, from 301 / 100. StartFeedback at 0.12 would give about 36, so
    // it does not move the marker.
    EXPECT_NEAR(mEditor->layout.startX, 30.1f, 1e-3);
    EXPECT_EQ(mEditor->GetMarker(0).getX(), 30);
    EXPECT_EQ(mEditor->GetMarker(0).getWidth(), 8);
    // The end lies right of the start and never past the sample's end.
    EXPECT_GT(mEditor->layout.endX, mEditor->layout.startX);
    // The full length is 100 segments; from segment 10 that would end at 110, or 331 pixels, and
    // is cut to the editor's width.
    mTable.SetValue(0, Id("SampleLength"), 1.0f);
    EXPECT_FLOAT_EQ(mEditor->layout.endX, 301.0f);
}

TEST_F(MarkersEditorTest, DragsWriteParametersWithinBounds)
{
    struct Case {
        const char* what;
        MarkerType type;
        bool fine;
        float x;
        const char* parameter;  // null: nothing written
        float value;
        bool notify;
    };
    // The cases share one editor and build on each other: the fine drag needs the start at segment
    // 99, where the case before it leaves it.
    const Case cases[] = {
        {"start onto its own segment", MarkerType::Start, false, 30.5f, nullptr, 0, false},
        {"start coarse", MarkerType::Start, false, 60, "SegStart", 20.0f / 99, true},
        {"start to the far end", MarkerType::Start, false, 301, "SegStart", 1.0f, true},
        {"start fine", MarkerType::Start, true, 1.5f + 3 * 99, "StartTrim", 0.5f, false},
        {"end before the start", MarkerType::End, false, 0, "SampleLength", 0.0f, false},
        {"loop end before the loop start", MarkerType::LoopEnd, false, 0, "LoopLength", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mTable.mEdits.clear();
        mEditor->DragMarkerTo(c.type, c.x, c.fine);
        if (!c.parameter) {
            EXPECT_TRUE(mTable.mEdits.empty());
            continue;
        }
        // A drag writes one parameter only: moving the start must not write the length as well.
        ASSERT_EQ(mTable.mEdits.size(), 1u);
        EXPECT_EQ(mTable.mEdits[0].mParamId, Id(c.parameter));
        EXPECT_NEAR(mTable.mEdits[0].mValue, c.value, 1e-5);
        EXPECT_EQ(mTable.mEdits[0].mFlag, c.notify);
    }
    // The trim of 0.5 from the fine drag, as the editor's state holds it.
    EXPECT_EQ(mEditor->state.startTrim, 64);
    // The end stays one segment after the start; the loop end after the loop start.
    EXPECT_EQ(mEditor->state.sampleLength, 1);
    EXPECT_EQ(mEditor->state.loopLength, 1);
}

TEST_F(MarkersEditorTest, PaintsShadingLoopMarkersAndCursor)
{
    mTable.SetValue(0, Id("IsPlaying"), 1.0f);
    // Puts the cursor at segment 50, about pixel 150 (50 * 3.01), where the brightness is read
    // below.
    mTable.SetValue(0, Id("CurrentSegment"), 50.0f / 101.0f);
    juce::Image image(juce::Image::ARGB, 301, 100, true);
    {
        // The inner scope ends the drawing context before the image is saved or its pixels are
        // read.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xFF101418));
        mEditor->paintEntireComponent(g, false);
    }
    if (const char* path = std::getenv("MARKERS_EDITOR_PNG")) {
        juce::File file(juce::String(path) + ".png");
        // JUCE's file stream appends to an existing file, so an older picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const juce::Colour background(0xFF101418);
    // Shaded before the start and after the end, clear between.
    EXPECT_GT(image.getPixelAt(10, 50).getBrightness(), background.getBrightness() + 0.1f);
    EXPECT_GT(image.getPixelAt(290, 50).getBrightness(), background.getBrightness() + 0.1f);
    // Pixel 70 is segment 23, after the start at 10 and before the loop at 30, so nothing may be
    // painted there.
    EXPECT_EQ(image.getPixelAt(70, 50), background);
    // The loop is filled, the cursor glows at segment 50.
    EXPECT_NE(image.getPixelAt(100, 50), background);
    EXPECT_GT(image.getPixelAt(150, 50).getBrightness(), 0.8f);
    // The start marker's triangle at the top, the loop start's at the bottom.
    EXPECT_GT(image.getPixelAt(32, 2).getBrightness(), 0.7f);
    // The loop starts at 30 * 3.01, about pixel 90, so pixel 92 lies just inside its marker.
    EXPECT_GT(image.getPixelAt(92, 97).getBrightness(), 0.7f);
}

} // namespace

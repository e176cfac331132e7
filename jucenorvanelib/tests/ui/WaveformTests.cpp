// The waveform views. The viewer over WAV and AIFF files written here at test
// time: widths in proportion to the durations, separators and the waveform
// painted on the display, what a folder's other entries and a repeated or
// empty path do, the double-click selection, and the overviews read off the
// message thread. The shape display: its shape table, its parameters by
// name and its painting.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "NamedSignalFixtures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/WaveformDisplay.h"
#include "widgets/WaveformViewer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Covers two separate widgets. The viewer tests write audio files, pass a path to the FileChanged
// slot and run the message loop until the viewer reports that it has loaded; only then do the
// waveforms have their final widths, so bounds are read after that wait. The display tests first
// check the static shape function by itself, then bind parameters through XML and compare the
// state and the painted pixels. Expected pixel positions follow from the sizes and durations set
// in each test.
constexpr double kRate = 44100.0;

// A 220 Hz sine at half scale for the given seconds.
void WriteTone(const std::string& path, double seconds, bool aiff = false)
{
    // The tests write into sub-folders that don't exist yet, and opening the stream would fail
    // without them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const juce::File file(path);
    // A JUCE file stream opens an existing file at its end, so an old file would be appended to
    // instead of replaced.
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto* stream = new juce::FileOutputStream(file);
    ASSERT_TRUE(stream->openedOk());
    // Once created, the writer owns the stream and deletes it along with itself, which is why the
    // stream is a raw pointer. The writer goes at the end of this function and completes the
    // header then, so the file can be read as soon as the call returns.
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(stream, kRate, 1, 16, {}, 0));
    ASSERT_TRUE(writer);
    // Two seconds give 88200 samples, a whole number, so the duration read back can be compared to
    // within 1e-6.
    const int count = static_cast<int>(seconds * kRate);
    juce::AudioBuffer<float> buffer(1, count);
    for (int i = 0; i < count; ++i)
        buffer.setSample(0, i, 0.5f * std::sin(6.283185307179586 * 220.0 * i / kRate));
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, count));
}

class WaveformViewerTest : public ::testing::Test {
  protected:
    // The holder is one pixel wider than the viewer, which leaves room for the test that widens
    // the viewer to 301.
    WaveformViewerTest()
    {
        mViewer.setBounds(0, 0, 300, 60);
        mHolder.setSize(301, 60);
        mHolder.addAndMakeVisible(mViewer);
    }
    // The viewer is a member and not owned by the holder, so it is detached here before either is
    // destroyed.
    ~WaveformViewerTest() override { mHolder.removeChildComponent(&mViewer); }

    // Loading finishes through the message loop, so without running it the viewer would never
    // become loaded. A failed assertion leaves only this helper, not the test that called it.
    void ShowAndWait(const std::string& path)
    {
        CallSlot<void(const std::string&)>(mViewer, "FileChanged", path);
        ASSERT_TRUE(RunDispatchLoopUntil([&] { return mViewer.IsLoaded(); }, 20000));
    }
    std::vector<juce::Rectangle<int>> Bounds() const
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (const auto& waveform : mViewer.GetWaveforms())
            bounds.push_back(waveform->getBounds());
        return bounds;
    }

    // Declared first and therefore destroyed last, after the viewer that reads from it.
    PictureTree mFolder;
    WaveformViewer mViewer{"Waves"};
    juce::Component mHolder;
};

TEST_F(WaveformViewerTest, WidthsFollowTheDurations)
{
    WriteTone(mFolder.Path("takes/a_long.wav"), 2.0);
    WriteTone(mFolder.Path("takes/b_short.aif"), 1.0, true);
    mFolder.WriteBytes("takes/notes.txt", "not audio");
    // A folder whose name ends like an audio file, so that skipping it can't rest on the extension
    // alone.
    std::filesystem::create_directories(mFolder.Path("takes/sub.wav"));
    // The entries come out in name order, which is what lets the tests address a_long as index 0.
    ShowAndWait(mFolder.Path("takes"));
    ASSERT_EQ(mViewer.GetWaveforms().size(), 2u) << "the text file and the sub-folder are skipped";
    EXPECT_NEAR(mViewer.GetWaveforms()[0]->GetDuration(), 2.0, 1e-6);
    // Three seconds share 300 pixels: 2/3 gives 200 and 1/3 gives 100.
    EXPECT_EQ(Bounds(), (std::vector<juce::Rectangle<int>>{{0, 0, 200, 60}, {200, 0, 100, 60}}));

    // A 301-pixel viewer keeps the same widths and shows the last separator.
    mViewer.setSize(301, 60);
    TestWindow window("waveforms", mHolder, {60, 700});
    const juce::Image picture = mViewer.createComponentSnapshot(mViewer.getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "waveform_viewer");
    const juce::Colour separator(0xff808080), wave(Waveform::kColour);
    EXPECT_TRUE(Near(picture.getPixelAt(200, 5), separator));
    EXPECT_TRUE(Near(picture.getPixelAt(300, 5), separator));
    EXPECT_TRUE(Near(picture.getPixelAt(100, 30), wave)) << "the long take's waveform across its middle";
    EXPECT_TRUE(Near(picture.getPixelAt(250, 30), wave)) << "and the short one's";
    // Half of the 30 pixels above the middle is 15, so the wave spans about y 15 to 45: y 20 is
    // inside it and y 5 is bare background, which stays transparent.
    EXPECT_TRUE(Near(picture.getPixelAt(100, 20), wave)) << "half scale reaches a quarter up";
    EXPECT_EQ(picture.getPixelAt(100, 5).getAlpha(), 0) << "and no further";

    // Selection by double click, highlighted, kept across a change of folder.
    int selected = -1;
    const auto watch = WatchSignal<void(int)>(mViewer, "SelectWaveform", [&](int i) { selected = i; });
    // The event goes to the child waveform in its own coordinates, and the viewer has to turn that
    // child into its index.
    mViewer.GetWaveforms()[1]->mouseDoubleClick(MakeMouseEvent(*mViewer.GetWaveforms()[1], {10, 10}, {}, 2));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(mViewer.GetSelectedIndex(), 1);
    const juce::Image highlighted = mViewer.createComponentSnapshot(mViewer.getLocalBounds(), true, 1.0f);
    // 0.3 x 255 is about 77, or 0x4d. The pixel at y 5 lies off the wave, so only the highlight
    // colours it.
    EXPECT_TRUE(Near(highlighted.getPixelAt(250, 5), juce::Colour(0x4d808080), 4)) << "grey at alpha 0.3";
    EXPECT_EQ(highlighted.getPixelAt(100, 5).getAlpha(), 0);
}

TEST_F(WaveformViewerTest, PathChanges)
{
    WriteTone(mFolder.Path("one/a.wav"), 1.0);
    WriteTone(mFolder.Path("one/b.wav"), 1.0);
    WriteTone(mFolder.Path("one/c.wav"), 1.0);
    mViewer.setSize(100, 60);
    ShowAndWait(mFolder.Path("one"));
    // 100 / 3 is cut to 33 for each, and the last pixel stays unused. Every x is the sum of the
    // widths before it.
    EXPECT_EQ(Bounds(), (std::vector<juce::Rectangle<int>>{{0, 0, 33, 60}, {33, 0, 33, 60}, {66, 0, 33, 60}}));

    // The same path again reads nothing and keeps the children.
    const Waveform* first = mViewer.GetWaveforms()[0].get();
    CallSlot<void(const std::string&)>(mViewer, "FileChanged", mFolder.Path("one"));
    EXPECT_EQ(mViewer.GetWaveforms()[0].get(), first);
    // Checked without running the message loop: the viewer must not have gone back to its loading
    // state.
    EXPECT_TRUE(mViewer.IsLoaded());

    // One file, then an empty path that removes everything.
    ShowAndWait(mFolder.Path("one/b.wav"));
    ASSERT_EQ(mViewer.GetWaveforms().size(), 1u);
    // The width is a share of the total duration, so a single file fills the viewer whatever its
    // length.
    EXPECT_EQ(Bounds().front(), juce::Rectangle<int>(0, 0, 100, 60));
    // No wait is needed here, since an empty path starts no read and the children go within the
    // call.
    CallSlot<void(const std::string&)>(mViewer, "FileChanged", std::string());
    EXPECT_TRUE(mViewer.GetWaveforms().empty());
    EXPECT_EQ(mViewer.getNumChildComponents(), 0);

    // A file that cannot be read takes no room; a missing file nothing.
    mFolder.WriteBytes("bad/broken.wav", "RIFF????WAVEjunk");
    WriteTone(mFolder.Path("bad/good.wav"), 1.0);
    ShowAndWait(mFolder.Path("bad"));
    ASSERT_EQ(mViewer.GetWaveforms().size(), 2u);
    // The broken file sorts first and keeps its place in the list with a duration of 0. Its share
    // of the width is 0, so the good file starts at x 0 and gets all 100 pixels.
    EXPECT_EQ(mViewer.GetWaveforms()[0]->GetDuration(), 0.0);
    EXPECT_EQ(mViewer.GetWaveforms()[1]->getBounds(), juce::Rectangle<int>(0, 0, 100, 60));
    // A path that doesn't exist still yields one entry and still ends as loaded. The total
    // duration is 0 here, so there is no ratio to take, and the width must come out as 0.
    ShowAndWait(mFolder.Path("bad/missing.wav"));
    ASSERT_EQ(mViewer.GetWaveforms().size(), 1u);
    EXPECT_EQ(mViewer.GetWaveforms()[0]->getWidth(), 0);
}

TEST_F(WaveformViewerTest, LoadsOffTheMessageThread)
{
    // Long takes: the change returns before they are read, and the layout
    // waits for all of them.
    WriteTone(mFolder.Path("long/a.wav"), 30.0);
    WriteTone(mFolder.Path("long/b.wav"), 10.0);
    CallSlot<void(const std::string&)>(mViewer, "FileChanged", mFolder.Path("long"));
    // The list is filled within the call, before any audio is read, so the entries can be counted
    // while their widths are still 0.
    ASSERT_EQ(mViewer.GetWaveforms().size(), 2u);
    EXPECT_FALSE(mViewer.IsLoaded());
    EXPECT_EQ(mViewer.GetWaveforms()[0]->getWidth(), 0);
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return mViewer.IsLoaded(); }, 20000));
    // 40 seconds over 300 pixels make 7.5 pixels a second: 225 for the 30 seconds and 75 for the
    // 10.
    EXPECT_EQ(Bounds(), (std::vector<juce::Rectangle<int>>{{0, 0, 225, 60}, {225, 0, 75, 60}}));

    // A change while reading drops the old read; a viewer deleted while
    // reading waits for its reader.
    CallSlot<void(const std::string&)>(mViewer, "FileChanged", mFolder.Path("long/b.wav"));
    CallSlot<void(const std::string&)>(mViewer, "FileChanged", mFolder.Path("long/a.wav"));
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return mViewer.IsLoaded(); }, 20000));
    ASSERT_EQ(mViewer.GetWaveforms().size(), 1u);
    EXPECT_NEAR(mViewer.GetWaveforms()[0]->GetDuration(), 30.0, 1e-6);
    auto gone = std::make_unique<WaveformViewer>("Gone");
    CallSlot<void(const std::string&)>(*gone, "FileChanged", mFolder.Path("long"));
    gone.reset();
    // Lets messages that may still be queued for the deleted viewer arrive. Nothing is asserted;
    // the check is that the test neither hangs nor crashes.
    RunDispatchLoopFor(20);
}

TEST(WaveformDisplay, Shapes)
{
    // One period runs from t 0 to 1, and the phase is added to t: the sine gives 1 at t 0 with
    // phase 0.25 just as it does at t 0.25 with phase 0. The rows that are not centered equal the
    // centered shape half a period later; the triangle, for instance, starts at 1 instead of -1.
    // The falling ramp goes from 0 down through -0.5 and has already wrapped to +1 at t 0.5. A
    // shape number outside the table gives 0.
    const struct {
        int32_t mShape;
        float mT, mPhase;
        bool mCentered;
        float mValue;
    } cases[] = {
        {WaveformDisplay::kSine, 0.25f, 0.0f, true, 1.0f},
        {WaveformDisplay::kSine, 0.25f, 0.0f, false, -1.0f},
        {WaveformDisplay::kSine, 0.0f, 0.25f, true, 1.0f},
        {WaveformDisplay::kTriangle, 0.0f, 0.0f, true, -1.0f},
        {WaveformDisplay::kTriangle, 0.25f, 0.0f, true, 0.0f},
        {WaveformDisplay::kTriangle, 0.0f, 0.0f, false, 1.0f},
        {WaveformDisplay::kRisingRamp, 0.0f, 0.0f, true, 0.0f},
        {WaveformDisplay::kRisingRamp, 0.25f, 0.0f, true, 0.5f},
        {WaveformDisplay::kRisingRamp, 0.0f, 0.0f, false, -1.0f},
        {WaveformDisplay::kFallingRamp, 0.0f, 0.0f, true, 0.0f},
        {WaveformDisplay::kFallingRamp, 0.25f, 0.0f, true, -0.5f},
        {WaveformDisplay::kFallingRamp, 0.5f, 0.0f, true, 1.0f},
        {WaveformDisplay::kFallingRamp, 0.75f, 0.0f, true, 0.5f},
        {WaveformDisplay::kSquare, 0.25f, 0.0f, true, 1.0f},
        {WaveformDisplay::kSquare, 0.75f, 0.0f, true, -1.0f},
        {WaveformDisplay::kSquare, 0.25f, 0.0f, false, -1.0f},
        {WaveformDisplay::kSquare, 0.25f, 0.5f, true, -1.0f},
        {5, 0.25f, 0.0f, true, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WaveformDisplay::ShapeValue(c.mShape, c.mT, c.mPhase, c.mCentered), c.mValue, 1e-5f)
            << "shape " << c.mShape << " t " << c.mT << " phase " << c.mPhase << " centered " << c.mCentered;
}

TEST(WaveformDisplay, ParametersAndPainting)
{
    TestUIBuilder builder;
    builder.AddContinuous(11, "Lfo_Shape");
    builder.AddContinuous(12, "Lfo_Phase");
    builder.AddContinuous(13, "Lfo_Rate");
    // The title decides what a parameter does, not its name or position. Rate is a title the
    // display has no use for, bound here to show that it is left alone.
    XmlFromString xml(R"(<waveformdisplay x="0" y="0" w="100" h="50" wave-color="ff1abc9c" axis-color="ff3d4a57">
                           <multiple_params param="Lfo_Shape" title="WaveForm"/>
                           <multiple_params param="Lfo_Phase" title="Phase"/>
                           <multiple_params param="Lfo_Rate" title="Rate"/>
                         </waveformdisplay>)");
    std::unique_ptr<WaveformDisplay> display(WaveformDisplay::Create(xml.Root(), "Shape", builder));
    SmartComponent::GetSmartComponentAttribute(xml.Root(), display.get(), builder.GetContext());
    display->UpdateAfterChildrenLoading();
    // 0.2 is nearer to 0.25 than to 0 and still gives the sine, so the value is cut down to its
    // step and not rounded. The sine comes last because a check further down expects it to be
    // still in place.
    const struct {
        float mValue;
        int32_t mShape;
    } shapes[] = {
        {0.25f, WaveformDisplay::kTriangle}, {1.0f, WaveformDisplay::kSquare}, {0.2f, WaveformDisplay::kSine}};
    for (const auto& s : shapes) {
        builder.SetValue(2, 11, s.mValue);
        EXPECT_EQ(display->GetShape(), s.mShape) << s.mValue;
    }
    builder.SetValue(2, 12, 0.5f);
    EXPECT_FLOAT_EQ(display->GetPhase(), 0.5f);
    // Read as a shape, 0.9 would not give the sine, so an unchanged shape shows that this value
    // was not taken for one.
    builder.SetValue(2, 13, 0.9f);
    EXPECT_EQ(display->GetShape(), WaveformDisplay::kSine) << "another name changes nothing";
    // Only ids 11 to 13 are bound, so 99 finds no entry and must do nothing.
    EXPECT_NO_THROW(display->UpdateViewFromModel(99)) << "an id outside the table is ignored";

    // Square at phase 0: +1 (drawn low) on the left half, -1 (high) on the right.
    builder.SetValue(2, 11, 1.0f);
    builder.SetValue(2, 12, 0.0f);
    const juce::Image picture = display->createComponentSnapshot(display->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "waveformdisplay_square");
    const juce::Colour wave(0xff1abc9c);
    // Values grow downwards around the middle line at y 25 with a reach of 20 pixels: 25 + 20 = 45
    // for +1 and 25 - 20 = 5 for -1. The probes at x 25 and 75 keep clear of the jump in the
    // middle.
    EXPECT_TRUE(Near(picture.getPixelAt(25, 45), wave, 8)) << "y 45 for +1";
    EXPECT_TRUE(Near(picture.getPixelAt(75, 5), wave, 8)) << "y 5 for -1";
    EXPECT_TRUE(Near(picture.getPixelAt(10, 25), juce::Colour(0xff3d4a57))) << "the horizontal axis";
    EXPECT_LT(picture.getPixelAt(25, 15).getAlpha(), 0x60) << "above the low half only glow";

    // Two ids with a single name: the lists are matched by position, so the constructor must
    // refuse lengths that differ.
    std::vector<std::string> names{"WaveForm"};
    EXPECT_THROW(WaveformDisplay("Bad", builder.GetContext().mParameterControllerGenerator, {11, 12}, names),
                 std::runtime_error);
}

} // namespace

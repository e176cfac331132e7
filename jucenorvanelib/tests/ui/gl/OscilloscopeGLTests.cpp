// The OpenGL oscilloscope in the view's render pass, on the virtual display's
// software renderer: a sine fed through a publisher shows as an opaque core
// on the trace, a softer near band beside it and a faint glow around it, on
// an untouched background elsewhere.
#include "GLTestKit.h"
#include "ImageProbes.h"
#include "UIDrivers.h"

#include "widgets/Oscilloscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int32_t kSource = 201;
constexpr int32_t kNotes = 202;
const juce::Rectangle<int> kScopeBounds(20, 50, 200, 100);

class GLOscilloscope : public GLView {
  protected:
    void SetUp() override
    {
#if defined(POLYVAULT_SANITIZER_BUILD)
        GTEST_SKIP() << "the OpenGL pass is checked in the normal build only";
#endif
        mTable.AddData(kSource, "Source", 8);
        mTable.AddData(kNotes, "Notes", 8);
        GLView::SetUp();
    }

    void Populate() override
    {
        mScope = new OpenGLOscilloscope("scope", &mGenerator, {kSource, kNotes});
        Adopt(*mView, mScope, kScopeBounds);
        mScope->UpdateAfterChildrenLoading();
    }

    // Two refreshes of a 100 Hz sine at amplitude 0.8.
    void Feed()
    {
        const float notes[2] = {100.0f, 0.0f};
        mTable.SetData(2, kNotes, notes, sizeof(notes));
        const auto bytes = mPublisher.AddressBytes();
        mTable.SetData(2, kSource, bytes.data(), bytes.size());
        std::vector<float> sine(4000);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.8f * std::sin(2.0f * 3.14159265f * 100.0f * static_cast<float>(i) / 44100.0f);
        mPublisher.Push(sine.data(), sine.size());
        for (int k = 0; k < 2; ++k) {
            mClock.Advance(20);
            mScope->timerCallback();
        }
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    FakeSteadyClock mClock;
    SampleSourcePublisher mPublisher{16384, 44100.0f};
    OpenGLOscilloscope* mScope = nullptr;
};

TEST_F(GLOscilloscope, TheTraceGlowsInBandsAroundItsCore)
{
    START_OPENGL_OR_SKIP();
    Feed();
    ASSERT_EQ(mScope->GetTraceUpdates(), 1);
    ASSERT_TRUE(WaitForFrames());
    const juce::Image image = ReadView();
    WriteSnapshot(image, "gl_oscilloscope");
    const juce::Colour background(0xff101418);

    // A quarter period on (column 50) the trace is at 0.8 of the upper half: 10 rows from the top.
    const int x = kScopeBounds.getX() + 50;
    const int traceY = kScopeBounds.getY() + 10;
    int brightest = 0;
    for (int y = traceY - 2; y <= traceY + 2; ++y)
        brightest = std::max(brightest, static_cast<int>(image.getPixelAt(x, y).getGreen()));
    EXPECT_GT(brightest, 150) << "the opaque core";

    // Above the crest, past the near band (half a tenth of the height), the faint glow.
    int glow = 0;
    for (int y = traceY - 9; y <= traceY - 6; ++y)
        glow = std::max(glow, static_cast<int>(image.getPixelAt(x, y).getGreen()));
    EXPECT_GT(glow, background.getGreen() + 4) << "the glow";
    EXPECT_LT(glow, 100) << "faint";
    EXPECT_TRUE(SameRGB(image.getPixelAt(x, kScopeBounds.getBottom() - 10), background, 2)) << "far from the trace";
    EXPECT_TRUE(SameRGB(image.getPixelAt(kScopeBounds.getX() + 150, traceY), background, 2))
        << "above the trough three quarters on";
}

} // namespace

// The gravity screen drawn on the virtual display's software renderer: the
// black toolbox column right of the world, the veil over everything when the
// screen is off, and a scene with bodies and a trail that is not blank.
// Pixels are read back inside render passes.
#include "GLTestKit.h"
#include "GravityModulator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace Norvane::Test;
using namespace Norvane::DovetailV;

constexpr int32_t kFirstId = 100;

class GravityGL : public GLView {
  protected:
    void Populate() override
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 13; ++i) {
            if (i == 2)
                mTable.AddData(kFirstId + i, "command", 28);
            else if (i == 8)
                mTable.AddData(kFirstId + i, "state", 320);
            else
                mTable.AddContinuous(kFirstId + i, "p" + std::to_string(i));
            ids.push_back(static_cast<uint32_t>(kFirstId + i));
        }
        SGravityModulatorAttribute look;
        look.mTrailColour = 0xFF58D0FF;
        look.mPlanetColour = 0xFF7090FF;
        look.mRepellerColour = 0xFFFF9060;
        mModulator = new GravityModulator("gravity", &mGenerator, ids, look);
        Adopt(*mView, mModulator, {0, 0, 240, 105});
        mModulator->stopTimer();
        mModulator->Tick(300.0f);
    }
    void BuildScene()
    {
        GravityStateRecord record;
        record.mPlanets[0] = {0.6f, 0.45f, 0.85f, 0.45f};
        record.mRepellers[0] = {1.45f, 0.55f, 1.65f, 0.55f};
        record.mWalls[0] = {1.0f, 0.15f, 1.15f, 0.1f};
        record.mWormholes[1][0] = {0.25f, 0.2f, 0.25f, 0.28f};
        record.mWormholes[1][1] = {1.85f, 0.8f, 1.9f, 0.72f};
        mTable.SetValue(0, kFirstId + 9, 1.0f);
        auto bytes = record.Encode();
        mTable.SetData(0, kFirstId + 8, bytes.data(), bytes.size());
        mTable.SetValue(0, kFirstId + 10, 1.0f);
        mTable.SetValue(0, kFirstId + 7, 1.0f);
        for (int i = 0; i < 40; ++i) {
            const float t = static_cast<float>(i) / 40.0f;
            mTable.SetValue(0, kFirstId + 0, 0.05f + 0.6f * t);
            mTable.SetValue(0, kFirstId + 1, 0.9f - 0.7f * t * (1.0f - t) * 2.0f);
            mModulator->Tick(20.0f);
        }
        for (int i = 0; i < 20; ++i)
            mModulator->Tick(20.0f);
    }
    // Writes the picture where GRAVITY_SCENE_PNG says, for a look by eye.
    static void SaveIfAsked(const juce::Image& image, const char* suffix)
    {
        if (const char* path = std::getenv("GRAVITY_SCENE_PNG")) {
            juce::File file(juce::String(path) + suffix + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    GravityModulator* mModulator = nullptr;
};

TEST_F(GravityGL, ToolboxColumnIsBlackAndVeilCoversWhenOff)
{
    START_OPENGL_OR_SKIP();
    BuildScene();
    const juce::Image on = ReadView();
    ASSERT_TRUE(on.isValid());
    SaveIfAsked(on, "-on");
    // The toolbox column (from x = 2.01 h) between the spares is black.
    EXPECT_TRUE(SameRGB(on.getPixelAt(228, 2), juce::Colours::black)) << on.getPixelAt(228, 2).toString();
    // The world is not blank: the planet's halo and core are drawn.
    EXPECT_FALSE(SameRGB(on.getPixelAt(60, 47), on.getPixelAt(5, 5), 10));

    mTable.SetValue(0, kFirstId + 11, 0.0f);
    const juce::Image off = ReadView();
    SaveIfAsked(off, "-off");
    // The veil (0xFF222222 at alpha 0.4) over the black column.
    const juce::Colour veiled = juce::Colours::black.interpolatedWith(juce::Colour(0xFF222222), 0.4f);
    EXPECT_TRUE(SameRGB(off.getPixelAt(228, 2), veiled, 4)) << off.getPixelAt(228, 2).toString();
}

// At the size of a real screen the scene scales with the component height:
// the planet's black core and the repeller's light core sit where the world
// coordinates put them, and the spares stay inside the toolbox column.
TEST_F(GravityGL, SceneScalesWithHeight)
{
    mBase->setBounds(0, 0, 720, 330);
    mView->setBounds(0, 0, 720, 330);
    mModulator->setBounds(0, 0, 720, 315);
    START_OPENGL_OR_SKIP();
    BuildScene();
    const juce::Image image = ReadView();
    ASSERT_EQ(image.getWidth(), 720);
    SaveIfAsked(image, "-large");
    const float h = 315.0f;
    EXPECT_TRUE(SameRGB(image.getPixelAt(static_cast<int>(0.6f * h), static_cast<int>(0.45f * h)), juce::Colours::black, 12));
    const juce::Colour repeller = image.getPixelAt(static_cast<int>(1.45f * h), static_cast<int>(0.55f * h));
    EXPECT_GT(repeller.getBrightness(), 0.8f) << repeller.toString();
    // Right of the toolbox spares' column centre the column stays black at the top edge.
    EXPECT_TRUE(SameRGB(image.getPixelAt(static_cast<int>(2.02f * h), 1), juce::Colours::black));
}

} // namespace

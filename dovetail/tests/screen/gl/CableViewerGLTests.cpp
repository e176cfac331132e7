// The cable viewer drawn on the virtual display's software renderer: a
// cable patched from parameters between two jacks covers the panel along its
// path, its plugs are drawn over their jacks, and a cable in the middle of
// its plug-in animation keeps the pass repainting until it settles.
#include "DovetailVUIBuilder.h"
#include "GLCables/GLCableViewer.h"
#include "GLTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace Norvane::Test;
using namespace Norvane::DovetailV;
using Norvane::DovetailV::GLCables::Cable;

// Stands in for the plugin's own builder: it builds the skin below with controllers made over a
// fake parameter table, so a test can set a parameter directly and read back what the viewer
// wrote.
class Builder : public DovetailVUIBuilder {
  public:
    Builder() : DovetailVUIBuilder(nullptr, nullptr, nullptr, 1)
    {
        // The names must match the param attributes in the skin, and the entries its out-target
        // values. Three entries share the range 0 to 1, so None is 0, A is 0.5 and B is 1.
        mTable.AddDiscrete(201, "in1", {"None", "A", "B"});
        mTable.AddDiscrete(202, "in2", {"None", "A", "B"});
        GetContext().mResourcesFolder = std::string(PV_DOVETAIL_MODELS) + "/..";
    }
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, SmartComponent* owner,
                                                                            IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    // Resolves a skin name through the fake table, so "in1" gives 201. A negative result from the
    // table becomes 0xFFFFFFFF, and no name is ever reported as internal.
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        const int32_t id = mTable.FindId(name);
        return id < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(id);
    }

    FakeParameterTable mTable;
    // Holds on to mTable, so it has to stay declared after it: members are constructed in
    // declaration order.
    FakeControllerGenerator mGenerator{mTable};
};

// Outputs in item order: each input's parameter is both its first and its
// second parameter, as on the shipped screen.
const char* const kSkin = R"(<components>
  <cable-viewer title="cv" x="0" y="0" w="720" h="330" nb-inputs="2" nb-outputs="3" none-index="0" bg-color="ff2a3440">
    <multiple_params param="in1"/><multiple_params param="in2"/>
    <stackable_cableinput title="cv In 1" x="90" y="230" w="30" h="30"><multiple_params param="in1"/><multiple_params param="in1"/></stackable_cableinput>
    <stackable_cableinput title="cv In 2" x="300" y="70" w="30" h="30"><multiple_params param="in2"/><multiple_params param="in2"/></stackable_cableinput>
    <stackable_cableoutput title="cv Out 1" x="0" y="0" w="2" h="2" out-target="None" stack-max="0" hide="1"/>
    <stackable_cableoutput title="cv Out 2" x="560" y="90" w="30" h="30" out-target="A" stack-max="4" cable-color="ffe67e22"/>
    <stackable_cableoutput title="cv Out 3" x="560" y="230" w="30" h="30" out-target="B" stack-max="4" cable-color="ff3498db"/>
  </cable-viewer></components>)";

class CableViewerGL : public GLView {
  protected:
    void Populate() override
    {
        mView->setBounds(0, 0, 720, 330);
        mXml = std::make_unique<XmlFromString>(kSkin);
        mBuilder.BuildComponentsNode(mXml->Root(), mView, 0);
        // The cast gives null both when nothing is titled "cv" and when that component has another
        // type. The assertion then leaves Populate before the pointer is used.
        mViewer = dynamic_cast<GLCableViewer*>(mView->GetChildComponent("cv", false, 0));
        ASSERT_NE(mViewer, nullptr);
        // A fixed seed keeps whatever the viewer draws at random the same from run to run.
        mViewer->SeedRandom(3);
        mViewer->InitRenderContext();
    }
    void TearDown() override
    {
        GLView::TearDown();
    }
    // Gives the base and the view the size of the skin's viewer, so that one image pixel is one
    // skin unit. PixelOf relies on this width.
    void Resize()
    {
        mBase->setBounds(0, 0, 720, 330);
        mView->setBounds(0, 0, 720, 330);
    }
    // Writes the picture where CABLE_VIEWER_PNG says, for a look by eye.
    static void SaveIfAsked(const juce::Image& image, const char* suffix)
    {
        if (const char* path = std::getenv("CABLE_VIEWER_PNG")) {
            juce::File file(juce::String(path) + suffix + ".png");
            // A JUCE file stream appends to an existing file, so an earlier picture has to go
            // first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
    // The pixel under a sample of the curve (viewer units times the width).
    static juce::Point<int> PixelOf(const Norvane::DovetailV::GLCables::Vec3& p)
    {
        // Both axes are scaled by the width, not y by the height of 330. A sample at (0.5, 0.25)
        // is pixel (360, 180).
        return {static_cast<int>(p.x * 720.0f), static_cast<int>(p.y * 720.0f)};
    }

    Builder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    GLCableViewer* mViewer = nullptr;
};

TEST_F(CableViewerGL, ACableBetweenTwoJacksCoversThePanelAlongItsPath)
{
    Resize();
    START_OPENGL_OR_SKIP();
    // 1.0 selects B, which patches In 1 to Out 3, and 0.5 selects A, which patches In 2 to Out 2.
    mBuilder.mTable.SetValue(0, 201, 1.0f);
    mBuilder.mTable.SetValue(0, 202, 0.5f);
    ASSERT_EQ(mViewer->GetCables().size(), 2u);
    const juce::Image image = ReadView();
    ASSERT_EQ(image.getWidth(), 720);
    SaveIfAsked(image, "");
    const juce::Colour panel(0xff2a3440);
    // This point lies right of the output jacks, which end at x = 590, so bare background is
    // expected here.
    EXPECT_TRUE(SameRGB(image.getPixelAt(700, 10), panel)) << image.getPixelAt(700, 10).toString();
    for (const auto& cable : mViewer->GetCables()) {
        int covered = 0;
        int samples = 0;
        for (const auto* half : {&cable->mHalfA, &cable->mHalfB})
            for (size_t k = 4; k < half->mSamples.size(); k += 3) {
                // Each half is sampled from its fifth point on, then at every third one: indices
                // 4, 7, 10 and so on. A pixel counts as covered when it differs from the panel
                // colour by more than the tolerance of 6.
                const juce::Point<int> at = PixelOf(half->mSamples[k]);
                ++samples;
                covered += SameRGB(image.getPixelAt(at.x, at.y), panel, 6) ? 0 : 1;
            }
        EXPECT_EQ(covered, samples) << "pixels along the cable show the panel";
    }
    // The plugs stand over their jacks: the jack centres are not panel.
    for (const auto* jack : {static_cast<const juce::Component*>(mViewer->GetInputs()[0]),
                             static_cast<const juce::Component*>(mViewer->GetOutputs()[2])}) {
        // In 1 and Out 3 are the two ends of the first cable, with centres at (105, 245) and (575,
        // 245).
        const juce::Point<int> c = jack->getBounds().getCentre();
        EXPECT_FALSE(SameRGB(image.getPixelAt(c.x, c.y), panel, 6)) << c.toString();
    }
}

TEST_F(CableViewerGL, ADroppedPlugAnimatesUntilItSettles)
{
    Resize();
    START_OPENGL_OR_SKIP();
    auto* input = mViewer->GetInputs()[0];
    // Index 0 is the hidden None jack, so index 1 is Out 2, whose target is A.
    auto* output = mViewer->GetOutputs()[1];
    mViewer->PressOn(input);
    const juce::Point<float> target = output->getBounds().getCentre().toFloat();
    mViewer->DragTo(target);
    const juce::Image dragging = ReadView();
    SaveIfAsked(dragging, "-dragging");
    mViewer->ReleaseAt(target);
    // Releasing on Out 2 writes A to in1, the middle of three entries, hence 0.5.
    EXPECT_EQ(mBuilder.mTable.Find(201)->mValue, 0.5f);
    ASSERT_EQ(mViewer->GetCables().size(), 1u);
    // The reference is used until the plug has settled, so the viewer must keep this same cable
    // object throughout the animation.
    const Cable& cable = *mViewer->GetCables()[0];
    EXPECT_TRUE(cable.mEndB.IsAnimating());
    // The pass repaints by itself while the plug moves.
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !cable.mEndB.IsAnimating(); }, 5000));
    // The settled plug rests at a tilt of 10, not at zero.
    EXPECT_NEAR(cable.mEndB.mTilt, 10.0f, 1e-4f);
    const juce::Image settled = ReadView();
    SaveIfAsked(settled, "-settled");
    const juce::Point<int> c = output->getBounds().getCentre();
    EXPECT_FALSE(SameRGB(settled.getPixelAt(c.x, c.y), juce::Colour(0xff2a3440), 6));
}

} // namespace

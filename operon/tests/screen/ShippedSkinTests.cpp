// The FM screen's skin as the bundle ships it ("Operon Zorv_gui.xml" with the
// envelope shapes under "fmshapes/Factory" of the same resources), built
// through the screen's element hooks over the parameters it binds: every
// element and shape is there, nothing lies outside the screen or over
// another part, each factory shape loads into an envelope with the points it
// holds, and the screen renders (PNG beside the test program).
#include "OperonSkinFixture.h"

#include "LevelScalingDisplay.h"
#include "MsegPresetBrowser.h"
#include "OperonDadsr.h"
#include "OperonMultiSegmentEnvelope.h"
#include "SyncedOperonMultiSegmentEnvelope.h"

#include "Resources.h"

#include <filesystem>

namespace {

using namespace Norvane::Test;
using Norvane::Operon::MsegPresetBrowser;
using Norvane::Operon::OperonMultiSegmentEnvelope;

// Ends in a slash because file names are appended to it directly.
const std::string kResources = std::string(PV_OPERON_RESOURCES) + "/";

// Makes consecutive number labels: Indices(8) gives "1" to "8" and Indices(125, 4) gives "4" to
// "128".
std::vector<std::string> Indices(int count, int first = 1)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::to_string(first + i));
    return items;
}

// Supplies the parameters the shipped skin refers to by name. A name that differs here from the
// one in the skin leaves that element without its parameter.
class ShippedFmSkinTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        // Running ids start well above the fixed ones declared at the end of the class, so the two
        // ranges cannot collide.
        int32_t id = 1000;
        // X holds each point's distance from the one before it, not its position, which is why the
        // values need not rise. The first seven add up to 0.94, so the envelope ends inside the 0
        // to 1 range.
        const float x[8] = {0.0f, 0.06f, 0.14f, 0.2f, 0.16f, 0.18f, 0.2f, 0.0f};
        const float y[8] = {0.0f, 1.0f, 0.7f, 0.75f, 0.55f, 0.55f, 0.0f, 0.0f};
        // Only operators 1 and 3 have an envelope editor in this skin.
        for (const int op : {1, 3}) {
            const std::string prefix = "Op" + std::to_string(op) + " Env ";
            for (int i = 0; i < 8; ++i) {
                mBuilder->AddContinuous(id++, prefix + "X" + std::to_string(i), x[i]);
                mBuilder->AddContinuous(id++, prefix + "Y" + std::to_string(i), y[i]);
            }
            // A discrete value is index / (items - 1). 6 / 7 is therefore index 6, which means
            // seven points; the eighth X and Y pair is spare.
            mBuilder->AddDiscrete(op == 1 ? kCount1 : kCount3, prefix + "Point Count", Indices(8), 6.0f / 7.0f);
            // 2 / 7 is index 2, so the third point takes all three roles at the start.
            for (const char* role : {"Edited Point", "Sustain Point", "Loop Start"})
                mBuilder->AddDiscrete(id++, prefix + role, Indices(8), 2.0f / 7.0f);
            // On for operator 1 and off for operator 3, so the screen is built with both states.
            mBuilder->AddDiscrete(id++, prefix + "Display Sust Point", {"Off", "On"}, op == 1 ? 1.0f : 0.0f);
            mBuilder->AddContinuous(id++, prefix + "Edited Rate");
        }
        mBuilder->AddDiscrete(id++, "Op1 Env Bipolar Mode", {"Unipolar", "Bipolar"});
        // 44 / 124 is index 44. As the labels start at 4, this is a grid of 48 steps.
        mBuilder->AddDiscrete(id++, "Op3 Env Grid Length", Indices(125, 4), 44.0f / 124.0f);
        // The labels are not in numeric order, so the index decides: 2 / 7 picks the third, "16".
        mBuilder->AddDiscrete(id++, "Op3 Env Grid Resolution", {"32", "24", "16", "12", "8", "6", "4", "20"},
                              2.0f / 7.0f);
        mBuilder->AddDiscrete(id++, "Op3 Env Last Point In Grid", Indices(8));
        for (int op = 1; op <= 3; ++op) {
            const std::string prefix = "Op" + std::to_string(op) + " ";
            // Gives each operator its own break note: operator 1 gets 2 / 6, which is "C3",
            // operator 2 gets "C4" and operator 3 gets "C5".
            mBuilder->AddDiscrete(id++, prefix + "Break Note", {"C1", "C2", "C3", "C4", "C5", "C6", "C7"},
                                  static_cast<float>(op + 1) / 6.0f);
            mBuilder->AddDiscrete(id++, prefix + "Left Curve", {"-Lin", "-Exp", "+Exp", "+Lin"}, 1.0f / 3.0f);
            mBuilder->AddDiscrete(id++, prefix + "Right Curve", {"-Lin", "-Exp", "+Exp", "+Lin"}, 2.0f / 3.0f);
        }
        const float dadsr[] = {0.01f, 1.0f, 0.06f, 0.55f, 0.1f, 0.0f, 0.0f};
        int k = 0;
        // Takes its defaults from dadsr by position, so the two lists must keep the same order and
        // length.
        for (const char* role : {"attack", "peak", "decay", "sustain", "release", "delay", "edited_point"})
            mBuilder->AddContinuous(id++, role, dadsr[k++]);
        mBuilder->AddContinuous(id++, "Output Level", 0.55f);
        // With three items 0.5 is index 1, "Op 1", and 1.0 is index 2, "Op 3". The shape test
        // relies on these two values.
        mBuilder->AddDiscrete(kTarget, "Shape Target", {"None", "Op 1", "Op 3"}, 0.5f);
    }
    // Deletes the fmshapes folder from the product data so that nothing one test leaves there
    // reaches the next. The error_code overload keeps a failed removal from throwing.
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(Norvane::Resources::GetInstance().GetProductDataFolder() + "fmshapes", ignored);
        OperonSkin::TearDown();
    }
    bool BuildShipped() { return mBuilder->BuildUI(kResources + "Operon Zorv_gui.xml", "", true); }
    // Plays a full click on a component without a real pointer: hover is forced first, then the
    // press carries the left button and the release carries none. The hover stays forced
    // afterwards.
    static void Click(UI::SmartComponent& button)
    {
        button.SetForceHover(true);
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        button.mouseDown(MakeMouseEvent(button, {2, 2}, left));
        button.mouseUp(MakeMouseEvent(button, {2, 2}));
    }

    // Fixed because the tests read or write these parameters by id; the others are reached only by
    // name.
    static constexpr int32_t kCount1 = 1, kCount3 = 3, kTarget = 5;
    ScopedResourcesFolder mResourcesScope{kResources};
};

TEST_F(ShippedFmSkinTest, TheShippedScreenBuildsWithEveryPartInPlace)
{
    ASSERT_TRUE(BuildShipped()) << mBuilder->GetErrorText();
    for (const char* name : {"Operon Env1", "Operon Env3"})
        EXPECT_NE(Component<OperonMultiSegmentEnvelope>(name), nullptr) << name;
    // The loop above accepts any envelope of the base type, so this line adds that operator 3's is
    // the tempo-synced one.
    EXPECT_NE(Component<Norvane::Operon::SyncedOperonMultiSegmentEnvelope>("Operon Env3"), nullptr);
    EXPECT_NE(Component<Norvane::Operon::OperonDadsr>("Operon Dadsr"), nullptr);
    for (const char* name : {"Operon Scaling 1", "Operon Scaling 2", "Operon Scaling 3"})
        EXPECT_NE(Component<Norvane::Operon::OperonOriginalLevelScaling>(name), nullptr) << name;
    EXPECT_NE(Component<Norvane::Operon::OperonVuMeter>("Operon Meter"), nullptr);
    auto* strip = Component<MsegPresetBrowser>("Operon Shapes");
    // Stops here on null, because the strip is dereferenced next.
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetPresetButtonCount(), 6u);

    // Only the screen's direct children are compared; parts nested inside them are not looked at.
    UI::SmartComponent* screen = mBuilder->GetRootView();
    ASSERT_NE(screen, nullptr);
    const unsigned count = screen->GetChildComponentCount();
    for (unsigned i = 0; i < count; ++i) {
        UI::SmartComponent* child = screen->GetChildComponentAt(i);
        EXPECT_TRUE(screen->getLocalBounds().contains(child->getBounds())) << child->getName();
        // The popup may lie over other parts, so it is left out of the overlap check on both sides
        // of a pair. It has already been checked for lying inside the screen.
        if (child->getName() == "MessagePopup")
            continue;
        for (unsigned j = i + 1; j < count; ++j)
            if (screen->GetChildComponentAt(j)->getName() != "MessagePopup")
                EXPECT_FALSE(child->getBounds().intersects(screen->GetChildComponentAt(j)->getBounds()))
                    << child->getName() << " overlaps " << screen->GetChildComponentAt(j)->getName();
        // Labels are recognised by the end of their name. The text is measured in the label's own
        // font, so a longer caption or a larger font fails here when it no longer fits the width.
        if (child->getName().endsWith("Label")) {
            EXPECT_LE(child->GetFont().getStringWidthFloat(child->GetText()), static_cast<float>(child->getWidth()))
                << child->getName();
        }
    }
    const juce::Image image = screen->createComponentSnapshot(screen->getLocalBounds(), true, 1.0f);
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_shipped_screen.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// Loads the shapes by clicking as a user would, then looks at both the parameter and the editor,
// so a shape that reaches only one of them is noticed.
TEST_F(ShippedFmSkinTest, EveryFactoryShapeLoadsIntoEitherEnvelope)
{
    ASSERT_TRUE(BuildShipped()) << mBuilder->GetErrorText();
    auto* strip = Component<MsegPresetBrowser>("Operon Shapes");
    ASSERT_NE(strip, nullptr);
    // The point count each shape holds, in the strip's order.
    const int points[] = {4, 4, 4, 6, 3, 8};
    // Each row joins a target value to the envelope it selects and to the id of that envelope's
    // point count.
    for (const auto& [target, envelope, countId] :
         {std::tuple<float, const char*, int32_t>{0.5f, "Operon Env1", kCount1}, {1.0f, "Operon Env3", kCount3}}) {
        // The target has to be set before any shape is clicked, since it decides which envelope
        // receives the shape.
        mBuilder->SetValue(0, kTarget, target);
        auto* editor = Component<OperonMultiSegmentEnvelope>(envelope);
        ASSERT_NE(editor, nullptr);
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::string(envelope) + " shape " + std::to_string(i + 1));
            // The strip shows only some of its buttons at once. Going through them in order, one
            // forward click is enough to reveal the next, provided the strip starts at its
            // beginning; that is why it is scrolled back after each envelope.
            if (!strip->GetPresetButton(i)->isVisible())
                Click(*strip->GetScrollButton(true));
            Click(*strip->GetPresetButton(i));
            // The parameter stores the count as an index from 0 to 7: a shape of 6 points gives 5
            // / 7, about 0.714.
            EXPECT_NEAR(Value(countId), static_cast<float>(points[i] - 1) / 7.0f, 1e-5f);
            EXPECT_EQ(editor->GetPointCount(), points[i]);
        }
        // Checked once per envelope, after all six loads, so a popup still open from any of them
        // is caught.
        EXPECT_FALSE(mBuilder->FindComponent("MessagePopup")->isVisible());
        // Back to the first shapes.
        while (strip->GetScrollButton(false)->isEnabled())
            Click(*strip->GetScrollButton(false));
    }
}

} // namespace

// The step sequencer on a built skin over fake parameters: the length shading
// and the playing step's trail, the draw, line and erase tools through the
// step sliders' own mouse handlers, the tool slot, links and accents, the
// erase and random slots, the creation errors, and the painted row kept as a
// snapshot with probe pixels.
#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/Slider.h"
#include "widgets/StepSequencer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int kSteps = 16;
constexpr int32_t kLengthId = 300;
constexpr int32_t kCurrentId = 301;
constexpr int32_t kLinkId = 302;
constexpr int32_t kAccentId = kLinkId + kSteps;
constexpr int32_t kStepId = 400;
// Steps 18 pixels wide, 20 apart, 100 high.
constexpr int kPitch = 20;
const juce::Colour kGroup(0xff22303c);
const juce::Colour kStepColour(0xff3fc1c9);
const juce::Colour kInactive(0xc0101418);
const juce::Colour kCurrent(0xfff5b041);
const juce::Colour kAccent(0xffe74c3c);

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// An event at position whose press was at down, both relative to the component.
juce::MouseEvent DragEvent(juce::Component& component, juce::Point<int> down, juce::Point<int> position,
                           juce::ModifierKeys mods)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, down.toFloat(), now, 1,
                            true);
}

class StepSequencerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        AddParameters();
    }
    void AddParameters()
    {
        mBuilder->AddContinuous(kLengthId, "Seq_Length", 0.0f);
        mBuilder->AddContinuous(kCurrentId, "Seq_Current", 0.0f);
        for (int i = 0; i < kSteps; ++i) {
            mBuilder->AddContinuous(kLinkId + i, "Seq_Link" + std::to_string(i + 1));
            mBuilder->AddContinuous(kAccentId + i, "Seq_Accent" + std::to_string(i + 1));
            mBuilder->AddContinuous(kStepId + i, "Seq_Step" + std::to_string(i + 1), 0.25f);
        }
    }
    void TearDown() override
    {
        mBuilder.reset();
        StopGuiFramework();
    }

    // links and accents: how many of each flag the parameter list gives.
    StepSequencer* Build(const std::string& attributes, int links = kSteps, int accents = kSteps, int sliders = kSteps)
    {
        std::string children = "<multiple_params param=\"Seq_Length\"/><multiple_params param=\"Seq_Current\"/>";
        for (int i = 1; i <= links; ++i)
            children += "<multiple_params param=\"Seq_Link" + std::to_string(i) + "\"/>";
        for (int i = 1; i <= accents; ++i)
            children += "<multiple_params param=\"Seq_Accent" + std::to_string(i) + "\"/>";
        for (int i = 0; i < sliders; ++i)
            children += "<fader title=\"Step" + std::to_string(i) + "\" x=\"" + std::to_string(i * kPitch) +
                        "\" y=\"0\" w=\"18\" h=\"100\" style=\"kVerticalBar\" param=\"Seq_Step" +
                        std::to_string(i + 1) + "\" bg-color=\"ff22303c\" fg-color=\"ff3fc1c9\" disable-color=\"c0101418\"/>";
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="340" h="120" bg-color="ff161b21">
  <step-sequencer title="Seq" x="10" y="10" w="320" h="100" max-step="16" min-step="4" current-color="fff5b041"
                  accent-color="ffe74c3c" axis-color="ff5dade2" )" +
                                 attributes + ">" + children + R"(</step-sequencer>
</components></rootnode>)";
        mLastError.clear();
        if (!mBuilder->BuildUI(mFolder.Write("seq_gui.xml", skin), "", true)) {
            mLastError = mBuilder->GetErrorText();
            return nullptr;
        }
        return dynamic_cast<StepSequencer*>(mBuilder->FindComponent("Seq"));
    }
    Slider* StepSlider(int i) { return dynamic_cast<Slider*>(mBuilder->FindComponent("Step" + std::to_string(i))); }
    float StepValue(int i) { return mBuilder->Find(kStepId + i)->mValue; }

    // A press on the slider under the first point, drags through the others
    // (all in sequencer coordinates), and the release, through the slider.
    void Stroke(StepSequencer& sequencer, const std::vector<juce::Point<int>>& points, juce::ModifierKeys mods)
    {
        const int step = sequencer.StepAtX(points.front().x);
        Slider* slider = StepSlider(step);
        const juce::Point<int> origin = slider->getPosition();
        const juce::Point<int> down = points.front() - origin;
        slider->mouseDown(DragEvent(*slider, down, down, mods));
        for (size_t i = 1; i < points.size(); ++i)
            slider->mouseDrag(DragEvent(*slider, down, points[i] - origin, mods));
        slider->mouseUp(DragEvent(*slider, down, points.back() - origin, mods));
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    std::string mLastError;
};

TEST_F(StepSequencerTest, LengthShadingTrailAndSnapshot)
{
    mBuilder->Find(kCurrentId)->mValue = 2.5f / kSteps;
    mBuilder->Find(kAccentId + 6)->mValue = 1.0f;
    StepSequencer* sequencer = Build("");
    ASSERT_NE(sequencer, nullptr) << mLastError;
    // Length 0 with min-step 4: four steps play, steps 4 to 15 are shaded.
    EXPECT_EQ(sequencer->GetLength(), 4);
    EXPECT_EQ(sequencer->GetShadedArea(), juce::Rectangle<int>(4 * kPitch, 0, 11 * kPitch + 18, 100));
    EXPECT_EQ(sequencer->GetInactiveColour(), kInactive);
    // The playing step's trail starts at the left edge below step 5, else five widths before its right edge.
    EXPECT_EQ(sequencer->GetCurrentStep(), 2);
    EXPECT_EQ(sequencer->GetTrailSpan(), juce::Range<int>(0, 2 * kPitch + 18));
    EXPECT_EQ(StepSlider(2)->mForegroundColour, kCurrent);
    EXPECT_EQ(StepSlider(6)->mForegroundColour, kAccent);
    EXPECT_EQ(StepSlider(5)->mForegroundColour, kStepColour);

    const juce::Image shot = sequencer->CreateSnapshot();
    WriteSnapshot(shot, "step_sequencer_length4");
    // Step 10's bar (value 0.25) under the inactive shade; step 1's bar plain; the gap between groups.
    const juce::Colour shadedBar = kStepColour.overlaidWith(kInactive);
    EXPECT_TRUE(Near(shot.getPixelAt(10 * kPitch + 9, 90), shadedBar, 10)) << "shaded bar";
    EXPECT_TRUE(Near(shot.getPixelAt(1 * kPitch + 9, 90), kStepColour, 40)) << "bar of a playing step (under the trail)";
    EXPECT_TRUE(Near(shot.getPixelAt(6 * kPitch + 9, 90), kAccent.overlaidWith(kInactive), 10)) << "accented, shaded";
    EXPECT_TRUE(Near(shot.getPixelAt(3 * kPitch + 19, 20), juce::Colour(0xff161b21), 4) ||
                shot.getPixelAt(3 * kPitch + 19, 20).getAlpha() == 0)
        << "the gap between two steps stays unpainted";
    // The axis across the middle.
    EXPECT_TRUE(Near(shot.getPixelAt(1 * kPitch + 9, 50), juce::Colour(0xff5dade2), 60)) << "axis";

    // Length at 1: nothing shaded; step 9 playing: the trail covers steps 5 to 9.
    mBuilder->SetValue(2, kLengthId, 1.0f);
    mBuilder->SetValue(2, kCurrentId, 9.5f / kSteps);
    EXPECT_EQ(sequencer->GetLength(), kSteps);
    EXPECT_TRUE(sequencer->GetShadedArea().isEmpty());
    EXPECT_EQ(sequencer->GetTrailSpan(), juce::Range<int>(9 * kPitch + 18 - 5 * 18, 9 * kPitch + 18));
    // Halves of the length round away from zero: 0.5 x 12 + 4 = 10, 0.54 x 12 + 4 = 10.48 -> 10, 0.55 -> 10.6 -> 11.
    for (const auto& [value, length] : std::vector<std::pair<float, int>>{{0.5f, 10}, {0.54f, 10}, {0.55f, 11}}) {
        mBuilder->SetValue(2, kLengthId, value);
        EXPECT_EQ(sequencer->GetLength(), length) << value;
    }
    WriteSnapshot(sequencer->CreateSnapshot(), "step_sequencer_full");
}

TEST_F(StepSequencerTest, Tools)
{
    StepSequencer* sequencer = Build("");
    ASSERT_NE(sequencer, nullptr) << mLastError;
    // Draw: each step crossed takes the height under the pointer.
    Stroke(*sequencer, {{5, 20}, {25, 40}, {45, 60}}, kLeft);
    EXPECT_NEAR(StepValue(0), 0.8f, 0.011f);
    EXPECT_NEAR(StepValue(1), 0.6f, 0.011f);
    EXPECT_NEAR(StepValue(2), 0.4f, 0.011f);

    // Line: from step 3 near the top to step 7 at the bottom, falling evenly.
    ASSERT_TRUE(CallSlot<void(int)>(*sequencer, "SelectCurrentTool", 1));
    Stroke(*sequencer, {{3 * kPitch + 5, 2}, {5 * kPitch + 5, 50}, {7 * kPitch + 5, 100}}, kLeft);
    for (int k = 3; k <= 7; ++k)
        EXPECT_NEAR(StepValue(k), 0.98f * static_cast<float>(7 - k) / 4.0f, 0.011f) << k;
    EXPECT_NEAR(StepValue(8), 0.25f, 1e-6f) << "beyond the line";

    // "SelectCurrentTool" outside 0 to 2 changes nothing.
    for (const int tool : {3, -1}) {
        ASSERT_TRUE(CallSlot<void(int)>(*sequencer, "SelectCurrentTool", tool));
        EXPECT_EQ(sequencer->GetTool(), StepSequencer::kLine) << tool;
        EXPECT_EQ(sequencer->GetSelectedTool(), StepSequencer::kLine) << tool;
    }
    // With the line tool the right button does not switch to erase.
    Stroke(*sequencer, {{10 * kPitch + 5, 0}, {12 * kPitch + 5, 100}}, kRight);
    EXPECT_NEAR(StepValue(10), 1.0f, 0.011f);
    EXPECT_NEAR(StepValue(11), 0.5f, 0.011f);
    EXPECT_NEAR(StepValue(12), 0.0f, 0.011f);

    // Draw tool and the right button: every step crossed is erased, then the tool is draw again.
    ASSERT_TRUE(CallSlot<void(int)>(*sequencer, "SelectCurrentTool", 0));
    Stroke(*sequencer, {{10 * kPitch + 5, 0}, {11 * kPitch + 5, 10}, {12 * kPitch + 5, 90}}, kRight);
    for (int k = 10; k <= 12; ++k)
        EXPECT_FLOAT_EQ(StepValue(k), 0.5f) << k;
    EXPECT_EQ(sequencer->GetTool(), StepSequencer::kDraw);
    // The explicit erase tool with the left button.
    ASSERT_TRUE(CallSlot<void(int)>(*sequencer, "SelectCurrentTool", 2));
    Stroke(*sequencer, {{5, 10}}, kLeft);
    EXPECT_FLOAT_EQ(StepValue(0), 0.5f);

    // The slots over every step.
    ASSERT_TRUE(CallSlot<void()>(*sequencer, "Randomize"));
    int changed = 0;
    for (int k = 0; k < kSteps; ++k) {
        EXPECT_GE(StepValue(k), 0.0f);
        EXPECT_LE(StepValue(k), 1.0f);
        changed += StepValue(k) != 0.5f ? 1 : 0;
    }
    EXPECT_GT(changed, 8);
    ASSERT_TRUE(CallSlot<void()>(*sequencer, "EraseAll"));
    for (int k = 0; k < kSteps; ++k)
        EXPECT_FLOAT_EQ(StepValue(k), 0.5f) << k;
    // The sliders' own drags no longer move them.
    EXPECT_TRUE(StepSlider(0)->IsDragDisabled());
}

TEST_F(StepSequencerTest, LinksAndAccents)
{
    StepSequencer* sequencer = Build("");
    ASSERT_NE(sequencer, nullptr) << mLastError;
    // A link on step 5 widens it to step 6; on the last step nothing changes.
    mBuilder->SetValue(2, kLinkId + 5, 1.0f);
    mBuilder->SetValue(2, kLinkId + 15, 1.0f);
    EXPECT_EQ(StepSlider(5)->getWidth(), kPitch);
    EXPECT_EQ(StepSlider(15)->getWidth(), 18);
    EXPECT_EQ(StepSlider(4)->getWidth(), 18);
    mBuilder->SetValue(2, kLinkId + 5, 0.0f);
    EXPECT_EQ(StepSlider(5)->getWidth(), 18) << "the recorded width back";
    // The playing step wins over an accent.
    mBuilder->SetValue(2, kAccentId + 3, 1.0f);
    mBuilder->SetValue(2, kCurrentId, 3.5f / kSteps);
    EXPECT_EQ(StepSlider(3)->mForegroundColour, kCurrent);
    mBuilder->SetValue(2, kCurrentId, 0.0f);
    EXPECT_EQ(StepSlider(3)->mForegroundColour, kAccent);
}

TEST_F(StepSequencerTest, AccentsOffAndErrors)
{
    // Without accents no accent id is read and the accent colour never shows.
    StepSequencer* sequencer = Build("accent=\"0\"", kSteps, 0);
    ASSERT_NE(sequencer, nullptr) << mLastError;
    mBuilder->SetValue(2, kAccentId + 7, 1.0f);
    EXPECT_EQ(StepSlider(7)->mForegroundColour, kStepColour);

    struct Case {
        std::string mAttributes;
        int mLinks, mAccents, mSliders;
        std::string mMessage;
    };
    const std::vector<Case> cases = {
        {"", kSteps, kSteps, 15, "Incompatible number of steps and sliders in sequencer"},
        {"", kSteps, 3, kSteps, "StepSequencer Seq: 21 parameters given, 34 needed"},
        {"link=\"yes\"", kSteps, kSteps, kSteps, "link"},
    };
    for (const Case& c : cases) {
        mBuilder = std::make_unique<SkinTestBuilder>();
        AddParameters();
        EXPECT_EQ(Build(c.mAttributes, c.mLinks, c.mAccents, c.mSliders), nullptr);
        EXPECT_NE(mLastError.find(c.mMessage), std::string::npos) << mLastError;
    }
    StepSequencerAttribute attributes;
    attributes.mMaxStep = 1;
    EXPECT_EQ(ThrownMessage([&] { StepSequencer("One", attributes, mBuilder.get(), {kLengthId, kCurrentId}); }),
              "Invalid number of steps, must be at least 2");
}

} // namespace

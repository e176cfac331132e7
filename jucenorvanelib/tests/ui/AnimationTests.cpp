// Animations on built skins, stepped by calling their timers: the fades of
// shows and hides with their signals and refusals, the first request, the
// trigger signal, the button types, the step images and the snapshot mode.
#include "FixturePictures.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/Animation.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The animation text goes in unescaped, so it must be one complete element. Panel is 40 by 20,
// which puts the pixel (20, 10) probed below at its centre, and its background differs from the
// three step colours, so a probe can tell frame from component.
std::string Skin(const std::string& animation)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="300" h="200">
    <smartcomponent title="Panel" x="10" y="10" w="40" h="20" bg-color="ff1abc9c"/>
    <button title="Switch" x="100" y="10" w="40" h="20"/>
  </components>
  <actions>)" +
           animation +
           R"(</actions>
</rootnode>)";
}

// Entry i is the colour of the file numbered i + 1: a forward run opens with entry 0, a reversed
// one with entry 2.
const juce::Colour kStepColours[] = {juce::Colour(0xffc0392b), juce::Colour(0xff27ae60), juce::Colour(0xff2980b9)};

// The tests build a skin around one animation, ask for a change through the component and then
// fire the timer by hand, so no real time has to pass. Signal names collect in mSignals in the
// order they arrive.
class AnimationTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        for (int i = 0; i < 3; ++i)
            mPictures.WritePng("anim/step" + std::to_string(i + 1) + ".png", 8, 8, kStepColours[i]);
    }
    void TearDown() override
    {
        // The skin's components and timers go first, while the framework still runs.
        mBuilder.reset();
        NorvaneImageManager::GetInstance().ClearCache();
        StopGuiFramework();
    }
    // Returns null after recording a failure, so callers assert on the result before they use it.
    // A second call in one test replaces the skin and empties mSignals; pointers from the first
    // build are dead then and must be fetched again.
    Animation* Build(const std::string& attributes, const std::string& component = "Panel")
    {
        mBuilder = std::make_unique<SkinTestBuilder>();
        mSignals.clear();
        const std::string skin = Skin("<animation title=\"Anim\" component=\"" + component + "\" " + attributes + "/>");
        if (!mBuilder->BuildUI(mFolder.Write("anim_gui.xml", skin), "", true)) {
            ADD_FAILURE() << mBuilder->GetErrorText();
            return nullptr;
        }
        auto* animation = dynamic_cast<Animation*>(mBuilder->FindAction("Anim"));
        // The names are string literals, so the callbacks may keep the pointers after the loop.
        // The cast needs the exact type Signal<void()>*; boost::any_cast throws on another.
        for (const char* name : {"AnimationStarted", "AnimationEnded", "AnimationLastStep"}) {
            TypedEntry entry;
            EXPECT_TRUE(animation->GetSignal(name, entry));
            boost::any_cast<Signal<void()>*>(entry.mContent)->connect([this, name] { mSignals.push_back(name); });
        }
        return animation;
    }
    SmartComponent* Panel() { return mBuilder->FindComponent("Panel"); }

    // Declared before mResources, whose initialiser reads its root. mSignals, declared last, would
    // be destroyed before mBuilder, but TearDown has dropped the builder by then, so no callback
    // writes to a dead vector.
    PictureTree mPictures{"anim_pictures"};
    ScopedResourcesFolder mResources{mPictures.Root()};
    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    std::vector<std::string> mSignals;
};

TEST_F(AnimationTest, AShowFadesInFromTheFirstStepAndEndsOneIntervalAfterTheLast)
{
    // Ten steps have nine gaps, so the interval is 900 / 9 = 100 ms. The start already shows step
    // one; nine ticks reach step ten and a tenth ends the run, 1000 ms in all.
    Animation* animation = Build(R"(time-ms="900" nb-step="10" type="show" alpha-fading="1")");
    ASSERT_NE(animation, nullptr);
    SmartComponent* panel = Panel();
    // The first request is not animated.
    panel->setVisible(false);
    // The hide took effect at once and used up the unanimated first request, so the show below
    // fades.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(mSignals.empty());

    panel->setVisible(true);
    EXPECT_TRUE(panel->isVisible()) << "visible at once";
    EXPECT_FLOAT_EQ(panel->getAlpha(), 0.0f);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"AnimationStarted"}));
    EXPECT_EQ(animation->getTimerInterval(), 100);
    for (int tick = 1; tick < 9; ++tick)
        ASSERT_TRUE(FireTimer(*animation));
    EXPECT_LT(panel->getAlpha(), 1.0f);
    ASSERT_TRUE(FireTimer(*animation));
    EXPECT_FLOAT_EQ(panel->getAlpha(), 1.0f) << "the tenth step";
    EXPECT_EQ(mSignals.back(), "AnimationLastStep");
    ASSERT_TRUE(FireTimer(*animation));
    EXPECT_EQ(mSignals.back(), "AnimationEnded");
    EXPECT_EQ(animation->GetStep(), -1);
    EXPECT_FALSE(animation->isTimerRunning());
    EXPECT_TRUE(panel->isVisible());
    // Asked again for what it already shows: refused.
    panel->setVisible(true);
    // Started, last step and ended: the refused request adds no fourth signal.
    EXPECT_EQ(mSignals.size(), 3u);
}

TEST_F(AnimationTest, AHideKeepsTheComponentUntilTheFadeOutEndsAndRefusesASecondHide)
{
    Animation* animation = Build(R"(time-ms="300" nb-step="4" type="hide" alpha-fading="1" easing="InQuad")");
    ASSERT_NE(animation, nullptr);
    SmartComponent* panel = Panel();
    // Uses up the first request; without it the hide below would happen at once.
    panel->setVisible(true);
    panel->setVisible(false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FLOAT_EQ(panel->getAlpha(), 1.0f);
    panel->setVisible(false);
    EXPECT_EQ(animation->GetStep(), 1) << "the second hide did not restart";
    ASSERT_TRUE(FireTimer(*animation));
    // The curve is applied to the interpolated alpha: InQuad of 2/3.
    EXPECT_NEAR(panel->getAlpha(), 4.0f / 9.0f, 0.01f);
    // The four steps carry alpha 1, 2/3, 1/3 and 0 before the curve. These two ticks reach the
    // fourth step, where the component is transparent yet still counts as visible; the tick after
    // them hides it.
    ASSERT_TRUE(FireTimer(*animation));
    ASSERT_TRUE(FireTimer(*animation));
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(FireTimer(*animation));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(mSignals.back(), "AnimationEnded");

    // A show on a hide animation happens at once, without animation, also
    // during a fade-out, which then ends opaque.
    panel->setVisible(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(animation->GetStep(), -1);
    panel->setVisible(false);
    ASSERT_TRUE(FireTimer(*animation));
    EXPECT_LT(panel->getAlpha(), 1.0f);
    panel->setVisible(true);
    EXPECT_FLOAT_EQ(panel->getAlpha(), 1.0f);
    EXPECT_EQ(animation->GetStep(), -1);
    EXPECT_FALSE(animation->isTimerRunning());
}

TEST_F(AnimationTest, FirstRequestAndTriggerSignal)
{
    Animation* animation = Build(R"(time-ms="100" nb-step="2" type="hide" alpha-fading="1" )"
                                 R"(trig-even-on-first-time="1")");
    ASSERT_NE(animation, nullptr);
    Panel()->setVisible(false);
    EXPECT_TRUE(Panel()->isVisible()) << "the first request is animated";
    EXPECT_EQ(mSignals, (std::vector<std::string>{"AnimationStarted"}));

    animation = Build(R"(time-ms="100" nb-step="2" type="hide" trig-on-signal="1")");
    ASSERT_NE(animation, nullptr);
    // Uses up the first request, since this skin does not ask for it to be animated.
    Panel()->setVisible(true);
    Panel()->setVisible(false);
    EXPECT_TRUE(Panel()->isVisible()) << "waits for the trigger";
    EXPECT_TRUE(mSignals.empty());
    SlotOf<void()>(*animation, "TrigAnimation")();
    EXPECT_EQ(mSignals, (std::vector<std::string>{"AnimationStarted"}));
    EXPECT_TRUE(Panel()->isVisible());
    // Two steps have one gap: the first tick reaches the last step, the second ends the run and
    // carries out the hide that has been waiting since the request.
    ASSERT_TRUE(FireTimer(*animation));
    ASSERT_TRUE(FireTimer(*animation));
    EXPECT_EQ(mSignals.back(), "AnimationEnded");
    EXPECT_FALSE(Panel()->isVisible());
}

TEST_F(AnimationTest, OnTypeRunsWhenTheButtonIsSwitchedOn)
{
    // A run of three steps starts at step one, so two ticks reach step three and the third ends
    // the run, which sets the step to -1.
    Animation* animation = Build(R"(time-ms="100" nb-step="3" type="on" alpha-fading="1")", "Switch");
    ASSERT_NE(animation, nullptr);
    auto* button = dynamic_cast<Button*>(mBuilder->FindComponent("Switch"));
    button->SetToggleState(true);
    EXPECT_EQ(animation->GetStep(), 1);
    EXPECT_TRUE(mSignals.empty()) << "no signal for a toggle";
    FireTimer(*animation);
    FireTimer(*animation);
    FireTimer(*animation);
    EXPECT_EQ(animation->GetStep(), -1);
    button->SetToggleState(false);
    EXPECT_EQ(animation->GetStep(), -1);
    EXPECT_FALSE(animation->isTimerRunning());
}

TEST_F(AnimationTest, StepImagesAreDrawnInTheComponentsPlace)
{
    struct Case {
        const char* mAttributes;
        juce::Colour mFirst;
    };
    // The second case leaves out img-ext and still finds the png files; its reversed order begins
    // with step3.png.
    const Case cases[] = {
        {R"(img-path="anim/step" img-ext="png")", kStepColours[0]},
        {R"(img-path="anim/step" reverse="1")", kStepColours[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        Animation* animation = Build(std::string(R"(time-ms="200" nb-step="3" type="show" )") + c.mAttributes);
        ASSERT_NE(animation, nullptr);
        // The key joins the title, the attribute name and an index from 0, while the file names
        // count from 1, so three pictures end at index 2.
        EXPECT_EQ(animation->StepImageKey(0), "Animimg-path0");
        EXPECT_NE(Panel()->GetImageAttribute("Animimg-path2"), nullptr);
        Panel()->setVisible(false);
        Panel()->setVisible(true);
        ASSERT_NE(Panel()->mFrameImage, nullptr);
        // The pictures are 8 by 8, so (20, 10) lies outside them, where getPixelAt would return
        // transparent: the frame has already been scaled up for the component.
        EXPECT_EQ(Panel()->mFrameImage->getPixelAt(20, 10), c.mFirst);
        const juce::Image snapshot = Panel()->createComponentSnapshot(Panel()->getLocalBounds(), true, 1.0f);
        EXPECT_EQ(snapshot.getPixelAt(20, 10), c.mFirst) << "the frame replaces the painting";
        FireTimer(*animation);
        FireTimer(*animation);
        FireTimer(*animation);
        EXPECT_EQ(Panel()->mFrameImage, nullptr) << "released at the end";
    }
}

TEST_F(AnimationTest, DrawAsImagePaintsTheSnapshotWhileRunning)
{
    Animation* animation = Build(R"(time-ms="100" nb-step="2" type="show" alpha-fading="1" draw-as-image="1")");
    ASSERT_NE(animation, nullptr);
    Panel()->setVisible(false);
    Panel()->setVisible(true);
    EXPECT_TRUE(Panel()->mUseCachedImage);
    FireTimer(*animation);
    FireTimer(*animation);
    EXPECT_FALSE(Panel()->mUseCachedImage);
    EXPECT_TRUE(Panel()->mRefreshCachedImage);
}

TEST_F(AnimationTest, AStepCountBelowTwoCountsAsTwoAndAGoneComponentStopsIt)
{
    Animation* animation = Build(R"(time-ms="100" nb-step="0" type="show" alpha-fading="1")");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetNbStep(), 2);
    Panel()->setVisible(false);
    Panel()->setVisible(true);
    // The 100 ms fall on the single gap between two steps; a count of one would leave no gap to
    // divide by.
    EXPECT_EQ(animation->getTimerInterval(), 100);
    // The release hands over ownership, hence the delete, and it comes in the middle of the fade.
    // The animation must notice, stop its timer, and bear both a late callback and a new start
    // with no component to act on.
    delete mBuilder->GetRootView()->ReleaseChildComponent("Panel");
    EXPECT_FALSE(animation->isTimerRunning());
    animation->timerCallback();
    EXPECT_TRUE(animation->StartAnimation(true));
}

} // namespace

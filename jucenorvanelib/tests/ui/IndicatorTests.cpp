// The small indicators: the live clock's angle history, its wrap past 12
// o'clock and its painting; the voice modulator in single-parameter and list
// modes with its 300 ms timer; the spinner's step, wrap, start and stop and
// its creation errors.
#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/LiveClock.h"
#include "widgets/Spinner.h"
#include "widgets/VoiceModulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr float kTwoPi = 6.2831855f;

// Builds a widget the way each test needs it: parse the element, create the widget from its root,
// then apply the common attributes from that same root. The parsed document goes into the caller's
// pointer, so it outlives this call; a second call with the same pointer replaces the earlier
// document.
template <typename W>
std::unique_ptr<W> Build(TestUIBuilder& builder, std::unique_ptr<XmlFromString>& xml, const std::string& element)
{
    xml = std::make_unique<XmlFromString>(element);
    // The unique_ptr takes the raw pointer before the attributes are read, so the widget is freed
    // if that next step throws.
    std::unique_ptr<W> widget(W::Create(xml->Root(), "Widget", builder));
    SmartComponent::GetSmartComponentAttribute(xml->Root(), widget.get(), builder.GetContext());
    return widget;
}

// Turns a failed spinner build into its message so that it can be compared as text. When nothing
// is thrown, the temporary widget is destroyed at once and "built" comes back, which matches none
// of the expected errors.
std::string CreateError(TestUIBuilder& builder, const std::string& element)
{
    std::unique_ptr<XmlFromString> xml;
    try {
        Build<Spinner>(builder, xml, element);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "built";
}

// The history is kept newest first, and older angles are shifted by a full turn where needed so
// that neighbours stay close. Going from 0.9 to 0.1, the older angle becomes 5.655 - 6.283 =
// -0.628 beside the newer 0.628: a gap of 0.2 turn instead of 0.8.
TEST(LiveClock, HistoryAndWrap)
{
    TestUIBuilder builder;
    builder.AddContinuous(3, "Phase");
    std::unique_ptr<XmlFromString> xml;
    auto clock = Build<LiveClock>(builder, xml, R"(<liveclock x="0" y="0" w="100" h="100" param="Phase"/>)");
    EXPECT_TRUE(clock->GetAngles().empty());
    builder.SetValue(2, 3, 0.9f);
    builder.SetValue(2, 3, 0.1f);
    ASSERT_EQ(clock->GetAngles().size(), 2u);
    EXPECT_NEAR(clock->GetAngles()[0], 0.1f * kTwoPi, 1e-5f);
    EXPECT_NEAR(clock->GetAngles()[1], 0.9f * kTwoPi - kTwoPi, 1e-5f) << "continuous across 12 o'clock";
    // Eighteen more values run from 0.1 to 0.27, enough to push the first ones out of the 16
    // places; index 0 must then hold the last value sent.
    for (int i = 0; i < 18; ++i)
        builder.SetValue(2, 3, 0.1f + 0.01f * static_cast<float>(i));
    EXPECT_EQ(clock->GetAngles().size(), 16u) << "the 16 newest";
    EXPECT_NEAR(clock->GetAngles()[0], 0.27f * kTwoPi, 1e-5f);
}

TEST(LiveClock, Paints)
{
    TestUIBuilder builder;
    builder.AddContinuous(3, "Phase");
    std::unique_ptr<XmlFromString> xml;
    auto clock = Build<LiveClock>(
        builder, xml,
        R"(<liveclock x="0" y="0" w="100" h="100" param="Phase" bg-color="ff34495e" fg-color="ff1abc9c"/>)");
    const juce::Colour face(0xff34495e), hand(0xff1abc9c);
    juce::Image picture = clock->createComponentSnapshot(clock->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(Near(picture.getPixelAt(50, 10), face.darker(0.4f))) << "the noon mark";
    // This point lies 30 pixels right of the centre (50, 50), exactly where the hand will be found
    // once the value is 0.25.
    EXPECT_TRUE(Near(picture.getPixelAt(80, 50), face)) << "no hand before the first value";

    // The trail needs two values: 0.125 is 45 degrees clockwise from noon and 0.25 is 90 degrees,
    // so the slice lies between them.
    builder.SetValue(2, 3, 0.125f);
    builder.SetValue(2, 3, 0.25f);
    picture = clock->createComponentSnapshot(clock->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "liveclock");
    EXPECT_TRUE(Near(picture.getPixelAt(80, 50), hand)) << "0.25 points to 3 o'clock";
    // An angle counted from 3 o'clock instead of noon would put the hand here.
    EXPECT_TRUE(Near(picture.getPixelAt(50, 80), face)) << "not to 6";
    // (75, 35) is 25 right of and 15 above the centre, about 59 degrees from noon and so within
    // the 45 to 90 slice. (30, 70) is at 225 degrees, well outside it.
    const juce::Colour trail = face.overlaidWith(hand.withMultipliedAlpha(0.5f));
    EXPECT_TRUE(Near(picture.getPixelAt(75, 35), trail, 6)) << "the slice between the two values at half alpha";
    EXPECT_TRUE(Near(picture.getPixelAt(30, 70), face)) << "no trail elsewhere";
}

// Sets up a modulator with hand-made children inside a plain holder. The test owns the modulator
// and the holder only refers to it, so the tests detach it before they end.
class VoiceModulatorTest : public ::testing::Test {
  protected:
    std::unique_ptr<VoiceModulator> Make(const std::string& params, int children = 4)
    {
        // The params text must also close the start tag: a single parameter is passed as an
        // attribute followed by ">", a list as ">" followed by child elements.
        auto modulator = Build<VoiceModulator>(mBuilder, mXml,
                                               R"(<voicemodulator x="0" y="0" w="80" h="20" active-color="ffff8000" )" +
                                                   params + "</voicemodulator>");
        for (int i = 0; i < children; ++i) {
            auto* child = new SmartComponent("Voice" + std::to_string(i));
            child->setBounds(20 * i, 0, 18, 20);
            // Each child gets a colour of its own, 0xff202020 plus its index, so a restored colour
            // shows which child it was saved from.
            child->mForegroundColour = juce::Colour(0xff202020 + static_cast<uint32_t>(i));
            modulator->addAndMakeVisible(child);
            modulator->AddChildComponent(child);
        }
        // Runs after the loop, when the whole set of children is known, and also when there are
        // none.
        modulator->UpdateAfterChildrenLoading();
        mHolder.setSize(80, 20);
        mHolder.addAndMakeVisible(*modulator);
        return modulator;
    }
    juce::Colour Fg(VoiceModulator& m, unsigned i) { return m.GetChildComponentAt(i)->mForegroundColour; }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    juce::Component mHolder;
};

TEST_F(VoiceModulatorTest, SingleParameter)
{
    mBuilder.AddContinuous(9, "Voice");
    auto modulator = Make(R"(param="Voice">)");
    // The window makes the holder visible; the modulator ignores parameter changes while hidden,
    // as the end of this test shows.
    TestWindow window("voices", mHolder, {60, 600});
    const struct {
        float mValue;
        size_t mChild;
    } cases[] = {{0.0f, 0}, {0.33f, 1}, {1.0f, 3}};
    for (const auto& c : cases) {
        mBuilder.SetValue(2, 9, c.mValue);
        // Exactly one child may be lit for each value. The value 1.0 must pick child 3, the last
        // one, and not an index past the end.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(modulator->IsLit(i), i == c.mChild) << c.mValue << " child " << i;
        EXPECT_EQ(Fg(*modulator, static_cast<unsigned>(c.mChild)), juce::Colour(0xffff8000));
        EXPECT_EQ(modulator->getTimerInterval(), 300);
    }
    EXPECT_EQ(Fg(*modulator, 0), juce::Colour(0xff202020)) << "the previous child got its colour back";
    // The timer darkens the last lit child and then stops, so it acts once per lighting.
    EXPECT_TRUE(FireTimer(*modulator));
    EXPECT_FALSE(modulator->IsLit(3));
    EXPECT_FALSE(modulator->isTimerRunning());

    // Hidden, the widget follows nothing.
    window.setVisible(false);
    // The value 0.0 lit child 0 in the first case above, so a dark child here means the change was
    // not followed.
    mBuilder.SetValue(2, 9, 0.0f);
    EXPECT_FALSE(modulator->IsLit(0));
    mHolder.removeChildComponent(modulator.get());
}

// In list mode parameter i drives child i, so several children can be lit together. The current
// index is the one lit last, and only that child waits for the timer.
TEST_F(VoiceModulatorTest, ParameterList)
{
    for (int i = 0; i < 4; ++i)
        mBuilder.AddContinuous(100 + i, "Voice" + std::to_string(i));
    auto modulator = Make(R"(><multiple_params param="Voice0"/><multiple_params param="Voice1"/>)"
                          R"(<multiple_params param="Voice2"/><multiple_params param="Voice3"/>)");
    TestWindow window("voices", mHolder, {60, 600});
    mBuilder.SetValue(2, 101, 1.0f);
    mBuilder.SetValue(2, 102, 1.0f);
    EXPECT_TRUE(modulator->IsLit(1));
    EXPECT_TRUE(modulator->IsLit(2));
    EXPECT_EQ(modulator->GetCurrentIndex(), 2);
    // The last one lit stays lit past its fall until the timer; another goes dark at once.
    mBuilder.SetValue(2, 102, 0.0f);
    EXPECT_TRUE(modulator->IsLit(2));
    EXPECT_TRUE(modulator->isTimerRunning());
    mBuilder.SetValue(2, 101, 0.0f);
    EXPECT_FALSE(modulator->IsLit(1));
    // Child 1 started as 0xff202021 but comes back as 0xff202022: lighting child 2 afterwards
    // replaced the saved colour with child 2's.
    EXPECT_EQ(Fg(*modulator, 1), juce::Colour(0xff202022)) << "one saved colour serves every child";
    EXPECT_TRUE(FireTimer(*modulator));
    EXPECT_FALSE(modulator->IsLit(2));
    EXPECT_EQ(Fg(*modulator, 2), juce::Colour(0xff202022));
    mHolder.removeChildComponent(modulator.get());
}

// With no child to light, the index stays at -1 and the timer is not started.
TEST_F(VoiceModulatorTest, WithoutChildrenNothingHappens)
{
    mBuilder.AddContinuous(9, "Voice");
    auto modulator = Make(R"(param="Voice">)", 0);
    TestWindow window("voices", mHolder, {60, 600});
    mBuilder.SetValue(2, 9, 0.5f);
    EXPECT_EQ(modulator->GetCurrentIndex(), -1);
    EXPECT_FALSE(modulator->isTimerRunning());
    mHolder.removeChildComponent(modulator.get());
}

TEST(Spinner, StepsAndWraps)
{
    TestUIBuilder builder;
    std::unique_ptr<XmlFromString> xml;
    auto spinner = Build<Spinner>(builder, xml, R"(<spinner x="0" y="0" w="20" h="20" period="1" text="*"/>)");
    // The step is a full turn times 20 ms over the period: 6.2832 * 20 / 1000 = 0.1257.
    EXPECT_NEAR(spinner->GetAngleStep(), 0.1257f, 1e-4f);
    spinner->setVisible(true);
    ASSERT_TRUE(spinner->isTimerRunning());
    EXPECT_EQ(spinner->getTimerInterval(), 20);
    // 49 steps add up to about 6.158, still short of a full turn, so the angle can be compared
    // without a wrap.
    for (int i = 0; i < 49; ++i)
        FireTimer(*spinner);
    EXPECT_NEAR(spinner->GetAngle(), 49.0f * spinner->GetAngleStep(), 1e-4f);
    FireTimer(*spinner);
    // Rounding may leave the angle just under a full turn or just past zero. Adding 0.01 before
    // the remainder brings both cases to about 0.01.
    EXPECT_NEAR(std::fmod(spinner->GetAngle() + 0.01f, kTwoPi), 0.01f, 1e-4f) << "a full turn in 50 ticks";
    // Another 100 turns: the angle must stay in the range from 0 up to, but not including, a full
    // turn.
    for (int i = 0; i < 5000; ++i)
        FireTimer(*spinner);
    EXPECT_LT(spinner->GetAngle(), kTwoPi);
    EXPECT_GE(spinner->GetAngle(), 0.0f);

    auto fast = Build<Spinner>(builder, xml, R"(<spinner x="0" y="0" w="20" h="20" period="0.5"/>)");
    EXPECT_NEAR(fast->GetAngleStep(), 2.0f * spinner->GetAngleStep(), 1e-6f);
}

// The timer runs only while the spinner is both switched on and visible. Hiding it keeps the
// angle, whereas switching it off through the slot sets the angle back to 0.
TEST(Spinner, StartAndStop)
{
    TestUIBuilder builder;
    std::unique_ptr<XmlFromString> xml;
    auto spinner = Build<Spinner>(builder, xml, R"(<spinner x="0" y="0" w="20" h="20" period="1" spinning="0"/>)");
    spinner->setVisible(true);
    EXPECT_FALSE(spinner->isTimerRunning());
    ASSERT_TRUE(CallSlot<void(int)>(*spinner, "SetSpinning", 1));
    EXPECT_TRUE(spinner->isTimerRunning());
    FireTimer(*spinner);
    spinner->setVisible(false);
    EXPECT_FALSE(spinner->isTimerRunning()) << "hidden, it pauses";
    EXPECT_GT(spinner->GetAngle(), 0.0f) << "and keeps its angle";
    spinner->setVisible(true);
    EXPECT_TRUE(spinner->isTimerRunning());
    ASSERT_TRUE(CallSlot<void(int)>(*spinner, "SetSpinning", 0));
    EXPECT_FALSE(spinner->isTimerRunning());
    EXPECT_EQ(spinner->GetAngle(), 0.0f);
    spinner->setVisible(false);
    ASSERT_TRUE(CallSlot<void(int)>(*spinner, "SetSpinning", 1));
    EXPECT_FALSE(spinner->isTimerRunning()) << "not before it shows";
}

// rfind with position 0 can match only at the very start, so each check asks whether the message
// begins with the given text.
TEST(Spinner, CreationErrors)
{
    TestUIBuilder builder;
    EXPECT_EQ(CreateError(builder, R"(<spinner x="0" y="0" w="20" h="20"/>)")
                  .rfind("Attribute (period) required not defined", 0),
              0u);
    for (const char* period : {"0", "-1"})
        EXPECT_EQ(CreateError(builder, std::string(R"(<spinner x="0" y="0" w="20" h="20" period=")") + period + "\"/>")
                      .rfind("Spinner Widget: period must be above 0", 0),
                  0u)
            << period;
}

} // namespace

// The function generator built from skins: the values each shape writes tick
// by tick, the restart of a cycle, the bounds, the speed parameter, the
// values kept within the parameter's range, and the checks of the element.
#include "SkinTestKit.h"

#include "DeclarativeUI/FunctionGenerator.h"
#include "DeclarativeUI/UIBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The ids the skins reach through parameter titles: the value being driven, the speed, and a third
// that exists to exceed the limit of two.
constexpr int32_t kDriven = 1;
constexpr int32_t kSpeed = 2;
constexpr int32_t kThird = 3;

class FunctionGeneratorTest : public ::testing::Test {
  protected:
    // Static and given the builder as an argument, because several tests register the same
    // parameters in a builder of their own.
    static void AddParameters(TestUIBuilder& builder)
    {
        builder.AddContinuous(kDriven, "Driven", 0.5f);
        builder.AddContinuous(kSpeed, "Speed", 0.0f);
        builder.AddContinuous(kThird, "Third", 0.0f);
    }
    void SetUp() override { AddParameters(mBuilder); }

    // Wraps the element in the smallest skin that builds and returns the result of writing it. The
    // file name is the same on each call, so a skin has to be built before the next one is
    // written.
    std::string Skin(const std::string& generator) const
    {
        return mFolder.Write("main_gui.xml", R"(<rootnode><components x="0" y="0" w="100" h="100"/><actions>)" +
                                                 generator + "</actions></rootnode>");
    }
    // Builds the skin in the fixture's builder and finds the generator by its title, "F". The
    // reference stays owned by that builder. A failed EXPECT doesn't stop the function, so a
    // missing generator throws instead of returning a null reference.
    FunctionGenerator& Build(const std::string& attributes, const std::string& children = {})
    {
        const std::string element =
            R"(<function-generator title="F" )" + attributes + ">" + children + "</function-generator>";
        EXPECT_TRUE(mBuilder.BuildUI(Skin(element), "", false)) << mBuilder.GetErrorText();
        auto* built = dynamic_cast<FunctionGenerator*>(mBuilder.FindAction("F"));
        if (!built)
            throw std::runtime_error("no generator: " + mBuilder.GetErrorText());
        return *built;
    }
    std::string BuildError(const std::string& attributes, const std::string& children = {})
    {
        // A separate builder keeps the failed build and its error text out of the fixture's
        // builder.
        SkinTestBuilder builder;
        AddParameters(builder);
        EXPECT_FALSE(builder.BuildUI(
            Skin(R"(<function-generator title="F" )" + attributes + ">" + children + "</function-generator>"), "",
            false));
        return builder.GetErrorText();
    }
    // The values the next ticks write into the driven parameter.
    std::vector<float> Ticks(FunctionGenerator& generator, int count)
    {
        std::vector<float> written;
        for (int i = 0; i < count; ++i) {
            // The callback is called by hand, so the ticks need neither a running message loop nor
            // real time, and the value can be read after each one.
            generator.timerCallback();
            written.push_back(mBuilder.Find(kDriven)->mValue);
        }
        return written;
    }

    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
};

TEST_F(FunctionGeneratorTest, ALinearRampClimbsOverTheCycleThenRestarts)
{
    FunctionGenerator& f = Build(R"(param="Driven" increment-time="20" function-time="1000" function-type="linear")");
    // 1000 ms in ticks of 20 ms give 50 steps. Positions 0 to 50 are all written, so a full cycle
    // takes 51 ticks: values[25] is 25 / 50 = 0.5 and values[51] is the restart.
    EXPECT_EQ(f.GetStepsPerCycle(), 50);
    EXPECT_TRUE(f.isTimerRunning());
    EXPECT_EQ(f.getTimerInterval(), 20);
    const std::vector<float> values = Ticks(f, 53);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_NEAR(values[1], 0.02f, 1e-6f);
    EXPECT_NEAR(values[25], 0.5f, 1e-6f);
    EXPECT_NEAR(values[50], 1.0f, 1e-6f) << "the maximum at k = T";
    EXPECT_FLOAT_EQ(values[51], 0.0f) << "the restart tick writes the start value";
    EXPECT_NEAR(values[52], 0.02f, 1e-6f) << "then position 1";
    const FakeEdit& last = mBuilder.mEdits.back();
    EXPECT_EQ(last.mKind, FakeEdit::kSetValue);
    EXPECT_TRUE(last.mFlag) << "written with notification";
}

TEST_F(FunctionGeneratorTest, ShapesBoundsAndDirections)
{
    // With ticks of 10, a function time of 40 has 4 steps: five values and then the restart tick.
    // In the case from -0.5 to 2 the bounds are limited to 0 and 1 before the ramp is computed;
    // limiting the values instead would give 0.125 on the second tick, not 0.25. The pure sine
    // starts at 0, but its restart tick writes the lower bound, 0.2.
    const struct {
        std::string mAttributes;
        std::vector<float> mValues;
    } cases[] = {
        // Alternates on every tick whatever the cycle, restart ticks included.
        {R"(function-type="square" function-time="30" min-val="0.2" max-val="0.6")",
         {0.6f, 0.2f, 0.6f, 0.2f, 0.6f, 0.2f, 0.6f}},
        {R"(function-type="linear" function-time="40" reverse="1")", {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 1.0f, 0.75f}},
        {R"(function-type="linear" function-time="40" min-val="-0.5" max-val="2")",
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.25f}},
        {R"(function-type="cosine" function-time="40" min-val="0.2" max-val="0.6")",
         {0.6f, 0.4f, 0.2f, 0.4f, 0.6f, 0.6f, 0.4f}},
        {R"(function-type="sine" function-time="40")", {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f}},
        // The unshifted sine goes below 0 at three quarters: the parameter stays at 0.
        {R"(function-type="pure-sine" function-time="40" min-val="0.2" max-val="0.6")",
         {0.0f, 0.4f, 0.0f, 0.0f, 0.0f, 0.2f, 0.4f}},
        {R"(function-type="exponential" function-time="40")",
         {0.0f, 1.0f - std::exp(-1.25f), 1.0f - std::exp(-2.5f), 1.0f - std::exp(-3.75f), 1.0f - std::exp(-5.0f), 0.0f,
          1.0f - std::exp(-1.25f)}},
    };
    for (const auto& c : cases) {
        // A new builder for each case starts the generator at its first tick and resets the driven
        // parameter.
        SkinTestBuilder builder;
        AddParameters(builder);
        const std::string element =
            R"(<function-generator title="F" param="Driven" increment-time="10" )" + c.mAttributes + "/>";
        ASSERT_TRUE(builder.BuildUI(Skin(element), "", false)) << builder.GetErrorText();
        auto* f = dynamic_cast<FunctionGenerator*>(builder.FindAction("F"));
        ASSERT_NE(f, nullptr);
        for (size_t i = 0; i < c.mValues.size(); ++i) {
            f->timerCallback();
            // The tolerance absorbs float rounding in the sine and exponential shapes, whose exact
            // values a float can't hold.
            EXPECT_NEAR(builder.Find(kDriven)->mValue, c.mValues[i], 1e-5f) << c.mAttributes << " tick " << i;
        }
    }
}

TEST_F(FunctionGeneratorTest, RandomValuesStayWithinTheBounds)
{
    FunctionGenerator& f = Build(
        R"(param="Driven" increment-time="10" function-time="100" function-type="random" min-val="0.3" max-val="0.4")");
    // Both start at the opposite end of the range, so the first value replaces them.
    float low = 1.0f;
    float high = 0.0f;
    for (float value : Ticks(f, 200)) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // The lower bound may be reached, the upper one may not. Over 200 ticks the values must also
    // spread over more than half of the 0.1 range, which a constant output would fail.
    EXPECT_GE(low, 0.3f);
    EXPECT_LT(high, 0.4f);
    EXPECT_GT(high - low, 0.05f) << "the values vary";
}

TEST_F(FunctionGeneratorTest, TheSpeedParameterSetsTheCycle)
{
    // The order of the children gives them their roles: the first parameter is driven, the second
    // sets the speed. With a speed parameter the cycle runs from max-time down to one increment,
    // so the function-time of 100 is not used.
    FunctionGenerator& f = Build(R"(increment-time="10" function-time="100" function-type="linear" max-time="1000")",
                                 R"(<multiple_params param="Driven"/><multiple_params param="Speed"/>)");
    EXPECT_EQ(f.GetFunctionTime(), 1000) << "speed 0: cycles of max-time";
    EXPECT_EQ(f.GetStepsPerCycle(), 100);
    mBuilder.SetValue(2, kSpeed, 0.5f);
    // The speed is picked up on a tick, so a change shows after the callback. At 0.5 the cycle is
    // 1000 - 0.5 * (1000 - 10) = 505.
    f.timerCallback();
    EXPECT_EQ(f.GetFunctionTime(), 505);
    EXPECT_EQ(f.GetShape(), FunctionGenerator::kLinear);
    mBuilder.SetValue(2, kSpeed, 1.0f);
    f.timerCallback();
    EXPECT_EQ(f.GetFunctionTime(), 10);
    EXPECT_EQ(f.GetStepsPerCycle(), 1);
    // With a single step per cycle the ramp has no room to climb, so the shape is swapped while
    // the speed is this high. The skin's own shape is remembered and returns below.
    EXPECT_EQ(f.GetShape(), FunctionGenerator::kSquare) << "one tick per cycle: a square";
    mBuilder.SetValue(2, kSpeed, 0.0f);
    f.timerCallback();
    EXPECT_EQ(f.GetShape(), FunctionGenerator::kLinear) << "back to the skin's shape";
}

TEST_F(FunctionGeneratorTest, TheElementIsChecked)
{
    // Kept apart so that the rows about function-type can leave it out. The trailing space
    // separates it from whatever follows.
    const std::string shape = R"(function-type="linear" )";
    const struct {
        std::string mAttributes;
        std::string mChildren;
        std::string mError;
    } cases[] = {
        {R"(param="Driven" increment-time="50" function-time="100" )" + shape, "",
         "Invalid increment time for this action"},
        {R"(param="Driven" increment-time="0" function-time="100" )" + shape, "",
         "Invalid increment time for this action"},
        {R"(param="Driven" function-time="100" )" + shape, "", "Attribute (increment-time) required not defined"},
        {R"(param="Driven" increment-time="10" )" + shape, "", "Attribute (function-time) required not defined"},
        {R"(param="Driven" increment-time="10" function-time="100")", "",
         "Attribute (function-type) required not defined"},
        {R"(param="Driven" increment-time="10" function-time="100" function-type="Sine")", "",
         "Invalid function type : Sine"},
        {R"(param="Driven" increment-time="10" function-time="100" min-val="0.8" max-val="0.2" )" + shape, "",
         "Invalid range : min is higher than max"},
        {R"(param="Driven" increment-time="10" function-time="100" min-val="0.2" )" + shape, "",
         "Attribute (max-val) required not defined"},
        {R"(param="Driven" increment-time="10" function-time="100" reverse="yes" )" + shape, "",
         "Invalid argument for attribute"},
        {R"(increment-time="10" function-time="100" )" + shape,
         R"(<multiple_params param="Driven"/><multiple_params param="Speed"/><multiple_params param="Third"/>)",
         "Too many parameters attached to this function, only 2 parameters can be used"},
    };
    // Each row has one fault, so the expected message can be tied to it. The search accepts a
    // longer error text around the message. "Sine" fails while "sine" builds in the shapes test,
    // so the type names are case-sensitive.
    for (const auto& c : cases)
        EXPECT_NE(BuildError(c.mAttributes, c.mChildren).find(c.mError), std::string::npos) << c.mError;
}

} // namespace

// The parameter label over the fake parameter layer: the number table, the
// unit with its skin constant, following the parameter, the required
// attributes, values in an instrument's own range and knob curve, and the
// same text in the tooltip of a control that carries the label's format.
#include "UITestKit.h"

#include "widgets/Led.h"
#include "widgets/ParamLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kTime = 7;

class ParamLabelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddContinuous(kTime, "Time", 0.5f);
        mBuilder.GetContext().mConstants["UNIT_MS"] = "ms";
    }
    std::unique_ptr<ParamLabel> Make(const std::string& attributes)
    {
        XmlFromString xml(R"(<param-label param="Time" )" + attributes + "/>");
        return std::unique_ptr<ParamLabel>(ParamLabel::Create(xml.Root(), "Label", mBuilder));
    }

    TestUIBuilder mBuilder;
};

TEST_F(ParamLabelTest, NumberTable)
{
    struct Case {
        int mMin, mMax;
        float mValue;
        const char* mText;
    };
    const std::vector<Case> cases = {
        {0, 200, 0.5f, "100 ms"},  {0, 10, 0.99f, "9 ms"},   {-12, 12, 0.5f, "0 ms"},  {-12, 12, 0.49f, "0 ms"},
        {-12, 12, 0.0f, "-12 ms"}, {-12, 12, 1.0f, "12 ms"}, {-12, 12, 0.2f, "-7 ms"}, {10, 0, 0.25f, "7 ms"},
        {10, 0, 0.75f, "2 ms"},    {0, 127, 1.0f, "127 ms"},
    };
    for (const Case& c : cases) {
        mBuilder.SetValue(2, kTime, c.mValue);
        const std::unique_ptr<ParamLabel> label = Make("unit=\"UNIT_MS\" min-val=\"" + std::to_string(c.mMin) +
                                                       "\" max-val=\"" + std::to_string(c.mMax) + "\"");
        EXPECT_EQ(label->GetText(), c.mText) << c.mMin << ".." << c.mMax << " at " << c.mValue;
    }
}

TEST_F(ParamLabelTest, ABalanceReadsFromTheCentreOut)
{
    const std::vector<std::pair<float, const char*>> cases = {{0.0f, "L100"}, {0.25f, "L50"},  {0.499f, "C"},
                                                              {0.5f, "C"},    {0.75f, "R50"}, {1.0f, "R100"}};
    for (const auto& [value, text] : cases) {
        mBuilder.SetValue(2, kTime, value);
        EXPECT_EQ(Make(R"(unit="L/R" min-val="-100" max-val="100")")->GetText(), text) << value;
    }
}

TEST_F(ParamLabelTest, FollowsTheParameterAndKeepsTheSpaceWithoutUnit)
{
    mBuilder.SetValue(2, kTime, 0.0f);
    const std::unique_ptr<ParamLabel> label = Make(R"(min-val="0" max-val="100")");
    EXPECT_EQ(label->GetText(), "0 ");
    mBuilder.SetValue(2, kTime, 0.333f);
    EXPECT_EQ(label->GetText(), "33 ");
    mBuilder.SetValue(2, kTime, 1.0f);
    EXPECT_EQ(label->GetText(), "100 ");
    EXPECT_EQ(Make(R"(min-val="ten" max-val="20")")->GetText(), "20 ") << "a value that is no number reads as 0";
}

TEST_F(ParamLabelTest, MinimumAndMaximumAreRequired)
{
    EXPECT_EQ(ThrownMessage([&] { Make(R"(max-val="10")"); }), "Attribute (min-val) required not defined");
    EXPECT_EQ(ThrownMessage([&] { Make(R"(min-val="10")"); }), "Attribute (max-val) required not defined");
}

TEST_F(ParamLabelTest, TheInstrumentsRangeAndCurveGiveItsOwnValues)
{
    struct Case {
        const char* mAttributes;
        float mValue;
        const char* mText;
    };
    const std::vector<Case> cases = {
        // A linear range with decimals, automatic and given precision.
        {R"~(mapping-min="0.2" mapping-max="2")~", 0.5f, "1.10"},
        {R"~(mapping-min="400" mapping-max="480" unit="Hz")~", 0.5f, "440 Hz"},
        {R"~(mapping-min="-20" mapping-max="20" mapping-precision="1" unit="dB")~", 0.25f, "-10.0 dB"},
        // No "-0" at the centre of a range around zero.
        {R"~(mapping-min="-200" mapping-max="200" mapping-precision="0" unit="ct")~", 0.4999f, "0 ct"},
        // A range that runs down.
        {R"~(mapping-min="0" mapping-max="-32" unit="dB")~", 1.0f, "-32.0 dB"},
        // A curve: 0.5 through p^2 is a quarter of the range; a cubic bipolar
        // curve keeps the centre and the ends (a level reads to a tenth of a
        // decibel, as the host shows it, where the skin gives no precision).
        {R"~(mapping="X(2)" mapping-min="0" mapping-max="2000" unit="Hz")~", 0.5f, "500 Hz"},
        {R"~(mapping="BipolarX(3)" mapping-min="-20" mapping-max="20" unit="dB")~", 0.75f, "2.5 dB"},
        // Milliseconds below a second, seconds above.
        {R"~(mapping-min="0" mapping-max="7000" unit="s-ms")~", 0.05f, "350 ms"},
        {R"~(mapping-min="0" mapping-max="7000" unit="s-ms")~", 0.5f, "3.50 s"},
    };
    for (const Case& c : cases) {
        mBuilder.SetValue(2, kTime, c.mValue);
        EXPECT_EQ(Make(c.mAttributes)->GetText(), c.mText) << c.mAttributes << " at " << c.mValue;
    }
    EXPECT_NE(ThrownMessage([&] { Make(R"~(mapping="NoSuchCurve(2)" mapping-min="0" mapping-max="1")~"); }),
              "<no exception>");
}

// A control with the label's attributes prefixed "text-" names itself and
// reads its value in its tooltip as the label beside it does; without them a
// widget that writes its value (a lamp) gives its own word.
TEST_F(ParamLabelTest, AControlsTooltipReadsItsValueAsItsLabelDoes)
{
    const std::string format =
        R"~(mapping-min="0" mapping-max="2000" mapping="Segments(0:0;0.5:100;1:2000)" unit="s-ms")~";
    XmlFromString bound(
        R"~(<led param="Time" param-tooltip-name="Decay" text-mapping-min="0" text-mapping-max="2000" )~"
        R"~(text-mapping="Segments(0:0;0.5:100;1:2000)" text-unit="s-ms"/>)~");
    XmlFromString plain(R"~(<led param="Time" param-tooltip-name="Decay"/>)~");
    for (const auto& [value, shown, word] : {std::tuple{0.75f, "1.05 s", "On"}, std::tuple{0.25f, "50.0 ms", "Off"}}) {
        mBuilder.SetValue(2, kTime, value);
        const std::unique_ptr<ParamLabel> label = Make(format);
        const std::unique_ptr<Led> knob(Led::Create(bound.Root(), "Knob", mBuilder));
        const std::unique_ptr<Led> lamp(Led::Create(plain.Root(), "Lamp", mBuilder));
        EXPECT_EQ(label->GetText(), shown);
        EXPECT_EQ(knob->GetTooltipText(), std::string("Decay: ") + shown);
        EXPECT_EQ(lamp->GetTooltipText(), std::string("Decay: ") + word);
    }
}

} // namespace

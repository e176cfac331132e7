// The parameter label over the fake parameter layer: the number table, the
// unit with its skin constant, following the parameter, and the required
// attributes.
#include "UITestKit.h"

#include "widgets/ParamLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

} // namespace

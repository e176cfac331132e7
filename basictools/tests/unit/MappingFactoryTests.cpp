/*
 * Tests the factory that turns a text such as "X(2)" into a shared curve, and Mapping, which
 * applies a curve to a value range and formats the results. An accepted text is kept in a registry
 * under its exact spelling, so asking again gives the same pointer; a refused text throws
 * CException and leaves no entry. The registry outlives the single test, so the checks compare
 * pointers and look up particular texts instead of expecting it to be empty. The later tests cover
 * clamping, decimals and texts with units.
 */
#include "CException.h"
#include "math/mapping/Mapping.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/PotardMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

using namespace Norvane;
using namespace Norvane::MappingTools;

namespace {

// The parenthesis opened here is closed by the helpers below, after they have added the line part.
const std::string kWhere = std::string("(") + kPotardMappingUtilsFile;

std::string NotWellFormed(const std::string& specification)
{
    // The whole message is compared, its line part included, so a change to the wording or number
    // that the factory reports has to be repeated here.
    return "Not well formed mapping tag " + specification +
           " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX" +
           kWhere + "::Line 124)";
}

std::string NotFound(const std::string& specification)
{
    return "Potard Mapping not found " + specification + kWhere + "::Line 179)";
}

std::string FactoryError(const std::string& specification)
{
    // If a curve is made after all, the text returned at the end matches neither expected message,
    // so the comparison fails and shows why. Exceptions of other types pass through and fail the
    // test themselves.
    try {
        GetPotardMapping(specification);
    } catch (const CException& e) {
        return e.what();
    }
    return "no exception";
}

bool IsRegistered(const std::string& specification)
{
    // Looks into the registry directly, because asking the factory could create the very entry
    // that is being checked for.
    return GetMappingRegistry().count(specification) != 0;
}

// A curve that gives its final value itself, like the workstation's table curves.
class AbsoluteCurve : public IPotardMapping {
public:
    // The offset of 1000 lies far outside the 0 to 10 range used with this curve below, so a
    // result that had been scaled or clamped to that range would stand out.
    AbsoluteCurve() : IPotardMapping("TyndalTable(test)") {}
    float PositionToValue(float position) const override { return 1000.0f + position; }
    float ValueToPosition(float value) const override { return value - 1000.0f; }
    bool IsAbsolute() const override { return true; }
};

} // namespace

TEST(MappingFactory, RefusedTexts)
{
    // The flag selects the expected message. "Foo(2)" is an unknown type, but "Foo(x)" counts as
    // badly formed, so unreadable arguments are reported ahead of an unknown type. 1e50 is a
    // proper number but exceeds what a float can hold.
    const struct {
        const char* text;
        bool notFound;
    } cases[] = {
        {"linear(abc)", false},
        {"Foo", true},
        {"Foo(2)", true},
        {"Foo(x)", false},
        {"", true},
        {"(2)", true},
        {"X()", false},
        {"X(2,)", false},
        {"X(1e50)", false},
        // The closing parenthesis is required.
        {"X(2", false},
        {"Exp(2.5", false},
        {"PotA(3", false},
        {"X(2)x", false},
        // Orders and centres that would make the curve NaN.
        {"X(0)", false},
        {"InvX(0)", false},
        {"Exp(0)", false},
        {"BipolarExp(0)", false},
        {"BipolarX(0)", false},
        {"BipolarVariableCenterInvPow(0,0.5)", false},
        {"X(inf)", false},
        {"Exp(nan)", false},
        {"InvX(-inf)", false},
        {"BipolarVariableCenterInvPow(2,0)", false},
        {"BipolarVariableCenterInvPow(2,1)", false},
        {"BipolarVariableCenterInvPow(2,nan)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FactoryError(c.text), c.notFound ? NotFound(c.text) : NotWellFormed(c.text)) << c.text;
        // An entry left behind would let a second request for the same text find something in
        // place of the error.
        EXPECT_FALSE(IsRegistered(c.text)) << c.text;
    }
}

TEST(MappingFactory, KindsAndArguments)
{
    // dynamic_cast gives null for a curve of another class, so these lines check the kind that was
    // made and not just that something was returned.
    EXPECT_NE(dynamic_cast<LinearPotardMapping*>(GetPotardMapping("linear")), nullptr);
    EXPECT_NE(dynamic_cast<LinearPotardMapping*>(GetPotardMapping("linear(3)")), nullptr);
    EXPECT_NE(dynamic_cast<PolynomialPotardMapping*>(GetPotardMapping("X(2)")), nullptr);
    EXPECT_NE(dynamic_cast<InvPolynomialPotardMapping*>(GetPotardMapping("InvX(2)")), nullptr);
    EXPECT_NE(dynamic_cast<BipolarExpPotardMapping*>(GetPotardMapping("BipolarExp(3)")), nullptr);
    EXPECT_NE(dynamic_cast<BipolarPolynomialPotardMapping*>(GetPotardMapping("BipolarX(3)")), nullptr);
    EXPECT_NE(dynamic_cast<EnveloppeTimeMapping*>(GetPotardMapping("EnveloppeTime")), nullptr);
    EXPECT_NE(dynamic_cast<MixerTimeMapping*>(GetPotardMapping("MixerTime")), nullptr);
    EXPECT_NE(dynamic_cast<VuMeterMapping*>(GetPotardMapping("VuMeter")), nullptr);

    // The parenthesised part of the fixed curves is ignored.
    IPotardMapping* potA = GetPotardMapping("PotA(3)");
    ASSERT_NE(dynamic_cast<PotAMapping*>(potA), nullptr);
    EXPECT_NEAR(potA->PositionToValue(0.5f), 0.1f, 1e-6f);
    // The name keeps the full text of the request, including the part that has no effect.
    EXPECT_EQ(potA->GetName(), "PotA(3)");

    // The centre is read and unused by X; with several commas the order comes
    // from the number prefix before the last one.
    EXPECT_FLOAT_EQ(GetPotardMapping("X(2,0.3)")->PositionToValue(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(GetPotardMapping("X(2,3,4)")->PositionToValue(0.5f), 0.25f);
    // The last comma separates "2,3" from "0.4"; the order is the 2 that the first part starts
    // with. At its centre the curve returns the centre, and at 0.2 it gives 0.4 * (0.2 / 0.4)^2 =
    // 0.1.
    IPotardMapping* centred = GetPotardMapping("BipolarVariableCenterInvPow(2,3,0.4)");
    EXPECT_FLOAT_EQ(centred->PositionToValue(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(centred->PositionToValue(0.2f), 0.1f);
}

TEST(MappingFactory, SameTextSameInstance)
{
    IPotardMapping* first = GetPotardMapping("Exp(8)");
    EXPECT_EQ(GetPotardMapping("Exp(8)"), first);
    EXPECT_EQ(first->GetName(), "Exp(8)");
    EXPECT_NE(GetPotardMapping("Exp(8.0)"), first); // texts are compared exactly
    // The registry holds the owning pointer, and callers get the plain one, which they must not
    // delete.
    EXPECT_EQ(GetMappingRegistry().at("Exp(8)").get(), first);
}

TEST(MappingFactory, ConcurrentFirstRequestsShareOneInstance)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        // A different text for each round, from Exp(1.5) to Exp(20.5), so that no round finds the
        // curve made by the one before.
        const std::string text = "Exp(" + std::to_string(round + 1) + ".5)";
        std::vector<IPotardMapping*> results(kThreads, nullptr);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Holds the threads until all eight have arrived, so that their requests for the
                // missing curve fall as close together as possible.
                start.arrive_and_wait();
                // Each thread writes its own element of a vector that was sized beforehand, so no
                // lock is needed; the results are read after the joins.
                results[t] = GetPotardMapping(text);
            });
        for (auto& thread : threads)
            thread.join();
        for (IPotardMapping* result : results)
            EXPECT_EQ(result, results[0]) << text;
        EXPECT_EQ(GetMappingRegistry().at(text).get(), results[0]);
    }
}

TEST(MappingFactory, RegisteredTableCurvesAreKept)
{
    IPotardMapping* table = RegisterPotardMapping("TyndalTable(test)", std::make_unique<AbsoluteCurve>());
    // "test" is no number, so parsing this text would end in an error as for "Foo(x)". The request
    // succeeds because registered texts are looked up first.
    EXPECT_EQ(GetPotardMapping("TyndalTable(test)"), table);
    // A second registration under the same text leaves the first in place.
    EXPECT_EQ(RegisterPotardMapping("TyndalTable(test)", std::make_unique<AbsoluteCurve>()), table);

    Mapping mapping(0.0f, 10.0f, -1, -1, table);
    // The mapping's range of 0 to 10 is left out of account for an absolute curve: 0.5 gives 1000
    // + 0.5 unchanged.
    EXPECT_FLOAT_EQ(mapping.PositionToValue(0.5f), 1000.5f);
    EXPECT_FLOAT_EQ(mapping.ValueToPosition(1000.25f), 0.25f);
}

TEST(MappingFactory, TypeAndArguments)
{
    // The type is what stands before the last opening parenthesis, so "a(b)(c)" gives "a(b)"; a
    // text without one is its own type.
    const struct {
        const char* text;
        const char* type;
    } types[] = {{"Exp(8)", "Exp"}, {"(8)", ""}, {"linear", "linear"}, {"a(b)(c)", "a(b)"}, {"", ""}};
    for (const auto& c : types)
        EXPECT_EQ(GetMappingType(c.text), c.type) << c.text;

    // Missing arguments default to order 1 and centre 0.5. Blanks before a number and letters
    // after it are tolerated, so "2abc" reads as 2.
    const struct {
        const char* text;
        float order;
        float centre;
    } args[] = {
        {"linear", 1.0f, 0.5f},
        {"X(3)", 3.0f, 0.5f},
        {"X( 2.5)", 2.5f, 0.5f},
        {"X(2abc)", 2.0f, 0.5f},
        {"BipolarVariableCenterInvPow(0.5,0.921053)", 0.5f, 0.921053f},
        {"X(2,3,4)", 2.0f, 4.0f},
    };
    for (const auto& c : args) {
        // None of the cases expects -7, so an argument that the parser failed to set shows up.
        float order = -7.0f;
        float centre = -7.0f;
        ParseMappingArgs(c.text, order, centre);
        EXPECT_FLOAT_EQ(order, c.order) << c.text;
        EXPECT_FLOAT_EQ(centre, c.centre) << c.text;
    }
}

TEST(Mapping, ScalesAndClamps)
{
    // The minimum may exceed the maximum: position 0.25 gives 100 + 0.25 * (0 - 100) = 75.
    // Clamping follows that direction, so 150 lies before the start and gives 0, while -10 gives
    // 1. NaN is treated as position 0 both ways.
    Mapping reversed(100.0f, 0.0f);
    EXPECT_EQ(reversed.mCurve, GetPotardMapping("linear"));
    EXPECT_FLOAT_EQ(reversed.PositionToValue(0.0f), 100.0f);
    EXPECT_FLOAT_EQ(reversed.PositionToValue(0.25f), 75.0f);
    EXPECT_FLOAT_EQ(reversed.PositionToValue(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(reversed.PositionToValue(3.0f), 0.0f);
    EXPECT_FLOAT_EQ(reversed.PositionToValue(std::numeric_limits<float>::quiet_NaN()), 100.0f);
    EXPECT_FLOAT_EQ(reversed.ValueToPosition(150.0f), 0.0f);
    EXPECT_FLOAT_EQ(reversed.ValueToPosition(75.0f), 0.25f);
    EXPECT_FLOAT_EQ(reversed.ValueToPosition(-10.0f), 1.0f);
    EXPECT_FLOAT_EQ(reversed.ValueToPosition(std::numeric_limits<float>::quiet_NaN()), 0.0f);

    // A range of zero width would divide zero by zero on the way back; the position has to be 0
    // instead.
    Mapping flat(5.0f, 5.0f);
    EXPECT_FLOAT_EQ(flat.ValueToPosition(5.0f), 0.0f);

    Mapping curved(0.0f, 200.0f, -1, -1, GetPotardMapping("X(2)"));
    // The curve works on the position before the range is applied: 0.5^2 = 0.25, and 0.25 * 200 =
    // 50.
    EXPECT_FLOAT_EQ(curved.PositionToValue(0.5f), 50.0f);
    EXPECT_FLOAT_EQ(curved.ValueToPosition(50.0f), 0.5f);

    Mapping byDefault;
    EXPECT_EQ(byDefault.mMin, 0.0f);
    EXPECT_EQ(byDefault.mMax, 1.0f);
    EXPECT_EQ(byDefault.mPrecision, -1);
    EXPECT_EQ(byDefault.mSecondPrecision, -1);
    EXPECT_EQ(byDefault.mCurve, GetPotardMapping("linear"));
}

TEST(Mapping, FormatValue)
{
    // Precision -1 chooses the decimals by size: 0.500, 5.00, 50.0, 500. The choice precedes the
    // rounding, so 99.96 keeps its one decimal and becomes "100.0". Halves round away from zero,
    // and a negative value that rounds to zero loses its sign.
    const struct {
        int precision;
        float value;
        const char* text;
    } cases[] = {
        {-1, 0.0f, "0.00"},    {-1, 0.5f, "0.500"},    {-1, 5.0f, "5.00"},    {-1, 50.0f, "50.0"}, {-1, 500.0f, "500"},
        {-1, -0.5f, "-0.500"}, {-1, -1e-20f, "0.000"}, {-1, 99.96f, "100.0"}, {0, 2.5f, "3"},      {0, -2.5f, "-3"},
        {2, 0.125f, "0.13"},   {2, -0.0001f, "0.00"},  {1, 12.34f, "12.3"},   {4, 1.0f, "1.0000"},
    };
    for (const auto& c : cases) {
        Mapping mapping(0.0f, 1.0f, c.precision);
        EXPECT_EQ(mapping.FormatValue(c.value), c.text) << c.precision << " " << c.value;
    }
    // Precisions beyond every digit a double holds show 15 decimals; negative ones but -1 none.
    for (const int precision : {15, 16, 309, 100000, INT32_MAX}) {
        EXPECT_EQ(Mapping(0.0f, 1.0f, precision).FormatValue(0.5f), "0.500000000000000") << precision;
        EXPECT_EQ(Mapping(0.0f, 1.0f, 0, precision).FormatValue(-2.0f, true), "-2.000000000000000") << precision;
    }
    for (const int precision : {-2, INT32_MIN})
        EXPECT_EQ(Mapping(0.0f, 1.0f, precision).FormatValue(2.5f), "3") << precision;

    Mapping two(0.0f, 1.0f, 1, 3);
    // The second argument of FormatValue switches from the first precision to the second one.
    EXPECT_EQ(two.FormatValue(0.5f), "0.5");
    EXPECT_EQ(two.FormatValue(0.5f, true), "0.500");
}

// Every value text, on the screens and for the host: the number, a space and
// its unit; a time in seconds from the first value that rounds to a second.
TEST(Mapping, ValueTextsCarryTheirUnit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values with "s-ms" are milliseconds. 999.4 still rounds to 999 ms, but 999.7 would round to
    // 1000 and is therefore shown as 1.00 s. Seconds keep two decimals even when precision 0 is
    // asked for. An empty unit and "noUnit" add neither text nor blank, and NaN is shown as zero.
    const struct {
        double value;
        int precision;
        const char* unit;
        const char* text;
    } cases[] = {
        {440.0, -1, "Hz", "440 Hz"},      {-1.549, -1, "dB", "-1.5 dB"},   {-0.04, -1, "dB", "0.0 dB"},
        {-12.0, 0, "dB", "-12 dB"},       {12.346, 2, "ct", "12.35 ct"},   {0.5, -1, "", "0.500"},
        {-0.25, -1, "noUnit", "-0.250"},  {400.0, -1, "s-ms", "400 ms"},   {999.7, -1, "s-ms", "1.00 s"},
        {999.4, -1, "s-ms", "999 ms"},    {12.25, 1, "s-ms", "12.3 ms"},   {1500.0, 0, "s-ms", "1.50 s"},
        {-2500.0, -1, "s-ms", "-2.50 s"}, {nan, -1, "%", "0.00 %"},        {-1e-9, 3, "%", "0.000 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueText(c.value, c.precision, c.unit), c.text) << c.value << " " << c.unit;
    // A short buffer holds what fits and its terminating zero.
    char text[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // 1234.5 rounds to 1235; four digits, the blank and the terminating zero fill the six bytes,
    // so the unit is cut off. The returned count leaves out the zero.
    EXPECT_EQ(WriteValueText(text, sizeof(text), 1234.5, -1, "Hz"), 5u);
    EXPECT_STREQ(text, "1235 ");
    // With size 0 there is no room even for the terminating zero, and the count is 0.
    EXPECT_EQ(WriteValueText(text, 0, 1.0, -1, "Hz"), 0u);
}

TEST(MappingTableCurves, KnobLandsWhereItsTimeIs)
{
    using namespace Norvane::MappingTools;
    for (const char* spec : {"EnveloppeTime", "MixerTime"}) {
        // The range 0 to 1 leaves the table's times as they are. These are far above 1, with
        // EnveloppeTime giving 1524 at 0.5, so a mapping that clamped them to its range before
        // inverting the curve would lose the knob's place.
        Mapping mapping(0.0f, 1.0f, -1, -1, GetPotardMapping(spec));
        for (float p : {0.1f, 0.5f, 0.9f}) {
            const float value = mapping.PositionToValue(p);
            EXPECT_NEAR(mapping.ValueToPosition(value), p, 1e-3f) << spec << " at " << p;
        }
    }
}

/*
 * Runs ArithmeticExpression::evaluate over small expressions and compares either the number or the
 * complete exception text. A shared constant table with overlapping names feeds the value and
 * error cases, and helpers build the expected texts, each tied to the parser method that gives up.
 * The last test probes the nesting limit from both sides.
 */
#include "ArithmeticExpression.h"
#include "CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Norvane::ArithmeticExpression;

namespace {

// w begins width, and a begins ab and abc, so a name read at the wrong length shows in the result.
// The entry with the empty name must not match: if it did, +2 would give 99 + 2 = 101 instead of
// an error.
const ArithmeticExpression::Constants kConstants = {
    {"w", 1.0}, {"width", 5.0}, {"h", 10.0}, {"a", 1.0}, {"ab", 2.0}, {"abc", 3.0}, {"", 99.0},
};

std::string Error(const std::string& text, const ArithmeticExpression::Constants& constants = kConstants)
{
    try {
        ArithmeticExpression::evaluate(text, constants);
    } catch (const Norvane::CException& e) {
        return e.what();
    }
    return "no exception";
}

std::string AtEvaluate(const std::string& text)
{
    return "Unknown character in expression " + text + "(Norvane::ArithmeticExpression::evaluate::Line 27)";
}

std::string AtConstant(const std::string& text)
{
    return "Unknown character in expression " + text + "(Norvane::ArithmeticExpression::constant::Line 82)";
}

std::string AtParenthesis(const std::string& text)
{
    return "Mismatching parenthesis in expression" + text + "(Norvane::ArithmeticExpression::factor::Line 99)";
}

std::string AtEnd(const std::string& text)
{
    return "Unexpected end of expression " + text + "(Norvane::ArithmeticExpression::factor::Line 107)";
}

} // namespace

TEST(Expression, Results)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1 + 2 * 3", 7.0},
        {"(1+2)*3", 9.0},
        {"8/2/2", 2.0},
        {"2-3-4", -5.0},
        {"-(2+3)", -5.0},
        {"2*-3", -6.0},
        {"--2", 2.0},
        {"0.25", 0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"  12 . 5 ", 12.5},
        {"((((7))))", 7.0},
        {"h*2", 20.0},
        {"h/4-1", 1.5},
        // The longest name that the text continues with is read.
        {"width", 5.0},
        {"w*width", 5.0},
        {"abc+ab+a", 6.0},
        {"width-h/(w+1)", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ArithmeticExpression::evaluate(c.text, kConstants), c.value) << c.text;

    EXPECT_TRUE(std::isinf(ArithmeticExpression::evaluate("1/0")));
    EXPECT_TRUE(std::isnan(ArithmeticExpression::evaluate("0/0")));
}

TEST(Expression, ErrorTexts)
{
    // The texts carry the expression with its blanks removed but its tab kept. The place tells how
    // far reading got: wid reads w and leaves id over, which evaluate reports, while x matches no
    // name and fails in constant.
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"", AtEnd("")},
        {"2+", AtEnd("2+")},
        {"2 * ", AtEnd("2*")},
        {"(2+3", AtParenthesis("(2+3")},
        {"(2+3x", AtParenthesis("(2+3x")},
        {"2+3)", AtEvaluate("2+3)")},
        {"1.2.3", AtEvaluate("1.2.3")},
        {"h h", AtEvaluate("hh")},
        {"widthw", AtEvaluate("widthw")},
        {"1\t+2", AtEvaluate("1\t+2")},
        {"+2", AtConstant("+2")},
        {"2*x", AtConstant("2*x")},
        {"wid", AtEvaluate("wid")},
        {"$", AtConstant("$")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Error(c.text), c.error) << c.text;

    EXPECT_EQ(Error("w", {}), AtConstant("w"));
}

TEST(Expression, NestingIsBounded)
{
    const int limit = ArithmeticExpression::kMaxDepth;
    // Each "(" or "-" and the final number count one level.
    EXPECT_DOUBLE_EQ(ArithmeticExpression::evaluate(std::string(limit - 1, '(') + "4" + std::string(limit - 1, ')')),
                     4.0);
    // Each minus flips the sign, so an odd limit - 1 gives -4 and an even one 4.
    EXPECT_DOUBLE_EQ(ArithmeticExpression::evaluate(std::string(limit - 1, '-') + "4"), (limit - 1) % 2 ? -4.0 : 4.0);

    const std::string suffix = "(Norvane::ArithmeticExpression::factor::Line 92)";
    // One level too many: limit brackets and the number make limit + 1. The 10000 unclosed
    // brackets must meet the depth limit before the missing end is noticed.
    for (const std::string& text : {std::string(limit, '(') + "4" + std::string(limit, ')'),
                                    std::string(10000, '(') + "1" + std::string(10000, ')'), std::string(10000, '('),
                                    std::string(10000, '-') + "1"}) {
        EXPECT_EQ(Error(text), "Expression nested too deeply " + text + suffix) << text.size();
    }
}

/*
 * Checks the text CException builds, message(where::Line N), first from plain constructor calls
 * and then through NV_THROW, which has to supply the file and line by itself.
 */
#include "CException.h"

#include <gtest/gtest.h>

#include <string>

using Norvane::CException;

TEST(Exception, TextNamesWhereItWasRaised)
{
    // The line number is written as it comes, so 0 and -7 appear unchanged, and an empty message
    // leaves just the bracketed place.
    const struct {
        const char* message;
        const char* where;
        int line;
        const char* expected;
    } cases[] = {
        {"Curve not found", "/src/math/mapping/PotardMappingUtils.h", 179,
         "Curve not found(/src/math/mapping/PotardMappingUtils.h::Line 179)"},
        {"Division by zero", "Norvane::ArithmeticExpression::evaluate", 42,
         "Division by zero(Norvane::ArithmeticExpression::evaluate::Line 42)"},
        {"", "file.cpp", 0, "(file.cpp::Line 0)"},
        {"negative", "f", -7, "negative(f::Line -7)"},
    };
    for (const auto& c : cases) {
        const CException e(c.message, c.where, c.line);
        EXPECT_STREQ(e.what(), c.expected);
    }
}

TEST(Exception, CopiesKeepTheTextAndCatchAsStandardException)
{
    // Lives outside the try block so that the handler can read it; the assignment shares a source
    // line with NV_THROW because both must see the same __LINE__.
    int line = 0;
    try {
        // clang-format off
        line = __LINE__; NV_THROW(std::string("thrown ") + "here");
        // clang-format on
    } catch (const std::exception& e) {
        const CException* ours = dynamic_cast<const CException*>(&e);
        ASSERT_NE(ours, nullptr);
        const CException copy = *ours;
        const std::string expected = "thrown here(" + std::string(__FILE__) + "::Line " + std::to_string(line) + ")";
        EXPECT_EQ(e.what(), expected);
        EXPECT_EQ(copy.what(), expected);
        return;
    }
    FAIL() << "nothing thrown";
}

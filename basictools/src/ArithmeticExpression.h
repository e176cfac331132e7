#pragma once
// Evaluates the small arithmetic expressions of skin attributes: + - * /,
// unary minus, parentheses, decimal numbers and named constants.
#include <cstdint>
#include <map>
#include <string>

namespace Norvane {

class ArithmeticExpression {
public:
    using Constants = std::map<std::string, double>;

    // Blanks are ignored. Throws CException for a malformed text, an unknown
    // name or nesting deeper than kMaxDepth.
    static double evaluate(const std::string& text, const Constants& constants = {});

    // Nesting of parentheses and unary minus signs allowed in one expression.
    static constexpr int kMaxDepth = 256;

private:
    ArithmeticExpression(const std::string& text, const Constants& constants);

    char Current() const { return mPosition < mText.size() ? mText[mPosition] : kEnd; }

    double expression();
    double term();
    double factor();
    double number();
    double constant();

    static constexpr char kEnd = '$';
    std::string mText;
    uint64_t mPosition = 0;
    const Constants& mConstants;
    int mDepth = 0;
};

} // namespace Norvane

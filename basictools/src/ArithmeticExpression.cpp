#include "ArithmeticExpression.h"

#include "CException.h"
#include "PathTools.h"

namespace Norvane {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

ArithmeticExpression::ArithmeticExpression(const std::string& text, const Constants& constants)
    : mText(ReplaceAll(text, " ", "")), mConstants(constants)
{
}

double ArithmeticExpression::evaluate(const std::string& text, const Constants& constants)
{
    ArithmeticExpression parser(text, constants);
    const double value = parser.expression();
    if (parser.mPosition < parser.mText.size())
        throw CException("Unknown character in expression " + parser.mText, "Norvane::ArithmeticExpression::evaluate",
                         27);
    return value;
}

double ArithmeticExpression::expression()
{
    double value = term();
    for (;;) {
        const char c = Current();
        if (c == '+') {
            ++mPosition;
            value += term();
        } else if (c == '-') {
            ++mPosition;
            value -= term();
        } else {
            return value;
        }
    }
}

double ArithmeticExpression::term()
{
    double value = factor();
    for (;;) {
        const char c = Current();
        if (c == '*') {
            ++mPosition;
            value *= factor();
        } else if (c == '/') {
            ++mPosition;
            value /= factor();
        } else {
            return value;
        }
    }
}

double ArithmeticExpression::factor()
{
    // Every nested "(" or "-" passes here, so this bounds the recursion.
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{++mDepth};
    if (mDepth > kMaxDepth)
        throw CException("Expression nested too deeply " + mText, "Norvane::ArithmeticExpression::factor", 92);

    const char c = Current();
    if (c == '-') {
        ++mPosition;
        return -factor();
    }
    if (IsDigit(c) || c == '.')
        return number();
    if (c == '(') {
        ++mPosition;
        const double value = expression();
        if (Current() == ')') {
            ++mPosition;
            return value;
        }
        throw CException("Mismatching parenthesis in expression" + mText, "Norvane::ArithmeticExpression::factor", 99);
    }
    if (mPosition < mText.size())
        return constant();
    throw CException("Unexpected end of expression " + mText, "Norvane::ArithmeticExpression::factor", 107);
}

double ArithmeticExpression::number()
{
    double value = 0.0;
    while (IsDigit(Current())) {
        value = value * 10.0 + (Current() - '0');
        ++mPosition;
    }
    if (Current() == '.') {
        ++mPosition;
        double weight = 0.1;
        while (IsDigit(Current())) {
            value += (Current() - '0') * weight;
            weight *= 0.1;
            ++mPosition;
        }
    }
    return value;
}

// Of the names that the text continues with, the longest wins, so "width" is
// read whole even when "w" is also defined.
double ArithmeticExpression::constant()
{
    const size_t rest = mText.size() - mPosition;
    const Constants::value_type* best = nullptr;
    for (const auto& entry : mConstants) {
        const std::string& name = entry.first;
        if (name.empty() || name.size() > rest || (best && name.size() <= best->first.size()))
            continue;
        if (mText.compare(mPosition, name.size(), name) == 0)
            best = &entry;
    }
    if (!best)
        throw CException("Unknown character in expression " + mText, "Norvane::ArithmeticExpression::constant", 82);
    mPosition += best->first.size();
    return best->second;
}

} // namespace Norvane

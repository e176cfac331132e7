#pragma once
// Names of mapping and amount parameters: a family base followed by a number.
#include <cstdint>
#include <string>

namespace Norvane::WrapperLib::MappingNames {

// The text up to and including its last non-digit; all digits (or empty): the text itself.
inline std::string StripTrailingDigits(const std::string& text)
{
    const size_t last = text.find_last_not_of("0123456789");
    return last == std::string::npos ? text : text.substr(0, last + 1);
}

// The decimal number that follows the first baseLength characters: 0 when there
// is none, -1 when it is not a number of at most nine digits.
inline int64_t NumberAfter(const std::string& text, size_t baseLength)
{
    if (baseLength >= text.size())
        return 0;
    const std::string digits = text.substr(baseLength);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(digits);
}

// Index of a numbered parameter among those of its owner, whose first one is
// firstName: its number minus the first number; -1 when it lies before it.
inline int32_t IndexFromFirst(const std::string& name, const std::string& firstName)
{
    if (name == firstName)
        return 0;
    const std::string base = StripTrailingDigits(firstName);
    if (StripTrailingDigits(name) != base)
        return -1;
    const int64_t first = NumberAfter(firstName, base.size());
    const int64_t own = NumberAfter(name, base.size());
    if (first < 0 || own < first)
        return -1;
    return static_cast<int32_t>(own - first);
}

} // namespace Norvane::WrapperLib::MappingNames

#pragma once
// The processor's state writes data values as lowercase hexadecimal text, two
// digits a byte, so that the text archive carries any bytes; both sides of the
// plug-in read it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

inline std::string ToHex(const void* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// False, with out left partly filled, for text of odd length or with a
// character that is no lowercase hexadecimal digit.
inline bool FromHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(text.size() / 2);
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]), low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

} // namespace Norvane::WrapperLib

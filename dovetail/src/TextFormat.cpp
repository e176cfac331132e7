#include "TextFormat.h"

#include <cmath>
#include <cstdint>

namespace Norvane::DovetailEngine {

namespace {

void Put(char* text, size_t size, size_t& at, char c)
{
    if (at + 1 < size)
        text[at++] = c;
}

void PutText(char* text, size_t size, size_t& at, const char* s)
{
    while (*s)
        Put(text, size, at, *s++);
}

} // namespace

void FormatFixed3(float v, char* text, size_t size)
{
    if (!text || size == 0)
        return;
    size_t at = 0;
    if (std::signbit(v) && !std::isnan(v))
        Put(text, size, at, '-');
    if (std::isnan(v)) {
        PutText(text, size, at, std::signbit(v) ? "-nan" : "nan");
    } else if (std::isinf(v)) {
        PutText(text, size, at, "inf");
    } else {
        // A float times 1000 is exact in double precision (24 + 10 bits), so
        // rounding it to an integer rounds the exact value, ties to even, as
        // the C library does.
        const double scaled = std::nearbyint(std::fabs(static_cast<double>(v)) * 1000.0);
        char digits[48];
        int n = 0;
        if (scaled < 1.8e19) {
            uint64_t x = static_cast<uint64_t>(scaled);
            do {
                digits[n++] = static_cast<char>('0' + x % 10);
                x /= 10;
            } while (x != 0 && n < 40);
        } else {
            // Beyond 64 bits (no engine parameter gets there): close digits.
            double x = std::fabs(static_cast<double>(v));
            digits[n++] = '0';
            digits[n++] = '0';
            digits[n++] = '0';
            while (x >= 1.0 && n < 46) {
                const double q = std::floor(x / 10.0);
                digits[n++] = static_cast<char>('0' + static_cast<int>(x - q * 10.0));
                x = q;
            }
        }
        while (n < 4)
            digits[n++] = '0';
        for (int i = n - 1; i >= 3; --i)
            Put(text, size, at, digits[i]);
        Put(text, size, at, '.');
        for (int i = 2; i >= 0; --i)
            Put(text, size, at, digits[i]);
    }
    text[at] = '\0';
}

} // namespace Norvane::DovetailEngine

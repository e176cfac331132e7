#pragma once
// Writes a display text piece by piece into a caller's buffer, never past its
// last byte and always terminated. Numbers are written as printf writes them
// in the C locale ("%.2f", "%i"), whatever locale the process has set, and
// nothing is allocated, so the writer may be used on the audio thread.
#include <charconv>
#include <cstddef>
#include <cstdint>

namespace Norvane {

class FixedTextWriter {
  public:
    FixedTextWriter(char* text, size_t size)
        : mAt(text), mEnd(size > 0 ? text + size - 1 : text), mHasRoom(text != nullptr && size > 0)
    {
        Terminate();
    }

    FixedTextWriter& Str(const char* s)
    {
        while (mHasRoom && *s && mAt < mEnd)
            *mAt++ = *s++;
        return Terminate();
    }
    // "%.<precision>f" of a float argument.
    FixedTextWriter& Fixed(float value, int precision)
    {
        char digits[64];
        const auto r = std::to_chars(digits, digits + sizeof(digits), static_cast<double>(value),
                                     std::chars_format::fixed, precision);
        return Piece(digits, r.ec == std::errc() ? r.ptr : digits);
    }
    // "%i" of an integer (of any width up to 64 bits).
    FixedTextWriter& Int(int64_t value)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof(digits), value);
        return Piece(digits, r.ptr);
    }

  private:
    FixedTextWriter& Piece(const char* from, const char* to)
    {
        while (mHasRoom && from < to && mAt < mEnd)
            *mAt++ = *from++;
        return Terminate();
    }
    FixedTextWriter& Terminate()
    {
        if (mHasRoom)
            *mAt = '\0';
        return *this;
    }

    char* mAt;
    char* mEnd;
    bool mHasRoom;
};

} // namespace Norvane

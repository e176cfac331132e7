/*
 * Writes values to a stream as text tokens and reads them back in the same order. On the writing
 * side a token passes through Delimit, which puts the single space before it, and then Write,
 * which throws as soon as the stream fails. On the reading side numbers are cut out by NumberToken
 * and parsed strictly, while texts are taken by their stored length. The reader works on the
 * stream buffer directly and counts consumed bytes, so that stored lengths can be checked against
 * what is left. Both constructors handle the header, so an archive object is ready for values once
 * it exists.
 */
#include "Preset/PresetTextArchive.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Norvane::JuceNorvaneLib::Archive {

namespace {
// Texts are read in pieces of this size, so a length that the stream cannot
// back up never turns into one large allocation.
constexpr uint64_t kReadChunk = 1 << 20;
// A number token may hold 64 characters; one more makes NumberToken throw, so an endless run of
// digits cannot grow the token without limit.
constexpr size_t kMaxNumberToken = 64;

// A free function, because the text must be ready before the runtime_error base is built.
// kInputStreamError with "no archive header" gives "input stream error (no archive header)"; an
// empty detail adds no parentheses.
std::string ComposeText(ArchiveError::Code code, const std::string& detail)
{
    std::string text = ArchiveError::CodeText(code);
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

// Takes an int so that the end-of-file value can be passed in; it matches none of the characters,
// which ends SkipWhitespace at the end of the stream.
bool IsSpace(int c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

ArchiveError::ArchiveError(Code code, const std::string& detail)
    : std::runtime_error(ComposeText(code, detail)), mCode(code)
{
}

const char* ArchiveError::CodeText(Code code)
{
    switch (code) {
    case kInputStreamError:
        return "input stream error";
    case kOutputStreamError:
        return "output stream error";
    case kInvalidSignature:
        return "invalid signature";
    case kUnsupportedVersion:
        return "unsupported version";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "archive error";
}

// ---------------------------------------------------------------- writer

TextOArchive::TextOArchive(std::ostream& stream) : mStream(stream)
{
    // The explicit std::string matters: a bare const char* would convert to bool and pick that
    // overload, writing "1" instead of the signature.
    Primitive(std::string(kSignature));
    Primitive(kLibraryVersion);
}

// The destructor writes nothing, so the owner has to call this to get the line feed and the flush.
// Further calls do nothing.
void TextOArchive::Close()
{
    if (mClosed)
        return;
    // Set before writing, so a Close that threw is not tried again by a later call.
    mClosed = true;
    Write("\n", 1);
    mStream.flush();
    CheckStream();
}

void TextOArchive::CheckStream()
{
    if (!mStream)
        throw ArchiveError(ArchiveError::kOutputStreamError);
}

void TextOArchive::Write(const char* data, size_t size)
{
    mStream.write(data, static_cast<std::streamsize>(size));
    CheckStream();
}

// Puts the space before a token rather than after it, so the archive starts directly with "22" and
// no space trails the last number.
void TextOArchive::Delimit()
{
    CheckStream();
    if (!mFirstToken)
        Write(" ", 1);
    mFirstToken = false;
}

// Length, one space, then the raw bytes, with no escaping: "a b" becomes "3 a b". An empty text
// still gets its space, so "0 " is followed by the next token's own space, and the reader copes
// with both.
void TextOArchive::Primitive(const std::string& value)
{
    Primitive(static_cast<uint64_t>(value.size()));
    Write(" ", 1);
    if (!value.empty())
        Write(value.data(), value.size());
}

void TextOArchive::Primitive(bool value)
{
    Delimit();
    Write(value ? "1" : "0", 1);
}

namespace {
// The longest 64-bit value has 20 characters, so 32 always suffice and the error code needs no
// check. The text is not meant to be NUL-terminated; use the returned size.
template <class T> std::pair<std::array<char, 32>, size_t> IntegerText(T value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer, static_cast<size_t>(result.ptr - buffer.data())};
}
} // namespace

void TextOArchive::Primitive(int32_t value)
{
    Delimit();
    const auto [text, size] = IntegerText(value);
    Write(text.data(), size);
}

// Written as a decimal number, never as a character: 65 goes out as "65", not "A".
void TextOArchive::Primitive(uint8_t value)
{
    Primitive(static_cast<uint32_t>(value));
}

void TextOArchive::Primitive(uint32_t value)
{
    Delimit();
    const auto [text, size] = IntegerText(value);
    Write(text.data(), size);
}

void TextOArchive::Primitive(uint64_t value)
{
    Delimit();
    const auto [text, size] = IntegerText(value);
    Write(text.data(), size);
}

// Eight significant digits of the value widened to double, as "%.8g" in the
// classic locale writes them ("0.5", "0.69999999", "1.5258789e-05").
void TextOArchive::Primitive(float value)
{
    Delimit();
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                                      std::chars_format::general, 8);
    Write(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
}

// ---------------------------------------------------------------- reader

TextIArchive::TextIArchive(std::istream& stream) : mBuffer(stream.rdbuf())
{
    if (!mBuffer || !stream.good())
        throw ArchiveError(ArchiveError::kInputStreamError, "stream not readable");
    // Measures the bytes from here to the end by seeking there and back. A stream that cannot seek
    // leaves mSizeKnown false, and CheckLength then lets every length pass.
    const auto start = mBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (start != std::streampos(-1)) {
        const auto end = mBuffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        if (end != std::streampos(-1) && mBuffer->pubseekpos(start, std::ios_base::in) == start && end >= start) {
            mSizeKnown = true;
            mSize = static_cast<uint64_t>(end - start);
        } else {
            mBuffer->pubseekpos(start, std::ios_base::in);
        }
    }

    // Also skips the line feed that Close left behind when this archive follows another one in the
    // same stream.
    SkipWhitespace();
    uint64_t length = 0;
    const std::string token = NumberToken("0123456789");
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), length);
    if (token.empty() || parsed.ec != std::errc() || parsed.ptr != token.data() + token.size())
        throw ArchiveError(ArchiveError::kInputStreamError, "no archive header");
    // Checked before the string is allocated, so a foreign number at the start never decides how
    // much memory is taken.
    if (length != std::strlen(kSignature))
        throw ArchiveError(ArchiveError::kInvalidSignature);
    Get();
    std::string signature(length, '\0');
    for (char& c : signature) {
        const int next = Get();
        if (next == std::char_traits<char>::eof())
            throw ArchiveError(ArchiveError::kInputStreamError, "stream ends in the header");
        c = static_cast<char>(next);
    }
    if (signature != kSignature)
        throw ArchiveError(ArchiveError::kInvalidSignature);
    // Older versions are accepted and remembered, because CollectionHeader depends on the version;
    // 11 or more is refused.
    Primitive(mLibraryVersion);
    if (mLibraryVersion > kLibraryVersion)
        throw ArchiveError(ArchiveError::kUnsupportedVersion, "library version " + std::to_string(mLibraryVersion) +
                                                                  " is above " + std::to_string(kLibraryVersion));
}

int TextIArchive::Peek()
{
    return mBuffer->sgetc();
}

// Counts only bytes really taken. Every read has to keep mConsumed right, or CheckLength compares
// against a wrong remainder.
int TextIArchive::Get()
{
    const int c = mBuffer->sbumpc();
    if (c != std::char_traits<char>::eof())
        ++mConsumed;
    return c;
}

void TextIArchive::SkipWhitespace()
{
    while (IsSpace(Peek()))
        Get();
}

// Collects characters while they belong to the allowed set and leaves the first other one in the
// stream: from "12 7" it returns "12" and the space stays. The result is never empty; nothing to
// collect throws.
std::string TextIArchive::NumberToken(const char* allowed)
{
    SkipWhitespace();
    std::string token;
    // Digits are in every set: the set is looked through only for the other characters.
    const auto inSet = [allowed](int c) {
        // The zero byte is excluded by hand because strchr would find the terminator of the set
        // and report a match.
        return (c >= '0' && c <= '9') || (c != std::char_traits<char>::eof() && c != 0 && std::strchr(allowed, c));
    };
    for (int c = Peek(); inSet(c); c = Peek()) {
        if (token.size() >= kMaxNumberToken)
            throw ArchiveError(ArchiveError::kInputStreamError, "number too long");
        token.push_back(static_cast<char>(Get()));
    }
    if (token.empty())
        throw ArchiveError(ArchiveError::kInputStreamError,
                           Peek() == std::char_traits<char>::eof() ? "unexpected end of stream" : "number expected");
    return token;
}

void TextIArchive::CheckLength(uint64_t length, const char* what) const
{
    if (!mSizeKnown)
        return;
    // Guards the unsigned subtraction, which would wrap to a huge remainder if more was consumed
    // than measured. With 100 bytes measured and 40 consumed, a length of 60 passes and 61 throws.
    const uint64_t left = mSize > mConsumed ? mSize - mConsumed : 0;
    if (length > left)
        throw ArchiveError(ArchiveError::kInputStreamError, std::string(what) + " " + std::to_string(length) +
                                                                " is larger than the " + std::to_string(left) +
                                                                " bytes left in the stream");
}

namespace {
// The whole token must be used up and fit into T, otherwise it throws. from_chars does not accept
// a leading plus, so that is stepped over first.
template <class T> T ParseInteger(std::string token, const char* what)
{
    const char* begin = token.data();
    const char* end = token.data() + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    T value{};
    const auto result = std::from_chars(begin, end, value);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        throw ArchiveError(ArchiveError::kInputStreamError, std::string("invalid ") + what + " '" + token + "'");
    return value;
}
} // namespace

// Exactly one separator is taken, not all whitespace, since the text itself may start with spaces:
// "3  ab" yields " ab". A zero length right at the end of the stream is accepted as an empty text.
void TextIArchive::Primitive(std::string& value)
{
    uint64_t length = 0;
    Primitive(length);
    CheckLength(length, "text length");
    // One separator byte follows the length.
    if (Get() == std::char_traits<char>::eof()) {
        if (length != 0)
            throw ArchiveError(ArchiveError::kInputStreamError, "unexpected end of stream");
        value.clear();
        return;
    }
    value.clear();
    // Reserving up front is done only when CheckLength has really bounded the length; otherwise
    // the text grows piece by piece and a short read stops it.
    if (mSizeKnown)
        value.reserve(static_cast<size_t>(length));
    uint64_t left = length;
    while (left > 0) {
        const size_t piece = static_cast<size_t>(std::min(left, kReadChunk));
        const size_t offset = value.size();
        value.resize(offset + piece);
        const std::streamsize got = mBuffer->sgetn(value.data() + offset, static_cast<std::streamsize>(piece));
        // sgetn bypasses Get, so the count is brought up to date here, also for a short read.
        if (got > 0)
            mConsumed += static_cast<uint64_t>(got);
        if (got != static_cast<std::streamsize>(piece))
            throw ArchiveError(ArchiveError::kInputStreamError, "text cut short by the end of the stream");
        left -= piece;
    }
}

// Only the exact tokens "0" and "1" count; "01" or "2" throws.
void TextIArchive::Primitive(bool& value)
{
    const std::string token = NumberToken("+-0123456789");
    if (token == "0")
        value = false;
    else if (token == "1")
        value = true;
    else
        throw ArchiveError(ArchiveError::kInputStreamError, "invalid bool '" + token + "'");
}

void TextIArchive::Primitive(int32_t& value)
{
    value = ParseInteger<int32_t>(NumberToken("+-0123456789"), "integer");
}

// Parsed as 32 bits first, so 256 is reported as a byte above 255 instead of as an unreadable
// number.
void TextIArchive::Primitive(uint8_t& value)
{
    const uint32_t wide = ParseInteger<uint32_t>(NumberToken("+0123456789"), "byte");
    if (wide > 255)
        throw ArchiveError(ArchiveError::kInputStreamError, "byte value " + std::to_string(wide) + " above 255");
    value = static_cast<uint8_t>(wide);
}

void TextIArchive::Primitive(uint32_t& value)
{
    value = ParseInteger<uint32_t>(NumberToken("+0123456789"), "unsigned integer");
}

void TextIArchive::Primitive(uint64_t& value)
{
    value = ParseInteger<uint64_t>(NumberToken("+0123456789"), "unsigned integer");
}

// Independent of the locale, like the writer: the decimal separator is a point. A value too large
// for a float, such as "1e50", throws.
void TextIArchive::Primitive(float& value)
{
    const std::string token = NumberToken("+-.0123456789eE");
    const char* begin = token.data();
    const char* end = token.data() + token.size();
    if (*begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        throw ArchiveError(ArchiveError::kInputStreamError, "invalid float '" + token + "'");
}

// The item version has to be consumed even though nobody uses it, or the first element would be
// read from its token. In a version 10 archive "3 0 5 6 7" is a count of 3, item version 0 and the
// elements 5, 6, 7.
uint64_t TextIArchive::CollectionHeader()
{
    uint64_t count = 0;
    Primitive(count);
    // Every element takes at least one byte of the stream.
    CheckLength(count, "element count");
    if (mLibraryVersion > 3) {
        uint32_t itemVersion = 0;
        Primitive(itemVersion);
    }
    return count;
}

} // namespace Norvane::JuceNorvaneLib::Archive

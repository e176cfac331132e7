/*
 * Reads numbers in two manners and replaces files. The Leading functions accept trailing text and
 * give 0 when there is no number, while the Parse functions demand that the text be a number in
 * range and leave out unchanged when they return false.
 */
#include "Midi/MidiTextTools.h"

#include "PathTools.h"

#include <boost/filesystem.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace Norvane::MidiText {

int64_t LeadingInteger(const char* text)
{
    if (text == nullptr)
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end == text ? 0 : static_cast<int64_t>(value); // strtoll saturates on overflow
}

double LeadingReal(const char* text)
{
    if (text == nullptr)
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end == text ? 0.0 : value;
}

bool ParseUnsigned32(const std::string& text, uint32_t& out)
{
    // Ten digits are enough for 32 bits and cannot overflow the 64-bit sum. "4294967295" passes,
    // "4294967296" fails the range test below, and eleven digits are refused even when they are
    // leading zeros.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool ParseSigned32AutoBase(const std::string& text, int32_t& out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& text)
{
    namespace fs = boost::filesystem;
    const fs::path target(path);
    boost::system::error_code error;
    // An error here is not reported on its own: the result is that of the write, which needs the
    // folder.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    std::string errorText;
    return WriteFileReplacing(path, text, errorText);
}

} // namespace Norvane::MidiText

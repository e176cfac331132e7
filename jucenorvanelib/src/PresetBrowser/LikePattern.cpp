#include "PresetBrowser/LikePattern.h"

#include "PresetBrowser/Database.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Norvane::JuceNorvaneLib::ControllerSql {

namespace {

enum class Match { kMatch, kNoMatch, kNoWildcardMatch };

// One character as SQLite reads UTF-8: a lead byte takes every continuation
// byte that follows it; a sequence that decodes to ASCII, a surrogate or a
// non-character U+FFFE/U+FFFF reads as U+FFFD, and a stray continuation byte
// stands for itself. The terminating NUL reads as 0.
uint32_t ReadCharacter(const unsigned char*& at)
{
    uint32_t c = *at++;
    if (c < 0xc0)
        return c;
    // The payload bits of a lead byte 0xc0..0xff.
    const uint32_t lead = c - 0xc0;
    c = lead < 32   ? lead
        : lead < 48 ? lead - 32
        : lead < 56 ? lead - 48
        : lead < 60 ? lead - 56
        : lead < 62 ? lead - 60
                    : 0;
    while ((*at & 0xc0) == 0x80)
        c = (c << 6) + (0x3f & *at++);
    if (c < 0x80 || (c & 0xFFFFF800u) == 0xD800u || (c & 0xFFFFFFFEu) == 0xFFFEu)
        c = 0xFFFD;
    return c;
}

uint32_t Lower(uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

uint32_t Upper(uint32_t c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// kNoWildcardMatch: the text cannot match from here on whatever an earlier
// "%" takes, so the callers stop trying.
Match Compare(const unsigned char* pattern, const unsigned char* text)
{
    uint32_t c;
    while ((c = ReadCharacter(pattern)) != 0) {
        if (c == '%') {
            // A run of "%" and "_": each "_" takes one character.
            while ((c = ReadCharacter(pattern)) == '%' || c == '_')
                if (c == '_' && ReadCharacter(text) == 0)
                    return Match::kNoWildcardMatch;
            if (c == 0)
                return Match::kMatch;
            // The rest of the pattern, tried after each place where its first
            // character stands.
            if (c < 0x80) {
                const char stop[3] = {static_cast<char>(Upper(c)), static_cast<char>(Lower(c)), 0};
                while (true) {
                    text += std::strcspn(reinterpret_cast<const char*>(text), stop);
                    if (*text == 0)
                        break;
                    ++text;
                    const Match rest = Compare(pattern, text);
                    if (rest != Match::kNoMatch)
                        return rest;
                }
            } else {
                uint32_t c2;
                while ((c2 = ReadCharacter(text)) != 0) {
                    if (c2 != c)
                        continue;
                    const Match rest = Compare(pattern, text);
                    if (rest != Match::kNoMatch)
                        return rest;
                }
            }
            return Match::kNoWildcardMatch;
        }
        const uint32_t c2 = ReadCharacter(text);
        if (c == c2)
            continue;
        if (c < 0x80 && c2 < 0x80 && Lower(c) == Lower(c2))
            continue;
        if (c == '_' && c2 != 0)
            continue;
        return Match::kNoMatch;
    }
    return *text == 0 ? Match::kMatch : Match::kNoMatch;
}

} // namespace

bool MatchesLike(const char* text, const char* pattern)
{
    return Compare(reinterpret_cast<const unsigned char*>(pattern), reinterpret_cast<const unsigned char*>(text)) ==
           Match::kMatch;
}

bool LibraryLikeAgrees(Database& database)
{
    // Texts and patterns on which the usual builds differ: case folding
    // beyond ASCII, "_" over a multi-byte character, a malformed sequence
    // read as U+FFFD, a case-sensitive LIKE, "%" before a non-ASCII letter.
    static const char* const kProbes[][2] = {
        {"\xC3\x89", "\xC3\xA9"},     {"\xC3\xA9", "_"}, {"x\xC3\xA9y", "X_Y"},       {"aB", "Ab"},  {"\xC3", "_"},
        {"\xC1\x81", "\xEF\xBF\xBD"}, {"\x80z", "_Z"},   {"ab\xC3\xA9", "%\xC3\xA9"}, {"ab", "a_b"}, {"a%b", "a\\%b"},
        {"\xC3\x9F", "ss"},
    };
    SqlValues values;
    std::string sql = "SELECT ";
    for (const auto& probe : kProbes) {
        sql += values.empty() ? "? LIKE ?" : ", ? LIKE ?";
        values.emplace_back(std::string(probe[0]));
        values.emplace_back(std::string(probe[1]));
    }
    std::vector<std::string> answers;
    if (database.ExecuteBound(sql, values, &Database::AppendAllValues, &answers) != 0 ||
        answers.size() != std::size(kProbes))
        return false;
    for (size_t i = 0; i < answers.size(); ++i)
        if ((answers[i] == "1") != MatchesLike(kProbes[i][0], kProbes[i][1]) ||
            (answers[i] != "0" && answers[i] != "1"))
            return false;
    return true;
}

} // namespace Norvane::JuceNorvaneLib::ControllerSql

#pragma once
// Names of mapping and amount parameters: a family base followed by a number.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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

// A parameter name as words: a display name (it holds a space) keeps its
// words, each internal one of them read as below ("Voice1
// Palmyre_Voice_FilterCutoff" gives "Voice 1 Filter Cutoff"); an internal
// name keeps its last `parts` parts between "_" and splits them where a
// capital or a digit starts a word ("LowPassGate1_VactrolTime" with 2 parts
// gives "Low Pass Gate 1 Vactrol Time").
inline std::string ReadableName(const std::string& name, size_t parts = 1)
{
    if (name.find(' ') != std::string::npos) {
        if (name.find('_') == std::string::npos)
            return name;
        std::istringstream in(name);
        std::string words;
        for (std::string word; in >> word;)
            words += (words.empty() ? "" : " ") + ReadableName(word, parts);
        return words;
    }
    size_t from = name.size();
    for (size_t kept = 0; kept < parts && from != std::string::npos && from > 0; ++kept) {
        const size_t at = name.rfind('_', from - 1);
        from = at == std::string::npos ? std::string::npos : at;
    }
    const std::string tail = from == std::string::npos ? name : name.substr(from + 1);
    std::string words;
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        if (c == '_') {
            words += ' ';
            continue;
        }
        const char before = i > 0 ? tail[i - 1] : ' ';
        const bool upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
        const bool beforeLower = before >= 'a' && before <= 'z', beforeDigit = before >= '0' && before <= '9';
        if ((upper && (beforeLower || beforeDigit)) || (digit && !beforeDigit && before != ' ' && before != '_'))
            words += ' ';
        words += c;
    }
    return words.empty() ? name : words;
}

// One short label for several destinations: the words all labels begin and
// end with are written once, the words between them joined by "+" ("Send 1
// Return" and "Send 2 Return" give "Send 1+2 Return"). Repeated and empty
// labels count once; no label gives the empty text.
inline std::string CombineLabels(const std::vector<std::string>& labels)
{
    std::vector<std::vector<std::string>> words;
    std::vector<std::string> seen;
    for (const std::string& label : labels) {
        if (label.empty() || std::find(seen.begin(), seen.end(), label) != seen.end())
            continue;
        seen.push_back(label);
        std::istringstream in(label);
        std::vector<std::string> split;
        for (std::string word; in >> word;)
            split.push_back(word);
        if (!split.empty())
            words.push_back(std::move(split));
    }
    if (words.empty())
        return {};
    size_t shortest = words[0].size();
    for (const auto& w : words)
        shortest = std::min(shortest, w.size());
    const auto same = [&](auto at) {
        return std::all_of(words.begin(), words.end(), [&](const auto& w) { return at(w) == at(words[0]); });
    };
    size_t head = 0;
    while (head < shortest && same([head](const auto& w) { return w[head]; }))
        ++head;
    size_t tail = 0;
    while (tail < shortest && same([tail](const auto& w) { return w[w.size() - 1 - tail]; }))
        ++tail;
    // Every label keeps at least one word of its own between the shared ones.
    while (words.size() > 1 && head + tail >= shortest) {
        if (tail > 0)
            --tail;
        else
            --head;
    }
    const auto join = [](auto first, auto last) {
        std::string text;
        for (auto it = first; it != last; ++it)
            text += (text.empty() ? "" : " ") + *it;
        return text;
    };
    std::string middle;
    for (const auto& w : words) {
        const std::string own = join(w.begin() + static_cast<std::ptrdiff_t>(head),
                                     w.end() - static_cast<std::ptrdiff_t>(words.size() > 1 ? tail : 0));
        middle += (middle.empty() ? "" : "+") + own;
    }
    std::string text = join(words[0].begin(), words[0].begin() + static_cast<std::ptrdiff_t>(head));
    if (words.size() == 1)
        return join(words[0].begin(), words[0].end());
    text += (text.empty() ? "" : " ") + middle;
    const std::string end = join(words[0].end() - static_cast<std::ptrdiff_t>(tail), words[0].end());
    return end.empty() ? text : text + " " + end;
}

} // namespace Norvane::WrapperLib::MappingNames

#pragma once
// Small helpers shared by the browser controller's statements.
#include "PresetBrowser/Database.h"
#include "PresetBrowser/SqlFragment.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::ControllerSql {

// " WHERE " before the first condition, " AND " before the others; nothing for an empty one.
inline void AppendCondition(SqlFragment& where, const SqlFragment& condition)
{
    if (condition.IsEmpty())
        return;
    where += where.IsEmpty() ? " WHERE " : " AND ";
    where += condition;
}

// A whole decimal integer (an optional leading minus), or nothing.
inline std::optional<int64_t> ParseKey(const std::string& text)
{
    int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Leading blanks, an optional sign, then digits up to the first other character; 0 otherwise.
inline int64_t LeadingInteger(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    int64_t value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

inline std::string Text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// "?, ?, ..." over the values, each bound.
inline SqlFragment BoundList(const std::vector<int64_t>& values)
{
    SqlFragment list;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            list += ", ";
        list.Bind(values[i]);
    }
    return list;
}

inline SqlFragment BoundList(const std::vector<std::string>& values)
{
    SqlFragment list;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            list += ", ";
        list.Bind(values[i]);
    }
    return list;
}

// The keys among the texts, in order; texts that are no number are dropped.
inline std::vector<int64_t> ParseKeys(const std::vector<std::string>& texts)
{
    std::vector<int64_t> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts)
        if (const auto key = ParseKey(text))
            keys.push_back(*key);
    return keys;
}

// A transaction of the operation's own, unless the connection already holds one
// (the operation's statements then join it).
class OwnTransaction {
  public:
    OwnTransaction(Database& database, bool wanted)
    {
        if (wanted && database.IsUsable() && !database.IsInTransaction())
            mTransaction.emplace(database);
    }
    int Commit() { return mTransaction ? mTransaction->Commit() : 0; }
    bool IsOwn() const { return mTransaction.has_value() && mTransaction->IsActive(); }

  private:
    std::optional<Transaction> mTransaction;
};

} // namespace Norvane::JuceNorvaneLib::ControllerSql

#pragma once
// SQL text with the values of its "?" placeholders, in order. Fragments join
// text to text and values to values, so a statement built from several of them
// keeps every value bound to its own placeholder.
#include "PresetBrowser/Database.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

struct SqlFragment {
    std::string mText;
    SqlValues mValues;

    SqlFragment() = default;
    SqlFragment(std::string text) : mText(std::move(text)) {}
    SqlFragment(const char* text) : mText(text) {}
    SqlFragment(std::string text, SqlValues values) : mText(std::move(text)), mValues(std::move(values)) {}

    bool IsEmpty() const { return mText.empty(); }

    SqlFragment& operator+=(const SqlFragment& other)
    {
        mText += other.mText;
        mValues.insert(mValues.end(), other.mValues.begin(), other.mValues.end());
        return *this;
    }
    // Appends one placeholder and its value.
    SqlFragment& Bind(SqlValue value)
    {
        mText += "?";
        mValues.push_back(std::move(value));
        return *this;
    }

    int Execute(Database& database, RowHandler handler = nullptr, void* context = nullptr) const
    {
        return database.ExecuteBound(mText, mValues, handler, context);
    }
    int ExecuteKeys(Database& database, KeyHandler handler, void* context) const
    {
        return database.ExecuteKeys(mText, mValues, handler, context);
    }
};

inline SqlFragment operator+(SqlFragment left, const SqlFragment& right)
{
    left += right;
    return left;
}

} // namespace Norvane::JuceNorvaneLib

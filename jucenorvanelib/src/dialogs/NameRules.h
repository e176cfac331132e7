#pragma once
// What a user-given name may hold, for every text entry of the interface.
// Byte strings: a character outside ASCII never belongs to them.
#include <string>

namespace Norvane::JuceNorvaneLib {

// Letters, digits and ._- (){}[]&'
inline constexpr const char* NameAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
// What free-text entries add to NameAlphabet when they allow punctuation.
inline constexpr const char* FreeTextPunctuation = ",;:!?=<>#/\\\"";

// Length first (in bytes, at most maxLength), then not empty, then only
// NameAlphabet. On failure message is set to the reason; otherwise untouched.
bool IsValidName(const std::string& name, int maxLength, std::string& message);
// An optional sign and decimal digits, nothing else.
bool IsIntegerString(const std::string& text);

} // namespace Norvane::JuceNorvaneLib

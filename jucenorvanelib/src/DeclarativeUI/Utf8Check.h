#pragma once
// The check of outside texts before they become framework strings.
#include <string>

namespace Norvane::JuceNorvaneLib {

// True for well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF). The framework's strings copy a malformed sequence past the end of
// the text they allocated for it.
bool IsWellFormedUtf8(const std::string& text);

} // namespace Norvane::JuceNorvaneLib

#pragma once
// Number reading and file replacement shared by the MIDI file readers and writers.
#include <cstdint>
#include <string>

namespace Norvane::MidiText {

// Optional blanks, sign and decimal digits from the start of the text (no digits: 0);
// saturates at the 64-bit range.
int64_t LeadingInteger(const char* text);
// A decimal real number from the start of the text (none: 0).
double LeadingReal(const char* text);
// The whole text is decimal digits and fits in 32 bits.
bool ParseUnsigned32(const std::string& text, uint32_t& out);
// strtol with base 0 (decimal, "0x" hexadecimal, leading-0 octal): the whole text is
// one number within the 32-bit signed range.
bool ParseSigned32AutoBase(const std::string& text, int32_t& out);

// Writes the text beside the file first and then renames it over the file, so the
// file is either the old one or the complete new one. False (file untouched) when
// the text cannot be written.
bool ReplaceFileContents(const std::string& path, const std::string& text);

} // namespace Norvane::MidiText

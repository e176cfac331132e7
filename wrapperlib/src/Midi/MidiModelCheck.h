#pragma once
// The checks of the MIDI assignment model: a failed check writes an assertion
// record in category "internal" and raises std::logic_error with the checked
// expression, unless that category's threshold is at the assertion level, in
// which case the caller goes on (and must not use what it checked).

namespace Norvane::JuceNorvaneLib {

// Returns the condition. Raises std::logic_error when it is false and the
// "internal" threshold is below the assertion level.
bool CheckMidiModel(bool condition, const char* expression, const char* message, const char* file, int line,
                    const char* function);

} // namespace Norvane::JuceNorvaneLib

#define NV_MIDI_CHECK(condition, expression, message)                                                                  \
    ::Norvane::JuceNorvaneLib::CheckMidiModel((condition), (expression), (message), __FILE__, __LINE__,                \
                                              __PRETTY_FUNCTION__)

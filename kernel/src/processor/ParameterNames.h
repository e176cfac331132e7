/*
 * Holds the names that the descriptor tables look up by position; being inline, each is one object
 * shared by all the sources that include it.
 */
#pragma once
// The parameter names of the piano libraries, shared by their tables.

#include <string>

namespace Norvane::Processor::ParameterNames {

inline const std::string kEqBandNames[10] = {
    "32 Hz low shelf gain", "63 Hz peak gain", "125 Hz peak gain", "250 Hz peak gain", "500 Hz peak gain",
    "1 kHz peak gain",      "2 kHz peak gain", "4 kHz peak gain",  "8 kHz peak gain",  "16 kHz high shelf gain"};
// Index i names id 98 + i in the Brisant table, so reordering renames parameters.
inline const std::string kVelocityCurveY[5] = {"Velocity Curve Point 1 Y", "Velocity Curve Point 2 Y",
                                               "Velocity Curve Point 3 Y", "Velocity Curve Point 4 Y",
                                               "Velocity Curve Point 5 Y"};
// Starts at point 2: index 0 is id 103.
inline const std::string kVelocityCurveX[3] = {"Velocity Curve Point 2 X", "Velocity Curve Point 3 X",
                                               "Velocity Curve Point 4 X"};
// A prefix; the table appends 1 to 128.
inline const std::string kNoteColor = "NoteColor";
inline const std::string kPanic = "Panic";
inline const std::string kPresetLoading = "PresetLoading";

} // namespace Norvane::Processor::ParameterNames

#pragma once
// The reed piano's parameter names. Lists and constants that both piano
// libraries share come from the kernel's name header.

#include "ParameterNames.h"

#include <string>

namespace Norvane::Reed::ParameterNames {

using Norvane::Processor::ParameterNames::kEqBandNames;
using Norvane::Processor::ParameterNames::kNoteColor;
using Norvane::Processor::ParameterNames::kPanic;
using Norvane::Processor::ParameterNames::kPresetLoading;
using Norvane::Processor::ParameterNames::kVelocityCurveX;
using Norvane::Processor::ParameterNames::kVelocityCurveY;

inline const std::string kVowelX[5] = {"Vowel position 1 X", "Vowel position 2 X", "Vowel position 3 X",
                                       "Vowel position 4 X", "Vowel position 5 X"};
inline const std::string kVowelY[5] = {"Vowel position 1 Y", "Vowel position 2 Y", "Vowel position 3 Y",
                                       "Vowel position 4 Y", "Vowel position 5 Y"};

// Names the plug-in's skin and content use; no descriptor carries them.
inline const std::string kGuiSkin = "GUI skin";
inline const std::string kShowFxPanel = "Show FX panel";
inline const std::string kOpenMode = "Open mode";
inline const std::string kGuitarAmp = "Guitar Amp";

} // namespace Norvane::Reed::ParameterNames

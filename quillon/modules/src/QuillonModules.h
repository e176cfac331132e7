#pragma once
// The DSP modules of the expander synth: InstallQuillonModules fills a
// kernel's routine table with the start, process, effect and note routines of
// every kind the instrument plays. The routines run on the audio thread: they
// neither allocate, lock nor throw.

#include "QuillonModule.h"

namespace Norvane::Quillon {

void InstallQuillonModules(ModuleRoutines& routines);

namespace Modules {
// The two read-only tables every oscillator shares.
constexpr int kStepSamples = 32;
constexpr int kStepPositions = 64;
extern const float kStepTable[kStepSamples * kStepPositions];
extern const float kNoteRatios[385];
} // namespace Modules

} // namespace Norvane::Quillon

#pragma once
// Frequency ratio of a pitch offset in semitones, from a table covering
// -120 to +192 semitones.
namespace Norvane::dsp {

float SemitonesToRatio(float semitones);

} // namespace Norvane::dsp

#pragma once
// The tempo ratio of a synced rate or delay time, shared by the block-of-N
// engines.
namespace Norvane::Legacy {

// Sixteen steps of width 1/16 over 0..1: -8 .. -2 below 0.4375, then 1 .. 9
// (0 and -1 never occur). The value is a whole number held in a float; for a
// rate a negative -m means the tempo divided by m, a positive m the tempo
// multiplied by m. Below 0 reads as the first step, 1 and above (and NaN) as
// the last.
float TempoRatioSteps(float x);

} // namespace Norvane::Legacy

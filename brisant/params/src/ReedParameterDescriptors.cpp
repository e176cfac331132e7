/*
 * Builds the reed piano's parameter table, from which names, step counts, ranges and curves are
 * looked up by id. A row gives the id, name and step count, then the minimum, maximum and curve
 * index; a step count of 0 means continuous, and omitted ranges become 0 to 1 with curve 0. A
 * range may run backwards, as "Overdrive Tone" does from 0.999 down to 0.05. Fill enters the
 * literal rows first and then the numbered families in loops, and together they must cover each id
 * from 0 to 262 once. The parameter mapper switches on these same ids, so moving a row means
 * changing the mapper too.
 */
#include "ReedParameterDescriptors.h"

#include "ReedParameterNames.h"

#include <string>

namespace Norvane::Reed {

namespace {

using Row = BaseParameterDescriptors::Row;

// Rows with a literal name; the band, vowel, velocity-curve and note-colour
// rows take their names from the name lists.
const Row kRows[] = {
    {0, "Volume", 0, -32.0f, 12.0f},
    {1, "Vibrato", 0, 0.0f, 10.0f},
    {2, "Sustain Pedal", 0},
    {3, "Vibrato Rate", 0, 0.01f, 20.0f, 7},
    {4, "Pickup Distance", 0, 0.2f, 2.0f},
    {5, "Pickup Axis", 0},
    {6, "Impedance", 0, 0.3f, 1.245f},
    {7, "Dynamics", 0, 1.0f, 80.0f},
    {8, "Octave Stretching", 0, 0.95f, 3.0f},
    {9, "Hammer Hardness", 0},
    {10, "Hammer Noise", 0, 0.2f, 1.88f},
    {11, "Key Release Noise", 0, -20.0f, 25.0f, 12},
    {12, "Sustain Pedal Noise", 0, -20.0f, 25.0f, 12},
    {13, "Chorus Type", 3},
    {14, "Chorus Lfo Rate", 0, 0.04f, 8.5f, 8},
    {15, "Chorus Lfo Amount", 0, 0.0f, 0.4f},
    {16, "Chorus Stereo rate", 0, 0.0f, 1.5f},
    {17, "Chorus Stereo width", 0, 0.0f, 100.0f},
    {18, "Chorus Delay", 0, 0.0f, 25.0f, 7},
    {19, "Chorus Mix", 0},
    {20, "Chorus", 2},
    {21, "Flanger Rate", 0, 0.005f, 5.0f, 9},
    {22, "Flanger Depth", 0, 0.0f, 2000.0f, 1},
    {23, "Flanger Resonance", 0},
    {24, "Flanger Delay", 0},
    {25, "Flanger", 2},
    {26, "Phaser Rate", 0, 0.0f, 12.0f, 9},
    {27, "Phaser Depth", 0},
    {28, "Phaser Feedback", 0},
    {29, "Phaser Stereo", 0},
    {30, "Phaser", 2},
    {41, "Compressor Threshold", 0, -50.0f, 0.0f},
    {42, "Compressor Attack", 0, 0.1f, 1000.0f, 8},
    {43, "Compressor Release", 0, 5.0f, 2000.0f, 8},
    {44, "Compressor Ratio", 0, 1.0f, 20.0f},
    {45, "Compressor Input gain", 0, -12.0f, 12.0f},
    {46, "Compressor Makeup gain", 0, -12.0f, 12.0f},
    {47, "Compressor", 2},
    {48, "Overdrive Drive", 0},
    {49, "Overdrive Tone", 0, 0.999f, 0.05f},
    {50, "Overdrive Output Gain", 0, -20.0f, 20.0f},
    {51, "Overdrive", 2},
    {52, "Delay Delay time", 0, 12.0f, 1000.0f, 1},
    {53, "Delay Feedback", 0},
    {54, "Delay Feedback tone", 0, -1.0f, 1.0f},
    {55, "Delay LFO depth", 0},
    {56, "Delay LFO rate", 0, 0.0f, 1.0f, 10},
    {57, "Delay Mix", 0},
    {58, "Delay", 2},
    {59, "Pitch Chorus Detune", 0, 0.0f, 75.0f, 2},
    {60, "Pitch Chorus Mix", 0},
    {61, "Pitch Chorus Output level", 0, -20.0f, 20.0f},
    {62, "Pitch Chorus Delay", 0},
    {63, "Pitch-shift chorus", 2},
    {64, "Vocal Filter LFO", 2},
    {65, "Vocal Filter LFO rate", 0, 0.01f, 10.0f, 9},
    {66, "Vocal Filter Resonance", 0},
    {67, "Vocal Filter Mix", 0},
    {68, "Vocal Filter Current X position", 0},
    {69, "Vocal Filter Current Y position", 0},
    {70, "Vocal Filter", 2},
    {71, "Reverb Input gain", 0, -60.0f, 0.0f},
    {72, "Reverb HF Damping", 0},
    {73, "Reverb Brightness", 0},
    {74, "Reverb Decay time", 0, 0.0f, 0.65f},
    {75, "Reverb Pre-delay time", 0},
    {76, "Reverb Pre-delay feedback", 0, 0.0f, 0.8f},
    {77, "Reverb Diffusion", 0},
    {78, "Reverb Mix", 0},
    {79, "Leslie Speed", 3},
    {80, "Leslie Rate", 0},
    {81, "Leslie Low - width", 0},
    {82, "Leslie Low - shape", 0},
    {83, "Leslie High - width", 0},
    {84, "Leslie High - shape", 0},
    {85, "Leslie High - depth", 0},
    {86, "Leslie Output level", 0},
    {87, "Auto Wah Frequency", 0},
    {88, "Auto Wah Threshold", 0, 0.0f, -32.0f},
    {89, "Auto Wah Modulation Depth", 0},
    {90, "Auto Wah Auto rate", 0, 0.0f, 14.0f},
    {91, "Auto-Wah", 2},
    {92, "Guitar Amp Drive", 0},
    {93, "Guitar Amp Volume", 0},
    {94, "Guitar Amp Reverb", 0},
    {95, "Guitar Amp Low", 0},
    {96, "Guitar Amp Mid", 0},
    {97, "Guitar Amp Hi", 0},
    {98, "Guitar Amp Cabinet", 4},
    {99, "Guitar Amp Microphone", 4},
    {100, "Wah-wah pedal", 0},
    {101, "Volume pedal", 0, -80.0f, 0.0f, 12},
    {102, "Pitch-bend", 0, -200.0f, 200.0f},
    {103, "AllSoundsOff", 0},
    {104, "Panic", 0},
    {105, "Bypass", 2},
    {106, "Polyphony Limit", 12},
    {107, "MIDI Channel", 17},
    {108, "Brisant Variation", 8},
    {109, "FX in slot 1", 4},
    {110, "FX in slot 2", 9},
    {111, "FX in slot 3", 9},
    {112, "FX in slot 4", 9},
    {113, "FX in slot 5", 9},
    {114, "Output Signal Path", 3},
    {125, "Velocity Curve Nb Points", 6},
    {134, "PresetLoading", 0},
};

} // namespace

// The 107 literal rows and the 156 looped ones add up to the 263 that the constructor announces. A
// new parameter has to keep that sum and the host and internal counts in step.
void ParameterDescriptors_Brisant::Fill()
{
    // A repeated call returns here, so descriptor changes made after the first Fill are not
    // overwritten.
    if (mFilled)
        return;
    mFilled = true;
    namespace N = ParameterNames;
    for (const Row& row : kRows)
        Describe(row);
    // Ids 31 to 40, the ten equaliser bands, each from -20 to 20 with curve 4. They must stay
    // consecutive, because the mapper computes the module parameter of the middle eight from the
    // id.
    for (uint32_t i = 0; i < 10; ++i)
        Describe(31 + i, N::kEqBandNames[i], 0, -20.0f, 20.0f, 4);
    // Three families of five share this loop, each in its own id block: i = 2 describes ids 117,
    // 122 and 128.
    for (uint32_t i = 0; i < 5; ++i) {
        Describe(115 + i, N::kVowelX[i], 0, 0.0f, 1.0f, 0);
        Describe(120 + i, N::kVowelY[i], 0, 0.0f, 1.0f, 0);
        Describe(126 + i, N::kVelocityCurveY[i], 0, 0.0f, 1.0f, 0);
    }
    // The curve has fewer X entries than Y entries: just ids 131 to 133, against five Y values at
    // 126 to 130.
    for (uint32_t i = 0; i < 3; ++i)
        Describe(131 + i, N::kVelocityCurveX[i], 0, 0.0f, 1.0f, 0);
    // Counts from 1 because the number becomes part of the name: n = 1 is id 135 and n = 128 is id
    // 262, the last in the table. Starting at 0 would overwrite id 134, the preset-loading flag.
    for (uint32_t n = 1; n <= 128; ++n)
        Describe(134 + n, N::kNoteColor + std::to_string(n), 0, 0.0f, 17.0f, 0);
}

} // namespace Norvane::Reed

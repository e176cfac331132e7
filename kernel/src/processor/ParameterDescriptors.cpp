/*
 * Builds and serves the table that tells the parameter mapper how to convert each id. Fill writes
 * the fixed rows first and then four numbered families in loops, all through Describe, which finds
 * its target with the same Descriptor lookup that readers use. One id space covers both vectors,
 * so ids must stay in step with the host and internal counts. Before Fill has run, lookups succeed
 * but return default descriptors: continuous, 0..1, without a name.
 */
#include "ParameterDescriptors.h"

#include "ParameterNames.h"

#include <stdexcept>

namespace Norvane::Processor {

BaseParameterDescriptors::BaseParameterDescriptors(uint32_t hostCount, uint32_t internalCount)
    : mHost(hostCount), mInternal(internalCount)
{
}

// Internal ids continue where the host ids end. With 88 host and 147 internal entries, id 90 is
// mInternal[2], and id 235 gives 235 - 88 = 147, which is past the end and throws.
ParameterDescriptor& BaseParameterDescriptors::Descriptor(uint32_t id)
{
    if (id < mHost.size())
        return mHost[id];
    // The subtraction cannot wrap, because ids below the host count have already returned.
    if (id - mHost.size() < mInternal.size())
        return mInternal[id - mHost.size()];
    throw std::out_of_range("l'id n'existe pas");
}

void BaseParameterDescriptors::Describe(uint32_t id, const std::string& name, int32_t steps, float min, float max,
                                        int32_t curve)
{
    ParameterDescriptor& d = Descriptor(id);
    // The step count decides the kind. A stepped entry keeps its default range and curve, whatever
    // the row holds, and a continuous one keeps mValueCount at 0.
    if (steps > 0) {
        d.mIsDiscrete = true;
        d.mValueCount = steps;
    } else {
        // The range may run downwards: the row for id 46 goes from 0 to -32, and the converter's
        // min + (max - min) * y handles that without a special case.
        d.mMin = min;
        d.mMax = max;
        d.mCurveIndex = curve;
    }
    d.mName = name;
}

ParameterDescriptor& GetDescriptor(BaseParameterDescriptors* table, uint32_t id)
{
    // Turns a missing table into an exception, so callers can use the returned reference without a
    // test.
    if (!table)
        throw std::runtime_error("L'instance n'a pas été initialisée");
    return table->Descriptor(id);
}

namespace {

using Row = BaseParameterDescriptors::Row;

// Rows of the table; continuous rows without a range run 0..1 on curve 0.
const Row kRows[] = {
    {0, "Sustain Pedal", 0},
    {1, "Pickup Distance", 0, 0.2f, 2.0f},
    {2, "Pickup Alignment", 0},
    {3, "Tuning", 0, 400.0f, 480.0f},
    {4, "Tonebar Resonance", 0, 0.3f, 1.245f},
    {5, "Damper Distance", 0, 0.0f, 1.0f, 8},
    {6, "Dynamics", 0, 1.0f, 80.0f},
    {7, "Hammer Hardness", 0},
    {8, "Hammer Noise", 0, 0.2f, 1.88f},
    {9, "Chorus Type", 0},
    {10, "Chorus Rate", 0, 0.0f, 1.0f, 8},
    {11, "Chorus Amount", 0},
    {12, "Chorus Stereo Rate", 0},
    {13, "Chorus Stereo Width", 0},
    {14, "Chorus Delay", 0, 0.0f, 1.0f, 7},
    {15, "Chorus Mix", 0},
    {16, "Chorus On/Off", 2},
    {17, "Flanger Rate", 0, 0.0f, 1.0f, 9},
    {18, "Flanger Depth", 0, 0.0f, 1.0f, 1},
    {19, "Flanger Res", 0},
    {20, "Flanger Delay", 0},
    {21, "Flanger On/Off", 2},
    {22, "Phaser Rate", 0, 0.0f, 1.0f, 9},
    {23, "Phaser Depth", 0},
    {24, "Phaser Feedback", 0},
    {25, "Phaser Stereo", 0},
    {26, "Phaser On/Off", 2},
    {27, "Compressor Thresh", 0},
    {28, "Compressor Attack", 0, 0.0f, 1.0f, 12},
    {29, "Compressor Release", 0, 0.0f, 1.0f, 12},
    {30, "Compressor Ratio", 0},
    {31, "Compressor Input", 0},
    {32, "Compressor Makeup", 0},
    {33, "Compressor On/Off", 2},
    {34, "Overdrive Drive", 0},
    {35, "Overdrive Tone", 0},
    {36, "Overdrive Output", 0},
    {37, "Overdrive On/Off", 2},
    {38, "Delay Time", 0, 0.0f, 1.0f, 1},
    {39, "Delay Feedback", 0},
    {40, "Delay FB Tone", 0},
    {41, "Delay LFO Depth", 0},
    {42, "Delay LFO Rate", 0, 0.0f, 1.0f, 10},
    {43, "Delay Mix", 0},
    {44, "Delay On/Off", 2},
    {45, "Auto Wah Frequency", 0},
    {46, "Auto Wah Threshold", 0, 0.0f, -32.0f},
    {47, "Auto Wah Modulation Depth", 0},
    {48, "Auto Wah Auto Rate", 0, 0.0f, 14.0f},
    {49, "Auto-Wah On/Off", 2},
    {60, "Guitar Amp Bass", 0},
    {61, "Guitar Amp Mid", 0},
    {62, "Guitar Amp Trebble", 0},
    {63, "Guitar Amp Volume", 0},
    {64, "Guitar Amp Bright", 2},
    {65, "Guitar Amp Reverb", 0},
    {66, "Guitar Amp Speed", 0},
    {67, "Guitar Amp Intensity", 0},
    {68, "Guitar Amp MvPulled", 2},
    {69, "Guitar Amp Master Volume", 0},
    {70, "Guitar Amp On Axis", 2},
    {71, "Guitar Amp On", 2},
    {72, "Tone Circuit Tone/Bass Boost", 0},
    {73, "Tone Circuit Volume", 0},
    {74, "Tone Circuit Model", 2},
    {75, "Preamp Vibrato On", 2},
    {76, "Preamp Vibrato Speed", 0},
    {77, "Preamp Vibrato Intensity", 0},
    {78, "Preamp Volume", 0},
    {79, "Preamp Bass", 0},
    {80, "Preamp Treble", 0},
    {81, "PowerAmp On", 2},
    {82, "Wah-wah pedal", 0},
    {83, "Volume pedal", 0, -80.0f, 0.0f, 12},
    {84, "Pitch-bend", 0, -200.0f, 200.0f},
    {85, "AllSoundsOff", 0},
    {86, "Panic", 0},
    {87, "Bypass", 2},
    {88, "Polyphony Limit", 12},
    {89, "MIDI Channel", 17},
    {90, "Spectrum Profile", 8},
    {91, "Keyboard Model", 2},
    {92, "FX in slot 1", 3},
    {93, "FX in slot 2", 6},
    {94, "FX in slot 3", 6},
    {95, "FX in slot 4", 6},
    {96, "FX in slot 5", 6},
    {97, "Velocity Curve Nb Points", 6},
    {106, "PresetLoading", 0},
};

} // namespace

// Covers ids 0 to 234 without a gap: the rows give 0-49, 60-97 and 106, the loops 50-59, 98-105
// and 107-234. An id added to the rows must not fall into a loop's span, since the loops run later
// and would overwrite it.
void ParameterDescriptors_Brisant::Fill()
{
    // A second call changes nothing, so edits made to descriptors after the first fill survive.
    if (mFilled)
        return;
    mFilled = true;
    for (const Row& row : kRows)
        Describe(row);
    // Ids 50-59 take their names by position, so the order of the name array fixes which band an
    // id controls.
    for (uint32_t band = 0; band < 10; ++band)
        Describe(50 + band, ParameterNames::kEqBandNames[band], 0, -20.0f, 20.0f, 4);
    // Five Y values but three X values: the names give points 1 and 5 no X parameter.
    for (uint32_t i = 0; i < 5; ++i)
        Describe(98 + i, ParameterNames::kVelocityCurveY[i], 0, 0.0f, 1.0f, 0);
    for (uint32_t i = 0; i < 3; ++i)
        Describe(103 + i, ParameterNames::kVelocityCurveX[i], 0, 0.0f, 1.0f, 0);
    // Counts from 1 so that the number is also the suffix: id 107 is NoteColor1 and id 234 is
    // NoteColor128.
    for (uint32_t n = 1; n <= 128; ++n)
        Describe(106 + n, ParameterNames::kNoteColor + std::to_string(n), 0, 0.0f, 17.0f, 0);
}

} // namespace Norvane::Processor

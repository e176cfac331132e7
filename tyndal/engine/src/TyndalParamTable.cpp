/*
 * Generates the parameter table in static storage from short templates when the library loads.
 * BuildParamTable walks the families in a fixed order and hands each row to a Builder, which
 * formats the name into a shared pool and records the decimals in a parallel array. A row's number
 * is simply its place in that order, so inserting, removing or moving a row renumbers what
 * follows. The rules add up to 4016 rows, and a count that differs from kParamCount stops the
 * process at load. ParamTable and ParamDecimals then only read the result.
 */
#include "TyndalParamTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Tyndal {

namespace {

// The range, steps and decimals of one row; family and index come from the loop that adds it. The
// last field goes to the decimals array, not into the row.
struct Template {
    const char* name;
    float minimum;
    float maximum;
    int steps;
    int decimals;
};

// The pitch order fixes the indices of the scale rows: the Tune rows take 7..18 in the Overall
// family and 11..22 in the Timbre family, the Tran rows 19..30 and 23..34.
const char* const kPitchNames[12] = {"C", "C_", "D", "D_", "E", "F", "F_", "G", "G_", "A", "A_", "B"};

// The position is the family index, 0..6 here. With both ends counted, OverallVolume's 501 steps
// over 50 units lie 0.1 apart.
const Template kOverallHead[] = {
    {"OverallVolume", -50, 0, 501, 3},  {"OverallPan", -63, 63, 127, 3},     {"OverallMod", 0, 2.5f, 251, 4},
    {"OverallTune", -125, 125, 251, 2}, {"OverallTran", -24, 24, 49, 3},     {"OverallNoise", -101, -20, 82, 2},
    {"OverallProtocol", 0, 1, 3, 0},
};
// Follows the 24 generated scale rows, so DefaultPolyphony has index 31 and the family ends at 39,
// its 40th row.
const Template kOverallTail[] = {
    {"DefaultPolyphony", 0, 3, 4, 0},    {"DefaultBitDepth", 0, 10, 11, 0}, {"DefaultOversample", 0, 6, 7, 0},
    {"DefaultIntonation", 0, 1, 2, 0},   {"AudioCaptureMode", 0, 2, 3, 0},  {"AudioCaptureAll", 0, 1, 2, 0},
    {"EnvelopeCapture", 0, 1, 2, 0},     {"EnvelopeSend", 0, 1, 2, 0},      {"ArpegMIDISend", 0, 1, 2, 0},
};

const Template kTimbreHead[] = {
    {"TimbreVolume", -50, 0, 501, 3},        {"TimbreNormalize", 0, 1, 0, 0},      {"TimbrePan", -63, 63, 127, 3},
    {"TimbreMod", 0, 2.5f, 251, 4},          {"TimbreTune", -125, 125, 251, 2},    {"TimbreTran", -24, 24, 49, 3},
    {"TimbreChorusC", 0, 16, 161, 3},        {"TimbreChorusF", -0.1f, 0.1f, 201, 5}, {"TimbreOctRatioC", 0, 4, 41, 4},
    {"TimbreOctRatioF", -0.1f, 0.1f, 201, 5}, {"TimbreFrameSpeed", 0, 2.5f, 251, 4},
};
// These start at index 35, after 11 head rows and 24 scale rows, and end at 55.
const Template kTimbreTail[] = {
    {"TimbrePolyphony", 0, 4, 5, 0},          {"TimbrePortOnOff", 0, 1, 2, 0},       {"TimbrePortLinExp", 0, 1, 2, 0},
    {"TimbrePortRate", 0, 30, 1251, 4},       {"TimbreBendDepth", 0, 25, 1251, 3},   {"TimbreRepeat", 0, 1, 2, 0},
    {"TimbreArpeggiate", 0, 1, 2, 0},         {"TimbreRepArpSync", 0, 1, 2, 0},      {"TimbreRepeatRate", 0, 50, 1251, 3},
    {"TimbreRepeatBPM", 0.125f, 8, 13, 4},    {"TimbrePattern", 0, 5, 6, 0},         {"TimbreBitDepth", 0, 11, 12, 0},
    {"TimbreOversample", 0, 7, 8, 0},         {"TimbreIntonation", 0, 2, 3, 0},      {"TimbreNoise", -101, -20, 82, 0},
    {"TimbreVolEnvAttack", -1, 1, 0, 5},      {"TimbreVolEnvIDecay", -1, 1, 0, 5},   {"TimbreVolEnvFDecay", -1, 1, 0, 5},
    {"TimbreIndexEnvAttack", -1, 1, 0, 5},    {"TimbreIndexEnvIDecay", -1, 1, 0, 5}, {"TimbreIndexEnvFDecay", -1, 1, 0, 5},
};

// The bound 61 is repeated as a literal in the loops that read this table and must change with it.
// PartialOctave's nine steps fit doublings: 6.875 times 2^8 is 1760.
const Template kPartial[61] = {
    {"PartialVolume", -50, 0, 501, 3},        {"PartialSolo", 0, 1, 2, 0},             {"PartialMute", 0, 1, 2, 0},
    {"PartialPan", -63, 63, 127, 3},          {"PartialMod", 0, 2.5f, 251, 4},         {"PartialTrack", 0, 1, 2, 0},
    {"PartialTune", -125, 125, 2501, 2},      {"PartialTran", -24, 24, 49, 3},         {"PartialOctave", 6.875f, 1760, 9, 3},
    {"PartialChorusC", 0, 16, 161, 3},        {"PartialChorusF", -0.1f, 0.1f, 201, 5}, {"PartialFMRatioC", 0, 16, 161, 3},
    {"PartialFMRatioF", -0.1f, 0.1f, 201, 5}, {"PartialFrameSpeed", 0, 2.5f, 251, 4},  {"PartialVEnvDelay", 0, 30, 1251, 4},
    {"PartialVEnvAttack", 0, 30, 1251, 4},    {"PartialVEnvIDecay", 0, 30, 1251, 4},   {"PartialVEnvFDecay", 0, 30, 1251, 4},
    {"PartialVEnvPeak", 0, 100, 1001, 3},     {"PartialVEnvSust", 0, 100, 1001, 3},    {"PartialVEnvAdjust", 1, 2.25f, 1251, 4},
    {"PartialIEnvDelay", 0, 30, 1251, 4},     {"PartialIEnvAttack", 0, 30, 1251, 4},   {"PartialIEnvIDecay", 0, 30, 1251, 4},
    {"PartialIEnvFDecay", 0, 30, 1251, 4},    {"PartialIEnvPeak", 0, 1000, 1001, 2},   {"PartialIEnvSust", 0, 1000, 1001, 2},
    {"PartialIEnvAdjust", 0.375f, 2.25f, 1251, 4}, {"PartialDecayShape", 0, 1, 2, 0},  {"PartialVibratoWave", 0, 5, 6, 0},
    {"PartialVibratoAttack", 0, 30, 1251, 4}, {"PartialVibratoRate", 0, 50, 1251, 3},  {"PartialVibratoBPM", 0.125f, 8, 13, 4},
    {"PartialVibratoCDepth", 0, 25, 1251, 3}, {"PartialVibratoMDepth", 0, 25, 1251, 3}, {"PartialVibratoInvert", 0, 1, 2, 0},
    {"PartialVibratoQuant", 0, 1, 2, 0},      {"PartialVibratoBias", 0, 1, 2, 0},      {"PartialVibratoCurve", 0, 1, 2, 0},
    {"PartialVibratoLink", 0, 1, 2, 0},       {"PartialVibratoBPMSync", 0, 1, 2, 0},   {"PartialTremoloWave", 0, 2, 3, 0},
    {"PartialTremoloAttack", 0, 30, 1251, 4}, {"PartialTremoloRate", 0, 50, 1251, 3},  {"PartialTremoloBPM", 0.125f, 8, 13, 4},
    {"PartialTremoloDepth", 0, 100, 251, 3},  {"PartialTremoloPhase", 0, 360, 251, 2}, {"PartialTremoloInvert", 0, 1, 2, 0},
    {"PartialTremoloSync", 0, 1, 2, 0},       {"PartialTremoloBPMSync", 0, 1, 2, 0},   {"PartialTremoloAlt", 0, 1, 2, 0},
    {"PartialTremoloCurve", 0, 1, 2, 0},      {"PartialKBDEnvStart", 0, 127, 128, 2},  {"PartialKBDEnvIn", 0, 127, 128, 2},
    {"PartialKBDEnvOut", 0, 127, 128, 2},     {"PartialKBDEnvEnd", 0, 127, 128, 2},    {"PartialXFadeStart", 0, 127, 128, 2},
    {"PartialXFadeIn", 0, 127, 128, 2},       {"PartialXFadeOut", 0, 127, 128, 2},     {"PartialXFadeEnd", 0, 127, 128, 2},
    {"PartialFrameSolo", 0, 51, 52, 0},
};

// Used twice: once for the selected frame and once for the frames 0..50, where each entry becomes
// a run of 51 rows.
const Template kFrame[16] = {
    {"FrameEnable", 0, 1, 2, 0},        {"FrameDelay", 0, 30, 1251, 4},        {"FrameSpliceTime", 0, 30, 1251, 4},
    {"FrameSpliceShape", 0, 1, 2, 0},   {"FrameTranspose", -48, 48, 97, 3},    {"FrameTuning", -125, 125, 251, 2},
    {"FrameVolume", 0, 100, 1001, 4},   {"FrameModulation", 0, 1000, 1001, 4}, {"FrameLoop", 0, 1, 2, 0},
    {"FrameLoopDirection", 0, 1, 2, 0}, {"FrameLoopFrame", 0, 50, 51, 0},      {"FrameStop", 0, 1, 2, 0},
    {"FrameCCoefficient", 0, 100, 1001, 0}, {"FrameCPhase", 0, 360, 251, 6},   {"FrameMCoefficient", 0, 100, 1001, 6},
    {"FrameMPhase", 0, 360, 251, 6},
};

// The four harmonic families of a partial, 24 rows each.
struct HarmonicFamily {
    const char* prefix;
    int family;
    float maximum;
    int steps;
    int decimals;
};
// The order here is the order of the rows, 4 x 24 = 96 for each partial.
const HarmonicFamily kHarmonics[4] = {
    {"PartialCCoeff_", kFamilyPartialCCoeff, 100, 1001, 3},
    {"PartialCPhase_", kFamilyPartialCPhase, 360, 251, 2},
    {"PartialMCoeff_", kFamilyPartialMCoeff, 100, 1001, 3},
    {"PartialMPhase_", kFamilyPartialMPhase, 360, 251, 2},
};

const Template kModulatorHead[4] = {
    {"Source", 0, 1, 10, 0}, {"Destination", 0, 1, 32, 0}, {"Curve", 0, 1, 3, 0}, {"Style", 0, 1, 3, 0}};

const char* const kPartialButtons[13] = {"Partial_Shift",    "Partial_Solo",   "Partial_Mute",   "Partial_Copy",
                                         "Partial_Recall",   "Partial_Sine",   "Partial_Triangle", "Partial_Ramp",
                                         "Partial_Square",   "Partial_CCoeff", "Partial_CPhase", "Partial_MCoeff",
                                         "Partial_MPhase"};
const char* const kEntryButtons[6] = {"Universe_Select", "Domain_Select", "Library_Select",
                                      "Bank_Select",     "Entry_Select",  "Write_Select"};
const char* const kPerformance[8] = {"TyndalPitchBend",    "TyndalModWheel",    "TyndalModPedal",     "TyndalChanPressure",
                                     "TyndalSustainOnOff", "TyndalAllNotesOff", "TyndalAllSoundsOff", "TyndalPanic"};

// Appends rows one by one; names go into the pool.
class Builder {
public:
    // Keeps pointers only. rows and decimals need room for kParamCount entries, and the pool must
    // live as long as the rows, whose names point into it.
    Builder(TyndalParamRow* rows, signed char* decimals, char* pool, int poolSize)
        : mRows(rows), mDecimals(decimals), mPool(pool), mPoolSize(poolSize)
    {
    }

    // Adds a row whose name is printf-formatted; fields start as a Value row.
    TyndalParamRow& Add(int family, int index, int decimals, const char* format, ...)
        __attribute__((format(printf, 5, 6)))
    {
        // Rows beyond the table land in a scratch row and fail the build.
        TyndalParamRow& row = mCount < kParamCount ? mRows[mCount] : mScratch;
        row = TyndalParamRow{};
        row.kind = kTyndalKindValue;
        row.family = family;
        row.index = index;
        va_list args;
        va_start(args, format);
        const int room = mPoolSize - mUsed;
        const int n = room > 0 ? std::vsnprintf(mPool + mUsed, static_cast<size_t>(room), format, args) : -1;
        va_end(args);
        // A name needs n + 1 bytes, so n equal to room already means a cut name. A failed name
        // leaves mUsed alone and the row gets an empty string, never a partial one.
        if (n < 0 || n >= room) {
            mOverflow = true;
            row.name = "";
        } else {
            row.name = mPool + mUsed;
            mUsed += n + 1;
        }
        if (mCount < kParamCount)
            mDecimals[mCount] = static_cast<signed char>(decimals);
        // The count goes on past the table's end, so that the final comparison with kParamCount
        // exposes surplus rows.
        ++mCount;
        return row;
    }

    TyndalParamRow& AddTemplate(const Template& t, int family, int index, const char* suffixFormat = "", int suffix = 0)
    {
        // suffixFormat acts only as a switch: when it is not empty, a space and the number follow
        // the name, as in "PartialVolume 3". Names must stay within 63 characters, as a longer one
        // is cut here without setting mOverflow.
        char name[64];
        std::snprintf(name, sizeof(name), suffixFormat[0] ? "%s %d" : "%s", t.name, suffix);
        TyndalParamRow& row = Add(family, index, t.decimals, "%s", name);
        Range(row, t.minimum, t.maximum, t.steps);
        return row;
    }

    static void Range(TyndalParamRow& row, float minimum, float maximum, int steps)
    {
        row.minimum = minimum;
        row.maximum = maximum;
        row.stepCount = steps;
    }

    // Call it after Add, which sets the kind to Value; the range fields keep the defaults of a
    // fresh row.
    static void Data(TyndalParamRow& row, int size)
    {
        row.kind = kTyndalKindData;
        row.dataSize = size;
    }

    int count() const { return mCount; }
    bool overflow() const { return mOverflow; }

private:
    TyndalParamRow* mRows;
    signed char* mDecimals;
    char* mPool;
    int mPoolSize;
    int mUsed = 0;
    int mCount = 0;
    bool mOverflow = false;
    TyndalParamRow mScratch{};
};

// The 157 rows of one partial: the Partial table, then its four harmonic
// families. `owner` 0 is the selected partial (no suffix).
void AddPartialBlock(Builder& b, int owner)
{
    // The owner is set through the returned reference, which is the stored row itself. A block is
    // 157 rows long, so partial p starts at row 704 + 157 (p - 1), partial 3 at 1018.
    for (int i = 0; i < 61; ++i)
        b.AddTemplate(kPartial[i], kFamilyPartial, i, owner ? "%d" : "", owner).owner = owner;
    for (const HarmonicFamily& h : kHarmonics) {
        for (int k = 0; k < 24; ++k) {
            // Both numbers in the name count from 1 while the index counts from 0: k = 4 with
            // owner 2 gives "PartialCCoeff_5 2" with index 4.
            TyndalParamRow& row = owner ? b.Add(h.family, k, h.decimals, "%s%d %d", h.prefix, k + 1, owner)
                                        : b.Add(h.family, k, h.decimals, "%s%d", h.prefix, k + 1);
            Builder::Range(row, 0, h.maximum, h.steps);
            row.owner = owner;
        }
    }
}

void AddModulatorPartial(Builder& b, int modulator, int partial)
{
    // Modulator 0 has names without a modulator number: ModulatorPartial_1 against
    // Modulator_9_Partial_1, both with index 0.
    TyndalParamRow& row = modulator ? b.Add(kFamilyModulatorPartial, partial, 5, "Modulator_%d_Partial_%d", modulator,
                                            partial + 1)
                                    : b.Add(kFamilyModulatorPartial, partial, 5, "ModulatorPartial_%d", partial + 1);
    Builder::Range(row, -1, 1, 0);
    row.owner = modulator;
}

void AddModulator(Builder& b, int modulator)
{
    for (int i = 0; i < 4; ++i) {
        const Template& t = kModulatorHead[i];
        TyndalParamRow& row = modulator ? b.Add(kFamilyModulator, i, 0, "Modulator_%d_%s", modulator, t.name)
                                        : b.Add(kFamilyModulator, i, 0, "Modulator%s", t.name);
        Builder::Range(row, t.minimum, t.maximum, t.steps);
        row.owner = modulator;
    }
    for (int p = 0; p < 12; ++p) {
        AddModulatorPartial(b, modulator, p);
        // Modulator 9 carries its first partial row twice; the stored row
        // numbers of everything after it depend on the repeat.
        if (modulator == 9 && p == 0)
            AddModulatorPartial(b, modulator, p);
    }
}

} // namespace

// Returns the row count, or -1 when a name did not fit the pool or the count is off. rows needs
// kParamCount + 1 entries, one more than decimals, for the terminator.
int BuildParamTable(TyndalParamRow* rows, signed char* decimals, char* pool, int poolSize)
{
    Builder b(rows, decimals, pool, poolSize);

    // These two take rows 0 and 1, so OverallVolume is row 2.
    Builder::Range(b.Add(kFamilyNone, 0, 0, "No_Parameter"), 0, 0, 0);
    Builder::Range(b.Add(kFamilyNone, 0, 0, "Unused_Button"), 0, 1, 2);

    int index = 0;
    for (const Template& t : kOverallHead)
        b.AddTemplate(t, kFamilyOverall, index++);
    for (const char* pitch : kPitchNames)
        Builder::Range(b.Add(kFamilyOverall, index++, 2, "OverallScale%sTune", pitch), -125, 125, 251);
    for (const char* pitch : kPitchNames)
        Builder::Range(b.Add(kFamilyOverall, index++, 3, "OverallScale%sTran", pitch), 0, 11, 12);
    for (const Template& t : kOverallTail)
        b.AddTemplate(t, kFamilyOverall, index++);

    // The index restarts with the family while the row number runs on: TimbreVolume has index 0 in
    // row 42.
    index = 0;
    for (const Template& t : kTimbreHead)
        b.AddTemplate(t, kFamilyTimbre, index++);
    for (const char* pitch : kPitchNames)
        Builder::Range(b.Add(kFamilyTimbre, index++, 2, "TimbreScale%sTune", pitch), -125, 125, 251);
    for (const char* pitch : kPitchNames)
        Builder::Range(b.Add(kFamilyTimbre, index++, 3, "TimbreScale%sTran", pitch), -24, 24, 49);
    for (const Template& t : kTimbreTail)
        b.AddTemplate(t, kFamilyTimbre, index++);

    Builder::Data(b.Add(kFamilyTimbreText, 0, 0, "TimbreName"), 128);
    Builder::Data(b.Add(kFamilyTimbreText, 1, 0, "TimbreDescription"), 1024);
    Builder::Data(b.Add(kFamilyTimbreText, 2, 0, "TimbreNullString"), 128);

    // The selected partial's Partial rows, then the selected frame, then its
    // harmonics: the Partial block of the copies minus the frame rows between.
    for (int i = 0; i < 61; ++i)
        b.AddTemplate(kPartial[i], kFamilyPartial, i);
    for (int i = 0; i < 16; ++i)
        b.AddTemplate(kFrame[i], kFamilyFrame, i);
    for (const HarmonicFamily& h : kHarmonics)
        for (int k = 0; k < 24; ++k)
            Builder::Range(b.Add(h.family, k, h.decimals, "%s%d", h.prefix, k + 1), 0, h.maximum, h.steps);

    // Modulators 0 to 9 start at row 274 + 16 m; the repeated row makes modulator 9 17 rows long,
    // so modulator 10 starts at 435 and not at 434.
    for (int m = 0; m <= 21; ++m)
        AddModulator(b, m);

    const char* const selections[4] = {"PartialSelected", "FrameSelected", "HarmonicSelected", "ModulatorSelected"};
    // 51 matches the frames 0..50 and 24 the harmonics of a family; the range stays 0..1 whatever
    // the step count.
    const int selectionSteps[4] = {13, 51, 24, 21};
    for (int i = 0; i < 4; ++i)
        Builder::Range(b.Add(kFamilySelection, i, 0, "%s", selections[i]), 0, 1, selectionSteps[i]);

    for (int i = 0; i < 12; ++i)
        Builder::Range(b.Add(kFamilyPartialButton, i, 0, "Partial_%d_Select", i + 1), 0, 1, 2);
    // Continues the family's index after the twelve select rows: Partial_Shift is 12,
    // Partial_MPhase 24.
    for (int i = 0; i < 13; ++i)
        Builder::Range(b.Add(kFamilyPartialButton, 12 + i, 0, "%s", kPartialButtons[i]), 0, 1, 2);

    for (int i = 0; i < 8; ++i)
        Builder::Range(b.Add(kFamilyEntryButton, i, 0, "Entry_%d_Select", i + 1), 0, 1, 2);
    for (int i = 0; i < 6; ++i)
        Builder::Range(b.Add(kFamilyEntryButton, 8 + i, 0, "%s", kEntryButtons[i]), 0, 1, 2);

    Builder::Range(b.Add(kFamilyPreference, 0, 0, "Prefs_LinkPS"), 0, 1, 2);

    for (int i = 0; i < 8; ++i)
        Builder::Range(b.Add(kFamilyPerformance, i, 0, "%s", kPerformance[i]), 0, 1, 0);

    for (int side = 0; side < 2; ++side) {
        for (int c = 0; c < 12; ++c) {
            // The index is the side, and the owner counts from 0 although the name counts from 1:
            // Audio_RM_3 has index 1 and owner 2. The partial and frame rows below use owners from
            // 1.
            TyndalParamRow& row = b.Add(kFamilyAudioCapture, side, 0, "Audio_%s_%d", side ? "RM" : "LC", c + 1);
            Builder::Data(row, 16384);
            row.owner = c;
        }
    }
    Builder::Data(b.Add(kFamilyEnvelopeCapture, 0, 0, "EnvelopeData"), 288);

    for (int p = 1; p <= 12; ++p)
        AddPartialBlock(b, p);

    for (int p = 1; p <= 12; ++p) {
        for (int f = 0; f <= 50; ++f) {
            // Runs partial by partial, so frame f of partial p is row 2588 + 51 (p - 1) + f:
            // partial 2, frame 0 is row 2639.
            TyndalParamRow& row = b.Add(kFamilyFrameData, f, 0, "Partial %d Frame %d", p, f);
            Builder::Data(row, 448);
            row.owner = p;
        }
    }

    for (int i = 0; i < 16; ++i) {
        for (int f = 0; f <= 50; ++f) {
            // Grouped by parameter, not by frame: row 3200 + 51 i + f, so "FrameDelay 10" is row
            // 3261. The owner is 1 in all of these rows, and the frame number has its own field.
            TyndalParamRow& row = b.AddTemplate(kFrame[i], kFamilyFrame, i, "%d", f);
            row.owner = 1;
            row.frame = f;
        }
    }

    // Checked before the terminator is written; on failure the arrays keep whatever was filled in.
    if (b.overflow() || b.count() != kParamCount)
        return -1;
    rows[kParamCount] = TyndalParamRow{}; // terminator: null name
    return b.count();
}

namespace {

// Static storage keeps the rows and their names valid for the whole process, so the pointer from
// ParamTable needs no release.
TyndalParamRow gRows[kParamCount + 1];
signed char gDecimals[kParamCount];
char gNamePool[kParamNamePoolSize];

struct TableBuilder {
    TableBuilder()
    {
        // A static constructor has no caller to hand a result to, so a mismatch stops the process
        // here.
        if (BuildParamTable(gRows, gDecimals, gNamePool, kParamNamePoolSize) != kParamCount)
            __builtin_trap(); // the rules and the storage disagree: a build fault
    }
};
// Built at library load, before any engine exists.
TableBuilder gTableBuilder;

} // namespace

const TyndalParamRow* ParamTable()
{
    return gRows;
}

// A row number outside the table, the terminator's included, gives 0 decimals.
int ParamDecimals(int row)
{
    return row >= 0 && row < kParamCount ? gDecimals[row] : 0;
}

} // namespace Tyndal

// The engine's one table of 4016 parameter rows plus a terminating row whose
// name is null. Built by rule when the library loads, read-only afterwards.
#pragma once

#include "CTyndal.h"

namespace Tyndal {

constexpr int kParamCount = 4016;
// Bytes of the name pool that the 4016 names need, with their terminators.
constexpr int kParamNamePoolSize = 96 * 1024;

// First rows of the blocks the engine dispatches on.
constexpr int kRowOverall = 2;
constexpr int kRowTimbre = 42;
constexpr int kRowTimbreText = 98;
constexpr int kRowPartial = 101;
constexpr int kRowFrame = 162;
constexpr int kRowHarmonics = 178;
constexpr int kRowModulator = 274;
constexpr int kRowModulators = 290;
constexpr int kRowRepeated = 423; // the second "Modulator_9_Partial_1"
constexpr int kRowSelection = 627;
constexpr int kRowPartialButton = 631;
constexpr int kRowEntryButton = 656;
constexpr int kRowPreference = 670;
constexpr int kRowPerformance = 671;
constexpr int kRowAudioCapture = 679;
constexpr int kRowEnvelopeData = 703;
constexpr int kRowPartialCopies = 704;
constexpr int kPartialBlockRows = 157;
constexpr int kRowFrameData = 2588;
constexpr int kRowFrameCopies = 3200;

// The table: kParamCount rows and the terminator.
const TyndalParamRow* ParamTable();
// Display decimals of a row (0..6); 0 out of range.
int ParamDecimals(int row);

// Builds the table into caller storage: rows[kParamCount + 1], decimals[kParamCount]
// and a name pool of `poolSize` bytes. Returns the number of rows built (without
// the terminator), or -1 when the pool is too small.
int BuildParamTable(TyndalParamRow* rows, signed char* decimals, char* pool, int poolSize);

} // namespace Tyndal

#pragma once
// The outside engine's resource pack and preset blobs that the reed piano
// embeds, in the library's read-only data. They are the engine's formats and
// pass through unread.
#include "EnginePianoKernel.h"

namespace Norvane::Reed {

using Norvane::EngineData;

constexpr int kEnginePackCount = 1;
constexpr int kEnginePresetCount = 8;
constexpr int kDefaultEnginePreset = 0;

extern const EngineData kEnginePacks[kEnginePackCount];
extern const EngineData kEnginePresets[kEnginePresetCount];

} // namespace Norvane::Reed

#pragma once
// The outside engine's resource packs and preset blobs that the tine piano
// embeds, in the library's read-only data. They are the engine's formats and
// pass through unread.
#include "EnginePianoKernel.h"

namespace Norvane::Corvell {

using Norvane::EngineData;

constexpr int kEnginePackCount = 2;
constexpr int kEnginePresetCount = 8;
constexpr int kDefaultEnginePreset = 4;

extern const EngineData kEnginePacks[kEnginePackCount];
extern const EngineData kEnginePresets[kEnginePresetCount];

} // namespace Norvane::Corvell

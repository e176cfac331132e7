#pragma once
// One render pass of the modular engine: N = 44 stereo frames from the state
// that commands and cables have set up. Audio thread; allocates nothing and
// takes no lock. Commands and cables change the engine only between passes.
#include <cstdint>

namespace Norvane::Pelloran {

struct PelloranEngine;

// The four pointers address N floats each (the inputs may be null). The
// outputs are overwritten; an unallocated engine leaves them as they are.
void EngineRender(PelloranEngine& engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight);
// Ends every sound at once: every envelope voice idle, every effect memory
// cleared.
void EngineSilence(PelloranEngine& engine);
// All notes off, then EngineSilence.
void EngineStopAll(PelloranEngine& engine);

} // namespace Norvane::Pelloran

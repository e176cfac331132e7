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
// The pass of a block the host skipped because the engine rests (its voices
// silent, its VCA envelopes' gates following the keys only), right after a
// pass that left it so and with no command since: the same as EngineRender,
// except that the oscillators, the mixer, the VCAs and the VCA envelopes, once
// a pass has left them settled, move on only what keeps time instead of
// running their voice loops again, which would change nothing, and that the
// voice loop is left out while those envelopes are settled. The engine then
// stands where EngineRender would have left it.
void EngineRest(PelloranEngine& engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight);
// Ends every sound at once: every envelope voice idle, every effect memory
// cleared.
void EngineSilence(PelloranEngine& engine);
// Brings every rate-dependent value to the new rate, sizes the delay and
// chorus lines for it (their contents are lost), ends every voice and runs
// one pass of the voice modules so they start settled. The only command that
// allocates: call it between render passes, never from the audio thread. A
// rate that is not finite and positive is refused and changes nothing.
// 0 on success, 1 when refused or when a line could not be resized (it
// keeps its old buffer and the engine keeps going).
int32_t EngineSetSampleRate(PelloranEngine& engine, float rate);
// All notes off, then EngineSilence.
void EngineStopAll(PelloranEngine& engine);

} // namespace Norvane::Pelloran

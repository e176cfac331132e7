#pragma once
// Bringing the modular synthesizer to a known state: silencing it, writing
// the default patch into the state block, and sending the whole block to the
// engine. These run on the thread that resets the processor or loads its
// state, between render passes; they take no lock.
#include "params/PelloranStateBlock.h"

#include <cstdint>

namespace Norvane::Pelloran {

struct EngineMessage;

// What the parameter layer drives in the processor that owns the block.
class PelloranParameterHost {
  public:
    virtual ~PelloranParameterHost() = default;
    // The processor's setting path: stores the value in its slot and sends it
    // to the engine (or the patch routing for a cable).
    virtual bool SetParameter(uint32_t id, float value) = 0;
    virtual bool GetParameter(uint32_t id, float* value) = 0;
    // Stops the transport gates when the transport is marked playing.
    virtual void TransportStop() = 0;
    // The one message every command is sent with. It is never cleared between
    // commands: each sender writes only its own fields, and a command that
    // reads a field it was not given gets what the last writer left (stored
    // presets sound as they do because of that).
    virtual EngineMessage& Message() = 0;
    virtual void SendCommand(uint32_t code) = 0;
    virtual void SilenceEngine() = 0;
};

// The stored default of a parameter 0..797 (cables -1, selectors their
// position); 0 for any other index.
float DefaultStoredValue(uint32_t index);

// The default of a slot: its parameter's, or the fixed value of a slot
// without one. False for the slots that the default patch leaves alone.
bool DefaultSlotValue(int32_t slot, float* value);

// The patch name the default patch carries.
inline constexpr char kDefaultPatchName[] = "defaut";

// Writes the default patch straight into the block (every parameter slot,
// the fixed slots and the name); sends nothing.
void WriteDefaultPatch(PelloranStateBlock& block);

// Releases the sequencer's stop button, stops the transport, sends an
// all-notes-off and silences the engine.
void StopSound(PelloranParameterHost& host);

// Sets the twelve selectors through the setting path (they only store), then
// writes the default patch over the block.
void LoadDefaults(PelloranStateBlock& block, PelloranParameterHost& host);

// Replaces every parameter slot that does not hold a finite number (a corrupt
// or foreign chunk) by that parameter's default; answers how many it replaced.
// Slots without a parameter, which may carry the patch name, are left alone.
int32_t ReplaceNonFiniteSlots(PelloranStateBlock& block);

// Sends every parameter 0..828 to the engine in index order, each with the
// value that GetParameter reports, after replacing non-finite slots. The
// oscillator drivers 829..873 are not visited: the oscillators they drive
// have been sent from their own slots.
void ApplyState(PelloranStateBlock& block, PelloranParameterHost& host);

} // namespace Norvane::Pelloran

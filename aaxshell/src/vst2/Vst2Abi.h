#pragma once
// What the VST 2.4 ABI header lacks: the effect record's reserved tail, so
// that a record a plug-in allocates has the interface's full 192 bytes.
#include <pluginterfaces/fst/aeffectx.h>

struct Vst2EffectRecord {
    AEffect effect;
    char future[56];
};
static_assert(sizeof(Vst2EffectRecord) == 192, "the VST 2.4 effect record on 64-bit");
static_assert(sizeof(VstMidiEvent) == 32, "the VST 2.4 MIDI event record");

#pragma once
// The record the AAX host hands to the render callback for each instance:
// one pointer-sized field per field index of the effect's description.
#include "AAX.h"

#include <cstdint>

class AAXShell_Owner;

enum AAXShell_Field : AAX_CFieldIndex {
    kAAXShellField_Bypass = 0,       // int32 bypass state from "MasterBypassID"
    kAAXShellField_SampleRate = 1,   // float
    kAAXShellField_MidiIn = 2,       // MIDI node, local input
    kAAXShellField_MidiOut = 3,      // MIDI node, local output
    kAAXShellField_Transport = 4,    // MIDI node with the host's transport
    kAAXShellField_AudioIn = 5,      // 2 input channels
    kAAXShellField_AudioOut = 6,     // main pair and 16 stereo stems: 34 channels
    kAAXShellField_BufferLength = 7, // int32 frames of this block
    kAAXShellField_PrivateData = 8,  // 8 bytes holding the instance's effect parameters
    kAAXShellFieldCount = 9,
};

constexpr int32_t kAAXShellInputChannels = 2;
constexpr int32_t kAAXShellOutputChannels = 34;

struct AAXShell_AlgorithmContext {
    int32_t* mBypass;
    float* mSampleRate;
    AAX_IMIDINode* mMidiIn;
    AAX_IMIDINode* mMidiOut;
    AAX_IMIDINode* mTransportNode;
    float** mInputs;
    float** mOutputs;
    int32_t* mBufferLength;
    AAXShell_Owner** mPrivateData;
};
static_assert(sizeof(AAXShell_AlgorithmContext) == kAAXShellFieldCount * sizeof(void*));

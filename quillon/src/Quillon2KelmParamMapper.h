#pragma once
// The expander synth's product-to-kernel mapper: the parameter store plus
// the instrument's routing. A product parameter change becomes module
// parameter writes (into the edit copy of the module's record, sent to the
// kernel as one word message each), connection-amount rewrites of the fixed
// modulation connections, kernel switches and kernel commands.
//
// Threads: called from the thread that delivers parameter changes; the
// messages go into the kernel's message ring, so that thread must be the one
// that runs the kernel's blocks, or be kept apart from it by the host.
#include "ModuleConnection.h"
#include "QuillonParamStore.h"

#include <cstdint>

namespace Norvane::Quillon {

class QuillonSoftwareAudioKernel;

class Quillon2KelmParamMapper : public QuillonParamStore {
  public:
    Quillon2KelmParamMapper(ParameterDescriptors_Quillon* descriptors, QuillonSoftwareAudioKernel* kernel);

    int32_t SetVstParamSpecialized(uint8_t flag, uint32_t id, uint64_t value) override;
    int32_t SetInternalParamSpecialized(uint8_t flag, uint32_t id, uint32_t size, const void* data) override;

    // One module parameter: kind, scope and instance name the module.
    void ModuleParam(uint32_t kind, uint32_t scope, uint32_t instance, uint32_t paramId, uint32_t valueBits);
    void ModuleParamFloat(uint32_t kind, uint32_t scope, uint32_t instance, uint32_t paramId, float value);
    // The amount of every fixed connection from `source` into input `input`
    // of `destination` (module ids).
    void ConnectionAmount(uint32_t source, uint32_t destination, uint32_t input, float amount);
    void Switch(uint32_t number, uint32_t value);
    // Adds a connection to the running program; removes one by its address.
    void AddConnection(const ModuleConnection& descriptor);
    void RemoveConnection(const ModuleConnection& descriptor);
    // Rebuilds the connections of matrix slot 0-7 from the stored source,
    // destination and amount (0 while the matrix is off).
    void RouteMatrixSlot(uint32_t slot);
    // The amount of matrix slot 0-7's connections as they stand.
    void MatrixAmount(uint32_t slot, float amount);
    void KernelCommand(uint32_t word);
    // The keyboard-follow transformer's whole parameter block (the edit
    // copy) to the kernel as one 8,292-byte message.
    bool SendParamBlock();

    // The destination each voice-programmer and keyboard-follow column is
    // connected to now: -1 never set, 0-23, 24 none (for tests).
    int32_t VoiceAssignment(uint32_t column) const { return mVoiceAssign[column % 6]; }
    int32_t FollowAssignment(uint32_t column) const { return mFollowAssign[column % 6]; }

    // Messages sent since construction (for tests).
    uint32_t SentMessages() const { return mSent; }

  private:
    float StoredFloat(uint32_t id) const;
    int32_t StoredIndex(uint32_t id) const;
    void Post(const uint32_t* words, uint32_t count);
    void OutputGain();
    void Vco1Coarse(int32_t index);
    void SubOscOctave(int32_t octave);
    // Sends the modulation amounts of one destination for the stored source.
    void OscillatorModulation(uint32_t osc, bool withSub, float amount, int32_t source);
    void FilterModulation(float amount, int32_t source);
    // Voice programmer and keyboard follow: board values, column switches,
    // assignments, ranges and curves.
    int32_t BoardValue(uint32_t board, uint32_t column);
    void VoiceColumnSwitch(uint32_t column);
    void FollowColumnSwitch(uint32_t column);
    int32_t Assign(bool follow, uint32_t column, int32_t destination);
    int32_t FollowCurve(uint32_t column);

    QuillonSoftwareAudioKernel* mKernel;
    // The pair each matrix slot is connected with now (0: none).
    // Keys the KeyboardNote rows hold down: a row only releases its own key.
    bool mScreenKeys[128] = {};
    uint32_t mMatrixSource[8] = {};
    uint32_t mMatrixDestination[8] = {};
    uint32_t mSent = 0;
    int32_t mVoiceAssign[6] = {-1, -1, -1, -1, -1, -1};
    int32_t mFollowAssign[6] = {-1, -1, -1, -1, -1, -1};
    // The first value each assignment receives after construction only sets
    // its flag (0-5 voice programmer, 6-11 keyboard follow).
    bool mFirstCall[12] = {};
    // The block message: header word, module id, byte count, the block.
    static constexpr uint32_t kFollowBlockBytes = 8280;
    uint32_t mBlockMessage[3 + kFollowBlockBytes / 4] = {};
};

// The velocity byte of a KeyboardNote value: round(value × 127) held to 1..127
// for a non-zero value, 0 for 0 (and for anything not a positive number).
uint8_t KeyboardNoteVelocity(float value);

} // namespace Norvane::Quillon

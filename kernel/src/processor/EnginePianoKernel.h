#pragma once
// What the two piano kernels share: the notes go through a five-point
// velocity curve to the outside modelled-piano engine, the message gate of a
// running program, the program's module blocks, the engine presets from an
// embedded table, and a block entry that runs the block's messages, its
// notes, the engine's 32 frames and the instrument's effects.
//
// The kernel rests once the engine has rendered only silence for a while and
// the instrument's effects say that silence would come out of them silent;
// a skipped block still renders the engine (whose clocks and tails live
// inside it, out of the kernel's reach) and runs the effects' silent block,
// so a block run after any number of skipped ones sounds the same.
//
// Threads: construction, Initialise and the destructor on the processor's
// construction path; the block entry, MidiEvent and the parameter setters on
// the audio thread, where nothing allocates or locks.
#include "SoftwareAudioKernel.h"

#include <cstddef>
#include <cstdint>

namespace Norvane {
class AudioEngineInstance;
namespace Processor {
class SpecifiedAudioThreadIOCommunicator;
}

// One embedded engine resource (a pack or a preset blob), passed through unread.
struct EngineData {
    const unsigned char* bytes;
    size_t size;
};

class EnginePianoKernel : public SoftwareAudioKernel {
  public:
    static constexpr int kCurvePoints = 5;
    static constexpr float kVelocityScale = 0.007874016f;

    // presets: the engine preset blobs a preset index selects (count entries).
    EnginePianoKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator, AudioEngineInstance* engine,
                      const EngineData* presets, int32_t presetCount, float outputGain);

    int32_t HandleNote(uint32_t, int32_t) override { return 0; }
    int32_t AcceptMessage(uint32_t word) override;
    int32_t SetUpGlobalModules() override;
    void ExtendedMessage(uint32_t id, uint32_t word) override { KernelParameter(id, word); }
    int32_t ProcessBlock(KernelBlockRecord* record, bool realtime) override;
    void MidiEvent(const KernelMidiPacket& packet) override;

    // The instrument's kernel parameter switch: 0 or more on success, -1 for
    // an id it lacks.
    virtual int32_t KernelParameter(uint32_t id, uint32_t word) = 0;

    // Loads a preset blob of the table with the engine's load flag; an index
    // outside the table loads nothing.
    void LoadEnginePreset(int32_t index, int32_t flag);
    // The velocity (0..1) through the curve, then a note-on or a note-off.
    void NoteToEngine(bool noteOn, int32_t note, float velocity);
    // A note packed in one word: status in bits 8-15, key 16-22, velocity 24-31.
    void PackedNote(uint32_t word);
    // The curve's answer for a velocity, always within 0..1.
    float CurveVelocity(float velocity) const;
    void SetCurveCount(uint32_t word);
    void SetCurveY(int index, float value);
    void SetCurveX(int index, float value);

    // True when the next block, given no event, would write only silence.
    bool Resting();
    // One block not run because the kernel rested.
    void SkipBlock(bool realtime);
    // Frames the engine's output must have stayed silent before the kernel rests.
    static constexpr int32_t kEngineQuietFrames = 2048;

    int32_t CurveCount() const { return mCurveCount; }
    bool RenderOff() const { return mRenderOff; }
    int32_t ChannelFilter() const { return mChannelFilter; }
    AudioEngineInstance* Engine() const { return mEngine; }

  protected:
    // The program's module parameter blocks that the mappers write get
    // their headers; run after the base Initialise.
    void RestoreProgramBlockHeaders();
    // The engine's 32 frames through the instrument's effects into out.
    virtual void ProcessEffects(const float* engineLeft, const float* engineRight, float* outLeft,
                                float* outRight, bool realtime) noexcept = 0;
    // Whether the effects turn a silent block into a silent one and move
    // nothing but what keeps time (every stage that holds a tail asleep).
    virtual bool EffectsResting() noexcept { return false; }
    // The effects' block of a skipped kernel block, on the engine's silent
    // output; by default the effects run on it and their output is dropped.
    virtual void SkipEffects(const float* engineLeft, const float* engineRight, bool realtime) noexcept;

    Processor::SpecifiedAudioThreadIOCommunicator* mCommunicator;
    AudioEngineInstance* mEngine;

  private:
    // The engine's 32 frames, counted towards its quiet frames.
    void RenderEngine(float* left, float* right, bool realtime);

    const EngineData* mPresets;
    int32_t mPresetCount;
    float mOutputGain;
    float mCurveX[kCurvePoints] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float mCurveY[kCurvePoints] = {};
    int32_t mCurveCount = kCurvePoints;
    int32_t mEngineQuietFrames = 0;
};

} // namespace Norvane

#pragma once
// The tine piano's kernel: the notes go through a five-point velocity curve to
// the outside modelled-piano engine, the kernel parameters go to engine
// parameters, the effect chain or the kernel's own settings, and every block
// is the engine's 32 frames through the effect chain, times 4.
//
// Threads: construction, Initialise and the destructor on the processor's
// construction path; the block entry, MidiEvent and the parameter switch on
// the audio thread, where nothing allocates or locks.
#include "FxProcessor.h"
#include "SoftwareAudioKernel.h"

#include <cstdint>

namespace Norvane {
class AudioEngineInstance;
namespace Processor {
class SpecifiedAudioThreadIOCommunicator;
}

class BrisantSoftwareAudioKernel : public SoftwareAudioKernel {
  public:
    static constexpr int kEngineParameters = 46;
    static constexpr int kCurvePoints = 5;
    static constexpr float kVelocityScale = 0.007874016f;

    BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                               AudioEngineInstance* engine);
    ~BrisantSoftwareAudioKernel() override;

    int32_t Initialise() override;
    int32_t HandleNote(uint32_t, int32_t) override { return 0; }
    int32_t AcceptMessage(uint32_t word) override;
    void SetSampleRate(float rate) override;
    int32_t SetUpGlobalModules() override;
    void ExtendedMessage(uint32_t id, uint32_t word) override { KernelParameter(id, word); }
    int32_t ProcessBlock(KernelBlockRecord* record, bool realtime) override;
    void MidiEvent(const KernelMidiPacket& packet) override;

    // The kernel parameter switch: 0 or more on success, -1 for an id it lacks.
    int32_t KernelParameter(uint32_t id, uint32_t word);
    void SetEngineParameter(int32_t index, float value);
    void RefreshEngineParameters();
    void LoadEnginePreset(int32_t index);
    // The velocity (0..1) through the curve, then a note-on or a note-off.
    void NoteToEngine(bool noteOn, int32_t note, float velocity);
    // The curve's answer for a velocity, always within 0..1.
    float CurveVelocity(float velocity) const;

    Corvell::FxProcessor& Chain() { return mChain; }
    float CachedEngineParameter(int index) const { return mEngineCache[index]; }
    int32_t CurveCount() const { return mCurveCount; }
    bool RenderOff() const { return mRenderOff; }
    int32_t ChannelFilter() const { return mChannelFilter; }

  private:
    Processor::SpecifiedAudioThreadIOCommunicator* mCommunicator;
    AudioEngineInstance* mEngine;
    Corvell::FxProcessor mChain;
    float mCurveX[kCurvePoints] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float mCurveY[kCurvePoints] = {};
    int32_t mCurveCount = kCurvePoints;
    float mEngineCache[kEngineParameters] = {};
};

} // namespace Norvane

#pragma once
// The processor of the large modular synthesizer: the one class the library
// pelloranProcessor creates through its factory. On the legacy adapter (two
// inputs, two outputs, 44-frame blocks) it owns the whole instrument: the
// engine, the one message every command is sent with, the 3400-byte state
// block that holds the patch, and what the block process keeps between
// blocks (tempo, transport, the values last reported to the host).
//
// Threads: blocks, MIDI, parameter packets and the output collectors come on
// the host's audio thread; set-up, state and the information queries on the
// message thread. The plug-in keeps the two apart (its hold around set-up and
// state loads keeps blocks away from the slot), so nothing here locks.
// Nothing on the block path, in SetParameter or in the collectors allocates:
// every buffer is a member or was taken by the engine at construction or at
// a rate change.
#include "ILegacyProcessor.h"
#include "engine/EngineCommand.h"
#include "engine/PelloranEngine.h"
#include "params/DefaultPatch.h"
#include "params/ParamNameTable.h"
#include "params/PelloranStateBlock.h"

#include <array>
#include <cstdint>

namespace Norvane::Pelloran {

inline constexpr uint32_t kOutputSlots = 36;
// Highest rate a host may set; anything above is taken for a broken value.
inline constexpr float kHighestSampleRate = 768000.0f;

class PelloranProcessorFactory : public Processor::IProcessorFactory {
  public:
    PelloranProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "Pelloran") {}
    uint32_t GetVersion() override { return Processor::kInterfaceVersion; }
    // Null when the processor cannot be had (memory).
    Processor::IProcessor* CreateProcessor() override;
};

class PelloranProcessor : public Legacy::ILegacyProcessor<2, 2, 44>, public PelloranParameterHost {
  public:
    PelloranProcessor();
    ~PelloranProcessor() override;
    PelloranProcessor(const PelloranProcessor&) = delete;
    PelloranProcessor& operator=(const PelloranProcessor&) = delete;

    // ----- processor interface -----
    // A rate of 0 or NaN is logged and runs at 44100 Hz; a negative, infinite
    // or implausibly high rate (above 768 kHz) is refused and changes nothing.
    bool Setup(float* sampleRate) override;
    // False when the engine could not take its buffers: it would stay silent.
    bool Initialize(Processor::IProcessorHandler* handler, bool legacyInfo) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info) override;
    uint32_t GetParameterCount() override { return kParameterCount; }
    bool GetOutputParameters(Processor::ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count) override;

    // ----- the instrument's operations -----
    void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                      const Processor::ProcessHeader* header) override;
    void StopSound() override;
    void LoadDefaults() override;
    void GetStateBlock(void** block, uint64_t* size) override;
    void ApplyState() override;
    void PlayNote(int32_t note, int32_t velocity, int32_t channel) override;
    void PolyPressure(int32_t note, int32_t value) override;
    void TransportStart() override;
    void TransportStop() override;
    void FormatParameterText(uint32_t id) override;

    // ----- what the parameter layer drives -----
    // Resting, asked between blocks on the audio thread: true when the last
    // block came out under the silence floor with no voice sounding, every
    // path effect's lines under the floor, and only keys able to start a
    // voice. A skipped block runs into the processor's own buffers (its
    // output dropped) through the engine's resting pass, so every clock, LFO,
    // sequencer step, free-running oscillator and effect tail keeps its time
    // exactly, while the voice loops that would change nothing (those of the
    // oscillators, the mixer, the VCAs and their envelopes, and the engine's
    // own) are left out.
    bool IsResting() override { return mRestNext; }
    void SkipBlock(const Processor::ProcessData_V3* data) override;

    EngineMessage& Message() override { return mMessage; }
    // Every engine command leaves through here (tests record them).
    void SendCommand(uint32_t code) override;
    void SilenceEngine() override;
    // All notes off, then the engine silenced (panic, end of a preset load).
    virtual void StopEngine();

    // For tests and the benchmark.
    const PelloranEngine& Engine() const { return mEngine; }
    PelloranEngine& Engine() { return mEngine; }
    const PelloranStateBlock& State() const { return mState; }
    double Tempo() const { return mTempo; }
    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsAllocated() const { return mAllocated; }

  private:
    // The second stage of SetParameter: the group of a parameter 0..827
    // builds its message fields from the state block and sends its commands.
    void SendGroup(uint32_t index);
    bool SendEnvelope(uint32_t index);
    bool SendVcaOrFilter(uint32_t index);
    bool SendOscillator(uint32_t index);
    bool SendModulators(uint32_t index);
    bool SendSequencer(uint32_t index);
    bool SendMixerAndUtilities(uint32_t index);
    bool SendEffects(uint32_t index);
    bool SendPerformance(uint32_t index, float value);
    void SendVca(int32_t vca);
    void SendFilterBank();
    void SendChorusParameters();
    void SendPhaserParameters();
    void SendAllNoteOffs();
    void SendButton(uint32_t index, float stored);
    void SetTempoFields(bool synchronised, float rate0, const float* rate1);
    void SetOscillatorDriver(uint32_t index, float value);
    void SetPresetLoading(float value);
    float Stored(uint32_t index) const;
    void WriteStored(uint32_t index, float value);
    // The twelve formant band parameters from the formant filter's settings.
    void WriteBackFormants();
    // ProcessAudio's block; `skipped` for a block the host skipped.
    void Block(const float* const* inputs, float* const* outputs, int32_t frames,
               const Processor::ProcessHeader* header, bool skipped);
    bool JudgeRest(const float* const* outputs, int32_t frames);
    bool GatesFollowKeys() const;
    // Anything that may change a voice or a cable: the next block judges again.
    void Wake()
    {
        mRestNext = false;
        mGatesChecked = false;
    }

    EngineMessage mMessage{};
    PelloranEngine mEngine;
    bool mAllocated = false;
    int32_t mReady = 0;
    bool mPresetLoading = false;
    PelloranStateBlock mState{};
    float mSampleRate = 44100.0f;
    float mSampleRateInverse = 1.0f / 44100.0f;
    int32_t mInProcess = 0;
    double mTempo = 120.0;
    int32_t mTransport = 0;
    std::array<int32_t, 13> mButtonLatch{};
    std::array<Processor::ParameterPacket, kOutputSlots> mLastOutputs{};
    std::array<Processor::ParameterPacket, kOutputSlots> mOutputList{};
    bool mFormantChanged = false;
    int32_t mLastTickCount = 0;
    Processor::ParamDataPacket mTooltipPacket{};
    bool mRestNext = false;
    bool mGatesChecked = false;
    bool mGatesKeyed = false;
    std::array<float, kBlockSize> mSkipLeft{}, mSkipRight{}, mSkipSilence{};
};

} // namespace Norvane::Pelloran

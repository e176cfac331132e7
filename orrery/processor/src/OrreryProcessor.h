#pragma once
// The poly synthesizer as the plug-in sees it: a processor on the legacy
// adapter (no inputs, two outputs, blocks of 32 frames) that owns the poly
// engine and keeps every parameter value in one 1068-byte patch block, which
// is also its state chunk. Parameter changes go through one set-parameter
// road; notes enter the engine's note ring; host tempo re-times the synced
// parameters. It reports back the sustain pedal (two parameters), the four
// wave oscillators' display waves, a parameter's value text and the keys it
// plays.
//
// Threads: as the adapter's. Nothing on the block path allocates or locks.
#include "ILegacyProcessor.h"
#include "PatchBlock.h"
#include "engine/PolyEngine.h"

#include <Processor/IProcessor.h>

#include <array>
#include <memory>

namespace Norvane::Processor {

class OrreryProcessorFactory : public IProcessorFactory {
  public:
    OrreryProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "Orrery") {}
    uint32_t GetVersion() override { return kInterfaceVersion; }
    // Null when the processor cannot be built.
    IProcessor* CreateProcessor() override;
};

// 96 single-cycle display waves of 128 floats, the wave a WIDTH_OSC_TABLEn
// value selects (round(95 v)). Read-only, built once when the library loads.
constexpr int kDisplayWaves = 96;
constexpr int kDisplayWaveLength = 128;
const float* WaveDisplayTable(int index);
int DisplayWaveIndex(float width);

class OrreryProcessor : public Legacy::ILegacyProcessor<0, 2, 32>, private Orrery::CKeyStateListener {
  public:
    OrreryProcessor();
    ~OrreryProcessor() override;

    bool Setup(float* sampleRate) override;
    bool Initialize(IProcessorHandler* handler, bool legacyInfo) override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info) override;
    uint32_t GetParameterCount() override { return Orrery::kParamCount; }
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override;
    bool ProcessBlock(ProcessData_V3* data) override;

    void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                      const ProcessHeader* header) override;
    void StopSound() override;
    void LoadDefaults() override;
    void GetStateBlock(void** block, uint64_t* size) override;
    void ApplyState() override;
    void PlayNote(int32_t key, int32_t velocity, int32_t channel) override;
    void PolyPressure(int32_t key, int32_t value) override;
    void FormatParameterText(uint32_t id) override;
    // Resting: asked and skipped between blocks on the audio thread.
    bool IsResting() override;
    void SkipBlock(const ProcessData_V3* data) override;

    // For tests and the benchmark.
    Orrery::CPolyEngine& Engine() { return *mEngine; }
    const Orrery::PatchBlock& Block() const { return mBlock; }
    float SampleRate() const { return mSampleRate; }
    double Tempo() const { return mTempo; }

  private:
    bool KeyState(int32_t key, bool on) override;
    bool TempoChanges(const ProcessHeader* header) const;
    void ApplyMatrixLine(uint32_t id, int32_t code);
    void UpdateChorus();
    void UpdateDelayTimes();
    void UpdateMixerSources();
    void UpdatePolyMod();
    void UpdateWheelMod();
    void ApplySyncedLfo(int lfo, float v);
    float S(uint32_t id) const { return mBlock.Stored(id); }

    Orrery::PatchBlock mBlock;
    float mSampleRate = 44100.0f;
    double mTempo = 120.0;
    // The engine is large (32 voices of fixed module arrays): it lives on the
    // heap, allocated with the processor, never on the block path.
    std::unique_ptr<Orrery::CPolyEngine> mEngine;
    Orrery::CParamInterface* mParams = nullptr;
    bool mEngineReady = false;
    // The pedal's two values, then the 32 voice pans when VS_VCA_PAN0 set
    // them all: the host's copies follow the block, so the values it saves
    // rebuild the same block.
    std::array<ParameterPacket, 2 + 32> mOutParams{};
    bool mOutParamsPending = false;
    bool mPansPending = false;
    std::array<ParamDataPacket, 5> mOutData{};
    // The wave each oscillator's table last went out with; -1 sends it again.
    std::array<int32_t, 4> mLastWave{{-1, -1, -1, -1}};
    std::array<float, 32> mScratch[2]{};
};

} // namespace Norvane::Processor

#pragma once
// The clavichord-type electric keyboard behind the processor interface: the
// outside engine's instrument model (the base), the pickups' hum, the engine
// states of the pickup switches and the harmonic profile, and the effect
// chain. Every value crosses the interface as a normalised position and is
// turned into the value used inside through a per-parameter curve.
//
// Parameter ids 0 … 273: 0 … 44 the engine's, 45 … 145 the instrument's,
// 146 … 273 reserved (accepted, read 0). There is no state chunk: the plug-in
// restores a preset by setting every parameter.
//
// Threads: as the base. A pickup or profile change loads engine state blobs on
// the audio thread, inside the block's parameter phase (the engine's load
// neither allocates nor locks). A rate change noticed inside ProcessBlock
// reaches the engine at once; the chain and the hum table, which allocate for
// a rate, take it at the next Setup.
#include "PickupNoise.h"
#include "VelmoraAbstractProcessor.h"
#include "strumekfx/FxProcessor.h"

#include <array>
#include <cstdint>

namespace Norvane::Processor {

class StrumekProcessorFactory : public IProcessorFactory {
  public:
    StrumekProcessorFactory() : IProcessorFactory("1.0.0", "Norvane", "Strumek Processor") {}
    uint32_t GetVersion() override { return kInterfaceVersion; }
    // Null when the processor cannot be built.
    IProcessor* CreateProcessor() override;
};

class StrumekProcessor : public VelmoraAbstractProcessor {
  public:
    static constexpr uint32_t kParameterCount = 274;
    static constexpr uint32_t kLastNamedId = 145;
    // Instrument ids.
    enum : uint32_t {
        kPitchBend = 10,
        kPickupC = 45,
        kPickupA = 46,
        kHammerHardness = 47,
        kPickupNoise = 48,
        kAfterTouch = 49,
        kToneSoft = 50,
        kToneVolume = 54,
        kFirstAmpControl = 106,
        kLastAmpControl = 116,
        kAmpOn = 117,
        kPanic = 118,
        kMidiChannel = 119,
        kHarmonicProfile = 135,
        kCurvePoints = 136,
        kCurveY1 = 137,
        kCurveX2 = 142,
        kPresetLoading = 145,
        kVocalX = 97,
        kVocalY = 98,
    };
    static constexpr int kNumPreserved = 6;
    // Engine indexes kept across a pickup change, in the order they are read.
    static constexpr std::array<int32_t, kNumPreserved> kPreservedIndexes = {10, 35, 9, 32, 27, 36};
    static constexpr std::array<int32_t, 3> kHammerIndexes = {23, 24, 25};
    static constexpr int32_t kReverbOnIndex = 40;
    static constexpr int32_t kAfterTouchIndex = 7;

    struct Curve {
        uint32_t id;
        float minimum;
        float maximum;
        const char* curve;
    };
    // Names of ids 45 … 145 (null for 67 and 73); null outside.
    static const char* InstrumentParameterName(uint32_t id);
    // The curves this processor sets over the base's table.
    static const std::array<Curve, 11>& InstrumentCurves();

    StrumekProcessor();
    ~StrumekProcessor() override = default;

    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterInfo(uint32_t id, ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info) override;
    uint32_t GetParameterCount() override { return kParameterCount; }
    bool ProcessMidiEvent(const NorvaneMIDIPacket* packet) override;
    bool Reset() override;
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool ProcessBlock(ProcessData_V3* data) override;
    // The block as run, its output dropped.
    void SkipBlock(const ProcessData_V3* data) override;
    bool SetSampleRate(float rate) override;
    void LoadResourcePacks() override;
    void RestoreDefaultState() override;
    void BuildParameterCurves() override;
    void FillParameterName(uint32_t id, ParamInfo* info) override;

    // Pickup and profile states.
    void SnapshotEngineParameters();
    void RestoreEngineParameters();
    void SelectPickupState(bool keepProfile);
    void ComputeHammerSpans();
    void ApplyHammerHardness(float h);
    bool SelectHarmonicProfile(float value);

    // The velocity after the curve, 0 … 1, for a MIDI velocity.
    float CurveVelocity(uint8_t velocity) const;

    // Read-outs for tests and measurements.
    Strumek::FxProcessor& Fx() { return mFx; }
    PickupNoise& Hum() { return mHum; }
    int32_t ProfileIndex() const { return mProfileIndex; }
    float HammerSpan(int i) const { return mHammerSpans[i]; }
    float HammerOffset(int i) const { return mHammerOffsets[i]; }
    uint8_t MidiChannel() const { return mMidiChannel; }

  protected:
    bool StagesResting() override;

  private:
    void ApplyDirectValues();
    // The block: rate check, render, hum, chain; outputs null for a skipped block.
    void Run(const ProcessData_V3& data, float* const* outputs);

    ParameterPacket mOutPackets[2];
    Strumek::FxProcessor mFx;
    PickupNoise mHum;
    int32_t mProfileIndex = 0;
    float mPickupA = 0.0f;
    float mPickupC = 0.0f;
    // The snapshot, by ascending engine index: 9, 10, 27, 32, 35, 36.
    std::array<int32_t, kNumPreserved> mSnapshotIndexes = {9, 10, 27, 32, 35, 36};
    std::array<float, kNumPreserved> mSnapshotValues = {};
    bool mSnapshotTaken = false;
    std::array<float, 3> mHammerSpans = {1.0f, 1.0f, 1.0f};
    std::array<float, 3> mHammerOffsets = {0.0f, 0.0f, 0.0f};
    float mHammerHardness = 0.0f;
    std::array<float, 5> mCurveX = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 5> mCurveY = {};
    int32_t mCurvePoints = 5;
    uint8_t mMidiChannel = 0;
    float mPitchBend = 0.5f;
    Strumek::FxTransport mTransport;
    // Values written directly into the chain, as received: Reset replaces the
    // modules that hold them, so they are applied again after it.
    std::array<float, 5> mToneValues = {};
    std::array<bool, 5> mToneReceived = {};
    std::array<float, 11> mAmpValues = {};
    std::array<bool, 11> mAmpReceived = {};
    alignas(16) float mHumStage[2][kMaxFrames] = {};
    alignas(16) float mFxStage[2][kMaxFrames] = {};
};

} // namespace Norvane::Processor

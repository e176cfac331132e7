/*
 * Parameter values are held in mBlock, listed by mTable and passed to the owned engine through
 * Send, which hands over the one shared mCommand with a message code. Because that record is
 * shared, its fields have to be right for a message before it goes out, and two sends must not
 * overlap. Sound is made in blocks of 44 frames, about 0.92 ms at 48 kHz. For each block the
 * caller may ask IsResting and call SkipBlock instead of processing, and it collects editor data
 * through GetOutputParamData.
 */
#pragma once
// The mono synthesizer's processor: the parameter block and table, the
// mapping of every parameter onto engine commands and connections, the
// display texts, the state chunk and the outputs, on the legacy adapter's
// block of 44 frames. One processor per instrument slot; it takes no lock and
// relies on the plug-in to call it from one thread at a time.
#include "ILegacyProcessor.h"
#include "TessalyParams.h"

#include <Processor/IProcessor.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Norvane::TessalyProcessorLib {

class TessalyProcessorFactory : public Processor::IProcessorFactory {
  public:
    TessalyProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "Tessaly") {}
    Processor::IProcessor* CreateProcessor() override;
};

class TessalyProcessor : public Legacy::ILegacyProcessor<2, 2, 44> {
  public:
    TessalyProcessor();
    ~TessalyProcessor() override;

    // Setting the rate it already has must not restart the oscillators, the noise or the LFO:
    // FactoryPatchTests sets 48 kHz twice and compares the output sample for sample.
    bool Setup(float* sampleRate) override;
    bool Initialize(Processor::IProcessorHandler* handler, bool legacyInfo) override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info) override;
    // Index and id are separate numbers: index runs from 0 to GetParameterCount() - 1, and the id
    // comes back through the pointer.
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info) override;
    uint32_t GetParameterCount() override { return mTable.Count(); }
    bool Reset() override;
    bool GetOutputParameters(Processor::ParameterPacket** list, int32_t* count) override;
    // Returns false when nothing is waiting, so a caller can drain it in a loop. RestTests expects
    // a trail that moved to go out once, in a list of eight packets with the first recorder's
    // trail at index 4.
    bool GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count) override;

    void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                      const Processor::ProcessHeader* header) override;
    void StopSound() override;
    // Resets the stored values only; no command goes to the engine from here.
    void LoadDefaults() override { mBlock.Reset(); }
    void GetStateBlock(void** block, uint64_t* size) override;
    void ApplyState() override;
    void PlayNote(int32_t note, int32_t velocity, int32_t channel) override;
    void PolyPressure(int32_t note, int32_t value) override;
    void FormatParameterText(uint32_t id) override;
    // Silence at the output is not enough to rest, as the mono filter can still hold a memory that
    // a later key would reveal. RestTests expects rest at cutoff 0.3 with emphasis 0.3, but none
    // at cutoff 0.2 with emphasis 0.7.
    bool IsResting() override;
    // Stands in for a block while IsResting holds and must still follow the header: after a tempo
    // change from 120 to 87 during a rest, Tempo() has to match a copy that ran throughout. It may
    // neither allocate nor lock.
    void SkipBlock(const Processor::ProcessData_V3* data) override;

    // For the tests and the bench.
    Tessaly::CTessaly& Engine() { return *mEngine; }
    TessalyParamBlock& Block() { return mBlock; }
    const TessalyParamTable& Table() const { return mTable; }
    // Points into the processor's own buffer, so copy the text if it has to outlast the next
    // change.
    const char* ParameterText() const { return mParamText.data(); }
    double Tempo() const { return mTempo; }
    // No range check: n must be 0 to 2 here, and k or r must be 0 to 7 in the accessors below.
    uint8_t OscillatorRouted(int32_t n) const { return mOscRouted[n]; }
    uint8_t ExternalState() const { return mExternalState; }
    int16_t MatrixSource(int32_t k) const { return mMatrixSource[k]; }
    int16_t MatrixDestination(int32_t k) const { return mMatrixDestination[k]; }
    int32_t RecorderDestination(int32_t r) const { return mRecorderDestination[r]; }
    uint8_t Applying() const { return mApplying; }
    const EngineCommand& Command() const { return mCommand; }

  private:
    void FollowTempo(const Processor::ProcessHeader* header);
    float Stored(int32_t id) const;
    // A switch is stored as a float and the threshold itself counts as on: 0.5 gives true, 0.49
    // gives false.
    bool On(int32_t id) const { return Stored(id) >= 0.5f; }
    void Send(int32_t code) { mEngine->HandleMessage(mCommand, code); }
    void SendPerLane(int32_t code);
    void NotesOff();
    float NormalisedStored(int32_t id) const;

    void OscillatorBlock(int32_t n);
    void Route(uint8_t& flag, float on, int32_t source, int32_t destination);
    void ExternalRouting();
    void SendDetune();
    void SendVoiceMode();
    void SendMixerLevels();
    void SendFilter();
    void SendEnvelope(int32_t slot);
    void SendLfo();
    void SendArpeggiator();
    void SendChorus();
    void SendDelayTime(bool left);
    void TempoSync(int32_t syncId, float division);
    void RouteMatrixOutput(int32_t k, int32_t destination);
    void RouteMatrixInput(int32_t k, int32_t source);
    void RouteRecorder(int32_t r, int32_t destination);
    void ArmFirstEmptyRecorder();
    void RecorderParameter(int32_t id, float plain);
    bool Set(int32_t id, float x, bool fromHost);
    void Resend(int32_t id);
    void Handle(int32_t id, float plain);
    void RecordingEnd();

    TessalyParamBlock mBlock;
    EngineCommand mCommand;
    std::unique_ptr<Tessaly::CTessaly> mEngine;
    TessalyParamTable mTable;
    std::map<int16_t, int16_t> mRecordingDestination;
    double mTempo = 120.0;
    int32_t mInitResult = 0;
    uint8_t mApplying = 0;
    uint8_t mOscRouted[3] = {1, 1, 1};
    uint8_t mExternalState = 1;
    uint8_t mNoiseRouted = 1;
    float mPreviousWave[3] = {};
    int16_t mMatrixDestination[8];
    int16_t mMatrixSource[8];
    int32_t mRecorderDestination[8];
    uint8_t mPresetLoading = 0;
    float mHoldControl = 0.0f;
    Processor::ParamDataPacket mDataPackets[9] = {};
    Processor::ParameterPacket mParamPackets[2] = {};
    std::vector<uint8_t> mRemanence[4];
    std::vector<float> mCompare;
    // Each recorder's trail write count when its trail was last copied.
    std::optional<uint32_t> mTrailSeen[4];
};

} // namespace Norvane::TessalyProcessorLib

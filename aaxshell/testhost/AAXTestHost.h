#pragma once
// A host for AAX shell libraries: opens the library, starts it and reads its
// description, creates instances through the registered procedures,
// initialises them with a fake controller, builds their algorithm contexts
// (fields 0-8, 2 input and 34 output channels), renders blocks, runs chunks
// and opens the GUI with a fake view container. The host objects (transport,
// MIDI nodes, controller) are scripted by the caller. Rendering belongs on
// the caller's "audio" thread, parameter updates on its "parameter" thread;
// neither allocates once an instance is made.
#include "AAX.h"
#include "AAXShell_AlgorithmContext.h"
#include "AAX_CEffectGUI.h"
#include "AAX_CEffectParameters.h"
#include "AAX_Description.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Norvane::AAXTest {

class FakeTransport : public AAX_ITransport {
  public:
    std::atomic<double> mTempo{120.0};
    std::atomic<int32_t> mNumerator{4}, mDenominator{4};
    std::atomic<int64_t> mTicks{0}, mSampleLocation{0};
    std::atomic<bool> mPlaying{false};

    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
    AAX_Result GetCurrentTickPosition(int64_t* ticks) const override;
    AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const override;
    AAX_Result IsTransportPlaying(bool* playing) const override;
};

class FakeMidiNode : public AAX_IMIDINode {
  public:
    static constexpr size_t kCapacity = 4096;
    explicit FakeMidiNode(AAX_ITransport* transport = nullptr);

    // Before a block, on the rendering thread: the block's packets.
    void Clear() { mStream.mBufferSize = 0; }
    bool Add(uint32_t timestamp, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0, bool immediate = false);

    AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override;
    AAX_ITransport* GetTransport() override { return mTransport; }
    uint32_t GetPosted() const { return mPosted.load(); }

  private:
    AAX_ITransport* mTransport;
    std::vector<AAX_CMidiPacket> mPackets;
    AAX_CMidiStream mStream;
    std::atomic<uint32_t> mPosted{0};
};

// The host's side of one instance: sample rate and stems, the latency it was
// told, the data-in packets it keeps for the fields, and the automation it
// records. Edits come back through UpdateParameterNormalizedValue when the
// host delivers them (DeliverEdits, on its parameter thread).
class FakeController : public AAX_IController {
  public:
    float mSampleRate = 48000.f;
    AAX_EStemFormat mInputStem = AAX_eStemFormat_Stereo;
    AAX_EStemFormat mOutputStem = AAX_eStemFormat_Stereo;
    std::atomic<int32_t> mLatency{-1};
    std::atomic<int32_t> mLatencyReports{0};
    std::atomic<int32_t> mBypassPacket{0};

    AAX_Result GetSampleRate(float* rate) const override;
    AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override;
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override;
    AAX_Result SetSignalLatency(int32_t samples) override;
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
    void ParameterTouched(AAX_CParamID id) override;
    void ParameterEdited(AAX_CParamID id, double value) override;
    void ParameterReleased(AAX_CParamID id) override;

    // "touch 3", "edit 3 0.500000", "release 3", and what tests add.
    void Record(const std::string& line);
    std::vector<std::string> Records() const;
    // Reports the recorded edits back to the instance; the count delivered.
    int DeliverEdits(AAX_CEffectParameters& effect);

  private:
    mutable std::mutex mMutex;
    std::vector<std::string> mRecords;
    std::deque<std::pair<std::string, double>> mPendingEdits;
};

class FakeViewContainer : public AAX_IViewContainer {
  public:
    int32_t mType = AAX_eViewContainer_Type_NULL;
    void* mWindow = nullptr;
    AAX_Point mSize;
    int32_t GetType() override { return mType; }
    void* GetPtr() override { return mWindow; }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        mSize = size;
        return AAX_SUCCESS;
    }
};

struct Instance {
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AAX_CEffectParameters* mEffect = nullptr;
    AAX_CEffectGUI* mGui = nullptr;
    FakeController mController;
    FakeTransport mTransport;
    FakeMidiNode mMidiIn, mMidiOut, mTransportNode;
    FakeViewContainer mView;
    float mSampleRate = 48000.f;
    int32_t mBypass = 0;
    int32_t mFrames = 0;
    std::vector<std::vector<float>> mInputs, mOutputs;
    float* mInputPointers[kAAXShellInputChannels];
    float* mOutputPointers[kAAXShellOutputChannels];
    AAXShell_Owner* mPrivate = nullptr; // the 8 bytes of field 8
    AAXShell_AlgorithmContext mContext;
};

class AAXTestHost {
  public:
    static constexpr int32_t kMaxFrames = 4096;
    AAXTestHost() = default;
    ~AAXTestHost();

    // Opens the library, runs ACFStartup and reads the description.
    bool Load(const std::string& libraryPath, std::string& error);
    void Unload();
    const AAX_ICollection* Collection() const { return mCollection; }
    const AAX_IEffectDescriptor* Effect() const;
    const AAX_IComponentDescriptor* Component() const;
    bool CanUnloadNow() const;

    // Create (procedure 0), Initialize with the fake controller, ResetFieldData(8).
    std::unique_ptr<Instance> CreateInstance();
    void DestroyInstance(std::unique_ptr<Instance>& instance);
    // One render call for the instance (the block's MIDI already in its input node).
    void Render(Instance& instance, int32_t frames);
    // Procedure 1 and the fake view container; CloseGUI removes both.
    bool OpenGUI(Instance& instance);
    void CloseGUI(Instance& instance);
    // Gets a chunk (GetChunkSize, then GetChunk into a record of that size).
    bool GetChunk(Instance& instance, AAX_CTypeID id, std::vector<char>& record);
    AAX_Result SetChunk(Instance& instance, AAX_CTypeID id, std::vector<char>& record);

  private:
    void* mLibrary = nullptr;
    const AAX_ICollection* mCollection = nullptr;
    using ResultProc = AAX_Result (*)();
    ResultProc mShutdown = nullptr;
    ResultProc mCanUnload = nullptr;
};

} // namespace Norvane::AAXTest

#pragma once
// Drives an engine of interface level 2 or 3 in its own fixed block size from
// host blocks of any length. Host samples and events are gathered into engine
// blocks; each completed block runs the engine, and its output is played back
// one engine block later, so every output and feedback channel is delayed by
// exactly the engine block.
//
// An engine that offers IProcessorRest is skipped for an engine block that
// brings no parameter, data or MIDI packet and only silent inputs, when it
// says it rests: it moves its clocks on through SkipBlock and the block's
// output and feedback are zeros, which the stores then hold. An engine that
// takes runs of skipped blocks (IProcessorSkipRuns) has the whole engine
// blocks of a silent host block that holds nothing for it skipped in one
// call, as long as the header stays that of the block before.
#include "MappedBlock.h"

#include <Processor/IProcessor.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane::WrapperLib {

class Rebufferizer {
  public:
    static constexpr uint32_t kStoreFrames = Processor::kMaxBlockFrames;
    // Packets one engine block can carry; more are dropped and logged.
    static constexpr uint32_t kPacketCapacity = 16384;

    Rebufferizer() = default;
    virtual ~Rebufferizer() = default;
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    // Control thread. Sizes the stores and packet lists for the engine; rest
    // is the engine's resting interface (null: every block runs), skipRunFrames
    // the longest run of blocks its SkipBlock takes at once (0: one block).
    bool Init(const Processor::ProcessorInfo& info, Processor::IProcessorRest* rest = nullptr,
              uint32_t skipRunFrames = 0);
    // Control thread. Releases the channel arrays and packet lists; the stores
    // stay until destruction.
    bool Terminate();

    // Control thread, while not processing. Starts over at fill position 0:
    // the samples and events of an unfinished engine block are dropped.
    void SetBlockSize(uint32_t blockSize);
    uint32_t GetBlockSize() const { return mInfo.mBlockSize; }
    // Control thread, while not processing. The parameter packets gathered
    // for the unfinished engine block are dropped; its samples and MIDI stay.
    void DropParameterPackets() { mParams.mCount = 0; }
    uint32_t GetFillPosition() const { return mFillPosition; }

    // Audio thread. One host block through the engine. False refuses the
    // block (missing channels, channel counts above what Init prepared, no
    // usable block size); the host outputs are then left as they were.
    bool Process(Processor::ProcessData_V3* record, Processor::IProcessor_V3* engine);

    // Packets dropped because an engine block's list was full, since Init.
    uint64_t GetDroppedPackets() const { return mDroppedTotal; }
    // Audio thread. True when everything the last Process call wrote to the
    // host's output and feedback channels was zeros from a skipped block.
    bool WroteSilence() const { return mWroteSilence; }
    // Audio thread: the host inputs of the next Process call are known to be
    // zeros (the slots feeding them rested); they are then neither copied
    // nor looked at.
    void SetInputsSilent() { mInputsSilentHint = true; }
    // Audio thread: the host output channels of the next Process call hold
    // zeros already.
    void SetOutputsZero() { mOutputsZeroHint = true; }
    // Engine blocks skipped since Init.
    uint64_t GetSkippedBlocks() const { return mSkippedBlocks; }

  private:
    template <typename Packet> struct PacketList {
        // Mapped on its own: an engine block carries a few packets, so only
        // the first pages of the capacity are ever written. Zero bytes are a
        // valid packet; none is read at or beyond mCount.
        void Allocate(uint32_t capacity)
        {
            if (!mStorage.Allocate(sizeof(Packet) * capacity))
                throw std::bad_alloc();
            mItems = reinterpret_cast<Packet*>(mStorage.get());
        }
        void Release()
        {
            mStorage.Release();
            mItems = nullptr;
        }
        MappedBlock<std::byte> mStorage;
        Packet* mItems = nullptr;
        uint32_t mCount = 0;
        uint32_t mDropped = 0; // in the current host block
    };

    template <typename Packet>
    void MoveEvents(const Packet* source, uint32_t count, PacketList<Packet>& target, uint32_t g, uint32_t length,
                    uint32_t hostSamples);
    // outputsZeroed: the host's channels were cleared for the whole block.
    void CopyChunk(const Processor::ProcessData_V3& record, uint32_t g, uint32_t length, bool hasInputs,
                   bool outputsZeroed);
    void RunEngineBlock(Processor::IProcessor_V3* engine);
    // True when the engine block about to complete may be skipped: a resting
    // engine, no packet, and zeros on the block's inputs.
    bool MaySkip(uint32_t inputs) const;
    // The engine blocks from host frame g on that one SkipBlock call may
    // stand for: 0 unless the engine takes runs, at least two whole blocks
    // remain, the host block brings nothing, the run's inputs are zeros, the
    // header is the last block's and the engine rests.
    uint32_t SkipRunBlocks(const Processor::ProcessData_V3& record, uint32_t g, uint32_t remaining,
                           bool hasInputs) const;
    // True when every sample's bits are zero.
    static bool ZeroBits(const float* x, uint32_t frames);
    // The headers of the engine record as the engine saw them in its last block.
    void KeepHeaders();
    void ReportThroughEngine(Processor::IProcessor_V3* engine, const char* text);

    Processor::ProcessorInfo mInfo;
    bool mReady = false;

    std::vector<float> mOutputStore;   // mOutputNumber x kStoreFrames
    std::vector<float> mInputStore;    // mInputNumber x kStoreFrames
    std::vector<float> mFeedbackStore; // mFeedbackNumber x kStoreFrames
    std::vector<float*> mOutputChannels;
    std::vector<const float*> mInputChannels;
    std::vector<float*> mFeedbackChannels;

    Processor::ProcessData_V3 mEngineRecord;
    PacketList<Processor::ParameterPacket> mParams;
    PacketList<Processor::NorvaneMIDIPacket> mMidi;

    uint32_t mFillPosition = 0;
    float mBlockTempo = 0.0f;
    float mBlockPosition = 0.0f;
    uint64_t mDroppedTotal = 0;

    Processor::IProcessorRest* mRest = nullptr;
    bool mStoresZero = true;  // the output and feedback stores hold only zeros
    bool mWake = false;       // data packets arrived: the next engine block runs
    bool mWroteSilence = false;
    bool mInputsSilentHint = false;
    bool mOutputsZeroHint = false;
    bool mInputsSilent = false; // the hint, for the block in progress
    bool mInputStoreZero = true; // the input store holds zeros over the engine block
    bool mInputBlockZero = true; // every input sample of the engine block being filled was a zero
    uint32_t mStoreInputs = 0;   // input channels of the last block
    uint64_t mSkippedBlocks = 0;
    uint32_t mSkipRunFrames = 0;
    // The headers of the last engine block run or skipped, once there was one.
    bool mHeadersKept = false;
    Processor::ProcessHeader mKeptHeader;
    Processor::ProcessHeader mKeptHeaderV3;
};

} // namespace Norvane::WrapperLib

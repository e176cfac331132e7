/*
 * Runs an engine on blocks of a fixed size under a host whose blocks may have any length. Process
 * cuts the host block into chunks that end where an engine block ends; each chunk writes input
 * into a store and reads, from the same position, what the previous engine block produced, which
 * delays the output by one engine block. The fill position and gathered events carry an unfinished
 * block into the next call. With a rest interface, blocks that bring only zeros to a resting
 * engine are skipped. Init must come before Process.
 */
#include "Rebufferizer.h"

#include "CLog.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;

namespace {
constexpr float kMinutesPerSecond = 0.016666668f;

// The header as an engine block would carry it with this tempo, against one it had.
bool SameHeader(const ProcessHeader& next, float tempo, const ProcessHeader& kept)
{
    // The tempo comes separately because it is fixed when a block starts to fill and written into
    // the header only shortly before the block runs.
    return next.mOffline == kept.mOffline && next.mSampleRate == kept.mSampleRate && tempo == kept.mTempo &&
           next.mPlaying == kept.mPlaying;
}
} // namespace

// Allocates the stores, channel arrays and packet lists that Process then only fills and empties.
// Without a rest interface no block is ever skipped, so the run length is forced to 0.
bool Rebufferizer::Init(const ProcessorInfo& info, IProcessorRest* rest, uint32_t skipRunFrames)
{
    mInfo = info;
    mRest = rest;
    mSkipRunFrames = rest ? skipRunFrames : 0;
    mHeadersKept = false;
    // True because the stores are filled with zeros just below; the flags and the stores must
    // change together.
    mStoresZero = true;
    mWake = false;
    mWroteSilence = false;
    mSkippedBlocks = 0;
    mInputStoreZero = true;
    mInputBlockZero = true;
    // Each channel has kStoreFrames samples whatever the block size, so SetBlockSize needs no new
    // memory. Channel c starts at c * kStoreFrames.
    mOutputStore.assign(size_t(info.mOutputNumber) * kStoreFrames, 0.0f);
    mInputStore.assign(size_t(info.mInputNumber) * kStoreFrames, 0.0f);
    mFeedbackStore.assign(size_t(info.mFeedbackNumber) * kStoreFrames, 0.0f);

    // Output and feedback pointers stay null here, since Process sets them before each engine run.
    // The input pointers are set once and kept.
    mOutputChannels.assign(info.mOutputNumber, nullptr);
    mInputChannels.resize(info.mInputNumber);
    for (uint32_t i = 0; i < info.mInputNumber; ++i)
        mInputChannels[i] = mInputStore.data() + size_t(i) * kStoreFrames;
    mFeedbackChannels.assign(info.mFeedbackNumber, nullptr);

    mParams.Allocate(kPacketCapacity);
    mMidi.Allocate(kPacketCapacity);
    mParams.mCount = mMidi.mCount = 0;

    mEngineRecord = ProcessData_V3{};
    mEngineRecord.mInputs = mInputChannels.empty() ? nullptr : mInputChannels.data();
    mEngineRecord.mOutputs = mOutputChannels.data();
    mEngineRecord.mFeedbacks = mFeedbackChannels.empty() ? nullptr : mFeedbackChannels.data();
    mEngineRecord.mParamPackets = mParams.mItems;
    mEngineRecord.mMidiPackets = mMidi.mItems;

    mFillPosition = 0;
    mBlockTempo = 0.0f;
    mBlockPosition = 0.0f;
    mDroppedTotal = 0;
    mReady = true;
    return true;
}

// With mReady false, Process returns before it touches the released packet lists and channel
// arrays. Init makes the object usable again.
bool Rebufferizer::Terminate()
{
    mReady = false;
    mRest = nullptr;
    mOutputChannels.clear();
    mOutputChannels.shrink_to_fit();
    mInputChannels.clear();
    mInputChannels.shrink_to_fit();
    mFeedbackChannels.clear();
    mFeedbackChannels.shrink_to_fit();
    mParams.Release();
    mMidi.Release();
    mParams.mCount = mMidi.mCount = 0;
    mEngineRecord = ProcessData_V3{};
    return true;
}

// Drops the block being gathered, with its events, and starts a new one at position 0.
void Rebufferizer::SetBlockSize(uint32_t blockSize)
{
    mInfo.mBlockSize = blockSize;
    // Samples beyond the old block were never cleared.
    mInputStoreZero = false;
    mFillPosition = 0;
    mBlockTempo = 0.0f;
    mBlockPosition = 0.0f;
    // Events gathered for the dropped block carry offsets of the old size.
    mParams.mCount = 0;
    mMidi.mCount = 0;
    // Prevents a run of skipped blocks until a block of the new size has gone through and kept its
    // headers.
    mHeadersKept = false;
}

void Rebufferizer::ReportThroughEngine(IProcessor_V3* engine, const char* text)
{
    if (engine->mHandler)
        engine->mHandler->Log(text, IProcessorHandler::kLogTypeError);
    else
        NV_LOG("external", kLogError, text);
}

// Copies the host events that fall into the chunk to the engine block's list and converts their
// offsets. With g = 64 and a fill position of 0, host offset 100 becomes 36.
template <typename Packet>
void Rebufferizer::MoveEvents(const Packet* source, uint32_t count, PacketList<Packet>& target, uint32_t g,
                              uint32_t length, uint32_t hostSamples)
{
    if (!source)
        return;
    const int64_t begin = g;
    const int64_t end = int64_t(g) + length;
    // Events at or past the end of the host block go to its last sample, and only the last chunk
    // takes them, so each is copied once. With 256 host samples, g = 192 and fill position 0,
    // offset 300 becomes 63.
    const bool reachesEnd = end >= int64_t(hostSamples);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t e = source[i].mSampleOffset;
        int64_t offset;
        if (e >= begin && e < end)
            offset = e - begin + mFillPosition;
        else if (e >= int64_t(hostSamples) && reachesEnd)
            offset = int64_t(mFillPosition) + (int64_t(hostSamples) - begin) - 1;
        else
            continue;
        // A full list drops the event and counts it; Process reports the sum once per call.
        if (target.mCount >= kPacketCapacity) {
            ++target.mDropped;
            continue;
        }
        Packet& packet = target.mItems[target.mCount++];
        packet = source[i];
        packet.mSampleOffset = static_cast<int32_t>(offset);
    }
}

void Rebufferizer::CopyChunk(const ProcessData_V3& record, uint32_t g, uint32_t length, bool hasInputs,
                             bool outputsZeroed)
{
    const size_t bytes = size_t(length) * sizeof(float);
    // Starts as true with each engine block and falls as soon as a host input is copied in.
    if (mFillPosition == 0)
        mInputBlockZero = true;
    const bool silentInputs = !hasInputs || mInputsSilent;
    for (uint32_t ch = 0; ch < record.mNumInputs; ++ch) {
        float* store = mInputStore.data() + size_t(ch) * kStoreFrames + mFillPosition;
        const float* host = silentInputs ? nullptr : record.mInputs[ch];
        if (host) {
            std::memcpy(store, host + g, bytes);
            // Cleared without looking at the samples; MaySkip examines them later if that matters.
            mInputStoreZero = mInputBlockZero = false;
        } else if (!mInputStoreZero) {
            // Only a store that may still hold old sound has to be overwritten with zeros.
            std::memset(store, 0, bytes);
        }
    }
    // Host outputs cleared for the whole block already hold what a zero store gives.
    if (outputsZeroed && mStoresZero)
        return;
    for (uint32_t ch = 0; ch < record.mNumOutputs; ++ch)
        std::memcpy(record.mOutputs[ch] + g, mOutputStore.data() + size_t(ch) * kStoreFrames + mFillPosition, bytes);
    // Process has already refused null output channels, but feedback channels may be null and are
    // tested here.
    for (uint32_t k = 0; k < record.mFeedbackCount; ++k)
        if (record.mFeedbacks && record.mFeedbacks[k])
            std::memcpy(record.mFeedbacks[k] + g, mFeedbackStore.data() + size_t(k) * kStoreFrames + mFillPosition,
                        bytes);
}

// Parameters go in before EndParameterChanges, then MIDI, then the block itself. SetParameter
// carries no offset, so each value is set before the first sample; the record still lists the
// packets with their offsets.
void Rebufferizer::RunEngineBlock(IProcessor_V3* engine)
{
    engine->BeginBlock();
    for (uint32_t i = 0; i < mParams.mCount; ++i)
        engine->SetParameter(mParams.mItems[i].mId, mParams.mItems[i].mValue);
    engine->EndParameterChanges();
    for (uint32_t i = 0; i < mMidi.mCount; ++i)
        engine->ProcessMidiEvent(&mMidi.mItems[i]);
    engine->ProcessBlock(&mEngineRecord);
}

bool Rebufferizer::ZeroBits(const float* x, uint32_t frames)
{
    // Bits or'ed together (-0.0 counts as sound, as the engine would see
    // it), in runs of 16 that the compiler turns into vector code.
    uint32_t any = 0;
    uint32_t i = 0;
    for (; i + 16 <= frames; i += 16)
        for (uint32_t j = 0; j < 16; ++j) {
            uint32_t bits = 0;
            std::memcpy(&bits, x + i + j, sizeof(bits));
            any |= bits;
        }
    for (; i < frames; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, x + i, sizeof(bits));
        any |= bits;
    }
    return any == 0;
}

// Decides about one full engine block, with the cheap tests first. Data handed to the engine sets
// mWake, which forces a real run so that the engine can act on it.
bool Rebufferizer::MaySkip(uint32_t inputs) const
{
    if (!mRest || mWake || mParams.mCount != 0 || mMidi.mCount != 0)
        return false;
    // When no host input was copied into this block, the flag ends the loop before any sample is
    // read.
    for (uint32_t ch = 0; ch < inputs && !mInputBlockZero; ++ch)
        if (!ZeroBits(mInputStore.data() + size_t(ch) * kStoreFrames, mInfo.mBlockSize))
            return false;
    return mRest->IsResting();
}

// Returns how many whole engine blocks from g can be skipped in one step, or 0 to go on chunk by
// chunk.
uint32_t Rebufferizer::SkipRunBlocks(const ProcessData_V3& record, uint32_t g, uint32_t remaining, bool hasInputs) const
{
    // Stores of zeros, no packet in the host block and none gathered, zeros
    // on the inputs: every block of the run would be skipped on its own if
    // the engine keeps resting, as it says it does.
    if (mSkipRunFrames == 0 || !mRest || !mStoresZero || mWake || record.mParamCount != 0 || record.mMidiCount != 0 ||
        !mHeadersKept || mFillPosition != 0 || mParams.mCount != 0 || mMidi.mCount != 0)
        return 0;
    // With 1000 samples left, a limit of 4096 and blocks of 128, this gives 7. Fewer than two
    // blocks are left to the ordinary path.
    const uint32_t blocks = std::min(remaining, mSkipRunFrames) / mInfo.mBlockSize;
    if (blocks < 2)
        return 0;
    const bool level3 = mInfo.mInterfaceVersion >= 3;
    // A change of sample rate, tempo, play state or offline mode must first pass through a single
    // block, which keeps the new headers; runs are possible again after that.
    if (!SameHeader(mEngineRecord.mHeader, mBlockTempo, mKeptHeader) ||
        (level3 && !SameHeader(mEngineRecord.mHeaderV3, mBlockTempo, mKeptHeaderV3)))
        return 0;
    // Reads the host's buffers, since the run's samples never enter the input store.
    if (hasInputs && !mInputsSilent)
        for (uint32_t ch = 0; ch < record.mNumInputs; ++ch)
            if (!ZeroBits(record.mInputs[ch] + g, blocks * mInfo.mBlockSize))
                return 0;
    return mRest->IsResting() ? blocks : 0;
}

// Must follow the writing of the block's tempo into the headers, so that the copies show what the
// latest block was run or skipped with.
void Rebufferizer::KeepHeaders()
{
    mKeptHeader = mEngineRecord.mHeader;
    mKeptHeaderV3 = mEngineRecord.mHeaderV3;
    mHeadersKept = true;
}

// Checks the record, hands data over, works through the host block and collects the engine's
// output. False means that the host channels were not written. A host block of zero samples
// succeeds without an engine run.
bool Rebufferizer::Process(ProcessData_V3* record, IProcessor_V3* engine)
{
    mWroteSilence = false;
    // The hints hold for one call. They are taken and reset before the first return, so a refused
    // call leaves none behind for the next.
    mInputsSilent = mInputsSilentHint;
    mInputsSilentHint = false;
    const bool outputsZero = mOutputsZeroHint;
    mOutputsZeroHint = false;
    if (!engine || !record)
        return false;
    if (!record->mOutputs) {
        ReportThroughEngine(engine, "Ctor failed or no output channel");
        return false;
    }
    for (uint32_t i = 0; i < record->mNumOutputs; ++i) {
        if (!record->mOutputs[i]) {
            char text[128];
            std::snprintf(text, sizeof(text), "Output channel %u empty (%u should have been allocated)", i,
                          record->mNumOutputs);
            ReportThroughEngine(engine, text);
            return false;
        }
    }
    if (!mReady)
        return false;

    // Data has no sample position and goes to the engine at once, ahead of the blocks of this
    // call.
    for (uint32_t i = 0; i < record->mDataCount && record->mDataPackets; ++i) {
        const ParamDataPacket& packet = record->mDataPackets[i];
        uint32_t size = static_cast<uint32_t>(packet.mSize);
        engine->SetParameterData(packet.mId, packet.mData, &size);
        mWake = true;
    }

    if (record->mNumInputs > mInfo.mInputNumber) {
        NV_LOG("process", kLogError, "Data input (", record->mNumInputs, ") bigger than rebufferizer init (",
               mInfo.mInputNumber, ")");
        return false;
    }
    if (record->mNumOutputs > mInfo.mOutputNumber) {
        NV_LOG("process", kLogError, "Data output (", record->mNumOutputs, ") bigger than rebufferizer init (",
               mInfo.mOutputNumber, ")");
        return false;
    }
    // Inputs and outputs may be fewer than Init was told, but the feedback count has to match
    // exactly.
    if (record->mFeedbackCount != mInfo.mFeedbackNumber) {
        NV_LOG("process", kLogError, "Data feedback (", record->mFeedbackCount, ") not equal to rebufferizer init (",
               mInfo.mFeedbackNumber, ")");
        return false;
    }
    const uint32_t blockSize = mInfo.mBlockSize;
    // A block size of 0 would keep the loop below from advancing, and one above kStoreFrames would
    // run past a channel's part of the store.
    if (blockSize == 0 || blockSize > kStoreFrames)
        return false;

    const bool level3 = mInfo.mInterfaceVersion >= 3;
    if (level3) {
        mEngineRecord.mHeaderV3 = record->mHeaderV3;
        mEngineRecord.mMusicalPosition = record->mMusicalPosition;
    }
    mEngineRecord.mHeader = record->mHeader;
    mEngineRecord.mNumInputs = record->mNumInputs;
    mEngineRecord.mNumOutputs = record->mNumOutputs;
    mEngineRecord.mFeedbackCount = record->mFeedbackCount;
    mEngineRecord.mNumSamples = blockSize;
    const bool hasInputs = record->mNumInputs > 0 && record->mInputs;
    mEngineRecord.mInputs = record->mNumInputs > 0 ? mInputChannels.data() : nullptr;

    float tempo = record->mHeader.mTempo;
    float quartersPerSample = 0.0f;
    float start = 0.0f;
    if (level3) {
        tempo = record->mHeaderV3.mTempo;
        const float rate = record->mHeaderV3.mSampleRate;
        // Quarter notes per sample: 120 beats per minute at 48000 Hz give about 0.0000417, one
        // quarter every 24000 samples. Without a valid rate the position stays at the start value.
        quartersPerSample = rate > 0.0f ? (kMinutesPerSecond / rate) * tempo : 0.0f;
        start = record->mMusicalPosition;
    }

    const uint32_t hostSamples = record->mNumSamples;
    mParams.mDropped = mMidi.mDropped = 0;
    // Denormals are flushed while the engine blocks run; the caller's mode is
    // restored afterwards.
    Platform::ScopedDenormalFlush flush;
    bool silent = true;
    // A block that brings nothing to an engine at rest whose stores hold
    // zeros: the host channels are cleared once, and only an engine block
    // that runs after all brings its store's samples back.
    const bool zeroed = mRest && mStoresZero && !mWake && record->mParamCount == 0 && record->mMidiCount == 0 &&
                        (!hasInputs || mInputsSilent);
    // A store channel that a block did not fill may hold anything.
    if (record->mNumInputs != mStoreInputs)
        mInputStoreZero = false;
    mStoreInputs = record->mNumInputs;
    if (zeroed) {
        // The caller's hint covers the outputs only, so the feedback channels are cleared either
        // way.
        for (uint32_t ch = 0; ch < record->mNumOutputs && !outputsZero; ++ch)
            std::memset(record->mOutputs[ch], 0, size_t(hostSamples) * sizeof(float));
        for (uint32_t k = 0; k < record->mFeedbackCount; ++k)
            if (record->mFeedbacks && record->mFeedbacks[k])
                std::memset(record->mFeedbacks[k], 0, size_t(hostSamples) * sizeof(float));
    }
    uint32_t g = 0;
    uint32_t remaining = hostSamples;
    while (remaining > 0) {
        if (mFillPosition == 0) {
            // Tempo and position belong to the engine block's first sample. If a later host call
            // completes the block, it still runs with these values.
            mBlockTempo = tempo;
            mBlockPosition = static_cast<float>(g) * quartersPerSample + start;
            if (const uint32_t run = SkipRunBlocks(*record, g, remaining, hasInputs)) {
                const uint32_t frames = run * blockSize;
                // The input store as the run's last block would leave it.
                if (!mInputStoreZero) {
                    for (uint32_t ch = 0; ch < record->mNumInputs; ++ch)
                        std::memset(mInputStore.data() + size_t(ch) * kStoreFrames, 0,
                                    size_t(blockSize) * sizeof(float));
                    mInputStoreZero = true;
                }
                // The stores' zeros, where the host channels were not cleared already.
                if (!zeroed) {
                    for (uint32_t ch = 0; ch < record->mNumOutputs; ++ch)
                        std::memset(record->mOutputs[ch] + g, 0, size_t(frames) * sizeof(float));
                    for (uint32_t k = 0; k < record->mFeedbackCount; ++k)
                        if (record->mFeedbacks && record->mFeedbacks[k])
                            std::memset(record->mFeedbacks[k] + g, 0, size_t(frames) * sizeof(float));
                }
                if (level3) {
                    mEngineRecord.mHeaderV3.mTempo = mBlockTempo;
                    mEngineRecord.mMusicalPosition = mBlockPosition;
                }
                mEngineRecord.mHeader.mTempo = mBlockTempo;
                // The whole run is reported as one long block. The sample count must go back to
                // blockSize straight after, because ordinary blocks use the same record.
                mEngineRecord.mNumSamples = frames;
                mRest->SkipBlock(&mEngineRecord);
                mEngineRecord.mNumSamples = blockSize;
                KeepHeaders();
                mSkippedBlocks += run;
                mInputBlockZero = true;
                remaining -= frames;
                g += frames;
                continue;
            }
        }
        const uint32_t room = blockSize - mFillPosition;
        const uint32_t length = std::min(room, remaining);
        MoveEvents(record->mParamPackets, record->mParamCount, mParams, g, length, hostSamples);
        MoveEvents(record->mMidiPackets, record->mMidiCount, mMidi, g, length, hostSamples);
        CopyChunk(*record, g, length, hasInputs, zeroed);
        // Must be read before the engine can run below, as it describes the store samples that
        // were just copied to the host.
        silent = silent && mStoresZero;
        // The chunk does not complete the block, so its samples and events wait for the next call.
        // With blocks of 128 and a first host block of 200, one block runs and the fill position
        // ends at 72, leaving room for 56.
        if (remaining < room) {
            mFillPosition += remaining;
            break;
        }
        if (level3) {
            mEngineRecord.mHeaderV3.mTempo = mBlockTempo;
            mEngineRecord.mMusicalPosition = mBlockPosition;
        }
        mEngineRecord.mHeader.mTempo = mBlockTempo;
        mEngineRecord.mParamCount = mParams.mCount;
        mEngineRecord.mMidiCount = mMidi.mCount;
        if (MaySkip(record->mNumInputs)) {
            mRest->SkipBlock(&mEngineRecord);
            ++mSkippedBlocks;
            // A skipped block stands for silence. Without this clearing, the store would give the
            // host the last real block again.
            if (!mStoresZero) {
                std::fill(mOutputStore.begin(), mOutputStore.end(), 0.0f);
                std::fill(mFeedbackStore.begin(), mFeedbackStore.end(), 0.0f);
                mStoresZero = true;
            }
        } else {
            for (uint32_t ch = 0; ch < mOutputChannels.size(); ++ch)
                mOutputChannels[ch] = mOutputStore.data() + size_t(ch) * kStoreFrames;
            for (uint32_t k = 0; k < mFeedbackChannels.size(); ++k)
                mFeedbackChannels[k] = mFeedbackStore.data() + size_t(k) * kStoreFrames;
            RunEngineBlock(engine);
            // The engine may have written sound, so the store counts as non-zero without a scan.
            mStoresZero = false;
            mWake = false;
        }
        KeepHeaders();
        // Every input sample of the block was a zero: the store holds zeros.
        mInputStoreZero = mInputStoreZero || mInputBlockZero;
        // The block has used its events; left in the lists, they would be played again in the next
        // one.
        mParams.mCount = 0;
        mMidi.mCount = 0;
        mEngineRecord.mParamCount = 0;
        mEngineRecord.mMidiCount = 0;
        mFillPosition = 0;
        remaining -= room;
        g += room;
    }

    if (mParams.mDropped || mMidi.mDropped) {
        mDroppedTotal += mParams.mDropped + mMidi.mDropped;
        NV_LOG("process", kLogError, "engine block packet list full (", kPacketCapacity, "): dropped ",
               mParams.mDropped, " parameter and ", mMidi.mDropped, " MIDI packets");
    }

    // True when all samples copied to the host in this call came from stores holding zeros.
    mWroteSilence = silent;

    ParameterPacket* params = nullptr;
    int32_t count = 0;
    // Asked once per call, however many engine blocks ran. The record receives the engine's own
    // pointers, not copies, and a getter that returns false leaves its fields as they were.
    if (engine->GetOutputParameters(&params, &count)) {
        record->mOutParamPackets = params;
        record->mOutParamCount = count;
    }
    ParamDataPacket* data = nullptr;
    count = 0;
    if (engine->GetOutputParamData(&data, &count)) {
        record->mOutDataPackets = data;
        record->mOutDataCount = count;
    }
    NorvaneMIDIPacket* midi = nullptr;
    count = 0;
    if (engine->GetOutputMidiEvents(&midi, &count)) {
        record->mOutMidiPackets = midi;
        record->mOutMidiCount = count;
    }
    return true;
}

} // namespace Norvane::WrapperLib

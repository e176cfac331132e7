/*
 * Adapts the engine and the three-slot effect chain to the host's processor interface. Parameter
 * ids form one range: the engine's own rows come first, followed by the effect cells kept here. A
 * block brings the engine up to date, feeds it MIDI in time order, renders into the chain's input
 * and copies the chain's output to the host. Changes the engine makes by itself are collected
 * through separate polling calls into fixed arrays. If the engine could not be acquired, the
 * object still exists: it renders silence and refuses parameter and state calls.
 */
#include "TyndalProcessor.h"

#include "TyndalEngineLibrary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace Norvane::Tyndal {

namespace {

// Display kinds and types of the engine rows' value kinds (1 data, 0 and 2 float).
constexpr std::array<uint32_t, 3> kValueKindType = {Processor::ParamInfo::kType_Float, Processor::ParamInfo::kType_Data,
                                                    Processor::ParamInfo::kType_Float};

// Null channels are skipped, as is a record without an output array.
void ClearOutputs(const Processor::ProcessData_V3* data, uint32_t from, uint32_t frames)
{
    if (!data->mOutputs)
        return;
    for (uint32_t c = 0; c < data->mNumOutputs; ++c)
        if (float* out = data->mOutputs[c])
            std::memset(out + from, 0, sizeof(float) * frames);
}

// The engine writes its flags atomically; they are read the same way.
bool Flag(bool& flag)
{
    // Relaxed order suffices because the flag only decides whether the engine is asked for
    // changes.
    return std::atomic_ref<bool>(flag).load(std::memory_order_relaxed);
}

int Offline(const Processor::ProcessData_V3& data)
{
    // Either header may carry the offline mark, and one of them is enough.
    return data.mHeader.mOffline != 0 || data.mHeaderV3.mOffline != 0 ? 1 : 0;
}

} // namespace

Processor::IProcessor* Tyndal2ProcessorFactory::CreateProcessor()
{
    // Building the effect chain can throw, for example when memory runs out. The exception stops
    // here and the host receives null.
    try {
        return new Tyndal2Processor();
    } catch (...) {
        return nullptr;
    }
}

Tyndal2Processor::Tyndal2Processor()
{
    // Stays 0 until Initialize publishes the real count.
    mInfo.mParameterNumber = 0;
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 0;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = kBlockFrames;
    mInfo.mInterfaceVersion = 3;
    for (Processor::ParamInfo& info : mEffectInfo)
        info = Processor::ParamInfo{};
    mEffectValues.fill(0.0f);
    // Built before the engine is acquired: if this throws, the destructor does not run, and an
    // engine already counted in would never be released.
    mChain = std::make_unique<FxProcessor>();
    mEngine = AcquireEngine(&mEntries);
    if (mEngine) {
        const int n = mEngine->GetNumParameters();
        // A negative count is treated as none, which keeps the unsigned id arithmetic below valid.
        mEngineParameters = n > 0 ? static_cast<uint32_t>(n) : 0;
        mParameterCount = mEngineParameters + kEffectParameterCount;
        mAllSoundsOff = mEngine->FindParameter("TyndalAllSoundsOff");
    }
}

Tyndal2Processor::~Tyndal2Processor()
{
    ReleaseEngine(mEngine);
    mEngine = nullptr;
}

void Tyndal2Processor::Log(const char* text) const
{
    // Before Initialize there is no handler, and the message is dropped.
    if (mHandler)
        mHandler->Log(text, Processor::IProcessorHandler::kLogTypeError);
}

bool Tyndal2Processor::Process(Processor::ProcessData_V3* /*data*/)
{
    // This older entry point does no work; audio is rendered by ProcessBlock.
    return false;
}

bool Tyndal2Processor::Setup(float* sampleRate)
{
    // Null, NaN, infinity, zero and negative rates are refused before anything changes, so the
    // previous rate stays in force.
    if (!sampleRate || !std::isfinite(*sampleRate) || *sampleRate <= 0.0f)
        return false;
    mSampleRate = *sampleRate;
    if (mEngine)
        mEngine->SetSampleRate(mSampleRate);
    mChain->SetSampleRate(mSampleRate);
    // Must follow the rate change, since what is built here depends on the rate.
    PrepareEngine();
    return true;
}

void Tyndal2Processor::PrepareEngine()
{
    // What an offline block does at its start, done here on the caller's
    // thread while no block runs: the tables and routes the rate or the
    // loaded timbre asks for are built and installed now, so a note in the
    // next block sounds from its first sample in real time as in an export,
    // whatever the worker thread's timing.
    if (mEngine && mEntries.beginBlock)
        mEntries.beginBlock(mEngine, 1);
}

bool Tyndal2Processor::Initialize(Processor::IProcessorHandler* handler, bool /*legacyInfo*/)
{
    mInfo.mParameterNumber = mParameterCount;
    mHandler = handler;
    return Reset();
}

bool Tyndal2Processor::Terminate()
{
    return Release();
}

bool Tyndal2Processor::Reset()
{
    // Stored effect values are not cleared, so a reset keeps the current settings and only
    // refreshes the modules, names and bindings.
    mChain->Reset();
    for (int32_t s = 0; s < kFxSlots; ++s) {
        // Each slot owns 49 consecutive cells: three heads, then 46 module parameters. For the
        // second slot, table row 2 lands at 49 + 3 + 2 = 54 and is named
        // "Effect2_Chorus_LfoProfondeur".
        const uint32_t base = static_cast<uint32_t>(kFxSlotParameters * s);
        const char* heads[3] = {"FXTYPE", "ACTIVE", "DRYWET"};
        for (uint32_t k = 0; k < 3; ++k)
            std::snprintf(mEffectInfo[base + k].mName, Processor::kTextLength, "Effect%d_%s", s + 1, heads[k]);
        // Seven values: kind 0 for an empty slot and the six effects. SetParameter uses this
        // number to turn a 0..1 value into a kind.
        mEffectInfo[base].mValuesNb = 7;
        const auto& table = FxModuleParameterTable();
        for (uint32_t k = 0; k < table.size(); ++k) {
            const FxModuleParameter& row = table[k];
            const int32_t index = static_cast<int32_t>(base + 3 + k);
            // The index is the one SetParameter writes to, so storing a value there is all it
            // takes to reach the module.
            mChain->BindModuleParameter(s, FxModuleId(row.kind), row.moduleName, index, mEffectValues.data());
            std::snprintf(mEffectInfo[static_cast<size_t>(index)].mName, Processor::kTextLength, "Effect%d_%s",
                          s + 1, row.suffix);
        }
    }
    std::snprintf(mEffectInfo[kPresetLoadingOffset].mName, Processor::kTextLength, "%s", "PresetLoading");
    std::snprintf(mEffectInfo[kAllNotesOffOffset].mName, Processor::kTextLength, "%s", "AllNotesOffZero");
    return true;
}

bool Tyndal2Processor::Release()
{
    // The engine itself stays allocated until the destructor, so the processor can be initialized
    // again.
    if (mEngine)
        mEngine->Detach();
    return true;
}

bool Tyndal2Processor::SetState(const void* data, uint64_t size)
{
    if (!mEngine || !data || size == 0)
        return false;
    // The engine takes the size as an int, and a larger one would not survive the cast.
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        Log("Tyndal: a state of more than 2 GB is refused");
        return false;
    }
    if (!mEngine->SetState(0, data, static_cast<int>(size))) {
        Log("Tyndal: the engine refused the state (not a timbre text it can read)");
        return false;
    }
    // Done only after the engine accepted the state, before the host is told of success.
    PrepareEngine();
    return true;
}

bool Tyndal2Processor::GetState(void* buffer, uint64_t* size)
{
    if (!size)
        return false;
    if (!mEngine) {
        *size = 0;
        return false;
    }
    // An oversized buffer length is refused with the size left as it was, whereas a missing engine
    // sets it to 0.
    if (*size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    // The size works both ways: it carries the buffer's capacity in and the engine's answer out. A
    // negative answer is reported as 0.
    int engineSize = static_cast<int>(*size);
    const bool ok = mEngine->GetState(0, buffer, &engineSize);
    *size = engineSize > 0 ? static_cast<uint64_t>(engineSize) : 0;
    return ok;
}

bool Tyndal2Processor::GetParameter(uint32_t id, float* value)
{
    if (!mEngine || !value)
        return false;
    if (id < mEngineParameters) {
        *value = mEngine->GetParameterValue(static_cast<int>(id));
        return true;
    }
    // Cannot wrap, because smaller ids have already returned. With 1000 engine rows, id 1054 is
    // effect cell 54.
    const uint32_t k = id - mEngineParameters;
    if (k >= kEffectParameterCount)
        return false;
    *value = mEffectValues[k];
    return true;
}

bool Tyndal2Processor::SetParameter(uint32_t id, float value)
{
    // NaN is stopped here because the conversions to integers below have no defined result for it.
    if (!mEngine || std::isnan(value))
        return false;
    if (id < mEngineParameters) {
        mEngine->SetParameterValue(static_cast<int>(id), value);
        return true;
    }
    const uint32_t k = id - mEngineParameters;
    if (k >= kEffectParameterCount)
        return false;
    // The raw value is kept, so GetParameter returns what was set and not the step chosen from it.
    mEffectValues[k] = value;
    // Cell 54 gives slot 54 / 49 = 1 and offset 5, a module parameter of the second slot.
    const uint32_t offset = k % kFxSlotParameters;
    const int32_t slot = static_cast<int32_t>(k / kFxSlotParameters);
    if (k < kPresetLoadingOffset && offset >= 3)
        return true; // a module parameter: the bound module reads its cell
    float v = value;
    // Spreads 0..1 over the steps. With seven kinds, 0.5 gives 3.5 and is cut to 3, while 1.0
    // gives 7 and is clamped to 6. A cell without steps keeps its value as it is.
    if (const uint32_t m = mEffectInfo[k].mValuesNb; m >= 1)
        v = static_cast<float>(std::clamp(static_cast<int64_t>(static_cast<float>(m) * value), int64_t{0},
                                          static_cast<int64_t>(m - 1)));
    // This cell and the next lie past the slot blocks, where slot and offset have no meaning, so
    // they are tested first.
    if (k == kPresetLoadingOffset) {
        // The engine reports a name it does not know as row 0, so only a positive row may be
        // written.
        if (mAllSoundsOff > 0)
            mEngine->SetParameterValue(mAllSoundsOff, value);
    } else if (k == kAllNotesOffOffset) {
        // Writing this cell sends 1 whatever the value, so even a 0 triggers it; the cell above
        // passes its value along.
        if (mAllSoundsOff > 0)
            mEngine->SetParameterValue(mAllSoundsOff, 1.0f);
    } else if (offset == 0) {
        mChain->SetKind(slot, static_cast<int32_t>(v));
    } else if (offset == 1) {
        // The cell means active while the chain stores bypass, hence the inversion: anything above
        // 0 switches the slot on.
        mChain->SetBypass(slot, v <= 0.0f);
    } else {
        mChain->SetDryWet(slot, v);
    }
    return true;
}

bool Tyndal2Processor::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    // Effect cells carry plain floats only, so their ids are refused here and the size is set to
    // 0.
    if (!mEngine || id >= mEngineParameters || *size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        *size = 0;
        return false;
    }
    int engineSize = static_cast<int>(*size);
    const bool ok = mEngine->GetParameterData(static_cast<int>(id), buffer, &engineSize);
    *size = engineSize > 0 ? static_cast<uint32_t>(engineSize) : 0;
    return ok;
}

bool Tyndal2Processor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (!size)
        return false;
    // Empty data is refused as well; the caller then reads a size of 0 next to the false result.
    if (!mEngine || !data || *size == 0 || id >= mEngineParameters ||
        *size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        *size = 0;
        return false;
    }
    int engineSize = static_cast<int>(*size);
    const bool ok = mEngine->SetParameterData(static_cast<int>(id), data, &engineSize);
    *size = engineSize > 0 ? static_cast<uint32_t>(engineSize) : 0;
    return ok;
}

bool Tyndal2Processor::GetParameterInfo(uint32_t id, Processor::ParamInfo* info)
{
    if (!mEngine || !info)
        return false;
    if (id < mEngineParameters) {
        const TyndalParamRow* row = mEngine->GetParameterInfo(static_cast<int>(id));
        // Tested before the host's struct is touched, so a failed call leaves it unchanged.
        if (!row || !row->name)
            return false;
        // The name is cut to the host's field and always terminated.
        std::snprintf(info->mName, sizeof(info->mName), "%s", row->name);
        info->mMin = row->minimum;
        info->mMax = row->maximum;
        info->mValuesNb = row->stepCount > 0 ? static_cast<uint32_t>(row->stepCount) : 0;
        info->mKind = 0;
        // The kind indexes a three-entry table; a number outside 0..2 is shown as a float.
        info->mType = row->kind >= 0 && row->kind < 3 ? kValueKindType[static_cast<size_t>(row->kind)]
                                                        : Processor::ParamInfo::kType_Float;
        info->mDataSize = row->dataSize > 0 ? static_cast<uint64_t>(row->dataSize) : 0;
        return true;
    }
    const uint32_t k = id - mEngineParameters;
    if (k >= kEffectParameterCount)
        return false;
    *info = mEffectInfo[k];
    return true;
}

bool Tyndal2Processor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info)
{
    // Index and id are the same number here. The id is written only after the lookup succeeded.
    if (!GetParameterInfo(index, info))
        return false;
    if (id)
        *id = index;
    return true;
}

bool Tyndal2Processor::ProcessMidiEvent(const Processor::NorvaneMIDIPacket* /*packet*/)
{
    return true; // MIDI reaches the engine from the block record
}

bool Tyndal2Processor::ProcessBlock(Processor::ProcessData_V3* data)
{
    if (!data)
        return true;
    // Samples beyond the cap are neither rendered nor written.
    const uint32_t frames = std::min(data->mNumSamples, Processor::kMaxBlockFrames);
    if (!mEngine) {
        ClearOutputs(data, 0, frames);
        return true;
    }
    // Before the block's MIDI: offline, the engine finishes here what the
    // last edits or a load asked it to build (the host waits for the block).
    if (mEntries.beginBlock)
        mEntries.beginBlock(mEngine, Offline(*data));
    FollowTempo(*data);
    const float tempo = data->mHeaderV3.mTempo;
    const bool outputs = data->mOutputs && data->mNumOutputs >= 2 && data->mOutputs[0] && data->mOutputs[1];
    // The record's rate wins when it is positive; otherwise the one from Setup is used.
    const float rate = data->mHeaderV3.mSampleRate > 0.0f ? data->mHeaderV3.mSampleRate : mSampleRate;
    const uint32_t midiCount = data->mMidiPackets ? data->mMidiCount : 0;
    // Shared by all deliver calls of this block, so each packet is sent once. Packets must be
    // sorted by offset, because delivery stops at the first one that is not yet due.
    uint32_t next = 0;
    // Delivers every packet whose offset lies before `end`.
    auto deliver = [&](int64_t end) {
        for (; next < midiCount && data->mMidiPackets[next].mSampleOffset < end; ++next)
            mEngine->MidiEvent(static_cast<int>(data->mMidiPackets[next].mSize), &data->mMidiPackets[next].mStatus);
    };
    if (!outputs || frames == 0) {
        // Without stereo output or frames nothing is rendered, but the MIDI still arrives, so a
        // note-off is not lost.
        deliver(std::numeric_limits<int64_t>::max());
        return true;
    }
    // A longer record is processed in blocks of 32 frames, each note at the
    // start of the block that holds its offset.
    for (uint32_t start = 0; start < frames; start += kBlockFrames) {
        const uint32_t n = std::min(kBlockFrames, frames - start);
        // For 70 frames the blocks are 32, 32 and 6. A packet at offset 40 is delivered before the
        // second block is rendered. The last block takes whatever remains, including offsets past
        // the end of the record.
        deliver(start + n >= frames ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(start + n));
        mEngine->Render(mChain->InputLeft(), mChain->InputRight(), static_cast<int>(n));
        // The chain can copy full buffers, so the part after a short render is zeroed to keep the
        // previous block's samples out of it.
        if (n < kBlockFrames) {
            std::fill(mChain->InputLeft() + n, mChain->InputLeft() + kBlockFrames, 0.0f);
            std::fill(mChain->InputRight() + n, mChain->InputRight() + kBlockFrames, 0.0f);
        }
        mChain->Process(Polyvault::BlockRecord{tempo, rate, static_cast<int32_t>(n)});
        // Only n frames are taken, since the host's buffer may end before a full block does.
        std::memcpy(data->mOutputs[0] + start, mChain->OutputLeft(), sizeof(float) * n);
        std::memcpy(data->mOutputs[1] + start, mChain->OutputRight(), sizeof(float) * n);
    }
    // Channels after the first two receive silence instead of whatever the host left in them.
    for (uint32_t c = 2; c < data->mNumOutputs; ++c)
        if (data->mOutputs[c])
            std::memset(data->mOutputs[c], 0, sizeof(float) * frames);
    return true;
}

void Tyndal2Processor::FollowTempo(const Processor::ProcessData_V3& data)
{
    const float tempo = data.mHeaderV3.mTempo;
    // A tempo that is NaN, infinite, zero or negative is ignored and the engine keeps its own.
    // Comparing with the engine's current tempo limits SetTempo to real changes. Callers must have
    // checked the engine pointer.
    if (std::isfinite(tempo) && tempo > 0.0f && tempo != std::atomic_ref<float>(mEngine->tempoBpm).load(std::memory_order_relaxed))
        mEngine->SetTempo(tempo);
}

bool Tyndal2Processor::IsResting()
{
    if (!mEngine || !mEntries.isResting || mEntries.isResting(mEngine) == 0)
        return false;
    // A silent engine is not enough: an active delay or reverb may still be ringing. The kind test
    // matches the one in the chain, so a slot that merely copies does not prevent rest.
    for (int32_t s = 0; s < kFxSlots; ++s)
        if (!mChain->Bypassed(s) && mChain->Kind(s) >= 1 && mChain->Kind(s) <= kFxKinds)
            return false;
    return true;
}

void Tyndal2Processor::SkipBlock(const Processor::ProcessData_V3* data)
{
    if (!data || !mEngine || !mEntries.skipBlock)
        return;
    // What the block would have done before its render: the offline mode and
    // the tempo (a tempo that moves a synchronised route wakes the engine).
    FollowTempo(*data);
    const uint32_t frames = std::min(data->mNumSamples, Processor::kMaxBlockFrames);
    // Uses the same 32-frame steps as ProcessBlock: 70 frames become calls of 32, 32 and 6.
    // Neither the chain nor the record's MIDI is handled here.
    for (uint32_t start = 0; start < frames; start += kBlockFrames)
        mEntries.skipBlock(mEngine, static_cast<int>(std::min(kBlockFrames, frames - start)), Offline(*data));
}

bool Tyndal2Processor::GetOutputParameters(Processor::ParameterPacket** list, int32_t* count)
{
    if (!list || !count)
        return false;
    *list = mOutParams.data();
    *count = 0;
    // Both flags clear means nothing to report, which is a success with an empty list.
    if (!mEngine || !(Flag(mEngine->paramsChanged) || Flag(mEngine->timersActive)))
        return true;
    int* ids = nullptr;
    float* values = nullptr;
    // Capped to the size of the array that is handed out. That array belongs to the processor, and
    // the next call overwrites it.
    const int n = std::min(mEngine->GetChangedParameters(&ids, &values), kMaxOutputParameters);
    if (n <= 0 || !ids || !values)
        return true;
    for (int i = 0; i < n; ++i)
        mOutParams[static_cast<size_t>(i)] =
            Processor::ParameterPacket{static_cast<uint32_t>(ids[i]), 0, values[i]};
    *count = n;
    return true;
}

bool Tyndal2Processor::GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count)
{
    if (!list || !count)
        return false;
    *list = mOutData.data();
    *count = 0;
    if (!mEngine || !(Flag(mEngine->textsChanged) || Flag(mEngine->captureReady)))
        return true;
    int* ids = nullptr;
    const char** texts = nullptr;
    int* sizes = nullptr;
    const int n = std::min(mEngine->GetChangedTexts(&ids, &texts, &sizes), kMaxOutputData);
    if (n <= 0 || !ids || !texts || !sizes)
        return true;
    for (int i = 0; i < n; ++i) {
        Processor::ParamDataPacket& p = mOutData[static_cast<size_t>(i)];
        // Engine rows start the host's id range, so the engine's number serves unchanged.
        p.mId = static_cast<uint32_t>(ids[i]);
        p.mSize = sizes[i] > 0 ? static_cast<uint64_t>(sizes[i]) : 0;
        // Only the pointer is passed on. The text remains the engine's memory, so the host should
        // read it before the engine reuses it.
        p.mData = reinterpret_cast<const uint8_t*>(texts[i]);
    }
    *count = n;
    return true;
}

bool Tyndal2Processor::GetOutputMidiEvents(Processor::NorvaneMIDIPacket** list, int32_t* count)
{
    if (!list || !count)
        return false;
    *list = mOutMidi.data();
    *count = 0;
    // The count is read atomically so that an empty queue costs no call into the engine.
    if (!mEngine || std::atomic_ref<int32_t>(mEngine->midiOutCount).load(std::memory_order_relaxed) <= 0)
        return true;
    const TyndalMidiOutEvent* events = nullptr;
    // Fetching also empties the engine's queue, so these events are offered once.
    const int n = std::min(mEngine->GetMidiOut(&events), kMaxOutputMidi);
    if (n <= 0 || !events)
        return true;
    for (int i = 0; i < n; ++i) {
        Processor::NorvaneMIDIPacket& p = mOutMidi[static_cast<size_t>(i)];
        // Array entries are reused between calls; clearing them first keeps old values out of the
        // fields not set below.
        p = Processor::NorvaneMIDIPacket{};
        p.mStatus = events[i].bytes[0];
        p.mData1 = events[i].bytes[1];
        p.mData2 = events[i].bytes[2];
        p.mSize = static_cast<uint32_t>(events[i].length);
    }
    *count = n;
    return true;
}

} // namespace Norvane::Tyndal

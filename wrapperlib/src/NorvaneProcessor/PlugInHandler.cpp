/*
 * Owns one engine made by a factory and guards each call that reaches it. Initialize starts the
 * engine, reads its parameter table, lays out the feedback buffers and, from interface level 2,
 * prepares the rebufferizer that Process feeds; until it has succeeded the other engine calls
 * return early. mMutex keeps initialisation, set-up, state loading and termination apart from the
 * blocks, and Process only tries that lock, so it never waits for it. Two scaling methods
 * translate discrete values between the host's item positions and the engine's normalised range,
 * using the parameter table.
 */
#include "NorvaneProcessor/PlugInHandler.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;

// The item count is the number of value names, not of processor values. The two lists can differ
// in length, which is why the scaling methods check the index against the second one.
ParamScaling ParamScalingOf(const ParamDescriptor& desc)
{
    return ParamScaling{.mName = desc.mName,
                        .mDiscrete = desc.mDiscrete,
                        .mItemCount = desc.mValueNames.size(),
                        .mDiscreteProcessorValues = desc.mDiscreteProcessorValues,
                        .mEngineParamId = desc.mEngineParamId};
}

// Gives 0 without an engine, 1 for an engine that lacks IProcessor_V2, and otherwise the version
// the engine itself reports.
uint32_t GetInterfaceLevel(IProcessor* engine)
{
    if (!engine)
        return 0;
    IProcessor_V2* v2 = dynamic_cast<IProcessor_V2*>(engine);
    if (!v2)
        return 1;
    return v2->GetInfo()->mInterfaceVersion;
}

ProcessorInfo GetProcessorInfo(IProcessor* engine, bool legacyInfo)
{
    ProcessorInfo copy;
    if (!engine)
        return copy;
    const ProcessorInfo& info = *engine->GetInfo();
    copy.mParameterNumber = info.mParameterNumber;
    copy.mOutputNumber = info.mOutputNumber;
    copy.mInputNumber = info.mInputNumber;
    // Below level 2, or when legacy info is asked for, these three fields keep the defaults of
    // ProcessorInfo. The handler decides by the copied version, so legacyInfo also settles which
    // processing path an engine takes.
    if (!legacyInfo && GetInterfaceLevel(engine) >= 2) {
        copy.mFeedbackNumber = info.mFeedbackNumber;
        copy.mBlockSize = info.mBlockSize;
        copy.mInterfaceVersion = info.mInterfaceVersion;
    }
    return copy;
}

namespace {

// One parameter as the engine reported it, held in reporting order until a table is matched
// against it or built from it.
struct ReportedParam {
    uint32_t mId = 0;
    ParamInfo mInfo;
};

// True when `table` is what `reported` builds: the same ids in the same order,
// each with the table's record for it.
bool Matches(const EngineParamTable& table, const std::vector<ReportedParam>& reported)
{
    // The sizes are compared first, which keeps the index into mOrder below within range.
    if (!table.mShareable || table.mOrder.size() != reported.size())
        return false;
    for (size_t i = 0; i < reported.size(); ++i) {
        if (table.mOrder[i] != reported[i].mId)
            return false;
        const auto it = table.mInfos.find(reported[i].mId);
        if (it == table.mInfos.end() || !it->second.Matches(reported[i].mInfo))
            return false;
    }
    return true;
}

std::shared_ptr<const EngineParamTable> Build(const std::vector<ReportedParam>& reported)
{
    auto table = std::make_shared<EngineParamTable>();
    table->mOrder.reserve(reported.size());
    for (const ReportedParam& p : reported) {
        // When two parameters carry the same name, the later id takes it.
        table->mIds[p.mInfo.mName] = p.mId;
        // emplace fails on a repeated id: the later record then replaces the earlier one, while
        // mOrder keeps both entries. Such a table is not shared, because Matches would hold both
        // reports against the single record that is left.
        if (!table->mInfos.emplace(p.mId, EngineParamInfo(p.mInfo)).second) {
            table->mInfos[p.mId] = EngineParamInfo(p.mInfo);
            table->mShareable = false;
        }
        table->mOrder.push_back(p.mId);
    }
    return table;
}

// The table of an engine, shared with the live handlers of the same name that
// read the same one; only the latest table of each name is offered.
std::shared_ptr<const EngineParamTable> SharedTable(const std::string& name, const std::vector<ReportedParam>& reported)
{
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const EngineParamTable>> tables;
    // Held through matching and building, so two handlers of one name that initialise at the same
    // moment and report the same parameters end up with one table.
    std::lock_guard<std::mutex> guard(lock);
    std::weak_ptr<const EngineParamTable>& entry = tables[name];
    // The map holds weak references only: a table lives as long as some handler uses it, and an
    // expired entry locks to null and is built anew.
    if (std::shared_ptr<const EngineParamTable> shared = entry.lock(); shared && Matches(*shared, reported))
        return shared;
    std::shared_ptr<const EngineParamTable> table = Build(reported);
    // A table with repeated ids goes to its caller alone; the entry offered under the name stays
    // as it was.
    if (table->mShareable)
        entry = table;
    return table;
}

// Stands in while a handler has no table, so Table() can return a reference and a lookup simply
// finds nothing.
const EngineParamTable& EmptyTable()
{
    static const EngineParamTable empty;
    return empty;
}

} // namespace

// strnlen stops at the end of the array, so a name that fills it without a terminating zero is
// still read within bounds.
EngineParamInfo::EngineParamInfo(const ParamInfo& info)
    : mName(info.mName, ::strnlen(info.mName, sizeof(info.mName))), mMin(info.mMin), mMax(info.mMax),
      mValuesNb(info.mValuesNb), mKind(info.mKind), mType(info.mType), mDataSize(info.mDataSize)
{
}

// Names count up to their first zero byte, as in the constructor, so leftover bytes behind the
// terminator do not make two records differ.
bool EngineParamInfo::Matches(const ParamInfo& info) const
{
    // Bit patterns, as the whole record was compared before: a NaN bound
    // matches itself and 0 does not match -0.
    return std::memcmp(&mMin, &info.mMin, sizeof(float)) == 0 && std::memcmp(&mMax, &info.mMax, sizeof(float)) == 0 &&
           mValuesNb == info.mValuesNb && mKind == info.mKind && mType == info.mType &&
           mDataSize == info.mDataSize && mName == std::string_view(info.mName, ::strnlen(info.mName, sizeof(info.mName)));
}

const EngineParamTable& PlugInHandler::Table() const
{
    return mParamTable ? *mParamTable : EmptyTable();
}

// With no factory, or one that returns null, the handler stays empty and Initialize reports the
// failure.
PlugInHandler::PlugInHandler(const std::string& name, IProcessorFactory* factory) : mName(name)
{
    if (factory)
        mProcessor.reset(factory->CreateProcessor());
}

PlugInHandler::~PlugInHandler()
{
    if (IsInitialized()) {
        Terminate();
        NV_LOG("process", kLogInfo, "Dtor (call terminate) for plugins ", mName, "...");
    } else if (mEngineInitialized && mProcessor) {
        // The engine initialized but the handler did not: the engine still
        // gets its Terminate before it goes.
        try {
            mProcessor->Terminate();
        } catch (...) {
        }
    }
    // Reached whatever Terminate returned. The rebufferizer was given the engine's rest interface
    // and mBlockProcessor is another view of the same engine, so both are let go before the engine
    // is destroyed.
    mFeedbackChannels.clear();
    mFeedbackBuffers.clear();
    mRebufferizer.Terminate();
    mParamTable.reset();
    mBlockProcessor = nullptr;
    mProcessor.reset();
}

bool PlugInHandler::Initialize(bool legacyInfo)
{
    if (!mProcessor) {
        NV_LOG("process", kLogError, "Processor has not been initialized");
        return false;
    }
    // The engine's Initialize (and the Reset it runs) never overlaps a block of
    // this slot, even when the handler is initialised again.
    std::lock_guard<std::mutex> lock(mMutex);
    bool engineReady = false;
    try {
        // The engine receives this handler while mMutex is held, and the mutex is not recursive: a
        // method the engine calls back from here must not lock it. Log and DumpBinary do not.
        engineReady = mProcessor->Initialize(this, legacyInfo);
    } catch (...) {
        engineReady = false;
    }
    if (!engineReady) {
        NV_LOG("process", kLogError, "Processor init failed");
        return false;
    }
    // Set before the steps that can still fail, so the destructor knows that an engine has to be
    // terminated even when this method returns false further down.
    mEngineInitialized = true;

    try {
        mParamTable.reset();
        const uint32_t count = mProcessor->GetInfo()->mParameterNumber;
        std::vector<ReportedParam> reported(count);
        for (uint32_t i = 0; i < count; ++i) {
            ReportedParam& p = reported[i];
            p.mId = 0xFFFFFFFFu;
            if (!mProcessor->GetParameterInfoByIndex(i, &p.mId, &p.mInfo)) {
                NV_LOG("process", kLogError, "ERROR : Processor Parameters info can not be accessed for idx ", i);
                return false;
            }
            // Cuts a name that fills the whole field, since Build uses it as a plain C string and
            // would otherwise read on past it.
            p.mInfo.mName[kTextLength - 1] = '\0';
        }
        mParamTable = SharedTable(mName, reported);
        // A count of 0 is logged but is no failure: the handler goes on with an empty table.
        if (mProcessor->GetInfo()->mParameterNumber == 0)
            NV_LOG("process", kLogError, "assert fail  => ", "mProcessor->GetInfo().mParameterNumber!=0", "\n",
                   "at file : ", Norvane::LogTools::SourceFileName(__FILE__), " +", __LINE__, "\n",
                   "ERROR : mProcessor->GetInfo().mParameterNumber empty !");

        mProcessorInfo = WrapperLib::GetProcessorInfo(mProcessor.get(), legacyInfo);

        // All feedback channels lie in one buffer, channel i starting at i * kFeedbackFrames. The
        // pointers are taken after assign, which may move the storage. Widening to size_t keeps
        // the product from wrapping at 32 bits.
        mFeedbackBuffers.assign(size_t(mProcessorInfo.mFeedbackNumber) * kFeedbackFrames, 0.0f);
        mFeedbackChannels.resize(mProcessorInfo.mFeedbackNumber);
        for (uint32_t i = 0; i < mProcessorInfo.mFeedbackNumber; ++i)
            mFeedbackChannels[i] = mFeedbackBuffers.data() + size_t(i) * kFeedbackFrames;

        mBlockProcessor = nullptr;
        // From level 2 on, blocks run through IProcessor_V3. An engine that claims the level
        // without offering the interface fails here, so the later code can use mBlockProcessor
        // without a null test once the version is 2 or more.
        if (mProcessorInfo.mInterfaceVersion >= 2) {
            mBlockProcessor = dynamic_cast<IProcessor_V3*>(mProcessor.get());
            if (!mBlockProcessor) {
                NV_LOG("process", kLogError, "Processor of interface level ", mProcessorInfo.mInterfaceVersion,
                       " does not provide the block operations");
                return false;
            }
            // Looked up once: the blocks only ask the engine whether it rests.
            auto* rest = dynamic_cast<IProcessorRest*>(mProcessor.get());
            // The skip run length is asked only of an engine that can also rest; without either
            // interface the rebufferizer gets 0.
            auto* runs = rest ? dynamic_cast<IProcessorSkipRuns*>(mProcessor.get()) : nullptr;
            if (!mRebufferizer.Init(mProcessorInfo, rest, runs ? runs->GetSkipRunFrames() : 0)) {
                NV_LOG("process", kLogError, "Rebufferizer init failed");
                return false;
            }
        }
    } catch (const std::exception& e) {
        NV_LOG("process", kLogError, "Processor init failed: ", e.what());
        return false;
    }
    // Stored last and with release order, so a thread that reads true with acquire order also sees
    // the table, the feedback buffers and the rebufferizer set up above.
    mInitialized.store(true, std::memory_order_release);
    return true;
}

bool PlugInHandler::Terminate()
{
    // Waits for a block in progress to end; a block that comes while the lock is held fails its
    // try_lock and is skipped.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!IsInitialized()) {
        NV_LOG("process", kLogError, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    // The rebufferizer ends before the engine it works for, and a failure of it is logged without
    // stopping the termination.
    if (mProcessorInfo.mInterfaceVersion > 1 && !mRebufferizer.Terminate())
        NV_LOG("process", kLogError, "Rebufferizer Terminate failed");
    bool done = true;
    if (mProcessor) {
        try {
            done = mProcessor->Terminate();
        } catch (...) {
            done = false;
        }
    }
    // When the engine refuses or throws, the handler stays initialised and keeps its table; the
    // destructor then calls Terminate once more.
    if (!done)
        return false;
    mParamTable.reset();
    mEngineInitialized = false;
    mInitialized.store(false, std::memory_order_release);
    return true;
}

bool PlugInHandler::SetupProcessing(float* sampleRate)
{
    if (!IsInitialized()) {
        NV_LOG("init", kLogError, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    if (!sampleRate)
        return false;
    // The engine's Setup never overlaps one of its blocks, whoever calls it.
    std::lock_guard<std::mutex> lock(mMutex);
    try {
        if (mProcessorInfo.mInterfaceVersion >= 2) {
            const uint32_t blockSize = mBlockProcessor->GetBlockSize(*sampleRate);
            // Accepted sizes run from 1 to kMaxBlockFrames - 1. Both refusals come before
            // SetBlockSize, so the rebufferizer keeps its former size when one of them strikes.
            if (blockSize >= kMaxBlockFrames) {
                NV_LOG("process", kLogError, "New buffer size (", blockSize, ") is bigger than max allowed (",
                       kMaxBlockFrames, ")");
                return false;
            }
            if (blockSize == 0) {
                NV_LOG("process", kLogError, "New buffer size (0) cannot be processed");
                return false;
            }
            mRebufferizer.SetBlockSize(blockSize);
            NV_LOG("process", kLogNotice, "Changed rebufferized buffer size to ", blockSize, " samples");
        }
        NV_LOG("process", kLogNotice, "SetUpProcessing to audio engine, samplerate=", *sampleRate);
        return mProcessor->Setup(sampleRate);
    } catch (...) {
        NV_LOG("process", kLogError, "exception during engine set-up of ", mName);
        return false;
    }
}

bool PlugInHandler::Process(ProcessData_V3* record)
{
    mWroteSilence = false;
    // Each hint is good for one call. Both are copied and cleared ahead of the first return, so a
    // block that gets skipped cannot hand its hint to the next one, whose buffers may hold sound.
    const bool inputsSilent = mInputsSilentHint, outputsZero = mOutputsZeroHint;
    mInputsSilentHint = mOutputsZeroHint = false;
    if (!IsInitialized() || !mProcessor)
        return false;
    // Blocking here could stall the audio thread for as long as a state load takes. The block is
    // given up instead whenever Initialize, Terminate, SetupProcessing, SetState or
    // DropPendingParameters holds the mutex.
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        NV_LOG("process", kLogError, "Trying to process while terminating processor");
        return false;
    }
    // Termination may have completed between the first test and the lock.
    if (!IsInitialized())
        return false;
    try {
        // Engines below level 2 take the host's record directly; the hints go unused and
        // mWroteSilence stays false.
        if (mProcessorInfo.mInterfaceVersion < 2)
            return mProcessor->Process(record);
        // The hints have to reach the rebufferizer before its Process, the call they describe.
        if (inputsSilent)
            mRebufferizer.SetInputsSilent();
        if (outputsZero)
            mRebufferizer.SetOutputsZero();
        const bool done = mRebufferizer.Process(record, mBlockProcessor);
        // The rebufferizer's answer counts only for a block that succeeded; after a failure the
        // outputs are not reported as silent.
        mWroteSilence = done && mRebufferizer.WroteSilence();
        return done;
    } catch (...) {
        NV_LOG("process", kLogError, "exception caught while processing ", mName);
        return false;
    }
}

void PlugInHandler::DropPendingParameters()
{
    // Waits instead of trying, so packets are not dropped in the middle of a block that is using
    // the rebufferizer.
    std::lock_guard<std::mutex> lock(mMutex);
    mRebufferizer.DropParameterPackets();
}

// The delay reported is one engine block: with a block size of 64 the result is 64. Engines below
// level 2 bypass the rebufferizer and report 0.
uint32_t PlugInHandler::GetLatencySamples() const
{
    if (!IsInitialized() || mProcessorInfo.mInterfaceVersion < 2)
        return 0;
    return mRebufferizer.GetBlockSize();
}

bool PlugInHandler::SetState(const void* data, uint64_t size)
{
    if (!IsInitialized()) {
        NV_LOG("state", kLogError, "call SetState before plug engine initialization");
        return false;
    }
    // A state load changes the whole engine: a block in progress ends first,
    // and blocks that come meanwhile skip the slot.
    std::lock_guard<std::mutex> lock(mMutex);
    try {
        return mProcessor->SetState(data, size);
    } catch (...) {
        return false;
    }
}

// Takes no lock, unlike SetState: saving does not make blocks skip the slot, and the engine can be
// asked for its state while a block runs.
bool PlugInHandler::GetState(void** buffer, uint64_t* size)
{
    if (!IsInitialized()) {
        NV_LOG("state", kLogError, "call GetState before plug engine initialization");
        return false;
    }
    if (!buffer || !size)
        return false;
    try {
        return mProcessor->GetState(*buffer, size);
    } catch (...) {
        return false;
    }
}

// This and the three parameter calls after it go to the engine without mMutex, so they may overlap
// a block. A false result can mean an uninitialised handler, an exception or the engine's own
// refusal.
bool PlugInHandler::SetParameter(uint32_t id, float value)
{
    if (!IsInitialized() || !mProcessor)
        return false;
    try {
        return mProcessor->SetParameter(id, value);
    } catch (...) {
        return false;
    }
}

bool PlugInHandler::GetParameter(uint32_t id, float* value)
{
    if (!IsInitialized() || !mProcessor)
        return false;
    try {
        return mProcessor->GetParameter(id, value);
    } catch (...) {
        return false;
    }
}

bool PlugInHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (!IsInitialized() || !mProcessor)
        return false;
    try {
        return mProcessor->SetParameterData(id, data, size);
    } catch (...) {
        return false;
    }
}

bool PlugInHandler::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!IsInitialized() || !mProcessor)
        return false;
    try {
        return mProcessor->GetParameterData(id, buffer, size);
    } catch (...) {
        return false;
    }
}

// Builds the packet that carries a host value to the engine: continuous values pass unchanged,
// discrete ones are mapped first. The id and the offset 0 are written before the checks, so a
// packet refused with false still has them but gets no value here.
bool PlugInHandler::CreateParameterPacket(const ParamScaling& desc, float value, ParameterPacket& packet) const
{
    packet.mId = static_cast<uint32_t>(desc.mEngineParamId);
    packet.mSampleOffset = 0;
    if (!IsInitialized()) {
        NV_LOG_LOC("internal", kLogError, " The Pluginhandler is not initialized ");
        return false;
    }
    const auto& infos = Table().mInfos;
    const auto it = infos.find(packet.mId);
    if (it == infos.end()) {
        NV_LOG_LOC("internal", kLogError, "processor param id ", packet.mId, " not found on audio engine");
        return false;
    }
    if (it->second.mName[0] == '\0') {
        NV_LOG_LOC("process", kLogError, "error paramid unknown");
        return false;
    }
    if (desc.mDiscrete) {
        float mapped = 0.0f;
        if (ScaleParamValueToIProcessor(desc, value, it->second, mapped)) {
            packet.mValue = mapped;
        } else {
            NV_LOG_LOC("parameters", kLogError, "couldnot map");
            // A failed mapping still returns true. The packet then carries -1, which lies outside
            // the 0 to 1 range of a successful mapping.
            packet.mValue = -1.0f;
        }
    } else {
        packet.mValue = value;
    }
    return true;
}

// Goes from host value to item index, from there to the processor value listed at that index, and
// then to the engine's normalised range. With 4 items, processor values 0, 2, 5, 7 and 8 engine
// values, 0.6 gives 4 * 0.6 = 2.4, index 2, processor value 5 and the result 5 / 7, about 0.714.
bool PlugInHandler::ScaleParamValueToIProcessor(const ParamScaling& desc, float value, const EngineParamInfo& paraminfo,
                                                float& result) const
{
    const size_t items = desc.mItemCount;
    int64_t _tmp = 0;
    if (items > 0) {
        // A normalised value: one outside [0, 1] (or not a number) takes the
        // nearer end before it becomes an item index.
        const float normalised = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
        // The upper limit matters at exactly 1.0: 4 items give 4, which becomes the last index, 3.
        _tmp = std::min(static_cast<int64_t>(static_cast<float>(items) * normalised), int64_t(items) - 1);
    }
    // Catches a processor value list that is shorter than the item list, and an empty one, for
    // which even index 0 is out of range.
    if (static_cast<size_t>(_tmp) >= desc.mDiscreteProcessorValues.size()) {
        NV_LOG("parameters", kLogError, "wrong value to map", NV_LOG_WATCH(_tmp),
               NV_LOG_WATCH(desc.mDiscreteProcessorValues.size()));
        return false;
    }
    // An engine that gives no count of values is taken to have as many as there are items.
    const uint32_t n = paraminfo.mValuesNb ? paraminfo.mValuesNb : static_cast<uint32_t>(items);
    const int32_t _desc_value_mapped = desc.mDiscreteProcessorValues[static_cast<size_t>(_tmp)];
    // The cast to unsigned turns a negative processor value into a huge one, so this single test
    // refuses both ends. It also fails when n is 0, so n - 1 below cannot wrap.
    if (static_cast<uint32_t>(_desc_value_mapped) < n) {
        // A single value would divide 0 by 0, hence the fixed 0.
        result = (n - 1 == 0) ? 0.0f : static_cast<float>(_desc_value_mapped) / static_cast<float>(n - 1);
        return true;
    }
    NV_LOG_LOC("parameters", kLogError, "wrong value to map", NV_LOG_WATCH(desc.mName),
               NV_LOG_WATCH(desc.mDiscreteProcessorValues.size()), NV_LOG_WATCH(_desc_value_mapped),
               NV_LOG_WATCH(paraminfo.mValuesNb));
    return false;
}

// The way back from an engine value to the host's: the value becomes an engine step, the step is
// looked up in the processor value list, and its position there is normalised over the items. With
// 4 items, processor values 0, 2, 5, 7 and 8 engine values, 0.714 gives 5.71, step 5, position 2
// and the result 2 / 3, about 0.667, which the forward mapping turns into index 2 again.
float PlugInHandler::ScaleIProcessorValueToParam(const ParamScaling& inDesc, float engineValue) const
{
    if (!inDesc.mDiscrete)
        return engineValue;
    const uint32_t id = static_cast<uint32_t>(inDesc.mEngineParamId);
    const auto& infos = Table().mInfos;
    const auto it = infos.find(id);
    if (it == infos.end()) {
        NV_LOG_LOC("internal", kLogError, "processor param id ", id, " not found on audio engine");
        return 0.0f;
    }
    const EngineParamInfo& info = it->second;
    const size_t items = inDesc.mItemCount;
    const uint32_t nb_processor_values = info.mValuesNb ? info.mValuesNb : static_cast<uint32_t>(items);
    int64_t processor_int = 0;
    if (nb_processor_values > 0) {
        // The forward mapping divides step v by n - 1, and multiplying by n gives v + v / (n - 1),
        // so cutting the fraction returns v. The top step comes out as n and is brought back to n
        // - 1 below.
        const float product = static_cast<float>(nb_processor_values) * engineValue;
        // Converting NaN to an integer is undefined in C++, so it is replaced by 0 first.
        processor_int = std::isnan(product) ? 0 : static_cast<int64_t>(product);
        if (processor_int > int64_t(nb_processor_values) - 1)
            processor_int = int64_t(nb_processor_values) - 1;
        if (processor_int < 0)
            processor_int = 0;
    }
    // The first match wins: when several items share a processor value, the lowest position is
    // returned. A step that is not in the list is logged and gives 0.
    for (size_t i = 0; i < inDesc.mDiscreteProcessorValues.size(); ++i) {
        if (inDesc.mDiscreteProcessorValues[i] == processor_int)
            return (items <= 1) ? 0.0f : static_cast<float>(i) / static_cast<float>(items - 1);
    }
    NV_LOG_LOC("parameters", kLogError, "wrong value to map", NV_LOG_WATCH(inDesc.mName),
               NV_LOG_WATCH(inDesc.mDiscreteProcessorValues.size()), NV_LOG_WATCH(processor_int),
               NV_LOG_WATCH(info.mValuesNb), NV_LOG_WATCH(nb_processor_values));
    return 0.0f;
}

void PlugInHandler::Log(const char* text, int32_t type)
{
    // Null becomes an empty message, and a type other than warning or error is logged as a notice.
    const char* message = text ? text : "";
    if (type == kLogTypeWarning)
        NV_LOG("external", kLogWarning, message);
    else if (type == kLogTypeError)
        NV_LOG("external", kLogError, message);
    else
        NV_LOG("external", kLogNotice, message);
}

namespace {

// "ThuMar1409:26:532024" from the classic calendar text of the local time.
std::string CompactTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    // %e pads a one-digit day with a space, which the loop below strips along with the others: the
    // 4th of March becomes "Mar4".
    std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &local);
    std::string compact;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\n')
            compact += *p;
    return compact;
}

std::atomic<uint64_t> gDumpCounter{0};

} // namespace

void PlugInHandler::DumpBinary(const uint8_t* data, uint64_t size)
{
    // Null data is refused only together with a size; null with size 0 goes on and leaves an empty
    // file.
    if (!data && size > 0) {
        NV_LOG("external", kLogError, "Dump refused: no data for ", size, " bytes");
        return;
    }
    const std::string tmp = Resources::GetInstance().PrepareUserFile(UserData::kTemporaryFolder);
    if (tmp.empty()) {
        NV_LOG("external", kLogNotice, "Dump of ", size, " bytes not written: the data folder cannot be written");
        return;
    }
    const std::string folder = tmp + "/";
    boost::system::error_code ec;
    // Time for the reader, process id and a counter so that dumps of the same
    // second (and of other instances) never replace each other.
    const std::string stem = CompactTime() + "_" + std::to_string(::getpid()) + "_";
    std::string path;
    // Repeats only while the name is taken, with a new counter value each time. When exists cannot
    // tell, the error goes to ec, the answer is false and the loop ends.
    do {
        path = folder + stem + std::to_string(gDumpCounter.fetch_add(1)) + ".dumplog";
    } while (boost::filesystem::exists(path, ec));
    NV_LOG("external", kLogNotice, "Dump data in file ", path);
    std::ofstream file(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file.is_open()) {
        NV_LOG("external", kLogError, "File failed to open", path);
        return;
    }
    if (size > 0)
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the test, because buffered bytes may reach the file only now, and an error
    // such as a full disk would show up no earlier.
    file.close();
    if (!file)
        NV_LOG("external", kLogError, "File failed to write", path);
}

} // namespace Norvane::WrapperLib

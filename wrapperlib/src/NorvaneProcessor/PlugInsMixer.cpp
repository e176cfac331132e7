#include "NorvaneProcessor/PlugInsMixer.h"

#include "CLog.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "platform/Platform.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;
namespace Vst = Steinberg::Vst;

PlugInsMixer::PlugInsMixer()
{
    std::memset(mSlotBuffers, 0, sizeof(mSlotBuffers));
}

void PlugInsMixer::SetProcessDataManager(ProcessDataManager* manager)
{
    if (!mProcessDataManager)
        mProcessDataManager = manager;
}

void PlugInsMixer::SetPlugInsManager(PlugInsManager* manager)
{
    if (!mPlugInsManager)
        mPlugInsManager = manager;
}

bool PlugInsMixer::SetSampleRate(float rate)
{
    NV_LOG("init", kLogNotice, "PlugInsMixer : set sample rate to ", rate);
    mSampleRate = rate;
    return mPlugInsManager && mPlugInsManager->SetUpProcessing(&mSampleRate);
}

void PlugInsMixer::SetSlotMuted(uint32_t slot, bool muted)
{
    if (slot >= 1 && slot <= kInstrumentSlots)
        mMuted[slot - 1].store(muted);
}

void PlugInsMixer::SetSlotSoloed(uint32_t slot, bool soloed)
{
    if (slot >= 1 && slot <= kInstrumentSlots)
        mSoloed[slot - 1].store(soloed);
}

bool PlugInsMixer::IsSlotSilenced(uint32_t slot) const
{
    if (slot < 1 || slot > kInstrumentSlots)
        return false;
    const uint32_t j = slot - 1;
    bool otherSoloed = false;
    for (uint32_t k = 0; k < kInstrumentSlots; ++k)
        otherSoloed = otherSoloed || (k != j && mSoloed[k].load());
    return mMuted[j].load() || (otherSoloed && !mSoloed[j].load());
}

void PlugInsMixer::ApplySlotLevel(uint32_t j, uint32_t frames) noexcept
{
    const float target = IsSlotSilenced(j + 1) ? 0.0f : 1.0f;
    float level = mSlotLevels[j];
    if (level == 1.0f && target == 1.0f)
        return;
    float* left = mSlotBuffers[j][0];
    float* right = mSlotBuffers[j][1];
    if (level == 0.0f && target == 0.0f) {
        std::memset(left, 0, sizeof(float) * frames);
        std::memset(right, 0, sizeof(float) * frames);
        return;
    }
    // 10 ms from one end to the other.
    const float step = 1.0f / std::max(1.0f, 0.01f * mSampleRate);
    for (uint32_t k = 0; k < frames; ++k) {
        level = target > level ? std::min(target, level + step) : std::max(target, level - step);
        left[k] *= level;
        right[k] *= level;
    }
    mSlotLevels[j] = level;
}

bool PlugInsMixer::Process(const Vst::ProcessData& data) noexcept
{
    const int64_t t0 = Platform::MonotonicNanoseconds();
    if (!mProcessDataManager || !mPlugInsManager)
        return false;
    AudioThreadLog& log = mProcessDataManager->GetAudioLog();
    if (data.numSamples < 0 || static_cast<uint32_t>(data.numSamples) > kMaxFrames) {
        NV_AUDIO_LOG(log, "process", kLogError,
                     "PlugInsMixer : the requested buffer period is too high : ", data.numSamples);
        return false;
    }
    const auto n = static_cast<uint32_t>(data.numSamples);
    // Every engine of the block, those processed directly included, runs with
    // denormals flushed; the host's mode is back when the block is done.
    Platform::ScopedDenormalFlush flush;
    const uint32_t count = mPlugInsManager->GetSlotCount();
    const uint32_t instruments = count > 1 ? count - 1 : 0;
    for (uint32_t pair = 0; pair < instruments && pair < kInstrumentSlots; ++pair)
        for (float* channel : mSlotBuffers[pair])
            std::memset(channel, 0, sizeof(float) * kMaxFrames);

    for (uint32_t i = count; i-- > 0;) {
        if (i >= mPlugInsManager->GetSlotCount() || (i > 0 && i - 1 >= kInstrumentSlots)) {
            NV_AUDIO_LOG(log, "process", kLogError, "invalid processor slot id");
            continue;
        }
        PlugInsManager::SlotUse use = mPlugInsManager->UseSlot(i);
        if (!use || !use->IsInitialized())
            continue;
        const ProcessorInfo& info = use->GetProcessorInfo();

        ProcessData_V3 record;
        record.mNumOutputs = 2;
        record.mOutputs = mOutputChannels;
        record.mInputs = mInputChannels;
        record.mNumInputs = info.mInputNumber;
        record.mNumSamples = n;

        const bool levelThree = info.mInterfaceVersion >= 3;
        ProcessHeader& header = levelThree ? record.mHeaderV3 : record.mHeader;
        if (const Vst::ProcessContext* context = data.processContext) {
            header.mSampleRate = static_cast<float>(context->sampleRate);
            header.mTempo =
                (context->state & Vst::ProcessContext::kTempoValid) ? static_cast<float>(context->tempo) : 120.0f;
            header.mPlaying = (context->state & Vst::ProcessContext::kPlaying) != 0;
            if (levelThree)
                record.mMusicalPosition = static_cast<float>(context->projectTimeMusic);
        }
        header.mOffline = data.processMode == Vst::kOffline ? 1 : 0;
        record.mHeader = header;

        mProcessDataManager->SetUpNorvaneProcessData(data, record, i, *mPlugInsManager);

        if (i > 0) {
            mOutputChannels[0] = mSlotBuffers[i - 1][0];
            mOutputChannels[1] = mSlotBuffers[i - 1][1];
            record.mOutputs = mOutputChannels;
        } else if (count > 1) {
            record.mNumInputs = 2 * instruments;
            for (uint32_t j = 0; j < instruments; ++j) {
                mInputChannels[2 * j] = mSlotBuffers[j][0];
                mInputChannels[2 * j + 1] = mSlotBuffers[j][1];
            }
            record.mInputs = mInputChannels;
        }

        use->Process(&record);
        mProcessDataManager->TearDownNorvaneProcessData(record, i, *mPlugInsManager);
        if (i > 0)
            ApplySlotLevel(i - 1, n);
    }

    // An empty block takes no measurable time of its own: it leaves the load as it was.
    if (n > 0) {
        const double elapsedSeconds = static_cast<double>(Platform::MonotonicNanoseconds() - t0) * 1e-9;
        const double blockSeconds = static_cast<double>(n) / static_cast<double>(mSampleRate);
        const auto instant = static_cast<float>(elapsedSeconds / blockSeconds);
        mCpuLoad = instant * 0.1f + mCpuLoad * 0.9f;
        mLoadSamples += static_cast<float>(n);
        if (mLoadSamples >= mSampleRate * 0.5f) {
            mLoadSamples = 0.0f;
            mLoadPacket.mValue = mCpuLoad;
            mProcessDataManager->AddParameterPacketOnOutputQueue(mLoadPacket, 0);
        }
    }
    return true;
}

} // namespace Norvane::WrapperLib

/*
 * Plays one host block through the engine slots: Process checks the block and cuts a long one into
 * pieces, and ProcessPiece runs the slots from the highest index down to 0, because slot 0 reads
 * the buffers the others fill. Behind each instrument slot, Guard clears or limits the sound where
 * needed and ApplySlotLevel then scales it for mute and solo, while slot 0's result is guarded in
 * the host's own buffers. Mute and solo flags and the block counters are atomics; the remaining
 * state is plain, so SetSampleRate must not overlap with Process.
 */
#include "NorvaneProcessor/PlugInsMixer.h"

#include "CLog.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "platform/Platform.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;
namespace Vst = Steinberg::Vst;

PlugInsMixer::PlugInsMixer()
{
    // mZeroFrames starts at kMaxFrames, which claims that the buffers hold zeros. This clear makes
    // the claim true; without it the first block would skip its own clearing and slot 0 could read
    // garbage.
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
    for (SafetyCeiling& ceiling : mCeilings) {
        ceiling.SetSampleRate(rate);
        ceiling.Reset();
    }
    // Without a manager the result is false, yet the rate and the ceilings have already taken the
    // new value.
    return mPlugInsManager && mPlugInsManager->SetUpProcessing(&mSampleRate);
}

void PlugInsMixer::SetSlotMuted(uint32_t slot, bool muted)
{
    // Slots count from 1 here and the arrays from 0. Slot 0 cannot be muted: the call is ignored,
    // as for a slot past the last.
    if (slot >= 1 && slot <= kInstrumentSlots)
        mMuted[slot - 1].store(muted);
}

void PlugInsMixer::SetSlotSoloed(uint32_t slot, bool soloed)
{
    if (slot >= 1 && slot <= kInstrumentSlots)
        mSoloed[slot - 1].store(soloed);
}

// Mute wins over solo: a slot that is both is silenced. With only slot 1 soloed, slot 2 finds
// another slot soloed and itself not, so it is silenced; with both soloed, neither is.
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

uint32_t PlugInsMixer::GetGuardedBlocks(uint32_t slot) const
{
    // Relaxed order is enough, as the count stands alone and no other data is read on the strength
    // of it.
    return slot <= kInstrumentSlots ? mGuardedBlocks[slot].load(std::memory_order_relaxed) : 0;
}

uint32_t PlugInsMixer::GetLimitedBlocks(uint32_t slot) const
{
    return slot <= kInstrumentSlots ? mLimitedBlocks[slot].load(std::memory_order_relaxed) : 0;
}

float PlugInsMixer::Peak(float* const* channels, uint32_t count, uint32_t frames) noexcept
{
    // Magnitudes compared as integers (the sign bit cleared): a NaN's bits are
    // above every number's, so it counts as the largest; without branches,
    // the scan runs on vectors.
    int32_t largest = 0;
    for (uint32_t c = 0; c < count; ++c) {
        const float* x = channels[c];
        if (!x)
            continue;
        uint32_t k = 0;
        // The fixed inner count of 16 is what lets the scan run on vectors; the loop after it
        // takes the rest. 100 frames are 96 here and 4 there.
        for (; k + 16 <= frames; k += 16)
            for (uint32_t j = 0; j < 16; ++j) {
                int32_t bits = 0;
                // memcpy reads the float's bits without breaking the aliasing rules. -2.0f is
                // 0xC0000000; masked it is 0x40000000, the bits of 2.0f, and ranks above 1.0f at
                // 0x3F800000.
                std::memcpy(&bits, x + k + j, sizeof(bits));
                largest = std::max(largest, bits & 0x7fffffff);
            }
        for (; k < frames; ++k) {
            int32_t bits = 0;
            std::memcpy(&bits, x + k, sizeof(bits));
            largest = std::max(largest, bits & 0x7fffffff);
        }
    }
    float peak = 0.0f;
    std::memcpy(&peak, &largest, sizeof(peak));
    return peak;
}

void PlugInsMixer::Guard(uint32_t i, float* const* channels, uint32_t count, uint32_t frames, const void* instrument,
                         const char* name, AudioThreadLog& log) noexcept
{
    const float peak = Peak(channels, count, frames);
    // Written as a negated "at most" because every comparison with a NaN is false: `peak >
    // kRunawayLevel` would let a NaN through. A peak of exactly kRunawayLevel still passes.
    if (!(peak <= kRunawayLevel)) {
        for (uint32_t c = 0; c < count; ++c)
            if (channels[c])
                std::memset(channels[c], 0, sizeof(float) * frames);
        // Counts each silenced block, while the record below is written only for the first of a
        // run.
        mGuardedBlocks[i].fetch_add(1, std::memory_order_relaxed);
        if (!mGuarded[i]) {
            if (i > 0)
                NV_AUDIO_LOG(log, "process", kLogError, "PlugInsMixer : slot ", i, " (", name,
                             ") produced a sample that is not finite or beyond +100 dBFS; its output is "
                             "silenced until it sounds again");
            else
                NV_AUDIO_LOG(log, "process", kLogError,
                             "PlugInsMixer : the output held a sample that is not finite or beyond +100 dBFS; it "
                             "is silenced until it sounds again");
        }
        mGuarded[i] = true;
        // What comes after the silence starts from the limiter's rest.
        mCeilings[i].Reset();
        return;
    }
    mGuarded[i] = false;
    SafetyCeiling& ceiling = mCeilings[i];
    if (!ceiling.Engaged(peak))
        return;
    ceiling.Process(channels, count, frames);
    mLimitedBlocks[i].fetch_add(1, std::memory_order_relaxed);
    // The peak was taken before the limiter ran, so the record tells the level the engine reached:
    // a peak of 4.0 reads as about 12 dBFS. The instrument pointer is only compared, so a
    // different engine in the slot can be reported anew.
    if (peak > SafetyCeiling::kCeiling && mCeilingReported[i] != instrument) {
        mCeilingReported[i] = instrument;
        if (i > 0)
            NV_AUDIO_LOG(log, "process", kLogWarning, "PlugInsMixer : slot ", i, " (", name,
                         ") reached the safety ceiling at ", 20.0 * std::log10(static_cast<double>(peak)),
                         " dBFS; a limiter holds its output at +6 dBFS");
        else
            NV_AUDIO_LOG(log, "process", kLogWarning, "PlugInsMixer : the mix reached the safety ceiling at ",
                         20.0 * std::log10(static_cast<double>(peak)), " dBFS; a limiter holds the output at +6 dBFS");
    }
}

void PlugInsMixer::ApplySlotLevel(uint32_t j, uint32_t frames) noexcept
{
    const float target = IsSlotSilenced(j + 1) ? 0.0f : 1.0f;
    float level = mSlotLevels[j];
    // At full level the samples are left untouched, bit for bit.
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
        // At 48000 Hz the step is 1/480, so a fade from 1 ends after 480 frames, and over several
        // blocks if they are shorter. min and max pin the level to the target exactly, which the
        // comparisons with 0.0f and 1.0f above depend on.
        level = target > level ? std::min(target, level + step) : std::max(target, level - step);
        left[k] *= level;
        right[k] *= level;
    }
    mSlotLevels[j] = level;
}

bool PlugInsMixer::Process(const Vst::ProcessData& data) noexcept
{
    if (!mProcessDataManager || !mPlugInsManager)
        return false;
    // Has to come before the cast below, which would turn -1 into 4294967295.
    if (data.numSamples < 0) {
        NV_AUDIO_LOG(mProcessDataManager->GetAudioLog(), "process", kLogError,
                     "PlugInsMixer : the requested buffer period is negative : ", data.numSamples);
        return false;
    }
    // A block of 0 frames goes this way too, so the slots still run for it.
    if (static_cast<uint32_t>(data.numSamples) <= kMaxFrames) {
        ProcessPiece(data);
        return true;
    }
    bool silent = true;
    // 10000 frames become pieces of 4096, 4096 and 1808.
    for (int32_t start = 0; start < data.numSamples; start += static_cast<int32_t>(kMaxFrames)) {
        const int32_t length = std::min(data.numSamples - start, static_cast<int32_t>(kMaxFrames));
        ProcessPiece(mPiece.Cut(data, start, length));
        // Each piece overwrites mOutputSilent, so the result is gathered here: one sounding piece
        // makes the whole block count as sounding.
        silent = silent && mOutputSilent;
    }
    mOutputSilent = silent;
    return true;
}

void PlugInsMixer::ProcessPiece(const Vst::ProcessData& data) noexcept
{
    // While every slot rests, a block costs what the last one timed did: one
    // in kRestTimedEvery reads the clock. A block that ends a rest is timed
    // from the block after it on.
    const bool timed = mRestingBlocks % kRestTimedEvery == 0;
    const int64_t t0 = timed ? Platform::MonotonicNanoseconds() : 0;
    AudioThreadLog& log = mProcessDataManager->GetAudioLog();
    const auto n = static_cast<uint32_t>(data.numSamples);
    mOutputSilent = false;
    // Every engine of the block, those processed directly included, runs with
    // denormals flushed; the host's mode is back when the block is done.
    Platform::ScopedDenormalFlush flush;
    const uint32_t count = mPlugInsManager->GetSlotCount();
    // Slot 0 is not an instrument. The test keeps a count of 0 from wrapping to a huge unsigned
    // number.
    const uint32_t instruments = count > 1 ? count - 1 : 0;
    // Only the block's frames are read after the slots ran.
    for (uint32_t pair = 0; pair < instruments && pair < kInstrumentSlots; ++pair) {
        // A slot that is skipped below writes nothing, and its last sound would repeat in slot 0's
        // inputs if it were not cleared. Buffers known to be zero for 64 frames are cleared again
        // for a block of 256, but not for one of 32.
        if (mZeroFrames[pair] >= n)
            continue;
        for (float* channel : mSlotBuffers[pair])
            std::memset(channel, 0, sizeof(float) * n);
        mZeroFrames[pair] = n;
    }
    bool outputSilent = false;
    bool slotsSilent = true;
    const void* mixer = nullptr; // the engine writing the host outputs

    for (uint32_t i = count; i-- > 0;) {
        if (i >= mPlugInsManager->GetSlotCount() || (i > 0 && i - 1 >= kInstrumentSlots)) {
            NV_AUDIO_LOG(log, "process", kLogError, "invalid processor slot id");
            continue;
        }
        PlugInsManager::SlotUse use = mPlugInsManager->UseSlot(i);
        // A slot skipped here leaves slotsSilent as it is, since its buffers hold the zeros
        // prepared above.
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
            // Without a valid tempo from the host the engine is given 120.
            header.mTempo =
                (context->state & Vst::ProcessContext::kTempoValid) ? static_cast<float>(context->tempo) : 120.0f;
            header.mPlaying = (context->state & Vst::ProcessContext::kPlaying) != 0;
            if (levelThree)
                record.mMusicalPosition = static_cast<float>(context->projectTimeMusic);
        }
        header.mOffline = data.processMode == Vst::kOffline ? 1 : 0;
        // For level three this copies mHeaderV3, so both headers carry the same values; for older
        // interfaces it assigns mHeader to itself.
        record.mHeader = header;

        mProcessDataManager->SetUpNorvaneProcessData(data, record, i, *mPlugInsManager);

        // The slot buffers go in after the set-up call, so they replace whatever channels it
        // chose. With a single slot neither branch runs and the record stays as set up.
        if (i > 0) {
            mOutputChannels[0] = mSlotBuffers[i - 1][0];
            mOutputChannels[1] = mSlotBuffers[i - 1][1];
            record.mOutputs = mOutputChannels;
        } else if (count > 1) {
            // Two instruments give four inputs, in the order slot 1 left, slot 1 right, slot 2
            // left, slot 2 right.
            record.mNumInputs = 2 * instruments;
            for (uint32_t j = 0; j < instruments; ++j) {
                mInputChannels[2 * j] = mSlotBuffers[j][0];
                mInputChannels[2 * j + 1] = mSlotBuffers[j][1];
            }
            record.mInputs = mInputChannels;
        }

        // The mixer engine's inputs are the slot buffers: zeros when every
        // slot rested or did not run.
        if (i == 0 && count > 1 && slotsSilent)
            use->SetInputsSilent();
        // Slot buffers still clear from an earlier block are not cleared again.
        if (i > 0)
            use->SetOutputsZero();
        use->Process(&record);
        mProcessDataManager->TearDownNorvaneProcessData(record, i, *mPlugInsManager);
        // A slot whose engine rested wrote zeros: nothing to guard.
        const bool silent = use->WroteSilence();
        if (i == 0) {
            outputSilent = silent;
            mixer = use->GetProcessor();
        } else
            slotsSilent = slotsSilent && silent;
        if (i > 0) {
            float* channels[2] = {mSlotBuffers[i - 1][0], mSlotBuffers[i - 1][1]};
            if (!silent) {
                // The engine may have written anything, so nothing counts as zero any more and the
                // next block clears the buffers before the slots run.
                mZeroFrames[i - 1] = 0;
                Guard(i, channels, 2, n, use->GetProcessor(), use->GetName().c_str(), log);
                // A silenced slot comes back with a fade from its next sound block.
                if (mGuarded[i])
                    mSlotLevels[i - 1] = 0.0f;
            } else {
                // A rest ends a silenced run: a bad sample after it is reported again.
                mGuarded[i] = false;
            }
            ApplySlotLevel(i - 1, n);
        }
    }

    // The last line before the host: the mixer engine's own output.
    mOutputSilent = outputSilent;
    if (!outputSilent && count > 0 && data.numOutputs > 0 && data.outputs && data.outputs[0].channelBuffers32) {
        const Vst::AudioBusBuffers& bus = data.outputs[0];
        // A negative channel count would become a huge one in the cast, hence the max.
        const uint32_t channels = static_cast<uint32_t>(std::max(bus.numChannels, 0));
        Guard(0, bus.channelBuffers32, channels, n, mixer, "", log);
    }

    // An empty block takes no measurable time of its own: it leaves the load as it was.
    if (n > 0) {
        float instant = mRestingLoad;
        if (timed) {
            const double elapsedSeconds = static_cast<double>(Platform::MonotonicNanoseconds() - t0) * 1e-9;
            // 480 frames at 48000 Hz last 10 ms; if they took 1 ms, the load is 0.1.
            const double blockSeconds = static_cast<double>(n) / static_cast<double>(mSampleRate);
            instant = static_cast<float>(elapsedSeconds / blockSeconds);
        }
        if (outputSilent && slotsSilent) {
            if (timed)
                mRestingLoad = instant;
            ++mRestingBlocks;
        } else {
            // Zero makes the next block a timed one, so the clock is read for every block that
            // follows a sounding one.
            mRestingBlocks = 0;
        }
        // Each block counts for a tenth: from 0, a steady load of 1.0 shows as 0.1, 0.19, 0.271
        // and so on.
        mCpuLoad = instant * 0.1f + mCpuLoad * 0.9f;
        mLoadSamples += static_cast<float>(n);
        // At 48000 Hz and 512 frames a report leaves after 47 blocks (24064 frames). If the queue
        // is full, that report is lost and the next one follows half a second later.
        if (mLoadSamples >= mSampleRate * 0.5f) {
            mLoadSamples = 0.0f;
            mLoadPacket.mValue = mCpuLoad;
            mProcessDataManager->AddParameterPacketOnOutputQueue(mLoadPacket, 0);
        }
    }
}

} // namespace Norvane::WrapperLib

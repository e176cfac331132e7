#pragma once
// Runs the engine slots for one host audio block, from the last slot down to
// slot 0. The instrument slots (1 and 2) write into private stereo buffers of
// 4096 frames, which become the inputs of slot 0, the product's mixer engine,
// which writes the host outputs. With a single slot that engine reads and
// writes the host buses itself. A muted instrument slot, or one that is not
// soloed while the other is, reaches the mixer engine silenced: its level
// fades to 0 (and back to 1) over 10 ms, whatever the block length, while its
// engines keep running. The processing load (1.0 = a block took as
// long as it lasts) is reported to the controller about twice per second.
//
// No sample that is not finite, or beyond kRunawayLevel, reaches the mixer
// engine or the host: an instrument slot's block holding one is silenced
// (the slot fades back in from its next sound block on) and one error record
// names the slot and its instrument, handed to the message thread by the
// audio log; the instruments' own chains start their memories again. A host
// block holding one after the mixer engine is silenced the same way.
//
// Nor does any sample beyond +6 dBFS: each instrument slot's output, before
// the mixer engine, and the host output after it pass a safety ceiling
// (SafetyCeiling.h), a fast limiter that holds the level at the ceiling.
// The first time a slot's instrument reaches it, one warning record names
// the slot and its instrument (the host output: the mix), handed off the
// audio thread by the audio log.
//
// A slot whose engine rested for the whole block wrote zeros, which need no
// guarding; when the engine writing the host outputs rested, the block tells
// the host its first output bus is silent.
//
// A host block longer than the slots' 4096-frame records is played as
// consecutive pieces of at most 4096 frames within the one call, each with
// the events and parameter points of its own frames (HostBlockPiece): the
// engines hear what they would in blocks of any other length.
#include "NorvaneProcessor/HostBlockPiece.h"
#include "NorvaneProcessor/SafetyCeiling.h"

#include <Processor/IProcessor.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cstdint>

namespace Norvane::WrapperLib {

class AudioThreadLog;
class PlugInsManager;
class ProcessDataManager;

class PlugInsMixer {
  public:
    static constexpr uint32_t kMaxFrames = Processor::kMaxBlockFrames;
    static constexpr uint32_t kInstrumentSlots = 2;
    // Internal parameter 5 of slot 0: "CPU".
    static constexpr uint32_t kLoadParamId = 0x80000005;
    // +100 dBFS: far beyond any sound, and passed by a diverging loop within
    // milliseconds of its start.
    static constexpr float kRunawayLevel = 1.0e5f;
    // While every slot rests, one block in this many is timed for the load.
    static constexpr uint32_t kRestTimedEvery = 8;

    PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    // Each is set once, while still unset.
    void SetProcessDataManager(ProcessDataManager* manager);
    void SetPlugInsManager(PlugInsManager* manager);

    // Control thread, processing stopped.
    bool SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate; }

    // Audio thread. False when a manager is missing or the frame count is
    // negative; the host outputs are then not written.
    bool Process(const Steinberg::Vst::ProcessData& data) noexcept;

    float GetCpuLoad() const { return mCpuLoad; }
    // Audio thread, after Process: the last block wrote only zeros to the
    // host's first output bus, because the engine writing it rested.
    bool OutputSilent() const { return mOutputSilent; }

    // Mute and solo of instrument slot 1 or 2: any thread; they take effect
    // from the next block on.
    void SetSlotMuted(uint32_t slot, bool muted);
    void SetSlotSoloed(uint32_t slot, bool soloed);
    bool IsSlotSilenced(uint32_t slot) const;
    // Blocks of instrument slot 1 or 2, and of the host output (slot 0),
    // silenced for a value that is not finite or beyond kRunawayLevel.
    uint32_t GetGuardedBlocks(uint32_t slot) const;
    // Blocks of instrument slot 1 or 2, and of the host output (slot 0), that
    // the safety ceiling's limiter held under +6 dBFS.
    uint32_t GetLimitedBlocks(uint32_t slot) const;

  private:
    // One block of at most kMaxFrames frames; the managers are there.
    void ProcessPiece(const Steinberg::Vst::ProcessData& data) noexcept;
    // Fades the output of instrument slot j (0 or 1) towards its level.
    void ApplySlotLevel(uint32_t j, uint32_t frames) noexcept;
    // The largest magnitude of the channels' samples; a NaN counts as above
    // every number (the result is then not finite).
    static float Peak(float* const* channels, uint32_t count, uint32_t frames) noexcept;
    // A block of slot `i` (0: the host output) past its guard: silenced and
    // reported when it holds a value beyond kRunawayLevel or not finite,
    // else held under the safety ceiling.
    void Guard(uint32_t i, float* const* channels, uint32_t count, uint32_t frames, const void* instrument,
               const char* name, AudioThreadLog& log) noexcept;

    ProcessDataManager* mProcessDataManager = nullptr;
    PlugInsManager* mPlugInsManager = nullptr;
    alignas(64) float mSlotBuffers[kInstrumentSlots][2][kMaxFrames];
    float* mOutputChannels[2] = {};
    const float* mInputChannels[2 * kInstrumentSlots] = {};
    bool mOutputSilent = false;
    // Leading frames of each instrument slot's buffers known to hold zeros.
    uint32_t mZeroFrames[kInstrumentSlots] = {kMaxFrames, kMaxFrames};
    float mCpuLoad = 0.0f;
    float mLoadSamples = 0.0f;
    // Blocks in a row in which every slot wrote the silence of skipped engine
    // blocks, and the load of the last of them that was timed.
    uint32_t mRestingBlocks = 0;
    float mRestingLoad = 0.0f;
    float mSampleRate = 44100.0f;
    std::atomic<bool> mMuted[kInstrumentSlots] = {};
    std::atomic<bool> mSoloed[kInstrumentSlots] = {};
    float mSlotLevels[kInstrumentSlots] = {1.0f, 1.0f};
    // Per slot (0 the host output): silenced in the last block, which holds
    // back a second record until the slot has sounded cleanly again.
    bool mGuarded[kInstrumentSlots + 1] = {};
    std::atomic<uint32_t> mGuardedBlocks[kInstrumentSlots + 1] = {};
    SafetyCeiling mCeilings[kInstrumentSlots + 1];
    std::atomic<uint32_t> mLimitedBlocks[kInstrumentSlots + 1] = {};
    // The instrument of each slot whose reaching the ceiling was reported.
    const void* mCeilingReported[kInstrumentSlots + 1] = {};
    Processor::ParameterPacket mLoadPacket{kLoadParamId, 0, 0.0f};
    HostBlockPiece mPiece;
};

} // namespace Norvane::WrapperLib

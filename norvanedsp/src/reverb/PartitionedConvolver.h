#pragma once
// Zero-latency convolution with a long impulse response, partitioned
// non-uniformly: the first 64 samples of the response as a direct FIR, then
// FFT partitions of 64 and 512 samples on the calling thread, and the rest of
// the response in partitions of 2048 and 8192 samples on one worker thread.
//
// Each worker partition size P starts 2P samples into the response, so the
// worker has P samples of time for each block it is given. When its result is
// not ready at the moment the output needs it (an overloaded machine, or a host
// rendering faster than real time), the calling thread computes that block
// itself from the input history: the output is always complete and
// sample-aligned, and the calling thread never waits, locks or allocates.
//
// Each worker level keeps one ring of input spectra, which both threads use.
// The worker writes only the spectrum of the block it runs; the calling thread
// writes spectra only while it has taken every job of the level back from the
// worker, or into entries that the job the worker still runs can no longer
// read. Any other spectrum it needs it transforms into scratch memory.
//
// Threads: SetResponse, ClearResponse and destruction run off the audio thread
// and never concurrently with Process or Reset. Process and Reset run on one
// thread at a time (the audio thread).
#include "reverb/AlignedBuffer.h"
#include "reverb/RealFft.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace Norvane::dsp {

class PartitionedConvolver {
  public:
    static constexpr int kMaxChannels = 2;
    static constexpr int kDirectLength = 64;

    PartitionedConvolver();
    ~PartitionedConvolver();
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    // Builds the partitions and buffers for a response of `length` samples and
    // starts the worker when the response reaches beyond the calling thread's
    // partitions. `responseChannels` is 1 (one response for every channel) or
    // `numChannels`. A length of 0 clears the response. Returns false, and then
    // holds no response, for invalid arguments or exhausted memory.
    bool SetResponse(const float* const* response, int responseChannels, size_t length, int numChannels);
    void ClearResponse();

    // The response cut into the partitions of every level and transformed:
    // immutable, so that convolvers of the same response share one copy.
    struct PartitionedResponse;
    // Null for invalid arguments (as SetResponse refuses them) or exhausted
    // memory; a response of length 0 gives an empty one.
    static std::shared_ptr<const PartitionedResponse> Partition(const float* const* response, int responseChannels,
                                                                size_t length);
    // SetResponse with a partitioned response, which the convolver keeps.
    bool SetResponse(std::shared_ptr<const PartitionedResponse> response, int numChannels);

    // Writes the input convolved with the response to `out` (which may be the
    // input itself), sample-aligned. Without a response the input is copied.
    // A change of the channel count between calls restarts the convolution.
    void Process(const float* const* in, float* const* out, int numChannels, int frames) noexcept;

    // Forgets all input, so that the running tail stops at once.
    void Reset() noexcept;

    size_t GetResponseLength() const { return mLength; }
    int GetNumChannels() const { return mNumChannels; }
    bool HasWorker() const { return mWorker.joinable(); }
    // Blocks whose tail the calling thread computed because the worker was late.
    uint64_t GetLateBlockCount() const { return mLateBlocks.load(std::memory_order_relaxed); }
    // Processor time the worker thread has used since it started (0 without
    // a worker), for measurements.
    int64_t GetWorkerCpuNanoseconds();

    // Test hook: a held worker takes no work, so every tail block is late.
    void HoldWorkerForTesting(bool hold);
    // Test hook: the worker stops in the middle of the next job it takes,
    // before it writes the block's spectrum (kStallBeforeSpectrum) or after
    // (kStallAfterSpectrum), until the stall is lifted (kStallNone).
    enum Stall : int { kStallNone, kStallBeforeSpectrum, kStallAfterSpectrum };
    void StallWorkerForTesting(Stall stall);

  private:
    struct Spectra;
    struct JobSlot;
    struct Level;

    void ProcessChunk(int channel, const float* in, float* out, int count) noexcept;
    void OnBoundary() noexcept;
    void RunHeadLevel(Level& level, int64_t block) noexcept;
    void CollectTail(Level& level, int64_t block) noexcept;
    void PostTail(Level& level, int64_t block) noexcept;
    void ComputeTailHere(Level& level, int64_t block) noexcept;
    void ReadHistory(int channel, int64_t start, int count, float* dst) const noexcept;
    void AddToAccumulator(int channel, int64_t start, const float* src, int count) noexcept;
    void RestartAt(int channels) noexcept;
    static bool TakeBack(JobSlot& slot) noexcept;

    void StartWorker();
    void StopWorker();
    void WakeWorker() noexcept;
    void WorkerLoop();
    bool WorkerStep();
    void WorkerRun(Level& level, JobSlot& slot);
    void WorkerStall(Stall at);

    int mNumChannels = 0;
    int mResponseChannels = 0;
    int mActiveChannels = 0;
    size_t mLength = 0;

    std::shared_ptr<const PartitionedResponse> mResponse;
    AlignedFloats mFirHistory[kMaxChannels];
    AlignedFloats mHistory[kMaxChannels];     // input ring of the calling thread
    size_t mHistoryLength = 0;                // a multiple of kDirectLength
    AlignedFloats mAccumulator[kMaxChannels]; // output ring that the partitions add into
    size_t mAccumulatorMask = 0;

    std::vector<std::unique_ptr<Level>> mLevels;

    int64_t mTime = 0;       // samples processed, on a grid aligned to the largest partition
    int64_t mZeroBefore = 0; // input before this time counts as silence (the last reset)
    bool mWritten = false;   // Process ran since the last reset

    std::atomic<uint64_t> mLateBlocks{0};

    std::thread mWorker;
    std::binary_semaphore mWake{0};
    std::atomic<bool> mWakePending{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mHold{false};
    std::atomic<int> mStall{kStallNone};
};

} // namespace Norvane::dsp

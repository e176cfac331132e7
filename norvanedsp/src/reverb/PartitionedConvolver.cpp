#include "reverb/PartitionedConvolver.h"

#include "platform/Platform.h"
#include "reverb/SimdKernels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

namespace Norvane::dsp {

namespace {

enum SlotState : int {
    kFree,      // owned by the calling thread
    kPosted,    // waiting for the worker; the calling thread may still take it back
    kRunning,   // the worker computes it
    kAbandoned, // the worker still runs it, but the calling thread computed the block itself
    kDone,      // result ready; owned by the calling thread again
};

struct PlanEntry {
    int size;
    size_t offset;
    int maxCount;
    bool onWorker;
};

// Each partition size starts where the previous one ends. A size P on the
// calling thread starts P samples in (its result is due as soon as its input
// block is complete); on the worker it starts 2P samples in, which gives the
// worker one block of time.
constexpr PlanEntry kPlan[] = {
    {64, 64, 7, false},
    {512, 512, 7, false},
    {2048, 4096, 6, true},
    {8192, 16384, INT_MAX, true},
};

// The worker runs one job at a time, so a level has at most one job the
// worker still runs and one waiting to be posted.
constexpr int kSlotsPerLevel = 2;

// Entries of a worker level's spectrum ring beyond its partition count. While
// the worker is stuck in the job of block j, the calling thread can keep the
// spectra of blocks j+1 to j+kSpareSpectra in the ring: the entries they
// replace lie outside the job's window.
constexpr int kSpareSpectra = 2;

constexpr int64_t kNoBlock = INT64_MIN;

size_t NextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int PaddedBins(int size)
{
    return (size + 1 + 7) & ~7;
}

} // namespace

struct PartitionedConvolver::Spectra {
    AlignedFloats data;
    int count = 0;
    int bins = 0;

    void Allocate(int partitions, int paddedBins)
    {
        data.Allocate(static_cast<size_t>(partitions) * 2 * paddedBins);
        count = partitions;
        bins = paddedBins;
    }
    float* Re(int k) { return data.data() + static_cast<size_t>(k) * 2 * bins; }
    float* Im(int k) { return Re(k) + bins; }
    const float* Re(int k) const { return data.data() + static_cast<size_t>(k) * 2 * bins; }
    const float* Im(int k) const { return Re(k) + bins; }
};

struct PartitionedConvolver::PartitionedResponse {
    struct Partitions {
        int size = 0; // P
        size_t offset = 0;
        int count = 0;
        bool onWorker = false;
        int bins = 0;
        Spectra spectra[kMaxChannels];
    };
    size_t length = 0;
    int channels = 0;
    AlignedFloats direct[kMaxChannels]; // reversed first samples of each channel
    std::vector<Partitions> levels;
};

struct PartitionedConvolver::JobSlot {
    std::atomic<int> state{kFree};
    // Written by the calling thread while the slot is free; the worker reads
    // it to choose a job also for a slot the calling thread is taking back
    // and posting again, so it is atomic (the state orders everything else).
    std::atomic<int64_t> block{0};
    int64_t zeroBefore = 0;
    int channels = 0;
    bool valid = false;
    // channels x 2P: the block and the one before it. Once the worker has
    // transformed a channel, the first P samples of its part hold its result.
    AlignedFloats data;
};

struct PartitionedConvolver::Level {
    int size = 0; // P
    size_t offset = 0;
    int count = 0; // partitions
    bool onWorker = false;
    int bins = 0;

    const Spectra* response[kMaxChannels] = {}; // in the shared partitioned response

    // Calling thread.
    RealFft fft;
    AlignedFloats time; // 2P
    AlignedFloats sumRe, sumIm;
    Spectra history[kMaxChannels]; // spectra of past input blocks; on worker levels shared with the worker
    int historyPos = 0;            // head levels: entry of the newest block

    // Worker levels: the history holds block b in entry b % ring, and the tag
    // of an entry is the block whose spectrum it holds completely (kNoBlock
    // for none). A tag is stored, with release, after its spectrum.
    int ring = 0; // count + kSpareSpectra
    std::unique_ptr<std::atomic<int64_t>[]> tags[kMaxChannels];
    Spectra scratch; // one spectrum the calling thread cannot keep in the ring
    JobSlot slots[kSlotsPerLevel];
    int pendingSlot = -1;

    // Worker thread only.
    RealFft workerFft;
    AlignedFloats workerTime, workerRe, workerIm;
};

PartitionedConvolver::PartitionedConvolver() = default;

PartitionedConvolver::~PartitionedConvolver()
{
    StopWorker();
}

void PartitionedConvolver::ClearResponse()
{
    StopWorker();
    mLevels.clear();
    mResponse.reset();
    for (int c = 0; c < kMaxChannels; ++c) {
        mFirHistory[c].Release();
        mHistory[c].Release();
        mAccumulator[c].Release();
    }
    mHistoryLength = mAccumulatorMask = 0;
    mLength = 0;
    mNumChannels = mResponseChannels = mActiveChannels = 0;
    mTime = mZeroBefore = 0;
}

std::shared_ptr<const PartitionedConvolver::PartitionedResponse>
PartitionedConvolver::Partition(const float* const* response, int responseChannels, size_t length)
{
    if (length > 0 && (!response || responseChannels < 1 || responseChannels > kMaxChannels))
        return nullptr;
    for (int c = 0; length > 0 && c < responseChannels; ++c)
        if (!response[c])
            return nullptr;
    try {
        auto partitioned = std::make_shared<PartitionedResponse>();
        partitioned->length = length;
        partitioned->channels = length > 0 ? responseChannels : 0;
        if (length == 0)
            return partitioned;
        for (int c = 0; c < responseChannels; ++c) {
            partitioned->direct[c].Allocate(kDirectLength);
            const size_t n = std::min<size_t>(length, kDirectLength);
            for (size_t i = 0; i < n; ++i)
                partitioned->direct[c][kDirectLength - 1 - i] = response[c][i];
        }
        for (const PlanEntry& e : kPlan) {
            if (length <= e.offset)
                break;
            const size_t rest = (length - e.offset + e.size - 1) / e.size;
            PartitionedResponse::Partitions& l = partitioned->levels.emplace_back();
            l.size = e.size;
            l.offset = e.offset;
            l.count = static_cast<int>(std::min<size_t>(rest, static_cast<size_t>(e.maxCount)));
            l.onWorker = e.onWorker;
            l.bins = PaddedBins(e.size);
            const int P = l.size;
            RealFft fft;
            fft.Init(2 * P);
            AlignedFloats time;
            time.Allocate(2 * static_cast<size_t>(P));
            const float scale = 1.0f / static_cast<float>(2 * P);
            for (int c = 0; c < responseChannels; ++c) {
                l.spectra[c].Allocate(l.count, l.bins);
                for (int k = 0; k < l.count; ++k) {
                    time.Clear();
                    const size_t from = l.offset + static_cast<size_t>(k) * P;
                    const size_t n = std::min<size_t>(P, length - from);
                    for (size_t i = 0; i < n; ++i)
                        time[i] = response[c][from + i] * scale;
                    fft.Forward(time.data(), l.spectra[c].Re(k), l.spectra[c].Im(k));
                }
            }
        }
        return partitioned;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool PartitionedConvolver::SetResponse(const float* const* response, int responseChannels, size_t length,
                                       int numChannels)
{
    ClearResponse();
    if (length == 0)
        return true;
    if (numChannels < 1 || numChannels > kMaxChannels || (responseChannels != 1 && responseChannels != numChannels))
        return false;
    auto partitioned = Partition(response, responseChannels, length);
    return partitioned && SetResponse(std::move(partitioned), numChannels);
}

bool PartitionedConvolver::SetResponse(std::shared_ptr<const PartitionedResponse> response, int numChannels)
{
    ClearResponse();
    if (!response)
        return false;
    if (response->length == 0)
        return true;
    const int responseChannels = response->channels;
    if (numChannels < 1 || numChannels > kMaxChannels || (responseChannels != 1 && responseChannels != numChannels))
        return false;

    try {
        mNumChannels = numChannels;
        mResponseChannels = responseChannels;
        mLength = response->length;

        size_t historyLength = 4 * kDirectLength;
        int largest = kDirectLength;
        for (const PartitionedResponse::Partitions& p : response->levels) {
            auto level = std::make_unique<Level>();
            Level& l = *level;
            l.size = p.size;
            l.offset = p.offset;
            l.count = p.count;
            l.onWorker = p.onWorker;
            l.bins = p.bins;
            const int P = l.size;

            l.fft.Init(2 * P);
            l.time.Allocate(2 * static_cast<size_t>(P));
            l.sumRe.Allocate(l.bins);
            l.sumIm.Allocate(l.bins);
            for (int c = 0; c < responseChannels; ++c)
                l.response[c] = &p.spectra[c];
            l.ring = l.onWorker ? l.count + kSpareSpectra : l.count;
            for (int c = 0; c < numChannels; ++c) {
                l.history[c].Allocate(l.ring, l.bins);
                if (l.onWorker) {
                    l.tags[c] = std::make_unique<std::atomic<int64_t>[]>(l.ring);
                    for (int e = 0; e < l.ring; ++e)
                        l.tags[c][e].store(kNoBlock, std::memory_order_relaxed);
                }
            }
            if (l.onWorker) {
                l.scratch.Allocate(1, l.bins);
                for (JobSlot& s : l.slots)
                    s.data.Allocate(static_cast<size_t>(numChannels) * 2 * P);
                l.workerFft.Init(2 * P);
                l.workerTime.Allocate(2 * static_cast<size_t>(P));
                l.workerRe.Allocate(l.bins);
                l.workerIm.Allocate(l.bins);
                // The calling thread's late block b is due at (b + 2)P and
                // reads input back to (b - count)P.
                historyLength = std::max(historyLength, static_cast<size_t>(l.count + 2) * P);
            } else {
                historyLength = std::max(historyLength, static_cast<size_t>(2 * P));
            }
            largest = std::max(largest, P);
            mLevels.push_back(std::move(level));
        }

        // Every partition size is a multiple of kDirectLength, so chunks stay
        // contiguous in the input ring. Results reach at most `largest`
        // samples ahead of the output, so the accumulator needs no more.
        historyLength = (historyLength + kDirectLength - 1) / kDirectLength * kDirectLength;
        const size_t accumulatorLength = NextPowerOfTwo(static_cast<size_t>(largest));
        for (int c = 0; c < numChannels; ++c) {
            mFirHistory[c].Allocate(2 * kDirectLength);
            mHistory[c].Allocate(historyLength);
            mAccumulator[c].Allocate(accumulatorLength);
        }
        mHistoryLength = historyLength;
        mAccumulatorMask = accumulatorLength - 1;
        mResponse = std::move(response);
    } catch (const std::bad_alloc&) {
        ClearResponse();
        return false;
    }

    mActiveChannels = numChannels;
    Reset();
    StartWorker();
    return true;
}

void PartitionedConvolver::StartWorker()
{
    bool needed = false;
    for (const auto& l : mLevels)
        needed = needed || l->onWorker;
    if (!needed)
        return;
    mStop.store(false);
    mWakePending.store(false);
    try {
        mWorker = std::thread(&PartitionedConvolver::WorkerLoop, this);
    } catch (const std::system_error&) {
        // Without a worker the calling thread computes every tail block itself.
    }
}

void PartitionedConvolver::StopWorker()
{
    if (!mWorker.joinable())
        return;
    mStop.store(true);
    WakeWorker();
    mWorker.join();
}

void PartitionedConvolver::WakeWorker() noexcept
{
    // The flag keeps the semaphore at one pending release at most.
    if (!mWakePending.exchange(true))
        mWake.release();
}

int64_t PartitionedConvolver::GetWorkerCpuNanoseconds()
{
    return std::max<int64_t>(Platform::ThreadCpuNanoseconds(mWorker), 0);
}

void PartitionedConvolver::HoldWorkerForTesting(bool hold)
{
    mHold.store(hold);
    if (!hold && mWorker.joinable())
        WakeWorker();
}

void PartitionedConvolver::StallWorkerForTesting(Stall stall)
{
    mStall.store(stall);
}

void PartitionedConvolver::WorkerStall(Stall at)
{
    while (mStall.load() == at && !mStop.load())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

bool PartitionedConvolver::TakeBack(JobSlot& s) noexcept
{
    // The worker moves a slot only from kPosted to kRunning and from kRunning
    // to kDone or kFree, so this settles within three rounds.
    int state = s.state.load(std::memory_order_acquire);
    for (;;) {
        if (state == kPosted) {
            if (s.state.compare_exchange_weak(state, kFree, std::memory_order_acq_rel, std::memory_order_acquire))
                return false;
        } else if (state == kRunning) {
            if (s.state.compare_exchange_weak(state, kAbandoned, std::memory_order_acq_rel, std::memory_order_acquire))
                return false;
        } else {
            return state == kDone;
        }
    }
}

void PartitionedConvolver::Reset() noexcept
{
    if (mLength == 0)
        return;
    int largest = kDirectLength;
    // A convolver that has not run since its last reset holds zeros there
    // already; clearing them again would only make their pages resident.
    const bool written = mWritten;
    mWritten = false;
    for (int c = 0; written && c < mNumChannels; ++c) {
        mFirHistory[c].Clear();
        mAccumulator[c].Clear();
    }
    for (auto& level : mLevels) {
        Level& l = *level;
        largest = std::max(largest, l.size);
        if (!l.onWorker) {
            for (int c = 0; written && c < mNumChannels; ++c)
                l.history[c].data.Clear();
            l.historyPos = 0;
            continue;
        }
        for (JobSlot& s : l.slots)
            if (TakeBack(s))
                s.state.store(kFree, std::memory_order_release);
        l.pendingSlot = -1;
    }
    // Time only moves forward, so block indexes are never reused and nothing
    // from before the reset can be mistaken for new input.
    mTime = (mTime + largest - 1) / largest * largest;
    mZeroBefore = mTime;
}

void PartitionedConvolver::RestartAt(int channels) noexcept
{
    mActiveChannels = channels;
    Reset();
}

void PartitionedConvolver::Process(const float* const* in, float* const* out, int numChannels, int frames) noexcept
{
    if (frames <= 0 || numChannels <= 0)
        return;
    mWritten = true;
    const int n = std::min(numChannels, mNumChannels);
    for (int c = n; c < numChannels; ++c)
        if (in[c] != out[c])
            std::memmove(out[c], in[c], sizeof(float) * frames);
    if (n == 0)
        return;
    if (n != mActiveChannels)
        RestartAt(n);

    int pos = 0;
    while (pos < frames) {
        const int room = kDirectLength - static_cast<int>(mTime & (kDirectLength - 1));
        const int count = std::min(frames - pos, room);
        for (int c = 0; c < n; ++c)
            ProcessChunk(c, in[c] + pos, out[c] + pos, count);
        mTime += count;
        pos += count;
        if ((mTime & (kDirectLength - 1)) == 0)
            OnBoundary();
    }
}

void PartitionedConvolver::ProcessChunk(int channel, const float* in, float* out, int count) noexcept
{
    float* fir = mFirHistory[channel].data();
    std::memcpy(fir + kDirectLength - 1, in, sizeof(float) * count);
    // Chunks never cross a 64-sample boundary and the rings are multiples of
    // 64, so each chunk is contiguous in both rings.
    std::memcpy(mHistory[channel].data() + static_cast<size_t>(mTime) % mHistoryLength, in, sizeof(float) * count);

    alignas(16) float direct[kDirectLength];
    const int rc = mResponseChannels == 1 ? 0 : channel;
    simd::Fir64(fir, mResponse->direct[rc].data(), direct, count);

    float* acc = mAccumulator[channel].data() + (mTime & mAccumulatorMask);
    for (int i = 0; i < count; ++i) {
        out[i] = direct[i] + acc[i];
        acc[i] = 0.0f;
    }
    std::memmove(fir, fir + count, sizeof(float) * (kDirectLength - 1));
}

void PartitionedConvolver::OnBoundary() noexcept
{
    for (auto& level : mLevels) {
        Level& l = *level;
        if (mTime % l.size != 0)
            continue;
        const int64_t block = mTime / l.size - 1; // the block just completed
        if (l.onWorker) {
            CollectTail(l, block - 1);
            PostTail(l, block);
        } else {
            RunHeadLevel(l, block);
        }
    }
}

void PartitionedConvolver::ReadHistory(int channel, int64_t start, int count, float* dst) const noexcept
{
    int i = 0;
    if (start < mZeroBefore) {
        const int silent = static_cast<int>(std::min<int64_t>(count, mZeroBefore - start));
        std::memset(dst, 0, sizeof(float) * silent);
        i = silent;
    }
    const float* ring = mHistory[channel].data();
    while (i < count) {
        const size_t at = static_cast<size_t>(start + i) % mHistoryLength;
        const int run = static_cast<int>(std::min<size_t>(count - i, mHistoryLength - at));
        std::memcpy(dst + i, ring + at, sizeof(float) * run);
        i += run;
    }
}

void PartitionedConvolver::AddToAccumulator(int channel, int64_t start, const float* src, int count) noexcept
{
    float* ring = mAccumulator[channel].data();
    for (int i = 0; i < count; ++i)
        ring[static_cast<size_t>(start + i) & mAccumulatorMask] += src[i];
}

void PartitionedConvolver::RunHeadLevel(Level& l, int64_t block) noexcept
{
    const int P = l.size;
    l.historyPos = l.historyPos + 1 == l.count ? 0 : l.historyPos + 1;
    for (int c = 0; c < mActiveChannels; ++c) {
        Spectra& h = l.history[c];
        const Spectra& r = *l.response[mResponseChannels == 1 ? 0 : c];
        ReadHistory(c, (block - 1) * P, 2 * P, l.time.data());
        l.fft.Forward(l.time.data(), h.Re(l.historyPos), h.Im(l.historyPos));
        int at = l.historyPos;
        simd::ComplexMultiply(l.sumRe.data(), l.sumIm.data(), h.Re(at), h.Im(at), r.Re(0), r.Im(0), l.bins);
        for (int k = 1; k < l.count; ++k) {
            at = at == 0 ? l.count - 1 : at - 1;
            simd::ComplexMultiplyAdd(l.sumRe.data(), l.sumIm.data(), h.Re(at), h.Im(at), r.Re(k), r.Im(k), l.bins);
        }
        l.fft.Inverse(l.sumRe.data(), l.sumIm.data(), l.time.data());
        AddToAccumulator(c, mTime, l.time.data() + P, P);
    }
}

void PartitionedConvolver::CollectTail(Level& l, int64_t block) noexcept
{
    const int P = l.size;
    const int slotIndex = l.pendingSlot;
    l.pendingSlot = -1;
    if (slotIndex >= 0) {
        JobSlot& s = l.slots[slotIndex];
        if (TakeBack(s)) {
            const bool usable =
                s.valid && s.block.load(std::memory_order_relaxed) == block && s.channels == mActiveChannels;
            if (usable)
                for (int c = 0; c < mActiveChannels; ++c)
                    AddToAccumulator(c, mTime, s.data.data() + static_cast<size_t>(c) * 2 * P, P);
            s.state.store(kFree, std::memory_order_release);
            if (usable)
                return;
        }
    }
    if ((block + 1) * P <= mZeroBefore)
        return; // the block lies before the last reset: silence
    mLateBlocks.fetch_add(1, std::memory_order_relaxed);
    ComputeTailHere(l, block);
}

void PartitionedConvolver::PostTail(Level& l, int64_t block) noexcept
{
    if (!mWorker.joinable())
        return;
    const int P = l.size;
    for (int i = 0; i < kSlotsPerLevel; ++i) {
        JobSlot& s = l.slots[i];
        if (s.state.load(std::memory_order_acquire) != kFree)
            continue;
        s.block.store(block, std::memory_order_relaxed);
        s.zeroBefore = mZeroBefore;
        s.channels = mActiveChannels;
        s.valid = false;
        for (int c = 0; c < mActiveChannels; ++c)
            ReadHistory(c, (block - 1) * P, 2 * P, s.data.data() + static_cast<size_t>(c) * 2 * P);
        s.state.store(kPosted);
        l.pendingSlot = i;
        WakeWorker();
        return;
    }
    // Every slot is still with the worker: this block will be computed here.
}

void PartitionedConvolver::ComputeTailHere(Level& l, int64_t block) noexcept
{
    const int P = l.size;
    // Every job of the level is taken back; the worker may still run one,
    // whose slot stays kAbandoned until it is done. That job writes the
    // spectrum of its own block (tagged once complete) and reads the entries
    // of its window, blocks busy - count + 1 to busy.
    int64_t busy = kNoBlock;
    for (const JobSlot& s : l.slots)
        if (s.state.load(std::memory_order_acquire) == kAbandoned)
            busy = s.block.load(std::memory_order_relaxed);
    const int busyEntry = busy == kNoBlock ? -1 : static_cast<int>(busy % l.ring);

    for (int c = 0; c < mActiveChannels; ++c) {
        Spectra& h = l.history[c];
        std::atomic<int64_t>* tags = l.tags[c].get();
        const Spectra& r = *l.response[mResponseChannels == 1 ? 0 : c];
        bool any = false;
        for (int k = 0; k < l.count; ++k) {
            const int64_t b = block - k;
            if ((b + 1) * P <= mZeroBefore)
                break;
            const int at = static_cast<int>(b % l.ring);
            const float* re = h.Re(at);
            const float* im = h.Im(at);
            const int64_t held = tags[at].load(std::memory_order_acquire);
            if (held != b) {
                // The entry may be rewritten unless the running job writes it
                // or may still read the spectrum it holds.
                const bool keep = busyEntry < 0 || (at != busyEntry && (held > busy || held <= busy - l.count));
                float* dstRe = keep ? h.Re(at) : l.scratch.Re(0);
                float* dstIm = keep ? h.Im(at) : l.scratch.Im(0);
                ReadHistory(c, (b - 1) * P, 2 * P, l.time.data());
                l.fft.Forward(l.time.data(), dstRe, dstIm);
                if (keep)
                    tags[at].store(b, std::memory_order_release);
                re = dstRe;
                im = dstIm;
            }
            if (any)
                simd::ComplexMultiplyAdd(l.sumRe.data(), l.sumIm.data(), re, im, r.Re(k), r.Im(k), l.bins);
            else
                simd::ComplexMultiply(l.sumRe.data(), l.sumIm.data(), re, im, r.Re(k), r.Im(k), l.bins);
            any = true;
        }
        if (!any)
            continue;
        l.fft.Inverse(l.sumRe.data(), l.sumIm.data(), l.time.data());
        AddToAccumulator(c, mTime, l.time.data() + P, P);
    }
}

void PartitionedConvolver::WorkerLoop()
{
    Platform::RaiseCurrentThreadPriority();
    Platform::ScopedDenormalFlush flush;
    for (;;) {
        mWake.acquire();
        mWakePending.store(false);
        if (mStop.load())
            break;
        while (!mStop.load() && !mHold.load() && WorkerStep()) {
        }
    }
}

bool PartitionedConvolver::WorkerStep()
{
    // Earliest deadline first: the block whose result the output needs soonest.
    Level* bestLevel = nullptr;
    JobSlot* bestSlot = nullptr;
    int64_t bestDeadline = INT64_MAX;
    for (auto& level : mLevels) {
        if (!level->onWorker)
            continue;
        for (JobSlot& s : level->slots) {
            if (s.state.load(std::memory_order_acquire) != kPosted)
                continue;
            const int64_t deadline = (s.block.load(std::memory_order_relaxed) + 2) * level->size;
            if (deadline < bestDeadline) {
                bestDeadline = deadline;
                bestLevel = level.get();
                bestSlot = &s;
            }
        }
    }
    if (!bestSlot)
        return false;
    WorkerRun(*bestLevel, *bestSlot);
    return true;
}

void PartitionedConvolver::WorkerRun(Level& l, JobSlot& s)
{
    int expected = kPosted;
    if (!s.state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel))
        return; // taken back before the worker came to it
    WorkerStall(kStallBeforeSpectrum);

    const int P = l.size;
    const int64_t block = s.block.load(std::memory_order_relaxed);
    const int at = static_cast<int>(block % l.ring);
    // The spectrum is kept also when the job is abandoned, since the blocks
    // that follow need it.
    for (int c = 0; c < s.channels; ++c) {
        l.workerFft.Forward(s.data.data() + static_cast<size_t>(c) * 2 * P, l.history[c].Re(at), l.history[c].Im(at));
        l.tags[c][at].store(block, std::memory_order_release);
    }
    WorkerStall(kStallAfterSpectrum);

    bool valid = true;
    for (int c = 0; c < s.channels && valid; ++c) {
        if (s.state.load(std::memory_order_acquire) == kAbandoned)
            break;
        const Spectra& h = l.history[c];
        const Spectra& r = *l.response[mResponseChannels == 1 ? 0 : c];
        bool any = false;
        for (int k = 0; k < l.count; ++k) {
            const int64_t b = block - k;
            if ((b + 1) * P <= s.zeroBefore)
                break;
            const int e = static_cast<int>(b % l.ring);
            if (l.tags[c][e].load(std::memory_order_acquire) != b) {
                valid = false; // a block never reached the ring; the calling thread takes over
                break;
            }
            if (any)
                simd::ComplexMultiplyAdd(l.workerRe.data(), l.workerIm.data(), h.Re(e), h.Im(e), r.Re(k), r.Im(k),
                                         l.bins);
            else
                simd::ComplexMultiply(l.workerRe.data(), l.workerIm.data(), h.Re(e), h.Im(e), r.Re(k), r.Im(k), l.bins);
            any = true;
        }
        float* dst = s.data.data() + static_cast<size_t>(c) * 2 * P;
        if (!valid)
            break;
        if (!any) {
            std::memset(dst, 0, sizeof(float) * P);
            continue;
        }
        l.workerFft.Inverse(l.workerRe.data(), l.workerIm.data(), l.workerTime.data());
        std::memcpy(dst, l.workerTime.data() + P, sizeof(float) * P);
    }
    s.valid = valid;
    expected = kRunning;
    if (!s.state.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel))
        s.state.store(kFree, std::memory_order_release);
}

} // namespace Norvane::dsp

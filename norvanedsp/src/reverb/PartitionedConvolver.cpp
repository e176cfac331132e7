#include "reverb/PartitionedConvolver.h"

#include "platform/Platform.h"
#include "reverb/SimdKernels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

namespace Norvane::dsp {

namespace {

enum SlotState : int {
    kFree,      // owned by the calling thread
    kPosted,    // owned by the worker until it is done
    kDone,      // result ready; owned by the calling thread again
    kAbandoned, // the calling thread computed the block itself; the worker frees the slot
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

constexpr int kSlotsPerLevel = 4;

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
    int64_t block = 0;
    int64_t zeroBefore = 0;
    int channels = 0;
    bool valid = false;
    AlignedFloats input;  // channels x 2P: the block and the one before it
    AlignedFloats output; // channels x P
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
    Spectra history[kMaxChannels];           // spectra of past input blocks
    std::vector<int64_t> tags[kMaxChannels]; // block index of each history entry (worker levels)
    int historyPos = 0;                      // head levels: entry of the newest block

    // Worker levels.
    JobSlot slots[kSlotsPerLevel];
    int pendingSlot = -1;

    // Worker thread only.
    RealFft workerFft;
    AlignedFloats workerTime, workerRe, workerIm;
    Spectra workerHistory[kMaxChannels];
    std::vector<int64_t> workerTags[kMaxChannels];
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
    mHistoryMask = mAccumulatorMask = 0;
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
            for (int c = 0; c < numChannels; ++c) {
                l.history[c].Allocate(l.count, l.bins);
                if (l.onWorker) {
                    l.tags[c].assign(l.count, INT64_MIN);
                    l.workerHistory[c].Allocate(l.count, l.bins);
                    l.workerTags[c].assign(l.count, INT64_MIN);
                }
            }
            if (l.onWorker) {
                for (JobSlot& s : l.slots) {
                    s.input.Allocate(static_cast<size_t>(numChannels) * 2 * P);
                    s.output.Allocate(static_cast<size_t>(numChannels) * P);
                }
                l.workerFft.Init(2 * P);
                l.workerTime.Allocate(2 * static_cast<size_t>(P));
                l.workerRe.Allocate(l.bins);
                l.workerIm.Allocate(l.bins);
                historyLength = std::max(historyLength, static_cast<size_t>(l.count + 3) * P);
            } else {
                historyLength = std::max(historyLength, static_cast<size_t>(2 * P));
            }
            largest = std::max(largest, P);
            mLevels.push_back(std::move(level));
        }

        historyLength = NextPowerOfTwo(historyLength);
        const size_t accumulatorLength = NextPowerOfTwo(2 * static_cast<size_t>(largest));
        for (int c = 0; c < numChannels; ++c) {
            mFirHistory[c].Allocate(2 * kDirectLength);
            mHistory[c].Allocate(historyLength);
            mAccumulator[c].Allocate(accumulatorLength);
        }
        mHistoryMask = historyLength - 1;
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

void PartitionedConvolver::Reset() noexcept
{
    if (mLength == 0)
        return;
    int largest = kDirectLength;
    for (int c = 0; c < mNumChannels; ++c) {
        mFirHistory[c].Clear();
        mAccumulator[c].Clear();
    }
    for (auto& level : mLevels) {
        Level& l = *level;
        largest = std::max(largest, l.size);
        if (!l.onWorker) {
            for (int c = 0; c < mNumChannels; ++c)
                l.history[c].data.Clear();
            l.historyPos = 0;
            continue;
        }
        for (JobSlot& s : l.slots) {
            int state = s.state.load(std::memory_order_acquire);
            if (state == kPosted && s.state.compare_exchange_strong(state, kAbandoned, std::memory_order_acq_rel,
                                                                    std::memory_order_acquire))
                continue;
            if (state == kDone)
                s.state.store(kFree, std::memory_order_release);
        }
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
    std::memcpy(mHistory[channel].data() + (mTime & mHistoryMask), in, sizeof(float) * count);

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
    const size_t ringSize = mHistoryMask + 1;
    while (i < count) {
        const size_t at = static_cast<size_t>(start + i) & mHistoryMask;
        const int run = static_cast<int>(std::min<size_t>(count - i, ringSize - at));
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
    if ((block + 1) * P <= mZeroBefore)
        return; // the block lies before the last reset: silence

    if (slotIndex >= 0) {
        JobSlot& s = l.slots[slotIndex];
        int state = s.state.load(std::memory_order_acquire);
        if (state == kPosted &&
            s.state.compare_exchange_strong(state, kAbandoned, std::memory_order_acq_rel, std::memory_order_acquire))
            state = kAbandoned;
        if (state == kDone) {
            const bool usable = s.valid && s.block == block && s.channels == mActiveChannels;
            if (usable)
                for (int c = 0; c < mActiveChannels; ++c)
                    AddToAccumulator(c, mTime, s.output.data() + static_cast<size_t>(c) * P, P);
            s.state.store(kFree, std::memory_order_release);
            if (usable)
                return;
        }
    }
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
        s.block = block;
        s.zeroBefore = mZeroBefore;
        s.channels = mActiveChannels;
        s.valid = false;
        for (int c = 0; c < mActiveChannels; ++c)
            ReadHistory(c, (block - 1) * P, 2 * P, s.input.data() + static_cast<size_t>(c) * 2 * P);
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
    for (int c = 0; c < mActiveChannels; ++c) {
        Spectra& h = l.history[c];
        const Spectra& r = *l.response[mResponseChannels == 1 ? 0 : c];
        std::vector<int64_t>& tags = l.tags[c];
        bool any = false;
        for (int k = 0; k < l.count; ++k) {
            const int64_t b = block - k;
            if ((b + 1) * P <= mZeroBefore)
                break;
            const int at = static_cast<int>(b % l.count);
            if (tags[at] != b) {
                ReadHistory(c, (b - 1) * P, 2 * P, l.time.data());
                l.fft.Forward(l.time.data(), h.Re(at), h.Im(at));
                tags[at] = b;
            }
            if (any)
                simd::ComplexMultiplyAdd(l.sumRe.data(), l.sumIm.data(), h.Re(at), h.Im(at), r.Re(k), r.Im(k), l.bins);
            else
                simd::ComplexMultiply(l.sumRe.data(), l.sumIm.data(), h.Re(at), h.Im(at), r.Re(k), r.Im(k), l.bins);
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
            const int state = s.state.load(std::memory_order_acquire);
            if (state != kPosted && state != kAbandoned)
                continue;
            const int64_t deadline = (s.block + 2) * level->size;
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
    const int P = l.size;
    const int64_t block = s.block;
    const int at = static_cast<int>(block % l.count);
    // The spectrum of every block is kept, also for abandoned blocks, since the
    // blocks that follow need it.
    for (int c = 0; c < s.channels; ++c) {
        l.workerFft.Forward(s.input.data() + static_cast<size_t>(c) * 2 * P, l.workerHistory[c].Re(at),
                            l.workerHistory[c].Im(at));
        l.workerTags[c][at] = block;
    }
    if (s.state.load(std::memory_order_acquire) == kAbandoned) {
        s.state.store(kFree, std::memory_order_release);
        return;
    }

    bool valid = true;
    for (int c = 0; c < s.channels && valid; ++c) {
        Spectra& h = l.workerHistory[c];
        const Spectra& r = *l.response[mResponseChannels == 1 ? 0 : c];
        bool any = false;
        for (int k = 0; k < l.count; ++k) {
            const int64_t b = block - k;
            if ((b + 1) * P <= s.zeroBefore)
                break;
            const int e = static_cast<int>(b % l.count);
            if (l.workerTags[c][e] != b) {
                valid = false; // a block never reached the worker; the calling thread takes over
                break;
            }
            if (any)
                simd::ComplexMultiplyAdd(l.workerRe.data(), l.workerIm.data(), h.Re(e), h.Im(e), r.Re(k), r.Im(k),
                                         l.bins);
            else
                simd::ComplexMultiply(l.workerRe.data(), l.workerIm.data(), h.Re(e), h.Im(e), r.Re(k), r.Im(k), l.bins);
            any = true;
        }
        float* dst = s.output.data() + static_cast<size_t>(c) * P;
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
    int expected = kPosted;
    if (!s.state.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel))
        s.state.store(kFree, std::memory_order_release);
}

} // namespace Norvane::dsp

// The render: pending work at block start, the change fetch, noise, the time
// loop over voices and partial voices, the oscillator spans and the output
// copy from the mix ring. Also the worker's storage step (tables, routing).
#include "CTyndalWorker.h"

#include "TyndalMath.h"
#include "TyndalPitch.h"
#include "TyndalRoutes.h"
#include "TyndalFactoryBank.h"
#include "TyndalTimbreLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Tyndal {

namespace {

using ActiveList = TyndalList<TyndalVoice, kVoiceSlotActive>;
using PartialList = TyndalList<TyndalPartialVoice, 0>;

// Until the arpeggio clock exists the time loop is cut at a fixed grid of the
// ring, so that the cuts do not depend on the host's block sizes.
constexpr int kClockStep = 64;
constexpr int32_t kTransitionLength = 1000;

// 1/k for the span lengths of one clock step, the same quotients as the
// division (made once, at compile time): a span needs one, and a division
// costs more than the rest of a short span's set-up.
struct SpanReciprocals {
    // Entry 0 stays 0 and is not handed out, because SpanReciprocal answers for 1 to 64 from the
    // table and divides for the rest. Render cuts its steps at 64 samples, so the spans of the
    // voices stay inside the table.
    float v[kClockStep + 1] = {};
    constexpr SpanReciprocals()
    {
        for (int k = 1; k <= kClockStep; ++k)
            v[k] = 1.0f / static_cast<float>(k);
    }
};
constexpr SpanReciprocals kSpanReciprocals;

inline float SpanReciprocal(int32_t k)
{
    return k >= 1 && k <= kClockStep ? kSpanReciprocals.v[k] : 1.0f / static_cast<float>(k);
}

// Follows the test of a flag and comes before the data the flag announces is read. TableHandOver
// also uses it to keep its last store behind the others.
void Fence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The shared table records hold plain bytes and pointers, so these four helpers reach them through
// atomic_ref. A plain access beside another thread's write would be a data race.
uint8_t LoadByte(const uint8_t& b)
{
    return std::atomic_ref<const uint8_t>(b).load(std::memory_order_seq_cst);
}

void StoreByte(uint8_t& b, uint8_t v)
{
    std::atomic_ref<uint8_t>(b).store(v, std::memory_order_seq_cst);
}

template <typename T>
T* LoadPointer(T* const& p)
{
    return std::atomic_ref<T* const>(p).load(std::memory_order_seq_cst);
}

template <typename T>
void StorePointer(T*& p, T* v)
{
    std::atomic_ref<T*>(p).store(v, std::memory_order_seq_cst);
}

// Samples to an event; a countdown that came out 0 or negative counts as one
// sample, so that no span is ever empty.
inline int32_t Due(int32_t countdown)
{
    return countdown < 1 ? 1 : countdown;
}

// Moves the value along its straight line by k samples, then lets Event choose what comes next
// once the countdown has run out. An idle smoother, or one with no event ahead, is left alone. The
// caller keeps k no longer than the countdown, or the line would overshoot.
void AdvanceSmoother(TyndalSmoother& s, int32_t k)
{
    if (!s.active || s.countdown == kNever)
        return;
    s.value += s.increment * static_cast<float>(k);
    s.countdown -= k;
    if (s.countdown <= 0)
        s.Event();
}

// The negated test turns NaN as well as negative increments into 0. The upper bound is half the
// table: with a length of 2048 an increment of 1500 becomes 1024.
float ClampIncrement(float increment, float length)
{
    if (!(increment > 0.0f))
        return 0.0f;
    return increment < 0.5f * length ? increment : 0.5f * length;
}

// Value of a smoother or envelope after k samples without an event.
inline float After(float value, float increment, int32_t k, int32_t countdown)
{
    return countdown == kNever ? value : value + increment * static_cast<float>(k);
}

} // namespace

// One pass of the storage thread; the result says whether to come back soon. It deletes the timbre
// the render has finished with, runs at most one save and one load job, then builds tables and
// routes. The early returns matter: a loaded timbre still waiting for the render holds back
// further jobs and builds, and so does a build mutex held elsewhere.
bool CTyndalWorker::StorageStep()
{
    if (!mReady.load())
        return false;
    bool work = false;
    // Once per process: the shipped factory entries the data folder lacks.
    InstallFactoryBankOnce();
    // A loaded timbre the render has made the sounding one goes; until the
    // render has taken it no other job starts.
    delete mAppliedTimbre.exchange(nullptr);
    if (mLoadedTimbre.load() != nullptr)
        return true;
    JobArguments args{};
    bool run = false;
    if (TakeJob(true, &args, &run)) {
        work = true;
        if (run)
            RunSaveJob(args);
    }
    if (TakeJob(false, &args, &run)) {
        work = true;
        if (run)
            RunLoadJob(args);
    }
    // Offline the render thread builds; while it does, try again soon.
    if (mSynchronous.load())
        return work;
    std::unique_lock<std::mutex> lock(mBuildMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return true;
    // The handover names the partial records and the two flags that the render polls, so one
    // builder call can serve both this thread and FinishPreparation.
    TyndalTableHandover h;
    h.partials = mPartialTables;
    h.tablesFlag = &mTablesFlag;
    h.pendingWork = &mPendingWork;
    work |= mWaveTables.BuildWaveTables(mOverall, mTimbre, h);
    work |= mRoutingSets.BuildRoutingSet(mTimbre, mRoutingFlag, mPendingWork);
    return work;
}

// Called ahead of the render of a block. Voices are dealt with before FinishPreparation, because a
// newly loaded timbre has to be in place before tables are built from it. Offline the missing
// tables are built here on the calling thread, so that the result does not depend on how fast the
// worker is.
void CTyndalWorker::BeginBlock(bool offline)
{
    mSynchronous.store(offline);
    // A storage job that finished flashes the entry lamps: the processor
    // collects the changes that start it.
    if (mFlashPending.load())
        paramsChanged = true;
    if (!mReady.load())
        return;
    PendingVoices();
    if (offline)
        FinishPreparation();
}

// Tells whether a waiting table has to be blended in by the render instead of being swapped at
// once. That holds when a blend has already begun, or when a current table exists and the partial
// is sounding. A first table, or one for a silent partial, needs no blend.
bool CTyndalWorker::CrossfadeDue() const
{
    for (int p = 0; p < kPartials; ++p) {
        const TyndalPartialTables& t = mPartialTables[p];
        if (LoadByte(t.tablesPending) == 0)
            continue;
        if (mTransitionSamples[p] > 0)
            return true;
        const WaveSet* pending = LoadPointer(t.pending);
        const WaveSet* current = LoadByte(t.carrierPending) != 0 ? t.carrier : t.modulator;
        if (pending != nullptr && current != nullptr && PartialHasVoice(p))
            return true;
    }
    return false;
}

// Builds and installs on the calling thread until nothing is left to do or a cross-fade is due.
// The change word is only read here, not cleared, so FetchChanges still sees the same bits and
// applies the rest of the edit.
void CTyndalWorker::FinishPreparation()
{
    // The worker may be in the middle of a set: it finishes it first.
    std::lock_guard<std::mutex> lock(mBuildMutex);
    // What edits since the last block ask for; the render's fetch asks again
    // at the block start, which finds it done.
    const uint32_t asked = mRenderChanges.load();
    if (asked & 0x20000)
        mWaveTables.Request();
    if (asked & 0x40000)
        mRoutingSets.Request();
    TyndalTableHandover h;
    h.partials = mPartialTables;
    h.tablesFlag = &mTablesFlag;
    h.pendingWork = &mPendingWork;
    // Each round hands over what the last built and builds the next set: a
    // carrier and a modulator set per partial, then the routes. A table for a
    // partial that sounds is left to the render, which cross-fades it in over
    // its next 1000 samples; the sets after it follow at later blocks.
    constexpr int kRounds = 4 * 2 * kPartials + 8;
    // The count bounds the loop, so a steady stream of edits cannot hold the caller here for ever.
    for (int round = 0; round < kRounds; ++round) {
        if (mTablesFlag.load()) {
            // The test comes before the flag is cleared. When a cross-fade is due the loop leaves
            // with the flag still set, and that is how the next PendingWork finds the table.
            if (CrossfadeDue())
                break;
            mTablesFlag.store(false);
            Fence();
            for (int p = 0; p < kPartials; ++p)
                TableHandOver(p, 0);
        }
        if (mRoutingFlag.exchange(false)) {
            Fence();
            InstallRoutingSet();
        }
        // The second call uses |= and not ||, so the routes are built even in a round that also
        // built a wave table.
        bool built = mWaveTables.BuildWaveTables(mOverall, mTimbre, h);
        built |= mRoutingSets.BuildRoutingSet(mTimbre, mRoutingFlag, mPendingWork);
        if (!built && !mTablesFlag.load() && !mRoutingFlag.load())
            break;
    }
}

// Takes the build mutex first, so no build is running while the sets are released. The exchanges
// leave null behind, which means a second call deletes nothing twice; deleting null does nothing.
void CTyndalWorker::DetachCleanup()
{
    std::lock_guard<std::mutex> lock(mBuildMutex);
    delete mLoadedTimbre.exchange(nullptr);
    delete mAppliedTimbre.exchange(nullptr);
    mWaveTables.ReleaseAllWaveSets(mPartialTables);
    mRoutingSets.ReleaseAllRoutingSets();
    TimbreFile::DropFolderCache();
}

// Ready means that each partial has both its carrier and its modulator set, that no set is waiting
// to be handed over, and that a routing set is installed.
bool CTyndalWorker::TablesReady() const
{
    for (int p = 0; p < kPartials; ++p) {
        const TyndalPartialTables& t = mPartialTables[p];
        if (LoadPointer(t.carrier) == nullptr || LoadPointer(t.modulator) == nullptr ||
            LoadByte(t.tablesPending) != 0)
            return false;
    }
    return mRoutingSets.current != nullptr;
}

// Looks only at the partial voices still sounding. Those moved to a voice's finished list do not
// count, so a table for them can be swapped without a blend.
bool CTyndalWorker::PartialHasVoice(int partial) const
{
    for (TyndalVoice* v = mActiveVoices.head; v != nullptr; v = ActiveList::Next(v))
        for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv))
            if (pv->partial == partial)
                return true;
    return false;
}

// Gives partial p its waiting set in one of three ways: installed directly when there was none,
// swapped when the partial is silent or its blend is complete, or otherwise blended for another
// `frames` samples. FinishPreparation passes 0 frames, which is right because it calls this only
// when no blend is due.
void CTyndalWorker::TableHandOver(int p, int frames)
{
    TyndalPartialTables& t = mPartialTables[p];
    mCrossfading[p] = false;
    if (LoadByte(t.tablesPending) == 0)
        return;
    WaveSet* pending = LoadPointer(t.pending);
    const bool carrierKind = LoadByte(t.carrierPending) != 0;
    // Ends a handover. tablesPending is cleared last, behind a fence, because the other fields
    // count as settled once it reads 0. Cleared earlier, it would let a reader find the old
    // pending pointer or a half-reset transition.
    auto finish = [&]() {
        StorePointer(t.pending, static_cast<WaveSet*>(nullptr));
        StoreByte(t.carrierPending, 0);
        StoreByte(t.modulatorPending, 0);
        t.transition = 0.0f;
        mTransitionSamples[p] = 0;
        Fence();
        StoreByte(t.tablesPending, 0);
        Fence();
    };
    if (pending == nullptr) {
        finish();
        return;
    }
    // References, so that the code below writes the carrier or the modulator slot of the record
    // without a copy of itself for each kind.
    WaveSet*& current = carrierKind ? t.carrier : t.modulator;
    TyndalTableGeometry& geometry = carrierKind ? t.carrierGeom : t.modulatorGeom;
    if (current == nullptr) {
        StorePointer(current, pending);
        geometry.From(*pending);
        finish();
        return;
    }
    // The old set is parked in `previous` rather than deleted here, which keeps the freeing of
    // memory out of this step. The geometry changes together with the pointer, and PartialStep
    // rescales the phases when it sees the new length.
    auto swap = [&]() {
        WaveSet* old = current;
        StorePointer(current, pending);
        geometry.From(*pending);
        StorePointer(t.previous, old);
        finish();
    };
    // The block in which the count reaches 1000 still plays its blend, and the swap waits for the
    // next one. With blocks of 256 the count runs 256, 512, 768, 1000, and the fifth block swaps.
    if (mTransitionSamples[p] >= kTransitionLength) {
        swap();
        return;
    }
    if (mTransitionSamples[p] == 0 && !PartialHasVoice(p)) {
        swap();
        return;
    }
    // A cross-fade of exactly 1000 samples, whatever the block sizes.
    mCrossfading[p] = true;
    int32_t done = mTransitionSamples[p];
    for (int n = 0; n < frames; ++n) {
        if (done < kTransitionLength)
            ++done;
        mTransitionRing[n] = static_cast<float>(done) / static_cast<float>(kTransitionLength);
    }
    mTransitionSamples[p] = done;
    t.transition = static_cast<float>(done) / static_cast<float>(kTransitionLength);
    // PendingWork cleared both flags on its way here. Raising them again brings the next block
    // back to this partial; without that the blend would stop part-way.
    mTablesFlag.store(true);
    mPendingWork.store(true);
}

// Makes the waiting routing set current and asks for a new value of whatever the old or the new
// routes reach. The old masks are needed too: a destination that has just lost its route must fall
// back to its unrouted value, and no new mask mentions it. The old set is given back only after
// its masks have been read.
void CTyndalWorker::InstallRoutingSet()
{
    RoutingSet* next = mRoutingSets.TakePending();
    if (next == nullptr)
        return;
    RoutingSet* old = mRoutingSets.current;
    mRoutingSets.current = next;
    uint32_t bits = 0;
    for (const RoutingSet* s : {static_cast<const RoutingSet*>(old), static_cast<const RoutingSet*>(next)}) {
        if (s == nullptr)
            continue;
        bits |= s->globalMask;
        for (uint32_t m : s->partialMasks)
            bits |= m;
        for (uint32_t m : s->sourceMasks)
            bits |= m;
    }
    mRoutingSets.GiveBack(old);
    mRenderChanges.fetch_or((bits & 0x6007F) | 0x80 | 0x100 | 0x200 | 0x2);
}

// Carries out requests that change which voices exist: a loaded timbre, kill all, release all. A
// kill comes before a release, so the release finds no voices left to work on. It runs from
// BeginBlock and again from PendingWork, which catches a request made in between.
void CTyndalWorker::PendingVoices()
{
    ApplyLoadedTimbre();
    if (mKillAll.exchange(false)) {
        Fence();
        // Starts from the head each time, so the loop ends only because FreeVoice takes the voice
        // off the active list.
        while (mActiveVoices.head != nullptr)
            FreeVoice(mActiveVoices.head);
    }
    if (mReleaseAll.exchange(false)) {
        Fence();
        for (TyndalVoice* v = mActiveVoices.head; v != nullptr;) {
            TyndalVoice* next = ActiveList::Next(v);
            // Limited to voices that play the worker's own timbre record. With forcedRelease set,
            // PartialStep ignores parameter and route changes, so the voice fades out with the
            // settings it had.
            if (v->timbre == &mTimbre) {
                v->stale = true;
                ReleaseVoice(v, true);
                for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv))
                    pv->forcedRelease = true;
            }
            v = next;
        }
    }
}

// Runs before FetchChanges in a block. InstallRoutingSet adds bits to the change word, and in this
// order they are picked up in the same block.
void CTyndalWorker::PendingWork(int frames)
{
    PendingVoices();
    if (mTablesFlag.exchange(false)) {
        Fence();
        for (int p = 0; p < kPartials; ++p)
            TableHandOver(p, frames);
    }
    if (mRoutingFlag.exchange(false)) {
        Fence();
        InstallRoutingSet();
    }
}

// Collects what changed since the last block and sorts it into mRenderBits, mPartialBits and
// mModulationBits for the voices to read. The flags of the overall, timbre and partial headers are
// looked at only when the change word is something other than 0 or 1. An edit that sets a header
// flag alone therefore waits until the word is raised as well.
void CTyndalWorker::FetchChanges()
{
    const uint32_t word = mRenderChanges.exchange(0);
    mRenderBits = 0;
    // Bit 0 says only that a fetch has been done, as the fetch_or further down sets it. A word of
    // 1 is thus as quiet as 0.
    if (word == 0 || word == 1) {
        for (uint32_t& b : mPartialBits)
            b = 0;
    } else {
        // Overall and timbre changes reach each partial, while a partial's own flags stay with it.
        // If the timbre sets 0x80 and partial 1 sets 0x400, partial 1 gets 0x480 and the others
        // get 0x80.
        uint32_t u = word & ~1u;
        if (mOverall != nullptr)
            u |= mOverall->header.flags.exchange(0);
        u |= mTimbre.header.flags.exchange(0);
        for (int p = 0; p < kPartials; ++p)
            mPartialBits[p] = u | mTimbre.partials[p].header.flags.exchange(0);
        mRenderChanges.fetch_or(1);
        mRenderBits = u;
        if ((u & 0x4) && mOverall != nullptr) {
            // The overall noise at the overall pan, the timbre's at the timbre's
            // pan and volume, both under the overall volume.
            const auto& o = mOverall->derived;
            const auto& t = mTimbre.derived;
            const float own = o.pan + 0.5f;
            const float timbre = o.pan + t.pan + 0.5f;
            const double left = (PanLeft(own) * o.noiseGain + PanLeft(timbre) * t.noiseGain * t.gain) * o.gain;
            const double right = (PanRight(own) * o.noiseGain + PanRight(timbre) * t.noiseGain * t.gain) * o.gain;
            mNoise[0].gain.SetTarget(static_cast<float>(left));
            mNoise[1].gain.SetTarget(static_cast<float>(right));
        }
        // The intonation follows its settings (cheap enough for every fetch).
        if (mOverall != nullptr)
            mIntonation = QuantisedIntonation(*mOverall, mTimbre);
        // A changed tuning or stretch takes the voice's key pitch straight to its new value and
        // ends a portamento that was under way, since its end point is out of date. VoiceStep sees
        // the same bit and has the partials follow.
        if (u & 0x8) {
            for (TyndalVoice* v = mActiveVoices.head; v != nullptr; v = ActiveList::Next(v))
                if (mOverall != nullptr) {
                    v->keyTarget = v->pitch = KeyPitch(v->note, *mOverall, mTimbre);
                    v->portamento.active = false;
                    v->portamento.countdown = kNever;
                }
        }
        // These calls only ask. The sets are built in StorageStep or FinishPreparation and arrive
        // through PendingWork in some later block.
        if (u & 0x20000)
            mWaveTables.Request();
        if (u & 0x40000)
            mRoutingSets.Request();
        if (u & 0x20)
            UpdateSustain();
        if ((u & 0x40) && mOverall != nullptr) {
            mCaptureMode = mOverall->derived.captureMode;
            captureReady = mCaptureMode != 0 || mOverall->derived.envelopeCapture;
            // Switching the envelope capture either way clears the stored values, so the screen
            // does not show those of an earlier note.
            if (mEnvelopeCaptureOn != mOverall->derived.envelopeCapture) {
                mEnvelopeCaptureOn = mOverall->derived.envelopeCapture;
                for (auto& entry : mEnvelopeCapture)
                    for (float& x : entry)
                        StoreValue(x, 0.0f);
                mEnvelopeReady = false;
            }
        }
    }
    // Controllers that moved: the destinations their routes reach.
    const uint64_t sources = mSourceChanges.exchange(0);
    mModulationBits = mModulationChanges.exchange(0);
    if (sources != 0 && mRoutingSets.current != nullptr) {
        for (int s = 0; s < kSourceCount; ++s)
            if (sources & (uint64_t{1} << s))
                mModulationBits |= mRoutingSets.current->sourceMasks[s];
    }
    if (mModulationBits & 0x20)
        UpdateSustain();
}

// Renders one block by way of the mix ring: pending work, changes, noise, then time steps over the
// voices, and last the copy out. Voices and noise add to the ring from mReadIndex on, so it has to
// be zero there when the block begins; the copy at the end restores that. The order of pending
// work before the fetch is part of the design.
void CTyndalWorker::Render(float* left, float* right, int frames)
{
    // A negative or empty block renders nothing.
    if (frames <= 0 || left == nullptr || right == nullptr)
        return;
    // A block longer than the ring would write over its own start, so it is answered with silence,
    // as is a worker that is not ready. Neither case moves mReadIndex.
    if (!mReady.load() || frames > kNoiseRingSize) {
        std::memset(left, 0, sizeof(float) * static_cast<size_t>(frames));
        std::memset(right, 0, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    mBlockStart = mReadIndex;
    mBlockFrames = frames;
    if (mPendingWork.exchange(false)) {
        Fence();
        PendingWork(frames);
    }
    FetchChanges();
    if (mEnvelopeCaptureOn)
        CaptureFinishedEnvelopes();
    if (mRestartNoise.exchange(false))
        RestartNoise();
    mNoise[0].AddTo(mRingLeft, mReadIndex, frames);
    mNoise[1].AddTo(mRingRight, mReadIndex, frames);

    // Repeat or arpeggio settings changed: held voices start, stop or take
    // the new rate, and so does the arpeggio.
    if (mRenderBits & 0x10) {
        for (TyndalVoice* v = mGroup.held.head; v != nullptr; v = TyndalList<TyndalVoice, kVoiceSlotHeld>::Next(v))
            ReevaluateRepeat(v);
        ReevaluateArpeggio();
    }

    int offset = mReadIndex;
    int remaining = frames;
    bool first = true;
    while (remaining > 0) {
        // Arpeggio steps at the start of a step, the steps cut at its clock.
        if (mGroup.arpRunning)
            ArpeggioStep();
        // Steps end on multiples of 64 in the ring. From offset 100 the first step has 28 samples
        // and stops at 128, whatever the size of the block.
        int n = kClockStep - offset % kClockStep;
        if (n > remaining)
            n = remaining;
        // Cuts the step at the next arpeggio trigger, so that ArpeggioStep is called on the exact
        // sample at the top of the loop.
        if (mGroup.arpRunning) {
            const int32_t t = mGroup.arpClock.SamplesToTrigger();
            if (t > 0 && t < n)
                n = t;
        }
        for (TyndalVoice* v = mActiveVoices.head; v != nullptr;) {
            // Read before VoiceStep, which frees a voice that has ended and would take the link
            // with it.
            TyndalVoice* next = ActiveList::Next(v);
            uint32_t bits = 0;
            // Change bits go out with the first step of the block only. The exchange empties the
            // voice's word, so a change is acted on once.
            if (first) {
                // The voice's own sources (velocity, release, key pressure)
                // reach what their routes reach.
                const uint32_t word = v->changeWord.exchange(0);
                const RoutingSet* set = mRoutingSets.current;
                if (set != nullptr) {
                    if (word & kVoiceVelocityChanged)
                        bits |= set->sourceMasks[kSourceVelocity];
                    if (word & kVoiceReleaseChanged)
                        bits |= set->sourceMasks[kSourceRelease];
                    if (word & kVoicePressureChanged)
                        bits |= set->sourceMasks[kSourcePolyPressure] | set->sourceMasks[kSourceTotalPressure];
                }
                bits |= mModulationBits;
            }
            VoiceStep(v, n, offset, bits);
            v = next;
        }
        // Later steps of this block must not apply the same changes again, so the bits are dropped
        // as soon as all voices have seen them.
        if (first) {
            mRenderBits = 0;
            for (uint32_t& b : mPartialBits)
                b = 0;
        }
        first = false;
        if (mGroup.arpRunning)
            mGroup.arpClock.Advance(n);
        // Wrapping with a mask relies on the ring size being a power of two.
        offset = (offset + n) & (kNoiseRingSize - 1);
        remaining -= n;
    }

    int pos = mReadIndex;
    int copied = 0;
    // At most two runs, since a block is no longer than the ring. With 10 samples left before its
    // end, a block of 64 is copied as 10 and 54. Each run is zeroed behind the copy, because the
    // next block to reach that place adds to what it finds.
    while (copied < frames) {
        int run = kNoiseRingSize - pos;
        if (run > frames - copied)
            run = frames - copied;
        std::memcpy(left + copied, mRingLeft + pos, sizeof(float) * static_cast<size_t>(run));
        std::memcpy(right + copied, mRingRight + pos, sizeof(float) * static_cast<size_t>(run));
        std::memset(mRingLeft + pos, 0, sizeof(float) * static_cast<size_t>(run));
        std::memset(mRingRight + pos, 0, sizeof(float) * static_cast<size_t>(run));
        copied += run;
        pos = (pos + run) & (kNoiseRingSize - 1);
    }
    mReadIndex = pos;
}

// True when rendering a block would give silence and change nothing but the read position, so that
// SkipBlock can stand in for it. Any new flag or change word that Render or BeginBlock acts on has
// to be tested here too, or the work would wait until something else wakes the engine.
bool CTyndalWorker::Resting() const
{
    if (!mReady.load())
        return true; // renders zeros and moves nothing
    if (mActiveVoices.head != nullptr || mGroup.arpRunning)
        return false;
    // Whatever the block start or the render would take up first.
    if (mPendingWork.load() || mTablesFlag.load() || mRoutingFlag.load() || mRestartNoise.load() ||
        mKillAll.load() || mReleaseAll.load() || mLoadedTimbre.load() != nullptr || mFlashPending.load())
        return false;
    // The same reading of the word as in FetchChanges, where 0 and 1 both mean quiet.
    const uint32_t word = mRenderChanges.load();
    if ((word != 0 && word != 1) || mSourceChanges.load() != 0 || mModulationChanges.load() != 0)
        return false;
    if (mCaptureMode != 0 || mEnvelopeCaptureOn)
        return false;
    // A noise floor draws from its generators whenever its gain is not a
    // steady 0.
    for (const TyndalNoise& noise : mNoise)
        if (noise.gain.Running() || noise.gain.value != 0.0f)
            return false;
    return true;
}

// Stands in for Render while Resting holds. It moves the read position on exactly as a rendered
// block would, so the grid of 64 and everything else cut by ring position falls where it would
// have fallen. The ring needs no clearing, since nothing was added to it.
void CTyndalWorker::SkipBlock(int frames, bool offline)
{
    mSynchronous.store(offline);
    if (frames <= 0 || !mReady.load() || frames > kNoiseRingSize)
        return;
    // The render's fetch of a quiet change word, then its read of the
    // (silent) ring.
    FetchChanges();
    mBlockStart = mReadIndex;
    mBlockFrames = frames;
    mReadIndex = (mReadIndex + frames) & (kNoiseRingSize - 1);
}

// In triggers per second. When synchronised the rate follows the host's tempo: a beat ratio of 4
// at 2 beats per second gives 8.
double CTyndalWorker::RepeatRate() const
{
    const auto& d = mTimbre.derived;
    return d.repArpSync ? static_cast<double>(d.beatRatio) * tempoBps : static_cast<double>(d.repeatRate);
}

bool CTyndalWorker::RepeatRateRouted() const
{
    return mRoutingSets.current != nullptr && mRoutingSets.current->global[kDestRepeatRate].count > 0;
}

// The rate for one voice, after the global routes. The voice's own velocity and pressure are among
// the sources, so two held keys can repeat at different rates. Without a route the plain rate is
// returned at once.
double CTyndalWorker::VoiceRepeatRate(const TyndalVoice* v) const
{
    const double rate = RepeatRate();
    if (!RepeatRateRouted())
        return rate;
    TyndalRoute routes[kModulators];
    const int n = RoutingSet::Routes(mRoutingSets.current->global[kDestRepeatRate], routes);
    TyndalRouteSources sources;
    for (int s = kSourceBend; s < kRouteSources; ++s)
        sources.values[s] = mSources[s];
    TakeVoiceSources(sources, *v);
    return EvaluateRoutes(routes, n, sources, static_cast<float>(rate), 50.0f, 50.0f, false);
}

// A rate of 0 still counts as wanted when a route reaches it, because the route may raise it while
// the key is held. Arpeggiate takes precedence: then the arpeggio triggers the voices, not their
// own clocks.
bool CTyndalWorker::RepeatWanted(double rate) const
{
    const auto& d = mTimbre.derived;
    return d.repeat && !d.arpeggiate && (rate > 0.0 || RepeatRateRouted());
}

// A trigger damps the sound and TriggerVoice starts it again 5 ms later, so the clock is set 5 ms
// ahead to put the new attack on the beat. At 48 samples per ms and rate 8 the phase begins at 5 *
// 48 * 8 = 1920; the trigger falls at 120 ms and the attack at 125 ms.
void CTyndalWorker::StartRepeat(TyndalVoice* v)
{
    const double rate = VoiceRepeatRate(v);
    v->restartDue = INT32_MAX;
    v->repeating = RepeatWanted(rate);
    v->repeatClock.Configure(rate, mRate.rateDouble);
    // The first trigger comes 5 ms of phase early, counted from note-on.
    v->repeatClock.phase = 5.0 * mRate.samplesPerMs * v->repeatClock.rate;
}

void CTyndalWorker::SetClockRate(TyndalRepeatClock& clock, double rate) const
{
    const bool wasStopped = clock.rate <= 0.0;
    clock.Configure(rate, mRate.rateDouble);
    // A rate that comes up from 0 triggers at once.
    if (wasStopped && clock.rate > 0.0)
        clock.phase = mRate.rateDouble;
}

// The arpeggio runs at the rate of its current voice, so when that is the voice whose rate moved,
// the arpeggio clock is changed along with it.
void CTyndalWorker::UpdateRepeatRate(TyndalVoice* v)
{
    SetClockRate(v->repeatClock, VoiceRepeatRate(v));
    if (mGroup.arpRunning && v == mGroup.arpCurrent)
        SetClockRate(mGroup.arpClock, v->repeatClock.rate);
}

// Brings a held voice in line with changed repeat settings. One that now repeats starts its clock
// as StartRepeat does, one already repeating takes only the new rate, and one that no longer
// repeats stops triggering.
void CTyndalWorker::ReevaluateRepeat(TyndalVoice* v)
{
    const double rate = VoiceRepeatRate(v);
    const bool wanted = RepeatWanted(rate);
    if (wanted && !v->repeating) {
        v->repeating = true;
        v->repeatClock.Configure(rate, mRate.rateDouble);
        v->repeatClock.phase = 5.0 * mRate.samplesPerMs * v->repeatClock.rate;
    } else if (wanted) {
        SetClockRate(v->repeatClock, rate);
    } else {
        // Restarts already scheduled still come, so no partial stays damped.
        v->repeating = false;
        v->repeatClock.Configure(rate, mRate.rateDouble);
    }
}

// Brings the arpeggio in line with changed settings while keys are held: stops it, passes it the
// new rate, or starts it. With no key held there is nothing to do, as the next note-on decides.
void CTyndalWorker::ReevaluateArpeggio()
{
    TyndalVoiceGroup& g = mGroup;
    if (g.held.count == 0)
        return;
    if (!mTimbre.derived.arpeggiate) {
        if (g.arpRunning) {
            StopArpeggio();
            g.arpCurrent = g.held.head;
        }
        return;
    }
    if (g.arpRunning) {
        if (g.arpCurrent != nullptr)
            SetClockRate(g.arpClock, g.arpCurrent->repeatClock.rate);
        return;
    }
    // Switched on while keys are held: the current key starts it and the
    // others are due in this pass; they sound on until their steps.
    TyndalVoice* first = g.current != nullptr && g.current->keyState == TyndalVoice::kHeld ? g.current : g.held.head;
    BeginArpeggioOn(first);
    // A stamp equal to arpStep means that the key has played in this pass. One less marks the
    // other keys as still due; without it a pass that does not repeat could end at once.
    for (TyndalVoice* v = g.held.head; v != nullptr; v = TyndalList<TyndalVoice, kVoiceSlotHeld>::Next(v))
        if (v != first)
            v->stamp = g.arpStep - 1;
}

// Starts a pass with `lead` as the key now playing. A lead that is not legato gets the 5 ms head
// start that makes up for the damping before a restart; a legato one is not damped and starts from
// phase 0. The step number rises only when there was no current voice.
void CTyndalWorker::BeginArpeggioOn(TyndalVoice* lead)
{
    TyndalVoiceGroup& g = mGroup;
    if (g.arpCurrent == nullptr)
        ++g.arpStep;
    g.arpCurrent = lead;
    lead->stamp = g.arpStep;
    g.arpClock.Configure(lead->repeatClock.rate, mRate.rateDouble);
    g.arpClock.phase = (lead->legato ? 0.0 : 5.0 * mRate.samplesPerMs) * g.arpClock.rate;
    g.arpRepeat = mTimbre.derived.repeat;
    g.arpState.down = false;
    std::fill(std::begin(g.arpPlayed), std::end(g.arpPlayed), false);
    // The mask keeps the index inside the 128 entries whatever the note number.
    g.arpPlayed[lead->note & 127] = true;
    // With rate routes it runs from 0 and steps once a route brings the rate up.
    g.arpRunning = g.arpClock.rate > 0.0 || RepeatRateRouted();
    if (lead->mono)
        g.arpMono = lead;
}

// Fills in the sources that belong to one voice. Channel and key pressure add up in the total,
// which stops at 1: pressures of 0.7 and 0.6 give 1.0, not 1.3.
void CTyndalWorker::TakeVoiceSources(TyndalRouteSources& sources, const TyndalVoice& v) const
{
    sources.voice = true;
    sources.values[kSourceVelocity] = v.velocity;
    sources.values[kSourceRelease] = v.releaseVelocity;
    sources.values[kSourcePolyPressure] = v.polyPressure;
    const float total = mSources[kSourceChannelPressure] + v.polyPressure;
    sources.values[kSourceTotalPressure] = total > 1.0f ? 1.0f : total;
}

// Also keeps restartDue at the earliest restart among the voice's partial voices, so VoiceStep has
// a single number to watch.
void CTyndalWorker::ScheduleRestart(TyndalVoice* v, TyndalPartialVoice* pv, int32_t at, int32_t kind)
{
    pv->restartAt = at;
    pv->restartKind = kind;
    if (at < v->restartDue)
        v->restartDue = at;
}

// Begins a retrigger by damping what sounds and putting the restarts on the voice's own sample
// clock. Nothing starts again here; RestartVoice does that when the clock gets there. At 48
// samples per ms a trigger at clock 1000 restarts at 1240.
void CTyndalWorker::TriggerVoice(TyndalVoice* v)
{
    // Sounding partials are damped within 3 ms; everything restarts 5 ms after the trigger.
    const int32_t at = v->clock + 5 * mRate.samplesPerMs;
    for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv)) {
        const TyndalEnvelope& env = pv->volumeEnvelope;
        if (env.delaySamples > 0 && env.stage != TyndalEnvelope::kDelay && env.stage != TyndalEnvelope::kDone) {
            // A delayed envelope: the note holds for the delay, then is damped.
            ScheduleRestart(v, pv, v->clock + env.delaySamples, TyndalPartialVoice::kReleaseHeld);
            continue;
        }
        pv->volumeEnvelope.QuickDamp();
        pv->indexEnvelope.QuickDamp();
        ScheduleRestart(v, pv, at, TyndalPartialVoice::kRestartPartial);
    }
    // Partial voices that have already ended have no level to damp, but they wait for the same
    // sample so that all of them attack together.
    for (TyndalPartialVoice* pv = v->finished.head; pv != nullptr; pv = PartialList::Next(pv))
        ScheduleRestart(v, pv, at, TyndalPartialVoice::kRestartFull);
    // Set even when no partial was scheduled for that time, since RestartVoice also hands over a
    // mono key and sends the arpeggio note-on.
    if (at < v->restartDue)
        v->restartDue = at;
}

// Carries out the restarts whose time has come and works out when the next is due. restartDue is
// taken down first and set at the end from `later`, so restarts of different partials can be
// pending side by side. VoiceStep calls this only while the key is held.
void CTyndalWorker::RestartVoice(TyndalVoice* v)
{
    v->restartDue = INT32_MAX;
    // Partial voices handed over by a mono arpeggio step take the new key as
    // they start again, not while they are damped.
    if (v->retarget) {
        v->retarget = false;
        HandOverTargets(v);
    }
    // The restarts that are due; the next one pending stays scheduled.
    int32_t later = INT32_MAX;
    // Consumes a restart when its time has come, by setting it back to INT32_MAX, which stands for
    // none. One still ahead stays and takes part in the search for the next due time.
    auto due = [&](TyndalPartialVoice* pv) {
        if (pv->restartAt == INT32_MAX)
            return false;
        if (pv->restartAt - v->clock > 0) {
            later = std::min(later, pv->restartAt);
            return false;
        }
        pv->restartAt = INT32_MAX;
        return true;
    };
    // Sounding ones: a partial restart (envelopes and frames begin again,
    // vibrato and tremolo run on), or an attack from the level reached.
    for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv)) {
        if (!due(pv))
            continue;
        if (pv->restartKind == TyndalPartialVoice::kRestartAttack) {
            pv->volumeEnvelope.AttackFromCurrent();
            pv->indexEnvelope.AttackFromCurrent();
            continue;
        }
        if (pv->restartKind == TyndalPartialVoice::kRestartFull) {
            StartPartialVoice(pv);
            continue;
        }
        // With a delay of 4800 samples at 48 per ms, this point comes 4800 after the trigger and
        // the new attack 240 later, at 5040.
        if (pv->restartKind == TyndalPartialVoice::kReleaseHeld) {
            // The delay has passed: damp now, and start again 5 ms later
            // without waiting for the delay once more.
            pv->volumeEnvelope.QuickDamp();
            pv->indexEnvelope.QuickDamp();
            pv->restartAt = v->clock + 5 * mRate.samplesPerMs;
            pv->restartKind = TyndalPartialVoice::kRestartUndelayed;
            later = std::min(later, pv->restartAt);
            continue;
        }
        ConfigureEnvelopes(pv, true, true);
        // ConfigureEnvelopes has just set the envelope from the settings, so the delay is taken
        // out after it and before Start. In the other order the delay would be waited again.
        if (pv->restartKind == TyndalPartialVoice::kRestartUndelayed)
            pv->volumeEnvelope.delaySamples = 0;
        pv->volumeEnvelope.Start();
        pv->indexEnvelope.Start();
        FrameStart(pv->frame, FrameContext(pv));
        PartialFrequencies(pv);
    }
    // A full restart of those that had finished.
    for (TyndalPartialVoice* pv = v->finished.head; pv != nullptr;) {
        // The link is read first, as the partial voice may move to the other list below.
        TyndalPartialVoice* next = PartialList::Next(pv);
        if (due(pv)) {
            const bool undelayed = pv->restartKind == TyndalPartialVoice::kRestartUndelayed ||
                                   pv->restartKind == TyndalPartialVoice::kReleaseHeld;
            v->finished.Remove(pv);
            v->partials.PushBack(pv);
            StartPartialVoice(pv);
            // StartPartialVoice has started the envelope with its delay, so the delay is removed
            // and the envelope started a second time. A partial that ended while waiting as
            // kReleaseHeld comes through here too.
            if (undelayed) {
                // The delay was already waited.
                pv->volumeEnvelope.delaySamples = 0;
                pv->volumeEnvelope.Start();
            }
        }
        pv = next;
    }
    v->restartDue = later;
    if (mTimbre.derived.arpeggiate)
        SendArpeggioNoteOn(v);
}

// The first key starts the arpeggio and sounds. Later ones are silenced at once and parked on the
// finished list, where TriggerVoice picks them up when their step comes.
void CTyndalWorker::ArpeggioNoteOn(TyndalVoice* v)
{
    TyndalVoiceGroup& g = mGroup;
    if (!g.arpRunning) {
        BeginArpeggioOn(v);
        SendArpeggioNoteOn(v);
        return; // it sounds at once
    }
    // A key joining a running arpeggio waits, silent, for its step.
    v->stamp = g.arpStep - 1;
    // Up and down over two keys: the one playing now plays again at the turn.
    const int pattern = mTimbre.derived.pattern;
    if (g.held.count == 2 && (pattern == 3 || pattern == 4) && g.arpCurrent != nullptr && g.arpCurrent != v)
        --g.arpCurrent->stamp;
    for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr;) {
        TyndalPartialVoice* next = PartialList::Next(pv);
        // The level goes to 0 before the damping, so the envelope has nothing left to fade and the
        // parked partial voice makes no sound.
        pv->volumeEnvelope.value = 0.0f;
        pv->volumeEnvelope.QuickDamp();
        pv->indexEnvelope.QuickDamp();
        v->partials.Remove(pv);
        v->finished.PushBack(pv);
        pv = next;
    }
}

// Leaves the current voice, the stamps and the step number as they are; BeginArpeggioOn uses them
// to decide whether a new pass begins.
void CTyndalWorker::StopArpeggio()
{
    mGroup.arpRunning = false;
}

// Plays the next key when the clock triggers. It lists the held keys, has NextArpeggioKey choose
// one, takes over that voice's rate, and then retriggers the voice or, in mono, moves the sounding
// partial voices to it. The stamps decide when a pass that does not repeat is over.
void CTyndalWorker::ArpeggioStep()
{
    TyndalVoiceGroup& g = mGroup;
    if (g.held.count == 0) {
        StopArpeggio(); // the last key was released
        return;
    }
    // A clock stopped at rate 0 by a key that is no longer held would wait for
    // ever: the step to the next held key comes at once, and that key's rate
    // counts from there.
    const bool stranded = g.arpClock.rate <= 0.0 &&
                          (g.arpCurrent == nullptr || g.arpCurrent->keyState != TyndalVoice::kHeld);
    if (!stranded && !g.arpClock.Take())
        return;
    if (stranded)
        g.arpClock.phase = 0.0;
    // The held keys in pressing order, oldest first.
    int keys[128];
    TyndalVoice* voices[128] = {};
    // Two passes keep a note held by two voices from counting twice: the first notes one voice per
    // key, the second lists a key only at that voice. The list runs newest first, hence the
    // reversal: 67, 64, 60 becomes 60, 64, 67.
    int count = 0;
    for (TyndalVoice* v = g.held.head; v != nullptr && count < 128; v = TyndalList<TyndalVoice, kVoiceSlotHeld>::Next(v))
        if (voices[v->note & 127] == nullptr) {
            voices[v->note & 127] = v;
            ++count;
        }
    count = 0;
    for (TyndalVoice* v = g.held.head; v != nullptr && count < 128; v = TyndalList<TyndalVoice, kVoiceSlotHeld>::Next(v))
        if (voices[v->note & 127] == v)
            keys[count++] = v->note;
    std::reverse(keys, keys + count);
    const int pattern = mTimbre.derived.pattern;
    // count is at least 1 here, since an empty held list has already returned, so the last entry
    // exists.
    const int current = g.arpCurrent != nullptr ? g.arpCurrent->note : keys[count - 1];
    bool reshuffled = false;
    const int next = NextArpeggioKey(pattern, current, keys, count, g.arpState, g.arpPlayed, &reshuffled);
    // After a reshuffle the keys may all be drawn again. When repeating, the raised step number
    // also makes every earlier stamp out of date, which starts a new pass.
    if (reshuffled) {
        std::fill(std::begin(g.arpPlayed), std::end(g.arpPlayed), false);
        if (g.arpRepeat)
            ++g.arpStep;
    }
    TyndalVoice* v = next >= 0 ? voices[next & 127] : nullptr;
    if (v == nullptr) {
        StopArpeggio();
        return;
    }
    g.arpCurrent = v;
    // The arpeggio runs at its current voice's rate (its routes may read the velocity).
    g.arpClock.Configure(v->repeatClock.rate, mRate.rateDouble);
    if (!g.arpRepeat && v->stamp == g.arpStep) {
        StopArpeggio(); // every key has played once: the pass is over
        return;
    }
    ++g.arpSteps;
    g.arpPlayed[next & 127] = true;
    // The note-off goes out before the new key sounds, so whoever receives the notes does not see
    // them overlap.
    SendNoteOff(v);
    // Polyphonic voices have partial voices of their own and are simply retriggered, and so is a
    // mono voice that already holds the sounding ones.
    if (!v->mono || v == g.arpMono) {
        TriggerVoice(v);
    } else {
        // Mono: the new key takes the sounding partial voices over.
        TyndalVoice* from = g.arpMono != nullptr ? g.arpMono : (g.current != nullptr && g.current->mono ? g.current : nullptr);
        if (from != nullptr && from != v) {
            SendNoteOff(from);
            MovePartialVoices(from, v, false);
        }
        if (v->partials.head == nullptr && v->finished.head == nullptr) {
            // Nothing to take over (the voice that sounded was freed): a new start.
            CreatePartialVoices(v);
            SendArpeggioNoteOn(v);
        } else if (v->legato) {
            HandOverTargets(v);
            SendArpeggioNoteOn(v);
        } else {
            // The new pitch waits for the restart, after the 5 ms of damping. Applied now it would
            // be heard as a jump on the tail of the old note.
            v->retarget = true;
            TriggerVoice(v);
        }
        g.arpMono = v;
        g.current = v;
        mDisplayedVoice = v;
    }
    // On the way up in patterns 3 and 4 the key is left unstamped, so it is still due on the way
    // down.
    const bool movingUp = (pattern == 3 || pattern == 4) && !g.arpState.down;
    if (!movingUp)
        v->stamp = g.arpStep;
}

// Takes one voice through n samples from ring position `offset`. The time is split again at the
// voice's own events, which are restarts, repeat triggers and portamento ticks, so that each falls
// on its exact sample and the partials see a steady stretch in between.
void CTyndalWorker::VoiceStep(TyndalVoice* v, int n, int offset, uint32_t voiceBits)
{
    // A new key pitch (tuning changed) moves every partial's pitch.
    const bool keyPitch = (mRenderBits & 0x8) != 0;
    // Cancelling the scheduled restarts matters as much as stopping the clock: a restart left over
    // would attack again after the key has gone up.
    if (v->repeating && v->keyState != TyndalVoice::kHeld) {
        v->repeating = false; // repeat stops when the key is released
        v->restartDue = INT32_MAX;
        for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv))
            pv->restartAt = INT32_MAX;
        for (TyndalPartialVoice* pv = v->finished.head; pv != nullptr; pv = PartialList::Next(pv))
            pv->restartAt = INT32_MAX;
    }
    // A source routed to the repeat rate moved.
    if ((voiceBits & 0x10) && v->keyState == TyndalVoice::kHeld)
        UpdateRepeatRate(v);
    int done = 0;
    // Each round first handles what is due now, then finds the distance k to the next event. A
    // trigger at clock 1000 that sets a restart for 1240 has the rounds cut to end at 1240, where
    // the restart runs before anything more is rendered.
    while (done < n) {
        // Repeat and arpeggio events on their exact samples.
        if (v->restartDue != INT32_MAX && v->clock >= v->restartDue && v->keyState == TyndalVoice::kHeld)
            RestartVoice(v);
        if (v->repeating && v->repeatClock.Take())
            TriggerVoice(v);
        if (v->portamento.active && v->portamento.countdown <= 0)
            PortamentoTick(v);
        int k = n - done;
        if (v->portamento.active && v->portamento.countdown < k)
            k = v->portamento.countdown;
        if (v->repeating) {
            const int32_t t = v->repeatClock.SamplesToTrigger();
            if (t > 0 && t < k)
                k = t;
        }
        if (v->restartDue != INT32_MAX && v->restartDue - v->clock > 0 && v->restartDue - v->clock < k)
            k = v->restartDue - v->clock;
        for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr;) {
            // Read first, because a partial whose envelope ends moves to the finished list below.
            // It stays with the voice there, ready for a later restart.
            TyndalPartialVoice* next = PartialList::Next(pv);
            // The block's change bits are taken by the first sub-step only.
            mSubStep = done > 0;
            PartialStep(pv, k, offset, done == 0 ? voiceBits : 0u, keyPitch && done == 0);
            if (pv->volumeEnvelope.Done()) {
                v->partials.Remove(pv);
                v->finished.PushBack(pv);
                if (mEnvelopeCaptureOn && v == mDisplayedVoice)
                    CaptureDone(pv->partial);
            }
            pv = next;
        }
        v->clock += k;
        if (v->portamento.active)
            v->portamento.countdown -= k;
        if (v->repeating)
            v->repeatClock.Advance(k);
        done += k;
        offset = (offset + k) & (kNoiseRingSize - 1);
    }
    // The voice is freed last, when its key is up and nothing of it sounds. v must not be touched
    // after this.
    mSubStep = false;
    if (v->keyState == TyndalVoice::kReleased && v->partials.head == nullptr)
        FreeVoice(v);
}

float CTyndalWorker::Frequency(float pitch) const
{
    return mIntonation ? QuantisedFrequency(pitch) : PitchToFrequency(pitch);
}

// Returns `base` unchanged when no route of this partial reaches the destination, which keeps the
// common case cheap. Otherwise it gathers the controllers, the voice's sources and the keyboard
// window factor and has the routes evaluated. PartialTargets and the LFO settings all read their
// values through here.
float CTyndalWorker::Routed(const TyndalPartialVoice* pv, int destination, float base, float scale, float limit,
                            bool bipolar) const
{
    const RoutingSet* set = mRoutingSets.current;
    if (set == nullptr || !set->hasRoute[pv->partial][destination])
        return base;
    TyndalRoute routes[kModulators];
    const int count = RoutingSet::Routes(set->partial[pv->partial][destination], routes);
    TyndalRouteSources sources;
    for (int s = kSourceBend; s < kSourceCount; ++s)
        sources.values[s] = mSources[s];
    const TyndalVoice* v = pv->voice;
    sources.values[kSourceKeyboardEnvelope] = pv->keyFactor;
    sources.values[kSourceCrossfade] = 0.0f;
    sources.partialVoice = true;
    if (v != nullptr)
        TakeVoiceSources(sources, *v);
    return EvaluateRoutes(routes, count, sources, base, scale, limit, bipolar);
}

// Gathers what the frame code needs for one partial voice. The route callback is set only when a
// frame speed or tune route exists. The table pointers are those of this moment, so a context
// should not outlive the step it was made for.
TyndalFrameContext CTyndalWorker::FrameContext(const TyndalPartialVoice* pv) const
{
    TyndalFrameContext c;
    c.partial = pv->record;
    c.timbre = &mTimbre;
    c.carrier = mPartialTables[pv->partial].carrier;
    c.modulator = mPartialTables[pv->partial].modulator;
    c.sampleRate = mRate.rate;
    c.tick = mRate.samplesPerMs;
    const RoutingSet* set = mRoutingSets.current;
    if (set != nullptr && (set->hasRoute[pv->partial][kDestFrameSpeed] || set->hasRoute[pv->partial][kDestFrameTune])) {
        c.route = &CTyndalWorker::FrameRoute;
        c.engine = this;
        c.voice = pv;
    }
    return c;
}

// Lets the frame code reach Routed without knowing the worker's type. The casts match what
// FrameContext stores: the worker in `engine` and the partial voice in `voice`.
float CTyndalWorker::FrameRoute(const TyndalFrameContext& c, int destination, float base, float scale, float limit,
                                bool bipolar)
{
    const auto* engine = static_cast<const CTyndalWorker*>(c.engine);
    return engine->Routed(static_cast<const TyndalPartialVoice*>(c.voice), destination, base, scale, limit, bipolar);
}

// Works out the base increments of all oscillators from glide, frame pitch and chorus. An
// increment is table length times frequency over sample rate: 2048 * 440 / 48000 is 18.77 samples.
// The ratio is added as a pitch, so 1024 doubles the modulator's frequency. Whoever changes one of
// these inputs has to call this for it to be heard.
void CTyndalWorker::PartialFrequencies(TyndalPartialVoice* pv)
{
    const TyndalPartial& p = *pv->record;
    const TyndalPartialTables& t = mPartialTables[pv->partial];
    const bool chorusRoute = mRoutingSets.current != nullptr &&
                             mRoutingSets.current->hasRoute[pv->partial][kDestChorus];
    const float ratio = Routed(pv, kDestFMRatio, p.derived.fmRatioOffset, 4096.0f, 4096.0f, false);
    const float base = pv->glide.current + pv->frame.pitch;
    const float perSample = 1.0f / mRate.rate;
    for (int i = 0; i < pv->oscillators; ++i) {
        TyndalOscillator& o = pv->osc[i];
        float chorus = 0.0f;
        // The terms are pointers into the settings, so an edited chorus offset is picked up at the
        // next call.
        for (const float* term : o.pitchTerms)
            if (term != nullptr)
                chorus += *term;
        if (chorusRoute && i > 0)
            chorus = Routed(pv, kDestChorus, chorus, 4096.0f, 4096.0f, false);
        const float pitch = chorus + base;
        // Increments stay below half a table per sample (the Nyquist
        // frequency), whatever routes add, so phases wrap by one subtraction.
        o.carrierBaseInc = ClampIncrement(t.carrierGeom.lengthF * Frequency(pitch) * perSample, t.carrierGeom.lengthF);
        o.modulatorBaseInc =
            ClampIncrement(t.modulatorGeom.lengthF * Frequency(pitch + ratio) * perSample, t.modulatorGeom.lengthF);
    }
    // The running increments derive from the base ones, so the vibrato factor has to be applied
    // again.
    ApplyVibrato(pv);
}

// Multiplies the base increments and never the running ones, so the factor does not build up from
// tick to tick. A factor of exactly 1 copies the base value, which is already clamped.
void CTyndalWorker::ApplyVibrato(TyndalPartialVoice* pv)
{
    const TyndalPartialTables& t = mPartialTables[pv->partial];
    const float fc = pv->vibrato.carrierFactor, fm = pv->vibrato.modulatorFactor;
    for (int i = 0; i < pv->oscillators; ++i) {
        TyndalOscillator& o = pv->osc[i];
        o.carrierInc = fc == 1.0f ? o.carrierBaseInc : ClampIncrement(o.carrierBaseInc * fc, t.carrierGeom.lengthF);
        o.modulatorInc =
            fm == 1.0f ? o.modulatorBaseInc : ClampIncrement(o.modulatorBaseInc * fm, t.modulatorGeom.lengthF);
    }
}

// A plain function for the vibrato code to call, with the worker passed as an untyped pointer.
// Without an overall block it falls back to evenly spaced semitones.
float CTyndalWorker::VibratoKeyPitch(const void* engine, int key)
{
    const auto* e = static_cast<const CTyndalWorker*>(engine);
    return e->mOverall != nullptr ? KeyPitch(key, *e->mOverall, e->mTimbre) : static_cast<float>(key) * kSemitone;
}

TyndalVibratoContext CTyndalWorker::VibratoContextOf(const TyndalPartialVoice* pv) const
{
    TyndalVibratoContext c;
    c.intonation = mIntonation;
    c.key = pv->voice != nullptr ? pv->voice->note : 60;
    c.keyPitch = &CTyndalWorker::VibratoKeyPitch;
    c.engine = this;
    return c;
}

// Both depths pass through the same depth route, so a controller moves carrier and modulator
// vibrato together. Synchronised rates are taken from the tempo at the moment of the call.
TyndalVibratoSettings CTyndalWorker::VibratoSettingsOf(const TyndalPartialVoice* pv) const
{
    const TyndalLfoDerived& d = pv->record->derived.vibrato;
    TyndalVibratoSettings s;
    s.wave = d.wave;
    s.attack = Routed(pv, kDestVibAttack, d.attack, 30.0f, 30.0f, false);
    const float rate = d.bpmSync ? d.beatRatio * tempoBps : d.rate;
    s.rate = Routed(pv, kDestVibRate, rate, 50.0f, 50.0f, false);
    s.depthC = Routed(pv, kDestVibDepth, d.depthC, 2048.0f, 2048.0f, false);
    s.depthM = Routed(pv, kDestVibDepth, d.depthM, 2048.0f, 2048.0f, false);
    s.invert = d.invert;
    s.quant = d.quant;
    s.unipolar = d.bias;
    s.curve = d.curve;
    return s;
}

TyndalTremoloSettings CTyndalWorker::TremoloSettingsOf(const TyndalPartialVoice* pv) const
{
    const TyndalLfoDerived& d = pv->record->derived.tremolo;
    TyndalTremoloSettings s;
    s.wave = d.wave;
    s.attack = Routed(pv, kDestTremAttack, d.attack, 30.0f, 30.0f, false);
    const float rate = d.bpmSync ? d.beatRatio * tempoBps : d.rate;
    s.rate = Routed(pv, kDestTremRate, rate, 50.0f, 50.0f, false);
    s.depth = Routed(pv, kDestTremDepth, d.depthC, 1.0f, 1.0f, false);
    s.phaseOffset = Routed(pv, kDestTremPhase, d.phase, 1.0f, 1.0f, false);
    s.invert = d.invert;
    s.sync = d.sync;
    s.alternate = d.alt;
    s.curve = d.curve;
    return s;
}

// An LFO is started when its depth is not 0 or when a route reaches the depth, since the route may
// bring it up later in the note. With neither it is switched off and costs no ticks.
void CTyndalWorker::StartModulation(TyndalPartialVoice* pv)
{
    const RoutingSet* set = mRoutingSets.current;
    const TyndalLfoDerived& vd = pv->record->derived.vibrato;
    const TyndalLfoDerived& td = pv->record->derived.tremolo;
    const bool vibRoute = set != nullptr && set->hasRoute[pv->partial][kDestVibDepth];
    const bool tremRoute = set != nullptr && set->hasRoute[pv->partial][kDestTremDepth];
    if (vd.depthC != 0.0f || vd.depthM != 0.0f || vibRoute) {
        // The seed moves on at each start, so notes in succession do not get the same one.
        // Unsigned arithmetic makes the overflow well defined.
        pv->lfoSeed = pv->lfoSeed * 1103515245u + 12345u;
        VibratoStart(pv->vibrato, VibratoSettingsOf(pv), mRate.samplesPerMs, mRate.rateDouble, pv->lfoSeed,
                     VibratoContextOf(pv));
    } else {
        VibratoOff(pv->vibrato);
    }
    const int parity = pv->voice != nullptr ? pv->voice->parity : 0;
    if (td.depthC != 0.0f || tremRoute)
        TremoloStart(pv->tremolo, TremoloSettingsOf(pv), mRate.samplesPerMs, mRate.rateDouble, parity,
                     mTremoloShared[pv->partial]);
    else
        TremoloOff(pv->tremolo);
}

// Recomputes the targets named by the bits: 0x80 for level and pan, 0x100 for the modulation
// index, 0x200 for pitch. A starting sound sets them immediately, as there is nothing to smooth
// from; later changes go through the smoothers and the glide to avoid clicks.
void CTyndalWorker::PartialTargets(TyndalPartialVoice* pv, bool immediate, uint32_t bits)
{
    const TyndalPartial& p = *pv->record;
    const TyndalVoice* v = pv->voice;
    if (bits & 0x80) {
        const float overallGain = mOverall != nullptr ? mOverall->derived.gain : 0.0f;
        const float partialGain = Routed(pv, kDestVolume, p.derived.gain, 1.0f, 1.0f, false);
        const float level = overallGain * mTimbre.derived.normalisation * mTimbre.derived.gain * partialGain;
        const float overallPan = mOverall != nullptr ? mOverall->derived.pan : 0.0f;
        // The timbre's pan is already in this base, so that routes move the sum, and PanTargets is
        // given 0 for it. Passing it there as well would count it twice.
        const float pan = Routed(pv, kDestPan, mTimbre.derived.pan + p.derived.pan, 1.0f, 0.0f, true);
        const TyndalStereoLevel s = PanTargets(level, overallPan, 0.0f, pan);
        if (immediate) {
            pv->gainLeft.Set(s.left);
            pv->gainRight.Set(s.right);
        } else {
            pv->gainLeft.SetTarget(s.left);
            pv->gainRight.SetTarget(s.right);
        }
    }
    if (bits & 0x100) {
        const int key = v != nullptr ? v->note : 60;
        // Key 60 is the neutral point. With an adjustment of 0.25, key 72 gives 2 to the power 3,
        // a factor of 8, and key 48 gives 1/8.
        const float track = p.derived.indexAdjust != 0.0f
                                ? Exp2(static_cast<float>(key - 60) * p.derived.indexAdjust)
                                : 1.0f;
        const float overallMod = mOverall != nullptr ? mOverall->derived.modulation : 1.0f;
        const float depth = mTimbre.derived.modulation * overallMod * track *
                            Routed(pv, kDestMod, p.derived.modulation, 2.5f, 2.5f, false);
        if (immediate)
            pv->index.Set(depth);
        else
            pv->index.SetTarget(depth);
    }
    if (bits & 0x200) {
        // A partial that does not track the keyboard sits at 440 Hz plus its own offset, whichever
        // key is played.
        const bool track = LoadValue(p.values[5]) == 1.0f;
        const float base = (track && v != nullptr ? v->pitch : kPitchA440) + p.derived.pitchOffset;
        pv->pitchTarget = Routed(pv, kDestTune, base, mTimbre.derived.bendDepth, 0.0f, true);
        if (immediate) {
            // Value and target are set together and the glide is put to rest, so the note begins
            // on pitch. The frequencies have to be computed here, because no glide event will do
            // it.
            pv->glide.current = pv->glide.target = pv->pitchTarget;
            pv->glide.active = false;
            pv->glide.countdown = kNever;
            PartialFrequencies(pv);
        } else {
            // A new pitch target (tuning, a bend or another tune route) is
            // reached through the partial's exponential glide, one step per tick.
            pv->glide.Start(pv->pitchTarget, 0.0f);
        }
    }
}

void CTyndalWorker::RefreshPitchTarget(TyndalPartialVoice* pv)
{
    // The portamento moved the voice's pitch: a partial whose own glide is
    // idle takes the new target at once, a gliding one glides on to it.
    const TyndalPartial& p = *pv->record;
    if (LoadValue(p.values[5]) != 1.0f || pv->voice == nullptr)
        return; // not tracking the key
    pv->pitchTarget = Routed(pv, kDestTune, pv->voice->pitch + p.derived.pitchOffset, mTimbre.derived.bendDepth, 0.0f, true);
    if (pv->glide.active) {
        pv->glide.Start(pv->pitchTarget, 0.0f);
        return;
    }
    pv->glide.current = pv->glide.target = pv->pitchTarget;
    PartialFrequencies(pv);
}

// Sets a partial voice up from silence. The order at the end is needed: PartialTargets computes
// the frequencies, which read the frame's pitch and the vibrato factors, so the frame and the
// modulation have to be started before it.
void CTyndalWorker::StartPartialSound(TyndalPartialVoice* pv)
{
    const TyndalPartial& p = *pv->record;
    const TyndalPartialTables& t = mPartialTables[pv->partial];
    pv->forcedRelease = false;
    // Changes noted up to now are dropped, because everything is computed afresh below.
    pv->changeWord.store(0);
    pv->gainLeft.Configure(mRate.samplesPerMs, mRate.gainSmoothing);
    pv->gainRight.Configure(mRate.samplesPerMs, mRate.gainSmoothing);
    pv->index.Configure(mRate.samplesPerMs, mRate.gainSmoothing);
    pv->glide.tick = mRate.samplesPerMs;
    // Set before any target, since Routed offers it as the keyboard-envelope source.
    pv->keyFactor = pv->voice != nullptr ? WindowFactor(pv->voice->note, p.derived.keyboard) : 1.0f;
    // The chorus terms of each oscillator: (0, 0), (timbre, 0), (0, partial), (timbre, partial).
    const bool timbreChorus = mTimbre.derived.chorusOffset != 0.0f;
    // Static, because the oscillators keep its address after this function has returned.
    static const float kZero = 0.0f;
    for (int i = 0; i < pv->oscillators; ++i) {
        TyndalOscillator& o = pv->osc[i];
        bool useTimbre = false, usePartial = false;
        // With four oscillators the two low bits of i choose the terms, so oscillator 3 has both.
        // With two, the second takes the timbre's chorus if there is one and otherwise the
        // partial's.
        if (pv->oscillators == 4) {
            useTimbre = (i & 1) != 0;
            usePartial = (i & 2) != 0;
        } else if (pv->oscillators == 2 && i == 1) {
            useTimbre = timbreChorus;
            usePartial = !timbreChorus;
        }
        o.pitchTerms[0] = useTimbre ? &mTimbre.derived.chorusOffset : &kZero;
        o.pitchTerms[1] = usePartial ? &p.derived.chorusOffset : &kZero;
        o.carrierPhase = o.modulatorPhase = 0.0f;
        o.captureCarrierPhase = o.captureModulatorPhase = 0.0f;
        o.carrierGeom = t.carrierGeom;
        o.modulatorGeom = t.modulatorGeom;
    }
    FrameStart(pv->frame, FrameContext(pv));
    StartModulation(pv);
    PartialTargets(pv, true, 0x80 | 0x100 | 0x200);
}

// Renders m samples of one partial voice into the ring. First it applies parameter and route
// changes, then it adapts the phases to new table lengths, then it works in spans: handle the
// events due, find the longest stretch without another, render it with straight-line gains, and
// move the state on by its length.
void CTyndalWorker::PartialStep(TyndalPartialVoice* pv, int m, int offset, uint32_t voiceBits, bool keyPitch)
{
    const int p = pv->partial;
    TyndalPartialTables& t = mPartialTables[p];
    const WaveSet* carrier = t.carrier;
    const WaveSet* modulator = t.modulator;
    // Without its tables a partial is silent and nothing of it moves.
    if (carrier == nullptr || modulator == nullptr)
        return;

    // Change handling.
    uint32_t bits = 0;
    // Kept apart from `bits` because a routed frame tune is applied to a different frame than an
    // edited one, further down.
    uint32_t routed = 0; // bits that reach the partial through its routes
    if (!pv->forcedRelease) {
        // The mask keeps bits 7 to 16, those a partial acts on. mPartialBits stays set until the
        // whole first time step is over, so later sub-steps have to pass it by.
        bits = mSubStep ? 0u : mPartialBits[p] & 0x1FF80u;
        const uint32_t own = voiceBits | pv->changeWord.exchange(0);
        const RoutingSet* set = mRoutingSets.current;
        const uint32_t mask = set != nullptr ? set->partialMasks[p] : 0u;
        // Both a destination and this partial's own bit must be there: for partial 2 that is
        // 0x400000. A route that reaches another partial alone therefore leaves this one
        // undisturbed.
        if ((own & mask & 0x1FF80u) != 0 && (own & (0x100000u << p)) != 0)
            routed = own & mask & 0x1FF80u;
        if (keyPitch)
            bits |= 0x200u;
    }
    if ((bits | routed) != 0) {
        const uint32_t all = bits | routed;
        if (all & 0x4000) {
            // The key's place in the keyboard-envelope window moves the volume.
            const float factor = pv->voice != nullptr ? WindowFactor(pv->voice->note, pv->record->derived.keyboard) : 1.0f;
            // An edit that leaves this key's factor as it was causes no new volume target.
            if (factor != pv->keyFactor) {
                pv->keyFactor = factor;
                bits |= 0x80;
            }
        }
        // New envelope times and levels take effect from the next segment on.
        if (all & (0x400 | 0x800))
            ConfigureEnvelopes(pv, (all & 0x400) != 0, (all & 0x800) != 0);
        PartialTargets(pv, false, (bits | routed) & (0x80 | 0x100 | 0x200));
        if ((all & 0x1000) && pv->vibrato.on)
            VibratoConfigure(pv->vibrato, VibratoSettingsOf(pv), mRate.samplesPerMs, mRate.rateDouble);
        if ((all & 0x2000) && pv->tremolo.on)
            TremoloResync(pv->tremolo, TremoloSettingsOf(pv), mRate.samplesPerMs, mRate.rateDouble,
                          pv->voice != nullptr ? pv->voice->parity : 0);
        if ((bits | routed) & 0x10000)
            FrameTimingChanged(pv->frame, FrameContext(pv));
        if (bits & 0x8000)
            FrameValuesChanged(pv->frame, FrameContext(pv), mSelectedFrame);
        // A routed frame tune moves the running sequence's next frame, whichever is selected.
        if ((routed & 0x8000) && pv->frame.active && pv->frame.stage != TyndalFrameState::kIdle &&
            pv->frame.stage != TyndalFrameState::kEnd)
            FrameValuesChanged(pv->frame, FrameContext(pv), pv->frame.next);
    }

    // Geometry: phases follow a table length that changed.
    for (int i = 0; i < pv->oscillators; ++i) {
        // Phases count in table samples, so they scale with the length: 512 of 2048 becomes 1024
        // of 4096, the same point of the wave. The increments scale alike, which keeps the pitch;
        // without this the wave would jump and change octave.
        TyndalOscillator& o = pv->osc[i];
        if (o.carrierGeom.length != t.carrierGeom.length) {
            const float scale = t.carrierGeom.lengthF * o.carrierGeom.invLength;
            o.carrierPhase *= scale;
            o.carrierInc *= scale;
            o.carrierBaseInc *= scale;
            o.carrierGeom = t.carrierGeom;
        }
        if (o.modulatorGeom.length != t.modulatorGeom.length) {
            const float scale = t.modulatorGeom.lengthF * o.modulatorGeom.invLength;
            o.modulatorPhase *= scale;
            o.modulatorInc *= scale;
            o.modulatorBaseInc *= scale;
            o.modulatorGeom = t.modulatorGeom;
        }
    }

    TyndalEnvelope& ve = pv->volumeEnvelope;
    TyndalEnvelope& ie = pv->indexEnvelope;
    TyndalFrameState& fs = pv->frame;
    const bool crossfading = mCrossfading[p] && t.pending != nullptr;
    const WaveSet* pending = crossfading ? t.pending : nullptr;
    const bool carrierTransition = crossfading && LoadByte(t.carrierPending) != 0;
    // Made after the changes above, so the events in the loop see the tables and routes now in
    // force.
    const TyndalFrameContext context = FrameContext(pv);
    const bool interpolate = std::atomic_ref<bool>(t.interpolate).load(std::memory_order_relaxed);

    TyndalVibrato& vib = pv->vibrato;
    TyndalTremolo& trem = pv->tremolo;
    // Ticks run on the render thread only: they may share the memos.
    TyndalVibratoContext tickContext = VibratoContextOf(pv);
    tickContext.memo = &mFactorMemo;
    // Each span sets every field its kernel reads (those of a table transition
    // only while one runs, its two flags always): the record is never cleared.
    TyndalSpan& s = mSpan;
    int done = 0;
    while (done < m) {
        // An event may start something that needs new increments, and its return value says so.
        // Frame events come before the vibrato tick, whose factor is then applied to the updated
        // base increments.
        if (fs.active && fs.countdown <= 0)
            if (FrameEvent(fs, context))
                PartialFrequencies(pv);
        if (vib.on && vib.countdown <= 0)
            if (VibratoTick(vib, tickContext))
                ApplyVibrato(pv);
        if (trem.on && trem.countdown <= 0) {
            // The tremolo is told whether the volume is at 0. Its phase is then stored per
            // partial, where StartModulation passes it to the next note.
            TremoloTick(trem, ve.value <= 0.0f, &mGainMemo);
            mTremoloShared[p] = trem.phase;
        }
        // From here on k shrinks to the nearest event, so that each value follows one straight
        // line through the span. A new source of events has to be added to this search, or it
        // would be passed over.
        int32_t k = m - done;
        const int ringRest = kNoiseRingSize - offset;
        if (k > ringRest)
            k = ringRest;
        // Due makes a countdown of 0 or less count as 1, so an event that is late gets a span of
        // one sample and then fires.
        for (int32_t c : {ve.countdown, ie.countdown, pv->gainLeft.countdown, pv->gainRight.countdown,
                          pv->index.countdown, pv->glide.countdown})
            if (c != kNever && Due(c) < k)
                k = Due(c);
        if (vib.on && Due(vib.countdown) < k)
            k = Due(vib.countdown);
        if (trem.on) {
            if (Due(trem.countdown) < k)
                k = Due(trem.countdown);
            for (int32_t c : trem.rampLeft)
                if (c > 0 && c < k)
                    k = c;
        }
        if (fs.active) {
            if (fs.countdown != kNever && Due(fs.countdown) < k)
                k = Due(fs.countdown);
            if (fs.increment != 0.0f && fs.eventTick < k)
                k = fs.eventTick;
        }
        const bool capture = mCaptureMode != 0 && pv->voice == mDisplayedVoice && pv->voice != nullptr;
        int& captureAt = mCapturePositions[p];
        // Keeps the span from running over the end of the capture buffer, whose position wraps
        // afterwards.
        if (capture && k > kCaptureSamples - captureAt)
            k = kCaptureSamples - captureAt;
        // Without at least one sample the loop would not advance.
        if (k < 1)
            k = 1;

        // Values at the span start and end.
        const float v0 = ve.value;
        const float v1 = After(ve.value, ve.increment, k, ve.countdown);
        const float l0 = pv->gainLeft.value, l1 = After(l0, pv->gainLeft.increment, k, pv->gainLeft.countdown);
        const float r0 = pv->gainRight.value, r1 = After(r0, pv->gainRight.increment, k, pv->gainRight.countdown);
        const float i0 = ie.value, i1 = After(i0, ie.increment, k, ie.countdown);
        const float d0 = pv->index.value, d1 = After(d0, pv->index.increment, k, pv->index.countdown);
        const float fv0 = fs.volume, fm0 = fs.modulation, wNew0 = fs.weightNew, wOld0 = fs.weightOld;
        bool pitchMoved = false;
        if (fs.active)
            pitchMoved = FrameAdvance(fs, k);
        const float fv1 = fs.volume, fm1 = fs.modulation, wNew1 = fs.weightNew, wOld1 = fs.weightOld;

        s.k = k;
        s.left = mRingLeft + offset;
        s.right = mRingRight + offset;
        const float inv = SpanReciprocal(k);
        float tl0 = 1.0f, tl1 = 1.0f, tr0 = 1.0f, tr1 = 1.0f;
        if (trem.on) {
            tl0 = trem.gain[0];
            tr0 = trem.gain[1];
            tl1 = TremoloGainAfter(trem, 0, k);
            tr1 = TremoloGainAfter(trem, 1, k);
        }
        // The product of all gains is formed at the two ends only and drawn as a line. If the
        // envelope falls from 1 to 0.5 at a level of 0.8 over 64 samples, the gain runs from 0.8
        // to 0.4 in steps of -0.00625.
        const float gL0 = v0 * l0 * fv0 * tl0, gL1 = v1 * l1 * fv1 * tl1;
        const float gR0 = v0 * r0 * fv0 * tr0, gR1 = v1 * r1 * fv1 * tr1;
        s.gL = gL0;
        s.gR = gR0;
        s.dgL = (gL1 - gL0) * inv;
        s.dgR = (gR1 - gR0) * inv;
        const float x0 = i0 * d0 * fm0, x1 = i1 * d1 * fm1;
        s.index = x0;
        s.dIndex = (x1 - x0) * inv;
        const int a = fs.current;
        // During a splice two frames sound together, each under its own weight. Outside one, frame
        // A has the full weight and the B pointers are null.
        const bool splice = fs.active && fs.stage == TyndalFrameState::kSplice && fs.next != fs.current;
        const int b = splice ? fs.next : a;
        const FrameTable* ca = carrier->frames[a];
        const FrameTable* ma = modulator->frames[a];
        s.carrierA = ca != nullptr ? ca->samples : nullptr;
        s.modulatorA = ma != nullptr ? ma->samples : nullptr;
        if (splice) {
            const FrameTable* cb = carrier->frames[b];
            const FrameTable* mb = modulator->frames[b];
            s.carrierB = cb != nullptr ? cb->samples : nullptr;
            s.modulatorB = mb != nullptr ? mb->samples : nullptr;
            s.wA = wOld0;
            s.wB = wNew0;
            s.dwA = (wOld1 - wOld0) * inv;
            s.dwB = (wNew1 - wNew0) * inv;
        } else {
            s.carrierB = s.modulatorB = nullptr;
            s.wA = 1.0f;
            s.wB = s.dwA = s.dwB = 0.0f;
        }
        s.carrierMask = carrier->mask;
        s.modulatorMask = modulator->mask;
        s.carrierLength = carrier->lengthF;
        s.modulatorLength = modulator->lengthF;
        s.deviation = 3.90625f * carrier->lengthF;
        s.interpolate = interpolate;
        s.carrierTransition = s.modulatorTransition = false;
        if (pending != nullptr) {
            // `offset` is a place in the ring, whereas the blend values count from the start of
            // the block. The mask gives the right distance even when the block wraps around the
            // ring's end.
            const int blockOffset = (offset - mBlockStart) & (kNoiseRingSize - 1);
            s.transition = mTransitionRing + blockOffset;
            const FrameTable* na = pending->frames[a];
            const FrameTable* nb = splice ? pending->frames[b] : nullptr;
            // Converts a phase of the current table into one of the waiting table: from 2048 to
            // 4096 samples the factor is 2.
            const float scale = pending->lengthF / (carrierTransition ? carrier->lengthF : modulator->lengthF);
            if (carrierTransition) {
                s.carrierTransition = na != nullptr;
                s.newCarrierA = na != nullptr ? na->samples : nullptr;
                s.newCarrierB = nb != nullptr ? nb->samples : nullptr;
                s.newCarrierMask = pending->mask;
                s.newCarrierScale = scale;
            } else {
                s.modulatorTransition = na != nullptr;
                s.newModulatorA = na != nullptr ? na->samples : nullptr;
                s.newModulatorB = nb != nullptr ? nb->samples : nullptr;
                s.newModulatorMask = pending->mask;
                s.newModulatorScale = scale;
            }
        }
        if (capture && mCaptureMode == 1) {
            // The partial's own output goes through its capture buffers.
            float* cl = mCapture[p][0] + captureAt;
            float* cr = mCapture[p][1] + captureAt;
            std::memset(cl, 0, sizeof(float) * static_cast<size_t>(k));
            std::memset(cr, 0, sizeof(float) * static_cast<size_t>(k));
            s.left = cl;
            s.right = cr;
            for (int i = 0; i < pv->oscillators; ++i)
                RenderOscillatorSpan(pv->osc[i], s);
            float* rl = mRingLeft + offset;
            float* rr = mRingRight + offset;
            for (int n = 0; n < k; ++n) {
                rl[n] += cl[n];
                rr[n] += cr[n];
            }
        } else {
            for (int i = 0; i < pv->oscillators; ++i)
                RenderOscillatorSpan(pv->osc[i], s);
            // In this mode the partial sounds as usual and separate display waves are written
            // beside it. The call comes before captureAt moves, because it writes at that
            // position.
            if (capture)
                CaptureAnalysis(pv, *carrier, *modulator, k, v0, v1, i0, i1);
        }
        if (capture) {
            captureAt = (captureAt + k) & (kCaptureSamples - 1);
            mCaptureDirty[mCaptureMode - 1] = true;
            mCaptureChannel[p] = true;
        }

        // Every countdown moves on by the span.
        ve.Run(k);
        ie.Run(k);
        AdvanceSmoother(pv->gainLeft, k);
        AdvanceSmoother(pv->gainRight, k);
        AdvanceSmoother(pv->index, k);
        if (pv->glide.active && pv->glide.countdown != kNever) {
            pv->glide.countdown -= k;
            if (pv->glide.countdown <= 0) {
                pv->glide.Event();
                pitchMoved = true;
            }
        }
        if (fs.active && fs.countdown != kNever)
            fs.countdown -= k;
        if (vib.on)
            vib.countdown -= k;
        if (trem.on)
            TremoloAdvance(trem, k);
        // The pitch is steady within a span, and a change takes effect from the next. Glide and
        // frame movement share one recomputation.
        if (pitchMoved)
            PartialFrequencies(pv);
        pv->busy = pv->gainLeft.active || pv->gainRight.active || pv->index.active || pv->glide.active ||
                   fs.increment != 0.0f || vib.on || trem.on;
        done += k;
        offset = (offset + k) & (kNoiseRingSize - 1);
        // Once the volume envelope has ended the rest of the step is silent. VoiceStep sees the
        // same condition and moves the partial voice to the finished list.
        if (ve.Done())
            break;
    }
    if (mEnvelopeCaptureOn && pv->voice != nullptr && pv->voice == mDisplayedVoice)
        CaptureEnvelopes(pv);
}

namespace {
// Stage code and progress through the stage, for the screen.
void EnvelopeStage(const TyndalEnvelope& e, float& code, float& progress)
{
    static constexpr float kCodes[6] = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f, 1.0f};
    // A stage outside 0 to 5 is shown as the last one, so the table is not read past its end.
    const int stage = e.stage >= 0 && e.stage <= 5 ? e.stage : 5;
    code = kCodes[stage];
    progress = 0.0f;
    switch (stage) {
    case TyndalEnvelope::kDelay:
        if (e.delaySamples > 0 && e.countdown != kNever) {
            // Counts up as the delay runs down: with 1200 of 4800 samples left it shows 0.75.
            const float p = 1.0f - static_cast<float>(e.countdown) / static_cast<float>(e.delaySamples);
            progress = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
        }
        break;
    case TyndalEnvelope::kAttack:
        progress = e.peak > 0.0f ? std::min(1.0f, e.value / e.peak) : 0.0f;
        break;
    case TyndalEnvelope::kInitialDecay:
    case TyndalEnvelope::kFinalDecay: {
        // The share of the way from segment start to target: from 1.0 to 0.2, a value of 0.6 gives
        // 0.5. A segment with no distance counts as complete.
        const float span = e.target - e.segmentStart;
        const float p = span != 0.0f ? 1.0f - (e.target - e.value) / span : 1.0f;
        progress = p >= 0.0f && p <= 1.0f ? p : 1.0f;
        break;
    }
    default:
        break;
    }
}
} // namespace

// Writes the six display values of a partial: stage and progress of the volume envelope, the same
// for the index envelope, the frame number in steps of 0.02, and the weight of the incoming frame
// during a splice. Frame 10 is stored as 0.2.
void CTyndalWorker::CaptureEnvelopes(const TyndalPartialVoice* pv)
{
    float values[6];
    EnvelopeStage(pv->volumeEnvelope, values[0], values[1]);
    EnvelopeStage(pv->indexEnvelope, values[2], values[3]);
    const TyndalFrameState& fs = pv->frame;
    values[4] = static_cast<float>(fs.current) * 0.02f;
    values[5] = fs.active && fs.stage == TyndalFrameState::kSplice ? fs.weightNew : 0.0f;
    float* entry = mEnvelopeCapture[pv->partial];
    for (int i = 0; i < 6; ++i)
        StoreValue(entry[i], values[i]);
    mEnvelopeReady = true;
}

void CTyndalWorker::CaptureFinishedEnvelopes()
{
    // Partials of the last-played voice that have finished show as done.
    if (mDisplayedVoice == nullptr)
        return;
    for (TyndalPartialVoice* pv = mDisplayedVoice->finished.head; pv != nullptr; pv = PartialList::Next(pv))
        CaptureDone(pv->partial);
}

// Marks both envelopes as finished and leaves the two frame values alone. It is called for each
// block while the voice stays displayed, so it returns early when the entry already says so and
// does not announce new data for nothing.
void CTyndalWorker::CaptureDone(int partial)
{
    float* entry = mEnvelopeCapture[partial];
    if (LoadValue(entry[0]) == 1.0f && LoadValue(entry[2]) == 1.0f && LoadValue(entry[1]) == 0.0f &&
        LoadValue(entry[3]) == 0.0f)
        return;
    StoreValue(entry[0], 1.0f);
    StoreValue(entry[1], 0.0f);
    StoreValue(entry[2], 1.0f);
    StoreValue(entry[3], 0.0f);
    mEnvelopeReady = true;
}

void CTyndalWorker::CaptureAnalysis(TyndalPartialVoice* pv, const WaveSet& carrier, const WaveSet& modulator, int k,
                                    float v0, float v1, float i0, float i1)
{
    // The current frame's carrier wave under the volume envelope and its
    // modulator wave (less its offset) under the index envelope, scaled for
    // display: a level a shows at (1 + 0.1 log2 a) / a, at least 0.1.
    const int p = pv->partial;
    const FrameTable* ct = carrier.frames[pv->frame.current];
    const FrameTable* mt = modulator.frames[pv->frame.current];
    float* outC = mCapture[p][0] + mCapturePositions[p];
    float* outM = mCapture[p][1] + mCapturePositions[p];
    TyndalOscillator& o = pv->osc[0];
    // The loudest of the four end values sets one scale for the whole span. At 0.5 the scale is
    // 0.9 / 0.5 = 1.8, so the wave is drawn at 0.9; a span at level 0 gets scale 0 and no
    // division.
    float a = std::fmax(std::fmax(v0, v1), std::fmax(i0, i1));
    const float scale = a > 0.0f ? (1.0f + 0.1f * std::fmax(Log2(a), -9.0f)) / a : 0.0f;
    const float inv = 1.0f / static_cast<float>(k);
    // The display has its own phases, so drawing does not disturb the oscillator that is sounding.
    float cp = o.captureCarrierPhase, mp = o.captureModulatorPhase;
    for (int n = 0; n < k; ++n) {
        const float t = static_cast<float>(n) * inv;
        cp += o.carrierInc;
        // One subtraction is enough because ClampIncrement holds increments to half a table.
        if (cp >= carrier.lengthF)
            cp -= carrier.lengthF;
        mp += o.modulatorInc;
        if (mp >= modulator.lengthF)
            mp -= modulator.lengthF;
        const float c = ct != nullptr ? ct->samples[static_cast<int32_t>(cp) & carrier.mask] : 0.0f;
        const float m = mt != nullptr ? mt->samples[static_cast<int32_t>(mp) & modulator.mask] - 1.0f : 0.0f;
        outC[n] = c * (v0 + (v1 - v0) * t) * scale;
        outM[n] = m * (i0 + (i1 - i0) * t) * scale;
    }
    o.captureCarrierPhase = cp;
    o.captureModulatorPhase = mp;
}

} // namespace Tyndal

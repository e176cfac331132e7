/*
 * Implements the engine's side of the interface: setup and teardown, change reports, save and load
 * jobs, state, tempo and MIDI. One timbre is the sounding one; masks and mirrors remember what
 * changed in it until the processor polls, and a poll hands out one group at a time. Load jobs and
 * SetState both read into a private copy and bring it in through the same routine. Threads pass
 * work to each other through atomic counters, pointers and flags, with the payload written before
 * the flag that announces it. Detach has to finish before the engine's memory goes.
 */
#include "CTyndalWorker.h"

#include "TyndalMath.h"
#include "TyndalParamTable.h"
#include "TyndalTimbreLibrary.h"
#include "TyndalTimbreText.h"
#include "TyndalValueMap.h"
#include "TyndalWorkerThread.h"
#include "platform/Platform.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace Tyndal {

namespace {
// Callers are told this size, while the copy uses sizeof(TyndalFrame), so the two have to stay
// equal.
constexpr int kFrameRecordSize = 448;
// Twelve partials with six floats each: 12 * 6 * 4 = 288 bytes.
constexpr int kEnvelopeCaptureSize = 288;

// Modulator source and destination codes in the order of their buttons.
constexpr int kSourceCodes[10] = {0, 7, 29, 3, 10, 6, 20, 4, 1, 2};
// The constructor inverts both tables. Here position 6 holds code 3, so mDestinationPositions[3]
// becomes 6. Each code from 0 to 31 stands here exactly once; a duplicate would leave another code
// without a position.
constexpr int kDestinationCodes[32] = {0,  1,  2,  4,  5,  6,  3,  8,  9,  7,  23, 24, 22, 26, 27, 25,
                                       28, 16, 17, 18, 21, 19, 20, 10, 11, 12, 15, 13, 14, 29, 30, 31};

void Fence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The interface declares its flags as plain bools to fix the layout, so atomic access is laid over
// them here. Cross-thread reads and writes of the hand-shake flags go through this pair.
bool Flag(bool& flag)
{
    return std::atomic_ref<bool>(flag).load(std::memory_order_seq_cst);
}

void SetFlag(bool& flag, bool value)
{
    std::atomic_ref<bool>(flag).store(value, std::memory_order_seq_cst);
}

// The normalised position in the level curve nearest to an amplitude.
float LevelPosition(float amplitude)
{
    const float* curve = Tables().levelCurve;
    int lo = 0;
    int hi = kLevelCurveSize - 1;
    // Binary search that relies on an ascending curve. For an amplitude within the curve,
    // curve[lo] <= amplitude < curve[hi] holds until the two are neighbours; one outside ends at
    // the first or last pair.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (curve[mid] <= amplitude)
            lo = mid;
        else
            hi = mid;
    }
    // A tie goes to the lower entry. The index is then scaled by 1000, so entry 250 gives 0.25.
    const int nearest = amplitude - curve[lo] <= curve[hi] - amplitude ? lo : hi;
    return static_cast<float>(nearest) / 1000.0f;
}
} // namespace

// The order matters: the rate constants come before the pools, whose records copy them, and the
// row count comes before FindParameter, which searches only that many rows. The `overall` block is
// not owned here; CTyndalDelete frees it after the engine.
CTyndalWorker::CTyndalWorker(TyndalOverallBlock* overall) : mOverall(overall)
{
    if (mOverall != nullptr) {
        SetOverallDefaults(*mOverall);
        UpdateOverallAll(*mOverall);
    }
    SetTimbreDefaults(mTimbre);
    UpdateTimbreAll(mTimbre);

    SetFlag(attached, false);
    SetFlag(detachRequested, false);
    SetFlag(detached, false);
    midiOutCount = 0;

    RestartNoise();
    mOutputGain[0].Set(0.0f);
    mOutputGain[1].Set(0.0f);

    // A provisional rate, so that the constants are usable before SetSampleRate: 44 samples per
    // millisecond and control blocks of 220. mReady is not raised here.
    SetRateConstants(44100.0f);
    // The centre of the bend range, the same resting value that ResetControllers restores.
    mSources[kSourcePitchBend] = 0.5f;

    TyndalWorkerThread::EngineCreated();

    const TyndalParamRow* rows = ParamTable();
    // The table ends at the row with a null name, which is not counted.
    while (rows[mNumParameters].name != nullptr)
        ++mNumParameters;
    mRowAudioCapture = FindParameter("Audio_LC_1");
    mRowEnvelopeData = FindParameter("EnvelopeData");

    // Both loops start at 1 because code 0 sits at position 0 in both tables.
    for (int p = 1; p < 10; ++p)
        mSourcePositions[kSourceCodes[p]] = p;
    for (int p = 1; p < 32; ++p)
        mDestinationPositions[kDestinationCodes[p]] = p;

    if (mNotePool.Allocate()) {
        for (int i = 0; i < kVoicePoolSize; ++i) {
            mNotePool.records()[i].controlStep = mRate.samplesPerMs;
            mNotePool.records()[i].controlBlock = mRate.controlBlock;
        }
    }
    if (mPartialVoicePool.Allocate()) {
        for (int i = 0; i < kVoicePoolSize; ++i) {
            TyndalPartialVoice& r = mPartialVoicePool.records()[i];
            r.controlStep = mRate.samplesPerMs;
            r.controlBlock = mRate.controlBlock;
            // The multiplier is odd, so no two pool records share a seed modulo 2^32, and the
            // fixed formula gives the same seeds in each new engine.
            r.lfoSeed = static_cast<uint32_t>(i) * 2654435761u + 12345u;
        }
    }

    char name[48];
    for (int p = 1; p <= kPartials; ++p) {
        TyndalPartial& partial = mTimbre.partials[p - 1];
        std::snprintf(name, sizeof(name), "PartialVolume %d", p);
        partial.firstRow = FindParameter(name);
        // Only the first row of each group is looked up. Reports reach the others by adding an
        // offset, so a group's rows must stay consecutive and in field order in the parameter
        // table.
        const char* const harmonics[4] = {"PartialCCoeff_1", "PartialCPhase_1", "PartialMCoeff_1", "PartialMPhase_1"};
        for (int h = 0; h < 4; ++h) {
            std::snprintf(name, sizeof(name), "%s %d", harmonics[h], p);
            partial.firstHarmonicRows[h] = FindParameter(name);
        }
        std::snprintf(name, sizeof(name), "Partial %d Frame 0", p);
        partial.firstFrameDataRow = FindParameter(name);
    }
    for (int k = 1; k <= kModulators; ++k) {
        std::snprintf(name, sizeof(name), "Modulator_%d_Source", k);
        mRowModulatorSource[k - 1] = FindParameter(name);
        std::snprintf(name, sizeof(name), "Modulator_%d_Partial_1", k);
        mRowModulatorPartial[k - 1] = FindParameter(name);
    }
    mRowTimbreVolume = FindParameter("TimbreVolume");
    // Twelve set bits, one for each partial.
    mLoadPartialMask = 4095;

    BuildWaveformPresets();

    tempoBpm = 120.0f;
    tempoBps = 2.0f;

    ReleaseAllVoices();
    // Entered with `false` here; Detach pushes the same engine with `true` when it wants to leave.
    TyndalWorkerThread::Push(this, false);

    // Final editor state: partial 1 selected alone, only Partial_Shift lit.
    mSinglePartial = true;
    mSelectedPartial = 0;
    mPartialButtonState[12] = 1;
    mPartialButtonLamp[12] = 1;
    mShift = true;
    RecomputeMultiSelection();
    RefreshMirrors();
    // Nothing has been read yet, so nothing waits to be reported.
    mPartialMirror.dirty = mFrameMirror.dirty = mHarmonicMirror.dirty = mModulatorMirror.dirty = 0;
    paramsChanged = false;
}

// CTyndalDelete has already called Detach, so the call below serves engines destroyed in another
// way.
CTyndalWorker::~CTyndalWorker()
{
    // An engine destroyed without Detach must still leave the worker first.
    if (!Flag(detached))
        Detach();
    TyndalWorkerThread::EngineDestroyed();
    // Not rendering and left the worker: what the worker did not release goes.
    delete mLoadedTimbre.exchange(nullptr);
    // A timbre that was applied but not yet released is still owned through this pointer. The
    // exchange leaves null behind, so it cannot be deleted twice.
    delete mAppliedTimbre.exchange(nullptr);
    mWaveTables.ReleaseAllWaveSets(mPartialTables);
    mRoutingSets.ReleaseAllRoutingSets();
}

// Derives the timing constants from the rate, which must be finite and above zero; SetSampleRate
// checks that. At 48000 a millisecond is 48 samples, a control block 240 samples, and there are
// 200 blocks per second.
void CTyndalWorker::SetRateConstants(float r)
{
    TyndalRateConstants& c = mRate;
    c.rate = r;
    c.rateDouble = r;
    c.period = 1.0f / r;
    c.period65536 = 65536.0f / r;
    c.samplesPerMs = static_cast<int>(r * 0.001f);
    // A rate below 1000 truncates to 0 samples, and the reciprocals below would become infinite.
    if (c.samplesPerMs < 1)
        c.samplesPerMs = 1;
    c.controlBlock = 5 * c.samplesPerMs;
    c.perMsDouble = 1.0 / c.samplesPerMs;
    c.perBlockDouble = 1.0 / c.controlBlock;
    // Divided by the truncated step, not set to 1000: at 44100 a step has 44 samples, so about
    // 1002.27 steps make up a second. Using 1000 would make timed processes drift from the sample
    // clock.
    c.msPerSecondDouble = c.rateDouble / c.samplesPerMs;
    c.blocksPerSecondDouble = c.rateDouble / c.controlBlock;
    c.perMs = static_cast<float>(c.perMsDouble);
    c.perBlock = static_cast<float>(c.perBlockDouble);
    c.msPerSecond = static_cast<float>(c.msPerSecondDouble);
    c.blocksPerSecond = static_cast<float>(c.blocksPerSecondDouble);
    c.gainSmoothing = OnePoleCoefficient(20.0f, r);
    c.smoothing10[0] = c.smoothing10[1] = OnePoleCoefficient(10.0f, r);
    c.smoothing30[0] = c.smoothing30[1] = OnePoleCoefficient(30.0f, r);
    mNoise[0].SetSampleRate(r);
    mNoise[1].SetSampleRate(r);
}

// Fills four harmonic spectra. Coefficients are stored as positions in the level curve, not as
// amplitudes, so coefficientSum adds up positions too.
void CTyndalWorker::BuildWaveformPresets()
{
    for (int w = 0; w < 4; ++w) {
        TyndalWaveformPreset& preset = mWaveforms[w];
        preset.coefficientSum = 0.0f;
        for (int i = 0; i < kHarmonics; ++i) {
            const int n = i + 1;
            const bool odd = (n & 1) != 0;
            float amplitude = 0.0f;
            float phase = 0.0f;
            switch (w) {
            case 0: // sine
                amplitude = n == 1 ? 1.0f : 0.0f;
                break;
            case 1: // triangle
                amplitude = odd ? 1.0f / static_cast<float>(n * n) : 0.0f;
                // Among the odd harmonics, 3, 7, 11 and so on get the other phase value while 1,
                // 5, 9 keep 0. Harmonic 3 has amplitude 1/9.
                phase = n % 4 == 3 ? 0.8f : 0.0f;
                break;
            case 2: // ramp
                amplitude = 1.0f / static_cast<float>(n);
                break;
            default: // square
                amplitude = odd ? 1.0f / static_cast<float>(n) : 0.0f;
                break;
            }
            // Silent harmonics bypass the search and get exactly 0.
            preset.coefficients[i] = amplitude > 0.0f ? LevelPosition(amplitude) : 0.0f;
            preset.phases[i] = phase;
            preset.coefficientSum += preset.coefficients[i];
        }
    }
}

void CTyndalWorker::ReleaseAllVoices()
{
    // Forced release of every voice; the request flags stay for the render,
    // which clears them.
    for (TyndalVoice* v = mActiveVoices.head; v != nullptr;) {
        // Read before the release, so the walk survives ReleaseVoice unlinking the voice.
        TyndalVoice* next = TyndalList<TyndalVoice, kVoiceSlotActive>::Next(v);
        ReleaseVoice(v, true);
        v = next;
    }
}


int CTyndalWorker::GetNumParameters()
{
    return mNumParameters;
}

const TyndalParamRow* CTyndalWorker::GetParameterInfo(int index)
{
    return &ParamTable()[index];
}

// A linear search with string compares, so the constructor looks rows up once and keeps the
// numbers. Since 0 also means "not found", the stored row numbers treat 0 as absent, and reports
// skip such groups.
int CTyndalWorker::FindParameter(const char* name)
{
    if (name == nullptr)
        return 0;
    const TyndalParamRow* rows = ParamTable();
    for (int i = 0; i < mNumParameters; ++i)
        if (std::strcmp(rows[i].name, name) == 0)
            return i;
    return 0;
}

const char* CTyndalWorker::GetParameterName(int index)
{
    return InRange(index) ? ParamTable()[index].name : nullptr;
}


// An index other than 0 or 1 yields the third text. The length leaves out the terminating zero.
const char* CTyndalWorker::RowText(const TyndalParamRow& row, int* length) const
{
    const char* text = row.index == 0 ? mTimbre.name : row.index == 1 ? mTimbre.description : mTimbre.nullString;
    *length = static_cast<int>(std::strlen(text));
    return text;
}

// Handles both kinds of row. A null `dst` or a small capacity is a size query: it returns false
// with the needed size in *size. An index out of range, or a family without readable data, also
// returns false but with size 0.
bool CTyndalWorker::GetParameterData(int index, void* dst, int* size)
{
    if (size == nullptr)
        return false;
    if (!InRange(index)) {
        *size = 0;
        return false;
    }
    const TyndalParamRow& row = ParamTable()[index];
    // A Value row can be read as data too: its normalised value as four raw float bytes.
    if (row.kind == kTyndalKindValue) {
        if (dst == nullptr || *size < 4) {
            *size = 4;
            return false;
        }
        const float value = GetParameterValue(index);
        std::memcpy(dst, &value, 4);
        *size = 4;
        return true;
    }
    switch (row.family) {
    case kFamilyFrameData:
    case kFamilyEnvelopeCapture: {
        const int needed = row.family == kFamilyFrameData ? kFrameRecordSize : kEnvelopeCaptureSize;
        if (dst == nullptr || *size < needed) {
            *size = needed;
            return false;
        }
        if (row.family == kFamilyFrameData) {
            std::memcpy(dst, &PartialOf(row.owner).frames[row.index], sizeof(TyndalFrame));
        } else {
            // Gathered value by value through LoadValue, then copied as bytes, so `dst` needs no
            // float alignment.
            float values[kPartials * 6];
            for (int p = 0; p < kPartials; ++p)
                for (int i = 0; i < 6; ++i)
                    values[p * 6 + i] = LoadValue(mEnvelopeCapture[p][i]);
            std::memcpy(dst, values, sizeof(values));
        }
        *size = needed;
        return true;
    }
    case kFamilyTimbreText: {
        int length = 0;
        const char* text = RowText(row, &length);
        // No terminating zero is written: a name of four letters needs a capacity of 4 and reports
        // 4, so the caller has to add the end itself.
        if (dst != nullptr && *size >= length) {
            std::memcpy(dst, text, static_cast<size_t>(length));
            *size = length;
            return true;
        }
        *size = length;
        return false;
    }
    case kFamilyAudioCapture:
        // Captured audio comes only through GetChangedTexts.
        *size = 0;
        return true;
    default:
        *size = 0;
        return false;
    }
}



// The flash and the blink timers run before the flag is tested, so a change they raise goes out in
// this same call. Lamp rows go first; value rows wait for a call in which no lamp has changed.
int CTyndalWorker::GetChangedParameters(int** ids, float** values)
{
    // A finished storage job flashes the entry lamps (started here, on the
    // thread that owns the lamps).
    if (mFlashPending.exchange(false))
        StartConfirmationFlash();
    if (timersActive)
        RunBlinkTimers();
    if (!paramsChanged)
        return 0;
    // Cleared before collecting, not after: a change that arrives meanwhile raises the flag again
    // and is found by a later call.
    paramsChanged = false;
    int n = ReportLamps();
    if (n == 0)
        n = ReportChanges();
    if (n > 0) {
        if (ids != nullptr)
            *ids = mReportRows;
        if (values != nullptr)
            *values = mReportValues;
        paramsChanged = true; // the processor calls again until a call finds nothing
        return n;
    }
    // Once the processor has collected a load's changes its outcome shows.
    if (mJobOutcome.loadDeferred.load())
        CompleteDeferredLoad();
    return 0;
}

// Reports the entries whose current value differs from the last one handed out, starting at
// element 0 of the report arrays, and returns their number. An entry with row 0 has no parameter
// and is skipped. Recording the value as reported keeps it from going out twice.
template <int N>
int CTyndalWorker::ReportMirror(TyndalMirror<N>& m)
{
    if (!m.dirty)
        return 0;
    int n = 0;
    for (int i = 0; i < N && n < kReportCapacity; ++i) {
        if (m.row[i] == 0 || m.current[i] == m.reported[i])
            continue;
        m.reported[i] = m.current[i];
        mReportRows[n] = m.row[i];
        mReportValues[n] = m.current[i];
        ++n;
    }
    // A group larger than the arrays goes on at the next call.
    if (n < kReportCapacity)
        m.dirty = 0;
    return n;
}

// Returns one group per call, in a fixed order: mirrors, then a partial, then a modulator.
// GetChangedParameters keeps its flag raised while this returns rows, so the remaining groups
// follow in later calls.
int CTyndalWorker::ReportChanges()
{
    int n = 0;
    // The chain stops at the first mirror with something to report. Going on would overwrite its
    // rows, since each mirror fills the arrays from the start.
    if ((n = ReportMirror(mTimbreMirror)) || (n = ReportMirror(mPartialMirror)) ||
        (n = ReportMirror(mFrameMirror)) || (n = ReportMirror(mHarmonicMirror)) ||
        (n = ReportMirror(mModulatorMirror)) || (n = ReportMirror(mFramesMirror)))
        return n;
    // One partial per call: its parameters, then its four harmonic arrays.
    // What does not fit stays for the next call.
    auto pendingEmpty = [&]() {
        for (uint64_t m : mPendingMasks)
            if (m != 0)
                return false;
        return true;
    };
    // New masks are taken only once the old ones are used up, because mPendingMasks belongs to the
    // single partial in mReportPartial.
    if (pendingEmpty()) {
        for (int k = 0; k < kPartials && pendingEmpty(); ++k) {
            TyndalPartial& p = mTimbre.partials[(mReportPartial + k) % kPartials];
            // Taking and clearing in one step keeps a bit that another thread sets at that moment:
            // it lands either in this round or in the next.
            mPendingMasks[0] = std::atomic_ref<uint64_t>(p.reportMask).exchange(0);
            for (int h = 0; h < 4; ++h)
                mPendingMasks[1 + h] = std::atomic_ref<uint64_t>(p.harmonicReportMasks[h]).exchange(0);
            if (!pendingEmpty())
                mReportPartial = (mReportPartial + k) % kPartials;
        }
    }
    if (!pendingEmpty()) {
        const TyndalPartial& p = mTimbre.partials[mReportPartial];
        for (int g = 0; g < 5 && n < kReportCapacity; ++g) {
            uint64_t& mask = mPendingMasks[g];
            // Group 0 holds the partial's own parameters, groups 1 to 4 its harmonic arrays.
            const int first = g == 0 ? p.firstRow : p.firstHarmonicRows[g - 1];
            while (mask != 0 && n < kReportCapacity) {
                // Takes the lowest set bit, then clears it. A mask of binary 10100 reports first +
                // 2 and then first + 4.
                const int bit = __builtin_ctzll(mask);
                mask &= mask - 1;
                // A group without rows still has its bits used up; otherwise the pending masks
                // would never empty.
                if (first == 0)
                    continue;
                mReportRows[n] = first + bit;
                mReportValues[n] = GetParameterValue(first + bit);
                ++n;
            }
        }
        // Moving on only when the partial is finished gives the partials turns, so one that
        // changes constantly cannot hold back the others.
        if (pendingEmpty())
            mReportPartial = (mReportPartial + 1) % kPartials;
        if (n > 0)
            return n;
    }
    // Then the modulators' changed fields and amounts.
    for (int k = 0; k < kModulators && n == 0; ++k) {
        // The loop ends after the first modulator that reports something, so the masks of later
        // ones stay untouched for the next call.
        const uint32_t fields = std::atomic_ref<uint32_t>(mModulatorChangedFields[k]).exchange(0);
        const uint32_t amounts = std::atomic_ref<uint32_t>(mModulatorChangedAmounts[k]).exchange(0);
        for (int i = 0; i < 4; ++i)
            if ((fields & (1u << i)) && mRowModulatorSource[k] != 0) {
                mReportRows[n] = mRowModulatorSource[k] + i;
                mReportValues[n] = GetParameterValue(mRowModulatorSource[k] + i);
                ++n;
            }
        for (int i = 0; i < kPartials; ++i)
            if ((amounts & (1u << i)) && mRowModulatorPartial[k] != 0) {
                mReportRows[n] = mRowModulatorPartial[k] + i;
                mReportValues[n] = GetParameterValue(mRowModulatorPartial[k] + i);
                ++n;
            }
    }
    return n;
}

// Publishes a request under a sequence count. From 4 it goes to 5 while the arguments are written
// and to 6 when they are complete; TakeJob runs only an even count that did not move while it
// read. One thread at a time may post: two overlapping posts would make the count even in the
// middle of a write.
void CTyndalWorker::Post(bool save, int u, int d, int l, int b, int e, uint32_t mask)
{
    JobRequest& j = mJobs;
    std::atomic<int32_t>& requested = save ? j.saveRequested : j.loadRequested;
    std::atomic<int32_t>& otherRequested = save ? j.loadRequested : j.saveRequested;
    std::atomic<int32_t>& otherDone = save ? j.loadDone : j.saveDone;
    j.armed.store(0);
    requested.fetch_add(1); // odd while the arguments are written
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Marks a waiting job of the other direction as done, so a load drops a save that has not been
    // taken yet, and the reverse.
    otherDone.store(otherRequested.load());
    j.universe.store(u);
    j.domain.store(d);
    j.library.store(l);
    j.bank.store(b);
    j.entry.store(e);
    j.targetBank.store(0);
    j.partialMask.store(save ? kAllPartials : mask);
    j.armed.store(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    requested.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void CTyndalWorker::PostSave(int u, int d, int l, int b, int e)
{
    Post(true, u, d, l, b, e, kAllPartials);
}

// A mask of 0 stands for all partials; otherwise bit 0 is partial 1, so 5 loads partials 1 and 3.
// Bits above the twelfth are dropped.
void CTyndalWorker::PostLoad(int u, int d, int l, int b, int e, uint32_t mask)
{
    Post(false, u, d, l, b, e, mask == 0 ? kAllPartials : mask & kAllPartials);
    mReleaseAll.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Raised last, so a thread that sees it also finds the request and the release order in place.
    mPendingWork.store(true);
}

// A load counts as pending beyond its request: also while its timbre waits to be applied and while
// its outcome waits for the processor to collect the changes.
bool CTyndalWorker::JobsPending() const
{
    return mJobs.saveRequested.load() != mJobs.saveDone.load() || mJobs.loadRequested.load() != mJobs.loadDone.load() ||
           mLoadedTimbre.load() != nullptr || mJobOutcome.loadDeferred.load() != 0;
}

// Returns true when a request is outstanding, even one that cannot run yet; *run tells whether the
// arguments are complete and may be used. Caught at count 5, a request is noted as 5 without
// running, and 6 then differs from 5 and is taken.
bool CTyndalWorker::TakeJob(bool save, JobArguments* a, bool* run)
{
    JobRequest& j = mJobs;
    std::atomic<int32_t>& requested = save ? j.saveRequested : j.loadRequested;
    std::atomic<int32_t>& done = save ? j.saveDone : j.loadDone;
    *run = false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int32_t s = requested.load();
    if (s == done.load())
        return false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    a->armed = j.armed.load() != 0;
    a->u = j.universe.load();
    a->d = j.domain.load();
    a->l = j.library.load();
    a->b = j.bank.load();
    a->e = j.entry.load();
    a->bank = j.targetBank.load();
    a->mask = j.partialMask.load();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A request caught half-written is seen again, complete, at the next step.
    if (requested.load() == s && s != done.load()) {
        done.store(s);
        *run = a->armed && (s & 1) == 0;
    }
    return true;
}

// Records the outcome before showOutcome is set, and counts the job as finished last, so a reader
// that sees the new count finds the rest written. Reached from the job functions and, for a load
// that succeeded, from CompleteDeferredLoad.
void CTyndalWorker::FinishJob(bool ok)
{
    mJobOutcome.completedAt.store(Norvane::Platform::NowTicks100ns());
    mJobOutcome.status.store(ok ? 2 : 11);
    mJobOutcome.showOutcome.store(1);
    // The render thread raises the report flag at its next block start: the
    // flag is its own, so this thread only leaves word of the flash.
    mFlashPending.store(true);
    mJobOutcome.finished.fetch_add(1);
}

void CTyndalWorker::RunSaveJob(const JobArguments& a)
{
    std::string error;
    // The bank is tested first, so SaveEntry does not run for another bank. The sounding timbre is
    // saved directly, without a copy.
    const bool ok = a.bank == 0 && SaveEntry(mTimbre, a.u, a.d, a.l, a.b, a.e, &error);
    mJobError = a.bank == 0 ? error : "only bank 0 holds a timbre";
    FinishJob(ok);
}

void CTyndalWorker::RunLoadJob(const JobArguments& a)
{
    std::string error = "only bank 0 holds a timbre";
    bool ok = false;
    std::unique_ptr<TyndalTimbre> loaded;
    if (a.bank == 0) {
        // Read into a copy: a missing or damaged entry changes nothing.
        loaded.reset(new (std::nothrow) TyndalTimbre());
        if (loaded) {
            // Starts from the present values, so whatever the entry or the partial mask leaves
            // alone stays as it is.
            CopyTimbreValues(*loaded, mTimbre);
            ok = LoadEntry(*loaded, a.u, a.d, a.l, a.b, a.e, a.mask, &error);
        } else {
            error = "out of memory";
        }
    }
    mJobError = ok ? std::string() : error;
    if (!ok) {
        FinishJob(false);
        return;
    }
    // The render makes it the sounding timbre at its next block start and
    // completes the job's outcome there.
    mLoadedTimbre.store(loaded.release());
    // The pointer now owns the timbre. It has to be visible before the work flag, or the render
    // could wake and find nothing to apply.
    Fence();
    mPendingWork.store(true);
}

// Takes the loaded timbre over and passes the object on through mAppliedTimbre instead of deleting
// it here, which keeps the freeing of memory out of this call. While that slot is still occupied,
// a newly loaded timbre waits.
void CTyndalWorker::ApplyLoadedTimbre()
{
    TyndalTimbre* loaded = mLoadedTimbre.load();
    if (loaded == nullptr || mAppliedTimbre.load() != nullptr)
        return;
    mLoadedTimbre.store(nullptr);
    ApplyTimbre(*loaded);
    Fence();
    mAppliedTimbre.store(loaded);
    // ApplyTimbre raises this flag, so a load normally completes later, from GetChangedParameters.
    if (paramsChanged) {
        // Shown once the processor has collected the load's changes.
        mJobOutcome.loadDeferred.store(1);
        return;
    }
    CompleteDeferredLoad();
}

// Ends a successful load, either directly after it was applied or once the change reports have run
// dry.
void CTyndalWorker::CompleteDeferredLoad()
{
    mJobOutcome.loadDeferred.store(0);
    if (mAnySelected)
        mJobOutcome.refreshSelection.store(1);
    FinishJob(true);
}

// Collects texts, frame records and captures into one list. The data pointers lead into the
// engine's own storage, so the bytes have to be used before that storage changes, and text sizes
// leave out the terminating zero.
int CTyndalWorker::GetChangedTexts(int** ids, const char*** data, int** sizes)
{
    int n = 0;
    auto add = [&](int row, const void* bytes, int size) {
        mTextRows[n] = row;
        mTextData[n] = static_cast<const char*>(bytes);
        mTextSizes[n] = size;
        ++n;
    };
    // The flag is lowered, then raised again below if anything is left. With a new name and
    // changed frames, the first call hands out the name alone and the second the frames of the
    // first changed partial.
    if (textsChanged) {
        textsChanged = false;
        const char* texts[3] = {mTimbre.name, mTimbre.description, mTimbre.nullString};
        for (int i = 0; i < 3; ++i)
            if (mTextChanged[i]) {
                mTextChanged[i] = 0;
                add(kRowTimbreText + i, texts[i], static_cast<int>(std::strlen(texts[i])));
            }
        // The changed frame records of the first partial that has any; the
        // rest wait for the next call.
        for (int p = 0; p < kPartials && n == 0; ++p) {
            TyndalPartial& part = mTimbre.partials[p];
            if (!part.anyFrameChanged || part.firstFrameDataRow == 0)
                continue;
            for (int f = 0; f < kFrames && n < kReportCapacity; ++f)
                if (part.frameChanged[f]) {
                    part.frameChanged[f] = 0;
                    add(part.firstFrameDataRow + f, &part.frames[f], static_cast<int>(sizeof(TyndalFrame)));
                }
            part.anyFrameChanged = 0;
            // Checked again because the loop above stops when the list is full, and frames it did
            // not reach must keep the partial marked.
            for (int f = 0; f < kFrames; ++f)
                if (part.frameChanged[f])
                    part.anyFrameChanged = 1;
        }
        for (int p = 0; p < kPartials && !textsChanged; ++p)
            if (mTimbre.partials[p].anyFrameChanged)
                textsChanged = true;
        for (uint8_t c : mTextChanged)
            if (c)
                textsChanged = true;
    }
    // Captured audio: left channels of the twelve partials, then the right
    // ones, each channel that captured (every channel with AudioCaptureAll).
    if (n == 0 && captureReady && mCaptureMode != 0 && (mCaptureDirty[0] || mCaptureDirty[1]) &&
        mRowAudioCapture != 0) {
        const bool all = mOverall != nullptr && mOverall->derived.captureAll;
        int block = 0;
        for (int c = 0; c < 2; ++c)
            for (int p = 0; p < kPartials; ++p) {
                if (!all && !mCaptureChannel[p])
                    continue;
                // Rows are numbered by what is sent, not by partial. If only partials 2 and 5
                // captured, offsets 0 and 1 are their left channels and 2 and 3 their right ones.
                // In the mode that sends all, a partial that captured nothing sends the silent
                // buffer, which keeps the 24 offsets fixed.
                add(mRowAudioCapture + block++, mCaptureChannel[p] ? mCapture[p][c] : mSilentCapture,
                    static_cast<int>(sizeof(float)) * kCaptureSamples);
            }
        for (bool& f : mCaptureChannel)
            f = false;
        mCaptureDirty[0] = mCaptureDirty[1] = false;
    }
    // The envelope capture, when it is sent and something new was captured.
    if (captureReady && mEnvelopeReady && mRowEnvelopeData != 0 && mOverall != nullptr &&
        mOverall->derived.envelopeCapture && mOverall->derived.envelopeSend && n < kReportCapacity) {
        // A copy, so that a capture written after this call does not alter what the caller is
        // still reading.
        for (int p = 0; p < kPartials; ++p)
            for (int i = 0; i < 6; ++i)
                mEnvelopeReport[p][i] = LoadValue(mEnvelopeCapture[p][i]);
        add(mRowEnvelopeData, mEnvelopeReport, static_cast<int>(sizeof(mEnvelopeReport)));
        mEnvelopeReady = false;
    }
    if (n > 0) {
        if (ids != nullptr)
            *ids = mTextRows;
        if (data != nullptr)
            *data = mTextData;
        if (sizes != nullptr)
            *sizes = mTextSizes;
    }
    return n;
}

bool CTyndalWorker::GetState(int bank, void* buffer, int* size)
{
    if (size == nullptr)
        return false;
    if (bank != 0) {
        *size = 0;
        return false;
    }
    // A null buffer counts as capacity 0, whatever *size says. In both cases *size then carries
    // back what WriteTimbreText left there.
    int32_t capacity = buffer != nullptr ? *size : 0;
    const bool ok = WriteTimbreText(mTimbre, &capacity, static_cast<char*>(buffer), nullptr);
    *size = capacity;
    return ok;
}

bool CTyndalWorker::SetState(int bank, const void* data, int size)
{
    if (bank != 0) {
        mStateError = "only bank 0 holds a timbre";
        return false;
    }
    if (data == nullptr || size <= 0) {
        mStateError = "empty state";
        return false;
    }
    // The text is read into a copy first: a chunk that is refused, cut short
    // or damaged changes nothing of the sounding timbre.
    auto loaded = std::make_unique<TyndalTimbre>();
    CopyTimbreValues(*loaded, mTimbre);
    TyndalMemoryStreamBuffer memory(data, size);
    std::istream in(&memory);
    TyndalTextResult result;
    ReadTimbreText(*loaded, kAllPartials, in, &result);
    // Both are needed: text can parse without an error and still end too early.
    if (!result.ok || !result.complete) {
        mStateError = std::string("state refused: ") + result.error +
                      (result.line > 0 ? " at line " + std::to_string(result.line) : std::string());
        return false;
    }
    mStateError.clear();
    ApplyTimbre(*loaded);
    return true;
}

// Brings `loaded` into the sounding timbre by copying, so the caller keeps ownership of it. The
// differences are recorded first, since after CopyTimbreValues both sides are equal; then the
// derived values are rebuilt, the render is told and the mirrors are refreshed.
void CTyndalWorker::ApplyTimbre(const TyndalTimbre& loaded)
{
    TyndalTimbre& t = mTimbre;
    // Everything that differs from what was there is registered for reporting:
    // the mirrors of the timbre and of the selected partial keep their last
    // reported values, so that the refreshed ones differ from them.
    float timbreBefore[kTimbreValues];
    // These lengths must match the mirrors' reported arrays, because the copies in both directions
    // use the local sizes.
    float partialBefore[kPartialValues];
    float harmonicsBefore[4 * kHarmonics];
    std::memcpy(timbreBefore, mTimbreMirror.reported, sizeof(timbreBefore));
    std::memcpy(partialBefore, mPartialMirror.reported, sizeof(partialBefore));
    std::memcpy(harmonicsBefore, mHarmonicMirror.reported, sizeof(harmonicsBefore));
    for (int m = 0; m < kModulators; ++m) {
        // Reads four neighbouring floats starting at `source`, so these fields must stay adjacent
        // and in the order of their parameter rows, to which the bits are added.
        const float* a = &t.modulators[m].source;
        const float* b = &loaded.modulators[m].source;
        for (int k = 0; k < 4; ++k)
            if (LoadValue(a[k]) != b[k])
                mModulatorChangedFields[m] |= 1u << k;
        for (int k = 0; k < kPartials; ++k)
            if (LoadValue(t.modulators[m].amounts[k]) != loaded.modulators[m].amounts[k])
                mModulatorChangedAmounts[m] |= 1u << k;
    }
    for (int p = 0; p < kPartials; ++p) {
        TyndalPartial& to = t.partials[p];
        const TyndalPartial& from = loaded.partials[p];
        // One bit per value in a 64-bit mask, so there can be no more than 64 values; the harmonic
        // masks below have the same limit.
        for (int i = 0; i < kPartialValues; ++i)
            if (LoadValue(to.values[i]) != from.values[i])
                to.reportMask |= uint64_t{1} << i;
        for (int f = 0; f < kFrames; ++f) {
            const TyndalFrame& a = to.frames[f];
            const TyndalFrame& b = from.frames[f];
            if (std::memcmp(&a, &b, sizeof(TyndalFrame)) != 0) {
                to.frameChanged[f] = 1;
                to.anyFrameChanged = 1;
            }
            // Harmonic rows are compared for frame 0 only. Changes in the other frames go out as
            // whole frame records.
            if (f == 0) {
                const float* arrays[4][2] = {{a.carrierCoefficients, b.carrierCoefficients},
                                             {a.carrierPhases, b.carrierPhases},
                                             {a.modulatorCoefficients, b.modulatorCoefficients},
                                             {a.modulatorPhases, b.modulatorPhases}};
                for (int fam = 0; fam < 4; ++fam)
                    for (int k = 0; k < kHarmonics; ++k)
                        if (LoadValue(arrays[fam][0][k]) != arrays[fam][1][k])
                            to.harmonicReportMasks[fam] |= uint64_t{1} << k;
            }
        }
        to.changed = 1;
    }
    // Or-ed in, so a text change that still waits to be reported is not lost when this load brings
    // no new one.
    mTextChanged[0] |= std::strcmp(t.name, loaded.name) != 0 ? 1 : 0;
    mTextChanged[1] |= std::strcmp(t.description, loaded.description) != 0 ? 1 : 0;
    CopyTimbreValues(t, loaded);
    UpdateTimbreAll(t);
    // Raised after the values and their derived data are in place, so a changed version stands for
    // finished content.
    for (TyndalPartial& p : t.partials)
        p.header.version.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    mRenderChanges.fetch_or(0x60002);
    mRestartNoise.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    mPartialsChanged = 1;
    RefreshMirrors();
    std::memcpy(mTimbreMirror.reported, timbreBefore, sizeof(timbreBefore));
    std::memcpy(mPartialMirror.reported, partialBefore, sizeof(partialBefore));
    std::memcpy(mHarmonicMirror.reported, harmonicsBefore, sizeof(harmonicsBefore));
    // Restoring the old values is not enough: ReportMirror skips a mirror that is not marked
    // dirty.
    mTimbreMirror.dirty = mPartialMirror.dirty = mHarmonicMirror.dirty = 1;
    paramsChanged = true;
    textsChanged = true;
}

void CTyndalWorker::SetTempo(float bpm)
{
    tempoBpm = bpm;
    // Multiplies by 1/60, so 90 beats per minute gives 1.5 per second.
    tempoBps = bpm * 0.016666668f;
    // Tempo-synchronised rates follow (called on the render's thread, which
    // owns the installed routing set).
    if (mRoutingSets.current != nullptr && mRoutingSets.current->sourceMasks[50] != 0)
        mModulationChanges.fetch_or(mRoutingSets.current->sourceMasks[50]);
}

float CTyndalWorker::ValueToPlain(int index, float value)
{
    if (!InRange(index))
        return value;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.stepCount == 0)
        return value;
    return FamilyToPlain(row.family, row.index, value, true);
}

float CTyndalWorker::PlainToValue(int index, float plain)
{
    if (!InRange(index))
        return plain;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.stepCount == 0)
        return plain;
    return FamilyToValue(row.family, row.index, plain, true);
}

// An index out of range still clears the full 32 bytes, so `text` must have that room in each
// case.
int CTyndalWorker::FormatPlain(int index, char* text, float plain, int intWidth, int totalExtra, int padWithSpaces)
{
    if (text == nullptr)
        return 0;
    if (!InRange(index)) {
        std::memset(text, 0, kTyndalTextSize);
        return 0;
    }
    return FormatPlainText(text, plain, ParamDecimals(index), intWidth, totalExtra, padWithSpaces);
}

int CTyndalWorker::FormatPlainDefault(int index, char* text, float plain)
{
    return FormatPlain(index, text, plain, 0, 0, 0);
}

int CTyndalWorker::GetParameterDisplay(int index, char* text)
{
    CTyndal* self = this; // each step through the table of virtual operations
    // An index out of range passes through as value 0 and ends in a cleared text of length 0.
    return self->FormatPlainDefault(index, text, self->ValueToPlain(index, self->GetParameterValue(index)));
}

int CTyndalWorker::GetMidiOut(const TyndalMidiOutEvent** events)
{
    if (events != nullptr)
        *events = mMidiOut;
    const int count = midiOutCount;
    // Only the count is reset. The events stay in place until QueueMidiOut writes over them from
    // the start, so the caller has to read them before more are queued.
    midiOutCount = 0;
    return count;
}

void CTyndalWorker::QueueMidiOut(uint8_t status, uint8_t data1, uint8_t data2)
{
    // When the list is full the new event is dropped and the queued ones are kept.
    if (midiOutCount >= kTyndalMidiOutCapacity)
        return;
    TyndalMidiOutEvent& e = mMidiOut[midiOutCount];
    e.length = 3;
    e.bytes[0] = status;
    e.bytes[1] = data1;
    e.bytes[2] = data2;
    e.bytes[3] = 0;
    ++midiOutCount;
}

// Starting from the same seeds makes the noise repeatable after a timbre or rate change, both of
// which request a restart.
void CTyndalWorker::RestartNoise()
{
    // Two fixed seeds, one per channel, keep left and right apart; the
    // smoothed gains and the filter coefficient stay.
    constexpr uint32_t kSeed = 0x2545F491u;
    for (int c = 0; c < 2; ++c) {
        const TyndalSmoother gain = mNoise[c].gain;
        const float coefficient = mNoise[c].coefficient;
        // Replaces the whole generator, which is why gain and coefficient are saved above and put
        // back below.
        mNoise[c] = TyndalNoise(static_cast<int32_t>(c == 0 ? kSeed : kSeed * 2654435761u + 1u));
        mNoise[c].gain = gain;
        mNoise[c].coefficient = coefficient;
    }
}

// Changes the constants while mReady is down, then asks for the old voices to be killed, since
// they were set up for the previous rate. The kill order comes before the work flag, and mReady
// rises last, when everything else is in place.
void CTyndalWorker::SetSampleRate(float rate)
{
    // A rate that cannot be one keeps the engine as it is.
    if (!std::isfinite(rate) || !(rate > 0.0f))
        return;
    mReady.store(false);
    SetRateConstants(rate);
    mRenderChanges.fetch_or(kRenderChangesRate);
    mRestartNoise.store(true);
    Fence();
    mKillAll.store(true);
    Fence();
    mPendingWork.store(true);
    Fence();
    mReady.store(true);
    Fence();
}

// Leaves the worker thread and frees the voice pools. The pools may go only after `detached` is
// set, as the worker can still be using the engine until then. A later call finds the request
// already made, skips the wait and finds no voices left.
void CTyndalWorker::Detach()
{
    mReady.store(false);
    ReleaseAllVoices();
    Fence();
    if (!Flag(detachRequested)) {
        SetFlag(detachRequested, true);
        if (TyndalWorkerThread::Running()) {
            TyndalWorkerThread::Push(this, true);
            // Polls every 10 ms and has no time limit, so this blocks the calling thread until the
            // worker answers.
            while (!Flag(detached))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            // No worker thread holds the engine: nothing to wait for.
            SetFlag(detached, true);
        }
    }
    // The pools go: every voice is unlinked first.
    while (mActiveVoices.head != nullptr)
        FreeVoice(mActiveVoices.head);
    mNotePool.Free();
    mPartialVoicePool.Free();
}

// Handles one complete channel message; stray data bytes and system messages are ignored. The
// channel number is dropped, so all sixteen channels play the same timbre. `message` must hold
// every byte of its type, as `size` is not checked.
void CTyndalWorker::MidiEvent(int size, const uint8_t* message)
{
    if (message == nullptr)
        return;
    const uint8_t status = message[0];
    if (status < 0x80 || status >= 0xF0)
        return;
    const int type = status & 0xF0;
    // Only messages with two data bytes read the second one.
    const int d1 = message[1] & 0x7F;
    switch (type) {
    case 0xB0:
        Controller(d1, message[2] & 0x7F);
        break;
    case 0xD0:
        // The factor is 1/127, so full pressure of 127 gives 1.
        mSources[kSourceChannelPressure] = static_cast<float>(d1) * 0.007874016f;
        RaiseSource(kSourceChannelPressure);
        break;
    case 0xE0: {
        int raw = d1 | (message[2] & 0x7F) << 7;
        // The 14-bit range has its centre at 8192, with one step more below than above. Raising 0
        // to 1 makes it even: 1 gives 0, 8192 gives 0.5 and 16383 gives 1, as the factor is
        // 1/16382.
        if (raw == 0)
            raw = 1;
        mSourceLsb[kSourcePitchBend] = d1;
        mSourceMsb[kSourcePitchBend] = message[2] & 0x7F;
        mSources[kSourcePitchBend] = static_cast<float>(raw - 8192) * 0.00006104261f + 0.5f;
        RaiseSource(kSourcePitchBend);
        break;
    }
    case 0x80:
        NoteOff(d1, message[2] & 0x7F);
        break;
    case 0x90: {
        // By MIDI convention a note-on with velocity 0 is a note-off.
        const int velocity = message[2] & 0x7F;
        if (velocity == 0)
            NoteOff(d1, 0);
        else
            NoteOn(d1, velocity);
        break;
    }
    case 0xA0: {
        const float pressure = static_cast<float>(message[2] & 0x7F) * 0.007874016f;
        // Only the first held voice found on the key takes the pressure; released ones are passed
        // over. The change bit is set only for a new value, so repeated messages cause no work.
        for (TyndalVoice* v = mGroup.keys[d1].head; v; v = TyndalList<TyndalVoice, kVoiceSlotKey>::Next(v)) {
            if (v->keyState == TyndalVoice::kHeld) {
                if (v->polyPressure != pressure) {
                    v->polyPressure = pressure;
                    v->changeWord.fetch_or(kVoicePressureChanged);
                }
                break;
            }
        }
        break;
    }
    default:
        // Program changes are ignored.
        break;
    }
}

// Maps a controller number to a source slot: 0-19 to 8-27, 64-79 to 28-43, 84 to 44 and 91-95 to
// 45-49. Numbers 32-51 carry the fine part of 0-19, so 1 and 33 both feed slot 9. Others are
// ignored.
void CTyndalWorker::Controller(int number, int value)
{
    int source = -1;
    bool leastSignificant = false;
    if (number <= 19) {
        source = 8 + number;
    } else if (number >= 32 && number <= 51) {
        source = 8 + number - 32;
        leastSignificant = true;
    } else if (number >= 64 && number <= 79) {
        source = 28 + number - 64;
    } else if (number == 84) {
        source = 44;
    } else if (number >= 91 && number <= 95) {
        source = 45 + number - 91;
    }
    if (source < 0)
        return;
    if (leastSignificant)
        mSourceLsb[source] = value;
    else
        mSourceMsb[source] = value;
    const int msb = mSourceMsb[source];
    // The fine factor is 1/127/128. A coarse 64 with fine 0 gives about 0.504. A coarse 127 is
    // fixed at 1, since any fine part would push the value above it.
    mSources[source] = msb == 127 ? 1.0f
                                  : static_cast<float>(msb) * 0.007874016f +
                                        static_cast<float>(mSourceLsb[source]) * 6.151575e-5f;
    // Raised after the value is stored, so whatever follows the change reads the new one.
    RaiseSource(source);
    if (SustainRouted(source))
        UpdateSustain();
}

void CTyndalWorker::ResetControllers()
{
    for (int s = kSourcePitchBend; s < kSourceCount; ++s) {
        const float rest = s == kSourcePitchBend ? 0.5f : 0.0f;
        const bool changed = mSources[s] != rest;
        mSources[s] = rest;
        // The stored bytes go too; otherwise a later message with only the fine part would combine
        // with the old coarse part.
        mSourceMsb[s] = mSourceLsb[s] = 0;
        // Sources already at rest are not raised, which spares needless recalculation.
        if (changed)
            RaiseSource(s);
    }
}


} // namespace Tyndal

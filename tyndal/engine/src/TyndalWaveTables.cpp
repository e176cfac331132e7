/*
 * Turns the harmonic levels and phases of each partial's frames into carrier and modulator wave
 * tables and passes them to the render. BuildWaveTables is called repeatedly and builds at most
 * one set per call, returning true while another call is needed. BuildSet gathers a set's tables,
 * TableFor shares a table whose inputs match or synthesises one, and HandOver publishes the set
 * through flags. Tables are counted by reference and reused once their count is 0, while released
 * sets go to a free list. A new set waits until the render has taken the last one.
 */
#include "TyndalWaveTables.h"

#include "TyndalMath.h"
#include "TyndalValueMap.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Tyndal {

namespace {

void Fence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The shared fields are plain bytes and pointers, and atomic_ref makes the single access atomic
// without changing their type. While they are shared, other threads must access them atomically
// too.
void StoreByte(uint8_t& b, uint8_t v)
{
    std::atomic_ref<uint8_t>(b).store(v, std::memory_order_seq_cst);
}

uint8_t LoadByte(const uint8_t& b)
{
    return std::atomic_ref<const uint8_t>(b).load(std::memory_order_seq_cst);
}

template <typename T>
void StorePointer(T*& p, T* v)
{
    std::atomic_ref<T*>(p).store(v, std::memory_order_seq_cst);
}

template <typename T>
T* LoadPointer(T* const& p)
{
    return std::atomic_ref<T* const>(p).load(std::memory_order_seq_cst);
}

// Indexed by Position. The leading 0 of the timbre's list is raised to 4 bits by TableFormat, and
// the oversampling list has 0 twice, so its positions 0 and 1 both mean no oversampling.
constexpr int kTimbreBits[12] = {0, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
constexpr int kDefaultBits[11] = {4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
constexpr int kTimbreOversample[8] = {0, 0, 1, 2, 3, 4, 5, 6};

// Rounds a value in 0..1 to the nearest of last + 1 positions: 0.5 with last 11 gives floor(5.5 +
// 0.5) = 6. The negated test sends NaN to 0 along with zero and negative values.
int Position(float x, int last)
{
    if (!(x > 0.0f))
        return 0;
    const int i = static_cast<int>(std::floor(x * static_cast<float>(last) + 0.5f));
    return i > last ? last : i;
}

// The length is a power of two, so the mask wraps an index: 12 gives 4096 entries and mask 4095.
// lengthPer65536 turns a 16-bit phase into a table position, here by 0.0625.
void SetLength(FrameTable& t, int lengthExp)
{
    t.lengthExp = lengthExp;
    t.length = 1 << lengthExp;
    t.mask = t.length - 1;
    t.lengthF = static_cast<float>(t.length);
    t.invLength = 1.0f / t.lengthF;
    t.lengthPer65536 = t.lengthF / 65536.0f;
}

// The key, a sum of all inputs, rejects most mismatches cheaply. Different inputs can share a sum,
// so the full arrays are compared as well.
bool SameInputs(const FrameTable& t, const float* a, const float* ph, float key, const TyndalTableFormat& f,
                float offset, float gain)
{
    return t.key == key && t.bits == f.bits && t.lengthExp == f.lengthExp && t.offset == offset && t.gain == gain &&
           std::memcmp(t.amplitudes, a, sizeof(t.amplitudes)) == 0 &&
           std::memcmp(t.phases, ph, sizeof(t.phases)) == 0;
}

// With the peak scaled to 1, a carrier table is inverted and lies in -1..1, while a modulator
// table is shifted up into 0..2.
float KindOffset(TableKind k)
{
    return k == TableKind::kCarrier ? 0.0f : 1.0f;
}
float KindGain(TableKind k)
{
    return k == TableKind::kCarrier ? -1.0f : 1.0f;
}

} // namespace

void WaveSet::Reset()
{
    bits = 16;
    levels = 65536;
    lengthExp = 16;
    length = 65536;
    mask = 0xFFFF;
    lengthF = 65536.0f;
    invLength = 1.0f / 65536.0f;
    lengthPer65536 = 1.0f;
    offset = 0.0f;
    gain = 1.0f;
    // Clears the pointers without lowering any count, so the references must have been dropped
    // before, as ReleaseSet does.
    for (FrameTable*& f : frames)
        f = nullptr;
}

// A timbre value of 0 falls back to the overall block, and without that block to 0.2 and 1.0.
// These give position 2, which is 8 bits, and oversampling 6, so a length exponent of 14 before
// the cap.
TyndalTableFormat TableFormat(const TyndalOverallBlock* overall, const TyndalTimbre& timbre)
{
    TyndalTableFormat f{};
    const float timbreBits = LoadValue(timbre.values[46]);
    const float timbreOversample = LoadValue(timbre.values[47]);
    const float defaultBits = overall != nullptr ? LoadValue(overall->values[32]) : 0.2f;
    const float defaultOversample = overall != nullptr ? LoadValue(overall->values[33]) : 1.0f;
    f.bits = timbreBits > 0.0f ? kTimbreBits[Position(timbreBits, 11)] : kDefaultBits[Position(defaultBits, 10)];
    if (f.bits < 4)
        f.bits = 4; // the timbre list's first position is never above 0
    f.oversample = timbreOversample > 0.0f ? kTimbreOversample[Position(timbreOversample, 7)]
                                           : Position(defaultOversample, 6);
    f.lengthExp = f.bits + f.oversample;
    // Uncapped, 24 bits with oversampling 6 would ask for 2^30 entries. The cap shortens the table
    // and leaves the bits as they are.
    if (f.lengthExp > kMaxTableExp)
        f.lengthExp = kMaxTableExp;
    return f;
}

bool FrameEnabled(const TyndalPartial& p, int frame)
{
    return frame == 0 || LoadValue(p.frames[frame].values[0]) == 1.0f;
}

// Looks up the stored levels at 1001 positions and the phases at 251. Phases are divided by 360,
// so they leave here as fractions of a cycle.
void FrameInputs(const TyndalFrame& frame, TableKind kind, float* amplitudes, float* phases)
{
    const float* c = kind == TableKind::kCarrier ? frame.carrierCoefficients : frame.modulatorCoefficients;
    const float* ph = kind == TableKind::kCarrier ? frame.carrierPhases : frame.modulatorPhases;
    const float* level = Tables().levelCurve;
    const float* phase = Curves().phase;
    for (int h = 0; h < kHarmonics; ++h) {
        amplitudes[h] = level[Position(LoadValue(c[h]), 1000)];
        phases[h] = phase[Position(LoadValue(ph[h]), 250)] / 360.0f;
    }
}

// Sums the harmonics into one cycle, scales it to the peak and adds the offset. samples must have
// room for length + 1 floats, and lengthExp must not exceed 16, or q becomes 0 and the phase
// stands still.
void SynthesiseTable(float* samples, int lengthExp, int bits, const float* a, const float* phases, float offset,
                     float gain)
{
    const int length = 1 << lengthExp;
    const int levels = 1 << bits;
    const double* S = Tables().sine;
    // The sine is read with a 16-bit phase. For 4096 entries q is 16, so the third harmonic
    // advances 48 per entry and completes three cycles over the table.
    const uint32_t q = static_cast<uint32_t>(65536 >> lengthExp);
    std::memset(samples, 0, sizeof(float) * static_cast<size_t>(length + 1));
    if (bits < 16) {
        // Fixed-point form: each harmonic quantised to the table's levels.
        const double r = static_cast<double>(levels) / 256.0;
        const double w = 256.0 / static_cast<double>(levels);
        double dc = 0.0;
        for (int h = 0; h < kHarmonics; ++h) {
            if (!(a[h] > 0.0f))
                continue;
            // r and w are reciprocals: 12 bits give 16 and 1/16. An amplitude too small to survive
            // the rounding is raised to the minimum, so a harmonic that is set does not vanish.
            double A = std::floor(static_cast<double>(a[h]) * 4000.0 + 0.5);
            const double minimum = 1024.0 / static_cast<double>(levels);
            if (A < minimum)
                A = minimum;
            // The loop adds 1024 to keep the truncated values from going negative, which lifts the
            // harmonic by A * 1024 * 0.000125 = A * 0.128. The lift is collected here and
            // subtracted after the sum. At 8 bits and A = 4000 a sine of 0 yields 512, and dc is
            // 512.
            dc += std::trunc(A * 0.128);
            uint32_t u = static_cast<uint32_t>(std::floor(static_cast<double>(phases[h]) * 65536.0 + 0.5));
            const uint32_t step = static_cast<uint32_t>(h + 1) * q;
            for (int n = 0; n < length; ++n) {
                const double s = S[u & 0xFFFF];
                // Subtracting 0.9999 makes trunc act almost like floor on the negative half: at 8
                // bits, -0.5 gives -511.75, then -512.7499, then -512.
                const double k = s >= 0.0 ? std::trunc(s * 1023.5 * r) : std::trunc((s * 1023.5 - 0.9999) * r);
                samples[n] += static_cast<float>(std::trunc(r * A * (k * w + 1024.0) * 0.000125) * w);
                u += step;
            }
        }
        for (int n = 0; n < length; ++n)
            samples[n] -= static_cast<float>(dc);
    } else {
        for (int h = 0; h < kHarmonics; ++h) {
            if (!(a[h] > 0.0f))
                continue;
            uint32_t u = static_cast<uint32_t>(std::floor(static_cast<double>(phases[h]) * 65536.0 + 0.5));
            const uint32_t step = static_cast<uint32_t>(h + 1) * q;
            const double amplitude = a[h];
            for (int n = 0; n < length; ++n) {
                samples[n] = static_cast<float>(samples[n] + S[u & 0xFFFF] * amplitude);
                u += step;
            }
        }
    }
    float peak = 0.0f;
    for (int n = 0; n < length; ++n)
        peak = std::fmax(peak, std::fabs(samples[n]));
    // A table without any audible harmonic stays at zero and is not divided by its peak.
    if (peak > 0.0f) {
        if (bits < 24) {
            const double scale = static_cast<double>(levels) * gain / peak;
            for (int n = 0; n < length; ++n) {
                const double v = samples[n] * scale;
                // Rounds to the nearest level, halves away from zero: at 8 bits with gain 1, 0.3
                // of the peak is 76.8, stored as 77/256. At 24 bits a float's own precision is the
                // limit, so the branch below just scales.
                samples[n] = static_cast<float>(std::trunc(v + (v < 0.0 ? -0.5 : 0.5)) / levels);
            }
        } else {
            const float scale = gain / peak;
            for (int n = 0; n < length; ++n)
                samples[n] *= scale;
        }
    }
    if (offset != 0.0f)
        for (int n = 0; n < length; ++n)
            samples[n] += offset;
    // The extra entry repeats the first, so interpolation from the last entry needs no wrap. It
    // must be written after scaling and offset.
    samples[length] = samples[0];
}

// Reaches the free sets and the tables. Sets still held by the partials are not on these lists, so
// ReleaseAllWaveSets has to run first to return them.
TyndalWaveTables::~TyndalWaveTables()
{
    while (mFreeSets != nullptr) {
        WaveSet* s = mFreeSets;
        mFreeSets = s->nextLink;
        delete s;
    }
    while (mTables != nullptr) {
        FrameTable* t = mTables;
        mTables = t->nextLink;
        delete[] t->samples;
        delete t;
    }
}

// Drops one reference per frame and puts the set on the free list. Tables that reach 0 stay in
// mTables with their memory, ready for TableFor. Null is ignored.
void TyndalWaveTables::ReleaseSet(WaveSet* s)
{
    if (s == nullptr)
        return;
    for (FrameTable*& f : s->frames) {
        if (f != nullptr && f->refCount > 0)
            --f->refCount;
        f = nullptr;
    }
    s->prevLink = nullptr;
    s->nextLink = mFreeSets;
    mFreeSets = s;
}

WaveSet* TyndalWaveTables::TakeSet()
{
    WaveSet* s = mFreeSets;
    if (s != nullptr) {
        mFreeSets = s->nextLink;
        s->nextLink = nullptr;
        s->Reset();
        return s;
    }
    return new (std::nothrow) WaveSet();
}

// Returns a table with one reference added for the caller, or null when memory runs out. A single
// walk looks for a match among the tables in use and notes the first unused one, which is
// overwritten if no match turns up.
FrameTable* TyndalWaveTables::TableFor(const float* a, const float* ph, const TyndalTableFormat& format,
                                       TableKind kind)
{
    const float offset = KindOffset(kind);
    const float gain = KindGain(kind);
    // Float sums depend on order, so this one, levels first and then phases, must stay the same as
    // in BuildWaveTables; otherwise equal inputs would fail the key test.
    float key = 0.0f;
    for (int h = 0; h < kHarmonics; ++h)
        key += a[h];
    for (int h = 0; h < kHarmonics; ++h)
        key += ph[h];
    FrameTable* free = nullptr;
    for (FrameTable* t = mTables; t != nullptr; t = t->nextLink) {
        if (t->samples != nullptr && t->refCount > 0 && SameInputs(*t, a, ph, key, format, offset, gain)) {
            ++t->refCount;
            return t;
        }
        if (free == nullptr && t->refCount == 0)
            free = t;
    }
    FrameTable* t = free;
    if (t == nullptr) {
        t = new (std::nothrow) FrameTable();
        if (t == nullptr)
            return nullptr;
        t->nextLink = mTables;
        if (mTables != nullptr)
            mTables->prevLink = t;
        mTables = t;
    }
    if (t->lengthExp != format.lengthExp) {
        SetLength(*t, format.lengthExp);
        delete[] t->samples;
        t->samples = nullptr;
    }
    // Memory from an earlier use is kept when the length is unchanged. If allocation fails, the
    // table remains listed with count 0 and can be tried again later.
    if (t->samples == nullptr) {
        t->samples = new (std::nothrow) float[static_cast<size_t>(t->length) + 1];
        if (t->samples == nullptr)
            return nullptr; // the frame stays without a table
    }
    ++t->refCount;
    t->bits = format.bits;
    t->levels = 1 << format.bits;
    t->key = key;
    t->offset = offset;
    t->gain = gain;
    std::memcpy(t->amplitudes, a, sizeof(t->amplitudes));
    std::memcpy(t->phases, ph, sizeof(t->phases));
    SynthesiseTable(t->samples, t->lengthExp, t->bits, a, ph, offset, gain);
    return t;
}

// Frames that are not marked keep the current set's table if they are still enabled; marked ones
// go through TableFor. The result holds its own reference for each frame, so the current set can
// be released independently.
WaveSet* TyndalWaveTables::BuildSet(const TyndalTimbre& timbre, int partial, TableKind kind,
                                    const TyndalTableFormat& format, const bool* marked, const WaveSet* current)
{
    WaveSet* s = TakeSet();
    if (s == nullptr)
        return nullptr;
    s->bits = format.bits;
    s->levels = 1 << format.bits;
    s->lengthExp = format.lengthExp;
    s->length = 1 << format.lengthExp;
    s->mask = s->length - 1;
    s->lengthF = static_cast<float>(s->length);
    s->invLength = 1.0f / s->lengthF;
    s->lengthPer65536 = s->lengthF / 65536.0f;
    s->offset = KindOffset(kind);
    s->gain = KindGain(kind);
    const TyndalPartial& p = timbre.partials[partial];
    if (current != nullptr) {
        for (int f = 0; f < kFrames; ++f) {
            if (!marked[f] && FrameEnabled(p, f) && current->frames[f] != nullptr) {
                s->frames[f] = current->frames[f];
                ++s->frames[f]->refCount;
            }
        }
    }
    float a[kHarmonics];
    float ph[kHarmonics];
    for (int f = 0; f < kFrames; ++f) {
        if (marked[f]) {
            FrameInputs(p.frames[f], kind, a, ph);
            // The ascending order matters, since a frame without a table shares the one before it:
            // with frames 0 and 2 enabled, frame 1 points at frame 0's table. A marked frame whose
            // table could not be made stays null.
            s->frames[f] = TableFor(a, ph, format, kind);
        } else if (s->frames[f] == nullptr && f > 0 && s->frames[f - 1] != nullptr) {
            s->frames[f] = s->frames[f - 1];
            ++s->frames[f]->refCount;
        }
    }
    return s;
}

// Publishes from the inside out: the set, then its kind, then the partial's flag, then the two
// wider flags if given. A reader that sees a flag therefore finds what was stored before it.
void TyndalWaveTables::HandOver(TyndalPartialTables& p, WaveSet* s, TableKind kind, const TyndalTableHandover& h)
{
    // Tables with fewer than 64 entries per cycle of the finest step are read
    // with interpolation; oversampled tables are read at the nearest entry.
    std::atomic_ref<bool>(p.interpolate).store(s->lengthExp - s->bits < 6, std::memory_order_seq_cst);
    StorePointer(p.pending, s);
    if (kind == TableKind::kCarrier)
        StoreByte(p.carrierPending, 1);
    else
        StoreByte(p.modulatorPending, 1);
    Fence();
    StoreByte(p.tablesPending, 1);
    Fence();
    if (h.tablesFlag != nullptr)
        h.tablesFlag->store(true);
    Fence();
    if (h.pendingWork != nullptr)
        h.pendingWork->store(true);
    Fence();
}

// Returns false when there is nothing left to do. done takes the request's number before the work,
// so a request that arrives meanwhile still differs. Where more remains, done is lowered by one:
// with requested at 5 it goes back to 4, and the next call looks again.
bool TyndalWaveTables::BuildWaveTables(const TyndalOverallBlock* overall, const TyndalTimbre& timbre,
                             const TyndalTableHandover& h)
{
    const int32_t req = requested.load();
    if (req == done.load())
        return false;
    done.store(req);
    Fence();
    for (int p = 0; p < kPartials; ++p) {
        if (LoadByte(h.partials[p].tablesPending) != 0) {
            // The render has not taken the last set yet: try again next step.
            done.fetch_sub(1);
            return true;
        }
    }
    const TyndalTableFormat format = TableFormat(overall, timbre);
    bool built = false;
    for (int p = 0; p < kPartials && !built; ++p) {
        TyndalPartialTables& pt = h.partials[p];
        const TyndalPartial& partial = timbre.partials[p];
        WaveSet* previous = LoadPointer(pt.previous);
        if (previous != nullptr) {
            // A set left in previous is given up here, on the building side, so the free lists and
            // counts are changed by this thread.
            ReleaseSet(previous);
            StorePointer(pt.previous, static_cast<WaveSet*>(nullptr));
        }
        bool marked[kFrames];
        WaveSet* carrier = LoadPointer(pt.carrier);
        WaveSet* modulator = LoadPointer(pt.modulator);
        if (carrier == nullptr || modulator == nullptr) {
            for (int f = 0; f < kFrames; ++f)
                marked[f] = FrameEnabled(partial, f);
            // A partial without both sets gets the carrier in one call and the modulator in a
            // later one, each with all enabled frames marked.
            const TableKind kind = carrier == nullptr ? TableKind::kCarrier : TableKind::kModulator;
            WaveSet* s = BuildSet(timbre, p, kind, format, marked, nullptr);
            if (s != nullptr)
                HandOver(pt, s, kind, h);
            built = true;
            break;
        }
        uint32_t identity = timbre.header.version.load() + partial.header.version.load();
        if (overall != nullptr)
            identity += overall->header.version.load();
        // Unchanged versions skip the costly comparison of every frame. The sum is remembered
        // before comparing and made invalid again below if a frame differs.
        if (mIdentityValid[p] && identity == mIdentity[p])
            continue;
        mIdentity[p] = identity;
        mIdentityValid[p] = true;
        bool carrierChanged = false;
        bool modulatorChanged = false;
        bool markedCarrier[kFrames] = {};
        bool markedModulator[kFrames] = {};
        float a[kHarmonics];
        float ph[kHarmonics];
        for (int f = 0; f < kFrames; ++f) {
            if (FrameEnabled(partial, f)) {
                for (TableKind kind : {TableKind::kCarrier, TableKind::kModulator}) {
                    const WaveSet* set = kind == TableKind::kCarrier ? carrier : modulator;
                    FrameInputs(partial.frames[f], kind, a, ph);
                    float key = 0.0f;
                    for (int i = 0; i < kHarmonics; ++i)
                        key += a[i];
                    for (int i = 0; i < kHarmonics; ++i)
                        key += ph[i];
                    const FrameTable* t = set->frames[f];
                    if (t == nullptr || !SameInputs(*t, a, ph, key, format, KindOffset(kind), KindGain(kind))) {
                        (kind == TableKind::kCarrier ? markedCarrier : markedModulator)[f] = true;
                        (kind == TableKind::kCarrier ? carrierChanged : modulatorChanged) = true;
                        mIdentityValid[p] = false; // compared again next time
                    }
                }
            } else if (carrier->frames[f] != nullptr && carrier->frames[f] != carrier->frames[f - 1]) {
                // Frame 0 is always enabled, so f - 1 is valid here. A disabled frame should share
                // the table before it; a different table is left from when it was enabled, so the
                // set is rebuilt.
                carrierChanged = true;
            } else if (modulator->frames[f] != nullptr && modulator->frames[f] != modulator->frames[f - 1]) {
                modulatorChanged = true;
            }
        }
        if (carrierChanged || modulatorChanged) {
            // When both kinds changed, the carrier goes first.
            const TableKind kind = carrierChanged ? TableKind::kCarrier : TableKind::kModulator;
            WaveSet* s = BuildSet(timbre, p, kind, format, carrierChanged ? markedCarrier : markedModulator,
                                  carrierChanged ? carrier : modulator);
            if (s != nullptr)
                HandOver(pt, s, kind, h);
            built = true;
        }
    }
    if (built) {
        done.fetch_sub(1);
        return true;
    }
    return false;
}

// Empties everything in order: references are dropped, sets deleted, then tables deleted whatever
// their count. The partials' fields are written without the atomic helpers, so the render must not
// be using them.
void TyndalWaveTables::ReleaseAllWaveSets(TyndalPartialTables* partials)
{
    for (int p = 0; p < kPartials; ++p) {
        TyndalPartialTables& pt = partials[p];
        for (WaveSet** s : {&pt.pending, &pt.previous, &pt.carrier, &pt.modulator}) {
            ReleaseSet(*s);
            *s = nullptr;
        }
        pt.tablesPending = pt.carrierPending = pt.modulatorPending = 0;
        pt.transition = 0.0f;
        mIdentityValid[p] = false;
    }
    while (mFreeSets != nullptr) {
        WaveSet* s = mFreeSets;
        mFreeSets = s->nextLink;
        delete s;
    }
    while (mTables != nullptr) {
        FrameTable* t = mTables;
        mTables = t->nextLink;
        delete[] t->samples;
        delete t;
    }
}

int TyndalWaveTables::tableCount() const
{
    int n = 0;
    for (const FrameTable* t = mTables; t != nullptr; t = t->nextLink)
        ++n;
    return n;
}

// Counts a table once, however many frames share it.
int TyndalWaveTables::tablesInUse() const
{
    int n = 0;
    for (const FrameTable* t = mTables; t != nullptr; t = t->nextLink)
        n += t->refCount > 0 ? 1 : 0;
    return n;
}

int TyndalWaveTables::freeSetCount() const
{
    int n = 0;
    for (const WaveSet* s = mFreeSets; s != nullptr; s = s->nextLink)
        ++n;
    return n;
}

} // namespace Tyndal

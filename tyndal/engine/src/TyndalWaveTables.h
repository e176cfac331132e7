// The partials' wave tables: single-cycle frame tables synthesised from 24
// harmonics on the worker thread, grouped per partial into a carrier and a
// modulator wave set, shared between frames with equal inputs, and handed to
// the render through pointers and byte flags behind full fences.
#pragma once

#include "TyndalState.h"

#include <atomic>
#include <cstdint>

namespace Tyndal {

constexpr int kMaxTableExp = 16;

struct FrameTable {
    FrameTable* prevLink = nullptr;
    FrameTable* nextLink = nullptr;
    int32_t refCount = 0;
    int32_t bits = 0;
    int32_t levels = 0;
    int32_t lengthExp = -1;
    int32_t length = 0;
    int32_t mask = 0;
    float lengthF = 0.0f, invLength = 0.0f, lengthPer65536 = 0.0f;
    float offset = 0.0f, gain = 0.0f;
    float key = 0.0f; // sum of the amplitudes and phases: a quick identity test
    float amplitudes[kHarmonics] = {};
    float phases[kHarmonics] = {}; // turns
    float* samples = nullptr;       // length + 1 entries; the last repeats the first
};

struct WaveSet {
    WaveSet* prevLink = nullptr;
    WaveSet* nextLink = nullptr;
    int32_t bits = 16;
    int32_t levels = 65536;
    int32_t lengthExp = 16;
    int32_t length = 65536;
    int32_t mask = 0xFFFF;
    float lengthF = 65536.0f, invLength = 1.0f / 65536.0f, lengthPer65536 = 1.0f;
    float offset = 0.0f, gain = 1.0f;
    FrameTable* frames[kFrames] = {};

    void Reset();
};

enum class TableKind : int { kCarrier = 0, kModulator = 1 };

struct TyndalTableFormat {
    int bits;
    int oversample; // exponent
    int lengthExp;  // bits + oversample, at most 16
};
TyndalTableFormat TableFormat(const TyndalOverallBlock* overall, const TyndalTimbre& timbre);

// A table length as the oscillators keep it.
struct TyndalTableGeometry {
    int32_t length = 65536;
    float lengthF = 65536.0f;
    float invLength = 1.0f / 65536.0f;
    float per65536 = 1.0f;

    void From(const WaveSet& s)
    {
        length = s.length;
        lengthF = s.lengthF;
        invLength = s.invLength;
        per65536 = s.lengthPer65536;
    }
};

// The per-partial hand-over between the worker and the render.
struct TyndalPartialTables {
    WaveSet* carrier = nullptr;
    WaveSet* modulator = nullptr;
    WaveSet* pending = nullptr;
    WaveSet* previous = nullptr;
    uint8_t tablesPending = 0;
    uint8_t carrierPending = 0;
    uint8_t modulatorPending = 0;
    bool interpolate = false;
    float transition = 0.0f;
    TyndalTableGeometry carrierGeom, modulatorGeom;
};

// What the builder hands over and where it raises the render's flags.
struct TyndalTableHandover {
    TyndalPartialTables* partials = nullptr; // 12
    std::atomic<bool>* tablesFlag = nullptr;
    std::atomic<bool>* pendingWork = nullptr;
};

class TyndalWaveTables {
public:
    TyndalWaveTables() = default;
    TyndalWaveTables(const TyndalWaveTables&) = delete;
    TyndalWaveTables& operator=(const TyndalWaveTables&) = delete;
    ~TyndalWaveTables();

    // Worker thread: builds at most one wave set; true when it did work (or
    // must run again).
    bool BuildWaveTables(const TyndalOverallBlock* overall, const TyndalTimbre& timbre, const TyndalTableHandover& h);
    // Worker thread, engine not rendering: every set and table goes.
    void ReleaseAllWaveSets(TyndalPartialTables* partials);
    // Render thread: asks for a rebuild check.
    void Request() { requested.fetch_add(1, std::memory_order_seq_cst); }
    bool Requested() const { return requested.load() != done.load(); }

    int tableCount() const;       // tables in the pool
    int tablesInUse() const;      // tables with refCount > 0
    int freeSetCount() const;

    std::atomic<int32_t> requested{0};
    std::atomic<int32_t> done{0};

private:
    void ReleaseSet(WaveSet* s);
    WaveSet* TakeSet();
    WaveSet* BuildSet(const TyndalTimbre& timbre, int partial, TableKind kind, const TyndalTableFormat& format,
                      const bool* marked, const WaveSet* current);
    FrameTable* TableFor(const float* amplitudes, const float* phases, const TyndalTableFormat& format, TableKind kind);
    void HandOver(TyndalPartialTables& p, WaveSet* s, TableKind kind, const TyndalTableHandover& h);

    FrameTable* mTables = nullptr; // pool
    WaveSet* mFreeSets = nullptr;
    uint32_t mIdentity[kPartials] = {};
    bool mIdentityValid[kPartials] = {};
};

// The harmonic inputs of a frame: amplitudes 0..1 and phases in turns.
void FrameInputs(const TyndalFrame& frame, TableKind kind, float* amplitudes, float* phases);
// A frame is enabled when it is frame 0 or its enable value is exactly 1.
bool FrameEnabled(const TyndalPartial& p, int frame);
// Fills a table of 2^lengthExp + 1 samples (exposed for tests).
void SynthesiseTable(float* samples, int lengthExp, int bits, const float* amplitudes, const float* phases,
                     float offset, float gain);

} // namespace Tyndal

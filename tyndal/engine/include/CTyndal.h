// The interface between the digital workstation's engine library (CTyndalWin64)
// and the processor library that loads it. Both libraries compile this one
// declaration; nothing else crosses the boundary.
//
// Units: every value crosses as a normalised float 0..1; plain units come only
// from ValueToPlain / PlainToValue / FormatPlain. A row number is a parameter's
// identity (engine, processor, host automation and timbre files agree on it).
// Arrays that an operation hands out stay owned by the engine and are valid
// until the next call of the same operation.
//
// Threads: MidiEvent, SetTempo, Render and, right after it, GetChangedParameters,
// GetChangedTexts and GetMidiOut come from the host's audio thread; parameter,
// data and state operations from the audio thread or one other thread at a
// time; SetSampleRate and Detach while audio is stopped. The engine takes no
// locks and does not allocate on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define TYNDAL_EXPORT __attribute__((visibility("default")))
#else
#define TYNDAL_EXPORT
#endif

// The only interface version that CTyndalFactory accepts.
constexpr int kTyndalInterfaceVersion = 28;

enum TyndalParamKind : int32_t {
    kTyndalKindData = 1,  // bytes, read and written with Get/SetParameterData
    kTyndalKindValue = 2, // one normalised float
};

enum TyndalParamFamily : int32_t {
    kFamilyNone = 0,
    kFamilyPreference = 1,
    kFamilyOverall = 2,
    kFamilyTimbre = 3,
    kFamilyTimbreText = 4,
    kFamilyPartial = 5,
    kFamilyPartialCCoeff = 6,
    kFamilyPartialCPhase = 7,
    kFamilyPartialMCoeff = 8,
    kFamilyPartialMPhase = 9,
    kFamilyFrame = 10,
    kFamilyModulator = 11,
    kFamilyModulatorPartial = 12,
    kFamilySelection = 13,
    kFamilyPartialButton = 14,
    kFamilyEntryButton = 15,
    kFamilyPerformance = 16,
    kFamilyAudioCapture = 17,
    kFamilyEnvelopeCapture = 18,
    kFamilyFrameData = 19,
    kFamilyCount = 20,
};

// One row of the engine's constant parameter table (48 bytes in the 64-bit build).
struct TyndalParamRow {
    const char* name; // null only in the terminating row
    float minimum;    // lowest plain value (0 for Data rows)
    float maximum;    // highest plain value (0 for Data rows)
    int32_t stepCount; // distinct plain values; 0 = continuous or Data (no value mapping)
    int32_t dataSize;  // payload bytes of a Data row, 0 for Value rows
    int32_t reserved;  // 0 in every row
    int32_t kind;      // TyndalParamKind
    int32_t family;    // TyndalParamFamily
    int32_t owner;     // 0 = current selection, else partial / modulator / frame owner / capture channel
    int32_t index;     // index within the family
    int32_t frame;     // frame 0..50 of per-frame rows, else 0
};
static_assert(offsetof(TyndalParamRow, minimum) == sizeof(void*));
static_assert(offsetof(TyndalParamRow, frame) == sizeof(void*) + 36);
static_assert(sizeof(TyndalParamRow) == (sizeof(void*) == 8 ? 48 : 44));

// One element of the MIDI-out list: always a 3-byte message.
struct TyndalMidiOutEvent {
    int32_t length;    // always 3
    uint8_t bytes[4];  // status, data 1, data 2, 0
};
static_assert(sizeof(TyndalMidiOutEvent) == 8);

constexpr int kTyndalMidiOutCapacity = 1000;
// Display texts are written into buffers of exactly this many bytes.
constexpr int kTyndalTextSize = 32;

class CTyndal {
public:
    // Read directly by the processor. Plain members so that both libraries
    // agree on the layout; the engine accesses the cross-thread ones atomically.
    bool paramsChanged = false;   // GetChangedParameters has something to report
    bool timersActive = false;    // a button's blink timer runs
    bool textsChanged = false;    // texts or frame records wait for GetChangedTexts
    bool captureReady = false;    // captured audio or envelope data wait for GetChangedTexts
    int32_t midiOutCount = 0;     // events waiting in the MIDI-out list, 0..1000
    float tempoBpm = 120.0f;      // last tempo given to SetTempo
    float tempoBps = 2.0f;        // tempoBpm / 60
    bool attached = false;        // hand-shake flags with the worker thread
    bool detachRequested = false;
    bool detached = false;

    // Slot 0: number of rows (4016).
    virtual int GetNumParameters() = 0;
    // Slot 1: pointer into the static table; no range check (check against slot 0 first).
    virtual const TyndalParamRow* GetParameterInfo(int index) = 0;
    // Slot 2: first row whose name equals `name` byte for byte; 0 when none does.
    virtual int FindParameter(const char* name) = 0;
    // Slot 3: the row's name; null out of range.
    virtual const char* GetParameterName(int index) = 0;
    // Slot 4: normalised value of a Value row; 0 for Data rows and out of range.
    virtual float GetParameterValue(int index) = 0;
    // Slot 5: copies a row's data into `dst`. *size in: capacity; out: the size
    // needed or written. False when `dst` is too small (then *size says how much).
    virtual bool GetParameterData(int index, void* dst, int* size) = 0;
    // Slot 6: normalised 0..1; ignored for Data rows and out of range.
    virtual void SetParameterValue(int index, float value) = 0;
    // Slot 7: writes a row's data; on failure *size is set to 0.
    virtual bool SetParameterData(int index, const void* src, int* size) = 0;
    // Slot 8: rows whose value changed since the last call; engine-owned arrays.
    virtual int GetChangedParameters(int** ids, float** values) = 0;
    // Slot 9: Data rows to report (0..100); outputs untouched when 0.
    virtual int GetChangedTexts(int** ids, const char*** data, int** sizes) = 0;
    // Slot 10: engine state chunk (the timbre text); the processor passes bank 0.
    virtual bool GetState(int bank, void* buffer, int* size) = 0;
    // Slot 11: restores the state chunk; the processor passes bank 0.
    virtual bool SetState(int bank, const void* data, int size) = 0;
    // Slot 12: stores tempoBpm and tempoBps.
    virtual void SetTempo(float bpm) = 0;
    // Slot 13: normalised to plain; pass-through out of range or for 0-step rows.
    virtual float ValueToPlain(int index, float value) = 0;
    // Slot 14: plain to normalised; same pass-through rule.
    virtual float PlainToValue(int index, float plain) = 0;
    // Slot 15: zeroes the 32 bytes of `text`, then writes the display text of
    // `plain` when the row exists and the text is shorter than 32 characters.
    // Returns the length written.
    virtual int FormatPlain(int index, char* text, float plain, int intWidth, int totalExtra, int padWithSpaces) = 0;
    // Slot 16: FormatPlain with widths 0, 0, 0.
    virtual int FormatPlainDefault(int index, char* text, float plain) = 0;
    // Slot 17: display text of the row's current value.
    virtual int GetParameterDisplay(int index, char* text) = 0;
    // Slot 18: hands out the MIDI-out list, returns midiOutCount and sets it to 0.
    virtual int GetMidiOut(const TyndalMidiOutEvent** events) = 0;
    // Slot 19: recomputes the rate constants; the engine is ready to render.
    virtual void SetSampleRate(float rate) = 0;
    // Slot 20: releases all voices and leaves the worker thread (waits).
    virtual void Detach() = 0;
    // Slot 21: one block of synthesis; zeros until SetSampleRate.
    virtual void Render(float* left, float* right, int frames) = 0;
    // Slot 22: one MIDI message; `size` is not read.
    virtual void MidiEvent(int size, const uint8_t* message) = 0;
    // Slot 23.
    virtual ~CTyndal() {}

    // The library's exports, also exported under the plain names below.
    // A new engine for interface version 28, else null.
    TYNDAL_EXPORT static CTyndal* CTyndalFactory(int interfaceVersion);
    // Detaches, destroys and counts out an engine made by the factory; null or
    // a foreign object is ignored.
    TYNDAL_EXPORT static void CTyndalDelete(CTyndal* engine);
    TYNDAL_EXPORT static const char* CTyndalBuildId();
    TYNDAL_EXPORT static void CTyndalInitialize();
    TYNDAL_EXPORT static void CTyndalFinalize();
    // Engines made by the factory and not yet deleted.
    TYNDAL_EXPORT static int CTyndalRefCount;
};

// The plain names of the exports, which the processor binds.
extern "C" {
TYNDAL_EXPORT CTyndal* CTyndalFactory(int interfaceVersion);
TYNDAL_EXPORT void CTyndalDelete(CTyndal* engine);
TYNDAL_EXPORT const char* CTyndalBuildId();
TYNDAL_EXPORT void CTyndalInitialize();
TYNDAL_EXPORT void CTyndalFinalize();
// Called by the processor at the start of each block, before the block's MIDI,
// on the thread that renders it. `offline` 1: the host renders faster than
// real time and waits for each block (an export), so the engine finishes on
// the calling thread what edits and loads asked for (wave tables, the
// routing set) and the block sounds as it would in real time once the worker
// had built them; the worker builds nothing meanwhile, so the same state and
// notes render the same samples. `offline` 0: only the mode is noted, without
// waiting, locking or allocating. Null is ignored.
TYNDAL_EXPORT void CTyndalBeginBlock(CTyndal* engine, int offline);
// Between blocks, on the thread that renders: 1 when the engine's next block,
// given no MIDI and no parameter change, would render nothing but zeros and
// leave the engine as CTyndalSkipBlock does (no voice sounds or waits, nothing
// edited waits to be taken up); 0 otherwise and for null.
TYNDAL_EXPORT int CTyndalIsResting(CTyndal* engine);
// Stands for a block of `frames` frames that the caller does not render while
// the engine rests (in place of CTyndalBeginBlock and Render): the engine
// moves on what keeps time, so the next block sounds as if this one had run.
// Never waits, locks or allocates. Null is ignored.
TYNDAL_EXPORT void CTyndalSkipBlock(CTyndal* engine, int frames, int offline);
}

using CTyndalFactoryFn = CTyndal* (*)(int);
using CTyndalDeleteFn = void (*)(CTyndal*);
using CTyndalBuildIdFn = const char* (*)();
using CTyndalVoidFn = void (*)();
using CTyndalBeginBlockFn = void (*)(CTyndal*, int);
using CTyndalIsRestingFn = int (*)(CTyndal*);
using CTyndalSkipBlockFn = void (*)(CTyndal*, int, int);

#pragma once
// Companion header of the test processor libraries, for tests and benchmarks:
// the engines' parameters, the events they report and the control block a
// test hands them. The libraries themselves export only GetProcessorFactory;
// the control block's address travels in an environment variable so that it
// is known before the factory exists.
#include <Processor/IProcessor.h>

#include <cstdio>
#include <cstdlib>

namespace Norvane::TestProcessor {

inline constexpr const char* kControlVariable = "NV_TEST_PROCESSOR_CONTROL";

// Engine parameters in enumeration order. Ids are deliberately unrelated to
// the enumeration index.
enum ParamId : uint32_t {
    kGainId = 100,    // "Gain": continuous
    kModeId = 205,    // "Mode": 6 discrete values
    kLoadingId = 300, // "PresetLoading": the slot's loading marker
    kBlobId = 400,    // "Blob": data, kBlobSize bytes
    kUnnamedId = 500, // empty name: enumerable but unusable
    kTwinAId = 600,   // "Twin"
    kTwinBId = 601,   // "Twin" again: the later id wins a name lookup
    kWorkId = 700,    // "Work": filter stages per sample (load for benchmarks)
};
inline constexpr uint32_t kParameterCount = 8;
inline constexpr uint32_t kModeValues = 6;
inline constexpr uint32_t kBlobSize = 16;
inline constexpr uint32_t kStateSize = 8;
inline constexpr int32_t kMaxOutputPackets = 256;

enum class EventKind : int32_t {
    FactoryCreated,
    FactoryDestroyed,
    EngineCreated,
    EngineDestroyed,
    Initialize, // mValue: legacyInfo
    Terminate,
    Setup,            // mValue: sample rate
    GetBlockSize,     // mValue: sample rate
    SetParameter,     // mId, mValue; mBlockIndex: block being opened, or -1 outside blocks
    SetParameterData, // mId, mNumSamples: byte count, mValue: first byte
    BeginBlock,
    EndParameterChanges,
    ProcessMidiEvent, // mId: note, mOffset
    ProcessBlock,     // mNumSamples, mTempo, mTempoV3, mPosition, mValue: first input sample,
                      // mId: 1 when denormals are flushed to zero
    Process,          // level-1 whole block: mNumSamples, mId: parameter count, mOffset: MIDI count
    SetState,         // mNumSamples: byte count
    SkipBlock,        // resting engines: mNumSamples, mTempoV3, mPosition, mBlockIndex: the (first) block skipped
};

struct Event {
    EventKind mKind = EventKind::FactoryCreated;
    const char* mLibrary = ""; // factory name of the reporting library
    uint32_t mEngine = 0;      // engine serial within its library; 0 for factory events
    uint32_t mId = 0;
    int32_t mOffset = 0;
    float mValue = 0.0f;
    uint32_t mNumSamples = 0;
    float mTempo = 0.0f;
    float mTempoV3 = 0.0f;
    float mPosition = 0.0f;
    int32_t mBlockIndex = -1;
};

struct Control {
    // Called on whatever thread the engine runs on, audio included.
    void (*mOnEvent)(void* context, const Event& event) = nullptr;
    void* mContext = nullptr;
    bool mFactoryFails = false; // GetProcessorFactory answers null
    bool mInitializeFails = false;
    int32_t mParamInfoFailsAt = -1; // GetParameterInfoByIndex answers false at this index
    int32_t mParameterCount = -1;   // replaces kParameterCount when >= 0
    uint32_t mBlockSize = 0;        // replaces the library's block size when not 0
    int64_t mBlockSizeAnswer = -1;  // when >= 0, what GetBlockSize answers (mInfo keeps its block)
    uint32_t mInputs = 0;           // audio inputs the engine reports
    uint32_t mFeedbacks = 1;        // feedback channels the engine reports
    bool mSetupFails = false;
    bool mTerminateFails = false;
    // The engines of the library with this factory name write NaN on every
    // output channel for their samples mNonFiniteFrom to mNonFiniteTo - 1.
    const char* mNonFiniteLibrary = nullptr;
    int64_t mNonFiniteFrom = 0;
    int64_t mNonFiniteTo = 0;
    // Sounding engines: outputs and feedback channels carry the ramp only
    // while a note is held and for kReleaseSamples after its note-off (each
    // note from the sample of its event), scaled by "Gain", plus the inputs;
    // silent otherwise. Engines of level 3 then say they rest while no note
    // sounds and their filter holds nothing, and a skipped block moves their
    // sample count on as a run one would.
    bool mSounding = false;
    // Level 3: the longest run of skipped blocks SkipBlock takes (0: one block).
    uint32_t mSkipRunFrames = 0;
    // The ramp on the outputs (not the feedback channels) times this.
    float mRampScale = 1.0f;
};

inline constexpr uint32_t kReleaseSamples = 100;

// Makes the control block visible to libraries that create factories or
// engines from now on; null withdraws it.
inline void PublishControl(const Control* control)
{
    if (!control) {
        unsetenv(kControlVariable);
        return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(control));
    setenv(kControlVariable, text, 1);
}

inline const Control* FindControl()
{
    const char* text = std::getenv(kControlVariable);
    if (!text || !*text)
        return nullptr;
    return reinterpret_cast<const Control*>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 16)));
}

} // namespace Norvane::TestProcessor

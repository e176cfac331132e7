#pragma once
// Turns the engine's note events into per-voice gates, key pitches and
// velocities: poly modes that rotate over the voices or take the first free
// one, and mono or unison modes with low, high or last note priority. It also
// glides the voices' pitch and smooths the wheels and the key pressure. Works
// once per 32-sample block on the engine's thread.
#include "voice/VoiceModule.h"

#include <cstdint>

namespace Norvane::Orrery {

class CPolyVoice;
class CNoteAssigner;

constexpr int kVoices = 32;
constexpr int kZones = 4;

// Output ids of the assigner's outputs.
constexpr int32_t kOutKeyPitch = 100;
constexpr int32_t kOutGate = 102;
constexpr int32_t kOutVelocity = 104;
constexpr int32_t kOutPressure = 105;
constexpr int32_t kOutModWheel = 106;
constexpr int32_t kOutPitchWheel = 107;

// A note event handed to the zones: key -1 is all notes off.
struct NoteRecord {
    int32_t key = 0;
    int32_t on = 0;
    int32_t velocity = 0;
};

class CNoteZone {
  public:
    enum Mode : int32_t { kRotate = 0, kFirstFree = 1, kLowNote = 3, kHighNote = 4, kLastNote = 5 };

    void InitZone(CNoteAssigner* owner);
    void ZoneNoteOn(int32_t key, int32_t velocity);
    void ZoneNoteOff(int32_t key);
    void RemoveVoiceFromZone(int32_t voice);
    // 0 when appended; 1 when the list is full (reported on the standard output).
    int AppendVoice(int32_t voice);

    int32_t mCount = 0;
    int32_t mList[kVoices] = {};
    int32_t mRotor = 0;
    int32_t mSlotKey[kVoices] = {};
    float mGlidePitch[kVoices] = {};
    int32_t mHeld = 0;
    int32_t mSounding = 0;
    int32_t mStampCounter = 0;
    int32_t mKeyStamp[128] = {};
    int32_t mMode = kRotate;
    // 0 off, 1 on, 2 on except into the first note of a mono phrase.
    int32_t mGlideMode = 0;
    // Semitones per block; 1.0 means no glide.
    float mGlideRate = 1.0f;
    int32_t mLegato = 0;
    CNoteAssigner* mOwner = nullptr;

  private:
    bool VoiceFree(int32_t voice) const;
    void NextStamp(int32_t key);
    int32_t ReplacementKey() const;
    bool KeyPlayed(int32_t key) const;
};

class CNoteAssigner {
  public:
    static constexpr float kPitchWheelFast = 0.022420574f;
    static constexpr float kPitchWheelSlow = 0.0022650047f;
    static constexpr float kModWheelCoef = 0.0075300843f;
    static constexpr float kPressureCoef = 0.0022650047f;
    enum GateState : int32_t { kGateSteady = 0, kGateWrittenOnce = 1, kGateChanged = 2 };

    void InitNoteAssigner(CPolyVoice* voices, BufferPool* pool);
    void RouteNote(const NoteRecord& record);
    void RunNoteAssignerBlock();
    // id: one of the assigner's output ids; voice for the per-voice ones.
    PortSignal* AcquireNoteOutput(int32_t voice, int32_t id);
    // Only the pitch wheel is ever given back.
    void ReleasePitchWheel();
    // velocity below 0 leaves the velocity output as it is.
    void SetVoicePitch(float pitch, int32_t velocity, int32_t voice);
    void TriggerVoice(int32_t voice);
    // Gate to be written low at the next block.
    void ReleaseVoiceGate(int32_t voice);
    // True when every voice's gate is low and its next block writes no edge.
    bool GatesLow() const
    {
        for (int v = 0; v < kVoices; ++v)
            if (mGateLevel[v] != 0 || mGateState[v] == kGateChanged)
                return false;
        return true;
    }
    const PortSignal* GateSignal(int32_t voice) const { return &mGateOut[voice].signal; }

    BufferPool* mPool = nullptr;
    CNoteZone mZone[kZones];
    int32_t mVoiceKey[kVoices] = {};
    CPolyVoice* mVoices = nullptr;
    float mPitchWheelTarget = 0.0f, mPitchWheel = 0.0f;
    float mModWheel = 0.0f, mModWheelTarget = 0.0f;
    float mPressureTarget[kVoices] = {}, mPressure[kVoices] = {};
    int32_t mGateState[kVoices] = {};
    int32_t mGateLevel[kVoices] = {};
    int32_t mLastTriggered = 0;
    int32_t mHighKey[kZones] = {};
    int32_t mLowKey[kZones] = {};

    OutputPort mPitchWheelOut, mModWheelOut;
    OutputPort mPressureOut[kVoices], mGateOut[kVoices], mKeyPitchOut[kVoices], mVelocityOut[kVoices];
};

} // namespace Norvane::Orrery

#pragma once
// The keyboard: voice allocation for up to four voices, pitch with portamento,
// velocity, gates, pressure, wheel and the arpeggiator. Outputs: pressure,
// wheel, then per voice velocity, key follow and key pulse.
//
// Notes come from the engine's keyboard queue. Held notes live in a balanced
// tree over fixed nodes (one per note), notes waiting for a voice in a list
// over fixed entries, and the voices in two short lists: nothing allocates.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Keyboard : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kMasterVoice,
        kPitchBendRange,
        kPortamento,
        kPortamentoModulation,
        kPolyphony,
        kAddv,
        kArpRate,
        kArpRateModulation,
        kArpRateSynced,
        kArpRateSyncedModulation,
        kArpSync,
        kArpPattern,
        kModWheel,
        kAfterTouch,
        kPressureMod,
        kNoteTriggered,
        kGateOff,
        kParamCount
    };
    static constexpr int32_t kMaxVoices = 4;
    static constexpr int32_t kNoNote = -1;

    Keyboard();

    bool UpdateParameters(dsp::BlockContext& block) override;

    // Inspection.
    int32_t GetVoiceNote(int32_t voice) const { return mVoices[voice].note; }
    uint32_t GetVoiceState(int32_t voice) const { return mVoices[voice].state; }
    bool IsHeld(int32_t note) const { return note >= 0 && note < 128 && mNotes[note].inTree; }
    uint32_t GetHeldCount() const { return mHeldCount; }
    int32_t GetActiveVoiceCount() const { return mActive.count; }
    int32_t GetArpPosition() const { return mArpPosition; }
    // A voice's pitch and velocity outputs as they stood before this block's
    // events, and how they glide on with no key: what a voice not reached by
    // a key reads while it settles.
    struct RestGlide {
        double target = 0.0, in = 0.0, out = 0.0, pm = 1.0, ph = 0.0;
        float velocity = 0.0f, velocityOut = 0.0f, velocityStep = 0.0f;
        // The next frames of the two outputs, as the keyboard writes them.
        void Advance(float* pitch, float* velocityOutput, uint32_t frames);
    };
    RestGlide GetRestGlide(int32_t voice) const { return mRest[voice]; }
    // No key held or sounding, every output standing still since the last
    // block (gates closed, glides and smoothing on their targets): a block
    // without events writes what the last one wrote and only moves the
    // musical position on (Skip).
    bool Rests() const { return mRests; }
    // Stands for a block without events while it rests; false when the
    // block is not one Skip can stand for (the transport started or stopped).
    bool Skip(const dsp::BlockContext& block);

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    struct NoteRecord {
        uint8_t velocity = 0;
        bool inTree = false;
        bool queued = false;
    };
    struct TreeNode {
        int16_t left = -1;
        int16_t right = -1;
        int16_t height = 0;
    };
    struct Voice {
        int32_t note = 24;
        uint32_t state = 0; // 1 trigger running, 2 gate held
        int32_t countdown = 0;
        float velocity = 0.0f;
        // Output smoothing.
        float velocityOut = 0.0f;
        double pitchIn = 0.0;
        double pitchOut = 0.0;
        float gate = 0.0f;
    };
    // Voice indices, head first.
    struct VoiceList {
        int32_t items[kMaxVoices] = {};
        int32_t count = 0;
        void Clear() { count = 0; }
        void PushFront(int32_t v);
        void Remove(int32_t v);
        bool Contains(int32_t v) const;
        int32_t Tail() const { return count > 0 ? items[count - 1] : -1; }
    };

    // Held-note tree.
    int16_t TreeHeight(int16_t n) const { return n < 0 ? 0 : mTree[n].height; }
    void TreeFix(int16_t n);
    int16_t TreeRotateLeft(int16_t n);
    int16_t TreeRotateRight(int16_t n);
    int16_t TreeBalance(int16_t n);
    int16_t TreeInsert(int16_t n, int16_t key);
    int16_t TreeRemove(int16_t n, int16_t key);
    int16_t TreeRemoveMin(int16_t n, int16_t& minKey);
    void HoldNote(int32_t note);
    void ReleaseHeld(int32_t note);
    int32_t LowestHeld() const;
    // The lowest held note above `note`, or -1.
    int32_t NextHeldAbove(int32_t note) const;

    // Waiting-note queue, most recent first.
    void QueuePush(int32_t note);
    void QueueRemove(int32_t note);

    void NoteOn(int32_t note, uint8_t velocity);
    double KeyVoltage(int32_t note) const;
    void NoteOff(int32_t note);
    void ArpeggiatorStep();
    void RebuildVoices();
    int32_t VoiceCount() const;
    static double BeatsPerSecond(const dsp::BlockContext& block);
    double NextPosition(const dsp::BlockContext& block) const;

    float mSampleRate = 44100.0f;
    double mPeriod = 1.0 / 44100.0;
    int32_t mTriggerFrames = 195;
    float mGateCoefficient = 0.0f;
    float mVelocityStep = 0.0f;
    float mPressureStep = 0.0f;

    NoteRecord mNotes[128];
    TreeNode mTree[128];
    int16_t mRoot = -1;
    uint32_t mHeldCount = 0;
    int16_t mQueueNext[128] = {};
    int16_t mQueuePrev[128] = {};
    int16_t mQueueHead = -1;

    Voice mVoices[kMaxVoices];
    RestGlide mRest[kMaxVoices];
    VoiceList mActive;
    VoiceList mFree;
    int32_t mMasterVoice = 0;

    float mRateKnob = 0.1f;
    float mPortaKnob = 0.7f;
    float mPressureTarget = 0.0f;
    float mWheelTarget = 0.0f;
    float mPressureOut = 0.0f;
    float mWheelOut = 0.0f;
    // The pitch wheel's position, -1..1 (centre 0), from MIDI pitch bend.
    float mBend = 0.0f;

    int32_t mArpPosition = kNoNote;
    double mArpCounter = 0.0;
    double mPreviousPosition = 0.0;
    int32_t mArpIndex = 4;
    uint32_t mRandom[2] = {0x67452301u, 0xefcdab89u};
    bool mWasPlaying = false;
    bool mRests = false;
};

} // namespace Norvane::DovetailEngine

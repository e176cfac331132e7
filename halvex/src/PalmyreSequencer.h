#pragma once
// The pattern sequencer (10 tracks of 32 steps, each step with a pitch and a
// velocity, track t playing on MIDI channel t + 1) on the shared step-sequencer
// base, and the chain of eight patterns that the engine plays, on the shared
// generator base. Both run only inside the engine's block.
#include "generators/IGenerator.h"
#include "generators/Sequencer.h"

#include <array>
#include <cstdint>

namespace Norvane::PalmyreEngine {

class PalmyreSequencer : public dsp::Sequencer {
  public:
    enum Param : uint32_t { kMatrixPitchState = kNumSequencerParameters, kMatrixVelocityState, kNumParams };
    static constexpr uint32_t kTracks = 10;
    static constexpr uint32_t kSteps = kMaxSteps;
    static constexpr uint32_t kGridBytes = kTracks * kSteps * sizeof(float);
    static constexpr uint32_t kTrackBytes = kTracks * sizeof(float);
    static constexpr uint8_t kSilent = 0xFF;

    // Asked by a pattern when it has played its length: true lets it start
    // again, false ends its processing for the block.
    class IListener {
      public:
        virtual ~IListener() = default;
        virtual bool ShouldContinue(uint32_t framesLeft) = 0;
    };

    PalmyreSequencer();

    // Each false, with nothing changed, unless the byte count is exact.
    bool SetMatrixData(const void* data, uint32_t size);
    // Some step of the pattern is set: only such a pattern can send a note.
    bool HasSteps() const { return mHasSteps; }
    bool SetTrackLengthData(const void* data, uint32_t size) { return SetTrackLengths(data, size); }
    bool SetSwingData(const float* data, uint32_t size) { return SetTrackSwings(data, size); }
    bool SetPitchData(const void* data, uint32_t size);
    bool SetVelocityData(const void* data, uint32_t size);

    const float* GetMatrix() const { return mMatrix.data(); }
    const std::array<float, kTracks * kSteps>& GetPitchGrid() const { return mPitch; }
    const std::array<float, kTracks * kSteps>& GetVelocityGrid() const { return mVelocity; }
    const float* GetTrackLengths() const { return mTrackLength.data(); }
    const float* GetSwing() const { return mSwing.data(); }

    void SetListener(IListener* listener) { mListener = listener; }
    void SetTranspose(int8_t semitones) { mTranspose = semitones; }
    int8_t GetTranspose() const { return mTranspose; }
    int8_t GetLastTranspose() const { return mLastTranspose; }
    // The note track t sounds, or kSilent (any value with its top bit set).
    uint8_t GetPlayingNote(uint32_t track) const { return track < kTracks ? mPlaying[track] : kSilent; }

    // The chain's per-block parameter update: the values it copied in are
    // applied and their changed flags cleared.
    bool ApplyParameters(dsp::BlockContext& block);
    // The short way through a block for a pattern that does not play: with
    // no flag up, no restart pending and the block's tempo and play state
    // those it last saw, processing would change nothing but the position
    // it keeps, which is taken here; true then.
    bool RestThrough(const dsp::BlockContext& block);

    // The step hooks of the base: a step's note-on, its note-off, a track
    // stopped by a shorter length, and the end of the pattern.
    void SendNoteOn(int track, float step, dsp::BlockContext& block) override;
    void SendNoteOff(int track, float step, dsp::BlockContext& block) override;
    void ReleaseTrack(dsp::BlockContext& block, int track) override;
    bool OnCycleRestart(uint32_t framesLeft) override;
    // Incoming MIDI is never copied to the output.
    void PassMidiThrough(dsp::BlockContext& block) override;
    bool IsActive() override;

  protected:
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    IListener* mListener = nullptr;
    std::array<float, kTracks * kSteps> mPitch{};
    std::array<float, kTracks * kSteps> mVelocity{};
    std::array<uint8_t, kTracks> mPlaying;
    int8_t mTranspose = 0;
    int8_t mLastTranspose = 0;
    bool mHasSteps = false;
};

class PalmyreChain : public dsp::IGenerator, public PalmyreSequencer::IListener {
  public:
    enum Param : uint32_t {
        kCurrentSequencerEdited = kNumGeneratorParameters,
        kState,
        kSequencerNextToEdit,
        kCurrentStepData,
        kPositionInStepData,
        kNumParams
    };
    static constexpr uint32_t kPatterns = 8;
    static constexpr uint32_t kStateBytes = kPatterns * sizeof(float);
    static constexpr uint32_t kStepDataBytes = PalmyreSequencer::kTracks * sizeof(float);

    PalmyreChain();
    PalmyreChain(const PalmyreChain&) = delete;
    PalmyreChain& operator=(const PalmyreChain&) = delete;

    bool SetParameter(uint32_t index, float position) override;

    PalmyreSequencer& GetSequencer(uint32_t i) { return mSequencers[i]; }
    const PalmyreSequencer& GetSequencer(uint32_t i) const { return mSequencers[i]; }
    // The pattern weights ("State"): 32 bytes of eight floats, any other size
    // refused.
    bool SetStateData(const void* data, uint32_t size);
    const std::array<float, kPatterns>& GetPatternWeights() const { return mWeights; }
    uint32_t GetCurrentSequencer() const { return mCurrent; }
    int32_t GetNextSequencer() const { return mNext; }
    // True once after a pattern switch: the screen is shown the new pattern.
    bool TakeSequencerChanged()
    {
        const bool changed = mSequencerChanged;
        mSequencerChanged = false;
        return changed;
    }
    // Current step and position in step of each track of the playing pattern.
    bool HasStepData() const { return mCurrent < kPatterns; }
    uint32_t GetStepDataSize() const { return kStepDataBytes; }
    const float* GetStepData() const { return mStepData.data(); }
    const float* GetPositionData() const { return mPositionData.data(); }
    // Rewinds the current pattern as soon as the chain is stopped.
    void RequestRestart() { mRestartRequest = true; }
    bool IsRestartRequested() const { return mRestartRequest; }
    // The pattern last chosen through "CurrentSequencerEdited" becomes
    // current again (a preset load).
    void RestoreStoredValue();

    void HandleMidiEvent(const dsp::Event& event) override;
    bool Generate(dsp::BlockContext& block) override;
    void Restart() override;
    bool IsActive() override;
    bool ShouldContinue(uint32_t framesLeft) override;
    // A block with no events for a chain whose playing pattern rests
    // through it (and the others have nothing to apply) would change
    // nothing but the positions kept: they are taken here and true returned.
    bool RestThrough(const dsp::BlockContext& block);
    // "Mode" 1 also follows the host's transport: starting it runs the chain,
    // stopping it stops the chain and ends its notes at the next block.
    void OnPlayStateChanged(bool playing) override;

  protected:
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    void EndCurrentNotes(dsp::BlockContext& block);
    void ClearChanged(uint32_t index) { mChanged[index] = 0; }

    std::array<PalmyreSequencer, kPatterns> mSequencers;
    std::array<float, kPatterns> mWeights{1.0f, 0, 0, 0, 0, 0, 0, 0};
    std::array<uint32_t, 128> mPressOrder{};
    std::array<float, PalmyreSequencer::kTracks> mStepData{};
    std::array<float, PalmyreSequencer::kTracks> mPositionData{};
    uint32_t mCurrent = 0;
    bool mSequencerChanged = false;
    bool mSwitchPending = false;
    uint32_t mSwitchFrames = 0;
    int32_t mNext = -1;
    uint32_t mEdited = 0;
    bool mRestartRequest = false;
    bool mStopPending = false;
    bool mGenerateResult = true;
};

} // namespace Norvane::PalmyreEngine

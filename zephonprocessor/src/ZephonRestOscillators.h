#pragma once
// The oscillators of a resting engine without their rings. At rest every
// voice that runs is silent (its amplifier closed) and restarts at its next
// note, but the oscillators' drift and edge jitter, which every later note
// hears, step with the edges of those voices, and the filter's look-ahead
// holds their last samples. A skipped block moves only the phase machine of
// each running voice (its edges, jitter and drift, exactly as its render
// moves them), without writing the band-limited steps into the rings or the
// outputs. Before the engine runs again, the last blocks are rendered whole
// from a state kept a few blocks back, so that the rings, the outputs and
// the filter's windows hold what the skipped blocks would have left them.
// Where the oscillators feed the electronic switch, and the switch only the
// filter's audio and the amplifier, the switch is left out too: the gate on
// its control is kept for the blocks a replay may render, and the replay runs
// the switch between the oscillators and the filter with the control each
// block had.
#include "zephon/Engine.h"
#include "zephon/Modules.h"

namespace Norvane::Zephon {

class RestingOscillators {
  public:
    // Blocks rendered from a kept state with cleared rings: a step reaches
    // half its table's taps past the latency, so from the third block on
    // the outputs are as a render throughout gives them, and the filter's
    // window takes the last two.
    static constexpr int32_t kReplayBlocks = 6;
    // The longest replay, in blocks, and the longest block whose switch
    // control is kept.
    static constexpr int32_t kControlBlocks = 2 * kReplayBlocks;
    static constexpr int32_t kLongestControlBlock = 64;

    // Whether the engine's running voices may go without their rings: every
    // oscillator in use is read only by the filter's audio inputs, the voice
    // amplifier and a switch that may be left out, its modulation comes from
    // none but the engine's own settled signals, it neither syncs nor gives
    // its triangle, and every sounding filter voice is left out.
    static bool MayLeaveRings(const ZephonEngine& e, const SwitchModule& s);
    // Whether the switch may be left out beside the oscillators: it feeds
    // only the filter's audio inputs and the voice amplifier, and each of its
    // sounding voices follows a gate that a resting block still moves (the
    // sample and hold's clock, the LFO's clock or square, or one of the
    // engine's own signals).
    static bool MayLeaveSwitch(const ZephonEngine& e, const SwitchModule& s);

    // One of the engine's own signals, which stand still at rest (the mixer
    // and output signals, which follow the sound, are not taken then).
    static bool OwnSignal(const ZephonEngine& e, const SignalPort* p);

    bool Active() const { return active_; }
    // Whether the switch's render is left out with the oscillators'.
    bool LeavesSwitch() const { return active_ && leavesSwitch_; }
    // Starts with the rings as the last rendered block left them.
    void Begin(ZephonEngine& e, const SwitchModule& s);
    // One skipped block of every oscillator, and of the filter's left-out
    // voices their drift (their windows are filled by the replay).
    void Advance(ZephonEngine& e);
    // In place of the switch's render in a skipped block: its control's
    // frames for each sounding voice, kept for a replay.
    void KeepControls(const SwitchModule& s);
    // Renders the last blocks whole; then the engine may run.
    void Replay(ZephonEngine& e, SwitchModule& s);

  private:
    struct Kept {
        OscillatorVoice voices[kVoices];
        float drift = 0.0f;
        double driftChaos = 0.0, jitterChaos = 0.0;
        int32_t readPosition = 0;
    };
    struct State {
        int32_t age = 0;          // blocks advanced since it was kept
        bool ringsAsKept = false; // the rings have not moved since
        Kept oscillators[3];
    };
    void Keep(const ZephonEngine& e, State& s) const;

    State& Newer() { return states_[newer_]; }
    State& Older() { return states_[1 - newer_]; }

    // What a skipped block reads comes first, so that it lies together.
    bool active_ = false;
    bool hasOlder_ = false;
    int32_t newer_ = 0; // which of the two was kept last
    // What Advance moves, found at Begin: the running voices of each
    // oscillator in use, whether one out of use has buffers left to clear,
    // and the sounding filter voices.
    int32_t runningCount_[3] = {};
    bool inUse_[3] = {};
    bool clearing_[3] = {};
    int32_t filterCount_ = 0;
    int32_t running_[3][kVoices] = {};
    int32_t filterVoices_[kVoices] = {};
    // The switch's sounding voices and their controls' frames of the last
    // blocks, by the block's number since Begin.
    bool leavesSwitch_ = false;
    int32_t switchCount_ = 0;
    int32_t switchVoices_[kVoices] = {};
    int64_t advanced_ = 0;
    State states_[2];
    float controls_[kControlBlocks][kVoices][kLongestControlBlock] = {};
};

} // namespace Norvane::Zephon

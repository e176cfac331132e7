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
#include "zephon/Engine.h"

namespace Norvane::Zephon {

class RestingOscillators {
  public:
    // Blocks rendered from a kept state with cleared rings: a step reaches
    // half its table's taps past the latency, so from the third block on
    // the outputs are as a render throughout gives them, and the filter's
    // window takes the last two.
    static constexpr int32_t kReplayBlocks = 6;

    // Whether the engine's running voices may go without their rings: every
    // oscillator in use is read only by the filter's audio inputs and the
    // voice amplifier, its modulation comes from none but the engine's own
    // settled signals, it neither syncs nor gives its triangle, and every
    // sounding filter voice is left out.
    static bool MayLeaveRings(const ZephonEngine& e);

    // One of the engine's own signals, which stand still at rest (the mixer
    // and output signals, which follow the sound, are not taken then).
    static bool OwnSignal(const ZephonEngine& e, const SignalPort* p);

    bool Active() const { return active_; }
    // Starts with the rings as the last rendered block left them.
    void Begin(ZephonEngine& e);
    // One skipped block of every oscillator, and of the filter's left-out
    // voices their drift (their windows are filled by the replay).
    void Advance(ZephonEngine& e);
    // Renders the last blocks whole; then the engine may run.
    void Replay(ZephonEngine& e);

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
    State states_[2];
};

} // namespace Norvane::Zephon

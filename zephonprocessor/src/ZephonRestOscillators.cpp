#include "ZephonRestOscillators.h"

#include <algorithm>
#include <cstring>

namespace Norvane::Zephon {

namespace {

bool Used(const OscillatorVoice& o)
{
    return o.uses[0] || o.uses[1] || o.uses[2] || o.uses[3] || o.uses[4];
}

bool Runs(const Oscillator& osc, int32_t v)
{
    return osc.voices[v].gate == Tessaly::kGateSounding && Used(osc.voices[v]);
}

// The port the switch reads for voice v: voice 0's when that one is shared.
const SignalPort* ControlOf(const SwitchModule& s, int32_t v)
{
    const SignalPort* p = s.control[v];
    if (!p)
        return nullptr;
    return s.control[0] && s.control[0]->shared ? s.control[0] : p;
}

bool IntoSwitch(int32_t d)
{
    return d == kDstSwitchA || d == kDstSwitchB;
}

} // namespace

bool RestingOscillators::OwnSignal(const ZephonEngine& e, const SignalPort* p)
{
    for (const EngineSignalSlot& s : e.signals)
        if (p >= s.ports && p < s.ports + kVoices)
            return true;
    return false;
}

bool RestingOscillators::MayLeaveSwitch(const ZephonEngine& e, const SwitchModule& s)
{
    if (!s.inUse || s.block > kLongestControlBlock || s.block != e.block)
        return false;
    for (int32_t d = 0; d < kDestinationCodes; ++d) {
        if (e.patch[d] != kSrcSwitch)
            continue;
        const bool filter = d >= kDstFilterAudio1 && d < kDstFilterAudio1 + 5;
        if (!filter && d != kDstVcaAudio1 && d != kDstVcaAudio2)
            return false;
    }
    // A clock that runs of itself: the sample and hold's without a clock
    // cable of its own, or the LFO's, whose level no oscillator moves.
    const int32_t clock = e.patch[kDstSwitchClock];
    const bool running = (clock == kSrcSampleHoldClock && e.patch[kDstSampleHoldClock] == kUnpatched) ||
                         (clock == kSrcLfoClock && e.patch[kDstLfoAm] == kUnpatched);
    for (int32_t v = 0; v < s.voiceCount; ++v) {
        if (s.gateState[v] != Tessaly::kGateSounding)
            continue;
        const SignalPort* c = ControlOf(s, v);
        if (!c)
            continue;
        if (!c->data || c->kind != Tessaly::kPortGate || (!running && !OwnSignal(e, c)))
            return false;
    }
    return true;
}

bool RestingOscillators::MayLeaveRings(const ZephonEngine& e, const SwitchModule& s)
{
    const PatchPoints& m = e.modules;
    bool any = false;
    for (int32_t k = 0; k < 3; ++k) {
        const Oscillator& osc = m.oscillators[k];
        if (!osc.inUse)
            continue;
        any = true;
        if (!osc.rings || !osc.step || osc.lfoMode != 0)
            return false;
        for (int32_t d = 0; d < kDestinationCodes; ++d) {
            const int32_t source = e.patch[d];
            if (source < kSrcOscillator1 + 5 * k || source >= kSrcOscillator1 + 5 * (k + 1))
                continue;
            const bool filter = d >= kDstFilterAudio1 && d < kDstFilterAudio1 + 5;
            if (IntoSwitch(d) ? !MayLeaveSwitch(e, s) : !filter && d != kDstVcaAudio1 && d != kDstVcaAudio2)
                return false;
        }
        for (int32_t v = 0; v < osc.voiceCount; ++v) {
            const OscillatorVoice& o = osc.voices[v];
            if (!Runs(osc, v)) {
                if (o.started)
                    return false;
                continue;
            }
            if (o.uses[kOscTriangle] || o.uses[kOscSync] || o.syncRequested || o.syncMode || o.edge == 2 || o.reset)
                return false;
            for (int32_t w = 0; w < 4; ++w)
                if (osc.outputs[w][v].constant)
                    return false;
            for (int32_t i = 0; i < 4; ++i)
                if (o.fm[i] && osc.fmAmount[i] != 0.0f && !OwnSignal(e, o.fm[i]))
                    return false;
            if (o.pwm && osc.pwmAmount != 0.0f && !OwnSignal(e, o.pwm))
                return false;
        }
    }
    if (!any)
        return false;
    // Every sounding filter voice was left out and stays so.
    const MultimodeFilter& f = m.filter;
    if (f.inUse)
        for (int32_t v = 0; v < f.voiceCount; ++v) {
            const FilterVoice& o = f.voices[v];
            if (o.gate == Tessaly::kGateSounding &&
                (!f.leftOut[v] || !f.leaveOut[v] || o.rendered != Tessaly::kGateSounding || o.lastFamily != o.family ||
                 o.lastType != o.type))
                return false;
        }
    return true;
}

void RestingOscillators::Keep(const ZephonEngine& e, State& s) const
{
    // Only the oscillators in use are replayed, and only their running
    // voices, listed at Begin.
    for (int32_t k = 0; k < 3; ++k) {
        if (!inUse_[k])
            continue;
        const Oscillator& osc = e.modules.oscillators[k];
        Kept& kept = s.oscillators[k];
        kept.drift = osc.drift;
        kept.driftChaos = osc.driftChaos;
        kept.jitterChaos = osc.jitterChaos;
        kept.readPosition = osc.readPosition;
        for (int32_t i = 0; i < runningCount_[k]; ++i) {
            const int32_t v = running_[k][i];
            kept.voices[v] = osc.voices[v];
        }
    }
    s.age = 0;
}

void RestingOscillators::Begin(ZephonEngine& e, const SwitchModule& s)
{
    for (int32_t k = 0; k < 3; ++k) {
        const Oscillator& osc = e.modules.oscillators[k];
        runningCount_[k] = 0;
        inUse_[k] = osc.inUse != 0;
        clearing_[k] = !osc.inUse && osc.wasInUse;
        if (osc.inUse)
            for (int32_t v = 0; v < osc.voiceCount; ++v)
                if (Runs(osc, v))
                    running_[k][runningCount_[k]++] = v;
    }
    const MultimodeFilter& f = e.modules.filter;
    filterCount_ = 0;
    if (f.inUse)
        for (int32_t v = 0; v < f.voiceCount; ++v)
            if (f.voices[v].gate == Tessaly::kGateSounding)
                filterVoices_[filterCount_++] = v;
    // The switch goes with the oscillators when one of them feeds it.
    leavesSwitch_ = false;
    for (int32_t d = kDstSwitchA; d <= kDstSwitchB; ++d)
        for (int32_t k = 0; k < 3; ++k)
            if (inUse_[k] && e.patch[d] >= kSrcOscillator1 + 5 * k && e.patch[d] < kSrcOscillator1 + 5 * (k + 1))
                leavesSwitch_ = true;
    switchCount_ = 0;
    if (leavesSwitch_)
        for (int32_t v = 0; v < s.voiceCount; ++v)
            if (s.gateState[v] == Tessaly::kGateSounding && ControlOf(s, v))
                switchVoices_[switchCount_++] = v;
    advanced_ = 0;
    Keep(e, Newer());
    Newer().ringsAsKept = true;
    hasOlder_ = false;
    active_ = true;
}

void RestingOscillators::KeepControls(const SwitchModule& s)
{
    if (!LeavesSwitch() || advanced_ <= 0)
        return;
    float (&block)[kVoices][kLongestControlBlock] = controls_[(advanced_ - 1) % kControlBlocks];
    for (int32_t i = 0; i < switchCount_; ++i) {
        const int32_t v = switchVoices_[i];
        const SignalPort* c = ControlOf(s, v);
        float* to = block[v];
        if (c->constant)
            std::fill(to, to + s.block, c->data[0]);
        else
            std::memcpy(to, c->data, sizeof(float) * static_cast<size_t>(s.block));
    }
}

void RestingOscillators::Advance(ZephonEngine& e)
{
    if (!active_)
        return;
    if (Newer().age >= kReplayBlocks) {
        newer_ = 1 - newer_;
        hasOlder_ = true;
        Keep(e, Newer());
        Newer().ringsAsKept = false;
    }
    for (int32_t k = 0; k < 3; ++k) {
        Oscillator& osc = e.modules.oscillators[k];
        if (inUse_[k]) {
            osc.AdvanceWithoutRings(running_[k], runningCount_[k]);
        } else if (clearing_[k]) {
            // Its first block out of use clears its buffers; later ones do nothing.
            clearing_[k] = false;
            osc.AdvanceWithoutRings();
        }
    }
    e.modules.filter.AdvanceDriftWithoutWindows(filterVoices_, filterCount_);
    ++states_[0].age;
    ++states_[1].age;
    ++advanced_;
}

void RestingOscillators::Replay(ZephonEngine& e, SwitchModule& s)
{
    if (!active_)
        return;
    active_ = false;
    // A state kept at least the replay's length back, or the one whose
    // rings have not moved since.
    const State& from = Newer().age >= kReplayBlocks || Newer().ringsAsKept || !hasOlder_ ? Newer() : Older();
    for (int32_t k = 0; k < 3; ++k) {
        Oscillator& osc = e.modules.oscillators[k];
        if (!osc.inUse)
            continue;
        const Kept& kept = from.oscillators[k];
        osc.drift = kept.drift;
        osc.driftChaos = kept.driftChaos;
        osc.jitterChaos = kept.jitterChaos;
        osc.readPosition = kept.readPosition;
        for (int32_t v = 0; v < osc.voiceCount; ++v) {
            if (!Runs(osc, v))
                continue;
            osc.voices[v] = kept.voices[v];
            if (!from.ringsAsKept) {
                // What the steps before the kept state left in the rings is
                // read before the replay's last blocks.
                std::memset(osc.rings + static_cast<size_t>(v) * 4 * Oscillator::kRing, 0,
                            sizeof(float) * 4 * Oscillator::kRing);
                int32_t* ticks = osc.tickRings + static_cast<size_t>(v) * Oscillator::kRing;
                for (int32_t i = 0; i < Oscillator::kRing; ++i)
                    ticks[i] = kNoTick;
            }
        }
    }
    // The filter's windows take the replayed outputs; its drift has moved
    // with every skipped block already.
    MultimodeFilter& f = e.modules.filter;
    const double chaos = f.chaos;
    const float drift = f.drift;
    float kicks[kVoices];
    for (int32_t v = 0; v < kVoices; ++v)
        kicks[v] = f.voices[v].kick;
    // The switch renders after the filter, as in the engine's block, with
    // the control each replayed block had; a voice without one is silenced
    // as its render silences it.
    const SignalPort* controls[kVoices];
    SignalPort kept[kVoices];
    if (leavesSwitch_) {
        std::copy(s.control, s.control + kVoices, controls);
        std::fill(s.control, s.control + kVoices, nullptr);
        for (int32_t i = 0; i < switchCount_; ++i) {
            const int32_t v = switchVoices_[i];
            kept[v].block = s.block;
            kept[v].kind = Tessaly::kPortGate;
            s.control[v] = &kept[v];
        }
    }
    for (int32_t b = 0; b < from.age; ++b) {
        for (Oscillator& osc : e.modules.oscillators)
            if (osc.inUse)
                osc.ProcessBlock();
        f.ProcessBlock();
        if (leavesSwitch_) {
            float (&block)[kVoices][kLongestControlBlock] = controls_[(advanced_ - from.age + b) % kControlBlocks];
            for (int32_t i = 0; i < switchCount_; ++i)
                kept[switchVoices_[i]].data = block[switchVoices_[i]];
            s.ProcessBlock();
        }
    }
    if (leavesSwitch_)
        std::copy(controls, controls + kVoices, s.control);
    f.chaos = chaos;
    f.drift = drift;
    for (int32_t v = 0; v < kVoices; ++v)
        f.voices[v].kick = kicks[v];
}

} // namespace Norvane::Zephon

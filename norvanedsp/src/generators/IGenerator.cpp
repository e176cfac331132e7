/*
 * Turns parameter changes, MIDI notes and the host's transport into what a concrete generator
 * needs: a run mode, a period in samples and calls to Restart. UpdateParameters acts on raised
 * change flags, while OnProcess passes the block's events, tempo, play state and position to
 * virtual handlers, carries out a pending restart and then calls Generate. These steps share
 * mMode, mHeldNotes and the kIsRunning parameter, from which IsActive decides whether the
 * generator runs.
 */
#include "generators/IGenerator.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

const float IGenerator::kBars[IGenerator::kNumBars] = {8.0f,     7.0f,      6.0f,      5.0f,      4.0f,     3.0f,
                                                       2.0f,     1.0f,      1.0f / 2,  1.0f / 3,  1.0f / 4, 1.0f / 6,
                                                       1.0f / 8, 1.0f / 12, 1.0f / 16, 1.0f / 24, 1.0f / 32};

namespace {

// The order must match the GeneratorParameter enum, because values are read by index and these
// names are placed ahead of any extra ones.
const std::vector<std::string>& GeneratorNames()
{
    static const std::vector<std::string> names = {"OnOff",        "Mode",       "MidiSync",
                                                   "RateUnSynced", "RateSynced", "IsRunning"};
    return names;
}

std::vector<std::string> Concat(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> all(a);
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

std::vector<ModuleParameter> WithGeneratorParameters(const std::vector<ModuleParameter>& extra)
{
    std::vector<ModuleParameter> all;
    all.reserve(GeneratorNames().size() + extra.size());
    for (const auto& name : GeneratorNames())
        all.emplace_back(name);
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

} // namespace

uint32_t TruncatedCount(double value)
{
    // The negated comparison also catches NaN, for which every ordered comparison is false.
    if (!(value > 0.0))
        return 0;
    // Converting a double outside the target's range is undefined in C++, so large values saturate
    // before the cast.
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

float IGenerator::BarsAt(float rateSynced)
{
    // A value of 7.9 truncates to index 7, one bar; 20 is held to the last index, 1/32 bar.
    return kBars[ClampedIndex(rateSynced, kNumBars)];
}

IGenerator::IGenerator(std::string name, uint32_t numOutputs, const std::vector<std::string>& extraNames)
    : UnitModule(std::move(name), 0, numOutputs, Concat(GeneratorNames(), extraNames))
{
}

IGenerator::IGenerator(std::string name, const std::vector<ModuleParameter>& extraParameters)
    : UnitModule(std::move(name), WithGeneratorParameters(extraParameters))
{
    mNumInputs = 1;
    mNumOutputs = 0;
}

IGenerator::~IGenerator() = default;

bool IGenerator::AnyNoteHeld() const
{
    return std::any_of(std::begin(mHeldNotes), std::end(mHeldNotes), [](bool b) { return b; });
}

void IGenerator::ClearHeldNotes()
{
    std::fill(std::begin(mHeldNotes), std::end(mHeldNotes), false);
}

void IGenerator::OnPrepare(float sampleRate, uint32_t)
{
    // The framework stores the rate only after preparation; the period needs it now.
    mSampleRate = sampleRate;
    RecomputePeriod();
}

void IGenerator::OnReset()
{
    // FunctionGenerator and Sequencer override OnReset without calling this one, so their mode
    // survives a reset.
    mMode = 0;
    mRestartPending = false;
}

bool IGenerator::UpdateParameters(BlockContext&)
{
    if (IsChanged(kOnOff)) {
        const bool on = Value(kOnOff) >= 0.5f;
        Set(kIsRunning, on && IsActive() ? 1.0f : 0.0f);
        if (!on)
            Restart();
    }
    if (IsChanged(kMode)) {
        const int v = static_cast<int>(Value(kMode));
        int mode = v;
        bool clearNotes = false;
        if (mAlternateModes != 0) {
            // The alternate set maps 0 to 4 (runs freely in the base IsActive), 1 to 5 (inactive
            // there) and 2 to 0 (runs while a key is held).
            switch (v) {
            case 0:
                mode = 4;
                break;
            case 1:
                mode = 5;
                clearNotes = true;
                break;
            case 2:
                mode = 0;
                break;
            default:
                break;
            }
        } else if (v == 2) {
            // HandleMidiEvent ignores events in mode 2, so a key still marked as held would not be
            // cleared by its note off.
            clearNotes = true;
        }
        mMode = mode;
        if (clearNotes)
            ClearHeldNotes();
        const bool active = IsActive();
        // Combined with the old flag so that a restart already requested is not lost. OnProcess
        // carries it out before Generate.
        mRestartPending = mRestartPending || !active;
        Set(kIsRunning, active ? 1.0f : 0.0f);
    }
    if (IsChanged(kMidiSync)) {
        // Must be stored before the period is recomputed, since RecomputePeriod picks its formula
        // by it.
        mMidiSync = Value(kMidiSync) >= 0.5f;
        RecomputePeriod();
    }
    if (IsChanged(kRateUnSynced))
        RecomputePeriod();
    if (IsChanged(kRateSynced))
        RecomputePeriod();
    return true;
}

bool IGenerator::OnProcess(BlockContext& block)
{
    if (block.eventsIn) {
        const uint32_t count = std::min(block.eventsIn->count, EventList::kCapacity);
        for (uint32_t i = 0; i < count; ++i)
            if (block.eventsIn->events[i].kind == kEventMidi)
                HandleMidiEvent(block.eventsIn->events[i]);
    }
    // A tempo that is not positive would make the periods infinite: such a
    // block keeps the last tempo.
    if (block.tempo != mTempo && block.tempo > 0.0f && std::isfinite(block.tempo)) {
        // The handler runs before mTempo is overwritten because it needs both the old and the new
        // tempo.
        OnTempoChanged(block.tempo);
        mTempo = block.tempo;
    }
    if (block.playing != mPlaying) {
        OnPlayStateChanged(block.playing);
        mPlaying = block.playing;
    }
    if (block.position != mLastPosition) {
        OnPositionChanged(block.position);
        mLastPosition = block.position;
    }
    // Comes after the events and before Generate, so a key pressed in this block restarts the
    // generator in the same block.
    if (mRestartPending) {
        Restart();
        mRestartPending = false;
    }
    Generate(block);
    return true;
}

bool IGenerator::IsActive()
{
    // Mode 1 latches: a held key sets kIsRunning, which then keeps the generator active after
    // release until the transport stops.
    const bool any = AnyNoteHeld();
    const bool running = Value(kIsRunning) >= 0.5f;
    switch (mMode) {
    case 0:
        return any;
    case 1:
        return any || running;
    case 2:
    case 4:
        return true;
    case 3:
        return running;
    default:
        return false;
    }
}

void IGenerator::HandleMidiEvent(const Event& event)
{
    if (mMode >= 2 && mMode <= 5)
        return;
    // The high four bits give the message type, whatever the channel: 8 is note off, 9 is note on.
    // A note on with velocity 0 counts as a release, as MIDI defines.
    const int kind = event.status >> 4;
    if ((kind == 8 || kind == 9) && event.data1 < 128) {
        if (kind == 9 && event.data2 > 0) {
            // Read before the new key is marked, so that only the first key of a group requests a
            // restart and overlapping keys do not.
            const bool wasHeld = AnyNoteHeld();
            mHeldNotes[event.data1] = true;
            if (!wasHeld && (mMode == 0 || (mMode == 1 && Value(kIsRunning) >= 0.5f)))
                mRestartPending = true;
        } else {
            mHeldNotes[event.data1] = false;
        }
    }
    Set(kIsRunning, IsActive() ? 1.0f : 0.0f);
}

void IGenerator::OnTempoChanged(float tempo)
{
    // The period is inversely proportional to the tempo: going from 120 to 60 doubles it. An
    // unsynced period does not depend on tempo.
    if (mMidiSync)
        mPeriod *= mTempo / tempo;
}

void IGenerator::OnPlayStateChanged(bool playing)
{
    if (playing)
        Restart();
    if (mMode == 1 && !playing)
        Set(kIsRunning, 0.0f);
    if (mMode == 3)
        Set(kIsRunning, playing ? 1.0f : 0.0f);
}

void IGenerator::OnPositionChanged(float) {}

void IGenerator::RecomputePeriod()
{
    if (mMidiSync) {
        // 240 / tempo is the length of a 4/4 bar in seconds. At 120 BPM, a quarter bar and 48000
        // Hz this gives 2 * 0.25 * 48000 = 24000 samples.
        mPeriod = 240.0f / mTempo * BarsAt(Value(kRateSynced)) * mSampleRate;
    } else {
        const float rate = Value(kRateUnSynced);
        mPeriod = rate > 0.0f ? mSampleRate / rate : HUGE_VALF;
    }
}

void IGenerator::SetAlternateModes(int alternate)
{
    // mMode keeps its present value until UpdateParameters next sees the mode parameter flagged as
    // changed.
    mAlternateModes = alternate;
}

} // namespace Norvane::dsp

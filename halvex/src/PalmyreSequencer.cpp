/*
 * Turns step grids into MIDI notes and chains several such patterns. A PalmyreSequencer reads its
 * step, pitch and velocity grids and remembers the note each track sounds; PalmyreChain owns the
 * patterns and plays one at a time. In a block, OnProcess ends stale notes, brings the patterns up
 * to date and applies pattern choices, then Generate runs the current pattern. At the end of its
 * cycle that pattern asks ShouldContinue, whose answer can make Generate finish the block with
 * another pattern. Keys and transport stops arrive without an event output, so their note-offs
 * wait in a flag for a block that has one.
 */
#include "PalmyreSequencer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

// Takes a block only if it has exactly N floats; a missing or differently sized one is refused and
// leaves the target as it was.
template <size_t N> bool CopyExact(std::array<float, N>& to, const void* data, uint32_t size)
{
    if (!data || size != N * sizeof(float))
        return false;
    std::memcpy(to.data(), data, size);
    return true;
}

// round(x × 127), halves away from zero; -1 for a value that is not a number.
long GridByte(float x)
{
    if (!std::isfinite(x))
        return -1;
    // For example 0.5 gives 63.5 and so 64.
    return std::lround(static_cast<double>(x) * 127.0);
}

} // namespace

// ---------------------------------------------------------------------------
// PalmyreSequencer

PalmyreSequencer::PalmyreSequencer()
    : dsp::Sequencer("Sequencer", 0, kTracks, {"MatrixPitchState", "MatrixVelocityState"})
{
    // Values above 127 mean that a track is silent; 0 to 127 is the note it sounds.
    mPlaying.fill(kSilent);
    SetParameter(kOnOff, 1.0f);
    SetAlternateModes(1);
}

bool PalmyreSequencer::SetMatrixData(const void* data, uint32_t size)
{
    // A refused matrix leaves mHasSteps as it was; the engine reads that flag through HasSteps to
    // decide whether it may rest.
    if (!SetStepMatrix(data, size))
        return false;
    // Any cell that is not an exact zero (a NaN included) counts as a step.
    mHasSteps = std::any_of(mMatrix.begin(), mMatrix.end(), [](float cell) { return cell != 0.0f; });
    return true;
}

bool PalmyreSequencer::SetPitchData(const void* data, uint32_t size)
{
    return CopyExact(mPitch, data, size);
}

bool PalmyreSequencer::SetVelocityData(const void* data, uint32_t size)
{
    return CopyExact(mVelocity, data, size);
}

bool PalmyreSequencer::UpdateParameters(dsp::BlockContext& block)
{
    if (IsChanged(kMode) && mAlternateModes != 0)
        ClearHeldNotes();
    return Sequencer::UpdateParameters(block);
}

// The chain calls this on its patterns in every block, also on those that do not play. Clearing
// the change marks here matters because one mark left in a pattern keeps the whole chain from
// resting.
bool PalmyreSequencer::ApplyParameters(dsp::BlockContext& block)
{
    const bool result = UpdateParameters(block);
    SetAllChanged(0);
    return result;
}

namespace {

// A tempo that a block would not take (not positive or not finite) keeps the last one.
bool TempoKept(float tempo, float last)
{
    return tempo == last || !(tempo > 0.0f) || !std::isfinite(tempo);
}

} // namespace

// True if the pattern has nothing to do in this block: no change or restart is pending, the
// transport is the same, and it is switched off or inactive. Only then is the position recorded; a
// refusal alters nothing.
bool PalmyreSequencer::RestThrough(const dsp::BlockContext& block)
{
    if (AnyChanged() || mRestartPending || block.playing != IGenerator::mPlaying || !TempoKept(block.tempo, mTempo))
        return false;
    if (Value(kOnOff) >= 0.5f && IsActive())
        return false;
    mLastPosition = block.position;
    return true;
}

bool PalmyreSequencer::IsActive()
{
    // "Mode" 1 of the chain: the pattern plays while it is switched on.
    if (mMode == 5)
        return Value(kIsRunning) >= 0.5f;
    return IGenerator::IsActive();
}

void PalmyreSequencer::SendNoteOn(int track, float step, dsp::BlockContext& block)
{
    if (!block.eventsOut || track < 0 || track >= static_cast<int>(kTracks))
        return;
    const int cell = track * kSteps + dsp::ClampedIndex(step, kSteps);
    // A velocity that is not a number comes as -1 and is raised to 0 here.
    const long velocity = std::clamp(GridByte(mVelocity[cell]), 0L, 127L);
    if (mPlaying[track] <= 127)
        return; // a track sounds one note at a time
    // Keys transpose the pattern in mode 0 only. A pitch of 0.5 is note 64; with key 72 held the
    // transpose is 12 and note 76 sounds.
    const long shift = mMode == 0 ? mTranspose : 0;
    if (!std::isfinite(mPitch[cell]))
        return;
    long note = GridByte(mPitch[cell]) + shift;
    if (note < 1)
        note = 0;
    // A note the MIDI byte cannot carry is not played: kept as its low bits it
    // would sound a wrong note that the track could never end.
    if (note > 127)
        return;
    mLastTranspose = mTranspose;
    // The note is stored as sent, transpose included, so that its note-off still matches after
    // another key has changed the transpose.
    mPlaying[track] = static_cast<uint8_t>(note);
    // Each track has its own MIDI channel: track 2 sends status 0x92, and 0x82 to end the note.
    block.eventsOut->AppendMidi(static_cast<uint8_t>(0x90 + track), static_cast<uint8_t>(note & 0x7F),
                                static_cast<uint8_t>(velocity & 0x7F));
}

void PalmyreSequencer::SendNoteOff(int track, float step, dsp::BlockContext& block)
{
    if (!block.eventsOut || step < 0.0f || track < 0 || track >= static_cast<int>(kTracks))
        return;
    const uint8_t old = mPlaying[track];
    // A sounding note always ends here, whatever its step holds, so that a
    // step shorter than one step cannot leave its note hanging.
    if (old > 127 && Cell(track, step) < 1.0f)
        return;
    mPlaying[track] = kSilent;
    // A silent track gets here only on a full cell; its note-off then carries note 0.
    block.eventsOut->AppendMidi(static_cast<uint8_t>(0x80 + track), old >= 1 && old <= 127 ? old : 0, 0);
}

// Ends a track's note whatever its step holds, for when the pattern itself is stopped or left.
// Without an event output the note stays marked as sounding, so a later call can still end it.
void PalmyreSequencer::ReleaseTrack(dsp::BlockContext& block, int track)
{
    if (!block.eventsOut || track < 0 || track >= static_cast<int>(kTracks) || mPlaying[track] > 127)
        return;
    const uint8_t note = mPlaying[track];
    mPlaying[track] = kSilent;
    block.eventsOut->AppendMidi(static_cast<uint8_t>(0x80 + track), note, 0);
}

// The chain is the listener: false tells the pattern not to start over, because the chain switches
// to another one. A pattern without a listener repeats.
bool PalmyreSequencer::OnCycleRestart(uint32_t framesLeft)
{
    return mListener ? mListener->ShouldContinue(framesLeft) : true;
}

// Empty, so that the events a pattern receives are not copied to its output.
void PalmyreSequencer::PassMidiThrough(dsp::BlockContext& /*block*/) {}

// ---------------------------------------------------------------------------
// PalmyreChain

PalmyreChain::PalmyreChain()
    : dsp::IGenerator(
          "Chain", 1,
          {"CurrentSequencerEdited", "State", "SequencerNextToEdit", "CurrentStepData", "PositionInStepData"})
{
    SetParameter(kOnOff, 1.0f);
    SetAlternateModes(1);
    for (auto& s : mSequencers)
        s.SetListener(this);
}

bool PalmyreChain::SetParameter(uint32_t index, float position)
{
    if (index >= mParameters.size())
        return false;
    // The value is cut to a whole pattern index, so 1.7 selects pattern 1, and is kept in mEdited
    // for RestoreStoredValue. It is marked even if it is the same as before, so OnProcess sees a
    // repeated choice too.
    if (index == kCurrentSequencerEdited) {
        UnitModule::SetParameter(index, position);
        const float v = std::trunc(mParameters[index].value);
        mEdited = static_cast<uint32_t>(std::clamp(v, 0.0f, static_cast<float>(kPatterns - 1)));
        mParameters[index].value = static_cast<float>(mEdited);
        MarkChanged(index);
        return true;
    }
    const bool result = UnitModule::SetParameter(index, position);
    // 0 is also what OnReset stores, so a request for pattern 0 may not differ from the present
    // value. The explicit mark lets OnProcess see it.
    if (index == kSequencerNextToEdit && position == 0.0f)
        MarkChanged(index);
    return result;
}

bool PalmyreChain::SetStateData(const void* data, uint32_t size)
{
    if (!data || size != kStateBytes)
        return false;
    // Checked in a local copy first: one weight that is not finite refuses the block and the old
    // weights stay whole.
    std::array<float, kPatterns> weights;
    std::memcpy(weights.data(), data, size);
    if (!std::all_of(weights.begin(), weights.end(), [](float w) { return std::isfinite(w); }))
        return false;
    mWeights = weights;
    // A stopped chain moves to the first pattern whose weight is exactly 1: weights starting 0, 1
    // select pattern 1. A running chain keeps its pattern, and the weights count at its next cycle
    // end.
    if (Value(kIsRunning) < 1.0f) {
        const auto first = std::find(mWeights.begin(), mWeights.end(), 1.0f);
        if (first != mWeights.end()) {
            const float i = static_cast<float>(first - mWeights.begin());
            SetValue(kCurrentSequencerEdited, i);
            SetValue(kSequencerNextToEdit, i);
        }
    }
    return true;
}

// Goes back to the pattern last chosen through SetParameter; choices made by SetStateData or a key
// release do not change mEdited.
void PalmyreChain::RestoreStoredValue()
{
    SetValue(kCurrentSequencerEdited, static_cast<float>(mEdited));
    MarkChanged(kCurrentSequencerEdited);
}

bool PalmyreChain::IsActive()
{
    if (mMode == 5)
        return Value(kIsRunning) >= 0.5f;
    return IGenerator::IsActive();
}

void PalmyreChain::OnPlayStateChanged(bool playing)
{
    IGenerator::OnPlayStateChanged(playing);
    // Only in mode 5 does the transport switch the chain on and off. There is no block here to
    // write note-offs to, so a stop is left to OnProcess.
    if (mMode != 5)
        return;
    Set(kIsRunning, playing ? 1.0f : 0.0f);
    if (!playing)
        mStopPending = true;
}

void PalmyreChain::OnReset()
{
    IGenerator::OnReset();
    SetValue(kSequencerNextToEdit, 0.0f);
    mRestartRequest = false;
}

bool PalmyreChain::UpdateParameters(dsp::BlockContext& /*block*/)
{
    if (IsChanged(kIsRunning))
        for (auto& s : mSequencers)
            s.SetValue(kIsRunning, Value(kIsRunning));
    return true;
}

// Works on the pattern in mCurrent, so it has to be called before mCurrent changes; afterwards the
// old pattern's notes would be out of its reach.
void PalmyreChain::EndCurrentNotes(dsp::BlockContext& block)
{
    if (!block.eventsOut || mCurrent >= kPatterns)
        return;
    for (uint32_t t = 0; t < PalmyreSequencer::kTracks; ++t)
        mSequencers[mCurrent].ReleaseTrack(block, static_cast<int>(t));
}

bool PalmyreChain::OnProcess(dsp::BlockContext& block)
{
    // Without an event output mStopPending stays raised and a later block ends the notes.
    if ((mStopPending || IsChanged(kMode)) && block.eventsOut && mCurrent < kPatterns) {
        EndCurrentNotes(block);
        mStopPending = false;
    }
    bool result = IGenerator::UpdateParameters(block);
    for (auto& s : mSequencers) {
        // Brings the patterns to the chain's generator settings; RestThrough refuses to rest while
        // one of them differs.
        for (uint32_t i = 0; i < kNumGeneratorParameters; ++i)
            if (s.GetParameterSlot(i).value != Value(i))
                s.SetValue(i, Value(i));
        // The call stands before the && so that a failure in one pattern does not keep the
        // following ones from being updated.
        result = s.ApplyParameters(block) && result;
    }
    auto patternAt = [this](uint32_t index) {
        return std::min(static_cast<uint32_t>(dsp::TruncatedCount(Value(index))), kPatterns - 1);
    };
    if (IsChanged(kCurrentSequencerEdited)) {
        const uint32_t chosen = patternAt(kCurrentSequencerEdited);
        // Notes of the pattern left behind end here rather than hang on.
        if (chosen != mCurrent)
            EndCurrentNotes(block);
        mCurrent = chosen;
        // A direct choice wins over a next-pattern request made for the same block: without its
        // mark the branch below is not entered.
        ClearChanged(kSequencerNextToEdit);
    }
    if (IsChanged(kSequencerNextToEdit)) {
        const uint32_t v = patternAt(kSequencerNextToEdit);
        // While the chain plays, the request waits in mNext for the end of the cycle. Otherwise no
        // cycle end would come to take it, so the switch is made at once.
        if (IsActive()) {
            mNext = static_cast<int32_t>(v);
        } else {
            mNext = -1;
            if (v != mCurrent)
                EndCurrentNotes(block);
            mCurrent = v;
        }
        ClearChanged(kSequencerNextToEdit);
    }
    if (!result)
        return false;
    // Set beforehand because Generate overwrites it only if it is called; a block in which it is
    // not counts as successful.
    mGenerateResult = true;
    IGenerator::OnProcess(block);
    // Read after the patterns have run: Generate may have changed mCurrent, and the screen data
    // then comes from the new pattern.
    if (mCurrent < kPatterns) {
        const PalmyreSequencer& s = mSequencers[mCurrent];
        for (uint32_t t = 0; t < PalmyreSequencer::kTracks; ++t) {
            mStepData[t] = s.GetCurrentStep(static_cast<int>(t));
            mPositionData[t] = s.GetPositionInStep(static_cast<int>(t));
        }
    }
    return mGenerateResult;
}

bool PalmyreChain::RestThrough(const dsp::BlockContext& block)
{
    if (AnyChanged() || mStopPending || mRestartRequest || mRestartPending || block.playing != mPlaying ||
        !TempoKept(block.tempo, mTempo))
        return false;
    if (block.eventsIn && block.eventsIn->count > 0)
        return false;
    for (const PalmyreSequencer& s : mSequencers) {
        if (s.AnyChanged())
            return false;
        for (uint32_t i = 0; i < kNumGeneratorParameters; ++i)
            if (s.GetParameterSlot(i).value != Value(i))
                return false;
    }
    // The last check, since it records the position in the pattern when it succeeds; a refusal
    // further up therefore leaves both chain and pattern untouched.
    if (mCurrent < kPatterns && !mSequencers[mCurrent].RestThrough(block))
        return false;
    mLastPosition = block.position;
    return true;
}

bool PalmyreChain::Generate(dsp::BlockContext& block)
{
    if (mCurrent >= kPatterns)
        return true;
    // A restart is carried out only while stopped and with an event output to end the old notes;
    // until then the request stays.
    if (mRestartRequest && Value(kIsRunning) < 0.5f && block.eventsOut) {
        EndCurrentNotes(block);
        mRestartRequest = false;
        mSequencers[mCurrent].Restart();
    }
    // The patterns make no sound of their own: they get the block's events
    // and timing without channels.
    dsp::BlockContext pattern = block;
    pattern.inputs = nullptr;
    pattern.numInputs = 0;
    pattern.outputs = nullptr;
    pattern.numOutputs = 0;
    if (block.outputs)
        for (uint32_t c = 0; c < block.numOutputs; ++c)
            if (block.outputs[c])
                std::memset(block.outputs[c], 0, sizeof(float) * block.frames);

    PalmyreSequencer& current = mSequencers[mCurrent];
    current.SetValue(kOnOff, 1.0f);
    current.SetValue(kIsRunning, Value(kIsRunning));
    // Cleared so that only a ShouldContinue call from the Process below can raise it.
    mSwitchPending = false;
    bool result = current.Process(pattern);
    if (mSwitchPending && mNext >= 0 && mNext < static_cast<int32_t>(kPatterns)) {
        // The old pattern's notes end while mCurrent still names it, and before the new one can
        // send its own into the same event list.
        EndCurrentNotes(block);
        current.SetValue(kOnOff, 0.0f);
        mCurrent = static_cast<uint32_t>(mNext);
        PalmyreSequencer& next = mSequencers[mCurrent];
        next.SetValue(kOnOff, 1.0f);
        next.SetValue(kIsRunning, Value(kIsRunning));
        next.Restart();
        dsp::BlockContext rest = pattern;
        // The new pattern plays what the old one left: if the cycle ended with 12 of 32 frames to
        // go, it runs for 12.
        rest.frames = mSwitchFrames;
        result = next.Process(rest);
        mSequencerChanged = true;
        // Dropped only after the new pattern has run, so a cycle end inside that remainder does
        // not lead to a second switch in this block.
        mNext = -1;
    }
    mSwitchPending = false;
    mGenerateResult = result;
    return result;
}

void PalmyreChain::Restart()
{
    mRestartRequest = true;
}

bool PalmyreChain::ShouldContinue(uint32_t framesLeft)
{
    // A requested pattern goes first. Otherwise at least two weights must be exactly 1 and the
    // current one not 0, or the pattern repeats. The search goes upward from the current pattern
    // and then wraps: with weights 1, 1 and zeros after them, pattern 0 leads to 1 and pattern 1
    // back to 0.
    if (mNext < 0) {
        const auto enabled = std::count(mWeights.begin(), mWeights.end(), 1.0f);
        if (enabled >= 2 && mCurrent < kPatterns && mWeights[mCurrent] != 0.0f) {
            for (uint32_t i = mCurrent + 1; i < kPatterns && mNext < 0; ++i)
                if (mWeights[i] > 0.9f)
                    mNext = static_cast<int32_t>(i);
            for (uint32_t i = 0; i < mCurrent && mNext < 0; ++i)
                if (mWeights[i] > 0.9f)
                    mNext = static_cast<int32_t>(i);
        }
    }
    if (mNext >= 0) {
        mSwitchPending = true;
        mSwitchFrames = framesLeft;
        return false;
    }
    return true;
}

void PalmyreChain::HandleMidiEvent(const dsp::Event& event)
{
    if (mMode != 0 && mMode != 1)
        return;
    const int kind = event.status >> 4;
    const uint8_t key = event.data1 & 0x7F;
    if (kind == 9 && event.data2 > 0) {
        // mPressOrder holds 0 for a key that is up and a higher number the later a key was
        // pressed. Keys 60 and 64 get 1 and 2; when 64 is released, 60 is the latest again and the
        // transpose falls from 4 to 0.
        const uint32_t m = *std::max_element(mPressOrder.begin(), mPressOrder.end());
        mPressOrder[key] = m + 1;
        for (auto& s : mSequencers)
            s.SetTranspose(static_cast<int8_t>(static_cast<int>(key) - 60));
        Set(kIsRunning, 1.0f);
        // Only a key pressed while no other is held restarts the cycle; further keys just change
        // the transpose.
        if (m == 0)
            mRestartPending = true;
    } else if (kind == 8 || kind == 9) {
        // A note-on with velocity 0 also lands here, as MIDI treats it as a release.
        mPressOrder[key] = 0;
        const auto latest = std::max_element(mPressOrder.begin(), mPressOrder.end());
        if (*latest > 0) {
            for (auto& s : mSequencers)
                s.SetTranspose(static_cast<int8_t>(static_cast<int>(latest - mPressOrder.begin()) - 60));
        } else {
            mStopPending = true;
            Set(kIsRunning, 0.0f);
            // A stopped pattern reaches no cycle end, so a waiting switch is turned into a direct
            // choice for the next block.
            if (mNext >= 0) {
                SetValue(kCurrentSequencerEdited, static_cast<float>(mNext));
                MarkChanged(kCurrentSequencerEdited);
                mNext = -1;
            }
        }
    }
    for (auto& s : mSequencers)
        s.HandleMidiEvent(event);
}

} // namespace Norvane::PalmyreEngine

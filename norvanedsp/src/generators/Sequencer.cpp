/*
 * Plays a matrix of cells, one row per track, as MIDI notes, where a cell's value is the note's
 * length in steps. Generate works sample by sample: it finds each track's step from the host's
 * beat or from a sample counter, and UpdateTrack and EnterStep turn step changes into pending note
 * offs and note ons, which are sent at the end of that sample. mStepCounter, advanced by track 0,
 * ends the cycle for all tracks. mNoteCounter holds the steps a note has left after the current
 * one, with 0 for its last step and -1 for no note.
 */
#include "generators/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::dsp {

const float Sequencer::kStepBars[Sequencer::kNumStepBars] = {1.0f / 4,  1.0f / 6,  1.0f / 8, 1.0f / 12,
                                                             1.0f / 16, 1.0f / 24, 1.0f / 32};

namespace {

// The order fixes each parameter's index after the six standard ones; names from a derived class
// go last so that they shift none of these.
std::vector<std::string> SequencerNames(const std::vector<std::string>& extra)
{
    std::vector<std::string> names = {
        "CurrentStep",        "PositionInStep",  "MatrixState",           "CurrentStepData",
        "PositionInStepData", "TrackGateLength", "TrackGateLengthRandom", "TrackLength",
        "TrackSwing",         "Polyrhythm",      "NbStepsBeforeReset"};
    names.insert(names.end(), extra.begin(), extra.end());
    return names;
}

} // namespace

// The byte sizes assume four-byte floats and are what the setters compare against: 8 tracks need
// 32 bytes per track array. Steps start at -1, meaning none entered yet, so that reaching step 0
// counts as a change.
Sequencer::Sequencer(std::string name, uint32_t numOutputs, int numTracks, const std::vector<std::string>& extraNames)
    : IGenerator(std::move(name), numOutputs, SequencerNames(extraNames)), mHold(numTracks), mNumTracks(numTracks),
      mTrackBytes(static_cast<size_t>(numTracks) * 4), mMatrixBytes(static_cast<size_t>(numTracks) * kMaxSteps * 4),
      mMatrix(static_cast<size_t>(numTracks) * kMaxSteps, 0.0f), mCurrentStep(numTracks, -1.0f),
      mSamplePosition(numTracks, 0.0f), mPositionInStep(numTracks, 0.0f), mGateLength(numTracks, 1.0f),
      mGateOffset(numTracks, 0.0f), mTrackLength(numTracks, 32.0f), mSwing(numTracks, 0.0f),
      mNoteCounter(numTracks, -1.0f), mSwungStep(numTracks, -1.0f), mParity(numTracks), mPendingNoteOn(numTracks),
      mPendingNoteOff(numTracks)
{
    mParity.Fill(true);
}

Sequencer::~Sequencer() = default;

void Sequencer::OnPrepare(float sampleRate, uint32_t blockSize)
{
    IGenerator::OnPrepare(sampleRate, blockSize);
    // Multiplied by the tempo this gives beats per sample: at 120 BPM and 48000 Hz, 2 / 48000.
    mBeatsPerSamplePerBpm = sampleRate > 0.0f ? (1.0 / 60.0) / sampleRate : 0.0;
}

void Sequencer::OnReset()
{
    // While the host's position drives the steps, a reset keeps the running state instead of
    // starting over.
    const bool followsHost = (mMode == 2 || mMode == 3) && mMidiSync && mPlaying;
    if (!followsHost)
        Restart();
    if (mMode == 1)
        SetValue(kIsRunning, 0.0f);
    // Note ons stay silent after a reset until PassMidiThrough sees an input event.
    mMidiOutEnabled = false;
}

void Sequencer::UpdateCycleLength()
{
    // With polyrhythm the tracks loop at their own lengths, so the cycle needs its own step count;
    // otherwise track 0 sets it. The resync flag makes the next running Generate release notes on
    // tracks whose step now lies past the end.
    mCycleLength = mPolyrhythm ? TruncatedCount(Value(kNbStepsBeforeReset)) : TruncatedCount(mTrackLength[0]);
    mResync = true;
}

bool Sequencer::UpdateParameters(BlockContext& block)
{
    if (IsChanged(kPolyrhythm)) {
        mPolyrhythm = Value(kPolyrhythm) > 0.0f;
        if (!mPolyrhythm) {
            // Leaving polyrhythm brings the tracks back into line by giving all of them the
            // largest value: current steps 3, 7 and 5 all become 7. This must precede
            // UpdateCycleLength, which reads the length of track 0.
            for (std::vector<float>* v : {&mCurrentStep, &mPositionInStep, &mTrackLength}) {
                const float largest = *std::max_element(v->begin(), v->end());
                std::fill(v->begin(), v->end(), largest);
            }
        }
        UpdateCycleLength();
    } else if (IsChanged(kNbStepsBeforeReset)) {
        UpdateCycleLength();
    }
    return IGenerator::UpdateParameters(block);
}

void Sequencer::RecomputePeriod()
{
    if (mMidiSync) {
        mPeriod = 240.0f / mTempo * kStepBars[ClampedIndex(Value(kRateSynced), kNumStepBars)] * mSampleRate;
    } else {
        const float bpm = Value(kRateUnSynced);
        // Unsynced, the rate is a tempo in BPM with four steps to the beat: 120 BPM gives 60 / 480
        // = 0.125 s, or 6000 samples at 48000 Hz. A rate of zero gives an infinite period, so the
        // steps stand still.
        mPeriod = bpm > 0.0f ? 60.0f / (bpm * 4.0f) * mSampleRate : HUGE_VALF;
    }
}

uint32_t Sequencer::TrackSteps(int track) const
{
    // Lengths are meant to be 1 to 32; anything else is held to that range so
    // that stepping never divides by zero or leaves the track's row.
    return std::clamp<uint32_t>(TruncatedCount(mTrackLength[track]), 1, kMaxSteps);
}

// Takes kMaxSteps floats per track, track after track. A block of any other size is refused and
// leaves the matrix as it was.
bool Sequencer::SetStepMatrix(const void* data, size_t bytes)
{
    if (bytes != mMatrixBytes || !data)
        return false;
    std::memcpy(mMatrix.data(), data, bytes);
    CountActiveSteps();
    return true;
}

bool Sequencer::SetGateLengths(const void* data, size_t bytes)
{
    if (bytes != mTrackBytes || !data)
        return false;
    std::memcpy(mGateLength.data(), data, bytes);
    return true;
}

bool Sequencer::SetGateRandomness(const void* data, size_t bytes)
{
    if (bytes != mTrackBytes || !data)
        return false;
    std::memcpy(mGateOffset.data(), data, bytes);
    for (int t = 0; t < mNumTracks; ++t)
        RandomizeGate(t);
    return true;
}

bool Sequencer::SetTrackLengths(const void* data, size_t bytes)
{
    if (bytes != mTrackBytes || !data)
        return false;
    std::memcpy(mTrackLength.data(), data, bytes);
    // Needed because, without polyrhythm, the length of track 0 is also the cycle length.
    UpdateCycleLength();
    return true;
}

bool Sequencer::SetTrackSwings(const void* data, size_t bytes)
{
    if (bytes != mTrackBytes || !data)
        return false;
    std::memcpy(mSwing.data(), data, bytes);
    return true;
}

void Sequencer::CountActiveSteps()
{
    int count = 0;
    for (int t = 0; t < mNumTracks; ++t) {
        if (!(mTrackLength[t] > 0.0f))
            continue;
        // A fractional length counts its partial step too: 7.2 covers 8 cells. The cap keeps the
        // scan inside the track's row.
        const int steps = static_cast<int>(std::min<uint32_t>(TruncatedCount(std::ceil(mTrackLength[t])), kMaxSteps));
        for (int i = 0; i < steps; ++i)
            if (mMatrix[t * kMaxSteps + i] > 0.0f)
                ++count;
    }
    mActiveStepCount = count;
}

float Sequencer::FindPreviousActiveStep(int track) const
{
    // At step 0, or before any step, the search wraps to the track's end: with length 16 it starts
    // at cell 15. From step 5 it starts at cell 4.
    const float start = mCurrentStep[track] > 0.0f ? mCurrentStep[track] : mTrackLength[track];
    int i = ClampedIndex(start, kMaxSteps + 1) - 1;
    i = std::clamp(i, 0, kMaxSteps - 1);
    while (i > 0 && mMatrix[track * kMaxSteps + i] <= 0.0f)
        --i;
    // Index 0 is also the answer when no active cell was found, so callers that care must test the
    // cell itself.
    return static_cast<float>(i);
}

void Sequencer::Restart()
{
    mStepCounter = kNoStep;
    for (int t = 0; t < mNumTracks; ++t) {
        // Generate adds one before comparing with the period, so step 0 is entered on the very
        // next sample: 5999 + 1 reaches 6000. An infinite period also passes that test once, so
        // step 0 is entered and then stays.
        mSamplePosition[t] = mPeriod - 1.0f;
        mCurrentStep[t] = -1.0f;
        mNoteCounter[t] = -1.0f;
        mSwungStep[t] = -1.0f;
    }
    mParity.Fill(true);
    Set(kCurrentStep, 0.0f);
    Set(kPositionInStep, 0.0f);
}

void Sequencer::RandomizeGate(int track)
{
    if (track < 0 || track >= mNumTracks)
        return;
    uint32_t& s0 = mRandomState[0];
    uint32_t& s1 = mRandomState[1];
    // Both state words are shared by all tracks, so each draw depends on the ones before it,
    // whichever track they were for.
    s0 ^= s1;
    s1 += s0;
    // Scales the 32-bit word to -0.5 up to 0.5, then by the randomness: a word at three quarters
    // of its range gives 0.25, and with randomness 0.4 an offset of 0.1. UpdateTrack adds it to
    // the gate length.
    mGateOffset[track] =
        static_cast<float>((static_cast<double>(s1) / 4294967296.0 - 0.5) * Value(kTrackGateLengthRandom));
}

// Called by Generate after a cycle's end has restarted the tracks, with the number of frames left
// including the current one. Returning false makes Generate leave the block at once.
bool Sequencer::OnCycleRestart(uint32_t)
{
    return true;
}

void Sequencer::ReleaseTrack(BlockContext& block, int track)
{
    SendNoteOff(track, mCurrentStep[track], block);
}

void Sequencer::SendNote(int track, uint8_t status, BlockContext& block)
{
    if (!block.eventsOut)
        return;
    // The last track plays the last input note and each track before it one semitone higher: with
    // 8 tracks and note 60, track 7 plays 60 and track 0 plays 67. Results above 127 are not MIDI
    // notes and are dropped.
    const uint8_t note = static_cast<uint8_t>(static_cast<uint32_t>(mNumTracks) + mLastNote - track - 1);
    if (note > 127)
        return;
    block.eventsOut->Append(Event{kEventMidi, 0, status, note, mVelocity});
}

void Sequencer::SendNoteOn(int track, float, BlockContext& block)
{
    if (mMidiOutEnabled)
        SendNote(track, 0x90, block);
}

void Sequencer::SendNoteOff(int track, float, BlockContext& block)
{
    // Not tied to mMidiOutEnabled, unlike note ons, so a note can still be ended while output is
    // disabled.
    SendNote(track, 0x80, block);
}

void Sequencer::PassMidiThrough(BlockContext& block)
{
    if (!block.eventsIn || !block.eventsOut || block.eventsIn->count == 0)
        return;
    // Set before the early return below, since input must enable the sequencer's own notes even
    // when it is not copied through.
    mMidiOutEnabled = true;
    // With active steps and the sequencer on, input only triggers and transposes; otherwise it is
    // copied to the output.
    if (mActiveStepCount != 0 && Value(kOnOff) >= 0.5f)
        return;
    const uint32_t count = std::min(block.eventsIn->count, EventList::kCapacity);
    for (uint32_t i = 0; i < count; ++i) {
        Event e = block.eventsIn->events[i];
        e.kind = kEventMidi;
        if (!block.eventsOut->Append(e))
            break;
    }
}

void Sequencer::UpdateTrack(int t, float step, float position, bool force)
{
    step = std::max(step, 0.0f);
    // Compared before mCurrentStep is overwritten. The new step must be stored before EnterStep
    // runs, because FindPreviousActiveStep searches back from it.
    const bool changed = step != mCurrentStep[t];
    mPositionInStep[t] = position;
    mCurrentStep[t] = step;
    if (changed)
        mParity.Flip(t);

    if (mSwing[t] > 0.0f) {
        // Every other step starts that fraction of a step late.
        float entered = step;
        // Parity starts true and flips on each change, so step 0 sees false and enters on time,
        // while step 1 sees true and waits. With swing 0.3 the track stays on its old swung step
        // until position 0.3.
        if (mParity.Test(t) && position < mSwing[t])
            entered = mSwungStep[t];
        if (entered != mSwungStep[t]) {
            mSwungStep[t] = entered;
            EnterStep(t, entered, force);
        } else if (force) {
            EnterStep(t, entered, force);
        }
    } else if (changed || force) {
        EnterStep(t, step, force);
    }

    // The gate closes a note only in its last step. Length 0.75 with offset 0.1 ends it at 0.85 of
    // that step; setting the counter to -1 keeps the note off from being raised again on later
    // samples.
    if (mNoteCounter[t] == 0.0f) {
        const ModuleParameter& gate = mParameters[kTrackGateLength];
        const float g = std::min(std::max(mGateOffset[t] + mGateLength[t], gate.Min()), gate.Max());
        if (position >= g) {
            mPendingNoteOff.Set(t, true);
            mNoteCounter[t] = -1.0f;
        }
    }
}

void Sequencer::EnterStep(int t, float step, bool force)
{
    // Track 0 alone counts steps, so the cycle length is measured in its steps.
    if (t == 0)
        ++mStepCounter;
    const float cell = Cell(t, step);
    const bool active = cell > 0.0f;
    const float previous = FindPreviousActiveStep(t);

    if (step == 0.0f && Cell(t, previous) > 0.0f) {
        // A note from the end of the track ends at its start.
        mPendingNoteOff.Set(t, true);
        mHold.Set(t, false);
        mClearHolds = false;
        mNoteCounter[t] = -1.0f;
    }
    if (active) {
        // A held note with steps left absorbs the active cell: it uses up one step and starts no
        // new note.
        if (mNoteCounter[t] > 0.0f && mHold.Test(t)) {
            mNoteCounter[t] -= 1.0f;
            return;
        }
        if (!force)
            mPendingNoteOff.Set(t, Cell(t, FindPreviousActiveStep(t)) > 0.0f);
        // Past the cycle's end no note may start: Generate restarts the cycle on the next sample.
        if (mStepCounter < mCycleLength) {
            mPendingNoteOn.Set(t, true);
            mHold.Set(t, true);
            mClearHolds = true;
        }
        // The cell's value is the length in steps. A cell of 3 sets 3 and drops to 2 below, then
        // to 1 and 0 on the next two steps, so the gate closes in the third.
        if (mNoteCounter[t] <= 0.0f)
            mNoteCounter[t] = std::trunc(cell);
    }
    if (mNoteCounter[t] > 0.0f) {
        mNoteCounter[t] -= 1.0f;
        // Still 0 on entering a new step means the gate did not close during the note's last step,
        // so the note ends here.
        mHold.Set(t, true);
    } else if (mNoteCounter[t] == 0.0f) {
        mPendingNoteOff.Set(t, true);
        mNoteCounter[t] = -1.0f;
    }
}

bool Sequencer::Generate(BlockContext& block)
{
    // Runs before the activity test so that a sequencer that is switched off still forwards its
    // input.
    PassMidiThrough(block);
    if (Value(kOnOff) < 0.5f || !IsActive())
        return true;

    if (mResync) {
        for (int t = 0; t < mNumTracks; ++t)
            if (mNoteCounter[t] >= 0.0f &&
                (mCurrentStep[t] > static_cast<float>(mCycleLength) || mCurrentStep[t] > mTrackLength[t]))
                ReleaseTrack(block, t);
        mResync = false;
    }

    const bool hostSynced = (mMode == 2 || mMode == 3) && mMidiSync;
    const double beatsPerSample = block.tempo * mBeatsPerSamplePerBpm;
    // While the host is stopped, the beat continues one sample after the last one processed. A
    // negative host position, before the song's start, plays nothing.
    double beat = block.playing ? static_cast<double>(block.position) : mLastBeat + beatsPerSample;
    if (beat < 0.0)
        return true;

    float lastStep = 0.0f, lastPos = 0.0f;
    for (uint32_t s = 0; s < block.frames; ++s) {
        bool force = false;
        if (mStepCounter != kNoStep && mStepCounter >= mCycleLength) {
            Restart();
            if (!OnCycleRestart(block.frames - s))
                return true;
            force = true;
        }
        if (mClearHolds) {
            mHold.Fill(false);
            mClearHolds = false;
        }
        const double barsPerStep = kStepBars[ClampedIndex(Value(kRateSynced), kNumStepBars)];
        // A beat is a quarter of a 4/4 bar, so steps of 1/16 bar give 0.25 / 0.0625 = 4 per beat.
        const double stepsPerBeat = 0.25 / barsPerStep;

        for (int t = 0; t < mNumTracks; ++t) {
            if (mTrackLength[t] == 0.0f)
                continue;
            float step, position;
            if (hostSynced && block.playing) {
                // A cycle length of 0 lies outside the model; it counts as 1.
                uint32_t hostStep = TruncatedCount(stepsPerBeat * beat) % std::max<uint32_t>(mCycleLength, 1);
                if (mPolyrhythm)
                    hostStep %= TrackSteps(t);
                step = static_cast<float>(hostStep);
                position = static_cast<float>(std::fmod(beat * 0.25, barsPerStep) / barsPerStep);
            } else {
                mSamplePosition[t] += 1.0f;
                step = mCurrentStep[t];
                if (mSamplePosition[t] >= mPeriod) {
                    mSamplePosition[t] = 0.0f;
                    // The signed cast comes first so that the initial -1 becomes step 0.
                    const uint32_t next = static_cast<uint32_t>(static_cast<int64_t>(mCurrentStep[t]) + 1);
                    step = static_cast<float>(next % TrackSteps(t));
                    if (step == mCurrentStep[t])
                        force = true; // a track of one step enters it again
                }
                position = mSamplePosition[t] / mPeriod;
            }
            UpdateTrack(t, step, position, force);
            lastStep = step;
            lastPos = position;
        }

        // Note offs go out before note ons, so a note repeated on the same pitch ends before it
        // starts again.
        if (mPendingNoteOff.Any()) {
            for (int t = 0; t < mNumTracks; ++t) {
                if (!mPendingNoteOff.Test(t))
                    continue;
                SendNoteOff(t, FindPreviousActiveStep(t), block);
                mGateOffset[t] = 0.0f;
                mPendingNoteOff.Set(t, false);
            }
        }
        if (mStepCounter < mCycleLength && mPendingNoteOn.Any()) {
            for (int t = 0; t < mNumTracks; ++t) {
                if (!mPendingNoteOn.Test(t))
                    continue;
                SendNoteOn(t, mCurrentStep[t], block);
                // Draws the gate offset for the note just started; the one used before was cleared
                // with its note off.
                RandomizeGate(t);
                mPendingNoteOn.Set(t, false);
            }
        }
        mLastBeat = beat;
        beat += beatsPerSample;
    }

    // The last note played on the input transposes the running notes; a note
    // on with velocity 0 is a note off and transposes nothing.
    if (block.eventsIn) {
        const uint32_t count = std::min(block.eventsIn->count, EventList::kCapacity);
        for (uint32_t i = 0; i < count; ++i) {
            const Event& e = block.eventsIn->events[i];
            if (e.status != 0x90 || e.data2 == 0 || e.data1 == mLastNote)
                continue;
            // The old notes must end before mLastNote changes, because SendNote derives the pitch
            // from it; a note off sent later would name the new pitch and leave the old one
            // sounding.
            for (int t = 0; t < mNumTracks; ++t)
                if (mNoteCounter[t] >= 0.0f)
                    SendNoteOff(t, mCurrentStep[t], block);
            mLastNote = e.data1;
            for (int t = 0; t < mNumTracks; ++t)
                if (mNoteCounter[t] >= 0.0f)
                    SendNoteOn(t, mCurrentStep[t], block);
        }
    }

    // Reports the last track processed at the block's final sample; tracks of length 0 do not
    // count.
    if (lastPos != -1.0f)
        SetValue(kPositionInStep, lastPos);
    if (lastStep != -1.0f)
        SetValue(kCurrentStep, lastStep);
    return true;
}

} // namespace Norvane::dsp

// Notes and poly-voice allocation: the MIDI note handler, note-on and
// note-off of a voice, the poly-voice allocator with its stealing order, and
// the release, stop and hand-over of poly voices.
#include "Palmyre.h"

#include <algorithm>
#include <cmath>

namespace Norvane::PalmyreEngine {

namespace {

// Both data bytes are cut to 7 bits, so a note of 200 would become 72. The status goes in as
// given; the callers here pass 0x80 or 0x90.
dsp::Event MidiEvent(uint8_t status, uint8_t note, uint8_t velocity)
{
    dsp::Event e;
    e.kind = dsp::kEventMidi;
    e.status = status;
    e.data1 = note & 0x7F;
    e.data2 = velocity & 0x7F;
    return e;
}

// Upper bound of a voice's poly-voice range, which NoteOn and NoteOff combine with
// UsablePolyVoices by taking the smaller. The preview voice gets two, enough for a new note to
// start while the previous one releases.
uint32_t RangeCount(uint32_t voice)
{
    return voice == kPreviewVoice ? 2u : kPolyVoicesPerVoice;
}

} // namespace

// Handles note-on and note-off only. Other status bytes fall through to the same return value,
// which is true on every path, so the result does not tell whether a note was played.
bool Palmyre::HandleMidiEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (status < 0x80 || status > 0x9F)
        return true;
    // A note-on with velocity 0 is a note-off in MIDI: 0x93, 60, 0 gives noteOn false and releases
    // key 60 on channel index 3.
    const bool noteOn = (status & 0xF0) == 0x90 && data2 > 0;
    // In this chain mode new keys are ignored, but note-offs still pass, so keys pressed before
    // the mode changed can be released.
    if (noteOn && mChain.GetParameterSlot(PalmyreChain::kMode).value == 2.0f)
        return true;
    const uint8_t channel = status & 0x0F;
    const uint8_t note = data1 & 0x7F;
    if (!noteOn) {
        // Done before any voice is asked, so that a key released while its sound is still being
        // prepared does not start later with nobody holding it.
        ForgetWaitingNote(channel, note);
    } else if (mPresetLoading) {
        // Voice -1 means not routed yet. The key ranges and channels of the coming preset are not
        // in place, so StartWaitingNotes picks the voices once loading ends.
        KeepWaitingNote(-1, channel, note, data2 & 0x7F, mFrameClock);
        return true;
    }
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        if (!noteOn) {
            // A note-off checks the channel but not the key range: if the range was changed while
            // the key was down, the note must still be found and ended.
            if (ListensTo(k, channel))
                NoteOff(k, note);
        } else if (Routes(k, channel, note)) {
            // NoteOn returns without a sound for a voice in preparation, so the key is parked for
            // just this voice while the other routed voices start at once.
            if (IsVoicePreparing(k))
                KeepWaitingNote(static_cast<int32_t>(k), channel, note, data2 & 0x7F, mFrameClock);
            else
                NoteOn(k, note, data2, false);
        }
    }
    return true;
}

// Step 0 listens to all channels; steps from 1 up name one channel, counted from 1, while the MIDI
// channel counts from 0. Step 3 therefore matches channel 2.
bool Palmyre::ListensTo(uint32_t k, uint8_t channel) const
{
    const int m = mVoiceParams[k].GetStep(VoiceSlot::kMidiChannel);
    return m == 0 || m - 1 == channel;
}

// Both ends of the key range are included: with low and high note at 60, key 60 alone is routed.
bool Palmyre::Routes(uint32_t k, uint8_t channel, uint8_t note) const
{
    const VoiceParams& vp = mVoiceParams[k];
    return ListensTo(k, channel) && vp.GetParameterValue(VoiceSlot::kLowNote) <= note &&
           note <= vp.GetParameterValue(VoiceSlot::kHighNote);
}

bool Palmyre::IsPreparing() const
{
    return mPresetLoading || mWorkPending;
}

// While this is true NoteOn refuses the voice and its keys go to the waiting list. The checks run
// from preset-wide work, through the voice's own pending work and poly voices, to the worker's
// current job.
bool Palmyre::IsVoicePreparing(uint32_t k) const
{
    if (mPresetLoading || mPendingWork[k] != 0)
        return true;
    // Its poly voices are still being built.
    if (mPolyCapacity[k] < NeededPolyVoices(k))
        return true;
    if (!mJobPending || mWorker->GetVoiceIndex() != k)
        return false;
    // A job of the voice not taken yet: while a preset's voices are prepared
    // any of them; otherwise a sample load, as the voice still holds the
    // sample that the load replaces.
    const uint32_t job = mWorker->GetJob();
    return mWorkPending || (job >= SampleWorker::kJobLoad && job <= SampleWorker::kJobLoadReload);
}

// Adds a key to the waiting list, or refreshes its entry. The voice is part of the match, so one
// key can wait separately for several voices. A refresh also renews the arrival time and with it
// the allowed wait. When the list is full, the new note is dropped and reported, and the older
// entries stay.
void Palmyre::KeepWaitingNote(int32_t voice, uint8_t channel, uint8_t note, uint8_t velocity, uint64_t arrival)
{
    // The same key again replaces its waiting entry: one key, one note.
    for (uint32_t i = 0; i < mWaitingCount; ++i) {
        WaitingNote& w = mWaiting[i];
        if (w.voice == voice && w.channel == channel && w.note == note) {
            w.velocity = velocity;
            w.arrival = arrival;
            return;
        }
    }
    if (mWaitingCount == kMaxWaitingNotes) {
        mWorker->ReportDroppedNotes(1);
        return;
    }
    mWaiting[mWaitingCount++] = {arrival, voice, channel, note, velocity};
}

// Removes the key's entries for all voices, routed or not, in one pass. Later entries move down
// over the removed ones, so the remaining keys keep their order of arrival.
void Palmyre::ForgetWaitingNote(uint8_t channel, uint8_t note)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mWaitingCount; ++i)
        if (mWaiting[i].channel != channel || mWaiting[i].note != note)
            mWaiting[kept++] = mWaiting[i];
    mWaitingCount = kept;
}

// Strips the routing from the waiting keys and merges what becomes equal. Entries for key 60 on
// voices 0 and 2 turn into one entry with voice -1. The first one is kept with its velocity and
// arrival, so the time already waited still counts towards the limit in StartWaitingNotes.
void Palmyre::RerouteWaitingNotes()
{
    // The voices a note was routed to belong to the sound being replaced:
    // each key waits once more, for the new preset's voices.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mWaitingCount; ++i) {
        WaitingNote w = mWaiting[i];
        w.voice = -1;
        bool twice = false;
        for (uint32_t j = 0; j < kept && !twice; ++j)
            twice = mWaiting[j].channel == w.channel && mWaiting[j].note == w.note;
        if (!twice)
            mWaiting[kept++] = w;
    }
    mWaitingCount = kept;
}

// Goes through the waiting list once: each entry is started, kept for a later call, or dropped for
// its age. An unrouted key that no voice listens to disappears here without being counted as
// dropped.
void Palmyre::StartWaitingNotes()
{
    if (mWaitingCount == 0)
        return;
    // The limit is in frames, the unit of mFrameClock and of the arrival times.
    const auto limit = static_cast<uint64_t>(kMaxNoteWaitSeconds * mSampleRate);
    const bool preparing = mPresetLoading;
    // The survivors are collected in a separate array because one unrouted entry can become
    // several, one for each voice still preparing. Written back in place, they could overwrite
    // entries not yet read. The same growth is why keep has to check for a full list.
    std::array<WaitingNote, kMaxWaitingNotes> still;
    uint32_t count = 0;
    uint32_t dropped = 0;
    auto keep = [&](const WaitingNote& w) {
        if (count < kMaxWaitingNotes)
            still[count++] = w;
        else
            ++dropped;
    };
    for (uint32_t i = 0; i < mWaitingCount; ++i) {
        const WaitingNote w = mWaiting[i];
        if (mFrameClock - w.arrival > limit) {
            ++dropped;
            continue;
        }
        if (preparing) {
            keep(w);
        } else if (w.voice >= 0) {
            // Already routed, so the key range is not checked again; the entry only waits for its
            // own voice.
            const auto k = static_cast<uint32_t>(w.voice);
            if (IsVoicePreparing(k))
                keep(w);
            else
                NoteOn(k, w.note, w.velocity, false);
        } else {
            for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
                if (!Routes(k, w.channel, w.note))
                    continue;
                if (IsVoicePreparing(k)) {
                    WaitingNote own = w;
                    // The copy is tied to this voice. Left at -1, it would be routed afresh on the
                    // next call and sound a second time on the voices that start it now.
                    own.voice = static_cast<int32_t>(k);
                    keep(own);
                } else {
                    NoteOn(k, w.note, w.velocity, false);
                }
            }
        }
    }
    std::copy(still.begin(), still.begin() + count, mWaiting.begin());
    mWaitingCount = count;
    if (dropped > 0)
        mWorker->ReportDroppedNotes(dropped);
}

// Returns the lowest-numbered poly voice in the range that sounds and is neither idle nor in
// release, or -1. In mono mode the note does not matter, as whatever sounds has to give way to the
// new key. A poly voice in the damping state still counts as sounding.
int64_t Palmyre::FindSoundingPolyVoice(uint32_t start, uint32_t n, uint8_t note, bool mono) const
{
    for (uint32_t p = start; p < start + n; ++p) {
        const PolyVoice& pv = mPolyVoices[p];
        const int state = pv.envelope.GetState();
        if (pv.params.active && state != Envelope::kIdle && state != Envelope::kRelease && (mono || pv.params.note == note))
            return p;
    }
    return -1;
}

// Returns the poly voice to use and the one the new note takes over from, or -1 for none. It
// changes no envelope; NoteOn ends the old notes. The range must hold at least one poly voice,
// which NoteOn checks before the call.
std::pair<uint32_t, int64_t> Palmyre::AllocatePolyVoice(uint32_t start, uint32_t n, bool mono, uint8_t note)
{
    if (start + n > kNumPolyVoices || n > kPolyVoicesPerVoice)
        return {start, -1};
    // Searched before a poly voice is chosen, as a free one is returned straight from the loop
    // below and the caller needs both results.
    const int64_t previous = FindSoundingPolyVoice(start, n, note, mono);
    for (uint32_t p = start; p < start + n; ++p) {
        const PolyVoice& pv = mPolyVoices[p];
        if (!pv.params.active || pv.envelope.GetState() == Envelope::kIdle)
            return {p, previous};
    }
    // Steal: the quietest releasing poly voice first, else the oldest held
    // one; on a tie the lower index.
    uint32_t best = start;
    bool bestReleasing = false;
    float bestLevel = 0.0f;
    uint64_t bestOrder = 0;
    for (uint32_t p = start; p < start + n; ++p) {
        const PolyVoice& pv = mPolyVoices[p];
        const int state = pv.envelope.GetState();
        // Damping counts as releasing here, unlike in FindSoundingPolyVoice: its key is already
        // up, so it is given away before a held one.
        const bool releasing = state != Envelope::kAttackState && state != Envelope::kFullLevel;
        // The first poly voice is taken as the starting candidate. With a held one, then releasing
        // ones at levels 0.3 and 0.1, the choice moves to the second because it releases and then
        // to the third because it is quieter. The strict comparisons leave a tie with the lower
        // index.
        bool better = p == start;
        if (!better && releasing != bestReleasing)
            better = releasing;
        else if (!better)
            better = releasing ? pv.lastEnvelope < bestLevel : pv.startOrder < bestOrder;
        if (better) {
            best = p;
            bestReleasing = releasing;
            bestLevel = pv.lastEnvelope;
            bestOrder = pv.startOrder;
        }
    }
    RemoveHeldNote(best / kPolyVoicesPerVoice, mPolyVoices[best].params.note);
    // Both can be the same index, for instance with a range of one poly voice whose note is held.
    // NoteOn tests for this and skips the hand-over then.
    return {best, previous};
}

// Removes the first entry of the note and closes the gap, so the list stays in order with the
// oldest key at index 0. NoteOn relies on the first entry being the one that goes when it lists a
// key twice for a moment.
void Palmyre::RemoveHeldNote(uint32_t voice, uint8_t note)
{
    VoiceChannel& v = mVoices[voice];
    for (uint32_t i = 0; i < v.heldCount; ++i) {
        if (v.heldNotes[i].note != note)
            continue;
        for (uint32_t j = i + 1; j < v.heldCount; ++j)
            v.heldNotes[j - 1] = v.heldNotes[j];
        --v.heldCount;
        return;
    }
}

bool Palmyre::IsNoteHeld(uint32_t voice, uint8_t note) const
{
    const VoiceChannel& v = mVoices[voice];
    for (uint32_t i = 0; i < v.heldCount; ++i)
        if (v.heldNotes[i].note == note)
            return true;
    return false;
}

// Sets the velocity and note bits on all voices, not just the one that played. The bits are added,
// so other changes already marked are kept.
void Palmyre::MarkNoteSourcesChanged()
{
    for (auto& v : mVoices)
        v.changedSources |= (1u << kSourceVelocity) | (1u << kSourceNote);
}

// Starts a key on one voice. The order matters: the poly voice is chosen, a stolen note is ended,
// the voice's generators get the new note, the previous poly voice hands over its glide and is
// released, and StartPolyVoice comes last because it reads the glide state and the generators
// prepared here.
void Palmyre::NoteOn(uint32_t k, uint8_t note, uint8_t velocity, bool retrigger)
{
    if (k >= kNumVoices || IsVoicePreparing(k))
        return;
    VoiceParams& vp = mVoiceParams[k];
    VoiceChannel& voice = mVoices[k];
    // In edit mode 0 a voice without a sample path has nothing to play, so no poly voice is taken
    // for it.
    if (vp.GetStep(VoiceSlot::kEditMode) == 0 && voice.audioSamplePath[0] == '\0')
        return;
    const uint32_t start = k * kPolyVoicesPerVoice;
    const uint32_t n = std::min(UsablePolyVoices(k), RangeCount(k));
    if (n == 0)
        return;
    const bool mono = vp.GetStep(VoiceSlot::kPoly) == 0;
    // Tells whether a key is already held on the voice. It is worked out before the new note
    // starts, which would otherwise count itself; a retrigger is treated as held from the outset.
    bool held = retrigger;
    for (uint32_t p = start; p < start + n && !held; ++p) {
        const int s = mPolyVoices[p].envelope.GetState();
        held = s == Envelope::kAttackState || s == Envelope::kFullLevel;
    }
    const auto [p, previous] = AllocatePolyVoice(start, n, mono, note);
    PolyVoice& pv = mPolyVoices[p];
    // A stolen held poly voice ends its note for its own generators, which
    // would otherwise keep it held and never restart on the new note.
    const int stolenState = pv.envelope.GetState();
    if (pv.params.active && pv.params.generatorsRunning &&
        (stolenState == Envelope::kAttackState || stolenState == Envelope::kFullLevel)) {
        const dsp::Event off = MidiEvent(0x80, pv.params.note, 0);
        for (auto& g : pv.generators)
            g.HandleMidiEvent(off);
    }
    pv.params.note = note;
    pv.params.velocity = velocity;
    // A stolen poly voice is still active and already counted, so only an inactive one raises the
    // count. StopPolyVoice lowers it again.
    if (!pv.params.active)
        ++mActivePolyVoices[k];
    pv.params.active = 1;
    pv.params.generatorsRunning = 0;
    pv.lastEnvelope = 0.0f;
    // An ever-growing number per note, by which AllocatePolyVoice finds the oldest held poly
    // voice.
    pv.startOrder = ++mNoteOrder;

    const dsp::Event on = MidiEvent(0x90, note, velocity);
    // The voice's own generators are started for each note, whatever the mode: StartPolyVoice
    // shares some of them and copies the state of the others.
    for (auto& g : voice.generators) {
        g.SetParameter(VoiceGenerator::kOnOff, 1.0f);
        g.HandleMidiEvent(on);
    }

    if (previous != -1 && previous != static_cast<int64_t>(p)) {
        PolyVoice& old = mPolyVoices[previous];
        // Copied before the old poly voice is released, so that the new note can glide on from
        // where the old one stands. StartPolyVoice keeps this state if it holds a start pitch.
        pv.portamento.CopyStateFrom(old.portamento);
        const int s = old.envelope.GetState();
        if (s == Envelope::kAttackState || s == Envelope::kFullLevel) {
            // The old key stays held (moved to the end of the list, as the
            // release drops its first entry) so that a mono voice can return
            // to it. The same key again is listed below with its new poly
            // voice: an entry for the released one would be followed after
            // that poly voice is freed.
            if (old.params.note != note && voice.heldCount < VoiceChannel::kMaxHeldNotes)
                voice.heldNotes[voice.heldCount++] = {old.params.note, old.params.velocity, previous};
            // Example for a mono voice holding 60 when 64 is played: the list 60 becomes 60, 60,
            // the release takes the first, and 64 is added below, giving 60, 64. The voice's
            // generators are told of the old key's end only in poly mode.
            ReleasePolyVoice(static_cast<uint32_t>(previous), kReleaseShort, !mono);
        } else if (s != Envelope::kRelease) {
            ReleasePolyVoice(static_cast<uint32_t>(previous), kReleaseShort, !mono);
        }
    }
    // In poly mode the voice follows the first key of a held group: later keys sound without
    // changing the last note, last velocity or the followed poly voice. In mono mode each new key
    // takes over. Note and velocity are scaled so that 127 becomes 1.
    if (!held || mono) {
        voice.currentPolyVoice = p;
        SetVoiceParameter(k, VoiceSlot::kIsPlaying, 1.0f);
        voice.lastNote = note / 127.0f;
        voice.lastVelocity = velocity / 127.0f;
        MarkNoteSourcesChanged();
    }
    // Runs after the release above, which has taken off a repeated key's old entry. The key is
    // then listed once, with the poly voice that now plays it.
    if (!IsNoteHeld(k, note) && voice.heldCount < VoiceChannel::kMaxHeldNotes)
        voice.heldNotes[voice.heldCount++] = {note, velocity, static_cast<int64_t>(p)};
    StartPolyVoice(p, k, note, velocity);
}

// Sets up a poly voice completely from the voice's current parameters: the sound parts first, then
// the generators, then the links through which later edits arrive, and last the computed
// destinations and gain. NoteOn must have set the note and the glide state before.
void Palmyre::StartPolyVoice(uint32_t p, uint32_t k, uint8_t note, uint8_t velocity)
{
    PolyVoice& pv = mPolyVoices[p];
    VoiceParams& vp = mVoiceParams[k];
    // A start pitch of -1 means there is no glide to continue. Otherwise NoteOn has copied one in,
    // and a reset would lose it.
    const bool keepGlide = pv.portamento.GetStartPitch() != -1.0f;
    for (auto& player : pv.players)
        player.Reset();
    for (auto& f : pv.filters)
        f.Reset();
    pv.envelope.Reset();
    pv.vibrato.Reset();
    if (!keepGlide)
        pv.portamento.Reset();
    else
        pv.portamento.MarkAllChanged();

    // Sample players: the voice's sample, left or only channel first.
    if (vp.GetStep(VoiceSlot::kEditMode) != 2) {
        vp.ApplyToSamplePlayer(pv.players[0], note, false);
        vp.ApplyToSamplePlayer(pv.players[1], note, true);
    } else {
        // In edit mode 2 the player reads a wave buffer kept for this one poly voice, so notes
        // sounding together do not share one. Only the first player is set up; the second stays as
        // reset.
        auto& wave = mProfiles->PolyWave(p);
        vp.SetupHarmonicCyclePlayer(pv.players[0], wave.data(), wave.size(), note);
    }
    for (uint32_t c = 0; c < 2; ++c) {
        // The filter cutoff is scaled by each player's pitch ratio, so the players have to be set
        // up first.
        pv.filters[c].SetCutoffMultiplier(pv.players[c].GetPitchRatio());
        pv.filters[c].SetParameter(SSM2045Filter::kCutoff, vp.GetParameter(VoiceSlot::kFilterCutoff));
    }
    Envelope& env = pv.envelope;
    env.SetParameter(Envelope::kState, 0.25f);
    env.SetParameter(Envelope::kAttack, vp.GetParameter(VoiceSlot::kAttackTime));
    env.SetParameter(Envelope::kDamping1, vp.GetParameter(VoiceSlot::kDamping1));
    env.SetParameter(Envelope::kDamping2, vp.GetParameter(VoiceSlot::kDamping2));
    env.SetParameter(Envelope::kDampingMode, vp.GetParameter(VoiceSlot::kDampMode));
    // ReleasePolyVoice reads this back as its hold flag: when nonzero, a normal release lets the
    // loop finish and leaves the envelope state alone.
    env.SetParameter(Envelope::kTrigMode, vp.GetParameter(VoiceSlot::kSustain));
    Vibrato& vib = pv.vibrato;
    vib.SetParameter(Vibrato::kState, 1.0f);
    vib.SetParameter(Vibrato::kDepth, vp.GetParameter(VoiceSlot::kVibratoDepth));
    vib.SetParameter(Vibrato::kSpeed, vp.GetParameter(VoiceSlot::kVibratoSpeed));
    vib.SetParameter(Vibrato::kDelay, vp.GetParameter(VoiceSlot::kVibratoDelay));
    vib.SetParameter(Vibrato::kAttack, vp.GetParameter(VoiceSlot::kVibratoAttack));
    pv.portamento.SetParameter(Portamento::kNextNote, note / 127.0f);
    ConfigurePortamento(pv.portamento, vp);

    // A generator driven by velocity or note, or switched polyphonic, runs
    // per poly voice: a copy that continues from the voice generator's state
    // and follows its later edits. Others are shared with the voice.
    VoiceChannel& voice = mVoices[k];
    const dsp::Event on = MidiEvent(0x90, note, velocity);
    bool running = false;
    for (uint32_t g = 0; g < kNumGenerators; ++g) {
        VoiceGenerator& source = voice.generators[g];
        VoiceGenerator& own = pv.generators[g];
        const bool control = source.GetParameterSlot(VoiceGenerator::kCntrl).value != 0.0f;
        const float controlSource = source.GetParameterSlot(VoiceGenerator::kCntrlSrc).value;
        // A controlled generator goes by its control source alone; the per-generator poly switch
        // counts only for one without control.
        const bool poly = control ? (controlSource == static_cast<float>(kSourceVelocity) ||
                                     controlSource == static_cast<float>(kSourceNote))
                                  : vp.GetParameterValue(VoiceSlot::kFunctionPoly + g) > 0.0f;
        if (!poly) {
            // A copy left over from an earlier note stops following the voice's generator, and the
            // reference leads to the shared one.
            own.Detach();
            pv.generatorRefs[g] = &source;
            continue;
        }
        own.Detach();
        own.CopyStateFrom(source);
        own.Attach(source);
        own.SetParameter(VoiceGenerator::kOnOff, 1.0f);
        own.HandleMidiEvent(on);
        pv.generatorRefs[g] = &own;
        running = true;
    }
    // Remembers whether any copies run, so that a release or a steal sends note-offs to this poly
    // voice's generators only when they were started.
    pv.params.generatorsRunning = running ? 1 : 0;

    PolyVoiceParams& params = pv.params;
    // A stolen poly voice arrives here without passing through StopPolyVoice, so it is still
    // linked from its earlier note. The old links go before the values are written and the new
    // ones are made.
    params.Detach();
    params.GetObservers().DetachAll();
    constexpr std::pair<uint32_t, uint32_t> kCopies[] = {
        {VoiceSlot::kFs, PolySlot::kFs},
        {VoiceSlot::kTuning, PolySlot::kTuning},
        {VoiceSlot::kPitchBend, PolySlot::kPitchBend},
        {VoiceSlot::kKeyboardRoot, PolySlot::kKeyboardRoot},
        {VoiceSlot::kKeyboardBaseInt, PolySlot::kKeyboardBaseInt},
        {VoiceSlot::kKeyboardBaseFrc, PolySlot::kKeyboardBaseFrc},
        {VoiceSlot::kStartTrim, PolySlot::kStartTrim},
        {VoiceSlot::kLoopStartTrim, PolySlot::kLoopStartTrim},
        {VoiceSlot::kLoopLengthTrim, PolySlot::kLoopLengthTrim},
        {VoiceSlot::kLoopSpeed, PolySlot::kLoopSpeed},
    };
    for (const auto& [from, to] : kCopies)
        params.SetParameter(to, vp.GetParameter(from));
    // Two levels of links: the poly voice's parameters observe the voice, and the players,
    // envelope, vibrato, portamento, filters and profile notifier observe those parameters. An
    // edit of the voice reaches a sounding note along this path.
    params.Attach(vp.GetObservers());
    auto& list = params.GetObservers();
    pv.envelope.Attach(list);
    pv.players[0].Attach(list);
    pv.players[1].Attach(list);
    pv.vibrato.Attach(list);
    pv.portamento.Attach(list);
    pv.filters[0].Attach(list);
    pv.filters[1].Attach(list);
    PolyVoiceHarmonicsProfileNotifier& notifier = mProfiles->PolyNotifier(p);
    notifier.SetObservedVoice(&vp);
    notifier.Attach(list);
    if (vp.GetStep(VoiceSlot::kEditMode) == 2)
        notifier.ComputeProfile();

    ComputeAllDestinations(p);
    // Decibels to a linear factor: 0 dB gives 1, -20 dB gives 0.1. The level is read after the
    // destinations have been computed.
    pv.gain = std::pow(10.0f, 0.05f * params.GetParameterValue(PolySlot::kLevel));
}

void Palmyre::ConfigurePortamento(Portamento& portamento, const VoiceParams& vp)
{
    portamento.SetParameter(Portamento::kState, vp.GetParameter(VoiceSlot::kPortamento));
    portamento.SetParameter(Portamento::kGlissando, vp.GetParameter(VoiceSlot::kGlissando));
    portamento.SetParameter(Portamento::kSpeed, vp.GetParameter(VoiceSlot::kSpeed));
    portamento.SetParameter(Portamento::kConstantTime, vp.GetParameter(VoiceSlot::kConstantTime));
}

// Releases the first poly voice that plays this key and has not reached release. A poly voice
// still fading from an earlier press of the same key is passed over.
void Palmyre::NoteOff(uint32_t k, uint8_t note)
{
    if (k >= kNumVoices)
        return;
    const uint32_t start = k * kPolyVoicesPerVoice;
    const uint32_t n = std::min(UsablePolyVoices(k), RangeCount(k));
    for (uint32_t p = start; p < start + n; ++p) {
        const PolyVoice& pv = mPolyVoices[p];
        const int s = pv.envelope.GetState();
        if (pv.params.active && pv.params.note == note && s != Envelope::kIdle && s != Envelope::kRelease) {
            ReleasePolyVoice(p, kReleaseNormal, true);
            return;
        }
    }
    // No poly voice plays the key any more, for example because it was stolen. The key must still
    // leave the held list, and the voice's generators still need its note-off.
    RemoveHeldNote(k, note);
    const dsp::Event off = MidiEvent(0x80, note, 0);
    for (auto& g : mVoices[k].generators)
        g.HandleMidiEvent(off);
}

// Covers all poly voices built for the voice, not just those usable for new notes. The voice's own
// generators are not told.
void Palmyre::ReleaseVoice(uint32_t voice, int kind)
{
    const uint32_t first = voice * kPolyVoicesPerVoice;
    for (uint32_t p = first; p < first + mPolyCapacity[voice]; ++p)
        ReleasePolyVoice(p, kind, false);
}

// Three strengths of release. Stop silences at once and may pass the voice on to a held key; short
// sends any envelope that is not idle into release; normal goes to damping, or with hold just lets
// the loop play out. An index whose poly voice is not built is ignored.
void Palmyre::ReleasePolyVoice(uint32_t p, int kind, bool notifyVoiceGenerators)
{
    if (!mPolyVoices.Has(p))
        return;
    const uint32_t k = p / kPolyVoicesPerVoice;
    PolyVoice& pv = mPolyVoices[p];
    Envelope& env = pv.envelope;
    const bool hold = env.GetValue(Envelope::kTrigMode) != 0.0f;
    if (hold) {
        pv.players[0].SetParameter(SamplePlayer::kFinishLoop, 1.0f);
        pv.players[1].SetParameter(SamplePlayer::kFinishLoop, 1.0f);
    }
    // Read once at entry: the decisions below depend on the state before this call changes it.
    const int state = env.GetState();
    VoiceChannel& voice = mVoices[k];
    if (state == Envelope::kAttackState || state == Envelope::kFullLevel) {
        const dsp::Event off = MidiEvent(0x80, pv.params.note, 0);
        if (pv.params.generatorsRunning)
            for (auto& g : pv.generators)
                g.HandleMidiEvent(off);
        if (notifyVoiceGenerators)
            for (auto& g : voice.generators)
                g.HandleMidiEvent(off);
    }
    // Only a held poly voice gives up its key: one already releasing had its
    // key taken off at its release, and the same key may be held again and
    // sounding on another poly voice.
    if (state == Envelope::kAttackState || state == Envelope::kFullLevel)
        RemoveHeldNote(k, pv.params.note);
    if (kind == kReleaseStop) {
        StopPolyVoice(p);
        if (state != Envelope::kIdle)
            env.SetValue(Envelope::kState, 0.0f);
        // The keys still held pass on only from the poly voice the voice
        // follows; stopping another one leaves them to the one that sounds.
        if (voice.currentPolyVoice == static_cast<int64_t>(p)) {
            voice.currentPolyVoice = -1;
            if (voice.heldCount == 0) {
                SetVoiceParameter(k, VoiceSlot::kIsPlaying, 0.0f);
            } else if (mVoiceParams[k].GetStep(VoiceSlot::kPoly) > 0) {
                // The oldest key still held becomes the one the voice follows, with its own
                // velocity. With 60, 64 and 67 held and the poly voice of 60 stopped, 60 has left
                // the list above and 64 takes over.
                const HeldNote& first = voice.heldNotes[0];
                voice.currentPolyVoice = first.polyVoice;
                voice.lastNote = first.note / 127.0f;
                voice.lastVelocity = first.velocity / 127.0f;
                MarkNoteSourcesChanged();
            } else {
                voice.heldCount = 0;
            }
        }
    } else if (kind == kReleaseShort) {
        if (state != Envelope::kIdle)
            env.SetValue(Envelope::kState, static_cast<float>(Envelope::kRelease));
    } else if (state == Envelope::kAttackState || state == Envelope::kFullLevel || state == Envelope::kDampingState) {
        // Only reached from attack, full level or damping, so a poly voice already in release is
        // never sent back to damping.
        if (!hold)
            env.SetValue(Envelope::kState, static_cast<float>(Envelope::kDampingState));
    }
}

// Takes a poly voice out of use: playback stops, its links are cut and the active count goes down.
// The envelope is not touched here; ReleasePolyVoice sets it to idle afterwards.
void Palmyre::StopPolyVoice(uint32_t p)
{
    PolyVoice& pv = mPolyVoices[p];
    pv.players[0].SetValue(SamplePlayer::kPlay, 0.0f);
    pv.players[1].SetValue(SamplePlayer::kPlay, 0.0f);
    pv.vibrato.SetValue(Vibrato::kState, 0.0f);
    pv.lastEnvelope = 0.0f;
    pv.params.Detach();
    pv.params.GetObservers().DetachAll();
    // ResetAllVoices also stops poly voices that play nothing, so only active ones are counted
    // down, and never below zero. The test has to come before Free.
    if (pv.params.active && mActivePolyVoices[p / kPolyVoicesPerVoice] > 0)
        --mActivePolyVoices[p / kPolyVoicesPerVoice];
    pv.params.Free();
    pv.params.generatorsRunning = 0;
    for (auto& g : pv.generators)
        g.Detach();
    mProfiles->PolyNotifier(p).Detach();
}

void Palmyre::ResetAllVoices()
{
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        const uint32_t first = k * kPolyVoicesPerVoice;
        for (uint32_t p = first; p < first + mPolyCapacity[k]; ++p)
            ReleasePolyVoice(p, kReleaseStop, true);
    }
    // The loop above goes by each voice's capacity; this one visits every poly voice that exists,
    // so one beyond the capacity is silenced too.
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
        if (!mPolyVoices.Has(p))
            continue;
        PolyVoice& pv = mPolyVoices[p];
        pv.players[0].SetValue(SamplePlayer::kPlay, 0.0f);
        pv.players[1].SetValue(SamplePlayer::kPlay, 0.0f);
        pv.envelope.SetValue(Envelope::kState, 0.0f);
    }
    // Must follow the stops: stopping a followed poly voice can make the voice follow the next
    // held key, which would leave it pointing at a poly voice that is stopped as well.
    for (auto& voice : mVoices) {
        voice.currentPolyVoice = -1;
        voice.heldCount = 0;
    }
    for (uint32_t k = 0; k < kNumVoices; ++k)
        SetVoiceParameter(k, VoiceSlot::kIsPlaying, 0.0f);
    // A chain in mode 0 is switched to mode 1 and the host is told; in another mode the chain
    // keeps its mode and only stops running. Both cases ask for a restart.
    if (mChain.GetParameterSlot(PalmyreChain::kMode).value != 0.0f) {
        mChain.SetValue(PalmyreChain::kIsRunning, 0.0f);
    } else {
        mChain.SetValue(PalmyreChain::kMode, 1.0f);
        PushOutputParameter(Id::kChainMode, mChain.GetParameter(PalmyreChain::kMode));
    }
    mChain.RequestRestart();
}

void Palmyre::CompleteSampleLoad(uint32_t voice)
{
    if (voice >= kNumVoices)
        return;
    // Only the two sample-load bits are cleared. Other pending work of the voice keeps
    // IsVoicePreparing true, and its keys go on waiting.
    mPendingWork[voice] &= ~(Work::kLoadSample | Work::kReloadSample);
    WaitForTaskJobs();
    ResizePolyVoicesNow();
}

} // namespace Norvane::PalmyreEngine

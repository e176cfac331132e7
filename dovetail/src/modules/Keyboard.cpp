/*
 * Turns a block's MIDI notes, bend and pressure into control signals for the voices, straight from
 * the keys or through an arpeggiator. OnProcess drives it: events first update the set of held
 * keys and the queue of keys waiting for a voice, then NoteOn and NoteOff, or the arpeggiator's
 * steps, move voices between a free and an active list, and last the outputs are rendered. The
 * held set is a balanced tree and the queue a linked list, both kept in arrays indexed by note, so
 * a note needs no allocation. A queued note is also a held one, and releasing a key must clear
 * both.
 */
#include "modules/Keyboard.h"

#include "CircuitMath.h"
#include "DspMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

namespace {

// Arpeggiator rates locked to the host tempo, in multiples of the beat rate.
constexpr float kArpMultiples[11] = {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};
constexpr float kArpMaxRate = 40.0f;
constexpr float kArpMinRate = 0.13657902f;
// A new note's gate aims at the trigger level for mTriggerFrames, then at the hold level while the
// key stays down.
constexpr float kGateTrigger = 11.2f;
constexpr float kGateHold = 5.5f;

// By MIDI convention a note-on with velocity 0 is a release. The mask drops the channel, so
// channels are not told apart.
bool IsNoteOff(const dsp::Event& e)
{
    const uint8_t kind = e.status & 0xF0u;
    return kind == 0x80u || (kind == 0x90u && e.data2 == 0);
}

bool IsNoteOn(const dsp::Event& e)
{
    return (e.status & 0xF0u) == 0x90u && e.data2 != 0;
}

} // namespace

Keyboard::Keyboard()
    : UnitModule("Keyboard", 8, 14,
                 Slots{SteppedSlot("MasterVoice", 4), SteppedSlot("PitchBendRange", 49),
                       LinearSlot("Portamento", 0.0f, 1.0f), LinearSlot("PortamentoModulation", -1.0f, 1.0f),
                       SteppedSlot("Polyphony", 4), LinearSlot("Addv", -15.0f, 15.0f),
                       LinearSlot("ArpRate", 0.0f, 1.0f), LinearSlot("ArpRateModulation", -1.0f, 1.0f),
                       SteppedSlot("ArpRateSynced", 11), LinearSlot("ArpRateSyncedModulation", -1.0f, 1.0f),
                       SteppedSlot("ArpSync", 3), SteppedSlot("ArpPattern", 3), RawSlot("ModWheel"),
                       RawSlot("AfterTouch"), RawSlot("PressureMod"), SteppedSlot("NoteTriggered", 4),
                       SteppedSlot("GateOff", 3)})
{
}

// --- voice lists -----------------------------------------------------------

void Keyboard::VoiceList::PushFront(int32_t v)
{
    // Taking the voice out first keeps it from appearing twice, so count cannot outgrow the number
    // of voices.
    Remove(v);
    for (int32_t i = count; i > 0; --i)
        items[i] = items[i - 1];
    items[0] = v;
    ++count;
}

void Keyboard::VoiceList::Remove(int32_t v)
{
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == v) {
            // Closing the gap keeps the order of use: newest in front, the voice to take or steal
            // next at the tail.
            for (int32_t j = i; j + 1 < count; ++j)
                items[j] = items[j + 1];
            --count;
            return;
        }
    }
}

bool Keyboard::VoiceList::Contains(int32_t v) const
{
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == v)
            return true;
    return false;
}

// --- held-note tree (AVL keyed by note number, node index = note) ---------

void Keyboard::TreeFix(int16_t n)
{
    // Both children's heights must be right already, so a rotation fixes the node that moved down
    // before the one that moved up.
    mTree[n].height = static_cast<int16_t>(1 + std::max(TreeHeight(mTree[n].left), TreeHeight(mTree[n].right)));
}

int16_t Keyboard::TreeRotateLeft(int16_t n)
{
    const int16_t r = mTree[n].right;
    mTree[n].right = mTree[r].left;
    mTree[r].left = n;
    TreeFix(n);
    TreeFix(r);
    return r;
}

int16_t Keyboard::TreeRotateRight(int16_t n)
{
    const int16_t l = mTree[n].left;
    mTree[n].left = mTree[l].right;
    mTree[l].right = n;
    TreeFix(n);
    TreeFix(l);
    return l;
}

// Restores the rule that the two sides differ in height by at most one. When the taller child
// leans inwards, a first rotation turns it outwards, as a single one would just move the imbalance
// to the other side. The result is the subtree's new root, which the caller must store.
int16_t Keyboard::TreeBalance(int16_t n)
{
    TreeFix(n);
    const int balance = TreeHeight(mTree[n].left) - TreeHeight(mTree[n].right);
    if (balance >= 2) {
        const int16_t l = mTree[n].left;
        if (TreeHeight(mTree[l].left) < TreeHeight(mTree[l].right))
            mTree[n].left = TreeRotateLeft(l);
        return TreeRotateRight(n);
    }
    if (balance <= -2) {
        const int16_t r = mTree[n].right;
        if (TreeHeight(mTree[r].right) < TreeHeight(mTree[r].left))
            mTree[n].right = TreeRotateRight(r);
        return TreeRotateLeft(n);
    }
    return n;
}

// Returns the root of the subtree with the key added. The key is its own node index, and one
// already present changes nothing.
int16_t Keyboard::TreeInsert(int16_t n, int16_t key)
{
    if (n < 0) {
        mTree[key] = TreeNode{-1, -1, 1};
        return key;
    }
    if (key < n)
        mTree[n].left = TreeInsert(mTree[n].left, key);
    else if (key > n)
        mTree[n].right = TreeInsert(mTree[n].right, key);
    return TreeBalance(n);
}

// Unhooks the leftmost node and reports it in minKey, rebalancing on the way back up. The subtree
// must not be empty.
int16_t Keyboard::TreeRemoveMin(int16_t n, int16_t& minKey)
{
    if (mTree[n].left < 0) {
        minKey = n;
        return mTree[n].right;
    }
    mTree[n].left = TreeRemoveMin(mTree[n].left, minKey);
    return TreeBalance(n);
}

int16_t Keyboard::TreeRemove(int16_t n, int16_t key)
{
    if (n < 0)
        return -1;
    if (key < n) {
        mTree[n].left = TreeRemove(mTree[n].left, key);
    } else if (key > n) {
        mTree[n].right = TreeRemove(mTree[n].right, key);
    } else {
        const int16_t l = mTree[n].left;
        const int16_t r = mTree[n].right;
        // Without a right child the left subtree, which may be empty, moves up as it is.
        if (r < 0)
            return l;
        // The next higher note takes the removed node's place. As the index is the key, the
        // successor is relinked rather than its key copied: removing 60 with 55 and 67 below it
        // makes 67 the root, with 55 on its left.
        int16_t successor = -1;
        const int16_t rest = TreeRemoveMin(r, successor);
        mTree[successor].left = l;
        mTree[successor].right = rest;
        return TreeBalance(successor);
    }
    return TreeBalance(n);
}

void Keyboard::HoldNote(int32_t note)
{
    // A repeated note-on must not count twice: mHeldCount has to match the tree, since the
    // arpeggiator picks a note by a remainder of it.
    if (mNotes[note].inTree)
        return;
    mRoot = TreeInsert(mRoot, static_cast<int16_t>(note));
    mNotes[note].inTree = true;
    ++mHeldCount;
}

void Keyboard::ReleaseHeld(int32_t note)
{
    if (!mNotes[note].inTree)
        return;
    mRoot = TreeRemove(mRoot, static_cast<int16_t>(note));
    mNotes[note].inTree = false;
    --mHeldCount;
}

int32_t Keyboard::LowestHeld() const
{
    int16_t n = mRoot;
    if (n < 0)
        return kNoNote;
    while (mTree[n].left >= 0)
        n = mTree[n].left;
    return n;
}

int32_t Keyboard::NextHeldAbove(int32_t note) const
{
    // Each node that fits is noted before looking left for a smaller one. With 60, 64 and 67 held,
    // 60 gives 64 and 67 gives kNoNote.
    int32_t best = kNoNote;
    for (int16_t n = mRoot; n >= 0;) {
        if (n > note) {
            best = n;
            n = mTree[n].left;
        } else {
            n = mTree[n].right;
        }
    }
    return best;
}

// --- waiting-note queue ----------------------------------------------------

void Keyboard::QueuePush(int32_t note)
{
    // The newest note goes to the head; one already waiting keeps its place, as linking it twice
    // would corrupt the list.
    if (mNotes[note].queued)
        return;
    mQueuePrev[note] = -1;
    mQueueNext[note] = mQueueHead;
    if (mQueueHead >= 0)
        mQueuePrev[mQueueHead] = static_cast<int16_t>(note);
    mQueueHead = static_cast<int16_t>(note);
    mNotes[note].queued = true;
}

void Keyboard::QueueRemove(int32_t note)
{
    if (!mNotes[note].queued)
        return;
    const int16_t prev = mQueuePrev[note];
    const int16_t next = mQueueNext[note];
    if (prev >= 0)
        mQueueNext[prev] = next;
    else
        mQueueHead = next;
    if (next >= 0)
        mQueuePrev[next] = prev;
    mNotes[note].queued = false;
}

// --- voices ----------------------------------------------------------------

int32_t Keyboard::VoiceCount() const
{
    // The slot counts from 0, so a value of 0 means one voice.
    return std::clamp(static_cast<int32_t>(mParameters[kPolyphony].value) + 1, 1, kMaxVoices);
}

// Frees the voices within the polyphony and drops their notes. The gate, pitch and velocity
// outputs are not touched and glide on from where they stand.
void Keyboard::RebuildVoices()
{
    mActive.Clear();
    mFree.Clear();
    for (int32_t v = 0; v < VoiceCount(); ++v) {
        Voice& voice = mVoices[v];
        voice.note = 24;
        voice.state = 0;
        voice.countdown = mTriggerFrames;
        voice.velocity = 0.0f;
        // Pushing to the front leaves voice 0 at the tail, so it is the first one taken.
        mFree.PushFront(v);
    }
}

void Keyboard::NoteOn(int32_t note, uint8_t velocity)
{
    // The choice of voice goes in order: one already sounding this note, a free one whose last
    // note it was, the one free the longest, and failing those the active one struck longest ago,
    // whose note is stolen.
    int32_t chosen = -1;
    bool fromFree = false;
    for (int32_t i = 0; i < mActive.count && chosen < 0; ++i)
        if (mVoices[mActive.items[i]].note == note)
            chosen = mActive.items[i];
    if (chosen < 0) {
        for (int32_t i = 0; i < mFree.count && chosen < 0; ++i)
            if (mVoices[mFree.items[i]].note == note)
                chosen = mFree.items[i];
        if (chosen < 0)
            chosen = mFree.Tail();
        fromFree = chosen >= 0;
    }
    int32_t stolenNote = kNoNote;
    if (chosen < 0) {
        chosen = mActive.Tail();
        if (chosen < 0)
            return;
        stolenNote = mVoices[chosen].note;
    }

    if (fromFree) {
        mFree.Remove(chosen);
        // The first note after silence names the master voice, whose two inputs steer the
        // arpeggiator rate and the glide for the whole keyboard.
        if (mActive.count == 0)
            mMasterVoice = chosen;
    }
    mActive.PushFront(chosen);

    Voice& voice = mVoices[chosen];
    // Bit 0 is the running trigger and bit 1 the key: 3 starts both, NoteOff clears the key and
    // OnProcess the trigger.
    voice.state = 3;
    voice.note = note;
    voice.countdown = mTriggerFrames;
    // Full velocity, 127, gives about 10.1.
    voice.velocity = 0.07952756f * static_cast<float>(velocity);

    QueueRemove(note);
    // A stolen key that is still down waits to sound again. With one voice, striking 64 over a
    // held 60 queues 60, and releasing 64 brings it back.
    if (stolenNote != kNoNote && stolenNote != note && mNotes[stolenNote].inTree && !mNotes[stolenNote].queued)
        QueuePush(stolenNote);
}

void Keyboard::NoteOff(int32_t note)
{
    for (int32_t i = 0; i < mActive.count; ++i) {
        const int32_t v = mActive.items[i];
        if (mVoices[v].note == note) {
            mActive.Remove(v);
            mFree.PushFront(v);
            // Clearing just the key bit lets a trigger in progress run out, so even a note shorter
            // than the trigger gives a full pulse.
            mVoices[v].state &= 1u;
            break;
        }
    }
    QueueRemove(note);
    // Free voices go to waiting notes, newest first. With a voice free NoteOn steals none and
    // takes the note off the queue, so each pass shortens the queue and the loop ends.
    while (mFree.count > 0 && mQueueHead >= 0) {
        const int32_t waiting = mQueueHead;
        NoteOn(waiting, mNotes[waiting].velocity);
        QueueRemove(waiting);
    }
}

void Keyboard::ArpeggiatorStep()
{
    int32_t next = kNoNote;
    // Pattern 2 climbs the held notes and wraps to the lowest. It starts at the tree's root, which
    // need not be the lowest: 60, 64 and 67 struck in that order balance to root 64 and play 64,
    // 67, 60.
    if (mParameters[kArpPattern].value == 2.0f) {
        if (mArpPosition == kNoNote)
            next = mRoot;
        else {
            next = NextHeldAbove(mArpPosition);
            if (next == kNoNote)
                next = LowestHeld();
        }
    } else if (mHeldCount > 0) {
        // Otherwise the pick is pseudo-random: with 60, 64 and 67 held, a remainder of 2 walks two
        // notes up from 60 to 67.
        const uint32_t r = mRandom[1] % mHeldCount;
        next = LowestHeld();
        for (uint32_t i = 0; i < r && next != kNoNote; ++i)
            next = NextHeldAbove(next);
        mRandom[0] ^= mRandom[1];
        mRandom[1] += mRandom[0];
    }
    if (next == kNoNote)
        return;
    mArpPosition = next;

    // Notes whose keys are up stop before the new one starts, while keys still down keep their
    // voices. NoteOff may hand a freed voice to a waiting note, so the scan repeats until a pass
    // releases nothing.
    for (bool released = true; released;) {
        released = false;
        for (int32_t v = 0; v < VoiceCount(); ++v) {
            const Voice& voice = mVoices[v];
            if ((voice.state & 2u) && voice.note != next && !mNotes[voice.note].inTree) {
                NoteOff(voice.note);
                released = true;
            }
        }
    }
    NoteOn(next, mNotes[next].velocity);
}

// --- module hooks ----------------------------------------------------------

void Keyboard::OnPrepare(float sampleRate, uint32_t)
{
    mSampleRate = sampleRate;
    mPeriod = 1.0 / sampleRate;
    // About 4.4 ms in whole frames: 213 at 48 kHz.
    mTriggerFrames = static_cast<int32_t>(std::floor(0.00444 * sampleRate));
    // The factors below depend on the rate so that edges and slews keep their duration in seconds;
    // this one is about 0.81 at 48 kHz.
    mGateCoefficient = static_cast<float>(std::exp(-10141.988 / sampleRate));
    mVelocityStep = 202.0f / sampleRate;
    mPressureStep = 205.24f / sampleRate;
    // Fixed seeds make the random sequence start the same way after each prepare or reset.
    mRandom[0] = 0x67452301u;
    mRandom[1] = 0xefcdab89u;
}

// Clears keys, queue, targets and glides. The voice lists, notes and states are left to
// RebuildVoices, which runs when the polyphony slot is flagged as changed.
void Keyboard::OnReset()
{
    mRests = false;
    mRandom[0] = 0x67452301u;
    mRandom[1] = 0xefcdab89u;
    for (NoteRecord& record : mNotes)
        record = NoteRecord{};
    for (TreeNode& node : mTree)
        node = TreeNode{};
    mRoot = -1;
    mHeldCount = 0;
    mQueueHead = -1;
    mMasterVoice = 0;
    mPressureTarget = mWheelTarget = 0.0f;
    mPressureOut = mWheelOut = 0.0f;
    mBend = 0.0f;
    for (Voice& voice : mVoices) {
        voice.velocityOut = 0.0f;
        voice.pitchIn = voice.pitchOut = 0.0;
        voice.gate = 0.0f;
    }
    mArpCounter = 0.0;
    mArpPosition = kNoNote;
    mWasPlaying = false;
}

// 0.1 V per semitone from the key, the offset and the pitch wheel over its
// range ("PitchBendRange" semitones each way).
double Keyboard::KeyVoltage(int32_t note) const
{
    // Note 24 is the zero point: note 60 with no offset and the wheel fully up at a range of 2
    // gives 3.6 + 0.2 = 3.8.
    return (note - 24) * 0.1 + mParameters[kAddv].value +
           0.1 * static_cast<double>(mBend) * mParameters[kPitchBendRange].value;
}

bool Keyboard::UpdateParameters(dsp::BlockContext&)
{
    const auto value = [this](uint32_t i) { return mParameters[i].value; };
    if (IsChanged(kPolyphony))
        RebuildVoices();
    if (IsChanged(kArpRate) || IsChanged(kArpRateModulation))
        mRateKnob = std::clamp(value(kArpRate) + value(kArpRateModulation), 0.1f, 0.9f);
    // The clamp makes the glide control span 0.7 to 6.3 before the master voice's input is added.
    if (IsChanged(kPortamento) || IsChanged(kPortamentoModulation))
        mPortaKnob = 7.0f * std::clamp(value(kPortamento) + value(kPortamentoModulation), 0.1f, 0.9f);
    if (IsChanged(kModWheel))
        mWheelTarget = 10.262f * value(kModWheel);
    if (IsChanged(kAfterTouch) || IsChanged(kPressureMod)) {
        // Both sources count in steps of 127 and their sum is capped there, so full pressure gives
        // 10.262, the same top as the wheel.
        const float steps = std::floor(127.0f * value(kPressureMod)) + std::floor(127.0f * value(kAfterTouch));
        mPressureTarget = 0.08080315f * std::min(steps, 127.0f);
    }
    // Choosing a pattern restarts both the sequence and the free-running clock.
    if (IsChanged(kArpPattern) && value(kArpPattern) != 0.0f) {
        mArpCounter = 0.0;
        mArpPosition = kNoNote;
    }
    return true;
}

// Continues a voice's pitch and velocity from the copy OnProcess took at the start of its block,
// before that block's notes. Both buffers must hold the given number of frames.
void Keyboard::RestGlide::Advance(float* pitch, float* velocityOutput, uint32_t frames)
{
    // The per-voice output step without a key (see OnProcess).
    for (uint32_t i = 0; i < frames; ++i) {
        const double y = (target + in) * pm - ph * out;
        in = target;
        out = y;
        pitch[i] = static_cast<float>(y);
        velocityOut = dsp::SlewToward(velocityOut, velocity, velocityStep);
        velocityOutput[i] = velocityOut;
    }
}

// A tempo below zero or not a number counts as a stopped clock.
double Keyboard::BeatsPerSecond(const dsp::BlockContext& block)
{
    return std::isfinite(block.tempo) && block.tempo > 0.0f ? block.tempo / 60.0 : 0.0;
}

// The block's musical position: the host's while it plays, else counted on
// from the last; a position that is not a number keeps the last one.
double Keyboard::NextPosition(const dsp::BlockContext& block) const
{
    // While stopped, 480 frames at 48 kHz and 120 beats per minute add 0.02 beats, so tempo-locked
    // steps go on without the transport.
    const double position = block.playing ? static_cast<double>(block.position)
                                          : mPreviousPosition +
                                                BeatsPerSecond(block) * mPeriod * static_cast<double>(block.frames);
    return std::isfinite(position) ? position : mPreviousPosition;
}

bool Keyboard::Skip(const dsp::BlockContext& block)
{
    // A change of transport needs a real block, since a stop releases notes there. Events are not
    // looked at here, so a block that carries them must not be skipped.
    if (!mRests || block.playing != mWasPlaying)
        return false;
    mPreviousPosition = NextPosition(block);
    return true;
}

bool Keyboard::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    // Channel 0 is pressure and 1 the wheel, then come velocity, pitch and gate for each voice:
    // voice 1 has 5, 6 and 7. Single buffers may be null.
    if (!block.outputs || block.numOutputs < 14)
        return false;
    const bool arpOn = mParameters[kArpPattern].value != 0.0f;
    const dsp::EventList* events = block.eventsIn;
    for (int32_t v = 0; v < kMaxVoices; ++v) {
        const Voice& voice = mVoices[v];
        RestGlide& rest = mRest[v];
        // Taken before events change notes or bend, so the copy shows where the voice was heading
        // without them.
        rest.target = KeyVoltage(voice.note);
        rest.in = voice.pitchIn;
        rest.out = voice.pitchOut;
        rest.velocity = voice.velocity;
        rest.velocityOut = voice.velocityOut;
        rest.velocityStep = mVelocityStep;
    }

    // 1. A transport stop releases every note.
    if (!block.playing && mWasPlaying) {
        // The queue is emptied for all notes first, or NoteOff would start waiting ones. With the
        // arpeggiator on, the voices are released further down, once no key is held.
        for (int32_t n = 0; n < 128; ++n) {
            ReleaseHeld(n);
            QueueRemove(n);
        }
        if (!arpOn)
            for (int32_t n = 0; n < 128; ++n)
                NoteOff(n);
    }
    mWasPlaying = block.playing;

    // 2. The held-note set and the queue follow the block's notes.
    if (events) {
        // This pass runs ahead of the playing pass so that NoteOn sees which keys are still down
        // at the block's end: a stolen note released later in the block is not queued.
        for (uint32_t i = 0; i < events->count; ++i) {
            const dsp::Event& e = events->events[i];
            // The limits on the data bytes also guard the arrays indexed by note.
            if (e.kind != dsp::kEventMidi || e.data1 >= 128 || e.data2 >= 128)
                continue;
            if (IsNoteOff(e)) {
                ReleaseHeld(e.data1);
                QueueRemove(e.data1);
            } else if (IsNoteOn(e)) {
                HoldNote(e.data1);
                QueuePush(e.data1);
                mNotes[e.data1].velocity = e.data2;
            } else if ((e.status & 0xF0u) == 0xA0u) {
                // Key pressure of any note sets the one shared target, so the last event wins.
                const float steps = std::floor(127.0f * mParameters[kPressureMod].value) + static_cast<float>(e.data2);
                mPressureTarget = 0.08080315f * std::min(steps, 127.0f);
            } else if ((e.status & 0xF0u) == 0xE0u) {
                // The 14-bit position is centred on 8192: 8192 gives 0 and 16383 gives 1, while 0
                // falls just past -1 and is clamped.
                const int32_t position = (static_cast<int32_t>(e.data2) << 7 | e.data1) - 8192;
                mBend = std::clamp(static_cast<float>(position) / 8191.0f, -1.0f, 1.0f);
            }
        }
    }

    const int32_t master = std::clamp(mMasterVoice, 0, kMaxVoices - 1);
    // Control inputs are read once per block, at its first frame; a missing one counts as 0.
    const auto firstFrame = [&](uint32_t channel) {
        const float* in = (block.inputs && channel < block.numInputs) ? block.inputs[channel] : nullptr;
        return (in && frames > 0) ? in[0] : 0.0f;
    };

    // 3. Portamento coefficients.
    const double f = 0.58 * std::max(firstFrame(2 * master + 1), 0.0f) + mPortaKnob;
    // The glide's time constant in seconds: about 1 ms at 0.7, then exponential up to a cap of 5.
    // The two pieces meet at 1.28, both near 0.0327.
    const double d = f <= 1.28 ? 0.054733507 * f - 0.037346456 : std::min(std::exp(f - 4.7), 5.0);
    // A one-pole low-pass by the bilinear transform. Since 1 + ph equals 2 * pm, a constant input
    // is reached without offset.
    const double twoFsD = 2.0 * mSampleRate * d;
    const double pm = 1.0 / (twoFsD + 1.0);
    const double ph = (1.0 - twoFsD) * pm;
    for (RestGlide& rest : mRest) {
        rest.pm = pm;
        rest.ph = ph;
    }

    // 4. Musical position.
    const double beat = BeatsPerSecond(block);
    const double position = NextPosition(block);

    // The read-back code: 0 nothing active, 1 no new note, 2 a new note while others were active,
    // 3 a first note after silence or an arpeggiator step.
    float triggered = 1.0f;
    if (!arpOn) {
        // 5. The notes play in order.
        const bool wasSilent = mActive.count == 0;
        bool noteOn = false;
        if (events) {
            for (uint32_t i = 0; i < events->count; ++i) {
                const dsp::Event& e = events->events[i];
                if (e.kind != dsp::kEventMidi || e.data1 >= 128 || e.data2 >= 128)
                    continue;
                if (IsNoteOff(e)) {
                    NoteOff(e.data1);
                } else if (IsNoteOn(e)) {
                    NoteOn(e.data1, e.data2);
                    noteOn = true;
                }
            }
        }
        if (mActive.count == 0)
            triggered = 0.0f;
        else if (wasSilent && noteOn)
            triggered = 3.0f;
        else if (noteOn)
            triggered = 2.0f;
    } else if (mHeldCount == 0) {
        // 6. Nothing held: the arpeggiator falls silent.
        while (mActive.count > 0)
            NoteOff(mVoices[mActive.items[0]].note);
        // The free-running clock starts from zero at the next key, so its first step comes after a
        // full period.
        mArpCounter = 0.0;
        triggered = 0.0f;
    } else {
        const float a = firstFrame(2 * master);
        bool step = false;
        // The free-running clock: a step each time the counter passes the
        // period (in frames).
        const auto countFrames = [&](double period) {
            bool stepped = false;
            // The remainder carries over to keep the average tempo. With a period of 1000 and
            // blocks of 512, the third block sees 1024, steps, and goes on from 24. A block gives
            // one step at most.
            if (mArpCounter > period) {
                stepped = true;
                mArpCounter = std::fmod(mArpCounter, period);
            }
            mArpCounter += frames;
            return stepped;
        };
        if (mParameters[kArpSync].value == 0.0f) {
            // A setting is worth 1.365, which the factor below turns back into one index: setting
            // 4 without modulation gives 5.46 and so one step per beat.
            const float x =
                std::min(std::max(mParameters[kArpRateSyncedModulation].value * 13.65f +
                                      mParameters[kArpRateSynced].value * 1.365f + (std::isfinite(a) ? a : 0.0f),
                                  0.0f),
                         13.65f);
            if (kArpMultiples[10] * beat >= kArpMinRate) {
                // The index moves until its rate lies within the limits. At 360 beats per minute
                // index 10 would give 48 steps a second and drops to 9, giving 36; at 120, index 0
                // rises to 1.
                int32_t index = std::clamp(static_cast<int32_t>(std::lround(x * 0.73260075f)), 0, 10);
                while (index > 0 && kArpMultiples[index] * beat > kArpMaxRate)
                    --index;
                while (index < 10 && kArpMultiples[index] * beat < kArpMinRate)
                    ++index;
                mArpIndex = index;
                const double multiple = kArpMultiples[mArpIndex];
                // A step falls where the scaled position passes a whole number: at multiple 4,
                // moving from beat 1.24 to 1.26 goes from 4.96 to 5.04.
                step = std::trunc(multiple * position) != std::trunc(multiple * mPreviousPosition);
            } else {
                // No rate of the table at this tempo (0, or about one beat per
                // minute and less): the last index stays and the arpeggiator
                // keeps stepping at the lowest rate the table allows.
                step = countFrames(mSampleRate / kArpMinRate);
            }
        } else {
            // The curve maps the knob to a period: about 1.1 s at 0.1, 0.13 s at 0.5 and 5 ms at
            // the cap.
            const float u = std::min(0.08f * (std::isfinite(a) ? a : 0.0f) + mRateKnob, 0.885354f);
            const double seconds =
                ((((18.752441 * u - 49.71118) * u + 45.838524) * u - 14.537192) * u - 1.6182488) * u + 1.3641418;
            // At least one frame, so that fmod gets a positive divisor even where a strongly
            // negative input drives the curve below zero.
            step = countFrames(std::max(seconds * mSampleRate, 1.0));
        }
        triggered = step ? 3.0f : 1.0f;
        if (step)
            ArpeggiatorStep();
    }
    mPreviousPosition = position;

    // 8. Per-voice outputs.
    const int32_t voices = VoiceCount();
    const float gateOff = mParameters[kGateOff].value;
    const float k = mGateCoefficient;
    for (int32_t v = 0; v < kMaxVoices; ++v) {
        float* velocityOut = block.outputs[2 + 3 * v];
        float* pitchOut = block.outputs[3 + 3 * v];
        float* gateOut = block.outputs[4 + 3 * v];
        // Voices beyond the polyphony write silence, as their buffers would otherwise keep old
        // data.
        if (v >= voices) {
            for (float* out : {velocityOut, pitchOut, gateOut})
                if (out)
                    std::fill(out, out + frames, 0.0f);
            continue;
        }
        Voice& voice = mVoices[v];
        const double x = KeyVoltage(voice.note);
        for (uint32_t i = 0; i < frames; ++i) {
            float target;
            if (voice.state & 1u) {
                // When the trigger ends, a key still down moves on to the hold level (3 to 2) and
                // a released one closes the gate (1 to 0).
                if (--voice.countdown <= 0) {
                    voice.state = voice.state == 3u ? 2u : 0u;
                    target = (voice.state & 2u) ? kGateHold : 0.0f;
                } else {
                    target = kGateTrigger;
                }
            } else {
                target = (voice.state & 2u) ? kGateHold : 0.0f;
            }
            // One-pole smoothing; voice.gate stores the last output already multiplied by k, ready
            // to be added.
            const float g = target * (1.0f - k) + voice.gate;
            voice.gate = g * k;
            if (gateOut)
                gateOut[i] = g;

            const double y = (x + voice.pitchIn) * pm - ph * voice.pitchOut;
            voice.pitchIn = x;
            voice.pitchOut = y;
            if (pitchOut)
                pitchOut[i] = static_cast<float>(y);

            voice.velocityOut = dsp::SlewToward(voice.velocityOut, voice.velocity, mVelocityStep);
            if (velocityOut)
                velocityOut[i] = voice.velocityOut;
        }
        // GateOff overrides just the written buffer, 1 with zero and 2 with the trigger level; the
        // voice's own gate runs on beneath.
        if (gateOut && (gateOff == 1.0f || gateOff == 2.0f))
            std::fill(gateOut, gateOut + frames, gateOff == 1.0f ? 0.0f : kGateTrigger);
    }

    // 9. Pressure and wheel.
    for (uint32_t i = 0; i < frames; ++i) {
        mPressureOut = dsp::SlewToward(mPressureOut, mPressureTarget, mPressureStep);
        mWheelOut = dsp::SlewToward(mWheelOut, mWheelTarget, mPressureStep);
        if (block.outputs[0])
            block.outputs[0][i] = mPressureOut;
        if (block.outputs[1])
            block.outputs[1][i] = mWheelOut;
    }

    // Whether the next block without events writes the same: no key, every
    // gate closed and every glide one step from where it stands.
    bool rests = mActive.count == 0 && mHeldCount == 0 && (!arpOn || mArpCounter == 0.0) &&
                 mPressureOut == mPressureTarget && mWheelOut == mWheelTarget;
    for (int32_t v = 0; v < voices && rests; ++v) {
        const Voice& voice = mVoices[v];
        const double x = KeyVoltage(voice.note);
        // The comparisons are exact on purpose: the glide must reproduce its own last value, or
        // skipped blocks would differ from processed ones.
        rests = voice.state == 0 && voice.gate == 0.0f && voice.pitchIn == x &&
                (x + voice.pitchIn) * pm - ph * voice.pitchOut == voice.pitchOut &&
                voice.velocityOut == voice.velocity;
    }
    mRests = rests && triggered == 0.0f;

    // 10. Read-back values.
    SetValue(kMasterVoice, static_cast<float>(mMasterVoice));
    SetValue(kNoteTriggered, triggered);
    return true;
}

} // namespace Norvane::DovetailEngine

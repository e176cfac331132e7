/*
 * Turns note records into gate, pitch and velocity signals for the voices, and smooths the wheels
 * and pressure. RouteNote offers a record to the zones; a zone picks voices by its mode and calls
 * back into the assigner, which writes pitch at once but only marks a gate change.
 * RunNoteAssignerBlock then advances glide and writes the marked gates, so a gate shows in its
 * buffer with the next block. mKeyStamp holds the keys that are down and mSlotKey what each voice
 * slot plays; the two differ when more keys are held than can sound. InitNoteAssigner has to run
 * first, as zones reach the gates through their owner pointer.
 */
#include "engine/NoteAssigner.h"

#include "engine/PolyVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Norvane::Orrery {

// ---------------------------------------------------------------- zone

void CNoteZone::InitZone(CNoteAssigner* owner)
{
    mOwner = owner;
    // An empty zone takes no notes: RouteNote and the block loop both skip it until AppendVoice
    // adds a voice.
    mCount = 0;
    mRotor = 0;
    for (int i = 0; i < kVoices; ++i) {
        mList[i] = 0;
        mSlotKey[i] = 0;
        mGlidePitch[i] = 0.0f;
    }
    // A stamp of -1 means the key is not held. Any other value is its place in the order of
    // arrival.
    for (int32_t& s : mKeyStamp)
        s = -1;
    mHeld = mSounding = mStampCounter = 0;
    mMode = kRotate;
    mGlideMode = 0;
    mGlideRate = 1.0f;
    mLegato = 0;
}

// Removes every entry of the voice, duplicates included. After a removal i stays put, because the
// next entry has moved into its place. The three arrays shift together since they share one slot
// index.
void CNoteZone::RemoveVoiceFromZone(int32_t voice)
{
    for (int i = 0; i < mCount;) {
        if (mList[i] != voice) {
            ++i;
            continue;
        }
        for (int k = i; k + 1 < mCount; ++k) {
            mList[k] = mList[k + 1];
            mSlotKey[k] = mSlotKey[k + 1];
            mGlidePitch[k] = mGlidePitch[k + 1];
        }
        mCount = std::max(mCount - 1, 0);
        // Keeps the rotor on the same voice when an earlier slot goes: with voices 3, 5, 7 and the
        // rotor at 2, removing 3 moves it to 1, which is still voice 7.
        if (i < mRotor)
            mRotor = std::max(mRotor - 1, 0);
    }
}

// Returns 0 on success and 1 when the list is full, in which case nothing is changed.
int CNoteZone::AppendVoice(int32_t voice)
{
    if (mCount >= kVoices) {
        std::fputs("Couldn't affect voice. Not enough space\n", stdout);
        return 1;
    }
    mList[mCount++] = voice;
    return 0;
}

bool CNoteZone::VoiceFree(int32_t voice) const
{
    const CNoteAssigner& a = *mOwner;
    const BlockBuffer* gate = a.mGateOut[voice].signal.buffer;
    const float first = gate ? gate->s[0] : 0.0f;
    // The buffer lags behind the gate state until the next block, so both are tested. A voice
    // triggered since the last block still reads 0 in the buffer, but its changed state and level
    // 1 mark it as taken. A voice just released still reads 1 and is not free until the zeros have
    // been written. Sample 0 is used because a retrigger dip sits in sample 1.
    return first <= 0.1f && (a.mGateState[voice] == CNoteAssigner::kGateSteady || a.mGateLevel[voice] == 0);
}

// The caller has checked that key is within 0 to 127. The new key gets its stamp before any
// renumbering, so it is part of the sort and ends up newest. If keys with stamps 40, 100 and 128
// are held when the counter reaches 129, they become 0, 1 and 2 and the counter goes on from 3.
void CNoteZone::NextStamp(int32_t key)
{
    mKeyStamp[key] = mStampCounter++;
    if (mStampCounter <= 128)
        return;
    // Past 128 note-ons the held keys' stamps are renumbered 0, 1, 2, ... in
    // their order and the counter continues above the newest, so every later
    // key is newer than every held one and last-note priority still holds.
    int32_t order[128];
    int n = 0;
    for (int32_t k = 0; k < 128; ++k)
        if (mKeyStamp[k] >= 0)
            order[n++] = k;
    std::sort(order, order + n, [this](int32_t x, int32_t y) {
        return mKeyStamp[x] < mKeyStamp[y] || (mKeyStamp[x] == mKeyStamp[y] && x < y);
    });
    int32_t rank = -1, previous = -1;
    int32_t renumbered[128];
    for (int i = 0; i < n; ++i) {
        if (i == 0 || mKeyStamp[order[i]] != previous) {
            ++rank;
            previous = mKeyStamp[order[i]];
        }
        renumbered[i] = rank;
    }
    for (int i = 0; i < n; ++i)
        mKeyStamp[order[i]] = renumbered[i];
    mStampCounter = rank + 1;
}

// A released slot holds its key negated, so a voice that is fading out on key 60 stores -60 and
// does not count as playing 60.
bool CNoteZone::KeyPlayed(int32_t key) const
{
    for (int i = 0; i < mCount; ++i)
        if (mSlotKey[i] == key)
            return true;
    return false;
}

// Picks a held key that no slot plays: the highest in kHighNote, the newest in kFirstFree and
// kLastNote, the lowest otherwise. The fixed return values, 127 or 0, are reached only when no
// such key exists.
int32_t CNoteZone::ReplacementKey() const
{
    switch (mMode) {
    case kHighNote:
        for (int32_t k = 127; k >= 0; --k)
            if (mKeyStamp[k] != -1 && !KeyPlayed(k))
                return k;
        return 127;
    case kFirstFree:
    case kLastNote: {
        int32_t best = -1, bestStamp = -1;
        for (int32_t k = 0; k < 128; ++k) {
            if (mKeyStamp[k] == -1 || KeyPlayed(k))
                continue;
            if (mKeyStamp[k] > bestStamp) {
                bestStamp = mKeyStamp[k];
                best = k;
            }
        }
        return best >= 0 ? best : 0;
    }
    default:
        for (int32_t k = 0; k < 128; ++k)
            if (mKeyStamp[k] != -1 && !KeyPlayed(k))
                return k;
        return 0;
    }
}

void CNoteZone::ZoneNoteOn(int32_t key, int32_t velocity)
{
    // A key that already has a stamp is ignored, so a repeated note-on without a note-off neither
    // retriggers nor counts twice in mHeld.
    if (key < 0 || key > 127 || mKeyStamp[key] != -1 || mCount <= 0)
        return;
    ++mHeld;
    NextStamp(key);

    CNoteAssigner& a = *mOwner;
    switch (mMode) {
    case kRotate: {
        bool taken = false;
        for (int i = 0; i < mCount; ++i) {
            // The rotor steps before the test, so the search starts after the last voice used.
            // With 4 slots and the rotor at 1 it tries 2, 3, 0, 1.
            mRotor = mRotor + 1 >= mCount ? 0 : mRotor + 1;
            if (VoiceFree(mList[mRotor])) {
                mSlotKey[mRotor] = key;
                ++mSounding;
                taken = true;
                break;
            }
        }
        if (!taken) {
            // A full unsuccessful round brings the rotor back to where it began, so one more step
            // takes the voice after the last one used. mSounding stays as it is, which leaves
            // mHeld above it and makes ZoneNoteOff look for a replacement key.
            mRotor = mRotor + 1 >= mCount ? 0 : mRotor + 1;
            mSlotKey[mRotor] = key;
        }
        const int32_t v = mList[mRotor];
        a.TriggerVoice(v);
        a.SetVoicePitch(static_cast<float>(key), velocity, v);
        break;
    }
    case kFirstFree: {
        bool taken = false;
        // The search restarts at slot 0 for each note, so low slots are preferred. If none is
        // free, the last slot is taken over.
        mRotor = -1;
        for (int i = 0; i < mCount; ++i) {
            mRotor = std::min(mRotor + 1, mCount - 1);
            if (VoiceFree(mList[mRotor])) {
                mSlotKey[mRotor] = key;
                ++mSounding;
                taken = true;
                break;
            }
        }
        if (!taken) {
            mRotor = mCount - 1;
            mSlotKey[mRotor] = key;
        }
        const int32_t v = mList[mRotor];
        a.TriggerVoice(v);
        a.SetVoicePitch(static_cast<float>(key), velocity, v);
        break;
    }
    default: {
        // In these modes all voices of the zone play one key, so mSounding is at most 1, and first
        // means that nothing was sounding.
        const bool first = mSounding < 1;
        if (first)
            mSounding = 1;
        int32_t highest = mSlotKey[0];
        for (int i = 1; i < mCount; ++i)
            highest = std::max(highest, mSlotKey[i]);
        bool take = first;
        if (!first) {
            // A key that loses the comparison is not played but keeps its stamp and its count in
            // mHeld, so it can take over when the playing key is released.
            if (mMode == kLowNote)
                take = key < highest;
            else if (mMode == kHighNote)
                take = key > highest;
            else
                take = true;
        }
        if (take) {
            for (int i = 0; i < mCount; ++i) {
                const int32_t v = mList[i];
                mSlotKey[i] = key;
                // With mLegato set, an overlapping key changes the pitch without a new gate; only
                // the first key triggers the envelopes.
                if (mLegato == 0 || first)
                    a.TriggerVoice(v);
                a.SetVoicePitch(static_cast<float>(key), velocity, v);
                // In glide mode 2 the first key starts at its own pitch, so only overlapping keys
                // glide.
                if (mGlideMode == 2 && first)
                    mGlidePitch[i] = static_cast<float>(key);
            }
        }
        if (mMode == kLowNote || mMode == kHighNote)
            mRotor = 0;
        break;
    }
    }
}

void CNoteZone::ZoneNoteOff(int32_t key)
{
    CNoteAssigner& a = *mOwner;
    // Key -1 releases all voices of the zone and forgets all held keys.
    if (key == -1) {
        for (int i = 0; i < mCount; ++i)
            a.ReleaseVoiceGate(mList[i]);
        for (int32_t& s : mKeyStamp)
            s = -1;
        mStampCounter = mHeld = mSounding = 0;
        return;
    }
    if (key < 0 || key > 127 || mKeyStamp[key] == -1)
        return;
    const int32_t heldBefore = mHeld;
    // The stamp is cleared before ReplacementKey runs, so the released key cannot be chosen again.
    mKeyStamp[key] = -1;
    mHeld = std::max(mHeld - 1, 0);
    // Here every held key has a voice, so the gate closes.
    if (heldBefore <= mSounding) {
        mSounding = std::max(mSounding - 1, 0);
        for (int i = 0; i < mCount; ++i) {
            if (mSlotKey[i] != key)
                continue;
            a.ReleaseVoiceGate(mList[i]);
            // The negative value makes the glide code skip the slot, so the pitch stays put during
            // the release.
            mSlotKey[i] = -key;
        }
        return;
    }
    // More keys are held than sound: the released key's voices take a held
    // key that no voice plays, without a new gate.
    const int32_t replacement = ReplacementKey();
    for (int i = 0; i < mCount; ++i) {
        if (mSlotKey[i] != key)
            continue;
        // Velocity 0 leaves the velocity output at its earlier value.
        a.SetVoicePitch(static_cast<float>(replacement), 0, mList[i]);
        mSlotKey[i] = replacement;
    }
}

// ---------------------------------------------------------------- assigner

void CNoteAssigner::InitNoteAssigner(CPolyVoice* voices, BufferPool* pool)
{
    mPool = pool;
    mVoices = voices;
    for (int z = 0; z < kZones; ++z) {
        mZone[z].InitZone(this);
        mLowKey[z] = 0;
        mHighKey[z] = 127;
    }
    mPitchWheelOut = OutputPort{};
    mModWheelOut = OutputPort{};
    for (int v = 0; v < kVoices; ++v) {
        mPressureOut[v] = OutputPort{};
        mGateOut[v] = OutputPort{};
        mKeyPitchOut[v] = OutputPort{};
        mVelocityOut[v] = OutputPort{};
        mGateState[v] = mGateLevel[v] = 0;
        mPressureTarget[v] = mPressure[v] = 0.0f;
        mVoiceKey[v] = 0;
    }
    mPitchWheelTarget = mPitchWheel = 0.0f;
    mModWheelTarget = mModWheel = 0.0f;
    mLastTriggered = 0;
    if (voices)
        for (int v = 0; v < kVoices; ++v)
            for (CEnvelopeADSR& env : voices[v].mAdsr)
                env.SetGateSource(&mGateOut[v].signal);
}

// Both wheel outputs are shared, so voice is ignored for them; the other ids need a valid voice.
// Returns null without a pool, for an unknown id, or when no output can be acquired.
PortSignal* CNoteAssigner::AcquireNoteOutput(int32_t voice, int32_t id)
{
    if (!mPool)
        return nullptr;
    const bool perVoice = id == kOutKeyPitch || id == kOutGate || id == kOutVelocity || id == kOutPressure;
    if (perVoice && (voice < 0 || voice >= kVoices))
        return nullptr;
    OutputPort* port = nullptr;
    int32_t kind = kSourceSignal, ranged = 0;
    switch (id) {
    case kOutPitchWheel:
        port = &mPitchWheelOut;
        break;
    case kOutModWheel:
        port = &mModWheelOut;
        break;
    case kOutPressure:
        port = &mPressureOut[voice];
        ranged = 1;
        break;
    case kOutGate:
        port = &mGateOut[voice];
        break;
    case kOutKeyPitch:
        port = &mKeyPitchOut[voice];
        kind = kSourceControl;
        ranged = 2;
        break;
    case kOutVelocity:
        port = &mVelocityOut[voice];
        kind = kSourceControl;
        ranged = 1;
        break;
    default:
        return nullptr;
    }
    PortSignal* signal = AcquireOutput(*mPool, *port);
    if (!signal)
        return nullptr;
    signal->sourceKind = kind;
    signal->ranged = ranged;
    signal->low = signal->high = 0.0f;
    return signal;
}

void CNoteAssigner::ReleasePitchWheel()
{
    if (mPool)
        ReleaseOutput(*mPool, mPitchWheelOut);
}

// Only sample 0 is written. An octave is 0.25 and key 60 is 0, so key 72 gives 0.25. A velocity of
// 0 or less leaves the velocity output alone, which pitch-only updates from glide and key
// replacement rely on. mVoiceKey drops the fraction, so a glide at 60.7 is stored as 60.
void CNoteAssigner::SetVoicePitch(float pitch, int32_t velocity, int32_t voice)
{
    if (voice < 0 || voice >= kVoices)
        return;
    mVoiceKey[voice] = static_cast<int32_t>(pitch);
    if (BlockBuffer* b = mKeyPitchOut[voice].signal.buffer)
        b->s[0] = (pitch - 60.0f) * 0.25f * (1.0f / 12.0f);
    if (velocity > 0)
        if (BlockBuffer* b = mVelocityOut[voice].signal.buffer)
            b->s[0] = static_cast<float>(velocity) * (1.0f / 127.0f);
}

// Only marks the change; the samples are written by RunNoteAssignerBlock.
void CNoteAssigner::TriggerVoice(int32_t voice)
{
    if (voice < 0 || voice >= kVoices)
        return;
    mGateState[voice] = kGateChanged;
    mGateLevel[voice] = 1;
    mLastTriggered = voice;
}

void CNoteAssigner::ReleaseVoiceGate(int32_t voice)
{
    if (voice < 0 || voice >= kVoices)
        return;
    mGateState[voice] = kGateChanged;
    mGateLevel[voice] = 0;
}

// Zones with overlapping ranges each receive the note. Key -1 goes to every zone that has voices,
// whatever its range, and any value of on other than 1 counts as a release.
void CNoteAssigner::RouteNote(const NoteRecord& record)
{
    for (int z = 0; z < kZones; ++z) {
        CNoteZone& zone = mZone[z];
        if (zone.mCount <= 0)
            continue;
        if (record.key == -1) {
            zone.ZoneNoteOff(-1);
            continue;
        }
        if (record.key < mLowKey[z] || record.key > mHighKey[z])
            continue;
        if (record.on == 1)
            zone.ZoneNoteOn(record.key, record.velocity);
        else
            zone.ZoneNoteOff(record.key);
    }
}

namespace {

// One block of a smoothed control: a one-pole per sample toward the target,
// snapped to it once within 1e-4.
void SmoothBlock(float& current, float target, float coefficient, float* out)
{
    // Callers pass 0 to request the snap. Otherwise each sample closes a fixed share of the gap:
    // from 0 toward 1 with coefficient 0.25 the first samples are 0.25 and 0.4375.
    if (coefficient <= 0.0f) {
        current = target;
        std::fill_n(out, kBlock, target);
        return;
    }
    // The value is kept in a local: `out` might alias `current` as far as the
    // compiler knows, which would have it store and reload every sample.
    float value = current;
    for (int k = 0; k < kBlock; ++k) {
        value -= (value - target) * coefficient;
        // Keeps a decay toward zero from lingering in extremely small values, which many
        // processors handle slowly.
        if (value > -1e-37f && value < 1e-37f)
            value = 0.0f;
        out[k] = value;
    }
    current = value;
}

} // namespace

void CNoteAssigner::RunNoteAssignerBlock()
{
    if (BlockBuffer* b = mPitchWheelOut.signal.buffer; b && mPitchWheelOut.refCount > 0) {
        const float d = std::fabs(mPitchWheelTarget - mPitchWheel);
        // A gap above 0.5 uses the fast coefficient, a smaller one the slow, and below 1e-4 the
        // value snaps. The choice is made once per block.
        const float c = d > 0.5f ? kPitchWheelFast : (d >= 1e-4f ? kPitchWheelSlow : 0.0f);
        SmoothBlock(mPitchWheel, mPitchWheelTarget, c, b->s);
    }
    if (BlockBuffer* b = mModWheelOut.signal.buffer; b && mModWheelOut.refCount > 0) {
        const float d = std::fabs(mModWheelTarget - mModWheel);
        SmoothBlock(mModWheel, mModWheelTarget, d > 1e-4f ? kModWheelCoef : 0.0f, b->s);
    }
    for (int v = 0; v < kVoices; ++v) {
        BlockBuffer* b = mPressureOut[v].signal.buffer;
        if (!b || mPressureOut[v].refCount <= 0) {
            // With no reader both values drop to 0, so a link made later does not start from old
            // pressure.
            mPressureTarget[v] = mPressure[v] = 0.0f;
            continue;
        }
        const float d = std::fabs(mPressureTarget[v] - mPressure[v]);
        SmoothBlock(mPressure[v], mPressureTarget[v], d > 1e-4f ? kPressureCoef : 0.0f, b->s);
    }

    for (CNoteZone& zone : mZone) {
        if (zone.mCount <= 0)
            continue;
        const bool glide = zone.mGlideMode != 0;
        // A rate of exactly 1 also means no glide. The pitch is then sent only when a slot's key
        // differs from its last pitch.
        if (zone.mGlideRate == 1.0f || !glide) {
            for (int i = 0; i < zone.mCount; ++i) {
                const int32_t k = zone.mSlotKey[i];
                if (k > 0 && static_cast<float>(k) != zone.mGlidePitch[i]) {
                    zone.mGlidePitch[i] = static_cast<float>(k);
                    SetVoicePitch(static_cast<float>(k), -1, zone.mList[i]);
                }
            }
        } else {
            // The rate is in semitones per block, so 0.25 takes 8 blocks from 60 to 62. The min
            // and max below stop the pitch at the target instead of letting it overshoot.
            const float rate = std::fabs(zone.mGlideRate);
            for (int i = 0; i < zone.mCount; ++i) {
                const int32_t k = zone.mSlotKey[i];
                if (k <= 0)
                    continue;
                const float target = static_cast<float>(k);
                float& p = zone.mGlidePitch[i];
                if (p < target)
                    p = std::min(p + rate, target);
                else if (p > target)
                    p = std::max(p - rate, target);
            }
            for (int i = 0; i < zone.mCount; ++i)
                SetVoicePitch(zone.mGlidePitch[i], -1, zone.mList[i]);
        }
    }

    for (int v = 0; v < kVoices; ++v) {
        float* gate = mGateOut[v].signal.buffer ? mGateOut[v].signal.buffer->s : nullptr;
        // A change takes two blocks to settle: the first writes the new level, with a dip if
        // needed, the second writes it flat, and after that the buffer is left alone.
        switch (mGateState[v]) {
        case kGateChanged: {
            mGateState[v] = kGateWrittenOnce;
            if (!gate)
                break;
            if (mGateLevel[v] == 1) {
                // Already high: a one-sample dip retriggers the envelopes.
                const bool high = gate[0] == 1.0f;
                for (int k = 0; k < kBlock; ++k)
                    gate[k] = 1.0f;
                if (high)
                    gate[1] = 0.0f;
            } else {
                std::memset(gate, 0, sizeof(float) * kBlock);
            }
            break;
        }
        case kGateWrittenOnce:
            // This second write removes the dip. The buffer keeps its contents, so without it the
            // zero in sample 1 would come round again in every later block.
            mGateState[v] = kGateSteady;
            if (gate)
                for (int k = 0; k < kBlock; ++k)
                    gate[k] = static_cast<float>(mGateLevel[v]);
            break;
        default:
            break;
        }
    }
}

} // namespace Norvane::Orrery

// Notes: allocation without stealing, the four polyphony modes, release and free.
#include "CTyndalWorker.h"
#include "TyndalMath.h"
#include "TyndalPitch.h"
#include "TyndalRoutes.h"

#include <algorithm>
#include <cmath>

namespace Tyndal {

namespace {
using ActiveList = TyndalList<TyndalVoice, kVoiceSlotActive>;
using HeldList = TyndalList<TyndalVoice, kVoiceSlotHeld>;
using KeyList = TyndalList<TyndalVoice, kVoiceSlotKey>;
using PartialList = TyndalList<TyndalPartialVoice, 0>;
} // namespace

// The timbre's own setting wins: 0 defers to the overall block, and n above 0 stands for mode n -
// 1, so 3 gives mode 2. With no overall block the result is 0. NoteOn reuses the key's own voice
// in mode 1, passes one set of partial voices from key to key in modes 2 and 3, and starts a fresh
// voice in mode 0.
int CTyndalWorker::PolyphonyMode() const
{
    const int timbre = mTimbre.derived.polyphony;
    if (timbre != 0)
        return timbre - 1;
    return mOverall != nullptr ? mOverall->derived.polyphony : 0;
}

// A voice can be reused, or exchange partial voices, while its oscillator masks equal the timbre's
// and it is not stale. Null gives false, so NoteOn can pass mGroup.current unchecked.
bool CTyndalWorker::Compatible(const TyndalVoice* v) const
{
    return v != nullptr && !v->stale && v->oscillatorMasks[0] == mTimbre.oscillatorMasks[0] &&
           v->oscillatorMasks[1] == mTimbre.oscillatorMasks[1];
}

TyndalVoice* CTyndalWorker::NextHeld(TyndalVoice* v) const
{
    // The key pressed before it; after the oldest, the most recent. Each held
    // voice is visited at most once.
    TyndalVoice* candidate = HeldList::Next(v);
    // New voices go to the front of the held list, so Next leads to older keys and the wrap starts
    // again at the newest. A lone held voice would lead back to itself, which becomes null below.
    if (candidate == nullptr)
        candidate = mGroup.held.head;
    return candidate == v ? nullptr : candidate;
}

TyndalVoice* CTyndalWorker::AllocateVoice(int key, int velocity, bool mono, bool legato)
{
    TyndalVoice* v = mNotePool.Take();
    if (v == nullptr)
        return nullptr;
    v->keyState = TyndalVoice::kHeld;
    v->parity = mGroup.toggle;
    mGroup.toggle ^= 1;
    // The factor is about 1/127: velocity 127 becomes 1.0 and 64 about 0.504.
    v->velocity = static_cast<float>(velocity) * 0.007874016f;
    v->releaseVelocity = 0.0f;
    v->polyPressure = 0.0f;
    v->changeWord.store(0);
    v->note = key;
    v->velocityInt = velocity;
    v->timbre = &mTimbre;
    v->group = &mGroup;
    v->oscillatorMasks[0] = mTimbre.oscillatorMasks[0];
    v->oscillatorMasks[1] = mTimbre.oscillatorMasks[1];
    v->stale = false;
    v->mono = mono;
    v->legato = legato;
    v->midiSent = false;
    v->clock = 0;
    v->keyTarget = mOverall != nullptr ? KeyPitch(key, *mOverall, mTimbre) : kPitchA440;
    // StartPortamento leaves v->pitch at the start of the glide, or at the target when there is
    // none, and lastPitch takes that value; PortamentoTick then moves it along. A group without an
    // earlier pitch starts from the note's own target and so does not glide.
    StartPortamento(v, mGroup.hasLastPitch ? mGroup.lastPitch : v->keyTarget);
    mGroup.lastPitch = v->pitch;
    mGroup.hasLastPitch = true;
    mActiveVoices.PushFront(v);
    mGroup.all.PushFront(v);
    mGroup.held.PushFront(v);
    mGroup.keys[key].PushFront(v);
    StartRepeat(v);
    return v;
}

namespace {
constexpr float kShortestTime = 0.00065f;
// Where each envelope's values and routes begin: its delay, then attack,
// initial decay, final decay, peak and sustain.
constexpr int kVolumeValues = 14, kIndexValues = 21;
constexpr int kVolumeDestinations = 9, kIndexDestinations = 15;
} // namespace

// The index envelope's scaling entries begin at 3, so its final decay (which 3) reads
// envelopeScaling[5] and values[24]. An offset of exactly 0 keeps the derived time. Otherwise the
// sum is clamped to 0..1 before the curve is read: 0.9 with an offset of 0.3 is looked up at 1.
float CTyndalWorker::EnvelopeTime(const TyndalPartialVoice* pv, bool volume, int which, float derived) const
{
    // which: 1 attack, 2 initial decay, 3 final decay. The timbre's offset,
    // when set, moves the partial's value along the time curve.
    const float offset = mTimbre.derived.envelopeScaling[(volume ? 0 : 3) + which - 1];
    if (offset == 0.0f)
        return derived;
    float x = LoadValue(pv->record->values[(volume ? kVolumeValues : kIndexValues) + which]) + offset;
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return TimeCurveAt(x) + kShortestTime;
}

// Key 96 gives a factor of 1, and a positive adjust lengthens the decays below it: with 1/12, key
// 84 gives 2 and key 72 gives 4. A partial voice without a voice counts as key 60.
float CTyndalWorker::DecayKeyFactor(const TyndalPartialVoice* pv) const
{
    const float kd = pv->record->derived.volumeEnvelope.adjust;
    if (kd == 0.0f)
        return 1.0f;
    const int key = pv->voice != nullptr ? pv->voice->note : 60;
    return Exp2(static_cast<float>(96 - key) * kd);
}

// Reads the settings and routes as they stand at the call, so a second call on a sounding partial
// voice brings in later edits. The final decay is not set here; FinalDecayTime works it out at the
// moment of release.
void CTyndalWorker::ConfigureEnvelopes(TyndalPartialVoice* pv, bool volumeEnvelope, bool indexEnvelope)
{
    const TyndalPartial& p = *pv->record;
    const auto& d = p.derived;
    auto configure = [&](bool volume) {
        const TyndalEnvelopeDerived& e = volume ? d.volumeEnvelope : d.indexEnvelope;
        const int dest = volume ? kVolumeDestinations : kIndexDestinations;
        TyndalEnvelopeSettings s;
        s.delay = Routed(pv, dest, e.delay, 30.0f, 30.0f, false);
        s.attack = std::max(kShortestTime, Routed(pv, dest + 1, EnvelopeTime(pv, volume, 1, e.attack), 30.0f, 30.0f, false));
        float initialDecay = EnvelopeTime(pv, volume, 2, e.initialDecay);
        // The key factor can multiply a long decay many times over, so the product is capped at 60
        // before the routes act on it.
        if (volume)
            initialDecay = std::min(initialDecay * DecayKeyFactor(pv), 60.0f);
        s.initialDecay = std::max(kShortestTime, Routed(pv, dest + 2, initialDecay, 30.0f, 60.0f, false));
        // The oscillators of a chorused partial share one level: with four of them chorusGain is
        // 0.25, and a peak of 0.8 becomes 0.2. The index envelope is a depth and is not divided.
        const float gain = volume ? pv->chorusGain : 1.0f;
        s.peak = Routed(pv, dest + 4, e.peak * gain, 1.0f, 1.0f, false);
        s.sustain = Routed(pv, dest + 5, e.sustain * gain, 1.0f, 1.0f, false);
        s.exponential = e.decayShapeZero;
        s.minimumLevel = volume ? 0.16f : 0.02f;
        (volume ? pv->volumeEnvelope : pv->indexEnvelope).Configure(s, mRate.rate, mRate.samplesPerMs);
    };
    if (volumeEnvelope)
        configure(true);
    if (indexEnvelope)
        configure(false);
}

// Uses destination offset 3, the one ConfigureEnvelopes leaves out, and applies the key factor and
// cap to the volume envelope just as the initial decay does. A forced release affects the volume
// envelope alone.
float CTyndalWorker::FinalDecayTime(const TyndalPartialVoice* pv, bool volume, bool forced) const
{
    const TyndalEnvelopeDerived& e = volume ? pv->record->derived.volumeEnvelope : pv->record->derived.indexEnvelope;
    float time = EnvelopeTime(pv, volume, 3, e.finalDecay);
    if (volume)
        time = std::min(time * DecayKeyFactor(pv), 60.0f);
    time = std::max(kShortestTime, Routed(pv, (volume ? kVolumeDestinations : kIndexDestinations) + 3, time, 30.0f,
                                          60.0f, false));
    return ReleaseTime(time, forced && volume);
}

// Serves both first starts and restarts. The envelopes are configured before they start, so they
// run with the settings of this moment.
void CTyndalWorker::StartPartialVoice(TyndalPartialVoice* pv)
{
    ConfigureEnvelopes(pv, true, true);
    pv->volumeEnvelope.Start();
    pv->indexEnvelope.Start();
    ++pv->starts;
    StartPartialSound(pv);
}

void CTyndalWorker::CreatePartialVoices(TyndalVoice* v)
{
    const bool timbreChorus = mTimbre.derived.chorusOffset != 0.0f;
    for (int k = 0; k < kPartials; ++k) {
        TyndalPartial& p = mTimbre.partials[k];
        // Values 18 and 19 are the volume envelope's peak and sustain (14 + 4 and 14 + 5). A
        // partial with both at 0, or with values[0] at 0, takes no record from the pool.
        const bool canSound = LoadValue(p.values[0]) > 0.0f &&
                              (LoadValue(p.values[18]) > 0.0f || LoadValue(p.values[19]) > 0.0f);
        if (!canSound)
            continue;
        TyndalPartialVoice* pv = mPartialVoicePool.Take();
        if (pv == nullptr)
            continue; // the pool is spent: this partial stays silent for the note
        pv->voice = v;
        pv->partial = k;
        pv->record = &p;
        pv->starts = 0;
        pv->restartAt = INT32_MAX;
        // A route to the chorus destination detunes a second oscillator even
        // from a chorus offset of 0.
        const bool partialChorus = p.derived.chorusOffset != 0.0f ||
                                   (mRoutingSets.current != nullptr && mRoutingSets.current->hasRoute[k][kDestChorus]);
        // Each chorus doubles the count: neither gives 1, one of them 2, both 4, with a chorusGain
        // of 1, 0.5 or 0.25.
        pv->oscillators = (timbreChorus ? 2 : 1) * (partialChorus ? 2 : 1);
        pv->chorusGain = 1.0f / static_cast<float>(pv->oscillators);
        v->partials.PushBack(pv);
        StartPartialVoice(pv);
    }
}

void CTyndalWorker::MovePartialVoices(TyndalVoice* from, TyndalVoice* to, bool retrigger)
{
    // Moving heads to the tail of the same list would loop for ever, so a voice handed to itself
    // is reattacked in place.
    if (from == to) {
        ReattackPartialVoices(from, retrigger);
        return;
    }
    for (PartialList* list : {&from->partials, &from->finished}) {
        while (list->head != nullptr) {
            TyndalPartialVoice* pv = list->head;
            list->Remove(pv);
            pv->voice = to;
            pv->restartAt = INT32_MAX; // scheduled on the other voice's clock
            to->partials.PushBack(pv);
            // Partial voices from the finished list have gone silent and start over even without a
            // retrigger. The others keep their place in their envelopes, which is what makes a
            // legato change smooth.
            if (retrigger || list == &from->finished)
                StartPartialVoice(pv);
        }
    }
}

// Brings back the partial voices of a voice that is struck again. A soft reattack leaves attack,
// decay and sustain alone and lifts releasing envelopes from the level they have reached; a hard
// one damps whatever is sounding and starts it again.
void CTyndalWorker::ReattackPartialVoices(TyndalVoice* v, bool hard)
{
    // Silent partial voices start again at once.
    while (v->finished.head != nullptr) {
        TyndalPartialVoice* pv = v->finished.head;
        v->finished.Remove(pv);
        v->partials.PushBack(pv);
        pv->restartAt = INT32_MAX;
        StartPartialVoice(pv);
    }
    // At 48 samples per millisecond this is 240 samples ahead on the voice's own clock.
    const int32_t soon = v->clock + 5 * mRate.samplesPerMs;
    for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv)) {
        TyndalEnvelope& env = pv->volumeEnvelope;
        // Nothing is audible in these states, so the start can be immediate, without damping. A
        // restart scheduled earlier is cancelled, or it would strike a second time.
        if (env.stage == TyndalEnvelope::kDelay || env.stage == TyndalEnvelope::kDone || env.value <= 0.0f) {
            pv->restartAt = INT32_MAX;
            StartPartialVoice(pv);
            continue;
        }
        const bool releasing = env.stage == TyndalEnvelope::kFinalDecay;
        if (!releasing && !hard)
            continue; // attack, decay and sustain run on
        // The envelopes' settings as they are now, then back up from the level reached.
        ConfigureEnvelopes(pv, true, true);
        if (hard || env.attackTime < 0.1f) {
            // A short attack from a level would click: damp, and start again 5 ms later.
            env.QuickDamp();
            pv->indexEnvelope.QuickDamp();
            ScheduleRestart(v, pv, soon, TyndalPartialVoice::kRestartFull);
        } else if (env.delaySamples <= 0) {
            env.AttackFromCurrent();
            pv->indexEnvelope.AttackFromCurrent();
        } else {
            // The release runs on for the delay, then the attack starts from there.
            ScheduleRestart(v, pv, v->clock + env.delaySamples, TyndalPartialVoice::kRestartAttack);
        }
    }
}

namespace {
constexpr int kDestinationSustain = 31;

// The timbre-wide routes to the Sustain destination, from the modulator records.
int SustainRoutes(const TyndalTimbre& t, TyndalRoute* routes)
{
    int n = 0;
    for (const TyndalModulator& m : t.modulators) {
        // Selectors are stored as 64ths: 31/64 = 0.484375 reads back as destination 31. Sources
        // count from 1 in the record and from 0 in the route, and values outside 1 to
        // kRouteSources are passed over.
        const int source = static_cast<int>(std::lround(LoadValue(m.source) * 64.0f));
        const int destination = static_cast<int>(std::lround(LoadValue(m.destination) * 64.0f));
        if (destination != kDestinationSustain || source < 1 || source > kRouteSources)
            continue;
        // A timbre-wide route takes the first partial amount that is set.
        const float* amount = &m.amounts[0];
        for (const float& a : m.amounts) {
            // An amount of 0.5 counts as unset; when none is set, the first is used. The route
            // keeps a pointer to the amount, so it must not outlive the timbre record.
            if (LoadValue(a) != 0.5f) {
                amount = &a;
                break;
            }
        }
        routes[n].source = source - 1;
        routes[n].curve = static_cast<int>(std::lround(LoadValue(m.curve) * 2.0f));
        routes[n].style = static_cast<int>(std::lround(LoadValue(m.style) * 2.0f));
        routes[n].amount = amount;
        ++n;
    }
    return n;
}
} // namespace

int CTyndalWorker::SustainRouteList(TyndalRoute* routes) const
{
    // The installed routing set holds the built Sustain routes; before the
    // first one arrives they are read from the modulator records.
    if (mRoutingSets.current != nullptr)
        return RoutingSet::Routes(mRoutingSets.current->global[kDestSustain], routes);
    return SustainRoutes(mTimbre, routes);
}

bool CTyndalWorker::SustainRouted(int source) const
{
    TyndalRoute routes[kModulators];
    const int n = SustainRouteList(routes);
    for (int i = 0; i < n; ++i)
        if (routes[i].source == source)
            return true;
    return false;
}

// Forgets a note-off that waits for sustain to end. NoteOn calls it, or the old note-off would
// later release the newly struck key. The others keep their order: 60, 64, 67 without 64 becomes
// 60, 67.
void CTyndalWorker::RemoveDeferred(int key)
{
    if (!mDeferred[key])
        return;
    mDeferred[key] = false;
    int w = 0;
    for (int r = 0; r < mDeferredCount; ++r)
        if (mDeferredKeys[r] != key)
            mDeferredKeys[w++] = mDeferredKeys[r];
    mDeferredCount = w;
}

void CTyndalWorker::UpdateSustain()
{
    TyndalRoute routes[kModulators];
    const int n = SustainRouteList(routes);
    bool on = false;
    if (n > 0) {
        TyndalRouteSources sources;
        for (int s = kSourceBend; s < kRouteSources; ++s)
            sources.values[s] = mSources[s];
        on = EvaluateRoutes(routes, n, sources, 0.0f, 1.0f, 1.0f, false) >= 0.5f;
    }
    const bool wasOn = mSustain;
    // The new state is stored before the replay below because NoteOff defers while mSustain is
    // true. The replay runs on the change from on to off.
    mSustain = on;
    if (!wasOn || on)
        return;
    // Sustain ended: the deferred note-offs in order, the current mono voice's key last.
    int keys[128];
    // The mDeferred flags keep a key from entering the list twice, so 128 entries are enough.
    int velocities[128];
    const int count = mDeferredCount;
    for (int i = 0; i < count; ++i) {
        keys[i] = mDeferredKeys[i];
        velocities[i] = mDeferredVelocity[keys[i]];
        mDeferred[keys[i]] = false;
    }
    mDeferredCount = 0;
    const TyndalVoice* current = mGroup.current;
    // With 60, 64 and 67 held in a mono mode and 67 sounding, 60 and 64 are freed first and 67
    // then gets its release. Were 67 replayed first, it would hand its partial voices to 64, and
    // the release would sound at the wrong pitch.
    const int last = current != nullptr && current->mono && current->keyState == TyndalVoice::kHeld ? current->note : -1;
    for (int i = 0; i < count; ++i)
        if (keys[i] != last)
            NoteOff(keys[i], velocities[i]);
    for (int i = 0; i < count; ++i)
        if (keys[i] == last)
            NoteOff(keys[i], velocities[i]);
}

// Deals with the key's own held voices first, then restrikes a voice, hands the current mono
// voice's partial voices to a new one, or starts a fresh voice. Velocity 0 is ignored here, not
// taken as a note-off.
void CTyndalWorker::NoteOn(int key, int velocity)
{
    if (key < 0 || key > 127 || velocity <= 0)
        return;
    RemoveDeferred(key);
    if (mOverall == nullptr || mOverall->derived.gain == 0.0f || mTimbre.derived.gain == 0.0f)
        return;
    // Tested before any sounding voice is touched, so a note refused for lack of records does not
    // cut off another.
    if (mNotePool.freeCount() == 0)
        return;
    const int mode = PolyphonyMode();
    const float v127 = static_cast<float>(velocity) * 0.007874016f;

    // Held voices of this key.
    for (TyndalVoice* v = mGroup.keys[key].head; v != nullptr;) {
        // Read before v is handled, because FreeVoice unlinks v from this list.
        TyndalVoice* next = KeyList::Next(v);
        if (v->keyState == TyndalVoice::kHeld) {
            if (v->mono && v != mGroup.current) {
                FreeVoice(v);
            } else if (mGroup.arpRunning) {
                // The key already plays in the arpeggio: every held key is due again.
                ++mGroup.arpStep;
                return;
            } else if (!(mode == 3 && Compatible(v)) && !(mode == 2 && v == mGroup.current && Compatible(v))) {
                // The released voice stays in the key's list, so mode 1 still finds it below and
                // can bring it back.
                ReleaseVoice(v, false);
            }
        }
        v = next;
    }

    // Refreshes a reused voice. Change bits are raised where a value differs, and or-ed in so that
    // bits still waiting are kept. PushFront does nothing if the voice is already held.
    auto restrike = [&](TyndalVoice* v) {
        if (v->velocity != v127) {
            v->velocity = v127;
            v->changeWord.fetch_or(kVoiceVelocityChanged);
        }
        if (v->releaseVelocity != 0.0f) {
            v->releaseVelocity = 0.0f;
            v->changeWord.fetch_or(kVoiceReleaseChanged);
        }
        v->velocityInt = velocity;
        v->keyState = TyndalVoice::kHeld;
        mGroup.held.PushFront(v);
        mGroup.toggle ^= 1;
        mDisplayedVoice = v;
    };

    if (mode == 1) {
        // The newest voice of the key, held or releasing. One that is no longer compatible is left
        // to itself and a new voice is allocated below.
        TyndalVoice* v = mGroup.keys[key].head;
        if (v != nullptr && Compatible(v)) {
            restrike(v);
            MovePartialVoices(v, v, false);
            mGroup.current = v;
            return;
        }
    } else if (mode >= 2 && Compatible(mGroup.current)) {
        TyndalVoice* t = mGroup.current;
        if (t->note == key) {
            if (mode == 2 || t->keyState == TyndalVoice::kReleased) {
                restrike(t);
                // Mode 2 restarts hard; a released legato key comes back softly.
                ReattackPartialVoices(t, mode == 2);
            }
            // A legato key that is struck again while still held changes nothing.
            return;
        }
        TyndalVoice* u = AllocateVoice(key, velocity, true, mode == 3);
        if (u == nullptr)
            return;
        if (mTimbre.derived.arpeggiate) {
            // Read before ArpeggioNoteOn, since the question is whether the arpeggio was already
            // running when this key came.
            const bool joined = mGroup.arpRunning;
            ArpeggioNoteOn(u);
            if (joined)
                return; // it waits, silent, for its step
        }
        if (mode == 3) {
            SendNoteOff(t);
            // A legato key runs on with the envelopes as they are, in the
            // repeat's rhythm; what was releasing comes back softly.
            if (t->repeating && u->repeating)
                u->repeatClock.phase = t->repeatClock.phase;
            MovePartialVoices(t, u, false);
            for (TyndalPartialVoice* pv = u->partials.head; pv != nullptr; pv = PartialList::Next(pv))
                if (pv->volumeEnvelope.stage == TyndalEnvelope::kFinalDecay) {
                    pv->volumeEnvelope.AttackFromCurrent();
                    pv->indexEnvelope.AttackFromCurrent();
                }
            // Comes after the move, because it walks the partial voices that u now owns.
            HandOverTargets(u);
        } else {
            // Each moved partial voice starts from the beginning. Its voice pointer is already u,
            // so the key scaling of its decays follows the new note.
            MovePartialVoices(t, u, true);
        }
        if (mGroup.arpMono == t)
            mGroup.arpMono = u;
        // A held t stays as a record without partial voices, so that NoteOff can return to its
        // key. A released t has nothing left to sound or return to.
        if (t->keyState == TyndalVoice::kReleased)
            FreeVoice(t);
        mGroup.current = u;
        mDisplayedVoice = u;
        if (mode == 3 && mTimbre.derived.arpeggiate)
            SendArpeggioNoteOn(u);
        return;
    }

    // Reached in mode 0, in mode 1 when the key has no reusable voice, and in modes 2 and 3 when
    // there is no compatible current voice.
    TyndalVoice* v = AllocateVoice(key, velocity, mode >= 2, mode == 3);
    if (v == nullptr)
        return;
    CreatePartialVoices(v);
    mGroup.current = v;
    mDisplayedVoice = v;
    if (mTimbre.derived.arpeggiate)
        ArpeggioNoteOn(v);
}

void CTyndalWorker::NoteOff(int key, int velocity)
{
    if (key < 0 || key > 127)
        return;
    if (mSustain) {
        if (!mDeferred[key]) {
            mDeferred[key] = true;
            mDeferredKeys[mDeferredCount++] = key;
        }
        // A repeated note-off under sustain keeps its first place in the order but takes the
        // latest velocity.
        mDeferredVelocity[key] = velocity;
        return;
    }
    // Releasing voices stay in the key's list, so the search skips them and takes the newest one
    // still held.
    TyndalVoice* v = mGroup.keys[key].head;
    while (v != nullptr && v->keyState != TyndalVoice::kHeld)
        v = KeyList::Next(v);
    if (v == nullptr)
        return;
    if (v->mono && v != mGroup.current) {
        // A mono voice that lent its partial voices away stops at once.
        FreeVoice(v);
        return;
    }
    if (v->mono) {
        TyndalVoice* other = NextHeld(v);
        if (other != nullptr && Compatible(other)) {
            if (other->legato && v->repeating && other->repeating)
                other->repeatClock.phase = v->repeatClock.phase;
            // With 60 and then 64 held, letting go of 64 brings the sound back to 60 without a
            // retrigger, in mode 2 as well. The move must precede FreeVoice, which would return
            // the partial voices to the pool.
            MovePartialVoices(v, other, false);
            HandOverTargets(other);
            if (mGroup.arpMono == v)
                mGroup.arpMono = other;
            mGroup.current = other;
            mDisplayedVoice = other;
            FreeVoice(v);
            if (mTimbre.derived.arpeggiate)
                SendArpeggioNoteOn(other);
            return;
        }
    }
    const float release = static_cast<float>(velocity) * 0.007874016f;
    if (v->releaseVelocity != release) {
        v->releaseVelocity = release;
        v->changeWord.fetch_or(kVoiceReleaseChanged);
    }
    if (v->polyPressure != 0.0f) {
        v->polyPressure = 0.0f;
        v->changeWord.fetch_or(kVoicePressureChanged);
    }
    // SendNoteOff sends velocityInt, so a note-off sent from here on carries the release velocity.
    v->velocityInt = velocity;
    ReleaseVoice(v, false);
}

// Starts the release and leaves the record in the active, group and key lists; giving it back to
// the pool is FreeVoice's work.
void CTyndalWorker::ReleaseVoice(TyndalVoice* v, bool forced)
{
    if (v == nullptr)
        return;
    // NextHeld follows v's links in the held list, so it must run before Remove clears them.
    if (v == mGroup.current)
        mGroup.current = NextHeld(v);
    v->keyState = TyndalVoice::kReleased;
    mGroup.held.Remove(v);
    SendNoteOff(v);
    // Pending restarts are cancelled, or one would bring the sound back during the release.
    v->restartDue = INT32_MAX;
    for (PartialList* list : {&v->partials, &v->finished})
        for (TyndalPartialVoice* pv = list->head; pv != nullptr; pv = PartialList::Next(pv))
            pv->restartAt = INT32_MAX;
    if (mGroup.held.count == 0)
        StopArpeggio();
    for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr;) {
        TyndalPartialVoice* next = PartialList::Next(pv);
        const bool silent = pv->volumeEnvelope.Release(FinalDecayTime(pv, true, forced));
        pv->indexEnvelope.Release(FinalDecayTime(pv, false, false));
        // Partial voices reported silent go to the finished list, where a later restrike looks for
        // them.
        if (silent) {
            v->partials.Remove(pv);
            v->finished.PushBack(pv);
        }
        pv = next;
    }
}

// Takes the voice out of the group's pointers and lists, returns its partial voices, then gives
// back the record. The order matters: the note-off and the key list need v->note, and NextHeld
// needs the held links, before they are cleared.
void CTyndalWorker::FreeVoice(TyndalVoice* v)
{
    if (v == nullptr)
        return;
    if (mDisplayedVoice == v)
        mDisplayedVoice = nullptr;
    if (v == mGroup.arpCurrent)
        mGroup.arpCurrent = nullptr;
    if (v == mGroup.arpMono)
        mGroup.arpMono = nullptr;
    SendNoteOff(v);
    if (v == mGroup.current)
        mGroup.current = NextHeld(v);
    if (v == mGroup.current)
        mGroup.current = nullptr;
    mGroup.held.Remove(v);
    mGroup.all.Remove(v);
    if (v->note >= 0 && v->note < 128)
        mGroup.keys[v->note].Remove(v);
    mActiveVoices.Remove(v);
    for (PartialList* list : {&v->partials, &v->finished}) {
        while (list->head != nullptr) {
            TyndalPartialVoice* pv = list->head;
            list->Remove(pv);
            pv->voice = nullptr;
            mPartialVoicePool.Give(pv);
        }
    }
    v->keyState = TyndalVoice::kReleased;
    v->timbre = nullptr;
    v->group = nullptr;
    v->note = -1;
    mNotePool.Give(v);
}

// Refits partial voices to the voice that now owns them. All three change bits are raised, because
// velocity, release velocity and pressure belong to the voice and the moved targets come from
// another one.
void CTyndalWorker::HandOverTargets(TyndalVoice* to)
{
    to->changeWord.fetch_or(kVoiceVelocityChanged | kVoiceReleaseChanged | kVoicePressureChanged);
    for (PartialList* list : {&to->partials, &to->finished})
        for (TyndalPartialVoice* pv = list->head; pv != nullptr; pv = PartialList::Next(pv)) {
            pv->keyFactor = WindowFactor(to->note, pv->record->derived.keyboard);
            // Level and depth move smoothly; the key's pitch is taken at once.
            PartialTargets(pv, false, 0x80 | 0x100);
            PartialTargets(pv, true, 0x200);
        }
}

// Sets v->pitch to the target first, so each early return leaves the note at its own pitch with no
// glide running. Routes to the rate can change the time, using this voice's velocity.
void CTyndalWorker::StartPortamento(TyndalVoice* v, float from)
{
    TyndalGlide& g = v->portamento;
    g.active = false;
    g.countdown = kNever;
    v->pitch = v->keyTarget;
    const auto& d = mTimbre.derived;
    if (d.portamentoMode == 0 || from == v->keyTarget)
        return;
    float seconds = d.portamentoTime;
    if (mRoutingSets.current != nullptr && mRoutingSets.current->global[kDestPortRate].count > 0) {
        TyndalRoute routes[kModulators];
        const int n = RoutingSet::Routes(mRoutingSets.current->global[kDestPortRate], routes);
        TyndalRouteSources sources;
        for (int s = kSourceBend; s < kRouteSources; ++s)
            sources.values[s] = mSources[s];
        sources.voice = true;
        sources.values[kSourceVelocity] = v->velocity;
        seconds = EvaluateRoutes(routes, n, sources, seconds, 30.0f, 30.0f, false);
    }
    const TyndalPortamentoTick tick = Tyndal::PortamentoTick(seconds);
    if (tick.milliseconds == 0)
        return;
    g.tick = tick.milliseconds * mRate.samplesPerMs;
    g.mode = d.portamentoMode == 1 ? 0 : 1;
    g.pole = tick.pole;
    g.current = from;
    v->pitch = from;
    // The second argument is a signed fraction of the distance: 12 up with a factor of 0.01 gives
    // 0.12, and 12 down gives -0.12.
    g.Start(v->keyTarget, (v->keyTarget - from) * tick.linearFactor);
}

void CTyndalWorker::PortamentoTick(TyndalVoice* v)
{
    v->portamento.Event();
    v->pitch = v->portamento.current;
    // Only the displayed voice moves lastPitch, so the next note glides from where that voice is
    // now, even in mid-glide.
    if (v == mDisplayedVoice)
        mGroup.lastPitch = v->pitch;
    for (TyndalPartialVoice* pv = v->partials.head; pv != nullptr; pv = PartialList::Next(pv))
        RefreshPitchTarget(pv);
}

void CTyndalWorker::SendArpeggioNoteOn(TyndalVoice* v)
{
    if (v == nullptr || v->midiSent || mOverall == nullptr || !mOverall->derived.arpeggioMidiSend ||
        !mTimbre.derived.arpeggiate)
        return;
    // At most one arpeggio note is on at the host: the previous one is ended before the new one is
    // sent.
    if (mGroup.midiVoice != nullptr && mGroup.midiVoice != v)
        SendNoteOff(mGroup.midiVoice);
    QueueMidiOut(0x90, static_cast<uint8_t>(v->note & 127), static_cast<uint8_t>(v->velocityInt & 127));
    v->midiSent = true;
    mGroup.midiVoice = v;
}

// midiSent makes this safe to repeat: a second call for the same note sends nothing, so
// ReleaseVoice and FreeVoice can both call it.
void CTyndalWorker::SendNoteOff(TyndalVoice* v)
{
    // Sent whatever the switch says now, so that no note hangs in the host.
    if (v == nullptr || !v->midiSent)
        return;
    QueueMidiOut(0x80, static_cast<uint8_t>(v->note & 127), static_cast<uint8_t>(v->velocityInt & 127));
    v->midiSent = false;
    if (mGroup.midiVoice == v)
        mGroup.midiVoice = nullptr;
}

} // namespace Tyndal

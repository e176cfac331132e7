// Note words into the program's note list, and note entries into voices.

#include "KernelBase.h"

namespace Norvane {

using namespace ProgramStateBits;

namespace {
constexpr uint32_t NoteMessageRoom = 0x490003;
bool SimpleMode(uint32_t mode)
{
    return mode >= 2 && mode <= 6;
}
} // namespace

// Turns one note word into a change of the note list of program slot 0; voices are touched later,
// when UpdateNoteVoices walks the entries marked changed. Keys above 127, an empty slot 0 and
// voice modes above 6 return 0, so an ignored note is not an error.
int32_t KernelBase::HandleNote(uint32_t word, int32_t)
{
    const uint32_t key = MessageData1(word);
    const uint32_t velocity = MessageData2(word);
    if (key > 127 || !mPrograms[0])
        return 0;
    // A note-on with velocity 0 counts as a release, as MIDI defines it. Whatever is not a note-on
    // takes the release path below.
    const bool noteOn = MidiStatusKind(word) == 9 && velocity > 0;
    const bool marker = MessageCode(word) == 101;
    NoteList& list = mPrograms[0]->notes;

    if (noteOn) {
        // The phase moves only when the first key goes down or the last one comes up. From phase
        // 0, a press gives 1 and its release 4; from phase 2, a press gives 3 and its release 2.
        // The count has to be tested before it is changed.
        if (list.heldNotes == 0)
            list.phase = list.phase == 2 ? 3 : 1;
        // The count stops at 255 instead of wrapping to 0, which would make the next press look
        // like the first key down.
        if (list.heldNotes < 255)
            ++list.heldNotes;
    } else if (list.heldNotes > 0) {
        if (list.heldNotes == 1)
            list.phase = list.phase == 1 ? 4 : 2;
        --list.heldNotes;
    }

    const ProgramSettings settings = ReadProgramSettings(0);
    const uint32_t mode = settings.voiceMode;
    if (mode > 6)
        return 0;
    // Modes 2 to 5 keep one sounding note; modes 0, 1 and 6 fall through to the polyphonic
    // handler. Velocity is cut to 7 bits because AppendNoteMessage places it in the top byte of a
    // message word.
    if (mode >= 2 && mode <= 5)
        return HandleNoteMono(mode, list, noteOn, key, velocity & 0x7F, marker);
    return HandleNotePoly(mode, list, settings, noteOn, key, velocity & 0x7F, marker);
}

// Keeps the held keys in the list but marks only the entry with priority as changed, so
// UpdateNoteVoices sees just the note that should sound. Modes 2 and 3 sort by key, mode 4 keeps
// order of arrival, and mode 5 overwrites a single entry.
int32_t KernelBase::HandleNoteMono(uint32_t mode, NoteList& list, bool noteOn, uint32_t key, uint32_t velocity,
                                   bool marker)
{
    // The priority entry: mode 3 the highest key (B), mode 2 the lowest (A),
    // mode 4 the newest (B), mode 5 the single entry (A).
    auto priority = [&]() { return mode == 2 || mode == 5 ? list.First() : list.Last(); };

    if (mode == 5) {
        // Mode 5 ignores releases, so its entry stays in the list and the next note-on simply
        // overwrites it.
        if (!noteOn)
            return 0;
        uint8_t index = list.First();
        if (index == kNoIndex) {
            index = list.TakeNewest();
            if (index == kNoIndex)
                return 0;
            list.Entry(index).first = true;
        }
        NoteEntry& e = list.Entry(index);
        e.key = static_cast<uint8_t>(key);
        e.velocity = static_cast<uint8_t>(velocity);
        e.state = kNoteOn;
        e.changed = true;
        e.marker = marker;
        e.count = 1;
        return 0;
    }

    if (noteOn) {
        // With a full list, a note that could not win is dropped: below the lowest key in mode 3,
        // above the highest in mode 2. Otherwise the entry furthest from priority makes room,
        // which is the last in mode 2 and the first in modes 3 and 4.
        if (list.Count() >= NoteList::kEntries) {
            if (mode == 3 && key < list.Entry(list.First()).key)
                return 0;
            if (mode == 2 && key > list.Entry(list.Last()).key)
                return 0;
            list.Release(mode == 2 ? list.Last() : list.First());
        }
        const uint8_t only = list.First();
        // A lone released entry is one whose key is up but which was left in the list, since
        // UpdateNoteVoices does not remove released entries in modes 2 to 5. It is reused here so
        // that the dead key does not compete for priority with the new one.
        if (list.Count() == 1 && list.Entry(only).state == kNoteReleased) {
            NoteEntry& e = list.Entry(only);
            e.key = static_cast<uint8_t>(key);
            e.velocity = static_cast<uint8_t>(velocity);
            e.state = kNoteOn;
            e.changed = true;
            e.marker = marker;
            e.count = 1;
            return 0;
        }
        const bool wasEmpty = list.Count() == 0;
        // Read before the insertion, which can change the entry at either end of the list.
        const uint8_t previousPriority = priority();
        const uint8_t index = mode == 4 ? list.TakeNewest() : list.InsertSorted(key);
        if (index == kNoIndex)
            return 0;
        NoteEntry& e = list.Entry(index);
        e.key = static_cast<uint8_t>(key);
        e.velocity = static_cast<uint8_t>(velocity);
        e.state = kNoteOn;
        e.marker = marker;
        e.count = 1;
        if (wasEmpty) {
            e.changed = true;
            e.first = true;
        } else if (priority() == index) {
            // In mode 3 with key 60 held, key 64 sorts last and takes priority, so it is marked
            // and 60 is unmarked. Key 55 would sort first, and neither branch would mark it; it
            // just waits in the list.
            e.changed = true;
            // The entry that loses priority waits, unmarked, for its key to come back.
            if (previousPriority != kNoIndex && previousPriority != index)
                list.Entry(previousPriority).changed = false;
        }
        return 0;
    }

    const uint8_t index = list.Find(key);
    if (index == kNoIndex)
        return 0;
    if (list.Count() == 1) {
        NoteEntry& e = list.Entry(index);
        // UpdateNoteVoices clears both flags when it handles an entry, so finding both still set
        // means that the note was pressed and released between two passes. It is removed without
        // any message.
        if (e.first && e.changed) {
            list.Release(index);
        } else {
            e.state = kNoteReleased;
            e.changed = true;
        }
        return 0;
    }
    // Priority has to be checked before the entry is removed, because afterwards another entry
    // stands at that end.
    const bool wasPriority = priority() == index;
    list.Release(index);
    if (wasPriority) {
        // More than one entry was listed, so a successor exists. In mode 3 with 60 and 64 held,
        // releasing 64 marks 60 for hand-over, and UpdateNoteVoices then posts message 99 for it.
        // Releasing 60 instead changes nothing audible and marks nothing.
        NoteEntry& next = list.Entry(priority());
        next.changed = true;
        next.state = kNoteHandOver;
    }
    return 0;
}

// Gives each note its own entry, up to the program's polyphony limit. Mode 0 allows several
// entries with the same key, while modes 1 and 6 fold a repeated key into the entry it already has
// and count the presses.
int32_t KernelBase::HandleNotePoly(uint32_t mode, NoteList& list, const ProgramSettings& settings, bool noteOn,
                                   uint32_t key, uint32_t velocity, bool marker)
{
    if (noteOn) {
        if (mode != 0) {
            const uint8_t same = list.Find(key);
            if (same != kNoIndex) {
                NoteEntry& e = list.Entry(same);
                const bool firstReleased = e.first && e.state == kNoteReleased;
                if (e.count < 255)
                    ++e.count;
                // The entry goes on being written through e after this call, so the move has to
                // relink it in place and keep its index.
                list.MoveToNewest(same);
                // The stolen state makes UpdateNoteVoices reuse the voices the entry already has,
                // with message 51, instead of allocating more.
                e.state = firstReleased ? kNoteOn : kNoteStolen;
                e.changed = true;
                e.velocity = static_cast<uint8_t>(velocity);
                e.marker = marker;
                return 0;
            }
        }
        // A limit of 0 is treated as 1, so at least one note can be entered.
        const uint32_t limit = settings.polyphonyLimit == 0 ? 1 : settings.polyphonyLimit;
        uint8_t index;
        uint8_t state;
        if (list.Count() < limit && list.Count() < NoteList::kEntries) {
            index = list.TakeNewest();
            state = kNoteOn;
        } else {
            // At the limit, the oldest released entry is retaken, or the oldest of all if none is
            // released. With a limit of 4 and four held keys, a fifth key overwrites the first
            // entry and inherits its voices. A later release of the overwritten key no longer
            // matches that entry.
            index = list.FirstReleased();
            if (index == kNoIndex)
                index = list.First();
            list.MoveToNewest(index);
            state = kNoteStolen;
        }
        if (index == kNoIndex)
            return 0;
        NoteEntry& e = list.Entry(index);
        e.state = state;
        e.changed = true;
        e.velocity = static_cast<uint8_t>(velocity);
        e.count = 1;
        e.key = static_cast<uint8_t>(key);
        e.marker = marker;
        return 0;
    }

    // Entries already in the on state are searched before stolen ones that still wait for
    // UpdateNoteVoices.
    uint8_t index = list.Find(key, kNoteOn);
    if (index != kNoIndex) {
        NoteEntry& e = list.Entry(index);
        // Still changed, pressed once and without voices: no pass has handled this note yet, so it
        // can vanish without a message.
        if (e.changed && e.count == 1 && e.voiceMask == 0) {
            list.Release(index);
            return 0;
        }
        if (e.count > 0)
            --e.count;
        e.changed = true;
        if (e.count == 0)
            e.state = kNoteReleased;
        return 0;
    }
    index = list.Find(key, kNoteStolen);
    if (index != kNoIndex) {
        NoteEntry& e = list.Entry(index);
        // If a key was pressed twice before the next pass, the count is 2. The first release
        // lowers it to 1 and leaves the pending start alone; the second reaches 0 and turns the
        // entry into a release.
        if (e.count > 0)
            --e.count;
        if (e.count == 0) {
            e.changed = true;
            e.state = kNoteReleased;
        }
    }
    return 0;
}

int32_t KernelBase::AppendNoteMessage(uint32_t code, const NoteList& list, const NoteEntry& entry, uint32_t mask)
{
    // The first word holds the code in bits 0 to 7, the program from bit 8, the marker in bit 12,
    // the key from bit 16 and the velocity from bit 24. Code 26, program 0, key 60 and velocity
    // 100 without marker give 0x643C001A. The program index must stay below 16 or it would run
    // into the marker bit. The second word is the voice mask.
    const uint32_t words[2] = {code | static_cast<uint32_t>(list.programIndex) << 8 | (entry.marker ? 0x1000u : 0) |
                                   static_cast<uint32_t>(entry.key) << 16 | static_cast<uint32_t>(entry.velocity) << 24,
                               mask};
    if (!Post(words, 2))
        return Fail(NoteMessageRoom);
    return 0;
}

int32_t KernelBase::ReleaseNoteVoices(NoteList& list, NoteEntry& entry)
{
    // An entry that owns no voices has nothing to wait for and leaves the list at once. Callers
    // that walk the list must therefore have read its next index beforehand.
    if (entry.voiceMask == 0) {
        list.Release(&entry);
        return 0;
    }
    // Clearing held lets AllocateVoices take these voices for other notes while they are still
    // sounding out. The entry itself stays listed with its mask.
    for (int v = 0; v < mGlobals->voiceCount; ++v)
        if (entry.voiceMask & (1u << v))
            mGlobals->voicePool.Entry(v).held = false;
    return AppendNoteMessage(27, list, entry, entry.voiceMask);
}

// Turns the entries marked by HandleNote into voice allocations and queued messages, oldest link
// first. Any failure returns -1 at once, leaving later entries marked and a pending program
// message in place.
int32_t KernelBase::UpdateNoteVoices(uint32_t mode, NoteList& list)
{
    const uint32_t index = list.programIndex;
    const ProgramSettings settings = ReadProgramSettings(index);
    if (mode == 0 || mode == 1) {
        uint8_t i = list.First();
        while (i != kNoIndex) {
            NoteEntry& e = list.Entry(i);
            // Saved first because a release may remove this entry from the list.
            const uint8_t next = e.next;
            if (e.changed) {
                e.changed = false;
                e.first = false;
                switch (e.state) {
                case kNoteOn: {
                    uint32_t mask = 0;
                    // The allocation can succeed with an empty mask when no voice could be taken,
                    // so a zero mask is a normal result here and not a failure.
                    if (AllocateVoices(index, 1, true, 0, i, &mask) < 0)
                        return -1;
                    e.voiceMask = mask;
                    list.voiceMask |= mask;
                    if (AppendNoteMessage(26, list, e, mask) < 0)
                        return -1;
                    break;
                }
                case kNoteStolen: {
                    // A stolen entry normally brings its voices along; one retaken before it was
                    // ever given any gets its voice here.
                    if (e.voiceMask == 0) {
                        uint32_t mask = 0;
                        if (AllocateVoices(index, 1, true, 0, i, &mask) < 0)
                            return -1;
                        e.voiceMask = mask;
                        list.voiceMask |= mask;
                    }
                    // An earlier release may have cleared held, so it is set again before the
                    // voices restart, or another note could take them.
                    for (int v = 0; v < mGlobals->voiceCount; ++v)
                        if (e.voiceMask & (1u << v))
                            mGlobals->voicePool.Entry(v).held = true;
                    if (AppendNoteMessage(51, list, e, e.voiceMask) < 0)
                        return -1;
                    e.state = kNoteOn;
                    break;
                }
                case kNoteReleased:
                    if (ReleaseNoteVoices(list, e) < 0)
                        return -1;
                    break;
                default:
                    return Fail(KernelError::NoteEntryState);
                }
            }
            i = next;
        }
    } else if (mode >= 2 && mode <= 5) {
        uint8_t i = list.First();
        while (i != kNoIndex) {
            NoteEntry& e = list.Entry(i);
            const uint8_t next = e.next;
            if (e.changed) {
                e.changed = false;
                e.first = false;
                switch (e.state) {
                case kNoteOn: {
                    // In these modes all notes share the program's voice mask. A voice is
                    // allocated only while that mask is empty; later notes take over the same
                    // voices.
                    const bool kept = list.voiceMask != 0;
                    if (!kept) {
                        uint32_t mask = 0;
                        if (AllocateVoices(index, 1, true, 0, i, &mask) < 0)
                            return -1;
                        list.voiceMask = mask;
                    }
                    e.voiceMask = list.voiceMask;
                    if (AppendNoteMessage(kept || SimpleMode(mode) ? 51 : 26, list, e, list.voiceMask) < 0)
                        return -1;
                    break;
                }
                case kNoteReleased:
                    if (AppendNoteMessage(27, list, e, list.voiceMask) < 0)
                        return -1;
                    break;
                case kNoteHandOver:
                    e.voiceMask = list.voiceMask;
                    if (AppendNoteMessage(99, list, e, list.voiceMask) < 0)
                        return -1;
                    e.state = kNoteOn;
                    break;
                default:
                    return Fail(KernelError::NoteEntryState);
                }
            }
            i = next;
        }
    } else if (mode == 6) {
        if (SpreadVoices(list) < 0)
            return -1;
    } else {
        return Fail(KernelError::VoiceMode);
    }

    // Zero means that nothing is pending. The message is posted after the note messages of this
    // pass.
    if (list.pendingProgramMessage != 0) {
        const uint32_t word = MakeMessage(66, 0, list.pendingProgramMessage) | index << 8;
        list.pendingProgramMessage = 0;
        if (!PostWord(word))
            return Fail(KernelError::ProgramMessageRoom);
    }
    (void)settings;
    return 0;
}

int32_t KernelBase::SpreadVoices(NoteList& list)
{
    // The program's voices are shared evenly by the sounding notes; the first
    // notes get one more when the voices do not divide.
    int sounding = 0;
    // Released entries do not count as sounding and are skipped below, so they keep their voices
    // while they fade and take no part in the sharing.
    for (uint8_t i = list.First(); i != kNoIndex; i = list.Entry(i).next)
        if (list.Entry(i).state != kNoteReleased)
            ++sounding;
    const uint32_t programMask = list.voiceMask;
    const int voices = BitCount(programMask);
    if (sounding > 0 && voices > 0) {
        // With 8 voices and 3 notes the share is 2 and the remainder 2, so the targets are 3, 3
        // and 2. With 2 voices and 3 notes they are 1, 1 and 0, and the last note stays without a
        // voice.
        const int share = voices / sounding;
        int extra = voices % sounding;
        uint32_t spare = 0;
        for (uint8_t i = list.First(); i != kNoIndex; i = list.Entry(i).next) {
            NoteEntry& e = list.Entry(i);
            if (e.state == kNoteReleased)
                continue;
            const int target = share + (extra > 0 ? 1 : 0);
            while (BitCount(e.voiceMask) > target) {
                // Isolates the lowest set bit: a mask of binary 1100 gives 0100.
                const uint32_t bit = e.voiceMask & (0u - e.voiceMask);
                e.voiceMask &= ~bit;
                spare |= bit;
                e.changed = true;
            }
            if (extra > 0)
                --extra;
        }
        // Voices of the program that no entry owns join the ones just given up. Released entries
        // are included in this walk so that their voices are not handed out twice.
        uint32_t unowned = programMask;
        for (uint8_t i = list.First(); i != kNoIndex; i = list.Entry(i).next)
            unowned &= ~list.Entry(i).voiceMask;
        spare |= unowned;
        // The first walk used up the remainder, so it is computed again to give each note the same
        // target. When a third note joins two that own 4 voices each, both drop to 3 and the
        // newcomer collects the 2 freed ones.
        extra = voices % sounding;
        for (uint8_t i = list.First(); i != kNoIndex; i = list.Entry(i).next) {
            NoteEntry& e = list.Entry(i);
            if (e.state == kNoteReleased)
                continue;
            const int target = share + (extra > 0 ? 1 : 0);
            while (BitCount(e.voiceMask) < target && spare) {
                const uint32_t bit = spare & (0u - spare);
                spare &= ~bit;
                e.voiceMask |= bit;
                e.changed = true;
            }
            if (extra > 0)
                --extra;
        }
    }
    uint8_t i = list.First();
    while (i != kNoIndex) {
        NoteEntry& e = list.Entry(i);
        const uint8_t next = e.next;
        // Only notes whose voices or state changed are posted again; the others play on
        // undisturbed.
        if (e.changed) {
            e.changed = false;
            e.first = false;
            if (e.state == kNoteReleased) {
                if (ReleaseNoteVoices(list, e) < 0)
                    return -1;
            } else {
                e.state = kNoteOn;
                if (AppendNoteMessage(51, list, e, e.voiceMask) < 0)
                    return -1;
            }
        }
        i = next;
    }
    return 0;
}

// Collects up to the wanted number of voices for a program, first free ones and then those taken
// from other notes, and returns their bits in mask. Fewer than wanted, even none, still returns 0,
// so callers must look at the mask.
int32_t KernelBase::AllocateVoices(uint32_t programIndex, int wanted, bool held, uint8_t priorityClass,
                                   uint8_t noteReference, uint32_t* mask)
{
    *mask = 0;
    if (!ValidProgramIndex(programIndex))
        return Fail(KernelError::IndexOutOfRange);
    VoicePool& pool = mGlobals->voicePool;
    const int remaining = mBudget.voices - pool.UsedCount();
    if (remaining < 0)
        return Fail(KernelError::AllocateBudget);
    uint32_t error = 0;
    int granted = 0;
    // Free entries first.
    for (int v = 0; v < pool.Capacity() && granted < wanted; ++v) {
        if (!pool.Entry(v).free)
            continue;
        if (pool.Take(v, programIndex, kPoolGranted, held, 0, priorityClass, noteReference, &error) < 0)
            return Fail(KernelError::AllocateNotFree0);
        *mask |= 1u << v;
        ++granted;
    }
    // Then entries not held by a note: those only granted or whose voice has
    // finished, then any that is not already being stolen.
    for (int pass = 0; pass < 2 && granted < wanted; ++pass) {
        for (uint8_t v = pool.FirstUsed(); v != VoicePool::kNone && granted < wanted;) {
            // Read before the entry is freed and taken again, which changes the used list being
            // walked.
            const uint8_t next = pool.NextUsed(v);
            VoicePoolEntry& entry = pool.Entry(v);
            const uint32_t voiceState = mVoices[v]->State();
            // The mask test keeps a voice granted earlier in this same call from being taken
            // twice.
            const bool candidate =
                !entry.held && !(*mask & (1u << v)) &&
                (pass == 0 ? entry.state == kPoolGranted || voiceState == kVoiceFinished : entry.state != kPoolStolen);
            if (candidate) {
                // The previous owner is read before FreeEntry, and its note list drops the voice
                // bit, so that its notes no longer address a voice that now belongs to someone
                // else.
                const uint32_t owner = entry.program;
                if (Program* p = ProgramAt(owner))
                    p->notes.ReleaseVoiceBit(v);
                if (pool.FreeEntry(v, true, &error) < 0)
                    return Fail(KernelError::AllocateNotFree1);
                if (pool.Take(v, programIndex, kPoolStolen, held, 0, priorityClass, noteReference, &error) < 0)
                    return Fail(KernelError::AllocateNotFree2);
                // The reset goes to the front of the queue so that the voice is handled ahead of
                // the messages already waiting.
                const uint32_t reset = MakeMessage(80, 1, v);
                if (PushFrontOrFail(&reset, 1, KernelError::AllocatePushFront) < 0)
                    return -1;
                *mask |= 1u << v;
                ++granted;
            }
            v = next;
        }
    }
    mRecords[programIndex].usage.voices += granted;
    return 0;
}

// Starts or restarts every voice in the mask from a note word laid out as in AppendNoteMessage.
// Bit 12, the marker there, is read here as legato, and bit 13 marks the words that StartVoices
// sends.
int32_t KernelBase::AssignVoices(uint32_t word, uint32_t mask, uint32_t code)
{
    const uint32_t index = (word >> 8) & 0xF;
    if (!ValidProgramIndex(index))
        return Fail(KernelError::IndexOutOfRange);
    const bool prestart = word & 0x2000;
    if (prestart) {
        // Counted down before the running test below, so that a message which is then ignored is
        // still counted. It stays at 0 rather than wrapping.
        const uint32_t count = StartCount(index);
        SetStartCount(index, count > 0 ? count - 1 : 0);
    }
    if (!(ProgramRunning(index) || prestart) || mask == 0)
        return 0;
    const uint32_t key = MessageData1(word) & 0x7F;
    const uint32_t velocity = MessageData2(word) & 0x7F;
    const bool legato = word & 0x1000;
    const uint32_t mode = ReadProgramSettings(index).voiceMode;
    for (int v = 0; v < mGlobals->voiceCount; ++v) {
        if (!(mask & (1u << v)))
            continue;
        Voice* voice = mVoices[v];
        voice->SetLegato(legato);
        const uint32_t owner = voice->ProgramIndex();
        if (owner != kNoProgram && owner != index) {
            voice->Stop();
        }
        // The index is read again because Stop may have detached the voice from its former
        // program; an unowned voice is started, while one that still has a program is restarted.
        if (voice->ProgramIndex() == kNoProgram) {
            if (voice->Start(key, velocity, index, false, false) < 0)
                return -1;
        } else if (voice->Restart(key, velocity, index, false) < 0) {
            return -1;
        }
        voice->SetLegato(legato);
        // A prestarted voice keeps the state that Start or Restart left it in. Mode 6 uses a
        // delayed start for the others.
        if (!prestart)
            voice->SetState(mode == 6 ? kVoiceDelayedStart : kVoiceBegins);
        voice->SetKey(key);
        voice->SetVelocity(velocity);
        mGlobals->voicePressure[v] = -0.5f;
    }
    (void)code;
    return 0;
}

void KernelBase::ReleaseVoice(uint32_t program, uint32_t voiceIndex)
{
    if (voiceIndex >= static_cast<uint32_t>(mGlobals->voiceCount))
        return;
    // The program arrives as index plus one, the form ReleaseAllVoices sends; 0 also selects slot
    // 0.
    const uint32_t index = program == 0 ? 0 : program - 1;
    Voice* voice = mVoices[voiceIndex];
    if (voice->ProgramIndex() != index || voice->State() == kVoiceStopped)
        return;
    // Taken before Stop, since the pool state below depends on what the voice was doing until
    // then. The entry is not freed here.
    const uint32_t state = voice->State();
    voice->Stop();
    VoicePoolEntry& entry = mGlobals->voicePool.Entry(static_cast<int>(voiceIndex));
    if (!entry.free) {
        const bool stopping = state == kVoiceReleaseAsked || state == kVoiceReleased || state == kVoiceFinished;
        entry.state = stopping && !entry.held ? 7 : kPoolTaken;
    }
}

// Sorts voices into three cases: entries reserved for this program whose voice never started are
// freed directly, mask bits for voices now playing another program are dropped, and voices it
// really owns get a queued message 76.
void KernelBase::ReleaseAllVoices(uint32_t programIndex)
{
    VoicePool& pool = mGlobals->voicePool;
    uint32_t error = 0;
    for (int v = 0; v < mGlobals->voiceCount; ++v) {
        const uint32_t owner = mVoices[v]->ProgramIndex();
        if (owner == kNoProgram) {
            // A voice that never started still gives its entry back.
            if (!pool.Entry(v).free && pool.Entry(v).program == programIndex)
                pool.FreeEntry(v, true, &error);
            continue;
        }
        if (owner != programIndex) {
            if (pool.ProgramMask(programIndex) & (1u << v))
                pool.DropFromMask(programIndex, v);
            continue;
        }
        const uint32_t word = MakeMessage(76, programIndex + 1, static_cast<uint32_t>(v));
        PushFrontOrFail(&word, 1, KernelError::AllocatePushFront);
    }
}

int32_t KernelBase::StartVoices(uint32_t programIndex)
{
    if (!ValidProgramIndex(programIndex))
        return Fail(KernelError::IndexOutOfRange);
    SetStartCount(programIndex, 0);
    const ProgramSettings settings = ReadProgramSettings(programIndex);
    const bool mono = settings.voiceMode >= 2 && settings.voiceMode <= 5;
    // A mono program without the header flag gets one voice; otherwise the polyphony limit
    // applies, raised to at least 1 in the call below.
    const int limit = settings.headerFlag || !mono ? static_cast<int>(settings.polyphonyLimit) : 1;
    uint32_t mask = 0;
    if (AllocateVoices(programIndex, limit < 1 ? 1 : limit, true, 0, 0, &mask) < 0)
        return -1;
    for (int v = 0; v < mGlobals->voiceCount; ++v) {
        if (!(mask & (1u << v)))
            continue;
        // 0x201A is code 26 with the prestart bit 0x2000, and key and velocity are 0. Program 2
        // and voice 3 give the words 0x221A and 0x8.
        const uint32_t words[2] = {0x201Au | programIndex << 8, 1u << v};
        if (PushFrontOrFail(words, 2, KernelError::AllocatePushFront) < 0)
            return -1;
        // One count per queued message, which AssignVoices takes off again; four granted voices
        // leave a count of 4.
        SetStartCount(programIndex, StartCount(programIndex) + 1);
    }
    // This mask is what SpreadVoices later divides, and what the mono modes find already filled.
    if (Program* p = mPrograms[programIndex])
        p->notes.voiceMask = mask;
    return 0;
}

// Brings the voice pool in line with what the voices are doing and frees the entries of those that
// are done. The next link is read first because freeing an entry changes the used list.
void KernelBase::StepVoices()
{
    VoicePool& pool = mGlobals->voicePool;
    uint32_t error = 0;
    for (uint8_t v = pool.FirstUsed(); v != VoicePool::kNone;) {
        const uint8_t next = pool.NextUsed(v);
        VoicePoolEntry& entry = pool.Entry(v);
        Voice* voice = mVoices[v];
        const uint32_t state = voice->State();
        Program* owner = ProgramAt(entry.program);
        if (state == kVoiceStopped) {
            entry.state = entry.state == kPoolStolen ? kPoolReleased : kPoolIdle;
        } else if (state == kVoiceFinished) {
            voice->SetState(kVoiceReady);
            entry.state = kPoolIdle;
        } else if (state >= kVoiceBegins && state <= kVoiceReleased) {
            // The voice state is stored as the pool state unchanged, so the numbering of both must
            // agree from kVoiceBegins to kVoiceReleased.
            entry.state = static_cast<uint8_t>(state);
        }
        if (entry.state == kPoolIdle || entry.state == kPoolReleased) {
            if (owner)
                owner->notes.ReleaseVoiceBit(v);
            // Saved before FreeEntry, because the usage count of the former owner is lowered
            // afterwards.
            const uint32_t program = entry.program;
            pool.FreeEntry(v, true, &error);
            if (ValidProgramIndex(program) && mRecords[program].usage.voices > 0)
                --mRecords[program].usage.voices;
        }
        v = next;
    }
}

} // namespace Norvane

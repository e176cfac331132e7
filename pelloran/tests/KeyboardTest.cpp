// The keyboard inside the engine, as one table of played situations: poly
// voice choice, the mono note stack, overlap, hold, unison, note and
// velocity limits, follower trigger ranges and pitch bend.
#include "engine/Keyboard.h"
#include "engine/EngineCommand.h"
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace Norvane::Pelloran;

// One engine and one reusable message for a single played situation. The message keeps its fields
// between commands, so a value set by one helper is still there for the next: On and Off leave 3
// or 4 in kind, and a case must set kind again before a command that reads it differently.
struct Keys {
    // The engine lives on the heap, and the reference below is bound to it, so owner has to stay
    // declared before e.
    std::unique_ptr<PelloranEngine> owner = std::make_unique<PelloranEngine>();
    PelloranEngine& e = *owner;
    EngineMessage m;

    Keys()
    {
        // Construction precedes allocation. The result is checked with EXPECT because the fatal
        // ASSERT macros of GoogleTest return from the function and cannot be used in a
        // constructor.
        EngineConstruct(&e);
        EXPECT_EQ(EngineAllocate(&e), 0);
        // VCA1 takes the filter's output: VCA1 and its envelope are in use.
        SetCable(e, 45.0f, kDestinationVca1);
    }
    // The destructor body runs before the members are destroyed, so the engine is released while
    // owner still keeps it alive.
    ~Keys() { EngineRelease(&e); }

    // The cases use mode 0 for mono, 1 for unison and 2 for poly. The voice count is sent first,
    // so the mode change finds the new count in place.
    void Mode(int32_t mode, int32_t voices)
    {
        m.voiceCount = voices;
        EngineCommand(e, m, kCmdVoiceCount);
        m.polyMode = mode;
        EngineCommand(e, m, kCmdPolyMode);
    }
    void On(int32_t note, int32_t velocity = 100)
    {
        m.kind = 3;
        m.note = note;
        m.velocity = velocity;
        EngineCommand(e, m, kCmdNote);
    }
    void Off(int32_t note)
    {
        m.kind = 4;
        m.note = note;
        m.velocity = 0;
        EngineCommand(e, m, kCmdNote);
    }
    // Reads one word of a voice's signal record. Without a third argument that is the gate level;
    // the one-block words, such as the retrigger, must be asked for by name.
    int32_t Gate(int32_t signal, int32_t voice, int32_t word = kWordGate) const
    {
        return e.signals[signal].voice[voice].data[word];
    }
    // What the render pass does between blocks: sounding voices, and the
    // one-block words cleared.
    void Sound(int32_t voice, int32_t envelopeState = 65)
    {
        // No audio is rendered in these cases, so a voice counts as sounding only once a case
        // marks it here, together with its state in envelope 0.
        e.voiceActivity[voice] = kVoiceSounding;
        e.envelopes[0].state[voice] = envelopeState;
    }
    void EndBlock()
    {
        // The gate word itself is left alone, so a held key stays held across the block. Clearing
        // the other three words lets a later check see just what the next command wrote.
        for (EngineSignal& signal : e.signals)
            for (int32_t v = 0; v < signal.records; ++v)
                signal.voice[v].data[kWordRetrigger] = signal.voice[v].data[kWordAnyRetrigger] =
                    signal.voice[v].data[kWordReleased] = 0;
    }
};

TEST(Keyboard, Table)
{
    struct Case {
        const char* name;
        std::function<void(Keys&)> play;
    };
    const Case cases[] = {
        {"a fifth poly note takes the oldest voice",
         [](Keys& k) {
             k.Mode(2, 4);
             for (int32_t i = 0; i < 4; ++i) {
                 // The notes 60 to 63 land in voices 0 to 3 in order, which is why the loop index
                 // also serves as the voice to mark as sounding.
                 k.On(60 + i);
                 k.Sound(i);
             }
             // Voices 1 and 2 tie at 9 blocks. Voice 1 must take note 70, and voice 2 must still
             // hold its 62.
             const int32_t age[4] = {5, 9, 9, 3};
             for (int32_t v = 0; v < 4; ++v)
                 k.e.envelopes[0].blocksSinceTrigger[v] = age[v];
             k.On(70);
             EXPECT_EQ(k.e.note[1], 70); // the oldest, lowest on a tie
             EXPECT_EQ(k.e.note[2], 62);
         }},
        {"releasing voices below the threshold leave a free voice first",
         [](Keys& k) {
             k.Mode(2, 4);
             k.On(60);
             k.On(62);
             k.Sound(0, kEnvelopeRelease);
             k.Sound(1, kEnvelopeRelease);
             k.Off(60);
             k.Off(62);
             // If a releasing voice were taken, these counts would favour voice 1. The new note
             // goes to voice 2 instead, because two releasing voices do not reach the threshold of
             // 3.
             k.e.envelopes[0].releaseBlocks[0] = 10;
             k.e.envelopes[0].releaseBlocks[1] = 20;
             EXPECT_EQ(k.e.releaseThreshold, 3);
             k.On(64);
             EXPECT_EQ(k.e.note[2], 64);
         }},
        {"above the threshold the longest release is taken, or the same note",
         [](Keys& k) {
             k.Mode(2, 4);
             k.On(60);
             k.On(62);
             k.Sound(0, kEnvelopeRelease);
             k.Sound(1, kEnvelopeRelease);
             k.Off(60);
             k.Off(62);
             k.e.envelopes[0].releaseBlocks[0] = 10;
             k.e.envelopes[0].releaseBlocks[1] = 20;
             // With the count lowered to 1, the two releasing voices exceed it. Voice 1, at 20
             // blocks against 10, is reused although voices 2 and 3 have not played yet.
             k.m.releaseNoteCount = 1;
             EngineCommand(k.e, k.m, kCmdReleaseNotes);
             k.On(64);
             EXPECT_EQ(k.e.note[1], 64);
             EXPECT_EQ(k.Gate(kKeyGate, 1), 1);
             k.Off(64);
             // Voice 1 again has the longest release, so going by length alone would pick it. Note
             // 60 must still return to voice 0, which played it last.
             k.e.envelopes[0].releaseBlocks[1] = 20;
             k.On(60); // voice 0 played 60
             EXPECT_EQ(k.e.note[0], 60);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 1);
         }},
        {"releasing the only held poly note opens the release gate, one of two does not",
         [](Keys& k) {
             k.Mode(2, 4);
             k.On(60);
             k.On(64);
             // Note 64 is still down, so voice 0's release gate stays closed. The second Off lifts
             // the last key, and the release gate opens in voice 1, the voice that played it.
             k.Off(60);
             EXPECT_EQ(k.Gate(kKeyRelease, 0), 0);
             k.Off(64);
             EXPECT_EQ(k.Gate(kKeyRelease, 1), 1);
             EXPECT_EQ(k.Gate(kKeyGate, 1), 0);
         }},
        {"the mono stack returns without a new gate",
         [](Keys& k) {
             k.Mode(0, 4);
             k.On(60);
             // The voice has to be sounding for the next note to count as an overlap rather than a
             // fresh start.
             k.Sound(0);
             k.EndBlock();
             k.On(64); // overlaps 60
             // The stack holds the notes waiting underneath, not the one being played: 60 is
             // stored while 64 sounds.
             EXPECT_EQ(k.e.stackDepth, 1);
             // Clears what the second note wrote, so the retrigger check after the release looks
             // at the return to 60 alone.
             k.EndBlock();
             k.Off(64);
             EXPECT_EQ(k.e.note[0], 60);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 1);
             EXPECT_EQ(k.Gate(kKeyGate, 0, kWordRetrigger), 0);
             EXPECT_EQ(k.Gate(kKeyRelease, 0), 0);
             k.Off(60);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 0);
             EXPECT_EQ(k.Gate(kKeyRelease, 0), 1);
             // With no key left to return to, the voice's note becomes -1.
             EXPECT_EQ(k.e.note[0], -1);
         }},
        {"a middle note released first leaves the stack",
         [](Keys& k) {
             k.Mode(0, 1);
             k.On(60);
             k.Sound(0);
             k.On(64);
             k.On(67);
             // 60 and 64 wait on the stack while 67 plays. Releasing 64 closes the gap without
             // touching the sounding note, so releasing 67 then goes straight back to 60 and
             // empties the stack.
             EXPECT_EQ(k.e.stackDepth, 2);
             k.Off(64);
             EXPECT_EQ(k.e.stackDepth, 1);
             EXPECT_EQ(k.e.noteStack[0].note, 60);
             k.Off(67);
             EXPECT_EQ(k.e.note[0], 60);
             EXPECT_EQ(k.e.stackDepth, 0);
         }},
        {"overlap on keeps the gate without a retrigger",
         [](Keys& k) {
             k.Mode(0, 1);
             // This field travels with the portamento command. The next case leaves it as it was
             // and expects a retrigger from the same notes.
             k.m.retriggerNotes = 1;
             EngineCommand(k.e, k.m, kCmdPortamento);
             k.On(60);
             k.Sound(0);
             k.EndBlock();
             k.On(64);
             EXPECT_EQ(k.e.note[0], 64);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 1);
             EXPECT_EQ(k.Gate(kKeyGate, 0, kWordRetrigger), 0);
         }},
        {"overlap off retriggers",
         [](Keys& k) {
             k.Mode(0, 1);
             k.On(60);
             k.Sound(0);
             // A retrigger word left over from note 60 would satisfy the last check by itself, so
             // it is cleared before the overlapping note.
             k.EndBlock();
             k.On(64);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 1);
             EXPECT_EQ(k.Gate(kKeyGate, 0, kWordRetrigger), 1);
         }},
        {"note 10 plays as 21; velocities 126 and 127 are full",
         [](Keys& k) {
             k.Mode(2, 4);
             // Notes are limited to 21 to 127, so 10 becomes 21 and 130 becomes 127. The
             // velocities fit (v + 1) / 127 with a ceiling of 1: 126 gives exactly 1, 127 would
             // give 128/127 and is capped, and 1 gives 2/127.
             k.On(10, 127);
             EXPECT_EQ(k.e.note[0], 21);
             EXPECT_EQ(k.e.velocityValue[0], 1.0f);
             k.On(130, 126);
             EXPECT_EQ(k.e.note[1], 127);
             EXPECT_EQ(k.e.velocityValue[1], 1.0f);
             k.On(50, 1);
             EXPECT_FLOAT_EQ(k.e.velocityValue[2], 2.0f / 127.0f);
         }},
        {"unison with 8 voices",
         [](Keys& k) {
             k.Mode(1, 8);
             EXPECT_EQ(k.e.voiceCount, 8);
             k.m.tune = 1.0f;
             EngineCommand(k.e, k.m, kCmdVoiceSpread);
             EXPECT_FLOAT_EQ(k.e.voiceDetune[7], 1.048125f);
             k.On(55, 90);
             for (int32_t v = 0; v < 8; ++v) {
                 EXPECT_EQ(k.e.note[v], 55) << v;
                 EXPECT_EQ(k.Gate(kKeyGate, v), 1) << v;
                 EXPECT_EQ(k.e.velocityValue[v], k.e.velocityValue[0]);
             }
             // Voice 8 is the first one past the unison count and must not be gated.
             EXPECT_EQ(k.Gate(kKeyGate, 8), 0);
         }},
        {"hold keeps the gate until it is released",
         [](Keys& k) {
             k.Mode(2, 4);
             k.m.kind = 1;
             EngineCommand(k.e, k.m, kCmdHold);
             k.On(60);
             k.Off(60);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 1);
             // The key is already recorded as up while the gate stays open, so the engine can tell
             // which gates to close once hold ends.
             EXPECT_EQ(k.e.keyHeld[0], 0);
             // Off left 4 in kind, so it has to be set to 0 before the hold command is sent again.
             k.m.kind = 0;
             EngineCommand(k.e, k.m, kCmdHold);
             EXPECT_EQ(k.Gate(kKeyGate, 0), 0);
             EXPECT_EQ(k.Gate(kKeyRelease, 0), 1);
         }},
        {"a wrapped trigger range",
         [](Keys& k) {
             k.Mode(2, 4);
             // The low limit lies above the high one, so the range runs from 80 upwards and from
             // the bottom up to 40. 30 and 90 trigger, while 60 falls in the gap.
             k.m.lowTriggerNote = 80;
             k.m.highTriggerNote = 40;
             EngineCommand(k.e, k.m, kCmdKeyboardFollower1);
             k.On(30);
             k.On(90);
             k.On(60);
             EXPECT_EQ(k.Gate(kFollowerTrigger1, 0), 1);
             EXPECT_EQ(k.Gate(kFollowerTrigger1, 1), 1);
             EXPECT_EQ(k.Gate(kFollowerTrigger1, 2), 0);
         }},
        {"bend range 0 is one semitone, 1 is 48; an inverted follower bends down",
         [](Keys& k) {
             // One equal-tempered semitone, about 1.0595.
             const double r = std::pow(2.0, 1.0 / 12.0);
             k.m.pitchBendMode = 1;
             EngineCommand(k.e, k.m, kCmdKeyboardFollower1);
             k.m.bendRangeOsc = 0.0f;
             k.m.bendRangeFilter = 2.0f;
             EngineCommand(k.e, k.m, kCmdBendRange);
             k.m.pitchWheel = 1.0f;
             EngineCommand(k.e, k.m, kCmdPitchWheel);
             EXPECT_FLOAT_EQ(k.e.bendFactor[0], static_cast<float>(r));
             k.m.bendRangeOsc = 1.0f;
             EngineCommand(k.e, k.m, kCmdBendRange);
             // The wheel is sent again after the range, so the factor is read with both applied.
             // 48 semitones are four octaves: 2 to the power 4 is 16, and the inverted mode below
             // gives 1/16.
             EngineCommand(k.e, k.m, kCmdPitchWheel);
             EXPECT_FLOAT_EQ(k.e.bendFactor[0], 16.0f);
             k.m.pitchBendMode = 2;
             EngineCommand(k.e, k.m, kCmdKeyboardFollower1);
             EngineCommand(k.e, k.m, kCmdPitchWheel);
             EXPECT_FLOAT_EQ(k.e.bendFactor[0], 1.0f / 16.0f);
             // In mode 0 the follower ignores the wheel, which is still fully up, so the factor is
             // exactly 1.
             k.m.pitchBendMode = 0;
             EngineCommand(k.e, k.m, kCmdKeyboardFollower1);
             EngineCommand(k.e, k.m, kCmdPitchWheel);
             EXPECT_EQ(k.e.bendFactor[0], 1.0f);
         }},
        {"the transport gates live in voice 0",
         [](Keys& k) {
             k.m.kind = 1;
             EngineCommand(k.e, k.m, kCmdTransportRunGate);
             k.m.kind = 0;
             // Kind 0 closes the gate. The released word is set even though this case never opened
             // the stop gate.
             EngineCommand(k.e, k.m, kCmdTransportStopGate);
             EXPECT_EQ(k.Gate(kTransportRun, 0), 1);
             EXPECT_EQ(k.Gate(kTransportRun, 0, kWordAnyGate), 1);
             EXPECT_EQ(k.Gate(kTransportStop, 0), 0);
             EXPECT_EQ(k.Gate(kTransportStop, 0, kWordReleased), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps held notes, stacks and settings from leaking into the
        // next one.
        Keys keys;
        c.play(keys);
    }
}

} // namespace

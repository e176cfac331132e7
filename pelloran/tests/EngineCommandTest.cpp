// The engine's command dispatcher, as one table of commands and what they
// leave in the engine and in the message.
#include "engine/EngineCommand.h"
#include "engine/PelloranEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Pelloran;

// An engine for one case. With allocate false it is only constructed, and the destructor still
// releases it, so EngineRelease has to cope with an engine that was never allocated.
struct Allocated {
    std::unique_ptr<PelloranEngine> engine = std::make_unique<PelloranEngine>();
    Allocated(bool allocate = true)
    {
        EngineConstruct(engine.get());
        if (allocate) {
            EXPECT_EQ(EngineAllocate(engine.get()), 0);
        }
    }
    ~Allocated() { EngineRelease(engine.get()); }
};

// Snapshot of the engine object's own memory, pointers and padding included. Compare it only with
// an earlier snapshot of the same engine: two engines differ in their pointers, and a change
// inside a buffer behind a pointer does not show.
std::vector<unsigned char> Bytes(const PelloranEngine& e)
{
    std::vector<unsigned char> bytes(sizeof(PelloranEngine));
    std::memcpy(bytes.data(), &e, sizeof(PelloranEngine));
    return bytes;
}

// Fills the oscillator fields with middle settings that give a ratio of 1 at range 3. Cases call
// it first and then override single fields, since a later call would overwrite them again.
void Oscillator(EngineMessage& m, int32_t instance, int32_t range, float tune = 1.0f)
{
    m.instance = instance;
    m.range = range;
    m.tune = tune;
    m.frequency = 0.5f;
    m.chord = 0.5f;
    m.chordRange = 0;
    m.width = 0.3f;
    m.keyboardOn = 1;
    m.keyboardTracking = 2;
}

TEST(EngineCommand, Table)
{
    // send issues the commands and may check states in between; check sees the outcome through
    // const references. It gets the message as well, because the dispatcher can write corrected
    // values back into it.
    struct Case {
        const char* name;
        std::function<void(PelloranEngine&, EngineMessage&)> send;
        std::function<void(const PelloranEngine&, const EngineMessage&)> check;
    };
    const Case cases[] = {
        {"instance 9 is the last oscillator",
         [](PelloranEngine& e, EngineMessage& m) {
             // Instances are held to 0..8, so 9 lands on index 8. A width of 0.1 differs from the
             // default 0.2 that oscillator 0 must still have, so a write to the wrong one shows.
             Oscillator(m, 9, 3);
             m.width = 0.1f;
             EngineCommand(e, m, kCmdOscillator);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_FLOAT_EQ(e.oscillatorControl[8].width, 0.1f);
             EXPECT_EQ(e.oscillatorControl[8].keyboardTracking, 2);
             EXPECT_FLOAT_EQ(e.oscillatorControl[0].width, 0.2f);
         }},
        {"instance -3 is the first oscillator",
         [](PelloranEngine& e, EngineMessage& m) {
             // The other end of the same range: a negative instance lands on index 0, and the last
             // oscillator keeps its default width.
             Oscillator(m, -3, 3);
             m.width = 0.1f;
             EngineCommand(e, m, kCmdOscillator);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_FLOAT_EQ(e.oscillatorControl[0].width, 0.1f);
             EXPECT_FLOAT_EQ(e.oscillatorControl[8].width, 0.2f);
         }},
        {"width 0.7 is clamped in the message and the oscillator",
         [](PelloranEngine& e, EngineMessage& m) {
             Oscillator(m, 2, 3);
             m.width = 0.7f;
             EngineCommand(e, m, kCmdOscillator);
         },
         [](const PelloranEngine& e, const EngineMessage& m) {
             // The message is passed by reference and corrected in place, so a caller that reuses
             // it goes on with 0.5 and not with the 0.7 it sent.
             EXPECT_EQ(m.width, 0.5f);
             EXPECT_EQ(e.oscillatorControl[2].width, 0.5f);
         }},
        {"range 3 at the middle steps gives ratio 1",
         [](PelloranEngine& e, EngineMessage& m) {
             Oscillator(m, 1, 3);
             EngineCommand(e, m, kCmdOscillator);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_FLOAT_EQ(e.oscillatorControl[1].ratio, 1.0f);
             EXPECT_EQ(e.oscillatorControl[1].lowRange, 0);
         }},
        {"range 0 gives 1/1024 and the range flag",
         [](PelloranEngine& e, EngineMessage& m) {
             Oscillator(m, 1, 0);
             EngineCommand(e, m, kCmdOscillator);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_FLOAT_EQ(e.oscillatorControl[1].ratio, 1.0f / 1024.0f);
             EXPECT_EQ(e.oscillatorControl[1].lowRange, 1);
             EXPECT_EQ(e.oscillatorParameters.rangeFlag, 1);
         }},
        {"range 6 leaves the range flag and the fine tune",
         [](PelloranEngine& e, EngineMessage& m) {
             // Two commands to one oscillator: the first stores low range and a fine tune of 0.9,
             // the second sends range 6 with a tune of 1.3. The checks show which fields the
             // second one leaves alone and which it still updates.
             Oscillator(m, 4, 0, 0.9f);
             EngineCommand(e, m, kCmdOscillator);
             Oscillator(m, 4, 6, 1.3f);
             m.frequency = 1.0f;
             m.width = 0.4f;
             m.sync = 1;
             m.keyboardOn = 0;
             EngineCommand(e, m, kCmdOscillator);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             const OscillatorControl& c = e.oscillatorControl[4];
             EXPECT_EQ(c.lowRange, 1);
             EXPECT_FLOAT_EQ(c.tune, 0.9f);
             EXPECT_FLOAT_EQ(c.width, 0.4f);
             EXPECT_EQ(c.sync, 1);
             EXPECT_EQ(c.keyboardOn, 0);
             // Switching the keyboard off for this one oscillator also raises a flag in the
             // parameters shared by the oscillators.
             EXPECT_EQ(e.oscillatorParameters.keyboardOff, 1);
             EXPECT_FLOAT_EQ(c.ratio, 2.0f); // the step's own ratio, unscaled
         }},
        {"a VCA volume of -6 dB",
         [](PelloranEngine& e, EngineMessage& m) {
             m.volume = -6.0f;
             m.flag = 1;
             EngineCommand(e, m, kCmdVcaVolume1);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_NEAR(e.vcas[0].gain, 0.501f, 0.0005f);
             // -6 dB is 10^(-6/20) = 10^-0.3, about 0.501. The exact comparison also fixes how it
             // is worked out: in double precision, then rounded once to float.
             EXPECT_EQ(e.vcas[0].gain, static_cast<float>(std::pow(10.0, -0.3)));
             EXPECT_EQ(e.vcas[0].clip, 1);
             EXPECT_EQ(e.vcas[1].gain, 0.0f); // VCA2 keeps the silent volume of its allocation
         }},
        {"a master level of 0 dB is exactly 1",
         [](PelloranEngine& e, EngineMessage& m) {
             m.tune = 1.02f;
             m.level = 0.0f;
             EngineCommand(e, m, kCmdMaster);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             // 10^0 is 1, and it has to come out exactly, so that a master at 0 dB leaves samples
             // as they are.
             EXPECT_EQ(e.generalVolume, 1.0f);
             EXPECT_FLOAT_EQ(e.generalTune, 1.02f);
         }},
        {"two filters on the sequencer, both cleared",
         [](PelloranEngine& e, EngineMessage& m) {
             // useCount counts the filters that follow the sequencer, not the rows they use. It
             // goes to 2 here, stays at 2 when one filter moves from row 2 to row 3, then drops to
             // 1 and to 0 as they let go.
             for (uint32_t code : {96u, 97u}) {
                 m.sequencerTracking = 2;
                 EngineCommand(e, m, code);
             }
             m.sequencerTracking = 3; // another row: no count moves
             EngineCommand(e, m, 96u);
             // Checked inside send, as the state halfway is gone by the time check runs.
             EXPECT_EQ(e.sequencer.useCount, 2);
             m.sequencerTracking = 0;
             EngineCommand(e, m, 96u);
             // One user is left, so the sequencer must stay active; it stops when the last one
             // goes.
             EXPECT_EQ(e.sequencer.active, 1);
             EngineCommand(e, m, 97u);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.sequencer.useCount, 0);
             EXPECT_EQ(e.sequencer.active, 0);
         }},
        {"an oscillator on the sequencer",
         [](PelloranEngine& e, EngineMessage& m) {
             // Instance 12 is held to index 8, as for the oscillator command. Going from no user
             // to one also raises clearRequest.
             m.instance = 12;
             m.sequencerTracking = 1;
             EngineCommand(e, m, kCmdOscillatorSequencer);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.oscillatorControl[8].sequencerTracking, 1);
             EXPECT_EQ(e.sequencer.useCount, 1);
             EXPECT_EQ(e.sequencer.active, 1);
             EXPECT_EQ(e.sequencer.clearRequest, 1);
         }},
        {"keyboard follower 2",
         [](PelloranEngine& e, EngineMessage& m) {
             // The number added to the command code picks the follower, so + 1 addresses
             // followers[1] and followers[0] keeps its slope of 0. A mode of 2 carries two
             // settings: portamento sets both followsGlide and stepped, pitch bend sets bendOn
             // with a sign of -1.
             m.thresholdNote = 40;
             m.pivotNote = 60;
             m.slope = 0.5f;
             m.lowTriggerNote = 80;
             m.highTriggerNote = 40;
             m.portamentoMode = 2;
             m.pitchBendMode = 2;
             EngineCommand(e, m, kCmdKeyboardFollower1 + 1);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             const KeyboardFollower& f = e.followers[1];
             EXPECT_EQ(f.thresholdNote, 40);
             EXPECT_EQ(f.lowTriggerNote, 80);
             EXPECT_EQ(f.followsGlide, 1);
             EXPECT_EQ(f.stepped, 1);
             EXPECT_EQ(f.bendOn, 1);
             EXPECT_EQ(f.bendSign, -1.0f);
             EXPECT_EQ(e.followers[0].slope, 0.0f);
         }},
        {"portamento time 0 glides at once",
         [](PelloranEngine& e, EngineMessage& m) {
             // A step of 1 covers the whole distance at once, so time 0 means no glide, even
             // though glideOn is set from route.
             m.glideTime = 0.0f;
             m.route = 1;
             EngineCommand(e, m, kCmdPortamento);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.glideStep, 1.0f);
             EXPECT_EQ(e.glideOn, 1);
         }},
        {"the VCA envelopes get their fixed levels and set the note hold of all eight",
         [](PelloranEngine& e, EngineMessage& m) {
             // The levels sent here must not arrive: a VCA envelope has its start fixed at 0 and
             // its peak at 1, while times such as the attack are taken from the message.
             m.startLevel = 0.3f;
             m.peakLevel = 0.7f;
             m.attackTime = 0.01f;
             m.kind = 1;
             EngineCommand(e, m, kCmdEnvelopeVca2);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.envelopes[1].lastSubCode, 54);
             // lastParameters points into the engine's one envelope parameter block and not to a
             // copy. The next envelope command writes over the same block, so read the values
             // before sending another.
             EXPECT_EQ(e.envelopes[1].lastParameters, &e.parameters.envelope);
             EXPECT_EQ(e.parameters.envelope.startLevel, 0.0f);
             EXPECT_EQ(e.parameters.envelope.peakLevel, 1.0f);
             EXPECT_EQ(e.parameters.envelope.attackTime, 0.01f);
             for (const EnvelopeModule& envelope : e.envelopes)
                 EXPECT_EQ(envelope.noteHold, 1);
         }},
        {"an AUX envelope takes all twelve fields",
         [](PelloranEngine& e, EngineMessage& m) {
             // The same start level and kind as for the VCA envelope, with the opposite outcome:
             // the start level is kept, and kind does not touch the note hold.
             m.startLevel = 0.3f;
             m.kind = 1;
             EngineCommand(e, m, kCmdEnvelopeAux1 + 1);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.envelopes[3].lastSubCode, 54);
             EXPECT_EQ(e.parameters.envelope.startLevel, 0.3f);
             EXPECT_EQ(e.envelopes[0].noteHold, 0);
         }},
        {"a ring modulator depth below 0 is 0",
         [](PelloranEngine& e, EngineMessage& m) {
             m.modulatorRate = 220.0f;
             m.level = -0.5f;
             m.amount[1] = 0.25f;
             EngineCommand(e, m, kCmdRingModulator);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.ringModulator.frequency, 220.0f);
             EXPECT_EQ(e.ringModulator.depth, 0.0f);
             // The limit is applied by the module and not on the way in: the parameter block still
             // holds the -0.5 that was sent, while the module works with 0.
             EXPECT_EQ(e.parameters.ringModulator.depth, -0.5f);
             EXPECT_EQ(e.ringModulator.depthModulation, 0.25f);
         }},
        {"drift reaches the oscillators and three filters",
         [](PelloranEngine& e, EngineMessage& m) {
             m.tune = 0.5f;
             EngineCommand(e, m, kCmdDrift);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.oscillators[8].lastSubCode, 6);
             // The amount is scaled by ten on its way in, 0.5 to 5. Filters 0 to 2 get the
             // setting, and the -1 on filter 3 shows that no command has reached it.
             EXPECT_EQ(e.oscillatorParameters.driftAmount, 5.0f);
             EXPECT_EQ(e.filters[2].lastSubCode, 11);
             EXPECT_EQ(e.filters[3].lastSubCode, -1);
         }},
        {"a step jump selects the row the channel field holds",
         [](PelloranEngine& e, EngineMessage& m) {
             // This command has no row field of its own: channel 2 in the message becomes row 2 in
             // the sequencer's parameters.
             m.step = 5;
             m.channel = 2;
             EngineCommand(e, m, kCmdSequencerSetStep);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.sequencer.lastSubCode, 23);
             EXPECT_EQ(e.parameters.sequencer.step, 5);
             EXPECT_EQ(e.parameters.sequencer.row, 2);
         }},
        {"a delay takes its route and the shared dry gain",
         [](PelloranEngine& e, EngineMessage& m) {
             m.route = 1;
             m.dry = -6.0f;
             EngineCommand(e, m, kCmdDelay2);
         },
         [](const PelloranEngine& e, const EngineMessage&) {
             EXPECT_EQ(e.delays[1].route, 1);
             EXPECT_EQ(e.delays[0].route, 0);
             // The dry gain is one value for the engine, so a command to either delay changes it
             // for both, while the route belongs to the delay addressed.
             EXPECT_NEAR(e.delayDryGain, 0.501f, 0.0005f);
         }},
    };
    // Each case gets a new engine and a new message, so no case depends on the order of the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Allocated a;
        EngineMessage message;
        c.send(*a.engine, message);
        c.check(*a.engine, message);
    }

    // Codes outside the table change nothing.
    for (uint32_t code : {0u, 25u, 138u, 200u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        Allocated a;
        EngineMessage message;
        Oscillator(message, 3, 0);
        // Values chosen to leave a trace: an oscillator command would pull the width of 0.9 down
        // to 0.5, and a volume or master command would use the level of -6 dB.
        message.width = 0.9f;
        message.level = -6.0f;
        const auto before = Bytes(*a.engine);
        EngineCommand(*a.engine, message, code);
        EXPECT_EQ(Bytes(*a.engine), before);
        EXPECT_EQ(message.width, 0.9f);
    }
}

// An engine whose allocation did not complete takes no command.
TEST(EngineCommand, UnallocatedEngineRefusesCommands)
{
    Allocated a(false);
    EngineMessage message;
    Oscillator(message, 3, 0);
    message.level = -6.0f;
    // Taken after the message is filled and before any command is sent, so the comparison covers
    // the commands alone. The codes used come from different parts of the dispatcher.
    const auto before = Bytes(*a.engine);
    for (uint32_t code : {kCmdOscillator, kCmdMaster, kCmdVcaVolume1, kCmdFilterSequencer1})
        EngineCommand(*a.engine, message, code);
    EXPECT_EQ(Bytes(*a.engine), before);
}

// A filter's cutoff set before its first block is where a first note meets
// it (no glide from the reset value); once the smoothing has run, a new
// setting glides as before.
TEST(EngineCommand, ACutoffSetBeforeTheFirstBlockIsTakenAtOnce)
{
    Allocated a;
    PelloranEngine& e = *a.engine;
    EngineMessage m{};
    m.cutoff = 320.0f;
    EngineCommand(e, m, kCmdFilterTracking1);
    EXPECT_FLOAT_EQ(e.filterTracking[0].cutoffSmoothed, 320.0f);
    // Set by hand to mark the smoothing as having run, without rendering a block. From here on a
    // new cutoff moves the target alone, 2000, and the smoothed value stays at 320 until the next
    // block.
    e.filterTracking[0].cutoffFollowing = 1;
    m.cutoff = 2000.0f;
    EngineCommand(e, m, kCmdFilterTracking1);
    EXPECT_FLOAT_EQ(e.filterTracking[0].cutoffTarget, 2000.0f);
    EXPECT_FLOAT_EQ(e.filterTracking[0].cutoffSmoothed, 320.0f);
}

} // namespace

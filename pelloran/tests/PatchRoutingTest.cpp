// The patch bay: cables, use counts and input slots, as one table of patches
// and what they leave in the engine.
#include "engine/PatchRouting.h"
#include "engine/PelloranEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using namespace Norvane::Pelloran;

// Owns one engine through the calls it needs: construct first, then allocate, with release in the
// destructor. The engine lives on the heap and belongs to this object alone, so every test or
// table case that declares an Allocated starts with counts and input slots that no earlier cable
// has touched.
struct Allocated {
    std::unique_ptr<PelloranEngine> engine = std::make_unique<PelloranEngine>();
    Allocated()
    {
        EngineConstruct(engine.get());
        // EXPECT and not ASSERT, because the fatal gtest macros return from the function and can't
        // be used in a constructor. A failed allocation is therefore reported, but the test body
        // still runs.
        EXPECT_EQ(EngineAllocate(engine.get()), 0);
    }
    // The body of a destructor runs before the members are destroyed, so the engine is released
    // while the unique_ptr still holds it.
    ~Allocated() { EngineRelease(engine.get()); }
};

// Destinations by cable parameter.
constexpr int32_t kFm1Osc1 = 0;
constexpr int32_t kFm2Osc1 = 1;
constexpr int32_t kSyncOsc1 = 7;
// Oscillator destinations step by eight from one oscillator to the next: FM1 is 0 for the first
// and 8 for the second.
constexpr int32_t kFm1Osc2 = 8;
constexpr int32_t kInputFilter1 = 84;
constexpr int32_t kMixerInput1 = 100;
constexpr int32_t kTriggerVca1Envelope = 136;
// Sources.
constexpr int32_t kOsc1Sine = 2;
constexpr int32_t kOsc1Triangle = 3;
// The oscillator sources used here follow 5 * oscillator + output, both from zero: 9 is 5 * 1 + 4,
// output 4 of the second oscillator, and 12 is 5 * 2 + 2, output 2 of the third.
constexpr int32_t kOsc2Period = 9;
constexpr int32_t kOsc3Sine = 12;
constexpr int32_t kFilter1 = 45;
constexpr int32_t kEnvelopeVca1 = 49;
constexpr int32_t kKeyGateSource = 77;
constexpr int32_t kModWheel = 83;
constexpr int32_t kLfo1Sine = 94;
// Output 2 of the first LFO, counted from its sine at 94; the LFO case below reads the same offset
// in outputUse.
constexpr int32_t kLfo1Square = 96;
constexpr int32_t kSequencerRow1 = 104;
constexpr int32_t kSampleHold1 = 150;

TEST(PatchRouting, Table)
{
    // One row: patch runs on a new engine, then check looks at the result through a const
    // reference. A state that later calls in the same patch undo has to be tested inside patch
    // itself.
    struct Case {
        const char* name;
        std::function<void(PelloranEngine&)> patch;
        std::function<void(const PelloranEngine&)> check;
    };
    const Case cases[] = {
        {"an unchanged cable moves no count",
         [](PelloranEngine& e) {
             SetCable(e, kOsc1Triangle, kFm1Osc1);
             // 3.2 truncates to source 3, which is already connected. Were it counted again, the
             // total would be 64 and the entry of each voice 2.
             SetCable(e, kOsc1Triangle + 0.2f, kFm1Osc1);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.oscillators[0].connectionCount, 32);
             EXPECT_EQ(e.oscillators[0].connected[3][5], 1);
             EXPECT_EQ(e.sourceOfDestination[kFm1Osc1], kOsc1Triangle);
             EXPECT_EQ(e.destinationOfSource[kOsc1Triangle], kFm1Osc1);
             // Oscillator records lie output by output, with the voices side by side inside each
             // output: output * kVoices + voice, here output 3, voice 5.
             EXPECT_EQ(e.inputs[kFm1Osc1][5], &e.oscillators[0].signals[3 * kVoices + 5]);
         }},
        {"a new source gives the old one's counts back",
         [](PelloranEngine& e) {
             SetCable(e, kOsc1Triangle, kFm1Osc2);
             // No removal comes between the two calls, so the second one has to take back the 32
             // counts of the first oscillator itself. If it didn't, that oscillator would stay
             // active with nothing reading it.
             SetCable(e, kOsc3Sine, kFm1Osc2);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.oscillators[0].connectionCount, 0);
             EXPECT_EQ(e.oscillators[0].connected[3][0], 0);
             EXPECT_EQ(e.oscillators[0].active, 0);
             EXPECT_EQ(e.oscillators[2].connectionCount, 32);
             EXPECT_EQ(e.oscillators[2].active, 1);
             // The reverse table is cleared as well: -1 stands for a source with no recorded
             // destination.
             EXPECT_EQ(e.destinationOfSource[kOsc1Triangle], -1);
             EXPECT_EQ(e.inputs[kFm1Osc2][31], &e.oscillators[2].signals[2 * kVoices + 31]);
         }},
        {"one source into two destinations, then one removed",
         [](PelloranEngine& e) {
             SetCable(e, kOsc1Sine, kFm1Osc1);
             SetCable(e, kOsc1Sine, kFm1Osc2);
             // Two cables of 32 each make 64, and each voice of the sine output is counted twice.
             // This has to be read here, before the next call takes one cable away.
             EXPECT_EQ(e.oscillators[0].connectionCount, 64);
             EXPECT_EQ(e.oscillators[0].connected[2][7], 2);
             SetCable(e, -1.0f, kFm1Osc2);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.oscillators[0].connectionCount, 32);
             EXPECT_EQ(e.oscillators[0].connected[2][7], 1);
             // The counts decide whether a module works. The reverse table has room for one
             // destination per source, so its -1 below doesn't prove that the source is idle.
             EXPECT_EQ(e.oscillators[0].active, 1);
             EXPECT_EQ(e.destinationOfSource[kOsc1Sine], -1); // although the other cable remains
             EXPECT_EQ(e.inputs[kFm1Osc2][0], nullptr);
         }},
        {"3.7 selects source 3", [](PelloranEngine& e) { SetCable(e, 3.7f, kFm2Osc1); },
         [](const PelloranEngine& e) { EXPECT_EQ(e.sourceOfDestination[kFm2Osc1], 3); }},
        {"-0.5, not a number and a source beyond 158 remove the cable",
         [](PelloranEngine& e) {
             // The cable is plugged in again before each bad value, so that each removal is seen
             // by itself. -0.5 has to be caught before truncation, which would turn it into 0, a
             // valid source.
             SetCable(e, 3.0f, kFm2Osc1);
             SetCable(e, -0.5f, kFm2Osc1);
             EXPECT_EQ(e.sourceOfDestination[kFm2Osc1], -1);
             SetCable(e, 3.0f, kFm2Osc1);
             // Not a number is false in every ordered comparison, and converting it to an integer
             // is undefined in C++, so it has to be caught before the conversion.
             SetCable(e, std::numeric_limits<float>::quiet_NaN(), kFm2Osc1);
             EXPECT_EQ(e.sourceOfDestination[kFm2Osc1], -1);
             SetCable(e, 3.0f, kFm2Osc1);
             SetCable(e, 200.0f, kFm2Osc1);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.sourceOfDestination[kFm2Osc1], -1);
             EXPECT_EQ(e.oscillators[0].connectionCount, 0);
         }},
        {"destinations outside the table are ignored",
         [](PelloranEngine& e) {
             // Source 3 is a valid one, so only the destination can be the reason that nothing is
             // counted.
             SetCable(e, 3.0f, 207);
             SetCable(e, 3.0f, -1);
             // Called directly, since SetCable turns a source out of range into a removal. 159 is
             // one past the last source, and a refused connection returns 0.
             EXPECT_EQ(PatchConnect(e, 159, kFm1Osc1), 0);
             EXPECT_EQ(PatchConnect(e, -2, kFm1Osc1), 0);
             PatchDisconnect(e, 5000);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.oscillators[0].connectionCount, 0);
             EXPECT_EQ(e.sourceOfDestination[kFm1Osc1], -1);
         }},
        {"INPUT_VCA1 puts VCA1 and its envelope to work",
         [](PelloranEngine& e) { SetCable(e, kFilter1, kDestinationVca1); },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.vcas[0].active, 1);
             EXPECT_EQ(e.vcas[0].connectionCount, 32);
             EXPECT_EQ(e.envelopes[0].active, 1);
             // No cable has been drawn from the envelope. The 32 come from the VCA, which counts
             // as a user of its own envelope as soon as its audio input is plugged in.
             EXPECT_EQ(e.envelopes[0].userCount, 32);
             // The gain inputs have their own table, indexed by VCA and voice, apart from the
             // cable slots in inputs.
             EXPECT_EQ(e.vcaGainInput[0][4], &e.envelopes[0].signals[4]);
             EXPECT_EQ(e.vcas[1].active, 0);
         }},
        {"removing INPUT_VCA1 keeps an envelope that another cable reads",
         [](PelloranEngine& e) {
             SetCable(e, kFilter1, kDestinationVca1);
             // The envelope now has two users of 32, the VCA and the mixer cable. Removing the VCA
             // cable takes the count from 64 to 32, so the envelope has to go on running.
             SetCable(e, kEnvelopeVca1, kMixerInput1);
             SetCable(e, -1.0f, kDestinationVca1);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.vcas[0].active, 0);
             EXPECT_EQ(e.envelopes[0].userCount, 32);
             EXPECT_EQ(e.envelopes[0].active, 1);
             // The filter fed nothing but VCA1, so it stops together with that cable.
             EXPECT_EQ(e.filters[0].active, 0);
             EXPECT_EQ(e.vcaGainInput[0][4], &e.envelopes[0].signals[4]); // kept
         }},
        {"no cable removed from INPUT_VCA1 twice",
         [](PelloranEngine& e) {
             // INPUT_VCA1 never had a cable here. A removal that gave back the VCA's share
             // regardless would take the 32 that belong to the mixer cable.
             SetCable(e, kEnvelopeVca1, kMixerInput1);
             SetCable(e, -1.0f, kDestinationVca1);
             SetCable(e, -1.0f, kDestinationVca1);
         },
         [](const PelloranEngine& e) { EXPECT_EQ(e.envelopes[0].userCount, 32); }},
        {"three sequencer cables add 96",
         [](PelloranEngine& e) {
             for (int32_t d : {kFm1Osc1, kFm1Osc2, kInputFilter1})
                 SetCable(e, kSequencerRow1, d);
             // Three destinations times 32. The sequencer keeps a single useCount, and the check
             // comes before the cables are pulled because the final state shows only zero.
             EXPECT_EQ(e.sequencer.useCount, 96);
             EXPECT_EQ(e.sequencer.active, 1);
             for (int32_t d : {kFm1Osc1, kFm1Osc2, kInputFilter1})
                 SetCable(e, -1.0f, d);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.sequencer.useCount, 0);
             EXPECT_EQ(e.sequencer.active, 0);
         }},
        {"only period positions feed a sync input",
         [](PelloranEngine& e) {
             // The LFO sine isn't a period signal, so the slot stays null, yet the cable is
             // registered and counted. That keeps the removal balanced: the next SetCable takes
             // the same 32 back.
             SetCable(e, kLfo1Sine, kSyncOsc1);
             EXPECT_EQ(e.inputs[kSyncOsc1][0], nullptr);
             EXPECT_EQ(e.lfos[0].connectionCount, 32); // the cable counts its source
             SetCable(e, kOsc2Period, kSyncOsc1);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.inputs[kSyncOsc1][3], &e.oscillators[1].signals[4 * kVoices + 3]);
             EXPECT_EQ(e.inputs[kSyncOsc1][3]->kind, kSignalPeriod);
             EXPECT_EQ(e.lfos[0].connectionCount, 0);
         }},
        {"LFO shapes are counted apart from the sine",
         [](PelloranEngine& e) {
             SetCable(e, kLfo1Square, kFm1Osc1);
             SetCable(e, kLfo1Sine, kFm1Osc2);
         },
         [](const PelloranEngine& e) {
             // Only the square adds to shapesNeeded, while both cables add to connectionCount: 32
             // + 32 = 64. A sine cable alone would leave shapesNeeded at 0.
             EXPECT_EQ(e.lfos[0].shapesNeeded, 32);
             EXPECT_EQ(e.lfos[0].outputUse[0], 32);
             EXPECT_EQ(e.lfos[0].outputUse[2], 32);
             EXPECT_EQ(e.lfos[0].connectionCount, 64);
         }},
        {"a one-record source feeds every voice from one record",
         [](PelloranEngine& e) { SetCable(e, kModWheel, kFm1Osc1); },
         [](const PelloranEngine& e) {
             // The use count goes up by 32 although there is a single record, since each voice
             // slot that points to it counts.
             EXPECT_EQ(e.signals[kModWheelSignal].useCount, 32);
             for (int32_t v = 0; v < kVoices; ++v)
                 EXPECT_EQ(e.inputs[kFm1Osc1][v], &e.signals[kModWheelSignal].voice[0]);
             EXPECT_EQ(e.inputs[kFm1Osc1][0]->shared, 1);
         }},
        {"sources of the other kind read silence or a low gate",
         [](PelloranEngine& e) {
             // Unlike the sync input, a mismatch here doesn't leave the slot null: it points to a
             // record that reads as silence or as a closed gate.
             SetCable(e, kKeyGateSource, kFm1Osc1);        // trigger words into a float input
             SetCable(e, kOsc1Sine, kTriggerVca1Envelope); // samples into a gate input
         },
         [](const PelloranEngine& e) {
             const VoiceSignal* gate = e.inputs[kFm1Osc1][9];
             ASSERT_NE(gate, nullptr);
             ASSERT_NE(gate->samples, nullptr);
             // samples points to the start of the block, and the history lies before it at
             // negative indices. Both parts have to be silent.
             for (int32_t i = -gate->historyLength; i < gate->blockSize; ++i)
                 EXPECT_EQ(gate->samples[i], 0.0f);
             const VoiceSignal* samples = e.inputs[kTriggerVca1Envelope][9];
             ASSERT_NE(samples, nullptr);
             ASSERT_NE(samples->data, nullptr);
             EXPECT_EQ(samples->data[kWordGate], 0);
         }},
        {"a sample and hold cable removed brings its count back",
         [](PelloranEngine& e) {
             SetCable(e, kSampleHold1, kFm1Osc1);
             EXPECT_EQ(e.sampleHolds[0].connectionCount, 32);
             SetCable(e, -1.0f, kFm1Osc1);
         },
         [](const PelloranEngine& e) {
             EXPECT_EQ(e.sampleHolds[0].connectionCount, 0);
             EXPECT_EQ(e.sampleHolds[0].active, 0);
         }},
    };
    // A new engine for each row keeps the counts of one case out of the next, and the trace puts
    // the name of the row into a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Allocated a;
        c.patch(*a.engine);
        c.check(*a.engine);
    }
}

// Every source hands out a record of every voice, and takes it back: after
// one cable from each source in turn, every count is back at its start.
TEST(PatchRouting, EverySourceConnectsAndReleases)
{
    Allocated a;
    PelloranEngine& e = *a.engine;
    for (int32_t s = 0; s < kSources; ++s) {
        SCOPED_TRACE(s);
        // The destination stays the same, so every call also disconnects the source before it. One
        // pass thus tests connecting and releasing for all sources.
        SetCable(e, static_cast<float>(s), kFm1Osc2);
        for (int32_t v = 0; v < kVoices; ++v) {
            const VoiceSignal* record = e.inputs[kFm1Osc2][v];
            // Fatal checks, because the next lines read through the pointer. Both the samples and
            // the data words have to be there, whichever kind the source is.
            ASSERT_NE(record, nullptr);
            ASSERT_NE(record->samples, nullptr);
            ASSERT_NE(record->data, nullptr);
        }
    }
    // The last source has no successor to push it out, so it is removed by hand before the counts
    // are read.
    SetCable(e, -1.0f, kFm1Osc2);
    // Takes the common base, so one lambda serves all the module types below. The total, the
    // internal users and the tally of each output are separate counts, and each could be left over
    // by itself.
    auto quiet = [](const ModuleBase& m) {
        EXPECT_EQ(m.connectionCount, 0);
        EXPECT_EQ(m.userCount, 0);
        for (int32_t use : m.outputUse)
            EXPECT_EQ(use, 0);
    };
    for (const auto& m : e.oscillators)
        quiet(m);
    for (const auto& m : e.filters)
        quiet(m);
    for (const auto& m : e.envelopes)
        quiet(m);
    for (const auto& m : e.lfos)
        quiet(m);
    for (const auto& m : e.followerModules)
        quiet(m);
    for (const auto& m : e.sampleHolds)
        quiet(m);
    quiet(e.mixer);
    quiet(e.noise);
    quiet(e.triggerDelay);
    quiet(e.ringModulator);
    quiet(e.formant);
    quiet(e.frequencyShifter);
    // The sequencer and the engine's own signals keep their tally in useCount, so the lambda
    // doesn't cover them.
    EXPECT_EQ(e.sequencer.useCount, 0);
    for (const EngineSignal& signal : e.signals)
        EXPECT_EQ(signal.useCount, 0);
}

} // namespace

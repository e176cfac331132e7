// The engine through its two entries: tables after initialisation, a note in
// tune over the keyboard with velocity, the reference tone, rate changes,
// the core's command rules, the queue and the routing.
#include "EngineFixture.h"

#include "RealTimeGuard.h"

#include <algorithm>
#include <limits>

namespace {

using namespace TessalyTest;

// Drives a whole engine with numbered commands and rendered blocks, then checks either the samples
// or the engine's public state. Send fills one record kept by the fixture and passes it on, so
// fields a test does not write still hold what an earlier command or a played key put there, and
// several tests rest on this. Pitch and level of a note are measured only after some blocks have
// passed. Tests that compare two renderings build a separate engine for each.
TEST(TessalyEngine, TablesAndRateDependentValues)
{
    Engine a(44100.0f, false);
    CTessaly& e = *a.e;
    // The entry for x semitones stands at x + 120: 132 is an octave up and 2.0, 0 is ten octaves
    // down and 2^-10 = 1/1024, 127 is a fifth.
    EXPECT_EQ(e.semitones[120], 1.0f);
    EXPECT_EQ(e.semitones[132], 2.0f);
    EXPECT_EQ(e.semitones[0], 1.0f / 1024.0f);
    EXPECT_NEAR(e.semitones[127], std::pow(2.0, 7.0 / 12.0), 1e-6);
    // One period spans 8192 entries, so a quarter is 2048. The extra entry repeats the first,
    // which lets a read between neighbours at the end do without wrapping.
    EXPECT_EQ(e.sines[8192], e.sines[0]);
    EXPECT_NEAR(e.sines[2048], 1.0f, 1e-7);
    EXPECT_NEAR(e.tangents[4096], 1.0f, 1e-6);
    EXPECT_EQ(e.noteTable[21], 27.5f);
    EXPECT_EQ(e.noteTable[60], 261.62f);
    EXPECT_EQ(e.noteTable[69], 440.0f);
    EXPECT_EQ(e.noteTable[108], 4186.01f);
    EXPECT_EQ(e.noteTable[127], 12543.85f);
    EXPECT_EQ(e.noteTable[20], 1.0f);
    EXPECT_EQ(e.coarseTable[48], 1.0f);
    EXPECT_EQ(e.chordWindow, 200);
    EXPECT_EQ(e.recorders[0]->trailPeriod, 200);
    EXPECT_EQ(e.history, 9);

    a.Send(2, [](EngineCommand& c) { c.sampleRate = 48000.0f; });
    // The two values follow the rate in opposite directions: 200 x 48000 / 44100 = 217.7 becomes
    // 218, while 200 x 44100 / 48000 = 183.75 becomes 183.
    EXPECT_EQ(e.chordWindow, 218);
    for (MotionRecorder* r : e.recorders)
        EXPECT_EQ(r->trailPeriod, 183);

    // Rates that are not positive and finite leave the engine as it is.
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        a.Send(2, [&](EngineCommand& c) { c.sampleRate = bad; });
        EXPECT_EQ(e.sampleRate, 48000.0f);
        EXPECT_EQ(e.chordWindow, 218);
    }
}

TEST(TessalyEngine, FreshEngineRendersNothingAndPostsNothing)
{
    // Built without the fixture, which would call Init. The buffers start at 7 because the render
    // must not touch them at all; writing silence would fail too.
    auto e = std::make_unique<CTessaly>();
    std::vector<float> l(kBlock, 7.0f), r(kBlock, 7.0f);
    e->Render(nullptr, nullptr, l.data(), r.data());
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(l[static_cast<size_t>(i)], 7.0f);
    int32_t m[4];
    EXPECT_FALSE(e->queue.Read(m));
    // After Init this same connection is in place from the start, so it is the missing
    // initialisation that is answered with 1.
    EXPECT_EQ(e->Connect(0, 19, 0), 1);
}

TEST(TessalyEngine, NotesSoundInTuneOverTheKeyboard)
{
    for (float rate : {44100.0f, 48000.0f}) {
        Engine a(rate);
        for (int32_t note : {33, 45, 57, 69, 81, 93}) {
            a.On(note);
            a.Capture(40);
            const std::vector<float> x = a.Capture(static_cast<int32_t>(rate / kBlock / 2));
            const double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            const double f = StrongestNear(x, rate, expected);
            // 0.2 % is about 3.5 cents: 0.11 Hz at key 33 and 3.5 Hz at key 93. At key 69 the
            // bound is 1 Hz.
            EXPECT_NEAR(f, expected, note == 69 ? 1.0 : expected * 0.002) << note << " at " << rate;
            EXPECT_GT(Rms(x), 0.01) << note;
            a.Off(note);
            // Lets the release die away, so that the next key is measured without the last one.
            a.Capture(200);
        }
    }
}

TEST(TessalyEngine, VelocityReachesTheAmplifierThroughAConnection)
{
    auto level = [](bool connect, int32_t velocity) {
        Engine a;
        if (connect) {
            for (int32_t v = 0; v < kVoices; ++v)
                EXPECT_EQ(a.e->Connect(14, 33, v), 0);
        }
        a.On(69, velocity);
        a.Capture(40);
        return Rms(a.Capture(100));
    };
    // Unconnected, velocity changes nothing; connected, a harder key is louder.
    EXPECT_NEAR(level(false, 30), level(false, 120), 1e-6);
    const double soft = level(true, 30), hard = level(true, 120);
    EXPECT_GT(hard, soft * 1.5);
}

TEST(TessalyEngine, ReferenceToneOnBothOutputs)
{
    Engine a(44100.0f, false);
    a.Send(273, [](EngineCommand& c) { c.value = 1; });
    std::vector<float> l, r;
    for (int32_t b = 0; b < 500; ++b) {
        a.Block();
        l.insert(l.end(), a.left.begin(), a.left.end());
        r.insert(r.end(), a.right.begin(), a.right.end());
    }
    EXPECT_EQ(l, r);
    float peak = 0.0f;
    for (float x : l)
        peak = std::fmax(peak, std::fabs(x));
    EXPECT_NEAR(peak, 0.25f, 0.001f);
    EXPECT_NEAR(StrongestNear(l, 44100.0, 440.0), 440.0, 0.2);
}

TEST(TessalyEngine, RateChangeSilencesEveryVoice)
{
    Engine a;
    a.Mode(3, 4);
    for (int32_t n : {60, 64, 67})
        a.On(n);
    a.Capture(20);
    EXPECT_EQ(a.e->gateState[0], kGateSounding);
    a.Send(2, [](EngineCommand& c) { c.sampleRate = 96000.0f; });
    // Every lane is checked, not just those of the three keys; a negative assignment means that no
    // key holds the lane.
    for (int32_t v = 0; v < kVoices; ++v) {
        EXPECT_EQ(a.e->gateState[v], kGateSilent) << v;
        EXPECT_LT(a.e->assigned[v], 0) << v;
    }
    const std::vector<float> x = a.Capture(4);
    for (float s : x)
        ASSERT_LT(std::fabs(s), 1e-6f);
    // A key played again sounds again.
    a.On(64);
    EXPECT_GT(Rms(a.Capture(40)), 0.01);
}

// Setting the rate the engine already runs at (a host re-activating it)
// renders no block of its own: a mono voice's free-running oscillator keeps
// the phase a render without the call has, and the next key sounds alike.
TEST(TessalyEngine, SameRateSetAgainKeepsTheFreeRunningPhase)
{
    for (float rate : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        Engine once(rate), again(rate);
        for (Engine* e : {&once, &again}) {
            e->Mode(6, 1);
            e->Capture(600); // past every glide, which a new set-up ends at once
        }
        // Only this engine gets the rate a second time, so a block or a reset caused by it shows
        // as a difference from the other.
        again.Send(2, [&](EngineCommand& c) { c.sampleRate = rate; });
        EXPECT_EQ(once.Capture(30), again.Capture(30));
        once.On(60);
        again.On(60);
        const std::vector<float> a = once.Capture(40), b = again.Capture(40);
        EXPECT_GT(Rms(a), 0.01);
        const auto first = std::mismatch(a.begin(), a.end(), b.begin());
        EXPECT_EQ(first.first, a.end()) << "first differs at frame " << (first.first - a.begin());
    }
}

TEST(TessalyEngine, CoreCommandRules)
{
    Engine a;
    CTessaly& e = *a.e;
    const int32_t w = e.ringWrite;
    // Keys 20 and 128 lie just outside the keys with a pitch in the note table. They must not
    // reach the ring, and neither may the release of such a key.
    a.On(20);
    a.On(128);
    a.Off(20);
    EXPECT_EQ(e.ringWrite, w);
    a.On(60, 127);
    EXPECT_EQ(e.ring[w], 60);
    // The ring holds the velocity one lower, 127 as 126, and a release as the negated key number.
    EXPECT_EQ(e.ringVelocity[w], 126);
    a.Off(60);
    EXPECT_EQ(e.ring[w + 1], -60);

    a.Send(52, [](EngineCommand& c) {
        c.glideTime = 0.0f;
        c.value = 1;
    });
    // A time of 0 gives a base of 1, a longer time gives less. The second command finds value
    // still at 1 in the record, and glideTime20 is 20 times the time: 100 x 20 = 2000.
    EXPECT_EQ(e.glideBase, 1.0f);
    EXPECT_EQ(e.glideOn, 1);
    a.Send(52, [](EngineCommand& c) { c.glideTime = 100.0f; });
    EXPECT_LT(e.glideBase, 1.0f);
    EXPECT_EQ(e.glideTime20, 2000.0f);

    for (auto [in, stored] : {std::pair{1.0f, 0.99f}, {-0.3f, 0.0f}, {0.4f, 0.4f}}) {
        a.Send(17, [&, in = in](EngineCommand& c) {
            c.voice = 3;
            c.width = in;
        });
        // The limit of 0 .. 0.99 is also written back into the caller's record, so a later command
        // sent from it carries the held value.
        EXPECT_EQ(a.r.width, stored);
        EXPECT_EQ(e.width[1][3], stored);
    }

    a.Send(6, [](EngineCommand& c) {
        c.voice = 2;
        c.range = 0;
        c.coarse = 0;
        c.flag = 0;
    });
    EXPECT_EQ(e.lowRange[2], 1);
    // Range 0 and coarse 0 are still in the record from the command before. Code 4 gives the first
    // oscillator a factor of 1/128 and leaves lowRange alone, which code 6 had set for its voice.
    a.Send(4, [](EngineCommand& c) { c.voice = 5; });
    EXPECT_EQ(e.lowRange[5], 0);
    EXPECT_FLOAT_EQ(e.rangeFactor[0][5], 1.0f / 128.0f);
    a.Send(6, [](EngineCommand& c) { c.range = 3; c.coarse = 12; c.voice = 2; });
    EXPECT_EQ(e.lowRange[2], 0);
    EXPECT_FLOAT_EQ(e.rangeFactor[2][2], 2.0f);

    for (int32_t code : {264, 265}) {
        a.Send(code, [](EngineCommand& c) {
            c.syncOn = 1;
            // A beat at tempo 20 lasts 3000 ms; 8 of them make 24000 ms, held to 5000.
            c.tempo = 20.0f;
            c.division = 8.0f;
            c.level = 1.5f;
        });
    }
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(e.delay.timeTarget[side], 5000.0f);
        // Held at 0.99, then to lose 8 dB per second of the 5 s line.
        EXPECT_NEAR(e.delay.feedbackTarget[side], 0.01f, 0.0005f);
    }
    a.Send(264, [](EngineCommand& c) {
        c.tempo = 120.0f;
        c.division = -4.0f;
    });
    // Code 264 sets side 1, and -4 divides the beat: 500 / 4 = 125 ms.
    EXPECT_FLOAT_EQ(e.delay.timeTarget[1], 125.0f);

    // Voice spread: -1 for one voice, -1 .. 0.99936 for 32.
    a.Mode(3, 1);
    a.Block();
    EXPECT_FLOAT_EQ(e.spread[0], -1.0f);
    a.Mode(3, 32);
    a.Block();
    EXPECT_FLOAT_EQ(e.spread[0], -1.0f);
    EXPECT_NEAR(e.spread[31], 0.99936f, 1e-5f);
}

TEST(TessalyEngine, QueueKeepsTheFirst200Messages)
{
    AKMessageQueue q;
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_TRUE(q.Post(1, i, 0, 0));
    // A full queue refuses the new message and keeps the old ones; the reads below must find 0 to
    // 199 in order.
    EXPECT_FALSE(q.Post(1, 999, 0, 0));
    // kEmpty is reserved: it is refused as a message value even by a fresh queue with room.
    EXPECT_FALSE(AKMessageQueue().Post(0, AKMessageQueue::kEmpty, 0, 0));
    int32_t m[4];
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_TRUE(q.Read(m));
        EXPECT_EQ(m[1], i);
    }
    EXPECT_FALSE(q.Read(m));
    EXPECT_TRUE(q.Post(0, 1, 0, 0));
}

TEST(TessalyEngine, RoutingPlacesAndRemoval)
{
    Engine a(44100.0f, false);
    CTessaly& e = *a.e;
    // The LFO twice onto the cutoff modulation of voice 3 takes two places.
    EXPECT_EQ(e.Connect(18, 16, 3), 0);
    EXPECT_EQ(e.Connect(18, 16, 3), 0);
    EXPECT_EQ(e.routing[16][3][0], 18);
    EXPECT_EQ(e.routing[16][3][1], 18);
    EXPECT_EQ(e.filter.cutoffModulation[3].count, 2);
    EXPECT_EQ(e.filter.cutoffModulation[3].ports[0], &e.lfo.output);
    EXPECT_EQ(e.lfo.useCount, 2);
    // Disconnect takes the destination first, the other way round from Connect. Source -1 stands
    // for every source, so both LFO places go, and with its last user gone the LFO stops.
    e.Disconnect(16, -1, 3);
    for (int32_t p = 0; p < kSummedPlaces; ++p)
        EXPECT_EQ(e.routing[16][3][p], -1);
    EXPECT_EQ(e.filter.cutoffModulation[3].count, 0);
    EXPECT_EQ(e.lfo.running, 0);

    // A single input takes one source; a full destination reports 1.
    EXPECT_EQ(e.routing[19][0][0], 0);
    EXPECT_EQ(e.Connect(2, 19, 0), 1);
    // The same source may fill every place; each connection takes one of its own.
    for (int32_t k = 0; k < kSummedPlaces; ++k)
        EXPECT_EQ(e.Connect(13, 2, 0), 0);
    EXPECT_EQ(e.Connect(13, 2, 0), 1);
    // Source -1 and unknown numbers change nothing.
    EXPECT_EQ(e.Connect(-1, 2, 0), 1);
    EXPECT_EQ(e.Connect(99, 2, 1), 1);
    EXPECT_EQ(e.Connect(0, 99, 1), 1);
    // Destination -1 removes the source everywhere for the voice.
    EXPECT_EQ(e.Connect(13, -1, 0), 0);
    EXPECT_EQ(e.oscillators[0].voices[0].pitchModulation.count, 0);

    // The motion recorders and the formant pad join the catalogue.
    EXPECT_EQ(e.recorders[1]->gate[4], e.GatePort(4));
    EXPECT_EQ(e.Connect(33, 67, 4), 0);
    // A recorder counts its readers as the modules do, and disconnecting the formant input has to
    // give the use back as well as clear the pointer.
    EXPECT_EQ(e.recorders[1]->users, 1);
    EXPECT_EQ(e.formant->xSources[4][0], &e.recorders[1]->outputs[4]);
    e.Disconnect(67, 33, 4);
    EXPECT_EQ(e.formant->xSources[4][0], nullptr);
    EXPECT_EQ(e.recorders[1]->users, 0);
}

TEST(TessalyEngine, FixedRoutingsAndTheWheelDepth)
{
    Engine a(44100.0f, false);
    CTessaly& e = *a.e;
    a.Send(85, [](EngineCommand& c) { c.controller = 0.75f; });
    for (int32_t v : {0, 17}) {
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(e.oscillators[k].voices[v].modulationGain, 7.2f);
        EXPECT_FLOAT_EQ(e.filterRecord.modulationDepth, -0.4f);
        // The record keeps the depth as -0.4 and the filter gets it times -60, which makes +24.
        EXPECT_FLOAT_EQ(e.filter.modulationDepth[v], -0.4f * -60.0f);
    }
    a.Send(18, [](EngineCommand& c) {
        c.voice = 0;
        c.wave[0] = 0;
        c.wave[1] = 1;
        c.width = 0.5f;
    });
    // With the wave just set for the voice the sign turns: the same controller value that gave 7.2
    // before now gives -7.2.
    a.e->SetModulationDepth(0, 0.75f);
    EXPECT_FLOAT_EQ(e.oscillators[0].voices[0].modulationGain, -7.2f);

    // Oscillator modulation on: oscillator 3 and noise into the modulation
    // mix, the mix onto both oscillators' modulation inputs.
    a.Send(20, [](EngineCommand& c) {
        c.value = 1;
        c.oscModOn = 1;
        c.osc2KeyboardOn = 0;
        c.osc3KeyboardOn = 1;
    });
    EXPECT_EQ(e.routing[24][5][0], 3);
    EXPECT_EQ(e.routing[25][5][0], 4);
    EXPECT_EQ(e.oscillators[0].voices[5].modulation, &e.mixer.outputs[5][5]);
    EXPECT_EQ(e.oscillators[1].voices[5].modulation, &e.mixer.outputs[5][5]);
    EXPECT_EQ(e.filter.modulation[5], &e.mixer.outputs[5][5]);
    a.Send(20, [](EngineCommand& c) {
        c.value = 0;
        c.oscModOn = 0;
    });
    EXPECT_EQ(e.routing[24][5][0], -1);
    EXPECT_EQ(e.oscillators[0].voices[5].modulation, nullptr);
    EXPECT_EQ(e.filter.modulation[5], nullptr);

    // Pitch bend with oscillator 2 off the keyboard: 1 and 3 follow the wheel.
    a.Send(20, [](EngineCommand& c) {
        c.osc2KeyboardOn = 0;
        c.osc3KeyboardOn = 1;
    });
    a.Send(103, [](EngineCommand& c) {
        c.value = 1;
        c.bend = 1.0f;
    });
    EXPECT_NE(e.oscillators[0].voices[7].bend, nullptr);
    EXPECT_EQ(e.oscillators[1].voices[7].bend, nullptr);
    EXPECT_NE(e.oscillators[2].voices[7].bend, nullptr);
    a.Send(103, [](EngineCommand& c) { c.value = 0; });
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(e.oscillators[k].voices[7].bend, nullptr);
    // The routing table has to forget the wheel along with the pointers, or the place would still
    // count as taken.
    EXPECT_EQ(e.routing[1][7][0], -1);
}

TEST(TessalyEngine, PitchWheelBendsTheSoundingNote)
{
    Engine a;
    a.Send(103, [](EngineCommand& c) {
        c.value = 1;
        c.bend = 1.0f; // 12 semitones
    });
    // Full wheel with a range of 12 semitones raises key 57 from 220 to 440 Hz. The 600 blocks
    // before the measurement give the bend time to settle.
    a.Send(86, [](EngineCommand& c) { c.bend = 1.0f; });
    a.On(57);
    a.Capture(600);
    EXPECT_NEAR(StrongestNear(a.Capture(500), 44100.0, 440.0), 440.0, 1.0);
}

TEST(TessalyEngine, ModulationMatrixReachesTheFilter)
{
    // The LFO through matrix channel 0 onto the cutoff: the sound changes.
    auto render = [](bool connect) {
        Engine a;
        a.Send(262, [](EngineCommand& c) {
            c.rate = 5.0f;
            c.waveCode = kLfoSquare;
        });
        for (int32_t v = 0; v < kVoices; ++v) {
            a.r.cutoff = 500.0f;
            a.r.voice = v;
            a.Send(3);
            if (connect) {
                // Two hops: the LFO into the input of matrix channel 0, then that channel's
                // output, source 19, onto the cutoff. Code 51 sets the channel's level, with slot
                // 0 naming the channel.
                EXPECT_EQ(a.e->Connect(18, 46, v), 0);
                EXPECT_EQ(a.e->Connect(19, 16, v), 0);
                a.r.slot = 0;
                a.r.level = 1.0f;
                a.Send(51);
            }
        }
        a.On(45);
        return a.Capture(400);
    };
    const std::vector<float> plain = render(false), modulated = render(true);
    double difference = 0.0;
    for (size_t i = 0; i < plain.size(); ++i)
        difference += std::fabs(plain[i] - modulated[i]);
    EXPECT_GT(difference / static_cast<double>(plain.size()), 0.01);
}

TEST(TessalyEngine, NothingAllocatesInRenderOrCommands)
{
    Engine a;
    a.Mode(3, 32);
    a.Send(80, [](EngineCommand& c) {
        c.flag = 1;
        c.param3 = 0.5f;
        c.rate = 0.5f;
        c.param1 = 0.5f;
    });
    a.Send(263, [](EngineCommand& c) {
        c.flag = 1;
        c.param1 = 0.3f;
    });
    a.e->formant->enabled = 1;
    // Keys 40 to 71 are 32 keys, one for each voice of the mode set above.
    for (int32_t n = 40; n < 72; ++n)
        a.On(n);
    a.Capture(10);
    // The fixture's key log has reserved 4096 entries, so the few key reports recorded while
    // counting allocate nothing.
    const long allocations = Norvane::Test::AllocationsOf([&] {
        for (int32_t b = 0; b < 100; ++b) {
            a.Send(85, [&](EngineCommand& c) { c.controller = static_cast<float>(b % 10) * 0.1f; });
            a.Send(3, [&](EngineCommand& c) {
                c.voice = b % 32;
                c.cutoff = 800.0f + static_cast<float>(b);
            });
            // Connected and taken out again in the same round, so the places at destination 16 do
            // not fill up over the 100 blocks.
            a.e->Connect(18, 16, b % 32);
            a.e->Disconnect(16, 18, b % 32);
            a.Block();
        }
        a.Off(-1);
        for (int32_t b = 0; b < 5; ++b)
            a.Block();
    });
    EXPECT_EQ(allocations, 0);
    for (float x : a.left)
        ASSERT_TRUE(std::isfinite(x));
}

} // namespace

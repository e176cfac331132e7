// The port catalogue: taking and giving back sources, attaching and
// detaching destinations, the slot counts, numbers outside the catalogue,
// and no allocation on the block path.
#include "TessalyFixture.h"

#include "RealTimeGuard.h"

#include <cmath>

namespace {

using namespace TessalyTest;

// Builds a full set of modules, works it through catalogue numbers, then reads the modules' public
// counters, pointers and sample buffers to see what a call did. AcquireSource hands out a port and
// counts a user; AttachInput stores that port under the source number that DetachInput must name
// later. AllModules initialises the set, and its Connect chains the two calls. The last test wires
// a whole path on every lane, sends the commands and renders blocks in signal order.
struct AllModules {
    std::unique_ptr<TessalyModules> m = std::make_unique<TessalyModules>();
    // GoogleTest's fatal assertions return from the function they stand in and so cannot be used
    // in a constructor; a failed Init is recorded here and construction goes on.
    AllModules()
    {
        OscillatorCommand oc;
        for (int32_t k = 0; k < 3; ++k) {
            oc.polarity = k == 2 ? 1 : 0;
            EXPECT_EQ(m->oscillators[k].Init(k + 1, oc), 0);
        }
        EXPECT_EQ(m->noise.Init(Init44()), 0);
        EXPECT_EQ(m->filter.Init(Init44()), 0);
        for (int32_t k = 0; k < 2; ++k) {
            EnvelopeInit e;
            e.kind = k + 1;
            e.history = kHistory;
            EXPECT_EQ(m->envelopes[k].Init(e), 0);
        }
        EXPECT_EQ(m->mixer.Init(Init44()), 0);
        EXPECT_EQ(m->amplifier.Init(Init44()), 0);
        EXPECT_EQ(m->attenuators.Init(Init44()), 0);
        LfoInit l;
        l.history = kHistory;
        EXPECT_EQ(m->lfo.Init(l), 0);
        EXPECT_EQ(m->chorus.Init(44100.0f, kBlock), 0);
        EXPECT_EQ(m->delay.Init(kBlock), 0);
    }
    // The default voice path: oscillators and noise into the mixer, the
    // mixer into the filter, the filter into the amplifier, the envelopes.
    void Connect(int32_t source, int32_t destination, int32_t v)
    {
        SignalPort* p = m->AcquireSource(source, v);
        ASSERT_NE(p, nullptr) << source;
        EXPECT_EQ(m->AttachInput(destination, p, v, source), 0) << destination;
    }
};

TEST(TessalyCatalogue, TakingAndGivingBackSwitchesModules)
{
    AllModules a;
    TessalyModules& m = *a.m;
    // One run state serves all the filter's lanes: with lanes 0 and 1 taken, giving back lane 0
    // leaves it running, and the second release stops it.
    ASSERT_NE(m.AcquireSource(5, 0), nullptr);
    ASSERT_NE(m.AcquireSource(5, 1), nullptr);
    m.ReleaseSource(5, 0);
    EXPECT_EQ(m.filter.running, 1);
    m.ReleaseSource(5, 1);
    EXPECT_EQ(m.filter.running, 0);
    // A stopped filter still has to clear its outputs. The 1 is planted in lane 3, which nobody
    // had taken, so Process must zero more than the lanes that were in use.
    m.filter.outputs[3].data[0] = 1.0f;
    m.filter.Process();
    EXPECT_EQ(m.filter.outputs[3].data[0], 0.0f);

    // Oscillators count readers per voice; the last reader clears the voice.
    SignalPort* o = m.AcquireSource(2, 4);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(m.oscillators[1].running, 1);
    EXPECT_EQ(m.oscillators[1].voices[4].readers, 1);
    // Unlike the filter, the oscillator clears the voice inside the release itself: no Process
    // call comes between the planted 1 and the check.
    o->data[0] = 1.0f;
    m.ReleaseSource(2, 4);
    EXPECT_EQ(o->data[0], 0.0f);
    EXPECT_EQ(m.oscillators[1].running, 0);
    m.ReleaseSource(2, 4); // never below 0
    EXPECT_EQ(m.oscillators[1].voices[4].readers, 0);
    EXPECT_EQ(m.oscillators[1].useCount, 0);

    // The amplifier runs only with an audio input and a user.
    TestPort in;
    ASSERT_NE(m.AcquireSource(6, 0), nullptr);
    EXPECT_EQ(m.amplifier.running, 0);
    m.AttachInput(31, &in.port, 0, 5);
    EXPECT_EQ(m.amplifier.running, 1);
    m.DetachInput(31, 0, 5);
    EXPECT_EQ(m.amplifier.running, 0);
}

TEST(TessalyCatalogue, SyncInputsTakeOnlySyncPorts)
{
    AllModules a;
    TessalyModules& m = *a.m;
    SignalPort* sync = m.AcquireSource(1, 0);
    SignalPort* audio = m.AcquireSource(0, 0);
    m.AttachInput(8, sync, 0, 1);
    EXPECT_EQ(m.oscillators[1].voices[0].syncInput, sync);
    // Offering an audio port to a sync input does more than refuse it: the sync port attached
    // before is dropped as well, and the input ends up null.
    m.AttachInput(8, audio, 0, 0);
    EXPECT_EQ(m.oscillators[1].voices[0].syncInput, nullptr);
    m.AttachInput(13, sync, 0, 1);
    m.ReleaseSource(1, 0);
    // The released port is filled with kNoSyncEvent, and the fill starts at -kHistory because data
    // points past the history frames kept in front of the block.
    for (int32_t i = -kHistory; i < kBlock; ++i)
        EXPECT_EQ(sync->data[i], static_cast<float>(kNoSyncEvent));
}

TEST(TessalyCatalogue, SummedInputsAndUnknownIds)
{
    AllModules a;
    TessalyModules& m = *a.m;
    TestPort p(0.1f);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(m.AttachInput(7, &p.port, 3, 20 + i), 0);
    EXPECT_EQ(m.AttachInput(7, &p.port, 3, 40), 1);
    EXPECT_EQ(m.oscillators[1].voices[3].pitchModulation.count, 6);
    // Neither an id that was never attached nor -1 removes anything. Here -1 is no wildcard,
    // whereas the engine's Disconnect takes it as every source.
    m.DetachInput(7, 3, 99);
    m.DetachInput(7, 3, -1);
    EXPECT_EQ(m.oscillators[1].voices[3].pitchModulation.count, 6);
    m.DetachInput(7, 3, 22);
    EXPECT_EQ(m.oscillators[1].voices[3].pitchModulation.count, 5);

    // The grouped destinations reach every list and free the id everywhere.
    EXPECT_EQ(m.AttachInput(59, &p.port, 0, 18), 0);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(m.oscillators[k].voices[0].pitchModulation.count, 1);
    EXPECT_EQ(m.AttachInput(61, &p.port, 0, 18), 0);
    EXPECT_EQ(m.mixer.levelModulation[1][0].count, 1);
    m.DetachInput(59, 0, 18);
    m.DetachInput(61, 0, 18);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(m.oscillators[k].voices[0].pitchModulation.count, 0);
    EXPECT_EQ(m.mixer.levelModulation[0][0].count, 0);

    struct Slots {
        int32_t destination, count;
    };
    for (const Slots& s : {Slots{0, 1}, Slots{2, 6}, Slots{13, 1}, Slots{16, 6}, Slots{31, 1}, Slots{33, 6},
                           Slots{46, 1}, Slots{62, 6}, Slots{66, 1}, Slots{68, 6}, Slots{69, 0}, Slots{-1, 0}})
        EXPECT_EQ(TessalyModules::InputSlotCount(s.destination), s.count) << s.destination;
}

// Keeps the voice that the release hook was called with. The initial -1 means it has not been
// called, as voices count from 0.
class RecordingModules : public TessalyModules {
  public:
    int32_t released = -1;

  protected:
    void Oscillator3DepthReleased(int32_t voice) override { released = voice; }
};

TEST(TessalyCatalogue, NumbersOutsideTheCatalogueWriteNothing)
{
    AllModules a;
    TessalyModules& m = *a.m;
    TestPort p(0.5f);
    for (int32_t source : {-1, 32, 36, 1000, -100000})
        EXPECT_EQ(m.AcquireSource(source, 0), nullptr) << source;
    for (int32_t source : {-1, 36, 1000})
        m.ReleaseSource(source, 0);
    // Gaps inside the range are refused like numbers past its end: 63 and 67 lie among
    // destinations that do have slots, such as 62, 66 and 68.
    for (int32_t destination : {-1, 63, 67, 69, 500})
        EXPECT_EQ(m.AttachInput(destination, &p.port, 0, 1), 1) << destination;
    // Engine sources give no port before the engine is initialised, then
    // the same port every time; voices outside the lanes are held to them.
    for (int32_t source : {11, 12, 13, 16, 27, 28, 29})
        EXPECT_EQ(m.AcquireSource(source, 0), nullptr) << source;
    TestPort wheel, keyboard;
    m.engine.pitchWheel = &wheel.port;
    m.engine.keyboard[31] = &keyboard.port;
    m.initialised = 1;
    EXPECT_EQ(m.AcquireSource(16, 0), &wheel.port);
    EXPECT_EQ(m.AcquireSource(16, 5), &wheel.port);
    EXPECT_EQ(m.AcquireSource(11, 40), &keyboard.port);
    // Source 19 is attenuator channel 0, so this is channel 7, and voice -3 is held to lane 0.
    // Each channel keeps its own use count.
    EXPECT_NE(m.AcquireSource(19 + 7, -3), nullptr);
    EXPECT_EQ(m.attenuators.useCount[7], 1);

    RecordingModules r;
    TestPort depth(0.2f);
    EXPECT_EQ(r.AttachInput(56, &depth.port, 2, 13), 0);
    // Id 14 was never attached, so the hook must stay quiet; taking away 13, the source really
    // there, reports voice 2.
    r.DetachInput(56, 2, 14);
    EXPECT_EQ(r.released, -1);
    r.DetachInput(56, 2, 13);
    EXPECT_EQ(r.released, 2);
}

TEST(TessalyCatalogue, AVoicePathRendersWithoutAllocating)
{
    AllModules a;
    TessalyModules& m = *a.m;
    for (int32_t v = 0; v < kVoices; ++v) {
        a.Connect(0, 19, v);
        a.Connect(2, 20, v);
        a.Connect(3, 21, v);
        a.Connect(4, 22, v);
        a.Connect(9, 18, v);
        a.Connect(5, 31, v);
        a.Connect(8, 32, v);
        a.Connect(7, 15, v);
        a.Connect(1, 8, v);
        a.Connect(18, 16, v);
        // No module here reads the amplifier, so the test takes its output itself; it runs only
        // with both an input and a user.
        ASSERT_NE(m.AcquireSource(6, v), nullptr);
    }
    // The envelopes are given bare pointers to these gates, so the vector gets its full size here
    // and must not grow afterwards.
    std::vector<GatePort> gates(kVoices);
    OscillatorCommand oc;
    oc.pulseGain = oc.sawGain = oc.triangleGain = 0.5f;
    MixerCommand mc;
    FilterCommand fc;
    EnvelopeCommand ec;
    ec.attackMs = 5.0f;
    ec.decayMs = 200.0f;
    ec.releaseMs = 100.0f;
    ec.sustain = 0.7f;
    for (int32_t v = 0; v < kVoices; ++v) {
        m.envelopes[0].gate[v] = m.envelopes[1].gate[v] = &gates[static_cast<size_t>(v)].port;
        gates[static_cast<size_t>(v)].Set(1, 1);
        oc.voice = mc.voice = fc.voice = ec.voice = v;
        for (auto& o : m.oscillators)
            o.Command(oc, kOscWave);
        mc.gateState = fc.gateState = kGateSounding;
        m.mixer.Command(mc, 118);
        for (int32_t ch = 0; ch < 4; ++ch) {
            mc.channel = ch;
            mc.level = 0.25f;
            m.mixer.Command(mc, 119);
            mc.switchOn = ch > 0;
            m.mixer.Command(mc, 121);
        }
        m.filter.Command(fc, 1);
        fc.resonance = 0.5f;
        m.filter.Command(fc, 0);
        m.envelopes[0].Command(ec, 54);
        m.envelopes[1].Command(ec, 54);
        m.amplifier.SetGate(v, kGateSounding);
    }
    std::vector<float> l(kBlock), r(kBlock);
    float voicePeak = 0.0f;
    // Modules run before their readers: oscillators, noise, LFO and envelopes first, then mixer,
    // filter and amplifier. Oscillator 0 also precedes oscillator 1, which reads its sync port. In
    // another order a reader would find the previous block's samples.
    auto block = [&](int32_t b) {
        for (int32_t v = 0; v < kVoices; ++v) {
            oc.voice = v;
            oc.frequency = 110.0f * static_cast<float>(v + 1);
            oc.gateState = kGateSounding;
            oc.width = 0.3f;
            oc.sync = 1;
            for (auto& o : m.oscillators)
                o.Command(oc, kOscVoice);
        }
        for (auto& o : m.oscillators)
            o.Process();
        m.noise.Process();
        m.lfo.Process();
        m.envelopes[0].Process();
        m.envelopes[1].Process();
        m.mixer.Process();
        m.filter.Process();
        m.amplifier.Process();
        std::fill(l.begin(), l.end(), 0.0f);
        for (int32_t v = 0; v < kVoices; ++v)
            for (int32_t i = 0; i < kBlock; ++i)
                l[static_cast<size_t>(i)] += m.amplifier.outputs[0][v].data[i] * 0.05f;
        // fmax passes over a NaN, so this peak says nothing about one; the check for finite
        // samples at the end covers that, on the output of the effects.
        for (float x : l)
            voicePeak = std::fmax(voicePeak, std::fabs(x));
        // Assigning between vectors of equal size reuses the storage, so the copy adds nothing to
        // the allocation count. Both effects then work in place, with the same buffers as input
        // and output.
        r = l;
        m.chorus.Process(l.data(), r.data(), l.data(), r.data(), kBlock);
        m.delay.Process(l.data(), r.data(), l.data(), r.data(), kBlock);
        // The retrigger flag is cleared after the block that saw it, so the envelopes are not
        // started anew in every block.
        for (auto& g : gates)
            g.gate.retrigger = 0;
        (void)b;
    };
    for (int32_t b = 0; b < 20; ++b)
        block(b);
    EXPECT_EQ(Norvane::Test::AllocationsOf([&] {
                  for (int32_t b = 0; b < 200; ++b)
                      block(b);
              }),
              0);
    for (float x : l)
        ASSERT_TRUE(std::isfinite(x));
    // The peak is taken before the effects, from 32 voices summed at 0.05 each: full-scale voices
    // all in phase would reach 1.6.
    EXPECT_GT(voicePeak, 0.01f);
    EXPECT_LT(voicePeak, 4.0f);
}

} // namespace

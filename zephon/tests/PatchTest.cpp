/*
 * Wires oscillators, the filter, envelope 1 and the VCA together through PatchPoints and checks
 * both the bookkeeping and the sound. Make hands out a newly initialised patch, so the tests share
 * no state. Connect and Disconnect work on numbered sources and destinations, while AcquireSource
 * and AttachInput take or feed a port by pointer. The first three tests look at use counts and
 * per-voice pointers without rendering; the last renders a whole voice path.
 */
#include "ZephonFixture.h"
#include "zephon/PatchPoints.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>

using namespace Norvane::Zephon;
using Norvane::Zephon::Test::Source;

namespace {

std::unique_ptr<PatchPoints> Make()
{
    auto p = std::make_unique<PatchPoints>();
    EXPECT_EQ(p->Init(), 0);
    return p;
}

} // namespace

TEST(ZephonPatchPoints, VcaRunsOnlyWithAnInputAndAConsumer)
{
    auto p = Make();
    // Taking the VCA's output gives it a consumer, but inUse stays 0 until something also feeds
    // its input.
    const SignalPort* out = p->AcquireSource(kSrcVca, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(p->vca.inUse, 0);
    p->Connect(kSrcOscillator1 + kOscSaw, kDstVcaAudio1);
    EXPECT_EQ(p->vca.inUse, 1);
    p->Disconnect(kDstVcaAudio1);
    EXPECT_EQ(p->vca.inUse, 0);
    EXPECT_EQ(p->vca.inputUses, 0);
    EXPECT_EQ(p->oscillators[0].useCount, 0);
    EXPECT_EQ(p->oscillators[0].inUse, 0);
    EXPECT_EQ(p->oscillators[0].wasInUse, 1); // clears its outputs once
}

TEST(ZephonPatchPoints, SyncInputsTakeOnlySyncPorts)
{
    struct Case {
        const char* name;
        int32_t source;
        bool patched;
    };
    const Case cases[] = {
        {"oscillator 1 sync", kSrcOscillator1 + kOscSync, true},
        {"oscillator 1 sawtooth", kSrcOscillator1 + kOscSaw, false},
        {"envelope 1", kSrcEnvelope1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Make();
        // Sync is wired voice by voice: voice 17 of oscillator 2 must point at Sync(17) of
        // oscillator 1. An audio or envelope source must leave the pointer null.
        p->Connect(c.source, 11); // oscillator 2's sync input
        for (int32_t v : {0, 17, 31}) {
            const SyncPort* s = p->oscillators[1].voices[v].sync;
            if (c.patched)
                EXPECT_EQ(s, p->oscillators[0].Sync(v));
            else
                EXPECT_EQ(s, nullptr);
        }
    }
}

TEST(ZephonPatchPoints, CodesOutsideTheRangesAndOccupiedInputsChangeNothing)
{
    struct Case {
        const char* name;
        int32_t source, destination;
    };
    const Case cases[] = {
        {"source 63", 63, kDstVcaAudio1},
        {"source -1", -1, kDstVcaAudio1},
        {"destination 77", kSrcFilter, 77},
        {"destination -1", kSrcFilter, -1},
        {"a source of a module not built here", 27, kDstVcaAudio1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Make();
        int32_t before[kDestinationCodes];
        // The whole table is compared afterwards, so a stray write to an entry other than the
        // addressed one also fails the test.
        std::memcpy(before, p->patch, sizeof(before));
        EXPECT_EQ(p->Connect(c.source, c.destination), 0);
        EXPECT_EQ(std::memcmp(before, p->patch, sizeof(before)), 0);
        EXPECT_EQ(p->connections, 0);
        EXPECT_EQ(p->filter.useCount, 0);
        EXPECT_EQ(p->vca.inputUses, 0);
        // Swaps a source code from 0 to 62 for 99, so AcquireSource gets a code out of range in
        // each case: -1 and 63 go in unchanged, 27 becomes 99.
        EXPECT_EQ(p->AcquireSource(c.source < 0 || c.source > 62 ? c.source : 99, 0), nullptr);
        p->Disconnect(c.destination);
        // Limited to the destinations out of range, because a valid one such as kDstVcaAudio1
        // would really take the port and raise the count checked here.
        if (c.destination < 0 || c.destination >= kDestinationCodes) {
            p->AttachInput(c.destination, &p->filter.outputs[0], 0);
            p->DetachInput(c.destination, 0);
            EXPECT_EQ(p->vca.inputUses, 0);
        }
    }
    // An occupied input keeps its cable: the caller disconnects first.
    auto p = Make();
    p->Connect(kSrcOscillator1 + kOscSaw, kDstFilterAudio1);
    p->Connect(kSrcOscillator1 + kOscSine, kDstFilterAudio1);
    EXPECT_EQ(p->patch[kDstFilterAudio1], kSrcOscillator1 + kOscSaw);
    // The refused cable must not leave a use behind, or the sine would count as having a consumer.
    EXPECT_EQ(p->oscillators[0].voices[5].uses[kOscSine], 0);
    EXPECT_EQ(p->filter.voices[5].audio[0], &p->oscillators[0].outputs[kOscSaw][5]);
    p->Disconnect(kDstFilterAudio1);
    EXPECT_EQ(p->patch[kDstFilterAudio1], kUnpatched);
    EXPECT_EQ(p->filter.voices[5].audio[0], nullptr);
}

TEST(ZephonPatchPoints, CabledVoicePathSoundsWithoutAllocating)
{
    auto p = Make();
    p->Connect(kSrcOscillator1 + kOscSaw, kDstFilterAudio1);
    p->Connect(kSrcFilter, kDstVcaAudio1);
    p->Connect(kSrcEnvelope1, kDstVcaLinear);
    // Without this reader the VCA has no consumer and stays out of use, cables or not.
    const SignalPort* out = p->AcquireSource(kSrcVca, 0);
    Source gate(1.0f);
    p->AttachInput(kDstEnvelope1Gate, &gate.port, 0);
    p->vca.l1 = 1.0f;
    p->vca.k1 = 1.0f;
    FilterParams fp;
    fp.audio[0] = 1.0f;
    p->filter.SetParams(fp, kFilterAudioAmounts);
    fp.type = kFilterLowPass;
    fp.cutoff = 5000.0f;
    p->filter.SetParams(fp, kFilterVoice);
    fp.gateState = Norvane::Tessaly::kGateSounding;
    p->filter.SetParams(fp, kFilterGate);
    p->envelope1.SetParameter(p->envelopeSetup, kEnvSetParameter);
    p->vca.gateState[0] = Norvane::Tessaly::kGateSounding;
    Norvane::Zephon::Test::Play(p->oscillators[0], 0, 220.0f);
    float peak = 0.0f;
    const long allocations = Norvane::Test::AllocationsOf([&] {
        // Each module runs after the ones that feed it, so a block crosses the whole chain in one
        // turn; 100 turns of 44 frames give 4400 samples.
        for (int32_t b = 0; b < 100; ++b) {
            p->oscillators[0].ProcessBlock();
            p->filter.ProcessBlock();
            p->envelope1.ProcessBlock();
            p->vca.ProcessBlock();
            for (int32_t i = 0; i < 44; ++i)
                peak = std::fmax(peak, std::fabs(out->data[i]));
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 1.0f);
}

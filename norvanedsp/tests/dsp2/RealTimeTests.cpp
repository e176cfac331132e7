// Processing, parameter changes and resets of the generators and the
// algorithmic reverb allocate nothing.
#include "Dsp2Support.h"
#include "GeneratorHarness.h"
#include "generators/FunctionGenerator.h"
#include "generators/Sequencer.h"
#include "reverb/AlgoReverb.h"

#include <gtest/gtest.h>

using namespace Norvane::dsp;
using namespace dsp2test;

TEST(RealTime, ModulesProcessWithoutAllocating)
{
    AlgoReverb reverb;
    reverb.Prepare(48000.0f, 512);
    Sequencer seq("TestSequencer", 0, 24, {});
    seq.Prepare(48000.0f, 512);
    std::vector<float> cells(24 * 32, 1.0f);
    seq.SetStepMatrix(cells.data(), cells.size() * 4);
    // Declared before the function generator that is given its address, so it is destroyed after
    // it.
    std::mt19937 rng(5489);
    FunctionGenerator fg;
    fg.SetRandomGenerator(&rng);
    fg.Prepare(48000.0f, 512);

    std::vector<float> l = SeededNoise(4096, 1), r = SeededNoise(4096, 2);
    Host host;
    host.playing = true;
    // Room for 50800 events is taken before the guard exists, so push_back in Host::Block does not
    // grow the vector while the record fits.
    host.sent.reserve(200 * 254); // the harness's own record
    AllocationGuard guard;
    for (int i = 0; i < 200; ++i) {
        // Sizes run from 1 to 2048 (1, 390, 779 and so on), so blocks fall on both sides of the
        // 512 given to Prepare.
        const uint32_t frames = 1 + (i * 389) % 2048;
        for (uint32_t p = 0; p < reverb.GetNumParameters(); ++p)
            reverb.SetParameter(p, static_cast<float>((i * 7 + p) % 11) / 10.0f);
        // The values go through 0 to 3, so the on/off switch gets 0 on one pass in four.
        for (uint32_t p : {IGenerator::kOnOff, IGenerator::kMode, IGenerator::kMidiSync, IGenerator::kRateSynced})
            seq.SetParameter(p, static_cast<float>((i + p) % 4));
        seq.SetParameter(IGenerator::kRateUnSynced, 120.0f);
        seq.SetParameter(Sequencer::kPolyrhythm, static_cast<float>(i % 2));
        for (uint32_t p = 0; p < fg.GetNumParameters(); p += 3)
            fg.SetParameter(p, static_cast<float>((i + p) % 5) / 4.0f);
        const float* in[2] = {l.data(), r.data()};
        // Input and output share their buffers: the reverb works in place, and each pass feeds on
        // what the last one left.
        float* out[2] = {l.data(), r.data()};
        BlockContext b;
        b.inputs = in;
        b.outputs = out;
        b.numInputs = b.numOutputs = 2;
        b.frames = frames;
        reverb.Process(b);
        host.Note(0x90, static_cast<uint8_t>(40 + i % 30));
        // Host::Block clears the input list, so the note reaches the sequencer and not the
        // function generator after it.
        host.Block(seq, frames, 48000.0f);
        host.Block(fg, frames, 48000.0f);
        if (i % 50 == 49) {
            reverb.Reset();
            seq.Reset();
            fg.Reset();
        }
    }
    EXPECT_EQ(guard.Count(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    // Shows that events did flow, without which a count of zero would prove little.
    EXPECT_FALSE(host.sent.empty());
}

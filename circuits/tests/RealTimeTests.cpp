// The audio-thread calls of the circuit models never allocate, lock or throw,
// the rate change from the kernel's audio thread included.
#include "GuitarAmpModel.h"
#include "PreampVibratoModel.h"
#include "RealTimeGuard.h"
#include "ToneCircuits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Norvane::circuits;
using Norvane::Test::RealTimeGuard;

TEST(CircuitRealTime, RateChangesAndProcessingNeverAllocateOrLock)
{
    // Construction, Setup and the buffers below may allocate, so they come before the guard.
    auto amp = std::make_unique<GuitarAmpModel>();
    ASSERT_TRUE(amp->Setup(48000.0));
    auto preamp = std::make_unique<PreampVibratoModel>();
    ToneCircuitFilter tone;
    VolumeBassToneFilter bass;
    SoftClipper clipper;
    std::vector<float> in(32, 0.1f), out(32), right(32);
    float s = 0.0f;
    RealTimeGuard guard;
    // The rates jump up as well as down, so storage sized by the rate would have to grow while the
    // guard is counting.
    for (float fs : {44100.0f, 192000.0f, 11025.0f, 96000.0f, 48000.0f}) {
        amp->SetSampleRate(fs);
        preamp->SetSampleRate(fs);
        tone.SetSampleRate(fs);
        bass.SetSampleRate(fs);
        clipper.SetSampleRate(fs);
        amp->Control(GuitarAmpModel::kReverbLevel) = 0.5f;
        // On at 192000 and 96000, off at the other rates, so both settings are processed.
        amp->Control(GuitarAmpModel::kOnAxis) = fs > 50000.0f ? 1.0f : 0.0f;
        CircuitBlock record{fs, 32, false};
        for (int b = 0; b < 200; ++b) {
            amp->Process(in.data(), out.data(), record);
            preamp->Process(in.data(), out.data(), right.data(), 32);
            // The three filters share one state variable; the sample values do not matter to this
            // test.
            tone.Process(in.data(), out.data(), 32, s);
            bass.Process(in.data(), out.data(), 32, s);
            clipper.Process(in.data(), out.data(), 32, s);
        }
        amp->Reset();
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    // Shows that the reverb was running, so the zero counts cover its path too.
    EXPECT_TRUE(amp->ReverbActive());
}

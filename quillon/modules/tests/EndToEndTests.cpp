// The modules inside the kernel: the default program plays in tune, its notes
// end, and nothing on the audio path allocates, locks or throws.

#include "QuillonModules.h"
#include "QuillonTestKernel.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Norvane::Quillon::Test {
namespace {

struct PlayingKernel : DefaultKernel {
    PlayingKernel() : DefaultKernel(false)
    {
        kernel.SetSampleRate(48000.0f);
        InstallQuillonModules(kernel.QGlobals().routines);
        uint8_t* block = kernel.QGlobals().ProgramBlock(true);
        auto* area = reinterpret_cast<ModuleConnection*>(block + RecordOffset(Id::ConnectionArea) +
                                                         4 * kConnectionAreaFirstWord);
        // No pitch modulation into the three oscillators.
        for (int i = 0; i < kMaxConnections; ++i) {
            const uint8_t d = area[i].destinationSlot;
            if ((d == Id::Vco1 || d == Id::Vco2 || d == Id::SubOsc) && area[i].destinationInput == 0)
                area[i].amount = 0;
        }
        // The filter as a low-pass.
        uint8_t* filter = block + RecordOffset(Id::Filter);
        PutWord(filter, 7, 1);
        PutWord(filter, 6, 0);
        Start();
    }
    // Renders `blocks` blocks into left and right.
    void Render(int blocks, std::vector<float>& left, std::vector<float>& right, uint8_t on = 0, uint8_t off = 0)
    {
        for (int i = 0; i < blocks; ++i) {
            Block b;
            if (i == 0 && on)
                b.Midi(0x90, on, 100);
            if (i == 0 && off)
                b.Midi(0x80, off, 0);
            EXPECT_GE(Run(b), 0);
            left.insert(left.end(), b.left, b.left + 32);
            right.insert(right.end(), b.right, b.right + 32);
        }
    }
};

// Frequency from the mean period between rising zero crossings (interpolated).
double MeasuredFrequency(const std::vector<float>& x, size_t from, double fs)
{
    std::vector<double> crossings;
    for (size_t n = from + 1; n < x.size(); ++n)
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
            crossings.push_back(static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]));
    if (crossings.size() < 3)
        return 0.0;
    return fs * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t n = from; n < to && n < x.size(); ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

TEST(QuillonEndToEnd, Note69PlaysAt440HzOnBothSidesAndItsReleaseEndsTheVoice)
{
    PlayingKernel k;
    std::vector<float> left, right;
    k.Render(600, left, right, 69);
    EXPECT_GT(Rms(left, 4800, left.size()), 0.01);
    EXPECT_NEAR(MeasuredFrequency(left, 4800, 48000.0), 440.0, 1.0);
    EXPECT_NEAR(MeasuredFrequency(right, 4800, 48000.0), 440.0, 1.0);
    ASSERT_GE(k.FirstVoiceInState(kVoiceSounding), 0);

    std::vector<float> tailL, tailR;
    k.Render(8, tailL, tailR, 0, 69);
    EXPECT_LT(k.FirstVoiceInState(kVoiceSounding), 0);
    EXPECT_LT(k.FirstVoiceInState(kVoiceReleased), 0);
    // What is left is the output stage's DC-block tail, gone within 0.1 s.
    std::vector<float> afterL, afterR;
    k.Render(150, afterL, afterR);
    EXPECT_LT(Rms(afterL, afterL.size() - 320, afterL.size()), 1e-5);
}

TEST(QuillonEndToEnd, InTuneOverTheKeyboard)
{
    for (int note : {33, 45, 57, 69, 81, 93}) {
        SCOPED_TRACE(note);
        PlayingKernel k;
        std::vector<float> left, right;
        k.Render(900, left, right, static_cast<uint8_t>(note));
        const double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        EXPECT_NEAR(MeasuredFrequency(left, 9600, 48000.0) / expected, 1.0, 0.003);
    }
}

TEST(QuillonEndToEnd, TheArpeggiatorStepsThroughTheHeldNotes)
{
    DefaultKernel k(false);
    k.kernel.SetSampleRate(48000.0f);
    InstallQuillonModules(k.kernel.QGlobals().routines);
    uint8_t* arp = k.kernel.QGlobals().ProgramBlock(true) + RecordOffset(Id::Arpeggio);
    const float rate = 24.0f * 15.0f; // 24 steps per second
    std::memcpy(arp + 20, &rate, 4);
    PutWord(arp, 6, 1u); // on, up, one octave
    k.Start();
    std::vector<uint32_t> played;
    int seen = k.host.count;
    for (int block = 0; block < 300; ++block) {
        Block b;
        if (block == 0) {
            b.Midi(0x90, 60, 100);
            b.Midi(0x90, 64, 100);
        }
        ASSERT_GE(k.Run(b), 0);
        if (k.host.count != seen && MidiStatusKind(k.host.last.c) == 9)
            played.push_back(MessageData1(k.host.last.c));
        seen = k.host.count;
    }
    ASSERT_GE(played.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(played.begin(), played.begin() + 4), (std::vector<uint32_t>{60, 64, 60, 64}));
}

TEST(QuillonEndToEnd, ChordsAndReleasesNeitherAllocateLockNorThrow)
{
    PlayingKernel k;
    k.Run(4);
    Norvane::Test::RealTimeGuard guard;
    for (int block = 0; block < 600; ++block) {
        Block b;
        const uint8_t key = static_cast<uint8_t>(36 + (block * 7) % 48);
        if (block % 3 == 0)
            b.Midi(0x90, key, 100);
        if (block % 5 == 0)
            b.Midi(0x80, static_cast<uint8_t>(36 + ((block - 40) * 7 + 4800) % 48), 0);
        ASSERT_GE(k.Run(b), 0);
        for (float s : b.left)
            ASSERT_TRUE(std::isfinite(s));
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

} // namespace
} // namespace Norvane::Quillon::Test

// The modules inside the kernel: the default program plays in tune, its notes
// end, and nothing on the audio path allocates, locks or throws.

#include "QuillonModules.h"
#include "QuillonTestKernel.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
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

// The program header's pitch offset A, which every voice's note input follows.
float PitchOffsetA(DefaultKernel& k)
{
    float a;
    std::memcpy(&a, k.kernel.QGlobals().Record(Id::ProgramHeader) + 32, 4);
    return a;
}

void RunBlocks(DefaultKernel& k, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        Block b;
        ASSERT_GE(k.Run(b), 0);
    }
}

void SendControl(DefaultKernel& k, uint8_t controller, uint8_t value)
{
    Block b;
    b.Midi(0xB0, controller, value);
    ASSERT_GE(k.Run(b), 0);
}

TEST(QuillonEndToEnd, TheBendSwitchAndTheBendPairMoveTheProgramsPitch)
{
    // Bend range 12 semitones (bits 24-30), release at once (bits 21-22 0),
    // no touch reference; the output mode and the quantise bit by case.
    struct Case {
        const char* name;
        uint32_t modeBits;
        float held; // A while the switch is closed at position 0.25 (x 1.04)
    } const cases[] = {
        {"pitch offset", 0u, 12.0f * 2.0f * 0.26f},
        {"whole semitones", 1u << 23, 6.0f},
        {"bend ignored", 3u, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultKernel k(false);
        k.kernel.SetSampleRate(48000.0f);
        InstallQuillonModules(k.kernel.QGlobals().routines);
        PutWord(k.kernel.QGlobals().ProgramBlock(true) + RecordOffset(Id::ProgInputs), 4, 12u << 24 | c.modeBits);
        k.Start();
        RunBlocks(k, 4);

        SendControl(k, 49, 127); // the switch closes
        SendControl(k, 16, 96);  // one half of the position: nothing yet
        RunBlocks(k, 100);
        EXPECT_FLOAT_EQ(PitchOffsetA(k), 0.0f);
        SendControl(k, 48, 0); // the other half: (96 x 128) / 16384 - 0.5 = 0.25
        RunBlocks(k, 150);
        EXPECT_NEAR(PitchOffsetA(k), c.held, 1e-3f);

        SendControl(k, 49, 0); // the switch opens: the bend goes back to 0 at once
        RunBlocks(k, 150);
        EXPECT_NEAR(PitchOffsetA(k), 0.0f, 1e-3f);
    }
}

TEST(QuillonEndToEnd, PitchBendBendsTheNotesOverTheZonesRange)
{
    // The zone of the default program takes pitch bend over 2 semitones
    // (global word 17: bit 24, and 2 in bits 25-31); with bit 24 clear the
    // bend only moves the program inputs' output 0.
    for (const bool zoneBends : {true, false}) {
        SCOPED_TRACE(zoneBends);
        PlayingKernel k;
        // MIDI pitch bend reaches the program inputs while bit 31 of their word 4 is clear.
        for (bool edit : {true, false}) {
            PutWord(k.kernel.QGlobals().Record(Id::ProgInputs, edit), 4, 0u);
            PutWord(k.kernel.QGlobals().GlobalBlock(edit), kZoneWordIndex, zoneBends ? 5u << 24 : 4u << 24);
        }
        Block bend;
        bend.Midi(0xE0, 0x7F, 0x7F); // 8191 / 16384 up
        ASSERT_GE(k.Run(bend), 0);
        std::vector<float> left, right;
        k.Render(600, left, right, 69);
        const double semitones = zoneBends ? 8191.0 / 16384.0 * 2.0 * 2.0 : 0.0;
        EXPECT_NEAR(MeasuredFrequency(left, 9600, 48000.0), 440.0 * std::pow(2.0, semitones / 12.0), 1.0);
    }
}

TEST(QuillonEndToEnd, AnArpeggiatorSwitchedOnPlaysTheNotesAlreadyHeld)
{
    DefaultKernel k(false);
    k.kernel.SetSampleRate(48000.0f);
    InstallQuillonModules(k.kernel.QGlobals().routines);
    uint8_t* arp = k.kernel.QGlobals().ProgramBlock(true) + RecordOffset(Id::Arpeggio);
    const float rate = 24.0f * 15.0f; // 24 steps per second
    std::memcpy(arp + 20, &rate, 4);
    PutWord(arp, 6, 0u); // off
    k.Start();
    Block keys;
    keys.Midi(0x90, 60, 100);
    keys.Midi(0x90, 64, 100);
    ASSERT_GE(k.Run(keys), 0);
    RunBlocks(k, 20);
    ASSERT_GE(k.FirstVoiceInState(kVoiceSounding), 0);

    // On, up, one octave: the two keys still down become its pattern.
    k.Post({MakeMessage(84, kProgramScope, Id::Arpeggio, 1), 6u, 1u, 0u});
    std::vector<uint32_t> played;
    int seen = k.host.count;
    for (int block = 0; block < 300; ++block) {
        Block b;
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

// The program's chorus and delay, their share of the mix and their settings
// written into their running records.
struct EffectKernel : PlayingKernel {
    explicit EffectKernel(bool skipWhenOff = true)
    {
        QuillonProgram& p = kernel.MainProgram();
        Set(p.chorus, 5, 0.6f);
        Set(p.delay, 16, 0.5f);
        if (!skipWhenOff) {
            // The effects as they ran before: every block, switched on or not.
            kernel.QGlobals().routines.effectIdle[Kind::Chorus] = nullptr;
            kernel.QGlobals().routines.effectIdle[Kind::Delay] = nullptr;
        }
    }
    static void Set(QuillonModule& m, uint32_t word, float value) { std::memcpy(m.record + 4 * word, &value, 4); }
    static void Set(QuillonModule& m, uint32_t word, int32_t value) { std::memcpy(m.record + 4 * word, &value, 4); }
    void Switch(bool on)
    {
        kernel.SetKernelSetting(QuillonSoftwareAudioKernel::kChorusOn, on ? 1 : 0);
        kernel.SetKernelSetting(QuillonSoftwareAudioKernel::kDelayOn, on ? 1 : 0);
    }
};

TEST(QuillonEndToEnd, EffectsSwitchedOnLaterSoundAsIfTheyHadRunAllAlong)
{
    const struct {
        int32_t noiseModulation, delaySync;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "noise " << c.noiseModulation << ", sync " << c.delaySync);
        EffectKernel skipping, running(false), dry;
        std::vector<float> out[3][2];
        int i = 0;
        for (EffectKernel* k : {&skipping, &running, &dry}) {
            QuillonProgram& p = k->kernel.MainProgram();
            EffectKernel::Set(p.chorus, 9, c.noiseModulation);
            EffectKernel::Set(p.delay, 14, c.delaySync);
            // While switched off, nothing is played (the lines of a running
            // effect hold zeros) and the settings move: the delay heads and
            // the chorus centre glide.
            k->Render(50, out[i][0], out[i][1]);
            EffectKernel::Set(p.delay, 4, 20000.0f);
            EffectKernel::Set(p.delay, 5, 9000.0f);
            EffectKernel::Set(p.chorus, 14, 300.0f);
            k->Render(300, out[i][0], out[i][1]);
            if (k != &dry)
                k->Switch(true);
            k->Render(10, out[i][0], out[i][1]);
            k->Render(300, out[i][0], out[i][1], 48);
            k->Render(300, out[i][0], out[i][1], 0, 48);
            ++i;
        }
        EXPECT_TRUE(out[0][0] == out[1][0]);
        EXPECT_TRUE(out[0][1] == out[1][1]);
        // The effects are heard: the same notes without them differ.
        EXPECT_FALSE(out[0][0] == out[2][0]);
    }
}

TEST(QuillonEndToEnd, ASwitchedOffDelayLetsGoOfWhatItHeld)
{
    // An echo 12000 samples (375 blocks) late without feedback. The note
    // plays over blocks 150-200 (written past the part of the line that one
    // idle block clears), the delay is switched off at block 210 and on
    // again 1 or 170 blocks later. A delay that ran all along plays the
    // note's echo over blocks 525-575; one switched off has let go of it.
    for (int offBlocks : {1, 170}) {
        SCOPED_TRACE(offBlocks);
        double echo[2] = {};
        int i = 0;
        for (bool skip : {true, false}) {
            EffectKernel k(skip);
            uint8_t* delay = k.kernel.QGlobals().ProgramBlock(true) + RecordOffset(Id::Delay);
            for (const auto& [word, value] : {std::pair{4u, 12000.0f}, {5u, 12000.0f}, {8u, 0.0f}, {9u, 0.0f}})
                std::memcpy(delay + 4 * word, &value, 4);
            k.Start();
            EffectKernel::Set(k.kernel.MainProgram().delay, 16, 0.5f);
            k.kernel.SetKernelSetting(QuillonSoftwareAudioKernel::kDelayOn, 1);
            std::vector<float> left, right;
            k.Render(150, left, right);
            k.Render(50, left, right, 60);
            k.Render(10, left, right, 0, 60);
            k.kernel.SetKernelSetting(QuillonSoftwareAudioKernel::kDelayOn, 0);
            k.Render(offBlocks, left, right);
            k.kernel.SetKernelSetting(QuillonSoftwareAudioKernel::kDelayOn, 1);
            k.Render(600 - 210 - offBlocks, left, right);
            echo[i++] = Rms(left, 525 * 32, 575 * 32);
        }
        EXPECT_LT(echo[0], 1e-6);
        EXPECT_GT(echo[1], 1e-3);
    }
}

} // namespace
} // namespace Norvane::Quillon::Test

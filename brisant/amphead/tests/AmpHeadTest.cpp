// The amp head: the switched-off delay, the smoothed controls (reverb mix,
// mid taper), the limiter, the mono cabinet, stability over the control range
// and rates, and real-time safety of every path.
#include "amphead/AmpHead.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace Norvane::Brisant;

namespace {

constexpr int B = AmpHead::kBlockSize;
constexpr float kPi = 3.14159265f;

// One stereo block with the caller's input kept apart from the amp's scratch.
struct Block {
    float l[B] = {}, r[B] = {};
    float ol[B] = {}, orr[B] = {};
    void Run(AmpHead& amp)
    {
        float* in[2] = {l, r};
        float* out[2] = {ol, orr};
        amp.Process(in, out);
    }
};

void SetAll(AmpHead& amp, float drive, float treble, float mid, float bass, float reverb, float volume)
{
    amp.SetControl(AmpHead::kAmpOn, 1.0f);
    amp.SetControl(AmpHead::kCabinetOn, 1.0f);
    amp.SetControl(AmpHead::kStereoCabinet, 1.0f);
    amp.SetControl(AmpHead::kDrive, drive);
    amp.SetControl(AmpHead::kTreble, treble);
    amp.SetControl(AmpHead::kMid, mid);
    amp.SetControl(AmpHead::kBass, bass);
    amp.SetControl(AmpHead::kReverb, reverb);
    amp.SetControl(AmpHead::kVolume, volume);
}

// Runs silent blocks until the smoothers have reached their targets.
void Settle(AmpHead& amp, int blocks = 400)
{
    Block b;
    for (int i = 0; i < blocks; ++i) {
        std::fill(std::begin(b.l), std::end(b.l), 0.0f);
        std::fill(std::begin(b.r), std::end(b.r), 0.0f);
        b.Run(amp);
    }
}

} // namespace

TEST(AmpHead, SwitchedOffDelaysByExactly32Frames)
{
    auto amp = std::make_unique<AmpHead>();
    SetAll(*amp, 0.9f, 0.2f, 0.3f, 0.8f, 1.0f, 1.0f);
    amp->SetControl(AmpHead::kAmpOn, 0.4f);
    std::vector<float> previousL(B, 0.0f), previousR(B, 0.0f);
    Block b;
    for (int block = 0; block < 6; ++block) {
        for (int i = 0; i < B; ++i) {
            b.l[i] = std::sin(0.11f * (block * B + i));
            b.r[i] = 0.5f * std::cos(0.07f * (block * B + i));
        }
        const std::vector<float> l(b.l, b.l + B), r(b.r, b.r + B);
        b.Run(*amp);
        for (int i = 0; i < B; ++i) {
            EXPECT_EQ(b.ol[i], block == 0 ? 0.0f : previousL[i] + 1e-29f);
            EXPECT_EQ(b.orr[i], block == 0 ? 0.0f : previousR[i] + 1e-29f);
        }
        previousL = l;
        previousR = r;
    }
}

TEST(AmpHead, ReverbControlOneGivesMixPoint35)
{
    auto amp = std::make_unique<AmpHead>();
    SetAll(*amp, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f);
    Settle(*amp);
    EXPECT_NEAR(amp->GetReverb().GetParameter(CSVerb::kMix), 0.35f, 1e-5f);
    EXPECT_NEAR(amp->GetReverb().GetDryGain(), 0.806f, 1e-3f);
    EXPECT_NEAR(amp->GetReverb().GetWetGain(), 0.592f, 1e-3f);
    // The reverb as the amp head builds it.
    EXPECT_FLOAT_EQ(amp->GetReverb().GetParameter(CSVerb::kRoom), 0.8f);
    EXPECT_NEAR(amp->GetReverb().GetParameter(CSVerb::kDamping), 0.12f, 1e-7f);
    EXPECT_EQ(amp->GetReverb().GetParameter(CSVerb::kEqPosition), 1.0f);
    EXPECT_EQ(amp->GetReverb().GetParameter(CSVerb::kEqOn), 0.0f);
}

TEST(AmpHead, MidTaperSpansFrom0_0398To1)
{
    struct Case {
        float mid;
        double taper;
    };
    for (const Case c : {Case{0.0f, std::pow(10.0, -1.4)}, Case{1.0f, 1.0}, Case{0.5f, std::pow(10.0, -0.7)}}) {
        SCOPED_TRACE(c.mid);
        auto amp = std::make_unique<AmpHead>();
        SetAll(*amp, 0.5f, 0.5f, c.mid, 0.5f, 0.0f, 0.5f);
        Settle(*amp);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(amp->GetToneStack(ch).GetMidTaper(), c.taper, 1e-5);
    }
    EXPECT_NEAR(std::pow(10.0, -1.4), 0.0398, 1e-4);
}

// The smoothers: drive stepped three times per block, the tone controls
// twice (once per channel), the volume and reverb once.
TEST(AmpHead, SmoothersStepOncePerUseAndBlock)
{
    auto amp = std::make_unique<AmpHead>();
    SetAll(*amp, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    Block b;
    b.Run(*amp);
    auto after = [](int steps) { return 1.0f - std::pow(10.0f / 11.0f, float(steps)); };
    EXPECT_NEAR(amp->GetSmoother(1).value, after(3), 1e-6f);
    EXPECT_NEAR(amp->GetSmoother(2).value, after(2), 1e-6f);
    EXPECT_NEAR(amp->GetSmoother(3).value, after(2), 1e-6f);
    EXPECT_NEAR(amp->GetSmoother(4).value, after(2), 1e-6f);
    EXPECT_NEAR(amp->GetSmoother(8).value, after(1), 1e-6f);
    EXPECT_NEAR(amp->GetSmoother(9).value, after(1), 1e-6f);
    for (const int unused : {0, 5, 6, 7})
        EXPECT_EQ(amp->GetSmoother(unused).value, 0.0f);
}

// A loud tone, centred or panned hard to one side, comes out of the limiter
// at full scale (reverb 0 and volume 1, so the output is the limiter's). Past
// the first attack, the envelope's finite attack (a time constant of 22 us at
// every rate) lets a sharp rising peak through by up to about 10 %. Panned
// hard, the drive puts the two channels in opposite phase: the louder
// channel's negative half-waves must be limited too (they pass at 1.17 when
// only the larger signed sample is watched).
TEST(AmpHead, LimiterHoldsFullScale)
{
    struct Case {
        const char* name;
        float left, right;
        bool cabinet, stereoCabinet;
        bool limits; // loud enough to pass full scale before the limiter
        float hz = 220.0f;
        float drive = 0.5f;
    };
    const Case cases[] = {
        {"centre", 1.0f, 1.0f, false, true, false},
        {"hard right", 0.0f, 1.0f, false, true, true},
        {"hard left", 1.0f, 0.0f, false, true, true},
        {"opposite", 1.0f, -0.6f, false, true, true},
        {"stereo cabinet", 0.0f, 1.0f, true, true, true, 800.0f,
         1.0f}, // in the cabinet's loudest band {"mono cabinet", 0.0f, 1.0f, true, false, false},
    };
    for (const float rate : {44100.0f, 96000.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate);
            auto amp = std::make_unique<AmpHead>();
            amp->SetSampleRate(rate);
            SetAll(*amp, c.drive, 0.8f, 0.5f, 0.8f, 0.0f, 0.5f);
            amp->SetControl(AmpHead::kCabinetOn, c.cabinet ? 1.0f : 0.0f);
            amp->SetControl(AmpHead::kStereoCabinet, c.stereoCabinet ? 1.0f : 0.0f);
            Settle(*amp);
            Block b;
            float peak = 0.0f;
            for (int block = 0; block < int(rate / B); ++block) {
                for (int i = 0; i < B; ++i) {
                    const float s = std::sin(2.0f * kPi * c.hz * (block * B + i) / rate);
                    b.l[i] = c.left * s;
                    b.r[i] = c.right * s;
                }
                b.Run(*amp);
                if (block < 4)
                    continue; // the envelope's attack
                for (int i = 0; i < B; ++i)
                    peak = std::max({peak, std::fabs(b.ol[i]), std::fabs(b.orr[i])});
            }
            EXPECT_LE(peak, 1.1f);
            if (c.limits) {
                EXPECT_GT(amp->GetLimiterEnvelope(), 1.25);
                EXPECT_GT(peak, 0.97f);
            }
        }
    }
}

TEST(AmpHead, MonoCabinetMakesBothChannelsEqual)
{
    for (const int response : {0, 7, 15}) {
        SCOPED_TRACE(response);
        auto mono = std::make_unique<AmpHead>();
        auto stereo = std::make_unique<AmpHead>();
        for (AmpHead* amp : {mono.get(), stereo.get()}) {
            SetAll(*amp, 0.6f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f);
            amp->SetControl(AmpHead::kCabinetResponse, response / 15.0f);
        }
        mono->SetControl(AmpHead::kStereoCabinet, 0.0f);
        EXPECT_EQ(mono->GetCabinet(0).GetCurrentIndex(), response);
        EXPECT_EQ(mono->GetCabinet(1).GetCurrentIndex(), response);
        Block m, s;
        bool stereoDiffers = false;
        for (int block = 0; block < 64; ++block) {
            for (int i = 0; i < B; ++i) {
                const int n = block * B + i;
                m.l[i] = s.l[i] = 0.8f * std::sin(0.031f * n);
                m.r[i] = s.r[i] = 0.3f * std::sin(0.173f * n + 1.0f);
            }
            m.Run(*mono);
            s.Run(*stereo);
            for (int i = 0; i < B; ++i) {
                EXPECT_EQ(m.ol[i], m.orr[i]);
                stereoDiffers = stereoDiffers || s.ol[i] != s.orr[i];
            }
        }
        EXPECT_TRUE(stereoDiffers);
    }
}

// Full-scale noise at the rates and control extremes: always finite, and
// bounded by what the stages can give (the limiter's attack overshoot, at
// most 1 / (1 − attack), through the reverb's worst-case gain and the volume).
TEST(AmpHead, StableOverControlRangeAndRates)
{
    struct Setting {
        float drive, treble, mid, bass, reverb, volume, response;
        bool stereo;
    };
    const Setting settings[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, true},        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, true},
        {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 12 / 15.0f, false}, {0.5f, 1.0f, 0.0f, 1.0f, 0.5f, 0.7f, 5 / 15.0f, true},
        {0.3f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 8 / 15.0f, false},
    };
    for (const float rate : {11025.0f, 44100.0f, 96000.0f, 192000.0f}) {
        for (size_t k = 0; k < std::size(settings); ++k) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, setting " << k);
            const Setting& st = settings[k];
            auto amp = std::make_unique<AmpHead>();
            amp->SetSampleRate(rate);
            SetAll(*amp, st.drive, st.treble, st.mid, st.bass, st.reverb, st.volume);
            amp->SetControl(AmpHead::kCabinetResponse, st.response);
            amp->SetControl(AmpHead::kStereoCabinet, st.stereo ? 1.0f : 0.0f);
            const double overshoot = 1.0 / (1.0 - amp->GetLimiterAttack());
            const double reverbGain = 0.592 * 4 * 0.25 / (1.0 - 0.98) + 1.0;
            const double bound = overshoot * reverbGain * 2.0;
            std::mt19937 rng(static_cast<unsigned>(k + 1));
            std::uniform_real_distribution<float> d(-1.0f, 1.0f);
            Block b;
            double peak = 0.0;
            const int blocks = static_cast<int>(rate / B); // one second
            for (int block = 0; block < blocks; ++block) {
                for (int i = 0; i < B; ++i) {
                    b.l[i] = d(rng);
                    b.r[i] = d(rng);
                }
                b.Run(*amp);
                for (int i = 0; i < B; ++i) {
                    ASSERT_TRUE(std::isfinite(b.ol[i]) && std::isfinite(b.orr[i])) << "block " << block;
                    peak = std::max({peak, double(std::fabs(b.ol[i])), double(std::fabs(b.orr[i]))});
                }
            }
            EXPECT_LE(peak, bound);
            // Silence afterwards lets everything ring down (the reverb's
            // decay to -60 dB takes about two seconds at every rate).
            for (int block = 0; block < blocks * 5; ++block) {
                std::fill(std::begin(b.l), std::end(b.l), 0.0f);
                std::fill(std::begin(b.r), std::end(b.r), 0.0f);
                b.Run(*amp);
            }
            for (int i = 0; i < B; ++i)
                EXPECT_LT(std::fabs(b.ol[i]) + std::fabs(b.orr[i]), 1e-4f);
        }
    }
}

TEST(AmpHead, InvalidRatesFallBackTo44100)
{
    for (const float rate : {0.0f, -48000.0f, NAN, INFINITY}) {
        auto amp = std::make_unique<AmpHead>();
        amp->SetSampleRate(rate);
        EXPECT_EQ(amp->GetSampleRate(), 44100.0f);
        EXPECT_EQ(amp->GetCabinet(0).GetSampleRate(), 44100.0f);
        EXPECT_EQ(amp->GetToneStack(0).GetBilinearConstant(), 88200.0);
        EXPECT_NEAR(amp->GetLimiterAttack(), std::pow(0.01, 10000.0 / 44100.0), 1e-12);
    }
}

// Every audio-path call, rate changes across the cabinet's rate classes
// included, allocates nothing and takes no lock.
TEST(AmpHead, AudioPathAllocatesAndLocksNothing)
{
    auto amp = std::make_unique<AmpHead>();
    SetAll(*amp, 0.7f, 0.3f, 0.6f, 0.4f, 0.8f, 0.6f);
    Block b;
    b.Run(*amp);
    Norvane::Test::RealTimeGuard guard;
    for (const float rate : {48000.0f, 96000.0f, 44100.0f, 192000.0f, 11025.0f}) {
        amp->SetSampleRate(rate);
        amp->Clear();
        for (int control = AmpHead::kAmpOn; control <= AmpHead::kVolume; ++control)
            amp->SetControl(control, 0.9f);
        for (int path = 0; path < 4; ++path) {
            amp->SetControl(AmpHead::kAmpOn, path == 0 ? 0.0f : 1.0f);
            amp->SetControl(AmpHead::kCabinetOn, path == 1 ? 0.0f : 1.0f);
            amp->SetControl(AmpHead::kStereoCabinet, path == 2 ? 0.0f : 1.0f);
            for (int i = 0; i < B; ++i)
                b.l[i] = b.r[i] = 0.5f * std::sin(0.2f * i);
            b.Run(*amp);
        }
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

TEST(AmpHead, IdleGlidesTheControlsAsProcessDoes)
{
    // One amp idles while another processes silence: through a settled
    // stretch and then each control moved in turn, their smoothers stay the
    // same at every block (an idle that kept resting past a change would
    // leave them behind).
    auto idling = std::make_unique<AmpHead>(), running = std::make_unique<AmpHead>();
    for (AmpHead* amp : {idling.get(), running.get()})
        SetAll(*amp, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    const struct {
        AmpHead::Control control;
        float value;
    } changes[] = {{AmpHead::kVolume, 0.5f}, {AmpHead::kDrive, 0.9f},  {AmpHead::kTreble, 0.1f},
                   {AmpHead::kMid, 0.8f},    {AmpHead::kBass, 0.2f},   {AmpHead::kReverb, 1.0f},
                   {AmpHead::kVolume, 0.7f}, {AmpHead::kDrive, 0.5f}};
    Block b;
    for (const auto& change : changes) {
        idling->SetControl(change.control, change.value);
        running->SetControl(change.control, change.value);
        for (int k = 0; k < 400; ++k) {
            idling->Idle();
            b.Run(*running);
            for (int s = 0; s < AmpHead::kControlCount; ++s)
                ASSERT_EQ(idling->GetSmoother(s).value, running->GetSmoother(s).value)
                    << "control " << change.control << " block " << k << " smoother " << s;
        }
    }
}

// The clavichord's effect chain driven directly: parameters and their
// read-back, the slots, the wah slot, the amp, resets on switching an effect
// on, long blocks, the real-time promise and full-scale stability.
#include "AnalogDelay.h"
#include "AnalogDualPhaser.h"
#include "Compressor.h"
#include "GuitarAmpModel.h"
#include "RealTimeGuard.h"
#include "TeagueModularChorus.h"
#include "VocalFilter.h"
#include "strumekfx/FxProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using Norvane::Strumek::FxProcessor;
using Norvane::Strumek::FxTransport;
using Norvane::Test::RealTimeGuard;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> Noise(size_t n, unsigned seed, float scale = 1.0f)
{
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = scale * static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    }
    return x;
}

struct Chain {
    std::unique_ptr<FxProcessor> fx = std::make_unique<FxProcessor>();
    FxTransport transport;

    // As the processor sets the chain up: reset, then the rate.
    explicit Chain(float fs = 44100.0f)
    {
        fx->Reset();
        fx->SetSampleRate(fs);
        transport.sampleRate = fs;
    }
    // Every tone switch on (the filter passes its input), volume 1, and the
    // wah slot passing (auto-wah chosen but off).
    void Transparent()
    {
        for (int i = 0; i < 4; ++i)
            fx->ToneSwitch(i) = 1.0f;
        fx->ToneVolumeTarget() = 1.0f;
        fx->SetParameter(FxProcessor::kWahSlot, 1.0f);
        // The switches are adopted one per block, and the volume settles.
        std::vector<float> silence(4096, 0.0f);
        Run(silence, silence, 32);
    }
    void Run(const std::vector<float>& inL, const std::vector<float>& inR, int block,
             std::vector<float>* outL = nullptr, std::vector<float>* outR = nullptr)
    {
        std::vector<float> l(inL.size()), r(inR.size());
        for (size_t i = 0; i < inL.size(); i += static_cast<size_t>(block)) {
            transport.frames = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), inL.size() - i));
            fx->Process(inL.data() + i, inR.data() + i, l.data() + i, r.data() + i, transport);
        }
        if (outL)
            *outL = l;
        if (outR)
            *outR = r;
    }
    void Slots(int a, int b, int c, int d)
    {
        const int types[4] = {a, b, c, d};
        for (int s = 0; s < 4; ++s)
            fx->SetParameter(FxProcessor::kFirstSlotType + static_cast<uint32_t>(s), types[s] / 7.0f + 0.01f);
    }
};

float Get(FxProcessor& fx, uint32_t id)
{
    float v = -1.0f;
    EXPECT_TRUE(fx.GetParameter(id, &v)) << id;
    return v;
}

} // namespace

TEST(FxProcessor, ParameterWritesAndReadBack)
{
    auto fx = std::make_unique<FxProcessor>();
    // Construction values.
    EXPECT_EQ(Get(*fx, 61), 1.0f);
    EXPECT_EQ(Get(*fx, 67), 1.0f);
    EXPECT_EQ(Get(*fx, 73), 0.354249f);
    EXPECT_EQ(Get(*fx, 55), 0.0f);
    EXPECT_EQ(Get(*fx, 100), 0.0f);
    float x, y;
    Norvane::Polyvault::VocalFilter::DefaultVowelPosition(0, &x, &y);
    EXPECT_EQ(Get(*fx, 125), x);
    EXPECT_EQ(Get(*fx, 130), y);
    for (int type = 0; type < FxProcessor::kNumEffectTypes; ++type) {
        EXPECT_TRUE(fx->Bypassed(type));
        EXPECT_EQ(Get(*fx, FxProcessor::kOnOffIds[type]), 0.0f);
    }

    struct Case {
        uint32_t id;
        float value;
        float readBack;
    };
    const Case cases[] = {// On/off: exactly 0.5 bypasses; the auto-wah switch enables at 0.5.
                          {62, 0.5f, 0.0f},
                          {62, 0.51f, 1.0f},
                          {92, 0.5f, 0.0f},
                          {92, 1.0f, 1.0f},
                          {99, kNaN, 0.0f},
                          {105, 0.5f, 1.0f},
                          {105, 0.49f, 0.0f},
                          // Wah slot: 0.5 chooses the auto-wah.
                          {120, 0.5f, 1.0f},
                          {120, 0.49f, 0.0f},
                          {120, 1.0f, 1.0f},
                          {120, kNaN, 0.0f},
                          // Slot types: 1 gives 6 (read back as 1), 0.5 gives 3, 0 gives 0.
                          {121, 1.0f, 1.0f},
                          {122, 0.5f, 3.0f * 0.16666667f},
                          {123, 0.0f, 0.0f},
                          {124, 0.3f, 2.0f * 0.16666667f},
                          {121, 5.0f, 1.0f},
                          {122, -1.0f, 0.0f},
                          {123, kNaN, 0.0f},
                          // Plain values and vowel positions as written.
                          {56, 0.25f, 0.25f},
                          {94, 7.5f, 7.5f},
                          {125, 0.3f, 0.3f},
                          {134, 0.9f, 0.9f}};
    for (const Case& c : cases) {
        EXPECT_TRUE(fx->SetParameter(c.id, c.value)) << c.id;
        EXPECT_EQ(Get(*fx, c.id), c.readBack) << c.id << " " << c.value;
    }
    fx->SetParameter(121, 1.0f);
    EXPECT_EQ(fx->SlotTypeWord(0), FxProcessor::kVocalFilter);
    fx->SetParameter(122, 0.5f);
    EXPECT_EQ(fx->SlotTypeWord(1), FxProcessor::kDelay);
    fx->SetParameter(123, 0.0f);
    EXPECT_EQ(fx->SlotTypeWord(2), FxProcessor::kFlanger);
    // Ids the chain does not own.
    for (uint32_t id : {54u, 106u, 117u, 119u, 135u}) {
        EXPECT_FALSE(fx->SetParameter(id, 1.0f)) << id;
        EXPECT_FALSE(fx->GetParameter(id, &x)) << id;
    }
}

TEST(FxProcessor, UnknownModuleIdThrowsAndUnknownNamesChangeNothing)
{
    auto fx = std::make_unique<FxProcessor>();
    try {
        fx->BindParameter("mda-leslie", "rate", 56);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown module in FxProcessor");
    }
    EXPECT_NO_THROW(fx->BindParameter("TS808", "no such name", 82));
    EXPECT_NO_THROW(fx->BindParameters());
}

TEST(FxProcessor, SilentWithConstructionValues)
{
    Chain chain;
    const auto x = Noise(4096, 1);
    std::vector<float> l, r;
    chain.Run(x, x, 32, &l, &r);
    // Silence but for the wah's settling at its operating point.
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_LT(std::fabs(l[i]), 1e-5f) << i;
        ASSERT_EQ(r[i], l[i]) << i;
    }
}

TEST(FxProcessor, VolumeStageAndThePassingWahSlot)
{
    Chain chain;
    for (int i = 0; i < 4; ++i)
        chain.fx->ToneSwitch(i) = 1.0f;
    chain.fx->SetParameter(FxProcessor::kWahSlot, 0.5f);
    std::vector<float> zeros(128, 0.0f), ones(256, 1.0f), l, r;
    chain.Run(zeros, zeros, 32); // the four switches adopted
    chain.fx->ToneVolumeTarget() = 1.0f;
    chain.Run(ones, ones, 32, &l, &r);
    float v = 0.0f;
    for (size_t i = 0; i < ones.size(); ++i) {
        v += (1.0f - v) * 0.01f;
        ASSERT_EQ(l[i], v) << i;
        ASSERT_EQ(r[i], v) << i;
    }
    EXPECT_EQ(chain.fx->ToneVolumeCurrent(), v);
}

TEST(FxProcessor, SlotTypeWordsOutsideTheTypesPassTheInput)
{
    Chain chain;
    chain.Transparent();
    const auto x = Noise(512, 4, 0.5f);
    std::vector<float> reference, l, r;
    chain.Run(x, x, 32, &reference);
    for (int32_t word : {7, -1, 1000}) {
        for (int s = 0; s < 4; ++s)
            chain.fx->SlotTypeWord(s) = word;
        chain.Run(x, x, 32, &l, &r);
        EXPECT_EQ(l, reference) << word;
        EXPECT_EQ(r, reference) << word;
    }
}

TEST(FxProcessor, AmpOnReplacesBothChannelsWithItsMonoOutput)
{
    Chain chain;
    chain.Transparent();
    // A stereo chorus makes the channels differ before the amp.
    chain.Slots(FxProcessor::kChorus, 0, 0, 0);
    chain.fx->SetParameter(62, 1.0f);
    chain.fx->SetParameter(57, 0.7f);
    chain.fx->SetParameter(59, 1.0f);
    chain.fx->SetParameter(58, 0.5f);
    for (int c : {Norvane::circuits::GuitarAmpModel::kVolume, Norvane::circuits::GuitarAmpModel::kMasterVolume,
                  Norvane::circuits::GuitarAmpModel::kBass, Norvane::circuits::GuitarAmpModel::kTreble})
        chain.fx->AmpControl(c) = 0.5f;
    const auto x = Noise(8192, 9, 0.3f);
    std::vector<float> l, r;
    chain.Run(x, x, 32, &l, &r);
    EXPECT_NE(l, r);
    chain.fx->AmpOn() = true;
    chain.Run(x, x, 32, &l, &r);
    EXPECT_EQ(l, r);
    double energy = 0.0;
    for (float v : l)
        energy += double(v) * v;
    EXPECT_GT(energy, 0.0);
}

TEST(FxProcessor, SwitchingAnEffectOnResetsItOnce)
{
    Chain chain;
    chain.Transparent();
    chain.Slots(FxProcessor::kDelay, 0, 0, 0);
    chain.fx->SetParameter(90, 0.5f); // LFO rate
    chain.fx->SetParameter(92, 1.0f);
    const auto x = Noise(2048, 2, 0.2f);
    chain.Run(x, x, 32);
    const float phase = chain.fx->Delay(0).LfoPhase();
    ASSERT_GT(phase, 0.0f);
    // On again while on: nothing is reset.
    chain.fx->SetParameter(92, 0.9f);
    EXPECT_EQ(chain.fx->Delay(0).LfoPhase(), phase);
    EXPECT_EQ(chain.fx->Delay(1).LfoPhase(), chain.fx->Delay(0).LfoPhase());
    // Off and on: both delays start again.
    chain.fx->SetParameter(92, 0.0f);
    chain.fx->SetParameter(92, 1.0f);
    EXPECT_EQ(chain.fx->Delay(0).LfoPhase(), 0.0f);
    EXPECT_EQ(chain.fx->Delay(1).LfoPhase(), 0.0f);
}

// A type named in two slots runs once, at the first, as the module alone
// would run on the chain's input; the second slot passes the signal on. The
// delay keeps one step per block.
TEST(FxProcessor, TheSameTypeInTwoSlotsRunsOnceAtTheFirst)
{
    for (bool twice : {false, true}) {
        Chain chain;
        chain.Transparent();
        chain.Slots(FxProcessor::kDelay, twice ? FxProcessor::kDelay : FxProcessor::kFlanger, FxProcessor::kFlanger,
                    FxProcessor::kFlanger);
        chain.fx->SetParameter(90, 0.6f);
        chain.fx->SetParameter(91, 0.5f);
        chain.fx->SetParameter(92, 1.0f);

        float rate = 0.6f, wet = 0.5f;
        Norvane::Polyvault::AnalogDelay reference;
        reference.Prepare();
        reference.BindParameter("rate", 90, &rate);
        reference.BindParameter("wet", 91, &wet);
        reference.SetSampleRate(44100.0f);

        const auto x = Noise(8000, 5, 0.2f);
        std::vector<float> expected(32);
        Norvane::Polyvault::BlockRecord record;
        record.frames = 32;
        double worst = 0.0;
        for (size_t i = 0; i + 32 <= x.size(); i += 32) {
            FxTransport t = chain.transport;
            t.frames = 32;
            std::vector<float> l(32), r(32);
            chain.fx->Process(x.data() + i, x.data() + i, l.data(), r.data(), t);
            reference.Process(x.data() + i, expected.data(), record);
            for (int k = 0; k < 32; ++k)
                worst = std::max(worst, double(std::fabs(l[k] - expected[k])));
        }
        EXPECT_LT(worst, 1e-5) << twice;
        EXPECT_EQ(chain.fx->Delay(0).LfoPhase(), reference.LfoPhase()) << twice;
        EXPECT_EQ(chain.fx->Delay(0).LfoRate(), reference.LfoRate()) << twice;
    }
}

// Every type alone, switched on with its values at the ends of their ranges
// and in the middle, under half a second of a loud sine with noise: the
// output stays finite and within the type's gains (a resonance's lift, the
// compressor's input and output gains of up to +12 and +48 dB), and once the
// input has stopped whatever rings (a resonance, the delay's echoes) dies
// away under -60 dBFS within 10 s. The phaser at full feedback used to hold
// its ring for ever, and a long delay's echo was lost to a chain that slept
// before it came.
TEST(FxProcessor, EveryTypeAtEveryValueStaysBoundedAndDiesAway)
{
    // The largest gain over the input of each type, in dB.
    const double mostGainDb[FxProcessor::kNumEffectTypes] = {12.0, 12.0, 12.0, 12.0, 60.0, 12.0, 12.0};
    const int32_t frames = 32;
    const size_t burst = 22050, total = burst + 15 * 44100;
    const auto x = Noise(burst, 21, 0.1f);
    for (int type = 0; type < FxProcessor::kNumEffectTypes; ++type) {
        for (float value : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << value);
            Chain chain;
            chain.Transparent();
            for (uint32_t id = FxProcessor::kFirstEffectValue; id <= FxProcessor::kLastEffectValue; ++id)
                if (std::find(FxProcessor::kOnOffIds.begin(), FxProcessor::kOnOffIds.end(), id) ==
                    FxProcessor::kOnOffIds.end())
                    chain.fx->SetParameter(id, value);
            chain.fx->SetParameter(FxProcessor::kOnOffIds[type], 1.0f);
            // The other slots hold a type that is switched off.
            const int other = (type + 1) % FxProcessor::kNumEffectTypes;
            chain.Slots(type, other, other, other);
            std::vector<float> in(frames), l(frames), r(frames);
            double peak = 0.0, inPeak = 0.0;
            size_t lastLoud = burst;
            for (size_t at = 0; at < total; at += frames) {
                for (int32_t i = 0; i < frames; ++i)
                    in[size_t(i)] =
                        at + size_t(i) < burst
                            ? x[at + size_t(i)] + 0.4f * std::sin(0.05f * static_cast<float>(at + size_t(i)))
                            : 0.0f;
                chain.transport.frames = frames;
                chain.fx->Process(in.data(), in.data(), l.data(), r.data(), chain.transport);
                for (int32_t i = 0; i < frames; ++i) {
                    ASSERT_TRUE(std::isfinite(l[size_t(i)]) && std::isfinite(r[size_t(i)])) << "frame " << at + i;
                    const double m = std::max(std::fabs(double(l[size_t(i)])), std::fabs(double(r[size_t(i)])));
                    inPeak = std::max(inPeak, std::fabs(double(in[size_t(i)])));
                    peak = std::max(peak, m);
                    if (m > 1e-3)
                        lastLoud = std::max(lastLoud, at + size_t(i));
                }
            }
            EXPECT_LE(20.0 * std::log10(peak / inPeak), mostGainDb[type] + 0.1);
            EXPECT_LT(double(lastLoud - burst) / 44100.0, 10.0) << "seconds of ringing";
            if (type == FxProcessor::kDelay && value > 0.0f) {
                EXPECT_GT(lastLoud, burst + 44100) << "the echo after a second";
            }
        }
    }
}

TEST(FxProcessor, LongBlocksAreProcessedInPiecesOfTheStageLength)
{
    // One call of 5000 frames against calls of 1000: the same output.
    std::vector<float> out[2];
    for (int run = 0; run < 2; ++run) {
        Chain chain(48000.0f);
        chain.fx->SetParameter(FxProcessor::kWahSlot, 0.0f);
        for (int i = 0; i < 4; ++i)
            chain.fx->ToneSwitch(i) = 1.0f;
        chain.fx->ToneVolumeTarget() = 1.0f;
        chain.fx->SetParameter(100, 0.3f);
        std::vector<float> silence(32, 0.0f);
        for (int b = 0; b < 4; ++b)
            chain.Run(silence, silence, 32);
        chain.Slots(FxProcessor::kDelay, FxProcessor::kOverdrive, FxProcessor::kPhaser, FxProcessor::kChorus);
        for (uint32_t id : {92u, 85u, 74u, 62u})
            chain.fx->SetParameter(id, 1.0f);
        for (uint32_t id : {82u, 84u, 86u, 91u, 69u, 70u, 57u})
            chain.fx->SetParameter(id, 0.5f);
        chain.fx->AmpOn() = true;
        chain.fx->AmpControl(Norvane::circuits::GuitarAmpModel::kVolume) = 0.5f;
        chain.fx->AmpControl(Norvane::circuits::GuitarAmpModel::kMasterVolume) = 0.5f;
        const auto x = Noise(5000, 11, 0.3f);
        std::vector<float> r;
        chain.Run(x, x, run == 0 ? 5000 : 1000, &out[run], &r);
    }
    ASSERT_EQ(out[0].size(), 5000u);
    EXPECT_EQ(out[0], out[1]);
    double energy = 0.0;
    for (float v : out[0])
        energy += double(v) * v;
    EXPECT_GT(energy, 0.0);
}

TEST(FxProcessor, ResetAfterTheRateKeepsTheChainSounding)
{
    Chain chain;
    chain.fx->Reset();
    EXPECT_EQ(chain.fx->Amp().SampleRate(), 44100.0f);
    chain.Transparent();
    const auto x = Noise(256, 6, 0.5f);
    std::vector<float> l;
    chain.Run(x, x, 32, &l);
    // The volume settles a few 1e-6 short of its target.
    EXPECT_NEAR(l[255], x[255], 1e-5f);
    // The tone switches were back off after the reset until written again.
    EXPECT_EQ(chain.fx->Tone().AppliedMask(), 15);
}

TEST(FxProcessor, VocalFilterPositionIsReportedWhenItMoves)
{
    Chain chain;
    chain.Transparent();
    float x = 0, y = 0;
    EXPECT_TRUE(chain.fx->TakeVocalFilterPosition(&x, &y));
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_FALSE(chain.fx->TakeVocalFilterPosition(&x, &y));
    chain.Slots(FxProcessor::kVocalFilter, 0, 0, 0);
    chain.fx->SetParameter(99, 1.0f);
    chain.fx->SetParameter(97, 0.8f);
    chain.fx->SetParameter(98, 0.2f);
    const auto in = Noise(256, 8, 0.2f);
    chain.Run(in, in, 32);
    EXPECT_TRUE(chain.fx->TakeVocalFilterPosition(&x, &y));
    EXPECT_EQ(x, 0.8f);
    EXPECT_EQ(y, 0.2f);
}

TEST(FxProcessor, ParameterWritesAndBlocksNeverAllocateOrLock)
{
    Chain chain(48000.0f);
    chain.Transparent();
    chain.fx->AmpOn() = true;
    const auto x = Noise(32, 12, 0.5f);
    std::vector<float> l(32), r(32);
    RealTimeGuard guard;
    for (uint32_t id = 55; id <= 105; ++id)
        chain.fx->SetParameter(id, 0.0f);
    for (uint32_t id = 55; id <= 105; ++id)
        chain.fx->SetParameter(id, 1.0f);
    for (int type = 0; type < FxProcessor::kNumEffectTypes; ++type) {
        chain.Slots(type, (type + 1) % 7, (type + 2) % 7, (type + 3) % 7);
        for (int wah = 0; wah < 2; ++wah) {
            chain.fx->SetParameter(FxProcessor::kWahSlot, static_cast<float>(wah));
            for (int b = 0; b < 20; ++b) {
                chain.transport.frames = 32;
                chain.fx->Process(x.data(), x.data(), l.data(), r.data(), chain.transport);
            }
        }
    }
    float v;
    for (uint32_t id = 55; id <= 134; ++id)
        chain.fx->GetParameter(id, &v);
    chain.fx->TakeVocalFilterPosition(&v, &v);
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

TEST(FxProcessor, FullScaleNoiseStaysFiniteAndBoundedAtEveryRate)
{
    for (float fs : {11025.0f, 44100.0f, 96000.0f, 192000.0f}) {
        const auto x = Noise(static_cast<size_t>(fs / 4.0f), 13);
        for (int type = 0; type < FxProcessor::kNumEffectTypes; ++type) {
            for (int wah = 0; wah < 3; ++wah) {
                Chain chain(fs);
                for (uint32_t id = 55; id <= 104; ++id)
                    chain.fx->SetParameter(id, 0.5f);
                for (uint32_t id : FxProcessor::kOnOffIds)
                    chain.fx->SetParameter(id, 1.0f);
                // Soft and treble: a filter on the way, not a pass.
                chain.fx->ToneSwitch(0) = 1.0f;
                chain.fx->ToneSwitch(2) = 1.0f;
                chain.fx->ToneVolumeTarget() = 1.0f;
                // Pedal at the heel, at the toe, or the auto-wah at full swing.
                chain.fx->SetParameter(100, wah == 1 ? 1.0f : 0.0f);
                chain.fx->SetParameter(FxProcessor::kWahSlot, wah == 2 ? 1.0f : 0.0f);
                if (wah == 2) {
                    chain.fx->SetParameter(105, 1.0f);
                    chain.fx->SetParameter(102, 1.0f);
                    chain.fx->SetParameter(103, 1.0f);
                    chain.fx->SetParameter(104, 14.0f);
                }
                chain.Slots(type, (type + 1) % 7, (type + 2) % 7, (type + 3) % 7);
                chain.fx->AmpOn() = true;
                for (int c = 0; c < Norvane::circuits::GuitarAmpModel::kNumControls; ++c)
                    chain.fx->AmpControl(c) = 0.5f;
                std::vector<float> l, r;
                chain.Run(x, x, 32, &l, &r);
                float peak = 0.0f;
                for (size_t i = 0; i < l.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << fs << " " << type << " " << wah;
                    peak = std::max(peak, std::fabs(l[i]));
                }
                // The warm amplifier's valves saturate near +34 dB on full-scale
                // noise; the bound only tells a runaway state from that.
                EXPECT_LT(peak, 100.0f) << fs << " " << type << " " << wah;
            }
        }
    }
}

TEST(FxProcessor, StageBuffersAndModulesReadiness)
{
    auto fx = std::make_unique<FxProcessor>();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fx->StageBuffer(i)) % 16, 0u) << i;
    // The phaser, the chorus and the compressor wait for the chain's reset.
    EXPECT_FALSE(fx->Phaser().mReady);
    EXPECT_FALSE(fx->Chorus().mReady);
    EXPECT_FALSE(fx->CompressorModule().mReady);
    fx->Reset();
    EXPECT_TRUE(fx->Phaser().mReady);
    EXPECT_TRUE(fx->Chorus().mReady);
    EXPECT_TRUE(fx->CompressorModule().mReady);
}

TEST(FxProcessor, ModulesThatCannotRunLeaveTheirSlotPassing)
{
    const auto x = Noise(1024, 21, 0.4f);
    struct Case {
        int type;
        bool reset;
        float tempo;
    };
    // Not ready before the reset; no usable tempo in the transport.
    const Case cases[] = {{FxProcessor::kPhaser, false, 120.0f},     {FxProcessor::kChorus, false, 120.0f},
                          {FxProcessor::kCompressor, false, 120.0f}, {FxProcessor::kPhaser, true, 0.0f},
                          {FxProcessor::kChorus, true, kNaN},        {FxProcessor::kCompressor, true, -1.0f}};
    for (const Case& c : cases) {
        auto fx = std::make_unique<FxProcessor>();
        if (c.reset)
            fx->Reset();
        fx->SetSampleRate(44100.0f);
        for (int i = 0; i < 4; ++i)
            fx->ToneSwitch(i) = 1.0f;
        fx->ToneVolumeTarget() = 1.0f;
        fx->SetParameter(FxProcessor::kWahSlot, 1.0f);
        FxTransport t;
        t.tempo = c.tempo;
        t.frames = 32;
        std::vector<float> l(x.size()), r(x.size()), reference(x.size()), scratch(x.size());
        // The same chain with every slot bypassed gives the reference.
        auto plain = std::make_unique<FxProcessor>();
        plain->SetSampleRate(44100.0f);
        for (int i = 0; i < 4; ++i)
            plain->ToneSwitch(i) = 1.0f;
        plain->ToneVolumeTarget() = 1.0f;
        plain->SetParameter(FxProcessor::kWahSlot, 1.0f);
        fx->SetParameter(FxProcessor::kFirstSlotType, c.type / 7.0f + 0.01f);
        fx->SetParameter(FxProcessor::kOnOffIds[c.type], 1.0f);
        for (size_t i = 0; i < x.size(); i += 32) {
            fx->Process(x.data() + i, x.data() + i, l.data() + i, r.data() + i, t);
            plain->Process(x.data() + i, x.data() + i, reference.data() + i, scratch.data() + i, t);
        }
        EXPECT_EQ(l, reference) << c.type << " " << c.reset;
        EXPECT_EQ(r, reference) << c.type << " " << c.reset;
    }
}

// A value beyond the float range inside the chain (here a NaN handed in) gives
// one silent block and no more: the chain's memories start again, so the
// following blocks sound.
TEST(FxProcessor, ANonFiniteBlockIsSilencedAndTheChainStartsAgain)
{
    Chain chain;
    chain.Transparent();
    chain.Slots(FxProcessor::kFlanger, FxProcessor::kFlanger, FxProcessor::kVocalFilter, FxProcessor::kFlanger);
    chain.fx->SetParameter(68, 1.0f);
    chain.fx->SetParameter(99, 1.0f);
    auto x = Noise(3200, 9, 0.2f);
    std::vector<float> l, r;
    chain.Run(x, x, 32);
    x[40] = kNaN;
    chain.Run(x, x, 32, &l, &r);
    EXPECT_EQ(chain.fx->NonFiniteBlocks(), 1u);
    for (size_t i = 32; i < 64; ++i)
        ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f) << i;
    double energy = 0.0;
    for (size_t i = 64; i < l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
        energy += l[i] * l[i];
    }
    EXPECT_GT(energy, 1e-3);
}

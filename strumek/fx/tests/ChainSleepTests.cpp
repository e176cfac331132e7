// The clavichord's chain while nothing sounds through it and at its first
// block: it sleeps once its input and everything it holds are silent, stays
// awake while an echo is still in flight, and plays the signal that comes
// back as a twin chain that never skips; and an effect that starts with the
// first block (the auto-wah, the overdrive, the delay) plays a note there as it plays
// the same note later.
#include "strumekfx/FxProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Norvane::Strumek::FxProcessor;
using Norvane::Strumek::FxTransport;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

// A decaying 330 Hz strike, as a struck note comes into the chain.
std::vector<float> Strike(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.4f * std::exp(-3.0f * static_cast<float>(i) / kRate) *
               std::sin(2.0f * 3.14159265f * 330.0f * static_cast<float>(i) / kRate);
    return x;
}

struct Chain {
    std::unique_ptr<FxProcessor> fx = std::make_unique<FxProcessor>();
    FxTransport transport;

    // Set up as the processor does, every tone switch on, volume 1, and the
    // type in slot 2 switched on with its values (effect ids and values).
    Chain(int type, std::initializer_list<std::pair<uint32_t, float>> values, bool sleeps)
    {
        fx->Reset();
        fx->SetSampleRate(kRate);
        transport.sampleRate = kRate;
        fx->SetSleepAllowed(sleeps);
        for (int i = 0; i < 4; ++i)
            fx->ToneSwitch(i) = 1.0f;
        fx->ToneVolumeTarget() = 1.0f;
        fx->SetParameter(FxProcessor::kWahSlot, 1.0f);
        if (type >= 0) {
            fx->SetParameter(FxProcessor::kFirstSlotType, (static_cast<float>(type) + 0.5f) / 7.0f);
            fx->SetParameter(FxProcessor::kOnOffIds[static_cast<size_t>(type)], 1.0f);
        }
        for (const auto& [id, value] : values)
            fx->SetParameter(id, value);
    }

    // Mono in (both channels), the left channel out, in blocks of kBlock.
    std::vector<float> Play(const std::vector<float>& in)
    {
        std::vector<float> l(in.size()), r(in.size());
        for (size_t i = 0; i < in.size(); i += kBlock) {
            transport.frames = static_cast<int32_t>(std::min<size_t>(kBlock, in.size() - i));
            fx->Process(in.data() + i, in.data() + i, l.data() + i, r.data() + i, transport);
        }
        return l;
    }
};

struct SleepCase {
    const char* name;
    int type; // -1: no effect in the slots
    std::initializer_list<std::pair<uint32_t, float>> values;
    double tailSeconds; // still awake this long after the signal ends
};

double RmsDb(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(sum / double(to - from) + 1e-30);
}

} // namespace

TEST(ChainSleep, SilentChainsSleepAndWakeAsTheirTwin)
{
    const SleepCase kCases[] = {
        {"tone stage alone", -1, {}, 0.0},
        {"phaser", FxProcessor::kPhaser, {{69, 0.6f}, {70, 0.8f}, {71, 0.5f}}, 0.0},
        {"delay", FxProcessor::kDelay, {{86, 0.3f}, {87, 0.4f}, {91, 0.5f}}, 0.8},
        {"overdrive", FxProcessor::kOverdrive, {{82, 0.5f}, {84, 0.5f}}, 0.0},
    };
    const std::vector<float> strike = Strike(static_cast<size_t>(0.3f * kRate));
    for (const SleepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Chain sleeping(c.type, c.values, true), twin(c.type, c.values, false);
        std::vector<float> a, b;
        auto play = [&](const std::vector<float>& in) {
            const std::vector<float> x = sleeping.Play(in), y = twin.Play(in);
            a.insert(a.end(), x.begin(), x.end());
            b.insert(b.end(), y.begin(), y.end());
        };
        play(strike);
        EXPECT_FALSE(sleeping.fx->Asleep()) << "awake while signal comes";
        if (c.tailSeconds > 0.0) {
            play(std::vector<float>(static_cast<size_t>(c.tailSeconds * kRate), 0.0f));
            EXPECT_FALSE(sleeping.fx->Asleep()) << "an echo is still in flight";
        }
        play(std::vector<float>(static_cast<size_t>(20.0f * kRate), 0.0f));
        EXPECT_TRUE(sleeping.fx->Asleep()) << "asleep once its tail has died";
        // Back at an odd place of the phaser's sweep and the delay's LFO.
        play(std::vector<float>(173, 0.0f));
        const size_t back = a.size();
        play(strike);
        EXPECT_FALSE(sleeping.fx->Asleep());
        float worst = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::fabs(a[i] - b[i]));
        EXPECT_LE(worst, 3e-5f) << "against the twin that never skips (-90 dB)";
        EXPECT_GT(RmsDb(a, back, a.size()), -40.0) << "the strike came back";
    }
}

// Skipping blocks of silence while asleep, output dropped, moves the chain
// on as processing them does: the phaser's sweep, the delay's LFO and a tone
// volume glide (set without waking the chain) meet the next strike alike.
TEST(ChainSleep, SkippedSilenceMovesOnAsProcessedSilence)
{
    const SleepCase kCases[] = {
        {"tone stage alone", -1, {}, 0.0},
        {"phaser", FxProcessor::kPhaser, {{69, 0.6f}, {70, 0.8f}, {71, 0.5f}}, 0.0},
        {"delay", FxProcessor::kDelay, {{86, 0.3f}, {87, 0.4f}, {91, 0.5f}}, 0.0},
    };
    const std::vector<float> strike = Strike(static_cast<size_t>(0.3f * kRate));
    const std::vector<float> silence(4096, 0.0f);
    for (const SleepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Chain processed(c.type, c.values, true), skipped(c.type, c.values, true);
        for (Chain* chain : {&processed, &skipped}) {
            chain->Play(strike);
            chain->Play(std::vector<float>(static_cast<size_t>(20.0f * kRate), 0.0f));
            ASSERT_TRUE(chain->fx->SleepsThroughSilence());
            chain->fx->ToneVolumeTarget() = 0.5f;
        }
        std::vector<float> out(4096);
        for (int block = 0; block < 60; ++block) {
            // A long block is taken in pieces, a short one whole.
            const int32_t frames = block % 5 == 0 ? 3001 : (block % 3 == 0 ? 173 : kBlock);
            processed.transport.frames = skipped.transport.frames = frames;
            processed.fx->Process(silence.data(), silence.data(), out.data(), out.data(), processed.transport);
            ASSERT_TRUE(skipped.fx->SleepsThroughSilence());
            skipped.fx->SkipSilence(skipped.transport);
        }
        EXPECT_EQ(skipped.fx->ToneVolumeCurrent(), processed.fx->ToneVolumeCurrent());
        EXPECT_LT(processed.fx->ToneVolumeCurrent(), 1.0f) << "the glide moved";
        EXPECT_EQ(skipped.Play(strike), processed.Play(strike));
    }
    // A chain that may not sleep never sleeps through silence.
    Chain awake(-1, {}, false);
    awake.Play(std::vector<float>(static_cast<size_t>(2.0f * kRate), 0.0f));
    EXPECT_FALSE(awake.fx->SleepsThroughSilence());
}

// A strike in the first block after the set-up against the same strike half
// a second later on another chain: the first 50 ms within 0.1 dB.
TEST(ChainSleep, EffectsStartSettled)
{
    const SleepCase kCases[] = {
        // The auto-wah in the wah slot: frequency, threshold, depth, no LFO.
        {"auto-wah", -1, {{FxProcessor::kAutoWahOnOff, 1.0f}, {101, 0.35f}, {102, 0.6f}, {103, 0.7f}}, 0.0},
        {"overdrive", FxProcessor::kOverdrive, {{82, 0.4f}, {83, 0.5f}, {84, 0.5f}}, 0.0},
        {"delay", FxProcessor::kDelay, {{86, 0.45f}, {87, 0.35f}, {91, 0.3f}}, 0.0},
    };
    const std::vector<float> strike = Strike(static_cast<size_t>(0.05f * kRate));
    for (const SleepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Chain first(c.type, c.values, true), later(c.type, c.values, true);
        const std::vector<float> x = first.Play(strike);
        later.Play(std::vector<float>(24000 + 173, 0.0f));
        const std::vector<float> y = later.Play(strike);
        EXPECT_NEAR(RmsDb(x, 0, x.size()), RmsDb(y, 0, y.size()), 0.1);
        EXPECT_GT(RmsDb(x, 0, x.size()), -40.0);
    }
}

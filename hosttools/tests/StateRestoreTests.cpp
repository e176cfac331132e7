// A saved session comes back whole, however the instance got where it was:
// through JUCE's own VST3 hosting, the state of an instance in one of
// several conditions is restored into that instance after changes and into
// another one; every parameter the host may automate reads its saved value
// again and the instance sounds the way the state sounds.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace pvtest;

namespace {

constexpr int kSeeds = 20;
constexpr int kPhraseFrames = 8820;
constexpr float kTolerance = 1e-6f;

enum class Origin { kFresh, kInstrument, kRandomValues, kPresetLoad };

struct OriginCase {
    Origin mOrigin;
    const char* mName;
};

const OriginCase kOrigins[] = {{Origin::kFresh, "a fresh instance"},
                               {Origin::kInstrument, "an instrument on slot 1"},
                               {Origin::kRandomValues, "random values"},
                               {Origin::kPresetLoad, "a preset load"}};

std::vector<PvHost::Note> Phrase()
{
    return {{0, 2205, 57, 0.8f}, {2205, 2205, 64, 0.6f}};
}

std::vector<juce::AudioProcessorParameter*> Automatable(juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter->isAutomatable())
            result.push_back(parameter);
    return result;
}

// Every automatable parameter to a random value, the way host automation
// moves them; one silent block then takes the values to the processor. A
// twin, when given, takes the same send-effect settings and plays the same
// block: the effects' own running state (their modulation phases, which no
// restore resets) stays the same in both.
bool IsSendEffectSetting(const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName(100).startsWith("Send");
}

void MoveEveryParameter(PvHost::PluginHost& host, std::mt19937& random, PvHost::PluginHost* twin = nullptr)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto twins = twin ? Automatable(*twin->Instance()) : std::vector<juce::AudioProcessorParameter*>();
    const auto parameters = Automatable(*host.Instance());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const float value = unit(random);
        parameters[i]->setValueNotifyingHost(value);
        if (i < twins.size() && IsSendEffectSetting(*twins[i]))
            twins[i]->setValueNotifyingHost(value);
    }
    host.Render({}, 512, 512);
    if (twin)
        twin->Render({}, 512, 512);
}

float MaxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max(worst, std::abs(a.getSample(channel, i) - b.getSample(channel, i)));
    return worst;
}

std::unique_ptr<PvHost::PluginHost> LoadInstance()
{
    auto host = std::make_unique<PvHost::PluginHost>();
    juce::String error;
    EXPECT_TRUE(host->Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    return host;
}

// An instance in the condition the case names; a preset load starts from a
// featured preset made of an instrument and random values.
std::unique_ptr<PvHost::PluginHost> MakeOrigin(Origin origin, std::mt19937& random, int seed)
{
    if (origin == Origin::kPresetLoad) {
        PresetsFolderGuard guard;
        std::string preset;
        {
            auto maker = LoadInstance();
            EXPECT_TRUE(maker->ChooseInstrument(kDovetail));
            MoveEveryParameter(*maker, random);
            preset =
                Named(PvHost::PluginHost::ComponentState(maker->GetState()), "Seed" + std::to_string(seed), "Bank");
        }
        EXPECT_FALSE(preset.empty());
        EXPECT_TRUE(InstallFeaturedPreset(preset, "Bank", "Seed" + std::to_string(seed)));
        return LoadInstance();
    }
    auto host = LoadInstance();
    if (origin != Origin::kFresh) {
        EXPECT_TRUE(host->ChooseInstrument(kDovetail));
    }
    if (origin == Origin::kRandomValues)
        MoveEveryParameter(*host, random);
    return host;
}

} // namespace

TEST(StateRestore, EveryOrderGivesBackEveryAutomatableValueAndTheSound)
{
    const auto phrase = Phrase();
    for (int seed = 0; seed < kSeeds; ++seed) {
        for (const OriginCase& origin : kOrigins) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", state of " << origin.mName);
            std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
            auto source = MakeOrigin(origin.mOrigin, random, seed);
            const juce::MemoryBlock saved = source->GetState();
            std::vector<float> expected;
            for (auto* parameter : Automatable(*source->Instance()))
                expected.push_back(parameter->getValue());
            ASSERT_FALSE(expected.empty());

            for (const bool same : {true, false}) {
                SCOPED_TRACE(same ? "restored into the same instance" : "restored into another instance");
                // The twin goes through the same blocks without the changes:
                // what it plays after the restore is how the state sounds
                // there, engines' own running state included.
                std::mt19937 twinRandom(static_cast<std::mt19937::result_type>(seed));
                std::unique_ptr<PvHost::PluginHost> other = same ? nullptr : LoadInstance();
                auto twin = same ? MakeOrigin(origin.mOrigin, twinRandom, seed) : LoadInstance();
                PvHost::PluginHost& target = same ? *source : *other;
                // An instrument and every value changed before the restore.
                if (origin.mOrigin == Origin::kFresh || !same) {
                    ASSERT_TRUE(target.ChooseInstrument(kDovetail));
                    ASSERT_TRUE(twin->ChooseInstrument(kDovetail));
                }
                MoveEveryParameter(target, random, twin.get());

                target.SetState(saved);
                twin->SetState(saved);
                const auto parameters = Automatable(*target.Instance());
                ASSERT_EQ(parameters.size(), expected.size());
                int wrong = 0;
                for (size_t i = 0; i < parameters.size(); ++i) {
                    if (std::abs(parameters[i]->getValue() - expected[i]) > kTolerance && ++wrong <= 5) {
                        ADD_FAILURE() << parameters[i]->getName(100) << " reads " << parameters[i]->getValue()
                                      << ", saved " << expected[i];
                    }
                }
                EXPECT_EQ(wrong, 0);
                const juce::AudioBuffer<float> sound = twin->Render(phrase, kPhraseFrames, 512);
                const juce::AudioBuffer<float> restored = target.Render(phrase, kPhraseFrames, 512);
                if (origin.mOrigin == Origin::kInstrument) {
                    EXPECT_GT(PvHost::PluginHost::Peak(sound), 1e-2f);
                }
                EXPECT_LE(MaxDifference(restored, sound), kTolerance);
            }
        }
    }
}

// A note that comes shortly after its state (a session's restore, a program
// change, then the first note of an export) sounds as loud as the same note
// once the instance has settled: the restore clears the mixer, and nothing
// there may fade the next note in (the mixer rose over 0.3 s, so a note
// 150 ms after the restore started about 5 dB quieter, one right after it
// 10 to 25 dB quieter).
TEST(StateRestore, ANoteShortlyAfterARestoreSoundsAtItsSettledLevel)
{
    auto host = LoadInstance();
    ASSERT_TRUE(host->ChooseInstrument(kDovetail));
    const juce::MemoryBlock saved = host->GetState();
    const int noteFrames = static_cast<int>(kRate * 0.3);
    const std::vector<PvHost::Note> note = {{0, noteFrames, 57, 0.8f}};
    // The level of the note's first 50 ms; then its tail dies away.
    const auto firstLevel = [&] {
        const juce::AudioBuffer<float> out = host->Render(note, noteFrames, 512);
        host->Render({}, static_cast<int>(kRate * 2.0), 512);
        return 20.0 * std::log10(std::max(Rms(out, 0, static_cast<int>(kRate * 0.05)), 1e-9));
    };
    host->Render({}, static_cast<int>(kRate * 1.0), 512);
    const double settled = firstLevel();
    ASSERT_GT(settled, -50.0) << "the instrument plays the note";
    for (int restore = 0; restore < 2; ++restore) {
        host->SetState(saved);
        // The west-coast engine itself takes about 0.1 s after a restore to
        // come up to its level.
        host->Render({}, static_cast<int>(kRate * 0.15), 512);
        EXPECT_NEAR(firstLevel(), settled, 1.5) << "dB of the note after restore " << restore + 1;
    }
}

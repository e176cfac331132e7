// The send-bus types whose DSP comes from the shared effects library: their
// parameter orders, their binding to the mixer's table and their sound on a bus.
#include "TestSupport.h"

#include "LibraryModules.h"
#include "PolyvaultParameters.h"

#include <cmath>
#include <string>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

template <class Effect> void ExpectSameNames(int32_t type)
{
    const SendEffectType& entry = *FindSendEffectType(type);
    ASSERT_EQ(entry.mParameterCount, Effect::kParamNames.size()) << entry.mIdentifier;
    for (uint32_t k = 0; k < entry.mParameterCount; ++k)
        EXPECT_STREQ(entry.mParameterNames[k], Effect::kParamNames[k]) << entry.mIdentifier;
    EXPECT_STREQ(entry.mIdentifier, Effect::kModuleId);
}

struct LibraryTypeCase {
    int32_t type;
    const char* name;
};

} // namespace

TEST(LibraryModuleTest, RegistryOrdersAreTheLibraryOrders)
{
    ExpectSameNames<Norvane::dsp::FlangerStereo>(kEffectFlanger);
    ExpectSameNames<Norvane::dsp::TeagueModularChorus>(kEffectChorus);
    ExpectSameNames<Norvane::dsp::Delay>(kEffectDelay);
    ExpectSameNames<Norvane::dsp::TubeScreamer808>(kEffectTS808);
    ExpectSameNames<Norvane::dsp::MDADegrade>(kEffectDegrade);
    ExpectSameNames<Norvane::dsp::ParamEq<2>>(kEffectParamEq);
}

TEST(LibraryModuleTest, MixerBindsTheLibraryEffectsToItsTable)
{
    PolyvaultProcessor engine;
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    auto& eq = static_cast<ParamEqModule*>(engine.Effects().Module(1, kEffectParamEq))->Get();
    // Bus 2 "HS_gain" is id 107 + 82; the library keeps it at position 9.
    EXPECT_EQ(eq.mBinding[Norvane::dsp::ParamEq<2>::kHsGain], engine.Values() + 107 + 82);
    EXPECT_EQ(eq.mBindingIndex[Norvane::dsp::ParamEq<2>::kHsGain], 107 + 82);
    auto& ts = *static_cast<TS808Module*>(engine.Effects().Module(0, kEffectTS808));
    EXPECT_EQ(ts.Left().Get().mBinding[Norvane::dsp::TubeScreamer808::kLevel], engine.Values() + 15 + 50);
    EXPECT_EQ(ts.Right().Get().mBinding[Norvane::dsp::TubeScreamer808::kLevel], engine.Values() + 15 + 50);
    // Parameters the mixer does not offer stay unbound.
    auto& delay = static_cast<DelayModule*>(engine.Effects().Module(0, kEffectDelay))->Get();
    EXPECT_EQ(delay.mBinding[Norvane::dsp::Delay::kPhaseInvert], nullptr);
    EXPECT_TRUE(delay.mReady);
}

// Each library type on bus 1, fed by slot 1's post-fader send, changes the
// bus signal, stays finite, and is silent again after a reset.
class LibraryTypeTest : public ::testing::TestWithParam<LibraryTypeCase> {};

TEST_P(LibraryTypeTest, RunsOnTheBusAndResetsOnSelection)
{
    const LibraryTypeCase c = GetParam();
    PolyvaultProcessor engine;
    Host host(&engine);
    ASSERT_TRUE(host.Start(48000.0f));
    host.SetUnityMix();
    host.Set(kSlot1Send1, 1.0f);
    host.Set(kSend1Active, 1.0f);
    host.Set(kSend1FxType, static_cast<float>(c.type) / 13.0f);
    for (uint32_t offset = 0; offset < kBusModuleParameterCount; ++offset)
        host.Set(kBus1FirstModuleParameter + offset, 0.7f);

    const Stereo tone = Sine(48000, 220.0, 48000.0, 0.5f);
    host.Render(&tone, nullptr, 24000);
    PolyvaultEffectsProcessor& fx = engine.Effects();
    double difference = 0.0, energy = 0.0;
    for (int i = 0; i < 32; ++i) {
        const float in = fx.Channel(PolyvaultEffectsProcessor::kBus1Input, 0)[i];
        const float out = fx.Channel(PolyvaultEffectsProcessor::kBus1Output, 0)[i];
        ASSERT_TRUE(std::isfinite(out)) << c.name;
        difference += std::fabs(out - in);
        energy += std::fabs(out);
    }
    EXPECT_GT(difference, 1e-3) << c.name;
    EXPECT_GT(energy, 1e-3) << c.name;
    EXPECT_GT(host.Get(198), 0.0f) << c.name; // meter 3 sees the bus output

    // Selecting the type again resets it: with silence in, no tail comes out.
    host.Set(kSend1FxType, static_cast<float>(c.type) / 13.0f);
    host.Set(kSlot1Send1, 0.0f);
    host.Run(32, nullptr, nullptr, nullptr);
    EXPECT_LT(Peak(std::vector<float>(fx.Channel(PolyvaultEffectsProcessor::kBus1Output, 0),
                                      fx.Channel(PolyvaultEffectsProcessor::kBus1Output, 0) + 32)),
              1e-3f)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Types, LibraryTypeTest,
    ::testing::Values(LibraryTypeCase{kEffectFlanger, "flanger"}, LibraryTypeCase{kEffectChorus, "chorus"},
                      LibraryTypeCase{kEffectDelay, "delay"}, LibraryTypeCase{kEffectTS808, "ts808"},
                      LibraryTypeCase{kEffectDegrade, "degrade"}, LibraryTypeCase{kEffectParamEq, "eq"}),
    [](const auto& info) { return std::string(info.param.name); });

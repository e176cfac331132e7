// The send-bus types whose DSP comes from the shared effects library: their
// parameter orders, their binding to the mixer's table and their sound on a bus.
#include "ModuleRig.h"

#include "LibraryModules.h"
#include "PolyvaultParameters.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

// Compares a registry entry with the name list of the effect class itself. The order matters as
// much as the names, because a parameter's position is its slot in the bound module.
template <class Effect> void ExpectSameNames(int32_t type)
{
    const SendEffectType& entry = *FindSendEffectType(type);
    // The counts are checked first because the loop indexes both lists by the registry's count.
    // The ASSERT leaves this helper only, so the other types are still compared.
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
    // Constructed without a probe factory, so the selected types are the real library modules and
    // the casts below are valid for them.
    PolyvaultProcessor engine;
    Host host(&engine); // offline: the chosen modules are built in the next block
    ASSERT_TRUE(host.Start(44100.0f));
    host.Set(kSend1FxType, static_cast<float>(kEffectTS808) / 13.0f);
    host.Set(kSend2FxType, static_cast<float>(kEffectParamEq) / 13.0f);
    host.Run(32, nullptr, nullptr, nullptr);
    // Bus 2 "HS_gain" is id 107 + 82; the library keeps it at position 9 and
    // reads it from the adapter's copy.
    auto& eq = static_cast<ParamEqModule*>(engine.Effects().Module(1, kEffectParamEq))->Adapted();
    // Two stages: the adapter's source is the mixer's table at id 189, and the effect is bound to
    // the adapter's own input at the same position. A table change reaches the effect only through
    // that copy.
    EXPECT_EQ(eq.Parameters().mSources[Norvane::dsp::ParamEq<2>::kHsGain], engine.Values() + 107 + 82);
    EXPECT_EQ(eq.Parameters().mIds[Norvane::dsp::ParamEq<2>::kHsGain], 107 + 82);
    EXPECT_EQ(eq.Get().mBinding[Norvane::dsp::ParamEq<2>::kHsGain], &eq.Inputs()[Norvane::dsp::ParamEq<2>::kHsGain]);
    auto& ts = *static_cast<TS808Module*>(engine.Effects().Module(0, kEffectTS808));
    // This module holds a separate effect for each side. Both must be bound to the same entry, 15
    // + 50 = 65, or the channels would drift apart in level.
    EXPECT_EQ(ts.Left().Parameters().mSources[Norvane::dsp::TubeScreamer808::kLevel], engine.Values() + 15 + 50);
    EXPECT_EQ(ts.Right().Parameters().mSources[Norvane::dsp::TubeScreamer808::kLevel], engine.Values() + 15 + 50);
    // Parameters the mixer does not offer stay unbound.
    host.Set(kSend1FxType, static_cast<float>(kEffectDelay) / 13.0f);
    host.Run(32, nullptr, nullptr, nullptr);
    auto& delayModule = static_cast<DelayModule*>(engine.Effects().Module(0, kEffectDelay))->Adapted();
    EXPECT_EQ(delayModule.Parameters().mSources[Norvane::dsp::Delay::kPhaseInvert], nullptr);
    auto& delay = delayModule.Get();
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
    // Sets the whole block of bus 1 parameters, those of unselected types included, so the test
    // needs no list per type.
    for (uint32_t offset = 0; offset < kBusModuleParameterCount; ++offset)
        host.Set(kBus1FirstModuleParameter + offset, 0.7f);

    const Stereo tone = Sine(48000, 220.0, 48000.0, 0.5f);
    host.Render(&tone, nullptr, 24000);
    PolyvaultEffectsProcessor& fx = engine.Effects();
    // Sums over the last block of the half-second render. The difference fails for a module that
    // merely copies its input, the energy for a bus that stays silent; neither check alone would
    // cover both.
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

// The lambda turns the case name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, LibraryTypeTest,
    ::testing::Values(LibraryTypeCase{kEffectFlanger, "flanger"}, LibraryTypeCase{kEffectChorus, "chorus"},
                      LibraryTypeCase{kEffectDelay, "delay"}, LibraryTypeCase{kEffectTS808, "ts808"},
                      LibraryTypeCase{kEffectDegrade, "degrade"}, LibraryTypeCase{kEffectParamEq, "eq"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Binds each parameter to the array element at its own position. The module keeps the addresses,
// so values written after this call are picked up by the next Process. The array needs at least as
// many elements as the effect has names.
template <class Module> void BindAll(Module& module, float* values)
{
    using Effect = std::remove_reference_t<decltype(module.Get())>;
    for (size_t k = 0; k < Effect::kParamNames.size(); ++k)
        module.BindParameter(Effect::kParamNames[k], static_cast<int32_t>(k), &values[k]);
}

} // namespace

TEST(LibraryModuleTest, ChorusVoicesFromTheTypeAndTheRateInHertz)
{
    using Chorus = Norvane::dsp::TeagueModularChorus;
    struct Case {
        float type;
        int32_t extraVoices;
    };
    // Exactly 0 is one voice, exactly 0.5 two, anything else three.
    for (const Case c : {Case{0.0f, 0}, Case{0.5f, 1}, Case{1.0f, 2}, Case{0.3f, 2}, Case{0.2f, 2}, Case{NAN, 0}}) {
        // A new module per case, so no voice count is carried over from the case before.
        ChorusModule module;
        module.Prepare();
        float values[7] = {};
        BindAll(module, values);
        values[Chorus::kType] = c.type;
        Stereo in = Noise(32, 0.3f), out(32);
        const float* inputs[2] = {in.l.data(), in.r.data()};
        float* outputs[2] = {out.l.data(), out.r.data()};
        module.Process(inputs, outputs, BlockRecord{120.0f, 44100.0f, 32});
        // Counts the voices beyond the first: type 0.5 gives 1, that is two voices, while 0.2 and
        // 0.3 give 2. NaN falls back to a single voice.
        EXPECT_EQ(module.Get().GetExtraVoices(), c.extraVoices) << c.type;
    }

    // The read delay follows the LFO: "rate" 0.5 is a period of 2 s.
    ChorusModule module;
    module.Prepare();
    float values[7] = {};
    BindAll(module, values);
    values[Chorus::kRate] = 0.5f;
    values[Chorus::kAmount] = 1.0f;
    values[Chorus::kDelay] = 0.5f;
    values[Chorus::kDryWet] = 1.0f;
    // The input is silent throughout: the read position moves with the LFO whether or not there is
    // signal.
    Stereo in(32), out(32);
    const float* inputs[2] = {in.l.data(), in.r.data()};
    float* outputs[2] = {out.l.data(), out.r.data()};
    std::vector<float> reads;
    // 44100 x 6 / 32 = 8268 blocks, close to six seconds, with one read position noted per block.
    for (int b = 0; b < 44100 * 6 / 32; ++b) {
        module.Process(inputs, outputs, BlockRecord{120.0f, 44100.0f, 32});
        reads.push_back(module.Get().GetLongestRead());
    }
    // Drops the first 1378 blocks, about one second, and leaves five seconds to count in.
    const std::vector<float> settled(reads.begin() + 44100 / 32, reads.end()); // after the glide of the delay
    const float middle =
        0.5f * (*std::min_element(settled.begin(), settled.end()) + *std::max_element(settled.begin(), settled.end()));
    int rises = 0;
    // Counts upward crossings of the midpoint, one per LFO period. Five seconds at a period of 2 s
    // hold 2.5 periods, so 2 or 3 depending on the phase at the start.
    for (size_t i = 1; i < settled.size(); ++i)
        rises += settled[i - 1] < middle && settled[i] >= middle;
    EXPECT_GE(rises, 2); // 5 s at 0.5 Hz
    EXPECT_LE(rises, 3);
}

TEST(LibraryModuleTest, DelayTimeParametersPickTheTempoDivision)
{
    using Line = Norvane::dsp::Delay;
    struct Case {
        float time;
        float repeatsPerBeat;
    };
    // Larger values pick longer times. The step for 0 is left at once, as 0.01 already gives 16 in
    // place of 32, whereas 0.95 and 1.0 share the last step.
    for (const Case c : {Case{0.0f, 32.0f}, Case{0.01f, 16.0f}, Case{1.0f / 16.0f, 12.0f}, Case{0.5f, 1.5f},
                         Case{11.0f / 16.0f, 0.75f}, Case{0.95f, 0.25f}, Case{1.0f, 0.25f}})
        EXPECT_FLOAT_EQ(Line::SyncDivision(DelayInputs::SyncPosition(c.time)), c.repeatsPerBeat) << c.time;

    // In sync at 120 beats per minute and 48 kHz: 1.5 repeats per beat is an
    // echo every 16000 samples, 4/3 every 18000; with "link" the right side
    // takes the left's time.
    struct Sound {
        float link;
        size_t left, right;
    };
    // A beat at 120 per minute is 24000 samples at 48 kHz: 24000 / 1.5 = 16000 and 24000 / (4/3) =
    // 18000. With link at 1 the right side ignores its own 0.6.
    for (const Sound s : {Sound{0.0f, 16000, 18000}, Sound{1.0f, 16000, 16000}}) {
        DelayModule module;
        module.Prepare();
        float values[12] = {};
        BindAll(module, values);
        values[Line::kMidiSync] = 1.0f;
        values[Line::kTime1] = 0.5f;
        values[Line::kTime2] = 0.6f;
        values[Line::kLink] = s.link;
        // Fully wet, so the dry impulse at the start does not outweigh the echo that ArgMax is to
        // find.
        values[Line::kDryWet] = 1.0f;
        const BlockRecord block{120.0f, 48000.0f, 32};
        Stereo silence(32), out(32);
        const float* quiet[2] = {silence.l.data(), silence.r.data()};
        float* outputs[2] = {out.l.data(), out.r.data()};
        // One second of silence with the final settings. An impulse sent during the glide would
        // come back at some time in between.
        for (int b = 0; b < 48000 / 32; ++b) // the read positions glide to the synced times
            module.Process(quiet, outputs, block);
        // 20032 samples are 626 whole blocks, long enough to contain the later echo at 18000.
        const Stereo impulse = Impulse(20000 + 32);
        Stereo echo;
        for (size_t done = 0; done + 32 <= impulse.size(); done += 32) {
            const float* inputs[2] = {impulse.l.data() + done, impulse.r.data() + done};
            module.Process(inputs, outputs, block);
            echo.l.insert(echo.l.end(), out.l.begin(), out.l.end());
            echo.r.insert(echo.r.end(), out.r.begin(), out.r.end());
        }
        EXPECT_NEAR(static_cast<double>(ArgMax(echo.l)), double(s.left), 2.0) << s.link;
        EXPECT_NEAR(static_cast<double>(ArgMax(echo.r)), double(s.right), 2.0) << s.link;
    }
}

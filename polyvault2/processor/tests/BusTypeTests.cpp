// Every effect type on both send buses, through the mixer processor's
// interface: it changes the send signal, a reset silences it, its dry end
// passes the send signal, and it sounds the same whatever the host's block
// length. Then what reaches the plug-in output: echoes at their time, the
// reverb's tail, and the vocal filter's point reported back.
#include "ModuleRig.h"

#include "PolyvaultParameters.h"
#include "SendEffectTypes.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <string>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

constexpr float kRate = 48000.0f;

uint32_t FirstModuleId(int bus)
{
    return bus == 0 ? kBus1FirstModuleParameter : kBus2FirstModuleParameter;
}

// The id of a bus's module parameter.
uint32_t ModuleId(int bus, const char* module, const char* name)
{
    for (uint32_t k = 0; k < kBusModuleParameterCount; ++k)
        if (std::strcmp(kBusModuleParameters[k].mModuleId, module) == 0 &&
            std::strcmp(kBusModuleParameters[k].mName, name) == 0)
            return FirstModuleId(bus) + k;
    ADD_FAILURE() << module << " " << name;
    return 0;
}

// Slot 1 feeds the bus after its fader; the bus runs `type` with every module
// parameter at `value`.
void SetBus(Host& host, int bus, int32_t type, float value)
{
    host.SetUnityMix();
    host.Set(bus == 0 ? kSlot1Send1 : kSlot1Send2, 1.0f);
    host.Set(bus == 0 ? kSend1Active : kSend2Active, 1.0f);
    for (uint32_t k = 0; k < kBusModuleParameterCount; ++k)
        host.Set(FirstModuleId(bus) + k, value);
    host.Set(bus == 0 ? kSend1FxType : kSend2FxType, static_cast<float>(type) / 13.0f);
}

std::vector<float> Channel(PolyvaultEffectsProcessor& fx, PolyvaultEffectsProcessor::Buffer b, int c, int32_t n = 32)
{
    return std::vector<float>(fx.Channel(b, c), fx.Channel(b, c) + n);
}

struct DryEnd {
    const char* name; // the control, or null for a type without a dry end
    float value;
    float tolerance; // 0: the bus output is the bus input exactly
};

DryEnd DryEndOf(int32_t type)
{
    switch (type) {
    case kEffectDualPhaser:
    case kEffectChorus:
    case kEffectDelay:
    case kEffectPlateReverb:
        return {"dry/wet", 0.0f, 0.0f};
    case kEffectAnalogDelay:
        return {"wet", 0.0f, 0.0f};
    case kEffectDetune:
        return {"mix", 0.0f, 1e-3f}; // with "output" at 1, once its level has glided there
    case kEffectParamEq:
        return {nullptr, 0.5f, 1e-3f}; // every gain at 0 dB
    default:
        return {nullptr, 0.0f, -1.0f};
    }
}

struct TypeOnBus {
    int32_t type;
    int bus;
};

std::string Name(const TypeOnBus& c)
{
    std::string id = FindSendEffectType(c.type)->mIdentifier;
    for (char& ch : id)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return id + "_bus" + std::to_string(c.bus + 1);
}

class BusTypeTest : public ::testing::TestWithParam<TypeOnBus> {};

} // namespace

TEST_P(BusTypeTest, RunsResetsToSilenceAndHasItsDryEnd)
{
    const TypeOnBus c = GetParam();
    PolyvaultProcessor engine;
    Host host(&engine);
    ASSERT_TRUE(host.Start(kRate));
    SetBus(host, c.bus, c.type, 0.6f);
    PolyvaultEffectsProcessor& fx = engine.Effects();
    const auto in = c.bus == 0 ? PolyvaultEffectsProcessor::kBus1Input : PolyvaultEffectsProcessor::kBus2Input;
    const auto out = c.bus == 0 ? PolyvaultEffectsProcessor::kBus1Output : PolyvaultEffectsProcessor::kBus2Output;

    const Stereo tone = Sine(24000, 220.0, kRate, 0.5f);
    host.Render(&tone, nullptr, tone.size());
    double difference = 0.0;
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float> a = Channel(fx, in, ch), b = Channel(fx, out, ch);
        for (int i = 0; i < 32; ++i) {
            ASSERT_TRUE(std::isfinite(b[i]));
            difference += std::fabs(b[i] - a[i]);
        }
    }
    EXPECT_GT(difference, 1e-3);
    EXPECT_GT(host.Get(c.bus == 0 ? kFirstMeter + 2 : kFirstMeter + 4), 0.0f); // the bus's meter

    // Selecting the type again starts it from silence (the vocal filter keeps
    // its state, and its short ring dies away by itself).
    host.Set(c.bus == 0 ? kSlot1Send1 : kSlot1Send2, 0.0f);
    host.Set(c.bus == 0 ? kSend1FxType : kSend2FxType, static_cast<float>(c.type) / 13.0f);
    host.Render(nullptr, nullptr, 4800);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT(Peak(Channel(fx, out, ch)), 1e-6f) << ch;

    const DryEnd dry = DryEndOf(c.type);
    if (dry.tolerance < 0.0f)
        return;
    if (dry.name)
        host.Set(ModuleId(c.bus, FindSendEffectType(c.type)->mIdentifier, dry.name), dry.value);
    else
        for (const char* gain : {"LS_gain", "P1_gain", "P2_gain", "HS_gain"})
            host.Set(ModuleId(c.bus, "param-eq", gain), dry.value);
    if (c.type == kEffectDetune)
        host.Set(ModuleId(c.bus, "mda-detune", "output"), 1.0f);
    host.Set(c.bus == 0 ? kSlot1Send1 : kSlot1Send2, 1.0f);
    host.Set(c.bus == 0 ? kSend1FxType : kSend2FxType, static_cast<float>(c.type) / 13.0f);
    const Stereo noise = Noise(24000, 0.5f);
    host.Render(&noise, nullptr, noise.size());
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float> a = Channel(fx, in, ch), b = Channel(fx, out, ch);
        for (int i = 0; i < 32; ++i) {
            if (dry.tolerance == 0.0f)
                ASSERT_EQ(b[i], a[i]) << ch << " " << i;
            else
                ASSERT_NEAR(b[i], a[i], dry.tolerance) << ch << " " << i;
        }
    }
}

TEST_P(BusTypeTest, SameSoundForAnyHostBlockLength)
{
    const TypeOnBus c = GetParam();
    const Stereo noise = Noise(6000, 0.4f, 5);
    auto render = [&](uint32_t block) {
        PolyvaultProcessor engine;
        Host host(&engine, kRate);
        EXPECT_TRUE(host.Start(kRate));
        SetBus(host, c.bus, c.type, 0.6f);
        host.Settle(24000);
        return host.Render(&noise, nullptr, noise.size(), block);
    };
    const Stereo reference = render(32);
    for (uint32_t block : {1u, 7u, 45u, 4096u}) {
        const Stereo out = render(block);
        double worst = 0.0;
        for (size_t i = 0; i < noise.size(); ++i)
            worst =
                std::max(worst, double(std::fabs(out.l[i] - reference.l[i]) + std::fabs(out.r[i] - reference.r[i])));
        EXPECT_LT(worst, 1e-5) << block;
    }
}

// Every module parameter of the type at the ends of its range and in the
// middle, under half a second of loud noise into the bus: the plug-in's
// output stays finite and within the type's gains, and once the input has
// stopped whatever rings (echoes, a reverb's tail, a resonance) dies away
// under -60 dBFS within 10 s. The phaser and the delay at full feedback, and
// the plate's pre-delay, used to hold their ring for ever.
TEST_P(BusTypeTest, AtEveryValueStaysBoundedAndDiesAway)
{
    const TypeOnBus c = GetParam();
    if (c.bus != 0)
        GTEST_SKIP() << "the two buses run the same modules";
    for (float value : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(value);
        PolyvaultProcessor engine;
        Host host(&engine, kRate);
        ASSERT_TRUE(host.Start(kRate));
        SetBus(host, c.bus, c.type, value);
        Stereo signal = Noise(static_cast<size_t>(15.5 * kRate), 0.5f, 11);
        const size_t burst = static_cast<size_t>(0.5 * kRate);
        for (size_t i = burst; i < signal.size(); ++i)
            signal.l[i] = signal.r[i] = 0.0f;
        const Stereo out = host.Render(&signal, nullptr, signal.size());
        double peak = 0.0;
        size_t lastLoud = burst;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << i;
            const double m = std::max(std::fabs(double(out.l[i])), std::fabs(double(out.r[i])));
            peak = std::max(peak, m);
            if (m > 1e-3)
                lastLoud = std::max(lastLoud, i);
        }
        // A resonance lifts 12 dB at most, the dual phaser's two in a row 18;
        // the equaliser's four bands and the degrader's level are gains of
        // their own, up to +18 dB a band and +20 dB (its quantiser and
        // filters add a little).
        const double mostGainDb = c.type == kEffectParamEq      ? 4 * 18.0
                                  : c.type == kEffectDegrade    ? 21.0
                                  : c.type == kEffectDualPhaser ? 18.0
                                                                : 12.0;
        EXPECT_LE(20.0 * std::log10(peak / 0.5), mostGainDb);
        EXPECT_LT(double(lastLoud - burst) / kRate, 10.0) << "seconds of ringing";
    }
}

std::vector<TypeOnBus> EveryTypeOnEveryBus()
{
    std::vector<TypeOnBus> cases;
    for (int bus = 0; bus < 2; ++bus)
        for (int32_t type = 1; type < kEffectTypeCount; ++type)
            cases.push_back({type, bus});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, BusTypeTest, ::testing::ValuesIn(EveryTypeOnEveryBus()),
                         [](const auto& info) { return Name(info.param); });

namespace {

// Slot 1 feeds bus 1 with `type`; the plug-in's output for an impulse.
Stereo ImpulseThroughBus(int32_t type, std::initializer_list<std::pair<const char*, float>> settings, bool active)
{
    PolyvaultProcessor engine;
    Host host(&engine, kRate);
    EXPECT_TRUE(host.Start(kRate));
    SetBus(host, 0, type, 0.0f);
    for (const auto& [name, value] : settings)
        host.Set(ModuleId(0, FindSendEffectType(type)->mIdentifier, name), value);
    host.Set(kSend1Active, active ? 1.0f : 0.0f);
    host.Settle(48000);
    const Stereo impulse = Impulse(static_cast<size_t>(kRate), 0, 0.5f);
    return host.Render(&impulse, nullptr, impulse.size());
}

} // namespace

TEST(BusSoundTest, EchoesArriveAtTheirTime)
{
    // "delay", time1 0.25: twice 800 samples. The dry impulse comes first
    // (followed only by the master stage's DC blocker).
    const Stereo delay = ImpulseThroughBus(
        kEffectDelay, {{"time1", 0.25f}, {"time2", 0.25f}, {"dry/wet", 1.0f}, {"damping", 0.0f}}, true);
    EXPECT_GT(std::fabs(delay.l[0]), 0.5f);
    EXPECT_LT(Peak(delay.l, 1, 1600), 0.005f);
    EXPECT_EQ(ArgMax(delay.l, 1), 1600u);
    EXPECT_GT(std::fabs(delay.l[1600]), 0.1f);
    EXPECT_LT(Peak(delay.l, 1700), 0.01f); // no feedback: one echo

    // The bucket-brigade echo at its shortest: 0.1 s, after the band limits.
    const Stereo analog = ImpulseThroughBus(kEffectAnalogDelay, {{"wet", 1.0f}, {"fb_tone", 1.0f}}, true);
    EXPECT_NEAR(static_cast<double>(ArgMax(analog.l, 1)), 0.1 * kRate, 0.002 * kRate);

    // A bypassed bus passes its input: no echo.
    const Stereo bypassed = ImpulseThroughBus(kEffectDelay, {{"time1", 0.25f}, {"dry/wet", 1.0f}}, false);
    EXPECT_LT(Peak(bypassed.l, 1), 0.005f);
}

TEST(BusSoundTest, ReverbTailAfterTheInputStops)
{
    auto render = [](bool active) {
        PolyvaultProcessor engine;
        Host host(&engine, kRate);
        EXPECT_TRUE(host.Start(kRate));
        SetBus(host, 0, kEffectPlateReverb, 0.6f);
        host.Set(ModuleId(0, "dattoro-reverb", "dry/wet"), 1.0f);
        host.Set(ModuleId(0, "dattoro-reverb", "decay"), 1.0f);
        host.Set(ModuleId(0, "dattoro-reverb", "time"), 0.1f);
        host.Set(kSend1Active, active ? 1.0f : 0.0f);
        host.Settle(48000);
        Stereo burst = Noise(static_cast<size_t>(2 * kRate), 0.5f);
        for (size_t i = static_cast<size_t>(0.1 * kRate); i < burst.size(); ++i)
            burst.l[i] = burst.r[i] = 0.0f;
        return host.Render(&burst, nullptr, burst.size());
    };
    const size_t end = static_cast<size_t>(0.1 * kRate);
    const Stereo wet = render(true);
    const Stereo dry = render(false);
    // Without the bus only the master stage's DC blocker rings on, briefly.
    const size_t from = end + 9600;
    const double early = Rms(wet.l, from, from + 9600);
    const double late = Rms(wet.l, from + 48000, from + 57600);
    EXPECT_LT(Rms(dry.l, from, dry.size()), 1e-7);
    EXPECT_GT(early, 1e-3);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, 0.5 * early); // and it dies away
    EXPECT_GT(Rms(wet.r, from, from + 9600), 1e-3);
}

TEST(BusSoundTest, VocalFilterPointIsReportedAsItOrbits)
{
    PolyvaultProcessor engine;
    Host host(&engine, kRate);
    ASSERT_TRUE(host.Start(kRate));
    SetBus(host, 1, kEffectVocalFilter, 0.5f);
    host.Set(ModuleId(1, "vocalfilter", "lfo_on"), 1.0f);
    host.Set(ModuleId(1, "vocalfilter", "lfo_rate"), 1.0f);
    host.Set(kSend2VocalX, 0.9f); // also sets the filter's "current_x"
    host.Set(kSend2VocalY, 0.5f);
    const float bus1X = host.Get(kSend1VocalX);
    std::vector<float> xs;
    for (int b = 0; b < 1500; ++b) {
        host.Run(32, nullptr, nullptr, nullptr);
        const float x = host.Get(kSend2VocalX), y = host.Get(kSend2VocalY);
        ASSERT_NEAR(std::hypot(x - 0.5f, y - 0.5f), 0.4f, 1e-4f) << b;
        xs.push_back(x);
    }
    EXPECT_LT(*std::min_element(xs.begin(), xs.end()), 0.11f);
    EXPECT_EQ(host.Get(ModuleId(1, "vocalfilter", "current_x")), 0.9f); // the parameter keeps its value
    // Bus 1 holds no filter, so nothing reports a point for it.
    EXPECT_EQ(host.Get(kSend1VocalX), bus1X);
}

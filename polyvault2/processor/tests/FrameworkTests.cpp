// The send-effect module framework and the send-effects processor's handling
// of its modules: binding by name, parameter pull, shared numeric functions,
// the type registry, type switching, resets and the readiness test.
#include "ProbeModule.h"
#include "TestSupport.h"

#include "MasterStage.h"
#include "ModuleTools.h"
#include "PassThroughModule.h"
#include "PolyvaultParameters.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace mixertest;
using namespace Norvane::Polyvault;
using Norvane::Processor::ParamInfo;

namespace {

// The position in this array is the slot that a name binds to, so "rate" fills mSources[0],
// mIds[0] and mValues[0]. The test below leaves "wet" unbound, which makes slot 2 the unbound
// case.
constexpr std::array<const char*, 3> kNames = {"rate", "depth", "wet"};

// Looks up the module now on the bus and downcasts it without a type check, so the processor must
// have been constructed with &CreateProbe. Look the module up again after a type change: the one
// given up no longer belongs to the bus, and an old reference must not be used.
ProbeModule& Probe(PolyvaultEffectsProcessor& fx, int32_t bus, int32_t type)
{
    ISendModule* module = fx.Module(bus, type);
    // The function returns a reference and so cannot report a missing module by its result. The
    // exception ends the calling test instead of letting it go on with a null module.
    if (!module)
        throw std::logic_error("no module of the type on the bus");
    return *static_cast<ProbeModule*>(module);
}

// Chooses the type on the bus and runs one offline block, which builds its
// module (a bypassed bus does not run it).
ProbeModule& Chosen(PolyvaultEffectsProcessor& fx, int32_t bus, int32_t type)
{
    // Writes the selection field directly instead of going through SetParameter, so the tests
    // using this helper exercise building and binding without the mixer's parameter handling.
    fx.mEffectType[bus] = type;
    BlockRecord offline{120.0f, 44100.0f, 32};
    // With the offline flag the module is in place when ProcessBlock returns, which the Probe call
    // on the last line depends on.
    offline.offline = true;
    fx.ProcessBlock(offline);
    return Probe(fx, bus, type);
}

// Writes a constant to all kBlockFrames frames of a stereo buffer. Left and right get separate
// values, so a swap of the channels shows in the results.
void Fill(PolyvaultEffectsProcessor& fx, PolyvaultEffectsProcessor::Buffer buffer, float left, float right)
{
    for (int i = 0; i < kBlockFrames; ++i) {
        fx.Channel(buffer, 0)[i] = left;
        fx.Channel(buffer, 1)[i] = right;
    }
}

} // namespace

TEST(ModuleParametersTest, BindingByExactNameAndThePull)
{
    ModuleParameters<3> p;
    // The null source and the zero value checked further down for slots that hold no binding come
    // from this call.
    p.Clear();
    float rate = 0.25f, depth = 0.5f, other = 0.9f;
    // "Rate" differs from a listed name by case and "rat" is a mere prefix of one. Both are
    // refused, and slot 0 must still have no source afterwards.
    EXPECT_EQ(p.Bind(kNames, "Rate", 1, &rate), kBindUnknownName);
    EXPECT_EQ(p.Bind(kNames, "rat", 1, &rate), kBindUnknownName);
    EXPECT_EQ(p.mSources[0], nullptr);
    EXPECT_EQ(p.Bind(kNames, "rate", 7, &other), kBindOk);
    EXPECT_EQ(p.Bind(kNames, "rate", 8, &rate), kBindOk); // a later binding replaces the earlier
    EXPECT_EQ(p.Bind(kNames, "depth", 9, &depth), kBindOk);
    // Binding "rate" a second time replaces id and source together: the id is 8, not 7, and the
    // value pulled next is 0.25 from rate, not 0.9 from other.
    EXPECT_EQ(p.mIds[0], 8);
    // Pull copies the bound sources into mValues and tells whether something changed. The first
    // call moves slot 0 from 0 to 0.25 and slot 1 from 0 to 0.5; a second call with the same
    // sources reports no change.
    EXPECT_TRUE(p.Pull());
    EXPECT_EQ(p.mValues[0], 0.25f);
    EXPECT_EQ(p.mValues[1], 0.5f);
    EXPECT_EQ(p.mValues[2], 0.0f); // unbound: keeps its prepared value
    EXPECT_FALSE(p.Pull());
    depth = 0.0f;
    EXPECT_TRUE(p.Pull());
    // As numbers, 0.0f and -0.0f compare equal, so a comparison with == would miss this change.
    // The sign is then read with signbit because EXPECT_EQ could not tell the two zeros apart
    // either.
    depth = -0.0f; // a different bit pattern counts as a change
    EXPECT_TRUE(p.Pull());
    EXPECT_TRUE(std::signbit(p.mValues[1]));
    EXPECT_FALSE(p.Pull());
}

TEST(ModuleToolsTest, SharedFunctions)
{
    EXPECT_EQ(SlewLimit(1.0f, 0.5f, 0.5f), 1.0f); // a difference equal to the step lands on the target
    // The arguments are target, current value and largest step. From 0 towards 1 with step 0.25
    // the result is 0.25; towards -1 it is -0.25, so the step takes the sign of the difference.
    EXPECT_EQ(SlewLimit(1.0f, 0.0f, 0.25f), 0.25f);
    EXPECT_EQ(SlewLimit(-1.0f, 0.0f, 0.25f), -0.25f);
    EXPECT_EQ(SlewLimit(-0.25f, 0.0f, 0.25f), -0.25f);

    // The expected values are those of tanh: tanh(1) = 0.7615942 and tanh(2) = 0.9640. The second
    // has the wider tolerance, 1e-3 against 1e-6.
    EXPECT_NEAR(SoftSaturate(1.0f), 0.7615942f, 1e-6f);
    EXPECT_NEAR(SoftSaturate(2.0f), 0.964f, 1e-3f);
    // The curve must be odd to the last bit, hence the exact comparison: the positive and negative
    // halves of a wave are then shaped alike.
    for (float x : {0.1f, 0.7f, 1.0f, 1.5f, 2.0f, 3.0f, 50.0f})
        EXPECT_EQ(SoftSaturate(-x), -SoftSaturate(x));
    EXPECT_NEAR(SoftSaturate(1e6f), 1.0f, 1e-4f);
    EXPECT_EQ(SoftSaturate(0.0f), 0.0f);

    EXPECT_EQ(AudioTaper(0.0f), 0.0f);
    // Half travel gives a tenth of full scale, while both ends stay at 0 and 1.
    EXPECT_NEAR(AudioTaper(0.5f), 0.1f, 1e-6f);
    EXPECT_NEAR(AudioTaper(1.0f), 1.0f, 1e-6f);
    // The reverse taper is the forward one mirrored in both axes. At x = 0.5 it gives 1 -
    // AudioTaper(0.5) = 0.9.
    for (float x = 0.0f; x <= 1.0f; x += 0.05f)
        EXPECT_NEAR(ReverseAudioTaper(x), 1.0f - AudioTaper(1.0f - x), 1e-5f) << x;

    // Tiny magnitudes of either sign become exactly zero. Both inputs are still normal floats,
    // since the smallest normal one is about 1.2e-38, so the cut lies well above the denormal
    // range.
    EXPECT_EQ(Guard(1e-34f), 0.0f);
    EXPECT_EQ(Guard(-2e-33f), 0.0f);
    EXPECT_EQ(Guard(0.5f), 0.5f);
    // The second argument is the answer for NaN only. Numbers outside the range go to the nearer
    // end: -3 gives 0 and 3 gives 1, not the fallback 0.5.
    EXPECT_EQ(ClampUnit(NAN, 0.5f), 0.5f);
    EXPECT_EQ(ClampUnit(-3.0f, 0.5f), 0.0f);
    EXPECT_EQ(ClampUnit(3.0f, 0.5f), 1.0f);
}

TEST(ModuleToolsTest, BilinearSectionsMatchTheirPrototypeAtDcAndNyquist)
{
    const double fs = 44100.0;
    // Low-pass 1 / (0.02 s + 1): DC gain 1, zero at Nyquist.
    FirstOrder lp;
    // The coefficients come highest power of s first, numerator before denominator: 0 s + 1 over
    // 0.02 s + 1, then the sample rate.
    lp.SetBilinear(0.0, 1.0, 0.02, 1.0, fs);
    // At DC, z = 1 and the gain is (b0 + b1) / (1 + a1), so equal sums mean a gain of 1. At
    // Nyquist, z = -1 and the numerator is b0 - b1, which the bilinear transform makes zero for
    // this low-pass.
    EXPECT_NEAR(lp.b0 + lp.b1, 1.0f + lp.a1, 1e-6f);
    EXPECT_NEAR(lp.b0 - lp.b1, 0.0f, 1e-6f);
    float y = 0.0f;
    // One second of a constant 1 is 50 time constants of 0.02 s, enough for the step response to
    // settle at the DC gain.
    for (int i = 0; i < 44100; ++i)
        y = lp.Process(1.0f);
    EXPECT_NEAR(y, 1.0f, 1e-4f);

    // Band-pass 0.02 s / (1.1e-6 s^2 + 0.02 s + 1): nothing at DC.
    Biquad bp;
    bp.SetBilinear(0.0, 0.020055188, 0.0, 1.10376e-6, 0.020055188, 1.0, fs);
    // With z = 1 the numerator is b0 + b1 + b2. A sum of zero blocks DC, so the constant input in
    // the loop below must fade out of the output.
    EXPECT_NEAR(bp.b0 + bp.b1 + bp.b2, 0.0f, 1e-6f);
    for (int i = 0; i < 44100; ++i)
        y = bp.Process(1.0f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
}

TEST(SendEffectRegistryTest, TypesIdentifiersAndGating)
{
    // Indexed by type number minus one, since type 0 means no effect. The order has to follow the
    // type numbers, because the loop checks kIds[t - 1] against type t.
    const char* kIds[] = {
        "FlangerStereo", "analog-dual-phaser", "teague-modular-chorus", "delay",      "dattoro-reverb", "AnalogDelay",
        "TS808",         "mda-round-panner",   "mda-degrade",           "bitcrusher", "param-eq",       "mda-detune",
        "vocalfilter"};
    for (int32_t t = 1; t <= 13; ++t) {
        const SendEffectType* type = FindSendEffectType(t);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->mType, t);
        EXPECT_STREQ(type->mIdentifier, kIds[t - 1]);
        // The lookup by identifier has to return the same entry as the lookup by number, not
        // merely an equal one.
        EXPECT_EQ(FindSendEffectType(kIds[t - 1]), type);
        // These four types run even without a usable tempo or a ready module. The rest are gated,
        // which the tests of the processor below show in action.
        const bool ungated =
            t == kEffectFlanger || t == kEffectAnalogDelay || t == kEffectTS808 || t == kEffectVocalFilter;
        EXPECT_EQ(type->mGated, !ungated) << t;
    }
    EXPECT_EQ(FindSendEffectType(0), nullptr);
    EXPECT_EQ(FindSendEffectType(14), nullptr);
    EXPECT_EQ(FindSendEffectType("chorus"), nullptr);
    // The identifier of type 7 is "TS808", and lookup respects case, so the lower-case spelling
    // finds nothing.
    EXPECT_EQ(FindSendEffectType("ts808"), nullptr);
    // A null identifier is answered with null, like an unknown one.
    EXPECT_EQ(FindSendEffectType(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(FindSendEffectType(kEffectDualPhaser)->mParameterCount, 14u);
    EXPECT_EQ(FindSendEffectType(kEffectVocalFilter)->mParameterCount, 16u);

    // Every module parameter of the mixer's table names a parameter of its module.
    for (const ModuleParameterEntry& entry : kBusModuleParameters) {
        const SendEffectType* type = FindSendEffectType(entry.mModuleId);
        ASSERT_NE(type, nullptr) << entry.mModuleId;
        // The result is a position in the name list, so 0 is a valid find and a negative number
        // means that the name is missing.
        EXPECT_GE(FindParameterName(type->mParameterNames, type->mParameterCount, entry.mName), 0)
            << entry.mModuleId << " " << entry.mName;
    }
}

TEST(EffectsProcessorTest, NewProcessorPassesEachBusInputThrough)
{
    // Reset is left out here, so this covers the state straight after construction: both buses
    // bypassed, no effect chosen and a ramp step of 0.
    PolyvaultEffectsProcessor fx(&CreateProbe);
    EXPECT_EQ(fx.mBypass[0], 1);
    EXPECT_EQ(fx.mBypass[1], 1);
    EXPECT_EQ(fx.mEffectType[0], 0);
    EXPECT_EQ(fx.mEffectType[1], 0);
    EXPECT_EQ(fx.RampStep(), 0.0f);
    fx.mSendLevel[0][0] = 1.0f;
    fx.mSendLevel[1][1] = 0.5f;
    // With this field at 0 the send does not depend on the slot gain. That matters here because
    // the gains stay at 0 before Reset, and a send taken after the fader would carry silence.
    fx.mPrePost[0][0] = fx.mPrePost[1][1] = 0;
    Fill(fx, PolyvaultEffectsProcessor::kSlot1Input, 0.25f, -0.25f);
    Fill(fx, PolyvaultEffectsProcessor::kSlot2Input, 0.5f, 0.75f);
    fx.ProcessBlock(BlockRecord{120.0f, 44100.0f, 32});
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(fx.Channel(PolyvaultEffectsProcessor::kBus1Output, 0)[i], 0.25f);
        EXPECT_EQ(fx.Channel(PolyvaultEffectsProcessor::kBus1Output, 1)[i], -0.25f);
        // Slot 2 reaches bus 2 at a send level of 0.5: 0.5 x 0.5 = 0.25 on the left and 0.75 x 0.5
        // = 0.375 on the right. The bypassed bus copies this unchanged, hence the exact
        // comparisons.
        EXPECT_EQ(fx.Channel(PolyvaultEffectsProcessor::kBus2Output, 0)[i], 0.25f);
        EXPECT_EQ(fx.Channel(PolyvaultEffectsProcessor::kBus2Output, 1)[i], 0.375f);
    }
    // Before Reset the gains cannot move (no ramp step) and no module exists.
    EXPECT_EQ(fx.mSlotGain[0], 0.0f);
    for (int32_t t = 1; t <= 13; ++t)
        EXPECT_EQ(fx.Module(0, t), nullptr);
}

TEST(EffectsProcessorTest, BindingByModuleIdentifier)
{
    PolyvaultEffectsProcessor fx(&CreateProbe);
    fx.Reset();
    float table[216] = {};
    ParamInfo infos[216];
    // A binding given a null source reads this table at its parameter id, so id 150 reads
    // table[150]. A binding given a pointer, like the constant further down, uses that pointer.
    fx.SetValueTable(table);

    // A module built after the binding takes it; one in use takes it at once.
    fx.BindBusParameter(1, "AnalogDelay", "wet", 150, nullptr, infos);
    ASSERT_EQ(Chosen(fx, 1, kEffectAnalogDelay).mBound.size(), 1u);
    EXPECT_EQ(Probe(fx, 1, kEffectAnalogDelay).mBound[0].mSource, &table[150]);
    EXPECT_EQ(Probe(fx, 1, kEffectAnalogDelay).mBound[0].mId, 150);
    // Bindings are kept per bus: bus 0 builds the same type and finds none, because "wet" was
    // bound for bus 1.
    EXPECT_TRUE(Chosen(fx, 0, kEffectAnalogDelay).mBound.empty());
    EXPECT_STREQ(infos[150].mName, "Send2_AnalogDelay_wet");
    fx.BindBusParameter(1, "AnalogDelay", "wet", 151, nullptr, infos);
    // The probe logs each binding it receives, so the module in use now lists the old binding and
    // the new one.
    ASSERT_EQ(Probe(fx, 1, kEffectAnalogDelay).mBound.size(), 2u);
    EXPECT_EQ(Probe(fx, 1, kEffectAnalogDelay).mBound[1].mId, 151);
    // Built again, it has the binding once, as last bound.
    fx.mEffectType[1] = kEffectNone;
    // A block with no type chosen drops the module. Without it, the next Chosen call would find
    // the old probe with its two logged bindings instead of a new one.
    fx.ProcessBlock(BlockRecord{120.0f, 44100.0f, 32});
    ASSERT_EQ(Chosen(fx, 1, kEffectAnalogDelay).mBound.size(), 1u);
    EXPECT_EQ(Probe(fx, 1, kEffectAnalogDelay).mBound[0].mId, 151);

    // A name the module does not list is ignored by the module but still names the parameter.
    fx.BindBusParameter(0, "TS808", "gain", 60, nullptr, infos);
    EXPECT_TRUE(Chosen(fx, 0, kEffectTS808).mBound.empty());
    // The name is put together from the bus number plus one, the module identifier and the
    // parameter name, whether or not the module knows that parameter.
    EXPECT_STREQ(infos[60].mName, "Send1_TS808_gain");

    const float constant = 1.0f;
    fx.BindBusParameter(0, "vocalfilter", "drywet", 78, &constant, infos);
    EXPECT_EQ(Chosen(fx, 0, kEffectVocalFilter).mBound[0].mSource, &constant);

    // "Delay" and "smoothfader" differ from accepted identifiers by case alone, so the module
    // identifier is matched exactly.
    for (const char* bad : {"chorus", "Delay", "smoothfader", ""}) {
        std::strcpy(infos[20].mName, "untouched");
        // A plain try block is used because EXPECT_THROW would not check the message. The name is
        // compared afterwards to show that a refused binding leaves the record as it was.
        try {
            fx.BindBusParameter(0, bad, "rate", 20, nullptr, infos);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown module in PolyvaultEffectsProcessor");
        }
        EXPECT_STREQ(infos[20].mName, "untouched");
    }
    // The first values past each range: buses are 0 and 1, ids 0 to 215. Id 216 must be refused
    // before the name is written, since infos has 216 entries.
    EXPECT_THROW(fx.BindBusParameter(2, "delay", "time1", 20, nullptr, infos), std::runtime_error);
    EXPECT_THROW(fx.BindBusParameter(0, "delay", "time1", 216, nullptr, infos), std::runtime_error);

    // The one output fader, whichever bus is named.
    table[209] = 0.0f;
    fx.BindBusParameter(1, "smoothFader", "target", 209, nullptr, infos);
    EXPECT_STREQ(infos[209].mName, "Send2_smoothFader_target");
    EXPECT_EQ(fx.Fader().Parameters().mSources[SmoothFader::kTarget], &table[209]);

    float master = 0.5f;
    // The call takes no id: master volume has the fixed id 215, and its source is the caller's
    // pointer, not the value table.
    fx.BindMasterVolume("mastervolume", &master, infos);
    EXPECT_STREQ(infos[215].mName, "MasterVolume");
    EXPECT_EQ(fx.Output().Parameters().mSources[SynthOutput::kMasterVolume], &master);
    EXPECT_EQ(fx.Output().Parameters().mIds[SynthOutput::kMasterVolume], 215);
}

TEST(EffectsProcessorTest, PreparationRatesAndSteps)
{
    PolyvaultEffectsProcessor fx(&CreateProbe);
    // The types are set before Reset, so Reset itself builds and prepares the modules and no block
    // has to run first.
    fx.mEffectType[0] = kEffectPlateReverb;
    fx.mEffectType[1] = kEffectParamEq;
    fx.Reset();
    // Only the chosen types are built, and prepared once.
    for (int32_t bus = 0; bus < 2; ++bus)
        for (int32_t t = 1; t <= 13; ++t)
            EXPECT_EQ(fx.Module(bus, t) != nullptr, t == fx.mEffectType[bus]) << bus << " " << t;
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mPrepares, 1);
    EXPECT_EQ(Probe(fx, 1, kEffectParamEq).mPrepares, 1);
    // The step is 640 divided by the sample rate: 640 / 44100 = 0.0145125 here and 640 / 48000 =
    // 0.0133333 after the change below. A higher rate thus gets a proportionally smaller step.
    EXPECT_NEAR(fx.RampStep(), 0.014512472f, 1e-8f);
    EXPECT_NEAR(fx.GetMeter(0).Coefficient(), 1.0f / (0.7383006f * 44100.0f), 1e-10f);
    EXPECT_TRUE(fx.Output().IsReady());

    fx.SetSampleRate(48000.0f);
    EXPECT_NEAR(fx.RampStep(), 0.013333333f, 1e-8f);
    // At 48 kHz the steps are 1/14400 down and 1/144 up, so the fader rises a hundred times as
    // fast as it falls.
    EXPECT_NEAR(fx.Fader().FallStep(), 0.000069444f, 1e-9f);
    EXPECT_NEAR(fx.Fader().RiseStep(), 0.0069444f, 1e-7f);
    EXPECT_EQ(fx.Fader().Level(), 0.0f);
    EXPECT_EQ(Probe(fx, 1, kEffectParamEq).mRate, 48000.0f);
    // One built later is prepared and takes the rate too.
    EXPECT_EQ(Chosen(fx, 0, kEffectDelay).mPrepares, 1);
    EXPECT_EQ(Probe(fx, 0, kEffectDelay).mRate, 48000.0f);
    // An unusable rate changes nothing.
    fx.SetSampleRate(0.0f);
    fx.SetSampleRate(NAN);
    EXPECT_NEAR(fx.RampStep(), 0.013333333f, 1e-8f);
}

TEST(EffectsProcessorTest, TypeSwitchingAndBypassResetTheSelectedModuleOnly)
{
    PolyvaultProcessor engine(&CreateProbe);
    Host host(&engine); // offline blocks: a chosen module is built in the next one
    ASSERT_TRUE(host.Start(44100.0f));
    PolyvaultEffectsProcessor& fx = engine.Effects();
    // Looks the module up anew at each call, because a type change replaces the object and a
    // stored reference would go stale.
    auto resets = [&](int32_t bus, int32_t type) { return Probe(fx, bus, type).mResets; };
    // The block after the parameter change is what builds the module, so the counters can be read
    // as soon as this returns.
    auto choose = [&](uint32_t id, float value) {
        host.Set(id, value);
        host.Run(32, nullptr, nullptr, nullptr);
    };

    // A module starts reset when it arrives; the same type again resets again.
    choose(kSend2FxType, 6.0f / 13.0f);
    EXPECT_EQ(fx.mEffectType[1], kEffectAnalogDelay);
    EXPECT_EQ(resets(1, kEffectAnalogDelay), 1);
    EXPECT_EQ(fx.Module(0, kEffectAnalogDelay), nullptr);
    // A count of 2 also proves that the module was kept: one built anew would stand at 1.
    choose(kSend2FxType, 6.0f / 13.0f);
    EXPECT_EQ(resets(1, kEffectAnalogDelay), 2);

    // 5 -> 4 -> 5: the module given up goes, the one chosen again is new.
    choose(kSend1FxType, 5.0f / 13.0f);
    choose(kSend1FxType, 4.0f / 13.0f);
    EXPECT_EQ(resets(0, kEffectDelay), 1);
    EXPECT_EQ(fx.Module(0, kEffectPlateReverb), nullptr);
    choose(kSend1FxType, 5.0f / 13.0f);
    // Had the first plate reverb survived the detour through the delay, this count would be 2.
    EXPECT_EQ(resets(0, kEffectPlateReverb), 1);
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mPrepares, 1);

    // Index from the normalised value: 1.0 -> 13, 0.5 -> 7, 0 -> none; the vocal filter is never reset.
    choose(kSend1FxType, 1.0f);
    EXPECT_EQ(fx.mEffectType[0], kEffectVocalFilter);
    EXPECT_EQ(resets(0, kEffectVocalFilter), 0);
    // 0.5 x 13 = 6.5 rounds up to 7, which is kEffectTS808.
    choose(kSend1FxType, 0.5f);
    EXPECT_EQ(fx.mEffectType[0], kEffectTS808);
    choose(kSend1FxType, 0.0f);
    EXPECT_EQ(fx.mEffectType[0], kEffectNone);
    for (int32_t t = 1; t <= 13; ++t)
        EXPECT_EQ(fx.Module(0, t), nullptr) << t;

    // Bypassing resets the current module; activating resets nothing.
    choose(kSend1FxType, 5.0f / 13.0f);
    const int before = resets(0, kEffectPlateReverb);
    // A value of 0.3 is enough to activate the bus. The calls go straight to the engine with no
    // block in between, so bypass and reset take effect inside SetParameter.
    engine.SetParameter(kSend1Active, 0.3f);
    EXPECT_EQ(fx.mBypass[0], 0);
    EXPECT_EQ(resets(0, kEffectPlateReverb), before);
    engine.SetParameter(kSend1Active, 0.0f);
    EXPECT_EQ(fx.mBypass[0], 1);
    EXPECT_EQ(resets(0, kEffectPlateReverb), before + 1);
    // NaN counts as inactive. The bus was bypassed already, yet the module is reset again, so the
    // reset follows the request to bypass and not a change of state.
    engine.SetParameter(kSend1Active, NAN);
    EXPECT_EQ(fx.mBypass[0], 1);
    EXPECT_EQ(resets(0, kEffectPlateReverb), before + 2);

    // Clearing the state resets the modules in use but not the vocal filter.
    choose(kSend2FxType, 1.0f);
    engine.SetParameter(kPanic, 1.0f);
    // Bus 0 is still bypassed at this point; its module is reset all the same.
    EXPECT_EQ(resets(0, kEffectPlateReverb), before + 3);
    EXPECT_EQ(resets(1, kEffectVocalFilter), 0);
}

TEST(EffectsProcessorTest, OnlyTheSelectedModuleRunsAndGatedModulesNeedRateTempoAndReadiness)
{
    PolyvaultProcessor engine(&CreateProbe);
    Host host(&engine);
    ASSERT_TRUE(host.Start(44100.0f));
    PolyvaultEffectsProcessor& fx = engine.Effects();
    host.SetUnityMix();
    host.Set(kSlot1Send1, 1.0f);
    host.Set(kSend1Active, 1.0f);
    host.Set(kSend1FxType, 5.0f / 13.0f);
    const Stereo one(32, 1.0f);
    host.Run(32, &one, nullptr, nullptr);
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mProcesses, 1);
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mLastBlock.frames, 32);
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mLastBlock.tempo, 120.0f);
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mLastBlock.sampleRate, 44100.0f);
    for (int32_t t = 1; t <= 13; ++t) {
        EXPECT_EQ(fx.Module(0, t) != nullptr, t == kEffectPlateReverb) << t;
        EXPECT_EQ(fx.Module(1, t), nullptr) << t;
    }
    // These pointers are read again after later blocks, so the test relies on the channel buffers
    // staying where they are.
    const float* in = fx.Channel(PolyvaultEffectsProcessor::kBus1Input, 0);
    const float* out = fx.Channel(PolyvaultEffectsProcessor::kBus1Output, 0);
    // The probe puts out half its input. This factor tells a processed bus from a bypassed one,
    // which copies its input at unity.
    EXPECT_EQ(out[31], 0.5f * in[31]);

    // Without tempo a gated module is skipped and its bus is silent; an ungated one still runs.
    host.mTempo = 0.0f;
    host.Run(32, &one, nullptr, nullptr);
    EXPECT_EQ(Probe(fx, 0, kEffectPlateReverb).mProcesses, 1);
    // Zero here shows that the skipped bus is cleared, and does not repeat the previous block's
    // output or pass its input on.
    EXPECT_EQ(out[5], 0.0f);
    host.Set(kSend1FxType, 1.0f / 13.0f);
    host.Run(32, &one, nullptr, nullptr);
    EXPECT_EQ(Probe(fx, 0, kEffectFlanger).mProcesses, 1);

    // A gated module that is not ready is skipped as well.
    host.mTempo = 120.0f;
    host.Set(kSend1FxType, 10.0f / 13.0f);
    host.Run(32, &one, nullptr, nullptr);
    EXPECT_EQ(Probe(fx, 0, kEffectBitCrusher).mProcesses, 1);
    // Readiness is changed behind the processor's back, with no new selection. The count stays at
    // 1 and goes on to 2 once the flag returns, so the flag is asked again for each block.
    Probe(fx, 0, kEffectBitCrusher).mReady = false;
    host.Run(32, &one, nullptr, nullptr);
    EXPECT_EQ(Probe(fx, 0, kEffectBitCrusher).mProcesses, 1);
    Probe(fx, 0, kEffectBitCrusher).mReady = true;
    host.Run(32, &one, nullptr, nullptr);
    EXPECT_EQ(Probe(fx, 0, kEffectBitCrusher).mProcesses, 2);
}

TEST(EffectsProcessorTest, MixerBindsEveryModuleParameterToItsTableEntry)
{
    PolyvaultProcessor engine(&CreateProbe);
    ASSERT_TRUE(engine.Initialize(nullptr, false));
    PolyvaultEffectsProcessor& fx = engine.Effects();
    for (int32_t bus = 0; bus < 2; ++bus) {
        // First table id of the bus's module parameters. The parameter at a given offset has id 15
        // + offset on bus 1 and 107 + offset on bus 2, 92 apart.
        const uint32_t first = bus == 0 ? 15 : 107;
        for (uint32_t offset = 0; offset < kBusModuleParameterCount; ++offset) {
            const ModuleParameterEntry& entry = kBusModuleParameters[offset];
            // Selecting the type that owns the entry builds its module, and the probe's log then
            // holds what the mixer bound to it.
            const ProbeModule& probe = Chosen(fx, bus, FindSendEffectType(entry.mModuleId)->mType);
            bool found = false;
            for (const auto& b : probe.mBound)
                if (b.mName == entry.mName) {
                    found = true;
                    EXPECT_EQ(b.mId, static_cast<int32_t>(first + offset));
                    // The vocal filter's dry/wet keeps its id in the sequence but reads a constant
                    // 1, so its value is compared and not its address.
                    if (offset == kVocalDryWetOffset)
                        EXPECT_EQ(*b.mSource, 1.0f);
                    else
                        EXPECT_EQ(b.mSource, engine.Values() + first + offset);
                }
            EXPECT_TRUE(found) << bus << " " << entry.mModuleId << " " << entry.mName;
        }
    }
    EXPECT_EQ(fx.Fader().Parameters().mSources[SmoothFader::kTarget], engine.Values() + 209);
    EXPECT_EQ(fx.Fader().Parameters().mSources[SmoothFader::kCurrent], engine.Values() + 210);
}

TEST(PassThroughModuleTest, BindsItsTypesNamesAndPassesAudio)
{
    for (int32_t t = 1; t <= 13; ++t) {
        const SendEffectType& type = *FindSendEffectType(t);
        PassThroughModule module(type);
        module.Prepare();
        EXPECT_TRUE(module.IsReady());
        float source = 0.625f;
        // The last listed name also tests the end of the range; its slot is the parameter count
        // minus one.
        EXPECT_EQ(module.BindParameter(type.mParameterNames[type.mParameterCount - 1], 1, &source), kBindOk);
        EXPECT_EQ(module.BindParameter("no such parameter", 1, &source), kBindUnknownName);
        float l[32], r[32], ol[32], orr[32];
        for (int i = 0; i < 32; ++i) {
            l[i] = static_cast<float>(i);
            // The right channel is the negated ramp, so a swap or a shift by a sample shows up.
            // Frame 0 is -0.0f, and the memcmp below requires even that sign bit to pass through.
            r[i] = -static_cast<float>(i);
        }
        const float* in[2] = {l, r};
        float* out[2] = {ol, orr};
        module.Process(in, out, BlockRecord{120.0f, 44100.0f, 32});
        // BindParameter stores the pointer; the value is read after Process, which has pulled it
        // by then.
        EXPECT_EQ(module.Value(type.mParameterCount - 1), 0.625f);
        EXPECT_EQ(std::memcmp(l, ol, sizeof l), 0);
        EXPECT_EQ(std::memcmp(r, orr, sizeof r), 0);
        float x = -1.0f, y = -1.0f;
        // Just the vocal filter type has a point to report. The other types answer false.
        EXPECT_EQ(module.GetPoint(&x, &y), t == kEffectVocalFilter);
    }
}

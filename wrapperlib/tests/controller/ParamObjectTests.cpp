/*
 * Builds parameter objects directly, with no controller or host running, and drives them through
 * the calls a host or a listener would make. The helpers convert between narrow strings and the
 * host's 16-bit ones and build a value range or a named-choice parameter. Each test then sets or
 * converts values and checks what can be read back: the stored value, the published one, the
 * display text and the notifications.
 */
#include "ControllerTestSupport.h"

#include "Params/BaseParameter.h"
#include "Params/ParamDescriptor.h"

#include <gtest/gtest.h>

using namespace Norvane::WrapperLib;
using CtrlTest::RecordingListener;

namespace {

// Keeps the low byte of each 16-bit unit, so it gives the right text for ASCII only. It stops at
// the first zero, so the string must be terminated.
std::string Text(const Steinberg::Vst::String128 s)
{
    std::string out;
    for (size_t i = 0; s[i]; ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// Widens byte by byte, again right for ASCII only. Callers hold the result in a named variable,
// because the pointer handed to fromString is valid only while that string lives.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Starts from a default descriptor's mapping, so that everything but the two bounds keeps its
// default.
Norvane::MappingTools::Mapping Range(float lo, float hi)
{
    Norvane::MappingTools::Mapping mapping = ParamDescriptor().mMapping;
    mapping.mMin = lo;
    mapping.mMax = hi;
    return mapping;
}

// The range stays 0 to 1 however many names are given; the tests below show that the name count
// decides the steps.
std::unique_ptr<VstParam> Discrete(std::vector<std::string> names)
{
    return std::make_unique<VstParam>(3, true, "Mode", "", 0.0f, 1, names, 0, Range(0, 1));
}

} // namespace

TEST(ParamObjects, ListenersHearEveryChangeInRegistrationOrder)
{
    // This id has its top bit set, so it goes in as a negative int32_t and must reach the listener
    // as the same unsigned number.
    InternalParam parameter(static_cast<int32_t>(0x80000003u), false, "Level", "", ParamValue(0.25f), {});
    RecordingListener a;
    parameter.AddListener(&a);
    // A second registration of the same listener counts on its own: one change is heard twice, and
    // each removal takes off one registration.
    parameter.AddListener(&a);
    parameter.SetParamValue(ParamValue(0.25f), 7); // unchanged value still notifies
    ASSERT_EQ(a.mChanges.size(), 2u);
    EXPECT_EQ(a.mChanges[0].mOrigin, 7u);
    EXPECT_EQ(a.mChanges[0].mId, 0x80000003u);

    EXPECT_TRUE(parameter.RemoveListener(&a));
    // Notifying with a value does not store it: the remaining registration hears 0.9 while the
    // parameter still holds 0.25.
    parameter.NotifyListenersWithValue(ParamValue(0.9f), 6);
    ASSERT_EQ(a.mChanges.size(), 3u);
    EXPECT_FLOAT_EQ(a.mChanges[2].mValue.GetFloat(), 0.9f);
    EXPECT_FLOAT_EQ(parameter.GetValue().GetFloat(), 0.25f);

    CtrlTest::LogCapture log;
    EXPECT_TRUE(parameter.RemoveListener(&a));
    EXPECT_FALSE(parameter.RemoveListener(&a));
    EXPECT_TRUE(log.Contains("could not find listener to remove "));
}

TEST(ParamObjects, InternalDataDefaultAndFloatDefault)
{
    const uint8_t bytes[3] = {1, 2, 3};
    ParamValue data;
    data.SetData(bytes, 3);
    InternalParam blob(1, false, "Blob", "", data, {});
    // Raw bytes have no normalized form, so the default reads as 0, while a float default comes
    // back as given.
    EXPECT_EQ(blob.GetDefaultNormalized(), 0.0f);
    EXPECT_TRUE(blob.GetValue() == data);
    InternalParam level(2, false, "Level", "", ParamValue(0.7f), {});
    EXPECT_FLOAT_EQ(level.GetDefaultNormalized(), 0.7f);
}

TEST(ParamObjects, DiscreteConversions)
{
    auto p = Discrete({"Off", "On"});
    // With two names the switch falls at 0.5, and 1.0 stays on the last index instead of running
    // past it.
    EXPECT_EQ(p->toPlain(0.49), 0.0);
    EXPECT_EQ(p->toPlain(0.5), 1.0);
    EXPECT_EQ(p->toPlain(1.0), 1.0);
    EXPECT_EQ(p->toNormalized(1), 1.0);
    Steinberg::Vst::String128 text;
    p->toString(0.7, text);
    EXPECT_EQ(Text(text), "On");

    // Names match by exact case, and an index in digits is accepted too: "1" means "On", while "2"
    // is past the last index and refused.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"On", true, 1.0}, {"Off", true, 0.0}, {"1", true, 1.0}, {"2", false, 0},
                 {"on", false, 0},  {"", false, 0},     {"x", false, 0}};
    for (const auto& c : cases) {
        // Starts outside the valid range, so a successful parse that left the value unset would
        // fail the comparison.
        double x = -5.0;
        const std::u16string w = Wide(c.text);
        EXPECT_EQ(p->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(w.c_str()), x), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(x, c.value) << c.text;
        }
    }

    // One name leaves no steps, so every index and every position given here comes out as 0.
    auto single = Discrete({"Only"});
    EXPECT_EQ(single->GetInfo().stepCount, 0);
    EXPECT_EQ(single->toNormalized(5), 0.0);
    EXPECT_EQ(single->toPlain(0.9), 0.0);
}

// The host shows a value as the screens do: with its unit, a level to a
// tenth of a decibel, anything else to three significant digits.
TEST(ParamObjects, ContinuousTextsCarryTheirUnit)
{
    // The text comes from lo + x * (hi - lo): 0.6173 * 2000 is 1234.6, shown as "1235 Hz". At
    // 0.92105 the level is about -0.0002 dB and must lose its minus sign. With "s-ms" 400 is shown
    // in milliseconds, but 1500 as "1.50 s".
    struct Case {
        const char* unit;
        float lo, hi;
        double x;
        const char* text;
    } cases[] = {
        {"Hz", 0, 2000, 0.6173, "1235 Hz"}, {"Hz", 0, 100, 0.12345, "12.3 Hz"},
        {"Hz", 0, 1000, 0.44, "440 Hz"},    {"%", 0, 100, 0.5, "50.0 %"},
        {"dB", -70, 6, 0.90132, "-1.5 dB"}, {"dB", -70, 6, 0.92105, "0.0 dB"},
        {"", 0, 1, 0.5, "0.500"},           {"noUnit", -1, 0, 0.75, "-0.250"},
        {"s-ms", 0, 4000, 0.1, "400 ms"},   {"s-ms", 0, 4000, 0.375, "1.50 s"},
        {"Hz", -1, 1, 0.49999, "0.000 Hz"},
    };
    for (const auto& c : cases) {
        VstParam p(1, false, "Value", c.unit, 0.0f, 1, {}, 0, Range(c.lo, c.hi));
        Steinberg::Vst::String128 text;
        p.toString(c.x, text);
        EXPECT_EQ(Text(text), c.text) << c.unit << " " << c.x;
        // What the host shows reads back as the value shown.
        double back = -1.0;
        const std::u16string shown = Wide(Text(text));
        ASSERT_TRUE(p.fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(shown.c_str()), back)) << c.text;
        // The tolerance covers the digits lost in the text: 0.12345 is shown as "12.3 Hz", which
        // reads back as 0.123.
        EXPECT_NEAR(back, c.x, 0.01) << c.text;
    }
    VstParam p(1, false, "Cutoff", "Hz", 0.0f, 1, {}, 0, Range(0, 10));
    double x = 0;
    // A number typed without its unit is accepted: 2.5 in a range of 0 to 10 gives 0.25.
    const std::u16string w = Wide("2.5");
    ASSERT_TRUE(p.fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(w.c_str()), x));
    EXPECT_NEAR(x, 0.25, 1e-6);
    EXPECT_FALSE(p.fromString(nullptr, x));
}

TEST(ParamObjects, VstApplyValueByOrigin)
{
    VstParam p(1, false, "Gain", "", 0.5f, 1, {}, 0, Range(0, 1));
    EXPECT_EQ(p.getNormalized(), 0.5);
    // Origins 0 and 1 store the value as given; the others go through the clamping setter.
    p.ApplyValue(ParamValue(1.5f), 1);
    EXPECT_EQ(p.getNormalized(), 1.5);
    EXPECT_EQ(p.GetPublishedNormalized(), 1.5);
    p.ApplyValue(ParamValue(1.5f), 2);
    EXPECT_EQ(p.getNormalized(), 1.0);
    EXPECT_EQ(p.GetPublishedNormalized(), 1.0);
    // The result tells whether the stored value changed: 1.0 is already there, while -3.0 is
    // clamped to 0 and so is a change.
    EXPECT_FALSE(p.setNormalized(1.0));
    EXPECT_TRUE(p.setNormalized(-3.0));
    EXPECT_EQ(p.GetPublishedNormalized(), 0.0);
    p.setNormalized(0.25);
    EXPECT_FLOAT_EQ(p.GetValue().GetFloat(), 0.25f); // the host's value is the truth
}

TEST(ParamObjects, LongTextsAreCutFor128CharacterHostStrings)
{
    const std::string longName(300, 'n');
    auto p = Discrete({longName, "b"});
    Steinberg::Vst::String128 text;
    p->toString(0.0, text);
    // 127 characters and the terminating zero fill the 128 units.
    EXPECT_EQ(Text(text).size(), 127u);
    EXPECT_EQ(Text(p->GetInfo().title), "Mode");
    p->SetName(longName);
    EXPECT_EQ(Text(p->GetInfo().title).size(), 127u);
    EXPECT_EQ(Text(p->GetInfo().shortTitle).size(), 127u);
    // Only the host's copies are cut; the parameter keeps the whole name.
    EXPECT_EQ(p->GetName(), longName);
}

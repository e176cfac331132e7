/*
 * Feeds host and internal parameters to the product mapper and checks its result, its caches and
 * the messages that reach the ring. In these cases a positive result equals the number of messages
 * sent, 0 means the value was taken but nothing was sent, and -1 means it was refused. Values pass
 * from a raw cache through conversion to a kernel parameter or a module record, and the selected
 * pedal decides whether some of them go out. That selection and the caches persist in the mapper,
 * so tests that depend on them start from a new rig.
 */
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Norvane::Processor {
namespace {

using namespace Testing;

// The kernel parameters (number, value word) of a run of messages.
std::vector<std::pair<uint32_t, uint32_t>> KernelParams(const std::vector<Message>& messages)
{
    // Other kinds of message are dropped, so a count taken from this list says nothing about
    // module messages.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Message& m : messages)
        if (m.IsKernelParam())
            out.emplace_back(m.words[1], m.words[2]);
    return out;
}

TEST(ProductMapper, SteppedConversions)
{
    ParameterRig rig;
    struct Case {
        uint32_t id; // a stepped host parameter
        float position;
        uint32_t index;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // With two steps the switch point is 0.5. The huge and infinite positions must be limited
    // before the conversion to an integer, which C++ leaves undefined for values out of range.
    const Case cases[] = {
        {16, 1.0f, 1},  {16, 0.5f, 1},   {16, 0.49f, 0}, {16, 1e30f, 1},
        {16, -1e30f, 0}, {16, inf, 1},   {16, -inf, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.mapper->ConvertVstParam(c.id, c.position));
        EXPECT_EQ(rig.mapper->ConvertedHost(c.id), c.index) << c.position;
    }
    // Three steps at 1/3 and twelve at 1.0 (internal side, through SetInternalParam).
    const float third = 1.0f / 3.0f;
    // The position 1/3 falls on index 1 of three, and the cache holds that index as a float, not
    // the position. The result is 4 because changing this parameter also resends the pedal values.
    EXPECT_EQ(rig.mapper->SetInternalParam(0, 92, 4, &third), 4);
    EXPECT_FLOAT_EQ(rig.mapper->ConvertedInternal(92).GetFloat(), 1.0f);
    // NaN is refused and leaves the caches alone.
    EXPECT_FALSE(rig.mapper->ConvertVstParam(16, std::nanf("")));
    EXPECT_EQ(rig.mapper->SetVstParam(0, 3, std::nanf("")), -1);
    // Still at its initial 0, so the check for not-a-number comes before the raw value is stored.
    EXPECT_EQ(rig.mapper->RawHost(3), 0.0f);
}

TEST(ProductMapper, Routes)
{
    struct Sent {
        uint32_t number;
        float value;
    };
    struct Case {
        const char* name;
        bool host;
        uint32_t id;
        float position;
        int32_t result;
        std::vector<Sent> sent;
    };
    // The rows rely on pedal 0 being selected in a new rig: the volume pedal goes out, while the
    // wah and auto-wah values return 0 and send nothing. The hammer row shows one host parameter
    // fanning out into three kernel parameters in a fixed order.
    const std::vector<Case> cases = {
        {"polyphony low", false, 88, 0.0f, 1, {{19, 1.0f}}},
        {"polyphony high", false, 88, 1.0f, 1, {{19, 256.0f}}},
        {"hammer mid", true, 7, 0.5f, 3,
         {{10, static_cast<float>(0.10655737704918034)}, {11, static_cast<float>(0.48360655737704916)}, {12, 1.0f}}},
        {"tuning", true, 3, 0.5f, 1, {{5, 440.0f}}},
        {"pitch-bend", true, 84, 1.0f, 1, {{17, 200.0f}}},
        {"threshold runs down", true, 46, 1.0f, 1, {{22, -32.0f}}},
        {"volume pedal sent with pedal 0", true, 83, 1.0f, 1, {{64, 0.0f}}},
        {"wah gated", true, 82, 0.5f, 0, {}},
        {"auto-wah frequency gated", true, 45, 0.5f, 0, {}},
        {"auto-wah depth gated", true, 47, 0.5f, 0, {}},
        {"bypass", true, 87, 1.0f, 0, {}},
        {"velocity point", false, 99, 0.25f, 1, {{98, 0.25f}}},
    };
    for (const Case& c : cases) {
        ParameterRig rig;
        const int32_t result = c.host ? rig.mapper->SetVstParam(0, c.id, c.position)
                                      : rig.mapper->SetInternalParam(0, c.id, 4, &c.position);
        EXPECT_EQ(result, c.result) << c.name;
        const auto sent = KernelParams(rig.Drain());
        // Fatal on a mismatch, since the loop indexes both lists with the same counter.
        ASSERT_EQ(sent.size(), c.sent.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].first, c.sent[i].number) << c.name;
            EXPECT_FLOAT_EQ(AsFloat(sent[i].second), c.sent[i].value) << c.name;
        }
    }
}

TEST(ProductMapper, AutoWahSwitchSendsWordZeroWithPedalZero)
{
    ParameterRig rig;
    EXPECT_EQ(rig.mapper->SetVstParam(0, 49, 1.0f), 1);
    const auto sent = KernelParams(rig.Drain());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 20u);
    // Number 20 carries an integer word, not float bits. The switch is fully on, yet 0 is sent
    // because pedal 0 is selected.
    EXPECT_EQ(sent[0].second, 0u);
}

TEST(ProductMapper, EqualiserGainsReachModule95)
{
    struct Case {
        uint32_t id;
        float position;
        uint32_t moduleWord;
        float value;
    };
    // The range is -10 to +10 dB as linear gain, with 0 dB in the middle: 0.5 gives 1.0 and 1.0
    // gives about 3.162. The record word is the id less 46, so 59 lands in word 13.
    const Case cases[] = {
        {50, 0.5f, 4, 1.0f},
        {50, 1.0f, 4, std::pow(10.0f, 0.5f)},
        {51, 0.0f, 5, std::pow(10.0f, -0.5f)},
        {59, 1.0f, 13, std::pow(10.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        ParameterRig rig;
        EXPECT_EQ(rig.mapper->SetVstParam(0, c.id, c.position), 1);
        const auto messages = rig.Drain();
        ASSERT_EQ(messages.size(), 1u);
        const Message& m = messages[0];
        ASSERT_EQ(m.Bytes(), 16u);
        // One value, so the top byte is 1 and the message is 16 bytes; the index word then equals
        // the single index.
        EXPECT_EQ(m.words[0], 0xD4u | 1u << 8 | 17u << 16 | 1u << 24);
        EXPECT_EQ(m.words[1], c.moduleWord);
        EXPECT_NEAR(AsFloat(m.words[2]), c.value, 1e-5);
        // The control-side copy holds the same word.
        uint8_t* record = rig.kernel.Globals().image.CurrentProgramBlock() + 2824;
        float stored;
        std::memcpy(&stored, record + 4 * c.moduleWord, 4);
        EXPECT_NEAR(stored, c.value, 1e-5);
    }
}

TEST(ProductMapper, PedalSwitchResendsCachedValues)
{
    ParameterRig rig;
    // The value is held back while pedal 0 is selected, but it must be kept for the switch below.
    EXPECT_EQ(rig.mapper->SetVstParam(0, 82, 0.7f), 0); // cached, not sent
    rig.Drain();
    const float slot1 = 0.5f; // index 1: wah-wah
    EXPECT_EQ(rig.mapper->SetInternalParam(0, 92, 4, &slot1), 4);
    const auto sent = KernelParams(rig.Drain());
    ASSERT_EQ(sent.size(), 4u);
    // The selection goes out first and the values follow. Number 21 then carries the 0.7 cached
    // before the switch, so the wah starts from the position the host last set.
    EXPECT_EQ(sent[0], std::make_pair(20u, 1u));
    EXPECT_EQ(sent[1].first, 21u);
    EXPECT_FLOAT_EQ(AsFloat(sent[1].second), 0.7f);
    EXPECT_EQ(sent[2], std::make_pair(24u, AsWord(0.0f)));
    EXPECT_EQ(sent[3], std::make_pair(64u, AsWord(1.0f)));
    // Now the wah pedal goes through and the volume pedal is held back.
    EXPECT_EQ(rig.mapper->SetVstParam(0, 82, 0.2f), 1);
    EXPECT_EQ(rig.mapper->SetVstParam(0, 83, 0.2f), 0);
}

TEST(ProductMapper, DataValuesAndRefusals)
{
    ParameterRig rig;
    // The bytes are in little-endian order: 00 00 80 3E reads as 0x3E800000, which is 0.25f.
    const uint8_t data[8] = {0x00, 0x00, 0x80, 0x3E, 1, 2, 3, 4}; // 0.25f, then four more bytes
    EXPECT_EQ(rig.mapper->SetInternalParam(0, 98, 8, data), 1);
    // All eight bytes are cached, although only the first four are sent, as one float.
    EXPECT_EQ(rig.mapper->ConvertedInternal(98).GetDataSize(), 8u);
    EXPECT_EQ(std::memcmp(rig.mapper->ConvertedInternal(98).Bytes(), data, 8), 0);
    EXPECT_FALSE(rig.mapper->RawInternal(98).IsFloat()); // the raw value is left alone
    const auto sent = KernelParams(rig.Drain());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 97u);
    EXPECT_FLOAT_EQ(AsFloat(sent[0].second), 0.25f);

    // Routing texts for ids the other side owns, and the table's own refusal.
    try {
        // Id 90 is refused with a text that names the parameter, whereas 235 below is thrown out
        // on the internal side.
        rig.mapper->SetVstParam(0, 90, 0.0f);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "[Brisant2KelmParamMapper::SetVstParamSpecialized] Parametre Spectrum Profile [idx:90]");
    }
    EXPECT_THROW(rig.mapper->SetInternalParam(0, 235, 4, data), std::out_of_range);

    // Without a kernel everything is refused and nothing is stored.
    Brisant2KelmParamMapper unbound(&rig.set, &rig.table, nullptr);
    EXPECT_EQ(unbound.SetVstParam(0, 3, 0.5f), -1);
    EXPECT_EQ(unbound.RawHost(3), 0.0f);
    const float half = 0.5f;
    EXPECT_EQ(unbound.SetInternalParam(0, 88, 4, &half), -1);
}

} // namespace
} // namespace Norvane::Processor

/*
 * Checks that positions given to the reed piano's mapper come out as the right messages. The usual
 * path is to build a ReedRig, call SetVstParam or SetInternalParam with a position from 0 to 1,
 * and compare the records that Drain returns with a table. Draining empties the ring, so set-up
 * calls are drained before the call under test. The last test works on the preset generators
 * instead and looks at raw words in a program bank.
 */
#include "ReedPresetGenerator.h"
#include "ReedRig.h"

#include "ProgramImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace Norvane::Reed {
namespace {

using namespace Testing;

// The program slot that serves each effect module type.
const std::map<uint32_t, uint32_t> kSlotOfType = {{28, 2},  {33, 4},  {40, 6},  {64, 11}, {90, 12}, {91, 13},
                                                  {92, 14}, {93, 15}, {94, 16}, {95, 17}, {100, 18}};

// The word indices that module parameter p of type t writes.
std::vector<uint32_t> IndicesOf(ReedRig& rig, uint32_t type, uint32_t p)
{
    // The buffer starts as 0xFF because a module parameter may write fewer than four words, and
    // entries left at 0xFF are dropped. A buffer of {7, 0xFF, 0xFF, 0xFF} gives a list with the
    // one index 7.
    uint8_t indices[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    rig.set.FindMapper(static_cast<int32_t>(type))->GetParamIndices(p, indices);
    std::vector<uint32_t> out;
    for (uint8_t i : indices)
        if (i != 0xFF)
            out.push_back(i);
    return out;
}

// Brings one parameter to a position as set-up and throws its messages away, so the next Drain
// shows only what later calls post. A result of 0 is accepted, because a parameter held back by
// the pedal choice stores its position without posting.
float SetPosition(ReedRig& rig, uint32_t id, float position)
{
    EXPECT_GE(rig.mapper->SetVstParam(0, id, position), 0);
    rig.Drain();
    return position;
}

TEST(ReedMapper, KernelRoutes)
{
    struct K {
        uint32_t number;
        float value;
    };
    // The result here is the number of messages posted, so a row with result 0 has an empty list.
    // The hammer rows send three kernel parameters from one position, at points below, at and
    // above 0.5. The gated rows rely on the pedal choice a new rig starts with, which holds those
    // four ids back.
    struct Case {
        const char* name;
        uint32_t id;
        float position;
        int32_t result;
        std::vector<K> sent;
    };
    const std::vector<Case> cases = {
        {"volume", 0, 1.0f, 1, {{0, 12.0f}}},
        {"sustain", 2, 0.5f, 1, {{15, 0.5f}}},
        {"vibrato rate", 3, 0.0f, 1, {{2, 0.01f}}},
        {"hammer low", 9, 0.25f, 3, {{9, 0.1f}, {10, 0.25f}, {11, 0.55f}}},
        {"hammer meet", 9, 0.5f, 3, {{9, 0.2f}, {10, 0.4f}, {11, 0.8f}}},
        {"hammer high", 9, 1.0f, 3, {{9, 0.6f}, {10, 1.12f}, {11, 1.55f}}},
        {"chorus mix while off", 19, 0.8f, 1, {{24, 0.0f}}},
        {"flanger on", 25, 1.0f, 1, {{25, 0.6f}}},
        {"flanger off", 25, 0.0f, 1, {{25, 0.0f}}},
        {"phaser on", 30, 1.0f, 1, {{26, 1.0f}}},
        {"delay mix while off", 57, 0.7f, 1, {{29, 0.0f}}},
        {"reverb mix", 78, 0.3f, 1, {{32, 0.3f}}},
        {"auto-wah threshold unconditional", 88, 1.0f, 1, {{21, -32.0f}}},
        {"auto-wah rate unconditional", 90, 0.5f, 1, {{22, 7.0f}}},
        {"auto-wah frequency gated", 87, 0.5f, 0, {}},
        {"auto-wah depth gated", 89, 0.5f, 0, {}},
        {"wah gated", 100, 0.5f, 0, {}},
        {"volume pedal gated", 101, 0.5f, 0, {}},
        {"amp drive", 92, 0.4f, 1, {{36, 0.4f}}},
        {"amp hi", 97, 0.4f, 1, {{37, 0.4f}}},
        {"pitch-bend", 102, 1.0f, 1, {{16, 200.0f}}},
        {"panic", 104, 1.0f, 1, {{17, 1.0f}}},
        {"bypass", 105, 1.0f, 0, {}},
    };
    for (const Case& c : cases) {
        // A new rig for each row keeps the stored positions and switches of one row from changing
        // what the next one sends.
        ReedRig rig;
        EXPECT_EQ(rig.mapper->SetVstParam(0, c.id, c.position), c.result) << c.name;
        const auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), c.sent.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_TRUE(sent[i].kernel) << c.name;
            EXPECT_EQ(sent[i].number, c.sent[i].number) << c.name;
            // The tolerance allows for rounding in the conversions. Neighbouring floats near 200
            // lie about 1.5e-5 apart, so the pitch-bend row still has to match exactly.
            EXPECT_NEAR(AsFloat(sent[i].values[0]), c.sent[i].value, 1e-5) << c.name;
        }
    }
}

// A mix and its switch share one kernel parameter, which carries the mix while the switch is on
// and 0 while it is off. With ids 19 and 20, setting 0.8, switching on, setting 0.5 and switching
// off must send 0, 0.8, 0.5 and 0 on number 24.
TEST(ReedMapper, MixAndSwitchPairs)
{
    struct Pair {
        uint32_t mix, onOff, number;
    };
    for (const Pair p : {Pair{19, 20, 24}, Pair{57, 58, 29}}) {
        ReedRig rig;
        SetPosition(rig, p.mix, 0.8f); // sent as 0 while off
        EXPECT_EQ(rig.mapper->SetVstParam(0, p.onOff, 1.0f), 1);
        auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].number, p.number);
        EXPECT_FLOAT_EQ(AsFloat(sent[0].values[0]), 0.8f);
        EXPECT_EQ(rig.mapper->SetVstParam(0, p.mix, 0.5f), 1);
        sent = rig.Drain();
        EXPECT_FLOAT_EQ(AsFloat(sent.at(0).values[0]), 0.5f);
        EXPECT_EQ(rig.mapper->SetVstParam(0, p.onOff, 0.0f), 1);
        sent = rig.Drain();
        EXPECT_FLOAT_EQ(AsFloat(sent.at(0).values[0]), 0.0f);
    }
}

// Cabinet and microphone travel as one number, 4 * cabinet + mic, divided by 15 to lie from 0 to
// 1: cabinet 2 with microphone 1 gives 9 / 15 = 0.6. The microphone is set first, so the single
// message from the cabinet change must already contain it.
TEST(ReedMapper, CabinetAndMicrophone)
{
    for (uint32_t cabinet = 0; cabinet < 4; ++cabinet)
        for (uint32_t mic = 0; mic < 4; ++mic) {
            ReedRig rig;
            // Adding 0.5 aims at the middle of a quarter, clear of the borders where rounding
            // could pick the neighbour: choice 1 becomes 0.375.
            SetPosition(rig, 99, (static_cast<float>(mic) + 0.5f) / 4.0f);
            EXPECT_EQ(rig.mapper->SetVstParam(0, 98, (static_cast<float>(cabinet) + 0.5f) / 4.0f), 1);
            const auto sent = rig.Drain();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].number, 41u);
            EXPECT_FLOAT_EQ(AsFloat(sent[0].values[0]), static_cast<float>(4 * cabinet + mic) / 15.0f);
        }
}

TEST(ReedMapper, ModuleRoutes)
{
    struct M {
        uint32_t type, parameter;
    };
    // The list holds the expected messages in order. One position may feed two module parameters,
    // as id 26 does with 7 and 12 of type 40, and the result is then 2.
    struct Case {
        uint32_t id;
        float position;
        std::vector<M> sent;
    };
    const std::vector<Case> cases = {
        {13, 1.0f, {{90, 3}}},          {14, 0.5f, {{90, 4}}},  {17, 0.5f, {{90, 7}}},  {18, 0.5f, {{90, 8}}},
        {21, 0.5f, {{91, 3}}},          {24, 0.5f, {{91, 6}}},  {26, 0.5f, {{40, 7}, {40, 12}}},
        {27, 0.5f, {{40, 5}, {40, 10}}}, {28, 0.5f, {{40, 4}, {40, 9}}}, {29, 0.5f, {{40, 16}}},
        {31, 0.5f, {{95, 5}}},          {32, 0.5f, {{95, 7}}},  {39, 0.5f, {{95, 14}}}, {40, 0.5f, {{95, 6}}},
        {41, 0.5f, {{64, 9}}},          {46, 0.5f, {{64, 11}}}, {48, 0.5f, {{33, 6}}},  {50, 0.5f, {{33, 4}}},
        {52, 0.5f, {{92, 4}}},          {56, 0.5f, {{92, 8}}},  {59, 0.5f, {{93, 3}}},  {62, 0.5f, {{93, 6}}},
        {64, 1.0f, {{100, 5}}},         {69, 0.5f, {{100, 8}}}, {71, 0.5f, {{28, 5}}},  {76, 0.5f, {{28, 11}}},
        {77, 0.5f, {{28, 10}}},         {79, 0.5f, {{94, 3}}},  {84, 0.5f, {{94, 9}}},  {85, 0.5f, {{94, 8}}},
        {86, 0.5f, {{94, 11}}},
    };
    for (const Case& c : cases) {
        ReedRig rig;
        EXPECT_EQ(rig.mapper->SetVstParam(0, c.id, c.position), static_cast<int32_t>(c.sent.size())) << c.id;
        const auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), c.sent.size()) << c.id;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_FALSE(sent[i].kernel) << c.id;
            EXPECT_EQ(sent[i].number, kSlotOfType.at(c.sent[i].type)) << c.id;
            // The expected word indices are asked of the module mapper itself, so this checks
            // which module parameter is reached and not how that mapper lays out its words.
            EXPECT_EQ(sent[i].indices, IndicesOf(rig, c.sent[i].type, c.sent[i].parameter)) << c.id;
        }
    }
}

TEST(ReedMapper, ModuleValues)
{
    // Values the module mappers store as they come: band gains and decibels.
    struct Case {
        uint32_t id;
        float position;
        uint32_t type, parameter;
        float value;
    };
    // The expected gains follow 10^(position - 0.5), which gives about 0.316, 1 and 3.162 at
    // positions 0, 0.5 and 1.
    const Case cases[] = {
        {31, 0.5f, 95, 5, 1.0f},
        {31, 1.0f, 95, 5, std::pow(10.0f, 0.5f)},
        {31, 0.0f, 95, 5, std::pow(10.0f, -0.5f)},
        {35, 1.0f, 95, 10, std::pow(10.0f, 0.5f)},
        {40, 0.0f, 95, 6, std::pow(10.0f, -0.5f)},
    };
    for (const Case& c : cases) {
        ReedRig rig;
        EXPECT_EQ(rig.mapper->SetVstParam(0, c.id, c.position), 1);
        const auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].values.size(), 1u);
        EXPECT_NEAR(AsFloat(sent[0].values[0]), c.value, 1e-5) << c.id;
    }
}

TEST(ReedMapper, PedalChoice)
{
    // One rig serves the whole test, because a position set while its pedal is not chosen has to
    // be kept and sent once the choice brings it in.
    ReedRig rig;
    SetPosition(rig, 100, 0.7f); // wah-wah position, held back
    SetPosition(rig, 101, 0.5f); // volume pedal: -80 + 80 * curve
    SetPosition(rig, 87, 0.3f);  // auto-wah frequency
    SetPosition(rig, 89, 0.9f);  // auto-wah depth
    const uint32_t volumeWord = static_cast<uint32_t>(rig.mapper->ConvertedHost(101));
    struct K {
        uint32_t number, word;
    };
    struct Case {
        float position; // of "FX in slot 1"
        int32_t result;
        std::vector<K> sent;
    };
    // The four positions fall in the four quarters of the range. The last two rows fill parameters
    // 20 and 23 from different sources: 0.7 from id 100, or 0.3 and 0.9 from ids 87 and 89.
    // Parameter 33 goes back to 1.0 when the volume pedal is not chosen. In the last row 19 is 0
    // because the auto-wah switch has not been turned on yet.
    const std::vector<Case> cases = {
        {0.1f, 2, {{19, 0}, {33, AsWord(1.0f)}}},
        {0.3f, 2, {{19, 0}, {33, volumeWord}}},
        {0.6f, 4, {{19, 1}, {20, AsWord(0.7f)}, {23, AsWord(0.0f)}, {33, AsWord(1.0f)}}},
        {0.9f, 4, {{19, 0}, {20, AsWord(0.3f)}, {23, AsWord(0.9f)}, {33, AsWord(1.0f)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.mapper->SetInternalParam(0, 109, 4, &c.position), c.result) << c.position;
        const auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), c.sent.size()) << c.position;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].number, c.sent[i].number) << c.position;
            EXPECT_EQ(sent[i].values[0], c.sent[i].word) << c.position << " #" << i;
        }
    }
    // Auto-wah chosen: its frequency and depth now go through, the wah does not.
    EXPECT_EQ(rig.mapper->SetVstParam(0, 87, 0.4f), 1);
    EXPECT_EQ(rig.mapper->SetVstParam(0, 89, 0.4f), 1);
    EXPECT_EQ(rig.mapper->SetVstParam(0, 100, 0.4f), 0);
    rig.Drain();
    // The auto-wah switch follows the choice: on with auto-wah chosen and the
    // switch on, on with the wah-wah whatever the switch, off with the volume pedal.
    struct S {
        float slot, onOff;
        uint32_t word;
    };
    for (const S s : {S{0.9f, 1.0f, 1}, S{0.9f, 0.0f, 0}, S{0.6f, 0.0f, 1}, S{0.3f, 1.0f, 0}}) {
        rig.mapper->SetInternalParam(0, 109, 4, &s.slot);
        // Choosing the slot posts messages of its own, which must be gone before the switch's
        // single message is counted.
        rig.Drain();
        EXPECT_EQ(rig.mapper->SetVstParam(0, 91, s.onOff), 1);
        const auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].number, 19u);
        EXPECT_EQ(sent[0].values[0], s.word) << s.slot << " " << s.onOff;
    }
}

TEST(ReedMapper, InternalRoutes)
{
    struct Case {
        uint32_t id;
        float position;
        bool kernel;
        uint32_t number; // kernel parameter, or vocal-filter module parameter
        uint32_t word;
    };
    // The word column holds raw bits: ids such as 107 and 125 send plain integers, others the bits
    // of a float. Id 106 sends a whole number as a float, so 0.999 has to arrive as exactly 256.
    const Case cases[] = {
        {106, 0.999f, true, 18, AsWord(256.0f)},
        {106, 0.0f, true, 18, AsWord(1.0f)},
        {107, 1.0f, true, 50, 16},
        {108, 0.5f, true, 34, 4},
        {110, 1.0f, true, 45, 8},
        {113, 0.0f, true, 48, 0},
        {114, 1.0f, true, 49, 2},
        {125, 0.7f, true, 53, 4},
        {126, 0.25f, true, 54, AsWord(0.25f)},
        {130, 0.5f, true, 58, AsWord(0.5f)},
        {131, 0.5f, true, 59, AsWord(0.5f)},
        {133, 0.5f, true, 61, AsWord(0.5f)},
        {115, 0.5f, false, 10, AsWord(0.5f)},
        {119, 0.5f, false, 22, AsWord(0.5f)},
        {120, 0.5f, false, 11, AsWord(0.5f)},
        {124, 0.5f, false, 23, AsWord(0.5f)},
    };
    for (const Case& c : cases) {
        ReedRig rig;
        EXPECT_EQ(rig.mapper->SetInternalParam(0, c.id, 4, &c.position), 1) << c.id;
        const auto sent = rig.Drain();
        ASSERT_EQ(sent.size(), 1u) << c.id;
        EXPECT_EQ(sent[0].kernel, c.kernel) << c.id;
        if (c.kernel) {
            EXPECT_EQ(sent[0].number, c.number) << c.id;
            EXPECT_EQ(sent[0].values[0], c.word) << c.id;
        } else {
            EXPECT_EQ(sent[0].number, 18u) << c.id;
            EXPECT_EQ(sent[0].indices, IndicesOf(rig, 100, c.number)) << c.id;
        }
    }
    // The preset-loading flag and the note colours stay in the mapper.
    ReedRig rig;
    const float half = 0.5f;
    // Here a result of 1 means that the value was accepted, not that a message went out; the ring
    // has to be empty after all three calls.
    for (uint32_t id : {134u, 135u, 262u})
        EXPECT_EQ(rig.mapper->SetInternalParam(0, id, 4, &half), 1);
    EXPECT_TRUE(rig.Drain().empty());
}

TEST(ReedMapper, RefusedIds)
{
    ReedRig rig;
    try {
        rig.mapper->SetVstParamSpecialized(0, 106, 0);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "[Brisant2KelmParamMapper::SetVstParamSpecialized] Parametre Polyphony Limit [idx:106]");
    }
    try {
        rig.mapper->SetVstParamSpecialized(0, 263, 0);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "l'id n'existe pas");
    }
    // Below the internal range the index wraps as an unsigned 32-bit number.
    const uint32_t word = 0;
    try {
        // The index is counted from 106, so 105 gives -1, which reads as 4294967295 in 32 unsigned
        // bits.
        rig.mapper->SetInternalParamSpecialized(0, 105, 4, &word);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "[Brisant2KelmParamMapper::SetInternalParamSpecialized] Parametre Bypass [idx:4294967295]");
    }
    EXPECT_TRUE(rig.Drain().empty());
    // An id past the table is refused by the table itself.
    EXPECT_THROW(rig.mapper->SetInternalParam(0, 263, 4, &word), std::out_of_range);

    // Without kernel globals the mapper has to answer with -1 and 0 instead of reaching for a
    // kernel.
    Brisant2KelmParamMapper unbound(&rig.set, &rig.table, nullptr);
    EXPECT_EQ(unbound.SetVstParam(0, 0, 0.5f), -1);
    EXPECT_EQ(unbound.RawHost(0), 0.0f);
}

TEST(ReedPresetGenerator, KeepsTheVocalFilterRateWord)
{
    ReedRig rig;
    ProgramImage& image = rig.kernel.Globals().image;
    const KelmBankPair bank = Processor::KelmPresetGenerator::OtherBank(image);
    ASSERT_NE(bank.program, nullptr);
    uint8_t* vocal = bank.program + kProgramSlotOffsets[18];
    const float marker = 0.123f;
    // The marker goes into word 7 before the generator runs, so finding it afterwards shows that
    // the word was left alone.
    std::memcpy(vocal + 4 * 7, &marker, 4);
    BrisantKelmPresetGenerator generator;
    EXPECT_TRUE(generator.Generate(bank, &rig.kernel.Globals(), &image));
    float kept, mix, rotaryOutput;
    std::memcpy(&kept, vocal + 4 * 7, 4);
    std::memcpy(&mix, vocal + 4 * 8, 4);
    std::memcpy(&rotaryOutput, bank.program + kProgramSlotOffsets[16] + 4 * 9, 4);
    EXPECT_FLOAT_EQ(kept, marker);
    EXPECT_FLOAT_EQ(mix, 1.0f);
    EXPECT_FLOAT_EQ(rotaryOutput, 1.0f);
    // The tine piano's generator writes the word.
    Processor::BrisantKelmPresetGenerator tine;
    // This run must come after the checks above, because it writes to the same bank and replaces
    // the marker with 0.
    EXPECT_TRUE(tine.Generate(bank, &rig.kernel.Globals(), &image));
    std::memcpy(&kept, vocal + 4 * 7, 4);
    EXPECT_FLOAT_EQ(kept, 0.0f);
    EXPECT_FALSE(generator.Generate({}, &rig.kernel.Globals(), &image));
}

} // namespace
} // namespace Norvane::Reed

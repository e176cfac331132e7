// Parameter identifiers reaching the modules: slot kinds, fan-out to the
// voices, couplings, engine-level commands, read-back and display texts.
#include "TestSupport.h"

#include "TextFormat.h"
#include "modules/Gate2InputSelector.h"
#include "modules/Keyboard.h"
#include "modules/LowPassGate.h"
#include "modules/MixMute.h"
#include "modules/ModulatorPartOne.h"
#include "modules/ModulatorPartTwo.h"
#include "modules/NoteSequencer.h"
#include "modules/Sequencer.h"
#include "modules/VoltageSequencer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace dovetailtest;

namespace {

// Reads the mapped value stored in one voice's module. The engine's GetParameter would not do
// here, since for most ids it returns what the host last sent and not what reached the voice.
float VoiceValue(const Dovetail& engine, int32_t kind, int32_t voice, uint32_t slot)
{
    return engine.GetVoiceModule(kind, voice)->GetParameterSlot(slot).value;
}

// value of slot in all four voices, or NaN when they differ
float AllVoices(const Dovetail& engine, int32_t kind, uint32_t slot)
{
    // Voice 0 is the reference for the others. NaN equals nothing, itself included, so an
    // EXPECT_EQ on the result fails whatever number was expected when the voices disagree.
    const float v = VoiceValue(engine, kind, 0, slot);
    for (int32_t voice = 1; voice < kVoiceCount; ++voice)
        if (VoiceValue(engine, kind, voice, slot) != v)
            return std::nanf("");
    return v;
}

} // namespace

TEST_F(PreparedEngine, SlotKindsOfTheTable)
{
    // Stepped slots of n positions, and curved slots with their range.
    const struct {
        uint32_t id;
        // Counts positions, not the highest index: 73 means steps 0 to 72.
        int positions; // 0: not stepped
        // Compared for curved slots alone; stepped rows carry 0, 0 as filler.
        float minimum, maximum;
    } kSlots[] = {
        {0, 0, 0.0f, 1.0f},
        {1, 0, -1.0f, 1.0f},
        {4, 73, 0, 0},
        {6, 3, 0, 0},
        {12, 3, 0, 0},
        {18, 2, 0, 0},
        {19, 3, 0, 0},
        {22, 3, 0, 0},
        {23, 3, 0, 0},
        {32, 0, 0.000001f, 0.05f},
        {33, 0, 1e5f, 1e9f},
        {34, 3, 0, 0},
        {50, 2, 0, 0},
        {52, 2, 0, 0},
        {53, 3, 0, 0},
        {55, 0, 0.1f, 20.0f},
        {56, 17, 0, 0},
        {92, 0, -1000.0f, 1000.0f},
        {140, 16, 0, 0},
        {142, 0, 0.00001f, 1.0f},
        {143, 85, 0, 0},
        {144, 0, -1.0f, 1.0f},
        {146, 16, 0, 0},
        {532, 0, 0.0f, 2.0f},
        {540, 0, 0.0f, 6.2831855f},
        {543, 0, 0.025f, 0.5f},
        {544, 8, 0, 0},
        {547, 0, 0.002f, 1.0f},
        {550, 9, 0, 0},
        {551, 85, 0, 0},
        {561, 16, 0, 0},
        {562, 4, 0, 0},
        {566, 0, 40.0f, 300.0f},
        {567, 7, 0, 0},
        {569, 32, 0, 0},
        {574, 0, 0.01f, 0.99f},
        {580, 5, 0, 0},
        {585, 0, 40.0f, 300.0f},
        {599, 0, 0.0f, 1.0f},
        {604, 73, 0, 0},
        {610, 3, 0, 0},
        {626, 4, 0, 0},
        {628, 3, 0, 0},
        {629, 0, -15.0f, 15.0f},
        {631, 4, 0, 0},
        {632, 49, 0, 0},
        {635, 4, 0, 0},
        {639, 11, 0, 0},
        {646, 4, 0, 0},
        {647, 3, 0, 0},
        {650, 11, 0, 0},
        {651, 17, 0, 0},
        {660, 17, 0, 0},
        {667, 3, 0, 0},
        {677, 2, 0, 0},
        {699, 3, 0, 0},
        {700, 3, 0, 0},
        {708, 3, 0, 0},
        {714, 11, 0, 0},
        {715, 11, 0, 0},
        {804, 11, 0, 0},
    };
    for (const auto& s : kSlots) {
        const Norvane::dsp::ModuleParameter* slot = engine.GetParameterSlot(s.id);
        // ASSERT and not EXPECT, because the pointer is dereferenced right after and a null one
        // must end the test here.
        ASSERT_NE(slot, nullptr) << s.id;
        if (s.positions) {
            ASSERT_EQ(slot->Curve(), Norvane::dsp::kCurveStepped) << s.id;
            EXPECT_EQ(slot->Max(), static_cast<float>(s.positions - 1)) << s.id;
        } else {
            EXPECT_NE(slot->Curve(), Norvane::dsp::kCurveStepped) << s.id;
            // Ends such as 0.000001f pass through float arithmetic, so they are compared to within
            // a few units in the last place and not bit for bit.
            EXPECT_FLOAT_EQ(slot->GetMapping().mMin, s.minimum) << s.id;
            EXPECT_FLOAT_EQ(slot->GetMapping().mMax, s.maximum) << s.id;
        }
    }
    // Curved slots: "X(5)", "X(2)", "Exp(5)", "X(3)".
    ASSERT_TRUE(engine.SetParameter(55, 0.5f));
    // Halfway on a fifth-power curve: 0.5^5 is 0.03125, times the span 19.9 is 0.6219, plus the
    // minimum 0.1 gives about 0.7219.
    EXPECT_NEAR(engine.GetParameterSlot(55)->value, 0.1f + 19.9f * std::pow(0.5f, 5.0f), 1e-4f);
    ASSERT_TRUE(engine.SetParameter(547, 0.5f));
    // The exponential curve is scaled to meet both ends of the range: (e^2.5 - 1) / (e^5 - 1) is
    // about 0.0759, which gives a value near 0.0777.
    EXPECT_NEAR(engine.GetParameterSlot(547)->value, 0.002f + 0.998f * (std::exp(2.5f) - 1) / (std::exp(5.0f) - 1),
                1e-5f);
    // Raw slots keep the value.
    ASSERT_TRUE(engine.SetParameter(643, 0.3f));
    EXPECT_EQ(engine.GetParameterSlot(643)->value, 0.3f);
    // 894 is a command to the engine with no slot behind it, so callers of GetParameterSlot have
    // to expect null.
    EXPECT_EQ(engine.GetParameterSlot(894), nullptr);
}

TEST_F(PreparedEngine, SteppedPositionsAndReadBack)
{
    // Waveform (3 positions), Polyphony (4), Destination (85).
    const struct {
        uint32_t id;
        float value;
        // The expected steps agree with value times positions, rounded down and capped at the last
        // step. With 3 positions 0.6666 gives 1.9998, so step 1, while 0.6667 gives 2.0001, so
        // step 2, and 1.0 would give 3 but stays at 2. With 85 positions 0.3 gives 25.5, so step
        // 25.
        float step;
    } kCases[] = {{6, 0.0f, 0},   {6, 0.5f, 1},   {6, 0.6666f, 1}, {6, 0.6667f, 2}, {6, 1.0f, 2},
                  {635, 0.5f, 2}, {635, 1.0f, 3}, {143, 1.0f, 84}, {143, 0.3f, 25}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(engine.SetParameter(c.id, c.value));
        const Norvane::dsp::ModuleParameter* slot = engine.GetParameterSlot(c.id);
        EXPECT_EQ(slot->value, c.step) << c.id << " " << c.value;
        // The slot's position is that of the step it landed on, not what was sent: 0.5 on id 635
        // lands on step 2 of 0 to 3, a position of 2/3, while the host still reads back 0.5.
        EXPECT_FLOAT_EQ(slot->GetPosition(), c.step / slot->Max());
        EXPECT_EQ(engine.GetParameter(c.id), c.value); // the host's value
    }
    // Relies on the order of the cases above: the last one for id 6 sent 1.0, which is step 2, and
    // it has to have reached every voice.
    EXPECT_EQ(AllVoices(engine, kModulationOscillator, 6), 2.0f);

    // Read-back ids report the module, the others the host's last value.
    engine.GetModEnvelope(4).SetValue(FunctionGeneratorSlot::kFeedbackPositionInSegment, 0.7f);
    engine.GetModEnvelope(4).SetValue(FunctionGeneratorSlot::kFeedbackNextPoint, 3.0f);
    ASSERT_TRUE(engine.SetParameter(529, 1.0f)); // envelope 5 "Bipolar"
    // Changes the module behind the engine's back. Id 529 must still answer 1 below, which shows
    // that it reports the host's value and not the slot.
    engine.GetModEnvelope(4).SetValue(FunctionGeneratorSlot::kBipolar, 0.0f);
    EXPECT_FLOAT_EQ(engine.GetParameter(531), 0.7f);
    // The point index comes back as a fraction of its range: 3 reads as 0.2, so the full scale is
    // 15.
    EXPECT_FLOAT_EQ(engine.GetParameter(530), 0.2f);
    EXPECT_EQ(engine.GetParameter(529), 1.0f);
    engine.GetVoiceModule(kGate1, 0)->SetValue(LowPassGate::kLedOut, 0.4f);
    // Voice 1 gets a different level so that the check below can tell which voice is read: 0.4 is
    // voice 0's.
    engine.GetVoiceModule(kGate1, 1)->SetValue(LowPassGate::kLedOut, 0.9f);
    EXPECT_FLOAT_EQ(engine.GetParameter(27), 0.4f);
    engine.GetVoiceModule(kSequencer, 0)->SetValue(Sequencer::kLedOut3, 0.6f);
    EXPECT_FLOAT_EQ(engine.GetParameter(704), 0.6f);
    engine.GetVoltageSequencer().SetValue(SequencerSlot::kCurrentStep, 31.0f);
    // Steps count from 0, so 31 is the last of 32 positions and reads as 1.0.
    EXPECT_FLOAT_EQ(engine.GetParameter(569), 1.0f);
    // An id that SetParameter refuses reads as -1, which lies outside the 0 to 1 range of host
    // values.
    EXPECT_EQ(engine.GetParameter(904), -1.0f);
}

TEST_F(PreparedEngine, OneValueFansOutToTheCoupledSlots)
{
    // 17: modulator mode on both parts; the gate-2 selector's "BalExt" is on for mode 0 only.
    ASSERT_TRUE(engine.SetParameter(17, 0.0f));
    EXPECT_EQ(AllVoices(engine, kGate2InputSelector, Gate2InputSelector::kBalExt), 1.0f);
    ASSERT_TRUE(engine.SetParameter(17, 0.5f));
    EXPECT_EQ(AllVoices(engine, kGate2InputSelector, Gate2InputSelector::kBalExt), 0.0f);
    EXPECT_EQ(AllVoices(engine, kModulatorPartOne, ModulatorPartOne::kMode), 1.0f);
    EXPECT_EQ(AllVoices(engine, kModulatorPartTwo, ModulatorPartTwo::kMode), 1.0f);
    // Id 12 writes the same two mode slots as id 17, so whichever was set last decides the mode.
    ASSERT_TRUE(engine.SetParameter(12, 1.0f));
    EXPECT_EQ(AllVoices(engine, kModulatorPartOne, ModulatorPartOne::kMode), 2.0f);
    EXPECT_EQ(AllVoices(engine, kModulatorPartTwo, ModulatorPartTwo::kMode), 2.0f);

    // Gate 1's resulting mode drives "VCAGate1", gate 2's drives "Vca".
    const struct {
        // Modulation 0.5 is the centre and leaves the mode alone. 0.9 lifts mode 0 off zero, so
        // vca drops to 0, and 0.3 pulls mode 1 back down to 0, so vca returns to 1. Testing the
        // mode by itself would miss the last two cases.
        float mode, modulation, vca;
    } kGate[] = {{0.0f, 0.5f, 1.0f}, {Step(1, 3), 0.5f, 0.0f}, {0.0f, 0.9f, 0.0f}, {Step(1, 3), 0.3f, 1.0f}};
    for (const auto& g : kGate) {
        ASSERT_TRUE(engine.SetParameter(23, g.mode));
        ASSERT_TRUE(engine.SetParameter(24, g.modulation));
        EXPECT_EQ(AllVoices(engine, kModulatorPartTwo, ModulatorPartTwo::kVCAGate1), g.vca) << g.mode << g.modulation;
    }
    ASSERT_TRUE(engine.SetParameter(35, Step(2, 3)));
    EXPECT_EQ(AllVoices(engine, kGate2InputSelector, Gate2InputSelector::kVca), 0.0f);
    ASSERT_TRUE(engine.SetParameter(35, 0.0f));
    EXPECT_EQ(AllVoices(engine, kGate2InputSelector, Gate2InputSelector::kVca), 1.0f);

    // The mixer's four ids also set the gates' channel amounts.
    ASSERT_TRUE(engine.SetParameter(710, 0.25f));
    ASSERT_TRUE(engine.SetParameter(713, 1.0f));
    EXPECT_EQ(AllVoices(engine, kGate1, LowPassGate::kChannelAmount), 0.25f);
    EXPECT_EQ(AllVoices(engine, kMixMute, MixMute::kChanA), 0.25f);
    EXPECT_EQ(AllVoices(engine, kGate2, LowPassGate::kChannelAmountMod), 1.0f);
    EXPECT_EQ(AllVoices(engine, kMixMute, MixMute::kChanBModulation), 1.0f);
    // Id 713 belongs to gate 2's side, so gate 1's modulation amount has to be left untouched.
    EXPECT_EQ(AllVoices(engine, kGate1, LowPassGate::kChannelAmountMod), 0.0f);
}

TEST_F(PreparedEngine, EnvelopeSwitchesAndSequencerCommands)
{
    // An envelope's own switch is gated by the global one, which remembers it.
    ASSERT_TRUE(engine.SetParameter(902, 0.0f));
    // With the global switch off, the module's slot stays 0 while the host still reads back the 1
    // it sent.
    ASSERT_TRUE(engine.SetParameter(52, 1.0f));
    EXPECT_EQ(engine.GetModEnvelope(0).GetParameterSlot(FunctionGeneratorSlot::kOnOff).value, 0.0f);
    EXPECT_EQ(engine.GetParameter(52), 1.0f);
    // 0.3 still counts as off, so envelope 2's switch, set next, is remembered and not applied.
    ASSERT_TRUE(engine.SetParameter(902, 0.3f));
    ASSERT_TRUE(engine.SetParameter(148, 1.0f));
    EXPECT_EQ(engine.GetModEnvelope(1).GetParameterSlot(FunctionGeneratorSlot::kOnOff).value, 0.0f);
    ASSERT_TRUE(engine.SetParameter(902, 1.0f));
    EXPECT_EQ(engine.GetModEnvelope(0).GetParameterSlot(FunctionGeneratorSlot::kOnOff).value, 1.0f);
    EXPECT_EQ(engine.GetModEnvelope(1).GetParameterSlot(FunctionGeneratorSlot::kOnOff).value, 1.0f);
    // Opening the global switch restores what was asked for and does not turn everything on: this
    // envelope's own switch was not set here, so it stays off.
    EXPECT_EQ(engine.GetModEnvelope(2).GetParameterSlot(FunctionGeneratorSlot::kOnOff).value, 0.0f);

    // Track lengths, gate lengths and gate randomness go to every track.
    NoteSequencer& notes = engine.GetNoteSequencer();
    ASSERT_TRUE(engine.SetParameter(895, 0.0f));
    ASSERT_TRUE(engine.SetParameter(896, 0.75f));
    ASSERT_TRUE(engine.SetParameter(594, 0.2f));
    for (uint32_t t = 0; t < NoteSequencer::kTracks; ++t) {
        // Track lengths run from 1 to 32 steps, so position 0 is a length of 1 and not an empty
        // track.
        EXPECT_EQ(notes.GetTrackLengths()[t], 1.0f);
        EXPECT_EQ(notes.GetTrackGateLengths()[t], 0.75f);
        // Offsets drawn with the new amount: within half of it either way.
        EXPECT_LE(std::abs(notes.GetGateOffsets()[t]), 0.1f);
    }
    EXPECT_FLOAT_EQ(notes.GetParameterSlot(SequencerSlot::kTrackGateLengthRandom).value, 0.2f);
    // Offsets that all stayed at zero would pass the bound above, so at least one must differ from
    // zero to prove that a draw took place.
    bool drawn = false;
    for (uint32_t t = 0; t < NoteSequencer::kTracks; ++t)
        drawn = drawn || notes.GetGateOffsets()[t] != 0.0f;
    EXPECT_TRUE(drawn);
    // Id 895 reaches the voltage sequencer's tracks as well as the note sequencer's.
    EXPECT_EQ(engine.GetVoltageSequencer().GetTrackLengths()[0], 1.0f);
    ASSERT_TRUE(engine.SetParameter(895, 1.0f));
    EXPECT_EQ(notes.GetTrackLengths()[23], 32.0f);

    // 897-901: the same slot of both sequencers.
    const struct {
        uint32_t id, slot;
    } kShared[] = {{897, SequencerSlot::kRateSynced},
                   {898, SequencerSlot::kRateUnSynced},
                   {899, SequencerSlot::kMidiSync},
                   {900, SequencerSlot::kOnOff},
                   {901, SequencerSlot::kMode}};
    for (const auto& s : kShared) {
        ASSERT_TRUE(engine.SetParameter(s.id, 1.0f));
        EXPECT_EQ(notes.GetParameter(s.slot), 1.0f) << s.id;
        EXPECT_EQ(engine.GetVoltageSequencer().GetParameter(s.slot), 1.0f) << s.id;
    }

    EXPECT_TRUE(engine.SetParameter(903, 1.0f));
    EXPECT_FALSE(engine.SetParameter(904, 0.5f));
    // The literal rounds to the next float above 1, so the upper limit is exact, with no
    // tolerance.
    EXPECT_FALSE(engine.SetParameter(0, 1.0000001f));
    // NaN compares false with both limits, so a test for "below 0 or above 1" alone would let it
    // through.
    EXPECT_FALSE(engine.SetParameter(0, std::nanf("")));
}

TEST_F(PreparedEngine, PanicAndPolyphonyResetTheModulationAmounts)
{
    // Amounts whose middle position means no modulation; a reset puts each of them at 0.5.
    const uint32_t kAmounts[] = {680, 701, 662, 671, 1, 11, 14, 601, 611, 24, 26, 29, 36, 712, 48, 634, 640, 619, 627};
    auto setAll = [&] {
        // ASSERT_TRUE returns from the lambda alone, so after a failure here the test itself
        // carries on.
        for (uint32_t id : kAmounts)
            ASSERT_TRUE(engine.SetParameter(id, 1.0f)) << id;
    };
    auto centred = [&] {
        for (uint32_t id : kAmounts) {
            // Asks the slot for its position, because GetParameter would give back the host's last
            // value and hide the reset.
            const float position = engine.GetParameterSlot(id)->GetPosition();
            if (position != 0.5f)
                return false;
        }
        return true;
    };
    setAll();
    ASSERT_TRUE(engine.SetParameter(894, 0.0f));
    EXPECT_FALSE(centred()); // 0 does nothing
    ASSERT_TRUE(engine.SetParameter(894, 0.01f));
    EXPECT_TRUE(centred());
    // The centre of this bipolar slot maps to 0, and the reset has to reach all four voices, not
    // just the slot that the engine hands out.
    EXPECT_EQ(AllVoices(engine, kSequencer, Sequencer::kLevel1Modulation), 0.0f);
    // Moves the amounts off centre again; otherwise the polyphony check below would pass on what
    // the panic command left behind.
    setAll();
    ASSERT_TRUE(engine.SetParameter(635, 1.0f));
    EXPECT_TRUE(centred());
    EXPECT_EQ(engine.GetKeyboard().GetParameterSlot(4).value, 3.0f); // Polyphony itself is set after the reset
    // Every module is flagged changed again, the scheduler included.
    EXPECT_TRUE(engine.GetScheduler().IsChanged(0));
}

TEST_F(PreparedEngine, DisplayTexts)
{
    char text[kToolTipTextSize];
    auto display = [&](int32_t id) {
        // Filling the buffer with 'x' first lets the loop below prove that everything after the
        // text is zeroed up to the full size, not just one terminator.
        std::memset(text, 'x', sizeof(text));
        engine.GetDisplayText(id, text);
        for (size_t i = std::strlen(text); i < sizeof(text); ++i)
            EXPECT_EQ(text[i], '\0');
        return std::string(text);
    };
    ASSERT_TRUE(engine.SetParameter(608, 0.25f)); // ComplexOscPartOne Fine
    EXPECT_EQ(display(608), "0.250");
    ASSERT_TRUE(engine.SetParameter(606, 1.0f)); // Polarity, stepped
    EXPECT_EQ(display(606), "");
    ASSERT_TRUE(engine.SetParameter(33, 0.7f)); // VactrolRelease, up to 1e9
    char expected[64];
    // Formats the slot's own mapped value, so this checks the text alone and does not depend on
    // the curve of id 33.
    std::snprintf(expected, sizeof(expected), "%.3f", engine.GetParameterSlot(33)->value);
    EXPECT_EQ(display(33), expected);
    ASSERT_TRUE(engine.SetParameter(636, 0.0f)); // Addv -15..15
    EXPECT_EQ(display(636), "-15.000");
    ASSERT_TRUE(engine.SetParameter(158, 0.5f)); // envelope 2 "PointX3": the envelope's own slot
    EXPECT_EQ(display(158), "0.500");
    EXPECT_EQ(display(150), ""); // envelope 2 "MidiSync", stepped
    // Ids without a text give an empty string: numbers outside the range on either side, stepped
    // slots such as 651 and 714, and commands such as 894.
    for (int32_t id : {-1, 651, 714, 893, 894, 903, 904, 100000})
        EXPECT_EQ(display(id), "") << id;
}

TEST(TextFormat, MatchesTheCLibrary)
{
    // A fixed seed draws the same numbers on each run, so a mismatch can be reproduced.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> wide(-2.0e6f, 2.0e6f);
    std::uniform_real_distribution<float> narrow(-2.0f, 2.0f);
    // Hand-picked edges: negative zero and -0.0004, which both print as "-0.000", decimals close
    // to a rounding boundary, and 3.0e15, whose count of thousandths is far beyond 32 bits.
    std::vector<float> values = {0.0f,    -0.0f, 0.25f,       0.0005f,  0.0015f, 0.0025f,     1.0005f, 2.5e-4f,
                                 0.9995f, 1e9f,  123456.789f, -0.0004f, 1e-30f,  16777216.0f, 3.0e15f};
    for (int i = 0; i < 20000; ++i) {
        values.push_back(wide(random));
        values.push_back(narrow(random));
        // Multiples of 0.0005: odd ones such as 0.0015 lie beside the midpoint of two printable
        // values, and 0.0625 lies exactly on it, so the last digit depends on the exact binary
        // value.
        values.push_back(std::round(narrow(random) * 2000.0f) / 2000.0f); // near ties
    }
    char mine[64];
    char theirs[64];
    for (float v : values) {
        FormatFixed3(v, mine, sizeof(mine));
        std::snprintf(theirs, sizeof(theirs), "%.3f", v);
        // Stops at the first mismatch, as one fault in the rounding could otherwise report
        // thousands of values.
        ASSERT_STREQ(mine, theirs) << v;
    }
    // A size of 4 leaves room for three characters and the terminator, so the text is cut short
    // but still terminated.
    FormatFixed3(123.456f, mine, 4);
    EXPECT_STREQ(mine, "123");
}

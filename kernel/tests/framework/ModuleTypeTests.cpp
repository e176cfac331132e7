/*
 * Exercises the module types one at a time, without a kernel around them. A module test writes
 * parameters into a raw byte block, passes that block and the globals to Initialise, and runs the
 * module's own methods. Where ports are needed, items from a signal pool are assigned to them
 * after Initialise and before processing. Results are compared with values worked out in the test,
 * and the tests that take memory also check that the blocks or lines are returned. The biquad test
 * calls the design function directly and judges its coefficients by their response.
 */
#include "KernelGlobals.h"
#include "ModulePools.h"
#include "ModuleTypes.h"
#include "SharedBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace Norvane {
namespace {

// The offset counts bytes from the start of the parameter block. Copying with memcpy stores the
// float's bit pattern and asks nothing of the block's alignment.
void PutFloat(uint8_t* block, uint32_t offset, float value)
{
    std::memcpy(block + offset, &value, 4);
}
void PutWord(uint8_t* block, uint32_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, 4);
}
float GetFloat(const uint8_t* block, uint32_t offset)
{
    float v;
    std::memcpy(&v, block + offset, 4);
    return v;
}

class ShifterTest : public ::testing::Test {
  protected:
    ShifterTest()
    {
        globals = std::make_unique<KernelGlobals>();
        globals->SetSampleRate(48000.0f);
        pool = std::make_unique<SignalPool>(globals.get());
        input = pool->AllocateAudioItem();
        // The sine alone would start at 0, so sample 0 is set to 1 and the filters get a step at
        // the very first sample.
        for (int n = 0; n < 32; ++n)
            input->data[n] = n == 0 ? 1.0f : std::sin(0.3f * n);
    }
    // Takes the port by reference to pointer, so each allocated item lands in the shifter itself.
    // The items stay taken until the fixture's pool is destroyed.
    void Bind(FrequencyShifter& shifter, uint8_t* block)
    {
        shifter.Initialise(block, 0, globals.get());
        for (SignalItem*& port : shifter.ports)
            port = pool->AllocateAudioItem();
    }
    // Declared before the pool, which is built with a pointer to it; members are destroyed in
    // reverse order, so the globals outlive the pool.
    std::unique_ptr<KernelGlobals> globals;
    std::unique_ptr<SignalPool> pool;
    SignalItem* input = nullptr;
};

TEST_F(ShifterTest, BaseZeroPutsHalfThePathIOutputOnEveryPort)
{
    uint8_t block[32] = {};
    PutFloat(block, 24, 0.0f);
    PutFloat(block, 28, 0.3f);
    FrequencyShifter shifter;
    Bind(shifter, block);
    // As used in these tests, the second and third arguments are the source slot and port, the
    // fifth and sixth the destination slot and input, the seventh the amount and the last the
    // polarity. An amount of 16256 is unity, so 8128 scales the input by 0.5, which is the factor
    // in the reference loop.
    const ModuleConnection connections[1] = {ModuleConnection::Make(1, 2, 0, 0, 1, 0, 8128, 0, 1)};
    const SignalItem* signals[1] = {input};
    // One count per shifter input: the single connection belongs to input 0, and inputs 1 and 2
    // have none.
    const int32_t counts[3] = {1, 0, 0};
    shifter.Process(connections, signals, counts);
    float state[5][2] = {};
    for (int n = 0; n < 32; ++n) {
        float i = input->data[n] * 0.5f;
        for (int s = 0; s < 5; ++s) {
            // Reference cascade of five first-order all-pass sections, y = k * (x + previous y) -
            // previous x. On sample 0 the state is zero, so the first section gives kPathI[0] *
            // 0.5. The section's input must be stored before i is overwritten with y, because y is
            // the input of the next section.
            const float y = FrequencyShifter::kPathI[s] * (i + state[s][1]) - state[s][0];
            state[s][0] = i;
            state[s][1] = y;
            i = y;
        }
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(shifter.ports[p]->data[n], 0.5f * i, 1e-6) << "port " << p << " sample " << n;
    }
    EXPECT_FLOAT_EQ(shifter.cosine, 0.5f);
    EXPECT_FLOAT_EQ(shifter.sine, 0.0f);
    EXPECT_FALSE(shifter.typeWord & (1u << 27));
}

TEST_F(ShifterTest, WithoutInputConnectionsTheOutputsAreCleared)
{
    uint8_t block[32] = {};
    FrequencyShifter shifter;
    Bind(shifter, block);
    // A nonzero sample makes the check meaningful: it has to be overwritten by Process, not merely
    // left at zero from the allocation.
    for (SignalItem* port : shifter.ports)
        port->data[5] = 1.0f;
    // The one connection belongs to input 1, so input 0, the audio input, is empty. The signal
    // array may then be null, and in the last call the counts as well.
    const int32_t counts[3] = {0, 1, 0};
    const ModuleConnection connection = ModuleConnection::Make(1, 2, 0, 0, 1, 1, 16256, 0, 1);
    shifter.Process(&connection, nullptr, counts);
    for (SignalItem* port : shifter.ports)
        EXPECT_EQ(port->data[5], 0.0f);
    shifter.Process(&connection, nullptr, nullptr);
}

TEST_F(ShifterTest, FrequencyByRangeModeAndTheBaseWhenModulationIsIncomplete)
{
    // The expected values fit base + 500m in mode 3 (100 - 250 = -150), base + 50m in mode 2, base
    // + 5m in mode 1, and base * 2^(10m) in mode 0 (100 * 32 = 3200). In mode 4 both 0.5 and 1.0
    // end at 5000, the upper limit. Modes outside 0 to 4 return the base.
    const struct {
        int32_t mode;
        float base, m;
        bool modulated;
        float expected;
    } cases[] = {
        {4, 4000.0f, 0.5f, true, 5000.0f}, {4, 4000.0f, 1.0f, true, 5000.0f}, {3, 100.0f, -0.5f, true, -150.0f},
        {2, 100.0f, 0.5f, true, 125.0f},   {1, 100.0f, 0.5f, true, 102.5f},   {0, 100.0f, 0.5f, true, 3200.0f},
        {0, 100.0f, 0.5f, false, 100.0f},  {7, 300.0f, 0.5f, true, 300.0f},   {-1, 300.0f, 0.2f, true, 300.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FrequencyShifter::Frequency(c.mode, c.base, c.m, c.modulated), c.expected, 1e-2)
            << c.mode << " " << c.m;
    const float period = 1.0f / 48000.0f;
    // 1000 Hz at 48 kHz gives 2 * sin(0.06545), about 0.1308.
    EXPECT_NEAR(FrequencyShifter::Increment(1000.0f, period), 2.0f * std::sin(3.14159265f * 1000.0f * period), 1e-6);

    // Input 2 connected while input 1 is not: the base frequency, as with no modulation.
    uint8_t block[32] = {};
    PutWord(block, 16, 4);
    PutFloat(block, 24, 1000.0f);
    FrequencyShifter withInput2, plain;
    Bind(withInput2, block);
    Bind(plain, block);
    SignalItem* control = pool->AllocateControlItem();
    for (int j = 0; j < 4; ++j)
        control->data[j] = 0.4f;
    const ModuleConnection connections[2] = {ModuleConnection::Make(1, 2, 0, 0, 1, 0, 16256, 0, 1),
                                             ModuleConnection::Make(3, 8, 0, 0, 1, 2, 16256, 0, 1)};
    const SignalItem* signals[2] = {input, control};
    // Connections are consumed in input order, so with no entry for input 1 the second connection
    // falls to input 2.
    const int32_t second[3] = {1, 0, 1};
    const int32_t none[3] = {1, 0, 0};
    withInput2.Process(connections, signals, second);
    plain.Process(connections, signals, none);
    for (int n = 0; n < 32; ++n)
        EXPECT_FLOAT_EQ(withInput2.ports[0]->data[n], plain.ports[0]->data[n]);
    // Shows that the oscillator really turned; with a sine of 0 the two shifters could agree
    // without the frequency mattering.
    EXPECT_NE(plain.sine, 0.0f);
}

TEST(PerformanceModule, ReturnMachineAtSpeedOneReachesZeroInOneStepWhenBlocksAreFew)
{
    auto globals = std::make_unique<KernelGlobals>();
    uint8_t block[40] = {};
    PutWord(block, 16, 1u << 21); // return speed 1
    for (float blocksPerSecond : {10.0f, 1500.0f}) {
        globals->blocksPerSecond = blocksPerSecond;
        PerformanceModule module;
        module.Initialise(block, 0, globals.get());
        EXPECT_EQ(module.state, 3);
        // Switch 127 takes the machine from 3 to 0, switch 0 from 0 to 1, and a step that brings
        // the glide to zero returns it to 3.
        module.Return(PerformanceModule::kSwitch, 127);
        EXPECT_EQ(module.state, 0);
        module.Return(PerformanceModule::kGlide, 0.3f);
        EXPECT_FLOAT_EQ(module.glide, 0.312f);
        module.Return(PerformanceModule::kSwitch, 0);
        EXPECT_EQ(module.state, 1);
        EXPECT_EQ(module.status, 2);
        module.Return(PerformanceModule::kStep, 0);
        if (blocksPerSecond < 16.0f) {
            EXPECT_FLOAT_EQ(module.glide, 0.0f);
            EXPECT_EQ(module.state, 3);
        } else {
            // At 1500 blocks per second one step removes about 1.17 percent: 0.312 becomes about
            // 0.30835, so the machine stays in state 1.
            EXPECT_NEAR(module.glide, 0.312f * (1.0f - 1.0523957f / 90.0f), 1e-5);
            EXPECT_EQ(module.state, 1);
        }
    }
}

TEST(PerformanceModule, UpdateSmoothsTheInputsOntoItsPortsAndWritesThePitchWords)
{
    auto globals = std::make_unique<KernelGlobals>();
    SignalPool pool(globals.get());
    uint8_t block[40] = {};
    PutWord(block, 16, 0x80000000u | 12u << 24); // fixed values, range 12, pitch mode 0
    PutFloat(block, 20, 0.2f);                   // modulation
    PutFloat(block, 24, 0.5f);                   // bend
    PutFloat(block, 28, 0.1f);                   // pressure
    PutFloat(block, 32, -0.4f);                  // foot
    uint8_t programBlock[3000] = {};
    PerformanceModule module;
    module.Initialise(block, 0, globals.get());
    for (SignalItem*& port : module.ports)
        port = pool.AllocateControlItem();
    globals->voicePressure[3] = 0.5f;
    const uint32_t bendWord = 1u << 24 | 2u << 25; // bend on, range 2
    module.Update(programBlock, bendWord);
    // Each input moves a tenth of the way from its rest value. Bend rests at 0: 0.5 * 0.1 = 0.05.
    // The others rest at -0.5: pressure (0.1 + 0.5) * 0.1 = 0.06, modulation 0.07, foot 0.01.
    EXPECT_FLOAT_EQ(module.ports[0]->data[0], 0.05f);
    EXPECT_FLOAT_EQ(module.ports[1]->data[3], -0.5f + 0.06f);
    EXPECT_FLOAT_EQ(module.ports[2]->data[0], -0.5f + 0.07f);
    EXPECT_FLOAT_EQ(module.ports[3]->data[0], -0.5f + 0.01f);
    EXPECT_FLOAT_EQ(module.ports[4]->data[0], -2.0f);
    // The pitch word takes the unsmoothed bend and the range 2 of the bend word, not the range 12
    // of the module's block: 0.5 * 2 * 2 = 2.
    EXPECT_FLOAT_EQ(GetFloat(programBlock, 528), 0.5f * 2.0f * 2.0f);
    EXPECT_FLOAT_EQ(globals->voiceSmoothed[3], 0.5f + (-0.5f - 0.5f) * 0.1f);
}

TEST(BiquadDesign, SineOfW0IsHeldAtATenthAndTheCoefficientsAreNormalised)
{
    const double period = 1.0 / 48000.0;
    BiquadCoefficients c;
    ASSERT_TRUE(DesignBiquad(kPeaking, 10.0, period, 2.0, 1.0, c));
    const double w0 = 2.0 * M_PI * 10.0 * period;
    // At 10 Hz w0 is about 0.00131 and its sine far below 0.1, so 0.1 stands in for the sine here.
    // The cosine in a1 still uses the real w0.
    const double alpha = 0.1 * std::sinh(std::log(2.0) / 2.0 * 1.0 * w0 / 0.1);
    const double a0 = 1 + alpha / 2.0;
    EXPECT_NEAR(c.b0, (1 + alpha * 2.0) / a0, 1e-6);
    EXPECT_NEAR(c.a2, (1 - alpha / 2.0) / a0, 1e-6);
    EXPECT_NEAR(c.a1, -2 * std::cos(w0) / a0, 1e-6);
    // A low-pass passes DC at unity; a high-pass blocks it.
    ASSERT_TRUE(DesignBiquad(kLowPass, 1000.0, period, 1.0, 1.0, c));
    // At DC z is 1, so the gain is the sum of the b coefficients over the sum of the a
    // coefficients, with a0 normalised to 1.
    EXPECT_NEAR((c.b0 + c.b1 + c.b2) / (1 + c.a1 + c.a2), 1.0, 1e-5);
    ASSERT_TRUE(DesignBiquad(kHighPass, 1000.0, period, 1.0, 1.0, c));
    EXPECT_NEAR(c.b0 + c.b1 + c.b2, 0.0, 1e-6);
    // A low shelf with factor A reaches A squared at DC, as in the cookbook.
    ASSERT_TRUE(DesignBiquad(kLowShelf, 1000.0, period, 4.0, 1.0, c));
    EXPECT_NEAR((c.b0 + c.b1 + c.b2) / (1 + c.a1 + c.a2), 16.0, 1e-2);
    EXPECT_FALSE(DesignBiquad(3, 1000.0, period, 1.0, 1.0, c));
}

TEST(PlateReverbLines, LinesTakeTheirDelayBlocksAndGiveThemAllBack)
{
    EXPECT_EQ(PlateReverbLines::LineLength(0, 0.0f), 208u);
    EXPECT_EQ(PlateReverbLines::LineLength(5, 0.0f), 6596u);
    EXPECT_EQ(PlateReverbLines::LineLength(15, 0.0f), 16284u);
    EXPECT_EQ(PlateReverbLines::LineLength(16, 2.0f), 32768u);
    auto globals = std::make_unique<KernelGlobals>();
    auto memory = std::make_unique<DelayMemory>();
    uint8_t block[64] = {};
    PutFloat(block, 16, 0.5f);
    PlateReverbLines reverb;
    ASSERT_EQ(reverb.Initialise(block, 0, globals.get(), *memory), 0);
    uint32_t blocks = 0;
    for (const auto& line : reverb.lines) {
        EXPECT_NE(line.memory, nullptr);
        // A block holds 1024 samples, so a line of 6596 needs 7 blocks.
        EXPECT_GE(line.blocks * 1024, line.length);
        blocks += line.blocks;
    }
    EXPECT_EQ(reverb.lines[16].length, 16384u);
    EXPECT_EQ(memory->BlocksInUse(), blocks);
    reverb.Release(*memory);
    EXPECT_EQ(memory->BlocksInUse(), 0u);
}

TEST(TimedChannels, TwoChannelsFillBankZeroOfTheSharedBuffer)
{
    auto globals = std::make_unique<KernelGlobals>();
    SharedBuffer buffer;
    ASSERT_TRUE(buffer.Initialise(globals.get(), globals->silentBlock));
    uint8_t block[32] = {};
    PutFloat(block, 16, 10.0f);
    PutFloat(block, 20, 9.0e5f);
    TimedChannels first, second;
    ASSERT_EQ(first.Initialise(block, 0, globals.get(), buffer), 0);
    // The stored times are held between 65 and 480000, while firstValue keeps the second parameter
    // unlimited.
    EXPECT_FLOAT_EQ(first.times[0], 65.0f);
    EXPECT_FLOAT_EQ(first.times[1], 480000.0f);
    EXPECT_EQ(first.firstValue, 900000);
    EXPECT_EQ(buffer.LinesTaken(0), 2u);
    EXPECT_EQ(second.Initialise(block, 0, globals.get(), buffer), -1);
    // Release is also called on the instance whose Initialise was refused; the bank must still end
    // with no line taken.
    second.Release(buffer);
    first.Release(buffer);
    EXPECT_EQ(buffer.LinesTaken(0), 0u);
}

} // namespace
} // namespace Norvane

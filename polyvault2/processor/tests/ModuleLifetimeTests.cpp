// Which send-effect modules exist: only the chosen type's on each bus, built
// with the set-up, handed over by the worker in real time (the bus plays dry
// until then, and the audio thread never allocates), built at once offline.
#include "TestSupport.h"

#include "PolyvaultParameters.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

constexpr float kRate = 48000.0f;

void Choose(Host& host, int bus, int32_t type)
{
    host.SetUnityMix();
    host.Set(bus == 0 ? kSlot1Send1 : kSlot1Send2, 1.0f);
    host.Set(bus == 0 ? kSend1Active : kSend2Active, 1.0f);
    host.Set(bus == 0 ? kSend1FxType : kSend2FxType, static_cast<float>(type) / 13.0f);
}

// The types of which bus has a module (0 for none).
std::vector<int32_t> BuiltTypes(PolyvaultEffectsProcessor& fx, int bus)
{
    std::vector<int32_t> types;
    for (int32_t t = 1; t < kEffectTypeCount; ++t)
        if (fx.Module(bus, t))
            types.push_back(t);
    return types;
}

// One 32-frame block's record: the same input on all four inputs, a stereo
// output (kept in place: the record points into it).
struct Block32 {
    std::vector<float> in = std::vector<float>(32, 0.0f), outL = std::vector<float>(32), outR = std::vector<float>(32);
    const float* inputs[4] = {in.data(), in.data(), in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    ProcessData_V3 record;

    Block32()
    {
        record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = kRate;
        record.mInputs = inputs;
        record.mNumInputs = 4;
        record.mOutputs = outputs;
        record.mNumOutputs = 2;
        record.mNumSamples = 32;
    }
    Block32(const Block32&) = delete;
    Block32& operator=(const Block32&) = delete;
};

} // namespace

TEST(ModuleLifetimeTest, OnlyTheChosenTypesAreBuilt)
{
    PolyvaultProcessor engine;
    PolyvaultEffectsProcessor& fx = engine.Effects();
    Host host(&engine, kRate);
    ASSERT_TRUE(host.Start(kRate));
    EXPECT_TRUE(BuiltTypes(fx, 0).empty());
    EXPECT_TRUE(BuiltTypes(fx, 1).empty());

    // Offline blocks: the module is there from the block that chooses it.
    Choose(host, 0, kEffectDelay);
    Choose(host, 1, kEffectPlateReverb);
    host.Run(32, nullptr, nullptr, nullptr);
    EXPECT_EQ(BuiltTypes(fx, 0), std::vector<int32_t>{kEffectDelay});
    EXPECT_EQ(BuiltTypes(fx, 1), std::vector<int32_t>{kEffectPlateReverb});

    // A set-up keeps the chosen ones and builds no others.
    ASSERT_TRUE(engine.Reset());
    EXPECT_EQ(BuiltTypes(fx, 0), std::vector<int32_t>{kEffectDelay});
    EXPECT_EQ(BuiltTypes(fx, 1), std::vector<int32_t>{kEffectPlateReverb});

    // Type none leaves nothing.
    Choose(host, 0, kEffectNone);
    host.Run(32, nullptr, nullptr, nullptr);
    EXPECT_TRUE(BuiltTypes(fx, 0).empty());
    EXPECT_EQ(BuiltTypes(fx, 1), std::vector<int32_t>{kEffectPlateReverb});
}

TEST(ModuleLifetimeTest, RealTimeChangeArrivesLaterWithoutAllocatingOnTheAudioThread)
{
    PolyvaultProcessor engine;
    PolyvaultEffectsProcessor& fx = engine.Effects();
    Host host(&engine, kRate);
    ASSERT_TRUE(host.Start(kRate));
    Choose(host, 0, kEffectNone);

    Block32 block;
    for (int i = 0; i < 32; ++i)
        block.in[static_cast<size_t>(i)] = 0.5f * std::sin(0.1f * static_cast<float>(i + 1));
    ProcessData_V3& record = block.record;
    const auto bus1 = [&fx](PolyvaultEffectsProcessor::Buffer b, int c) {
        return std::vector<float>(fx.Channel(b, c), fx.Channel(b, c) + 32);
    };

    {
        RealTimeGuard guard;
        engine.SetParameter(kSend1FxType, static_cast<float>(kEffectAnalogDelay) / 13.0f);
        ASSERT_TRUE(engine.ProcessBlock(&record));
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    // Not there yet: the bus passes its input.
    EXPECT_EQ(fx.Module(0, kEffectAnalogDelay), nullptr);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(bus1(PolyvaultEffectsProcessor::kBus1Output, c), bus1(PolyvaultEffectsProcessor::kBus1Input, c));

    bool arrived = false;
    fx.RunWorker(); // the worker's turn, whether or not its thread took it first
    {
        RealTimeGuard guard;
        ASSERT_TRUE(engine.ProcessBlock(&record));
        arrived = fx.Module(0, kEffectAnalogDelay) != nullptr;
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    EXPECT_TRUE(arrived);
    {
        // Another type: the one in use is given up at once, not freed here.
        RealTimeGuard guard;
        engine.SetParameter(kSend1FxType, static_cast<float>(kEffectFlanger) / 13.0f);
        ASSERT_TRUE(engine.ProcessBlock(&record));
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    EXPECT_TRUE(BuiltTypes(fx, 0).empty());
}

TEST(ModuleLifetimeTest, TheSleepingWorkerBuildsAndFreesWhatBlocksLeaveIt)
{
    // The worker's thread sleeps until a block asks: nobody else runs it here.
    PolyvaultProcessor engine;
    PolyvaultEffectsProcessor& fx = engine.Effects();
    Host host(&engine, kRate);
    ASSERT_TRUE(host.Start(kRate));
    Choose(host, 0, kEffectNone);
    Block32 block;
    ProcessData_V3& record = block.record;
    const auto blocksUntil = [&](int32_t type) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (BuiltTypes(fx, 0) != (type ? std::vector<int32_t>{type} : std::vector<int32_t>{}) &&
               std::chrono::steady_clock::now() < deadline) {
            EXPECT_TRUE(engine.ProcessBlock(&record));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return BuiltTypes(fx, 0);
    };
    // Several types in turn: each given up is freed and the next one built.
    for (const int32_t type : {kEffectAnalogDelay, kEffectFlanger, kEffectPlateReverb}) {
        engine.SetParameter(kSend1FxType, static_cast<float>(type) / 13.0f);
        EXPECT_EQ(blocksUntil(type), std::vector<int32_t>{type});
    }
    engine.SetParameter(kSend1FxType, 0.0f);
    EXPECT_TRUE(blocksUntil(kEffectNone).empty());
}

TEST(ModuleLifetimeTest, OfflineRenderMatchesOneBuiltWithTheSetUp)
{
    // One engine gets its types at its set-up, the other chooses them in its
    // first offline block: the renders are the same to the bit.
    const int32_t types[][2] = {{kEffectDelay, kEffectPlateReverb},
                                {kEffectAnalogDelay, kEffectBitCrusher},
                                {kEffectDualPhaser, kEffectVocalFilter}};
    const Stereo tone = Sine(9600, 220.0, kRate, 0.5f);
    for (const auto& pair : types) {
        Stereo renders[2];
        for (int setUp = 0; setUp < 2; ++setUp) {
            PolyvaultProcessor engine;
            Host host(&engine, kRate);
            ASSERT_TRUE(host.Start(kRate));
            Choose(host, 0, pair[0]);
            Choose(host, 1, pair[1]);
            for (uint32_t k = 0; k < kBusModuleParameterCount; ++k) {
                host.Set(kBus1FirstModuleParameter + k, 0.6f);
                host.Set(kBus2FirstModuleParameter + k, 0.4f);
            }
            if (setUp) {
                // The host's set-up again, now with the types chosen.
                ASSERT_TRUE(host.Start(kRate));
                EXPECT_NE(engine.Effects().Module(0, pair[0]), nullptr);
                EXPECT_NE(engine.Effects().Module(1, pair[1]), nullptr);
            }
            renders[setUp] = host.Render(&tone, &tone, tone.size());
        }
        for (size_t i = 0; i < tone.size(); ++i) {
            ASSERT_EQ(renders[0].l[i], renders[1].l[i]) << pair[0] << " " << pair[1] << " frame " << i;
            ASSERT_EQ(renders[0].r[i], renders[1].r[i]) << pair[0] << " " << pair[1] << " frame " << i;
        }
    }
}

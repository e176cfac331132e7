// Everything under the audio calls, through the loaded library: no allocation,
// lock or exception, whatever is switched between blocks and whatever the
// block length.
#include "TestSupport.h"

#include "DynamicLibrary.h"
#include "PolyvaultParameters.h"

#include <Processor/IProcessor.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

using namespace mixertest;
using namespace Norvane::Polyvault;
using namespace Norvane::Processor;

namespace {

// The record points at this object's own arrays, so a copied or moved instance would still refer
// to the old one. The tests therefore keep each instance behind a unique_ptr, which lets the
// vector of buffers grow without moving them.
struct BlockBuffers {
    std::vector<float> in[4], out[2];
    const float* inputs[4];
    float* outputs[2];
    ProcessData_V3 record;

    explicit BlockBuffers(uint32_t frames, float fs)
    {
        for (int c = 0; c < 4; ++c) {
            in[c].resize(frames);
            // Each channel gets its own frequency, and counting from i + 1 means that even a block
            // of one frame carries a non-zero sample.
            for (uint32_t i = 0; i < frames; ++i)
                in[c][i] = 0.5f * std::sin(0.05f * static_cast<float>(i + 1) * static_cast<float>(c + 1));
            inputs[c] = in[c].data();
        }
        for (int c = 0; c < 2; ++c) {
            out[c].assign(frames, 0.0f);
            outputs[c] = out[c].data();
        }
        record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = fs;
        record.mInputs = inputs;
        record.mNumInputs = 4;
        record.mOutputs = outputs;
        record.mNumOutputs = 2;
        record.mNumSamples = frames;
    }
};

} // namespace

TEST(RealTimeTest, NoAllocationLockOrThrowInTheAudioCalls)
{
    // Declared first and so destroyed last: the factory and the engine have their code in this
    // library and must be gone before it.
    Norvane::DynamicLibrary library;
    ASSERT_TRUE(library.Load(PV_MIXER_LIBRARY_PATH)) << library.GetErrorText();
    auto get = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol(kFactoryExportName));
    ASSERT_NE(get, nullptr);
    std::unique_ptr<IProcessorFactory> factory(get());
    std::unique_ptr<IProcessor> base(factory->CreateProcessor());
    auto* engine = dynamic_cast<IProcessor_V3*>(base.get());
    ASSERT_NE(engine, nullptr);
    {
        // The counters reach into the loaded library: its set-up allocates.
        RealTimeGuard setup;
        // If this count stayed at 0, the zeros expected at the end would prove nothing about code
        // inside the library.
        std::unique_ptr<IProcessor> other(factory->CreateProcessor());
        EXPECT_GT(setup.Allocations(), 0);
    }
    ASSERT_TRUE(engine->Initialize(nullptr, false));
    float rate = 48000.0f;
    ASSERT_TRUE(engine->Setup(&rate));

    // 1, 7 and 333 are not multiples of the 32-frame block size, and 4096 is the longest block
    // accepted. All buffers are built before the guard starts, as building them allocates.
    const uint32_t kSizes[] = {32, 1, 7, 64, 333, 4096};
    std::vector<std::unique_ptr<BlockBuffers>> buffers;
    for (uint32_t n : kSizes)
        buffers.push_back(std::make_unique<BlockBuffers>(n, rate));
    // Module parameters at mid-range and every send in use.
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (id != kPanic && id != kPresetLoading)
            engine->SetParameter(id, 0.6f);

    // From here to the final checks nothing in the test itself may allocate, lock or throw,
    // because it would be counted like the engine's own work.
    RealTimeGuard guard;
    int block = 0;
    // Three rounds of 14 types and 6 sizes make 252 blocks. The block counter runs on across
    // rounds, so the switching patterns below do not restart with each type.
    for (int round = 0; round < 3; ++round) {
        // Rounds with unusable module parameter values: NaN, then out of range.
        const float moduleValues[] = {0.6f, NAN, 2.0f};
        for (uint32_t id = kBus1FirstModuleParameter; id <= kBus2LastModuleParameter; ++id)
            if (id < kSend2Gain || id > kSend2Active)
                engine->SetParameter(id, moduleValues[round]);
        for (int32_t type = 0; type < 14; ++type) {
            for (size_t s = 0; s < buffers.size(); ++s, ++block) {
                engine->BeginBlock();
                // Dividing by 13 spreads the 14 choices over 0..1, with type 0 at 0 and type 13 at
                // 1. The second bus runs backwards; since 13 is odd, type and 13 - type are never
                // equal, so the buses always ask for different types.
                engine->SetParameter(kSend1FxType, static_cast<float>(type) / 13.0f);
                engine->SetParameter(kSend2FxType, static_cast<float>(13 - type) / 13.0f);
                // Periods of 5, 11 and 7 blocks share no factor with the 6 sizes, so each setting
                // meets each block length in time.
                engine->SetParameter(kSend1Active, (block % 5) ? 1.0f : 0.0f);
                engine->SetParameter(kSlot1Gain, static_cast<float>(block % 11) / 10.0f);
                engine->SetParameter(kSlot2Pan, static_cast<float>(block % 7) / 6.0f);
                engine->SetParameter(kMasterVolume, 0.9f);
                engine->SetParameter(kSend1VocalX, 0.4f);
                if (block % 9 == 0)
                    engine->SetParameter(kPanic, 1.0f);
                // Changes every four blocks: 0 for blocks 0 to 3, 1 for blocks 4 to 7, and so on.
                engine->SetParameter(kPresetLoading, (block / 4) % 2 ? 1.0f : 0.0f);
                engine->EndParameterChanges();
                NorvaneMIDIPacket packet;
                packet.mStatus = 0x90;
                engine->ProcessMidiEvent(&packet);
                ASSERT_TRUE(engine->ProcessBlock(&buffers[s]->record));
                // The results of these queries are not checked; they are called so that the guard
                // covers them as well.
                ParameterPacket* list = nullptr;
                int32_t count = 0;
                engine->GetOutputParameters(&list, &count);
                ParamDataPacket* data = nullptr;
                engine->GetOutputParamData(&data, &count);
                NorvaneMIDIPacket* midi = nullptr;
                engine->GetOutputMidiEvents(&midi, &count);
                float meter = 0.0f;
                engine->GetParameter(kFirstMeter, &meter);
                for (int c = 0; c < 2; ++c)
                    for (float v : buffers[s]->out[c])
                        ASSERT_TRUE(std::isfinite(v))
                            << "round " << round << " type " << type << " block " << buffers[s]->record.mNumSamples;
            }
        }
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

TEST(RealTimeTest, TheCountersSeeWhatTheyCount)
{
    RealTimeGuard guard;
    auto p = std::make_unique<int>(3);
    std::mutex m;
    {
        std::lock_guard<std::mutex> lock(m);
    }
    try {
        throw std::runtime_error("counted");
    } catch (const std::exception&) {
    }
    // At least one rather than exactly one, because throwing the runtime_error may allocate too;
    // the number of throws is exact.
    EXPECT_GE(guard.Allocations(), 1);
    EXPECT_GE(guard.Locks(), 1);
    EXPECT_EQ(guard.Throws(), 1);
}

// Builds the engine directly, without the library, and starts afresh for each set-up rate.
TEST(RealTimeTest, BadValuesOddRatesAndShortBlocksStayFiniteAndAllocateNothing)
{
    const float kValues[] = {NAN, INFINITY, -INFINITY, -1.0f, 2.0f, 0.0f, 1.0f, 0.5f};
    const uint32_t kSizes[] = {1, 3, 32, 37, 512};
    const float kSetupRates[] = {1.0f, 8000.0f, 11025.0f, 44100.0f, 96000.0f, 192000.0f};
    // Each rate has its own guard, started after that engine's set-up and gone at the end of the
    // pass, so the counts are summed here.
    long allocations = 0, locks = 0, throws = 0;
    for (const float setupRate : kSetupRates) {
        PolyvaultProcessor engine;
        ASSERT_TRUE(engine.Initialize(nullptr, false));
        float rate = setupRate;
        ASSERT_TRUE(engine.Setup(&rate));
        std::vector<std::unique_ptr<BlockBuffers>> buffers;
        for (uint32_t n : kSizes)
            buffers.push_back(std::make_unique<BlockBuffers>(n, setupRate));
        const float unity = 70.0f / 76.0f;
        for (uint32_t id : {kSlot1Gain, kSlot2Gain, kMasterVolume, kSend1Gain, kSend2Gain, kSlot1Send1, kSlot1Send2,
                            kSlot2Send1, kSlot2Send2, kSend1Active, kSend2Active})
            engine.SetParameter(id, id == kSend1Active || id == kSend2Active ? 1.0f : unity);

        RealTimeGuard guard;
        int block = 0;
        // Type 0 is left out on both buses: while the first goes from 1 to 13, the second goes
        // from 13 down to 1. They meet at 7, where both buses run the same type.
        for (int32_t type = 1; type < kEffectTypeCount; ++type) {
            engine.SetParameter(kSend1FxType, static_cast<float>(type) / 13.0f);
            engine.SetParameter(kSend2FxType, static_cast<float>(kEffectTypeCount - type) / 13.0f);
            for (const float value : kValues) {
                for (uint32_t id = kBus1FirstModuleParameter; id <= kBus2LastModuleParameter; ++id)
                    if (id < kSend2Gain || id > kSend2Active)
                        engine.SetParameter(id, value);
                engine.SetParameter(kSend1VocalX, value);
                engine.SetParameter(kSend2VocalY, value);
                for (size_t s = 0; s < buffers.size(); ++s, ++block) {
                    ProcessData_V3& record = buffers[s]->record;
                    // The block's own rate and tempo may be unusable too.
                    const float rates[] = {setupRate, 0.0f, NAN, 22050.0f, INFINITY, 1e7f};
                    const float tempos[] = {120.0f, 0.0f, NAN, INFINITY, 999.0f};
                    // The rate changes with every block and the tempo every sixth, so 30 blocks go
                    // through every pairing of the two. Block 8, for example, takes the NaN rate
                    // with tempo 0. As 5 sizes and 6 rates share no factor, each size also meets
                    // each rate.
                    record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = rates[block % 6];
                    record.mHeader.mTempo = record.mHeaderV3.mTempo = tempos[(block / 6) % 5];
                    ASSERT_TRUE(engine.ProcessBlock(&record));
                    for (int c = 0; c < 2; ++c)
                        for (float v : buffers[s]->out[c])
                            ASSERT_TRUE(std::isfinite(v)) << "rate " << setupRate << " type " << type << " value "
                                                          << value << " frames " << record.mNumSamples;
                }
            }
        }
        // The loop reads every id from the first meter to the last vocal position, but checks just
        // the meters and the positions; the ids in between are read without being judged. The
        // guard is still active, so these reads must not allocate either.
        for (uint32_t id = kFirstMeter; id <= kSend2VocalY; ++id) {
            float v = 0.0f;
            engine.GetParameter(id, &v);
            if (id <= kLastMeter || id >= kSend1VocalX) {
                EXPECT_TRUE(std::isfinite(v)) << id;
            }
        }
        allocations += guard.Allocations();
        locks += guard.Locks();
        throws += guard.Throws();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(throws, 0);
}

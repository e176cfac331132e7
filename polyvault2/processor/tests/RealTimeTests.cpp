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

struct BlockBuffers {
    std::vector<float> in[4], out[2];
    const float* inputs[4];
    float* outputs[2];
    ProcessData_V3 record;

    explicit BlockBuffers(uint32_t frames, float fs)
    {
        for (int c = 0; c < 4; ++c) {
            in[c].resize(frames);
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
        std::unique_ptr<IProcessor> other(factory->CreateProcessor());
        EXPECT_GT(setup.Allocations(), 0);
    }
    ASSERT_TRUE(engine->Initialize(nullptr, false));
    float rate = 48000.0f;
    ASSERT_TRUE(engine->Setup(&rate));

    const uint32_t kSizes[] = {32, 1, 7, 64, 333, 4096};
    std::vector<std::unique_ptr<BlockBuffers>> buffers;
    for (uint32_t n : kSizes)
        buffers.push_back(std::make_unique<BlockBuffers>(n, rate));
    // Module parameters at mid-range and every send in use.
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (id != kPanic && id != kPresetLoading)
            engine->SetParameter(id, 0.6f);

    RealTimeGuard guard;
    int block = 0;
    for (int round = 0; round < 3; ++round) {
        for (int32_t type = 0; type < 14; ++type) {
            for (size_t s = 0; s < buffers.size(); ++s, ++block) {
                engine->BeginBlock();
                engine->SetParameter(kSend1FxType, static_cast<float>(type) / 13.0f);
                engine->SetParameter(kSend2FxType, static_cast<float>(13 - type) / 13.0f);
                engine->SetParameter(kSend1Active, (block % 5) ? 1.0f : 0.0f);
                engine->SetParameter(kSlot1Gain, static_cast<float>(block % 11) / 10.0f);
                engine->SetParameter(kSlot2Pan, static_cast<float>(block % 7) / 6.0f);
                engine->SetParameter(kMasterVolume, 0.9f);
                engine->SetParameter(kSend1VocalX, 0.4f);
                if (block % 9 == 0)
                    engine->SetParameter(kPanic, 1.0f);
                engine->SetParameter(kPresetLoading, (block / 4) % 2 ? 1.0f : 0.0f);
                engine->EndParameterChanges();
                NorvaneMIDIPacket packet;
                packet.mStatus = 0x90;
                engine->ProcessMidiEvent(&packet);
                ASSERT_TRUE(engine->ProcessBlock(&buffers[s]->record));
                ParameterPacket* list = nullptr;
                int32_t count = 0;
                engine->GetOutputParameters(&list, &count);
                ParamDataPacket* data = nullptr;
                engine->GetOutputParamData(&data, &count);
                NorvaneMIDIPacket* midi = nullptr;
                engine->GetOutputMidiEvents(&midi, &count);
                float meter = 0.0f;
                engine->GetParameter(kFirstMeter, &meter);
                for (float v : buffers[s]->out[0])
                    ASSERT_TRUE(std::isfinite(v)) << "type " << type << " block " << buffers[s]->record.mNumSamples;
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
    EXPECT_GE(guard.Allocations(), 1);
    EXPECT_GE(guard.Locks(), 1);
    EXPECT_EQ(guard.Throws(), 1);
}

#pragma once
// The tine piano's processor: the framework processor with the tine
// parameter table, the parameter mappers, the instrument kernel and one
// instance of the outside modelled-piano engine, which it loads, registers
// and owns. It fixes the engine's audio format at Setup and answers the
// preset-loading handshake.
#include "AudioEngineLibrary.h"
#include "KelmMappers.h"
#include "KelmPresetGenerator.h"
#include "ParameterDescriptors.h"
#include "WrapperlibV1Processor.h"

#include <cstdint>
#include <optional>

namespace Norvane {
class BrisantSoftwareAudioKernel;
}

namespace Norvane::Processor {

class Brisant2KelmParamMapper;

class BrisantProcessor : public WrapperlibV1Processor {
  public:
    static constexpr float kMinRate = 11025.0f;
    static constexpr float kMaxRate = 192000.0f;

    BrisantProcessor();
    ~BrisantProcessor() override;

    bool Setup(float* sampleRate) override;
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool ReceiveKernelMessage(const uint8_t* message) override;

    BrisantSoftwareAudioKernel* Kernel() const { return mBrisantKernel; }
    bool EngineStarted() const { return mEngineStarted; }
    int32_t EngineRate() const { return mEngineRate; }
    bool HasEngine() const { return mEngineLibrary.HasEntry(); }
    // Note notices the kernel forwarded (the kernel's code 0 messages).
    uint32_t NoteNotices() const { return mNoteNotices; }

  private:
    ParameterDescriptors_Brisant mTable;
    BrisantKelmPresetGenerator mPresetGenerator;
    Brisant2KelmParamMapper* mBrisantMapper = nullptr;
    std::optional<KelmMapperSet> mMapperSet;
    KernelGlobals* mKernelGlobals = nullptr;
    BrisantSoftwareAudioKernel* mBrisantKernel = nullptr;
    AudioEngineInstance* mEngineInstance = nullptr;
    bool mEngineStarted = false;
    int32_t mEngineRate = 0;
    AudioEngineLibrary mEngineLibrary;
    ParameterPacket mOutputPacket{0xFFFFFFFFu, 0, 0.0f};
    uint32_t mNoteNotices = 0;
};

class BrisantProcessorFactory : public IProcessorFactory {
  public:
    BrisantProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "Brisant") {}
    uint32_t GetVersion() override { return 3; }
    IProcessor* CreateProcessor() override;
};

} // namespace Norvane::Processor

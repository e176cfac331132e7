#pragma once
// The tine piano's processor: the framework processor with the tine
// parameter table, the parameter mappers, the instrument kernel and one
// instance of the outside modelled-piano engine, which it loads, registers
// and owns. It fixes the engine's audio format at Setup and answers the
// preset-loading handshake.
#include "EnginePianoProcessor.h"
#include "KelmMappers.h"
#include "KelmPresetGenerator.h"
#include "ParameterDescriptors.h"

#include <cstdint>
#include <optional>

namespace Norvane {
class BrisantSoftwareAudioKernel;
}

namespace Norvane::Processor {

class Brisant2KelmParamMapper;

class BrisantProcessor : public EnginePianoProcessor {
  public:
    BrisantProcessor();
    ~BrisantProcessor() override;

    bool Setup(float* sampleRate) override;
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool ReceiveKernelMessage(const uint8_t* message) override;

    BrisantSoftwareAudioKernel* Kernel() const { return mBrisantKernel; }
    // Note notices the kernel forwarded (the kernel's code 0 messages).
    uint32_t NoteNotices() const { return mNoteNotices; }

  private:
    ParameterDescriptors_Brisant mTable;
    BrisantKelmPresetGenerator mPresetGenerator;
    Brisant2KelmParamMapper* mBrisantMapper = nullptr;
    std::optional<KelmMapperSet> mMapperSet;
    KernelGlobals* mKernelGlobals = nullptr;
    BrisantSoftwareAudioKernel* mBrisantKernel = nullptr;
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

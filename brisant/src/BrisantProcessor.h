#pragma once
// The reed piano's processor: the framework processor with the reed
// parameter table (106 host and 157 internal parameters, a 1,084-byte
// state), the parameter mappers, the instrument kernel with its effect rack,
// the amp head, and one instance of the outside modelled-piano engine. It
// hands the vocal filter's position to the host as output parameters 68
// and 69.
#include "EnginePianoProcessor.h"
#include "KelmMappers.h"
#include "ReedParamMapper.h"
#include "ReedParameterDescriptors.h"
#include "ReedPresetGenerator.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Norvane::Brisant {
class AmpHead;
}

namespace Norvane::Reed {

using Norvane::Processor::IProcessor;
using Norvane::Processor::IProcessorFactory;
using Norvane::Processor::ParameterPacket;

class BrisantSoftwareAudioKernel;

class BrisantProcessor : public Norvane::Processor::EnginePianoProcessor {
  public:
    static constexpr uint32_t kPanicId = 104;
    static constexpr uint32_t kVocalXId = 68;
    static constexpr uint32_t kVocalYId = 69;
    static const Norvane::Processor::WrapperlibV1Layout kLayout;

    BrisantProcessor();
    ~BrisantProcessor() override;

    bool Setup(float* sampleRate) override;
    // Only a state of this processor's own layout.
    bool SetState(const void* data, uint64_t size) override;
    bool GetParameterData(uint32_t id, void*, uint32_t*) override { return id < kLayout.ParameterCount(); }
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool ReceiveKernelMessage(const uint8_t* message) override;

    BrisantSoftwareAudioKernel* Kernel() const { return mBrisantKernel; }
    Brisant::AmpHead* Amp() const { return mAmpHead.get(); }
    Brisant2KelmParamMapper* Mapper() const { return mBrisantMapper; }
    // Note notices the kernel forwarded (the kernel's code 0 messages).
    uint32_t NoteNotices() const { return mNoteNotices; }

  private:
    ParameterDescriptors_Brisant mTable;
    BrisantKelmPresetGenerator mPresetGenerator;
    Brisant2KelmParamMapper* mBrisantMapper = nullptr;
    std::optional<Norvane::Processor::KelmMapperSet> mMapperSet;
    KernelGlobals* mKernelGlobals = nullptr;
    BrisantSoftwareAudioKernel* mBrisantKernel = nullptr;
    std::unique_ptr<Brisant::AmpHead> mAmpHead;
    ParameterPacket mOutputPackets[2] = {{0xFFFFFFFFu, 0, 0.0f}, {0xFFFFFFFFu, 0, 0.0f}};
    bool mValuesPending = false;
    uint32_t mNoteNotices = 0;
};

class BrisantProcessorFactory : public IProcessorFactory {
  public:
    BrisantProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "Brisant") {}
    uint32_t GetVersion() override { return 3; }
    IProcessor* CreateProcessor() override;
};

} // namespace Norvane::Reed

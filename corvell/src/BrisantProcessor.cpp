#include "BrisantProcessor.h"

#include "BrisantSoftwareAudioKernel.h"
#include "EngineBlobs.h"
#include "PotardMappingFactory.h"
#include "Product2KelmParamMapper.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Norvane::Processor {
namespace {

const EnginePianoIdentity kTineIdentity{"Corvell V", {4, 46, 60}, Corvell::kEnginePacks, Corvell::kEnginePackCount,
                                        0, 0};

} // namespace

BrisantProcessor::BrisantProcessor() : EnginePianoProcessor(WrapperlibV1Layout(), kTineIdentity)
{
    mTable.Fill();
    // The engine: loaded, registered with the embedded packs, one instance.
    // Without its library or entry no message is sent and the processor
    // renders silence.
    StartEngine();
    mBrisantKernel = new BrisantSoftwareAudioKernel(&mCommunicator, mEngineInstance);
    mBrisantKernel->Initialise();
    mKernelGlobals = &mBrisantKernel->Globals();
    BrisantPotardMappingFactory::Instance();
    mPresetGenerator.Generate(KelmPresetGenerator::OtherBank(mKernelGlobals->image), mKernelGlobals,
                              &mKernelGlobals->image);
    StartKernel(mCommunicator, mBrisantKernel);
    mBrisantKernel->Chain().Init(mKernelGlobals);
    const KelmContext context{mKernelGlobals, &mCommunicator};
    mMapperSet.emplace(context);
    mMapperSet->Fill(new BrisantKelmMappersFactory(context));
    mBrisantMapper = new Brisant2KelmParamMapper(&*mMapperSet, &mTable, mKernelGlobals);
    mDescriptors = &mTable;
    mMapper = mBrisantMapper;
    mKernel = mBrisantKernel;
}

BrisantProcessor::~BrisantProcessor()
{
    mMapper = nullptr;
    mKernel = nullptr;
    mDescriptors = nullptr;
    delete mBrisantMapper;
    mBrisantMapper = nullptr;
    delete mBrisantKernel;
    mBrisantKernel = nullptr;
    StopEngine();
    mMapperSet.reset();
}

bool BrisantProcessor::Setup(float* sampleRate)
{
    // The guitar amp starts warm at its operating point after every reset, so
    // the first notes after a set-up sound without a warm-up.
    SetupEngine(sampleRate, mBrisantKernel);
    return true;
}

bool BrisantProcessor::GetOutputParameters(ParameterPacket** list, int32_t* count)
{
    if (!OutputPending())
        return false;
    if (list)
        *list = &mOutputPacket;
    if (count)
        *count = 1;
    ClearOutputPending();
    return true;
}

bool BrisantProcessor::ReceiveKernelMessage(const uint8_t* message)
{
    uint32_t head = 0;
    std::memcpy(&head, message, 4);
    if ((head & 0xFFFF) != 0)
        throw std::out_of_range("code de message inconnu");
    ++mNoteNotices;
    return true;
}

IProcessor* BrisantProcessorFactory::CreateProcessor()
{
    return new BrisantProcessor();
}

} // namespace Norvane::Processor

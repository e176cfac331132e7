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

void IgnoreTrace(int32_t, const char*, const char*) {}

} // namespace

BrisantProcessor::BrisantProcessor()
{
    mTable.Fill();
    // The engine: loaded, registered with the embedded packs, one instance.
    // Without its library or entry no message is sent and the processor
    // renders silence.
    mEngineLibrary.Load();
    if (mEngineLibrary.HasEntry()) {
        mEngineLibrary.RegisterHost("Norvane", "Corvell V", "1.0.0", 4, 46, 60, &IgnoreTrace);
        for (const Corvell::EngineData& pack : Corvell::kEnginePacks)
            mEngineLibrary.LoadResource(pack.bytes, static_cast<int32_t>(pack.size));
        mEngineInstance = mEngineLibrary.CreateInstance();
    }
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
    if (mEngineInstance) {
        mEngineLibrary.ReleaseAll();
        mEngineInstance->Destroy();
        delete mEngineInstance;
        mEngineInstance = nullptr;
    }
    mEngineLibrary.Unload();
    mMapperSet.reset();
}

bool BrisantProcessor::Setup(float* sampleRate)
{
    float rate = sampleRate ? *sampleRate : 44100.0f;
    if (!(rate >= kMinRate))
        rate = kMinRate;
    if (rate > kMaxRate)
        rate = kMaxRate;
    const bool newRate = mBrisantKernel->Globals().sampleRate != rate;
    mBrisantKernel->SetSampleRate(rate);
    if (newRate)
        mBrisantKernel->Chain().WarmUp();
    if (mEngineStarted && static_cast<float>(mEngineRate) != rate) {
        if (mEngineInstance)
            mEngineInstance->Stop();
        mEngineStarted = false;
    }
    if (mEngineStarted)
        return true;
    const int32_t whole = static_cast<int32_t>(rate);
    if (mEngineInstance)
        mEngineInstance->SetAudioFormat(whole, 2, static_cast<int32_t>(kBlockFrames));
    mEngineRate = whole;
    mEngineStarted = true;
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

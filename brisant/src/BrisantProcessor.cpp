/*
 * Builds the reed piano out of engine, amp head, kernel, rack and parameter mappers, and takes
 * them down again. The constructor creates each part after the ones it points to, and only then
 * gives the base class its mapper, kernel and table pointers. Saved states are admitted by layout
 * before the base class reads them. Position messages from the kernel are kept in two packets
 * until the host collects them.
 */
#include "BrisantProcessor.h"

#include "BrisantSoftwareAudioKernel.h"
#include "EngineBlobs.h"
#include "PotardMappingFactory.h"
#include "amphead/AmpHead.h"

#include <cstring>
#include <stdexcept>

namespace Norvane::Reed {

using Norvane::Processor::EnginePianoIdentity;
using Norvane::Processor::KelmContext;
using Norvane::Processor::KelmPresetGenerator;
using Norvane::Processor::WrapperlibV1Layout;

namespace {

WrapperlibV1Layout ReedLayout()
{
    WrapperlibV1Layout layout;
    layout.hostCount = ParameterDescriptors_Brisant::kHostCount;
    layout.internalCount = ParameterDescriptors_Brisant::kInternalCount;
    layout.panicId = BrisantProcessor::kPanicId;
    layout.presetLoadingId = WrapperlibV1Layout::kNoPresetLoading;
    // Host and internal parameters share one run of ids: 106 + 157 = 263 makes 262 the last.
    layout.lastReadableInternalId = layout.ParameterCount() - 1;
    layout.resourcesFolder = nullptr;
    return layout;
}

const EnginePianoIdentity kReedIdentity{"Brisant V", {1, 36, 60}, kEnginePacks, kEnginePackCount, 1, 32};

uint32_t WordAt(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace

const WrapperlibV1Layout BrisantProcessor::kLayout = ReedLayout();

BrisantProcessor::BrisantProcessor() : EnginePianoProcessor(kLayout, kReedIdentity)
{
    mTable.Fill();
    // Without the engine's library or entry no message is sent and the
    // processor renders silence.
    StartEngine();
    mAmpHead = std::make_unique<Brisant::AmpHead>();
    // The kernel keeps plain pointers to the engine instance and the amp head, so both must exist
    // before it and outlive it.
    mBrisantKernel = new BrisantSoftwareAudioKernel(&mCommunicator, mEngineInstance, mAmpHead.get());
    mBrisantKernel->Initialise();
    mKernelGlobals = &mBrisantKernel->Globals();
    Norvane::Processor::BrisantPotardMappingFactory::Instance();
    mPresetGenerator.Generate(KelmPresetGenerator::OtherBank(mKernelGlobals->image), mKernelGlobals,
                              &mKernelGlobals->image);
    StartKernel(mCommunicator, mBrisantKernel);
    mBrisantKernel->BindRack(mKernelGlobals);
    const KelmContext context{mKernelGlobals, &mCommunicator};
    mMapperSet.emplace(context);
    mMapperSet->Fill(new Norvane::Processor::BrisantKelmMappersFactory(context));
    mBrisantMapper = new Brisant2KelmParamMapper(&*mMapperSet, &mTable, mKernelGlobals);
    mDescriptors = &mTable;
    mMapper = mBrisantMapper;
    mKernel = mBrisantKernel;
}

BrisantProcessor::~BrisantProcessor()
{
    // The base class's pointers are cleared before their targets go. The mapper is deleted ahead
    // of the set it points to, and the kernel ahead of the amp head and the engine.
    mMapper = nullptr;
    mKernel = nullptr;
    mDescriptors = nullptr;
    delete mBrisantMapper;
    mBrisantMapper = nullptr;
    delete mBrisantKernel;
    mBrisantKernel = nullptr;
    mAmpHead.reset();
    StopEngine();
    mMapperSet.reset();
}

bool BrisantProcessor::Setup(float* sampleRate)
{
    SetupEngine(sampleRate, mBrisantKernel);
    return true;
}

bool BrisantProcessor::SetState(const void* data, uint64_t size)
{
    // Both blocks must have this table's lengths: a state of another
    // layout (the tine piano's 972 bytes) would land on other parameters.
    if (!data || size != kLayout.StateBytes())
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t hostBytes = 4 * kLayout.hostCount;
    // The size test above keeps both reads inside the data. With 424 host bytes the second length
    // stands at byte 452, and its 628 bytes from 456 end exactly at 1084.
    if (WordAt(bytes + 20) != hostBytes || WordAt(bytes + 28 + hostBytes) != 4 * kLayout.internalCount)
        return false;
    return EnginePianoProcessor::SetState(data, size);
}

// Hands out each report once. The list stays owned by the processor and the next message
// overwrites it. Either pointer may be null, and the report still counts as collected.
bool BrisantProcessor::GetOutputParameters(ParameterPacket** list, int32_t* count)
{
    if (!mValuesPending)
        return false;
    if (list)
        *list = mOutputPackets;
    if (count)
        *count = 2;
    mValuesPending = false;
    return true;
}

bool BrisantProcessor::ReceiveKernelMessage(const uint8_t* message)
{
    // Only the low half is the code; 0x00100001 is code 1 with 16 in the high half.
    const uint32_t code = WordAt(message) & 0xFFFF;
    if (code == 0) {
        ++mNoteNotices;
        return false;
    }
    if (code != 1)
        throw std::out_of_range("code de message inconnu");
    float x, y;
    // A code 1 message must be at least 16 bytes long, with x at byte 8 and y at byte 12. If a
    // second one arrives before the host asks, the newer position replaces the older.
    std::memcpy(&x, message + 8, 4);
    std::memcpy(&y, message + 12, 4);
    mOutputPackets[0] = {kVocalXId, 0, x};
    mOutputPackets[1] = {kVocalYId, 0, y};
    mValuesPending = true;
    return true;
}

IProcessor* BrisantProcessorFactory::CreateProcessor()
{
    return new BrisantProcessor();
}

} // namespace Norvane::Reed

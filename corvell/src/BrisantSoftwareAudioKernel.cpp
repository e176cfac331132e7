#include "BrisantSoftwareAudioKernel.h"

#include "AudioEngineLibrary.h"
#include "AudioThreadIOCommunicator.h"
#include "EngineBlobs.h"
#include "WrapperlibV1Processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane {
namespace {

// Engine parameters of kernel parameters 0 to 15.
constexpr int32_t kDirectEngineIndex[16] = {8, 14, 15, 29, 28, 10, 30, 33, 9, 11, 23, 24, 25, 27, 34, 35};
// What a preset change re-sends, in this order.
constexpr int32_t kRefreshed[15] = {29, 28, 10, 30, 33, 9, 23, 24, 25, 27, 18, 20, 21, 19, 17};
float AsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

} // namespace

BrisantProgram::BrisantProgram(Corvell::FxProcessor* chain) : mChain(chain)
{
    for (SignalItem* item : {&mLeft, &mRight}) {
        item->nextFree = -1;
        item->ownIndex = -1;
        item->flags = SignalItem::kShapeAudio << 16;
        item->base = 0.5f;
    }
}

void BrisantProgram::DeclareProgramModules()
{
    if (!globals || !globals->kernel)
        return;
    KernelBase& kernel = *globals->kernel;
    uint8_t* bank = globals->image.CurrentProgramBlock();
    for (uint32_t slot : kDeclaredSlotOrder) {
        if (uint8_t* block = kernel.ModuleBlock(1, slot))
            kernel.RestoreBlockHeader(block, 1, slot, 0);
        if (bank && bank != globals->moduleTable.programArea)
            kernel.RestoreBlockHeader(bank + kProgramSlotOffsets[slot], 1, slot, 0);
    }
}

int32_t BrisantProgram::Start()
{
    DeclareProgramModules();
    return Program::Start();
}

void BrisantProgram::GetInputBuffers(float** left, float** right)
{
    *left = mLeft.data;
    *right = mRight.data;
}

void BrisantProgram::GetOutputBuffers(float** left, float** right)
{
    *left = mLeft.data;
    *right = mRight.data;
}

int32_t BrisantProgram::ProcessStage(uint32_t stage, const float* const* signals)
{
    if (stage == 0)
        return Program::Process(0);
    if (stage == 1 && signals && signals[0] && signals[1]) {
        std::memcpy(mLeft.data, signals[0], sizeof(mLeft.data));
        std::memcpy(mRight.data, signals[1], sizeof(mRight.data));
    }
    return 0;
}

BrisantSoftwareAudioKernel::BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                                                       AudioEngineInstance* engine)
    : EnginePianoKernel(communicator, engine, Corvell::kEnginePresets, Corvell::kEnginePresetCount, 4.0f)
{
}

BrisantSoftwareAudioKernel::~BrisantSoftwareAudioKernel()
{
    Shutdown();
}

int32_t BrisantSoftwareAudioKernel::Initialise()
{
    LoadEnginePreset(Corvell::kDefaultEnginePreset);
    for (int32_t i = 0; i < kEngineParameters; ++i) {
        float value = 0.0f;
        if (mEngine)
            mEngine->GetParameter(i, &value);
        mEngineCache[i] = value;
    }
    const int32_t result = SoftwareAudioKernel::Initialise();
    mTineProgram.DeclareProgramModules();
    return result;
}

float* BrisantSoftwareAudioKernel::OutputBlock(uint32_t channel)
{
    if (channel > 1)
        return nullptr;
    if (!ProgramActive(0)) {
        // Cleared again each time, so a reader that wrote into it last time
        // still gets silence.
        std::memset(mSilentBlock, 0, sizeof(mSilentBlock));
        return mSilentBlock;
    }
    float* left;
    float* right;
    mTineProgram.GetOutputBuffers(&left, &right);
    return channel == 0 ? left : right;
}

void BrisantSoftwareAudioKernel::SetSampleRate(float rate)
{
    if (rate == Globals().sampleRate)
        return;
    SetEngineParameter(43, rate);
    mChain.SetSampleRate(rate);
    KernelBase::SetSampleRate(rate);
}

void BrisantSoftwareAudioKernel::SetEngineParameter(int32_t index, float value)
{
    if (index < 0 || index >= kEngineParameters)
        return;
    if (mEngine)
        mEngine->SetParameter(index, value);
    mEngineCache[index] = value;
}

void BrisantSoftwareAudioKernel::RefreshEngineParameters()
{
    if (!mEngine)
        return;
    for (int32_t index : kRefreshed)
        mEngine->SetParameter(index, mEngineCache[index]);
}

int32_t BrisantSoftwareAudioKernel::KernelParameter(uint32_t id, uint32_t word)
{
    const float value = AsFloat(word);
    if (id <= 15) {
        SetEngineParameter(kDirectEngineIndex[id], value);
        return 0;
    }
    switch (id) {
    case 16:
        SetEngineParameter(0, value);
        return 0;
    case 17:
        SetEngineParameter(7, value);
        return 0;
    case 18:
        if (mEngine)
            mEngine->Control();
        RefreshEngineParameters();
        return 0;
    case 19:
        SetEngineParameter(41, value);
        return 0;
    case 20:
        SetEngineParameter(17, word != 0 ? 1.0f : 0.0f);
        return 0;
    case 21:
    case 22:
    case 23:
    case 24:
        SetEngineParameter(static_cast<int32_t>(id) - 3, value);
        return 0;
    case 63:
        return -1;
    case 65:
        LoadEnginePreset(static_cast<int32_t>(word));
        RefreshEngineParameters();
        return 0;
    case 93:
        mChannelFilter = static_cast<int32_t>(word);
        return 0;
    case 94:
        mRenderOff = word != 0;
        return 0;
    case 95:
        PackedNote(word);
        return 0;
    case 96:
        SetCurveCount(word);
        return 0;
    default:
        break;
    }
    if (id >= 25 && id <= 62) {
        const bool integer = id == 32 || id == 38 || id == 44 || id == 51 || id == 55 || id == 62;
        return mChain.SetParameter(id, integer ? static_cast<float>(word) : value) ? 1 : 0;
    }
    if (id == 64 || (id >= 66 && id <= 92)) {
        mChain.SetSetting(id, word);
        return 0;
    }
    if (id >= 97 && id <= 101) {
        SetCurveY(static_cast<int>(id) - 97, value);
        return 0;
    }
    if (id >= 102 && id <= 104) {
        SetCurveX(static_cast<int>(id) - 101, value);
        return 0;
    }
    return -1;
}

void BrisantSoftwareAudioKernel::ProcessEffects(const float* engineLeft, const float* engineRight, float* outLeft,
                                                float* outRight, bool realtime) noexcept
{
    if (Globals().tempo > 0.0f)
        mChain.Context().tempo = Globals().tempo;
    mChain.Process(engineLeft, engineRight, outLeft, outRight, realtime);
}

} // namespace Norvane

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
// Global module slots of the kernel, and the program's module slots.
constexpr uint32_t kGlobalSlots[5] = {20, 22, 21, 23, 19};
constexpr uint32_t kProgramSlots[14] = {7, 8, 9, 12, 13, 6, 17, 11, 4, 14, 15, 18, 2, 16};

float AsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

float Unit(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

BrisantSoftwareAudioKernel::BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                                                       AudioEngineInstance* engine)
    : mCommunicator(communicator), mEngine(engine)
{
    if (mCommunicator)
        mCommunicator->kernel = this;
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
    // The program's module parameter blocks that the mappers write.
    for (uint32_t slot : kProgramSlots)
        if (uint8_t* block = ModuleBlock(1, slot))
            RestoreBlockHeader(block, 1, slot, 0);
    return result;
}

int32_t BrisantSoftwareAudioKernel::SetUpGlobalModules()
{
    for (uint32_t slot : kGlobalSlots)
        if (uint8_t* block = ModuleBlock(0, slot))
            RestoreBlockHeader(block, 0, slot, 0);
    return 0;
}

int32_t BrisantSoftwareAudioKernel::AcceptMessage(uint32_t word)
{
    if (ProgramActive(0))
        return 0;
    const uint32_t code = word & 0x7F;
    if (code == 15 || code == 16)
        return -1;
    if (code == 83 && ((word >> 8) & 0xFF) == 0)
        return -1;
    return 0;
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

void BrisantSoftwareAudioKernel::LoadEnginePreset(int32_t index)
{
    if (index < 0 || index >= Corvell::kEnginePresetCount || !mEngine)
        return;
    const Corvell::EngineData& blob = Corvell::kEnginePresets[index];
    mEngine->LoadPreset(blob.bytes, static_cast<int32_t>(blob.size), 0);
}

float BrisantSoftwareAudioKernel::CurveVelocity(float v) const
{
    v = Unit(v);
    const int32_t count = std::clamp(mCurveCount, 0, kCurvePoints);
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (v <= mCurveX[i + 1]) {
            const float width = mCurveX[i + 1] - mCurveX[i];
            // A segment of no width (or reversed) answers its upper point.
            if (!(width > 0.0f))
                return Unit(mCurveY[i + 1]);
            return Unit(mCurveY[i] + (mCurveY[i + 1] - mCurveY[i]) / width * (v - mCurveX[i]));
        }
    }
    return v;
}

void BrisantSoftwareAudioKernel::NoteToEngine(bool noteOn, int32_t note, float velocity)
{
    const float v = CurveVelocity(velocity);
    if (!mEngine)
        return;
    if (noteOn && v != 0.0f)
        mEngine->NoteOn(note & 0x7F, v);
    else
        mEngine->NoteOff(note & 0x7F, v);
}

void BrisantSoftwareAudioKernel::MidiEvent(const KernelMidiPacket& packet)
{
    const uint32_t status = packet.status;
    if (mChannelFilter != 0 && static_cast<int32_t>(status & 0xF) != mChannelFilter - 1)
        return;
    const uint32_t kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90)
        return;
    NoteToEngine(kind == 0x90, packet.data1, packet.data2 * kVelocityScale);
    if (mCommunicator) {
        const uint32_t words[3] = {12u << 16, 1u,
                                   (status & 0xF0u) << 8 | uint32_t(packet.data1) << 16 | uint32_t(packet.data2) << 24};
        std::memcpy(mCommunicator->buffer, words, sizeof(words));
        mCommunicator->length = 12;
        mCommunicator->ForwardToProcessor();
    }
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
    case 95: {
        const uint32_t status = (word >> 8) & 0xFF;
        NoteToEngine(status == 0x90, static_cast<int32_t>((word >> 16) & 0x7F),
                     static_cast<float>((word >> 24) & 0xFF) * kVelocityScale);
        return 0;
    }
    case 96:
        mCurveCount = std::clamp(static_cast<int32_t>(word), 0, kCurvePoints);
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
        mCurveY[id - 97] = std::isfinite(value) ? value : 0.0f;
        return 0;
    }
    if (id >= 102 && id <= 104) {
        mCurveX[id - 101] = std::isfinite(value) ? value : 0.0f;
        return 0;
    }
    return -1;
}

int32_t BrisantSoftwareAudioKernel::ProcessBlock(KernelBlockRecord* record, bool realtime)
{
    if (!record)
        return SoftwareAudioKernel::ProcessBlock(nullptr, realtime);
    // The settings of the block come before its notes: a note that arrives
    // with a preset is played with that preset, not with the one before.
    const int32_t result = ProcessMessages();
    ProcessMidiPackets(record->packets, record->packetCount);
    if (mRenderOff)
        return result;
    alignas(16) float engineLeft[kKernelBlockFrames] = {};
    alignas(16) float engineRight[kKernelBlockFrames] = {};
    if (mEngine) {
        float* channels[2] = {engineLeft, engineRight};
        mEngine->Render(channels, kKernelBlockFrames, realtime);
    }
    alignas(16) float left[kKernelBlockFrames] = {};
    alignas(16) float right[kKernelBlockFrames] = {};
    if (Globals().tempo > 0.0f)
        mChain.Context().tempo = Globals().tempo;
    mChain.Process(engineLeft, engineRight, left, right, realtime);
    float* out[2] = {record->outputCount > 0 && record->outputs ? record->outputs[0] : nullptr,
                     record->outputCount > 1 && record->outputs ? record->outputs[1] : nullptr};
    for (int32_t i = 0; i < kKernelBlockFrames; ++i) {
        if (out[0])
            out[0][i] = left[i] * 4.0f;
        if (out[1])
            out[1][i] = right[i] * 4.0f;
    }
    return result;
}

} // namespace Norvane

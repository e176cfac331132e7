/*
 * Runs the audio engine inside the kernel's block cycle and passes its sound through the effects.
 * A block handles messages, then MIDI, then renders the engine, applies the effects and writes the
 * output with gain. Notes from packets and from packed words meet in NoteToEngine, which applies
 * the velocity curve. RenderEngine counts quiet frames, which Resting reads to tell whether the
 * block can be skipped; SkipBlock keeps the engine and effects moving without output.
 */
#include "EnginePianoKernel.h"

#include "AudioEngineLibrary.h"
#include "AudioThreadIOCommunicator.h"
#include "SilentStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane {
namespace {

// Global module slots of the kernel, and the program's module slots.
constexpr uint32_t kGlobalSlots[5] = {20, 22, 21, 23, 19};
constexpr uint32_t kProgramSlots[14] = {7, 8, 9, 12, 13, 6, 17, 11, 4, 14, 15, 18, 2, 16};

// Limits a value to 0 to 1. The negated test also catches NaN, which fails every comparison and so
// becomes 0.
float Unit(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

EnginePianoKernel::EnginePianoKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                                     AudioEngineInstance* engine, const EngineData* presets, int32_t presetCount,
                                     float outputGain)
    : mCommunicator(communicator), mEngine(engine), mPresets(presets), mPresetCount(presetCount),
      mOutputGain(outputGain)
{
    // Gives the communicator its way back to this kernel, which its Send needs to reach the
    // message ring.
    if (mCommunicator)
        mCommunicator->kernel = this;
}

void EnginePianoKernel::RestoreProgramBlockHeaders()
{
    for (uint32_t slot : kProgramSlots)
        if (uint8_t* block = ModuleBlock(1, slot))
            RestoreBlockHeader(block, 1, slot, 0);
}

int32_t EnginePianoKernel::SetUpGlobalModules()
{
    for (uint32_t slot : kGlobalSlots)
        if (uint8_t* block = ModuleBlock(0, slot))
            RestoreBlockHeader(block, 0, slot, 0);
    return 0;
}

// While program 0 is inactive, answers -1 for codes 15 and 16, and for code 83 when its second
// byte is zero. So 0x0053 is refused and 0x0153 is accepted. Once the program is active nothing is
// refused here.
int32_t EnginePianoKernel::AcceptMessage(uint32_t word)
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

void EnginePianoKernel::LoadEnginePreset(int32_t index, int32_t flag)
{
    if (index < 0 || index >= mPresetCount || !mEngine)
        return;
    const EngineData& blob = mPresets[index];
    mEngine->LoadPreset(blob.bytes, static_cast<int32_t>(blob.size), flag);
}

// Interpolates linearly between curve points, whose x values should rise. With points (0, 0),
// (0.5, 0.8) and (1, 1), an input of 0.25 gives 0.8 / 0.5 * 0.25 = 0.4. An input below the first x
// extends the first segment, limited to 0 to 1. With fewer than two points, or beyond the last x,
// the limited input comes back unchanged.
float EnginePianoKernel::CurveVelocity(float v) const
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

void EnginePianoKernel::SetCurveCount(uint32_t word)
{
    // The word is read as signed, so 0xFFFFFFFF counts as -1 and gives an empty curve.
    mCurveCount = std::clamp(static_cast<int32_t>(word), 0, kCurvePoints);
}

void EnginePianoKernel::SetCurveY(int index, float value)
{
    // Infinity and NaN are stored as 0 to keep them out of the interpolation.
    if (index >= 0 && index < kCurvePoints)
        mCurveY[index] = std::isfinite(value) ? value : 0.0f;
}

void EnginePianoKernel::SetCurveX(int index, float value)
{
    if (index >= 0 && index < kCurvePoints)
        mCurveX[index] = std::isfinite(value) ? value : 0.0f;
}

void EnginePianoKernel::NoteToEngine(bool noteOn, int32_t note, float velocity)
{
    const float v = CurveVelocity(velocity);
    if (!mEngine)
        return;
    // The test uses the velocity after the curve, so a note on that the curve maps to zero is sent
    // as a note off.
    if (noteOn && v != 0.0f)
        mEngine->NoteOn(note & 0x7F, v);
    else
        mEngine->NoteOff(note & 0x7F, v);
}

// Reads status, note and velocity from the second, third and top bytes: 0x643C9000 is note on,
// note 60, velocity 100 before scaling. A status other than exactly 0x90 is taken as a note off.
void EnginePianoKernel::PackedNote(uint32_t word)
{
    const uint32_t status = (word >> 8) & 0xFF;
    NoteToEngine(status == 0x90, static_cast<int32_t>((word >> 16) & 0x7F),
                 static_cast<float>((word >> 24) & 0xFF) * kVelocityScale);
}

void EnginePianoKernel::MidiEvent(const KernelMidiPacket& packet)
{
    const uint32_t status = packet.status;
    // Filter 0 lets all channels through; otherwise filter 1 matches channel nibble 0, filter 2
    // nibble 1, and so on.
    if (mChannelFilter != 0 && static_cast<int32_t>(status & 0xF) != mChannelFilter - 1)
        return;
    const uint32_t kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90)
        return;
    NoteToEngine(kind == 0x90, packet.data1, packet.data2 * kVelocityScale);
    if (mCommunicator) {
        // The third word has the layout PackedNote reads, with the channel removed and the
        // velocity as it arrived, before the curve. Writing it replaces whatever message the
        // shared buffer held.
        const uint32_t words[3] = {12u << 16, 1u,
                                   (status & 0xF0u) << 8 | uint32_t(packet.data1) << 16 | uint32_t(packet.data2) << 24};
        std::memcpy(mCommunicator->buffer, words, sizeof(words));
        mCommunicator->length = 12;
        mCommunicator->ForwardToProcessor();
    }
}

// The caller must pass zeroed buffers, because without an engine nothing is written and they are
// still tested for silence. Silent blocks add up to a ceiling of kEngineQuietFrames, and one block
// with sound sets the count back to 0.
void EnginePianoKernel::RenderEngine(float* left, float* right, bool realtime)
{
    if (mEngine) {
        float* channels[2] = {left, right};
        mEngine->Render(channels, kKernelBlockFrames, realtime);
    }
    const bool quiet = dsp::BlockIsSilent(left, kKernelBlockFrames) && dsp::BlockIsSilent(right, kKernelBlockFrames);
    mEngineQuietFrames = quiet ? std::min(mEngineQuietFrames + kKernelBlockFrames, kEngineQuietFrames) : 0;
}

int32_t EnginePianoKernel::ProcessBlock(KernelBlockRecord* record, bool realtime)
{
    if (!record)
        return SoftwareAudioKernel::ProcessBlock(nullptr, realtime);
    // The settings of the block come before its notes: a note that arrives
    // with a preset is played with that preset, not with the one before.
    const int32_t result = ProcessMessages();
    // A note may start the engine from silence.
    if (record->packetCount > 0)
        mEngineQuietFrames = 0;
    ProcessMidiPackets(record->packets, record->packetCount);
    // Messages and notes have been handled by now, but the output buffers are left unwritten.
    if (mRenderOff)
        return result;
    alignas(16) float engineLeft[kKernelBlockFrames] = {};
    alignas(16) float engineRight[kKernelBlockFrames] = {};
    RenderEngine(engineLeft, engineRight, realtime);
    alignas(16) float left[kKernelBlockFrames] = {};
    alignas(16) float right[kKernelBlockFrames] = {};
    ProcessEffects(engineLeft, engineRight, left, right, realtime);
    float* out[2] = {record->outputCount > 0 && record->outputs ? record->outputs[0] : nullptr,
                     record->outputCount > 1 && record->outputs ? record->outputs[1] : nullptr};
    for (int32_t i = 0; i < kKernelBlockFrames; ++i) {
        if (out[0])
            out[0][i] = left[i] * mOutputGain;
        if (out[1])
            out[1][i] = right[i] * mOutputGain;
    }
    return result;
}

bool EnginePianoKernel::Resting()
{
    // A waiting message may change a setting, and a setting may wake a stage.
    if (MessageRing().Used() > 0)
        return false;
    if (mRenderOff)
        return true;
    // One silent block is not enough: the engine must have been quiet for the whole span, and the
    // effects must be at rest as well.
    return mEngineQuietFrames >= kEngineQuietFrames && EffectsResting();
}

// Handles no messages or MIDI and writes no output. The engine is still rendered, so its quiet
// count stays current.
void EnginePianoKernel::SkipBlock(bool realtime)
{
    if (mRenderOff)
        return;
    alignas(16) float engineLeft[kKernelBlockFrames] = {};
    alignas(16) float engineRight[kKernelBlockFrames] = {};
    RenderEngine(engineLeft, engineRight, realtime);
    SkipEffects(engineLeft, engineRight, realtime);
}

// Runs the effects in full and discards the result, so that their state advances as in a played
// block.
void EnginePianoKernel::SkipEffects(const float* engineLeft, const float* engineRight, bool realtime) noexcept
{
    alignas(16) float left[kKernelBlockFrames];
    alignas(16) float right[kKernelBlockFrames];
    ProcessEffects(engineLeft, engineRight, left, right, realtime);
}

} // namespace Norvane

/*
 * Routes kernel parameters to the engine, the effect chain or the kernel's own state, and passes
 * engine blocks through the equaliser and then the chain. SetEngineParameter keeps a copy of what
 * it sends, and RefreshEngineParameters sends part of that copy again after a preset load. The
 * equaliser reads its gains straight from a program block, so Initialise must attach that block
 * before the bands can settle or filter. On silence, SkipEffects moves the chain on without
 * filtering, relying on a flag that the last Equalise call left behind.
 */
#include "BrisantSoftwareAudioKernel.h"

#include "SilentStage.h"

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
// True when every sample is +0 (all bits clear).
bool ZeroBits(const float* x, int32_t frames)
{
    // Or-ing the raw bits is stricter than comparing with 0.0f: -0.0f has its sign bit set
    // (0x80000000), so a block holding one is not counted as zeros.
    uint32_t bits = 0;
    for (int32_t i = 0; i < frames; ++i) {
        uint32_t w;
        std::memcpy(&w, x + i, sizeof(w));
        bits |= w;
    }
    return bits == 0;
}

float AsFloat(uint32_t word)
{
    // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0f.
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
        // The current bank's block gets the same headers at its own slot offsets. With no bank, or
        // when it is the working area itself, this second write is left out.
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
        // The size is that of the item's own array, so each signal must hold at least that many
        // samples.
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
    // Shut down here, while the program and the chain, both members of this class, still exist;
    // they are destroyed before the base destructor runs.
    Shutdown();
}

int32_t BrisantSoftwareAudioKernel::Initialise()
{
    // The preset goes in before the loop reads the engine, so the cache starts from the preset's
    // values. Without an engine each entry is 0.
    LoadEnginePreset(Corvell::kDefaultEnginePreset);
    for (int32_t i = 0; i < kEngineParameters; ++i) {
        float value = 0.0f;
        if (mEngine)
            mEngine->GetParameter(i, &value);
        mEngineCache[i] = value;
    }
    const int32_t result = SoftwareAudioKernel::Initialise();
    mTineProgram.DeclareProgramModules();
    // Attaches the equaliser to slot 17's block; SettleEqualiser reads its gains from there and so
    // has to follow.
    mEqualiser.Initialise(ModuleBlock(1, kEqualiserSlot), 0, &Globals());
    SettleEqualiser();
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
    // Setting the same rate again must not disturb the sound: the steps below put the bands on
    // their targets at once and make the chain's level jump to its own.
    if (rate == Globals().sampleRate)
        return;
    SetEngineParameter(43, rate);
    mChain.SetSampleRate(rate);
    KernelBase::SetSampleRate(rate);
    // The equaliser takes the rate from the globals, so this follows the base class's rate change.
    // The bands are then computed anew for it.
    mEqualiser.SetSampleRate(&Globals());
    SettleEqualiser();
}

void BrisantSoftwareAudioKernel::SettleEqualiser()
{
    mEqualiserHoldsZeros = false;
    for (int b = 0; b < Reed::Equaliser::kBands; ++b) {
        Reed::EqualiserBand& band = mEqualiser.bands[b];
        // Current and target values are set alike, which leaves nothing to glide. Frequency and
        // bandwidth are clamped, the gain is taken as stored: band 0 reads float 4 of the block,
        // band 3 reads float 7.
        band.frequency = band.targetFrequency = std::clamp(Reed::Equaliser::kFrequencies[b], 10.0f, 20000.0f);
        band.bandwidth = band.targetBandwidth = std::clamp(mEqualiser.bandwidths[b], 0.1f, 15.0f);
        band.amplitude = band.targetAmplitude =
            Reed::BlockFloat(mEqualiser.block, 4 + static_cast<uint32_t>(b));
        band.Compute();
    }
}

void BrisantSoftwareAudioKernel::Equalise(const float* inL, const float* inR, float* outL, float* outR) noexcept
{
    // A flat band's section cancels only up to float rounding, which its
    // poles near the unit circle lift to some -75 dB: the flat equaliser
    // is left out, so flat settings keep the engine's sound bit for bit.
    bool flat = true;
    // The stored gain and the band's current amplitude must both be exactly 1. A gain just put
    // back to 1 therefore keeps the filter running until the amplitude has arrived.
    for (int b = 0; b < Reed::Equaliser::kBands && flat; ++b)
        flat = Reed::BlockFloat(mEqualiser.block, 4 + static_cast<uint32_t>(b)) == 1.0f &&
               mEqualiser.bands[b].amplitude == 1.0f;
    mEqualiserPasses = flat;
    // Only the last two samples of a block end up in the memories, so only these two are tested.
    mEqualiserHoldsZeros = flat && ZeroBits(inL + kKernelBlockFrames - 2, 2) && ZeroBits(inR + kKernelBlockFrames - 2, 2);
    if (flat) {
        std::memcpy(outL, inL, sizeof(float) * kKernelBlockFrames);
        std::memcpy(outR, inR, sizeof(float) * kKernelBlockFrames);
        // Every section's memories hold what a flat section that ran on
        // this block would hold (its output equal to its input), so a band
        // that moves away from flat starts without a click.
        const float* in[2] = {inL, inR};
        for (Reed::EqualiserBand& band : mEqualiser.bands) {
            for (int ch = 0; ch < 2; ++ch) {
                float* h = band.history[ch];
                h[0] = h[2] = in[ch][kKernelBlockFrames - 1];
                h[1] = h[3] = in[ch][kKernelBlockFrames - 2];
            }
        }
        return;
    }
    mEqualiser.Process(inL, inR, outL, outR);
    // A value beyond the float range (handed on for the chain to silence)
    // would stay in the sections' memories for good: they start again.
    for (Reed::EqualiserBand& band : mEqualiser.bands) {
        for (auto& h : band.history) {
            // One bad value clears all four memories of that band and channel; the other channel
            // and the other bands keep theirs.
            if (!(std::isfinite(h[0]) && std::isfinite(h[1]) && std::isfinite(h[2]) && std::isfinite(h[3])))
                h[0] = h[1] = h[2] = h[3] = 0.0f;
        }
    }
}

// Tells whether equaliser and chain have nothing left to sound. The negated comparison makes a NaN
// in a band's memories count as not resting.
bool BrisantSoftwareAudioKernel::EffectsResting() noexcept
{
    // A band that filters keeps its memories on silence: they must be empty.
    if (!mEqualiserPasses)
        for (const Reed::EqualiserBand& band : mEqualiser.bands)
            for (const auto& h : band.history)
                for (float v : h)
                    if (!(std::fabs(v) <= dsp::kSilenceFloor))
                        return false;
    return mChain.AtRest();
}

void BrisantSoftwareAudioKernel::SkipEffects(const float* engineLeft, const float* engineRight, bool realtime) noexcept
{
    // The flag vouches for the amplitudes and memories as the last block left them. The gains may
    // have been rewritten since, so they are read again below.
    bool flat = mEqualiserHoldsZeros && ZeroBits(engineLeft, kKernelBlockFrames) &&
                ZeroBits(engineRight, kKernelBlockFrames);
    for (int b = 0; b < Reed::Equaliser::kBands && flat; ++b)
        flat = Reed::BlockFloat(mEqualiser.block, 4 + static_cast<uint32_t>(b)) == 1.0f;
    if (!flat) {
        EnginePianoKernel::SkipEffects(engineLeft, engineRight, realtime);
        return;
    }
    // Set before the chain moves on, because its effects advance by this tempo. A tempo of zero or
    // less leaves the previous one in use.
    if (Globals().tempo > 0.0f)
        mChain.Context().tempo = Globals().tempo;
    // The chain refuses when a stage still has to run. The block then goes through Process whole,
    // for its effect on the chain's state alone, and the output is dropped.
    if (mChain.SkipZeros(realtime))
        return;
    alignas(16) float left[kKernelBlockFrames];
    alignas(16) float right[kKernelBlockFrames];
    mChain.Process(engineLeft, engineRight, left, right, realtime);
}

void BrisantSoftwareAudioKernel::SetEngineParameter(int32_t index, float value)
{
    if (index < 0 || index >= kEngineParameters)
        return;
    if (mEngine)
        mEngine->SetParameter(index, value);
    // Cached even without an engine; an index out of range changes neither.
    mEngineCache[index] = value;
}

void BrisantSoftwareAudioKernel::RefreshEngineParameters()
{
    if (!mEngine)
        return;
    // Sends the cached values over whatever the engine now holds. Parameters not in the list, such
    // as 8, are left alone.
    for (int32_t index : kRefreshed)
        mEngine->SetParameter(index, mEngineCache[index]);
}

// The id decides how the 32-bit word is read, as a float's bits or as an integer. The result is 0
// for a parameter handled here, 1 for one the chain accepted and -1 for an id not taken.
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
        // Tested as a word, so any set bit switches it on, and the engine receives exactly 0 or 1.
        SetEngineParameter(17, word != 0 ? 1.0f : 0.0f);
        return 0;
    case 21:
    case 22:
    case 23:
    case 24:
        // Ids 21 to 24 become engine parameters 18 to 21.
        SetEngineParameter(static_cast<int32_t>(id) - 3, value);
        return 0;
    case 63:
        return -1;
    case 65:
        LoadEnginePreset(static_cast<int32_t>(word));
        // Has to follow the load, so that the cached settings win over the preset's.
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
        // These ids carry whole numbers, converted by value: word 2 becomes 2.0f. Read as float
        // bits it would be a tiny denormal, close to zero.
        const bool integer = id == 32 || id == 38 || id == 44 || id == 51 || id == 55 || id == 62;
        return mChain.SetParameter(id, integer ? static_cast<float>(word) : value) ? 1 : 0;
    }
    if (id == 64 || (id >= 66 && id <= 92)) {
        mChain.SetSetting(id, word);
        return 0;
    }
    if (id >= 97 && id <= 101) {
        // Ids 97 to 101 set the Y of points 0 to 4.
        SetCurveY(static_cast<int>(id) - 97, value);
        return 0;
    }
    if (id >= 102 && id <= 104) {
        // Ids 102 to 104 set the X of points 1 to 3; points 0 and 4 have no id for theirs.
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
    static_assert(kKernelBlockFrames == Reed::kRackFrames);
    alignas(16) float left[kKernelBlockFrames];
    alignas(16) float right[kKernelBlockFrames];
    // The equaliser writes to local buffers, leaving the engine's blocks unchanged, and the chain
    // reads from those.
    Equalise(engineLeft, engineRight, left, right);
    mChain.Process(left, right, outLeft, outRight, realtime);
}

} // namespace Norvane

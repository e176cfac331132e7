/*
 * Connects the shared piano kernel to the modelled engine and the effect rack. KernelParameter
 * sorts numbered messages to the engine, the rack, the velocity-independent curve setters or the
 * kernel's own switches, and ProcessEffects passes the engine's sound through the rack. Rack
 * modules also answer slot lookups and rate updates, ahead of the base program. BindRack needs the
 * kernel's globals and gives the rack its link to the host.
 */
#include "BrisantSoftwareAudioKernel.h"

#include "AudioEngineLibrary.h"
#include "AudioThreadIOCommunicator.h"
#include "EngineBlobs.h"

#include <cmath>
#include <cstring>

namespace Norvane::Reed {
namespace {

// Reinterprets the bits and converts nothing: 0x3F800000 becomes 1.0, while the integer 1 becomes
// a tiny denormal.
float AsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// The insert type whose wet target kernel parameters 24 to 31 set.
constexpr int32_t kWetTypes[8] = {EffectRack::kChorus,     EffectRack::kFlanger,    EffectRack::kPhaser,
                                  EffectRack::kCompressor, EffectRack::kOverdrive,  EffectRack::kDelay,
                                  EffectRack::kPitchChorus, EffectRack::kVocalFilter};

// A level the rack smooths towards: a word that is not a finite float is 0,
// so it can never turn the output into NaN.
float Level(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

BrisantSoftwareAudioKernel::BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                                                       AudioEngineInstance* engine, Brisant::AmpHead* ampHead)
    : EnginePianoKernel(communicator, engine, kEnginePresets, kEnginePresetCount, 1.0f), mRack(ampHead),
      mHostLink(communicator)
{
}

BrisantSoftwareAudioKernel::~BrisantSoftwareAudioKernel()
{
    // The rack's lines go back to the kernel's delay memory first.
    mRack.Release();
    Shutdown();
}

int32_t BrisantSoftwareAudioKernel::Initialise()
{
    LoadEnginePreset(kDefaultEnginePreset, 0);
    SetEngineParameter(13, 1.0f);
    const int32_t result = SoftwareAudioKernel::Initialise();
    // The headers are put back after the base initialisation whether or not it succeeded; the
    // caller gets the base result.
    RestoreProgramBlockHeaders();
    return result;
}

bool BrisantSoftwareAudioKernel::BindRack(KernelGlobals* globals)
{
    return mRack.Bind(globals, &mHostLink);
}

void BrisantSoftwareAudioKernel::SetSampleRate(float rate)
{
    // A repeated rate costs nothing. The comparison uses the rate in the globals, so the new one
    // must not be stored there before this call.
    if (rate == Globals().sampleRate)
        return;
    SetEngineParameter(33, rate);
    mRack.SetAmpSampleRate(rate);
    KernelBase::SetSampleRate(rate);
}

void* BrisantProgram::GetModuleAtSlot(uint32_t slot)
{
    // The rack answers first, and slots it does not serve fall through to the base program.
    if (KernelModule* module = mRack.ModuleAtSlot(slot))
        return module;
    return Program::GetModuleAtSlot(slot);
}

void BrisantSoftwareAudioKernel::ModuleSampleRateHook(uint32_t slot, void* module)
{
    // The pointer is compared as well as the slot, so the rack updates only its own instance and
    // ignores null.
    if (module && module == mRack.ModuleAtSlot(slot))
        mRack.SlotSampleRate(slot);
}

void BrisantSoftwareAudioKernel::SetEngineParameter(int32_t index, float value)
{
    // Without an engine the value is dropped, yet KernelParameter still returns 0 for it.
    if (mEngine)
        mEngine->SetParameter(index, value);
}

// The id decides whether the word is read as a float or as an integer. Ids 0 to 61 return 0 and
// higher ones return -1.
int32_t BrisantSoftwareAudioKernel::KernelParameter(uint32_t id, uint32_t word)
{
    const float value = AsFloat(word);
    if (id <= 16) {
        SetEngineParameter(kDirectEngineIndex[id], value);
        return 0;
    }
    if (id >= 20 && id <= 23) {
        // Ids 20 to 23 become engine parameters 15 to 18.
        SetEngineParameter(static_cast<int32_t>(id) - 5, value);
        return 0;
    }
    if (id >= 24 && id <= 31) {
        // Id 26, for example, takes entry 2 and sets the phaser's wet target. The range test above
        // keeps the index within the eight entries.
        mRack.SetWetTarget(kWetTypes[id - 24], Level(value));
        return 0;
    }
    if (id >= 35 && id <= 44) {
        // The amp head's controls; 41, the cabinet choice, also selects the
        // response value x 15 on both convolvers.
        mRack.SetAmpControl(static_cast<int>(id), value);
        return 0;
    }
    if (id >= 45 && id <= 48) {
        // Ids 45 to 48 name insert places 0 to 3, and the word is the effect type as an integer.
        mRack.SetInsertType(static_cast<int>(id) - 45, static_cast<int32_t>(word));
        return 0;
    }
    if (id >= 54 && id <= 58) {
        SetCurveY(static_cast<int>(id) - 54, value);
        return 0;
    }
    if (id >= 59 && id <= 61) {
        // Ids 59 to 61 move curve points 1 to 3, whereas the y ids above reach 0 to 4. The x of
        // both end points cannot be set from here.
        SetCurveX(static_cast<int>(id) - 58, value);
        return 0;
    }
    switch (id) {
    case 17:
        if (mEngine)
            mEngine->Control();
        return 0;
    case 18:
        SetEngineParameter(34, value);
        return 0;
    case 19:
        // A switch: the float 1.0 and the integer 1 both switch it on.
        SetEngineParameter(14, word != 0 ? 1.0f : 0.0f);
        return 0;
    case 32:
        mRack.SetPlateMix(Level(value));
        return 0;
    case 33:
        // Decibels to a linear factor: 20 gives 10 and -6 about 0.5. Minus infinity and NaN both
        // end as 0, so the gain target stays a number.
        mRack.SetGainTarget(std::isfinite(value) ? std::pow(10.0f, value * 0.05f) : 0.0f);
        return 0;
    case 34:
        LoadEnginePreset(static_cast<int32_t>(word), 1);
        return 0;
    case 49:
        mRack.SetOutputPath(static_cast<int32_t>(word));
        return 0;
    case 50:
        mChannelFilter = static_cast<int32_t>(word);
        return 0;
    case 51:
        mRenderOff = word != 0;
        return 0;
    case 52:
        PackedNote(word);
        return 0;
    case 53:
        SetCurveCount(word);
        return 0;
    default:
        return -1;
    }
}

void BrisantSoftwareAudioKernel::ProcessEffects(const float* engineLeft, const float* engineRight, float* outLeft,
                                                float* outRight, bool) noexcept
{
    // The rack does the whole effect chain, and the final flag is ignored. Because the method is
    // noexcept, an exception leaving the rack would end the process.
    mRack.Process(engineLeft, engineRight, outLeft, outRight);
}

} // namespace Norvane::Reed

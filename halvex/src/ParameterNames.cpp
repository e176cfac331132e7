// Names of the engine's parameters, made by rule from the voice label and the
// full parameter name of the module that owns each one. The plug-in binds its
// host parameters to these names.
#include "Palmyre.h"

#include <iterator>
#include <string>

namespace Norvane::PalmyreEngine {

namespace {

// "Voice1" to "Voice10" for the instrument voices, "Voice99" for the preview.
std::string VoiceLabel(uint32_t k)
{
    // The preview voice is index 10 and would come out as "Voice11", a label that the first master
    // effect uses below; 99 keeps the two apart.
    return "Voice" + std::to_string(k == kPreviewVoice ? 99u : k + 1);
}

// Indexed by id - Id::kGlobals, so the order is that of the ids: "Copy" is entry 12 because kCopy
// is 19474 + 12. The spelling, spaces included, is part of the name that is bound.
const char* const kGlobalNames[] = {
    "MaxAddSynthSegments",
    "Compute",
    "Reset1_Slot",
    "Reset2_Slot",
    "Reset3_Slot",
    "Reset4_Slot",
    "Reset5_Slot",
    "Reset6_Slot",
    "Reset7_Slot",
    "Reset8_Slot",
    "Reset9_Slot",
    "Reset10_Slot",
    "Copy",
    "Paste",
    "Init",
    "Reset All",
    "Panic",
    "VST3_PitchBend",
    "VST3_CtrlModWheel",
    "VST3_AfterTouch",
    "VST3_CtrlExpression",
    "VST3_CtrlSustainOnOff",
    "PresetLoading",
    "Cntrl1",
    "Cntrl2",
    "Cntrl3",
    "Cntrl4",
    "Cntrl5",
    "Cntrl6",
    "Swtch1",
    "Swtch2",
    "Swtch3",
    "Swtch4",
    "Swtch5",
    "Swtch6",
    "SampleUpdate",
    "MasterTuning",
    "KeyboardRoot",
    "KeyboardBaseInt",
    "KeyboardBaseFrc",
    "MasterVolume",
    "MasterVuMeterL",
    "MasterVuMeterR",
    "PreviewVolume",
    "Preview Instrument",
    "ResamplingQuality",
    "BCResample",
    "HarmonicSampleUpdate",
    "HarmonicOutputUpdate",
    "Global Filter",
    "Global SampleStart",
    "Global VibSpeed",
    "Global VibDepth",
    "Global AuxLevel",
    "Global Attack",
    "Global Damping1",
    "Global Damping2",
    "GUILoaded",
};
// Catches a missing or extra name (58 are needed), but not two names in swapped places.
static_assert(std::size(kGlobalNames) == Id::kEngineCount - Id::kGlobals);

} // namespace

// Works down the ranges in ascending order. Each test checks only the upper end, because the
// returns before it have dealt with all lower ids; moving a test would make the subtractions wrap
// below zero.
std::string Palmyre::GetParameterFullName(uint32_t id)
{
    // Processor ids and anything beyond them get an empty name.
    if (id >= Id::kEngineCount)
        return {};
    // No start is subtracted as this range begins at 0. Id 351 gives voice 351 / 32 = 10 and
    // harmonic 351 % 32 + 1 = 32: "Voice99_Harmonic32_Points".
    if (id < Id::kTimeSynthOut)
        return VoiceLabel(id / kNumHarmonics) + "_Harmonic" + std::to_string(id % kNumHarmonics + 1) + "_Points";
    if (id < Id::kProfile)
        return "Harmonic" + std::to_string(id - Id::kTimeSynthOut + 1) + "_TimeSynthOut";
    if (id < Id::kProfileFeedback)
        return "Harmonic" + std::to_string(id - Id::kProfile + 1) + "_Profile";
    if (id < Id::kVoiceParams)
        return "Harmonic" + std::to_string(id - Id::kProfileFeedback + 1) + "_Profile_Feedback";
    if (id < Id::kVoiceFx) {
        // The quotient picks the voice, the remainder the slot within it, which that voice's own
        // module names.
        const uint32_t k = (id - Id::kVoiceParams) / Id::kVoiceParamsPerVoice;
        return VoiceLabel(k) + "_" +
               mVoiceParams[k].GetParameterFullName((id - Id::kVoiceParams) % Id::kVoiceParamsPerVoice);
    }
    if (id < Id::kAuxFx) {
        const uint32_t k = (id - Id::kVoiceFx) / Id::kInsertFxParams;
        return VoiceLabel(k) + "_" +
               mVoices[k].insertFx.GetParameterFullName((id - Id::kVoiceFx) % Id::kInsertFxParams);
    }
    if (id < Id::kMasterFx)
        return "Voice13_" + mAuxFx.GetParameterFullName(id - Id::kAuxFx);
    if (id < Id::kMixer) {
        const uint32_t m = (id - Id::kMasterFx) / Id::kInsertFxParams;
        // The two master effects continue the voice numbering as "Voice11" and "Voice12"; the
        // auxiliary effect above is "Voice13".
        return "Voice" + std::to_string(11 + m) + "_" +
               mMasterFx[m].GetParameterFullName((id - Id::kMasterFx) % Id::kInsertFxParams);
    }
    if (id < Id::kPreviewLevel) {
        // The remainder gives the channel, while the mixer gets the whole offset, kind included.
        // Id 12614 has offset 13, so channel 13 % 11 + 1 = 3 and the prefix "Voice3_". The
        // eleventh channel reads "Voice11" here, not "Voice99".
        const uint32_t e = id - Id::kMixer;
        return "Voice" + std::to_string(e % Id::kMixerChannels + 1) + "_" + mMainMixer.GetParameterFullName(e);
    }
    if (id == Id::kPreviewLevel)
        return mPreviewLevel.Name();
    if (id == Id::kPreviewPan)
        return mPreviewPan.Name();
    if (id < Id::kCurrentEditVoice) {
        // Id 13353 has offset 673: voice index 673 / 576 = 1, generator index 97 / 96 = 1 and
        // parameter 673 % 96 = 1, so the prefix is "Voice2_Function2_". The last remainder can
        // skip the voice step because 576 is a multiple of 96.
        const uint32_t f = id - Id::kGenerators;
        const uint32_t k = f / Id::kGeneratorsPerVoice;
        const uint32_t g = (f % Id::kGeneratorsPerVoice) / Id::kGeneratorParams;
        return VoiceLabel(k) + "_Function" + std::to_string(g + 1) + "_" +
               mVoices[k].generators[g].GetParameterFullName(f % Id::kGeneratorParams);
    }
    if (id == Id::kCurrentEditVoice)
        return "CurrentEditVoice";
    if (id == Id::kCurrentSynthesisEditIdx)
        return "CurrentSynthesisEditIdx";
    if (id < Id::kWavetableVoicePath)
        return VoiceLabel(id - Id::kAudioSamplePath) + "_AudioSamplePath";
    if (id < Id::kChain)
        return VoiceLabel(id - Id::kWavetableVoicePath) + "_WavetableVoicePath";
    // The chain exists once, so its names carry no prefix.
    if (id < Id::kAddSynthNbSegments)
        return mChain.GetParameterFullName(id - Id::kChain);
    if (id < Id::kAddSynthLastActivePoint)
        return VoiceLabel(id - Id::kAddSynthNbSegments) + "_AddSynthNbSegments";
    // These four single ids lie just below the point ranges and must be dealt with first, or id -
    // kAddSynthPointX would wrap.
    switch (id) {
    case Id::kAddSynthLastActivePoint:
        return "AddSynthLastActivePoint";
    case Id::kAddSynthPointsBuffer:
        return "AddSynth_PointsBuffer";
    case Id::kAddSynthAddedPoint:
        return "AddSynth_AddedPoint";
    case Id::kAddSynthRemovedPoint:
        return "AddSynth_RemovedPoint";
    default:
        break;
    }
    if (id < Id::kAddSynthPointY)
        return "AddSynth_Point" + std::to_string(id - Id::kAddSynthPointX + 1) + "_X";
    if (id < Id::kPatterns)
        return "AddSynth_Point" + std::to_string(id - Id::kAddSynthPointY + 1) + "_Y";
    if (id < Id::kGlobals) {
        // Id 19341 is 19 past the start, so p is 1 and the name begins "Pattern2_".
        const uint32_t p = (id - Id::kPatterns) / Id::kPatternParams;
        return "Pattern" + std::to_string(p + 1) + "_" +
               mChain.GetSequencer(p).GetParameterFullName((id - Id::kPatterns) % Id::kPatternParams);
    }
    // Only 19474 to 19531 get here, which makes the index 0 to 57.
    return kGlobalNames[id - Id::kGlobals];
}

} // namespace Norvane::PalmyreEngine

/*
 * Lays out one flat index space as ranges that follow each other without a gap, so that blocks per
 * voice, harmonic or pattern are reached by multiplication and taken apart again by division and
 * remainder. GetParameterFullName tests the same ranges from low to high and relies on this order.
 * The range starts are written as plain numbers, so lengthening a block means moving each later
 * start by hand as well. Some ids name a single parameter inside a block, or repeat a range start
 * under a second name.
 */
#pragma once
// Identifier layout of the engine's parameters. The identifier of a parameter
// equals its index; 0 to 19531 belong to the engine, 19532 and 19533 to the
// processor.
#include <cstdint>

namespace Norvane::PalmyreEngine {

inline constexpr uint32_t kNumVoices = 11; // ten instrument voices and the preview voice
inline constexpr uint32_t kNumInstrumentVoices = 10;
inline constexpr uint32_t kPreviewVoice = 10;
// Ten instrument voices of 32 take 0 to 319, and the preview voice adds two: 10 * 32 + 2 = 322.
inline constexpr uint32_t kNumPolyVoices = 322;
inline constexpr uint32_t kPolyVoicesPerVoice = 32;
inline constexpr uint32_t kPreviewPolyVoice = 320; // the preview voice plays 320 and 321
inline constexpr uint32_t kNumGenerators = 6;
inline constexpr uint32_t kNumHarmonics = 32;
inline constexpr uint32_t kPointsPerHarmonic = 128;
inline constexpr uint32_t kHarmonicBufferFloats = 2 * kPointsPerHarmonic; // X/Y pairs
inline constexpr uint32_t kNumPatterns = 8;
// Frames per engine block. Portamento moves its glide on by this amount at each call, so its
// timing assumes calls that cover exactly this many frames.
inline constexpr uint32_t kEngineBlock = 32;
inline constexpr uint32_t kMaxSegments = 10500;
inline constexpr uint32_t kPathSize = 260;

namespace Id {
// One block holds the 128 X/Y pairs of one harmonic: 256 floats of 4 bytes make 1024 bytes.
inline constexpr uint32_t kHarmonicPoints = 0;    // 11 x 32 data blocks of 1024 bytes
inline constexpr uint32_t kTimeSynthOut = 352;    // 32
inline constexpr uint32_t kProfile = 384;         // 32, reported
inline constexpr uint32_t kProfileFeedback = 416; // 32
// The block ends where the next begins: 448 + 11 * 960 = 11008.
inline constexpr uint32_t kVoiceParams = 448;     // 11 x 960
inline constexpr uint32_t kVoiceParamsPerVoice = 960;
inline constexpr uint32_t kVoiceFx = 11008; // 11 x 116
inline constexpr uint32_t kInsertFxParams = 116;
inline constexpr uint32_t kAuxFx = 12284; // 85
inline constexpr uint32_t kAuxFxParams = 85;
inline constexpr uint32_t kMasterFx = 12369; // 2 x 116
// Ordered by kind, then channel: kind 1, channel 2 is 12601 + 1 * 11 + 2 = 12614.
inline constexpr uint32_t kMixer = 12601;    // 7 kinds x 11 channels
inline constexpr uint32_t kMixerChannels = 11;
inline constexpr uint32_t kMixerKinds = 7;
inline constexpr uint32_t kPreviewLevel = 12678;
inline constexpr uint32_t kPreviewPan = 12679;
inline constexpr uint32_t kGenerators = 12680; // 11 x 6 x 96
inline constexpr uint32_t kGeneratorParams = 96;
inline constexpr uint32_t kGeneratorsPerVoice = kNumGenerators * kGeneratorParams;
inline constexpr uint32_t kCurrentEditVoice = 19016;
inline constexpr uint32_t kCurrentSynthesisEditIdx = 19017;
inline constexpr uint32_t kAudioSamplePath = 19018;    // 11
inline constexpr uint32_t kWavetableVoicePath = 19029; // 11
// The four ids after kChainParams are offsets 1, 7, 9 and 10 into this block. They are tied to the
// order of PalmyreChain::Param, where kCurrentStepData comes two after kState.
inline constexpr uint32_t kChain = 19040;              // 11
inline constexpr uint32_t kChainParams = 11;
inline constexpr uint32_t kChainMode = 19041;
inline constexpr uint32_t kChainState = 19047;
inline constexpr uint32_t kChainCurrentStepData = 19049;
inline constexpr uint32_t kChainPositionInStepData = 19050;
inline constexpr uint32_t kAddSynthNbSegments = 19051; // 11
inline constexpr uint32_t kAddSynthLastActivePoint = 19062;
inline constexpr uint32_t kAddSynthPointsBuffer = 19063;
inline constexpr uint32_t kAddSynthAddedPoint = 19064;
inline constexpr uint32_t kAddSynthRemovedPoint = 19065;
inline constexpr uint32_t kAddSynthPointX = 19066; // 128
inline constexpr uint32_t kAddSynthPointY = 19194; // 128
inline constexpr uint32_t kPatterns = 19322;       // 8 x 19
inline constexpr uint32_t kPatternParams = 19;
inline constexpr uint32_t kGlobals = 19474; // 58 global names
// Shares its number with kGlobals. From here to kGUILoaded, the id less kGlobals is the index into
// kGlobalNames, so a new global has to go into both at the same place.
inline constexpr uint32_t kMaxAddSynthSegments = 19474;
inline constexpr uint32_t kCompute = 19475;
inline constexpr uint32_t kResetSlot = 19476; // 10
inline constexpr uint32_t kCopy = 19486;
inline constexpr uint32_t kPaste = 19487;
inline constexpr uint32_t kInit = 19488;
inline constexpr uint32_t kResetAll = 19489;
inline constexpr uint32_t kPanic = 19490;
inline constexpr uint32_t kPitchBend = 19491;
inline constexpr uint32_t kModWheel = 19492;
inline constexpr uint32_t kAfterTouch = 19493;
inline constexpr uint32_t kExpression = 19494;
inline constexpr uint32_t kSustain = 19495;
inline constexpr uint32_t kPresetLoading = 19496;
inline constexpr uint32_t kControllers = 19497; // Cntrl1-6, Swtch1-6
inline constexpr uint32_t kNumControllers = 12;
inline constexpr uint32_t kSampleUpdate = 19509;
inline constexpr uint32_t kMasterTuning = 19510;
inline constexpr uint32_t kKeyboardRoot = 19511;
inline constexpr uint32_t kKeyboardBaseInt = 19512;
inline constexpr uint32_t kKeyboardBaseFrc = 19513;
inline constexpr uint32_t kMasterVolume = 19514;
inline constexpr uint32_t kMasterVuMeterL = 19515;
inline constexpr uint32_t kMasterVuMeterR = 19516;
inline constexpr uint32_t kPreviewVolume = 19517;
inline constexpr uint32_t kPreviewInstrument = 19518;
inline constexpr uint32_t kResamplingQuality = 19519;
inline constexpr uint32_t kBCResample = 19520;
inline constexpr uint32_t kHarmonicSampleUpdate = 19521;
inline constexpr uint32_t kHarmonicOutputUpdate = 19522;
inline constexpr uint32_t kGlobalOffsets = 19523; // 8
inline constexpr uint32_t kNumGlobalOffsets = 8;
inline constexpr uint32_t kGUILoaded = 19531;
// One past the last engine id, hence equal to the first processor id below.
inline constexpr uint32_t kEngineCount = 19532;
inline constexpr uint32_t kToolTipUpdate = 19532;
inline constexpr uint32_t kToolTipText = 19533;
inline constexpr uint32_t kTotalCount = 19534;
} // namespace Id

// Voice parameter id of slot s of voice k.
constexpr uint32_t VoiceParamId(uint32_t k, uint32_t s)
{
    // Needs k below 11 and s below 960, since slot 960 would already be slot 0 of the next voice.
    // Voice 10, slot 46 gives 448 + 9600 + 46 = 10094.
    return Id::kVoiceParams + Id::kVoiceParamsPerVoice * k + s;
}

} // namespace Norvane::PalmyreEngine

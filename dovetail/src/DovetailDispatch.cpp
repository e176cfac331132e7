// The engine's parameter identifiers: dispatch to the modules, read-back,
// names, data parameters and tool-tip texts.
#include "Dovetail.h"

#include "ParameterSlots.h"
#include "TextFormat.h"
#include "modules/Gate2InputSelector.h"
#include "modules/GravityGenerator.h"
#include "modules/Keyboard.h"
#include "modules/KeyboardPreset.h"
#include "modules/LowPassGate.h"
#include "modules/MixMute.h"
#include "modules/ModulatorPartOne.h"
#include "modules/ModulatorPartTwo.h"
#include "modules/NoteSequencer.h"
#include "modules/OutputSection.h"
#include "modules/VoltageSequencer.h"

#include <cmath>
#include <cstring>

namespace Norvane::DovetailEngine {

namespace {

// Indexed by id - 23 for the first gate and id - 35 for the second, so the order has to follow the
// gate's slots. Entry 4, "LedOut", is id 27 or 39, the two gate ids that GetParameter reads live.
const char* const kGateSlotNames[12] = {"Mode",
                                        "ModeModulation",
                                        "ChannelAmount",
                                        "ChannelAmountMod",
                                        "LedOut",
                                        "LevelAmount",
                                        "LevelAmountModulation",
                                        "LevelOffset",
                                        "LevelOffsetModulation",
                                        "VactrolAttack",
                                        "VactrolRelease",
                                        "VactrolTime"};

// Indexed by id - 894, in the order of the engine-level cases of Dispatch: entry 8 is id 902, the
// switch over all modulation envelopes.
const char* const kEngineLevelNames[10] = {"Panic",
                                           "Sequencer_TrackLength",
                                           "Sequencer_GateLength",
                                           "Sequencer_RateSynced",
                                           "Sequencer_RateUnsynced",
                                           "Sequencer_MIDISync",
                                           "Sequencer_OnOff",
                                           "Sequencer_Mode",
                                           "ModEnvelopes_OnOff",
                                           "PresetLoading"};

// The envelopes share one flat id range, 52 to 531: five blocks of 96 ids, one block per envelope.
constexpr uint32_t kEnvelopeFirst = 52;
constexpr uint32_t kEnvelopeSlots = 96;
// Dispatch also reads this id's cached value when an envelope's own on/off arrives, not only when
// the id itself is set.
constexpr uint32_t kModEnvelopesOnOffId = 902;

// A float per track for the sequencers' per-track setters.
struct TrackValues {
    float values[NoteSequencer::kTracks];
    // Gives every track the same value. The setters take the array with its size in bytes.
    explicit TrackValues(float v)
    {
        for (float& x : values)
            x = v;
    }
};

} // namespace

// Checks the value, caches it, then lets Dispatch pass it on. The cache is written first because
// Dispatch reads other ids from it, and it keeps the value even when Dispatch answers false.
bool Dovetail::SetParameter(uint32_t id, float value)
{
    // The range test is negated so that NaN, which fails every comparison, is refused too.
    if (id >= kCachedParameterCount || !(value >= 0.0f && value <= 1.0f))
        return false;
    // What a voice never played settles to depends on its own modules, the
    // keyboard's outputs and the patch, not on the global modules' settings
    // (automating the volume or the reverb does not restart its settling).
    if (mCache[id] != value) {
        // This runs before the store below, since afterwards the old and new values could no
        // longer differ. Setting an unchanged value leaves mSettingsMoved alone but is still
        // dispatched.
        const int32_t kind = mOwnerKind[id];
        const bool voiceSide = mPerVoice[kind] && kind != kInsertEffects && kind != kEngineLevel;
        if (voiceSide || kind == kKeyboard || kind == kKeyboardPreset)
            mSettingsMoved = true;
    }
    mCache[id] = value;
    return Dispatch(id, value);
}

// Walks the id ranges in ascending order. Each test gives only its upper bound and relies on the
// earlier ones having returned, so a new range has to go in at its sorted place. The number
// subtracted from the id is the range's first id, or one chosen so that the result is the module's
// slot.
bool Dovetail::Dispatch(uint32_t id, float v)
{
    ++mEdits;
    if (id <= 11)
        return SetAllVoices(kModulationOscillator, id, v);
    // One id drives the mode of both modulator halves. The call stands before "&& a" so that the
    // second half is set even if the first refused.
    if (id == 12) {
        const bool a = SetAllVoices(kModulatorPartTwo, ModulatorPartTwo::kMode, v);
        return SetAllVoices(kModulatorPartOne, ModulatorPartOne::kMode, v) && a;
    }
    // Ids 13 to 16 become slots 1 to 4, slot 0 being left out of this range.
    if (id <= 16)
        return SetAllVoices(kModulatorPartOne, id - 12, v);
    if (id == 17) {
        bool result = true;
        for (int32_t voice = 0; voice < kVoiceCount; ++voice) {
            result =
                Voice<ModulatorPartOne>(kModulatorPartOne, voice).SetParameter(ModulatorPartOne::kMode, v) && result;
            // The selector gets the inverse as a clean switch: v = 0 gives 1, anything above 0
            // gives 0.
            result = Voice<Gate2InputSelector>(kGate2InputSelector, voice)
                         .SetParameter(Gate2InputSelector::kBalExt, v == 0.0f ? 1.0f : 0.0f) &&
                     result;
        }
        return SetAllVoices(kModulatorPartTwo, ModulatorPartTwo::kMode, v) && result;
    }
    if (id == 18)
        return SetAllVoices(kModulatorPartTwo, ModulatorPartTwo::kVCAGate1, v);
    if (id <= 21)
        return SetAllVoices(kGate2InputSelector, id - 19, v);
    if (id == 22)
        return mGlobalModules[kAuxPreamp]->SetParameter(0, v);
    if (id <= 34) {
        SetAllVoices(kGate1, id - 23, v);
        if (id == 23 || id == 24) {
            // Read back after the write above, so the mode can reflect the new value. Voice 0
            // speaks for all voices, which were just given the same setting.
            const int32_t mode = Voice<LowPassGate>(kGate1, 0).EffectiveMode();
            SetValueAllVoices(kModulatorPartTwo, ModulatorPartTwo::kVCAGate1, mode == 0 ? 1.0f : 0.0f);
        }
        return true;
    }
    if (id <= 46) {
        const bool result = SetAllVoices(kGate2, id - 35, v);
        if (id == 35) {
            const int32_t mode = Voice<LowPassGate>(kGate2, 0).EffectiveMode();
            // Mode 0 of the second gate turns the selector's kVca on, any other mode turns it off.
            SetValueAllVoices(kGate2InputSelector, Gate2InputSelector::kVca, mode == 0 ? 1.0f : 0.0f);
        }
        return result;
    }
    if (id <= 51)
        return mOutputSection->SetParameter(id - 47, v);
    if (id <= 531) {
        // Quotient and remainder split the id into envelope and slot. Id 340 is 288 past the
        // first, so n = 3 and p = 0: slot 0 of the fourth envelope.
        const uint32_t n = (id - kEnvelopeFirst) / kEnvelopeSlots;
        const uint32_t p = (id - kEnvelopeFirst) % kEnvelopeSlots;
        // While the common switch is off, an envelope cannot turn itself on. Only the value passed
        // on is forced to 0; the cache keeps what was asked for, and id 902 brings it back later.
        if (p == FunctionGeneratorSlot::kOnOff && mCache[kModEnvelopesOnOffId] < 0.5f)
            v = 0.0f;
        const bool accepted = mEnvelopes[n]->SetParameter(p, v);
        // The route follows the value the slot holds after the write, not the normalized v, and
        // stays as it was when the envelope refused the value.
        if (p == FunctionGeneratorSlot::kDestination && accepted)
            mDestinations.UpdateDestination(
                static_cast<int32_t>(id),
                static_cast<int32_t>(mEnvelopes[n]->GetParameterSlot(FunctionGeneratorSlot::kDestination).value));
        return accepted;
    }
    if (id <= 562) {
        const uint32_t p = id - 532;
        // Switching the generator off releases its four routes first, and only then does the
        // module get the off value.
        if (p == GravityGenerator::kOnOff && v < 0.5f)
            for (int32_t r = 0; r < 4; ++r)
                mDestinations.Release(ModulationDestinations::kFirstGravityRoute + r, *this);
        const bool accepted = mGravity->SetParameter(p, v);
        // The range test covers all destination slots of both axes, which therefore have to stay
        // contiguous.
        if (accepted && p >= GravityGenerator::kDestXFirst && p <= GravityGenerator::kDestYSecond)
            mDestinations.UpdateDestination(static_cast<int32_t>(id),
                                            static_cast<int32_t>(mGravity->GetParameterSlot(p).value));
        return accepted;
    }
    if (id <= 581)
        return mVoltageSequencer->SetParameter(id - 563, v);
    if (id <= 599) {
        const bool accepted = mNoteSequencer->SetParameter(id - 582, v);
        if (id == 594) {
            // The new offsets are drawn with the amount just stored.
            const TrackValues values(v);
            mNoteSequencer->SetTrackGateLengthRandom(values.values, sizeof(values.values));
        }
        return accepted;
    }
    if (id <= 609)
        return SetAllVoices(kComplexOscPartOne, id - 600, v);
    if (id <= 617)
        return SetAllVoices(kComplexOscPartTwo, id - 610, v);
    if (id <= 630)
        return mKeyboardPreset->SetParameter(id - 618, v);
    if (id <= 647) {
        // Any value of this id resets, 0 included, and does so before the keyboard receives it. Id
        // 894 resets only above 0.
        if (id == 635)
            OnReset();
        return mKeyboard->SetParameter(id - 631, v);
    }
    if (id <= 650)
        return mGlobalModules[kClock]->SetParameter(id - 648, v);
    if (id <= 660)
        return mScheduler.SetParameter(id - 651, v);
    if (id <= 669)
        return SetAllVoices(kEnvelope, id - 661, v);
    if (id <= 678)
        return SetAllVoices(kPulser, id - 670, v);
    if (id <= 707)
        return SetAllVoices(kSequencer, id - 679, v);
    if (id <= 709)
        return SetAllVoices(kRandomVoltage, id - 708, v);
    if (id <= 713) {
        // Four ids that each set a gate and the mixer together. Even ids go to the first gate, odd
        // ids to the second; 710 and 711 are the amounts, 712 and 713 their modulation. Id 712
        // thus sets kChannelAmountMod of kGate1 and, through index 2, kChanAModulation of the
        // mixer.
        const int32_t gate = (id == 710 || id == 712) ? kGate1 : kGate2;
        const uint32_t gateSlot = id <= 711 ? LowPassGate::kChannelAmount : LowPassGate::kChannelAmountMod;
        static constexpr uint32_t kMixSlots[4] = {MixMute::kChanA, MixMute::kChanB, MixMute::kChanAModulation,
                                                  MixMute::kChanBModulation};
        const bool a = SetAllVoices(gate, gateSlot, v);
        return SetAllVoices(kMixMute, kMixSlots[id - 710], v) && a;
    }
    if (id <= 893) {
        // The insert effects lie back to back from id 714, kParamCount ids each: the quotient
        // picks the effect, the remainder its parameter.
        const uint32_t slot = (id - 714) / InsertFx::kParamCount;
        return mOutputSection->GetInsertFx(slot).SetParameter((id - 714) % InsertFx::kParamCount, v);
    }
    switch (id) {
    case 894:
        if (v > 0.0f)
            OnReset();
        return true;
    case 895: {
        // Maps 0 to 1 onto lengths of 1 to 32. The value is not rounded here: 0.5 gives 16.5.
        const TrackValues lengths(v * 31.0f + 1.0f);
        mNoteSequencer->SetTrackLength(lengths.values, sizeof(lengths.values));
        // The size passed is one float, so this sequencer gets a single length where the note
        // sequencer gets one per track.
        mVoltageSequencer->SetTrackLength(lengths.values, sizeof(float));
        return true;
    }
    case 896: {
        const TrackValues lengths(v);
        mNoteSequencer->SetTrackGateLength(lengths.values, sizeof(lengths.values));
        return true;
    }
    case 897:
    case 898:
    case 899:
    case 900:
    case 901: {
        static constexpr uint32_t kSlots[5] = {SequencerSlot::kRateSynced, SequencerSlot::kRateUnSynced,
                                               SequencerSlot::kMidiSync, SequencerSlot::kOnOff, SequencerSlot::kMode};
        // The five ids index kSlots in order, and the same slot number goes to both sequencers,
        // which therefore have to agree on these slots. Both are set even if the first refuses.
        const uint32_t slot = kSlots[id - 897];
        const bool a = mNoteSequencer->SetParameter(slot, v);
        return mVoltageSequencer->SetParameter(slot, v) && a;
    }
    case kModEnvelopesOnOffId:
        // Switching off first releases the route of every envelope, then the loop below turns the
        // envelopes off.
        if (v < 0.5f)
            for (int32_t n = 0; n < kModEnvelopeCount; ++n)
                mDestinations.Release(n, *this);
        for (int32_t n = 0; n < kModEnvelopeCount; ++n) {
            // Offset 0 of each block holds that envelope's own on/off. An envelope runs only if
            // both switches are on: with v = 1, one cached at 1 starts and one cached at 0 stays
            // off. The cached switches are not altered, so off and on again restores the same set.
            const bool on = v >= 0.5f && mCache[kEnvelopeFirst + kEnvelopeSlots * n] >= 0.5f;
            mEnvelopes[n]->SetParameter(FunctionGeneratorSlot::kOnOff, on ? 1.0f : 0.0f);
        }
        return true;
    case kPresetLoadingId:
        // The end of a load (its values all set) starts the engine clean.
        if (v >= 0.5f) {
            // Only remembers that a load is running. The reset comes on the way back below 0.5,
            // and a low value with no high one before it does nothing.
            mPresetLoading = true;
        } else if (mPresetLoading) {
            mPresetLoading = false;
            ResetForLoad();
        }
        return true;
    default:
        return false;
    }
}

// Answers the cached host value for most ids and asks the module for those listed here, whose
// values come from the running engine. An unknown id gives -1, which lies outside the accepted
// range and which the processor takes as failure.
float Dovetail::GetParameter(uint32_t id)
{
    if (id >= kCachedParameterCount)
        return -1.0f;
    if (id >= kEnvelopeFirst && id <= 531) {
        const uint32_t n = (id - kEnvelopeFirst) / kEnvelopeSlots;
        const uint32_t p = (id - kEnvelopeFirst) % kEnvelopeSlots;
        // These two slots report where the envelope is, so the cached value would be stale.
        if (p == FunctionGeneratorSlot::kFeedbackNextPoint || p == FunctionGeneratorSlot::kFeedbackPositionInSegment)
            return mEnvelopes[n]->GetParameter(p);
        return mCache[id];
    }
    switch (id) {
    case 27:
        // 4 * kind is the first entry of a kind in mVoiceModules, so live values of per-voice
        // modules are those of one voice.
        return mVoiceModules[4 * kGate1]->GetParameter(LowPassGate::kLedOut);
    case 39:
        return mVoiceModules[4 * kGate2]->GetParameter(LowPassGate::kLedOut);
    case 532:
    case 533:
    case 537:
    case 561:
        return mGravity->GetParameter(id - 532);
    case 568:
    case 569:
    case 570:
        return mVoltageSequencer->GetParameter(id - 563);
    case 587:
    case 588:
    case 589:
        return mNoteSequencer->GetParameter(id - 582);
    case 626:
    case 630:
        return mKeyboardPreset->GetParameter(id - 618);
    case 669:
        return mVoiceModules[4 * kEnvelope]->GetParameter(id - 661);
    case 676:
        return mVoiceModules[4 * kPulser]->GetParameter(id - 670);
    case 702:
    case 703:
    case 704:
    case 705:
    case 706:
        return mVoiceModules[4 * kSequencer]->GetParameter(id - 679);
    case 709:
        return mVoiceModules[4 * kRandomVoltage]->GetParameter(id - 708);
    default:
        return mCache[id];
    }
}

// Builds the name from the tables above or asks the owning module for it with its local index.
// Unknown ids and kinds without a module give an empty string.
std::string Dovetail::GetParameterFullName(uint32_t id)
{
    if (id >= kCachedParameterCount)
        return {};
    if (id >= 23 && id <= 34)
        return std::string("Dovetail_LowPassGate1_") + kGateSlotNames[id - 23];
    if (id >= 35 && id <= 46)
        return std::string("Dovetail_LowPassGate2_") + kGateSlotNames[id - 35];
    if (id >= kEnvelopeFirst && id <= 531) {
        const uint32_t n = (id - kEnvelopeFirst) / kEnvelopeSlots;
        // Envelopes are numbered from 1 in names: id 52 starts with "ModEnvelope_1_".
        return "ModEnvelope_" + std::to_string(n + 1) + "_" +
               mEnvelopes[n]->GetParameterFullName((id - kEnvelopeFirst) % kEnvelopeSlots);
    }
    if (id >= 714 && id <= 893) {
        const uint32_t slot = (id - 714) / InsertFx::kParamCount;
        return mOutputSection->GetInsertFxParameterName(slot, (id - 714) % InsertFx::kParamCount);
    }
    if (id >= 894)
        return std::string("Dovetail_") + kEngineLevelNames[id - 894];
    const int32_t kind = mOwnerKind[id];
    dsp::UnitModule* module = nullptr;
    // The scheduler is a member of its own, so it is picked here and not from the module arrays.
    if (kind == kRouting)
        module = &mScheduler;
    else
        module = mPerVoice[kind] ? mVoiceModules[4 * kind] : mGlobalModules[kind];
    if (!module)
        return {};
    return module->GetParameterFullName(id - static_cast<uint32_t>(mFirstIdOfKind[kind]));
}

// Returns a pointer into the module itself, not a copy, so it shows later changes. The result is
// null for unknown ids, engine-level ids and ids past the module's own parameters.
const dsp::ModuleParameter* Dovetail::GetParameterSlot(uint32_t id) const
{
    if (id >= kCachedParameterCount)
        return nullptr;
    const int32_t kind = mOwnerKind[id];
    const uint32_t index = id - static_cast<uint32_t>(mFirstIdOfKind[kind]);
    const dsp::UnitModule* module = nullptr;
    if (kind == kInsertEffects) {
        const uint32_t slot = (id - 714) / InsertFx::kParamCount;
        return &mOutputSection->GetInsertFx(slot).GetParameterSlot((id - 714) % InsertFx::kParamCount);
    }
    if (kind == kRouting)
        module = &mScheduler;
    else if (kind != kEngineLevel)
        module = mPerVoice[kind] ? mVoiceModules[4 * kind] : mGlobalModules[kind];
    if (!module || index >= module->GetNumParameters())
        return nullptr;
    return &module->GetParameterSlot(index);
}

// Only the gravity state can be read back. For other ids the size is set to 0, so a caller that
// ignores the result still sees no data.
bool Dovetail::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    if (id == kGravityStateId)
        return mGravity->WriteState(buffer, size);
    *size = 0;
    return false;
}

// Counts as an edit before any check. With a size given, it also marks the settings as moved,
// whether or not a module then accepts the data.
bool Dovetail::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    ++mEdits;
    if (!size)
        return false;
    mSettingsMoved = true;
    switch (id) {
    case kGuiCommandId:
        return mGravity->ApplyGuiCommand(data, *size);
    case kGravityStateId:
        return mGravity->ReadState(data, *size);
    case kOctaveStateId:
        return mVoltageSequencer->SetOctaveState(data, *size);
    case kNoteMatrixId:
        return mNoteSequencer->SetMatrixState(data, *size);
    default:
        return false;
    }
}

void Dovetail::GetDisplayText(int32_t id, char* text) const
{
    // The buffer has to hold kToolTipTextSize bytes. Clearing it first means that each early
    // return below leaves an empty text.
    std::memset(text, 0, kToolTipTextSize);
    if (id < 0 || id >= static_cast<int32_t>(kCachedParameterCount))
        return;
    const int32_t kind = mOwnerKind[id];
    if (kind < 1 || kind >= kKindCount)
        return;
    const dsp::UnitModule* module = mPerVoice[kind] ? mVoiceModules[4 * kind] : mGlobalModules[kind];
    if (!module)
        return;
    const uint32_t index = static_cast<uint32_t>(id - mFirstIdOfKind[kind]);
    if (index >= module->GetNumParameters())
        return;
    const dsp::ModuleParameter& slot = module->GetParameterSlot(index);
    // Stepped parameters get no text; the others show the value held in the slot, not the
    // normalized one in the cache.
    if (IsStepped(slot))
        return;
    FormatFixed3(slot.value, text, kToolTipTextSize);
}

} // namespace Norvane::DovetailEngine

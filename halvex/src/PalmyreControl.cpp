// Parameter dispatch of the engine: where each identifier is stored, the
// follow-up of the voice slots, the global commands, the preset bracket and
// the preview.
#include "Palmyre.h"

#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

// Position of a single segment. GetParameter multiplies a segment count by it, and SetSegmentCount
// reports it when the request rounds down to nothing.
constexpr float kSegmentScale = 1.0f / static_cast<float>(kMaxSegments);

bool IsTrigger(float value)
{
    return value > 0.0f;
}

} // namespace

// Tests the identifier blocks in ascending order, so each "id <" test relies on the earlier ones
// having returned. A new block has to go in at its place in that order, or an earlier test takes
// its identifiers. False means that the identifier takes no plain value here, that the value is no
// position, or that the slot refused it.
bool Palmyre::SetParameter(uint32_t id, float value)
{
    if (id >= Id::kEngineCount || !IsPosition(value))
        return false;
    if (id < Id::kTimeSynthOut)
        return false; // the harmonic points are data parameters
    if (id < Id::kProfile) {
        mTimeSynthOut[id - Id::kTimeSynthOut] = value;
        return true;
    }
    if (id < Id::kProfileFeedback)
        return true; // reported only
    if (id < Id::kVoiceParams) {
        mProfiles->Feedback()[id - Id::kProfileFeedback] = value;
        return true;
    }
    // The voice block is laid out voice by voice: the quotient is the voice and the remainder the
    // slot. GetParameter splits the identifier the same way and undoes the inversion, so both have
    // to change together.
    if (id < Id::kVoiceFx) {
        const uint32_t k = (id - Id::kVoiceParams) / Id::kVoiceParamsPerVoice;
        const uint32_t s = (id - Id::kVoiceParams) % Id::kVoiceParamsPerVoice;
        // "Speed" is kept inverted.
        return SetVoiceParameter(k, s, s == VoiceSlot::kSpeed ? 1.0f - value : value);
    }
    if (id < Id::kAuxFx)
        return mVoices[(id - Id::kVoiceFx) / Id::kInsertFxParams].insertFx.SetParameter(
            (id - Id::kVoiceFx) % Id::kInsertFxParams, value);
    if (id < Id::kMasterFx)
        return mAuxFx.SetParameter(id - Id::kAuxFx, value);
    if (id < Id::kMixer)
        return mMasterFx[(id - Id::kMasterFx) / Id::kInsertFxParams].SetParameter(
            (id - Id::kMasterFx) % Id::kInsertFxParams, value);
    if (id < Id::kPreviewLevel)
        return SetMixerParameter(id - Id::kMixer, value);
    if (id == Id::kPreviewLevel) {
        mPreviewLevel.SetPosition(value);
        return true;
    }
    if (id == Id::kPreviewPan) {
        mPreviewPan.SetPosition(value);
        return true;
    }
    // f counts through the generators of all voices. The last remainder is taken from f directly,
    // which gives the right slot as long as kGeneratorsPerVoice is a multiple of kGeneratorParams.
    if (id < Id::kCurrentEditVoice) {
        const uint32_t f = id - Id::kGenerators;
        const uint32_t k = f / Id::kGeneratorsPerVoice;
        const uint32_t g = (f % Id::kGeneratorsPerVoice) / Id::kGeneratorParams;
        return mVoices[k].generators[g].SetParameter(f % Id::kGeneratorParams, value);
    }
    switch (id) {
    case Id::kCurrentEditVoice: {
        // Ten equal zones, truncated: GetParameter reports voice 3 as 3/9 = 0.333, which comes
        // back as 3.33 and so as 3. Position 1.0 would give 10, hence the clamp to the last
        // instrument voice.
        const uint32_t voice = std::min(static_cast<uint32_t>(10.0f * value), kNumInstrumentVoices - 1);
        // The views are published on a real change only, so a repeated position costs nothing.
        if (voice != mEditVoice) {
            mEditVoice = voice;
            PublishAddSynthState();
            PublishEditProfile();
            PublishHarmonicView();
        }
        return true;
    }
    case Id::kCurrentSynthesisEditIdx: {
        // Rounds where the voice selection truncates, because GetParameter divides by the same 31:
        // harmonic 7 is reported as 7/31 and rounds back to 7.
        const uint32_t harmonic = static_cast<uint32_t>(std::lround(31.0f * value));
        if (harmonic != mEditHarmonic) {
            mEditHarmonic = harmonic;
            PublishAddSynthState();
        }
        return true;
    }
    default:
        break;
    }
    if (id < Id::kChain)
        return false; // paths are data parameters
    if (id < Id::kAddSynthNbSegments)
        return mChain.SetParameter(id - Id::kChain, value);
    if (id < Id::kAddSynthLastActivePoint) {
        // The block has one entry for each voice and asks for kClearSegments. The single
        // kMaxAddSynthSegments further down acts on the edited voice and asks for kScaleSegments
        // instead.
        SetSegmentCount(id, id - Id::kAddSynthNbSegments, value, Work::kClearSegments);
        return true;
    }
    if (id == Id::kAddSynthLastActivePoint) {
        // There is one such slot for each harmonic, in a row, so the edited harmonic is the
        // offset.
        const uint32_t slot = VoiceSlot::kLastActivePoint + mEditHarmonic;
        mVoiceParams[mEditVoice].SetParameter(slot, value);
        // The slot is written in both cases; while gated just the report and the redrawn view are
        // left out.
        if (!IsGated()) {
            PushOutputParameter(VoiceParamId(mEditVoice, slot), value);
            PublishVoiceSample(mEditVoice, 0, true, -1.0f);
        }
        return true;
    }
    if (id == Id::kAddSynthPointsBuffer)
        return false;
    if (id == Id::kAddSynthAddedPoint) {
        // Zero is taken as "no edit" and still reported as handled, so setting the parameter back
        // to 0 leaves the points alone.
        if (value != 0.0f)
            InsertPoint(value);
        return true;
    }
    if (id == Id::kAddSynthRemovedPoint) {
        if (value != 0.0f)
            RemovePoint(value);
        return true;
    }
    // What is left below kPatterns are the X and Y coordinates of the points, which
    // SetPointCoordinate tells apart by identifier.
    if (id < Id::kPatterns) {
        SetPointCoordinate(id, value);
        return true;
    }
    if (id < Id::kGlobals)
        return mChain.GetSequencer((id - Id::kPatterns) / Id::kPatternParams)
            .SetParameter((id - Id::kPatterns) % Id::kPatternParams, value);
    if (id == Id::kMaxAddSynthSegments) {
        SetSegmentCount(id, mEditVoice, value, Work::kScaleSegments);
        return true;
    }
    // Everything from kGlobals up that was not handled above ends here, and SetGlobal decides
    // whether the identifier is known.
    return SetGlobal(id, value);
}

// e is kind times kMixerChannels plus channel. One write can reach both mixers: the main mixer
// takes every kind except the aux level and the two meters, and the aux mixer takes every kind for
// the channels it has. The result is true even when neither mixer stored anything.
bool Palmyre::SetMixerParameter(uint32_t e, float value)
{
    const uint32_t kind = e / Id::kMixerChannels;
    const uint32_t channel = e % Id::kMixerChannels;
    if (kind != MainMixer::kAuxLevel && kind != MainMixer::kVuMeterL && kind != MainMixer::kVuMeterR)
        mMainMixer.SetParameter(e, value);
    if (channel < AuxSendMixer::kChannels)
        mAuxMixer.SetParameter(AuxSendMixer::SlotIndex(kind, channel), value);
    return true;
}

// Reads the aux level from the aux mixer, since SetMixerParameter keeps that kind out of the main
// mixer. The other kinds are answered by the main mixer, although the aux mixer holds a copy of
// them.
float Palmyre::GetMixerParameter(uint32_t e)
{
    const uint32_t kind = e / Id::kMixerChannels;
    const uint32_t channel = e % Id::kMixerChannels;
    // The aux return channel has no send of its own: its main-mixer slot
    // (0 dB, untouched) answers.
    if (kind == MainMixer::kAuxLevel && channel < AuxSendMixer::kChannels)
        return mAuxMixer.GetParameter(AuxSendMixer::SlotIndex(kind, channel));
    return mMainMixer.GetParameter(e);
}

// Does not resize anything itself: it releases the voice, notes the wanted count in
// pendingSegments and raises workBit, which names the kind of resize.
void Palmyre::SetSegmentCount(uint32_t id, uint32_t voice, float value, uint32_t workBit)
{
    // The factor is one above the maximum so that a reported position survives truncation: n /
    // kMaxSegments comes back as n plus a fraction below one, hence n. Position 1.0 gives one too
    // many and is clamped.
    uint32_t n = std::min(static_cast<uint32_t>(static_cast<float>(kMaxSegments + 1) * value), kMaxSegments);
    if (n < 1) {
        // A voice keeps at least one segment. The raised value is reported under the identifier
        // that was set, so the sender sees the count in use instead of its 0.
        PushOutputParameter(id, kSegmentScale);
        n = 1;
    }
    const uint32_t current = mVoiceParams[voice].SegmentCount();
    if (n != current) {
        // Growing, for example from 16 to 32 segments, releases with kReleaseShort; shrinking from
        // 32 to 16 uses kReleaseStop.
        ReleaseVoice(voice, n >= current ? kReleaseShort : kReleaseStop);
        mVoices[voice].pendingSegments = n;
        mPendingWork[voice] |= workBit;
    }
}

// Stores the value first and then runs the follow-up of the slot, so the cases below read the new
// state from vp. The global commands and PlayPreview come through here as well, to get the same
// follow-up as a direct change. A slot out of range or a refused value returns before any side
// effect.
bool Palmyre::SetVoiceParameter(uint32_t k, uint32_t s, float v)
{
    VoiceParams& vp = mVoiceParams[k];
    VoiceChannel& voice = mVoices[k];
    if (s >= vp.GetNumParameters())
        return false;
    const float oldValue = vp.GetParameterValue(s);
    const float oldPosition = vp.GetParameter(s);
    if (!vp.SetParameter(s, v))
        return false;
    // Compares the values, not the positions: a new position that maps to the same value counts as
    // no change and triggers no reload or release.
    const bool changed = vp.GetParameterValue(s) != oldValue;
    // Read after the store, so for kEditMode itself this is already the new mode.
    const int editMode = vp.GetStep(VoiceSlot::kEditMode);

    switch (s) {
    case VoiceSlot::kAutoset:
        // Switching autoset off needs no new sample. Switching it on goes on into the reload
        // below.
        if (v == 0.0f)
            break;
        [[fallthrough]];
    case VoiceSlot::kFs:
    case VoiceSlot::kReverse:
    case VoiceSlot::kInvert:
    case VoiceSlot::kGain:
    case VoiceSlot::kADLPCutoff:
    case VoiceSlot::kADHPCutoff:
    case VoiceSlot::kADLPOnOff:
    case VoiceSlot::kADHPOnOff:
    case VoiceSlot::kBitDepth:
        if (changed) {
            // A reload needs a path, and it is left out while a full load is pending, since that
            // load is still to come. The voice is released in either case.
            if (voice.audioSamplePath[0] != '\0' && !(mPendingWork[k] & Work::kLoadSample))
                mPendingWork[k] |= Work::kReloadSample;
            ReleaseVoice(k, kReleaseShort);
        }
        break;
    case VoiceSlot::kTimeSynthesisFs:
        // This rate matters to the time synthesis, edit mode 1. Other modes and a gated engine
        // just keep the stored value.
        if (!IsGated() && editMode == 1) {
            QueueSegmentCount(k);
            if (k == mEditVoice) {
                PublishAddSynthState();
                PublishTimeSynthesisView(k);
            }
        }
        break;
    case VoiceSlot::kTrig:
        if (k == kPreviewVoice) {
            if (v > 0.0f) {
                // The request is latched before the test. If the preview may not play yet, the
                // flag stays set and EndPresetLoading tries again; PlayPreview and StopPreview
                // clear it.
                mPreviewTriggered = true;
                if (!IsGated() && PreviewMayPlay(false))
                    PlayPreview();
                // The trigger set back to 0 is the one of the edited voice, not of the preview
                // voice, and that happens whether or not the preview started.
                PushOutputParameter(VoiceParamId(mEditVoice, VoiceSlot::kTrig), 0.0f);
            }
        } else {
            // The root note is read again at release. The trigger plays it with a velocity of 100.
            const uint8_t root = static_cast<uint8_t>(vp.GetStep(VoiceSlot::kRootNote));
            if (v > 0.0f)
                NoteOn(k, root, 100, false);
            else
                NoteOff(k, root);
        }
        break;
    case VoiceSlot::kNormalizeTimeSynth:
        // The stored flag alone changes no sound; the time synthesis has to run again.
        mPendingWork[k] |= Work::kTimeSynthesis;
        break;
    case VoiceSlot::kEditMode:
        // Entering mode 1 queues the segment count only when not gated, while the time synthesis
        // view is published in both cases.
        if (!IsGated()) {
            if (editMode == 1) {
                QueueSegmentCount(k);
                PublishTimeSynthesisView(k);
                if (k == mEditVoice)
                    PublishAddSynthState();
            }
        } else if (editMode == 1) {
            PublishTimeSynthesisView(k);
        }
        // Modes 0 and 2 refresh their view whatever the gate says, and even when the mode was set
        // to the value it already had.
        if (editMode == 0) {
            PublishVoiceSample(k, 1, false, -1.0f);
        } else if (editMode == 2) {
            RebuildEvolutionProfile(k, true);
            if (k == mEditVoice) {
                PublishEditProfile();
                PublishHarmonicView();
            }
        }
        // Unlike the views, the release depends on a change, so setting the same mode again does
        // not cut a playing voice.
        if (changed)
            ReleaseVoice(k, kReleaseShort);
        break;
    case VoiceSlot::kAnalyse:
        if (v > 0.0f) {
            // The voice is released before the analysis is queued. A value of 0 queues nothing.
            ReleaseVoice(k, kReleaseShort);
            mPendingWork[k] |= Work::kAnalyse;
        }
        break;
    case VoiceSlot::kMidiChannel:
        if (changed)
            ReleaseVoice(k, kReleaseNormal);
        break;
    case VoiceSlot::kCurrentSegment:
    case VoiceSlot::kIsPlaying:
        // Acts on a fall through the middle: 0.7 to 0.2 clears the time synthesis output, while
        // 0.7 to exactly 0.5 or 0.2 to 0.1 does not. This is why the old position was read before
        // the store.
        if (oldPosition > 0.5f && vp.GetParameter(s) < 0.5f && editMode == 1)
            mTimeSynthOut.fill(0.0f);
        break;
    case VoiceSlot::kPoly:
        if (changed)
            ReleaseVoice(k, kReleaseStop);
        break;
    case VoiceSlot::kLevel: {
        // Each voice owns a run of kPolyVoicesPerVoice poly voices starting at k times that
        // number. The polyphony limits how many of them get the level, and the preview voice has
        // at most two.
        const uint32_t first = k * kPolyVoicesPerVoice;
        const uint32_t used = std::min(vp.GetPolyphony(), k == kPreviewVoice ? 2u : kPolyVoicesPerVoice);
        for (uint32_t p = first; p < first + used; ++p) {
            // Kept for every poly voice of the range, also for those that do not exist at the
            // moment; the existing ones get it in their parameters too.
            mPolyTargetLevel[p] = v;
            if (mPolyVoices.Has(p))
                mPolyVoices[p].params.SetParameter(PolySlot::kTargetLevel, v);
        }
        break;
    }
    case VoiceSlot::kAuxLevel:
        // The mixer is written directly only while the voice has no current poly voice, which -1
        // stands for. The new level is in the voice parameters either way.
        if (voice.currentPolyVoice == -1 && k < AuxSendMixer::kChannels)
            mAuxMixer.SetParameter(AuxSendMixer::SlotIndex(AuxSendMixer::kAuxLevel, k), v);
        break;
    case VoiceSlot::kEvoCenter:
    case VoiceSlot::kEvoSpread:
    case VoiceSlot::kEvoBias:
    case VoiceSlot::kEvoFundBoost:
        // The preview voice lies outside the instrument voices and gets no rebuilt evolution
        // profile.
        if (k < kNumInstrumentVoices) {
            RebuildEvolutionProfile(k, false);
            PublishEditProfile();
        }
        break;
    default:
        break;
    }
    // Runs after the switch, so it also applies to slots with a case of their own. Both ranges
    // leave out their upper bound.
    if ((s >= VoiceSlot::kStartSeg && s < VoiceSlot::kFunctionPoly) ||
        (s >= VoiceSlot::kMapAmount && s < VoiceSlot::kLastActivePoint))
        OnModulationSlotChanged(k, s);
    return true;
}

// Sets one bit for each modulation source in every voice, the preview voice included. The source
// number has to stay below 32 to fit the mask.
void Palmyre::MarkSourceChanged(uint32_t source)
{
    for (auto& voice : mVoices)
        voice.changedSources |= 1u << source;
}

// Used by the settings that alter how a sample is read. It acts on the edited voice alone, and a
// pending full load makes the reload needless.
void Palmyre::ReloadWithSettings()
{
    ReleaseVoice(mEditVoice, kReleaseShort);
    if (!(mPendingWork[mEditVoice] & Work::kLoadSample))
        mPendingWork[mEditVoice] |= Work::kReloadSample;
}

// Handles the three contiguous ranges first and the single identifiers after that. Most commands
// act on the edited voice and harmonic, so their effect depends on the selection at the time of
// the call.
bool Palmyre::SetGlobal(uint32_t id, float value)
{
    const uint32_t e = mEditVoice;
    const uint32_t h = mEditHarmonic;
    if (id >= Id::kResetSlot && id < Id::kResetSlot + kNumInstrumentVoices) {
        if (IsTrigger(value))
            ResetSlot(id - Id::kResetSlot);
        return true;
    }
    if (id >= Id::kControllers && id < Id::kControllers + Id::kNumControllers) {
        mControllers[id - Id::kControllers] = value;
        // The controller number doubles as the modulation source number.
        MarkSourceChanged(id - Id::kControllers);
        return true;
    }
    if (id >= Id::kGlobalOffsets && id < Id::kGlobalOffsets + Id::kNumGlobalOffsets) {
        mGlobalOffsets[id - Id::kGlobalOffsets] = value;
        mGlobalChanged |= static_cast<uint8_t>(1u << (id - Id::kGlobalOffsets));
        return true;
    }
    switch (id) {
    case Id::kCompute:
        if (IsTrigger(value)) {
            ReleaseVoice(e, kReleaseShort);
            mPendingWork[e] |= Work::kCompute;
        }
        return true;
    case Id::kCopy:
        if (IsTrigger(value)) {
            // Copy notes where the harmonic is, not its points. Paste therefore takes the points
            // as they are when it runs, including edits made since the copy.
            mCopyVoice = e;
            mCopyHarmonic = h;
        }
        return true;
    case Id::kPaste:
        // Pasting a harmonic onto itself is ignored. Besides being pointless, it would hand memcpy
        // the same buffer as source and target, which it does not allow.
        if (IsTrigger(value) && (mCopyVoice != e || mCopyHarmonic != h)) {
            std::memcpy(mVoiceParams[e].GetPoints(h), mVoiceParams[mCopyVoice].GetPoints(mCopyHarmonic),
                        kHarmonicBufferFloats * sizeof(float));
            // The last active point goes along with the buffer, since the points alone do not tell
            // how many of them are in use.
            mVoiceParams[e].SetParameterValue(
                VoiceSlot::kLastActivePoint + h,
                mVoiceParams[mCopyVoice].GetParameterValue(VoiceSlot::kLastActivePoint + mCopyHarmonic));
            PublishAddSynthState();
            mPendingWork[e] |= Work::kTimeSynthesis;
            mVoices[e].editedHarmonics |= 1u << h;
        }
        return true;
    case Id::kInit:
        // The trigger is dropped while gated, not kept for later.
        if (IsTrigger(value) && !IsGated()) {
            std::fill_n(mVoiceParams[e].GetPoints(h), 64, 0.0f);
            mVoiceParams[e].SetParameterValue(VoiceSlot::kLastActivePoint + h, 0.0f);
            PublishHarmonic(e, h);
            PublishAddSynthState();
            mPendingWork[e] |= Work::kTimeSynthesis;
            mVoices[e].editedHarmonics |= 1u << h;
        }
        return true;
    case Id::kResetAll:
        if (IsTrigger(value)) {
            for (uint32_t harmonic = 0; harmonic < kNumHarmonics; ++harmonic) {
                std::fill_n(mVoiceParams[e].GetPoints(harmonic), kHarmonicBufferFloats, 0.0f);
                mVoiceParams[e].SetParameterValue(VoiceSlot::kLastActivePoint + harmonic, 0.0f);
                QueueHarmonicBuffer(e, harmonic);
            }
            mPendingWork[e] |= Work::kTimeSynthesis;
            // Marks all harmonics as edited at once. The synthesis was queued a single time after
            // the loop, not once for each harmonic.
            mVoices[e].editedHarmonics = ~0u;
            PublishAddSynthState();
        }
        return true;
    case Id::kPanic:
        if (IsTrigger(value)) {
            ResetAllVoices();
            // Notes still waiting to start are dropped too; otherwise they could sound after the
            // voices were reset.
            mWaitingCount = 0;
        }
        return true;
    case Id::kPitchBend:
        // Goes through SetVoiceParameter for each voice, the preview voice included.
        for (uint32_t k = 0; k < kNumVoices; ++k)
            SetVoiceParameter(k, VoiceSlot::kPitchBend, value);
        return true;
    case Id::kModWheel:
        mModWheel = value;
        MarkSourceChanged(15);
        return true;
    case Id::kAfterTouch:
        mAfterTouch = value;
        MarkSourceChanged(14);
        return true;
    case Id::kExpression:
        mExpression = value;
        MarkSourceChanged(16);
        return true;
    case Id::kSustain:
        mSustain = value;
        MarkSourceChanged(23);
        return true;
    // A positive value opens the preset bracket and 0 closes it; the parameters of the preset are
    // expected in between.
    case Id::kPresetLoading:
        if (value > 0.0f)
            BeginPresetLoading();
        else
            EndPresetLoading();
        return true;
    case Id::kSampleUpdate:
    case Id::kHarmonicSampleUpdate:
    case Id::kHarmonicOutputUpdate:
        return false;
    case Id::kMasterTuning:
        for (uint32_t k = 0; k < kNumVoices; ++k)
            SetVoiceParameter(k, VoiceSlot::kTuning, value);
        return true;
    case Id::kKeyboardRoot:
    case Id::kKeyboardBaseInt:
    case Id::kKeyboardBaseFrc:
        for (uint32_t k = 0; k < kNumVoices; ++k)
            SetVoiceParameter(k, VoiceSlot::kKeyboardRoot + (id - Id::kKeyboardRoot), value);
        return true;
    case Id::kMasterVolume:
        mMasterVolume.SetPosition(value);
        return true;
    // Accepted without effect: the meters and the armed state of the preview are set by the engine
    // and are read through GetParameter.
    case Id::kMasterVuMeterL:
    case Id::kMasterVuMeterR:
    case Id::kPreviewInstrument:
        return true;
    case Id::kPreviewVolume:
        mPreviewVolume = value;
        return true;
    case Id::kResamplingQuality:
        // Three levels: 0.5 gives 1 and 0.8 gives lround(1.6) = 2. GetParameter divides by the
        // same 2.
        mResamplingQuality = static_cast<int>(std::lround(2.0f * value));
        ReloadWithSettings();
        return true;
    case Id::kBCResample:
        mBitCrushResample = value != 0.0f;
        ReloadWithSettings();
        return true;
    case Id::kGUILoaded:
        // Sends the state of the instrument voices again for their current mode, then reports the
        // parameter as 0 at the end.
        if (value >= 0.5f) {
            for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
                const int mode = mVoiceParams[k].GetStep(VoiceSlot::kEditMode);
                if (mode == 0)
                    PublishVoiceSample(k, 1, false, -1.0f);
                else if (mode == 1)
                    PublishTimeSynthesisView(k);
            }
            PublishAddSynthState();
            PublishEditProfile();
            PushOutputParameter(Id::kGUILoaded, 0.0f);
        }
        return true;
    default:
        return false;
    }
}

// Writes one coordinate of the edited harmonic. Pairs are stored interleaved, X at even and Y at
// odd elements: X of point 5 is element 10 and its Y is element 11.
void Palmyre::SetPointCoordinate(uint32_t id, float value)
{
    const uint32_t element =
        id < Id::kAddSynthPointY ? 2 * (id - Id::kAddSynthPointX) : 2 * (id - Id::kAddSynthPointY) + 1;
    VoiceParams& vp = mVoiceParams[mEditVoice];
    float* buffer = vp.GetPoints(mEditHarmonic);
    // An unchanged coordinate must not queue another synthesis.
    if (buffer[element] == value)
        return;
    buffer[element] = value;
    mPendingWork[mEditVoice] |= Work::kTimeSynthesis;
    mVoices[mEditVoice].editedHarmonics |= 1u << mEditHarmonic;
    const uint32_t last = static_cast<uint32_t>(vp.GetStep(VoiceSlot::kLastActivePoint + mEditHarmonic));
    // The last active index is inclusive: with last = 3 the pairs 0 to 3 are in use, elements 0 to
    // 7. An edit beyond them is stored and marked, but the buffer is not queued for the view.
    if (!IsGated() && vp.GetStep(VoiceSlot::kEditMode) == 1 && element < 2 * (last + 1))
        QueueHarmonicBuffer(mEditVoice, mEditHarmonic);
}

namespace {

// The pair a point edit starts at: from 1 to 128, 0 when the value gives none
// (a value below 1/129, negative or NaN), which the edits ignore.
uint32_t PointPair(float value)
{
    const float p = std::floor(129.0f * value);
    // Written as a negation because NaN fails every comparison. A test for p < 1 would let it
    // through to the integer conversion, which is undefined for NaN. For normal input, 0.5 gives
    // 64.5 and so 64, and 1.0 gives 129, limited to 128.
    if (!(p >= 1.0f))
        return 0;
    return p > 128.0f ? 128u : static_cast<uint32_t>(p);
}

} // namespace

// Opens a gap by moving pairs up. The pair at p - 1 is not cleared, so the new point starts as a
// copy: with p = 3, pair 2 goes to 3 and both are equal until a coordinate is set.
void Palmyre::InsertPoint(float value)
{
    VoiceParams& vp = mVoiceParams[mEditVoice];
    const uint32_t slot = VoiceSlot::kLastActivePoint + mEditHarmonic;
    const uint32_t last = static_cast<uint32_t>(vp.GetStep(slot));
    // With all points in use, or with no usable position, the edit is dropped without any change.
    const uint32_t p = PointPair(value);
    if (last + 1 >= kPointsPerHarmonic || p == 0)
        return;
    // The index rises even when the test below finds nothing to move.
    vp.SetParameterValue(slot, static_cast<float>(last + 1));
    float* pairs = vp.GetPoints(mEditHarmonic);
    if (2 * p < kHarmonicBufferFloats) {
        // Pairs p - 1 to 126 move up by one; the last pair is lost.
        for (uint32_t i = kPointsPerHarmonic - 2; i + 1 >= p; --i) {
            // The loop runs from the top down so that each pair is read before the one below
            // overwrites its place.
            pairs[2 * (i + 1)] = pairs[2 * i];
            pairs[2 * (i + 1) + 1] = pairs[2 * i + 1];
            if (i == 0)
                break;
        }
    }
    mPendingWork[mEditVoice] |= Work::kTimeSynthesis;
    mVoices[mEditVoice].editedHarmonics |= 1u << mEditHarmonic;
    if (!IsGated() && vp.GetStep(VoiceSlot::kEditMode) == 1)
        QueueHarmonicBuffer(mEditVoice, mEditHarmonic);
}

// The reverse of InsertPoint: moves pairs down from the bottom up, so each one is read before it
// is overwritten. With p = 3, pair 3 lands on 2, and the topmost pair keeps its old content.
void Palmyre::RemovePoint(float value)
{
    VoiceParams& vp = mVoiceParams[mEditVoice];
    const uint32_t slot = VoiceSlot::kLastActivePoint + mEditHarmonic;
    const uint32_t last = static_cast<uint32_t>(vp.GetStep(slot));
    const uint32_t p = PointPair(value);
    // The last remaining point cannot be removed, which also keeps last - 1 from going below zero.
    if (last == 0 || p == 0)
        return;
    float* pairs = vp.GetPoints(mEditHarmonic);
    if (2 * p < kHarmonicBufferFloats) {
        // Pairs p to 127 move down by one; pair p - 1 disappears.
        for (uint32_t i = p; i < kPointsPerHarmonic; ++i) {
            pairs[2 * (i - 1)] = pairs[2 * i];
            pairs[2 * (i - 1) + 1] = pairs[2 * i + 1];
        }
    }
    vp.SetParameterValue(slot, static_cast<float>(last - 1));
    mPendingWork[mEditVoice] |= Work::kTimeSynthesis;
    mVoices[mEditVoice].editedHarmonics |= 1u << mEditHarmonic;
    if (!IsGated() && vp.GetStep(VoiceSlot::kEditMode) == 1)
        QueueHarmonicBuffer(mEditVoice, mEditHarmonic);
}

// Empties a voice: sample, segments and path. The segments are cleared later by the queued work,
// while the path is gone when this returns.
void Palmyre::ResetSlot(uint32_t k)
{
    VoiceParams& vp = mVoiceParams[k];
    VoiceChannel& voice = mVoices[k];
    vp.ClearSample();
    ReleaseVoice(k, kReleaseStop);
    voice.pendingSegments = 128;
    mPendingWork[k] |= Work::kClearSegments;
    PublishHarmonic(k, mEditHarmonic);
    PublishAddSynthState();
    std::memset(voice.audioSamplePath, 0, sizeof(voice.audioSamplePath));
    // Pushed after the memset, so the receiver gets the emptied path. During preset loading the
    // report is left out.
    if (!mPresetLoading)
        PushOutputData(Id::kAudioSamplePath + k, kPathSize, voice.audioSamplePath);
    PushOutputParameter(VoiceParamId(k, VoiceSlot::kTimeSynthesisFs), vp.GetParameter(VoiceSlot::kTimeSynthesisFs));
    if (vp.GetStep(VoiceSlot::kEditMode) != 1)
        PublishVoiceSample(k, 1, false, vp.GetParameterValue(VoiceSlot::kFs));
}

// Opens the preset bracket. mWorkPending holds back the preview until EndPresetLoading finds no
// work left, and output reported before the preset is discarded.
void Palmyre::BeginPresetLoading()
{
    mPresetLoading = true;
    mWorkPending = true;
    ResetAllVoices();
    RerouteWaitingNotes();
    mChain.RestoreStoredValue();
    ClearOutputParameters();
    ClearOutputData();
}

void Palmyre::EndPresetLoading()
{
    // Cleared before anything is published below, since other methods, such as ResetSlot, hold
    // back reports while it is set.
    mPresetLoading = false;
    mReady = true;
    // While the output is silent (a new engine, or one whose sound has died
    // away) the levels of the preset apply at once: ramping up from silence
    // would fade in the first note of a render that starts with the preset.
    if (mMasterMeter[0] == 0.0f && mMasterMeter[1] == 0.0f) {
        mMainMixer.SnapGains();
        mAuxMixer.SnapGains();
        mMasterGain = mMainMixer.SlewedGain(mMasterVolume.value, -1.0f);
    }
    const int editMode = mVoiceParams[mEditVoice].GetStep(VoiceSlot::kEditMode);
    if (editMode == 2) {
        RebuildEvolutionProfile(mEditVoice, true);
        PublishEditProfile();
        PublishHarmonicView();
    } else if (editMode == 1) {
        PublishAddSynthState();
    }
    // Voices in sample mode get their view rebuilt here; an empty path clears the view, so nothing
    // of the previous preset stays visible.
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        if (mVoiceParams[k].GetStep(VoiceSlot::kEditMode) != 0)
            continue;
        if (mVoices[k].audioSamplePath[0] == '\0')
            ClearVoiceSample(k);
        else
            PublishVoiceSample(k, 1, false, mVoiceParams[k].GetParameterValue(VoiceSlot::kFs));
    }
    // A preset that leaves the chain mode at 0 gets mode 1, and the change is reported as a
    // position, not as the raw value.
    if (mChain.GetParameterSlot(PalmyreChain::kMode).value == 0.0f) {
        mChain.SetValue(PalmyreChain::kMode, 1.0f);
        PushOutputParameter(Id::kChainMode, mChain.GetParameter(PalmyreChain::kMode));
    }
    // With work still queued the flag stays set, so the preview test below fails as well.
    if (!AnyPendingWork())
        mWorkPending = false;
    if (mPreviewTriggered && PreviewMayPlay(true))
        PlayPreview();
}

// The preview has to be armed and its voice free of pending work. The voice trigger passes false
// and ignores a pending job; EndPresetLoading passes true and waits for it.
bool Palmyre::PreviewMayPlay(bool checkJob) const
{
    return mPreviewArmed && !mWorkPending && mPendingWork[kPreviewVoice] == 0 && !(checkJob && mJobPending);
}

// Restarts the preview: both of its poly voices are released first, then sustain and loop are set,
// and the note starts last. Setting the slots through SetVoiceParameter gives them their usual
// follow-up.
void Palmyre::PlayPreview()
{
    mPreviewTriggered = false;
    ReleasePolyVoice(kPreviewPolyVoice, kReleaseShort, false);
    ReleasePolyVoice(kPreviewPolyVoice + 1, kReleaseShort, false);
    VoiceParams& vp = mVoiceParams[kPreviewVoice];
    const uint8_t note = static_cast<uint8_t>(vp.GetStep(VoiceSlot::kRootNote));
    SetVoiceParameter(kPreviewVoice, VoiceSlot::kSustain, 0.0f);
    if (vp.GetStep(VoiceSlot::kEditMode) == 2) {
        SetVoiceParameter(kPreviewVoice, VoiceSlot::kLoopActive, 1.0f);
        // The countdown is in samples. At 48000 Hz this is 4500 samples, against 45000 in the
        // other modes, where the loop is switched off.
        mPreviewCountdown = static_cast<int32_t>(mSampleRate * 0.09375f);
    } else {
        SetVoiceParameter(kPreviewVoice, VoiceSlot::kLoopActive, 0.0f);
        mPreviewCountdown = static_cast<int32_t>(mSampleRate * 0.9375f);
    }
    NoteOn(kPreviewVoice, note, 64, false);
    PublishPreviewView();
}

// Also drops a latched request, so a preview that was still waiting does not start after the stop.
void Palmyre::StopPreview()
{
    mPreviewTriggered = false;
    ReleasePolyVoice(kPreviewPolyVoice, kReleaseNormal, false);
    ReleasePolyVoice(kPreviewPolyVoice + 1, kReleaseNormal, false);
    for (auto& g : mVoices[kPreviewVoice].generators)
        g.SetParameter(VoiceGenerator::kOnOff, 0.0f);
}

// The counterpart of SetParameter, with the same ascending order of tests. It returns -1 for
// unknown identifiers and for those that carry data, and 0 for commands, which have no state to
// read.
float Palmyre::GetParameter(uint32_t id)
{
    if (id >= Id::kEngineCount || id < Id::kTimeSynthOut)
        return -1.0f;
    if (id < Id::kProfile)
        return mTimeSynthOut[id - Id::kTimeSynthOut];
    if (id < Id::kProfileFeedback)
        return 0.0f;
    if (id < Id::kVoiceParams)
        return mProfiles->Feedback()[id - Id::kProfileFeedback];
    if (id < Id::kVoiceFx) {
        const uint32_t k = (id - Id::kVoiceParams) / Id::kVoiceParamsPerVoice;
        const uint32_t s = (id - Id::kVoiceParams) % Id::kVoiceParamsPerVoice;
        const float position = mVoiceParams[k].GetParameter(s);
        return s == VoiceSlot::kSpeed ? 1.0f - position : position;
    }
    if (id < Id::kAuxFx)
        return mVoices[(id - Id::kVoiceFx) / Id::kInsertFxParams].insertFx.GetParameter((id - Id::kVoiceFx) %
                                                                                        Id::kInsertFxParams);
    if (id < Id::kMasterFx)
        return mAuxFx.GetParameter(id - Id::kAuxFx);
    if (id < Id::kMixer)
        return mMasterFx[(id - Id::kMasterFx) / Id::kInsertFxParams].GetParameter((id - Id::kMasterFx) %
                                                                                  Id::kInsertFxParams);
    if (id < Id::kPreviewLevel)
        return GetMixerParameter(id - Id::kMixer);
    if (id == Id::kPreviewLevel)
        return mPreviewLevel.GetPosition();
    if (id == Id::kPreviewPan)
        return mPreviewPan.GetPosition();
    if (id < Id::kCurrentEditVoice) {
        const uint32_t f = id - Id::kGenerators;
        const uint32_t k = f / Id::kGeneratorsPerVoice;
        const uint32_t g = (f % Id::kGeneratorsPerVoice) / Id::kGeneratorParams;
        const uint32_t param = f % Id::kGeneratorParams;
        const int64_t current = mVoices[k].currentPolyVoice;
        // The output and feedback slots change while a note plays, so they are read from the
        // current poly voice if there is one. The other slots come from the voice's own
        // generators, which SetParameter writes.
        if ((param == VoiceGenerator::kOutputValue || param >= VoiceGenerator::kFeedbackNextPoint) && current >= 0)
            return mPolyVoices[current].generatorRefs[g]->GetParameter(param);
        return mVoices[k].generators[g].GetParameter(param);
    }
    // Nine steps between ten voices, so the last one is reported as 1.0; SetParameter clamps that
    // back to it.
    if (id == Id::kCurrentEditVoice)
        return static_cast<float>(mEditVoice) / 9.0f;
    if (id == Id::kCurrentSynthesisEditIdx)
        return static_cast<float>(mEditHarmonic) / 31.0f;
    if (id < Id::kChain)
        return -1.0f; // paths
    if (id < Id::kAddSynthNbSegments) {
        // These two hold blocks of step data, which GetParameterData returns.
        if (id == Id::kChainCurrentStepData || id == Id::kChainPositionInStepData)
            return -1.0f;
        return mChain.GetParameter(id - Id::kChain);
    }
    if (id < Id::kAddSynthLastActivePoint)
        return static_cast<float>(mVoiceParams[id - Id::kAddSynthNbSegments].SegmentCount()) * kSegmentScale;
    if (id == Id::kAddSynthPointsBuffer)
        return -1.0f;
    if (id < Id::kPatterns)
        return 0.0f; // 19062 and the point edits
    if (id < Id::kGlobals) {
        const uint32_t param = (id - Id::kPatterns) % Id::kPatternParams;
        if (param == PalmyreSequencer::kMatrixState || param == PalmyreSequencer::kMatrixPitchState ||
            param == PalmyreSequencer::kMatrixVelocityState)
            return -1.0f;
        return mChain.GetSequencer((id - Id::kPatterns) / Id::kPatternParams).GetParameter(param);
    }
    if (id >= Id::kControllers && id < Id::kControllers + Id::kNumControllers)
        return mControllers[id - Id::kControllers];
    if (id >= Id::kGlobalOffsets && id < Id::kGlobalOffsets + Id::kNumGlobalOffsets)
        return mGlobalOffsets[id - Id::kGlobalOffsets];
    switch (id) {
    case Id::kModWheel:
        return mModWheel;
    case Id::kAfterTouch:
        return mAfterTouch;
    case Id::kExpression:
        return mExpression;
    case Id::kMasterTuning:
        // Voice 0 answers for all, since the global command writes the same position to each
        // voice. The keyboard parameters below work the same way.
        return mVoiceParams[0].GetParameter(VoiceSlot::kTuning);
    case Id::kKeyboardRoot:
    case Id::kKeyboardBaseInt:
    case Id::kKeyboardBaseFrc:
        return mVoiceParams[0].GetParameter(VoiceSlot::kKeyboardRoot + (id - Id::kKeyboardRoot));
    case Id::kMasterVolume:
        return mMasterVolume.GetPosition();
    case Id::kMasterVuMeterL:
        return mMasterMeter[0];
    case Id::kMasterVuMeterR:
        return mMasterMeter[1];
    case Id::kPreviewVolume:
        return mPreviewVolume;
    case Id::kPreviewInstrument:
        return mPreviewArmed ? 1.0f : 0.0f;
    case Id::kResamplingQuality:
        return static_cast<float>(mResamplingQuality) / 2.0f;
    case Id::kBCResample:
        return mBitCrushResample ? 1.0f : 0.0f;
    case Id::kSampleUpdate:
    case Id::kHarmonicSampleUpdate:
    case Id::kHarmonicOutputUpdate:
        return -1.0f;
    default:
        return 0.0f; // the commands, "Compute" to "Panic", sustain, "PresetLoading", "GUILoaded"
    }
}

} // namespace Norvane::PalmyreEngine

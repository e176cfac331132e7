/*
 * Turns the patch's numeric ids and codes into calls on one voice's modules, or on the engine-wide
 * modules reached through the voice's core. A route is made in two halves: AcquireOutput yields
 * the address of a source's signal, and ConnectInput hands that address to the destination under
 * an identifier, which later amount changes and the removal use to find the entry.
 * ConnectOutputToInput joins the two halves; undoing a route takes DisconnectInput and
 * ReleaseOutput separately. No state is kept here, so the caller has to remember which id, code
 * and identifier belong together. The switches repeat the same numbering, so a renumbered port
 * must change in each of them.
 */
#include "engine/PatchRouting.h"

#include "engine/PolyEngine.h"
#include "engine/PolyVoice.h"

namespace Norvane::Orrery {

namespace {

// Output kinds of an analogue oscillator in output-id order.
constexpr int32_t kAnalogOrder[7] = {CAnalogOsc::kSine,  CAnalogOsc::kSaw,   CAnalogOsc::kTriangle, CAnalogOsc::kPulse,
                                     CAnalogOsc::kMixed, CAnalogOsc::kReset, CAnalogOsc::kCombined};

// Analogue oscillator and output kind of ids 0..54; false for another id.
bool AnalogOutput(int32_t id, int& osc, int32_t& kind)
{
    // osc and kind are left untouched on failure, so the callers fall through to their own switch
    // with the id alone.
    if (id < 0 || id > 54)
        return false;
    // Oscillator 0 has six ids, 0..5, and so never reaches the seventh kind, kCombined.
    if (id < 6) {
        osc = 0;
        kind = kAnalogOrder[id];
    } else if (id < 13) {
        // Oscillator 1 is the one with seven ids, 6..12; id 12 gives index 6, kCombined. This
        // extra id is why the later oscillators start at 13 and not at 12.
        osc = 1;
        kind = kAnalogOrder[id - 6];
    } else {
        // From id 13 on each oscillator takes six ids. Id 20 gives 7 / 6 = 1, so oscillator 3, and
        // 7 % 6 = 1, so kSaw; the last id, 54, gives oscillator 8 and kReset.
        osc = 2 + (id - 13) / 6;
        kind = kAnalogOrder[(id - 13) % 6];
    }
    return true;
}

} // namespace

// Analogue ids are resolved by arithmetic first, the rest by the switch, where the module index is
// the id minus the first id of its group: 64 is mAdsr[2]. Ids from 91 to 99 and the note outputs
// belong to the core, so a voice without one gets null for them.
PortSignal* AcquireOutput(CPolyVoice& voice, int32_t id)
{
    int osc = 0;
    int32_t kind = 0;
    if (AnalogOutput(id, osc, kind))
        return voice.mAnalogOsc[osc].AcquireOscOutput(kind);
    CSynthCore* core = voice.mCore;
    switch (id) {
    case 55:
    case 56:
    case 57:
    case 58:
        return voice.mWaveOsc[id - 55].AcquireWaveOutput();
    case 59:
    case 60:
        return voice.mFilter[id - 59].AcquireFilterOutput();
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
        return voice.mAdsr[id - 62].AcquireOutput();
    case 70:
    case 71:
        return voice.mPointEnv[id - 70].AcquireOutput();
    case 72:
    case 73:
        return voice.mAmp[id - 72].AcquireAmpOutput();
    case 74:
        return voice.mPan.AcquirePanOutput(0);
    case 75:
        return voice.mPan.AcquirePanOutput(1);
    case 78:
        return voice.mNoise.AcquireNoiseOutput(CNoiseSource::kWhite);
    case 91:
    // These four ids share LFO 0 and have no signal to hand out, so the null returned here does
    // not mean that nothing happened: the use has been added, and ReleaseOutput with the same id
    // takes it back.
    case 92:
    case 93:
    case 94:
        // A use of engine LFO 0 without a buffer.
        if (core)
            core->mLfo[0].AddUse();
        return nullptr;
    case 95:
    // Ids 95..97 are engine LFOs 0..2, shared by the voices, unlike the mLfo array inside a voice,
    // which has no output id here.
    case 96:
    case 97:
        return core ? core->mLfo[id - 95].AcquireLfoOutput(CLfo::kSum) : nullptr;
    case 98:
        return core ? core->mNoise.AcquireNoiseOutput(CNoiseSource::kWhite) : nullptr;
    case 99:
        return core ? core->mNoise.AcquireNoiseOutput(CNoiseSource::kPink) : nullptr;
    // The assigner holds one set of note signals per voice, so the voice's index goes along with
    // the id.
    case kOutKeyPitch:
    case kOutGate:
    case kOutVelocity:
    case kOutPressure:
    case kOutModWheel:
    case kOutPitchWheel:
        return core ? core->mAssigner.AcquireNoteOutput(voice.mIndex, id) : nullptr;
    case 111:
        return voice.mMixer.AcquireAudioOutput();
    default:
        return nullptr;
    }
}

// Mirrors AcquireOutput case by case and must be given the same id, since the module, and for some
// modules the output kind, are worked out again from it. Inputs still connected to the output are
// not looked for, so disconnect them first.
void ReleaseOutput(CPolyVoice& voice, int32_t id)
{
    int osc = 0;
    int32_t kind = 0;
    if (AnalogOutput(id, osc, kind)) {
        voice.mAnalogOsc[osc].ReleaseOscOutput(kind);
        return;
    }
    CSynthCore* core = voice.mCore;
    switch (id) {
    case 55:
    case 56:
    case 57:
    case 58:
        voice.mWaveOsc[id - 55].ReleaseWaveOutput();
        break;
    case 59:
    case 60:
        voice.mFilter[id - 59].ReleaseFilterOutput();
        break;
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
        voice.mAdsr[id - 62].ReleaseOutput();
        break;
    case 70:
    case 71:
        voice.mPointEnv[id - 70].ReleaseOutput();
        break;
    case 72:
    case 73:
        voice.mAmp[id - 72].ReleaseAmpOutput();
        break;
    case 74:
        voice.mPan.ReleasePanOutput(0);
        break;
    case 75:
        voice.mPan.ReleasePanOutput(1);
        break;
    case 78:
        voice.mNoise.ReleaseNoiseOutput(CNoiseSource::kWhite);
        break;
    case 91:
    case 92:
    case 93:
    case 94:
        if (core)
            core->mLfo[0].RemoveUse();
        break;
    case 95:
    case 96:
    case 97:
        if (core)
            core->mLfo[id - 95].ReleaseLfoOutput(CLfo::kSum);
        break;
    case 98:
        if (core)
            core->mNoise.ReleaseNoiseOutput(CNoiseSource::kWhite);
        break;
    case 99:
        if (core)
            core->mNoise.ReleaseNoiseOutput(CNoiseSource::kPink);
        break;
    // The one note output with a release; the assigner's call takes no voice index, although the
    // acquisition passed one.
    case kOutPitchWheel:
        if (core)
            core->mAssigner.ReleasePitchWheel();
        break;
    case 111:
        voice.mMixer.ReleaseAudioOutput();
        break;
    default:
        // Ids 100, 102 and 104-106 stay acquired for good.
        break;
    }
}

// Two sorts of input are served. List inputs take several sources, each under its identifier, and
// return the list's own result. Single-slot inputs (reset, gate, amplifier and pan audio, mixer
// sources) replace whatever was connected and ignore the identifier. The source address is passed
// on as it is, so the output has to stay acquired while the route exists.
int ConnectInput(CPolyVoice& voice, int32_t code, const PortSignal* source, int32_t identifier)
{
    switch (code) {
    case 0:
    // Analogue inputs are numbered in strides of four, so the quotient is the oscillator and the
    // remainder the kind of input: 6 is oscillator 1, reset. Oscillator 2 has only frequency (8)
    // and width (9).
    case 4:
    case 8:
        return voice.mAnalogOsc[code / 4].AddFrequencyInput(source, identifier);
    case 1:
    case 5:
    case 9:
        return voice.mAnalogOsc[code / 4].AddWidthInput(source, identifier);
    case 2:
    // Null is a valid argument, the one DisconnectInput uses to detach the slot, so the result is
    // 0 for it too.
    case 6:
        voice.mAnalogOsc[code / 4].SetResetSource(source);
        return 0;
    case 3:
    case 7:
        return voice.mAnalogOsc[code / 4].AddLevelInput(source, identifier);
    case 29:
    // Two codes per wave oscillator, pitch on the odd one and the second input on the even one: 33
    // is (33 - 29) / 2 = oscillator 2.
    case 31:
    case 33:
    case 35:
        return voice.mWaveOsc[(code - 29) / 2].AddPitchInput(source, identifier);
    case 30:
    case 32:
    case 34:
    case 36:
        return voice.mWaveOsc[(code - 30) / 2].AddSecondInput(source, identifier);
    case 37:
    // Three codes per filter, in the order audio, cutoff, resonance; 41 is (41 - 38) / 3 = filter
    // 1, cutoff.
    case 40:
        return voice.mFilter[(code - 37) / 3].AddAudioInput(source, identifier);
    case 38:
    case 41:
        return voice.mFilter[(code - 38) / 3].AddCutoffInput(source, identifier);
    case 39:
    case 42:
        return voice.mFilter[(code - 39) / 3].AddResonanceInput(source, identifier);
    case 46:
    // Five codes per envelope: the gate, then sustain, attack, decay and scale. Only the first two
    // ADSR envelopes can be reached by a code, although six have output ids.
    case 51:
        voice.mAdsr[code == 46 ? 0 : 1].SetGateSource(source);
        return 0;
    case 47:
        return voice.mAdsr[0].SustainMod().Add(source, identifier);
    case 48:
        return voice.mAdsr[0].AttackMod().Add(source, identifier);
    case 49:
        return voice.mAdsr[0].DecayMod().Add(source, identifier);
    case 50:
        return voice.mAdsr[0].ScaleMod().Add(source, identifier);
    case 52:
        return voice.mAdsr[1].SustainMod().Add(source, identifier);
    case 53:
        return voice.mAdsr[1].AttackMod().Add(source, identifier);
    case 54:
        return voice.mAdsr[1].DecayMod().Add(source, identifier);
    case 55:
        return voice.mAdsr[1].ScaleMod().Add(source, identifier);
    case 86:
    case 88:
        voice.mPointEnv[(code - 86) / 2].SetGateSource(source);
        return 0;
    case 87:
    case 89:
        return voice.mPointEnv[(code - 87) / 2].AddInput(source, identifier);
    case 90:
    // The amplifiers start at 90 and 94 and use three codes each, so 93 matches no case. A single
    // slot cannot be full, so the only failure reported is a null source, which has by then
    // already been passed on.
    case 94:
        voice.mAmp[code == 90 ? 0 : 1].ConnectInput(1, source);
        return source ? 0 : 1;
    case 91:
    case 95:
        voice.mAmp[code == 91 ? 0 : 1].ConnectInput(2, source);
        return source ? 0 : 1;
    case 92:
    case 96:
        return voice.mAmp[code == 92 ? 0 : 1].AddGainInput(source, identifier);
    case 97:
        voice.mPan.ConnectInput(source);
        return source ? 0 : 1;
    case 98:
        return voice.mPan.AddPanInput(source, identifier);
    case 111:
    case 112:
    case 113:
    // Mixer sources count from 1: code 111 is source 1 and 114 is source 4. The modulation lists
    // below follow the same habit, 116 being list 1.
    case 114:
        voice.mMixer.ConnectSource(code - 110, source);
        return source ? 0 : 1;
    case 115:
        voice.mMixer.SetGateSource(source);
        return 0;
    case 116:
    case 117:
        return voice.mMixer.AddInput(code - 115, source, identifier);
    // A code without a case gives 0 as well, so the result alone does not prove that the code
    // exists.
    default:
        return 0;
    }
}

// List inputs drop the entry with this identifier, which must be the full sum it was connected
// under. Single slots are emptied whichever source they hold. The source output stays acquired
// until ReleaseOutput is called for it.
void DisconnectInput(CPolyVoice& voice, int32_t code, int32_t identifier)
{
    switch (code) {
    case 0:
    case 4:
    case 8:
        voice.mAnalogOsc[code / 4].RemoveFrequencyInput(identifier);
        break;
    case 1:
    case 5:
    case 9:
        voice.mAnalogOsc[code / 4].RemoveWidthInput(identifier);
        break;
    case 2:
    case 6:
        voice.mAnalogOsc[code / 4].SetResetSource(nullptr);
        break;
    case 3:
    case 7:
        voice.mAnalogOsc[code / 4].RemoveLevelInput(identifier);
        break;
    case 29:
    case 31:
    case 33:
    case 35:
        voice.mWaveOsc[(code - 29) / 2].RemovePitchInput(identifier);
        break;
    case 30:
    case 32:
    case 34:
    case 36:
        voice.mWaveOsc[(code - 30) / 2].RemoveSecondInput(identifier);
        break;
    case 37:
    // The filter has one removal call for its three lists, told apart by number: 2 is audio, 0
    // cutoff and 1 resonance, which is not the order of the codes.
    case 40:
        voice.mFilter[(code - 37) / 3].RemoveFilterInput(2, identifier);
        break;
    case 38:
    case 41:
        voice.mFilter[(code - 38) / 3].RemoveFilterInput(0, identifier);
        break;
    case 39:
    case 42:
        voice.mFilter[(code - 39) / 3].RemoveFilterInput(1, identifier);
        break;
    case 46:
    case 51:
        voice.mAdsr[code == 46 ? 0 : 1].SetGateSource(nullptr);
        break;
    case 86:
    case 88:
        voice.mPointEnv[(code - 86) / 2].SetGateSource(nullptr);
        break;
    case 87:
    case 89:
        voice.mPointEnv[(code - 87) / 2].RemoveInput(identifier);
        break;
    case 90:
    case 94:
        voice.mAmp[code == 90 ? 0 : 1].DisconnectInput(1);
        break;
    case 91:
    case 95:
        voice.mAmp[code == 91 ? 0 : 1].DisconnectInput(2);
        break;
    case 92:
    case 96:
        voice.mAmp[code == 92 ? 0 : 1].RemoveGainInput(identifier);
        break;
    case 97:
        voice.mPan.DisconnectInput();
        break;
    case 98:
        voice.mPan.RemovePanInput(identifier);
        break;
    case 111:
    case 112:
    case 113:
    case 114:
        voice.mMixer.DisconnectSource(code - 110);
        break;
    case 115:
        voice.mMixer.SetGateSource(nullptr);
        break;
    case 116:
    case 117:
        voice.mMixer.RemoveInput(code - 115, identifier);
        break;
    default:
        // The envelopes' modulation lists (47-55) have no disconnection.
        break;
    }
}

void SetInputAmount(CPolyVoice& voice, int32_t sourceId, int32_t offset, float amount, int32_t entryMode,
                    int32_t sourceKind, int32_t code)
{
    // Has to be the same sum as in ConnectOutputToInput, or the entry will not be found. Two
    // routes from one output into the same list can be told apart by different offsets.
    const int32_t id = sourceId + offset;
    switch (code) {
    case 0:
    case 4:
    case 8:
        voice.mAnalogOsc[code / 4].SetFrequencyAmountFirst(id, amount, sourceKind);
        break;
    case 1:
    case 5:
    case 9:
        voice.mAnalogOsc[code / 4].SetWidthAmount(id, amount);
        break;
    case 3:
    case 7:
        voice.mAnalogOsc[code / 4].SetLevelAmount(id, amount);
        break;
    case 29:
    case 31:
    case 33:
    case 35:
        voice.mWaveOsc[(code - 29) / 2].SetPitchAmount(id, amount);
        break;
    case 30:
    case 32:
    case 34:
    case 36:
        voice.mWaveOsc[(code - 30) / 2].SetSecondAmount(id, amount);
        break;
    case 37:
    case 40:
        voice.mFilter[(code - 37) / 3].SetAudioGain(id, amount);
        break;
    case 38:
    case 41:
        voice.mFilter[(code - 38) / 3].SetCutoffAmount(id, amount);
        break;
    case 39:
    case 42:
        voice.mFilter[(code - 39) / 3].SetResonanceAmount(id, amount);
        break;
    case 87:
    case 89:
        voice.mPointEnv[(code - 87) / 2].SetInputAmount(id, amount);
        break;
    case 90:
    // Amplifier and mixer audio slots hold one source, so their gain belongs to the slot and id
    // plays no part.
    case 94:
        voice.mAmp[code == 90 ? 0 : 1].SetInputGain(1, amount);
        break;
    case 91:
    case 95:
        voice.mAmp[code == 91 ? 0 : 1].SetInputGain(2, amount);
        break;
    case 92:
    case 96:
        voice.mAmp[code == 92 ? 0 : 1].SetGainAmount(id, amount, entryMode);
        break;
    case 98:
        voice.mPan.SetPanAmount(id, amount);
        break;
    case 111:
    case 112:
    case 113:
    case 114:
        voice.mMixer.SetSourceGain(code - 110, amount);
        break;
    case 116:
    case 117:
        voice.mMixer.SetInputAmount(code - 115, id, amount);
        break;
    // Gates, the oscillator reset, the pan's audio input and the ADSR modulation lists end up
    // here: no amount can be set for them by code.
    default:
        break;
    }
}

namespace {

// Destination of an engine-wide code. At most one of the two pointers is set, and list has a
// meaning only together with lfo.
struct EngineList {
    CLfo* lfo = nullptr;
    int32_t list = 0;
    CNoiseSource* noise = nullptr;
};

EngineList EngineInput(CSynthCore& core, int32_t code)
{
    switch (code) {
    // LFO 0 has no input codes, so numbering starts at LFO 1 with level before rate.
    case 119:
        return {&core.mLfo[1], CLfo::kLevelList, nullptr};
    case 120:
        return {&core.mLfo[1], CLfo::kRateList, nullptr};
    case 121:
        return {&core.mLfo[2], CLfo::kLevelList, nullptr};
    case 122:
        return {&core.mLfo[2], CLfo::kRateList, nullptr};
    case 123:
        return {nullptr, 0, &core.mNoise};
    // Both pointers stay null, which the three callers take as nothing to do.
    default:
        return {};
    }
}

} // namespace

// The identifier is stored as given, without an offset. Since SetEngineInputAmount adds 112 to its
// id, an entry whose amount is to be set must be connected under id + 112. A voice out of range
// returns 1, an unknown code 0.
int ConnectEngineInput(CSynthCore& core, int32_t voice, int32_t code, const PortSignal* source, int32_t identifier)
{
    if (voice < -1 || voice >= kVoices)
        return 1;
    const EngineList e = EngineInput(core, code);
    if (e.lfo)
        return e.lfo->AddLfoInput(e.list, source, identifier, voice);
    if (e.noise)
        return e.noise->AddGainInput(source, identifier, voice);
    return 0;
}

void DisconnectEngineInput(CSynthCore& core, int32_t voice, int32_t code, int32_t identifier)
{
    if (voice < -1 || voice >= kVoices)
        return;
    const EngineList e = EngineInput(core, code);
    if (e.lfo)
        e.lfo->RemoveLfoInput(e.list, identifier, voice);
    else if (e.noise)
        e.noise->RemoveGainInput(identifier, voice);
}

void SetEngineInputAmount(CSynthCore& core, int32_t voice, int32_t code, int32_t id, float amount)
{
    if (voice < -1 || voice >= kVoices)
        return;
    const EngineList e = EngineInput(core, code);
    // For output 62 the entry sought is 174, so 174 is also the identifier to pass to
    // DisconnectEngineInput.
    if (e.lfo)
        e.lfo->SetLfoAmount(e.list, id + 112, amount, voice);
    else if (e.noise)
        e.noise->SetGainAmount(id + 112, amount, voice);
}

int ConnectOutputToInput(CPolyVoice& voice, int32_t id, int32_t offset, int32_t code)
{
    // Checked before anything is acquired, so a refused id leaves no use behind.
    if (id < 0 || id >= kOutputIds)
        return 1;
    PortSignal* source = AcquireOutput(voice, id);
    if (!source)
        return 1;
    // From here on the output is acquired, and the result is that of the input side alone.
    return ConnectInput(voice, code, source, id + offset);
}

} // namespace Norvane::Orrery

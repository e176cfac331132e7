// The routing policy of the parameter interface: the three voice
// architectures, the vector mixer's sources and filter mixes, noise and
// filter-series routing, mixer levels, poly-mod, wheel-mod and the
// modulation matrix.
#include "engine/ParamInterface.h"

#include "engine/PatchRouting.h"
#include "engine/PolyEngine.h"

namespace Norvane::Orrery {

namespace {

// Index i here matches the switch order freqA, widthA, filter in SetPolyModVoice and the two
// halves of its amount table, so a change of order has to be made in all three places.
constexpr int32_t kPolyModCodes[3] = {0, 1, 38};
// The order follows the switches freqA, freqB, widthA, widthB, filter in SetWheelModVoice and both
// scale tables in SetWheelModDepth.
constexpr int32_t kWheelModCodes[5] = {0, 4, 1, 5, 38};

// Output o into code c with identifier o and amount a.
void Link(CPolyVoice& v, int32_t o, int32_t c, float a)
{
    ConnectOutputToInput(v, o, 0, c);
    SetInputAmount(v, o, 0, a, 0, 0, c);
}

void LinkWithoutAmount(CPolyVoice& v, int32_t o, int32_t c)
{
    ConnectOutputToInput(v, o, 0, c);
}

// The reverse of both link helpers. Each call has to pair with one earlier link of the same output
// and input, which is what the slots and flags kept by the callers track.
void Unlink(CPolyVoice& v, int32_t o, int32_t c)
{
    DisconnectInput(v, c, o);
    ReleaseOutput(v, o);
}

void SetAmpGains(CPolyVoice& v, float amp0, float amp1)
{
    v.mAmp[0].SetInputGain(1, amp0);
    v.mAmp[1].SetInputGain(1, amp1);
}

} // namespace

// Runs while mArchitecture[v] still holds old. Slots and the mHybrid flags tell which optional
// links exist; the fixed links have no flag and are chosen by old alone. Stored settings such as
// mMixerSource, mNoiseSwitch and mFilterSeries are left as they are, so mode 2 can be rebuilt from
// them later. Poly-mod and wheel-mod links are not touched either and carry over into the next
// mode.
void CParamInterface::TearDown(int v, int32_t old)
{
    CPolyVoice& voice = Voice(v);
    RemoveSlot(v, mNoiseToFilter0[v], 37);
    RemoveSlot(v, mOsc0ToFilter0[v], 37);
    RemoveSlot(v, mOsc1ToFilter0[v], 37);
    RemoveSlot(v, mNoiseToFilter1[v], 40);
    ReplaceLink(v, -1, mMixerSourceSlot[0][v], 111);
    ReplaceLink(v, -1, mMixerSourceSlot[1][v], 112);
    if (mMixerSourceSlot[2][v] >= 0) {
        voice.mMixer.DisconnectSource(3);
        ReleaseOutput(voice, mMixerSourceSlot[2][v]);
    }
    mMixerSourceSlot[2][v] = -1;
    ReplaceLink(v, -1, mMixerSourceSlot[3][v], 114);
    RemoveSlot(v, mMixerToFilter0[v], 37);
    RemoveSlot(v, mMixerToFilter1[v], 40);
    // The mixer and noise slots are empty by now, so this drops link 60 to 94, and 59 to 90 unless
    // the series slot still holds it. The series call below runs the same update again and settles
    // that case.
    if (old == 2)
        UpdateHybridLinks(v);
    SetFilterSeriesVoice(v, false, false);
    ClearMatrix(v);
    // After mode 2 both flags are already 0. These two tests serve modes 0 and 1, which make one
    // of the links directly.
    if (mHybrid[0][v]) {
        Unlink(voice, 59, 90);
        mHybrid[0][v] = 0;
    }
    if (mHybrid[1][v]) {
        Unlink(voice, 60, 94);
        mHybrid[1][v] = 0;
    }
    // Mode 2 holds the fixed links of modes 0 and 1 together, so it passes through both blocks.
    if (old == 0 || old == 2) {
        Unlink(voice, 62, 92);
        Unlink(voice, 63, 38);
        Unlink(voice, kOutGate, 51);
        Unlink(voice, kOutGate, 46);
    }
    if (old == 1 || old == 2) {
        Unlink(voice, 70, 41);
        Unlink(voice, 71, 96);
        Unlink(voice, kOutGate, 86);
        Unlink(voice, kOutGate, 88);
        Unlink(voice, 73, 97);
    }
}

// A negative voice means all voices. A voice already in mode m is skipped, so repeating a mode
// does not tear down and relink its path.
void CParamInterface::SetSynthMode(int32_t m, int voice)
{
    if (!mCore)
        return;
    for (int v = 0; v < kVoices; ++v) {
        if (voice >= 0 && v != voice)
            continue;
        const int32_t old = mArchitecture[v];
        if (m == old)
            continue;
        CPolyVoice& pv = Voice(v);
        TearDown(v, old);
        switch (m) {
        case 0:
            mArchitecture[v] = 0;
            // Outputs 4, 10 and 98 go straight into input 37 at the stored levels, without the
            // mixer. Each slot keeps its source id so that TearDown can remove the link and the
            // level setters can see that it exists.
            Link(pv, 4, 37, mLevelA[v]);
            mOsc0ToFilter0[v] = 4;
            Link(pv, 10, 37, mLevelB[v]);
            mOsc1ToFilter0[v] = 10;
            Link(pv, 98, 37, mLevelNoise[v]);
            mNoiseToFilter0[v] = 98;
            LinkWithoutAmount(pv, 62, 92);
            pv.SetAmpEntryUnit(0, 62);
            Link(pv, 63, 38, mFilterEnvAmount[v]);
            LinkWithoutAmount(pv, kOutGate, 51);
            LinkWithoutAmount(pv, kOutGate, 46);
            // Linked by hand, because the mixer, noise and series calls run UpdateHybridLinks for
            // mode 2 only. The flag lets TearDown undo it.
            LinkWithoutAmount(pv, 59, 90);
            mHybrid[0][v] = 1;
            // Opens the first amp and shuts the second. Mode 1 does the reverse, and mode 2 opens
            // both.
            SetAmpGains(pv, 1.0f, 0.0f);
            break;
        case 1:
            mArchitecture[v] = 1;
            // A fixed choice: all four mixer positions are filled, and the mix flags 0 and 1 send
            // the mixer into input 40 but not 37. Passing false for remember keeps the picks
            // stored for mode 2 from being overwritten.
            SetMixerSourcesVoice(v, 2, 3, 4, 5, 0, 1, false);
            Link(pv, 70, 41, 108.0f);
            LinkWithoutAmount(pv, 71, 96);
            pv.SetAmpEntryUnit(1, 71);
            LinkWithoutAmount(pv, kOutGate, 86);
            LinkWithoutAmount(pv, kOutGate, 88);
            LinkWithoutAmount(pv, 60, 94);
            mHybrid[1][v] = 1;
            LinkWithoutAmount(pv, 73, 97);
            pv.SetPanEntryUnit();
            SetAmpGains(pv, 0.0f, 1.0f);
            RebuildMatrix(v);
            break;
        case 2:
            // The mode has to be stored before the calls below: SetNoiseRouting returns early
            // unless the voice is in mode 2, and the mixer and series calls would skip
            // UpdateHybridLinks.
            mArchitecture[v] = 2;
            SetMixerSourcesVoice(v, mMixerSource[0][v], mMixerSource[1][v], mMixerSource[2][v], mMixerSource[3][v],
                                 mFilterMix[0][v], mFilterMix[1][v], false);
            LinkWithoutAmount(pv, 62, 92);
            pv.SetAmpEntryUnit(0, 62);
            Link(pv, 63, 38, mFilterEnvAmount[v]);
            Link(pv, 70, 41, 108.0f);
            LinkWithoutAmount(pv, 71, 96);
            pv.SetAmpEntryUnit(1, 71);
            for (int32_t code : {51, 46, 86, 88})
                LinkWithoutAmount(pv, kOutGate, code);
            SetNoiseRouting(mNoiseSwitch[0][v] != 0, mNoiseSwitch[1][v] != 0, v, false);
            SetFilterSeriesVoice(v, mFilterSeries[v] != 0, false);
            LinkWithoutAmount(pv, 73, 97);
            pv.SetPanEntryUnit();
            SetAmpGains(pv, 1.0f, 1.0f);
            // TearDown emptied the matrix slots, so the stored codes and values are linked anew.
            // Mode 0 has no such call because ApplyMatrixLine grants it no lines.
            RebuildMatrix(v);
            break;
        default:
            // Another value builds nothing; the voice keeps no audio path.
            mArchitecture[v] = m;
            break;
        }
    }
}

void CParamInterface::SetMixerSources(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t mix0, int32_t mix1)
{
    for (int v = 0; v < kVoices; ++v)
        SetMixerSourcesVoice(v, s1, s2, s3, s4, mix0, mix1, true);
}

// With remember true the picks are stored in any mode but wired only in mode 2, so modes 0 and 1
// keep their own routing. With remember false the values are wired as given and nothing is stored.
// Each position knows its own values: s1 takes 0 or 2, s2 takes 1 or 3, s3 takes 4 and s4 takes 5.
// Any other value empties the position.
void CParamInterface::SetMixerSourcesVoice(int v, int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t mix0,
                                           int32_t mix1, bool remember)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    if (remember) {
        mMixerSource[0][v] = s1;
        mMixerSource[1][v] = s2;
        mMixerSource[2][v] = s3;
        mMixerSource[3][v] = s4;
        mFilterMix[0][v] = mix0;
        mFilterMix[1][v] = mix1;
        if (mArchitecture[v] != 2)
            return;
    }
    CMixerVS& mixer = Voice(v).mMixer;
    if (s1 == 0) {
        // Pick 0 runs at the stored level A and pick 2 at gain 1, so the gain has to be set again
        // whenever the pick changes.
        ReplaceLink(v, 4, mMixerSourceSlot[0][v], 111);
        mixer.SetSourceGain(1, mLevelA[v]);
    } else if (s1 == 2) {
        ReplaceLink(v, 55, mMixerSourceSlot[0][v], 111);
        mixer.SetSourceGain(1, 1.0f);
    } else {
        ReplaceLink(v, -1, mMixerSourceSlot[0][v], 111);
    }
    if (s2 == 1) {
        ReplaceLink(v, 10, mMixerSourceSlot[1][v], 112);
        mixer.SetSourceGain(2, mLevelB[v]);
    } else if (s2 == 3) {
        ReplaceLink(v, 56, mMixerSourceSlot[1][v], 112);
        mixer.SetSourceGain(2, 1.0f);
    } else {
        ReplaceLink(v, -1, mMixerSourceSlot[1][v], 112);
    }
    ReplaceLink(v, s3 == 4 ? 57 : -1, mMixerSourceSlot[2][v], 113);
    ReplaceLink(v, s4 == 5 ? 58 : -1, mMixerSourceSlot[3][v], 114);

    CPolyVoice& voice = Voice(v);
    // A mix flag is on for any nonzero value. The slot test keeps a repeated call from linking
    // output 111 to the same input twice.
    if (mix0 == 0) {
        RemoveSlot(v, mMixerToFilter0[v], 37);
    } else if (mMixerToFilter0[v] < 0) {
        Link(voice, 111, 37, 1.0f);
        mMixerToFilter0[v] = 111;
    }
    if (mix1 == 0) {
        RemoveSlot(v, mMixerToFilter1[v], 40);
    } else if (mMixerToFilter1[v] < 0) {
        Link(voice, 111, 40, 1.0f);
        mMixerToFilter1[v] = 111;
    }
    // Comes last because UpdateHybridLinks reads the mixer slots that were just changed.
    if (mArchitecture[v] == 2)
        UpdateHybridLinks(v);
}

// In mode 2, link 59 to 90 is kept only while a mixer, series or noise slot feeds input 37, and
// link 60 to 94 only while a mixer or noise slot feeds input 40. It has to run after each change
// to those slots. The flags pair every link with one unlink and make repeated calls harmless. For
// example, switching the mixer out of input 37 while noise still feeds it changes nothing.
void CParamInterface::UpdateHybridLinks(int v)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    CPolyVoice& voice = Voice(v);
    const bool into0 = mMixerToFilter0[v] >= 0 || mFilterSeriesSlot[v] >= 0 || mNoiseToFilter0[v] >= 0;
    if (!into0 && mHybrid[0][v]) {
        Unlink(voice, 59, 90);
        mHybrid[0][v] = 0;
    } else if (into0 && !mHybrid[0][v]) {
        Link(voice, 59, 90, 1.0f);
        mHybrid[0][v] = 1;
    }
    const bool into1 = mMixerToFilter1[v] >= 0 || mNoiseToFilter1[v] >= 0;
    if (!into1 && mHybrid[1][v]) {
        Unlink(voice, 60, 94);
        mHybrid[1][v] = 0;
    } else if (into1 && !mHybrid[1][v]) {
        Link(voice, 60, 94, 1.0f);
        mHybrid[1][v] = 1;
    }
}

void CParamInterface::SetFilterSeries(bool on)
{
    for (int v = 0; v < kVoices; ++v)
        SetFilterSeriesVoice(v, on, true);
}

// TearDown and SetSynthMode pass false for remember, so the stored switch survives a stay in
// another mode and is applied again when mode 2 is rebuilt.
void CParamInterface::SetFilterSeriesVoice(int v, bool on, bool remember)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    if (remember)
        mFilterSeries[v] = on;
    if (!on) {
        RemoveSlot(v, mFilterSeriesSlot[v], 37);
    } else if (mFilterSeriesSlot[v] < 0) {
        Link(Voice(v), 60, 37, 1.0f);
        mFilterSeriesSlot[v] = 60;
    }
    if (mArchitecture[v] == 2)
        UpdateHybridLinks(v);
}

// Voice -1 calls this function once per voice; other values out of range are ignored. The switches
// are stored in any mode but wired only in mode 2, since mode 0 has its own fixed noise link and a
// later change to mode 2 reads the stored switches.
void CParamInterface::SetNoiseRouting(bool into0, bool into1, int voice, bool remember)
{
    if (!mCore)
        return;
    if (voice == -1) {
        for (int v = 0; v < kVoices; ++v)
            SetNoiseRouting(into0, into1, v, true);
        return;
    }
    if (voice < 0 || voice >= kVoices)
        return;
    const int v = voice;
    if (remember) {
        mNoiseSwitch[0][v] = into0;
        mNoiseSwitch[1][v] = into1;
    }
    if (mArchitecture[v] != 2)
        return;
    CPolyVoice& pv = Voice(v);
    if (!into0) {
        RemoveSlot(v, mNoiseToFilter0[v], 37);
    } else if (mNoiseToFilter0[v] < 0) {
        Link(pv, 98, 37, mLevelNoise[v]);
        mNoiseToFilter0[v] = 98;
    }
    if (!into1) {
        RemoveSlot(v, mNoiseToFilter1[v], 40);
    } else if (mNoiseToFilter1[v] < 0) {
        Link(pv, 98, 40, mLevelNoise[v]);
        mNoiseToFilter1[v] = 98;
    }
    UpdateHybridLinks(v);
}

// The level is stored whatever the mode, so a later rebuild starts from it. Mode 0 applies it as
// the amount of link 4 to 37. Mode 2 applies it as mixer gain, and only while the pick is 0,
// because pick 2 is meant to stay at gain 1. Mode 1 uses fixed sources and only stores it.
void CParamInterface::SetMixerLevelA(float x, int voice)
{
    EachVoice([&](CPolyVoice& pv, int v) {
        if (voice >= 0 && v != voice)
            return;
        mLevelA[v] = x;
        if (mArchitecture[v] == 0 && mOsc0ToFilter0[v] >= 0)
            SetInputAmount(pv, 4, 0, x, 0, 0, 37);
        else if (mArchitecture[v] == 2 && mMixerSource[0][v] == 0)
            pv.mMixer.SetSourceGain(1, x);
    });
}

// Works like level A, with output 10 in mode 0 and pick 1 in mode 2.
void CParamInterface::SetMixerLevelB(float x, int voice)
{
    EachVoice([&](CPolyVoice& pv, int v) {
        if (voice >= 0 && v != voice)
            return;
        mLevelB[v] = x;
        if (mArchitecture[v] == 0 && mOsc1ToFilter0[v] >= 0)
            SetInputAmount(pv, 10, 0, x, 0, 0, 37);
        else if (mArchitecture[v] == 2 && mMixerSource[1][v] == 1)
            pv.mMixer.SetSourceGain(2, x);
    });
}

void CParamInterface::SetMixerLevelNoise(float x, int voice)
{
    EachVoice([&](CPolyVoice& pv, int v) {
        if (voice >= 0 && v != voice)
            return;
        mLevelNoise[v] = x;
        if (mArchitecture[v] == 0 && mNoiseToFilter0[v] >= 0) {
            SetInputAmount(pv, 98, 0, x, 0, 0, 37);
        } else if (mArchitecture[v] == 2) {
            // In mode 2 the one noise output may feed inputs 37 and 40 at once. Each link has its
            // own amount, so each is tested and updated separately.
            if (mNoiseToFilter0[v] >= 0)
                SetInputAmount(pv, 98, 0, x, 0, 0, 37);
            if (mNoiseToFilter1[v] >= 0)
                SetInputAmount(pv, 98, 0, x, 0, 0, 40);
        }
    });
}

// ---------------------------------------------------------------- poly-mod and wheel-mod

void CParamInterface::SetPolyMod(bool freqA, bool widthA, bool filter, float e, float b)
{
    for (int v = 0; v < kVoices; ++v)
        SetPolyModVoice(v, freqA, widthA, filter, e, b);
}

// Source 63, scaled by e, and source 12, scaled by b, share the same three inputs. mPolyMod[group
// * 3 + i] tells whether a link exists, so only changes connect or disconnect. An amount of
// exactly 0 removes that source's links instead of leaving them at zero depth.
void CParamInterface::SetPolyModVoice(int v, bool freqA, bool widthA, bool filter, float e, float b)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    CPolyVoice& pv = Voice(v);
    const bool switches[3] = {freqA, widthA, filter};
    for (int group = 0; group < 2; ++group) {
        const bool enabled = group == 0 ? e != 0.0f : b != 0.0f;
        const int32_t source = group == 0 ? 63 : 12;
        for (int i = 0; i < 3; ++i) {
            int32_t& flag = mPolyMod[group * 3 + i][v];
            // With freqA and filter on, e = 0.5 and b = 0, the six flags become 1, 0, 1, 0, 0, 0.
            const int32_t want = enabled && switches[i];
            if (flag == want)
                continue;
            flag = want;
            if (want) {
                // Output 63 also feeds input 38 with offset 0 in modes 0 and 2. The poly-mod link
                // is made with kPolyModOffset, and the disconnect below has to name the source
                // with the same offset added.
                ConnectOutputToInput(pv, source, kPolyModOffset, kPolyModCodes[i]);
            } else {
                DisconnectInput(pv, kPolyModCodes[i], source + kPolyModOffset);
                ReleaseOutput(pv, source);
            }
        }
    }
    // Entries 0 to 2 belong to source 63 and 3 to 5 to source 12, so k % 3 finds the input. With e
    // = 0.5 the first three are 18, 2.5 and 50. Amounts are sent for unchanged links too, because
    // the depth may have moved while the flag stayed the same.
    const float amount[6] = {e * 36.0f, e * 5.0f, e * 100.0f, b * 8.0f, b * 2.0f, b * 45.0f};
    for (int k = 0; k < 6; ++k) {
        if (!mPolyMod[k][v])
            continue;
        const int32_t source = k < 3 ? 63 : 12;
        const int32_t kind = k == 3 ? kSourceSignal : 0;
        SetInputAmount(pv, source, kPolyModOffset, amount[k], 0, kind, kPolyModCodes[k % 3]);
    }
}

void CParamInterface::SetWheelMod(bool freqA, bool freqB, bool widthA, bool widthB, bool filter, float mix,
                                  float wheel)
{
    for (int v = 0; v < kVoices; ++v)
        SetWheelModVoice(v, freqA, freqB, widthA, widthB, filter, mix, wheel);
}

// Links follow the switches alone, unlike poly-mod: a wheel at 0 leaves them connected with amount
// 0. Moving the wheel therefore needs only SetWheelModDepth.
void CParamInterface::SetWheelModVoice(int v, bool freqA, bool freqB, bool widthA, bool widthB, bool filter,
                                       float mix, float wheel)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    CPolyVoice& pv = Voice(v);
    const bool switches[5] = {freqA, freqB, widthA, widthB, filter};
    for (int group = 0; group < 2; ++group) {
        const int32_t source = group == 0 ? 95 : 99;
        for (int i = 0; i < 5; ++i) {
            int32_t& flag = mWheelMod[group * 5 + i][v];
            const int32_t want = switches[i];
            if (flag == want)
                continue;
            flag = want;
            if (want)
                ConnectOutputToInput(pv, source, 0, kWheelModCodes[i]);
            else
                Unlink(pv, source, kWheelModCodes[i]);
        }
    }
    SetWheelModDepth(v, mix, wheel);
}

void CParamInterface::SetWheelModDepth(int voice, float mix, float wheel)
{
    // mix crossfades between source 95 and source 99, and wheel scales both. With mix = 0.25 and
    // wheel = 0.8, l is 0.6 and n is 0.2, so input 38 gets 64.8 from source 95 and 21.6 from
    // source 99.
    const float l = (1.0f - mix) * wheel;
    const float n = mix * wheel;
    const float scale[5] = {9.0f, 9.0f, 1.5f, 1.5f, 108.0f};
    const float noiseScale[5] = {12.0f, 12.0f, 1.5f, 1.5f, 108.0f};
    EachVoice([&](CPolyVoice& pv, int v) {
        if (voice >= 0 && v != voice)
            return;
        for (int i = 0; i < 5; ++i) {
            if (mWheelMod[i][v])
                SetInputAmount(pv, 95, 0, l * scale[i], 0, kSourceSignal, kWheelModCodes[i]);
            if (mWheelMod[5 + i][v])
                SetInputAmount(pv, 99, 0, n * noiseScale[i], 0, kSourceSignal, kWheelModCodes[i]);
        }
    });
}

// ---------------------------------------------------------------- matrix

void CParamInterface::ApplyMatrixLine(int v, int line)
{
    // Mode 1 may use the first 8 lines and 15 destinations and mode 2 the whole tables. In other
    // modes lines stays 0 and the call returns, leaving the line stored but unlinked.
    int lines = 0, destinations = 0;
    if (mArchitecture[v] == 1) {
        lines = 8;
        destinations = 15;
    } else if (mArchitecture[v] == 2) {
        lines = kMatrixLines;
        destinations = kMatrixDestinations;
    }
    if (line < 0 || line >= lines)
        return;
    const int32_t code = mMatrixCode[v][line];
    const float value = mMatrixValue[v][line];
    const int32_t source = kMatrixSource[line];
    for (int j = 0; j < destinations; ++j) {
        int32_t& slot = mMatrixSlot[v][line][j];
        const int32_t dest = kMatrixDestination[j];
        // Bit j selects kMatrixDestination[j], so code 5 selects entries 0 and 2. A link is added
        // only while its slot is -1; a later call with the bit still set just sends the new
        // amount, and one with the bit cleared removes the link.
        if (code & (1 << j)) {
            if (slot == -1) {
                slot = source;
                AddLink(v, source, dest);
            }
            const float amount = value * MatrixScale(line, j);
            // Destinations up to 117 are inputs of the voice; higher ones are set through the
            // engine, with the voice number passed along.
            if (dest <= 117)
                SetInputAmount(Voice(v), source, kLinkOffset, amount, 0, 0, dest);
            else
                SetEngineInputAmount(*mCore, v, dest, source, amount);
        } else if (slot >= 0) {
            RemoveLink(v, dest, slot);
            slot = -1;
        }
    }
}

void CParamInterface::SetMatrixLine(int line, int32_t code, float value)
{
    if (!mCore || line < 0 || line >= kMatrixLines)
        return;
    for (int v = 0; v < kVoices; ++v) {
        mMatrixCode[v][line] = code;
        mMatrixValue[v][line] = value;
        ApplyMatrixLine(v, line);
    }
}

// Walks the whole tables, not the limits of the current mode, and leaves mMatrixCode and
// mMatrixValue alone for RebuildMatrix to read.
void CParamInterface::ClearMatrix(int v)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    for (int line = 0; line < kMatrixLines; ++line) {
        for (int j = 0; j < kMatrixDestinations; ++j) {
            int32_t& slot = mMatrixSlot[v][line][j];
            if (slot < 0)
                continue;
            RemoveLink(v, kMatrixDestination[j], slot);
            slot = -1;
        }
    }
}

void CParamInterface::RebuildMatrix(int v)
{
    if (!mCore || v < 0 || v >= kVoices)
        return;
    for (int line = 0; line < kMatrixLines; ++line)
        ApplyMatrixLine(v, line);
}

} // namespace Norvane::Orrery

// The engine's editor: reading and writing every family of rows, the
// selection, the edit mirrors and the linked-value rules.
#include "CTyndalWorker.h"
#include "TyndalParamTable.h"

#include <cmath>
#include <cstring>

namespace Tyndal {

namespace {

// Indexed by the position a modulator row selects; the entry is the code that gets stored, divided
// by 64. Position 2 gives code 29, stored as 29 / 64 = 0.453125. RefreshMirrors and
// GetParameterValue go the other way through sourcePosition, so a change here has to be matched
// there.
constexpr int kSourceCodes[10] = {0, 7, 29, 3, 10, 6, 20, 4, 1, 2};
// Same scheme with 32 positions. Each code from 0 to 31 occurs once, so every stored code leads
// back to one position.
constexpr int kDestinationCodes[32] = {0,  1,  2,  4,  5,  6,  3,  8,  9,  7,  23, 24, 22, 26, 27, 25,
                                       28, 16, 17, 18, 21, 19, 20, 10, 11, 12, 15, 13, 14, 29, 30, 31};

constexpr uint32_t kRenderParameters = 0x2;
constexpr uint32_t kRenderNoise = 0x4;
constexpr uint32_t kRenderFrames = 0x20000;
constexpr uint32_t kRenderStructure = 0x40000;
// The structure and parameter bits in one value, so a single RaiseRender call sets both.
constexpr uint32_t kRenderRouting = 0x40002;

void Fence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Maps 0..1 to the nearest step 0..n, with halves going up: 0.5 with n = 9 is 4.5 and gives 5. The
// results serve as array indices, which relies on SetParameterValue having limited the value to
// 0..1 beforehand.
inline int Round(float x, int n)
{
    return static_cast<int>(std::lround(static_cast<double>(x) * n));
}

// Undoes the division by 64. Codes up to 31 divided by 64 are exact in a float, so 29 / 64 comes
// back as 29.
int CodeOf(float stored)
{
    return static_cast<int>(std::lround(stored * 64.0f));
}

// Partial indices that belong together in the ordered keyboard and crossfade points.
bool InWindow(int index, int* first)
{
    // Values 52 to 55 and 56 to 59 form two separate groups of four. Outside both, first is left
    // untouched.
    if (index >= 52 && index <= 55) {
        *first = 52;
        return true;
    }
    if (index >= 56 && index <= 59) {
        *first = 56;
        return true;
    }
    return false;
}

// Keeps points first..first+3 ordered around the one just written.
void OrderPoints(float* values, int first, int written)
{
    // The value just written wins and its neighbours give way. With 0.2, 0.4, 0.6, 0.8 and the
    // third point written as 0.3, the second is pulled down and the result is 0.2, 0.3, 0.3, 0.8.
    // If the points were ordered before the write, they are ordered again afterwards.
    const float v = values[written];
    for (int i = first; i < written; ++i)
        if (values[i] > v)
            values[i] = v;
    for (int i = written + 1; i < first + 4; ++i)
        if (values[i] < v)
            values[i] = v;
}

bool VibratoOn(const float* v)
{
    return v[33] != 0.0f || v[34] != 0.0f;
}

} // namespace

// Callers store their new values first and raise the bits afterwards; the fence in front keeps
// that order visible to other threads. The bits are merged into the word, so a request that has
// not been collected yet is not lost.
void CTyndalWorker::RaiseRender(uint32_t bits)
{
    Fence();
    mRenderChanges.fetch_or(bits);
    Fence();
}

// Has to run after every change to mPartialSelect. With nothing selected mFirstSelected falls back
// to 0, which is a valid index but no selection, so readers check mAnySelected as well.
void CTyndalWorker::RecomputeMultiSelection()
{
    mAnySelected = false;
    mFirstSelected = 0;
    for (int k = 0; k < kPartials; ++k) {
        if (mPartialSelect[k]) {
            mAnySelected = true;
            mFirstSelected = k;
            break;
        }
    }
}

// Fills in the partials that an edit through the selected partial's rows reaches. A single partial
// takes precedence over the button selection, and 0 is returned when there is neither. The
// caller's array needs room for kPartials entries.
int CTyndalWorker::Targets(int* partials) const
{
    if (mSinglePartial) {
        partials[0] = mSelectedPartial;
        return 1;
    }
    int n = 0;
    for (int k = 0; k < kPartials; ++k)
        if (mPartialSelect[k])
            partials[n++] = k;
    return n;
}

// Callers form the family as kFamilyPartialCCoeff plus 0 to 3, so the four family constants must
// be consecutive and in the order of these cases. Any other family ends up at the modulator
// phases.
float* CTyndalWorker::HarmonicArray(TyndalFrame& frame, int family)
{
    switch (family) {
    case kFamilyPartialCCoeff:
        return frame.carrierCoefficients;
    case kFamilyPartialCPhase:
        return frame.carrierPhases;
    case kFamilyPartialMCoeff:
        return frame.modulatorCoefficients;
    default:
        return frame.modulatorPhases;
    }
}

// Copies the stored values of the partial, frame and modulator being edited into the mirrors that
// back the owner 0 rows. Call it after the selection or the stored data has changed in some way
// other than through those rows.
void CTyndalWorker::RefreshMirrors()
{
    for (int i = 0; i < kTimbreValues; ++i)
        mTimbreMirror.Set(i, LoadValue(mTimbre.values[i]));
    const bool target = mSinglePartial || mAnySelected;
    // Without a target this refers to partial mFirstSelected, but nothing is read from it; the
    // partial, frame and harmonic mirrors then keep what they held.
    const TyndalPartial& p = mTimbre.partials[mSinglePartial ? mSelectedPartial : mFirstSelected];
    if (target) {
        for (int i = 0; i < kPartialValues; ++i)
            mPartialMirror.Set(i, LoadValue(p.values[i]));
        // A selection made with the buttons has no frame of its own and shows frame 0.
        const int frame = mSinglePartial ? mSelectedFrame : 0;
        for (int i = 0; i < kFrameValues; ++i)
            mFrameMirror.Set(i, LoadValue(p.frames[frame].values[i]));
        // Slots are grouped by value and then by frame, the same i * kFrames + f that SetFrame and
        // GetParameterValue compute.
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kFrameValues; ++i)
                mFramesMirror.Set(i * kFrames + f, LoadValue(p.frames[f].values[i]));
        TyndalFrame& h = mTimbre.partials[mSinglePartial ? mSelectedPartial : mFirstSelected].frames[frame];
        for (int fam = 0; fam < 4; ++fam)
            for (int k = 0; k < kHarmonics; ++k)
                mHarmonicMirror.Set(fam * kHarmonics + k, LoadValue(HarmonicArray(h, kFamilyPartialCCoeff + fam)[k]));
    }
    // mSelectedModulator counts from 1, with 0 meaning none, hence the - 1 below.
    if (mSelectedModulator >= 1) {
        const TyndalModulator& m = mTimbre.modulators[mSelectedModulator - 1];
        // Source and destination go back from stored code to position and are then scaled to 0..1,
        // because the host sees positions and not codes.
        const float fields[4] = {static_cast<float>(sourcePosition(CodeOf(m.source))) / 9.0f,
                                 static_cast<float>(destinationPosition(CodeOf(m.destination))) / 31.0f, m.curve,
                                 m.style};
        for (int i = 0; i < 4; ++i)
            mModulatorMirror.Set(i, fields[i]);
        // The amounts follow the four fields, starting at slot 4.
        for (int k = 0; k < kPartials; ++k)
            mModulatorMirror.Set(4 + k, m.amounts[k]);
    }
    mPartialMirror.dirty = mFrameMirror.dirty = mHarmonicMirror.dirty = mModulatorMirror.dirty = 1;
    paramsChanged = true;
}

// Rows with an owner read the stored timbre directly, while owner 0 rows read the mirror of the
// current selection. Reading through a mirror also notes the row's index in it, so this getter
// changes state.
float CTyndalWorker::GetParameterValue(int index)
{
    if (!InRange(index))
        return 0.0f;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.kind != kTyndalKindValue)
        return 0.0f;
    const int i = row.index;
    switch (row.family) {
    case kFamilyPreference:
        return mPreference ? 1.0f : 0.0f;
    case kFamilyOverall:
        return mOverall != nullptr ? LoadValue(mOverall->values[i]) : 0.0f;
    case kFamilyTimbre:
        mTimbreMirror.row[i] = index;
        return mTimbreMirror.current[i];
    case kFamilyPartial:
        if (row.owner >= 1)
            return LoadValue(mTimbre.partials[row.owner - 1].values[i]);
        mPartialMirror.row[i] = index;
        return mPartialMirror.current[i];
    case kFamilyPartialCCoeff:
    case kFamilyPartialCPhase:
    case kFamilyPartialMCoeff:
    case kFamilyPartialMPhase: {
        const int slot = (row.family - kFamilyPartialCCoeff) * kHarmonics + i;
        // A partial's own harmonic rows cover frame 0. Other frames are reached through the
        // selected frame or as whole records.
        if (row.owner >= 1)
            return LoadValue(HarmonicArray(mTimbre.partials[row.owner - 1].frames[0], row.family)[i]);
        mHarmonicMirror.row[slot] = index;
        return mHarmonicMirror.current[slot];
    }
    case kFamilyFrame: {
        if (row.owner == 0) {
            mFrameMirror.row[i] = index;
            return mFrameMirror.current[i];
        }
        const int slot = i * kFrames + row.frame;
        mFramesMirror.row[slot] = index;
        // Without a single partial the frame copies come from the mirror, which holds the first
        // selected partial's frames.
        if (!mSinglePartial)
            return mFramesMirror.current[slot];
        TyndalFrame& f = mTimbre.partials[mSelectedPartial].frames[row.frame];
        // Frame values 12 to 15 stand for the selected harmonic in each of the four arrays: 12
        // reads the carrier coefficients, 15 the modulator phases.
        if (i >= 12)
            return LoadValue(HarmonicArray(f, kFamilyPartialCCoeff + (i - 12))[mSelectedHarmonic]);
        return LoadValue(f.values[i]);
    }
    case kFamilyModulator:
    case kFamilyModulatorPartial: {
        const int slot = row.family == kFamilyModulator ? i : 4 + i;
        if (row.owner == 0) {
            mModulatorMirror.row[slot] = index;
            return mModulatorMirror.current[slot];
        }
        const TyndalModulator& m = mTimbre.modulators[row.owner - 1];
        if (row.family == kFamilyModulatorPartial)
            return LoadValue(m.amounts[i]);
        switch (i) {
        case 0:
            return static_cast<float>(sourcePosition(CodeOf(LoadValue(m.source)))) / 9.0f;
        case 1:
            return static_cast<float>(destinationPosition(CodeOf(LoadValue(m.destination)))) / 31.0f;
        case 2:
            return LoadValue(m.curve);
        default:
            return LoadValue(m.style);
        }
    }
    case kFamilySelection:
        switch (i) {
        case 0:
            // 0 is kept for no single partial, so the index is shifted by one: partial 4 reads as
            // 5 / 12, and SetSelection turns that back into 4.
            return mSinglePartial ? static_cast<float>(mSelectedPartial + 1) / 12.0f : 0.0f;
        case 1:
            return static_cast<float>(mSelectedFrame) * 0.02f;
        case 2:
            return static_cast<float>(mSelectedHarmonic) / 23.0f;
        default:
            return static_cast<float>(mSelectedModulator) * 0.05f;
        }
    case kFamilyPartialButton:
        // A button row reads back its lamp and not its pressed state, so the host shows blinking
        // and selection on the button itself.
        return mPartialButtonLamp[i] ? 1.0f : 0.0f;
    case kFamilyEntryButton:
        return mEntryButtonLamp[i] ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void CTyndalWorker::SetParameterValue(int index, float value)
{
    // NaN has to be refused here: it fails both range comparisons below and would reach the
    // setters unlimited.
    if (!InRange(index) || std::isnan(value))
        return;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.kind != kTyndalKindValue)
        return;
    // Selections outside 0..1 are ignored instead of clamped, since clamping would jump to the
    // first or last item.
    if (row.family == kFamilySelection) {
        if (value < 0.0f || value > 1.0f)
            return;
    } else if (value < 0.0f) {
        value = 0.0f;
    } else if (value > 1.0f) {
        value = 1.0f;
    }
    switch (row.family) {
    case kFamilyOverall:
        SetOverall(row, value);
        break;
    case kFamilyTimbre:
        SetTimbre(row, value);
        break;
    case kFamilyPartial:
        SetPartial(row, value);
        break;
    case kFamilyPartialCCoeff:
    case kFamilyPartialCPhase:
    case kFamilyPartialMCoeff:
    case kFamilyPartialMPhase:
        SetHarmonic(row, value);
        break;
    case kFamilyFrame:
        SetFrame(row, value);
        break;
    case kFamilyModulator:
    case kFamilyModulatorPartial:
        SetModulator(row, value);
        break;
    case kFamilySelection:
        SetSelection(row, value);
        break;
    case kFamilyPerformance:
        SetPerformance(row, value);
        break;
    case kFamilyPreference:
        mPreference = value == 1.0f ? 1 : 0;
        break;
    case kFamilyPartialButton:
        SetPartialButton(row, value);
        break;
    case kFamilyEntryButton:
        SetEntryButton(row, value);
        break;
    default:
        // None rows hold nothing.
        break;
    }
}

void CTyndalWorker::SetOverall(const TyndalParamRow& row, float value)
{
    // Overall values live in a block that may be absent; writes are then dropped, and
    // GetParameterValue reads 0.
    if (mOverall == nullptr)
        return;
    TyndalOverallBlock& o = *mOverall;
    const int i = row.index;
    if (LoadValue(o.values[i]) == value)
        return;
    StoreValue(o.values[i], value);
    // Each index refreshes just the derived group that depends on it. A new value must be added to
    // the right branch, or it falls through to the tuning update.
    if (i == 0 || i == 1 || i == 5) {
        UpdateOverallGain(o);
    } else if (i == 2) {
        UpdateOverallModulation(o);
    } else if (i == 6 || (i >= 34 && i <= 39) || i == 31) {
        UpdateOverallSwitches(o);
        // Value 31 also asks for all notes to be released, with the request stored ahead of
        // mPendingWork.
        if (i == 31) {
            mReleaseAll.store(true);
            Fence();
            mPendingWork.store(true);
        }
    } else if (i == 32 || i == 33) {
        o.header.version.fetch_add(1);
        RaiseRender(kRenderFrames);
    } else {
        UpdateOverallTuning(o);
    }
    // Tested after the branches, so flags left by the update calls above are taken into account.
    if (o.header.flags.load() != 0)
        RaiseRender(kRenderParameters);
}

void CTyndalWorker::SetTimbre(const TyndalParamRow& row, float value)
{
    TyndalTimbre& t = mTimbre;
    const int i = row.index;
    // The mirror is set ahead of the equality test, so it agrees with the host even when the
    // timbre already holds the value.
    mTimbreMirror.Set(i, value);
    if (LoadValue(t.values[i]) == value)
        return;
    // Read before the store and the update, which may rewrite the derived data; the comparison
    // further down needs the earlier state.
    const bool repeatOrArpBefore = t.derived.repeatOrArpeggio;
    StoreValue(t.values[i], value);
    if (i == 0 || i == 2) {
        UpdateTimbreGain(t);
    } else if (i == 1) {
        UpdateTimbreGain(t);
        UpdateTimbreNormalisation(t);
    } else if (i == 3) {
        UpdateTimbreModulation(t);
    } else if (i == 6 || i == 7) {
        UpdateTimbreTuning(t);
        UpdateOscillatorMasks(t);
    } else if (i == 35) {
        UpdateTimbrePerformance(t);
        // The render acts on the request only behind the master flag.
        mReleaseAll.store(true);
        Fence();
        mPendingWork.store(true);
    } else if ((i >= 36 && i <= 45)) {
        UpdateTimbrePerformance(t);
        // Values 40 and 41 change the structure when, with sync on, the combined repeat or
        // arpeggio state flips. Turning on the second while the first already runs leaves that
        // state as it was and raises nothing.
        if ((i == 40 || i == 41) && t.derived.repArpSync && repeatOrArpBefore != t.derived.repeatOrArpeggio)
            RaiseRender(kRenderStructure);
        if (i == 42 && t.derived.repeatOrArpeggio)
            RaiseRender(kRenderStructure);
    } else if (i == 46 || i == 47) {
        t.header.version.fetch_add(1);
        RaiseRender(kRenderFrames);
    } else if (i == 49) {
        UpdateTimbreGain(t);
        RaiseRender(kRenderParameters | kRenderNoise);
    } else if (i >= 50 && i <= 55) {
        // The last branches are a catch-all: value 10 needs no derived update, and whatever was
        // not listed before refreshes the tuning.
        UpdateTimbreEnvelopeScaling(t);
    } else if (i != 10) {
        UpdateTimbreTuning(t);
    }
    if (t.header.flags.load() != 0)
        RaiseRender(kRenderParameters);
}

// Stores one value together with the values linked to it, marks each for reporting and then
// refreshes the derived data. Callers compare with the old value themselves; this method writes
// regardless.
void CTyndalWorker::WritePartial(int partial, int index, float value)
{
    TyndalPartial& p = mTimbre.partials[partial];
    // Kept because UpdatePartialIndex has to tell whether a value crossed zero, which the array no
    // longer shows after the store.
    const float before = LoadValue(p.values[index]);
    StoreValue(p.values[index], value);
    p.reportMask |= uint64_t{1} << index;
    float* v = p.values;
    // Linked values.
    if (mPreference) {
        // With the preference set and value 16 at zero, 18 and 19 move as a pair: writing 0.7 to
        // 18 puts 0.7 into 19 too and sets both report bits. Values 25 and 26 do the same under
        // value 23.
        if ((index == 18 || index == 19) && v[16] == 0.0f) {
            StoreValue(v[index == 18 ? 19 : 18], value);
            p.reportMask |= uint64_t{1} << (index == 18 ? 19 : 18);
        }
        if ((index == 25 || index == 26) && v[23] == 0.0f) {
            StoreValue(v[index == 25 ? 26 : 25], value);
            p.reportMask |= uint64_t{1} << (index == 25 ? 26 : 25);
        }
    }
    // This link depends on value 39 alone and works without the preference.
    if ((index == 33 || index == 34) && v[39] == 1.0f) {
        StoreValue(v[index == 33 ? 34 : 33], value);
        p.reportMask |= uint64_t{1} << (index == 33 ? 34 : 33);
    }
    int first = 0;
    if (InWindow(index, &first)) {
        OrderPoints(v, first, index);
        // Ordering may have moved any of the four points, so all of them are reported and not just
        // the one written.
        for (int k = first; k < first + 4; ++k)
            p.reportMask |= uint64_t{1} << k;
    }
    // Comes last because the updates read the partial as a whole and must find linked and
    // reordered values in place.
    UpdatePartialIndex(partial, index, before);
}

// Expects the new value to be stored already, with before holding the old one. The cases follow
// which derived groups read an index; a missing entry leaves derived data stale.
void CTyndalWorker::UpdatePartialIndex(int partial, int index, float before)
{
    TyndalPartial& p = mTimbre.partials[partial];
    TyndalTimbre& t = mTimbre;
    const float* v = p.values;
    switch (index) {
    case 0:
    case 3:
        UpdatePartialGain(p);
        UpdateOscillatorMasks(t);
        break;
    case 1:
    case 2:
        UpdatePartialSoloMute(p);
        UpdateOscillatorMasks(t);
        break;
    case 4:
    case 27:
        UpdatePartialModulation(p);
        break;
    case 5: case 6: case 7: case 8: case 11: case 12:
        UpdatePartialPitch(p);
        break;
    case 9:
    case 10:
        UpdatePartialPitch(p);
        UpdateOscillatorMasks(t);
        break;
    case 13:
    case 60:
        UpdateFrameTiming(p);
        break;
    case 14: case 15: case 16: case 17: case 20:
        UpdateVolumeEnvelope(p);
        break;
    // Besides the envelope, 18 and 19 affect the timbre's normalisation and the oscillator masks,
    // so those timbre-wide updates run as well.
    case 18:
    case 19:
        UpdateVolumeEnvelope(p);
        UpdateTimbreNormalisation(t);
        UpdateOscillatorMasks(t);
        break;
    case 28:
        UpdateVolumeEnvelope(p);
        UpdateIndexEnvelope(p);
        break;
    case 21: case 22: case 23: case 24: case 25: case 26:
        UpdateIndexEnvelope(p);
        break;
    case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: {
        float old[kPartialValues];
        std::memcpy(old, v, sizeof(old));
        old[index] = before;
        UpdateVibrato(p);
        const bool sync = v[40] == 1.0f;
        if ((sync && VibratoOn(old) != VibratoOn(v)) || (index == 40 && VibratoOn(v)))
            RaiseRender(kRenderStructure);
        break;
    }
    case 45:
    case 49: {
        // For index 49 the depth itself has not changed, so the current value 45 stands in for the
        // earlier one.
        const bool depthBefore = (index == 45 ? before : v[45]) != 0.0f;
        UpdateTremolo(p);
        const bool sync = v[49] == 1.0f;
        // With sync on, depth moving from 0 to 0.3 raises the structure bit, while 0.3 to 0.5 does
        // not. Switching sync matters when there is depth to act on.
        if ((index == 45 && sync && depthBefore != (v[45] != 0.0f)) || (index == 49 && v[45] != 0.0f))
            RaiseRender(kRenderStructure);
        break;
    }
    case 41: case 42: case 43: case 44: case 46: case 47: case 48: case 50: case 51:
        UpdateTremolo(p);
        break;
    default:
        if (index >= 52 && index <= 59)
            UpdateKeyboardScaling(p);
        break;
    }
    if (p.header.flags.load() != 0)
        RaiseRender(kRenderParameters);
    // The mask gathers bits over several writes, so one pass of the processor can collect them
    // together.
    if (p.reportMask != 0) {
        p.changed = 1;
        mPartialsChanged = 1;
        // The processor collects the partial's rows (a write through the
        // selected partial's rows changes them there) and the mirror.
        paramsChanged = true;
    }
}

void CTyndalWorker::SetPartial(const TyndalParamRow& row, float value)
{
    const int i = row.index;
    if (row.owner >= 1) {
        const int k = row.owner - 1;
        if (LoadValue(mTimbre.partials[k].values[i]) == value)
            return;
        WritePartial(k, i, value);
        // The written partial may be the one on show. Its whole mirror is then reloaded, since
        // linked values can have changed along with value i.
        if ((mSinglePartial && k == mSelectedPartial) || (!mSinglePartial && mAnySelected && k == mFirstSelected)) {
            for (int j = 0; j < kPartialValues; ++j)
                mPartialMirror.current[j] = LoadValue(mTimbre.partials[k].values[j]);
            mPartialMirror.dirty = 1;
        }
        return;
    }
    // Notes which row displays this slot, so that a later report can address it.
    mPartialMirror.row[i] = kRowPartial + i;
    if (mPartialMirror.current[i] == value)
        return;
    if (!mSinglePartial && !mAnySelected) {
        // No target: the host control snaps back to the unchanged value.
        mPartialMirror.reported[i] = value;
        // reported now holds the host's value while current holds the old one; that difference is
        // what makes the next report send the old value back.
        mPartialMirror.dirty = 1;
        paramsChanged = true;
        return;
    }
    mPartialMirror.Set(i, value);
    int first = 0;
    if (InWindow(i, &first))
        OrderPoints(mPartialMirror.current, first, i);
    int targets[kPartials];
    const int n = Targets(targets);
    // Each target applies its own links and ordering, so two selected partials can end up with
    // different neighbours for the same written value.
    for (int t = 0; t < n; ++t)
        WritePartial(targets[t], i, value);
    // The mirror follows the linked values of the partial it shows.
    const TyndalPartial& shown = mTimbre.partials[mSinglePartial ? mSelectedPartial : mFirstSelected];
    for (int j = 0; j < kPartialValues; ++j)
        mPartialMirror.current[j] = LoadValue(shown.values[j]);
    mPartialMirror.dirty = 1;
}

void CTyndalWorker::SetHarmonic(const TyndalParamRow& row, float value)
{
    const int i = row.index;
    const int family = row.family;
    if (row.owner >= 1) {
        TyndalPartial& p = mTimbre.partials[row.owner - 1];
        float* array = HarmonicArray(p.frames[0], family);
        if (LoadValue(array[i]) == value)
            return;
        StoreValue(array[i], value);
        p.harmonicReportMasks[family - kFamilyPartialCCoeff] |= uint64_t{1} << i;
        p.header.version.fetch_add(1);
        p.frameChanged[0] = 1;
        p.anyFrameChanged = 1;
        textsChanged = true;
        // Both bits are raised once the array, the masks and the version are in place.
        RaiseRender(kRenderFrames | kRenderParameters);
        RefreshMirrors();
        return;
    }
    const int slot = (family - kFamilyPartialCCoeff) * kHarmonics + i;
    mHarmonicMirror.row[slot] = kRowHarmonics + slot;
    if (mHarmonicMirror.current[slot] == value)
        return;
    // With no target the host's value is entered as reported while current stays, so the control
    // is sent back to its old position.
    if (!mSinglePartial && !mAnySelected) {
        mHarmonicMirror.reported[slot] = value;
        mHarmonicMirror.dirty = 1;
        paramsChanged = true;
        return;
    }
    mHarmonicMirror.Set(slot, value);
    const int frame = mSinglePartial ? mSelectedFrame : 0;
    // When any entry of mHarmonicTargets is set, the carrier coefficient rows write to the chosen
    // arrays instead. With entries 1 and 3 set the value goes to the carrier and modulator phases,
    // and the carrier coefficients stay as they are. The other three families are not redirected.
    const bool redirect = family == kFamilyPartialCCoeff &&
                          (mHarmonicTargets[0] || mHarmonicTargets[1] || mHarmonicTargets[2] || mHarmonicTargets[3]);
    int targets[kPartials];
    const int n = Targets(targets);
    for (int t = 0; t < n; ++t) {
        TyndalPartial& p = mTimbre.partials[targets[t]];
        for (int fam = 0; fam < 4; ++fam) {
            const int target = kFamilyPartialCCoeff + fam;
            if (redirect ? !mHarmonicTargets[fam] : target != family)
                continue;
            StoreValue(HarmonicArray(p.frames[frame], target)[i], value);
            // The report masks describe frame 0, the frame shown by the partials' own harmonic
            // rows. Changes to other frames go back as frame records through textsChanged.
            if (frame == 0)
                p.harmonicReportMasks[fam] |= uint64_t{1} << i;
        }
        p.header.version.fetch_add(1);
        p.frameChanged[frame] = 1;
        p.anyFrameChanged = 1;
        p.changed = 1;
    }
    if (n > 0) {
        paramsChanged = true;
        textsChanged = true;
    }
    RaiseRender(kRenderFrames | kRenderParameters);
}

void CTyndalWorker::SetFrame(const TyndalParamRow& row, float value)
{
    const int i = row.index;
    // The owner 0 rows follow the selected frame; the copies carry their frame in the row.
    const int frame = row.owner == 0 ? mSelectedFrame : row.frame;
    float* mirror = row.owner == 0 ? &mFrameMirror.current[i] : &mFramesMirror.current[i * kFrames + frame];
    if (row.owner == 0)
        mFrameMirror.row[i] = kRowFrame + i;
    else
        mFramesMirror.row[i * kFrames + frame] = kRowFrameCopies + i * kFrames + frame;
    // Unlike partial values, frame values are refused for a button selection and need a single
    // partial.
    if (!mSinglePartial) {
        // Without a single partial the frame rows have no target.
        if (row.owner == 0) {
            mFrameMirror.reported[i] = value;
            mFrameMirror.dirty = 1;
        } else {
            mFramesMirror.reported[i * kFrames + frame] = value;
            mFramesMirror.dirty = 1;
        }
        paramsChanged = true;
        return;
    }
    *mirror = value;
    TyndalPartial& p = mTimbre.partials[mSelectedPartial];
    TyndalFrame& f = p.frames[frame];
    if (i >= 12)
        StoreValue(HarmonicArray(f, kFamilyPartialCCoeff + (i - 12))[mSelectedHarmonic], value);
    else
        StoreValue(f.values[i], value);
    p.frameChanged[frame] = 1;
    p.anyFrameChanged = 1;
    p.changed = 1;
    // The frame's record goes back to the processor, which keeps it.
    textsChanged = true;
    // Values 0 to 11 feed the frame timing. Value 0 also advances the version, ahead of the timing
    // update.
    if (i <= 11) {
        if (i == 0)
            p.header.version.fetch_add(1);
        UpdateFrameTiming(p);
    }
    if (p.header.flags.load() != 0)
        RaiseRender(kRenderParameters);
}

void CTyndalWorker::SetModulator(const TyndalParamRow& row, float value)
{
    const bool amount = row.family == kFamilyModulatorPartial;
    const int slot = amount ? 4 + row.index : row.index;
    int k = row.owner;
    // Owner 0 means the modulator selected at the moment. It goes through the mirror and is then
    // resolved to a real number from 1 up.
    if (k == 0) {
        mModulatorMirror.row[slot] = amount ? kRowModulator + 4 + row.index : kRowModulator + row.index;
        // With no modulator selected there is nothing to write, so the control is made to snap
        // back as in SetPartial.
        if (mSelectedModulator == 0) {
            mModulatorMirror.reported[slot] = value;
            mModulatorMirror.dirty = 1;
            paramsChanged = true;
            return;
        }
        k = mSelectedModulator;
        mModulatorMirror.Set(slot, value);
        // An amount adds no bit here; it is marked per partial in mModulatorChangedAmounts below.
        mModulatorChangedFields[k - 1] |= amount ? 0u : 1u << row.index;
    }
    TyndalModulator& m = mTimbre.modulators[k - 1];
    if (amount) {
        const float before = LoadValue(m.amounts[row.index]);
        StoreValue(m.amounts[row.index], value);
        mModulatorChangedAmounts[k - 1] |= 1u << row.index;
        // An amount of exactly 0.5 marks an unrouted partial, so a new routing set is needed when
        // the amount arrives at or leaves that value. 0.5 to 0.7 raises the bits, 0.7 to 0.9 does
        // not.
        if ((before == 0.5f) != (value == 0.5f))
            RaiseRender(kRenderRouting);
        return;
    }
    switch (row.index) {
    case 0:
        // A value of 0.3333 rounds to position 3, whose code 3 is stored as 3 / 64. The limit of
        // 1.0 gives position 9, the last entry.
        StoreValue(m.source, static_cast<float>(kSourceCodes[Round(value, 9)]) / 64.0f);
        RaiseRender(kRenderRouting);
        break;
    case 1:
        StoreValue(m.destination, static_cast<float>(kDestinationCodes[Round(value, 31)]) / 64.0f);
        RaiseRender(kRenderRouting);
        break;
    case 2:
        StoreValue(m.curve, value);
        // The routing set keeps each route's curve and style: a new one needs a new set.
        RaiseRender(kRenderRouting);
        break;
    default:
        StoreValue(m.style, value);
        RaiseRender(kRenderRouting);
        break;
    }
}

void CTyndalWorker::SetSelection(const TyndalParamRow& row, float value)
{
    switch (row.index) {
    case 0: {
        const int k = Round(value, 12);
        // Choosing a single partial drops the button selection, so the two ways of selecting do
        // not overlap. Position 0 ends single mode and leaves the button selection alone.
        if (k > 0) {
            for (bool& s : mPartialSelect)
                s = false;
            RecomputeMultiSelection();
            mSinglePartial = true;
            mSelectedPartial = k - 1;
        } else {
            mSinglePartial = false;
        }
        break;
    }
    case 1:
        mSelectedFrame = Round(value, 50);
        break;
    case 2:
        mSelectedHarmonic = Round(value, 23);
        break;
    default:
        mSelectedModulator = Round(value, 20);
        // RefreshMirrors skips the modulator mirror when none is selected, so its 16 slots, four
        // fields and twelve amounts, are emptied here.
        if (mSelectedModulator == 0) {
            for (int i = 0; i < 16; ++i)
                mModulatorMirror.Set(i, 0.0f);
        }
        break;
    }
    // Runs after each kind of selection change so that the owner 0 rows show the newly chosen
    // item.
    RefreshMirrors();
}

void CTyndalWorker::SetPerformance(const TyndalParamRow& row, float value)
{
    const int i = row.index;
    switch (i) {
    case 0:
        // A small dead band around the centre keeps a resting wheel at rest.
        mPerformance[0] = value > 0.5f && value < 0.500032f ? 0.5f : value;
        break;
    case 1:
    case 2:
    case 3:
        // Scales up slightly so that full level is reached just before the end of travel: 0.5
        // becomes 0.503937, and 0.995 would give 1.0028 and is held at 1.
        mPerformance[i] = value * 1.007874f < 1.0f ? value * 1.007874f : 1.0f;
        break;
    case 4:
        mPerformance[4] = value;
        break;
    default:
        // The remaining rows are triggers: exactly 1.0 fires them, any other value is ignored, and
        // nothing is stored.
        if (value != 1.0f)
            return;
        if (i == 6)
            mKillAll.store(true);
        else
            mReleaseAll.store(true);
        // Whichever flag was set must be visible before mPendingWork, which sends the render
        // looking for it.
        Fence();
        mPendingWork.store(true);
        ReleaseAllVoices();
        break;
    }
}

// Replaces one whole frame. The indices are not checked here; SetParameterData takes them from the
// row table.
bool CTyndalWorker::SetFrameRecord(int partial, int frame, const TyndalFrame& record)
{
    TyndalPartial& p = mTimbre.partials[partial];
    const float* all = &record.values[0];
    bool zero = true;
    // A record of nothing but zeros stands for an unset frame and is replaced by the defaults for
    // that frame number. The work is done on a copy, so the caller's record stays unchanged.
    for (int n = 0; n < 112; ++n)
        if (all[n] != 0.0f)
            zero = false;
    TyndalFrame incoming = record;
    if (zero)
        SetFrameDefaults(incoming, frame);
    TyndalFrame& f = p.frames[frame];
    if (frame == 0) {
        for (int i = 0; i < kFrameValues; ++i)
            StoreValue(f.values[i], incoming.values[i]);
        for (int fam = 0; fam < 4; ++fam) {
            float* to = HarmonicArray(f, kFamilyPartialCCoeff + fam);
            const float* from = HarmonicArray(incoming, kFamilyPartialCCoeff + fam);
            for (int k = 0; k < kHarmonics; ++k) {
                // Frame 0 has host rows for its harmonics, so each one is compared and just those
                // that differ are marked for reporting. The other frames have no such rows and are
                // copied in one run.
                if (LoadValue(to[k]) != from[k]) {
                    StoreValue(to[k], from[k]);
                    p.harmonicReportMasks[fam] |= uint64_t{1} << k;
                }
            }
        }
    } else {
        const float* from = &incoming.values[0];
        float* to = &f.values[0];
        for (int n = 0; n < 112; ++n)
            StoreValue(to[n], from[n]);
    }
    p.frameChanged[frame] = 1;
    p.anyFrameChanged = 1;
    p.header.version.fetch_add(1);
    // The timing is derived from the stored frame, so it follows the copy and precedes the render
    // bits.
    UpdateFrameTiming(p);
    RaiseRender(kRenderFrames | kRenderParameters);
    RefreshMirrors();
    return true;
}

// size is read as the length of src and set to 0 when the data is refused. A null src is accepted
// as long as the length is not positive, which is how a text can be cleared.
bool CTyndalWorker::SetParameterData(int index, const void* src, int* size)
{
    if (size == nullptr)
        return false;
    if (!InRange(index) || (src == nullptr && *size > 0)) {
        *size = 0;
        return false;
    }
    const TyndalParamRow& row = ParamTable()[index];
    if (row.kind == kTyndalKindValue) {
        // A value row takes exactly one float. The result is true even if SetParameterValue then
        // ignores the value, for instance a NaN.
        if (*size != 4) {
            *size = 0;
            return false;
        }
        float value;
        std::memcpy(&value, src, 4);
        SetParameterValue(index, value);
        return true;
    }
    switch (row.family) {
    case kFamilyTimbreText: {
        if (*size < 0 || *size > row.dataSize) {
            *size = 0;
            return false;
        }
        // Text 2 cannot be written: the call succeeds but reports 0 bytes taken.
        if (row.index == 2) {
            *size = 0;
            return true;
        }
        char* text = row.index == 0 ? mTimbre.name : mTimbre.description;
        const char* bytes = static_cast<const char*>(src);
        // The length is tested first, so an empty src is not read. A leading zero byte clears the
        // text just as an empty one does.
        if (*size > 0 && bytes[0] != 0) {
            std::memcpy(text, bytes, static_cast<size_t>(*size));
            // The terminator goes behind the last byte, so name and description need room for
            // row.dataSize + 1 bytes.
            text[*size] = 0;
        } else {
            text[0] = 0;
        }
        textsChanged = true;
        return true;
    }
    case kFamilyFrameData: {
        // Frame records are taken whole or not at all, as a partial one would leave the rest of
        // the local copy undefined.
        if (*size != static_cast<int>(sizeof(TyndalFrame))) {
            *size = 0;
            return false;
        }
        TyndalFrame record;
        std::memcpy(&record, src, sizeof(record));
        return SetFrameRecord(row.owner - 1, row.index, record);
    }
    case kFamilyAudioCapture:
    case kFamilyEnvelopeCapture:
        // Captures are accepted without storing anything, and size keeps its value.
        return true;
    default:
        *size = 0;
        return false;
    }
}

} // namespace Tyndal

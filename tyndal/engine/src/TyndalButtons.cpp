// The partial and entry buttons, their lamps and blink timers.
#include "CTyndalWorker.h"

#include "TyndalParamTable.h"
#include "TyndalTimbreText.h"
#include "platform/Platform.h"

#include <cstring>

namespace Tyndal {

namespace {

constexpr int kSelectButtons = 12;
constexpr int kButtonShift = 12, kButtonCopy = 15, kButtonRecall = 16;
constexpr int kEntryLevels = 5, kButtonWrite = 13;

} // namespace

int64_t CTyndalWorker::MonotonicMs()
{
    // Lamps run on the monotonic clock: a jump of the system clock cannot freeze them.
    return Norvane::Platform::MonotonicNanoseconds() / 1000000;
}

// One picture wins for the select buttons: a running flash first, then copy mode, then the plain
// selection. Nothing is sent from here; the result waits in mPartialButtonLamp until ReportLamps
// compares it with what was last reported.
void CTyndalWorker::RefreshPartialLamps()
{
    for (int k = 0; k < kSelectButtons; ++k) {
        bool lit;
        if (mFlashCount > 0) {
            const TyndalPartial& p = mTimbre.partials[k];
            // A partial joins the flash when value 0 is above zero and at least one of values 18
            // and 19 is too.
            const bool audible = LoadValue(p.values[0]) > 0.0f &&
                                 (LoadValue(p.values[18]) > 0.0f || LoadValue(p.values[19]) > 0.0f);
            lit = (mFlashCount & 1) != 0 && audible;
        } else if (mCopyMode == 1) {
            lit = mCopyLamp;
        } else if (mCopyMode == 2) {
            // While a destination is awaited the source stays lit and the other select buttons
            // blink around it.
            lit = mCopyLamp || k == mCopySource;
        } else {
            lit = mAnySelected && mPartialSelect[k];
        }
        mPartialButtonLamp[k] = lit ? 1 : 0;
    }
    // The remaining lamps repeat their button's state. The copy lamp is then overwritten, since it
    // has to show the mode and not the button, so the order of these two steps matters.
    for (int b = kSelectButtons; b < kPartialButtons; ++b)
        mPartialButtonLamp[b] = mPartialButtonState[b];
    mPartialButtonLamp[kButtonCopy] = mCopyMode != 0 ? 1 : 0;
    mPartialLampsDirty = 1;
    paramsChanged = true;
}

void CTyndalWorker::RefreshEntryLamps()
{
    const int choice = mEntryChoice[mShownLevel];
    for (int k = 0; k < 8; ++k) {
        bool lit = k == choice;
        // The choice blinks on the last level alone, because a press there carries out the save.
        if (mWriteArmed && mShownLevel == kEntryLevels - 1 && k == choice)
            lit = mWriteLamp;
        // Tested after the write blink so that a flash overrides it.
        if (mFlashCount > 0 && k == choice)
            lit = (mFlashCount & 1) != 0;
        mEntryButtonLamp[k] = lit ? 1 : 0;
    }
    for (int l = 0; l < kEntryLevels; ++l)
        mEntryButtonLamp[8 + l] = l == mShownLevel ? 1 : 0;
    mEntryButtonLamp[kButtonWrite] = mWriteArmed ? 1 : 0;
    mEntryLampsDirty = 1;
    paramsChanged = true;
}

// Callers pass two valid, different indices; SetPartialButton filters out a copy onto itself.
void CTyndalWorker::CopyPartial(int from, int to)
{
    TyndalPartial& src = mTimbre.partials[from];
    TyndalPartial& dst = mTimbre.partials[to];
    for (int i = 0; i < kPartialValues; ++i)
        StoreValue(dst.values[i], LoadValue(src.values[i]));
    for (int f = 0; f < kFrames; ++f) {
        // Walks the frame as one flat run of floats, which holds as long as TyndalFrame contains
        // nothing but floats and begins with values.
        const float* s = &src.frames[f].values[0];
        float* d = &dst.frames[f].values[0];
        for (size_t n = 0; n < sizeof(TyndalFrame) / sizeof(float); ++n)
            StoreValue(d[n], LoadValue(s[n]));
        dst.frameChanged[f] = 1;
    }
    dst.anyFrameChanged = 1;
    textsChanged = true;
    // Everything of the destination goes back to the processor.
    dst.reportMask = (uint64_t{1} << kPartialValues) - 1;
    for (uint64_t& m : dst.harmonicReportMasks)
        m = (uint64_t{1} << kHarmonics) - 1;
    UpdatePartialAll(dst);
    UpdateTimbreNormalisation(mTimbre);
    RaiseRender(0x20002);
    mReleaseAll.store(true);
    // The release request has to be visible before mPendingWork announces it. The other way round,
    // the render could see the announcement and find no request.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    mPendingWork.store(true);
}

void CTyndalWorker::SetPartialButton(const TyndalParamRow& row, float value)
{
    const int b = row.index;
    if (b < 0 || b >= kPartialButtons)
        return;
    // Exactly 1.0 is a press; any other value, 0.99 included, is a release.
    const uint8_t pressed = value == 1.0f ? 1 : 0;
    // A repeated state is dropped here, so a host that resends a value cannot toggle copy mode a
    // second time.
    if (mPartialButtonState[b] == pressed)
        return;
    mPartialButtonState[b] = pressed;
    if (b < kSelectButtons) {
        // Outside copy mode and without shift a release has no effect; otherwise letting go of a
        // button would select its partial over again.
        if (!pressed && mCopyMode == 0 && !mShift)
            return;
        if (mCopyMode == 1) {
            mCopySource = b;
            mCopyMode = 2;
        } else if (mCopyMode == 2) {
            mCopyMode = 0;
            // Naming the source as its own destination ends copy mode without copying.
            if (b != mCopySource) {
                for (int k = 0; k < kPartials; ++k)
                    mPartialSelect[k] = k == b;
                RecomputeMultiSelection();
                CopyPartial(mCopySource, b);
            }
        } else if (mShift) {
            // With shift held the partial takes over the button's new state and the other partials
            // keep theirs, which is how several get selected.
            mPartialSelect[b] = pressed != 0;
            RecomputeMultiSelection();
        } else {
            for (int k = 0; k < kPartials; ++k)
                mPartialSelect[k] = k == b;
            RecomputeMultiSelection();
        }
        // The mirrors read mFirstSelected, so they are refreshed after RecomputeMultiSelection has
        // settled it.
        RefreshMirrors();
    } else if (b == kButtonShift) {
        mShift = pressed != 0;
    } else if (b == kButtonCopy) {
        mCopyMode = mCopyMode == 0 ? 1 : 0;
        if (mCopyMode != 0) {
            mCopyBlinkStart = mLampClock();
            mCopyLamp = true;
            // Copy, recall and write exclude one another: arming one of them disarms the other
            // two.
            mRecallArmed = false;
            mWriteArmed = false;
            timersActive = true;
            RefreshEntryLamps();
        }
    } else if (b == kButtonRecall) {
        mRecallArmed = pressed != 0;
        if (pressed) {
            mCopyMode = 0;
            mWriteArmed = false;
        }
    }
    RefreshPartialLamps();
}

void CTyndalWorker::SetEntryButton(const TyndalParamRow& row, float value)
{
    const int b = row.index;
    if (b < 0 || b >= kEntryButtons)
        return;
    const uint8_t pressed = value == 1.0f ? 1 : 0;
    if (mEntryButtonState[b] == pressed)
        return;
    mEntryButtonState[b] = pressed;
    if (b == kButtonWrite) {
        mWriteArmed = pressed != 0;
        if (mWriteArmed) {
            mCopyMode = 0;
            mRecallArmed = false;
            mWriteBlinkStart = mLampClock();
            mWriteLamp = true;
            timersActive = true;
            RefreshPartialLamps();
        }
    } else if (b >= 8) {
        if (pressed)
            mShownLevel = b - 8;
    } else if (pressed) {
        mEntryChoice[mShownLevel] = b;
        // A choice on an earlier level is just remembered. On the last level the five remembered
        // choices together name the slot to save to or load from.
        if (mShownLevel == kEntryLevels - 1) {
            const int* c = mEntryChoice;
            if (mWriteArmed) {
                mWriteArmed = false;
                PostSave(c[0], c[1], c[2], c[3], c[4]);
            } else {
                uint32_t mask = kAllPartials;
                if (mRecallArmed) {
                    mask = 0;
                    // One bit per selected partial: with partials 0 and 3 selected the mask is 1 +
                    // 8 = 9.
                    for (int k = 0; k < kPartials; ++k)
                        if (mPartialSelect[k])
                            mask |= 1u << k;
                    mRecallArmed = false;
                    // Recall is spent by one load. Clearing the button state lets the next press
                    // count as a change instead of being dropped as a repeat.
                    mPartialButtonState[kButtonRecall] = 0;
                }
                // Recall with no partial selected gives an empty mask, and then nothing is loaded.
                if (mask != 0)
                    PostLoad(c[0], c[1], c[2], c[3], c[4], mask);
            }
        }
    }
    RefreshEntryLamps();
}

void CTyndalWorker::RunBlinkTimers()
{
    timersActive = false;
    const int64_t now = mLampClock();
    bool running = false;
    if (mWriteArmed) {
        running = true;
        // The start moves on in whole steps and not to now, so a late call keeps the rhythm.
        // Called 1200 ms after the start, it toggles twice and carries the remaining 200 ms over.
        while (now - mWriteBlinkStart >= 500) {
            mWriteBlinkStart += 500;
            mWriteLamp = !mWriteLamp;
            RefreshEntryLamps();
        }
    }
    if (mCopyMode != 0) {
        running = true;
        while (now - mCopyBlinkStart >= 500) {
            mCopyBlinkStart += 500;
            mCopyLamp = !mCopyLamp;
            RefreshPartialLamps();
        }
    }
    if (mFlashCount > 0) {
        running = true;
        while (mFlashCount > 0 && now - mFlashStart >= 250) {
            mFlashStart += 250;
            --mFlashCount;
            RefreshEntryLamps();
            RefreshPartialLamps();
        }
    }
    // timersActive was cleared on entry and is raised again here if something still runs; the
    // flash may have reached zero in the loop above.
    if (running && (mWriteArmed || mCopyMode != 0 || mFlashCount > 0))
        timersActive = true;
}

void CTyndalWorker::StartConfirmationFlash()
{
    mFlashStart = mLampClock();
    // Odd counts are lit, so the flash is dark for 250 ms at 2, lit for 250 ms at 1, and at 0 the
    // lamps return to their normal picture.
    mFlashCount = 2;
    timersActive = true;
    RefreshEntryLamps();
    RefreshPartialLamps();
}

// Returns how many entries of mReportRows and mReportValues were filled. Lamps that changed and
// changed back between two calls yield no entry.
int CTyndalWorker::ReportLamps()
{
    int n = 0;
    auto group = [&](uint8_t& dirty, const uint8_t* lamps, uint8_t* reported, int count, int firstRow) {
        if (!dirty)
            return;
        dirty = 0;
        for (int i = 0; i < count; ++i)
            if (lamps[i] != reported[i]) {
                reported[i] = lamps[i];
                mReportRows[n] = firstRow + i;
                mReportValues[n] = lamps[i] ? 1.0f : 0.0f;
                ++n;
            }
    };
    group(mPartialLampsDirty, mPartialButtonLamp, mPartialLampsReported, kPartialButtons, kRowPartialButton);
    // The entry lamps wait while partial lamps were reported. Their dirty flag stays set, so a
    // later call picks them up.
    if (n == 0)
        group(mEntryLampsDirty, mEntryButtonLamp, mEntryLampsReported, kEntryButtons, kRowEntryButton);
    return n;
}

} // namespace Tyndal

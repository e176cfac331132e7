/*
 * Edits and draws a grid of notes, one row per track or pitch and one column per step. A cell of
 * mState holds a note's length in steps at the note's first step and 0 elsewhere; the two
 * parameter grids run parallel to it. Moving the pointer picks a gesture, dragging previews note
 * edits through offsets or changes values directly, and releasing applies the edit and writes the
 * grids to the engine. Notifications copy engine data into the same arrays, so their sizes are
 * checked at construction. Painting reads only these arrays and the pending edit.
 */
#include "widgets/PianoRoll.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// A float read from a parameter as a count of steps: 0 unless finite and
// positive, at most limit.
float SafeLength(float value, float limit)
{
    // NaN and infinity pass ordinary comparisons in surprising ways and cannot be converted to an
    // integer, so they are caught here, before any truncation.
    if (!std::isfinite(value) || value <= 0.0f)
        return 0.0f;
    return std::min(value, limit);
}

// Rounds toward zero: 2.9 gives 2, but -0.5 gives 0. The caller must bound the value first, since
// converting a float outside the int32 range is undefined.
int32_t Truncated(float value)
{
    return static_cast<int32_t>(value);
}

// Copies at most the floats the target holds; true when a byte changed.
bool CopyFloats(DataBlock data, float* target, size_t count)
{
    if (!data.mData || data.mSize <= 0)
        return false;
    // Cuts the block to whole floats and to the target's size: 10 bytes copy 2 floats. Target
    // floats beyond a short block keep their old values.
    const size_t bytes =
        std::min(static_cast<size_t>(data.mSize) / sizeof(float) * sizeof(float), count * sizeof(float));
    // The comparison is by bytes, so an unchanged NaN counts as unchanged, which a float
    // comparison would not give.
    if (std::memcmp(target, data.mData, bytes) == 0)
        return false;
    std::memcpy(target, data.mData, bytes);
    return true;
}

juce::Colour Darkened(juce::Colour colour)
{
    // Division by 1.2 with the fraction dropped: a channel of 100 becomes 83. Alpha is left alone.
    const auto scale = [](juce::uint8 channel) { return static_cast<juce::uint8>(static_cast<float>(channel) / 1.2f); };
    return juce::Colour(scale(colour.getRed()), scale(colour.getGreen()), scale(colour.getBlue()), colour.getAlpha());
}

int32_t ReadCount(const ElementReader& reader, const char* name, int32_t defaultValue)
{
    if (!reader.Has(name))
        return defaultValue;
    const std::string text = reader.Raw(name);
    // std::stoi throws on text without a leading number and ignores what follows one, so "4.7"
    // reads as 4.
    const int32_t value = std::stoi(text);
    // Every cell lookup indexes the grid from 0: a grid without rows or steps has nothing to edit.
    if (value < 1)
        NV_THROW("Piano Roll : " + std::string(name) + " must be at least 1 (" + text + ")");
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// Grid

void PianoRoll::Grid::Resize(uint32_t rows, uint32_t steps)
{
    mRows = rows;
    mSteps = steps;
    // Discards the old contents and zeroes the grid. The cast makes the product a size_t instead
    // of a 32-bit one.
    mCells.assign(static_cast<size_t>(rows) * steps, 0.0f);
}

// ---------------------------------------------------------------------------
// Construction

const std::vector<std::string>& PianoRoll::ExpectedNames()
{
    // Roles index this list when error texts are built, so its order has to follow the role
    // constants.
    static const std::vector<std::string> names = {
        "IsRunning",      "PositionPointerCurrentStep", "PositionPointerInStep",
        "SequencerState", "SequencerParam1State",       "SequencerParam2State",
        "TrackLength",    "SequencerPolyrhythm",        "OnOff"};
    return names;
}

PianoRoll::PianoRoll(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames, int32_t rows,
                     int32_t steps, bool edit)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, static_cast<int32_t>(kRoleCount),
                                                         ExpectedNames(), paramIds, paramNames),
      mRows(static_cast<uint32_t>(std::max(rows, 0))), mSteps(static_cast<uint32_t>(std::max(steps, 0))), mEdit(edit)
{
    // The initialiser list has already turned negative counts into 0, so they do not wrap to huge
    // unsigned numbers. The original values are tested here for the message.
    if (rows < 1 || steps < 1)
        NV_THROW("Piano Roll : rows-count and steps-count must be at least 1 (" + std::to_string(rows) + " x " +
                 std::to_string(steps) + ")");
    // Checked before the grids are allocated, so a mismatch throws before anything is read from
    // the parameters.
    CheckParameters();
    mState.Resize(mRows, mSteps);
    mParam1.Resize(mRows, mSteps);
    mParam2.Resize(mRows, mSteps);
    // State until the parameters are read: tracks run over the full row, and a current step of -1
    // means no position.
    mTrackLengths.assign(mRows, static_cast<float>(mSteps));
    mCurrentSteps.assign(mRows, -1.0f);
    mInStepPositions.assign(mRows, 0.0f);

    RegisterSignal<void(int)>("CurrentEditedNoteOn", &mEditedNoteOnSignal);
    RegisterSignal<void(double)>("CurrentEditedLength", &mEditedLengthSignal);
    RegisterSignal<void(double)>("CurrentEditedParam1", &mEditedParam1Signal);
    RegisterSignal<void(double)>("CurrentEditedParam2", &mEditedParam2Signal);
    RegisterSignal<void(const std::string&)>("CurrentEditedStepInfo", &mEditedStepInfoSignal);
    RegisterSignal<void(int)>("CurrentStepChanged", &mCurrentStepSignal);
    RegisterSlot("CurrentEditedLengthChanged", this, &PianoRoll::CurrentEditedLengthChanged);
    // The first argument of these slots is dropped; the cell to change comes from TargetCell
    // instead.
    RegisterSlot<void(int, float)>("CurrentEditedParam1Changed",
                                   [this](int, float value) { CurrentEditedParamChanged(kParam1, mParam1, value); });
    RegisterSlot<void(int, float)>("CurrentEditedParam2Changed",
                                   [this](int, float value) { CurrentEditedParamChanged(kParam2, mParam2, value); });
    RegisterSlot("Param1TrackChanged", this, &PianoRoll::Param1TrackChanged);
}

PianoRoll::~PianoRoll()
{
    EndLife();
}

IParameterController* PianoRoll::RoleController(size_t role)
{
    // Null covers both a role that was not given and one whose id has no controller bound, so
    // callers need one test.
    const int32_t id = GetParamIdByRole(role);
    return id == -1 ? nullptr : FindBindingController(id);
}

// Data roles must match the grid byte for byte. With 4 rows and 32 steps, state and both parameter
// grids need 4 * 32 * 4 = 512 bytes; under polyrhythm the per-row roles need 4 * 4 = 16.
void PianoRoll::CheckParameters()
{
    if (!HasRole(kIsRunning) || !HasRole(kCurrentStep) || !HasRole(kInStep) || !HasRole(kState))
        NV_THROW("Piano Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
                 "PositionPointerInStep, SequencerState");
    // A missing controller or a negative size counts as 0 bytes and so fails the comparison.
    const auto sizeOf = [this](size_t role) -> uint64_t {
        IParameterController* controller = RoleController(role);
        const int32_t size = controller ? controller->GetDataValue().mSize : 0;
        return static_cast<uint64_t>(std::max(size, 0));
    };
    // Computed in 64 bits so that large counts cannot wrap round to a matching size.
    const uint64_t gridBytes = static_cast<uint64_t>(mRows) * mSteps * sizeof(float);
    for (const size_t role : {kState, kParam1, kParam2})
        if (HasRole(role) && sizeOf(role) != gridBytes)
            NV_THROW("Piano Roll : Parameter " + ExpectedNames()[role] + " expected size is " +
                     std::to_string(gridBytes));
    // Without polyrhythm, track length and play position may be plain values shared by the rows,
    // so their sizes are not tested.
    if (!HasRole(kPolyrhythm))
        return;
    if (!HasRole(kTrackLength))
        NV_THROW("Piano Roll Polyrhythm : Parameter TrackLength mandatory");
    const uint64_t rowBytes = static_cast<uint64_t>(mRows) * sizeof(float);
    for (const size_t role : {kTrackLength, kCurrentStep, kInStep})
        if (sizeOf(role) != rowBytes)
            NV_THROW("Piano Roll : Parameter " + ExpectedNames()[role] + " expected size is " +
                     std::to_string(rowBytes));
}

PianoRoll* PianoRoll::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    const int32_t rows = ReadCount(reader, "rows-count", 4);
    const int32_t steps = ReadCount(reader, "steps-count", 32);
    const bool edit = reader.Bool("edit", false);
    std::unique_ptr<PianoRoll> roll =
        CreateParamBoundWidget<PianoRoll>(node, name, builder, [&](const ParametersAttributes& attributes) {
            const std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
            return std::make_unique<PianoRoll>(name, context.mParameterControllerGenerator, ids, attributes.mParamNames,
                                               rows, steps, edit);
        });
    // Read after the widget exists. An attribute that is absent leaves the field's initial value
    // in place, so the defaults live in Look alone.
    Look& look = roll->mLook;
    const auto colour = [&](const char* attribute, juce::Colour& field) {
        if (reader.Has(attribute))
            field = AColour::ParseColour(reader.Resolved(attribute));
    };
    colour("bg-dark", look.mBgDark);
    colour("bg-light", look.mBgLight);
    colour("col-inactive-color", look.mInactive);
    colour("lines-color", look.mLines);
    colour("steps-color", look.mSteps);
    colour("edited-note-color", look.mEditedNote);
    colour("track-length-color", look.mTrackLength);
    colour("playback-line-color", look.mPlaybackLine);
    look.mStepEdit = reader.Bool("enable-step-edit", look.mStepEdit);
    look.mParamInStep = reader.Bool("show-param-in-step", look.mParamInStep);
    look.mShowSelectedStep = reader.Bool("show-selected-step", look.mShowSelectedStep);
    look.mParam1AsNote = reader.Bool("show-param1-as-note", look.mParam1AsNote);
    look.mParam2AsVelocity = reader.Bool("show-param2-as-velocity", look.mParam2AsVelocity);
    const auto number = [&](const char* attribute, float& field) {
        if (reader.Has(attribute))
            field = std::stof(reader.Raw(attribute));
    };
    number("param1-default-val", look.mDefault1);
    number("param2-default-val", look.mDefault2);
    number("param1-sensitivity", look.mSensitivity1);
    number("param2-sensitivity", look.mSensitivity2);
    look.mColourKeyRows = reader.Bool("color-key-rows", look.mColourKeyRows);
    return roll.release();
}

// ---------------------------------------------------------------------------
// Cells and notes

PianoRoll::Cell PianoRoll::CellAt(float x, float y) const
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    if (width <= 0.0f || height <= 0.0f)
        return {};
    const float row = y / height * static_cast<float>(mRows);
    const float step = x / width * static_cast<float>(mSteps);
    // Negative positions are refused before truncation, which would otherwise pull -0.5 into row
    // or step 0.
    if (row < 0.0f || step < 0.0f)
        return {};
    // Far outside the widget still reads as outside the grid.
    const float limit = static_cast<float>(std::numeric_limits<int32_t>::max() / 2);
    return {Truncated(std::min(row, limit)), Truncated(std::min(step, limit))};
}

bool PianoRoll::IsInside(int32_t row, int32_t step) const
{
    // The signs are tested first, because a negative number cast to unsigned would look like a
    // very large index.
    return row >= 0 && step >= 0 && static_cast<uint32_t>(row) < mRows && static_cast<uint32_t>(step) < mSteps;
}

float PianoRoll::LengthAt(int32_t row, int32_t step) const
{
    if (!IsInside(row, step))
        return 0.0f;
    // The stored float may come from the engine, so it is bounded by the row's width before anyone
    // truncates it or loops over it.
    return SafeLength(mState.At(row, step), static_cast<float>(mSteps));
}

// Walks left from the step to the nearest start whose note reaches it. With length 4 at step 8,
// step 10 finds 8 because 4 > 2, while step 12 does not because 4 > 4 fails. A length below 1
// truncates to 0 and is not found.
int32_t PianoRoll::FindNoteStart(int32_t row, int32_t step) const
{
    if (!IsInside(row, step))
        return -1;
    for (int32_t i = step; i >= 0; --i) {
        const int32_t length = Truncated(LengthAt(row, i));
        if (length != 0 && length > step - i)
            return i;
    }
    return -1;
}

// Has no bounds check of its own, so callers verify the cell first.
void PianoRoll::SetDefaults(int32_t row, int32_t step)
{
    if (HasRole(kParam1))
        mParam1.At(row, step) = mLook.mDefault1;
    if (HasRole(kParam2))
        mParam2.At(row, step) = mLook.mDefault2;
}

// Reads and writes both grids whether or not their roles are bound, as both are allocated in the
// constructor. The cells must be inside the grid.
void PianoRoll::CopyValues(int32_t row, int32_t fromStep, int32_t row2, int32_t toStep)
{
    mParam1.At(row2, toStep) = mParam1.At(row, fromStep);
    mParam2.At(row2, toStep) = mParam2.At(row, fromStep);
}

bool PianoRoll::CreateNote(int32_t row, int32_t step)
{
    if (!IsInside(row, step))
        return false;
    // An existing note covering the step is left as it is, and the call still returns true; false
    // means only that the cell is outside the grid.
    if (FindNoteStart(row, step) < 0) {
        mState.At(row, step) = 1.0f;
        SetDefaults(row, step);
        // The edit lengths follow, so the outline fits the new note of one step.
        mPressedLength = 1.0f;
        mEditLength = 1.0f;
    }
    return true;
}

bool PianoRoll::DeleteNote(int32_t row, int32_t step)
{
    if (!IsInside(row, step))
        return false;
    // Any step of the note will do, as its start is looked up. Without step editing the note stays
    // and only its values return to the defaults.
    const int32_t start = FindNoteStart(row, step);
    if (start >= 0) {
        if (mLook.mStepEdit)
            mState.At(row, start) = 0.0f;
        SetDefaults(row, start);
    }
    return true;
}

// Moves the left edge while the right one stays. A note at 8 with length 4 becomes length 2 when
// moved to 10, and length 6 when moved to 6. oldStep has to be the start itself, since the length
// is read from exactly that cell.
bool PianoRoll::MoveNoteStart(int32_t row, int32_t oldStep, int32_t newStep)
{
    if (!IsInside(row, oldStep) || !IsInside(row, newStep))
        return false;
    if (oldStep == newStep || FindNoteStart(row, oldStep) < 0)
        return false;
    const float oldLength = LengthAt(row, oldStep);
    if (newStep > oldStep) {
        const float length = oldLength - static_cast<float>(newStep - oldStep);
        // A start dragged past the note's end leaves the grid unchanged but still counts as
        // handled.
        if (length <= 0.0f)
            return true;
        mState.At(row, newStep) = length;
        // The values are copied before the loop resets the old cells to their defaults.
        CopyValues(row, oldStep, row, newStep);
        for (int32_t s = oldStep; s < newStep; ++s) {
            mState.At(row, s) = 0.0f;
            SetDefaults(row, s);
        }
    } else {
        mState.At(row, newStep) = oldLength + static_cast<float>(oldStep - newStep);
        CopyValues(row, oldStep, row, newStep);
        // Clearing up to the old start also removes notes that began in the gap now covered.
        for (int32_t s = newStep + 1; s <= oldStep; ++s) {
            mState.At(row, s) = 0.0f;
            SetDefaults(row, s);
        }
    }
    // Compared before mHoveredCell changes, so that a selection on the moved note travels with it.
    const bool selectedWasHovered = mSelectedCell == mHoveredCell;
    mHoveredCell = {row, newStep};
    if (selectedWasHovered)
        mSelectedCell = mHoveredCell;
    return true;
}

// last is the final step covered, inclusive: start 8 and last 11 store length 4.
bool PianoRoll::ResizeNote(int32_t row, int32_t start, int32_t last)
{
    if (!IsInside(row, start) || last < start || last > static_cast<int32_t>(mSteps) - 1 ||
        FindNoteStart(row, start) < 0)
        return false;
    // Notes that begin under the new length are absorbed, so their starts must be cleared, or
    // FindNoteStart would report them in place of this note.
    for (int32_t s = start + 1; s <= last; ++s) {
        mState.At(row, s) = 0.0f;
        SetDefaults(row, s);
    }
    mState.At(row, start) = static_cast<float>(last - start + 1);
    return true;
}

// Moves or copies the whole note to start at step2. False is returned for cells outside the grid
// or equal to each other; a missing note or one that would not fit returns true with nothing
// changed.
bool PianoRoll::MoveNote(int32_t row, int32_t step, int32_t row2, int32_t step2, bool copy)
{
    if (!IsInside(row, step) || !IsInside(row2, step2) || (row == row2 && step == step2))
        return false;
    const int32_t source = FindNoteStart(row, step);
    if (source < 0)
        return true;
    const float value = mState.At(row, source);
    const int32_t length = Truncated(LengthAt(row, source));
    // The last step must stay in the row. With 32 steps a note of length 4 fits at 28, since 28 +
    // 4 - 1 = 31, but not at 29.
    if (static_cast<int64_t>(step2) + length - 1 > static_cast<int64_t>(mSteps) - 1)
        return true;
    const int32_t covering = FindNoteStart(row2, step2);
    // A different note covering the target step is removed. The moved note itself is exempt, as it
    // covers the target when shifted by less than its own length.
    if (covering >= 0 && !(row2 == row && covering == source))
        mState.At(row2, covering) = 0.0f;
    // Both values are taken before anything is written, because source and target cells may
    // overlap.
    const float value1 = mParam1.At(row, source);
    const float value2 = mParam2.At(row, source);
    mState.At(row2, step2) = value;
    // The source is cleared only after the target is written, and not when they are the same cell,
    // which would erase the note just placed.
    if (!copy && !(row2 == row && step2 == source))
        mState.At(row, source) = 0.0f;
    // The values are spread over the note's full length, and starts lying under its later steps
    // are cleared.
    for (int32_t s = step2; s < step2 + length; ++s) {
        mParam1.At(row2, s) = value1;
        mParam2.At(row2, s) = value2;
        if (s > step2)
            mState.At(row2, s) = 0.0f;
    }
    const bool selectedWasHovered = mSelectedCell == mHoveredCell;
    mHoveredCell = {row2, step2};
    if (selectedWasHovered)
        mSelectedCell = mHoveredCell;
    return true;
}

bool PianoRoll::SetTrackLength(int32_t row, int32_t length)
{
    if (row < 0 || static_cast<uint32_t>(row) >= mRows || length < 0 || static_cast<uint32_t>(length) > mSteps)
        return false;
    // Without polyrhythm the rows share one length, which WriteModel relies on when it sends row 0
    // for a plain parameter.
    if (mPolyrhythm)
        mTrackLengths[static_cast<size_t>(row)] = static_cast<float>(length);
    else
        std::fill(mTrackLengths.begin(), mTrackLengths.end(), static_cast<float>(length));
    NV_LOG("gui", kLogDebug, "[PianoRoll Row ", row, "]: Moving Track Length to ", length);
    return true;
}

bool PianoRoll::AdjustParam(Grid& grid, float& dragStart, int32_t row, int32_t step, float delta)
{
    if (!IsInside(row, step))
        return false;
    // A negative dragStart means that the value at the start of the drag has not been taken yet.
    // delta is the whole distance since the press, so a start of 0.4 with deltas 0.1 and then 0.2
    // gives 0.5 and then 0.6. mouseUp sets it back to -1.
    if (dragStart < 0.0f)
        dragStart = grid.At(row, step);
    const float value = std::clamp(dragStart + delta, 0.0f, 1.0f);
    // A length read from the engine never writes past the row's end.
    const int32_t last = std::min(step + Truncated(LengthAt(row, step)), static_cast<int32_t>(mSteps));
    // The value covers each step of the note. A step that holds no note start has length 0, so
    // nothing is written there.
    for (int32_t s = step; s < last; ++s)
        grid.At(row, s) = value;
    repaint();
    return true;
}

bool PianoRoll::AdjustParam1(int32_t row, int32_t step, float delta)
{
    return AdjustParam(mParam1, mDragStart1, row, step, delta);
}

bool PianoRoll::AdjustParam2(int32_t row, int32_t step, float delta)
{
    return AdjustParam(mParam2, mDragStart2, row, step, delta);
}

// ---------------------------------------------------------------------------
// Parameters

void PianoRoll::SendGrid(size_t role, const Grid& grid)
{
    // A role without a controller is skipped silently, which lets WriteModel send the optional
    // grids without testing them.
    if (IParameterController* controller = RoleController(role))
        controller->SetData({grid.mCells.data(), static_cast<int32_t>(grid.mCells.size() * sizeof(float))}, false);
}

void PianoRoll::WriteModel()
{
    if (mState.mCells.empty())
        return;
    SendGrid(kState, mState);
    SendGrid(kParam1, mParam1);
    SendGrid(kParam2, mParam2);
    IParameterController* track = RoleController(kTrackLength);
    if (!track)
        return;
    // A data parameter takes one length per row. A plain one takes row 0, normalised: 17 of 32
    // steps gives 16 / 31. A grid of one step would divide by zero and sends 0 instead.
    if (track->IsData())
        track->SetData({mTrackLengths.data(), static_cast<int32_t>(mTrackLengths.size() * sizeof(float))}, false);
    else
        track->SetValue(mSteps == 1 ? 0.0f : (mTrackLengths[0] - 1.0f) / static_cast<float>(mSteps - 1), false);
}

PianoRoll::Cell PianoRoll::GetReportedCell() const
{
    // Adds the pending drag offsets in 64 bits and clamps the sum, so the result is a valid index
    // into the grids even in the middle of a drag.
    const int64_t row = static_cast<int64_t>(mEditCell.mRow) + mRowOffset;
    const int64_t step = static_cast<int64_t>(mEditCell.mStep) + mStepOffset;
    return {static_cast<int32_t>(std::clamp<int64_t>(row, 0, static_cast<int64_t>(mRows) - 1)),
            static_cast<int32_t>(std::clamp<int64_t>(step, 0, static_cast<int64_t>(mSteps) - 1))};
}

juce::Point<float> PianoRoll::GetEditOrigin() const
{
    const Cell cell = GetReportedCell();
    return {static_cast<float>(cell.mStep) * static_cast<float>(getWidth()) / static_cast<float>(mSteps),
            static_cast<float>(cell.mRow) * static_cast<float>(getHeight()) / static_cast<float>(mRows)};
}

void PianoRoll::ReportEditedStep()
{
    const Cell cell = GetReportedCell();
    mEditedStepInfoSignal("[" + std::to_string(cell.mRow) + "," + std::to_string(cell.mStep) + "]");
    // The length comes from mState, not from the preview, so a pending move reports what the grid
    // holds at the target cell. It is sent as a fraction of the row: 8 of 32 steps gives 0.25.
    const float state = LengthAt(cell.mRow, cell.mStep);
    if (state > 0.0f) {
        mEditedNoteOnSignal(1);
        mEditedLengthSignal(static_cast<double>(state) / static_cast<double>(mSteps));
        if (HasRole(kParam1))
            mEditedParam1Signal(mParam1.At(cell.mRow, cell.mStep));
        if (HasRole(kParam2))
            mEditedParam2Signal(mParam2.At(cell.mRow, cell.mStep));
    } else {
        // An empty cell sends only the off state; listeners keep the last length and values they
        // received.
        mEditedNoteOnSignal(0);
    }
}

void PianoRoll::UpdateViewFromModel(int32_t paramId)
{
    bool known = false;
    // The loop goes on after a match, since one parameter id may serve more than one role.
    for (size_t role = 0; role < kRoleCount; ++role) {
        if (GetParamIdByRole(role) != paramId)
            continue;
        IParameterController* controller = RoleController(role);
        if (!controller)
            continue;
        known = true;
        const bool isData = controller->IsData();
        switch (role) {
        case kIsRunning:
            mRunning = controller->GetValue() >= 0.5f;
            break;
        case kCurrentStep:
        case kInStep: {
            std::vector<float>& target = role == kCurrentStep ? mCurrentSteps : mInStepPositions;
            if (isData) {
                // Unchanged positions end the call early, sparing the signal and a repaint.
                if (!CopyFloats(controller->GetDataValue(), target.data(), target.size()))
                    return;
            } else {
                // The current step arrives normalised over the step indices: with 32 steps, 1.0
                // becomes 31. The position inside a step is used as it comes.
                const float value = role == kCurrentStep ? controller->GetValue() * static_cast<float>(mSteps - 1)
                                                         : controller->GetValue();
                if (std::all_of(target.begin(), target.end(), [value](float v) { return v == value; }))
                    return;
                std::fill(target.begin(), target.end(), value);
            }
            if (role == kCurrentStep) {
                // Row 0 speaks for the grid in this signal. The value is checked and clamped first
                // because it may come straight from engine data.
                const float step = mCurrentSteps[0];
                mCurrentStepSignal(std::isfinite(step) ? Truncated(std::clamp(step, -1.0f, static_cast<float>(mSteps)))
                                                       : 0);
            }
            break;
        }
        case kState:
            CopyFloats(controller->GetDataValue(), mState.mCells.data(), mState.mCells.size());
            // New note data from the model drops the pending edit, whose cell and offsets referred
            // to the old notes.
            mEditCell = {};
            mStepOffset = mLengthOffset = mRowOffset = 0;
            mEditLength = 0.0f;
            break;
        case kParam1:
            CopyFloats(controller->GetDataValue(), mParam1.mCells.data(), mParam1.mCells.size());
            break;
        case kParam2:
            CopyFloats(controller->GetDataValue(), mParam2.mCells.data(), mParam2.mCells.size());
            break;
        case kTrackLength:
            if (isData) {
                CopyFloats(controller->GetDataValue(), mTrackLengths.data(), mTrackLengths.size());
            } else {
                // The item index counts from 0 and lengths from 1, the reverse of the scaling in
                // WriteModel: index 16 is length 17.
                const auto length = static_cast<float>(controller->GetItemIndex() + 1);
                std::fill(mTrackLengths.begin(), mTrackLengths.end(), length);
            }
            break;
        case kPolyrhythm:
            mPolyrhythm = controller->GetValue() >= 0.5f;
            // Leaving polyrhythm gives the rows one common length, the longest of them: 16, 12 and
            // 8 become 16 throughout.
            if (!mPolyrhythm) {
                float longest = 0.0f;
                for (const float length : mTrackLengths)
                    longest = std::max(longest, SafeLength(length, static_cast<float>(mSteps)));
                std::fill(mTrackLengths.begin(), mTrackLengths.end(), longest);
            }
            // Initial loading only reads. A later switch is written back, since it may have
            // changed the track lengths here.
            if (!mReadingModel)
                WriteModel();
            break;
        case kOnOff:
            mOn = controller->GetValue() >= 0.5f;
            break;
        default:
            break;
        }
    }
    if (known)
        repaint();
}

void PianoRoll::UpdateAfterChildrenLoading()
{
    // Guards the pass below, in which UpdateViewFromModel would otherwise write to the engine
    // while its state is still being read.
    mReadingModel = true;
    for (size_t role = 0; role < kRoleCount; ++role)
        if (HasRole(role))
            UpdateViewFromModel(GetParamIdByRole(role));
    mReadingModel = false;
}

// ---------------------------------------------------------------------------
// Slots

PianoRoll::Cell PianoRoll::TargetCell() const
{
    // A selected note takes precedence over the one under the pointer, so moving the mouse to a
    // knob beside the roll does not change the target.
    if (IsInside(mSelectedCell.mRow, mSelectedCell.mStep))
        return mSelectedCell;
    if (IsInside(mHoveredCell.mRow, mHoveredCell.mStep))
        return mHoveredCell;
    return {};
}

void PianoRoll::CurrentEditedLengthChanged(int, float value)
{
    const Cell cell = TargetCell();
    if (cell.mRow < 0)
        return;
    // The inverse of the fraction sent by ReportEditedStep: 0.25 of 32 steps is length 8. Only
    // this one cell changes; starts further right are not cleared.
    const float length = value * static_cast<float>(mSteps);
    mState.At(cell.mRow, cell.mStep) = length;
    mPressedLength = length;
    mEditLength = length;
    SendGrid(kState, mState);
    repaint();
}

void PianoRoll::CurrentEditedParamChanged(size_t role, Grid& grid, float value)
{
    const Cell cell = TargetCell();
    if (cell.mRow < 0)
        return;
    // An unbound role leaves the grid untouched and only repaints.
    if (HasRole(role)) {
        grid.At(cell.mRow, cell.mStep) = value;
        SendGrid(role, grid);
    }
    repaint();
}

void PianoRoll::Param1TrackChanged(double value, int row)
{
    if (row < 0 || static_cast<uint32_t>(row) >= mRows || !HasRole(kParam1))
        return;
    // Fills the whole row, steps without a note included.
    for (uint32_t s = 0; s < mSteps; ++s)
        mParam1.At(row, static_cast<int32_t>(s)) = static_cast<float>(value);
    SendGrid(kParam1, mParam1);
}

// ---------------------------------------------------------------------------
// Mouse

void PianoRoll::ClearEditState()
{
    mEditCell = {};
    mStepOffset = mLengthOffset = mRowOffset = 0;
    mPressedLength = 0.0f;
    mEditLength = 0.0f;
}

void PianoRoll::ClassifyPointer(const juce::MouseEvent& event)
{
    if (mRows == 0 || mSteps == 0)
        return;
    const Cell before = mHoveredCell;
    const float x = event.position.x;
    const float y = event.position.y;
    const Cell cell = CellAt(x, y);
    const int32_t start = FindNoteStart(cell.mRow, cell.mStep);
    // Over a note the hovered cell is its first step, so moving along one note counts as staying
    // on the same cell.
    mHoveredCell = start >= 0 ? Cell{cell.mRow, start} : cell;

    const float colW = static_cast<float>(getWidth()) / static_cast<float>(mSteps);
    const float rowH = static_cast<float>(getHeight()) / static_cast<float>(mRows);
    // Shift counts when either the event or the live keyboard state shows it.
    const bool shift = event.mods.isShiftDown() || juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
    const bool param1 = HasRole(kParam1);
    const bool param2 = HasRole(kParam2);
    const auto valueGesture = [&]() -> int32_t {
        if (param2 && shift)
            return kParam2Drag;
        return param1 ? kParam1Drag : kNone;
    };

    int32_t gesture = kNone;
    const bool onRow = IsInside(cell.mRow, 0);
    const float trackEnd = onRow ? mTrackLengths[static_cast<size_t>(cell.mRow)] * colW : -1.0f;
    // The end of the track can be grabbed a third of a column to either side, ahead of any note
    // beneath it. With columns of 20 and a length of 16 the zone runs from about 313 to 327.
    if (HasRole(kTrackLength) && onRow && trackEnd - colW / 3.0f < x && x < trackEnd + colW / 3.0f) {
        gesture = kTrackEnd;
    } else if (start < 0) {
        // Over an empty cell there is no gesture; mouseUp turns a click there into a new note when
        // step editing is on.
        gesture = kNone;
    } else if (!mLook.mStepEdit) {
        gesture = valueGesture();
    } else {
        // The last step covered: start 8 with length 4 gives 11.
        const int32_t last = Truncated(static_cast<float>(start) + LengthAt(cell.mRow, start) - 1.0f);
        const float startX = static_cast<float>(start) * colW;
        const float lastX = static_cast<float>(last) * colW;
        const float rowY = static_cast<float>(cell.mRow) * rowH;
        // The order decides where zones overlap: the first third of the first step, then the last
        // third of the last, then the top quarter of the row, then the rest as a move. On a note
        // of one step both edges lie in the same cell.
        if (cell.mStep == start && startX < x && x < startX + colW / 3.0f)
            gesture = kStartEdge;
        else if (cell.mStep == last && lastX + colW - colW / 3.0f < x && x < lastX + colW)
            gesture = kEndEdge;
        else if (rowY <= y && y < rowY + rowH / 4.0f && (param1 || param2))
            // Parameter 2 alone without Shift: the band drags parameter 2, the one value there is.
            gesture = valueGesture() != kNone ? valueGesture() : kParam2Drag;
        else
            gesture = kMove;
    }
    mGesture = gesture;

    // Indexed by gesture, so the order must follow the gesture constants, and a new gesture needs
    // an entry of its own.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::NormalCursor,          juce::MouseCursor::LeftEdgeResizeCursor,
        juce::MouseCursor::RightEdgeResizeCursor, juce::MouseCursor::UpDownLeftRightResizeCursor,
        juce::MouseCursor::LeftRightResizeCursor, juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::UpDownResizeCursor};
    setMouseCursor(cursors[gesture]);
    // Reported only when the hovered cell changes, so movement within one note sends no repeated
    // signals.
    if (gesture != kNone && !(mHoveredCell == before))
        ReportEditedStep();
}

void PianoRoll::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    ClassifyPointer(event);
}

void PianoRoll::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    // The gesture itself is not chosen here; it is the one left by the last mouseMove. The press
    // only records the cell and the length it starts from.
    ClearEditState();
    const Cell cell = CellAt(event.position.x, event.position.y);
    if (!IsInside(cell.mRow, cell.mStep))
        return;
    const int32_t start = FindNoteStart(cell.mRow, cell.mStep);
    // A press anywhere on a note edits it from its first step.
    mEditCell = start >= 0 ? Cell{cell.mRow, start} : cell;
    mPressedLength = LengthAt(mEditCell.mRow, mEditCell.mStep);
    mEditLength = mPressedLength;
}

void PianoRoll::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    const Cell cell = CellAt(event.position.x, event.position.y);
    const bool inside = IsInside(cell.mRow, cell.mStep);
    // Value drags use only the vertical distance and so continue beyond the widget; the other
    // gestures need a cell to aim at.
    if (!inside && mGesture != kParam1Drag && mGesture != kParam2Drag)
        return;
    if (event.mods.isRightButtonDown()) {
        // Dragging with the right button wipes notes as the pointer crosses them. The engine gets
        // the result on release.
        if (inside && DeleteNote(cell.mRow, cell.mStep))
            repaint();
        return;
    }
    if (!event.mods.isLeftButtonDown())
        return;
    // Starting to drag something other than the selected note drops the selection.
    if (!(mSelectedCell == mHoveredCell))
        mSelectedCell = {};
    const int32_t pressedLength = Truncated(mPressedLength);
    switch (mGesture) {
    // Only the preview changes; mState waits for mouseUp. For a pressed length of 4, a delta of 2
    // gives offset 2 and length 2, while a delta of 5 stops at offset 3 and length 1.
    case kStartEdge: {
        const int32_t delta = cell.mStep - mEditCell.mStep;
        const float length = mPressedLength - static_cast<float>(delta);
        mStepOffset = length >= 1.0f ? delta : Truncated(mPressedLength - 1.0f);
        mEditLength = length > 1.0f ? length : 1.0f;
        break;
    }
    case kEndEdge:
        // The note grows to include the cell under the pointer. Start 8, length 4 and pointer at
        // step 13 give 13 - 8 + 1 - 4 = 2, so the length becomes 6. It does not shrink below 1.
        mLengthOffset = std::min(cell.mStep - mEditCell.mStep + 1 - pressedLength,
                                 static_cast<int32_t>(mSteps) - mEditCell.mStep - 1);
        mEditLength = static_cast<float>(mLengthOffset) + mPressedLength > 1.0f
                          ? static_cast<float>(mLengthOffset) + mPressedLength
                          : 1.0f;
        break;
    case kMove: {
        // The offset is measured from the cell pressed, not from the note's start, so the note
        // keeps its place under the pointer.
        const juce::Point<int> down = event.getMouseDownPosition().roundToInt();
        const Cell pressed = CellAt(static_cast<float>(down.x), static_cast<float>(down.y));
        const int32_t lowest = -mEditCell.mStep;
        // The room left on the right: 32 steps, start 8 and length 4 leave 20. std::clamp requires
        // an upper bound not below the lower one, hence the std::max.
        const int32_t highest =
            Truncated(static_cast<float>(mSteps) - (static_cast<float>(mEditCell.mStep) + mPressedLength));
        mStepOffset = std::clamp(cell.mStep - pressed.mStep, lowest, std::max(lowest, highest));
        mRowOffset = cell.mRow - pressed.mRow;
        break;
    }
    case kTrackEnd: {
        const float width = static_cast<float>(getWidth());
        const float colW = std::floor(width / static_cast<float>(mSteps));
        // Half a column is added so that the nearest boundary wins. At width 640 with 32 steps, x
        // = 329 gives length 16 and x = 331 gives 17. Values beyond the row are refused by
        // SetTrackLength.
        const float boundary = (event.position.x + colW / 2.0f) / width * static_cast<float>(mSteps);
        const int32_t b =
            cell.mRow < 0 || boundary < 0.0f ? -1 : Truncated(std::min(boundary, static_cast<float>(mSteps) + 1.0f));
        SetTrackLength(mEditCell.mRow, b);
        break;
    }
    case kParam1Drag:
        // Upward movement raises the value, so the sign is flipped. The distance is counted from
        // the press in whole pixels: 20 pixels up at a sensitivity of 0.01 adds 0.2.
        AdjustParam1(mEditCell.mRow, mEditCell.mStep,
                     -std::round(event.position.y - event.mouseDownPosition.y) * mLook.mSensitivity1);
        break;
    case kParam2Drag:
        AdjustParam2(mEditCell.mRow, mEditCell.mStep,
                     -std::round(event.position.y - event.mouseDownPosition.y) * mLook.mSensitivity2);
        break;
    default:
        break;
    }
    ReportEditedStep();
    repaint();
}

void PianoRoll::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    bool changed = false;
    // Note edits are applied now from the previewed offsets. Track length and value drags have
    // already changed their arrays and only need the write further down.
    switch (mGesture) {
    case kStartEdge:
        changed = MoveNoteStart(mEditCell.mRow, mEditCell.mStep, mEditCell.mStep + mStepOffset);
        break;
    case kEndEdge:
        // Turns the previewed length into the last step covered: 8 + 6 - 1 = 13.
        changed = ResizeNote(mEditCell.mRow, mEditCell.mStep, mEditCell.mStep + Truncated(mEditLength) - 1);
        break;
    case kMove:
        // Holding Alt at the moment of release makes the move a copy.
        changed = MoveNote(mEditCell.mRow, mEditCell.mStep,
                           std::min(static_cast<int32_t>(mRows) - 1, mEditCell.mRow + mRowOffset),
                           mEditCell.mStep + mStepOffset, event.mods.isAltDown());
        break;
    default:
        break;
    }
    // In a mouse-up event JUCE gives the button state from just before the release, so this tells
    // which button was let go.
    if (event.mods.isRightButtonDown()) {
        if (mLook.mStepEdit) {
            changed = DeleteNote(mEditCell.mRow, mEditCell.mStep) || changed;
            mSelectedCell = {};
            ClearEditState();
        }
    } else {
        // A press and release on an empty cell creates a note; the method leaves an existing note
        // alone.
        if (mLook.mStepEdit && mGesture == kNone)
            changed = CreateNote(mEditCell.mRow, mEditCell.mStep) || changed;
        if (mEdit) {
            // Looked up after the edits, so a note that has just moved away from the pressed cell
            // is not selected there.
            const int32_t start = FindNoteStart(mEditCell.mRow, mEditCell.mStep);
            mSelectedCell = start >= 0 ? Cell{mEditCell.mRow, start} : Cell{};
        }
    }
    // With show-selected-step on, the edit length survives and PaintComponent keeps drawing the
    // outline after the release.
    if (!mLook.mShowSelectedStep)
        ClearEditState();
    // Forgetting the hovered cell makes the next move over a note report it again, even if it is
    // the same one.
    mHoveredCell = {};
    mDragStart1 = mDragStart2 = -1.0f;
    // One write per press and release, sent whichever gesture ran.
    WriteModel();
    ReportEditedStep();
    if (changed || !mLook.mStepEdit)
        repaint();
    // Reset last, as the decisions above still read the gesture.
    mGesture = kNone;
}

void PianoRoll::Open(const std::string& unused)
{
    SmartComponent::Open(unused);
    // Gives connected displays their values as soon as the view opens, before the pointer has
    // moved.
    ReportEditedStep();
}

// ---------------------------------------------------------------------------
// Painting

bool PianoRoll::IsBlackKeyRow(int32_t row)
{
    // Rows run downwards in pitch, with a C at the bottom of each group of twelve. Row 0 gives 11,
    // a B and so white; row 1 gives 10, an A# and so black.
    switch (11 - row % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

std::string PianoRoll::NoteName(int32_t note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    note = std::clamp(note, 0, 127);
    // Octaves are numbered so that note 60 is "C3": 60 / 12 - 2 = 3. The range runs from "C-2" to
    // "G8".
    return names[note % 12] + std::to_string(note / 12 - 2);
}

void PianoRoll::PaintNotes(juce::Graphics& g, float colW, float rowH)
{
    const bool withText = mLook.mParamInStep && HasRole(kParam1);
    IParameterController* param1 = withText ? RoleController(kParam1) : nullptr;
    for (uint32_t r = 0; r < mRows; ++r)
        for (uint32_t s = 0; s < mSteps; ++s) {
            const auto row = static_cast<int32_t>(r);
            const auto step = static_cast<int32_t>(s);
            const float length = LengthAt(row, step);
            if (length <= 0.0f)
                continue;
            const float x = static_cast<float>(step) * colW;
            const float y = static_cast<float>(row) * rowH;
            // A twentieth of a column is left free on the right to separate adjoining notes:
            // length 4 with columns of 20 draws 79 wide.
            const float width = (length - 0.05f) * colW;
            juce::Colour colour = mLook.mSteps;
            std::string text;
            juce::Justification justification = juce::Justification::centred;
            if (withText) {
                const float value = mParam1.At(row, step);
                if (mLook.mParam1AsNote) {
                    // A value of 0.5 gives 63.5, rounds to 64 and reads "E3".
                    text = NoteName(static_cast<int32_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 127.0f)));
                    justification = juce::Justification::topLeft;
                } else {
                    const double shown = param1 ? param1->GetMapping().PositionToValue(value) : value;
                    const long rounded = std::lround(shown);
                    // A value that rounds to 0 skips the step before its block is drawn, so the
                    // rectangle is missing along with the text.
                    if (rounded == 0)
                        continue;
                    text = std::to_string(rounded);
                }
                if (mLook.mParam2AsVelocity) {
                    const float velocity = HasRole(kParam2) ? mParam2.At(row, step) : 1.0f;
                    // The negated comparison also sends NaN to 0. Below 1 the factor keeps the
                    // result within 255: 0.5 gives 127.
                    const int alpha = !(velocity > 0.0f) ? 0
                                      : velocity >= 1.0f ? 255
                                                         : static_cast<int>(velocity * 255.996f);
                    colour = colour.withAlpha(static_cast<juce::uint8>(alpha));
                }
            }
            g.setColour(colour);
            g.fillRect(x, y + rowH * 0.025f, width, rowH * 0.95f);
            if (!text.empty()) {
                g.setColour(mTextColour);
                g.setFont(GetFont());
                g.drawText(text,
                           juce::Rectangle<int>(Truncated(x + colW * 0.1f), Truncated(y + rowH * 0.025f),
                                                Truncated(width * 0.8f), Truncated(rowH * 0.95f)),
                           justification, true);
            }
        }
}

// Layers go from back to front: bands, grid lines, notes, edit outline, track ends with the shaded
// remainder, play lines. Moving one changes what covers what; the shading, for instance, has to
// fall on top of the notes behind the track's end.
void PianoRoll::PaintComponent(juce::Graphics& g)
{
    const int widthPixels = getWidth();
    const float width = static_cast<float>(widthPixels);
    const float height = static_cast<float>(getHeight());
    const float colW = width / static_cast<float>(mSteps);
    const float rowH = height / static_cast<float>(mRows);

    // One band for four steps, stretched over the full width: 32 steps give 8 bands and 6 steps
    // give 1. Fewer than 4 steps draw none, which also avoids the division by zero below.
    const uint32_t bands = mSteps / 4;
    if (bands > 0) {
        const float bandWidth = width / static_cast<float>(bands);
        for (uint32_t k = 0; k < bands; ++k)
            for (uint32_t r = 0; r < mRows; ++r) {
                juce::Colour colour = k % 2 == 0 ? mLook.mBgDark : mLook.mBgLight;
                if (mLook.mColourKeyRows && IsBlackKeyRow(static_cast<int32_t>(r)))
                    colour = Darkened(colour);
                g.setColour(colour);
                g.fillRect(static_cast<float>(k) * bandWidth, static_cast<float>(r) * rowH, bandWidth, rowH);
            }
    }

    g.setColour(mLook.mLines);
    for (uint32_t j = 0; j < mSteps; ++j)
        g.fillRect(Truncated(width / static_cast<float>(mSteps) * static_cast<float>(j) + 0.5f), 0, 1, getHeight());
    for (uint32_t i = 0; i < mRows; ++i)
        g.fillRect(0, Truncated(height / static_cast<float>(mRows) * static_cast<float>(i) + 0.5f), widthPixels, 1);

    PaintNotes(g, colW, rowH);

    // The outline shows the pending position and length while the notes still show the stored
    // ones.
    if (mLook.mStepEdit && mEditLength > 0.0f) {
        const juce::Point<float> origin = GetEditOrigin();
        g.setColour(mLook.mEditedNote);
        g.drawRect(origin.x, origin.y + rowH * 0.025f, (mEditLength - 0.05f) * colW, rowH * 0.95f, 1.0f);
    }

    for (uint32_t i = 0; i < mRows; ++i) {
        const float rowY = static_cast<float>(i) * rowH;
        int32_t end = Truncated(colW * SafeLength(mTrackLengths[i], static_cast<float>(mSteps)));
        // A full-length track would put its line just outside the widget, so it moves in by one
        // pixel. At width 640 it lands on 639, and the shaded rest is then 0 wide.
        if (end == widthPixels)
            --end;
        g.setColour(mLook.mTrackLength);
        g.fillRect(static_cast<float>(end), rowY, 1.0f, rowH);
        g.setColour(mLook.mInactive);
        g.fillRect(static_cast<float>(end + 1), rowY, static_cast<float>(widthPixels - end - 1), rowH);
        if (mRunning) {
            // An unset position of -1 or a NaN reads as 0, so the line then stands at the left
            // edge.
            const float step = SafeLength(mCurrentSteps[i], static_cast<float>(mSteps));
            const float inStep = SafeLength(mInStepPositions[i], 1.0f);
            // Column start plus the fraction inside the step: step 5 at 0.5 with columns of 20
            // gives 100 + 10 = 110.
            const int32_t x = Truncated(width / static_cast<float>(mSteps) * step + 0.5f) + Truncated(colW * inStep);
            g.setColour(mLook.mPlaybackLine);
            g.fillRect(static_cast<float>(x), rowY, 1.0f, rowH);
        }
    }

    // Drawn last, so the inactive colour covers the whole roll, play lines included.
    if (!mOn) {
        g.setColour(mLook.mInactive);
        g.fillRect(getLocalBounds());
    }
}

} // namespace Norvane::JuceNorvaneLib

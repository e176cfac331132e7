#pragma once
// The step-sequencer grid of the instrument screens ("pianoroll"): rows
// (pitches or tracks, top row first) by steps (time, left to right). Notes
// span one or more steps; the user draws, erases, moves (Alt on release
// copies), and resizes them by either edge, drags two per-note values
// (parameter 1 and 2) vertically, sets each row's track end and sees the
// playback line.
//
// The widget keeps no sequence of its own: the grids live in data parameters
// of the engine (rows x steps 32-bit floats, row-major), read in
// UpdateViewFromModel and written back, without notification, once a mouse
// gesture ends. In the state grid a note's first step holds its length in
// steps and every other cell 0.
//
// Signals: "CurrentEditedNoteOn" (int), "CurrentEditedLength" (double),
// "CurrentEditedParam1" (double), "CurrentEditedParam2" (double),
// "CurrentEditedStepInfo" (text "[row,step]"), "CurrentStepChanged" (int).
// Slots: "CurrentEditedLengthChanged" (int, float), "CurrentEditedParam1Changed"
// (int, float), "CurrentEditedParam2Changed" (int, float), "Param1TrackChanged"
// (double, int).
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class PianoRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList {
  public:
    // Positions of the expected parameter names.
    enum Role : size_t {
        kIsRunning,
        kCurrentStep,
        kInStep,
        kState,
        kParam1,
        kParam2,
        kTrackLength,
        kPolyrhythm,
        kOnOff,
        kRoleCount
    };
    enum Gesture : int32_t { kNone, kStartEdge, kEndEdge, kMove, kTrackEnd, kParam1Drag, kParam2Drag };

    struct Cell {
        int32_t mRow = -1;
        int32_t mStep = -1;
        bool operator==(const Cell&) const = default;
    };

    // A row-major grid of rows x steps floats.
    struct Grid {
        uint32_t mRows = 0;
        uint32_t mSteps = 0;
        std::vector<float> mCells;

        void Resize(uint32_t rows, uint32_t steps);
        float& At(int32_t row, int32_t step) { return mCells[Index(row, step)]; }
        float At(int32_t row, int32_t step) const { return mCells[Index(row, step)]; }
        size_t Index(int32_t row, int32_t step) const
        {
            return static_cast<size_t>(row) * mSteps + static_cast<size_t>(step);
        }
    };

    struct Look {
        juce::Colour mBgDark{0xff4c4c4c};
        juce::Colour mBgLight{0xff545454};
        juce::Colour mInactive{0xff404040};
        juce::Colour mLines{0xff404040};
        juce::Colour mSteps{0xff202020};
        juce::Colour mEditedNote{0xffffffff};
        juce::Colour mTrackLength{0xffffffff};
        juce::Colour mPlaybackLine{0xffff4040};
        bool mStepEdit = true;
        bool mParamInStep = false;
        bool mShowSelectedStep = true;
        bool mParam1AsNote = false;
        bool mParam2AsVelocity = false;
        bool mColourKeyRows = false;
        float mDefault1 = 0.0f;
        float mDefault2 = 0.0f;
        float mSensitivity1 = 0.004f;
        float mSensitivity2 = 0.004f;
    };

    static const std::vector<std::string>& ExpectedNames();

    // Throws CException for a rows or steps count below 1, for a missing
    // required parameter and for parameters of the wrong size.
    PianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames, int32_t rows,
              int32_t steps, bool edit);
    ~PianoRoll() override;

    // "pianoroll": "rows-count", "steps-count", "edit", then the colours, flags
    // and values of the look (element first, then its predefined style).
    static PianoRoll* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void Open(const std::string& unused) override;
    // Reads every bound parameter, writing nothing back.
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;

    // The cell under a point of the widget; (-1, -1) for a negative coordinate.
    Cell CellAt(float x, float y) const;
    bool IsInside(int32_t row, int32_t step) const;
    // The note's length read from its first step: 0 for an empty cell and for
    // a value that is negative or not finite.
    float LengthAt(int32_t row, int32_t step) const;
    // First step of the note covering the cell, -1 when none.
    int32_t FindNoteStart(int32_t row, int32_t step) const;

    // The grid edits; each returns whether the grids may have changed.
    bool CreateNote(int32_t row, int32_t step);
    bool DeleteNote(int32_t row, int32_t step);
    bool MoveNoteStart(int32_t row, int32_t oldStep, int32_t newStep);
    bool ResizeNote(int32_t row, int32_t start, int32_t last);
    bool MoveNote(int32_t row, int32_t step, int32_t row2, int32_t step2, bool copy);
    bool SetTrackLength(int32_t row, int32_t length);
    bool AdjustParam1(int32_t row, int32_t step, float delta);
    bool AdjustParam2(int32_t row, int32_t step, float delta);

    // The grids and the track length to their parameters.
    void WriteModel();
    // The edited-step signals of the reported cell.
    void ReportEditedStep();
    // The reported cell: the edit cell moved by the drag offsets, kept in the grid.
    Cell GetReportedCell() const;
    // Top-left pixel of the reported cell.
    juce::Point<float> GetEditOrigin() const;
    // Rows whose key is black when "color-key-rows" is on (the top row of each
    // twelve is B).
    static bool IsBlackKeyRow(int32_t row);
    // "C-2" (0) .. "G8" (127).
    static std::string NoteName(int32_t note);

    Look& GetLook() { return mLook; }
    const Grid& GetState() const { return mState; }
    const Grid& GetParam1() const { return mParam1; }
    const Grid& GetParam2() const { return mParam2; }
    const std::vector<float>& GetTrackLengths() const { return mTrackLengths; }
    const std::vector<float>& GetCurrentSteps() const { return mCurrentSteps; }
    int32_t GetGesture() const { return mGesture; }
    Cell GetEditCell() const { return mEditCell; }
    Cell GetSelectedCell() const { return mSelectedCell; }
    Cell GetHoveredCell() const { return mHoveredCell; }
    float GetEditLength() const { return mEditLength; }
    bool IsPolyrhythm() const { return mPolyrhythm; }
    bool IsRunning() const { return mRunning; }
    bool IsOn() const { return mOn; }
    uint32_t GetRows() const { return mRows; }
    uint32_t GetSteps() const { return mSteps; }
    bool HasRole(size_t role) const { return GetParamIdByRole(role) != -1; }

  private:
    void ClassifyPointer(const juce::MouseEvent& event);
    void ClearEditState();
    void SetDefaults(int32_t row, int32_t step);
    void CopyValues(int32_t row, int32_t fromStep, int32_t row2, int32_t toStep);
    bool AdjustParam(Grid& grid, float& dragStart, int32_t row, int32_t step, float delta);
    void SendGrid(size_t role, const Grid& grid);
    IParameterController* RoleController(size_t role);
    void CheckParameters();
    void CurrentEditedLengthChanged(int unused, float value);
    void CurrentEditedParamChanged(size_t role, Grid& grid, float value);
    void Param1TrackChanged(double value, int row);
    Cell TargetCell() const;
    void PaintNotes(juce::Graphics& g, float colW, float rowH);

    Cell mEditCell;
    int32_t mStepOffset = 0;
    int32_t mLengthOffset = 0;
    int32_t mRowOffset = 0;
    float mPressedLength = 0.0f;
    float mEditLength = 0.0f;
    uint32_t mRows;
    uint32_t mSteps;
    bool mEdit;
    Grid mState;
    Grid mParam1;
    Grid mParam2;
    std::vector<float> mTrackLengths;
    std::vector<float> mCurrentSteps;
    std::vector<float> mInStepPositions;
    bool mPolyrhythm = false;
    Cell mSelectedCell;
    Cell mHoveredCell;
    float mDragStart1 = -1.0f;
    float mDragStart2 = -1.0f;
    int32_t mGesture = kNone;
    bool mOn = true;
    bool mRunning = false;
    bool mReadingModel = false;
    Look mLook;

    DeclarativeUI::Signal<void(int)> mEditedNoteOnSignal;
    DeclarativeUI::Signal<void(double)> mEditedLengthSignal;
    DeclarativeUI::Signal<void(double)> mEditedParam1Signal;
    DeclarativeUI::Signal<void(double)> mEditedParam2Signal;
    DeclarativeUI::Signal<void(const std::string&)> mEditedStepInfoSignal;
    DeclarativeUI::Signal<void(int)> mCurrentStepSignal;
};

} // namespace Norvane::JuceNorvaneLib

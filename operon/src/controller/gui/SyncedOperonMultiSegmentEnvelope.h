#pragma once
// The FM screen's tempo-synced multi-segment envelope editor
// ("syncedoperonmultisegment"): the multi-segment editor on a musical grid.
// The width shows four bars of 96 ticks; a step is 96 / steps-per-bar ticks
// and positions stop at step 128. Points land on whole steps when they come
// within 0.2 step of one, and a click lands on the nearest grid line shown
// (the levels shown follow the width, through the shared grid functions).
//
// Roles found by name besides the multi-segment editor's: "Grid Length" (its
// integer value + 4 is the length in steps; the area after it is darkened),
// "Grid Resolution" (0 to 7: 32, 24, 16, 12, 8, 6, 4, 20 steps per bar; a
// larger integer counts as 7) and "Last Point In Grid" (the index of the last
// point inside the length, written as index / (max-points - 1), 0 when none).
// A last point beyond the length raises "Grid Length"; a length beyond the
// four bars is written back as the four bars. The loop end stays before the
// last point inside the length. Message thread only.
#include "OperonMultiSegmentEnvelope.h"

#include "widgets/StepLevels.h"

#include <climits>

namespace Norvane::Operon {

class SyncedOperonMultiSegmentEnvelope : public OperonMultiSegmentEnvelope {
  public:
    static constexpr const char* kElementName = "syncedoperonmultisegment";
    static constexpr int kTicksPerBar = 96;
    static constexpr int kViewTicks = 4 * kTicksPerBar;
    static constexpr double kMaxStep = 128.0;

    using OperonMultiSegmentEnvelope::OperonMultiSegmentEnvelope;
    ~SyncedOperonMultiSegmentEnvelope() override;

    static SyncedOperonMultiSegmentEnvelope* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    // Steps per bar of a "Grid Resolution" integer (below 0 as 0, above 7 as 7).
    static int StepsPerBarOf(int resolution);

    void InitFromXml(const UI::ParametersAttributes* parameters, const UI::XmlNode* node,
                     UI::UIBuilderContext& context) override;
    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    float PixelToX(int x, int previousPoint) override;
    int PointXToPixel(int point) override;
    void SendPointCountToParam() override;
    void CreatePoints(bool sendLastPoint) override;
    void RemovePoint(int point, bool notify) override;
    void OnPointChanged(int point) override;
    void LoopEndChanged() override;
    void SetSustainPoint(int point, bool notify) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // The step of an x coordinate (step 0 stands at the inset): the nearest
    // tick in steps, on the whole step when within 0.2 of it, at most 128.
    double StepOfX(int x) const;
    // The x of the grid line shown nearest to x (a tie goes to the lower one).
    double SnapXToGrid(int x) const;
    // The nearest step on a shown line: below 0 gives 0, at or past the
    // total gives the total.
    int SnapStepToVisibleLine(int step) const;
    // The last point whose left edge lies within the grid length; -1 when none.
    int GetLastPointInGrid() const;
    void UpdateGridLength();

    // ------------------------------------------------------------ reading
    int GetGridLength() const { return mGridLength; }
    int GetTotalSteps() const { return mTotalSteps; }
    int GetStepsPerBar() const { return mStepsPerBar; }
    const JuceNorvaneLib::StepLevelFlags& GetGridFlags() const { return mGridFlags; }
    // Where the darkened area after the grid length starts.
    int GridEndX() const;

  protected:
    float ReadParamValue(int32_t bindingIndex) override;

  private:
    double PixelsPerStep() const;
    void ReadGrid();
    void UpdateFlags();
    void WriteGridLength(int steps);

    int32_t mGridLengthIndex = -1;
    int32_t mGridResolutionIndex = -1;
    int32_t mLastInGridIndex = -1;
    int mGridLength = INT_MAX;
    int mTotalSteps = 4;
    int mStepsPerBar = 4;
    JuceNorvaneLib::StepLevelFlags mGridFlags{true, false, false, false, false};
};

} // namespace Norvane::Operon

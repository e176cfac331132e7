#pragma once
// The multi-point envelope editor whose every value is an ordinary parameter
// ("multisegment"): an X and a Y parameter per point, a tension parameter per
// segment (with "has-tension"), the point count ("EnvelopLastActivePointIndex")
// and optional named parameters through which the screen and the engine talk
// to it: "Edited Point", "Edited X", "Edited Y", "Feedback Current Phase",
// "Current Phase Position", "Bipolar", "Added Point", "Removed Point",
// "LinkFirstAndLast", and "RandX<n>" / "RandY<n>" per point.
//
// The parameter list starts with X and Y of every possible point, then (with
// tension) one tension per possible segment; the named ones follow in any order.
// "link-first-last" keeps the first and last points at one level;
// "zero-first-last" pins them to the baseline. The playback position is drawn
// as a dot on the segment it runs on.
//
// Slot "ShowRandom" (int): shows or hides the randomness markers.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/IMultiPointEnvelopeEditor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class BasicMultiPointEnvelopEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled {
  public:
    // A straight segment without a handle: ignores the mouse, draws nothing.
    class NotBendableSegment : public BendableSegment {
      public:
        NotBendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);
        void PaintComponent(juce::Graphics&) override {}
    };

    BasicMultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<uint32_t>& paramIds);
    ~BasicMultiPointEnvelopEditor() override;

    // "multisegment"; throws std::logic_error for a parameter list that cannot
    // hold the points and segments, CException for a skin error.
    static BasicMultiPointEnvelopEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                DeclarativeUI::UIBuilder& builder);

    // ------------------------------------------------------------ model
    int GetModelPointCount() override;
    float GetModelPointX(int point) override;
    float GetModelPointY(int point) override;
    float GetModelSegmentTension(int segment) override;
    float GetModelRandomX(int point) override;
    float GetModelRandomY(int point) override;
    float PixelToX(int x, int previousPoint) override;
    float PixelToY(int y) override;
    void SendPointToParams(int point) override;
    void SendPointCountToParam() override;
    void SendSegmentTensionToParam(int segment) override;
    void SendRandomToParams(int point) override;
    void SendAddedPointToParam(int point) override;
    void SendRemovedPointToParam(int point) override;
    bool CanRemoveLastPoint() override;
    void SetBipolar(bool bipolar) override;
    void InitFromXml(const DeclarativeUI::ParametersAttributes* parameters, const DeclarativeUI::XmlNode* node,
                     DeclarativeUI::UIBuilderContext& context) override;
    void SetSelectedPoint(int point, bool sendEdited) override;
    std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int segment) override;
    void OnSegmentTensionChanged(int segment) override;
    void UpdatePointPosition(int point) override;
    void OnPointChanged(int point) override;

    virtual int PointXToPixel(int point);
    virtual int PointYToPixel(int point);
    virtual float GetXParamValue(int32_t paramId);
    virtual float GetYParamValue(int32_t paramId);
    // Throws std::logic_error for too few points or segments, or a parameter
    // list shorter than the tables.
    virtual void BuildParamIndexTables();

    void SendEditedPointToParam();
    void SendEditedXToParam();
    void SendEditedYToParam();

    // The points from the parameters, and where the playback is.
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    // ------------------------------------------------------------ reading
    bool IsShowingRandom() const { return mShowRandom; }
    bool IsBipolar() const { return mBipolar; }
    bool IsLinkFirstLast() const { return mLinkFirstLast; }
    bool HasTension() const { return mHasTension; }
    float ModelX(int point) const { return mPointX.at(static_cast<size_t>(point)); }
    float ModelY(int point) const { return mPointY.at(static_cast<size_t>(point)); }
    // The centre of the phase dot; false when none is drawn.
    bool GetPhaseDotCentre(juce::Point<float>& centre) const;

  protected:
    // The controller at that position of the list; null for -1 or past the end.
    IParameterController* At(int32_t index) const;
    float ValueAt(int32_t index) const;
    void WriteAt(int32_t index, float value) const;
    bool IsAt(int32_t index, int32_t paramId) const;
    int LastPoint() const { return mPointCount - 1; }
    float ZeroLevel() const { return mBipolar ? 0.5f : 0.0f; }
    // The other end takes this end's level (written, placed, told).
    void CopyLevelToOtherEnd(int point);
    juce::Rectangle<int> PhaseDotArea() const;

    std::vector<int32_t> mPointParamIndexes;
    std::vector<int32_t> mSegmentParamIndexes;
    std::vector<int32_t> mRandomParamIndexes;
    int32_t mPointCountIndex = -1;
    int32_t mEditedPointIndex = -1;
    int32_t mEditedXIndex = -1;
    int32_t mEditedYIndex = -1;
    int32_t mBipolarIndex = -1;
    int32_t mAddedPointIndex = -1;
    int32_t mRemovedPointIndex = -1;
    int32_t mLinkFirstLastIndex = -1;
    bool mInvertLinkParam = false;
    int32_t mFeedbackPhaseIndex = -1;
    int32_t mPhasePositionIndex = -1;
    uint64_t mPhasePoint = 0;
    float mPhasePosition = 0.0f;
    bool mHasTension = true;
    bool mLinkFirstLast = false;
    bool mZeroFirstLast = false;
};

} // namespace Norvane::JuceNorvaneLib

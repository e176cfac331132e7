#pragma once
// The base of the envelope editors with a variable number of breakpoints.
// The envelope is a set of parallel arrays indexed by point (X as a fraction
// of the width, or relative to the previous point in relative mode; Y from 0
// at the bottom to 1; a horizontal and a vertical randomness) and one
// normalised tension per segment, (t + max) / (2 max), 0.5 being straight.
// The components (one DraggablePoint per point, one BendableSegment handle
// per segment, optionally one RandomnessMarker per point) are views of the
// arrays, re-placed after every change. Where the values live is the
// subclasses' business: reading the model, turning pixels into values and
// writing values back are virtual.
//
// Gestures: a left press on the background adds a point and keeps dragging
// it; a right press on a point other than the first removes it on release;
// dragging a point moves it between its neighbours (with Shift in relative
// mode the following points move along); dragging a handle up or down bends
// its segment, a double-click straightens it.
//
// Signal "PointMoved" (int): a point moved or changed.
//
// Message thread only.
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"
#include "widgets/DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class IMultiPointEnvelopeEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner {
  public:
    // The handle in the middle of a segment; a vertical drag bends it.
    class BendableSegment : public DeclarativeUI::SmartComponent {
      public:
        BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor, int index);

        // Clamped to the editor's +-max tension.
        void SetTension(float tension);
        float GetTension() const { return mTension; }
        int GetIndex() const { return mIndex; }

        void PaintComponent(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;

        bool mHoverOnly = false;

      protected:
        IMultiPointEnvelopeEditor* mEditor;
        int32_t mIndex;
        float mTension = 0.0f;
        float mDragY = 0.0f;
    };

    explicit IMultiPointEnvelopeEditor(const std::string& name);
    ~IMultiPointEnvelopeEditor() override;

    // ------------------------------------------------------------ the model
    virtual int GetModelPointCount() = 0;
    virtual float GetModelPointX(int point) = 0;
    virtual float GetModelPointY(int point) = 0;
    // Normalised, 0 ... 1.
    virtual float GetModelSegmentTension(int segment) = 0;
    virtual float GetModelRandomX(int point) { return 0.0f; }
    virtual float GetModelRandomY(int point) { return 0.0f; }
    virtual float PixelToX(int x, int previousPoint) = 0;
    virtual float PixelToY(int y) = 0;
    virtual void SendPointToParams(int point) = 0;
    virtual void SendPointCountToParam() = 0;
    virtual void SendSegmentTensionToParam(int segment) = 0;
    virtual void SendRandomToParams(int point) {}
    virtual void SendAddedPointToParam(int point) {}
    virtual void SendRemovedPointToParam(int point) {}
    virtual bool CanRemoveLastPoint() { return false; }

    // ------------------------------------------------------------ editing
    // Rebuilds every component from the model (the count clamped to
    // min-points ... max-points).
    virtual void CreatePoints(bool sendLastPoint);
    virtual void SetBipolar(bool bipolar);
    // Reads the skin attributes; throws CException for a missing "segment-color"
    // or "max-points", or a "max-points" below 1 or below "min-points".
    virtual void InitFromXml(const DeclarativeUI::ParametersAttributes* parameters, const DeclarativeUI::XmlNode* node,
                             DeclarativeUI::UIBuilderContext& context);
    virtual void SetPointCount(int count);
    virtual void SetSelectedPoint(int point, bool sendEdited);
    // Pixels; tensions normalised. The new index, or -1 when full.
    virtual int AddPoint(int x, int y, float leftTension, float rightTension, bool notify);
    virtual void RemovePoint(int point, bool notify);
    virtual std::unique_ptr<BendableSegment> CreateSegment(const std::string& name, int segment);
    virtual int ClampPointX(int point, int x, bool keepLastInside);
    virtual void OnSegmentTensionChanged(int segment);
    // Emits "PointMoved", re-centres the point's marker, rebuilds the path;
    // subclasses place the point itself first.
    virtual void UpdatePointPosition(int point);
    virtual void OnPointChanged(int point);
    virtual void SendPointsToParamsFrom(int point);

    void SetMaxPoints(int count);
    int AddPointAt(int x, int y, bool notify);
    int GetSegmentIndexAtX(int x) const;
    int GetNearestPointIndex(int x) const;
    void UpdateSegment(int segment);
    void UpdateSegmentsFrom(int segment);
    void NotifyPointsMovedFrom(int point);
    void RebuildPath();
    void PaintEnvelope(juce::Graphics& g);
    void SetPointsEnabled(bool enabled);

    // ------------------------------------------------------------ SmartComponent
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // ------------------------------------------------------------ DraggablePoint::Owner
    void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointReleased(DraggablePoint* point, int index, int x, int y) override;
    void PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void PointEntered(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void PointExited(DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    // ------------------------------------------------------------ reading
    int GetPointCount() const { return mPointCount; }
    int GetSelectedPoint() const { return mSelectedPoint; }
    DraggablePoint* GetPoint(int point) const;
    BendableSegment* GetSegment(int segment) const;
    RandomnessMarker* GetMarker(int point) const;
    juce::Point<int> GetPointCentre(int point) const;
    const juce::Path& GetPath() const { return mPath; }
    float GetMaxTension() const { return mMaxTension; }
    bool IsSetValueOnMouseUp() const { return mSetValueOnMouseUp; }
    // Times the path changed (and the editor was repainted for it).
    int GetPathChangeCount() const { return mPathChanges; }

    // Sizes at the view scale: point side trunc(64 s), handle trunc(26 s) x trunc(38 s).
    int PointSize() const;
    int SegmentWidth() const;
    int SegmentHeight() const;
    // Half a point: the margin kept free above and below the usable height.
    int VerticalMargin() const;
    // 1 - (y - top) / usable, 0 when the usable height is zero or less.
    static float PixelToYWithin(int y, int top, int usable);
    // The room kept free at the left and at the right border, so that the
    // first and last points' handles draw whole: their centres stand that
    // far inside. 0 here (the centres on the borders).
    virtual int HorizontalInset() const { return 0; }
    // A point's x (0 to 1) as a pixel over the width less the insets, and a
    // pixel back (kept within 0 to 1 when there is an inset).
    int XToPixelWithin(float x) const;
    float PixelToXWithin(int pixel) const;

  protected:
    float HandleTension(int segment) const;
    int Baseline() const;
    void AddPointComponents(int index, juce::Point<int> centre);
    void AddSegmentComponent(int index);
    void RemoveAllComponents();
    void UpdateMarker(int point);

    float mMaxTension = 10.0f;
    int32_t mHeightAtLoad = 0;
    int32_t mMinPoints = 2;
    int32_t mMaxPoints = 2;
    bool mFillBottom = true;
    bool mShowRandom = false;
    bool mRemoveOnRelease = false;
    std::vector<float> mPointX;
    std::vector<float> mPointY;
    std::vector<float> mPointRandomX;
    std::vector<float> mPointRandomY;
    std::vector<float> mSegmentTension;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<std::unique_ptr<RandomnessMarker>> mMarkers;
    std::vector<std::unique_ptr<BendableSegment>> mSegments;
    int32_t mPointCount = 0;
    int32_t mMousePoint = -1;
    int32_t mSelectedPoint = 0;
    int32_t mSavedSelection = 0;
    bool mConstrainedLastPoint = true;
    juce::Colour mSegmentColour = juce::Colours::transparentBlack;
    float mFillAlpha = 0.2f;
    bool mGlow = true;
    bool mDrawAlpha = true;
    bool mEditable = true;
    bool mBipolar = false;
    bool mRelativeXMode = false;
    bool mSetValueOnMouseUp = false;
    juce::Path mPath;
    DeclarativeUI::Signal<void(int)> mPointMoved;

  private:
    int mPathChanges = 0;
};

} // namespace Norvane::JuceNorvaneLib

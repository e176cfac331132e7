#pragma once
// A polyline editor ("basiccurveeditor"): a chain of square draggable points,
// always ordered from left to right, joined by a glowing line over a
// translucent gradient fill in the foreground colour. A left click on empty
// space adds a point there and keeps dragging it; a right click on a point
// removes it (the first and the last point always stay); a dragged point
// stays between its neighbours and inside the editor.
//
// It binds no parameter: curve widgets derive from it and store the points.
// The points use the editor's "bg-image" and "bg-image-hover" pictures.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"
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

// The four element attributes shared by the curve editors.
struct BasicCurveAttributes {
    bool mSeqXAxisConstraint = false;
    bool mFirstXAxisFixed = false;
    bool mLastXAxisFixed = false;
    int32_t mGapSize = 0;

    // Flags are on only for the integer value 1.
    static BasicCurveAttributes Read(DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);
};

class BasicCurveEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner {
  public:
    static constexpr int kDefaultPointSize = 50;

    BasicCurveEditor(const std::string& name, const BasicCurveAttributes& attributes);
    ~BasicCurveEditor() override;

    static BasicCurveEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;

    void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;

    // Editor pixels; returns the index of the new point.
    virtual int AddPoint(float x, float y);
    // Inner points only.
    virtual void RemovePoint(int index);
    virtual void RebuildCurve();
    // Two points, at (0, 1) and (1, 0) before the constraints.
    virtual void ResetPoints();

    // Centres the point at (x, y) clamped between its neighbours and inside the editor.
    void ConstrainPoint(int index, int x, int y);
    void RelayoutPoints();

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    DraggablePoint& GetPoint(int index) const { return *mPoints[static_cast<size_t>(index)]; }
    int64_t GetMaximumPoints() const { return mMaximumPoints; }
    int32_t GetPointSize() const { return mPointSize; }
    int32_t GetReferenceHeight() const { return mReferenceHeight; }
    const juce::Path& GetLinePath() const { return mLinePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    bool HasSeqXAxisConstraint() const { return mSeqXAxisConstraint; }

  protected:
    void SetMaximumPoints(int64_t count) { mMaximumPoints = count; }
    void RemoveAllPoints();

    bool mSeqXAxisConstraint;
    bool mFirstXAxisFixed;
    bool mLastXAxisFixed;
    juce::Path mLinePath;
    juce::Path mFillPath;
    int32_t mReferenceHeight = 1;
    int32_t mPointSize = kDefaultPointSize;
    juce::Rectangle<int> mLastBounds;
    int32_t mGapSize;
    int32_t mDragIndex = -1;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    int64_t mMaximumPoints = 32;

  private:
    void Renumber(size_t from);
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The point-based curve editor of the older piano screens: a chain of handle
// components kept in left-to-right order, joined by a glowing polyline (in
// separate segments when a gap is set) with a gradient fill below. A left
// click on an empty spot adds a point, a right click on an inner point
// removes it, a dragged point stays between its neighbours. The handles show
// the editor's "bg-image" ("bg-image-hover" while dragged); the curve is drawn
// in its "fg-color".
//
// It binds no parameter: the legacy velocity-curve editor derives from it.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

class DeprecatedBasicCurveEditor : public DeclarativeUI::SmartComponent {
  public:
    static constexpr int kDefaultPointSize = 40;
    static constexpr int kDefaultMaximumPoints = 32;

    class DeprecatedBasicPoint : public DeclarativeUI::SmartComponent {
      public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor& owner, int index);
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        void mouseEnter(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;
        void PaintComponent(juce::Graphics& g) override;

        int GetIndex() const { return mIndex; }
        void SetIndex(int index) { mIndex = index; }
        bool IsDragging() const { return mDragging; }

      private:
        juce::Point<int> mDragOrigin;
        bool mDragging = false;
        DeprecatedBasicCurveEditor& mOwner;
        int mIndex;
    };

    DeprecatedBasicCurveEditor(const std::string& name, bool xOrderConstraint, bool firstXAxisFixed,
                               bool lastXAxisFixed, int gapSize);
    ~DeprecatedBasicCurveEditor() override;

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    virtual void OnPointDragged(int index, juce::Point<int> position);
    virtual void OnPointPressed(int index, const juce::MouseEvent& event);
    // Normalised position of the handle's top-left corner: 0..1 of the
    // editor's width and height less the handle size.
    virtual void AddPoint(float x, float y);
    // Inner points only.
    virtual void RemovePoint(int index);
    virtual void UpdateCurve();
    // Two points: bottom-left and top-right.
    virtual void ResetPoints();

    void MovePoint(int index, int x, int y);
    void UpdatePointPositions();

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    DeprecatedBasicPoint& GetPoint(int index) const { return *mPoints[static_cast<size_t>(index)]; }
    int GetMaximumPoints() const { return mMaximumPoints; }
    int GetPointSize() const { return mPointSize; }
    // The handle size at the current height.
    int ScaledPointSize() const;
    const juce::Path& GetStrokePath() const { return mStrokePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    bool IsCurveChanged() const { return mCurveChanged; }
    void SetCurveChanged(bool changed) { mCurveChanged = changed; }

  protected:
    void DeleteAllPoints();
    float HeightScale() const;

    bool mXOrderConstraint;
    bool mFirstXAxisFixed;
    bool mLastXAxisFixed;
    juce::Path mStrokePath;
    juce::Path mFillPath;
    int mReferenceHeight = 1;
    int mPointSize = kDefaultPointSize;
    juce::Rectangle<int> mPreviousBounds;
    int mGapSize;
    bool mCurveChanged = true;
    std::deque<std::unique_ptr<DeprecatedBasicPoint>> mPoints;
    int mMaximumPoints = kDefaultMaximumPoints;

  private:
    void Renumber();
    std::string ImageFile(const std::string& attribute) const;
};

} // namespace Norvane::JuceNorvaneLib

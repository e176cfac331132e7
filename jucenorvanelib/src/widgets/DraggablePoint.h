#pragma once
// The handle of the point-based editors: a small circular or square point
// that draws itself, grows while the mouse is over it, and reports every
// press, drag, release, double-click, enter and exit to its owner with its
// centre clamped to the owner's area. It never moves by itself: the owner
// decides where it goes and places it with the position setters.
//
// RandomnessMarker is the passive companion of an envelope point: fading
// wedges around it that show how far its position is randomised.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class IMultiPointEnvelopeEditor;

class DraggablePoint : public DeclarativeUI::SmartComponent, public juce::Timer {
  public:
    // Receives the point's gestures; it must also be a SmartComponent, whose
    // size bounds the reported centres.
    class Owner {
      public:
        virtual ~Owner() = default;
        virtual void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) = 0;
        virtual void PointReleased(DraggablePoint* point, int index, int x, int y) {}
        virtual void PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) {}
        virtual void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) {}
        virtual void PointEntered(DraggablePoint* point, int index, const juce::MouseEvent& event) {}
        virtual void PointExited(DraggablePoint* point, int index, const juce::MouseEvent& event) {}
    };

    static constexpr int kAnimationMs = 20;

    // A size x size square centred at centre (owner coordinates). owner may be null.
    DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre, int size);
    ~DraggablePoint() override;

    // Owner coordinates; the relative position is stored when the owner is a
    // SmartComponent of positive size. Both axes are offset by half the width.
    void SetCentrePosition(int x, int y);
    void SetXPosition(int x);
    void SetYPosition(int y);
    // (left + width/2, top + width/2).
    juce::Point<int> GetCentre() const;

    int GetIndex() const { return mIndex; }
    // Owners that keep their points in order renumber them after an insertion or removal.
    void SetIndex(int index) { mIndex = index; }
    Owner* GetOwner() const { return mOwner; }
    float GetDotDiameter() const { return mDotDiameter; }
    float GetRelativeX() const { return mRelativeX; }
    float GetRelativeY() const { return mRelativeY; }
    // Over the point, dragging it, or forced hovered.
    bool IsPointHovered() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void timerCallback() override;

    // Display settings, set by owners after construction.
    bool mHoverOnly = false;
    juce::Colour mColour = juce::Colours::white;
    // 0 circular, 1 square; any other value draws nothing.
    int32_t mShape = 0;
    bool mFilled = false;
    // A circular point draws an outer ring (the selected point).
    bool mRinged = false;

  private:
    // The owner as a SmartComponent with a positive size, else null.
    DeclarativeUI::SmartComponent* OwnerArea() const;
    juce::Point<int> Clamped(juce::Point<int> centre) const;
    float Scale() const;

    Owner* mOwner;
    int32_t mIndex;
    juce::Point<int> mPressCentre;
    float mRelativeX = 1.0f;
    float mRelativeY = 1.0f;
    int32_t mSize;
    float mDotDiameter = 0.0f;
};

class RandomnessMarker : public DeclarativeUI::SmartComponent {
  public:
    // Centred on centre at its current size; ignores the mouse.
    RandomnessMarker(const std::string& name, int index, juce::Point<int> centre);

    void PaintComponent(juce::Graphics& g) override;
    int GetIndex() const { return mIndex; }

    bool mHighlighted = false;
    juce::Colour mColour = juce::Colours::white;
    // Diameter of the circle around the centre the wedges start from.
    int32_t mPointSize = 0;
    // Fractions of the marker's width and height.
    float mRandomX = 0.0f;
    float mRandomY = 0.0f;

  private:
    int32_t mIndex;
};

// Points of size 26 owned by the editor (no owner for a null editor), and a
// marker centred on centre. The caller owns what they return.
DraggablePoint* MakeCurveEditorPoint(const std::string& name, DraggablePoint::Owner* curveEditor, int index,
                                     juce::Point<int> centre);
DraggablePoint* MakeEnvelopePoint(const std::string& name, IMultiPointEnvelopeEditor* envelopeEditor, int index,
                                  juce::Point<int> centre);
RandomnessMarker* MakeRandomnessMarker(const std::string& name, int index, juce::Point<int> centre);

} // namespace Norvane::JuceNorvaneLib

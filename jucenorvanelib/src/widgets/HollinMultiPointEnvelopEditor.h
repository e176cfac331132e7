/*
 * Declares an envelope editor together with the two kinds of handle it owns. A point reports its
 * mouse events through the Owner interface and passes its index with each call, while a segment
 * handle keeps a direct reference to the editor. The editor is driven from four sides: the Owner
 * callbacks, its own mouse overrides, UpdateViewFromModel for parameter changes and timerCallback
 * for elapsed time. Both kinds of handle refer back to the editor, so neither may outlive it.
 */
#pragma once
// The envelope editor of the tonewheel-organ screen
// ("hollin_multipointenvelopeditor"): a breakpoint curve over time whose
// points live in 8-byte data parameters (x, y in 0..1), a bendable curve
// between neighbours (one tension parameter per segment), a fixed pool of
// points of which a leading part is active ("EnvelopLastActivePointIndex"),
// a dashed grid, labels that follow the mouse and a play cursor that runs
// while the trigger parameter is above 0.
//
// A left click on the background brings a spare point in; a right click on an
// inner point parks it again; a segment handle bends its segment.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

// A square handle addressed by its centre rather than by its top-left corner. It knows its owner
// only as an Owner, so it can be used without the full editor type, which is declared further
// down.
class HollinDraggablePoint : public DeclarativeUI::SmartComponent {
  public:
    // Edge length in pixels. The centre getters halve it in integers, so the centre lies 13 pixels
    // right of and below the top-left corner.
    static constexpr int kSize = 26;

    class Owner {
      public:
        virtual ~Owner() = default;
        // The one callback an owner must implement. The others have empty bodies, so an owner
        // overrides just those it needs; the editor below adds PointPressed and
        // PointDoubleClicked.
        virtual void PointDragged(HollinDraggablePoint* point, int index, int x, int y) = 0;
        virtual void PointReleased(HollinDraggablePoint* point, int index) {}
        virtual void PointPressed(HollinDraggablePoint* point, int index, const juce::MouseEvent& event) {}
        virtual void PointDoubleClicked(HollinDraggablePoint* point, int index) {}
        virtual void PointEntered(HollinDraggablePoint* point, int index) {}
        virtual void PointExited(HollinDraggablePoint* point, int index) {}
    };

    HollinDraggablePoint(const std::string& name, Owner& owner, juce::Component& area, int index);

    void SetCentrePosition(int x, int y);
    // Moves along one axis by passing the current centre of the other axis through, so the two
    // setters can be used independently.
    void SetXPosition(int x) { SetCentrePosition(x, CentreY()); }
    void SetYPosition(int y) { SetCentrePosition(CentreX(), y); }
    void UpdatePosition();
    // Derived from the component's position on each call, not stored: with getX() at 100 the
    // centre is 113. Code that places the component must subtract the same 13 pixels, or the
    // centre drifts with each read and write.
    int CentreX() const { return getX() + kSize / 2; }
    int CentreY() const { return getY() + kSize / 2; }
    int GetIndex() const { return mIndex; }
    // The index is what the owner gets in its callbacks, so it has to be renewed whenever the
    // point changes its place in the owner's list.
    void SetIndex(int index) { mIndex = index; }

    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    // Deliberately empty: the release does not reach the base class's handler.
    void mouseUp(const juce::MouseEvent& event) override {}
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

  private:
    // A reference, so it can't be null or be pointed at another owner later; the owner must live
    // as long as the point.
    Owner& mOwner;
    juce::Component& mArea;
    int mIndex;
    juce::Point<int> mPressCentre;
    juce::Colour mColour = juce::Colours::white;
    float mRelX = 1.0f;
    float mRelY = 1.0f;
};

class HollinMultiPointEnvelopEditor : public DeclarativeUI::SmartComponent,
                                      public DeclarativeUI::IViewControlled,
                                      public HollinDraggablePoint::Owner,
                                      public juce::Timer {
  public:
    static constexpr const char* kLastActiveName = "EnvelopLastActivePointIndex";

    // The handle that bends one segment. Its index is set in the constructor and has no setter, so
    // a handle stays tied to the same segment while points may be renumbered with SetIndex.
    class BendableSegment : public DeclarativeUI::SmartComponent {
      public:
        static constexpr int kWidth = 22;
        static constexpr int kHeight = 34;
        BendableSegment(const std::string& name, HollinMultiPointEnvelopEditor& editor, int index);
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;
        void PaintComponent(juce::Graphics& g) override;

        // Public, so the editor can read and write the tension directly. A write here does not by
        // itself move the handle or repaint anything.
        float mTension = 0.0f;

      private:
        HollinMultiPointEnvelopEditor& mEditor;
        int mIndex;
        juce::Point<int> mPressTopLeft;
    };

    struct Attributes {
        // JUCE colours are ARGB, so this default is fully transparent, while the cursor's default
        // below is an opaque dark red.
        juce::Colour mSegmentColour = juce::Colour(0x00000000);
        int mCursorWidth = 4;
        float mCursorRate = 50.0f;
        juce::Colour mCursorColour = juce::Colour(0xFF7F0000);
        float mMinX = 0.0f, mMaxX = 40.0f;
        float mMinY = -1.0f, mMaxY = 1.0f;
        float mMaxTension = 10.0f;
    };

    // Throws std::logic_error for fewer than 2 points or no segment, and
    // CException without a last-active parameter or for a non-positive
    // "max-tension" or "max-x".
    HollinMultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int32_t>& paramIds, int maxPoints, int32_t triggerParamId,
                                  int32_t lastActiveParamId, const Attributes& attributes);
    ~HollinMultiPointEnvelopEditor() override;

    static HollinMultiPointEnvelopEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void timerCallback() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void PointDragged(HollinDraggablePoint* point, int index, int x, int y) override;
    void PointPressed(HollinDraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void PointDoubleClicked(HollinDraggablePoint* point, int index) override;

    void AddPointAt(int x, int y);
    void RemovePoint(int index);
    void MoveSegment(int index, int top);
    void PlaceSegment(int index);
    void UpdateLabels(int x, int y);
    // Static like MaxTensionValue: the text depends on the argument and not on the state of an
    // editor.
    static std::string TimeText(double seconds);
    static float MaxTensionValue();

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    // No range check: the index must lie in 0 to GetPointCount() - 1, since indexing a vector
    // outside its bounds is undefined. GetSegment has the same rule with GetSegmentCount().
    HollinDraggablePoint& GetPoint(int index) const { return *mPoints[static_cast<size_t>(index)]; }
    BendableSegment& GetSegment(int index) const { return *mSegments[static_cast<size_t>(index)]; }
    int GetSegmentCount() const { return static_cast<int>(mSegments.size()); }
    int GetLastActive() const { return static_cast<int>(mLastActive); }
    float GetCursorPosition() const { return mCursorPosition; }

  private:
    void FindLabels();
    void FindLateLabels();
    void AddPoint();
    void ArrangePoints(bool sort);
    void ShowSegments(int n);
    void LayoutSegmentsAround(int index);
    void SendPointParameter(int index);
    void SendSegmentTension(int index);
    void SendAllPoints();
    void SendInactivePoints();
    void SetTensionFromHandle(int index);
    void SortPoints();
    void DrawCurve(juce::Graphics& g);
    void WriteLastActive();
    IParameterController* Controller(int32_t id);

    DeclarativeUI::SmartComponent* mXLabel = nullptr;
    DeclarativeUI::SmartComponent* mYLabel = nullptr;
    DeclarativeUI::SmartComponent* mCursorLabel = nullptr;
    bool mLabelsLookedUpLate = false;
    int32_t mTriggerParamId;
    std::vector<float> mVerticalDashes;
    std::vector<float> mHorizontalDashes;
    Attributes mAttributes;
    float mCursorPosition = -1.0f;
    int mReferenceHeight = 1;
    std::vector<int32_t> mPointParamIds;
    std::vector<int32_t> mSegmentParamIds;
    // The vectors own the components; a JUCE parent does not delete its children. As members they
    // are destroyed before the editor's base classes, so the Owner reference inside each point
    // still names a live base during that time.
    std::vector<std::unique_ptr<HollinDraggablePoint>> mPoints;
    std::vector<std::unique_ptr<BendableSegment>> mSegments;
    unsigned mLastActive = 0;
    int32_t mLastActiveParamId;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The keyboard-follow curve editor of the expander-synthesizer screen
// ("quillon_notecurveeditor"): a chain of draggable points over the 128 MIDI
// notes joined by segments that a handle on their middle bends. The curve is
// kept in a 384-byte data parameter (the note-curve block) and sent to the
// processor as 128 floats; played notes flash a fading glow at their column.
//
// Parameters, in order: 128 per-note parameters (read only), the curve block,
// the curve table. Writes go without notification; a change of the curve
// block from elsewhere rebuilds the curve and writes nothing back.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class QuillonNoteCurveEditor : public DeclarativeUI::SmartComponent,
                               public DeclarativeUI::IViewControlled,
                               public juce::Timer {
  public:
    static constexpr int kNotes = 128;
    static constexpr int kMaxPoints = 32;
    static constexpr int kParameterCount = kNotes + 2;
    static constexpr int kDefaultPointSize = 60;

    class DraggablePoint : public DeclarativeUI::SmartComponent {
      public:
        DraggablePoint(const std::string& name, QuillonNoteCurveEditor& owner, int index);
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void PaintComponent(juce::Graphics& g) override;
        int mIndex;

      private:
        QuillonNoteCurveEditor& mOwner;
        juce::Point<int> mDragStart;
    };

    class BendableSegment : public DeclarativeUI::SmartComponent {
      public:
        BendableSegment(const std::string& name, QuillonNoteCurveEditor& owner, int index);
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void PaintComponent(juce::Graphics& g) override;
        int mIndex;
        float mBend = 0.0f;

      private:
        QuillonNoteCurveEditor& mOwner;
        juce::Point<int> mDragStart;
    };

    // Throws CException unless exactly 130 ids are given.
    QuillonNoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, juce::Colour curveColour, juce::Colour gridColour);
    ~QuillonNoteCurveEditor() override;

    static QuillonNoteCurveEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                          DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    int AddPoint(float x, float y, bool withSegment);
    void RemovePoint(int index);
    int AddSegment(int index, float bend);
    void RemoveSegment(int index);
    void MovePoint(int index, int x, int y);
    void MoveSegment(int index, int y);
    void UpdateSegmentPosition(int index);
    void UpdateSegmentBend(int index);
    void ClearCurve();
    void PackCurveData();
    void SendCurveToProcessor();
    // False (and the default curve) for a corrupted block.
    bool ConsumeGuiData(const void* data, int32_t size);
    juce::Colour GetCurveColour() const { return mCurveColour; }

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    int GetSegmentCount() const { return static_cast<int>(mSegments.size()); }
    DraggablePoint& GetPoint(int index) const { return *mPoints[static_cast<size_t>(index)]; }
    BendableSegment& GetSegment(int index) const { return *mSegments[static_cast<size_t>(index)]; }
    int GetPointSize() const { return mPointSize; }
    int GetGlowCounter(int note) const { return mGlowCounters[static_cast<size_t>(note)]; }

  private:
    void BuildDefaultCurve();
    float CurveHeightAt(int segment, float x) const;
    void DrawCurve(juce::Graphics& g);
    void DrawAntiAliasedStep(juce::Graphics& g, float x, float y0, float y1);
    void Write(int32_t id, const void* data, size_t size);

    std::vector<int32_t> mNoteParamIds;
    int32_t mGuiDataParamId = -1;
    int32_t mCurveTableParamId = -1;
    std::vector<int> mGlowCounters;
    std::vector<int> mGlowHeights;
    std::deque<std::unique_ptr<DraggablePoint>> mPoints;
    std::deque<std::unique_ptr<BendableSegment>> mSegments;
    juce::Colour mCurveColour;
    juce::Colour mGridColour;
    int mReferenceHeight = 1;
    int mReferencePointSize = kDefaultPointSize;
    int mPointSize = kDefaultPointSize;
    int mHandleWidth = 0;
    int mHandleHeight = 0;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// A key zone with fades over the 128 MIDI keys, drawn as a trapezoid whose
// four corners the user drags: fade-in start, full level from, full level to,
// fade-out end. Dragging a corner keeps the others in order. Message thread.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/DraggablePoint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::Tyndal {

class KeyboardRangeSelector : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                              public JuceNorvaneLib::DeclarativeUI::IViewControlled,
                              public JuceNorvaneLib::DraggablePoint::Owner {
  public:
    static constexpr int kCorners = 4;
    static constexpr int kNoCorner = 4;
    static constexpr int kPointSize = 26;

    // Throws CException for fewer than four parameters.
    KeyboardRangeSelector(const std::string& name,
                          JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<uint32_t>& paramIds);
    ~KeyboardRangeSelector() override;

    static KeyboardRangeSelector* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                         JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    // The normalised key value of a corner at x; negative when the width
    // leaves no room for a key (nothing is written then).
    float ValueFromX(int x, int corner) const;
    void SetCornerValue(float value, int corner);

    void UpdateViewFromModel(int32_t paramId) override;
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;

    void PointPressed(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y,
                      const juce::MouseEvent& event) override;
    void PointDragged(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y,
                      const juce::MouseEvent& event) override;
    void PointReleased(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y) override;
    // A press beside the handles takes the corner nearest to it, which then
    // follows the pointer by the distance dragged (it does not jump to the
    // press).
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // The corner nearest to a point of the widget.
    int NearestCorner(juce::Point<int> at);
    // The notifications without a mouse event (tests drive them directly).
    void Press(int index, int x);
    void Drag(int index, int x);
    void Release(int index, int x);

    JuceNorvaneLib::DraggablePoint* GetPoint(int corner) const { return mPoints[static_cast<size_t>(corner)].get(); }
    int GetDraggedCorner() const { return mDraggedCorner; }
    uint32_t GetCornerId(int corner) const { return mCornerIds[static_cast<size_t>(corner)]; }
    // x of a corner from its parameter's key.
    int CornerX(int corner);

  private:
    float CornerValue(int corner);
    // Clamps into [lo, hi] and writes; false when the value is unchanged.
    bool SetClamped(int corner, float value, float lo, float hi, bool signal);
    void Push(int corner, float value);
    void PlacePoints();

    std::array<uint32_t, kCorners> mCornerIds{};
    std::array<std::unique_ptr<JuceNorvaneLib::DraggablePoint>, kCorners> mPoints;
    int mDraggedCorner = kNoCorner;
    // The x the corner held by a press beside the handles had, less the press's x.
    int mGrabOffset = 0;
    bool mBodyDrag = false;
    JuceNorvaneLib::DeclarativeUI::Signal<void(int)> mBeginEdit;
    JuceNorvaneLib::DeclarativeUI::Signal<void(int)> mEndEdit;
};

} // namespace Norvane::Tyndal

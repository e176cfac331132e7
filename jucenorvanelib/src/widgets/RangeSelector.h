#pragma once
// A zone over a child widget, typically a keyboard ("rangeselector"): a start
// and a stop, both normalised 0 ... 1, stored in two parameters. What lies
// outside the zone is shaded; each end shows a handle image (or a triangle
// and a line) that the user drags along the top edge. The handles never
// cross: dragging one past the other hands the drag over to it. Two optional
// split parameters drive the ends from elsewhere: a change of one is copied
// into its end.
//
// The child is the component named after the selector with "_Child"
// appended; while a handle is dragged a drawable child stops drawing.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kGrabHeight = 10;
    static constexpr int kReferenceTolerance = 10;

    // paramIds: start, stop, then the split ids given. Throws CException when
    // the stop is below the start or a value is outside [0, 1].
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& paramIds, std::vector<juce::Image> images);
    ~RangeSelector() override;

    static RangeSelector* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                 DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // Throws CException without the child.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintOverChildren(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void SetSplitIds(int32_t splitStop, int32_t splitStart);
    void SetSelectorColour(juce::Colour colour) { mSelectorColour = colour; }

    // The pixel x of a normalised value over the child.
    int ValueToX(float value) const;
    int32_t GetGrabbedId() const { return mGrabbedId; }
    bool IsDragging() const { return mDragging; }
    int GetTolerance() const { return mTolerance; }
    juce::Component* GetChild() const { return mChild; }

  private:
    int32_t StartId() const { return static_cast<int32_t>(GetParamIdFromIdx(0)); }
    int32_t StopId() const { return static_cast<int32_t>(GetParamIdFromIdx(1)); }
    float ValueOf(int32_t id);
    void SetDraggedValue(float value);
    void WriteValue(int32_t id, float value);
    void SetChildDrawing(bool enabled);

    juce::Component* mChild = nullptr;
    std::vector<juce::Image> mImages;
    int32_t mGrabbedId = -1;
    bool mDragging = false;
    int mTolerance = kReferenceTolerance;
    int mReferenceWidth = 1;
    int32_t mSplitStopId = -1;
    int32_t mSplitStartId = -1;
    juce::Colour mSelectorColour = juce::Colours::white.withAlpha(0.0f);
};

} // namespace Norvane::JuceNorvaneLib

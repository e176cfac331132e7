#pragma once
// The vowel pad ("vocalfilter"): a dot dragged over the pad edits two
// parameters at once, the horizontal position the first, the vertical
// position the second (up is higher). The dot is held inside a circle around
// the pad's centre, and the pad draws the circle through the dot, centred on
// the pad, filled faintly in its foreground colour ("fg-color").
//
// Writes go without notification; the pad redraws from the values it wrote.
// Children keep their position on a resize and scale their size with the pad.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

// What both pads share: the two parameters the element must name (throws
// CException naming the component otherwise), and the controller of one axis
// (0 horizontal, 1 vertical) whichever binding the view made current.
std::vector<uint32_t> TwoAxisParamIds(const std::vector<int32_t>& paramIds, const std::string& name);
IParameterController& AxisController(DeclarativeUI::IViewControlled& view, size_t axis);

class VocalFilterComponentXY : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // paramIds: [0] horizontal, [1] vertical.
    VocalFilterComponentXY(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<uint32_t>& paramIds);
    ~VocalFilterComponentXY() override;

    // Throws CException unless the element names two parameters.
    static VocalFilterComponentXY* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                          DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    // Also refreshes when an ancestor puts the pad on screen.
    void parentHierarchyChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    // Where the point stands on the pad (the skin's value text format first).
    std::string GetShownValueText() override;
    // Its own parameters, then every bound child's.
    void NotifyAllParams(bool notify);

    // Fractions of the pad: x from the left, y from the top.
    float GetDotX() const { return mX; }
    float GetDotY() const { return mY; }
    // Where a pointer at (mouseX, mouseY) puts the dot: the point itself
    // inside the circle of radius sqrt(cx x cy) around the centre, else its
    // projection onto that circle; as fractions of the pad.
    static juce::Point<float> DotForPointer(int mouseX, int mouseY, int width, int height);

  private:
    void Refresh();

    float mX = 0.5f;
    float mY = 0.5f;
    bool mDragging = false;
    int32_t mReferenceHeight = 0;
    // Each child's size as fractions of the pad, taken once the children are loaded.
    std::vector<std::pair<double, double>> mChildSizes;
};

} // namespace Norvane::JuceNorvaneLib

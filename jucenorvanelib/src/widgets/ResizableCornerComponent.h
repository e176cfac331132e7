#pragma once
// The handle in the bottom-right corner of a skin component (element
// "resizablecornercomponent") that the user drags to resize its parent. It
// follows the parent's corner; the limits ("min-width", "min-height",
// "max-height", in skin pixels at the base size) scale with the parent's
// width against its width when the interface was built, and the height never
// passes the bottom of the display's user area. "mode" "uniform" keeps the
// aspect ratio, "vertical" changes the height only.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class ResizableCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    static constexpr int32_t kUnlimited = 1073741823;

    struct Constraint {
        int32_t mMinWidth = 0;
        int32_t mMaxWidth = kUnlimited;
        int32_t mMinHeight = 0;
        int32_t mMaxHeight = kUnlimited;
        double mAspect = 0.0;
    };

    static ResizableCornerComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                            DeclarativeUI::UIBuilder& builder);

    ResizableCornerComponent(const std::string& name, const std::string& attached, bool uniform, bool vertical,
                             int32_t minWidth, int32_t minHeight, int32_t maxHeight);
    ~ResizableCornerComponent() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;

    // The press and the drag by an offset, in the corner's pixels.
    void StartResize();
    void ResizeBy(int dx, int dy);
    // Clamps the size to the limits, then fits the aspect ratio when one is set.
    static void ConstrainSize(const Constraint& limits, juce::Rectangle<int> previous, int& width, int& height);

    const Constraint& GetConstraint() const { return mConstraint; }
    bool IsUniform() const { return mUniform; }
    bool IsVertical() const { return mVertical; }
    int32_t GetBaseWidth() const { return mBaseWidth; }

  private:
    DeclarativeUI::SmartComponent* Parent() const;

    std::string mAttachedName;
    juce::Rectangle<int> mDragStart;
    bool mUniform;
    bool mVertical;
    int32_t mMinWidth;
    int32_t mMinHeight;
    int32_t mMaxHeight;
    int32_t mBaseWidth = 0;
    Constraint mConstraint;
    bool mDragging = false;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The combo organ's wave editor ("carmody-wavedrawer"): a row of bars, one
// parameter (0 to 1) each, every bar shown by its own picture ("1.png" ..
// "N.png" in the folder of the "image" attribute) that slides up for high
// values and down for low ones. Pressing and dragging paints the bars under
// the pointer; a drag started with Ctrl edits only the bar where it started
// while Ctrl stays held. A double-click resets the bar under the pointer, with
// Shift every bar.
//
// The bars are laid out once, at the widget's width when they are built (the
// reference width); a resize scales them with a transform and keeps their
// bounds in reference coordinates. A skin that binds another number of
// parameters than "nb-sliders" shows every bar at half height and ignores the
// mouse.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class CarmodyWaveDrawer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // Throws CException for a bar count below 1.
    CarmodyWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<uint32_t>& paramIds, const std::string& image, int barCount);
    ~CarmodyWaveDrawer() override;

    // "carmody-wavedrawer": the parameter list, "image" and "nb-sliders" (both required).
    static CarmodyWaveDrawer* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                     DeclarativeUI::UIBuilder& builder);

    // Builds the bars; throws CException for a bar picture that is missing.
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // Index of the bar nearest to the point (widget coordinates).
    int FindBarAt(float x, float y) const;

    int GetBarCount() const { return mBarCount; }
    bool HasIdMismatch() const { return mIdMismatch; }
    bool AreBarsLoaded() const { return mBarsLoaded; }
    int GetLockedBar() const { return mLockedBar; }
    const std::string& GetImageFolder() const { return mImageFolder; }
    // Null before the bars are built or out of range.
    DeclarativeUI::SmartComponent* GetBar(int index) const;
    int GetBarBaseX(int index) const;

  private:
    void UpdateBarPosition(uint32_t paramId);
    void PaintAt(const juce::MouseEvent& event);
    void ResetBar(int index);
    IParameterController* BarController(int index);
    float Scale() const;

    std::vector<uint32_t> mBarParamIds;
    int mBarCount;
    bool mBarsLoaded = false;
    bool mIdMismatch = false;
    int mReferenceWidth = 0;
    std::string mImageFolder;
    std::map<uint32_t, DeclarativeUI::SmartComponent*> mBars;
    std::map<uint32_t, int> mBarBaseX;
    // Each bar's picture size: its bounds in reference coordinates.
    std::map<uint32_t, juce::Point<int>> mBarSizes;
    int mLockedBar = -1;
};

} // namespace Norvane::JuceNorvaneLib

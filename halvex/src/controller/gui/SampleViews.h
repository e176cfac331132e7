#pragma once
// The sample portion picker (the 2-D waveform view with a selectable
// portion, announced by "PortionPicked") and the 3-D sample view (one curve
// per segment, stacked obliquely, with start, loop and play position
// highlighted and a depth dragged sideways). Threads as the 2-D view.
#include "PalmyreWaveformViews.h"

#include <vector>

namespace Norvane {

class SamplePortionPicker : public PalmyreWaveformViewer {
  public:
    SamplePortionPicker(const std::string& name, UI::IParameterControllerGenerator* generator,
                        const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames);
    ~SamplePortionPicker() override;
    // The creator of "sample-portion-picker".
    static SamplePortionPicker* Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name);

    void OnWaveformChanged(bool resetView) override;
    void RenderOpenGLContent() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void visibilityChanged() override;

    // The handlers at a position in the component (tests drive them).
    void Press(juce::Point<float> position);
    void Drag(juce::Point<float> position);

    const PalmyreScreen::Portion& GetPortion() const { return portion; }

  private:
    void Announce(const PalmyreScreen::PortionSignal& signal) { portionPicked(signal.first, signal.second); }

    PalmyreScreen::Portion portion;
    UI::Signal<void(double, double)> portionPicked;
};

class Sample3DViewer : public PalmyreWaveformLoader, public PalmyreSegmentZoomer {
  public:
    enum Role : size_t { kSampleUpdate = 3, kSegStart, kLoopActive, kLoopStart, kLoopLength };

    Sample3DViewer(const std::string& name, UI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames);
    ~Sample3DViewer() override;
    // The creator of "sample-3d-viewer".
    static Sample3DViewer* Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name);

    void OnWaveformChanged(bool resetView) override;
    void OnZoomChanged() override;
    void PlayPositionChanged(uint64_t previous) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void RenderOpenGLContent() override;
    void ResizeSmartComponent() override { repaint(); }
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

    // A sideways drag to x after a press at lastMouseX (tests drive it).
    void DragTo(int x, int y);

    juce::Colour curveColour{0x00000000};
    float depth = 0.2f;
    int32_t lastMouseX = 0, lastMouseY = 0;
    PalmyreScreen::Curve3DState markers;

    const std::vector<PalmyreScreen::Curve128>& Curves() const { return curves; }
    // The colour of drawn curve m at the thinning step.
    juce::Colour CurveColour(int m, int step) const;

  private:
    void ReadValue(size_t role);

    std::vector<PalmyreScreen::Curve128> curves;
    float previousLength = 0.0f;
};

} // namespace Norvane

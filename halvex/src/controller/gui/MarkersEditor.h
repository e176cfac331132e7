#pragma once
// The markers editor: over the 2-D waveform view of a voice it shows and
// edits the sample's start, end, loop start and loop end (a segment plus a
// trim of 0..127 samples each), with a faint inert twin of each marker where
// the engine actually is. Dragging a marker writes the engine's parameters;
// parameter changes move the markers. It shades the sample outside
// start..end, fills the loop and draws the play cursor. Message thread.
#include "PalmyreWaveformViews.h"

#include <array>

namespace Norvane {

class Marker : public UI::SmartComponent {
  public:
    class Owner {
      public:
        virtual ~Owner() = default;
        virtual void MarkerDragged(Marker& marker, juce::Point<int> position, const juce::MouseEvent& event) = 0;
    };

    Marker(const std::string& name, Owner& owner, PalmyreScreen::MarkerType type, bool isFeedback);
    ~Marker() override;

    void resized() override;
    void PaintComponent(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

    Owner& owner;
    const PalmyreScreen::MarkerType type;
    const bool isFeedback;
    juce::Colour colour{0xFFFF0000};
    juce::Path path;
    int32_t dragOriginX = 0, dragOriginY = 0;
};

class MarkersEditor : public PalmyreSegmentZoomer, public Marker::Owner {
  public:
    enum Role : size_t {
        kLoopStart = 3, kLoopLength, kSegStart, kSampleLength, kLoopActive, kStartTrim, kSampleLengthTrim,
        kLoopStartTrim, kLoopLengthTrim, kStartFeedback, kSampleLengthFeedback, kLoopStartFeedback, kLoopLengthFeedback
    };

    MarkersEditor(const std::string& name, UI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames);
    ~MarkersEditor() override;
    // The creator of "markers-editor".
    static MarkersEditor* Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void OnZoomChanged() override;
    void PlayPositionChanged(uint64_t previous) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void MarkerDragged(Marker& marker, juce::Point<int> position, const juce::MouseEvent& event) override;

    // A drag of an editable marker to x (fine: Shift or the right button).
    void DragMarkerTo(PalmyreScreen::MarkerType type, float x, bool fine);

    PalmyreScreen::MarkerState state;
    PalmyreScreen::MarkerLayout layout;
    float cursorX = 0.0f;
    int32_t referenceHeight = 0;
    juce::Colour loopColour{0x00000000};     // "foreground-cache-color"
    juce::Colour cursorColour{0x00000000};   // "lighter-color"
    juce::Colour markerColour{0x00000000};   // "darker-color"

    // The editable markers, then their feedback twins, in type order.
    Marker& GetMarker(size_t index) { return *markers[index]; }

  private:
    void ReadValue(size_t role);
    void Layout();
    float CursorX() const;

    std::array<std::unique_ptr<Marker>, 8> markers;
};

} // namespace Norvane

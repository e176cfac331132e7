#pragma once
// The sample editor's 2-D waveform view and the bases it shares with the
// other sample views: the waveform loader (the engine's record of a voice,
// through the data parameter "SampleUpdate"), the play-position listener
// ("CurrentSegment", "IsPlaying") and the segment zoomer ("NbSegments", the
// "NewZoom" and "FollowMode" slots, the "ZoomChanged" and
// "NbSegmentsChanged" signals, the "transfer-zoom-to" chain).
//
// Message thread, except RenderOpenGLContent, which runs in the view's
// OpenGL pass while the message thread is held. The engine's record is read
// only there and while handling "SampleUpdate"; its address is never kept in
// presets or state.
#include "WaveformMath.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Norvane {

namespace UI = JuceNorvaneLib::DeclarativeUI;

// The sample views draw their whole area in the view's OpenGL pass,
// background included. JUCE lays the painted interface over that pass, so a
// view marks its area as the pass's own (the painting of the view and of its
// ancestors leaves it out) and fills it first in every pass.
void OwnOpenGLArea(UI::SmartComponent& view);
// Rendering thread: fills the current clip (the view's area) with the
// colour; opaque black for a transparent one.
void FillOpenGLArea(juce::Colour colour);

class PalmyreWaveformLoader {
  public:
    virtual ~PalmyreWaveformLoader() = default;
    virtual void OnWaveformChanged(bool resetView) = 0;
    // The attached record's segment count; 0 without one.
    virtual float GetNbSegments() const;

    // Takes the record that the "SampleUpdate" parameter's data names when it
    // is this voice's and loaded, then calls OnWaveformChanged.
    void TakeRecordFrom(UI::IViewControlled& view, int32_t paramId);
    // "voice": a number (expression) up to 2147483647, -1 when absent.
    void ReadLoaderAttributes(UI::XmlNode* node, const std::string& componentName, UI::UIBuilder& builder);

    int32_t voice = -1;
    const PalmyreScreen::WaveformRecord* waveform = nullptr;
};

class PalmyrePlayPosListener : public UI::SmartComponent, public UI::IViewControlledWithParamList {
  public:
    enum Role : size_t { kCurrentSegment = 0, kIsPlaying = 1 };

    PalmyrePlayPosListener(const std::string& name, UI::IParameterControllerGenerator* generator,
                           const std::vector<std::string>& expectedNames, const std::vector<uint32_t>& paramIds,
                           const std::vector<std::string>& givenNames);

    virtual void PlayPositionChanged(uint64_t previous) = 0;
    virtual void PlayingStateChanged() = 0;
    virtual void SetNbSegments(float count) { zoomNode.zoom.nbSegments = count; }

    void UpdateViewFromModel(int32_t paramId) override;

  protected:
    // The role of a bound parameter id; -1 for none.
    int RoleOf(int32_t paramId) const;
    // The play state and position live in the zoom node, which the zoomer
    // drives.
    PalmyreScreen::ZoomNode zoomNode;

  private:
    size_t roleCount;
};

class PalmyreSegmentZoomer : public PalmyrePlayPosListener {
  public:
    enum Role : size_t { kNbSegments = 2, kFirstDerivedRole = 3 };

    // expectedNames: the derived class's names; the three of the bases go
    // in front.
    PalmyreSegmentZoomer(const std::string& name, UI::IParameterControllerGenerator* generator,
                         const std::vector<std::string>& derivedNames, const std::vector<uint32_t>& paramIds,
                         const std::vector<std::string>& givenNames);
    ~PalmyreSegmentZoomer() override;

    virtual void OnZoomChanged() {}
    // "transfer-zoom-to": the name of the zoomer that mirrors this one.
    void ReadZoomerAttributes(UI::XmlNode* node, UI::UIBuilder& builder);

    void InitAfterAllGUILoaded(UI::SmartComponent* rootView) override;
    void PlayPositionChanged(uint64_t previous) override;
    void PlayingStateChanged() override { repaint(); }
    void SetNbSegments(float count) override { ApplyNbSegments(count, true); }
    void UpdateViewFromModel(int32_t paramId) override;

    // The "NewZoom" and "FollowMode" slots.
    void NewZoom(double widthFraction, double startFraction) { zoomNode.NewZoom(widthFraction, startFraction); }
    void FollowMode(int on) { zoomNode.SetFollowMode(on); }
    void ApplyZoom(double widthFraction, double startFraction, bool notify)
    {
        zoomNode.ApplyZoom(widthFraction, startFraction, notify);
    }

    void ApplyNbSegments(float count, bool notify) { zoomNode.ApplyNbSegments(count, notify); }
    void SetNbSegmentsAndRescale(float count, float ratio) { zoomNode.SetNbSegmentsAndRescale(count, ratio); }
    void ResetZoom(bool oneSegment) { zoomNode.ResetZoom(oneSegment); }

    const PalmyreScreen::ZoomState& Zoom() const { return zoomNode.zoom; }
    PalmyreScreen::ZoomState& Zoom() { return zoomNode.zoom; }

    std::string transferTargetName;

  protected:
    void EmitZoomChanged(double widthFraction, double startFraction) { zoomChangedSignal(widthFraction, startFraction); }
    PalmyreScreen::ZoomNode* TransferTarget() const { return zoomNode.GetTransferTarget(); }

  private:
    UI::Signal<void(double, double)> zoomChangedSignal;
    UI::Signal<void(double)> nbSegmentsChangedSignal;
};

class PalmyreWaveformViewer : public PalmyreWaveformLoader, public PalmyreSegmentZoomer {
  public:
    enum Role : size_t { kSampleUpdate = 3 };

    // givenNames are the node's parameter names; "SampleUpdate" must be one
    // of them.
    PalmyreWaveformViewer(const std::string& name, UI::IParameterControllerGenerator* generator,
                          const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames);
    ~PalmyreWaveformViewer() override;
    // The creator of "palmyre-waveform-viewer".
    static PalmyreWaveformViewer* Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name);

    void OnWaveformChanged(bool resetView) override;
    void RenderOpenGLContent() override;
    void ResizeSmartComponent() override;
    void OnZoomChanged() override;
    void UpdateViewFromModel(int32_t paramId) override;

    // "show-only-current-segment": one segment from the play position.
    void SetShowOnlyCurrentSegment(bool on);

    bool hidden = false;
    bool dirty = true;
    float lengthSeen = 0.0f;
    juce::Colour curveColour{0x00000000};
    juce::Colour lighterColour{0x00000000};
    bool onlyCurrentSegment = false;

    // What the last drawing computed (tests).
    const PalmyreScreen::WaveformCurve& Curve() const { return curve; }
    // The segment lines' colour at the current zoom.
    juce::Colour SegmentLineColour() const;

  protected:
    void DrawWaveform();

  private:
    PalmyreScreen::WaveformCurve curve;
    PalmyreScreen::SegmentSummary summary;
};

} // namespace Norvane

#pragma once
// A zoomable, scrollable time axis ("timeruler"). It sits inside a parent of
// fixed width that shows part of it: zooming makes the ruler wider than the
// parent (width = visible width x zoom), scrolling moves it left (x never
// positive, never a gap on the right). A band at the top carries ticks and
// time labels; the rest is left to the children, which zoom and scroll with
// it. A vertical drag in the band zooms around the pressed point, a
// horizontal one scrolls, a double click resets the zoom.
//
// Signals: "ZoomChanged" (visible fraction 1 / zoom, start fraction -x / width),
// "AutoZoomReset" (). Slots: "AutoZoom" (double), "NewZoom" (double, double),
// "SetMaxValue" (double), "SetMaxValueInt" (int).
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class TimeRuler : public DeclarativeUI::SmartComponent {
  public:
    // The tick spacing of the band: every step gets a tick, labels go on every
    // tick or, when sparse, on the multiples of the label step.
    struct TickSteps {
        float mStep = 1.0f;
        float mLabelStep = 1.0f;
        bool mSparse = false;
    };

    TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom);
    ~TimeRuler() override;

    // Throws CException for a missing "max_time" or "ruler_height", for both
    // "max-zoom-factor" and "min-time-interval", and for a bad boolean.
    static TimeRuler* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    void ApplyZoom(float factor);
    void ResetZoom(float zoom);
    void NewZoom(float visibleFraction, float startFraction);
    void Scroll(int dx);
    void SetMaxValue(float maxTime);
    void EmitZoomChanged();

    // Label width and pixels per time unit -> the steps of the band.
    static TickSteps ComputeTickSteps(float labelWidth, float pixelsPerUnit);
    // "%.f" for whole numbers, "%.2f" for quarters, else "%.3f".
    static std::string FormatTime(float t);

    void SetZoomReset(bool on) { mZoomReset = on; }
    void SetAutoZoomReset(bool on) { mAutoZoomReset = on; }
    void SetMaxZoomFactor(int factor) { mMaxZoomFactor = factor < 1 ? 1 : factor; }
    // A positive interval bounds the zoom to max time / interval.
    void SetMinTimeInterval(float interval);

    float GetMaxTime() const { return mMaxTime; }
    float GetZoom() const { return mZoom; }
    float GetDefaultZoom() const { return mDefaultZoom; }
    int GetMaxZoomFactor() const { return mMaxZoomFactor; }
    int GetVisibleWidth() const { return mVisibleWidth; }
    float GetRulerFraction() const { return mRulerFraction; }
    int GetBandHeight() const;
    bool IsZoomReset() const { return mZoomReset; }
    bool IsAutoZoomReset() const { return mAutoZoomReset; }

  protected:
    void SetMaxTimeOnly(float maxTime) { mMaxTime = maxTime; }

    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    float mMaxTime;
    float mRulerFraction = 1.0f;
    int mRulerHeight;
    int mVisibleWidth = 0;
    float mZoom = 1.0f;
    float mAnchorFraction = 0.0f;
    int mAnchorX = 0;
    int mLastScreenX = 0;
    int mLastY = 0;
    bool mZoomDragActive = false;
    int mLastHeight = 0;
    int mLastWidth = 0;
    bool mDragging = false;
    bool mZoomReset = false;
    bool mAutoZoomReset = false;
    float mDefaultZoom;
    int mMaxZoomFactor = 256;
    float mMinTimeInterval = -1.0f;
    bool mInZoomUpdate = false;
    DeclarativeUI::Signal<void()> mAutoZoomResetSignal;

  private:
    void SetX(int x);
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// Oscilloscopes ("oscilloscope", "opengl_oscilloscope"): a stable trace of
// the audio a sound engine of this process produces. Two data parameters,
// the sample source first (the address of a SampleSourceRecord, followed
// only while its publisher lives, see SampleSource.h), then the frequencies
// in Hz of the sounding notes (32-bit floats). The display period is the
// approximate common period of the notes, at most 80 ms; every 20 ms the
// scope reads the new samples, finds a trigger crossing and stretches one
// period over its width with a 4-point interpolation.
//
// Oscilloscope paints a 2-pixel line with the sample rate and the period;
// OpenGLOscilloscope draws the same trace in the view's OpenGL pass as
// glowing bands and paints nothing more than its base in software.
//
// Threads: message thread (timers, painting, parameter updates); the queue
// is filled by the engine's thread. The OpenGL pass reads only the trace the
// message thread publishes.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/OpenGLDrawing.h"
#include "widgets/SampleSource.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Oscilloscope : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    // Polls the source parameter every 100 ms until a source is connected.
    class InitTimer : public juce::Timer {
      public:
        InitTimer(Oscilloscope* owner, int32_t sourceParamId) : mOwner(owner), mSourceParamId(sourceParamId) {}
        void timerCallback() override;

      private:
        Oscilloscope* mOwner;
        int32_t mSourceParamId;
    };

    // Throws CException when the frequencies parameter is not a data parameter
    // or fewer than two parameters are given.
    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<uint32_t>& paramIds);
    ~Oscilloscope() override;

    static Oscilloscope* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    // The common period of the frequencies (Hz) at most 80 ms; none when no
    // frequency is finite and positive.
    static std::optional<double> CommonPeriod(const std::vector<float>& frequencies);
    // Where a period starts in the samples from searchStart (a fractional index; 0 without crossing).
    static float FindTriggerPosition(const std::vector<float>& samples, int64_t searchStart);
    // Trigger level: 0 for a signal around or crossing zero, else the middle of its range.
    static float TriggerLevel(const std::vector<float>& samples);
    // width values of n samples from position x, 4-point interpolated.
    static std::vector<float> Resample(const std::vector<float>& samples, float x, int32_t n, int width);

    void SetZoom(float zoom) { mZoom = zoom; }
    float GetZoom() const { return mZoom; }
    double GetPeriod() const { return mPeriod; }
    int32_t GetSamplesPerPeriod() const { return mSamplesPerPeriod; }
    float GetSampleRate() const { return mSampleRate; }
    bool IsConnected() const { return mSource != nullptr; }
    bool IsSilent() const { return mSilent; }
    const std::vector<float>& GetDisplayValues() const { return mDisplayValues; }
    const std::vector<float>& GetSampleBuffer() const { return mSampleBuffer; }
    int32_t GetSamplesRead() const { return mSamplesRead; }
    float GetTriggerPosition() const { return mTriggerPosition; }
    // The most samples one refresh reads.
    int32_t GetReadCap() const { return 4 * (2 * mSamplesPerPeriod + 4); }
    bool IsInitTimerRunning() const { return mInitTimer.isTimerRunning(); }
    // 1-ms waits on a held lock word, since construction.
    int GetLockWaits() const { return mLockWaits.load(); }
    // Refreshes that changed the trace.
    int GetTraceUpdates() const { return mTraceUpdates; }

  protected:
    // The trace changed: the display values are new.
    virtual void TraceChanged() { repaint(); }

    std::vector<float> mDisplayValues;
    float mZoom = 1.0f;

  private:
    void ComputePeriod();
    void ReadNewSamples();
    void ResampleDisplay(float triggerPosition);
    void DropShownSamples();

    bool mSilent = false;
    std::vector<uint32_t> mParamIds;
    float mSampleRate = 44100.0f;
    double mPeriod = 0.0;
    int32_t mSamplesPerPeriod = 0;
    std::vector<float> mFrequencies;
    bool mFrequenciesChanged = false;
    float mTriggerPosition = 0.0f;
    int64_t mSearchStart = 0;
    bool mConsumePending = false;
    int64_t mLastReadTime = 0;
    int64_t mCurrentReadTime = 0;
    int32_t mSamplesRead = 0;
    int32_t mSamplesNeeded = 0;
    const void* mSource = nullptr;
    std::vector<float> mSampleBuffer;
    std::atomic<int> mLockWaits{0};
    int mTraceUpdates = 0;
    InitTimer mInitTimer;
};

class OpenGLOscilloscope : public Oscilloscope {
  public:
    // What the OpenGL pass draws, as the message thread last published it.
    struct Trace {
        std::vector<float> mValues;
        float mZoom = 1.0f;
        int mWidth = 0;
        int mHeight = 0;
    };
    // The six bands in drawing order: edge points and colour, centre points and colour.
    struct Band {
        std::vector<GLPoint2> mEdge;
        juce::Colour mEdgeColour;
        std::vector<GLPoint2> mCentre;
        juce::Colour mCentreColour;
    };

    OpenGLOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<uint32_t>& paramIds);
    ~OpenGLOscilloscope() override;

    static OpenGLOscilloscope* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                      DeclarativeUI::UIBuilder& builder);

    // The base only.
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void RenderOpenGLContent() override;

    // The bands of a trace over its pixels (y up) with that half thickness.
    static std::vector<Band> MakeBands(const Trace& trace, float halfThickness);
    static void DrawGLGradientBand(const std::vector<GLPoint2>& edge, juce::Colour edgeColour,
                                   const std::vector<GLPoint2>& centre, juce::Colour centreColour);
    Trace GetPublishedTrace() const;

  protected:
    void TraceChanged() override;

  private:
    void Publish();

    mutable std::mutex mTraceMutex;
    Trace mTrace;
};

} // namespace Norvane::JuceNorvaneLib

#pragma once
// The audio files of one folder, or one file, side by side
// ("waveform_viewer"): each file is a Waveform whose width is proportional to
// its duration, drawn as the minimum and maximum of its first channel per
// pixel column. The path arrives through the slot "FileChanged"; a double
// click on a file selects it, highlights it and emits "SelectWaveform" (int,
// its index). WAV and AIFF are read.
//
// Files are read on a background thread into overviews of 512 samples per
// point; the viewer lays itself out once every duration is known, so a
// folder of long files never stalls the interface. Everything else runs on
// the message thread.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class WaveformViewer;

// The overview of one file's first channel.
struct WaveformThumbnail {
    static constexpr int kSamplesPerPoint = 512;

    double mSampleRate = 0.0;
    int64_t mTotalSamples = 0;
    // Minimum and maximum of each block of kSamplesPerPoint samples.
    std::vector<juce::Range<float>> mLevels;

    double GetDuration() const { return mSampleRate > 0.0 ? static_cast<double>(mTotalSamples) / mSampleRate : 0.0; }
    // Empty (no length) for a file that no reader opens. shouldStop is asked
    // between blocks; a stopped read is empty too.
    static WaveformThumbnail Read(const std::string& path, juce::AudioFormatManager& formats,
                                  const std::function<bool()>& shouldStop = {});
};

class Waveform : public DeclarativeUI::SmartComponent {
  public:
    static constexpr uint32_t kColour = 0xff0078cd;

    Waveform(const std::string& path, WaveformViewer* owner, int32_t index);
    ~Waveform() override;

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    // Renders the overview into the off-screen image of the new size.
    void ResizeSmartComponent() override;

    void SetThumbnail(WaveformThumbnail thumbnail);
    const WaveformThumbnail& GetThumbnail() const { return mThumbnail; }
    double GetDuration() const { return mThumbnail.GetDuration(); }
    const std::string& GetPath() const { return mPath; }
    int32_t GetIndex() const { return mIndex; }

  private:
    std::string mPath;
    WaveformThumbnail mThumbnail;
    WaveformViewer* mOwner;
    int32_t mIndex;
};

class WaveformViewer : public DeclarativeUI::SmartComponent, private juce::AsyncUpdater {
  public:
    explicit WaveformViewer(const std::string& name);
    ~WaveformViewer() override;

    void FileChanged(const std::string& path);
    // A Waveform for a file whose extension a format reads; false otherwise.
    bool AddWaveform(const std::string& path);
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;

    void SelectWaveform(int32_t index);
    int32_t GetSelectedIndex() const { return mSelectedIndex; }
    const std::vector<std::unique_ptr<Waveform>>& GetWaveforms() const { return mWaveforms; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    // Every overview of the current path has been read.
    bool IsLoaded() const { return mPending == 0; }

  private:
    class LoadJob;

    void handleAsyncUpdate() override;
    void StartLoading();
    void CancelLoading();

    std::string mCurrentPath;
    juce::AudioFormatManager mFormats;
    std::vector<std::unique_ptr<Waveform>> mWaveforms;
    int32_t mSelectedIndex = -1;
    DeclarativeUI::Signal<void(int)> mSelectWaveform;

    juce::ThreadPool mLoader{1};
    // Counts the loads started; a result of an older load is dropped.
    uint64_t mGeneration = 0;
    size_t mPending = 0;
    std::mutex mResultsLock;
    uint64_t mResultsGeneration = 0;
    std::vector<WaveformThumbnail> mResults;
};

} // namespace Norvane::JuceNorvaneLib

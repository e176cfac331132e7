/*
 * Shows one audio file, or the audio files of a folder, side by side with widths in proportion to
 * their durations. FileChanged rebuilds the list of Waveform children and starts a background job
 * that reduces each file to minimum and maximum pairs. The job stores its results under a lock and
 * triggers an async update, which hands them to the children on the message thread and lays them
 * out. A generation number ties results to the list they were made for, so a cancelled load cannot
 * fill a newer list. A double click on a child reports its index through the viewer's signal.
 */
#include "widgets/WaveformViewer.h"

#include "CLog.h"

#include <algorithm>
#include <filesystem>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr int kBlocksPerRead = 64;
const juce::Colour kSeparatorColour(0xff808080);

juce::File ToFile(const std::string& path)
{
    // Paths are UTF-8, and a juce::String built directly from a char pointer expects plain ASCII.
    return juce::File(juce::String::fromUTF8(path.c_str()));
}

} // namespace

// ---------------------------------------------------------------------------
// Overview

WaveformThumbnail WaveformThumbnail::Read(const std::string& path, juce::AudioFormatManager& formats,
                                          const std::function<bool()>& shouldStop)
{
    // Stays in its default state for a missing, unreadable or empty file, so the caller still gets
    // one result per path.
    WaveformThumbnail thumbnail;
    const juce::File file = ToFile(path);
    if (!file.existsAsFile())
        return thumbnail;
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (!reader || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return thumbnail;

    // A whole number of blocks per read, so no block straddles two reads and only the file's last
    // one can be short.
    const int chunk = kSamplesPerPoint * kBlocksPerRead;
    std::vector<float> samples(static_cast<size_t>(chunk));
    // One destination channel: the overview is built from the first channel alone.
    float* channels[1] = {samples.data()};
    const int64_t total = reader->lengthInSamples;
    // Rounded up, because a remainder shorter than a block still gets its own point.
    thumbnail.mLevels.reserve(static_cast<size_t>((total + kSamplesPerPoint - 1) / kSamplesPerPoint));
    for (int64_t start = 0; start < total; start += chunk) {
        // Checked once per read, so cancelling waits for one chunk at most, not for a whole file.
        // The partial result is dropped.
        if (shouldStop && shouldStop())
            return {};
        const int count = static_cast<int>(std::min<int64_t>(chunk, total - start));
        if (!reader->read(channels, 1, start, count))
            break;
        for (int block = 0; block < count; block += kSamplesPerPoint) {
            const int end = std::min(count, block + kSamplesPerPoint);
            const auto [low, high] = std::minmax_element(samples.begin() + block, samples.begin() + end);
            thumbnail.mLevels.emplace_back(*low, *high);
        }
    }
    thumbnail.mSampleRate = reader->sampleRate;
    thumbnail.mTotalSamples = total;
    return thumbnail;
}

// ---------------------------------------------------------------------------
// One file

Waveform::Waveform(const std::string& path, WaveformViewer* owner, int32_t index)
    : SmartComponent(path), mPath(path), mOwner(owner), mIndex(index)
{
}

Waveform::~Waveform()
{
    EndLife();
}

void Waveform::SetThumbnail(WaveformThumbnail thumbnail)
{
    mThumbnail = std::move(thumbnail);
    // Bounds may not change when the data arrives, so the drawing is triggered here directly.
    ResizeSmartComponent();
}

void Waveform::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // Runs both before the data and before a size exist; whichever comes last gets past this test.
    if (mThumbnail.mSampleRate <= 0.0 || mThumbnail.GetDuration() <= 0.0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    CreateOffscreenImage();
    if (!mFrameGraphics)
        return;
    juce::Graphics& g = *mFrameGraphics;
    g.setColour(juce::Colour(kColour));
    const int width = getWidth();
    const float mid = static_cast<float>(getHeight()) / 2.0f;
    const auto points = static_cast<double>(mThumbnail.mLevels.size());
    for (int x = 0; x < width; ++x) {
        // The blocks under this column, at least one.
        const auto first = static_cast<size_t>(points * x / width);
        const auto last = std::max(first + 1, static_cast<size_t>(points * (x + 1) / width));
        // Starts inverted, so a column that met no points still has high below low and is skipped.
        float low = 1.0f, high = -1.0f;
        for (size_t i = first; i < last && i < mThumbnail.mLevels.size(); ++i) {
            low = std::min(low, mThumbnail.mLevels[i].getStart());
            high = std::max(high, mThumbnail.mLevels[i].getEnd());
        }
        if (high < low)
            continue;
        const float top = mid - std::clamp(high, -1.0f, 1.0f) * mid;
        const float bottom = mid - std::clamp(low, -1.0f, 1.0f) * mid;
        // At least one pixel high, so silence shows as a centre line.
        g.fillRect(static_cast<float>(x), top, 1.0f, std::max(bottom - top, 1.0f));
    }
    repaint();
}

void Waveform::mouseDoubleClick(const juce::MouseEvent&)
{
    // The index is this child's place in the owner's list and is checked against the list's
    // current length before it is reported.
    if (mOwner && mIndex < static_cast<int32_t>(mOwner->GetWaveforms().size()))
        mOwner->SelectWaveform(mIndex);
}

// ---------------------------------------------------------------------------
// Viewer

class WaveformViewer::LoadJob : public juce::ThreadPoolJob {
  public:
    // Takes its own copy of the paths, so the worker thread does not touch the list of child
    // components. It does keep a reference to the viewer, which therefore has to wait for the job
    // before it goes away.
    LoadJob(WaveformViewer& viewer, uint64_t generation, std::vector<std::string> paths)
        : juce::ThreadPoolJob("Waveform overviews"), mViewer(viewer), mGeneration(generation), mPaths(std::move(paths))
    {
    }

    JobStatus runJob() override
    {
        std::vector<WaveformThumbnail> results;
        results.reserve(mPaths.size());
        for (const std::string& path : mPaths) {
            if (shouldExit())
                return jobHasFinished;
            results.push_back(WaveformThumbnail::Read(path, mViewer.mFormats, [this] { return shouldExit(); }));
        }
        if (shouldExit())
            return jobHasFinished;
        {
            // Results and generation change under the same lock, so the reader cannot pair one
            // load's data with another's number.
            const std::lock_guard<std::mutex> lock(mViewer.mResultsLock);
            mViewer.mResultsGeneration = mGeneration;
            mViewer.mResults = std::move(results);
        }
        // The worker must not touch components; this defers the hand-over to handleAsyncUpdate on
        // the message thread.
        mViewer.triggerAsyncUpdate();
        return jobHasFinished;
    }

  private:
    WaveformViewer& mViewer;
    uint64_t mGeneration;
    std::vector<std::string> mPaths;
};

WaveformViewer::WaveformViewer(const std::string& name) : SmartComponent(name)
{
    // Without registered formats, AddWaveform would refuse every file and no reader could be
    // created.
    mFormats.registerBasicFormats();
    RegisterSlot<void(const std::string&)>("FileChanged", [this](const std::string& path) { FileChanged(path); });
    RegisterSignal<void(int)>("SelectWaveform", &mSelectWaveform);
}

WaveformViewer::~WaveformViewer()
{
    EndLife();
    // The job uses members of this object, so it has to end first. The pending update is cancelled
    // after that, because the job may trigger one right up to its end.
    CancelLoading();
    cancelPendingUpdate();
    mSelectWaveform.disconnect_all_slots();
    removeAllChildren();
    mWaveforms.clear();
}

void WaveformViewer::CancelLoading()
{
    // Interrupts a running job and, with a timeout of -1, waits until it has ended. Raising the
    // generation then invalidates results already stored but not yet handed over.
    mLoader.removeAllJobs(true, -1);
    ++mGeneration;
    mPending = 0;
}

void WaveformViewer::FileChanged(const std::string& path)
{
    // The same path again is ignored, so a file whose content has changed is not read anew.
    if (path == mCurrentPath)
        return;
    mCurrentPath = path;
    CancelLoading();
    // Removed from the back so the remaining indices stay valid, and before the list that owns the
    // components is cleared.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
        removeChildComponent(i);
    mWaveforms.clear();
    if (path.empty())
        return;

    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code error;
    // The error_code form does not throw: a path that cannot be queried counts as a file and goes
    // through the extension check.
    if (fs::is_directory(target, error)) {
        try {
            // In name order, so a folder shows the same way every time.
            std::vector<fs::path> entries;
            // Subfolders are skipped, not searched. Entries are collected before any is added, so
            // a failure while listing leaves the viewer empty rather than half filled.
            for (const fs::directory_entry& entry : fs::directory_iterator(target))
                if (!entry.is_directory())
                    entries.push_back(entry.path());
            std::sort(entries.begin(), entries.end());
            for (const fs::path& entry : entries)
                AddWaveform(entry.string());
        } catch (const std::exception&) {
            NV_LOG_LOC("gui", kLogError, "an error occured while trying to iter through the path: ", path);
        }
    } else {
        AddWaveform(path);
    }
    if (!mWaveforms.empty())
        StartLoading();
}

bool WaveformViewer::AddWaveform(const std::string& path)
{
    // Decides by extension alone, without opening the file; one that turns out unreadable keeps
    // its place with an empty overview.
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty() || !mFormats.findFormatForFileExtension(juce::String::fromUTF8(extension.c_str())))
        return false;
    // The index is the list size before the insertion, which makes it the position the waveform is
    // about to take.
    auto waveform = std::make_unique<Waveform>(path, this, static_cast<int32_t>(mWaveforms.size()));
    waveform->setVisible(true);
    addChildComponent(*waveform);
    mWaveforms.push_back(std::move(waveform));
    return true;
}

void WaveformViewer::StartLoading()
{
    // List order is kept, so result i belongs to waveform i.
    std::vector<std::string> paths;
    for (const auto& waveform : mWaveforms)
        paths.push_back(waveform->GetPath());
    mPending = paths.size();
    // The pool deletes the job when it is done, hence the bare new.
    mLoader.addJob(new LoadJob(*this, mGeneration, std::move(paths)), true);
}

void WaveformViewer::handleAsyncUpdate()
{
    std::vector<WaveformThumbnail> results;
    {
        const std::lock_guard<std::mutex> lock(mResultsLock);
        // A mismatch means the list was replaced after these results were stored.
        if (mResultsGeneration != mGeneration)
            return;
        // Moved out so the lock is free again before the slower drawing work starts.
        results = std::move(mResults);
        mResults.clear();
    }
    if (results.size() != mWaveforms.size())
        return;
    for (size_t i = 0; i < results.size(); ++i)
        mWaveforms[i]->SetThumbnail(std::move(results[i]));
    // Cleared before the layout below, which returns early unless IsLoaded() holds.
    mPending = 0;
    ResizeSmartComponent();
    repaint();
}

void WaveformViewer::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mWaveforms.empty() || !IsLoaded())
        return;
    double total = 0.0;
    for (const auto& waveform : mWaveforms)
        total += waveform->GetDuration();
    // If no file could be read, the durations add up to 0 and there is nothing to divide by.
    if (!(total > 0.0))
        return;
    int x = 0;
    for (const auto& waveform : mWaveforms) {
        // Files of 30 and 10 seconds in a width of 400 get 300 and 100 pixels. Widths are cut to
        // whole pixels, so a few may stay free on the right.
        const int w = static_cast<int>(waveform->GetDuration() / total * getWidth());
        if (w > 0)
            waveform->setBounds(x, 0, w, getHeight());
        x += w;
    }
}

void WaveformViewer::PaintComponent(juce::Graphics& g)
{
    int x = 0;
    for (size_t i = 0; i < mWaveforms.size(); ++i) {
        // Adds up the children's actual widths, so highlight and separators follow the layout
        // without computing it again.
        const int w = mWaveforms[i]->getWidth();
        if (static_cast<int32_t>(i) == mSelectedIndex) {
            g.setColour(kSeparatorColour.withAlpha(0.3f));
            g.fillRect(x, 0, w, getHeight());
        }
        x += w;
        if (getHeight() > 0) {
            g.setColour(kSeparatorColour);
            g.fillRect(x, 0, 1, getHeight());
        }
    }
}

// Does not check the index itself; mouseDoubleClick does so beforehand. The selection is stored
// before the signal goes out, so a listener already finds the new state.
void WaveformViewer::SelectWaveform(int32_t index)
{
    mSelectedIndex = index;
    repaint();
    mSelectWaveform(index);
}

} // namespace Norvane::JuceNorvaneLib

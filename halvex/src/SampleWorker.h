#pragma once
// The background worker of the engine: everything that turns a file or a
// voice's data into sample buffers runs here, one job at a time, off the audio
// thread. The state word is the only hand-over: the engine fills a request
// while the state is not busy and exchanges busy into it; the worker runs the
// job and exchanges idle back; the engine reads and exchanges results only
// while the state is idle. Nothing is locked.
#include "ParameterIds.h"
#include "SoundFile.h"
#include "VoiceFiles.h"
#include "WakeSignal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace Norvane::PalmyreEngine {

class VoiceParams;

class SampleWorker {
  public:
    enum State : int32_t { kStopped = 0, kIdle = 1, kBusy = 2 };
    enum Job : uint32_t {
        kJobLoad = 1,
        kJobReload = 2,
        kJobLoadReload = 3,
        kJobWavetable = 4,
        kJobCompute = 8,
        kJobAnalyse = 16,
        kJobClear = 32,
        kJobScale = 64,
        kJobTimeSynthesis = 128,
        kJobTask = 256,
    };
    enum Resampling : int { kBandLimited = 0, kNearest = 1, kLinear = 2, kHighest = 3 };

    static constexpr size_t kSampleFloats = 16384;
    static constexpr size_t kWeightFloats = 4096;
    static constexpr float kVoiceFileRate = 14080.0f;

    // The body of the analysis job (16), run on the worker thread with the
    // job's voice, which it only reads. It leaves the computed sample in
    // Output() (or hands it to StoreComputedFrames), the harmonic weights in
    // Coefficients() and may hand over breakpoints with StoreAnalysisPoints;
    // the engine takes all of them into the voice when it completes the job.
    // Set it while no job runs (the engine's owner does so once).
    using AnalysisFunction = void (*)(void* context, SampleWorker& worker, const VoiceParams& voice, float tempo);

    SampleWorker();
    ~SampleWorker();
    SampleWorker(const SampleWorker&) = delete;
    SampleWorker& operator=(const SampleWorker&) = delete;

    // A sample load (jobs 1-3). The name is copied (at most 259 bytes) so the
    // caller may change its own text while the job runs. Returns the previous
    // state; nothing is requested while a job is running.
    int32_t Request(const char* name, size_t length, uint32_t voice, float bitDepth, float lpCutoff, float hpCutoff,
                    bool lpBypass, bool hpBypass, float targetRate, bool autoset, bool reverse, bool invert,
                    float gainDb, int resamplingOption, uint32_t job);
    // The other jobs: the voice for 4, 8, 16 and 128, the name for 4, the
    // normalise flag for 4 and 128, the segment count for 32 and 64.
    int32_t RequestJob(uint32_t job, uint32_t voiceIndex, const VoiceParams* voice, float tempo, const char* name,
                       size_t length, bool normalise, int64_t segments);

    // A job of the engine's own that belongs to no voice (its voice index is
    // kNumVoices): `task(context)` runs on the worker thread.
    using TaskFunction = void (*)(void* context);
    int32_t RequestTask(TaskFunction task, void* context);

    // Ends the thread after its current job or sleep; requests are refused
    // from then on.
    void Stop();

    int32_t GetState() const { return mState.load(); }
    bool IsBusy() const { return mState.load() == kBusy; }
    // Waits (off the audio thread only: tests, tools) until the worker is idle.
    bool WaitIdle(int timeoutMs) const;

    void SetAnalysisFunction(AnalysisFunction function, void* context);

    // Counts the audio thread hands to the worker for its log records, which
    // the worker writes between jobs: the audio thread neither formats nor
    // writes them. Lock-free, callable from any thread.
    void ReportDroppedNotes(uint32_t count) { mDroppedNotes.fetch_add(count); }
    void ReportPreparationTimeout() { mPreparationTimeouts.fetch_add(1); }

    // For a job body on the worker thread: the rendered frames become the
    // job's computed sample (the output buffer), which the engine exchanges
    // into the job's voice as its computed sample when it completes the job.
    void StoreComputedFrames(const float* frames, size_t count);
    // For the analysis body: the voice's 32 x 128 (time, level) points and
    // the value of each harmonic's "AddSynthLastActivePoint" slot, written
    // into the voice when the engine completes the job.
    void StoreAnalysisPoints(const float* points, const float* lastActivePoints);
    bool HasAnalysisPoints() const { return mHasPoints; }
    const std::vector<float>& GetAnalysisPoints() const { return mPoints; }
    const float* GetLastActivePoints() const { return mLastActive; }

    // Exchanges (constant time, no copy) a result buffer with a voice's
    // buffer of the same kind; false while a job runs or once that result of
    // the job was taken.
    bool TakeLoadedSample(std::vector<float>& left, std::vector<float>& right);
    bool TakeOutput(std::vector<float>& computed);
    bool TakeCoefficients(std::vector<float>& weights);
    bool TakeBasisTable(std::vector<float>& cycles);

    // Results, valid while the state is idle. The engine exchanges these
    // buffers with a voice's; the worker keeps the voice's old storage and
    // reuses it, so no buffer is freed on the audio thread.
    std::vector<float>& Left() { return mLeft; }
    std::vector<float>& Right() { return mRight; }
    std::vector<float>& Output() { return mOutput; }
    std::vector<float>& Coefficients() { return mCoefficients; }
    std::vector<float>& BasisTable() { return mBasisTable; }
    bool IsStereo() const { return mStereo; }
    float GetRate() const { return mRate; }
    float GetTargetRate() const { return mTargetRate; }
    bool IsAutoset() const { return mAutoset; }
    bool IsVoiceFile() const { return mIsVC; }
    uint32_t GetJob() const { return mJob; }
    uint32_t GetVoiceIndex() const { return mVoiceIndex; }
    const char* GetFileName() const { return mFileName; }
    char* GetComputedPath() { return mComputedPath; }
    bool IsLibraryMissing() const { return mLibraryMissing; }
    // The voice file and control file bytes of the last voice-file load.
    const VoiceFile::Image& GetVoiceImage() const { return mVoiceImage; }

    // The steps of the load chain, public for tests.
    static float DetectPitch(const std::vector<float>& x, float rate);
    static void ReduceBitDepth(std::vector<float>& x, float bits);
    static void Resample(std::vector<float>& x, float from, float to, int method);
    void ApplyADFilter(std::vector<float>& channel) const;
    // True when the name ends in ".vc" in any case.
    static bool IsVoiceFileName(const char* name, size_t length);

  private:
    void Run();
    void RunJob();
    void WriteReports();
    void LoadSample();
    void LoadHarmonicTable();
    void SynthesiseHarmonics(const std::vector<float>& basis);
    void ClearSegments();
    void RenderComputedSample();
    void PadToSegments();
    bool Take(std::vector<float>& result, std::vector<float>& into, uint32_t bit);

    std::atomic<int32_t> mState{kIdle};
    std::atomic<uint32_t> mDroppedNotes{0};
    std::atomic<uint32_t> mPreparationTimeouts{0};
    SoundFile mSoundFile;
    VoiceFile::Image mVoiceImage;
    const VoiceParams* mVoice = nullptr;
    float mTempo = 1.0f;
    char mComputedPath[kPathSize] = {};
    // The job's file name, copied at request time (the caller's may change).
    size_t CopyFileName(const char* name, size_t length);
    char mFileName[kPathSize] = {};
    std::vector<float> mLeft;
    std::vector<float> mRight;
    std::vector<float> mOutput;
    std::vector<float> mCoefficients;
    std::vector<float> mBasisTable;
    bool mStereo = false;
    uint32_t mVoiceIndex = 0;
    bool mIsVC = false;
    uint32_t mJob = 0;
    float mRate = 44100.0f;
    float mBitDepth = 15.0f;
    float mLpCutoff = 1.0f;
    float mHpCutoff = 0.0f;
    bool mLpBypass = false;
    bool mHpBypass = false;
    float mTargetRate = 44100.0f;
    bool mAutoset = false;
    bool mReverse = false;
    bool mInvert = false;
    bool mNormalise = false;
    float mGainFactor = 1.0f;
    int mResampling = kNearest;
    int64_t mSegments = 128;
    bool mLibraryMissing = false;
    uint32_t mTaken = 0; // results of the last job already exchanged
    std::vector<float> mPoints;
    float mLastActive[kNumHarmonics] = {};
    bool mHasPoints = false;
    AnalysisFunction mAnalysis = nullptr;
    TaskFunction mTask = nullptr;
    void* mTaskContext = nullptr;
    void* mAnalysisContext = nullptr;
    // Marks the job posted and wakes the thread; the state before.
    int32_t Post();
    WakeSignal mWake;
    std::thread mThread; // last: started once every field is set
};

} // namespace Norvane::PalmyreEngine

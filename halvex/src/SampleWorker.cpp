/*
 * Runs sample work on one background thread: loading and conditioning sound files, building
 * waveforms from harmonics, rendering a computed sample, clearing, analysis and plain tasks. A
 * request is accepted only while the state is idle: the caller fills in the job's members, then
 * Post marks the worker busy and wakes it. From then on those members and the result vectors
 * belong to the thread until Run sets the state back to idle. The Take functions then swap the
 * results out, each result once per job. Nothing but the atomic state guards this handover, so job
 * data must be written before Post and results read only when the state is no longer busy.
 */
#include "SampleWorker.h"
#include "CLog.h"
#include "HarmonicCycles.h"
#include "PalmyreHalvexADFilter.h"
#include "Resampler.h"
#include "Resources.h"
#include "SamplePlayer.h"
#include "VoiceFiles.h"
#include "VoiceParams.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <span>

namespace Norvane::PalmyreEngine {

namespace {

constexpr float kBaseRate = 44100.0f;
// Lowest rate a sound file may have; below it the file is not audio.
constexpr int kMinRate = 1000;
constexpr size_t kSegment = 128;
constexpr int64_t kMaxClearSegments = 10500;

// Rounds up and never gives 0: 128 samples make 1 segment, 129 make 2, and an empty sample still
// counts as 1, so buffers sized from it are never empty.
size_t Segments(size_t n)
{
    return std::max<size_t>(1, (n + kSegment - 1) / kSegment);
}

// SetParameter takes a position within the slot's range, so a value in the parameter's own unit is
// first converted by that slot.
void SetPlain(SamplePlayer& player, uint32_t index, float value)
{
    player.SetParameter(index, player.GetParameterSlot(index).PositionOf(value));
}

// A file name that does not open as given (a basis table, or a sample that a
// factory preset names relative to the resources, "Samples/Factory/...") is
// looked up in the resource folders.
std::string ResolveResourceName(const std::string& name)
{
    // The error_code overload keeps a bad path from throwing. An absolute path is returned even if
    // it doesn't exist, and a name found nowhere comes back unchanged, so the failure shows up
    // when the file is opened.
    std::error_code error;
    if (name.empty() || std::filesystem::exists(name, error) || name.front() == '/')
        return name;
    std::string folder;
    if (Resources::GetInstance().FindFile(name, folder, false) && !folder.empty()) {
        if (folder.back() != '/')
            folder += '/';
        return folder + name;
    }
    return name;
}

} // namespace

SampleWorker::SampleWorker()
    : mCoefficients(kWeightFloats, 0.0f), mBasisTable(kWeightFloats, 0.0f), mPoints(VoiceParams::kPointFloats, 0.0f)
{
    // Started in the body rather than in the initialiser list, because Run uses the state, the
    // wake and the buffers at once and they must all be constructed by then.
    mThread = std::thread([this] { Run(); });
}

SampleWorker::~SampleWorker()
{
    // The thread must be joined before the file is closed, as a running job may still be reading
    // from it.
    Stop();
    mSoundFile.CloseFile();
}

int32_t SampleWorker::Post()
{
    // The exchange publishes the job members written before it to the worker, and the wake follows
    // so that the woken thread finds the busy state. The returned previous state is idle when the
    // job was accepted.
    const int32_t previous = mState.exchange(kBusy);
    mWake.Wake();
    return previous;
}

// Waits for a running job to finish, since jobs are not interrupted. The state then stays stopped,
// so later requests are turned down. A second call, such as the destructor's after an explicit
// stop, finds the thread no longer joinable and just returns.
void SampleWorker::Stop()
{
    mState.exchange(kStopped);
    mWake.Wake();
    if (mThread.joinable())
        mThread.join();
}

size_t SampleWorker::CopyFileName(const char* name, size_t length)
{
    // At most kPathSize - 1 characters are kept, so the zeroed buffer always ends in a terminator.
    // A null name gives an empty one.
    const size_t n = name ? strnlen(name, std::min<size_t>(length, kPathSize - 1)) : 0;
    std::memset(mFileName, 0, kPathSize);
    if (n > 0)
        std::memcpy(mFileName, name, n);
    return n;
}

// Returns idle if the job was taken, otherwise the state that prevented it, with no member
// changed. The name is copied, so the caller's string need not outlive the call.
int32_t SampleWorker::Request(const char* name, size_t length, uint32_t voice, float bitDepth, float lpCutoff,
                              float hpCutoff, bool lpBypass, bool hpBypass, float targetRate, bool autoset,
                              bool reverse, bool invert, float gainDb, int resamplingOption, uint32_t job)
{
    const int32_t state = mState.load();
    if (state != kIdle)
        return state;
    const size_t n = CopyFileName(name, length);
    mVoiceIndex = voice;
    mBitDepth = bitDepth;
    mLpCutoff = lpCutoff;
    mHpCutoff = hpCutoff;
    mLpBypass = lpBypass;
    mHpBypass = hpBypass;
    mTargetRate = targetRate;
    mAutoset = autoset;
    mReverse = reverse;
    mInvert = invert;
    // The gain in decibels becomes a linear factor, and inversion is folded into its sign: -20 dB
    // inverted gives -0.1. The load then needs only one multiplication per sample.
    mGainFactor = std::pow(10.0f, gainDb * 0.05f) * (invert ? -1.0f : 1.0f);
    // Options 0 to 2 become the method numbers 1 to 3 that Resample switches on; values outside
    // are clamped first.
    mResampling = std::clamp(resamplingOption, 0, 2) + 1;
    mIsVC = IsVoiceFileName(mFileName, n);
    mJob = job;
    // Clears the taken marks so that the new job's results can be fetched again. It must come
    // before Post, after which the worker owns the data.
    mTaken = 0;
    return Post();
}

// Only the pointer to the voice is kept and the worker reads through it, so the voice must stay
// alive and unchanged until the job is done.
int32_t SampleWorker::RequestJob(uint32_t job, uint32_t voiceIndex, const VoiceParams* voice, float tempo,
                                 const char* name, size_t length, bool normalise, int64_t segments)
{
    const int32_t state = mState.load();
    if (state != kIdle)
        return state;
    CopyFileName(name, length);
    mJob = job;
    mVoiceIndex = voiceIndex;
    mVoice = voice;
    mTempo = tempo;
    mNormalise = normalise;
    // The bounds make the later conversion to an unsigned size valid and limit a cleared sample to
    // 10500 * 128 = 1344000 floats.
    mSegments = std::clamp<int64_t>(segments, 1, kMaxClearSegments);
    mTaken = 0;
    return Post();
}

// The task runs on the worker thread, so its context must stay valid until the state leaves busy.
// The voice pointer is reset so that none from an earlier job lingers.
int32_t SampleWorker::RequestTask(TaskFunction task, void* context)
{
    const int32_t state = mState.load();
    if (state != kIdle)
        return state;
    mJob = kJobTask;
    mVoiceIndex = kNumVoices;
    mVoice = nullptr;
    mTask = task;
    mTaskContext = context;
    mTaken = 0;
    return Post();
}

// Polls every 5 ms. A stopped worker also counts as not busy, so true doesn't mean that the job
// ran. A timeout of 0 still sleeps once if the worker is busy, and 10 sleeps up to three times (at
// 0, 5 and 10).
bool SampleWorker::WaitIdle(int timeoutMs) const
{
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        if (mState.load() != kBusy)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return mState.load() != kBusy;
}

// The analysis callback is handed the worker and can deliver its points here. The sizes are fixed
// by the worker: points must hold mPoints.size() floats and lastActivePoints kNumHarmonics.
void SampleWorker::StoreAnalysisPoints(const float* points, const float* lastActivePoints)
{
    if (!points || !lastActivePoints)
        return;
    std::copy(points, points + mPoints.size(), mPoints.begin());
    std::copy(lastActivePoints, lastActivePoints + kNumHarmonics, mLastActive);
    mHasPoints = true;
}

void SampleWorker::SetAnalysisFunction(AnalysisFunction function, void* context)
{
    mAnalysis = function;
    mAnalysisContext = context;
}

void SampleWorker::StoreComputedFrames(const float* frames, size_t count)
{
    if (!frames)
        count = 0;
    mOutput.assign(frames, frames + count);
}

// Swapping hands the result over without copying and leaves the caller's old storage with the
// worker, which reuses it in a later job. The bit, one per result, blocks a second take in the
// same job, which would otherwise give the caller that old storage back.
bool SampleWorker::Take(std::vector<float>& result, std::vector<float>& into, uint32_t bit)
{
    if (mState.load() == kBusy || (mTaken & bit) != 0)
        return false;
    result.swap(into);
    mTaken |= bit;
    return true;
}

bool SampleWorker::TakeLoadedSample(std::vector<float>& left, std::vector<float>& right)
{
    // One bit covers both channels, so left and right always come from the same job.
    if (mState.load() == kBusy || (mTaken & 1u) != 0)
        return false;
    mLeft.swap(left);
    mRight.swap(right);
    mTaken |= 1u;
    return true;
}

bool SampleWorker::TakeOutput(std::vector<float>& computed)
{
    return Take(mOutput, computed, 2u);
}

bool SampleWorker::TakeCoefficients(std::vector<float>& weights)
{
    return Take(mCoefficients, weights, 4u);
}

bool SampleWorker::TakeBasisTable(std::vector<float>& cycles)
{
    return Take(mBasisTable, cycles, 8u);
}

bool SampleWorker::IsVoiceFileName(const char* name, size_t length)
{
    const size_t n = name ? strnlen(name, length) : 0;
    // A bare ".vc" is not a voice file: at least one character must precede the extension, as in
    // "a.vc".
    if (n <= 3)
        return false;
    const char* end = name + n - 3;
    return end[0] == '.' && (end[1] == 'V' || end[1] == 'v') && (end[2] == 'C' || end[2] == 'c');
}

// ---------------------------------------------------------------------------
// The thread

void SampleWorker::Run()
{
    // A job wakes the worker at once; without one it looks at the reports
    // of the audio thread once a second.
    constexpr std::chrono::seconds kReportPeriod{1};
    for (;;) {
        const int32_t state = mState.load();
        if (state == kStopped) {
            // Reports that came in since the last look are written before the thread ends.
            WriteReports();
            return;
        }
        if (state == kBusy) {
            RunJob();
            int32_t expected = kBusy;
            // A stop that arrived during the job stays.
            mState.compare_exchange_strong(expected, kIdle);
            // Looks at the state again without waiting, so a stop or a request that arrived
            // meanwhile is handled at once.
            continue;
        }
        WriteReports();
        mWake.WaitFor(kReportPeriod);
    }
}

void SampleWorker::WriteReports()
{
    // Reading and zeroing in one step means that a note counted by the audio thread at the same
    // moment is either in this report or in the next, never lost.
    if (const uint32_t dropped = mDroppedNotes.exchange(0))
        NV_LOG("audio_engine", kLogWarning, dropped,
               " note(s) dropped: their voice's samples were not ready in time or too many notes waited for them");
    if (const uint32_t timeouts = mPreparationTimeouts.exchange(0))
        NV_LOG("audio_engine", kLogWarning, "offline render: the voices' samples were not ready after waiting; ",
               timeouts, " block(s) rendered without them");
}

void SampleWorker::RunJob()
{
    // An exception that left the thread function would end the process. A failed job is only
    // logged and the state returns to idle as after success, so idle alone doesn't tell whether
    // the results are complete.
    try {
        switch (mJob) {
        case kJobWavetable:
            LoadHarmonicTable();
            SynthesiseHarmonics(mBasisTable);
            break;
        case kJobCompute:
            RenderComputedSample();
            break;
        case kJobAnalyse:
            // Stays false unless the callback stores points, so points from an earlier analysis
            // are not mistaken for new ones.
            mHasPoints = false;
            if (mVoice) {
                mOutput.assign(mVoice->GetLeftSample().size(), 0.0f);
                // Each 128-sample segment has 32 harmonic weights: 1024 samples give 8 segments
                // and 256 weights. Both buffers start at zero, which is what remains if no
                // analysis function is set.
                mCoefficients.assign(Segments(mOutput.size()) * 32, 0.0f);
                if (mAnalysis)
                    mAnalysis(mAnalysisContext, *this, *mVoice, mTempo);
            }
            break;
        case kJobClear:
        case kJobScale:
            ClearSegments();
            break;
        case kJobTimeSynthesis:
            if (mVoice)
                SynthesiseHarmonics(mVoice->GetHarmonicCycles());
            break;
        case kJobTask:
            if (mTask)
                mTask(mTaskContext);
            break;
        default:
            // Any job number without a case of its own is a sample load, which is how the jobs
            // posted by Request get here.
            LoadSample();
            break;
        }
    } catch (const std::exception& e) {
        NV_LOG("audio_engine", kLogError, "Sample job ", mJob, " failed: ", e.what());
    } catch (...) {
        NV_LOG("audio_engine", kLogError, "Sample job ", mJob, " failed");
    }
}

// ---------------------------------------------------------------------------
// Sample loads

void SampleWorker::LoadSample()
{
    mLibraryMissing = false;
    if (mIsVC) {
        mStereo = false;
        mLeft.assign(kSampleFloats, 0.0f);
        mRight.assign(kSampleFloats, 0.0f);
        // The voice file's harmonic table enters the voice with the rest of
        // the image when the job completes.
        mCoefficients.clear();
        VoiceFile::ReadImage(mFileName, mVoiceImage);
        VoiceFile::SampleFromImage(mVoiceImage, mFileName, std::span(mLeft));
        mOutput.assign(mLeft.size(), 0.0f);
        mRate = kVoiceFileRate;
        // A voice file's sample is used as stored: filter, bit depth, resampling, reverse and gain
        // below are not applied to it.
        return;
    }

    // Empties the image so that nothing of a previously loaded voice file accompanies this sample.
    mVoiceImage.Clear();
    mLeft.clear();
    mRight.clear();
    mOutput.clear();
    mCoefficients.clear();
    mStereo = false;
    bool read = false;
    std::string name = mFileName;
    std::error_code error;
    // Names from presets may carry "\\" separators.
    if (!name.empty() && !std::filesystem::exists(name, error))
        name = ResolveResourceName(Platform::ToNativeSeparators(name));
    if (!name.empty()) {
        if (mSoundFile.OpenForRead(name) && mSoundFile.IsOpen() && mSoundFile.GetInfo().channels <= 2 &&
            mSoundFile.GetInfo().samplerate > 0) {
            // Below the base rate a sample is converted up to it: a rate so low
            // that the converted sample would pass the length limit of sound
            // files is refused rather than converted, and so is a rate below any
            // audio rate (a few hundred bytes at 1 Hz would become tens of
            // millions of frames and minutes of conversion).
            const SF_INFO& info = mSoundFile.GetInfo();
            if (info.samplerate < kMinRate)
                NV_LOG("audio_engine", kLogError, "Sample ", name, " refused: its rate of ", info.samplerate,
                       " Hz is below ", kMinRate, " Hz");
            else if (info.samplerate < kBaseRate &&
                     static_cast<double>(info.frames) * kBaseRate / info.samplerate > SoundFile::kMaxFrames)
                NV_LOG("audio_engine", kLogError, "Sample ", name, " refused: ", info.frames, " frames at ",
                       info.samplerate, " Hz are too long at ", kBaseRate, " Hz");
            else
                read = mSoundFile.ReadFramesStereo(mLeft, mRight, mStereo);
        }
        mLibraryMissing = !mSoundFile.HasLibrary();
    }
    // A failed load still delivers a full-length silent sample at the requested rate, so whoever
    // takes the result needs no special case.
    if (!read) {
        mStereo = false;
        mLeft.assign(kSampleFloats, 0.0f);
        mRight.assign(kSampleFloats, 0.0f);
        mRate = mTargetRate;
        return;
    }
    if (ComputedSampleCache::IsInCache(name))
        ComputedSampleCache::Touch(name);
    mRate = static_cast<float>(mSoundFile.GetInfo().samplerate);
    // 300 samples become 3 segments, 384 samples, with zeros at the end.
    const size_t padded = kSegment * Segments(mLeft.size());
    mLeft.resize(padded, 0.0f);
    mRight.resize(padded, 0.0f);

    if (mRate < kBaseRate) {
        Resample(mLeft, mRate, kBaseRate, kBandLimited);
        if (mStereo)
            Resample(mRight, mRate, kBaseRate, kBandLimited);
        // In mono only the left channel was converted, so the right one just takes over its new
        // length.
        mRight.resize(mLeft.size(), 0.0f);
        mRate = kBaseRate;
    }
    if (mAutoset) {
        float f = DetectPitch(mLeft, mRate);
        if (f > 0.0f) {
            // At 128 times the pitch, one period fills exactly one segment. Halving or doubling
            // keeps the rate in range while a power of two still links period and segment: 440 Hz
            // gives 56320, above the base rate, so 28160 is used and a period spans 64 samples. If
            // no pitch was found, the requested target rate stays.
            f *= 128.0f;
            while (f > kBaseRate)
                f *= 0.5f;
            while (f < 2100.0f)
                f *= 2.0f;
            mTargetRate = f;
        }
    }
    // The filter is prepared with mRate, so it has to run before the conversion to the target rate
    // changes that.
    ApplyADFilter(mLeft);
    if (mStereo)
        ApplyADFilter(mRight);
    if (mBitDepth > 0.0f) {
        ReduceBitDepth(mLeft, mBitDepth);
        if (mStereo)
            ReduceBitDepth(mRight, mBitDepth);
    }
    if (mRate != mTargetRate && mTargetRate > 0.0f) {
        Resample(mLeft, mRate, mTargetRate, mResampling);
        if (mStereo)
            Resample(mRight, mRate, mTargetRate, mResampling);
        // The sample is now at the target rate, which the views show.
        mRate = mTargetRate;
    }
    if (mReverse) {
        std::reverse(mLeft.begin(), mLeft.end());
        if (mStereo)
            std::reverse(mRight.begin(), mRight.end());
    }
    // Gain comes last, so it scales the finished levels and doesn't shift where the bit reduction
    // places its steps.
    for (float& x : mLeft)
        x *= mGainFactor;
    if (mStereo)
        for (float& x : mRight)
            x *= mGainFactor;
    PadToSegments();
}

// The filter tails may have given the two channels different lengths. The left one decides: the
// right is cut or zero-filled to match it, and in mono it becomes silence of that length.
void SampleWorker::PadToSegments()
{
    const size_t padded = kSegment * Segments(mLeft.size());
    mLeft.resize(padded, 0.0f);
    if (!mStereo)
        mRight.assign(padded, 0.0f);
    else
        mRight.resize(padded, 0.0f);
}

// Finds the period as the lag at which the signal differs least from a shifted copy of itself, and
// returns the pitch in Hz, or -1 if there is none. The window grows from pass to pass, as longer
// windows allow longer lags and so lower pitches. The cost of a pass grows with the square of the
// window.
float SampleWorker::DetectPitch(const std::vector<float>& x, float rate)
{
    const size_t n = x.size();
    size_t w = std::min<size_t>(n, 1000);
    float threshold = 0.15f;
    float f = -1.0f;
    std::vector<float> d;
    for (;;) {
        const size_t h = w / 2;
        d.assign(h, 0.0f);
        for (size_t tau = 0; tau < h; ++tau) {
            float sum = 0.0f;
            // Both j and tau stay below half the window, so j + tau never leaves the window, which
            // is itself never longer than the sample.
            for (size_t j = 0; j < h; ++j) {
                const float diff = 32767.0f * x[j] - 32767.0f * x[j + tau];
                sum += diff * diff;
            }
            d[tau] = sum;
        }
        if (h > 0)
            d[0] = 1.0f;
        float running = 0.0f;
        for (size_t tau = 1; tau < h; ++tau) {
            running += d[tau];
            // Divides each difference by the mean of those up to its lag, which makes the
            // threshold independent of loudness. Lag 1 always comes out as 1 or, in silence, as
            // 0/0. That NaN fails the threshold comparison, so silence yields no pitch.
            d[tau] = d[tau] * static_cast<float>(tau) / running;
        }
        f = -1.0f;
        size_t tau = 2;
        for (; tau < h; ++tau)
            if (d[tau] < threshold)
                break;
        if (tau < h) {
            // The first lag under the threshold is usually on the slope, so follow it down to the
            // bottom of the dip.
            while (tau + 1 < h && d[tau + 1] < d[tau])
                ++tau;
            float refined;
            if (tau > 0 && tau < h - 1) {
                // The minimum of a parabola through the three neighbouring points gives a
                // fractional period. With 0.3, 0.1 and 0.2 around lag 100 the offset is -0.1 /
                // -0.6, about 0.167, so at 44100 Hz the pitch is about 440.3 Hz instead of 441.
                const float denominator = 2.0f * (2.0f * d[tau] - d[tau + 1] - d[tau - 1]);
                refined = denominator != 0.0f ? static_cast<float>(tau) + (d[tau + 1] - d[tau - 1]) / denominator
                                              : static_cast<float>(tau);
            } else if (tau == 0) {
                refined = d[1] < d[0] ? 1.0f : 0.0f;
            } else {
                refined = d[tau - 1] < d[tau] ? static_cast<float>(tau - 1) : static_cast<float>(tau);
            }
            // The period is counted in samples of the sample's own rate.
            if (refined > 0.0f)
                f = rate / refined;
        }
        if (w < n)
            w = std::min(n, w + 1000);
        // Once the window is long or covers the whole sample, the threshold is relaxed as well,
        // which also guarantees that the search ends. A pitch below 110 Hz doesn't end it: a
        // further pass starts afresh, and the last pass decides the result.
        if (w > 15000 || w >= n) {
            w = std::min(n, w + 4000);
            threshold += 0.05f;
        }
        if (w > 30000 || threshold > 0.3f || f >= 110.0f)
            break;
    }
    return f;
}

void SampleWorker::ReduceBitDepth(std::vector<float>& x, float bits)
{
    // The range -1 to 1 is divided into 2^bits steps and a sample moves to the middle of its step.
    // With 3 bits, 0.3 gives trunc(1.2) = 1 and so 2/8 + 1/8 = 0.375. Since no step lies at zero,
    // near-silent samples are set to 0 beforehand, or silence would become an offset of half a
    // step.
    const float a = std::exp2(bits);
    const float limit = 1.0f / 65536.0f;
    for (float& s : x) {
        if (s > -limit && s < limit) {
            s = 0.0f;
            continue;
        }
        const float q = std::trunc(s * a * 0.5f);
        s = s > 0.0f ? q * 2.0f / a + 1.0f / a : q * 2.0f / a - 1.0f / a;
        s = std::clamp(s, -1.0f, 1.0f);
    }
}

void SampleWorker::Resample(std::vector<float>& x, float from, float to, int method)
{
    const size_t n = x.size();
    if (n == 0 || !(from > 0.0f) || !(to > 0.0f))
        return;
    // Rounded to the nearest whole sample: 384 samples from 44100 to 28160 Hz give 245.2, so 245.
    // A very short input can round to 0, which leaves the sample empty.
    const size_t m = static_cast<size_t>(static_cast<double>(to) / from * static_cast<double>(n) + 0.5);
    std::vector<float> out(m, 0.0f);
    if (m > 0) {
        switch (method) {
        case kNearest: {
            const float a = static_cast<float>(n) / static_cast<float>(m);
            out[0] = x[0];
            // Takes the stored sample at or before the position. Going from 4 to 8 samples, output
            // 3 lies at 1.5 and reads x[1]. The limit to n - 1 catches rounding of the float
            // product.
            for (size_t i = 1; i < m; ++i)
                out[i] = x[std::min(n - 1, static_cast<size_t>(static_cast<float>(i) * a))];
            break;
        }
        case kLinear: {
            const double a = static_cast<double>(n) / static_cast<double>(m);
            out[0] = x[0];
            for (size_t i = 1; i < m; ++i) {
                const double p = static_cast<double>(i) * a;
                const size_t j = static_cast<size_t>(p);
                out[i] =
                    j < n - 1 ? x[j] + (x[j + 1] - x[j]) * static_cast<float>(p - static_cast<double>(j)) : x[n - 1];
            }
            break;
        }
        case kHighest:
            Resampler::Convert(x.data(), n, from, to, out.data(), m, Resampler::Quality::kHighest);
            break;
        default:
            Resampler::Convert(x.data(), n, from, to, out.data(), m, Resampler::Quality::kHigh);
            break;
        }
    }
    x.swap(out);
}

void SampleWorker::ApplyADFilter(std::vector<float>& channel) const
{
    const size_t n = channel.size();
    if (n == 0)
        return;
    // A new filter for every call, so the left channel's state doesn't carry over into the right.
    dsp::PalmyreHalvexADFilter filter;
    filter.Prepare(mRate, static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX)));
    filter.Reset();
    filter.SetParameter(dsp::PalmyreHalvexADFilter::kLpCutoff, mLpCutoff);
    filter.SetParameter(dsp::PalmyreHalvexADFilter::kHpCutoff, mHpCutoff);
    filter.SetParameter(dsp::PalmyreHalvexADFilter::kLpBypass, mLpBypass ? 1.0f : 0.0f);
    filter.SetParameter(dsp::PalmyreHalvexADFilter::kHpBypass, mHpBypass ? 1.0f : 0.0f);

    std::vector<float> output(n, 0.0f);
    // Both runs go through the same filter object. Its state carries over from the first to the
    // second, which is why feeding zeros afterwards produces the tail.
    auto run = [&filter](const float* in, float* out, size_t frames) {
        const float* inputs[1] = {in};
        float* outputs[1] = {out};
        dsp::BlockContext block;
        block.inputs = inputs;
        block.numInputs = 1;
        block.outputs = outputs;
        block.numOutputs = 1;
        block.frames = static_cast<uint32_t>(frames);
        block.tempo = 120.0f;
        block.playing = true;
        block.position = 0.0f;
        filter.Process(block);
    };
    run(channel.data(), output.data(), n);
    const bool active = !mLpBypass || !mHpBypass;
    if (active && std::fabs(output.back()) > 1e-3f) {
        // The filter rings on past the end: keep its tail until it falls quiet.
        const std::vector<float> zeros(n, 0.0f);
        output.resize(2 * n, 0.0f);
        run(zeros.data(), output.data() + n, n);
        // The tail is at most as long as the sample and is trimmed from its end, but never into
        // the sample itself: if 1000 samples ring audibly for 200 more, 1200 remain.
        size_t end = 2 * n;
        while (end > n && std::fabs(output[end - 1]) <= 1e-3f)
            --end;
        output.resize(end);
    }
    channel.swap(output);
}

// ---------------------------------------------------------------------------
// Harmonic synthesis and the clearing jobs

void SampleWorker::LoadHarmonicTable()
{
    if (mFileName[0] == '\0') {
        // An empty table is the sign for SynthesiseHarmonics to use the built-in sines.
        mBasisTable.clear();
        return;
    }
    const std::string name = ResolveResourceName(mFileName);
    std::error_code error;
    if (name == HarmonicCycles::kSineFile && !std::filesystem::exists(name, error)) {
        // The engine's own name for the sine cycles: the built-in table.
        mBasisTable.clear();
        return;
    }
    mBasisTable.assign(kWeightFloats, 0.0f);
    if (mSoundFile.OpenForRead(name) && mSoundFile.IsOpen() && mSoundFile.GetInfo().channels <= 2)
        mSoundFile.ReadFramesMono(mBasisTable);
    mLibraryMissing = !mSoundFile.HasLibrary();
    // A basis that could not be read would leave the synthesis silent: the
    // built-in sines stand in for it.
    if (!HarmonicCycles::IsUsable(mBasisTable)) {
        NV_LOG("audio_engine", kLogWarning, "harmonic cycles \"", mFileName,
               "\" unreadable; the built-in sines are used");
        mBasisTable.assign(HarmonicCycles::BuiltIn().begin(), HarmonicCycles::BuiltIn().end());
    }
}

// The basis holds 32 cycles of 128 samples one after another, and each segment of the output is
// their sum with that segment's 32 weights. Output sample 300 is sample 44 of segment 2, so its
// harmonic at k = 1 reads basis[172] and weights[65].
void SampleWorker::SynthesiseHarmonics(const std::vector<float>& basisIn)
{
    if (!mVoice)
        return;
    // No basis: the built-in sines.
    const float* basis = basisIn.empty() ? HarmonicCycles::BuiltIn().data() : basisIn.data();
    const size_t basisCount = basisIn.empty() ? HarmonicCycles::kTableFloats : basisIn.size();
    const std::vector<float>& weights = mVoice->GetHarmonicWeights();
    const size_t length = mVoice->GetComputedSample().size();
    // With every weight 0 and a finite basis the sum is 0 (and so is each
    // normalised segment): at the default length that is the silence a voice
    // reads from empty storage, so no storage is handed over for it.
    if (length == kSampleFloats && std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0.0f; }) &&
        std::all_of(basis, basis + basisCount, [](float b) { return std::isfinite(b); })) {
        // Swapping with a temporary frees the memory; clear() would keep the capacity.
        std::vector<float>().swap(mOutput);
        return;
    }
    mOutput.assign(length, 0.0f);
    const size_t segments = Segments(length);
    for (size_t s = 0; s < segments; ++s) {
        for (size_t j = 0; j < kSegment && kSegment * s + j < length; ++j) {
            float sum = 0.0f;
            for (size_t k = 0; k < 32; ++k) {
                const size_t b = j + kSegment * k;
                const size_t w = 32 * s + k;
                // A basis or weight list shorter than expected counts as zero where it ends.
                if (b < basisCount && w < weights.size())
                    sum += basis[b] * weights[w];
            }
            mOutput[kSegment * s + j] = sum;
        }
        if (mNormalise) {
            const size_t begin = kSegment * s;
            const size_t end = std::min(length, begin + kSegment);
            // For a length of 0, Segments still reports one segment. Its range is empty, and
            // minmax_element would then have no element to point to.
            if (begin >= end)
                continue;
            const auto [lo, hi] = std::minmax_element(mOutput.begin() + begin, mOutput.begin() + end);
            // Copied because lo and hi point into the segment that the loop below overwrites.
            const float low = *lo;
            const float high = *hi;
            for (size_t i = begin; i < end; ++i)
                mOutput[i] = high > low ? 2.0f * (mOutput[i] - low) / (high - low) - 1.0f : 0.0f;
        }
    }
}

void SampleWorker::ClearSegments()
{
    // Cleared to the default length, the computed sample is the silence a
    // voice reads from empty storage: no storage is handed over for it.
    if (static_cast<size_t>(mSegments) * kSegment == kSampleFloats)
        std::vector<float>().swap(mOutput);
    else
        mOutput.assign(static_cast<size_t>(mSegments) * kSegment, 0.0f);
    mCoefficients.assign(static_cast<size_t>(mSegments) * 32, 0.0f);
}

// ---------------------------------------------------------------------------
// Computed-sample render

void SampleWorker::RenderComputedSample()
{
    // An empty path means that this job saved no file. The zeros also terminate the name that
    // memcpy later puts here without its terminator.
    std::memset(mComputedPath, 0, kPathSize);
    if (!mVoice)
        return;
    VoiceParams& voice = const_cast<VoiceParams&>(*mVoice); // read only: the player takes its settings
    const float outputRate =
        voice.GetNumParameters() >= 3 ? voice.GetParameterValue(VoiceSlot::kTimeSynthesisFs) : -1.0f;
    mRate = outputRate;
    SamplePlayer player;
    player.Prepare(outputRate > 0.0f ? outputRate : kBaseRate, kEngineBlock);
    player.Reset();
    player.MarkAllChanged();
    voice.ApplyToSamplePlayer(player, static_cast<uint8_t>(voice.GetStep(VoiceSlot::kRootNote)), false);
    // These settings must follow ApplyToSamplePlayer, which would overwrite them. They neutralise
    // the voice's tuning and bend and make the player run through the whole sample once without
    // its loop.
    SetPlain(player, SamplePlayer::kOctave, 0.0f);
    SetPlain(player, SamplePlayer::kSemitone, 0.0f);
    SetPlain(player, SamplePlayer::kFine, 0.0f);
    SetPlain(player, SamplePlayer::kTuning, 0.0f);
    SetPlain(player, SamplePlayer::kPitchBend, 0.0f);
    player.SetParameter(SamplePlayer::kBitDepth, 1.0f);
    player.SetParameter(SamplePlayer::kLoopSpeed, 0.375f);
    player.SetParameter(SamplePlayer::kSampleStart, 0.0f);
    player.SetParameter(SamplePlayer::kSampleLengthTrim, 0.0f);
    player.SetParameter(SamplePlayer::kSampleLength, 1.0f);
    player.SetParameter(SamplePlayer::kLoopActive, 0.0f);

    // The player reads the sample at its own rate and writes at the output
    // rate, so the render is as long as the sample lasts at the output rate.
    const size_t sourceLength = player.GetSpanLength();
    const float sourceRate = player.GetValue(SamplePlayer::kFs);
    const double ratio = outputRate > 0.0f && sourceRate > 0.0f ? static_cast<double>(outputRate) / sourceRate : 1.0;
    // For example, 2048 samples at 22050 Hz rendered at 44100 Hz with a pitch ratio of 1 take 4096
    // frames; a ratio of 2 would halve that.
    const double length = std::ceil(static_cast<double>(sourceLength) * ratio / player.GetPitchRatio());
    const size_t frames = static_cast<size_t>(std::clamp(length, 0.0, static_cast<double>(SoundFile::kMaxFrames)));
    mOutput.assign(frames, 0.0f);
    if (frames > 0) {
        float* outputs[1] = {mOutput.data()};
        dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 1;
        block.frames = static_cast<uint32_t>(frames);
        block.tempo = 1.0f;
        block.playing = true;
        block.position = 0.0f;
        player.Process(block);
    }
    // The render is also delivered as a loaded sample with two equal channels. This happens before
    // saving, so a failure to write the file doesn't cost the result.
    mLeft = mOutput;
    mRight = mOutput;

    const std::string path = ComputedSampleCache::MakePath();
    if (path.empty()) {
        NV_LOG("common", kLogError,
               "The folder for computed samples cannot be created: ", ComputedSampleCache::Folder());
        return;
    }
    if (path.size() > kPathSize - 1) {
        NV_LOG("common", kLogError, "Path for computed sample is too long. It cannot be saved to a file.");
        return;
    }
    if (mSoundFile.WriteComputedSample(path, mOutput, static_cast<int>(outputRate))) {
        std::memcpy(mComputedPath, path.c_str(), path.size());
        ComputedSampleCache::Prune(ComputedSampleCache::Folder(), ComputedSampleCache::kLimitBytes);
    }
    mLibraryMissing = !mSoundFile.HasLibrary();
}

} // namespace Norvane::PalmyreEngine

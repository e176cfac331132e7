// What the engine reports to the host and its screen: the two output lists,
// the voice and editor publications, the view records and the tooltips.
#include "Palmyre.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Norvane::PalmyreEngine {

namespace {

constexpr float kSegmentScale = 0.000095238094f; // 1 / 10500

// b = n rounded down to a multiple of 128.
size_t WholeSegments(size_t n)
{
    return n - n % 128;
}

// Maps a position of 0 to 1 onto a sample index. With 1280 samples, 0.5 gives 1279 * 0.5 = 639 and
// 1 gives the last sample, 1279. Under 128 samples there is no whole segment, the product is not
// positive and the result is 0.
size_t StartPosition(float x, size_t n)
{
    const double p = (static_cast<double>(WholeSegments(n)) - 1.0) * x;
    return p > 0.0 ? static_cast<size_t>(p) : 0;
}

// A loop starts on a segment boundary: with 1280 samples, 0.5 gives 639, rounded down to 512.
// Position 1 gives 1152, which leaves one whole segment to loop.
size_t LoopStartPosition(float x, size_t n)
{
    const size_t p = StartPosition(x, n);
    return p - p % 128;
}

// Maps 0 to 1 onto one segment up to the whole sample. With 1280 samples, 0 gives 128, 1 gives
// 1280, and 0.5 gives 704, cut to 640, which is 5 segments.
size_t LengthPosition(float x, size_t n)
{
    const double p = std::round((static_cast<double>(WholeSegments(n)) - 128.0) * x + 128.0);
    const size_t whole = p > 0.0 ? static_cast<size_t>(p) : 0;
    return whole - whole % 128;
}

} // namespace

// ---------------------------------------------------------------------------
// Output lists

bool Palmyre::PushOutputParameter(uint32_t id, float value)
{
    if (mPresetLoading || !mReady || mOutParamCount >= kMaxOutputParameters)
        return false;
    mOutParams[mOutParamCount++] = {id, 0, value};
    return true;
}

// Keeps the address, not a copy: the memory has to stay valid until the entry has been read.
// Readiness is left to the callers; only the list's size is checked here.
bool Palmyre::AppendData(uint32_t id, uint64_t size, const void* address)
{
    if (mOutDataCount >= kMaxOutputData)
        return false;
    mOutData[mOutDataCount++] = {id, 0, size, static_cast<const uint8_t*>(address)};
    return true;
}

// Unlike parameters, data can be queued while a preset is loading.
bool Palmyre::PushOutputData(uint32_t id, uint64_t size, const void* address)
{
    if (!mReady)
        return false;
    return AppendData(id, size, address);
}

// Holds at most one entry per id as long as the id is queued only through here: a second call
// redirects the waiting entry to the new address and size. Repeated edits between two reads
// therefore do not fill the list, and an update still succeeds when the list is full.
bool Palmyre::PutOutputData(uint32_t id, uint32_t floats, const float* address)
{
    if (mPresetLoading || !mReady)
        return false;
    const uint64_t size = uint64_t{floats} * sizeof(float);
    for (uint64_t i = 0; i < mOutDataCount; ++i) {
        if (mOutData[i].mId == id) {
            mOutData[i].mSize = size;
            mOutData[i].mData = reinterpret_cast<const uint8_t*>(address);
            return true;
        }
    }
    return AppendData(id, size, address);
}

// Sends a voice's parameters and its two mixer levels. Returns false if any of them did not fit.
bool Palmyre::PublishVoiceParameters(uint32_t k)
{
    VoiceParams& vp = mVoiceParams[k];
    bool all = true;
    for (uint32_t i = 0; i <= VoiceSlot::kFunctionPoly + 5; ++i) {
        float value = vp.GetParameter(i);
        // The host sees the speed reversed: a stored 0.2 is sent as 0.8.
        if (i == VoiceSlot::kSpeed)
            value = 1.0f - value;
        // The push stands before the && so that it still runs after an earlier one has failed.
        all = PushOutputParameter(VoiceParamId(k, i), value) && all;
    }
    const uint32_t auxId = Id::kMixer + Id::kMixerChannels * MainMixer::kAuxLevel + k;
    const uint32_t mainId = Id::kMixer + Id::kMixerChannels * MainMixer::kMainLevel + k;
    all = PushOutputParameter(auxId, GetParameter(auxId)) && all;
    all = PushOutputParameter(mainId, mMainMixer.GetParameter(MainMixer::SlotIndex(MainMixer::kMainLevel, k))) && all;
    return all;
}

// Sends the editor what it shows for the edited voice and harmonic. The segment count goes out
// twice, once under the common id and once under the voice's own.
void Palmyre::PublishAddSynthState()
{
    if (IsGated())
        return;
    VoiceParams& vp = mVoiceParams[mEditVoice];
    PushOutputParameter(Id::kAddSynthLastActivePoint, vp.GetParameter(VoiceSlot::kLastActivePoint + mEditHarmonic));
    // Scaled so that 10500 segments become 1; 2100 segments are sent as 0.2.
    const float segments = static_cast<float>(vp.SegmentCount()) * kSegmentScale;
    PushOutputParameter(Id::kMaxAddSynthSegments, segments);
    PushOutputParameter(Id::kAddSynthNbSegments + mEditVoice, segments);
    PushOutputData(Id::kAddSynthPointsBuffer, kHarmonicBufferFloats * sizeof(float), vp.GetPoints(mEditHarmonic));
    PushOutputParameter(VoiceParamId(mEditVoice, VoiceSlot::kTimeSynthesisFs),
                        vp.GetParameter(VoiceSlot::kTimeSynthesisFs));
}

void Palmyre::QueueSegmentCount(uint32_t k)
{
    PushOutputParameter(Id::kAddSynthNbSegments + k,
                        static_cast<float>(mVoiceParams[k].SegmentCount()) * kSegmentScale);
}

void Palmyre::QueueHarmonicBuffer(uint32_t voice, uint32_t harmonic)
{
    // Each voice and harmonic pair has its own id, so a newer buffer replaces only its own entry.
    // This holds while harmonic is below kNumHarmonics; a larger one would run into the next
    // voice's ids.
    PutOutputData(kNumHarmonics * voice + harmonic, kHarmonicBufferFloats, mVoiceParams[voice].GetPoints(harmonic));
}

void Palmyre::PublishHarmonic(uint32_t voice, uint32_t harmonic)
{
    if (IsGated())
        return;
    QueueHarmonicBuffer(voice, harmonic);
    const uint32_t slot = VoiceSlot::kLastActivePoint + harmonic;
    PushOutputParameter(VoiceParamId(voice, slot), mVoiceParams[voice].GetParameter(slot));
}

void Palmyre::PublishEditProfile()
{
    const HarmonicProfiles::Profile& profile = mProfiles->VoiceProfile(mEditVoice);
    for (uint32_t h = 0; h < kNumHarmonics; ++h)
        PushOutputParameter(Id::kProfile + h, profile[h]);
}

// Shapes the voice's stored profile in place from the four evolution parameters. The update flag
// is raised only on request, and only after the profile has its new values.
void Palmyre::RebuildEvolutionProfile(uint32_t k, bool markForUpdate)
{
    if (IsGated() || k >= kNumInstrumentVoices)
        return;
    VoiceParams& vp = mVoiceParams[k];
    mProfiles->ShapeProfile(mProfiles->VoiceProfile(k), vp.GetParameter(VoiceSlot::kEvoCenter),
                            vp.GetParameter(VoiceSlot::kEvoBias), vp.GetParameter(VoiceSlot::kEvoSpread),
                            vp.GetParameter(VoiceSlot::kEvoFundBoost));
    if (markForUpdate)
        SetVoiceParameter(k, VoiceSlot::kHarmonicProfileUpdateNeeded, 1.0f);
}

// ---------------------------------------------------------------------------
// View records

void Palmyre::PublishSampleView(uint32_t v, uint8_t newContent, const float* samples, size_t count, float rate)
{
    if (v > kPreviewVoice)
        return;
    SampleView& view = mViews[v];
    view.ready.store(0, std::memory_order_release);
    view.newContent = newContent;
    view.reserved = 0;
    view.count = static_cast<int64_t>(count);
    view.samples = samples;
    view.lengthInSegments = static_cast<float>(count) / 128.0f;
    // A rate of -1 means unchanged: the view keeps the rate of its last publication.
    if (rate != -1.0f)
        view.rate = rate;
    // Stored last with release order: a reader that loads 1 with acquire order also sees the
    // fields written before it.
    view.ready.store(1, std::memory_order_release);
    // While gated the view is still brought up to date, but no notice is queued. The entry carries
    // the address of the view itself, which stays in mViews.
    if (!IsGated())
        AppendData(Id::kSampleUpdate, sizeof(SampleView*), &view);
}

void Palmyre::PublishVoiceSample(uint32_t v, uint8_t newContent, bool useComputed, float rate)
{
    const VoiceParams& vp = mVoiceParams[v];
    const std::vector<float>& samples = useComputed ? vp.GetComputedSample() : vp.GetLeftSample();
    PublishSampleView(v, newContent, samples.data(), samples.size(), rate);
}

void Palmyre::PublishTimeSynthesisView(uint32_t v)
{
    PublishVoiceSample(v, 1, true, -1.0f);
}

// Shows the edited voice's harmonic cycles. Length and rate are fixed values here and do not
// follow the number of samples.
void Palmyre::PublishHarmonicView()
{
    SampleView& view = mViews[kHarmonicSampleView];
    const std::vector<float>& cycles = mVoiceParams[mEditVoice].GetHarmonicCycles();
    view.ready.store(0, std::memory_order_release);
    view.newContent = 1;
    view.reserved = 0;
    view.count = static_cast<int64_t>(cycles.size());
    view.samples = cycles.data();
    view.lengthInSegments = 32.0f;
    view.rate = 14080.0f;
    view.ready.store(1, std::memory_order_release);
    if (!IsGated())
        AppendData(Id::kHarmonicSampleUpdate, sizeof(SampleView*), &view);
}

void Palmyre::PublishHarmonicOutput(size_t count, const float* samples)
{
    SampleView& view = mViews[kHarmonicOutputView];
    view.ready.store(0, std::memory_order_release);
    view.count = static_cast<int64_t>(count);
    view.samples = samples;
    view.newContent = 1;
    view.reserved = 0;
    view.rate = 14080.0f;
    view.lengthInSegments = 1.0f;
    view.ready.store(1, std::memory_order_release);
    if (!IsGated())
        AppendData(Id::kHarmonicOutputUpdate, sizeof(SampleView*), &view);
}

// Edit mode 1 shows the computed sample at its synthesis rate. Mode 2 shows the wave of the poly
// voice that the preview voice follows, and nothing while it follows none. Other modes publish
// nothing.
void Palmyre::PublishPreviewView()
{
    VoiceParams& vp = mVoiceParams[kPreviewVoice];
    const int mode = vp.GetStep(VoiceSlot::kEditMode);
    if (mode == 1) {
        PublishVoiceSample(kPreviewVoice, 1, true, vp.GetParameterValue(VoiceSlot::kTimeSynthesisFs));
    } else if (mode == 2) {
        const int64_t p = mVoices[kPreviewVoice].currentPolyVoice;
        if (p >= 0) {
            const HarmonicProfiles::Wave& wave = mProfiles->PolyWave(static_cast<uint32_t>(p));
            PublishSampleView(kPreviewVoice, 1, wave.data(), wave.size(), 14080.0f);
        }
    }
}

// Turns a voice's sample into silence without allocating or freeing here. It either runs at once
// or leaves a bit in mClearsAfterJob, from which RunClearsAfterJob calls it again.
void Palmyre::ClearVoiceSample(uint32_t v)
{
    if (v >= kNumInstrumentVoices)
        return;
    // The running job of the voice reads its sample buffers and their silent
    // length: the clear waits until the worker is idle.
    if (mJobPending && mWorker->GetVoiceIndex() == v && mWorker->IsBusy()) {
        mClearsAfterJob |= 1u << v;
        return;
    }
    // The clear happens now, so a request left from an earlier call is settled too.
    mClearsAfterJob &= ~(1u << v);
    VoiceParams& vp = mVoiceParams[v];
    std::vector<float>& left = vp.GetLeftSample();
    std::vector<float>& right = vp.GetRightSample();
    // A cleared sample is 128 zeros. Without storage the voice reads as that
    // silence at once; with storage, the storage is zeroed in place (a poly
    // voice may still read it) and handed to the worker to free once the
    // voice is silent, unless an earlier one still waits for that or a job
    // of the voice may be reading it.
    const bool jobReads = mJobPending && mWorker->GetVoiceIndex() == v;
    if (left.empty() && right.empty()) {
        vp.SetSilentLength(VoiceParams::kClearedFloats);
    } else {
        // Both channels must have at least 128 floats, as resizing a shorter one would grow it and
        // could allocate. Shorter buffers keep their length and are only zeroed.
        if (left.size() >= VoiceParams::kClearedFloats && right.size() >= VoiceParams::kClearedFloats) {
            left.resize(VoiceParams::kClearedFloats); // shrinking keeps the storage: nothing is allocated
            right.resize(VoiceParams::kClearedFloats);
        }
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        auto& released = mReleasedSamples[v];
        if (left.size() == VoiceParams::kClearedFloats && right.size() == VoiceParams::kClearedFloats &&
            released[0].empty() && released[1].empty() && !jobReads) {
            // Swapping exchanges the storage without moving it, so a poly voice reading the old
            // buffer still finds the zeros at the same address. The voice is left with the empty
            // vectors and reads as silence through its silent length.
            released[0].swap(left);
            released[1].swap(right);
            vp.SetSilentLength(VoiceParams::kClearedFloats);
        }
    }
    // Fetched again rather than taken from left, which may have been emptied by the swap.
    const std::vector<float>& shown = std::as_const(vp).GetLeftSample();
    PublishSampleView(v, 1, shown.data(), shown.size(), vp.GetParameterValue(VoiceSlot::kFs));
}

// Runs the postponed clears. If the worker is busy with a voice again, ClearVoiceSample sets its
// bit once more; each voice is visited once per call, so that request waits for the next one.
void Palmyre::RunClearsAfterJob()
{
    for (uint32_t v = 0; mClearsAfterJob != 0 && v < kNumInstrumentVoices; ++v)
        if (mClearsAfterJob & (1u << v))
            ClearVoiceSample(v);
}

// ---------------------------------------------------------------------------
// Tooltips

void Palmyre::WriteTooltipText(uint32_t id, char (&text)[kTooltipSize])
{
    // The whole buffer is zeroed first, so an id outside the voice parameters, or a slot without a
    // text below, gives an empty string.
    std::memset(text, 0, kTooltipSize);
    if (id < Id::kVoiceParams || id >= Id::kVoiceFx)
        return;
    // The ids lie voice after voice in blocks of equal size. The id at kVoiceParams plus two
    // blocks plus 7 gives voice 2 and slot 7, shown as track 3.
    const uint32_t k = (id - Id::kVoiceParams) / Id::kVoiceParamsPerVoice;
    const uint32_t i = (id - Id::kVoiceParams) % Id::kVoiceParamsPerVoice;
    VoiceParams& vp = mVoiceParams[k];
    const unsigned track = k + 1;
    const size_t n = vp.SampleInUse().size();
    auto plain = [&vp](uint32_t slot) { return vp.GetParameterValue(slot); };
    auto trim = [&vp](uint32_t slot) { return static_cast<unsigned>(vp.GetParameterValue(slot)); };
    // A position and its trim share one text, so moving either control shows both values.
    // Positions are worked out as sample indices and divided by 128: for 1280 samples, a start of
    // 0.5 is sample 639 and reads as 4 segments.
    switch (i) {
    case VoiceSlot::kStartTrim:
    case VoiceSlot::kStartSeg:
        std::snprintf(text, kTooltipSize, "Track %u Start Seg: %zu Segments, Trim: %u Samples@", track,
                      StartPosition(plain(VoiceSlot::kStartSeg), n) / 128, trim(VoiceSlot::kStartTrim));
        break;
    case VoiceSlot::kSampleLengthTrim:
    case VoiceSlot::kSampleLength:
        std::snprintf(text, kTooltipSize, "Track %u Sample Length: %zu Segments, Trim: %u Samples@", track,
                      LengthPosition(plain(VoiceSlot::kSampleLength), n) / 128, trim(VoiceSlot::kSampleLengthTrim));
        break;
    case VoiceSlot::kLoopStartTrim:
    case VoiceSlot::kLoopStart:
        std::snprintf(text, kTooltipSize, "Track %u Loop Start: %zu Segments, Trim: %u Samples@", track,
                      LoopStartPosition(plain(VoiceSlot::kLoopStart), n) / 128, trim(VoiceSlot::kLoopStartTrim));
        break;
    case VoiceSlot::kLoopLengthTrim:
    case VoiceSlot::kLoopLength:
        std::snprintf(text, kTooltipSize, "Track %u Loop Length: %zu Segments, Trim: %u Samples@", track,
                      LengthPosition(plain(VoiceSlot::kLoopLength), n) / 128, trim(VoiceSlot::kLoopLengthTrim));
        break;
    case VoiceSlot::kAttackTime:
        std::snprintf(text, kTooltipSize, "Track %u Attack: %.0f ms@", track, plain(i));
        break;
    case VoiceSlot::kDamping1:
    case VoiceSlot::kDamping2:
        std::snprintf(text, kTooltipSize, "Track %u Damping %i: %.0f ms@", track, i == VoiceSlot::kDamping1 ? 1 : 2,
                      plain(i));
        break;
    case VoiceSlot::kVibratoSpeed:
        std::snprintf(text, kTooltipSize, "Track %u Vibrato Speed: %.3f Hz@", track, plain(i));
        break;
    case VoiceSlot::kVibratoDelay:
        std::snprintf(text, kTooltipSize, "Track %u Vibrato Delay: %.3f s@", track, plain(i));
        break;
    case VoiceSlot::kVibratoAttack:
        std::snprintf(text, kTooltipSize, "Track %u Vibrato Attack: %.3f s@", track, plain(i));
        break;
    case VoiceSlot::kSpeed: {
        // The rate depends on the glissando and constant-time switches as well as on the speed.
        // The text shows its reciprocal, so a rate of 4 reads as 0.250 s.
        const float rate =
            PortamentoRate(vp.GetParameter(VoiceSlot::kGlissando) > 0.0f,
                           vp.GetParameter(VoiceSlot::kConstantTime) > 0.0f, vp.GetParameter(VoiceSlot::kSpeed));
        std::snprintf(text, kTooltipSize, "Track %u Portamento Time: %.3f s@", track, 1.0 / rate);
        break;
    }
    default:
        break;
    }
}

} // namespace Norvane::PalmyreEngine

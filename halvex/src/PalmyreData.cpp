// Data parameters of the engine: harmonic point buffers, sample and
// wavetable paths, the chain's pattern list and the pattern grids. Every
// copy is bounded by the size the caller gave.
#include "Palmyre.h"

#include <algorithm>
#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

// Size in bytes of one whole harmonic buffer. Points are exchanged as complete buffers, never in
// part.
constexpr uint32_t kPointBytes = kHarmonicBufferFloats * sizeof(float);

// The upper end is excluded: first + count already belongs to the next block.
bool InRange(uint32_t id, uint32_t first, uint32_t count)
{
    return id >= first && id < first + count;
}

} // namespace

// size is both input and output: it holds the bytes offered, and some refusals replace it with the
// size that would fit. Null data is accepted only together with a size of 0, which clears a path.
bool Palmyre::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (!size)
        return false;
    if (*size > 0 && !data)
        return false;
    if (id < Id::kTimeSynthOut) {
        if (*size < kPointBytes) {
            *size = kPointBytes;
            return false;
        }
        // Identifiers run through the harmonics of one voice before the next voice begins. Bytes
        // beyond the buffer size are ignored.
        std::memcpy(mVoiceParams[id / kNumHarmonics].GetPoints(id % kNumHarmonics), data, kPointBytes);
        return true;
    }
    if (InRange(id, Id::kAudioSamplePath, kNumVoices))
        return SetAudioSamplePath(id - Id::kAudioSamplePath, data, size);
    if (InRange(id, Id::kWavetableVoicePath, kNumVoices))
        return SetWavetableVoicePath(id - Id::kWavetableVoicePath, data, size);
    if (id == Id::kChainState)
        return mChain.SetStateData(data, *size);
    switch (id) {
    // Reported as handled, but nothing is stored.
    case Id::kChainCurrentStepData:
    case Id::kChainPositionInStepData:
    case Id::kAddSynthPointsBuffer:
    case Id::kSampleUpdate:
    case Id::kHarmonicSampleUpdate:
    case Id::kHarmonicOutputUpdate:
        return true;
    default:
        break;
    }
    if (InRange(id, Id::kPatterns, kNumPatterns * Id::kPatternParams))
        return SetPatternData(id, data, size);
    return false;
}

// Stores the path and leaves the loading to the pending work. Setting the path already held
// changes nothing, so the sample is not loaded again.
bool Palmyre::SetAudioSamplePath(uint32_t k, const void* data, uint32_t* size)
{
    const uint32_t n = *size;
    if (n > kPathSize) {
        *size = kPathSize;
        return false;
    }
    VoiceChannel& voice = mVoices[k];
    if (n == 0) {
        std::memset(voice.audioSamplePath, 0, kPathSize);
        return true;
    }
    const char* text = static_cast<const char*>(data);
    if (std::strncmp(voice.audioSamplePath, text, n) != 0) {
        std::memset(voice.audioSamplePath, 0, kPathSize);
        // The copy stops one byte before the end of the zeroed buffer, so the stored path is
        // terminated even when the caller's text is not.
        std::memcpy(voice.audioSamplePath, text, strnlen(text, std::min<size_t>(n, kPathSize - 1)));
        if (voice.audioSamplePath[0] != '\0') {
            // A full load replaces a queued reload, which would refer to the old path.
            mPendingWork[k] |= Work::kLoadSample;
            mPendingWork[k] &= ~Work::kReloadSample;
        } else {
            ClearVoiceSample(k);
        }
        ReleaseVoice(k, kReleaseStop);
    }
    return true;
}

// Works like the sample path, except that an empty one also drops the harmonic cycles at once. A
// new path releases the voice before the work is queued.
bool Palmyre::SetWavetableVoicePath(uint32_t k, const void* data, uint32_t* size)
{
    const uint32_t n = *size;
    VoiceChannel& voice = mVoices[k];
    if (n > kPathSize) {
        *size = kPathSize;
        return false;
    }
    if (n == 0) {
        *size = kPathSize;
        mVoiceParams[k].GetHarmonicCycles().clear();
        std::memset(voice.wavetableVoicePath, 0, kPathSize);
        return true;
    }
    const char* text = static_cast<const char*>(data);
    if (std::strncmp(voice.wavetableVoicePath, text, n) != 0) {
        std::memset(voice.wavetableVoicePath, 0, kPathSize);
        std::memcpy(voice.wavetableVoicePath, text, strnlen(text, std::min<size_t>(n, kPathSize - 1)));
        ReleaseVoice(k, kReleaseShort);
        mPendingWork[k] |= Work::kWavetable;
    }
    return true;
}

bool Palmyre::SetPatternData(uint32_t id, const void* data, uint32_t* size)
{
    PalmyreSequencer& pattern = mChain.GetSequencer((id - Id::kPatterns) / Id::kPatternParams);
    const uint32_t n = *size;
    switch ((id - Id::kPatterns) % Id::kPatternParams) {
    case PalmyreSequencer::kMatrixState:
        return pattern.SetMatrixData(data, n);
    case PalmyreSequencer::kTrackLength:
        return pattern.SetTrackLengthData(data, n);
    case PalmyreSequencer::kTrackSwing: {
        // Only the whole table of ten floats is taken; anything else would be
        // reported as taken while the pattern kept its old swing.
        if (n != PalmyreSequencer::kTrackBytes || !data)
            return false;
        // The caller's table is const, so the swing is halved in a local copy: 0.8 is handed to
        // the pattern as 0.4.
        float swing[PalmyreSequencer::kTracks];
        std::memcpy(swing, data, sizeof(swing));
        for (float& s : swing)
            s *= 0.5f;
        return pattern.SetSwingData(swing, n);
    }
    case PalmyreSequencer::kMatrixPitchState:
        return pattern.SetPitchData(data, n);
    case PalmyreSequencer::kMatrixVelocityState:
        return pattern.SetVelocityData(data, n);
    default:
        return false;
    }
}

// Copies a block out and sets size to the bytes concerned. For points and chain state, a call
// without a buffer returns false but delivers the size, so a caller can ask first and fetch
// afterwards.
bool Palmyre::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    if (id < Id::kTimeSynthOut) {
        if (!buffer || *size < kPointBytes) {
            *size = kPointBytes;
            return false;
        }
        std::memcpy(buffer, mVoiceParams[id / kNumHarmonics].GetPoints(id % kNumHarmonics), kPointBytes);
        *size = kPointBytes;
        return true;
    }
    if (InRange(id, Id::kAudioSamplePath, kNumVoices)) {
        const char* path = mVoices[id - Id::kAudioSamplePath].audioSamplePath;
        // The length leaves out the terminator, and none is copied: the caller has to add it.
        const uint32_t length = static_cast<uint32_t>(strnlen(path, kPathSize));
        if (*size < length || (length > 0 && !buffer)) {
            *size = length;
            return false;
        }
        std::memcpy(buffer, path, length);
        *size = length;
        return true;
    }
    if (id == Id::kChainState) {
        // Saved before size is overwritten with the required number, as the test needs both.
        const uint32_t offered = *size;
        *size = PalmyreChain::kStateBytes;
        if (!buffer || offered < *size)
            return false;
        std::memcpy(buffer, mChain.GetPatternWeights().data(), *size);
        return true;
    }
    if (InRange(id, Id::kChain, Id::kChainParams)) {
        // True here does not mean that data was copied. Without step data size stays as it was,
        // and with a buffer that is too small only size is updated, so the caller has to compare
        // it with what it offered.
        if (!mChain.HasStepData())
            return true;
        const uint32_t offered = *size;
        *size = mChain.GetStepDataSize();
        // The other identifiers of the chain block have no source: they get the size but no bytes.
        const float* source = id == Id::kChainCurrentStepData      ? mChain.GetStepData()
                              : id == Id::kChainPositionInStepData ? mChain.GetPositionData()
                                                                   : nullptr;
        if (source && buffer && offered >= *size)
            std::memcpy(buffer, source, *size);
        return true;
    }
    if (id == Id::kAddSynthPointsBuffer || id == Id::kSampleUpdate || id == Id::kHarmonicSampleUpdate ||
        id == Id::kHarmonicOutputUpdate || InRange(id, Id::kPatterns, kNumPatterns * Id::kPatternParams))
        return true;
    return false;
}

} // namespace Norvane::PalmyreEngine

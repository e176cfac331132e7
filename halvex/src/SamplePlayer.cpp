/*
 * Plays a span of stored samples at a rate set by pitch, with forward and back-and-forth loops,
 * and reduces the result to a chosen bit depth. UpdateParameters turns changed slots into start,
 * end and loop bounds. OnProcess then fixes one step for the block and makes each output sample
 * with StepForward or, near an edge, with Step, before Quantise. The fractional mPosition says
 * where playback is, while mReadIndex runs ahead of it up to mTargetIndex. A loop wrap therefore
 * happens in two stages, position first and read index later, with mWrapPending set in between.
 */
#include "SamplePlayer.h"

#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Norvane::PalmyreEngine {

namespace {

// Slots are addressed by the constants of SamplePlayer's parameter enum, so the order of these
// calls has to match it.
const std::vector<dsp::ModuleParameter>& PlayerSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = [] {
        std::vector<dsp::ModuleParameter> s;
        s.reserve(SamplePlayer::kNumParams);
        s.push_back(LinearSlot("Fs", 2100.0f, 44100.0f));
        s.push_back(SteppedSlot("BitDepth", 16));
        s.push_back(LinearSlot("Octave", -3.0f, 3.0f));
        s.push_back(LinearSlot("Semitone", -12.0f, 12.0f));
        s.push_back(LinearSlot("Fine", -99.0f, 99.0f));
        s.push_back(LinearSlot("MidiNote", 0.0f, 127.0f));
        s.push_back(LinearSlot("Tuning", -1.0f, 1.0f));
        s.push_back(SteppedSlot("Play", 2));
        s.push_back(SteppedSlot("StartTrim", 128));
        s.push_back(SteppedSlot("SampleLengthTrim", 128));
        s.push_back(SteppedSlot("LoopStartTrim", 128));
        s.push_back(SteppedSlot("LoopLengthTrim", 128));
        s.push_back(LinearSlot("SampleStart", 0.0f, 1.0f));
        s.push_back(LinearSlot("SampleLength", 0.0f, 1.0f));
        s.push_back(SteppedSlot("LoopActive", 2));
        s.push_back(LinearSlot("LoopStart", 0.0f, 1.0f));
        s.push_back(LinearSlot("LoopLength", 0.0f, 1.0f));
        s.push_back(LinearSlot("PitchBend", -1.0f, 1.0f));
        s.push_back(SteppedSlot("BendWidth", 49));
        s.push_back(SteppedSlot("BFLoop", 2));
        s.push_back(SteppedSlot("LoopSpeed", 8));
        s.push_back(SteppedSlot("RootNote", 128));
        s.push_back(SteppedSlot("KeyboardRoot", 255));
        s.push_back(SteppedSlot("KeyboardBaseInt", 7));
        s.push_back(LinearSlot("KeyboardBaseFrc", 0.0f, 0.99f));
        s.push_back(SteppedSlot("FinishLoop", 2));
        s[SamplePlayer::kPitchBend].value = 0.0f;
        s[SamplePlayer::kSampleStart].value = 1.0f;
        s[SamplePlayer::kLoopStart].value = 1.0f;
        return s;
    }();
    return slots;
}

// Pairs a slot number of the poly voice with the player's own slot number.
struct Route {
    uint32_t polyIndex;
    uint32_t playerIndex;
};

// Poly-voice slots that reach the player in every mode, then those that do
// not reach a harmonic-cycle player.
constexpr Route kAlways[] = {
    {3, SamplePlayer::kTuning},          {4, SamplePlayer::kPitchBend},       {5, SamplePlayer::kKeyboardRoot},
    {6, SamplePlayer::kKeyboardBaseInt}, {7, SamplePlayer::kKeyboardBaseFrc}, {29, SamplePlayer::kBendWidth},
    {35, SamplePlayer::kOctave},         {36, SamplePlayer::kSemitone},       {37, SamplePlayer::kFine}};
constexpr Route kNotInCycleMode[] = {
    {2, SamplePlayer::kBitDepth},       {8, SamplePlayer::kStartTrim},       {9, SamplePlayer::kSampleLengthTrim},
    {10, SamplePlayer::kLoopStartTrim}, {11, SamplePlayer::kLoopLengthTrim}, {12, SamplePlayer::kLoopSpeed},
    {15, SamplePlayer::kSampleStart},   {16, SamplePlayer::kLoopStart},      {17, SamplePlayer::kLoopLength},
    {39, SamplePlayer::kSampleLength},  {40, SamplePlayer::kLoopActive},     {41, SamplePlayer::kBFLoop}};

} // namespace

SamplePlayer::SamplePlayer() : PolyVoiceUnit("Palmyre_Sample_Player", 1, 2, PlayerSlots()) {}

// The position is handed on unchanged to the player's slot. MidiNote, RootNote, Play and
// FinishLoop have no route here, so poly-voice changes do not reach them through this method.
void SamplePlayer::OnParameterChanged(uint32_t index, float position)
{
    for (const Route& r : kAlways) {
        if (r.polyIndex == index) {
            SetParameter(r.playerIndex, position);
            return;
        }
    }
    if (mMode != kModeCycle) {
        for (const Route& r : kNotInCycleMode) {
            if (r.polyIndex == index) {
                SetParameter(r.playerIndex, position);
                return;
            }
        }
    }
    // Two poly-voice slots share the player's Fs, and the mode decides which one counts: slot 0 in
    // sample mode, slot 1 in computed mode.
    if ((index == 0 && mMode == kModeSample) || (index == 1 && mMode == kModeComputed))
        SetParameter(kFs, position);
}

// Keeps the pointer and not a copy, so the samples have to outlive their use here. New data of the
// same length leave bounds and playback position as they are; a new length has the bounds computed
// again in the next UpdateParameters.
void SamplePlayer::SetSpan(const float* samples, size_t count)
{
    if (count != mSpanLength)
        mRangeChanged = true;
    mSpanData = samples;
    mSpanLength = count;
}

void SamplePlayer::Restart()
{
    mReadIndex = mTargetIndex = mStart;
    mPosition = static_cast<double>(mStart);
    mDirection = 1;
    mWrapPending = false;
    mLast = 0.0f;
    // A start beyond the loop's end never enters the loop and plays on to the end of the sample.
    mLoopEnabled = GetValue(kLoopActive) > 0.0f && mStart <= mLoopEnd;
    mBackAndForth = mLoopEnabled && GetValue(kBFLoop) != 0.0f;
    // Comes last, as it reads the loop switch, the direction and the read index set above.
    UpdateLoopBounds();
}

void SamplePlayer::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    mOutputRate = sampleRate;
    OnReset();
    // Marks every slot changed, so the next UpdateParameters derives its values again, among them
    // the rate ratio for the new output rate.
    SetAllChanged(1);
}

void SamplePlayer::OnReset()
{
    Restart();
}

// Maps 0..1 to a length in whole segments of 128 samples. A span of 1000 counts as 896: x = 0
// gives 128, x = 0.4 gives 435 and so 384, x = 1 gives 896. Spans under 128 can give 0.
uint64_t SamplePlayer::SegmentLength(float x) const
{
    const double n = static_cast<double>(mSpanLength / 128 * 128);
    const int64_t l = static_cast<int64_t>(std::llround((n - 128.0) * x + 128.0));
    return static_cast<uint64_t>(std::max<int64_t>(l, 0)) / 128 * 128;
}

// The ratio is base^(steps / (KeyboardRoot + 1)). With KeyboardBaseInt 1, KeyboardBaseFrc 0 and
// KeyboardRoot 11 this is 2^(steps / 12), so 12 steps up double the speed. Semitone and Fine are
// floored to whole steps and whole hundredths, so -0.5 counts as -1.
void SamplePlayer::ComputePitchRatio(double inputOffset)
{
    const float steps = std::floor(GetValue(kSemitone)) + 12.0f * GetValue(kOctave) +
                        0.01f * std::floor(GetValue(kFine)) + GetValue(kMidiNote) - GetValue(kRootNote) +
                        GetValue(kTuning);
    const double total = static_cast<double>(steps) +
                         static_cast<double>(GetValue(kBendWidth)) * static_cast<double>(GetValue(kPitchBend)) +
                         inputOffset;
    const double base = static_cast<double>(GetValue(kKeyboardBaseInt)) + 1.0 + GetValue(kKeyboardBaseFrc);
    const double exponent = total * mKeyboardFactor;
    // A held pitch (most blocks) keeps its ratio.
    if (base == mPowBase && exponent == mPowExponent)
        return;
    mPowBase = base;
    mPowExponent = exponent;
    mPitchRatio = std::pow(base, exponent);
}

// Derives the loop from the slots, chooses between it and a loop over one segment, and moves
// playback along when the active range shifts. mStart and mEnd have to be up to date before the
// call, as both loop bounds are held to mEnd.
void SamplePlayer::UpdateLoopBounds()
{
    const uint64_t n = mSpanLength / 128 * 128;
    const uint64_t oldStart = mActiveStart;
    const uint64_t oldEnd = mActiveEnd;
    // Rounded down to a segment before the trim adds single samples: with n = 896 and a value of
    // 0.5, 447 becomes 384, and a trim of 5 makes it 389.
    const uint64_t floorStart =
        static_cast<uint64_t>(std::floor(static_cast<double>(n > 0 ? n - 1 : 0) * GetValue(kLoopStart))) / 128 * 128;
    mLoopStart = std::min<uint64_t>(mEnd, static_cast<uint64_t>(GetValue(kLoopStartTrim)) + floorStart);
    mLoopEnd = std::min<uint64_t>(mEnd, mLoopStart + SegmentLength(GetValue(kLoopLength)) +
                                            static_cast<uint64_t>(GetValue(kLoopLengthTrim)));
    bool segmentSet = false;
    if (mLoopEnabled && mMode == kModeComputed && mSegmentLoop) {
        // The segment being read. Going backward the index stands at the upper edge of what comes
        // next, hence one less: index 256 means segment 2 forward but segment 1 backward. Backward
        // from segment 0 gives -1, which ends the segment loop.
        int64_t seg = static_cast<int64_t>(mReadIndex / 128) - (mDirection < 0 ? 1 : 0);
        if ((mDirection > 0 && mDurationMode == 0) || seg == -1) {
            mSegmentLoop = false;
        } else {
            const uint64_t s = 128u * static_cast<uint64_t>(seg);
            // Once the segment has passed the loop's end, or its start when going backward, the
            // ordinary loop takes over.
            if ((mDirection > 0 && s <= mLoopEnd) || (mDirection < 0 && s >= mLoopStart)) {
                mActiveStart = s;
                mActiveEnd = s + 128;
                segmentSet = true;
            } else {
                mSegmentLoop = false;
            }
        }
    }
    if (!segmentSet) {
        mActiveStart = mLoopStart;
        mActiveEnd = mLoopEnd;
    }
    // A read index that was inside the old range but is outside the new one keeps its distance
    // from the start: 1500 in 1000..2000 becomes 500 in 0..800. The position shifts by the same
    // amount, since reads run a little ahead of it. An index outside the old range, such as one
    // still before the loop, is left alone.
    if (mReadIndex >= oldStart && mReadIndex < oldEnd && (mReadIndex < mActiveStart || mReadIndex >= mActiveEnd)) {
        mReadIndex = mActiveStart + (mReadIndex - oldStart);
        mPosition = static_cast<double>(mActiveStart) + (mPosition - static_cast<double>(oldStart));
    }
    mRangeChanged = false;
}

// The order matters: start and end come before the loop bounds held to them, and Play comes last
// so that a restart uses the new bounds.
bool SamplePlayer::UpdateParameters(dsp::BlockContext& /*block*/)
{
    if (IsChanged(kFs) && mOutputRate > 0.0f)
        mRateRatio = static_cast<double>(GetValue(kFs)) / mOutputRate;
    if (IsChanged(kKeyboardRoot))
        mKeyboardFactor = 1.0 / (static_cast<double>(GetValue(kKeyboardRoot)) + 1.0);
    if (IsChanged(kBitDepth)) {
        // A BitDepth value of 15 gives a = 65536 levels across -1..1: 32768 levels per unit, a
        // level width of 2/65536 and a half level of 1/65536.
        const float a = std::ldexp(1.0f, static_cast<int>(GetValue(kBitDepth)) + 1);
        mHalfLevels = a * 0.5f;
        mInvLevels = 1.0f / a;
        mTwoOverLevels = 2.0f / a;
    }
    // OnProcess computes the ratio again, with the input offset, in each block that plays; changes
    // to Octave, Semitone, Fine and Tuning arrive there.
    if (IsChanged(kMidiNote) || IsChanged(kPitchBend) || IsChanged(kBendWidth) || IsChanged(kRootNote))
        ComputePitchRatio(0.0);
    if (IsChanged(kBFLoop)) {
        mBackAndForth = GetValue(kBFLoop) != 0.0f && mLoopEnabled;
        if (!mBackAndForth)
            mDirection = 1;
    }
    // A loop running backward is not ended here; Fetch ends it when it turns forward again.
    if (IsChanged(kFinishLoop) && GetValue(kFinishLoop) > 0.0f && mDirection == 1)
        SetValue(kLoopActive, 0.0f);
    if (IsChanged(kLoopActive)) {
        if (mLoopEnabled && mBackAndForth)
            mDirection = 1;
        // A loop switched on after the read index has passed its far edge is not taken up, so
        // playback does not jump back into it.
        mLoopEnabled = GetValue(kLoopActive) > 0.0f &&
                       (mDirection > 0 ? mReadIndex <= mLoopEnd : mReadIndex >= mLoopStart);
        mBackAndForth = mLoopEnabled && GetValue(kBFLoop) != 0.0f;
    }
    const bool range = mRangeChanged;
    if (range || IsChanged(kStartTrim) || IsChanged(kSampleStart) || IsChanged(kSampleLength) ||
        IsChanged(kSampleLengthTrim)) {
        const uint64_t n = mSpanLength / 128 * 128;
        // Unlike the loop start, the sample start is not rounded to a segment: with n = 896 and a
        // value of 0.5 it is 447 plus the trim.
        mStart = static_cast<uint64_t>(std::floor(static_cast<double>(n > 0 ? n - 1 : 0) * GetValue(kSampleStart))) +
                 static_cast<uint64_t>(GetValue(kStartTrim));
        mEnd = std::min<uint64_t>(mSpanLength, mStart + SegmentLength(GetValue(kSampleLength)) +
                                                   static_cast<uint64_t>(GetValue(kSampleLengthTrim)));
        // Forces the loop bounds to follow, since they are limited by mEnd.
        mRangeChanged = true;
    }
    if (mRangeChanged || IsChanged(kLoopStartTrim) || IsChanged(kLoopStart) || IsChanged(kLoopLengthTrim) ||
        IsChanged(kLoopLength))
        UpdateLoopBounds();
    if (IsChanged(kPlay) && GetParameterSlot(kPlay).GetPosition() >= 0.5f) {
        OnReset();
        SetAllChanged(1);
        // The choice of the first active range is left to OnProcess, when the block really plays.
        if (mMode == kModeComputed)
            mRestartPending = true;
    }
    return true;
}

// Reads one stored sample and moves the read index by one in the current direction. Only Fetch
// wraps mReadIndex itself; here a read past the loop's end is redirected just for the lookup.
inline float SamplePlayer::FetchOne()
{
    const float previous = mLast;
    const bool looping = mLoopEnabled || mSegmentLoop;
    uint64_t index = mReadIndex;
    // Reads ahead of a forward wrap come from the loop's start. A
    // back-and-forth loop turns there instead: its reads past the end stay
    // where they are rather than jumping to the other end of the loop.
    const bool turns = mBackAndForth && !mSegmentLoop;
    // With an active range of 256..384, index 385 reads sample 257.
    if (looping && !turns && index >= mActiveEnd && mActiveEnd >= mActiveStart)
        index = index + mActiveStart - mActiveEnd;
    float x;
    // mEnd follows a new span only in UpdateParameters, so the span's own length is checked as
    // well.
    if (index < mEnd && index < mSpanLength) {
        x = mSpanData[index];
    } else if (std::fabs(previous) < kSilence) {
        x = 0.0f;
        // Past the end and silent, the player switches itself off, unless a loop can still bring
        // it back to stored samples.
        if (!(looping && mActiveStart < mEnd))
            SetValue(kPlay, 0.0f);
    } else {
        // Beyond the end the last value fades by a tenth per read, 0.5 to 0.45 to 0.405, so the
        // sound does not stop with a click.
        x = previous * 0.9f;
    }
    mLast = x;
    mReadIndex += static_cast<uint64_t>(static_cast<int64_t>(mDirection));
    return x;
}

// Reads up to the target, which is included going forward and excluded going backward. While a
// wrap is pending the target already lies on the new side of the loop and the read index still on
// the old, so they are compared one loop length apart. With a loop of 256..384, target 258 and
// read index 386, one more read takes sample 258; the index becomes 387, passes 384 and is wrapped
// to 259.
inline void SamplePlayer::Fetch()
{
    const bool looping = mLoopEnabled || mSegmentLoop;
    const bool bf = mBackAndForth && !mSegmentLoop;
    const uint64_t span = mActiveEnd > mActiveStart ? mActiveEnd - mActiveStart : 0;
    // Bounded by the distance to the target, so a fault in the bounds cannot spin.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        bool more;
        if (mDirection > 0)
            more = mReadIndex <= mTargetIndex;
        else
            more = mReadIndex > mTargetIndex;
        if (!more && mWrapPending && !bf && looping) {
            if (mDirection > 0)
                more = mReadIndex <= mTargetIndex + span;
            else
                more = mReadIndex + span > mTargetIndex;
        }
        if (!more)
            break;
        FetchOne();
        if (mWrapPending && looping &&
            ((mDirection > 0 && mReadIndex > mActiveEnd) || (mDirection < 0 && mReadIndex <= mActiveStart))) {
            mWrapPending = false;
            if (bf) {
                // A back-and-forth loop turns only here, once the reads have passed the edge, and
                // the remaining reads of this call go the other way.
                mDirection = static_cast<int8_t>(-mDirection);
                if (mDirection > 0 && GetValue(kFinishLoop) > 0.0f) {
                    SetValue(kLoopActive, 0.0f);
                    mLoopEnabled = false;
                    mBackAndForth = false;
                }
            } else if (mDirection > 0) {
                mReadIndex = mReadIndex >= span ? mReadIndex - span : 0;
            } else {
                mReadIndex += span;
            }
        }
    }
}

// Makes one output sample: wraps the position if it has reached an edge, reads up to the new
// target, then advances. The result is the last sample read, without interpolation between
// neighbours.
inline float SamplePlayer::Step(double step)
{
    if (mLoopEnabled || mSegmentLoop) {
        const double start = static_cast<double>(mActiveStart);
        const double end = static_cast<double>(mActiveEnd);
        if ((mDirection > 0 && mPosition >= end) || (mDirection < 0 && mPosition <= start)) {
            mWrapPending = true;
            if (!(mBackAndForth && !mSegmentLoop)) {
                // Going backward the sign adds the loop length instead. A back-and-forth loop
                // leaves the position alone and lets Fetch turn the direction.
                mPosition -= (end - start) * mDirection;
                // A loop shorter than the step would leave the position
                // behind for good; it is brought back into the loop.
                if (end > start && mDirection > 0 && mPosition >= end)
                    mPosition = start + std::fmod(mPosition - start, end - start);
                else if (end > start && mDirection < 0 && mPosition <= start)
                    mPosition = end - std::fmod(end - mPosition, end - start);
            }
        }
    }
    // The target lies two samples ahead in the direction of travel: position 10.3 gives 12 forward
    // and 9 backward. It is held at 0, as the index is unsigned.
    const double index = mDirection > 0 ? std::floor(mPosition) : std::ceil(mPosition);
    mTargetIndex = static_cast<uint64_t>(std::max(index + 2.0 * mDirection, 0.0));
    Fetch();
    // Fetch may just have turned the direction, so this step already goes the new way.
    mPosition += mDirection * step;
    return mLast;
}

// Returns how many of the count samples it made, possibly none, and leaves the state as the same
// number of Step calls would. The span pointer must not be null, which OnProcess checks first.
uint32_t SamplePlayer::StepForward(double step, float* x, uint32_t count)
{
    // Forward play with no wrap under way, while every read of a step lies
    // inside the span (and before the end of a loop that wraps): Step's work
    // with nothing to check but the bounds, on local copies of the state.
    // The first step that may leave that case is left to Step.
    if (mDirection <= 0 || mWrapPending)
        return 0;
    const bool looping = mLoopEnabled || mSegmentLoop;
    const bool turns = mBackAndForth && !mSegmentLoop;
    uint64_t limit = std::min<uint64_t>(mEnd, mSpanLength);
    if (looping && !turns && mActiveEnd >= mActiveStart)
        limit = std::min(limit, mActiveEnd);
    // Positions from zero to below 2^52 (and below the end of a loop that
    // wraps): there floor(position) + 2, at or above zero, is the position's
    // whole part plus two, exactly.
    double upper = 4503599627370496.0;
    if (looping)
        upper = std::min(upper, static_cast<double>(mActiveEnd));
    // Reads per step, well under Fetch's guard. A step plays the last
    // sample it reads, so only that one is read.
    constexpr uint64_t kMaxReads = 1024;
    const float* data = mSpanData;
    double position = mPosition;
    uint64_t read = mReadIndex;
    uint64_t target = mTargetIndex;
    float last = mLast;
    uint32_t i = 0;
    for (; i < count; ++i) {
        if (!(position >= 0.0 && position < upper))
            break;
        const uint64_t next = static_cast<uint64_t>(static_cast<int64_t>(position)) + 2;
        if (next >= limit)
            break;
        target = next;
        // With a step below 1 several outputs share a target: positions 10 and 10.5 both aim at
        // 12, and the second repeats the sample already read.
        if (read <= target) {
            if (target - read >= kMaxReads)
                break;
            last = data[target];
            read = target + 1;
        }
        position += step;
        x[i] = last;
    }
    // A step that broke off the loop has changed nothing, so Step can carry it out from here.
    mPosition = position;
    mReadIndex = read;
    mTargetIndex = target;
    mLast = last;
    return i;
}

// Truncates toward zero and then adds half a level away from zero. With 4 levels, 0.6 scales to
// 1.2, becomes 1 and ends at 0.5 + 0.25 = 0.75; -0.6 gives -0.75. Inputs closer to zero than
// kSilence give exactly 0, as they would otherwise sit at half a level.
void SamplePlayer::Quantise(const float* x, float* y, uint32_t count) const
{
    // Without branches, as a sample's sign and level change all the time:
    // below 2^23 a float's integer part is its conversion's (the sign of a
    // zero part is lost, and adding or subtracting the half level makes that
    // the same number), above it the float itself. The clamps keep a NaN as
    // std::clamp does.
    const float halfLevels = mHalfLevels, twoOverLevels = mTwoOverLevels, invLevels = mInvLevels;
    uint32_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 half = _mm_set1_ps(halfLevels), two = _mm_set1_ps(twoOverLevels);
    const __m128 up = _mm_set1_ps(invLevels), down = _mm_set1_ps(-invLevels);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 whole = _mm_set1_ps(8388608.0f);
    const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
    const __m128 quietLow = _mm_set1_ps(-kSilence), quietHigh = _mm_set1_ps(kSilence);
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        const __m128 scaled = _mm_mul_ps(v, half);
        const __m128 small = _mm_cmplt_ps(_mm_and_ps(scaled, magnitude), whole);
        const __m128 part = _mm_cvtepi32_ps(_mm_cvttps_epi32(scaled));
        // Lanes at or above 2^23 keep the scaled value, because the integer conversion cannot
        // represent every one of them.
        const __m128 q = _mm_or_ps(_mm_and_ps(small, part), _mm_andnot_ps(small, scaled));
        const __m128 positive = _mm_cmpgt_ps(v, zero);
        const __m128 offset = _mm_or_ps(_mm_and_ps(positive, up), _mm_andnot_ps(positive, down));
        __m128 level = _mm_add_ps(_mm_mul_ps(q, two), offset);
        // The operand order matters: these instructions return the second operand when either is
        // NaN, so level has to stand second.
        level = _mm_max_ps(low, level);
        level = _mm_min_ps(high, level);
        const __m128 quiet = _mm_and_ps(_mm_cmpgt_ps(v, quietLow), _mm_cmplt_ps(v, quietHigh));
        _mm_storeu_ps(y + i, _mm_andnot_ps(quiet, level));
    }
#endif
    // Takes the last one to three samples after the vector loop, or all of them without SSE2, with
    // the same arithmetic.
    for (; i < count; ++i) {
        const float v = x[i];
        const float scaled = v * halfLevels;
        // The size test comes before the cast because converting a float outside the int32 range
        // is undefined.
        const float q = std::fabs(scaled) < 8388608.0f ? static_cast<float>(static_cast<int32_t>(scaled)) : scaled;
        float level = q * twoOverLevels + (v > 0.0f ? invLevels : -invLevels);
        level = level < -1.0f ? -1.0f : level;
        level = level > 1.0f ? 1.0f : level;
        y[i] = v > -kSilence && v < kSilence ? 0.0f : level;
    }
}

// Writes silence and leaves the playback state untouched when there is no span or Play is off.
// Otherwise pitch and step are fixed for the whole block.
bool SamplePlayer::OnProcess(dsp::BlockContext& block)
{
    float* out = block.outputs[0];
    // Play is a two-step switch: its value is its position.
    if (mSpanLength == 0 || !mSpanData || GetValue(kPlay) < 0.5f) {
        for (uint32_t i = 0; i < block.frames; ++i)
            out[i] = 0.0f;
        return true;
    }
    if (mRestartPending) {
        mRestartPending = false;
        // After a restart in computed mode, forward play with a duration mode set begins by
        // looping the first segment; the other cases start with the ordinary loop.
        if (mMode == kModeComputed && mDirection > 0 && mDurationMode != 0) {
            mActiveStart = 0;
            mActiveEnd = 128;
            mSegmentLoop = true;
        } else {
            mActiveStart = mLoopStart;
            mActiveEnd = mLoopEnd;
            mSegmentLoop = false;
        }
    }
    // Only the input's first sample counts, as a pitch offset in steps for the whole block.
    const double offset = block.numInputs > 0 && block.inputs && block.inputs[0] ? block.inputs[0][0] : 0.0;
    ComputePitchRatio(offset);
    // Each output sample fetches about `step` stored samples: extreme ratios
    // are held to one segment per output sample.
    double step = mPitchRatio * mRateRatio;
    // Written as a negation so that a NaN step also becomes 0.
    if (!(step > 0.0))
        step = 0.0;
    else if (step > kMaxStep)
        step = kMaxStep;
    constexpr uint32_t kChunk = 32;
    float x[kChunk];
    for (uint32_t start = 0; start < block.frames; start += kChunk) {
        const uint32_t n = std::min(kChunk, block.frames - start);
        // The stored samples each output sample reads, then their depth.
        for (uint32_t i = 0; i < n;) {
            // StepForward may make no sample at all near an edge, during a wrap or going backward;
            // the single Step after it guarantees progress and may open the way for the fast path
            // again.
            i += StepForward(step, x + i, n - i);
            if (i < n)
                x[i++] = Step(step);
        }
        // Quantising comes after the reads, so mLast and the fade past the end work on
        // full-resolution samples.
        Quantise(x, out + start, n);
    }
    return true;
}

} // namespace Norvane::PalmyreEngine

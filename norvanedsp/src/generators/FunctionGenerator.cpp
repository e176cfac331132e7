#include "generators/FunctionGenerator.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

namespace {

std::vector<ModuleParameter> FunctionParameters()
{
    constexpr int kPoints = FunctionCurve::kNumPoints;
    std::vector<ModuleParameter> p;
    p.reserve(static_cast<size_t>(FunctionGenerator::kNumFunctionParameters) - IGenerator::kNumGeneratorParameters);
    auto numbered = [&](const char* name, int count, float lo, float hi) {
        for (int i = 1; i <= count; ++i)
            p.emplace_back(std::string(name) + std::to_string(i), lo, hi);
    };
    p.emplace_back("Cntrl", 2);
    p.emplace_back("CntrlSrc");
    numbered("PointX", kPoints, 0.0f, 1.0f);
    numbered("PointY", kPoints, 0.0f, 1.0f);
    numbered("Tension", FunctionCurve::kNumSegments, -1000.0f, 1000.0f);
    numbered("RandomX", kPoints, 0.0f, 1.0f);
    numbered("RandomY", kPoints, 0.0f, 1.0f);
    p.emplace_back("OutputValue", 0.0f, 1.0f);
    p.emplace_back("LastActivePointIndex", kPoints);
    p.emplace_back("RandomAmount", 0.0f, 1.0f);
    p.emplace_back("Smooth", 0.00001f, 1.0f);
    p.emplace_back("Destination");
    p.emplace_back("Amount", -1.0f, 1.0f);
    p.emplace_back("Bipolar", 2);
    p.emplace_back("FeedbackNextPoint", kPoints);
    p.emplace_back("FeedbackPositionInSegment", 0.0f, 1.0f);
    return p;
}

} // namespace

FunctionGenerator::FunctionGenerator() : Observable<IGenerator>("FunctionGenerator", FunctionParameters())
{
    SetValue(kRandomAmount, 1.0f);
    mRampTime = 0.00001f;
}

FunctionGenerator::FunctionGenerator(std::mt19937& random) : FunctionGenerator()
{
    mRandom = &random;
}

FunctionGenerator::~FunctionGenerator() = default;

int FunctionGenerator::LastPoint() const
{
    return ClampedIndex(Value(kLastActivePointIndex), FunctionCurve::kNumPoints);
}

FunctionCurve::Points FunctionGenerator::GatherPoints() const
{
    FunctionCurve::Points p;
    for (int k = 0; k < FunctionCurve::kNumPoints; ++k) {
        p.x[k] = Value(kPointX1 + k);
        p.y[k] = Value(kPointY1 + k);
        p.randomX[k] = Value(kRandomX1 + k);
        p.randomY[k] = Value(kRandomY1 + k);
    }
    for (int k = 0; k < FunctionCurve::kNumSegments; ++k)
        p.tension[k] = Value(kTension1 + k);
    return p;
}

void FunctionGenerator::Randomize()
{
    const float amount = Value(kRandomAmount);
    const bool draw = mRandom && !ControlMode() && amount != 0.0f;
    mCurve.Randomize(draw ? mRandom : nullptr, amount, GatherPoints(), LastPoint());
    mCurveSettled = false;
}

void FunctionGenerator::OnPrepare(float sampleRate, uint32_t)
{
    mRate = sampleRate;
    mSampleRate = sampleRate;
    mRampStep = static_cast<float>(mBlockSize) / sampleRate / mRampTime;
    OnReset();
    SetAllChanged(1);
    mMinutesPerSample = (1.0 / 60.0) / sampleRate;
}

void FunctionGenerator::OnReset()
{
    const bool followsHost = (mMode == 2 || mMode == 3) && mMidiSync && mPlaying;
    if (!followsHost)
        Restart();
}

bool FunctionGenerator::UpdateParameters(BlockContext& block)
{
    // Every update below follows a changed flag, but for the curve's
    // settling: with no flag up and the curve settled there is nothing to do
    // (most blocks of most generators).
    if (!AnyChanged() && mCurveSettled)
        return true;
    IGenerator::UpdateParameters(block);
    if (IsChanged(kRateSynced))
        mSyncFactor = 0.25f / BarsAt(Value(kRateSynced));
    const bool randomOn = mRandom && !ControlMode();
    if (IsChanged(kCntrl))
        Randomize();
    if (IsChanged(kSmooth)) {
        mSampleRate = mRate;
        mRampTime = 0.3f * Value(kSmooth);
        mRampStep = static_cast<float>(mBlockSize) / mRate / mRampTime;
    }

    // The curve is a function of its points, its last point and its random
    // offsets alone: once an update has changed nothing, and none of them has
    // been touched since, updating it again would write the same values, so
    // the block skips it (most blocks of most generators; the outputs the
    // generator writes itself do not count).
    const bool pointsChanged = std::any_of(mChanged.begin() + kPointX1, mChanged.begin() + kOutputValue,
                                           [](uint8_t flag) { return flag != 0; });
    if (mCurveSettled && !pointsChanged && !IsChanged(kLastActivePointIndex))
        return true;
    const int last = LastPoint();
    const FunctionCurve::Points points = GatherPoints();
    if (randomOn && last > 1) {
        bool moved = false;
        for (int k = 0; k < FunctionCurve::kNumPoints && !moved; ++k)
            moved = IsChanged(kPointX1 + k);
        if (moved)
            mCurve.LimitRandomX(points, last);
    }
    // An update after new displacements may take a second one to settle (the
    // last point's displacement is clamped after the segment that uses it).
    const FunctionCurve before = mCurve;
    mCurve.Update(points, last);
    mCurveSettled = mCurve == before;
    return true;
}

bool FunctionGenerator::QuietBlock(const BlockContext& block) const
{
    if (AnyChanged() || !mCurveSettled || mRestartPending)
        return false;
    if (block.eventsIn && block.eventsIn->count > 0)
        return false;
    const bool tempoKept = block.tempo == mTempo || !(block.tempo > 0.0f) || !std::isfinite(block.tempo);
    if (!tempoKept || block.playing != mPlaying)
        return false;
    return block.frames == GetBlockSize() && static_cast<int32_t>(block.frames) == mLastFrames;
}

void FunctionGenerator::FollowPosition(float position)
{
    if (position != mLastPosition) {
        OnPositionChanged(position);
        mLastPosition = position;
    }
}

bool FunctionGenerator::RestThrough(const BlockContext& block)
{
    // A running generator is the common answer while it runs: asked first.
    if (Value(kOnOff) >= 0.5f && IsActive())
        return false;
    if (!QuietBlock(block))
        return false;
    // The position moves on with the host's even while nothing plays.
    FollowPosition(block.position);
    return true;
}

bool FunctionGenerator::StepThrough(BlockContext& block)
{
    // Under these conditions Process would find nothing to update and the
    // block size kept, and its block would bring no event, tempo, play state
    // or restart: what is left is the position, Generate and the flags.
    if (!QuietBlock(block) || block.numInputs > mNumInputs || block.numOutputs > mNumOutputs)
        return false;
    FollowPosition(block.position);
    Generate(block);
    SetAllChanged(0);
    return true;
}

float FunctionGenerator::ComputePosition(BlockContext& block)
{
    if (ControlMode()) {
        // The owner passes its control values in the first input array.
        if (!block.inputs || block.numInputs == 0 || !block.inputs[0] || block.frames == 0)
            return mPosition;
        const int index = ClampedIndex(Value(kCntrlSrc), static_cast<int>(block.frames));
        return block.inputs[0][index];
    }
    if (!mMidiSync)
        return static_cast<float>(static_cast<double>(mBlockCount) * mBlockSeconds * Value(kRateUnSynced));
    if ((mMode == 2 || mMode == 3) && mPlaying) {
        const double bars = BarsAt(Value(kRateSynced));
        return static_cast<float>(std::fmod(static_cast<double>(mLastPosition) * 0.25, bars) / bars);
    }
    mBeats += static_cast<double>(block.tempo) * mMinutesPerSample * block.frames;
    const double cycles = mSyncFactor * mBeats;
    const float p = static_cast<float>(cycles - std::floor(cycles));
    if (p >= mPosition)
        return p;
    // The cycle wrapped.
    Randomize();
    return mMode != 0 ? p : 2.0f * mCurve.X(LastPoint());
}

bool FunctionGenerator::Generate(BlockContext& block)
{
    if (static_cast<int32_t>(block.frames) != mLastFrames) {
        mLastFrames = static_cast<int32_t>(block.frames);
        mSampleRate = mRate;
        mBlockSeconds = static_cast<float>(block.frames) / mRate;
        mRampStep = static_cast<float>(mBlockSize) / mRate / mRampTime;
    }
    if (Value(kOnOff) < 0.5f || !IsActive())
        return true;

    mPosition = ComputePosition(block);
    const int last = LastPoint();
    const float lastY = mCurve.Y(last);

    if (mPosition > mCurve.X(last) && (mMode == 0 || !mMidiSync)) {
        if (ControlMode()) {
            mCurrent = Slew(mCurrent, lastY);
            SetValue(kOutputValue, mCurrent);
            SetValue(kFeedbackNextPoint, static_cast<float>(last));
            SetValue(kFeedbackPositionInSegment, 1.0f);
            SetValue(kIsRunning, 1.0f);
        } else if (mMode != 0 || !AnyNoteHeld()) {
            Restart();
            SetValue(kIsRunning, mMode != 0 ? 1.0f : 0.0f);
        } else {
            // One cycle played with a key still held: the last point holds.
            if (mCurrent != lastY) {
                mCurrent = Slew(mCurrent, lastY);
                SetValue(kOutputValue, mCurrent);
            }
            SetValue(kFeedbackNextPoint, static_cast<float>(last));
            SetValue(kFeedbackPositionInSegment, 1.0f);
        }
        return true;
    }

    const FunctionCurve::Value v = mCurve.Evaluate(mPosition, last);
    mCurrent = Slew(mCurrent, v.target);
    SetValue(kOutputValue, mCurrent);
    SetValue(kFeedbackNextPoint, static_cast<float>(v.next));
    SetValue(kFeedbackPositionInSegment, v.inSegment);
    SetValue(kIsRunning, 1.0f);
    ++mBlockCount;
    return true;
}

void FunctionGenerator::Restart()
{
    const float first = mCurve.Y(0);
    mCurrent = mBlockSize == 0 ? first : Slew(mCurrent, first);
    SetValue(kFeedbackNextPoint, 0.0f);
    SetValue(kFeedbackPositionInSegment, 0.0f);
    SetValue(kOutputValue, mCurrent);
    mBlockCount = 0;
    mPosition = 0.0f;
    Randomize();
    mBeats = 0.0;
}

bool FunctionGenerator::IsActive()
{
    if (ControlMode())
        return true;
    if (mAlternateModes != 0)
        return IGenerator::IsActive();
    switch (mMode) {
    case 1:
    case 2:
        return true;
    case 0: {
        // A cycle in progress. Its end point counts as inside, so that a
        // position landing exactly on it still reaches the end of the cycle.
        const float end = mCurve.X(LastPoint());
        if (mPosition > 0.0f && mPosition <= end)
            return true;
        return AnyNoteHeld();
    }
    default:
        return false;
    }
}

void FunctionGenerator::OnParameterChanged(uint32_t index, float position)
{
    if (index != kOnOff)
        SetParameter(index, position);
}

void FunctionGenerator::CopyStateFrom(const FunctionGenerator& source)
{
    if (&source == this)
        return;
    for (uint32_t i = kOnOff + 1; i < kNumFunctionParameters; ++i)
        Observable<IGenerator>::SetParameter(i, source.GetParameterSlot(i).GetPosition());
    mBlockSeconds = source.mBlockSeconds;
    mBlockCount = source.mBlockCount;
    mCurve.CopyLayoutFrom(source.mCurve);
    mCurveSettled = false;
    mPosition = source.mPosition;
    mRate = source.mRate;
    mSampleRate = source.mSampleRate;
}

} // namespace Norvane::dsp

#pragma once
// A control-rate generator: once per block one value that follows a curve of
// up to 16 points, run at a free rate, at a rate synchronised to the tempo,
// locked to the host's musical position, or at a position given by a control
// value. It follows another generator's parameter changes when attached to it
// as an observer.
#include "ModuleObserver.h"
#include "generators/FunctionCurve.h"
#include "generators/IGenerator.h"

#include <random>

namespace Norvane::dsp {

class FunctionGenerator : public Observable<IGenerator>, public IModuleObserver {
  public:
    enum FunctionParameter : uint32_t {
        kCntrl = kNumGeneratorParameters,
        kCntrlSrc,
        kPointX1,
        kPointY1 = kPointX1 + FunctionCurve::kNumPoints,
        kTension1 = kPointY1 + FunctionCurve::kNumPoints,
        kRandomX1 = kTension1 + FunctionCurve::kNumSegments,
        kRandomY1 = kRandomX1 + FunctionCurve::kNumPoints,
        kOutputValue = kRandomY1 + FunctionCurve::kNumPoints,
        kLastActivePointIndex,
        kRandomAmount,
        kSmooth,
        kDestination,
        kAmount,
        kBipolar,
        kFeedbackNextPoint,
        kFeedbackPositionInSegment,
        kNumFunctionParameters
    };

    FunctionGenerator();
    // Draws its point displacements from the owner's shared generator.
    explicit FunctionGenerator(std::mt19937& random);
    ~FunctionGenerator() override;

    // The owner's random-number generator, shared by its generators; null
    // leaves every point undisplaced.
    void SetRandomGenerator(std::mt19937* random) { mRandom = random; }

    bool IsActive() override;
    bool Generate(BlockContext& block) override;
    // The short way through a block for a generator off or at rest: when no
    // flag is up (the curve settled), the block has no events and the last
    // block's length, tempo and play state, and no restart is pending, it
    // takes the block's position as processing would and answers true; the
    // owner then leaves Process out, which would have changed nothing else.
    bool RestThrough(const BlockContext& block);
    // The short way through such a block (no flag up, the curve settled, no
    // events, the last block's length, tempo and play state, no restart
    // pending) for a generator that runs: what Process would do, without
    // its general checks (the block's position taken, one Generate, the
    // flags cleared), and true. False, with nothing done, for a block that
    // needs Process.
    bool StepThrough(BlockContext& block);
    void Restart() override;
    virtual float ComputePosition(BlockContext& block);

    void OnParameterChanged(uint32_t index, float position) override;

    // Makes this generator continue where `source` is: every parameter but
    // "OnOff" (changed flags raised and observers told as by SetParameter),
    // then the block timing, the point layout with its displacements and
    // segment caches, the position in the curve and the sample rate. The
    // tensions, the smoothed output, the beat count, the last frame count and
    // the random generator stay this generator's own.
    void CopyStateFrom(const FunctionGenerator& source);

    float GetCurrent() const { return mCurrent; }
    float GetPosition() const { return mPosition; }
    const FunctionCurve& GetCurve() const { return mCurve; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool UpdateParameters(BlockContext& block) override;

  private:
    // The conditions under which a block changes nothing but what Generate
    // moves: see RestThrough.
    bool QuietBlock(const BlockContext& block) const;
    // The host's position for a block not processed, as processing takes it.
    void FollowPosition(float position);
    int LastPoint() const;
    bool ControlMode() const { return Value(kCntrl) != 0.0f; }
    FunctionCurve::Points GatherPoints() const;
    void Randomize();

    float mBlockSeconds = 1.0f;
    int64_t mBlockCount = 0;
    int32_t mLastFrames = 0;
    float mCurrent = -1.0f;
    double mMinutesPerSample = 0.0;
    double mBeats = 0.0;
    FunctionCurve mCurve;
    // True once an update changed nothing and nothing else has changed the
    // curve since.
    bool mCurveSettled = false;
    float mPosition = 0.0f;
    float mRate = 0.0f;
    float mSyncFactor = 0.0f;
    std::mt19937* mRandom = nullptr;
};

} // namespace Norvane::dsp

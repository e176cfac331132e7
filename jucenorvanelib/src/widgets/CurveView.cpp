/*
 * Draws a parameter's block of floats as a curve, and lets the editor class change it with the
 * mouse. Model changes enter through UpdateViewFromModel, which copies the block into mSamples and
 * rebuilds the paths that PaintComponent strokes. UpdateAfterChildrenLoading has to come first,
 * since it fixes the sample count that later size checks and index conversions rely on. In the
 * editor, drags alter mSamples or a scratch copy, SendCurve passes the result to the controllers,
 * and whole curves are kept for undo and redo.
 */
#include "widgets/CurveView.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Number of steps for each item index of the quantisation parameter; 0 leaves the curve
// unquantised.
constexpr int kStepsOfIndex[8] = {0, 16, 12, 8, 6, 4, 3, 2};
// At this age a sample's tracking colour is fully transparent, as each age step takes 0.01 off the
// alpha.
constexpr int kMaxAge = 100;

// Divides each channel's distance to 255 by 1.4 and keeps the alpha: 115 becomes 155, 0 becomes 73
// and 255 stays as it is.
juce::Colour Brighter(juce::Colour colour)
{
    const auto channel = [](uint8_t value) {
        return static_cast<uint8_t>(255 - static_cast<int>(static_cast<float>(255 - value) / 1.4f));
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

// What both Create methods read from the skin element; the small view makes no use of the glow
// size and the alpha value.
struct CurveInputs {
    std::vector<uint32_t> mIds;
    std::vector<std::string> mNames;
    juce::Colour mColour;
    float mGlowSize = 1.0f;
    float mAlphaValue = 1.0f;
};

CurveInputs ReadInputs(const ParametersAttributes& params, XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    CurveInputs inputs;
    inputs.mIds.assign(params.mParamIds.begin(), params.mParamIds.end());
    inputs.mNames = params.mParamNames;
    inputs.mColour = reader.Colour("color", juce::Colours::white);
    // Tested first so that an absent attribute leaves the default of 1 in place.
    if (reader.Has("glow-size"))
        inputs.mGlowSize = static_cast<float>(reader.Number("glow-size"));
    if (reader.Has("alpha-value"))
        inputs.mAlphaValue = static_cast<float>(reader.Number("alpha-value"));
    return inputs;
}

// Half away from zero.
int Nearest(float t)
{
    return static_cast<int>(std::round(t));
}

} // namespace

// ================================================================== small view

CurveSmallView* CurveSmallView::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<CurveSmallView>(node, name, builder,
                                                  [&](const ParametersAttributes& params) {
                                                      const CurveInputs in = ReadInputs(params, node, builder);
                                                      return std::make_unique<CurveSmallView>(
                                                          name, &builder, in.mIds, in.mNames, in.mColour);
                                                  })
        .release();
}

CurveSmallView::CurveSmallView(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames,
                               juce::Colour colour)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mColour(colour), mBrightColour(Brighter(colour))
{
    // Names and ids are paired by position, and the loop ends with the shorter list. If a role
    // occurs twice, the later id wins. An unknown role is logged and otherwise passed over, but
    // its id has already gone to the binding base class.
    for (size_t i = 0; i < paramNames.size() && i < paramIds.size(); ++i) {
        const std::string& role = paramNames[i];
        const auto id = static_cast<int32_t>(paramIds[i]);
        if (role == "Curve")
            mCurveId = id;
        else if (role == "Tracking")
            mTrackingId = id;
        else if (role == "Remanence")
            mRemanenceId = id;
        else if (role == "Quantization")
            mQuantizationId = id;
        else if (role == "Active")
            mActiveId = id;
        else
            NV_LOG_LOC("parameters", kLogError, "Invalid param name for curve view");
    }
}

CurveSmallView::~CurveSmallView()
{
    EndLife();
}

// Takes the sizes from the parameter blocks once. A curve block of 1024 bytes gives 256 samples
// and mHalf = 127.5, which maps positions -1 to 1 onto indices 0 to 255. A view without a "Curve"
// parameter is refused with an exception.
void CurveSmallView::UpdateAfterChildrenLoading()
{
    if (mCurveId == kNoParam)
        NV_THROW("Not curve param id for curve-small-view " + getName().toStdString());
    if (IParameterController* curve = FindBindingController(mCurveId))
        mSampleCount = std::max(curve->GetDataValue().mSize, 0) / 4;
    mHalf = static_cast<float>(mSampleCount - 1) / 2.0f;
    if (mRemanenceId != kNoParam)
        if (IParameterController* remanence = FindBindingController(mRemanenceId))
            mHistoryLength = std::max(remanence->GetDataValue().mSize, 0) / 128;
    if (mTrackingId != kNoParam) {
        // One age per sample, all starting fresh; UpdateTracking raises and resets them.
        mAges.assign(static_cast<size_t>(mSampleCount), 0);
        mPlayIndex = 0;
    }
    // The height at loading counts as scale 1 for dots and editor strokes. It is kept at 1 or more
    // because later code divides by it.
    mReferenceHeight = std::max(getHeight(), 1);
}

void CurveSmallView::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // The paths hold pixel coordinates, so a new size means building them again. Before loading
    // has set the sample count there is nothing to build.
    if (mCurveId != kNoParam && mSampleCount > 0)
        UpdateViewFromModel(mCurveId);
}

void CurveSmallView::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    if (mCurveId != kNoParam)
        UpdateViewFromModel(mCurveId);
}

// Guards every copy from the block: LoadSamples reads mSampleCount floats, so a block whose size
// has changed since loading must be refused. The test for fewer than 4 bytes also catches an empty
// block when the sample count is 0, where the comparison alone would pass.
bool CurveSmallView::IsCurveParamDataValid()
{
    if (mCurveId == kNoParam)
        return false;
    IParameterController* curve = FindBindingController(mCurveId);
    const DataBlock data = curve ? curve->GetDataValue() : DataBlock{};
    if (!data.mData) {
        NV_LOG_LOC("parameters", kLogError, "Data not found for parameter");
        return false;
    }
    if (data.mSize < 4 || data.mSize / 4 != mSampleCount) {
        NV_LOG_LOC("parameters", kLogError, "Data number incorrect", curve->GetName());
        return false;
    }
    return true;
}

// On failure mSamples keeps its former content; callers that draw have to look at the result or
// test the data themselves.
bool CurveSmallView::LoadSamples()
{
    if (!IsCurveParamDataValid())
        return false;
    const DataBlock data = FindBindingController(mCurveId)->GetDataValue();
    mSamples.resize(static_cast<size_t>(mSampleCount));
    std::memcpy(mSamples.data(), data.mData, static_cast<size_t>(mSampleCount) * sizeof(float));
    return true;
}

void CurveSmallView::UpdateQuantisation()
{
    mSteps = 0;
    if (mQuantizationId == kNoParam)
        return;
    if (IParameterController* quantisation = FindBindingController(mQuantizationId)) {
        const int index = quantisation->GetItemIndex();
        // An index outside 1 to 7 switches quantisation off and keeps the table access in range.
        mSteps = index >= 1 && index <= 7 ? kStepsOfIndex[index] : 0;
    }
}

// Rounds an index down to the start of its group, so that a whole group shares one sample. With
// groups of 16, index 37 becomes 32; without quantisation the group is 1 and the index is
// unchanged.
int CurveSmallView::QuantisedIndex(int i) const
{
    const int g = mSteps > 0 ? kQuantisationBase / mSteps : 1;
    return (i / g) * g;
}

float CurveSmallView::QuantisedSample(int i) const
{
    const auto index = static_cast<size_t>(QuantisedIndex(i));
    // An index outside the loaded samples reads as 0, the middle line.
    return index < mSamples.size() ? mSamples[index] : 0.0f;
}

// Maps 1 to the top, 0 to the middle and -1 to the bottom: at a height of 200, 0.5 gives 50.
// Values beyond that range end at the nearer edge.
int CurveSmallView::ValueToY(float value) const
{
    const int y = static_cast<int>((1.0f - value) * static_cast<float>(getHeight()) * 0.5f);
    return std::min(y < 1 ? 0 : y, getHeight());
}

// The id is not looked at: a change of any bound parameter rebuilds everything. Samples must be
// loaded before the trails and the tracking colours, which depend on the current curve.
void CurveSmallView::UpdateViewFromModel(int32_t paramId)
{
    UpdateQuantisation();
    mCurvePath.clear();
    if (!LoadSamples())
        return;
    mCurvePath.startNewSubPath(0.0f, static_cast<float>(ValueToY(mSamples[0])));
    for (int i = 0; i < mSampleCount; ++i)
        mCurvePath.lineTo(static_cast<float>(i), static_cast<float>(ValueToY(QuantisedSample(i))));
    // The path was built with one unit per sample; this stretches it to the width. With 256
    // samples on 512 pixels the factor is 2 and the last point lies at 510.
    mCurvePath.applyTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(mSampleCount), 1.0f));
    UpdateRemanence();
    UpdateTracking();
    repaint();
}

// Reads the block as rows of mHistoryLength sample indices, newest first. The first entry of a row
// places a dot, the later ones become trail segments along the curve. Segments are collected by
// their place in the row, not by row, so that painting can fade them by age.
void CurveSmallView::UpdateRemanence()
{
    if (mRemanenceId == kNoParam)
        return;
    mRemanencePaths.clear();
    mDotsPath.clear();
    if (mHistoryLength <= 0 || mSampleCount <= 0)
        return;
    IParameterController* remanence = FindBindingController(mRemanenceId);
    const DataBlock data = remanence ? remanence->GetDataValue() : DataBlock{};
    if (!data.mData) {
        NV_LOG_LOC("parameters", kLogError, "Data not found for parameter",
                   "Norvane::JuceNorvaneLib::CurveSmallView::UpdateRemanence", __LINE__);
        return;
    }
    // Never read past the block, whatever size it has now.
    const int entries = std::max(data.mSize, 0) / 4;
    const auto* values = static_cast<const float*>(data.mData);
    mRemanencePaths.resize(static_cast<size_t>(mHistoryLength));
    // Keeps the dots in proportion: 16 pixels across at the loading height, 32 at twice that
    // height.
    const float s = static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    const auto valid = [&](int index) { return index >= 0 && index < mSampleCount; };
    const auto yAt = [&](int index) { return static_cast<float>(ValueToY(QuantisedSample(index))); };
    for (int row = 0; row < kVoices; ++row) {
        const int first = row * mHistoryLength;
        // A row that the block does not hold completely ends the reading.
        if (first + mHistoryLength > entries)
            break;
        int j = static_cast<int>(values[first]);
        // A first entry of -1, 0 or outside the curve means that this row has nothing to show.
        if (j == -1 || j == 0 || !valid(j))
            continue;
        // The dots are placed in pixels directly, since the stretch applied to the trails below
        // would turn the circles into ellipses.
        const float dotX = static_cast<float>(j) * static_cast<float>(getWidth()) / static_cast<float>(mSampleCount);
        mDotsPath.addEllipse(dotX - 8.0f * s, yAt(j) - 8.0f * s, 16.0f * s, 16.0f * s);
        // Entries 20, 18, 15 give a dot at 20, a segment from 20 down to 18 in path 1 and one from
        // 18 down to 15 in path 2. Path 0 stays empty.
        for (int k = 1; k < mHistoryLength; ++k) {
            const int a = static_cast<int>(values[first + k]);
            if (!valid(a)) {
                continue;
            }
            juce::Path& path = mRemanencePaths[static_cast<size_t>(k)];
            // An older position to the right of the newer one means a jump, as from 250 round to
            // 5. No line is drawn for it, or it would cross the whole view; the trail goes on from
            // the older position.
            if (j < a) {
                path.startNewSubPath(static_cast<float>(a), yAt(a));
            } else {
                path.startNewSubPath(static_cast<float>(j), yAt(j));
                for (int i = j; i >= a; --i)
                    path.lineTo(static_cast<float>(i), yAt(i));
            }
            j = a;
        }
    }
    const auto scale =
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(mSampleCount), 1.0f);
    for (juce::Path& path : mRemanencePaths)
        path.applyTransform(scale);
}

// Gives each sample an age, sets the samples passed since the last call back to 0 and turns the
// ages into a horizontal gradient. Ageing goes by calls, not by time, and stands still while the
// view is inactive.
void CurveSmallView::UpdateTracking()
{
    if (mTrackingId == kNoParam || mSampleCount <= 0)
        return;
    if (mActiveId != kNoParam)
        if (IParameterController* active = FindBindingController(mActiveId))
            mActive = active->GetValue() > 0.0f;
    if (!mActive)
        return;
    mAges.resize(static_cast<size_t>(mSampleCount), 0);
    for (int32_t& age : mAges)
        age = std::min(age + 1, kMaxAge);
    IParameterController* tracking = FindBindingController(mTrackingId);
    float p = tracking ? tracking->GetValue() : 0.0f;
    int direction = 0;
    // The value carries position and direction together: 100.5 is position 0.5 moving right, -99.5
    // is position 0.5 moving left, and a plain 0.5 has no direction.
    if (p > 50.0f) {
        direction = 1;
        p -= 100.0f;
    } else if (p < -50.0f) {
        direction = -1;
        p += 100.0f;
    }
    const int last = mSampleCount - 1;
    // With 256 samples, position 0.5 gives 1.5 * 127.5 = 191.25 and so index 191. The old index is
    // limited as well, so both can be used on mAges.
    const int now = std::clamp(Nearest((p + 1.0f) * mHalf), 0, last);
    const int old = std::clamp(mPlayIndex, 0, last);
    const auto sweep = [&](int from, int to) {
        for (int i = std::max(from, 0); i <= std::min(to, last); ++i)
            mAges[static_cast<size_t>(i)] = 0;
    };
    // Without a direction the whole curve counts as fresh. Otherwise the span between the old and
    // the new index is renewed, in the direction of travel.
    if (direction == 0)
        sweep(0, last);
    else if (now == old)
        sweep(now, now);
    else if (direction > 0 && now > old)
        sweep(old, now);
    else if (direction > 0) {
        // Moving right but now further left means a wrap at the end: from 250 to 5 with 256
        // samples, 250 to 255 and 0 to 4 are renewed.
        sweep(old, last);
        sweep(0, now - 1);
    } else if (now < old)
        sweep(now, old);
    else {
        // The same wrap moving left: from 5 to 250, the samples 0 to 4 and 250 to 255 are renewed.
        sweep(0, old - 1);
        sweep(now, last);
    }
    mPlayIndex = now;
    mDirection = direction;

    const auto withAge = [&](int i) {
        return mColour.withAlpha(1.0f - static_cast<float>(mAges[static_cast<size_t>(i)]) * 0.01f);
    };
    const auto w = static_cast<float>(getWidth());
    // With no direction there is no trail, so one even colour replaces the gradient.
    if (direction == 0) {
        mTrackingGradient = juce::ColourGradient(mColour, 0.0f, 0.0f, mColour, w, 0.0f, false);
        return;
    }
    mTrackingGradient = juce::ColourGradient(withAge(0), 0.0f, 0.0f, withAge(last), w, 0.0f, false);
    const auto n = static_cast<double>(mSampleCount);
    // Stops are set where the ages change, not at each sample. fallPending is true once the start
    // of a falling stretch has its stop; sinceStop counts samples since the latest one.
    bool fallPending = false;
    int sinceStop = 0;
    const auto stop = [&](int at, int ageOf) {
        mTrackingGradient.addColour(std::clamp(static_cast<double>(at) / n, 0.0, 1.0), withAge(ageOf));
        sinceStop = 0;
    };
    const int step = direction > 0 ? 1 : -1;
    // Walks in the direction of travel and ends one sample early, because each pass also reads the
    // next sample.
    for (int i = direction > 0 ? 0 : last; direction > 0 ? i <= last - 1 : i >= 1; i += step) {
        const int next = i + step;
        const int a = mAges[static_cast<size_t>(i)];
        const int b = mAges[static_cast<size_t>(next)];
        ++sinceStop;
        if (!fallPending && b < a) {
            stop(i, i);
            // Along a long fall in age, further stops follow once more than 10 samples have
            // passed, which keeps the fade close to the real ages.
            fallPending = true;
        } else if (sinceStop > 10 && b < a) {
            stop(i, next);
        }
        // A rise in age is the edge between the newest sample and the oldest remains. Two stops on
        // neighbouring samples keep it sharp; ages 0 and 60 side by side change from alpha 1 to
        // 0.4 within one sample.
        if (a < b) {
            stop(i, i);
            stop(next, next);
            fallPending = false;
        }
    }
}

void CurveSmallView::PaintComponent(juce::Graphics& g)
{
    if (mRemanenceId != kNoParam) {
        float alpha = 1.0f;
        for (const juce::Path& path : mRemanencePaths) {
            g.setColour(mBrightColour.withMultipliedAlpha(alpha));
            g.strokePath(path, juce::PathStrokeType(1.5f));
            // Path 0 is empty, so the newest visible segments have factor 0.8, the next 0.64 and
            // so on.
            alpha *= 0.8f;
        }
    }
    if (mTrackingId != kNoParam) {
        // While inactive, a view with a tracking parameter shows its trails but no curve.
        if (!mActive)
            return;
        g.setGradientFill(mTrackingGradient);
    } else {
        g.setColour(mColour);
    }
    g.strokePath(mCurvePath, juce::PathStrokeType(1.0f));
}

// ================================================================== editor

CurveEditor* CurveEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<CurveEditor>(node, name, builder,
                                               [&](const ParametersAttributes& params) {
                                                   const CurveInputs in = ReadInputs(params, node, builder);
                                                   return std::make_unique<CurveEditor>(name, &builder, in.mIds,
                                                                                        in.mNames, in.mColour,
                                                                                        in.mGlowSize, in.mAlphaValue);
                                               })
        .release();
}

CurveEditor::CurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames,
                         juce::Colour colour, float glowSize, float alphaValue)
    : CurveSmallView(name, generator, paramIds, paramNames, colour), mGlowSize(glowSize), mAlphaValue(alphaValue)
{
    // Other components reach the editor through these named slots; the number given to "SetActive"
    // selects the tool.
    RegisterSlot<void(int)>("SetActive", [this](int tool) { SetTool(tool); });
    RegisterSlot<void()>("Undo", [this] { Undo(); });
    RegisterSlot<void()>("Redo", [this] { Redo(); });
}

CurveEditor::~CurveEditor() = default;

void CurveEditor::UpdateAfterChildrenLoading()
{
    CurveSmallView::UpdateAfterChildrenLoading();
    // From here on ResizeSmartComponent may rebuild the paths; earlier, the sample count and the
    // reference height are not set.
    mReady = true;
}

// Turns pixels into -1 to 1 on both axes with y pointing up: x = 300 at a width of 400 gives 0.5.
// A drag that leaves the view is held at its edge, and a size of 0 does not divide by zero.
juce::Point<float> CurveEditor::Normalised(juce::Point<float> position) const
{
    const auto w = static_cast<float>(std::max(getWidth(), 1));
    const auto h = static_cast<float>(std::max(getHeight(), 1));
    return {std::clamp(2.0f * position.x / w - 1.0f, -1.0f, 1.0f), std::clamp(1.0f - 2.0f * position.y / h, -1.0f, 1.0f)};
}

int CurveEditor::NearestIndex(float x) const
{
    // The inner maximum keeps the upper limit from falling below the lower one when there are no
    // samples, which std::clamp does not allow.
    return std::clamp(Nearest((x + 1.0f) * mHalf), 0, std::max(mSampleCount - 1, 0));
}

int CurveEditor::RangeLeft() const
{
    return NearestIndex(mRange.mLeftX);
}

int CurveEditor::RangeRight() const
{
    return NearestIndex(mRange.mRightX);
}

void CurveEditor::SetRange(juce::Point<float> a, juce::Point<float> b)
{
    // Whole points are swapped, so a drag to the left still pairs each height with its own x.
    if (b.x < a.x)
        std::swap(a, b);
    mRange = {a.x, b.x, a.y, b.y};
}

// Writes a straight line between two normalised points, or zeros over the same span. The target
// must hold mSampleCount values, as NearestIndex is limited by that count. Points with equal x
// write nothing, which also avoids a division by zero in the slope.
void CurveEditor::WriteLine(juce::Point<float> a, juce::Point<float> b, std::vector<float>& into, bool zero)
{
    if (b.x < a.x)
        std::swap(a, b);
    if (a.x == b.x || into.empty())
        return;
    const int l = NearestIndex(a.x);
    const int r = NearestIndex(b.x);
    // Height change per sample: with mHalf = 127.5, a line from x = -1 to 1 that rises by 1 covers
    // 255 steps of 1/255 each.
    const float step = mHalf > 0.0f ? (b.y - a.y) / (mHalf * (b.x - a.x)) : 0.0f;
    for (int i = l; i <= r; ++i)
        into[static_cast<size_t>(i)] = zero ? 0.0f : std::clamp(a.y + step * static_cast<float>(i - l), -1.0f, 1.0f);
}

// Pen and eraser change mSamples directly, one segment per drag event. The shape tools fill
// mScratch between the press and the pointer and leave mSamples alone until mouseUp, so each event
// redraws the shape from the untouched curve.
void CurveEditor::RunTool(juce::Point<float> point)
{
    const int l = RangeLeft();
    const int r = RangeRight();
    const float y = point.y;
    const auto scratchAt = [&](int i) -> float& { return mScratch[static_cast<size_t>(i)]; };
    switch (mTool) {
    case kPen:
        mRange = {};
        WriteLine(mLastPoint, point, mSamples, false);
        mLastPoint = point;
        // Set before sending, because a callback during SendCurve would otherwise store each piece
        // of the stroke as an undo state.
        mPenActive = true;
        SendCurve();
        return;
    case kEraser:
        mRange = {};
        WriteLine(mLastPoint, point, mSamples, true);
        mLastPoint = point;
        return;
    case kLine:
        WriteLine({mRange.mLeftX, mRange.mLeftY}, {mRange.mRightX, mRange.mRightY}, mScratch, false);
        break;
    case kExponentialRamp:
        // Rises from 0 at the left end to exactly y at the right, since the divisor is the
        // numerator's value at r. A single-sample range is skipped, as r - l would be 0.
        if (r > l)
            for (int i = l; i <= r; ++i)
                scratchAt(i) = static_cast<float>(
                    (1.0 - std::exp(-mCurvature * static_cast<double>(i - l) / static_cast<double>(r - l))) /
                    (1.0 - std::exp(-static_cast<double>(mCurvature))) * y);
        break;
    case kSine:
        // One full period across the range: over 200 samples, sample 50 gets y and sample 150 gets
        // -y.
        if (r > l)
            for (int i = l; i <= r; ++i)
                scratchAt(i) = static_cast<float>(
                    std::sin(2.0 * juce::MathConstants<double>::pi * static_cast<double>(i - l) /
                             static_cast<double>(r - l)) *
                    y);
        break;
    case kNoise:
        for (int i = l; i <= r; ++i) {
            // The seed spans the 32-bit integers, so the noise is at most about 0.215 * y either
            // way. It is added to the stored curve, not to the last preview, and so does not pile
            // up during a drag.
            scratchAt(i) = std::clamp(mSamples[static_cast<size_t>(i)] + static_cast<float>(mNoiseSeed) * 1e-10f * y,
                                      -1.0f, 1.0f);
            // Computed unsigned because the product is meant to wrap, and signed overflow is
            // undefined.
            mNoiseSeed = static_cast<int32_t>(static_cast<uint32_t>(mNoiseSeed) * 196314165u + 907633515u);
        }
        break;
    case kSquare:
        // The first half is -y and the rest y: for 10 to 20, samples 10 to 14 and 15 to 20.
        for (int i = l; i <= r; ++i)
            scratchAt(i) = i < l + (r - l) / 2 ? -y : y;
        break;
    default:
        return;
    }
    // Tells mouseUp that mScratch holds a shape to take over, and the path building to show it.
    mPreviewActive = true;
}

void CurveEditor::SendCurve()
{
    if (mSamples.empty())
        return;
    // A copy: the controllers may call back into the view, which reloads the samples.
    const std::vector<float> samples = mSamples;
    // The block points into the local copy and is valid no longer than this call.
    const DataBlock copy{samples.data(), static_cast<int32_t>(samples.size() * sizeof(float))};
    IParameterController* curve = FindBindingController(mCurveId);
    if (curve)
        curve->SetData(copy, true);
    // The curve's own controller already has the data and is left out.
    for (ParamBinding& binding : GetBindings())
        if (binding.mActive && binding.mController && binding.mController.get() != curve &&
            binding.mController->IsData())
            binding.mController->SetData(copy, true);
}

void CurveEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    mPressPoint = Normalised(event.position);
    mLastPoint = mPressPoint;
    // A new press makes a finished ramp drawable again.
    if (mTool == kRampDrawn)
        mTool = kExponentialRamp;
    // Opens one edit for the whole drag; the flag pairs it with the EndEdit in mouseUp.
    if (IParameterController* curve = FindBindingController(mCurveId); curve && !mInGesture) {
        curve->BeginEdit();
        mInGesture = true;
    }
}

void CurveEditor::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (!IsDrawingEnabled() || !IsCurveParamDataValid())
        return;
    const juce::Point<float> point = Normalised(event.position);
    // The scratch buffer and the range must be ready before RunTool, which indexes the one by the
    // other.
    mScratch.resize(static_cast<size_t>(mSampleCount), 0.0f);
    SetRange(mPressPoint, point);
    RunTool(point);
    // The id -1 rebuilds the paths without loading the model's samples over the unfinished
    // drawing.
    UpdateViewFromModel(-1);
    repaint();
}

void CurveEditor::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (IsDrawingEnabled() && IsCurveParamDataValid()) {
        const int l = RangeLeft();
        const int r = RangeRight();
        // Starts after l, so the left sample keeps its value, just as the preview is drawn. A
        // click without a drag has no preview and copies nothing.
        if (mPreviewActive)
            for (int i = l + 1; i <= r; ++i)
                mSamples[static_cast<size_t>(i)] = mScratch[static_cast<size_t>(i)];
        if (mTool == kExponentialRamp)
            mTool = kRampDrawn;
        // Cleared before sending, so that a callback from the controllers already draws the
        // finished curve.
        mRange = {};
        mPressPoint = {};
        mPreviewActive = false;
        SendCurve();
        // If such a callback has stored this curve already, the comparison in PushUndoState drops
        // the second copy.
        PushUndoState();
        mPenActive = false;
    }
    // Outside the drawing test, so an edit that was begun is also ended when drawing has been
    // disabled meanwhile.
    if (mInGesture) {
        mInGesture = false;
        if (IParameterController* curve = FindBindingController(mCurveId))
            curve->EndEdit();
    }
    RebuildEditorPaths();
    repaint();
}

// The last element of mUndo stands for the present curve, and a curve equal to it is not stored
// again. A new state discards what had been undone before.
void CurveEditor::PushUndoState()
{
    if (!IsCurveParamDataValid() || mSamples.size() != static_cast<size_t>(mSampleCount))
        return;
    if (!mUndo.empty() && mUndo.back() == mSamples)
        return;
    mUndo.push_back(mSamples);
    mRedo.clear();
    mRedo.push_back(mSamples);
}

void CurveEditor::Undo()
{
    // With a single state there is no earlier curve to go back to.
    if (mUndo.size() <= 1)
        return;
    // Keeps UpdateViewFromModel from recording the replayed curve as a new edit when the
    // controllers call back.
    mReplaying = true;
    std::vector<float> removed = std::move(mUndo.back());
    mUndo.pop_back();
    mSamples = mUndo.back();
    mRedo.push_back(std::move(removed));
    IParameterController* curve = FindBindingController(mCurveId);
    if (curve)
        curve->BeginEdit();
    SendCurve();
    if (curve)
        curve->EndEdit();
}

// Moves a state from mRedo to the end of mUndo, where the present curve is expected, and sends it
// as one complete edit.
void CurveEditor::Redo()
{
    if (mRedo.empty())
        return;
    mReplaying = true;
    mSamples = std::move(mRedo.back());
    mRedo.pop_back();
    mUndo.push_back(mSamples);
    IParameterController* curve = FindBindingController(mCurveId);
    if (curve)
        curve->BeginEdit();
    SendCurve();
    if (curve)
        curve->EndEdit();
}

void CurveEditor::UpdateViewFromModel(int32_t paramId)
{
    UpdateQuantisation();
    // The editor's own refresh (-1) keeps its working copy; a change from
    // outside reloads it.
    if (paramId != -1 || mSamples.size() != static_cast<size_t>(mSampleCount))
        LoadSamples();
    if (mCurveId != kNoParam)
        RebuildEditorPaths();
    UpdateRemanence();
    // A curve changed from outside becomes an undo state too; pen strokes in progress and replayed
    // states do not.
    if (!mPenActive && !mReplaying)
        PushUndoState();
    mReplaying = false;
    repaint();
}

// Builds the paths in pixels from three parts: up to l from the samples, l + 1 to r from the
// preview or the samples, and the rest from the samples. The fill runs through all three, while a
// preview leaves a gap in the curve path. Invalid data leaves all three paths empty.
void CurveEditor::RebuildEditorPaths()
{
    mCurvePath.clear();
    mFillPath.clear();
    mPreviewPath.clear();
    if (!IsCurveParamDataValid() || mSamples.size() != static_cast<size_t>(mSampleCount))
        return;
    mScratch.resize(static_cast<size_t>(mSampleCount), 0.0f);
    const float v = static_cast<float>(getWidth()) / static_cast<float>(mSampleCount);
    const float middle = static_cast<float>(getHeight()) / 2.0f;
    const int l = RangeLeft();
    const int r = RangeRight();
    const auto yOf = [&](float value) { return static_cast<float>(ValueToY(value)); };
    mCurvePath.startNewSubPath(0.0f, yOf(QuantisedSample(0)));
    mFillPath.startNewSubPath(0.0f, middle);
    for (int i = 0; i <= l; ++i) {
        const juce::Point<float> p(static_cast<float>(i) * v, yOf(QuantisedSample(i)));
        mCurvePath.lineTo(p);
        mFillPath.lineTo(p);
    }
    float lastY = yOf(QuantisedSample(l));
    mPreviewPath.startNewSubPath(static_cast<float>(l) * v, lastY);
    if (mPreviewActive || mTool == kRampDrawn) {
        for (int i = l + 1; i <= r; ++i) {
            // With groups of 16 and l = 40, index 45 belongs to 32 and keeps the curve's value,
            // while index 50 belongs to 48 and takes the preview's.
            const int q = QuantisedIndex(i);
            // A quantised step may start before the range: it keeps the curve's value there.
            const float value = q > l ? mScratch[static_cast<size_t>(q)] : QuantisedSample(i);
            lastY = yOf(value);
            const juce::Point<float> p(static_cast<float>(i) * v, lastY);
            mPreviewPath.lineTo(p);
            mFillPath.lineTo(p);
        }
    } else {
        for (int i = l + 1; i <= r; ++i) {
            lastY = yOf(QuantisedSample(i));
            const juce::Point<float> p(static_cast<float>(i) * v, lastY);
            mCurvePath.lineTo(p);
            mFillPath.lineTo(p);
        }
    }
    // Starts again at the height where the middle part ended, so the right part joins a preview
    // without a break.
    mCurvePath.startNewSubPath(static_cast<float>(r) * v, lastY);
    for (int i = r + 1; i < mSampleCount; ++i) {
        const juce::Point<float> p(static_cast<float>(i) * v, yOf(QuantisedSample(i)));
        mCurvePath.lineTo(p);
        mFillPath.lineTo(p);
    }
    // Closing along the middle line fills the area between curve and zero, above and below.
    mFillPath.lineTo(static_cast<float>(getWidth()), middle);
    mFillPath.closeSubPath();
}

void CurveEditor::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (!mReady)
        return;
    // Rebuilds from the samples at hand without going through UpdateViewFromModel, so a resize
    // neither reloads the curve nor stores an undo state.
    UpdateQuantisation();
    UpdateRemanence();
    RebuildEditorPaths();
}

void CurveEditor::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    // Strokes and glow grow with the height: a glow size of 1 gives 50 at the loading height and
    // 100 at twice that.
    const float a = static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    const float glow = mGlowSize * 50.0f * a;
    const bool allowed = isEnabled() && (!getParentComponent() || getParentComponent()->isEnabled());
    // Disabled by itself or by its parent, the editor shows a faint curve and fill, without
    // preview, dots or trails.
    if (!allowed) {
        const juce::Colour faint = mColour.withAlpha(0.05f);
        g.setColour(faint);
        g.strokePath(mCurvePath, juce::PathStrokeType(6.0f * a));
        g.fillPath(mFillPath);
        return;
    }
    ALookAndFeel& look = ALookAndFeel::GetInstance();
    look.DrawGlowingPath(g, mCurvePath, 3.0f * a, glow, mColour);
    // An alpha value of 0.5 gives the fill an alpha of 0.15. The fill comes before the preview and
    // the dots, which stay on top of it.
    g.setColour(mColour.withAlpha(mAlphaValue * 0.3f));
    g.fillPath(mFillPath);
    look.DrawGlowingPath(g, mPreviewPath, 3.0f * a, glow, mPreviewColour);
    g.setColour(mBrightColour);
    g.fillPath(mDotsPath);
    look.DrawGlowingPath(g, mDotsPath, 3.0f * a, glow, mBrightColour);
    float alpha = 1.0f;
    for (const juce::Path& path : mRemanencePaths) {
        g.setColour(mBrightColour.withMultipliedAlpha(alpha));
        g.strokePath(path, juce::PathStrokeType(6.0f * a));
        alpha *= 0.8f;
    }
}

} // namespace Norvane::JuceNorvaneLib
